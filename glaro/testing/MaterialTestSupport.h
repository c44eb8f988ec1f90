#pragma once
// Stand-ins shared by the material suites: a renderer on a fresh project, a material whose content a
// test scripts, a video plug-in that records every render call and draws a known colour, and
// triangle lists around a material, and a renderer test with a small composition to place layers in.

#include "GlTest.h"

#include <core/PingPong.h>
#include <core/Renderer.h>
#include <core/ShaderManager.h>
#include <materials/AbstractMaterial.h>
#include <scene/CompositionLayerMaterial.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/CompositionRenderSettings.h>
#include <project/EffectInstance.h>
#include <project/Project.h>
#include <project/SolidAsset.h>
#include <project/testing/FakePlugin.h>

#include <kcore/matl/KtPoint.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace materialtest {

using namespace oxel::glaro::lib;
using kcore::matl::KtMatrix44_32f;

inline std::shared_ptr<oxel::project::Project>
NewProject(oxel::project::BPC depth = oxel::project::BPC_8BitInteger) {
    auto project = std::make_shared<oxel::project::Project>();
    project->Settings().SetColorBitDepth(depth);
    return project;
}

inline std::unique_ptr<Renderer> NewRenderer(int width = 64, int height = 32, int textureCapacity = 128,
                                             int pixelCapacity = 500, bool log = false,
                                             std::shared_ptr<oxel::project::Project> project = NewProject()) {
    return std::make_unique<Renderer>(50, project, width, height, project->Settings().ColorBitDepth(),
                                      nullptr, L"Software\\Lorvex", log, 100, 70, textureCapacity,
                                      pixelCapacity);
}

// A material of any kind whose content a test scripts; by default it fills the target with
// `colour` over the material's size and swaps, as a drawn content does.
class TestMaterial : public AbstractMaterial {
public:
    TestMaterial(std::int32_t kind, std::int32_t width, std::int32_t height,
                 const oxel::project::EffectInstanceList& effects = {}, std::int32_t cacheResult = 0,
                 const MaskDataList& masks = {}, Point2 origin = Point2(0, 0))
        : AbstractMaterial(kind, width, height, 1.0f, origin, 11, 22, 33, 44, 55, 0, masks, effects,
                           cacheResult) {}

    std::int32_t RenderContent(const CanvasPtr&, const TriangleListPtr& list, const GlaroCameraPtr&,
                               RenderContext& renderer, int downsample, float, const LightList&,
                               AlphaShadowMapCache*) override {
        ++contentCalls;
        lastList = list;
        if (content)
            return content(renderer, downsample);
        PingPong& pingPong = *renderer.pingPong;
        pingPong.Target()->SetDimensions(width, height, downsample);
        FillRectangle(width, height, *renderer.shaderManager, 0, 0, colour[0], colour[1], colour[2],
                      colour[3]);
        pingPong.Swap();
        return 0;
    }
    bool RenderMasks(RenderContext& renderer, int downsample) override {
        ++maskCalls;
        return AbstractMaterial::RenderMasks(renderer, downsample);
    }

    std::function<std::int32_t(RenderContext&, int)> content;
    std::array<float, 4> colour{1.0f, 0.0f, 0.0f, 1.0f};
    int contentCalls = 0;
    int maskCalls = 0;
    // Weak: the list holds its material, so a strong reference back would keep both alive for good.
    std::weak_ptr<TriangleList> lastList;
};

// What one render call of the recording plug-in received.
struct RenderCall {
    const oxel::project::EffectInstance* instance = nullptr;
    RenderContext* renderer = nullptr;
    unsigned frameBuffer = 0;
    tagOxelTexture source{};
    tagOxelTexture target{};
    int width = 0;
    int height = 0;
    float downsample = 0.0f;
    float pixelAspect = 0.0f;
    bool isGradeOrText = false;
    std::array<std::array<float, 16>, 5> matrices{};
    std::array<int, 5> ints{};
    // GL state when the call came.
    GLint boundFrameBuffer = -1;
    GLint attached = -1;
    GLint program = -1;
    // The destination texture read back at the call: it must be transparent everywhere.
    glaro::testing::ImageRGBA8 targetAtCall;
};

// A video effect that reports a fixed growth, records every call and fills the destination's used
// area with `colour` through the framebuffer it is given.
class RecordingPlugin : public oxel::project::testsupport::BasicFakePlugin<oxel::project::AbstractPlugin2D> {
public:
    RecordingPlugin() : BasicFakePlugin(oxel::project::AbstractPlugin::TypeVideoEffect) {}

    struct GrowthCall {
        int width, height;
        tagOxelTexture texture;
        float downsample, pixelAspect;
        bool isGradeOrText;
        int time;
    };

    int GetRenderGrowth(oxel::project::EffectInstance*, const tagOxelTexture& texture, int width, int height,
                        float downsample, float pixelAspect, bool isGradeOrText, int time, int* left,
                        int* right, int* top, int* bottom) override {
        growthCalls.push_back({width, height, texture, downsample, pixelAspect, isGradeOrText, time});
        *left = growth[0];
        *right = growth[1];
        *top = growth[2];
        *bottom = growth[3];
        return 0;
    }

    int Render(oxel::project::EffectInstance* instance, oxel::project::PluginRenderHandle* engine,
               unsigned int frameBuffer, const tagOxelTexture& source, const tagOxelTexture& target,
               int width, int height, float downsample, float pixelAspect, bool isGradeOrText, float* m1,
               float* m2, float* m3, float* m4, float* m5, int i1, int i2, int i3, int i4, int i5) override;

