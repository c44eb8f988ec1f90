// AVI files whose video or audio is in a compression the AVI reader hands to DShowReader: MP3
// audio beside natively read uncompressed video, and video in Motion JPEG, DivX and other FourCCs.
#include "TestMedia.h"

#include "avi/AVIFile.h"
#include "shim/MediaPaths.h"

#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractVideoStream.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kstw::media;

namespace {

double PatternError(const std::vector<std::uint8_t>& frame, int width, int height, int f, bool rgb,
                    int bytesPerPixel) {
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const mediatest::Rgb c = mediatest::PatternPixel(x, y, f);
            const std::uint8_t* p = frame.data() + (static_cast<std::size_t>(y) * width + x) * bytesPerPixel;
            sum += rgb ? std::abs(p[0] - c.r) + std::abs(p[2] - c.b)
                       : std::abs(p[0] - c.b) + std::abs(p[2] - c.r);
            sum += std::abs(p[1] - c.g);
        }
    return sum / (3.0 * width * height);
}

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
    EXPECT_EQ(PatternError(frame, 16, 16, 0, false, 3), 0.0);
    ASSERT_EQ(video->GetFrame(video->FrameCount() - 1, ThreeChannels, frame.data(),
                              static_cast<int>(frame.size()), nullptr, 0),
              kMediaOk);
    EXPECT_EQ(PatternError(frame, 16, 16, 2, false, 3), 0.0);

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
            EXPECT_LT(PatternError(rgb, 32, 16, f, true, 3), 20.0) << f;
            EXPECT_LT(PatternError(bgra, 32, 16, f, false, 4), 20.0) << f;
            EXPECT_EQ(bgra[3], 255);
        }
    }
}
