/*
 * Paints a line of text from the label's own flags and colour in place of the base class's
 * painting. Changing either can skip the repaint, for callers that change several things or
 * repaint anyway.
 */
#include <kit/Label.h>

#include <kit/Theme.h>

#include <QPainter>

namespace oxel::ui::common {

struct Label::Private {
    int flags = ElideMiddle;
    QColor color{191, 191, 191, 255};
};

Label::Label(const QString& text, const QFont& font, QWidget* parent)
    : QLabel(text, parent), m_d(std::make_unique<Private>()) {
    setFont(font);
}

Label::~Label() = default;

int Label::Flags() const {
    return m_d->flags;
}

void Label::SetFlags(int flags, bool repaint) {
    m_d->flags = flags;
    if (repaint)
        update();
}

QColor Label::Color() const {
    return m_d->color;
}

void Label::SetColor(const QColor& color, bool repaint) {
    m_d->color = color;
    if (repaint)
        update();
}

void Label::SetElidedMaximumWidth(int width) {
    m_d->flags |= ElideMiddle;
    setMaximumWidth(width);
}

void Label::SetElideWidth(int width) {
    SetElidedMaximumWidth(width);
}

void Label::paintEvent(QPaintEvent*) {
    QRect area = contentsRect();
    QString shown = text();
    if (m_d->flags & ElideMiddle)
        shown = fontMetrics().elidedText(shown, Qt::ElideMiddle, area.width());
    int textFlags = static_cast<int>(alignment());
    // Without this flag the ampersand is drawn as an ordinary character.
    if (m_d->flags & ShowMnemonic)
        textFlags |= Qt::TextShowMnemonic;
    // An indent of 0 or less, such as the base label's default of -1, leaves the area as it is.
    if (indent() > 0)
        area.setLeft(area.left() + indent());
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    // A colour set while the label is disabled is stored, but shows once it is enabled again.
    painter.setPen(isEnabled() ? m_d->color : MidGreyColor());
    painter.drawText(area, textFlags, shown);
}

} // namespace oxel::ui::common
