// The particle record and the per-particle update beyond what the exported self-tests check: own
// fields of each helper form, truncated curve times, exact state copies, velocity deflection, the
// two update paths, switches, attachment to the parent, and contacts against a plane.

#include "SimulationTestSupport.h"

#include "ParticleBlocks.h"
#include "ParticleMath.h"
#include "ParticleUpdate.h"
#include "PropertySnapshot.h"
#include "Simulation.h"

#include <pyrel/Deflector.h>
#include <pyrel/Force.h>
#include <pyrel/Particle.h>
#include <pyrel/ParticleHelper.h>
#include <pyrel/SimulationHelper.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace pyreltest {
namespace {

using oxel::pyrel::detail::DeflectVelocity;

// The plane y = height: a segment that crosses it downwards meets it, with the normal +y.
class PlaneCollider : public Collider {
public:
    explicit PlaneCollider(float height) : height_(height) {}
    ShapeType Type() const override { return Cuboid; }
    void Initialize(const ProjectPtr&, const CompositionAssetPtr&, const Effect3DLayerPtr&, double) override {
    }
    void Update(const ProjectPtr&, const Effect3DLayerPtr&, double) override {}
    KtMatrix44_32f TransformationAtTime(const ProjectPtr&, const Effect3DLayerPtr&, double) const override {
        return KtMatrix44_32f();
    }
    KtPoint3_32f Center() const override { return KtPoint3_32f(0, height_, 0); }
    bool IsMasking(const KtPoint3_32f&, const KtPoint3_32f&) const override { return false; }
    bool IsInside(const KtPoint3_32f& p) const override { return p.y < height_; }
    bool SweptCollision(const KtPoint3_32f&, KtPoint3_32f&, KtVector3_32f&) const override { return false; }
    bool Collision(const KtPoint3_32f& a, const KtPoint3_32f& b, KtPoint3_32f& point,
                   KtVector3_32f& normal) const override {
        if (!(a.y >= height_ && b.y < height_))
            return false;
        const float f = (a.y - height_) / (a.y - b.y);
        point = KtPoint3_32f(a.x + (b.x - a.x) * f, height_, a.z + (b.z - a.z) * f);
        normal = KtVector3_32f(0, 1, 0);
        return true;
    }
    float FallOff(const KtPoint3_32f&) const override { return 1.0f; }
    void Serialize(void*, void*) const override {}

private:
    ColliderPtr Clone() const override { return nullptr; }
    float height_;
};

ParticlePtr NewParticle(const ParticleSystemPtr& system = ParticleSystem::Create()) {
    auto particle = std::make_shared<Particle>();
    particle->System = system;
    return particle;
}

template <typename T> bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// --- the record and the helpers ----------------------------------------------------------------------

TEST(ParticleRecord, StateCopiesAreExactAndTouchNothingElse) {
    Particle a;
    a.Life = 0.1;
    a.PreviousLife = 1.0 / 3.0;
    a.Time = 1e-300;
    a.PreviousTime = -0.0;
    a.TimeStep = 123.456789012345;
    a.PropertyTime = 7.0 / 9.0;
    a.PreviousPropertyTime = 2e300;
    a.Velocity = KtVector3_32f(1.1f, -2.2f, 3.3f);
    a.Position = KtPoint3_32f(0.1f, 0.2f, 0.3f);
    a.Angle = 1e-38f;
    Particle b;
    b.SetSimulationState(a.SimulationState());
    EXPECT_TRUE(SameBits(a.SimulationState(), b.SimulationState()));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(b.PreviousTime), std::bit_cast<std::uint64_t>(-0.0));
    EXPECT_EQ(b.Details().Scale, 0.0f);
    EXPECT_EQ(b.Mass, 0.0f);
    EXPECT_EQ(b.Seed, 0u);
    EXPECT_TRUE(SameBits(b.Details().MotionBlurState, ParticleMotionBlurState()));
    EXPECT_TRUE(b.Details().MotionBlurHistory.empty());
}

// The details live in a block of their own: a copy must get its own block, never share the source's.
TEST(ParticleRecord, CopiesHoldDetailsOfTheirOwn) {
    Particle a;
    a.Life = 0.25;
    a.Details().Color = kcore::KtColorRGBA_32f{0.1f, 0.2f, 0.3f, 0.4f};
    a.Details().ID.Serial = 7;
    a.RecordMotionBlurState(2, 3);
    a.Details().TexturePath = SharedText(std::wstring(L"a.png"));

    Particle copied(a);
    Particle assigned;
    assigned.Details().ColorMode = 0;
    assigned = a;
    for (Particle* copy : {&copied, &assigned}) {
        EXPECT_NE(&copy->Details(), &a.Details());
        EXPECT_EQ(copy->Life, 0.25);
        EXPECT_TRUE(SameBits(copy->Details().Color, a.Details().Color));
        EXPECT_EQ(copy->Details().ID.Serial, 7u);
        EXPECT_EQ(copy->Details().ColorMode, 2);
        EXPECT_EQ(copy->Details().TexturePath.str(), L"a.png");
        ASSERT_EQ(copy->Details().MotionBlurHistory.size(), 1u);
        EXPECT_EQ(copy->Details().MotionBlurHistory.front().Frame, 3);
        copy->Details().ID.Serial = 9;
        copy->RecordMotionBlurState(2, 4);
    }
    EXPECT_EQ(a.Details().ID.Serial, 7u);
    EXPECT_EQ(a.Details().MotionBlurHistory.size(), 1u);

    const Particle& same = assigned;
    assigned = same;
    EXPECT_EQ(assigned.Details().ID.Serial, 9u);
    EXPECT_EQ(assigned.Details().MotionBlurHistory.size(), 2u);
}

