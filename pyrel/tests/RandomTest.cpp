// The random source and the number conversions of the particle model.

#include <pyrel/lib/Numbers.h>
#include <pyrel/lib/PyrelRandom.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace oxel::pyrel::lib;

TEST(FirstOutputs, EqualsTheStandardEngineForEverySeed) {
    // The ends of the seed range and 5489, the default seed of std::mt19937, are listed by hand.
    std::vector<std::uint32_t> seeds = {0u, 4294967295u, 4294967294u, 1u, 5489u};
    // The multiplier is odd, so the wrapping product maps different s to different seeds, spread
    // over the whole 32-bit range.
    for (std::uint32_t s = 0; s < 100000; ++s)
        seeds.push_back(s * 2654435761u + 12345u);
    for (std::uint32_t seed : seeds) {
        std::mt19937 reference(seed);
        FirstOutputs<4> fast(seed);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(fast(), reference()) << "seed " << seed << " output " << k;
    }
}

TEST(FirstOutputs, EveryLengthGivesTheSamePrefixUpToTheLastOutputBeforeNewWords) {
    for (std::uint32_t seed : {0u, 7u, 4294967295u}) {
        std::mt19937 reference(seed);
        // The engine keeps 624 words, and output k, counted from 0, needs word k + 397. Output 226
        // uses word 623, the last seeded one; the next would need a regenerated word.
        FirstOutputs<227> longest(seed);
        FirstOutputs<1> one(seed);
        FirstOutputs<3> three(seed);
        const std::uint32_t first = reference();
        EXPECT_EQ(longest(), first);
        EXPECT_EQ(one(), first);
        EXPECT_EQ(three(), first);
        for (int k = 1; k < 227; ++k)
            ASSERT_EQ(longest(), reference()) << "seed " << seed << " output " << k;
        // Asking for more outputs than the length allows throws instead of returning a wrong
        // number.
        EXPECT_THROW(one(), std::out_of_range);
    }
}

TEST(PyrelRandom, DefaultEngineReseededWithOneDrawsTheSequenceOfSeedOne) {
    PyrelRandom random;
    EXPECT_EQ(random(), std::mt19937()());
    // One output has been drawn already, so reseeding must also reset the position in the
    // sequence.
    random.Seed(1);
    std::mt19937 reference(1);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(random(), reference());
}

TEST(PyrelRandom, DrawsFollowTheFixedFormulas) {
    struct Case {
        std::uint32_t u;
        float unit;
    };
    // float(u) rounds to nearest: the 128 largest outputs give exactly 1.
    for (const Case& c : {Case{0u, 0.0f}, Case{2147483648u, 0.5f}, Case{4294967168u, 1.0f},
                          Case{4294967295u, 1.0f}, Case{4294967167u, 0.99999994f}}) {
        // Floats just below 2^32 are 256 apart. 4294967168 lies halfway and rounds up to 2^32,
        // giving 1; one less rounds down. The upper bound of a float range can therefore be
        // returned.
        EXPECT_EQ(UnitFloat(c.u), c.unit) << c.u;
        EXPECT_EQ(UniformFromOutput(c.u, -1.0f, 1.0f), -1.0f + 2.0f * c.unit) << c.u;
    }
    // A double holds each 32-bit integer exactly, so this conversion stays below 1.
    EXPECT_LT(UnitDouble(4294967295u), 1.0);

    struct IntCase {
        std::uint32_t u;
        std::int32_t lo, hi, expected;
    };
    // The result is lo plus the whole part of u / 2^32 times the number of values. Half of the 4
    // values in -4..-1 is 2, which gives -2.
    for (const IntCase& c : {IntCase{0u, -5, 5, -5}, IntCase{4294967295u, -5, 5, 5},
                             IntCase{2147483648u, 0, 9, 5}, IntCase{2147483648u, -4, -1, -2},
                             IntCase{4294967295u, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}})
        EXPECT_EQ(UniformIntFromOutput(c.u, c.lo, c.hi), c.expected) << c.u << " in " << c.lo << ".." << c.hi;
    // The whole unsigned range: hi - lo + 1 = 2^32 must not wrap to 0.
    EXPECT_EQ(UniformUnsignedFromOutput(4294967295u, 0u, 4294967295u), 4294967295u);
    EXPECT_EQ(UniformUnsignedFromOutput(1000u, 0u, 4294967295u), 1000u);
    // Three quarters of 10000 is 7500, plus the lower bound of 1.
    EXPECT_EQ(UniformUnsignedFromOutput(3u * 1073741824u, 1u, 10000u), 7501u);

    PyrelRandom random(42);
    std::mt19937 reference(42);
    // One output per component, drawn in the order x, y, z.
    const auto v = random.UniformVector(-3.0f, 5.0f);
    EXPECT_EQ(v.x, UniformFromOutput(reference(), -3.0f, 5.0f));
    EXPECT_EQ(v.y, UniformFromOutput(reference(), -3.0f, 5.0f));
    EXPECT_EQ(v.z, UniformFromOutput(reference(), -3.0f, 5.0f));
}

TEST(TruncToInt32, TruncatesTowardZeroAndDefinesEveryOtherInput) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        double in;
        std::int32_t out;
    };
    // The limits apply after truncation: 2147483647.9 still fits, while 2147483648.0 does not.
    // Whatever does not fit, NaN and the infinities included, gives the minimum, where a plain
    // cast would be undefined behaviour.
    for (const Case& c :
         {Case{12.9, 12}, Case{-0.5, 0}, Case{-12.9, -12}, Case{1999.9, 1999}, Case{2147483647.9, 2147483647},
          Case{-2147483648.9, kMin}, Case{2147483648.0, kMin}, Case{-3e9, kMin}, Case{std::nan(""), kMin},
          Case{INFINITY, kMin}, Case{-INFINITY, kMin}})
        EXPECT_EQ(TruncToInt32(c.in), c.out) << c.in;
}

} // namespace
