#include <kit/ToolButton.h>

#include <kit/ButtonPainting.h>
#include <kit/CustomTooltip.h>
#include <kit/Menu.h>
#include <kit/MenuActions.h>
#include <kit/Styles.h>
#include <kit/Theme.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>

namespace oxel::ui::common {
namespace {

constexpr int kButtonSize = 25;
const char* const kPaddingSheet = "padding: 2px 0px 0px 1px;";

} // namespace

struct ToolButton::Private {
    int flags = 0;
    int sides = 15;
    QColor edgeColor = BorderGreyColor();
    Menu* menu = nullptr;
    bool committedChecked = false;
    QString tooltipText;
    QPixmap tooltipPicture;
    bool tooltipOpen = false;
    std::unique_ptr<QStyle> style;
};

ToolButton::ToolButton(const QIcon& icon, int optionFlags, QWidget* parent)
    : QPushButton(parent), m_d(std::make_unique<Private>()) {
    SetUp(optionFlags, BorderGreyColor());
    setIcon(icon);
    ApplyOwnSizing();
}

ToolButton::ToolButton(const QIcon& icon, int optionFlags, const QSize& size, int borderSides,
                       const QColor& edgeColor, QWidget* parent)
    : QPushButton(parent), m_d(std::make_unique<Private>()) {
    SetUp(optionFlags, edgeColor);
    setIcon(icon);
    if (m_d->flags & SizedByIcon)
        ApplyOwnSizing();
    else
        setIconSize(QSize(16, 16));
    SetBorderSides(borderSides);
    setFixedSize(size);
}

ToolButton::ToolButton(QAction* action, int optionFlags, int borderSides, const QColor& edgeColor,
                       QWidget* parent)
    : QPushButton(parent), m_d(std::make_unique<Private>()) {
    SetUp(optionFlags, edgeColor);
    SetAction(action);
    SetBorderSides(borderSides);
}

ToolButton::~ToolButton() {
    ResetOwnStyle(*this);
}

void ToolButton::SetUp(int optionFlags, const QColor& edgeColor) {
    m_d->flags = optionFlags;
    m_d->edgeColor = edgeColor;
    setAutoExclusive((optionFlags & AutoExclusive) != 0);
    setCheckable((optionFlags & Checkable) != 0);
    m_d->style = CreateToolButtonStyle();
    setStyle(m_d->style.get());
}

void ToolButton::ApplyOwnSizing() {
    if (m_d->flags & SizedByIcon) {
        const QList<QSize> sizes = icon().availableSizes(QIcon::Normal, QIcon::Off);
        if (!sizes.isEmpty()) {
            setIconSize(sizes.first());
            setFixedSize(sizes.first());
        }
        return;
    }
    setStyleSheet(QString::fromLatin1(kPaddingSheet));
    setIconSize(QSize(16, 16));
    setFixedSize(kButtonSize, kButtonSize);
}

int ToolButton::OptionFlags() const {
    return m_d->flags;
}

void ToolButton::SetAction(QAction* action) {
    if (action == nullptr)
        return;
    setIcon(action->icon());
    setToolTip(action->toolTip());
    ApplyOwnSizing();
    setChecked(action->isChecked());
    connect(this, &QAbstractButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::toggled, this, &QAbstractButton::setChecked);
}

int ToolButton::BorderSides() const {
    return m_d->sides;
}

void ToolButton::SetBorderSides(int sides) {
    if (m_d->flags & SizedByIcon)
        return;
    m_d->sides = sides;
    const int width = kButtonSize - ((sides & 1) ? 0 : 1) - ((sides & 2) ? 0 : 1);
    const int height = kButtonSize - ((sides & 4) ? 0 : 1) - ((sides & 8) ? 0 : 1);
    const int topPadding = (sides & 4) ? 2 : 1;
    const int leftPadding = (sides & 1) ? 1 : 0;
    if (!styleSheet().isEmpty())
        setStyleSheet(QStringLiteral("padding: %1px 0px 0px %2px;").arg(topPadding).arg(leftPadding));
    setFixedSize(width, height);
    update();
}

void ToolButton::SetTooltipContent(const QString& text, const QPixmap& picture) {
    if (text.isEmpty())
        return;
    m_d->tooltipText = text;
    m_d->tooltipPicture = picture;
}

const QString& ToolButton::TooltipText() const {
    return m_d->tooltipText;
}

Menu* ToolButton::GetMenu() {
    if (m_d->menu == nullptr) {
        m_d->menu = new Menu((m_d->flags & LargeMenu) != 0, this);
        setMenu(m_d->menu);
    }
    return m_d->menu;
}

QAction* ToolButton::FollowMenuAction(QAction* action) {
    if (action == nullptr)
        return nullptr;
    connect(action, &QAction::triggered, this, &ToolButton::SlotMenuActionTriggered);
    connect(action, &QAction::toggled, this, &ToolButton::SlotMenuActionToggled);
    GetMenu()->addAction(action);
    return action;
}

QAction* ToolButton::AddMenuAction(QAction* action, int id) {
    return FollowMenuAction(menuactions::WithId(action, id));
}

QAction* ToolButton::AddMenuAction(const QIcon& icon, const QString& text, int id) {
    return FollowMenuAction(menuactions::Create(icon, text, id, this));
}

QAction* ToolButton::AddMenuAction(const QIcon& icon, const QString& text, const QObject* receiver,
                                   const char* member, const QKeySequence& shortcut) {
    return FollowMenuAction(
        menuactions::Connected(new QAction(icon, text, GetMenu()), receiver, member, shortcut));
}

QAction* ToolButton::AddMenuAction(QAction* action, const QObject* receiver, const char* member,
                                   const QKeySequence& shortcut) {
    return FollowMenuAction(menuactions::Connected(action, receiver, member, shortcut));
}

QVariant ToolButton::Value() const {
    return QVariant(isChecked() ? 1.0 : 0.0);
}

QVariant ToolButton::CommittedValue() const {
    return QVariant(m_d->committedChecked ? 1.0 : 0.0);
}

void ToolButton::SetValue(const QVariant& value) {
    setChecked(value.toBool());
}

void ToolButton::TakeMenuActionIcon(QAction* sender) {
    if (sender == nullptr || (m_d->flags & KeepIcon))
        return;
    QActionGroup* group = sender->actionGroup();
    QAction* checked = group != nullptr ? group->checkedAction() : nullptr;
    setIcon(checked != nullptr ? checked->icon() : sender->icon());
}

void ToolButton::SlotActionChanged() {
    auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr)
        return;
    setVisible(action->isVisible());
    setEnabled(action->isEnabled());
    setIcon(action->icon());
}

