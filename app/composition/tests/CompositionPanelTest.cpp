// The composite shot's panel over the small shot, shown in a real window: its widget tree, the
// buttons that follow the selection, the motion-blur box, what it keeps in the shot, the overlays
// it places by hand, the drop bars, edit navigation and the hand-over to export.

#include "CompositionTestKit.h"
#include "TreeTestKit.h"

#include <composition/CompositionPanel.h>
#include <composition/CompositionTimeWidgets.h>
#include <composition/LayerTimelineGpxView.h>
#include <composition/LayerTimelineItems.h>
#include <composition/LayerTimelinePropertyTree.h>
#include <model/MetadataKeys.h>
#include <model/ObjectTypeCodes.h>

#include <common/timeline/PlayheadOverlayWidget.h>
#include <composition/CompositionSettingsDialog.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/HyperlinkButton.h>
#include <kit/KeyframeControlWidget.h>
#include <kit/Menu.h>
#include <kit/MiniSplitter.h>
#include <kit/Slider.h>
#include <kit/ToolButton.h>
#include <kit/ToolButtonGroup.h>
#include <model/SignalSlotController.h>

#include <media/MediaTransfer.h>
#include <model/DragMimeType.h>

#include <project/LightLayer.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/TextLayer.h>

#include <WidgetTestSupport.h>

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace comptest {
namespace {

// Every test gets a fresh shot with two more layers, a text and a light, and builds the panel
// itself through Show(). What the panel should find in the shot when it is built, such as a stored
// zoom, must therefore be set before the first Show().
class CompositionPanelTest : public ::testing::Test {
protected:
    void Make() {
        panel = std::make_unique<CompositionPanel>(f.model, f.shot->ID());
        panel->resize(1200, 400);
    }
    // The two layers go straight into the shot, not through commands, while no panel exists yet.
    // The panel meets them as part of the shot it opens, and five layers are there in every test.
    void SetUp() override {
        text = project::TextLayer::Create(L"Text", 320, 180);
        light = project::LightLayer::Create(L"Light", project::LightLayer::Point);
        // The two pointers have different types, and a braced list in a range loop needs one
        // common element type, hence the explicit conversions to LayerPtr.
        for (const project::LayerPtr& layer : {project::LayerPtr(text), project::LayerPtr(light)}) {
            layer->SetParentComposition(f.shot);
            f.shot->AddLayer(layer);
        }
    }
    // The picture has to be grabbed before the reset, while there is still a widget to draw. A
    // test that has already closed its panel skips the picture, and the second reset does nothing.
    // The panel goes here, ahead of the fixture that holds its model and shot.
    void TearDown() override {
        if (HasFailure() && panel)
            panel->grab().save(QStringLiteral("CompositionPanelTest-failure.png"));
        panel.reset();
    }
    // Builds the panel on the first call only, so a call after hide() shows the same panel again
    // with whatever the user set in it. It has to return void, because ASSERT_TRUE leaves through
    // a plain return.
    void Show() {
        if (!panel)
            Make();
        ASSERT_TRUE(kittest::ShowExposed(*panel));
    }
    static int TypeOf(const project::LayerPtr& layer) {
        return int(common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())));
    }
    // Groups the ids by data type, which is how the model keeps a selection. Two layers of one
    // kind share an entry, since operator[] creates the list on first use. An empty list of layers
    // gives an empty selection and so clears the current one.
    void SelectLayers(const QList<project::LayerPtr>& layers) {
        CommonModel::SelectionByType selection;
        for (const project::LayerPtr& layer : layers)
            selection[DataType(TypeOf(layer))] << layer->ID();
        f.model->Select(selection, common::DataTypeNone, KtID());
    }

    // Declared first, so it is built before the layers and the panel and destroyed after them.
    ShotFixture f;
    project::TextLayerPtr text;
    project::LightLayerPtr light;
    std::unique_ptr<CompositionPanel> panel;
};

