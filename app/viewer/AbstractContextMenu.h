#pragma once
// The base of the context menus that controls offer (Control::ContextMenu): it knows the pane's
// control manager and, through it, the view model. Not a QObject; a menu that needs slots derives
// from QObject first. Callers hold a menu by shared pointer across Show.

#include <viewer/ControlManager.h>
#include <viewer/MouseState.h>

#include <memory>

namespace oxel::ui::viewer {

class AbstractContextMenu {
public:
    explicit AbstractContextMenu(ControlManager* manager) : m_manager(manager) {}
    virtual ~AbstractContextMenu() = default;
    AbstractContextMenu(const AbstractContextMenu&) = delete;
    AbstractContextMenu& operator=(const AbstractContextMenu&) = delete;

    // Pops the menu up at the pointer and runs the chosen entry; whether it handled the event.
    virtual bool Show(MouseState& state) = 0;

protected:
    ControlManager* Manager() const { return m_manager; }
    const std::shared_ptr<AbstractViewModel>& ViewModel() const { return m_manager->ViewModel(); }

private:
    ControlManager* m_manager;
};

} // namespace oxel::ui::viewer
