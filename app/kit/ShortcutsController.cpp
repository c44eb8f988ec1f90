/*
 * Keeps key sequences by identifier and hands them to registered actions. The sequences are read
 * once in the constructor and do not change afterwards. Registrations live in two tables that must
 * agree: m_registrations leads from owner and identifier to the action, m_index from the action's
 * address back to both. RegisterAction fills the two together, and every removal of a single
 * action goes through Forget, whether it comes from a replacement, an unregistered owner or a
 * destroyed action.
 */
#include <kit/ShortcutsController.h>

#include <project/XmlHelpers.h>

#include <QAction>
#include <QDomDocument>
#include <QFile>

#include <cstdio>

namespace oxel::ui::common {

ShortcutsController::ShortcutsController() : QObject(nullptr) {
    LoadSequences();
}

ShortcutsController::~ShortcutsController() = default;

void ShortcutsController::LoadSequences() {
    // Relative: the user's file lies in the working folder.
    QFile file(QStringLiteral("shortcutsXml.xml"));
    // The built-in table is tried only when the user's file cannot be opened; the two are never
    // merged, so an identifier absent from the user's file has no keys.
    if (!file.open(QIODevice::ReadOnly)) {
        file.setFileName(QStringLiteral(":/Data/XML/DefaultShortcuts.xml"));
        if (!file.open(QIODevice::ReadOnly))
            return;
    }
    QDomDocument document(QStringLiteral("shortcutsXml"));
    if (!project::xml::ParseDocument(document, file.readAll()))
        return;
    const QDomElement root = document.firstChildElement(QStringLiteral("shortcuts"));
    for (QDomElement shortcut = root.firstChildElement(QStringLiteral("shortcut")); !shortcut.isNull();
         shortcut = shortcut.nextSiblingElement()) {
        const QString idText = shortcut.attribute(QStringLiteral("id"));
        bool ok = false;
        const std::int32_t id = idText.toInt(&ok, 10);
        // toInt tolerates surrounding white space, so the comparison with the trimmed text is what
        // rejects it: "12" passes, while " 12", "12a" and an empty id are skipped.
        if (!ok || idText.trimmed() != idText) {
            std::printf("shortcuts: skipped a shortcut whose id \"%s\" is not a whole number (line %d)\n",
                        qPrintable(idText), shortcut.lineNumber());
            std::fflush(stdout);
            continue;
        }
        QList<QKeySequence> sequences;
        for (QDomElement sequence = shortcut.firstChildElement(QStringLiteral("sequence"));
             !sequence.isNull(); sequence = sequence.nextSiblingElement())
            sequences.append(QKeySequence(sequence.text(), QKeySequence::PortableText));
        // A later shortcut with the same id replaces the earlier one. One without sequences still
        // gets an entry, an empty list, which EnableShortcut tells apart from an unknown
        // identifier.
        m_sequences.insert(id, sequences);
    }
}

QList<QKeySequence> ShortcutsController::Sequences(std::int32_t shortcutId) const {
    return m_sequences.value(shortcutId);
}

QString ShortcutsController::ShortcutText(std::int32_t shortcutId) const {
    const QList<QKeySequence> sequences = Sequences(shortcutId);
    return sequences.isEmpty() ? QString() : sequences.first().toString(QKeySequence::PortableText);
}

void ShortcutsController::RegisterAction(std::int32_t shortcutId, QAction* action, const kcore::KtID& owner) {
    if (action == nullptr)
        return;
    // Creates the owner's table if there is none. The reference must not be used after a call to
    // Forget, which erases an owner's table once it is empty; the insertion below therefore looks
    // the owner up again.
    QHash<std::int32_t, QAction*>& table = m_registrations[owner];
    // The replaced action is forgotten: its destruction must not take its successor's entry.
    if (QAction* earlier = table.value(shortcutId); earlier != nullptr && earlier != action)
        Forget(earlier);
    // An action registered anew under another (owner, identifier) leaves its old entry.
    if (const auto it = m_index.constFind(action); it != m_index.constEnd()) {
        const Registration old = *it;
        if (old.owner != owner || old.shortcutId != shortcutId)
            Forget(action);
    }
    // An action registered again in the same place is still in the index and already connected; a
    // second connection would call the slot twice.
    if (!m_index.contains(action))
        connect(action, &QObject::destroyed, this, &ShortcutsController::SlotActionDestroyed);
    m_registrations[owner].insert(shortcutId, action);
    m_index.insert(action, Registration{owner, shortcutId});

    const QList<QKeySequence> sequences = Sequences(shortcutId);
    action->setShortcuts(sequences);
    action->setToolTip(sequences.isEmpty()
                           ? action->text()
                           : QStringLiteral("%1 (%2)").arg(
                                 action->text(), sequences.first().toString(QKeySequence::PortableText)));
}

// Registrations are untouched in either direction, so switching off and on again needs no new
// RegisterAction.
void ShortcutsController::EnableShortcut(QAction* action, bool enable, const kcore::KtID& owner) {
    if (action == nullptr)
        return;
    if (!enable) {
        action->setShortcuts(QList<QKeySequence>());
        return;
    }
    const auto table = m_registrations.constFind(owner);
    if (table == m_registrations.constEnd())
        return;
    // The owner's table is keyed by identifier, so the action is found by walking its values.
    for (auto it = table->constBegin(); it != table->constEnd(); ++it) {
        if (it.value() == action) {
            // An identifier without an entry leaves the action's present shortcuts alone, whereas
            // an entry with an empty list clears them.
            if (m_sequences.contains(it.key()))
                action->setShortcuts(m_sequences.value(it.key()));
            return;
        }
    }
}

void ShortcutsController::EnableShortcuts(const QList<QAction*>& actions, bool enable,
                                          const kcore::KtID& owner) {
    for (QAction* action : actions)
        EnableShortcut(action, enable, owner);
}

void ShortcutsController::UnregisterActions(const kcore::KtID& owner) {
    const auto table = m_registrations.constFind(owner);
    if (table == m_registrations.constEnd())
        return;
    // A copy of the list, because Forget removes entries from the very table being emptied.
    const QList<QAction*> actions = table->values();
    for (QAction* action : actions)
        Forget(action);
    // Forget has normally dropped the table along with its last entry; removing an absent owner
    // does nothing.
    m_registrations.remove(owner);
}

void ShortcutsController::ClearPanelActions() {
    // The owners are copied first, since UnregisterActions changes the hash that holds them.
    const QList<kcore::KtID> owners = m_registrations.keys();
    for (const kcore::KtID& owner : owners)
        if (!owner.IsNull())
            UnregisterActions(owner);
}

void ShortcutsController::Refresh() {}

bool ShortcutsController::IsRegistered(const kcore::KtID& owner, std::int32_t shortcutId,
                                       const QAction* action) const {
    const auto table = m_registrations.constFind(owner);
    return table != m_registrations.constEnd() && table->value(shortcutId) == action;
}

// The order follows the hash and is not to be relied on.
QList<QAction*> ShortcutsController::Actions(std::int32_t shortcutId) const {
    QList<QAction*> actions;
    for (const QHash<std::int32_t, QAction*>& table : m_registrations)
        if (QAction* action = table.value(shortcutId))
            actions.append(action);
    return actions;
}

QList<std::int32_t> ShortcutsController::ShortcutIds() const {
    return m_sequences.keys();
}

// Counts tables, which equals owners with registrations because Forget erases a table that becomes
// empty.
int ShortcutsController::OwnerCount() const {
    return static_cast<int>(m_registrations.size());
}

// Takes a plain QObject because it also runs from the destroyed signal, when the QAction part is
// already gone; the pointer serves only as a key and for disconnecting. An action that is not in
// the index is left alone, so a repeated call is harmless.
void ShortcutsController::Forget(const QObject* action) {
    const auto it = m_index.constFind(action);
    if (it == m_index.constEnd())
        return;
    // Copied out before the erase below invalidates the iterator.
    const Registration registration = *it;
    m_index.erase(it);
    disconnect(action, &QObject::destroyed, this, &ShortcutsController::SlotActionDestroyed);
    auto table = m_registrations.find(registration.owner);
    // Only the entry that still names this action goes.
    if (table != m_registrations.end() && table->value(registration.shortcutId) == action) {
        table->remove(registration.shortcutId);
        if (table->isEmpty())
            m_registrations.erase(table);
    }
}

void ShortcutsController::SlotActionDestroyed(QObject* object) {
    if (object != nullptr)
        Forget(object);
}

} // namespace oxel::ui::common
