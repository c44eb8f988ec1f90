// Frames written straight into a caller's layout: scaled, with padded rows, in three or four
// channels, the same pixels as one conversion of the picture into that layout; rows' padding is
// left alone, and targets that cannot hold a picture are refused. Frames handed as their planes are
// the decoder's own samples, and stay so while held however the reader decodes on.
#include <media/KtFramePlanes.h>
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

// A plane of the picture, rows cut to its samples.
Bytes PlaneRows(const std::uint8_t* data, int stride, int width, int height) {
    Bytes rows;
    for (int y = 0; y < height; ++y)
        rows.insert(rows.end(), data + static_cast<std::ptrdiff_t>(y) * stride,
                    data + static_cast<std::ptrdiff_t>(y) * stride + width);
    return rows;
}

TEST(FramePlanes, PlanesAreTheDecodersSamplesAndOutliveLaterDecodes) {
    mediatest::ScratchDir dir;
    const struct Case {
        const char* name;
        mediatest::MovieFixture movie;
        int chromaShiftX;
        int chromaShiftY;
    } cases[] = {
        {"movie420.mp4",
         {"mp4", mediatest::VideoFixture{"libx264", 66, 46, 8, 25, 1, "yuv420p", ""}, std::nullopt},
         1,
         1},
        {"movie422.mp4",
         {"mp4", mediatest::VideoFixture{"libx264", 62, 46, 8, 25, 1, "yuv422p", ""}, std::nullopt},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mediatest::WriteMovie(dir / c.name, c.movie);
        KtAbstractMediaFile* created = nullptr;
        ASSERT_EQ(KtMediaFileCreate(mediatest::Wide(dir / c.name).c_str(), &created), kMediaOk);
        std::unique_ptr<KtAbstractMediaFile, int (*)(KtAbstractMediaFile*)> file(created, KtMediaFileRelease);
        file->Open();
        const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(file->FindStream(StreamVideo));
        ASSERT_NE(video, nullptr);
        const int w = c.movie.video->width;
        const int h = c.movie.video->height;
        const int cw = (w + (1 << c.chromaShiftX) - 1) >> c.chromaShiftX;
        const int ch = (h + (1 << c.chromaShiftY) - 1) >> c.chromaShiftY;

        KtFramePlanes held;
        ASSERT_EQ(KtMediaGetFramePlanes(*video, 2, held, 0), kMediaOk);
        EXPECT_EQ(held.width, w);
        EXPECT_EQ(held.height, h);
        EXPECT_EQ(held.chromaShiftX, c.chromaShiftX);
        EXPECT_EQ(held.chromaShiftY, c.chromaShiftY);
        const codec::FramePtr picture = DecodedPicture(dir / c.name, 2);
        ASSERT_NE(picture, nullptr);
        const int widths[3] = {w, cw, cw};
        const int heights[3] = {h, ch, ch};
        Bytes expected[3];
        for (int i = 0; i < 3; ++i) {
            expected[i] = PlaneRows(picture->data[i], picture->linesize[i], widths[i], heights[i]);
            EXPECT_TRUE(PlaneRows(held.data[i], held.stride[i], widths[i], heights[i]) == expected[i]) << i;
        }
        // The decoder goes on forward, then back past a seek, while frame 2's planes are held.
        KtFramePlanes later;
        for (const int frame : {3, 4, 5, 6, 7, 0})
            ASSERT_EQ(KtMediaGetFramePlanes(*video, frame, later, 0), kMediaOk) << frame;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(PlaneRows(held.data[i], held.stride[i], widths[i], heights[i]) == expected[i]) << i;
        EXPECT_EQ(KtMediaGetFramePlanes(*video, 8, later, 0), kMediaOutOfRange);
    }
}

TEST(FramePlanes, PicturesWithoutAPlaneFormComeThroughGetFrame) {
    mediatest::ScratchDir dir;
    const struct Case {
        const char* name;
        mediatest::MovieFixture movie;
    } cases[] = {
        // Ten bits a sample, and 4:4:4 chroma: the reader converts them itself.
        {"wide.mp4",
         {"mp4", mediatest::VideoFixture{"libx264", 64, 48, 3, 25, 1, "yuv444p", ""}, std::nullopt}},
        {"deep.mp4",
         {"mp4", mediatest::VideoFixture{"libx264", 64, 48, 3, 25, 1, "yuv420p10le", ""}, std::nullopt}},
        // A reader that only writes packed frames.
        {"raw.avi", {"avi", mediatest::VideoFixture{"rawvideo", 64, 48, 3, 25, 1, "", ""}, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mediatest::WriteMovie(dir / c.name, c.movie);
        KtAbstractMediaFile* created = nullptr;
        ASSERT_EQ(KtMediaFileCreate(mediatest::Wide(dir / c.name).c_str(), &created), kMediaOk);
        std::unique_ptr<KtAbstractMediaFile, int (*)(KtAbstractMediaFile*)> file(created, KtMediaFileRelease);
        file->Open();
        const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(file->FindStream(StreamVideo));
        ASSERT_NE(video, nullptr);
        KtFramePlanes planes;
        EXPECT_EQ(KtMediaGetFramePlanes(*video, 1, planes, 0), kMediaUnsupported);
        EXPECT_EQ(planes.owner, nullptr);
        Bytes bgra(static_cast<std::size_t>(video->FrameBufferSize(FourChannels)));
        EXPECT_EQ(video->GetFrame(1, FourChannels, bgra.data(), static_cast<int>(bgra.size()), nullptr, 0),
                  kMediaOk);
    }
}

} // namespace
