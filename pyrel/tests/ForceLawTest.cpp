// The four force laws and the turbulence noise field.

#include "GeometryTestSupport.h"

#include <pyrel/lib/PyrelRandom.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace pyreltest {
namespace {

using Access = PyrelGeometryTestAccess;

// The law of that kind for a particle number, so that StrategyForce sees number + 8.
KtVector3_32f ForceOf(const ForceStrategyPtr& strategy, const ColliderPtr& collider, KtPoint3_32f at,
                      double time = 0, std::uint32_t number = 0) {
    return strategy->Force(at, collider, number, time);
}

const ColliderPtr& Everywhere() {
    static const ColliderPtr global = Collider::Create(Collider::Global);
    return global;
}

TEST(ForceLaw, TheDefaultsGiveAMagnitudeOf2500) {
    const auto attraction = ForceStrategy::Create(ForceStrategy::Attraction);
    const auto detraction = ForceStrategy::Create(ForceStrategy::Detraction);
    const auto directional = ForceStrategy::Create(ForceStrategy::Directional);
    ExpectNear(ForceOf(attraction, Everywhere(), {10, 0, 0}), {-2500, 0, 0});
    ExpectNear(ForceOf(detraction, Everywhere(), {10, 0, 0}), {2500, 0, 0});
    ExpectNear(ForceOf(directional, Everywhere(), {-7, 300, 2}), {0, -2500, 0});
    // Within 1e-5 of the centre the direction is not normalised.
    EXPECT_EQ(ForceOf(attraction, Everywhere(), {0, 0, 0}), KtVector3_32f(0, 0, 0));
    ExpectNear(ForceOf(attraction, Everywhere(), {0.000005f, 0, 0}), {-0.0125f, 0, 0}, 1e-6f);

    // A box scales the pull by its fall-off and holds no force outside.
    const ColliderPtr box = Collider::Create(Collider::Cuboid);
    box->Initialize(nullptr, nullptr, nullptr, 0);
    ExpectNear(ForceOf(attraction, box, {50, 0, 0}), {-1250, 0, 0});
    ExpectNear(ForceOf(detraction, box, {0, 0, -50}), {0, 0, -1250});
    const ColliderPtr layer = Collider::Create(Collider::Layer);
    const auto turbulence = ForceStrategy::Create(ForceStrategy::Turbulence);
    turbulence->Initialize();
    for (const auto& strategy : {attraction, detraction, directional, turbulence}) {
        EXPECT_EQ(ForceOf(strategy, box, {150, 0, 0}), KtVector3_32f(0, 0, 0));
        EXPECT_EQ(ForceOf(strategy, layer, {0, 0, 0}), KtVector3_32f(0, 0, 0)) << "a layer contains nothing";
    }
}

TEST(ForceLaw, DirectionalTurnsDownwardsByOrientationThenRotation) {
    struct Case {
        Orientation3D orientation;
        float rx, rz;
        KtVector3_32f expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0, 90, {-2500, 0, 0}},
        {{90, 0, 0}, 0, 0, {0, 0, 2500}},
        // Rotation first, orientation last: z by 90 after x by 90 leaves +z.
        {{0, 0, 90}, 90, 0, {0, 0, 2500}},
    };
    for (const Case& c : cases) {
        const auto strategy = ForceStrategy::Create(ForceStrategy::Directional);
        strategy->Animation().SetStaticValue("orientation", c.orientation);
        strategy->Animation().SetStaticValue("rotationX", c.rx);
        strategy->Animation().SetStaticValue("rotationZ", c.rz);
        ExpectNear(ForceOf(strategy, Everywhere(), {1, 2, 3}), c.expected, 0.05f);
    }
    // Read at whole milliseconds: everything from 4.0 up to 5.0 is read at 4.
    struct Keyed {
        ForceStrategy::StrategyType kind;
        KtVector3_32f perUnit; // the force at (10, 0, 0) per unit of "strength"
    };
    for (const Keyed& k :
         {Keyed{ForceStrategy::Attraction, {-100, 0, 0}}, Keyed{ForceStrategy::Directional, {0, -100, 0}}}) {
        const auto keyed = ForceStrategy::Create(k.kind);
        Key(keyed->Animation(), "strength", 0, 0.0f);
        Key(keyed->Animation(), "strength", 10, 10.0f);
        for (double t : {4.0, 4.5, 4.999})
            ExpectNear(ForceOf(keyed, Everywhere(), {10, 0, 0}, t), k.perUnit * 4.0f);
        ExpectNear(ForceOf(keyed, Everywhere(), {10, 0, 0}, 5.0), k.perUnit * 5.0f);
    }
}

