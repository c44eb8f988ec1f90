/*
 * Joins three number scrubbers into one editable scale, vector or point, and keeps two copies of
 * the composite: the current one and the one held when an interaction began. A scrubber's change
 * or mouse release reaches a slot, which writes the sender's component to the current value
 * through UpdateFrom and passes the news on as the control's own signal. The event filter does the
 * rest: it copies current to committed when an interaction starts and takes a typed number on
 * focus out. The scale adds a link button that makes two components follow the edited one.
 * Scrubbers 0, 1 and 2 stand for x, y and z.
 */
#include <kit/Component3DControls.h>

#include <kit/ApplicationConstants.h>
#include <kit/LabelScrubber.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/Scale3DLinked.h>
#include <model/ValueMetaTypes.h>

#include <QHBoxLayout>
#include <QLineEdit>

namespace oxel::ui::common {
namespace {

using Scrubbers = ComponentScrubbers;

// The numbers in a row at the right, a letter's width from the edge, as the vector and the point
// show them.
void LayOutNumbers(QWidget* owner, const Scrubbers& scrubbers) {
    auto* layout = new QHBoxLayout(owner);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, QFontMetrics(LabelScrubberFont()).horizontalAdvance(QStringLiteral("W")),
                               0);
    // The stretch comes first and takes the spare width, which pushes the numbers to the right
    // edge.
    layout->addStretch(1);
    for (LabelScrubber* scrubber : scrubbers)
        layout->addWidget(scrubber);
    layout->addSpacing(0);
}

// The vector's and the point's float components: the one the scrubber shows takes its number.
template <typename Value>
void TakeComponent(const Scrubbers& scrubbers, LabelScrubber* scrubber, Value& value) {
    // A scrubber that is not in the row gives a negative index and leaves the value as it was.
    const int index = ComponentIndexOf(scrubbers, scrubber);
    if (index >= 0)
        value[index] = scrubber->Value().toFloat();
}

// The vector's and the point's reading of an event on their scrubbers: an interaction's start
// keeps the value, a typed edit ended on focus out takes the scrubber's number and calls
// `onCommit` when the edit was kept.
template <typename Value, typename OnCommit>
void FilterComponentEvent(const Scrubbers& scrubbers, const QObject* watched, QEvent* event, Value& current,
                          Value& committed, OnCommit onCommit) {
    // The index is looked up before the event type is known; a watched object outside the row is
    // negative and cannot start an interaction here.
    const int index = ComponentIndexOf(scrubbers, watched);
    if (StartsComponentInteraction(event) && index >= 0) {
        // The scrubber keeps its own number and the control keeps the whole composite, so both
        // must be stored at the same moment to describe the same starting state.
        scrubbers[index]->StoreCommittedValue();
        committed = current;
    } else if (bool kept = false;
               LabelScrubber* scrubber = EndComponentEditOnFocusOut(scrubbers, watched, event, &kept)) {
        // Taken whether or not the edit was kept, so that current agrees with the number the
        // scrubber holds afterwards. Only the commit notice depends on `kept`.
        TakeComponent(scrubbers, scrubber, current);
        if (kept)
            onCommit();
    }
}

} // namespace

// ---- Scale ---------------------------------------------------------------------------------------

struct Scale3DControlWidget::Private {
    // Besides the three numbers, both copies carry the link state, so a committed value also tells
    // whether the components were linked when the interaction began.
    Scale3DLinked current;
    Scale3DLinked committed;
    // Not owned through this pointer: adding the button to the layout makes it a child of the
    // control, which deletes it.
    ToolButton* linkButton = nullptr;
    Scrubbers scrubbers{};
};

namespace {

// Gives a reference, so callers can write through it. An index other than 0 or 1 means Z, so
// callers must keep to 0 to 2.
double& Component(project::Scale3D& scale, int i) {
    return i == 0 ? scale.X : (i == 1 ? scale.Y : scale.Z);
}

} // namespace

