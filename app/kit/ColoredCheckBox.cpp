/*
 * Paints a coloured panel behind a child check box. The setters store their value in the private
 * state and request a repaint, and paintEvent() derives the frame, the fill and the box's position
 * from that state and the current size.
 */
#include <kit/ColoredCheckBox.h>

#include <kit/ApplicationConstants.h>
#include <kit/CheckBox.h>
#include <kit/Theme.h>

#include <QBoxLayout>
#include <QPainter>

namespace oxel::ui::common {

struct ColoredCheckBox::Private {
    QColor color{77, 77, 77};
    CheckBox* checkBox = nullptr;
    // All four edge bits: 1 + 2 + 4 + 8.
    int edges = 15;
    bool filled = false;
};

ColoredCheckBox::ColoredCheckBox(QWidget* parent) : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->checkBox = new CheckBox(this);
    m_d->checkBox->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_d->checkBox);
    connect(m_d->checkBox, &QCheckBox::stateChanged, this, &ColoredCheckBox::SlotStateChanged);
}

ColoredCheckBox::~ColoredCheckBox() = default;

int ColoredCheckBox::Edges() const {
    return m_d->edges;
}

void ColoredCheckBox::SetEdges(int edges) {
    m_d->edges = edges;
    update();
}

void ColoredCheckBox::SetColor(const QColor& color) {
    m_d->color = color;
    update();
}

QColor ColoredCheckBox::Color() const {
    return m_d->color;
}

void ColoredCheckBox::SetFilled(bool filled) {
    m_d->filled = filled;
    update();
}

bool ColoredCheckBox::IsFilled() const {
    return m_d->filled;
}

CheckBox* ColoredCheckBox::InnerCheckBox() const {
    return m_d->checkBox;
}

// The fill behind the box depends on its state, so this widget needs a repaint of its own besides
// the child's.
void ColoredCheckBox::SlotStateChanged(int) {
    update();
}

void ColoredCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(BorderGreyColor());
    if (m_d->filled || m_d->checkBox->isChecked())
        painter.setBrush(m_d->color);
    else
        painter.setBrush(ColoredCheckBoxBrush());
    // The line of an edge left out falls just outside the widget.
    const auto outside = [this](int edge) { return (m_d->edges & edge) ? 0 : 1; };
    // drawRect() with a one-pixel pen puts its right and bottom lines at x + width and y + height,
    // hence the - 1. In a widget 20 pixels wide the side lines lie at 0 and 19; without bit 2 the
    // right one moves to 20 and is clipped.
    painter.drawRect(rect().adjusted(-outside(1), -outside(4), outside(2) - 1, outside(8) - 1));
    // Placing it only when it moved keeps its repaint from asking for another paint of this one.
    const QPoint indicator((width() - kCheckBoxIndicatorSize.width()) / 2 + 1, (height() - 14) / 2);
    if (m_d->checkBox->geometry() != QRect(indicator, kCheckBoxIndicatorSize))
        m_d->checkBox->MoveIndicatorTo(indicator);
}

} // namespace oxel::ui::common
