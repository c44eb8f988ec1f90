/*
 * Keeps two property trees and two note pages in one stack and shows the page that fits the
 * current selection. The trees' selection signals arrive in the slots, which pass a code to
 * ShowSelection; that checks that the model really has a current item, switches the page, sets the
 * sequence tree's shortcuts and rebuilds the trail. RefreshCrumbs reads the visible page to decide
 * which model supplies the names, so the page has to be switched before it runs. The layer tree
 * gets its model later, through SetCompositionModel, and until then LayerModel gives null.
 */
#include <panels/ControlsPanel.h>

#include <panels/EffectsScreenMetadata.h>

#include <composition/LayerPropertyTree.h>
#include <kit/BreadCrumbTrail.h>
#include <kit/InformationWidget.h>
#include <model/TreeItem.h>
#include <sequence/SequenceObjectPropertyTree.h>

#include <project/AbstractLayer.h>
#include <project/AbstractPlugin.h>
#include <project/AbstractSequenceObject.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Transition.h>

#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <initializer_list>

namespace oxel::ui {

namespace {

// A row of the composite shot's tree that stands for an object (not a group or a property).
constexpr std::int32_t kObjectRowKind = 1001;

common::CommonModel::TypeSet Types(std::initializer_list<int> codes) {
    common::CommonModel::TypeSet types;
    for (const int code : codes)
        types.insert(static_cast<common::DataType>(code));
    return types;
}

QWidget* NotePage(const QString& text) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new common::InformationWidget({text}), 0, Qt::AlignTop | Qt::AlignHCenter);
    return page;
}

} // namespace

// Members are initialised in the order the header declares them, so m_shortcutOwner has to stay
// declared ahead of m_sequenceTree, which receives it.
ControlsPanel::ControlsPanel(const sequence::SequenceModelPtr& model, QWidget* parent)
    : AbstractPanel(kcore::KtID::Generate(), common::PanelTypeControls, parent), m_model(model),
      m_shortcutOwner(kcore::KtID::Generate()), m_stack(new QStackedWidget(this)),
      m_sequenceTree(new sequence::SequenceObjectPropertyTree(m_shortcutOwner, this)),
      m_layerTree(new composition::LayerPropertyTree(kcore::KtID(), this)),
      m_emptyPage(NotePage(tr("Empty Selection"))), m_multiplePage(NotePage(tr("Multiple Selection"))),
      m_crumbs(new common::BreadCrumbTrail(this)) {
    SetFloatable(true);
    SetMovable(true);
    SetClosable(false);
    m_crumbs->setFixedHeight(22);
    // Adding a page to the stack makes the stack its parent, which is how the two note pages,
    // created without a parent, come to be owned.
    m_stack->addWidget(m_sequenceTree);
    m_stack->addWidget(m_layerTree);
    m_stack->addWidget(m_emptyPage);
    m_stack->addWidget(m_multiplePage);
    // Takes the smaller of the two trees' minimums in each direction: widths of 300 and 260 give
    // 260, so the dock can shrink to the less demanding tree.
    m_stack->setMinimumSize(std::min(m_sequenceTree->minimumWidth(), m_layerTree->minimumWidth()),
                            std::min(m_sequenceTree->minimumHeight(), m_layerTree->minimumHeight()));
    // QStackedWidget makes the first page added current, which would be the sequence tree; nothing
    // is selected yet, so the empty note replaces it.
    m_stack->setCurrentWidget(m_emptyPage);
    m_crumbs->hide();

    // The model is set before the signals are connected, so a selection signal emitted during this
    // call does not reach the slots below.
    m_sequenceTree->SetModel(model, Types({1100, 1203, 1204, 1205, 1900, 1901, 2101, 2102, 2104, 2110, 2111}),
                             common::CommonModel::kDeferredObserver);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_crumbs);
    layout->addWidget(m_stack);

    using SequenceTree = sequence::SequenceObjectPropertyTree;
    using LayerTree = composition::LayerPropertyTree;
    connect(m_sequenceTree, &SequenceTree::SignalEmptySelection, this, &ControlsPanel::SlotEmptySelection);
    connect(m_sequenceTree, &SequenceTree::SignalMultiSelection, this, &ControlsPanel::SlotMultiSelection);
    connect(m_sequenceTree, &SequenceTree::SignalValidSelection, this, &ControlsPanel::SlotValidSelection);
    connect(m_layerTree, &LayerTree::SignalEmptySelection, this, &ControlsPanel::SlotEmptySelection);
    connect(m_layerTree, &LayerTree::SignalMultiSelection, this, &ControlsPanel::SlotMultiSelection);
    connect(m_layerTree, &LayerTree::SignalValidSelection, this, &ControlsPanel::SlotValidSelection);
    connect(m_layerTree, &LayerTree::SignalSelectionNameChanged, this,
            &ControlsPanel::SlotSelectionNameChanged);
}

