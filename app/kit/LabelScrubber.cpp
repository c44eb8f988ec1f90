/*
 * Shows a number that the user changes by dragging over it or by typing into a line edit that
 * takes the label's place. The current value and a committed one are kept side by side: a press or
 * a Tab into the widget copies the first into the second, dragging counts from the committed
 * value, and Escape or an unreadable entry returns to it. A release near the press opens the
 * editor; closing it runs through the parser, the label and then the signal. The free functions at
 * the end build sets of three scrubbers and help a composite control to filter their events.
 */
#include <kit/LabelScrubber.h>

#include <kit/ApplicationConstants.h>
#include <kit/Label.h>
#include <kit/Theme.h>

#include <kit/UiTheme.h>

#include <QDateTime>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>

namespace oxel::ui::common {

// The value is held as a double whatever the value type, and converted when read. skipNextFinish
// makes SlotEditingFinished swallow one call, because closing the editor can itself trigger the
// end-of-editing report. lastKey remembers how the user is leaving the editor until the focus-out
// is handled.
struct LabelScrubber::Private {
    int valueType = IntType;
    int notifyType = 0;
    int options = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double dragScale = 0.0;
    double committed = 0.0;
    double value = 0.0;
    int decimals = 0;
    int pressX = 0;
    QPoint pressPos;
    QSize editorMinSize;
    QFont font = LabelScrubberFont();
    QColor valueColor{210, 210, 210, 255};
    QColor labelColor{134, 134, 134, 255};
    QCursor cursor;
    Label* leadingLabel = nullptr;
    Label* trailingLabel = nullptr;
    Label* valueLabel = nullptr;
    QLineEdit* editor = nullptr;
    bool pressed = false;
    bool sliding = false;
    bool editing = false;
    bool skipNextFinish = false;
    bool indeterminate = false;
    int lastKey = OtherKey;
    QDateTime pressTime;

