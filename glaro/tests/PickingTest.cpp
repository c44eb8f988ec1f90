// Picking and selection on hand-built scenes: the pixel-to-world mapping, the first 3D hit in
// reverse drawing order, the point and quadrilateral selections with their duplicate rule, the
// editor sequence's flat lists, and that none of it touches the caller's GL state.

#include "EngineTestSupport.h"
#include "GeometryTestSupport.h"
#include "GlTest.h"
#include "GlTestContext.h"
#include "MaterialTestSupport.h"
#include <facade/GlaroImpl.h>
#include <facade/Picking.h>

#include <geometry/PrimitiveTree.h>
#include <glaro/Glaro.h>
#include <glaro/GlaroView.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/EditorSequenceMaterial.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/SolidAsset.h>

#include <gtest/gtest.h>

using namespace oxel::glaro;
using geometrytest::ListFlags;
using geometrytest::MakeList;
using geometrytest::SquareAt;
using kcore::KtID;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

namespace {

// Each axis runs from 0..size in pixels to -1..1 and then goes through the inverse of the given
// matrix. On 64 x 32, pixel (64, 16) at depth 1 becomes (1, 0, 1). With the doubling matrix, the
// far corner (1, 1, 1) comes back as (0.5, 0.5, 0.5).
TEST(ScreenToWorld, MapsTheBottomLeftPixelToTheNearCornerAndRefusesASingularMatrix) {
    EXPECT_TRUE(geometrytest::Near3(ScreenToWorld(64, 32, KtMatrix44_32f(), {0, 0, 0}), {-1, -1, -1}));
    EXPECT_TRUE(geometrytest::Near3(ScreenToWorld(64, 32, KtMatrix44_32f(), {64, 16, 1}), {1, 0, 1}));
    const KtMatrix44_32f doubled = KtMatrix44_32f::Scaling(2, 2, 2);
    EXPECT_TRUE(geometrytest::Near3(ScreenToWorld(64, 32, doubled, {64, 32, 1}), {0.5f, 0.5f, 0.5f}));
    // The default matrix is the identity, as the first expectation shows. Zeroing its z scale
    // makes the determinant 0, so there is no inverse to map with.
    KtMatrix44_32f singular;
    singular(2, 2) = 0.0f;
    try {
        ScreenToWorld(64, 32, singular, {1, 1, 0});
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot convert to world coordinates.");
    }
}

// The tests share one engine and one view, but SetUp binds nothing to the engine. A test has to
// call BindEmptyTree, SetComposition or SetSequence before it can expect a pick.
class Picking : public glaro::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        project = std::make_shared<oxel::project::Project>();
        composition = oxel::project::CompositionAsset::Create(
            L"Shot", oxel::project::AudioVideoSettings::Preset_None, 50);
        composition->Settings().SetWidth(64);
        composition->Settings().SetHeight(64);
        composition->Settings().SetFrameRate(25);
        project->Assets().AddAsset(composition);
        engine = enginetest::NewEngine(project);
        // The view has the composition's 64 x 64 size, so the pixel coordinates passed to Select
        // can be compared directly with the corners given to FlatLayer.
        view = GlaroView::Create(64, 64, 2, 1000);
        view->Canvas()->Update(64, 64, 2);
    }
    void TearDown() override {
        // The engine goes first, while the fixture is still whole. The test context is then made
        // current again because the base class's teardown runs after it.
        engine.reset();
        glaro::testing::MakeTestContextCurrent();
        GlTest::TearDown();
    }
    // Binds the composition with an empty tree for the test to fill.
    lib::PrimitiveTree& BindEmptyTree() {
        // SetComposition has to come first: the renderer's root material is read right after it,
        // and the unchecked cast holds because a composition has just been bound. The returned
        // reference is good as long as the material keeps this tree.
        engine->SetComposition(composition, 0, view);
        auto material = std::static_pointer_cast<lib::CompositionLayerMaterial>(
            GlaroTestAccess::TheRenderer(*engine).rootMaterial);
        material->tree = std::make_shared<lib::PrimitiveTree>();
        return *material->tree;
    }
    // A flat layer covering pixels x0..x1 x y0..y1 of the composition.
    static lib::TriangleListPtr FlatLayer(float x0, float y0, float x1, float y1, const KtID& owner) {
        // The corners are in strip order, giving the triangles 0-1-2 and 1-2-3, which meet on the
        // diagonal from (x1, y0) to (x0, y1). For a layer from 0 to 40 that diagonal is x + y =
        // 40. Sort kind 0 makes the list a flat one.
        auto list = MakeList({KtPoint3_32f(x0, y0, 0), KtPoint3_32f(x1, y0, 0), KtPoint3_32f(x0, y1, 0),
                              KtPoint3_32f(x1, y1, 0)},
                             ListFlags{.sortKind = 0, .owner = owner});
        list->surface = std::make_shared<materialtest::TestMaterial>(7, 4, 4);
        return list;
    }
    // Unlike FlatLayer, this leaves the sort kind at its default, so the list is treated as 3D and
    // needs a camera to be picked.
    static lib::TriangleListPtr Plane(float z, const KtID& owner) {
        auto list = MakeList(SquareAt(z, 40.0f), ListFlags{.owner = owner});
        list->surface = std::make_shared<materialtest::TestMaterial>(5, 4, 4);
        return list;
    }

    std::shared_ptr<oxel::project::Project> project;
    std::shared_ptr<oxel::project::CompositionAsset> composition;
    GlaroPtr engine;
    GlaroViewPtr view;
    const KtID a = KtID::Generate();
    const KtID b = KtID::Generate();
};

