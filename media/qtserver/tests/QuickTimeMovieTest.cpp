// The movie server's pictures keep the decode layer's rule (see ReaderRule.h): frames asked for in
// any order are the pictures of a decode from start to end, forward inside a group of pictures
// without a seek.
#include "QuickTimeMovie.h"

#include <ReaderRule.h>
#include <TestMedia.h>
#include <ToolMedia.h>

#include <codec/Decoder.h>

#include <gtest/gtest.h>

namespace {

TEST(QuickTimeMovie, FramesKeepTheReaderRule) {
    codec::SetDecoderThreads(4);
    mediatest::ScratchDir dir;
    const std::filesystem::path path = dir / "gop.mov";
    mediatest::WriteGopClip(path, "mov", "libx264", mediatest::kRuleFrames, mediatest::kRuleGop);
    const auto expected = mediatest::DecodeFramesDirectly(path);

    const auto movie = qtserver::QuickTimeMovie::Open(path.string());
    ASSERT_NE(movie, nullptr);
    qtprotocol::QuickTimeVideoInfo info;
    std::vector<std::int64_t> times;
    movie->DescribeVideo(info, times);
    ASSERT_EQ(times.size(), static_cast<std::size_t>(mediatest::kRuleFrames));
    auto read = [&](int frame) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(info.width) * info.height * 4);
        const codec::PictureTarget target{pixels.data(), info.width * 4, info.width, info.height,
                                          codec::PixelLayout::BGRA};
        if (!movie->RenderFrame(times[static_cast<std::size_t>(frame)], target))
            pixels.clear();
        return pixels;
    };
    mediatest::CheckReaderRule(read, expected, true);
    codec::SetDecoderThreads(0);
}

} // namespace
