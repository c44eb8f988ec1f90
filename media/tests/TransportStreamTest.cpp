// Transport streams as camcorders and recorders write them, made by Debian's ffmpeg: each opens
// through the public entry point with its streams and frame count, every frame reads (forwards and
// in any order) as the picture a decode from start to end gives, and the sound reads too.
#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractVideoStream.h>
#include <media/KtMedia.h>

#include "TestMedia.h"
#include "ToolMedia.h"
#include "WidePath.h"

#include "core/LibrarySettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kstw::media;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kPacket = 188;

// Clears the presentation and decoding times from every every-th video PES header (the bytes
// become header stuffing), as some recorders leave them off.
Bytes WithoutSomeVideoTimes(Bytes bytes, int every) {
    int seen = 0;
    for (std::size_t at = 0; at + kPacket <= bytes.size(); at += kPacket) {
        std::uint8_t* p = bytes.data() + at;
        if (p[0] != 0x47 || (p[1] & 0x40) == 0)
            continue;
        const int control = (p[3] >> 4) & 3;
        std::size_t i = 4;
        if (control & 2)
            i += 1 + p[4];
        if ((control & 1) == 0 || i + 9 > kPacket || p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1 ||
            p[i + 3] != 0xE0)
            continue;
        if (++seen % every != 0)
            continue;
        const int stamps = (p[i + 7] & 0xC0) == 0xC0 ? 10 : (p[i + 7] & 0xC0) == 0x80 ? 5 : 0;
        p[i + 7] &= 0x3F;
        for (int k = 0; k < stamps; ++k)
            p[i + 9 + k] = 0xFF;
    }
    return bytes;
}

// The file from the packet at fraction of its length on: a recording that starts inside a group of
// pictures (the tables follow within the next packets).
Bytes FromPacketAt(const Bytes& bytes, double fraction) {
    const std::size_t packets = bytes.size() / kPacket;
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(packets * fraction) * kPacket, bytes.end());
}

// Cut inside a packet at fraction of the length, as a recording that stopped when the card filled.
Bytes CutAt(const Bytes& bytes, double fraction) {
    const std::size_t packets = bytes.size() / kPacket;
    return Bytes(bytes.begin(),
                 bytes.begin() + static_cast<std::ptrdiff_t>(packets * fraction) * kPacket + 77);
}

struct Shape {
    const char* name;
    std::vector<std::string> args;
    std::function<Bytes(const Bytes&)> edit;
    KtVideoFields fields = FieldsProgressive;
    KtAudioCodec audio = AudioCodecNone;
    // The file is whole: every picture of a decode from start to end is a frame of the reader.
    bool whole = true;
};

class TransportStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mediatest::FfmpegToolAvailable())
            GTEST_SKIP()
                << "Debian's ffmpeg is not installed (scripts/packages.txt lists it): no camcorder files";
        // The application switches AC-3 decoding on at start-up.
        previousAc3_ = settings::AC3Enabled();
        KtMediaSetAC3Enabled(true);
    }
    void TearDown() override { KtMediaSetAC3Enabled(previousAc3_); }

    mediatest::ScratchDir dir;
    bool previousAc3_ = false;
};

