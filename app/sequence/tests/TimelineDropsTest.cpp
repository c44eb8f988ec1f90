// Drops onto the two clip views, driven by hand-built drag events sent to the viewports (enter,
// moves, drop, with and without modifiers): assets from the media panel, clips moved and copied
// within the timeline, effects, transitions, and payloads that name what the project lacks. The
// bars are looked at between the moves; the model and the undo history after the drop.

#include "TimelineTestKit.h"

#include <ScriptedPrompts.h>

#include <sequence/DataCommands.h>
#include <sequence/SequenceMimeTypes.h>
#include <sequence/SequenceTools.h>

#include <common/formats/EffectPresetFiles.h>
#include <common/timeline/DropIndicatorGpxItem.h>
#include <common/timeline/Snapping.h>
#include <common/timeline/TimelineConversions.h>
#include <effects/EffectDragFormats.h>
#include <kit/ModalRunners.h>
#include <model/DragMimeType.h>
#include <model/SignalSlotController.h>

#include <project/AudioObject.h>
#include <project/CompositionAsset.h>
#include <pyrel/EffectGUID.h>

#include <QDataStream>
#include <QDomDocument>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace seqtest {
namespace {

namespace tools = SequenceTools;
using Indicator = common::DropIndicatorGpxItem;

// Builds a drag payload with a single format whose bytes the callback writes. A callback that
// writes nothing gives an empty payload, which one test uses as media XML that cannot be read.
std::unique_ptr<QMimeData> Payload(const QString& format, const std::function<void(QDataStream&)>& write) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Set before the first write: QDataStream encodes some types differently from version to
    // version, and the bytes have to suit the program's own readers.
    stream.setVersion(tools::kTransferStreamVersion);
    write(stream);
    auto mime = std::make_unique<QMimeData>();
    mime->setData(format, bytes);
    return mime;
}

QString Text(const KtID& id) {
    return QString::fromStdString(id.ToStdString());
}

// A drag whose exec delivers the drag events to a target instead of running Qt's loop.
class DeliveringRunner : public common::ModalRunner {
public:
    // Installs itself for as long as it lives and takes itself out again when destroyed, so a test
    // creates it before the press that starts the drag.
    DeliveringRunner() { Replace(this); }
    ~DeliveringRunner() override { Replace(nullptr); }
    QAction* RunMenu(QMenu&, const QPoint&) override { return nullptr; }
    Qt::DropAction RunDrag(QDrag& drag, Qt::DropActions, Qt::DropAction) override {
        ++drags;
        // Without a deliver function the drag ends as if it had been released over nothing, yet it
        // is still counted.
        return deliver ? deliver(*drag.mimeData()) : Qt::IgnoreAction;
    }
    // Gets the payload the program built and returns the action that the view which started the
    // drag sees as its outcome.
    std::function<Qt::DropAction(const QMimeData&)> deliver;
    int drags = 0;
};

// Adds a movie with picture and sound to the timeline kit, and the helpers that turn tracks and
// frames into pointer positions and drag events. Snapping is off by default, so a bar lands on the
// very frame pointed at; the tests about snapping switch it on before they attach.
class TimelineDropsTest : public TimelineFixture {
protected:
    TimelineDropsTest() {
        both = AddTrackedMovie("Both", true);
        sequence->SetTimelineSnapMode(project::SnapMode_Off);
    }
    // Attaches first and zooms afterwards. The scale decides how many pixels a frame takes: 40 at
    // 1.0, 4 at 0.1, 2 at 0.05.
    void AttachAtScale(double scale = 1.0) {
        Attach();
        for (TimelineGpxView* view : {video, audio})
            view->SlotSetScale(scale);
    }

    // A 3-frame movie with or without sound, in the project's bin.
    project::MediaAssetPtr AddTrackedMovie(const std::string& name, bool withAudio) {
        // The name is also the file's name, so two movies of one test need different names.
        const QString path = folder.filePath(QString::fromStdString(name) + ".avi");
        mediatest::WriteSmallAvi(path.toStdString(), "rawvideo", withAudio);
        const auto asset = project->Media().CreateMediaAsset(path.toStdWString());
        project->Assets().AddAsset(asset);
        Name(asset->ID(), name);
        return asset;
    }

    // Finds the row item that shows a track. Both row classes are tried because the same helper
    // serves the picture and the sound view; children of the root that are no rows fail both
    // casts. The result is null for a track without a row in this view.
    static QGraphicsItem* Row(TimelineGpxView* view, const KtID& track) {
        for (QGraphicsItem* item : view->RootItem()->childItems()) {
            if (auto* row = dynamic_cast<VideoTrackGpxItem*>(item); row && row->Data()->ID() == track)
                return row;
            if (auto* row = dynamic_cast<AudioTrackGpxItem*>(item); row && row->Data()->ID() == track)
                return row;
        }
        return nullptr;
    }
    // The viewport point a quarter into the frame, halfway down the track's row (or the empty row).
    static QPoint Over(TimelineGpxView* view, const KtID& track, int frame) {
        // A null track stands for the empty row past the last track. A real one must have a row in
        // this view, since the row is used without a check.
        QGraphicsItem* row = track.IsNull() ? static_cast<QGraphicsItem*>(ProxyOf(view)) : Row(view, track);
        // Going through the root item takes zoom and scroll position into account. Frame 120, for
        // example, is 120 * 40 + 10 = 4810 in the root's units, whatever the scale.
        const double x = view->RootItem()->mapToScene(QPointF(frame * common::kPixelsPerFrame + 10, 0)).x();
        return view->mapFromScene(QPointF(x, row->sceneBoundingRect().center().y()));
    }

