#pragma once
// The rows of one property tree found by object, field or property key without a walk: the models
// of the composition and sequence editors keep one cache each, which also owns the tree's root row.
// Rows are built once by the group builders and entered here; their visible and modified states
// are kept in step and, when a model is given, announced (5601 visibility, 5604 modified).
//
// Misuse throws std::domain_error: "item already cached", "item not cached", "item id not cached",
// "group item does not exist".

#include <model/CommonModel.h>
#include <model/SelectionMerge.h>
#include <model/TreeItem.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>

namespace oxel::project {
class AbstractLayer;
}

namespace oxel::ui::common {

class TreeItemCache {
public:
    // Refresh mask bits of Insert and PropagateStatesUp.
    enum StateMask : int { RefreshVisible = 1, RefreshModified = 4 };

    LORVEX_APP_API TreeItemCache();
    LORVEX_APP_API ~TreeItemCache();
    LORVEX_APP_API TreeItemCache(const TreeItemCache&) = delete;
    TreeItemCache& operator=(const TreeItemCache&) = delete;

    // Detaches every row below the root and forgets them; the root and its identifier stay.
    LORVEX_APP_API void Clear();
    // Enters item (already hooked under its parent) and its descendants. Checks the whole subtree
    // before entering anything, so a duplicate leaves the cache as it was.
    LORVEX_APP_API void Insert(DataType type, const QVariant& object, const TreeItemPtr& item, int mask);
    // Forgets item and its descendants (they stay attached to item; detaching item is the caller's).
    LORVEX_APP_API void Remove(const TreeItemPtr& item);
    // Moves the row of id into the group of the old parent's kind below the row of parentId (the
    // root's identifier for top level), at index, and gives it a new owner. A failure puts the row
    // back where it was before throwing.
    LORVEX_APP_API void MoveItem(const kcore::KtID& id, const kcore::KtID& parentId, qsizetype index,
                                 const kcore::KtID& ownerId);

    LORVEX_APP_API const TreeItemPtr& RootItem() const;
    LORVEX_APP_API bool Contains(const kcore::KtID& id) const;
    LORVEX_APP_API TreeItemPtr Item(const kcore::KtID& id) const;
    LORVEX_APP_API TreeItemPtr ItemByKey(const QString& key) const;
    LORVEX_APP_API QList<TreeItemPtr> ItemsByKey(const QString& key) const;
    // Misses answer the root row (single) or a list of the root row (FieldItems) or empty.
    LORVEX_APP_API TreeItemPtr FieldItem(const kcore::KtID& id, int field) const;
    LORVEX_APP_API QList<TreeItemPtr> FieldItems(const kcore::KtID& id, int field) const;
    LORVEX_APP_API TreeItemPtr PropertyItem(const kcore::KtID& id, const std::string& key) const;
    LORVEX_APP_API QList<TreeItemPtr> PropertyItems(const kcore::KtID& id, const std::string& key) const;

    // Sets the modified flag of the property's rows and of their ancestors up to the object's row,
    // posting 5604 for each change when model is given.
    LORVEX_APP_API void RefreshPropertyModified(DataType type, const QVariant& object, const std::string& key,
                                                const CommonModelPtr& model);
    // The per-kind row states of a layer's rows (which rows a layer's settings show). The rows
    // themselves are never rebuilt here.
    LORVEX_APP_API void UpdateLayerItems(const std::shared_ptr<project::AbstractLayer>& layer,
                                         const CommonModelPtr& model);