// Particles made for the simulation come from shared pools: threads that make and drop them at the
// same time must never be handed the same block, and no two records may share a cache line, which
// the threads of a step would fight over.
TEST(ParticleRecord, PooledParticlesAreDistinctUnderThreadsAndShareNoLine) {
    constexpr int kThreads = 8;
    constexpr int kEach = 3000;
    std::vector<std::vector<ParticlePtr>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &kept] {
            std::vector<ParticlePtr>& mine = kept[t];
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < kEach; ++i) {
                    ParticlePtr p = oxel::pyrel::detail::NewParticle();
                    p->Seed = std::uint32_t(t * 1000000 + round * kEach + i);
                    p->Details().ID.Serial = p->Seed;
                    mine.push_back(std::move(p));
                }
                // Drop every other one, so that the next round reuses blocks freed here and elsewhere.
                std::vector<ParticlePtr> half;
                for (std::size_t i = 0; i < mine.size(); i += 2)
                    half.push_back(std::move(mine[i]));
                mine = std::move(half);
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> lines;
    std::set<const ParticleDetails*> details;
    for (int t = 0; t < kThreads; ++t)
        for (const ParticlePtr& p : kept[t]) {
            ASSERT_EQ(p->Details().ID.Serial, p->Seed);
            ASSERT_EQ(p->Seed / 1000000, std::uint32_t(t));
            EXPECT_EQ(p->Details().ColorMode, 2);
            EXPECT_TRUE(details.insert(&p->Details()).second);
            const auto first = reinterpret_cast<std::uintptr_t>(p.get()) / 64;
            const auto last = (reinterpret_cast<std::uintptr_t>(p.get() + 1) - 1) / 64;
            lines.emplace_back(first, last);
        }
    std::sort(lines.begin(), lines.end());
    for (std::size_t i = 1; i < lines.size(); ++i)
        ASSERT_LT(lines[i - 1].second, lines[i].first);
}

// Threads trade blocks with the pool in batches: no block may be handed to two holders at once, and
// blocks freed on another thread or held by a thread when it ends must come back rather than leave
// the pool to carve new slabs.
TEST(ParticleRecord, PoolBlocksAreHeldOnceAndComeBackFromEveryThread) {
    using oxel::pyrel::detail::BlockPool;
    // Never destroyed, as the particle pools: threads' caches may still name it. Slabs of an odd
    // size so that batches run over their ends.
    static BlockPool* const pool = new BlockPool(64, 64, 45);
    constexpr int kThreads = 8;
    constexpr int kEach = 1000;
    std::vector<std::vector<void*>> held(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                held[t].push_back(pool->Allocate());
                std::memset(held[t].back(), t + 1, 64);
                // Some go back at once, so that a thread's own blocks turn over while others take theirs.
                if (i % 3 == 2) {
                    pool->Deallocate(held[t].back());
                    held[t].pop_back();
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<void*> all;
    for (int t = 0; t < kThreads; ++t)
        for (void* block : held[t]) {
            EXPECT_TRUE(all.insert(block).second);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
            const auto* bytes = static_cast<const unsigned char*>(block);
            ASSERT_TRUE(std::all_of(bytes, bytes + 64, [t](unsigned char b) { return b == t + 1; }));
        }

    // Each thread frees another's blocks and ends with some in its cache.
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (void* block : held[(t + 1) % kThreads])
                pool->Deallocate(block);
        });
    for (std::thread& thread : threads)
        thread.join();

    // Every block carved so far is free again: taking them all carves nothing new.
    const std::size_t carved = pool->Carved();
    std::thread again([&] {
        std::set<void*> taken;
        for (std::size_t i = 0; i < carved; ++i)
            EXPECT_TRUE(taken.insert(pool->Allocate()).second);
        for (void* block : taken)
            pool->Deallocate(block);
    });
    again.join();
    EXPECT_EQ(pool->Carved(), carved);
}

