// Editor-sequence frames: the four working canvases, the records composited in order, and
// transitions mixed by a recording transition plug-in (the call's arguments, the clips' pictures,
// the blend of the mix, a module that is gone, multisampling) with one golden frame.

#include "MaterialTestSupport.h"
#include "TestSequence.h"

#include <core/RenderHelpers.h>
#include <core/RenderSettings.h>
#include <glaro/PluginRenderServices.h>
#include <materials/SolidLayerMaterial.h>
#include <materials/VideoLayerMaterial.h>
#include <scene/EditorSequenceMaterial.h>
#include <scene/SceneLists.h>
#include <scene/VisualObjectTransition.h>

#include <project/AbstractLayer.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SolidAsset.h>
#include <project/Transition.h>
#include <project/testing/FakePlugin.h>

#include <ToolMedia.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>

using namespace materialtest;
using glaro::testing::ImageRGBA8;
using glaro::testing::ReadTexture;
using LayerBlend = oxel::project::Blend;

namespace {

// A texture read back by its GL name through a framebuffer of its own; the binding is put back.
ImageRGBA8 ReadTextureName(GLuint name, int width, int height) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    GLuint frameBuffer = 0;
    glGenFramebuffersEXT(1, &frameBuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, name, 0);
    ImageRGBA8 image(width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.data.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(previous));
    glDeleteFramebuffersEXT(1, &frameBuffer);
    return image;
}

// The description of a picture read `texels` further along both axes (filtered between texels where
// the shift is not whole), so that a draw over its used area reads past its far edges.
tagOxelTexture Shifted(tagOxelTexture picture, float texels) {
    const float s = texels / float(picture.allocatedWidth), t = texels / float(picture.allocatedHeight);
    picture.sMin += s;
    picture.sMax += s;
    picture.tMin += t;
    picture.tMax += t;
    return picture;
}

// Whether every texel of the picture's texture beyond its used area is transparent: what a plug-in
// reads past the picture's edges.
bool ClearBeyondUsed(const tagOxelTexture& picture) {
    const ImageRGBA8 whole = ReadTextureName(picture.name, picture.allocatedWidth, picture.allocatedHeight);
    for (int y = 0; y < whole.height; ++y)
        for (int x = y < picture.height ? picture.width : 0; x < whole.width; ++x)
            if (std::memcmp(whole.At(x, y), "\0\0\0\0", 4) != 0)
                return false;
    return true;
}

// A video transition that records every call with the clips' pictures as they arrived, and draws
// either one colour or a cross-fade of the two pictures by the call's progress.
class RecordingTransition
    : public oxel::project::testsupport::BasicFakePlugin<oxel::project::AbstractPluginVideoTransition> {
public:
    RecordingTransition() : BasicFakePlugin(oxel::project::AbstractPlugin::TypeVideoTransition) {}

    struct Call {
        oxel::project::Transition* transition = nullptr;
        RenderContext* renderer = nullptr;
        unsigned frameBuffer = 0;
        int side = 0, presentClips = 0;
        tagOxelTexture outgoing{}, incoming{}, target{};
        int width = 0, height = 0;
        float downsample = 0, pixelAspect = 0;
        std::array<float, 16> clip{}, eye{};
        int time = 0, start = 0, cut = 0, end = 0;
        GLint boundFrameBuffer = -1, attached = -1, program = -1;
        ImageRGBA8 outgoingPixels, incomingPixels;
        bool outgoingClearBeyond = false, incomingClearBeyond = false;
    };

    int Render(oxel::project::Transition* transition, oxel::project::PluginRenderHandle* engine,
               unsigned int frameBuffer, int side, int presentClips, const tagOxelTexture& outgoing,
               const tagOxelTexture& incoming, const tagOxelTexture& target, int width, int height,
               float downsample, float pixelAspect, float* clip, float* eye, int time, int start, int cut,
               int end) override {
        RenderContext* renderer =
            engine ? &oxel::glaro::PluginRenderServices::FromHandle(engine)->Engine() : nullptr;
        Call call;
        call.transition = transition;
        call.renderer = renderer;
        call.frameBuffer = frameBuffer;
        call.side = side;
        call.presentClips = presentClips;
        call.outgoing = outgoing;
        call.incoming = incoming;
        call.target = target;
        call.width = width;
        call.height = height;
        call.downsample = downsample;
        call.pixelAspect = pixelAspect;
        std::memcpy(call.clip.data(), clip, sizeof(float) * 16);
        std::memcpy(call.eye.data(), eye, sizeof(float) * 16);
        call.time = time;
        call.start = start;
        call.cut = cut;
        call.end = end;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &call.boundFrameBuffer);
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &call.attached);
        glGetIntegerv(GL_CURRENT_PROGRAM, &call.program);
        if (readPictures) {
            call.outgoingPixels = ReadTextureName(outgoing.name, outgoing.width, outgoing.height);
            call.incomingPixels = ReadTextureName(incoming.name, incoming.width, incoming.height);
            call.outgoingClearBeyond = ClearBeyondUsed(outgoing);
            call.incomingClearBeyond = ClearBeyondUsed(incoming);
        }
        calls.push_back(call);
        if (crossFade)
            CrossFade(Shifted(outgoing, shift), Shifted(incoming, shift), target,
                      float(time - start) / float(end - start));
        else
            FillRectangle(target.width, target.height, *renderer->shaderManager, 0, 0, colour[0], colour[1],
                          colour[2], colour[3]);
        return 0;
    }

    // The cross-fade with the caller's matrices kept.
    static void CrossFade(const tagOxelTexture& outgoing, const tagOxelTexture& incoming,
                          const tagOxelTexture& target, float p) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glaro::testing::DrawCrossFade(outgoing, incoming, target, p);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }

    std::array<float, 4> colour{0.0f, 1.0f, 0.0f, 1.0f};
    bool crossFade = false;
    // Texels by which the cross-fade reads its pictures off their used area, towards the far sides.
    float shift = 0;
    bool readPictures = true;
    std::vector<Call> calls;
};

// A video effect that copies its source shifted by 2.5 texels towards the far sides: it reads what
// lies beyond the source's used area, which is transparent however large the texture is.
class ShiftingEffect : public RecordingPlugin {
public:
    int Render(oxel::project::EffectInstance*, oxel::project::PluginRenderHandle*, unsigned int,
               const tagOxelTexture& source, const tagOxelTexture& target, int, int, float, float, bool,
               float*, float*, float*, float*, float*, int, int, int, int, int) override {
        ++renders;
        sourceClearBeyond = sourceClearBeyond && ClearBeyondUsed(source);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glaro::testing::DrawCrossFade(Shifted(source, 2.5f), source, target, 0.0f);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        return 0;
    }
    int renders = 0;
    bool sourceClearBeyond = true;
};

class PlayedFrameCases;

class SequenceFrame : public RendererTest {
    friend class PlayedFrameCases;

protected:
    void SetUp() override {
        RendererTest::SetUp();
        UseSequence(64, 36);
    }

