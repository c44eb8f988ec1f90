// Panel tabs, the tab strip with its ghost gaps and drops, and the tab bar, on the X server with
// the application's real signal hub and a real window-system model.

#include "WidgetTestSupport.h"

#include <docking/AbstractPanel.h>
#include <docking/DockingDrag.h>
#include <docking/Tab.h>
#include <docking/TabBar.h>
#include <docking/TabLayout.h>
#include <docking/TabViewport.h>
#include <docking/TabWidgetStack.h>
#include <docking/WindowSystemModel.h>
#include <kit/Label.h>
#include <kit/PanelToolsWidget.h>
#include <kit/ToolButton.h>
#include <model/SignalSlotController.h>

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace oxel::ui;
using kcore::KtID;

namespace {

// A real AbstractPanel with a random identifier, whose title, type and three permissions are
// chosen per test. The fixed size gives drag pictures something to draw although the panel is not
// shown.
class TestPanel : public AbstractPanel {
public:
    TestPanel(const QString& title, common::PanelType type = common::PanelTypeMedia, bool movable = true,
              bool closable = true, bool floatable = true)
        : AbstractPanel(KtID::Generate(), type, nullptr), m_title(title) {
        SetMovable(movable);
        SetClosable(closable);
        SetFloatable(floatable);
        resize(300, 200);
    }
    QString PanelTitle() const override { return m_title; }
    QWidget* ToolsWidget() const override { return m_tools; }
    QWidget* m_tools = nullptr;

private:
    QString m_title;
};

// The panel notifications (data type 2201) of a model, in order.
struct PanelNotices : WindowSystemModelObserver {
    std::vector<std::pair<int, KtID>> seen;
    void OnDataChanged(const common::CommonModel::Notification& n) override {
        if (n.type == static_cast<common::DataType>(DataTypePanel))
            seen.emplace_back(static_cast<int>(n.field), n.id);
    }
    std::vector<KtID> Ids(int field) const {
        std::vector<KtID> ids;
        for (const auto& [f, id] : seen)
            if (f == field)
                ids.push_back(id);
        return ids;
    }
};

// Records the order of a tab's drag signals.
struct TabSignals {
    std::vector<QString> events;
    // The lambdas capture this and have no context object, so the connections last as long as the
    // tab. The recorder must therefore stay in place, uncopied, and the tab must not emit once the
    // recorder is gone.
    explicit TabSignals(Tab* tab) {
        QObject::connect(tab, &Tab::SignalTabEnableGhost, [this](KtID, QImage image, bool enable) {
            events.push_back(
                QStringLiteral("ghost %1 %2").arg(enable).arg(image.isNull() ? "null" : "image"));
        });
        QObject::connect(tab, &Tab::SignalEnableScreenDropOverlay,
                         [this](bool enable) { events.push_back(QStringLiteral("overlay %1").arg(enable)); });
        QObject::connect(tab, &Tab::SignalTabClicked,
                         [this](KtID) { events.push_back(QStringLiteral("clicked")); });
        QObject::connect(tab, &Tab::SignalShowGhostTab, [this](KtID, bool) { ++actionChanges; });
    }
    // The running drag's changes of its drop action.
    int actionChanges = 0;
};

std::shared_ptr<common::SignalSlotController> Hub() {
    return DockingHub();
}

// A stand-in for the docking container: the bar reads its accepted types and floating state.
struct FakeContainer : QWidget {
    // The bar reads both values as properties by name, so a plain widget can play the container.
    // 4095 has its twelve lowest bits set, which lets through a panel type made of those bits.
    explicit FakeContainer(int mask = 4095, bool undocked = false) {
        setProperty("AcceptedPanelTypes", mask);
        setProperty("IsUndocked", undocked);
    }
};

// A bar with its own container, model and panels, shown in a window.
struct BarFixture {
    QWidget window;
    FakeContainer* container;
    KtID containerId = KtID::Generate();
    TabBar* bar;
    WindowSystemModelPtr model = WindowSystemModel::Create();
    PanelNotices notices;
    std::vector<std::unique_ptr<TestPanel>> panels;

