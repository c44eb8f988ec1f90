/*
 * Builds the list that shows one layer alone, by one of two routes. Grade and text layers are
 * looked up in a scene made from their whole composition, and a hit returns that scene's own list
 * at once. Other layers, and lookups that fail, go through a common tail: settle on a material or
 * a placeholder, compute the placement, choose the lighting properties, and wrap them in a new
 * list. A material that is still null when the tail begins is the signal for the offline card.
 */
#include <core/RenderContext.h>
#include <glaro/GlaroCamera.h>
#include <materials/InvalidLayerMaterial.h>
#include <records/MaterialProperties.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/EditorSequenceMaterial.h>
#include <scene/MaterialFactory.h>
#include <scene/SingleLayerList.h>
#include <scene/VisualObjectTransition.h>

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

// Mode 1 is the empty square and mode 0 the offline card; both take the offline image's size, so
// the quad has a size even without a source.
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
    // Order 0 and sort kind 0 suffice because the list stands alone: a flat list with no other
    // layers to be ordered against.
    LayerGeometry geometry = BuildLayerGeometry(0, corners, KtMatrix44_32f(), placements, 0.0f);
    return std::make_shared<TriangleList>(TriangleList::LayerKind, std::move(geometry), 0,
                                          std::make_shared<TextureEnvMode>(0, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f),
                                          material, owner, properties, false, true, false, 0, 0, false,
                                          nullptr, std::vector<ClipPlanePtr>{});
}

} // namespace

bool IsGradeOrText(LayerType type) {
    return type == LayerType::GradeLayer || type == LayerType::TextLayer;
}

AssetFrameState AssetFrameStatus(const AssetPtr& asset, const CompositionAssetPtr& composition,
                                 const ProjectPtr& project, std::int32_t frame) {
    return CheckAssetFrame(asset, composition, project, frame);
}

TriangleListPtr BuildSingleLayerList(TriangleListPtr& result, const LayerPtr& layer,
                                     const CompositionAssetPtr& composition, const ProjectPtr& project,
                                     std::int32_t globalFrame,
                                     const std::shared_ptr<RenderSettings>& renderSettings,
                                     TriangleListPtr& parent) {
    // Cleared before any other work, so an exception from the factory leaves the caller with an
    // empty result and not an earlier list. The parent reference is not cleared here; it is
    // written only when a composition scene is made.
    result.reset();
    const double rate = composition->Settings().FrameRate();
    const LayerType type = layer->Type();
    // Offset from the layer's start, which is what the frame check expects: a layer starting at 30
    // gives 15 at global frame 45. The material calls below still receive the global frame.
    const std::int32_t frameInLayer = globalFrame - layer->StartFrame();
    AbstractMaterialPtr material;
    AssetPtr asset;

    if (IsGradeOrText(type)) {
        const AssetFrameState status = AssetFrameStatus(composition, composition, project, frameInLayer);
        if (status == AssetFramePresent) {
            const auto scene = CompositionLayerMaterial::Create(composition, project, rate, globalFrame, 0,
                                                                renderSettings, MaterialCacheNone);
            if (scene) {
                // Stored before the search, so the caller gets the containing scene even when the
                // layer is not found in it and a placeholder is returned.
                parent = MakeList(scene, kcore::KtID(), {KtMatrix44_32f()},
                                  std::make_shared<MaterialProperties>());
                TriangleListPtr containing;
                TriangleListPtr found;
                // A list without a material counts as not found. On success the function returns
                // early, so the placement and properties computed further down are not applied to
                // the scene's list.
                if (scene->FindLayerList(layer->ID(), containing, found, true) && found &&
                    MaterialPtrOf(*found)) {
                    result = found;
                    return result;
                }
            }
            material = Placeholder(1);
        } else if (status == AssetFrameOutside) {
            material = Placeholder(1);
        }
    } else if (type == LayerType::AssetLayer) {
        // A failed cast leaves the asset null, which takes the same path as an asset that is gone.
        const auto assetLayer = std::dynamic_pointer_cast<AssetLayer>(layer);
        asset = assetLayer ? project->Assets().GetByID(assetLayer->AssetID()) : nullptr;
        // An asset that is gone is never looked into: it shows the offline card.
        const AssetFrameState status =
            asset ? AssetFrameStatus(asset, composition, project, frameInLayer) : AssetFrameUnreadable;
        // The unreadable state has no branch on purpose of the flow below: the material stays null
        // and becomes the offline card.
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
    // Reached with null for unreadable or missing assets, and also when the factory itself returns
    // nothing. The asset is set only for asset layers, so for the other kinds the file lookup
    // receives null.
    if (!material) {
        const auto card = std::make_shared<InvalidLayerMaterial>(0, ImageAsset::OfflineWidth(),
                                                                 ImageAsset::OfflineHeight());
        card->offlineFile = OfflineFileOf(asset);
        material = card;
    }

    const std::int32_t time = layer->GlobalFrameToRelativeTime(globalFrame, project->Assets());
    // Starts as the identity, and the order of the products matters: centring first, the layer's
    // own transformation second. In a 1920 x 1080 composition a 2D layer is first moved by (960,
    // 540, 0).
    KtMatrix44_32f placement;
    if (layer->Dimensions() == LayerDimensions::Dimensions2D && composition)
        placement *= KtMatrix44_32f::Translation(static_cast<float>(composition->Width()) * 0.5f,
                                                 static_cast<float>(composition->Height()) * 0.5f, 0.0f);
    const bool audioOnlyMedia = asset && asset->Type() == AssetType::MediaAsset && !asset->HasVideo();
    if (IsGradeOrText(type) || (type == LayerType::AssetLayer && !audioOnlyMedia))
        placement *= layer->WorldTransformationAtTime(time, project, false);

    MaterialPropertiesPtr properties;
    // A text layer gets this far only with a placeholder, since a successful lookup has already
    // returned. The properties are read at the layer's relative time, not at the global frame.
    if (type == LayerType::AssetLayer || type == LayerType::TextLayer)
        properties = std::make_shared<MaterialProperties>(layer, time);
    else
        properties = std::make_shared<MaterialProperties>();
    // Both samples are the same matrix, so the list describes a layer that does not move within
    // the frame.
    result = MakeList(material, layer->ID(), {placement, placement}, properties);
    return result;
}

} // namespace oxel::glaro::lib
