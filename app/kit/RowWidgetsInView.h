#pragma once
// Keeps a long tree's row widgets to the rows in view: a tree whose rows are drawn without their
// widgets asks it on each paint of its viewport, and on the next turn of the event loop it gives
// the rows then in view their widgets and lets go of the widgets of rows far out of view once
// there are more than a number of spares. Every row widget set on a tree lays its rows out again
// and restyles the widgets beside it, so that a widget per row of a long tree costs minutes.
// GUI thread only.

#include <settings/LorvexAppApi.h>

#include <QList>
#include <QPointer>
#include <QSet>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace oxel::ui::common {

class RowWidgetsInView {
public:
    // What the tree does with its rows' widgets.
    struct Rows {
        // Whether rows can be given widgets now (a tree filling itself answers no).
        std::function<bool()> ready;
        // Whether the row needs no widget made: it has one, or has none to have.
        std::function<bool(QTreeWidgetItem*)> settled;
        std::function<void(QTreeWidgetItem*)> make;
        // The rows that carry a widget the tree may let go of, with that widget.
        std::function<QList<std::pair<QTreeWidgetItem*, QWidget*>>()> releasable;
        std::function<void(QTreeWidgetItem*)> release;
    };

    // Widgets kept beyond those in view unless a tree says otherwise: a tree of any length holds
    // no more than this many and a few screens.
    static constexpr int kDefaultSpare = 256;

    // spare: the widgets kept beyond those in view, so that rows scrolled back into view soon
    // find theirs; probeX: a viewport column inside every row, where the top row is looked for.
    LORVEX_APP_API RowWidgetsInView(QTreeWidget* tree, Rows rows, int spare, int probeX = 0);

    // Gives the rows in view their widgets on the next turn of the event loop.
    LORVEX_APP_API void Schedule();
    void MakeNow();
    // The rows whose rectangle meets the viewport, top to bottom.
    QList<QTreeWidgetItem*> RowsInView() const;

private:
    void ReleaseOutOfView(const QSet<QTreeWidgetItem*>& inView);

    QPointer<QTreeWidget> m_tree;
    Rows m_rows;
    int m_spare;
    int m_probeX;
    bool m_pending = false;
};

} // namespace oxel::ui::common