TEST_F(Picking, WithoutACompositionNothingIsPickedOrSelected) {
    // The output starts with recognisable values, so the comparison at the end of the test would
    // reveal a write made by a failed click.
    KtPoint3_32f point(7, 8, 9);
    EXPECT_FALSE(engine->ClickIntersect(view, 10, 10, point));
    // The list starts with one ID, so the count of 1 shows that Select neither adds to the
    // caller's list nor empties it when no composition is bound.
    kcore::KtList<KtID> result{a};
    engine->Select(view, 10, 10, result);
    EXPECT_EQ(result.Count(), 1u);
    const auto sequence =
        oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_None, 10);
    sequence->Settings().SetWidth(64);
    sequence->Settings().SetHeight(64);
    project->SetSequence(sequence);
    engine->SetSequence(sequence, 0, view);
    ASSERT_TRUE(engine->HasSequence());
    EXPECT_FALSE(engine->ClickIntersect(view, 10, 10, point));
    EXPECT_EQ(point, KtPoint3_32f(7, 8, 9));
}

TEST_F(Picking, APointSelectsEveryLayerUnderItTopFirstAndEachOnce) {
    lib::PrimitiveTree& tree = BindEmptyTree();
    // The order of adding is the drawing order. The point (30, 30) is inside the first two lists
    // and on the corner of the third, so three lists are hit but two IDs are expected.
    tree.AddTriangleList(FlatLayer(0, 0, 40, 40, a));
    tree.AddTriangleList(FlatLayer(20, 20, 60, 60, b));
    tree.AddTriangleList(FlatLayer(30, 30, 50, 50, b)); // a second list of b

    // These values match no size used here, so a selection that set its own viewport without
    // restoring it would show up in the snapshot below.
    glViewport(1, 2, 3, 4);
    // (30, 30) lies in the second strip triangle of a, which runs clockwise: either winding selects.
    kcore::KtList<KtID> result;
    engine->Select(view, 30, 30, result);
    ASSERT_EQ(result.Count(), 2u);
    EXPECT_EQ(result[0], b) << "the layer drawn later is on top";
    EXPECT_EQ(result[1], a);
    engine->Select(view, 30, 30, result);
    EXPECT_EQ(result.Count(), 2u) << "a second call appends nothing new";
    EXPECT_EQ(glaro::testing::GlStateSnapshot::Capture().viewport, (std::array<GLint, 4>{1, 2, 3, 4}));

    const KtID earlier = KtID::Generate();
    kcore::KtList<KtID> kept{earlier, a};
    // The point (10, 10) lies in the layer of a alone, and a is already in the list, so the count
    // stays at 2 and the older entry keeps its place.
    engine->Select(view, 10, 10, kept);
    EXPECT_EQ(kept.Count(), 2u) << "IDs already there are neither repeated nor removed";
    EXPECT_EQ(kept[0], earlier);

    kcore::KtList<KtID> edge;
    // For a, 20 + 20 = 40 puts the point on the shared diagonal; for b it is the first corner.
    // Edges therefore count as inside.
    engine->Select(view, 20, 20, edge);
    EXPECT_EQ(edge.Count(), 2u) << "a point on the diagonal and on a corner selects";
    kcore::KtList<KtID> outside;
    engine->Select(view, 62, 2, outside);
    EXPECT_EQ(outside.Count(), 0u);

    // A hidden layer is never selected.
    auto hidden = FlatLayer(50, 0, 64, 10, KtID::Generate());
    hidden->visible = false;
    tree.AddTriangleList(hidden);
    engine->Select(view, 62, 2, outside);
    EXPECT_EQ(outside.Count(), 0u);
}