TEST_F(CompositionPanelTest, TheWidgetTreeCarriesItsNamesTipsAndFirstStatesAndShowsTheShotsRows) {
    Show();
    EXPECT_EQ(panel->objectName(), "CompositionPanel");
    EXPECT_EQ(panel->MainSplitter()->objectName(), "MainSplitter");
    EXPECT_FALSE(panel->MainSplitter()->childrenCollapsible());
    // findChild searches all descendants, so these widgets may move to another parent inside the
    // panel without breaking the test, but they may not change their object names.
    for (const char* name : {"TimeEditorWidget", "LeftCrumbArea", "RightCrumbArea", "TimebarEndSpacer",
                             "CornerWidget", "PropertyTreeDropIndicator", "TimelineDropIndicator"})
        EXPECT_NE(panel->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    const QList<std::pair<QAbstractButton*, QString>> tips{
        {panel->MakeCompositeShotButton(), "Make selected layer into a new composite shot"},
        {panel->LayerPropertiesButton(), "Display properties for the selected layer"},
        {panel->MotionBlurCheckBox(), "Toggle motion blur for the selected layer(s)"},
        {panel->PropertiesButton(), "Display properties for this composite shot"},
        {panel->ExportButton(), "Export this composite shot"},
        {panel->NewLayerButton(), "Insert New Layer"}};
    for (const auto& [button, tip] : tips)
        EXPECT_EQ(button->toolTip(), tip) << button->text().toStdString();
    // Nothing is selected yet.
    EXPECT_FALSE(panel->KeyFrameControl()->isEnabled());
    // The buttons that act on layers start disabled because the selection is empty. The one for
    // the shot's own properties needs no selection and is enabled from the start.
    EXPECT_FALSE(panel->MakeCompositeShotButton()->isEnabled());
    EXPECT_FALSE(panel->LayerPropertiesButton()->isEnabled());
    EXPECT_FALSE(panel->MotionBlurCheckBox()->isEnabled());
    EXPECT_TRUE(panel->PropertiesButton()->isEnabled());

    // Both editors were attached before the model announced the layers.
    EXPECT_EQ(panel->LayerTree()->topLevelItemCount(), 5);
    // Top-level rows and track items are checked apart because the tree and the timeline fill
    // themselves separately from the same model. A layer that reached only one of them would show
    // here.
    for (const project::LayerPtr& layer : f.shot->Layers())
        EXPECT_NE(panel->LayerTimeline()->FindTrackItem(layer->ID()), nullptr);
    EXPECT_EQ(panel->TimeBar()->Length(), 250);
    EXPECT_EQ(panel->LayerTimeline()->Length(), 250);
    // The width follows from the length at 40 units a frame: 250 frames give 10000.
    EXPECT_EQ(panel->TimelineWidth(), 250 * 40);

    // The actions object lives while the panel does, and its tools fill the column.
    const auto actions = f.model->Actions();
    ASSERT_NE(actions, nullptr);
    // The tool column has one button for each action of the tool-mode group. The menu in the next
    // check must hold the very same QAction objects, as the lists compare pointers, so a change to
    // an action shows in the menu too.
    EXPECT_EQ(panel->ToolButtons()->Buttons().size(), actions->ToolModeGroup()->actions().size());
    EXPECT_EQ(panel->NewLayerButton()->GetMenu()->actions(), actions->InsertLayerGroup()->actions());
    EXPECT_EQ(panel->SnappingButton()->isChecked(), actions->SnapAction()->isChecked());
    // Closing the panel within the test lets the following lines look at the model without it. The
    // notice sent afterwards has no expectation of its own: an editor still registered as an
    // observer would be called after its destruction.
    panel.reset();
    EXPECT_EQ(f.model->Actions(), nullptr);
    // No editor of the closed panel hears the model any more.
    f.model->NotifyDataChanged(common::DataTypeCompositionAsset, f.shot->ID(),
                               common::DataFieldCompositionDuration, 1, QVariant());
}

// A panel that goes still says so to whoever waits for it: Qt's style-sheet caches drop the panel's
// parsed sheet when it does, and a panel that cut all its connections as it went left its sheet
// parsed for good, at every close of a shot's tab or a project.
TEST_F(CompositionPanelTest, APanelThatGoesStillSaysSo) {
    Show();
    bool said = false;
    // QObject's own destructor emits this signal, after the destructors of the derived classes
    // have run. The connection has to survive all of them for the lambda to be called. The flag is
    // a local that outlives the reset below, so the reference stays valid.
    QObject::connect(panel.get(), &QObject::destroyed, [&said] { said = true; });
    panel.reset();
    EXPECT_TRUE(said);
}

TEST_F(CompositionPanelTest, LayerButtonsAndTheMotionBlurBoxFollowTheSelection) {
    Show();
    // Set on the layer itself before anything is selected. With the asset's blur off and the
    // grade's on, the two selected together give the half-checked state, and the grade alone gives
    // the checked one.
    f.grade->SetMotionBlur(true);
    // One selection and the states it must lead to. A camera anywhere in the selection rules out a
    // new composite shot. The blur box needs at least one layer that can blur, and a camera beside
    // it is ignored: asset and camera together read as plainly unchecked, not as mixed.
    struct Case {
        const char* what;
        QList<project::LayerPtr> layers;
        bool makeShot, properties, blurEnabled;
        Qt::CheckState blur;
    };
    const QList<Case> cases{
        {"text", {text}, true, true, true, Qt::Unchecked},
        {"camera", {f.camera}, false, true, false, Qt::Unchecked},
        {"light", {light}, true, false, false, Qt::Unchecked},
        {"asset and grade", {f.asset, f.grade}, true, false, true, Qt::PartiallyChecked},
        {"grade", {f.grade}, true, false, true, Qt::Checked},
        {"camera among others", {f.asset, f.camera}, false, false, true, Qt::Unchecked},
        {"nothing", {}, false, false, false, Qt::Unchecked},
    };
    // The cases run on one panel without a reset between them, so each also checks that the states
    // of the one before are replaced. The empty selection at the end has to switch everything off
    // again.
    for (const Case& c : cases) {
        SelectLayers(c.layers);
        EXPECT_EQ(panel->MakeCompositeShotButton()->isEnabled(), c.makeShot) << c.what;
        EXPECT_EQ(panel->LayerPropertiesButton()->isEnabled(), c.properties) << c.what;
        EXPECT_EQ(panel->MotionBlurCheckBox()->isEnabled(), c.blurEnabled) << c.what;
        EXPECT_EQ(panel->MotionBlurCheckBox()->checkState(), c.blur) << c.what;
        EXPECT_FALSE(panel->KeyFrameControl()->isEnabled()) << c.what;
    }

    // A property row that takes key frames enables the key-frame buttons.
    const common::TreeItemPtr opacity = f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity);
    ASSERT_NE(opacity->RowOptions() & common::TreeItem::CanKeyFrame, 0u);
    // The selection names the row by its item's own object ID, under the property-row type, and
    // not by the ID of the asset that owns the property.
    Select(f.model, {{common::DataTypePropertyRow, {opacity->ObjectID()}}});
    EXPECT_TRUE(panel->KeyFrameControl()->isEnabled());

    // The box sets the selected layers' blur in one step, and follows the change and its undo.
    SelectLayers({f.asset, text});
    ASSERT_EQ(panel->MotionBlurCheckBox()->checkState(), Qt::Unchecked);
    // Two layers change and yet a single step may appear, so that one undo takes both back. The
    // click starts from an unchecked box, as asserted above, and therefore turns the blur on.
    EXPECT_EQ(NewSteps([&] { QTest::mouseClick(panel->MotionBlurCheckBox(), Qt::LeftButton); }),
              QStringList{"Set Layer Motion Blur"});
    EXPECT_TRUE(f.asset->IsMotionBlurEnabled());
    EXPECT_TRUE(text->IsMotionBlurEnabled());
    EXPECT_EQ(panel->MotionBlurCheckBox()->checkState(), Qt::Checked);
    // The selection is not touched between undo and redo, so the box can only have learned of the
    // change from the model.
    Stack().undo();
    EXPECT_FALSE(f.asset->IsMotionBlurEnabled());
    EXPECT_EQ(panel->MotionBlurCheckBox()->checkState(), Qt::Unchecked);
    Stack().redo();
    EXPECT_EQ(panel->MotionBlurCheckBox()->checkState(), Qt::Checked);
}

