/*
 * Extends a line edit with a magnifier, a hint and a clear button that are painted over the field
 * rather than added as child widgets. Because the button is only a rectangle, event,
 * mousePressEvent and paintEvent each work from m_clearButton, which resizeEvent keeps at the
 * right edge. Focus decides whether the button reacts: focusInEvent notes whether the mouse
 * brought the focus, and the press that follows uses up that note.
 */
#include <kit/SearchLineEdit.h>

#include <kit/Theme.h>

#include <kit/UiTheme.h>

#include <QFocusEvent>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>

namespace oxel::ui::common {

namespace {

// Kept free on both sides of the text: the magnifier is drawn in the left margin and the clear
// button in the right one.
constexpr int kTextMargin = 25;

} // namespace

SearchLineEdit::SearchLineEdit(const QString& hint, QWidget* parent) : QLineEdit(parent), m_hint(hint) {
    setAttribute(Qt::WA_Hover);
    setFrame(false);
    setFixedHeight(25);
    setTextMargins(kTextMargin, 0, kTextMargin, 0);
    setFont(HeadingFont(12));
    setToolTip(tr("Clear search text"));
    setStyleSheet(QStringLiteral("QLineEdit{ selection-background-color: rgb(64, 128, 255); }"));
}

QString SearchLineEdit::Hint() const {
    return m_hint;
}

QRect SearchLineEdit::ClearButtonRect() const {
    return m_clearButton;
}

// Without focus no point counts as over the button, even when text makes it visible.
bool SearchLineEdit::OverClearButton(const QPoint& point) const {
    return hasFocus() && m_clearButton.contains(point);
}

// The tooltip belongs to the clear button alone. Hover moves and tooltip requests elsewhere on the
// field are ignored and hide a tooltip still showing; over the button they go on to the base
// class. Cases that leave the switch have set point first, and the others return from inside it.
bool SearchLineEdit::event(QEvent* event) {
    QPoint point;
    switch (event->type()) {
    case QEvent::HoverMove:
        point = static_cast<QHoverEvent*>(event)->position().toPoint();
        if (OverClearButton(point))
            SetOverrideCursorShape(Qt::ArrowCursor);
        else
            RestoreOverrideCursor();
        break;
    case QEvent::ToolTip:
        point = static_cast<QHelpEvent*>(event)->pos();
        break;
    case QEvent::HoverLeave:
        // The arrow over the clear button must not outlast the pointer's stay on the field.
        RestoreOverrideCursor();
        return QLineEdit::event(event);
    default:
        return QLineEdit::event(event);
    }
    if (OverClearButton(point))
        return QLineEdit::event(event);
    event->ignore();
    QToolTip::hideText();
    return false;
}

// A focus gained by keyboard or from code leaves the flag false, so the very first press on the
// button then clears.
void SearchLineEdit::focusInEvent(QFocusEvent* event) {
    m_focusedByPress = event->reason() == Qt::MouseFocusReason;
    QLineEdit::focusInEvent(event);
}

void SearchLineEdit::mousePressEvent(QMouseEvent* event) {
    // A press on the clear button of an unfocused field only focuses it.
    if (!m_focusedByPress && OverClearButton(event->position().toPoint()))
        clear();
    // Reset at every press, whether it cleared or not, so that the next press on the button can
    // clear.
    m_focusedByPress = false;
    QLineEdit::mousePressEvent(event);
}

void SearchLineEdit::resizeEvent(QResizeEvent* event) {
    // At a width of 200 the button covers x 180 to 195, just right of the text area, which ends at
    // 175.
    m_clearButton = QRect(width() - 20, 5, 16, 16);
    QLineEdit::resizeEvent(event);
}

void SearchLineEdit::paintEvent(QPaintEvent* event) {
    // The base class paints first; drawn after the pictures and the border, it could cover them.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(4, 5, QPixmap(QStringLiteral(":/Icons/16/magnifier_silhouette.png")));
    if (!text().isEmpty() || hasFocus()) {
        painter.drawPixmap(m_clearButton, QPixmap(QStringLiteral(":/Icons/16/find_clear.png")));
    } else if (!m_hint.isEmpty()) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(QColor(0, 0, 0, 64));
        QFont hintFont = font();
        hintFont.setItalic(true);
        hintFont.setBold(false);
        painter.setFont(hintFont);
        const QString shown =
            QFontMetrics(hintFont).elidedText(m_hint, Qt::ElideRight, width() - kTextMargin);
        painter.drawText(rect().adjusted(kTextMargin, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(hasFocus() ? QColor(64, 128, 255) : QColor(26, 26, 26));
    // An outline drawn with a one-pixel pen reaches one pixel beyond the given size, hence the
    // minus one to keep the right and bottom edges visible.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

} // namespace oxel::ui::common
