#include <propertytree/InLineEdit.h>

#include <kit/Theme.h>
#include <kit/UiTheme.h>
#include <propertytree/PropertyTreeLabel.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace oxel::ui::common {

InLineEdit::InLineEdit(int height, QWidget* parent) : QLineEdit(parent) {
    setFixedHeight(height);
    setFrame(false);
    setFont(HeadingFont(12));
    StartEditing(0);
    setStyleSheet(QStringLiteral(
        "\t\tQLineEdit{ border: 1px solid transparent; background: rgb(64,64,64); padding: 0px; margin: 0px; "
        "\t\t\tcolor: white; selection-color: white; selection-background-color: rgb(64, 128, 255); }"
        "\t\tQLineEdit:read-only{ border: 1px solid transparent; background: transparent; color: white; }"));
    connect(this, &QLineEdit::editingFinished, this, &InLineEdit::SlotEditingFinished);
}

void InLineEdit::SetText(const QString& text) {
    m_committedText = text;
    QString shown;
    if (!m_prefix.isEmpty())
        shown = m_prefix + QLatin1Char(' ');
    shown += text;
    if (!m_suffix.isEmpty())
        shown += QLatin1Char(' ') + m_suffix;
    QLineEdit::setText(shown);
}

void InLineEdit::SetPrefix(const QString& text) {
    m_prefix = text;
    SetText(m_committedText);
}

void InLineEdit::SetSuffix(const QString& text) {
    m_suffix = text;
    SetText(m_committedText);
}

void InLineEdit::StartEditing(int flags) {
    if (flags & Edit) {
        m_previousFocus = QApplication::focusWidget();
        QLineEdit::setText(m_committedText);
        setReadOnly(false);
        setDisabled(false);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        setFocus(Qt::OtherFocusReason);
        if (flags & SelectAll)
            selectAll();
    } else {
        setReadOnly(true);
        setDisabled(true);
        setContextMenuPolicy(Qt::NoContextMenu);
    }
}

void InLineEdit::RevertEdit() {
    QLineEdit::setText(m_committedText);
    SlotEditingFinished();
}

void InLineEdit::SlotEditingFinished() {
    if (!isReadOnly()) {
        setReadOnly(true);
        setContextMenuPolicy(Qt::NoContextMenu);
        setDisabled(true);
        const QString t = text();
        SetText(t.trimmed().isEmpty() ? m_committedText : t);
    }
    if (m_previousFocus) {
        QWidget* previous = m_previousFocus;
        m_previousFocus = nullptr;
        previous->setFocus();
    }
}

void InLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        RevertEdit();
    QLineEdit::keyPressEvent(event);
}

void InLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Qt ends the edit on focus loss only after a change; an unchanged edit would stay open.
    if (isReadOnly() || event->reason() == Qt::PopupFocusReason)
        return;
    m_previousFocus = nullptr; // the focus went where the user clicked
    SlotEditingFinished();
    emit editingFinished();
}

void InLineEdit::paintEvent(QPaintEvent* event) {
    if (!isReadOnly()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawText(rect().adjusted(m_textLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
}

QString InLineEdit::ShownText() const {
    const QString whole = text();
    const int width = std::max(0, this->width() - m_textLeft);
    const QFontMetrics metrics = fontMetrics();
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    const qsizetype tail = m_suffix.isEmpty() || !whole.endsWith(m_suffix) ? 0 : m_suffix.size() + 1;
    const QString head = whole.left(whole.size() - tail);
    if (tail > 0) {
        // The ellipsis stands for what is cut, the suffix's end.
        const QString cut = metrics.elidedText(whole, Qt::ElideRight, width);
        if (cut.size() - 1 >= head.size())
            return cut;
    }
    return metrics.elidedText(head, Qt::ElideMiddle, width);
}

PropertyTreeInlineEdit::PropertyTreeInlineEdit(PropertyTreeWidget* row, QWidget* parent)
    : InLineEdit(20, parent), m_row(row) {
    SetTextLeft(4);
    connect(this, &QLineEdit::textChanged, this, &PropertyTreeInlineEdit::SlotTextChanged);
}

void PropertyTreeInlineEdit::SetHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    update();
}

void PropertyTreeInlineEdit::UpdateTextRect() {
    QRect r = contentsRect();
    r.setWidth(QFontMetrics(HeadingFont(12)).horizontalAdvance(text()));
    m_textRect = r;
}

void PropertyTreeInlineEdit::SlotTextChanged() {
    UpdateTextRect();
}

void PropertyTreeInlineEdit::showEvent(QShowEvent* event) {
    InLineEdit::showEvent(event);
    UpdateTextRect();
}

void PropertyTreeInlineEdit::paintEvent(QPaintEvent* event) {
    if (!isReadOnly()) {
        InLineEdit::paintEvent(event);
        return;
    }
    const bool active = RowTreeIsActive(m_row);
    const QRect r = m_textRect.adjusted(0, 2, 8, -3);
    QPainter painter(this);
    if (RowIsSelected(m_row)) {
        painter.fillRect(r, active ? HighlightBlueColor() : MidGreyColor());
    } else if (m_highlighted) {
        painter.setPen(active ? HighlightBlueColor() : MidGreyColor());
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
}

} // namespace oxel::ui::common
