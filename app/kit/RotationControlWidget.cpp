/*
 * Keeps one signed angle in degrees and shows it through a degrees scrubber and, where made, a
 * turns scrubber and a dial in a row of its own. SetValue splits a new angle over them. A change
 * in one of them comes back through its slot, which works out the new whole angle before it emits
 * SignalValueChanged, so listeners can read Value at once. Degree and dial changes are measured
 * from the last degree part, which the event filter notes, with the committed angle, at the press
 * or focus that opens an edit. The same filter ends typed edits.
 */
#include <kit/RotationControlWidget.h>

#include <kit/ApplicationConstants.h>
#include <kit/Label.h>
#include <kit/LabelScrubber.h>
#include <kit/Theme.h>

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace oxel::ui::common {
namespace {

const QChar kDegreeSign(0x00B0);

// Whole turns of an angle, towards zero, with the quotient in single precision.
int SingleTurns(double degrees) {
    // The cast drops the fraction: 765 / 360 is 2.125 and gives 2, -450 / 360 is -1.25 and gives
    // -1. What is left over, 45 and -90 here, so has the sign of the angle.
    return static_cast<int>(static_cast<float>(degrees / 360.0));
}

} // namespace

// ---- Rich widget ---------------------------------------------------------------------------------

struct RotationControlRichWidget::Private {
    // Owned by the rich widget as a child; the labels below stay null when the data has no
    // ShowTurns option.
    oxel::ui::common::Dial* dial = nullptr;
    Label* valueLabel = nullptr;
    Label* absoluteLabel = nullptr;
};

RotationControlRichWidget::RotationControlRichWidget(const RotationControlFactoryData& data, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    // Made without a parent: the dial and the labels become children of this widget when their
    // columns are added to its layout further down.
    m_d->dial = new oxel::ui::common::Dial();
    m_d->dial->setTracking(true);
    // The dial works in whole degrees, so fractions of the range's ends are cut off.
    m_d->dial->setRange(static_cast<int>(data.minimum), static_cast<int>(data.maximum));
    auto* dialColumn = new QVBoxLayout();
    dialColumn->setContentsMargins(0, 0, 0, 0);
    dialColumn->addSpacing(5);
    dialColumn->addWidget(m_d->dial);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 0, 0, 0);
    if (data.options & RotationControlFactoryData::ShowTurns) {
        m_d->absoluteLabel = new Label(tr("Absolute:"), LabelScrubberFont());
        m_d->absoluteLabel->setEnabled(false);
        // Shown until the control first calls ShowAbsolute, which replaces the text.
        m_d->valueLabel = new Label(tr("0%1").arg(kDegreeSign), LabelScrubberFont());
        m_d->valueLabel->setEnabled(false);
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(0);
        row->addWidget(m_d->absoluteLabel);
        row->addSpacing(4);
        row->addWidget(m_d->valueLabel);
        auto* column = new QVBoxLayout();
        column->setContentsMargins(0, 0, 0, 0);
        column->addLayout(row);
        // The stretch under the row holds the labels at the top while the dial takes the full
        // height.
        column->addStretch(0);
        layout->addLayout(dialColumn);
        layout->addStretch(1);
        layout->addLayout(column);
    } else {
        layout->addLayout(dialColumn);
        layout->addStretch(0);
    }
    setFixedHeight(55);
}

RotationControlRichWidget::~RotationControlRichWidget() = default;

oxel::ui::common::Dial* RotationControlRichWidget::Dial() const {
    return m_d->dial;
}

Label* RotationControlRichWidget::ValueLabel() const {
    return m_d->valueLabel;
}

Label* RotationControlRichWidget::AbsoluteLabel() const {
    return m_d->absoluteLabel;
}

// Draws one line along the bottom edge, the last pixel row inside the fixed height of 55, to part
// this row from what follows.
void RotationControlRichWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(BorderGreyColor());
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(0, rect().bottom(), width(), rect().bottom());
}

// ---- Rotation control ----------------------------------------------------------------------------

struct RotationControlWidget::Private {
    // The whole angle, turns included, and the one Value returns; the scrubbers and the dial only
    // show parts of it.
    float absolute = 0.0f;
    // The angle as it stood when the latest edit began. Only the event filter writes it, so it is
    // 0 until a first press or focus.
    float committed = 0.0f;
    // The degree part that the next degree or dial change is measured from. It must follow each
    // change, or the next difference would count the same movement twice.
    float lastDegrees = 0.0f;
    LabelScrubber* turnsScrubber = nullptr;
    LabelScrubber* degreesScrubber = nullptr;
    // True exactly when turnsScrubber was made, so either may be tested before the scrubber is
    // used.
    bool multiTurn = false;
    // A tree row may host the rich widget and delete it before this control goes.
    QPointer<RotationControlRichWidget> richWidget;
    // The rich widget's dial, for the event filter: its events still arrive while the rich widget
    // is being destroyed, when the rich widget may no longer be read as one. Compared only.
    QPointer<QObject> dial;
};