    // Container and bar hang under the window, so showing the window shows them too. The bar is 30
    // high in a container of 60, which leaves an area below it where a drag can be let go without
    // meeting a tab.
    explicit BarFixture(int width = 600, const QPoint& at = QPoint(420, 300), int mask = 4095) {
        window.move(at);
        window.resize(width, 60);
        container = new FakeContainer(mask);
        container->setParent(&window);
        container->setGeometry(0, 0, width, 60);
        bar = new TabBar(containerId, container);
        bar->setGeometry(0, 0, width, 30);
        bar->SetModel(model, {static_cast<common::DataType>(DataTypePanel)});
        notices.SetModel(model);
    }
    // Order matters. This body runs before the members are destroyed, so the bar and its tabs go
    // while model and panels still exist. The container is also a child of the window; deleting it
    // here takes it off the window's list, so it is not deleted twice. The flush then frees what
    // was put off with deleteLater.
    ~BarFixture() {
        bar->SetModel(nullptr);
        delete container;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The fixture owns the panel, and the returned pointer stays valid when the vector grows, as
    // the panels sit behind unique pointers. Container and current flag are set before InsertTab,
    // so the bar meets a panel in its final state. A position of -1 appends.
    TestPanel* Add(const QString& title, int position = -1, bool current = false) {
        panels.push_back(std::make_unique<TestPanel>(title));
        TestPanel* panel = panels.back().get();
        panel->SetContainerId(containerId);
        panel->SetCurrent(current);
        bar->InsertTab(position, panel);
        return panel;
    }
    Tab* TabFor(const TestPanel* panel) const { return bar->TabOf(panel->GetPanelID()); }
    TabLayout* Strip() const { return bar->Strip()->Layout(); }
    void Settle() { QCoreApplication::processEvents(); }
};

// The layout's items as text: "S<width>" for a spacer, "T:<title>" for a tab.
std::string Items(const TabLayout* layout) {
    // Two tabs read "S0 T:ONE S5 T:TWO S0". Titles come out in capitals because they are taken
    // from the tab's label and not from the panel.
    QStringList items;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (IsTabSpacer(widget))
            items << QStringLiteral("S%1").arg(static_cast<TabSpacer*>(widget)->Width());
        else if (IsTab(widget))
            items << QStringLiteral("T:") + static_cast<Tab*>(widget)->TitleLabel()->text();
    }
    return items.join(QLatin1Char(' ')).toStdString();
}

// Builds events the way Qt does: a press names its button and lists it as held, a move names none
// but lists the held one, a release names its button and lists none. The event goes straight to
// the target, so the real pointer plays no part and the handler has finished on return.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButton button) {
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A synthetic drag over a widget: enter, move and drop at the point, with the given source.
struct SyntheticDrag {
    QMimeData mime;
    // An event made by hand has no running QDrag behind it, so the source that the handlers ask
    // for has to be planted. The destructor takes it away again; otherwise a later drag in the
    // same process would be told a stale source.
    explicit SyntheticDrag(QObject* source, const QByteArray& payload, const QImage& image = QImage()) {
        mime.setData(TabMimeType(), payload);
        if (!image.isNull())
            mime.setImageData(image);
        SetDragSourceForTesting(source, true);
    }
    ~SyntheticDrag() { SetDragSourceForTesting(nullptr, false); }
    // Has to come first: Qt passes a later move or drop on to the widget that accepted the enter.
    // The result tells whether the point was taken as a drop place.
    bool Enter(QWidget* target, const QPoint& at) {
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        return enter.isAccepted();
    }
    void Move(QWidget* target, const QPoint& at) {
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
    bool Drop(QWidget* target, const QPoint& at) {
        QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
};

} // namespace

// ---- The tab -----------------------------------------------------------------------------------

TEST(DockingTab, ShowsTheTitleInCapitalsWithinItsWidth) {
    struct Case {
        QString title;
        bool closable;
    };
    for (const Case& c :
         {Case{QStringLiteral("Media"), true}, Case{QStringLiteral("Viewer"), false},
          Case{QStringLiteral("A very long panel title that cannot fit in two hundred pixels"), true}}) {
        SCOPED_TRACE(c.title.toStdString());
        TestPanel panel(c.title, common::PanelTypeMedia, true, c.closable);
        QWidget strip;
        Tab tab(&panel, &strip);
        EXPECT_EQ(tab.TitleLabel()->text(), c.title.toUpper());
        EXPECT_EQ(tab.height(), 25);
        // A label gets its size hint but no more than its maximum, so the expected widths are
        // worked out from the smaller of the two. That is what keeps the long title within 200.
        const int titleWidth =
            tab.TitleLabel()->sizeHint().boundedTo(tab.TitleLabel()->maximumSize()).width();
        EXPECT_LE(titleWidth, 200);
        // With a close button the width is 15 + title + 5 + 16 + 6, without one 15 + title + 15. A
        // title of 60 thus gives 102 or 90.
        EXPECT_EQ(tab.sizeHint().width(), c.closable ? 15 + titleWidth + 5 + 16 + 6 : 15 + titleWidth + 15);
        EXPECT_EQ(tab.CloseButton()->isVisibleTo(&tab), c.closable);
        EXPECT_EQ(qstrcmp(tab.metaObject()->className(), "oxel::ui::Tab"), 0);
    }
}

TEST(DockingTab, PressesActivateAndOnlyALeftPressOnAMovablePanelArmsADrag) {
    // A press that the tab ignores travels to its parent, so this counter separates presses the
    // tab keeps from those it leaves to the bar.
    struct Recorder : QWidget {
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    };
    for (const bool movable : {true, false}) {
        SCOPED_TRACE(movable ? "movable" : "fixed");
        TestPanel panel(QStringLiteral("Media"), common::PanelTypeMedia, movable);
        Recorder parent;
        auto* tab = new Tab(&panel, &parent);
        QSignalSpy clicked(tab, &Tab::SignalTabClicked);
        QSignalSpy ghost(tab, &Tab::SignalTabEnableGhost);

        SendMouse(tab, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton);
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_EQ(parent.presses, 1) << "a right press goes on to the bar";
        SendMouse(tab, QEvent::MouseMove, QPoint(40, 10), Qt::RightButton);
        SendMouse(tab, QEvent::MouseButtonRelease, QPoint(40, 10), Qt::RightButton);

        SendMouse(tab, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
        EXPECT_EQ(clicked.count(), 2);
        ASSERT_EQ(clicked.last().at(0).value<KtID>(), panel.GetPanelID());
        // One press is already counted, the right one. A left press on a movable panel is kept by
        // the tab, since it may turn into a drag, so the count stays 1; on a fixed panel it goes
        // on to the parent and makes 2.
        EXPECT_EQ(parent.presses, movable ? 1 : 2);
        // Exactly the start-drag distance is not enough.
        SendMouse(tab, QEvent::MouseMove, QPoint(13, 12), Qt::LeftButton);
        // From (10, 10) to (13, 12) is 3 + 2 = 5 in Manhattan length. The drag tests below move by
        // 6 and do start one.
        EXPECT_EQ(ghost.count(), 0);
        SendMouse(tab, QEvent::MouseButtonRelease, QPoint(13, 12), Qt::LeftButton);
    }
}

TEST(DockingTab, CloseAndFloatEmitOnceAndThenTheTabFallsSilent) {
    TestPanel panel(QStringLiteral("Media"));
    QWidget strip;
    auto* tab = new Tab(&panel, &strip);
    QSignalSpy closed(tab, &Tab::SignalClosePanel);
    QSignalSpy floated(tab, &Tab::SignalUndockPanel);
    QSignalSpy clicked(tab, &Tab::SignalTabClicked);
    tab->CloseButton()->click();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.first().at(0).value<KtID>(), panel.GetPanelID());
    // The tab has sent its request and its panel is on the way out, so a second click, the float
    // action and a press must all stay without effect.
    tab->CloseButton()->click();
    tab->FloatAction()->trigger();
    SendMouse(tab, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(floated.count(), 0);
    EXPECT_EQ(clicked.count(), 0);

    TestPanel floatable(QStringLiteral("Viewer"));
    auto* other = new Tab(&floatable, &strip);
    QSignalSpy otherFloated(other, &Tab::SignalUndockPanel);
    other->FloatAction()->trigger();
    ASSERT_EQ(otherFloated.count(), 1);
    EXPECT_EQ(otherFloated.first().at(0).value<KtID>(), floatable.GetPanelID());
    EXPECT_EQ(other->ContextMenu()->actions().size(), 1);
    EXPECT_EQ(other->FloatAction()->text(), QStringLiteral("Float panel"));

    // A panel that cannot float offers no menu: the event goes on.
    TestPanel fixed(QStringLiteral("Text"), common::PanelTypeText, true, true, false);
    auto* plain = new Tab(&fixed, &strip);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), plain->mapToGlobal(QPoint(5, 5)));
    // A context menu event starts out accepted, so the flag is cleared first. After that, an
    // accepted event means that a handler took it.
    menu.ignore();
    QApplication::sendEvent(plain, &menu);
    EXPECT_FALSE(menu.isAccepted());
}

TEST(DockingTab, PayloadOutlineAndDragPictureAreExact) {
    const KtID id(std::string("0123abcd-4567-89ef-0123-456789abcdef"));
    const QByteArray data = WriteTabDragData(id, 117, 32);
    // A string length of 4 bytes (0x48 = 72), 36 identifier characters at 2 bytes each, then width
    // and panel type at 4 bytes each: 4 + 72 + 4 + 4 = 84. Numbers are big-endian, so 117 reads
    // 00000075 and 32 reads 00000020.
    ASSERT_EQ(data.size(), 84);
    EXPECT_EQ(data.left(4), QByteArray::fromHex("00000048"));
    EXPECT_EQ(data.mid(4, 4), QByteArray::fromHex("00300031")); // "01" in UTF-16
    EXPECT_EQ(data.mid(76, 4), QByteArray::fromHex("00000075"));
    EXPECT_EQ(data.right(4), QByteArray::fromHex("00000020"));
    QMimeData mime;
    mime.setData(TabMimeType(), data);
    const auto read = ReadTabDragData(&mime);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->sourceContainerId, id);
    EXPECT_EQ(read->width, 117);
    EXPECT_EQ(read->panelType, 32);
    EXPECT_EQ(TabMimeType(), QStringLiteral("application/oxel-tab-lorvex"));
    EXPECT_EQ(ContainerMimeType(), QStringLiteral("application/oxel-container-lorvex"));