    int growth[4] = {0, 0, 0, 0};
    std::array<float, 4> colour{0.0f, 1.0f, 0.0f, 1.0f};
    bool throwOnRender = false;
    bool readTarget = true;
    std::vector<GrowthCall> growthCalls;
    std::vector<RenderCall> renders;
};

inline std::shared_ptr<RecordingPlugin> NewPlugin() {
    return std::make_shared<RecordingPlugin>();
}

inline oxel::project::EffectInstancePtr
NewEffect(const std::shared_ptr<oxel::project::AbstractPlugin>& plugin, bool enabled = true) {
    auto effect = oxel::project::EffectInstance::Create(plugin);
    effect->SetEnabled(enabled);
    return effect;
}

// A layer list of the material with the given layer matrix.
TriangleListPtr ListOf(const AbstractMaterialPtr& material, const KtMatrix44_32f& matrix = KtMatrix44_32f());

// Fills a canvas's whole texture with one colour (8-bit values).
void FillCanvas(const Canvas& canvas, std::array<std::uint8_t, 4> colour);

// Every texel of the texture equals the colour, within 1.
::testing::AssertionResult Uniform(const kcore::gl::KtTexture& texture, glaro::testing::Rgba8 colour);

// While it lives, the colour target of every draw, clear and resolve (the draw framebuffer and the
// object at its colour attachment 0) and every glFlush, in call order. The software rasteriser hands
// its threads one scene per stretch of work into one target, and a flush ends a scene too.
class DrawTargetLog {
public:
    struct Entry {
        enum class Kind : std::uint8_t { Draw, Clear, Resolve, Flush };
        Kind kind = Kind::Draw;
        GLuint frameBuffer = 0, attached = 0;
        bool SameTarget(const Entry& other) const {
            return frameBuffer == other.frameBuffer && attached == other.attached;
        }
    };
    DrawTargetLog();
    DrawTargetLog(const DrawTargetLog&) = delete;
    DrawTargetLog& operator=(const DrawTargetLog&) = delete;
    const std::vector<Entry>& Entries() const;
    // How many stretches of consecutive work (flushes between them end a stretch) go to the
    // framebuffer `frameBuffer`.
    int StretchesInto(GLuint frameBuffer) const;

private:
    glaro::testing::GlApiPatch patch_;
};

// A GL test with a fresh renderer whose ping-pong framebuffer is bound, as during a render.
class RendererTest : public glaro::testing::GlTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void MakeRenderer(int width, int height);

    std::unique_ptr<Renderer> renderer;
};

// A renderer test over a project of its own with a 64 x 36, 25 fps composition of 50 frames, motion
// blur off, to place layers in; the scene a test shows is the renderer's root material.
class CompositionTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        project = std::make_shared<oxel::project::Project>();
        renderer->project = project;
        composition = NewComposition(L"Shot", 64, 36);
    }
    void TearDown() override {
        renderer->rootMaterial.reset();
        RendererTest::TearDown();
    }

    oxel::project::CompositionAssetPtr NewComposition(const std::wstring& name, int width, int height,
                                                      int frames = 50) {
        auto c = oxel::project::CompositionAsset::Create(name, oxel::project::AudioVideoSettings::Preset_None,
                                                         frames);
        c->Settings().SetWidth(width);
        c->Settings().SetHeight(height);
        c->Settings().SetFrameRate(25);
        c->RenderSettings().SetMotionBlurEnabled(false);
        project->Assets().AddAsset(c);
        return c;
    }
    // The layer in the composition (the fixture's when none is given) from frame `start` to 50.
    template <typename Layer>
    std::shared_ptr<Layer> Place(const std::shared_ptr<Layer>& layer,
                                 const oxel::project::CompositionAssetPtr& into = nullptr, int start = 0) {
        const oxel::project::CompositionAssetPtr& c = into ? into : composition;
        layer->SetParentComposition(c);
        layer->SetStartFrame(start);
        layer->SetEndFrame(50);
        // On top of the stack (index 0), as the program puts a new layer.
        c->InsertLayer(0, layer);
        return layer;
    }
    // A solid of that size and colour at the position (the layer is centred on it; the composition's
    // centre is (0, 0) for a 2D layer).
    oxel::project::AssetLayerPtr Solid(kcore::KtColorRGBA_32f colour, int width, int height, float x = 0,
                                       float y = 0,
                                       const oxel::project::CompositionAssetPtr& into = nullptr) {
        auto solid =
            oxel::project::SolidAsset::Create(L"Solid", colour, width, height, oxel::project::PAR_Square);
        project->Assets().AddAsset(solid);
        auto layer = Place(oxel::project::AssetLayer::Create(solid), into);
        layer->Animation().SetStaticValue("position", kcore::matl::KtPoint3_32f(x, y, 0));
        return layer;
    }
    // The composition's scene at frame 3 (the fixture's composition when none is given), made the
    // renderer's root material.
    CompositionLayerMaterialPtr Scene(const oxel::project::CompositionAssetPtr& c = nullptr) {
        auto scene = CompositionLayerMaterial::Create(c ? c : composition, project, 25, 3, 0,
                                                      renderer->renderSettings, 0);
        renderer->rootMaterial = scene;
        return scene;
    }

    std::shared_ptr<oxel::project::Project> project;
    oxel::project::CompositionAssetPtr composition;
};

} // namespace materialtest