RotationControlWidget::RotationControlWidget(int treeMode, const RotationControlFactoryData& data,
                                             QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->multiTurn = (data.options & RotationControlFactoryData::ShowTurns) != 0;
    if (m_d->multiTurn) {
        m_d->turnsScrubber = new LabelScrubber(LabelScrubber::IntType, data.minimum, data.maximum, 0);
        m_d->turnsScrubber->SetLabel(QStringLiteral("x"));
        m_d->turnsScrubber->SetLabelFont(LabelScrubberFont());
    }
    m_d->degreesScrubber = new LabelScrubber(LabelScrubber::DoubleType, data.minimum, data.maximum, 0);
    m_d->degreesScrubber->SetDecimals(1);
    m_d->degreesScrubber->SetLabel(QString(kDegreeSign));
    m_d->degreesScrubber->SetLabelFont(LabelScrubberFont());

    const QFontMetrics metrics(LabelScrubberFont());
    auto* layout = new QHBoxLayout(this);
    // The right margin is the width of a W less that of the degree sign, so the sign and the
    // margin together take up one W.
    layout->setContentsMargins(
        0, 0, metrics.horizontalAdvance(QStringLiteral("W")) - metrics.horizontalAdvance(kDegreeSign), 0);
    layout->addStretch(1);
    if (m_d->multiTurn) {
        layout->addWidget(m_d->turnsScrubber);
        layout->addSpacing(4);
    }
    layout->addWidget(m_d->degreesScrubber);

    // A range that ends at 360 gets the dial row, one that ends at 180 or at 359 does not. The row
    // has no parent yet: whoever shows it takes it over.
    if (treeMode == TreeModeControls && data.maximum > 359.0f)
        m_d->richWidget = new RotationControlRichWidget(data);

    m_d->degreesScrubber->installEventFilter(this);
    // The editor is a widget of its own, and its focus events do not pass through the scrubber's
    // filter. Without this line the end of a typed edit would go unseen.
    m_d->degreesScrubber->InlineEditor()->installEventFilter(this);
    connect(m_d->degreesScrubber, &LabelScrubber::SignalMouseRelease, this,
            &RotationControlWidget::SlotDegreeSlideModeFinished);
    connect(m_d->degreesScrubber, &LabelScrubber::SignalValueChanged, this,
            &RotationControlWidget::SlotDegreeValueChanged);
    if (m_d->multiTurn) {
        m_d->turnsScrubber->installEventFilter(this);
        m_d->turnsScrubber->InlineEditor()->installEventFilter(this);
        connect(m_d->turnsScrubber, &LabelScrubber::SignalMouseRelease, this,
                &RotationControlWidget::SlotTurnsSlideModeFinished);
        connect(m_d->turnsScrubber, &LabelScrubber::SignalValueChanged, this,
                &RotationControlWidget::SlotTurnsValueChanged);
    }
    if (m_d->richWidget != nullptr) {
        oxel::ui::common::Dial* dial = m_d->richWidget->Dial();
        // Kept apart from the rich widget so that the filter can compare addresses without calling
        // into a widget that is being destroyed.
        m_d->dial = dial;
        dial->installEventFilter(this);
        connect(dial, &Dial::SignalValueChanged, this, &RotationControlWidget::SlotDialValueChanged);
        connect(dial, &Dial::SignalEditingFinished, this, &RotationControlWidget::SlotDialEditingFinished);
    }
}

RotationControlWidget::~RotationControlWidget() {
    // The detail row lives in a row of its own, owned by whoever shows it; one never shown goes
    // with the control.
    if (m_d->richWidget != nullptr && m_d->richWidget->parent() == nullptr)
        delete m_d->richWidget;
}

QVariant RotationControlWidget::Value() const {
    return QVariant(m_d->absolute);
}

QVariant RotationControlWidget::CommittedValue() const {
    return QVariant(m_d->committed);
}

// Turns and degrees are both worked out afresh from the value, and one that does not convert to a
// number counts as 0. The committed angle stays as it was.
void RotationControlWidget::SetValue(const QVariant& value) {
    SetAbsolute(value.toFloat(), false);
}

RotationControlRichWidget* RotationControlWidget::RichWidget() const {
    return m_d->richWidget;
}

// Null without a dial row, and also once the row's host has deleted it, so ask again instead of
// keeping the pointer.
oxel::ui::common::Dial* RotationControlWidget::RichDial() const {
    return m_d->richWidget != nullptr ? m_d->richWidget->Dial() : nullptr;
}

