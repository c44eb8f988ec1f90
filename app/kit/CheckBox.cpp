#include <kit/CheckBox.h>

#include <kit/ApplicationConstants.h>
#include <kit/UiTheme.h>

#include <QHoverEvent>
#include <QPainter>

namespace oxel::ui::common {
namespace {

// Offsets within each group of four pictures.
enum Face { Plain = 0, Disabled = 1, Over = 2, Pressed = 3 };
// First picture of each state.
enum StateGroup { UncheckedGroup = 0, CheckedGroup = 4, PartialGroup = 8 };

} // namespace

PicturedCheckBox::PicturedCheckBox(const QString& text, QSize indicatorSize,
                                   std::initializer_list<const char*> pictureNames, QWidget* parent)
    : QCheckBox(text, parent), m_indicatorSize(indicatorSize) {
    for (const char* name : pictureNames)
        m_pictures.emplace_back(QStringLiteral(":/Icons/Special/%1.png").arg(QLatin1String(name)));
    setAttribute(Qt::WA_Hover);
    setFixedHeight(indicatorSize.height());
    setFont(HeadingFont(12));
    SetTextColor(QColor(191, 191, 191));
    setFocusPolicy(Qt::NoFocus);
}

PicturedCheckBox::~PicturedCheckBox() = default;

void PicturedCheckBox::SetTextColor(const QColor& color) {
    QPalette changed = palette();
    changed.setColor(QPalette::WindowText, color);
    setPalette(changed);
}

QSize PicturedCheckBox::sizeHint() const {
    if (text().isEmpty())
        return m_indicatorSize;
    return QCheckBox::sizeHint();
}

QPixmap PicturedCheckBox::Face(int group, bool over) const {
    if (!isEnabled())
        return m_pictures[group + Disabled];
    if (isDown())
        return m_pictures[group + Pressed];
    if (over)
        return m_pictures[group + Over];
    return m_pictures[group + Plain];
}

bool PicturedCheckBox::Hovered() const {
    return m_hovered;
}

void PicturedCheckBox::PlaceIndicatorAt(const QPoint& point) {
    setGeometry(QRect(point, m_indicatorSize));
    update();
}

bool PicturedCheckBox::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        m_hovered = rect().contains(static_cast<QHoverEvent*>(event)->position().toPoint());
        update();
        break;
    default:
        break;
    }
    return QCheckBox::event(event);
}

void PicturedCheckBox::paintEvent(QPaintEvent*) {
    QColor textColor = palette().color(QPalette::WindowText);
    textColor.setAlpha(isEnabled() ? 255 : 64);
    if (palette().color(QPalette::WindowText) != textColor) {
        QPalette changed = palette();
        changed.setColor(QPalette::WindowText, textColor);
        setPalette(changed);
    }
    QPainter painter(this);
    painter.drawPixmap(QRect(QPoint(0, 0), m_indicatorSize), CurrentPicture());
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(textColor);
        painter.drawText(QPoint(m_indicatorSize.width() + 6, font().pixelSize() - 1), text());
    }
    if (hasFocus()) {
        painter.setPen(HighlightPen());
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(1, 1, m_indicatorSize.width() - 3, m_indicatorSize.height() - 3));
    }
}

CheckBox::CheckBox(QWidget* parent) : CheckBox(QString(), parent) {}

CheckBox::CheckBox(const QString& text, QWidget* parent)
    : PicturedCheckBox(text, kCheckBoxIndicatorSize,
                       {"unchecked", "unchecked_disabled", "unchecked_over", "unchecked_pressed", "checked",
                        "checked_disabled", "checked_over", "checked_pressed", "tri_state",
                        "tri_state_disabled", "tri_state_over", "tri_state_pressed"},
                       parent) {}

CheckBox::~CheckBox() = default;

QVariant CheckBox::Value() const {
    return QVariant(isChecked());
}

QVariant CheckBox::CommittedValue() const {
    return QVariant(m_committedChecked);
}

void CheckBox::SetValue(const QVariant& value) {
    setChecked(value.toBool());
}

void CheckBox::MoveIndicatorTo(const QPoint& point) {
    PlaceIndicatorAt(point);
}

QPixmap CheckBox::CurrentPicture() const {
    int group = UncheckedGroup;
    if (checkState() == Qt::Checked)
        group = CheckedGroup;
    else if (checkState() == Qt::PartiallyChecked)
        group = PartialGroup;
    return Face(group, Hovered());
}

bool CheckBox::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn:
        m_committedChecked = isChecked();
        break;
    default:
        break;
    }
    return PicturedCheckBox::event(event);
}

} // namespace oxel::ui::common
