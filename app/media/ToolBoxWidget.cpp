/*
 * Builds the media panel's two stacked sections and slides between them. A header turns a button
 * click, a double click or a resting drag into an expand signal and a drop into a drop signal; the
 * item passes the first up to the box and connects the second to its content. SlotExpandItem tells
 * by the signal's sender which section to open. The first section lives in the box's layout, but
 * the second is placed by hand over it, so AddItem, SlotExpandItem and resizeEvent must agree on
 * its geometry.
 */
#include <media/ToolBoxWidget.h>

#include <media/MediaImport.h>
#include <media/MediaTreeWidget.h>

#include <kit/Theme.h>
#include <kit/ToolButton.h>

#include <kit/UiTheme.h>

#include <project/Project.h>

#include <QDragEnterEvent>
#include <QEasingCurve>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimerEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace oxel::ui::media {

using namespace oxel::ui::common;

// --- header --------------------------------------------------------------------------------------

ToolBoxWidgetHeader::ToolBoxWidgetHeader(const QString& title, const std::shared_ptr<OxelDocument>& document,
                                         QWidget* extraWidget, QWidget* parent)
    : QWidget(parent), m_document(document), m_extraWidget(extraWidget),
      m_expandButton(new ToolButton(QIcon(QStringLiteral(":/Icons/16/arrow_double_down.png")),
                                    ToolButton::NoBackground, this)),
      m_title(new QLabel(title.toUpper(), this)) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAcceptDrops(true);
    m_title->setFont(HeadingFont(14));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(palette);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(15, 0, 0, 0);
    layout->addWidget(m_title);
    layout->addStretch();
    layout->addSpacing(10);
    if (m_extraWidget != nullptr)
        layout->addWidget(m_extraWidget);
    layout->addWidget(m_expandButton);
    // A header starts expanded, and the button is wanted only while its section is closed.
    m_expandButton->hide();
    connect(m_expandButton, &QAbstractButton::clicked, this, &ToolBoxWidgetHeader::SignalExpandThisItem);
}

ToolBoxWidgetHeader::~ToolBoxWidgetHeader() = default;

// The button and the extra widget take turns in the header: the extra widget shows only while the
// section is open. The button also gets 4 pixels of room at its right.
void ToolBoxWidgetHeader::SetButtonShown(bool shown) {
    m_expandButton->setVisible(shown);
    if (m_extraWidget != nullptr)
        m_extraWidget->setVisible(!shown);
    layout()->setContentsMargins(15, 0, shown ? 4 : 0, 0);
}

void ToolBoxWidgetHeader::SetExpanded(bool expanded) {
    m_expanded = expanded;
    // Bit 8 is the bottom line, drawn only while the section is open: flags 4 become 12 on opening
    // and 4 again on closing.
    SetBorders(expanded ? (m_borderFlags | 8) : (m_borderFlags & ~8));
}

bool ToolBoxWidgetHeader::IsExpanded() const {
    return m_expanded;
}

void ToolBoxWidgetHeader::SetBorders(int flags) {
    m_borderFlags = flags;
    update();
}

int ToolBoxWidgetHeader::Borders() const {
    return m_borderFlags;
}

void ToolBoxWidgetHeader::SetButtonIcon(const QIcon& icon) {
    m_expandButton->setIcon(icon);
}

bool ToolBoxWidgetHeader::RefusesTreeDrags() const {
    const project::ProjectPtr project = m_document ? m_document->GetProject() : project::ProjectPtr();
    // Without a document or project nothing is refused here, and the drag's format alone decides.
    if (!project)
        return false;
    const project::ProjectMetadata& metadata = project->Metadata();
    return metadata.IntegerValue(project->ID(), common::DataFieldMediaPanelGroupMode) ==
               MediaTreeWidget::kGroupByMedia ||
           metadata.BooleanValue(project->ID(), common::DataFieldMediaPanelSearching);
}

// A tree drag keeps its proposed action, while a file drag is switched to copy. A refused tree
// drag can still be taken if it also carries a local file.
bool ToolBoxWidgetHeader::CanAcceptDrag(QDropEvent* event) const {
    const QMimeData* data = event ? event->mimeData() : nullptr;
    if (data == nullptr)
        return false;
    if (!RefusesTreeDrags() && data->hasFormat(MediaTreeMimeType()))
        return true;
    if (!HasLocalFile(data))
        return false;
    event->setDropAction(Qt::CopyAction);
    return true;
}

// Each move event brings its own drop action, so the copy chosen on entry has to be set again for
// drags with URLs.
void ToolBoxWidgetHeader::PrepareDragMove(QDropEvent* event) const {
    if (event->mimeData() != nullptr && event->mimeData()->hasUrls())
        event->setDropAction(Qt::CopyAction);
}

