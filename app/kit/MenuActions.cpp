#include <kit/MenuActions.h>

#include <QAction>

namespace oxel::ui::common::menuactions {

QAction* WithId(QAction* action, int id) {
    if (action != nullptr && action->data().isNull())
        action->setData(id);
    return action;
}

QAction* Create(const QIcon& icon, const QString& text, int id, QObject* parent) {
    auto* action = new QAction(icon, text, parent);
    action->setData(id);
    return action;
}

QAction* Connected(QAction* action, const QObject* receiver, const char* member,
                   const QKeySequence& shortcut) {
    if (action == nullptr)
        return nullptr;
    action->setShortcut(shortcut);
    if (receiver != nullptr && member != nullptr)
        QObject::connect(action, SIGNAL(triggered()), receiver, member);
    return action;
}

} // namespace oxel::ui::common::menuactions
