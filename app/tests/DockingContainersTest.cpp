// The panel base with its drop overlay, the screen-edge strips, docking containers, container
// groups and layouts, and the container manager, on the X server with the application's real
// signal hub and a real window-system model.

#include "WidgetTestSupport.h"

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <docking/AbstractPanel.h>
#include <docking/Container.h>
#include <docking/ContainerGroup.h>
#include <docking/ContainerLayout.h>
#include <docking/ContainerManager.h>
#include <docking/ContainerSplitter.h>
#include <docking/DockingDrag.h>
#include <docking/PanelOverlay.h>
#include <docking/ScreenDropEdgeOverlay.h>
#include <docking/Tab.h>
#include <docking/TabBar.h>
#include <docking/WindowSystemModel.h>
#include <kit/FloatingTitleBar.h>
#include <kit/ShortcutsController.h>
#include <kit/WindowBorder.h>
#include <kit/WindowStateButton.h>
#include <model/SignalSlotController.h>
#include <panels/EffectsPanelManager.h>
#include <window/EventFilter.h>
#include <window/MainAppWindow.h>

#include <SettingsSandbox.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QWindow>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace oxel::ui;
using kcore::KtID;

namespace {

// Panels and containers ask for docking changes through this hub instead of calling the managers.
// It may outlive a test, so each connection the tests make to it hangs on a local context object
// or a local spy and ends with the test.
std::shared_ptr<common::SignalSlotController> Hub() {
    return DockingHub();
}

// deleteLater takes effect when control returns to an event loop, which a test body does not do by
// itself. Sending the pending DeferredDelete events by hand destroys those objects now; the null
// receiver means every object.
void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A panel that writes down what the containers tell it.
class RecordingPanel : public AbstractPanel {
    Q_OBJECT
public:
    // The identifier is generated, so two panels of one type stay distinct. With no parent the
    // test owns the panel until a container takes it in. The line edit serves as a child that can
    // take the keyboard focus.
    explicit RecordingPanel(common::PanelType type = common::PanelTypeMedia, QWidget* parent = nullptr)
        : AbstractPanel(KtID::Generate(), type, parent), edit(new QLineEdit(this)) {
        SetMovable(true);
        resize(300, 200);
    }
    QString PanelTitle() const override { return QStringLiteral("P%1").arg(GetPanelType()); }
    void SetActive(bool active, AbstractPanel* activePanel) override {
        calls.push_back(QStringLiteral("active %1").arg(active));
        told = activePanel;
    }
    void StoreActiveState(bool current) override {
        calls.push_back(QStringLiteral("current %1").arg(current));
    }
    QLineEdit* edit;
    std::vector<QString> calls;
    AbstractPanel* told = nullptr;
};

// A drag of the given format and payload, with a stand-in source. The toolkit sends a drag's
// moves, its drop and its leave to the widget that took its entry, so a drag enters first, and one
// that was taken and never ended leaves its target when it goes.
struct SyntheticDrag {
    QMimeData mime;
    // Set while a widget holds this drag. The guarded pointer turns null if that widget is deleted
    // first, and the destructor then sends no leave to it.
    QPointer<QWidget> target;
    SyntheticDrag(const QString& format, const QByteArray& payload, QObject* source = nullptr) {
        mime.setData(format, payload);
        // The source is set for the code that asks for it at a move or a drop, and the destructor
        // clears it again. The events refer to mime without owning it, so this object has to live
        // as long as they do.
        SetDragSourceForTesting(source, true);
    }
    ~SyntheticDrag() {
        if (target)
            Leave(target);
        SetDragSourceForTesting(nullptr, false);
    }
    bool Enter(QWidget* widget, const QPoint& at = QPoint(5, 5)) {
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &enter);
        // A drag event starts out ignored, so it counts as taken when the widget accepts it. That
        // widget is then remembered as the target to which the moves, the drop and the leave
        // belong.
        if (enter.isAccepted())
            target = widget;
        return enter.isAccepted();
    }
    bool Move(QWidget* widget, const QPoint& at) {
        // This check goes on after failing, since gtest's ASSERT macros return without a value and
        // cannot be used in a function that has a result.
        EXPECT_EQ(target, widget) << "a move without a taken entry";
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
        return move.isAccepted();
    }
    void Leave(QWidget* widget) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(widget, &leave);
        target = nullptr;
    }
    bool Drop(QWidget* widget, const QPoint& at) {
        EXPECT_EQ(target, widget) << "a drop without a taken entry";
        QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &drop);
        target = nullptr;
        return drop.isAccepted();
    }
    // Hands a drop straight to the widget, as if its entry had been taken, for data whose entry the
    // widget refuses.
    bool DropStraight(QWidget* widget, const QPoint& at) {
        QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // event() is protected in QWidget but public in QObject; the call through the base is
        // virtual and still lands in the widget. It does not pass through QApplication, which
        // would hand a drop to the widget that took the entry.
        static_cast<QObject*>(widget)->event(&drop);
        return drop.isAccepted();
    }
};

// Shows a widget without putting it on the screen, so that it gets its resize events.
void Present(QWidget& widget) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
}

// The docking requests of the hub, in the order they came.
struct HubLog {
    // context is declared after lines and so destroyed before it: the connections are cut while
    // the list they write to still exists.
    std::vector<std::string> lines;
    QObject context;
    HubLog() {
        const auto hub = Hub();
        QObject::connect(hub.get(), &common::SignalSlotController::SignalRemovePanel, &context,
                         [this](KtID, AbstractPanel*) { lines.push_back("remove"); });
        QObject::connect(hub.get(), &common::SignalSlotController::SignalCreateNewContainer, &context,
                         [this](KtID, int32_t zone, AbstractPanel*) {
                             lines.push_back("create " + std::to_string(zone));
                         });
        QObject::connect(
            hub.get(), &common::SignalSlotController::SignalMoveContainer, &context,
            [this](KtID, int32_t zone, KtID) { lines.push_back("move " + std::to_string(zone)); });
        QObject::connect(hub.get(), &common::SignalSlotController::SignalWindowDocked, &context,
                         [this](KtID) { lines.push_back("docked"); });
        QObject::connect(hub.get(), &common::SignalSlotController::SignalWindowClosed, &context,
                         [this](KtID) { lines.push_back("closed"); });
    }
};

// A screen-sized host with a model, a panel manager and a container manager.
struct Screen {
    // The members depend on each other in this order: panels takes the window and the model,
    // containers the model. They are destroyed in reverse, so the window goes last. The layout is
    // built on the window, and this struct keeps a plain pointer to it.
    QWidget window;
    WindowSystemModelPtr model = WindowSystemModel::Create();
    std::shared_ptr<EffectsPanelManager> panels = std::make_shared<EffectsPanelManager>(&window, model);
    ContainerManager containers{model};
    ContainerLayout* layout;

    explicit Screen(const QRect& geometry = QRect(420, 300, 700, 400))
        : layout(new ContainerLayout(&window, QMargins(5, 5, 5, 5))) {
        window.setGeometry(geometry);
    }
    ~Screen() {
        // The containers are taken out while manager, model and window still exist, and the flush
        // carries out postponed deletions before those members go.
        containers.RemoveAll();
        FlushDeletes();
    }
    Container* Make(bool floating = false, QWidget* parent = nullptr) {
        // A floating container gets no parent, which makes it a window of its own, and a parent
        // passed with it is ignored. Make enters the container in the manager but in no layout;
        // Dock adds it to the layout as well.
        auto* container =
            new Container(model, panels, false, floating, floating ? nullptr : (parent ? parent : &window));
        containers.AddContainer(container);
        return container;
    }
    Container* Dock(double stretch = 1.0) {
        Container* container = Make();
        layout->AppendWidget(container, &window, stretch);
        return container;
    }
};

} // namespace

// ---- The panel base ----------------------------------------------------------------------------

