#include <kit/AnimatedThumbnail.h>

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace oxel::ui::common {

AnimatedThumbnail::AnimatedThumbnail(const QSize& size, QWidget* parent)
    : QLabel(parent), m_timer(new QTimer(this)) {
    setFixedSize(size);
    QPalette transparent = palette();
    transparent.setColor(QPalette::Window, Qt::transparent);
    setPalette(transparent);
    setAutoFillBackground(true);
    setAlignment(Qt::AlignCenter);
    QPixmap empty(size);
    empty.fill(Qt::transparent);
    setPixmap(empty);
    connect(m_timer, &QTimer::timeout, this, &AnimatedThumbnail::SlotUpdateAnimation);
    m_timer->start(50);
}

AnimatedThumbnail::~AnimatedThumbnail() = default;

void AnimatedThumbnail::SetStaticPixmap(const QPixmap& pixmap) {
    m_timer->stop();
    setPixmap(pixmap);
    update();
}

bool AnimatedThumbnail::IsAnimating() const {
    return m_timer->isActive();
}

void AnimatedThumbnail::SlotUpdateAnimation() {
    m_phase += 0.1;
    if (m_phase > std::numbers::pi)
        m_phase = 0.0;
    update();
}

void AnimatedThumbnail::paintEvent(QPaintEvent* event) {
    if (m_timer->isActive()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.translate(width() / 2, height() / 2);
        for (int i = 11; i >= 0; --i) {
            double a = i / 12.0 * std::numbers::pi + m_phase;
            if (a > std::numbers::pi)
                a -= std::numbers::pi;
            const double b = std::sin(2.0 * a - std::numbers::pi / 2.0);
            painter.setOpacity(b);
            const double radius = 2.0 * b + 0.5;
            painter.drawEllipse(QPointF(14.0, 14.0), radius, radius);
            painter.rotate(30.0);
        }
    }
    QLabel::paintEvent(event);
}

void AnimatedThumbnail::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QLabel::mousePressEvent(event);
}

void AnimatedThumbnail::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit SignalClicked();
}

} // namespace oxel::ui::common