    void UpdateDragScale() {
        // For a range narrower than 100, a drag of 100 pixels covers all of it: 0 to 1 gives a
        // scale of 1, so a pixel is worth 0.01. For wider ranges the scale is 0, which
        // mouseMoveEvent reads as one unit per pixel.
        const double span = maximum - minimum;
        dragScale = span < 100.0 ? span : 0.0;
    }
};

namespace {

void SetTextColor(Label* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    // Label paints with its own colour and ignores the palette, so the palette alone would not
    // change the text on screen.
    label->setPalette(palette);
    label->SetColor(color, true);
}

// Decimals the editor opens with: as many as the value needs at three decimals at most, or the
// shown decimals for a whole value.
int EditorDecimals(double value, int shownDecimals) {
    // Trailing zeros are dropped from the printed form: 2.5 prints as "2.500" and gives 1 decimal,
    // 1866.668 gives 3. For 3 the scan runs back to the point, and the shown decimals are used.
    const QString printed = QString::number(value, 'f', 3);
    const int point = printed.indexOf(QLatin1Char('.'));
    if (point < 0)
        return shownDecimals;
    int last = printed.size() - 1;
    while (last > point && printed.at(last) == QLatin1Char('0'))
        --last;
    return last > point ? last - point : shownDecimals;
}

} // namespace

LabelScrubber::LabelScrubber(int valueType, double minimum, double maximum, int options, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->valueType = valueType;
    m_d->minimum = minimum;
    m_d->maximum = maximum;
    m_d->options = options;
    m_d->UpdateDragScale();
    m_d->cursor = QCursor(QPixmap(QStringLiteral(":/Cursors/slider_value_cursor.png")), -1, -1);
    m_d->editorMinSize = QFontMetrics(m_d->font).size(Qt::TextSingleLine, QStringLiteral("XXXX"));
    setFont(m_d->font);

    m_d->editor = new QLineEdit();
    m_d->editor->setAlignment(Qt::AlignRight);
    m_d->editor->setFocusPolicy(Qt::StrongFocus);
    // Hidden explicitly, so that showing the scrubber does not show the editor with it.
    m_d->editor->hide();
    m_d->editor->setFont(m_d->font);
    QPalette editorPalette = m_d->editor->palette();
    editorPalette.setColor(QPalette::Active, QPalette::Highlight, HighlightBlueColor());
    editorPalette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    editorPalette.setColor(QPalette::Text, Qt::white);
    editorPalette.setColor(QPalette::Base, Qt::transparent);
    m_d->editor->setPalette(editorPalette);
    m_d->editor->setStyleSheet(
        QStringLiteral("QLineEdit{ border: 0px; background: transparent; padding: 0px; margin: 0px;}"));

    m_d->leadingLabel = new Label(QString(), m_d->font);
    // A label without text takes no room; SetLabel and SetLeadingLabel fix the width to their
    // text.
    m_d->leadingLabel->setFixedWidth(0);
    SetTextColor(m_d->leadingLabel, m_d->labelColor);
    m_d->trailingLabel = new Label(QString(), m_d->font);
    m_d->trailingLabel->setFixedWidth(0);
    SetTextColor(m_d->trailingLabel, m_d->labelColor);
    m_d->valueLabel = new Label(QString(), m_d->font);
    m_d->valueLabel->setContentsMargins(0, 2, 2, 0);
    m_d->valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_d->valueLabel->setFocusPolicy(Qt::NoFocus);
    SetTextColor(m_d->valueLabel, m_d->valueColor);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(m_d->leadingLabel);
    layout->addWidget(m_d->editor);
    layout->addWidget(m_d->valueLabel);
    layout->addWidget(m_d->trailingLabel);

    // Focus comes by keyboard and not by click: a press may be the start of a drag, so the release
    // decides whether the editor opens.
    setFocusPolicy(Qt::TabFocus);
    ShowValue();
    InstallValidator();
    // Qt runs the filter installed last first. A composite control that adds its filter to the
    // editor later therefore handles a focus-out before this one.
    m_d->editor->installEventFilter(this);
    connect(m_d->editor, &QLineEdit::editingFinished, this, &LabelScrubber::SlotEditingFinished);
}

LabelScrubber::~LabelScrubber() = default;

namespace {

// The value in the form of the value type; whole numbers are truncated, and kept within their
// type, as a range may reach past it.
QVariant AsValueType(int valueType, double value) {
    switch (valueType) {
    case LabelScrubber::IntType:
        // Truncation goes towards zero, so 2.9 gives 2 and -2.9 gives -2. The clamp comes before
        // the cast because casting a double outside the target type is undefined behaviour; for
        // the unsigned type, -5 gives 0.
        return QVariant(static_cast<int>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0)));
    case LabelScrubber::UnsignedType:
        return QVariant(static_cast<unsigned int>(std::clamp(std::trunc(value), 0.0, 4294967295.0)));
    case LabelScrubber::FloatType:
        return QVariant(static_cast<float>(value));
    default:
        return QVariant(value);
    }
}

} // namespace

QVariant LabelScrubber::Value() const {
    return AsValueType(m_d->valueType, m_d->value);
}

QVariant LabelScrubber::CommittedValue() const {
    return AsValueType(m_d->valueType, m_d->committed);
}

// Converts through the value type first, so an IntType scrubber takes a whole number. The result
// is neither clamped to the range nor committed, and no signal is sent; StoreCommittedValue moves
// the baseline. An unknown value type changes nothing.
void LabelScrubber::SetValue(const QVariant& value) {
    switch (m_d->valueType) {
    case IntType:
        SlotSetValue(static_cast<double>(value.toInt()));
        break;
    case UnsignedType:
        SlotSetValue(static_cast<double>(value.toUInt()));
        break;
    case FloatType:
        SlotSetValue(static_cast<double>(value.toFloat()));
        break;
    case DoubleType:
        SlotSetValue(value.toDouble());
        break;
    default:
        break;
    }
}

int LabelScrubber::ValueType() const {
    return m_d->valueType;
}

void LabelScrubber::SetValueType(int valueType) {
    m_d->valueType = valueType;
    m_d->UpdateDragScale();
    InstallValidator();
}

void LabelScrubber::SetRange(double minimum, double maximum) {
    m_d->minimum = minimum;
    m_d->maximum = maximum;
}

double LabelScrubber::Minimum() const {
    return m_d->minimum;
}