// The laws find "strength" (and the directional turn) by identifiers kept from when the properties
// were declared: a copy and a strategy read back from its element must read their own properties.
TEST(ForceLaw, CopiesAndReadStrategiesReadTheirOwnStrength) {
    for (const auto kind : {ForceStrategy::Directional, ForceStrategy::Attraction, ForceStrategy::Detraction,
                            ForceStrategy::Turbulence}) {
        SCOPED_TRACE(kind);
        const auto source = ForceStrategy::Create(kind);
        Key(source->Animation(), "strength", 0, 3.0f);
        Key(source->Animation(), "strength", 10, 13.0f);
        if (kind == ForceStrategy::Directional) {
            source->Animation().SetStaticValue("orientation", Orientation3D{10, 0, 0});
            Key(source->Animation(), "rotationZ", 0, 30.0f);
            Key(source->Animation(), "rotationZ", 10, 30.0f);
        }
        QDomDocument doc;
        QDomNode wrapper = doc.appendChild(doc.createElement("Wrapper"));
        source->Serialize(&doc, &wrapper);
        const ForceStrategyPtr read = ForceStrategy::CreateFromXmlElement(&wrapper);
        ASSERT_NE(read, nullptr);
        const ForceStrategyPtr copy = Access::Clone(*source);
        for (const auto& strategy : {source, read, copy})
            strategy->Initialize();
        const KtPoint3_32f at(10, 4, -3);
        const KtVector3_32f atFive = ForceOf(source, Everywhere(), at, 5.0, 7);
        ASSERT_GT(atFive.Length(), 0.0f);
        // At 5 ms the key pair gives 8, at 0 ms 3: the ratio proves the law reads the keyed strength.
        ExpectNear(ForceOf(source, Everywhere(), at, 0.0, 7) * (8.0f / 3.0f), atFive, 1e-2f);
        for (const auto& other : {read, copy})
            for (const double t : {0.0, 5.0, 10.0})
                EXPECT_EQ(ForceOf(other, Everywhere(), at, t, 7), ForceOf(source, Everywhere(), at, t, 7));
    }
}

TEST(NoiseField, TheLatticeIsDrawnFromTheSeedAndSamplesAreSymmetricAndPeriodic) {
    const auto turbulence = ForceStrategy::Create(ForceStrategy::Turbulence);
    const NoiseField& field = Access::Field(turbulence);
    EXPECT_TRUE(field.Cells.empty()) << "unbuilt after Create";
    EXPECT_EQ(field.Sample({1, 2, 3}), KtVector3_32f(0, 0, 0));
    turbulence->Initialize();
    ASSERT_EQ(field.Lattice.size(), 125000u);
    ASSERT_EQ(field.Cells.size(), 125000u);
    ExpectNear(field.Lattice[0], {-0.165956f, 0.994370f, 0.440649f}, 1e-6f);
    std::mt19937 engine(1);
    for (int skip = 0; skip < 3 * 4321; ++skip)
        engine();
    EXPECT_EQ(field.Lattice[4321], oxel::pyrel::lib::RandomVector(engine, -1.0f, 1.0f));
    // Cell (49, 0, 7) wraps to lattice index 0 in x.
    const NoiseField::Cell& cell = field.Cells[49 + 50 * 0 + 2500 * 7];
    EXPECT_EQ(cell[0], field.Lattice[49 + 2500 * 7]);
    EXPECT_EQ(cell[1], field.Lattice[0 + 2500 * 7]);
    EXPECT_EQ(cell[7], field.Lattice[0 + 50 + 2500 * 8]);

    const float s = field.CellSize;
    EXPECT_EQ(s, 20.0f);
    for (KtPoint3_32f p : {KtPoint3_32f(13.5f, 27.25f, 3.75f), KtPoint3_32f(301, 7, 999)}) {
        const KtVector3_32f v = field.Sample(p);
        EXPECT_NEAR(v.Length(), 1.0f, 1e-5f);
        EXPECT_EQ(field.Sample({-p.x, p.y, p.z}), v);
        EXPECT_EQ(field.Sample({p.x, -p.y, -p.z}), v);
        ExpectNear(field.Sample({p.x + 50 * s, p.y, p.z}), v, 1e-5f);
        ExpectNear(field.Sample({p.x, p.y + 50 * s, p.z + 50 * s}), v, 1e-5f);
    }
    // On the lower z face of a cell the upper layer of corners is blended, by the weights of x and y.
    const KtPoint3_32f p(25, 35, 40);
    const NoiseField::Cell& c = field.Cells[1 + 50 * 1 + 2500 * 2];
    const float tx = 0.25f, ty = 0.75f;
    const auto lerp = [](KtVector3_32f a, KtVector3_32f b, float t) { return a + (b - a) * t; };
    const KtVector3_32f upper = lerp(lerp(c[4], c[5], tx), lerp(c[6], c[7], tx), ty);
    ExpectNear(field.Sample(p), upper * (1.0f / upper.Length()), 1e-5f);
    // A cell size of 0 or not finite gives nothing rather than an index from a division by zero.
    NoiseField flat = field;
    flat.CellSize = 0.0f;
    EXPECT_EQ(flat.Sample(p), KtVector3_32f(0, 0, 0));
    flat.CellSize = std::numeric_limits<float>::infinity();
    EXPECT_EQ(flat.Sample(p), KtVector3_32f(0, 0, 0));
    // A coordinate beyond the 32-bit range of cell indices truncates to INT32_MIN, whose magnitude
    // 2^31 is taken as unsigned: cell 48 of 50 along that axis.
    const KtPoint3_32f far(4.4e10f, 25, 35);
    const NoiseField::Cell& c48 = field.Cells[48 + 50 * 1 + 2500 * 1];
    const float fx = std::fabs((far.x - float(std::numeric_limits<std::int32_t>::min()) * s) / s);
    const float fy = 0.25f, fz = 0.75f;
    const KtVector3_32f blend = lerp(lerp(lerp(c48[4], c48[5], fx), lerp(c48[0], c48[1], fx), fz),
                                     lerp(lerp(c48[6], c48[7], fx), lerp(c48[2], c48[3], fx), fz), fy);
    ExpectNear(field.Sample(far), blend * (1.0f / blend.Length()), 1e-5f);
}

