// One layer by itself: the single-layer list of each layer type, the lookups in the shown scene and
// in the project, and the stage render with the caller's ping-pong given back in every case.

#include "MaterialTestSupport.h"
#include "TestSequence.h"

#include <core/RenderHelpers.h>
#include <frame/LayerRender.h>
#include <glaro/GlaroCamera.h>
#include <materials/InvalidLayerMaterial.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/EditorSequenceMaterial.h>
#include <scene/SingleLayerList.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/CompositionRenderSettings.h>
#include <project/EditorSequence.h>
#include <project/GradeLayer.h>
#include <project/LightLayer.h>
#include <project/PointLayer.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>
#include <project/VisualObject.h>

#include <kcore/matl/KtPoint.h>

#include <algorithm>
#include <stdexcept>

using namespace materialtest;
using namespace oxel::project;
using glaro::testing::ImageRGBA8;
using glaro::testing::ReadTexture;
using kcore::KtID;
using kcore::matl::KtPoint3_32f;
using oxel::glaro::AllRenderSteps;
using oxel::glaro::RenderStepContent;
using oxel::glaro::RenderStepEffects;
using oxel::glaro::RenderStepMasks;

namespace {

// Returns the mode of a placeholder material, or -1 when the cast fails because the list holds a
// real material. The tests below meet 0 for a layer without a usable source and 1 for a frame past
// the end.
std::int32_t PlaceholderOf(const TriangleListPtr& list) {
    const auto invalid = std::dynamic_pointer_cast<InvalidLayerMaterial>(MaterialPtrOf(*list));
    return invalid ? invalid->mode : -1;
}

class SingleLayer : public CompositionTest {
protected:
    // The base fixture is set up first, then the renderer is made, and only then can the project
    // be assigned to it. The 64 x 36 size is the one the tests expect for the composition, hence
    // the centre (32, 18).
    void SetUp() override {
        CompositionTest::SetUp();
        MakeRenderer(64, 36);
        renderer->project = project;
    }

    AssetLayerPtr Nested(const CompositionAssetPtr& inner, const CompositionAssetPtr& into = nullptr) {
        return Place(AssetLayer::Create(inner), into);
    }
    // Starts from an empty result on every call, so a returned list was written by this call. A
    // null `c` means the fixture's composition. `parent` is passed through untouched here, which
    // lets a test see whether the builder filled it.
    TriangleListPtr Build(const LayerPtr& layer, int frame, TriangleListPtr& parent,
                          const CompositionAssetPtr& c = nullptr) {
        TriangleListPtr result;
        BuildSingleLayerList(result, layer, c ? c : composition, project, frame, renderer->renderSettings,
                             parent);
        return result;
    }
    // The texture names and sizes the caller's ping-pong shows, and the viewport.
    struct PingPongState {
        // Texture names stand for the identity of the canvases: a render that restores the sizes
        // but leaves source and target swapped still compares unequal. The defaulted comparison
        // covers every field, so a field added here is checked by all the before/after tests.
        // Pixels are not part of it.
        GLuint source, canvasA, target;
        bool bound;
        std::int32_t sourceWidth, targetWidth;
        std::uint32_t targetUsed;
        std::array<GLint, 4> viewport;
        bool operator==(const PingPongState&) const = default;
    };
    PingPongState State() const {
        const PingPong& pp = *renderer->pingPong;
        PingPongState s{pp.Source()->Texture()->Id(),  pp.CanvasA()->Texture()->Id(),
                        pp.Target()->Texture()->Id(),  pp.HasBoundSource(),
                        pp.Source()->RequestedWidth(), pp.Target()->RequestedWidth(),
                        pp.Target()->RenderedWidth(),  {}};
        // The viewport is context state of GL, so it is queried there and not taken from the
        // ping-pong.
        glGetIntegerv(GL_VIEWPORT, s.viewport.data());
        return s;
    }
    // Finds the result by its GL name in the renderer's texture table. EXPECT is used because
    // ASSERT needs a function returning void; the empty image returned on a miss avoids a null
    // dereference and lets the caller carry on to its own checks.
    ImageRGBA8 ReadResult(const tagOxelTexture& result) {
        const kcore::gl::KtTexturePtr texture = renderer->resourceCaches->RegisteredTexture(result.name);
        EXPECT_TRUE(texture) << "the result's texture is kept in the texture table";
        return texture ? ReadTexture(*texture) : ImageRGBA8();
    }
};

} // namespace

// --- the single-layer list -------------------------------------------------------------------------

