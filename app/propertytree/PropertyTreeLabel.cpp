/*
 * Paints a selection block or a highlight frame behind a row's name, then has the base label draw
 * the text over it. Both use a cached text rectangle, measured on show and by UpdateTextRect, so a
 * text change needs that call again. Selection and tree activity are read afresh at each paint.
 */
#include <propertytree/PropertyTreeLabel.h>

#include <kit/Theme.h>
#include <propertytree/PropertyTree.h>
#include <propertytree/PropertyTreeWidget.h>

#include <QPainter>
#include <QTreeWidgetItem>

namespace oxel::ui::common {

bool RowIsSelected(const PropertyTreeWidget* row) {
    return row != nullptr && row->TreeWidgetItem() != nullptr && row->TreeWidgetItem()->isSelected();
}

bool RowTreeIsActive(const PropertyTreeWidget* row) {
    auto* tree = row != nullptr ? qobject_cast<PropertyTree*>(row->TreeWidget()) : nullptr;
    return tree != nullptr && tree->IsActive();
}

PropertyTreeLabel::PropertyTreeLabel(const QString& text, const QFont& font, PropertyTreeWidget* row,
                                     QWidget* parent)
    : Label(text, font, parent), m_row(row) {
    setIndent(4);
}

void PropertyTreeLabel::SetHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    update();
}

void PropertyTreeLabel::UpdateTextRect() {
    QRect r = contentsRect();
    r.setWidth(QFontMetrics(font()).horizontalAdvance(text()));
    m_textRect = r;
}

void PropertyTreeLabel::showEvent(QShowEvent* event) {
    Label::showEvent(event);
    UpdateTextRect();
}

void PropertyTreeLabel::paintEvent(QPaintEvent* event) {
    const bool active = RowTreeIsActive(m_row);
    // For text 50 wide in a label 20 high without margins, this gives a block 58 wide and 15 high,
    // starting at y 2.
    const QRect r = m_textRect.adjusted(0, 2, 8, -3);
    {
        // The inner block ends this painter before Label::paintEvent paints the same widget.
        QPainter painter(this);
        if (RowIsSelected(m_row)) {
            painter.fillRect(r, active ? HighlightBlueColor() : MidGreyColor());
            SetColor(Qt::white, false);
        } else if (m_highlighted) {
            painter.setPen(active ? HighlightBlueColor() : MidGreyColor());
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            SetColor(QColor(191, 191, 191, 255), false);
        }
    }
    Label::paintEvent(event);
}

} // namespace oxel::ui::common
