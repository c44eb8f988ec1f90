// The road of a viewer drag to one undo step over a real composite shot and the real command
// processor (checked by undoing), the typed reads of a modifier, the tracking areas, and the
// animations of particle colliders.

#include <viewer/CompositionViewModel.h>
#include <viewer/Control.h>
#include <viewer/ControlFactory.h>
#include <viewer/ControlManager.h>
#include <viewer/PropertyEdits.h>

#include "CompositionTestKit.h"
#include "RenderEngine.h"
#include "SinglePane.h"

#include <model/CommandProcessor.h>

#include <project/PropertyKeys.h>
#include <pyrel/Deflector.h>
#include <pyrel/Force.h>

#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

using namespace comptest;
using namespace oxel::ui::viewer;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector2_32f;
using kcore::matl::KtVector3_32f;

// The shot comes from a second base, so test bodies reach its layers, model and tracker as plain
// members, and gtest builds a new fixture for each case. The undo stack is not a member: it
// belongs to the command processor's instance, and Stack() fetches it from there.
class EditRoadTest : public ::testing::Test, public ShotFixture {
protected:
    EditRoadTest() {
        Start();
        apptest::UseEngine(document, project);
        viewertest::AddSinglePane(shot->ViewerPanelState());
        viewModel = std::make_shared<CompositionViewModel>(model, 0, nullptr);
        manager = std::make_unique<ControlManager>(viewModel);
    }
    // A selected control of the layer that edits its "position".
    ControlPtr Mover(const project::LayerPtr& layer) {
        // The control gets a bare pointer to the manager, while the manager's list shares
        // ownership of the control. A ControlPtr held by a test body ends before the fixture does,
        // so that pointer stays good.
        auto control =
            std::make_shared<Control>(manager.get(), TimelineObject::Create(layer), ControlPlain, 6);
        control->Select(true);
        // The edit functions below are given a key and the manager, not a control, so a control
        // takes part in a drag through the modifier it holds for that key.
        control->PropertyModifiers().push_back(
            control->Animation()->MakePropertyModifier(project::keys::kPosition, viewModel->Delegate()));
        manager->TopLevelControls().push_back(control);
        manager->Register(control);
        return control;
    }
    // Reads the stored value, not one evaluated at a time. A flat layer also stores its position
    // as a 3D point; a value of another kind would make boost::get throw.
    static KtPoint3_32f PositionOf(const project::LayerPtr& layer) {
        return boost::get<KtPoint3_32f>(layer->Animation().StaticValue(project::keys::kPosition));
    }
    QUndoStack& Stack() { return *common::CommandProcessor::Instance().GetUndoStack(); }

    std::shared_ptr<CompositionViewModel> viewModel;
    // Declared after the view model it is built from, so it is destroyed first.
    std::unique_ptr<ControlManager> manager;
};

// Both controls edit the same layer. Two steps of (5, -2) must give (+10, -4); if each control
// moved the layer for itself, the result would be (+20, -8).
TEST_F(EditRoadTest, ADragIsOneUndoStepAndAClickNone) {
    Mover(grade);
    // A second control of the same object: the object still moves once per step.
    Mover(grade);
    const KtPoint3_32f start = PositionOf(grade);

    // Begin and commit with no step between them is what a click amounts to. The count of 0 also
    // shows that the case starts from an empty stack.
    BeginPropertyModifiers(project::keys::kPosition, 0, *manager);
    CommitPropertyModifiers(project::keys::kPosition, "Edit position", *manager);
    EXPECT_EQ(Stack().count(), 0) << "a click changes nothing";

    BeginPropertyModifiers(project::keys::kPosition, 0, *manager);
    // The arguments are increments since the last call, not the distance from where the drag
    // began: the second, equal call adds another (5, -2). The large spatial vector would show at
    // once if the flat layer took it by mistake.
    TranslatePositionModifiers(KtVector2_32f(5, -2), KtVector3_32f(100, 100, 100), 0, *manager);
    TranslatePositionModifiers(KtVector2_32f(5, -2), KtVector3_32f(100, 100, 100), 0, *manager);
    EXPECT_EQ(PositionOf(grade), KtPoint3_32f(start.x + 10, start.y - 4, start.z))
        << "a flat layer moves by the flat step and keeps its depth";
    CommitPropertyModifiers(project::keys::kPosition, "Edit position", *manager);
    // Stops the case on a wrong count, since the text, undo and redo below all speak of this one
    // entry.
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit position"));
    Stack().undo();
    EXPECT_EQ(PositionOf(grade), start);
    // The redo shows that the command keeps the end value as well as the start value.
    Stack().redo();
    EXPECT_EQ(PositionOf(grade), KtPoint3_32f(start.x + 10, start.y - 4, start.z));
}

