// The composition scene: layer activity and gating, motion-blur samples and shutter times, nested
// compositions, media placeholders, texture environments and draw orders, the scene's camera and
// shadow-map settings, and compositions that contain themselves.

#include "MaterialTestSupport.h"
#include "SceneTestSupport.h"

#include <materials/InvalidLayerMaterial.h>
#include <materials/SolidLayerMaterial.h>
#include <passes/shadows/AlphaShadowMapCache.h>
#include <records/LightData.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/SceneLists.h>
#include <scene/WorldGridScene.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/GradeLayer.h>
#include <project/ImageAsset.h>
#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>
#include <project/LightLayer.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/PropertyKeys.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>

#include <TestMedia.h>

#include <boost/variant/get.hpp>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace scenetest;

namespace {

// Fixture for scenes built without a renderer. Its helpers place layers in the shared composition
// and register their assets with the project, because a layer whose asset the project does not
// hold shows the offline card instead of its content. Each placed layer goes to the top of the
// stack, so the order of the calls in a test is the draw order from bottom to top, and the
// expected order values depend on it.
class CompositionScene : public SceneTest {
protected:
    // Each call makes a new scene, so a change to a layer, the render settings or the composition
    // is tested by building again after it. The rate of 25 frames per second makes a frame 40 ms
    // long, so the default frame 10 lies at 400 ms. A null composition selects the fixture's own.
    CompositionLayerMaterialPtr Build(int frame = 10, const CompositionAssetPtr& c = nullptr) {
        return CompositionLayerMaterial::Create(c ? c : composition, project, 25.0, frame, 0, settings, 0);
    }
    // The end frame is exclusive: with 0 and 100 the layer shows on frames 0 to 99. A null target
    // composition means the fixture's own, as in Nested.
    AssetLayerPtr Solid(int start = 0, int end = 100,
                        LayerDimensions dimensions = LayerDimensions::Dimensions2D,
                        const CompositionAssetPtr& into = nullptr) {
        auto solid = SolidAsset::Create(L"Solid", {1, 0, 0, 1}, 40, 30, PAR_Square);
        AddAsset(solid);
        auto layer = Place(AssetLayer::Create(solid), start, end, into);
        layer->SetDimensions(dimensions);
        return layer;
    }
    // The layer ends at frame 100 whatever the length of the composition it shows. It can
    // therefore outlast a shorter one, which the test of nested compositions uses to reach frames
    // where the inner composition has nothing left to show.
    AssetLayerPtr Nested(const CompositionAssetPtr& nested, LayerDimensions dimensions, int start = 0,
                         const CompositionAssetPtr& into = nullptr) {
        auto layer = Place(AssetLayer::Create(nested), start, 100, into);
        layer->SetDimensions(dimensions);
        return layer;
    }
    // The effect stays shared with the test, which sets the records it hands out and reads from
    // its calls what the build asked of it.
    Effect3DLayerPtr EffectLayer(const std::shared_ptr<FakeEffect>& effect, int start = 0) {
        return Place(Effect3DLayer::Create(effect, L"Particles"), start);
    }
    // The file has to be on disk before the media asset is created from its path; a path with no
    // file behind it gives an asset with a nonzero file status. Passing false for video leaves a
    // file with sound but no picture.
    MediaAssetPtr Media(const std::string& name, bool video, bool audio) {
        mediatest::MovieFixture movie;
        movie.container = "avi";
        if (video)
            movie.video = mediatest::VideoFixture{};
        if (audio)
            movie.audio = mediatest::AudioFixture{};
        mediatest::WriteMovie(folder / name, movie);
        auto asset = project->Media().CreateMediaAsset((folder / name).wstring());
        AddAsset(asset);
        return asset;
    }
    // Gives -1 when the material is not the placeholder at all, so a comparison with 0 or 1 checks
    // the type of the material and its mode together.
    static std::int32_t InvalidMode(const TriangleListPtr& list) {
        const auto invalid = std::dynamic_pointer_cast<InvalidLayerMaterial>(MaterialPtrOf(*list));
        return invalid ? invalid->mode : -1;
    }
};

} // namespace

TEST_F(CompositionScene, LayersAreBuiltFromTheirStartFrameUpToTheirEndFrame) {
    const auto layer = Solid(10, 20);
    // The four frames sit on both sides of each limit: a layer from 10 to 20 is built on 10 and 19
    // but not on 9 or 20. A layer that is not active has no list at all, rather than an invisible
    // one.
    for (const auto& [frame, built] : {std::pair{9, false}, {10, true}, {19, true}, {20, false}})
        EXPECT_EQ(ListsOf(*Build(frame)->tree, layer->ID()).size(), built ? 1u : 0u) << frame;
}

