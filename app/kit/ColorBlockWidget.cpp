/*
 * Shows one colour as a painted swatch and lets the user replace it through QColorDialog. Each
 * change, by code or by dialog, first moves the current colour to the previous one, clears the
 * undefined mark and repaints. The dialog path alone emits a signal, so an owner can set the
 * colour from its own handlers without a loop.
 */
#include <kit/ColorBlockWidget.h>

#include <kit/UiTheme.h>

#include <QColorDialog>
#include <QKeyEvent>
#include <QPainter>

namespace oxel::ui::common {

struct ColorBlockWidget::Private {
    QColor current;
    QColor previous;
    bool undefined = false;
    QPixmap box{QStringLiteral(":/Icons/Special/color_picker_box.png")};
    QPixmap undefinedPicture{QStringLiteral(":/Icons/Special/color_picker_box_undefined.png")};
};

ColorBlockWidget::ColorBlockWidget(const QSize& size, const QColor& color, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->current = color;
    m_d->previous = color;
    setFixedSize(size);
    setFocusPolicy(Qt::StrongFocus);
}

ColorBlockWidget::~ColorBlockWidget() = default;

QVariant ColorBlockWidget::Value() const {
    return QVariant(m_d->current);
}

QVariant ColorBlockWidget::CommittedValue() const {
    return QVariant(m_d->previous);
}

void ColorBlockWidget::SetValue(const QVariant& value) {
    SlotSetCurrentColor(value.value<QColor>());
}

void ColorBlockWidget::SetUndefined(bool undefined) {
    m_d->undefined = undefined;
    update();
}

bool ColorBlockWidget::IsUndefined() const {
    return m_d->undefined;
}

const QColor& ColorBlockWidget::CurrentColor() const {
    return m_d->current;
}

// The old colour must be saved before it is overwritten. Setting the same colour twice makes the
// previous colour equal the current one.
void ColorBlockWidget::SlotSetCurrentColor(const QColor& color) {
    m_d->previous = m_d->current;
    m_d->current = color;
    m_d->undefined = false;
    update();
}

void ColorBlockWidget::ChooseColor() {
    const QColor chosen = QColorDialog::getColor(m_d->current, this);
    // A cancelled dialog returns an invalid colour; leaving here keeps both colours and the
    // undefined mark.
    if (!chosen.isValid())
        return;
    m_d->previous = m_d->current;
    m_d->current = chosen;
    m_d->undefined = false;
    update();
    emit SignalColorChosen(m_d->current);
}

void ColorBlockWidget::mouseReleaseEvent(QMouseEvent* event) {
    ChooseColor();
    QWidget::mouseReleaseEvent(event);
}

void ColorBlockWidget::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select)
        ChooseColor();
    QWidget::keyReleaseEvent(event);
}

void ColorBlockWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Leaves the bottom row free for the grey line. At height 16 the frame covers rows 0 to 14 and
    // the line is row 15.
    const QRect area = rect().adjusted(0, 0, -1, -2);
    painter.setPen(hasFocus() ? HighlightPen() : QPen(DarkGreyColor()));
    painter.setBrush(Qt::NoBrush);
    if (m_d->undefined)
        painter.drawPixmap(area, m_d->undefinedPicture);
    else if (m_d->current == QColor(Qt::transparent))
        painter.drawPixmap(area, m_d->box);
    else if (isEnabled())
        painter.setBrush(m_d->current);
    painter.drawRect(area);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(97, 97, 97));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace oxel::ui::common
