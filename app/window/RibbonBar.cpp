/*
 * Builds the strip along the top of the main window and turns its clicks and shortcuts into screen
 * changes, undo and redo, menus and window commands. A tab or its shortcut leads to SlotSetScreen,
 * which records the screen in the project and the model and then notifies. OnDataChanged answers
 * that notification with UpdateForScreen, where the tab is checked and undo, redo and the
 * workspace button are switched. The strip also serves as a title bar: dragging it moves the
 * window and a double click maximizes or restores it. Drags that begin on a tab arrive through the
 * event filter and share their state with the strip's own mouse handlers.
 */
#include <model/MetadataKeys.h>
#include <window/RibbonBar.h>

#include <common/application/OxelApplication.h>
#include <common/dialogs/AboutDialog.h>
#include <common/dialogs/FileMenuWidget.h>
#include <common/dialogs/WorkspacesWidget.h>
#include <common/document/OxelDocument.h>
#include <kit/ShortcutsController.h>
#include <kit/WindowStateButton.h>
#include <model/CommandProcessor.h>
#include <model/PanelMenuInfo.h>
#include <window/RibbonWidgets.h>

#include <project/Project.h>
#include <project/ProjectMetadata.h>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QHash>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QUndoStack>

#include <array>

namespace oxel::ui {
namespace {

// The project metadata key of the screen chosen last.
constexpr std::uint32_t kMetadataCurrentScreen = common::MetadataKeyCurrentScreen;

// One screen's tab and the action behind its shortcut. The texts are untranslated literals and go
// through Tr when the widgets are made.
struct ScreenEntry {
    common::ScreenType screen;
    const char* tabText;
    const char* actionText;
    std::int32_t shortcutId;
};

// The macro only marks the texts for translation, and its context must be the one Tr uses. The
// screen values index an array of five actions, so they have to stay within 0 to 4; the order of
// the rows here does not matter for that.
constexpr std::array<ScreenEntry, 5> kScreens{{
    {common::ScreenTypeHome, QT_TRANSLATE_NOOP("RibbonBar", "Home"),
     QT_TRANSLATE_NOOP("RibbonBar", "Home screen"), 6000},
    {common::ScreenTypeProject, QT_TRANSLATE_NOOP("RibbonBar", "Project"),
     QT_TRANSLATE_NOOP("RibbonBar", "Project screen"), 6001},
    {common::ScreenTypeEffects, QT_TRANSLATE_NOOP("RibbonBar", "Edit & Effects"),
     QT_TRANSLATE_NOOP("RibbonBar", "Edit & Effect screen"), 6003},
    {common::ScreenTypeExport, QT_TRANSLATE_NOOP("RibbonBar", "Export"),
     QT_TRANSLATE_NOOP("RibbonBar", "Export screen"), 6004},
    {common::ScreenTypeHelp, QT_TRANSLATE_NOOP("RibbonBar", "Help"),
     QT_TRANSLATE_NOOP("RibbonBar", "Help screen"), 6006},
}};

QString Tr(const char* text) {
    return QApplication::translate("RibbonBar", text);
}

// Empty as long as there is no application or it has no document, so callers test the result. The
// returned pointer keeps the document alive while they use it.
std::shared_ptr<common::OxelDocument> Document() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    return app != nullptr ? app->GetDocument() : nullptr;
}

// The normal picture shows while enabled, the disabled one while disabled.
QIcon QuickIcon(const QString& normal, const QString& disabled) {
    QIcon icon;
    icon.addPixmap(QPixmap(normal), QIcon::Normal, QIcon::On);
    // Without a disabled picture, as for Save, QIcon makes a greyed one from the normal picture.
    if (!disabled.isEmpty())
        icon.addPixmap(QPixmap(disabled), QIcon::Disabled, QIcon::Off);
    return icon;
}

} // namespace

