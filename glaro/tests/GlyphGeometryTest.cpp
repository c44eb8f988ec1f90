// Glyph geometry without fonts: curve sampling, stroke bands, outline loops and their cleaning, the
// sorting of loops into fill polygons and holes, and the ear-clipping triangulation.

#include "TextTestSupport.h"

#include <text/CharacterOutline.h>
#include <text/GlyphCurves.h>
#include <text/GlyphPolygon.h>
#include <text/PolyLine.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace oxel::glaro::lib;
using texttest::SignedArea;
using texttest::TriangleArea;

namespace {

// The same four values, in the same order, that Sampled passes for n = 10: the sample count, then
// the step, its square and its cube.
constexpr FlatteningTolerances LoaderTolerances{10.0f, 0.1f, 0.01f, 0.001f};

// The curve takes the powers of the step ready made, so h, h * h and h * h * h must all belong to
// the same n. Sample appends, hence the fresh list.
GlyphPoints Sampled(const AbstractCurve& curve, float n = 10.0f) {
    GlyphPoints points;
    const float h = 1.0f / n;
    curve.Sample(n, h, h * h, h * h * h, points);
    return points;
}

// A closed contour of straight segments through the points.
GlyphContour Lines(const GlyphPoints& points) {
    GlyphContour contour;
    // The modulo joins the last point back to the first. A line yields only its start when
    // sampled, so a contour through n points flattens to just those n points, before any cleaning.
    for (std::size_t i = 0; i < points.size(); ++i)
        contour.push_back(std::make_shared<LinearCurve>(points[i], points[(i + 1) % points.size()]));
    return contour;
}

// Anticlockwise with y pointing up. The reversed ring also starts at another corner, (x0, y0 +
// size), so tests that use it should not count on the first vertex.
GlyphPoints Square(float x0, float y0, float size, bool anticlockwise = true) {
    GlyphPoints ring{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    if (!anticlockwise)
        std::reverse(ring.begin(), ring.end());
    return ring;
}

// A loop as the outline hands it to the hole tests: turned anticlockwise.
PolyLine Anticlockwise(const GlyphPoints& ring) {
    // The constructor leaves the loop clockwise with orientation 0, whichever way the ring ran.
    // Points and flag have to be turned together, or the flag would contradict the signed area.
    PolyLine line(ring, 1.0f, 0.0f);
    std::reverse(line.points.begin(), line.points.end());
    line.orientation = 1;
    return line;
}

// The size assertion leaves only this helper, not the calling test, but it does so before the loop
// can index past the shorter list.
void ExpectPointsNear(const GlyphPoints& actual, const GlyphPoints& expected, float tol = 1e-4f) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, tol) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tol) << "point " << i;
    }
}

// Indices in range, every triangle anticlockwise, and the triangles cover exactly `area`.
void ExpectSoundTriangulation(const GlyphPolygon& polygon, double area) {
    // Call it after Triangulate. The total area alone is not enough: a triangle turned clockwise
    // could cancel an overlap elsewhere, so the smallest signed area is checked too. Its bound of
    // -1e-6 still admits triangles of zero area, which collinear vertices can produce.
    ASSERT_EQ(polygon.triangleIndices.size() % 3, 0u);
    for (const std::int32_t i : polygon.triangleIndices) {
        EXPECT_GE(i, 0);
        EXPECT_LT(std::size_t(i), polygon.vertices.size());
    }
    double smallest = 0.0;
    EXPECT_NEAR(TriangleArea(polygon.triangleVertices, &smallest), area, 1e-3 * std::max(1.0, area));
    EXPECT_GE(smallest, -1e-6);
}

PolygonInclusionTester tester;

// The default path matters for 'K', whose treatment depends on the font file. The point (12, 0) is
// the advance that the test of the space reads back.
CharacterOutline Outline(std::uint16_t character, const GlyphContours& contours,
                         const std::wstring& path = L"font.ttf", float strokeWidth = 0.0f) {
    return CharacterOutline(character, path, 20.0f, strokeWidth, GlyphPoint(12, 0), GlyphPoint(0, 0),
                            GlyphPoint(10, 10), LoaderTolerances, contours, 1.0f, tester);
}

} // namespace

