/*
 * Draws a horizontal slider by hand while leaving value handling and dragging to QSlider. The base
 * class's valueChanged and sliderReleased signals are turned into one signal that carries a kind
 * of change, and the slider-down state decides whether a value change is reported at all. The
 * value at the start of an interaction is kept as the committed value, so a listener can compare
 * it with the present one. Painting and hover share HandleRect, so the highlighted area is the
 * area of the drawn handle.
 */
#include <kit/Slider.h>

#include <kit/Theme.h>
#include <kit/UiTheme.h>

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

namespace oxel::ui::common {

struct Slider::Private {
    int notifyType = 0;
    // By default the wheel leaves the value alone. SetOptions replaces the whole set, so passing
    // Gradient by itself also gives the wheel back to the slider.
    int options = WheelToParent;
    QList<double> ticks;
    // The value before the current drag or since focus arrived; neither dragging nor release
    // updates it.
    int committed = 0;
    // Last pointer position seen by a press or move, in widget coordinates; paintEvent uses it to
    // choose the handle picture.
    QPoint mousePos;
    int grooveHeight = 5;
    QColor startColor;
    QColor endColor;
    QPixmap handle{QStringLiteral(":/Icons/Special/special_slider_handle.png")};
    QPixmap handleOver{QStringLiteral(":/Icons/Special/special_slider_handle_over.png")};
    QPixmap handleDisabled{QStringLiteral(":/Icons/Special/special_slider_handle_disabled.png")};
};

Slider::Slider(int minimum, int maximum, int value, const QList<double>& ticks, const QColor& startColor,
               const QColor& endColor, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_d(std::make_unique<Private>()) {
    m_d->ticks = ticks;
    m_d->startColor = startColor;
    m_d->endColor = endColor;
    // Without tracking, moves arrive only while a button is held and the handle would not light up
    // on hover.
    setMouseTracking(true);
    // The range comes first, as setValue clamps to the range in force at the time.
    setRange(minimum, maximum);
    setValue(value);
    m_d->committed = value;
    connect(this, &QSlider::valueChanged, this, &Slider::SlotInternalValueChanged);
    connect(this, &QSlider::sliderReleased, this, &Slider::SlotInternalReleased);
}

Slider::~Slider() = default;

QVariant Slider::Value() const {
    return QVariant(sliderPosition());
}

QVariant Slider::CommittedValue() const {
    return QVariant(m_d->committed);
}

void Slider::SetValue(const QVariant& value) {
    SlotSetValue(value.toInt());
}

void Slider::SetOptions(int options) {
    m_d->options = options;
    update();
}

int Slider::Options() const {
    return m_d->options;
}

void Slider::SetColors(const QColor& start, const QColor& end) {
    m_d->startColor = start;
    m_d->endColor = end;
}

QColor Slider::StartColor() const {
    return m_d->startColor;
}

QColor Slider::EndColor() const {
    return m_d->endColor;
}

int Slider::Position() const {
    return sliderPosition();
}

int Slider::Committed() const {
    return m_d->committed;
}

void Slider::SlotSetValue(double value) {
    setValue(qRound(value));
}

void Slider::SlotSetStartColor(const QColor& color) {
    m_d->startColor = color;
    update();
}

void Slider::SlotSetEndColor(const QColor& color) {
    m_d->endColor = color;
    update();
}

void Slider::SlotInternalValueChanged(int) {
    // Keyboard steps and values set from code arrive with the slider up and stay silent. For a
    // drag from 10 to 40, each change is reported with 0 and the release with 1, while Committed
    // still returns 10.
    if (isSliderDown())
        emit SignalValueChanged(m_d->notifyType);
}

void Slider::SlotInternalReleased() {
    // Sent at every release, even if the value did not change.
    emit SignalValueChanged(1);
}

void Slider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_d->mousePos = event->position().toPoint();
        // Taken before the jump below, which may already change the value.
        m_d->committed = value();
        m_d->notifyType = 0;
        // The handle jumps to the pointer: the style sets the value at a middle-button press. The
        // user's press then finds the handle under the pointer and drags it.
        setSliderDown(true);
        QMouseEvent jump(QEvent::MouseButtonPress, event->position(), event->globalPosition(),
                         Qt::MiddleButton, Qt::MiddleButton, event->modifiers());
        QSlider::mousePressEvent(&jump);
        event->accept();
    } else if (event->button() == Qt::MiddleButton) {
        setSliderDown(true);
    }
    QSlider::mousePressEvent(event);
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
    m_d->mousePos = event->position().toPoint();
    update();
    QSlider::mouseMoveEvent(event);
}