struct RibbonBar::Private {
    // A drag is under way: set by a left press on the bare strip, but on a tab only once the
    // cursor has travelled far enough.
    bool pressed = false;
    // The window has really been moved during this drag. The event filter uses it to tell the end
    // of a drag from a click on a tab.
    bool moved = false;
    // The cursor's distance from the window's top left corner at the press. Pressing at (500, 20)
    // with the window at (400, 10) gives (100, 10); a cursor at (530, 45) then puts the window at
    // (430, 35).
    QPoint dragOffset;
    QPixmap glow{QStringLiteral(":/Icons/Special/main_window_radial_glow.png")};
    common::WindowStateButton* minimize = nullptr;
    common::WindowStateButton* maximize = nullptr;
    common::WindowStateButton* close = nullptr;
    RibbonFileButton* file = nullptr;
    RibbonFileButton* undo = nullptr;
    RibbonFileButton* redo = nullptr;
    RibbonFileButton* save = nullptr;
    RibbonFileButton* workspace = nullptr;
    QAction* undoAction = nullptr;
    QAction* redoAction = nullptr;
    // Indexed by the value of the screen, which SlotActionScreen relies on to get from an action
    // back to its screen.
    std::array<QAction*, 5> screenActions{};
    QString undoShortcutText;
    QString redoShortcutText;
    // Empty until SetPanelManager is called; until then the workspace menu does not open.
    EffectsPanelManagerPtr panelManager;
    QHash<common::ScreenType, RibbonButton*> tabs;
};

