// The world grid: its programs and their distance fade, the axis lines' orientation and when each
// kind draws, a ground grid read back, the GL state a draw leaves, the grid primitives in the
// composition's tree; and the preview particles drawn as points.

#include "GeometryTestSupport.h"
#include "MaterialTestSupport.h"

#include <core/RenderSettings.h>
#include <frame/LayerDraws.h>
#include <geometry/TriangleListRoles.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/KtShaderProgram.h>
#include <materials/ParticleLayerMaterials.h>
#include <materials/WorldGrid.h>
#include <materials/WorldGridMaterial.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/EditorSequenceMaterial.h>
#include <scene/WorldGridScene.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/PropertyKeys.h>
#include <project/SolidAsset.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace materialtest;
using namespace geometrytest;
using oxel::glaro::GlaroCamera;
using oxel::glaro::GlaroCameraPtr;

namespace {

constexpr float kPi = 3.14159265f;

// An orthographic camera at `height` above the origin looking down, one world unit per pixel over
// size x size pixels; screen up is world -z.
GlaroCameraPtr LookingDown(float height, int size) {
    // With size 256 the view spans -128 to 128 in both directions, so the world origin falls on
    // the edge between pixels 127 and 128, and the world x of a column is the column minus 128.
    const float half = float(size) / 2;
    // The visible depths run from 0.1 to 100000 below the camera, so `height` has to stay inside
    // that range for the plane y = 0 to be drawn.
    return GlaroCamera::Create({0, height, 0}, {}, {-kPi / 2, 0, 0}, -half, half, -half, half, 0.1f,
                               100000.0f, std::uint32_t(size), std::uint32_t(size), 1.0f);
}

// A list over an s x s quad of the grid material, placed as the scene places the ground plane.
TriangleListPtr GroundList(float s, std::int32_t kind = WorldGridMaterial::GroundPlane) {
    // The material's quad runs from (0, 0) to (s, s). The translation centres it on the origin
    // before the quarter turn about x lays it flat. In the other order the shift along y would
    // move the plane off the ground instead of centring it.
    const auto placement = AxisAngleRotation(KtPoint3_32f(), KtVector3_32f(1, 0, 0), DegreesToRadians(90)) *
                           KtMatrix44_32f::Translation(-s / 2, -s / 2, 0);
    // The -10 is the order value that the scene's own ground list carries, checked in the
    // GridScene tests. The 1 after the properties is the selector that gives a list of sort kind 1
    // classified by its vertices, as the last test shows.
    return MakeTriangleList(kcore::KtID(), -10, placement, {placement},
                            std::make_shared<TextureEnvMode>(0, 1.f, 1.f, 1.f, 1.f, 0.f),
                            std::make_shared<WorldGridMaterial>(s, s, kind),
                            std::make_shared<MaterialProperties>(), 1, false, true, false, 0, 0, true,
                            nullptr);
}

class WorldGridDraw : public RendererTest {
protected:
    // Left null: the tests here composite without a depth map.
    std::shared_ptr<DepthMap> noDepth;
    // Calls GlTest's set-up directly and then makes the renderer itself, so that its size matches
    // the kSize canvases made by Target.
    void SetUp() override {
        GlTest::SetUp();
        MakeRenderer(kSize, kSize);
    }
    // The fill is each test's background. A pixel still holding it exactly counts as untouched by
    // the pass.
    CanvasPtr Target(std::array<std::uint8_t, 4> fill) {
        CanvasPtr canvas = Canvas::Create(kSize, kSize, 1000);
        canvas->SetDimensions(kSize, kSize, 2);
        FillCanvas(*canvas, fill);
        return canvas;
    }
    static constexpr int kSize = 256;
};

} // namespace

