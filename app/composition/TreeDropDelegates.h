#pragma once
// The drop rules of a composite-shot property tree: which drags it takes, where they land, and how
// a drop becomes undo commands. Both are plain members of the tree they serve and keep no state of
// their own. Until the tree's rows take drops, the tree refuses every drag: it accepts no format,
// so the drop manager rejects the drag at once and never calls the delegate.

#include <common/DropManager.h>

namespace oxel::ui::composition {

class CompositionPropertyTree;

class TreeDragDelegate : public common::DropManager::Validator {
public:
    explicit TreeDragDelegate(CompositionPropertyTree* tree) : m_tree(tree) {}

    QStringList AcceptedFormats() override { return {}; }
    bool IsValidDrop(common::DropManager::DropData&) override { return false; }
    int DropIndex(common::DropManager::DropData&) override { return 0; }
    int DropFrame(common::DropManager::DropData&) override { return 0; }

private:
    [[maybe_unused]] CompositionPropertyTree* m_tree;
};

class TreeDropDelegate : public common::DropManager::Delegate {
public:
    explicit TreeDropDelegate(CompositionPropertyTree* tree) : m_tree(tree) {}

    void Insert(const QHash<int, QList<QVariant>>&, const common::DropManager::DropData&) override {}

private:
    [[maybe_unused]] CompositionPropertyTree* m_tree;
};

} // namespace oxel::ui::composition
