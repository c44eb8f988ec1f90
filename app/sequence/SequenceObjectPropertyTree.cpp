/*
 * Shows the focused object of the sequence as a tree of property rows and takes effects dropped
 * onto a clip. A model selection picks the top-level row to show: its rows are added, filled from
 * the model and made current, while the row shown before is hidden. Insertions, removals and data
 * changes of sequence objects are then followed only under top-level rows already built here. A
 * drop takes its own path: the validator judges the row under the cursor and works out an index,
 * and the delegate turns the drop into commands pushed inside a transaction. Rows cannot be made
 * until a model is set.
 */
#include <sequence/SequenceObjectPropertyTree.h>

#include <sequence/EffectCommands.h>
#include <sequence/SequenceActions.h>
#include <sequence/SequenceRowWidgets.h>

#include <kit/ScopeGuards.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/DragMimeType.h>
#include <model/GuardedCall.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/SequenceMetaTypes.h>
#include <propertytree/TreeItemCache.h>
#include <propertytree/TreeItemHelpers.h>

#include <project/AbstractPlugin.h>
#include <project/AudioObject.h>
#include <project/EffectInstance.h>
#include <project/Project.h>
#include <project/Transition.h>
#include <project/VisualObject.h>

#include <QHeaderView>

#include <algorithm>

namespace oxel::ui::sequence {

namespace kind = common::DragKind;
using common::DataType;
using common::DropManager;
using common::TreeItem;
using kcore::KtID;

namespace {

bool Has(const QStringList& formats, std::initializer_list<const char*> kinds) {
    return std::any_of(kinds.begin(), kinds.end(),
                       [&](const char* k) { return formats.contains(common::DragMimeType(k)); });
}

// One matching format is enough, so a drag that carries both kinds passes this test and
// IsAudioDrag alike; the callers ask this one first, and such a drag is then treated as visual.
bool IsVisualDrag(const QStringList& formats) {
    return Has(formats, {kind::VisualEffect, kind::VisualPreset, kind::CompositionVisualEffect});
}

bool IsAudioDrag(const QStringList& formats) {
    return Has(formats, {kind::AudioEffect, kind::AudioPreset, kind::CompositionAudioEffect});
}

// A null effect, or one without a plug-in, counts as not audio. Suits therefore pairs it with a
// picture clip, which is why InsertEffects tests the pointer before it asks.
bool IsAudioEffect(const project::EffectInstancePtr& effect) {
    const project::AbstractPluginPtr plugin = effect ? effect->Plugin() : nullptr;
    return plugin && plugin->Type() == project::AbstractPlugin::TypeAudioEffect;
}

// Whether an effect suits a clip: picture effects go on picture clips, sound effects on sound clips.
bool Suits(const project::EffectInstancePtr& effect, const project::SequenceObjectPtr& clip) {
    return IsAudioEffect(effect) == (clip->Type() == project::ObjectType_Audio);
}

// The effect's place in the clip's list; -1 when the clip does not hold it.
int IndexIn(const project::SequenceObjectPtr& clip, const project::EffectInstancePtr& effect) {
    // IndexOf reports success by its return value and the place through the reference. Only the
    // return value tells a miss from an effect found at place 0, hence the separate -1.
    std::size_t index = 0;
    return clip->Effects().IndexOf(effect, index) ? int(index) : -1;
}

void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

// Decides whether and where a drag may land. It works from the row under the cursor and the
// formats on offer alone, without looking at the dragged effects themselves.
class DropValidator : public DropManager::Validator {
public:
    explicit DropValidator(SequenceObjectPropertyTree* tree) : m_tree(tree) {}

    QStringList AcceptedFormats() override {
        QStringList formats;
        for (const char* k : {kind::VisualEffect, kind::VisualPreset, kind::AudioEffect, kind::AudioPreset,
                              kind::CompositionVisualEffect, kind::CompositionAudioEffect})
            formats << common::DragMimeType(k);
        return formats;
    }