TEST_F(SingleLayer, AssetLayersAreCentredInTheCompositionBeforeTheirOwnPlacement) {
    const AssetLayerPtr layer = Solid({1, 0, 0, 1}, 10, 8, 5, -3);
    TriangleListPtr parent;
    const TriangleListPtr list = Build(layer, 4, parent);
    ASSERT_TRUE(list);
    EXPECT_FALSE(parent) << "only grade and text layers fill the parent list";
    EXPECT_EQ(MaterialOf(*list)->kind, SolidMaterialKind);
    EXPECT_EQ(list->ownerID, layer->ID());
    EXPECT_EQ(list->kind, 0);
    EXPECT_EQ(list->mode, 0);
    EXPECT_EQ(list->textureEnv->mode, 0);
    EXPECT_EQ(list->textureEnv->color[3], 1.0f);
    // This has to be an ASSERT, since the loop below indexes both matrices.
    ASSERT_EQ(list->geometry.modelMatrices.size(), 2u);
    // The translation is half of the 64 x 36 composition. The order of the factors matters: with a
    // rotated or scaled layer, the swapped product would be another matrix. Frame 4 is first
    // converted to the layer's own time, because the transformation is evaluated at a layer time.
    const KtMatrix44_32f expected =
        KtMatrix44_32f::Translation(32, 18, 0) *
        layer->WorldTransformationAtTime(layer->GlobalFrameToRelativeTime(4, project->Assets()), project,
                                         false);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(list->geometry.modelMatrices[0][i], expected[i]);
        EXPECT_FLOAT_EQ(list->geometry.modelMatrices[1][i], expected[i]);
    }
    EXPECT_TRUE(list->properties);
}

TEST_F(SingleLayer, LayersWithoutAPictureGetTheirPlaceholder) {
    // An asset that is gone, a nested composition past its last frame, and layers that have no
    // source at all (cameras, lights, points).
    const AssetLayerPtr gone = Solid({1, 0, 0, 1}, 10, 10);
    // Emptying the asset list takes the solid's asset away while its layer stays in the
    // composition. The composition is itself an asset, so it has to be put back for the rest of
    // the test.
    project->Assets().SetAssets({});
    project->Assets().AddAsset(composition);
    // Ten frames, numbered 0 to 9. The cases below test both sides of that edge: frame 9 still has
    // a picture, frame 10 gets placeholder 1.
    const CompositionAssetPtr inner = NewComposition(L"Inner", 20, 20, 10);
    const AssetLayerPtr nested = Nested(inner);
    const auto camera = Place(CameraLayer::Create(L"Camera", 25, 100, 100, 0));
    const auto light = Place(LightLayer::Create(L"Light", LightLayer::Point));
    const auto point = Place(PointLayer::Create(L"Point"));

    struct Case {
        LayerPtr layer;
        int frame;
        std::int32_t placeholder;
    } cases[] = {{gone, 3, 0},   {nested, 9, -1}, {nested, 10, 1},
                 {camera, 3, 0}, {light, 3, 0},   {point, 3, 0}};
    for (const Case& c : cases) {
        TriangleListPtr parent;
        const TriangleListPtr list = Build(c.layer, c.frame, parent);
        // The placeholder is read through the list, so a null list must end the test here. A layer
        // without a picture still gets a list, and that list still carries the layer's ID.
        ASSERT_TRUE(list);
        EXPECT_EQ(PlaceholderOf(list), c.placeholder) << "frame " << c.frame;
        EXPECT_EQ(list->ownerID, c.layer->ID());
    }
    // A light is not moved by its own placement (only centred when it is 2D), and gets an empty
    // property record.
    light->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(7, 7, 7));
    TriangleListPtr parent;
    const TriangleListPtr lightList = Build(light, 3, parent);
    // Either branch leaves out the (7, 7, 7) set above, so a light's position leaking into the
    // matrix fails for 2D and 3D lights alike.
    const KtMatrix44_32f expected = light->Dimensions() == LayerDimensions::Dimensions2D
                                        ? KtMatrix44_32f::Translation(32, 18, 0)
                                        : KtMatrix44_32f();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(lightList->geometry.modelMatrices[0][i], expected[i]);
    // The record exists even for a light; it is dereferenced here without a check.
    EXPECT_FALSE(lightList->properties->illuminated);
}