TEST_F(CompositionPanelTest, TheFirstShowRestoresSplitterAndZoomAndLaterChangesAreStored) {
    // Both values must be in the shot before Show(), which builds the panel and shows it for the
    // first time. That is the moment they are read.
    f.shot->SetSplitterPosition(400);
    f.shot->SetTimelineZoom(0.37);
    Show();
    EXPECT_EQ(panel->MainSplitter()->sizes().value(0), 400);
    EXPECT_DOUBLE_EQ(panel->ScaleControlWidget()->ScaleFactor(), 0.37);
    // Restoring the zoom must not write a changed value back: the shot still holds 0.37 after the
    // slider and the views have taken it over.
    EXPECT_DOUBLE_EQ(f.shot->TimelineZoom(), 0.37);
    EXPECT_DOUBLE_EQ(panel->PlayheadOverlay()->Scale(), panel->Scale());

    // The slider counts in hundredths of the scale factor, so position 60 is stored as 0.6. The
    // playhead overlay must follow the same change, or it would draw the playhead at another scale
    // than the timeline.
    panel->ScaleControlWidget()->ScaleSlider()->setValue(60);
    EXPECT_DOUBLE_EQ(f.shot->TimelineZoom(), 0.6);
    EXPECT_DOUBLE_EQ(panel->PlayheadOverlay()->Scale(), panel->Scale());

    // A drag of the splitter's handle stores the left pane's new width.
    QSplitterHandle* handle = panel->MainSplitter()->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(handle, grip + QPoint(60, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(60, 0));
    EXPECT_EQ(f.shot->SplitterPosition(), panel->MainSplitter()->sizes().value(0));
    // The drag moves the handle 60 pixels to the right of 400. The exact width is compared with
    // the splitter's own answer above, and this line only demands that the drag really took place,
    // with room for the layout to settle a little short of 460.
    EXPECT_GT(f.shot->SplitterPosition(), 430);

    // A second show keeps what the user set.
    panel->hide();
    // Changed behind the panel's back while it is hidden. If the second show restored the zoom
    // again, the factor would be 0.1 instead of the user's 0.6.
    f.shot->SetTimelineZoom(0.1);
    Show();
    EXPECT_DOUBLE_EQ(panel->ScaleControlWidget()->ScaleFactor(), 0.6);
}

TEST_F(CompositionPanelTest, OverlaysArePlacedByHandAndTheBackgroundIsTheSheets) {
    Show();
    panel->resize(1100, 420);
    // Lets the event loop deliver the resize and the layout requests. The geometry below is read
    // only after the panel has had the chance to place its overlays for the new size.
    QTest::qWait(20);
    const QRect overlay = panel->PlayheadOverlay()->geometry();
    // The overlay and the scale strip share the panel's height without overlapping. At a height of
    // 420 the overlay covers rows 0 to 395, and the strip starts at 396 and takes the remaining
    // 24.
    EXPECT_EQ(overlay, QRect(panel->LayerTree()->width() + 34, 0, panel->LayerTimeline()->width() - 24,
                             panel->height() - 24));
    EXPECT_EQ(panel->ScaleStrip()->geometry(),
              QRect(0, panel->height() - 24, panel->LeftPane()->width() + 34, 24));
    EXPECT_EQ(panel->ViewWidth(), panel->RightPane()->width() - 24);
    // The timeline's bar may run from the ruler's top to the timeline's last viewport pixel.
    QWidget* viewport = panel->LayerTimeline()->viewport();
    // QRect::bottomRight() is the last pixel inside the rectangle, and the QRect constructor
    // taking two corners counts both in. The expected frame therefore ends exactly on that pixel.
    // Going through global coordinates lets widgets with different parents be compared.
    const QPoint bottomRight = panel->mapFromGlobal(viewport->mapToGlobal(viewport->rect().bottomRight()));
    EXPECT_EQ(panel->TimelineDropIndicator().Frame()->geometry(),
              QRect(panel->mapFromGlobal(panel->TimeBar()->mapToGlobal(QPoint(0, 0))), bottomRight));
    EXPECT_EQ(panel->TreeDropIndicator().Frame()->geometry().topLeft(),
              panel->mapFromGlobal(panel->LayerTree()->mapToGlobal(QPoint(0, 0))));
    // An empty spot of the tool column, below its buttons.
    EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*panel), QPoint(5, panel->height() / 2 + 60),
                                 QColor(81, 81, 81), 2, "CompositionPanelTest-background"));
}

