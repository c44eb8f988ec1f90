// The material draw dispatch: which path each kind of entry takes under the renderer's switches,
// empty and wrapped ranges, the fallback quad, and the depth-of-field path with its working
// canvases, sample lists, compositing and depth map.

#include "GlTest.h"
#include "MaterialTestSupport.h"

#include <compositing/CompositePicture.h>
#include <core/Renderer.h>
#include <frame/CompositeRecord.h>
#include <frame/LayerDraws.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <passes/depthoffield/DepthMap.h>
#include <passes/depthoffield/DepthOfFieldRenderer.h>
#include <passes/motionblur/MotionBlurRenderer.h>

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::gl::KtShaderProgramTable;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using oxel::glaro::GlaroCamera;

namespace {

// The camera, the canvases and the read-back image all share this side length, so pixel checks can
// use layer coordinates directly.
constexpr int Size = 64;

// At a distance of 1000 the view spans 2 * 1000 * tan(fov / 2) = 2 * 32 = 64 units, one unit per
// pixel of the 64 by 64 picture. The focus distance is the same 1000. The argument sets just the
// camera's own depth-of-field flag; the renderer has a separate switch in its settings.
GlaroCameraPtr ViewCamera(bool depthOfField) {
    const float fov = 2.0f * std::atan(32.0f / 1000.0f);
    GlaroCameraPtr camera =
        GlaroCamera::Create(KtPoint3_32f(32, 32, 1000), {}, {}, 1.0f, 5000.0f, 1.0f, fov, Size, Size, 1.0f);
    Camera& lens = *camera->RenderCamera();
    lens.depthOfField = depthOfField;
    lens.focalLength = 50.0f;
    lens.fNumber = 2.0f;
    lens.focusDistance = 1000.0f;
    lens.blur = 1.0f;
    return camera;
}

// A material that records which path the dispatch took (its draws, PathDraws, record into it); its
// sample draw fills the result canvas.
class PathMaterial : public materialtest::TestMaterial {
public:
    explicit PathMaterial(std::int32_t kind = ImageMaterialKind) : TestMaterial(kind, Size, Size) {}

    // While true, the Composite2D override logs its name and stops. Set it to false to run the
    // base implementation, which then calls back into DrawSample and fills samples and
    // sampleLists.
    bool recordOnly = true;
    // One string per overridden slot reached, in call order. An empty vector means that none of
    // the four logging overrides ran.
    std::vector<std::string> paths;
    std::vector<CompositeRecord> samples;
    // What each sample's lists were, recorded without holding them: they hold this material, so
    // keeping them here would keep both alive for good.
    struct SampledList {
        std::int32_t mode;
        std::int32_t kind;
        const AbstractMaterial* material;
        // The number of model matrices in the list's geometry, which is how the tests see how many
        // motion samples an entry was expanded to.
        std::size_t matrices;
    };
    std::vector<std::vector<SampledList>> sampleLists;
    // RGBA in the range 0 to 1, opaque blue unless a test changes it. Change it between draws into
    // the same target, or the old pixels could satisfy the new check.
    std::array<float, 4> sampleColour{0, 0, 1, 1};
};

// Overrides the virtual slots that the base Composite chooses between, so the real decision runs
// but its outcome is only noted. Objects of this class are temporaries in the tests, which is why
// the records live in the material and not here.
class PathDraws : public LayerDraws {
public:
    // Keeps a reference to the material, so the material must outlive this object.
    explicit PathDraws(PathMaterial& drawn) : LayerDraws(drawn), path(drawn) {}

