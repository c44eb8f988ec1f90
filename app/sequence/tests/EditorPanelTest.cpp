// The sequence editor panel over the kit's sequence, shown in a real window: its layout, what it
// makes of its clip views' drops and double clicks, the composite-shot link, zoom and scroll
// timers, the sequence's changes, the band that selects across both clip areas and the snap lines.

#include "SequenceTestKit.h"

#include <WidgetTestSupport.h>
#include <model/MetadataKeys.h>

#include <sequence/SequenceActions.h>
#include <sequence/SequenceEditorPanel.h>
#include <sequence/SequenceScaleControlWidget.h>
#include <sequence/SequenceTimeWidgets.h>
#include <sequence/SequenceTools.h>
#include <sequence/TimelineGpxView.h>
#include <sequence/TrackGpxItems.h>
#include <sequence/TrackHeaderWidgets.h>
#include <sequence/TrackListGpxView.h>

#include <common/timeline/PlayheadOverlayWidget.h>
#include <common/timeline/SnappingOverlayWidget.h>
#include <common/timeline/TimelineConversions.h>
#include <kit/HyperlinkButton.h>
#include <kit/ToolButton.h>
#include <kit/ToolButtonGroup.h>
#include <model/DragMimeType.h>
#include <model/SignalSlotController.h>

#include <project/CompositionAsset.h>

#include <QActionGroup>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QRubberBand>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace seqtest {
namespace {

class EditorPanelTest : public SequenceFixture {
protected:
    EditorPanelTest() {
        shot = project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
        project->Assets().AddAsset(shot);
        Name(shot->ID(), "Shot");
        s = Cut<project::VisualObject>(Video(1), shot, "S", 120, 170);
    }
    // The middle of the clip in its view's viewport.
    static QPoint Middle(TimelineGpxView* view, const KtID& clip) {
        return view->mapFromScene(view->ObjectSceneRect(clip).center());
    }

    // The panel in a window of its own, shown.
    SequenceEditorPanel& Shown() {
        panel = std::make_unique<SequenceEditorPanel>(model, panelId);
        panel->resize(1200, 500);
        EXPECT_TRUE(kittest::ShowExposed(*panel));
        // The whole sequence in view.
        panel->SlotSetScale(0.0);
        return *panel;
    }
    // The viewport point of a frame on the row of a clip, in its clip area.
    static QPoint At(TimelineGpxView* view, const KtID& clipOnRow, int frame) {
        return QPoint(common::ItemFrameToView(frame, view, view->RootItem()).x(),
                      view->mapFromScene(view->ObjectSceneRect(clipOnRow).center()).y());
    }
    void Select(const QList<KtID>& ids) { SequenceTools::SelectByIds(model, ids, 0); }
    QSet<KtID> Selected() const {
        QSet<KtID> ids;
        for (const QList<KtID>& list : model->Selection().selection)
            for (const KtID& id : list)
                ids.insert(id);
        return ids;
    }
    // The colour of the overlay's picture in the column of x, on its first row that is not clear.
    static QColor LineColour(common::SnappingOverlayWidget* overlay, int x) {
        const QImage picture = overlay->grab().toImage();
        for (int y = 0; x < picture.width() && y < picture.height(); ++y)
            if (qAlpha(picture.pixel(x, y)) == 255 && QColor(picture.pixel(x, y)) != QColor(81, 81, 81))
                return picture.pixelColor(x, y);
        return QColor(Qt::transparent);
    }