    // The event sent to the view's viewport: whether it was accepted, and with which action.
    struct Answer {
        // The defaults describe a refusal, which is what DragTo returns when the view turns down
        // the enter.
        bool accepted = false;
        Qt::DropAction action = Qt::IgnoreAction;
    };
    // Delivers one event straight to the viewport, without Qt's drag loop, so a test can look at
    // the bars between two events. The actions offered are Move and Copy unless the caller narrows
    // them.
    static Answer Send(TimelineGpxView* view, QEvent::Type type, const QPoint& at, const QMimeData* mime,
                       Qt::KeyboardModifiers modifiers = {},
                       Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction) {
        // A leave has neither position nor payload, so those arguments are ignored and the payload
        // may be null.
        if (type == QEvent::DragLeave) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(view->viewport(), &leave);
            return {leave.isAccepted(), Qt::IgnoreAction};
        }
        std::unique_ptr<QDropEvent> event;
        if (type == QEvent::DragEnter)
            event = std::make_unique<QDragEnterEvent>(at, actions, mime, Qt::LeftButton, modifiers);
        else if (type == QEvent::DragMove)
            event = std::make_unique<QDragMoveEvent>(at, actions, mime, Qt::LeftButton, modifiers);
        else
            event = std::make_unique<QDropEvent>(QPointF(at), actions, mime, Qt::LeftButton, modifiers);
        // What a drag of the program proposes: its default Move, Copy while Ctrl is held. A drag
        // made by hand has no default and would propose Copy.
        if (!(modifiers & Qt::ControlModifier))
            event->setDropAction(Qt::MoveAction);
        // Cleared just before sending, so that an accepted answer can only come from whoever
        // handled the event.
        event->setAccepted(false);
        QApplication::sendEvent(view->viewport(), event.get());
        return {event->isAccepted(), event->dropAction()};
    }
    // Enter and a move at the first point, a move to each further one, the drop at the last.
    Answer DragTo(TimelineGpxView* view, const QMimeData* mime, const QList<QPoint>& points,
                  Qt::KeyboardModifiers modifiers = {}) {
        // A refused enter ends the drag here, as Qt sends no moves or drop to a widget that turned
        // the enter down.
        if (!Send(view, QEvent::DragEnter, points.front(), mime, modifiers).accepted)
            return {};
        // The answers to the moves are dropped. A test that cares about them sends the moves
        // itself.
        for (const QPoint& point : points)
            Send(view, QEvent::DragMove, point, mime, modifiers);
        // Sent whatever the last move answered, so the drop has to make its own decision.
        return Send(view, QEvent::Drop, points.back(), mime, modifiers);
    }

    // Names assets by ID in the XML of the media panel. Their order matters: the drop lays the
    // clips one after the other in it. Without a kind the payload is that of the media tree.
    std::unique_ptr<QMimeData> MediaData(const QList<project::AssetPtr>& assets, const char* kind = nullptr) {
        QString xml = QStringLiteral("<MediaData>");
        for (const project::AssetPtr& asset : assets)
            xml += QStringLiteral("<Asset ID=\"%1\"/>").arg(Text(asset->ID()));
        xml += QStringLiteral("</MediaData>");
        auto mime = std::make_unique<QMimeData>();
        mime->setData(common::DragMimeType(kind ? kind : common::DragKind::MediaTree), xml.toUtf8());
        return mime;
    }
    // The payload refers to clips of the model's sequence. It can therefore be made at any time
    // after they exist, but a view on a sequence that lacks them refuses it.
    std::unique_ptr<QMimeData> Clips(const tools::Clips& clips) {
        return Payload(SequenceObjectMimeType(), [&](QDataStream& s) {
            tools::WriteSequenceObjects(model, clips, s, tools::ByReference);
        });
    }
    // Selects the clips, sorted into lists by their object type, which is the form the model takes
    // a selection in.
    void Choose(const tools::Clips& clips) {
        CommonModel::SelectionByType groups;
        for (const project::SequenceObjectPtr& clip : clips)
            groups[ClipObjectType(clip)].append(clip->ID());
        model->Select(groups, common::DataTypeNone, KtID());
    }
    // The clip of the asset on the track, or null.
    static project::SequenceObjectPtr OnTrack(project::AbstractSequenceTrack& track,
                                              const project::AssetPtr& asset) {
        // The walk goes over the whole track, so with several clips of one asset the last one
        // visited is returned.
        project::SequenceObjectPtr found;
        track.Objects().ForEach([&](const project::SequenceObjectPtr& clip) {
            if (clip->AssetID() == asset->ID())
                found = clip;
        });
        return found;
    }
    // Describes a bar in a word that reads well in a failed check. "none" means there is no bar at
    // all, "hidden" one that exists but is not shown or not in a scene, and "120+3" one that
    // starts at frame 120 and is 3 frames long.
    static std::string Place(const Indicator* bar) {
        if (!bar)
            return "none";
        if (!bar->isVisible() || !bar->scene())
            return "hidden";
        return std::to_string(bar->StartFrame()) + "+" + std::to_string(bar->Length());
    }

    project::MediaAssetPtr both;
};

TEST_F(TimelineDropsTest, AClipFromTheMediaPanelBecomesALinkedPairOnTracksOfOneIndexInOneStep) {
    AttachAtScale();
    const std::string before = Snapshot();
    QSignalSpy accepted(video, &TimelineGpxView::SignalDropAccepted);
    const auto mime = MediaData({both});
    ASSERT_TRUE(Send(video, QEvent::DragEnter, Over(video, Video(1).ID(), 120), mime.get()).accepted);
    // Two moves to different frames show that the bars follow the pointer and are not merely
    // placed once.
    for (int frame : {110, 120}) {
        EXPECT_TRUE(Send(video, QEvent::DragMove, Over(video, Video(1).ID(), frame), mime.get()).accepted);
        // The events go to the picture view alone. The bar in the sound view has to be put up and
        // moved by that same drag.
        const Indicator* here = video->AssetIndicator(both->ID());
        const Indicator* there = audio->AssetIndicator(both->ID());
        ASSERT_TRUE(here && there);
        EXPECT_EQ(Place(here), std::to_string(frame) + "+3");
        EXPECT_EQ(Place(there), std::to_string(frame) + "+3");
        // A bar is a child of the row it would drop onto, so its parent tells the track.
        EXPECT_EQ(here->parentItem(), Row(video, Video(1).ID()));
        EXPECT_EQ(there->parentItem(), Row(audio, Audio(1).ID()));
        EXPECT_EQ(video->DragState(), 11);
    }
    EXPECT_EQ(video->AssetIndicator(both->ID())->IsValid(), true);
    const Answer drop = Send(video, QEvent::Drop, Over(video, Video(1).ID(), 120), mime.get());
    EXPECT_TRUE(drop.accepted);
    EXPECT_EQ(accepted.size(), 1);
    const auto picture = OnTrack(Video(1), both);
    const auto sound = OnTrack(Audio(1), both);
    ASSERT_TRUE(picture && sound);
    EXPECT_EQ(picture->StartFrame(), 120);
    EXPECT_EQ(picture->EndFrame(), 123);
    EXPECT_EQ(sound->StartFrame(), 120);
    EXPECT_EQ(picture->LinkedObjectID(), sound->ID());
    EXPECT_EQ(History(), QStringList{"Drop Asset *"});
    EXPECT_EQ(tools::SelectedObjects(model), (tools::Clips{picture, sound}));
    // The bars went with the drop.
    EXPECT_EQ(video->AssetIndicator(both->ID()), nullptr);
    EXPECT_EQ(audio->AssetIndicator(both->ID()), nullptr);
    EXPECT_EQ(video->DragState(), 10);
    // One undo has to bring back the whole sequence as it was, both clips and their link included.
    Processor().Undo();
    EXPECT_EQ(Snapshot(), before);
}

// The track's left edge is frame 0: a drop there places the clip at the start, at any zoom, and
// only the margin left of it refuses the drag.
TEST_F(TimelineDropsTest, ADropOnTheTracksLeftEdgePlacesTheClipAtFrame0) {
    AttachAtScale();
    // At 0.01 a frame is 0.4 pixels wide, so a single pixel covers two and a half frames and
    // rounding could easily miss frame 0.
    for (const double scale : {1.0, 0.01}) {
        SCOPED_TRACE(scale);
        for (TimelineGpxView* view : {video, audio}) {
            view->SlotSetScale(scale);
            // Scrolled to the start, so that the track's left edge lies within the viewport.
            view->horizontalScrollBar()->setValue(0);
        }
        const auto mime = MediaData({both});
        QGraphicsItem* row = Row(video, Video(1).ID());
        ASSERT_TRUE(row);
        const QPointF edge = video->RootItem()->mapToScene(QPointF(0, 0));
        const QPoint at = video->mapFromScene(QPointF(edge.x(), row->sceneBoundingRect().center().y()));
        const QPoint margin = at - QPoint(1, 0);
        ASSERT_TRUE(Send(video, QEvent::DragEnter, at, mime.get()).accepted);
        EXPECT_FALSE(Send(video, QEvent::DragMove, margin, mime.get()).accepted) << "left of the edge";
        // The refused move does not end the drag: back on the edge it is accepted again and the
        // bar shows at frame 0.
        EXPECT_TRUE(Send(video, QEvent::DragMove, at, mime.get()).accepted);
        EXPECT_EQ(Place(video->AssetIndicator(both->ID())), "0+3");
        EXPECT_TRUE(Send(video, QEvent::Drop, at, mime.get()).accepted);
        const auto picture = OnTrack(Video(1), both);
        const auto sound = OnTrack(Audio(1), both);
        ASSERT_TRUE(picture && sound);
        EXPECT_EQ(picture->StartFrame(), 0);
        EXPECT_EQ(sound->StartFrame(), 0);
        // Empties the tracks for the next zoom, where a clip left at frame 0 would be in the way.
        Processor().Undo();
        EXPECT_FALSE(OnTrack(Video(1), both));
    }
}