    // Row updates by address; each acts only on a row cached under that address and, when model is
    // given, posts 5601 (visible), 5602 (name) or 5603 (control mode) even when nothing changed.
    LORVEX_APP_API void SetPropertyVisible(const kcore::KtID& id, const std::string& key, bool visible,
                                           const CommonModelPtr& model);
    void SetFieldVisible(const kcore::KtID& id, int field, bool visible, const CommonModelPtr& model);
    // suffix such as "/Material": the named group row directly below the object's row.
    void SetGroupVisible(const kcore::KtID& id, const QString& suffix, bool visible,
                         const CommonModelPtr& model);
    LORVEX_APP_API void SetPropertyName(const kcore::KtID& id, const std::string& key, const QString& name,
                                        const CommonModelPtr& model);
    void SetPropertyControlMode(const kcore::KtID& id, const std::string& key, int mode,
                                const CommonModelPtr& model);

    // After a row's visible (options 1) or modified (options 4) flag changed: brings its ancestors
    // up to ownerRow in step.
    LORVEX_APP_API static void PropagateRowFlags(const TreeItemPtr& row, int options,
                                                 const TreeItemPtr& ownerRow, const CommonModelPtr& model);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// The base of the two models that keep the rows of a property tree (the composite shot's and the
// editor sequence's): a CommonModel owning the row cache, with the cache's look-ups.
class LORVEX_APP_API TreeItemCacheModel : public CommonModel {
public:
    TreeItemCacheModel();
    ~TreeItemCacheModel() override;

    TreeItemPtr RootItem() const;
    // The row of the object; empty for an identifier that has none.
    TreeItemPtr CachedItem(const kcore::KtID& id) const;
    TreeItemPtr ItemByKey(const QString& key) const;
    QList<TreeItemPtr> ItemsByKey(const QString& key) const;
    TreeItemPtr FieldItem(const kcore::KtID& id, int field) const;
    QList<TreeItemPtr> FieldItems(const kcore::KtID& id, int field) const;
    // The root row when the object has no row for the key.
    TreeItemPtr PropertyItem(const kcore::KtID& id, const std::string& key) const;
    QList<TreeItemPtr> PropertyItems(const kcore::KtID& id, const std::string& key) const;

protected:
    TreeItemCache& Items() { return m_items; }
    const TreeItemCache& Items() const { return m_items; }

private:
    TreeItemCache m_items;
};

bool IsPropertyModified(DataType type, const QVariant& object, const std::string& key);
LORVEX_APP_API bool IsPropertyEnabled(DataType type, const QVariant& object, const std::string& key);

// The first row of root's subtree (root included, depth first) whose object type is type.
LORVEX_APP_API TreeItemPtr FindItemOfDataType(const TreeItemPtr& root, DataType type);
// The first of row, its parent, its grandparent, ... whose object type is type; empty when none.
LORVEX_APP_API TreeItemPtr FindAncestorOfType(const TreeItemPtr& row, DataType type);
// Recomputes, deepest first, every row of row's subtree that has children from those children:
// visible (mask 1, named groups only) and modified (mask 4). stop (usually row's parent) is left
// alone. Posts 5601/5604 for each change when model is given.
LORVEX_APP_API void RefreshSubtreeStates(const TreeItemPtr& row, int mask, const TreeItemPtr& stop,
                                         const CommonModelPtr& model);
// Numbers row and its descendants depth first into their tree order, row itself 0.
LORVEX_APP_API void NumberRows(const TreeItemPtr& row);
// Gives row and every descendant the visible flag, posting 5601 for each row that changed.
LORVEX_APP_API void SetVisibleRecursive(const TreeItemPtr& row, bool visible, const CommonModelPtr& model);
// The row itself when visible, else its nearest visible ancestor below the root; empty when none.
LORVEX_APP_API TreeItemPtr FirstVisibleAncestorOrSelf(const TreeItemPtr& item);
// Gives every ancestor from row's parent up to and including stop (never the root) the visible
// (mask 1) or modified (mask 4) state that any of its children has, posting 5601 or 5604 for each
// change when model is given.
LORVEX_APP_API void PropagateStatesUp(const TreeItemPtr& row, int mask, const TreeItemPtr& stop,
                                      const CommonModelPtr& model);

} // namespace oxel::ui::common