// Three outcomes are told apart. Hidden solids keep a list marked invisible, a hidden light adds
// nothing, and a hidden effect layer is skipped until its own property lets it cast shadows.
TEST_F(CompositionScene, HiddenLayersCastShadowsOnlyWhereTheyCan) {
    const auto flat = Solid(0, 100, LayerDimensions::Dimensions2D);
    const auto plane = Solid(0, 100, LayerDimensions::Plane3D);
    const auto light = Place(LightLayer::Create(L"Light", LightLayer::Point));
    auto effect = std::make_shared<FakeEffect>();
    effect->records = {Particle(1, 1)};
    const auto particles = EffectLayer(effect);
    for (const LayerPtr& layer : std::vector<LayerPtr>{flat, plane, light, particles})
        layer->SetVisible(false);

    auto scene = Build();
    for (const auto& layer : {flat, plane}) {
        const auto lists = ListsOf(*scene->tree, layer->ID());
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_FALSE(lists[0]->visible);
    }
    EXPECT_EQ(LightCount(*scene->tree), 0u);
    EXPECT_TRUE(ListsOf(*scene->tree, particles->ID()).empty());
    EXPECT_EQ(effect->calls.size(), 0u) << "a hidden effect layer is not even asked";

    // With this property set the effect layer gets a list again although it is still hidden. The
    // list must carry both flags: invisible, so that it is not drawn itself, and
    // castShadowsWhenHidden, so that a shadow pass can tell it from other hidden lists.
    particles->Animation().SetStaticValue(oxel::project::keys::kCastShadowsIfLayerDisabled, true);
    scene = Build();
    const auto lists = ListsOf(*scene->tree, particles->ID());
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_FALSE(lists[0]->visible);
    EXPECT_TRUE(lists[0]->castShadowsWhenHidden);
}

// The first case turns everything on and each later case changes one condition only, so a failure
// names the condition that was ignored. The fourth condition is the kind of view: of the two kinds
// tried, 7 blurs and 6 does not.
TEST_F(CompositionScene, MotionBlurNeedsAllFourSwitches) {
    const auto layer = Solid(0, 100, LayerDimensions::Plane3D);
    // The layer has to move between the two times that are sampled, 400 and 420. Keys at 0 and
    // 4000 enclose both; on a layer at rest the two matrices would be equal and a wrong sample
    // time would go unnoticed.
    layer->Animation().AddKeyFrame(oxel::project::keys::kPosition, KeyFrame(0, KtPoint3_32f(0, 0, 0)));
    layer->Animation().AddKeyFrame(oxel::project::keys::kPosition, KeyFrame(4000, KtPoint3_32f(4000, 0, 0)));
    const auto text = Place(TextLayer::Create(L"Text", 50, 20));
    const auto grade = Place(GradeLayer::Create(L"Grade", 50, 20));
    composition->RenderSettings().SetShutterAngle(180);
    composition->RenderSettings().SetShutterPhase(0);

    struct Case {
        const char* name;
        bool layerSwitch, renderSwitch, compositionSwitch;
        std::int32_t viewKind;
        bool blurred;
    };
    for (const Case& c :
         {Case{"all four", true, true, true, 7, true}, Case{"layer off", false, true, true, 7, false},
          Case{"render off", true, false, true, 7, false},
          Case{"composition off", true, true, false, 7, false},
          Case{"viewer camera", true, true, true, 6, false}}) {
        SCOPED_TRACE(c.name);
        for (const LayerPtr& l : std::vector<LayerPtr>{layer, text, grade})
            l->SetMotionBlur(c.layerSwitch);
        settings->motionBlur = c.renderSwitch;
        settings->viewKind = c.viewKind;
        composition->RenderSettings().SetMotionBlurEnabled(c.compositionSwitch);
        auto scene = Build(10);
        const auto list = ListsOf(*scene->tree, layer->ID()).at(0);
        const auto& samples = list->geometry.modelMatrices;
        // The solid's list holds two matrices even without blur, so their number does not show
        // whether it is blurred. That shows in perInstance and in the second matrix, which repeats
        // the time 400 when blur is off. Text and grade layers differ: they hold one matrix
        // without blur and two with it.
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_EQ(list->perInstance, c.blurred);
        // Frame 10 is 400 ms into the layer; 180 degrees of a 40 ms frame keep the shutter open 20 ms.
        const auto world = [&](int t) { return layer->WorldTransformationAtTime(t, project, false); };
        // Guards the comparisons below, which could not tell the sample times apart if both gave
        // the same position.
        ASSERT_NE(world(400)[3], world(420)[3]);
        EXPECT_EQ(samples[0], world(400));
        EXPECT_EQ(samples[1], world(c.blurred ? 420 : 400));
        for (const LayerPtr& l : std::vector<LayerPtr>{text, grade})
            EXPECT_EQ(ListsOf(*scene->tree, l->ID()).at(0)->geometry.modelMatrices.size(),
                      c.blurred ? 2u : 1u);
    }
}

