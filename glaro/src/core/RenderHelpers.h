#pragma once
// Small numeric and GL helpers that the render passes share: the 2D projection of screen-space
// passes, direction and angle helpers, downsampled sizes, the colour format of a bit depth.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

// The colour format of a bit-depth code (oxel::project::BPC): 1000 gives GL_RGBA, 1001 GL_RGBA16F_ARB; any
// other value throws std::runtime_error "Unsupported BPC".
std::int32_t GlInternalFormatForBPC(std::int32_t bpc);

// The size factor of a downsample index: 0.25, 0.5, 1, 1 for 0 to 3; any other index throws
// std::out_of_range.
float DownsampleFactor(int downsample);

// glViewport(0, 0, viewportWidth, viewportHeight), and in `out` (column-major, for
// glUniformMatrix4fv without transposition) the projection of a width x height pixel space with
// the origin at the bottom left: glOrtho(0, width, 0, height, -1, 1), the identity when width or
// height is 0. A scale s that differs from 1 by more than a relative 1e-5 squeezes x by 1/s about
// the middle of the space (the pixel aspect of layer pictures).
void SetOrthographicViewport(std::uint32_t width, std::uint32_t height, std::int32_t viewportWidth,
                             std::int32_t viewportHeight, float scale, float out[16]);

// The projection of SetOrthographicViewport without the GL call, row-major for column vectors
// (kcore::matl::KtMatrix): for code that must leave the caller's viewport alone.
kcore::matl::KtMatrix44_32f OrthographicProjection(std::uint32_t width, std::uint32_t height, float scale);

// The direction turned by the rotation part of the matrix (its scale ignored); written back into
// `direction` and returned.
kcore::matl::KtVector3_32f TransformDirection(const kcore::matl::KtMatrix44_32f& matrix,
                                              kcore::matl::KtVector3_32f& direction);

// The angle in radians between two vectors; 0 when either has length 0.
float AngleBetween(const kcore::matl::KtVector3_32f& a, const kcore::matl::KtVector3_32f& b);

// The pixel size of an off-screen target for content of width x height shown in an available
// space, at the view's downsample index: min(1, available / content) x factor, rounded up. Written
// into out[0] and out[1], which is returned.
float* ComputeDownsampledSize(float out[2], std::uint32_t width, std::uint32_t height,
                              std::uint32_t availableWidth, std::uint32_t availableHeight, int downsample);

// Two-dimensional helpers of the render functions.
void Normalize2D(kcore::matl::KtVector2_32f& v);
float Sin(float x);
// Both components within 1e-5 of zero.
bool IsNearZero2D(const kcore::matl::KtVector2_32f& v);
kcore::matl::KtVector2_32f Perpendicular2D(const kcore::matl::KtVector2_32f& v);
// out = b - a.
void Difference2D(kcore::matl::KtVector2_32f& out, const kcore::matl::KtVector2_32f& a,
                  const kcore::matl::KtVector2_32f& b);
inline std::int32_t MinInt(std::int32_t a, std::int32_t b) {
    return b < a ? b : a;
}
void FlushGL();
template <typename T> bool IsEmpty(const std::vector<std::shared_ptr<T>>& v) {
    return v.empty();
}

} // namespace oxel::glaro::lib
