// The composite-shot view model over a real composition model, and the view selection's queries
// answered through it.

#include <model/MetadataKeys.h>
#include <model/SequenceMetaTypes.h>
#include <model/ValueMetaTypes.h>
#include <viewer/CompositionViewModel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/TimelineObject.h>
#include <viewer/ToolMode.h>

#include "CompositionTestKit.h"
#include "RenderEngine.h"

#include <project/MotionPath.h>
#include <project/ProjectMetadata.h>
#include <project/PropertyKeys.h>

#include <gtest/gtest.h>

#include <glaro/GlaroCamera.h>

#include <stdexcept>

namespace {

using namespace comptest;
using oxel::ui::viewer::AbstractViewModel;
using oxel::ui::viewer::CompositionViewModel;
using PanelState = oxel::project::PanelRenderState;
using kcore::matl::KtPoint3_32f;

// Puts the view model at position 1 of a two-pane layout, over the composition model, project,
// shot and layers that ShotFixture provides. gtest builds a new fixture object for each test, so a
// layer or view state changed in one test does not reach the next one.
class CompositionViewModelTest : public ::testing::Test, public ShotFixture {
protected:
    CompositionViewModelTest() {
        Start();
        apptest::UseEngine(document, project);
        PanelState& panel = shot->ViewerPanelState();
        panel.SetLayout(PanelState::LayoutTwo);
        // Both positions get their own 2D view state before the view model is built, so position
        // 1, the one under test, has a state of its own for ViewState() to work on.
        for (int position = 0; position < 2; ++position)
            panel.SetViewStateForPosition(panel.AddViewState(PanelState::View2D, panel.Layout()),
                                          panel.Layout(), position);
        viewModel = std::make_shared<CompositionViewModel>(model, 1, nullptr);
        // The stack is reached through the command processor's shared instance rather than made
        // here. The property tests compare absolute counts, such as 0 after modes 0 and 4, so they
        // rely on starting with an empty stack.
        undo = common::CommandProcessor::Instance().GetUndoStack();
    }