double LabelScrubber::Maximum() const {
    return m_d->maximum;
}

void LabelScrubber::SetDecimals(int decimals) {
    // Whole types have no decimals whatever the caller asks for. The type is looked at during this
    // call, so it has to be set before.
    m_d->decimals = (m_d->valueType == IntType || m_d->valueType == UnsignedType) ? 0 : decimals;
    ShowValue();
}

int LabelScrubber::Decimals() const {
    return m_d->decimals;
}

namespace {

// The labels elide what does not fit, measured in fractions of a pixel: a width rounded down
// would cut the last letters ("Mbps" shown as "M…s").
int FittingWidth(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The width at which the line edit shows the text whole: QLineEdit keeps two pixels on either
// side of its text and one for the cursor, inside its margins.
int EditorWidthFor(const QLineEdit* editor, const QString& text) {
    const QMargins textMargins = editor->textMargins();
    const QMargins contents = editor->contentsMargins();
    return FittingWidth(editor->font(), text) + textMargins.left() + textMargins.right() + contents.left() +
           contents.right() + 2 * 2 + 1;
}

} // namespace

void LabelScrubber::SetLabel(const QString& text) {
    m_d->trailingLabel->setText(text);
    m_d->trailingLabel->setFixedWidth(FittingWidth(m_d->font, text));
}

void LabelScrubber::SetLeadingLabel(const QString& text) {
    m_d->leadingLabel->setText(text);
    m_d->leadingLabel->setFixedWidth(FittingWidth(m_d->font, text));
}

void LabelScrubber::SetLabelColor(const QColor& color) {
    m_d->labelColor = color;
    SetTextColor(m_d->leadingLabel, color);
    SetTextColor(m_d->trailingLabel, color);
}

void LabelScrubber::SetValueColor(const QColor& color) {
    m_d->valueColor = color;
    SetTextColor(m_d->valueLabel, color);
}

void LabelScrubber::SetLabelFont(const QFont& font) {
    m_d->font = font;
    m_d->editor->setFont(font);
    m_d->valueLabel->setFont(font);
    m_d->leadingLabel->setFont(font);
    m_d->trailingLabel->setFont(font);
    // A unit set before the font was measured in the old one; a wider font would cut it.
    m_d->leadingLabel->setFixedWidth(FittingWidth(font, m_d->leadingLabel->text()));
    m_d->trailingLabel->setFixedWidth(FittingWidth(font, m_d->trailingLabel->text()));
    m_d->editorMinSize = QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("XXXX"));
    setFont(font);
    update();
}

void LabelScrubber::SetIndeterminate(bool indeterminate) {
    m_d->indeterminate = indeterminate;
    // CloseEditor also refreshes the label: it writes the dash for an indeterminate value or the
    // number otherwise. The value itself is kept, and opening the editor or sliding clears the
    // state.
    CloseEditor();
}

void LabelScrubber::ShowUnavailable() {
    setEnabled(false);
    // Only the text is replaced; the value stays, and the next ShowValue writes the number over
    // the dash.
    m_d->valueLabel->setText(QStringLiteral("-"));
}

void LabelScrubber::StoreCommittedValue() {
    m_d->committed = m_d->value;
}

void LabelScrubber::FinishInlineEdit() {
    // The slot returns early when its call is to be skipped or no edit is open, so CloseEditor
    // follows to leave the editor closed in each case. The slot sets the slider cursor, which is
    // dropped here because the edit ends away from the value.
    SlotEditingFinished();
    CloseEditor();
    unsetCursor();
}

bool LabelScrubber::IsValueChanged() const {
    return !EqualAtPrecision(m_d->committed, m_d->value, 3);
}

