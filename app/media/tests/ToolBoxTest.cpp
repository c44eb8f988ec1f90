// The media panel's tool box on the X server: the drawer's geometry and animation, the header's
// looks, and the drags and drops that its header takes and hands to the content.

#include "MediaTestFixture.h"

#include "WidgetTestSupport.h"

#include <media/MediaImport.h>
#include <media/MediaPanelWidget.h>
#include <media/MediaTransfer.h>
#include <media/MediaTreeWidget.h>
#include <media/ToolBoxWidget.h>

#include <kit/ToolButton.h>

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QUrl>

namespace {

using namespace mediatestkit;

// A content widget that records what its header hands over.
class DropTarget : public QWidget {
    Q_OBJECT

public:
    // Kept only to compare addresses. The event belongs to whoever sent it and may be gone later,
    // so it must not be read through this pointer.
    const QDropEvent* received = nullptr;
    int count = 0;

public slots:
    void SlotItemsDroppedOnHeader(const QDropEvent* event) {
        received = event;
        ++count;
    }
};

// Places a 300 by 400 tool box in a background window and sends it real Qt events. Drags are built
// by the helpers and sent straight to a header, so the answer can be read from the event.
// Expansion takes effect at once, but the drawer's slide and the opening under a resting drag take
// time, so those checks wait.
class ToolBoxTest : public MediaFixture {
protected:
    ToolBoxTest() {
        box = host.Add(new ToolBoxWidget, QPoint(0, 0));
        box->resize(300, 400);
    }
    // Offers both copy and move and proposes move. If copy comes back, the header chose it. The
    // mime data stays the caller's, since a drag event does not own it.
    std::pair<bool, Qt::DropAction> Enter(QWidget* header, QMimeData* data) {
        QDragEnterEvent event(QPoint(50, 10), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                              Qt::NoModifier);
        event.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(header, &event);
        return {event.isAccepted(), event.dropAction()};
    }
    // Builds the payload through the tree's own mime type and writer, so the header meets the same
    // format as in a drag out of the bin.
    std::unique_ptr<QMimeData> TreeDrag() {
        auto data = std::make_unique<QMimeData>();
        data->setData(MediaTreeMimeType(), MediaTransfer::CreateDragData({}, {clip}));
        return data;
    }