TEST(DockingPanel, StartsReadyForDropsAndPaintsItsGradient) {
    RecordingPanel panel;
    panel.resize(120, 90);
    Present(panel);
    EXPECT_TRUE(panel.acceptDrops());
    EXPECT_EQ(panel.focusPolicy(), Qt::ClickFocus);
    EXPECT_FALSE(panel.IsActivePanel() || panel.IsActivationRequested() || panel.IsCurrent() ||
                 panel.IsFloatable() || panel.IsClosable() || panel.IsInFloatingWindow());
    // Zones 0 to 3 are north, east, south and west, as their icons lie around the centre. 5 stands
    // for no zone and is the state between drags.
    EXPECT_EQ(panel.Zone(), 5);
    EXPECT_TRUE(panel.ContainerId().IsNull());
    ASSERT_NE(panel.Overlay(), nullptr);
    EXPECT_TRUE(panel.Overlay()->isHidden());
    EXPECT_TRUE(panel.Overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(panel.Overlay()->size(), QSize(120, 90));
    EXPECT_NE(panel.qt_metacast("WindowSystemModelObserver"), nullptr);
    EXPECT_EQ(panel.PanelActions(), panel.actions());
    // The line edit would be grabbed together with the panel. With it hidden, rows 0 and 89 of the
    // 90 show the two ends of the panel's own gradient.
    panel.edit->hide();
    const QImage picture = kittest::Grab(panel);
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(60, 0), QColor(89, 89, 89), 1, "panel-top"));
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(60, 89), QColor(76, 76, 76), 1, "panel-bottom"));
}

TEST(DockingPanel, RefusesDragsThatCannotDockBesideIt) {
    const KtID own = KtID::Generate();
    const KtID other = KtID::Generate();
    struct Case {
        const char* what;
        QString format;
        QByteArray payload;
        bool floating;
        int pages;
        bool accepted;
    };
    // own is the container the panel sits in, and pages is the number of pages there. Taking the
    // lone tab out of a container to dock it beside itself would change nothing, while a second
    // tab can be split off.
    const Case cases[] = {
        {"a tab of another container", TabMimeType(), WriteTabDragData(other, 40, 1), false, 1, true},
        {"in a floating window", TabMimeType(), WriteTabDragData(other, 40, 1), true, 1, false},
        {"the only tab of its own container", TabMimeType(), WriteTabDragData(own, 40, 1), false, 1, false},
        {"a second tab of its own container", TabMimeType(), WriteTabDragData(own, 40, 1), false, 2, true},
        {"another container", ContainerMimeType(), WriteContainerDragData(other), false, 1, true},
        {"its own container", ContainerMimeType(), WriteContainerDragData(own), false, 2, false},
        {"a container that is not an identifier", ContainerMimeType(), QByteArray("nonsense"), false, 2,
         false},
        {"an asset", QStringLiteral("application/oxel-media-tree-lorvex"), QByteArray("x"), false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows for the panel's own container differ in the number of pages alone, so the stack
        // decides between them. A plain QWidget is enough as the second page, and the stack
        // deletes its pages.
        QStackedWidget stack;
        auto* panel = new RecordingPanel;
        stack.addWidget(panel);
        if (c.pages == 2)
            stack.addWidget(new QWidget);
        panel->SetContainerId(own);
        panel->SetInFloatingWindow(c.floating);
        QSignalSpy zones(panel, &AbstractPanel::SignalSetOverlayZone);
        SyntheticDrag drag(c.format, c.payload);
        EXPECT_EQ(drag.Enter(panel), c.accepted);
        ASSERT_GE(zones.count(), 1);
        EXPECT_EQ(zones.first().at(0).toInt(), 5);
        // isVisibleTo is asked because the stack is not shown, so isVisible would be false either
        // way. An accepted drag makes the overlay take mouse events; a refused one leaves it
        // transparent to them.
        EXPECT_EQ(panel->Overlay()->isVisibleTo(panel), c.accepted);
        EXPECT_EQ(panel->Overlay()->IsActive(), c.accepted);
        EXPECT_EQ(panel->Overlay()->testAttribute(Qt::WA_TransparentForMouseEvents), !c.accepted);
    }
}

TEST(DockingPanel, HighlightsOnlyTheIconUnderThePointer) {
    RecordingPanel panel;
    panel.resize(300, 200);
    Present(panel);
    const PanelOverlay* overlay = panel.Overlay();
    // Centre (149, 99); the 32-pixel icons one icon away from it, the edges 6 pixels wide.
    EXPECT_EQ(overlay->IconRect(0), QRect(134, 52, 32, 32));
    // The four icons are one cell moved by its own width: the cell at the centre starts at (134,
    // 84), 15 pixels up and left of (149, 99), so east starts at x 134 + 32 = 166 and north at y
    // 84 - 32 = 52.
    EXPECT_EQ(overlay->IconRect(1), QRect(166, 84, 32, 32));
    EXPECT_EQ(overlay->IconRect(2), QRect(134, 116, 32, 32));
    EXPECT_EQ(overlay->IconRect(3), QRect(102, 84, 32, 32));
    // North has an icon but no band; the other three have one, here x 294 to 299 for east, both
    // ends included.
    EXPECT_TRUE(overlay->EdgeRect(0).isNull());
    EXPECT_EQ(overlay->EdgeRect(1), QRect(QPoint(294, 0), QPoint(299, 199)));
    EXPECT_EQ(overlay->EdgeRect(2), QRect(QPoint(0, 194), QPoint(299, 199)));
    EXPECT_EQ(overlay->EdgeRect(3), QRect(QPoint(0, 0), QPoint(5, 199)));

    SyntheticDrag drag(ContainerMimeType(), WriteContainerDragData(KtID::Generate()));
    ASSERT_TRUE(drag.Enter(&panel));
    QSignalSpy zones(&panel, &AbstractPanel::SignalSetOverlayZone);
    for (int zone = 0; zone < 4; ++zone) {
        EXPECT_TRUE(drag.Move(&panel, overlay->IconRect(zone).center()));
        EXPECT_EQ(panel.Zone(), zone);
        EXPECT_EQ(overlay->Zone(), zone);
        EXPECT_EQ(zones.last().at(0).toInt(), zone);
    }
    // Between the icons: nothing lit and no drop.
    EXPECT_FALSE(drag.Move(&panel, QPoint(120, 60)));
    // (120, 60) is left of the north icon, which starts at x 134, and above the west one, which
    // starts at y 84. The drag is still entered, so the panel goes back to 5 without a leave.
    EXPECT_EQ(panel.Zone(), 5);
    EXPECT_EQ(zones.last().at(0).toInt(), 5);

    // A resize moves the icons with the centre; they keep their size.
    panel.resize(500, 400);
    EXPECT_EQ(overlay->IconRect(1), QRect(266, 184, 32, 32));

    drag.Leave(&panel);
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_FALSE(overlay->IsActive());
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A panel's own tab dragged over it counts for nothing.
    SyntheticDrag own(TabMimeType(), WriteTabDragData(KtID::Generate(), 40, 1), &panel);
    // The entry is accepted, as the payload names another container. The refusal comes at the
    // move, where the drag's source is the panel itself.
    ASSERT_TRUE(own.Enter(&panel));
    EXPECT_FALSE(own.Move(&panel, overlay->IconRect(1).center()));
    EXPECT_EQ(panel.Zone(), 5);
}

TEST(DockingPanel, DropsAskTheHubToTakeOutAndThenToDock) {
    HubLog log;
    QSignalSpy removed(Hub().get(), &common::SignalSlotController::SignalRemovePanel);
    QSignalSpy created(Hub().get(), &common::SignalSlotController::SignalCreateNewContainer);
    QSignalSpy moved(Hub().get(), &common::SignalSlotController::SignalMoveContainer);
    const KtID target = KtID::Generate();
    const KtID source = KtID::Generate();
    RecordingPanel panel;
    panel.SetContainerId(target);
    Present(panel);
    RecordingPanel dragged;
    QWidget strip;
    // The payload names the container the tab comes from, not the panel. The panel handed to the
    // hub is the one that the source tab stands for, so the drag needs a real Tab as its source.
    Tab tab(&dragged, &strip);
    const QPoint east = panel.Overlay()->IconRect(1).center();

    {
        SyntheticDrag drag(TabMimeType(), WriteTabDragData(source, 40, 1), &tab);
        ASSERT_TRUE(drag.Enter(&panel));
        ASSERT_TRUE(drag.Move(&panel, east));
        EXPECT_TRUE(drag.Drop(&panel, east));
    }
    // The panel has to leave its old container before a new one is made for it, so remove must
    // come before create; the zone of the lit icon, 1, goes along.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"remove", "create 1"}));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().at(0).value<KtID>(), source);
    EXPECT_EQ(removed.first().at(1).value<AbstractPanel*>(), &dragged);
    EXPECT_EQ(created.first().at(0).value<KtID>(), target);
    EXPECT_EQ(created.first().at(2).value<AbstractPanel*>(), &dragged);
    EXPECT_EQ(panel.Zone(), 5);
    EXPECT_TRUE(panel.Overlay()->isHidden());

    const KtID movingContainer = KtID::Generate();
    {
        SyntheticDrag drag(ContainerMimeType(), WriteContainerDragData(movingContainer));
        ASSERT_TRUE(drag.Enter(&panel));
        ASSERT_TRUE(drag.Move(&panel, panel.Overlay()->IconRect(2).center()));
        EXPECT_TRUE(drag.Drop(&panel, panel.Overlay()->IconRect(2).center()));
    }
    // A container moves with one signal and no removal before it. The arguments are the container
    // dropped on, the zone and the container that moves; the first and the last have the same
    // type, so these checks hold their order.
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.first().at(0).value<KtID>(), target);
    EXPECT_EQ(moved.first().at(1).toInt(), 2);
    EXPECT_EQ(moved.first().at(2).value<KtID>(), movingContainer);

    // Identifiers that are not identifiers, and tab drags whose source is no tab, do nothing.
    log.lines.clear();
    QByteArray garbled = WriteTabDragData(source, 40, 1);
    garbled[10] = 'x';
    // The drags are made on the heap because a QMimeData cannot be copied into a list; the loop
    // deletes them. The second payload contains zero bytes, so its length of 6 is given outright.
    for (SyntheticDrag* drag : {new SyntheticDrag(TabMimeType(), garbled, &tab),
                                new SyntheticDrag(ContainerMimeType(), QByteArray("\0\0\0\x02\0z", 6)),
                                new SyntheticDrag(TabMimeType(), WriteTabDragData(source, 40, 1), &strip)}) {
        EXPECT_FALSE(drag->DropStraight(&panel, east));
        delete drag;
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST(DockingPanel, ShortcutsFollowActivationUnderThePanelsIdentifier) {
    RecordingPanel panel;
    auto* undo = new QAction(&panel);
    panel.addAction(undo);
    const auto shortcuts = common::OxelApplication::Instance()->GetDocument()->GetShortcutsController();
    shortcuts->RegisterAction(1, undo, panel.GetPanelID());
    ASSERT_FALSE(undo->shortcuts().isEmpty());
    const QList<QKeySequence> keys = undo->shortcuts();
    panel.ActivateShortcuts(false);
    EXPECT_TRUE(undo->shortcuts().isEmpty());
    panel.ActivateShortcuts(true);
    EXPECT_EQ(undo->shortcuts(), keys);
    // The controller belongs to the application's document and outlives the panel and its action,
    // so the registration is taken back here.
    shortcuts->UnregisterActions(panel.GetPanelID());
}

TEST(DockingPanelOverlay, PaintsTheLitIconAndItsEdge) {
    RecordingPanel panel;
    panel.resize(300, 200);
    Present(panel);
    PanelOverlay* overlay = panel.Overlay();
    overlay->SetActive(true);
    overlay->SetZone(1);
    const QRect icon = overlay->IconRect(1);
    QImage picture = kittest::Grab(*overlay);
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(40, 20), QColor(32, 32, 32, 128), 2, "overlay-veil"));
    EXPECT_TRUE(
        kittest::PixelIs(picture, icon.topLeft() + QPoint(1, 1), QColor(64, 128, 255), 0, "overlay-east"));
    // The band takes columns 294 to 299: its first, a middle and its last are green, and 293 just
    // outside is not.
    for (const int x : {294, 297, 299})
        EXPECT_TRUE(kittest::PixelIs(picture, QPoint(x, 150), QColor(29, 206, 29), 0, "overlay-east-edge"));
    EXPECT_FALSE(kittest::CloseTo(picture.pixelColor(293, 150), QColor(29, 206, 29), 20));

    // Moving from east to north must put the east icon out as well. North has no band, so points
    // near all four sides are checked for the absence of green.
    overlay->SetZone(0);
    picture = kittest::Grab(*overlay);
    EXPECT_TRUE(kittest::PixelIs(picture, overlay->IconRect(0).topLeft() + QPoint(1, 1), QColor(64, 128, 255),
                                 0, "overlay-north"));
    EXPECT_FALSE(
        kittest::CloseTo(picture.pixelColor(icon.topLeft() + QPoint(1, 1)), QColor(64, 128, 255), 20));
    for (const QPoint& edge : {QPoint(297, 150), QPoint(150, 0), QPoint(150, 197), QPoint(2, 150)})
        EXPECT_FALSE(kittest::CloseTo(picture.pixelColor(edge), QColor(29, 206, 29), 20));

    overlay->SetActive(false);
    EXPECT_EQ(kittest::Grab(*overlay).pixelColor(40, 20).alpha(), 0) << "an inactive overlay paints nothing";
}