TEST(GlyphCurves, SamplingAppendsTheStartAndSamplesMoreThanAPixelApart) {
    // Here x = 20t and y = 40t(1 - t), so t = 0.1 gives (2, 3.6). The end (20, 0) is absent
    // because the next curve of a contour supplies it as its own start; appending it here would
    // double every joint.
    const GlyphPoints arch = Sampled(QuadraticCurve({0, 0}, {10, 20}, {20, 0}));
    ExpectPointsNear(arch, {{0, 0},
                            {2, 3.6f},
                            {4, 6.4f},
                            {6, 8.4f},
                            {8, 9.6f},
                            {10, 10},
                            {12, 9.6f},
                            {14, 8.4f},
                            {16, 6.4f},
                            {18, 3.6f}});

    // Each case has a different reason to yield one point. The small quadratic has x = t, so no
    // sample gets more than a pixel from the start; with n = 1 there is no parameter between the
    // ends; a line has nothing to sample in between.
    struct Case {
        const char* name;
        std::shared_ptr<AbstractCurve> curve;
        float n;
        GlyphPoint start;
    } startOnly[] = {
        {"small quadratic",
         std::make_shared<QuadraticCurve>(GlyphPoint(0, 0), GlyphPoint(0.5f, 0.5f), GlyphPoint(1, 0)),
         10,
         {0, 0}},
        {"quadratic n = 1",
         std::make_shared<QuadraticCurve>(GlyphPoint(3, 4), GlyphPoint(50, 90), GlyphPoint(100, 0)),
         1,
         {3, 4}},
        {"cubic n = 1",
         std::make_shared<CubicCurve>(GlyphPoint(3, 4), GlyphPoint(0, 90), GlyphPoint(90, 90),
                                      GlyphPoint(100, 0)),
         1,
         {3, 4}},
        {"line", std::make_shared<LinearCurve>(GlyphPoint(3, 4), GlyphPoint(100, 0)), 10, {3, 4}},
    };
    for (const Case& c : startOnly) {
        SCOPED_TRACE(c.name);
        const GlyphPoints points = Sampled(*c.curve, c.n);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_TRUE(points[0].Identical(c.start));
    }

    // The cubic's forward differences follow the Bezier polynomial at t = 0.1 ... 0.9.
    const CubicCurve cubic({0, 0}, {0, 30}, {30, 30}, {30, 0});
    GlyphPoints expected{{0, 0}};
    for (int k = 1; k < 10; ++k) {
        const float t = float(k) / 10.0f, s = 1.0f - t;
        const GlyphPoint p(3 * s * t * t * 30 + t * t * t * 30, 3 * s * s * t * 30 + 3 * s * t * t * 30);
        // The distance is taken from the last point kept, not the last one computed, and either
        // axis is enough. From t = 0.4 to 0.5 y rises only 0.9, but x moves from 10.56 to 15, so
        // the point stays.
        if (std::fabs(p.x - expected.back().x) > 1 || std::fabs(p.y - expected.back().y) > 1)
            expected.push_back(p);
    }
    ExpectPointsNear(Sampled(cubic), expected, 1e-3f);
}

TEST(StrokeGeometry, CornersAreMitredOrBevelledByTheirAngle) {
    const float d = 2.0f;
    GlyphPoint first, second;
    // A right angle either way round: one mitre point at d x sqrt(2) on the bisector.
    for (const GlyphPoint& next : {GlyphPoint(10, 10), GlyphPoint(10, -10)}) {
        // The result 0 means a mitre, with both outputs set to the same point; 1 means a bevel
        // with two separate points. With d = 2 the mitre point lies about 2.83 from the corner.
        EXPECT_EQ(OffsetJoin({0, 0}, {10, 0}, next, d, first, second), 0);
        EXPECT_TRUE(first.Identical(second));
        EXPECT_NEAR(std::hypot(first.x - 10.0f, first.y), d * std::sqrt(2.0f), 1e-4f);
    }
    // 45 degrees, 355 degrees and a point equal to its predecessor are bevelled.
    struct Case {
        GlyphPoint previous, current, next;
    } bevels[] = {
        {{0, 0}, {10, 0}, {0, 10}},
        {{0, 0}, {10, 0}, {0, 0.9f}},
        {{10, 0}, {10, 0}, {10, 10}},
    };
    for (const Case& c : bevels) {
        EXPECT_EQ(OffsetJoin(c.previous, c.current, c.next, d, first, second), 1);
        EXPECT_FALSE(first.Identical(second));
    }
    // Reads what the loop's last case left in first, so the case with the zero-length edge has to
    // stay last.
    EXPECT_TRUE(first.Identical(GlyphPoint(10, 0))) << "the zero-length edge gives the point itself";
}

