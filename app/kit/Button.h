#pragma once
// The text push button of the theme: plain, large, translucent or green, with an optional picture,
// an optional drop-down menu of choices whose chosen text it can show, and text that shortens
// itself to fit. It draws its own edge on the sides chosen (bits 1 left, 2 right, 4 top, 8 bottom).

#include <settings/LorvexAppApi.h>

#include <QIcon>
#include <QKeySequence>
#include <QPushButton>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {

class Menu;

class LORVEX_APP_API Button : public QPushButton {
    Q_OBJECT

public:
    enum OptionFlag : int {
        Large = 1,        // 36 high, 14-pixel heading font, the picture at its own size
        BrightText = 2,   // white at full opacity
        Emphasised = 4,   // lighter gradients
        Expanding = 8,    // preferred size policy; the menu is as wide as the button
        Translucent = 16, // white veils instead of grey gradients
        Green = 32,       // the accent button
        KeepText = 64,    // choosing a menu action leaves the text alone
        NoBackground = 128,
        FixedContentWidth = 256, // set by SetFixedContentWidth
        NeverElide = 512,
    };

    // Manages its own style sheets; 25 high (36 when large), all four sides.
    Button(const QString& text, const QPixmap& picture, int optionFlags, QWidget* parent = nullptr);
    // Leaves style sheets to the caller; the given sides and edge colour, then the given height.
    Button(const QString& text, const QPixmap& picture, int optionFlags, int height, int borderSides,
           const QColor& edgeColor, QWidget* parent = nullptr);
    ~Button() override;

    int OptionFlags() const;
    int BorderSides() const;
    // Fixed height 25 (36 when large), less one pixel without a top side and the bottom inset
    // (1, or 2 when large) without a bottom side.
    void SetBorderSides(int sides);
    // Put in front of a chosen menu action's text and of the candidate texts.
    void SetTextPrefix(const QString& prefix);
    // The button keeps the width of the widest of these texts whichever it shows.
    void SetTextCandidates(const QStringList& candidates);
    void SetFixedContentWidth(int width);
    // Sets the text unless KeepText is set.
    void SetButtonText(const QString& text);
    // Shows the prefixed text of the menu action whose data is id.
    void SelectMenuAction(int id);
    // The text as painted: the button's text, cut with an ellipsis at the end when the button is
    // narrower than it needs (unless NeverElide is set).
    QString DisplayText() const;

    // The menu, made (as the button's menu) on first use.
    Menu* GetMenu();
    QAction* AddMenuAction(QAction* action, int id);
    QAction* AddMenuAction(const QIcon& icon, const QString& text, int id);
    QAction* AddMenuAction(const QIcon& icon, const QString& text, const QObject* receiver,
                           const char* member, const QKeySequence& shortcut = QKeySequence());
    QAction* AddMenuAction(QAction* action, const QObject* receiver, const char* member,
                           const QKeySequence& shortcut = QKeySequence());
    void AddMenuSeparator();
    void RemoveMenuAction(int id);
    void ClearMenu();

    QSize sizeHint() const override;

signals:
    void MenuActionTriggered(std::int32_t actionId);
    void SignalMenuAboutToShow();
    void SignalMenuAboutToHide();

public slots:
    void SlotMenuAboutToShow();
    void SlotMenuActionToggled();
    void SlotMenuActionTriggered();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetUp(const QPixmap& picture, int optionFlags, const QColor& edgeColor, bool defaultSheets,
               bool fixHeight);
    QAction* FollowMenuAction(QAction* action);
    struct Measure;
    Measure MeasureContents() const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