    std::int32_t Composite2D(const CanvasPtr& target, std::shared_ptr<DepthMap>& depthMap,
                             const TriangleListVector& lists, const ListRange& range,
                             const GlaroCameraPtr& camera, RenderContext& renderer, int downsample,
                             float scale, const LightList& lights, AlphaShadowMapCache* shadowMaps,
                             const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t lookAhead,
                             std::int32_t w, std::int32_t h, std::int32_t key) override {
        // Logged before the switch is tested, so the path is noted in both modes.
        path.paths.push_back("depth of field");
        if (!path.recordOnly)
            return LayerDraws::Composite2D(target, depthMap, lists, range, camera, renderer, downsample,
                                           scale, lights, shadowMaps, multisample, lookAhead, w, h, key);
        return 0;
    }
    std::int32_t Composite3D(CanvasPtr&, const TriangleListVector&, const ListRange&,
                             const GlaroCameraPtr& camera, RenderContext&, int, float, const LightList&,
                             AlphaShadowMapCache*, const kcore::gl::KtRenderBufferPtr&, std::uint8_t,
                             std::int32_t, std::int32_t, std::int32_t) override {
        // Entries can reach this slot with or without a camera, and the two spellings let the
        // dispatch table tell a null camera from a real one.
        path.paths.push_back(camera ? "samples" : "samples without camera");
        return 0;
    }
    std::int32_t Draw2D(const CanvasPtr&, const TriangleListVector&, std::size_t index, std::int32_t,
                        RenderContext&, int, float, const kcore::gl::KtRenderBufferPtr&) override {
        // The index is part of the text so that a test can see which entry of the lists was
        // chosen, not just that a 2D draw happened.
        path.paths.push_back("2D " + std::to_string(index));
        return 0;
    }
    std::int32_t Draw3D(const CanvasPtr&, const TriangleListVector&, const ListRange&, const GlaroCameraPtr&,
                        std::int32_t, RenderContext&, int, const kcore::gl::KtRenderBufferPtr&,
                        const LightList&, AlphaShadowMapCache*) override {
        path.paths.push_back("3D");
        return 0;
    }
    // Stands in for the real sample draw: it copies the record, summarises its lists and fills the
    // target with one flat colour, so the picture after compositing can be worked out by hand.
    std::int32_t DrawSample(const CompositeRecord& record) override {
        path.samples.push_back(record);
        // A record without lists adds no row to sampleLists, so the two vectors match index for
        // index only when every record had lists.
        if (record.lists) {
            std::vector<PathMaterial::SampledList>& sampled = path.sampleLists.emplace_back();
            for (const TriangleListPtr& list : *record.lists)
                sampled.push_back(
                    {list->mode, list->kind, MaterialOf(*list), list->geometry.modelMatrices.size()});
        }
        RenderContext& renderer = *record.context;
        PingPong& pingPong = *renderer.pingPong;
        // The fill goes to whatever is attached, so the record's target has to be attached first.
        pingPong.AttachTarget(record.target);
        FillRectangle(Size, Size, *renderer.shaderManager, 0, 0, path.sampleColour[0], path.sampleColour[1],
                      path.sampleColour[2], path.sampleColour[3]);
        pingPong.AttachTarget(record.target);
        return 0;
    }

private:
    PathMaterial& path;
};

// Builds one list from the material's own quad. In the cases below kind 0 is a plane and 1 a
// particle, while mode 0 is flat, 1 is 3D and 2 is a mode the dispatch does not know. The samples
// argument sets how many equal model matrices the geometry gets: 3 gives three.
TriangleListPtr Entry(const AbstractMaterialPtr& material, std::int32_t kind, std::int32_t mode,
                      bool motionBlur, int samples = 1) {
    std::vector<KtPoint3_32f> corners;
    material->BuildLayerQuad(corners);
    const std::vector<KtMatrix44_32f> models(std::size_t(samples), KtMatrix44_32f{});
    const LayerGeometry geometry = BuildLayerGeometry(0, corners, KtMatrix44_32f(), models, 0);
    return std::make_shared<TriangleList>(kind, geometry, mode, nullptr, material, kcore::KtID(),
                                          std::make_shared<MaterialProperties>(), motionBlur, true, false, 0,
                                          0, false, nullptr, std::vector<ClipPlanePtr>{});
}

// GL calls a textured-vertices draw makes, counted; sampler and vec2 uploads recorded.
struct Calls {
    int total = 0;
    // Location and value of each Uniform1i call, in call order.
    std::vector<std::pair<GLint, GLint>> samplers;
    std::vector<std::array<float, 3>> vec2s; // location, x, y
};
// The GL table holds plain function pointers, which cannot carry state, so the hooks share this
// one static record. Assign an empty value to it before each draw that is to be measured.
Calls& Counted() {
    static Calls calls;
    return calls;
}
// Like the other hooks, it passes the call on through RealGl, so the draw still takes effect and
// its end state can be checked.
void GLAPIENTRY CountUseProgram(GLuint program) {
    ++Counted().total;
    RealGl().UseProgram(program);
}
void GLAPIENTRY CountViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    ++Counted().total;
    RealGl().Viewport(x, y, w, h);
}
void GLAPIENTRY CountEnable(GLenum cap) {
    ++Counted().total;
    RealGl().Enable(cap);
}
void GLAPIENTRY CountDraw(GLenum mode, GLint first, GLsizei count) {
    ++Counted().total;
    RealGl().DrawArrays(mode, first, count);
}
void GLAPIENTRY CountMatrix(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) {
    ++Counted().total;
    RealGl().UniformMatrix4fv(location, count, transpose, value);
}
void GLAPIENTRY CountSampler(GLint location, GLint value) {
    ++Counted().total;
    Counted().samplers.push_back({location, value});
    RealGl().Uniform1i(location, value);
}
void GLAPIENTRY CountVec2(GLint location, GLsizei count, const GLfloat* value) {
    ++Counted().total;
    // Keeps the first vector of the upload only; with a count above 1 the rest would be forwarded
    // but not recorded. The location is stored as a float so that it fits in the same array as x
    // and y.
    Counted().vec2s.push_back({float(location), value[0], value[1]});
    RealGl().Uniform2fv(location, count, value);
}