RibbonBar::RibbonBar(QWidget* parent) : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->minimize = new common::WindowStateButton(QPixmap(QStringLiteral(":/Icons/16/minimize.png")), this);
    m_d->minimize->setToolTip(Tr("Minimize"));
    m_d->maximize = new common::WindowStateButton(QPixmap(QStringLiteral(":/Icons/16/maximize.png")), this);
    m_d->maximize->setToolTip(Tr("Maximize"));
    m_d->file = new RibbonFileButton(Tr("File"), this);
    m_d->file->setObjectName(QStringLiteral("FileButton"));
    m_d->undo = new RibbonFileButton(QString(), this);
    m_d->undo->setIcon(QuickIcon(QStringLiteral(":/Icons/16/arrow_curve_180_left.png"),
                                 QStringLiteral(":/Icons/16/arrow_curve_180_left_disabled.png")));
    m_d->undo->setEnabled(false);
    m_d->redo = new RibbonFileButton(QString(), this);
    m_d->redo->setIcon(QuickIcon(QStringLiteral(":/Icons/16/arrow_curve.png"),
                                 QStringLiteral(":/Icons/16/arrow_curve_disabled.png")));
    m_d->redo->SetBorders(RibbonFileButton::BorderRight | RibbonFileButton::BorderTop |
                          RibbonFileButton::BorderBottom);
    m_d->redo->setEnabled(false);
    m_d->save = new RibbonFileButton(QString(), this);
    m_d->save->setIcon(QuickIcon(QStringLiteral(":/Icons/16/disk.png"), QString()));
    m_d->save->setToolTip(Tr("Save (Ctrl+S)"));
    m_d->save->setEnabled(false);
    m_d->workspace = new RibbonFileButton(QString(), this);
    m_d->workspace->setObjectName(QStringLiteral("PanelDockButton"));
    m_d->workspace->setToolTip(Tr("Workspace"));
    m_d->workspace->setIcon(QuickIcon(QStringLiteral(":/Icons/16/panel_dock.png"),
                                      QStringLiteral(":/Icons/16/panel_dock_disabled.png")));
    m_d->workspace->setEnabled(false);

    setFixedHeight(55);

    auto* logo = new ProductLogo(this);
    connect(logo, &QPushButton::clicked, this, &RibbonBar::SlotLogoClicked);
    connect(m_d->file, &QPushButton::clicked, this, &RibbonBar::SlotShowFileMenu);
    connect(m_d->save, &QPushButton::clicked, this, &RibbonBar::SignalSaveProject);

    QUndoStack* stack = common::CommandProcessor::Instance().GetUndoStack();
    const auto document = Document();
    const std::shared_ptr<common::ShortcutsController> shortcuts =
        document ? document->GetShortcutsController() : nullptr;
    const kcore::KtID programWide;

    // The stack keeps this action's text and enabled state up to date. The button triggers the
    // action instead of calling the stack, so a click and the shortcut take the same path.
    m_d->undoAction = stack->createUndoAction(this, QString());
    if (shortcuts)
        shortcuts->RegisterAction(1, m_d->undoAction, programWide);
    // Read after the registration, which is where the action can get its shortcut. With no
    // shortcut, value(0) is an empty sequence and the text is empty.
    m_d->undoShortcutText = m_d->undoAction->shortcuts().value(0).toString(QKeySequence::NativeText);
    connect(m_d->undo, &QPushButton::clicked, m_d->undoAction, &QAction::trigger);
    connect(stack, &QUndoStack::canUndoChanged, m_d->undo, &QWidget::setEnabled);
    // An action's shortcut works only when the action belongs to a widget, hence this call here,
    // for redo and for the screens.
    addAction(m_d->undoAction);

    m_d->redoAction = stack->createRedoAction(this, QString());
    if (shortcuts)
        shortcuts->RegisterAction(2, m_d->redoAction, programWide);
    m_d->redoShortcutText = m_d->redoAction->shortcuts().value(0).toString(QKeySequence::NativeText);
    connect(m_d->redo, &QPushButton::clicked, m_d->redoAction, &QAction::trigger);
    connect(stack, &QUndoStack::canRedoChanged, m_d->redo, &QWidget::setEnabled);
    addAction(m_d->redoAction);

    connect(m_d->workspace, &QPushButton::clicked, this, &RibbonBar::SlotShowWorkspaceMenu);

    auto* quick = new QHBoxLayout;
    quick->addWidget(m_d->file);
    quick->addSpacing(10);
    quick->addWidget(m_d->save);
    quick->addSpacing(10);
    quick->addWidget(m_d->undo);
    quick->addWidget(m_d->redo);
    quick->addSpacing(10);
    quick->addWidget(m_d->workspace);
    quick->setContentsMargins(10, 0, 10, 0);
    quick->setSpacing(0);

    for (const ScreenEntry& entry : kScreens) {
        auto* tab = new RibbonButton(entry.screen, Tr(entry.tabText), this);
        // A tab takes the mouse events over its area, so without the filter the window could not
        // be dragged by a tab.
        tab->installEventFilter(this);
        m_d->tabs.insert(entry.screen, tab);
        connect(tab, &RibbonButton::SignalSetScreen, this, &RibbonBar::SlotSetScreen);
        auto* action = new QAction(Tr(entry.actionText), this);
        // The triggered signal does not say which screen is meant; the slot finds it by comparing
        // the sender with the stored actions.
        connect(action, &QAction::triggered, this, &RibbonBar::SlotActionScreen);
        if (shortcuts)
            shortcuts->RegisterAction(entry.shortcutId, action, programWide);
        addAction(action);
        m_d->screenActions[std::size_t(entry.screen)] = action;
    }

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    // The loop above must have run by now, as the tabs are looked up in the hash it fills.
    grid->addWidget(m_d->tabs.value(common::ScreenTypeHome), 1, 0);
    grid->addWidget(m_d->tabs.value(common::ScreenTypeProject), 1, 1);
    grid->addWidget(m_d->tabs.value(common::ScreenTypeEffects), 1, 2);
    grid->addWidget(m_d->tabs.value(common::ScreenTypeExport), 1, 3);
    // The divider spans all three rows and sets Help apart from the four working screens. The tabs
    // sit in row 1, above a spacer row of 7 pixels.
    grid->addWidget(new RibbonDivider(this), 0, 4, 3, 1);
    grid->addWidget(m_d->tabs.value(common::ScreenTypeHelp), 1, 5);
    grid->addItem(new QSpacerItem(0, 7, QSizePolicy::Minimum, QSizePolicy::Minimum), 2, 0);

    connect(m_d->minimize, &QPushButton::clicked, this, &RibbonBar::SlotWindowStateChanged);
    connect(m_d->maximize, &QPushButton::clicked, this, &RibbonBar::SlotWindowStateChanged);

    m_d->close = new common::WindowStateButton(QPixmap(QStringLiteral(":/Icons/16/close.png")), this);
    m_d->close->setToolTip(Tr("Close"));
    // Closing is only announced; the strip does not close the window itself, unlike minimizing and
    // maximizing.
    connect(m_d->close, &QPushButton::clicked, this, &RibbonBar::SignalCloseApplication);

    auto* row = new QHBoxLayout(this);
    row->addWidget(logo, 0, Qt::AlignTop);
    row->addWidget(new RibbonDivider(this));
    row->addLayout(quick);
    row->addStretch();
    row->addLayout(grid);
    row->addStretch();
    row->addWidget(m_d->minimize, 0, Qt::AlignTop);
    row->addWidget(m_d->maximize, 0, Qt::AlignTop);
    row->addWidget(m_d->close, 0, Qt::AlignTop);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The stack gives the name of the next command, which goes into the tooltip with the shortcut.
    connect(stack, &QUndoStack::undoTextChanged, this, &RibbonBar::SlotUndoTextChanged);
    connect(stack, &QUndoStack::redoTextChanged, this, &RibbonBar::SlotRedoTextChanged);
}