TEST_F(TimelineDropsTest, ADragStepsSnapLinesAreToldWhereEachViewShowsTheFrameAlsoAfterTheWindowMoved) {
    sequence->SetTimelineSnapMode(project::SnapMode_On);
    AttachAtScale(0.05);
    const auto mime = MediaData({both});
    ASSERT_TRUE(Send(video, QEvent::DragEnter, Over(video, Video(1).ID(), 98), mime.get()).accepted);
    const auto global = [](TimelineGpxView* view, int frame) {
        return view->mapToGlobal(common::ItemFrameToView(frame, view, view->RootItem()));
    };
    // Every line a step tells of lies at its edge's snapped frame, or at frame 0 where it hides
    // the line; the last of each edge at the frame its record keeps.
    const auto step = [&](int frame) {
        // New spies for each step, so that signals of an earlier step are not counted. They are
        // stored as start and end of the picture view, then start and end of the sound view, which
        // is the order the index k below relies on.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (TimelineGpxView* view : {video, audio}) {
            spies.push_back(std::make_unique<QSignalSpy>(view, &TimelineGpxView::SignalObjectStartSnap));
            spies.push_back(std::make_unique<QSignalSpy>(view, &TimelineGpxView::SignalObjectEndSnap));
        }
        EXPECT_TRUE(Send(video, QEvent::DragMove, Over(video, Video(1).ID(), frame), mime.get()).accepted);
        for (int k = 0; k < 4; ++k) {
            TimelineGpxView* view = k < 2 ? video : audio;
            const auto& state = k % 2 == 0 ? view->StartSnapFlags() : view->EndSnapFlags();
            // An edge that snapped to nothing has no flags, and its line is then expected at frame
            // 0.
            const QPoint kept = global(view, state.flags != 0 ? state.frame : 0);
            QSignalSpy& spy = *spies[std::size_t(k)];
            ASSERT_FALSE(spy.isEmpty()) << k;
            for (const QList<QVariant>& signal : spy) {
                EXPECT_EQ(signal.at(0).toInt(), view->ViewType());
                const QPoint at = signal.at(1).toPoint();
                EXPECT_TRUE(at == kept || at == global(view, 0)) << k << ": " << at.x() << "," << at.y();
            }
            EXPECT_EQ(spy.last().at(1).toPoint(), kept) << k;
        }
        // The start edge took W's end at frame 100 in both views.
        for (TimelineGpxView* view : {video, audio}) {
            EXPECT_NE(view->StartSnapFlags().flags, 0);
            EXPECT_EQ(view->StartSnapFlags().frame, 100);
        }
    };
    // The pointer is read as frame 99, one frame from W's end, so the start edge snaps to 100.
    step(98);
    const QPoint before = video->mapToGlobal(QPoint());
    // Moving the window changes every global position while the frames stay the same. A position
    // remembered from the first step would now be 37 and 23 pixels off.
    panel.move(panel.pos() + QPoint(37, 23));
    // A window system may carry out the move later, so the second step waits until the view really
    // is somewhere else.
    QTRY_VERIFY(video->mapToGlobal(QPoint()) != before);
    // One frame further left makes this a real move, and the clip's start is still near enough to
    // W's end to snap there.
    step(97);
    Send(video, QEvent::DragLeave, {}, nullptr);
}

TEST_F(TimelineDropsTest, EachViewOfADragStepSnapsEitherEdgeToTheSequenceAsItStandsAtThatStep) {
    sequence->SetTimelineSnapMode(project::SnapMode_On);
    AttachAtScale(0.05);
    const auto mime = MediaData({both});
    ASSERT_TRUE(Send(video, QEvent::DragEnter, Over(video, Video(1).ID(), 90), mime.get()).accepted);
    const auto global = [](TimelineGpxView* view, int frame) {
        return view->mapToGlobal(common::ItemFrameToView(frame, view, view->RootItem()));
    };
    // Five frames either side snap at this zoom, from the frame under the pointer (one past the
    // frame it is asked to point at); the dragged clip is three frames long. -1: that edge's
    // marker hidden.
    struct Step {
        // Only the steps that name a new end move W, and it is done in the middle of the drag.
        int wEnd;  // where W ends before the step
        int frame; // the pointer's frame
        int start; // the start marker's frame
        int end;   // the end marker's frame
        int placed;
    };
    // With the pointer at 93 the clip would lie from 94 to 97: its start is 6 frames from 100 and
    // too far, its end 3 frames away, so the end snaps and the start becomes 100 - 3 = 97. With 90
    // it would lie from 91 to 94, and both edges are out of reach. The last two rows repeat the
    // first two with W ending at 110.
    const Step steps[] = {
        {100, 98, 100, -1, 100}, // the start takes W's end
        {100, 93, -1, 100, 97},  // too far for the start: the end takes it
        {100, 90, -1, -1, 91},   // nothing near either edge
        {110, 98, -1, -1, 99},   // W moved between steps: nothing is left at 100
        {110, 108, 110, -1, 110}, {110, 103, -1, 110, 107},
    };
    for (const Step& t : steps) {
        // Move takes a start frame: W is 50 frames long, so an end at 110 means a start at 60. The
        // clip is moved directly on the track, without a command, so snap points gathered when the
        // drag entered would still hold 100.
        if (w->EndFrame() != t.wEnd)
            Video(0).Objects().Move(w, t.wEnd - w->Length(), true);
        ASSERT_EQ(w->EndFrame(), t.wEnd);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (TimelineGpxView* view : {video, audio}) {
            spies.push_back(std::make_unique<QSignalSpy>(view, &TimelineGpxView::SignalObjectStartSnap));
            spies.push_back(std::make_unique<QSignalSpy>(view, &TimelineGpxView::SignalObjectEndSnap));
        }
        EXPECT_TRUE(Send(video, QEvent::DragMove, Over(video, Video(1).ID(), t.frame), mime.get()).accepted);
        // Goes through the spies in the order they were made: 0 and 1 belong to the picture view,
        // 2 and 3 to the sound view, and the even ones are starts.
        for (int k = 0; k < 4; ++k) {
            TimelineGpxView* view = k < 2 ? video : audio;
            const bool start = k % 2 == 0;
            const auto& state = start ? view->StartSnapFlags() : view->EndSnapFlags();
            const int expected = start ? t.start : t.end;
            const std::string where =
                std::to_string(t.frame) + " view " + std::to_string(k / 2) + (start ? " start" : " end");
            // A marker counts as shown when its record has a flag set; -1 in the table asks for a
            // record without any.
            EXPECT_EQ(state.flags != 0, expected >= 0) << where;
            if (expected >= 0) {
                EXPECT_EQ(state.frame, expected) << where;
                EXPECT_TRUE(state.flags & common::SnapSequenceObject) << where;
            }
            // The overlay last heard of each marker where its record keeps it.
            const QSignalSpy& spy = *spies[std::size_t(k)];
            ASSERT_FALSE(spy.isEmpty()) << where;
            EXPECT_EQ(spy.last().at(1).toPoint(), global(view, expected >= 0 ? expected : 0)) << where;
        }
        // Both views must agree on the start frame, because the two bars stand for one linked
        // pair.
        EXPECT_EQ(Place(video->AssetIndicator(both->ID())), std::to_string(t.placed) + "+3") << t.frame;
        EXPECT_EQ(Place(audio->AssetIndicator(both->ID())), std::to_string(t.placed) + "+3") << t.frame;
    }
    Send(video, QEvent::DragLeave, {}, nullptr);
}

