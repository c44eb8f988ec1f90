// The picture reader's rule: going forward inside a group of pictures never repositions the
// decoder, the picture asked for again costs nothing, and whatever the order of the requests each
// picture is the one a decode from start to end gives for that time, bit for bit.
#include <codec/PictureReader.h>

#include "MediaProbe.h"
#include "ReaderRule.h"
#include "TestMedia.h"
#include "ToolMedia.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = mediatest::kRuleFrames;
constexpr int kGop = mediatest::kRuleGop;

struct Picture {
    std::int64_t time = 0;
    std::vector<std::uint8_t> planes;
};

std::vector<std::uint8_t> PlanesOf(const AVFrame& frame) {
    std::vector<std::uint8_t> bytes;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? frame.height : (frame.height + 1) / 2;
        const int width = plane == 0 ? frame.width : (frame.width + 1) / 2;
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* row =
                frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
            bytes.insert(bytes.end(), row, row + width);
        }
    }
    return bytes;
}

int VideoStreamOf(const std::filesystem::path& path) {
    codec::FormatContextPtr context = codec::OpenLocalInput(path.string());
    if (!context || avformat_find_stream_info(context.get(), nullptr) < 0)
        return -1;
    return av_find_best_stream(context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
}

// Every picture of the stream, decoded from start to end.
std::vector<Picture> DecodeInOrder(const std::filesystem::path& path) {
    std::vector<Picture> pictures;
    mediatest::ForEachDecodedPicture(path, [&](const AVFrame& frame) {
        pictures.push_back({frame.best_effort_timestamp, PlanesOf(frame)});
    });
    return pictures;
}

class PictureReaderTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // A fixed thread count keeps what the decoder has read ahead of its pictures the same on
        // every machine (a few packets per thread).
        codec::SetDecoderThreads(4);
    }
    void TearDown() override { codec::SetDecoderThreads(0); }

    mediatest::ScratchDir dir;
};

TEST_P(PictureReaderTest, DecodesForwardInsideAGroupAndSeeksOnlyBackOrPastAKeyFrame) {
    const std::string container = GetParam();
    const std::filesystem::path path = dir / ("gop25." + container);
    mediatest::WriteGopClip(path, container, "libx264", kFrames, kGop);
    const int index = VideoStreamOf(path);
    ASSERT_GE(index, 0);
    const std::vector<Picture> expected = DecodeInOrder(path);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFrames));
    std::vector<std::vector<std::uint8_t>> planes;
    for (const Picture& picture : expected)
        planes.push_back(picture.planes);

    codec::PictureReaderOptions options;
    options.startTime = expected.front().time;
    codec::PictureReader reader([path] { return codec::OpenLocalInput(path.string()); }, index, options);
    auto read = [&](int frame) {
        const std::int64_t time = expected[static_cast<std::size_t>(frame)].time;
        const codec::ShownPicture shown = reader.At(time);
        EXPECT_EQ(shown.placement, codec::Placement::InWindow);
        EXPECT_EQ(shown.time, time);
        return shown.frame != nullptr ? PlanesOf(*shown.frame) : std::vector<std::uint8_t>{};
    };
    // With an index, each seek lands on the key frame before the frame; without one (a transport
    // stream) a seek may land late and go back further first.
    mediatest::CheckReaderRule(read, planes, container != "mpegts");

    // Past the end the last picture is still the one on show; reaching it from the frame before it
    // decodes that one picture and seeks nowhere.
    const codec::PictureReaderStatistics before = reader.Statistics();
    const codec::ShownPicture past =
        reader.At(expected.back().time + 10 * (expected[1].time - expected[0].time));
    ASSERT_NE(past.frame, nullptr);
    EXPECT_EQ(past.placement, codec::Placement::Before);
    EXPECT_TRUE(past.last);
    EXPECT_EQ(PlanesOf(*past.frame), expected.back().planes);
    EXPECT_EQ(reader.Statistics().decoded, before.decoded + 1);
    EXPECT_EQ(reader.Statistics().seeks, before.seeks);
}

