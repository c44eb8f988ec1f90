#include <kit/LineEdit.h>

#include <kit/Theme.h>
#include <kit/UiTheme.h>

#include <QKeyEvent>
#include <QPainter>
#include <QValidator>

namespace oxel::ui::common {

struct LineEdit::Private {
    QString committedText;
    int frameFlags = FillBackground | OutlineUnfocused | FocusFrame | BottomLine;
    QPen focusPen = HighlightPen();
    QPen alertPen{QColor(255, 0, 0, 255)};
    int displayMode = NormalDisplay;
    // Set while the edit is being finished: the focus it gives up makes the line edit report the
    // end of editing once more, which must not commit a second time.
    bool finishing = false;
    // Set while focus-out puts back the committed text: the line edit reports that text as a
    // finished edit, although the user's entry was thrown away.
    bool reverting = false;
};

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent), m_d(std::make_unique<Private>()) {
    SetUp();
}

LineEdit::LineEdit(const QString& text, QWidget* parent)
    : QLineEdit(text, parent), m_d(std::make_unique<Private>()) {
    m_d->committedText = text;
    SetUp();
}

LineEdit::~LineEdit() = default;

void LineEdit::SetUp() {
    setFixedHeight(26);
    setFrame(false);
    setFont(HeadingFont(12));
    setTextMargins(7, 0, 7, 0);
    setStyleSheet(
        QStringLiteral("QLineEdit{ lineedit-password-character: 9679; border: 0px; background: transparent; "
                       "padding: 0px; margin: 0px; color: rgb(191, 191, 191); selection-color: white; "
                       "selection-background-color: rgb(64, 128, 255); } "
                       "QLineEdit:disabled{ color: rgb(122, 122, 122); }"));
    connect(this, &QLineEdit::editingFinished, this, &LineEdit::SlotEditingFinished);
}

QVariant LineEdit::Value() const {
    return QVariant(text());
}

QVariant LineEdit::CommittedValue() const {
    return QVariant(m_d->committedText);
}

void LineEdit::SetValue(const QVariant& value) {
    setText(value.toString());
}

void LineEdit::SetBorderSides(int frameFlags) {
    m_d->frameFlags = frameFlags;
    update();
}

int LineEdit::BorderSides() const {
    return m_d->frameFlags;
}

void LineEdit::SetDisplayMode(int mode) {
    m_d->displayMode = mode;
    update();
}

int LineEdit::DisplayMode() const {
    return m_d->displayMode;
}

bool LineEdit::IsAcceptable() const {
    QString trimmed = text().trimmed();
    if (trimmed.isEmpty())
        return false;
    if (const QValidator* v = validator()) {
        int position = 0;
        return v->validate(trimmed, position) == QValidator::Acceptable;
    }
    return true;
}

void LineEdit::SlotEditingFinished() {
    if (m_d->finishing)
        return;
    m_d->finishing = true;
    if (m_d->reverting || !IsAcceptable()) {
        if (!m_d->reverting)
            setText(m_d->committedText);
    } else {
        emit SignalEditingFinished();
        m_d->committedText = text();
    }
    clearFocus();
    m_d->finishing = false;
}

void LineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        setText(m_d->committedText);
        SlotEditingFinished();
    }
    QLineEdit::keyPressEvent(event);
}

void LineEdit::focusInEvent(QFocusEvent* event) {
    m_d->committedText = text();
    QLineEdit::focusInEvent(event);
}

void LineEdit::focusOutEvent(QFocusEvent* event) {
    const bool revert = !IsAcceptable();
    if (revert)
        setText(m_d->committedText);
    m_d->reverting = revert;
    QLineEdit::focusOutEvent(event);
    m_d->reverting = false;
}

void LineEdit::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        const bool alert = m_d->displayMode == AlertDisplay;
        if (hasFocus() || alert) {
            if (m_d->frameFlags & FocusFrame)
                painter.setPen(alert ? m_d->alertPen : m_d->focusPen);
            else
                painter.setPen(Qt::NoPen);
        } else {
            painter.setPen((m_d->frameFlags & OutlineUnfocused) ? QPen(BorderGreyColor()) : QPen(Qt::NoPen));
        }
        painter.setBrush((m_d->frameFlags & FillBackground) ? QBrush(BorderGreyColor())
                                                            : QBrush(Qt::NoBrush));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        if (m_d->frameFlags & BottomLine) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QColor(255, 255, 255, 43));
            painter.drawLine(0, height() - 1, width(), height() - 1);
        }
    }
    QLineEdit::paintEvent(event);
}

} // namespace oxel::ui::common