    std::shared_ptr<CompositionViewModel> viewModel;
    // Borrowed from the command processor; the fixture must not delete it.
    QUndoStack* undo = nullptr;
};

// ViewportSize() points at four ints with two sources: SetViewportSize writes the first pair, and
// CreateView writes the second, as ViewsAreMadeOnThePaneCameraOrWithout shows. Both pairs start at
// 512 x 512.
TEST_F(CompositionViewModelTest, StartsCleanAndKeepsItsSizesApart) {
    EXPECT_EQ(viewModel->ToolModeID(), 1001);
    const auto& flags = viewModel->RenderFlags();
    EXPECT_TRUE(flags.overlayDirty && flags.documentDirty && flags.frameDirty && flags.viewDirty);
    EXPECT_EQ(std::vector<int>(viewModel->ViewportSize(), viewModel->ViewportSize() + 4),
              (std::vector<int>{512, 512, 512, 512}));
    EXPECT_FALSE(viewModel->View());
    EXPECT_FALSE(viewModel->Camera());
    EXPECT_EQ(viewModel->Type(), oxel::ui::viewer::ViewModelType::Composition);

    // The flag starts out raised, so it has to be lowered first; otherwise the check after
    // SetViewportSize would pass without the call having done anything.
    viewModel->RenderFlags().overlayDirty = false;
    viewModel->SetViewportSize(300, 200);
    EXPECT_EQ(std::vector<int>(viewModel->ViewportSize(), viewModel->ViewportSize() + 4),
              (std::vector<int>{300, 200, 512, 512}));
    EXPECT_TRUE(viewModel->RenderFlags().overlayDirty);

    // Types 0 and 1 are not camera views, while 2 to 8 are. The cast walks the enum by number, so
    // inserting or reordering ViewType values moves this boundary and shows up here.
    for (int type = 0; type <= 8; ++type) {
        viewModel->ViewState().type = PanelState::ViewType(type);
        EXPECT_EQ(viewModel->IsCameraView(), type >= 2) << "view type " << type;
    }
}

TEST_F(CompositionViewModelTest, ActivationToolModeAndCurrentTimeAreAnnounced) {
    viewModel->MakeActive();
    // A fatal check, because back() on an empty log would be undefined behaviour.
    ASSERT_FALSE(recorder.log.isEmpty());
    const Delivery& active = recorder.log.back();
    EXPECT_EQ(active.Line(), QStringLiteral("data 2204 f1710"));
    EXPECT_EQ(active.id, project->ID());
    EXPECT_EQ(active.mode, 1);
    EXPECT_TRUE(viewModel->IsActivePosition());
    // A second view model over the same model, but at position 0, reports inactive: being active
    // belongs to the pane position and not to the shared model.
    EXPECT_FALSE(CompositionViewModel(model, 0, nullptr).IsActivePosition());

    viewModel->SetToolModeID(oxel::ui::viewer::ToolText);
    EXPECT_EQ(viewModel->ToolModeID(), 1003);
    // The tool mode is also kept in the project's metadata, under the project's own ID. The 0 is
    // the fallback value, so a mode that was not stored would read as 0 here and not as 1003.
    EXPECT_EQ(project->Metadata().GetOrSetIntegerValue(project->ID(),
                                                       oxel::ui::common::MetadataKeyViewerToolMode, 0),
              1003);

    // Drops the deliveries recorded so far, so the count of one below covers nothing but the time
    // change.
    recorder.Clear();
    viewModel->SetCurrentTimeIndicator(10);
    EXPECT_EQ(shot->CurrentTimeIndicator(), 10);
    ASSERT_EQ(recorder.log.size(), 1);
    EXPECT_EQ(recorder.log[0].Line(), QStringLiteral("data 1404 f5551")) << "the setting is missing";
}

TEST_F(CompositionViewModelTest, FlatProjectionPutsWorldOriginAtTheFrameCentre) {
    // The projection maps half the frame to 1: for 1920 x 1080, world (960, 540) lands on clip (1,
    // 1), and the origin stays at (0, 0) with depth -1. World y therefore points up, towards
    // positive clip y.
    const auto flat = AbstractViewModel::FlatProjection(1920, 1080, 1.0);
    const auto origin = kcore::matl::TransformPoint3(flat, {0, 0, 0});
    const auto corner = kcore::matl::TransformPoint3(flat, {960, 540, 0});
    EXPECT_NEAR(origin.x, 0, 1e-6);
    EXPECT_NEAR(origin.z, -1, 1e-6);
    EXPECT_NEAR(corner.x, 1, 1e-6);
    EXPECT_NEAR(corner.y, 1, 1e-6);
    // Pixel aspect 2: a world unit in x is half a frame pixel.
    EXPECT_NEAR(
        kcore::matl::TransformPoint3(AbstractViewModel::FlatProjection(1920, 1080, 2.0), {960, 0, 0}).x, 0.5f,
        1e-6);
    // Exact equality holds because both sides come from the same function with the same width,
    // height and pixel aspect; a tolerance would hide a wrong argument. Passing true asks for the
    // flat matrices even when a camera exists, which the camera test below relies on.
    EXPECT_EQ(
        viewModel->ClipEyeMatrix(true),
        AbstractViewModel::FlatProjection(shot->Width(), shot->Height(), viewModel->PixelAspectRatio()));
    EXPECT_TRUE(viewModel->EyeMatrix(true).IsIdentity());
}

// AncestorID climbs from an object towards its layer, here point, motion path, mask, asset layer,
// and stops at the first object of the requested type. The object itself counts, so a point asked
// for its path point ancestor gets its own ID back.
TEST_F(CompositionViewModelTest, LookupsAndAncestors) {
    const project::PathPointPtr point = mask0->PathPoints()[1];
    EXPECT_EQ(viewModel->AncestorID(point->ID(), common::DataTypePathPoint), point->ID());
    EXPECT_EQ(viewModel->AncestorID(point->ID(), common::DataTypeMotionPath), mask0->Path().ID());
    EXPECT_EQ(viewModel->AncestorID(point->ID(), common::DataTypeMask), mask0->ID());
    EXPECT_EQ(viewModel->AncestorID(mask0->ID(), common::DataTypeAssetLayer), asset->ID());
    // An ID that belongs to nothing gives a null ID here, whereas Layer() throws for the same kind
    // of input. Callers of AncestorID have to test for null.
    EXPECT_TRUE(viewModel->AncestorID(KtID::Generate(), common::DataTypeMask).IsNull());
    EXPECT_EQ(viewModel->TopLevelID(mask0->ID()), asset->ID());
    EXPECT_EQ(viewModel->Layer(asset->ID()), asset);
    // QVariant::value needs the exact stored type, so the variant must hold a PathPointPtr and not
    // a pointer to some base class; otherwise this would compare a null pointer.
    EXPECT_EQ(viewModel->ObjectAsVariant(point->ID()).value<project::PathPointPtr>(), point);

    EXPECT_EQ(ErrorOf<std::domain_error>([&] { viewModel->VisualObject(asset->ID()); }),
              "Composition does not support visual objects");
    EXPECT_EQ(ErrorOf<std::domain_error>([&] { viewModel->Layer(KtID::Generate()); }), "item id not cached");

    kcore::KtList<project::LayerPtr> layers;
    // The result comes back through the list argument. A type with no layers in the shot leaves it
    // empty and does not throw.
    viewModel->Layers(common::DataTypePointLayer, layers);
    EXPECT_EQ(layers.Count(), 0u);
    viewModel->Layers(common::DataTypeGradeLayer, layers);
    ASSERT_EQ(layers.Count(), 1u);
    EXPECT_EQ(layers[0], project::LayerPtr(grade));
}

TEST_F(CompositionViewModelTest, TimelineObjectsByDataType) {
    const auto maskObject = viewModel->MakeTimelineObject(mask0->ID(), common::DataTypeMask);
    EXPECT_EQ(maskObject->DataType(), 1600);
    // Compares addresses: the timeline object exposes the mask's own animation, not a copy, so
    // edits made through it reach the mask.
    EXPECT_EQ(maskObject->Properties(), &mask0->Animation());
    EXPECT_EQ(viewModel->MakeTimelineObject(asset->ID(), common::DataTypeAssetLayer)->AsLayer(),
              project::LayerPtr(asset));
    // An unknown code, and a code whose pointer the object does not hold, make nothing.
    EXPECT_EQ(ErrorOf<std::domain_error>(
                  [&] { viewModel->MakeTimelineObject(asset->ID(), oxel::ui::common::DataTypeSequence); }),
              "Unknown object type");
    // The ID is found, but it names a layer and not a mask. The type code has to agree with the
    // object; otherwise the call throws instead of returning an object with an empty pointer.
    EXPECT_EQ(
        ErrorOf<std::domain_error>([&] { viewModel->MakeTimelineObject(asset->ID(), common::DataTypeMask); }),
        "Unknown object type");
}

TEST_F(CompositionViewModelTest, SelectionQueries) {
    const auto& points0 = mask0->PathPoints();
    const auto& points1 = mask1->PathPoints();
    // Two points of one mask are selected, so the queries must merge them: Masks returns mask0
    // once, and HasSingleAncestor is true although two objects are selected.
    viewModel->SetSelection({{common::DataTypePathPoint, {points0[0]->ID(), points0[2]->ID()}}});
    const std::shared_ptr<AbstractViewModel> base = viewModel;
    // This reference is used only until the next SetSelection; the later checks fetch Selection()
    // again.
    auto& selection = viewModel->Selection();
    ASSERT_EQ(selection.Masks(base).size(), 1u);
    EXPECT_EQ(selection.Masks(base)[0], mask0);
    EXPECT_TRUE(selection.HasSingleAncestor(common::DataTypeMask, base));
    EXPECT_TRUE(selection.ContainsAncestor(mask0->ID(), common::DataTypeMask, base));
    EXPECT_FALSE(selection.ContainsAncestor(mask1->ID(), common::DataTypeMask, base));
    EXPECT_EQ(selection.MasksUnder(asset->ID(), base).size(), 1u);
    EXPECT_TRUE(selection.MasksUnder(grade->ID(), base).empty());

    // One point from each of two masks: the ancestors differ, so there is no single one, and Masks
    // lists both.
    viewModel->SetSelection({{common::DataTypePathPoint, {points0[0]->ID(), points1[0]->ID()}}});
    EXPECT_FALSE(viewModel->Selection().HasSingleAncestor(common::DataTypeMask, base));
    EXPECT_EQ(viewModel->Selection().Masks(base).size(), 2u);

    // The types are written as grade, camera, asset, yet Layers returns asset, grade, camera, so
    // the result does not follow the order of this list. The generated mask ID belongs to no
    // object and is skipped without an exception.
    viewModel->SetSelection({{common::DataTypeGradeLayer, {grade->ID()}},
                             {common::DataTypeCameraLayer, {camera->ID()}},
                             {common::DataTypeAssetLayer, {asset->ID()}},
                             {common::DataTypeMask, {KtID::Generate()}}});
    const auto layers = viewModel->Selection().Layers(base);
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0], project::LayerPtr(asset));
    EXPECT_EQ(layers[1], project::LayerPtr(grade));
    EXPECT_EQ(layers[2], project::LayerPtr(camera));
    EXPECT_TRUE(viewModel->Selection().Masks(base).empty()) << "an unknown object adds nothing";

    viewModel->SetSelection({});
    EXPECT_TRUE(viewModel->Selection().Layers(base).empty());
    // No ancestor at all does not count as a single one, so an empty selection gives false.
    EXPECT_FALSE(viewModel->Selection().HasSingleAncestor(common::DataTypeMask, base));
}