// Grade and text layers depend on what surrounds them, so the builder makes the whole composition
// scene, returns it as `parent` and picks the layer's list out of it. The test repeats that search
// through FindLayerList and compares pointers, which an equal but separately built list would not
// pass.
TEST_F(SingleLayer, GradeAndTextLayersAreTheVeryListsOfTheCompositionScene) {
    Solid({1, 0, 0, 1}, 64, 36);
    const auto grade = Place(GradeLayer::Create(L"Grade", 64, 36));
    TriangleListPtr parent;
    const TriangleListPtr list = Build(grade, 3, parent);
    ASSERT_TRUE(parent);
    // The parent stands for the composition as a whole, not for a layer, so its owner is the null
    // ID. It also has a single, unmoved model matrix where an asset layer has two.
    EXPECT_TRUE(parent->ownerID.IsNull());
    EXPECT_EQ(MaterialOf(*parent)->kind, CompositionMaterialKind);
    ASSERT_EQ(parent->geometry.modelMatrices.size(), 1u);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(parent->geometry.modelMatrices[0][i], KtMatrix44_32f()[i]);
    EXPECT_FALSE(parent->properties->illuminated);
    EXPECT_FALSE(parent->properties->castShadows);

    // The cast gives null for any other material type, so the ASSERT after it guards the calls on
    // `scene`.
    auto* scene = dynamic_cast<CompositionLayerMaterial*>(MaterialOf(*parent));
    ASSERT_TRUE(scene);
    TriangleListPtr containing, found;
    ASSERT_TRUE(scene->FindLayerList(grade->ID(), containing, found, true));
    EXPECT_EQ(list, found);
    EXPECT_EQ(MaterialOf(*list)->kind, GradeMaterialKind);

    // A text layer is found the same way.
    const auto text = Place(TextLayer::Create(L"Text", 40, 20));
    // A fresh parent keeps the grade layer's scene from satisfying the checks by accident. That
    // scene was built before the text layer was placed and could not contain it.
    TriangleListPtr textParent;
    const TriangleListPtr textList = Build(text, 3, textParent);
    ASSERT_TRUE(textParent);
    auto* textScene = dynamic_cast<CompositionLayerMaterial*>(MaterialOf(*textParent));
    ASSERT_TRUE(textScene);
    ASSERT_TRUE(textScene->FindLayerList(text->ID(), containing, found, true));
    EXPECT_EQ(textList, found);
    EXPECT_EQ(MaterialOf(*textList)->kind, TextMaterialKind);

    // Past the composition's last frame the grade layer shows the empty square.
    TriangleListPtr late;
    // The placeholder mode is 1, the same as for a nested composition past its own end.
    EXPECT_EQ(PlaceholderOf(Build(grade, 50, late)), 1);
}

// --- the lookups ------------------------------------------------------------------------------------

TEST_F(SingleLayer, FindProjectLayerTakesTheFirstCompositionInAssetOrder) {
    const AssetLayerPtr layer = Solid({1, 0, 0, 1}, 10, 10);
    const CompositionAssetPtr copy = NewComposition(L"Copy", 32, 32);
    // The same layer now belongs to two compositions, so its ID alone is ambiguous. The fixture's
    // composition was there before the copy, and asset order decides in its favour.
    copy->AddLayer(layer);
    const ProjectLayer found = renderer->FindProjectLayer(layer->ID());
    EXPECT_EQ(found.composition, composition);
    EXPECT_EQ(found.layer, layer);
    // An unknown ID is reported by two null members, not by an exception, so callers have to test
    // them.
    const ProjectLayer none = renderer->FindProjectLayer(KtID::Generate());
    EXPECT_FALSE(none.composition);
    EXPECT_FALSE(none.layer);
}

TEST_F(SingleLayer, PrepareObjectSceneRefusesCamerasAndWritesNothing) {
    const auto camera = Place(CameraLayer::Create(L"Camera", 25, 100, 100, 0));
    TriangleListPtr list, compositionList;
    // The -1 values are sentinels: none of them is a size, frame or rate the call would write, so
    // any write on the refusing path shows up in the checks below. Both refusals, a camera and an
    // unknown ID, share the same variables.
    std::int32_t width = -1, height = -1, global = -1;
    double rate = -1;
    GlaroCameraPtr view;
    EXPECT_FALSE(renderer->PrepareObjectScene(camera->ID(), 0, list, width, height, global, rate,
                                              compositionList, view));
    EXPECT_FALSE(renderer->PrepareObjectScene(KtID::Generate(), 0, list, width, height, global, rate,
                                              compositionList, view));
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_EQ(global, -1);
    EXPECT_EQ(rate, -1);
    EXPECT_FALSE(list);
}

TEST_F(SingleLayer, PrepareObjectSceneCountsFromTheLayersStartAndReportsAMissingPicture) {
    const CompositionAssetPtr inner = NewComposition(L"Inner", 20, 20, 10);
    // The layer starts at frame 5 of the outer composition. PrepareObjectScene takes frames
    // counted from the layer's start, so frame 0 becomes global frame 5.
    const AssetLayerPtr nested = Place(AssetLayer::Create(inner), composition, 5);
    TriangleListPtr list, compositionList;
    std::int32_t width = 0, height = 0, global = -1;
    double rate = 0;
    GlaroCameraPtr view;
    EXPECT_TRUE(renderer->PrepareObjectScene(nested->ID(), 0, list, width, height, global, rate,
                                             compositionList, view));
    EXPECT_EQ(global, 5);
    // The size is that of the composition holding the layer, 64 x 36, not the 20 x 20 of the
    // nested one it shows.
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 36);
    EXPECT_EQ(rate, 25.0);
    EXPECT_EQ(MaterialOf(*list)->kind, CompositionMaterialKind);

    // Frame 12 of the layer lies past the nested composition's ten frames: false, yet written.
    width = height = 0;
    list.reset();
    EXPECT_FALSE(renderer->PrepareObjectScene(nested->ID(), 12, list, width, height, global, rate,
                                              compositionList, view));
    // 5 + 12 = 17. The end is judged in the nested composition's own frames: 12 is beyond its last
    // frame 9. A false return therefore has two forms: outputs untouched when the object is
    // refused, or written with a placeholder list as here.
    EXPECT_EQ(global, 17);
    EXPECT_EQ(width, 64);
    ASSERT_TRUE(list);
    EXPECT_EQ(PlaceholderOf(list), 1);
}