TEST_F(WorldGridDraw, ProgramsAndTheirFadeDistances) {
    const WorldGrid& grid = *renderer->worldGrid;
    // The fixed quantities are the ratios: with major lines every 400 units and minor ones every
    // 40, 125 and 1250 cells both come to an extent of 50000.
    EXPECT_EQ(grid.extent / grid.majorSpacing, 125.0f);
    EXPECT_EQ(grid.extent / grid.minorSpacing, 1250.0f);
    for (int i = 0; i < 2; ++i) {
        const GridUniforms& u = grid.uniforms[i];
        // GL gives location -1 to a uniform that the linked program does not use, so zero or more
        // shows that each of the two programs really reads these four.
        for (std::int32_t location : {u.clipEyeMatrix, u.cameraPos, u.useDistAtten, u.planeNormal})
            EXPECT_GE(location, 0) << i;
        // Kinds 2 and 3 are the two sides of the switch: kind 2 still takes program 0 and kind 3
        // already takes program 1.
        EXPECT_EQ(grid.ProgramOfKind(i == 0 ? 2 : 3), i);
    }
    EXPECT_GE(grid.uniforms[0].majorGridSize, 0);
    EXPECT_GE(grid.uniforms[0].vertLineColor, 0);
    EXPECT_GE(grid.uniforms[1].lineColor, 0);
    // The second program has one line colour and no major grid size, so -1 is the right answer
    // here and not a failed lookup.
    EXPECT_EQ(grid.uniforms[1].majorGridSize, -1);

    // The grid's vertex stage with a fragment stage that writes out where the fade starts and ends.
    kcore::gl::KtShaderProgram probe(WorldGrid::VertexSource(), R"(
varying vec2 fogDistance;
void main() { gl_FragColor = vec4(fogDistance / 100000.0, 0.0, 1.0); }
)",
                                     false);
    // An attribute binding takes effect at the next link, so it has to come before Link. The
    // vertex array below relies on location 0.
    probe.BindAttribLocation(0, "in_Position");
    probe.Link(false);
    CanvasPtr target = Canvas::Create(4, 4, 1001);
    renderer->pingPong->AttachTarget(target);
    glUseProgram(probe.Id());
    glViewport(0, 0, 4, 4);
    const float quad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    glUniform3f(probe.GetUniformLocation("planeNormal"), 0, 1, 0);
    glEnableVertexAttribArray(0);
    // With no buffer bound, the pointer given to glVertexAttribPointer is read as client memory,
    // so `quad` has to stay alive until the last draw of the loop.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, quad);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(probe.GetUniformLocation("clipEyeMatrix"), 1, GL_FALSE, identity);
    // The fade depends on the camera's distance from the plane: 5000 above and 5000 below give the
    // same pair, height 0 still fades from 3000 to 7000, and a height of a million gives no more
    // than 90000 and 100000. That largest value is why the probe divides by 100000.
    for (const auto& [height, start, end] : {std::tuple{5000.f, 6000.f, 14000.f},
                                             {-5000.f, 6000.f, 14000.f},
                                             {0.f, 3000.f, 7000.f},
                                             {1e6f, 90000.f, 100000.f}}) {
        // The plane's normal is +y, so the x of 123 and the z of -45 must have no effect on the
        // distances.
        glUniform3f(probe.GetUniformLocation("cameraPos"), 123, height, -45);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // AttachTarget exchanged the canvases: the ping-pong's target holds the probe's texture.
        const auto image = glaro::testing::ReadTextureFloat(*renderer->pingPong->Target()->Texture());
        // The tolerances need a target finer than 8 bits a channel. One 8-bit step would be 100000
        // / 255, about 392 units, far more than the 20 and 60 allowed here.
        EXPECT_NEAR(image.At(1, 1)[0] * 100000, start, 20) << height;
        EXPECT_NEAR(image.At(1, 1)[1] * 100000, end, 60) << height;
    }
    glDisableVertexAttribArray(0);
    glUseProgram(0);
    // A second exchange undoes the first, so the ping-pong gets its own canvas back.
    renderer->pingPong->AttachTarget(target);
}

