// Layer geometry, triangle lists, the rotation builders and the affine coordinate generator: pure
// arithmetic, no GL.

#include <geometry/TriangleList.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace oxel::glaro::lib;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

// Compares each coordinate by itself, so a failure names the one that is off. The tolerance is
// absolute, which suits the small coordinates used in these tests.
void ExpectPointNear(const KtPoint3_32f& actual, const KtPoint3_32f& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Corners in strip order in the plane z = 0: origin, along x, along y, then the opposite corner.
// The expected corners and texture coordinates below rely on this order.
std::vector<KtPoint3_32f> Quad(float w, float h) {
    return {KtPoint3_32f(0, 0, 0), KtPoint3_32f(w, 0, 0), KtPoint3_32f(0, h, 0), KtPoint3_32f(w, h, 0)};
}

KtPoint3_32f Apply(const KtMatrix44_32f& m, const KtPoint3_32f& p) {
    return kcore::matl::TransformPoint3(m, p);
}

} // namespace

// Of the matrices passed in, only the first model matrix may move the corners. The second would
// shift them by 100 and the layer's own by (1, 2, 3), so using either by mistake is plain in the
// expected positions.
TEST(LayerGeometry, CornersArePlacedByTheFirstModelMatrixAndTexturedInStripOrder) {
    // The right-hand factor acts first: corner (10, 5, 0) is scaled to (20, 10, 0) and then moved
    // to (25, 16, 7). In the other order the translation would be doubled as well.
    const KtMatrix44_32f place = KtMatrix44_32f::Translation(5, 6, 7) * KtMatrix44_32f::Scaling(2, 2, 2);
    const KtMatrix44_32f second = KtMatrix44_32f::Translation(100, 0, 0);
    const KtMatrix44_32f own = KtMatrix44_32f::Translation(1, 2, 3);
    const LayerGeometry geometry = BuildLayerGeometry(7, Quad(10, 5), own, {place, second}, 0.25f);

    EXPECT_EQ(geometry.stamp, 7);
    // The layer's own matrix is kept as given, for later use, without being multiplied into the
    // corners.
    EXPECT_EQ(geometry.matrix, own);
    ASSERT_EQ(geometry.modelMatrices.size(), 2u);
    EXPECT_FLOAT_EQ(geometry.rotation, 0.25f);
    EXPECT_TRUE(geometry.subdivide);
    const std::vector<KtPoint3_32f> expected = {KtPoint3_32f(5, 6, 7), KtPoint3_32f(25, 6, 7),
                                                KtPoint3_32f(5, 16, 7), KtPoint3_32f(25, 16, 7)};
    ASSERT_EQ(geometry.corners.size(), 4u);
    ASSERT_EQ(geometry.originalCorners.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        ExpectPointNear(geometry.corners[i], expected[i]);
        // The original corners hold the placed positions too, not the quad as it was passed in.
        ExpectPointNear(geometry.originalCorners[i], expected[i]);
    }
    const std::vector<KtPoint2_32f> texCoords = {KtPoint2_32f(0, 0), KtPoint2_32f(1, 0), KtPoint2_32f(0, 1),
                                                 KtPoint2_32f(1, 1)};
    EXPECT_EQ(geometry.texCoords, texCoords);

    // The generator sees the placed corners but the edge lengths before placement (10 and 5, not
    // 20 and 10), and the texture coordinates of the corners.
    ASSERT_TRUE(geometry.coordGenerator);
    EXPECT_EQ(geometry.coordGenerator->Mode(), 2);
    EXPECT_FLOAT_EQ(geometry.coordGenerator->Width(), 10.0f);
    EXPECT_FLOAT_EQ(geometry.coordGenerator->Height(), 5.0f);
    ExpectPointNear(geometry.coordGenerator->Corners()[3], expected[3]);
    EXPECT_EQ(geometry.coordGenerator->TexCoords()[1], KtPoint2_32f(1, 0));
}

