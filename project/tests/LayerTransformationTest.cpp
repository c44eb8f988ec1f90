#include <project/testing/LayerTestSupport.h>

#include <project/LayerHelper.h>
#include <project/PointLayer.h>
#include <project/TransformationHelper.h>

#include <boost/variant/get.hpp>

#include <cmath>

using namespace layertest;
using kcore::matl::KtVector3_32f;

namespace {
class Transformation : public LayerFixture {
protected:
    std::shared_ptr<PointLayer> Point(LayerDimensions dimensions = LayerDimensions::Dimensions2D) {
        auto layer = Add(PointLayer::Create(L"p"));
        layer->SetDimensions(dimensions);
        return layer;
    }
};

PropertyManagerPtr Aim(const KtPoint3_32f& position, const KtPoint3_32f& target) {
    PropertyManagerPtr manager = PropertyManager::Create();
    manager->CreateSpatialProperty("position", position, PropertyManager::Animatable);
    manager->CreateSpatialProperty("target", target, PropertyManager::Animatable);
    return manager;
}

bool AllFinite(const KtMatrix44_32f& m) {
    for (float element : m.Elements())
        if (!std::isfinite(element))
            return false;
    return true;
}
} // namespace

TEST_F(Transformation, ScaleIsTheDiagonalOfThePercentagesWithAnInvertibleZero) {
    auto layer = Point();
    const struct {
        Scale3D scale;
        bool invertible;
        float x, y, z;
    } cases[] = {
        {{100, 100, 100}, false, 1, 1, 1},        {{50, 200, 100}, false, 0.5f, 2, 1},
        {{0, 100, 100}, false, 0, 1, 1},          {{0, 100, 100}, true, 0.00001f, 1, 1},
        {{100, -0.0, 100}, true, 1, 0.00001f, 1}, // -0 counts as zero
        {{1e-9, 100, 100}, true, 1e-11f, 1, 1},   // small values stay
    };
    for (const auto& c : cases) {
        layer->Animation().SetStaticValue("scale", c.scale);
        ExpectMatrixNear(TransformationHelper::Scale(layer.get(), project, 0, c.invertible), S(c.x, c.y, c.z),
                         1e-12f);
    }
}

TEST_F(Transformation, RotationNegatesTheAnglesAndAppliesOrientationFirst) {
    auto flat = Point();
    flat->Animation().SetStaticValue("rotationZ", 90.0f);
    flat->Animation().SetStaticValue("rotationX", 45.0f); // a 2D layer reads only rotationZ
    const KtMatrix44_32f rz = TransformationHelper::Rotation(flat.get(), project, 0);
    EXPECT_NEAR(rz[0], 0.0f, 1e-6f);
    EXPECT_NEAR(rz[1], 1.0f, 1e-6f);
    EXPECT_NEAR(rz[4], -1.0f, 1e-6f);
    EXPECT_NEAR(rz[5], 0.0f, 1e-6f);

    auto solid = Point(LayerDimensions::Plane3D);
    solid->Animation().SetStaticValue("orientation", Orientation3D{90, 0, 0});
    const KtMatrix44_32f fromOrientation = TransformationHelper::Rotation(solid.get(), project, 0);
    solid->Animation().SetStaticValue("orientation", Orientation3D{0, 0, 0});
    solid->Animation().SetStaticValue("rotationX", 90.0f);
    ExpectMatrixNear(fromOrientation, TransformationHelper::Rotation(solid.get(), project, 0), 1e-6f);
    ExpectMatrixNear(fromOrientation, RxDeg(90), 1e-6f);

    solid->Animation().SetStaticValue("orientation", Orientation3D{0, 0, 30});
    solid->Animation().SetStaticValue("rotationX", 45.0f);
    const KtMatrix44_32f combined = TransformationHelper::Rotation(solid.get(), project, 0);
    ExpectMatrixNear(combined, RzDeg(30) * RxDeg(45), 1e-6f);
    // The reverse order is a different turn (element 2 is 0 there, about 0.35 here).
    EXPECT_GT(std::fabs(combined[2] - (RxDeg(45) * RzDeg(30))[2]), 0.3f);

    // A 2D layer needs none of the 3D properties at all.
    auto bare = std::make_shared<ProbeLayer>();
    bare->Animation().CreateProperty("rotationZ", 10.0f, PropertyManager::Animatable);
    Add(bare);
    ExpectMatrixNear(TransformationHelper::Rotation(bare.get(), project, 0), RzDeg(10), 1e-6f);
}

