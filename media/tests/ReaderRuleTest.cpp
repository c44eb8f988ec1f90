// Every reader kind that decodes through the decode layer keeps its rule (see ReaderRule.h) on a
// clip written by Debian's ffmpeg (or our writer): the codec-SDK reader in an indexed and in an
// unindexed container, AVI with a compressed stream, and Windows Media.
#include <media/KtAbstractVideoStream.h>
#include <media/KtMedia.h>

#include "ReaderRule.h"
#include "TestMedia.h"
#include "ToolMedia.h"
#include "WidePath.h"

#include <codec/Decoder.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kstw::media;

namespace {

class ReaderRuleTest : public ::testing::Test {
protected:
    // A fixed thread count keeps how far the decoder reads ahead of its pictures the same on every
    // machine.
    void SetUp() override { codec::SetDecoderThreads(4); }
    void TearDown() override { codec::SetDecoderThreads(0); }

    mediatest::ScratchDir dir;
};

TEST_F(ReaderRuleTest, EveryReaderKindDecodesForwardAndSeeksOnlyWhenItMust) {
    const struct Kind {
        const char* what;
        const char* name;
        const char* container;
        const char* codec;
        // Each seek lands on the key frame before the frame. Not so for a transport stream (no
        // index), an AVI without presentation times (decoding starts a key frame earlier) or an ASF
        // file that FFmpeg wrote without an index.
        bool exact;
    } kinds[] = {
        {"codec-SDK reader, MP4", "gop.mp4", "mp4", "libx264", true},
        {"codec-SDK reader, transport stream", "gop.mts", "mpegts", "libx264", false},
        {"AVI with a compressed stream", "gop.avi", "avi", "mpeg4", false},
        {"Windows Media", "gop.wmv", "asf", "wmv2", false},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const std::filesystem::path path = dir / kind.name;
        mediatest::WriteGopClip(path, kind.container, kind.codec, mediatest::kRuleFrames,
                                mediatest::kRuleGop);
        const auto expected = mediatest::DecodeFramesDirectly(path);

        KtAbstractMediaFile* created = nullptr;
        ASSERT_EQ(KtMediaFileCreate(mediatest::Wide(path).c_str(), &created), kMediaOk);
        std::unique_ptr<KtAbstractMediaFile, int (*)(KtAbstractMediaFile*)> file(created, KtMediaFileRelease);
        file->Open();
        ASSERT_EQ(file->Status(), kMediaOk);
        const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(file->FindStream(StreamVideo));
        ASSERT_NE(video, nullptr);
        ASSERT_EQ(video->FrameCount(), mediatest::kRuleFrames);
        const int bytes = video->FrameBufferSize(FourChannels);
        auto read = [&](int frame) {
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bytes));
            if (video->GetFrame(frame, FourChannels, pixels.data(), bytes, nullptr, 0) != kMediaOk)
                pixels.clear();
            return pixels;
        };
        mediatest::CheckReaderRule(read, expected, kind.exact);

        // Past the end nothing is read at all.
        const codec::PictureReaderStatistics before = codec::PictureReaderTotals();
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(bytes));
        EXPECT_EQ(video->GetFrame(mediatest::kRuleFrames, FourChannels, pixels.data(), bytes, nullptr, 0),
                  kMediaOutOfRange);
        EXPECT_EQ(codec::PictureReaderTotals().decoded, before.decoded);
        EXPECT_EQ(codec::PictureReaderTotals().seeks, before.seeks);
    }
}

} // namespace