TEST(WorldGridAxes, OrientationAndWhenEachKindDraws) {
    const float s = 50000;
    // Moves a strip 50 wide and s long by half of each, so that it is centred on the origin with
    // its length along y.
    const auto centre = KtMatrix44_32f::Translation(-25, -s / 2, 0);
    const KtPoint3_32f above(0, 1000, 0);
    const auto rz = AxisAngleRotation(KtPoint3_32f(), KtVector3_32f(0, 0, 1), 1.5707964f);
    const auto rx = AxisAngleRotation(KtPoint3_32f(), KtVector3_32f(1, 0, 0), 1.5707964f);
    EXPECT_EQ(WorldGridMaterial(50, s, 4).AxisOrientation(above), centre);
    // The strip starts out along y, so kind 4 needs no turn. The quarter turn about z lays kind 3
    // along x. For kind 5 the turn about x comes first and brings the length onto z, where the
    // turn about z leaves it.
    EXPECT_EQ(WorldGridMaterial(50, s, 3).AxisOrientation(above), rz * centre);
    EXPECT_EQ(WorldGridMaterial(50, s, 5).AxisOrientation(above), rz * rx * centre);
    // Seen from the side, the y axis line turns about the vertical to face the camera.
    const KtMatrix44_32f turned = WorldGridMaterial(50, s, 4).AxisOrientation({300, 5, 0});
    // The eye is 300 units out along +x, so the strip's normal must turn from +z to +x. The eye's
    // height of 5 must not tilt it, because the turn is about the vertical alone.
    EXPECT_TRUE(Near3(Turn(turned, KtVector3_32f(0, 0, 1)), KtVector3_32f(1, 0, 0)));

    struct Case {
        std::int32_t kind;
        KtPoint3_32f eye;
        bool draws;
    };
    // The cases sit on both sides of a limit between 0.05 and 0.2. The ground (kind 0) is skipped
    // when the eye's y is that close to its plane, on either side. Kinds 3 and 5 go the other way
    // and draw when the eye's z or x, respectively, is that close to 0. Kinds 1, 2 and 4 are
    // expected to draw even with the eye at the positions given, including the origin.
    for (const Case& c :
         {Case{0, {3, 0.05f, 3}, false}, Case{0, {3, 0.2f, 3}, true}, Case{0, {3, -0.2f, 3}, true},
          Case{1, {0, 0, 0}, true}, Case{2, {0, 0, 0}, true}, Case{3, {5, 5, 0.05f}, true},
          Case{3, {5, 5, 0.2f}, false}, Case{5, {0.05f, 5, 5}, true}, Case{5, {0.2f, 5, 5}, false},
          Case{4, {9, 9, 9}, true}})
        EXPECT_EQ(WorldGridMaterial(50, s, c.kind).DrawsFrom(c.eye), c.draws) << c.kind;
}

