#include <glaro/GlaroCamera.h>
#include <glaro/lib/CompositionLayerMaterial.h>
#include <glaro/lib/EditorSequenceMaterial.h>
#include <glaro/lib/InvalidLayerMaterial.h>
#include <glaro/lib/MaterialFactory.h>
#include <glaro/lib/MaterialProperties.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/SingleLayerList.h>
#include <glaro/lib/VisualObjectTransition.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/VisualObject.h>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using namespace oxel::project;

namespace {

AbstractMaterialPtr Placeholder(std::int32_t mode) {
    return std::make_shared<InvalidLayerMaterial>(mode, ImageAsset::OfflineWidth(),
                                                  ImageAsset::OfflineHeight());
}

// The list of a single layer: the material's quad placed by `placement` (kept twice as the model
// matrices), the identity as the geometry's own matrix, a plain white texture environment.
TriangleListPtr MakeList(const AbstractMaterialPtr& material, const kcore::KtID& owner,
                         const std::vector<KtMatrix44_32f>& placements,
                         const MaterialPropertiesPtr& properties) {
    std::vector<kcore::matl::KtPoint3_32f> corners;
    material->BuildLayerQuad(corners);
    LayerGeometry geometry = BuildLayerGeometry(0, corners, KtMatrix44_32f(), placements, 0.0f);
    return std::make_shared<TriangleList>(TriangleList::LayerKind, std::move(geometry), 0,
                                          std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f),
                                          material, owner, properties, false, true, false, 0, 0, false,
                                          nullptr, std::vector<ClipPlanePtr>{});
}

bool IsGradeOrText(LayerType type) {
    return type == LayerType::GradeLayer || type == LayerType::TextLayer;
}

bool HasNoPicture(const TriangleListPtr& list) {
    return !list || !list->material || list->material->kind == InvalidMaterialKind;
}

// The size and camera of the composition a found list is drawn in: the outermost nested composition
// that holds it when there is one, else the scene itself.
void SizeAndCamera(const AbstractMaterialPtr& scene, const TriangleListPtr& containing, std::int32_t& width,
                   std::int32_t& height, GlaroCameraPtr& camera) {
    const AbstractMaterialPtr reference = containing && containing->material ? containing->material : scene;
    width = reference->width;
    height = reference->height;
    camera.reset();
    if (const auto* composition = dynamic_cast<const CompositionLayerMaterial*>(reference.get()))
        camera = CompositionLayerMaterial::CameraAt(composition->composition, composition->project,
                                                    composition->sourceFrame, 0);
}

} // namespace

AssetFrameState AssetFrameStatus(const AssetPtr& asset, const CompositionAssetPtr& composition,
                                 const ProjectPtr& project, std::int32_t frame) {
    return CheckAssetFrame(asset, composition, project, frame);
}

TriangleListPtr BuildSingleLayerList(TriangleListPtr& result, const LayerPtr& layer,
                                     const CompositionAssetPtr& composition, const ProjectPtr& project,
                                     std::int32_t globalFrame,
                                     const std::shared_ptr<RenderSettings>& renderSettings,
                                     TriangleListPtr& parent) {
    result.reset();
    const double rate = composition->Settings().FrameRate();
    const LayerType type = layer->Type();
    const std::int32_t frameInLayer = globalFrame - layer->StartFrame();
    AbstractMaterialPtr material;
    AssetPtr asset;

    if (IsGradeOrText(type)) {
        const AssetFrameState status = AssetFrameStatus(composition, composition, project, frameInLayer);
        if (status == AssetFramePresent) {
            const auto scene = CompositionLayerMaterial::Create(composition, project, rate, globalFrame, 0,
                                                                renderSettings, MaterialCacheNone);
            if (scene) {
                parent = MakeList(scene, kcore::KtID(), {KtMatrix44_32f()},
                                  std::make_shared<MaterialProperties>());
                TriangleListPtr containing;
                TriangleListPtr found;
                if (scene->FindLayerList(layer->ID(), containing, found, true) && found && found->material) {
                    result = found;
                    return result;
                }
            }
            material = Placeholder(1);
        } else if (status == AssetFrameOutside) {
            material = Placeholder(1);
        }
    } else if (type == LayerType::AssetLayer) {
        const auto assetLayer = std::dynamic_pointer_cast<AssetLayer>(layer);
        asset = assetLayer ? project->Assets().GetByID(assetLayer->AssetID()) : nullptr;
        // An asset that is gone is never looked into: it shows the offline card.
        const AssetFrameState status =
            asset ? AssetFrameStatus(asset, composition, project, frameInLayer) : AssetFrameUnreadable;
        if (status == AssetFramePresent)
            material =
                MaterialFactory::Create(layer, project, rate, globalFrame, oxel::project::Blend::Normal,
                                        renderSettings, MaterialCacheNone);
        else if (status == AssetFrameOutside)
            material = Placeholder(1);
    } else {
        // Cameras, lights, points and 3D effects have no source whose frames could run out.
        material = MaterialFactory::Create(layer, project, rate, globalFrame, oxel::project::Blend::Normal,
                                           renderSettings, MaterialCacheNone);
    }
    if (!material)
        material = Placeholder(0);

    const std::int32_t time = layer->GlobalFrameToRelativeTime(globalFrame, project->Assets());
    KtMatrix44_32f placement;
    if (layer->Dimensions() == LayerDimensions::Dimensions2D && composition)
        placement *= KtMatrix44_32f::Translation(static_cast<float>(composition->Width()) * 0.5f,
                                                 static_cast<float>(composition->Height()) * 0.5f, 0.0f);
    const bool audioOnlyMedia = asset && asset->Type() == AssetType::MediaAsset && !asset->HasVideo();
    if (IsGradeOrText(type) || (type == LayerType::AssetLayer && !audioOnlyMedia))
        placement *= layer->WorldTransformationAtTime(time, project, false);

    MaterialPropertiesPtr properties;
    if (type == LayerType::AssetLayer || type == LayerType::TextLayer)
        properties = std::make_shared<MaterialProperties>(layer, time);
    else
        properties = std::make_shared<MaterialProperties>();
    result = MakeList(material, layer->ID(), {placement, placement}, properties);
    return result;
}