TEST_F(TimelineDropsTest, APictureOnlyClipKeepsItsRoomInTheSoundViewUnlessAltLimitsTheDrop) {
    AttachAtScale();
    // The order counts: the movie without sound comes first, so the question is whether its three
    // frames are left free in the sound view.
    const auto mime = MediaData({movie, both});
    // Without Alt: both pictures back to back; the sound of the second after the first's room.
    EXPECT_TRUE(DragTo(video, mime.get(), {Over(video, Video(1).ID(), 130), Over(video, Video(1).ID(), 120)})
                    .accepted);
    ASSERT_TRUE(OnTrack(Video(1), movie) && OnTrack(Video(1), both) && OnTrack(Audio(1), both));
    EXPECT_EQ(OnTrack(Video(1), movie)->StartFrame(), 120);
    EXPECT_EQ(OnTrack(Video(1), both)->StartFrame(), 123);
    // 120 + 3 = 123: the sound stays level with its own picture although nothing lies before it on
    // the sound track.
    EXPECT_EQ(OnTrack(Audio(1), both)->StartFrame(), 123);
    EXPECT_EQ(OnTrack(Audio(1), movie), nullptr);
    // Takes the first drop back, so that the round with Alt starts on empty tracks.
    Processor().Undo();

    // With Alt over the sound view: only sound, and the picture-only clip takes no room there.
    QSignalSpy accepted(audio, &TimelineGpxView::SignalDropAccepted);
    const Answer drop = DragTo(audio, mime.get(), {Over(audio, Audio(1).ID(), 120)}, Qt::AltModifier);
    EXPECT_TRUE(drop.accepted);
    EXPECT_EQ(accepted.size(), 1);
    ASSERT_TRUE(OnTrack(Audio(1), both));
    EXPECT_EQ(OnTrack(Audio(1), both)->StartFrame(), 120);
    // Its picture was not dropped, so there is no partner to link to.
    EXPECT_TRUE(OnTrack(Audio(1), both)->LinkedObjectID().IsNull());
    EXPECT_EQ(OnTrack(Video(1), movie), nullptr);
    EXPECT_EQ(OnTrack(Video(1), both), nullptr);
}

TEST_F(TimelineDropsTest, AStillIsOneHundredFiftyFramesWithoutSoundAndIsCutAtThreeHours) {
    const int limit = tools::MaximumSequenceFrame(model);
    // Makes the sequence as long as it may be, so that the pointer can be put near the limit.
    sequence->Settings().SetFrameCount(limit);
    AttachAtScale();
    const auto mime = MediaData({plane});
    ASSERT_TRUE(Send(video, QEvent::DragEnter, Over(video, Video(1).ID(), 200), mime.get()).accepted);
    Send(video, QEvent::DragMove, Over(video, Video(1).ID(), 200), mime.get());
    EXPECT_EQ(Place(video->AssetIndicator(plane->ID())), "200+150");
    ASSERT_NE(audio->AssetIndicator(plane->ID()), nullptr);
    // The still has no sound, yet the sound view keeps a bar for it that marks the room and stays
    // hidden.
    EXPECT_TRUE(audio->AssetIndicator(plane->ID())->IsPlaceholder());
    EXPECT_EQ(Place(audio->AssetIndicator(plane->ID())), "hidden");
    Send(video, QEvent::DragMove, Over(video, Video(1).ID(), limit - 100), mime.get());
    // Only 100 of the 150 frames fit before the limit, and the bar already shows the shortened
    // length before the drop.
    EXPECT_EQ(Place(video->AssetIndicator(plane->ID())), std::to_string(limit - 100) + "+100");
    Send(video, QEvent::Drop, Over(video, Video(1).ID(), limit - 100), mime.get());
    const auto still = OnTrack(Video(1), plane);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->EndFrame(), limit);
    EXPECT_EQ(Audio(1).Objects().Count(), 0u);
}

TEST_F(TimelineDropsTest, TheFirstClipOnAnEmptySequenceOffersItsSettingsOnce) {
    // Yes takes over the movie's width of 16, No keeps the sequence's 1920.
    for (const auto& [answer, width] : {std::pair{QMessageBox::Yes, 16}, std::pair{QMessageBox::No, 1920}}) {
        SCOPED_TRACE(width);
        for (int i = 0; i < 2; ++i) {
            // The question is asked only for an empty sequence, so the kit's clips and those of
            // the round before are removed from all four tracks.
            Video(i).Objects().Clear();
            Audio(i).Objects().Clear();
        }
        apptest::ScriptedPrompts prompts;
        prompts.buttons = {answer};
        AttachAtScale();
        const auto mime = MediaData({both});
        EXPECT_TRUE(DragTo(video, mime.get(), {Over(video, Video(0).ID(), 40)}).accepted);
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].box.text.toStdString(),
                  "The Editor Sequence settings differ from this clip you are adding.\n\n"
                  "Do you want to change the Editor Sequence's settings to match the clip?");
        EXPECT_EQ(prompts.asked[0].box.defaultButton, QMessageBox::No);
        EXPECT_EQ(sequence->Settings().Width(), width);
        ASSERT_TRUE(OnTrack(Video(0), both));
        // Changing the settings is part of the drop: either answer leaves the same single step.
        EXPECT_EQ(History(), QStringList{"Drop Asset *"});
        // A sequence that holds a clip never asks.
        prompts.asked.clear();
        DragTo(video, mime.get(), {Over(video, Video(1).ID(), 80)});
        EXPECT_TRUE(prompts.asked.empty());
        // The round is cleared away rather than undone: the next one needs an empty history, views
        // off the model while its tracks are emptied, and the width that the answer Yes had
        // changed.
        Stack().clear();
        video->SetModel(nullptr);
        audio->SetModel(nullptr);
        sequence->Settings().SetWidth(1920);
    }
}