TEST_F(WorldGridDraw, AGroundGridSeenFromAbove) {
    const auto list = GroundList(renderer->worldGrid->extent);
    const auto material = MaterialPtrOf(*list);
    CanvasPtr target = Target({0, 40, 0, 255});
    const auto camera = LookingDown(1000, kSize);
    ASSERT_TRUE(Near3(camera->HeadingVector(), KtVector3_32f(0, -1, 0)));
    // A ListRange includes both ends: {0, 0} is the first list, {0, 2} is three lists and {0, -1}
    // is none.
    DrawsFor(*material)->Composite(target, noDepth, {list}, ListRange{0, 0}, camera, *renderer, 2, 1.0f, {},
                                   nullptr, nullptr, 0);
    // The composite is the ping-pong's target (the destination's texture, drawn over in place).
    const auto image = glaro::testing::ReadTexture(*renderer->pingPong->Target()->Texture());
    // World x = column - 128; world z = 128 - row (screen up is -z). The centre lines x = 0 (blue) and
    // z = 0 (red) cross at (128, 128). Lines lie where the coordinate's cells are halved: the major
    // lines at multiples of 400 (only the centre lines here), the minor ones at multiples of 40.
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = image.At(x, y);
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // Compares with the fill exactly, so even a faint line counts as covering the pixel.
    const auto covered = [&](int x, int y) { return at(x, y) != std::array<int, 4>{0, 40, 0, 255}; };
    // Row 60 is z = 68, between the minor lines at 40 and 80, so the pixel shows the centre line
    // alone and not a crossing. Column 60 below is x = -68 for the same reason.
    EXPECT_GT(at(128, 60)[2], 120) << "the centre line x = 0 is blue";
    EXPECT_GT(at(128, 60)[2], at(128, 60)[0] + 80);
    EXPECT_GT(at(60, 128)[0], 120) << "the centre line z = 0 is red";
    EXPECT_GT(at(60, 128)[0], at(60, 128)[2] + 80);
    // Row 30 is z = 98, between the lines at 80 and 120, so only lines running along z are met.
    // White is checked by comparing red with blue, because the fill has 0 in both but 40 in green.
    for (int x : {168, 208, 88, 48}) { // minor lines at x = 40, 80, -40, -80: white, premultiplied
        EXPECT_TRUE(covered(x, 30)) << x;
        EXPECT_EQ(at(x, 30)[0], at(x, 30)[2]) << x;
        EXPECT_LT(at(x, 30)[0], at(128, 60)[2]) << "fainter than the major line";
    }
    // These columns are x = 20, 60, -20 and -60, midway between minor lines, and must still hold
    // the fill unchanged.
    for (int x : {148, 188, 108, 68}) // between lines the fragments are discarded
        EXPECT_FALSE(covered(x, 30)) << x;

    const auto state = glaro::testing::GlStateSnapshot::Capture();
    glaro::testing::ExpectPassEndState(state);
    // ONE and ONE add the source to what is there, which suits the premultiplied line colours. The
    // pass is expected to leave this blend set.
    EXPECT_EQ(state.blendSrcRgb, GL_ONE);
    EXPECT_EQ(state.blendDstRgb, GL_ONE);
    EXPECT_EQ(state.currentProgram, 0);
    GLint wrapS = 0, wrapT = 0;
    // This asks the texture bound on the active unit, so binding another texture before it would
    // check the wrong object.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(wrapS, GL_CLAMP);
    EXPECT_EQ(wrapT, GL_CLAMP);
}

namespace {
// The counters live at file scope because the GL table takes plain functions, which cannot capture
// a test's locals. They keep their values between tests, so a test using them has to reset them.
int drawCalls = 0;
int flushes = 0;
void CountingDrawArrays(GLenum mode, GLint first, GLsizei count) {
    ++drawCalls;
    // Forwards to the real entry point. Calling glDrawArrays here while the table is patched would
    // come straight back to this function.
    glaro::testing::RealGl().DrawArrays(mode, first, count);
}
void CountingFlush() {
    ++flushes;
    glaro::testing::RealGl().Flush();
}
} // namespace