// One translate call carries both steps and the layer's dimensions decide which is used: the grade
// takes (1, 2) and keeps its depth, the asset takes (3, 4, 5). A single undo must then bring both
// layers back.
TEST_F(EditRoadTest, FlatAndSpatialLayersMoveByTheirOwnStepsInOneUndoStep) {
    asset->SetDimensions(project::LayerDimensions::Plane3D);
    Mover(grade);
    Mover(asset);
    const KtPoint3_32f flat = PositionOf(grade);
    const KtPoint3_32f spatial = PositionOf(asset);
    BeginPropertyModifiers(project::keys::kPosition, 0, *manager);
    TranslatePositionModifiers(KtVector2_32f(1, 2), KtVector3_32f(3, 4, 5), 0, *manager);
    CommitPropertyModifiers(project::keys::kPosition, "Edit position", *manager);
    EXPECT_EQ(PositionOf(grade), KtPoint3_32f(flat.x + 1, flat.y + 2, flat.z));
    EXPECT_EQ(PositionOf(asset), KtPoint3_32f(spatial.x + 3, spatial.y + 4, spatial.z + 5));
    ASSERT_EQ(Stack().count(), 1);
    Stack().undo();
    EXPECT_EQ(PositionOf(grade), flat);
    EXPECT_EQ(PositionOf(asset), spatial);
}

// Reads are strict about the stored kind. A 3D point is not cut down to a 2D one, nor taken for a
// scale; the mismatch throws, so a caller that is unsure asks HoldsPoint2D first.
TEST_F(EditRoadTest, TypedReadsRefuseOtherKinds) {
    const ControlPtr control = Mover(grade);
    const PropertyModifier& position = *control->PropertyModifiers()[0];
    EXPECT_FALSE(HoldsPoint2D(position));
    EXPECT_EQ(Point3DAt(position, 0), PositionOf(grade));
    EXPECT_THROW(Point2DAt(position, 0), boost::bad_get);
    EXPECT_THROW(ScaleAt(position, 0), boost::bad_get);
    // Made for the read alone and not added to the control. An untouched layer's scale equals a
    // default Scale3D, and the same value must come back through the animation itself.
    const auto scale =
        control->Animation()->MakePropertyModifier(project::keys::kScale, viewModel->Delegate());
    EXPECT_EQ(ScaleAt(*scale, 0), project::Scale3D{});
    EXPECT_EQ(control->Animation()->ScaleAtTime(project::keys::kScale, nullptr, nullptr), project::Scale3D{});
    EXPECT_THROW(control->Animation()->Point2DAtTime(project::keys::kScale, nullptr, nullptr),
                 boost::bad_get);

    const project::PathPointPtr point = mask0->PathPoints()[1];
    EXPECT_EQ(StaticPoint2D(point->Animation(), project::keys::kPosition), KtPoint2_32f(10, 5));
    EXPECT_EQ(KeyFramePoint2D(project::KeyFrame(0, KtPoint2_32f(1, 2))), KtPoint2_32f(1, 2));
    // The key frame holds a float, so reading it as a point throws instead of giving a made-up
    // point.
    EXPECT_THROW(KeyFramePoint2D(project::KeyFrame(0, 1.0f)), boost::bad_get);
}

