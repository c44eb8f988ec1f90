// The picture reader's rule: going forward inside a group of pictures never repositions the
// decoder, the picture asked for again costs nothing, and whatever the order of the requests each
// picture is the one a decode from start to end gives for that time, bit for bit.
#include <codec/PictureReader.h>

#include "TestMedia.h"
#include "ToolMedia.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 100;
constexpr int kGop = 25;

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
std::vector<Picture> DecodeInOrder(const std::filesystem::path& path, int index) {
    std::vector<Picture> pictures;
    codec::FormatContextPtr context = codec::OpenLocalInput(path.string());
    if (!context || avformat_find_stream_info(context.get(), nullptr) < 0)
        return pictures;
    const AVStream* stream = context->streams[index];
    auto decoder = codec::Decoder::Open(*stream->codecpar, stream->time_base);
    codec::PacketPtr packet = codec::MakePacket();
    codec::FramePtr frame = codec::MakeFrame();
    auto receive = [&] {
        while (decoder->Receive(*frame) == codec::Decoded::Frame)
            pictures.push_back({frame->best_effort_timestamp, PlanesOf(*frame)});
    };
    while (av_read_frame(context.get(), packet.get()) >= 0) {
        if (packet->stream_index == index)
            decoder->Send(*packet);
        av_packet_unref(packet.get());
        receive();
    }
    decoder->Drain();
    receive();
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
    const std::vector<Picture> expected = DecodeInOrder(path, index);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFrames));

    codec::PictureReaderOptions options;
    options.startTime = expected.front().time;
    codec::PictureReader reader([path] { return codec::OpenLocalInput(path.string()); }, index, options);
    // Both readers see the same file: with a container that needs its stream information read, the
    // opener above would need it too.
    const bool indexed = container != "mpegts";

    constexpr int kPastTheEnd = kFrames;
    const struct Step {
        const char* what;
        int frame;
        // -1: at least one.
        int seeks;
        int decoded;
    } steps[] = {
        {"the first frame", 0, 0, 1},
        {"forward by one", 1, 0, 1},
        {"forward by a few inside the group", 4, 0, 3},
        {"the same frame twice", 4, 0, 0},
        {"forward to the end of the group", 24, 0, 20},
        {"forward onto the next key frame", 25, 0, 1},
        {"across a key frame not yet read", 80, indexed ? 1 : -1, 6},
        {"backward", 52, indexed ? 1 : -1, 3},
        {"the last frame", kFrames - 1, indexed ? 1 : -1, kGop},
        {"past the end", kPastTheEnd, 0, 0},
        {"back from the end", kFrames - 2, indexed ? 1 : -1, kGop - 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.what) + ", frame " + std::to_string(step.frame));
        const codec::PictureReaderStatistics before = reader.Statistics();
        const bool past = step.frame >= kFrames;
        const std::int64_t time = past ? expected.back().time + 10 * (expected[1].time - expected[0].time)
                                       : expected[static_cast<std::size_t>(step.frame)].time;
        const codec::ShownPicture shown = reader.At(time);
        ASSERT_NE(shown.frame, nullptr);
        const codec::PictureReaderStatistics after = reader.Statistics();
        if (step.seeks < 0)
            EXPECT_GE(after.seeks - before.seeks, 1);
        else
            EXPECT_EQ(after.seeks - before.seeks, step.seeks);
        EXPECT_EQ(after.decoded - before.decoded, step.decoded);
        if (past) {
            // Past the end the last picture is still the one on show.
            EXPECT_EQ(shown.placement, codec::Placement::Before);
            EXPECT_TRUE(shown.last);
            EXPECT_EQ(PlanesOf(*shown.frame), expected.back().planes);
        } else {
            EXPECT_EQ(shown.placement, codec::Placement::InWindow);
            EXPECT_EQ(shown.time, time);
            EXPECT_EQ(PlanesOf(*shown.frame), expected[static_cast<std::size_t>(step.frame)].planes);
        }
    }
}

TEST_P(PictureReaderTest, GapsShowThePictureBeforeThemAndNextWalksOn) {
    const std::string container = GetParam();
    const std::filesystem::path path = dir / ("gop25." + container);
    mediatest::WriteGopClip(path, container, "libx264", 30, kGop);
    const int index = VideoStreamOf(path);
    const std::vector<Picture> expected = DecodeInOrder(path, index);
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
    const std::vector<Picture> expected = DecodeInOrder(whole, index);
    std::vector<std::uint8_t> bytes = mediatest::ReadBytes(whole);
    bytes.resize(bytes.size() * 2 / 3 / 188 * 188);
    mediatest::WriteBytes(dir / "cut.mpegts", bytes);
    const std::vector<Picture> kept = DecodeInOrder(dir / "cut.mpegts", index);
    ASSERT_GT(kept.size(), 10u);
    ASSERT_LT(kept.size(), expected.size());
    codec::PictureReaderOptions options;
    options.startTime = expected.front().time;
    codec::PictureReader reader([&] { return codec::OpenLocalInput((dir / "cut.mpegts").string()); }, index,
                                options);
    const codec::ShownPicture last = reader.At(kept.back().time);
    ASSERT_NE(last.frame, nullptr);
    EXPECT_EQ(PlanesOf(*last.frame), kept.back().planes);
    const codec::ShownPicture beyond = reader.At(expected.back().time);
    ASSERT_NE(beyond.frame, nullptr);
    EXPECT_EQ(beyond.placement, codec::Placement::Before);
    EXPECT_TRUE(beyond.last);
}

INSTANTIATE_TEST_SUITE_P(Containers, PictureReaderTest, ::testing::Values("mp4", "mpegts"),
                         [](const auto& info) { return info.param; });

} // namespace