// ---- The screen edges ----------------------------------------------------------------------------

TEST(DockingScreenEdge, LiesAlongItsEdgeAndThickensWhileHovered) {
    QWidget screen;
    screen.resize(1000, 600);
    struct Case {
        int edge;
        QRect resting;
        QRect hovered;
    };
    for (const Case& c : {Case{0, QRect(0, 0, 1000, 10), QRect(0, 0, 1000, 15)},
                          Case{1, QRect(990, 0, 10, 600), QRect(985, 0, 15, 600)},
                          Case{2, QRect(0, 590, 1000, 10), QRect(0, 585, 1000, 15)},
                          Case{3, QRect(0, 0, 10, 600), QRect(0, 0, 15, 600)}}) {
        SCOPED_TRACE(c.edge);
        auto* strip = new ScreenDropEdgeOverlay(c.edge, &screen);
        EXPECT_TRUE(strip->isHidden());
        EXPECT_TRUE(strip->acceptDrops());
        EXPECT_TRUE(strip->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The strip is given the size of the whole screen and turns it into its place along the
        // edge: for 1000 by 600 the right strip rests at x 1000 - 10 = 990 and, hovered, at 1000 -
        // 15 = 985.
        strip->resize(screen.size());
        EXPECT_EQ(strip->geometry(), c.resting);
        // At rest the strip is hidden and lets the mouse through. Shown, it has to take events
        // itself, or a drag would go to whatever lies below it.
        strip->ShowOverlay(true);
        EXPECT_TRUE(strip->isVisibleTo(&screen));
        EXPECT_FALSE(strip->testAttribute(Qt::WA_TransparentForMouseEvents));
        SyntheticDrag drag(ContainerMimeType(), WriteContainerDragData(KtID::Generate()));
        EXPECT_TRUE(drag.Enter(strip));
        EXPECT_EQ(strip->geometry(), c.hovered);
        drag.Leave(strip);
        EXPECT_EQ(strip->geometry(), c.resting);
        SyntheticDrag asset(QStringLiteral("application/oxel-media-tree-lorvex"), QByteArray("x"));
        EXPECT_FALSE(asset.Enter(strip));
        EXPECT_FALSE(strip->IsHighlighted());
        strip->ShowOverlay(false);
        EXPECT_TRUE(strip->isHidden());
        EXPECT_TRUE(strip->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

TEST(DockingScreenEdge, PaintsAGreenBandOverAHalfDarkOne) {
    QWidget screen;
    screen.resize(1000, 600);
    ScreenDropEdgeOverlay top(0, &screen);
    top.resize(screen.size());
    SyntheticDrag drag(TabMimeType(), WriteTabDragData(KtID::Generate(), 40, 1));
    ASSERT_TRUE(drag.Enter(&top));
    ASSERT_EQ(top.size(), QSize(1000, 15));
    const QImage picture = kittest::Grab(top);
    // Rows 0 to 9 are pure green. Row 10 is green under half-transparent black, which halves 206
    // to 103 and 29 to about 15, and from row 11 on the black stands alone with an alpha of about
    // 128.
    for (const int y : {0, 5, 9})
        EXPECT_TRUE(kittest::PixelIs(picture, QPoint(500, y), QColor(29, 206, 29), 0, "edge-green"));
    // The dark band starts on the green band's last row.
    EXPECT_TRUE(kittest::PixelIs(picture, QPoint(500, 10), QColor(15, 103, 15), 2, "edge-seam"));
    for (const int y : {11, 14}) {
        const QColor pixel = picture.pixelColor(500, y);
        EXPECT_NEAR(pixel.alpha(), 128, 2) << y;
        EXPECT_LE(pixel.red() + pixel.green() + pixel.blue(), 3) << y;
    }
}

TEST(DockingScreenEdge, DropsTakeThePanelOutAndDockAlongTheEdge) {
    HubLog log;
    QWidget screen;
    screen.resize(800, 500);
    ScreenDropEdgeOverlay right(1, &screen);
    std::vector<std::string> order;
    // The strip's own signals go into the hub's log, so one list shows that the hub was asked to
    // remove the panel before the strip reported the drop.
    QObject::connect(
        &right, &ScreenDropEdgeOverlay::SignalDroppedPanelOntoScreenEdge,
        [&](int edge, AbstractPanel*) { log.lines.push_back("panel edge " + std::to_string(edge)); });
    QObject::connect(&right, &ScreenDropEdgeOverlay::SignalDroppedContainerOntoScreenEdge,
                     [&](int edge, KtID) { log.lines.push_back("container edge " + std::to_string(edge)); });
    RecordingPanel dragged;
    QWidget strip;
    Tab tab(&dragged, &strip);
    {
        SyntheticDrag drag(TabMimeType(), WriteTabDragData(KtID::Generate(), 40, 1), &tab);
        ASSERT_TRUE(drag.Enter(&right, QPoint(3, 3)));
        EXPECT_TRUE(drag.Drop(&right, QPoint(3, 3)));
        EXPECT_FALSE(right.IsHighlighted());
    }
    {
        SyntheticDrag drag(ContainerMimeType(), WriteContainerDragData(KtID::Generate()));
        ASSERT_TRUE(drag.Enter(&right, QPoint(3, 3)));
        EXPECT_TRUE(drag.Drop(&right, QPoint(3, 3)));
    }
    {
        SyntheticDrag drag(TabMimeType(), WriteTabDragData(KtID::Generate(), 40, 1), &strip);
        ASSERT_TRUE(drag.Enter(&right, QPoint(3, 3)));
        // The entry was taken, as the format is a tab's. At the drop the source turns out to be no
        // Tab, so there is no panel to dock, and neither the hub nor the strip signals.
        EXPECT_FALSE(drag.Drop(&right, QPoint(3, 3)));
    }
    EXPECT_EQ(log.lines, (std::vector<std::string>{"remove", "panel edge 1", "container edge 1"}));
}

// ---- Containers ----------------------------------------------------------------------------------

TEST(DockingContainer, TakesPanelsInAndLetsThemGo) {
    Screen s;
    Container* a = s.Dock();
    Container* b = s.Dock();
    auto* one = new RecordingPanel;
    auto* two = new RecordingPanel(common::PanelTypeEffects);
    // Marked as current before it is added, two becomes the page on show, though one was added
    // first.
    two->SetCurrent(true);
    a->AddPanel(-1, one);
    a->AddPanel(-1, two);
    EXPECT_EQ(one->ContainerId(), a->GetID());
    EXPECT_FALSE(one->IsInFloatingWindow());
    EXPECT_TRUE(a->isAncestorOf(one));
    EXPECT_EQ(one->parentWidget(), a->PageStack());
    EXPECT_EQ(a->PageStack()->currentWidget(), two);
    EXPECT_EQ(a->PanelIdsInTabOrder(), (QList<KtID>{one->GetPanelID(), two->GetPanelID()}));
    EXPECT_EQ(a->CurrentPanel(), two);

    // The panel's zone reaches the tab bar's overlay.
    one->SignalSetOverlayZone(3);
    EXPECT_EQ(a->GetTabBar()->Overlay()->Zone(), 3);

    // RemovePanel gives the panel back without deleting it, so it can be added again or has to be
    // deleted by the test. It also cuts the tie between the panel's zone and the tab bar.
    a->RemovePanel(one);
    EXPECT_FALSE(a->Panels().contains(one->GetPanelID()));
    EXPECT_EQ(a->PageStack()->indexOf(one), -1);
    EXPECT_EQ(a->GetTabBar()->TabOf(one->GetPanelID()), nullptr);
    one->SignalSetOverlayZone(1);
    EXPECT_EQ(a->GetTabBar()->Overlay()->Zone(), 3) << "a removed panel no longer reaches the bar";

    a->AddPanel(0, one);
    // The panels keep their tab order on the way, one before two, and one carries the new
    // container's identifier afterwards.
    a->MovePanelsTo(b);
    EXPECT_EQ(b->PanelIdsInTabOrder(), (QList<KtID>{one->GetPanelID(), two->GetPanelID()}));
    EXPECT_EQ(one->ContainerId(), b->GetID());

    // A floating container marks its panels, and taking them out clears the mark.
    Container* floating = s.Make(true);
    b->RemovePanel(two);
    floating->AddPanel(-1, two);
    EXPECT_TRUE(two->IsInFloatingWindow());
    floating->RemovePanel(two);
    EXPECT_FALSE(two->IsInFloatingWindow());
    delete two;

    // A panel deleted while listed leaves the table.
    const KtID oneId = one->GetPanelID();
    // A panel can be deleted directly while a container lists it. Its identifier was copied
    // before, because the lookup that follows must not touch the dead panel.
    delete one;
    EXPECT_FALSE(b->Panels().contains(oneId));
    b->UpdatePanelRules();
    EXPECT_EQ(b->CurrentPanel(), nullptr);
}

TEST(DockingContainer, PanelKindsDecideWhatItTakesAndWhetherItCloses) {
    struct Case {
        std::vector<common::PanelType> types;
        int accepted;
        bool closable;
    };
    using common::PanelType;
    // The mask and the closing rule are separate results: the two rows with 80 share a mask, as do
    // the three with 3471, yet not all of them close. A sequence timeline beside a composition
    // timeline is enough to forbid closing.
    const Case cases[] = {
        {{common::PanelTypeCompositionTimeline}, 80, true},
        {{common::PanelTypeCompositionTimeline, common::PanelTypeSequenceTimeline}, 80, false},
        {{common::PanelTypeViewer}, 544, false},
        {{common::PanelTypeHistory, common::PanelTypeLayer}, 544, false},
        {{common::PanelTypeMedia}, 3471, false},
        {{common::PanelTypeText, common::PanelTypeEffects}, 3471, false},
        {{common::PanelTypeEffects, common::PanelTypeHistory}, 3471, true},
        {{}, 4095, true},
    };
    Screen s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accepted);
        Container* container = s.Make(true);
        for (const PanelType type : c.types)
            container->AddPanel(-1, new RecordingPanel(type));
        // The row without panels has had no AddPanel, so this call is the one step after
        // construction that can set its rules.
        container->UpdatePanelRules();
        EXPECT_EQ(container->AcceptedPanelTypes(), c.accepted);
        EXPECT_EQ(container->GetTabBar()->AcceptedPanelTypes(), c.accepted);
        EXPECT_EQ(container->IsClosable(), c.closable);
        EXPECT_EQ(container->TitleBar()->CloseButton()->isVisibleTo(container->TitleBar()), c.closable);
    }

    // An emptied container keeps its mask and may close again.
    Container* media = s.Make(true);
    auto* panel = new RecordingPanel(common::PanelTypeMedia);
    media->AddPanel(-1, panel);
    media->RemovePanel(panel);
    // Compare the empty row above: a container that was never filled takes 4095, while one that
    // has been emptied stays with the 3471 of its last panel.
    EXPECT_EQ(media->AcceptedPanelTypes(), 3471);
    EXPECT_TRUE(media->IsClosable());
    delete panel;
}

TEST(DockingContainer, FollowsTheCurrentAndTheActivePanel) {
    Screen s;
    Container* here = s.Dock();
    Container* there = s.Dock();
    auto* one = new RecordingPanel;
    auto* two = new RecordingPanel(common::PanelTypeEffects);
    auto* far = new RecordingPanel(common::PanelTypeHistory);
    one->SetCurrent(true);
    here->AddPanel(-1, one);
    here->AddPanel(-1, two);
    there->AddPanel(-1, far);
    // The test plays the sender: a notice on the model names a panel by its identifier, and both
    // containers hear it. The casts are there because the docking types and fields are enumerators
    // of their own, apart from the common ones the model expects.
    const auto post = [&](int field, const KtID& id) {
        s.model->NotifyDataChanged(static_cast<common::DataType>(DataTypePanel), id,
                                   static_cast<common::DataField>(field), 1, QVariant());
    };

    post(FieldPanelCurrent, two->GetPanelID());
    EXPECT_EQ(here->PageStack()->currentWidget(), two);
    EXPECT_TRUE(two->IsCurrent());
    EXPECT_FALSE(one->IsCurrent());
    EXPECT_EQ(two->calls, (std::vector<QString>{QStringLiteral("current 1")}));
    EXPECT_EQ(one->calls, (std::vector<QString>{QStringLiteral("current 0")}));
    EXPECT_TRUE(far->calls.empty()) << "other containers do nothing";

    // A panel of another container becomes active: every panel here is told it is not, and the
    // page shown stays.
    for (RecordingPanel* p : {one, two, far}) {
        p->calls.clear();
        p->SetActivationRequested(true);
    }
    two->SetActivePanel(true);
    post(FieldPanelActive, far->GetPanelID());
    for (RecordingPanel* p : {one, two}) {
        EXPECT_FALSE(p->IsActivePanel());
        EXPECT_FALSE(p->IsActivationRequested());
        EXPECT_EQ(p->calls, (std::vector<QString>{QStringLiteral("active 0")}));
    }
    EXPECT_EQ(here->PageStack()->currentWidget(), two);
    EXPECT_TRUE(two->IsCurrent());
    EXPECT_TRUE(far->IsActivePanel());
    EXPECT_TRUE(far->IsCurrent());
    // Becoming active also makes a panel the current one of its container, and it is told in that
    // order: active first, then current.
    EXPECT_EQ(far->calls, (std::vector<QString>{QStringLiteral("active 1"), QStringLiteral("current 1")}));
}

TEST(DockingContainer, FloatsAsAFramelessToolWindowThatClosesThroughTheHub) {
    HubLog log;
    Screen s;
    Container* floating = s.Make(true);
    EXPECT_TRUE(floating->isWindow());
    EXPECT_TRUE(floating->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(floating->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(floating->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(floating->TitleBar()->isVisibleTo(floating));
    for (common::WindowBorder* border : floating->Borders())
        EXPECT_TRUE(border->isVisibleTo(floating));
    EXPECT_NE(floating->qt_metacast("WindowSystemModelObserver"), nullptr);
    Container* docked = s.Dock();
    EXPECT_TRUE(docked->TitleBar()->isHidden());
    for (common::WindowBorder* border : docked->Borders())
        EXPECT_TRUE(border->isHidden());

    floating->TitleBar()->DockButton()->click();
    floating->TitleBar()->CloseButton()->click();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"docked", "closed"}));

    // The window system's close never deletes the container under the managers: a closable one asks
    // the hub as its close button does, an unclosable one only refuses.
    log.lines.clear();
    // WA_DeleteOnClose would delete the container if the close event were accepted. close()
    // returning false shows that it was refused, and the flush would carry out any deletion still
    // waiting, so a living guard proves that there was none.
    const QPointer<Container> guard(floating);
    EXPECT_FALSE(floating->close());
    FlushDeletes();
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"closed"}));
    floating->AddPanel(-1, new RecordingPanel(common::PanelTypeViewer));
    log.lines.clear();
    EXPECT_FALSE(floating->close());
    EXPECT_TRUE(log.lines.empty());

    // The slots reached through the meta-object only.
    const KtID panelId = KtID::Generate();
    QSignalSpy closePanel(Hub().get(), &common::SignalSlotController::SignalClosePanel);
    QMetaObject::invokeMethod(floating, "SlotNotifyDocked");
    QMetaObject::invokeMethod(floating, "SlotNotifyClosed");
    // A call by name depends on the spelling of the argument type, so the full kcore::KtID has to
    // match the slot's declaration.
    QMetaObject::invokeMethod(floating, "SlotNotifyClosePanel", Q_ARG(kcore::KtID, panelId));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"docked", "closed"}));
    ASSERT_EQ(closePanel.count(), 1);
    EXPECT_EQ(closePanel.first().at(0).value<KtID>(), panelId);
}