TEST_F(SingleLayer, PrepareObjectSceneFindsClipsOfTheSequence) {
    auto sequence = glaro::testing::NewSequence(*project, 100, 48, 24, 30);
    auto solid = SolidAsset::Create(L"Solid", {0, 1, 0, 1}, 16, 16, PAR_Square);
    project->Assets().AddAsset(solid);
    auto clip = VisualObject::Create(solid, sequence);
    // The clip starts at frame 7 of the sequence, so its frame 2 is global frame 9. The rate and
    // size expected below are the sequence's 30 and 48 x 24, not the composition's 25 and 64 x 36.
    sequence->VideoTracks()[0]->Objects().Insert(clip, 7);
    clip->SetEndFrame(40);

    TriangleListPtr list, compositionList;
    std::int32_t width = 0, height = 0, global = 0;
    double rate = 0;
    // Starts as a real camera instead of null, so that both clearing and replacing it would be
    // noticed by the comparison with `before`.
    GlaroCameraPtr view = oxel::glaro::GlaroCamera::Create(
        KtPoint3_32f(0, 0, 100), KtPoint3_32f(0, 0, 0), KtPoint3_32f(0, 0, 0), 1, 1000, 2, 0.8f, 48, 24, 1);
    const GlaroCameraPtr before = view;
    ASSERT_TRUE(renderer->PrepareObjectScene(clip->ID(), 2, list, width, height, global, rate,
                                             compositionList, view));
    EXPECT_EQ(global, 9);
    EXPECT_EQ(rate, 30.0);
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 24);
    EXPECT_EQ(list->ownerID, clip->ID());
    EXPECT_EQ(view, before) << "the camera is not touched on the sequence's road";
    EXPECT_FALSE(compositionList);
}

// The nesting is: fixture composition, then `middle` (40 x 30), then `deepest` (20 x 20), then the
// layer `deep`. For `deep` the containing list is the one of `middleLayer`, the nested layer at
// the top of the scene, and the size is that of `middle`, not of the direct parent `deepest`.
TEST_F(SingleLayer, FindLayerInSceneReportsTheOutermostNestedComposition) {
    const AssetLayerPtr top = Solid({1, 0, 0, 1}, 10, 10);
    const CompositionAssetPtr middle = NewComposition(L"Middle", 40, 30);
    const CompositionAssetPtr deepest = NewComposition(L"Deepest", 20, 20);
    const AssetLayerPtr deep = Solid({0, 1, 0, 1}, 4, 4, 0, 0, deepest);
    Nested(deepest, middle);
    const AssetLayerPtr middleLayer = Nested(middle);
    // FindLayerInScene searches the renderer's root material, not the project, so the scene must
    // be built after the last layer has been placed.
    Scene();

    TriangleListPtr found, containing;
    std::int32_t width = 0, height = 0;
    GlaroCameraPtr camera;
    ASSERT_TRUE(renderer->FindLayerInScene(top->ID(), found, width, height, containing, camera));
    EXPECT_EQ(found->ownerID, top->ID());
    EXPECT_FALSE(containing);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 36);
    EXPECT_FALSE(camera) << "the composition has no camera layer";

    // Cleared so that the previous hit cannot pass for the new one.
    found.reset();
    ASSERT_TRUE(renderer->FindLayerInScene(deep->ID(), found, width, height, containing, camera));
    EXPECT_EQ(found->ownerID, deep->ID());
    ASSERT_TRUE(containing);
    EXPECT_EQ(containing->ownerID, middleLayer->ID());
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);

    // Nothing found: the outputs keep their values.
    const TriangleListPtr kept = found;
    EXPECT_FALSE(renderer->FindLayerInScene(KtID::Generate(), found, width, height, containing, camera));
    EXPECT_EQ(found, kept);
    EXPECT_EQ(width, 40);

    // A scene of another kind is not searched.
    renderer->rootMaterial = std::make_shared<TestMaterial>(SolidMaterialKind, 64, 36);
    EXPECT_FALSE(renderer->FindLayerInScene(top->ID(), found, width, height, containing, camera));
}

