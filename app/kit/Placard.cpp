#include <kit/Placard.h>

#include <kit/Theme.h>

#include <QLinearGradient>
#include <QPainter>

namespace oxel::ui::common {

Placard::Placard(int borderSides, QWidget* parent)
    : QWidget(parent), m_sides(borderSides), m_border(BorderGreyColor()) {}

int Placard::BorderSides() const {
    return m_sides;
}

void Placard::SetBorderColor(const QColor& color) {
    m_border = color;
}

void Placard::SetInnerColor(const QColor& color) {
    m_inner = color;
}

void Placard::SetGradientColors(const QColor& top, const QColor& bottom) {
    m_top = top;
    m_bottom = bottom;
}

QColor Placard::BorderColor() const {
    return m_border;
}

QColor Placard::InnerColor() const {
    return m_inner;
}

void Placard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (m_top.alpha() != 0 || m_bottom.alpha() != 0) {
        QLinearGradient gradient(QPointF(0, 0), QPointF(0, h));
        gradient.setColorAt(0.0, m_top);
        gradient.setColorAt(1.0, m_bottom);
        painter.fillRect(rect(), gradient);
    }
    // An edge left out is drawn one pixel outside the widget, and so is its inner line; the inner
    // line of a drawn edge lies one pixel inside it.
    const bool left = m_sides & 1;
    const bool right = m_sides & 2;
    const bool top = m_sides & 4;
    const bool bottom = m_sides & 8;
    // A stroked QRect covers its size plus the pen: its lines lie on x and x + width.
    const auto stroke = [&painter](int x1, int y1, int x2, int y2) {
        painter.drawRect(QRect(x1, y1, x2 - x1, y2 - y1));
    };
    painter.setBrush(Qt::NoBrush);
    painter.setPen(m_border);
    stroke(left ? 0 : -1, top ? 0 : -1, right ? w - 1 : w, bottom ? h - 1 : h);
    if (m_inner.alpha() != 0) {
        painter.setPen(m_inner);
        stroke(left ? 1 : -1, top ? 1 : -1, right ? w - 2 : w, bottom ? h - 2 : h);
    }
}

} // namespace oxel::ui::common
