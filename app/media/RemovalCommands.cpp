/*
 * Takes bin folders and assets out of the project as undoable commands and puts them back on undo.
 * For an asset, MakePlan first collects its clips and layers before any command exists; the
 * private constructor then turns that plan into child commands, and the asset's own Apply drops it
 * from the asset list and its folder. The commands hold pointers to what they remove, so undo
 * returns the same objects. Bin and asset changes are announced through the model, sequence
 * changes through messages to the main window. Apply and Revert mirror each other, so a new step
 * in one needs its counterpart in the other.
 */
#include <media/RemovalCommands.h>

#include <model/AssetFunctors.h>

#include <model/AssetMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/SequenceMetaTypes.h>
#include <model/WindowMessages.h>

#include <project/AbstractPlugin.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/EditorSequence.h>
#include <project/SequenceObjectList.h>

#include <QHash>
#include <QMap>
#include <QSet>

#include <stdexcept>
#include <vector>

namespace oxel::ui::media {

using namespace oxel::ui::common;

namespace {

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// Gives 0 when the model has no document; the messages are then sent with that 0 as their window.
WindowHandle MainWindow(const MediaModelPtr& model) {
    const std::shared_ptr<OxelDocument> document = model->Document();
    return document ? document->GetMainWindowHandle() : 0;
}

DataType ClipCode(const project::SequenceObjectPtr& clip) {
    return DataUtilities::SequenceObjectType(clip->Type());
}

// The folder of the bin with that identifier: the root for a null identifier or the root's own.
project::BinFolderPtr FolderOf(project::BinFolder& root, const kcore::KtID& id, bool& isRoot) {
    // Set before the lookup, so it holds even if no folder is found. The Revert methods use it to
    // choose between clearing the parent ID and storing one. The pointer returned for the root
    // tests true although it owns nothing, so it must not outlive the bin.
    isRoot = id.IsNull() || id == root.ID();
    // The root is no shared folder; an aliasing pointer that owns nothing lets both be handled alike.
    return isRoot ? project::BinFolderPtr(project::BinFolderPtr(), &root) : root.FindFolderByID(id);
}

} // namespace

// --- RemoveFolderCmd -----------------------------------------------------------------------------------

RemoveFolderCmd::RemoveFolderCmd(const MediaModelPtr& model, const kcore::KtID& id)
    : MediaModelCmd(model, ValidatedParent([&] { model->GetBinFolder(id); }, nullptr)),
      m_folder(model->GetBinFolder(id)) {
    // The folder was looked up twice before this point: first inside the base's argument, where an
    // unknown ID throws before the base is constructed, then to fill m_folder. That pointer keeps
    // the folder alive while it is out of the bin.
    setText(tr("Remove Folder ('%1')").arg(Text(m_folder->Name())));
}

RemoveFolderCmd::~RemoveFolderCmd() = default;

project::BinFolderPtr RemoveFolderCmd::ParentFolder(bool& isRoot) const {
    return FolderOf(Root(), m_folder->ParentFolderID(), isRoot);
}

void RemoveFolderCmd::Apply() {
    bool isRoot = false;
    const project::BinFolderPtr parent = ParentFolder(isRoot);
    // False if the parent cannot be found or RemoveFolder reports failure. No notice goes out
    // then, and Revert has nothing to restore.
    m_removed = parent && parent->RemoveFolder(m_folder);
    if (m_removed)
        Model()->NotifyRemoved(DataTypeBinFolder, m_folder->ID(), QVariant());
}

void RemoveFolderCmd::Revert() {
    if (!m_removed)
        return;
    bool isRoot = false;
    const project::BinFolderPtr parent = ParentFolder(isRoot);
    if (!parent)
        return;
    parent->AddFolder(m_folder);
    // A folder directly under the root is stored with a cleared parent ID rather than the root's
    // ID; FolderOf accepts both forms.
    if (isRoot)
        m_folder->ClearParentBinFolder();
    else
        m_folder->SetParentFolderID(parent->ID());
    m_removed = false;
    Model()->NotifyInserted(DataTypeBinFolder, m_folder->ID(), QVariant::fromValue(m_folder));
}

// --- RemoveAssetCmd --------------------------------------------------------------------------------------

struct RemoveAssetCmd::Plan {
    // One clip that uses the asset, with the steps due before its own removal. A null partner or
    // transition means that no such step is needed, or that another clip's entry already has it.
    struct Clip {
        project::SequenceObjectPtr clip;
        project::SequenceObjectPtr partner; // set when this clip's link is to be undone
        project::TransitionPtr incoming;
        project::TransitionPtr outgoing;
    };
    // The layers using the asset within one composite shot, with the model through which they are
    // removed.
    struct Shot {
        CompositionModelPtr model;
        std::vector<project::LayerPtr> layers; // highest index first
    };

