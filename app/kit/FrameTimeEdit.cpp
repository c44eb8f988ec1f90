/*
 * Holds a frame number and shows it as a time code or a plain count, with the frame rate
 * converting between the two. RefreshText writes the text from the stored frame;
 * SlotEditingFinished goes the other way, parsing, limiting and storing the entry before it
 * announces a change. While the user types, SlotTextEdited only marks a bad entry and leaves the
 * stored frame alone. SetFrame sends no signal, whereas a typed change, or a new frame rate that
 * alters the frame, does.
 */
#include <kit/FrameTimeEdit.h>

#include <project/TimeCode.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QRegularExpressionValidator>

#include <cmath>
#include <limits>

namespace oxel::ui::common {
namespace {

// A typed frame count: 0 when it is no number; a run of digits too long for the wide integer
// counts as past the maximum, instead of reading as 0 and sending the playhead to the start.
qlonglong ReadFrames(const QString& text, int maximum) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong frames = trimmed.toLongLong(&ok);
    if (ok)
        return frames;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Adding 1LL makes the sum wide: a maximum equal to the largest int gives 2147483648 instead
    // of overflowing.
    return digits.match(trimmed).hasMatch() ? maximum + 1LL : 0;
}

} // namespace

struct FrameTimeEdit::Private {
    int maximumSeconds = 10800;
    int frame = 0;
    // The frame as it stood when the field was last clicked or given the focus, recorded in
    // event().
    int committedFrame = 0;
    double frameRate = 0.0;
    project::TimeFormat displayFormat = project::TimeFormat_TimeCode;
    QAction* timeAction = nullptr;
    QAction* framesAction = nullptr;
};

FrameTimeEdit::FrameTimeEdit(QWidget* parent) : LineEdit(parent), m_d(std::make_unique<Private>()) {
    static const int registered = qRegisterMetaType<project::TimeFormat>("oxel::project::TimeFormat");
    (void)registered;
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    // An action created with the group as its parent joins that group, so checking one of the two
    // unchecks the other.
    m_d->timeAction = new QAction(tr("Display as Time"), group);
    m_d->timeAction->setCheckable(true);
    m_d->timeAction->setChecked(true);
    m_d->timeAction->setData(QVariant::fromValue(project::TimeFormat_TimeCode));
    m_d->framesAction = new QAction(tr("Display as Frames"), group);
    m_d->framesAction->setCheckable(true);
    m_d->framesAction->setData(QVariant::fromValue(project::TimeFormat_Frames));
    addAction(m_d->timeAction);
    addAction(m_d->framesAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    RefreshText();
    // textEdited reports the user's own edits only, so the setText calls in RefreshText do not set
    // off this slot.
    connect(this, &QLineEdit::textEdited, this, &FrameTimeEdit::SlotTextEdited);
    // After the base's connection of the same signal: the base puts back a refused entry first.
    connect(this, &QLineEdit::editingFinished, this, &FrameTimeEdit::SlotEditingFinished);
    connect(group, &QActionGroup::triggered, this, &FrameTimeEdit::SlotDisplayActionTriggered);
    setToolTip(tr("Edit Time"));
}

FrameTimeEdit::~FrameTimeEdit() = default;

QVariant FrameTimeEdit::Value() const {
    return QVariant(m_d->frame);
}

QVariant FrameTimeEdit::CommittedValue() const {
    return QVariant(m_d->committedFrame);
}

void FrameTimeEdit::SetValue(const QVariant& value) {
    SetFrame(value.toInt());
}

int FrameTimeEdit::Frame() const {
    return m_d->frame;
}

void FrameTimeEdit::SetFrame(int frame) {
    m_d->frame = frame;
    RefreshText();
}

double FrameTimeEdit::FrameRate() const {
    return m_d->frameRate;
}

void FrameTimeEdit::SetFrameRate(double frameRate) {
    m_d->frameRate = frameRate;
    // The text has to be rewritten before the slot reads it back. Otherwise ten seconds, written
    // for frame 300 at 30 frames a second, would be read as frame 250 at a rate of 25. The slot
    // also applies the new limit: with 10800 seconds allowed, frame 300000 fits at 30 but is cut
    // to 270000 at 25.
    RefreshText();
    SlotEditingFinished();
}

project::TimeFormat FrameTimeEdit::DisplayFormat() const {
    return m_d->displayFormat;
}

void FrameTimeEdit::SetDisplayFormat(project::TimeFormat format) {
    m_d->displayFormat = format;
    RefreshText();
    // A line edit does not own its validator, so the old one is remembered here and deleted below
    // if this field is its parent.
    QValidator* old = const_cast<QValidator*>(validator());
    if (format == project::TimeFormat_TimeCode)
        setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9.,:;/\\s]{1,1000}")), this));
    else if (format == project::TimeFormat_Frames)
        setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,1000}")), this));
    else
        setValidator(nullptr);
    if (old != nullptr && old->parent() == this)
        old->deleteLater();
}

