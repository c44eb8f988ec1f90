#pragma once
// The random source of the particle model: the 32-bit Mersenne Twister MT19937 with its standard
// seeding and tempering, and the fixed formulas that turn one 32-bit output into a number. Every
// draw that a simulation must repeat frame by frame goes through these formulas, never through a
// <random> distribution, whose results differ between standard libraries.

#include <kcore/matl/KtPoint.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace oxel::pyrel::lib {

// --- one output to a number -------------------------------------------------------------------
// float(u) / 2^32 in single precision. float(u) rounds to nearest, so the 128 largest outputs give
// exactly 1.
inline float UnitFloat(std::uint32_t u) {
    return static_cast<float>(u) / 4294967296.0f;
}
// u / 2^32 in double precision: exact, and below 1.
inline double UnitDouble(std::uint32_t u) {
    return static_cast<double>(u) / 4294967296.0;
}
// a + (b - a) * UnitFloat(u), single precision: [a, b], b only for the largest outputs.
inline float UniformFromOutput(std::uint32_t u, float a, float b) {
    return a + (b - a) * UnitFloat(u);
}
// lo + (hi - lo + 1) * (u / 2^32) in double precision; hi when that reaches hi, else truncated.
inline std::int32_t UniformIntFromOutput(std::uint32_t u, std::int32_t lo, std::int32_t hi) {
    const double x = double(lo) + (double(hi) - double(lo) + 1.0) * UnitDouble(u);
    return x >= double(hi) ? hi : static_cast<std::int32_t>(x);
}
inline std::uint32_t UniformUnsignedFromOutput(std::uint32_t u, std::uint32_t lo, std::uint32_t hi) {
    const double x = double(lo) + (double(hi) - double(lo) + 1.0) * UnitDouble(u);
    return x >= double(hi) ? hi : static_cast<std::uint32_t>(x);
}

// Three successive outputs of the engine give x, y and z, in that order, each
// UniformFromOutput(u, low, high).
template <typename Engine> kcore::matl::KtVector3_32f RandomVector(Engine& engine, float low, float high) {
    kcore::matl::KtVector3_32f v;
    v.x = UniformFromOutput(static_cast<std::uint32_t>(engine()), low, high);
    v.y = UniformFromOutput(static_cast<std::uint32_t>(engine()), low, high);
    v.z = UniformFromOutput(static_cast<std::uint32_t>(engine()), low, high);
    return v;
}

// --- the engine -------------------------------------------------------------------------------
class PyrelRandom {
public:
    // The standard default seed 5489, as a default-constructed std::mt19937.
    PyrelRandom() = default;
    explicit PyrelRandom(std::uint32_t seed) : engine_(seed) {}

    void Seed(std::uint32_t seed) { engine_.seed(seed); }
    // The next raw output.
    std::uint32_t operator()() { return static_cast<std::uint32_t>(engine_()); }
    // UnitFloat of the next output.
    float Next() { return UnitFloat((*this)()); }
    float Uniform(float a, float b) { return UniformFromOutput((*this)(), a, b); }
    std::int32_t UniformInt(std::int32_t lo, std::int32_t hi) {
        return UniformIntFromOutput((*this)(), lo, hi);
    }
    std::uint32_t UniformUnsigned(std::uint32_t lo, std::uint32_t hi) {
        return UniformUnsignedFromOutput((*this)(), lo, hi);
    }
    kcore::matl::KtVector3_32f UniformVector(float a, float b) { return RandomVector(*this, a, b); }

    std::mt19937& Engine() { return engine_; }
    const std::mt19937& Engine() const { return engine_; }

private:
    std::mt19937 engine_;
};

// The first K outputs of MT19937 seeded with seed, handed out in order like an engine. A sampling
// call that takes a few draws from a fresh generator needs only 397 + K words of the seeding
// recurrence and no full twist of the 624-word state, so this costs a fraction of seeding a
// std::mt19937 and gives the same outputs.
template <std::size_t K> class FirstOutputs {
    static_assert(K >= 1 && K <= 227,
                  "the shortcut covers the outputs before the first twist needs new words");

public:
    explicit FirstOutputs(std::uint32_t seed) {
        std::array<std::uint32_t, K + 397> mt;
        mt[0] = seed;
        for (std::uint32_t i = 1; i < mt.size(); ++i)
            mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
        for (std::size_t j = 0; j < K; ++j) {
            const std::uint32_t y = (mt[j] & 0x80000000u) | (mt[j + 1] & 0x7fffffffu);
            std::uint32_t v = mt[j + 397] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
            v ^= v >> 11;
            v ^= (v << 7) & 0x9d2c5680u;
            v ^= (v << 15) & 0xefc60000u;
            v ^= v >> 18;
            outputs_[j] = v;
        }
    }

    // Output i of the K, whatever has been handed out.
    std::uint32_t At(std::size_t i) const { return outputs_.at(i); }

    // The next of the K outputs; asking for more is a programming error.
    std::uint32_t operator()() {
        if (next_ >= K)
            throw std::out_of_range("FirstOutputs: more draws than computed");
        return outputs_[next_++];
    }

private:
    std::array<std::uint32_t, K> outputs_{};
    std::size_t next_ = 0;
};

} // namespace oxel::pyrel::lib
