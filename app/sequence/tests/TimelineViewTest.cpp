#include "TimelineTestKit.h"

#include <sequence/ObjectCommands.h>
#include <sequence/SequenceScaleControlWidget.h>
#include <sequence/SequenceTools.h>
#include <sequence/ThumbnailManager.h>
#include <sequence/TrackCommands.h>
#include <sequence/TrackListGpxView.h>
#include <sequence/TransitionCommands.h>

#include <common/timeline/Snapping.h>

#include <ToolMedia.h>

#include <QGraphicsSceneHoverEvent>
#include <QMetaMethod>
#include <QScrollBar>
#include <QSignalSpy>

#include <set>

namespace seqtest {
namespace {

using project::SequencePreviewMode;
using project::SequencePreviewSize;

class TimelineViewTest : public TimelineFixture {
protected:
    // Announces a preview field as the zoom control does.
    void SetPreview(SequencePreviewSize size, SequencePreviewMode mode) {
        sequence->SetSequenceTrackPreviewSize(size);
        model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(),
                                 common::DataFieldSequencePreviewSize, 1, QVariant());
        sequence->SetSequenceTrackPreviewMode(mode);
        model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(),
                                 common::DataFieldSequencePreviewMode, 1, QVariant());
    }
    static QList<QString> Ids(const QSignalSpy& spy) {
        QList<QString> ids;
        for (const QList<QVariant>& call : spy)
            ids << call.at(0).toString();
        return ids;
    }
};

TEST_F(TimelineViewTest, EveryClipAndTransitionHasItsItemInItsOwnHalfAtItsFrames) {
    const auto fade = project::Transition::Create(crossfade);
    fade->SetLength(10);
    Attach();
    ASSERT_NE(Visual(v->ID()), nullptr);
    ASSERT_NE(Visual(w->ID()), nullptr);
    ASSERT_NE(Sound(a->ID()), nullptr);
    EXPECT_EQ(ItemOf<VisualObjGpxItem>(audio, v->ID()), nullptr);
    EXPECT_EQ(ItemOf<AudioObjGpxItem>(video, a->ID()), nullptr);
    EXPECT_NE(TransitionIn(video, t->ID()), nullptr);
    EXPECT_EQ(TransitionIn(audio, t->ID()), nullptr);

    // Clips lie on the row of their track at 40 units a frame.
    const QList<QGraphicsItem*> rows = Rows(video, VideoTrackGpxItem::ItemType);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(Visual(w->ID())->parentItem(), rows[0]);
    EXPECT_EQ(Visual(w->ID())->StartFrame(), 50);
    EXPECT_DOUBLE_EQ(Visual(w->ID())->pos().x(), 2000.0);
    // A transition across two clips starts at the first clip's end plus its relative start.
    EXPECT_EQ(TransitionIn(video, t->ID())->StartFrame(), 45);
    EXPECT_EQ(TransitionIn(video, t->ID())->Placement(), TransitionGpxItem::Between);

    // An audio transition appears in the audio half only; its item goes with it.
    Processor().Push(new InsertTransitionCmd(model, fade, TransitionPlacementOutgoing, a, nullptr));
    EXPECT_NE(TransitionIn(audio, fade->ID()), nullptr);
    EXPECT_EQ(TransitionIn(video, fade->ID()), nullptr);
    EXPECT_EQ(TransitionIn(audio, fade->ID())->StartFrame(), 40);
    EXPECT_EQ(TransitionIn(audio, fade->ID())->Placement(), TransitionGpxItem::AtEnd);
    Processor().Undo();
    EXPECT_EQ(TransitionIn(audio, fade->ID()), nullptr);

    Processor().Push(new RemoveObjectCmd(model, w->ID()));
    EXPECT_EQ(Visual(w->ID()), nullptr);
    Processor().Undo();
    ASSERT_NE(Visual(w->ID()), nullptr);
    EXPECT_EQ(Visual(w->ID())->StartFrame(), 50);
}