TEST_F(EditRoadTest, TrackingAreasAndTheirReset) {
    const project::TrackingPointPtr primary = tracker->PrimaryTrackingPoint();
    primary->Animation().SetStaticValue(project::keys::kFeaturePosition, KtPoint2_32f(10, 20));
    primary->Animation().SetStaticValue(project::keys::kFeatureDimensions, KtPoint2_32f(4, 6));
    primary->Animation().SetStaticValue(project::keys::kSearchPosition, KtPoint2_32f(1, 1));
    primary->Animation().SetStaticValue(project::keys::kSearchDimensions, KtPoint2_32f(10, 10));
    // The position is the centre of the area: (10, 20) with size (4, 6) spans x 8 to 12 and y 17
    // to 23. Corners run (min, min), (max, min), (max, max), (min, max), and the comparison
    // depends on that order.
    EXPECT_EQ(FeatureAreaCorners(0, primary),
              (std::vector<KtPoint2_32f>{{8, 17}, {12, 17}, {12, 23}, {8, 23}}));
    // The search area is centred on its own position, not on the feature's: (1, 1) with size (10,
    // 10) spans -4 to 6 both ways, while an offset from the feature would centre it on (11, 21).
    EXPECT_EQ(SearchAreaCorners(0, primary), (std::vector<KtPoint2_32f>{{-4, -4}, {6, -4}, {6, 6}, {-4, 6}}));

    // The areas follow the size of the layer's picture: a solid whose size the cases set.
    const project::LayerPtr sized = project::AssetLayer::Create(plane);
    const auto reset = [&](const project::TrackingPointPtr& point) {
        // The reset writes several properties, and the transaction joins them into one undo step.
        // It closes as the lambda returns, so the step is on the stack before the case counts it.
        const common::ScopedTransaction transaction(QStringLiteral("Reset Tracking Point"));
        ResetTrackingPointAreas(0, point, sized, viewModel->Delegate());
    };
    const auto area = [](const project::TrackingPointPtr& point, const char* key) {
        return boost::get<KtPoint2_32f>(point->Animation().StaticValue(key));
    };
    // Features are 30 wide and searches 60 unless the picture is too small: width 50 cuts the
    // search to 50, width 20 cuts both to 20. The secondary point sits 30 to the right, or as far
    // as half the width less half the feature allows: 25 - 15 = 10, and 10 - 10 = 0.
    const struct {
        int width, height;
        float feature, search, secondaryX;
    } sizes[] = {{1920, 1080, 30, 60, 30}, {50, 200, 30, 50, 10}, {20, 100, 20, 20, 0}};
    for (const auto& c : sizes) {
        plane->SetWidth(c.width);
        plane->SetHeight(c.height);
        // Cleared after the size is set and before the resets, so the count of 2 covers this row's
        // two resets alone.
        Stack().clear();
        reset(primary);
        EXPECT_EQ(area(primary, project::keys::kFeaturePosition), KtPoint2_32f(0, 0));
        EXPECT_EQ(area(primary, project::keys::kFeatureDimensions), KtPoint2_32f(c.feature, c.feature))
            << c.width;
        EXPECT_EQ(area(primary, project::keys::kSearchPosition), KtPoint2_32f(0, 0));
        EXPECT_EQ(area(primary, project::keys::kSearchDimensions), KtPoint2_32f(c.search, c.search))
            << c.width;
        reset(tracker->SecondaryTrackingPoint());
        EXPECT_EQ(area(tracker->SecondaryTrackingPoint(), project::keys::kFeaturePosition),
                  KtPoint2_32f(c.secondaryX, 0))
            << c.width;
        EXPECT_EQ(Stack().count(), 2) << "one step per reset";
    }
    // The last row left two steps, the secondary point's on top of the primary's, so it takes two
    // undos to reach the primary. Its search size returns from 20 to the 50 of the row before,
    // since clearing the stack did not touch the values.
    Stack().undo();
    Stack().undo();
    EXPECT_EQ(area(primary, project::keys::kSearchDimensions), KtPoint2_32f(50, 50))
        << "back to the reset before";
}