TEST(StrokeGeometry, TheBandIsRebuiltOnlyWhenTheWidthChanges) {
    PolyLine square(Square(0, 0, 10), 1.0f, 0.0f);
    EXPECT_EQ(square.strokeFloatCount, 0);
    square.SetStrokeWidth(2.0f);
    // Right-angled corners are mitred on both sides: four triangles per point.
    EXPECT_EQ(square.strokeFloatCount, 4 * 4 * 6);
    // The band spans one unit either side of the square's edges.
    float lowest = 1e9f, highest = -1e9f;
    // Steps over the x values only, which sit at the even indices.
    for (int i = 0; i < square.strokeFloatCount; i += 2) {
        lowest = std::min(lowest, square.strokeTriangles[std::size_t(i)]);
        highest = std::max(highest, square.strokeTriangles[std::size_t(i)]);
    }
    EXPECT_NEAR(lowest, -1.0f, 1e-4f);
    EXPECT_NEAR(highest, 11.0f, 1e-4f);

    const std::vector<float> band = square.strokeTriangles;
    // The difference is large enough to be a distinct float, yet too small to count as a new
    // width. After the call with 0, strokeWidth is what says there is no stroke; the triangle list
    // is not emptied.
    square.SetStrokeWidth(2.0f + 1e-6f);
    square.SetStrokeWidth(0.0f);
    EXPECT_EQ(square.strokeTriangles, band) << "width 0 keeps the last band";
    EXPECT_EQ(square.strokeWidth, 0.0f);

    // The corner at (10, 0) is only about 5.7 degrees, so it is bevelled. The bounds stand for
    // four and six triangles per point, 72 and 108 floats.
    PolyLine sharp({{0, 0}, {10, 0}, {0, 1}}, 1.0f, 2.0f);
    EXPECT_GT(sharp.strokeFloatCount, 3 * 4 * 6) << "bevelled corners add join triangles";
    EXPECT_LE(sharp.strokeFloatCount, 3 * 6 * 6);

    // Loaded larger than drawn: the band shrinks about the centroid.
    PolyLine scaled(Square(0, 0, 10), 0.5f, 2.0f);
    for (int i = 0; i < scaled.strokeFloatCount; ++i)
        EXPECT_NEAR(scaled.strokeTriangles[std::size_t(i)],
                    5.0f + (square.strokeTriangles[std::size_t(i)] - 5.0f) * 0.5f, 1e-4f);
}

TEST(PolyLines, EitherOrientationGivesTheSameClockwiseLoop) {
    const PolyLine a(1.0f, LoaderTolerances, Lines(Square(0, 0, 10, true)), 1.0f);
    const PolyLine b(Square(0, 0, 10, false), 1.0f, 0.0f);
    EXPECT_LT(SignedArea(a.points), 0.0);
    EXPECT_LT(SignedArea(b.points), 0.0);
    EXPECT_EQ(a.orientation, 0);
    EXPECT_TRUE(a.centroid.Identical(GlyphPoint(5, 5)));
    // The buffer has room for six triangles per point, the most a corner can need, even without a
    // stroke. Only the first strokeFloatCount floats belong to the band, so loops must end there
    // and not at the vector's size.
    EXPECT_EQ(a.strokeTriangles.size(), 4u * 36u);
}

TEST(PolyLines, DuplicatePointsAnywhereInTheLoopAreRemoved) {
    // Two points are near duplicates: (10.3, 0.4) of its neighbour (10, 0), and (0.2, -0.5) of (0,
    // 0), which is not next to it in the list. The latter differs by exactly 0.5 in y, so the
    // limit itself still counts as a duplicate.
    PolyLine line({{0, 0}, {10, 0}, {10.3f, 0.4f}, {10, 10}, {0.2f, -0.5f}, {0, 10}}, 1.0f, 0.0f);
    const GlyphPoint centroid = line.centroid;
    RemoveDuplicatePoints(line);
    EXPECT_EQ(line.points.size(), 4u);
    EXPECT_TRUE(line.centroid.Identical(centroid)) << "not recomputed";
}

