/*
 * Joins a pipette, three optional number fields and a swatch around one float colour. Apply pushes
 * a whole colour out to the fields and the swatch; ReadField brings back a single edited channel
 * and leaves the others exact. Pipette and dialog colours arrive as QColor and replace the whole
 * value. The event filter copies the current colour to the committed one when a gesture starts, so
 * a listener can compare the two when SignalEditingFinished arrives.
 */
#include <kit/ColorControlWidget.h>

#include <kit/ApplicationConstants.h>
#include <kit/ColorBlockWidget.h>
#include <kit/LabelScrubber.h>
#include <kit/PipetteButton.h>
#include <kit/Theme.h>
#include <model/ValueMetaTypes.h>

#include <project/ProjectSettings.h>

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>

#include <array>

namespace oxel::ui::common {
namespace {

// Returns a reference so that ReadField can write through it. Any index other than 0 and 1 means
// blue.
float& Channel(kcore::KtColorRGBA_32f& color, int i) {
    return i == 0 ? color.R : (i == 1 ? color.G : color.B);
}

int Byte(const QColor& color, int i) {
    return i == 0 ? color.red() : (i == 1 ? color.green() : color.blue());
}

} // namespace

struct ColorControlWidget::Private {
    int treeMode = 1001;
    int colorDepth = 1000;
    // What an invalid colour reads as: opaque black.
    kcore::KtColorRGBA_32f current{0.0f, 0.0f, 0.0f, 1.0f};
    kcore::KtColorRGBA_32f committed{0.0f, 0.0f, 0.0f, 1.0f};
    PipetteButton* pipette = nullptr;
    // All three stay null in the compact layout, so code that walks them has to test for null or
    // for the tree mode first.
    std::array<LabelScrubber*, 3> fields{};
    ColorBlockWidget* block = nullptr;
};

ColorControlWidget::ColorControlWidget(int treeMode, int colorDepth, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->treeMode = treeMode;
    m_d->colorDepth = colorDepth;
    setFixedHeight(20);
    setMinimumWidth(120);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 5, 0);

    m_d->pipette = new PipetteButton();
    m_d->pipette->SetBorderSides(1 | 2 | 8);
    m_d->pipette->setFixedSize(20, 20);
    m_d->pipette->setFocusPolicy(Qt::ClickFocus);
    m_d->block = new ColorBlockWidget(QSize(22, 16), Qt::black);
    // Overrides the swatch's own strong focus: here it takes no keyboard focus and opens its
    // dialog by mouse.
    m_d->block->setFocusPolicy(Qt::NoFocus);

    if (treeMode == TreeModeControls) {
        const QColor valueColors[] = {QColor(210, 169, 169), QColor(169, 210, 169), QColor(169, 169, 210)};
        for (int i = 0; i < 3; ++i) {
            auto* field = new LabelScrubber(LabelScrubber::IntType, 0.0, 255.0, 0);
            field->SetLabelFont(LabelScrubberFont());
            field->setFixedHeight(19);
            field->SetValueColor(valueColors[i]);
            if (i < 2)
                field->SetLabel(QStringLiteral(","));
            m_d->fields[i] = field;
        }
        layout->addWidget(m_d->pipette);
        layout->addStretch();
        for (LabelScrubber* field : m_d->fields)
            layout->addWidget(field);
        layout->addWidget(m_d->block);
    } else {
        layout->addStretch();
        layout->addWidget(m_d->pipette);
        layout->addWidget(m_d->block);
    }
    m_d->pipette->setVisible(true);

    for (LabelScrubber* field : m_d->fields) {
        if (field == nullptr)
            continue;
        field->installEventFilter(this);
        field->InlineEditor()->installEventFilter(this);
        connect(field, &LabelScrubber::SignalMouseRelease, this,
                &ColorControlWidget::SlotColorSlideModeFinished);
        connect(field, &LabelScrubber::SignalValueChanged, this,
                qOverload<int32_t>(&ColorControlWidget::SlotColorValueChanged));
    }
    m_d->pipette->installEventFilter(this);
    // The pipette reports in two steps: its current colour is applied without a signal from this
    // widget, and its commit colour also emits SignalEditingFinished. qOverload picks between the
    // two SlotColorValueChanged forms.
    connect(m_d->pipette, &PipetteButton::SignalCurrentColor, this,
            qOverload<const QColor&>(&ColorControlWidget::SlotColorValueChanged));
    connect(m_d->pipette, &PipetteButton::SignalCommitColor, this, &ColorControlWidget::SlotColorChosen);
    m_d->block->installEventFilter(this);
    connect(m_d->block, &ColorBlockWidget::SignalColorChosen, this, &ColorControlWidget::SlotColorChosen);
}

ColorControlWidget::~ColorControlWidget() = default;

QVariant ColorControlWidget::Value() const {
    return QVariant::fromValue(m_d->current);
}

QVariant ColorControlWidget::CommittedValue() const {
    return QVariant::fromValue(m_d->committed);
}

void ColorControlWidget::SetValue(const QVariant& value) {
    Apply(value.value<kcore::KtColorRGBA_32f>());
}

