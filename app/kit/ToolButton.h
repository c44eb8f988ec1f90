#pragma once
// The square icon button of every panel's tool bar: checkable tool modes, drop-down menus of
// choices whose chosen icon it shows, a rich tooltip, and a value control (1.0 checked, 0.0 not).
// It draws its own edge on the sides chosen (bits 1 left, 2 right, 4 top, 8 bottom); a side left
// out is drawn by the neighbouring widget.

#include <kit/AbstractControl.h>
#include <settings/LorvexAppApi.h>

#include <QIcon>
#include <QKeySequence>
#include <QPushButton>

#include <memory>

namespace oxel::ui::common {

class Menu;

class LORVEX_APP_API ToolButton : public QPushButton, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    enum OptionFlag : int {
        NoBackground = 1, // only the icon (unless OutlineOnly is set too)
        OutlineOnly = 2,  // the edge without a fill
        AutoExclusive = 4,
        Checkable = 8,
        SizedByIcon = 16, // icon and button take the icon's first size; the sides cannot change
        KeepIcon = 32,    // choosing a menu action leaves the icon alone
        LargeMenu = 64,   // 48-pixel menu icons
        SolidColors = 128,
    };

    // 25 x 25 with a 16 x 16 icon (or the icon's own size with SizedByIcon), all four sides.
    ToolButton(const QIcon& icon, int optionFlags, QWidget* parent = nullptr);
    // A 16 x 16 icon, the given sides and edge colour, then the given fixed size.
    ToolButton(const QIcon& icon, int optionFlags, const QSize& size, int borderSides,
               const QColor& edgeColor, QWidget* parent = nullptr);
    // Mirrors the action (SetAction), with the given sides and edge colour.
    ToolButton(QAction* action, int optionFlags, int borderSides, const QColor& edgeColor,
               QWidget* parent = nullptr);
    ~ToolButton() override;

    int OptionFlags() const;
    // Icon, tooltip and checked state from the action; a click triggers it and its toggled(bool)
    // checks the button.
    void SetAction(QAction* action);

    int BorderSides() const;
    // 25 x 25 less one pixel per side left out, the padding sheet following; nothing with
    // SizedByIcon.
    void SetBorderSides(int sides);

    // Shown as a rich tooltip on hover; an empty text is ignored.
    void SetTooltipContent(const QString& text, const QPixmap& picture);
    const QString& TooltipText() const;

    // The menu, made (as the button's menu) on first use.
    Menu* GetMenu();
    // Each adds the action to the menu and follows its choice. The data of an action becomes its
    // id unless it already has data.
    QAction* AddMenuAction(QAction* action, int id);
    QAction* AddMenuAction(const QIcon& icon, const QString& text, int id);
    QAction* AddMenuAction(const QIcon& icon, const QString& text, const QObject* receiver,
                           const char* member, const QKeySequence& shortcut = QKeySequence());
    QAction* AddMenuAction(QAction* action, const QObject* receiver, const char* member,
                           const QKeySequence& shortcut = QKeySequence());

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    // 1.0 when checked, 0.0 when not.
    QVariant Value() const override;
    // The checked state at the last mouse press, as Value.
    QVariant CommittedValue() const override;
    void SetValue(const QVariant& value) override;

signals:
    void MenuActionTriggered(int actionId);

public slots:
    // Follows the sending action: visibility, enabled state and icon.
    void SlotActionChanged();
    void SlotMenuActionTriggered();
    void SlotMenuActionToggled();
    void SlotCustomTooltipClosed();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetUp(int optionFlags, const QColor& edgeColor);
    void ApplyOwnSizing();
    void TakeMenuActionIcon(QAction* sender);
    QAction* FollowMenuAction(QAction* action);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
