/*
 * Builds the fixed-size file menu and turns clicks and shortcuts into the widget's signals. A
 * click on New, Open, Save, Save As or Exit triggers an action, and the action raises the signal,
 * so mouse and keyboard take the same path; Options has no action and raises its signal directly.
 * Actions and items share their first four indexes, which the enabling and disabling of the save
 * entries relies on. The recent list fills only when asked to update, and its choice is relayed as
 * a signal that is also connected to the main window's loading slot if there is one.
 */
#include <common/dialogs/FileMenuWidget.h>

#include <common/dialogs/MenuListWidgets.h>
#include <common/document/OxelDocument.h>
#include <kit/FileMenuButtons.h>
#include <kit/Label.h>
#include <kit/Placard.h>
#include <kit/ShortcutsController.h>

#include <kit/UiTheme.h>

#include <kcore/KtID.h>

#include <QAction>
#include <QBoxLayout>
#include <QPainter>

#include <algorithm>

namespace oxel::ui::common {
namespace {

// Gives the panels of the menu one look; they differ only in the edges value, which is handed on
// to Placard.
Placard* MenuPlacard(int edges, QWidget* parent) {
    auto* placard = new Placard(edges, parent);
    placard->SetGradientColors(Qt::transparent, Qt::transparent);
    placard->SetBorderColor(QColor(151, 151, 151));
    placard->SetInnerColor(QColor(248, 248, 248));
    return placard;
}

} // namespace

// Holds the document by shared pointer, so the menu keeps it alive as long as it exists itself.
struct FileMenuWidget::Private {
    std::shared_ptr<OxelDocument> document;
    // Exit is the fifth action and has no counterpart in items, so only indexes 0 to 3 are valid
    // in both lists.
    QList<QAction*> actions;
    QList<FileMenuItem*> items;
    FileMenuButton* options = nullptr;
    FileMenuButton* exit = nullptr;
    FileMenuRecentListWidget* recent = nullptr;
    // A copy of the paths in the recent list, empty until the first UpdateRecentProjects.
    QStringList recentPaths;
};

FileMenuWidget::FileMenuWidget(const std::shared_ptr<OxelDocument>& document, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    // The document may be null. The menu is then built without registered shortcuts and without a
    // main window, but its buttons still emit.
    m_d->document = document;
    const std::shared_ptr<ShortcutsController> shortcuts =
        document ? document->GetShortcutsController() : nullptr;
    QWidget* mainWindow = document ? document->GetMainWindow() : nullptr;

    // Each entry's action carries its keys, also while the menu is hidden.
    const auto makeAction = [&](const QString& text, std::int32_t shortcutId,
                                void (FileMenuWidget::*signal)()) {
        auto* action = new QAction(text, this);
        connect(action, &QAction::triggered, this, signal);
        if (shortcuts)
            shortcuts->RegisterAction(shortcutId, action, kcore::KtID());
        // Qt considers a shortcut only through the widgets its action has been added to, so the
        // main window has to carry the action while this menu is hidden. The action still belongs
        // to the menu and goes away with it.
        if (mainWindow != nullptr)
            mainWindow->addAction(action);
        m_d->actions.append(action);
        return action;
    };
    struct Entry {
        QString text;
        std::int32_t shortcutId;
        void (FileMenuWidget::*signal)();
        QString icon;
    };
    // The order matters: Save must be at index 2 and Save As at index 3, where EnableSaveActions
    // and DisableSaveActions look for them.
    const Entry entries[] = {
        {tr("New"), 3, &FileMenuWidget::SignalNewProject,
         QStringLiteral(":/Icons/24/lorvex_medium_file_icon.png")},
        {tr("Open"), 4, &FileMenuWidget::SignalLoadProject,
         QStringLiteral(":/Icons/24/folder_medium_open.png")},
        {tr("Save"), 5, &FileMenuWidget::SignalSaveProject,
         QStringLiteral(":/Icons/24/disk_black_medium.png")},
        {tr("Save As"), 6, &FileMenuWidget::SignalSaveAsProject,
         QStringLiteral(":/Icons/24/disk_black_medium.png")},
    };
    for (const Entry& entry : entries) {
        QAction* action = makeAction(entry.text, entry.shortcutId, entry.signal);
        auto* item = new FileMenuItem(entry.text, QPixmap(entry.icon));
        // Copied once, after makeAction has registered the shortcut. A later change of the
        // action's tool tip does not reach the item.
        item->setToolTip(action->toolTip());
        connect(item, &QPushButton::clicked, action, &QAction::trigger);
        m_d->items.append(item);
    }
    m_d->options =
        new FileMenuButton(tr("Options"), QPixmap(QStringLiteral(":/Icons/16/switch.png")), 1 | 2 | 4 | 8);
    // Connected signal to signal, without an action, so Options has no shortcut here and does not
    // appear in Actions.
    connect(m_d->options, &QPushButton::clicked, this, &FileMenuWidget::SignalShowOptionsDialog);
    // Made after the four entries, so it is appended behind them and leaves their indexes alone.
    QAction* exit = makeAction(tr("Exit"), 7, &FileMenuWidget::SignalCloseApplication);
    m_d->exit =
        new FileMenuButton(tr("Exit"), QPixmap(QStringLiteral(":/Icons/16/cross.png")), 1 | 2 | 4 | 8);
    m_d->exit->setToolTip(exit->toolTip());
    connect(m_d->exit, &QPushButton::clicked, exit, &QAction::trigger);

    // Left column: the four items, their texts lined up.
    Placard* left = MenuPlacard(2, this);
    left->setFixedWidth(119);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    // Two passes are needed, since the widest text is known only after all items have been
    // measured. With widths of 30, 34, 28 and 52, every item gets 52.
    int widest = 0;
    for (FileMenuItem* item : m_d->items)
        widest = std::max(widest, item->TextWidth());
    for (FileMenuItem* item : m_d->items) {
        item->SetTextWidth(widest);
        // The items were created without a parent; adding them to the layout makes them children
        // of the left panel. The footer's layout does the same for Options and Exit.
        leftColumn->addWidget(item);
    }
    leftColumn->addStretch();

    Placard* header = MenuPlacard(8, this);
    header->setFixedHeight(24);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 6, 0, 6);
    auto* title = new Label(tr("Recent Projects"), HeadingFont(12), header);
    title->SetColor(QColor(58, 58, 58), true);
    headerRow->addWidget(title);