// Ends the edit for a composite control and tells whether the entry counts as committed. Return
// commits even an unchanged value; Tab commits a changed one; otherwise a changed value is
// committed when a mouse click took the focus. Typing 7 over 5 and clicking elsewhere gives
// Committed, while switching windows gives Finished, though the value has become 7. A popup, such
// as the editor's context menu, leaves the edit open.
LabelScrubber::InlineEditEnd LabelScrubber::EndInlineEditOnFocusOut(Qt::FocusReason reason) {
    if (reason == Qt::PopupFocusReason)
        return InlineEditEnd::Untouched;
    // Read first, because FinishInlineEdit closes the editor and that resets lastKey. The
    // comparison has to wait until after it, when the typed text has become the value.
    const int key = m_d->lastKey;
    FinishInlineEdit();
    const bool changed = IsValueChanged();
    const bool commit = key == ReturnKey || (key == TabKey && changed) ||
                        (key != ReturnKey && key != TabKey && reason == Qt::MouseFocusReason && changed);
    return commit ? InlineEditEnd::Committed : InlineEditEnd::Finished;
}

QLineEdit* LabelScrubber::InlineEditor() const {
    return m_d->editor;
}

bool LabelScrubber::IsEditing() const {
    return m_d->editing;
}

double LabelScrubber::DoubleValue() const {
    return m_d->value;
}

double LabelScrubber::DoubleCommittedValue() const {
    return m_d->committed;
}

int LabelScrubber::LastKey() const {
    return m_d->lastKey;
}

QString LabelScrubber::ShownText() const {
    return m_d->valueLabel->text();
}

void LabelScrubber::SlotSetValue(double value) {
    m_d->value = value;
    ShowValue();
}

void LabelScrubber::SlotSetValue(int32_t value) {
    SlotSetValue(static_cast<double>(value));
}

void LabelScrubber::ShowValue() {
    m_d->valueLabel->setText(QString::number(m_d->value, 'f', m_d->decimals));
}

void LabelScrubber::InstallValidator() {
    const QValidator* old = m_d->editor->validator();
    QValidator* validator = nullptr;
    const bool whole = m_d->valueType == IntType || m_d->valueType == UnsignedType;
    // The expression checks digits and evenness but not the range; an accepted number beyond it is
    // clamped when the text is parsed.
    if (whole && (m_d->options & EvenOnly)) {
        // Any even whole number; a partial entry (empty, or ending in an odd digit) is still
        // being typed.
        validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*[02468]$")),
                                                    m_d->editor);
    } else {
        auto* numbers = new QDoubleValidator(m_d->minimum, m_d->maximum, whole ? 0 : 3, m_d->editor);
        numbers->setNotation(QDoubleValidator::StandardNotation);
        // Whatever the user's locale: "2,5" is never a number here, so that reading never fails.
        numbers->setLocale(QLocale::c());
        validator = numbers;
    }
    m_d->editor->setValidator(validator);
    // setValidator does not delete the previous validator. It goes after the replacement, so the
    // editor does not point at a deleted object in between.
    delete old;
}

// Text such as "nan" reads as a number but compares false with both limits and would pass through
// the clamp, so it falls back to the committed value. The limits are sorted because std::clamp
// requires the lower one first.
double LabelScrubber::Bounded(double value) const {
    if (std::isnan(value))
        return m_d->committed;
    return std::clamp(value, std::min(m_d->minimum, m_d->maximum), std::max(m_d->minimum, m_d->maximum));
}

// Turns the editor's text into the value, without closing the editor or sending a signal. Empty
// text restores the committed value. Text that the validator does not accept is still read as a
// number and clamped: with a range of 0 to 100, "250" gives 100, while "abc" gives the committed
// value.
void LabelScrubber::ParseEditorText() {
    const QString trimmed = m_d->editor->text().trimmed();
    if (trimmed.isEmpty()) {
        m_d->value = m_d->committed;
        return;
    }
    // A copy, because validate takes its arguments by reference and may change them.
    QString checked = trimmed;
    int position = 0;
    const QValidator* validator = m_d->editor->validator();
    if (validator != nullptr && validator->validate(checked, position) != QValidator::Acceptable) {
        bool ok = false;
        const double number = trimmed.toDouble(&ok);
        m_d->value = ok ? Bounded(number) : m_d->committed;
        return;
    }
    // Accepted text counts only while the editor is open and on screen; otherwise the value stays
    // as it is.
    if (!m_d->editor->isVisible() || !m_d->editing)
        return;
    bool ok = false;
    double number = 0.0;
    switch (m_d->valueType) {
    case IntType:
        number = trimmed.toInt(&ok);
        break;
    case UnsignedType:
        number = trimmed.toUInt(&ok);
        break;
    case FloatType:
        number = trimmed.toFloat(&ok);
        break;
    default:
        number = trimmed.toDouble(&ok);
        break;
    }
    // A whole number too long for its type reads as the nearest end of the range.
    if (!ok)
        number = trimmed.toDouble(&ok);
    m_d->value = ok ? Bounded(number) : m_d->committed;
}

