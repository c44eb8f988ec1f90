#pragma once
// Context menus and drags run by a test instead of the screen, while the object lives: a menu is
// shown as far as its owner can tell (aboutToShow, then aboutToHide), its entries are written down
// as they would appear, and the entry the test names is triggered; a drag's data is kept and the
// drag ends with the drop action the test gives (none by default: nobody accepted it).

#include <common/ModalRunners.h>

#include <QAction>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <map>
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
        return dropAction;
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
};

} // namespace apptest