// With blur on, the effect is asked once for a span of layer frames, and the list then holds one
// matrix for each shutter sample. With blur off it is asked for a single frame.
TEST_F(CompositionScene, ShutterTimesAndTheEffectLayersSamples) {
    auto effect = std::make_shared<FakeEffect>();
    effect->records = {Particle(1, 1)};
    const auto layer = EffectLayer(effect, 4);
    layer->SetMotionBlur(true);
    settings->motionBlur = true;
    composition->RenderSettings().SetMotionBlurEnabled(true);
    struct Case {
        float angle, phase;
        std::size_t samples;
        int first, last;
    };
    // Frame 10 is frame 6 of the layer: 240 ms. Angle 0: one extra sample at tStart. 360 degrees span
    // 40 ms in steps of 2 ms (21 samples), 180 degrees 20 ms in steps of 1 ms, 90 degrees 10 ms. A
    // phase of 90 degrees moves the shutter 10 ms later.
    for (const Case& c :
         {Case{0, 0, 3, 6, 6}, Case{360, 0, 23, 5, 7}, Case{180, 90, 23, 6, 7}, Case{90, 90, 13, 6, 7}}) {
        composition->RenderSettings().SetShutterAngle(c.angle);
        composition->RenderSettings().SetShutterPhase(c.phase);
        // Calls add up over builds, so they are cleared before each one; otherwise the check for
        // exactly one call would fail from the second case on.
        effect->calls.clear();
        auto scene = Build(10);
        ASSERT_EQ(effect->calls.size(), 1u);
        EXPECT_TRUE(effect->calls[0].span);
        EXPECT_EQ(effect->calls[0].first, c.first) << c.angle;
        EXPECT_EQ(effect->calls[0].last, c.last) << c.angle;
        EXPECT_EQ(effect->calls[0].frame, 6);
        const auto lists = ListsOf(*scene->tree, layer->ID());
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(lists[0]->geometry.modelMatrices.size(), c.samples) << c.angle;
        // The effect hands out one particle, and each sample gives it four corners of its own.
        EXPECT_EQ(lists[0]->instanceCorners.size(), 4 * c.samples);
    }
    // The layer's own switch is enough to go back to a plain request for frame 6 and a single
    // matrix, although the render and composition switches are still on.
    layer->SetMotionBlur(false);
    effect->calls.clear();
    auto scene = Build(10);
    ASSERT_EQ(effect->calls.size(), 1u);
    EXPECT_FALSE(effect->calls[0].span);
    EXPECT_EQ(effect->calls[0].frame, 6);
    EXPECT_EQ(ListsOf(*scene->tree, layer->ID()).at(0)->geometry.modelMatrices.size(), 1u);
}