TEST_F(Picking, ARubberBandSelectsWhatItOverlapsOrContains) {
    lib::PrimitiveTree& tree = BindEmptyTree();
    tree.AddTriangleList(FlatLayer(0, 0, 40, 40, a));
    tree.AddTriangleList(FlatLayer(50, 50, 54, 54, b));

    // In order, the bands lie inside a, contain b, overlap a's corner while containing b, collapse
    // to a triangle inside a, and miss both. The last spans x 42..62 and y 2..40, to the right of
    // a, which ends at 40, and below b, which starts at 50.
    const struct {
        std::array<KtPoint2_32f, 4> band;
        std::vector<KtID> expected;
    } cases[] = {
        {{KtPoint2_32f(10, 10), KtPoint2_32f(20, 10), KtPoint2_32f(20, 20), KtPoint2_32f(10, 20)}, {a}},
        {{KtPoint2_32f(45, 45), KtPoint2_32f(60, 45), KtPoint2_32f(60, 60), KtPoint2_32f(45, 60)}, {b}},
        {{KtPoint2_32f(30, 30), KtPoint2_32f(60, 30), KtPoint2_32f(60, 60), KtPoint2_32f(30, 60)}, {b, a}},
        // Two coincident corners: still selected through the band's corners in the layer.
        {{KtPoint2_32f(10, 10), KtPoint2_32f(10, 10), KtPoint2_32f(20, 20), KtPoint2_32f(10, 20)}, {a}},
        {{KtPoint2_32f(42, 2), KtPoint2_32f(62, 2), KtPoint2_32f(62, 40), KtPoint2_32f(42, 40)}, {}},
    };
    for (const auto& c : cases) {
        kcore::KtList<KtID> result;
        engine->Select(view, c.band.data(), result);
        EXPECT_EQ(result.Items(), c.expected) << c.band[0].x << ", " << c.band[0].y;
    }
    // The last band's collection stays with the engine until the next one: one group per node.
    EXPECT_EQ(GlaroTestAccess::Impl(*engine).selectionCache.Count(), tree.nodes.size());
}

TEST_F(Picking, AClickHitsTheNearer3DLayerInTheViewCamerasRay) {
    lib::PrimitiveTree& tree = BindEmptyTree();
    tree.AddTriangleList(Plane(0.0f, a));
    tree.AddTriangleList(Plane(10.0f, b));
    // This follows the last added list. The plane at z 10 is nearer the camera and ends up drawn
    // after the one at z 0, which is why b comes first in the selection below.
    tree.InsertSortedLists();
    // The camera sits on the z axis and looks at the origin, so the centre pixel (32, 32) looks
    // straight along the axis and meets the planes at x = y = 0.
    view->SetViewCamera(
        GlaroCamera::Create({0, 0, 100}, {0, 0, 0}, {0, 0, 0}, 1.0f, 1000.0f, 1.0f, 0.8f, 64, 64, 1.0f));

    KtPoint3_32f point;
    ASSERT_TRUE(engine->ClickIntersect(view, 32, 32, point));
    EXPECT_TRUE(geometrytest::Near3(point, {0, 0, 10}, 1e-3f));

    kcore::KtList<KtID> result;
    engine->Select(view, 32, 32, result);
    EXPECT_EQ(result.Items(), (std::vector<KtID>{b, a}));

    KtPoint3_32f untouched(5, 5, 5);
    EXPECT_FALSE(engine->ClickIntersect(view, 1, 1, untouched)) << "the corner ray passes beside both planes";
    EXPECT_EQ(untouched, KtPoint3_32f(5, 5, 5));

    // Without a camera, 3D nodes give nothing to pick.
    view->SetViewCamera(nullptr);
    // The same pixel hit a plane above, so the missing camera alone accounts for the miss. The
    // output point still holds its old value.
    EXPECT_FALSE(engine->ClickIntersect(view, 32, 32, untouched));
}