std::vector<std::string> Source(const std::string& size, bool sound) {
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=s=" + size + ":r=25"};
    if (sound)
        args.insert(args.end(), {"-f", "lavfi", "-i", "sine=r=48000:f=440"});
    args.insert(args.end(), {"-t", "2"});
    return args;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(TransportStreamTest, CamcorderAndRecorderShapesReadFrameByFrameAndSample) {
    const std::vector<std::string> h264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
    const std::vector<std::string> shortGroups = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "12"};
    const Shape shapes[] = {
        // The three files, as ffmpeg writes them by default (one key frame, B-frames).
        {"avchd.mts", Join(Join(Source("320x180", true), h264), {"-c:a", "ac3", "-f", "mpegts"}), nullptr,
         FieldsProgressive, AudioAC3},
        {"avchd_aac.mts", Join(Join(Source("320x180", true), h264), {"-c:a", "aac", "-f", "mpegts"}), nullptr,
         FieldsProgressive, AudioAACStream},
        {"ts_noaudio.mts", Join(Join(Source("320x180", false), h264), {"-f", "mpegts"}), nullptr},
        {"blu-ray.m2ts",
         Join(Join(Source("320x180", true), shortGroups),
              {"-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}),
         nullptr, FieldsProgressive, AudioAC3},
        {"interlaced.mts",
         Join(Join(Source("640x360", true), shortGroups),
              {"-flags", "+ildct+ilme", "-x264-params", "tff=1", "-c:a", "ac3", "-f", "mpegts"}),
         nullptr, FieldsUpperFirst, AudioAC3},
        {"hdv.m2t",
         Join(Source("320x180", true), {"-c:v", "mpeg2video", "-g", "12", "-c:a", "mp2", "-f", "mpegts"}),
         nullptr, FieldsProgressive, AudioMPEGLayer2},
        {"no-times.mts", Join(Join(Source("320x180", true), shortGroups), {"-c:a", "ac3", "-f", "mpegts"}),
         [](const Bytes& b) { return WithoutSomeVideoTimes(b, 3); }, FieldsProgressive, AudioAC3},
        {"mid-group.mts", Join(Join(Source("320x180", true), shortGroups), {"-c:a", "ac3", "-f", "mpegts"}),
         [](const Bytes& b) { return FromPacketAt(b, 0.4); }, FieldsProgressive, AudioAC3, false},
        {"cut.mts", Join(Join(Source("320x180", true), shortGroups), {"-c:a", "ac3", "-f", "mpegts"}),
         [](const Bytes& b) { return CutAt(b, 0.6); }, FieldsProgressive, AudioAC3, false},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::filesystem::path written = dir / (std::string("made-") + shape.name);
        std::string errors;
        ASSERT_TRUE(mediatest::RunFfmpegTool(Join(shape.args, {written.string()}), &errors)) << errors;
        const std::filesystem::path path = dir / shape.name;
        if (shape.edit)
            mediatest::WriteBytes(path, shape.edit(mediatest::ReadBytes(written)));
        else
            std::filesystem::rename(written, path);
        // The pictures as a decode from start to end gives them; the edit of the times changes no
        // picture, so the file as written tells.
        const auto pictures = mediatest::DecodeFramesDirectly(shape.edit && shape.whole ? written : path);
        ASSERT_FALSE(pictures.empty());

        KtAbstractMediaFile* created = nullptr;
        ASSERT_EQ(KtMediaFileCreate(mediatest::Wide(path).c_str(), &created), kMediaOk);
        std::unique_ptr<KtAbstractMediaFile, int (*)(KtAbstractMediaFile*)> file(created, KtMediaFileRelease);
        file->Open();
        ASSERT_EQ(file->Status(), kMediaOk);
        EXPECT_EQ(file->Type(), 8);
        const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(file->FindStream(StreamVideo));
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->Fields(), shape.fields);
        const int frames = video->FrameCount();
        if (shape.whole)
            EXPECT_EQ(frames, static_cast<int>(pictures.size()));
        else
            EXPECT_GE(frames, static_cast<int>(pictures.size()));

        // Frame after frame: the pictures in order, the first one standing for the frames before
        // it (a recording that starts inside a group) and the last for a frame the length rounds up.
        std::vector<Bytes> read(static_cast<std::size_t>(frames));
        for (int f = 0; f < frames; ++f) {
            Bytes& pixels = read[static_cast<std::size_t>(f)];
            pixels.resize(static_cast<std::size_t>(video->FrameBufferSize(FourChannels)));
            ASSERT_EQ(
                video->GetFrame(f, FourChannels, pixels.data(), static_cast<int>(pixels.size()), nullptr, 0),
                kMediaOk)
                << "frame " << f;
        }
        std::vector<Bytes> distinct;
        for (const Bytes& pixels : read)
            if (distinct.empty() || distinct.back() != pixels)
                distinct.push_back(pixels);
        EXPECT_EQ(distinct.size(), pictures.size());
        EXPECT_TRUE(distinct == pictures);
        // And in any order, each frame is the same picture.
        for (int f : {frames - 1, 0, frames / 2, 3, frames - 2, frames / 3}) {
            Bytes pixels(read.front().size());
            ASSERT_EQ(
                video->GetFrame(f, FourChannels, pixels.data(), static_cast<int>(pixels.size()), nullptr, 0),
                kMediaOk)
                << "frame " << f;
            EXPECT_TRUE(pixels == read[static_cast<std::size_t>(f)]) << "frame " << f;
        }

        const auto audio = std::dynamic_pointer_cast<KtAbstractAudioStream>(file->FindStream(StreamAudio));
        if (shape.audio == AudioCodecNone) {
            EXPECT_EQ(audio, nullptr);
            continue;
        }
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->Codec(), shape.audio);
        const std::int64_t samples = static_cast<std::int64_t>(audio->SampleCount());
        ASSERT_GT(samples, 48000 / 2);
        std::vector<std::int16_t> pcm(static_cast<std::size_t>(1024 * audio->ChannelCount()));
        for (const std::int64_t start : {std::int64_t{0}, samples / 2, samples - 1024}) {
            int got = 0;
            ASSERT_EQ(audio->GetSamples(start, 1024, reinterpret_cast<std::uint8_t*>(pcm.data()),
                                        static_cast<int>(pcm.size() * 2), &got),
                      kMediaOk)
                << "sample " << start;
            EXPECT_EQ(got, 1024);
        }
        // The middle of a 440 Hz tone is sound, not silence.
        int got = 0;
        ASSERT_EQ(audio->GetSamples(samples / 2, 1024, reinterpret_cast<std::uint8_t*>(pcm.data()),
                                    static_cast<int>(pcm.size() * 2), &got),
                  kMediaOk);
        int loudest = 0;
        for (const std::int16_t s : pcm)
            loudest = std::max(loudest, std::abs(static_cast<int>(s)));
        EXPECT_GT(loudest, 1000);
    }
}

} // namespace
