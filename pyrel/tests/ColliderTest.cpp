// The cuboid and the layer collider: their faces at each update, the inside test and fall-off, the
// contact and swept-contact questions, and what the layer collider does without a usable layer.

#include "GeometryTestSupport.h"

#include <kcore/matl/KtMatrix.h>
#include <project/CameraLayer.h>
#include <project/LightLayer.h>
#include <project/PointLayer.h>
#include <project/PropertyKeys.h>

#include <boost/variant/get.hpp>

#include <cmath>

namespace pyreltest {
namespace {

using Access = PyrelGeometryTestAccess;
using kcore::matl::TransformPoint3;

// Makes a cuboid collider with its default properties. It has no faces yet, so a test has to call
// Initialize before asking about geometry. The default edge is 200, which puts the faces at 100 on
// either side of the centre.
ColliderPtr Box() {
    return Collider::Create(Collider::Cuboid);
}

// Starts a cuboid without project, composition or effect layer, since these tests place the box by
// its own properties alone. The call also works out the faces for the given time, so properties
// have to be set before it.
void Initialize(const ColliderPtr& collider, double time = 0.0) {
    collider->Initialize(nullptr, nullptr, nullptr, time);
}

// --- the cuboid collider -------------------------------------------------------------------------------

TEST(CuboidCollider, TheDefaultBoxInsideTestAndFallOff) {
    const ColliderPtr box = Box();
    EXPECT_EQ(box->Type(), Collider::Cuboid);
    // Before the first update there are no faces and no centre, wherever the box is.
    box->Animation().SetStaticValue("position", KtPoint3_32f(5, 5, 5));
    // With no faces there is nothing a point could be outside of, so even a point a million units
    // away counts as inside. The fall-off does not follow this rule and answers 0 in the same
    // state.
    EXPECT_TRUE(box->IsInside({1e6f, 0, 0}));
    EXPECT_EQ(box->FallOff({0, 0, 0}), 0.0f);
    EXPECT_EQ(box->Center(), KtPoint3_32f(0, 0, 0));
    // The sevens are markers. A question answered with no must leave both output arguments as they
    // were, which the comparisons after the three calls check.
    KtPoint3_32f point(7, 7, 7);
    KtVector3_32f normal(7, 7, 7);
    EXPECT_FALSE(box->Collision({0, 300, 0}, {0, 50, 0}, point, normal));
    EXPECT_FALSE(box->IsMasking({0, 300, 0}, {0, 50, 0}));
    EXPECT_FALSE(box->SweptCollision({0, 0, 0}, point, normal));
    EXPECT_EQ(point, KtPoint3_32f(7, 7, 7));
    EXPECT_EQ(normal, KtVector3_32f(7, 7, 7));
    Initialize(box);
    // The position was set before Initialize and shows up in the centre only now, so the centre is
    // a stored result of the update and not read from the properties on demand.
    ExpectNear(box->Center(), {5, 5, 5});
    box->Animation().SetStaticValue("position", KtPoint3_32f(0, 0, 0));

    // The changed position needs another Initialize, because the stored faces and centre still
    // describe the box at 5, 5, 5.
    Initialize(box);
    ExpectNear(box->Center(), {0, 0, 0});
    EXPECT_TRUE(box->IsInside({0, 0, 0}));
    // The inside test allows a small slack beyond a face: 0.005 past the face at 100 still counts
    // as inside, 0.02 past it does not.
    EXPECT_TRUE(box->IsInside({100.005f, 0, 0}));
    EXPECT_FALSE(box->IsInside({100.02f, 0, 0}));
    EXPECT_FALSE(box->IsInside({0, 0, -100.02f}));
    // The fall-off runs linearly from 1 at the centre to 0 at a face. At x = 50 the nearest face
    // is 50 away and the half size is 100, which gives 0.5.
    EXPECT_FLOAT_EQ(box->FallOff({0, 0, 0}), 1.0f);
    EXPECT_FLOAT_EQ(box->FallOff({50, 0, 0}), 0.5f);
    EXPECT_FLOAT_EQ(box->FallOff({0, -100, 0}), 0.0f);

    // One shape for the fall-off question: the change to the default properties, the point asked
    // about and the expected value. The text names the case when the check fails.
    struct Case {
        const char* what;
        std::function<void(PropertyManager&)> set;
        KtPoint3_32f at;
        float falloff;
    };
    const std::vector<Case> cases = {
        {"half scale: faces at 50, the centre still 1",
         [](PropertyManager& pm) {
             // Scale is given in percent, so 50 turns the half size of 100 into 50. The centre
             // still answers 1 because the distance to the face is divided by the scaled half
             // size.
             pm.SetStaticValue("scale", Scale3D{50, 50, 50});
         },
         {0, 0, 0},
         1.0f},
        {"half scale: half way to a face",
         [](PropertyManager& pm) {
             // The point at 25 is 25 away from the face at 50, and 25 / 50 gives 0.5. Dividing by
             // the unscaled half size of 100 would give 0.25.
             pm.SetStaticValue("scale", Scale3D{50, 50, 50});
         },
         {25, 0, 0},
         0.5f},
        {"flat box: the smallest half size counts",
         [](PropertyManager& pm) {
             // The half sizes become 200, 50 and 100. The point is 25 away from the top face, so
             // dividing by the smallest half size gives 25 / 50 = 0.5, where the other two would
             // give 0.125 or 0.25.
             pm.SetStaticValue("width", 400.0f);
             pm.SetStaticValue("height", 100.0f);
         },
         {0, 25, 0},
         0.5f},
        {"no volume", [](PropertyManager& pm) { pm.SetStaticValue("depth", 0.0f); }, {0, 0, 0}, 0.0f},
        {"mirrored",
         [](PropertyManager& pm) {
             // A negative scale on one axis mirrors the box. Its fall-off is then 0 even at the
             // centre, where the unmirrored box answers 1.
             pm.SetStaticValue("scale", Scale3D{-100, 100, 100});
         },
         {0, 0, 0},
         0.0f},
    };
    for (const Case& c : cases) {
        // Each case gets a new box, so no property set by an earlier case carries over. The change
        // has to come before Initialize, which builds the faces from it.
        const ColliderPtr shaped = Box();
        c.set(shaped->Animation());
        Initialize(shaped);
        EXPECT_FLOAT_EQ(shaped->FallOff(c.at), c.falloff) << c.what;
    }
    const ColliderPtr half = Box();
    half->Animation().SetStaticValue("scale", Scale3D{50, 50, 50});
    Initialize(half);
    // The margins of 0.005 and 0.02 are the same as for the box of half size 100, so the slack is
    // a fixed distance and does not shrink with the box.
    EXPECT_TRUE(half->IsInside({0, 50.005f, 0}));
    EXPECT_FALSE(half->IsInside({0, 50.02f, 0})) << "the faces lie at 50";

    const ColliderPtr flat = Box();
    flat->Animation().SetStaticValue("depth", 0.0f);
    Initialize(flat);
    // The last point lies 0.005 off the plane, within the slack that a box with volume grants. It
    // is refused all the same, so zero volume overrules the slack.
    for (const KtPoint3_32f& p :
         {KtPoint3_32f(0, 0, 0), KtPoint3_32f(50, -20, 0), KtPoint3_32f(0, 0, 0.005f)})
        EXPECT_FALSE(flat->IsInside(p)) << "a box without volume contains nothing";
    // The four faces round its edge have no area; the two z faces still bounce particles.
    EXPECT_FALSE(flat->Collision({0, 300, 0}, {0, -300, 0}, point, normal));
    EXPECT_FALSE(flat->IsMasking({0, 300, 0}, {0, -300, 0}));
    // With depth 0 both z faces lie in the plane z = 0 and look in opposite directions. A segment
    // running towards -z enters through the face that looks to +z, hence the normal 0, 0, 1.
    ASSERT_TRUE(flat->Collision({10, 20, 300}, {10, 20, -300}, point, normal));
    ExpectNear(point, {10, 20, 0});
    ExpectNear(normal, {0, 0, 1});
    EXPECT_TRUE(flat->IsMasking({10, 20, -300}, {10, 20, 300}));
}

TEST(CuboidCollider, TheTransformationPlacesTurnsAndScalesTheBox) {
    const ColliderPtr box = Box();
    PropertyManager& pm = box->Animation();
    pm.SetStaticValue("position", KtPoint3_32f(1, 2, 3));
    pm.SetStaticValue("rotationZ", 90.0f);
    pm.SetStaticValue("scale", Scale3D{200, 100, 100});
    Key(pm, "position", 10, KtPoint3_32f(1, 2, 3));
    // Between the keys at 10 and 20 x grows by 1 per time unit. At time 14 it is 1 + 4 = 5, while
    // an untruncated 14.9 would give 5.9.
    Key(pm, "position", 20, KtPoint3_32f(11, 2, 3));
    // Read at the truncated time: 14.9 is 14.
    const KtMatrix44_32f m = box->TransformationAtTime(nullptr, nullptr, 14.9);
    // The order is scale, then turn, then move. The local point 1, 0, 0 is stretched to 2, turned
    // by 90 degrees onto -y and moved by 5, 2, 3, which gives 5, 0, 3. Turning first would stretch
    // the wrong axis and give 5, 1, 3.
    ExpectNear(TransformPoint3(m, {1, 0, 0}), {5, 0, 3});
    ExpectNear(TransformPoint3(m, {0, 0, 0}), {5, 2, 3});

    // Orientation and rotation turn the local +y axis to world -z, and the faces follow: a box flat
    // along its own y is flat along world z.
    struct Turn {
        const char* key;
        PropertyValue value;
    };
    // The same quarter turn about x is given once through the orientation and once through the
    // rotation. Both have to lead to the same matrix and the same faces.
    for (const Turn& turn : {Turn{"orientation", Orientation3D{90, 0, 0}}, Turn{"rotationX", 90.0f}}) {
        const ColliderPtr turned = Box();
        turned->Animation().SetStaticValue(turn.key, turn.value);
        ExpectNear(TransformPoint3(turned->TransformationAtTime(nullptr, nullptr, 0), {0, 1, 0}), {0, 0, -1},
                   1e-6f);
        // A height of 20 leaves a half size of 10 along local y, which now points along world z.
        // So z = 5 is inside and z = 15 is not, while y = 90 is inside because the depth reaches
        // 100 there. Without the turn both answers would be reversed.
        turned->Animation().SetStaticValue("height", 20.0f);
        Initialize(turned);
        EXPECT_TRUE(turned->IsInside({0, 90, 5})) << turn.key;
        EXPECT_FALSE(turned->IsInside({0, 0, 15})) << turn.key;
    }
}

TEST(CuboidCollider, ParticlesEnteringCollideAndAMovingBoxSweepsThemAlong) {
    const ColliderPtr box = Box();
    Initialize(box, 0);
    KtPoint3_32f point;
    KtVector3_32f normal;
    ASSERT_TRUE(box->Collision({0, 300, 0}, {0, 50, 0}, point, normal));
    ExpectNear(point, {0, 100, 0});
    ExpectNear(normal, {0, 1, 0});
    // Collision counts only movement into the box, so that a particle already inside can get out.
    // IsMasking ignores the direction and answers yes for the same segment.
    EXPECT_FALSE(box->Collision({0, 50, 0}, {0, 300, 0}, point, normal)) << "leaving";
    EXPECT_TRUE(box->IsMasking({0, 50, 0}, {0, 300, 0}));
    // The first update has nothing to compare with; an update with nothing changed moves nothing.
    EXPECT_FALSE(box->SweptCollision({10, 110, 20}, point, normal));
    box->Update(nullptr, nullptr, 0);
    EXPECT_FALSE(box->SweptCollision({10, 110, 20}, point, normal));

    Key(box->Animation(), "position", 0, KtPoint3_32f(0, 0, 0));
    Key(box->Animation(), "position", 40, KtPoint3_32f(0, 30, 0));
    // The move by 30 carries the top face from y = 100 to y = 130. The point at 110 was in front
    // of the face before and is behind it now, so it is pushed up to 130; the point at 140 is
    // still in front.
    box->Update(nullptr, nullptr, 40);
    ExpectNear(box->Center(), {0, 30, 0});
    ASSERT_TRUE(box->SweptCollision({10, 110, 20}, point, normal));
    ExpectNear(point, {10, 130, 20});
    ExpectNear(normal, {0, 1, 0});
    EXPECT_FALSE(box->SweptCollision({10, 140, 20}, point, normal)) << "not reached";

    // A clone carries the working state, with its own identity and its own copy of the properties.
    box->SetParentID(KtID::Generate());
    const ColliderPtr clone = Access::Clone(*box);
    EXPECT_EQ(clone->Type(), Collider::Cuboid);
    EXPECT_NE(clone->ID(), box->ID());
    EXPECT_EQ(clone->ParentID(), box->ParentID());
    ExpectNear(clone->Center(), {0, 30, 0});
    KtPoint3_32f clonePoint;
    KtVector3_32f cloneNormal;
    // The clone has had no update of its own. It can answer only because the faces of the previous
    // update were copied along with the current ones, as a sweep needs both.
    ASSERT_TRUE(clone->SweptCollision({10, 110, 20}, clonePoint, cloneNormal));
    EXPECT_EQ(clonePoint, point);
    EXPECT_EQ(cloneNormal, normal);
    EXPECT_EQ(CanonicalText(clone->Animation().Serialize()), CanonicalText(box->Animation().Serialize()));
    // Writing to the clone and then finding the box's width still at its default of 200 shows that
    // the two do not share one set of properties.
    clone->Animation().SetStaticValue("width", 10.0f);
    EXPECT_EQ(boost::get<float>(box->Animation().StaticValue("width")), 200.0f);
}

// --- the layer collider --------------------------------------------------------------------------------

ColliderPtr LayerOf(const LayerPtr& layer) {
    // Makes a layer collider that refers to the layer by ID only; the layer itself is looked up at
    // Initialize. Without a layer a default KtID is stored, which stands for no layer chosen.
    ColliderPtr collider = Collider::Create(Collider::Layer);
    collider->Animation().SetStaticValue("layerID", layer ? layer->ID() : KtID());
    return collider;
}

// The layer's rectangle in the effect layer's space, computed as the collider must: c0..c3 and the
// front normal.
struct Rectangle {
    std::array<KtPoint3_32f, 4> corners;
    KtPoint3_32f centre;
    KtVector3_32f normal;
};

// Works out the expected rectangle from the layers' own matrices, so the tests do not compare the
// collider with itself. x, y, w and h describe the content rectangle in the layer's space, and t
// is a time of the effect layer.
Rectangle Expected(const CompositionFixture& f, const LayerPtr& layer, float x, float y, float w, float h,
                   int t) {
    // The product takes a point from the layer's space to the world and from there into the effect
    // layer's space. The inverse needs an effect layer matrix that is not singular, so callers ask
    // only for times at which this holds.
    KtMatrix44_32f m = f.effectLayer->WorldTransformationAtTime(t, f.project, false).Inverted();
    // Each layer has its own time, so t is converted before the layer's matrix is read. Using t
    // directly would be wrong for a layer whose time is offset from the effect layer's.
    m *= layer->WorldTransformationAtTime(f.effectLayer->RelativeTimeToLayerRelativeTime(t, layer, f.project),
                                          f.project, false);
    Rectangle r;
    const KtPoint3_32f local[4] = {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}};
    for (int i = 0; i < 4; ++i)
        r.corners[i] = TransformPoint3(m, local[i]);
    KtVector3_32f sum;
    for (const KtPoint3_32f& c : r.corners)
        sum += KtVector3_32f(c.x, c.y, c.z) * 0.25f;
    r.centre = KtPoint3_32f(sum.x, sum.y, sum.z);
    const auto v = [](const KtPoint3_32f& a, const KtPoint3_32f& b) {
        return KtVector3_32f(b.x - a.x, b.y - a.y, b.z - a.z);
    };
    // The edges from c3 to c0 and from c3 to c1 fix which side is the front. For an untransformed
    // rectangle they are 0, -h, 0 and w, -h, 0, and their cross product points to +z.
    r.normal = v(r.corners[3], r.corners[0]).Cross(v(r.corners[3], r.corners[1]));
    r.normal = r.normal * (1.0f / r.normal.Length());
    return r;
}

// Moves a point by d times the vector n. d is a distance only when n has unit length; with a
// longer vector it counts multiples of that vector.
KtPoint3_32f Along(const KtPoint3_32f& p, const KtVector3_32f& n, float d) {
    return KtPoint3_32f(p.x + n.x * d, p.y + n.y * d, p.z + n.z * d);
}

TEST(LayerCollider, WithoutAUsableLayerEveryQuestionAnswersNo) {
    CompositionFixture f;
    std::vector<std::pair<const char*, ColliderPtr>> cases = {
        {"no layer chosen", LayerOf(nullptr)},
        {"an effect layer", LayerOf(f.effectLayer)},
        {"a layer of no composition", LayerOf(GradeLayer::Create(L"Elsewhere", 10, 10))},
    };
    // Only a layer of a nested composition can be unrolled.
    // Layers of the kinds that have no content rectangle are passed over.
    const std::vector<std::pair<const char*, LayerPtr>> others = {
        {"a camera layer", CameraLayer::Create(L"Camera", 0, 1000, 1000, 0)},
        {"a light layer", LightLayer::Create(L"Light", LightLayer::Point)},
        {"a point layer", PointLayer::Create(L"Point")},
    };
    for (const auto& [what, layer] : others) {
        // The layer really joins the composition, so the collider is able to find it and the
        // answer no comes from its kind and not from a failed lookup.
        layer->SetParentComposition(f.composition);
        f.composition->AddLayer(layer);
        cases.emplace_back(what, LayerOf(layer));
    }
    const CompositionAssetPtr inner =
        CompositionAsset::Create(L"Inner", AudioVideoSettings::Preset_HD720_25, 250);
    f.project->Assets().AddAsset(inner);
    const auto unrolled = AssetLayer::Create(inner);
    unrolled->SetDimensions(LayerDimensions::Unrolled3D);
    // Stops the test if the layer did not accept the unrolled state, because the case would
    // otherwise check an ordinary layer under the wrong name.
    ASSERT_EQ(unrolled->Dimensions(), LayerDimensions::Unrolled3D);
    unrolled->SetParentComposition(f.composition);
    f.composition->AddLayer(LayerPtr(unrolled));
    cases.emplace_back("an unrolled 3D layer", LayerOf(unrolled));
    for (auto& [what, collider] : cases) {
        collider->Initialize(f.project, f.composition, f.effectLayer, 0);
        // Two steps at different times give the sweep a chance to compare faces, so its answer no
        // does not merely come from a missing earlier update.
        collider->Update(f.project, f.effectLayer, 40);
        KtPoint3_32f point(7, 7, 7);
        KtVector3_32f normal(7, 7, 7);
        EXPECT_FALSE(collider->Collision({0, 0, 1000}, {0, 0, -1000}, point, normal)) << what;
        EXPECT_FALSE(collider->SweptCollision({0, 0, 0}, point, normal)) << what;
        EXPECT_FALSE(collider->IsMasking({0, 0, 1000}, {0, 0, -1000})) << what;
        EXPECT_EQ(point, KtPoint3_32f(7, 7, 7)) << what;
        EXPECT_EQ(collider->Center(), KtPoint3_32f(0, 0, 0)) << what;
        EXPECT_EQ(collider->TransformationAtTime(f.project, f.effectLayer, 0), KtMatrix44_32f()) << what;
    }
    // It never contains a point, so a force in it never acts.
    const ColliderPtr grade = LayerOf(f.grade);
    grade->Initialize(f.project, f.composition, f.effectLayer, 0);
    EXPECT_FALSE(grade->IsInside(KtPoint3_32f()));
    // The fall-off stays at 1 for the layer collider wherever the point is, so the fall-off alone
    // does not tell whether a force applies; the inside test decides that.
    EXPECT_EQ(grade->FallOff({1, 2, 3}), 1.0f);
}

TEST(LayerCollider, TheContentRectangleOfEachLayerKind) {
    CompositionFixture f;
    struct Case {
        LayerPtr layer;
        std::vector<KtPoint3_32f> corners;
    };
    // The text rectangle is 100.7 wide and 40.2 high. Truncated to 100 and 40 and measured from
    // the corner at -50, -20, it ends at 50 and 20.
    f.text->SetMinX(-50);
    f.text->SetMaxX(50.7f);
    f.text->SetMinY(-20);
    f.text->SetMaxY(20.2f);
    const std::vector<Case> cases = {
        {f.layer1, {{0, 0, 0}, {320, 0, 0}, {320, 240, 0}, {0, 240, 0}}},
        {f.grade, {{0, 0, 0}, {200, 0, 0}, {200, 100, 0}, {0, 100, 0}}},
        // Sizes truncated toward zero, the corner kept.
        {f.text, {{-50, -20, 0}, {50, -20, 0}, {50, 20, 0}, {-50, 20, 0}}},
    };
    for (const Case& c : cases) {
        const ColliderPtr collider = LayerOf(c.layer);
        collider->Initialize(f.project, f.composition, f.effectLayer, 0);
        auto& layerCollider = static_cast<LayerCollider&>(*collider);
        EXPECT_EQ(Access::PreFilterCorners(layerCollider), c.corners);
        EXPECT_EQ(Access::PostFilterCorners(layerCollider, f.project, 0), c.corners)
            << "no effects on the layer";
    }
    // A collider that found no layer has no rectangle.
    auto none = LayerOf(nullptr);
    none->Initialize(f.project, f.composition, f.effectLayer, 0);
    EXPECT_TRUE(Access::PreFilterCorners(static_cast<LayerCollider&>(*none)).empty());
}

TEST(LayerCollider, ParticlesBounceOffTheFrontOfTheRectangleOnly) {
    CompositionFixture f;
    // Both layers are turned and the grade layer is also moved, so a missing inverse or a wrong
    // matrix order would show up in the contact point or the normal.
    f.grade->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(40, -30, 25));
    f.grade->Animation().SetStaticValue(keys::kRotationY, 30.0f);
    f.effectLayer->Animation().SetStaticValue(keys::kRotationX, 20.0f);
    const ColliderPtr collider = LayerOf(f.grade);
    collider->Initialize(f.project, f.composition, f.effectLayer, 0);
    const Rectangle r = Expected(f, f.grade, 0, 0, 200, 100, 0);
    const KtPoint3_32f front = Along(r.centre, r.normal, 50), back = Along(r.centre, r.normal, -50);
    KtPoint3_32f point;
    KtVector3_32f normal;
    ASSERT_TRUE(collider->Collision(front, back, point, normal));
    ExpectNear(point, r.centre, 1e-2f);
    ExpectNear(normal, r.normal, 1e-5f);
    EXPECT_FALSE(collider->Collision(back, front, point, normal)) << "from behind";
    EXPECT_TRUE(collider->IsMasking(back, front));
    EXPECT_TRUE(collider->IsMasking(front, back));
    // Beside the rectangle: only the whole plane is hit.
    const KtVector3_32f side(r.corners[1].x - r.corners[0].x, r.corners[1].y - r.corners[0].y,
                             r.corners[1].z - r.corners[0].z);
    // The side vector is one full width of the rectangle, so 2 means two widths. Starting from the
    // centre, the points end up one and a half widths beyond the edge.
    const KtPoint3_32f besideFront = Along(front, side, 2), besideBack = Along(back, side, 2);
    EXPECT_FALSE(collider->Collision(besideFront, besideBack, point, normal));
    collider->Animation().SetStaticValue("infinite", true);
    // The new setting is followed by an Update at the same time before the question is put again;
    // the collider needs no new Initialize for it.
    collider->Update(f.project, f.effectLayer, 0);
    ASSERT_TRUE(collider->Collision(besideFront, besideBack, point, normal));
    ExpectNear(normal, r.normal, 1e-5f);
    EXPECT_TRUE(collider->IsMasking(besideBack, besideFront));
    // A segment that stops up to 1 % short of the plane still reaches it; 2 % does not.
    const KtPoint3_32f start = Along(r.centre, r.normal, 100);
    // The segment starts 100 in front of the plane, so stopping 0.9 or 2.1 short of it is about
    // 0.9 % and 2.1 % of its length, one on each side of the limit.
    EXPECT_TRUE(collider->Collision(start, Along(r.centre, r.normal, 0.9f), point, normal));
    EXPECT_FALSE(collider->Collision(start, Along(r.centre, r.normal, 2.1f), point, normal));
}

