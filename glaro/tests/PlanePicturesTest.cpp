// Decoded pictures that enter as their planes and are converted by the engine's draw give the
// picture the reader's packed conversion gives, within one code value, for clips Debian's ffmpeg
// writes with the matrices, ranges and chroma layouts a reader meets: drawn into the source, and
// into a texture of the frame's own size as the bound frame takes it. Pictures without a plane form
// come as packed rows.

#include "MaterialTestSupport.h"

#include <core/PlanePictures.h>
#include <core/RenderSettings.h>
#include <core/YuvPlanesPass.h>
#include <glaro/YuvPlanes.h>
#include <materials/VideoLayerMaterial.h>

#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>

#include <ToolMedia.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace materialtest;
using glaro::testing::ImageNear;
using glaro::testing::ImageRGBA8;
using glaro::testing::ReadTexture;
namespace fs = std::filesystem;

namespace {

class PlanePicturesTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        MakeRenderer(1280, 720);
        folder = fs::temp_directory_path() / ("lorvex-planes-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        RendererTest::TearDown();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The source after the frame's draw, with the plane path on or off.
    ImageRGBA8 Drawn(const VideoFrameSourcePtr& stream, int frame, bool planes) {
        bool& setting = renderer->renderSettings->planeVideoFrames;
        const bool before = setting;
        setting = planes;
        VideoLayerMaterial material(kcore::KtID(), stream, 1.0f, 25.0, frame, frame, 0, 0, 0, 0, 0, 0, {}, {},
                                    0);
        EXPECT_EQ(material.RenderContent(nullptr, nullptr, nullptr, *renderer, 3, 1.0f, {}, nullptr), 0);
        setting = before;
        return ReadTexture(*renderer->pingPong->Source()->Texture());
    }

    fs::path folder;
};

TEST_F(PlanePicturesTest, PlanesConvertedByTheDrawAreThePackedPicture) {
    const struct Case {
        const char* name;
        int width;
        int height;
        std::vector<std::string> encoding;
        bool planes;
    } cases[] = {
        {"720 lines untagged: BT.709", 1280, 720, {"-pix_fmt", "yuv420p"}, true},
        {"480 lines untagged: BT.601", 640, 480, {"-pix_fmt", "yuv420p"}, true},
        {"a size of no block multiple", 1278, 718, {"-pix_fmt", "yuv420p"}, true},
        {"tagged full range", 640, 480, {"-pix_fmt", "yuv420p", "-color_range", "pc"}, true},
        {"tagged limited range BT.709 below 720 lines",
         640,
         360,
         {"-pix_fmt", "yuv420p", "-color_range", "tv", "-colorspace", "bt709"},
         true},
        {"tagged BT.601 from 720 lines",
         1280,
         720,
         {"-pix_fmt", "yuv420p", "-colorspace", "smpte170m"},
         true},
        {"4:2:2 chroma", 320, 240, {"-pix_fmt", "yuv422p"}, true},
        {"4:4:4 chroma: packed rows", 322, 242, {"-pix_fmt", "yuv444p"}, false},
        {"ten bits a sample: packed rows", 320, 240, {"-pix_fmt", "yuv420p10le"}, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / ("clip" + std::to_string(index++) + ".mp4");
        std::vector<std::string> args = {
            "-f",   "lavfi",
            "-i",   "testsrc2=s=" + std::to_string(c.width) + "x" + std::to_string(c.height) + ":r=25:d=0.12",
            "-c:v", "libx264"};
        args.insert(args.end(), c.encoding.begin(), c.encoding.end());
        args.push_back(path.string());
        std::string errors;
        ASSERT_TRUE(mediatest::RunFfmpegTool(args, &errors))
            << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
        const auto project = std::make_shared<oxel::project::Project>();
        const oxel::project::MediaAssetPtr media = project->Media().CreateMediaAsset(path.wstring());
        ASSERT_EQ(media->MediaFileStatus(), 0);
        const VideoFrameSourcePtr stream = StreamFrameSource(media->VideoStream());
        ASSERT_EQ(stream->Width(), c.width);

        const std::uint64_t before = renderer->videoFramesFromPlanes;
        const ImageRGBA8 planar = Drawn(stream, 1, true);
        EXPECT_EQ(renderer->videoFramesFromPlanes - before, c.planes ? 1u : 0u);
        const ImageRGBA8 packed = Drawn(stream, 1, false);
        EXPECT_EQ(renderer->videoFramesFromPlanes - before, c.planes ? 1u : 0u);
        EXPECT_TRUE(ImageNear(planar, packed, 1, 0, std::string("planes-drawn-") + std::to_string(index)));

        if (!c.planes)
            continue;
        // Into a texture of the frame's exact size, as a frame bound as the source is made: the
        // picture its reversed packed upload gives.
        kstw::media::KtFramePlanes planes;
        ASSERT_EQ(stream->GetFramePlanes(25.0, 1, 1920, 1088, planes, 0), 0);
        const boost::shared_array<std::uint8_t> rows(new std::uint8_t[std::size_t(c.width) * c.height * 4]);
        boost::shared_array<std::uint8_t> scratch;
        unsigned scratchSize = 0;
        int w = 0, h = 0;
        ASSERT_EQ(stream->GetFrame(25.0, 1, 1920, 1088, scratch, scratchSize, rows,
                                   unsigned(c.width) * unsigned(c.height) * 4u, &w, &h, 0),
                  0);
        VideoLayerMaterial material(kcore::KtID(), stream, 1.0f, 25.0, 1, 1, 0, 0, 0, 0, 0, 0, {}, {}, 0);
        const CanvasPtr reversed = material.ReversedFrameCanvas(rows.get(), w, h, *renderer);
        const kcore::gl::KtTexturePtr own = renderer->resourceCaches->CreateTexture(
            w, h, renderer->pingPong->Source()->Texture()->InternalFormat(), 1, GL_BGRA, GL_UNSIGNED_BYTE,
            nullptr, 1);
        PlanePictureDraw draw(false);
        draw.Draw(planes, own, false, *renderer->resourceCaches, *renderer->shaderManager);
        EXPECT_TRUE(ImageNear(ReadTexture(*own), ReadTexture(*reversed->Texture()), 1, 0,
                              std::string("planes-own-") + std::to_string(index)));
    }
}

// Planes of every row layout a reader may hand (widths of no whole number of four or eight samples,
// rows padded past the picture or stride apart by no whole number of four bytes, 4:2:0 and 4:2:2),
// each plane's buffer ending with its last sample: the draw gives every pixel the documented fixed
// point conversion of its own samples, and the planes pass reading the planes themselves gives the
// planes it gives from that drawn picture, code for code, its rows read in order and reversed. The bytes
// between the rows are noise, so a sample read from the padding shows.
TEST_F(PlanePicturesTest, PlanesOfEveryRowLayoutAreConvertedSampleForSample) {
    const struct Case {
        const char* name;
        int width, height, shiftX, shiftY;
        int lumaPadding, chromaPadding; // bytes past each row's samples
    } cases[] = {
        {"rows of whole texels, tight", 16, 6, 1, 1, 0, 0},
        {"a width of no whole texel, tight: odd chroma", 10, 6, 1, 1, 0, 0},
        {"a width of no whole eight samples, padded rows", 20, 5, 1, 1, 12, 6},
        {"an odd width and height, rows an odd count of bytes apart", 13, 7, 1, 1, 1, 2},
        {"4:2:2, a width of one sample past a texel", 9, 4, 1, 0, 3, 0},
        {"4:2:2, rows padded to a whole texel", 22, 3, 1, 0, 2, 1},
        {"one column", 1, 3, 1, 1, 0, 3},
        {"rows of whole texels, an odd height", 8, 9, 1, 1, 0, 0},
    };
    // Video-range BT.601 in the reader's fixed point.
    const std::array<int, 6> weights = {9535, 128, 13074, 16531, -3203, -6660};
    std::mt19937 random(7);
    PlanePictureDraw draw(false);
    YuvPlanesPass pass;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kstw::media::KtFramePlanes planes;
        planes.width = c.width;
        planes.height = c.height;
        planes.chromaShiftX = c.shiftX;
        planes.chromaShiftY = c.shiftY;
        planes.weights = weights;
        const int widths[3] = {c.width, (c.width + c.shiftX) >> c.shiftX, (c.width + c.shiftX) >> c.shiftX};
        const int heights[3] = {c.height, (c.height + c.shiftY) >> c.shiftY,
                                (c.height + c.shiftY) >> c.shiftY};
        std::vector<std::uint8_t> bytes[3];
        for (int i = 0; i < 3; ++i) {
            planes.stride[std::size_t(i)] = widths[i] + (i == 0 ? c.lumaPadding : c.chromaPadding);
            bytes[i].resize(std::size_t(planes.stride[std::size_t(i)]) * std::size_t(heights[i] - 1) +
                            std::size_t(widths[i]));
            for (std::uint8_t& b : bytes[i])
                b = std::uint8_t(random());
            planes.data[std::size_t(i)] = bytes[i].data();
        }
        ASSERT_TRUE(PlanePictureDraw::Drawable(planes));
        const auto sample = [&](int plane, int x, int y) {
            return int(bytes[plane][std::size_t(y) * std::size_t(planes.stride[std::size_t(plane)]) +
                                    std::size_t(x)]);
        };

        const kcore::gl::KtTexturePtr picture = std::make_shared<kcore::gl::KtTexture>(
            GL_TEXTURE_2D, GL_RGBA8, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST, nullptr);
        const UploadedPlanes uploaded = draw.Upload(planes, *renderer->resourceCaches);
        draw.Draw(uploaded, picture, false, *renderer->shaderManager);
        const ImageRGBA8 drawn = ReadTexture(*picture);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int luma = (((sample(0, x, y) << 3) - weights[1]) * weights[0]) >> 16;
                const int u = (sample(1, x >> c.shiftX, y >> c.shiftY) << 3) - 1024;
                const int v = (sample(2, x >> c.shiftX, y >> c.shiftY) << 3) - 1024;
                const int expected[3] = {
                    std::clamp(luma + ((v * weights[2]) >> 16), 0, 255),
                    std::clamp(luma + ((u * weights[4]) >> 16) + ((v * weights[5]) >> 16), 0, 255),
                    std::clamp(luma + ((u * weights[3]) >> 16), 0, 255)};
                // The picture's bottom row in texel row 0.
                const std::uint8_t* got = drawn.At(x, c.height - 1 - y);
                for (int k = 0; k < 3; ++k)
                    if (got[k] != expected[k] && ++wrong <= 3)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << k << ": "
                                      << int(got[k]) << " for " << expected[k];
                if (got[3] != 255 && ++wrong <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") not opaque";
            }
        EXPECT_EQ(wrong, 0);

        const YuvPlanesLayout layout = YuvPlanesLayout::Of(c.width, c.height);
        const oxel::glaro::YuvPlanes format{oxel::glaro::YuvPlanes::BT601, false};
        const auto read = [&](const UploadedPlanes* fromPlanes, bool rowsReversed) {
            YuvPairMix mix;
            mix.lower = picture.get();
            mix.lowerPlanes = fromPlanes;
            mix.environments =
                "vec4 LowerEnvironment(vec4 texel, vec4 tint, vec2 position) { return texel; }\n";
            YuvPlanesTargets targets;
            EXPECT_TRUE(pass.DrawMix(mix, layout, format, targets, rowsReversed));
            std::vector<std::uint8_t> out(layout.PlaneBytes());
            targets.Read(layout, out.data());
            return out;
        };
        for (const bool rowsReversed : {false, true}) {
            SCOPED_TRACE(rowsReversed ? "rows reversed" : "rows in order");
            const std::vector<std::uint8_t> fromPlanes = read(&uploaded, rowsReversed),
                                            fromPicture = read(nullptr, rowsReversed);
            ASSERT_EQ(fromPlanes.size(), fromPicture.size());
            const auto differs = std::mismatch(fromPlanes.begin(), fromPlanes.end(), fromPicture.begin());
            EXPECT_TRUE(differs.first == fromPlanes.end())
                << "byte " << (differs.first - fromPlanes.begin())
                << " of the planes: " << int(*differs.first) << " for " << int(*differs.second);
        }
    }
}

} // namespace
