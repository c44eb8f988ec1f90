#include <composition/CompositionSelectionQueries.h>
#include <model/MetadataKeys.h>

#include <model/CodedObjects.h>
#include <model/ObjectTypeCodes.h>
#include <propertytree/TreeItemCache.h>

#include <project/AbstractPlugin.h>

#include <project/KeyFrameList.h>
#include <project/Project.h>
#include <project/PropertyManager.h>

#include <map>
#include <stdexcept>

namespace oxel::ui::composition {

using kcore::KtID;

namespace {

// The key of the project's metadata under which the composition screen records its active panel.
constexpr std::uint32_t kActivePanelField = common::MetadataKeyActivePanelType;

bool ActivePanelIs(const CompositionModelPtr& model, int panel) {
    const project::ProjectPtr project = model->Project();
    if (!project || !project->Metadata().HasIntegerValue(project->ID(), kActivePanelField))
        return false;
    return project->Metadata().IntegerValue(project->ID(), kActivePanelField) == panel;
}

template <typename Test> QList<KtID> LayersWhere(const CompositionModelPtr& model, Test&& test) {
    QList<KtID> ids;
    if (const project::CompositionAssetPtr composition = model->Composition())
        for (const project::LayerPtr& layer : composition->Layers())
            if (test(*layer))
                ids.append(layer->ID());
    return ids;
}

} // namespace

common::TreeItemPtr RequireObjectInfo(const CompositionModelPtr& model, const KtID& id) {
    common::TreeItemPtr row = model->FindObjectInfo(id);
    if (!row)
        throw std::domain_error("item id not cached");
    return row;
}

bool ActivePanelIsViewer(const CompositionModelPtr& model) {
    return ActivePanelIs(model, 32);
}

bool ActivePanelIsLayerPanel(const CompositionModelPtr& model) {
    return ActivePanelIs(model, 512);
}

std::shared_ptr<project::TextLayer> EditedTextLayer(const CompositionModelPtr& model) {
    if (!ActivePanelIsViewer(model))
        return nullptr;
    for (const KtID& id : model->SelectedIds({common::DataTypeTextLayer})) {
        const auto layer = std::dynamic_pointer_cast<project::TextLayer>(model->GetLayer(id));
        if (layer && layer->IsEditingMode())
            return layer;
    }
    return nullptr;
}

QList<KeyFrameReference> SelectedKeyFramesOfProperty(const CompositionModelPtr& model,
                                                     const QList<KtID>& keyFrames,
                                                     const common::TreeItemPtr& row, bool* allSelected) {
    const common::TreeItemPtr owner = RequireObjectInfo(model, row->OwnerID());
    const QVariant object = model->ObjectAsVariant(owner->ObjectID());
    project::PropertyManager& manager =
        common::DataUtilities::GetPropertyManager(owner->ObjectType(), object);
    if (!manager.HasProperty(row->Key().c_str()))
        return {};
    const project::KeyFrameList& list = manager.KeyFrames(row->Key().c_str());
    // Several key frames may share a time while a drag runs: they keep their selection order.
    std::multimap<int, project::KeyFrame> byTime;
    QSet<KtID> filed;
    for (const KtID& id : keyFrames)
        if (list.Exists(id) && !filed.contains(id)) {
            // A key frame named twice is still one key frame, removed or copied once.
            filed.insert(id);
            byTime.emplace(list.GetByID(id).Time(), list.GetByID(id));
        }
    QList<KeyFrameReference> found;
    for (const auto& [time, keyFrame] : byTime)
        found.append(KeyFrameReference{keyFrame, owner->ObjectType(), object, row->Key()});
    if (allSelected)
        *allSelected = std::uint32_t(found.size()) == list.Count();
    return found;
}

QList<KtID> LayerIdsWithDimensions(const CompositionModelPtr& model, const QList<int>& dimensions) {
    return LayersWhere(model, [&](const project::AbstractLayer& layer) {
        return dimensions.contains(static_cast<int>(layer.Dimensions()));
    });
}

QList<KtID> LayerIdsOfTypes(const CompositionModelPtr& model, const QList<int>& types) {
    return LayersWhere(model, [&](const project::AbstractLayer& layer) {
        return types.contains(static_cast<int>(layer.Type()));
    });
}

QList<KtID> FilterLayerIdsByType(const CompositionModelPtr& model, const QList<KtID>& layers,
                                 const QList<int>& types) {
    QList<KtID> kept;
    for (const KtID& id : layers)
        if (types.contains(static_cast<int>(model->GetLayer(id)->Type())))
            kept.append(id);
    return kept;
}

QList<pyrel::ParticleSystemPtr> SelectedParticleSystems(const CompositionModelPtr& model) {
    QList<pyrel::ParticleSystemPtr> systems;
    const common::TreeItemCache& index = model->ObjectIndex();
    for (const KtID& id : model->SelectedIds(
             {common::DataTypeParticleSystem, common::DataTypePropertyGroup, common::DataTypePropertyRow})) {
        if (!index.Contains(id))
            throw std::domain_error("item id not cached");
        const common::TreeItemPtr row =
            common::FindAncestorOfType(index.Item(id), common::DataTypeParticleSystem);
        if (!row)
            continue;
        const pyrel::ParticleSystemPtr system = model->GetParticleSystem(row->ObjectID());
        if (!systems.contains(system))
            systems.append(system);
    }
    return systems;
}

bool CanReset(const CompositionModelPtr& model) {
    const common::TreeItemCache& index = model->ObjectIndex();
    const common::CommonModel::SelectionByType selection = model->Selection().selection;
    for (auto it = selection.cbegin(); it != selection.cend(); ++it)
        for (const KtID& id : it.value())
            if (index.Contains(id) && index.Item(id)->IsAnimatable())
                return true;
    return false;
}

QWidget* PromptParent(const CompositionModelPtr& model) {
    const common::OxelDocumentPtr document = model->Document();
    return document ? document->GetMainWindow() : nullptr;
}

QSet<common::DataType> LayerTypes() {
    QSet<common::DataType> types;
    for (int type = common::DataTypeAssetLayer; type <= common::DataTypeTextLayer; ++type)
        types.insert(common::DataType(type));
    return types;
}

common::DataType EffectKind(const CompositionModelPtr& model, const project::EffectInstancePtr& effect) {
    if (const project::AbstractPluginPtr plugin = effect->Plugin())
        return common::DataUtilities::SequenceEffectObjectType(std::uint32_t(plugin->Type()));
    const common::TreeItemPtr row = model->FindObjectInfo(effect->ID());
    return row ? row->ObjectType() : common::DataTypeVisualEffect;
}

bool LayerTakesEffect(const project::LayerPtr& layer, common::DataType kind) {
    const bool asset = layer->Type() == project::LayerType::AssetLayer;
    switch (kind) {
    case common::DataTypeVisualEffect:
        return !asset || layer->HasVideo();
    case common::DataTypeAudioEffect:
        return asset && layer->HasAudio();
    default:
        // Transitions belong between clips.
        return false;
    }
}

} // namespace oxel::ui::composition