bool ToolBoxWidgetHeader::IsDragHovered() const {
    return m_dragHover;
}

ToolButton* ToolBoxWidgetHeader::ExpandButton() const {
    return m_expandButton;
}

QLabel* ToolBoxWidgetHeader::TitleLabel() const {
    return m_title;
}

void ToolBoxWidgetHeader::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_hoverTimer.timerId()) {
        if (m_dragHover && !m_expanded)
            emit SignalExpandThisItem();
        // QBasicTimer repeats until stopped; this makes it fire once for each rest of the pointer.
        m_hoverTimer.stop();
    }
    QWidget::timerEvent(event);
}

void ToolBoxWidgetHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !m_expanded)
        emit SignalExpandThisItem();
    QWidget::mouseDoubleClickEvent(event);
}

void ToolBoxWidgetHeader::paintEvent(QPaintEvent*) {
    // A clear flag pushes its line one pixel outside the widget, where it is clipped. Flags 12
    // give nL = nR = 1 and nT = nB = 0: in a 200 x 35 header the side lines fall at x -1 and 200,
    // unseen, while the top and bottom lines stay at y 0 and 34.
    const int nL = (m_borderFlags & 1) ? 0 : 1;
    const int nT = (m_borderFlags & 4) ? 0 : 1;
    const int nR = (m_borderFlags & 2) ? 0 : 1;
    const int nB = (m_borderFlags & 8) ? 0 : 1;
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    if (m_expanded) {
        gradient.setColorAt(0, QColor(64, 127, 255));
        gradient.setColorAt(1, QColor(61, 121, 243));
    } else {
        gradient.setColorAt(0, QColor(89, 89, 89));
        gradient.setColorAt(1, QColor(76, 76, 76));
    }
    painter.setPen(BorderGreyColor());
    painter.setBrush(gradient);
    painter.drawRect(rect().adjusted(-nL, -nT, nR - 1, nB - 1));
    painter.setPen(QColor(255, 255, 255, 38));
    painter.setBrush(Qt::NoBrush);
    // A faint highlight one pixel further in than the border on each side; where the border is
    // pushed out, it takes the outermost pixels.
    painter.drawRect(rect().adjusted(1 - nL, 1 - nT, nR - 2, nB - 2));
}

void ToolBoxWidgetHeader::dragEnterEvent(QDragEnterEvent* event) {
    if (!CanAcceptDrag(event)) {
        // Qt sends no moves to a widget that ignored the enter event, so dragMoveEvent can accept
        // without checking again.
        event->ignore();
        return;
    }
    m_dragHover = true;
    update();
    event->accept();
}

void ToolBoxWidgetHeader::dragMoveEvent(QDragMoveEvent* event) {
    // Each move restarts the second, so the section opens only after 1000 ms without one. If the
    // drag has left or dropped by then, timerEvent finds m_dragHover false and emits nothing.
    m_hoverTimer.start(1000, this);
    PrepareDragMove(event);
    event->accept();
}

void ToolBoxWidgetHeader::dragLeaveEvent(QDragLeaveEvent* event) {
    m_dragHover = false;
    update();
    event->accept();
}

void ToolBoxWidgetHeader::dropEvent(QDropEvent* event) {
    // Cleared before the check, so that a refused drop ends the hover too.
    m_dragHover = false;
    update();
    if (!CanDropMedia(this, event)) {
        event->ignore();
        return;
    }
    event->accept();
    // The event lives only as long as this call, so receivers must be connected directly, not
    // queued.
    emit SignalItemsDropped(event);
}

// --- section -------------------------------------------------------------------------------------