// Covers both ways to show a composition inside another. An unrolled one, here two levels deep,
// puts its layers into the parent's tree, while a flat one is a single plane whose material is a
// scene of its own.
TEST_F(CompositionScene, NestedCompositions) {
    auto inner = NewComposition(L"Inner", 100, 50, 30);
    const auto innerSolid = Solid(0, 30, LayerDimensions::Plane3D, inner);
    const auto innerLight = Place(LightLayer::Create(L"Inner light", LightLayer::Point), 0, 30, inner);
    auto middle = NewComposition(L"Middle", 200, 100, 60);
    const auto middleLayer = Nested(inner, LayerDimensions::Unrolled3D, 0, middle);
    const auto before = Solid(0, 100, LayerDimensions::Plane3D);
    const auto outerLayer = Nested(middle, LayerDimensions::Unrolled3D, 2);
    const auto after = Solid(0, 100, LayerDimensions::Plane3D);

    // Lights of a nested level count only when the layer that shows that level promotes them,
    // whatever the enclosing levels say.
    for (const auto& [outer, inside, lights] :
         {std::tuple{false, false, 0u}, {true, false, 0u}, {false, true, 1u}, {true, true, 1u}}) {
        outerLayer->SetPromoteLights(outer);
        middleLayer->SetPromoteLights(inside);
        EXPECT_EQ(LightCount(*Build(10)->tree), lights) << outer << inside;
    }
    // The unrolled layers join the parent's tree and continue its draw order.
    auto scene = Build(10);
    EXPECT_TRUE(ListsOf(*scene->tree, outerLayer->ID()).empty());
    // The solid two levels down takes the place of the unrolled layer: below it comes order 0, the
    // solid gets 1, and the layer above it gets 2. Neither the unrolled layers nor the inner light
    // use up a number.
    EXPECT_EQ(OrderValue(*ListsOf(*scene->tree, before->ID()).at(0)), 0);
    EXPECT_EQ(OrderValue(*ListsOf(*scene->tree, innerSolid->ID()).at(0)), 1);
    EXPECT_EQ(OrderValue(*ListsOf(*scene->tree, after->ID()).at(0)), 2);
    (void)innerLight;

    // A flat nested composition is one plane with a composition scene of its own; outside the nested
    // composition's frames it shows placeholder 1, transparent.
    const auto flat = Nested(inner, LayerDimensions::Dimensions2D, 0);
    scene = Build(10);
    auto lists = ListsOf(*scene->tree, flat->ID());
    ASSERT_EQ(lists.size(), 1u);
    const auto nestedScene = std::dynamic_pointer_cast<CompositionLayerMaterial>(MaterialPtrOf(*lists[0]));
    ASSERT_TRUE(nestedScene);
    EXPECT_EQ(nestedScene->composition, inner);
    EXPECT_EQ(ListsOf(*nestedScene->tree, innerSolid->ID()).size(), 1u);
    // Frame 40 is still inside the flat layer, which ends at 100, but past the 30 frames of the
    // inner composition. The layer therefore keeps a list, with the placeholder as its material,
    // instead of vanishing like a layer that has ended.
    scene = Build(40);
    lists = ListsOf(*scene->tree, flat->ID());
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(InvalidMode(lists[0]), 1);
    EXPECT_EQ(lists[0]->textureEnv->color[3], 0.0f);
}

TEST_F(CompositionScene, MediaLayersWithoutAPicture) {
    // No file is ever written under this name, so the asset exists in the project but its media
    // does not. That is a different case from an asset the project does not know, though both show
    // placeholder 0.
    const auto missing = project->Media().CreateMediaAsset((folder / "gone.avi").wstring());
    AddAsset(missing);
    ASSERT_NE(missing->MediaFileStatus(), 0);
    const auto unreadable = Place(AssetLayer::Create(missing));
    unreadable->Animation().SetStaticValue(oxel::project::keys::kOpacity, 60.0f);
    const auto soundOnly = Place(AssetLayer::Create(Media("sound.avi", false, true)));
    const auto after = Solid();

    auto scene = Build(1);
    const auto lists = ListsOf(*scene->tree, unreadable->ID());
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(InvalidMode(lists[0]), 0);
    // The card keeps the layer's opacity, 60 percent as 0.6, unlike placeholder 1, which is shown
    // fully transparent.
    EXPECT_FLOAT_EQ(lists[0]->textureEnv->color[3], 0.6f);
    // The 300 x 300 offline card, centred on the composition.
    EXPECT_EQ(lists[0]->geometry.modelMatrices[0],
              KtMatrix44_32f::Translation(160, 120, 0) * KtMatrix44_32f::Translation(-150, -150, 0));
    // Sound without a picture is left out and takes no order.
    EXPECT_TRUE(ListsOf(*scene->tree, soundOnly->ID()).empty());
    // The unreadable layer holds order 0 and the sound layer between them none, so this one
    // follows directly with 1.
    EXPECT_EQ(OrderValue(*ListsOf(*scene->tree, after->ID()).at(0)), 1);
}

TEST_F(CompositionScene, AnAssetLayerWhoseAssetIsGoneShowsTheOfflineCard) {
    auto solid = SolidAsset::Create(L"Solid", {1, 0, 0, 1}, 40, 30, PAR_Square);
    const auto layer = Place(AssetLayer::Create(solid)); // never added to the project
    const auto lists = ListsOf(*Build()->tree, layer->ID());
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(InvalidMode(lists[0]), 0);
    // The width is that of the card, not the solid's 40, so nothing of the solid's own size is
    // used when the project cannot find it.
    EXPECT_EQ(MaterialOf(*lists[0])->width, 300);
}