    // Not an identifier, or a stream cut short: nothing to act on.
    for (const QByteArray& bad :
         {WriteTabDragData(KtID(), 1, 1).replace(8, 2, QByteArray("\0x", 2)), data.left(80), QByteArray()}) {
        // The first payload has an "x" written at byte 8, the third character of the identifier;
        // the second stops after 80 bytes, before the panel type; the third is empty. In all three
        // cases the reader returns no value rather than a half-filled one.
        QMimeData broken;
        broken.setData(TabMimeType(), bad);
        EXPECT_FALSE(ReadTabDragData(&broken).has_value());
    }
    QMimeData container;
    container.setData(ContainerMimeType(), WriteContainerDragData(id));
    EXPECT_EQ(ReadContainerDragData(&container), id);

    const QImage outline = Tab::OutlineImage(QSize(40, 25));
    EXPECT_EQ(outline.pixelColor(0, 0), QColor(255, 255, 255, 255));
    EXPECT_EQ(outline.pixelColor(39, 24), QColor(255, 255, 255, 255));
    EXPECT_EQ(outline.pixelColor(1, 1).alpha(), 51);
    // (4, 10) and (35, 20) lie 4 pixels in from the left and the right side of an image 40 wide.
    // Alpha is 255 on the rim, 51 just inside it, 21 at these points and 0 in the middle, so the
    // outline fades inwards.
    EXPECT_EQ(outline.pixelColor(4, 10).alpha(), 21);
    EXPECT_EQ(outline.pixelColor(35, 20).alpha(), 21);
    EXPECT_EQ(outline.pixelColor(20, 12).alpha(), 0);

    // A panel larger than the mask is cut to 512 x 512; the picture fades to nothing at the corner.
    TestPanel big(QStringLiteral("Viewer"));
    big.resize(700, 600);
    QWidget strip;
    Tab tab(&big, &strip);
    tab.resize(80, 25);
    const QImage picture = tab.DragPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(512, 512));
    // The tab is 80 wide, so x = 100 lies beside it in the picture. Opacity is about half here,
    // falls to 56 at (400, 10) and reaches 0 in the far corner; the tolerance of 1 allows for
    // rounding.
    EXPECT_NEAR(picture.pixelColor(100, 2).alpha(), 128, 1);
    EXPECT_TRUE(kittest::CloseTo(picture.pixelColor(100, 2), QColor(64, 64, 64, 128), 2))
        << kittest::Describe(picture.pixelColor(100, 2));
    EXPECT_EQ(picture.pixelColor(511, 511).alpha(), 0);
    EXPECT_NEAR(picture.pixelColor(400, 10).alpha(), 56, 1);
}