    // The ping-pong has the sequence's size (up to the viewer's largest), as in an export, unless
    // another is given (a viewer's is as large as its buffer).
    void UseSequence(int width, int height, int pingPongWidth = 0, int pingPongHeight = 0) {
        sequence = oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_None, 100);
        sequence->Settings().SetWidth(width);
        sequence->Settings().SetHeight(height);
        sequence->Settings().SetFrameRate(25.0);
        sequence->Settings().SetPixelAspectRatio(oxel::project::PAR_PAL);
        MakeRenderer(pingPongWidth > 0 ? pingPongWidth : std::min(width, 1920),
                     pingPongHeight > 0 ? pingPongHeight : std::min(height, 1088));
        scene = oxel::glaro::lib::EditorSequenceMaterial::Create(sequence, renderer->project, 25.0, 0, 0,
                                                                 renderer->renderSettings, 0);
        ASSERT_TRUE(scene);
        ASSERT_TRUE(scene->trackEntries.empty());
    }

    // A clip of the given colour and size, placed at (x, y) of the frame with the opacity.
    TriangleListPtr Clip(std::array<float, 4> colour, int width, int height, float x = 0, float y = 0,
                         float opacity = 1.0f, LayerBlend blend = LayerBlend::Normal) {
        auto material = std::make_shared<TestMaterial>(SolidMaterialKind, width, height);
        material->colour = colour;
        material->geometryWord = static_cast<std::int32_t>(blend);
        return CreateLayerTriangleList(
            TriangleList::LayerKind, 0, KtMatrix44_32f(), {KtMatrix44_32f::Translation(x, y, 0)}, 0.0f,
            LayerTextureEnv(opacity), material, kcore::KtID::Generate(),
            std::make_shared<MaterialProperties>(), oxel::project::LayerDimensions::Dimensions2D, false, true,
            false, 0, 0, true, nullptr);
    }
    void AddSingle(const TriangleListPtr& clip) {
        auto record = std::make_shared<VisualObjectTransition>();
        record->firstLayer = clip;
        record->layerCount = 1;
        scene->trackEntries.push_back(record);
    }
    // A running transition: 120 ms in, cut at 40 ms, 400 ms long.
    std::shared_ptr<VisualObjectTransition>
    AddTransition(const TriangleListPtr& from, const TriangleListPtr& to, std::int32_t direction = 1) {
        auto record = std::make_shared<VisualObjectTransition>();
        record->firstLayer = from;
        record->secondLayer = to;
        record->layerCount = 2;
        record->direction = direction;
        record->layersPresent = (from ? 1 : 0) | (to ? 2 : 0);
        record->transitionTime = 120;
        record->leadIn = 40;
        record->transitionLength = 400;
        record->transition = oxel::project::Transition::Create(plugin);
        scene->trackEntries.push_back(record);
        return record;
    }

    // Renders the frame as the engine does and reads the picture back (its used area). The size
    // canvas is made here unless given.
    ImageRGBA8 RenderFrame(int downsample = 3, CanvasPtr sizeCanvas = nullptr) {
        if (!sizeCanvas)
            sizeCanvas = Canvas::Create(scene->width, scene->height, 1000);
        const std::int32_t status = scene->Render(sizeCanvas, {ListOf(scene)}, 0, nullptr, *renderer,
                                                  downsample, 1.0f, LightList(), nullptr);
        EXPECT_EQ(status, 0);
        const CanvasPtr& source = renderer->pingPong->Source();
        const ImageRGBA8 whole = ReadTexture(*source->Texture());
        ImageRGBA8 used(int(source->RenderedWidth()), int(source->RenderedHeight()));
        for (int y = 0; y < used.height; ++y)
            std::memcpy(used.At(0, y), whole.At(0, y), std::size_t(used.width) * 4);
        return used;
    }

    oxel::project::EditorSequencePtr sequence;
    std::shared_ptr<EditorSequenceMaterial> scene;
    std::shared_ptr<RecordingTransition> plugin = std::make_shared<RecordingTransition>();
};

constexpr std::array<float, 4> kRed{1, 0, 0, 1};
constexpr std::array<float, 4> kBlue{0, 0, 1, 1};
constexpr std::array<float, 4> kGrey{0.5f, 0.5f, 0.5f, 1};

} // namespace

TEST_F(SequenceFrame, NoRecordsGiveATransparentFrame) {
    // Leftovers of an earlier frame in both ping-pong canvases must not show.
    FillCanvas(*renderer->pingPong->CanvasA(), {9, 9, 9, 9});
    FillCanvas(*renderer->pingPong->Target(), {9, 9, 9, 9});
    const ImageRGBA8 frame = RenderFrame();
    EXPECT_EQ(frame.width, 64);
    EXPECT_EQ(frame.height, 36);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            ASSERT_TRUE(glaro::testing::PixelNear(frame, x, y, {0, 0, 0, 0}));
    glaro::testing::ExpectPassEndState(glaro::testing::GlStateSnapshot::Capture());
}

TEST_F(SequenceFrame, RecordsAreCompositedInTrackOrder) {
    AddSingle(Clip(kRed, 64, 36));
    AddSingle(Clip(kBlue, 32, 36, 32, 0, 0.5f));
    AddSingle(Clip(kGrey, 16, 8, 0, 0));
    const ImageRGBA8 frame = RenderFrame();
    EXPECT_PIXEL_NEAR(frame, 10, 20, {255, 0, 0, 255});
    EXPECT_PIXEL_NEAR(frame, 50, 20, {128, 0, 128, 255}, 2);
    EXPECT_PIXEL_NEAR(frame, 4, 4, {128, 128, 128, 255}, 2);
    glaro::testing::ExpectPassEndState(glaro::testing::GlStateSnapshot::Capture());
}