// Composites once with no lists and once with one, and compares the draw calls. This separates the
// pass's own draws from those of the lists without fixing how many the pass itself makes.
TEST_F(WorldGridDraw, AnEmptyRangeStillStartsAndFinishesThePass) {
    const auto list = GroundList(renderer->worldGrid->extent);
    CanvasPtr target = Target({9, 9, 9, 255});
    glaro::testing::GlApiPatch patch;
    patch.Table().DrawArrays = CountingDrawArrays;
    patch.Table().Flush = CountingFlush;
    drawCalls = flushes = 0;
    DrawsFor(*MaterialOf(*list))
        ->Composite(target, noDepth, {list}, ListRange{0, -1}, LookingDown(1000, kSize), *renderer, 2, 1.0f,
                    {}, nullptr, nullptr, 0);
    // Checked before the second composite, which flushes too and whose flushes are not counted
    // separately.
    EXPECT_EQ(flushes, 1);
    const int copies = drawCalls; // whatever preparing and finishing the pass drew
    drawCalls = 0;
    DrawsFor(*MaterialOf(*list))
        ->Composite(target, noDepth, {list}, ListRange{0, 0}, LookingDown(1000, kSize), *renderer, 2, 1.0f,
                    {}, nullptr, nullptr, 0);
    // One list must add exactly one draw call to the count taken with the empty range.
    EXPECT_EQ(drawCalls, copies + 1);
    glaro::testing::ExpectPassEndState(glaro::testing::GlStateSnapshot::Capture());
}

TEST_F(WorldGridDraw, PreviewParticlesAreWhitePoints) {
    auto material = std::make_shared<PreviewParticleLayerMaterial>(0);
    TriangleListVector lists;
    // By the mapping further down, the centres (-60, 0), (0, 40) and (50, -50) land at columns and
    // rows (68, 128), (128, 88) and (178, 178).
    for (const auto& [x, z] : {std::pair{-60.f, 0.f}, {0.f, 40.f}, {50.f, -50.f}}) {
        // A 10 x 10 particle quad centred on (x, 0, z), coloured and textured: only its centre counts.
        auto list = MakeList({KtPoint3_32f(x - 5, 0, z - 5), KtPoint3_32f(x + 5, 0, z - 5),
                              KtPoint3_32f(x - 5, 0, z + 5), KtPoint3_32f(x + 5, 0, z + 5)},
                             ListFlags{.kind = TriangleList::ParticleKind});
        list->surface = material;
        // A colour that is not white, so that white points prove the list's own environment is
        // left out of the preview.
        list->textureEnv = std::make_shared<TextureEnvMode>(3, 1.f, 0.f, 0.f, 0.5f, 0.f);
        lists.push_back(list);
    }
    CanvasPtr target = Target({0, 0, 0, 0});
    DrawsFor(*material)->Composite(target, noDepth, lists, ListRange{0, 2}, LookingDown(1000, kSize),
                                   *renderer, 2, 1.0f, {}, nullptr, nullptr, 0);
    const auto image = glaro::testing::ReadTexture(*renderer->pingPong->Target()->Texture());
    int white = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (image.At(x, y)[0] > 200 && image.At(x, y)[1] > 200 && image.At(x, y)[2] > 200)
                ++white;
    // Counting over the whole picture also catches stray drawing: the three 10 x 10 quads drawn as
    // they are would cover about 300 pixels instead of 48.
    EXPECT_EQ(white, 3 * 16) << "three points of 4 x 4 pixels";
    // World (x, z) shows at column x + 128 and row 128 - z (row 0 at the bottom).
    for (const auto& [column, row] : {std::pair{68, 128}, {128, 88}, {178, 178}}) {
        // A centre lies on a pixel edge, so a point 4 pixels wide at column 68 covers columns 66
        // to 69. Column 68 is inside it and column 72 is clear of it.
        EXPECT_PIXEL_NEAR(image, column, row, (glaro::testing::Rgba8{255, 255, 255, 255}));
        EXPECT_PIXEL_NEAR(image, column + 4, row, (glaro::testing::Rgba8{0, 0, 0, 0}));
    }
    GLfloat pointSize = 0;
    glGetFloatv(GL_POINT_SIZE, &pointSize);
    // The point size is context state that outlives the pass, so it has to be back at GL's default
    // of 1 for whatever draws points next.
    EXPECT_EQ(pointSize, 1.0f);
    glaro::testing::ExpectPassEndState(glaro::testing::GlStateSnapshot::Capture());
    EXPECT_EQ(glaro::testing::GlStateSnapshot::Capture().currentProgram, 0);
}