TEST_P(PictureReaderTest, GapsShowThePictureBeforeThemAndNextWalksOn) {
    const std::string container = GetParam();
    const std::filesystem::path path = dir / ("gop25." + container);
    mediatest::WriteGopClip(path, container, "libx264", 30, kGop);
    const int index = VideoStreamOf(path);
    const std::vector<Picture> expected = DecodeInOrder(path);
    ASSERT_EQ(expected.size(), 30u);
    codec::PictureReaderOptions options;
    options.startTime = expected.front().time;
    codec::PictureReader reader([path] { return codec::OpenLocalInput(path.string()); }, index, options);

    // A window between two pictures holds none: the one before it is on show, and the next picture
    // still comes next.
    const std::int64_t between = (expected[6].time + expected[7].time) / 2;
    codec::ShownPicture shown = reader.At(between, between, between);
    ASSERT_NE(shown.frame, nullptr);
    EXPECT_EQ(shown.placement, codec::Placement::Before);
    EXPECT_EQ(PlanesOf(*shown.frame), expected[6].planes);
    for (int n = 7; n < 30; ++n) {
        shown = reader.Next();
        ASSERT_NE(shown.frame, nullptr) << n;
        EXPECT_EQ(shown.time, expected[static_cast<std::size_t>(n)].time) << n;
        EXPECT_EQ(PlanesOf(*shown.frame), expected[static_cast<std::size_t>(n)].planes) << n;
    }
    shown = reader.Next();
    EXPECT_TRUE(shown.last);
    // A window that opens before the stream's first picture, read from the start, shows it.
    shown =
        reader.At(expected.front().time - 1000, expected.front().time - 2000, expected.front().time - 1000);
    ASSERT_NE(shown.frame, nullptr);
    EXPECT_EQ(shown.placement, codec::Placement::After);
    EXPECT_EQ(PlanesOf(*shown.frame), expected.front().planes);
    EXPECT_EQ(reader.Statistics().seeks, 1);
}

TEST(PictureReader, AFileThatCannotBeOpenedOrReadShowsNothing) {
    mediatest::ScratchDir dir;
    codec::PictureReader missing([&] { return codec::OpenLocalInput((dir / "missing.mp4").string()); }, 0,
                                 {});
    EXPECT_EQ(missing.At(0).frame, nullptr);
    EXPECT_EQ(missing.At(0).placement, codec::Placement::None);

    // Cut after its first group of pictures: what it holds is read, the rest is not there.
    const std::filesystem::path whole = dir / "whole.mpegts";
    mediatest::WriteGopClip(whole, "mpegts", "libx264", 50, kGop);
    const int index = VideoStreamOf(whole);
    const std::vector<Picture> expected = DecodeInOrder(whole);
    std::vector<std::uint8_t> bytes = mediatest::ReadBytes(whole);
    bytes.resize(bytes.size() * 2 / 3 / 188 * 188);
    mediatest::WriteBytes(dir / "cut.mpegts", bytes);
    const std::vector<Picture> kept = DecodeInOrder(dir / "cut.mpegts");
    ASSERT_GT(kept.size(), 10u);
    ASSERT_LT(kept.size(), expected.size());
    codec::PictureReaderOptions options;
    options.startTime = expected.front().time;
    codec::PictureReader reader([&] { return codec::OpenLocalInput((dir / "cut.mpegts").string()); }, index,
                                options);
    // The pictures before the cut read as they are (the last one or two, cut short, are concealed
    // as the decoder's threads allow).
    const Picture& intact = kept[kept.size() - 3];
    const codec::ShownPicture last = reader.At(intact.time);
    ASSERT_NE(last.frame, nullptr);
    EXPECT_EQ(PlanesOf(*last.frame), intact.planes);
    const codec::ShownPicture beyond = reader.At(expected.back().time);
    ASSERT_NE(beyond.frame, nullptr);
    EXPECT_EQ(beyond.placement, codec::Placement::Before);
    EXPECT_TRUE(beyond.last);
}

INSTANTIATE_TEST_SUITE_P(Containers, PictureReaderTest, ::testing::Values("mp4", "mpegts"),
                         [](const auto& info) { return info.param; });

} // namespace
