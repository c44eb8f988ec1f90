#include <kit/Button.h>

#include <kit/ButtonPainting.h>
#include <kit/Menu.h>
#include <kit/MenuActions.h>
#include <kit/Styles.h>
#include <kit/Theme.h>
#include <kit/UiTheme.h>

#include <QAction>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionButton>

namespace oxel::ui::common {
namespace {

const QString kMenuIndicatorRule = QStringLiteral(
    "QPushButton::menu-indicator{ image: url(:/Icons/16/arrow_down.png); subcontrol-origin: padding; "
    "subcontrol-position: right center; margin-right: 5px; }");

QString LargeSheet() {
    return QStringLiteral("QPushButton{ padding: 0px 11px 0px 11px; }");
}
QString LeftAlignedSheet() {
    return QStringLiteral("QPushButton{ text-align:left; padding: 0px 15px 0px 15px; }  ") +
           kMenuIndicatorRule;
}
QString CentredSheet() {
    return QStringLiteral("QPushButton{ text-align:center; padding: 0px 15px 0px 15px; }  ") +
           kMenuIndicatorRule;
}
QString LargeMenuSheet() {
    return QStringLiteral("QPushButton{ padding: 0px 8px 0px 0px; margin-left: -10px; }  ") +
           kMenuIndicatorRule;
}

QColor White(int alpha) {
    return QColor(255, 255, 255, alpha);
}

} // namespace

struct Button::Private {
    int flags = 0;
    int sides = 15;
    QString prefix;
    QColor edgeColor;
    bool defaultSheets = true;
    Menu* menu = nullptr;
    int bottomInset = 1;
    QStringList candidates;
    int fixedContentWidth = 0;
    QIcon icon;
    std::unique_ptr<QStyle> style;
};

// The width the contents need and the share of it that is the text.
struct Button::Measure {
    QSize size;
    int textPart = 0;
};

Button::Button(const QString& text, const QPixmap& picture, int optionFlags, QWidget* parent)
    : QPushButton(text, parent), m_d(std::make_unique<Private>()) {
    SetUp(picture, optionFlags, BorderGreyColor(), true, true);
}

Button::Button(const QString& text, const QPixmap& picture, int optionFlags, int height, int borderSides,
               const QColor& edgeColor, QWidget* parent)
    : QPushButton(text, parent), m_d(std::make_unique<Private>()) {
    SetUp(picture, optionFlags, edgeColor, false, false);
    SetBorderSides(borderSides);
    setFixedHeight(height);
}

Button::~Button() {
    ResetOwnStyle(*this);
}

void Button::SetUp(const QPixmap& picture, int optionFlags, const QColor& edgeColor, bool defaultSheets,
                   bool fixHeight) {
    m_d->flags = optionFlags;
    m_d->edgeColor = edgeColor;
    m_d->defaultSheets = defaultSheets;
    const bool large = (optionFlags & Large) != 0;
    if (!picture.isNull()) {
        m_d->icon.addPixmap(picture);
        setIconSize(large ? picture.size() : QSize(16, 16));
        QPixmap disabled(picture.size());
        disabled.fill(Qt::transparent);
        {
            QPainter painter(&disabled);
            painter.setOpacity(0.25);
            painter.drawPixmap(0, 0, picture);
        }
        m_d->icon.addPixmap(disabled, QIcon::Disabled, QIcon::Off);
        setIcon(m_d->icon);
    }
    if (large) {
        if (defaultSheets)
            setStyleSheet(LargeSheet());
        if (fixHeight)
            setFixedHeight(36);
        setFont(HeadingFont(14));
        m_d->bottomInset = 2;
    } else {
        if (defaultSheets)
            setStyleSheet(LeftAlignedSheet());
        if (fixHeight)
            setFixedHeight(25);
        setFont(HeadingFont(12));
    }
    if (optionFlags & Expanding)
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    else
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    m_d->style = CreateButtonStyle();
    setStyle(m_d->style.get());
}

int Button::OptionFlags() const {
    return m_d->flags;
}

int Button::BorderSides() const {
    return m_d->sides;
}

void Button::SetBorderSides(int sides) {
    m_d->sides = sides;
    int height = (m_d->flags & Large) ? 36 : 25;
    if (!(sides & 4))
        height -= 1;
    if (!(sides & 8))
        height -= m_d->bottomInset;
    setFixedHeight(height);
    update();
}

void Button::SetTextPrefix(const QString& prefix) {
    m_d->prefix = prefix;
}

void Button::SetTextCandidates(const QStringList& candidates) {
    m_d->candidates = candidates;
    if (m_d->defaultSheets && !(m_d->flags & Large))
        setStyleSheet(CentredSheet());
    updateGeometry();
    update();
}

void Button::SetFixedContentWidth(int width) {
    m_d->flags |= FixedContentWidth;
    m_d->fixedContentWidth = width;
    updateGeometry();
    update();
}

void Button::SetButtonText(const QString& text) {
    if (!(m_d->flags & KeepText))
        setText(text);
}

void Button::SelectMenuAction(int id) {
    if (m_d->menu == nullptr)
        return;
    for (QAction* action : m_d->menu->actions())
        if (action->data().toInt() == id)
            SetButtonText(m_d->prefix + action->text());
}

Menu* Button::GetMenu() {
    if (m_d->menu == nullptr) {
        const bool large = (m_d->flags & Large) != 0;
        if (large && m_d->defaultSheets)
            setStyleSheet(LargeMenuSheet());
        m_d->menu = new Menu(large, this);
        setMenu(m_d->menu);
        connect(m_d->menu, &QMenu::aboutToShow, this, &Button::SignalMenuAboutToShow);
        connect(m_d->menu, &QMenu::aboutToShow, this, &Button::SlotMenuAboutToShow);
        connect(m_d->menu, &QMenu::aboutToHide, this, &Button::SignalMenuAboutToHide);
    }
    return m_d->menu;
}

QAction* Button::FollowMenuAction(QAction* action) {
    if (action == nullptr)
        return nullptr;
    connect(action, &QAction::triggered, this, &Button::SlotMenuActionTriggered);
    connect(action, &QAction::toggled, this, &Button::SlotMenuActionToggled);
    GetMenu()->addAction(action);
    return action;
}

QAction* Button::AddMenuAction(QAction* action, int id) {
    return FollowMenuAction(menuactions::WithId(action, id));
}

QAction* Button::AddMenuAction(const QIcon& icon, const QString& text, int id) {
    return FollowMenuAction(menuactions::Create(icon, text, id, this));
}

QAction* Button::AddMenuAction(const QIcon& icon, const QString& text, const QObject* receiver,
                               const char* member, const QKeySequence& shortcut) {
    return FollowMenuAction(
        menuactions::Connected(new QAction(icon, text, GetMenu()), receiver, member, shortcut));
}

QAction* Button::AddMenuAction(QAction* action, const QObject* receiver, const char* member,
                               const QKeySequence& shortcut) {
    return FollowMenuAction(menuactions::Connected(action, receiver, member, shortcut));
}

void Button::AddMenuSeparator() {
    GetMenu()->addSeparator();
}

void Button::RemoveMenuAction(int id) {
    if (m_d->menu == nullptr)
        return;
    for (QAction* action : m_d->menu->actions()) {
        if (action->data().toInt() != id)
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        m_d->menu->removeAction(action);
    }
}

void Button::ClearMenu() {
    if (m_d->menu == nullptr)
        return;
    for (QAction* action : m_d->menu->actions()) {
        if (!action->isSeparator())
            disconnect(action, &QAction::triggered, nullptr, nullptr);
        m_d->menu->removeAction(action);
    }
}

void Button::SlotMenuAboutToShow() {
    if (m_d->menu->sizeHint().width() < width() || (m_d->flags & Expanding))
        m_d->menu->setFixedWidth(width());
}

void Button::SlotMenuActionToggled() {
    if (auto* action = qobject_cast<QAction*>(sender()))
        SetButtonText(action->text());
}

void Button::SlotMenuActionTriggered() {
    auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr)
        return;
    if (!(m_d->flags & KeepText))
        setText(m_d->prefix + action->text());
    if (action->data().isValid())
        emit MenuActionTriggered(action->data().toInt());
}