TEST_F(SingleLayer, FindLayerInSceneSeesClipsAndTheLayersOfTheirCompositions) {
    auto sequence = glaro::testing::NewSequence(*project, 100, 48, 24, 25);
    const AssetLayerPtr layer = Solid({1, 0, 0, 1}, 10, 10);
    auto clip = VisualObject::Create(composition, sequence);
    sequence->VideoTracks()[0]->Objects().Insert(clip, 0);
    clip->SetEndFrame(40);
    clip->SetParentTrackID(sequence->VideoTracks()[0]->ID());
    renderer->rootMaterial =
        EditorSequenceMaterial::Create(sequence, project, 25, 3, 0, renderer->renderSettings, 0);
    // The reference points into the material. The temporary pointer from the cast is gone after
    // this line, but renderer->rootMaterial keeps the material alive, so it must not be replaced
    // while `lists` is in use.
    const auto& lists = std::static_pointer_cast<EditorSequenceMaterial>(renderer->rootMaterial)->lists;
    ASSERT_EQ(lists.size(), 1u);

    TriangleListPtr found, containing;
    std::int32_t width = 0, height = 0;
    GlaroCameraPtr camera;
    // The clip itself is at the top of the scene: it has no containing list and is reported in the
    // sequence's width of 48.
    ASSERT_TRUE(renderer->FindLayerInScene(clip->ID(), found, width, height, containing, camera));
    EXPECT_EQ(found, lists[0]);
    EXPECT_EQ(width, 48);
    EXPECT_FALSE(containing);

    // A layer at the top of the clip's composition is held by the clip's list, in the
    // composition's size.
    ASSERT_TRUE(renderer->FindLayerInScene(layer->ID(), found, width, height, containing, camera));
    EXPECT_EQ(found->ownerID, layer->ID());
    EXPECT_EQ(containing, lists[0]);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 36);
}

// --- the stage render ---------------------------------------------------------------------------------

TEST_F(SingleLayer, NoStagesGiveATransparentPictureOfTheCallersSourceSize) {
    // The source is given a size that differs from both the renderer's 64 x 36 and the material's
    // 16 x 16, so the 50 x 30 of the result can only come from here.
    renderer->pingPong->Source()->SetDimensions(50, 30, 3);
    FillCanvas(*renderer->pingPong->Source(), {10, 20, 30, 255});
    const PingPongState before = State();
    const auto material = std::make_shared<TestMaterial>(SolidMaterialKind, 16, 16);
    tagOxelTexture result{};
    // The step mask 0 asks for no stage. The call still succeeds and delivers a picture, without
    // calling the material's content.
    ASSERT_EQ(
        renderer->RenderLayerStages(KtID(), 0, ListOf(material), nullptr, nullptr, 3, 0, KtID(), result), 0);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(material->contentCalls, 0);
    EXPECT_EQ(result.width, 50);
    EXPECT_EQ(result.height, 30);
    // `width` and `height` describe the picture, while the allocated size describes the texture,
    // which may be larger. Readers must not take one for the other: here 50 texels are used out of
    // at least 64.
    EXPECT_GE(result.allocatedWidth, 64);
    const ImageRGBA8 picture = ReadResult(result);
    EXPECT_PIXEL_NEAR(picture, 10, 10, {0, 0, 0, 0});
    // The caller's picture is untouched.
    EXPECT_TRUE(Uniform(*renderer->pingPong->Source()->Texture(), {10, 20, 30, 255}));
    glaro::testing::ExpectPassEndState(glaro::testing::GlStateSnapshot::Capture());
}

TEST_F(SingleLayer, ContentStageRendersAtTheMaterialsSizeAndTheCallerGetsItsPingPongBack) {
    const PingPongState before = State();
    const auto material = std::make_shared<TestMaterial>(SolidMaterialKind, 20, 12);
    material->colour = {0, 0, 1, 1};
    tagOxelTexture result{};
    // No camera, no parent and a null layer ID are enough for a plain content stage. The result
    // takes the material's 20 x 12 although the caller's ping-pong was made for 64 x 36.
    ASSERT_EQ(renderer->RenderLayerStages(KtID(), 0, ListOf(material), nullptr, nullptr, 3, RenderStepContent,
                                          KtID(), result),
              0);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(result.width, 20);
    EXPECT_EQ(result.height, 12);
    const ImageRGBA8 picture = ReadResult(result);
    EXPECT_PIXEL_NEAR(picture, 5, 5, {0, 0, 255, 255});
    // The texture stays in the table for the caller until it releases it.
    EXPECT_EQ(renderer->resourceCaches->ReleaseTexture(result.name), 1);
}