// Puts the editor in the label's place with the value selected. It does not commit: the callers
// see to it that the committed value is the one Escape should restore. Flags left by the previous
// edit are cleared first, as an old skipNextFinish would swallow this edit's result and an old key
// would decide how it ends.
void LabelScrubber::OpenEditor() {
    m_d->skipNextFinish = false;
    m_d->editing = true;
    m_d->indeterminate = false;
    m_d->lastKey = OtherKey;
    const int labelWidth = m_d->valueLabel->width();
    m_d->valueLabel->hide();
    const bool whole = m_d->valueType == IntType || m_d->valueType == UnsignedType;
    const int decimals = whole ? 0 : EditorDecimals(m_d->value, m_d->decimals);
    const QString text = QString::number(m_d->value, 'f', decimals);
    // The editor may open with more decimals than the label shows: at the label's width its first
    // digits would scroll out of sight ("66.668" for 1866.668).
    m_d->editor->setFixedWidth(
        std::max({labelWidth, m_d->editorMinSize.width(), EditorWidthFor(m_d->editor, text)}));
    m_d->editor->show();
    m_d->editor->setText(text);
    // Applies the new layout at once. Without it the geometry compared below would still be the
    // one from before the editor was shown.
    layout()->activate();
    const QRect editorRect(m_d->editor->mapToGlobal(QPoint(0, 0)), m_d->editor->size());
    const auto covers = [&](QWidget* label) {
        return QRect(label->mapToGlobal(QPoint(0, 0)), label->size()).intersects(editorRect);
    };
    if (covers(m_d->trailingLabel))
        m_d->trailingLabel->hide();
    if (covers(m_d->leadingLabel))
        m_d->leadingLabel->hide();
    // With all the text selected, the first character typed replaces it.
    m_d->editor->selectAll();
    m_d->editor->setFocus();
    update();
}

// Puts the labels back and drops what was typed, so a caller that wants the entry has to parse it
// first. skipNextFinish and editing are set before the focus is cleared, because the focus-out
// arrives during that call and must not be taken for a finished entry. skipNextFinish may stay set
// afterwards; OpenEditor resets it.
void LabelScrubber::CloseEditor() {
    m_d->skipNextFinish = true;
    m_d->editing = false;
    m_d->lastKey = OtherKey;
    // Dropped before the editor hides: hiding a focused widget would hand the focus on to the next
    // one in the chain, which, if it is a scrubber, would open its editor.
    m_d->editor->clearFocus();
    m_d->valueLabel->show();
    m_d->leadingLabel->show();
    m_d->trailingLabel->show();
    m_d->editor->hide();
    if (m_d->indeterminate)
        m_d->valueLabel->setText(QStringLiteral("-"));
    else
        ShowValue();
    update();
}

void LabelScrubber::SlotEditingFinished() {
    // One edit can lead here twice, from the line edit's own signal and from the event filter.
    // This flag and the check of editing let just one of the calls parse and report.
    if (m_d->skipNextFinish) {
        m_d->skipNextFinish = false;
        return;
    }
    if (!m_d->editing)
        return;
    // The text is read while the editor is still open, as ParseEditorText requires, and the signal
    // goes out last, when the label already shows the new value.
    ParseEditorText();
    CloseEditor();
    setCursor(m_d->cursor);
    emit SignalEditingFinished();
}

