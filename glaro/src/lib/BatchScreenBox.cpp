#include "BatchScreenBox.h"

#include <glaro/gl/GlApi.h>
#include <glaro/lib/CompositionLayerMaterial.h>
#include <glaro/lib/ImageLayerMaterial.h>
#include <glaro/lib/InvalidLayerMaterial.h>
#include <glaro/lib/ParticleLayerMaterials.h>
#include <glaro/lib/SolidLayerMaterial.h>
#include <glaro/lib/VideoLayerMaterial.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

std::optional<PixelBox> ProjectedCornersBox(const TriangleListVector& lists, const ListRange& range,
                                            const KtMatrix44_32f& clip, std::int32_t viewportWidth,
                                            std::int32_t viewportHeight, std::int32_t margin) {
    const double w = double(std::max(viewportWidth, 0)), h = double(std::max(viewportHeight, 0));
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (std::int32_t i = std::max(range.first, 0); i <= range.last; ++i) {
        const TriangleListPtr& list = lists.at(std::size_t(i));
        if (!list)
            continue;
        for (const KtPoint3_32f& p : list->geometry.corners) {
            // In double, so that the bound does not itself round inwards.
            double out[4];
            for (int r = 0; r < 4; ++r)
                out[r] = double(clip(r, 0)) * p.x + double(clip(r, 1)) * p.y + double(clip(r, 2)) * p.z +
                         double(clip(r, 3));
            if (!(out[3] > 0.0) || !std::isfinite(out[0]) || !std::isfinite(out[1]) || !std::isfinite(out[3]))
                return std::nullopt;
            const double x = (out[0] / out[3] + 1.0) * 0.5 * w;
            const double y = (out[1] / out[3] + 1.0) * 0.5 * h;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (minX > maxX)
        return PixelBox{};
    const auto clamp = [](double v, double limit) { return std::int32_t(std::clamp(v, 0.0, limit)); };
    const std::int32_t x0 = clamp(std::floor(minX) - margin, w), x1 = clamp(std::ceil(maxX) + margin, w);
    const std::int32_t y0 = clamp(std::floor(minY) - margin, h), y1 = clamp(std::ceil(maxY) + margin, h);
    return PixelBox{x0, y0, x1 - x0, y1 - y0};
}

bool DrawsWithTheSharedPaths(const AbstractMaterial& material) {
    const std::type_info& type = typeid(material);
    return type == typeid(SolidLayerMaterial) || type == typeid(ImageLayerMaterial) ||
           type == typeid(VideoLayerMaterial) || type == typeid(CompositionLayerMaterial) ||
           type == typeid(DefaultParticleLayerMaterial) || type == typeid(InvalidLayerMaterial);
}

ScissorScope::ScissorScope(const std::optional<PixelBox>& box) : active_(box.has_value()) {
    if (!active_)
        return;
    const kcore::gl::GlApi& gl = kcore::gl::Gl();
    wasOn_ = gl.IsEnabled(GL_SCISSOR_TEST);
    gl.GetIntegerv(GL_SCISSOR_BOX, saved_);
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(box->x, box->y, box->width, box->height);
}

ScissorScope::~ScissorScope() {
    if (!active_)
        return;
    const kcore::gl::GlApi& gl = kcore::gl::Gl();
    gl.Scissor(saved_[0], saved_[1], saved_[2], saved_[3]);
    if (!wasOn_)
        gl.Disable(GL_SCISSOR_TEST);
}

ResolveRegionScope::ResolveRegionScope(PingPong& pingPong, const std::optional<PixelBox>& box)
    : pingPong_(pingPong), saved_(pingPong.ResolveRegion()) {
    pingPong_.SetResolveRegion(box);
}

ResolveRegionScope::~ResolveRegionScope() {
    pingPong_.SetResolveRegion(saved_);
}

} // namespace oxel::glaro::lib
