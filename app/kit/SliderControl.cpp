/*
 * Keeps one double in step between a label scrubber and, if the layout asks for it, a slider. A
 * change in either child arrives at a slot, which takes the value from that child, brings the
 * other into line and then emits the control's own signal. The scrubber holds the range and the
 * decimals, so both conversions read them from it rather than from a copy. The event filter
 * supplies what the children's signals do not carry: the value at the start of an interaction and
 * the end of an inline edit.
 */
#include <kit/SliderControl.h>

#include <kit/ApplicationConstants.h>
#include <kit/LabelScrubber.h>
#include <kit/Slider.h>

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace oxel::ui::common {

struct SliderControl::Private {
    int layoutKind = ScrubberOnly;
    LabelScrubber* scrubber = nullptr;
    // Null in any layout but SliderAndScrubber.
    Slider* slider = nullptr;
    double current = 0.0;
    // Written only by the event filter, on a press, a double click or a focus-in. SetValue leaves
    // it alone.
    double committed = 0.0;
};

SliderControl::SliderControl(int valueType, int layoutKind, double minimum, double maximum,
                             const QString& leadingText, const QString& trailingText,
                             const QList<double>& ticks, const QColor& startColor, const QColor& endColor,
                             QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->layoutKind = layoutKind;
    const QFont font = LabelScrubberFont();
    const QFontMetrics metrics(font);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    // The right margin is the width of a W less that of the last trailing character: with widths
    // 11 and 8 it is 3, and without trailing text it is the full 11.
    const int lastCharacter = trailingText.isEmpty() ? 0 : metrics.horizontalAdvance(trailingText.right(1));
    layout->setContentsMargins(0, 0, metrics.horizontalAdvance(QStringLiteral("W")) - lastCharacter, 0);

    // Made without a parent: adding it to the layout, which already belongs to this widget, makes
    // this widget its owner.
    m_d->scrubber = new LabelScrubber(valueType, minimum, maximum, 0);
    m_d->scrubber->SetLeadingLabel(leadingText);
    m_d->scrubber->SetLabel(trailingText);
    m_d->scrubber->SetLabelFont(font);

    if (layoutKind == SliderAndScrubber) {
        // The width has room for both texts and a number as wide as -1000000.0, so the slider,
        // which takes the rest, keeps its length while the digits change.
        m_d->scrubber->setFixedWidth(metrics.horizontalAdvance(trailingText) +
                                     metrics.horizontalAdvance(QStringLiteral("-1000000.0")) +
                                     metrics.horizontalAdvance(leadingText));
        m_d->slider = new Slider(0, 100, 0, ticks, startColor, endColor);
        // Keyboard focus stays with the scrubber, so the event filter learns of the slider through
        // mouse presses.
        m_d->slider->setFocusPolicy(Qt::NoFocus);
        m_d->slider->SetOptions(startColor.isValid() && endColor.isValid()
                                    ? (Slider::Gradient | Slider::WheelToParent)
                                    : Slider::WheelToParent);
        layout->addWidget(m_d->slider, 1);
        layout->addWidget(m_d->scrubber);
    } else {
        layout->addStretch();
        layout->addWidget(m_d->scrubber);
    }

    m_d->scrubber->installEventFilter(this);
    // The inline editor is a widget of its own, so its focus-out is seen only with a filter on it
    // as well.
    m_d->scrubber->InlineEditor()->installEventFilter(this);
    connect(m_d->scrubber, &LabelScrubber::SignalValueChanged, this, &SliderControl::SlotLabelValueChanged);
    connect(m_d->scrubber, &LabelScrubber::SignalMouseRelease, this, &SliderControl::SlotSlideModeFinished);
    if (m_d->slider != nullptr) {
        m_d->slider->installEventFilter(this);
        connect(m_d->slider, &Slider::SignalValueChanged, this, &SliderControl::SlotSliderValueChanged);
        connect(m_d->slider, &QSlider::sliderReleased, this, &SliderControl::SlotSlideModeFinished);
    }
}

SliderControl::~SliderControl() = default;

QVariant SliderControl::Value() const {
    return QVariant(m_d->current);
}

QVariant SliderControl::CommittedValue() const {
    return QVariant(m_d->committed);
}

// Emits nothing itself. The number is stored as given, without rounding or clamping here, and a
// variant that does not convert to a number counts as 0.
void SliderControl::SetValue(const QVariant& value) {
    m_d->current = value.toDouble();
    m_d->scrubber->SetValue(QVariant(m_d->current));
    SliderFollowsValue();
}

LabelScrubber* SliderControl::Scrubber() const {
    return m_d->scrubber;
}

Slider* SliderControl::SliderWidget() const {
    return m_d->slider;
}

// Turns the value into a percentage of the range: over -50 to 150, a value of 0 gives 50 / 200 *
// 100 = 25.
void SliderControl::SliderFollowsValue() {
    if (m_d->slider == nullptr)
        return;
    const double minimum = m_d->scrubber->Minimum();
    const double span = m_d->scrubber->Maximum() - minimum;
    // An empty range has nowhere to move: the slider stays at its start.
    m_d->slider->SlotSetValue(span == 0.0 ? 0.0 : (m_d->current - minimum) / span * 100.0);
}

// Needs the slider to exist. Over 0 to 8 with one decimal, position 33 gives 2.64 and is stored as
// 2.6. The slider is not moved to the rounded value, so it does not jump under the mouse.
void SliderControl::ValueFromSlider() {
    const double minimum = m_d->scrubber->Minimum();
    const double maximum = m_d->scrubber->Maximum();
    const double exact = minimum + m_d->slider->Position() / 100.0 * (maximum - minimum);
    // The value is the one the scrubber shows, to its decimals: what a person sees when they let
    // go is what is committed.
    const double scale = std::pow(10.0, m_d->scrubber->Decimals());
    // Rounding can step outside the range: with a maximum of 0.25 and one decimal, position 100
    // rounds to 0.3 and is brought back to 0.25. The bounds are sorted because std::clamp requires
    // the lower one first, and the range may run downwards.
    m_d->current =
        std::clamp(std::round(exact * scale) / scale, std::min(minimum, maximum), std::max(minimum, maximum));
    m_d->scrubber->SetValue(QVariant(m_d->current));
}

void SliderControl::SlotLabelValueChanged(int32_t notifyChangedType) {
    m_d->current = m_d->scrubber->DoubleValue();
    SliderFollowsValue();
    emit SignalValueChanged(notifyChangedType);
}

void SliderControl::SlotSliderValueChanged(int32_t notifyChangedType) {
    ValueFromSlider();
    emit SignalValueChanged(notifyChangedType);
}

// Takes the final value from whichever child ended the drag. When sender() is neither child, the
// value stays as it is and only the signal goes out. The committed value is not touched, so a
// listener can still read the one from before the interaction.
void SliderControl::SlotSlideModeFinished() {
    if (sender() == m_d->scrubber) {
        m_d->current = m_d->scrubber->DoubleValue();
        SliderFollowsValue();
    } else if (sender() == m_d->slider && m_d->slider != nullptr) {
        ValueFromSlider();
    }
    emit SignalEditingFinished();
}

// Only observes: the base filter returns false, so the children go on to handle each event
// themselves.
bool SliderControl::eventFilter(QObject* watched, QEvent* event) {
    const bool isScrubber = watched == m_d->scrubber;
    const bool isSlider = m_d->slider != nullptr && watched == m_d->slider;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn:
        if (isScrubber)
            m_d->scrubber->StoreCommittedValue();
        // A filter runs before the watched widget handles the event, so this is still the value
        // from before the press changes anything.
        if (isScrubber || isSlider)
            m_d->committed = m_d->current;
        break;
    case QEvent::FocusOut:
        if (watched == m_d->scrubber->InlineEditor()) {
            const auto end =
                m_d->scrubber->EndInlineEditOnFocusOut(static_cast<QFocusEvent*>(event)->reason());
            // An untouched edit changes nothing. Any other end reads the value back from the
            // scrubber, but only a committed one is announced as finished.
            if (end != LabelScrubber::InlineEditEnd::Untouched) {
                m_d->current = m_d->scrubber->DoubleValue();
                SliderFollowsValue();
                if (end == LabelScrubber::InlineEditEnd::Committed)
                    emit SignalEditingFinished();
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace oxel::ui::common
