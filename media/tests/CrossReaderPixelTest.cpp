// The same clip gives the same pixels through every reader that opens it (the DirectShow-role
// AVI reader, the codec-SDK reader, the Windows Media reader and DShowReader used directly), and
// the colours it was made with: one colour policy for them all.
#include <media/KtAbstractVideoStream.h>
#include <media/KtMedia.h>

#include <dshow/DShowReader.h>

#include "shim/MediaPaths.h"

#include "TestMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kstw::media;

namespace {

// Frames written into each clip, and the exact number each reader has to return.
constexpr int kFrames = 5;

// Packed B,G,R rows, top row first.
using Picture = std::vector<std::uint8_t>;

// One reader's result for one clip; the label appears in failure traces and in the printed table.
struct Decoded {
    std::string reader;
    std::vector<Picture> frames;
};

// Decodes a clip through the library's media file interface as four-channel frames and drops the
// fourth byte, giving the same layout as ThroughDShowReader. Failures return an empty list, which
// the caller's frame count check then reports.
std::vector<Picture> ThroughReader(const std::filesystem::path& path) {
    KtAbstractMediaFile* raw = nullptr;
    EXPECT_EQ(KtMediaFileCreate(shim::WidePath(path).c_str(), &raw), kMediaOk);
    // The file must go back through KtMediaFileRelease, not delete. As the deleter it runs on
    // every return path, and unique_ptr skips it when the pointer is null.
    std::unique_ptr<KtAbstractMediaFile, int (*)(KtAbstractMediaFile*)> file(raw, KtMediaFileRelease);
    if (!file)
        return {};
    file->Open();
    EXPECT_EQ(file->Status(), kMediaOk);
    // The cast gives null both when there is no video stream and when the stream is of another
    // kind.
    const auto video = std::dynamic_pointer_cast<KtAbstractVideoStream>(file->FindStream(StreamVideo));
    if (!video)
        return {};
    EXPECT_EQ(video->FrameCount(), kFrames);
    std::vector<Picture> frames;
    // One buffer serves every frame, sized by the stream for the same four-channel format that
    // GetFrame is asked for.
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(video->FrameBufferSize(FourChannels)));
    for (int f = 0; f < video->FrameCount(); ++f) {
        if (video->GetFrame(f, FourChannels, bgra.data(), static_cast<int>(bgra.size()), nullptr, 0) !=
            kMediaOk) {
            ADD_FAILURE() << "frame " << f;
            return {};
        }
        Picture bgr;
        // Copies bytes i to i+2 of each pixel and skips i+3, so B,G,R,A becomes B,G,R.
        for (std::size_t i = 0; i < bgra.size(); i += 4)
            bgr.insert(bgr.end(), bgra.begin() + static_cast<std::ptrdiff_t>(i),
                       bgra.begin() + static_cast<std::ptrdiff_t>(i + 3));
        frames.push_back(std::move(bgr));
    }
    return frames;
}

// Decodes the first video stream with the DS_* functions alone, without the library's file and
// stream classes. The handle has to be closed here by hand, since nothing owns it.
std::vector<Picture> ThroughDShowReader(const std::filesystem::path& path) {
    DSHandle handle = nullptr;
    const std::u16string name = path.u16string();
    if (DS_Open(name.c_str(), &handle) != wintypes::S_OK) {
        ADD_FAILURE() << "DS_Open";
        return {};
    }
    std::vector<Picture> frames;
    // Stream order differs between files, so the video stream is found by its major type; the loop
    // ends after the first one.
    for (int stream = 0; stream < DS_GetStreamCount(handle); ++stream) {
        DSMediaType type{};
        if (DS_GetStreamType(handle, stream, &type) != wintypes::S_OK || type.majortype != DS_MEDIATYPE_Video)
            continue;
        EXPECT_EQ(type.subtype, DS_MEDIASUBTYPE_RGB24);
        EXPECT_EQ(DS_SetPosition(handle, stream, 0, 0), wintypes::S_OK);
        // Each stored picture has lSampleSize bytes. The test later requires exactly width x
        // height x 3, which also rules out padding at the ends of rows.
        Picture picture(type.lSampleSize);
        std::int32_t size = 0;
        std::int64_t time = 0;
        // Any result other than S_OK ends the loop, whether end of stream or an error; too few
        // frames are caught by the caller's count.
        while (DS_GetNextFrame(handle, stream, picture.data(), static_cast<std::int32_t>(picture.size()),
                               &size, &time) == wintypes::S_OK)
            frames.push_back(picture);
        break;
    }
    DS_Close(handle);
    return frames;
}