TEST_F(TimelineViewTest, RowsAreAsWideAsTheSequenceAsTallAsThePreviewSizeAndStackedAwayFromTheMiddle) {
    Attach();
    struct Case {
        SequencePreviewSize size;
        int height;
    };
    for (const Case& c :
         {Case{project::SequencePreviewSize_None, 24}, Case{project::SequencePreviewSize_Medium, 48},
          Case{project::SequencePreviewSize_Large, 80}}) {
        SCOPED_TRACE(int(c.size));
        SetPreview(c.size, project::SequencePreviewMode_None);
        const QList<QGraphicsItem*> videoRows = Rows(video, VideoTrackGpxItem::ItemType);
        const QList<QGraphicsItem*> audioRows = Rows(audio, AudioTrackGpxItem::ItemType);
        ASSERT_EQ(videoRows.size(), 2);
        ASSERT_EQ(audioRows.size(), 2);
        for (QGraphicsItem* row : videoRows + audioRows)
            EXPECT_EQ(row->boundingRect(), QRectF(0, 0, 10000, c.height));
        // Video tracks go upwards from the middle, audio tracks downwards; the empty row comes last.
        EXPECT_DOUBLE_EQ(videoRows[1]->y(), videoRows[0]->y() - c.height);
        EXPECT_DOUBLE_EQ(audioRows[1]->y(), audioRows[0]->y() + c.height);
        ASSERT_NE(ProxyOf(video), nullptr);
        EXPECT_DOUBLE_EQ(ProxyOf(video)->y(), videoRows[1]->y() - c.height);
        EXPECT_DOUBLE_EQ(ProxyOf(audio)->y(), audioRows[1]->y() + c.height);
        EXPECT_EQ(Visual(v->ID())->boundingRect().height(), c.height);
    }

    // The separator: at the top of a video row, at the bottom of an audio row.
    SetPreview(project::SequencePreviewSize_Medium, project::SequencePreviewMode_None);
    const QImage videoRow = Painted(*Rows(video, VideoTrackGpxItem::ItemType)[0]);
    const QImage audioRow = Painted(*Rows(audio, AudioTrackGpxItem::ItemType)[0]);
    EXPECT_TRUE(kittest::PixelIs(videoRow, {10, 0}, QColor(61, 61, 61), 0, "timeline-video-row"));
    EXPECT_TRUE(kittest::PixelIs(videoRow, {10, 47}, Qt::transparent, 0, "timeline-video-row"));
    EXPECT_TRUE(kittest::PixelIs(audioRow, {10, 47}, QColor(61, 61, 61), 0, "timeline-audio-row"));
    EXPECT_TRUE(kittest::PixelIs(audioRow, {10, 0}, Qt::transparent, 0, "timeline-audio-row"));

    // A sequence of no frames has rows of no width.
    sequence->Settings().SetFrameCount(0);
    video->RebuildTrackRows();
    EXPECT_EQ(Rows(video, VideoTrackGpxItem::ItemType)[0]->boundingRect(), QRectF(0, 0, 0, 48));
}

TEST_F(TimelineViewTest, ATrackRemovalRebuildsTheRowsAtOnceAndItsUndoBringsTheRowBack) {
    Attach();
    const KtID second = Video(1).ID();
    Processor().Push(new RemoveTrackCmd(model, second));
    QList<QGraphicsItem*> rows = Rows(video, VideoTrackGpxItem::ItemType);
    ASSERT_EQ(rows.size(), 1);
    // The empty row moved down to where the removed track was.
    EXPECT_DOUBLE_EQ(ProxyOf(video)->y(), rows[0]->y() - 48);
    EXPECT_EQ(Rows(audio, AudioTrackGpxItem::ItemType).size(), 2);
    Processor().Undo();
    rows = Rows(video, VideoTrackGpxItem::ItemType);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_DOUBLE_EQ(ProxyOf(video)->y(), rows[0]->y() - 96);
}

TEST_F(TimelineViewTest, TheToolModeSetsCursorDragModeAndInteraction) {
    Attach();
    struct Case {
        common::SequenceToolMode mode;
        bool cursorSet;
        QGraphicsView::DragMode drag;
        bool interactive;
    };
    for (const Case& c : {Case{common::SequenceToolSlice, true, QGraphicsView::NoDrag, false},
                          Case{common::SequenceToolHand, false, QGraphicsView::ScrollHandDrag, false},
                          Case{common::SequenceToolSelection, false, QGraphicsView::NoDrag, true}}) {
        SCOPED_TRACE(int(c.mode));
        model->SetToolMode(c.mode);
        for (TimelineGpxView* view : {video, audio}) {
            EXPECT_EQ(view->dragMode(), c.drag);
            EXPECT_EQ(view->isInteractive(), c.interactive);
            if (c.cursorSet) {
                EXPECT_EQ(view->viewport()->cursor().shape(), Qt::CrossCursor);
            }
        }
    }
    EXPECT_FALSE(video->viewport()->testAttribute(Qt::WA_SetCursor));
}

