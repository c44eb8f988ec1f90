/*
 * Paints a check box from eight pictures loaded at construction instead of the style's own
 * drawing. Hover events and SetHighlighted record their state and ask for a repaint; paintEvent
 * then lets CurrentPicture choose from that state and the button's own, and draws the text beside
 * it.
 */
#include <common/FileMenuCheckBox.h>

#include <UiTheme.h>
#include <common/ApplicationConstants.h>

#include <QHoverEvent>
#include <QPainter>

#include <array>

namespace oxel::ui::common {
namespace {

// Indexes into pictures, in the order of the names in SetUp. Checked is 4, where the second group
// starts; its states reuse the offsets of the first group.
enum Picture { Unchecked, UncheckedDisabled, UncheckedOver, UncheckedPressed, Checked };

} // namespace

struct FileMenuCheckBox::Private {
    // The unchecked pictures (plain, disabled, over, pressed), then the checked ones.
    std::array<QPixmap, 8> pictures;
    bool hover = false;
    bool highlighted = false;
};

FileMenuCheckBox::FileMenuCheckBox(QWidget* parent) : QCheckBox(parent), m_d(std::make_unique<Private>()) {
    SetUp();
}

FileMenuCheckBox::FileMenuCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent), m_d(std::make_unique<Private>()) {
    SetUp();
}

FileMenuCheckBox::~FileMenuCheckBox() = default;

void FileMenuCheckBox::SetUp() {
    const char* const names[] = {
        "light_unchecked", "light_unchecked_disabled", "light_unchecked_over", "light_unchecked_pressed",
        "light_checked",   "light_checked_disabled",   "light_checked_over",   "light_checked_pressed"};
    for (std::size_t i = 0; i < m_d->pictures.size(); ++i)
        m_d->pictures[i] = QPixmap(QStringLiteral(":/Icons/Special/%1.png").arg(QLatin1String(names[i])));
    // Without this attribute Qt sends no hover events and the hover state would not change.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(16);
    setFont(HeadingFont(12));
    SetTextColor(QColor(191, 191, 191));
    setFocusPolicy(Qt::NoFocus);
}

void FileMenuCheckBox::SetTextColor(const QColor& color) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}

void FileMenuCheckBox::PlaceAt(const QPoint& point) {
    setGeometry(QRect(point, kFileMenuCheckBoxIndicatorSize));
    update();
}

void FileMenuCheckBox::SetHighlighted(bool highlighted) {
    m_d->highlighted = highlighted;
    update();
}

// Disabled wins over pressed, and pressed over hover or highlight. A checked, disabled box gives 4
// + 1 = 5, the picture "light_checked_disabled".
QPixmap FileMenuCheckBox::CurrentPicture() const {
    const int base = isChecked() ? Checked : Unchecked;
    if (!isEnabled())
        return m_d->pictures[base + (UncheckedDisabled - Unchecked)];
    if (isDown())
        return m_d->pictures[base + (UncheckedPressed - Unchecked)];
    if (m_d->hover || m_d->highlighted)
        return m_d->pictures[base + (UncheckedOver - Unchecked)];
    return m_d->pictures[base];
}

QSize FileMenuCheckBox::sizeHint() const {
    if (text().isEmpty())
        return kFileMenuCheckBoxIndicatorSize;
    return QCheckBox::sizeHint();
}

bool FileMenuCheckBox::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        // Decided by position and not by event type, so a move outside the rectangle clears the
        // hover as well.
        m_d->hover = rect().contains(static_cast<QHoverEvent*>(event)->position().toPoint());
        update();
        break;
    default:
        break;
    }
    return QCheckBox::event(event);
}

void FileMenuCheckBox::paintEvent(QPaintEvent*) {
    QColor textColor = palette().color(QPalette::WindowText);
    textColor.setAlpha(isEnabled() ? 255 : 64);
    // Changing the palette asks for another repaint, so it is set just when the colour differs;
    // otherwise each paint would cause the next.
    if (palette().color(QPalette::WindowText) != textColor) {
        QPalette changed = palette();
        changed.setColor(QPalette::WindowText, textColor);
        setPalette(changed);
    }
    QPainter painter(this);
    painter.drawPixmap(QRect(QPoint(0, 0), kFileMenuCheckBoxIndicatorSize), CurrentPicture());
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(textColor);
        // The point is the left end of the text's baseline, so a font of 12 pixels is drawn at y =
        // 11.
        painter.drawText(QPoint(kFileMenuCheckBoxIndicatorSize.width() + 6, font().pixelSize() - 1), text());
    }
    if (hasFocus()) {
        painter.setPen(HighlightPen());
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(1, 1, 13, 13));
    }
}

} // namespace oxel::ui::common