TEST(ParticleRecord, TheHistoryKeepsTheNewestWhenItsLimitChanges) {
    Particle p;
    for (int frame = 1; frame <= 4; ++frame) {
        p.Life = frame;
        p.RecordMotionBlurState(3, frame);
    }
    ASSERT_EQ(p.Details().MotionBlurHistory.size(), 3u);
    EXPECT_EQ(p.Details().MotionBlurHistory.front().Frame, 2);
    p.RecordMotionBlurState(2, 5);
    ASSERT_EQ(p.Details().MotionBlurHistory.size(), 2u);
    EXPECT_EQ(p.Details().MotionBlurHistory[0].Frame, 4);
    EXPECT_EQ(p.Details().MotionBlurHistory[1].Frame, 5);
    // A longer limit after the ring went round keeps the order and grows behind the newest.
    p.RecordMotionBlurState(2, 6);
    p.RecordMotionBlurState(4, 7);
    ASSERT_EQ(p.Details().MotionBlurHistory.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(p.Details().MotionBlurHistory[i].Frame, int(i) + 5);
    // A shutter whose last frame lies before its first keeps nothing.
    p.RecordMotionBlurState(0, 8);
    EXPECT_TRUE(p.Details().MotionBlurHistory.empty());
    p.RecordMotionBlurState(-3, 9);
    EXPECT_TRUE(p.Details().MotionBlurHistory.empty());

    // A very long shutter takes room for what is recorded, not for the whole span.
    for (int frame = 0; frame < 3; ++frame)
        p.RecordMotionBlurState(std::numeric_limits<std::int32_t>::max(), frame);
    EXPECT_EQ(p.Details().MotionBlurHistory.size(), 3u);
    EXPECT_LT(p.Details().MotionBlurHistory.Reserved(), 100u);
}

TEST(ParticleHelpers, EachFormReadsItsOwnLifeAndCurveTimesAreTruncated) {
    const ParticlePtr p = NewParticle();
    PropertyManager& pm = p->System->Animation();
    for (const auto& [curve, v0, v500] : {std::tuple{"centerOfMassOverlifeX", 2.0f, 3.0f},
                                          {"centerOfMassOverlifeY", 4.0f, 5.0f},
                                          {"centerOfMassOverlifeZ", 6.0f, 7.0f}}) {
        Key(pm, curve, 0, v0);
        Key(pm, curve, 500, v500);
    }
    p->Life = 0;
    p->PreviousLife = 0.5;
    p->CenterOfMass = p->PreviousCenterOfMass = KtVector3_32f(5, 10, 15);
    EXPECT_TRUE(ParticleHelper::CalculatePreviousCenterOfMass(p).Identical(KtVector3_32f(15, 50, 105)));
    EXPECT_TRUE(ParticleHelper::CalculateCenterOfMass(p).Identical(KtVector3_32f(10, 40, 90)));

    // A constant curve piece by piece, so that 0, 999 and 1200 give three values.
    Key(pm, "scaleOverlife", 0, 1.0f);
    Key(pm, "scaleOverlife", 998, 1.0f);
    Key(pm, "scaleOverlife", 999, 2.0f);
    Key(pm, "scaleOverlife", 1000, 4.0f);
    Key(pm, "scaleOverlife", 1200, 8.0f);
    p->Details().Scale = 1.0f;
    for (const auto& [life, expected] : {std::pair{0.9999, 2.0f}, {1.2, 8.0f}, {-0.0005, 1.0f}}) {
        p->Life = life;
        EXPECT_EQ(ParticleHelper::CalculateScale(p), expected) << life;
    }
}

TEST(ParticleHelpers, TheFramesTranslationAloneIsTheMatrixsTranslationBitForBit) {
    using oxel::pyrel::detail::FrameMatrix;
    using oxel::pyrel::detail::FrameOriginIsPosition;
    using oxel::pyrel::detail::FrameTranslation;
    using oxel::pyrel::detail::PositionAsFrameOrigin;
    using oxel::pyrel::detail::Translation;
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> any(-500.0f, 500.0f);
    const float specials[] = {0.0f,
                              -0.0f,
                              1e-30f,
                              -1e-45f,
                              -3e38f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i < 2000; ++i) {
        float v[9];
        for (float& x : v)
            x = i % 3 == 0 ? specials[engine() % std::size(specials)] : any(engine);
        const KtPoint3_32f p(v[0], v[1], v[2]);
        // Every fifth frame has no centre of mass and every seventh no turn, zeros of both signs.
        const auto zero = [&] { return engine() % 2 ? 0.0f : -0.0f; };
        if (i % 5 == 0)
            v[6] = zero(), v[7] = zero(), v[8] = zero();
        if (i % 7 == 0)
            v[3] = zero(), v[4] = zero(), v[5] = zero();
        const KtVector3_32f o(v[3] * 0.01f, v[4] * 0.01f, v[5] * 0.01f), q(v[6], v[7], v[8]);
        const KtPoint3_32f fast = FrameTranslation(p, o, q), full = Translation(FrameMatrix(p, o, q));
        ASSERT_EQ(std::memcmp(&fast, &full, sizeof fast), 0) << i;
        // The step's shortcut: finite values and no centre of mass give the position itself.
        const auto finite = [](const auto& a) {
            return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
        };
        const bool shortcut = q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && finite(p) && finite(o);
        ASSERT_EQ(FrameOriginIsPosition(p, o, q), shortcut) << i;
        const KtPoint3_32f origin = PositionAsFrameOrigin(p);
        if (shortcut) {
            ASSERT_EQ(std::memcmp(&origin, &full, sizeof origin), 0) << i;
        }
    }
}

// The step reads the over-life factors of the frames from the system's snapshot and skips them
// where they cannot move the frame's origin; read from the managers, the same directions come out
// of the full scaling.
TEST(ParticleHelpers, TheDirectionOfAStepIsTheOneOfTheScaledFramesBitForBit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        KtVector3_32f orientation, centerOfMass; // the constant over-life factors
        bool keepsOrigin;
    };
    const Row rows[] = {
        {{1, 1, 1}, {1, 1, 1}, true},
        {{0.5f, -1, 0}, {2, 0, 1e30f}, true},
        // A factor beyond one makes a large finite turn infinite.
        {{1, 2, 1}, {1, 1, 1}, false},
        // An infinite or undefined factor makes a zero centre of mass undefined.
        {{1, 1, 1}, {1, inf, 1}, false},
        {{1, 1, 1}, {1, 1, nan}, false},
        {{nan, 1, 1}, {1, 1, 1}, false},
    };
    const float values[] = {0.0f, -0.0f, 3e38f, -3e38f, 1e-40f, 0.25f, -1.5f, inf, nan};
    std::mt19937 engine(11);
    const auto any = [&] {
        return engine() % 3 ? float(engine() % 2000) * 0.5f - 500.0f : values[engine() % 9];
    };
    const auto axes = [&](bool zero) {
        if (zero)
            return KtVector3_32f(engine() % 2 ? 0.0f : -0.0f, 0.0f, engine() % 2 ? 0.0f : -0.0f);
        return KtVector3_32f(any(), any(), any());
    };
    const oxel::pyrel::lib::SimulationTimes times{1000, 40, 40, 80, 120, 40, 40, 80, 120};
    const DeflectorPtrList deflectors;
    const ForcePtrList forces;
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        const ParticleSystemPtr system = ParticleSystem::Create();
        PropertyManager& pm = system->Animation();
        const char* axis = "XYZ";
        for (int k = 0; k < 3; ++k) {
            pm.SetStaticValue((std::string("orientationOverlife") + axis[k]).c_str(), row.orientation[k]);
            pm.SetStaticValue((std::string("centerOfMassOverlife") + axis[k]).c_str(), row.centerOfMass[k]);
        }
        oxel::pyrel::detail::SnapshotSet snapshots;
        snapshots.Add(*system);
        const oxel::pyrel::detail::SystemReader reader(*system, snapshots.Find(system.get()));
        EXPECT_EQ(reader.FrameScalingKeepsOrigin(), row.keepsOrigin) << r;
        oxel::pyrel::detail::UpdateContext withSnapshot(deflectors, forces), fromManagers(deflectors, forces);
        withSnapshot.snapshots = &snapshots;
        for (int i = 0; i < 400; ++i) {
            Particle p;
            p.System = system;
            p.BirthTime = 0.0;
            p.LifeSpan = 1000.0;
            p.PreviousLife = 0.04;
            p.Life = 0.08;
            // Mostly frames without a centre of mass, which the step may skip, and some with one.
            p.PreviousPosition = KtPoint3_32f(any(), any(), any());
            p.Position = i % 4 ? KtPoint3_32f(p.PreviousPosition.x + 1.0f, any(), -3.0f)
                               : KtPoint3_32f(any(), any(), any());
            p.PreviousOrientation = axes(i % 5 == 0);
            p.Orientation = axes(i % 6 == 0);
            p.PreviousCenterOfMass = axes(i % 7 != 0);
            p.CenterOfMass = axes(i % 8 != 0);
            p.Direction = KtVector3_32f(0, 0, 1);
            Particle q = p;
            Simulation::UpdateDirection(times, withSnapshot, p);
            Simulation::UpdateDirection(times, fromManagers, q);
            const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
            ASSERT_TRUE(same(p.Direction, q.Direction)) << r << " " << i;
            ASSERT_EQ(p.LastFrame.Valid, q.LastFrame.Valid) << r << " " << i;
            if (p.LastFrame.Valid) {
                ASSERT_TRUE(same(p.LastFrame.Translation, q.LastFrame.Translation)) << r << " " << i;
                ASSERT_TRUE(same(p.LastFrame.Orientation, q.LastFrame.Orientation)) << r << " " << i;
                ASSERT_TRUE(same(p.LastFrame.CenterOfMass, q.LastFrame.CenterOfMass)) << r << " " << i;
            }
        }
    }
}

