// The alpha shadow maps of a frame (one channel of a texture pair per receiving plane) and the
// helpers of the shadow-map pass: the pass start with its targets, uniforms and blending, runs of
// casters and their draw.

#include "MaterialTestSupport.h"
#include "PassBench.h"

#include <core/Renderer.h>
#include <glaro/GlaroCamera.h>
#include <passes/shadows/AlphaShadowMap.h>
#include <passes/shadows/AlphaShadowMapRenderer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace oxel::glaro::lib;
using namespace glaro::testing;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

// Builds the alpha shadow maps of hand-made receiving planes, then runs the two passes of the
// renderer that fills them. The fixture's caches supply the map textures and its shader manager
// carries the program state, so a test builds maps from primitive groups first and hands that list
// to BeginPass, which must be matched by EndPass with the attachment count it returned. Blending
// lives apart from both calls, in a guard made from PassBlend. The last tests need no maps: they
// take a list of casters, look for the end of a run and draw one run with its opacity.
constexpr int MapSize = 8;

// A 3D layer list of key `key` whose plane is turned by `model`.
TriangleListPtr Receiver(int key, bool receives = true, int mode = 1, int kind = 0,
                         const KtMatrix44_32f& model = KtMatrix44_32f(),
                         const AbstractMaterialPtr& material = nullptr, bool casts = false) {
    // BuildLayerGeometry places the corners with the model matrix.
    const std::vector<KtPoint3_32f> corners{KtPoint3_32f(0, 0, 0), KtPoint3_32f(10, 0, 0),
                                            KtPoint3_32f(0, 10, 0), KtPoint3_32f(10, 10, 0)};
    // The receive and cast flags travel in the properties, apart from mode and kind, so a test can
    // switch one reason for skipping a layer without touching the others.
    auto properties = std::make_shared<MaterialProperties>();
    properties->receiveShadows = receives;
    properties->castShadows = casts;
    // The 0.25 in the TextureEnvMode is the opacity that ARunIsDrawnWithTheCastersOpacity later
    // reads back from its pixels; changing it here changes the value expected there.
    return std::make_shared<TriangleList>(
        kind, BuildLayerGeometry(key, corners, KtMatrix44_32f(), {model}, 0), mode,
        std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 0.25f, 0.0f), material, kcore::KtID(),
        properties, false, true, false, 0, 0, false, nullptr, std::vector<ClipPlanePtr>{});
}

// The bounds of -4 to 4 match the 8 x 8 viewport in shape, so the picture is not stretched. The
// three angles arrive as one point, and the target stays at the origin.
CameraPtr Camera(const KtPoint3_32f& position, const KtPoint3_32f& euler) {
    return oxel::glaro::GlaroCamera::Create(position, {0, 0, 0}, euler, -MapSize / 2.0f, MapSize / 2.0f,
                                            -MapSize / 2.0f, MapSize / 2.0f, 1, 1000, MapSize, MapSize, 1.0f)
        ->RenderCamera();
}