// --- the grid in the composition's tree ------------------------------------------------------------

namespace {

class GridScene : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        project = std::make_shared<oxel::project::Project>();
        composition = oxel::project::CompositionAsset::Create(
            L"Shot", oxel::project::AudioVideoSettings::Preset_None, 100);
        composition->Settings().SetWidth(320);
        composition->Settings().SetHeight(240);
        composition->Settings().SetFrameRate(25);
        project->Assets().AddAsset(composition);
    }
    // Hands the scene the renderer's own settings object, the same one the tests change before
    // calling UpdateWorldGrid.
    CompositionLayerMaterialPtr Scene() {
        return CompositionLayerMaterial::Create(composition, project, 25, 0, 0, renderer->renderSettings, 0);
    }
    // Counts the lists whose material is of kind 10, the world grid's. A grid list may split a
    // node or lie coplanar with another splitter, so both places are searched through the front
    // and back children.
    static std::size_t GridLists(const PrimitiveTree& tree) {
        std::size_t n = 0;
        // The walk calls itself, which needs a named std::function rather than a plain auto
        // lambda.
        std::function<void(const PrimitiveTreeNode3D&)> walk = [&](const PrimitiveTreeNode3D& node) {
            n += node.splitter && MaterialOf(*node.splitter)->kind == 10;
            for (const auto& l : node.coplanarList)
                n += MaterialOf(*l)->kind == 10;
            if (node.frontChild)
                walk(*node.frontChild);
            if (node.backChild)
                walk(*node.backChild);
        };
        // Flat nodes are passed over: the cast to PrimitiveTreeNode3D is valid only once Is3D has
        // said so.
        for (const auto& node : tree.nodes)
            if (node->Is3D())
                walk(static_cast<const PrimitiveTreeNode3D&>(*node));
        return n;
    }
    std::shared_ptr<oxel::project::Project> project;
    oxel::project::CompositionAssetPtr composition;
};

} // namespace