TEST(ParticleHelpers, ASnapshotGivesEachKeyedOverLifeCurveAsItsManagerDoes) {
    // Five keyed curves of different shapes, read through one snapshot at every whole millisecond of
    // its tables and just outside them: a table filled from another curve, or at other milliseconds,
    // gives other bits.
    using oxel::pyrel::ParticleSystemProperty;
    const ParticleSystemPtr system = ParticleSystem::Create();
    PropertyManager& pm = system->Animation();
    const std::pair<ParticleSystemProperty, const char*> curves[] = {
        {ParticleSystemProperty::ScaleOverlife, "scaleOverlife"},
        {ParticleSystemProperty::SpeedOverlife, "speedOverlife"},
        {ParticleSystemProperty::AccelerationOverlifeY, "accelerationOverlifeY"},
        {ParticleSystemProperty::SpinOverlife, "spinOverlife"},
        {ParticleSystemProperty::AlphaOverlife, "alphaOverlife"}};
    for (int c = 0; c < int(std::size(curves)); ++c) {
        Key(pm, curves[c].second, 0, float(c) + 0.5f);
        Key(pm, curves[c].second, 130 + 97 * c, -2.0f * float(c) + 0.125f);
        Key(pm, curves[c].second, 1000, 3.0f + float(c));
    }
    // A curve with a key that is no float somewhere late in its table: the snapshot reads it from
    // the manager at every time, so that the failure surfaces where the value is read.
    const auto mixed = ParticleSystemProperty::AngleOverlife;
    const char* mixedName = "angleOverlife";
    Key(pm, mixedName, 0, 0.25f);
    Key(pm, mixedName, 900, true);
    oxel::pyrel::detail::WarmCurves(pm);
    oxel::pyrel::detail::SnapshotSet snapshots;
    snapshots.Add(*system);
    const oxel::pyrel::detail::SystemSnapshot* snapshot = snapshots.Find(system.get());
    ASSERT_NE(snapshot, nullptr);
    for (const auto& [property, name] : curves)
        for (int t = -2; t <= oxel::pyrel::detail::kCurveTableLast + 2; ++t)
            ASSERT_TRUE(SameBits(snapshot->Value<float>(property, t),
                                 oxel::pyrel::detail::ValueAt<float>(pm, name, t)))
                << name << " at " << t << " ms";
    int throwing = 0;
    for (int t = 0; t <= oxel::pyrel::detail::kCurveTableLast; ++t) {
        try {
            const float expected = oxel::pyrel::detail::ValueAt<float>(pm, mixedName, t);
            ASSERT_TRUE(SameBits(snapshot->Value<float>(mixed, t), expected)) << t << " ms";
        } catch (const std::exception&) {
            ++throwing;
            EXPECT_ANY_THROW((void)snapshot->Value<float>(mixed, t)) << t << " ms";
        }
    }
    EXPECT_GT(throwing, 0) << "the mixed curve gives something other than a float somewhere";
}