Scale3DControlWidget::Scale3DControlWidget(int layoutKind, double minimum, double maximum, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->scrubbers =
        MakeComponentScrubbers(this, LabelScrubber::DoubleType, minimum, maximum,
                               {QStringLiteral("%,"), QStringLiteral("%,"), QStringLiteral("%")});
    // The button's checked state stands for "linked": the Off picture shows while the components
    // are independent, the On picture while they are linked.
    QIcon icon;
    icon.addPixmap(QPixmap(QStringLiteral(":/Icons/16/chain.png")), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap(QStringLiteral(":/Icons/16/chain_unchain.png")), QIcon::Normal, QIcon::On);
    m_d->linkButton = new ToolButton(icon, ToolButton::NoBackground | ToolButton::Checkable, QSize(20, 20), 0,
                                     BorderGreyColor());
    // Without a focus policy, a click on the button does not pull the keyboard focus out of a
    // scrubber and so does not by itself end a typed edit.
    m_d->linkButton->setFocusPolicy(Qt::NoFocus);
    m_d->linkButton->setChecked(m_d->current.linked);
    connect(m_d->linkButton, &QPushButton::clicked, this, &Scale3DControlWidget::SlotLinkedButtonChanged);

    const QFontMetrics metrics(LabelScrubberFont());
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    // The last number ends in a percent sign, so the margin is narrower by that sign's width. The
    // digits then end where those of the vector and the point do: with a W of 12 pixels and a sign
    // of 9, the margin is 3 and the digits still end 12 pixels from the edge.
    layout->setContentsMargins(
        0, 0, metrics.horizontalAdvance(QStringLiteral("W")) - metrics.horizontalAdvance(QStringLiteral("%")),
        0);
    // The place of the stretch is the whole difference between the kinds: before the button it
    // pushes button and numbers to the right together, after it the button stays at the left edge.
    // A kind other than ButtonBesideNumbers gets the second form.
    if (layoutKind == ButtonBesideNumbers) {
        layout->addStretch(1);
        layout->addWidget(m_d->linkButton);
    } else {
        layout->addWidget(m_d->linkButton);
        layout->addStretch(1);
    }
    for (LabelScrubber* scrubber : m_d->scrubbers)
        layout->addWidget(scrubber);

    WatchComponentScrubbers(this, m_d->scrubbers);
    // The button needs the filter too, because pressing it also begins an interaction whose
    // starting value must be kept.
    m_d->linkButton->installEventFilter(this);
    for (LabelScrubber* scrubber : m_d->scrubbers) {
        // A mouse release finishes an edit, while a value change is passed on as it happens with
        // its kind of change. Both go through UpdateFrom first, so listeners that call Value()
        // find the new number.
        connect(scrubber, &LabelScrubber::SignalMouseRelease, this,
                &Scale3DControlWidget::SlotScaleSlideModeFinished);
        connect(scrubber, &LabelScrubber::SignalValueChanged, this,
                &Scale3DControlWidget::SlotScaleValueChanged);
    }
}

// Defined here because destroying the unique_ptr needs the complete Private, which the header only
// declares.
Scale3DControlWidget::~Scale3DControlWidget() = default;

QVariant Scale3DControlWidget::Value() const {
    return QVariant::fromValue(m_d->current);
}

QVariant Scale3DControlWidget::CommittedValue() const {
    return QVariant::fromValue(m_d->committed);
}

// Replaces the current value alone. The committed one stays until the next interaction starts.
void Scale3DControlWidget::SetValue(const QVariant& value) {
    const auto scale = value.value<Scale3DLinked>();
    m_d->linkButton->setChecked(scale.linked);
    m_d->scrubbers[0]->SetValue(QVariant(scale.scale.X));
    m_d->scrubbers[1]->SetValue(QVariant(scale.scale.Y));
    m_d->scrubbers[2]->SetValue(QVariant(scale.scale.Z));
    // Assigned after the scrubbers are filled, so current ends as exactly the value given,
    // whatever the scrubbers did with their numbers.
    m_d->current = scale;
}

// Changes the display only: a hidden z stays in the value and still follows a linked edit. The
// label of y loses its comma when it is the last number shown. Other arguments change nothing.
void Scale3DControlWidget::SetDimensions(int dimensions) {
    if (dimensions == Point3DControlWidget::TwoComponents) {
        m_d->scrubbers[1]->SetLabel(QStringLiteral("%"));
        m_d->scrubbers[2]->hide();
    } else if (dimensions == Point3DControlWidget::ThreeComponents) {
        m_d->scrubbers[1]->SetLabel(QStringLiteral("%,"));
        m_d->scrubbers[2]->show();
    }
}

