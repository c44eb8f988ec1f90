#pragma once
// What the property-tree suites share: a tree of the shot shown in a real window, attached to the
// model the way its panel attaches it, and small look-ups of its rows and their widgets.

#include "CompositionTestKit.h"

#include "WidgetTestSupport.h"

#include <composition/CompositionPropertyTreeControlWidget.h>
#include <composition/CompositionRowWidgets.h>
#include <composition/LayerPropertyTree.h>
#include <composition/LayerTimelinePropertyTree.h>

#include <kit/ScopeGuards.h>
#include <propertytree/PropertyTreeTitleWidget.h>
#include <propertytree/PropertyTreeWidget.h>

#include <QTreeWidgetItemIterator>

namespace comptest {

using composition::LayerPropertyTree;
using composition::LayerTimelinePropertyTree;

// The kinds the Controls panel registers its tree for.
inline common::CommonModel::TypeSet ControlsPanelTypes() {
    common::CommonModel::TypeSet types;
    for (int type : {1100, 1404, 1600, 1603, 1900, 1901})
        types.insert(common::DataType(type));
    for (const auto& [first, last] : {std::pair(1500, 1506), std::pair(1700, 1708), std::pair(1800, 1802),
                                      std::pair(2101, 2111), std::pair(2400, 2402)})
        for (int type = first; type <= last; ++type)
            types.insert(common::DataType(type));
    return types;
}

template <class Tree> struct ShownTree {
    ShownTree() {
        window.resize(700, 640);
        window.move(160, 120);
        tree = new Tree(KtID::Generate(), &window);
        tree->setGeometry(0, 0, 700, 640);
    }
    // The Controls panel hears final changes only, of its kinds; the timeline hears everything.
    void Attach(const CompositionModelPtr& model) {
        if constexpr (std::is_same_v<Tree, LayerPropertyTree>)
            tree->SetModel(model, ControlsPanelTypes(), common::CommonModel::kDeferredObserver);
        else
            tree->SetModel(model);
    }
    ::testing::AssertionResult Show() { return kittest::ShowExposed(window); }

    QTreeWidgetItem* Row(const KtID& id) const { return tree->TreeWidgetItem(id); }
    void Ensure(const KtID& id) const {
        QTreeWidgetItem* row = tree->TreeWidgetItem(id);
        if (row == nullptr || !tree->AwaitsRowWidget(row))
            return;
        tree->EnsureRowWidget(id);
        // The view places a new row widget when it next lays its rows out.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Lets the event loop give the rows in view the widgets they wait for, and lay them out.
    bool RowsInViewSettle() const {
        const bool settled = kittest::WaitFor([&] {
            for (QTreeWidgetItem* row = tree->itemAt(QPoint(0, 0)); row != nullptr;
                 row = tree->itemBelow(row)) {
                if (tree->visualItemRect(row).top() >= tree->viewport()->height())
                    break;
                if (tree->AwaitsRowWidget(row))
                    return false;
            }
            return true;
        });
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return settled;
    }
    // A row's widgets, made now where the row waits for them to come into view, and placed.
    QWidget* ObjectWidget(const KtID& id) const {
        Ensure(id);
        return tree->RowWidget(id, 0);
    }
    composition::CompositionPropertyTreeControlWidget* Cell(const common::TreeItemPtr& row) const {
        if (!row)
            return nullptr;
        Ensure(row->ObjectID());
        return qobject_cast<composition::CompositionPropertyTreeControlWidget*>(
            tree->ValueWidget(row->ObjectID()));
    }
    // Unfolds every row, and the rows that unfolding builds, until nothing new appears.
    // The tree lays all its rows out again for every row added while it is shown, so the window is
    // hidden meanwhile.
    void ExpandAll() {
        const bool shown = window.isVisible();
        window.hide();
        for (int rounds = 0; rounds < 20; ++rounds) {
            QList<QTreeWidgetItem*> folded;
            int rows = 0;
            for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it, ++rows)
                if (!(*it)->isExpanded())
                    folded << *it;
            // One row at a time, as a user unfolds them: each unfolding may build rows below.
            for (QTreeWidgetItem* row : folded)
                row->setExpanded(true);
            QCoreApplication::processEvents();
            int after = 0;
            for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
                ++after;
            if (after == rows && folded.isEmpty())
                break;
        }
        if (shown) {
            EXPECT_TRUE(Show());
        }
    }
    // The point at the middle of a row, in viewport coordinates, once the row is scrolled into view.
    QPoint Middle(const KtID& id) const {
        tree->scrollToItem(Row(id));
        return tree->visualItemRect(Row(id)).center();
    }
    void CollapseLayers() {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->topLevelItem(i)->setExpanded(false);
    }

    QWidget window;
    Tree* tree;
};

} // namespace comptest