// --- the update ----------------------------------------------------------------------------------------

TEST(ParticleUpdate, DeflectVelocityTable) {
    struct Row {
        KtVector3_32f n, v;
        float f, b;
        KtVector3_32f expected;
    };
    const Row rows[] = {
        {{0, 1, 0}, {-20, -200, -10}, 0, 1, {-20, 200, -10}},
        // 10000 x 0.5 > 800: the slide is kept whole.
        {{0, -1, 0}, {20, 200, 20}, 0.5f, 0.5f, {20, -100, 20}},
        {{0, 1, 0}, {0, -200, 0}, 1, 0, {0, 0, 0}},
        // A tangential part within 1e-5: only the bounced normal part is left.
        {{0, 1, 0}, {5e-6f, -10, 0}, 0, 0.5f, {0, 5, 0}},
    };
    for (const Row& row : rows) {
        const KtVector3_32f result = DeflectVelocity(row.n, row.v, row.f, row.b);
        EXPECT_TRUE(result.Identical(row.expected)) << result.x << " " << result.y << " " << result.z;
    }
}

TEST(ParticleUpdate, ThePlainPathMovesEvenATinyStepAndTheForcePathLeavesACloseStepAlone) {
    const ParticlePtr plain = NewParticle();
    plain->Velocity = KtVector3_32f(1000, 0, 0);
    plain->Time = 40.0;
    SimulationHelper::UpdateParticle({}, {}, plain, 40.000001, 40);
    EXPECT_GT(plain->Position.x, 0.0f);

    auto log = std::make_shared<CallLog>();
    ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
    force->SetStrategy(std::make_shared<FixedForceStrategy>("law", log, KtVector3_32f()));
    const ParticlePtr forced = NewParticle();
    forced->Mass = 1;
    forced->Velocity = KtVector3_32f(1000, 0, 0);
    forced->Position = KtPoint3_32f(100, 0, 0);
    forced->Time = 40.0;
    SimulationHelper::UpdateParticle({}, ForcePtrList{force}, forced, 40.000001, 40);
    EXPECT_TRUE(forced->Position.Identical(KtPoint3_32f(100, 0, 0)));
    SimulationHelper::UpdateParticle({}, ForcePtrList{force}, forced, 80, 80);
    EXPECT_GT(forced->Position.x, 100.0f);
}

TEST(ParticleUpdate, ForcesAddForTheStepOnlyAndMassDividesThem) {
    auto log = std::make_shared<CallLog>();
    ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
    force->SetStrategy(std::make_shared<FixedForceStrategy>("law", log, KtVector3_32f(0, 10, 0)));
    const ForcePtrList forces{force};
    const auto velocityAfter = [&](float mass, bool forced, bool active) {
        const ParticlePtr p = NewParticle();
        p->Mass = mass;
        p->Acceleration = KtVector3_32f(0.1f, 0.2f, 0.3f);
        p->System->Animation().SetStaticValue("isForced", forced);
        force->Animation().SetStaticValue("active", active);
        SimulationHelper::UpdateParticle({}, forces, p, 1000, 1000);
        EXPECT_TRUE(p->Acceleration.Identical(KtVector3_32f(0.1f, 0.2f, 0.3f))) << "given back bit for bit";
        return p->Velocity.y - 0.2f;
    };
    EXPECT_FLOAT_EQ(velocityAfter(1.0f, true, true), 10.0f);
    EXPECT_FLOAT_EQ(velocityAfter(0.5f, true, true), 20.0f);
    EXPECT_FLOAT_EQ(velocityAfter(1.0f, false, true), 0.0f);
    EXPECT_FLOAT_EQ(velocityAfter(1.0f, true, false), 0.0f);
}

