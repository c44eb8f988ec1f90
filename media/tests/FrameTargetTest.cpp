// Frames written straight into a caller's layout: scaled, with padded rows, in three or four
// channels, the same pixels as one conversion of the picture into that layout; rows' padding is
// left alone, and targets that cannot hold a picture are refused.
#include <media/KtFrameTarget.h>
#include <media/KtMedia.h>

#include "MediaProbe.h"
#include "TestMedia.h"
#include "WidePath.h"

#include <codec/PictureConverter.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kstw::media;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kPadding = 0xA5;

// A picture converted into the target's shape by a converter of the test's own.
Bytes Converted(const AVFrame& picture, const KtFrameTarget& shape) {
    Bytes out(static_cast<std::size_t>(shape.stride) * shape.height, kPadding);
    codec::PictureConverter converter;
    EXPECT_TRUE(converter.Convert(
        picture, {out.data(), shape.stride, shape.width, shape.height,
                  shape.channels == FourChannels ? codec::PixelLayout::BGRA : codec::PixelLayout::BGR}));
    return out;
}

// The n-th picture of the file's video, decoded from its start.
codec::FramePtr DecodedPicture(const std::filesystem::path& path, int n) {
    codec::FramePtr picture;
    int seen = 0;
    mediatest::ForEachDecodedPicture(path, [&](const AVFrame& frame) {
        if (seen++ == n)
            picture.reset(av_frame_clone(&frame));
    });
    return picture;
}

TEST(FrameTarget, FramesComeScaledIntoTheCallersRowsFromEveryReader) {
    mediatest::ScratchDir dir;
    // An H.264 movie (the codec-SDK reader converts its decoded picture itself) and an
    // uncompressed AVI (whose packed frames are converted once).
    mediatest::WriteMovie(
        dir / "movie.mp4",
        {"mp4", mediatest::VideoFixture{"libx264", 64, 48, 6, 25, 1, "yuv420p", ""}, std::nullopt});
    mediatest::WriteMovie(
        dir / "raw.avi",
        {"avi", mediatest::VideoFixture{"rawvideo", 64, 48, 6, 25, 1, "", ""}, std::nullopt});
    for (const char* name : {"movie.mp4", "raw.avi"}) {
        SCOPED_TRACE(name);
        KtAbstractMediaFile* created = nullptr;
        ASSERT_EQ(KtMediaFileCreate(mediatest::Wide(dir / name).c_str(), &created), kMediaOk);
        std::unique_ptr<KtAbstractMediaFile, int (*)(KtAbstractMediaFile*)> file(created, KtMediaFileRelease);
        file->Open();
        const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(file->FindStream(StreamVideo));
        ASSERT_NE(video, nullptr);

        const struct Shape {
            const char* what;
            int width;
            int height;
            int stride;
            KtImageChannels channels;
        } shapes[] = {
            {"its own size, rows padded for an upload", 64, 48, 64 * 4 + 32, FourChannels},
            {"half its size", 32, 24, 32 * 4, FourChannels},
            {"a size of another shape, three channels", 40, 40, 40 * 3 + 8, ThreeChannels},
        };
        for (const int frame : {3, 1}) {
            // What the target must hold: the decoded picture converted once into it (the reader
            // decoding through the decode layer), or the stream's own four-channel frame converted
            // once (the reader that writes packed frames only).
            codec::FramePtr source;
            Bytes bgra(static_cast<std::size_t>(video->FrameBufferSize(FourChannels)));
            if (std::string(name) == "movie.mp4") {
                source = DecodedPicture(dir / name, frame);
            } else {
                ASSERT_EQ(video->GetFrame(frame, FourChannels, bgra.data(), static_cast<int>(bgra.size()),
                                          nullptr, 0),
                          kMediaOk);
                source = codec::MakeFrame();
                source->format = AV_PIX_FMT_BGRA;
                source->width = 64;
                source->height = 48;
                source->data[0] = bgra.data();
                source->linesize[0] = 64 * 4;
            }
            ASSERT_NE(source, nullptr);
            for (const Shape& shape : shapes) {
                SCOPED_TRACE(std::string(shape.what) + ", frame " + std::to_string(frame));
                Bytes rows(static_cast<std::size_t>(shape.stride) * shape.height, kPadding);
                const KtFrameTarget target{rows.data(), shape.stride, shape.width, shape.height,
                                           shape.channels};
                ASSERT_EQ(KtMediaGetFrameInto(*video, frame, target, 0), kMediaOk);
                // Byte for byte, the padding of the rows untouched.
                EXPECT_TRUE(rows == Converted(*source, target));
            }
        }

        Bytes rows(64 * 48 * 4);
        EXPECT_EQ(KtMediaGetFrameInto(*video, 0, {nullptr, 64 * 4, 64, 48, FourChannels}, 0),
                  kMediaInvalidArgument);
        EXPECT_EQ(KtMediaGetFrameInto(*video, 0, {rows.data(), 64 * 4 - 1, 64, 48, FourChannels}, 0),
                  kMediaInvalidArgument);
        EXPECT_EQ(KtMediaGetFrameInto(*video, 0, {rows.data(), 64 * 4, 0, 48, FourChannels}, 0),
                  kMediaInvalidArgument);
        EXPECT_EQ(KtMediaGetFrameInto(*video, 6, {rows.data(), 64 * 4, 64, 48, FourChannels}, 0),
                  kMediaOutOfRange);
    }
}

} // namespace