TEST_F(Transformation, WorldRotationComposesTheParentsAtTheirOwnTime) {
    auto parent = Point();
    auto child = Point();
    parent->Animation().SetStaticValue("rotationZ", 10.0f);
    child->Animation().SetStaticValue("rotationZ", 20.0f);
    ExpectMatrixNear(TransformationHelper::WorldRotation(child.get(), project, 0), RzDeg(20), 1e-6f);
    child->SetParentLayer(parent);
    ExpectMatrixNear(TransformationHelper::WorldRotation(child.get(), project, 0), RzDeg(30), 1e-6f);

    // The parent animates from 0 to 90 degrees over its first second and starts 5 frames later.
    parent->SetStartFrame(5);
    parent->Animation().SetKeyFrame("rotationZ", 0, 0.0f);
    parent->Animation().SetKeyFrame("rotationZ", 1000, 90.0f);
    // Child time 400 ms is frame 10, the parent's 200 ms: 18 degrees.
    ExpectMatrixNear(TransformationHelper::WorldRotation(child.get(), project, 400), RzDeg(38), 1e-5f);
}

TEST_F(Transformation, AValueOfAnotherKindIsRefused) {
    auto layer = Point();
    layer->Animation().SetStaticValue("rotationZ", 10.0); // a double, not a float
    EXPECT_THROW(TransformationHelper::Rotation(layer.get(), project, 0), boost::bad_get);
    layer->Animation().SetStaticValue("scale", 1.0f);
    EXPECT_THROW(TransformationHelper::Scale(layer.get(), project, 0, false), boost::bad_get);
}

TEST(AutoOrientation, OnlyModeFourTurnsTowardsTheTarget) {
    // Modes other than 4 read nothing: an empty manager would throw if they did.
    const PropertyManagerPtr empty = PropertyManager::Create();
    for (int mode : {0, 1, 2, 3})
        EXPECT_EQ(AutoOrientationMatrix(mode, *empty, 0), KtMatrix44_32f());
    // A manager without "target" (an asset layer read with mode 4) is not turned.
    PropertyManagerPtr noTarget = PropertyManager::Create();
    noTarget->CreateProperty("position", KtPoint3_32f(1, 2, 3), PropertyManager::Animatable);
    EXPECT_EQ(AutoOrientationMatrix(4, *noTarget, 0), KtMatrix44_32f());

    // Looking down -z already: no turn.
    ExpectMatrixNear(AutoOrientationMatrix(4, *Aim({0, 0, 0}, {0, 0, -100}), 0), KtMatrix44_32f(), 1e-6f);
    // Equal points within the relative tolerance: no turn.
    EXPECT_EQ(AutoOrientationMatrix(4, *Aim({1000, 0, 0}, {1000.005f, 0, 0}), 0), KtMatrix44_32f());

    // The layer's -z axis is carried onto the direction of the target.
    const struct {
        KtPoint3_32f position, target;
    } cases[] = {{{0, 0, 500}, {0, 0, 0}},
                 {{10, 20, 30}, {110, -80, 30}},
                 {{0, 0, 0}, {0, 100, 0}},
                 {{0, 0, 0}, {0, -100, 0}}};
    for (const auto& c : cases) {
        const KtMatrix44_32f m = AutoOrientationMatrix(4, *Aim(c.position, c.target), 0);
        EXPECT_TRUE(AllFinite(m));
        KtVector3_32f direction(c.target.x - c.position.x, c.target.y - c.position.y,
                                c.target.z - c.position.z);
        direction.Normalise();
        const KtPoint3_32f minusZ = kcore::matl::TransformPoint3(m, KtPoint3_32f(0, 0, -1));
        EXPECT_NEAR(minusZ.x, direction.x, 1e-5f);
        EXPECT_NEAR(minusZ.y, direction.y, 1e-5f);
        EXPECT_NEAR(minusZ.z, direction.z, 1e-5f);
    }
}