TEST_F(GridScene, TheGridFollowsTheViewAndLeavesWithTheWorldAxes) {
    auto solid = oxel::project::SolidAsset::Create(L"Solid", {1, 0, 0, 1}, 40, 30, oxel::project::PAR_Square);
    project->Assets().AddAsset(solid);
    auto layer = oxel::project::AssetLayer::Create(solid);
    layer->SetParentComposition(composition);
    layer->SetStartFrame(0);
    layer->SetEndFrame(100);
    composition->AddLayer(layer);
    const auto scene = Scene();
    ASSERT_EQ(scene->tree->nodes.size(), 1u) << "one flat layer";
    RenderSettings& settings = *renderer->renderSettings;

    // No 3D layer, no camera: the ground plane and three axis strips in one 3D node after the layers.
    settings.worldAxes = true;
    settings.viewKind = NoViewerCamera;
    UpdateWorldGrid(scene, *renderer);
    ASSERT_EQ(scene->tree->nodes.size(), 2u);
    EXPECT_TRUE(scene->tree->nodes[1]->Is3D());
    EXPECT_EQ(GridLists(*scene->tree), 4u);
    // A reference into the tree, with no share in its ownership, so it is used before the next
    // UpdateWorldGrid can drop the node.
    const auto& ground = *static_cast<PrimitiveTreeNode3D&>(*scene->tree->nodes[1]).splitter;
    EXPECT_EQ(OrderValue(ground), -10);
    // The ground's normal may point up or down. What matters is that the plane is horizontal.
    EXPECT_TRUE(Near3(ground.geometry.coordGenerator->Normal(), KtVector3_32f(0, -1, 0)) ||
                Near3(ground.geometry.coordGenerator->Normal(), KtVector3_32f(0, 1, 0)));
    EXPECT_EQ(std::static_pointer_cast<WorldGridMaterial>(MaterialPtrOf(ground))->gridKind, 0);

    // A front view: the X-Y plane alone, as the first node; repeated renders of the same view leave
    // the tree as it is (the same grid node, no piled-up nodes).
    settings.viewKind = AxisViewMinusZ;
    // Holds the node from the first render, so that the later ones can be compared by identity.
    // Equal counts alone would not reveal a grid rebuilt at each render.
    PrimitiveTreeNodePtr gridNode;
    for (int render = 0; render < 3; ++render) {
        UpdateWorldGrid(scene, *renderer);
        ASSERT_EQ(scene->tree->nodes.size(), 2u) << render;
        if (render == 0)
            gridNode = scene->tree->nodes[0];
        EXPECT_EQ(scene->tree->nodes[0], gridNode) << render;
        EXPECT_TRUE(scene->tree->nodes[0]->Is3D());
        EXPECT_EQ(GridLists(*scene->tree), 1u);
        // The tree keeps sorted lists and lights in step with its nodes, one entry for each, so
        // putting a node in or taking it out has to change all three.
        EXPECT_EQ(scene->tree->nodes.size(), scene->tree->nodeSortedLists.size());
        EXPECT_EQ(scene->tree->nodes.size(), scene->tree->nodeLights.size());
    }
    const auto& front = *static_cast<PrimitiveTreeNode3D&>(*scene->tree->nodes[0]).splitter;
    EXPECT_EQ(std::static_pointer_cast<WorldGridMaterial>(MaterialPtrOf(front))->gridKind, 1);
    // Changing from one axis view to another must replace the plane's kind, here 1 by 2, and not
    // keep the earlier grid.
    settings.viewKind = AxisViewPlusX;
    UpdateWorldGrid(scene, *renderer);
    EXPECT_EQ(std::static_pointer_cast<WorldGridMaterial>(
                  MaterialPtrOf(*static_cast<PrimitiveTreeNode3D&>(*scene->tree->nodes[0]).splitter))
                  ->gridKind,
              2);

    // World axes off: every grid primitive and the nodes they made go.
    settings.worldAxes = false;
    UpdateWorldGrid(scene, *renderer);
    EXPECT_EQ(scene->tree->nodes.size(), 1u);
    EXPECT_EQ(GridLists(*scene->tree), 0u);
}

// Two 3D layers at z = 0 and z = 100 share one node: one list is its splitter and the other hangs
// below it. The grid has to enter and leave that partition without disturbing either.
TEST_F(GridScene, ThreeDLayersKeepTheirPlaceWhenTheGridComesAndGoes) {
    auto solid = oxel::project::SolidAsset::Create(L"Solid", {1, 0, 0, 1}, 40, 30, oxel::project::PAR_Square);
    project->Assets().AddAsset(solid);
    for (int i = 0; i < 2; ++i) {
        auto layer = oxel::project::AssetLayer::Create(solid);
        layer->SetParentComposition(composition);
        layer->SetStartFrame(0);
        layer->SetEndFrame(100);
        layer->SetDimensions(oxel::project::LayerDimensions::Plane3D);
        layer->Animation().SetStaticValue(oxel::project::keys::kPosition, KtPoint3_32f(0, 0, float(i * 100)));
        composition->AddLayer(layer);
    }
    const auto scene = Scene();
    ASSERT_EQ(scene->tree->nodes.size(), 1u);
    // Shared pointers to the node and its splitter, kept so that the end of the test can check
    // that these same objects are still in place and not rebuilt copies.
    const auto layerNode = std::static_pointer_cast<PrimitiveTreeNode3D>(scene->tree->nodes[0]);
    const auto splitter = layerNode->splitter;
    RenderSettings& settings = *renderer->renderSettings;
    settings.worldAxes = true;
    // With view 6 the grid joins the layers' own node and the count stays 1. With view 0 it adds a
    // node and makes 2. Repeating 6 shows that nothing piles up, and returning to it shows that
    // the added node goes again.
    for (const std::int32_t view : {6, 6, 0, 6}) {
        settings.viewKind = view;
        UpdateWorldGrid(scene, *renderer);
        EXPECT_EQ(scene->tree->nodes.size(), view == 6 ? 1u : 2u) << view;
        EXPECT_GE(GridLists(*scene->tree), 1u);
    }
    settings.worldAxes = false;
    UpdateWorldGrid(scene, *renderer);
    ASSERT_EQ(scene->tree->nodes.size(), 1u);
    EXPECT_EQ(scene->tree->nodes[0], layerNode);
    EXPECT_EQ(layerNode->splitter, splitter);
    EXPECT_EQ(GridLists(*scene->tree), 0u);
    // The splitter is one of the two layers, so the other must still be a child on one side. Which
    // side is left open.
    EXPECT_TRUE(layerNode->frontChild || layerNode->backChild) << "the other layer is still partitioned";
}