TEST_F(CompositionPanelTest, DropBarsShowWhereADragLandsAndADropActivatesThePanel) {
    Show();
    DropIndicator& tree = panel->TreeDropIndicator();
    DropIndicator& timeline = panel->TimelineDropIndicator();
    common::DropManager::DropData data;
    // One global point serves both bars. The tree takes its vertical place from it and the
    // timeline its horizontal one, each after mapping the point into its own frame.
    data.IndicatorPosition = tree.Frame()->mapToGlobal(QPoint(200, 3));
    panel->SlotTimelineDragValid(data);
    ASSERT_TRUE(tree.Line()->isVisible());
    ASSERT_TRUE(timeline.Line()->isVisible());
    // The row bar is 11 pixels high and centred on the pointer. The pointer is at y 3, so the bar
    // covers -2 to 8, with 3 in the middle.
    EXPECT_EQ(tree.Line()->geometry(), QRect(1, -2, tree.Frame()->width() - 1, 11));
    const int x = timeline.Frame()->mapFromGlobal(data.IndicatorPosition).x();
    // The column bar is 11 wide around the pointer: x 100 gives int(95.5), which is 95, and the
    // bar covers 95 to 105. The cast cuts towards zero, so a pointer left of the frame, at -100,
    // gives -104 and not -105.
    EXPECT_EQ(timeline.Line()->geometry(), QRect(int(x - 5.5 + 1), 0, 11, timeline.Frame()->height() - 1));

    // The signal is overloaded, so the spy has to name the variant that takes an ID. The count
    // runs on through the whole test: one after the accepted drop, still one after a drag that
    // ended elsewhere, two after the real drop.
    QSignalSpy activated(f.document->GetSignalSlotController().get(),
                         qOverload<KtID>(&common::SignalSlotController::SignalSetPanelActive));
    panel->SlotTimelineDragAccepted();
    EXPECT_FALSE(tree.Line()->isVisible());
    EXPECT_FALSE(timeline.Line()->isVisible());
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).value<KtID>(), f.shot->ID());

    // Over the tree only the row bar shows; a drag ending elsewhere hides every bar.
    panel->SlotTreeDragValid(data);
    EXPECT_TRUE(tree.Line()->isVisible());
    EXPECT_FALSE(timeline.Line()->isVisible());
    // Brings both bars back first, so that the checks after the signal show both of them being
    // hidden and not merely never shown.
    panel->SlotTimelineDragValid(data);
    emit f.document->GetSignalSlotController()->SignalExternalDragComplete();
    EXPECT_FALSE(tree.Line()->isVisible());
    EXPECT_FALSE(timeline.Line()->isVisible());
    EXPECT_EQ(activated.size(), 1);

    // A real drag of media over the layer timeline: both bars while it moves, none after the drop.
    QMimeData mime;
    mime.setData(common::DragMimeType(common::DragKind::MediaTree),
                 media::MediaTransfer::CreateDragData({}, {f.plane}));
    QWidget* viewport = panel->LayerTimeline()->viewport();
    const QPoint at(viewport->width() / 3, 15);
    // An item view takes drag events on its viewport, so they are sent there, in the order a real
    // drag gives them: enter, move, drop. The events only point to the mime data, which must
    // therefore live until the drop has been handled.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(tree.Line()->isVisible());
    EXPECT_TRUE(timeline.Line()->isVisible());
    const std::size_t layers = f.shot->Layers().Count();
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_FALSE(tree.Line()->isVisible());
    EXPECT_FALSE(timeline.Line()->isVisible());
    EXPECT_EQ(activated.size(), 2);
    // The bars and the activation are checked straight after the drop event, while the new layer
    // may arrive a little later, hence the wait here.
    EXPECT_TRUE(kittest::WaitFor([&] { return f.shot->Layers().Count() == layers + 1; }));
}

