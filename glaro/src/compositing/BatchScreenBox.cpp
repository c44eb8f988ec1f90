/*
 * Works out which pixels of a viewport a range of triangle lists can reach, and keeps fills and
 * resolves within such a rectangle. One function bounds the lists' corners generously, while the
 * other says yes only when the lists cover whole pixels. The fill and the resolve scope then take
 * the rectangle as an optional value, where std::nullopt sets no limit of its own. Both
 * projections expect the lists' corners and a row-major matrix to clip space, with the viewport at
 * the origin.
 */
#include <compositing/BatchScreenBox.h>

#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>

#include <algorithm>
#include <cmath>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

std::optional<PixelRect> ProjectedCornersBox(const TriangleListVector& lists, const ListRange& range,
                                             const KtMatrix44_32f& clip, std::int32_t viewportWidth,
                                             std::int32_t viewportHeight, std::int32_t margin) {
    const PixelRect viewport{0, 0, std::max(viewportWidth, 0), std::max(viewportHeight, 0)};
    ScreenBox box(viewport);
    // A negative range.first starts at list 0. The loop ends once the box is whole, because the
    // answer is then std::nullopt whatever the remaining lists hold.
    for (std::int32_t i = std::max(range.first, 0); i <= range.last && !box.Whole(); ++i) {
        const TriangleListPtr& list = lists.at(std::size_t(i));
        if (!list)
            continue;
        for (const KtPoint3_32f& p : list->geometry.corners) {
            // Handed on before the division by w, so that a corner on or behind the eye plane can
            // still be recognised.
            float point[4];
            for (int r = 0; r < 4; ++r)
                point[r] = clip(r, 0) * p.x + clip(r, 1) * p.y + clip(r, 2) * p.z + clip(r, 3);
            box.AddClipPoint(point, viewport);
        }
    }
    if (box.Whole())
        return std::nullopt;
    return box.Rect(margin);
}

bool CoversWholePixels(const TriangleListVector& lists, const ListRange& range, const KtMatrix44_32f& clip,
                       std::int32_t viewportWidth, std::int32_t viewportHeight, PixelRect* covered) {
    // Every sample of a pixel and its centre lie at least an eighth of a pixel inside it.
    constexpr double kSlack = 1.0 / 64.0;
    // At 100.01 the distance to 100 is under the slack of 0.015625 and the value passes; at 100.02
    // it fails.
    const auto onPixelEdge = [](double v) { return std::abs(v - std::round(v)) <= kSlack; };
    bool any = false;
    PixelRect pixels;
    for (std::int32_t i = std::max(range.first, 0); i <= range.last; ++i) {
        const TriangleListPtr& list = lists.at(std::size_t(i));
        // A list without a placement does not spoil the answer. If every list is passed over, any
        // stays false and so does the result.
        if (!list || list->geometry.modelMatrices.empty())
            continue;
        const std::vector<KtPoint3_32f>& corners = list->geometry.corners;
        if (corners.size() != 4)
            return false;
        double xs[4], ys[4];
        for (std::size_t c = 0; c < 4; ++c) {
            const KtPoint3_32f& p = corners[c];
            double point[4];
            for (int r = 0; r < 4; ++r)
                point[r] = double(clip(r, 0)) * p.x + double(clip(r, 1)) * p.y + double(clip(r, 2)) * p.z +
                           double(clip(r, 3));
            // Written as a negated test so that a NaN w is refused too; point[3] <= 0.0 would let
            // it through.
            if (!(point[3] > 0.0) || !std::isfinite(point[0]) || !std::isfinite(point[1]))
                return false;
            // Maps -1..1 to 0..viewportWidth: x = 1 with w = 2 in a width of 800 gives (0.5 + 1) *
            // 0.5 * 800 = 600.
            xs[c] = (point[0] / point[3] + 1.0) * 0.5 * viewportWidth;
            ys[c] = (point[1] / point[3] + 1.0) * 0.5 * viewportHeight;
            if (!onPixelEdge(xs[c]) || !onPixelEdge(ys[c]))
                return false;
        }
        // An axis-aligned rectangle: two columns and two rows of corners.
        const auto twoValues = [](const double(&v)[4]) {
            // Corners at 10, 50, 50, 10 count as two values. A slanted 10, 50, 60, 20 counts four
            // and a shape without width counts one, so both are refused.
            int distinct = 1;
            for (int a = 1; a < 4; ++a) {
                bool seen = false;
                for (int b = 0; b < a; ++b)
                    seen = seen || std::abs(v[a] - v[b]) <= kSlack;
                distinct += !seen;
            }
            return distinct == 2;
        };
        if (!twoValues(xs) || !twoValues(ys))
            return false;
        // Edges within the slack of a pixel edge cover the pixels up to the nearest edge; clamped
        // just outside the viewport so that far-off corners cannot overflow the conversion.
        const auto edge = [](double v, std::int32_t size) {
            return std::int32_t(std::round(std::clamp(v, -1.0, double(size) + 1.0)));
        };
        // The braces matter: this form of std::minmax returns copies, where the two-argument form
        // returns references.
        const auto [left, right] = std::minmax({xs[0], xs[1], xs[2], xs[3]});
        const auto [bottom, top] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
        const std::int32_t x0 = edge(left, viewportWidth), y0 = edge(bottom, viewportHeight);
        const PixelRect own{x0, y0, edge(right, viewportWidth) - x0, edge(top, viewportHeight) - y0};
        pixels = any ? pixels.Union(own) : own;
        any = true;
    }
    // Written only for a true answer; after false the caller's rectangle still holds its earlier
    // value.
    if (any && covered)
        *covered =
            pixels.Intersection(PixelRect{0, 0, std::max(viewportWidth, 0), std::max(viewportHeight, 0)});
    return any;
}

void FillTransparent(std::int32_t width, std::int32_t height, ShaderManager& shaders,
                     const std::optional<PixelRect>& box) {
    // glClear ignores blending, so it can stand in for the draw only where a draw would overwrite.
    // Otherwise the rectangle is really drawn.
    if (!GlStateRecord::DrawOverwrites()) {
        const ScissorScope scissor(box);
        FillRectangle(width, height, shaders, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // The fill's quad covers its viewport, cut by the box or else by the scissor already in force;
    // a clear heeds only the scissor.
    PixelRect area{0, 0, std::max(width, 0), std::max(height, 0)};
    if (box) {
        area = area.Intersection(*box);
    } else if (GlStateRecord::IsEnabled(GL_SCISSOR_TEST)) {
        // A 100 x 100 fill under a 50 x 50 scissor at (80, 0) clears only x 80 to 100 and y 0 to
        // 50.
        const GlRect scissor = GlStateRecord::ScissorBox();
        area = area.Intersection(PixelRect{scissor.x, scissor.y, scissor.width, scissor.height});
    }
    // Done even when the area turns out empty, so the state left behind does not depend on the
    // box.
    TakeFillState(width, height, shaders);
    if (!area.Empty())
        ClearToTransparent(area);
}

ResolveRegionScope::ResolveRegionScope(PingPong& pingPong, const std::optional<PixelRect>& box)
    : pingPong_(pingPong), saved_(pingPong.ResolveRegion()) {
    pingPong_.SetResolveRegion(box);
}

// Puts back the region found at construction, so nested scopes have to end in the reverse order of
// their making, as locals do.
ResolveRegionScope::~ResolveRegionScope() {
    pingPong_.SetResolveRegion(saved_);
}

} // namespace oxel::glaro::lib
