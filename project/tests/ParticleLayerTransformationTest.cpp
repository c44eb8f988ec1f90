/*
 * Checks the matrices that ParticleLayerTransformation and ParticleLayerMotionBlurTransformation
 * make from a ParticleLayer. Quad builds the layer and Composed multiplies the same factors with
 * the matrix class's own operations, as a reference for ExpectNear. Cases simple enough to work
 * out by hand use literal matrices instead. Composed knows nothing of alignment, so where the
 * motion does turn the quad the tests look at columns, points and the determinant.
 */
#include <project/ParticleLayer.h>
#include <project/testing/NearChecks.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace oxel::project;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

using testsupport::ExpectNear;

ParticleLayer Quad(KtPoint3_32f position, float width, float height, float scale = 1.0f) {
    ParticleLayer layer;
    layer.Position = position;
    layer.TextureElementWidth = width;
    layer.TextureElementHeight = height;
    layer.Scale = scale;
    return layer;
}

// The model matrix composed from kcore's own operations, factor by factor.
KtMatrix44_32f Composed(const ParticleLayer& l) {
    // Each call multiplies on the right, so the last factor meets a vertex first: centring, turn
    // by Angle, scale, shift by CenterOfMass, orientation about z, y and x, then the position.
    // CenterOfMass stands outside the scale and is not multiplied by it.
    KtMatrix44_32f m = KtMatrix44_32f::Translation(l.Position.x, l.Position.y, l.Position.z);
    m.Rotate(1, 0, 0, l.Orientation.x);
    m.Rotate(0, 1, 0, l.Orientation.y);
    m.Rotate(0, 0, 1, l.Orientation.z);
    m.Translate(l.CenterOfMass.x, l.CenterOfMass.y, l.CenterOfMass.z);
    m.Scale(l.Scale, l.Scale, l.Scale);
    m.Rotate(0, 0, 1, l.Angle);
    m.Translate(-l.TextureElementWidth / 2, -l.TextureElementHeight / 2, 0);
    return m;
}

// Elements are addressed as (row, column), so column 1 is where the matrix sends the quad's +y
// axis. The translation in column 3 stays out of it.
KtVector3_32f Column(const KtMatrix44_32f& m, int c) {
    return KtVector3_32f(m(0, c), m(1, c), m(2, c));
}

TEST(ParticleLayerTransformation, PlacesScalesAndTurnsTheQuad) {
    const KtMatrix44_32f plain = ParticleLayerTransformation(Quad({10, 20, 30}, 4, 6));
    // Centring takes off half the size: x = 10 - 4 / 2 = 8, y = 20 - 6 / 2 = 17. The literal is
    // written row by row.
    ExpectNear(plain, KtMatrix44_32f({1, 0, 0, 8, 0, 1, 0, 17, 0, 0, 1, 30, 0, 0, 0, 1}));
    // Scale doubles the 3 x 3 part and the centring, not the position.
    const KtMatrix44_32f doubled = ParticleLayerTransformation(Quad({10, 20, 30}, 4, 6, 2.0f));
    // The half sizes are doubled before they are taken off: 10 - 2 * 2 = 6 and 20 - 2 * 3 = 14.
    ExpectNear(doubled, KtMatrix44_32f({2, 0, 0, 6, 0, 2, 0, 14, 0, 0, 2, 30, 0, 0, 0, 1}));

    ParticleLayer turned = Quad({1, -2, 3}, 5, 7, 1.5f);
    turned.Orientation = KtVector3_32f(0.3f, -1.1f, 2.0f);
    turned.CenterOfMass = KtVector3_32f(0.5f, 4.0f, -2.0f);
    turned.Angle = 0.7f;
    ExpectNear(ParticleLayerTransformation(turned), Composed(turned));

    // Other alignment values than 1, and alignment without motion, change nothing.
    turned.Direction = KtVector3_32f(1, 1, 0);
    turned.AlignToMotion = 2;
    ExpectNear(ParticleLayerTransformation(turned), Composed(turned));
    turned.AlignToMotion = 1;
    turned.Direction = KtVector3_32f(0, 0, 1e-6f);
    // A direction of length 1e-6 counts as no motion, so the matrix must equal that of a copy with
    // AlignToMotion at 0.
    EXPECT_EQ(ParticleLayerTransformation(turned), ParticleLayerTransformation([&] {
                  ParticleLayer unaligned = turned;
                  unaligned.AlignToMotion = 0;
                  return unaligned;
              }()));
}