ControlsPanel::~ControlsPanel() = default;

QString ControlsPanel::PanelTitle() const {
    return tr("Controls");
}

// The cast is unchecked. It holds because SetCompositionModel gives the layer tree composition
// models only; any other model type put there would make it undefined behaviour. A null model
// stays null.
composition::CompositionModelPtr ControlsPanel::LayerModel() const {
    return std::static_pointer_cast<composition::CompositionModel>(m_layerTree->Model());
}

QList<QAction*> ControlsPanel::SequenceTreeActions() const {
    return m_sequenceTree->actions();
}

// The sequence tree's shortcuts are turned off first whatever the code, and come back only in the
// branch that shows that tree, so no path can leave them live behind another page.
void ControlsPanel::ShowSelection(int code) {
    EnableShortcuts(SequenceTreeActions(), false, m_shortcutOwner);
    switch (code) {
    case SelectionEmpty:
        m_stack->setCurrentWidget(m_emptyPage);
        break;
    case SelectionMultiple:
        m_stack->setCurrentWidget(m_multiplePage);
        break;
    case SelectionSequence:
        if (m_model && m_model->CurrentItem()) {
            m_stack->setCurrentWidget(m_sequenceTree);
            // Showing the tree is not enough: the shortcuts go live only if this panel is also the
            // active one. Otherwise they wait for ActivateShortcuts.
            EnableShortcuts(SequenceTreeActions(), IsActivePanel(), m_shortcutOwner);
        } else {
            // Falls back by calling itself with the empty code, then returns, since the inner call
            // has already refreshed the trail. Code 1002 without a current item thus ends exactly
            // like code 1000.
            ShowSelection(SelectionEmpty);
            return;
        }
        break;
    case SelectionLayer:
        // Without a composite shot the layer tree has nothing to show.
        if (const auto model = LayerModel(); model && model->CurrentLayerItem()) {
            m_stack->setCurrentWidget(m_layerTree);
        } else {
            ShowSelection(SelectionEmpty);
            return;
        }
        break;
    // An unknown code keeps the page as it is, but the shortcuts stay off and the trail is still
    // rebuilt.
    default:
        break;
    }
    RefreshCrumbs();
}

void ControlsPanel::SetCompositionModel(const composition::CompositionModelPtr& model) {
    m_layerTree->SetModel(
        model, Types({1100, 1404, 1500, 1501, 1502, 1503, 1504, 1505, 1506, 1600, 1603, 1700, 1701,
                      1702, 1703, 1704, 1705, 1706, 1707, 1708, 1800, 1801, 1802, 1900, 1901, 2101,
                      2102, 2103, 2104, 2105, 2106, 2107, 2108, 2109, 2110, 2111, 2400, 2401, 2402}),
        common::CommonModel::kDeferredObserver);
    // The page is chosen at once from the new model's current item, without waiting for a signal
    // from the tree. A null model, or one with no current item, ends on the empty page.
    ShowSelection(SelectionLayer);
}

void ControlsPanel::SlotEmptySelection() {
    ShowSelection(SelectionEmpty);
}

void ControlsPanel::SlotMultiSelection() {
    ShowSelection(SelectionMultiple);
}

// Works only as a slot: sender() tells which tree spoke, and a direct call outside a signal
// matches neither and does nothing. A missing timeline kind is an empty optional, which equals no
// kind, so the page then stays too.
void ControlsPanel::SlotValidSelection() {
    const auto project = OpenProject();
    const std::optional<int> kind = MetadataInt(project, MetadataTimelineKind);
    // A selection made in a timeline that is not the current one leaves the panel as it is.
    if (sender() == m_sequenceTree) {
        if (kind == TimelineSequence)
            ShowSelection(SelectionSequence);
    } else if (sender() == m_layerTree) {
        const auto model = LayerModel();
        const auto shot = model ? model->Composition() : nullptr;
        // The kind alone is not enough, as several composite shots may exist: with shot A in the
        // layer tree and B as the current timeline, the IDs differ and the page is kept.
        if (kind == TimelineComposition && shot && MetadataId(project, MetadataTimelineId) == shot->ID())
            ShowSelection(SelectionLayer);
    }
}