    kittest::BackgroundWindow host{QSize(300, 400)};
    ToolBoxWidget* box = nullptr;
};

TEST_F(ToolBoxTest, TwoSectionsAtMostWithTheDrawerAtTheBottomSlidingUp) {
    auto* first = new DropTarget;
    auto* second = new DropTarget;
    box->AddItem(first, "Project Media", document);
    box->AddItem(second, "Drawer", document);
    // Guarded pointers let the test see that the refused content and its extra widget are gone,
    // without the caller deleting them.
    const QPointer<QWidget> third = new DropTarget;
    const QPointer<QWidget> thirdExtra = new QLabel;
    box->AddItem(third, "Third", document, thirdExtra);
    EXPECT_TRUE(third.isNull() && thirdExtra.isNull()) << "a refused section's widgets are deleted";
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_EQ(box->FirstItem()->Header()->TitleLabel()->text(), "PROJECT MEDIA");
    EXPECT_EQ(box->findChildren<ToolBoxWidgetItem*>().size(), 2) << "a third section is refused";
    EXPECT_TRUE(box->FirstItem()->IsExpanded());
    EXPECT_FALSE(box->SecondItem()->IsExpanded());
    // A header is 35 high, so 400 minus 35 puts the closed drawer at 365. It keeps its full height
    // of 365 and hangs below the box, so opening it only moves it up.
    EXPECT_EQ(box->SecondItem()->geometry(), QRect(0, 365, 300, 365));
    EXPECT_TRUE(box->SecondItem()->Header()->ExpandButton()->isVisible());
    EXPECT_FALSE(box->FirstItem()->Header()->ExpandButton()->isVisible());

    // The collapsed drawer's header is grey without a bottom edge; the first one blue.
    const QImage drawer = kittest::Grab(*box->SecondItem()->Header());
    EXPECT_TRUE(kittest::PixelIs(
        drawer, QPoint(150, 5), kittest::Grey(kittest::GreyGradientAt(89, 76, 5, 35)), 3, "drawer-gradient"));
    // White at alpha 38 over grey 89 gives about 89 + 166 * 38 / 255, or 114, clearly lighter than
    // the gradient around it and well beyond the tolerance of 3.
    EXPECT_TRUE(kittest::PixelIs(drawer, QPoint(150, 1),
                                 kittest::Over(kittest::Grey(89), QColor(255, 255, 255, 38)), 3,
                                 "drawer-inner-highlight"));
    const QImage open = kittest::Grab(*box->FirstItem()->Header());
    EXPECT_TRUE(kittest::PixelIs(open, QPoint(150, 2), QColor(64, 127, 255), 3, "open-top"));
    // Row 34 is the last of the header's 35, where the open header has its dark edge.
    EXPECT_TRUE(kittest::PixelIs(open, QPoint(150, 34), QColor(64, 64, 64), 2, "open-bottom-edge"));

    // Opening one section closes the other at once, while the geometry follows by animation and is
    // therefore waited for. The open drawer starts at 35, under the first header, and 35 plus 365
    // fills the 400.
    QTest::mouseClick(box->SecondItem()->Header()->ExpandButton(), Qt::LeftButton);
    EXPECT_TRUE(box->SecondItem()->IsExpanded());
    EXPECT_FALSE(box->FirstItem()->IsExpanded());
    EXPECT_TRUE(
        kittest::WaitFor([&] { return box->SecondItem()->geometry() == QRect(0, 35, 300, 365); }, 2000));
    QTest::mouseDClick(box->SecondItem()->Header(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_TRUE(box->SecondItem()->IsExpanded()) << "double-clicking an open header does nothing";
    // Opening the first section sends the drawer back down, so the box does not end up with both
    // closed.
    QTest::mouseDClick(box->FirstItem()->Header(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_TRUE(box->FirstItem()->IsExpanded());
    EXPECT_TRUE(
        kittest::WaitFor([&] { return box->SecondItem()->geometry() == QRect(0, 365, 300, 365); }, 2000));
}

TEST_F(ToolBoxTest, HeaderRefusesBinItemsWhileGroupedByTypeOrSearchedAndTakesFiles) {
    auto* content = new DropTarget;
    box->AddItem(content, "Project Media", document);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    ToolBoxWidgetHeader* header = box->FirstItem()->Header();
    oxel::project::ProjectMetadata& metadata = project->Metadata();
    auto items = TreeDrag();
    EXPECT_TRUE(Enter(header, items.get()).first);
    EXPECT_TRUE(header->IsDragHovered());
    // The leave event resets the hover, so the next check can tell that a refused drag does not
    // set it.
    QDragLeaveEvent leave;
    QApplication::sendEvent(header, &leave);
    EXPECT_FALSE(header->IsDragHovered());
    // Only the metadata changes and no notice is sent, so the header has to look the mode up when
    // a drag enters.
    metadata.SetIntegerValue(project->ID(), DataFieldMediaPanelGroupMode, oxel::ui::common::GroupByMedia);
    EXPECT_FALSE(Enter(header, items.get()).first);
    EXPECT_FALSE(header->IsDragHovered());
    // Grouping goes back to folders first, which leaves the search flag as the only ground for the
    // next refusal.
    metadata.SetIntegerValue(project->ID(), DataFieldMediaPanelGroupMode, oxel::ui::common::GroupByFolder);
    metadata.SetBooleanValue(project->ID(), DataFieldMediaPanelSearching, true);
    EXPECT_FALSE(Enter(header, items.get()).first);

    // The search flag is still set here, so files are taken under the very condition that refuses
    // bin items. The proposed move comes back as a copy, and the extension in capitals does not
    // matter.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/footage/a.MP4")});
    const auto [accepted, action] = Enter(header, &files);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(action, Qt::CopyAction);

    QDropEvent drop(QPointF(50, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(content->count, 1);
    // The comparison is by address while the event is still alive, so a copy made on the way would
    // fail.
    EXPECT_EQ(content->received, &drop) << "the same event reaches the content";
}

TEST_F(ToolBoxTest, ADragRestingOnACollapsedHeaderOpensItsSection) {
    box->AddItem(new DropTarget, "Project Media", document);
    box->AddItem(new DropTarget, "Drawer", document);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    ToolBoxWidgetHeader* header = box->SecondItem()->Header();
    QSignalSpy expand(header, SIGNAL(SignalExpandThisItem()));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/footage/a.wav")});
    ASSERT_TRUE(Enter(header, &files).first);
    QDragMoveEvent move(QPoint(50, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // Each move restarts the wait. The moves span 1600 in all without opening anything, although
    // no single pause exceeds 400.
    for (int i = 0; i < 4; ++i) {
        QApplication::sendEvent(header, &move);
        QTest::qWait(400);
    }
    EXPECT_EQ(expand.count(), 0) << "a drag that keeps moving";
    // With the 400 already passed since the last move, the drag has now rested for about 1200,
    // which is enough to open the section once.
    QTest::qWait(800);
    EXPECT_EQ(expand.count(), 1);
    // The header only signals; that the section really opens shows that the box acts on it.
    EXPECT_TRUE(kittest::WaitFor([&] { return box->SecondItem()->IsExpanded(); }));
}

} // namespace

#include "ToolBoxTest.moc"