    bool IsValidDrop(DropManager::DropData& data) override {
        // The drop position is global while rows are looked up in viewport coordinates, so it is
        // mapped through the viewport and not through the tree, whose frame and header would shift
        // it.
        const common::TreeItemPtr item =
            m_tree->ObjectAtPoint(m_tree->viewport()->mapFromGlobal(data.GlobalPosition));
        if (!item || item->ObjectType() == common::DataTypeNone)
            return false;
        // Effects belong to the clip, so any row beneath it is a valid place and only the kind of
        // the top-level row counts. A transition at the top matches neither test below and refuses
        // every drop.
        const common::TreeItemPtr top = item->TopLevelItem().lock();
        if (!top)
            return false;
        if (IsVisualDrag(data.Formats))
            return top->ObjectType() == common::DataTypeVisualObject;
        if (IsAudioDrag(data.Formats))
            return top->ObjectType() == common::DataTypeAudioObject;
        return false;
    }

    // Gives the place in the clip's effect list, and 0 for a drag of neither kind. The indicator
    // position is written only when the cursor is over an effect of the dragged kind; the other
    // branches leave it as it came.
    int DropIndex(DropManager::DropData& data) override {
        const QPoint point = m_tree->viewport()->mapFromGlobal(data.GlobalPosition);
        const bool visual = IsVisualDrag(data.Formats);
        if (!visual && !IsAudioDrag(data.Formats))
            return 0;
        const DataType effectType = visual ? common::DataTypeVisualEffect : common::DataTypeAudioEffect;
        const common::TreeItemPtr item = m_tree->ObjectAtPoint(point);
        if (!common::FindAncestorOfType(item, effectType)) {
            // On the clip's own rows the drop goes before its last effect.
            const project::SequenceObjectPtr clip = m_tree->TargetObject(data.GlobalPosition);
            const int count = clip ? int(clip->Effects().Count()) : 0;
            // With three effects this gives 2, with one or none 0, so the result is never
            // negative.
            return count > 0 ? count - 1 : 0;
        }
        int index = 0;
        data.IndicatorPosition = common::DropIndicatorPosition(m_tree, point, {int(effectType)}, &index);
        return index;
    }

    // Effects in a clip are ordered by index and not by time, so there is no frame to work out.
    int DropFrame(DropManager::DropData&) override { return 0; }

private:
    SequenceObjectPropertyTree* m_tree;
};

class DropDelegate : public DropManager::Delegate {
public:
    explicit DropDelegate(SequenceObjectPropertyTree* tree) : m_tree(tree) {}

    // The objects arrive grouped by data type. Both groups are given the same index, as
    // InsertEffects then keeps only those that suit the clip under the cursor.
    void Insert(const QHash<int, QList<QVariant>>& objects, const DropManager::DropData& data) override {
        for (int type : {int(common::DataTypeVisualEffect), int(common::DataTypeAudioEffect)})
            if (objects.contains(type))
                InsertEffects(objects.value(type), data.GlobalPosition, data.DropIndex);
    }