ToolBoxWidgetItem::ToolBoxWidgetItem(QWidget* content, const QString& title,
                                     const std::shared_ptr<OxelDocument>& document, QWidget* extraWidget,
                                     QWidget* parent)
    : QWidget(parent), m_content(content),
      m_header(new ToolBoxWidgetHeader(title, document, extraWidget, this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(m_header, &ToolBoxWidgetHeader::SignalExpandThisItem, this,
            &ToolBoxWidgetItem::SignalExpandThisItem);
    // The content is known here only as a QWidget, so its slot is looked up by name at run time.
    // If it is missing, connect just warns and drops on this header never reach the content.
    if (m_content != nullptr)
        connect(m_header, SIGNAL(SignalItemsDropped(const QDropEvent*)), m_content,
                SLOT(SlotItemsDroppedOnHeader(const QDropEvent*)));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    if (m_content != nullptr)
        layout->addWidget(m_content);
}

ToolBoxWidgetItem::~ToolBoxWidgetItem() = default;

// Replaces the header's flags whole, including the bottom bit that SetExpanded manages, so a later
// change of expansion adjusts that bit again.
void ToolBoxWidgetItem::SetBorders(int flags) {
    m_borderFlags = flags;
    m_header->SetBorders(flags);
}

// Changes the header only; the item's own m_expanded, which the box reads when resizing, is set by
// SetExpanded alone.
void ToolBoxWidgetItem::ShowExpandButton(bool shown) {
    m_header->SetButtonShown(shown);
    m_header->SetExpanded(!shown);
}

void ToolBoxWidgetItem::SetHeaderIcon(const QIcon& icon) {
    m_header->SetButtonIcon(icon);
}

void ToolBoxWidgetItem::SetBottomMargin(int pixels) {
    m_bottomMargin = pixels;
    layout()->setContentsMargins(0, 0, 0, pixels);
}

bool ToolBoxWidgetItem::IsExpanded() const {
    return m_expanded;
}

void ToolBoxWidgetItem::SetExpanded(bool expanded) {
    ShowExpandButton(!expanded);
    m_expanded = expanded;
}

// --- box -----------------------------------------------------------------------------------------

ToolBoxWidget::ToolBoxWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
}

ToolBoxWidget::~ToolBoxWidget() = default;

void ToolBoxWidget::AddItem(QWidget* content, const QString& title,
                            const std::shared_ptr<OxelDocument>& document, QWidget* extraWidget) {
    if (m_first == nullptr) {
        m_first = new ToolBoxWidgetItem(content, title, document, extraWidget, this);
        m_first->SetBorders(m_borderFlags);
        layout()->addWidget(m_first);
        connect(m_first, &ToolBoxWidgetItem::SignalExpandThisItem, this, &ToolBoxWidget::SlotExpandItem);
        return;
    }
    if (m_second != nullptr) {
        delete extraWidget;
        delete content;
        return;
    }
    // The drawer's closed header covers the lowest 35 pixels of the box; without this margin it
    // would hide the end of the first section's content.
    m_first->SetBottomMargin(ToolBoxWidgetHeader::kHeight);
    m_second = new ToolBoxWidgetItem(content, title, document, extraWidget, this);
    m_second->SetBorders(m_borderFlags);
    m_second->ShowExpandButton(true);
    m_second->SetExpanded(false);
    m_second->SetHeaderIcon(QIcon(QStringLiteral(":/Icons/16/arrow_double_up.png")));
    connect(m_second, &ToolBoxWidgetItem::SignalExpandThisItem, this, &ToolBoxWidget::SlotExpandItem);
    // In a box 335 pixels high, h is 300: the closed drawer starts at y 300 and is 300 high, so
    // only its 35-pixel header shows and the box clips the rest.
    const int h = height() - ToolBoxWidgetHeader::kHeight;
    m_second->setGeometry(0, h, width(), h);
    // A child created outside a layout stays hidden under a parent that is already visible until
    // it is shown explicitly.
    m_second->show();
}

void ToolBoxWidget::SlotExpandItem() {
    if (m_first == nullptr || m_second == nullptr)
        return;
    const int h = height() - ToolBoxWidgetHeader::kHeight;
    // Open starts just below the first header, which stays reachable; both rectangles have the
    // same size, so the animation moves the drawer without resizing it.
    const QRect open(0, ToolBoxWidgetHeader::kHeight, width(), h);
    const QRect closed(0, h, width(), h);
    auto* animation = new QPropertyAnimation(m_second, "geometry", this);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::InOutExpo);
    // sender() is set only while a signal is being delivered; a direct call takes the other branch
    // and opens the second section.
    if (sender() == m_first) {
        animation->setStartValue(open);
        animation->setEndValue(closed);
        // The flags change at once, not after the 250 ms, so the headers swap button and colour as
        // the slide begins and a resize already uses the new state.
        m_first->SetExpanded(true);
        m_second->SetExpanded(false);
    } else {
        animation->setStartValue(closed);
        animation->setEndValue(open);
        m_first->SetExpanded(false);
        m_second->SetExpanded(true);
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToolBoxWidget::resizeEvent(QResizeEvent* event) {
    // The layout resizes the first section only; the drawer has to be put back at its open or
    // closed place here.
    if (m_second != nullptr) {
        const int h = height() - ToolBoxWidgetHeader::kHeight;
        m_second->setGeometry(m_second->IsExpanded() ? QRect(0, ToolBoxWidgetHeader::kHeight, width(), h)
                                                     : QRect(0, h, width(), h));
    }
    QWidget::resizeEvent(event);
}

} // namespace oxel::ui::media