ProjectLayer Renderer::FindProjectLayer(kcore::KtID key) {
    if (!project)
        return {};
    for (const AssetPtr& asset : project->Assets().All()) {
        if (!asset || asset->Type() != AssetType::CompositionAsset)
            continue;
        const auto composition = std::static_pointer_cast<CompositionAsset>(asset);
        if (LayerPtr layer = composition->FindLayerByID(key))
            return {composition, layer};
    }
    return {};
}

bool Renderer::FindLayerInScene(const kcore::KtID& key, TriangleListPtr& found, std::int32_t& width,
                                std::int32_t& height, TriangleListPtr& containing, GlaroCameraPtr& camera) {
    const AbstractMaterialPtr scene = rootMaterial;
    if (!scene)
        return false;
    if (scene->kind == CompositionMaterialKind) {
        auto* composition = dynamic_cast<CompositionLayerMaterial*>(scene.get());
        if (!composition || !composition->FindLayerList(key, containing, found, true))
            return false;
        SizeAndCamera(scene, containing, width, height, camera);
        return true;
    }
    if (scene->kind != EditorSequenceMaterialKind)
        return false;
    const auto* sequence = dynamic_cast<const EditorSequenceMaterial*>(scene.get());
    if (!sequence)
        return false;
    for (const TriangleListPtr& list : sequence->lists) {
        if (!list)
            continue;
        if (list->ownerID == key) {
            found = list;
            width = scene->width;
            height = scene->height;
            return true;
        }
        if (list->material && list->material->kind == CompositionMaterialKind) {
            auto* composition = dynamic_cast<CompositionLayerMaterial*>(list->material.get());
            if (composition && composition->FindLayerList(key, containing, found, true)) {
                // A layer at the top of the clip's composition is held by the clip's own list.
                if (!containing)
                    containing = list;
                SizeAndCamera(list->material, containing, width, height, camera);
                return true;
            }
        }
    }
    return false;
}

bool Renderer::PrepareObjectScene(const kcore::KtID& key, const std::int32_t& frame, TriangleListPtr& list,
                                  std::int32_t& width, std::int32_t& height, std::int32_t& globalFrame,
                                  double& frameRate, TriangleListPtr& compositionList,
                                  GlaroCameraPtr& camera) {
    const ProjectLayer found = FindProjectLayer(key);
    if (found.composition) {
        const LayerType type = found.layer->Type();
        if (type != LayerType::AssetLayer && !IsGradeOrText(type))
            return false;
        frameRate = found.composition->Settings().FrameRate();
        globalFrame = frame + found.layer->StartFrame();
        camera = CompositionLayerMaterial::CameraAt(found.composition, project, globalFrame, 0);
        width = found.composition->Width();
        height = found.composition->Height();
        BuildSingleLayerList(list, found.layer, found.composition, project, globalFrame, renderSettings,
                             compositionList);
        return !HasNoPicture(list);
    }

    const EditorSequencePtr sequence = project ? project->Sequence() : nullptr;
    const VisualObjectPtr clip = sequence ? sequence->FindVisualObjectByID(key) : nullptr;
    if (!clip)
        return false;
    frameRate = sequence->Settings().FrameRate();
    globalFrame = frame + clip->StartFrame();
    std::int32_t order = 0;
    list = BuildVisualObjectLayer(clip, sequence, project, globalFrame, oxel::project::Blend::Normal,
                                  renderSettings, &order, false);
    if (HasNoPicture(list))
        return false;
    width = sequence->Settings().Width();
    height = sequence->Settings().Height();
    return true;
}

} // namespace oxel::glaro::lib
