// Glyph outlines from arbitrary contours: the triangulation of a polygon with up to two holes, and
// the whole outline construction (cleaning, the K split, grouping into fill polygons, stroke bands)
// from up to four contours of lines and curves. No crash, no hang, every triangle index inside its
// polygon's vertices, and no more triangles than the ear clipping can cut.
//
// Byte 0 picks the routine; byte 1 the character; then per ring a point count byte followed by two
// coordinate bytes per point (and a curve kind byte per segment for contours).

#include <text/CharacterOutline.h>
#include <text/GlyphPolygon.h>
#include <text/PolyLine.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace oxel::glaro::lib;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool More() const { return pos_ < size_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Coordinates on a coarse grid, so that coincident and collinear points are common.
    float Coordinate() { return float(std::int8_t(Byte())) * 0.5f; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

GlyphPoints Ring(Reader& in) {
    const std::size_t n = 3 + in.Byte() % 30;
    GlyphPoints ring;
    for (std::size_t i = 0; i < n && in.More(); ++i) {
        const float x = in.Coordinate();
        ring.emplace_back(x, in.Coordinate());
    }
    return ring;
}

void CheckPolygon(const GlyphPolygon& polygon) {
    Require(polygon.triangleIndices.size() % 3 == 0);
    Require(polygon.triangleVertices.size() == 2 * polygon.triangleIndices.size());
    for (const std::int32_t i : polygon.triangleIndices)
        Require(i >= 0 && std::size_t(i) < polygon.vertices.size());
    // Each bridge adds two ring positions; the clipping cuts at most ring size - 2 triangles.
    const std::size_t ring = polygon.vertices.size() + 2 * polygon.holes.size();
    Require(polygon.triangleIndices.size() <= 3 * (ring < 2 ? 0 : ring - 2) + 3);
}

void FuzzPolygon(Reader& in) {
    GlyphPolygon polygon(Ring(in), 1.0f);
    const int holes = in.Byte() % 3;
    for (int h = 0; h < holes && in.More(); ++h) {
        PolyLine hole(Ring(in), 1.0f, 0.0f);
        std::reverse(hole.points.begin(), hole.points.end());
        hole.orientation = 1;
        polygon.TryAddHole(hole);
    }
    polygon.Triangulate();
    CheckPolygon(polygon);
}

void FuzzOutline(Reader& in, std::uint16_t character) {
    static PolygonInclusionTester tester;
    GlyphContours contours;
    const int count = 1 + in.Byte() % 4;
    for (int c = 0; c < count && in.More(); ++c) {
        const GlyphPoints ring = Ring(in);
        GlyphContour contour;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const GlyphPoint& a = ring[i];
            const GlyphPoint& b = ring[(i + 1) % ring.size()];
            switch (in.Byte() % 3) {
            case 0:
                contour.push_back(std::make_shared<LinearCurve>(a, b));
                break;
            case 1:
                contour.push_back(
                    std::make_shared<QuadraticCurve>(a, GlyphPoint(in.Coordinate(), in.Coordinate()), b));
                break;
            default:
                contour.push_back(
                    std::make_shared<CubicCurve>(a, GlyphPoint(in.Coordinate(), in.Coordinate()),
                                                 GlyphPoint(in.Coordinate(), in.Coordinate()), b));
                break;
            }
        }
        contours.push_back(std::move(contour));
    }
    const float stroke = float(in.Byte() % 8);
    const CharacterOutline outline(character, L"fuzz.ttf", 20.0f, stroke, GlyphPoint(10, 0), GlyphPoint(0, 0),
                                   GlyphPoint(10, 10), {10.0f, 0.1f, 0.01f, 0.001f}, contours,
                                   0.5f + float(in.Byte() % 2) * 0.5f, tester);
    for (const GlyphPolygon& polygon : outline.polygons) {
        Require(polygon.fill == 1);
        CheckPolygon(polygon);
    }
    for (const PolyLine& line : outline.polyLines) {
        Require(line.points.size() >= 3);
        Require(line.strokeFloatCount >= 0 &&
                std::size_t(line.strokeFloatCount) <= line.strokeTriangles.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    const std::uint8_t routine = in.Byte();
    const std::uint16_t character = in.Byte() % 2 ? u'K' : u'O';
    if (routine % 2 == 0)
        FuzzPolygon(in);
    else
        FuzzOutline(in, character);
    return 0;
}
