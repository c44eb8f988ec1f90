// Frame strategies: kinds, and the frame they choose for a particle on a layer.

#include "PyrelTestSupport.h"

#include <pyrel/Particle.h>

#include <boost/variant/get.hpp>

#include <set>

namespace pyreltest {
namespace {

using Access = oxel::pyrel::PyrelTestAccess;

// The start of 100 is deliberately not 0: the tests expect frames such as 4 on a layer of 5, so a
// strategy's result is counted from the layer's own start. A length of 0 gives a layer whose start
// and end frames are equal.
LayerPtr LayerOfLength(int frames) {
    auto layer = GradeLayer::Create(L"Frames", 10, 10);
    layer->SetStartFrame(100);
    layer->SetEndFrame(100 + frames);
    return layer;
}

ParticlePtr ParticleAt(double propertyTime) {
    auto particle = std::make_shared<Particle>();
    particle->PropertyTime = propertyTime;
    return particle;
}

// boost::get by value throws when the variant holds another type, so these lines check the stored
// type (int for "frameNumber", unsigned for "seed") along with the default. A kind outside the
// enum gives a null pointer, not an exception.
TEST(FrameStrategy, CreateMakesBothKinds) {
    const FrameStrategyPtr specific = FrameStrategy::Create(FrameStrategy::Specific);
    const FrameStrategyPtr random = FrameStrategy::Create(FrameStrategy::Random);
    EXPECT_EQ(specific->Type(), FrameStrategy::Specific);
    EXPECT_EQ(Keys(specific->Animation()), std::vector<std::string>{"frameNumber"});
    EXPECT_EQ(boost::get<int>(specific->Animation().StaticValue("frameNumber")), 0);
    EXPECT_EQ(random->Type(), FrameStrategy::Random);
    EXPECT_EQ(Keys(random->Animation()), std::vector<std::string>{"seed"});
    EXPECT_EQ(boost::get<unsigned>(random->Animation().StaticValue("seed")), 1u);
    EXPECT_TRUE(random->Animation().CanAnimate("seed"));
    EXPECT_FALSE(FrameStrategy::Create(static_cast<FrameStrategy::StrategyType>(2)));
}

// The result is the smaller of the frame number and length - 1, with no lower limit. So 10 on 5
// frames gives 4, -3 stays -3, and 0 on a layer of no frames gives -1.
TEST(FrameStrategy, SpecificIsCappedAtTheLastFrameOnly) {
    const FrameStrategyPtr specific = FrameStrategy::Create(FrameStrategy::Specific);
    struct Case {
        int frameNumber, length, expected;
    };
    for (const Case& c : {Case{10, 5, 4}, Case{-3, 5, -3}, Case{2, 5, 2}, Case{4, 5, 4}, Case{0, 0, -1}}) {
        specific->Animation().SetStaticValue("frameNumber", c.frameNumber);
        EXPECT_EQ(specific->Frame(ParticleAt(0), 0, LayerOfLength(c.length)), c.expected)
            << c.frameNumber << " on " << c.length;
    }
}

// The float 2.5 is the wrong type for either property, so reading it throws bad_get. The null
// layer returning 0 proves that it is handled before the property is read, and the layer of 5
// frames proves that the trap works.
TEST(FrameStrategy, EmptyLayerGivesZeroWithoutReadingAProperty) {
    for (FrameStrategy::StrategyType type : {FrameStrategy::Specific, FrameStrategy::Random}) {
        const FrameStrategyPtr strategy = FrameStrategy::Create(type);
        const std::string key = Keys(strategy->Animation()).front();
        strategy->Animation().SetStaticValue(key.c_str(), 2.5f);
        EXPECT_EQ(strategy->Frame(ParticleAt(0), 3, nullptr), 0);
        EXPECT_THROW(strategy->Frame(ParticleAt(0), 3, LayerOfLength(5)), boost::bad_get);
    }
}

TEST(FrameStrategy, RandomDrawsEveryFrameFromSeedPlusIndexAtThePropertyTime) {
    const FrameStrategyPtr random = FrameStrategy::Create(FrameStrategy::Random);
    const LayerPtr four = LayerOfLength(4);
    std::set<int> seen;
    for (std::uint32_t index = 0; index < 200; ++index) {
        const int frame = random->Frame(ParticleAt(0), index, four);
        EXPECT_TRUE(frame >= 0 && frame <= 3);
        seen.insert(frame);
        EXPECT_EQ(frame, random->Frame(ParticleAt(0), index, four));
        // Frame hands index + 5 to the strategy's own method, so calling that method directly
        // needs the 5 added to reach the same draw.
        EXPECT_EQ(frame, Access::StrategyFrame(*random, ParticleAt(0), index + 5u, four));
        EXPECT_EQ(random->Frame(ParticleAt(0), index, LayerOfLength(1)), 0);
        EXPECT_EQ(random->Frame(ParticleAt(0), index, LayerOfLength(0)), -1);
    }
    // 200 draws over 4 frames are plenty to meet each of 0 to 3, so the first and last frames can
    // both be drawn.
    EXPECT_EQ(seen.size(), 4u);

    // "seed" is sampled at each particle's own property time, truncated (an unsigned value between
    // keys is interpolated, so the keys make 1000.9 and 1001 differ).
    Key(random->Animation(), "seed", 0, 1u);
    Key(random->Animation(), "seed", 1000, 1u);
    Key(random->Animation(), "seed", 1001, 5u);
    // With 100000 frames two different seeds seldom pick the same one by chance.
    const LayerPtr long_ = LayerOfLength(100000);
    int differ = 0;
    for (std::uint32_t index = 0; index < 10; ++index) {
        EXPECT_EQ(random->Frame(ParticleAt(1000.9), index, long_),
                  random->Frame(ParticleAt(0), index, long_));
        // Two seeds may still agree for a single index, so the differences are counted and the
        // test asks for at least one.
        differ += random->Frame(ParticleAt(1001), index, long_) != random->Frame(ParticleAt(0), index, long_);
        // Seed 5 with index i draws like seed 1 with index i + 4.
        EXPECT_EQ(random->Frame(ParticleAt(1001), index, long_),
                  random->Frame(ParticleAt(0), index + 4, long_));
    }
    EXPECT_GT(differ, 0);
}

} // namespace
} // namespace pyreltest
