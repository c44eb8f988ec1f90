#pragma once
// The drop rules of a composite-shot property tree: which drags it takes, where they land, and how
// a drop becomes undo commands. Both are plain members of the tree they serve and keep no state of
// their own: every answer comes from the tree, its model and the drag's record.
//
// Objects of other panels (media, 3D effects, effects) are inserted; objects dragged out of a
// property tree are moved, or copied, kind by kind, each kind as one step of the drop. A drag may
// come from a tree of another composite shot: identifiers this shot does not hold are skipped, so
// such a drop changes nothing.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <propertytree/DropManager.h>

namespace oxel::ui::composition {

class CompositionPropertyTree;

// The layer of the row at a global point; empty over empty space and over the shot's own row.
project::LayerPtr LayerAtPoint(const CompositionPropertyTree* tree, const QPoint& global);

class LORVEX_APP_API TreeDragDelegate : public common::DropManager::Validator {
public:
    explicit TreeDragDelegate(CompositionPropertyTree* tree) : m_tree(tree) {}

    QStringList AcceptedFormats() override;
    bool IsValidDrop(common::DropManager::DropData& data) override;
    int DropIndex(common::DropManager::DropData& data) override;
    int DropFrame(common::DropManager::DropData&) override { return 0; }

private:
    CompositionPropertyTree* m_tree;
};

class LORVEX_APP_API TreeDropDelegate : public common::DropManager::Delegate {
public:
    explicit TreeDropDelegate(CompositionPropertyTree* tree) : m_tree(tree) {}

    void Insert(const QHash<int, QList<QVariant>>& objects,
                const common::DropManager::DropData& data) override;
    void Move(const QHash<int, QList<kcore::KtID>>& ids, const common::DropManager::DropData& data) override;
    void Copy(const QHash<int, QList<kcore::KtID>>& ids, const common::DropManager::DropData& data) override;

private:
    void MoveOrCopy(const QHash<int, QList<kcore::KtID>>& ids, const common::DropManager::DropData& data,
                    bool copy);

    CompositionPropertyTree* m_tree;
};

} // namespace oxel::ui::composition