TEST(DockingContainer, SizesCentresAndMaximises) {
    apptest::SettingsSandbox sandbox;
    Screen s;
    Container* floating = s.Make(true);
    floating->setGeometry(10, 20, 300, 200);
    Container::CentreOverMainWindow(floating, QSize(406, 366));
    EXPECT_EQ(floating->geometry(), QRect(10, 20, 300, 200)) << "no parent: nothing changes";
    {
        // The window of the container's parent, not the first main window found among the top-level
        // widgets: a second main window elsewhere must not draw it away.
        MainAppWindow other;
        // The state is reset before the geometry is set, because a maximised window would not keep
        // the size asked for. The ASSERT below makes sure that the rectangle the sums rest on was
        // really taken.
        other.setWindowState(Qt::WindowNoState);
        other.setGeometry(0, 0, 640, 480);
        MainAppWindow main;
        main.setWindowState(Qt::WindowNoState);
        main.setGeometry(100, 50, 1200, 900);
        ASSERT_EQ(main.geometry(), QRect(100, 50, 1200, 900));
        QWidget screen(&main);
        auto* over = new Container(s.model, s.panels, false, true, &screen);
        over->setGeometry(10, 20, 300, 200);
        Container::CentreOverMainWindow(over, QSize(406, 366));
        // Centred in (100, 50, 1200, 900): x is 100 + (1200 - 406) / 2 = 497 and y is 50 + (900 -
        // 366) / 2 = 317. The main window is reached through the container's parent, screen.
        EXPECT_EQ(over->geometry(), QRect(497, 317, 406, 366));
        Container::CentreOverMainWindow(floating, QSize(406, 366));
        EXPECT_EQ(floating->geometry(), QRect(10, 20, 300, 200)) << "a parentless one stays where it is";
    }

    // A hidden container: the toolkit itself then leaves the parent's layout alone.
    struct CountingLayout : ContainerLayout {
        using ContainerLayout::ContainerLayout;
        // Counts the call and passes it on, so the layout still works. The test sets the count
        // back to 0 once the container is in, because adding an item may invalidate as well.
        void invalidate() override {
            ++invalidated;
            ContainerLayout::invalidate();
        }
        int invalidated = 0;
    };
    QWidget host;
    auto* layout = new CountingLayout(&host, QMargins());
    auto* docked = new Container(s.model, s.panels, false, false, &host);
    docked->hide();
    layout->AppendWidget(docked, &host, 1.0);
    layout->invalidated = 0;
    ASSERT_EQ(docked->metaObject()->indexOfProperty("ContainerSize"), docked->metaObject()->propertyOffset());
    // setProperty returns false for a name that is not declared and makes a dynamic property of
    // it, so true shows that the declared one was written. It sets minimum and maximum to the same
    // size, which leaves the layout no room to stretch the container.
    ASSERT_TRUE(docked->setProperty("ContainerSize", QSize(300, 200)));
    EXPECT_EQ(docked->property("ContainerSize").toSize(), QSize(300, 200));
    EXPECT_EQ(docked->minimumSize(), QSize(300, 200));
    EXPECT_EQ(docked->maximumSize(), QSize(300, 200));
    EXPECT_GE(layout->invalidated, 1) << "the parent's layout is marked dirty";
    layout->invalidated = 0;
    // One negative side is enough for the whole size to be dropped: the minimum stays as it was
    // and the layout is not disturbed.
    docked->setProperty("ContainerSize", QSize(-1, 200));
    docked->setProperty("ContainerSize", QSize(250, -5));
    EXPECT_EQ(docked->minimumSize(), QSize(300, 200));
    EXPECT_EQ(layout->invalidated, 0);

    floating->SlotMaximizeWindow();
    EXPECT_EQ(floating->geometry(), MaximisedGeometry(floating->screen()));
}