void Slider::wheelEvent(QWheelEvent* event) {
    if (m_d->options & WheelToParent) {
        // An ignored wheel event travels on to the parent widget.
        event->ignore();
        return;
    }
    QSlider::wheelEvent(event);
}

void Slider::focusInEvent(QFocusEvent* event) {
    // Keyboard steps have no press to mark their start, so gaining focus records the value they
    // begin from.
    m_d->committed = value();
    m_d->notifyType = 0;
    QSlider::focusInEvent(event);
}

// The style supplies the horizontal position and the picture the size, with 7 by 11 standing in if
// the picture failed to load. The top lies five pixels above the groove's: in a widget 20 high the
// groove starts at 11 and the handle at 6.
QRect Slider::HandleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const int top = height() / 2 + 1;
    QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    handle.setSize(m_d->handle.isNull() ? QSize(7, 11) : m_d->handle.size());
    handle.translate(2, 0);
    handle.moveTop(top - 5);
    return handle;
}

void Slider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int r = w - 3;
    const int g = m_d->grooveHeight - 1;
    const int top = h / 2 + 1;
    const bool enabled = isEnabled();

    // The saved state keeps the half opacity of a disabled gradient from reaching the border,
    // ticks and handle drawn later.
    painter.save();
    painter.setPen(Qt::NoPen);
    if (m_d->options & Gradient) {
        QLinearGradient gradient(3, 0, r - 3, g);
        gradient.setColorAt(0, m_d->startColor);
        gradient.setColorAt(1, m_d->endColor);
        if (!enabled)
            painter.setOpacity(0.5);
        painter.setBrush(gradient);
    } else {
        painter.setBrush(enabled ? QColor(70, 70, 70) : QColor(73, 73, 73));
    }
    // For a width of 100, r is 97 and the fill covers x 3 to 96, between the border lines at 2 and
    // 97.
    painter.drawRect(QRect(3, top, r - 3, g));
    painter.restore();

    const QRect handle = HandleRect();

    if (h >= 16 && !m_d->ticks.isEmpty()) {
        painter.setPen(BorderGreyColor());
        // Ticks shrink with the height: 1 pixel at 16, 3 at 18 and 5 from 19 on; below 16 they are
        // left out.
        const int length = h < 19 ? h - 15 : 5;
        const int y0 = top / 2 - 1;
        for (double f : m_d->ticks) {
            // Ticks are fractions of the range, from 0 to 1. At a width of 100 they map 0 to x 5,
            // 0.5 to 49 and 1 to 94.
            const int x = 5 + static_cast<int>((w - 11) * f);
            painter.drawLine(x, y0, x, y0 + length - 1);
        }
    }

    painter.setPen(enabled ? DarkGreyColor() : BorderGreyColor());
    painter.drawLine(2, top, 2, top + g);
    painter.drawLine(2, top, r, top);
    painter.drawLine(r, top, r, top + g);
    painter.setPen(enabled ? QColor(95, 95, 95) : QColor(86, 86, 86));
    painter.drawLine(2, top + g, r, top + g);

    // The handle comes after the groove and ticks so that it covers them.
    if (!enabled)
        painter.drawPixmap(handle.topLeft(), m_d->handleDisabled);
    else if (handle.contains(m_d->mousePos))
        painter.drawPixmap(handle.topLeft(), m_d->handleOver);
    else
        painter.drawPixmap(handle.topLeft(), m_d->handle);

    if (hasFocus()) {
        painter.setPen(HighlightPen());
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace oxel::ui::common