// Whether the model says it moves to an edit while each current-time notice is delivered.
class MovingObserver : public CommonModel::Observer {
public:
    // Registers with the model on construction, so only notices delivered from then on are
    // recorded.
    explicit MovingObserver(const CompositionModelPtr& model) : m_model(model) { SetModel(model); }
    // Takes the observer off the model before its members are destroyed, as a notice arriving
    // later would write into a dead list.
    ~MovingObserver() override { SetModel(nullptr); }
    // Adds one entry for each notice of the shot's current time and ignores all others. The length
    // of the list is the number of such notices, and each value is what the model answered during
    // the delivery, not after it.
    void OnDataChanged(const CommonModel::Notification& n) override {
        if (n.type == common::DataTypeCompositionAsset && n.field == common::DataFieldCompositionCti)
            moving << m_model->IsMovingToEdit();
    }
    QList<bool> moving;

private:
    CompositionModelPtr m_model;
};

TEST_F(CompositionPanelTest, EditNavigationPostsTheCurrentTimeEvenWhenItStays) {
    Show();
    // Gives the asset a start and an end on either side of frame 30, so there is an edit to go to
    // in both directions.
    f.asset->SetStartFrame(20);
    f.asset->SetEndFrame(80);
    f.shot->SetCurrentTimeIndicator(30);
    MovingObserver spy(f.model);
    // Asked before the slot runs, because the slot moves the very time the answer depends on.
    const int next = f.shot->NextEdit(30);
    panel->SlotNextEditPoint();
    EXPECT_EQ(f.shot->CurrentTimeIndicator(), next);
    EXPECT_EQ(spy.moving, QList<bool>{true});
    EXPECT_FALSE(f.model->IsMovingToEdit());
    EXPECT_EQ(panel->TimeBar()->PlayheadFrame(), next);

    // Puts the time on the edit after which there is none. The setter works on the shot directly
    // and sends no notice, so the observer's count goes from one to two only through the slot,
    // although the time does not change.
    f.shot->SetCurrentTimeIndicator(f.shot->NextEdit(f.shot->Settings().FrameCount()));
    const int last = f.shot->CurrentTimeIndicator();
    panel->SlotNextEditPoint();
    EXPECT_EQ(f.shot->CurrentTimeIndicator(), last);
    EXPECT_EQ(spy.moving.size(), 2);
    panel->SlotPrevEditPoint();
    EXPECT_EQ(f.shot->CurrentTimeIndicator(), f.shot->PreviousEdit(last));
    EXPECT_EQ(spy.moving.size(), 3);
}