    Placard* listPlacard = MenuPlacard(0, this);
    auto* listRow = new QHBoxLayout(listPlacard);
    listRow->setContentsMargins(0, 10, 0, 0);
    m_d->recent = new FileMenuRecentListWidget(listPlacard);
    listRow->addWidget(m_d->recent);
    // Passes the chosen path on unchanged, so users of the menu need not know the list inside it.
    connect(m_d->recent, &FileMenuRecentListWidget::SignalOpenRecentProject, this,
            &FileMenuWidget::SignalOpenRecentProject);

    auto* rightColumn = new QVBoxLayout;
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    rightColumn->addWidget(header);
    rightColumn->addWidget(listPlacard);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(left);
    top->addLayout(rightColumn);

    Placard* footer = MenuPlacard(4, this);
    footer->setObjectName(QStringLiteral("Footerplacard"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setObjectName(QStringLiteral("Footerlayout"));
    footerRow->setContentsMargins(0, 10, 0, 9);
    footerRow->setSpacing(0);
    footerRow->addStretch();
    footerRow->addWidget(m_d->options);
    footerRow->addSpacing(10);
    footerRow->addWidget(m_d->exit);
    footerRow->addSpacing(9);
    // Maximum keeps the buttons from growing beyond their size hint, so the spare width goes to
    // the stretch on their left.
    for (FileMenuButton* button : {m_d->options, m_d->exit})
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(this);
    // One pixel on each side stays free for the border that paintEvent draws.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addLayout(top);
    column->addWidget(footer);

    // The width leaves 398 pixels inside the margins; the left column takes 119 of them and the
    // right column the remaining 279.
    setFixedSize(400, 320);
    // Needs both lists filled, so it comes after the entries have been created.
    DisableSaveActions();

    // The main window opens the chosen project (its slot, where it has one).
    if (mainWindow != nullptr && mainWindow->metaObject()->indexOfSlot("SlotLoadProject(QString)") >= 0)
        connect(this, SIGNAL(SignalOpenRecentProject(QString)), mainWindow, SLOT(SlotLoadProject(QString)));
}

FileMenuWidget::~FileMenuWidget() = default;

// The list is rebuilt first and its rows are then read back, so the stored paths have the order
// the user sees. The path is in the row's user data, apart from the displayed text.
void FileMenuWidget::UpdateRecentProjects() {
    m_d->recent->UpdateRecentProjects();
    m_d->recentPaths.clear();
    for (int row = 0; row < m_d->recent->count(); ++row)
        m_d->recentPaths.append(m_d->recent->item(row)->data(Qt::UserRole).toString());
}

QStringList FileMenuWidget::RecentProjects() const {
    return m_d->recentPaths;
}

// Action and item are separate switches: the action governs the shortcut, the item the button in
// the menu. Both have to change together, or one way of saving would stay in the other state.
void FileMenuWidget::EnableSaveActions() {
    for (int i : {2, 3}) {
        m_d->actions[i]->setEnabled(true);
        m_d->items[i]->setEnabled(true);
    }
}

void FileMenuWidget::DisableSaveActions() {
    for (int i : {2, 3}) {
        m_d->actions[i]->setEnabled(false);
        m_d->items[i]->setEnabled(false);
    }
}

QList<QAction*> FileMenuWidget::Actions() const {
    return m_d->actions;
}

QList<FileMenuItem*> FileMenuWidget::Items() const {
    return m_d->items;
}

FileMenuButton* FileMenuWidget::OptionsButton() const {
    return m_d->options;
}

FileMenuButton* FileMenuWidget::ExitButton() const {
    return m_d->exit;
}

FileMenuRecentListWidget* FileMenuWidget::RecentList() const {
    return m_d->recent;
}

void FileMenuWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setBrush(QColor(240, 240, 240));
    painter.setPen(QColor(151, 151, 151));
    // A one pixel pen draws the right and bottom lines just beyond the rectangle's size, so it is
    // made one smaller: at 400 by 320 it is 399 by 319, and the border falls on the last visible
    // column and row.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace oxel::ui::common