TEST(DockingContainer, FloatingBordersResizeDownToTheMinimum) {
    Screen s;
    Container* floating = s.Make(true);
    floating->setMinimumSize(200, 150);
    struct Case {
        int border; // index of Borders(): top, right, bottom, left
        QPoint at;  // on the border
        QPoint by;
        QRect expected;
    };
    const QRect start(300, 300, 400, 300);
    // In the plain cases the opposite edge stays put: pulling the top down by 40 gives y 340 and
    // height 260, and pulling the left out by 20 gives x 280 and width 420. The corner works on
    // both axes, with width 400 + 30 and the height held at 150.
    const Case cases[] = {
        {0, QPoint(200, 1), QPoint(0, 40), QRect(300, 340, 400, 260)},
        // Down to the minimum: the last larger height stays.
        {0, QPoint(200, 1), QPoint(0, 150), start},
        // The top-right corner pins the height at the minimum and leaves the top edge.
        {0, QPoint(395, 1), QPoint(30, 200), QRect(300, 300, 430, 150)},
        {1, QPoint(1, 100), QPoint(-50, 0), QRect(300, 300, 350, 300)},
        {2, QPoint(200, 1), QPoint(0, 25), QRect(300, 300, 400, 325)},
        {3, QPoint(1, 100), QPoint(-20, 0), QRect(280, 300, 420, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border);
        floating->setGeometry(start);
        common::WindowBorder* border = floating->Borders().at(c.border);
        // The container has not been shown, so the border is given its size by hand: even numbers
        // are the top and bottom, 400 by 3, and odd ones the sides, 3 by 300.
        border->resize(c.border % 2 == 0 ? 400 : 3, c.border % 2 == 0 ? 3 : 300);
        kittest::Drag(border, c.at, c.by);
        EXPECT_EQ(floating->geometry(), c.expected);
    }
}

TEST(DockingContainer, OneTabClickLeavesOneActivePanel) {
    Screen s(QRect(420, 300, 700, 300));
    Container* a = s.Dock();
    Container* b = s.Dock();
    auto* left = new RecordingPanel;
    auto* right = new RecordingPanel(common::PanelTypeEffects);
    // The effects screen's part: a panel that asks to be active is made active.
    QObject context;
    int asked = 0;
    // The signal is overloaded, so the one that takes a panel is picked by its argument. The
    // answer given here turns a request into a notice on the model, and that notice is what makes
    // the panel active.
    QObject::connect(
        Hub().get(), qOverload<AbstractPanel*>(&common::SignalSlotController::SignalSetPanelActive), &context,
        [&](AbstractPanel* panel) {
            ++asked;
            s.model->NotifyDataChanged(static_cast<common::DataType>(DataTypePanel), panel->GetPanelID(),
                                       static_cast<common::DataField>(FieldPanelActive), 1, QVariant());
        });
    a->AddPanel(-1, left);
    b->AddPanel(-1, right);
    struct Counter : WindowSystemModelObserver {
        int active = 0;
        void OnDataChanged(const common::CommonModel::Notification& n) override {
            active += n.field == static_cast<common::DataField>(FieldPanelActive);
        }
    } counter;
    counter.SetModel(s.model);
    EventFilter filter;
    qApp->installEventFilter(&filter);
    s.layout->ShowAll();
    ASSERT_TRUE(kittest::ShowExposed(s.window));
    // The steps report by AssertionResult because ASSERT macros cannot be used where a value is
    // returned. The result is checked after the filter is taken off the application, so a failure
    // in here does not skip the removal.
    const auto result = kittest::WhileActive(s.window, [&]() -> ::testing::AssertionResult {
        left->edit->setFocus(Qt::MouseFocusReason);
        if (!kittest::WaitFor([&] { return left->IsActivePanel(); }))
            return ::testing::AssertionFailure() << "focus in the left panel never made it active";
        // Counting starts after the left panel has become active, so the numbers below belong to
        // the click.
        counter.active = 0;
        Tab* tab = b->GetTabBar()->TabOf(right->GetPanelID());
        kittest::SendMouse(tab, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
        kittest::SendMouse(tab, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
        QCoreApplication::processEvents();
        if (!right->hasFocus())
            return ::testing::AssertionFailure() << "the clicked panel did not take the focus";
        return ::testing::AssertionSuccess();
    });
    qApp->removeEventFilter(&filter);
    ASSERT_TRUE(result);
    EXPECT_TRUE(right->IsActivePanel());
    EXPECT_FALSE(left->IsActivePanel());
    EXPECT_EQ(s.containers.ActivePanel(), right);
    EXPECT_GE(counter.active, 1);
    EXPECT_LE(counter.active, 2) << "the focus taken inside the notice asks once more at most";
    counter.SetModel(nullptr);
}

TEST(DockingContainer, ARealTabDragDocksBesideAPanelOfAnotherContainer) {
    // The X server finds the drop target at the pointer: the drop raises the window and checks it
    // is the one there.
    Screen s(QRect(20, 780, 700, 260));
    Container* a = s.Dock();
    Container* b = s.Dock();
    auto* moving = new RecordingPanel;
    moving->SetCurrent(true);
    a->AddPanel(-1, moving);
    a->AddPanel(-1, new RecordingPanel(common::PanelTypeEffects));
    auto* target = new RecordingPanel(common::PanelTypeHistory);
    target->SetCurrent(true);
    b->AddPanel(-1, target);
    s.layout->ShowAll();
    ASSERT_TRUE(kittest::ShowExposed(s.window));
    s.window.raise();
    HubLog log;
    QSignalSpy created(Hub().get(), &common::SignalSlotController::SignalCreateNewContainer);
    ASSERT_TRUE(kittest::WaitFor([&] { return target->isVisible(); }));
    // The overlay covers the panel from its corner, so the icon's centre can be mapped to the
    // window as if it were a point of the panel. The drop is aimed there.
    const QPoint east = target->mapTo(&s.window, target->Overlay()->IconRect(1).center());
    // The drop is set up before the press: a drag that has started runs a loop of its own until it
    // ends, so nothing placed after the move could deliver it.
    const kittest::RealDrop drop(s.window, east);
    Tab* tab = a->GetTabBar()->TabOf(moving->GetPanelID());
    kittest::SendMouse(tab, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    kittest::SendMouse(tab, QEvent::MouseMove, QPoint(20, 10), Qt::LeftButton);
    ASSERT_TRUE(drop.Result());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"remove", "create 1"}));
    ASSERT_EQ(created.count(), 1);
    EXPECT_EQ(created.first().at(0).value<KtID>(), b->GetID());
    EXPECT_EQ(created.first().at(2).value<AbstractPanel*>(), moving);
    EXPECT_TRUE(target->Overlay()->isHidden());
}

// ---- Container layouts -----------------------------------------------------------------------------

namespace {

// The layout's items as text: "C<n>" for a container (numbered by the fixture), "G[...]" for a
// group with its items, "|" for a splitter.
struct LayoutFixture {
    // The host is declared first and dies last, after the destructor has flushed the waiting
    // deletions. made does not own the containers: it numbers them in the order of their making
    // and may hold pointers to deleted ones, which Name compares but does not follow.
    QWidget host;
    WindowSystemModelPtr model = WindowSystemModel::Create();
    ContainerLayout* layout = new ContainerLayout(&host, QMargins(0, 0, 0, 0));
    std::vector<Container*> made;

    ~LayoutFixture() { FlushDeletes(); }
    Container* C(QWidget* parent = nullptr) {
        made.push_back(new Container(model, {}, false, false, parent ? parent : &host));
        return made.back();
    }
    std::string Name(QWidget* widget) const {
        // The first container made is C0, wherever it ends up in the layout. A group is written by
        // calling Text on its own layout, so nesting shows in the result, as in "C2 | G[C0 | C1]".
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i] == widget)
                return "C" + std::to_string(i);
        if (qobject_cast<ContainerSplitter*>(widget))
            return "|";
        if (auto* group = qobject_cast<ContainerGroup*>(widget))
            return "G[" + Text(group->Layout()) + "]";
        return "?";
    }
    std::string Text(const ContainerLayout* l) const {
        std::string text;
        for (int i = 0; i < l->count(); ++i)
            text += (i ? " " : "") + Name(l->itemAt(i)->widget());
        return text;
    }
};

} // namespace