    project::CompositionAssetPtr shot;
    project::VisualObjectPtr s;
    KtID panelId = KtID::Generate();
    std::unique_ptr<SequenceEditorPanel> panel;
};

// A panel that goes still says so to whoever waits for it: Qt's style-sheet caches drop the panel's
// parsed sheet when it does, and a panel that cut all its connections as it went left its sheet
// parsed for good, at every close of a project.
TEST_F(EditorPanelTest, APanelThatGoesStillSaysSo) {
    Shown();
    bool said = false;
    QObject::connect(panel.get(), &QObject::destroyed, [&said] { said = true; });
    panel.reset();
    EXPECT_TRUE(said);
}

TEST_F(EditorPanelTest, ADropMakesThePanelActiveAndADoubleClickOpensOnlyACompositeShot) {
    SequenceEditorPanel panel(model, panelId);
    panel.resize(1200, 500);
    ASSERT_TRUE(kittest::ShowExposed(panel));
    common::SignalSlotController* hub = document->GetSignalSlotController().get();
    QSignalSpy opened(hub, &common::SignalSlotController::SignalOpenComposition);
    QSignalSpy activated(hub,
                         QOverload<kcore::KtID>::of(&common::SignalSlotController::SignalSetPanelActive));
    TimelineGpxView* video = panel.VideoTimeline();

    QTest::mouseDClick(video->viewport(), Qt::LeftButton, {}, Middle(video, v->ID()));
    EXPECT_EQ(opened.size(), 0);
    QTest::mouseDClick(video->viewport(), Qt::LeftButton, {}, Middle(video, s->ID()));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].at(0).value<KtID>(), shot->ID());

    // The plane dropped from the media panel after S.
    QMimeData mime;
    mime.setData(common::DragMimeType(common::DragKind::MediaTree),
                 QStringLiteral("<MediaData><Asset ID=\"%1\"/></MediaData>")
                     .arg(QString::fromStdString(plane->ID().ToStdString()))
                     .toUtf8());
    const QRectF clip = video->ObjectSceneRect(s->ID());
    const QPoint at = video->mapFromScene(QPointF(clip.right() + 20, clip.center().y()));
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(video->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(video->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(video->viewport(), &drop);
    EXPECT_EQ(Video(1).Objects().Count(), 2u);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0].at(0).value<KtID>(), panelId);
}

