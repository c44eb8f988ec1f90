/*
 * Paints a whole push button by hand as a dark banner with a check box, a tick and an optional
 * icon, while two child labels in a layout show the texts. The layout margins set in the
 * constructor and the fixed offsets in paintEvent describe the same geometry, so they have to
 * change together. Checked, pressed and focus state come from QPushButton.
 */
#include <kit/CheckBoxBanner.h>

#include <kit/Label.h>
#include <kit/Theme.h>

#include <kit/UiTheme.h>

#include <QBoxLayout>
#include <QPainter>

namespace oxel::ui::common {

namespace {

constexpr int kBoxSize = 26;
constexpr int kBoxLeft = 20;

} // namespace

struct CheckBoxBanner::Private {
    Label* title = nullptr;
    Label* text = nullptr;
    QIcon icon;
    QIcon tick;
};

CheckBoxBanner::CheckBoxBanner(const QString& title, const QString& text, const QIcon& icon, QWidget* parent)
    : QPushButton(parent), m_d(std::make_unique<Private>()) {
    setCheckable(true);
    m_d->icon = icon;
    m_d->tick.addFile(QStringLiteral(":/Icons/16/tick.png"), QSize(), QIcon::Normal, QIcon::Off);
    m_d->tick.addFile(QStringLiteral(":/Icons/16/tick_disabled.png"), QSize(), QIcon::Disabled, QIcon::Off);
    m_d->title = new Label(title, HeadingFont(14));
    m_d->title->SetColor(WhiteColor(), false);
    m_d->text = new Label(text, NormalFont(11));

    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(m_d->title);
    lines->addWidget(m_d->text);
    auto* row = new QHBoxLayout(this);
    // The left margin is 20 before the box, 26 for the box and 20 after it. With an icon, the
    // right margin of 56 covers the 36 pixels the icon takes from the edge and a gap of 20.
    row->setContentsMargins(66, 10, icon.isNull() ? 20 : 56, 10);
    row->setSpacing(20);
    row->addLayout(lines);
    row->addStretch();
}

CheckBoxBanner::~CheckBoxBanner() = default;

// The margin was fixed from the icon given at construction, so adding a picture to a null icon
// later makes it paint without reserving room.
QIcon& CheckBoxBanner::BannerIcon() {
    return m_d->icon;
}

Label* CheckBoxBanner::TitleLabel() const {
    return m_d->title;
}

Label* CheckBoxBanner::TextLabel() const {
    return m_d->text;
}

// The button's own text is empty, so the size has to come from the labels' layout.
QSize CheckBoxBanner::sizeHint() const {
    return layout()->sizeHint();
}

void CheckBoxBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool enabled = isEnabled();
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? QColor(38, 38, 38) : QColor(70, 70, 70));
    painter.drawRect(rect());

    const QRect box(kBoxLeft, (height() - kBoxSize) / 2, kBoxSize, kBoxSize);
    if (!enabled)
        painter.setOpacity(0.25);
    painter.setPen(QColor(51, 51, 51));
    if (isDown())
        painter.setBrush(HighlightBlueColor());
    else if (underMouse())
        painter.setBrush(QColor(66, 66, 66));
    else
        painter.setBrush(QColor(40, 40, 40));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(hasFocus() ? HighlightBlueColor() : QColor(255, 255, 255, 38));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(1, 1, -2, -2));
    painter.setOpacity(1.0);

    const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
    // The 16-pixel tick sits 5 pixels inside the 26-pixel box: 5 + 16 + 5.
    if (isChecked())
        painter.drawPixmap(box.topLeft() + QPoint(5, 5), m_d->tick.pixmap(QSize(16, 16), mode, QIcon::Off));
    if (!m_d->icon.isNull())
        painter.drawPixmap(width() - 36, (height() - 16) / 2,
                           m_d->icon.pixmap(QSize(16, 16), mode, QIcon::Off));
}

} // namespace oxel::ui::common