// One renderer serves the whole suite, so whatever a test changes on it stays changed until SetUp
// resets it. A test that alters further renderer state needs a matching reset there.
class MaterialDraw : public GlTest {
protected:
    // The raw pointer takes over ownership from the smart pointer, and TearDownTestSuite deletes
    // it.
    static void SetUpTestSuite() { renderer = materialtest::NewRenderer(Size, Size).release(); }
    static void TearDownTestSuite() {
        delete renderer;
        renderer = nullptr;
    }
    void SetUp() override {
        GlTest::SetUp();
        renderer->pingPong->Bind();
        renderer->pingPong->Target()->SetDimensions(Size, Size, 3);
        renderer->pingPong->Clear(*renderer->shaderManager);
        *renderer->renderSettings = RenderSettings{};
        // DispatchTable ends with motion blur switched on; without this reset the tests after it
        // would be sent down other paths.
        renderer->motionBlurRenderer->active = false;
        // The depth-of-field tests put in their own canvases, and one of them first checks what
        // happens while there are none.
        renderer->canvasCache->working.clear();
        renderer->canvasCache->auxiliary.clear();
    }
    void TearDown() override {
        renderer->shaderManager->ReleaseProgram();
        renderer->pingPong->Bind();
        renderer->pingPong->Unbind();
        GlTest::TearDown();
    }
    // Runs the full dispatch, unlike the tests that call Composite2D directly. The depth map is
    // taken by value so that a null default still gives Composite a variable to work on, and the
    // caller's pointer is left alone.
    std::int32_t Draw(PathMaterial& material, const CanvasPtr& target, const TriangleListVector& lists,
                      const ListRange& range, const GlaroCameraPtr& camera,
                      std::shared_ptr<DepthMap> depthMap = nullptr,
                      const kcore::gl::KtRenderBufferPtr& multisample = nullptr) {
        return PathDraws(material).Composite(target, depthMap, lists, range, camera, *renderer, 3, 1.0f,
                                             lights, nullptr, multisample, 0);
    }
    // Reads the ping-pong target, where the composited picture ends up, not the fixture's own
    // target canvas that is passed to the draws. Only the first 64 by 64 texels are copied, so a
    // larger texture gives the same coordinates; a smaller one would be read out of bounds.
    ImageRGBA8 ReadTarget() const {
        const ImageRGBA8 texture = ReadTexture(*renderer->pingPong->Target()->Texture());
        ImageRGBA8 out(Size, Size);
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x)
                for (int c = 0; c < 4; ++c)
                    out.At(x, y)[c] = texture.At(x, y)[c];
        return out;
    }

    static Renderer* renderer;
    LightList lights;
    // Built anew for each test, since the framework creates a new fixture object every time. The
    // lambda is there because the canvas needs a second call after Create.
    CanvasPtr target = [] {
        CanvasPtr canvas = Canvas::Create(Size, Size, 1000);
        canvas->SetDimensions(Size, Size, 3);
        return canvas;
    }();
};

