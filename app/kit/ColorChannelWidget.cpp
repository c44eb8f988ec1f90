/*
 * Edits one colour channel through a LabelScrubber and keeps the value as a float, whatever unit
 * the field displays. ShowValue converts from the float to the field and ReadField converts back,
 * both by the current bit depth. The field's signals lead to the slots, which read the field and
 * then emit this widget's own signals. An event filter records the committed value when a gesture
 * starts and finishes inline edits when the editor loses focus.
 */
#include <kit/ColorChannelWidget.h>

#include <kit/ApplicationConstants.h>
#include <kit/LabelScrubber.h>

#include <project/ProjectSettings.h>

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>

namespace oxel::ui::common {

struct ColorChannelWidget::Private {
    int treeMode = 1001;
    int colorDepth = 1000;
    float current = 0.0f;
    float committed = 0.0f;
    LabelScrubber* field = nullptr;
};

ColorChannelWidget::ColorChannelWidget(int treeMode, int colorDepth, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->treeMode = treeMode;
    setFixedHeight(20);
    setMinimumWidth(120);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 5, 0);
    layout->addStretch();
    // Created without a parent; adding it to the layout makes this widget its owner.
    m_d->field = new LabelScrubber(LabelScrubber::IntType, 0.0, 255.0, 0);
    m_d->field->SetLabelFont(LabelScrubberFont());
    m_d->field->setFixedHeight(19);
    layout->addWidget(m_d->field);
    // Needs the field to exist, and runs before the connections so that setting up the range
    // cannot reach the slots.
    SetColorBitDepth(colorDepth);
    m_d->field->installEventFilter(this);
    m_d->field->InlineEditor()->installEventFilter(this);
    connect(m_d->field, &LabelScrubber::SignalMouseRelease, this,
            &ColorChannelWidget::SlotChannelSlideModeFinished);
    connect(m_d->field, &LabelScrubber::SignalValueChanged, this,
            &ColorChannelWidget::SlotChannelValueChanged);
}

ColorChannelWidget::~ColorChannelWidget() = default;

QVariant ColorChannelWidget::Value() const {
    return QVariant(m_d->current);
}

QVariant ColorChannelWidget::CommittedValue() const {
    return QVariant(m_d->committed);
}

void ColorChannelWidget::SetValue(const QVariant& value) {
    m_d->current = value.toFloat();
    ShowValue();
}

void ColorChannelWidget::SetColorBitDepth(int colorDepth) {
    m_d->colorDepth = colorDepth;
    if (colorDepth == project::BPC_8BitInteger) {
        m_d->field->SetDecimals(0);
        m_d->field->SetRange(0.0, 255.0);
        m_d->field->SetValueType(LabelScrubber::IntType);
    } else if (colorDepth == project::BPC_16BitFloat) {
        m_d->field->SetRange(0.0, 1.0);
        m_d->field->SetValueType(LabelScrubber::FloatType);
        m_d->field->SetDecimals(1);
    }
    ShowValue();
}

int ColorChannelWidget::ColorBitDepth() const {
    return m_d->colorDepth;
}

LabelScrubber* ColorChannelWidget::Field() const {
    return m_d->field;
}

void ColorChannelWidget::ShowValue() {
    if (m_d->colorDepth == project::BPC_16BitFloat)
        m_d->field->SetValue(QVariant(m_d->current));
    else if (m_d->colorDepth == project::BPC_8BitInteger)
        m_d->field->SetValue(QVariant(static_cast<int>(m_d->current * 255.0f)));
}

// In the 8-bit display 128 reads back as 128 / 255, about 0.502. With any other stored depth the
// value stays as it was.
void ColorChannelWidget::ReadField() {
    if (m_d->colorDepth == project::BPC_16BitFloat)
        m_d->current = m_d->field->Value().toFloat();
    else if (m_d->colorDepth == project::BPC_8BitInteger)
        m_d->current = static_cast<float>(static_cast<int>(m_d->field->DoubleValue()) / 255.0);
}

// The field is read before the signal goes out, so a listener that asks for Value() gets the new
// number.
void ColorChannelWidget::SlotChannelValueChanged(int32_t notifyChangedType) {
    ReadField();
    emit SignalValueChanged(notifyChangedType);
}

void ColorChannelWidget::SlotChannelSlideModeFinished() {
    ReadField();
    emit SignalEditingFinished();
}

bool ColorChannelWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The filter sees the event before the field does, so this still records the value from before
    // the gesture.
    if (watched == m_d->field && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                                  type == QEvent::FocusIn)) {
        m_d->field->StoreCommittedValue();
        m_d->committed = m_d->current;
    } else if (watched == m_d->field->InlineEditor() && type == QEvent::FocusOut) {
        const auto end = m_d->field->EndInlineEditOnFocusOut(static_cast<QFocusEvent*>(event)->reason());
        // Any ending but Untouched rereads the field, while Committed alone is reported as a
        // finished edit.
        if (end != LabelScrubber::InlineEditEnd::Untouched) {
            ReadField();
            if (end == LabelScrubber::InlineEditEnd::Committed)
                emit SignalEditingFinished();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace oxel::ui::common
