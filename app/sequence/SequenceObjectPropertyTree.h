#pragma once
// The property tree of the clip or transition selected in the editor sequence, the Controls
// panel's sequence page: the rows of one object at a time (its groups, controls and effects), kept
// in step with the model's selection and notifications, the row selection handed back to the
// model, and effects dropped onto a clip's rows (from the effects browser, or effect rows moved and
// copied within the tree), each drop one undo step. It owns the sequence actions that serve its
// context menu, reset and rename. GUI thread only.

#include <model/KtIDMetaType.h>
#include <propertytree/DropManager.h>
#include <propertytree/PropertyTree.h>
#include <sequence/SequenceModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <memory>

namespace oxel::ui::sequence {

class SequenceActions;

class LORVEX_APP_API SequenceObjectPropertyTree : public common::ModelPropertyTree<SequenceModel> {
    Q_OBJECT

public:
    SequenceObjectPropertyTree(const kcore::KtID& owner, QWidget* parent = nullptr);
    ~SequenceObjectPropertyTree() override;

    const kcore::KtID& Owner() const { return m_owner; }
    // Null until a model is attached.
    SequenceActions* Actions() const { return m_actions; }
    common::DropManager* GetDropManager() const;
    // The rules the drop manager asks, and the drops it hands on.
    common::DropManager::Validator* GetDropValidator() const;
    common::DropManager::Delegate* GetDropDelegate() const;
    SequenceModelPtr SequenceModelOf() const;

    // The cached item of the row under a viewport point; the cache's root item over empty space or
    // over a row the cache does not hold.
    common::TreeItemPtr ObjectAtPoint(const QPoint& viewportPoint) const;
    // The clip whose rows lie under a global point; empty over no clip.
    project::SequenceObjectPtr TargetObject(const QPoint& globalPoint) const;

    void ModelSelectionChanged(const Selection& selection, common::DataType type,
                               const kcore::KtID& id) override;
    common::PropertyTreeWidget* CreateRowWidget(const common::TreeItemPtr& item, QTreeWidgetItem* row,
                                                QWidget* parent) override;
    void SelectionChanged() override;
    void RefreshItem(const common::TreeItemPtr& item) override;

    using common::ModelObserverAdaptor<SequenceModel>::OnDataChanged;
    using common::ModelObserverAdaptor<SequenceModel>::OnInserted;
    using common::ModelObserverAdaptor<SequenceModel>::OnModelChanged;
    using common::ModelObserverAdaptor<SequenceModel>::OnPropertyChanged;
    using common::ModelObserverAdaptor<SequenceModel>::OnRemoved;
    using common::ModelObserverAdaptor<SequenceModel>::OnSelectionChanged;
    void OnInserted(const Notification& n) override;
    void OnRemoved(const Notification& n) override;
    void OnDataChanged(const Notification& n) override;
    void OnPropertyChanged(const Notification& n) override;
    void OnSelectionChanged(const DataRecord& record) override;
    void OnModelChanged(const SequenceModelPtr& oldModel, const SequenceModelPtr& newModel) override;

signals:
    void SignalEmptySelection();
    void SignalMultiSelection();
    void SignalValidSelection();

private:
    // The top-level row of the cached object, when the tree holds rows for it.
    common::TreeItemPtr HeldTopLevel(const kcore::KtID& id) const;
    void ApplyColorDepth();

    struct Private;
    std::unique_ptr<Private> m_d;
    kcore::KtID m_owner;
    SequenceActions* m_actions = nullptr;
};

} // namespace oxel::ui::sequence
