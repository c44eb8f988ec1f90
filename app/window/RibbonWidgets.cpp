/*
 * Paints the ribbon's logo, screen tabs, quick buttons and divider by hand and gives them sizes
 * that match what is painted. A tab carries its text in a child label, so its size comes from the
 * layout and its paint step also recolours the label; a click leaves it as a signal carrying its
 * screen. A quick button keeps a set of border bits that decides its height, the lines it paints
 * and the shape of its focus frame. It paints its face first, then hands label, icon and focus to
 * a style object it owns, which calls back into the button for those bits.
 */
#include <window/RibbonWidgets.h>

#include <kit/Styles.h>
#include <kit/UiTheme.h>

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace oxel::ui {

// ProductLogo ------------------------------------------------------------------------------------

ProductLogo::ProductLogo(QWidget* parent)
    : QPushButton(parent), m_logo(QStringLiteral(":/Icons/Special/product_logo_app.png")) {
    // The widget is exactly as large as the image. An image that fails to load has size 0 x 0, so
    // the logo then takes no room.
    setFixedSize(m_logo.size());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

ProductLogo::~ProductLogo() = default;

// Replaces the whole button painting, so hover, press and focus leave no visible trace.
void ProductLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_logo);
}

// RibbonButton -----------------------------------------------------------------------------------

RibbonButton::RibbonButton(common::ScreenType screen, const QString& text, QWidget* parent)
    : QPushButton(parent), m_screen(screen) {
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setCheckable(true);
    setAutoExclusive(true);
    m_label = new QLabel(text.toUpper(), this);
    m_label->setFont(HeadingFont(14));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(15, 0, 15, 0);
    m_layout->setSpacing(15);
    m_layout->addWidget(m_label);
    // Connected to clicked, not toggled: setChecked() does not emit clicked, so code that checks a
    // tab to reflect the current screen does not request that screen again.
    connect(this, &QPushButton::clicked, this, &RibbonButton::SlotClicked);
}

RibbonButton::~RibbonButton() = default;

common::ScreenType RibbonButton::Screen() const {
    return m_screen;
}

QLabel* RibbonButton::Label() const {
    return m_label;
}

// The words live in the child label and the button's own text stays empty, so the inherited hint
// would not count them. The layout's hint does: a label 60 pixels wide gives 60 + 15 + 15 = 90.
QSize RibbonButton::sizeHint() const {
    return m_layout->sizeHint();
}

void RibbonButton::SlotClicked() {
    emit SignalSetScreen(m_screen);
}

bool RibbonButton::event(QEvent* event) {
    // The checked tab does not react to presses: they reach the ribbon, which drags the window.
    if (isChecked() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        // An ignored mouse event is passed by Qt to the parent widget. Skipping the base class
        // also keeps the button from going down, so a mouse click on the current tab emits no
        // screen request.
        event->ignore();
        return true;
    }
    return QPushButton::event(event);
}

void RibbonButton::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    const QRect r = option.rect;
    QPalette palette = m_label->palette();
    QPainter painter(this);
    QColor text;
    if (isChecked()) {
        text = QColor(255, 255, 255, 255);
        QLinearGradient gradient(r.left(), r.top(), r.left(), r.bottom());
        gradient.setColorAt(0, QColor(64, 127, 255, 255));
        gradient.setColorAt(1, QColor(48, 96, 192, 255));
        painter.setPen(Qt::NoPen);
        painter.fillRect(r, gradient);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QColor(255, 255, 255, 51));
        // With a one-pixel pen drawRect paints its right and bottom lines one pixel beyond the
        // QRect. In a tab 100 wide the corner at 98 puts the line on column 99, the last visible
        // one.
        painter.drawRect(QRect(r.topLeft(), QPoint(r.right() - 1, r.bottom() - 1)));
    } else {
        painter.setPen(Qt::NoPen);
        painter.fillRect(r, QColor(48, 48, 48, 255));
        // Disabled is tested first, so a disabled tab stays dim under the mouse.
        const int alpha = !isEnabled() ? 64 : underMouse() ? 255 : 191;
        text = QColor(255, 255, 255, alpha);
    }
    // The label takes the button's roles: its text is drawn in the button-text colour.
    palette.setColor(QPalette::ButtonText, text);
    // The colour goes into the disabled group too; otherwise a disabled label could show the
    // palette's own grey instead of the alpha chosen above.
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, text);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, text);
    m_label->setPalette(palette);
}