// A step works the push of a directional force out once; every particle must get what the law
// gives it at its own time, inside the force's box and outside it, read at the step's time or not.
TEST(ParticleUpdate, AStepsDirectionalPushIsTheLawsOwnForEveryParticle) {
    ForcePtr force = Force::Create(Collider::Cuboid, ForceStrategy::Directional);
    force->Shape()->Initialize(nullptr, nullptr, nullptr, 0);
    Key(force->Strategy()->Animation(), "strength", 0, 10.0f);
    Key(force->Strategy()->Animation(), "strength", 1000, 40.0f);
    Key(force->Strategy()->Animation(), "rotationZ", 0, 0.0f);
    Key(force->Strategy()->Animation(), "rotationZ", 1000, 90.0f);
    const DeflectorPtrList deflectors;
    const ForcePtrList forces{force};
    oxel::pyrel::detail::UpdateContext asked(deflectors, forces), worked(deflectors, forces);
    worked.AddSwitches(400);
    worked.AddSwitches(401);
    ASSERT_NE(worked.DirectionalPush(0, 400), nullptr);
    EXPECT_EQ(worked.DirectionalPush(0, 402), nullptr);
    int pushed = 0;
    for (const double time : {400.0, 400.75, 401.5, 402.0, 777.0})
        for (const KtPoint3_32f at : {KtPoint3_32f(10, -20, 30), KtPoint3_32f(150, 0, 0)}) {
            const ParticlePtr p = NewParticle();
            p->Mass = 2;
            p->Position = at;
            p->PropertyTime = time;
            const KtVector3_32f law = oxel::pyrel::detail::CalculateAccelerationDueToForces(asked, *p);
            const KtVector3_32f step = oxel::pyrel::detail::CalculateAccelerationDueToForces(worked, *p);
            EXPECT_TRUE(step.Identical(law)) << time << " " << at.x;
            pushed += law.IsTiny() ? 0 : 1;
        }
    EXPECT_EQ(pushed, 5) << "inside the box only";
}

// A step reads the items' "active" switches once, and an update reads its system's switches once
// for all items: every item must still count as when it read both switches itself.
TEST(ParticleUpdate, EachForceAndDeflectorCountsByItsOwnSwitchAndTheSystems) {
    const bool actives[] = {true, false, true};
    ForcePtrList forces;
    DeflectorPtrList deflectors;
    for (int i = 0; i < 3; ++i) {
        ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
        force->Strategy()->Animation().SetStaticValue("strength", std::pow(10.0f, float(i)));
        force->Animation().SetStaticValue("active", actives[i]);
        forces.Append(force);
        // The last is global, which never deflects.
        DeflectorPtr deflector = Deflector::Create(i == 2 ? Collider::Global : Collider::Cuboid);
        deflector->Animation().SetStaticValue("active", actives[i]);
        deflectors.Append(deflector);
    }
    oxel::pyrel::detail::UpdateContext asked(deflectors, forces), worked(deflectors, forces);
    worked.AddSwitches(400);
    for (const bool forced : {true, false})
        for (const bool deflected : {true, false}) {
            const ParticlePtr p = NewParticle();
            p->Mass = 2;
            p->PropertyTime = 400.25;
            p->System->Animation().SetStaticValue("isForced", forced);
            p->System->Animation().SetStaticValue("isDeflected", deflected);
            // The system's switches read from its snapshot as well.
            oxel::pyrel::detail::SnapshotSet snapshots;
            snapshots.Add(*p->System);
            oxel::pyrel::detail::UpdateContext snapshotted(deflectors, forces);
            snapshotted.snapshots = &snapshots;
            snapshotted.AddSwitches(400);
            const KtVector3_32f law = oxel::pyrel::detail::CalculateAccelerationDueToForces(asked, *p);
            const KtVector3_32f step = oxel::pyrel::detail::CalculateAccelerationDueToForces(worked, *p);
            EXPECT_TRUE(step.Identical(law)) << forced;
            EXPECT_TRUE(
                oxel::pyrel::detail::CalculateAccelerationDueToForces(snapshotted, *p).Identical(law));
            // Forces 0 and 2 push down by 1 and 100 times the law's scale (100), over the mass.
            EXPECT_FLOAT_EQ(law.y, forced ? -5050.0f : 0.0f) << forced;
            for (const auto* context : {&asked, &worked, &snapshotted}) {
                const oxel::pyrel::detail::Participants taking =
                    oxel::pyrel::detail::TakingPart(*context, *p);
                ASSERT_EQ(taking.size(), deflected ? 1u : 0u) << deflected;
                if (deflected) {
                    EXPECT_EQ(taking[0], 0u);
                }
            }
        }
}

