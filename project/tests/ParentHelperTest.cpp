/*
 * Checks that ParentHelper can change a layer's parent without moving the layer in the world.
 * Parent and RemoveParent rewrite the child's position, scale and rotation to suit the new parent.
 * The tests read those values back and, through Place, compare where a point of the content lands
 * before and after, which is why Place is first called ahead of the change. The remaining tests
 * cover parents whose matrix has no inverse, layers that lack a property, and links that would
 * form a loop.
 */
#include <project/testing/LayerTestSupport.h>

#include <project/AssetLayer.h>
#include <project/ParentHelper.h>
#include <project/PointLayer.h>

#include <boost/variant/get.hpp>

using namespace layertest;

namespace {
class Parenting : public LayerFixture {
protected:
    std::shared_ptr<PointLayer> Point(const KtPoint3_32f& position = KtPoint3_32f(0, 0, 0)) {
        auto layer = Add(PointLayer::Create(L"p"));
        layer->Animation().SetStaticValue("position", position);
        return layer;
    }

    static KtPoint3_32f Position(const AbstractLayer& layer) {
        return boost::get<KtPoint3_32f>(layer.Animation().StaticValue("position"));
    }
    static Scale3D ScaleOf(const AbstractLayer& layer) {
        return boost::get<Scale3D>(layer.Animation().StaticValue("scale"));
    }
    static float RotationZ(const AbstractLayer& layer) {
        return boost::get<float>(layer.Animation().StaticValue("rotationZ"));
    }

