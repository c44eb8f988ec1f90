// Adaptive subdivision: the split table, culling against the frustum and the viewport, attributes of
// new vertices, the depth limit, and the layer geometry's strip.

#include "GeometryTestSupport.h"

#include <geometry/Subdivision.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace oxel::glaro::lib;
using namespace geometrytest;
using Color = VertexFormat::Color;

namespace {

const KtPoint3_32f A(0, 0, 0), B(4, 0, 0), C(0, 4, 0);

// Positions only, with z.
VertexFormat PositionsOnly() {
    return VertexFormat(200, 0, true, false, nullptr, nullptr, nullptr, false, false);
}

// Splits the first triangle as given and nothing below it; counts the questions asked.
struct Script {
    EdgeSplits first{false, false, false};
    bool always = false;
    int* calls = nullptr;
    EdgeSplitDecision Decision() const {
        bool asked = false;
        return [*this, asked](const VertexFormat&, const KtMatrix44_32f&, std::uint32_t, std::uint32_t,
                              const ViewFrustum*, const std::array<KtPoint3_32f, 3>&) mutable {
            if (calls)
                ++*calls;
            if (always)
                return first;
            const EdgeSplits answer = asked ? EdgeSplits{false, false, false} : first;
            asked = true;
            return answer;
        };
    }
};

// The vertices of a positions-only stream named after the points of the triangle A, B, C.
std::string Names(const std::vector<float>& v) {
    const std::map<std::pair<float, float>, std::string> names = {
        {{0, 0}, "A"}, {{4, 0}, "B"}, {{0, 4}, "C"}, {{2, 0}, "AB"}, {{2, 2}, "BC"}, {{0, 2}, "CA"}};
    std::string s;
    for (std::size_t i = 0; i + 3 <= v.size(); i += 3) {
        const auto found = names.find({v[i], v[i + 1]});
        s +=
            (i % 9 == 0 && i > 0 ? " | " : (i > 0 ? " " : "")) + (found == names.end() ? "?" : found->second);
    }
    return s;
}

// Clip coordinates a tenth of the positions: the triangle A, B, C lies well inside the viewport.
const KtMatrix44_32f kTenth = KtMatrix44_32f::Scaling(0.1f, 0.1f, 0.1f);

int Emit(const EdgeSplitDecision& decide, std::vector<float>& out, const ViewFrustum* frustum = nullptr,
         std::array<KtPoint3_32f, 3> triangle = {A, B, C}, const KtMatrix44_32f& clip = kTenth,
         std::uint32_t width = 100, std::uint32_t height = 100) {
    return EmitSubdividedTriangle(PositionsOnly(), 0, clip, width, height, frustum, triangle, {}, {}, 1, 1,
                                  nullptr, out, decide);
}

ViewFrustumPtr BoxAround(float halfSize) {
    auto f = std::make_shared<OrthographicViewFrustum>(KtPoint3_32f(0, 0, 50), 0, 0, 0, KtPoint3_32f(), 0.1f,
                                                       100.0f, -halfSize, halfSize, -halfSize, halfSize);
    f->UpdateProjection();
    return f;
}

} // namespace

TEST(Subdivision, SplitTableOrderAndWinding) {
    struct Case {
        EdgeSplits flags;
        const char* triangles;
    };
    const Case cases[] = {
        {{false, false, false}, "A B C"},
        {{true, false, false}, "A AB C | AB B C"},
        {{false, true, false}, "A B BC | A BC C"},
        {{false, false, true}, "A B CA | B C CA"},
        {{true, true, false}, "A BC C | A AB BC | AB B BC"},
        {{true, false, true}, "A AB CA | AB B CA | B C CA"},
        {{false, true, true}, "A B CA | B BC CA | BC C CA"},
        {{true, true, true}, "A AB CA | AB B BC | CA BC C | AB BC CA"},
    };
    for (const Case& c : cases) {
        std::vector<float> out;
        const int n = Emit(Script{c.flags}.Decision(), out);
        EXPECT_EQ(Names(out), c.triangles);
        EXPECT_EQ(std::size_t(n) * 3, out.size());
        // Every sub-triangle keeps the parent's (counter-clockwise) winding.
        for (std::size_t i = 0; i + 9 <= out.size(); i += 9) {
            const float cross = (out[i + 3] - out[i]) * (out[i + 7] - out[i + 1]) -
                                (out[i + 6] - out[i]) * (out[i + 4] - out[i + 1]);
            EXPECT_GT(cross, 0.0f) << c.triangles;
        }
    }
}