float Dot(const KtVector3_32f& a, const KtVector3_32f& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

class AlphaShadowMapSet : public GlTest {
protected:
    void TearDown() override {
        // The program is given up before the base class tears down, while the manager itself still
        // exists; members are destroyed after TearDown has returned.
        manager.ReleaseProgram();
        GlTest::TearDown();
    }
    ShaderManager manager{false};
    ResourceCacheManager caches{100, 70};
};

TEST_F(AlphaShadowMapSet, FourMapsShareATexturePairOneChannelEach) {
    const auto camera = Camera({0, 0, 100}, {0, 0, 0});
    PrimitiveGroups groups;
    // One reason to be passed over at a time: the second list of key 2 is a duplicate, key 3 does
    // not receive shadows, key 4 has mode 0, and key 5 in the next group has kind 1. Keys 1, 2, 6,
    // 7 and 8 remain.
    groups.Append({Receiver(1), Receiver(2), Receiver(2), Receiver(3, false), Receiver(4, true, 0)});
    groups.Append({Receiver(5, true, 1, 1), Receiver(6), Receiver(7), Receiver(8)});
    AlphaShadowMapList maps;
    EXPECT_EQ(BuildAlphaShadowMaps(caches, camera, 42, groups, MapSize, MapSize, maps), 1);
    ASSERT_EQ(maps.size(), 5u) << "one map per key of a 3D layer that receives shadows";
    // The channel is the map's position modulo 4 and runs on across groups: keys 1 and 2 come from
    // the first group, key 6 from the second, and it still takes channel 2. The fifth map, key 8,
    // starts again at channel 0.
    const std::vector<int> keys{1, 2, 6, 7, 8}, channels{0, 1, 2, 3, 0};
    for (std::size_t i = 0; i < maps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(maps[i]->key, keys[i]);
        EXPECT_EQ(maps[i]->channel, channels[i]);
        EXPECT_EQ(maps[i]->tag, 42);
        EXPECT_EQ(maps[i]->camera, camera);
        EXPECT_EQ(maps[i]->textureA->Width(), MapSize);
        EXPECT_EQ(maps[i]->textureA->InternalFormat(), GL_RGBA);
        EXPECT_NE(maps[i]->textureA, maps[i]->textureB);
        // Maps 0 to 3 hold the same two texture objects; map 4 finds all four channels taken and
        // must get a fresh pair, or it would overwrite the map of key 1.
        EXPECT_EQ(maps[i]->textureA == maps[0]->textureA, i < 4);
        EXPECT_EQ(maps[i]->textureB == maps[0]->textureB, i < 4);
    }
    // Eye space of a camera at z = 100 looking down -z: the plane 100 in front, the viewer at 0.
    EXPECT_FLOAT_EQ(maps[0]->planePoint.z, -100);
    // The corners run from x = 0 to 10 and the camera stands at x = 0, so the point kept for the
    // plane is its middle and not its first corner.
    EXPECT_FLOAT_EQ(maps[0]->planePoint.x, 5);
    // The absolute value leaves the sign open: which of its two sides the plane's normal points to
    // is no part of the contract, as the caster shader turns it towards the light itself.
    EXPECT_NEAR(std::fabs(maps[0]->planeNormal.z), 1, 1e-6);
    EXPECT_NEAR(maps[0]->viewPoint.z, 0, 1e-4);

    AlphaShadowMapList none;
    EXPECT_EQ(BuildAlphaShadowMaps(caches, camera, 0, PrimitiveGroups{}, MapSize, MapSize, none), 0);
    PrimitiveGroups flat;
    flat.Append({Receiver(1, true, 0)});
    // The result is 1 although no map was made, and it was also 1 for the five maps above, so a
    // caller can't use it as a map count; the list has to be looked at.
    EXPECT_EQ(BuildAlphaShadowMaps(caches, camera, 0, flat, MapSize, MapSize, none), 1);
    EXPECT_TRUE(none.empty());
}

TEST_F(AlphaShadowMapSet, PlaneDirectionsStayNormalToThePlaneInEyeSpace) {
    // A turned camera and a turned plane: the eye-space normal must stay perpendicular to the
    // eye-space plane, and the axis must lie in it.
    const auto camera = Camera({30, -20, 80}, {0.4f, -0.7f, 0.25f});
    // The shift and the slanted rotation axis keep the plane from lining up with any axis, where a
    // normal carried over by the wrong matrix could still come out right.
    KtMatrix44_32f model = KtMatrix44_32f::Translation(3, 4, -5);
    model.Rotate(1, 1, 0, 0.6f);
    PrimitiveGroups groups;
    groups.Append({Receiver(1, true, 1, 0, model)});
    AlphaShadowMapList maps;
    BuildAlphaShadowMaps(caches, camera, 0, groups, MapSize, MapSize, maps);
    ASSERT_EQ(maps.size(), 1u);
    const KtMatrix44_32f& eye = camera->frustum->EyeMatrixView();
    const KtPoint3_32f a = kcore::matl::TransformPoint3(eye, kcore::matl::TransformPoint3(model, {0, 0, 0}));
    // Both points have z = 0 before the model matrix, so they lie on the plane, and their
    // difference after both transforms is a direction within it in eye space.
    const KtPoint3_32f b = kcore::matl::TransformPoint3(eye, kcore::matl::TransformPoint3(model, {10, 3, 0}));
    const KtVector3_32f inPlane(b.x - a.x, b.y - a.y, b.z - a.z);
    // The in-plane vector is about 10 units long and not normalized, which scales up the rounding
    // error; hence a wider tolerance than for the axis below.
    EXPECT_NEAR(Dot(maps[0]->planeNormal, inPlane), 0, 1e-3);
    EXPECT_NEAR(Dot(maps[0]->planeNormal, maps[0]->planeAxis), 0, 1e-4);
    EXPECT_NEAR(std::sqrt(Dot(maps[0]->planeNormal, maps[0]->planeNormal)), 1, 1e-4);
    EXPECT_NEAR(maps[0]->viewPoint.x, 0, 1e-3) << "the camera is at the origin of its own eye space";
}

// A GL table entry is a plain function pointer and can't carry state, so the hook writes to this
// static list. It outlives a test and has to be cleared before use.
std::vector<GLsizei>& PlaneUploads() {
    static std::vector<GLsizei> counts;
    return counts;
}
// The call is passed on to the real GL after it is logged, because the test reads the uploaded
// planes back from the program.
void GLAPIENTRY LogPlanes(GLint location, GLsizei count, const GLfloat* values) {
    PlaneUploads().push_back(count);
    RealGl().Uniform3fv(location, count, values);
}

TEST_F(AlphaShadowMapSet, APassAttachesItsMapsSetsItsPlanesAndBlends) {
    // Off the axis and turned, so that a matrix sent the wrong way round reads back differently.
    const auto camera = Camera({3, -2, 100}, {0, 0, 0.3f});
    PrimitiveGroups groups;
    groups.Append({Receiver(1), Receiver(2), Receiver(3), Receiver(4), Receiver(5)});
    AlphaShadowMapList maps;
    BuildAlphaShadowMaps(caches, camera, 0, groups, MapSize, MapSize, maps);
    AlphaShadowMapRenderer renderer;
    kcore::gl::KtFrameBuffer& frameBuffer = *renderer.FrameBuffer();

    AbstractAlphaShadowMapShader& shader = *renderer.SelectShader(5, false, 5);
    {
        GlApiPatch patch;
        patch.Table().Uniform3fv = LogPlanes;
        PlaneUploads().clear();
        // The range 0 to 4 includes both ends: maps 0 to 3 share one texture and map 4 has
        // another, which makes two attachments for five maps.
        EXPECT_EQ(renderer.BeginPass(manager, 0, shader, *camera, maps, 0, 4), 2)
            << "one attachment per texture";
        EXPECT_EQ(PlaneUploads(), (std::vector<GLsizei>{5, 5, 5}))
            << "planes, origins and viewers of maps 0..4";
    }
    EXPECT_EQ(frameBuffer.TextureAt(GL_COLOR_ATTACHMENT0_EXT), maps[0]->textureA);
    EXPECT_EQ(frameBuffer.TextureAt(GL_COLOR_ATTACHMENT1_EXT), maps[4]->textureA);
    GlStateSnapshot state = GlStateSnapshot::Capture();
    EXPECT_FALSE(state.blend) << "a pass's blending is its guard's";
    EXPECT_EQ(AlphaShadowMapRenderer::PassBlend(0), kcore::gl::GlBlend::Of(GL_ONE, GL_ONE));
    EXPECT_EQ(state.viewport, (std::array<GLint, 4>{0, 0, MapSize, MapSize}));
    ASSERT_NE(shader.Program(), nullptr) << "built at its first pass";
    EXPECT_EQ(GLuint(state.currentProgram), shader.Program()->Id());
    // The planes of maps 0..4 in order: origins at z = -100, the viewer at the origin.
    const GLuint program = shader.Program()->Id();
    // The zeros would fail the three checks below if a read wrote nothing. Element 4 is the last
    // of the range, so an upload that stops short shows here.
    float origin[3] = {0, 0, 0}, normal[3] = {0, 0, 0}, channel[4] = {0, 0, 0, 0};
    glGetUniformfv(program, glGetUniformLocation(program, "planeOrigins[4]"), origin);
    glGetUniformfv(program, glGetUniformLocation(program, "clipPlanes[4]"), normal);
    glGetUniformfv(program, glGetUniformLocation(program, "channel[2]"), channel);
    EXPECT_NEAR(origin[2], -100, 1e-3);
    EXPECT_NEAR(std::fabs(normal[2]), 1, 1e-6);
    EXPECT_EQ(std::vector<float>(channel, channel + 4), (std::vector<float>{0, 0, 1, 0}));
    // The camera's matrices as GL reads them: element (row r, column c) at 4c + r.
    float clipEye[16] = {}, eye[16] = {};
    glGetUniformfv(program, shader.clipEyeMatrixLocation, clipEye);
    glGetUniformfv(program, shader.eyeMatrixLocation, eye);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // With r = 0 and c = 3 the value is expected at element 12; a transposed upload would
            // put it at element 3.
            EXPECT_FLOAT_EQ(clipEye[4 * c + r], camera->frustum->ClipEyeMatrix()(r, c)) << r << ", " << c;
            EXPECT_FLOAT_EQ(eye[4 * c + r], camera->frustum->EyeMatrixView()(r, c)) << r << ", " << c;
        }
    // The 2 is what BeginPass returned, so both attachments are detached.
    renderer.EndPass(manager, 2);
    ExpectPassEndState(GlStateSnapshot::Capture());
    EXPECT_EQ(frameBuffer.TextureAt(GL_COLOR_ATTACHMENT0_EXT), nullptr);

    // The maximum pass writes texture B and keeps the maximum (GL_MAX) over the factors set while
    // its blending lives, and no longer; a range longer than the shader's planes sends only what the
    // shader holds.
    AbstractAlphaShadowMapShader& single = *renderer.SelectShader(1, true, 5);
    // Maps 2 and 3 share texture B, so two maps still make one attachment, and the one-plane
    // shader can take the planes of map 2 alone.
    EXPECT_EQ(renderer.BeginPass(manager, 1, single, *camera, maps, 2, 3), 1);
    EXPECT_EQ(frameBuffer.TextureAt(GL_COLOR_ATTACHMENT0_EXT), maps[2]->textureB);
    {
        const std::optional<kcore::gl::GlBlend> widest = AlphaShadowMapRenderer::PassBlend(1);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(widest);
        const kcore::gl::ScopedBlend blending(*widest);
        state = GlStateSnapshot::Capture();
        EXPECT_TRUE(state.blend);
        EXPECT_EQ(state.blendEquationRgb, GL_MAX);
        EXPECT_EQ(state.blendSrcRgb, GL_ONE) << "the resting factors";
        EXPECT_EQ(state.blendDstRgb, GL_ONE);
        // The pass ends while the guard is still alive; the resting state is therefore checked
        // after the closing brace, once the guard has given the blending back.
        renderer.EndPass(manager, 1);
    }
    ExpectPassEndState(GlStateSnapshot::Capture());
    EXPECT_FALSE(AlphaShadowMapRenderer::PassBlend(2)) << "no blending of its own";
}