// RibbonFileButton -------------------------------------------------------------------------------

struct RibbonFileButton::Private {
    // The default of all four sides agrees with the height of 26 set in the constructor.
    int borders = BorderLeft | BorderRight | BorderTop | BorderBottom;
    // Rows at the bottom kept for the lower edge: the frame's dark line moves up by one and a
    // light line fills the last row.
    int bevel = 2;
    bool hasMenu = false;
    // Owned here because QWidget::setStyle() does not take ownership; it must live as long as the
    // button uses it.
    std::unique_ptr<QStyle> style;
};

RibbonFileButton::RibbonFileButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_d(std::make_unique<Private>()) {
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setFont(HeadingFont(12));
    // The sheet is chosen once from the constructor's text, so a later setText() does not switch
    // between the two forms. The single arg(10) fills both %1 places.
    QString sheet =
        text.isEmpty()
            ? QStringLiteral("QPushButton{ text-align: left; }")
            : QStringLiteral("QPushButton{ padding-left: %1px; padding-right: %1px; margin: 0px; }").arg(10);
    sheet += QStringLiteral(
        "QPushButton::menu-indicator{image: url(:/Icons/16/arrow_down_combo.png);subcontrol-position: right "
        "center; }"
        "QPushButton::menu-indicator:disabled{image: url(:/Icons/16/arrow_down_combo_disabled.png);"
        "subcontrol-position: right center; }");
    setStyleSheet(sheet);
    m_d->style = std::make_unique<RibbonFileButtonStyleVista>();
    setStyle(m_d->style.get());
}

RibbonFileButton::~RibbonFileButton() {
    // Runs while m_d is still alive, since members are destroyed only after this body.
    common::ResetOwnStyle(*this);
}

int RibbonFileButton::Borders() const {
    return m_d->borders;
}

void RibbonFileButton::SetBorders(int borders) {
    m_d->borders = borders;
    // All sides give 26, no top 25, no bottom 26 - 2 = 24, and neither 25 - 2 = 23.
    setFixedHeight(((borders & BorderTop) ? 26 : 25) - ((borders & BorderBottom) ? 0 : m_d->bevel));
    update();
}

QSize RibbonFileButton::sizeHint() const {
    // Font and style sheet must be applied before the text is measured.
    ensurePolished();
    QStyleOptionButton option;
    initStyleOption(&option);
    int w = 0;
    int h = 0;
    if (!icon().isNull()) {
        w = option.iconSize.width();
        h = std::max(option.iconSize.height(), 0);
    }
    // A button with neither text nor icon is measured as if it read XXXX, so it does not collapse.
    // With an icon and no text, the icon alone counts.
    const QString shown = text().isEmpty() ? QStringLiteral("XXXX") : text();
    const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, shown);
    if (!text().isEmpty() || w == 0)
        w += textSize.width();
    if (!text().isEmpty() || h == 0)
        h = std::max(h, textSize.height());
    option.rect.setSize(QSize(w, h));
    if (m_d->hasMenu)
        w += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this) + (text().isEmpty() ? 5 : 0);
    // Four pixels separate icon and text.
    if (!icon().isNull() && !text().isEmpty())
        w += 4;
    if (!text().isEmpty())
        w += 2;
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(w, h), this);
}

