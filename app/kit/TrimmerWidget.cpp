#include <kit/TrimmerWidget.h>

#include <kit/Theme.h>

#include <kit/UiTheme.h>

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cmath>

namespace oxel::ui::common {

namespace {

const QColor kRangeColor{51, 77, 153};

} // namespace

TrimmerSlider::TrimmerSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setFixedHeight(15);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QSlider::valueChanged, this, &TrimmerSlider::SlotInternalValueChanged);
}

TrimmerSlider::~TrimmerSlider() = default;

void TrimmerSlider::SetInOutFractions(double in, double out) {
    m_in = in;
    m_out = out;
    update();
}

double TrimmerSlider::InFraction() const {
    return m_in;
}

double TrimmerSlider::OutFraction() const {
    return m_out;
}

void TrimmerSlider::SetPositionValid(bool valid) {
    m_positionValid = valid;
}

bool TrimmerSlider::IsPositionValid() const {
    return m_positionValid;
}

void TrimmerSlider::SlotInternalValueChanged(int) {
    if (isSliderDown())
        emit SignalValueChanged(0);
}

void TrimmerSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        emit SignalEditingStarted();
        setSliderDown(true);
    }
    if (event->button() == Qt::LeftButton) {
        // The press puts the handle's centre under the pointer, whichever buttons the style treats
        // as jumping; the standard handling below then drags the handle from there.
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const int span = groove.width() - handle.width();
        const int offset = event->position().toPoint().x() - handle.width() / 2 - groove.x();
        setSliderPosition(
            QStyle::sliderValueFromPosition(minimum(), maximum(), offset, span, option.upsideDown));
        event->accept();
    }
    QSlider::mousePressEvent(event);
}

void TrimmerSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit SignalValueChanged(1);
        setSliderDown(false);
        event->accept();
    }
    QSlider::mouseReleaseEvent(event);
}

void TrimmerSlider::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void TrimmerSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    if (!isEnabled()) {
        painter.fillRect(QRect(0, 0, width(), height()), DarkGreyColor());
        return;
    }
    painter.fillRect(QRect(0, 0, width() - 1, height()), DarkGreyColor());
    const int span = width() - 7;
    const int x = static_cast<int>(std::trunc(span * m_in));
    const int w = static_cast<int>(std::trunc(span * m_out - x));
    painter.fillRect(QRect(x + 2, 2, w + 2, height() - 4), kRangeColor);
    if (!m_positionValid)
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    QRect marker(0, 0, 2, 11);
    marker.moveCenter(QPoint(handle.center().x() + 2, rect().center().y()));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(marker, Qt::white);
}

struct TrimmerWidget::Private {
    TrimmerSlider* slider = nullptr;
};

TrimmerWidget::TrimmerWidget(QWidget* parent) : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->slider = new TrimmerSlider(this);
    setAutoFillBackground(true);
    setFixedHeight(23);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, BorderGreyColor());
    setPalette(colors);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(m_d->slider);
    connect(m_d->slider, &TrimmerSlider::SignalEditingStarted, this, &TrimmerWidget::SignalEditingStarted);
    connect(m_d->slider, &TrimmerSlider::SignalValueChanged, this, &TrimmerWidget::SignalValueChanged);
}

TrimmerWidget::~TrimmerWidget() = default;

void TrimmerWidget::SetInOutPoints(int in, int out) {
    const int maximum = m_d->slider->maximum();
    if (maximum > 0)
        m_d->slider->SetInOutFractions(static_cast<double>(in) / maximum, static_cast<double>(out) / maximum);
    m_d->slider->update();
}

void TrimmerWidget::SetMaximum(int maximum) {
    m_d->slider->setRange(0, maximum);
}

int TrimmerWidget::Maximum() const {
    return m_d->slider->maximum();
}

void TrimmerWidget::SetPosition(int position) {
    m_d->slider->SetPositionValid(position >= 0 && position <= m_d->slider->maximum());
    // Even during a drag a position set here is no edit of the user's.
    const QSignalBlocker quiet(m_d->slider);
    m_d->slider->setValue(position);
    update();
    m_d->slider->update();
}

int TrimmerWidget::Position() const {
    return m_d->slider->value();
}

TrimmerSlider* TrimmerWidget::Slider() const {
    return m_d->slider;
}

} // namespace oxel::ui::common