TEST(DockingLayout, InsertsWithSplittersAndTakesTheRightSplitterOut) {
    struct Case {
        const char* what;
        std::function<void(LayoutFixture&)> act;
        std::string expected;
    };
    // Each row runs on a fixture of its own. The numbers show who was made first and the places
    // show where it went: a second container inserted before the first reads "C1 | C0".
    const Case cases[] = {
        {"append",
         [](LayoutFixture& f) {
             f.layout->AppendWidget(f.C(), &f.host, 1.0);
             f.layout->AppendWidget(f.C(), &f.host, 1.0);
         },
         "C0 | C1"},
        {"before",
         [](LayoutFixture& f) {
             f.layout->AppendWidget(f.C(), &f.host, 1.0);
             f.layout->InsertWidgetBefore(0, f.C(), 1.0);
         },
         "C1 | C0"},
        {"after",
         [](LayoutFixture& f) {
             f.layout->AppendWidget(f.C(), &f.host, 1.0);
             f.layout->InsertWidgetAfter(0, f.C(), 1.0);
         },
         "C0 | C1"},
        {"into an empty layout", [](LayoutFixture& f) { f.layout->InsertWidgetAfter(0, f.C(), 1.0); }, "C0"},
        {"beside the first",
         [](LayoutFixture& f) {
             f.layout->AppendWidget(f.C(), &f.host, 1.0);
             f.layout->AppendWidget(f.C(), &f.host, 1.0);
             // The first item has no splitter before it, so the one after it goes.
             f.layout->RemoveSplitterBeside(f.made[0]->GetID());
         },
         "C0 C1"},
        {"beside the last",
         [](LayoutFixture& f) {
             for (int i = 0; i < 3; ++i)
                 f.layout->AppendWidget(f.C(), &f.host, 1.0);
             // The last item has none after it, so the one before it goes and the other splitter
             // stays.
             f.layout->RemoveSplitterBeside(f.made[2]->GetID());
         },
         "C0 | C1 C2"},
        {"beside a lone item",
         [](LayoutFixture& f) {
             f.layout->AppendWidget(f.C(), &f.host, 1.0);
             f.layout->RemoveSplitterBeside(f.made[0]->GetID());
         },
         "C0"},
        {"beside nobody",
         [](LayoutFixture& f) {
             f.layout->AppendWidget(f.C(), &f.host, 1.0);
             f.layout->AppendWidget(f.C(), &f.host, 1.0);
             f.layout->RemoveSplitterBeside(KtID::Generate());
         },
         "C0 | C1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayoutFixture f;
        c.act(f);
        EXPECT_EQ(f.Text(f.layout), c.expected);
    }

    LayoutFixture f;
    f.layout->AppendWidget(f.C(), &f.host, 2.0);
    f.layout->InsertWidgetAfter(0, f.C(), 3.0);
    // Indexes count the splitters too: the container inserted after 0 sits at 2, and the splitter
    // between them, at 1, has no stretch.
    EXPECT_EQ(f.layout->StretchAt(0), 2.0);
    EXPECT_EQ(f.layout->StretchAt(1), 0.0);
    EXPECT_EQ(f.layout->StretchAt(2), 3.0);
    EXPECT_EQ(f.layout->FindById(f.made[1]->GetID()), f.made[1]);
    EXPECT_EQ(f.layout->FirstItemId(), f.made[0]->GetID());
    auto* splitter = qobject_cast<ContainerSplitter*>(f.layout->itemAt(1)->widget());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(f.layout->FindById(splitter->GetID()), splitter);
    f.layout->SetOrientation(2);
    EXPECT_EQ(splitter->Orientation(), 2);
    EXPECT_EQ(f.layout->Orientation(), 2);

    // An entry moves between layouts with its stretch.
    auto entry = f.layout->TakeEntryById(f.made[1]->GetID());
    // The caller owns the entry after it is taken out, and an unknown identifier gives null.
    // Moving it into AppendEntry passes that ownership on, gives the container its new parent and
    // keeps the stretch of 3.
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->stretch, 3.0);
    EXPECT_EQ(f.layout->TakeEntryById(KtID::Generate()), nullptr);
    QWidget elsewhere;
    auto* other = new ContainerLayout(&elsewhere, QMargins());
    other->AppendWidget(f.C(&elsewhere), &elsewhere, 1.0);
    other->AppendEntry(std::move(entry), &elsewhere);
    EXPECT_EQ(f.Text(other), "C2 | C1");
    EXPECT_EQ(other->StretchAt(2), 3.0);
    EXPECT_EQ(f.made[1]->parentWidget(), &elsewhere);
}