Renderer* MaterialDraw::renderer = nullptr;

} // namespace

// Each row gets a fresh material, a single entry and the range 0 to 0, and sets every switch it
// depends on, so rows can be reordered or added freely within the table.
TEST_F(MaterialDraw, DispatchTable) {
    struct Case {
        const char* name;
        std::int32_t kind, mode;
        // Two pairs are easy to confuse: motionBlur belongs to the entry and motionActive to the
        // renderer; cameraDof belongs to the camera and dofSwitch to the renderer. With dofSwitch
        // on but cameraDof off, a plane takes the plain 3D path.
        bool motionBlur, camera, cameraDof, dofSwitch, motionActive, multisample;
        // The same motion-blurred plane goes to the samples path with 7 and to the 3D path with 6,
        // yet a multisample buffer sends a plane to the samples path with 6 too.
        std::int32_t viewKind;
        const char* path; // "" for nothing drawn
    };
    const Case cases[] = {
        {"flat list", 0, 0, false, false, false, false, false, false, 7, "2D 0"},
        {"flat list with a camera", 0, 0, false, true, false, false, false, false, 7, "2D 0"},
        {"3D plane without a camera", 0, 1, false, false, false, true, false, false, 7, "2D 0"},
        {"unknown mode with a camera", 0, 2, false, true, false, false, false, false, 7, ""},
        {"unknown mode without a camera", 0, 2, false, false, false, false, false, false, 7, "2D 0"},
        {"depth of field", 0, 1, false, true, true, true, false, false, 7, "depth of field"},
        {"particle under depth of field", 1, 1, false, true, true, true, false, false, 7, "3D"},
        {"camera without depth of field", 0, 1, false, true, false, true, false, false, 7, "3D"},
        {"motion samples", 0, 1, true, true, false, false, true, false, 7, "samples"},
        {"motion samples in a viewer view", 0, 1, true, true, false, false, true, false, 6, "3D"},
        {"motion blur off", 0, 1, true, true, false, false, false, false, 7, "3D"},
        {"multisampled plane", 0, 1, false, true, false, false, false, true, 6, "samples"},
        {"multisampled particle", 1, 1, false, true, false, false, false, true, 6, "3D"},
        {"flat motion samples", 0, 0, true, false, false, false, true, false, 7, "samples without camera"},
        {"flat, motion blur off", 0, 0, true, false, false, false, false, false, 7, "2D 0"},
        {"flat particle with motion blur", 1, 0, true, false, false, false, true, false, 7, "2D 0"},
    };
    // The recording overrides never draw into it; the dispatch just needs a non-null buffer, so
    // one small one serves all rows.
    const auto buffer = renderer->resourceCaches->CreateRenderBuffer(0, GL_RGBA, 8, 8);
    for (const Case& c : cases) {
        auto material = std::make_shared<PathMaterial>();
        renderer->renderSettings->depthOfField = c.dofSwitch;
        renderer->renderSettings->viewKind = c.viewKind;
        renderer->motionBlurRenderer->active = c.motionActive;
        const TriangleListVector lists{Entry(material, c.kind, c.mode, c.motionBlur)};
        EXPECT_EQ(Draw(*material, target, lists, {0, 0}, c.camera ? ViewCamera(c.cameraDof) : nullptr,
                       nullptr, c.multisample ? buffer : nullptr),
                  0);
        // Comparing the whole vector also catches a case that takes two paths or the same path
        // twice.
        EXPECT_EQ(material->paths,
                  std::string(c.path).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.path})
            << c.name;
    }

    // Motion-blurred particles with a camera take the lit batch, which is none of the slots.
    auto material = std::make_shared<PathMaterial>();
    // The depth-of-field switch is not set here and keeps the value of the table's last row, which
    // is off. A new last row that turns it on would change what this part tests.
    renderer->motionBlurRenderer->active = true;
    renderer->renderSettings->viewKind = 7;
    EXPECT_EQ(Draw(*material, target, {Entry(material, 1, 1, true)}, {0, 0}, ViewCamera(false)), 0);
    EXPECT_TRUE(material->paths.empty());
}