TEST(LayerCollider, AMovingLayerSweepsAfterTheSecondUpdateAndASingularEffectLayerPauses) {
    CompositionFixture f;
    Key(f.grade->Animation(), keys::kPosition, 0, KtPoint3_32f(0, 0, 0));
    Key(f.grade->Animation(), keys::kPosition, 400, KtPoint3_32f(0, 0, 40));
    const ColliderPtr collider = LayerOf(f.grade);
    collider->Initialize(f.project, f.composition, f.effectLayer, 0);
    const Rectangle before = Expected(f, f.grade, 0, 0, 200, 100, 0);
    const Rectangle after = Expected(f, f.grade, 0, 0, 200, 100, 400);
    // A particle between the two places of the moving layer, on the side it moves to.
    const KtVector3_32f travel(after.centre.x - before.centre.x, after.centre.y - before.centre.y,
                               after.centre.z - before.centre.z);
    // Halfway along the path of the rectangle's centre: in front of the face at time 0 and behind
    // it at time 400.
    const KtPoint3_32f resting = Along(before.centre, travel * (1.0f / travel.Length()), travel.Length() / 2);
    KtPoint3_32f point;
    KtVector3_32f normal;
    // A sweep works towards the front of a face only. If the fixture moved the layer the other
    // way, the checks below would fail for a reason unrelated to the collider.
    ASSERT_GT(travel.Dot(before.normal), 0.0f) << "the fixture moves the layer towards its front";
    EXPECT_FALSE(collider->SweptCollision(resting, point, normal)) << "no face before the first";
    collider->Update(f.project, f.effectLayer, 400);
    ASSERT_TRUE(collider->SweptCollision(resting, point, normal));
    ExpectNear(point, after.centre, 1e-2f);
    ExpectNear(normal, after.normal, 1e-5f);
    // A new run keeps the last face: the layer did not move since.
    collider->Initialize(f.project, f.composition, f.effectLayer, 400);
    EXPECT_FALSE(collider->SweptCollision(resting, point, normal));

    // An effect layer scaled to zero makes the collider inactive until the scale returns.
    Key(f.effectLayer->Animation(), keys::kScale, 1000, Scale3D{100, 100, 100});
    // One zero factor is enough to make the effect layer's matrix singular, so at 1100 there is no
    // inverse to bring the layer into its space. The keys around it restore the full scale by
    // 1200.
    Key(f.effectLayer->Animation(), keys::kScale, 1100, Scale3D{0, 100, 100});
    Key(f.effectLayer->Animation(), keys::kScale, 1200, Scale3D{100, 100, 100});
    const KtPoint3_32f front = Along(after.centre, after.normal, 50),
                       back = Along(after.centre, after.normal, -50);
    collider->Update(f.project, f.effectLayer, 1100);
    EXPECT_FALSE(collider->Collision(front, back, point, normal));
    EXPECT_FALSE(collider->IsMasking(front, back));
    EXPECT_EQ(collider->Center(), KtPoint3_32f(0, 0, 0));
    EXPECT_EQ(collider->TransformationAtTime(f.project, f.effectLayer, 1100), KtMatrix44_32f());
    // The layer moves on during the pause; the next update compares with the face kept through it.
    Key(f.grade->Animation(), keys::kPosition, 1150, KtPoint3_32f(0, 0, 80));
    collider->Update(f.project, f.effectLayer, 1200);
    const Rectangle later = Expected(f, f.grade, 0, 0, 200, 100, 1200);
    EXPECT_TRUE(collider->Collision(Along(later.centre, later.normal, 50),
                                    Along(later.centre, later.normal, -50), point, normal));
    ExpectNear(collider->Center(), later.centre, 1e-2f);
    // Midway between the centre at 400 and the centre at 1200. A hit here needs the face from 400
    // as the earlier one; had the pause discarded it, there would be nothing to compare with and
    // the sweep would answer no.
    const KtPoint3_32f passed(0.5f * (after.centre.x + later.centre.x),
                              0.5f * (after.centre.y + later.centre.y),
                              0.5f * (after.centre.z + later.centre.z));
    ASSERT_TRUE(collider->SweptCollision(passed, point, normal));
    ExpectNear(point, later.centre, 1e-2f);
}

