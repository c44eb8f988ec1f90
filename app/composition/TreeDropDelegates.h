#pragma once
// The drop rules and the drop actions of a composite shot's property tree, as its drop manager
// asks for them. This first form takes no drag: the tree's drop manager is built on them so that
// the rules and actions come with the trees' drag and drop behind the same names.

#include <common/DropManager.h>

namespace oxel::ui::composition {

class CompositionPropertyTree;

class TreeDragDelegate : public common::DropManager::Validator {
public:
    explicit TreeDragDelegate(CompositionPropertyTree* tree) : m_tree(tree) {}

    QStringList AcceptedFormats() override;
    bool IsValidDrop(common::DropManager::DropData& data) override;
    int DropIndex(common::DropManager::DropData& data) override;
    int DropFrame(common::DropManager::DropData& data) override;

private:
    CompositionPropertyTree* m_tree;
};

class TreeDropDelegate : public common::DropManager::Delegate {
public:
    explicit TreeDropDelegate(CompositionPropertyTree* tree) : m_tree(tree) {}

    void Insert(const QHash<int, QList<QVariant>>& objects,
                const common::DropManager::DropData& data) override;

private:
    CompositionPropertyTree* m_tree;
};

} // namespace oxel::ui::composition
