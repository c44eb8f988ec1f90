#pragma once
// The title bar of floating windows and floating panel containers: the upper-cased title, the
// dock, maximise and close buttons, dragging the window it sits in, and a short flash that draws
// the eye to a window the user tried to leave. Look 1000 is dark, look 1001 blue.

#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class Label;
class WindowStateButton;

class LORVEX_APP_API FloatingTitleBar : public QWidget {
    Q_OBJECT

public:
    enum Look : int { DarkLook = 1000, BlueLook = 1001 };

    FloatingTitleBar(const QString& title, bool showDockButton, QWidget* parent = nullptr,
                     int look = BlueLook, bool showMaximizeButton = false);
    ~FloatingTitleBar() override;

    // The label shows the title upper-cased.
    void SetTitle(const QString& title);
    void SetDockButtonVisible(bool visible);
    void SetCloseButtonVisible(bool visible);
    // Two flashes within about 240 ms; nothing while the bar is hidden or already flashing.
    void Flash();
    bool IsFlashing() const;
    int FlashCount() const;

    Label* TitleLabel() const;
    WindowStateButton* MaximizeButton() const;
    WindowStateButton* DockButton() const;
    WindowStateButton* CloseButton() const;

signals:
    void SignalMaximizeWindow();
    void SignalDockWindow();
    void SignalCloseWindow();

public slots:
    void SlotFlashTimeout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