TEST_F(CompositionViewModelTest, PropertyCommandsByMode) {
    const QVariant layer = Hold(project::LayerPtr(asset));
    const int controlType = common::TreeItem::ControlFloat;
    // Modes 0 and 4 add no undo step, even though the old and new values differ (50 and 60).
    for (int mode : {0, 4}) {
        viewModel->PushPropertyCommand(project::keys::kOpacity, layer, 50.0f, 60.0f,
                                       common::DataTypeAssetLayer, controlType, 0, mode);
        EXPECT_EQ(undo->count(), 0) << "mode " << mode;
    }

    // Mode 3 over an existing key frame: the live one goes at once, the insert is the undo step.
    EditOpacity(400, [&](project::KeyFrame& k) { k.SetValue(project::PropertyValue(70.0f)); });
    // The values are passed as old (80), then new (70), followed by the key time 400 and the mode.
    // Since the step is an insert, undoing it removes the key frame and does not bring back the
    // old 80.
    viewModel->PushPropertyCommand(project::keys::kOpacity, layer, 80.0f, 70.0f, common::DataTypeAssetLayer,
                                   controlType, 400, 3);
    ASSERT_EQ(undo->count(), 1);
    ASSERT_TRUE(opacity().Exists(400));
    // Exactly one key at 400 shows that the live key frame went before the insert; had it stayed,
    // two would share the time.
    EXPECT_EQ(opacity().CountAt(400), 1u);
    EXPECT_FLOAT_EQ(boost::get<float>(opacity().At(400).Value()), 70.0f);
    undo->undo();
    EXPECT_FALSE(opacity().Exists(400));
}

TEST_F(CompositionViewModelTest, PropertyCommandsForStaticValuesAndKeyFrames) {
    const QVariant layer = Hold(project::LayerPtr(asset));
    const auto rotation = [&] {
        return boost::get<float>(asset->Animation().StaticValue(project::keys::kRotationZ));
    };
    // The new value is set on the layer before the command is pushed, as in a live edit. The
    // command therefore cannot read the old value from the layer and takes it as an argument: undo
    // gives the passed 0, redo the 30.
    asset->Animation().SetStaticValue(project::keys::kRotationZ, 30.0f);
    viewModel->PushPropertyCommand(project::keys::kRotationZ, layer, 0.0f, 30.0f, common::DataTypeAssetLayer,
                                   common::TreeItem::ControlAngle, 0, 1);
    ASSERT_EQ(undo->count(), 1);
    undo->undo();
    EXPECT_FLOAT_EQ(rotation(), 0.0f);
    undo->redo();
    EXPECT_FLOAT_EQ(rotation(), 30.0f);

    // The key at 400 is already at 60 when the command is pushed, so the 80 that undo restores is
    // the old value passed in.
    EditOpacity(400, [&](project::KeyFrame& k) { k.SetValue(project::PropertyValue(60.0f)); });
    viewModel->PushPropertyCommand(project::keys::kOpacity, layer, 80.0f, 60.0f, common::DataTypeAssetLayer,
                                   common::TreeItem::ControlFloat, 400, 2);
    // The redo above matters for this count: QUndoStack discards undone commands on a push, so
    // without it the rotation step would be gone and the stack would hold one command.
    ASSERT_EQ(undo->count(), 2);
    EXPECT_TRUE(undo->command(1)->text().contains(QStringLiteral("Keyframe edited")))
        << undo->command(1)->text().toStdString();
    undo->undo();
    EXPECT_FLOAT_EQ(boost::get<float>(opacity().At(400).Value()), 80.0f);
    // Unlike mode 3, undoing mode 2 changes the value of the key and leaves both key frames in
    // place.
    EXPECT_EQ(opacity().Count(), 2u);
}

TEST_F(CompositionViewModelTest, ViewsAreMadeOnThePaneCameraOrWithout) {
    auto& flags = viewModel->RenderFlags();
    // Lowered up front so that a flag raised by CreateView would show. RenderFlags() hands out a
    // reference, so the variable keeps following the view model's own flags.
    flags = {false, false, false, false};
    viewModel->ViewState().options.quality = 1;
    viewModel->CreateView(64, 36, 1);
    ASSERT_TRUE(viewModel->View());
    EXPECT_FALSE(viewModel->View()->ViewCamera());
    EXPECT_EQ(viewModel->View()->Options().quality, 1) << "the pane's render options";
    EXPECT_EQ(std::vector<int>(viewModel->ViewportSize(), viewModel->ViewportSize() + 4),
              (std::vector<int>{512, 512, 64, 36}));
    EXPECT_FALSE(flags.overlayDirty || flags.documentDirty || flags.frameDirty || flags.viewDirty)
        << "its callers set the flags";

    // Camera() returns a reference to the pane's pointer, so assigning to it sets the camera.
    // CreateView reads it when it builds the view, which is why a changed or reset camera needs
    // another CreateView call.
    viewModel->Camera() = glaro::GlaroCamera::Create(KtPoint3_32f(0, 0, 500), KtPoint3_32f(), KtPoint3_32f(),
                                                     0.1f, 1000.0f, 64.0f / 36.0f, 1.0f, 64, 36, 1.0f);
    viewModel->CreateView(64, 36, 2);
    EXPECT_EQ(viewModel->View()->ViewCamera(), viewModel->Camera());
    viewModel->Camera().reset();
    viewModel->CreateView(64, 36, 2);
    EXPECT_FALSE(viewModel->View()->ViewCamera());

    // The engine cannot make a view this large: the pane keeps the one it had.
    const glaro::GlaroViewPtr kept = viewModel->View();
    // 1u << 20 asks for 1,048,576 pixels a side. When the engine fails, the pointer to the old
    // view and the stored size both stay as they were, so the pane still has a matching pair.
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { viewModel->CreateView(1u << 20, 1u << 20, 2); }),
              "Could not recreate the GlaroView in the Viewer Panel");
    EXPECT_EQ(viewModel->View(), kept);
    EXPECT_EQ(viewModel->ViewportSize()[2], 64);

    viewModel->HandOverToGlaro();
    EXPECT_FALSE(flags.documentDirty);
}

