/*
 * Keeps a gradient bar and the editors beneath it showing the same selected stop. The gradient
 * child holds the value and the selection; this widget stores no copy, and its value methods
 * forward to that child. An edit in the swatch, picker, slider or location field goes into the
 * gradient through its methods, and the gradient's signals carry changes back to the editors and
 * out as this widget's own signals. The mode given to the constructor decides once which editors
 * exist, and later code tests their pointers for null instead of asking for the mode again.
 */
#include <kit/ColorGradientWidget.h>

#include <kit/ColorBlockWidget.h>
#include <kit/Label.h>
#include <kit/LabelScrubber.h>
#include <kit/PipetteButton.h>
#include <kit/Slider.h>

#include <kit/UiTheme.h>

#include <QBoxLayout>

namespace oxel::ui::common {

namespace {

const QColor kLabelColor{153, 153, 153};

Label* MakeLabel(const QString& text) {
    auto* label = new Label(text, HeadingFont(11));
    label->SetColor(kLabelColor, true);
    return label;
}

} // namespace

// These pointers do not own their widgets. The gradient is created with this widget as its parent,
// and the others become its children when their row is added to the installed column layout, so Qt
// deletes them.
struct ColorGradientWidget::Private {
    int mode = ColorGradient::ColorMode;
    ColorGradient* gradient = nullptr;
    ColorBlockWidget* swatch = nullptr;
    PipetteButton* picker = nullptr;
    Slider* slider = nullptr;
    LabelScrubber* location = nullptr;
    Label* colorLabel = nullptr;
    Label* locationLabel = nullptr;
};

ColorGradientWidget::ColorGradientWidget(int, int mode, const QColor& startColor, const QColor& endColor,
                                         QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->mode = mode;
    m_d->gradient = new ColorGradient(mode, startColor, endColor, this);
    m_d->gradient->setFixedHeight(30);
    m_d->colorLabel = MakeLabel(tr("Color:"));
    m_d->locationLabel = MakeLabel(tr("Location:"));
    if (mode == ColorGradient::GreyMode) {
        // The range 0 to 255 is that of a QColor channel, so a slider value can be used as a grey
        // level without scaling.
        m_d->slider = new Slider(0, 255, 255, {}, Qt::black, Qt::white);
        m_d->slider->SetOptions(Slider::Gradient | Slider::WheelToParent);
        m_d->slider->setFocusPolicy(Qt::NoFocus);
    } else {
        m_d->swatch = new ColorBlockWidget(QSize(23, 16), Qt::white);
        m_d->picker = new PipetteButton;
        m_d->picker->setFocusPolicy(Qt::ClickFocus);
        m_d->picker->setFixedSize(20, 20);
    }
    m_d->location = new LabelScrubber(LabelScrubber::IntType, 0, 100, 0);
    m_d->location->SetLabel(QStringLiteral("%"));
    m_d->location->setFixedWidth(35);
    m_d->location->SetLabelFont(HeadingFont(11));
    m_d->location->setFixedHeight(19);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(4);
    row->addWidget(m_d->colorLabel);
    row->addSpacing(2);
    if (m_d->slider != nullptr) {
        row->addWidget(m_d->slider);
    } else {
        row->addWidget(m_d->swatch);
        row->addWidget(m_d->picker);
    }
    row->addStretch();
    row->addWidget(m_d->locationLabel);
    row->addSpacing(0);
    row->addWidget(m_d->location);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_d->gradient);
    column->addLayout(row);
    column->addSpacing(2);

    // No stop is selected at the start. The call needs the location field and both labels to
    // exist, and it comes before the connections, so resetting the location reaches none of the
    // slots below.
    SlotSelectedStop(false);

    ColorGradient* gradient = m_d->gradient;
    if (m_d->swatch != nullptr) {
        connect(m_d->swatch, &ColorBlockWidget::SignalColorChosen, gradient,
                &ColorGradient::SlotSetSelectedColor);
        connect(gradient, &ColorGradient::SignalSelectedColorChanged, m_d->swatch,
                &ColorBlockWidget::SlotSetCurrentColor);
        connect(gradient, &ColorGradient::SignalColorEditingFinished, m_d->swatch,
                [swatch = m_d->swatch](const QColor& color) { swatch->SlotSetCurrentColor(color); });
        // The picker's current colour is connected to the swatch alone, while its committed colour
        // is connected to the swatch and the gradient.
        connect(m_d->picker, &PipetteButton::SignalCurrentColor, m_d->swatch,
                &ColorBlockWidget::SlotSetCurrentColor);
        connect(m_d->picker, &PipetteButton::SignalCommitColor, m_d->swatch,
                &ColorBlockWidget::SlotSetCurrentColor);
        connect(m_d->picker, &PipetteButton::SignalCommitColor, gradient,
                &ColorGradient::SlotSetSelectedColor);
    }
    if (m_d->slider != nullptr) {
        connect(m_d->slider, &Slider::SignalValueChanged, this,
                &ColorGradientWidget::SlotChannelSliderValueChanged);
        connect(gradient, &ColorGradient::SignalSelectedColorChanged, this,
                &ColorGradientWidget::SlotSetChannelCurrentColor);
        connect(gradient, &ColorGradient::SignalColorEditingFinished, this,
                [this](const QColor& color) { SlotSetChannelCurrentColor(color); });
    }
    connect(m_d->location, &LabelScrubber::SignalValueChanged, this,
            &ColorGradientWidget::SlotSelectedLocationValueChanged);
    connect(m_d->location, &LabelScrubber::SignalEditingFinished, this,
            &ColorGradientWidget::SlotSelectedLocationEditingFinished);
    connect(gradient, &ColorGradient::SignalSelectedLocationChanged, m_d->location,
            qOverload<int32_t>(&LabelScrubber::SlotSetValue));
    connect(gradient, &ColorGradient::SignalSelectedStopChanged, this,
            &ColorGradientWidget::SlotSelectedStop);
    connect(gradient, &ColorGradient::SignalColorEditingFinished, this,
            &ColorGradientWidget::SignalColorChanged);
    connect(gradient, &ColorGradient::SignalInsertStopFinished, this, &ColorGradientWidget::SignalInsertStop);
    connect(gradient, &ColorGradient::SignalDeleteStopFinished, this, &ColorGradientWidget::SignalDeleteStop);
    // SignalMoveStop has two sources: the gradient's own finished moves, and the location field
    // through SlotSelectedLocationEditingFinished().
    connect(gradient, &ColorGradient::SignalMoveStopFinished, this, &ColorGradientWidget::SignalMoveStop);
}

