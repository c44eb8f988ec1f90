/*
 * Paints a picture in the middle of a widget of fixed size, over a filled rectangle whose border
 * shows on the chosen sides. The setters just store their values, and paintEvent reads them all
 * afresh.
 */
#include <kit/Icon.h>

#include <kit/Theme.h>

#include <QPainter>

namespace oxel::ui::common {

struct Icon::Private {
    QPixmap picture;
    int sides = 0;
    QColor frameColor = BorderGreyColor();
    QColor fillColor{Qt::transparent};
    QPoint offset;
};

Icon::Icon(const QPixmap& picture, const QSize& size, int borderSides, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    m_d->picture = picture;
    m_d->sides = borderSides;
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(size);
}

Icon::~Icon() = default;

QPixmap Icon::Picture() const {
    return m_d->picture;
}

int Icon::BorderSides() const {
    return m_d->sides;
}

void Icon::SetBorderSides(int sides) {
    m_d->sides = sides;
}

void Icon::SetFillColor(const QColor& color) {
    m_d->fillColor = color;
}

void Icon::SetPictureOffset(const QPoint& offset) {
    m_d->offset = offset;
}

void Icon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A side left out lies one pixel outside the widget (left, top) or on the pixel beyond its
    // last (right, bottom), so only the chosen sides show a line.
    QRect frame = rect();
    if (!(m_d->sides & 1))
        frame.setLeft(frame.left() - 1);
    if (!(m_d->sides & 4))
        frame.setTop(frame.top() - 1);
    // drawRect strokes one pixel past right() and bottom(). In a widget 20 wide, right() is 19 and
    // the line would fall on column 20, out of sight; moved to 18 it falls on 19, the last visible
    // column.
    if (m_d->sides & 2)
        frame.setRight(frame.right() - 1);
    if (m_d->sides & 8)
        frame.setBottom(frame.bottom() - 1);
    painter.setPen(m_d->frameColor);
    painter.setBrush(m_d->fillColor);
    painter.drawRect(frame);
    // The offset moves the picture from the centre: 16 pixels in a width of 24 start at 4, or at 6
    // with an offset of 2.
    const int x = m_d->offset.x() + (width() - m_d->picture.width()) / 2;
    const int y = m_d->offset.y() + (height() - m_d->picture.height()) / 2;
    painter.drawPixmap(x, y, m_d->picture);
}

} // namespace oxel::ui::common
