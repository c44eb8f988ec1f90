// Make Composite Shot: what the new shot holds, what takes the converted layers' place, their
// parents and children across the two shots, the timing when the footage runs at another rate,
// and the one undo step both ways.

#include "CompositionTestKit.h"

#include <composition/CompositeShotConversion.h>

#include <model/CommandProcessor.h>

#include <project/Project.h>
#include <project/PropertyKeys.h>

#include <stdexcept>

namespace comptest {
namespace {

using namespace composition;
using project::LayerPtr;

// Each test sets up the fixture's shot by hand, starts it, then converts layers and looks at both
// sides: the shot they left and the shot that was made. Most go through Convert, so undo and redo
// are checked along the way.
class CompositeShotTest : public testing::Test {
protected:
    QStringList State() const {
        QStringList lines = ShotState(f.shot);
        // The asset count is part of the compared state because the new shot is also an asset of
        // the project. An undo that put the layers back but left the asset behind would otherwise
        // pass.
        lines << QStringLiteral("assets %1").arg(f.project->Assets().All().Count());
        return lines;
    }
    // Converts in one step, checks it undone and redone, and gives the new shot.
    project::CompositionAssetPtr Convert(const QList<KtID>& ids, int source, int attributes) {
        // The state is written out as text before, after and inside the new shot, so one
        // comparison of lists covers a whole undo or redo. The shot's own content needs a list of
        // its own, as State() reads f.shot and just counts the assets.
        const QStringList before = State();
        const int steps = Stack().index();
        const project::CompositionAssetPtr shot =
            ConvertLayersToComposition(f.model, f.shot, ids, QStringLiteral("Inner"), source, attributes);
        EXPECT_EQ(Stack().index(), steps + 1);
        // The undo index counts the steps done so far, so the old index is also the position of
        // the step just pushed.
        EXPECT_EQ(Stack().text(steps), QStringLiteral("Make Composite Shot"));
        const QStringList after = State();
        const QStringList inside = ShotState(shot);
        Stack().undo();
        EXPECT_EQ(State(), before);
        Stack().redo();
        EXPECT_EQ(State(), after);
        EXPECT_EQ(ShotState(shot), inside);
        // The conversion is in force again when this returns. A test that converts the same layer
        // a second time has to undo first.
        return shot;
    }
    // Finds the layer that stands for the given shot by its asset ID, or gives null if no layer
    // shows it. The type is tested first, which is what makes the static cast valid.
    LayerPtr ShotLayer(const project::CompositionAssetPtr& shot) const {
        for (const LayerPtr& layer : f.shot->Layers())
            if (layer->Type() == project::LayerType::AssetLayer &&
                static_cast<const project::AssetLayer&>(*layer).AssetID() == shot->ID())
                return layer;
        return nullptr;
    }