bool LabelScrubber::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_d->editor)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Reset at each key press, so that only the key pressed last before the focus leaves can
        // count as Return or Tab.
        m_d->lastKey = OtherKey;
        switch (key->key()) {
        case Qt::Key_Escape:
            m_d->lastKey = EscapeKey;
            // Must be set before the focus moves: the resulting focus-out would otherwise parse
            // the abandoned text and report it.
            m_d->skipNextFinish = true;
            if (QWidget* parent = parentWidget())
                parent->setFocus();
            m_d->value = m_d->committed;
            CloseEditor();
            setCursor(m_d->cursor);
            key->accept();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_d->lastKey = ReturnKey;
            // Giving the focus to the parent sends the editor a focus-out while lastKey still says
            // Return, and that is where the entry is read and reported. CloseEditor must not come
            // earlier, as it would end the edit with the text unread.
            if (QWidget* parent = parentWidget())
                parent->setFocus();
            CloseEditor();
            setCursor(m_d->cursor);
            key->accept();
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            m_d->lastKey = TabKey;
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // The line edit of this Qt reports the end of editing at a focus-out only when its text
        // changed while it had the focus; an entry left unchanged by Tab or a click must still
        // close the editor. Composite controls end the edit before this filter sees the event.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && m_d->editing && !m_d->skipNextFinish &&
            m_d->editor->hasAcceptableInput())
            SlotEditingFinished();
    }
    // The event goes on to the line edit, so Tab still moves the focus and ordinary keys still
    // type.
    return false;
}

void LabelScrubber::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    m_d->pressX = global.x();
    m_d->pressPos = global;
    m_d->pressed = true;
    m_d->pressTime = QDateTime::currentDateTime();
    // The baseline for the whole drag, and for the editor if the press turns out to be a click.
    m_d->committed = m_d->value;
    m_d->notifyType = 0;
    event->accept();
}

void LabelScrubber::mouseMoveEvent(QMouseEvent* event) {
    if (m_d->editing || !m_d->pressed)
        return;
    const QPoint global = event->globalPosition().toPoint();
    if (!m_d->sliding) {
        // The first move arms the slide; a quick drag whose first move already went past the
        // click tolerance slides at once, by all of it.
        m_d->sliding = true;
        if (std::abs(global.x() - m_d->pressPos.x()) <= 5)
            return;
    }
    // A pointer in the column of the press is ignored, so a purely vertical drag changes nothing.
    if (global.x() == m_d->pressX)
        return;
    m_d->indeterminate = false;
    // Right and up increase the value. It is worked out from the press each time, so rounding does
    // not add up over many moves. 30 pixels right and 10 up make 40: from 0.2 in a range of 0 to 1
    // that gives 0.6, and from 100 in a range of 0 to 500 it gives 140.
    const double d = (global.x() - m_d->pressPos.x()) - (global.y() - m_d->pressPos.y());
    double candidate =
        m_d->dragScale == 0.0 ? m_d->committed + d : m_d->committed + d / 100.0 * m_d->dragScale;
    if (m_d->options & EvenOnly) {
        // Odd numbers go up to the next even one: 7.8 becomes 7 and then 8, and -3 becomes -2.
        candidate = std::trunc(candidate);
        if (std::fmod(candidate, 2.0) != 0.0)
            candidate += 1.0;
    }
    if (candidate >= m_d->maximum)
        candidate = m_d->maximum;
    else if (candidate <= m_d->minimum)
        candidate = m_d->minimum;
    m_d->value = candidate;
    ShowValue();
    // Sent during the drag, while the committed value still holds the number from the press.
    emit SignalValueChanged(0);
}

void LabelScrubber::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_d->pressed = false;
        m_d->sliding = false;
        const QPoint global = event->globalPosition().toPoint();
        const bool near = std::abs(global.x() - m_d->pressPos.x()) <= 5;
        const bool quick =
            m_d->pressTime.isValid() && m_d->pressTime.msecsTo(QDateTime::currentDateTime()) <= 1000;
        // A click is a release within 5 pixels sideways and one second of the press. Moving 4
        // pixels in 300 ms opens the editor; the same movement held for two seconds ends as a
        // drag.
        if (near && quick) {
            OpenEditor();
            unsetCursor();
        }
        event->accept();
    }
    // Tested after the editor may have opened: a click that starts an edit must not report its
    // end.
    if (!m_d->editor->isVisible()) {
        emit SignalMouseRelease();
        emit SignalEditingFinished();
    }
}