    // Reorders effects within the clip under the cursor. IndexIn has to find each one there, so a
    // single effect from another clip, or one no longer cached, ends the whole move before any
    // command is pushed.
    void Move(const QHash<int, QList<KtID>>& ids, const DropManager::DropData& data) override {
        const SequenceModelPtr model = m_tree->SequenceModelOf();
        const project::SequenceObjectPtr target = m_tree->TargetObject(data.GlobalPosition);
        if (!model || !target)
            return;
        // Every effect, of either kind, is checked before anything moves: a drop that cannot be
        // done whole is not done at all.
        std::vector<std::vector<project::EffectInstancePtr>> kinds;
        for (int type : {int(common::DataTypeVisualEffect), int(common::DataTypeAudioEffect)}) {
            std::vector<project::EffectInstancePtr> effects;
            for (const KtID& id : ids.value(type)) {
                // GetEffect throws for an identifier that is not cached, so the cache is asked
                // first.
                const project::EffectInstancePtr effect =
                    model->ObjectCache().Contains(id) ? model->GetEffect(id) : nullptr;
                if (!effect || IndexIn(target, effect) < 0)
                    return;
                effects.push_back(effect);
            }
            if (!effects.empty())
                kinds.push_back(std::move(effects));
        }
        for (const std::vector<project::EffectInstancePtr>& effects : kinds) {
            common::ScopedTransaction transaction(QObject::tr("Move Effect(s)"));
            int moved = 0;
            const int count = int(target->Effects().Count());
            for (const project::EffectInstancePtr& effect : effects) {
                // The place is looked up again for each effect because the moves already pushed
                // may have shifted it.
                const int from = IndexIn(target, effect);
                int to = 0;
                if (from < data.DropIndex) {
                    // Taking the effect out from before the drop point closes the gap and moves
                    // that point down by one. In A B C D with drop index 3, A goes to 2, giving B
                    // C A D; B, now at 0, also goes to 2, giving C A B D, so the dragged order is
                    // kept.
                    to = std::clamp(data.DropIndex - 1, 0, count);
                } else {
                    // Effects from behind the drop point do not shift it, so they line up after
                    // one another. In A B C D with drop index 1, C goes to 1 and D to 2, giving A
                    // C D B. Only these effects advance the counter.
                    to = data.DropIndex + moved;
                    ++moved;
                }
                if (to != from)
                    Push(new MoveEffectCmd(model, effect, target, to));
            }
        }
    }

    // Unlike Move, this accepts effects from any clip and passes over those no longer cached, so
    // the rest are still copied. Each kind that has effects left gets its own transaction.
    void Copy(const QHash<int, QList<KtID>>& ids, const DropManager::DropData& data) override {
        const SequenceModelPtr model = m_tree->SequenceModelOf();
        const project::SequenceObjectPtr target = m_tree->TargetObject(data.GlobalPosition);
        if (!model || !target)
            return;
        for (int type : {int(common::DataTypeVisualEffect), int(common::DataTypeAudioEffect)}) {
            std::vector<project::EffectInstancePtr> effects;
            for (const KtID& id : ids.value(type))
                if (model->ObjectCache().Contains(id))
                    if (const project::EffectInstancePtr effect = model->GetEffect(id))
                        effects.push_back(effect);
            if (effects.empty())
                continue;
            common::ScopedTransaction transaction(QObject::tr("Copy Effect(s)"));
            int n = 0;
            // Each copy is a new instance, so the source clip keeps its own. The growing index
            // keeps their order: three effects dropped at 2 go to 2, 3 and 4.
            for (const project::EffectInstancePtr& effect : effects)
                Push(new InsertEffectCmd(model, target, project::EffectInstance::Copy(effect),
                                         data.DropIndex + n++));
        }
    }

private:
    // Puts the effects into the clip under the cursor and, when that clip is part of the
    // selection, gives copies to the other selected clips as well. Nothing is pushed, and no
    // transaction is opened, when no effect suits the target.
    void InsertEffects(const QList<QVariant>& instances, const QPoint& global, int index) {
        const SequenceModelPtr model = m_tree->SequenceModelOf();
        const project::SequenceObjectPtr target = m_tree->TargetObject(global);
        if (!model || !target)
            return;
        // Only the effects of the clip's kind go into it: a preset may carry both kinds.
        std::vector<project::EffectInstancePtr> effects;
        for (const QVariant& value : instances)
            if (const auto effect = value.value<project::EffectInstancePtr>();
                effect && Suits(effect, target))
                effects.push_back(effect);
        if (effects.empty())
            return;
        common::ScopedTransaction transaction(QObject::tr("Insert Effects(s)"));
        int at = index;
        for (const project::EffectInstancePtr& effect : effects)
            Push(new InsertEffectCmd(model, target, effect, at++));
        QList<KtID> selected =
            model->SelectedIds({common::DataTypeVisualObject, common::DataTypeAudioObject});
        // removeAll returns how many entries it took out. Zero means the target is not selected,
        // so the selection has nothing to do with this drop; otherwise the target is now off the
        // list and does not receive the effects twice.
        if (!selected.removeAll(target->ID()))
            return;
        for (const KtID& id : selected) {
            if (!model->ContainsObject(id))
                continue;
            const project::SequenceObjectPtr clip = model->GetSequenceObject(id);
            // The target took the instances themselves, so every further clip needs copies of its
            // own. Suits is asked again because the selection may mix picture and sound clips, and
            // the count is read anew for each push so that each copy goes behind the one before: a
            // clip with two effects is given 2, then 3. The transaction opened above spans these
            // pushes too.
            for (const project::EffectInstancePtr& effect : effects)
                if (Suits(effect, clip))
                    Push(new InsertEffectCmd(model, clip, project::EffectInstance::Copy(effect),
                                             int(clip->Effects().Count())));
        }
    }