TEST(DockingLayout, LoneGroupsNeverSurviveALayoutRequest) {
    // A top layout whose lone group holds [A | B] takes over the group's contents and manners.
    {
        LayoutFixture f;
        auto* group = new ContainerGroup(&f.host);
        // Orientation and spacing are set on the group alone, so finding 2 and 3 on the top layout
        // afterwards shows that Simplify took them over.
        group->Layout()->SetOrientation(2);
        group->Layout()->SetSpacing(3);
        group->Layout()->AppendWidget(f.C(group), group, 1.0);
        group->Layout()->AppendWidget(f.C(group), group, 1.0);
        f.layout->AppendWidget(group, &f.host, 1.0);
        const QPointer<ContainerGroup> guard(group);
        f.layout->Simplify();
        EXPECT_EQ(f.Text(f.layout), "C0 | C1");
        EXPECT_EQ(f.layout->Orientation(), 2);
        EXPECT_EQ(f.layout->Spacing(), 3);
        EXPECT_EQ(qobject_cast<ContainerSplitter*>(f.layout->itemAt(1)->widget())->Orientation(), 2);
        f.host.resize(100, 200);
        // The fixture builds the layout with margins of 0, so the x of 5 comes from the take-over.
        // The items get their places when the layout is given a rectangle, hence this call before
        // the check.
        f.layout->setGeometry(QRect(0, 0, 100, 200));
        EXPECT_EQ(f.made[0]->x(), 5) << "margins of 5 all round";
        EXPECT_EQ(f.made[0]->parentWidget(), &f.host);
        // After the flush at the latest the emptied group is gone. C0 does not go with it, as the
        // host has already become its parent.
        FlushDeletes();
        EXPECT_TRUE(guard.isNull());
    }
    // Nested lone groups are replaced by their item; fuller groups stay.
    {
        LayoutFixture f;
        auto* outer = new ContainerGroup(&f.host);
        auto* lone = new ContainerGroup(outer);
        lone->Layout()->AppendWidget(f.C(lone), lone, 1.0);
        outer->Layout()->AppendWidget(lone, outer, 1.0);
        outer->Layout()->AppendWidget(f.C(outer), outer, 1.0);
        f.layout->AppendWidget(f.C(), &f.host, 1.0);
        f.layout->AppendWidget(outer, &f.host, 1.0);
        // Before this call the layout reads C2 | G[G[C0] | C1]. The inner group holds a single
        // item and gives way to it; the outer holds two and stays, and becomes the parent of C0.
        f.layout->Simplify();
        EXPECT_EQ(f.Text(f.layout), "C2 | G[C0 | C1]");
        EXPECT_EQ(f.made[0]->parentWidget(), outer);
    }
    // A top layout whose single item is a container stays as it is.
    {
        LayoutFixture f;
        f.layout->AppendWidget(f.C(), &f.host, 1.0);
        f.layout->Simplify();
        EXPECT_EQ(f.Text(f.layout), "C0");
    }
    // Moving all of a layout leaves no splitter at the seam.
    {
        LayoutFixture f;
        QWidget other;
        auto* from = new ContainerLayout(&other, QMargins());
        from->AppendWidget(f.C(&other), &other, 1.0);
        from->AppendWidget(f.C(&other), &other, 1.0);
        f.layout->AppendWidget(f.C(), &f.host, 1.0);
        f.layout->SetOrientation(2);
        // from holds C0 | C1, and the splitter between them moves along as an item of its own.
        // Between C2 and C0 none is added, and the moved splitter takes the orientation of its new
        // layout.
        from->MoveAllTo(f.layout, &f.host);
        EXPECT_EQ(f.Text(f.layout), "C2 C0 | C1");
        EXPECT_EQ(from->count(), 0);
        EXPECT_EQ(f.made[0]->parentWidget(), &f.host);
        EXPECT_EQ(qobject_cast<ContainerSplitter*>(f.layout->itemAt(2)->widget())->Orientation(), 2);
    }
}