ColorGradientWidget::~ColorGradientWidget() = default;

void ColorGradientWidget::SelectStop(int location) {
    m_d->gradient->SelectStop(location);
}

void ColorGradientWidget::ClearSelection() {
    m_d->gradient->ClearSelection();
}

QVariant ColorGradientWidget::Value() const {
    return QVariant::fromValue(m_d->gradient->CurrentValue());
}

QVariant ColorGradientWidget::CommittedValue() const {
    return QVariant::fromValue(m_d->gradient->PreviousValue());
}

void ColorGradientWidget::SetValue(const QVariant& value) {
    // The type must match exactly. Without the test, a foreign variant that cannot be converted
    // would yield a default-constructed value and replace the shown gradient.
    if (value.metaType() != QMetaType::fromType<ColorGradientValue>())
        return;
    m_d->gradient->SetCurrentValue(value.value<ColorGradientValue>());
    update();
}

ColorGradient* ColorGradientWidget::Gradient() const {
    return m_d->gradient;
}

ColorBlockWidget* ColorGradientWidget::Swatch() const {
    return m_d->swatch;
}

PipetteButton* ColorGradientWidget::Picker() const {
    return m_d->picker;
}

Slider* ColorGradientWidget::GreySlider() const {
    return m_d->slider;
}

LabelScrubber* ColorGradientWidget::LocationField() const {
    return m_d->location;
}

Label* ColorGradientWidget::ColorLabel() const {
    return m_d->colorLabel;
}

Label* ColorGradientWidget::LocationLabel() const {
    return m_d->locationLabel;
}

void ColorGradientWidget::SlotSelectedStop(bool selected) {
    // The casts give the list one element type. The editors of the mode not chosen are null and
    // are skipped.
    for (QWidget* editor : {static_cast<QWidget*>(m_d->swatch), static_cast<QWidget*>(m_d->picker),
                            static_cast<QWidget*>(m_d->slider)})
        if (editor != nullptr)
            editor->setEnabled(selected);
    m_d->location->setEnabled(selected);
    // Only the deselected case sets the field; for a selected stop the location arrives through
    // SignalSelectedLocationChanged.
    if (!selected)
        m_d->location->SetValue(QVariant(0));
    m_d->colorLabel->setEnabled(selected);
    m_d->locationLabel->setEnabled(selected);
}

void ColorGradientWidget::SlotSelectedLocationValueChanged(int32_t) {
    m_d->gradient->SlotSetSelectedLocation(m_d->location->Value().toInt());
}

void ColorGradientWidget::SlotSelectedLocationEditingFinished() {
    // Both ends are read before the gradient is touched, because its location signal is connected
    // back to this field. A change from 20 to 35 sets the stop to 35 and emits SignalMoveStop(20,
    // 35).
    const int from = m_d->location->CommittedValue().toInt();
    const int to = m_d->location->Value().toInt();
    m_d->gradient->SlotSetSelectedLocation(to);
    emit SignalMoveStop(from, to);
}

void ColorGradientWidget::SlotChannelSliderValueChanged(int32_t changeType) {
    if (changeType != 1)
        return;
    // Equal channels make a grey: level 128 becomes (128, 128, 128), and
    // SlotSetChannelCurrentColor() gets 128 back from the red channel.
    const int level = m_d->slider->Value().toInt();
    m_d->gradient->ApplySelectedColor(QColor(level, level, level), 1);
}

void ColorGradientWidget::SlotSetChannelCurrentColor(const QColor& color) {
    // The slot is public and can be called in colour mode, where there is no slider. For a grey
    // any channel would do; of a colour such as (200, 10, 10) the slider is given 200.
    if (m_d->slider != nullptr)
        m_d->slider->SetValue(QVariant(color.red()));
}

} // namespace oxel::ui::common