ToolButton* Scale3DControlWidget::LinkButton() const {
    return m_d->linkButton;
}

LabelScrubber* Scale3DControlWidget::ScrubberX() const {
    return m_d->scrubbers[0];
}

LabelScrubber* Scale3DControlWidget::ScrubberY() const {
    return m_d->scrubbers[1];
}

LabelScrubber* Scale3DControlWidget::ScrubberZ() const {
    return m_d->scrubbers[2];
}

// Writes the scrubber's number into its component and, when linked, moves the other two by the
// same amount. An unknown scrubber changes nothing.
void Scale3DControlWidget::UpdateFrom(LabelScrubber* scrubber) {
    const int edited = ComponentIndexOf(m_d->scrubbers, scrubber);
    if (edited < 0)
        return;
    const double v = scrubber->Value().toDouble();
    Component(m_d->current.scale, edited) = v;
    if (!m_d->current.linked)
        return;
    // The others keep the distances they had from the edited component when the interaction began.
    const double base = Component(m_d->committed.scale, edited);
    // Starting from the committed value rather than the current one keeps a long drag from adding
    // up its steps. With 100, 50, 25 committed and x now at 120, y becomes 120 + (50 - 100) = 70
    // and z 120 + (25 - 100) = 45, however many changes led there.
    for (int i = 0; i < 3; ++i) {
        if (i == edited)
            continue;
        const double followed = v + (Component(m_d->committed.scale, i) - base);
        Component(m_d->current.scale, i) = followed;
        m_d->scrubbers[i]->SetValue(QVariant(followed));
    }
}

// Linking changes no number by itself; the distances matter at the next edit. The click counts as
// a finished edit at once.
void Scale3DControlWidget::SlotLinkedButtonChanged() {
    m_d->current.linked = m_d->linkButton->Value().toBool();
    emit SignalEditingFinished();
}

void Scale3DControlWidget::SlotScaleValueChanged(int32_t notifyChangedType) {
    // sender() is the emitting scrubber only while a signal is being delivered, so this slot is
    // meant to be reached through its connection, not by a direct call.
    UpdateFrom(qobject_cast<LabelScrubber*>(sender()));
    emit SignalValueChanged(notifyChangedType);
}

void Scale3DControlWidget::SlotScaleSlideModeFinished() {
    UpdateFrom(qobject_cast<LabelScrubber*>(sender()));
    emit SignalEditingFinished();
}