LabelScrubber* RotationControlWidget::TurnsScrubber() const {
    return m_d->turnsScrubber;
}

LabelScrubber* RotationControlWidget::DegreesScrubber() const {
    return m_d->degreesScrubber;
}

// Does nothing when there is no detail row or the row has no value label. The text has one decimal
// and includes the turns, such as 765.0 with the degree sign.
void RotationControlWidget::ShowAbsolute() {
    if (m_d->richWidget != nullptr && m_d->richWidget->ValueLabel() != nullptr)
        m_d->richWidget->ValueLabel()->setText(
            QStringLiteral("%1%2").arg(QString::number(m_d->absolute, 'f', 1)).arg(kDegreeSign));
}

// With keepTurns, x is only a new degree part beside the turns shown: 30 next to 2 turns makes
// 750. Otherwise x is the whole angle.
void RotationControlWidget::SetAbsolute(double x, bool keepTurns) {
    int t = m_d->turnsScrubber != nullptr ? m_d->turnsScrubber->Value().toInt() : 0;
    double p = x;
    // From 360 up, x brings its own turns even when they were to be kept: 400 typed next to 2
    // turns becomes 1 turn and 40 degrees, not 1120.
    if (x >= 360.0 || !keepTurns) {
        const float q = static_cast<float>(x / 360.0);
        t = static_cast<int>(q);
        p = (static_cast<double>(q) - t) * 360.0;
        if (m_d->multiTurn)
            m_d->turnsScrubber->SetValue(QVariant(t));
    }
    m_d->degreesScrubber->SetValue(QVariant(p));
    m_d->absolute = static_cast<float>(t * 360.0 + p);
    // Taken before the shift below, so that it holds the signed part the scrubber shows and not
    // the dial's position.
    m_d->lastDegrees = static_cast<float>(p);
    // The dial has no negative side here: a part of -90 is shown at 270.
    if (p < 0.0)
        p += 360.0;
    ShowAbsolute();
    if (m_d->richWidget != nullptr)
        m_d->richWidget->Dial()->SetValue(QVariant(static_cast<int>(p)));
}

void RotationControlWidget::UpdateDisplay() {
    const int t = SingleTurns(m_d->absolute);
    if (m_d->multiTurn)
        m_d->turnsScrubber->SetValue(QVariant(t));
    const double part = static_cast<double>(m_d->absolute) - t * 360.0;
    m_d->degreesScrubber->SetValue(QVariant(part));
    if (m_d->richWidget == nullptr)
        return;
    if (!m_d->multiTurn) {
        m_d->richWidget->Dial()->SetValue(QVariant(static_cast<int>(part)));
        return;
    }
    // For a negative angle the dial takes the part plus a full turn, 270 for -450. An angle of
    // -720 has a part of 0, which would give 360, the same place as 0, and is set as 0.
    const double c = m_d->absolute < 0.0f ? part + 360.0 : part;
    m_d->richWidget->Dial()->SetValue(QVariant(c == 360.0 ? 0 : static_cast<int>(c)));
}

// Needs the turns scrubber. The angle is the given turns and the degree part read here, before
// either field is rewritten.
void RotationControlWidget::SetTurns(int turns) {
    const double degrees = m_d->degreesScrubber->DoubleValue();
    // Turns and degrees are shown with the same sign; the angle is the one of the turns plus the
    // degree part as it stood, whichever way it is shown.
    if (turns < 0 && degrees > 0.0) {
        // Turns of -1 beside 30 degrees mean -330, so the fields become 0 turns and -330 degrees.
        m_d->degreesScrubber->SetValue(QVariant(degrees - 360.0));
        m_d->turnsScrubber->SetValue(QVariant(turns + 1));
    } else if (turns > 0 && degrees < 0.0) {
        // The mirrored case: 2 turns beside -90 degrees mean 630, shown as 1 turn and 270 degrees.
        m_d->degreesScrubber->SetValue(QVariant(degrees + 360.0));
        m_d->turnsScrubber->SetValue(QVariant(turns - 1));
    }
    m_d->absolute = static_cast<float>(turns * 360.0 + degrees);
    ShowAbsolute();
}

void RotationControlWidget::OnDegreesChanged(double x) {
    const int n = static_cast<int>(x / 360.0);
    const float c = static_cast<float>((x / 360.0 - n) * 360.0);
    // A large jump means that the part went past a full turn. From 350 to 365, n is 1 and c is 5,
    // so d is -345 and becomes 15. Within one turn n is 0, and a jump from 350 to 5 stays a step
    // of -345.
    double d = static_cast<double>(c) - m_d->lastDegrees;
    if (d < -300.0)
        d += n * 360.0;
    else if (d > 300.0)
        d -= std::abs(n) * 360.0;
    m_d->absolute = static_cast<float>(m_d->absolute + d);
    UpdateDisplay();
    m_d->lastDegrees = static_cast<float>(x);
    ShowAbsolute();
}

