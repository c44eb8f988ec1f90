/*
 * Draws one folder row of a preset tree and ties it to its tree item. A click on the arrow or a
 * double click on the row changes only the item's expansion; the arrow, the folder icon and the
 * button's checked state change in SetExpanded, which has to be called when the item opens or
 * closes. Painting reads the selection from the item and the hover state from what event() has
 * tracked.
 */
#include <common/PresetFolderWidget.h>

#include <common/Label.h>
#include <common/Theme.h>
#include <common/ToolButton.h>

#include <UiTheme.h>

#include <QBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidgetItem>

namespace oxel::ui::common {

namespace {

// The arrow area at the left of a row, never highlighted.
constexpr int kArrowArea = 22;

} // namespace

struct PresetFolderWidget::Private {
    // Not owned. Painting and event handling dereference it, so it has to outlive the row.
    QTreeWidgetItem* item = nullptr;
    bool hovered = false;
    // True between a hover enter and the next leave; moves outside that span are ignored.
    bool hoverTracking = false;
    bool expandable = false;
    // Stays null for a row that cannot expand, hence the checks of expandable before it is used.
    ToolButton* expandButton = nullptr;
    QString name;
    Label* nameLabel = nullptr;
    QLabel* iconLabel = nullptr;
    QPixmap arrowRight{QStringLiteral(":/Icons/16/arrow_right.png")};
    QPixmap arrowDown{QStringLiteral(":/Icons/16/arrow_down.png")};
    QPixmap folder{QStringLiteral(":/Icons/16/folder.png")};
    QPixmap folderOpen{QStringLiteral(":/Icons/16/folder_open.png")};

    // Cuts off the arrow area and the lowest pixel line: a row of 200 by 22 gives a rectangle at x
    // 22 that is 178 wide and 21 high.
    QRect Highlighted(const QRect& row) const { return row.adjusted(kArrowArea, 0, 0, -1); }
};

PresetFolderWidget::PresetFolderWidget(const QString& name, QTreeWidgetItem* item, bool expandable,
                                       QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->item = item;
    m_d->expandable = expandable;
    m_d->name = name;
    auto* row = new QHBoxLayout(this);
    // The left margin of 6 and the 16 pixel button together end at 22, the width of the arrow
    // area.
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
        // Stands in for the button and the gap after it, 16 + 1, so that icons line up in both
        // kinds of row.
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

    // Without this attribute Qt sends the widget none of the hover events that event() relies on.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(22);
    setAutoFillBackground(true);
    if (m_d->expandButton != nullptr)
        connect(m_d->expandButton, &QAbstractButton::clicked, this, &PresetFolderWidget::SlotExpandFolder);
}

PresetFolderWidget::~PresetFolderWidget() = default;

// A checkable button flips its state before it emits clicked, so the argument is already the
// wanted expansion.
void PresetFolderWidget::SlotExpandFolder(bool expand) {
    m_d->item->setExpanded(expand);
}

void PresetFolderWidget::SetExpanded(bool expanded) {
    if (!m_d->expandable)
        return;
    m_d->expandButton->setIcon(QIcon(expanded ? m_d->arrowDown : m_d->arrowRight));
    m_d->iconLabel->setPixmap(expanded ? m_d->folderOpen : m_d->folder);
    // setChecked does not emit clicked, so this cannot run back into SlotExpandFolder.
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
    return m_d->hovered;
}

bool PresetFolderWidget::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        // Only a row that can be dragged hands its moves on.
        if (!(m_d->item->flags() & Qt::ItemIsDragEnabled))
            return true;
        break;
    case QEvent::HoverEnter:
        // Entering only arms the tracking. The highlight appears with the first move that lies to
        // the right of the arrow area: x 21 is outside, x 22 inside.
        m_d->hoverTracking = true;
        break;
    case QEvent::HoverMove:
        if (m_d->hoverTracking) {
            const bool inside = rect()
                                    .adjusted(kArrowArea, 0, 0, 0)
                                    .contains(static_cast<QHoverEvent*>(event)->position().toPoint());
            // Repaints only when the pointer crosses the border, not on each move.
            if (inside != m_d->hovered) {
                m_d->hovered = inside;
                update();
            }
        }
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        m_d->hoverTracking = false;
        m_d->hovered = false;
        update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PresetFolderWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The button's checked state serves as the present expansion, which holds as long as
    // SetExpanded follows the item.
    if (event->button() == Qt::LeftButton && m_d->expandable)
        m_d->item->setExpanded(!m_d->expandButton->isChecked());
    QWidget::mouseDoubleClickEvent(event);
}

void PresetFolderWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), QColor(77, 77, 77));
    if (m_d->item->isSelected())
        painter.fillRect(m_d->Highlighted(rect()), HighlightBlueColor());
    // Painted last and only a quarter opaque, so a selected row keeps its blue under the hover. On
    // the plain grey, 77 becomes about 122.
    if (m_d->hovered)
        painter.fillRect(m_d->Highlighted(rect()), QColor(255, 255, 255, 64));
}

} // namespace oxel::ui::common