Button::Measure Button::MeasureContents() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QFontMetrics metrics = fontMetrics();
    int width = 0;
    int height = 0;
    if (!icon().isNull()) {
        width += iconSize().width();
        height = iconSize().height();
    }
    int textWidth = 0;
    if (m_d->candidates.isEmpty()) {
        const bool empty = text().isEmpty();
        const QSize measured = metrics.size(Qt::TextShowMnemonic, empty ? QStringLiteral("XXXX") : text());
        if (!empty || width == 0)
            textWidth = measured.width();
        if (!empty || height == 0)
            height = std::max(height, measured.height());
    } else {
        int tallest = 0;
        for (const QString& candidate : m_d->candidates) {
            const QSize measured =
                metrics.size(Qt::TextShowMnemonic,
                             m_d->prefix + (candidate.isEmpty() ? QStringLiteral("XXXX") : candidate));
            textWidth = std::max(textWidth, measured.width());
            tallest = std::max(tallest, measured.height());
        }
        height = std::max(height, tallest);
    }
    if (!icon().isNull() && !text().isEmpty())
        textWidth += 4;
    if (!text().isEmpty())
        textWidth += 2;
    if (m_d->flags & FixedContentWidth)
        textWidth = m_d->fixedContentWidth;
    width += textWidth;
    if (menu() != nullptr)
        width += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this) +
                 ((m_d->flags & Large) ? 20 : 0);
    Measure measure;
    measure.size = style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(width, height), this);
    measure.textPart = textWidth;
    return measure;
}

