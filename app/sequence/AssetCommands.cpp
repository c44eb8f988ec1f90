/*
 * Undo commands that put an asset, a composite shot's model or a layer in place and take it out
 * again. Each constructor passes its checks to ValidatedParent among the base's arguments, so a
 * throw there comes before the base is constructed. Apply and Revert look the project up afresh,
 * change it where there is something to change, and then send a message to the main window. The
 * commands hold shared pointers to what they insert, so an undone object stays alive and a redo
 * puts back the same object with the same ID.
 */
#include <sequence/AssetCommands.h>

#include <model/AssetFunctors.h>

#include <model/AssetMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/WindowMessages.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>

#include <stdexcept>

namespace oxel::ui::sequence {

namespace {

// Gives 0 when the model has no document, so a message call never goes through a null document.
common::WindowHandle MainWindow(const SequenceModelPtr& model) {
    return model->GetDocument() ? model->GetDocument()->GetMainWindowHandle() : 0;
}

project::ProjectPtr ProjectOf(const SequenceModelPtr& model) {
    // Throws instead of returning null, which lets every caller use the result unchecked.
    const project::ProjectPtr project = model->GetProject();
    if (!project)
        throw std::domain_error("no project");
    return project;
}

common::DataType AssetType(const project::AssetPtr& asset) {
    return common::DataUtilities::AssetObjectType(std::uint32_t(asset->Type()));
}

common::DataType LayerType(const project::LayerPtr& layer) {
    return common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type()));
}

// The asset an asset layer shows; empty for other layers.
project::AssetPtr LayerAsset(const project::ProjectPtr& project, const project::LayerPtr& layer) {
    // The type test comes first because it is what makes the static cast below valid. Null
    // therefore means only that the layer is of another kind; an asset that cannot be found
    // throws.
    if (layer->Type() != project::LayerType::AssetLayer)
        return nullptr;
    project::AssetPtr asset = std::static_pointer_cast<project::AssetLayer>(layer)->Asset(project->Assets());
    if (!asset)
        throw std::domain_error("Instance's asset point is null");
    return asset;
}

} // namespace

// --- assets --------------------------------------------------------------------------------------

InsertAssetCmd::InsertAssetCmd(const SequenceModelPtr& model, const project::AssetPtr& asset,
                               QUndoCommand* parent)
    : SequenceModelCmd(model, ValidatedParent(
                                  [&] {
                                      // Both calls are made for their exceptions alone: no
                                      // project, or an asset whose type has no object type. Their
                                      // results are dropped.
                                      ProjectOf(model);
                                      AssetType(asset);
                                  },
                                  parent)),
      m_asset(asset) {
    setText(tr("Insert Asset ('%1')").arg(QString::fromStdWString(asset->Name())));
    // Passing this command as parent makes it the child's owner, so the pointer need not be kept.
    if (asset->Type() == project::AssetType::CompositionAsset)
        new InsertCompositionModelCmd(model, asset, this);
}

InsertAssetCmd::~InsertAssetCmd() = default;

void InsertAssetCmd::Apply() {
    project::AssetList& assets = ProjectOf(Model())->Assets();
    // The asset goes into two places, the project's list and the bin. The bin is given only a weak
    // pointer, so it does not keep the asset alive.
    assets.Mutate([this](project::AssetPtrList& all) { all.Append(m_asset); });
    assets.Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(m_asset));
    const kcore::KtID id = m_asset->ID();
    const QVariant value = QVariant::fromValue(m_asset);
    // Sent once both places hold the asset, since the receivers handle the message before this
    // call returns.
    common::SendModelChangeMessage(MainWindow(Model()), common::ModelKindMedia, common::ModelChangeInserted,
                                   AssetType(m_asset), &id, &value);
}

void InsertAssetCmd::Revert() {
    project::AssetList& assets = ProjectOf(Model())->Assets();
    std::size_t index = 0;
    // The position is searched by ID at each undo, as the bin may have been reordered since Apply.
    // It comes before Mutate so that the throw cannot leave the asset out of the list but still in
    // the bin.
    if (!assets.Bin().Assets().Find(media::FindAssetByIDWeak(m_asset->ID()), index))
        throw std::domain_error("Could not find asset index");
    assets.Mutate([this](project::AssetPtrList& all) { all.Remove(m_asset); });
    assets.Bin().RemoveAssetAt(index);
    const kcore::KtID id = m_asset->ID();
    // A removal carries the ID and no value. The type can still be read because the command holds
    // the asset.
    common::SendModelChangeMessage(MainWindow(Model()), common::ModelKindMedia, common::ModelChangeRemoved,
                                   AssetType(m_asset), &id, nullptr);
}

// --- composite-shot models -----------------------------------------------------------------------

