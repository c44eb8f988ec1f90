#include <sequence/SequenceObjectPropertyTree.h>

#include <sequence/SequenceActions.h>

namespace oxel::ui::sequence {

SequenceObjectPropertyTree::SequenceObjectPropertyTree(const kcore::KtID& owner, QWidget* parent)
    : PropertyTree(ControlsMode, owner, parent), m_owner(owner) {}

SequenceObjectPropertyTree::~SequenceObjectPropertyTree() {
    SetModel(nullptr);
}

common::PropertyTreeWidget* SequenceObjectPropertyTree::CreateRowWidget(const common::TreeItemPtr&,
                                                                        QTreeWidgetItem*, QWidget*) {
    return nullptr;
}

void SequenceObjectPropertyTree::RefreshItem(const common::TreeItemPtr&) {}

void SequenceObjectPropertyTree::OnModelChanged(const SequenceModelPtr&, const SequenceModelPtr& newModel) {
    if (newModel && m_actions == nullptr)
        m_actions = new SequenceActions(newModel, this, nullptr, nullptr, m_owner, this);
}

} // namespace oxel::ui::sequence
