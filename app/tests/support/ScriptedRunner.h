#pragma once
// Context menus and drags run by a test instead of the screen, while the object lives: a menu is
// shown as far as its owner can tell (aboutToShow, then aboutToHide), its entries are written down
// as they would appear, and the entry the test names is triggered; a drag's data is kept and the
// drag ends with the drop action the test gives (none by default: nobody accepted it), or the drag
// is carried to a target the test names, as the window system would deliver it there.

#include <kit/ModalRunners.h>

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

class ScriptedRunner : public oxel::ui::common::ModalRunner {
public:
    ScriptedRunner() { Replace(this); }
    ~ScriptedRunner() override { Replace(nullptr); }
    ScriptedRunner(const ScriptedRunner&) = delete;
    ScriptedRunner& operator=(const ScriptedRunner&) = delete;

    struct Drag {
        std::map<QString, QByteArray> data;
        Qt::DropActions supported;
        Qt::DropAction defaultAction = Qt::IgnoreAction;
    };

    QAction* RunMenu(QMenu& menu, const QPoint& globalPos) override {
        emit menu.aboutToShow();
        menus.push_back(Entries(menu));
        positions.push_back(globalPos);
        QAction* chosen = nullptr;
        if (!choose.isEmpty())
            chosen = Find(menu, choose);
        if (inspect)
            inspect(menu);
        emit menu.aboutToHide();
        choose.clear();
        if (chosen != nullptr && chosen->isEnabled())
            chosen->trigger();
        return chosen;
    }

    Qt::DropAction RunDrag(QDrag& drag, Qt::DropActions supported, Qt::DropAction defaultAction) override {
        Drag record;
        if (const QMimeData* data = drag.mimeData())
            for (const QString& format : data->formats())
                record.data[format] = data->data(format);
        record.supported = supported;
        record.defaultAction = defaultAction;
        drags.push_back(record);
        if (deliver && drag.mimeData() != nullptr)
            return deliver(*drag.mimeData());
        return dropAction;
    }

    // The drag events a drag over target gives: it enters at the first point, moves to each
    // point in turn and drops at the last. The drop's action; Qt::IgnoreAction when the target
    // refused the drag or the drop. Without Ctrl the proposed action is Move, as the program's
    // drags propose it.
    static Qt::DropAction DeliverDrag(QWidget* target, const QMimeData& data, const QList<QPoint>& points,
                                      Qt::KeyboardModifiers modifiers = {},
                                      Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction) {
        if (points.isEmpty())
            return Qt::IgnoreAction;
        const auto send = [&](QEvent::Type type, const QPoint& at) {
            std::unique_ptr<QDropEvent> event;
            if (type == QEvent::DragEnter)
                event = std::make_unique<QDragEnterEvent>(at, actions, &data, Qt::LeftButton, modifiers);
            else if (type == QEvent::DragMove)
                event = std::make_unique<QDragMoveEvent>(at, actions, &data, Qt::LeftButton, modifiers);
            else
                event = std::make_unique<QDropEvent>(QPointF(at), actions, &data, Qt::LeftButton, modifiers);
            if (!(modifiers & Qt::ControlModifier) && (actions & Qt::MoveAction))
                event->setDropAction(Qt::MoveAction);
            event->setAccepted(false);
            QApplication::sendEvent(target, event.get());
            return std::pair{event->isAccepted(), event->dropAction()};
        };
        if (!send(QEvent::DragEnter, points.front()).first)
            return Qt::IgnoreAction;
        bool accepted = false;
        for (const QPoint& point : points)
            accepted = send(QEvent::DragMove, point).first;
        if (!accepted) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(target, &leave);
            return Qt::IgnoreAction;
        }
        const auto [dropped, action] = send(QEvent::Drop, points.back());
        return dropped ? action : Qt::IgnoreAction;
    }

    // The entries as they would show: the text of each visible entry, "-" for a separator,
    // "New>" before a sub-menu's own entries and "<" after them, and " (off)" after a disabled one.
    static std::vector<std::string> Entries(const QMenu& menu) {
        std::vector<std::string> entries;
        for (QAction* action : menu.actions()) {
            if (!action->isVisible())
                continue;
            if (action->isSeparator()) {
                entries.push_back("-");
                continue;
            }
            if (QMenu* sub = action->menu()) {
                entries.push_back(sub->title().toStdString() + ">");
                for (const std::string& inner : Entries(*sub))
                    entries.push_back(inner);
                entries.push_back("<");
                continue;
            }
            entries.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
        }
        return entries;
    }

    // The entry with that text while the menu shows, in the menu or its sub-menus.
    static QAction* Find(const QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions()) {
            if (action->text() == text && action->isVisible())
                return action;
            if (QMenu* sub = action->menu())
                if (QAction* inner = Find(*sub, text))
                    return inner;
        }
        return nullptr;
    }

    std::vector<std::vector<std::string>> menus;
    std::vector<QPoint> positions;
    std::vector<Drag> drags;
    // The text of the entry to trigger in the next menu; cleared once used.
    QString choose;
    // Called while the menu shows, after its entries were written down.
    std::function<void(QMenu&)> inspect;
    Qt::DropAction dropAction = Qt::IgnoreAction;
    // When set, a drag is handed to it (DeliverDrag, say) and ends with the action it answers.
    std::function<Qt::DropAction(const QMimeData&)> deliver;
};

} // namespace apptest