TEST_F(CompositionScene, TextureEnvironmentOrdersAndListSettings) {
    const auto layer = Solid(0, 100, LayerDimensions::Plane3D);
    layer->Animation().SetStaticValue(oxel::project::keys::kOpacity, 40.0f);
    layer->SetAutoOrientation(AutoOrient::TowardsActiveCamera);
    layer->Animation().SetStaticValue(oxel::project::keys::kCastShadowsIfLayerDisabled, true);
    const auto flat = Solid();
    auto scene = Build();
    const auto list = ListsOf(*scene->tree, layer->ID()).at(0);
    EXPECT_EQ(list->textureEnv->mode, 3);
    // Opacity reaches only the fourth component, 40 percent as 0.4; the colour stays white, so the
    // environment does not tint the layer.
    EXPECT_EQ((std::vector<float>(list->textureEnv->color, list->textureEnv->color + 4)),
              (std::vector<float>{1, 1, 1, 0.4f}));
    EXPECT_EQ(list->textureEnv->percent, 0.0f);
    EXPECT_EQ(SortKind(*list), 1);
    EXPECT_EQ(SecondSetFlag(*list), 1);
    EXPECT_TRUE(list->castShadowsWhenHidden);
    EXPECT_TRUE(list->classifyByVertices);
    EXPECT_TRUE(list->properties->illuminated) << "the layer's own material properties";
    const auto flatList = ListsOf(*scene->tree, flat->ID()).at(0);
    // Flat layers and planes in space differ in their sort kind, 0 and 1, but share one count of
    // orders: the plane placed first has 0 and this one 1.
    EXPECT_EQ(SortKind(*flatList), 0);
    EXPECT_EQ(OrderValue(*flatList), 1);
    // A flat layer is centred on the composition before its own transform.
    EXPECT_EQ(flatList->geometry.modelMatrices[0], KtMatrix44_32f::Translation(160, 120, 0) *
                                                       flat->WorldTransformationAtTime(400, project, false));
}

TEST_F(CompositionScene, TheTopLayerComesLastSoThatItIsDrawnOverTheLayersBelow) {
    // Index 0 is the top of the stack (where Place puts a layer); lists are drawn in the order
    // they are handed out.
    const auto bottom = Solid();
    const auto top = Solid();
    ASSERT_EQ(composition->Layers()[0], top);
    auto camera = std::make_shared<Camera>();
    // The camera looks from z = 2000 at layers that share one plane. Distance cannot separate them
    // there, so the order has to come from the stack, in space just as for flat layers.
    auto frustum = std::make_shared<PerspectiveViewFrustum>(KtPoint3_32f(0, 0, 2000), 0, 0, 0, KtPoint3_32f(),
                                                            0.1f, 100000.0f, 1.5f, 1.0f);
    frustum->UpdateProjection();
    camera->frustum = frustum;
    for (const LayerDimensions dimensions : {LayerDimensions::Dimensions2D, LayerDimensions::Plane3D}) {
        SCOPED_TRACE(int(dimensions));
        top->SetDimensions(dimensions);
        bottom->SetDimensions(dimensions);
        const auto scene = Build();
        PrimitiveGroups groups;
        scene->tree->CollectPrimitives(camera, true, false, RenderPassType::Draw, groups);
        std::vector<KtID> drawn;
        for (const auto& group : groups)
            for (const auto& list : group)
                drawn.push_back(list->OwnerID());
        EXPECT_EQ(drawn, (std::vector<KtID>{bottom->ID(), top->ID()})) << "flat, and coplanar in space";
    }
    // A grade applies to what lies below it, which is drawn before it.
    const auto grade = Place(GradeLayer::Create(L"Grade", 40, 30));
    const auto scene = Build();
    PrimitiveGroups groups;
    scene->tree->CollectPrimitives(camera, true, false, RenderPassType::Draw, groups);
    ASSERT_FALSE(groups.IsEmpty());
    ASSERT_FALSE(groups[groups.Count() - 1].IsEmpty());
    EXPECT_EQ(groups[groups.Count() - 1].Items().back()->OwnerID(), grade->ID());
}