TEST_F(TimelineDropsTest, ShiftOpensTheTimelineAtTheDropOnlyWhereSomethingLies) {
    AttachAtScale();
    const auto mime = MediaData({movie});
    // Frame 20 lies inside V and inside its sound A, both of which run from 0 to 50.
    DragTo(video, mime.get(), {Over(video, Video(0).ID(), 20)}, Qt::ShiftModifier);
    // Every track cut at 20 and moved right by the dropped three frames.
    EXPECT_EQ(v->EndFrame(), 20);
    EXPECT_EQ(a->EndFrame(), 20);
    EXPECT_EQ(w->StartFrame(), 53);
    ASSERT_TRUE(OnTrack(Video(0), movie));
    // V up to 20, the dropped movie from 20 to 23, the rest of V, and W.
    EXPECT_EQ(Video(0).Objects().Count(), 4u);
    EXPECT_EQ(Audio(0).Objects().Count(), 2u);
    // The movie has no sound, but the sound track is cut and opened as well, at 20 + 3 = 23, so
    // that picture and sound stay together.
    EXPECT_EQ(Audio(0).Objects()[1]->StartFrame(), 23);
    EXPECT_EQ(History(), QStringList{"Drop Asset *"});
    Processor().Undo();
    // Frame 150 is behind the last clip, which ends at 100. There is nothing to cut or move, so
    // Shift changes nothing for the other clips.
    DragTo(video, mime.get(), {Over(video, Video(0).ID(), 150)}, Qt::ShiftModifier);
    EXPECT_EQ(w->StartFrame(), 50);
    EXPECT_EQ(v->EndFrame(), 50);
}

TEST_F(TimelineDropsTest, DragsThatCannotDropAreRefusedAndLeaveNothing) {
    AttachAtScale();
    const auto good = MediaData({both});
    ASSERT_TRUE(Send(video, QEvent::DragEnter, Over(video, Video(0).ID(), 120), good.get()).accepted);
    Send(video, QEvent::DragMove, Over(video, Video(0).ID(), 120), good.get());
    // Within ten units of the scene's left end both views give up their feedback.
    const QPoint edge = video->mapFromScene(
        QPointF(video->sceneRect().left() + 4, Row(video, Video(0).ID())->sceneBoundingRect().center().y()));
    EXPECT_FALSE(Send(video, QEvent::DragMove, edge, good.get()).accepted);
    EXPECT_EQ(video->DragState(), 10);
    EXPECT_EQ(audio->DragState(), 10);
    // The bars are hidden but still exist, as the pointer may come back; the leave below removes
    // them.
    EXPECT_EQ(Place(video->AssetIndicator(both->ID())), "hidden");
    EXPECT_EQ(Place(audio->AssetIndicator(both->ID())), "hidden");
    Send(video, QEvent::DragLeave, QPoint(), good.get());
    EXPECT_EQ(video->AssetIndicator(both->ID()), nullptr);

    // Created but not added to the project, so its ID is well formed and yet unknown there.
    const auto stranger = project::SolidAsset::Create(L"Elsewhere", {1, 1, 1, 1}, 8, 8, project::PAR_Square);
    const KtID unknown = KtID::Generate();
    const struct {
        const char* what;
        std::unique_ptr<QMimeData> mime;
    } refused[] = {
        {"assets the project lacks", MediaData({stranger})},
        {"media XML that does not read",
         Payload(common::DragMimeType(common::DragKind::MediaTree), [](QDataStream&) {})},
        {"clips of another sequence",
         Payload(SequenceObjectMimeType(),
                 [&](QDataStream& s) { s << qint32(1) << qint32(11) << Text(unknown); })},
        {"a transition this sequence lacks",
         Payload(common::DragMimeType(common::DragKind::VisualTransitionObject),
                 [&](QDataStream& s) { s << qint32(11) << Text(unknown); })},
        {"a format of nobody", Payload(QStringLiteral("text/plain"), [](QDataStream& s) { s << qint32(1); })},
    };
    // Each payload is turned down at the enter already, over a spot where the good one was
    // accepted, so the payload and not the place is the cause.
    for (const auto& c : refused)
        EXPECT_FALSE(Send(video, QEvent::DragEnter, Over(video, Video(0).ID(), 120), c.mime.get()).accepted)
            << c.what;
    EXPECT_EQ(History(), QStringList{});
    EXPECT_FALSE(video->IsAutoScrolling());

    // A view taken off its model refuses a drag, and takes one again once it is back on it.
    const QPoint over = Over(video, Video(0).ID(), 120);
    video->SetModel(nullptr);
    EXPECT_FALSE(Send(video, QEvent::DragEnter, over, good.get()).accepted);
    // Sent although the enter was refused: without a model the view must cope with a move on its
    // own and stay at rest.
    EXPECT_FALSE(Send(video, QEvent::DragMove, over, good.get()).accepted);
    EXPECT_EQ(video->DragState(), 10);
    Attach();
    // The position is worked out again, from the rows the view has after it was attached anew.
    EXPECT_TRUE(Send(video, QEvent::DragEnter, Over(video, Video(0).ID(), 120), good.get()).accepted);
    EXPECT_TRUE(Send(video, QEvent::DragMove, Over(video, Video(0).ID(), 120), good.get()).accepted);
    EXPECT_EQ(video->DragState(), 11);
    Send(video, QEvent::DragLeave, QPoint(), good.get());
}

// --- clips moved and copied ----------------------------------------------------------------------

