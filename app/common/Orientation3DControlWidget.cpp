/*
 * Shows an orientation as three scrubbers in a row and keeps two copies of it: the current value,
 * which follows the scrubbers, and the committed one, a snapshot taken as an interaction begins.
 * Scrubber signals arrive at the two slots, which copy the sender's component into the current
 * value and then emit the widget's own signal. The event filter sits on the scrubbers and on their
 * inline editors; it takes the snapshot and closes an inline edit that loses the focus.
 */
#include <common/Orientation3DControlWidget.h>

#include <common/ApplicationConstants.h>
#include <common/DataMetaTypes.h>
#include <common/LabelScrubber.h>

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>

#include <array>

namespace oxel::ui::common {

struct Orientation3DControlWidget::Private {
    // Written by SetValue and by UpdateFrom.
    project::Orientation3D current;
    // The value before the running interaction. SetValue leaves it alone, so it lags behind
    // current until the next press or focus on a scrubber.
    project::Orientation3D committed;
    std::array<LabelScrubber*, 3> scrubbers{};

    // Compares addresses only, so any QObject may be passed. The answer -1 means the object is
    // none of the three, which callers must test before they use the index.
    int IndexOf(const QObject* object) const {
        for (int i = 0; i < 3; ++i)
            if (scrubbers[i] == object)
                return i;
        return -1;
    }
    int EditorIndexOf(const QObject* object) const {
        for (int i = 0; i < 3; ++i)
            if (scrubbers[i]->InlineEditor() == object)
                return i;
        return -1;
    }
};

namespace {

// Any index other than 0 or 1 yields Z, so -1 must be filtered out beforehand.
float& Component(project::Orientation3D& orientation, int i) {
    return i == 0 ? orientation.X : (i == 1 ? orientation.Y : orientation.Z);
}

const QChar kDegreeSign(0x00B0);

} // namespace

Orientation3DControlWidget::Orientation3DControlWidget(int, double minimum, double maximum, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    // The labels become "°,", "°," and "°", so that the row reads as one comma-separated triple.
    const QString withComma = QStringLiteral("%1,").arg(kDegreeSign);
    const QString labels[] = {withComma, withComma, QString(kDegreeSign)};
    for (int i = 0; i < 3; ++i)
        m_d->scrubbers[i] = MakeComponentScrubber(LabelScrubber::DoubleType, minimum, maximum, labels[i]);
    const QFontMetrics metrics(LabelScrubberFont());
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(
        0, 0, metrics.horizontalAdvance(QStringLiteral("W")) - metrics.horizontalAdvance(kDegreeSign), 0);
    layout->addStretch(1);
    for (LabelScrubber* scrubber : m_d->scrubbers)
        layout->addWidget(scrubber);
    setFixedHeight(20);
    setMinimumWidth(120);
    // The filters go in after each scrubber has been made, since the inline editor belongs to the
    // scrubber and is watched separately from it.
    for (LabelScrubber* scrubber : m_d->scrubbers) {
        scrubber->installEventFilter(this);
        scrubber->InlineEditor()->installEventFilter(this);
        connect(scrubber, &LabelScrubber::SignalMouseRelease, this,
                &Orientation3DControlWidget::SlotPointSlideModeFinished);
        connect(scrubber, &LabelScrubber::SignalValueChanged, this, &Orientation3DControlWidget::SlotPointValueChanged);
    }
}

Orientation3DControlWidget::~Orientation3DControlWidget() = default;

QVariant Orientation3DControlWidget::Value() const {
    return QVariant::fromValue(m_d->current);
}

QVariant Orientation3DControlWidget::CommittedValue() const {
    return QVariant::fromValue(m_d->committed);
}

// The current value is stored last and straight from the argument, so it ends up as exactly what
// was passed in, whatever the scrubbers make of their components.
void Orientation3DControlWidget::SetValue(const QVariant& value) {
    const auto orientation = value.value<project::Orientation3D>();
    m_d->scrubbers[0]->SetValue(QVariant(orientation.X));
    m_d->scrubbers[1]->SetValue(QVariant(orientation.Y));
    m_d->scrubbers[2]->SetValue(QVariant(orientation.Z));
    m_d->current = orientation;
}

LabelScrubber* Orientation3DControlWidget::ScrubberX() const {
    return m_d->scrubbers[0];
}

LabelScrubber* Orientation3DControlWidget::ScrubberY() const {
    return m_d->scrubbers[1];
}

LabelScrubber* Orientation3DControlWidget::ScrubberZ() const {
    return m_d->scrubbers[2];
}

// Copies one component and leaves the other two as they are. A null or foreign scrubber has index
// -1 and changes nothing.
void Orientation3DControlWidget::UpdateFrom(LabelScrubber* scrubber) {
    const int index = m_d->IndexOf(scrubber);
    if (index >= 0)
        Component(m_d->current, index) = static_cast<float>(scrubber->DoubleValue());
}

void Orientation3DControlWidget::SlotPointValueChanged(int32_t notifyChangedType) {
    // The value is brought up to date before the signal goes out, so that a receiver calling
    // Value() reads the new orientation.
    UpdateFrom(qobject_cast<LabelScrubber*>(sender()));
    emit SignalValueChanged(notifyChangedType);
}

void Orientation3DControlWidget::SlotPointSlideModeFinished() {
    UpdateFrom(qobject_cast<LabelScrubber*>(sender()));
    emit SignalEditingFinished();
}

bool Orientation3DControlWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const int index = m_d->IndexOf(watched);
    if (index >= 0 && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::FocusIn)) {
        // A filter sees the event before the scrubber does, so the snapshot still holds the old
        // value. With (10, 20, 30), pressing on Y and dragging to 45 leaves (10, 20, 30) committed
        // and (10, 45, 30) current.
        m_d->scrubbers[index]->StoreCommittedValue();
        m_d->committed = m_d->current;
    } else if (type == QEvent::FocusOut) {
        const int editor = m_d->EditorIndexOf(watched);
        if (editor >= 0) {
            LabelScrubber* scrubber = m_d->scrubbers[editor];
            const auto end = scrubber->EndInlineEditOnFocusOut(static_cast<QFocusEvent*>(event)->reason());
            // An untouched edit changes nothing. Every other outcome takes the scrubber's value
            // over, but only a committed one also reports that editing has finished.
            if (end != LabelScrubber::InlineEditEnd::Untouched) {
                UpdateFrom(scrubber);
                if (end == LabelScrubber::InlineEditEnd::Committed)
                    emit SignalEditingFinished();
            }
        }
    }
    // The event is passed on rather than consumed, so scrubber and editor still handle it
    // themselves.
    return QWidget::eventFilter(watched, event);
}

} // namespace oxel::ui::common