TEST_F(EditorPanelTest, ThePartsHaveTheirSizesAndPlacesAndNoTrackHeaderIsAWindowOnScreen) {
    SequenceEditorPanel& p = Shown();
    EXPECT_EQ(p.palette().color(QPalette::Window), QColor(81, 81, 81));
    EXPECT_EQ(p.objectName(), "SequenceEditorPanel");
    EXPECT_EQ(p.findChild<QWidget*>("TimeEditorWidget")->size(), QSize(200, 29));
    EXPECT_EQ(p.findChild<QWidget*>("TrackListHeader")->size(), QSize(200, 25));
    EXPECT_EQ(p.VideoTrackList()->width(), 200);
    EXPECT_EQ(p.AudioTrackList()->width(), 200);
    EXPECT_EQ(p.VideoTimeline()->minimumHeight(), 50);
    EXPECT_EQ(p.AudioTimeline()->minimumHeight(), 73);
    EXPECT_EQ(p.ScaleControl()->geometry(), QRect(0, 500 - 24, 234, 24));
    const int viewWidth = p.VideoTimeline()->width() - 24;
    EXPECT_EQ(p.PlayheadOverlay()->geometry(), QRect(234, 0, viewWidth, 500 - 24));
    EXPECT_EQ(p.SnappingOverlay()->geometry(), QRect(0, 0, viewWidth, 500 - 24));
    const QPoint bandAt = p.mapFromGlobal(p.VideoTimeline()->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(p.RubberBandHost()->pos(), bandAt);
    EXPECT_EQ(p.ToolButtons()->Buttons().size(), 3);
    EXPECT_FALSE(p.CompositeShotLink()->isEnabled());
    EXPECT_TRUE(p.ExportLink()->isVisible());

    // The snapping button is the snapping action; the tool buttons are the tools.
    const bool snapping = p.SnapButton()->isChecked();
    p.Actions()->SnapAction()->trigger();
    EXPECT_NE(p.SnapButton()->isChecked(), snapping);
    p.ToolButtons()->Buttons().at(1)->click();
    EXPECT_EQ(model->ToolMode(), common::SequenceToolHand);

    // Jump To Time puts the keyboard in the time field.
    p.Actions()->FindAction("Jump To Time")->trigger();
    EXPECT_EQ(p.focusWidget(), p.TimeEdit());

    // A moved splitter moves the drop hosts only.
    const QRect band = p.RubberBandHost()->geometry();
    const QRect drops = p.AudioDropHost()->geometry();
    kittest::Drag(p.Splitter()->handle(1), QPoint(5, 2), QPoint(0, -40));
    EXPECT_NE(p.AudioDropHost()->geometry(), drops);
    EXPECT_EQ(p.RubberBandHost()->geometry(), band);

    // A header is carried by its scene: never a window of its own on the screen.
    for (const auto& track : {project::SequenceTrackPtr(sequence->VideoTracks()[0]),
                              project::SequenceTrackPtr(sequence->AudioTracks()[1])}) {
        TrackListGpxView* list =
            track == sequence->VideoTracks()[0] ? p.VideoTrackList() : p.AudioTrackList();
        TrackGpxWidget* header = list->HeaderOfTrack(track->ID());
        ASSERT_NE(header, nullptr);
        QWidget* widget = header->widget();
        EXPECT_FALSE(kittest::ScreenWindows().contains(widget));
        EXPECT_TRUE(widget->windowHandle() == nullptr || !widget->windowHandle()->isVisible());
    }
    EXPECT_EQ(kittest::ScreenWindows(), QWidgetList{&p});
}

TEST_F(EditorPanelTest, MakeCompositeShotOffersOneClipOrAVideoClipWithItsOwnSound) {
    SequenceEditorPanel& p = Shown();
    const auto u = Cut<project::AudioObject>(Audio(1), tone, "U", 0, 40);
    model->Refresh();
    const struct {
        const char* what;
        QList<KtID> ids;
        bool enabled;
    } cases[] = {
        {"one clip", {w->ID()}, true},
        {"a clip with its linked sound", {v->ID(), a->ID()}, true},
        {"the sound picked first", {a->ID(), v->ID()}, true},
        {"a clip with another sound", {w->ID(), u->ID()}, false},
        {"three clips", {v->ID(), a->ID(), w->ID()}, false},
        {"a clip and a transition", {w->ID(), t->ID()}, false},
        {"a composite shot's clip", {s->ID()}, false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) {
        Select(c.ids);
        EXPECT_EQ(p.CompositeShotLink()->isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(p.Actions()->MakeCompositeShotAction()->isEnabled(), c.enabled) << c.what;
    }
}

TEST_F(EditorPanelTest, TheZoomIsStoredOnceItRestsAndScrollsReloadOnlyAfterTheFirstShowAndTheZoom) {
    panel = std::make_unique<SequenceEditorPanel>(model, panelId);
    panel->resize(1200, 500);
    SequenceEditorPanel& p = *panel;
    p.AudioTimeline()->horizontalScrollBar()->setValue(40);
    EXPECT_FALSE(p.VideoScrollTimer()->isActive());
    ASSERT_TRUE(kittest::ShowExposed(p));

    sequence->SetTimelineZoom(0.25);
    for (double position : {0.2, 0.4, 0.6})
        p.SlotSetScale(position);
    EXPECT_TRUE(p.ScaleTimer()->isActive());
    p.AudioTimeline()->horizontalScrollBar()->setValue(10);
    EXPECT_FALSE(p.VideoScrollTimer()->isActive());
    EXPECT_FALSE(p.AudioScrollTimer()->isActive());
    EXPECT_DOUBLE_EQ(sequence->TimelineZoom(), 0.25);
    EXPECT_TRUE(kittest::WaitFor([&] { return !p.ScaleTimer()->isActive(); }, 1500));
    EXPECT_DOUBLE_EQ(sequence->TimelineZoom(), p.ScaleControl()->ScaleFactor());

    // A sideways scroll reloads both halves, a vertical one its own half.
    p.AudioTimeline()->horizontalScrollBar()->setValue(0);
    EXPECT_TRUE(p.VideoScrollTimer()->isActive());
    EXPECT_TRUE(p.AudioScrollTimer()->isActive());
    p.VideoScrollTimer()->stop();
    p.AudioScrollTimer()->stop();
    p.VideoTimeline()->SignalScrolledY(3);
    EXPECT_TRUE(p.VideoScrollTimer()->isActive());
    EXPECT_FALSE(p.AudioScrollTimer()->isActive());
}

// The zoom a sequence was saved with is the one its panel shows, however long after it is built
// the panel is first shown, and stays in the sequence until the user zooms. Ctrl + wheel over a clip
// area zooms by a tenth of the slider about the playhead, which every zoom brings to the middle of
// the view; the new zoom is stored once it rests.
TEST_F(EditorPanelTest, TheSavedZoomIsShownAndCtrlWheelZoomsAboutThePlayhead) {
    sequence->Settings().SetFrameCount(7500);
    sequence->SetCurrentTimeIndicator(3000);
    sequence->SetTimelineZoom(0.4);
    panel = std::make_unique<SequenceEditorPanel>(model, panelId);
    panel->resize(1200, 500);
    // Longer than the zoom takes to rest.
    QTest::qWait(700);
    EXPECT_DOUBLE_EQ(sequence->TimelineZoom(), 0.4) << "the panel not yet shown changed the saved zoom";
    ASSERT_TRUE(kittest::ShowExposed(*panel));
    SequenceEditorPanel& p = *panel;
    EXPECT_DOUBLE_EQ(p.ScaleControl()->ScaleFactor(), 0.4);
    QTest::qWait(700);
    EXPECT_DOUBLE_EQ(sequence->TimelineZoom(), 0.4);

    TimelineGpxView* video = p.VideoTimeline();
    const auto playheadX = [&] { return common::ItemFrameToView(3000, video, video->RootItem()).x(); };
    const int middle = video->viewport()->width() / 2;
    EXPECT_NEAR(playheadX(), middle, 2);
    const QPoint at(video->viewport()->width() / 5, video->viewport()->height() / 2);
    for (const auto& [notch, zoom] : {std::pair{120, 0.5}, std::pair{120, 0.6}, std::pair{-120, 0.5}}) {
        kittest::Wheel(video->viewport(), at, notch, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(p.ScaleControl()->ScaleFactor(), zoom);
        EXPECT_NEAR(playheadX(), middle, 2) << zoom;
    }
    EXPECT_TRUE(kittest::WaitFor([&] { return sequence->TimelineZoom() == 0.5; }, 1500));
}

TEST_F(EditorPanelTest, ALongerSequenceLengthensEveryViewAndAnyChangeHidesTheSliceLine) {
    SequenceEditorPanel& p = Shown();
    sequence->Settings().SetFrameCount(400);
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceLength, 1,
                             QVariant::fromValue(400));
    EXPECT_EQ(p.VideoTimeline()->Length(), 400);
    EXPECT_EQ(p.AudioTimeline()->Length(), 400);
    EXPECT_EQ(p.TimelineWidth(), common::FramesToPixels(400, common::kPixelsPerFrame));

    p.SnappingOverlay()->ShowStartSnap(QPoint(300, 10), Qt::red);
    EXPECT_TRUE(kittest::CloseTo(LineColour(p.SnappingOverlay(), 300), Qt::red, 2));
    model->NotifyDataChanged(common::DataTypeVisualObject, v->ID(), common::DataFieldNone, 1, QVariant());
    EXPECT_EQ(LineColour(p.SnappingOverlay(), 300), QColor(Qt::transparent));
}

TEST_F(EditorPanelTest, TheDropLineOfAHeaderStandsWhereTheHeaderWouldLandAndTheExportLinkOpensTheFilePane) {
    SequenceEditorPanel& p = Shown();
    p.SlotVideoValidDrop(p.VideoDropHost()->mapToGlobal(QPoint(30, 100)));
    EXPECT_TRUE(p.VideoDropIndicator()->isVisible());
    EXPECT_EQ(p.VideoDropIndicator()->geometry(), QRect(0, 95, p.width(), 11));
    p.SlotVideoInvalidDrop();
    EXPECT_FALSE(p.VideoDropIndicator()->isVisible());

    QTest::mouseClick(p.ExportLink(), Qt::LeftButton);
    EXPECT_EQ(project->Metadata().IntegerValue(project->ID(), oxel::ui::common::MetadataKeyCurrentScreen), 3);
    EXPECT_TRUE(project->Metadata().BooleanValue(project->ID(), 5204));
    EXPECT_TRUE(project->Metadata().BooleanValue(project->ID(), 5203));
}

TEST_F(EditorPanelTest, ABandFromTheVideoAreaIntoTheAudioAreaSelectsInBothAndEndsWithTheButtonOrTheTool) {
    SequenceEditorPanel& p = Shown();
    TimelineGpxView* video = p.VideoTimeline();
    TimelineGpxView* audio = p.AudioTimeline();
    const QPoint from = At(video, v->ID(), 110);
    kittest::SendMouse(video->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
    ASSERT_TRUE(p.IsRubberBandActive());
    // To frame 40 of the audio row: over W and A, short of nothing else.
    const QPoint to =
        video->viewport()->mapFromGlobal(audio->viewport()->mapToGlobal(At(audio, a->ID(), 40)));
    kittest::SendMouse(video->viewport(), QEvent::MouseMove, to, Qt::LeftButton);
    EXPECT_TRUE(Selected().contains(w->ID()));
    EXPECT_TRUE(Selected().contains(a->ID()));
    EXPECT_TRUE(p.RubberBand()->isVisible());
    kittest::SendMouse(video->viewport(), QEvent::MouseButtonRelease, from, Qt::NoButton);
    EXPECT_FALSE(p.IsRubberBandActive());
    EXPECT_FALSE(p.RubberBand()->isVisible());
    EXPECT_TRUE(Selected().contains(w->ID()));

    // Near an edge the band scrolls; a change of tool ends it and its scrolling.
    kittest::SendMouse(video->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
    kittest::SendMouse(video->viewport(), QEvent::MouseMove, QPoint(video->viewport()->width() - 5, from.y()),
                       Qt::LeftButton);
    EXPECT_TRUE(p.IsRubberBandAutoScrolling());
    model->SetToolMode(common::SequenceToolHand);
    EXPECT_FALSE(p.IsRubberBandActive());
    EXPECT_FALSE(p.IsRubberBandAutoScrolling());
    EXPECT_FALSE(p.RubberBand()->isVisible());
    model->SetToolMode(common::SequenceToolSelection);

    // With Alt the view draws its own band.
    QMouseEvent alt(QEvent::MouseButtonPress, QPointF(from), QPointF(video->viewport()->mapToGlobal(from)),
                    Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(video->viewport(), &alt);
    EXPECT_FALSE(p.IsRubberBandActive());
    EXPECT_TRUE(video->Flags() & common::AutoScrollingGpxView::RubberBandSelection);
    kittest::SendMouse(video->viewport(), QEvent::MouseButtonRelease, from, Qt::NoButton);
}

TEST_F(EditorPanelTest, TheBandScrollsByAShareOfTheDistanceIntoTheEdgeAndSmallRightStepsAreLost) {
    SequenceEditorPanel& p = Shown();
    p.SlotSetScale(1.0);
    TimelineGpxView* video = p.VideoTimeline();
    QScrollBar* bar = video->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 1000);
    const int w = video->width();
    const int e = video->verticalScrollBar()->isVisible() ? video->verticalScrollBar()->width() : 0;
    const double share = double(video->viewport()->width()) / double(w) * 0.3;
    const struct {
        const char* what;
        int x;
        int expected;
    } cases[] = {
        {"inside", 200, 500},
        {"30 into the left band", 10, static_cast<int>(500 + share * -30)},
        {"1 into the left band", 39, 499},
        {"1 into the right band", w - 40 - e + 1, 500},
        {"30 into the right band", w - 40 - e + 30, static_cast<int>(500 + share * 30)},
    };
    for (const auto& c : cases) {
        bar->setValue(500);
        p.AutoScrollStep(QPoint(c.x, 20));
        EXPECT_EQ(bar->value(), c.expected) << c.what;
    }
    // The other views follow.
    EXPECT_EQ(p.AudioTimeline()->horizontalScrollBar()->value(), bar->value());
    // A panel that goes while scrolled hears nothing from its views as they reset their bars.
    panel.reset();
}

TEST_F(EditorPanelTest, SnapLinesAreBlueAtTheInAndOutPointsRedAtClipEdgesAndTheSliceToolShowsItsOwn) {
    SequenceEditorPanel& p = Shown();
    TimelineGpxView* video = p.VideoTimeline();
    common::SnappingOverlayWidget* overlay = p.SnappingOverlay();
    const QSize marker = overlay->IndicatorSize();

    sequence->SetInPoint(20);
    video->StartSnapFlags() = {common::SnapInPoint, 20, {}, {}};
    const QPoint global =
        video->viewport()->mapToGlobal(common::ItemFrameToView(20, video, video->RootItem()));
    p.SlotObjectStartSnap(TimelineGpxView::VideoView, global);
    const int x = p.RubberBandHost()->mapFromGlobal(global).x();
    EXPECT_TRUE(kittest::CloseTo(LineColour(overlay, x), QColor(0, 0, 255), 2));
    const QList<common::SnapIndicator> inPoint = p.SnapMarkers(video->StartSnapFlags());
    ASSERT_EQ(inPoint.size(), 1);
    EXPECT_EQ(inPoint[0].type, 1);
    EXPECT_EQ(inPoint[0].position,
              QPoint(common::ItemFrameToView(20, video, video->RootItem()).x() - marker.width() / 2, 0));

    // An edge of W: a red line and markers at its top and bottom.
    video->StartSnapFlags() = {
        common::SnapSequenceObject, 50, {w->ID()}, {QVariant::fromValue(project::SequenceObjectPtr(w))}};
    p.SlotObjectStartSnap(TimelineGpxView::VideoView, global);
    EXPECT_TRUE(kittest::CloseTo(LineColour(overlay, x), QColor(255, 0, 0), 2));
    const QList<common::SnapIndicator> edge = p.SnapMarkers(video->StartSnapFlags());
    ASSERT_EQ(edge.size(), 2);
    EXPECT_EQ(edge[0].type, 0);
    EXPECT_EQ(edge[1].type, 1);
    EXPECT_LT(edge[0].position.y(), edge[1].position.y());

    // The playhead alone lights the playhead and draws no line.
    video->StartSnapFlags() = {common::SnapCurrentTime, 0, {}, {}};
    p.SlotObjectStartSnap(TimelineGpxView::VideoView, global);
    EXPECT_TRUE(p.PlayheadOverlay()->Playhead()->IsSnapping());
    EXPECT_EQ(LineColour(overlay, x), QColor(Qt::transparent));

    // The slice tool over V (frames 0-50) with the playhead at 30.
    model->SetToolMode(common::SequenceToolSlice);
    sequence->SetCurrentTimeIndicator(30);
    const QPoint at30 = At(video, v->ID(), 30);
    kittest::SendMouse(video->viewport(), QEvent::MouseMove, at30, Qt::NoButton);
    const int slice = p.RubberBandHost()->mapFromGlobal(video->viewport()->mapToGlobal(at30)).x();
    EXPECT_TRUE(kittest::CloseTo(LineColour(overlay, slice), QColor(255, 0, 0), 2));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(video->viewport(), &leave);
    EXPECT_EQ(LineColour(overlay, slice), QColor(Qt::transparent));
    kittest::SendMouse(video->viewport(), QEvent::MouseMove, At(video, v->ID(), 0) + QPoint(1, 0),
                       Qt::NoButton);
    const QPoint first = At(video, v->ID(), 0);
    EXPECT_EQ(
        LineColour(overlay, p.RubberBandHost()->mapFromGlobal(video->viewport()->mapToGlobal(first)).x()),
        QColor(Qt::transparent));
}

} // namespace
} // namespace seqtest