TEST_F(CompositionPanelTest, ButtonsAndActionSignalsReachTheirReceivers) {
    Show();
    // The export link hands the project over to the export screen.
    QTest::mouseClick(panel->ExportButton(), Qt::LeftButton);
    project::ProjectMetadata& metadata = f.project->Metadata();
    // The reads pass 0 and false as defaults, which differ from the expected values. An entry that
    // the click did not store would fail the checks.
    EXPECT_EQ(metadata.GetOrSetIntegerValue(f.project->ID(), oxel::ui::common::MetadataKeyCurrentScreen, 0),
              3);
    EXPECT_TRUE(metadata.GetOrSetBooleanValue(f.project->ID(), 5203, false));
    EXPECT_TRUE(metadata.GetOrSetBooleanValue(f.project->ID(), 5204, false));

    const auto actions = f.model->Actions();
    // A widget receives the keyboard focus only in an active window, so the window is activated
    // before the jump to the time field is tried.
    ASSERT_TRUE(kittest::Activate(*panel));
    emit actions->SignalJumpToTime();
    EXPECT_TRUE(kittest::WaitFor([&] { return panel->FrameTimeEdit()->hasFocus(); }));
    const QStringList entries = ReadPopup([&] {
        emit actions->SignalOpenNewLayerMenu();
        QTest::qWait(200);
    });
    QStringList expected;
    // The pop-up leaves out invisible actions and shows separators as "-", so the expected list is
    // built by the same rules from the action group, not from fixed texts.
    for (QAction* action : actions->InsertLayerGroup()->actions())
        if (action->isVisible())
            expected << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(entries, expected);

    // The key-frame toggle keys the selected property at the current time, one step.
    const common::TreeItemPtr opacity = f.model->PropertyItem(f.asset->ID(), project::keys::kOpacity);
    Select(f.model, {{common::DataTypePropertyRow, {opacity->ObjectID()}}});
    // The opacity has no key frame at frame 100, so the toggle adds one. On an existing key frame
    // the count could not grow.
    f.shot->SetCurrentTimeIndicator(100);
    const std::uint32_t keys = f.opacity().Count();
    const QStringList steps =
        NewSteps([&] { QTest::mouseClick(panel->KeyFrameControl()->ToggleButton(), Qt::LeftButton); });
    EXPECT_EQ(steps.size(), 1);
    EXPECT_EQ(f.opacity().Count(), keys + 1);
    Stack().undo();
    EXPECT_EQ(f.opacity().Count(), keys);

    // The Properties link opens the shot's settings window over the panel.
    QTest::mouseClick(panel->PropertiesButton(), Qt::LeftButton);
    common::CompositionSettingsDialog* settings = nullptr;
    EXPECT_TRUE(kittest::WaitFor(
        [&] { return (settings = panel->findChild<common::CompositionSettingsDialog*>()); }));
    // Closed before the test goes on clicking in the panel below it. The check for null keeps a
    // dialog that never appeared from turning a failed expectation into a crash.
    if (settings)
        settings->close();

    // The snapping button is the snap action; the shot's snap mode, changed elsewhere, checks both.
    ASSERT_TRUE(panel->SnappingButton()->isChecked());
    f.shot->SetTimelineSnapMode(project::SnapMode_Off);
    // The setter above changes the document only. Views hear of it through the model, so the
    // notice has to be sent by hand, as a command would otherwise do.
    f.model->NotifyDataChanged(common::DataTypeCompositionAsset, f.shot->ID(),
                               common::DataFieldCompositionSnapMode, 1, QVariant());
    EXPECT_FALSE(actions->SnapAction()->isChecked());
    EXPECT_FALSE(panel->SnappingButton()->isChecked());
    // Goes the other way round: the click on the now unchecked button has to reach the shot's snap
    // mode.
    QTest::mouseClick(panel->SnappingButton(), Qt::LeftButton);
    EXPECT_EQ(f.shot->TimelineSnapMode(), project::SnapMode_On);

    // Activity reaches the tree and both views.
    panel->SetActive(true);
    EXPECT_TRUE(panel->LayerTree()->IsActive());
    EXPECT_TRUE(panel->TimeBar()->IsActive());
    EXPECT_TRUE(panel->LayerTimeline()->IsActive());
    panel->SetActive(false);
    EXPECT_FALSE(panel->LayerTimeline()->IsActive());

    // Only a snap to the playhead gives the playhead its snapped picture.
    for (const auto& [flags, snapped] : {std::pair{16, true}, std::pair{2, false}, std::pair{0, false}}) {
        // The flags are written before the signal is emitted, since the receiver reads them from
        // the timeline. With 16 first, the next case with 2 also shows that the snapped picture is
        // taken away again.
        panel->LayerTimeline()->StartSnapFlags().flags = flags;
        emit panel->LayerTimeline()->SignalObjectStartSnap(
            common::AbstractTimelineGpxView::ViewLayerTimeline);
        EXPECT_EQ(panel->PlayheadOverlay()->Playhead()->IsSnapping(), snapped) << flags;
    }
}