TEST(Triangulation, SimpleShapes) {
    GlyphPolygon triangle(GlyphPoints{{0, 0}, {4, 0}, {0, 3}}, 1.0f);
    triangle.Triangulate();
    EXPECT_EQ(triangle.triangleIndices, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(triangle.triangleVertices, (std::vector<float>{0, 0, 4, 0, 0, 3}));

    GlyphPolygon pentagon(GlyphPoints{{0, 0}, {4, 0}, {5, 3}, {2, 5}, {-1, 3}}, 1.0f);
    pentagon.Triangulate();
    // A convex ring is cut as a fan around vertex 0. The exact order is compared, so a change in
    // which ear is taken first shows up here even if the area stays right.
    EXPECT_EQ(pentagon.triangleIndices, (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));

    struct Case {
        const char* name;
        GlyphPoints outer;
    } concave[] = {
        {"L", {{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}}},
        {"comb",
         {{0, 0}, {9, 0}, {9, 8}, {7, 8}, {7, 2}, {5, 2}, {5, 8}, {3, 8}, {3, 2}, {1, 2}, {1, 8}, {0, 8}}},
        {"collinear run", {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {6, 6}, {3, 3}, {0, 6}}},
    };
    for (const Case& c : concave) {
        SCOPED_TRACE(c.name);
        GlyphPolygon polygon(c.outer, 1.0f);
        polygon.Triangulate();
        // A ring of n vertices gives n - 2 triangles: 4 for the L, 10 for the comb, 5 for the
        // collinear run. Points in the middle of a straight edge therefore still take part and are
        // not dropped.
        EXPECT_EQ(polygon.triangleIndices.size(), 3 * (c.outer.size() - 2));
        ExpectSoundTriangulation(polygon, SignedArea(c.outer));
    }
}

TEST(Triangulation, HolesAreBridgedAndMapBackToThePolygonsVertices) {
    GlyphPolygon ring(Square(0, 0, 10), 1.0f);
    // Holes have to be added before Triangulate, which cuts the outer loop and holes as one ring.
    ASSERT_TRUE(ring.TryAddHole(Anticlockwise(Square(3, 3, 4))));
    ring.Triangulate();
    // Four outer vertices and four of the hole. Bridging visits some of them twice in the ring
    // being cut, but adds no copies here, so the indices keep referring to the original vertices.
    EXPECT_EQ(ring.vertices.size(), 8u);
    ExpectSoundTriangulation(ring, 100.0 - 16.0);

    // Two holes at different heights and different reaches to the right.
    GlyphPolygon two(Square(0, 0, 20), 1.0f);
    ASSERT_TRUE(two.TryAddHole(Anticlockwise(Square(2, 2, 4))));
    ASSERT_TRUE(two.TryAddHole(Anticlockwise(Square(10, 12, 6))));
    two.Triangulate();
    ExpectSoundTriangulation(two, 400.0 - 16.0 - 36.0);

    // A hole no ray from its rightmost point reaches is left out; the outer loop is still filled.
    GlyphPolygon stray(Square(0, 0, 10), 1.0f);
    // Holes are lists of indices into vertices. This one is written directly, without TryAddHole,
    // and reuses outer corners whose rightmost x is 10, the polygon's own edge.
    stray.holes.push_back({0, 1, 2});
    stray.Triangulate();
    // A negative index turns into a huge std::size_t, so this one comparison covers both ends of
    // the range.
    for (const std::int32_t i : stray.triangleIndices)
        EXPECT_LT(std::size_t(i), stray.vertices.size());
}

TEST(Triangulation, LoadScaleAndTheCoincidenceNudgeOnlyMoveWhatIsDrawnOrCut) {
    GlyphPolygon half(Square(0, 0, 10), 0.5f);
    half.Triangulate();
    for (std::size_t i = 0; i < half.triangleIndices.size(); ++i) {
        // The vertices keep their loaded size; only triangleVertices is scaled, about the centre
        // (5, 5). With scale 0.5 the vertex (10, 0) is drawn at (7.5, 2.5). Entry i of the indices
        // owns floats 2i and 2i + 1.
        const GlyphPoint& v = half.vertices[std::size_t(half.triangleIndices[i])];
        EXPECT_FLOAT_EQ(half.triangleVertices[2 * i], 5.0f + (v.x - 5.0f) * 0.5f);
        EXPECT_FLOAT_EQ(half.triangleVertices[2 * i + 1], 5.0f + (v.y - 5.0f) * 0.5f);
    }

    // Two outer vertices 0.3 apart (a pinch): cut with the first nudged, drawn where they are.
    const GlyphPoints pinched{{0, 0}, {10, 0}, {10, 10}, {5, 5.3f}, {0, 10}, {5, 5}};
    GlyphPolygon polygon(pinched, 1.0f);
    polygon.Triangulate();
    ASSERT_FALSE(polygon.triangleIndices.empty());
    for (std::size_t i = 0; i < polygon.triangleIndices.size(); ++i) {
        // Compares with the input rather than with polygon.vertices, so a nudge written back into
        // the polygon would be noticed too.
        const GlyphPoint& v = pinched[std::size_t(polygon.triangleIndices[i])];
        EXPECT_EQ(polygon.triangleVertices[2 * i], v.x);
        EXPECT_EQ(polygon.triangleVertices[2 * i + 1], v.y);
    }
    // The nudge moves a vertex by 0.1, or by 0.1 / sin(half the corner) along the bisector.
    const GlyphPoint nudged = Nudge(pinched[2], pinched[3], pinched[4]);
    const float moved = std::hypot(nudged.x - 5.0f, nudged.y - 5.3f);
    EXPECT_GE(moved, 0.1f - 1e-5f);
    EXPECT_LE(moved, 0.1f / 0.017452406f);
    // On a straight run half the corner is 90 degrees and its sine 1, so the move is 0.1 at right
    // angles to the line. Either side is accepted.
    const GlyphPoint straight = Nudge({0, 0}, {5, 0}, {10, 0});
    EXPECT_NEAR(straight.x, 5.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(straight.y), 0.1f, 1e-5f);
}

TEST(Triangulation, DegenerateRingsStopWithTheTrianglesMadeSoFar) {
    const GlyphPoints cases[] = {
        {{0, 0}, {10, 0}, {0, 10}, {10, 10}},     // a bow tie
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, // a line
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},         // one point
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {10, 10}, {0, 0}},
    };
    for (const GlyphPoints& outer : cases) {
        GlyphPolygon polygon(outer, 1.0f);
        polygon.Triangulate();
        // The full count n - 2 is only an upper limit here, since cutting may stop early when no
        // ear is left: a ring of four points may give at most 6 indices.
        EXPECT_LE(polygon.triangleIndices.size(), 3 * (outer.size() - 2));
        for (const std::int32_t i : polygon.triangleIndices)
            EXPECT_LT(std::size_t(i), outer.size());
    }
}

