#pragma once
// Makes each screen of the main window the first time it is needed and keeps it: home and help for
// the window's life, the project, effects and export screens until the project changes. Each
// screen type has one maker, which a test may replace.

#include <docking/WindowSystemModel.h>
#include <panels/EffectsPanelManager.h>
#include <settings/LorvexAppApi.h>

#include <QHash>
#include <QPointer>

#include <functional>

class QWidget;

namespace oxel::ui {

class AbstractScreen;
class MainAppWindow;

// What a maker gives: the screen, and for the effects screen its panel manager.
struct ScreenCreation {
    AbstractScreen* screen = nullptr;
    EffectsPanelManagerPtr panelManager;
};
using ScreenCreator = std::function<ScreenCreation(QWidget* parent, const WindowSystemModelPtr& model)>;

class ScreenManager {
public:
    explicit ScreenManager(MainAppWindow* window);
    // The screens it still holds are the main window's children and go with it.
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // The screen of the type, made on first use with the window's current model and observing it;
    // null for a type outside 0 to 4 or without a maker.
    LORVEX_APP_API AbstractScreen* Screen(int type);
    LORVEX_APP_API bool HasScreen(int type) const;
    // Takes the screen out of the window's stack and the model and deletes it once the events under
    // way are over (a web page of the screen may be calling out of it).
    LORVEX_APP_API void RemoveScreen(int type);

    // Replaces the maker of a screen type.
    LORVEX_APP_API void SetScreenCreator(int type, ScreenCreator creator);

private:
    MainAppWindow* m_window;
    QHash<int, QPointer<AbstractScreen>> m_screens;
    QHash<int, ScreenCreator> m_creators;
};

} // namespace oxel::ui
