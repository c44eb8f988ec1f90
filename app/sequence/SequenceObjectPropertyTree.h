#pragma once
// The property tree of the clip or transition selected in the editor sequence, the Controls panel's
// sequence page. Until its rows, drops and selection following are built here, it is an empty tree
// that makes the sequence actions (under its owner's shortcut context) once a model is attached
// and declares the selection signals the panel follows.

#include <common/PropertyTree.h>
#include <sequence/SequenceModel.h>

#include <kcore/KtID.h>

namespace oxel::ui::sequence {

class SequenceActions;

class SequenceObjectPropertyTree : public common::PropertyTree,
                                   public common::ModelObserverAdaptor<SequenceModel> {
    Q_OBJECT

public:
    SequenceObjectPropertyTree(const kcore::KtID& owner, QWidget* parent = nullptr);
    ~SequenceObjectPropertyTree() override;

    const kcore::KtID& Owner() const { return m_owner; }
    // Null until a model is attached.
    SequenceActions* Actions() const { return m_actions; }

    common::PropertyTreeWidget* CreateRowWidget(const common::TreeItemPtr& item, QTreeWidgetItem* row,
                                                QWidget* parent) override;
    void RefreshItem(const common::TreeItemPtr& item) override;

    using common::ModelObserverAdaptor<SequenceModel>::OnModelChanged;
    void OnModelChanged(const SequenceModelPtr& oldModel, const SequenceModelPtr& newModel) override;

signals:
    void SignalEmptySelection();
    void SignalMultiSelection();
    void SignalValidSelection();

private:
    kcore::KtID m_owner;
    SequenceActions* m_actions = nullptr;
};

} // namespace oxel::ui::sequence
