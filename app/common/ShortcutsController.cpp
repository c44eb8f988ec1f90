/*
 * Maps shortcut identifiers to key sequences, read once from a built-in XML resource, and applies
 * them to registered actions. Each action is remembered with its owner and identifier, so its keys
 * can be taken away and later restored from the map. Entries leave the table when their owner
 * unregisters, when another action takes their place, or when the action is destroyed.
 */
#include <common/ShortcutsController.h>

#include <QAction>
#include <QDomDocument>
#include <QFile>

namespace oxel::ui::common {

ShortcutsController::ShortcutsController() : QObject(nullptr) {
    LoadSequences(QStringLiteral(":/Data/XML/DefaultShortcuts.xml"));
}

void ShortcutsController::LoadSequences(const QString& path) {
    QFile file(path);
    // An unreadable or malformed file leaves the map empty; actions then simply register without
    // keys.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDomDocument document(QStringLiteral("shortcutsXml"));
    if (!document.setContent(&file))
        return;
    const QDomElement root = document.firstChildElement(QStringLiteral("shortcuts"));
    for (QDomElement shortcut = root.firstChildElement(QStringLiteral("shortcut")); !shortcut.isNull();
         shortcut = shortcut.nextSiblingElement()) {
        bool ok = false;
        // "12" is accepted, while "0x1F", "1.5" and an absent attribute are not.
        const std::int32_t id = shortcut.attribute(QStringLiteral("id")).toInt(&ok, 10);
        // An element without a whole decimal identifier names no shortcut.
        if (!ok)
            continue;
        QList<QKeySequence> sequences;
        for (QDomElement sequence = shortcut.firstChildElement(QStringLiteral("sequence"));
             !sequence.isNull(); sequence = sequence.nextSiblingElement())
            sequences.append(QKeySequence(sequence.text(), QKeySequence::PortableText));
        // A repeated identifier replaces the earlier list rather than adding to it.
        m_sequences.insert(id, sequences);
    }
}

ShortcutsController::~ShortcutsController() = default;

// An unknown identifier gives an empty list, just like a shortcut listed without sequences.
QList<QKeySequence> ShortcutsController::Sequences(std::int32_t shortcutId) const {
    return m_sequences.value(shortcutId);
}

void ShortcutsController::RegisterAction(std::int32_t shortcutId, QAction* action, const kcore::KtID& owner) {
    if (action == nullptr)
        return;
    // A later action of the owner under the identifier replaces the earlier one, which keeps the
    // keys it has.
    for (auto it = m_actions.begin(); it != m_actions.end();) {
        // The action itself is spared, so registering it again keeps its one connection. Dropping
        // the connection of a replaced action matters because a later registration would connect
        // it a second time.
        if (it.key() != action && it->owner == owner && it->shortcutId == shortcutId) {
            disconnect(it.key(), &QObject::destroyed, this, &ShortcutsController::SlotActionDestroyed);
            it = m_actions.erase(it);
        } else {
            ++it;
        }
    }
    if (!m_actions.contains(action))
        connect(action, &QObject::destroyed, this, &ShortcutsController::SlotActionDestroyed);
    // Overwrites the action's former entry, so an action has one owner and one identifier at a
    // time.
    m_actions.insert(action, Registration{owner, shortcutId});
    const QList<QKeySequence> sequences = Sequences(shortcutId);
    action->setShortcuts(sequences);
    if (sequences.isEmpty())
        action->setToolTip(action->text());
    else
        action->setToolTip(QStringLiteral("%1 (%2)").arg(
            action->text(), sequences.first().toString(QKeySequence::PortableText)));
}

void ShortcutsController::EnableShortcut(QAction* action, bool enable, const kcore::KtID& owner) {
    if (action == nullptr)
        return;
    // Off takes the keys of any action; on gives back only those of a registered one.
    if (!enable) {
        // The registration stays, so the keys can be given back later. The owner is not consulted
        // here.
        action->setShortcuts(QList<QKeySequence>());
        return;
    }
    const auto it = m_actions.constFind(action);
    if (it == m_actions.constEnd() || it->owner != owner)
        return;
    // The keys come from the loaded map, not from what the action held before it was switched off.
    action->setShortcuts(Sequences(it->shortcutId));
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

// The actions keep their present keys and tool tips, but EnableShortcut can no longer give keys
// back to them.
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
    // destroyed is emitted from the QObject destructor, when the QAction part is already gone, so
    // the pointer serves only as a key.
    m_actions.remove(action);
}

} // namespace oxel::ui::common
