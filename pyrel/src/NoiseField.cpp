/*
 * Fills a periodic lattice with random vectors, regroups them into cells that hold their own
 * corners, and blends the corners around a point. Build must have finished before Sample gives
 * anything but zero.
 */
#include "NoiseField.h"

#include "Rotation.h"

#include <pyrel/lib/Numbers.h>
#include <pyrel/lib/PyrelRandom.h>

#include <cmath>

namespace oxel::pyrel {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

void NoiseField::Build(std::uint32_t seed, float cellSize) {
    CellSize = cellSize;
    Lattice.clear();
    Cells.clear();
    Lattice.reserve(N3);
    Cells.reserve(N3);
    // Reseeding makes a rebuild with the same seed give the same field, whatever was drawn before.
    Engine.seed(seed);
    for (std::uint32_t e = 0; e < N3; ++e)
        Lattice.push_back(lib::RandomVector(Engine, -1.0f, 1.0f));
    const auto at = [this](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        // The remainder makes the last cell's far corners those of cell 0, so the field joins
        // without a seam.
        return Lattice[(a % N) + N * (b % N) + N2 * (c % N)];
    };
    // i has to vary fastest to match the index computed in Sample: for N = 4, cell (1, 2, 3) is
    // number 1 + 8 + 48 = 57.
    for (std::uint32_t k = 0; k < N; ++k)
        for (std::uint32_t j = 0; j < N; ++j)
            for (std::uint32_t i = 0; i < N; ++i)
                Cells.push_back(Cell{at(i, j, k), at(i + 1, j, k), at(i, j + 1, k), at(i + 1, j + 1, k),
                                     at(i, j, k + 1), at(i + 1, j, k + 1), at(i, j + 1, k + 1),
                                     at(i + 1, j + 1, k + 1)});
}

namespace {

KtVector3_32f Lerp(const KtVector3_32f& a, const KtVector3_32f& b, float t) {
    return KtVector3_32f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// |i| as an unsigned number, defined for the most negative value too.
std::uint32_t Magnitude(std::int32_t i) {
    return i < 0 ? 0u - static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(i);
}

} // namespace

KtVector3_32f NoiseField::Sample(const KtPoint3_32f& p) const {
    const float s = CellSize;
    if (Cells.empty() || s == 0.0f || !std::isfinite(s))
        return KtVector3_32f(0.0f, 0.0f, 0.0f);
    // Truncation toward zero and the absolute values make the field symmetric through every axis.
    const std::int32_t ix = lib::TruncToInt32(p.x / s);
    const std::int32_t iy = lib::TruncToInt32(p.y / s);
    const std::int32_t iz = lib::TruncToInt32(p.z / s);
    const Cell& c = Cells[Magnitude(ix) % N + N * (Magnitude(iy) % N) + N2 * (Magnitude(iz) % N)];
    // For a cell size of 10, x = -23 gives ix = -2, cell 2 and tx = 0.3, just as x = 23 does.
    const float tx = std::fabs((p.x - float(ix) * s) / s);
    const float ty = std::fabs((p.y - float(iy) * s) / s);
    const float tz = std::fabs((p.z - float(iz) * s) / s);
    const KtVector3_32f e01 = Lerp(c[0], c[1], tx);
    const KtVector3_32f e23 = Lerp(c[2], c[3], tx);
    const KtVector3_32f e45 = Lerp(c[4], c[5], tx);
    const KtVector3_32f e67 = Lerp(c[6], c[7], tx);
    // Along z the weight tz goes to the lower layer, the reverse of x and y.
    const KtVector3_32f fa = Lerp(e45, e01, tz);
    const KtVector3_32f fb = Lerp(e67, e23, tz);
    // Blending shortens vectors that point different ways, so the length is restored last.
    return detail::NormaliseUnlessTiny(Lerp(fa, fb, ty));
}

} // namespace oxel::pyrel