void RibbonFileButton::paintEvent(QPaintEvent*) {
    const int borders = m_d->borders;
    // A missing side is not skipped but pushed one pixel outside the widget, where clipping hides
    // it. In a button 100 wide the right line falls on column 99 when present and on column 100
    // when absent.
    const int noLeft = (borders & BorderLeft) ? 0 : 1;
    const int noRight = (borders & BorderRight) ? 0 : 1;
    const int noTop = (borders & BorderTop) ? 0 : 1;
    const bool hasBottom = (borders & BorderBottom) != 0;
    const int cut = hasBottom ? m_d->bevel : 0;
    const QRect r = rect();
    // Stops the pressed side lines above the lower edge: at height 26 the dark line is on row 24
    // and the light one on row 25, so they end on row 23.
    const int lineEnd = hasBottom ? r.bottom() - 2 : r.bottom();
    const QRect outer(QPoint(r.left() - noLeft, r.top() - noTop),
                      QPoint(r.right() - 1 + noRight, r.bottom() - cut));

    QPainter painter(this);
    if (!isDown() && !isChecked()) {
        QLinearGradient gradient(r.left(), r.top(), r.left(), r.bottom());
        if (underMouse() && isEnabled()) {
            gradient.setColorAt(0, QColor(255, 255, 255, 23));
            gradient.setColorAt(1, QColor(255, 255, 255, 13));
        } else {
            gradient.setColorAt(0, QColor(255, 255, 255, 13));
            gradient.setColorAt(1, QColor(255, 255, 255, 0));
        }
        painter.setPen(QColor(26, 26, 26, 255));
        painter.setBrush(gradient);
        painter.drawRect(outer);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QColor(255, 255, 255, 13));
        painter.drawRect(QRect(QPoint(r.left() - noLeft + 1, r.top() - noTop + 1),
                               QPoint(r.right() + noRight - 2, r.bottom() - cut - 1)));
    } else {
        QLinearGradient gradient(r.left(), r.top(), r.left(), r.bottom());
        gradient.setColorAt(0, QColor(40, 40, 40, 255));
        gradient.setColorAt(1, QColor(30, 30, 30, 255));
        painter.setPen(QColor(26, 26, 26, 255));
        painter.setBrush(gradient);
        painter.drawRect(outer);
        painter.setBrush(Qt::NoBrush);
        // The column just inside the right frame line, or the last column when that side is
        // absent.
        const int innerRight = width() + noRight - 2;
        painter.setPen(QColor(32, 32, 32, 255));
        painter.drawLine(1 - noLeft, 1 - noTop, innerRight, 1 - noTop);
        painter.setPen(QColor(38, 38, 38, 255));
        painter.drawLine(1 - noLeft, 2 - noTop, innerRight, 2 - noTop);
        QLinearGradient sides(r.left(), r.top(), r.left(), r.bottom());
        sides.setColorAt(0, QColor(38, 38, 38, 255));
        sides.setColorAt(1, QColor(28, 28, 28, 255));
        painter.setPen(QPen(QBrush(sides), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(1 - noLeft, 3 - noTop, 1 - noLeft, lineEnd);
        painter.drawLine(innerRight, 3 - noTop, innerRight, lineEnd);
    }
    if (hasBottom) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QColor(255, 255, 255, 13));
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    }

    QStyleOptionButton option;
    // initFrom() copies only general widget state, so features, text and icon are filled in by
    // hand below.
    option.initFrom(this);
    option.features = QStyleOptionButton::Flat;
    if (m_d->hasMenu)
        option.features |= QStyleOptionButton::HasMenu;
    // The faces above are the button's own; the style draws only the label, icon and focus.
    option.state &= ~(QStyle::State_Sunken | QStyle::State_On);
    option.palette.setColor(QPalette::ButtonText, QColor(255, 255, 255, isEnabled() ? 191 : 128));
    option.text = text();
    option.icon = icon();
    option.iconSize = iconSize();
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

void RibbonFileButtonStyleXP::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                            QPainter* painter, const QWidget* widget) const {
    // The cast gives null for a null widget or another class, which then gets the inherited
    // drawing.
    const auto* button = qobject_cast<const RibbonFileButton*>(widget);
    if (element != PE_FrameFocusRect || button == nullptr) {
        ButtonFocusStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option);
    if (focus == nullptr || focus->version < 1)
        return;
    // A style that always underlines shortcuts shows the frame even without keyboard navigation.
    if (!(option->state & State_KeyboardFocusChange) && styleHint(SH_UnderlineShortcut, option, widget) == 0)
        return;
    painter->save();
    painter->setBackgroundMode(Qt::TransparentMode);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QColor(64, 128, 255, 255), 1));
    // Uses the button's full rectangle, not the option's, so the frame follows the painted sides.
    painter->drawRect(common::FocusFrameRect(button->rect(), button->Borders(), 3));
    painter->restore();
}

// RibbonDivider ----------------------------------------------------------------------------------

RibbonDivider::RibbonDivider(QWidget* parent) : QLabel(parent) {
    setFixedWidth(2);
}

RibbonDivider::~RibbonDivider() = default;

void RibbonDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    // Line ends are inclusive, so the last row is height - 1. The dark and light columns fill the
    // fixed width of 2.
    const int bottom = height() - 1;
    painter.setPen(QColor(26, 26, 26, 255));
    painter.drawLine(0, 0, 0, bottom);
    painter.setPen(QColor(255, 255, 255, 12));
    painter.drawLine(1, 0, 1, bottom);
}

} // namespace oxel::ui