TEST_F(SingleLayer, AFailingContentStageReturnsItsStatusAfterRestoringTheCaller) {
    // A bound source is the harder case to restore: the render has to bring back this very canvas
    // as well as the canvases of the ping-pong.
    const CanvasPtr bound = Canvas::Create(8, 8, 1000);
    bound->SetDimensions(8, 8, 3);
    renderer->pingPong->BindTexture(bound);
    const PingPongState before = State();
    const std::size_t registered = renderer->resourceCaches->RegisteredTextureNames().size();
    const auto material = std::make_shared<TestMaterial>(SolidMaterialKind, 20, 12);
    // The content swaps before it fails, so the ping-pong is really disturbed when the status
    // comes back. Without the swap the state comparison would prove little.
    material->content = [](RenderContext& r, int) {
        r.pingPong->Swap();
        return 1;
    };
    tagOxelTexture result{};
    // A sentinel, to show that a failing render leaves the caller's struct alone.
    result.name = 12345;
    EXPECT_EQ(renderer->RenderLayerStages(KtID(), 0, ListOf(material), nullptr, nullptr, 3, AllRenderSteps,
                                          KtID(), result),
              1);
    EXPECT_EQ(result.name, 12345u) << "the result is not written";
    EXPECT_EQ(State(), before);
    EXPECT_EQ(renderer->pingPong->Source(), bound);
    // The same count as before means the failed render left no additional texture registered,
    // which nobody would have a name to release by.
    EXPECT_EQ(renderer->resourceCaches->RegisteredTextureNames().size(), registered);

    // A throwing content restores the same way before the exception leaves.
    material->content = [](RenderContext&, int) -> std::int32_t { throw std::runtime_error("content"); };
    EXPECT_THROW(renderer->RenderLayerStages(KtID(), 0, ListOf(material), nullptr, nullptr, 3, AllRenderSteps,
                                             KtID(), result),
                 std::runtime_error);
    EXPECT_EQ(State(), before);
}

TEST_F(SingleLayer, AContentThatBindsAPictureReturnsThatPictureItself) {
    const CanvasPtr cached = Canvas::Create(24, 24, 1000);
    cached->SetDimensions(24, 24, 3);
    FillCanvas(*cached, {0, 255, 0, 255});
    const auto material = std::make_shared<TestMaterial>(ImageMaterialKind, 24, 24);
    // Binding replaces the source by the cached canvas without drawing anything. The lambda
    // captures the pointer by value, so the canvas lives as long as the material's content.
    material->content = [cached](RenderContext& r, int) {
        r.pingPong->BindTexture(cached);
        return 0;
    };
    const PingPongState before = State();
    tagOxelTexture result{};
    ASSERT_EQ(renderer->RenderLayerStages(KtID(), 0, ListOf(material), nullptr, nullptr, 3, RenderStepContent,
                                          KtID(), result),
              0);
    // The names are equal, so the picture was not copied: the result refers to the cached canvas's
    // own texture. The caller's ping-pong must nevertheless no longer have it bound, which the
    // state check covers.
    EXPECT_EQ(result.name, cached->Texture()->Id());
    EXPECT_EQ(State(), before);
}

TEST_F(SingleLayer, TheEffectStageStopsAtTheStopEffect) {
    const auto first = NewPlugin();
    const auto second = NewPlugin();
    second->colour = {1, 0, 1, 1};
    // Kept in a variable because the chain is stopped by the ID of this instance; the same
    // instance has to be appended and named in the call.
    const auto stop = NewEffect(second);
    oxel::project::EffectInstanceList effects;
    effects.Append(NewEffect(first));
    effects.Append(stop);
    const auto material = std::make_shared<TestMaterial>(SolidMaterialKind, 20, 12, effects);
    const PingPongState before = State();
    tagOxelTexture result{};
    // The stop effect itself does not run: only effects before it are applied. The picture
    // therefore shows the first plugin's green, and the second plugin has no render recorded.
    ASSERT_EQ(renderer->RenderLayerStages(KtID(), 0, ListOf(material), nullptr, nullptr, 3,
                                          RenderStepContent | RenderStepEffects, stop->ID(), result),
              0);
    EXPECT_EQ(first->renders.size(), 1u);
    EXPECT_TRUE(second->renders.empty());
    EXPECT_PIXEL_NEAR(ReadResult(result), 4, 4, {0, 255, 0, 255});
    EXPECT_EQ(State(), before);

    // The null stop runs the whole chain.
    ASSERT_EQ(renderer->RenderLayerStages(KtID(), 0, ListOf(material), nullptr, nullptr, 3,
                                          RenderStepContent | RenderStepEffects, KtID(), result),
              0);
    // The count is over both renders. It is 1 because the first one never reached this plugin, and
    // the picture is now its colour {1, 0, 1, 1}.
    EXPECT_EQ(second->renders.size(), 1u);
    EXPECT_PIXEL_NEAR(ReadResult(result), 4, 4, {255, 0, 255, 255});
}

