/*
 * Draws a push button as a link: each paint picks a font and a text colour from the button's state
 * and lets a style held by the button draw the result. Pointer events set and drop the hand
 * cursor, and a click drops it as well. The style is made once, in the constructor, and has to
 * outlive its use by the widget.
 */
#include <kit/HyperlinkButton.h>

#include <kit/ApplicationConstants.h>
#include <kit/Styles.h>

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace oxel::ui::common {

namespace {

constexpr int kDisabledAlpha = 64;
constexpr int kIdleAlpha = 128;
constexpr int kLitAlpha = 255;

} // namespace

HyperlinkButton::HyperlinkButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QPushButton(icon, text, parent), m_style(CreateHyperlinkButtonStyle()) {
    setStyle(m_style.get());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    connect(this, &QPushButton::clicked, this, &HyperlinkButton::SlotClicked);
}

HyperlinkButton::~HyperlinkButton() {
    // Runs while m_style still holds the style, as members go after the destructor body; setStyle
    // took no ownership.
    ResetOwnStyle(*this);
}

void HyperlinkButton::SlotClicked() {
    unsetCursor();
}

bool HyperlinkButton::event(QEvent* event) {
    if (event->type() == QEvent::Enter)
        setCursor(Qt::PointingHandCursor);
    else if (event->type() == QEvent::Leave)
        unsetCursor();
    return QPushButton::event(event);
}

void HyperlinkButton::paintEvent(QPaintEvent*) {
    QFont font = HyperlinkButtonFont();
    QColor color = HyperlinkTextColor(kIdleAlpha);
    // Disabled is tested first, so a disabled button under the pointer stays dim and without
    // underline.
    if (!isEnabled()) {
        color = HyperlinkTextColor(kDisabledAlpha);
    } else if (underMouse() || isDown() || isChecked()) {
        color = HyperlinkTextColor(kLitAlpha);
        font.setUnderline(true);
    }
    // The widget's font follows the state, for whoever measures it.
    setFont(font);

    QStyleOptionButton option;
    initStyleOption(&option);
    option.features |= QStyleOptionButton::Flat;
    option.palette.setColor(QPalette::ButtonText, color);
    option.text = text();
    option.icon = icon();
    option.iconSize = iconSize();
    QPainter painter(this);
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

} // namespace oxel::ui::common
