// Two minutes of an editor sequence whose picture flashes white and whose sound clicks on the same
// frames every ten seconds, exported with the real worker, engines, encoders and writers at the
// broadcast rates, and decoded back: each click lies within a millisecond of its flash, and the
// sound holds exactly the sample frames of the frames exported.

#include "ExportTestSupport.h"
#include "MediaProbe.h"
#include "PlacedClip.h"
#include "RenderEngine.h"

#include <exportscreen/AVIVideoProperty.h>
#include <exportscreen/AudioProperties.h>
#include <exportscreen/EncoderCreation.h>
#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/ExportScreenModel.h>
#include <exportscreen/Exporter.h>
#include <exportscreen/MP4VideoProperty.h>

#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractMediaFile.h>
#include <media/KtEncoderAAC.h>
#include <media/KtEncoderAVI_PCM.h>
#include <media/KtEncoderAVI_Uncompressed.h>
#include <media/KtEncoderH264.h>
#include <media/KtMedia.h>
#include <project/AudioObject.h>
#include <project/MediaManager.h>
#include <project/VisualObject.h>
#include <vimra/SequenceAudioMixer.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using namespace exporttest;

// The picture is kept tiny because the check decodes the whole export and holds every picture in
// memory at once, 3596 of them at 30000/1001.
constexpr int kWidth = 32;
constexpr int kHeight = 18;
// Counted per channel: 24 sample frames last half a millisecond at 48000, well under the
// one-millisecond tolerance that the onset has to meet.
constexpr int kClickSamples = 24;

// A stereo 16-bit file at the sequence's rate, which the mixers read as it is: a short loud
// click, then silence.
void WriteClick(const QString& path, int rate) {
    // A tenth of a second, 4800 sample frames at 48000. The clips placed from it last two picture
    // frames, about 3203 sample frames at 30000/1001, so they never run past the end of the file.
    const int samples = rate / 10;
    QByteArray data(samples * 4, '\0');
    // Left and right alternate, so 48 values make 24 stereo sample frames. The rest of the
    // zero-filled buffer stays silent.
    for (int i = 0; i < 2 * kClickSamples; ++i)
        qToLittleEndian<qint16>(30000, data.data() + 2 * i);
    QByteArray file("RIFF");
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        file.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        file.append(b, 2);
    };
    // The RIFF size leaves out the eight bytes of the tag and of the size itself: 4 for WAVE, 24
    // for the format chunk and 8 for the data chunk's header make 36, plus the samples.
    u32(36 + data.size());
    file.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    file.append("data");
    u32(data.size());
    file.append(data);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The file is flushed and closed when out goes out of scope, so it is complete before the
    // caller makes a media asset from it.
    out.write(file);
}

// One export to run. The project takes the decimal frameRate, while num/den is the exact rate used
// for all the expected times. rateCode and sampleRate must name the same rate, since one sets up
// the project and the other the click file, the export and the checks.
struct Case {
    const char* name;
    double frameRate;
    int num;
    int den;
    oxel::project::AudioSamplingRate rateCode;
    int sampleRate;
    bool avi;
};

class ExportSync : public ::testing::TestWithParam<Case> {
public:
    // The document is shared beyond this test, so its project is remembered here before the test
    // body replaces it.
    void SetUp() override {
        previous = Document()->GetProject();
        Document()->GetRenderContext()->MakeCurrent();
        oxel::ui::exportscreen::SetExportDialogAnimationLengths(0, 0);
    }
    // Runs even when an ASSERT has left the test body early, so the project is put back and the
    // exporting flag cleared though an export may have stopped midway.
    void TearDown() override {
        oxel::ui::exportscreen::SetExportDialogAnimationLengths(-1, -1);
        Document()->SetProject(previous);
        Document()->SetExporting(false);
        Document()->GetRenderContext()->MakeCurrent();
    }
    oxel::project::ProjectPtr previous;
};

