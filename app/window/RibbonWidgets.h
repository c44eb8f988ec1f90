#pragma once
// The hand-painted parts of the ribbon bar: the product logo (a button that opens the about box),
// the screen tabs, the quick buttons with their focus-frame style, and the two-pixel divider.

#include <kit/Styles.h>
#include <model/ScreenType.h>
#include <settings/LorvexAppApi.h>

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <memory>

class QHBoxLayout;

namespace oxel::ui {

class LORVEX_APP_API ProductLogo : public QPushButton {
    Q_OBJECT

public:
    explicit ProductLogo(QWidget* parent);
    ~ProductLogo() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_logo;
};

// One screen tab: checkable and auto-exclusive among its siblings. A press on the checked tab is
// left to the ribbon, which drags the window with it.
class LORVEX_APP_API RibbonButton : public QPushButton {
    Q_OBJECT

public:
    RibbonButton(common::ScreenType screen, const QString& text, QWidget* parent);
    ~RibbonButton() override;

    common::ScreenType Screen() const;
    QLabel* Label() const;

    QSize sizeHint() const override;

signals:
    void SignalSetScreen(common::ScreenType screen);

public slots:
    void SlotClicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    common::ScreenType m_screen;
    QLabel* m_label;
    QHBoxLayout* m_layout;
};

// A quick button of the ribbon. Its frame is drawn on the sides named by the border bits
// (1 left, 2 right, 4 top, 8 bottom), so that neighbours can share a line.
class RibbonFileButton : public QPushButton {
    Q_OBJECT

public:
    enum Border : int { BorderLeft = 1, BorderRight = 2, BorderTop = 4, BorderBottom = 8 };

    LORVEX_APP_API RibbonFileButton(const QString& text, QWidget* parent);
    // Gives the button back the application style before its own style goes.
    LORVEX_APP_API ~RibbonFileButton() override;

    LORVEX_APP_API int Borders() const;
    // 26 pixels high with a top side, 25 without, less the bevel without a bottom side.
    LORVEX_APP_API void SetBorders(int borders);

    QSize sizeHint() const override;

signals:
    void SignalMenuAboutToShow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// The focus frame of a quick button: inside the sides it draws, and only after keyboard
// navigation. The platform has one native style, so the two names are one class.
class LORVEX_APP_API RibbonFileButtonStyleXP : public common::ButtonFocusStyle {
    Q_OBJECT

public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
using RibbonFileButtonStyleVista = RibbonFileButtonStyleXP;

class RibbonDivider : public QLabel {
    Q_OBJECT

public:
    LORVEX_APP_API explicit RibbonDivider(QWidget* parent);
    ~RibbonDivider() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace oxel::ui
