/*
 * Projects a quad's corners through the control's world transformation to widget pixels and adds
 * up to four trimmed segments to the caller's batch. Clipping works on world points, trimming on
 * widget points, and the y flip comes last, so line and squares share one space while they are
 * compared.
 */
#include <viewer/CornerQuad.h>

#include <viewer/Control.h>
#include <viewer/ControlDrawing.h>
#include <viewer/HitTests.h>

#include <QLineF>

#include <cmath>

namespace oxel::ui::viewer {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

void AddCornerQuadSides(const Control& control, const CornerQuad& quad,
                        const std::array<float, 4>& handleSides, LineBatch& lines) {
    const auto world = [&](int i) {
        const KtPoint2_32f local = control.FromCentred(quad.Corner(i));
        return kcore::matl::TransformPoint3(control.WorldTransformation(),
                                            KtPoint3_32f(local.x, local.y, 0.0f));
    };
    const auto square = [&](int i) {
        // Floored to whole pixels, so a corner at (10.7, 5.2) gets its square around (10, 5) while
        // the side keeps its fractional ends.
        const KtPoint2_32f p = control.WorldToWidget(world(i));
        return SquareAround(KtPoint2_32f(std::floor(p.x), std::floor(p.y)), handleSides[std::size_t(i)]);
    };
    for (const auto& [i, j] : {std::pair{2, 3}, std::pair{3, 0}, std::pair{0, 1}, std::pair{1, 2}}) {
        // Fresh copies for each side, so clipping one leaves the corner intact for its neighbour.
        KtPoint3_32f a = world(i);
        KtPoint3_32f b = world(j);
        if (!control.ClipToNearPlane(a, b))
            continue;
        const KtPoint2_32f pa = control.WorldToWidget(a);
        const KtPoint2_32f pb = control.WorldToWidget(b);
        const QLineF line(pa.x, pa.y, pb.x, pb.y);
        QPointF ends[2] = {line.p1(), line.p2()};
        QPointF crossing;
        // Both tests use the untrimmed line, so neither cut affects the other; without a crossing
        // the end stays put.
        if (IntersectLineRect(line, square(i), crossing))
            ends[0] = crossing;
        if (IntersectLineRect(line, square(j), crossing))
            ends[1] = crossing;
        lines.AddSegment(control.FlipY(KtPoint2_32f(float(ends[0].x()), float(ends[0].y()))),
                         control.FlipY(KtPoint2_32f(float(ends[1].x()), float(ends[1].y()))));
    }
}

} // namespace oxel::ui::viewer
