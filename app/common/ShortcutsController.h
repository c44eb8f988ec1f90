#pragma once
// The program's one store of keyboard shortcuts. The document makes it before any window exists
// and keeps it for the whole run; the ribbon, the file menu and the panels register their actions
// with it under a shortcut identifier and an owner (the null identifier for program-wide actions,
// a panel's identifier for its own), and it gives them the key sequences of the identifier. It
// does not own the actions: a destroyed action is forgotten. GUI thread only.

#include <kcore/KtID.h>

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>

#include <cstdint>

class QAction;

namespace oxel::ui::common {

class ShortcutsController : public QObject {
    Q_OBJECT

public:
    ShortcutsController();
    ~ShortcutsController() override;
    ShortcutsController(const ShortcutsController&) = delete;
    ShortcutsController& operator=(const ShortcutsController&) = delete;

    // The key sequences stored for an identifier (empty for an unknown one).
    QList<QKeySequence> Sequences(std::int32_t shortcutId) const;

    // Gives the action the identifier's key sequences and a tooltip naming the first, and remembers
    // it under owner until it is destroyed.
    void RegisterAction(std::int32_t shortcutId, QAction* action, const kcore::KtID& owner);
    // Off clears the action's shortcuts, registered or not; on gives it back its identifier's
    // sequences. On leaves an action not registered under owner as it is.
    void EnableShortcut(QAction* action, bool enable, const kcore::KtID& owner);
    void EnableShortcuts(const QList<QAction*>& actions, bool enable, const kcore::KtID& owner);
    // Forgets every registration made under owner.
    void UnregisterActions(const kcore::KtID& owner);

private slots:
    void SlotActionDestroyed(QObject* action);

private:
    // The built-in table of the program's resources; an unreadable or malformed table leaves every
    // identifier without keys.
    void LoadSequences(const QString& path);

    struct Registration {
        kcore::KtID owner;
        std::int32_t shortcutId = 0;
    };
    QHash<std::int32_t, QList<QKeySequence>> m_sequences;
    // Keyed by address: a destroyed action is no longer a QAction when it is forgotten.
    QHash<const QObject*, Registration> m_actions;
};

} // namespace oxel::ui::common