// ---- The container manager -------------------------------------------------------------------------

TEST(DockingContainerManager, RetiresAContainerWithItsLastPanel) {
    Screen s;
    Container* a = s.Dock();
    Container* b = s.Dock();
    auto* panel = new RecordingPanel;
    auto* sequence = new RecordingPanel(common::PanelTypeSequenceTimeline);
    a->AddPanel(-1, panel);
    b->AddPanel(-1, sequence);
    EXPECT_EQ(s.containers.FindContainerOfPanel(panel->GetPanelID()), a);
    EXPECT_EQ(s.containers.SequenceContainer(), b);
    EXPECT_EQ(s.containers.FindContainer(a->GetID()), a);
    // The three items are a, a splitter and b. Retiring a takes two steps: the manager forgets it
    // and the splitter goes at once, which leaves two, and a itself leaves the layout when its
    // postponed deletion runs.
    ASSERT_EQ(s.layout->count(), 3);

    const QPointer<Container> guard(a);
    s.containers.RemovePanelFromContainer(a->GetID(), panel);
    EXPECT_EQ(s.containers.FindContainer(a->GetID()), nullptr);
    EXPECT_EQ(s.layout->count(), 2) << "the splitter beside it goes at once";
    EXPECT_TRUE(a->GetTabBar()->isHidden());
    // A page taken out of a QStackedWidget stays its child, so without this the container's
    // deletion could take the panel with it, and the delete at the end of the test would hit a
    // dead object.
    panel->setParent(nullptr);
    FlushDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(s.layout->count(), 1);
    EXPECT_EQ(s.layout->itemAt(0)->widget(), b);

    // Unknown identifiers change nothing.
    s.containers.RemoveContainer(KtID::Generate());
    s.containers.RemovePanelFromContainer(KtID::Generate(), sequence);
    EXPECT_EQ(s.containers.Containers().size(), 1);
    delete panel;
}

TEST(DockingContainerManager, LooksUpShowsFloatingOnesAndWritesThem) {
    Screen s;
    EXPECT_EQ(s.containers.ActivePanel(), nullptr);
    EXPECT_EQ(s.containers.AnyPanel(), nullptr);
    Container* docked = s.Dock();
    Container* floating = s.Make(true);
    EXPECT_EQ(s.containers.AnyPanel(), nullptr);
    auto* panel = new RecordingPanel(common::PanelTypeHistory);
    panel->SetCurrent(true);
    floating->AddPanel(-1, panel);
    EXPECT_EQ(s.containers.AnyPanel(), panel);
    // Current is not active: the page on show in its container does not have the activation until
    // it is set as the active panel.
    EXPECT_EQ(s.containers.ActivePanel(), nullptr);
    panel->SetActivePanel(true);
    EXPECT_EQ(s.containers.ActivePanel(), panel);

    s.layout->ShowAll();
    floating->show();
    s.window.show();
    s.containers.ShowFloating(false);
    EXPECT_FALSE(floating->isVisible());
    EXPECT_TRUE(docked->isVisible());
    s.containers.ShowFloating(true);
    EXPECT_TRUE(floating->isVisible());

    QString text;
    QXmlStreamWriter writer(&text);
    // XML allows one root element, and the manager may write several windows side by side, so the
    // test opens a root around them.
    writer.writeStartElement(QStringLiteral("Screen"));
    s.containers.WriteFloatingWindows(writer);
    writer.writeEndElement();
    QXmlStreamReader reader(text);
    std::vector<std::string> elements;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        const auto value = [&a](const char* name) { return a.value(QLatin1String(name)).toString(); };
        if (reader.name() == QStringLiteral("FloatingWindow")) {
            EXPECT_TRUE(floating->restoreGeometry(QByteArray::fromBase64(value("Geometry").toLatin1())));
            elements.push_back(("window " + value("IsUndocked") + value("HasFocus")).toStdString());
        } else if (reader.name() == QStringLiteral("Panel")) {
            // The flags are written one after the other: "window 10" is undocked without the
            // focus, and "panel 256 P256 111" is a panel of type 256 that is active, current and
            // undocked. An absent attribute reads as empty and would shorten the text.
            elements.push_back(("panel " + value("Type") + " " + value("Name") + " " + value("IsActive") +
                                value("IsCurrentPanel") + value("IsUndocked"))
                                   .toStdString());
        }
    }
    EXPECT_FALSE(reader.hasError());
    EXPECT_EQ(elements, (std::vector<std::string>{"window 10", "panel 256 P256 111"}));
    s.containers.RemoveAll();
    EXPECT_TRUE(s.containers.Containers().isEmpty());
}

TEST(DockingContainerManager, AWindowSystemCloseLeavesNothingDangling) {
    Screen s;
    Container* floating = s.Make(true);
    AbstractPanel* history = s.panels->Panel(common::PanelTypeHistory);
    AbstractPanel* effects = s.panels->Panel(common::PanelTypeEffects);
    floating->AddPanel(-1, history);
    floating->AddPanel(-1, effects);
    const KtID containerId = floating->GetID();
    const KtID historyId = history->GetPanelID();
    // The effects screen's part: a closed window's panels are closed and the window retired.
    QObject context;
    QObject::connect(Hub().get(), &common::SignalSlotController::SignalWindowClosed, &context, [&](KtID id) {
        Container* container = s.containers.FindContainer(id);
        ASSERT_NE(container, nullptr);
        // values() gives a copy, so taking panels out inside the loop does not disturb it. The
        // panel leaves the container before it is closed, so the container does not list a panel
        // that is going away.
        for (AbstractPanel* panel : container->Panels().values()) {
            container->RemovePanel(panel);
            panel->ClosePanel(s.panels);
        }
        s.containers.RemoveContainer(id);
    });
    const QPointer<Container> guard(floating);
    floating->show();
    // The handler above retires the container while its own close event is still running. That
    // works because the container's deletion waits for the flush and close() is refused as before.
    EXPECT_FALSE(floating->close());
    FlushDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(s.containers.FindContainer(containerId), nullptr);
    EXPECT_EQ(s.panels->FindPanel(historyId), nullptr);
    EXPECT_FALSE(s.panels->HasPanel(common::PanelTypeEffects));
    // The panel manager remembers the container by identifier, which can still be compared after
    // both the panel and the container are gone. The test copies its identifiers before the close
    // for the same reason.
    EXPECT_EQ(s.panels->LastContainer(common::PanelTypeHistory), containerId);

    // A container deleted behind the manager's back leaves its table, and its panels the panel
    // manager's.
    Container* lost = s.Make(true);
    lost->AddPanel(-1, s.panels->Panel(common::PanelTypeText));
    const KtID lostId = lost->GetID();
    delete lost;
    EXPECT_EQ(s.containers.FindContainer(lostId), nullptr);
    EXPECT_FALSE(s.panels->HasPanel(common::PanelTypeText));
    // HasPanel is false just before, so asking for the panel here makes a new one.
    EXPECT_EQ(s.panels->Panel(common::PanelTypeText)->PanelTitle(), QStringLiteral("Text"));
}

#include "DockingContainersTest.moc"