    SequenceObjectPropertyTree* m_tree;
};

// Calls visit with the flyweight part of a row widget made for an object of that type.
template <typename Visit> void VisitFlyweight(QObject* widget, int type, Visit&& visit) {
    const auto as = [&](auto* flyweight) {
        if (flyweight)
            visit(*flyweight);
    };
    switch (type) {
    case common::DataTypeVisualObject:
        as(dynamic_cast<SequenceFlyweight<project::VisualObject>*>(widget));
        break;
    case common::DataTypeAudioObject:
        as(dynamic_cast<SequenceFlyweight<project::AudioObject>*>(widget));
        break;
    case common::DataTypeTransition:
        as(dynamic_cast<SequenceFlyweight<project::Transition>*>(widget));
        break;
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        as(dynamic_cast<SequenceFlyweight<project::EffectInstance>*>(widget));
        break;
    default:
        break;
    }
}

// These are the types VisitFlyweight can handle; a type added to one switch needs its case in the
// other.
bool IsOwnerOfRows(int type) {
    switch (type) {
    case common::DataTypeVisualObject:
    case common::DataTypeAudioObject:
    case common::DataTypeTransition:
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        return true;
    default:
        return false;
    }
}

} // namespace

// The validator and the delegate are made while the tree is still under construction, so their
// constructors may only store the pointer and must not call into the tree.
struct SequenceObjectPropertyTree::Private {
    explicit Private(SequenceObjectPropertyTree* tree) : validator(tree), delegate(tree) {}