TEST_P(ExportSync, EachClickLiesWithinAMillisecondOfItsFlash) {
    const Case& c = GetParam();
    // Declared first so that it is destroyed last: the folder is removed only after the writer,
    // the exporter and the reader below have let go of their files.
    QTemporaryDir folder;
    // Two minutes rounded to whole frames: 120 * 30000 / 1001 = 3596.4 gives 3596, and 120 * 24000
    // / 1001 = 2877.1 gives 2877.
    const int frames = int(std::llround(120.0 * c.num / c.den));
    auto project = MakeProject(c.frameRate, frames, c.rateCode);
    auto sequence = project->Sequence();
    sequence->Settings().SetWidth(kWidth);
    sequence->Settings().SetHeight(kHeight);
    Document()->SetProject(project);
    apptest::UseEngine(Document(), project);

    const QString clickPath = folder.filePath(QStringLiteral("click.wav"));
    WriteClick(clickPath, c.sampleRate);
    auto click = project->Media().CreateMediaAsset(clickPath.toStdWString());
    project->Assets().AddAsset(click);
    auto white = oxel::project::SolidAsset::Create(L"White", {1.0f, 1.0f, 1.0f, 1.0f}, kWidth, kHeight,
                                                   oxel::project::PAR_Square);
    project->Assets().AddAsset(white);
    std::vector<int> flashes;
    for (int k = 0; k < 12; ++k) {
        // The frame nearest each tenth second, moved on by three so that the first flash isn't on
        // the opening frame. At 30000/1001, k = 1 gives 299.7, rounded to 300, so frame 303; k =
        // 11 gives 3300, still inside the 3596 frames.
        const int frame = int(std::llround(10.0 * k * c.num / c.den)) + 3;
        flashes.push_back(frame);
        // The flash covers a single frame, so a picture that is repeated, dropped or shifted
        // changes the list of bright frames.
        apptest::PlaceClip<oxel::project::VisualObject>(sequence, *sequence->VideoTracks().Front(), white,
                                                        frame, frame + 1);
        apptest::PlaceClip<oxel::project::AudioObject>(sequence, *sequence->AudioTracks().Front(), click,
                                                       frame, frame + 2);
    }

    // The settings forms the pane would hand over, for this sequence.
    QWidget parent;
    const QString target = folder.filePath(c.avi ? QStringLiteral("out.avi") : QStringLiteral("out.mp4"));
    int result = 0;
    std::shared_ptr<kstw::media::KtAbstractVideoEncoder> videoEncoder;
    std::shared_ptr<kstw::media::KtAbstractAudioEncoder> audioEncoder;
    oxel::ui::exportscreen::AbstractWriterAdapterPtr writer;
    if (c.avi) {
        writer = oxel::ui::exportscreen::CreateAVIWriterAdapter(target, &result);
        ASSERT_EQ(result, 0);
        // The cast is unchecked and relies on the adapter made just above being an
        // AVIWriterAdapter. Both AVI encoders are created on its writer, whereas the MP4 branch
        // builds its encoders from the forms alone.
        const auto avi = std::static_pointer_cast<oxel::ui::exportscreen::AVIWriterAdapter>(writer)->Writer();
        oxel::ui::exportscreen::AVIVideoProperty videoForm(1200, {}, project, &parent);
        oxel::ui::exportscreen::AVIAudioProperty audioForm(project, &parent);
        videoEncoder = oxel::ui::exportscreen::CreateAVIUncompressedEncoder(avi, videoForm, &result);
        ASSERT_EQ(result, 0);
        audioEncoder = oxel::ui::exportscreen::CreatePCMEncoder(avi, audioForm, &result);
        ASSERT_EQ(result, 0);
    } else {
        writer = oxel::ui::exportscreen::CreateMP4WriterAdapter(target, &result);
        ASSERT_EQ(result, 0);
        oxel::ui::exportscreen::MP4VideoProperty videoForm(1200, {}, project, &parent);
        oxel::ui::exportscreen::MP4AudioProperty audioForm(project, &parent);
        videoEncoder = oxel::ui::exportscreen::CreateH264Encoder(videoForm, &result);
        ASSERT_EQ(result, 0);
        audioEncoder = oxel::ui::exportscreen::CreateAACEncoder(audioForm, &result);
        ASSERT_EQ(result, 0);
    }

    const auto model = std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(Document());
    oxel::ui::exportscreen::Exporter exporter(model, 1200, {}, oxel::ui::exportscreen::EntireTimeline, target,
                                              nullptr);
    // The spy has to be connected before the export starts, or a finish signal sent early would be
    // missed and the wait below would run out.
    QSignalSpy finished(&exporter, &oxel::ui::exportscreen::Exporter::SignalExportFinished);
    oxel::ui::exportscreen::VideoFrameData video;
    video.width = kWidth;
    video.height = kHeight;
    ASSERT_TRUE(exporter.ExportToWriter(writer, videoEncoder, audioEncoder, video,
                                        oxel::ui::exportscreen::AudioFrameData{c.sampleRate}));
    ASSERT_TRUE(ProcessUntil([&] { return finished.count() == 1; }, 240000));
    ASSERT_NE(exporter.ProgressDialog(), nullptr);
    EXPECT_EQ(exporter.ProgressDialog()->GetState(), 2);

    const auto pictures = mediatest::DecodePictures(target.toStdString());
    // Fatal on a mismatch, because the loop below indexes the pictures by frame number.
    ASSERT_EQ(int(pictures.size()), frames);
    std::vector<int> bright;
    for (int f = 0; f < frames; ++f) {
        long sum = 0;
        for (const std::uint8_t v : pictures[std::size_t(f)])
            sum += v;
        // A picture counts as bright when the mean of its bytes is above 128, so small coding
        // errors don't matter.
        if (sum / long(pictures[std::size_t(f)].size()) > 128)
            bright.push_back(f);
    }
    EXPECT_EQ(bright, flashes);

    // The mixer's total must equal the first sample frame of the frame just past the end, so that
    // the sound stops exactly where the last picture does.
    const std::int64_t expected =
        oxel::vimra::SequenceAudioMixer::TotalSampleFrames(sequence, 0, c.sampleRate);
    EXPECT_EQ(expected, oxel::vimra::SequenceAudioMixer::FirstSampleFrame(sequence, 0, c.sampleRate, frames));
    // Our reader's length: for AAC it follows the edit list, which cuts the priming and the padding.
    kstw::media::KtAbstractMediaFile* file = nullptr;
    ASSERT_EQ(kstw::media::KtMediaFileCreate(target.toStdWString().c_str(), &file), 0);
    // Closes and then releases the file on every way out, including a failed ASSERT below.
    const std::unique_ptr<kstw::media::KtAbstractMediaFile, void (*)(kstw::media::KtAbstractMediaFile*)>
        opened(file, [](kstw::media::KtAbstractMediaFile* f) {
            f->Close();
            kstw::media::KtMediaFileRelease(f);
        });
    file->Open();
    const auto audioStream = std::dynamic_pointer_cast<kstw::media::KtAbstractAudioStream>(
        file->FindStream(kstw::media::StreamAudio));
    ASSERT_TRUE(audioStream);
    EXPECT_EQ(std::int64_t(audioStream->SampleCount()), expected);
    std::vector<std::int16_t> samples;
    if (c.avi) {
        ASSERT_EQ(audioStream->ChannelCount(), 2);
        ASSERT_EQ(audioStream->BitsPerSample(), 16);
        samples.resize(std::size_t(expected) * 2);
        // Positions and counts are in stereo sample frames: four bytes each in the byte count, two
        // values each in the buffer offset. A read may return fewer than asked, so the loop moves
        // on by what it got.
        for (std::int64_t at = 0; at < expected;) {
            const int count = int(std::min<std::int64_t>(4096, expected - at));
            int read = 0;
            ASSERT_EQ(audioStream->GetSamples(at, count,
                                              reinterpret_cast<std::uint8_t*>(samples.data() + 2 * at),
                                              count * 4, &read),
                      0);
            // A read of nothing would leave the position unchanged and the loop would never end.
            ASSERT_GT(read, 0);
            at += read;
        }
    } else {
        // FFmpeg's decode trims the priming too, but keeps the last block's padding.
        samples = mediatest::DecodeSamples(target.toStdString());
        EXPECT_GE(std::int64_t(samples.size()), expected * 2);
        // The padding must be shorter than one AAC block of 1024 sample frames; a whole extra
        // block would fail.
        EXPECT_LT(std::int64_t(samples.size()), (expected + 1024) * 2);
    }
    // The onsets: the first loud sample after half a second without one.
    std::vector<double> clicks;
    // Holds the index of the last loud sample. It starts a full second before zero so that a click
    // near the start still counts as an onset.
    std::int64_t quietSince = -c.sampleRate;
    for (std::int64_t i = 0; i < std::int64_t(samples.size() / 2); ++i) {
        // Only the left channel is looked at; the click is the same in both.
        const int level = std::abs(int(samples[std::size_t(2 * i)]));
        if (level < 8000)
            continue;
        // Later samples of the same click lie too close to the last loud one to count. At 48000
        // the gap must exceed 24000, while successive clicks are about 480000 apart.
        if (i - quietSince > c.sampleRate / 2)
            clicks.push_back(double(i) / c.sampleRate);
        quietSince = i;
    }
    ASSERT_EQ(clicks.size(), flashes.size());
    for (std::size_t k = 0; k < flashes.size(); ++k) {
        // The exact start of the flash's frame: 303 * 1001 / 30000 = 10.1101 seconds. A frame
        // lasts over 33 milliseconds at this rate and an AAC block about 21 at 48000, so slipping
        // by either one breaks the tolerance.
        const double flash = double(flashes[k]) * c.den / c.num;
        EXPECT_NEAR(clicks[k], flash, 0.001) << "flash " << k << " at frame " << flashes[k];
    }
}

INSTANTIATE_TEST_SUITE_P(
    BroadcastRates, ExportSync,
    ::testing::Values(
        Case{"Mp4At2997And48k", 29.97, 30000, 1001, oxel::project::SampleRate_48000, 48000, false},
        Case{"Mp4At23976And44k", 23.976, 24000, 1001, oxel::project::SampleRate_44100, 44100, false},
        Case{"AviPcmAt2997And48k", 29.97, 30000, 1001, oxel::project::SampleRate_48000, 48000, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