    project::AssetPtr asset;
    DataType objectType = DataTypeNone;
    std::vector<Clip> clips;
    // IDs of the layers to be removed across all the shots. The walk finishes this set before the
    // first layer command is built, so each such command is given the full set.
    QSet<kcore::KtID> removedLayers;
    std::vector<Shot> shots;
};

// Everything the removal's children need, looked up and checked before the command exists: a use
// that cannot be taken out refuses the whole removal.
RemoveAssetCmd::Plan RemoveAssetCmd::MakePlan(const MediaModelPtr& model, const kcore::KtID& id) {
    Plan plan;
    // An unknown ID throws here, before anything is planned.
    plan.asset = model->GetAsset(id);
    plan.objectType = DataUtilities::AssetObjectType(static_cast<std::uint32_t>(plan.asset->Type()));
    const project::ProjectPtr project = model->Project();
    const project::AssetList& assets = project->Assets();
    const project::EditorSequencePtr sequence = project->Sequence();

    // Sorts the asset's instances into clip steps and layers. It keeps state between calls because
    // two clips of the same asset may share a link or a transition, which must be taken out once.
    struct RemoveAssetInstanceFunctor {
        Plan& plan;
        const project::AssetList& assets;
        const project::EditorSequencePtr& sequence;
        // Shot ID to layer index to layer. QMap sorts by index, so layers found at 4 and then 1
        // are stored as 1, 4 and read backwards as 4, 1.
        QHash<kcore::KtID, QMap<unsigned, project::LayerPtr>> layerMap;
        // Holds the IDs of partners, not of the clips that planned the unlink. If V and A are
        // linked and both use the asset, visiting V records A; when A is visited it finds its own
        // ID here and plans no second unlink.
        QHash<kcore::KtID, bool> unlinked;
        QHash<kcore::KtID, bool> transitions;

        void operator()(const project::AssetInstanceWeakPtr& entry) {
            // An entry whose instance has already been destroyed is skipped.
            const project::AssetInstancePtr instance = entry.lock();
            if (!instance)
                return;
            switch (instance->AssetInstanceType()) {
            case project::AbstractAssetInstance::VisualObjectInstance:
            case project::AbstractAssetInstance::AudioObjectInstance:
                // A failed cast gives null, which Clip ignores; Layer treats its argument the same
                // way.
                Clip(std::dynamic_pointer_cast<project::AbstractSequenceObject>(instance));
                break;
            case project::AbstractAssetInstance::AssetLayerInstance:
                Layer(std::dynamic_pointer_cast<project::AssetLayer>(instance));
                break;
            default:
                break;
            }
        }

        void Clip(const project::SequenceObjectPtr& clip) {
            if (!clip)
                return;
            // The result is dropped: the call is here so that a type it rejects with an exception
            // stops the removal while there is still nothing to roll back.
            DataUtilities::SequenceObjectType(clip->Type());
            Plan::Clip step;
            step.clip = clip;
            if (!clip->LinkedObjectID().IsNull() && !unlinked.contains(clip->ID()) && sequence) {
                // A partner the sequence no longer holds leaves the stale link as it was stored.
                if (project::SequenceObjectPtr partner = sequence->FindObjectByID(clip->LinkedObjectID())) {
                    step.partner = partner;
                    unlinked.insert(clip->LinkedObjectID(), true);
                }
            }
            // A transition between two clips is the outgoing one of the first and the incoming one
            // of the second. Whichever clip is visited first plans its removal, and the other
            // finds the ID in transitions.
            if (const project::TransitionPtr& in = clip->IncomingTransition();
                in && !transitions.contains(in->ID())) {
                step.incoming = in;
                transitions.insert(in->ID(), true);
            }
            if (const project::TransitionPtr& out = clip->OutgoingTransition();
                out && !transitions.contains(out->ID())) {
                step.outgoing = out;
                transitions.insert(out->ID(), true);
            }
            plan.clips.push_back(step);
        }

        void Layer(const project::AssetLayerPtr& layer) {
            if (!layer)
                return;
            plan.removedLayers.insert(layer->ID());
            // A layer without a parent composition, or whose parent is not a composite shot in the
            // asset list, leaves shot null and is refused below like a layer that its shot does
            // not hold.
            const project::CompositionAssetPtr shot =
                layer->ParentCompositionID().IsNull() ? project::CompositionAssetPtr()
                                                      : std::dynamic_pointer_cast<project::CompositionAsset>(
                                                            assets.GetByID(layer->ParentCompositionID()));
            std::size_t index = 0;
            if (!shot || !shot->Layers().IndexOf(layer, index))
                throw std::logic_error("Index invalid");
            // The index is the layer's place before any removal, which is why the order of removal
            // within a shot matters.
            layerMap[shot->ID()].insert(static_cast<unsigned>(index), layer);
        }
    };

    // The walker refers to plan, assets and sequence by reference, so what it finds goes straight
    // into plan, apart from the layers, which wait in layerMap.
    RemoveAssetInstanceFunctor walk{plan, assets, sequence, {}, {}, {}};
    // A copy: the walk must not see the list change under it.
    const project::AssetInstanceList instances = plan.asset->Instances();
    instances.ForEach([&walk](const project::AssetInstanceWeakPtr& entry) { walk(entry); });
    // QHash has no fixed order, so the shots may come in any order. Only the order of layers
    // within a shot counts.
    for (auto it = walk.layerMap.cbegin(); it != walk.layerMap.cend(); ++it) {
        Plan::Shot shot;
        // Throws when the shot has no model, again before a command exists.
        shot.model = model->GetCompositionModel(it.key());
        const QMap<unsigned, project::LayerPtr>& byIndex = it.value();
        // Highest index first, so that each recorded index still holds when its turn comes.
        for (auto layer = byIndex.cend(); layer != byIndex.cbegin();)
            shot.layers.push_back((--layer).value());
        plan.shots.push_back(std::move(shot));
    }
    // Called for its exception alone: RemoveCompositionModelCmd will ask for the same model, and a
    // failure there would come when child commands had already been built.
    if (plan.asset->Type() == project::AssetType::CompositionAsset)
        model->GetCompositionModel(plan.asset->ID());
    return plan;
}

// The plan is made as an argument of the delegated constructor, so an exception from MakePlan
// leaves no partly built command behind.
RemoveAssetCmd::RemoveAssetCmd(const MediaModelPtr& model, const kcore::KtID& id)
    : RemoveAssetCmd(model, MakePlan(model, id)) {}

// Turns the plan into children. Each is created with this command as its parent, and QUndoCommand
// owns and deletes its children, so the bare new leaks nothing. Redo runs children in order of
// creation and undo in reverse.
RemoveAssetCmd::RemoveAssetCmd(const MediaModelPtr& model, const Plan& plan)
    : MediaModelCmd(model, nullptr), m_asset(plan.asset), m_objectType(plan.objectType) {
    setText(tr("Remove Asset ('%1')").arg(Text(m_asset->Name())));
    // A clip with a partner and two transitions yields four children: unlink, incoming, outgoing,
    // clip. Undo therefore puts the clip back on its track first, then its transitions, and its
    // link last.
    for (const Plan::Clip& step : plan.clips) {
        if (step.partner)
            new UnlinkObjectCmd(model, step.clip, step.partner, this);
        if (step.incoming)
            new RemoveTransitionCmd(model, step.incoming, this);
        if (step.outgoing)
            new RemoveTransitionCmd(model, step.outgoing, this);
        new RemoveObjectCmd(model, step.clip, m_asset, this);
    }
    for (const Plan::Shot& shot : plan.shots)
        for (const project::LayerPtr& layer : shot.layers)
            MakeRemoveLayerCmd(shot.model, layer, plan.removedLayers, this);
    // The type test is what makes the static cast valid here, as it does in Apply and Revert.
    if (m_asset->Type() == project::AssetType::CompositionAsset)
        new RemoveCompositionModelCmd(model, std::static_pointer_cast<project::CompositionAsset>(m_asset),
                                      this);
}

RemoveAssetCmd::~RemoveAssetCmd() = default;

project::BinFolderPtr RemoveAssetCmd::AssetFolder(bool& isRoot) const {
    return FolderOf(Root(), m_asset->ParentFolderID(), isRoot);
}

void RemoveAssetCmd::Apply() {
    bool isRoot = false;
    const project::BinFolderPtr folder = AssetFolder(isRoot);
    std::size_t index = 0;
    // The index is a position in the folder's own list. The project's asset list changes before it
    // is used, the folder's list does not, so it still fits at RemoveAssetAt. If the folder or the
    // entry is missing, the asset list is left alone too.
    m_removed = folder && folder->Assets().Find(FindAssetByIDWeak(m_asset->ID()), index);
    if (!m_removed)
        return;
    project::AssetList& assets = Assets();
    // These are the layers inside the composite shot being removed. Layers elsewhere that use the
    // shot have child commands of their own.
    if (m_asset->Type() == project::AssetType::CompositionAsset)
        std::static_pointer_cast<project::CompositionAsset>(m_asset)->Layers().ForEach(
            DisconnectAssetLayerFunctor(assets));
    // From here m_asset keeps the asset alive for undo.
    assets.Mutate([this](project::AssetPtrList& all) { all.Remove(m_asset); });
    folder->RemoveAssetAt(index);
    Model()->NotifyRemoved(m_objectType, m_asset->ID(), QVariant());
}

void RemoveAssetCmd::Revert() {
    if (!m_removed)
        return;
    bool isRoot = false;
    const project::BinFolderPtr folder = AssetFolder(isRoot);
    if (!folder)
        return;
    project::AssetList& assets = Assets();
    assets.Mutate([this](project::AssetPtrList& all) { all.Append(m_asset); });
    // The folder gets a weak reference, so the asset must also be held elsewhere, which the append
    // above and m_asset ensure.
    folder->AddAsset(std::weak_ptr<project::AbstractAsset>(m_asset));
    if (isRoot)
        m_asset->ClearParentBinFolder();
    else
        m_asset->SetParentFolderID(folder->ID());
    // Runs once the asset is back in the list and its parent is set, the reverse of Apply, which
    // disconnects the layers first.
    if (m_asset->Type() == project::AssetType::CompositionAsset)
        std::static_pointer_cast<project::CompositionAsset>(m_asset)->Layers().ForEach(
            ConnectAssetLayerFunctor(assets));
    m_removed = false;
    Model()->NotifyInserted(m_objectType, m_asset->ID(), QVariant::fromValue(m_asset));
}

// --- RemoveCompositionModelCmd
// -------------------------------------------------------------------------------

RemoveCompositionModelCmd::RemoveCompositionModelCmd(const MediaModelPtr& model,
                                                     const project::CompositionAssetPtr& composition,
                                                     QUndoCommand* parent)
    : RemoveCompositionModelCmd(model, composition, model->GetCompositionModel(composition->ID()), parent) {}

// Takes the model already looked up, so that a missing one throws in the public constructor before
// the base is built.
RemoveCompositionModelCmd::RemoveCompositionModelCmd(const MediaModelPtr& model,
                                                     const project::CompositionAssetPtr& composition,
                                                     const CompositionModelPtr& compositionModel,
                                                     QUndoCommand* parent)
    : MediaModelCmd(model, parent), m_compositionModel(compositionModel) {
    setText(tr("Remove Composite Shot model ('%1')").arg(Text(composition->Name())));
}

RemoveCompositionModelCmd::~RemoveCompositionModelCmd() = default;

// Changes no project data itself; it announces that the shot's model is gone. The command keeps
// the model, so Revert can hand the same one back.
void RemoveCompositionModelCmd::Apply() {
    Model()->NotifyRemoved(DataTypeCompositionModel, CompositionOf(m_compositionModel)->ID(), QVariant());
}

void RemoveCompositionModelCmd::Revert() {
    Model()->NotifyInserted(DataTypeCompositionModel, CompositionOf(m_compositionModel)->ID(),
                            QVariant::fromValue(m_compositionModel));
}

// --- RemoveObjectCmd
// ------------------------------------------------------------------------------------------

RemoveObjectCmd::RemoveObjectCmd(const MediaModelPtr& model, const project::SequenceObjectPtr& object,
                                 const project::AssetPtr& asset, QUndoCommand* parent)
    : MediaModelCmd(model, ValidatedParent(
                               [&] {
                                   // Must run before the member initialisers, which read
                                   // object->StartFrame().
                                   if (!object)
                                       throw std::invalid_argument("Invalid object");
                                   // Checks the clip's type now rather than in the middle of an
                                   // Apply; the code is computed again there.
                                   ClipCode(object);
                               },
                               parent)),
      m_object(object), m_asset(asset), m_startFrame(object->StartFrame()) {
    setText(tr("Remove Sequence Object"));
    // m_track stays null without a sequence or a matching track. Apply and Revert then leave the
    // tracks alone but still update the asset's instances and send the message.
    if (const project::EditorSequencePtr sequence = model->Project()->Sequence())
        m_track = sequence->FindSequenceTrackByID(object->ParentTrackID());
}

RemoveObjectCmd::~RemoveObjectCmd() = default;

void RemoveObjectCmd::Apply() {
    // Computed before the first change, so an exception here would leave the clip in place.
    const DataType code = ClipCode(m_object);
    if (m_track)
        m_track->Objects().Remove(m_object);
    RemoveAssetInstance(m_asset, m_object);
    SendModelChangeMessage(MainWindow(Model()), ModelKindSequence, ModelChangeRemoved, code, &m_object->ID(),
                           nullptr);
    // Cleared after the message, so code that handles it during the call can still read which
    // track the clip was on.
    m_object->ClearParentTrackID();
}

void RemoveObjectCmd::Revert() {
    const DataType code = ClipCode(m_object);
    if (m_track) {
        // The start frame was read when the command was built, so the clip returns to that place.
        m_track->Objects().Insert(m_object, m_startFrame);
        m_object->SetParentTrackID(m_track->ID());
    }
    AddAssetInstance(m_asset, m_object);
    // The message carries the address of this local, which is valid only until the method returns.
    const QVariant value = QVariant::fromValue(m_object);
    SendModelChangeMessage(MainWindow(Model()), ModelKindSequence, ModelChangeInserted, code, &m_object->ID(),
                           &value);
}

// --- RemoveTransitionCmd
// ----------------------------------------------------------------------------------------

RemoveTransitionCmd::RemoveTransitionCmd(const MediaModelPtr& model, const project::TransitionPtr& transition,
                                         QUndoCommand* parent)
    : MediaModelCmd(model, ValidatedParent(
                               [&] {
                                   if (!transition)
                                       throw std::invalid_argument("Invalid object");
                               },
                               parent)),
      m_transition(transition) {
    const std::shared_ptr<project::AbstractPlugin> plugin = transition->Plugin();
    // A transition without a plugin gets the title "Remove Transition ('')".
    setText(tr("Remove Transition ('%1')").arg(plugin ? Text(plugin->Name()) : QString()));
    // Both clips are resolved now because Apply clears their IDs from the transition, and Revert
    // could not find them afterwards. An end that is null or not found is left untouched in both
    // directions.
    if (const project::EditorSequencePtr sequence = model->Project()->Sequence()) {
        if (!transition->FromObject().IsNull())
            m_from = sequence->FindObjectByID(transition->FromObject());
        if (!transition->ToObject().IsNull())
            m_to = sequence->FindObjectByID(transition->ToObject());
    }
}

RemoveTransitionCmd::~RemoveTransitionCmd() = default;

void RemoveTransitionCmd::Apply() {
    // The relation is stored twice, as a clip ID in the transition and as a transition in the
    // clip, so both sides are cleared together.
    if (m_from) {
        m_transition->ClearFromObject();
        m_from->ClearOutgoingTransition();
    }
    if (m_to) {
        m_transition->ClearToObject();
        m_to->ClearIncomingTransition();
    }
    SendModelChangeMessage(MainWindow(Model()), ModelKindSequence, ModelChangeRemoved, m_dataType,
                           &m_transition->ID(), nullptr);
}

// Restores both sides before the message goes out, so a receiver finds the transition connected
// again.
void RemoveTransitionCmd::Revert() {
    if (m_from) {
        m_transition->SetFromObject(m_from->ID());
        m_from->SetOutgoingTransition(m_transition);
    }
    if (m_to) {
        m_transition->SetToObject(m_to->ID());
        m_to->SetIncomingTransition(m_transition);
    }
    const QVariant value = QVariant::fromValue(m_transition);
    SendModelChangeMessage(MainWindow(Model()), ModelKindSequence, ModelChangeInserted, m_dataType,
                           &m_transition->ID(), &value);
}

// --- UnlinkObjectCmd
// --------------------------------------------------------------------------------------------

UnlinkObjectCmd::UnlinkObjectCmd(const MediaModelPtr& model, const project::SequenceObjectPtr& a,
                                 const project::SequenceObjectPtr& b, QUndoCommand* parent)
    : MediaModelCmd(model, ValidatedParent(
                               [&] {
                                   // Checked before the initialisers below call Type() on both
                                   // clips.
                                   if (!a || !b)
                                       throw std::invalid_argument("Invalid object");
                               },
                               parent)),
      m_visual(a->Type() == project::ObjectType_Audio ? b : a),
      m_audio(b->Type() == project::ObjectType_Audio ? b : a) {
    // The order of the arguments does not matter as long as one of them is the audio clip. With a
    // audio and b visual, m_visual becomes b and m_audio becomes a; with a visual and b audio,
    // they become a and b.
    setText(tr("Unlink Visual Objects ('%1') and Audio Object ('%2')")
                .arg(Text(m_visual->Name()), Text(m_audio->Name())));
}

UnlinkObjectCmd::~UnlinkObjectCmd() = default;

// Each clip stores the other's ID, so both links are cleared before either message is sent.
void UnlinkObjectCmd::Apply() {
    m_visual->ClearLinkedObject();
    m_audio->ClearLinkedObject();
    Announce();
}

void UnlinkObjectCmd::Revert() {
    m_visual->SetLinkedObjectID(m_audio->ID());
    m_audio->SetLinkedObjectID(m_visual->ID());
    Announce();
}

// Serves both directions. The two messages name the field that changed, not its new value, so a
// receiver has to read the clip to learn whether it is linked.
void UnlinkObjectCmd::Announce() {
    const WindowHandle window = MainWindow(Model());
    const std::int32_t visualField = DataFieldVisualObjectLink;
    const std::int32_t audioField = DataFieldAudioObjectLink;
    SendModelChangeMessage(window, ModelKindSequence, ModelChangeDataChanged, DataTypeVisualObject,
                           &m_visual->ID(), &visualField);
    SendModelChangeMessage(window, ModelKindSequence, ModelChangeDataChanged, DataTypeAudioObject,
                           &m_audio->ID(), &audioField);
}

} // namespace oxel::ui::media
