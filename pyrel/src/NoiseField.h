#pragma once
// The turbulence force's noise field: a wrapping lattice of N^3 random unit-cube vectors and, for
// every cell, its eight corner vectors side by side. Made unbuilt (cell size 0, lists empty); a
// simulation run builds it from the strategy's "seed" and "smooth".

#include <kcore/matl/KtPoint.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace oxel::pyrel {

class NoiseField {
public:
    using Cell = std::array<kcore::matl::KtVector3_32f, 8>;

    explicit NoiseField(std::uint32_t size) : N(size), N2(size * size), N3(size * size * size), Engine(1) {
        Cells.reserve(N3);
        Lattice.reserve(N3);
    }

    float CellSize = 0.0f;
    std::uint32_t N;
    std::uint32_t N2;
    std::uint32_t N3;
    std::vector<Cell> Cells;
    std::vector<kcore::matl::KtVector3_32f> Lattice;
    std::mt19937 Engine;
};

} // namespace oxel::pyrel
