/*
 * Builds a push button from two child labels in a row and paints the background behind them
 * itself. The button's own text and icon are never set here, so its size comes from the layout.
 * The look comes from paintEvent, which reads the checked, enabled and hover states afresh at each
 * repaint.
 */
#include <kit/ScreenTab.h>

#include <kit/Label.h>
#include <kit/UiTheme.h>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace oxel::ui::common {

struct ScreenTab::Private {
    QLabel* picture = nullptr;
    Label* title = nullptr;
    int tabType = 0;
};

ScreenTab::ScreenTab(const QString& title, const QPixmap& picture, int tabType, QWidget* parent)
    : QPushButton(parent), m_d(std::make_unique<Private>()) {
    m_d->tabType = tabType;
    m_d->picture = new QLabel(this);
    m_d->picture->setPixmap(picture);
    m_d->title = new Label(title.toUpper(), HeadingFont(14), this);
    m_d->title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 2, 30, 2);
    layout->setSpacing(20);
    layout->addWidget(m_d->picture, 1, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_d->title, 1, Qt::AlignRight | Qt::AlignVCenter);
    setCheckable(true);
    setAutoExclusive(true);
    setFixedHeight(100);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

ScreenTab::~ScreenTab() = default;

int ScreenTab::TabType() const {
    return m_d->tabType;
}

// Measured with mnemonics interpreted, so an ampersand that marks a shortcut letter adds no width.
int ScreenTab::TitleWidth() const {
    return QFontMetrics(m_d->title->font()).size(Qt::TextShowMnemonic, m_d->title->text()).width();
}

void ScreenTab::SetTitleWidth(int width) {
    m_d->title->setFixedWidth(width);
}

Label* ScreenTab::TitleLabel() const {
    return m_d->title;
}

// The base class would measure the button's own text, which is empty; the layout knows the labels
// and margins.
QSize ScreenTab::sizeHint() const {
    return layout()->sizeHint();
}

// On a checked tab the base class never sees the press, so no click follows and the ignored event
// passes on to the parent.
void ScreenTab::mousePressEvent(QMouseEvent* event) {
    if (isChecked()) {
        event->ignore();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void ScreenTab::paintEvent(QPaintEvent*) {
    QColor fill(64, 64, 64);
    int titleAlpha = 64;
    if (isChecked()) {
        fill = QColor(64, 128, 255);
        titleAlpha = 255;
    } else if (isEnabled()) {
        titleAlpha = underMouse() ? 255 : 128;
    }
    m_d->title->SetColor(QColor(255, 255, 255, titleAlpha), false);
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRect(rect());
}

// paintEvent brightens an unchecked, enabled title from alpha 128 to 255 under the pointer, so
// entering and leaving must both ask for a repaint.
void ScreenTab::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    update();
}

void ScreenTab::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    update();
}

} // namespace oxel::ui::common
