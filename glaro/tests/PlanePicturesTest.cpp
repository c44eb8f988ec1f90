// Decoded pictures that enter as their planes and are converted by the engine's draw give the
// picture the reader's packed conversion gives, within one code value, for clips Debian's ffmpeg
// writes with the matrices, ranges and chroma layouts a reader meets: drawn into the source, and
// into a texture of the frame's own size as the bound frame takes it. Pictures without a plane form
// come as packed rows.

#include "MaterialTestSupport.h"

#include <core/PlanePictures.h>
#include <core/RenderSettings.h>
#include <materials/VideoLayerMaterial.h>

#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>

#include <ToolMedia.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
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

} // namespace
