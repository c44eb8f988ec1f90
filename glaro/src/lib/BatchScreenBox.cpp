/*
 * Bounds a batch on the target and holds GL and resolve state to that bound while a scope object
 * lives. ProjectedCornersBox turns the corners of a range of lists into a pixel rectangle, or
 * std::nullopt when no bound can be given. That optional is the type both scope classes take:
 * their constructors save the present state and set the new one, their destructors put the saved
 * state back, so nested scopes must end in reverse order.
 */
#include "BatchScreenBox.h"

#include <glaro/gl/GlApi.h>
#include <glaro/lib/CompositionLayerMaterial.h>
#include <glaro/lib/ImageLayerMaterial.h>
#include <glaro/lib/InvalidLayerMaterial.h>
#include <glaro/lib/ParticleLayerMaterials.h>
#include <glaro/lib/SolidLayerMaterial.h>
#include <glaro/lib/VideoLayerMaterial.h>

#include <algorithm>
#include <typeinfo>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

std::optional<PixelRect> ProjectedCornersBox(const TriangleListVector& lists, const ListRange& range,
                                             const KtMatrix44_32f& clip, std::int32_t viewportWidth,
                                             std::int32_t viewportHeight, std::int32_t margin) {
    // A negative size counts as 0, so the viewport rectangle never has a negative extent.
    const PixelRect viewport{0, 0, std::max(viewportWidth, 0), std::max(viewportHeight, 0)};
    ScreenBox box(viewport);
    // Once the box is Whole no further corner can narrow it, so the loop stops early.
    for (std::int32_t i = std::max(range.first, 0); i <= range.last && !box.Whole(); ++i) {
        const TriangleListPtr& list = lists.at(std::size_t(i));
        if (!list)
            continue;
        for (const KtPoint3_32f& p : list->geometry.corners) {
            float point[4];
            // Row r of `clip` times (x, y, z, 1); point[3] is the clip w.
            for (int r = 0; r < 4; ++r)
                point[r] = clip(r, 0) * p.x + clip(r, 1) * p.y + clip(r, 2) * p.z + clip(r, 3);
            box.AddClipPoint(point, viewport);
        }
    }
    if (box.Whole())
        return std::nullopt;
    return box.Rect(margin);
}

bool DrawsWithTheSharedPaths(const AbstractMaterial& material) {
    // typeid compares the exact dynamic type: a class derived from one of these answers false, as
    // does PreviewParticleLayerMaterial.
    const std::type_info& type = typeid(material);
    return type == typeid(SolidLayerMaterial) || type == typeid(ImageLayerMaterial) ||
           type == typeid(VideoLayerMaterial) || type == typeid(CompositionLayerMaterial) ||
           type == typeid(DefaultParticleLayerMaterial) || type == typeid(InvalidLayerMaterial);
}

// Without a box no GL state is read or changed, and active_ tells the destructor to do the same.
// With one, the new rectangle replaces an enclosing scissor box; the two are not intersected.
ScissorScope::ScissorScope(const std::optional<PixelRect>& box) : active_(box.has_value()) {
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

ResolveRegionScope::ResolveRegionScope(PingPong& pingPong, const std::optional<PixelRect>& box)
    : pingPong_(pingPong), saved_(pingPong.ResolveRegion()) {
    // Unlike ScissorScope, an empty optional is also set here, replacing the region in force until
    // the scope ends.
    pingPong_.SetResolveRegion(box);
}

ResolveRegionScope::~ResolveRegionScope() {
    pingPong_.SetResolveRegion(saved_);
}

} // namespace oxel::glaro::lib