TEST_F(Picking, TheEditorSequenceTestsEveryListFlatLastFirst) {
    const auto sequence =
        oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_None, 10);
    sequence->Settings().SetWidth(64);
    sequence->Settings().SetHeight(64);
    project->SetSequence(sequence);
    engine->SetSequence(sequence, 0, view);
    // The unchecked cast is valid because SetSequence has just made the root material one for
    // sequences. The test then replaces its lists directly instead of building them from clips.
    auto& material =
        static_cast<lib::EditorSequenceMaterial&>(*GlaroTestAccess::TheRenderer(*engine).rootMaterial);
    material.lists = {FlatLayer(0, 0, 40, 40, a), FlatLayer(20, 20, 60, 60, b)};
    material.lists[1]->mode = 1; // the sort kind is not consulted for the sequence

    kcore::KtList<KtID> result;
    engine->Select(view, 30, 30, result);
    EXPECT_EQ(result.Items(), (std::vector<KtID>{b, a}));
    // The band spans 2..10 on both axes, inside a and clear of b, which starts at 20.
    const KtPoint2_32f band[4] = {KtPoint2_32f(2, 2), KtPoint2_32f(10, 2), KtPoint2_32f(10, 10),
                                  KtPoint2_32f(2, 10)};
    kcore::KtList<KtID> banded;
    engine->Select(view, band, banded);
    EXPECT_EQ(banded.Items(), (std::vector<KtID>{a}));
}

} // namespace

namespace {

// A built scene: two 3D solid planes one behind the other, seen through the composition's camera
// (at z 200 looking down -z over the composition's centre).
TEST_F(Picking, AClickThroughTheCompositionsCameraHitsTheFrontPlaneOfABuiltScene) {
    auto solid = oxel::project::SolidAsset::Create(L"Solid", {1, 0, 0, 1}, 32, 32, oxel::project::PAR_Square);
    project->Assets().AddAsset(solid);
    // The layer covers 0 to 50 and the engine is bound at 0, so it is in range. The layer is
    // returned so that its ID can be compared with the selection.
    const auto place = [&](float z) {
        auto layer = oxel::project::AssetLayer::Create(solid);
        layer->SetParentComposition(composition);
        layer->SetStartFrame(0);
        layer->SetEndFrame(50);
        layer->SetDimensions(oxel::project::LayerDimensions::Plane3D);
        layer->Animation().SetStaticValue(oxel::project::keys::kPosition, KtPoint3_32f(32, 32, z));
        composition->AddLayer(layer);
        return layer;
    };
    auto camera = oxel::project::CameraLayer::Create(L"Camera", 0, 64, 1000, 0);
    camera->SetParentComposition(composition);
    camera->SetStartFrame(0);
    camera->SetEndFrame(50);
    // The camera shares x and y with both planes, so the centre pixel's ray runs along x = y = 32
    // and meets z 100 before z 0.
    camera->Animation().SetStaticValue(oxel::project::keys::kPosition, KtPoint3_32f(32, 32, 200));
    composition->AddLayer(camera);
    const auto back = place(0);
    const auto front = place(100);
    // Here the engine builds the scene itself, so the binding comes after the last layer is added.
    // No view camera is set, which leaves the composition's own camera to pick through.
    engine->SetComposition(composition, 0, view);

    KtPoint3_32f point;
    ASSERT_TRUE(engine->ClickIntersect(view, 32, 32, point));
    kcore::KtList<KtID> result;
    engine->Select(view, 32, 32, result);
    ASSERT_EQ(result.Count(), 2u);
    EXPECT_EQ(result[0], front->ID());
    EXPECT_EQ(result[1], back->ID());
    EXPECT_TRUE(geometrytest::Near3(point, {32, 32, 100}, 1e-2f))
        << "the plane nearer the camera, drawn later";
}

} // namespace