TEST(ParticleLayerTransformation, AlignmentTurnsTheUpAxisIntoTheMotionAboutTheParticle) {
    ParticleLayer layer = Quad({3, 4, 5}, 2, 2);
    layer.AlignToMotion = 1;

    // Already moving along its up axis: nothing to turn.
    layer.Direction = KtVector3_32f(0, 3, 0);
    ExpectNear(ParticleLayerTransformation(layer), Composed(layer));

    // Moving along +x: the quad's +y ends up along +x, turned about the particle's place.
    layer.Direction = KtVector3_32f(2, 0, 0);
    KtMatrix44_32f m = ParticleLayerTransformation(layer);
    const KtVector3_32f up = Column(m, 1);
    EXPECT_NEAR(up.x, 1.0f, 1e-5f);
    EXPECT_NEAR(up.y, 0.0f, 1e-5f);
    EXPECT_NEAR(up.z, 0.0f, 1e-5f);
    EXPECT_NEAR(m.Determinant(), 1.0f, 1e-5f);
    const KtPoint3_32f centre = kcore::matl::TransformPoint3(m, KtPoint3_32f(1, 1, 0)); // the quad's middle
    EXPECT_NEAR(centre.x, 3.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 4.0f, 1e-5f);
    EXPECT_NEAR(centre.z, 5.0f, 1e-5f);

    // Falling straight down: mirrored in the plane through the particle perpendicular to y.
    layer.Direction = KtVector3_32f(0, -1, 0);
    m = ParticleLayerTransformation(layer);
    EXPECT_NEAR(m.Determinant(), -1.0f, 1e-5f);
    // Unaligned, this corner lies at (4, 5, 5). Mirroring at y = 4 gives y = 2 * 4 - 5 = 3 and
    // keeps x. A half turn about x would give the same point, which is why the determinant is
    // checked as well.
    const KtPoint3_32f corner = kcore::matl::TransformPoint3(m, KtPoint3_32f(2, 2, 0)); // top right corner
    EXPECT_NEAR(corner.x, 4.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 3.0f, 1e-5f);

    // With an orientation the up axis is the turned one, and it still ends up along the motion.
    layer.Orientation = KtVector3_32f(0.4f, 0.2f, -0.9f);
    layer.Direction = KtVector3_32f(0, 0, -4);
    m = ParticleLayerTransformation(layer);
    const KtVector3_32f turnedUp = Column(m, 1);
    EXPECT_NEAR(turnedUp.x, 0.0f, 1e-5f);
    EXPECT_NEAR(turnedUp.y, 0.0f, 1e-5f);
    EXPECT_NEAR(turnedUp.z, -1.0f, 1e-5f);
}

TEST(ParticleLayerTransformation, MotionBlurInterpolatesFromTheShutterOpening) {
    ParticleLayer layer = Quad({10, 0, 0}, 4, 0);
    layer.MotionBlurScale = 1.0f;
    // Halfway from x = 0 to x = 10 is 5, less half the width of 4 makes 3.
    ExpectNear(ParticleLayerMotionBlurTransformation(layer, 0.5f),
               KtMatrix44_32f({1, 0, 0, 3, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    ParticleLayer full = Quad({1, 2, 3}, 6, 8, 1.2f);
    full.CenterOfMass = KtVector3_32f(1, 0, 2);
    full.Orientation = KtVector3_32f(0.1f, 0.2f, 0.3f);
    full.Angle = 1.0f;
    full.MotionBlurScale = 0.6f;
    full.MotionBlurPosition = KtPoint3_32f(-5, 0, 7);
    full.MotionBlurCenterOfMass = KtVector3_32f(0, 3, 0);
    full.MotionBlurOrientation = KtVector3_32f(-0.4f, 0.0f, 0.5f);
    full.MotionBlurAngle = -2.0f;
    // Time 1 is the layer's own state and time 0 the one in its MotionBlur fields, which the copy
    // below moves into the ordinary fields.
    ExpectNear(ParticleLayerMotionBlurTransformation(full, 1.0f), ParticleLayerTransformation(full));
    ParticleLayer previous = full;
    previous.Scale = full.MotionBlurScale;
    previous.Position = full.MotionBlurPosition;
    previous.CenterOfMass = full.MotionBlurCenterOfMass;
    previous.Orientation = full.MotionBlurOrientation;
    previous.Angle = full.MotionBlurAngle;
    ExpectNear(ParticleLayerMotionBlurTransformation(full, 0.0f), ParticleLayerTransformation(previous));

    // Angles interpolate as plain numbers, not the short way round.
    ParticleLayer spun;
    spun.Scale = spun.MotionBlurScale = 1.0f;
    spun.Angle = 0.2f;
    spun.MotionBlurAngle = 6.1f;
    const KtMatrix44_32f half = ParticleLayerMotionBlurTransformation(spun, 0.5f);
    // The mean angle is (0.2 + 6.1) / 2 = 3.15, with cosine -0.99996 and sine -0.00841. The short
    // way round would pass near angle 0 and give a cosine of about +1.
    EXPECT_NEAR(half[0], -0.99996f, 1e-4f);
    EXPECT_NEAR(half[4], -0.00841f, 1e-4f);

    // Aligned records interpolate their direction too.
    ParticleLayer aligned = Quad({0, 0, 0}, 2, 2);
    aligned.MotionBlurScale = 1.0f;
    aligned.AlignToMotion = 1;
    aligned.Direction = KtVector3_32f(1, 0, 0);
    aligned.MotionBlurDirection = KtVector3_32f(-1, 2, 0);
    // The mean of (1, 0, 0) and (-1, 2, 0) is (0, 1, 0), a direction that neither end has.
    const KtVector3_32f up = Column(ParticleLayerMotionBlurTransformation(aligned, 0.5f), 1);
    EXPECT_NEAR(up.x, 0.0f, 1e-5f);
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);
}

} // namespace
