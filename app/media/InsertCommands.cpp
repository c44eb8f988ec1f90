/*
 * Puts assets, layers and composite shot models into the project as undoable commands, and takes
 * them out again. Constructors check their input and keep shared pointers to the objects, so an
 * object survives while it is undone and the same one returns on redo. Apply changes the project
 * first and then notifies a model; Revert undoes this and announces the removal. Pasting takes two
 * stages: InsertMultipleAssetsCmd inserts assets with their layers unconnected, and
 * ConnectAssetLayersCmd links the layers once the assets are in the list.
 */
#include <media/InsertCommands.h>

#include <model/AssetFunctors.h>

#include <model/AssetMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/ObjectTypeCodes.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>

#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace oxel::ui::media {

using namespace oxel::ui::common;

namespace {

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

DataType AssetCode(const project::AssetPtr& asset) {
    return DataUtilities::AssetObjectType(static_cast<std::uint32_t>(asset->Type()));
}

DataType LayerCode(const project::LayerPtr& layer) {
    return DataUtilities::LayerObjectType(static_cast<std::uint32_t>(layer->Type()));
}

// Gives null both for an unknown ID and for an asset that is not a composite shot; callers treat
// the two alike.
project::CompositionAssetPtr CompositionById(const project::AssetList& assets, const kcore::KtID& id) {
    return std::dynamic_pointer_cast<project::CompositionAsset>(assets.GetByID(id));
}

} // namespace

// --- InsertAssetCmd --------------------------------------------------------------------------------

void InsertAssetCmd::Validate(const MediaModelPtr& model, const project::AssetPtr& asset) {
    if (!model || !asset)
        throw std::invalid_argument("Invalid object");
    // The result is dropped; the call matters here only if the lookup throws for the asset's type.
    AssetCode(asset);
    // Both the project's list and the model are searched, so an ID known to just one of them is
    // refused as well.
    if (model->Project()->Assets().GetByID(asset->ID()) || model->FindAsset(asset->ID()))
        throw std::domain_error("Asset already exists");
    if (asset->Type() == project::AssetType::CompositionAsset && model->FindCompositionModel(asset->ID()))
        throw std::domain_error("Comp model already exists");
}

InsertAssetCmd::InsertAssetCmd(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                               const project::AssetPtr& asset, int flags, QUndoCommand* parent)
    : MediaModelCmd(model, ValidatedParent([&] { Validate(model, asset); }, parent)), m_folder(folder),
      m_asset(asset), m_objectType(AssetCode(asset)), m_flags(flags) {
    // The name can be read here because Validate has already refused a null asset. It runs while
    // the base's arguments are prepared: a QUndoCommand enters its parent's child list on
    // construction and does not leave it on destruction, so a later throw would leave the parent a
    // dangling pointer.
    setText(tr("Insert Asset ('%1')").arg(Text(asset->Name())));
    if (asset->Type() == project::AssetType::CompositionAsset)
        new InsertCompositionModelCmd(model, std::static_pointer_cast<project::CompositionAsset>(asset),
                                      this);
}

InsertAssetCmd::~InsertAssetCmd() = default;

void InsertAssetCmd::Apply() {
    project::AssetList& assets = Assets();
    // The asset joins the list before its layers are connected, since the functor works on that
    // list. The folder gets only a weak pointer; the list and this command hold the shared ones. A
    // null folder means the root.
    assets.Mutate([this](project::AssetPtrList& all) { all.Append(m_asset); });
    FolderOrRoot(m_folder).AddAsset(std::weak_ptr<project::AbstractAsset>(m_asset));
    if (m_folder)
        m_asset->SetParentFolderID(m_folder->ID());
    else
        m_asset->ClearParentBinFolder();
    if (!(m_flags & kInsertKeepLayersUnconnected) && m_asset->Type() == project::AssetType::CompositionAsset)
        std::static_pointer_cast<project::CompositionAsset>(m_asset)->Layers().ForEach(
            ConnectAssetLayerFunctor(assets));
    // Comes last, so that observers find the asset in its folder and, unless the flag forbids it,
    // with its layers connected.
    Model()->NotifyInserted(m_objectType, m_asset->ID(), QVariant::fromValue(m_asset));
}