TEST_F(SequenceFrame, TheTransitionPlugInIsCalledOnceWithTheFrameAndTheRecordsTimes) {
    AddSingle(Clip(kGrey, 64, 36));
    AddTransition(Clip(kRed, 64, 36), Clip(kBlue, 64, 36), 2);
    RenderFrame(1);

    ASSERT_EQ(plugin->calls.size(), 1u);
    const RecordingTransition::Call& call = plugin->calls[0];
    EXPECT_EQ(call.transition, scene->trackEntries[1]->transition.get());
    EXPECT_EQ(call.renderer, &renderer->context);
    EXPECT_EQ(call.frameBuffer, renderer->pingPong->FrameBuffer()->Id());
    EXPECT_EQ(GLuint(call.boundFrameBuffer), call.frameBuffer);
    EXPECT_EQ(GLuint(call.attached), call.target.name);
    EXPECT_EQ(call.program, 0);
    EXPECT_EQ(call.side, 2);
    EXPECT_EQ(call.presentClips, 3);
    // The full-resolution frame, drawn at half size.
    EXPECT_EQ(call.width, 64);
    EXPECT_EQ(call.height, 36);
    EXPECT_EQ(call.target.width, 32);
    EXPECT_EQ(call.target.height, 18);
    EXPECT_FLOAT_EQ(call.downsample, 0.5f);
    EXPECT_FLOAT_EQ(call.pixelAspect, float(scene->pixelAspect));
    EXPECT_NE(call.pixelAspect, 1.0f);
    EXPECT_EQ(call.time, 120);
    EXPECT_EQ(call.start, 0);
    EXPECT_EQ(call.cut, 40);
    EXPECT_EQ(call.end, 400);
    EXPECT_EQ(call.eye, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // The projection of the 64 x 36 frame: x' = 2x / 64 - 1, y' = 2y / 36 - 1 (column order).
    EXPECT_FLOAT_EQ(call.clip[0], 2.0f / 64);
    EXPECT_FLOAT_EQ(call.clip[5], 2.0f / 36);
    EXPECT_FLOAT_EQ(call.clip[12], -1.0f);
    EXPECT_FLOAT_EQ(call.clip[13], -1.0f);
    // Each clip arrives by itself in its own canvas at the call's size, not over the frame below.
    ASSERT_EQ(call.outgoingPixels.width, 32);
    EXPECT_PIXEL_NEAR(call.outgoingPixels, 5, 5, {255, 0, 0, 255});
    EXPECT_PIXEL_NEAR(call.incomingPixels, 30, 16, {0, 0, 255, 255});
    EXPECT_NE(call.outgoing.name, call.incoming.name);
    EXPECT_NE(call.outgoing.name, call.target.name);
}

TEST_F(SequenceFrame, AMissingSideReachesThePlugInTransparent) {
    AddTransition(nullptr, Clip(kBlue, 64, 36));
    RenderFrame();
    ASSERT_EQ(plugin->calls.size(), 1u);
    EXPECT_EQ(plugin->calls[0].presentClips, 2);
    for (int y = 0; y < 36; y += 5)
        for (int x = 0; x < 64; x += 7)
            ASSERT_TRUE(glaro::testing::PixelNear(plugin->calls[0].outgoingPixels, x, y, {0, 0, 0, 0}));
}

TEST_F(SequenceFrame, TheMixIsDrawnWithTheOutgoingClipsBlendWhichStaysItsOwn) {
    const TriangleListPtr from = Clip(kRed, 64, 36, 0, 0, 1.0f, LayerBlend::Add);
    const TriangleListPtr to = Clip(kBlue, 64, 36, 0, 0, 1.0f, LayerBlend::Normal);
    std::vector<std::int32_t> wordsDuringDraw;
    for (const TriangleListPtr& side : {from, to}) {
        auto* material = static_cast<TestMaterial*>(MaterialOf(*side));
        material->content = [material, &wordsDuringDraw](RenderContext& r, int downsample) {
            wordsDuringDraw.push_back(material->geometryWord);
            r.pingPong->Target()->SetDimensions(material->width, material->height, downsample);
            FillRectangle(material->width, material->height, *r.shaderManager, 0, 0, material->colour[0],
                          material->colour[1], material->colour[2], material->colour[3]);
            r.pingPong->Swap();
            return 0;
        };
    }
    AddSingle(Clip(kBlue, 64, 36));
    AddTransition(from, to);
    plugin->colour = {0.5f, 0.0f, 0.0f, 0.5f};
    const ImageRGBA8 frame = RenderFrame();

    // Both sides are drawn with the normal blend, and keep their own blend afterwards.
    EXPECT_EQ(wordsDuringDraw, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(MaterialOf(*from)->geometryWord, std::int32_t(LayerBlend::Add));
    EXPECT_EQ(MaterialOf(*to)->geometryWord, std::int32_t(LayerBlend::Normal));
    // The half-transparent red mix is added onto the blue below (normal would give 128, 0, 128).
    EXPECT_PIXEL_NEAR(frame, 20, 20, {128, 0, 255, 255}, 2);
}

TEST_F(SequenceFrame, ATransitionWhoseModuleIsGoneIsNotCalledAndShowsNothing) {
    AddSingle(Clip(kRed, 64, 36));
    AddTransition(Clip(kGrey, 64, 36), Clip(kBlue, 64, 36));
    // An earlier frame's mix left in both ping-pong canvases must not show either.
    FillCanvas(*renderer->pingPong->CanvasA(), {0, 255, 0, 255});
    FillCanvas(*renderer->pingPong->Target(), {0, 255, 0, 255});
    plugin.reset();
    const ImageRGBA8 frame = RenderFrame();
    for (int y = 0; y < frame.height; y += 3)
        for (int x = 0; x < frame.width; x += 3)
            ASSERT_TRUE(glaro::testing::PixelNear(frame, x, y, {255, 0, 0, 255}));
}

TEST_F(SequenceFrame, OnlyAClipAloneAtFullQualityIsMultisampled) {
    const auto requests = [this] { return renderer->resourceCaches->RenderBuffers().Entries().size(); };
    const std::size_t before = requests();

    AddTransition(Clip(kGrey, 64, 36), Clip(kBlue, 64, 36));
    RenderFrame(3);
    EXPECT_EQ(requests(), before) << "a transition's sides are never multisampled";

    scene->trackEntries.clear();
    AddSingle(Clip(kBlue, 64, 36));
    for (int downsample : {0, 1, 2})
        RenderFrame(downsample);
    EXPECT_EQ(requests(), before);

    AddSingle(Clip(kRed, 32, 36, 0, 0, 0.5f));
    const ImageRGBA8 frame = RenderFrame(3);
    ASSERT_EQ(requests(), before + 1) << "one buffer serves both clips";
    const auto& entry = renderer->resourceCaches->RenderBuffers().Entries().back();
    ASSERT_TRUE(entry.resource);
    EXPECT_EQ(entry.resource->Samples(), renderer->renderSettings->SampleCount());
    EXPECT_EQ(entry.resource->InternalFormat(), GL_RGBA);
    // The buffer starts with the frame below, so the half-transparent clip blends over the blue.
    EXPECT_PIXEL_NEAR(frame, 10, 20, {128, 0, 128, 255}, 2);
    EXPECT_PIXEL_NEAR(frame, 50, 20, {0, 0, 255, 255});
}

TEST_F(SequenceFrame, AHalfFloatFrameIsMultisampledOnlyWhenTheRendererAllowsIt) {
    renderer = NewRenderer(64, 36, 128, 500, false, NewProject(oxel::project::BPC_16BitFloat));
    renderer->pingPong->Bind();
    scene =
        EditorSequenceMaterial::Create(sequence, renderer->project, 25.0, 0, 0, renderer->renderSettings, 0);
    // At part opacity, so that it is composited into the frame rather than made the frame.
    AddSingle(Clip(kBlue, 64, 36, 0, 0, 0.9f));
    // The float probe's buffer, free in the cache, would serve the frame: start from an empty cache.
    renderer->resourceCaches->RenderBuffers().ReleaseEntries();
    const auto requests = [this] {
        std::size_t filled = 0;
        for (const auto& entry : renderer->resourceCaches->RenderBuffers().Entries())
            filled += entry.resource ? 1 : 0;
        return filled;
    };
    const std::size_t before = requests();
    renderer->floatMultisampleSupported = false;
    RenderFrame(3);
    EXPECT_EQ(requests(), before);
    renderer->floatMultisampleSupported = true;
    RenderFrame(3);
    ASSERT_EQ(requests(), before + 1);
    EXPECT_EQ(renderer->resourceCaches->RenderBuffers().Entries().front().resource->InternalFormat(),
              GL_RGBA16F_ARB);
}

TEST_F(SequenceFrame, WithoutAnOutgoingClipTheMixTakesTheIncomingClipsBlend) {
    AddSingle(Clip(kBlue, 64, 36));
    AddTransition(nullptr, Clip(kRed, 64, 36, 0, 0, 1.0f, LayerBlend::Add));
    plugin->colour = {0.5f, 0.0f, 0.0f, 0.5f};
    EXPECT_PIXEL_NEAR(RenderFrame(), 20, 20, {128, 0, 255, 255}, 2) << "added onto the blue";

    // Neither clip: the normal blend.
    scene->trackEntries.pop_back();
    AddTransition(nullptr, nullptr);
    EXPECT_PIXEL_NEAR(RenderFrame(), 20, 20, {128, 0, 127, 255}, 2);
}

TEST_F(SequenceFrame, LargeSequencesUseCanvasesOfTheMaximumSize) {
    // A 3840 x 2160 sequence on the viewer: 1920 x 1088 canvases, half of it used at index 2.
    UseSequence(3840, 2160);
    plugin->readPictures = false;
    AddTransition(nullptr, nullptr);
    RenderFrame(2);
    ASSERT_EQ(plugin->calls.size(), 1u);
    EXPECT_EQ(plugin->calls[0].outgoing.allocatedWidth, 1920);
    EXPECT_EQ(plugin->calls[0].outgoing.allocatedHeight, 1088);
    EXPECT_EQ(plugin->calls[0].incoming.allocatedWidth, 1920);
    EXPECT_EQ(plugin->calls[0].outgoing.width, 1920);
    EXPECT_EQ(plugin->calls[0].outgoing.height, 1080);

    // During an export the canvases take the sequence's own size.
    renderer->renderSettings->exportFlag = 1;
    plugin->calls.clear();
    RenderFrame(2);
    ASSERT_EQ(plugin->calls.size(), 1u);
    EXPECT_EQ(plugin->calls[0].outgoing.allocatedWidth, 3840);
    EXPECT_EQ(plugin->calls[0].outgoing.allocatedHeight, 2160);
    EXPECT_EQ(plugin->calls[0].outgoing.width, 3840);
}

TEST_F(SequenceFrame, AnExportFrameLargerThanTheViewersKeepsItsCanvasesInTheCache) {
    // At 2880 x 1620 the ping-pong's canvases and two of the frame's four fill the budget given for
    // 1920 x 1088: the others would be made and cleared anew for every frame.
    UseSequence(2880, 1620, 2880, 1620);
    renderer->renderSettings->exportFlag = 1;
    plugin->readPictures = false;
    plugin->crossFade = true;
    AddSingle(Clip(kGrey, 2880, 1620));
    AddTransition(Clip(kRed, 2880, 1620), Clip(kBlue, 1440, 810, 720, 405, 0.75f));
    static int allocations = 0;
    glaro::testing::GlApiPatch patch;
    patch.Table().TexImage2D = [](GLenum target, GLint level, GLint format, GLsizei w, GLsizei h,
                                  GLint border, GLenum order, GLenum type, const void* pixels) {
        ++allocations;
        glaro::testing::RealGl().TexImage2D(target, level, format, w, h, border, order, type, pixels);
    };
    // The first frame's textures are new; the second's are the first's, drawn over again.
    const CanvasPtr size = Canvas::Create(scene->width, scene->height, 1000);
    allocations = 0;
    const ImageRGBA8 first = RenderFrame(3, size);
    EXPECT_GT(allocations, 0);
    allocations = 0;
    plugin->calls.clear();
    const ImageRGBA8 second = RenderFrame(3, size);
    EXPECT_EQ(allocations, 0) << "textures made for the second frame";
    ASSERT_EQ(plugin->calls.size(), 1u);
    EXPECT_EQ(plugin->calls[0].outgoing.allocatedWidth, 2880);
    EXPECT_EQ(second.width, 2880);
    EXPECT_TRUE(second.data == first.data) << "the frame drawn over kept textures is the same bytes";
    // The red clip 30 % of the way out over the grey, beside the blue rectangle coming in.
    EXPECT_PIXEL_NEAR(second, 100, 100, {216, 38, 38, 255}, 3);
}

TEST_F(SequenceFrame, GoldenCrossFadeOverABackground) {
    plugin->crossFade = true;
    AddSingle(Clip(kGrey, 64, 36));
    // A red square fades into a blue band 30 % of the way (120 of 400 ms).
    AddTransition(Clip(kRed, 24, 20, 6, 8), Clip(kBlue, 64, 12, 0, 20, 0.75f));
    const ImageRGBA8 frame = RenderFrame();
    EXPECT_PIXEL_NEAR(frame, 10, 12, {216, 38, 38, 255}, 3);
    EXPECT_TRUE(glaro::testing::MatchesGolden(frame, GLARO_GOLDEN_DIR, "sequence-cross-fade", 2, 4));
}

namespace {

// A stream of pictures with detail in every texel (ramps and a hashed texture), opaque or carrying
// alpha, as the decoder delivers them (B, G, R, A, top row first).
class DetailedFrames : public VideoFrameSource {
public:
    DetailedFrames(int w, int h, int bitCount) : width(w), height(h), bits(bitCount) {}
    std::int32_t Width() const override { return width; }
    std::int32_t Height() const override { return height; }
    std::int32_t FrameCount(double) const override { return 50; }
    std::int32_t PixelBitCount() const override { return bits; }
    int GetFrame(double, int frame, int, int, boost::shared_array<std::uint8_t>&, unsigned&,
                 const boost::shared_array<std::uint8_t>& destination, unsigned, int* w, int* h,
                 int) const override {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t hash =
                    (std::uint32_t(x) * 0x9E3779B1u) ^ (std::uint32_t(y + frame) * 0x85EBCA77u);
                std::uint8_t* p = destination.get() + 4 * (y * width + x);
                p[0] = std::uint8_t(x * 255 / std::max(width - 1, 1));
                p[1] = std::uint8_t(hash >> 24);
                p[2] = std::uint8_t(y * 255 / std::max(height - 1, 1));
                p[3] = bits == 32 ? std::uint8_t(64 + (hash >> 26) * 3) : 255;
            }
        *w = width;
        *h = height;
        return 0;
    }
    int width, height, bits;
};

// The cases of the played-frame test, each a scene the fixture builds, and the frames drawn of each with
// the shortcuts off and on. A friend of the fixture: its cases build clips with the fixture's helpers.
class PlayedFrameCases {
public:
    struct Case {
        const char* name;
        std::function<void()> build;
        // Clips drawn single-sampled at full quality with the shortcuts on.
        int singleSampled;
        // Video frames bound as the source from their upload with the shortcuts on.
        int bound;
        // The sequence's size: beyond the subdivision limit, a flat composite is a mesh unless it
        // is drawn whole.
        int width = 64, height = 36;
        // Whether, with the shortcuts on, a composite drawn at the quality (3, 2) is two triangles
        // where it is a mesh with them off.
        std::array<bool, 2> wholeQuad{false, false};
        // Transition sides shown without a clear and a copy at the quality (3, 2) with the shortcuts on:
        // each one spares its composite's triangles too.
        std::array<int, 2> sidesLent{0, 0};
        // Transition mixes drawn into the empty frame instead of composited into it.
        int mixesIntoFrame = 0;
        // Clips whose picture became the empty frame instead of being composited into it.
        int clipsIntoFrame = 0;
    };

    explicit PlayedFrameCases(SequenceFrame& shot) : fixture(shot) {}

    std::vector<Case> All() {
        std::vector<Case> all = SingleClipCases();
        for (std::vector<Case> group : {DissolveCases(), PlacementAndFullFrameCases()})
            all.insert(all.end(), group.begin(), group.end());
        return all;
    }

    // Each case in an export's ping-pong, then in a viewer's (see the test).
    void Check(const Case& test) {
        ImageRGBA8 exportFrames[2];
        for (const bool viewer : {false, true}) {
            SCOPED_TRACE(test.name);
            SCOPED_TRACE(viewer ? "viewer" : "export");
            if (viewer)
                fixture.UseSequence(test.width, test.height, 1920, 1088);
            else
                fixture.UseSequence(test.width, test.height);
            fixture.plugin->calls.clear();
            fixture.plugin->shift = 0;
            test.build();
            for (const int downsample : {3, 2}) {
                SCOPED_TRACE(downsample);
                const auto [full, none, clearsInFull, verticesInFull, noneBound, noneLent, noMixes, noClips] =
                    Frame(false, downsample);
                EXPECT_EQ(noClips, 0);
                EXPECT_EQ(none, 0);
                EXPECT_EQ(noneBound, 0);
                EXPECT_EQ(noneLent, 0);
                EXPECT_EQ(noMixes, 0);
                EXPECT_NE(full.data, ImageRGBA8(full.width, full.height).data) << "the frame shows the clips";
                ImageRGBA8& reference = exportFrames[downsample == 3 ? 0 : 1];
                if (!viewer)
                    reference = full;
                // Twice: the second frame finds the first one's textures in the cache.
                for (int round = 0; round < 2; ++round) {
                    const auto [cut, singleSampled, clearsCut, verticesCut, bound, lent, mixes, clips] =
                        Frame(true, downsample);
                    EXPECT_EQ(mixes, test.mixesIntoFrame);
                    EXPECT_EQ(clips, test.clipsIntoFrame);
                    EXPECT_EQ(singleSampled, downsample == 3 ? test.singleSampled : 0);
                    EXPECT_EQ(bound, test.bound);
                    EXPECT_EQ(lent, test.sidesLent[downsample == 3 ? 0 : 1]);
                    EXPECT_LT(clearsCut, clearsInFull);
                    if (test.wholeQuad[downsample == 3 ? 0 : 1] || lent > 0 || mixes > 0 || clips > 0)
                        EXPECT_LT(verticesCut, verticesInFull);
                    else
                        EXPECT_EQ(verticesCut, verticesInFull);
                    EXPECT_TRUE(glaro::testing::ImageNear(cut, reference, 0, 0, "played-frame"));
                }
            }
            // Past its used area a plug-in reads transparent texels, whichever picture it was handed.
            for (const RecordingTransition::Call& call : fixture.plugin->calls) {
                EXPECT_TRUE(call.outgoingClearBeyond);
                EXPECT_TRUE(call.incomingClearBeyond);
            }
        }
    }

    // Counted by the test's patch of the GL table, so static: the patch's functions take no state.
    static inline int clears = 0;
    static inline int triangleVertices = 0;

    const std::shared_ptr<ShiftingEffect> shiftingEffect = std::make_shared<ShiftingEffect>();

private:
    static TriangleListPtr DetailedVideo(int w, int h, int bits, float x = 0, float y = 0, float scale = 1.0f,
                                         float opacity = 1.0f,
                                         const oxel::project::EffectInstanceList& effects = {}) {
        auto material = std::make_shared<VideoLayerMaterial>(
            kcore::KtID::Generate(), std::make_shared<DetailedFrames>(w, h, bits), 1.0f, 25.0, 3, 3, 0, 0, 0,
            0, 0, 0, MaskDataList{}, effects, 0);
        return CreateLayerTriangleList(
            TriangleList::LayerKind, 0, KtMatrix44_32f(),
            {KtMatrix44_32f::Translation(x, y, 0) * KtMatrix44_32f::Scaling(scale, scale, 1)}, 0.0f,
            LayerTextureEnv(opacity), material, kcore::KtID::Generate(),
            std::make_shared<MaterialProperties>(), oxel::project::LayerDimensions::Dimensions2D, false, true,
            false, 0, 0, true, nullptr);
    }

    // A solid that keeps its picture from its second render on: a later render binds that picture,
    // shared by every solid of the fill, as its source.
    static TriangleListPtr KeptSolid(std::array<float, 4> colour, float opacity = 1.0f) {
        auto material = std::make_shared<SolidLayerMaterial>(
            oxel::project::SolidAsset::Create(L"Solid", {colour[0], colour[1], colour[2], colour[3]}, 64, 36,
                                              oxel::project::PAR_Square),
            1.0f, 0, 0, 0, 0, 1, 0, MaskDataList{}, oxel::project::EffectInstanceList{}, 0);
        return CreateLayerTriangleList(
            TriangleList::LayerKind, 0, KtMatrix44_32f(), {KtMatrix44_32f()}, 0.0f, LayerTextureEnv(opacity),
            material, kcore::KtID::Generate(), std::make_shared<MaterialProperties>(),
            oxel::project::LayerDimensions::Dimensions2D, false, true, false, 0, 0, true, nullptr);
    }

    oxel::project::EffectInstanceList Effect() {
        const auto recording = modules.emplace_back(NewPlugin());
        recording->colour = {0.1f, 0.4f, 0.2f, 0.6f};
        return oxel::project::EffectInstanceList{NewEffect(recording)};
    }

    // Two effects per clip, as an export's, each reading its source past its edges.
    oxel::project::EffectInstanceList ReadingEffects() {
        return oxel::project::EffectInstanceList{NewEffect(shiftingEffect), NewEffect(shiftingEffect)};
    }

    using Layer = std::function<TriangleListPtr()>;
    // A dissolve between the two clips over a clip below.
    std::function<void()> Dissolve(Layer from, Layer to) {
        return [&, from, to] {
            fixture.plugin->crossFade = true;
            fixture.AddSingle(DetailedVideo(64, 36, 24));
            fixture.AddTransition(from(), to());
        };
    }

    // Clips on their own, with alpha, with effects.
    std::vector<Case> SingleClipCases() {
        return {
            {"plain clip", [&] { fixture.AddSingle(DetailedVideo(64, 36, 24)); }, 1, 1},
            {"clip with alpha over another",
             [&] {
                 fixture.AddSingle(DetailedVideo(64, 36, 24));
                 fixture.AddSingle(DetailedVideo(64, 36, 32, 0, 0, 1.0f, 0.7f));
             },
             2, 1},
            {"clip with an effect",
             [&] { fixture.AddSingle(DetailedVideo(64, 36, 24, 0, 0, 1, 1, Effect())); },
             0,
             1,
             64,
             36,
             {false, false},
             {0, 0},
             0,
             1},
            // Each clip below keeps its composite into the frame.
            {"clip with an effect over another",
             [&] {
                 fixture.AddSingle(DetailedVideo(64, 36, 24));
                 fixture.AddSingle(DetailedVideo(64, 36, 24, 0, 0, 1, 1, Effect()));
             },
             2, 2},
            {"clip with an effect at part opacity",
             [&] { fixture.AddSingle(DetailedVideo(64, 36, 24, 0, 0, 1, 0.8f, Effect())); }, 1, 1},
            {"clip with an effect and the added blend",
             [&] {
                 const TriangleListPtr clip = DetailedVideo(64, 36, 24, 0, 0, 1, 1, Effect());
                 MaterialOf(*clip)->geometryWord = std::int32_t(LayerBlend::Add);
                 fixture.AddSingle(clip);
             },
             1, 1},
        };
    }

    // Dissolves of clips and of solids.
    std::vector<Case> DissolveCases() {
        return {
            {"dissolve",
             [&] {
                 fixture.plugin->crossFade = true;
                 fixture.AddTransition(DetailedVideo(64, 36, 24), DetailedVideo(64, 36, 32));
             },
             0,
             1,
             64,
             36,
             {false, false},
             {2, 2},
             1},
            // Each side below keeps its clear and its copy where its composite is not the picture itself.
            {"dissolve of a clip at part opacity into one with an effect",
             Dissolve([&] { return DetailedVideo(64, 36, 24, 0, 0, 1, 0.5f); },
                      [&] { return DetailedVideo(64, 36, 24, 0, 0, 1, 1, Effect()); }),
             1,
             3,
             64,
             36,
             {false, false},
             {1, 1}},
            {"dissolve of clips smaller than the frame",
             Dissolve([&] { return DetailedVideo(48, 36, 24, 8, 0); },
                      [&] { return DetailedVideo(64, 30, 24, 0, 3); }),
             1,
             3,
             64,
             36,
             {false, false},
             {0, 0}},
            {"dissolve of a moved clip into a zoomed one",
             Dissolve([&] { return DetailedVideo(64, 36, 24, 1, 0); },
                      [&] { return DetailedVideo(32, 18, 24, 0, 0, 2.0f); }),
             1,
             1,
             64,
             36,
             {false, false},
             {0, 0}},
            {"dissolve of solids over a clip",
             [&] {
                 fixture.plugin->crossFade = true;
                 fixture.AddSingle(DetailedVideo(64, 36, 24));
                 fixture.AddTransition(fixture.Clip(kRed, 64, 36),
                                       fixture.Clip({0.0f, 0.2f, 0.6f, 0.6f}, 64, 36));
             },
             1,
             1,
             64,
             36,
             {false, false},
             {2, 2}},
            // The first dissolve's outgoing side shows the kept red picture itself; the second one's, at
            // part opacity, is cleared and composited into: the picture the first lent must not be.
            {"two dissolves of kept solids",
             [&] {
                 fixture.plugin->crossFade = true;
                 fixture.AddTransition(KeptSolid({1, 0, 0, 1}), KeptSolid({0, 0, 1, 1}));
                 fixture.AddTransition(KeptSolid({1, 0, 0, 1}, 0.5f), KeptSolid({0, 0.5f, 0, 0.5f}));
             },
             0,
             0,
             64,
             36,
             {false, false},
             {3, 3},
             1},
            {"dissolve with the added blend over an empty frame",
             [&] {
                 fixture.plugin->crossFade = true;
                 fixture.AddTransition(fixture.Clip(kRed, 64, 36, 0, 0, 1.0f, LayerBlend::Add),
                                       fixture.Clip(kGrey, 64, 36));
             },
             0,
             0,
             64,
             36,
             {false, false},
             {2, 2}},
        };
    }

    // Clips off the frame's pixels or zoomed, and frames of the viewer's full size.
    std::vector<Case> PlacementAndFullFrameCases() {
        return {
            {"clip smaller than the frame, on whole pixels",
             [&] {
                 fixture.AddSingle(DetailedVideo(64, 36, 24));
                 fixture.AddSingle(DetailedVideo(20, 12, 24, 22, 12));
             },
             2, 2},
            {"clip smaller than the frame, off pixel edges",
             [&] { fixture.AddSingle(DetailedVideo(20, 12, 24, 22.5f, 12)); }, 0, 0},
            {"zoomed clip", [&] { fixture.AddSingle(DetailedVideo(32, 18, 24, 0, 0, 2.0f)); }, 0, 0},
            {"full-frame clip of an odd height",
             [&] { fixture.AddSingle(DetailedVideo(1920, 1080, 24)); },
             1,
             1,
             1920,
             1080,
             {true, true}},
            {"full-frame clip with alpha at part opacity",
             [&] { fixture.AddSingle(DetailedVideo(1920, 1080, 32, 0, 0, 1.0f, 0.6f)); },
             1,
             0,
             1920,
             1080,
             {true, true}},
            {"full-frame clip with an effect",
             [&] { fixture.AddSingle(DetailedVideo(1920, 1080, 24, 0, 0, 1, 1, Effect())); },
             0,
             1,
             1920,
             1080,
             {true, true},
             {0, 0},
             0,
             1},
            {"full-frame dissolve",
             [&] {
                 fixture.plugin->crossFade = true;
                 fixture.AddTransition(DetailedVideo(1920, 1080, 24), DetailedVideo(1920, 1080, 32));
             },
             0,
             1,
             1920,
             1080,
             {true, true},
             {2, 2},
             1},
            // Both sides are finished in the ping-pong, whatever its size.
            {"full-frame dissolve of clips with effects",
             [&] {
                 fixture.plugin->crossFade = true;
                 fixture.plugin->shift = 1.5f;
                 fixture.AddTransition(DetailedVideo(1920, 1080, 24, 0, 0, 1, 1, ReadingEffects()),
                                       DetailedVideo(1920, 1080, 24, 0, 0, 1, 1, ReadingEffects()));
             },
             0,
             2,
             1920,
             1080,
             {true, true},
             {2, 2},
             1},
            {"full-frame clip with effects over a clip with effects",
             [&] {
                 fixture.AddSingle(DetailedVideo(1920, 1080, 24, 0, 0, 1, 1, ReadingEffects()));
                 fixture.AddSingle(DetailedVideo(1920, 1080, 32, 0, 0, 1, 0.5f, ReadingEffects()));
             },
             1,
             1,
             1920,
             1080,
             {true, true},
             {0, 0},
             0,
             1},
            // Its frame is not bound: effects would be handed a texture of another size than the source's.
            {"clip smaller than the frame with effects",
             [&] { fixture.AddSingle(DetailedVideo(20, 12, 24, 22, 12, 1, 1, ReadingEffects())); }, 1, 0},
            {"large clip off pixel edges", [&] { fixture.AddSingle(DetailedVideo(640, 360, 24, 10.5f, 4)); },
             0, 0, 1920, 1080},
            {"zoomed large clip", [&] { fixture.AddSingle(DetailedVideo(640, 360, 24, 0, 0, 1.5f)); }, 0, 0,
             1920, 1080},
        };
    }

    // The frame drawn with the shortcuts on or off, and what the renderer counted while drawing it.
    std::tuple<ImageRGBA8, int, int, int, int, int, int, int> Frame(bool shortcuts, int downsample) {
        RenderSettings& settings = *fixture.renderer->renderSettings;
        // Opaque leftovers in both ping-pong canvases and every free cached texture, so that a clear
        // left out shows wherever it mattered.
        FillCanvas(*fixture.renderer->pingPong->CanvasA(), {200, 30, 90, 255});
        FillCanvas(*fixture.renderer->pingPong->Target(), {30, 200, 90, 255});
        for (const auto& entry : fixture.renderer->resourceCaches->Textures().Entries())
            if (entry.resource && entry.resource.use_count() == 1)
                FillCanvas(Canvas(entry.resource), {90, 30, 200, 255});
        settings.boundedClears = shortcuts;
        settings.boundedMultisampleBatches = shortcuts;
        settings.wholeFlatQuads = shortcuts;
        settings.bindVideoFrames = shortcuts;
        settings.lendCoveringSides = shortcuts;
        settings.mixIntoEmptyFrame = shortcuts;
        settings.clipsIntoEmptyFrame = shortcuts;
        settings.frameSizedSequenceCanvases = shortcuts;
        const std::uint64_t clipsBefore = fixture.renderer->clipsShownWithoutCopy;
        const std::uint64_t lentBefore = fixture.renderer->sidesShownWithoutCopy;
        const std::uint64_t mixesBefore = fixture.renderer->mixesDrawnIntoFrame;
        const std::uint64_t before = fixture.renderer->clipsDrawnSingleSampled;
        const std::uint64_t boundBefore = fixture.renderer->videoFramesBound;
        clears = 0;
        triangleVertices = 0;
        const ImageRGBA8 image = fixture.RenderFrame(downsample);
        settings.boundedClears = true;
        settings.boundedMultisampleBatches = true;
        settings.wholeFlatQuads = true;
        settings.bindVideoFrames = true;
        settings.lendCoveringSides = true;
        settings.mixIntoEmptyFrame = true;
        settings.clipsIntoEmptyFrame = true;
        settings.frameSizedSequenceCanvases = true;
        return std::make_tuple(image, int(fixture.renderer->clipsDrawnSingleSampled - before), clears,
                               triangleVertices, int(fixture.renderer->videoFramesBound - boundBefore),
                               int(fixture.renderer->sidesShownWithoutCopy - lentBefore),
                               int(fixture.renderer->mixesDrawnIntoFrame - mixesBefore),
                               int(fixture.renderer->clipsShownWithoutCopy - clipsBefore));
    }

    SequenceFrame& fixture;
    // An instance whose module is gone is skipped: the test keeps the modules.
    std::vector<std::shared_ptr<RecordingPlugin>> modules;
};

} // namespace

// The shortcuts of a played frame (a clip on whole pixels drawn without a multisample buffer, no
// clears before a video frame that clears its canvas itself, a clip at its own pixels composited as
// two triangles instead of a mesh, an opaque frame bound from its own upload instead of drawn into
// the source, a transition side that shows its clip's picture instead of a clear and a copy) leave
// every frame as it is drawn without them, to the bit, at the viewer's playback quality and at full
// quality.
TEST_F(SequenceFrame, PlayedFramesAreTheSameWithTheShortcutsOnAndOff) {
    PlayedFrameCases cases(*this);
    glaro::testing::GlApiPatch patch;
    patch.Table().Clear = [](GLbitfield mask) {
        ++PlayedFrameCases::clears;
        glaro::testing::RealGl().Clear(mask);
    };
    patch.Table().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
        if (mode == GL_TRIANGLES)
            PlayedFrameCases::triangleVertices += count;
        glaro::testing::RealGl().DrawArrays(mode, first, count);
    };
    // Each case in an export's ping-pong, of the sequence's size, then in a viewer's, as large as its
    // buffer: with the rules on, the viewer's frame is the export's, with the same cuts. (Without
    // them its canvases take whatever size the cache has, and filtered draws round otherwise.)
    for (const PlayedFrameCases::Case& test : cases.All())
        cases.Check(test);
    EXPECT_GT(cases.shiftingEffect->renders, 0);
    EXPECT_TRUE(cases.shiftingEffect->sourceClearBeyond);
}

