/*
 * Lays out one folder row and ties it to its tree item. A click on the arrow or a left double
 * click changes only the item's expansion; the arrow, the folder picture and the button's check
 * mark change when SetExpanded is called back for that item. The row keeps a bare pointer to the
 * item and reads it while painting and handling events, so the item must be non-null and outlive
 * such use.
 */
#include <common/dialogs/PresetFolderWidget.h>

#include <kit/Label.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <kit/TreeRowHover.h>

#include <kit/UiTheme.h>

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidgetItem>

namespace oxel::ui::common {

struct PresetFolderWidget::Private {
    QTreeWidgetItem* item = nullptr;
    TreeRowHover hover;
    // Fixed at construction and true exactly when expandButton is non-null; SetExpanded and the
    // double click rely on it instead of testing the pointer.
    bool expandable = false;
    ToolButton* expandButton = nullptr;
    QString name;
    Label* nameLabel = nullptr;
    QLabel* iconLabel = nullptr;
    QPixmap arrowRight{QStringLiteral(":/Icons/16/arrow_right.png")};
    QPixmap arrowDown{QStringLiteral(":/Icons/16/arrow_down.png")};
    QPixmap folder{QStringLiteral(":/Icons/16/folder.png")};
    QPixmap folderOpen{QStringLiteral(":/Icons/16/folder_open.png")};
};

PresetFolderWidget::PresetFolderWidget(const QString& name, QTreeWidgetItem* item, bool expandable,
                                       QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->item = item;
    m_d->expandable = expandable;
    m_d->name = name;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 4, 1);
    row->setSpacing(0);
    if (expandable) {
        m_d->expandButton =
            new ToolButton(QIcon(m_d->arrowRight),
                           ToolButton::NoBackground | ToolButton::Checkable | ToolButton::SizedByIcon, this);
        m_d->expandButton->setFixedSize(16, 16);
        row->addWidget(m_d->expandButton);
        row->addSpacing(1);
    } else {
        // Takes the place of the arrow: 16 pixels of button plus 1 of spacing, so that folder
        // pictures line up in rows with and without subfolders.
        row->addSpacing(17);
    }
    m_d->iconLabel = new QLabel(this);
    m_d->iconLabel->setPixmap(m_d->folder);
    row->addWidget(m_d->iconLabel);
    row->addSpacing(10);
    m_d->nameLabel = new Label(name, HeadingFont(12), this);
    m_d->nameLabel->SetColor(WhiteColor(), true);
    row->addWidget(m_d->nameLabel);
    row->addStretch();

    // Makes Qt send hover events to event(), which offers them to the hover helper first.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(22);
    setAutoFillBackground(true);
    if (m_d->expandButton != nullptr)
        connect(m_d->expandButton, &QAbstractButton::clicked, this, &PresetFolderWidget::SlotExpandFolder);
}

PresetFolderWidget::~PresetFolderWidget() = default;

void PresetFolderWidget::SlotExpandFolder(bool expand) {
    m_d->item->setExpanded(expand);
}

void PresetFolderWidget::SetExpanded(bool expanded) {
    if (!m_d->expandable)
        return;
    m_d->expandButton->setIcon(QIcon(expanded ? m_d->arrowDown : m_d->arrowRight));
    m_d->iconLabel->setPixmap(expanded ? m_d->folderOpen : m_d->folder);
    // setChecked emits toggled but not clicked, so this does not run SlotExpandFolder again.
    m_d->expandButton->setChecked(expanded);
}

QTreeWidgetItem* PresetFolderWidget::FolderItem() const {
    return m_d->item;
}

ToolButton* PresetFolderWidget::ExpandButton() const {
    return m_d->expandButton;
}

QLabel* PresetFolderWidget::IconLabel() const {
    return m_d->iconLabel;
}

Label* PresetFolderWidget::NameLabel() const {
    return m_d->nameLabel;
}

bool PresetFolderWidget::IsHovered() const {
    return m_d->hover.IsHovered();
}

bool PresetFolderWidget::event(QEvent* event) {
    // Only a row that can be dragged hands its moves on.
    if (m_d->hover.Event(*this, *m_d->item, event))
        return true;
    return QWidget::event(event);
}

void PresetFolderWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The check mark serves as the present state, which holds as long as SetExpanded follows every
    // change of the item; expandable is tested first because a row without subfolders has no
    // button.
    if (event->button() == Qt::LeftButton && m_d->expandable)
        m_d->item->setExpanded(!m_d->expandButton->isChecked());
    QWidget::mouseDoubleClickEvent(event);
}

void PresetFolderWidget::paintEvent(QPaintEvent*) {
    m_d->hover.Paint(*this, m_d->item->isSelected() ? HighlightBlueColor() : QColor(), true);
}

} // namespace oxel::ui::common
