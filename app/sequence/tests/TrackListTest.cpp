/*
 * Drives the two columns of track headers, video and audio, with Qt events and checks what reaches
 * the tracks, the undo history and the headers themselves. Both views sit in one panel and share
 * one model, and they show nothing of it until a test calls Attach(). Menus, drags and message
 * boxes go to scripted helpers that record them and give prepared answers, so an answer has to be
 * set before the event that needs it. A drag is played in two halves: DragHeader() records the
 * dragged data, and DropAt() later delivers that data to a view.
 */
#include "SequenceTestKit.h"

#include <ScriptedPrompts.h>
#include <ScriptedRunner.h>
#include <WidgetTestSupport.h>

#include <sequence/DataCommands.h>
#include <sequence/SequenceTools.h>
#include <sequence/TrackCommands.h>
#include <sequence/TrackHeaderWidgets.h>
#include <sequence/TrackListGpxView.h>

#include <kit/ToolButton.h>
#include <propertytree/InLineEdit.h>

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>

namespace seqtest {
namespace {

class TrackListTest : public SequenceFixture {
protected:
    TrackListTest() {
        auto* layout = new QHBoxLayout(&panel);
        layout->setContentsMargins(0, 0, 0, 0);
        for (TrackListGpxView* view : {video, audio}) {
            view->setFixedSize(200, 300);
            layout->addWidget(view);
        }
    }
    // Runs before the members and the base fixture are torn down, so the views let go of the model
    // while it still exists.
    ~TrackListTest() override {
        video->SetModel(nullptr);
        audio->SetModel(nullptr);
    }
    // Being apart from the constructor lets a test add tracks first, as the drag test does, and
    // allows ASSERT_TRUE, which needs a function returning void.
    void Attach() {
        // Each view takes the notices of its own kind of track and those of the sequence, through
        // which a new preview size arrives.
        video->SetModel(model, {common::DataTypeSequence, common::DataTypeVideoTrack});
        audio->SetModel(model, {common::DataTypeSequence, common::DataTypeAudioTrack});
        Start();
        ASSERT_TRUE(kittest::ShowExposed(panel));
    }
    // The header's centre in the view's viewport.
    static QPoint CentreOf(TrackListGpxView& view, TrackGpxWidget* header) {
        return view.mapFromScene(header->sceneBoundingRect().center());
    }
    TrackGpxWidget* Header(TrackListGpxView& view, const project::AbstractSequenceTrack& track) {
        return view.HeaderOfTrack(track.ID());
    }
    // The view's context menu at a viewport point, with the runner choosing the entry.
    void ContextMenuAt(TrackListGpxView& view, const QPoint& point, const QString& choice) {
        // Set beforehand because sendEvent() returns only after the view has handled the event,
        // menu included.
        runner.choose = choice;
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view.viewport()->mapToGlobal(point));
        QApplication::sendEvent(view.viewport(), &event);
    }
    // A header pressed and dragged by more than the start distance; the runner records the drag.
    void DragHeader(TrackListGpxView& view, TrackGpxWidget* header) {
        const QPoint from = CentreOf(view, header) + QPoint(40, 0);
        kittest::SendMouse(view.viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
        kittest::SendMouse(view.viewport(), QEvent::MouseMove, from + QPoint(0, 30), Qt::LeftButton);
        kittest::SendMouse(view.viewport(), QEvent::MouseButtonRelease, from + QPoint(0, 30), Qt::NoButton);
    }
    // The drag's enter, move and drop at a viewport point, as the window system delivers them;
    // false when the view refused the drag at its entry.
    bool DropAt(TrackListGpxView& view, const QMimeData& data, const QPoint& point, bool drop = true) {
        QDragEnterEvent enter(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        // A refused entry ends the drag here. Past this point the result is true even when the
        // move is refused, so tests of hovering read lastMoveAccepted instead.
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        lastMoveAccepted = move.isAccepted();
        if (drop) {
            QDropEvent dropEvent(QPointF(point), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view.viewport(), &dropEvent);
        }
        return true;
    }
    // Reads the names stored in the tracks, video only, so it shows renames and the names the menu
    // makes up.
    std::string TrackNames() const {
        std::string names;
        for (const project::VideoTrackPtr& track : sequence->VideoTracks())
            names += Narrow(track->Name()) + ";";
        return names;
    }

    // Has to come before the two views, whose initialisers use it as parent; members are
    // initialised in the order of their declaration. As their parent it also deletes them.
    QWidget panel;
    TrackListGpxView* video = new TrackListGpxView(TrackListGpxView::VideoHeaders, &panel);
    TrackListGpxView* audio = new TrackListGpxView(TrackListGpxView::AudioHeaders, &panel);
    apptest::ScriptedRunner runner;
    apptest::ScriptedPrompts prompts;
    bool lastMoveAccepted = false;
};

TEST_F(TrackListTest, HeadersFollowTheTracksAndThePreviewSize) {
    Attach();
    TrackGpxWidget* first = Header(*video, Video(0));
    TrackGpxWidget* second = Header(*video, Video(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Header(*audio, Video(0)), nullptr);
    EXPECT_EQ(first->NameEdit()->CommittedText(), "Video 1");
    // The first video track is nearest the middle, at the bottom of the video column.
    EXPECT_LT(second->y(), first->y());
    EXPECT_LT(Header(*audio, Audio(0))->y(), Header(*audio, Audio(1))->y());

    sequence->SetSequenceTrackPreviewSize(project::SequencePreviewSize_Large);
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequencePreviewSize,
                             1, QVariant());
    EXPECT_EQ(first->HeaderWidget()->height(), 80);
    EXPECT_DOUBLE_EQ(first->y() - second->y(), 80.0);
    // The columns meet in the middle: video stays scrolled to its bottom and audio to its top, so
    // the first track of each remains in view.
    EXPECT_EQ(video->verticalScrollBar()->value(), video->verticalScrollBar()->maximum());
    EXPECT_EQ(audio->verticalScrollBar()->value(), audio->verticalScrollBar()->minimum());

    // A track removed by an undo takes its header; a rename by the model shows.
    const auto third = project::VideoTrack::Create(sequence, L"Video 3");
    Processor().Push(new InsertTrackCmd(model, third, 2));
    ASSERT_NE(video->HeaderOfTrack(third->ID()), nullptr);
    Processor().Undo();
    EXPECT_EQ(video->HeaderOfTrack(third->ID()), nullptr);
    Processor().Push(new SetDataCmd(model, common::DataTypeVideoTrack, Video(0).ID(),
                                    common::DataFieldVideoTrackName, QStringLiteral("Front")));
    EXPECT_EQ(first->NameEdit()->CommittedText(), "Front");
}

TEST_F(TrackListTest, TheContextMenuInsertsRenamesAndDeletesTracks) {
    Attach();
    // On a header: inserted after it, named after the count.
    ContextMenuAt(*video, CentreOf(*video, Header(*video, Video(0))), "Insert Track");
    ASSERT_EQ(runner.menus.size(), 1u);
    EXPECT_EQ(runner.menus[0], (std::vector<std::string>{"Insert Track", "Rename Track", "Delete Track"}));
    // Two tracks exist, so the new one is called Video 3; it goes to index 1, right after the
    // track whose header was clicked.
    EXPECT_EQ(TrackNames(), "Video 1;Video 3;Video 2;");
    Processor().Undo();

    // In the empty space: at the end, and nothing to rename or delete.
    ContextMenuAt(*video, QPoint(100, 5), "Insert Track");
    // The video column fills from the bottom, so a point 5 pixels below the top of the 300 pixel
    // view lies above both headers. Entries that cannot be used carry "(off)".
    EXPECT_EQ(runner.menus[1],
              (std::vector<std::string>{"Insert Track", "Rename Track (off)", "Delete Track (off)"}));
    EXPECT_EQ(TrackNames(), "Video 1;Video 2;Video 3;");
    Processor().Undo();

    // A track with clips asks first; cancelling keeps it.
    prompts.buttons = {QMessageBox::Cancel, QMessageBox::Yes};
    ContextMenuAt(*video, CentreOf(*video, Header(*video, Video(0))), "Delete Track");
    ASSERT_EQ(prompts.Lines().size(), 1u);
    EXPECT_NE(prompts.Lines()[0].find("The track 'Video 1' contains 2 object(s)"), std::string::npos);
    EXPECT_EQ(TrackNames(), "Video 1;Video 2;");
    ContextMenuAt(*video, CentreOf(*video, Header(*video, Video(0))), "Delete Track");
    EXPECT_EQ(TrackNames(), "Video 2;");
    EXPECT_EQ(History().back(), "Delete Track *");
    // The last track cannot go.
    ContextMenuAt(*video, CentreOf(*video, Header(*video, Video(0))), "Delete Track");
    EXPECT_EQ(runner.menus.back().back(), "Delete Track (off)");
    EXPECT_EQ(TrackNames(), "Video 2;");
    Processor().Undo();
    EXPECT_EQ(Snapshot().substr(0, 8), "Video 1:");

    // An empty track goes without a question.
    prompts.Clear();
    ContextMenuAt(*video, CentreOf(*video, Header(*video, Video(1))), "Delete Track");
    EXPECT_TRUE(prompts.Lines().empty());
    EXPECT_EQ(TrackNames(), "Video 1;");
}

TEST_F(TrackListTest, ADraggedHeaderMovesItsTrackWhereItIsDroppedAndNowhereElse) {
    // Added before Attach() and without a command, so the history begins with the first drop.
    sequence->AddVideoTrack(project::VideoTrack::Create(sequence, L"Video 3"));
    Name(Video(2).ID(), "Video 3");
    Attach();
    QSignalSpy valid(video, &TrackListGpxView::SignalValidDrop);
    QSignalSpy invalid(video, &TrackListGpxView::SignalInvalidDrop);
    DragHeader(*video, Header(*video, Video(1)));
    ASSERT_EQ(runner.drags.size(), 1u);
    const QString format = VideoTrackMimeType();
    ASSERT_EQ(runner.drags[0].data.count(format), 1u);
    EXPECT_EQ(runner.drags[0].data[format].size(), 80);
    EXPECT_EQ(runner.drags[0].supported, Qt::MoveAction);
    // Nobody took it: the header is not left highlighted.
    EXPECT_FALSE(Header(*video, Video(1))->HeaderWidget()->IsHighlighted());
    QMimeData data;
    // The bytes recorded from dragging Video 2 serve for all the drops below, so it is Video 2
    // that moves each time.
    data.setData(format, runner.drags[0].data[format]);

    // The other kind's column does not take it.
    EXPECT_FALSE(DropAt(*audio, data, CentreOf(*audio, Header(*audio, Audio(0)))));

    // Onto the third track (above, in the video column): marker at its top-left corner.
    TrackGpxWidget* third = Header(*video, Video(2));
    // Worked out before the drop, because the move rearranges the headers. The signal carries
    // global coordinates, hence the two mappings.
    const QPoint corner =
        video->viewport()->mapToGlobal(video->mapFromScene(third->sceneBoundingRect().topLeft()));
    ASSERT_TRUE(DropAt(*video, data, CentreOf(*video, third)));
    // The view may signal more than once during one drag, so the count has only a lower bound and
    // the first signal is compared.
    ASSERT_GE(valid.size(), 1);
    EXPECT_EQ(valid.first().at(0).toPoint(), corner);
    // Dropped on the header at index 2, the track from index 1 takes that index and Video 3 goes
    // down to 1.
    EXPECT_EQ(TrackNames(), "Video 1;Video 3;Video 2;");
    EXPECT_EQ(History().back(), "Move Track ('Video 2') *");
    Processor().Undo();

    // Onto the first: the bottom-left corner of its header, index 0.
    valid.clear();
    TrackGpxWidget* first = Header(*video, Video(0));
    const QPoint bottom =
        video->viewport()->mapToGlobal(video->mapFromScene(first->sceneBoundingRect().bottomLeft()));
    ASSERT_TRUE(DropAt(*video, data, CentreOf(*video, first)));
    ASSERT_GE(valid.size(), 1);
    EXPECT_EQ(valid.first().at(0).toPoint(), bottom);
    EXPECT_EQ(TrackNames(), "Video 2;Video 1;Video 3;");
    Processor().Undo();

    // Onto its own header: refused, and nothing moves.
    invalid.clear();
    // The entry is accepted, so DropAt() returns true; it is the move over the track's own header
    // that is refused.
    ASSERT_TRUE(DropAt(*video, data, CentreOf(*video, Header(*video, Video(1))), false));
    EXPECT_FALSE(lastMoveAccepted);
    EXPECT_GE(invalid.size(), 1);

    // Into the empty space beyond the last track: moves it to the end.
    ASSERT_TRUE(DropAt(*video, data, QPoint(100, 5)));
    // Not undone, because the next check needs Video 2 to be the last track.
    EXPECT_EQ(TrackNames(), "Video 1;Video 3;Video 2;");
    // ... where hovering with the last track is refused.
    invalid.clear();
    ASSERT_TRUE(DropAt(*video, data, QPoint(100, 5), false));
    EXPECT_FALSE(lastMoveAccepted);
    EXPECT_GE(invalid.size(), 1);
}

TEST_F(TrackListTest, NoHeaderDragStartsWithOneTrackOrWhileANameIsEdited) {
    Attach();
    // Leaves a single audio track, which has nowhere to move to.
    Processor().Push(new RemoveTrackCmd(model, Audio(1).ID()));
    DragHeader(*audio, Header(*audio, Audio(0)));
    EXPECT_TRUE(runner.drags.empty());

    ContextMenuAt(*video, CentreOf(*video, Header(*video, Video(1))), "Rename Track");
    EXPECT_FALSE(Header(*video, Video(1))->NameEdit()->isReadOnly());
    DragHeader(*video, Header(*video, Video(1)));
    EXPECT_TRUE(runner.drags.empty());

    // Deleting the track being renamed ends the rename: the other headers drag again.
    Processor().Push(new InsertTrackCmd(model, project::VideoTrack::Create(sequence, L"Video 3"), 2));
    Processor().Push(new RemoveTrackCmd(model, Video(1).ID()));
    DragHeader(*video, Header(*video, Video(0)));
    EXPECT_EQ(runner.drags.size(), 1u);
}

TEST_F(TrackListTest, APressOutsideTheEditedHeaderOrOnItsLeftStripRevertsTheEdit) {
    Attach();
    for (const bool strip : {false, true}) {
        SCOPED_TRACE(strip);
        TrackGpxWidget* header = Header(*video, Video(0));
        ContextMenuAt(*video, CentreOf(*video, header), "Rename Track");
        header->NameEdit()->setText(QStringLiteral("Typed"));
        const QRectF r = header->sceneBoundingRect();
        // The strip is pressed 10 pixels from the header's left edge at half its height; the other
        // round presses the neighbouring header.
        const QPoint at = strip ? video->mapFromScene(r.topLeft() + QPointF(10, r.height() / 2))
                                : CentreOf(*video, Header(*video, Video(1)));
        kittest::SendMouse(video->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        // Released away from where it was pressed: no button under the press is clicked.
        kittest::SendMouse(video->viewport(), QEvent::MouseButtonRelease, QPoint(100, 5), Qt::NoButton);
        EXPECT_TRUE(header->NameEdit()->isReadOnly());
        // Both the editor and the track must show the old name: the edit is dropped, not
        // committed.
        EXPECT_EQ(header->NameEdit()->text(), "Video 1");
        EXPECT_EQ(Narrow(Video(0).Name()), "Video 1");
    }
}

TEST_F(TrackListTest, EachHeaderChangeIsOneUndoStepAndUndoShowsInTheHeader) {
    Attach();
    TrackGpxWidget* audioHeader = Header(*audio, Audio(0));
    ASSERT_FALSE(Audio(0).IsMuted());
    QTest::mouseClick(audioHeader->StateButton(), Qt::LeftButton);
    EXPECT_TRUE(Audio(0).IsMuted());
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_TRUE(audioHeader->StateButton()->isChecked());
    Processor().Undo();
    EXPECT_FALSE(Audio(0).IsMuted());
    EXPECT_FALSE(audioHeader->StateButton()->isChecked());

    TrackGpxWidget* videoHeader = Header(*video, Video(0));
    // The same button has opposite senses: checked means muted on an audio header, but visible on
    // a video header.
    EXPECT_TRUE(videoHeader->StateButton()->isChecked());
    QTest::mouseClick(videoHeader->StateButton(), Qt::LeftButton);
    EXPECT_FALSE(Video(0).IsVisible());
    Processor().Undo();
    EXPECT_TRUE(videoHeader->StateButton()->isChecked());
    // An undone step still counts in the stack, so it is cleared to make the counts below start at
    // 0.
    Stack().clear();

    // Return without a change pushes nothing; a new name pushes one step.
    common::InLineEdit* name = videoHeader->NameEdit();
    name->StartEditing(common::InLineEdit::Edit | common::InLineEdit::SelectAll);
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(Stack().count(), 0);
    // SelectAll makes the typed keys replace the old name instead of adding to it.
    name->StartEditing(common::InLineEdit::Edit | common::InLineEdit::SelectAll);
    QTest::keyClicks(name, QStringLiteral("New name"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(Narrow(Video(0).Name()), "New name");
    EXPECT_EQ(Stack().count(), 1);
    Processor().Undo();
    EXPECT_EQ(name->CommittedText(), "Video 1");
}

TEST_F(TrackListTest, HeaderClassesDeclareTheirSlotsAndFlyweightCasts) {
    Attach();
    struct Case {
        QObject* header;
        QStringList methods;
        const char* flyweight;
    };
    // Header() returns the base class; static_cast is right here because the audio column holds
    // audio headers and the video column video headers.
    auto* audioHeader = static_cast<AudioTrackGpxWidget*>(Header(*audio, Audio(0)));
    auto* videoHeader = static_cast<VideoTrackGpxWidget*>(Header(*video, Video(0)));
    for (const Case& c :
         {Case{audioHeader, {"SlotMuteChanged()", "SlotNameChanged()"}, "AudioTrackFlyweight"},
          Case{videoHeader, {"SlotVisibilityChanged()", "SlotNameChanged()"}, "VideoTrackFlyweight"}}) {
        const QMetaObject* meta = c.header->metaObject();
        QStringList declared;
        // Starting at methodOffset() leaves out inherited methods. The list is compared in order
        // of declaration, so a signal, slot or invokable method added to either class must be
        // added to its case too.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            declared << QString::fromLatin1(meta->method(i).methodSignature());
        EXPECT_EQ(declared, c.methods);
        // qt_metacast() looks a type up by its name and returns null for one the class does not
        // know, so the flyweight has to be declared to Qt, not just inherited.
        EXPECT_NE(c.header->qt_metacast(c.flyweight), nullptr) << c.flyweight;
    }
}

} // namespace
} // namespace seqtest