void LabelScrubber::focusInEvent(QFocusEvent* event) {
    if (event->reason() == Qt::TabFocusReason) {
        // No press has stored the baseline on this way in, so it is stored before the editor
        // opens.
        m_d->committed = m_d->value;
        OpenEditor();
    }
    QWidget::focusInEvent(event);
}

void LabelScrubber::enterEvent(QEnterEvent* event) {
    if (!m_d->editing)
        setCursor(m_d->cursor);
    QWidget::enterEvent(event);
}

void LabelScrubber::leaveEvent(QEvent* event) {
    if (!m_d->editing)
        unsetCursor();
    QWidget::leaveEvent(event);
}

void LabelScrubber::paintEvent(QPaintEvent*) {
    // The editor's own background is transparent, so this fill and frame, painted by the parent
    // beneath it, are what the user sees around the text. The rectangle is one pixel smaller
    // because drawRect strokes one pixel past its right and bottom.
    if (!m_d->editor->isVisible())
        return;
    QPainter painter(this);
    painter.setPen(HighlightPen());
    painter.setBrush(BorderGreyColor());
    painter.drawRect(m_d->editor->geometry().adjusted(0, 0, -1, -1));
}

// The one decimal applies to the floating types; SetDecimals turns it into 0 for whole ones. The
// scrubber has no parent yet, so the caller owns it until a layout or a parent takes it.
LabelScrubber* MakeComponentScrubber(int valueType, double minimum, double maximum, const QString& label) {
    auto* scrubber = new LabelScrubber(valueType, minimum, maximum, 0);
    scrubber->SetDecimals(1);
    scrubber->setFixedHeight(19);
    scrubber->SetLabelFont(LabelScrubberFont());
    scrubber->SetLabel(label);
    return scrubber;
}

ComponentScrubbers MakeComponentScrubbers(QWidget* owner, int valueType, double minimum, double maximum,
                                          const std::array<QString, 3>& labels) {
    ComponentScrubbers scrubbers{};
    for (int i = 0; i < 3; ++i)
        scrubbers[i] = MakeComponentScrubber(valueType, minimum, maximum, labels[i]);
    // The owner gets its size here, but the scrubbers are not made its children; the caller still
    // has to place them.
    owner->setFixedHeight(20);
    owner->setMinimumWidth(120);
    return scrubbers;
}

void WatchComponentScrubbers(QObject* filter, const ComponentScrubbers& scrubbers) {
    for (LabelScrubber* scrubber : scrubbers) {
        scrubber->installEventFilter(filter);
        // Both objects are watched: presses and the Tab focus reach the scrubber, while typed keys
        // and the focus-out that ends an edit reach its inner editor.
        scrubber->InlineEditor()->installEventFilter(filter);
    }
}

// Matches the scrubbers themselves; an inline editor or any other object gives -1.
int ComponentIndexOf(const ComponentScrubbers& scrubbers, const QObject* object) {
    for (int i = 0; i < 3; ++i)
        if (scrubbers[i] == object)
            return i;
    return -1;
}

bool StartsComponentInteraction(const QEvent* event) {
    // Focus-in counts along with the presses because tabbing into a scrubber opens its editor
    // without a press.
    return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
           event->type() == QEvent::FocusIn;
}

// Returns the scrubber whose edit has just ended, or null for another event, another object or a
// popup. committed is written only when a scrubber is returned, and must then point to a bool. The
// edit is closed by that time, so the scrubber's own filter finds nothing left to finish.
LabelScrubber* EndComponentEditOnFocusOut(const ComponentScrubbers& scrubbers, const QObject* watched,
                                          QEvent* event, bool* committed) {
    if (event->type() != QEvent::FocusOut)
        return nullptr;
    for (LabelScrubber* scrubber : scrubbers) {
        if (scrubber->InlineEditor() != watched)
            continue;
        const auto end = scrubber->EndInlineEditOnFocusOut(static_cast<QFocusEvent*>(event)->reason());
        if (end == LabelScrubber::InlineEditEnd::Untouched)
            return nullptr;
        *committed = end == LabelScrubber::InlineEditEnd::Committed;
        return scrubber;
    }
    return nullptr;
}

} // namespace oxel::ui::common