TEST_F(CompositionScene, CameraShadowMapsAndAnEmptyComposition) {
    // A composition without layers still gives a scene, with an empty tree and no camera, so code
    // that uses a scene cannot count on a camera being there.
    auto scene = Build();
    EXPECT_FALSE(scene->camera);
    EXPECT_FALSE(scene->ownCamera);
    EXPECT_TRUE(scene->tree->nodes.empty());
    EXPECT_EQ(scene->tree->lastMaterialKind, PrimitiveTree::NoVisible3DKind);
    EXPECT_EQ((std::vector<int>{scene->shadowMaps->maximumMaps, scene->shadowMaps->mapWidth,
                                scene->shadowMaps->mapHeight}),
              (std::vector<int>{50, 2048, 2048}));
    EXPECT_EQ(scene->kind, 0);
    EXPECT_EQ(scene->width, 320);

    // The camera layer is active from frame 5 up to 50. Frame 10 gets it as the scene's own
    // camera, and frame 60 has none again.
    const auto camera = Place(CameraLayer::Create(L"Camera", 0, 1080, 100, 0), 5, 50);
    scene = Build(10);
    ASSERT_TRUE(scene->camera);
    EXPECT_TRUE(scene->ownCamera);
    EXPECT_FALSE(Build(60)->camera) << "the camera layer has ended";
    EXPECT_TRUE(scene->CameraAtOffset(40));
    (void)camera;

    // Times: frame 10 at 29.97 fps is 333 ms.
    auto slow = NewComposition(L"Slow", 64, 64, 100, 29.97);
    // 10 * 1000 / 29.97 is about 333.67, so the time in milliseconds is cut off and not rounded,
    // which would give 334.
    EXPECT_EQ(CompositionLayerMaterial::Create(slow, project, 29.97, 10, 0, settings, 0)->pluginInts[0], 333);
    slow->Settings().SetWidth(0);
    // A composition without width gives a null scene, so a caller has to test the result before
    // using it.
    EXPECT_FALSE(CompositionLayerMaterial::Create(slow, project, 29.97, 10, 0, settings, 0));
}

TEST_F(CompositionScene, ACompositionThatContainsItselfShowsThePlaceholder) {
    auto other = NewComposition(L"Other", 80, 60);
    // With no target given, the layer goes into the very composition it shows, which is the
    // shortest possible loop. The path through the other composition closes only one level further
    // down.
    const auto self = Nested(composition, LayerDimensions::Dimensions2D);
    const auto unrolledSelf = Nested(composition, LayerDimensions::Unrolled3D);
    const auto intoOther = Nested(other, LayerDimensions::Dimensions2D);
    const auto backHere = Nested(composition, LayerDimensions::Unrolled3D, 0, other);

    auto scene = Build();
    // An unrolled layer normally has no list under its own ID, since its content joins the tree in
    // its place. When the loop is refused it gets one, so that the placeholder has somewhere to
    // appear.
    for (const auto& layer : {self, unrolledSelf}) {
        const auto lists = ListsOf(*scene->tree, layer->ID());
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(InvalidMode(lists[0]), 0);
    }
    // Through another composition: that one is built, and its way back is the placeholder.
    const auto otherScene = std::dynamic_pointer_cast<CompositionLayerMaterial>(
        MaterialPtrOf(*ListsOf(*scene->tree, intoOther->ID()).at(0)));
    ASSERT_TRUE(otherScene);
    const auto back = ListsOf(*otherScene->tree, backHere->ID());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(InvalidMode(back[0]), 0);
}