TEST_F(TimelineViewTest, ClipEdgesSnapWithinThePixelDistanceOnlyWhileSnappingIsOn) {
    Attach();
    video->SlotSetScale(0.1);
    // A 10-frame clip dragged so that it starts at 98, next to W's end at 100: three frames away at
    // this zoom, so it snaps.
    sequence->SetTimelineSnapMode(project::SnapMode_On);
    int snapped = -1;
    EXPECT_EQ(video->SnapObjectStart(98, 98, 108, snapped, false), common::SnapSequenceObject);
    EXPECT_EQ(snapped, 100);
    EXPECT_EQ(video->StartSnapFlags().flags, common::SnapSequenceObject);
    EXPECT_EQ(video->StartSnapFlags().frame, 100);
    // Far away from every edge nothing snaps and the records are cleared.
    EXPECT_EQ(video->SnapObjectStart(170, 170, 180, snapped, false), 0);
    EXPECT_EQ(video->StartSnapFlags().flags, 0);
    // An end dragged next to W's start.
    EXPECT_EQ(video->SnapObjectEnd(52, 42, 52, snapped, false), common::SnapSequenceObject);
    EXPECT_EQ(snapped, 50);

    // A clip as long as W snapped onto W's start shows the snap of its far edge on W's end too.
    EXPECT_EQ(video->SnapObjectStart(48, 48, 98, snapped, false), common::SnapSequenceObject);
    EXPECT_EQ(snapped, 50);
    EXPECT_TRUE(video->EndSnapFlags().flags & common::SnapSequenceObject);
    EXPECT_EQ(video->EndSnapFlags().frame, 100);
    // A trimmed start does not snap onto its own clip's end.
    EXPECT_EQ(video->SnapObjectStart(98, 90, 100, snapped, true), 0);
    EXPECT_EQ(video->StartSnapFlags().flags, 0);

    sequence->SetTimelineSnapMode(project::SnapMode_Off);
    snapped = -1;
    EXPECT_EQ(video->SnapObjectStart(98, 98, 108, snapped, false), 0);
    EXPECT_EQ(video->SnapObjectEnd(52, 42, 52, snapped, false), 0);
    EXPECT_EQ(video->StartSnapFlags().flags, 0);
    EXPECT_EQ(video->EndSnapFlags().flags, 0);
}

TEST_F(TimelineViewTest, SelectionMarksComeFromTheModelOnlyAndOnlyForTheViewsOwnItems) {
    Attach();
    // The view hands the selection to the model; the model adds the linked partner.
    video->ApplySelection({v->ID()}, 0);
    EXPECT_TRUE(Visual(v->ID())->IsSelectedInModel());
    EXPECT_TRUE(Sound(a->ID())->IsSelectedInModel());
    EXPECT_FALSE(Visual(w->ID())->IsSelectedInModel());

    video->ApplySelection({w->ID()}, 0);
    EXPECT_TRUE(Visual(w->ID())->IsSelectedInModel());
    EXPECT_FALSE(Visual(v->ID())->IsSelectedInModel());
    EXPECT_FALSE(Sound(a->ID())->IsSelectedInModel());

    // A mark set by hand is not what the model holds: the next notification takes it away.
    Visual(v->ID())->SetSelectedInModel(true);
    SequenceTools::SelectByIds(model, {t->ID()}, 0);
    EXPECT_FALSE(Visual(v->ID())->IsSelectedInModel());
    EXPECT_TRUE(TransitionIn(video, t->ID())->IsSelectedInModel());
}