TEST(LayerCollider, AnEffectLayerMatrixWithoutAFiniteDeterminantPausesItToo) {
    // A scale that is not a number, or one whose determinant overflows single precision: there is no
    // inverse to place the layer with, and the step must not throw.
    for (const Scale3D& scale : {Scale3D{std::nan(""), 100, 100}, Scale3D{1e20, 1e20, 1e20}}) {
        CompositionFixture f;
        const ColliderPtr collider = LayerOf(f.grade);
        collider->Initialize(f.project, f.composition, f.effectLayer, 0);
        // The expected rectangle is taken while the scale is still good, since Expected inverts
        // the same effect layer matrix. The hit that follows proves the collider was active before
        // the scale is spoiled.
        const Rectangle r = Expected(f, f.grade, 0, 0, 200, 100, 0);
        const KtPoint3_32f front = Along(r.centre, r.normal, 50), back = Along(r.centre, r.normal, -50);
        KtPoint3_32f point;
        KtVector3_32f normal;
        ASSERT_TRUE(collider->Collision(front, back, point, normal));
        f.effectLayer->Animation().SetStaticValue(keys::kScale, scale);
        EXPECT_NO_THROW(collider->Update(f.project, f.effectLayer, 40)) << scale.X;
        EXPECT_FALSE(collider->Collision(front, back, point, normal)) << scale.X;
        EXPECT_EQ(collider->Center(), KtPoint3_32f(0, 0, 0));
        EXPECT_EQ(collider->TransformationAtTime(f.project, f.effectLayer, 40), KtMatrix44_32f());
        f.effectLayer->Animation().SetStaticValue(keys::kScale, Scale3D{100, 100, 100});
        // One Update with a usable scale brings the collider back; no new Initialize is needed,
        // because the layer it found stays known during the pause.
        collider->Update(f.project, f.effectLayer, 80);
        EXPECT_TRUE(collider->Collision(front, back, point, normal)) << scale.X;
    }
}