TEST(ForceLaw, TurbulenceReadsTheFieldAtTheParticlesOwnOffsetFromTheCentre) {
    const auto turbulence = ForceStrategy::Create(ForceStrategy::Turbulence);
    EXPECT_EQ(ForceOf(turbulence, Everywhere(), {5, 5, 5}, 0, 1), KtVector3_32f(0, 0, 0)) << "unbuilt";
    turbulence->Initialize();
    const ColliderPtr box = Collider::Create(Collider::Cuboid);
    box->Animation().SetStaticValue("position", KtPoint3_32f(10, -20, 30));
    box->Initialize(nullptr, nullptr, nullptr, 0);
    const KtPoint3_32f at(40, -5, 12);
    // Particle number 1 reaches the law as seed 9.
    const KtPoint3_32f q(at.x - 10 - 19.585033f, at.y + 20 - 5.421558f, at.z - 30 + 0.074982f);
    const KtVector3_32f sample = Access::Field(turbulence).Sample(q);
    const KtVector3_32f force = ForceOf(turbulence, box, at, 0, 1);
    ExpectNear(force, sample * 2500.0f, 1e-2f);
    EXPECT_NEAR(force.Length(), 2500.0f, 0.01f);
    EXPECT_EQ(ForceOf(turbulence, box, at, 0, 1), force);
    EXPECT_NE(ForceOf(turbulence, box, at, 0, 2), force) << "another particle, another offset";

    // A copy of a built field gives the same forces without building; a new "seed" takes effect at
    // the next build only.
    turbulence->SetParentID(KtID::Generate());
    const ForceStrategyPtr clone = Access::Clone(*turbulence);
    EXPECT_EQ(clone->Type(), ForceStrategy::Turbulence);
    EXPECT_NE(clone->ID(), turbulence->ID());
    EXPECT_EQ(clone->ParentID(), turbulence->ParentID());
    EXPECT_EQ(ForceOf(clone, box, at, 0, 1), force);
    turbulence->Animation().SetStaticValue("seed", 2u);
    EXPECT_EQ(ForceOf(turbulence, box, at, 0, 1), force);
    turbulence->Initialize();
    EXPECT_NE(ForceOf(turbulence, box, at, 0, 1), force);
    turbulence->Animation().SetStaticValue("smooth", 0.0f);
    turbulence->Initialize();
    EXPECT_EQ(ForceOf(turbulence, box, at, 0, 1), KtVector3_32f(0, 0, 0));
}

} // namespace
} // namespace pyreltest