void ToolButton::SlotMenuActionTriggered() {
    auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr)
        return;
    TakeMenuActionIcon(action);
    bool isInt = false;
    const int id = action->data().toInt(&isInt);
    if (action->data().isValid() && isInt)
        emit MenuActionTriggered(id);
}

void ToolButton::SlotMenuActionToggled() {
    TakeMenuActionIcon(qobject_cast<QAction*>(sender()));
}

void ToolButton::SlotCustomTooltipClosed() {
    m_d->tooltipOpen = false;
}

bool ToolButton::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
        if (isEnabled() && QApplication::activeWindow() != nullptr && !m_d->tooltipText.isEmpty() &&
            !m_d->tooltipOpen) {
            auto* tooltip = new CustomTooltip(m_d->tooltipText, this, m_d->tooltipPicture, nullptr);
            connect(tooltip, &CustomTooltip::SignalClosed, this, &ToolButton::SlotCustomTooltipClosed);
            tooltip->show();
            m_d->tooltipOpen = true;
        }
        update();
        break;
    case QEvent::Leave:
        update();
        break;
    default:
        break;
    }
    return QPushButton::event(event);
}

void ToolButton::mousePressEvent(QMouseEvent* event) {
    m_d->committedChecked = isChecked();
    QPushButton::mousePressEvent(event);
}

void ToolButton::paintEvent(QPaintEvent*) {
    const int flags = m_d->flags;
    const int w = width();
    const int h = height();
    // 1 for each side left out.
    const int L = (m_d->sides & 1) ? 0 : 1;
    const int R = (m_d->sides & 2) ? 0 : 1;
    const int T = (m_d->sides & 4) ? 0 : 1;
    const int B = (m_d->sides & 8) ? 0 : 1;
    const QRect edge = rect().adjusted(-L, -T, R - 1, B - 1);
    const QRect inner = rect().adjusted(1 - L, 1 - T, R - 2, B - 2);
    const QPen edgePen(m_d->edgeColor, 0);
    const bool pressedOrChecked = isDown() || isChecked();
    const bool hovered = underMouse();
    const bool enabled = isEnabled();

    QPainter painter(this);
    const bool drawBackground = !(flags & NoBackground) || (flags & OutlineOnly);
    if (drawBackground) {
        if ((pressedOrChecked || enabled) && (flags & OutlineOnly)) {
            painter.setPen(edgePen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(edge);
        } else if (pressedOrChecked) {
            if (flags & SolidColors) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(70, 70, 70));
            } else {
                painter.setPen(edgePen);
                painter.setBrush(VerticalGreyGradient(h, 57, 68));
            }
            painter.drawRect(edge);
            DrawPressedShadow(painter, h, 1 - L, 1 - T, w + R - 2, h + B - 2);
        } else if (enabled) {
            if (flags & SolidColors) {
                painter.setPen(Qt::NoPen);
                const int grey = hovered ? 100 : 70;
                painter.setBrush(QColor(grey, grey, grey));
                painter.drawRect(inner);
            } else {
                painter.setPen(edgePen);
                painter.setBrush(hovered ? VerticalGreyGradient(h, 106, 95)
                                         : VerticalGreyGradient(h, 89, 76));
                painter.drawRect(edge);
            }
            painter.setPen(QColor(255, 255, 255, 38));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(inner);
        } else if (flags & SolidColors) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(72, 72, 72));
            painter.drawRect(edge);
        } else {
            painter.setPen(edgePen);
            painter.setBrush(VerticalGreyGradient(h, 89, 76));
            painter.drawRect(edge);
        }
    }

    QIcon::Mode mode = QIcon::Normal;
    QIcon::State state = QIcon::Off;
    if (pressedOrChecked) {
        mode = !enabled ? QIcon::Disabled : (hovered ? QIcon::Active : QIcon::Normal);
        state = isChecked() ? QIcon::On : QIcon::Off;
    } else if (!enabled) {
        mode = QIcon::Disabled;
    } else if (hovered) {
        mode = QIcon::Active;
    }
    const QPixmap face = icon().pixmap(iconSize(), mode, state);

    QStyleOptionButton option;
    initStyleOption(&option);
    option.features |= QStyleOptionButton::Flat;
    // The pressed and checked faces are ours: the style would paint its own sunken panel over them.
    option.state &= ~(QStyle::State_Sunken | QStyle::State_On);
    option.icon = SinglePictureIcon(face);
    option.iconSize = iconSize();
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

} // namespace oxel::ui::common
