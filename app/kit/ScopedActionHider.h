#pragma once
// Guards for context menus that show only the entries that apply: the hider hides a list of
// actions for its own life and shows them again at its end, so that their shortcuts work again
// outside the menu; the keeper gives a list of actions back the enabled state they had when it was
// made, so that a menu that greys an entry out for one selection does not silence its shortcut
// afterwards; the disabler greys a list of actions out for its own life and enables them at its
// end, for menus whose entries are always enabled outside them. All also on the way out of an
// exception.

#include <QAction>
#include <QList>
#include <QPointer>

#include <utility>
#include <vector>

namespace oxel::ui::common {

// Switches a state of the actions off (hidden, disabled) for its own life and on again at its end.
template <void (QAction::*Switch)(bool)> class ScopedActionSwitch {
public:
    explicit ScopedActionSwitch(const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            if (action == nullptr)
                continue;
            m_actions.emplace_back(action);
            (action->*Switch)(false);
        }
    }
    ~ScopedActionSwitch() {
        for (const QPointer<QAction>& action : m_actions)
            if (action)
                (action.data()->*Switch)(true);
    }
    ScopedActionSwitch(const ScopedActionSwitch&) = delete;
    ScopedActionSwitch& operator=(const ScopedActionSwitch&) = delete;

private:
    // A menu's entries may be deleted while it runs.
    std::vector<QPointer<QAction>> m_actions;
};

using ScopedActionHider = ScopedActionSwitch<&QAction::setVisible>;
using ScopedActionDisabler = ScopedActionSwitch<&QAction::setEnabled>;

class ScopedEnabledStates {
public:
    explicit ScopedEnabledStates(const QList<QAction*>& actions) {
        for (QAction* action : actions)
            if (action != nullptr)
                m_states.emplace_back(QPointer<QAction>(action), action->isEnabled());
    }
    ~ScopedEnabledStates() {
        for (const auto& [action, enabled] : m_states)
            if (action)
                action->setEnabled(enabled);
    }
    ScopedEnabledStates(const ScopedEnabledStates&) = delete;
    ScopedEnabledStates& operator=(const ScopedEnabledStates&) = delete;

private:
    std::vector<std::pair<QPointer<QAction>, bool>> m_states;
};

} // namespace oxel::ui::common
