#pragma once
// The turbulence force's noise field: a wrapping lattice of N^3 random vectors of the cube [-1, 1]^3
// and, for every cell, its eight corner vectors side by side, so that a sample costs one index and
// one 96-byte read. Made unbuilt (cell size 0, lists empty); a simulation run builds it from the
// strategy's "seed" and "smooth". Sample only reads, so any number of threads may sample at once
// while nothing builds.

#include <kcore/matl/KtPoint.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace oxel::pyrel {

class NoiseField {
public:
    // The corners of cell (i, j, k) in the order (i, j, k), (i+1, j, k), (i, j+1, k), (i+1, j+1, k),
    // then the same four at k+1; an index of N stands for 0.
    using Cell = std::array<kcore::matl::KtVector3_32f, 8>;

    explicit NoiseField(std::uint32_t size) : N(size), N2(size * size), N3(size * size * size), Engine(1) {}

    // Refills the lattice from the engine seeded with seed (lattice point (a, b, c) is the vector
    // drawn (a + N b + N^2 c)-th) and the cells from the lattice. The room for both lists is taken
    // at the first build, not when the field is made, since most fields (read from files, copied for
    // the editor) are never built.
    void Build(std::uint32_t seed, float cellSize);
    // The field at p: the trilinear blend of its cell's corners, of length 1 unless the blend lies
    // within 1e-5 of zero in every component. It is mirrored in every axis through 0 and repeats
    // every N cells. An unbuilt field, or a cell size of 0 or not finite, gives (0, 0, 0).
    kcore::matl::KtVector3_32f Sample(const kcore::matl::KtPoint3_32f& p) const;

    float CellSize = 0.0f;
    std::uint32_t N;
    std::uint32_t N2;
    std::uint32_t N3;
    std::vector<Cell> Cells;
    std::vector<kcore::matl::KtVector3_32f> Lattice;
    std::mt19937 Engine;
};

} // namespace oxel::pyrel