TEST(CharacterOutlines, LoopsBecomeFillPolygonsWithTheirHoles) {
    // 'O': the inner loop is the outer loop's hole; the polygon lists the outer loop anticlockwise,
    // then the inner one clockwise.
    const CharacterOutline o = Outline('O', {Lines(Square(0, 0, 10, false)), Lines(Square(3, 3, 4, true))});
    ASSERT_EQ(o.polyLines.size(), 2u);
    ASSERT_EQ(o.polygons.size(), 1u);
    const GlyphPolygon& polygon = o.polygons[0];
    ASSERT_EQ(polygon.vertices.size(), 8u);
    EXPECT_GT(SignedArea(GlyphPoints(polygon.vertices.begin(), polygon.vertices.begin() + 4)), 0.0);
    EXPECT_LT(SignedArea(GlyphPoints(polygon.vertices.begin() + 4, polygon.vertices.end())), 0.0);
    ExpectSoundTriangulation(polygon, 84.0);
    for (const PolyLine& line : o.polyLines) {
        // Once the outline is built, its loops are anticlockwise with orientation 1, the hole's
        // loop included; only the copy inside the polygon's vertices runs clockwise.
        EXPECT_EQ(line.orientation, 1);
        EXPECT_GT(SignedArea(line.points), 0.0);
    }

    // A ring with a dot in its hole: the ring with its hole, and the dot.
    const CharacterOutline dot =
        Outline('o', {Lines(Square(4, 4, 2)), Lines(Square(0, 0, 10)), Lines(Square(2, 2, 6))});
    ASSERT_EQ(dot.polygons.size(), 2u);
    double area = 0.0;
    for (const GlyphPolygon& p : dot.polygons)
        area += TriangleArea(p.triangleVertices);
    EXPECT_NEAR(area, 100.0 - 36.0 + 4.0, 1e-3);

    // A space has metrics and nothing else; a loop that collapses within half a pixel is dropped.
    const CharacterOutline space = Outline(' ', {});
    EXPECT_TRUE(space.polyLines.empty());
    EXPECT_TRUE(space.polygons.empty());
    EXPECT_EQ(space.advance.x, 12.0f);
    const CharacterOutline speck = Outline('.', {Lines({{0, 0}, {0.2f, 0}, {0.2f, 0.3f}, {0, 0.4f}})});
    EXPECT_TRUE(speck.polyLines.empty());
    EXPECT_TRUE(speck.polygons.empty());
}