// The sequence has no tracks, so its entries start out empty, and an update with the world axes on
// must add none.
TEST_F(GridScene, TheEditorSequenceNeverGetsAGrid) {
    auto sequence =
        oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_None, 100);
    sequence->Settings().SetWidth(64);
    sequence->Settings().SetHeight(64);
    project->SetSequence(sequence);
    const auto scene =
        EditorSequenceMaterial::Create(sequence, project, 25, 0, 0, renderer->renderSettings, 0);
    ASSERT_TRUE(scene);
    renderer->renderSettings->worldAxes = true;
    UpdateWorldGrid(scene, *renderer);
    EXPECT_TRUE(scene->trackEntries.empty());
}

TEST(GridPrimitives, HelpersOfTheGridScene) {
    EXPECT_NEAR(DegreesToRadians(90), 1.5707963f, 2e-7f);
    auto list = MakeList(SquareAt(0));
    EXPECT_TRUE(IsPlanarPrimitive(*list));
    // Two corners span no plane, so the list stops being planar once it is cut down to them.
    list->geometry.corners.resize(2);
    EXPECT_FALSE(IsPlanarPrimitive(*list));
    // Four points on one line: there are enough corners, but their edges are parallel and give a
    // normal of length zero.
    auto flat = MakeList(
        {KtPoint3_32f(0, 0, 0), KtPoint3_32f(1, 0, 0), KtPoint3_32f(2, 0, 0), KtPoint3_32f(3, 0, 0)});
    EXPECT_FALSE(IsPlanarPrimitive(*flat)) << "a zero normal";

    const auto material = std::make_shared<WorldGridMaterial>(10, 20, 1);
    const auto make = [&](std::int32_t selector) {
        return MakeTriangleList(kcore::KtID(), 3, KtMatrix44_32f(), {KtMatrix44_32f()}, nullptr, material,
                                std::make_shared<MaterialProperties>(), selector, false, true, false, 0, 0,
                                true, nullptr);
    };
    // Selectors 0 and 1 make lists of sort kind 0 and 1. With 2 no list is made and the result is
    // null, so a caller has to test it before use.
    EXPECT_FALSE(make(2));
    const auto flatList = make(0);
    ASSERT_TRUE(flatList);
    EXPECT_EQ(SortKind(*flatList), 0);
    EXPECT_FALSE(flatList->classifyByVertices);
    const auto planeList = make(1);
    EXPECT_EQ(SortKind(*planeList), 1);
    EXPECT_TRUE(planeList->classifyByVertices);
    // The last corner is (width, height, 0), so the quad starts at the origin and is not centred.
    // That is why the placements shift it by half its size.
    EXPECT_EQ(Positions(*planeList)[3], KtPoint3_32f(10, 20, 0));
    EXPECT_EQ(material->kind, 10);
    // The width is cut to a whole number, not rounded: 12.9 gives 12 and not 13.
    EXPECT_EQ(WorldGridMaterial(12.9f, 7.2f).width, 12);
}