TEST(DockingTab, ADragThatNobodyTakesEndsTheGhostAndBlocksUntilTheNextPress) {
    BarFixture f;
    TestPanel* panel = f.Add(QStringLiteral("Media"));
    ASSERT_TRUE(kittest::ShowExposed(f.window));
    Tab* tab = f.TabFor(panel);
    TabSignals order(tab);
    QWindow* window = f.window.windowHandle();
    // The tab begins 5 below the window's top, so the point is at y = 5 + 10 + 45 = 60. The window
    // is 60 high, rows 0 to 59, which puts the release just outside it.
    const QPoint outside = tab->mapTo(&f.window, QPoint(10, 10)) + QPoint(0, 45);
    // The drag runs its own loop; the pointer moves off every target and lets go there.
    QTimer::singleShot(100, [&] { QTest::mouseMove(window, outside); });
    // Both timers have to be set before the drag begins, since the mouse move that starts it does
    // not return until the button is let go.
    QTimer::singleShot(200, [&] { QTest::mouseRelease(window, Qt::LeftButton, {}, outside); });
    SendMouse(tab, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    order.events.clear();
    SendMouse(tab, QEvent::MouseMove, QPoint(16, 10), Qt::LeftButton);
    // Signals come in pairs: ghost and overlay go on when the drag starts and off in the same
    // order when it ends. The closing ghost signal carries a null image.
    const std::vector<QString> expected = {QStringLiteral("ghost 1 image"), QStringLiteral("overlay 1"),
                                           QStringLiteral("ghost 0 null"), QStringLiteral("overlay 0")};
    EXPECT_EQ(order.events, expected);
    EXPECT_FALSE(tab->WidgetPixmap().isNull());
    EXPECT_EQ(f.notices.Ids(FieldDockingDragStart).size(), 1u);
    EXPECT_EQ(f.notices.Ids(FieldDockingDragEnd).size(), 1u);
    // Qt starts a drag from the action the process's last drag ended with: after a drop taken
    // elsewhere, leaving every target is a change of action, and that ends the ghost gaps too.
    EXPECT_LE(order.actionChanges, 1);
    const std::vector<KtID> ghostEnds = f.notices.Ids(FieldGhostTabsEnd);
    // One notice comes from the end of the drag and one more from each change of action: 1 in
    // total without a change, 2 with one.
    ASSERT_EQ(ghostEnds.size(), 1u + std::size_t(order.actionChanges));
    for (const KtID& id : ghostEnds)
        EXPECT_EQ(id, panel->GetPanelID());
    EXPECT_FALSE(tab->IsGhost());

    // The same press starts nothing more.
    order.events.clear();
    SendMouse(tab, QEvent::MouseMove, QPoint(40, 10), Qt::LeftButton);
    EXPECT_TRUE(order.events.empty());
    SendMouse(tab, QEvent::MouseButtonRelease, QPoint(40, 10), Qt::LeftButton);
}

// ---- The strip -----------------------------------------------------------------------------------

TEST(DockingStrip, KeepsSpacersBetweenTabsAndMovesTabs) {
    BarFixture f;
    TestPanel* one = f.Add(QStringLiteral("one"));
    // Tabs sit at odd item indexes and spacers at even ones, so n tabs make 2n + 1 items. The
    // outer spacers have no width, the inner ones are 5 wide.
    EXPECT_EQ(Items(f.Strip()), "S0 T:ONE S0");
    TestPanel* two = f.Add(QStringLiteral("two"));
    TestPanel* three = f.Add(QStringLiteral("three"));
    EXPECT_EQ(Items(f.Strip()), "S0 T:ONE S5 T:TWO S5 T:THREE S0");
    EXPECT_EQ(f.bar->PanelIds(), (QList<KtID>{one->GetPanelID(), two->GetPanelID(), three->GetPanelID()}));
    f.Add(QStringLiteral("zero"), 0);
    EXPECT_EQ(Items(f.Strip()), "S0 T:ZERO S5 T:ONE S5 T:TWO S5 T:THREE S0");
    f.bar->RemoveTab(f.panels.back()->GetPanelID());
    EXPECT_EQ(Items(f.Strip()), "S0 T:ONE S5 T:TWO S5 T:THREE S0");

    ASSERT_TRUE(kittest::ShowExposed(f.window)); // beside a tab means beside its visible spacers
    TabLayout* strip = f.Strip();
    const KtID first = f.TabFor(one)->TabId();
    // The spacers touching the tab leave the order as it is.
    for (const int spacer : {0, 2}) {
        strip->MoveTab(static_cast<TabSpacer*>(strip->itemAt(spacer)->widget())->SpacerId(), first);
        EXPECT_EQ(Items(strip), "S0 T:ONE S5 T:TWO S5 T:THREE S0");
    }
    // Three tabs make items 0 to 6, so item 6 is the closing spacer and the tab goes last.
    strip->MoveTab(static_cast<TabSpacer*>(strip->itemAt(6)->widget())->SpacerId(), first);
    EXPECT_EQ(Items(strip), "S0 T:TWO S5 T:THREE S5 T:ONE S0");
    strip->MoveTabBeside(f.TabFor(two)->TabId(), first, true);
    EXPECT_EQ(Items(strip), "S0 T:ONE S5 T:TWO S5 T:THREE S0");
}

TEST(DockingStrip, GhostGapsOpenWhereTheTabWouldLand) {
    BarFixture f;
    TestPanel* one = f.Add(QStringLiteral("one"));
    TestPanel* two = f.Add(QStringLiteral("two"));
    TestPanel* three = f.Add(QStringLiteral("three"));
    TabLayout* strip = f.Strip();
    const QImage image = Tab::OutlineImage(QSize(40, 25));
    const KtID stranger = KtID::Generate(); // a tab of another bar
    struct Case {
        const char* name;
        KtID dragged;
        TestPanel* target;
        bool before;
        std::string expected;
    };
    // A gap adds the tab's width of 40 plus a spacing of 5 to the spacer it opens: 0 + 45 at an
    // end, 5 + 45 = 50 between tabs. In the fourth case the dragged tab would land where it
    // already is, so nothing opens.
    const std::vector<Case> cases = {
        {"before the first", stranger, one, true, "S45 T:ONE S5 T:TWO S5 T:THREE S0"},
        {"after the last", stranger, three, false, "S0 T:ONE S5 T:TWO S5 T:THREE S45"},
        {"between", stranger, two, false, "S0 T:ONE S5 T:TWO S50 T:THREE S0"},
        {"left half of the right neighbour", f.TabFor(one)->TabId(), two, true,
         "S0 T:ONE S5 T:TWO S5 T:THREE S0"},
        {"right half of the right neighbour", f.TabFor(one)->TabId(), two, false,
         "S0 T:ONE S5 T:TWO S50 T:THREE S0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called again with no clearing in between: each call closes the gap of the one before, or
        // the expected texts would show two gaps.
        strip->ShowGhost(c.dragged, f.TabFor(c.target)->TabId(), c.before, 40, image);
        EXPECT_EQ(Items(strip), c.expected);
    }
    strip->ShowGhost(stranger, f.TabFor(one)->TabId(), true, 40, image);
    auto* gap = static_cast<TabSpacer*>(strip->itemAt(0)->widget());
    EXPECT_TRUE(gap->ShowsGhost());
    // The gap is 45 wide and the outline 40. At the left end the outline starts at 0 and the spare
    // 5 lie to its right, against the first tab. At the right end it starts at 5, so the space
    // again lies between tab and outline.
    EXPECT_EQ(gap->GhostOffset(), 0);
    strip->ShowGhost(stranger, f.TabFor(three)->TabId(), false, 40, image);
    EXPECT_EQ(static_cast<TabSpacer*>(strip->itemAt(6)->widget())->GhostOffset(), 5);
    EXPECT_FALSE(gap->ShowsGhost());

    // The ghost gaps end when the model says so.
    f.model->NotifyDataChanged(static_cast<common::DataType>(DataTypePanel), KtID(),
                               static_cast<common::DataField>(FieldGhostTabsEnd), 1, QVariant());
    EXPECT_EQ(Items(strip), "S0 T:ONE S5 T:TWO S5 T:THREE S0");
}

TEST(DockingStrip, DropsMoveWithinTheStripOrAskTheHubToMoveThePanel) {
    BarFixture source(600, QPoint(420, 300));
    BarFixture target(600, QPoint(420, 420));
    TestPanel* a = source.Add(QStringLiteral("a"));
    source.Add(QStringLiteral("b"));
    TestPanel* x = target.Add(QStringLiteral("x"));
    TestPanel* y = target.Add(QStringLiteral("y"));
    ASSERT_TRUE(kittest::ShowExposed(source.window));
    ASSERT_TRUE(kittest::ShowExposed(target.window));
    Tab* dragged = source.TabFor(a);
    // Carries what a target needs to know: the container the tab comes from, the tab's width for
    // the gap, and the panel type for the acceptance check.
    const QByteArray payload = WriteTabDragData(source.containerId, dragged->width(), common::PanelTypeMedia);
    QSignalSpy removed(Hub().get(), &common::SignalSlotController::SignalRemovePanel);
    QSignalSpy inserted(Hub().get(), &common::SignalSlotController::SignalInsertPanel);
    std::vector<QString> order;
    QObject listening; // ends the connections with the test
    QObject::connect(Hub().get(), &common::SignalSlotController::SignalRemovePanel, &listening,
                     [&] { order.push_back("remove"); });
    QObject::connect(Hub().get(), &common::SignalSlotController::SignalInsertPanel, &listening,
                     [&] { order.push_back("insert"); });

    {
        // Within its own strip: onto the last spacer, no hub involved.
        SyntheticDrag drag(dragged, payload);
        QWidget* last = source.Strip()->itemAt(source.Strip()->count() - 1)->widget();
        ASSERT_TRUE(drag.Enter(last, QPoint(0, 5)));
        EXPECT_TRUE(drag.Drop(last, QPoint(0, 5)));
        EXPECT_EQ(Items(source.Strip()), "S0 T:B S5 T:A S0");
        EXPECT_EQ(removed.count(), 0);
    }
    {
        // Onto the right half of another bar's first tab: the panel goes beside it.
        SyntheticDrag drag(dragged, payload, Tab::OutlineImage(dragged->size()));
        Tab* hovered = target.TabFor(x);
        const QPoint right(hovered->width() - 3, 5);
        ASSERT_TRUE(drag.Enter(hovered, right));
        drag.Move(hovered, right);
        // The spacer grows from 5 by the tab's width plus another 5, hence width + 10: a tab of 60
        // makes S70.
        EXPECT_EQ(Items(target.Strip()), "S0 T:X S" + std::to_string(dragged->width() + 10) + " T:Y S0");
        EXPECT_TRUE(drag.Drop(hovered, right));
        ASSERT_EQ(removed.count(), 1);
        ASSERT_EQ(inserted.count(), 1);
        EXPECT_EQ(removed.first().at(0).value<KtID>(), source.containerId);
        EXPECT_EQ(removed.first().at(1).value<AbstractPanel*>(), a);
        // Positions count layout items, not tabs. In "S0 T:X S5 T:Y S0" the spacer after X is item
        // 2, and the closing one, expected in the next block, is item 4. The signals alone move
        // nothing, so that block still finds two tabs in the target.
        EXPECT_EQ(inserted.first().at(0).toInt(), 2);
        EXPECT_EQ(inserted.first().at(1).value<KtID>(), target.containerId);
        // The panel has to leave its old container before the new one gets it, so the order of the
        // two signals matters as much as their number.
        EXPECT_EQ(order, (std::vector<QString>{"remove", "insert"}));
    }
    {
        // Onto the other strip's empty area: last place. Onto its own strip's area: refused.
        SyntheticDrag drag(dragged, payload);
        TabViewport* area = target.bar->Strip();
        ASSERT_TRUE(drag.Enter(area, QPoint(area->width() - 2, 5)));
        EXPECT_TRUE(drag.Drop(area, QPoint(area->width() - 2, 5)));
        EXPECT_EQ(inserted.last().at(0).toInt(), 4);
        EXPECT_FALSE(drag.Enter(source.bar->Strip(), QPoint(source.bar->Strip()->width() - 2, 5)));
    }
    {
        // A payload whose identifier is no identifier does nothing.
        QByteArray broken = payload;
        // Bytes 0 to 3 hold the length, so bytes 6 and 7 are the identifier's second character.
        // Length and layout of the payload stay intact, which means that the identifier itself has
        // to be checked and not just the size.
        broken[6] = 0x00;
        broken[7] = 0x21; // "!"
        SyntheticDrag drag(dragged, broken);
        EXPECT_FALSE(drag.Enter(target.TabFor(y), QPoint(5, 5)));
        EXPECT_FALSE(drag.Drop(target.TabFor(y), QPoint(5, 5)));
        EXPECT_EQ(removed.count(), 2);
    }
}

TEST(DockingStrip, ScrollArrowsTakeTabsToTheEnds) {
    BarFixture f;
    TestPanel* one = f.Add(QStringLiteral("one"));
    TestPanel* two = f.Add(QStringLiteral("two"));
    TestPanel* three = f.Add(QStringLiteral("three"));
    QSignalSpy removed(Hub().get(), &common::SignalSlotController::SignalRemovePanel);
    QSignalSpy inserted(Hub().get(), &common::SignalSlotController::SignalInsertPanel);
    Tab* first = f.TabFor(one);
    first->SetGhost(true);
    // This tab is already where the left arrow would take it, so no move is requested. The drop
    // still has to end the ghost state, or the tab would go on as a ghost.
    f.bar->Strip()->DropOnScrollButton(first, true, f.containerId);
    EXPECT_FALSE(first->IsGhost());
    EXPECT_EQ(removed.count(), 0);

    f.bar->Strip()->DropOnScrollButton(f.TabFor(two), true, f.containerId);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.last().at(0).toInt(), 0);
    // The right arrow appends, whatever the strip looks like after the tab has left it.
    f.bar->Strip()->DropOnScrollButton(first, false, f.containerId);
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted.last().at(0).toInt(), -1);
    EXPECT_EQ(removed.count(), 2);
    f.bar->Strip()->DropOnScrollButton(f.TabFor(three), false, f.containerId);
    EXPECT_EQ(inserted.count(), 2) << "the last tab onto the right arrow stays";

    // The arrows pass through the bar's filter with the same rules as the strip.
    SyntheticDrag drag(f.TabFor(two), WriteTabDragData(f.containerId, 40, common::PanelTypeMedia));
    // The arrow stays hidden while the tabs fit, so it is shown by hand. The requests above moved
    // nothing in the strip, so this tab is still second and the left arrow has a move to ask for.
    f.bar->LeftButton()->show();
    ASSERT_TRUE(drag.Enter(f.bar->LeftButton(), QPoint(3, 3)));
    EXPECT_TRUE(drag.Drop(f.bar->LeftButton(), QPoint(3, 3)));
    EXPECT_EQ(inserted.count(), 3);
}