TEST_F(TimelineDropsTest, ClipsDraggedOntoAnotherRowMoveWithTheirPartnersInOneStep) {
    AttachAtScale();
    const std::string before = Snapshot();
    // Both halves of the pair are selected. The pointer stays over the picture view, and the sound
    // has to follow from there.
    Choose({v, a});
    DeliveringRunner runner;
    // The drag as the pressed view starts it, carried over to the other rows while it runs.
    runner.deliver = [&](const QMimeData& mime) {
        Send(video, QEvent::DragEnter, Over(video, Video(0).ID(), 10), &mime);
        Send(video, QEvent::DragMove, Over(video, Video(0).ID(), 40), &mime);
        Send(video, QEvent::DragMove, Over(video, Video(1).ID(), 130), &mime);
        // V was pressed at frame 10, ten frames behind its start, and that distance is kept: 130 -
        // 10 = 120.
        EXPECT_EQ(Place(video->ObjectIndicator(v->ID())), "120+50");
        EXPECT_EQ(video->ObjectIndicator(v->ID())->parentItem(), Row(video, Video(1).ID()));
        EXPECT_EQ(audio->ObjectIndicator(a->ID())->parentItem(), Row(audio, Audio(1).ID()));
        EXPECT_EQ(Place(audio->ObjectIndicator(a->ID())), "120+50");
        // The drop's action becomes the result of the drag, as it would with Qt's own loop.
        return Send(video, QEvent::Drop, Over(video, Video(1).ID(), 130), &mime).action;
    };
    const QPoint press = Over(video, Video(0).ID(), 10);
    QTest::mousePress(video->viewport(), Qt::LeftButton, {}, press);
    // Thirty pixels are more than the distance Qt asks for by default before a press turns into a
    // drag. The runner's deliver function runs inside this call, so the drop is over before the
    // release below.
    QTest::mouseMove(video->viewport(), press + QPoint(30, 0));
    QTest::mouseRelease(video->viewport(), Qt::LeftButton, {}, press + QPoint(30, 0));
    ASSERT_EQ(runner.drags, 1);
    EXPECT_EQ(v->ParentTrackID(), Video(1).ID());
    EXPECT_EQ(v->StartFrame(), 120);
    EXPECT_EQ(a->ParentTrackID(), Audio(1).ID());
    EXPECT_EQ(a->StartFrame(), 120);
    EXPECT_EQ(v->LinkedObjectID(), a->ID());
    // V no longer meets W: their dissolve went with the move.
    EXPECT_EQ(w->IncomingTransition(), nullptr);
    EXPECT_EQ(History(), QStringList{"Move Instance(s) *"});
    EXPECT_EQ(video->ObjectIndicator(v->ID()), nullptr);
    EXPECT_EQ(video->DragState(), 10);
    Processor().Undo();
    EXPECT_EQ(Snapshot(), before);

    // Released where it began: nothing moves and no step is left.
    const auto mime = Clips({v, a});
    DragTo(video, mime.get(), {Over(video, Video(0).ID(), 0)});
    // The index is checked and not the count, because the step undone above may still be waiting
    // to be redone.
    EXPECT_EQ(Stack().index(), 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TimelineDropsTest, ACtrlDragCopiesAPairAsANewPairAndLeavesTheSources) {
    AttachAtScale();
    Choose({v, a});
    const auto mime = Clips({v, a});
    // No press came before this drag, so there is no distance to keep and the copy starts right at
    // the pointer's frame, 150.
    const Answer drop = DragTo(video, mime.get(), {Over(video, Video(1).ID(), 150)}, Qt::ControlModifier);
    EXPECT_EQ(drop.action, Qt::CopyAction);
    EXPECT_EQ(History(), QStringList{"Copy Instance(s) *"});
    ASSERT_EQ(Video(1).Objects().Count(), 1u);
    ASSERT_EQ(Audio(1).Objects().Count(), 1u);
    const auto picture = Video(1).Objects()[0];
    const auto sound = Audio(1).Objects()[0];
    EXPECT_EQ(picture->StartFrame(), 150);
    EXPECT_EQ(sound->StartFrame(), 150);
    // The copies point at each other. A link copied as it was would still name one of the sources,
    // whose own link must stay as it is.
    EXPECT_EQ(picture->LinkedObjectID(), sound->ID());
    EXPECT_EQ(v->LinkedObjectID(), a->ID());
    EXPECT_EQ(v->StartFrame(), 0);
    EXPECT_EQ(tools::SelectedObjects(model), (tools::Clips{picture, sound}));
}

TEST_F(TimelineDropsTest, OverlappingBarsOnOneTrackTurnRedAndTheDropChangesNothing) {
    // X is the clip under the pointer. Moving it from the second picture track to the first shifts
    // the sounds by -1 track too. Q goes down to the first sound track while R is already there
    // and stays, so 100 to 150 and 120 to 170 overlap.
    const auto x = Cut<project::VisualObject>(Video(1), plane, "X", 150, 160);
    const auto r = Cut<project::AudioObject>(Audio(0), tone, "R", 100, 150);
    const auto q = Cut<project::AudioObject>(Audio(1), tone, "Q", 120, 170);
    AttachAtScale();
    Choose({x, r, q});
    const std::string before = Snapshot();
    const auto mime = Clips({x, r, q});
    ASSERT_TRUE(Send(video, QEvent::DragEnter, Over(video, Video(1).ID(), 150), mime.get()).accepted);
    Send(video, QEvent::DragMove, Over(video, Video(0).ID(), 150), mime.get());
    EXPECT_EQ(video->InstanceTrackShift(), -1);
    // Both sounds are pushed down one track, the first one no lower than the first track.
    for (const auto& clip : {r, q}) {
        const Indicator* bar = audio->ObjectIndicator(clip->ID());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->TrackIndex(), 0);
        EXPECT_FALSE(bar->IsValid());
    }
    // The picture has free room where it would go, but one pair of overlapping bars is enough to
    // make the whole drop invalid.
    EXPECT_TRUE(video->ObjectIndicator(x->ID())->IsValid());
    EXPECT_TRUE(audio->IsInstanceDropInvalid());
    // The view accepts the event and still changes nothing, so the answer alone does not tell
    // whether clips were moved.
    EXPECT_TRUE(Send(video, QEvent::Drop, Over(video, Video(0).ID(), 150), mime.get()).accepted);
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TimelineDropsTest, AClipMovedToThreeHoursIsCutThereAndOnePushedPastItIsRemovedInTheSameStep) {
    const int limit = tools::MaximumSequenceFrame(model);
    sequence->Settings().SetFrameCount(limit);
    const auto x = Cut<project::VisualObject>(Video(1), plane, "X", 150, 160);
    const auto y = Cut<project::VisualObject>(Video(1), plane, "Y", 170, 180);
    AttachAtScale();
    Choose({x, y});
    const std::string before = Snapshot();
    const auto mime = Clips({x, y});
    // X would run from 5 frames before the limit to 5 after it and is cut. Y starts 20 frames
    // after X, so it would begin 15 frames past the limit and is removed.
    DragTo(video, mime.get(), {Over(video, Video(1).ID(), limit - 5)});
    EXPECT_EQ(x->StartFrame(), limit - 5);
    EXPECT_EQ(x->EndFrame(), limit);
    EXPECT_EQ(OnTrack(Video(1), plane), x);
    EXPECT_EQ(Video(1).Objects().Count(), 1u);
    EXPECT_EQ(History(), QStringList{"Move Instance(s) *"});
    // The undo has to bring back both the full length of X and the removed Y.
    Processor().Undo();
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TimelineDropsTest, ClipsDroppedPastTheLastRowGetTheTracksTheyNeed) {
    // X is one track above V, so when V goes to the new third track X needs a fourth.
    const auto x = Cut<project::VisualObject>(Video(1), plane, "X", 150, 160);
    AttachAtScale();
    Choose({v, x});
    const auto mime = Clips({v, x});
    ASSERT_TRUE(Send(video, QEvent::DragEnter, Over(video, KtID(), 0), mime.get()).accepted);
    Send(video, QEvent::DragMove, Over(video, KtID(), 0), mime.get());
    // The anchor waits on the empty row, the clip one track above it has no row yet.
    EXPECT_EQ(video->ObjectIndicator(v->ID())->TrackIndex(), 2);
    EXPECT_EQ(Place(video->ObjectIndicator(x->ID())), "hidden");
    EXPECT_EQ(video->ObjectIndicator(x->ID())->TrackIndex(), 3);
    Send(video, QEvent::Drop, Over(video, KtID(), 0), mime.get());
    ASSERT_EQ(sequence->VideoTracks().Count(), 4u);
    EXPECT_EQ(Narrow(Video(2).Name()), "Video 3");
    EXPECT_EQ(Narrow(Video(3).Name()), "Video 4");
    EXPECT_EQ(v->ParentTrackID(), Video(2).ID());
    EXPECT_EQ(x->ParentTrackID(), Video(3).ID());
    // The new tracks belong to the same step as the move and disappear with it.
    Processor().Undo();
    EXPECT_EQ(sequence->VideoTracks().Count(), 2u);
}

// --- effects and transitions ---------------------------------------------------------------------

