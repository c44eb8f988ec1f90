/*
 * The slider holds the only copy of the scale, as whole hundredths; the buttons and SlotSetScale
 * merely move it. Each change of its value, whatever the cause, comes out through SlotScaleChanged
 * as SignalScaleWasChanged. SignalScaleEditingFinished follows separately, when a drag is released
 * or a button has been clicked.
 */
#include <kit/ScaleControlWidget.h>

#include <kit/Placard.h>
#include <kit/Slider.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>

#include <QHBoxLayout>

namespace oxel::ui::common {

namespace {

// In slider units: one click changes the scale by 0.1.
constexpr int kScaleStep = 10;

} // namespace

struct ScaleControlWidget::Private {
    Slider* slider = nullptr;
    QHBoxLayout* controls = nullptr;
    ToolButton* decrement = nullptr;
    ToolButton* increment = nullptr;
};

ScaleControlWidget::ScaleControlWidget(QWidget* parent) : QWidget(parent), m_d(std::make_unique<Private>()) {
    setAutoFillBackground(true);
    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* placard = new Placard(4, this);
    placard->SetInnerColor(QColor(255, 255, 255, 38));
    outer->addWidget(placard);

    // Laid on the placard and not on this widget, so anything added through ControlsLayout becomes
    // a child of the placard.
    m_d->controls = new QHBoxLayout(placard);
    m_d->controls->setSpacing(5);
    m_d->controls->setContentsMargins(10, 0, 5, 0);

    m_d->decrement = new ToolButton(QIcon(QStringLiteral(":/Icons/Special/special_slider_scale_small.png")),
                                    ToolButton::NoBackground, QSize(16, 16), 0, BorderGreyColor(), placard);
    // Neither the buttons nor the slider take the keyboard focus, so using them leaves it where it
    // was.
    m_d->decrement->setFocusPolicy(Qt::NoFocus);
    m_d->decrement->setToolTip(tr("Decrement Scale"));
    connect(m_d->decrement, &QPushButton::clicked, this, &ScaleControlWidget::SlotDecScale);

    m_d->slider = new Slider(0, 100, 0, {}, Qt::black, Qt::white, placard);
    m_d->slider->setFocusPolicy(Qt::NoFocus);
    m_d->slider->setToolTip(tr("Timeline Scale"));
    connect(m_d->slider, &QSlider::valueChanged, this, &ScaleControlWidget::SlotScaleChanged);
    // Sent only at the end of a drag; values set by code or by the buttons do not pass this way.
    connect(m_d->slider, &QSlider::sliderReleased, this, &ScaleControlWidget::SignalScaleEditingFinished);

    m_d->increment = new ToolButton(QIcon(QStringLiteral(":/Icons/Special/special_slider_scale_large.png")),
                                    ToolButton::NoBackground | ToolButton::SizedByIcon, QSize(24, 24), 0,
                                    BorderGreyColor(), placard);
    m_d->increment->setFocusPolicy(Qt::NoFocus);
    m_d->increment->setToolTip(tr("Increment Scale"));
    connect(m_d->increment, &QPushButton::clicked, this, &ScaleControlWidget::SlotIncScale);

    m_d->controls->addWidget(m_d->decrement);
    m_d->controls->addWidget(m_d->slider);
    m_d->controls->addWidget(m_d->increment);
}

ScaleControlWidget::~ScaleControlWidget() = default;

double ScaleControlWidget::ScaleFactor() const {
    return m_d->slider->value() / 100.0;
}

QHBoxLayout* ScaleControlWidget::ControlsLayout() const {
    return m_d->controls;
}

Slider* ScaleControlWidget::ScaleSlider() const {
    return m_d->slider;
}

ToolButton* ScaleControlWidget::DecrementButton() const {
    return m_d->decrement;
}

ToolButton* ScaleControlWidget::IncrementButton() const {
    return m_d->increment;
}

void ScaleControlWidget::SlotSetScale(double scale) {
    // A scale of 0.256 sets 25, and one above 1 stops at the slider's end, 100. Setting the value
    // it already has sends no change.
    m_d->slider->setValue(static_cast<int>(scale * 100));
}

void ScaleControlWidget::SlotIncScale() {
    // The slider keeps the sum within its range: from 95 a click leads to 100, not 105.
    m_d->slider->setValue(m_d->slider->value() + kScaleStep);
    // A click releases no slider, so the end of the edit is reported here. The change signal has
    // already gone out from setValue, and at the end of the range this one is sent alone.
    emit SignalScaleEditingFinished();
}

void ScaleControlWidget::SlotDecScale() {
    m_d->slider->setValue(m_d->slider->value() - kScaleStep);
    emit SignalScaleEditingFinished();
}

void ScaleControlWidget::SlotScaleChanged(int value) {
    emit SignalScaleWasChanged(value / 100.0);
}

} // namespace oxel::ui::common