    DropValidator validator;
    DropDelegate delegate;
    DropManager* dropManager = nullptr;
};

SequenceObjectPropertyTree::SequenceObjectPropertyTree(const KtID& owner, QWidget* parent)
    : ModelPropertyTree(ControlsMode, owner, parent), m_d(std::make_unique<Private>(this)), m_owner(owner) {
    m_d->dropManager = new DropManager(owner, &m_d->validator, &m_d->delegate, this);
    setIndentation(0);
    // The order of the effect rows stands for the order of the effects in the clip, which drop
    // indexes count by; sorted rows would no longer match it.
    setSortingEnabled(false);
    setDragEnabled(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMinimumSize(200, 20);
    // Qt delivers a scroll area's mouse and drag events to its viewport, so a filter on the tree
    // itself would not see them.
    viewport()->installEventFilter(m_d->dropManager);
    ShowDropIndicatorOf(m_d->dropManager);
}

SequenceObjectPropertyTree::~SequenceObjectPropertyTree() {
    if (const SequenceModelPtr model = SequenceModelOf())
        model->RemoveObserver(this);
}

DropManager* SequenceObjectPropertyTree::GetDropManager() const {
    return m_d->dropManager;
}

DropManager::Validator* SequenceObjectPropertyTree::GetDropValidator() const {
    return &m_d->validator;
}

DropManager::Delegate* SequenceObjectPropertyTree::GetDropDelegate() const {
    return &m_d->delegate;
}

SequenceModelPtr SequenceObjectPropertyTree::SequenceModelOf() const {
    return TypedModel();
}

common::TreeItemPtr SequenceObjectPropertyTree::ObjectAtPoint(const QPoint& viewportPoint) const {
    return CachedItemAt(viewportPoint);
}

// Gives the clip that owns the row at a global point, whichever of its rows was hit. The result is
// null for empty space, for a top-level row that is not a clip, and for a clip the model no longer
// holds; the last test also keeps GetSequenceObject from throwing.
project::SequenceObjectPtr SequenceObjectPropertyTree::TargetObject(const QPoint& globalPoint) const {
    const SequenceModelPtr model = SequenceModelOf();
    const common::TreeItemPtr item = ObjectAtPoint(viewport()->mapFromGlobal(globalPoint));
    if (!item || item->ObjectType() == common::DataTypeNone)
        return nullptr;
    const common::TreeItemPtr top = item->TopLevelItem().lock();
    if (!top ||
        (top->ObjectType() != common::DataTypeVisualObject &&
         top->ObjectType() != common::DataTypeAudioObject) ||
        !model->ContainsObject(top->ObjectID()))
        return nullptr;
    return model->GetSequenceObject(top->ObjectID());
}

// Leads from any cached identifier to its top-level row, and gives it only if this tree has built
// it. The notification handlers use this as their gate. It covers hidden clips as well as the
// current one, so their rows stay up to date for when they are shown again.
common::TreeItemPtr SequenceObjectPropertyTree::HeldTopLevel(const KtID& id) const {
    const SequenceModelPtr model = SequenceModelOf();
    if (!model || !model->ObjectCache().Contains(id))
        return nullptr;
    const common::TreeItemPtr item = model->FindCachedObject(id);
    const common::TreeItemPtr top = item ? item->TopLevelItem().lock() : nullptr;
    return top && BuiltObjectItems().contains(top) ? top : nullptr;
}

void SequenceObjectPropertyTree::ApplyColorDepth() {
    const SequenceModelPtr model = SequenceModelOf();
    if (const project::ProjectPtr project = model ? model->GetProject() : nullptr)
        SetColorBitDepth(project->Settings().ColorBitDepth());
}

// --- model and selection -----------------------------------------------------------------------

void SequenceObjectPropertyTree::OnModelChanged(const SequenceModelPtr& oldModel,
                                                const SequenceModelPtr& newModel) {
    common::GuardedCall("Clip property tree model change", [&] {
        if (!newModel)
            return;
        // The actions are made once, on the first model. Qt runs the filter installed last first,
        // so they see viewport events before the drop manager from the constructor does.
        if (!oldModel && m_actions == nullptr) {
            m_actions = new SequenceActions(newModel, this, nullptr, nullptr, m_owner, this);
            viewport()->installEventFilter(m_actions);
            connect(m_actions, &SequenceActions::SignalRenameAction, this, &PropertyTree::SlotRenameAction);
        }
        m_d->dropManager->SetDropTarget(newModel->GetDocument());
        if (!newModel->CurrentItem())
            emit SignalEmptySelection();
        else
            OnSelectionChanged(newModel->Selection());
    });
}

void SequenceObjectPropertyTree::OnSelectionChanged(const DataRecord& record) {
    common::ObserverBlocker blocker(*this);
    common::GuardedCall("Clip property tree selection", [&] {
        const SequenceModelPtr model = SequenceModelOf();
        ApplyModelSelection(record.selection, record.type, record.id);
        // The highlight goes by owner: several selected rows of one object add one entry to the
        // set, and identifiers without a cached row add none.
        QSet<KtID> owners;
        for (auto it = record.selection.cbegin(); it != record.selection.cend(); ++it)
            for (const KtID& id : it.value())
                if (model->ObjectCache().Contains(id))
                    owners.insert(model->FindCachedObject(id)->OwnerID());
        UpdateOwnerHighlight(owners);
    });
}

// Switches the tree to the top-level row of the focused object. Without a focus, or when the
// focused object has no cached row, it returns early and leaves the present rows as they are.
void SequenceObjectPropertyTree::ModelSelectionChanged(const Selection& selection, DataType type,
                                                       const KtID& id) {
    const SequenceModelPtr model = SequenceModelOf();
    if (!model)
        return;
    const std::optional<Focus> focus = SelectionFocus(selection, type, id);
    if (!focus)
        return;
    const KtID& chosen = focus->id;
    const common::TreeItemPtr item =
        model->ObjectCache().Contains(chosen) ? model->FindCachedObject(chosen) : nullptr;
    const common::TreeItemPtr top = item ? item->TopLevelItem().lock() : nullptr;
    if (!top)
        return;
    if (const common::TreeItemPtr shown = CurrentObjectItem()) {
        // Focus moved within the object already shown, for example from a clip to one of its
        // effects, so nothing is rebuilt; the signal is still sent.
        if (shown == top) {
            emit SignalValidSelection();
            return;
        }
        SetSubtreeVisible(shown, false);
    }
    // The rows must exist before they can be filled, as RefreshItem reaches only widgets that are
    // already there.
    AddItem(top);
    ApplyColorDepth();
    RefreshItem(top);
    SetCurrentObjectItem(top);
    emit SignalValidSelection();
}

void SequenceObjectPropertyTree::SelectionChanged() {
    if (const SequenceModelPtr model = SequenceModelOf())
        PublishRowSelection(*model, *this);
}

// --- rows --------------------------------------------------------------------------------------

common::PropertyTreeWidget* SequenceObjectPropertyTree::CreateRowWidget(const common::TreeItemPtr& item,
                                                                        QTreeWidgetItem* row, QWidget*) {
    const SequenceModelPtr model = SequenceModelOf();
    if (!model || !item)
        return nullptr;
    const int mode = TreeMode();
    const int type = item->ObjectType();
    common::PropertyTreeWidget* widget = nullptr;
    common::GuardedCall("Clip property row", [&] {
        switch (type) {
        case common::DataTypeLayerPropertiesGroup:
        case common::DataTypePropertyGroup:
        case common::DataTypeTransition:
            widget = new common::PropertyTreeWidget(item, row, mode);
            break;
        case common::DataTypeEffectsGroup:
            widget = new EffectGroupWidget(model, item, row, mode);
            break;
        case common::DataTypeVisualEffect:
        case common::DataTypeAudioEffect:
            widget = new SequenceObjectPropertyTreeEffectWidget(model, item, row, mode);
            break;
        case common::DataTypeFieldRow:
        case common::DataTypePropertyRow: {
            // A control row edits its owner's data, so without a cached owner no widget is made
            // and the caller gets null. The check also comes first because the owner is
            // dereferenced right after it.
            if (!model->ObjectCache().Contains(item->OwnerID()))
                break;
            const common::TreeItemPtr owner = model->FindCachedObject(item->OwnerID());
            const KtID& ownerId = owner->ObjectID();
            switch (owner->ObjectType()) {
            case common::DataTypeVisualObject:
                // The static casts here and in the audio case rest on the owner's row type, which
                // the case label has just established; a new case must keep cast and type in step.
                widget = new VisualObjectControlRow(
                    owner->ObjectType(),
                    std::static_pointer_cast<project::VisualObject>(model->GetSequenceObject(ownerId)), item,
                    model, row);
                break;
            case common::DataTypeAudioObject:
                widget = new AudioObjectControlRow(
                    owner->ObjectType(),
                    std::static_pointer_cast<project::AudioObject>(model->GetSequenceObject(ownerId)), item,
                    model, row);
                break;
            case common::DataTypeTransition:
                widget = new TransitionControlRow(owner->ObjectType(), model->GetTransition(ownerId), item,
                                                  model, row);
                break;
            case common::DataTypeVisualEffect:
            case common::DataTypeAudioEffect:
                widget =
                    new EffectControlRow(owner->ObjectType(), model->GetEffect(ownerId), item, model, row);
                break;
            default:
                return;
            }
            // The model sends such a control its data on request.
            if (item->ControlType() == TreeItem::ControlHistogramLevels)
                model->NotifyPropertyChanged(owner->ObjectType(), ownerId, item->Key(), KtID(),
                                             common::DataFieldPluginUIAnnounce, 1);
            break;
        }
        default:
            break;
        }
    });
    if (widget == nullptr)
        return nullptr;
    // The actions exist only once a first model has been set, and not every row has a reset
    // button, so both are tested before connecting.
    if (widget->ResetButton() != nullptr && m_actions != nullptr)
        connect(widget, &common::PropertyTreeWidget::SignalResetGroup, m_actions,
                &SequenceActions::SlotResetAction);
    ShowRowSelected(row, item, *model);
    return widget;
}

// Reloads a row and everything beneath it. Effect rows are reached through their row widget, field
// and property rows through their value cell by the owner's type. Other rows, such as groups, are
// not refreshed themselves but still lead on to their children.
void SequenceObjectPropertyTree::RefreshItem(const common::TreeItemPtr& item) {
    const SequenceModelPtr model = SequenceModelOf();
    if (!item || !model)
        return;
    const int type = item->ObjectType();
    if (type == common::DataTypeVisualEffect || type == common::DataTypeAudioEffect) {
        if (QWidget* widget = RowWidget(item->ObjectID(), 0))
            VisitFlyweight(widget, type, [](auto& flyweight) { flyweight.RefreshAll(); });
    } else if (type == common::DataTypeFieldRow || type == common::DataTypePropertyRow) {
        const common::TreeItemPtr owner = model->ObjectCache().Contains(item->OwnerID())
                                              ? model->FindCachedObject(item->OwnerID())
                                              : nullptr;
        if (owner && IsOwnerOfRows(owner->ObjectType()))
            if (QWidget* cell = ValueWidget(item->ObjectID()))
                VisitFlyweight(cell, owner->ObjectType(), [](auto& flyweight) { flyweight.RefreshAll(); });
    }
    for (const common::TreeItemPtr& child : item->Children())
        RefreshItem(child);
}

// --- notifications -----------------------------------------------------------------------------

void SequenceObjectPropertyTree::OnInserted(const Notification& n) {
    common::GuardedCall("Clip property tree insertion", [&] {
        if (!CurrentObjectItem())
            return;
        // An object inserted under a top-level row that was never built here is skipped; its rows
        // are made when a selection first brings that row up.
        const common::TreeItemPtr top = HeldTopLevel(n.id);
        if (!top)
            return;
        common::ObserverBlocker blocker(*this);
        common::UpdatesBlocker updates(this);
        AddItem(top);
        ApplyColorDepth();
        RefreshItem(CurrentObjectItem());
    });
}

void SequenceObjectPropertyTree::OnRemoved(const Notification& n) {
    common::GuardedCall("Clip property tree removal", [&] {
        const SequenceModelPtr model = SequenceModelOf();
        // The removed object must still be cached at this point: once its row has left the cache
        // the look-up gives null and its rows would stay in the tree.
        const common::TreeItemPtr top = HeldTopLevel(n.id);
        if (!top)
            return;
        common::ObserverBlocker blocker(*this);
        common::UpdatesBlocker updates(this);
        const common::TreeItemPtr item = model->FindCachedObject(n.id);
        // Compared before RemoveItem, while the current item is still set. Removing an effect
        // leaves its clip current; removing the shown object itself, or the last one built,
        // empties the panel.
        const bool shown = item == CurrentObjectItem();
        RemoveItem(item);
        if (shown || BuiltObjectItems().isEmpty()) {
            ClearCurrentObjectItem();
            emit SignalEmptySelection();
        }
    });
}

void SequenceObjectPropertyTree::OnDataChanged(const Notification& n) {
    common::GuardedCall("Clip property tree data change", [&] {
        const SequenceModelPtr model = SequenceModelOf();
        if (!CurrentObjectItem())
            return;
        // A project has no row in this tree, so its changes pass the gate by type; any other
        // change needs a built top-level row.
        if (n.type != common::DataTypeProject && !HeldTopLevel(n.id))
            return;
        if (n.field == common::DataFieldRowVisible) {
            const common::TreeItemPtr item = model->FindCachedObject(n.id);
            UpdateRowVisibility(item, item->IsVisible());
            return;
        }
        if (n.field == common::DataFieldRowModified) { // the row's reset state
            if (auto* widget = qobject_cast<common::PropertyTreeWidget*>(RowWidget(n.id, 0)))
                if (widget->ResetButton() != nullptr)
                    widget->UpdateResetButton();
            return;
        }
        common::ObserverBlocker blocker(*this);
        switch (n.type) {
        case common::DataTypeProject:
            if (n.field == common::DataFieldProjectColorBitDepth)
                ApplyColorDepth();
            break;
        case common::DataTypeVisualObject:
        case common::DataTypeAudioObject:
            if (QWidget* widget = RowWidget(n.id, 0))
                VisitFlyweight(widget, n.type, [&](auto& flyweight) { flyweight.RefreshField(n.field); });
            // One field may be shown by several rows, and the clip's own row widget may depend on
            // it too, so both are refreshed.
            for (const common::TreeItemPtr& row : model->FieldItems(n.id, n.field))
                if (QWidget* cell = ValueWidget(row->ObjectID()))
                    VisitFlyweight(cell, n.type, [&](auto& flyweight) { flyweight.RefreshField(n.field); });
            break;
        case common::DataTypeVisualEffect:
        case common::DataTypeAudioEffect:
            // A changed index alters only the place of the effect's row, so the row is moved and
            // its contents are left alone.
            if (n.field == common::DataFieldEffectIndex)
                MoveItem(model->FindCachedObject(n.id));
            else if (QWidget* widget = RowWidget(n.id, 0))
                VisitFlyweight(widget, n.type, [&](auto& flyweight) { flyweight.RefreshField(n.field); });
            break;
        default:
            break;
        }
    });
}

void SequenceObjectPropertyTree::OnPropertyChanged(const Notification& n) {
    common::ObserverBlocker blocker(*this);
    common::GuardedCall("Clip property tree property change", [&] {
        const SequenceModelPtr model = SequenceModelOf();
        // Values sent for a plug-in's own control go straight to the histogram control. Only the
        // live value also refreshes the row; a stored value ends here.
        if (n.field == common::DataFieldPluginUIValue || n.field == common::DataFieldPluginUIStoredValue) {
            const common::TreeItemPtr item = model->PropertyItem(n.id, n.key);
            SetHistogramControlValue(item, n.field, n.value);
            if (n.field == common::DataFieldPluginUIValue)
                RefreshItem(item);
            return;
        }
        if (!IsOwnerOfRows(n.type))
            return;
        // There is no check for a built top-level row here; property rows without a value cell in
        // this tree are simply passed over.
        for (const common::TreeItemPtr& item : model->PropertyItems(n.id, n.key))
            if (QWidget* cell = ValueWidget(item->ObjectID()))
                VisitFlyweight(cell, n.type, [&](auto& flyweight) { flyweight.RefreshProperty(n.key, 0); });
    });
}

} // namespace oxel::ui::sequence
