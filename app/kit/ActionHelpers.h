#pragma once
// The kit's way of making a keyboard action: an action under the receiver, registered with the
// shortcuts controller so that it gets its keys and tooltip, triggering a slot of the receiver;
// and the look-up of an action by the value it carries.

#include <model/TreeItem.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QAction>
#include <QIcon>
#include <QList>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace oxel::ui::common {

class ShortcutsController;

// Without a controller the action is left unregistered (no keys; its slot still works).
LORVEX_APP_API QAction* CreateAction(const QString& text, QObject* receiver, const QIcon& icon,
                                     ShortcutsController* shortcuts, std::int32_t shortcutId,
                                     const kcore::KtID& contextId);

template <class Receiver, class Slot>
LORVEX_APP_API QAction* CreateAction(const QString& text, Receiver* receiver, const QIcon& icon,
                                     ShortcutsController* shortcuts, std::int32_t shortcutId,
                                     const kcore::KtID& contextId, Slot slot) {
    QAction* action = CreateAction(text, receiver, icon, shortcuts, shortcutId, contextId);
    if constexpr (!std::is_same_v<Slot, std::nullptr_t>) {
        if (slot != nullptr)
            QObject::connect(action, &QAction::triggered, receiver, slot);
    }
    return action;
}

template <class Receiver, class Slot>
LORVEX_APP_API QAction* CreateAction(const QString& text, Receiver* receiver, Slot slot) {
    return CreateAction(text, receiver, QIcon(), nullptr, 0, kcore::KtID(), slot);
}

// The first action whose data is set and equals value as the control type compares it; none when
// no action matches.
LORVEX_APP_API QAction* FindActionByData(const QList<QAction*>& actions, TreeItem::Control control,
                                         const QVariant& value);

} // namespace oxel::ui::common