// A decoded clip whose four quarters differ in colour comes out of the frame with each corner where
// the picture has it and in its own colour, whichever way it enters (its packed rows or its
// planes) and whether it is bound as the source or drawn into it: a frame turned upside down,
// mirrored or with red and blue exchanged on the way gives another colour at some corner. (The
// rules on and off are compared with each other elsewhere, which a fault common to both passes.)
TEST_F(SequenceFrame, ADecodedClipKeepsEachCornerInPlaceAndInItsColour) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("lorvex-corners-" + std::to_string(::getpid()) + ".mp4");
    // Red top left, green top right, yellow bottom left, blue bottom right, 64 x 36 in all.
    const std::string quarter = ":s=32x18:r=25:d=0.2";
    std::string errors;
    ASSERT_TRUE(mediatest::RunFfmpegTool(
        {"-f", "lavfi", "-i",
         "color=c=red" + quarter + "[a];color=c=lime" + quarter + "[b];color=c=yellow" + quarter +
             "[c];color=c=blue" + quarter + "[d];[a][b]hstack[t];[c][d]hstack[u];[t][u]vstack",
         "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p", path.string()},
        &errors))
        << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
    const auto project = std::make_shared<oxel::project::Project>();
    const oxel::project::MediaAssetPtr media = project->Media().CreateMediaAsset(path.wstring());
    ASSERT_EQ(media->MediaFileStatus(), 0);
    const VideoFrameSourcePtr stream = StreamFrameSource(media->VideoStream());
    ASSERT_EQ(stream->Width(), 64);
    ASSERT_EQ(stream->Height(), 36);
    const auto clip = [&] {
        auto material = std::make_shared<VideoLayerMaterial>(kcore::KtID::Generate(), stream, 1.0f, 25.0, 2,
                                                             2, 0, 0, 0, 0, 0, 0, MaskDataList{},
                                                             oxel::project::EffectInstanceList{}, 0);
        return CreateLayerTriangleList(
            TriangleList::LayerKind, 0, KtMatrix44_32f(), {KtMatrix44_32f()}, 0.0f, LayerTextureEnv(1.0f),
            material, kcore::KtID::Generate(), std::make_shared<MaterialProperties>(),
            oxel::project::LayerDimensions::Dimensions2D, false, true, false, 0, 0, true, nullptr);
    };
    AddSingle(clip());
    // Three texels in from each corner, clear of the chroma shared across the quarters' edges. The
    // read-back's rows run bottom first.
    const struct Corner {
        const char* name;
        int x, y;
        glaro::testing::Rgba8 colour;
    } corners[] = {
        {"top left", 3, 32, {255, 0, 0, 255}},
        {"top right", 60, 32, {0, 255, 0, 255}},
        {"bottom left", 3, 3, {255, 255, 0, 255}},
        {"bottom right", 60, 3, {0, 0, 255, 255}},
    };
    // The textures the frame's packed rows are uploaded into, by GL name.
    static std::vector<GLuint> uploadedInto;
    glaro::testing::GlApiPatch patch;
    patch.Table().TexSubImage2D = [](GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                                     GLenum order, GLenum type, const void* pixels) {
        if (w == 64 && h == 36 && order == GL_BGRA) {
            GLint name = 0;
            glaro::testing::RealGl().GetIntegerv(GL_TEXTURE_BINDING_2D, &name);
            uploadedInto.push_back(GLuint(name));
        }
        glaro::testing::RealGl().TexSubImage2D(target, level, x, y, w, h, order, type, pixels);
    };
    RenderSettings& settings = *renderer->renderSettings;
    const bool planesBefore = settings.planeVideoFrames;
    for (const bool planes : {false, true})
        for (const bool bind : {false, true}) {
            SCOPED_TRACE(planes ? "planes" : "packed rows");
            SCOPED_TRACE(bind ? "bound as the source" : "drawn into the source");
            settings.planeVideoFrames = planes;
            settings.bindVideoFrames = bind;
            const std::uint64_t boundBefore = renderer->videoFramesBound;
            uploadedInto.clear();
            const ImageRGBA8 frame = RenderFrame(3);
            EXPECT_EQ(renderer->videoFramesBound - boundBefore, bind ? 1u : 0u);
            // Bound or drawn, the packed rows go into a texture stored in their own byte order, so
            // the rasteriser copies them without reordering every pixel.
            ASSERT_EQ(uploadedInto.size(), planes ? 0u : 1u);
            for (const GLuint name : uploadedInto) {
                const auto& entries = renderer->resourceCaches->Textures().Entries();
                const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& cached) {
                    return cached.resource && cached.resource->Id() == name;
                });
                ASSERT_NE(entry, entries.end()) << "the frame's texture went back to the cache";
                EXPECT_TRUE(entry->resource->StoredInPixelOrder());
            }
            ASSERT_EQ(frame.width, 64);
            ASSERT_EQ(frame.height, 36);
            for (const Corner& corner : corners) {
                SCOPED_TRACE(corner.name);
                EXPECT_PIXEL_NEAR(frame, corner.x, corner.y, corner.colour, 8);
            }
        }
    settings.planeVideoFrames = planesBefore;
    settings.bindVideoFrames = true;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// An export reads a clip larger than the viewer's 1920 x 1088 buffer at its own size, packed or as
