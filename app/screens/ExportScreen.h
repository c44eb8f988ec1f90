#pragma once
// The export screen: the destination tabs (video-sharing upload, file export) beside the
// pane of the chosen destination and the "export" web page. It keeps its part of the project file
// and cannot be left while an export runs.

#include <screens/AbstractScreen.h>
#include <settings/LorvexAppApi.h>

#include <memory>

class QStackedWidget;

namespace oxel::ui {

namespace common {
class ScreenTab;
class WebViewWidget;
} // namespace common
namespace exportscreen {
class VideoSharingPane;
class ComputerPane;
} // namespace exportscreen

class LORVEX_APP_API ExportScreen : public AbstractScreen {
    Q_OBJECT

public:
    enum Destination : int { DestinationVideoSharing = 1000, DestinationComputer = 1001 };

    ExportScreen(QWidget* parent, const WindowSystemModelPtr& model);
    ~ExportScreen() override;

    common::ScreenType GetScreenType() const override;
    void HandleNotification(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // Refreshes the upload pane, then the file pane.
    void Activated() override;
    // False while an export runs; otherwise the file pane, then the upload pane, let go of their
    // export jobs.
    bool CanLeave() override;
    // A text that is empty, unreadable, or holds no valid "Screen" element gives the defaults: the
    // file destination and the panes' default selections. Nothing is shown to the user.
    void LoadXml(const QString& xml) override;
    QString SaveXml() override;

    // 1000 or 1001; any other value changes nothing.
    void SetDestination(int destination);
    int Destination() const;

    common::ScreenTab* VideoSharingTab() const;
    common::ScreenTab* ComputerTab() const;
    QStackedWidget* PaneStack() const;
    exportscreen::VideoSharingPane* VideoSharingPane() const;
    exportscreen::ComputerPane* ComputerPane() const;
    common::WebViewWidget* WebView() const;

public slots:
    void SlotVideoSharingTabClicked();
    void SlotComputerTabClicked();

private:
    void ApplyDefaults();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui
