// AVI files whose video or audio is in a compression the AVI reader hands to DShowReader: MP3
// audio beside natively read uncompressed video, and video in Motion JPEG, DivX and other FourCCs.
#include "TestMedia.h"

#include "avi/AVIFile.h"
#include "shim/MediaPaths.h"

#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractVideoStream.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace kstw::media;

namespace {

class AVIDirectShowTest : public ::testing::Test {
protected:
    AVIDirectShowTest() { std::filesystem::create_directories(dir_ / "temp"); }
    std::unique_ptr<AVIFile> OpenPath(const std::filesystem::path& path) {
        auto reader = std::make_unique<AVIFile>(shim::WidePath(path), shim::WidePath(dir_ / "temp"));
        reader->Open();
        return reader;
    }
    int TempFileCount() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / "temp"))
            count += entry.path().filename().string().rfind("KtM", 0) == 0 ? 1 : 0;
        return count;
    }
    mediatest::ScratchDir dir_;
};

} // namespace

TEST_F(AVIDirectShowTest, MP3AudioIsDecodedWhileTheVideoIsReadNatively) {
    mediatest::WriteMovie(dir_ / "mp3.avi",
                          {"avi", mediatest::VideoFixture{"rawvideo", 16, 16, 3, 25, 1, "", ""},
                           mediatest::AudioFixture{"libmp3lame", 48000, 2, 3 * 1920}});
    const auto reader = OpenPath(dir_ / "mp3.avi");
    ASSERT_EQ(reader->Status(), kMediaOk);
    ASSERT_EQ(reader->Streams().size(), 2u);

    const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(reader->Streams()[0]);
    EXPECT_EQ(video->Codec(), VideoUncompressed);
    EXPECT_EQ(video->PixelChannelOrder(), BGR);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(video->FrameBufferSize(ThreeChannels)));
    // The muxer may pad the video with an empty chunk to keep it in step with the MP3 priming, so
    // the first and the last frame are the ones whose pictures are certain.
    ASSERT_EQ(video->GetFrame(0, ThreeChannels, frame.data(), static_cast<int>(frame.size()), nullptr, 0),
              kMediaOk);
    EXPECT_EQ(mediatest::PatternError(frame, 16, 16, 0, 3, false), 0.0);
    ASSERT_EQ(video->GetFrame(video->FrameCount() - 1, ThreeChannels, frame.data(),
                              static_cast<int>(frame.size()), nullptr, 0),
              kMediaOk);
    EXPECT_EQ(mediatest::PatternError(frame, 16, 16, 2, 3, false), 0.0);

    auto audio = std::dynamic_pointer_cast<KtAbstractAudioStream>(reader->Streams()[1]);
    EXPECT_EQ(audio->Codec(), AudioMPEGLayer3);
    EXPECT_EQ(audio->CodecInfo()->Name(), "MPEG Audio Layer-3 (MP3)");
    EXPECT_EQ(audio->SampleRate(), 48000u);
    EXPECT_EQ(audio->ChannelCount(), 2);
    EXPECT_EQ(audio->BitsPerSample(), 16);
    ASSERT_GE(audio->SampleCount(), 3u * 1920u);
    std::vector<std::uint8_t> pcm(4 * 1000);
    int read = 0;
    EXPECT_EQ(audio->GetSamples(1000, 1000, pcm.data(), static_cast<int>(pcm.size()), &read), kMediaOk);
    EXPECT_EQ(read, 1000);

    // The decoded sound lives in a temporary file as long as the stream object does.
    EXPECT_EQ(TempFileCount(), 1);
    reader->Close();
    EXPECT_EQ(TempFileCount(), 1);
    audio.reset();
    EXPECT_EQ(TempFileCount(), 0);
}

TEST_F(AVIDirectShowTest, CompressedVideoIsDecodedAndNamedByItsFourCC) {
    const struct {
        const char* encoder;
        const char* tag;
        KtVideoCodec codec;
        const char* name;
    } cases[] = {
        {"mjpeg", "MJPG", VideoMotionJPEG, "Motion JPEG"},
        {"mpeg4", "DIVX", VideoDivX, "DivX Video"},
        {"mpeg4", "XVID", VideoUnknown, "XVID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        mediatest::WriteMovie(
            dir_ / "v.avi",
            {"avi", mediatest::VideoFixture{c.encoder, 32, 16, 3, 25, 1, "", c.tag}, std::nullopt});
        const auto reader = OpenPath(dir_ / "v.avi");
        ASSERT_EQ(reader->Status(), kMediaOk);
        const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(reader->FindStream(StreamVideo));
        EXPECT_EQ(video->Codec(), c.codec);
        EXPECT_EQ(video->CodecInfo()->Name(), c.name);
        EXPECT_EQ(video->Width(), 32);
        EXPECT_EQ(video->Height(), 16);
        EXPECT_EQ(video->PixelChannelOrder(), RGB);
        for (int f : {2, 0, 1}) {
            std::vector<std::uint8_t> rgb(static_cast<std::size_t>(video->FrameBufferSize(ThreeChannels)));
            std::vector<std::uint8_t> bgra(static_cast<std::size_t>(video->FrameBufferSize(FourChannels)));
            ASSERT_EQ(video->GetFrame(f, ThreeChannels, rgb.data(), static_cast<int>(rgb.size()), nullptr, 0),
                      kMediaOk);
            ASSERT_EQ(
                video->GetFrame(f, FourChannels, bgra.data(), static_cast<int>(bgra.size()), nullptr, 0),
                kMediaOk);
            EXPECT_LT(mediatest::PatternError(rgb, 32, 16, f, 3, true), 20.0) << f;
            EXPECT_LT(mediatest::PatternError(bgra, 32, 16, f, 4, false), 20.0) << f;
            EXPECT_EQ(bgra[3], 255);
        }
    }
}

TEST_F(AVIDirectShowTest, DecoderDelayShiftsNoFrame) {
    // Encoder-made clips with and without B-frames (the decoder holds pictures back, and AVI
    // stores no presentation times): every frame, in any order, is the picture that FFmpeg gives
    // for the same frame number, and the sound beside it opens too.
    const struct {
        const char* encoder;
        const char* options;
    } clips[] = {{"mpeg4", "bf=0"}, {"mpeg4", "bf=2"}, {"libx264", ""}, {"libx264", "bf=2"}};
    for (const auto& clip : clips) {
        SCOPED_TRACE(std::string(clip.encoder) + " " + clip.options);
        mediatest::VideoFixture fixture{clip.encoder, 64, 48, 40, 25, 1, "yuv420p", ""};
        fixture.options = clip.options;
        mediatest::WriteMovie(dir_ / "delay.avi",
                              {"avi", fixture, mediatest::AudioFixture{"pcm_s16le", 48000, 2, 40 * 1920}});
        const auto expected = mediatest::DecodeFramesDirectly(dir_ / "delay.avi");
        ASSERT_EQ(expected.size(), 40u);

        const auto reader = OpenPath(dir_ / "delay.avi");
        ASSERT_EQ(reader->Status(), kMediaOk);
        ASSERT_EQ(reader->Streams().size(), 2u);
        const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(reader->FindStream(StreamVideo));
        ASSERT_TRUE(video);
        ASSERT_EQ(video->FrameCount(), 40);
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(video->FrameBufferSize(FourChannels)));
        std::vector<int> order(40);
        for (int f = 0; f < 40; ++f)
            order[static_cast<std::size_t>(f)] = f;
        // Then backwards and across groups of pictures, each a fresh positioning.
        for (int f : {39, 25, 13, 12, 11, 37, 1, 24, 0, 30})
            order.push_back(f);
        for (int f : order) {
            ASSERT_EQ(
                video->GetFrame(f, FourChannels, bgra.data(), static_cast<int>(bgra.size()), nullptr, 0),
                kMediaOk)
                << f;
            EXPECT_EQ(bgra, expected[static_cast<std::size_t>(f)]) << "frame " << f;
        }
    }
}

namespace {

std::uint32_t Le32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
void PutLe32At(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// The file with one empty video chunk (a dropped frame) after its last picture, in 'movi' and in
// 'idx1', as capture programs and some muxers leave them.
std::vector<std::uint8_t> WithADroppedFrameAtTheEnd(std::vector<std::uint8_t> bytes) {
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t movi = text.find("movi") - 8;
    std::size_t idx1 = text.find("idx1");
    const std::uint32_t chunkOffset = static_cast<std::uint32_t>(idx1 - (movi + 8));
    const std::uint8_t chunk[8] = {'0', '0', 'd', 'c', 0, 0, 0, 0};
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(idx1), chunk, chunk + 8);
    idx1 += 8;
    PutLe32At(bytes, movi + 4, Le32At(bytes, movi + 4) + 8);
    std::uint8_t entry[16] = {'0', '0', 'd', 'c'};
    std::memcpy(entry + 8, &chunkOffset, 4);
    const std::uint32_t indexBytes = Le32At(bytes, idx1 + 4);
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(idx1 + 8 + indexBytes), entry, entry + 16);
    PutLe32At(bytes, idx1 + 4, indexBytes + 16);
    PutLe32At(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
    return bytes;
}

} // namespace

// An empty video chunk is a dropped frame: it counts as a frame of the file's time line and shows
// the picture before it, so that every frame counted can be read and each picture keeps its time
// beside the sound. MPEG-4 with MP3 gets one from the muxer (keeping the video in step with the
// MP3's priming); capture programs leave them anywhere, the last frame included.
TEST_F(AVIDirectShowTest, DroppedFramesShowThePictureBeforeThem) {
    mediatest::VideoFixture fixture{"mpeg4", 64, 48, 10, 25, 1, "yuv420p", "XVID"};
    fixture.options = "bf=0";
    mediatest::WriteMovie(dir_ / "mpeg4_mp3.avi",
                          {"avi", fixture, mediatest::AudioFixture{"libmp3lame", 48000, 2, 10 * 1920}});
    mediatest::WriteMovie(dir_ / "plain.avi", {"avi", fixture, std::nullopt});
    mediatest::WriteBytes(dir_ / "dropped-last.avi",
                          WithADroppedFrameAtTheEnd(mediatest::ReadBytes(dir_ / "plain.avi")));
    const struct {
        const char* name;
        std::vector<int> pictures; // the decoded picture each frame shows
    } cases[] = {
        {"mpeg4_mp3.avi", {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"dropped-last.avi", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = mediatest::DecodeFramesDirectly(dir_ / c.name);
        ASSERT_EQ(decoded.size(), 10u);
        const auto reader = OpenPath(dir_ / c.name);
        ASSERT_EQ(reader->Status(), kMediaOk);
        const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(reader->FindStream(StreamVideo));
        ASSERT_EQ(video->FrameCount(), static_cast<int>(c.pictures.size()));
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(video->FrameBufferSize(FourChannels)));
        // Forwards, then backwards, each frame positioned afresh.
        std::vector<int> order;
        for (int f = 0; f < video->FrameCount(); ++f)
            order.push_back(f);
        for (int f = video->FrameCount() - 1; f >= 0; f -= 3)
            order.push_back(f);
        for (const int f : order) {
            ASSERT_EQ(
                video->GetFrame(f, FourChannels, bgra.data(), static_cast<int>(bgra.size()), nullptr, 0),
                kMediaOk)
                << f;
            EXPECT_EQ(bgra, decoded[static_cast<std::size_t>(c.pictures[static_cast<std::size_t>(f)])])
                << "frame " << f;
        }
    }
}

TEST_F(AVIDirectShowTest, AnInterruptedCaptureWithoutAnIndexOpensWithWhatItHolds) {
    mediatest::VideoFixture fixture{"mpeg4", 64, 48, 30, 25, 1, "yuv420p", ""};
    fixture.options = "bf=2";
    mediatest::WriteMovie(dir_ / "whole.avi",
                          {"avi", fixture, mediatest::AudioFixture{"pcm_s16le", 48000, 2, 30 * 1920}});
    const auto expected = mediatest::DecodeFramesDirectly(dir_ / "whole.avi");
    ASSERT_EQ(expected.size(), 30u);
    // No idx1 (written last, so never written) and the file cut in the middle of 'movi'.
    std::vector<std::uint8_t> bytes = mediatest::ReadBytes(dir_ / "whole.avi");
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t idx1 = text.rfind("idx1");
    ASSERT_NE(idx1, std::string::npos);
    bytes.resize(idx1 / 2 + idx1 / 4);
    mediatest::WriteBytes(dir_ / "cut.avi", bytes);

    const auto reader = OpenPath(dir_ / "cut.avi");
    ASSERT_EQ(reader->Status(), kMediaOk);
    const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(reader->FindStream(StreamVideo));
    const auto audio = std::dynamic_pointer_cast<KtAbstractAudioStream>(reader->FindStream(StreamAudio));
    ASSERT_TRUE(video && audio);
    EXPECT_GT(video->FrameCount(), 10);
    EXPECT_LT(video->FrameCount(), 30);
    EXPECT_GT(audio->SampleCount(), 10u * 1920);
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(video->FrameBufferSize(FourChannels)));
    // Frames whose pictures the decoder still gives (the last ones may wait on data that was cut).
    for (int f : {0, 1, 2, 7, 3, video->FrameCount() - 4, 5}) {
        ASSERT_EQ(video->GetFrame(f, FourChannels, bgra.data(), static_cast<int>(bgra.size()), nullptr, 0),
                  kMediaOk)
            << f;
        EXPECT_EQ(bgra, expected[static_cast<std::size_t>(f)]) << "frame " << f;
    }
    std::vector<std::uint8_t> pcm(1920 * 4);
    int read = 0;
    ASSERT_EQ(audio->GetSamples(1920, 1920, pcm.data(), static_cast<int>(pcm.size()), &read), kMediaOk);
    EXPECT_EQ(read, 1920);
}