TEST_F(MaterialDraw, RangesDecideOnTheirFirstEntryAndNeverReachOutside) {
    auto material = std::make_shared<PathMaterial>();
    // The first entry has the unknown mode, which draws nothing when there is a camera. Were the
    // decision for range 1 to 1 made on entry 0, no path would be logged. The logged index is the
    // position in the full lists, not within the range.
    const TriangleListVector lists{Entry(material, 0, 2, false), Entry(material, 0, 0, false)};
    Draw(*material, target, lists, {1, 1}, ViewCamera(false));
    EXPECT_EQ(material->paths, std::vector<std::string>{"2D 1"});
    // With two entries, 2 to 2 starts past the end, -1 to 0 starts before the beginning, 0 to
    // 0xFFFFFFFF ends at -1 once converted to a signed value, and 1 to 0 is reversed.
    for (const ListRange& range :
         {ListRange{2, 2}, ListRange{-1, 0}, ListRange{0, std::int32_t(0xFFFFFFFF)}, ListRange{1, 0}}) {
        material->paths.clear();
        // The null camera matters: without one, even the unknown-mode entry would log a 2D draw,
        // so an entry reached by mistake cannot go unnoticed.
        EXPECT_EQ(Draw(*material, target, lists, range, nullptr), 0);
        EXPECT_TRUE(material->paths.empty()) << range.first << ".." << range.last;
    }
    material->paths.clear();
    // The range is valid here but the pointer in it is null, so the entry has to be tested before
    // it is read.
    Draw(*material, target, {nullptr}, {0, 0}, nullptr);
    EXPECT_TRUE(material->paths.empty()) << "an empty entry";
}

TEST_F(MaterialDraw, FallbackQuadDrawsTheCurrentPictureFlipped) {
    // The source: red in its bottom row of texels, blue elsewhere.
    ImageRGBA8 picture(Size, Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = y < 8 ? 255 : 0;
            p[2] = y < 8 ? 0 : 255;
            p[3] = 255;
        }
    WriteTexture(*renderer->pingPong->CanvasA()->Texture(), picture);
    renderer->pingPong->CanvasA()->SetDimensions(Size, Size, 3);
    // Either condition alone leads to the fallback: first a null target with a usable entry, then
    // a real target with no entries.
    for (bool noTarget : {true, false}) {
        // Without this clear the second round could pass on the pixels left by the first.
        renderer->pingPong->Clear(*renderer->shaderManager);
        auto material = std::make_shared<PathMaterial>();
        const TriangleListVector lists =
            noTarget ? TriangleListVector{Entry(material, 0, 0, false)} : TriangleListVector{};
        EXPECT_EQ(Draw(*material, noTarget ? nullptr : target, lists, {0, 0}, nullptr), 0);
        EXPECT_TRUE(material->paths.empty());
        const ImageRGBA8 image = ReadTarget();
        // The flip sends source row y to 63 - y. Row 60 therefore shows source row 3, which is
        // below 8 and red, and row 4 shows source row 59, which is blue.
        EXPECT_PIXEL_NEAR(image, 10, 60, {255, 0, 0, 255}, 1);
        EXPECT_PIXEL_NEAR(image, 10, 4, {0, 0, 255, 255}, 1);
        const GlStateSnapshot state = GlStateSnapshot::Capture();
        EXPECT_EQ(state.currentProgram, 0);
    }
}