// Defined here, where Private is a complete type, because unique_ptr needs that to delete it.
RibbonBar::~RibbonBar() = default;

// Null for a screen that has no tab.
RibbonButton* RibbonBar::Tab(common::ScreenType screen) const {
    return m_d->tabs.value(screen);
}
RibbonFileButton* RibbonBar::FileButton() const {
    return m_d->file;
}
RibbonFileButton* RibbonBar::SaveButton() const {
    return m_d->save;
}
RibbonFileButton* RibbonBar::UndoButton() const {
    return m_d->undo;
}
RibbonFileButton* RibbonBar::RedoButton() const {
    return m_d->redo;
}
RibbonFileButton* RibbonBar::WorkspaceButton() const {
    return m_d->workspace;
}
common::WindowStateButton* RibbonBar::MinimizeButton() const {
    return m_d->minimize;
}
common::WindowStateButton* RibbonBar::MaximizeButton() const {
    return m_d->maximize;
}
common::WindowStateButton* RibbonBar::CloseButton() const {
    return m_d->close;
}
QAction* RibbonBar::UndoAction() const {
    return m_d->undoAction;
}
QAction* RibbonBar::RedoAction() const {
    return m_d->redoAction;
}
QAction* RibbonBar::ScreenAction(common::ScreenType screen) const {
    // The range test protects the array access: a value of 5 or a negative one gives null.
    return screen >= 0 && screen < 5 ? m_d->screenActions[std::size_t(screen)] : nullptr;
}

// Only brings the widgets into line with the screen. It neither sets the model nor notifies, so
// answering a notification with it cannot start another round.
void RibbonBar::UpdateForScreen(common::ScreenType screen) {
    if (RibbonButton* tab = m_d->tabs.value(screen))
        tab->setChecked(true);
    const bool effects = screen == common::ScreenTypeEffects;
    QUndoStack* stack = common::CommandProcessor::Instance().GetUndoStack();
    m_d->workspace->setEnabled(effects);
    // The stack is asked directly because its signals come only when the answer flips. Coming back
    // to the effects screen changes nothing in the stack, so no signal would enable the buttons.
    m_d->undo->setEnabled(effects && stack->canUndo());
    m_d->redo->setEnabled(effects && stack->canRedo());
    if (const auto document = Document()) {
        const std::shared_ptr<common::ShortcutsController> shortcuts = document->GetShortcutsController();
        // Disabling the buttons does not stop the keys, which act on the actions, so the shortcuts
        // are switched as well.
        shortcuts->EnableShortcut(m_d->undoAction, effects, kcore::KtID());
        shortcuts->EnableShortcut(m_d->redoAction, effects, kcore::KtID());
    }
}

void RibbonBar::SetScreenEnabled(common::ScreenType screen, bool enabled) {
    // Touches just the tab. The screen's action stays enabled, and SlotActionScreen asks
    // IsScreenEnabled before it acts.
    if (RibbonButton* tab = m_d->tabs.value(screen))
        tab->setEnabled(enabled);
}

bool RibbonBar::IsScreenEnabled(common::ScreenType screen) const {
    const RibbonButton* tab = m_d->tabs.value(screen);
    return tab != nullptr && tab->isEnabled();
}

void RibbonBar::SetPanelManager(const EffectsPanelManagerPtr& manager) {
    m_d->panelManager = manager;
}

void RibbonBar::OnDataChanged(const common::CommonModel::Notification& notification) {
    if (notification.type != static_cast<common::DataType>(DataTypeWindow))
        return;
    if (notification.field == static_cast<common::DataField>(FieldWindowStateChanged)) {
        // The strip has to be a direct child of the main window, since the parent's state is read
        // here. Because the picture follows the notification and not the click, it is also right
        // when the window was maximized in some other way.
        const QWidget* mainWindow = parentWidget();
        if (mainWindow != nullptr && mainWindow->isMaximized()) {
            m_d->maximize->SetPixmap(QPixmap(QStringLiteral(":/Icons/16/restore.png")));
            m_d->maximize->setToolTip(Tr("Restore down"));
        } else {
            m_d->maximize->SetPixmap(QPixmap(QStringLiteral(":/Icons/16/maximize.png")));
            m_d->maximize->setToolTip(Tr("Maximize"));
        }
    } else if (notification.field == static_cast<common::DataField>(FieldShowCurrentScreen)) {
        // The cast is not checked at run time, so the model given to this widget must be a
        // WindowSystemModel. An empty model stays empty and is skipped.
        if (const auto model = std::static_pointer_cast<WindowSystemModel>(Model()))
            UpdateForScreen(static_cast<common::ScreenType>(model->CurrentScreen()));
    }
}

