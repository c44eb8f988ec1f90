/*
 * Draws two kinds of push button whose icon and text are child labels placed by a layout, so the
 * paint handlers only supply what lies behind them. Neither handler calls the base class, which is
 * why no native frame appears. The large item paints nothing but a highlight, shared with other
 * rows through PaintMenuRowHover, while the footer button picks its fill from its enabled, pressed
 * and pointer state.
 */
#include <kit/FileMenuButtons.h>

#include <kit/Label.h>
#include <kit/Theme.h>

#include <kit/UiTheme.h>

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace oxel::ui::common {
namespace {

const QColor kTextColor(58, 58, 58);
const QColor kOutline(151, 151, 151);

// The highlight of a row or item under the pointer.
void PaintHover(QPainter& painter, const QRect& rect) {
    // The insets are uneven because drawRect with a one-pixel pen reaches one pixel past the
    // rectangle at the right and bottom. In a 118 by 48 item the outline covers x 2 to 115 and y 1
    // to 46, leaving two pixels free at each side and one above and below.
    const QRect area = rect.adjusted(2, 1, -3, -2);
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, QColor(213, 222, 242));
    gradient.setColorAt(1, QColor(238, 239, 240));
    painter.setBrush(gradient);
    painter.setPen(QColor(176, 199, 245));
    painter.drawRect(area);
}

QLabel* IconLabel(const QPixmap& pixmap, QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setPixmap(pixmap);
    return icon;
}

} // namespace

void PaintMenuRowHover(QPainter& painter, const QRect& rect) {
    PaintHover(painter, rect);
}

FileMenuItem::FileMenuItem(const QString& text, const QPixmap& pixmap, QWidget* parent)
    : QPushButton(parent) {
    setFixedSize(118, 48);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    m_icon = IconLabel(pixmap, this);
    m_text = new Label(text, NormalFont(14), this);
    m_text->SetColor(kTextColor, false);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->SetFlags(Label::ShowMnemonic, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 2, 30, 2);
    row->setSpacing(10);
    row->addWidget(m_icon, 1, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_text, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

FileMenuItem::~FileMenuItem() = default;

int FileMenuItem::TextWidth() const {
    // TextShowMnemonic keeps the ampersand of a mnemonic out of the width: "&Open" measures the
    // same as "Open".
    return QFontMetrics(m_text->font())
        .size(Qt::TextSingleLine | Qt::TextShowMnemonic, m_text->text())
        .width();
}

void FileMenuItem::SetTextWidth(int width) {
    m_text->setFixedWidth(width);
}

Label* FileMenuItem::TextLabel() const {
    return m_text;
}

QSize FileMenuItem::sizeHint() const {
    return layout()->sizeHint();
}

void FileMenuItem::paintEvent(QPaintEvent*) {
    if (!isEnabled() || !underMouse())
        return;
    QPainter painter(this);
    PaintHover(painter, rect());
}

FileMenuButton::FileMenuButton(const QString& text, const QPixmap& pixmap, int edges, QWidget* parent)
    : QPushButton(parent), m_edges(edges) {
    setFixedHeight(25);
    setMinimumWidth(75);
    m_icon = IconLabel(pixmap, this);
    m_text = new Label(text, HeadingFont(11), this);
    m_text->SetColor(kTextColor, false);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->SetFlags(Label::ShowMnemonic, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 4, 10, 5);
    row->setSpacing(5);
    row->addStretch();
    row->addWidget(m_icon);
    row->addWidget(m_text);
    row->addStretch();
}

FileMenuButton::~FileMenuButton() = default;

int FileMenuButton::Edges() const {
    return m_edges;
}

Label* FileMenuButton::TextLabel() const {
    return m_text;
}

QSize FileMenuButton::sizeHint() const {
    return layout()->sizeHint();
}

void FileMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // Take a 75 by 25 button with edges 5, left and top: the outline starts at 0, 0 and is 75 by
    // 25, so drawRect puts its right line at x 75 and its bottom line at y 25, both just past the
    // last pixel. With all four edges it is 74 by 24 and every line shows.
    const bool left = m_edges & 1;
    const bool right = m_edges & 2;
    const bool top = m_edges & 4;
    const bool bottom = m_edges & 8;
    // An edge left out falls one pixel outside the button.
    const QRect outline(left ? 0 : -1, top ? 0 : -1, (right ? w - 1 : w) - (left ? 0 : -1),
                        (bottom ? h - 1 : h) - (top ? 0 : -1));
    const auto fill = [&](int from, int to) {
        QLinearGradient gradient(0, 0, 0, h);
        gradient.setColorAt(0, QColor(from, from, from));
        gradient.setColorAt(1, QColor(to, to, to));
        painter.fillRect(rect(), gradient);
    };
    // An enabled button that is under the pointer and not pressed gets no fill, so what lies
    // behind it shows through.
    const bool pressed = isDown();
    if (!isEnabled()) {
        fill(240, 230);
    } else if (pressed) {
        fill(172, 179);
    } else if (!underMouse()) {
        fill(239, 194);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(kOutline);
    painter.drawRect(outline);
    if (isEnabled() && pressed) {
        painter.setPen(QColor(129, 129, 129));
        painter.drawLine(1, 1, w - 2, 1);
        painter.setPen(QColor(158, 158, 158));
        painter.drawLine(1, 2, w - 2, 2);
    } else if (isEnabled() && !underMouse()) {
        // This light line runs one pixel inside the outline; where an edge is left out, it falls
        // on the button's outermost pixel instead.
        painter.setPen(QColor(248, 248, 248));
        painter.drawRect(outline.adjusted(1, 1, -1, -1));
    }
}

} // namespace oxel::ui::common