TEST(AlphaShadowMapRuns, ARunIsTheListsOfOneMaterialThatCastShadows) {
    // The two materials are built from equal arguments, so what separates a from b in a run is the
    // object and not its settings.
    const auto a = std::make_shared<materialtest::TestMaterial>(5, 4, 4);
    const auto b = std::make_shared<materialtest::TestMaterial>(5, 4, 4);
    const auto caster = [](const AbstractMaterialPtr& m, bool casts = true) {
        return Receiver(1, false, 1, 0, KtMatrix44_32f(), m, casts);
    };
    TriangleListList group{caster(a), caster(a),        caster(a), caster(b),
                           caster(a), caster(a, false), caster(a)};
    // The end is the index of the run's last list, not one past it, and the limit counts the lists
    // that may follow the start.
    struct Row {
        std::size_t start;
        int limit;
        std::size_t end;
    };
    // From 0 the run stops at 2, before material b; from 4 it stops at once, since list 5 does not
    // cast. From 5 it still reaches 6: the list at the start is not tested for casting, so a
    // caller has to pick a casting one.
    const Row rows[] = {{0, 50, 2}, {0, 1, 1}, {0, 0, 0}, {3, 50, 3}, {4, 50, 4}, {5, 50, 6}, {6, 50, 6}};
    for (const Row& row : rows)
        EXPECT_EQ(AlphaShadowMapRenderer::FindRunEnd(group, row.start, row.limit), row.end)
            << row.start << ", limit " << row.limit;
    // Sixty casters of one material: runs of at most the limit plus one lists.
    TriangleListList run;
    for (int i = 0; i < 60; ++i)
        run.Append(caster(a));
    // Lists 0 to 50 make 51 lists, one more than the limit; the next run starts at 51 and ends
    // with the group at 59, long before its limit.
    EXPECT_EQ(AlphaShadowMapRenderer::FindRunEnd(run, 0, 50), 50u);
    EXPECT_EQ(AlphaShadowMapRenderer::FindRunEnd(run, 51, 50), 59u);
}