void InsertAssetCmd::Revert() {
    project::BinFolder& folder = FolderOrRoot(m_folder);
    std::size_t index = 0;
    // An asset that is no longer in its folder ends the undo here, with the list unchanged and no
    // notification sent.
    if (!folder.Assets().Find(FindAssetByIDWeak(m_asset->ID()), index))
        return;
    project::AssetList& assets = Assets();
    if (!(m_flags & kInsertKeepLayersUnconnected) && m_asset->Type() == project::AssetType::CompositionAsset)
        std::static_pointer_cast<project::CompositionAsset>(m_asset)->Layers().ForEach(
            DisconnectAssetLayerFunctor(assets));
    assets.Mutate([this](project::AssetPtrList& all) { all.Remove(m_asset); });
    // The index found above is still right, because the steps between do not touch the folder's
    // own list.
    folder.RemoveAssetAt(index);
    Model()->NotifyRemoved(m_objectType, m_asset->ID(), QVariant());
}

// --- InsertMultipleAssetsCmd -------------------------------------------------------------------------

namespace {

// Validate compares with the project only, where none of the new assets is present yet. Two pasted
// assets sharing an ID would both pass it, so the set refuses the second. All are checked before
// the first child command is made.
void ValidateAll(const MediaModelPtr& model, const std::vector<project::AssetPtr>& assets) {
    QSet<kcore::KtID> seen;
    for (const project::AssetPtr& asset : assets) {
        InsertAssetCmd::Validate(model, asset);
        if (seen.contains(asset->ID()))
            throw std::domain_error("Asset already exists");
        seen.insert(asset->ID());
    }
}

} // namespace

InsertMultipleAssetsCmd::InsertMultipleAssetsCmd(const MediaModelPtr& model,
                                                 const project::BinFolderPtr& folder,
                                                 const std::vector<project::AssetPtr>& assets)
    : MediaModelCmd(model, ValidatedParent([&] { ValidateAll(model, assets); }, nullptr)) {
    // An empty list leaves the command without a text and without children.
    if (assets.size() == 1)
        setText(tr("Paste 1 Asset"));
    else if (assets.size() > 1)
        setText(tr("Paste %1 Assets").arg(assets.size()));
    // The children belong to this command, which deletes them. Their layers stay unconnected
    // because a pasted shot may use an asset that comes later in the same list.
    for (const project::AssetPtr& asset : assets)
        new InsertAssetCmd(model, folder, asset, kInsertKeepLayersUnconnected, this);
}

InsertMultipleAssetsCmd::~InsertMultipleAssetsCmd() = default;

// --- InsertLayerCmd ------------------------------------------------------------------------------------

CompositionModelPtr InsertLayerCmd::Validate(const MediaModelPtr& model, const project::LayerPtr& layer,
                                             const kcore::KtID& composition, int index) {
    if (!model || !layer)
        throw std::invalid_argument("Invalid object");
    CompositionModelPtr compositionModel = model->GetCompositionModel(composition);
    LayerCode(layer);
    // The index may equal the layer count, which appends: with three layers, 0 to 3 are valid. A
    // shot that is not in the project yet has no count to compare with, so its index goes
    // unchecked here and Apply limits it.
    if (const project::CompositionAssetPtr shot = CompositionById(model->Project()->Assets(), composition))
        if (index < 0 || static_cast<std::size_t>(index) > shot->Layers().Count())
            throw std::logic_error("Index invalid");
    return compositionModel;
}

InsertLayerCmd::InsertLayerCmd(const MediaModelPtr& model, const project::LayerPtr& layer,
                               const kcore::KtID& composition, int index, QUndoCommand* parent)
    : InsertLayerCmd(model, layer, composition, index, Validate(model, layer, composition, index), parent) {}

InsertLayerCmd::InsertLayerCmd(const MediaModelPtr& model, const project::LayerPtr& layer,
                               const kcore::KtID& composition, int index,
                               const CompositionModelPtr& compositionModel, QUndoCommand* parent)
    : MediaModelCmd(model, parent), m_layer(layer), m_composition(composition), m_index(index),
      m_compositionModel(compositionModel) {
    // The public constructor runs Validate as an argument of this one, so a refused layer throws
    // before the command is attached to its parent.
    setText(tr("Insert Layer ('%1')").arg(Text(layer->Name())));
}

InsertLayerCmd::~InsertLayerCmd() = default;

void InsertLayerCmd::Apply() {
    project::AssetList& assets = Assets();
    const project::CompositionAssetPtr shot = CompositionById(assets, m_composition);
    if (!shot)
        return;
    // The layer count may differ from the one at construction, so the index is cut to the end: 5
    // in a shot of three layers inserts at 3.
    shot->InsertLayer(std::min(static_cast<std::size_t>(m_index), shot->Layers().Count()), m_layer);
    m_layer->SetParentComposition(shot);
    const ConnectAssetLayerFunctor connect(assets);
    connect(m_layer);
    NotificationsOf(m_compositionModel)
        ->NotifyInserted(LayerCode(m_layer), m_layer->ID(), QVariant::fromValue(m_layer));
}