// ---- The bar -------------------------------------------------------------------------------------

TEST(DockingTabBar, IsBuiltToItsMeasures) {
    BarFixture f;
    ASSERT_TRUE(kittest::ShowExposed(f.window));
    EXPECT_EQ(f.bar->height(), 30);
    EXPECT_EQ(f.bar->ScrollArea()->height(), 25);
    // 5 above plus 25 for the strip make the bar's 30. That top margin is the stripe where later
    // tests press on the empty bar and probe its colour.
    EXPECT_EQ(f.bar->layout()->contentsMargins(), QMargins(0, 5, 0, 0));
    // The last child is the topmost one in Qt. The check is repeated after a tab is added, because
    // a new child could otherwise end up above the overlay.
    EXPECT_EQ(f.bar->children().last(), f.bar->Overlay());
    f.Add(QStringLiteral("one"));
    EXPECT_EQ(f.bar->children().last(), f.bar->Overlay());
    EXPECT_EQ(f.bar->LeftButton()->minimumSize(), QSize(16, 25));
    EXPECT_EQ(f.bar->RightButton()->maximumSize(), QSize(16, 25));
    EXPECT_EQ(f.bar->Overlay()->size(), f.bar->size());
    EXPECT_EQ(f.bar->ContextMenu()->actions().first()->text(), QStringLiteral("Float container"));
}