void ColorControlWidget::SetColorBitDepth(int colorDepth) {
    // The loop below uses the fields without a null test, which holds in the full layout only.
    if (m_d->treeMode != TreeModeControls)
        return;
    m_d->colorDepth = colorDepth;
    for (LabelScrubber* field : m_d->fields) {
        if (colorDepth == project::BPC_8BitInteger) {
            field->SetRange(0.0, 255.0);
            field->SetValueType(LabelScrubber::IntType);
            field->SetDecimals(0);
        } else if (colorDepth == project::BPC_16BitFloat) {
            field->SetRange(0.0, 1.0);
            field->SetValueType(LabelScrubber::FloatType);
            field->SetDecimals(1);
        }
    }
    // Shows the stored colour again in the new unit. It starts from the exact floats and not from
    // the old display, so switching depth back and forth loses nothing.
    Apply(m_d->current);
}

void ColorControlWidget::ApplyColor(const QColor& color) {
    Apply(ToKtColor(color));
}

// The stored colour keeps what the display cannot show: a red of 1.5 stays 1.5 in the value while
// the swatch gets the clamped colour. Both local copies are made before any field is set, because
// some callers pass m_d->current itself. Channel needs a colour it may change, hence the second
// copy.
void ColorControlWidget::Apply(const kcore::KtColorRGBA_32f& color) {
    const QColor shown = ToQColor(color);
    kcore::KtColorRGBA_32f exact = color;
    for (int i = 0; i < 3; ++i) {
        LabelScrubber* field = m_d->fields[i];
        if (field == nullptr)
            continue;
        if (m_d->colorDepth == project::BPC_8BitInteger)
            field->SetValue(QVariant(Byte(shown, i)));
        else if (m_d->colorDepth == project::BPC_16BitFloat)
            field->SetValue(QVariant(Channel(exact, i)));
    }
    m_d->block->SetValue(QVariant(shown));
    m_d->current = color;
}

PipetteButton* ColorControlWidget::Pipette() const {
    return m_d->pipette;
}

ColorBlockWidget* ColorControlWidget::Block() const {
    return m_d->block;
}

LabelScrubber* ColorControlWidget::Field(int channel) const {
    return channel >= 0 && channel < 3 ? m_d->fields[channel] : nullptr;
}

// The null test matters when the object is null too: an empty slot of the compact layout would
// otherwise count as a match.
int ColorControlWidget::ChannelOf(const QObject* object) const {
    for (int i = 0; i < 3; ++i)
        if (m_d->fields[i] != nullptr && m_d->fields[i] == object)
            return i;
    return -1;
}

void ColorControlWidget::ReadField(LabelScrubber* field) {
    const int channel = ChannelOf(field);
    if (channel < 0)
        return;
    // Writes one channel in place. In the 8-bit display a field at 51 gives 51 / 255 = 0.2; the
    // other two channels and alpha keep their exact floats.
    if (m_d->colorDepth == project::BPC_8BitInteger)
        Channel(m_d->current, channel) = static_cast<float>(static_cast<int>(field->DoubleValue())) / 255.0f;
    else if (m_d->colorDepth == project::BPC_16BitFloat)
        Channel(m_d->current, channel) = field->Value().toFloat();
}

void ColorControlWidget::SlotColorChosen(const QColor& color) {
    ApplyColor(color);
    emit SignalEditingFinished();
}

void ColorControlWidget::SlotColorValueChanged(int32_t notifyChangedType) {
    // sender() is set while a signal is being delivered. After a direct call it is null, ReadField
    // then changes nothing, and the swatch and the signal still follow.
    ReadField(qobject_cast<LabelScrubber*>(sender()));
    // This slot of the swatch emits nothing, so the update does not come back through
    // SlotColorChosen.
    m_d->block->SlotSetCurrentColor(ToQColor(m_d->current));
    emit SignalValueChanged(notifyChangedType);
}

// A preview from the pipette: the value and display change, but listeners hear nothing until the
// commit colour arrives.
void ColorControlWidget::SlotColorValueChanged(const QColor& color) {
    ApplyColor(color);
}

void ColorControlWidget::SlotColorSlideModeFinished() {
    ReadField(qobject_cast<LabelScrubber*>(sender()));
    m_d->block->SlotSetCurrentColor(ToQColor(m_d->current));
    emit SignalEditingFinished();
}

bool ColorControlWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const int channel = ChannelOf(watched);
    const bool starts =
        type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::FocusIn;
    // The swatch opens its dialog on release, so the press seen here saves the colour before the
    // dialog can change it. A press inside an inline editor has channel -1 and keeps the committed
    // colour of the gesture that came before.
    if (starts && (channel >= 0 || watched == m_d->pipette || watched == m_d->block)) {
        if (channel >= 0)
            m_d->fields[channel]->StoreCommittedValue();
        m_d->committed = m_d->current;
    } else if (type == QEvent::FocusOut) {
        for (LabelScrubber* field : m_d->fields) {
            if (field == nullptr || watched != field->InlineEditor())
                continue;
            const auto end = field->EndInlineEditOnFocusOut(static_cast<QFocusEvent*>(event)->reason());
            if (end != LabelScrubber::InlineEditEnd::Untouched) {
                ReadField(field);
                // Brings the swatch and all the fields in line with the channel just read, also
                // when the edit ended without a commit.
                Apply(m_d->current);
                if (end == LabelScrubber::InlineEditEnd::Committed)
                    emit SignalEditingFinished();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace oxel::ui::common
