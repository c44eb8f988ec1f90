/*
 * Turns the pointer's direction from the centre into the slider position of a QDial and draws the
 * result with pictures. Mouse handlers note the reason in the shared state before they move the
 * slider, because SlotInternalValueChanged sends that state along with the number. They call
 * QWidget's handlers instead of QDial's, whose own pointer handling would set a different
 * position.
 */
#include <kit/Dial.h>

#include <kit/UiTheme.h>

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <cmath>
#include <numbers>

namespace oxel::ui::common {

int AngleFromPosition(const QPointF& point, double width, double height) {
    const double dx = point.x() - width * 0.5;
    const double dy = point.y() - height * 0.5;
    double angle = 0.0;
    // Close to the vertical axis the quotient would divide by almost zero, so the angle is set
    // directly: 180 below the centre, 0 above it or on it.
    if (std::fabs(dx) < 0.1) {
        angle = dy > 0 ? std::numbers::pi : 0.0;
    } else {
        const double a = std::atan(dy / dx);
        // The arctangent covers half a turn, so the side of the centre picks the offset. In a 100
        // x 100 area, (80, 10) gives -53.13 + 90 = 36.87, cut to 36, and (20, 10) gives 53.13 +
        // 270 = 323.13, cut to 323.
        angle = dx < 0 ? a + 3.0 * std::numbers::pi / 2.0 : a + std::numbers::pi / 2.0;
    }
    return static_cast<int>(angle / (std::numbers::pi / 180.0));
}

struct Dial::Private {
    int committed = 0;
    bool hovered = false;
    DialChangedState state = DialSet;
    QPixmap background{QStringLiteral(":/Icons/Special/dial_background.png")};
    QPixmap backgroundOver{QStringLiteral(":/Icons/Special/dial_background_over.png")};
    QPixmap backgroundDisabled{QStringLiteral(":/Icons/Special/dial_background_disabled.png")};
    QPixmap handle{QStringLiteral(":/Icons/Special/dial_handle.png")};
    QPixmap handleDisabled{QStringLiteral(":/Icons/Special/dial_handle_disabled.png")};
};

Dial::Dial(QWidget* parent) : QDial(parent), m_d(std::make_unique<Private>()) {
    static const int registered = qRegisterMetaType<Dial::DialChangedState>("Dial::DialChangedState");
    (void)registered;
    setWrapping(true);
    // Tracking makes value() follow the slider position at once, which the press handler relies
    // on.
    setTracking(true);
    setFixedSize(m_d->background.size());
    // QDial emits sliderMoved only while the slider is held down, so a SetValue outside a drag is
    // not reported as a user's change.
    connect(this, &QDial::sliderMoved, this, &Dial::SlotInternalValueChanged);
}

Dial::~Dial() = default;

QVariant Dial::Value() const {
    return QVariant(value());
}

QVariant Dial::CommittedValue() const {
    return QVariant(m_d->committed);
}

void Dial::SetValue(const QVariant& value) {
    m_d->state = DialSet;
    setValue(value.toInt());
}

Dial::DialChangedState Dial::ChangedState() const {
    return m_d->state;
}

int Dial::AngleAt(const QPointF& point) const {
    return AngleFromPosition(point, width(), height());
}

void Dial::SlotInternalValueChanged(int value) {
    emit SignalValueChanged(static_cast<double>(value), m_d->state);
}

void Dial::mousePressEvent(QMouseEvent* event) {
    // Needs a range to move in and the left button alone; a left press with another button held is
    // left to the parent.
    if (maximum() == minimum() || event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_d->state = DialJumped;
    // The slider is not yet down, so this emits no sliderMoved. The explicit call below reports
    // the jump, even if the angle is unchanged. The position is bounded by the dial's minimum and
    // maximum.
    setSliderPosition(AngleAt(event->position()));
    setSliderDown(true);
    SlotInternalValueChanged(value());
    QWidget::mousePressEvent(event);
    // The base ignores every press; this one is the dial's own and must not reach the panel.
    event->accept();
}

void Dial::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    event->accept();
    m_d->state = DialMoved;
    // With the slider down, a changed position is reported through sliderMoved; a move within the
    // same degree reports nothing.
    setSliderPosition(AngleAt(event->position()));
    QWidget::mouseMoveEvent(event);
    event->accept();
}

void Dial::mouseReleaseEvent(QMouseEvent* event) {
    m_d->state = DialJumped;
    // Set while the slider is still down, so a last change is reported before the editing ends.
    setSliderPosition(AngleAt(event->position()));
    setSliderDown(false);
    emit SignalEditingFinished();
    QWidget::mouseReleaseEvent(event);
    event->accept();
}

void Dial::wheelEvent(QWheelEvent* event) {
    // Skips QDial's handling, so the wheel does not turn the dial and the event passes to the
    // parent.
    QWidget::wheelEvent(event);
}

void Dial::focusInEvent(QFocusEvent* event) {
    // Not renewed while the focus stays, so several drags in a row share one committed value.
    m_d->committed = value();
    QWidget::focusInEvent(event);
}

void Dial::enterEvent(QEnterEvent* event) {
    m_d->hovered = true;
    update();
    QDial::enterEvent(event);
}

void Dial::leaveEvent(QEvent* event) {
    m_d->hovered = false;
    update();
    QDial::leaveEvent(event);
}

void Dial::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QPixmap& background =
        !isEnabled() ? m_d->backgroundDisabled : (m_d->hovered ? m_d->backgroundOver : m_d->background);
    painter.drawPixmap(option.rect, background);
    const QPixmap& handle = isEnabled() ? m_d->handle : m_d->handleDisabled;
    painter.save();
    const QPointF centre(handle.width() / 2.0, handle.height() / 2.0);
    // Moves the origin to the handle's centre and back, so the picture turns in place. The slider
    // position serves directly as clockwise degrees.
    painter.translate(centre);
    painter.rotate(sliderPosition());
    painter.translate(-centre);
    painter.drawPixmap(0, 0, handle);
    painter.restore();
    if (hasFocus()) {
        painter.setPen(HighlightPen());
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace oxel::ui::common