TEST_F(MaterialDraw, DepthOfFieldPathCompositesEverySampledEntry) {
    auto material = std::make_shared<PathMaterial>();
    material->recordOnly = false;
    // The differing sample counts, 3 and 1, show further down that each entry keeps its own set of
    // matrices.
    const TriangleListVector lists{Entry(material, 0, 1, false, 3), Entry(material, 0, 1, false)};
    std::shared_ptr<DepthMap> noDepth;

    // Without the working canvases nothing is drawn.
    PathDraws(*material).Composite2D(target, noDepth, lists, {0, 1}, ViewCamera(true), *renderer, 3, 1.0f,
                                     lights, nullptr, nullptr, 0, Size, Size, 0);
    EXPECT_TRUE(material->samples.empty());

    renderer->canvasCache->working = {Canvas::Create(Size, Size, 1000), Canvas::Create(Size, Size, 1000)};
    // An empty range draws nothing but sizes both working canvases.
    PathDraws(*material).Composite2D(target, noDepth, lists, {1, 0}, ViewCamera(true), *renderer, 3, 1.0f,
                                     lights, nullptr, nullptr, 0, 32, 16, 0);
    EXPECT_TRUE(material->samples.empty());
    // The call passed 32 by 16, but the working canvases are expected at 64 by 64, so their size
    // does not come from the width and height arguments.
    EXPECT_EQ(renderer->canvasCache->working[0]->RequestedWidth(), Size);
    EXPECT_EQ(renderer->canvasCache->working[1]->RequestedHeight(), Size);

    // Every entry is drawn as a "3D Plane" list of one quad per motion sample into the first working
    // canvas, then composited into the target.
    PathDraws(*material).Composite2D(target, noDepth, lists, {0, 1}, ViewCamera(true), *renderer, 3, 1.0f,
                                     lights, nullptr, nullptr, 0, 32, 16, 0);
    ASSERT_EQ(material->samples.size(), 2u);
    ASSERT_EQ(material->sampleLists.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const CompositeRecord& record = material->samples[i];
        // Both entries must use the two working canvases in the same roles; they are not swapped
        // between entries.
        EXPECT_EQ(record.target, renderer->canvasCache->working[0]);
        EXPECT_EQ(record.base, renderer->canvasCache->working[1]);
        // The width and height arguments reach the record unchanged.
        EXPECT_EQ(record.width, 32);
        EXPECT_EQ(record.height, 16);
        // Zero for the second entry too, because each entry is wrapped in a list vector of its own
        // and the index counts within that.
        EXPECT_EQ(record.index, 0u);
        const auto& sampled = material->sampleLists[i];
        ASSERT_EQ(sampled.size(), 1u);
        EXPECT_EQ(sampled[0].mode, 1);
        EXPECT_EQ(sampled[0].kind, 0);
        EXPECT_EQ(sampled[0].material, material.get());
        EXPECT_EQ(sampled[0].matrices, i == 0 ? 3u : 1u);
    }
    EXPECT_PIXEL_NEAR(ReadTarget(), 32, 32, {0, 0, 255, 255}, 1);

    // With a depth map the layer's depth is written and the picture blurred on the way.
    renderer->pingPong->Detach();
    // Built between Detach and Reattach, so the ping-pong target is not attached while the depth
    // map sets up its own canvas.
    auto depthMap = std::make_shared<DepthMap>(*renderer, Size, Size, Size, Size, 3);
    renderer->pingPong->Reattach();
    material->samples.clear();
    // Green, because the target still holds the blue of the previous draw.
    material->sampleColour = {0, 1, 0, 1};
    PathDraws(*material).Composite2D(target, depthMap, {lists[1]}, {0, 0}, ViewCamera(true), *renderer, 3,
                                     1.0f, lights, nullptr, nullptr, 0, Size, Size, 0);
    EXPECT_EQ(material->samples.size(), 1u);
    // 1.0 is the far end of the depth range, so a smaller value shows that the layer left its
    // depth at this pixel.
    EXPECT_LT(ReadDepth(*depthMap->depthCanvas->Texture()).At(32, 32)[0], 1.0f);
    // The centre of an evenly filled layer keeps its colour through the blur; the tolerance is 3
    // here instead of the 1 used for the unblurred draw.
    EXPECT_PIXEL_NEAR(ReadTarget(), 32, 32, {0, 255, 0, 255}, 3);
    ExpectPassEndState(GlStateSnapshot::Capture());
}

