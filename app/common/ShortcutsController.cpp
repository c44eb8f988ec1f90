#include <common/ShortcutsController.h>

#include <QAction>

namespace oxel::ui::common {

ShortcutsController::ShortcutsController() : QObject(nullptr) {
    // The program-wide keys of the ribbon: undo, redo and the five screens.
    const auto add = [this](std::int32_t id, const char* keys) {
        m_sequences.insert(id, {QKeySequence(QString::fromLatin1(keys), QKeySequence::PortableText)});
    };
    add(1, "Ctrl+z");
    add(2, "Ctrl+y");
    add(6000, "Ctrl+1");
    add(6001, "Ctrl+2");
    add(6003, "Ctrl+3");
    add(6004, "Ctrl+4");
    add(6006, "Ctrl+5");
}

ShortcutsController::~ShortcutsController() = default;

QList<QKeySequence> ShortcutsController::Sequences(std::int32_t shortcutId) const {
    return m_sequences.value(shortcutId);
}

void ShortcutsController::RegisterAction(std::int32_t shortcutId, QAction* action, const kcore::KtID& owner) {
    if (action == nullptr)
        return;
    if (!m_actions.contains(action))
        connect(action, &QObject::destroyed, this, &ShortcutsController::SlotActionDestroyed);
    m_actions.insert(action, Registration{owner, shortcutId});
    action->setShortcuts(Sequences(shortcutId));
}

void ShortcutsController::EnableShortcut(QAction* action, bool enable, const kcore::KtID& owner) {
    const auto it = m_actions.constFind(action);
    if (it == m_actions.constEnd() || it->owner != owner)
        return;
    action->setShortcuts(enable ? Sequences(it->shortcutId) : QList<QKeySequence>());
}

void ShortcutsController::EnableShortcuts(const QList<QAction*>& actions, bool enable,
                                          const kcore::KtID& owner) {
    for (QAction* action : actions) {
        if (action == nullptr)
            continue;
        if (!enable)
            action->setShortcuts(QList<QKeySequence>());
        else
            EnableShortcut(action, true, owner);
    }
}

void ShortcutsController::UnregisterActions(const kcore::KtID& owner) {
    for (auto it = m_actions.begin(); it != m_actions.end();) {
        if (it->owner == owner) {
            disconnect(it.key(), &QObject::destroyed, this, &ShortcutsController::SlotActionDestroyed);
            it = m_actions.erase(it);
        } else {
            ++it;
        }
    }
}

void ShortcutsController::SlotActionDestroyed(QObject* action) {
    m_actions.remove(action);
}

} // namespace oxel::ui::common