TEST_F(SingleLayer, TextLayersRenderAtTheParentCompositionsSize) {
    // The two sizes are far apart on purpose of the check: a result of 10 x 6 would mean that the
    // text's own size was used instead of the parent's.
    const auto parent = std::make_shared<TestMaterial>(CompositionMaterialKind, 64, 36);
    const auto text = std::make_shared<TestMaterial>(TextMaterialKind, 10, 6);
    text->content = [](RenderContext& r, int downsample) {
        // The text content draws into the size canvas's space: the target must hold the parent's size.
        EXPECT_GE(r.pingPong->Target()->Texture()->Width(), 64);
        EXPECT_GE(r.pingPong->Target()->Texture()->Height(), 36);
        // The target gets its size before the drawing, and the swap afterwards turns it into the
        // source, where the render looks for the finished content. A content that draws but
        // neither swaps nor binds would leave its picture in the target.
        r.pingPong->Target()->SetDimensions(64, 36, downsample);
        FillRectangle(64, 36, *r.shaderManager, 0, 0, 1, 1, 1, 1);
        r.pingPong->Swap();
        return 0;
    };
    tagOxelTexture result{};
    ASSERT_EQ(renderer->RenderLayerStages(KtID(), 0, ListOf(text), ListOf(parent), nullptr, 3,
                                          RenderStepContent, KtID(), result),
              0);
    EXPECT_EQ(text->contentCalls, 1);
    EXPECT_EQ(result.width, 64);
    EXPECT_EQ(result.height, 36);
}

TEST_F(SingleLayer, AGradeLayerIsBlendedOverTheCompositionBelowIt) {
    // Layers are stacked in the order they are placed: red, then the grade layer, then blue on
    // top. Both solids fill the composition, so a wrongly included blue would change the tested
    // pixel.
    Solid({1, 0, 0, 1}, 64, 36);
    const auto grade = Place(GradeLayer::Create(L"Grade", 64, 36));
    Solid({0, 0, 1, 1}, 64, 36);
    TriangleListPtr list, parent;
    std::int32_t width = 0, height = 0, global = 0;
    double rate = 0;
    GlaroCameraPtr camera;
    // For a grade layer this call also fills `parent` with the composition scene. The list, the
    // parent and the camera belong together and are handed on as a set to RenderLayerStages.
    ASSERT_TRUE(
        renderer->PrepareObjectScene(grade->ID(), 3, list, width, height, global, rate, parent, camera));
    ASSERT_TRUE(parent);

    const PingPongState before = State();
    tagOxelTexture result{};
    ASSERT_EQ(renderer->RenderLayerStages(grade->ID(), 0, list, parent, camera, 3,
                                          RenderStepContent | RenderStepMasks, KtID(), result),
              0);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(result.width, 64);
    EXPECT_EQ(result.height, 36);
    // Only the red solid lies below the grade layer; the blue one above it is not part of it.
    EXPECT_PIXEL_NEAR(ReadResult(result), 30, 18, {255, 0, 0, 255}, 2);
}

// Runs the two steps in the order a caller needs: PrepareObjectScene finds the layer by ID and
// builds its list, then RenderLayerStages draws that list with all steps enabled.
TEST_F(SingleLayer, ALayerFoundInTheProjectRendersItsPicture) {
    const AssetLayerPtr layer = Solid({0, 1, 0, 1}, 64, 36);
    TriangleListPtr list, parent;
    std::int32_t width = 0, height = 0, global = 0;
    double rate = 0;
    GlaroCameraPtr camera;
    ASSERT_TRUE(
        renderer->PrepareObjectScene(layer->ID(), 3, list, width, height, global, rate, parent, camera));
    tagOxelTexture result{};
    ASSERT_EQ(
        renderer->RenderLayerStages(layer->ID(), 0, list, parent, camera, 3, AllRenderSteps, KtID(), result),
        0);
    EXPECT_EQ(result.width, 64);
    EXPECT_PIXEL_NEAR(ReadResult(result), 40, 20, {0, 255, 0, 255});
}

// --- the layer renders a module asks for -------------------------------------------------------------

TEST_F(SingleLayer, AModuleGetsALayerOfTheShownSceneOrMinusThree) {
    const AssetLayerPtr layer = Solid({0, 1, 0, 1}, 64, 36);
    // This road searches the scene now shown, so it has to exist before the call. An ID that the
    // scene does not hold gives -3 instead of a search through the project.
    Scene();
    tagOxelTexture result{};
    ASSERT_EQ(RenderLayerStandalone(*renderer, layer->ID(), false, 3, AllRenderSteps, result), 0);
    EXPECT_PIXEL_NEAR(ReadResult(result), 30, 18, {0, 255, 0, 255});
    EXPECT_EQ(RenderLayerStandalone(*renderer, KtID::Generate(), false, 3, AllRenderSteps, result), -3);
}