TEST_F(TimelineDropsTest, AnEffectGoesOntoTheClipUnderItOrOntoEverySelectedClip) {
    const auto x = Cut<project::VisualObject>(Video(1), plane, "X", 150, 160);
    AttachAtScale();
    // The payload is a count followed by the plug-in IDs as text.
    const auto effects = [&](const QList<KtID>& plugins) {
        return Payload(common::DragMimeType(common::DragKind::VisualEffect), [&](QDataStream& s) {
            s << quint32(plugins.size());
            for (const KtID& id : plugins)
                s << Text(id);
        });
    };
    // The unknown ID comes first, so that a drop which gave up at the first failure would miss the
    // blur behind it.
    const auto one = effects({KtID::Generate(), blur->ID()});
    QSignalSpy accepted(video, &TimelineGpxView::SignalDropAccepted);
    ASSERT_TRUE(Send(video, QEvent::DragEnter, Over(video, Video(1).ID(), 152), one.get()).accepted);
    EXPECT_TRUE(Send(video, QEvent::DragMove, Over(video, Video(1).ID(), 152), one.get()).accepted);
    // The bar covers the whole clip that would take the effect, from 150 to 160, and not the frame
    // pointed at.
    EXPECT_EQ(Place(video->EffectIndicator()), "150+10");
    // Nothing to go onto between the clips.
    EXPECT_FALSE(Send(video, QEvent::DragMove, Over(video, Video(1).ID(), 120), one.get()).accepted);
    EXPECT_EQ(Place(video->EffectIndicator()), "hidden");
    Send(video, QEvent::DragMove, Over(video, Video(1).ID(), 152), one.get());
    EXPECT_TRUE(Send(video, QEvent::Drop, Over(video, Video(1).ID(), 152), one.get()).accepted);
    // The unknown plug-in is passed over; the clip that took the effect becomes the selection.
    ASSERT_EQ(x->Effects().Count(), 1u);
    EXPECT_EQ(x->Effects()[0]->PluginID(), blur->ID());
    EXPECT_EQ(tools::SelectedObjects(model), tools::Clips{x});
    EXPECT_EQ(History(), QStringList{"Drop 2D Effect(s) *"});
    EXPECT_EQ(accepted.size(), 1);

    // Onto a selected clip: a copy for every selected clip of the view.
    Choose({x, v});
    const auto again = effects({blur->ID()});
    DragTo(video, again.get(), {Over(video, Video(1).ID(), 152)});
    EXPECT_EQ(x->Effects().Count(), 2u);
    // V already had one effect before, and X got its first from the drop above, so both end with
    // two.
    EXPECT_EQ(v->Effects().Count(), 2u);
    // Each clip gets an instance of its own; a shared one would let a change on one clip show on
    // the other.
    EXPECT_NE(x->Effects()[1], v->Effects()[1]);
    EXPECT_EQ(Stack().count(), 2);

    // A picture effect is refused over a sound clip.
    const auto sound = effects({blur->ID()});
    // The enter is accepted because the payload holds an effect the project knows. Only the move
    // can tell which clip lies under the pointer.
    EXPECT_TRUE(Send(audio, QEvent::DragEnter, Over(audio, Audio(0).ID(), 10), sound.get()).accepted);
    EXPECT_FALSE(Send(audio, QEvent::DragMove, Over(audio, Audio(0).ID(), 10), sound.get()).accepted);
    EXPECT_FALSE(Send(audio, QEvent::Drop, Over(audio, Audio(0).ID(), 10), sound.get()).accepted);
    EXPECT_EQ(a->Effects().Count(), 1u);
    EXPECT_EQ(Stack().count(), 2);
}

TEST_F(TimelineDropsTest, ANewTransitionBecomesAFadeAtAClipsEndOrSitsAcrossACut) {
    // X and Y touch at frame 250, which gives the test a cut without a transition on it.
    const auto x = Cut<project::VisualObject>(Video(1), plane, "X", 150, 250);
    const auto y = Cut<project::VisualObject>(Video(1), plane, "Y", 250, 350);
    AttachAtScale(0.1);
    const auto transition = [&](const KtID& plugin) {
        return Payload(common::DragMimeType(common::DragKind::VisualTransition),
                       [&](QDataStream& s) { s << Text(plugin); });
    };
    const auto dissolving = transition(dissolve->ID());
    // Pixels count from the clip's edges in the view: at 4 pixels a frame, frame 152 lies 9 in.
    const struct {
        const char* what;
        int frame;
        bool accepted;
        std::string bar;
    } hovers[] = {
        {"the first 20 pixels of a clip with no fade-in", 152, true, "150+25"},
        {"the middle of a clip", 200, false, "hidden"},
        {"the last 10 pixels before a touching clip", 248, true, "238+24"},
        {"the start of a clip that has a transition in", 50, false, "hidden"},
    };
    ASSERT_TRUE(Send(video, QEvent::DragEnter, Over(video, Video(1).ID(), 152), dissolving.get()).accepted);
    // Frame 248 is 2 frames before the cut, about 7 pixels at this zoom, so the bar sits across
    // the cut: from 238 to 262, 12 frames on either side. Frame 50 is the start of W on the first
    // track, where a dissolve already lies.
    for (const auto& h : hovers) {
        const KtID track = h.frame < 150 ? Video(0).ID() : Video(1).ID();
        EXPECT_EQ(Send(video, QEvent::DragMove, Over(video, track, h.frame), dissolving.get()).accepted,
                  h.accepted)
            << h.what;
        EXPECT_EQ(Place(video->TransitionIndicator()), h.bar) << h.what;
    }
    // The last hover was a refused one, so the pointer is brought back to a good place before the
    // drop.
    Send(video, QEvent::DragMove, Over(video, Video(1).ID(), 152), dissolving.get());
    EXPECT_TRUE(Send(video, QEvent::Drop, Over(video, Video(1).ID(), 152), dissolving.get()).accepted);
    ASSERT_TRUE(x->IncomingTransition());
    EXPECT_EQ(x->IncomingTransition()->Length(), 25);
    EXPECT_EQ(x->IncomingTransition()->RelativeStartFrame(), 0);
    EXPECT_EQ(History(), QStringList{"Drop Transition *"});

    DragTo(video, dissolving.get(), {Over(video, Video(1).ID(), 248)});
    ASSERT_TRUE(x->OutgoingTransition());
    // One transition serves both clips: it is the way out of X and the way in to Y.
    EXPECT_EQ(x->OutgoingTransition(), y->IncomingTransition());
    EXPECT_EQ(x->OutgoingTransition()->Length(), 24);
    // Counted from the cut: a transition of 24 frames begins 12 before it.
    EXPECT_EQ(x->OutgoingTransition()->RelativeStartFrame(), -12);

    // A plug-in that is not there, or of sound, changes nothing.
    for (const KtID& plugin : {KtID::Generate(), crossfade->ID()}) {
        // One ID matches no plug-in, the other belongs to a plug-in that exists but is made for
        // sound.
        const auto bad = transition(plugin);
        Send(video, QEvent::DragEnter, Over(video, Video(1).ID(), 345), bad.get());
        Send(video, QEvent::DragMove, Over(video, Video(1).ID(), 345), bad.get());
        EXPECT_FALSE(Send(video, QEvent::Drop, Over(video, Video(1).ID(), 345), bad.get()).accepted);
    }
    // The two steps are those of the good drops above.
    EXPECT_EQ(Stack().count(), 2);
    EXPECT_FALSE(y->OutgoingTransition());
}

TEST_F(TimelineDropsTest, AFadeOutMovedOntoTheCutJoinsItsNeighbourInOneStep) {
    const auto x = Cut<project::VisualObject>(Video(1), plane, "X", 150, 250);
    const auto y = Cut<project::VisualObject>(Video(1), plane, "Y", 250, 350);
    // The fade ends with X at 250 and has no clip on its other side, so at first it covers 230 to
    // 250.
    const auto fade = Join(x, nullptr, "F", 20, 0);
    AttachAtScale(0.1);
    const auto mime =
        Payload(common::DragMimeType(common::DragKind::VisualTransitionObject),
                [&](QDataStream& s) { tools::WriteTransitionReference(model, fade, s, tools::ByReference); });
    ASSERT_TRUE(Send(video, QEvent::DragEnter, Over(video, Video(1).ID(), 248), mime.get()).accepted);
    EXPECT_TRUE(Send(video, QEvent::DragMove, Over(video, Video(1).ID(), 248), mime.get()).accepted);
    // The fade keeps its 20 frames and is centred on the cut at 250, ten to each side.
    EXPECT_EQ(Place(video->TransitionIndicator()), "240+20");
    EXPECT_TRUE(Send(video, QEvent::Drop, Over(video, Video(1).ID(), 248), mime.get()).accepted);
    EXPECT_EQ(History(), QStringList{"Move Transition *"});
    EXPECT_EQ(fade->FromObject(), x->ID());
    EXPECT_EQ(fade->ToObject(), y->ID());
    EXPECT_EQ(fade->Length(), 20);
    EXPECT_EQ(fade->RelativeStartFrame(), -10);
    // Y now holds the very same transition. It was moved, and no new one was made in its place.
    EXPECT_EQ(y->IncomingTransition(), fade);
}