TEST_F(TimelineViewTest, StartAndEndThumbnailsAreAskedForEveryMovieClipOnlyWhenThatModeIsChosen) {
    Attach();
    QSignalSpy frames(&video->Thumbnails(), &ThumbnailManager::SignalFrameExtracted);
    // Without previews nothing is asked, not even in the Start/End mode.
    SetPreview(project::SequencePreviewSize_None, project::SequencePreviewMode_StartAndEnd);
    EXPECT_FALSE(frames.wait(300));

    SetPreview(project::SequencePreviewSize_Medium, project::SequencePreviewMode_Continuous);
    frames.clear();
    sequence->SetSequenceTrackPreviewMode(project::SequencePreviewMode_StartAndEnd);
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequencePreviewMode,
                             1, QVariant());
    ASSERT_TRUE(kittest::WaitFor([&] { return frames.size() >= 2; }, 5000));
    QTest::qWait(100);
    // The plane has no frames to show: only the movie clip's start and end come. Its end lies past
    // the three frames of its movie: that result has a read error, and the view drops it.
    const QString movieClip = QString::fromStdString(v->ID().ToStdString());
    EXPECT_EQ(Ids(frames), (QList<QString>{movieClip, movieClip}));
    EXPECT_EQ(frames[0].at(1).toInt(), 0);
    EXPECT_EQ(frames[1].at(1).toInt(), 1);
    EXPECT_NE(frames[1].at(3).toInt(), 0);
    ASSERT_TRUE(kittest::WaitFor([&] { return !Visual(v->ID())->StartThumbnail().isNull(); }));
    EXPECT_TRUE(Visual(v->ID())->EndThumbnail().isNull());
}

TEST_F(TimelineViewTest, FilmStripsAreAskedForTheVisiblePartOfVisibleClipsAndNeverForHiddenOnes) {
    // M is longer than the viewport; N lies beyond it. V shows only the three frames of its movie.
    const project::MediaAssetPtr reel = AddMovie("Reel", 60);
    const auto m = Cut<project::VisualObject>(Video(1), reel, "M", 0, 50);
    const auto n = Cut<project::VisualObject>(Video(1), reel, "N", 100, 120);
    Attach();
    QSignalSpy strips(&video->Thumbnails(), &ThumbnailManager::SignalFilmStripExtracted);
    SetPreview(project::SequencePreviewSize_Medium, project::SequencePreviewMode_Continuous);
    video->horizontalScrollBar()->setValue(0);
    QTest::qWait(100);
    strips.clear();
    video->RequestVisibleFilmStrips(2);
    ASSERT_TRUE(kittest::WaitFor([&] { return strips.size() >= 2; }, 5000));
    QTest::qWait(200);
    std::map<std::string, int> widths;
    for (const QList<QVariant>& strip : strips)
        widths[NameOf(KtID(strip.at(0).toString().toStdString()))] = strip.at(4).value<QImage>().width();
    // M's strip runs from its start, right of the side margin, to the viewport's right edge.
    const int left = video->mapFromScene(video->ObjectSceneRect(m->ID()).topLeft()).x();
    EXPECT_GT(left, 0);
    EXPECT_EQ(widths, (std::map<std::string, int>{{"M", video->viewport()->width() - left}, {"V", 120}}));
    ASSERT_TRUE(kittest::WaitFor([&] { return !Visual(m->ID())->FilmStrip().isNull(); }));
    EXPECT_TRUE(Visual(n->ID())->FilmStrip().isNull());

    // Without the Full mode there are no strips.
    strips.clear();
    SetPreview(project::SequencePreviewSize_Medium, project::SequencePreviewMode_StartAndEnd);
    video->RequestVisibleFilmStrips(2);
    EXPECT_FALSE(strips.wait(300));
}

