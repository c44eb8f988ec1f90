#pragma once
// The ways the kit's buttons add actions to their drop-down menus. Each prepares the action; the
// button then follows its choice and adds it to its menu.

#include <QIcon>
#include <QKeySequence>

class QAction;
class QObject;

namespace oxel::ui::common::menuactions {

// The action, its data set to id unless it already carries data.
QAction* WithId(QAction* action, int id);
// A new action (child of parent) whose data is id.
QAction* Create(const QIcon& icon, const QString& text, int id, QObject* parent);
// The action with the shortcut, its triggered() connected to the receiver's slot (a SLOT() text).
QAction* Connected(QAction* action, const QObject* receiver, const char* member,
                   const QKeySequence& shortcut);

} // namespace oxel::ui::common::menuactions
