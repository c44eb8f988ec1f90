#pragma once
// The frameless dialog window of the program. It draws a soft drop shadow around itself, fades in
// when shown and out when closed or docked, resizes through its border strips and moves by
// dragging its title bar. Dialogs derive from it and put their layout on the content widget. It
// deletes itself when closed.

#include <settings/LorvexAppApi.h>

#include <QDialog>

#include <memory>

class QPropertyAnimation;

namespace oxel::ui::common {

class FloatingTitleBar;
class WindowBorder;

class LORVEX_APP_API FloatingWindow : public QDialog {
    Q_OBJECT

public:
    // titleLook: FloatingTitleBar::Look. The maximise button is never shown.
    FloatingWindow(Qt::WindowFlags flags, const QString& title, QWidget* parent, int titleLook,
                   bool resizable, bool dockButton);
    ~FloatingWindow() override;

    QWidget* ContentWidget() const;
    FloatingTitleBar* TitleBar() const;
    // top, right, bottom, left.
    QList<WindowBorder*> Borders() const;

    void SetTitle(const QString& title);
    void SetTitleBarVisible(bool visible);
    void SetCloseButtonVisible(bool visible);
    void SetResizable(bool resizable);
    // The shadow band is a 10-pixel margin around the window's content.
    void EnableShadow(bool enabled);
    void SetShadowOpacity(double opacity);
    void EnableBackgroundPainting(bool enabled);
    // The opacity the window shows at, and fades in to and out from.
    void SetWindowOpacity(double opacity);
    double WindowOpacity() const;
    void EnableFadeEffects(bool enabled);

    // Where the content starts inside the window: the outer margin on that side when asked, the
    // title bar's height at the top when it is shown, and the strip when resizable.
    int TopMargin(bool withLayout) const;
    int RightMargin(bool withLayout) const;
    int BottomMargin(bool withLayout) const;
    int LeftMargin(bool withLayout) const;

    // Flashes the title bar (the main window asks its modal floating windows to when the user
    // clicks it).
    void Flash();

    // The one animation of the window's opacity, shared by the fades.
    QPropertyAnimation* FadeAnimation() const;

    void setVisible(bool visible) override;

signals:
    void SignalDockWindow();

public slots:
    void SlotHide();
    // Fade out (with fade effects on), then SignalDockWindow(); the window stays open.
    void SlotDockWindow();
    // Fade out (with fade effects on), then close, which deletes the window.
    void SlotCloseWindow();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class AfterFade { Nothing, Dock, Close };
    void StartFade(double from, double to, int milliseconds, int easing, AfterFade after);
    void FadeFinished();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