// planes: scaled down to fit that buffer and drawn back up it would lose half its detail.
TEST_F(SequenceFrame, AnExportKeepsThePixelsOfAClipLargerThanTheViewersBuffer) {
    constexpr int kWidth = 2048, kHeight = 1152;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("lorvex-large-" + std::to_string(::getpid()) + ".mp4");
    std::string errors;
    ASSERT_TRUE(mediatest::RunFfmpegTool({"-f", "lavfi", "-i", "testsrc2=s=2048x1152:r=25:d=0.2", "-c:v",
                                          "libx264", "-qp", "0", "-pix_fmt", "yuv420p", path.string()},
                                         &errors))
        << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
    const auto project = std::make_shared<oxel::project::Project>();
    const oxel::project::MediaAssetPtr media = project->Media().CreateMediaAsset(path.wstring());
    ASSERT_EQ(media->MediaFileStatus(), 0);
    const VideoFrameSourcePtr stream = StreamFrameSource(media->VideoStream());
    // The frame as the decoder gives it at its own size: B, G, R, A rows, the top one first.
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 4;
    const boost::shared_array<std::uint8_t> rows(new std::uint8_t[bytes]);
    boost::shared_array<std::uint8_t> scratch;
    unsigned scratchSize = 0;
    int w = 0, h = 0;
    ASSERT_EQ(
        stream->GetFrame(25.0, 2, kWidth, kHeight, scratch, scratchSize, rows, unsigned(bytes), &w, &h, 0),
        0);
    ASSERT_EQ(w, kWidth);

    UseSequence(kWidth, kHeight, kWidth, kHeight);
    renderer->renderSettings->exportFlag = 1;
    renderer->exportMode = true;
    auto material =
        std::make_shared<VideoLayerMaterial>(kcore::KtID::Generate(), stream, 1.0f, 25.0, 2, 2, 0, 0, 0, 0, 0,
                                             0, MaskDataList{}, oxel::project::EffectInstanceList{}, 0);
    AddSingle(CreateLayerTriangleList(
        TriangleList::LayerKind, 0, KtMatrix44_32f(), {KtMatrix44_32f()}, 0.0f, LayerTextureEnv(1.0f),
        material, kcore::KtID::Generate(), std::make_shared<MaterialProperties>(),
        oxel::project::LayerDimensions::Dimensions2D, false, true, false, 0, 0, true, nullptr));
    RenderSettings& settings = *renderer->renderSettings;
    const bool planesBefore = settings.exportPlaneVideoFrames;
    for (const bool planes : {false, true}) {
        SCOPED_TRACE(planes ? "planes" : "packed rows");
        settings.exportPlaneVideoFrames = planes;
        const std::uint64_t fromPlanes = renderer->videoFramesFromPlanes;
        const ImageRGBA8 frame = RenderFrame(3);
        EXPECT_EQ(renderer->videoFramesFromPlanes - fromPlanes, planes ? 1u : 0u);
        EXPECT_EQ(material->frameWidth, kWidth);
        EXPECT_EQ(material->frameHeight, kHeight);
        ASSERT_EQ(frame.width, kWidth);
        ASSERT_EQ(frame.height, kHeight);
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // The read-back's rows run bottom first, in R, G, B, A.
                const std::uint8_t* drawn = frame.At(x, kHeight - 1 - y);
                const std::uint8_t* decoded = rows.get() + (std::size_t(y) * kWidth + x) * 4;
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(drawn[c]) - int(decoded[2 - c])));
            }
        EXPECT_LE(worst, 1) << "the largest difference from the decoded frame, in code values";
    }
    settings.exportPlaneVideoFrames = planesBefore;
    renderer->exportMode = false;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Clips of one file stacked on many tracks, as a shot of hundreds of layers over a few files is, and
