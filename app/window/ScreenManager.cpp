/*
 * Keeps two tables keyed by screen type, one of makers and one of the screens made so far. A
 * request first looks for a living screen; otherwise it runs the maker, hands the effects screen's
 * panel manager to the ribbon, records the screen and then connects it to the window's model.
 * Removal goes the other way, and its deletion is deferred to the event loop.
 */
#include <window/ScreenManager.h>

#include <screens/AbstractScreen.h>
#include <screens/EffectsScreen.h>
#include <screens/ExportScreen.h>
#include <screens/HelpScreen.h>
#include <screens/HomeScreen.h>
#include <screens/ProjectScreen.h>
#include <window/MainAppWindow.h>
#include <window/RibbonBar.h>

namespace oxel::ui {

ScreenManager::ScreenManager(MainAppWindow* window) : m_window(window) {
    m_creators.insert(common::ScreenTypeHome, [](QWidget* parent, const WindowSystemModelPtr& model) {
        return ScreenCreation{new HomeScreen(parent, model), nullptr};
    });
    m_creators.insert(common::ScreenTypeProject, [](QWidget* parent, const WindowSystemModelPtr& model) {
        return ScreenCreation{new ProjectScreen(parent, model), nullptr};
    });
    m_creators.insert(common::ScreenTypeEffects, [](QWidget* parent, const WindowSystemModelPtr& model) {
        auto* screen = new EffectsScreen(parent, model);
        return ScreenCreation{screen, screen->GetPanelManager()};
    });
    m_creators.insert(common::ScreenTypeExport, [](QWidget* parent, const WindowSystemModelPtr& model) {
        return ScreenCreation{new ExportScreen(parent, model), nullptr};
    });
    m_creators.insert(common::ScreenTypeHelp, [](QWidget* parent, const WindowSystemModelPtr&) {
        return ScreenCreation{new HelpScreen(parent), nullptr};
    });
}

ScreenManager::~ScreenManager() = default;

AbstractScreen* ScreenManager::Screen(int type) {
    // The table holds QPointers, so a screen destroyed elsewhere reads as null here and is made
    // again; the insert below then replaces the dead entry.
    if (const auto it = m_screens.constFind(type); it != m_screens.constEnd() && !it->isNull())
        return *it;
    if (type < common::ScreenTypeHome || type > common::ScreenTypeHelp)
        return nullptr;
    // value() gives an empty function for a type with no maker, and a copy otherwise, which stays
    // valid if the table changes during the call.
    const ScreenCreator creator = m_creators.value(type);
    if (!creator)
        return nullptr;
    const WindowSystemModelPtr model = m_window->Model();
    const ScreenCreation made = creator(m_window, model);
    if (made.screen == nullptr)
        return nullptr;
    if (type == common::ScreenTypeEffects)
        m_window->Ribbon()->SetPanelManager(made.panelManager);
    // Recorded before SetModel(), so a request for the same type while the model is being
    // connected finds this screen and makes no second one.
    m_screens.insert(type, made.screen);
    made.screen->SetModel(model,
                          {static_cast<common::DataType>(DataTypeWindow),
                           static_cast<common::DataType>(DataTypePanel),
                           static_cast<common::DataType>(DataTypeTimeline), common::DataTypeSequence},
                          0);
    return made.screen;
}

bool ScreenManager::HasScreen(int type) const {
    const auto it = m_screens.constFind(type);
    return it != m_screens.constEnd() && !it->isNull();
}

void ScreenManager::RemoveScreen(int type) {
    // The entry goes first: from here on HasScreen() is false, and removing the same type again
    // ends at the null test.
    const QPointer<AbstractScreen> screen = m_screens.take(type);
    if (screen.isNull())
        return;
    if (type == common::ScreenTypeEffects)
        m_window->Ribbon()->SetPanelManager(nullptr);
    m_window->TakeScreenFromStack(screen);
    screen->SetModel(nullptr);
    screen->deleteLater();
}

void ScreenManager::SetScreenCreator(int type, ScreenCreator creator) {
    m_creators.insert(type, std::move(creator));
}

} // namespace oxel::ui