// A project opened while a movie was missing, its file then found again (as the offline files
// dialog does): the clip's previews are drawn up to the movie's end, the end thumbnail at the
// clip's right edge and the film strip across the clip.
TEST_F(TimelineViewTest, AClipWhoseMovieIsFoundAgainDrawsItsPreviewsUpToTheMoviesEnd) {
    const QString path = folder.filePath("Late.avi");
    project::MediaAssetPtr late = project->Media().CreateMediaAsset(path.toStdWString());
    project->Assets().AddAsset(late);
    ASSERT_TRUE(late->IsOffline());
    const auto clip = Cut<project::VisualObject>(Video(1), late, "L", 200, 208);
    Attach();
    SetPreview(project::SequencePreviewSize_Medium, project::SequencePreviewMode_Continuous);
    // Into view, as a scroll of the panel brings it.
    QScrollBar* bar = video->horizontalScrollBar();
    bar->setValue(bar->value() + video->mapFromScene(video->ObjectSceneRect(clip->ID()).topLeft()).x() - 100);
    QTest::qWait(100);

    mediatest::MovieFixture fixture;
    fixture.container = "avi";
    mediatest::VideoFixture movie;
    movie.frames = 8;
    fixture.video = movie;
    mediatest::WriteMovie(path.toStdString(), fixture);
    project->Media().RelinkMediaFile(late, path.toStdWString());
    ASSERT_FALSE(late->IsOffline());
    model->NotifyDataChanged(common::DataTypeVisualObject, clip->ID(), common::DataFieldAsset, 1, QVariant());

    VisualObjGpxItem* item = Visual(clip->ID());
    ASSERT_NE(item, nullptr);
    item->SetRowHeight(48);
    // Pictures of one colour put in place of those that came, so that the painted pixels tell
    // where each went. The movie covers the whole clip: its pictures reach to just left of the
    // clip's right edge.
    ASSERT_TRUE(kittest::WaitFor([&] { return !item->FilmStrip().isNull(); }, 5000));
    QPixmap strip(int(item->boundingRect().width()), 24);
    strip.fill(Qt::red);
    item->SetFilmStrip(strip);
    QImage painted = Painted(*item);
    EXPECT_TRUE(kittest::PixelIs(painted, {painted.width() - 30, 36}, QColor(255, 0, 0), 0,
                                 "timeline-relinked-strip"));

    // The mode alone changes, as the preview menu changes it.
    sequence->SetSequenceTrackPreviewMode(project::SequencePreviewMode_StartAndEnd);
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequencePreviewMode,
                             1, QVariant());
    ASSERT_TRUE(kittest::WaitFor([&] { return !item->EndThumbnail().isNull(); }, 5000));
    QPixmap red(98, 55);
    red.fill(Qt::red);
    QPixmap blue(98, 55);
    blue.fill(Qt::blue);
    item->SetStartThumbnail(blue);
    item->SetEndThumbnail(red);
    painted = Painted(*item);
    EXPECT_TRUE(
        kittest::PixelIs(painted, {painted.width() - 30, 36}, QColor(255, 0, 0), 0, "timeline-relinked-end"));
}

TEST_F(TimelineViewTest, PreviewWorkHoldsWhileTheViewerPlaysAndGoesOnAfter) {
    Attach();
    QSignalSpy strips(&video->Thumbnails(), &ThumbnailManager::SignalFilmStripExtracted);
    SetPreview(project::SequencePreviewSize_Medium, project::SequencePreviewMode_Continuous);
    QTest::qWait(200);
    strips.clear();
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldPlaybackStarting, 1,
                             QVariant());
    video->RequestClipFilmStrip(Visual(v->ID()));
    EXPECT_FALSE(strips.wait(500));
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldPlaybackStopped, 1,
                             QVariant());
    // The spy counts in the worker's thread: a strip from the cache may come before a wait begins.
    EXPECT_TRUE(kittest::WaitFor([&] { return !strips.isEmpty(); }, 5000));
}