TEST_F(AlphaShadowMapSet, ARunIsDrawnWithTheCastersOpacity) {
    auto renderer = materialtest::NewRenderer(MapSize, MapSize);
    BenchTarget target(MapSize, MapSize);
    target.Bind();
    target.Clear(0, 0, 0, 0);
    // The vertex stage passes positions straight through and the fragment stage writes the opacity
    // to all four channels, so a pixel shows the uniform and nothing else.
    const auto program =
        BenchProgram("in vec4 in_Position;\nvoid main()\n{\n\tgl_Position = in_Position;\n}\n",
                     "uniform float opacityAmount;\nvoid main()\n{\n"
                     "\tgl_FragColor = vec4(opacityAmount);\n}\n");
    glUseProgram(program->Id());
    LayerVertex model;
    // Corners at -1 and 1 cover the whole clip volume, and thus the whole target; the two
    // triangles give the six vertices passed to DrawRun.
    const std::vector<float> quad = UnlitVertices(Rectangle(model, -1, -1, 1, 1, 0));
    for (bool stream : {false, true}) {
        // Covers both values of the renderer's flag; the picture must not depend on it. An opacity
        // of 0.25 gives 0.25 x 255 = 63.75, stored as 64.
        renderer->intelGraphics = stream;
        AlphaShadowMapRenderer::DrawRun(*Receiver(1), glGetUniformLocation(program->Id(), "opacityAmount"),
                                        *renderer, quad.data(), 6);
        EXPECT_PIXEL_NEAR(target.Read(), 3, 3, {64, 64, 64, 64}) << "stream " << stream;
    }
    glUseProgram(0);
    target.Unbind();
}

} // namespace