void RibbonBar::SlotWindowStateChanged() {
    QWidget* mainWindow = parentWidget();
    if (mainWindow == nullptr)
        return;
    // Both buttons share this slot, so the sender decides. Maximize works as a toggle and restores
    // a window that is already maximized.
    if (sender() == m_d->minimize)
        mainWindow->showMinimized();
    else if (sender() == m_d->maximize)
        mainWindow->isMaximized() ? mainWindow->showNormal() : mainWindow->showMaximized();
}

void RibbonBar::SlotSetScreen(common::ScreenType screen) {
    // Kept with the project, and done even when no model is set. Without a document or an open
    // project this step is skipped.
    if (const auto document = Document())
        if (const std::shared_ptr<project::Project> project = document->GetProject())
            project->Metadata().SetIntegerValue(project->ID(), kMetadataCurrentScreen, screen);
    const auto model = std::static_pointer_cast<WindowSystemModel>(Model());
    if (!model)
        return;
    // Set before notifying, because OnDataChanged reads the screen back from the model; the other
    // way round it would show the previous one.
    model->SetCurrentScreen(screen);
    model->NotifyWindow(FieldShowCurrentScreen);
}

void RibbonBar::SlotActionScreen() {
    for (std::size_t i = 0; i < m_d->screenActions.size(); ++i) {
        if (sender() != m_d->screenActions[i])
            continue;
        const auto screen = static_cast<common::ScreenType>(i);
        // A shortcut must not reach a screen whose tab is disabled, and the action itself does not
        // know about that.
        if (IsScreenEnabled(screen))
            SlotSetScreen(screen);
        return;
    }
}

// Puts the menu just under the button, overlapping its lower edge by two pixels, in the parent's
// coordinates. Subtracting the parent's position is right only if the parent is a top-level
// window. With the parent at (100, 50) and a button 24 high at (110, 60) on the screen, the anchor
// is (111, 82) and the menu goes to (11, 32). It starts with the button's size.
void RibbonBar::PlaceMenu(QWidget* button, QWidget* menu) {
    const QPoint anchor = button->mapToGlobal(QPoint(1, button->height() - 2));
    if (const QWidget* parent = parentWidget())
        menu->setGeometry(anchor.x() - parent->x(), anchor.y() - parent->y(), button->width(),
                          button->height());
}

void RibbonBar::SlotShowFileMenu() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    common::FileMenuWidget* menu = app != nullptr ? app->GetFileMenuWidget() : nullptr;
    if (menu == nullptr)
        return;
    PlaceMenu(m_d->file, menu);
    // The list is refreshed at each opening, before the menu becomes visible. Raising it
    // afterwards puts it above its sibling widgets.
    menu->UpdateRecentProjects();
    menu->show();
    menu->raise();
}

void RibbonBar::SlotShowWorkspaceMenu() {
    if (!m_d->panelManager)
        return;
    common::OxelApplication* app = common::OxelApplication::Instance();
    common::WorkspacesWidget* menu = app != nullptr ? app->GetWorkspacesWidget() : nullptr;
    if (menu == nullptr)
        return;
    PlaceMenu(m_d->workspace, menu);
    // The last member is a fixed property of the panel's menu entry and does not depend on which
    // panels are open; that is asked of the panel manager below.
    struct Entry {
        const char* name;
        common::PanelType type;
        bool enabled;
    };
    static constexpr std::array<Entry, 10> kPanels{{
        {QT_TRANSLATE_NOOP("RibbonBar", "History"), common::PanelTypeHistory, true},
        {QT_TRANSLATE_NOOP("RibbonBar", "Track"), common::PanelTypeFeatureTracking, true},
        {QT_TRANSLATE_NOOP("RibbonBar", "Lifetime"), common::PanelTypeLifeTime, true},
        {QT_TRANSLATE_NOOP("RibbonBar", "Editor"), common::PanelTypeSequenceTimeline, false},
        {QT_TRANSLATE_NOOP("RibbonBar", "Text"), common::PanelTypeText, false},
        {QT_TRANSLATE_NOOP("RibbonBar", "Layer"), common::PanelTypeLayer, false},
        {QT_TRANSLATE_NOOP("RibbonBar", "Viewer"), common::PanelTypeViewer, false},
        {QT_TRANSLATE_NOOP("RibbonBar", "Controls"), common::PanelTypeControls, true},
        {QT_TRANSLATE_NOOP("RibbonBar", "Effects"), common::PanelTypeEffects, true},
        {QT_TRANSLATE_NOOP("RibbonBar", "Media"), common::PanelTypeMedia, false},
    }};
    // Built anew at each opening, so a panel opened or closed in the meantime is shown with its
    // present state.
    QList<common::PanelMenuInfo> entries;
    for (const Entry& entry : kPanels)
        entries.append(common::PanelMenuInfo{entry.type, Tr(entry.name), entry.enabled,
                                             m_d->panelManager->HasPanel(entry.type)});
    menu->UpdateMenus(entries);
    menu->show();
    menu->raise();
}