    // Where a point of the layer's own content lands in the world.
    KtPoint3_32f Place(const AbstractLayer& layer, const KtPoint3_32f& point, int time = 0) {
        // The world matrix takes in the parent chain, so equal results before and after a change
        // of parent mean the layer stayed where it was, whatever its own values became.
        return kcore::matl::TransformPoint3(layer.WorldTransformationAtTime(time, project, true), point);
    }
};

void ExpectPointNear(const KtPoint3_32f& actual, const KtPoint3_32f& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

TEST_F(Parenting, APositionMovesIntoTheParentsSpace) {
    auto parent = Point(KtPoint3_32f(40, 20, 0));
    auto child = Point(KtPoint3_32f(100, 50, 0));
    ParentHelper::Parent(project, 0, parent, child);
    EXPECT_EQ(child->ParentLayerID(), parent->ID());
    ExpectPointNear(Position(*child), KtPoint3_32f(60, 30, 0));
    EXPECT_EQ(ScaleOf(*child), (Scale3D{100, 100, 100}));
    EXPECT_NEAR(RotationZ(*child), 0.0f, 1e-5f);

    // Animated positions keep their shape: every key shifts by the same amount.
    auto keyed = Point();
    keyed->Animation().SetKeyFrame("position", 0, KtPoint3_32f(100, 50, 0));
    keyed->Animation().SetKeyFrame("position", 1000, KtPoint3_32f(200, 50, 0));
    // The shift is taken at the parenting time 0, where 100 becomes 60, and applied to the later
    // key too: 200 - 40 = 160.
    ParentHelper::Parent(project, 0, parent, keyed);
    ExpectPointNear(boost::get<KtPoint3_32f>(keyed->Animation().KeyFrames("position").At(0).Value()),
                    KtPoint3_32f(60, 30, 0));
    ExpectPointNear(boost::get<KtPoint3_32f>(keyed->Animation().KeyFrames("position").At(1000).Value()),
                    KtPoint3_32f(160, 30, 0));
    EXPECT_TRUE(keyed->Animation().KeyFrames("position").At(1000).SpatialChanged());
}

TEST_F(Parenting, ScaleAndRotationCompensateTheParentAndComeBackOnRemoval) {
    auto parent = Point(KtPoint3_32f(300, 200, 0));
    parent->Animation().SetStaticValue("scale", Scale3D{200, 200, 100});
    parent->Animation().SetStaticValue("rotationZ", 90.0f);
    auto child = Point(KtPoint3_32f(100, 50, 0));
    child->Animation().SetStaticValue("rotationZ", 25.0f);
    // A corner away from the layer's origin is used because the origin alone would not show a
    // wrong scale or rotation.
    const KtPoint3_32f corner(10, 10, 0);
    const KtPoint3_32f before = Place(*child, corner);

    ParentHelper::Parent(project, 0, parent, child);
    const Scale3D parented = ScaleOf(*child);
    // The parent doubles x and y, so the child's 100 becomes 50 there; z is unscaled and stays
    // 100. The angle becomes 25 - 90 = -65.
    EXPECT_NEAR(parented.X, 50, 1e-3);
    EXPECT_NEAR(parented.Y, 50, 1e-3);
    EXPECT_NEAR(parented.Z, 100, 1e-3);
    EXPECT_NEAR(RotationZ(*child), 25.0f - 90.0f, 1e-3f);
    ExpectPointNear(Place(*child, corner), before);

    // Removal runs the same compensation the other way: 50 doubled is 100 again, and -65 + 90
    // gives back 25.
    ParentHelper::RemoveParent(project, 0, child);
    EXPECT_FALSE(child->HasParentLayer());
    const Scale3D restored = ScaleOf(*child);
    EXPECT_NEAR(restored.X, 100, 1e-3);
    EXPECT_NEAR(restored.Y, 100, 1e-3);
    EXPECT_NEAR(RotationZ(*child), 25.0f, 1e-3f);
    ExpectPointNear(Position(*child), KtPoint3_32f(100, 50, 0));
}

TEST_F(Parenting, NewAnglesComeBackNormalised) {
    auto parent = Point();
    auto child = Point();
    child->Animation().SetStaticValue("rotationZ", 400.0f);
    ParentHelper::Parent(project, 0, parent, child);
    // 400 - 360 = 40 although the parent does not turn at all: the angle is normalised as it is
    // rewritten. The -65 in the test above stays negative.
    EXPECT_NEAR(RotationZ(*child), 40.0f, 1e-3f);
}

TEST_F(Parenting, AnimatedScaleStretchesEveryKeyAndAZeroScaleKeepsItsKeys) {
    auto parent = Point();
    parent->Animation().SetStaticValue("scale", Scale3D{200, 100, 100});
    auto child = Point();
    child->Animation().SetKeyFrame("scale", 0, Scale3D{100, 100, 100});
    child->Animation().SetKeyFrame("scale", 1000, Scale3D{50, 80, 100});
    ParentHelper::Parent(project, 0, parent, child);
    const KeyFrameList& keys = child->Animation().KeyFrames("scale");
    // The factor per axis is 100 / 200 = 0.5 for x and 1 for y, so the x keys 100 and 50 become 50
    // and 25 while the y key stays 80.
    EXPECT_NEAR(boost::get<Scale3D>(keys.At(0).Value()).X, 50, 1e-3);
    EXPECT_NEAR(boost::get<Scale3D>(keys.At(1000).Value()).X, 25, 1e-3);
    EXPECT_NEAR(boost::get<Scale3D>(keys.At(1000).Value()).Y, 80, 1e-3);

    // At the parenting time the x scale is 0; with an unscaled parent every x key stays as it was.
    auto plain = Point();
    auto flat = Point();
    // A factor computed as new over old scale has no value when the old one is 0; the later key
    // staying 50 shows that no such factor reached it.
    flat->Animation().SetKeyFrame("scale", 0, Scale3D{0, 100, 100});
    flat->Animation().SetKeyFrame("scale", 1000, Scale3D{50, 100, 100});
    ParentHelper::Parent(project, 0, plain, flat);
    EXPECT_NEAR(boost::get<Scale3D>(flat->Animation().KeyFrames("scale").At(1000).Value()).X, 50, 1e-3);
    EXPECT_NEAR(boost::get<Scale3D>(flat->Animation().KeyFrames("scale").At(0).Value()).X, 0, 1e-9);
}

TEST_F(Parenting, AThreeDimensionalChildChangesOnlyItsOrientation) {
    auto parent = Point(KtPoint3_32f(0, 0, 100));
    parent->SetDimensions(LayerDimensions::Plane3D);
    parent->Animation().SetStaticValue("orientation", Orientation3D{0, 30, 0});
    auto child = Point(KtPoint3_32f(10, 20, 30));
    child->SetDimensions(LayerDimensions::Plane3D);
    child->Animation().SetStaticValue("orientation", Orientation3D{10, 0, 0});
    child->Animation().SetStaticValue("rotationZ", 15.0f);
    child->Animation().SetStaticValue("rotationX", 5.0f);
    const KtPoint3_32f probe(7, -3, 2);
    const KtPoint3_32f before = Place(*child, probe);

    // For a 3D child the parent's turn goes into the orientation, so rotationX and rotationZ keep
    // their own values, unlike the rotationZ of a 2D child.
    ParentHelper::Parent(project, 0, parent, child);
    EXPECT_EQ(RotationZ(*child), 15.0f);
    EXPECT_EQ(boost::get<float>(child->Animation().StaticValue("rotationX")), 5.0f);
    ExpectPointNear(Place(*child, probe), before);

    // Removing the parent takes the old parent's turn into the orientation.
    ParentHelper::RemoveParent(project, 0, child);
    const Orientation3D back = boost::get<Orientation3D>(child->Animation().StaticValue("orientation"));
    EXPECT_NEAR(back.X, 10.0f, 1e-3f);
    EXPECT_NEAR(back.Y, 0.0f, 1e-3f);
    EXPECT_NEAR(back.Z, 0.0f, 1e-3f);
    ExpectPointNear(Place(*child, probe), before);
}

TEST_F(Parenting, ASingularParentChangesNothingButTheLink) {
    auto parent = Point(KtPoint3_32f(5, 5, 0));
    parent->Animation().SetStaticValue("scale", Scale3D{0, 100, 100}); // parenting matrices are invertible
    auto flatParent = std::make_shared<ProbeLayer>();
    flatParent->transformation = S(0, 1, 1); // a kind whose passed-on matrix is singular
    Add(flatParent);
    auto child = Point(KtPoint3_32f(100, 50, 0));
    child->Animation().SetStaticValue("rotationZ", 12.0f);
    // A singular matrix has no inverse, so no compensating values can be found; the link is set
    // and the child's own values stay.
    ParentHelper::Parent(project, 0, flatParent, child);
    EXPECT_EQ(child->ParentLayerID(), flatParent->ID());
    EXPECT_EQ(Position(*child), KtPoint3_32f(100, 50, 0));
    EXPECT_EQ(ScaleOf(*child), (Scale3D{100, 100, 100}));
    EXPECT_EQ(RotationZ(*child), 12.0f);

    // A zero scale becomes 0.00001 in parenting matrices: the child is still placed.
    ParentHelper::Parent(project, 0, parent, child);
    EXPECT_EQ(child->ParentLayerID(), parent->ID());
    EXPECT_NE(Position(*child), KtPoint3_32f(100, 50, 0));
}

TEST_F(Parenting, LayersWithoutPositionOrParentAreHandled) {
    // No "position": straight to scale and rotation.
    auto bare = std::make_shared<ProbeLayer>();
    bare->Animation().CreateProperty("rotationZ", 30.0f, PropertyManager::Animatable);
    Add(bare);
    auto parent = Point();
    parent->Animation().SetStaticValue("rotationZ", 10.0f);
    bare->alignment = KtMatrix44_32f();
    // The probe's matrix is set by hand to agree with its rotationZ of 30; under a parent turned
    // by 10 the property becomes 20.
    bare->transformation = RzDeg(30);
    ParentHelper::Parent(project, 0, parent, bare);
    EXPECT_NEAR(boost::get<float>(bare->Animation().StaticValue("rotationZ")), 20.0f, 1e-3f);

    // Removing a parent that is not in the composition: the 3D child's own orientation stays.
    auto child = Point(KtPoint3_32f(1, 2, 3));
    child->SetDimensions(LayerDimensions::Plane3D);
    child->Animation().SetStaticValue("orientation", Orientation3D{20, 0, 0});
    // The id belongs to no layer and the link is set directly, so no compensation was made
    // earlier; removal clears the link and leaves the values.
    child->SetParentLayer(KtID::Generate());
    ParentHelper::RemoveParent(project, 0, child);
    EXPECT_FALSE(child->HasParentLayer());
    EXPECT_NEAR(boost::get<Orientation3D>(child->Animation().StaticValue("orientation")).X, 20.0f, 1e-3f);
    ExpectPointNear(Position(*child), KtPoint3_32f(1, 2, 3));
}

TEST_F(Parenting, ParentingThatWouldLoopIsRefusedBeforeAnyChange) {
    auto a = Point(KtPoint3_32f(1, 1, 0));
    auto b = Point(KtPoint3_32f(2, 2, 0));
    ParentHelper::Parent(project, 0, a, b);
    const KtPoint3_32f kept = Position(*a);
    // b already hangs under a, so the opposite link would close a loop. The check has to come
    // before values are rewritten, or a would lose its position without gaining a parent.
    EXPECT_THROW(ParentHelper::Parent(project, 0, b, a), std::invalid_argument);
    EXPECT_THROW(ParentHelper::Parent(project, 0, a, a), std::invalid_argument);
    EXPECT_FALSE(a->HasParentLayer());
    EXPECT_EQ(Position(*a), kept);
}

TEST_F(Parenting, ANonSquarePixelLayerWithAnAnchorStaysInPlace) {
    auto nested = CompositionAsset::Create(L"ntsc", AudioVideoSettings::Preset_None, 10);
    nested->Settings().SetWidth(720);
    nested->Settings().SetHeight(480);
    nested->Settings().SetPixelAspectRatio(PAR_NTSC);
    project->Assets().AddAsset(nested);
    auto layer = Add(AssetLayer::Create(nested));
    layer->Animation().SetStaticValue("anchorPoint", KtPoint3_32f(100, 0, 0));
    layer->Animation().SetStaticValue("position", KtPoint3_32f(320, 240, 0));
    // The parent sits at zero without turn or scaling, so the child's position must stay 320, 240;
    // a shift would mean that the anchor or the pixel ratio had been worked into it.
    auto parent = Point();
    // The anchor lies 100 away from this corner in x, so where the corner lands depends on the
    // anchor and on the pixel ratio.
    const KtPoint3_32f corner(0, 0, 0);
    const KtPoint3_32f before = Place(*layer, corner);

    ParentHelper::Parent(project, 0, parent, layer);
    ExpectPointNear(Position(*layer), KtPoint3_32f(320, 240, 0));
    ExpectPointNear(Place(*layer, corner), before);
}