// A chain of compositions, each holding the next, far deeper than a scene is built: built on a worker
// thread with the default stack, the walk stops at the limit with the loop's placeholder and says so
// once, flat or unrolled.
TEST_F(CompositionScene, NestingBeyondTheLimitShowsThePlaceholderOnAWorkerThread) {
    constexpr int depth = 10000;
    // The limit is read from the class, but the message is compared with the literal text for 64
    // levels, so a change of the constant has to be made in that text too.
    constexpr auto limit = static_cast<int>(CompositionLayerMaterial::MaxNestingDepth);
    for (const LayerDimensions dimensions : {LayerDimensions::Dimensions2D, LayerDimensions::Unrolled3D}) {
        std::vector<CompositionAssetPtr> chain{NewComposition(L"Level", 320, 240)};
        std::vector<AssetLayerPtr> links;
        for (int i = 1; i < depth; ++i) {
            chain.push_back(NewComposition(L"Level", 320, 240));
            // The link with index i lies in chain[i] and shows chain[i + 1]: the first pass pushes
            // chain[1] and puts links[0] into chain[0]. The walk down the levels below relies on
            // this pairing.
            links.push_back(Nested(chain.back(), dimensions, 0, chain[chain.size() - 2]));
        }
        Solid(0, 100, LayerDimensions::Plane3D, chain.back());

        CompositionLayerMaterialPtr scene;
        ::testing::internal::CaptureStderr();
        std::thread worker([&] { scene = Build(10, chain.front()); });
        worker.join();
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(scene);
        // One line break means one message. A walk that reported the limit again at every level on
        // its way back would print many.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("deeper than 64 levels"), std::string::npos) << said;

        // Levels 0 to limit - 1 are built; the layer that would enter the next shows placeholder 0.
        auto level = scene;
        // With a limit of 64 the loop runs over links 0 to 62 and, for flat layers, ends in the
        // scene of chain[63], the last one built. Its layer links[63] would enter chain[64] and
        // shows the placeholder. Unrolled levels all share the outermost tree, so level never
        // moves and the links passed on the way must have no list of their own.
        for (int i = 0; i < limit - 1; ++i) {
            const auto lists = ListsOf(*level->tree, links[i]->ID());
            if (dimensions == LayerDimensions::Unrolled3D) {
                ASSERT_TRUE(lists.empty()) << i;
                continue;
            }
            ASSERT_EQ(lists.size(), 1u) << i;
            level = std::dynamic_pointer_cast<CompositionLayerMaterial>(MaterialPtrOf(*lists[0]));
            ASSERT_TRUE(level) << i;
            ASSERT_EQ(level->composition, chain[i + 1]);
        }
        const auto last = ListsOf(*level->tree, links[limit - 1]->ID());
        ASSERT_EQ(last.size(), 1u) << static_cast<int>(dimensions);
        EXPECT_EQ(InvalidMode(last[0]), 0);
        // In the flat run the scenes are held one inside the other through the materials of their
        // lists, so letting go of the outermost one goes down through the levels as well. It is
        // therefore done on a worker's stack, like the build.
        std::thread releaser([&] { scene.reset(); });
        releaser.join();
    }
}

// Checks how a node sorts lists against the plane of its splitter: in front, behind, in the plane,
// or cut in two when a list reaches across it.
TEST_F(CompositionScene, FirstSetInsertionOfA3DNode) {
    // A scene of one plane at z = 0: the node the others are sorted into.
    auto node = std::make_shared<PrimitiveTreeNode3D>();
    // The corners run along x first and then along y, the order in which the geometry is built
    // into a 2 by 2 grid. The last argument selects whether the list is classified by its
    // vertices.
    const auto square = [](float z, float size, bool byVertices) {
        std::vector<KtPoint3_32f> corners = {KtPoint3_32f(-size, -size, z), KtPoint3_32f(size, -size, z),
                                             KtPoint3_32f(-size, size, z), KtPoint3_32f(size, size, z)};
        const LayerGeometry geometry =
            BuildLayerGeometry(0, corners, KtMatrix44_32f(), {KtMatrix44_32f()}, 0);
        return std::make_shared<TriangleList>(0, geometry, 1, nullptr, nullptr, KtID::Generate(),
                                              std::make_shared<MaterialProperties>(), false, true, false, 0,
                                              0, byVertices, nullptr, std::vector<ClipPlanePtr>{});
    };
    // Without a splitter, lists stay in the first front list.
    const auto first = square(5, 1, true);
    node->InsertFirstSet(first);
    EXPECT_EQ(node->frontList, TriangleListVector{first});

    node = std::make_shared<PrimitiveTreeNode3D>(square(0, 1, true));
    // This square and the next enclose the tolerance for lying in the plane: a distance of 0.0005
    // still counts as coplanar, 0.002 is already in front.
    const auto nearPlane = square(0.0005f, 1, false);
    const auto inFront = square(0.002f, 1, false);
    // Its edges are only 0.002 long, so their cross product is about 0.000004 and gives no usable
    // normal. At z = 3 it would belong in front, yet the checks below find it in neither list:
    // such a list is dropped.
    const auto faint = square(3, 0.001f, true);
    ASSERT_TRUE(faint->geometry.coordGenerator->Normal().IsTiny());
    node->InsertFirstSet(nearPlane);
    node->InsertFirstSet(inFront);
    node->InsertFirstSet(faint);
    EXPECT_EQ(node->coplanarList, TriangleListVector{nearPlane});
    EXPECT_EQ(node->frontList, TriangleListVector{inFront});
    // Straddling and classified by vertices: cut into both sides.
    auto standing = square(0, 1, true);
    // Swapping y and z stands the square upright: its corners now reach from z = -1 to z = 1, so
    // it crosses the splitter at z = 0.
    for (auto& c : standing->geometry.corners)
        std::swap(c.y, c.z);
    // The generator was made for the square lying flat and supplies the normal, so it is made anew
    // from the swapped corners to keep both describing the same plane.
    standing->geometry.coordGenerator = std::make_shared<AffineCoordGenerator>(
        2, 2, 2,
        std::array<KtPoint3_32f, 4>{standing->geometry.corners[0], standing->geometry.corners[1],
                                    standing->geometry.corners[2], standing->geometry.corners[3]},
        std::array<kcore::matl::KtPoint2_32f, 4>{});
    node->InsertFirstSet(standing);
    // The front list now holds the square at 0.002 and the upper half of the cut one; the back
    // list holds the lower half alone.
    EXPECT_EQ(node->frontList.size(), 2u);
    EXPECT_EQ(node->backList.size(), 1u);
}