int FrameTimeEdit::MaximumSeconds() const {
    return m_d->maximumSeconds;
}

void FrameTimeEdit::SetMaximumSeconds(int seconds) {
    // The stored frame is held against the new limit only when an edit ends or the frame rate is
    // set.
    m_d->maximumSeconds = seconds;
}

QAction* FrameTimeEdit::TimeAction() const {
    return m_d->timeAction;
}

QAction* FrameTimeEdit::FramesAction() const {
    return m_d->framesAction;
}

// Called by SlotEditingFinished just before the signal goes out; SetFrame does not call it.
void FrameTimeEdit::FrameChanged(int) {}

void FrameTimeEdit::DisplayFormatChanged(project::TimeFormat) {}

int FrameTimeEdit::MaximumFrames() const {
    const double frames = m_d->maximumSeconds * m_d->frameRate;
    // Written as a negation so that NaN ends up here along with zero and negative products.
    if (!(frames > 0))
        return 0;
    // Tested before the cast, because converting a double beyond an int's range is undefined. The
    // cast drops the fraction: 10 seconds at 29.97 make 299.7, so the limit is 299.
    if (frames >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(frames);
}

void FrameTimeEdit::RefreshText() {
    if (m_d->frameRate < 1.0 || std::isnan(m_d->frameRate)) {
        setText(QStringLiteral("<No FrameRate Set>"));
        // A field sized for a time code is narrower than this text; with the cursor at its end the
        // field would show only its tail.
        setCursorPosition(0);
        return;
    }
    if (m_d->displayFormat == project::TimeFormat_TimeCode)
        setText(
            QString::fromStdWString(project::TimeCode::FromFrame(m_d->frame, m_d->frameRate).ToWideString()));
    else if (m_d->displayFormat == project::TimeFormat_Frames)
        setText(QString::number(m_d->frame));
}

void FrameTimeEdit::SlotTextEdited(const QString& text) {
    // Cleared first, so that a corrected entry loses its alert at once.
    SetDisplayMode(NormalDisplay);
    const int maximum = MaximumFrames();
    if (m_d->displayFormat == project::TimeFormat_TimeCode) {
        project::TimeCode code;
        if (!project::TimeCode::FromString(text.toStdWString().c_str(), m_d->frameRate, code) ||
            code.ToFrame() > maximum)
            SetDisplayMode(AlertDisplay);
    } else if (m_d->displayFormat == project::TimeFormat_Frames) {
        if (ReadFrames(text, maximum) > maximum)
            SetDisplayMode(AlertDisplay);
    }
}

void FrameTimeEdit::SlotEditingFinished() {
    const int maximum = MaximumFrames();
    bool changed = false;
    qlonglong typed = 0;
    if (m_d->displayFormat == project::TimeFormat_TimeCode) {
        project::TimeCode code;
        if (!project::TimeCode::FromString(text().toStdWString().c_str(), m_d->frameRate, code)) {
            QApplication::beep();
            RefreshText();
            return;
        }
        typed = code.ToFrame();
    } else if (m_d->displayFormat == project::TimeFormat_Frames) {
        // Read wide, so that a number past an int's range counts as past the maximum instead of
        // reading as 0 and sending the playhead to the start.
        typed = ReadFrames(text(), maximum);
    } else {
        SetDisplayMode(NormalDisplay);
        return;
    }
    if (typed > maximum) {
        m_d->frame = maximum;
        // Set even if the frame already was the maximum: when 280000 is typed over 270000, the
        // text still has to be put back.
        changed = true;
    } else if (typed != m_d->frame) {
        m_d->frame = static_cast<int>(typed);
        changed = true;
    }
    // Return and the later loss of focus both end an edit. An entry that matches the stored frame
    // is not announced again.
    if (changed) {
        RefreshText();
        FrameChanged(m_d->frame);
        emit SignalTimeWasChanged(m_d->frame);
    }
    SetDisplayMode(NormalDisplay);
}

void FrameTimeEdit::SlotDisplayActionTriggered(QAction* action) {
    const auto format = action->data().value<project::TimeFormat>();
    SetDisplayFormat(format);
    DisplayFormatChanged(format);
    RefreshText();
}

bool FrameTimeEdit::event(QEvent* event) {
    // Typed text reaches the frame only when the edit ends, so a click in the middle of typing
    // records the last accepted frame.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)
        m_d->committedFrame = m_d->frame;
    return LineEdit::event(event);
}

} // namespace oxel::ui::common