QSize Button::sizeHint() const {
    return MeasureContents().size;
}

QString Button::DisplayText() const {
    if (m_d->flags & NeverElide)
        return text();
    const Measure measure = MeasureContents();
    const int shortfall = measure.size.width() - width();
    if (shortfall <= 0)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, measure.textPart - shortfall);
}

bool Button::event(QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        update();
    return QPushButton::event(event);
}

void Button::paintEvent(QPaintEvent*) {
    const int flags = m_d->flags;
    const bool large = (flags & Large) != 0;
    const int w = width();
    const int h = height();
    const int L = (m_d->sides & 1) ? 0 : 1;
    const int R = (m_d->sides & 2) ? 0 : 1;
    const int T = (m_d->sides & 4) ? 0 : 1;
    const int i = m_d->bottomInset;
    const int Bt = (m_d->sides & 8) ? 0 : i;
    const QRect edge = rect().adjusted(-L, -T, R - 1, Bt - i);
    const QRect inner = rect().adjusted(1 - L, 1 - T, R - 2, Bt - i - 1);
    const QPen edgePen(m_d->edgeColor, 0);
    const bool pressedOrChecked = isDown() || isChecked();
    const bool hovered = underMouse();
    const bool enabled = isEnabled();

    QColor textColor;
    if (flags & Translucent) {
        if (pressedOrChecked)
            textColor = White(255);
        else if (enabled)
            textColor = White(hovered ? 191 : 128);
        else
            textColor = White(64);
    } else if (large) {
        textColor = White(enabled ? 255 : 128);
    } else {
        textColor = !enabled ? White(64) : White((flags & BrightText) ? 255 : 128);
    }

    QPainter painter(this);
    if (!(flags & NoBackground)) {
        if (flags & Translucent) {
            painter.setPen(QPen(White(38), 0));
            if (pressedOrChecked)
                painter.setBrush(White(30));
            else if (enabled && hovered)
                painter.setBrush(White(12));
            else
                painter.setBrush(Qt::NoBrush);
            painter.drawRect(edge);
        } else if (pressedOrChecked) {
            painter.setPen(edgePen);
            painter.setBrush(VerticalGreyGradient(h, 57, 68));
            painter.drawRect(edge);
            DrawPressedShadow(painter, h, 1 - L, 1 - T, w + R - 2, h + Bt - i - 1);
        } else if (enabled) {
            const bool plain = !(flags & Emphasised) && !(flags & Large);
            QLinearGradient gradient;
            if (flags & Green)
                gradient = hovered ? VerticalGradient(h, QColor(58, 87, 1), QColor(49, 71, 1))
                                   : VerticalGradient(h, QColor(76, 113, 1), QColor(66, 97, 1));
            else if (plain)
                gradient = hovered ? VerticalGreyGradient(h, 106, 95) : VerticalGreyGradient(h, 89, 76);
            else
                gradient = hovered ? VerticalGreyGradient(h, 122, 113) : VerticalGreyGradient(h, 106, 95);
            painter.setPen(edgePen);
            painter.setBrush(gradient);
            painter.drawRect(edge);
            painter.setPen(QPen(White(38), 0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(inner);
        } else {
            painter.setPen(edgePen);
            painter.setBrush(VerticalGreyGradient(h, 89, 76));
            painter.drawRect(edge);
        }
    }
    if (large && (m_d->sides & 8)) {
        painter.setPen(QPen(White(25), 0));
        painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    }

    QStyleOptionButton option;
    initStyleOption(&option);
    option.features |= QStyleOptionButton::Flat;
    if (menu() != nullptr)
        option.features |= QStyleOptionButton::HasMenu;
    // The pressed and checked faces are ours: the style would paint its own sunken panel over them.
    option.state &= ~(QStyle::State_Sunken | QStyle::State_On);
    option.text = DisplayText();
    option.icon = icon();
    option.iconSize = iconSize();
    option.palette.setColor(QPalette::ButtonText, textColor);
    option.palette.setColor(QPalette::WindowText, textColor);
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

} // namespace oxel::ui::common