namespace {

// Adds a renderer to the scene tests. The project helpers of the other fixture are not available
// here, so the test sets up composition, asset and layer by hand.
class CompositionSceneOnGl : public materialtest::RendererTest {};

} // namespace

TEST_F(CompositionSceneOnGl, ASolidLayerIsBuiltAndItsListDrawsTheSolid) {
    auto project = std::make_shared<Project>();
    // No preset is used, so the size and rate are set explicitly before any scene is built; the
    // expected corners follow from 64 by 32.
    auto composition = CompositionAsset::Create(L"Shot", AudioVideoSettings::Preset_None, 50);
    composition->Settings().SetWidth(64);
    composition->Settings().SetHeight(32);
    composition->Settings().SetFrameRate(25);
    project->Assets().AddAsset(composition);
    auto solid = SolidAsset::Create(L"Solid", {0, 0, 1, 1}, 16, 8, PAR_Square);
    project->Assets().AddAsset(solid);
    auto layer = AssetLayer::Create(solid);
    layer->SetParentComposition(composition);
    layer->SetStartFrame(0);
    layer->SetEndFrame(50);
    composition->AddLayer(layer);

    const auto scene =
        CompositionLayerMaterial::Create(composition, project, 25, 3, 0, renderer->renderSettings, 0);
    ASSERT_TRUE(scene);
    const auto lists = ListsOf(*scene->tree, layer->ID());
    ASSERT_EQ(lists.size(), 1u);
    // The flat list covers the solid centred on the composition.
    EXPECT_EQ(Positions(*lists[0])[0], KtPoint3_32f(24, 12, 0));
    EXPECT_EQ(Positions(*lists[0])[3], KtPoint3_32f(40, 20, 0));
    const auto material = std::dynamic_pointer_cast<SolidLayerMaterial>(MaterialPtrOf(*lists[0]));
    ASSERT_TRUE(material);
    EXPECT_EQ(material->Color(), (kcore::KtColorRGBA_32f{0, 0, 1, 1}));

    // The renderer's grid joins the scene's tree for a free view, and a collection for a camera hands
    // out the layer in its flat run and the grid in the 3D run after it.
    renderer->renderSettings->worldAxes = true;
    UpdateWorldGrid(scene, *renderer);
    auto camera = std::make_shared<Camera>();
    auto frustum = std::make_shared<PerspectiveViewFrustum>(KtPoint3_32f(0, 500, 2000), 0, 0, 0,
                                                            KtPoint3_32f(), 0.1f, 100000.0f, 1.5f, 1.0f);
    frustum->UpdateProjection();
    camera->frustum = frustum;
    PrimitiveGroups groups;
    scene->tree->CollectPrimitives(camera, true, false, RenderPassType::Draw, groups);
    // The count is checked before the groups are indexed. The first must hold the solid's list and
    // nothing else, so a grid line that slipped into the flat run would fail here.
    ASSERT_EQ(groups.Count(), 2u);
    EXPECT_EQ(groups[0].Items(), TriangleListVector{lists[0]});
    ASSERT_FALSE(groups[1].IsEmpty());
    for (const auto& list : groups[1].Items())
        EXPECT_EQ(MaterialOf(*list)->kind, WorldGridMaterialKind);
}