// rendered again and again while an effect's value is dragged: the picture goes to GL once, not once
// a clip, though each clip keeps a texture of its own frame from one render to the next.
TEST_F(SequenceFrame, StackedClipsOfTheSamePictureUploadItOnceAndNotAgainInTheNextRenders) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("lorvex-stacked-" + std::to_string(::getpid()) + ".mp4");
    std::string errors;
    // One colour throughout: two frame numbers of it are the same bytes.
    ASSERT_TRUE(mediatest::RunFfmpegTool({"-f", "lavfi", "-i", "color=c=0x3060c0:s=64x36:r=25:d=0.2", "-c:v",
                                          "libx264", "-qp", "0", "-pix_fmt", "yuv420p", path.string()},
                                         &errors))
        << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
    const auto project = std::make_shared<oxel::project::Project>();
    const oxel::project::MediaAssetPtr media = project->Media().CreateMediaAsset(path.wstring());
    ASSERT_EQ(media->MediaFileStatus(), 0);
    const VideoFrameSourcePtr stream = StreamFrameSource(media->VideoStream());
    // More clips than the four layers that once kept a picture each.
    constexpr int kClips = 9;
    for (int c = 0; c < kClips; ++c) {
        const std::int32_t frame = c % 2 == 0 ? 1 : 3;
        auto material = std::make_shared<VideoLayerMaterial>(kcore::KtID::Generate(), stream, 1.0f, 25.0,
                                                             frame, frame, 0, 0, 0, 0, 0, 0, MaskDataList{},
                                                             oxel::project::EffectInstanceList{}, 0);
        AddSingle(CreateLayerTriangleList(
            TriangleList::LayerKind, 0, KtMatrix44_32f(), {KtMatrix44_32f()}, 0.0f, LayerTextureEnv(1.0f),
            material, kcore::KtID::Generate(), std::make_shared<MaterialProperties>(),
            oxel::project::LayerDimensions::Dimensions2D, false, true, false, 0, 0, true, nullptr));
    }
    static int uploads;
    uploads = 0;
    glaro::testing::GlApiPatch patch;
    patch.Table().TexSubImage2D = [](GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                                     GLenum order, GLenum type, const void* pixels) {
        if (w == 64 && h == 36 && order == GL_BGRA)
            ++uploads;
        glaro::testing::RealGl().TexSubImage2D(target, level, x, y, w, h, order, type, pixels);
    };
    RenderSettings& settings = *renderer->renderSettings;
    const bool planesBefore = settings.planeVideoFrames;
    settings.planeVideoFrames = false;
    for (const bool bind : {true, false}) {
        SCOPED_TRACE(bind ? "bound as the source" : "drawn into the source");
        settings.bindVideoFrames = bind;
        renderer->resourceCaches->Purge();
        for (int render = 0; render < 3; ++render) {
            SCOPED_TRACE(render);
            uploads = 0;
            const ImageRGBA8 frame = RenderFrame(3);
            EXPECT_EQ(uploads, render == 0 ? 1 : 0);
            ASSERT_EQ(frame.width, 64);
            EXPECT_PIXEL_NEAR(frame, 32, 18, (glaro::testing::Rgba8{0x30, 0x60, 0xc0, 255}), 8);
        }
    }
    settings.planeVideoFrames = planesBefore;
    settings.bindVideoFrames = true;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