InsertCompositionModelCmd::InsertCompositionModelCmd(const SequenceModelPtr& model,
                                                     const project::AssetPtr& composition,
                                                     QUndoCommand* parent)
    : SequenceModelCmd(model, ValidatedParent(
                                  [&] {
                                      // This also rejects a null asset, and it makes the static
                                      // cast for the new model valid, because the base is
                                      // initialised before the members.
                                      if (!std::dynamic_pointer_cast<project::CompositionAsset>(composition))
                                          throw std::invalid_argument("Unknown asset type");
                                  },
                                  parent)),
      m_created(std::make_shared<composition::CompositionModel>(
          model->GetDocument(), std::static_pointer_cast<project::CompositionAsset>(composition))) {
    setText(tr("Insert Composite Shot model ('%1')").arg(QString::fromStdWString(composition->Name())));
}

InsertCompositionModelCmd::~InsertCompositionModelCmd() = default;

void InsertCompositionModelCmd::Apply() {
    // The project itself is not touched here; the message alone hands over the model, under the ID
    // of its composite shot. Revert sends the same ID to have it removed.
    const kcore::KtID id = m_created->Composition()->ID();
    const QVariant value = QVariant::fromValue(m_created);
    common::SendModelChangeMessage(MainWindow(Model()), common::ModelKindMedia, common::ModelChangeInserted,
                                   common::DataTypeCompositionModel, &id, &value);
}

void InsertCompositionModelCmd::Revert() {
    const kcore::KtID id = m_created->Composition()->ID();
    common::SendModelChangeMessage(MainWindow(Model()), common::ModelKindMedia, common::ModelChangeRemoved,
                                   common::DataTypeCompositionModel, &id, nullptr);
}

// --- layers --------------------------------------------------------------------------------------

InsertLayerCmd::InsertLayerCmd(const SequenceModelPtr& model, const project::LayerPtr& layer,
                               const kcore::KtID& composition, int index, QUndoCommand* parent)
    : SequenceModelCmd(model, ValidatedParent(
                                  [&] {
                                      // Has to come before the type check below, which
                                      // dereferences the layer.
                                      if (!layer)
                                          throw std::invalid_argument("Unknown layer type");
                                      LayerType(layer);
                                      LayerAsset(ProjectOf(model), layer);
                                  },
                                  parent)),
      m_layer(layer), m_composition(composition), m_index(index) {
    setText(tr("Insert Layer ('%1')").arg(QString::fromStdWString(layer->Name())));
}

InsertLayerCmd::~InsertLayerCmd() = default;

void InsertLayerCmd::Apply() {
    const project::ProjectPtr project = ProjectOf(Model());
    // The cast also gives null for an asset that is not a composite shot, so such an ID counts as
    // not found.
    const auto shot =
        std::dynamic_pointer_cast<project::CompositionAsset>(project->Assets().GetByID(m_composition));
    if (!shot)
        return;
    // The type and the asset are settled before the first change because both lookups can throw,
    // and a throw after InsertLayer would leave the layer half inserted.
    const common::DataType type = LayerType(m_layer);
    const project::AssetPtr asset = LayerAsset(project, m_layer);
    // The index must be zero or more: the cast would turn -1 into the largest std::size_t.
    shot->InsertLayer(std::size_t(m_index), m_layer);
    // Revert finds the shot through this link and not through the stored ID, so undo depends on
    // it.
    m_layer->SetParentComposition(shot);
    if (asset)
        media::AddAssetInstance(asset, std::static_pointer_cast<project::AssetLayer>(m_layer));
    const kcore::KtID id = m_layer->ID();
    const QVariant value = QVariant::fromValue(m_layer);
    common::SendCompositionModelChangeMessage(MainWindow(Model()), &m_composition,
                                              common::ModelChangeInserted, type, &id, &value);
}

void InsertLayerCmd::Revert() {
    const project::ProjectPtr project = ProjectOf(Model());
    // An Apply that returned early set no parent, so for a layer that had none before, this undo
    // does nothing either.
    const project::CompositionAssetPtr shot = m_layer->ParentComposition(project->Assets());
    if (!shot)
        return;
    const common::DataType type = LayerType(m_layer);
    shot->RemoveLayer(m_layer);
    // LayerAsset is not used here because it throws for a missing asset, and the layer is already
    // out of the shot by now. A missing asset only means that there is no instance to take off.
    if (m_layer->Type() == project::LayerType::AssetLayer)
        if (const project::AssetPtr asset =
                std::static_pointer_cast<project::AssetLayer>(m_layer)->Asset(project->Assets()))
            media::RemoveAssetInstance(asset, std::static_pointer_cast<project::AssetLayer>(m_layer));
    const kcore::KtID id = m_layer->ID();
    const kcore::KtID composition = shot->ID();
    common::SendCompositionModelChangeMessage(MainWindow(Model()), &composition, common::ModelChangeRemoved,
                                              type, &id, nullptr);
    // Cleared last, so that receivers of the synchronous message above can still reach the former
    // shot from the layer.
    m_layer->ClearParentComposition();
}

} // namespace oxel::ui::sequence