TEST_F(CompositionViewModelTest, CameraMatricesComeFromThePaneCameraOrTheActiveCameraLayer) {
    // Without a camera in the shot at the current time, the flat matrices.
    camera->SetStartFrame(100);
    camera->SetEndFrame(200);
    // Time 10 lies before the camera layer's range of 100 to 200, so the shot has no active
    // camera. The pane has none either, and both values of the flat argument then give the same
    // matrices.
    shot->SetCurrentTimeIndicator(10);
    ASSERT_FALSE(viewModel->HasActiveCamera());
    EXPECT_EQ(viewModel->ClipEyeMatrix(false), viewModel->ClipEyeMatrix(true));
    EXPECT_TRUE(viewModel->EyeMatrix(false).IsIdentity());

    shot->SetCurrentTimeIndicator(150);
    ASSERT_TRUE(viewModel->HasActiveCamera());
    // Builds the camera the view model should arrive at. Its time counts from the start of the
    // camera layer, not of the shot: at 150, with a layer starting at 100, that is 50.
    const glaro::GlaroCameraPtr expected = glaro::GlaroCamera::Create(
        std::uint32_t(shot->Width()), std::uint32_t(shot->Height()), float(viewModel->PixelAspectRatio()),
        camera, project, 150 - 100, project::AudioVideoSettings::MsPerFrame(viewModel->FrameRate()));
    EXPECT_EQ(viewModel->ClipEyeMatrix(false), expected->ClipEyeMatrix());
    // Makes sure the camera's matrix really differs from the flat one, so the check above cannot
    // pass with flat matrices on both sides.
    EXPECT_FALSE(viewModel->ClipEyeMatrix(false) == viewModel->ClipEyeMatrix(true));
    EXPECT_EQ(
        viewModel->EyeMatrix(false),
        camera->WorldTransformationAtTime(camera->PlayheadRelativeTime(project->Assets()), project, false));

    // The pane's own camera wins over the layer.
    viewModel->Camera() = glaro::GlaroCamera::Create(KtPoint3_32f(10, 0, 300), KtPoint3_32f(), KtPoint3_32f(),
                                                     0.1f, 1000.0f, 1.5f, 1.0f, 64, 36, 1.0f);
    // The time is still 150, so the camera layer is active as well and both sources compete. The
    // order is: flat if asked for, then the pane's camera, then the active camera layer, then
    // flat.
    EXPECT_EQ(viewModel->ClipEyeMatrix(false), viewModel->Camera()->ClipEyeMatrix());
    EXPECT_EQ(viewModel->EyeMatrix(false), viewModel->Camera()->EyeMatrixView());
    EXPECT_TRUE(viewModel->EyeMatrix(true).IsIdentity());
}

TEST(ToolModes, EachIdMakesItsTool) {
    comptest::ShotFixture fixture;
    apptest::UseEngine(fixture.document, fixture.project);
    const auto viewModel = std::make_shared<CompositionViewModel>(fixture.model, 0, nullptr);
    // Declared before the tools, which receive a pointer to it. Locals are destroyed in reverse
    // order, so the scene outlives them.
    oxel::ui::viewer::GraphicsScene scene(viewModel);
    // Each row holds the requested ID, the type the tool reports and its class. 1004 and 1005
    // share a class but keep their own types; the unknown IDs 0 and 2000 fall back to the
    // selection tool, 1001.
    const struct {
        int id;
        int made;
        const char* tool;
    } cases[] = {{1001, 1001, "SelectionToolMode"}, {1002, 1002, "HandToolMode"},
                 {1003, 1003, "TextToolMode"},      {1004, 1004, "MaskShapeToolMode"},
                 {1005, 1005, "MaskShapeToolMode"}, {1006, 1006, "MaskToolMode"},
                 {1007, 1007, "OrbitToolMode"},     {0, 1001, "SelectionToolMode"},
                 {2000, 1001, "SelectionToolMode"}};
    for (const auto& c : cases) {
        const auto tool = oxel::ui::viewer::CreateToolMode(&scene, viewModel, c.id);
        EXPECT_EQ(tool->Type(), c.made) << c.id;
        // className() gives the most derived class that has a Q_OBJECT macro, so a tool class
        // lacking one would report its base's name here.
        EXPECT_EQ(QString::fromLatin1(tool->metaObject()->className()),
                  QStringLiteral("oxel::ui::viewer::") + QString::fromLatin1(c.tool))
            << c.id;
        EXPECT_EQ(tool->ViewModel(), viewModel);
    }
    const auto hand = oxel::ui::viewer::CreateToolMode(&scene, viewModel, oxel::ui::viewer::ToolHand);
    EXPECT_EQ(hand->IdleCursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(hand->PressedCursor().shape(), Qt::ClosedHandCursor);
}

} // namespace