// Texture coordinates go by a corner's index, not by its position, so even corners that form no
// rectangle get the four unit-square values in strip order. Five corners are given and four come
// back: any beyond the fourth are left out.
TEST(LayerGeometry, TextureCoordinatesIgnoreTheCornerOrderGiven) {
    const std::vector<KtPoint3_32f> skewed = {KtPoint3_32f(3, 1, 0), KtPoint3_32f(-2, 4, 1),
                                              KtPoint3_32f(0, 0, 9), KtPoint3_32f(7, 7, 7),
                                              KtPoint3_32f(1, 1, 1)};
    const LayerGeometry geometry = BuildLayerGeometry(0, skewed, KtMatrix44_32f(), {KtMatrix44_32f()}, 0);
    EXPECT_EQ(geometry.corners.size(), 4u);
    EXPECT_EQ(geometry.texCoords, (std::vector<KtPoint2_32f>{KtPoint2_32f(0, 0), KtPoint2_32f(1, 0),
                                                             KtPoint2_32f(0, 1), KtPoint2_32f(1, 1)}));
}

// Four corners are the minimum, and at least one model matrix is needed because the first one
// places them. Both failures are reported by throwing std::invalid_argument, so no half-built
// geometry is returned.
TEST(LayerGeometry, TooFewCornersOrNoModelMatrixIsRefused) {
    EXPECT_THROW(BuildLayerGeometry(0, {KtPoint3_32f(), KtPoint3_32f(), KtPoint3_32f()}, KtMatrix44_32f(),
                                    {KtMatrix44_32f()}, 0),
                 std::invalid_argument);
    EXPECT_THROW(BuildLayerGeometry(0, Quad(1, 1), KtMatrix44_32f(), {}, 0), std::invalid_argument);
}

// A list gets per-instance storage only when it is of the particle kind and the flag is set;
// either condition alone leaves both vectors empty. Storage is one value and four corners for each
// model matrix, so 3 matrices give 3 values and 12 corners.
TEST(TriangleListConstruction, PerInstanceVectorsExistOnlyForMotionBlurredParticleLists) {
    struct Case {
        std::int32_t kind;
        bool perInstance;
        std::size_t matrices;
        std::size_t corners;
        std::size_t values;
    };
    const Case cases[] = {
        {TriangleList::ParticleKind, true, 3, 12, 3},
        {TriangleList::ParticleKind, true, 1, 4, 1},
        {TriangleList::ParticleKind, false, 3, 0, 0},
        {TriangleList::LayerKind, true, 3, 0, 0},
    };
    for (const Case& c : cases) {
        // The count constructor makes that many default matrices. Only their number matters here,
        // as it sets the expected sizes.
        const LayerGeometry geometry =
            BuildLayerGeometry(0, Quad(4, 4), KtMatrix44_32f(), std::vector<KtMatrix44_32f>(c.matrices), 0);
        const TriangleList list(c.kind, geometry, 1, nullptr, nullptr, kcore::KtID(), nullptr, c.perInstance,
                                false, false, 0, 0, false, nullptr, {});
        EXPECT_EQ(list.instanceCorners.size(), c.corners) << c.kind << " " << c.perInstance;
        EXPECT_EQ(list.instanceValues.size(), c.values) << c.kind << " " << c.perInstance;
        // The entries start out as zeros for later code to fill. For the cases without storage
        // these loops have nothing to visit.
        for (const KtPoint3_32f& corner : list.instanceCorners)
            EXPECT_TRUE(corner.IsZero());
        for (std::int32_t value : list.instanceValues)
            EXPECT_EQ(value, 0);
    }
}