TEST(Subdivision, DecisionsStopAtDepthTen) {
    int calls = 0;
    std::vector<float> out;
    const int n = Emit(Script{{true, false, false}, true, &calls}.Decision(), out);
    EXPECT_EQ(n, 3 << 11); // 2^11 leaves
    EXPECT_EQ(calls, (1 << 11) - 1);
}

TEST(Subdivision, CullingAgainstTheFrustum) {
    const auto box = BoxAround(10);
    const std::array<KtPoint3_32f, 3> outside = {KtPoint3_32f(20, 0, 0), KtPoint3_32f(30, 0, 0),
                                                 KtPoint3_32f(20, 5, 0)};
    std::vector<float> out;
    EXPECT_EQ(Emit(Script{}.Decision(), out, box.get(), outside), 3) << "nothing is culled at depth 0";
    out.clear();
    EXPECT_EQ(Emit(Script{{true, true, true}}.Decision(), out, box.get(), outside), 0);

    // Half inside: the pieces beyond x = 10 (all three vertices more than 0.001 out) are dropped.
    const std::array<KtPoint3_32f, 3> straddling = {KtPoint3_32f(0, 0, 0), KtPoint3_32f(40, 0, 0),
                                                    KtPoint3_32f(0, 5, 0)};
    out.clear();
    const int n = Emit(Script{{true, true, true}}.Decision(), out, box.get(), straddling);
    EXPECT_EQ(n, 9); // only (AB, B, BC) lies wholly beyond x = 10
}

TEST(Subdivision, CullingAgainstTheViewportWithoutAFrustum) {
    // Clip space is the 100 x 100 viewport; the triangle lies left of it.
    const std::array<KtPoint3_32f, 3> left = {KtPoint3_32f(-5, 0, 0), KtPoint3_32f(-3, 0, 0),
                                              KtPoint3_32f(-5, 0.5f, 0)};
    const KtMatrix44_32f identity;
    std::vector<float> out;
    EXPECT_EQ(Emit(Script{}.Decision(), out, nullptr, left, identity), 3);
    out.clear();
    EXPECT_EQ(Emit(Script{{true, false, false}}.Decision(), out, nullptr, left, identity), 0);

    // The clip matrix arrives in upload order. With the clip-eye matrix y' = y + 10 z this triangle
    // lands on the viewport; read the other way round (z' = z + 10 y) it would not.
    KtMatrix44_32f clipEye;
    clipEye(1, 2) = 10;
    const std::array<KtPoint3_32f, 3> lifted = {KtPoint3_32f(0, -3, 0.3f), KtPoint3_32f(0.5f, -3, 0.3f),
                                                KtPoint3_32f(0, -2.9f, 0.3f)};
    out.clear();
    EXPECT_EQ(Emit(Script{{true, false, false}}.Decision(), out, nullptr, lifted, clipEye.Transposed()), 6);
    out.clear();
    EXPECT_EQ(Emit(Script{{true, false, false}}.Decision(), out, nullptr, lifted, clipEye), 0);
}