// Quick razor cuts across a clip of a real H.264 movie: each cut asks a strip for every piece,
// and the strips asked for a piece's earlier extent are neither decoded nor drawn squeezed into
// the shorter piece, so every piece shows its own strip once about one strip per piece is made.
TEST_F(TimelineViewTest, QuickCutsLeaveEveryPieceItsOwnStripAfterAboutOneDecodedStripEach) {
    const QString path = folder.filePath("cuts.mp4");
    ASSERT_TRUE(
        mediatest::RunFfmpegTool({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25", "-frames:v", "40", "-c:v",
                                  "libx264", "-g", "25", "-pix_fmt", "yuv420p", path.toStdString()}));
    const auto asset = project->Media().CreateMediaAsset(path.toStdWString());
    project->Assets().AddAsset(asset);
    const auto clip = Cut<project::VisualObject>(Video(1), asset, "R", 0, 18);
    Attach();
    SetPreview(project::SequencePreviewSize_Medium, project::SequencePreviewMode_Continuous);
    video->horizontalScrollBar()->setValue(0);
    video->RequestVisibleFilmStrips(2);
    ASSERT_TRUE(
        kittest::WaitFor([&] { return Visual(clip->ID()) && Visual(clip->ID())->FilmStripFits(); }, 20000));

    QSignalSpy strips(&video->Thumbnails(), &ThumbnailManager::SignalFilmStripExtracted);
    model->SetToolMode(common::SequenceToolSlice);
    const QRect rect = video->mapFromScene(video->ObjectSceneRect(clip->ID())).boundingRect();
    const int y = rect.center().y();
    const int cuts = 5;
    for (int i = 1; i <= cuts; ++i)
        QTest::mouseClick(video->viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() + rect.width() * i / (cuts + 1), y));
    model->SetToolMode(common::SequenceToolSelection);
    // The left piece still holds the strip of the whole clip: it is not drawn into the piece.
    ASSERT_FALSE(Visual(clip->ID())->FilmStrip().isNull());
    EXPECT_FALSE(Visual(clip->ID())->FilmStripFits());

    QList<VisualObjGpxItem*> pieces;
    const project::SequenceObjectList& list = Video(1).Objects();
    for (std::uint32_t i = 0; i < list.Count(); ++i)
        if (VisualObjGpxItem* item = Visual(list[i]->ID()))
            pieces << item;
    ASSERT_EQ(pieces.size(), cuts + 1);
    const auto ownStrips = [&] {
        for (VisualObjGpxItem* item : pieces) {
            const int width = video->mapFromScene(video->ObjectSceneRect(item->ID())).boundingRect().width();
            if (!item->FilmStripFits() || std::abs(item->FilmStrip().width() - width) > 2)
                return false;
        }
        return true;
    };
    const bool shown = kittest::WaitFor(ownStrips, 60000);
    if (!shown)
        kittest::Grab(panel).save("timeline-quick-cuts.png");
    ASSERT_TRUE(shown);
    // Strips made by decoding, told apart from those the cache handed out again.
    std::set<qint64> made;
    int answered = 0;
    for (const QList<QVariant>& strip : strips) {
        ++answered;
        const QImage image = strip.at(4).value<QImage>();
        if (!image.isNull())
            made.insert(image.cacheKey());
    }
    EXPECT_GE(answered, cuts + 1);
    EXPECT_LE(int(made.size()), cuts + 2) << answered << " strips answered";
    // Each piece shows frames of its own part of the movie.
    for (int i = 0; i < pieces.size(); ++i)
        for (int j = i + 1; j < pieces.size(); ++j)
            EXPECT_NE(pieces[i]->FilmStrip().toImage(), pieces[j]->FilmStrip().toImage()) << i << " " << j;
}

TEST_F(TimelineViewTest, TransitionItemsHaveTheHandlesOfTheirPlacementAndCommitADragAsOneStep) {
    const auto in = project::Transition::Create(dissolve);
    in->SetLength(8);
    Attach();
    Processor().Push(new InsertTransitionCmd(model, in, TransitionPlacementIncoming, v, nullptr));
    Stack().clear();
    struct Case {
        TransitionGpxItem* item;
        int placement, start;
        bool startHandle, endHandle;
    };
    for (const Case& c : {Case{TransitionIn(video, in->ID()), TransitionGpxItem::AtStart, 0, false, true},
                          Case{TransitionIn(video, t->ID()), TransitionGpxItem::Between, 45, true, true}}) {
        ASSERT_NE(c.item, nullptr);
        SCOPED_TRACE(c.placement);
        EXPECT_EQ(c.item->Placement(), c.placement);
        EXPECT_EQ(c.item->StartFrame(), c.start);
        EXPECT_EQ(c.item->StartHandle() != nullptr, c.startHandle);
        ASSERT_EQ(c.item->EndHandle() != nullptr, c.endHandle);
        EXPECT_EQ(c.item->EndHandle()->zValue(), 40000);
        c.item->SetRowHeight(48);
        EXPECT_EQ(c.item->EndHandle()->Size(), QSizeF(20, 20));
        EXPECT_EQ(c.item->EndHandle()->Offset(), QPoint(0, 28));
    }
    EXPECT_EQ(TransitionIn(video, t->ID())->StartHandle()->zValue(), 30000);

    // Entering or leaving a transition clears a resize cursor a handle left behind.
    TransitionGpxItem* item = TransitionIn(video, t->ID());
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    for (const QEvent::Type type : {QEvent::GraphicsSceneHoverEnter, QEvent::GraphicsSceneHoverLeave}) {
        QGuiApplication::setOverrideCursor(Qt::SizeHorCursor);
        QGraphicsSceneHoverEvent hover(type);
        video->scene()->sendEvent(item, &hover);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    // T's end handle dragged two frames on: its length, as one undo step.
    video->SlotSetScale(0.1);
    const QPoint press = video->mapFromScene(item->EndHandle()->sceneBoundingRect().center());
    QTest::mousePress(video->viewport(), Qt::LeftButton, {}, press);
    QTest::mouseMove(video->viewport(), press + QPoint(4, 0));
    QTest::mouseMove(video->viewport(), press + QPoint(8, 0));
    QTest::mouseRelease(video->viewport(), Qt::LeftButton, {}, press + QPoint(8, 0));
    EXPECT_EQ(t->Length(), 12);
    EXPECT_EQ(t->RelativeStartFrame(), -5);
    EXPECT_EQ(History(), QStringList{"Set Transaction Length (12) *"});
    EXPECT_EQ(item->EndFrame(), 57);
    Processor().Undo();
    EXPECT_EQ(t->Length(), 10);
    EXPECT_EQ(item->EndFrame(), 55);
}

// The panel and other classes connect to these members by their signature text.
TEST_F(TimelineViewTest, TheThreeTimelineClassesDeclareExactlyTheirTabledMembersAndCastNames) {
    TrackListGpxView headers(TrackListGpxView::VideoHeaders);
    SequenceScaleControlWidget zoom;
    struct Case {
        QObject* object;
        const char* className;
        QStringList methods;
        QStringList parameterNames;
        QList<const char*> castNames;
        QList<const char*> notCastNames;
    };
    const QList<Case> cases = {
        {video,
         "oxel::ui::sequence::TimelineGpxView",
         {"SignalDropAccepted()", "SignalObjectDoubleClicked(kcore::KtID)", "SlotTransactionEnd()"},
         {"", "clip", ""},
         {"SequenceModelObserver", "boost::noncopyable", "oxel::ui::common::AbstractTimelineGpxView"},
         {}},
        {&headers,
         "oxel::ui::sequence::TrackListGpxView",
         {"SignalValidDrop(QPoint)", "SignalInvalidDrop()"},
         {"globalPt", ""},
         {"SequenceModelObserver", "oxel::ui::common::AbstractTimelineGpxView"},
         {"boost::noncopyable"}},
        {&zoom,
         "oxel::ui::sequence::SequenceScaleControlWidget",
         {"SignalFitToContentsAction()", "SlotPreviewSizeActionTriggered(QAction*)",
          "SlotPreviewModeActionTriggered(QAction*)"},
         {"", "action", "action"},
         {"SequenceModelObserver", "oxel::ui::common::ScaleControlWidget"},
         {"boost::noncopyable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const QMetaObject* meta = c.object->metaObject();
        EXPECT_STREQ(meta->className(), c.className);
        QStringList methods;
        QStringList parameters;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            methods << QString::fromLatin1(method.methodSignature());
            const QList<QByteArray> names = method.parameterNames();
            parameters << (names.isEmpty() ? QString() : QString::fromLatin1(names.first()));
        }
        EXPECT_EQ(methods, c.methods);
        EXPECT_EQ(parameters, c.parameterNames);
        EXPECT_EQ(meta->method(meta->methodOffset()).methodType(), QMetaMethod::Signal);
        for (const char* name : c.castNames)
            EXPECT_NE(c.object->qt_metacast(name), nullptr) << name;
        for (const char* name : c.notCastNames)
            EXPECT_EQ(c.object->qt_metacast(name), nullptr) << name;
        EXPECT_EQ(c.object->qt_metacast(nullptr), nullptr);
    }
}

} // namespace
} // namespace seqtest