    ShotFixture f;
};

TEST_F(CompositeShotTest, SeveralLayersMoveInStackOrderKeepingOnlyTheLinksAmongThemselves) {
    const project::GradeLayerPtr outside = project::GradeLayer::Create(L"Outside", 10, 10);
    outside->SetParentComposition(f.shot);
    f.shot->AddLayer(outside);
    // The parent chain runs outside, grade, asset, camera. With grade and asset converted, the
    // middle link lies wholly inside the new shot, and the other two cross its edge, one at either
    // end.
    f.grade->SetParentLayer(f.asset);
    outside->SetParentLayer(f.grade);
    f.asset->SetParentLayer(f.camera);
    f.Start();
    // The IDs are passed with the grade first, while the asset lies above it in the shot. The
    // order found inside must come from the stack and not from this list.
    const project::CompositionAssetPtr shot = Convert({f.grade->ID(), f.asset->ID()}, 1001, 1002);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Settings().FrameCount(), 250);
    ASSERT_EQ(shot->Layers().Count(), 2u);
    const LayerPtr a = shot->Layers()[0];
    const LayerPtr g = shot->Layers()[1];
    EXPECT_EQ(a->Name(), f.asset->Name());
    EXPECT_NE(a->ID(), f.asset->ID());
    EXPECT_EQ(g->Name(), f.grade->Name());
    EXPECT_NE(g->ID(), f.grade->ID());
    // The grade follows the asset's copy; the asset's parent stayed outside.
    EXPECT_EQ(g->ParentLayerID(), a->ID());
    EXPECT_TRUE(a->ParentLayerID().IsNull());
    // The new layer takes the first converted position; the child left outside loses its parent.
    ASSERT_EQ(f.shot->Layers().Count(), 3u);
    // Four layers less two converted plus the new one make three. The asset was at index 0, so the
    // new layer stands there, and the camera and the outside layer close up behind it.
    const LayerPtr shotLayer = f.shot->Layers()[0];
    EXPECT_EQ(shotLayer, ShotLayer(shot));
    EXPECT_EQ(shotLayer->StartFrame(), 0);
    EXPECT_EQ(shotLayer->EndFrame(), 250);
    EXPECT_EQ(f.shot->Layers()[1], f.camera);
    EXPECT_EQ(f.shot->Layers()[2], outside);
    EXPECT_TRUE(outside->ParentLayerID().IsNull());
    EXPECT_TRUE(f.project->Assets().GetByID(shot->ID()));
}

TEST_F(CompositeShotTest, OneLayerMovesWithItsAttributesOrLeavesThemOnTheNewLayer) {
    f.asset->SetDimensions(project::LayerDimensions::Plane3D);
    f.asset->SetEndFrame(100);
    f.asset->SetStartFrame(20);
    f.camera->SetEndFrame(250);
    f.camera->SetStartFrame(0);
    f.grade->SetParentLayer(f.asset);
    f.shot->SetCurrentTimeIndicator(30);
    f.Start();
    {
        SCOPED_TRACE("move with the layer");
        const project::CompositionAssetPtr shot = Convert({f.asset->ID()}, 1001, 1002);
        // The layer runs from 20 to 100, so the new shot is 80 frames long. Inside, the copy is
        // shifted to run from 0 to 80, while the new layer outside keeps 20 to 100.
        EXPECT_EQ(shot->Settings().FrameCount(), 80);
        // The layer is 3D: the shot's camera comes along, as a copy.
        ASSERT_EQ(shot->Layers().Count(), 2u);
        const LayerPtr camera = shot->Layers()[0];
        EXPECT_EQ(camera->Type(), project::LayerType::CameraLayer);
        EXPECT_NE(camera->ID(), f.camera->ID());
        // The original camera runs to 250; its copy ends with the new shot.
        EXPECT_EQ(camera->EndFrame(), 80);
        const auto copy = std::static_pointer_cast<project::AssetLayer>(shot->Layers()[1]);
        EXPECT_EQ(copy->StartFrame(), 0);
        EXPECT_EQ(copy->EndFrame(), 80);
        EXPECT_EQ(copy->Dimensions(), project::LayerDimensions::Plane3D);
        EXPECT_EQ(copy->Masks().Count(), 2u);
        EXPECT_EQ(copy->Effects().Count(), 1u);
        const LayerPtr shotLayer = ShotLayer(shot);
        ASSERT_TRUE(shotLayer);
        EXPECT_EQ(shotLayer->StartFrame(), 20);
        EXPECT_EQ(shotLayer->EndFrame(), 100);
        EXPECT_EQ(shotLayer->Dimensions(), project::LayerDimensions::Dimensions2D);
        // The converted layer's child follows the new layer.
        EXPECT_EQ(f.grade->ParentLayerID(), shotLayer->ID());
        // Takes the asset back into the shot, so that the next block converts the same layer from
        // the same start.
        Stack().undo();
        EXPECT_EQ(f.grade->ParentLayerID(), f.asset->ID());
    }
    {
        SCOPED_TRACE("leave here");
        const project::CompositionAssetPtr shot = Convert({f.asset->ID()}, 1001, 1003);
        // With the attributes left outside, the copy is 2D and no camera is brought along, hence
        // one layer where the first block had two.
        ASSERT_EQ(shot->Layers().Count(), 1u);
        const auto copy = std::static_pointer_cast<project::AssetLayer>(shot->Layers()[0]);
        EXPECT_EQ(copy->Dimensions(), project::LayerDimensions::Dimensions2D);
        EXPECT_TRUE(copy->Masks().IsEmpty());
        EXPECT_TRUE(copy->Effects().IsEmpty());
        EXPECT_TRUE(copy->Animation().IsStatic(project::keys::kOpacity));
        // The new layer carries what stayed here, as copies of its own.
        const auto shotLayer = std::static_pointer_cast<project::AssetLayer>(ShotLayer(shot));
        ASSERT_TRUE(shotLayer);
        EXPECT_EQ(shotLayer->Dimensions(), project::LayerDimensions::Plane3D);
        EXPECT_TRUE(shotLayer->Animation().KeyFrames(project::keys::kOpacity).Exists(400));
        ASSERT_EQ(shotLayer->Masks().Count(), 2u);
        EXPECT_NE(shotLayer->Masks()[0]->ID(), f.mask0->ID());
        // The copied masks and effects must name the new layer as their parent; a copied parent ID
        // would still point at the converted layer.
        EXPECT_EQ(shotLayer->Masks()[0]->ParentLayerID(), shotLayer->ID());
        ASSERT_EQ(shotLayer->Effects().Count(), 1u);
        EXPECT_NE(shotLayer->Effects()[0]->ID(), f.effect->ID());
        EXPECT_EQ(shotLayer->Effects()[0]->ParentID(), shotLayer->ID());
        // The converted layer keeps its own, which the undo brings back.
        EXPECT_EQ(f.asset->Masks()[0], f.mask0);
        EXPECT_EQ(f.asset->Effects()[0], f.effect);
    }
}

TEST_F(CompositeShotTest, ANestedShotAtAnotherRateRescalesTheLayerOnlyWhenItGivesTheSettings) {
    f.shot->Settings().SetFrameRate(50.0);
    const project::CompositionAssetPtr footage =
        project::CompositionAsset::Create(L"Footage", project::AudioVideoSettings::Preset_PAL, 50);
    footage->Settings().SetFrameRate(25.0);
    f.project->Assets().AddAsset(footage);
    const project::AssetLayerPtr layer = project::AssetLayer::Create(footage);
    layer->SetParentComposition(f.shot);
    f.shot->AddLayer(layer);
    layer->SetStartFrame(10);
    layer->SetEndFrame(60);
    f.Start();
    // The ratio is the footage's rate over the shot's, 25 / 50 = 0.5. A grade has no footage with
    // a rate of its own and gives 1.
    EXPECT_DOUBLE_EQ(FrameRateRatio(f.model, layer), 0.5);
    EXPECT_DOUBLE_EQ(FrameRateRatio(f.model, f.grade), 1.0);
    // The layer covers 10 to 60, which is 50 frames of the shot. Source 1000 takes the footage's
    // settings, so 50 * 0.5 = 25 frames at 25; source 1001 takes the shot's, so it stays 50 frames
    // at 50.
    const struct {
        int source;
        double rate;
        int frames, end;
    } cases[] = {{1000, 25.0, 25, 25}, {1001, 50.0, 50, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const project::CompositionAssetPtr shot = Convert({layer->ID()}, c.source, 1002);
        EXPECT_DOUBLE_EQ(shot->Settings().FrameRate(), c.rate);
        EXPECT_EQ(shot->Settings().FrameCount(), c.frames);
        EXPECT_EQ(shot->OutPoint(), c.frames);
        ASSERT_EQ(shot->Layers().Count(), 1u);
        EXPECT_EQ(shot->Layers()[0]->StartFrame(), 0);
        EXPECT_EQ(shot->Layers()[0]->EndFrame(), c.end);
        // The new layer counts in frames of the outer shot, so its range is the same in both
        // cases.
        EXPECT_EQ(ShotLayer(shot)->StartFrame(), 10);
        EXPECT_EQ(ShotLayer(shot)->EndFrame(), 60);
        Stack().undo();
    }
}

TEST_F(CompositeShotTest, TheProposedNameRoundingAndAnUnknownLayerThatChangesNothing) {
    f.Start();
    // The project holds the fixture's shot and one more.
    f.project->Assets().AddAsset(
        project::CompositionAsset::Create(L"Other", project::AudioVideoSettings::Preset_PAL, 10));
    EXPECT_EQ(ProposedCompositeShotName(f.model, {f.asset->ID()}), QStringLiteral("Plane Composite Shot"));
    // Several layers have no single name to build on, so a number is used: the project holds two
    // shots, and the proposal is one more. A single layer lends its own name, as above.
    EXPECT_EQ(ProposedCompositeShotName(f.model, {f.asset->ID(), f.grade->ID()}),
              QStringLiteral("Composite Shot 3"));
    const QStringList before = State();
    // The first ID is good and the second is unknown. The call has to fail before it moves
    // anything, since the shot and the undo stack are expected untouched afterwards.
    EXPECT_EQ(ErrorOf<std::domain_error>([&] {
                  ConvertLayersToComposition(f.model, f.shot, {f.asset->ID(), KtID::Generate()},
                                             QStringLiteral("Inner"), 1001, 1002);
              }),
              "item id not cached");
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Stack().count(), 0);
    // Halves go away from zero on both sides. Adding 0.5 and taking the floor would turn -2.5 into
    // -2, and rounding halves to even would turn 2.5 into 2.
    const std::pair<double, int> rounding[] = {{2.5, 3}, {-2.5, -3}, {2.49, 2}, {-0.5, -1}, {40.0, 40}};
    for (const auto& [value, expected] : rounding)
        EXPECT_EQ(RoundHalfAway(value), expected) << value;
}

} // namespace
} // namespace comptest