// Builds its own ShotFixture because EditRoadTest calls Start() in its constructor, while here the
// particle layer, the box and the field are put in place before Start().
TEST(ParticleAnimations, CollidersAreAnimatedByTheirShape) {
    ShotFixture f;
    ParticleShot particles(f);
    const pyrel::DeflectorPtr box = pyrel::Deflector::Create(pyrel::Collider::Cuboid);
    box->SetParentID(particles.effect->ID());
    particles.particles->AddDeflector(box);
    const pyrel::ForcePtr field =
        pyrel::Force::Create(pyrel::Collider::Cuboid, pyrel::ForceStrategy::Directional);
    field->SetParentID(particles.effect->ID());
    particles.particles->AddForce(field);
    f.Start();
    apptest::UseEngine(f.document, f.project);
    viewertest::AddSinglePane(f.shot->ViewerPanelState());
    particles.layer->SetEndFrame(250);
    const auto viewModel = std::make_shared<CompositionViewModel>(f.model, 0, nullptr);

    // A collider that cannot be tied to a layer gives a null animation rather than an exception,
    // so callers have to test the result.
    EXPECT_EQ(CreateObjectAnimation(TimelineObject::Create(particles.deflector->Shape(), 1705), viewModel),
              nullptr)
        << "a layer collider without a layer";
    EXPECT_EQ(CreateObjectAnimation(TimelineObject::Create(particles.force->Shape(), 1706), viewModel),
              nullptr)
        << "a global collider";

    // The box and its layer get different offsets, so a mix-up of own and parent transformation
    // would show.
    box->Shape()->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(10, 20, 30));
    particles.layer->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(100, 0, 0));
    // Both shapes are cuboids; the owner type passed in tells them apart, 1705 giving data type
    // 1800 and 1706 giving 1801.
    const struct {
        pyrel::ColliderPtr collider;
        int owner;
        int dataType;
    } cases[] = {{box->Shape(), 1705, 1800}, {field->Shape(), 1706, 1801}};
    for (const auto& c : cases) {
        const auto animation = CreateObjectAnimation(TimelineObject::Create(c.collider, c.owner), viewModel);
        // Asserted, not expected, because the lines below dereference the animation.
        ASSERT_TRUE(animation) << c.dataType;
        EXPECT_NE(dynamic_cast<ColliderAnimation*>(animation.get()), nullptr);
        EXPECT_EQ(animation->Object()->DataType(), c.dataType);
        EXPECT_EQ(animation->Dimensions(), 1);
        EXPECT_EQ(animation->Width(), 0);
        EXPECT_TRUE(animation->IsActive());
        // The parent stands on the left, so a point goes through the collider's own transformation
        // first and the layer's second.
        EXPECT_EQ(animation->WorldTransformation(),
                  animation->ParentTransformation() * animation->Transformation());
        EXPECT_EQ(animation->ParentTransformation(),
                  particles.layer->TransformationAtTime(animation->Time(), f.project, true));
    }
    const auto boxAnimation = CreateObjectAnimation(TimelineObject::Create(box->Shape(), 1705), viewModel);
    // Follows the shape's origin through both stages: its own transformation takes (0, 0, 0) to
    // (10, 20, 30), and the layer's takes that point to the world centre.
    const KtPoint3_32f centre =
        kcore::matl::TransformPoint3(boxAnimation->WorldTransformation(), KtPoint3_32f(0, 0, 0));
    EXPECT_EQ(kcore::matl::TransformPoint3(boxAnimation->Transformation(), KtPoint3_32f(0, 0, 0)),
              KtPoint3_32f(10, 20, 30));
    EXPECT_EQ(centre,
              kcore::matl::TransformPoint3(boxAnimation->ParentTransformation(), KtPoint3_32f(10, 20, 30)));
    // Hidden after the animation was made, so IsActive() has to look at the layer when asked and
    // not keep an answer from its creation.
    particles.layer->SetVisible(false);
    EXPECT_FALSE(boxAnimation->IsActive()) << "with its effect layer";
}

} // namespace