void RotationControlWidget::OnDialChanged(double value, Dial::DialChangedState state) {
    // A DialSet report leaves the angle alone, though the slot still passes it on as a value
    // change.
    if (state == Dial::DialSet)
        return;
    if (state == Dial::DialMoved) {
        // While the dial is dragged, a jump over 300 degrees is read as crossing its zero point:
        // from 350 to 10, d is -340 and becomes 20. The same step absorbs the sign: from a part of
        // -90, shown at 270, a move to 280 gives 370 and then 10.
        double d = value - m_d->lastDegrees;
        if (d < -300.0)
            d += 360.0;
        else if (d > 300.0)
            d -= 360.0;
        m_d->absolute = static_cast<float>(m_d->absolute + d);
    } else {
        // Any other change swaps the degree part and keeps the turns: at 750 with a last part of
        // 30, a value of 90 gives 810.
        m_d->absolute = static_cast<float>(m_d->absolute - m_d->lastDegrees + value);
    }
    // The degrees scrubber carries the limits of the whole angle, so they are applied to the sum
    // and not to the dial's value.
    const double minimum = m_d->degreesScrubber->Minimum();
    const double maximum = m_d->degreesScrubber->Maximum();
    if (minimum >= m_d->absolute)
        m_d->absolute = static_cast<float>(minimum);
    else if (maximum <= m_d->absolute)
        m_d->absolute = static_cast<float>(maximum);
    UpdateDisplay();
    m_d->lastDegrees = static_cast<float>(value);
    ShowAbsolute();
}

void RotationControlWidget::SlotDialValueChanged(double value, Dial::DialChangedState state) {
    OnDialChanged(value, state);
    emit SignalValueChanged(0);
}

void RotationControlWidget::SlotDegreeValueChanged(int32_t notifyChangedType) {
    OnDegreesChanged(m_d->degreesScrubber->DoubleValue());
    emit SignalValueChanged(notifyChangedType);
}

void RotationControlWidget::SlotTurnsValueChanged(int32_t notifyChangedType) {
    SetTurns(m_d->turnsScrubber->Value().toInt());
    emit SignalValueChanged(notifyChangedType);
}

void RotationControlWidget::SlotDialEditingFinished() {
    emit SignalEditingFinished();
}

void RotationControlWidget::SlotDegreeSlideModeFinished() {
    emit SignalEditingFinished();
}

void RotationControlWidget::SlotTurnsSlideModeFinished() {
    // Applying the turns again does no harm, as the two fields still add up to the angle: 0 turns
    // and -330 degrees give -330 once more.
    SetTurns(m_d->turnsScrubber->Value().toInt());
    emit SignalEditingFinished();
}

// A filter sees an event before the watched widget does, so the angle is stored as it was before a
// press can change it.
bool RotationControlWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool isTurns = m_d->turnsScrubber != nullptr && watched == m_d->turnsScrubber;
    const bool isDegrees = watched == m_d->degreesScrubber;
    const bool isDial = watched != nullptr && watched == m_d->dial.data();
    if ((isTurns || isDegrees || isDial) &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
         type == QEvent::FocusIn)) {
        if (isTurns)
            m_d->turnsScrubber->StoreCommittedValue();
        if (isDegrees)
            m_d->degreesScrubber->StoreCommittedValue();
        m_d->committed = m_d->absolute;
        // Taken from the field, so that the first step of the edit is measured from what is shown.
        m_d->lastDegrees = static_cast<float>(m_d->degreesScrubber->DoubleValue());
    } else if (type == QEvent::FocusOut) {
        const bool turnsEditor =
            m_d->turnsScrubber != nullptr && watched == m_d->turnsScrubber->InlineEditor();
        const bool degreesEditor = watched == m_d->degreesScrubber->InlineEditor();
        if (turnsEditor || degreesEditor) {
            LabelScrubber* scrubber = turnsEditor ? m_d->turnsScrubber : m_d->degreesScrubber;
            const auto end = scrubber->EndInlineEditOnFocusOut(static_cast<QFocusEvent*>(event)->reason());
            // An untouched editor leaves the angle as it is. Any other end applies the field's
            // value, but only a committed one is reported as a finished edit.
            if (end != LabelScrubber::InlineEditEnd::Untouched) {
                if (turnsEditor)
                    SetTurns(m_d->turnsScrubber->Value().toInt());
                else
                    SetAbsolute(m_d->degreesScrubber->DoubleValue(), true);
                if (end == LabelScrubber::InlineEditEnd::Committed)
                    emit SignalEditingFinished();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace oxel::ui::common
