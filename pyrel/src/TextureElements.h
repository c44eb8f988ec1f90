#pragma once
// The element choice of a particle texture from one random output, apart from the texture so that
// it can be driven with chosen outputs.

#include <kcore/matl/KtPoint.h>

#include <cstdint>

namespace oxel::pyrel::detail {

// Element k = min(n - 1, trunc(n * u / 2^32)) of n (0 counts as 1): corners (k / n, 0) and
// ((k + 1) / n, 1), in single precision as w = 1 / n, u0 = k * w, u1 = w + u0.
void ElementCoordinates(std::uint32_t elementCount, std::uint32_t output, kcore::matl::KtPoint2_32f& minimum,
                        kcore::matl::KtPoint2_32f& maximum);

} // namespace oxel::pyrel::detail