// Largest difference of any single colour value. The bytes are promoted to int before subtracting,
// so 10 - 250 is -240 and counts as 240. Only the common length is compared; the caller checks
// picture sizes itself.
int MaxDifference(const Picture& a, const Picture& b) {
    int most = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

// Mean error over the whole picture, and the largest error in the middle of a bar.
struct PatternError {
    // Averaged over every colour value, so it includes the edges between bars.
    double mean = 0.0;
    int atBarMiddles = 0;
};

// Compares a decoded picture with the pattern computed afresh for the same frame number, so a
// frame out of order shows up as well wherever the pattern changes with time.
PatternError ErrorAgainstBars(const Picture& picture, int width, int height, int frame) {
    PatternError error;
    double sum = 0.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Three bytes per pixel with no row padding: in a 640-wide picture, x=3 and y=2 lie at
            // byte (2*640+3)*3 = 3849.
            const std::uint8_t* p = picture.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            const mediatest::Rgb c = mediatest::BarPixel(x, y, frame, width, height);
            const int d[3] = {std::abs(p[0] - c.b), std::abs(p[1] - c.g), std::abs(p[2] - c.r)};
            sum += d[0] + d[1] + d[2];
            // Divides the picture into 16 columns and 4 rows and keeps the odd ones; the next test
            // keeps just the first pixel of such a cell. At 640x480 that leaves x = 40, 120, ...
            // 600 and y = 120 and 360: the points in the middle of 80-pixel bars, far from any
            // edge.
            const bool middle = (x * 16 / width) % 2 == 1 && (y * 4 / height) % 2 == 1;
            if (middle && x % (width / 16) == 0 && y % (height / 4) == 0)
                error.atBarMiddles = std::max({error.atBarMiddles, d[0], d[1], d[2]});
        }
    // Three colour values were added for each pixel, hence the factor 3.
    error.mean = sum / (3.0 * width * height);
    return error;
}

} // namespace

// Writes each clip to three containers and decodes each file by two routes, then compares all six
// results with the first and with the pattern.
TEST(CrossReaderPixels, EveryReaderGivesTheSamePixelsAndThePatternsColours) {
    mediatest::ScratchDir dir;
    const struct Clip {
        const char* name;
        int width;
        int height;
        const char* matrix;
        bool fullRange;
    } clips[] = {
        {"untagged 640x480", 640, 480, "", false},
        {"untagged 1280x720", 1280, 720, "", false},
        {"tagged BT.709 full-range 640x480", 640, 480, "bt709", true},
    };
    for (const Clip& clip : clips) {
        SCOPED_TRACE(clip.name);
        // One lossless picture stream, written into each container.
        mediatest::VideoFixture video{"libx264", clip.width, clip.height, kFrames, 25, 1, "yuv420p", ""};
        video.bars = true;
        video.colourMatrix = clip.matrix;
        video.fullRange = clip.fullRange;
        // Lossless encoding, so differences come from chroma subsampling and colour conversion and
        // not from compression.
        video.options = "qp=0";
        // The paths are reused for every clip, so each pass must finish decoding before the next
        // one writes.
        const auto avi = dir / "clip.avi";
        const auto mp4 = dir / "clip.mp4";
        const auto asf = dir / "clip.asf";
        for (const auto& [path, container] : {std::pair{avi, "avi"}, {mp4, "mp4"}, {asf, "asf"}})
            mediatest::WriteMovie(path, {container, video, std::nullopt});

        // The order matters: the first entry is the reference that the others are compared with.
        const std::vector<Decoded> decoded = {
            {"AVI through the DirectShow role", ThroughReader(avi)},
            {"MP4 through the codec-SDK role", ThroughReader(mp4)},
            {"ASF through the Windows Media role", ThroughReader(asf)},
            {"DS_* on the AVI", ThroughDShowReader(avi)},
            {"DS_* on the MP4", ThroughDShowReader(mp4)},
            {"DS_* on the ASF", ThroughDShowReader(asf)},
        };
        for (const Decoded& d : decoded) {
            SCOPED_TRACE(d.reader);
            // Has to stop the test, because the loop indexes this reader's frames and those of the
            // first. The first reader is checked on the first pass, so its frames are known to be
            // there for the rest.
            ASSERT_EQ(d.frames.size(), static_cast<std::size_t>(kFrames));
            double mean = 0.0;
            int worst = 0;
            int apart = 0;
            for (int f = 0; f < kFrames; ++f) {
                const Picture& picture = d.frames[static_cast<std::size_t>(f)];
                ASSERT_EQ(picture.size(), static_cast<std::size_t>(clip.width) * clip.height * 3);
                // For the first reader this compares a picture with itself and gives 0.
                apart = std::max(apart,
                                 MaxDifference(picture, decoded.front().frames[static_cast<std::size_t>(f)]));
                const PatternError error = ErrorAgainstBars(picture, clip.width, clip.height, f);
                // Keeps the worst frame's mean, so one bad frame is not hidden by four good ones.
                mean = std::max(mean, error.mean);
                worst = std::max(worst, error.atBarMiddles);
            }
            // One step is left for rounding between readers. Bar middles are held to 4 steps; the
            // mean has its own limit because yuv420p halves the colour resolution and blurs the
            // bar edges.
            EXPECT_LE(apart, 1);
            EXPECT_LE(worst, 4);
            EXPECT_LT(mean, 2.0);
            std::printf("  %-34s %-36s mean error %.2f  largest at bar middles %d  apart from the first %d\n",
                        clip.name, d.reader.c_str(), mean, worst, apart);
        }
    }
}
