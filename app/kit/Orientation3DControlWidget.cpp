#include <kit/Orientation3DControlWidget.h>

#include <kit/ApplicationConstants.h>
#include <kit/LabelScrubber.h>
#include <model/KeyFrameMetaTypes.h>

#include <QHBoxLayout>
#include <QLineEdit>

namespace oxel::ui::common {

struct Orientation3DControlWidget::Private {
    project::Orientation3D current;
    project::Orientation3D committed;
    ComponentScrubbers scrubbers{};
};

namespace {

float& Component(project::Orientation3D& orientation, int i) {
    return i == 0 ? orientation.X : (i == 1 ? orientation.Y : orientation.Z);
}

const QChar kDegreeSign(0x00B0);

} // namespace

Orientation3DControlWidget::Orientation3DControlWidget(int, double minimum, double maximum, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    const QString withComma = QStringLiteral("%1,").arg(kDegreeSign);
    m_d->scrubbers = MakeComponentScrubbers(this, LabelScrubber::DoubleType, minimum, maximum,
                                            {withComma, withComma, QString(kDegreeSign)});
    const QFontMetrics metrics(LabelScrubberFont());
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(
        0, 0, metrics.horizontalAdvance(QStringLiteral("W")) - metrics.horizontalAdvance(kDegreeSign), 0);
    layout->addStretch(1);
    for (LabelScrubber* scrubber : m_d->scrubbers)
        layout->addWidget(scrubber);
    WatchComponentScrubbers(this, m_d->scrubbers);
    for (LabelScrubber* scrubber : m_d->scrubbers) {
        connect(scrubber, &LabelScrubber::SignalMouseRelease, this,
                &Orientation3DControlWidget::SlotPointSlideModeFinished);
        connect(scrubber, &LabelScrubber::SignalValueChanged, this,
                &Orientation3DControlWidget::SlotPointValueChanged);
    }
}

Orientation3DControlWidget::~Orientation3DControlWidget() = default;

QVariant Orientation3DControlWidget::Value() const {
    return QVariant::fromValue(m_d->current);
}

QVariant Orientation3DControlWidget::CommittedValue() const {
    return QVariant::fromValue(m_d->committed);
}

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

void Orientation3DControlWidget::UpdateFrom(LabelScrubber* scrubber) {
    const int index = ComponentIndexOf(m_d->scrubbers, scrubber);
    if (index >= 0)
        Component(m_d->current, index) = static_cast<float>(scrubber->DoubleValue());
}

void Orientation3DControlWidget::SlotPointValueChanged(int32_t notifyChangedType) {
    UpdateFrom(qobject_cast<LabelScrubber*>(sender()));
    emit SignalValueChanged(notifyChangedType);
}

void Orientation3DControlWidget::SlotPointSlideModeFinished() {
    UpdateFrom(qobject_cast<LabelScrubber*>(sender()));
    emit SignalEditingFinished();
}

bool Orientation3DControlWidget::eventFilter(QObject* watched, QEvent* event) {
    const int index = ComponentIndexOf(m_d->scrubbers, watched);
    if (StartsComponentInteraction(event) && index >= 0) {
        m_d->scrubbers[index]->StoreCommittedValue();
        m_d->committed = m_d->current;
    } else if (bool committed = false; LabelScrubber* scrubber = EndComponentEditOnFocusOut(
                                           m_d->scrubbers, watched, event, &committed)) {
        UpdateFrom(scrubber);
        if (committed)
            emit SignalEditingFinished();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace oxel::ui::common