TEST_F(SingleLayer, AModuleGetsALayerAtAFrameWithStatusesForEachFailure) {
    const AssetLayerPtr layer = Solid({0, 1, 0, 1}, 64, 36);
    const CompositionAssetPtr inner = NewComposition(L"Inner", 20, 20, 10);
    const AssetLayerPtr nested = Nested(inner);
    const auto camera = Place(CameraLayer::Create(L"Camera", 25, 100, 100, 0));

    // A module may have bound a framebuffer of its own: it is bound again afterwards.
    GLuint own = 0;
    glGenFramebuffersEXT(1, &own);
    // Bound on purpose so that the current framebuffer differs from the ping-pong's. The render
    // has to bind its own and then return to this one.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, own);
    tagOxelTexture result{};
    EXPECT_EQ(RenderLayerToTarget(*renderer, layer->ID(), false, 2, 3, AllRenderSteps, KtID(), result), 0);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(GLuint(bound), own);
    // The order matters: deleting a framebuffer that is bound makes GL fall back to framebuffer 0.
    // The ping-pong's is bound first, so the following renders start from it.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, renderer->pingPong->FrameBuffer()->Id());
    glDeleteFramebuffersEXT(1, &own);
    EXPECT_PIXEL_NEAR(ReadResult(result), 30, 18, {0, 255, 0, 255});

    // The two statuses follow the two ways PrepareObjectScene returns false: -6 where the layer is
    // known but has no picture at frame 12, and -7 where the object is refused, be it a camera or
    // an unknown ID.
    EXPECT_EQ(RenderLayerToTarget(*renderer, nested->ID(), false, 12, 3, AllRenderSteps, KtID(), result), -6)
        << "past the nested composition's last frame";
    EXPECT_EQ(RenderLayerToTarget(*renderer, camera->ID(), false, 2, 3, AllRenderSteps, KtID(), result), -7);
    EXPECT_EQ(RenderLayerToTarget(*renderer, KtID::Generate(), false, 2, 3, AllRenderSteps, KtID(), result),
              -7);
}

TEST_F(SingleLayer, AGradeLayerOfACompositionLargerThanTheCallersPingPongComesOutWhole) {
    const CompositionAssetPtr large = NewComposition(L"Large", 128, 72);
    Solid({1, 0, 0, 1}, 128, 72, 0, 0, large);
    const auto grade = Place(GradeLayer::Create(L"Grade", 128, 72), large);
    tagOxelTexture result{};
    // Taken once and compared after both renders, so the caller's ping-pong must return to its 64
    // x 36 state after the moderate and after the very large composition.
    const PingPongState before = State();
    ASSERT_EQ(RenderLayerToTarget(*renderer, grade->ID(), false, 3, 3, RenderStepContent | RenderStepMasks,
                                  KtID(), result),
              0);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(result.width, 128);
    EXPECT_EQ(result.height, 72);
    const ImageRGBA8 picture = ReadResult(result);
    EXPECT_PIXEL_NEAR(picture, 10, 10, {255, 0, 0, 255}, 2);
    // This point lies outside 64 x 36. It is red only if the composition was drawn in full and not
    // cut off at the caller's size.
    EXPECT_PIXEL_NEAR(picture, 120, 65, {255, 0, 0, 255}, 2);

    // For the viewer the growth stops at 1920 x 1088 texels: a 2048 x 1152 parent is drawn scaled.
    const CompositionAssetPtr huge = NewComposition(L"Huge", 2048, 1152);
    Solid({0, 1, 0, 1}, 2048, 1152, 0, 0, huge);
    const auto hugeGrade = Place(GradeLayer::Create(L"Grade", 2048, 1152), huge);
    // Scaled to fit with its proportions kept: 1920 / 2048 = 0.9375, and 1152 x 0.9375 = 1080. The
    // picture is thus 1920 x 1080 inside a texture of at most 1088 rows.
    ASSERT_EQ(RenderLayerToTarget(*renderer, hugeGrade->ID(), false, 3, 3,
                                  RenderStepContent | RenderStepMasks, KtID(), result),
              0);
    EXPECT_EQ(State(), before);
    EXPECT_LE(result.allocatedWidth, 1920);
    EXPECT_LE(result.allocatedHeight, 1088);
    EXPECT_EQ(result.width, 1920);
    EXPECT_EQ(result.height, 1080);
    // Near the far corner in scaled coordinates, so a picture that covers only part of the reduced
    // area fails here.
    EXPECT_PIXEL_NEAR(ReadResult(result), 1900, 1000, {0, 255, 0, 255}, 2);
}
