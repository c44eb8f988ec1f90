/*
 * Shows a menu of fixed size with the panels on the left, the workspaces on the right and three
 * buttons below. UpdateMenus fills both lists, and every row keeps its whole record under
 * Qt::UserRole, where sorting and click handling find it again. Row clicks and the layout reset go
 * out through the document's SignalSlotController, while Create and Delete hide the menu and open
 * a WorkspaceDialog.
 */
#include <common/dialogs/WorkspacesWidget.h>

#include <common/dialogs/WorkspaceDialog.h>
#include <common/document/OxelDocument.h>
#include <common/formats/WorkspaceFiles.h>
#include <kit/FileMenuButtons.h>
#include <kit/Label.h>
#include <kit/Placard.h>
#include <model/SignalSlotController.h>

#include <kit/UiTheme.h>

#include <QBoxLayout>
#include <QPainter>

namespace oxel::ui::common {
namespace {

// Rows ordered by their names, letter case ignored.
class WorkspaceItem : public QListWidgetItem {
public:
    // Both names come from the stored records, so a row must have its record before it is
    // compared. "alpha" sorts before "Beta" here, whereas a plain comparison would put the capital
    // first.
    bool operator<(const QListWidgetItem& other) const override {
        const auto mine = data(Qt::UserRole).value<WorkspaceInfo>();
        const auto theirs = other.data(Qt::UserRole).value<WorkspaceInfo>();
        return QString::fromStdWString(mine.name).toLower() < QString::fromStdWString(theirs.name).toLower();
    }
};

// Orders rows by title without regard to case. It is separate from WorkspaceItem because the role
// holds a PanelMenuInfo, and value() with the wrong type would give an empty default record for
// every row.
class PanelItem : public QListWidgetItem {
public:
    bool operator<(const QListWidgetItem& other) const override {
        return data(Qt::UserRole).value<PanelMenuInfo>().title.toLower() <
               other.data(Qt::UserRole).value<PanelMenuInfo>().title.toLower();
    }
};

// Gives the menu's areas one set of colours; the border grey is the same one paintEvent uses for
// the outer frame. The edges value is handed to Placard unchanged.
Placard* MenuPlacard(int edges, QWidget* parent) {
    auto* placard = new Placard(edges, parent);
    placard->SetGradientColors(Qt::transparent, Qt::transparent);
    placard->SetBorderColor(QColor(151, 151, 151));
    placard->SetInnerColor(QColor(248, 248, 248));
    return placard;
}

} // namespace

WorkspaceMenuListWidget::WorkspaceMenuListWidget(QWidget* parent) : AbstractMenuListWidget(parent) {
    setObjectName(QStringLiteral("WorkspaceMenuList"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With sorting on, addItem() places a row by its operator<, so the order in which rows are
    // added does not decide where they appear.
    setSortingEnabled(true);
}

// Rebuilds the list from ListWorkspaces() and returns whether it holds at least one workspace that
// is not a default. UpdateMenus uses the answer to enable Delete.
bool WorkspaceMenuListWidget::Refresh() {
    // Deletes the old items, so no QListWidgetItem pointer may be kept across a refresh.
    clear();
    bool userWorkspace = false;
    const QPixmap icon(QStringLiteral(":/Icons/16/workspace.png"));
    for (const WorkspaceInfo& workspace : ListWorkspaces()) {
        auto* item = new WorkspaceItem;
        // Must precede addItem(), which already compares the new row with the others through this
        // record.
        item->setData(Qt::UserRole, QVariant::fromValue(workspace));
        addItem(item);
        // Possible only once the item is in the list, since a widget is attached to an item's
        // position in the view.
        setItemWidget(item, new FileMenuItemWidget(QString::fromStdWString(workspace.name), icon, false));
        // The view does not take the row height from the attached widget, so the item has to state
        // it.
        item->setSizeHint(QSize(0, 25));
        // One user workspace is enough: two defaults and one user workspace give true, defaults
        // alone give false.
        userWorkspace = userWorkspace || !workspace.isDefault;
    }
    return userWorkspace;
}

void WorkspaceMenuListWidget::SlotItemClicked(QListWidgetItem* item) {
    if (item != nullptr)
        emit SignalOpenWorkspace(item->data(Qt::UserRole).value<WorkspaceInfo>());
}

PanelMenuListWidget::PanelMenuListWidget(QWidget* parent) : AbstractMenuListWidget(parent) {
    // The same object name as the workspace list, so a style rule or a lookup by that name matches
    // both lists.
    setObjectName(QStringLiteral("WorkspaceMenuList"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSortingEnabled(true);
}

void PanelMenuListWidget::SetPanels(const QList<PanelMenuInfo>& panels) {
    clear();
    for (const PanelMenuInfo& panel : panels) {
        auto* item = new PanelItem;
        item->setData(Qt::UserRole, QVariant::fromValue(panel));
        // An enabled row gets this flag and no other, which leaves it clickable but not
        // selectable. SlotItemClicked tests the same flag.
        item->setFlags(panel.enabled ? Qt::ItemIsEnabled : Qt::NoItemFlags);
        addItem(item);
        auto* row = new FileMenuItemWidget(panel.title, QPixmap(), true);
        // Item flags do not reach the attached widget, so it is disabled separately to look the
        // part.
        row->setEnabled(panel.enabled);
        row->SetChecked(panel.isOpen);
        setItemWidget(item, row);
        item->setSizeHint(QSize(0, 25));
    }
}

void PanelMenuListWidget::SlotItemClicked(QListWidgetItem* item) {
    // A disabled panel's row emits nothing, even if the click is delivered.
    if (item != nullptr && item->flags().testFlag(Qt::ItemIsEnabled))
        emit SignalPanelMenuClicked(item->data(Qt::UserRole).value<PanelMenuInfo>());
}

// The document may be null. The list of panels is the copy that PanelMenu() returns; the widget
// pointers do not own anything, as Qt's parent relation does that.
struct WorkspacesWidget::Private {
    std::shared_ptr<OxelDocument> document;
    QList<PanelMenuInfo> panels;
    WorkspaceMenuListWidget* workspaces = nullptr;
    PanelMenuListWidget* panelList = nullptr;
    FileMenuButton* reset = nullptr;
    FileMenuButton* remove = nullptr;
    FileMenuButton* create = nullptr;
};

WorkspacesWidget::WorkspacesWidget(const std::shared_ptr<OxelDocument>& document, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->document = document;
    setFixedSize(400, 320);

    Placard* left = MenuPlacard(2, this);
    left->setFixedWidth(119);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 10, 0, 0);
    leftColumn->setSpacing(0);
    m_d->panelList = new PanelMenuListWidget(left);
    leftColumn->addWidget(m_d->panelList);

    Placard* header = MenuPlacard(8, this);
    header->setFixedHeight(24);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 6, 0, 6);
    headerRow->setSpacing(0);
    auto* title = new Label(tr("Workspaces"), HeadingFont(12), header);
    title->SetColor(QColor(58, 58, 58), true);
    headerRow->addWidget(title);

    Placard* listArea = MenuPlacard(0, this);
    auto* listRow = new QHBoxLayout(listArea);
    listRow->setContentsMargins(0, 10, 2, 10);
    listRow->setSpacing(0);
    m_d->workspaces = new WorkspaceMenuListWidget(listArea);
    listRow->addWidget(m_d->workspaces);

    auto* rightColumn = new QVBoxLayout;
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    rightColumn->addWidget(header);
    rightColumn->addWidget(listArea);
    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(left);
    columns->addLayout(rightColumn);

    Placard* footer = MenuPlacard(4, this);
    footer->setObjectName(QStringLiteral("Footerplacard"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setObjectName(QStringLiteral("Footerlayout"));
    footerRow->setContentsMargins(0, 10, 0, 9);
    footerRow->setSpacing(0);
    // Created without a parent; the footer's layout makes the buttons children of the footer when
    // they are added.
    m_d->reset = new FileMenuButton(tr("Reset Layout"), QPixmap(QStringLiteral(":/Icons/16/reset.png")), 15);
    m_d->remove = new FileMenuButton(tr("Delete"), QPixmap(QStringLiteral(":/Icons/16/cross.png")), 15);
    m_d->create = new FileMenuButton(tr("Create"), QPixmap(QStringLiteral(":/Icons/16/arrow.png")), 15);
    footerRow->addSpacing(9);
    footerRow->addWidget(m_d->reset);
    footerRow->addStretch();
    footerRow->addWidget(m_d->remove);
    footerRow->addSpacing(10);
    footerRow->addWidget(m_d->create);
    footerRow->addSpacing(9);
    // Maximum keeps each button from growing wider than its size hint, so spare width goes to the
    // stretch between Reset Layout and Delete.
    for (FileMenuButton* button : {m_d->reset, m_d->remove, m_d->create})
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    auto* column = new QVBoxLayout(this);
    // One pixel is left free on each side so that the children do not cover the frame drawn in
    // paintEvent.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addLayout(columns);
    column->addWidget(footer);

    connect(m_d->reset, &QPushButton::clicked, this, &WorkspacesWidget::SlotResetLayout);
    connect(m_d->remove, &QPushButton::clicked, this, &WorkspacesWidget::SlotDeleteWorkspace);
    connect(m_d->create, &QPushButton::clicked, this, &WorkspacesWidget::SlotCreateWorkspace);
    // Without a document the lists still work, but their clicks reach no one. The list signals are
    // connected directly to the controller's signals, so no slot of this class stands between
    // them.
    if (document) {
        SignalSlotController* hub = document->GetSignalSlotController().get();
        connect(m_d->workspaces, &WorkspaceMenuListWidget::SignalOpenWorkspace, hub,
                &SignalSlotController::SignalOpenWorkspace);
        connect(m_d->panelList, &PanelMenuListWidget::SignalPanelMenuClicked, hub,
                &SignalSlotController::SignalPanelMenuClicked);
    }
}

WorkspacesWidget::~WorkspacesWidget() = default;

// The constructor leaves both lists empty, so this has to run before the menu has anything to
// show, and again whenever panels or workspaces change.
void WorkspacesWidget::UpdateMenus(const QList<PanelMenuInfo>& panels) {
    m_d->panels = panels;
    m_d->panelList->SetPanels(panels);
    m_d->remove->setEnabled(m_d->workspaces->Refresh());
}

QList<PanelMenuInfo> WorkspacesWidget::PanelMenu() const {
    return m_d->panels;
}

WorkspaceMenuListWidget* WorkspacesWidget::WorkspaceList() const {
    return m_d->workspaces;
}

PanelMenuListWidget* WorkspacesWidget::PanelList() const {
    return m_d->panelList;
}

FileMenuButton* WorkspacesWidget::ResetButton() const {
    return m_d->reset;
}

FileMenuButton* WorkspacesWidget::DeleteButton() const {
    return m_d->remove;
}

FileMenuButton* WorkspacesWidget::CreateButton() const {
    return m_d->create;
}

// Sends the same signal as a click on a workspace row, but with a default-constructed
// WorkspaceInfo in place of a listed one.
void WorkspacesWidget::SlotResetLayout() {
    if (m_d->document)
        emit m_d->document->GetSignalSlotController()->SignalOpenWorkspace(WorkspaceInfo());
}

// Connects no signal, because the dialog deletes the workspace itself in SlotAccept. The workspace
// list is not touched here; the next UpdateMenus brings it up to date.
void WorkspacesWidget::SlotDeleteWorkspace() {
    hide();
    auto* dialog = new WorkspaceDialog(WorkspaceDialog::DeleteWorkspaceMode, this);
    dialog->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the dialog is created on the heap to outlive this call.
    dialog->open();
}

void WorkspacesWidget::SlotCreateWorkspace() {
    hide();
    auto* dialog = new WorkspaceDialog(WorkspaceDialog::NewWorkspaceMode, this);
    // Only the accepted name is passed on, and the controller's signal carries it further. Without
    // a document the dialog still opens, but its result goes nowhere.
    if (m_d->document)
        connect(dialog, &WorkspaceDialog::SignalFinished, m_d->document->GetSignalSlotController().get(),
                &SignalSlotController::SignalCreateWorkspace);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void WorkspacesWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setBrush(QColor(240, 240, 240));
    painter.setPen(QColor(151, 151, 151));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height. Shrinking 400
    // by 320 to 399 by 319 puts the right and bottom lines on the last visible column and row
    // instead of outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace oxel::ui::common