// Pointers are compared by identity, so the list must share the objects handed to it instead of
// cloning them.
TEST(TriangleListConstruction, ArgumentsLandInTheirFields) {
    const LayerGeometry geometry = BuildLayerGeometry(3, Quad(2, 2), KtMatrix44_32f(), {KtMatrix44_32f()}, 0);
    auto environment = std::make_shared<TextureEnvMode>(3, 1.0f, 0.5f, 0.25f, 0.75f, 40.0f);
    auto properties = std::make_shared<MaterialProperties>();
    auto source = std::make_shared<int>(5);
    auto plane = std::make_shared<ClipPlane>();
    const kcore::KtID owner = kcore::KtID::Generate();
    // Neighbouring arguments of the same type are easily swapped. Here visible and
    // castShadowsWhenHidden get opposite values, and so do orientUpright and orientMode, so
    // exchanging either pair fails below.
    TriangleList list(TriangleList::ParticleKind, geometry, 1, environment, nullptr, owner, properties, true,
                      true, false, 1, 0, true, source, {plane});

    EXPECT_EQ(list.kind, 1);
    EXPECT_EQ(list.geometry.stamp, 3);
    EXPECT_EQ(list.mode, 1);
    EXPECT_EQ(list.textureEnv, environment);
    EXPECT_EQ(list.textureEnv->mode, 3);
    EXPECT_FLOAT_EQ(list.textureEnv->color[3], 0.75f);
    EXPECT_FLOAT_EQ(list.textureEnv->percent, 40.0f);
    // Comparing addresses shows that the accessor returns a reference to the field itself, not a
    // copy.
    EXPECT_EQ(&list.OwnerID(), &list.ownerID);
    EXPECT_EQ(list.OwnerID(), owner);
    EXPECT_EQ(list.properties, properties);
    EXPECT_TRUE(list.perInstance);
    EXPECT_TRUE(list.visible);
    EXPECT_FALSE(list.castShadowsWhenHidden);
    EXPECT_EQ(list.orientUpright, 1);
    EXPECT_EQ(list.orientMode, 0);
    EXPECT_TRUE(list.classifyByVertices);
    EXPECT_EQ(list.instanceSource, source);
    ASSERT_EQ(list.Attachments().size(), 1u);
    EXPECT_EQ(list.Attachments()[0], plane);
    // No constructor argument sets this one; a new list starts unpicked.
    EXPECT_FALSE(list.picked);
    // The accessor must refer to the matrices in the list's own geometry. The local geometry that
    // was passed in has a separate vector, whose address would differ.
    EXPECT_EQ(&list.ModelMatrices(), &list.geometry.modelMatrices);

    auto replacement = std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
    // The setter swaps the shared pointer, so the earlier environment object is not written to and
    // other holders of it see no change.
    list.SetTextureEnvMode(replacement);
    EXPECT_EQ(list.textureEnv, replacement);
}

// Two points fix what is checked: the pivot must stay, and the pivot plus the first direction must
// land on the pivot plus the second. In the first case (4, -2, 5) goes to (3, -1, 5). All
// directions have unit length, so the tip can match exactly under a pure rotation.
TEST(RotationBuilders, RotationBetweenTurnsFromOntoToAboutThePivot) {
    const KtPoint3_32f pivot(3, -2, 5);
    struct Case {
        KtVector3_32f from;
        KtVector3_32f to;
    };
    // The square root of one half is the sine and cosine of 45 degrees, which keeps the slanted
    // directions at unit length. The cases turn by 90, 45 and 135 degrees.
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {KtVector3_32f(1, 0, 0), KtVector3_32f(0, 1, 0)},
        {KtVector3_32f(0, 0, 1), KtVector3_32f(r, 0, r)},
        {KtVector3_32f(0, 1, 0), KtVector3_32f(0, -r, r)},
    };
    for (const Case& c : cases) {
        KtMatrix44_32f m;
        RotationBetween(m, pivot, c.from, c.to);
        ExpectPointNear(Apply(m, pivot), pivot);
        const KtPoint3_32f tip(pivot.x + c.from.x, pivot.y + c.from.y, pivot.z + c.from.z);
        ExpectPointNear(Apply(m, tip), KtPoint3_32f(pivot.x + c.to.x, pivot.y + c.to.y, pivot.z + c.to.z));
        // A determinant of 1 rules out a mirror, which could also carry one direction onto the
        // other.
        EXPECT_NEAR(m.Determinant(), 1.0f, 1e-5f);
    }
}

// Parallel directions have a zero cross product and so give no rotation axis. Equal ones yield
// exactly the identity. Opposite ones yield the reflection across the plane through the pivot at
// right angles to them, not a half turn, so the result reverses handedness.
TEST(RotationBuilders, ParallelDirectionsGiveTheIdentityOrAMirror) {
    const KtPoint3_32f pivot(1, 2, 3);
    KtMatrix44_32f same;
    RotationBetween(same, pivot, KtVector3_32f(0, 1, 0), KtVector3_32f(0, 1, 0));
    EXPECT_EQ(same, KtMatrix44_32f());

    KtMatrix44_32f opposite;
    RotationBetween(opposite, pivot, KtVector3_32f(0, 0, 1), KtVector3_32f(0, 0, -1));
    KtMatrix44_32f mirror;
    ReflectionAcross(mirror, pivot, KtVector3_32f(0, 0, 1));
    EXPECT_EQ(opposite, mirror);
    // Across the plane z = 3: (4, 5, 10) goes to (4, 5, -4); points of the plane stay.
    ExpectPointNear(Apply(mirror, KtPoint3_32f(4, 5, 10)), KtPoint3_32f(4, 5, -4));
    ExpectPointNear(Apply(mirror, KtPoint3_32f(-7, 9, 3)), KtPoint3_32f(-7, 9, 3));
    // The value -1 tells the mirror from a half turn, which would also reverse z but has
    // determinant 1.
    EXPECT_NEAR(mirror.Determinant(), -1.0f, 1e-6f);
}