void ControlsPanel::SlotSelectionNameChanged() {
    RefreshCrumbs();
}

// Uses m_model and item without checking them; RefreshCrumbs calls it only after it has got an
// item from m_model. A transition is named after its plugin, the other objects after themselves.
QString ControlsPanel::SequenceObjectName(const common::TreeItemPtr& item) const {
    // The clip or transition may be gone by the time the trail is rebuilt: it gets no name then.
    try {
        switch (static_cast<int>(item->ObjectType())) {
        case common::DataTypeVisualObject:
        case common::DataTypeAudioObject:
            if (const auto object = m_model->GetSequenceObject(item->ObjectID()))
                return QString::fromStdWString(object->Name());
            break;
        case common::DataTypeTransition:
            if (const auto transition = m_model->GetTransition(item->ObjectID()))
                if (const auto plugin = transition->Plugin())
                    return QString::fromStdWString(plugin->Name());
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
    }
    return QString();
}

// A tree page whose model has no current item leaves the trail untouched; only the note pages hide
// it.
void ControlsPanel::RefreshCrumbs() {
    QWidget* page = m_stack->currentWidget();
    if (page == m_sequenceTree) {
        const common::TreeItemPtr item = m_model ? m_model->CurrentItem() : nullptr;
        if (item) {
            const auto sequence = m_model->GetEditorSequence();
            m_crumbs->SetCrumbs(
                {sequence ? QString::fromStdWString(sequence->Name()) : QString(), SequenceObjectName(item)});
        }
    } else if (page == m_layerTree) {
        const auto model = LayerModel();
        const common::TreeItemPtr item = model ? model->CurrentLayerItem() : nullptr;
        if (item) {
            const auto shot = model->Composition();
            QString layerName;
            // A failed layer lookup costs only the layer's name: for a shot called "Intro" the
            // trail becomes "Intro" followed by an empty crumb.
            try {
                if (const auto layer = model->GetLayer(item->ObjectID()))
                    layerName = QString::fromStdWString(layer->Name());
            } catch (const std::exception&) {
            }
            m_crumbs->SetCrumbs({shot ? QString::fromStdWString(shot->Name()) : QString(), layerName});
        }
    } else {
        m_crumbs->hide();
    }
}

void ControlsPanel::ShowObject(const kcore::KtID& objectId) {
    const auto model = LayerModel();
    if (m_stack->currentWidget() != m_layerTree || !model)
        return;
    // The model is expanded down to the object first, and the tree widget is asked for its row
    // afterwards. Only a row of kind 1001 is then opened itself; for groups and properties the
    // expansion of the model is all that happens.
    model->ExpandToObject(objectId);
    const common::TreeItemPtr item = model->FindObjectInfo(objectId);
    if (item && item->ItemKind() == kObjectRowKind)
        if (QTreeWidgetItem* row = m_layerTree->TreeWidgetItem(objectId))
            row->setExpanded(true);
}

// Turning on is refused unless the sequence tree is visible, while turning off goes through on any
// page, so leaving the panel cannot strand a live shortcut.
void ControlsPanel::ActivateShortcuts(bool active) {
    if (m_stack->currentWidget() == m_sequenceTree || !active)
        EnableShortcuts(SequenceTreeActions(), active, m_shortcutOwner);
}

// Both trees are told, the hidden one as well, so either has the right state when its page comes
// up. Shortcuts are not touched here.
void ControlsPanel::SetActive(bool active, AbstractPanel*) {
    m_sequenceTree->SetActive(active);
    m_layerTree->SetActive(active);
}

// A composition's name is the first crumb on the layer page, so a rename has to rebuild the trail
// even though the selection has not changed.
void ControlsPanel::OnDataChanged(const common::CommonModel::Notification& notification) {
    if (static_cast<int>(notification.field) == FieldCompositionRenamed)
        RefreshCrumbs();
}

} // namespace oxel::ui
