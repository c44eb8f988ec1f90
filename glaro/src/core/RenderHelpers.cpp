/*
 * Works out the numbers render passes need before they draw, and hands the viewport and flush
 * calls on to GL. The 2D projection is built in one place, and the viewport setter adds only the
 * GL call and the transposition. Nothing here keeps state between calls.
 */
#include <core/RenderHelpers.h>
#include <glaro/gl/GlApi.h>

#include <project/ProjectSettings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtVector2_32f;
using kcore::matl::KtVector3_32f;

std::int32_t GlInternalFormatForBPC(std::int32_t bpc) {
    if (bpc == oxel::project::BPC_8BitInteger)
        return GL_RGBA;
    if (bpc == oxel::project::BPC_16BitFloat)
        return GL_RGBA16F_ARB;
    throw std::runtime_error("Unsupported BPC");
}

float DownsampleFactor(int downsample) {
    static constexpr std::array<float, 4> factors = {0.25f, 0.5f, 1.0f, 1.0f};
    // The cast turns a negative index into a huge unsigned one, so at() rejects -1 just as it
    // rejects 4.
    return factors.at(static_cast<std::size_t>(downsample));
}

void SetOrthographicViewport(std::uint32_t width, std::uint32_t height, std::int32_t viewportWidth,
                             std::int32_t viewportHeight, float scale, float out[16]) {
    kcore::gl::Gl().Viewport(0, 0, viewportWidth, viewportHeight);
    const KtMatrix44_32f t = OrthographicProjection(width, height, scale).Transposed();
    std::copy(t.Data(), t.Data() + 16, out);
}

KtMatrix44_32f OrthographicProjection(std::uint32_t width, std::uint32_t height, float scale) {
    KtMatrix44_32f m;
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    if (fw != 0.0f && fh != 0.0f) {
        const KtMatrix44_32f p({2.0f / fw, 0, 0, -((1.0f / fw) * fw), 0, 2.0f / fh, 0, -((1.0f / fh) * fh), 0,
                                0, -1.0f, -0.0f, 0, 0, 0, 1});
        m *= p;
    }
    if (std::fabs(scale - 1.0f) > 1e-5f * std::min(std::fabs(scale) + 1.0f, 2.0f)) {
        // The factor multiplied in last acts on a point first: shift, squeeze, then project. With
        // width 100 and scale 2, x = 50 shifts to 100 and halves back to 50, while x = 0 lands at
        // 25.
        m *= KtMatrix44_32f::Scaling(1.0f / scale, 1.0f, 1.0f);
        m *= KtMatrix44_32f::Translation(fw * (scale - 1.0f) / 2.0f, 0.0f, 0.0f);
    }
    return m;
}

KtVector3_32f TransformDirection(const KtMatrix44_32f& matrix, KtVector3_32f& direction) {
    kcore::matl::RotateDirection(matrix, direction);
    return direction;
}

float AngleBetween(const KtVector3_32f& a, const KtVector3_32f& b) {
    const float p = a.Length() * b.Length();
    if (p == 0.0f)
        return 0.0f;
    // Rounding can carry the quotient for parallel vectors just past 1, where acos would give NaN.
    const float k = std::clamp(a.Dot(b) / p, -1.0f, 1.0f);
    return std::acos(k);
}

float* ComputeDownsampledSize(float out[2], std::uint32_t width, std::uint32_t height,
                              std::uint32_t availableWidth, std::uint32_t availableHeight, int downsample) {
    const float w = static_cast<float>(static_cast<double>(width));
    const float h = static_cast<float>(static_cast<double>(height));
    const float aw = static_cast<float>(static_cast<double>(availableWidth));
    const float ah = static_cast<float>(static_cast<double>(availableHeight));
    // For 1920 x 1080 in 960 x 1080 at index 1, min(1, 0.5, 1) x 0.5 = 0.25 gives 480 x 270.
    float scale = std::min({1.0f, aw / w, ah / h});
    scale *= DownsampleFactor(downsample);
    out[0] = std::ceil(w * scale);
    out[1] = std::ceil(h * scale);
    return out;
}

void Normalize2D(KtVector2_32f& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    v.x /= length;
    v.y /= length;
}

float Sin(float x) {
    return std::sin(x);
}

bool IsNearZero2D(const KtVector2_32f& v) {
    return std::fabs(v.x) <= 1e-5f && std::fabs(v.y) <= 1e-5f;
}

KtVector2_32f Perpendicular2D(const KtVector2_32f& v) {
    return KtVector2_32f(-v.y, v.x);
}

// The difference is complete before it is assigned, so out may be the same object as a or b.
void Difference2D(KtVector2_32f& out, const KtVector2_32f& a, const KtVector2_32f& b) {
    out = KtVector2_32f(b.x - a.x, b.y - a.y);
}

void FlushGL() {
    kcore::gl::Gl().Flush();
}

} // namespace oxel::glaro::lib