// Watches the scrubbers and the link button, and hands the event to the base afterwards, which
// lets it go on to its target.
bool Scale3DControlWidget::eventFilter(QObject* watched, QEvent* event) {
    const int index = ComponentIndexOf(m_d->scrubbers, watched);
    if (StartsComponentInteraction(event) && (index >= 0 || watched == m_d->linkButton)) {
        if (index >= 0)
            m_d->scrubbers[index]->StoreCommittedValue();
        // Copied before the link state is refreshed, and before the button handles the press, so
        // committed still holds the link state from before a click.
        m_d->committed = m_d->current;
        m_d->current.linked = m_d->linkButton->isChecked();
    } else if (bool committed = false; LabelScrubber* scrubber = EndComponentEditOnFocusOut(
                                           m_d->scrubbers, watched, event, &committed)) {
        // The typed number is applied with the link state taken at the start of the interaction;
        // the button is read again only afterwards.
        UpdateFrom(scrubber);
        m_d->current.linked = m_d->linkButton->Value().toBool();
        if (committed)
            emit SignalEditingFinished();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Vector --------------------------------------------------------------------------------------

struct Vector3DControlWidget::Private {
    // The explicit zeros give Value() and CommittedValue() a defined result before the first
    // SetValue.
    kcore::matl::KtVector3_32f current{0.0f, 0.0f, 0.0f};
    kcore::matl::KtVector3_32f committed{0.0f, 0.0f, 0.0f};
    Scrubbers scrubbers{};
};

Vector3DControlWidget::Vector3DControlWidget(int, const Vector3DControlFactoryData& range, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->scrubbers = MakeComponentScrubbers(this, LabelScrubber::FloatType, range.minimum, range.maximum,
                                            {QStringLiteral(","), QStringLiteral(","), QString()});
    LayOutNumbers(this, m_d->scrubbers);
    WatchComponentScrubbers(this, m_d->scrubbers);
    for (LabelScrubber* scrubber : m_d->scrubbers) {
        connect(scrubber, &LabelScrubber::SignalMouseRelease, this,
                &Vector3DControlWidget::SlotValueCommitted);
        connect(scrubber, &LabelScrubber::SignalValueChanged, this, &Vector3DControlWidget::SlotValueChanged);
    }
}

Vector3DControlWidget::~Vector3DControlWidget() = default;

QVariant Vector3DControlWidget::Value() const {
    return QVariant::fromValue(m_d->current);
}

QVariant Vector3DControlWidget::CommittedValue() const {
    return QVariant::fromValue(m_d->committed);
}

// A variant that cannot be converted to the vector type yields a default-constructed vector, so
// callers should pass that type.
void Vector3DControlWidget::SetValue(const QVariant& value) {
    const auto vector = value.value<kcore::matl::KtVector3_32f>();
    for (int i = 0; i < 3; ++i)
        m_d->scrubbers[i]->SetValue(QVariant(vector[i]));
    m_d->current = vector;
}

LabelScrubber* Vector3DControlWidget::ScrubberX() const {
    return m_d->scrubbers[0];
}

LabelScrubber* Vector3DControlWidget::ScrubberY() const {
    return m_d->scrubbers[1];
}

LabelScrubber* Vector3DControlWidget::ScrubberZ() const {
    return m_d->scrubbers[2];
}

// The components are independent here: one scrubber changes one float and leaves the other two
// alone.
void Vector3DControlWidget::UpdateFrom(LabelScrubber* scrubber) {
    TakeComponent(m_d->scrubbers, scrubber, m_d->current);
}

void Vector3DControlWidget::SlotValueChanged(int32_t notifyChangedType) {
    UpdateFrom(qobject_cast<LabelScrubber*>(sender()));
    emit SignalValueChanged(notifyChangedType);
}

void Vector3DControlWidget::SlotValueCommitted() {
    UpdateFrom(qobject_cast<LabelScrubber*>(sender()));
    emit SignalValueCommitted();
}

// The shared filter updates current and committed in place; the lambda supplies the one thing that
// differs, the signal of this control.
bool Vector3DControlWidget::eventFilter(QObject* watched, QEvent* event) {
    FilterComponentEvent(m_d->scrubbers, watched, event, m_d->current, m_d->committed,
                         [this] { emit SignalValueCommitted(); });
    return QWidget::eventFilter(watched, event);
}

// ---- Point ---------------------------------------------------------------------------------------

struct Point3DControlWidget::Private {
    kcore::matl::KtPoint3_32f current{0.0f, 0.0f, 0.0f};
    kcore::matl::KtPoint3_32f committed{0.0f, 0.0f, 0.0f};
    Scrubbers scrubbers{};
    // The type exchanged with callers, apart from `dimensions`, which decides what is shown.
    // Setting one does not set the other.
    int valueMode = ThreeComponents;
    int dimensions = ThreeComponents;
};

Point3DControlWidget::Point3DControlWidget(int, const Point3DControlFactoryData& range, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    // The scrubbers work in doubles, but the point stores floats, so a number is narrowed when it
    // is taken into current.
    m_d->scrubbers = MakeComponentScrubbers(this, LabelScrubber::DoubleType, range.minimum, range.maximum,
                                            {QStringLiteral(","), QStringLiteral(","), QString()});
    LayOutNumbers(this, m_d->scrubbers);
    WatchComponentScrubbers(this, m_d->scrubbers);
    for (LabelScrubber* scrubber : m_d->scrubbers) {
        connect(scrubber, &LabelScrubber::SignalMouseRelease, this,
                &Point3DControlWidget::SlotPointSlideModeFinished);
        connect(scrubber, &LabelScrubber::SignalValueChanged, this,
                &Point3DControlWidget::SlotPointValueChanged);
    }
}

Point3DControlWidget::~Point3DControlWidget() = default;

namespace {

// Any mode other than ThreeComponents gives the two-component type and leaves z out.
QVariant PointVariant(const kcore::matl::KtPoint3_32f& point, int valueMode) {
    if (valueMode == Point3DControlWidget::ThreeComponents)
        return QVariant::fromValue(point);
    return QVariant::fromValue(kcore::matl::KtPoint2_32f(point.x, point.y));
}

} // namespace

QVariant Point3DControlWidget::Value() const {
    return PointVariant(m_d->current, m_d->valueMode);
}

QVariant Point3DControlWidget::CommittedValue() const {
    return PointVariant(m_d->committed, m_d->valueMode);
}

// The mode decides which type is read from the variant, so SetValueMode must come before a value
// of the matching type.
void Point3DControlWidget::SetValue(const QVariant& value) {
    if (m_d->valueMode == ThreeComponents) {
        const auto point = value.value<kcore::matl::KtPoint3_32f>();
        for (int i = 0; i < 3; ++i)
            m_d->scrubbers[i]->SetValue(QVariant(point[i]));
        m_d->current = point;
    } else {
        const auto point = value.value<kcore::matl::KtPoint2_32f>();
        m_d->scrubbers[0]->SetValue(QVariant(point.x));
        m_d->scrubbers[1]->SetValue(QVariant(point.y));
        // The third scrubber is reset even if hidden, so no z from an earlier 3D value lingers in
        // it or in current.
        m_d->scrubbers[2]->SetValue(QVariant(0));
        m_d->current = kcore::matl::KtPoint3_32f(point.x, point.y, 0.0f);
    }
}

// Converts nothing. With current at (1, 2, 3), switching to TwoComponents makes Value() return (1,
// 2), and switching back returns (1, 2, 3) again unless SetValue came between.
void Point3DControlWidget::SetValueMode(int mode) {
    m_d->valueMode = mode;
}

int Point3DControlWidget::ValueMode() const {
    return m_d->valueMode;
}

// An argument that is neither constant is still stored and returned by Dimensions(), but leaves
// the labels and the third scrubber as they were.
void Point3DControlWidget::SetDimensions(int dimensions) {
    m_d->dimensions = dimensions;
    if (dimensions == TwoComponents) {
        m_d->scrubbers[1]->SetLabel(QString());
        m_d->scrubbers[2]->hide();
    } else if (dimensions == ThreeComponents) {
        m_d->scrubbers[1]->SetLabel(QStringLiteral(","));
        m_d->scrubbers[2]->show();
    }
}

int Point3DControlWidget::Dimensions() const {
    return m_d->dimensions;
}

LabelScrubber* Point3DControlWidget::ScrubberX() const {
    return m_d->scrubbers[0];
}

LabelScrubber* Point3DControlWidget::ScrubberY() const {
    return m_d->scrubbers[1];
}

LabelScrubber* Point3DControlWidget::ScrubberZ() const {
    return m_d->scrubbers[2];
}

void Point3DControlWidget::UpdateFrom(LabelScrubber* scrubber) {
    TakeComponent(m_d->scrubbers, scrubber, m_d->current);
}

void Point3DControlWidget::SlotPointValueChanged(int32_t notifyChangedType) {
    UpdateFrom(qobject_cast<LabelScrubber*>(sender()));
    emit SignalValueChanged(notifyChangedType);
}

// Reads the scrubber once more before reporting the end, so the finished value is its number at
// the release.
void Point3DControlWidget::SlotPointSlideModeFinished() {
    UpdateFrom(qobject_cast<LabelScrubber*>(sender()));
    emit SignalEditingFinished();
}

bool Point3DControlWidget::eventFilter(QObject* watched, QEvent* event) {
    FilterComponentEvent(m_d->scrubbers, watched, event, m_d->current, m_d->committed,
                         [this] { emit SignalEditingFinished(); });
    return QWidget::eventFilter(watched, event);
}

} // namespace oxel::ui::common