TEST(Subdivision, NewVerticesTakeTheirAttributesFromTheGenerator) {
    // A 4 x 4 quad textured 0..1 with a colour per reference corner.
    const LayerGeometry geometry =
        BuildLayerGeometry(0, {A, B, C, KtPoint3_32f(4, 4, 0)}, KtMatrix44_32f(), {KtMatrix44_32f()}, 0);
    VertexFormat format(200, 0, false, true, nullptr, nullptr, nullptr, false, false);
    format.hasColors = true;
    format.colorSources = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 0}};
    std::vector<float> out;
    const int n = EmitSubdividedTriangle(format, 0, kTenth, 100, 100, nullptr, {A, B, C},
                                         {KtPoint2_32f(0, 0), KtPoint2_32f(1, 0), KtPoint2_32f(0, 1)},
                                         format.colorSources, 2.0f, 1.0f, geometry.coordGenerator.get(), out,
                                         Script{{true, false, false}}.Decision());
    ASSERT_EQ(n, 6);
    // Vertex layout: x, y, s x scaleS, t x scaleT, r, g, b, a. The second vertex is AB.
    const float* ab = &out[8];
    EXPECT_FLOAT_EQ(ab[0], 2);
    EXPECT_FLOAT_EQ(ab[2], 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(ab[3], 0.0f);
    EXPECT_FLOAT_EQ(ab[4], 0.5f);
    EXPECT_FLOAT_EQ(ab[5], 0.5f);
    EXPECT_FLOAT_EQ(ab[6], 0.0f);
    EXPECT_FLOAT_EQ(ab[7], 1.0f);
    // A keeps its own values.
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_FLOAT_EQ(out[4], 1.0f);
}

TEST(Subdivision, TheSceneDecisionUsesTheFormatLimit) {
    // A 300-pixel edge on a 300 x 300 viewport through the identity: split at limit 200, not at 400.
    const std::array<KtPoint3_32f, 3> big = {KtPoint3_32f(-1, -1, 0), KtPoint3_32f(1, -1, 0),
                                             KtPoint3_32f(-1, 1, 0)};
    VertexFormat format = PositionsOnly();
    EXPECT_EQ(DecideEdgeSplits(format, KtMatrix44_32f(), 300, 300, nullptr, big),
              (EdgeSplits{true, true, true}));
    format.limit = 400;
    EXPECT_EQ(DecideEdgeSplits(format, KtMatrix44_32f(), 300, 300, nullptr, big),
              (EdgeSplits{false, true, false}));
}

TEST(LayerGeometryStrip, EmitTrianglesScalesAboutTheCentreWithinThePlane) {
    // A tilted 2 x 2 quad about (5, 5, 5).
    const KtMatrix44_32f model = KtMatrix44_32f::Translation(5, 5, 5).Rotate(1, 1, 0, 0.7f);
    const std::vector<KtPoint3_32f> corners = {KtPoint3_32f(-1, -1, 0), KtPoint3_32f(1, -1, 0),
                                               KtPoint3_32f(-1, 1, 0), KtPoint3_32f(1, 1, 0)};
    const LayerGeometry geometry = BuildLayerGeometry(0, corners, KtMatrix44_32f(), {model}, 0);
    Camera camera;
    camera.imagePlaneWidth = camera.imagePlaneHeight = 100;
    const EdgeSplitDecision never = Script{}.Decision();

    std::vector<float> out;
    ASSERT_EQ(EmitTriangles(geometry, camera, 1.0f, out, true, 1, 1, never), 6);
    const int strip[6] = {0, 1, 2, 1, 2, 3};
    for (int v = 0; v < 6; ++v) {
        const float* p = &out[5 * v];
        EXPECT_TRUE(Near3({p[0], p[1], p[2]}, geometry.corners[strip[v]])) << v;
        EXPECT_NEAR(p[3], geometry.texCoords[strip[v]].x, 1e-5f);
        EXPECT_NEAR(p[4], geometry.texCoords[strip[v]].y, 1e-5f);
    }

    out.clear();
    ASSERT_EQ(EmitTriangles(geometry, camera, 10.0f, out, false, 1, 1, never), 6);
    for (int v = 0; v < 6; ++v) {
        const KtPoint3_32f expected = Apply(model, corners[strip[v]] * 10.0f);
        EXPECT_TRUE(Near3({out[3 * v], out[3 * v + 1], out[3 * v + 2]}, expected, 1e-3f)) << v;
    }

    LayerGeometry bare = geometry;
    bare.coordGenerator.reset();
    EXPECT_EQ(EmitTriangles(bare, camera, 1.0f, out, true, 1, 1, never), 0);
    LayerGeometry two = geometry;
    two.corners.resize(2);
    EXPECT_EQ(EmitTriangles(two, camera, 1.0f, out, true, 1, 1, never), 0);
}