TEST(DockingTabBar, OffersItsMenuOnlyInADockedContainer) {
    {
        // The menu's first entry floats the container, which an undocked one already does, so the
        // event is left alone. The plain parent below, which lacks the properties, is treated the
        // same way.
        FakeContainer floating(4095, true);
        TabBar bar(KtID::Generate(), &floating);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), bar.mapToGlobal(QPoint(5, 5)));
        menu.ignore();
        QApplication::sendEvent(&bar, &menu);
        EXPECT_FALSE(menu.isAccepted());
    }
    QWidget plain;
    TabBar loose(KtID::Generate(), &plain);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), loose.mapToGlobal(QPoint(5, 5)));
    menu.ignore();
    QApplication::sendEvent(&loose, &menu);
    EXPECT_FALSE(menu.isAccepted());

    // A docked container's bar opens its menu; closing it at once ends the run.
    FakeContainer docked(4095, false);
    TabBar bar(KtID::Generate(), &docked);
    // Opening the menu runs a loop of its own and blocks sendEvent, so the timer that closes it
    // has to be set first.
    QTimer::singleShot(100, [&] { bar.ContextMenu()->close(); });
    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), bar.mapToGlobal(QPoint(5, 5)));
    open.ignore();
    QApplication::sendEvent(&bar, &open);
    EXPECT_TRUE(open.isAccepted());
}

TEST(DockingTabBar, RemovingTheCurrentTabActivatesItsNeighbour) {
    struct Case {
        const char* name;
        int tabs;
        int current;
        int expected; // -1: none
    };
    // The right neighbour takes over: with panel 1 gone it is panel 2. At the end of the strip the
    // left one does. With a single tab, or when the removed tab was not current, no panel is
    // activated.
    for (const Case& c : {Case{"middle", 3, 1, 2}, Case{"last", 3, 2, 1}, Case{"only", 1, 0, -1},
                          Case{"not current", 3, -1, -1}}) {
        SCOPED_TRACE(c.name);
        BarFixture f;
        std::vector<TestPanel*> panels;
        for (int i = 0; i < c.tabs; ++i)
            panels.push_back(f.Add(QStringLiteral("p%1").arg(i), -1, i == c.current));
        f.notices.seen.clear();
        f.bar->RemoveTab(panels[static_cast<size_t>(c.current < 0 ? 0 : c.current)]->GetPanelID());
        const auto active = f.notices.Ids(FieldPanelActive);
        if (c.expected < 0) {
            EXPECT_TRUE(active.empty());
        } else {
            ASSERT_EQ(active.size(), 1u);
            EXPECT_EQ(active[0], panels[static_cast<size_t>(c.expected)]->GetPanelID());
        }
        EXPECT_EQ(f.bar->PanelIds().size(), c.tabs - 1);
    }
}

TEST(DockingTabBar, TurnsTabRequestsIntoHubSignalsAndNotifications) {
    BarFixture f;
    TestPanel* one = f.Add(QStringLiteral("one"));
    TestPanel* two = f.Add(QStringLiteral("two"));
    QSignalSpy undocked(Hub().get(), &common::SignalSlotController::SignalUndockPanel);
    QSignalSpy closed(Hub().get(), &common::SignalSlotController::SignalClosePanel);
    QSignalSpy undockedContainer(Hub().get(), &common::SignalSlotController::SignalUndockContainer);
    // Starting at -1 tells a listener that did not run from one that found no tabs.
    int tabsWhenUndocked = -1;
    QObject listening;
    QObject::connect(Hub().get(), &common::SignalSlotController::SignalUndockPanel, &listening,
                     [&] { tabsWhenUndocked = static_cast<int>(f.bar->PanelIds().size()); });

    f.TabFor(one)->FloatAction()->trigger();
    ASSERT_EQ(undocked.count(), 1);
    EXPECT_EQ(undocked.first().at(0).value<KtID>(), one->GetPanelID());
    EXPECT_EQ(tabsWhenUndocked, 1) << "the tab is gone before the hub hears of it";

    f.TabFor(two)->CloseButton()->click();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.first().at(0).value<KtID>(), two->GetPanelID());

    f.bar->ContextMenu()->actions().first()->trigger();
    ASSERT_EQ(undockedContainer.count(), 1);
    EXPECT_EQ(undockedContainer.first().at(0).value<KtID>(), f.containerId);

    f.notices.seen.clear();
    f.bar->SlotEnableScreenDropOverlay(true);
    f.bar->SlotEnableScreenDropOverlay(false);
    ASSERT_EQ(f.notices.seen.size(), 2u);
    EXPECT_EQ(f.notices.seen[0].first, FieldDockingDragStart);
    EXPECT_FALSE(f.notices.seen[0].second.IsNull());
    EXPECT_EQ(f.notices.seen[1].first, FieldDockingDragEnd);
    EXPECT_NE(f.notices.seen[0].second, f.notices.seen[1].second);
}

