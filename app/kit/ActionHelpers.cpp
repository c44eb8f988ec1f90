#include <kit/ActionHelpers.h>

#include <kit/ShortcutsController.h>
#include <model/PropertyValues.h>

namespace oxel::ui::common {

QAction* CreateAction(const QString& text, QObject* receiver, const QIcon& icon,
                      ShortcutsController* shortcuts, std::int32_t shortcutId, const kcore::KtID& contextId) {
    auto* action = new QAction(icon, text, receiver);
    if (shortcuts != nullptr)
        shortcuts->RegisterAction(shortcutId, action, contextId);
    return action;
}

QAction* FindActionByData(const QList<QAction*>& actions, TreeItem::Control control, const QVariant& value) {
    for (QAction* action : actions) {
        if (action == nullptr)
            continue;
        const QVariant data = action->data();
        if (!data.isNull() && DataUtilities::ValuesEqual(control, data, value))
            return action;
    }
    return nullptr;
}

} // namespace oxel::ui::common