TEST_F(CompositionPanelTest, ANewLayerIsPickedInTheLayerTreeAlsoBesideTheControlsTree) {
    // The Controls panel builds the rows of whatever gets selected, which moves its Qt selection
    // while the model is still delivering the new one.
    ShownTree<LayerPropertyTree> controls;
    controls.Attach(f.model);
    Show();
    ASSERT_TRUE(controls.Show());
    // An asset is selected before the insertion, so the new layer has to replace an existing
    // selection in the model and in both trees, not just fill an empty one.
    SelectLayers({f.asset});
    QAction* grade = nullptr;
    for (QAction* action : f.model->Actions()->InsertLayerGroup()->actions())
        if (action->text() == "Grade")
            grade = action;
    ASSERT_NE(grade, nullptr);
    grade->trigger();
    ASSERT_EQ(f.shot->Layers().Count(), 6u);
    // A new layer is expected at index 0 of the shot's layers.
    const KtID made = f.shot->Layers().At(0)->ID();
    EXPECT_EQ(f.model->SelectedIds({common::DataTypeGradeLayer, common::DataTypeAssetLayer}),
              QList<KtID>{made});
    // The tree's Qt selection is compared separately from the model's, because the two are kept in
    // step by notices and can drift apart when another tree changes its own selection during the
    // delivery.
    EXPECT_EQ(panel->LayerTree()->selectedItems(),
              QList<QTreeWidgetItem*>{panel->LayerTree()->TreeWidgetItem(made)});
    // The second tree is a local of this test, so it leaves the model before it is destroyed.
    controls.tree->SetModel(nullptr);
}

TEST_F(CompositionPanelTest, ADurationChangeResizesEveryTimeline) {
    Show();
    // The length is changed in the settings without a command, and the notice below makes the
    // views read it again. At 40 units a frame, 400 frames give a width of 16000.
    f.shot->Settings().SetFrameCount(400);
    f.model->NotifyDataChanged(common::DataTypeCompositionAsset, f.shot->ID(),
                               common::DataFieldCompositionDuration, 1, QVariant());
    EXPECT_EQ(panel->TimeBar()->Length(), 400);
    EXPECT_EQ(panel->LayerTimeline()->Length(), 400);
    EXPECT_EQ(panel->TimelineWidth(), 400 * 40);
}

} // namespace
} // namespace comptest