TEST_F(MaterialDraw, DepthOfFieldPathCompositesTextWithItsOwnEnvironment) {
    // The sample is opaque white; the entry's environment modulates it to red at half opacity (mode
    // 3). Only a text material composites with it; every other kind with mode 0 and opaque white.
    renderer->canvasCache->working = {Canvas::Create(Size, Size, 1000), Canvas::Create(Size, Size, 1000)};
    std::shared_ptr<DepthMap> noDepth;
    // White times red at alpha 0.5 gives, with colour multiplied by alpha, 0.5 * 255 = 127.5 in
    // both red and alpha, hence 128 and 128. The image material must ignore the same environment
    // and stay white.
    for (const auto& [kind, expected] : {std::pair{std::int32_t(TextMaterialKind), Rgba8{128, 0, 0, 128}},
                                         {ImageMaterialKind, {255, 255, 255, 255}}}) {
        // The text result is half transparent, so anything left in the target would show through
        // it.
        renderer->pingPong->Clear(*renderer->shaderManager);
        auto material = std::make_shared<PathMaterial>(kind);
        material->recordOnly = false;
        material->sampleColour = {1, 1, 1, 1};
        const TriangleListPtr entry = Entry(material, 0, 1, false);
        entry->SetTextureEnvMode(std::make_shared<TextureEnvMode>(3, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f));
        PathDraws(*material).Composite2D(target, noDepth, {entry}, {0, 0}, ViewCamera(true), *renderer, 3,
                                         1.0f, lights, nullptr, nullptr, 0, Size, Size, 0);
        EXPECT_PIXEL_NEAR(ReadTarget(), 32, 32, expected, 2) << kind;
    }
}

TEST_F(MaterialDraw, DepthOfFieldPathTakesTheAuxiliaryCanvasOnlyWhenAskedAndPresent) {
    renderer->canvasCache->working = {Canvas::Create(Size, Size, 1000), Canvas::Create(Size, Size, 1000)};
    const CanvasPtr auxiliary = Canvas::Create(Size, Size, 1000);
    const auto buffer = renderer->resourceCaches->CreateRenderBuffer(0, GL_RGBA, 8, 8);
    std::shared_ptr<DepthMap> noDepth;
    struct Case {
        const char* name;
        // To request means passing a non-null multisample buffer; present means that the cache
        // holds an auxiliary canvas. The canvas is taken when both hold.
        bool request, present;
        bool taken;
    };
    for (const Case& c :
         {Case{"asked and present", true, true, true}, Case{"asked, none in the cache", true, false, false},
          Case{"present, not asked", false, true, false}}) {
        // An earlier case may have added the canvas, and the second case needs the cache to be
        // empty.
        renderer->canvasCache->auxiliary.clear();
        if (c.present)
            renderer->canvasCache->auxiliary.push_back(auxiliary);
        auto material = std::make_shared<PathMaterial>();
        material->recordOnly = false;
        PathDraws(*material).Composite2D(target, noDepth, {Entry(material, 0, 1, false)}, {0, 0},
                                         ViewCamera(true), *renderer, 3, 1.0f, lights, nullptr,
                                         c.request ? buffer : nullptr, 0, Size, Size, 0);
        // An assertion, not an expectation, because the next line reads element 0.
        ASSERT_EQ(material->samples.size(), 1u) << c.name;
        // Compares pointers, so the record has to carry the cached canvas itself and not another
        // of equal size.
        EXPECT_EQ(material->samples[0].auxiliary, c.taken ? auxiliary : nullptr) << c.name;
    }
}