TEST(AlignToMotion, TurnsTheYAxisOntoTheMotionAboutThePivot) {
    const KtPoint3_32f pivot(50, 50, 0);
    const KtMatrix44_32f now = T(100, 0, 0);
    // At rest, or moving along its own y axis: no turn.
    EXPECT_EQ(AlignToMotionMatrix(pivot, now, now), KtMatrix44_32f());
    EXPECT_EQ(AlignToMotionMatrix(pivot, now, T(100, 7, 0)), KtMatrix44_32f());

    // Moving along +x with y up: a quarter turn about -z, about the pivot's world position.
    const KtMatrix44_32f turn = AlignToMotionMatrix(pivot, now, T(110, 0, 0));
    ExpectMatrixNear(turn, T(150, 50, 0) * RzDeg(90) * T(-150, -50, 0), 1e-4f);
    const KtPoint3_32f y = kcore::matl::TransformPoint3(turn * now, KtPoint3_32f(50, 51, 0));
    EXPECT_NEAR(y.x, 151.0f, 1e-3f);
    EXPECT_NEAR(y.y, 50.0f, 1e-3f);

    // Moving straight against y: a half turn that still carries y onto the motion, without NaN.
    const KtMatrix44_32f back = AlignToMotionMatrix(pivot, now, T(100, -5, 0));
    EXPECT_TRUE(AllFinite(back));
    KtVector3_32f up(0, 1, 0);
    kcore::matl::RotateDirection(back * now, up);
    EXPECT_NEAR(up.y, -1.0f, 1e-5f);
    const KtPoint3_32f fixed = kcore::matl::TransformPoint3(back, KtPoint3_32f(150, 50, 0));
    EXPECT_NEAR(fixed.x, 150.0f, 1e-3f);
    EXPECT_NEAR(fixed.y, 50.0f, 1e-3f);
}

TEST(LayerMasks, WriteAndReadTheMasksElement) {
    QDomDocument doc;
    QDomElement layer = doc.createElement(QStringLiteral("Layer"));
    doc.appendChild(layer);
    LayerHelper::SerializeMasks(&doc, &layer, MaskList());
    EXPECT_EQ(ChildTags(layer), std::vector<std::string>{"Masks"});
    EXPECT_TRUE(layer.firstChildElement().firstChildElement().isNull());

    MaskList masks{Mask::Create(L"one"), Mask::Create(L"two")};
    QDomDocument full;
    QDomElement holder = full.createElement(QStringLiteral("Layer"));
    full.appendChild(holder);
    LayerHelper::SerializeMasks(&full, &holder, masks);
    // Elements of other names among the masks are skipped.
    QDomElement list = holder.firstChildElement(QStringLiteral("Masks"));
    list.insertBefore(full.createElement(QStringLiteral("Note")), list.lastChild());

    MaskList read{Mask::Create(L"stale")};
    LayerHelper::DeserializeMasks(&holder, read);
    ASSERT_EQ(read.Count(), 2u);
    EXPECT_EQ(read[0]->Name(), L"one");
    EXPECT_EQ(read[1]->ID(), masks[1]->ID());

    LayerHelper::DeserializeMasks(&layer, read); // an empty "Masks"
    EXPECT_TRUE(read.IsEmpty());
    read.Append(Mask::Create(L"stale"));
    const QDomElement none = doc.createElement(QStringLiteral("Other"));
    LayerHelper::DeserializeMasks(&none, read); // no "Masks" at all
    EXPECT_TRUE(read.IsEmpty());
}
