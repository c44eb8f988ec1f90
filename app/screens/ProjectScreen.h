#pragma once
// The project screen: where the editor sequence's settings and the project's colour bit depth are
// chosen before editing starts, and changed later. Two tabs switch between the two settings
// panes; the "project" web page sits beside them; the button below reads "Start Editing" until the
// project has once gone on to the effects screen, and "Apply" from then on. The first apply to a
// new project makes no undo step; later ones are one step "Apply project settings". Leaving with
// changed settings applies them, after asking once the project has been started.

#include <screens/AbstractScreen.h>
#include <settings/LorvexAppApi.h>

#include <functional>
#include <memory>

class QStackedWidget;

namespace oxel::ui {

namespace common {
class Button;
class ScreenTab;
class WebViewWidget;
} // namespace common
namespace projectscreen {
class EditorSettingsPane;
class ProjectSettingsPane;
class ProjectScreenModel;
} // namespace projectscreen

class LORVEX_APP_API ProjectScreen : public AbstractScreen {
    Q_OBJECT

public:
    // The screen neither keeps nor uses the window's model.
    ProjectScreen(QWidget* parent, const WindowSystemModelPtr& model);
    ~ProjectScreen() override;

    common::ScreenType GetScreenType() const override;
    void HandleNotification(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // Reloads the templates and shows the project's values in both panes.
    void Activated() override;
    bool CanLeave() override;

    // The video memory in MiB the large-project question goes by; the display's own by default.
    // A test sets its own (an empty function restores the display's).
    static void SetVideoMemoryQuery(std::function<unsigned()> query);

    projectscreen::EditorSettingsPane* EditorPane() const;
    projectscreen::ProjectSettingsPane* ProjectPane() const;
    const std::shared_ptr<projectscreen::ProjectScreenModel>& ScreenModel() const;
    common::Button* ApplyButton() const;
    common::ScreenTab* EditorTab() const;
    common::ScreenTab* AdvancedTab() const;
    QStackedWidget* Pages() const;
    common::WebViewWidget* WebView() const;
    bool IsStarted() const;

public slots:
    void SlotEditorSettingsTabClicked();
    void SlotProjectSettingsTabClicked();
    void SlotApply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct ProjectScreenImpl;
    std::unique_ptr<ProjectScreenImpl> m_d;
};

} // namespace oxel::ui