TEST(ParticleUpdate, ADeflectorStopsTheFallUnlessItOrTheSystemIsSwitchedOff) {
    struct Row {
        bool active, deflected;
        float endY;
    };
    for (const Row& row : {Row{true, true, 100}, Row{false, true, 0}, Row{true, false, 0}}) {
        DeflectorPtr deflector = Deflector::Create(Collider::Cuboid);
        deflector->SetShape(std::make_shared<PlaneCollider>(100.0f));
        deflector->Animation().SetStaticValue("active", row.active);
        const ParticlePtr p = NewParticle();
        p->System->Animation().SetStaticValue("isDeflected", row.deflected);
        p->Position = KtPoint3_32f(0, 200, 0);
        p->Velocity = KtVector3_32f(0, -200, 0);
        p->Details().Friction = 1;
        for (int t = 40; t <= 1000; t += 40)
            SimulationHelper::UpdateParticle(DeflectorPtrList{deflector}, {}, p, t, t);
        EXPECT_TRUE(p->Position == KtPoint3_32f(0, row.endY, 0))
            << row.active << row.deflected << " y " << p->Position.y;
        if (row.active && row.deflected) {
            EXPECT_TRUE(p->Velocity.IsZero());
        }
    }
}

// The plane that counts the segments it is asked about.
class CountingPlane : public PlaneCollider {
public:
    CountingPlane(float height, std::shared_ptr<int> asked)
        : PlaneCollider(height), asked_(std::move(asked)) {}
    bool Collision(const KtPoint3_32f& a, const KtPoint3_32f& b, KtPoint3_32f& point,
                   KtVector3_32f& normal) const override {
        ++*asked_;
        return PlaneCollider::Collision(a, b, point, normal);
    }

private:
    std::shared_ptr<int> asked_;
};

// An update asks about three segments; without a contact they are one segment, which each deflector
// is asked about once. A contact changes the later segments, which are asked about again.
TEST(ParticleUpdate, ASegmentThatMeetsNoDeflectorIsAskedAboutOnce) {
    struct Row {
        float startY;
        int asked; // of the two deflectors together
        float endY;
    };
    // 200 per second for 40 ms: from 300 the particle ends at 292 above both planes; from 104 it
    // would cross the plane at 100, bounces at half the speed and ends at 108.
    for (const Row& row : {Row{300, 2, 292}, Row{104, 4, 108}}) {
        auto asked = std::make_shared<int>(0);
        DeflectorPtrList deflectors;
        for (const float height : {100.0f, 50.0f}) {
            DeflectorPtr deflector = Deflector::Create(Collider::Cuboid);
            deflector->SetShape(std::make_shared<CountingPlane>(height, asked));
            deflectors.Append(deflector);
        }
        const ParticlePtr p = NewParticle();
        p->Position = KtPoint3_32f(0, row.startY, 0);
        p->Velocity = KtVector3_32f(0, -200, 0);
        p->Details().Friction = 1;
        p->Details().Bounce = 0.5f;
        p->Time = 960;
        SimulationHelper::UpdateParticle(deflectors, {}, p, 1000, 1000);
        EXPECT_EQ(*asked, row.asked) << row.startY;
        EXPECT_FLOAT_EQ(p->Position.y, row.endY) << row.startY;
    }
}

TEST(ParticleUpdate, AttachmentFollowsTheParentsLastMoveWhileItLives) {
    const ParticlePtr p = NewParticle();
    p->System->Animation().SetStaticValue("attachStrength", 50.0f);
    auto parent = std::make_shared<Particle>();
    parent->PreviousPosition = KtPoint3_32f(0, 0, 0);
    parent->Position = KtPoint3_32f(10, -4, 2);
    p->Details().Parent = parent;
    SimulationHelper::UpdateParticle({}, {}, p, 40, 40);
    EXPECT_TRUE(p->Position.Identical(KtPoint3_32f(5, -2, 1)));
    parent.reset();
    SimulationHelper::UpdateParticle({}, {}, p, 80, 80);
    EXPECT_TRUE(p->Position.Identical(KtPoint3_32f(5, -2, 1)));
}

TEST(ParticleUpdate, AKnownParentMovesItsParticleExactlyAsTheLockedOneAndAnyOtherIsStillFollowed) {
    // Carriers of different moves: the known ones, one alive but not known, one gone.
    const auto carrier = [](float x) {
        auto c = std::make_shared<Particle>();
        c->PreviousPosition = KtPoint3_32f(0.5f, 0, 0);
        c->Position = KtPoint3_32f(x, 0.1f * x, -x);
        return c;
    };
    ParticleList fixed, free;
    for (int i = 0; i < 3; ++i)
        fixed.push_back(carrier(1.0f + float(i)));
    for (int i = 0; i < 9; ++i)
        free.push_back(carrier(10.0f + 3.3f * float(i)));
    const ParticlePtr unknown = carrier(77.0f);
    std::weak_ptr<Particle> gone = carrier(99.0f);

    const ParticleSystemPtr system = ParticleSystem::Create();
    system->Animation().SetStaticValue("attachStrength", 37.0f);
    std::vector<std::weak_ptr<Particle>> links(fixed.begin(), fixed.end());
    links.insert(links.end(), free.begin(), free.end());
    links.push_back(unknown);
    links.push_back(gone);
    links.emplace_back();
    const kcore::KtList<std::shared_ptr<Deflector>> deflectors;
    const kcore::KtList<std::shared_ptr<Force>> forces;
    oxel::pyrel::detail::UpdateContext known(deflectors, forces);
    known.AddParents(fixed);
    known.AddParents(free);
    for (const std::weak_ptr<Particle>& link : links) {
        ParticlePtr p = NewParticle(system);
        p->Position = KtPoint3_32f(1, 2, 3);
        p->Details().Parent = link;
        ParticlePtr locked = std::make_shared<Particle>(*p);
        oxel::pyrel::detail::UpdateParticle(known, *p, 40, 40);
        SimulationHelper::UpdateParticle({}, {}, locked, 40, 40);
        EXPECT_EQ(std::memcmp(&p->Position, &locked->Position, sizeof p->Position), 0)
            << p->Position.x << " against " << locked->Position.x;
    }
    EXPECT_EQ(known.KnownParent(fixed[1]), fixed[1].get());
    EXPECT_EQ(known.KnownParent(free[8]), free[8].get());
    EXPECT_EQ(known.KnownParent(unknown), nullptr);
    EXPECT_EQ(known.KnownParent(gone), nullptr);
    EXPECT_EQ(known.KnownParent({}), nullptr);
}

TEST(ParticleUpdate, AgeingIsUnclampedAndRemovalKeepsTheOrder) {
    ParticleList particles;
    for (const double birth : {100.0, 0.0, 200.0, 300.0, 150.0}) {
        auto p = std::make_shared<Particle>();
        p->BirthTime = birth;
        p->LifeSpan = 600;
        particles.push_back(p);
    }
    const ParticleList before = particles;
    Simulation::AgeParticles(particles, 160);
    EXPECT_EQ(particles[0]->Life, 0.1);
    EXPECT_LT(particles[2]->Life, 0.0) << "a time before the birth gives a negative life";
    Simulation::AgeParticles(particles, 700);
    EXPECT_EQ(particles[0]->Life, 1.0);
    EXPECT_EQ(particles[0]->PreviousLife, 0.1);
    Simulation::RemoveExpiredParticles(particles);
    EXPECT_EQ(particles, (ParticleList{before[2], before[3], before[4]}));

    // The solver's single pass does the same as the three steps in turn, over a population large
    // enough to be split between threads and its removal into stretches: one stretch retires all
    // its particles, one none, the others some, and so do the last few, past the last whole eight;
    // two steps in a row, so that the lists trade their storage back.
    const ParticleSystemPtr system = ParticleSystem::Create();
    Key(system->Animation(), "speedOverlife", 0, 1.0f);
    Key(system->Animation(), "speedOverlife", 1000, 3.0f);
    const auto population = [&] {
        ParticleList many;
        for (int i = 0; i < 20003; ++i) {
            auto p = std::make_shared<Particle>();
            p->System = system;
            const bool retired = (i >= 4096 && i < 8192) || i >= 20000, kept = i >= 12288 && i < 16384;
            p->BirthTime = retired ? -5000.0 : kept ? 0.0 : -(i % 997);
            p->LifeSpan = 1000;
            p->Velocity = KtVector3_32f(float(i % 7), 1, 0);
            many.push_back(p);
        }
        return many;
    };
    const oxel::pyrel::lib::SimulationTimes times{1000, 40, 60, 100, 140, 40, 60, 100, 140};
    const DeflectorPtrList deflectors;
    const ForcePtrList forces;
    const oxel::pyrel::detail::UpdateContext context(deflectors, forces);
    const oxel::pyrel::lib::SimulationTimes later{1000, 40, 100, 140, 180, 40, 100, 140, 180};
    ParticleList stepwise = population(), fused = population(), spare;
    const std::vector<std::weak_ptr<Particle>> born(fused.begin(), fused.end());
    for (const oxel::pyrel::lib::SimulationTimes& step : {times, later}) {
        Simulation::AgeParticles(stepwise, step.CurrentTime);
        Simulation::RemoveExpiredParticles(stepwise);
        Simulation::UpdateParticles(step, context, stepwise);
        Simulation::AgeRemoveAndUpdateParticles(step, context, fused, spare);
        ASSERT_EQ(fused.size(), stepwise.size());
        EXPECT_EQ(Fingerprints(fused), Fingerprints(stepwise));
        EXPECT_EQ(std::count(spare.begin(), spare.end(), nullptr), std::ptrdiff_t(spare.size()));
        EXPECT_EQ(
            std::size_t(std::count_if(born.begin(), born.end(), [](const auto& p) { return !p.expired(); })),
            fused.size())
            << "every retired particle is let go";
    }
    EXPECT_LT(fused.size(), 20003u - 4096u);
    EXPECT_GT(fused.size(), 4096u);
}

} // namespace
} // namespace pyreltest
