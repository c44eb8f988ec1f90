// Direction strategies: kinds and properties, copies, the writer, and the directions they draw.

#include "PyrelTestSupport.h"

#include <boost/variant/get.hpp>

#include <cmath>

namespace pyreltest {
namespace {

using Access = oxel::pyrel::PyrelTestAccess;
const KtPoint3_32f kOrigin(0, 0, 0);
// Key order counts, because the whole list is compared with what Keys returns. Cone and Disc have
// the same five properties, so one list serves both.
const std::vector<std::string> kAngular = {"orientation", "rotationX", "rotationY", "rotationZ", "radius"};

TEST(DirectionStrategy, CreateMakesEachKindWithItsProperties) {
    // A kind paired with the complete list of its property names; an empty list claims that the
    // kind has no properties at all.
    struct Case {
        DirectionStrategy::StrategyType type;
        std::vector<std::string> keys;
    };
    for (const Case& c :
         {Case{DirectionStrategy::Cone, kAngular}, Case{DirectionStrategy::Outwards, {}},
          Case{DirectionStrategy::Inwards, {}}, Case{DirectionStrategy::Disc, kAngular},
          Case{DirectionStrategy::Random, {"seed"}}, Case{DirectionStrategy::Target, {"target"}}}) {
        const DirectionStrategyPtr strategy = DirectionStrategy::Create(c.type);
        ASSERT_TRUE(strategy) << c.type;
        EXPECT_EQ(strategy->Type(), c.type);
        EXPECT_EQ(Keys(strategy->Animation()), c.keys) << c.type;
        for (const std::string& key : c.keys)
            EXPECT_TRUE(strategy->Animation().CanAnimate(key.c_str())) << key;
    }
    // boost::get throws when the variant holds another type, so these two checks fix the type of
    // the default as well as its value: float for radius, unsigned for seed.
    EXPECT_EQ(boost::get<float>(
                  DirectionStrategy::Create(DirectionStrategy::Cone)->Animation().StaticValue("radius")),
              22.5f);
    EXPECT_EQ(boost::get<unsigned>(
                  DirectionStrategy::Create(DirectionStrategy::Random)->Animation().StaticValue("seed")),
              1u);
    EXPECT_TRUE(DirectionStrategy::Create(DirectionStrategy::Target)->Animation().IsSpatial("target"));
    // Numbers that belong to none of the six kinds give an empty pointer, not an exception, so a
    // caller has to test the result before using it.
    EXPECT_FALSE(DirectionStrategy::Create(static_cast<DirectionStrategy::StrategyType>(6)));
    EXPECT_FALSE(DirectionStrategy::Create(static_cast<DirectionStrategy::StrategyType>(-1)));
}

// A clone gets an identifier of its own but keeps the parent's, and its keyframes are separate
// storage.
TEST(DirectionStrategy, CloneCopiesKeyframesIndependently) {
    const DirectionStrategyPtr target = DirectionStrategy::Create(DirectionStrategy::Target);
    target->SetParentID(KtID::Generate());
    Key(target->Animation(), "target", 0, KtPoint3_32f(1, 2, 3));
    Key(target->Animation(), "target", 400, KtPoint3_32f(4, 5, 6));
    const DirectionStrategyPtr clone = target->Clone();
    EXPECT_EQ(clone->Type(), DirectionStrategy::Target);
    EXPECT_NE(clone->ID(), target->ID());
    EXPECT_EQ(clone->ParentID(), target->ParentID());
    EXPECT_EQ(clone->Animation().KeyFrames("target").Locations(), (std::vector<int>{0, 400}));
    // Location 400 already has a key, so this replaces its value in the clone. The source must
    // still hold (4, 5, 6) there; a shared key track would show (9, 9, 9).
    Key(clone->Animation(), "target", 400, KtPoint3_32f(9, 9, 9));
    EXPECT_EQ(boost::get<KtPoint3_32f>(target->Animation().KeyFrames("target").At(400).Value()),
              KtPoint3_32f(4, 5, 6));
}

TEST(DirectionSampling, OutwardsInwardsAndTheirDegenerateCases) {
    const DirectionStrategyPtr outwards = DirectionStrategy::Create(DirectionStrategy::Outwards);
    const DirectionStrategyPtr inwards = DirectionStrategy::Create(DirectionStrategy::Inwards);
    const KtMatrix44_32f identity;
    // The particle is 5 units from the emitter, so (3, 4, 0) divided by 5 gives (0.6, 0.8, 0).
    // Inwards gives the same vector with its sign turned.
    EXPECT_TRUE(outwards->UnitDirection(KtPoint3_32f(3, 4, 0), identity, 1, 0)
                    .Identical(KtVector3_32f(0.6f, 0.8f, 0)));
    EXPECT_TRUE(inwards->UnitDirection(KtPoint3_32f(3, 4, 0), identity, 1, 0)
                    .Identical(KtVector3_32f(-0.6f, -0.8f, 0)));
    // A particle exactly on the emitter has no direction. The zero vector comes back, so callers
    // cannot count on unit length.
    EXPECT_TRUE(outwards->UnitDirection(kOrigin, identity, 1, 0).IsZero());
    // Within 1e-5 of zero on every axis the difference is returned, not a unit vector.
    EXPECT_TRUE(outwards->UnitDirection(KtPoint3_32f(5e-6f, 0, 0), identity, 1, 0)
                    .Identical(KtVector3_32f(5e-6f, 0, 0)));
    // The origin is the emitter's, from the matrix.
    EXPECT_TRUE(outwards->UnitDirection(KtPoint3_32f(10, 7, 0), KtMatrix44_32f::Translation(10, 5, 0), 1, 0)
                    .Identical(KtVector3_32f(0, 1, 0)));
}

TEST(DirectionSampling, TargetHeadsForItsOffsetTurnedButNotStretchedByTheEmitter) {
    const DirectionStrategyPtr target = DirectionStrategy::Create(DirectionStrategy::Target);
    const DirectionStrategyPtr inwards = DirectionStrategy::Create(DirectionStrategy::Inwards);
    const KtMatrix44_32f identity;
    // With its default offset a target is the emitter's own origin, which makes it the same as
    // Inwards, bit patterns aside from nothing but what Identical compares.
    for (const KtPoint3_32f& p : {KtPoint3_32f(3, 4, 0), KtPoint3_32f(-1, 2, 7)})
        EXPECT_TRUE(
            target->UnitDirection(p, identity, 9, 0).Identical(inwards->UnitDirection(p, identity, 9, 0)));

    // The particle now sits exactly on the aim, the same degenerate case as a particle on the
    // origin for Outwards.
    target->Animation().SetStaticValue("target", KtPoint3_32f(0, 10, 0));
    EXPECT_TRUE(target->UnitDirection(KtPoint3_32f(0, 10, 0), identity, 1, 0).IsZero());
    // Emitter at (10, 0, 0), scaled 5 and turned 90 degrees about z: the offset (0, 10, 0) becomes
    // (-10, 0, 0) at its own length, so the aim is (0, 0, 0).
    KtMatrix44_32f emitter = KtMatrix44_32f::Translation(10, 0, 0);
    emitter.Rotate(0, 0, 1, 1.5707964f);
    emitter.Scale(5, 5, 5);
    // From (0, 0, 10) to the aim (0, 0, 0) the direction is (0, 0, -1). Had the scale of 5 reached
    // the offset, the aim would be (-40, 0, 0) and x would come out near -0.97.
    const KtVector3_32f d = target->UnitDirection(KtPoint3_32f(0, 0, 10), emitter, 1, 0);
    EXPECT_NEAR(d.x, 0.0f, 1e-5f);
    EXPECT_NEAR(d.y, 0.0f, 1e-5f);
    EXPECT_NEAR(d.z, -1.0f, 1e-5f);
}

TEST(DirectionSampling, ConeAndDiscStayWithinTheirRadius) {
    const DirectionStrategyPtr cone = DirectionStrategy::Create(DirectionStrategy::Cone);
    const DirectionStrategyPtr disc = DirectionStrategy::Create(DirectionStrategy::Disc);
    const KtMatrix44_32f identity;
    // A radius of zero takes away the spread: the cone shrinks to its axis, +x, for every seed,
    // while the disc still picks any heading in the plane y = 0.
    for (const DirectionStrategyPtr& s : {cone, disc})
        s->Animation().SetStaticValue("radius", 0.0f);
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        EXPECT_TRUE(cone->UnitDirection(kOrigin, identity, seed, 0).Identical(KtVector3_32f(1, 0, 0)))
            << seed;
        const KtVector3_32f flat = disc->UnitDirection(kOrigin, identity, seed, 0);
        EXPECT_EQ(flat.y, 0.0f) << seed;
        EXPECT_NEAR(flat.Length(), 1.0f, 1e-6f);
    }
    cone->Animation().SetStaticValue("radius", 30.0f);
    disc->Animation().SetStaticValue("radius", 10.0f);
    for (std::uint32_t seed = 0; seed < 500; ++seed) {
        const KtVector3_32f c = cone->UnitDirection(kOrigin, identity, seed, 0);
        EXPECT_NEAR(c.Length(), 1.0f, 1e-5f);
        // Rounding can leave c.x slightly above 1, where acos gives NaN and the comparison would
        // fail, hence the min. The factor turns degrees into radians: 30 degrees is about 0.5236.
        EXPECT_LE(std::acos(std::min(1.0f, c.x)), 30.0f * 0.017453292f + 1e-4f) << seed;
        const KtVector3_32f d = disc->UnitDirection(kOrigin, identity, seed, 0);
        // For the disc the radius is the tilt out of its plane, so the angle is taken from y with
        // asin and may have either sign.
        EXPECT_LE(std::fabs(std::asin(d.y)), 10.0f * 0.017453292f + 1e-4f) << seed;
    }
}

TEST(DirectionSampling, OrientationTurnsTheAxisWithEveryAngleNegated) {
    const DirectionStrategyPtr cone = DirectionStrategy::Create(DirectionStrategy::Cone);
    // Without spread the drawn direction is the axis itself, so the rotation can be read straight
    // from the result.
    cone->Animation().SetStaticValue("radius", 0.0f);
    struct Case {
        Orientation3D orientation;
        float rx, ry, rz;
        KtVector3_32f axis;
    };
    // A right-handed turn of 90 about z would take +x to +y; the negated angle gives -y. The last
    // two cases fix the order: the single rotations act before the orientation. In the last one
    // rotationZ takes +x to -y, then the orientation about x takes -y to +z.
    for (const Case& c : {Case{{0, 0, 90}, 0, 0, 0, {0, -1, 0}}, Case{{0, 0, 0}, 0, 0, 90, {0, -1, 0}},
                          Case{{0, 90, 0}, 0, 0, 0, {0, 0, 1}}, Case{{0, 0, 90}, 90, 0, 0, {0, -1, 0}},
                          Case{{90, 0, 0}, 0, 0, 90, {0, 0, 1}}}) {
        // One strategy serves all cases, so all four properties are set on every pass; otherwise a
        // value from the case before would leak in.
        cone->Animation().SetStaticValue("orientation", c.orientation);
        cone->Animation().SetStaticValue("rotationX", c.rx);
        cone->Animation().SetStaticValue("rotationY", c.ry);
        cone->Animation().SetStaticValue("rotationZ", c.rz);
        const KtVector3_32f v = cone->UnitDirection(kOrigin, KtMatrix44_32f(), 3, 0);
        EXPECT_NEAR(v.x, c.axis.x, 1e-5f);
        EXPECT_NEAR(v.y, c.axis.y, 1e-5f);
        EXPECT_NEAR(v.z, c.axis.z, 1e-5f);
    }
}

TEST(DirectionSampling, TheEmitterScaleDoesNotBendDirectionsButAZeroAxisRemovesIt) {
    KtMatrix44_32f turned;
    turned.Rotate(0, 1, 0, 0.7f);
    KtMatrix44_32f stretched = turned;
    // The scale is applied after the turn on the same matrix, so it stretches the emitter's own x
    // axis. Both matrices must give the same directions within rounding.
    stretched.Scale(5, 1, 1);
    KtMatrix44_32f flattened;
    flattened.Scale(0, 1, 1);
    for (DirectionStrategy::StrategyType type :
         {DirectionStrategy::Cone, DirectionStrategy::Disc, DirectionStrategy::Random}) {
        const DirectionStrategyPtr s = DirectionStrategy::Create(type);
        // Random has no radius property; its one property is the seed.
        if (type != DirectionStrategy::Random)
            s->Animation().SetStaticValue("radius", 60.0f);
        for (std::uint32_t seed = 0; seed < 50; ++seed) {
            const KtVector3_32f a = s->UnitDirection(kOrigin, turned, seed, 0);
            const KtVector3_32f b = s->UnitDirection(kOrigin, stretched, seed, 0);
            EXPECT_NEAR(a.x, b.x, 1e-5f);
            EXPECT_NEAR(a.y, b.y, 1e-5f);
            EXPECT_NEAR(a.z, b.z, 1e-5f);
            // A zero scale cannot be divided out of its axis, so that component of the direction
            // is exactly zero.
            EXPECT_EQ(s->UnitDirection(kOrigin, flattened, seed, 0).x, 0.0f) << type;
        }
    }
}

TEST(DirectionSampling, SeedsAreTheParticleSeedPlusFourAndRandomAddsItsSeedProperty) {
    const DirectionStrategyPtr random = DirectionStrategy::Create(DirectionStrategy::Random);
    const DirectionStrategyPtr cone = DirectionStrategy::Create(DirectionStrategy::Cone);
    const KtMatrix44_32f identity;
    // Adding 4 is done in 32 bits: 4294967292 + 4 wraps to 0, and the draw must follow that wrap.
    for (const DirectionStrategyPtr& s : {random, cone})
        for (std::uint32_t seed : {0u, 41u, 4294967292u})
            EXPECT_TRUE(s->UnitDirection(kOrigin, identity, seed, 0)
                            .Identical(Access::StrategyUnitDirection(*s, kOrigin, identity, seed + 4u, 0)));

    // The seed property is sampled at the truncated time (an unsigned value between keys is
    // interpolated, so the keys make 1000.9 and 1001 differ); seed s with property p draws like seed
    // s + 4 with property p - 4.
    Key(random->Animation(), "seed", 0, 1u);
    Key(random->Animation(), "seed", 1000, 1u);
    Key(random->Animation(), "seed", 1001, 5u);
    // Time 1000.9 is cut to 1000, where the property is 1, so the draw uses 10 + 4 + 1 = 15. At
    // 1001 the property is 5 and the sum is 19, the same as 14 + 4 + 1 for particle seed 14 at
    // time 0.
    const KtVector3_32f early = random->UnitDirection(kOrigin, identity, 10, 1000.9);
    EXPECT_TRUE(early.Identical(random->UnitDirection(kOrigin, identity, 10, 0)));
    EXPECT_FALSE(early.Identical(random->UnitDirection(kOrigin, identity, 10, 1001)));
    EXPECT_TRUE(random->UnitDirection(kOrigin, identity, 14, 0)
                    .Identical(random->UnitDirection(kOrigin, identity, 10, 1001)));

    // The keys have to go first so that the static value is the one sampled. A float is accepted
    // into the unsigned property when set; the type mismatch surfaces later, when a direction is
    // drawn.
    random->Animation().ClearKeyFrames("seed");
    random->Animation().SetStaticValue("seed", 2.0f);
    EXPECT_THROW(random->UnitDirection(kOrigin, identity, 10, 0), boost::bad_get);
}

} // namespace
} // namespace pyreltest