TEST_F(TimelineDropsTest, PresetsThatOpenAddTheirPictureEffectsAndOnesThatDoNotSayWhy) {
    const auto x = Cut<project::VisualObject>(Video(1), plane, "X", 150, 160);
    AttachAtScale();
    // A preset of a picture and a sound effect, beside one that is not there.
    QDomDocument xml;
    // The preset mixes a picture and a sound effect, so the drop has to choose from within one
    // file.
    ASSERT_TRUE(common::BuildEffectsPresetXml(
        xml, QStringLiteral("Mixed"),
        {project::EffectInstance::Create(blur), project::EffectInstance::Create(echo)}, false));
    const QString mixed = folder.filePath(QStringLiteral("Mixed.lvqr"));
    QFile file(mixed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml.toByteArray());
    // Closed before the drop, so that all of the preset is on disk when the drop reads it.
    file.close();
    apptest::ScriptedPrompts prompts;
    const auto mime = std::make_unique<QMimeData>();
    mime->setData(effects::VisualPresetMimeType(),
                  effects::WriteListPayload({folder.filePath(QStringLiteral("Gone.lvqr")), mixed}));
    EXPECT_TRUE(DragTo(video, mime.get(), {Over(video, Video(1).ID(), 152)}).accepted);
    // One message for the file that is missing. It stands first in the list, so the second preset
    // must still be read after the failure.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].box.text, "Unable to open preset file.");
    // Only the blur arrives, as the echo is a sound effect and X is a picture clip.
    ASSERT_EQ(x->Effects().Count(), 1u);
    EXPECT_EQ(x->Effects()[0]->PluginID(), blur->ID());
    EXPECT_EQ(History(), QStringList{"Drop Preset(s) *"});
}

TEST_F(TimelineDropsTest, A3DEffectBecomesACompositeShotClipPairThatOpens) {
    AttachAtScale();
    QSignalSpy opened(document->GetSignalSlotController().get(),
                      &common::SignalSlotController::SignalOpenComposition);
    const auto mime = std::make_unique<QMimeData>();
    mime->setData(effects::Effect3DMimeType(), effects::WriteSinglePayload(QString::fromStdString(
                                                   pyrel::EffectGUID::Sparks3DEffect.ToStdString())));
    ASSERT_TRUE(Send(video, QEvent::DragEnter, Over(video, Video(1).ID(), 120), mime.get()).accepted);
    Send(video, QEvent::DragMove, Over(video, Video(1).ID(), 120), mime.get());
    // Thirty seconds at the sequence's 25 frames, in both views.
    EXPECT_EQ(Place(video->SingleIndicator()), "120+750");
    EXPECT_EQ(Place(audio->SingleIndicator()), "120+750");
    EXPECT_TRUE(Send(video, QEvent::Drop, Over(video, Video(1).ID(), 120), mime.get()).accepted);
    ASSERT_EQ(Video(1).Objects().Count(), 1u);
    ASSERT_EQ(Audio(1).Objects().Count(), 1u);
    const auto picture = Video(1).Objects()[0];
    EXPECT_EQ(picture->StartFrame(), 120);
    EXPECT_EQ(picture->EndFrame(), 870);
    EXPECT_EQ(picture->LinkedObjectID(), Audio(1).Objects()[0]->ID());
    // The clip refers to a new composition that the drop has added to the project's assets.
    const auto shot = std::dynamic_pointer_cast<project::CompositionAsset>(picture->Asset(project->Assets()));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Settings().Width(), 1920);
    EXPECT_EQ(shot->Layers().Count(), 2u);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].at(0).value<KtID>(), shot->ID());
    EXPECT_EQ(History(), QStringList{"Drop 3D Effect *"});
    Processor().Undo();
    EXPECT_EQ(Video(1).Objects().Count(), 0u);
    // The undo takes the composition out of the project as well. The local pointer still holds the
    // object, so its ID can be asked for here.
    EXPECT_FALSE(project->Assets().GetByID(shot->ID()));

    // A kind that is no 3D effect leaves no step.
    const auto unknown = std::make_unique<QMimeData>();
    unknown->setData(effects::Effect3DMimeType(), effects::WriteSinglePayload(Text(KtID::Generate())));
    EXPECT_FALSE(DragTo(video, unknown.get(), {Over(video, Video(1).ID(), 120)}).accepted);
    // The drop undone above left the index at 0, and a step made by the refused kind would raise
    // it to 1.
    EXPECT_EQ(Stack().index(), 0);
}

TEST_F(TimelineDropsTest, EdgeHandlesMoveInsideTouchingClipsAndHideWithoutRoom) {
    // Together the clips cover the cases: a single frame with a neighbour behind it, a clip that
    // touches on its left, one that stands free, and a single frame at the sequence's end.
    const auto first = Cut<project::VisualObject>(Video(1), plane, "First", 0, 1);
    const auto next = Cut<project::VisualObject>(Video(1), plane, "Next", 1, 10);
    const auto alone = Cut<project::VisualObject>(Video(1), plane, "Alone", 100, 120);
    const auto last = Cut<project::VisualObject>(Video(1), plane, "Last", 249, 250);
    AttachAtScale();
    // The handles are laid out when a transaction ends.
    Processor().Push(
        new SetDataCmd(model, common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceInPoint, 5));
    using Handle = common::TrackObjectHandleItem;
    // Gives the anchors of a clip's start and end handle, in that order, or says that a handle is
    // missing or hidden.
    const auto handles = [&](const project::SequenceObjectPtr& clip) {
        const VisualObjGpxItem* item = Visual(clip->ID());
        const auto one = [](const Handle* h) {
            return !h                ? std::string("none")
                   : !h->isVisible() ? std::string("hidden")
                                     : std::to_string(h->Anchor());
        };
        return one(item->StartHandle()) + " " + one(item->EndHandle());
    };
    // V and W meet at frame 50. A free edge reads 1001 on either side; an end that touches the
    // next clip reads 1000, and a start that touches the one before reads 1002.
    EXPECT_EQ(handles(v), "1001 1000");
    EXPECT_EQ(handles(w), "1002 1001");
    EXPECT_EQ(handles(alone), "1001 1001");
    EXPECT_EQ(handles(first), "hidden hidden");
    EXPECT_EQ(handles(next), "1002 1001");
    // Last is also one frame long, but nothing touches its start, so that handle stays visible and
    // only the end one is hidden.
    EXPECT_EQ(handles(last), "1001 hidden");
    EXPECT_TRUE(Visual(v->ID())->IsJoinedToNext());
}

} // namespace
} // namespace seqtest