TEST(DockingTabBar, FollowsTheActivePanelAndPaintsItsColours) {
    BarFixture f;
    BarFixture other(600, QPoint(420, 420));
    TestPanel* one = f.Add(QStringLiteral("one"));
    TestPanel* two = f.Add(QStringLiteral("two"), -1, true);
    // Moves the second bar onto the first bar's model, so both hear the same notifications and it
    // can be seen that one press colours one bar and leaves the other.
    other.bar->SetModel(f.model, {static_cast<common::DataType>(DataTypePanel)});
    ASSERT_TRUE(kittest::ShowExposed(f.window));
    EXPECT_EQ(f.bar->CurrentTabPanelId(), two->GetPanelID());

    // A left press on the empty area activates the current panel; a right one goes on.
    const QPoint empty(f.bar->width() - 5, 2);
    f.notices.seen.clear();
    SendMouse(f.bar, QEvent::MouseButtonPress, empty, Qt::LeftButton);
    SendMouse(f.bar, QEvent::MouseButtonRelease, empty, Qt::LeftButton);
    ASSERT_EQ(f.notices.Ids(FieldPanelActive), (std::vector<KtID>{two->GetPanelID()}));
    EXPECT_TRUE(f.bar->IsActiveContainer());
    EXPECT_FALSE(other.bar->IsActiveContainer());
    // (2, 2) lies in the 5-pixel margin above the tabs, where no child covers the bar's own
    // background.
    EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*f.bar), QPoint(2, 2), QColor(64, 127, 255), 0, "active-bar"));

    // Built by hand instead of through SendMouse, as the test has to read afterwards whether the
    // event was accepted.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(empty), QPointF(f.bar->mapToGlobal(empty)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(f.bar, &right);
    EXPECT_FALSE(right.isAccepted());

    // Activating a panel of another bar moves the colour there.
    f.model->NotifyDataChanged(static_cast<common::DataType>(DataTypePanel), KtID::Generate(),
                               static_cast<common::DataField>(FieldPanelActive), 1, QVariant());
    EXPECT_FALSE(f.bar->IsActiveContainer());
    EXPECT_TRUE(kittest::PixelIs(kittest::Grab(*f.bar), QPoint(2, 2), QColor(64, 64, 64), 0, "inactive-bar"));
    f.model->NotifyDataChanged(static_cast<common::DataType>(DataTypePanel), one->GetPanelID(),
                               static_cast<common::DataField>(FieldPanelCurrent), 1, QVariant());
    EXPECT_TRUE(f.TabFor(one)->IsCurrent());
    EXPECT_FALSE(f.TabFor(two)->IsCurrent());
    EXPECT_TRUE(
        kittest::PixelIs(kittest::Grab(*f.TabFor(one)), QPoint(3, 3), QColor(89, 89, 89), 0, "current-tab"));
    EXPECT_TRUE(
        kittest::PixelIs(kittest::Grab(*f.TabFor(two)), QPoint(3, 3), QColor(51, 51, 51), 0, "other-tab"));

    // The overlay marks the zones 0, 1 and 3 only.
    f.bar->SlotSetOverlayZone(1);
    const QImage marked = kittest::Grab(*f.bar);
    EXPECT_TRUE(
        kittest::PixelIs(marked, QPoint(f.bar->width() - 3, 15), QColor(29, 206, 29), 0, "zone-right"));
    f.bar->SlotSetOverlayZone(2);
    EXPECT_FALSE(
        kittest::CloseTo(kittest::Grab(*f.bar).pixelColor(f.bar->width() / 2, 28), QColor(29, 206, 29), 0));
}

TEST(DockingTabBar, ShowsScrollArrowsOnlyWhenTheTabsDoNotFit) {
    BarFixture f(700);
    for (int i = 0; i < 5; ++i)
        f.Add(QStringLiteral("panel number %1").arg(i), -1, i == 0);
    ASSERT_TRUE(kittest::ShowExposed(f.window));
    // Measured rather than written down, because the tabs' widths depend on their title text and
    // its font. With 200 to spare the arrows hide; at exactly the minimum they appear.
    const int stripMinimum = f.Strip()->minimumSize().width();
    f.bar->resize(stripMinimum + 200, 30);
    EXPECT_TRUE(kittest::WaitFor([&] { return !f.bar->LeftButton()->isVisible(); }));
    EXPECT_FALSE(f.bar->RightButton()->isVisible());
    f.bar->resize(stripMinimum, 30);
    // Arrows appear and vanish through layout and event handling after the resize, so the test
    // waits for the state instead of checking at once.
    ASSERT_TRUE(kittest::WaitFor(
        [&] { return f.bar->LeftButton()->isVisible() && f.bar->RightButton()->isVisible(); }));
    f.bar->resize(300, 30);
    // At a width of 300 the tabs overflow and the scroll bar gets a range. At value 0 the left
    // arrow then has nowhere to go, while the right one has.
    ASSERT_TRUE(kittest::WaitFor([&] { return f.bar->ScrollArea()->horizontalScrollBar()->maximum() > 0; }));
    f.bar->ScrollArea()->horizontalScrollBar()->setValue(0);
    ASSERT_TRUE(kittest::WaitFor([&] { return f.bar->RightButton()->CanScroll(); }));
    EXPECT_FALSE(f.bar->LeftButton()->CanScroll());
    // The arrows are light grey over the dark button face: faint when they cannot scroll. The
    // column facing the tabs is left to the bar.
    const int faint = kittest::Brightest(kittest::Grab(*f.bar->LeftButton()).copy(0, 0, 15, 25));
    const int strong = kittest::Brightest(kittest::Grab(*f.bar->RightButton()).copy(1, 0, 15, 25));
    // The arrow's 220 is blended over the button face's 51 at opacity 0.1 or 0.75: 51 + 16.9 =
    // 67.9 when faint and 51 + 126.75 = 177.75 when strong.
    EXPECT_NEAR(faint, 51 + 0.1 * (220 - 51), 3);
    EXPECT_NEAR(strong, 51 + 0.75 * (220 - 51), 3);

    // One click scrolls to the next tab that is not fully shown.
    f.bar->RightButton()->click();
    EXPECT_TRUE(kittest::WaitFor([&] { return f.bar->ScrollArea()->horizontalScrollBar()->value() > 0; }));
}