// The point (2, 1, 0) lies one unit along x from the pivot; a quarter turn about +z takes that
// offset to one unit along y, giving (1, 2, 0). A left-handed turn would give (1, 0, 0).
TEST(RotationBuilders, AxisAngleRotationIsRightHandedAboutThePivot) {
    const KtMatrix44_32f m =
        AxisAngleRotation(KtPoint3_32f(1, 1, 0), KtVector3_32f(0, 0, 1), std::numbers::pi_v<float> / 2);
    ExpectPointNear(Apply(m, KtPoint3_32f(2, 1, 0)), KtPoint3_32f(1, 2, 0));
    // This point is on the axis through the pivot, so its height above the pivot must not matter.
    ExpectPointNear(Apply(m, KtPoint3_32f(1, 1, 7)), KtPoint3_32f(1, 1, 7));
}

// The placed corners average to (2, 1, 3), and with the normal already along z the plane matrix is
// just the move that takes this centroid to the origin. The comparisons are exact, so even a tiny
// rotation from rounding would fail.
TEST(CoordinateGenerator, APlaneAlreadyFacingZIsOnlyMovedToItsCentroid) {
    const LayerGeometry geometry =
        BuildLayerGeometry(0, Quad(4, 2), KtMatrix44_32f(), {KtMatrix44_32f::Translation(0, 0, 3)}, 0);
    const TextureCoordGenerator& generator = *geometry.coordGenerator;
    ExpectPointNear(generator.Centroid(), KtPoint3_32f(2, 1, 3));
    EXPECT_EQ(generator.PlaneMatrix(), KtMatrix44_32f::Translation(-2, -1, -3));
    EXPECT_EQ(generator.PlaneCorners()[0], KtPoint2_32f(-2, -1));
    EXPECT_EQ(generator.PlaneCorners()[3], KtPoint2_32f(2, 1));
    EXPECT_EQ(generator.Normal(), KtVector3_32f(0, 0, 1));
    EXPECT_EQ(generator.Axis(), KtVector3_32f(0, 1, 0));
}

TEST(CoordinateGenerator, ATiltedPlaneIsLaidFlatWithoutDistortion) {
    // A 4 x 2 quad turned 90 degrees about y (its normal points along -x) and moved.
    const KtMatrix44_32f place =
        KtMatrix44_32f::Translation(10, 0, 0).Rotate(0, 1, 0, std::numbers::pi_v<float> / 2);
    const LayerGeometry geometry = BuildLayerGeometry(0, Quad(4, 2), KtMatrix44_32f(), {place}, 0);
    const TextureCoordGenerator& generator = *geometry.coordGenerator;
    // Only the size of the x component is checked, so a normal facing either way along x passes.
    EXPECT_NEAR(std::fabs(generator.Normal().x), 1.0f, 1e-5f);
    for (int i = 0; i < 4; ++i) {
        // The plane matrix is applied to the corners after placement; it takes them from where the
        // model matrix put them, not from the input quad.
        const KtPoint3_32f p = Apply(generator.PlaneMatrix(), geometry.corners[i]);
        EXPECT_NEAR(p.z, 0.0f, 1e-5f) << i;
    }
    const auto& c = generator.PlaneCorners();
    // The edges keep their lengths of 4 and 2, so flattening neither stretches nor shrinks the
    // quad.
    EXPECT_NEAR(std::hypot(c[1].x - c[0].x, c[1].y - c[0].y), 4.0f, 1e-5f);
    EXPECT_NEAR(std::hypot(c[2].x - c[0].x, c[2].y - c[0].y), 2.0f, 1e-5f);
    // The plane corners are centred on the origin, so their x values cancel.
    EXPECT_NEAR(c[0].x + c[1].x + c[2].x + c[3].x, 0.0f, 1e-5f);
}

