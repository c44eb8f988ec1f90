// Emitter shapes: kinds and properties, copies and the writer, seeded sampling, the shape matrix
// and the chosen layer.

#include "PyrelTestSupport.h"

#include <pyrel/lib/PyrelRandom.h>

#include <project/PropertyKeys.h>

#include <boost/variant/get.hpp>

#include <cmath>
#include <random>

namespace pyreltest {
namespace {

using Access = oxel::pyrel::PyrelTestAccess;

// The order matters here: the creation test compares whole key lists, so these six have to come
// first and in this sequence for each kind.
const std::vector<std::string> kCommon = {"layerID",   "position",  "orientation",
                                          "rotationX", "rotationY", "rotationZ"};

// Takes the first list by value, so appending leaves kCommon unchanged for the next case.
std::vector<std::string> With(std::vector<std::string> keys, const std::vector<std::string>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

TEST(EmitterShape, CreateMakesEachKindWithItsPropertiesInTableOrder) {
    struct Case {
        EmitterShape::ShapeType type;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {EmitterShape::Point, kCommon},
        {EmitterShape::Circle, With(kCommon, {"scale", "scaleLinked", "radius", "boundary"})},
        {EmitterShape::Quad, With(kCommon, {"scale", "scaleLinked", "width", "height", "boundary"})},
        {EmitterShape::Sphere, With(kCommon, {"scale", "scaleLinked", "radius", "boundary"})},
        {EmitterShape::Cuboid,
         With(kCommon, {"scale", "scaleLinked", "width", "height", "depth", "boundary"})},
    };
    for (const Case& c : cases) {
        const EmitterShapePtr shape = EmitterShape::Create(c.type);
        // ASSERT stops the test on a null pointer, because the lines below dereference the shape.
        ASSERT_TRUE(shape) << c.type;
        EXPECT_EQ(shape->Type(), c.type);
        EXPECT_EQ(Keys(shape->Animation()), c.keys) << c.type;
        // A new shape has its own ID at once, but its parent stays null until a holder calls
        // SetParentID.
        EXPECT_TRUE(shape->ParentID().IsNull());
        EXPECT_FALSE(shape->ID().IsNull());
    }
    // A number outside the known kinds gives a null pointer and no exception.
    // EmitterSystem::Create turns the same input into std::invalid_argument, so callers of this
    // one have to test the pointer.
    EXPECT_FALSE(EmitterShape::Create(static_cast<EmitterShape::ShapeType>(5)));
    EXPECT_FALSE(EmitterShape::Create(static_cast<EmitterShape::ShapeType>(-1)));
}

TEST(EmitterShape, DefaultValuesKindsAndSwitches) {
    const EmitterShapePtr cuboid = EmitterShape::Create(EmitterShape::Cuboid);
    const PropertyManager& pm = cuboid->Animation();
    // boost::get by reference throws bad_get when the variant holds another type, so each of these
    // lines checks the stored type as well as the value. Reading "width" as a double would fail
    // even though the number is right.
    EXPECT_TRUE(boost::get<KtID>(pm.StaticValue("layerID")).IsNull());
    EXPECT_EQ(boost::get<float>(pm.StaticValue("width")), 100.0f);
    EXPECT_EQ(boost::get<float>(pm.StaticValue("depth")), 100.0f);
    // Scale is stored in percent, so 100 means unscaled. The matrix test below shows it: a scale
    // of 200 doubles the size.
    EXPECT_EQ(boost::get<Scale3D>(pm.StaticValue("scale")).Z, 100.0);
    EXPECT_FALSE(boost::get<bool>(pm.StaticValue("boundary")));
    EXPECT_TRUE(boost::get<bool>(pm.StaticValue("scaleLinked")));
    EXPECT_TRUE(pm.IsSpatial("position"));
    // The ID and the two switches hold one static value and refuse key frames, while the placement
    // and size properties accept them.
    for (const char* key : {"layerID", "scaleLinked", "boundary"})
        EXPECT_FALSE(pm.CanAnimate(key)) << key;
    for (const char* key : {"position", "orientation", "rotationZ", "scale", "width"})
        EXPECT_TRUE(pm.CanAnimate(key)) << key;
    EXPECT_EQ(
        boost::get<float>(EmitterShape::Create(EmitterShape::Sphere)->Animation().StaticValue("radius")),
        50.0f);
}

TEST(EmitterShape, WritesTheKindElementAroundTheBaseElement) {
    const EmitterShapePtr circle = EmitterShape::Create(EmitterShape::Circle);
    // A non-null parent makes the ParentID check below meaningful, since a shape starts with a
    // null one.
    circle->SetParentID(KtID::Generate());
    const KtID id = circle->ID();
    QDomDocument doc;
    // The kind is told by the outer tag alone. The ID, the parent and the properties sit one level
    // down in BaseEmitterShape, whatever the kind, and both levels carry their own Version.
    const QDomElement kind = WrittenPart(doc, circle);
    EXPECT_EQ(kind.tagName(), "CircleEmitter");
    EXPECT_EQ(kind.attribute("Version"), "0");
    EXPECT_EQ(ChildTags(kind), std::vector<std::string>{"BaseEmitterShape"});
    const QDomElement base = kind.firstChildElement();
    EXPECT_EQ(base.attribute("Version"), "0");
    EXPECT_EQ(ChildTags(base), (std::vector<std::string>{"ID", "ParentID", "PropertyManager"}));
    EXPECT_EQ(ChildText(base, "ID"), id.ToStdString());
    EXPECT_EQ(ChildText(base, "ParentID"), circle->ParentID().ToStdString());
    // Fixes the length of the written ID as well, so a form with braces around it would fail here.
    EXPECT_EQ(ChildText(base, "ID").size(), 36u);

    // Writing has to be repeatable: a second pass into another document gives the same canonical
    // text, and the shape keeps its ID.
    QDomDocument again;
    EXPECT_EQ(Canonical(kind), Canonical(WrittenPart(again, circle)));
    EXPECT_EQ(circle->ID(), id);
}

TEST(EmitterShape, CloneIsIndependentAndForgetsTheChosenLayer) {
    CompositionFixture fixture;
    const EmitterShapePtr source = EmitterShape::Create(EmitterShape::Quad);
    source->SetParentID(KtID::Generate());
    // Two keys on "width" give the clone key frames to copy, not just static values.
    Key(source->Animation(), "width", 0, 10.0f);
    Key(source->Animation(), "width", 1000, 30.0f);
    source->Animation().SetStaticValue("layerID", fixture.grade->ID());
    // The source needs a chosen layer before it is cloned, or the check that the clone has none
    // would prove nothing.
    source->InitializeChosenLayer(fixture.project, fixture.composition);

    const EmitterShapePtr clone = source->Clone();
    EXPECT_EQ(clone->Type(), EmitterShape::Quad);
    // A clone gets a new ID but keeps the parent's ID. Whoever puts it under another holder has to
    // set the parent again, as EmitterSystem::Copy does for its shape.
    EXPECT_NE(clone->ID(), source->ID());
    EXPECT_EQ(clone->ParentID(), source->ParentID());
    EXPECT_EQ(clone->Animation().KeyFrames("width").Locations(), (std::vector<int>{0, 1000}));
    // The property naming the layer is copied even though the layer found from it is not, so
    // calling InitializeChosenLayer on the clone has what it needs.
    EXPECT_EQ(boost::get<KtID>(clone->Animation().StaticValue("layerID")), fixture.grade->ID());

    // Start values that no measured layer would give. The call writes its out-parameters only when
    // there is a chosen layer, so a surviving -1 shows that there was none.
    int width = -1, height = -1;
    KtPoint2_32f corner(-7.0f, -7.0f);
    Access::ChosenLayerDimensionsPostFilters(*source, fixture.project, 0, width, height, corner);
    EXPECT_EQ(width, 200);
    // The call on the source has just written 200, so the mark is put back before the clone is
    // asked.
    width = -1;
    Access::ChosenLayerDimensionsPostFilters(*clone, fixture.project, 0, width, height, corner);
    EXPECT_EQ(width, -1) << "a clone has no chosen layer until it is initialised";

    // Editing the clone must not reach the source: its key list still reads 0 and 1000 without the
    // new 500.
    Key(clone->Animation(), "width", 500, 99.0f);
    EXPECT_EQ(source->Animation().KeyFrames("width").Locations(), (std::vector<int>{0, 1000}));
}

// --- sampling ------------------------------------------------------------------------------------------

float Unit(std::uint32_t u) {
    // Maps 32 random bits to the range 0 to 1 by dividing by 2 to the power 32, for example
    // 2147483648 gives 0.5. The cast to float rounds, so 4294967295 becomes 4294967296 and gives
    // exactly 1. The range therefore includes its upper end.
    return static_cast<float>(u) / 4294967296.0f;
}

TEST(EmitterShapeSampling, DrawsFromAFreshGeneratorSeededWithTheSeedPlusThree) {
    const EmitterShapePtr quad = EmitterShape::Create(EmitterShape::Quad);
    // The last two seeds overflow when 3 is added: 4294967293 becomes 0 and 4294967295 becomes 2.
    for (std::uint32_t seed : {0u, 1u, 77u, 4294967293u, 4294967295u}) {
        // Unsigned addition wraps modulo 2 to the power 32, which is the behaviour the shape has
        // to share.
        std::mt19937 reference(seed + 3u);
        // x takes the first draw and y the second. Separate statements fix that order, and
        // swapping them would change the positions for a given seed. The comparison below is
        // exact, so the shape has to use the same float arithmetic.
        const float x = Unit(reference()) - 0.5f;
        const float y = Unit(reference()) - 0.5f;
        const KtPoint3_32f p = quad->UnitPosition(seed);
        EXPECT_EQ(p.x, x) << seed;
        EXPECT_EQ(p.y, y) << seed;
        EXPECT_EQ(p.z, 0.0f);
        // The inner function takes the seed with the offset already added, while UnitPosition adds
        // it. Adding it in both places, or in neither, would move the particles of existing seeds.
        const KtPoint3_32f direct = Access::ShapeUnitPosition(*quad, seed + 3u);
        EXPECT_TRUE(direct.Identical(p));
    }
    // The offset wraps: seed 4294967293 samples the generator of seed 0.
    EXPECT_TRUE(quad->UnitPosition(4294967293u).Identical(Access::ShapeUnitPosition(*quad, 0u)));
}

TEST(EmitterShapeSampling, BoundaryPutsPointsOnTheOutlineOrSurface) {
    const EmitterShapePtr circle = EmitterShape::Create(EmitterShape::Circle);
    const EmitterShapePtr sphere = EmitterShape::Create(EmitterShape::Sphere);
    const EmitterShapePtr quad = EmitterShape::Create(EmitterShape::Quad);
    const EmitterShapePtr cuboid = EmitterShape::Create(EmitterShape::Cuboid);
    const EmitterShapePtr point = EmitterShape::Create(EmitterShape::Point);
    // Distance from the origin in float, which is why the checks against 1 allow an error of 1e-6.
    const auto length = [](const KtPoint3_32f& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); };
    // Compares with 0.5 exactly. A boundary sample has to set its face coordinate to plus or minus
    // 0.5 and not arrive near it by calculation.
    const auto onFace = [](const KtPoint3_32f& p) {
        return std::fabs(p.x) == 0.5f || std::fabs(p.y) == 0.5f || std::fabs(p.z) == 0.5f;
    };
    // "boundary" is false by default, so this first loop samples the inside. Circle and sphere
    // have unit radius, while the cuboid reaches from -0.5 to 0.5. The shape matrix then
    // multiplies by a radius of 50 or an edge of 100.
    for (std::uint32_t seed = 0; seed < 1000; ++seed) {
        EXPECT_LE(length(circle->UnitPosition(seed)), 1.0f + 1e-6f);
        EXPECT_EQ(circle->UnitPosition(seed).z, 0.0f);
        EXPECT_LE(length(sphere->UnitPosition(seed)), 1.0f + 1e-6f);
        const KtPoint3_32f inside = cuboid->UnitPosition(seed);
        EXPECT_TRUE(std::fabs(inside.x) <= 0.5f && std::fabs(inside.y) <= 0.5f &&
                    std::fabs(inside.z) <= 0.5f);
        // A point has no extent, so each seed gives the origin.
        EXPECT_TRUE(point->UnitPosition(seed).IsZero());
    }
    // Kept from before the switch is turned on, to compare the same seed in both modes.
    const KtPoint3_32f before = circle->UnitPosition(12);
    // The point shape is left out because it has no "boundary" property.
    for (const EmitterShapePtr& shape : {circle, sphere, quad, cuboid})
        shape->Animation().SetStaticValue("boundary", true);
    EXPECT_FALSE(circle->UnitPosition(12).Identical(before))
        << "with boundary the first draw goes to the angle";
    int quadSides[4] = {0, 0, 0, 0};
    for (std::uint32_t seed = 0; seed < 1000; ++seed) {
        const KtPoint3_32f c = circle->UnitPosition(seed);
        EXPECT_NEAR(length(c), 1.0f, 1e-6f);
        EXPECT_EQ(c.z, 0.0f);
        EXPECT_NEAR(length(sphere->UnitPosition(seed)), 1.0f, 1e-6f);
        const KtPoint3_32f q = quad->UnitPosition(seed);
        EXPECT_TRUE(onFace(q) && q.z == 0.0f) << seed;
        // The order of the tests gives each sample one side: left, right, y = 0.5, and what
        // remains is y = -0.5, since the line above has checked that the point is on the outline.
        // A corner such as (0.5, 0.5) counts for its x side.
        quadSides[(q.x == -0.5f) ? 0 : (q.x == 0.5f) ? 1 : (q.y == 0.5f) ? 2 : 3]++;
        EXPECT_TRUE(onFace(cuboid->UnitPosition(seed))) << seed;
        // Two calls with one seed agree bit for bit, so no generator state may be carried from one
        // call to the next.
        EXPECT_TRUE(circle->UnitPosition(seed).Identical(circle->UnitPosition(seed)));
    }
    // 1000 samples over four sides make about 250 each, so 150 leaves a wide margin. The seeds are
    // fixed, so the counts do not vary between runs.
    for (int count : quadSides)
        EXPECT_GT(count, 150) << "every side is drawn about a quarter of the time";
}

TEST(EmitterShapeSampling, BoundaryOfAnotherKindThrows) {
    const EmitterShapePtr circle = EmitterShape::Create(EmitterShape::Circle);
    // The property manager accepts a value of another type without complaint. The mismatch shows
    // only when sampling reads the switch as a bool.
    circle->Animation().SetStaticValue("boundary", 1.0f);
    EXPECT_THROW(circle->UnitPosition(1), boost::bad_get);
    // A point has no such switch, and sampling it must not fail for want of one.
    EXPECT_NO_THROW(EmitterShape::Create(EmitterShape::Point)->UnitPosition(1));
}

// --- the shape matrix ------------------------------------------------------------------------------------

void ExpectMatrixNear(const KtMatrix44_32f& actual, const KtMatrix44_32f& expected, float tolerance = 1e-4f) {
    // Compares the elements one by one with an absolute tolerance, for matrices that reach the
    // same result through different roundings.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

TEST(EmitterShapeMatrix, NewShapesAreScaledToTheirDefaultSizes) {
    struct Case {
        EmitterShape::ShapeType type;
        KtMatrix44_32f expected;
    };
    // The flat kinds keep a z factor of 1, while sphere and cuboid are sized along three axes. A
    // circle of radius 50 therefore gives (50, 50, 1) and a sphere (50, 50, 50).
    for (const Case& c : {Case{EmitterShape::Point, KtMatrix44_32f()},
                          Case{EmitterShape::Circle, KtMatrix44_32f::Scaling(50, 50, 1)},
                          Case{EmitterShape::Quad, KtMatrix44_32f::Scaling(100, 100, 1)},
                          Case{EmitterShape::Sphere, KtMatrix44_32f::Scaling(50, 50, 50)},
                          Case{EmitterShape::Cuboid, KtMatrix44_32f::Scaling(100, 100, 100)}}) {
        const EmitterShapePtr shape = EmitterShape::Create(c.type);
        // Without key frames the time makes no difference, be it fractional or negative.
        for (double time : {0.0, 1234.5, -20.0})
            EXPECT_EQ(Access::ShapeTransformationAtTime(*shape, time, true), c.expected) << c.type;
        // Null project and layer are accepted for a shape without a chosen layer, and the result
        // is the shape's own matrix.
        EXPECT_EQ(shape->TransformationAtTime(nullptr, nullptr, 0.0, true), c.expected) << c.type;
    }
}

TEST(EmitterShapeMatrix, TurnsScalesAndPlacesTheUnitShape) {
    const EmitterShapePtr quad = EmitterShape::Create(EmitterShape::Quad);
    // Shows the sense of rotation. The point (0.5, 0, 0) is first sized by the width of 100 to
    // (50, 0, 0), and plus 90 degrees about z then takes it to (0, -50, 0), not to +50.
    quad->Animation().SetStaticValue("rotationZ", 90.0f);
    const KtPoint3_32f turned = kcore::matl::TransformPoint3(
        Access::ShapeTransformationAtTime(*quad, 0, true), KtPoint3_32f(0.5f, 0, 0));
    EXPECT_NEAR(turned.x, 0.0f, 1e-4f);
    EXPECT_NEAR(turned.y, -50.0f, 1e-4f);

    // Orientation and the separate rotations are two ways to turn a shape. About x alone, 90
    // degrees in either has to give the same matrix.
    const EmitterShapePtr oriented = EmitterShape::Create(EmitterShape::Cuboid);
    const EmitterShapePtr rotated = EmitterShape::Create(EmitterShape::Cuboid);
    oriented->Animation().SetStaticValue("orientation", Orientation3D{90.0f, 0.0f, 0.0f});
    rotated->Animation().SetStaticValue("rotationX", 90.0f);
    ExpectMatrixNear(Access::ShapeTransformationAtTime(*oriented, 0, true),
                     Access::ShapeTransformationAtTime(*rotated, 0, true));

    // Sized first, then scaled, turned and moved.
    const EmitterShapePtr sphere = EmitterShape::Create(EmitterShape::Sphere);
    // With radius 2 and scale 200, 50 and 100 percent, the point (1, 1, 1) becomes (2, 2, 2), then
    // (4, 1, 2), and after the move (14, 21, 32). Moving before scaling would scale the position
    // too.
    sphere->Animation().SetStaticValue("position", KtPoint3_32f(10, 20, 30));
    sphere->Animation().SetStaticValue("scale", Scale3D{200, 50, 100});
    sphere->Animation().SetStaticValue("radius", 2.0f);
    const KtPoint3_32f placed = kcore::matl::TransformPoint3(
        sphere->TransformationAtTime(nullptr, nullptr, 0, true), KtPoint3_32f(1, 1, 1));
    EXPECT_TRUE(placed.Identical(KtPoint3_32f(14, 21, 32)));
}

TEST(EmitterShapeMatrix, ZeroGuardAndTimeTruncation) {
    const EmitterShapePtr circle = EmitterShape::Create(EmitterShape::Circle);
    circle->Animation().SetStaticValue("radius", 0.0f);
    circle->Animation().SetStaticValue("scale", Scale3D{0, 100, 100});
    // The last argument turns the zero guard on. Radius and scale are guarded separately, so in x
    // both zeros become 0.00001 and are multiplied, while in y only the radius is replaced and the
    // scale factor stays 1.
    const KtMatrix44_32f guarded = Access::ShapeTransformationAtTime(*circle, 0, true);
    // The product is formed in double and rounded to float once. The comparison is exact, so the
    // expected value follows the same steps.
    EXPECT_EQ(guarded(0, 0), float(double(0.00001f) * 0.00001f));
    EXPECT_EQ(guarded(1, 1), 0.00001f);
    // Without the guard the zeros go through and the matrix is singular. Code that inverts a
    // matrix has to reckon with that.
    const KtMatrix44_32f unguarded = Access::ShapeTransformationAtTime(*circle, 0, false);
    EXPECT_EQ(unguarded(0, 0), 0.0f);
    EXPECT_EQ(unguarded(1, 1), 0.0f);

    // The keys at 12 and 13 lie far apart to expose the handling of fractions. At 12.9 linear
    // interpolation would give about 91 and rounding 100, but cutting the time to 12 gives 12.
    const EmitterShapePtr moving = EmitterShape::Create(EmitterShape::Point);
    Key(moving->Animation(), "position", 0, KtPoint3_32f(0, 0, 0));
    Key(moving->Animation(), "position", 12, KtPoint3_32f(12, 0, 0));
    Key(moving->Animation(), "position", 13, KtPoint3_32f(100, 0, 0));
    EXPECT_EQ(Access::ShapeTransformationAtTime(*moving, 12.9, true),
              Access::ShapeTransformationAtTime(*moving, 12.0, true));
    // Element (0, 3) is the x translation, so the matrices act on column vectors.
    EXPECT_EQ(Access::ShapeTransformationAtTime(*moving, 12.0, true)(0, 3), 12.0f);
    // A time just below zero gives the same matrix as time 0.
    EXPECT_EQ(Access::ShapeTransformationAtTime(*moving, -0.5, true),
              Access::ShapeTransformationAtTime(*moving, 0.0, true));
}

// --- the chosen layer ------------------------------------------------------------------------------------

struct Measured {
    // Marks that show whether a measurement wrote its results: a layer without size gives 0, a
    // missing layer leaves -1 and -7.
    int width = -1;
    int height = -1;
    KtPoint2_32f corner{-7.0f, -7.0f};
};

// Starts from fresh marks at each call, so no result can be left over from an earlier measurement.
Measured Measure(const EmitterShape& shape, const ProjectPtr& project) {
    Measured m;
    Access::ChosenLayerDimensionsPostFilters(shape, project, 0, m.width, m.height, m.corner);
    return m;
}

TEST(EmitterShapeChosenLayer, FindsAndMeasuresTheLayerNamedByLayerID) {
    CompositionFixture fixture;
    const EmitterShapePtr shape = EmitterShape::Create(EmitterShape::Quad);
    struct Case {
        LayerPtr layer;
        int width, height;
        float cornerX, cornerY;
    };
    // The text layer's content does not start at its origin, so it alone has a corner other than
    // zero. The effect layer is found but has no size: its zeros are written values, unlike the
    // untouched marks of a missing layer.
    for (const Case& c : {Case{fixture.layer2, 640, 360, 0, 0}, Case{fixture.layer1, 320, 240, 0, 0},
                          Case{fixture.grade, 200, 100, 0, 0}, Case{fixture.text, 100, 20, -50.45f, -10.1f},
                          Case{fixture.effectLayer, 0, 0, 0, 0}}) {
        // Setting the property does not choose the layer by itself. InitializeChosenLayer looks
        // the ID up and has to follow each change.
        shape->Animation().SetStaticValue("layerID", c.layer->ID());
        shape->InitializeChosenLayer(fixture.project, fixture.composition);
        const Measured m = Measure(*shape, fixture.project);
        EXPECT_EQ(m.width, c.width) << c.layer->Name().size();
        EXPECT_EQ(m.height, c.height);
        EXPECT_EQ(m.corner.x, c.cornerX);
        EXPECT_EQ(m.corner.y, c.cornerY);
    }
    // An asset layer whose asset left the project measures 0 x 0.
    shape->Animation().SetStaticValue("layerID", fixture.layer1->ID());
    shape->InitializeChosenLayer(fixture.project, fixture.composition);
    fixture.project->Assets().RemoveAsset(fixture.solid1);
    // The fixture's own pointer goes too, so the fixture no longer keeps the asset alive after the
    // project has let go of it.
    fixture.solid1.reset();
    shape->InitializeChosenLayer(fixture.project, fixture.composition);
    EXPECT_EQ(Measure(*shape, fixture.project).width, 0);
    EXPECT_EQ(Measure(*shape, fixture.project).height, 0);
    // A null or unknown layer leaves no chosen layer: the out-parameters stay as they were.
    for (const KtID& id : {KtID(), KtID::Generate()}) {
        shape->Animation().SetStaticValue("layerID", id);
        shape->InitializeChosenLayer(fixture.project, fixture.composition);
        const Measured m = Measure(*shape, fixture.project);
        // The layer chosen just before measured 0, so -1 here also shows that a failed lookup
        // drops the former choice instead of keeping it.
        EXPECT_EQ(m.width, -1);
        EXPECT_EQ(m.corner.x, -7.0f);
    }
}

TEST(EmitterShapeChosenLayer, SizesAreMeasuredAgainAtEveryInitialisation) {
    CompositionFixture fixture;
    const EmitterShapePtr shape = EmitterShape::Create(EmitterShape::Circle);
    shape->Animation().SetStaticValue("layerID", fixture.grade->ID());
    shape->InitializeChosenLayer(fixture.project, fixture.composition);
    // The size is kept from the initialisation, so the new width of 50 stays unseen, and 200 is
    // still reported, until the shape is initialised again.
    fixture.grade->SetWidth(50);
    EXPECT_EQ(Measure(*shape, fixture.project).width, 200);
    shape->InitializeChosenLayer(fixture.project, fixture.composition);
    EXPECT_EQ(Measure(*shape, fixture.project).width, 50);
}

TEST(EmitterShapeChosenLayer, TransformationAttachesTheShapeToTheLayerCentre) {
    CompositionFixture fixture;
    // Both layers are moved and turned, so leaving out one of the matrices, or swapping two, would
    // change the result.
    fixture.effectLayer->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(30, -40, 5));
    fixture.effectLayer->Animation().SetStaticValue(keys::kRotationZ, 30.0f);
    fixture.text->Animation().SetStaticValue(keys::kPosition, KtPoint3_32f(100, 50, 0));
    fixture.text->Animation().SetStaticValue(keys::kRotationY, 20.0f);
    const EmitterShapePtr shape = EmitterShape::Create(EmitterShape::Quad);
    shape->Animation().SetStaticValue("position", KtPoint3_32f(1, 2, 3));
    shape->Animation().SetStaticValue("layerID", fixture.text->ID());
    shape->InitializeChosenLayer(fixture.project, fixture.composition);

    // A fractional time: the layer matrices below are taken at the whole millisecond 480, and the
    // shape receives 480.6 and cuts it itself.
    const double time = 480.6;
    // Read from right to left for a point: the shape's own matrix, then the shift to the layer's
    // centre, then the layer's place in the world, and last the inverse of the effect layer, which
    // brings the result into the effect's own space.
    KtMatrix44_32f expected =
        fixture.effectLayer->WorldTransformationAtTime(480, fixture.project, true).Inverted();
    // The two layers may run on different clocks, so the effect layer's time is converted before
    // the text layer is asked for its matrix.
    const int layerTime =
        fixture.effectLayer->RelativeTimeToLayerRelativeTime(480, fixture.text, fixture.project);
    expected *= fixture.text->WorldTransformationAtTime(layerTime, fixture.project, true);
    // The centre is half the size plus the corner of the content: 100 * 0.5 - 50.45 = -0.45 and 20
    // * 0.5 - 10.1 = -0.1. Half the size alone would miss the centre of a text layer.
    expected *= KtMatrix44_32f::Translation(100 * 0.5f - 50.45f, 20 * 0.5f - 10.1f, 0);
    expected *= Access::ShapeTransformationAtTime(*shape, time, true);
    ExpectMatrixNear(shape->TransformationAtTime(fixture.project, fixture.effectLayer, time, true), expected);

    // A singular effect-layer matrix (a zero scale, not guarded) leaves the shape's own matrix.
    fixture.effectLayer->Animation().SetStaticValue(keys::kScale, Scale3D{0, 100, 100});
    // There is no inverse to bring the layer into the effect's space, so the layer's placement is
    // dropped as a whole. The comparison is exact because the shape's matrix comes back unchanged.
    EXPECT_EQ(shape->TransformationAtTime(fixture.project, fixture.effectLayer, time, false),
              Access::ShapeTransformationAtTime(*shape, time, false));
}

} // namespace
} // namespace pyreltest
