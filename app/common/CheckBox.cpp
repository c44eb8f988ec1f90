/*
 * Draws a check box from twelve pictures and remembers the value it had before the user's current
 * edit. event() sees input ahead of QCheckBox and records the old value and the hover flag;
 * paintEvent then draws the picture that CurrentPicture() picks from them and from the button's
 * own state. Both constructors go through SetUp.
 */
#include <common/CheckBox.h>

#include <UiTheme.h>
#include <common/ApplicationConstants.h>

#include <QHoverEvent>
#include <QPainter>

#include <array>

namespace oxel::ui::common {
namespace {

// Offsets within each group of four pictures.
enum Face { Plain = 0, Disabled = 1, Over = 2, Pressed = 3 };
// First picture of each state.
enum StateGroup { UncheckedGroup = 0, CheckedGroup = 4, PartialGroup = 8 };

} // namespace

struct CheckBox::Private {
    std::array<QPixmap, 12> pictures;
    bool committedChecked = false;
    bool hovered = false;
};

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent), m_d(std::make_unique<Private>()) {
    SetUp();
}

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent), m_d(std::make_unique<Private>()) {
    SetUp();
}

CheckBox::~CheckBox() = default;

void CheckBox::SetUp() {
    // The order is bound to StateGroup and Face, whose sum is the index: CheckedGroup 4 + Over 2 =
    // 6, "checked_over".
    const char* const names[] = {"unchecked",         "unchecked_disabled", "unchecked_over", "unchecked_pressed",
                                 "checked",           "checked_disabled",   "checked_over",   "checked_pressed",
                                 "tri_state",         "tri_state_disabled", "tri_state_over", "tri_state_pressed"};
    for (std::size_t i = 0; i < m_d->pictures.size(); ++i)
        m_d->pictures[i] = QPixmap(QStringLiteral(":/Icons/Special/%1.png").arg(QLatin1String(names[i])));
    // Without this attribute Qt sends the widget no hover events, and event() could not track the
    // pointer.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kCheckBoxIndicatorSize.height());
    setFont(HeadingFont(12));
    SetTextColor(QColor(191, 191, 191));
    setFocusPolicy(Qt::NoFocus);
}

QVariant CheckBox::Value() const {
    // A plain bool, so the partly checked state cannot be told apart by its value.
    return QVariant(isChecked());
}

QVariant CheckBox::CommittedValue() const {
    return QVariant(m_d->committedChecked);
}

void CheckBox::SetValue(const QVariant& value) {
    // setChecked emits toggled but not clicked, so a value set by code does not pass for a user's
    // commit.
    setChecked(value.toBool());
}

void CheckBox::SetTextColor(const QColor& color) {
    QPalette changed = palette();
    changed.setColor(QPalette::WindowText, color);
    setPalette(changed);
}

void CheckBox::MoveIndicatorTo(const QPoint& point) {
    // The widget shrinks to the picture's size, which leaves no room for text.
    setGeometry(QRect(point, kCheckBoxIndicatorSize));
    update();
}

QPixmap CheckBox::CurrentPicture() const {
    int group = UncheckedGroup;
    if (checkState() == Qt::Checked)
        group = CheckedGroup;
    else if (checkState() == Qt::PartiallyChecked)
        group = PartialGroup;
    // The order of the tests is the precedence: disabled wins over pressed, and pressed over
    // hovered.
    if (!isEnabled())
        return m_d->pictures[group + Disabled];
    if (isDown())
        return m_d->pictures[group + Pressed];
    if (m_d->hovered)
        return m_d->pictures[group + Over];
    return m_d->pictures[group + Plain];
}

QSize CheckBox::sizeHint() const {
    if (text().isEmpty())
        return kCheckBoxIndicatorSize;
    return QCheckBox::sizeHint();
}

bool CheckBox::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn:
        // Must come before QCheckBox handles the event, while isChecked() still gives the value
        // from before the click.
        m_d->committedChecked = isChecked();
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        // A HoverLeave carries a position outside the widget, so this one test also clears the
        // flag.
        m_d->hovered = rect().contains(static_cast<QHoverEvent*>(event)->position().toPoint());
        update();
        break;
    default:
        break;
    }
    return QCheckBox::event(event);
}

void CheckBox::paintEvent(QPaintEvent*) {
    QColor textColor = palette().color(QPalette::WindowText);
    textColor.setAlpha(isEnabled() ? 255 : 64);
    // setPalette causes another paint, so the palette is written only when the alpha differs; the
    // next pass finds the colours equal and stops there.
    if (palette().color(QPalette::WindowText) != textColor) {
        QPalette changed = palette();
        changed.setColor(QPalette::WindowText, textColor);
        setPalette(changed);
    }
    QPainter painter(this);
    painter.drawPixmap(QRect(QPoint(0, 0), kCheckBoxIndicatorSize), CurrentPicture());
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(textColor);
        // The point is the text's baseline, not its top: a 13-pixel indicator and a 12-pixel font
        // give x = 19, y = 11. The font's size must be set in pixels, as pixelSize() is -1
        // otherwise.
        painter.drawText(QPoint(kCheckBoxIndicatorSize.width() + 6, font().pixelSize() - 1), text());
    }
    if (hasFocus()) {
        painter.setPen(HighlightPen());
        painter.setBrush(Qt::NoBrush);
        // With a one-pixel pen this outline covers pixels 1 to 11, one in from each edge of the
        // 13-pixel picture.
        painter.drawRect(QRect(1, 1, 10, 10));
    }
}

} // namespace oxel::ui::common