TEST(CharacterOutlines, AKWhoseLoopTouchesItselfIsSplitUnlessTheFontSaysOtherwise) {
    // Through (5, 5) twice: out along the bottom, round a loop on the right, back through (5, 5),
    // then up the left side.
    const GlyphPoints path{{0, 0}, {5, 0}, {5, 5}, {10, 5}, {10, 10}, {5.2f, 5.1f}, {5, 10}, {0, 10}};
    const CharacterOutline k = Outline('K', {Lines(path)});
    ASSERT_EQ(k.polyLines.size(), 2u);
    const GlyphPoints& source = k.polyLines[0].points;
    int atTouch = 0;
    for (const GlyphPoint& p : source)
        atTouch += std::fabs(p.x - 5.0f) <= 0.5f && std::fabs(p.y - 5.0f) <= 0.5f;
    EXPECT_EQ(atTouch, 1) << "the source keeps one point at the touching place";
    EXPECT_EQ(k.polyLines[1].points.size(), 3u) << "the loop comes out after its source";

    // Both spellings must be recognised behind a directory, so letter case cannot matter. All
    // eight points remain, the near-duplicate pair too.
    for (const std::wstring& path2 :
         {std::wstring(L"/fonts/ITCEDSCR.TTF"), std::wstring(L"/fonts/ItcEdScr.ttf")}) {
        const CharacterOutline kept = Outline('K', {Lines(path)}, path2);
        ASSERT_EQ(kept.polyLines.size(), 1u);
        EXPECT_EQ(kept.polyLines[0].points.size(), path.size()) << "neither split nor de-duplicated";
    }
    // The same contour under another letter stays whole: splitting depends on the character as
    // well as on the shape.
    const CharacterOutline other = Outline('X', {Lines(path)});
    EXPECT_EQ(other.polyLines.size(), 1u);
    EXPECT_EQ(other.polyLines[0].points.size(), path.size() - 1) << "only duplicate removal";
}

TEST(CharacterOutlines, TheCacheCountsOutlines) {
    auto three = std::make_shared<CharacterCacheItem>();
    auto five = std::make_shared<CharacterCacheItem>();
    three->outlines.resize(3);
    five->outlines.resize(5);
    CharacterCache cache(200);
    EXPECT_EQ(cache.Size(), 0);
    cache.RecalculateCacheSize();
    EXPECT_EQ(cache.Size(), 0);
    ASSERT_TRUE(cache.Add(L"b", three));
    ASSERT_TRUE(cache.Add(L"a", five));
    // The item grows after it was added, so the new total of 9 shows that the cache shares the
    // item and reads its count at each recalculation. The second call must start again from zero;
    // adding on would give 18.
    three->outlines.resize(4);
    cache.RecalculateCacheSize();
    cache.RecalculateCacheSize();
    EXPECT_EQ(cache.Size(), 9);
    std::int32_t size = 0;
    // The functor adds to the variable it was given by reference, so the caller has to set it to
    // zero first.
    CalculateCacheSizeFunctor{size}({L"x", three});
    EXPECT_EQ(size, 4);
    // An item whose outlines have no pieces yet (only spaces were asked for) adds nothing.
    ASSERT_TRUE(cache.Add(L"c", std::make_shared<CharacterCacheItem>()));
    cache.RecalculateCacheSize();
    EXPECT_EQ(cache.Size(), 9);
}