TEST_F(MaterialDraw, TexturedVerticesDraw) {
    const KtShaderProgramTable& table = *renderer->shaderManager->ProgramTable();
    Canvas& canvas = *renderer->pingPong->Target();
    const float s = float(Size);
    const TexturedQuad quad{0, 0, s, s, 0, 0, 1, 1};
    const auto draw = [&](int program) {
        // The patch is local to the lambda, so each draw installs its hooks afresh.
        GlApiPatch patch;
        patch.Table().UseProgram = CountUseProgram;
        patch.Table().Viewport = CountViewport;
        patch.Table().Enable = CountEnable;
        patch.Table().DrawArrays = CountDraw;
        patch.Table().UniformMatrix4fv = CountMatrix;
        patch.Table().Uniform1i = CountSampler;
        patch.Table().Uniform2fv = CountVec2;
        // Reset right before the draw, so that the records hold this program's calls alone.
        Counted() = {};
        DrawCanvasQuad(canvas, quad, Size, Size, 3, table, program);
    };

    // The sampler goes to unit 0 except for the programs without one; FragCoord also gets its
    // base texture size (0, 0).
    for (const int program : {int(KtShaderProgramTable::Default), int(KtShaderProgramTable::ColorRGBA),
                              int(KtShaderProgramTable::TextureRGBA), int(KtShaderProgramTable::FragCoord)}) {
        draw(program);
        // Uniform locations are assigned when a program is linked, so the expected values come
        // from the same table the draw uses.
        const KtShaderProgramTable::Locations& locations = table.LocationsAt(program);
        const bool sampler =
            program != KtShaderProgramTable::Default && program != KtShaderProgramTable::ColorRGBA;
        using Samplers = std::vector<std::pair<GLint, GLint>>;
        // The vectors must match exactly, so an extra integer uniform, or the sampler set twice,
        // fails as well.
        const Samplers expected = sampler ? Samplers{{locations.textureMap, 0}} : Samplers{};
        EXPECT_EQ(Counted().samplers, expected) << program;
        if (program == KtShaderProgramTable::FragCoord) {
            EXPECT_EQ(Counted().vec2s,
                      (std::vector<std::array<float, 3>>{{float(locations.baseTextureDim), 0.0f, 0.0f}}));
        } else {
            EXPECT_TRUE(Counted().vec2s.empty()) << program;
        }
        // Both start at 1 so that a query which writes nothing fails the checks instead of passing
        // them.
        GLint enabled0 = 1, enabled8 = 1;
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled0);
        glGetVertexAttribiv(8, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled8);
        // An attribute array left enabled would make later draws read through the quad's old
        // pointers.
        EXPECT_EQ(enabled0, 0);
        EXPECT_EQ(enabled8, 0);
        EXPECT_EQ(GlStateSnapshot::Capture().currentProgram, 0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
}

TEST_F(MaterialDraw, FallbackQuadDrawsFromClientMemoryWhateverBufferIsBound) {
    // A vertex buffer left bound (by the stream path or by the host) would turn the quad's pointers
    // into offsets into it.
    WriteTexture(*renderer->pingPong->CanvasA()->Texture(), [] {
        ImageRGBA8 picture(Size, Size);
        // Each step of 4 bytes is one RGBA texel, made opaque green. The picture is the same
        // everywhere, so the fallback's flip does not affect the check.
        for (std::size_t i = 0; i < picture.data.size(); i += 4) {
            picture.data[i + 1] = 255;
            picture.data[i + 3] = 255;
        }
        return picture;
    }());
    renderer->pingPong->CanvasA()->SetDimensions(Size, Size, 3);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // If the quad were read from this buffer, it would get 1000s or data past the end instead of
    // its corners, and the centre pixel would not come out as expected.
    const std::vector<float> junk(64, 1000.0f);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(junk.size() * sizeof(float)), junk.data(), GL_STATIC_DRAW);
    auto material = std::make_shared<PathMaterial>();
    // A null target and empty lists select the fallback quad. The buffer has to stay bound
    // throughout this call, so it is unbound and deleted only afterwards.
    Draw(*material, nullptr, {}, {0, 0}, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    EXPECT_PIXEL_NEAR(ReadTarget(), 32, 32, {0, 255, 0, 255}, 1);
}