TEST(LayerCollider, TheLayerIsLookedUpOnlyWhenLayerIDChangesAndACopyLooksAgain) {
    CompositionFixture f;
    const ColliderPtr collider = LayerOf(f.grade);
    collider->Initialize(f.project, f.composition, f.effectLayer, 0);
    // Computed while the layer is still part of the composition, so the same segment can be used
    // for each question below.
    const Rectangle r = Expected(f, f.grade, 0, 0, 200, 100, 0);
    const KtPoint3_32f front = Along(r.centre, r.normal, 50), back = Along(r.centre, r.normal, -50);
    KtPoint3_32f point;
    KtVector3_32f normal;
    // Removed from the composition, the layer is still used while "layerID" stays.
    f.composition->RemoveLayer(LayerPtr(f.grade));
    collider->Initialize(f.project, f.composition, f.effectLayer, 0);
    EXPECT_TRUE(collider->Collision(front, back, point, normal));
    // A copy starts without its layer and finds it at its next Initialize.
    f.composition->AddLayer(LayerPtr(f.grade));
    const DeflectorPtr holder = Deflector::Create(Collider::Global);
    holder->SetShape(collider);
    const ColliderPtr copy = Deflector::Copy(holder)->Shape();
    // The copy has no face of its own yet, although the collider it was made from has one. The
    // cuboid's clone differs here, as it carries its faces along.
    EXPECT_FALSE(copy->Collision(front, back, point, normal));
    copy->Initialize(f.project, f.composition, f.effectLayer, 0);
    EXPECT_TRUE(copy->Collision(front, back, point, normal));
    // A changed "layerID" is looked up at the next Initialize, not at Update.
    collider->Animation().SetStaticValue("layerID", f.effectLayer->ID());
    collider->Update(f.project, f.effectLayer, 0);
    EXPECT_TRUE(collider->Collision(front, back, point, normal));
    collider->Initialize(f.project, f.composition, f.effectLayer, 0);
    EXPECT_FALSE(collider->Collision(front, back, point, normal));
}

} // namespace
} // namespace pyreltest