TEST(DockingTabBar, CompactsThePanelToolsWithHysteresis) {
    BarFixture f(800);
    TestPanel* panel = f.Add(QStringLiteral("one"), -1, true);
    auto* tools = new common::PanelToolsWidget;
    for (int i = 0; i < 6; ++i) {
        auto* tool = new QWidget;
        tool->setFixedSize(40, 20);
        tools->AddTool(tool);
    }
    panel->m_tools = tools;
    // The tab went in while the panel had no tools yet, so it is taken out and put in again for
    // the bar to pick them up.
    f.bar->RemoveTab(panel->GetPanelID());
    f.bar->InsertTab(-1, panel);
    ASSERT_TRUE(kittest::ShowExposed(f.window));
    ASSERT_EQ(f.bar->ToolStack()->CurrentWidget(), tools);
    const int full = tools->ToolsWidth();
    const int hint = f.bar->ScrollArea()->sizeHint().width();
    const int minimum = f.bar->ScrollArea()->minimumSizeHint().width();
    // Two thresholds keep the tools from flipping back and forth around one width. With a minimum
    // of 100, a hint of 180 and full tools of 250, they are compact at 340, still compact at 351
    // although they would just fit, and full again at 530.
    f.bar->resize(minimum + full - 10, 30);
    EXPECT_TRUE(kittest::WaitFor([&] { return tools->OverflowButton()->isVisible(); }));
    if (hint > minimum + 2) {
        f.bar->resize(minimum + full + 1, 30); // between the thresholds: stays compact
        // No change is expected here, so there is nothing to wait for; one round of events gives
        // an unwanted change the chance to show.
        QCoreApplication::processEvents();
        EXPECT_TRUE(tools->OverflowButton()->isVisible());
    }
    f.bar->resize(hint + full + 100, 30);
    EXPECT_TRUE(kittest::WaitFor([&] { return !tools->OverflowButton()->isVisible(); }));
}

TEST(DockingTabBar, AcceptsOnlyPanelTypesItsContainerTakes) {
    struct Case {
        int mask;
        int type;
        bool accepted;
    };
    // A type passes when all its bits are in the mask. 80 is 64 + 16: it takes 16 and 80, refuses
    // 32, and refuses 48 = 32 + 16 because 32 is missing. Type 0 passes an empty mask but not
    // 4095.
    for (const Case& c : {Case{4095, 32, true}, Case{80, 32, false}, Case{80, 16, true}, Case{80, 80, true},
                          Case{80, 48, false}, Case{0, 0, true}, Case{4095, 0, false}}) {
        EXPECT_EQ(AcceptsPanelType(c.mask, c.type), c.accepted) << c.mask << " " << c.type;
    }
    QWidget plainParent;
    TabBar orphan(KtID::Generate(), &plainParent);
    // A parent without the property gives a mask of 0, which by the rule above refuses a type that
    // has a bit set.
    EXPECT_EQ(orphan.AcceptedPanelTypes(), 0);

    BarFixture f(600, QPoint(420, 300), 80);
    TestPanel* panel = f.Add(QStringLiteral("one"));
    EXPECT_EQ(f.bar->AcceptedPanelTypes(), 80);
    SyntheticDrag viewer(f.TabFor(panel), WriteTabDragData(KtID::Generate(), 40, common::PanelTypeViewer));
    EXPECT_FALSE(viewer.Enter(f.bar->LeftButton(), QPoint(3, 3)));
    EXPECT_FALSE(viewer.Enter(f.TabFor(panel), QPoint(3, 3)));
    EXPECT_FALSE(viewer.Enter(f.bar->Strip(), QPoint(3, 3)));
}

TEST(DockingTabBar, ARealTabDragDropsOntoAnotherBar) {
    // The drop target is found by the X server at the pointer's place: the drop raises the target's
    // window and checks it is the one there.
    BarFixture source(400, QPoint(20, 800));
    BarFixture target(400, QPoint(20, 920));
    TestPanel* moving = source.Add(QStringLiteral("moving"));
    source.Add(QStringLiteral("staying"));
    TestPanel* there = target.Add(QStringLiteral("there"));
    ASSERT_TRUE(kittest::ShowExposed(source.window));
    ASSERT_TRUE(kittest::ShowExposed(target.window));
    source.window.raise();
    target.window.raise();
    QSignalSpy inserted(Hub().get(), &common::SignalSlotController::SignalInsertPanel);
    Tab* tab = source.TabFor(moving);
    Tab* onto = target.TabFor(there);
    // Set up before the press, because the mouse move that starts the drag blocks until the drop
    // is over. The point (3, 10) is in the left half of the hovered tab, which means before it.
    const kittest::RealDrop drop(target.window, onto->mapTo(&target.window, QPoint(3, 10)));
    SendMouse(tab, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    SendMouse(tab, QEvent::MouseMove, QPoint(20, 10), Qt::LeftButton);
    ASSERT_TRUE(drop.Result());
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(0).toInt(), 0) << "before the hovered tab";
    EXPECT_EQ(inserted.first().at(1).value<KtID>(), target.containerId);
    EXPECT_EQ(inserted.first().at(2).value<AbstractPanel*>(), moving);
}

TEST(DockingTabBar, AContainerDragThatNobodyTakesBlocksUntilTheNextPress) {
    BarFixture f;
    f.Add(QStringLiteral("one"), -1, true);
    ASSERT_TRUE(kittest::ShowExposed(f.window));
    QWindow* window = f.window.windowHandle();
    const QPoint empty(f.bar->width() - 5, 2);
    // The press lands in the top margin at y = 2, so this point is at y = 42: below the 30-pixel
    // bar but still inside the 60-pixel window, over a container that takes no drops.
    const QPoint away = f.bar->mapTo(&f.window, empty) + QPoint(0, 40);
    QTimer::singleShot(100, [&] { QTest::mouseMove(window, away); });
    QTimer::singleShot(200, [&] { QTest::mouseRelease(window, Qt::LeftButton, {}, away); });
    SendMouse(f.bar, QEvent::MouseButtonPress, empty, Qt::LeftButton);
    f.notices.seen.clear();
    SendMouse(f.bar, QEvent::MouseMove, empty - QPoint(6, 0), Qt::LeftButton);
    EXPECT_EQ(f.notices.Ids(FieldDockingDragStart).size(), 1u);
    EXPECT_EQ(f.notices.Ids(FieldDockingDragEnd).size(), 1u);
    f.notices.seen.clear();
    // Still the same press. One press gives at most one drag; otherwise a drag that has just ended
    // would start again with the next small move.
    SendMouse(f.bar, QEvent::MouseMove, empty - QPoint(30, 0), Qt::LeftButton);
    EXPECT_TRUE(f.notices.seen.empty());
    SendMouse(f.bar, QEvent::MouseButtonRelease, empty, Qt::LeftButton);
    const QPixmap picture = f.bar->ContainerDragPixmap();
    EXPECT_EQ(picture.size(), QSize(512, 60)) << "the container's picture, at most 512 wide";
}