// Weights belong to corners A, B and C and add up to 1. At offset (1, 1) from A, B gets 1/2, C
// gets 1/4 and A the remaining 1/4. At the fourth corner, offset (2, 4), B and C both get 1 and A
// gets -1, so the values 0, 1, 1 give 2.
TEST(CoordinateGenerator, AffineWeightsInterpolateAndExtrapolate) {
    // Plane corners A = (-1, -2), B = (1, -2), C = (-1, 2): the triangle (0, 0), (2, 0), (0, 4) moved.
    const std::vector<KtPoint3_32f> corners = {KtPoint3_32f(0, 0, 0), KtPoint3_32f(2, 0, 0),
                                               KtPoint3_32f(0, 4, 0), KtPoint3_32f(2, 4, 0)};
    const LayerGeometry geometry = BuildLayerGeometry(0, corners, KtMatrix44_32f(), {KtMatrix44_32f()}, 0);
    // Weights is reached through the derived type. The cast is not checked at run time, so it
    // relies on BuildLayerGeometry having made an AffineCoordGenerator.
    const auto& generator = static_cast<const AffineCoordGenerator&>(*geometry.coordGenerator);
    const KtPoint2_32f a = generator.PlaneCorners()[0];
    // Points are given as offsets from corner A, which spares the test the shift to the centroid.
    const auto at = [&](float x, float y) { return KtPoint2_32f(a.x + x, a.y + y); };

    const std::array<float, 3> w = generator.Weights(at(1, 1));
    EXPECT_FLOAT_EQ(w[0], 0.25f);
    EXPECT_FLOAT_EQ(w[1], 0.5f);
    EXPECT_FLOAT_EQ(w[2], 0.25f);
    KtPoint2_32f out;
    // The weighted sum of the three coordinates is 0.25 * (0, 0) + 0.5 * (1, 0) + 0.25 * (0, 1) =
    // (0.5, 0.25).
    generator.InterpolateTexCoord(out, at(1, 1), KtPoint2_32f(0, 0), KtPoint2_32f(1, 0), KtPoint2_32f(0, 1));
    EXPECT_FLOAT_EQ(out.x, 0.5f);
    EXPECT_FLOAT_EQ(out.y, 0.25f);
    // By the same weights, 0.25 * 4 + 0.5 * 8 + 0.25 * 12 = 8.
    EXPECT_FLOAT_EQ(generator.InterpolateValue(at(1, 1), 4.0f, 8.0f, 12.0f), 8.0f);

    // A point within the relative tolerance of B takes B's value exactly.
    EXPECT_EQ(generator.InterpolateValue(at(2.000001f, 0.0f), 1.0f, 7.0f, 3.0f), 7.0f);
    // Beyond the triangle the weights leave 0..1: the fourth corner is extrapolated.
    EXPECT_FLOAT_EQ(generator.InterpolateValue(at(2, 4), 0.0f, 1.0f, 1.0f), 2.0f);
}

// Corners on one line span a triangle of no area, where weights would need a division by zero. The
// generator then answers with C's value, here 9, so callers still get a finite number.
TEST(CoordinateGenerator, ADegenerateTriangleGivesCornerCsValueAwayFromTheCorners) {
    const std::vector<KtPoint3_32f> collinear = {KtPoint3_32f(0, 0, 0), KtPoint3_32f(1, 0, 0),
                                                 KtPoint3_32f(2, 0, 0), KtPoint3_32f(3, 0, 0)};
    const LayerGeometry geometry = BuildLayerGeometry(0, collinear, KtMatrix44_32f(), {KtMatrix44_32f()}, 0);
    const TextureCoordGenerator& generator = *geometry.coordGenerator;
    const KtPoint2_32f a = generator.PlaneCorners()[0];
    EXPECT_EQ(generator.InterpolateValue(KtPoint2_32f(a.x + 0.5f, a.y + 3.0f), 1.0f, 2.0f, 9.0f), 9.0f);
    // The match with a corner takes precedence over the degenerate fallback: exactly at A the
    // answer is A's value 1, not C's 9.
    EXPECT_EQ(generator.InterpolateValue(a, 1.0f, 2.0f, 9.0f), 1.0f);
}