void RibbonBar::SlotUndoTextChanged(const QString& text) {
    // Both values go into one arg call, which replaces them in a single pass. With two chained
    // calls, a command name containing "%2" would be filled with the shortcut.
    m_d->undo->setToolTip(Tr("Undo - %1 (%2)").arg(text, m_d->undoShortcutText));
}

void RibbonBar::SlotRedoTextChanged(const QString& text) {
    m_d->redo->setToolTip(Tr("Redo - %1 (%2)").arg(text, m_d->redoShortcutText));
}

void RibbonBar::SlotLogoClicked() {
    // open() returns at once while the dialog stays up, so the dialog cannot be a local object.
    auto* dialog = new common::AboutDialog(this);
    dialog->open();
}

// Sees the events of the tabs before they do. A press passes through, so a plain click still
// works; only what belongs to a drag is held back.
bool RibbonBar::eventFilter(QObject* watched, QEvent* event) {
    QWidget* mainWindow = window();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            m_d->dragOffset = mouse->globalPosition().toPoint() - mainWindow->pos();
        break;
    }
    case QEvent::MouseMove: {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // While the window stands still, this is the cursor's distance from the press. With an
        // offset of (100, 10) and the window at (400, 10), a cursor at (506, 24) gives (6, 4), a
        // length of 10. Once the window follows, the distance falls back towards zero, which is
        // why the flag is kept until the release.
        if ((global - mainWindow->pos() - m_d->dragOffset).manhattanLength() >=
            QApplication::startDragDistance())
            m_d->pressed = true;
        if (m_d->pressed && !mainWindow->isMaximized()) {
            m_d->moved = true;
            mainWindow->move(global - m_d->dragOffset);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_d->pressed = false;
        // A button clicks on release, so passing on the release that ends a drag would switch the
        // screen. On a maximized window nothing was moved, and the release goes through.
        if (m_d->moved) {
            m_d->moved = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void RibbonBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // On the bare strip there is no click to tell apart, so the drag starts with the first
        // movement, without the minimum distance a tab asks for.
        m_d->pressed = true;
        m_d->dragOffset = event->globalPosition().toPoint() - window()->pos();
    }
    QWidget::mousePressEvent(event);
}

void RibbonBar::mouseReleaseEvent(QMouseEvent* event) {
    // Both flags end with the press that set them; a leftover one would make the next movement
    // drag the window or swallow a later click on a tab.
    m_d->moved = false;
    m_d->pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void RibbonBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        QWidget* mainWindow = window();
        // The same toggle as the maximize button. Its picture is changed later, by the window
        // state notification.
        mainWindow->isMaximized() ? mainWindow->showNormal() : mainWindow->showMaximized();
    }
    QWidget::mouseDoubleClickEvent(event);
}

void RibbonBar::mouseMoveEvent(QMouseEvent* event) {
    QWidget* mainWindow = window();
    // A maximized window stays where it is, and the event goes to the base class instead.
    if (m_d->pressed && !mainWindow->isMaximized()) {
        m_d->moved = true;
        mainWindow->move(event->globalPosition().toPoint() - m_d->dragOffset);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void RibbonBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height() - 1);
    gradient.setColorAt(0, QColor(39, 39, 39, 255));
    gradient.setColorAt(1, QColor(26, 26, 26, 255));
    painter.setPen(Qt::NoPen);
    // The fill covers the whole strip, so it must come before the glow, which is drawn over it
    // from the top left corner in its own size.
    painter.fillRect(rect(), gradient);
    painter.setClipRect(0, 0, width(), height());
    painter.setBrush(Qt::NoBrush);
    painter.drawPixmap(0, 0, m_d->glow);
}

} // namespace oxel::ui