void InsertLayerCmd::Revert() {
    project::AssetList& assets = Assets();
    // The shot is found through the parent that Apply set on the layer, not through m_composition,
    // so that link must still be in place here.
    const project::CompositionAssetPtr shot = CompositionById(assets, m_layer->ParentCompositionID());
    if (!shot)
        return;
    shot->RemoveLayer(m_layer);
    const DisconnectAssetLayerFunctor disconnect(assets);
    disconnect(m_layer);
    // The layer travels with its removal: the composite shot's model withdraws its rows from it.
    NotificationsOf(m_compositionModel)
        ->NotifyRemoved(LayerCode(m_layer), m_layer->ID(), QVariant::fromValue(m_layer));
    // Last, so that observers of the removal still reach the composite shot through the layer.
    m_layer->ClearParentComposition();
}

// --- ConnectAssetLayersCmd --------------------------------------------------------------------------------

ConnectAssetLayersCmd::ConnectAssetLayersCmd(const MediaModelPtr& model,
                                             const kcore::KtList<kcore::KtID>& ids)
    : MediaModelCmd(model, nullptr) {
    setText(tr("Connect asset layers"));
    const project::AssetList& assets = Assets();
    ids.ForEach([&](const kcore::KtID& id) {
        const project::CompositionAssetPtr shot = CompositionById(assets, id);
        if (!shot)
            return;
        // Sorts the layers by whether they can still work. An asset layer whose asset is not in
        // the list is dropped; all others count as valid. The pasted assets must therefore be in
        // the project before this command is constructed, or their layers would be removed.
        project::LayerValidSet valid;
        std::vector<project::LayerPtr> dropped;
        shot->Layers().ForEach([&](const project::LayerPtr& layer) {
            if (layer->Type() != project::LayerType::AssetLayer ||
                assets.GetByID(std::static_pointer_cast<project::AssetLayer>(layer)->AssetID()))
                valid.emplace(layer->ID().ToStdString(), true);
            else
                dropped.push_back(layer);
        });
        // Removal waits until the walk is over, so that the layer list does not change while it is
        // being iterated.
        for (const project::LayerPtr& layer : dropped)
            shot->RemoveLayer(layer);
        // Needs the complete set, because a layer may refer to one that comes after it. This
        // clean-up happens once, at construction; Apply and Revert only connect and disconnect the
        // layers that remain.
        shot->Layers().ForEach(
            [&valid](const project::LayerPtr& layer) { layer->ClearInvalidLayerReferences(valid); });
        m_compositions.push_back(shot);
    });
}

ConnectAssetLayersCmd::~ConnectAssetLayersCmd() = default;

void ConnectAssetLayersCmd::Apply() {
    const ConnectAssetLayerFunctor connect(Assets());
    for (const project::CompositionAssetPtr& shot : m_compositions)
        shot->Layers().ForEach(connect);
}

void ConnectAssetLayersCmd::Revert() {
    const DisconnectAssetLayerFunctor disconnect(Assets());
    for (const project::CompositionAssetPtr& shot : m_compositions)
        shot->Layers().ForEach(disconnect);
}

// --- InsertCompositionModelCmd ---------------------------------------------------------------------------

InsertCompositionModelCmd::InsertCompositionModelCmd(const MediaModelPtr& model,
                                                     const project::CompositionAssetPtr& composition,
                                                     QUndoCommand* parent)
    : MediaModelCmd(model, parent), m_compositionModel(MakeCompositionModel(model->Document(), composition)) {
    setText(tr("Insert Composite Shot model ('%1')").arg(Text(composition->Name())));
}

InsertCompositionModelCmd::~InsertCompositionModelCmd() = default;

// Changes no project data itself: the model travels in the notification. It was made in the
// constructor, so each redo hands over the same object and other commands holding it stay in step.
void InsertCompositionModelCmd::Apply() {
    Model()->NotifyInserted(DataTypeCompositionModel, CompositionOf(m_compositionModel)->ID(),
                            QVariant::fromValue(m_compositionModel));
}

void InsertCompositionModelCmd::Revert() {
    // Only the ID is sent; the command keeps the model for the next redo.
    Model()->NotifyRemoved(DataTypeCompositionModel, CompositionOf(m_compositionModel)->ID(), QVariant());
}

} // namespace oxel::ui::media
