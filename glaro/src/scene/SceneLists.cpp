/*
 * Decides whether an asset has a picture at a frame offset, and builds the triangle list that puts
 * a material's quad into the scene. The list builder asks the material for its corners, turns them
 * into geometry with the sample transforms, and binds both to a texture environment such as the
 * white one made here from an opacity. The functions keep no state between calls.
 */
#include <scene/SceneLists.h>

#include <project/CompositionAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaVideoStream.h>

namespace oxel::glaro::lib {

using namespace oxel::project;

AssetFrameState CheckAssetFrame(const AssetPtr& asset, const CompositionAssetPtr& composition,
                                const ProjectPtr&, std::int32_t frameOffset) {
    if (!asset)
        return AssetFrameUnreadable;
    // The rate is that of the composition showing the asset, so a nested composition's length is
    // counted in frames of the outer one. It is read after the null test, so a missing asset
    // returns before the composition is touched.
    const double rate = composition->Settings().FrameRate();
    std::int32_t frames = 0;
    if (asset->Type() == AssetType::MediaAsset && asset->HasVideo()) {
        const auto media = std::static_pointer_cast<MediaAsset>(asset);
        if (media->MediaFileStatus() != 0)
            return AssetFrameUnreadable;
        const MediaVideoStreamPtr stream = media->VideoStream();
        if (!stream)
            return AssetFrameUnreadable;
        frames = stream->FrameCount(rate);
    } else if (asset->Type() == AssetType::CompositionAsset) {
        frames = std::static_pointer_cast<CompositionAsset>(asset)->Settings().FrameCount(rate);
    } else {
        return AssetFramePresent;
    }
    // The last valid offset is frames - 1: with 100 frames, 99 is present and 100 is outside. A
    // length of 0 puts every offset outside, since even 0 > -1.
    return frameOffset < 0 || frameOffset > frames - 1 ? AssetFrameOutside : AssetFramePresent;
}

TriangleListPtr CreateLayerTriangleList(std::int32_t particleKind, std::int32_t order,
                                        const kcore::matl::KtMatrix44_32f& parent,
                                        const std::vector<kcore::matl::KtMatrix44_32f>& samples,
                                        float geometryValue, const TextureEnvModePtr& textureEnv,
                                        const AbstractMaterialPtr& material, const kcore::KtID& ownerID,
                                        const MaterialPropertiesPtr& properties, LayerDimensions dimensions,
                                        bool motionBlur, bool visible, bool castShadowsIfDisabled,
                                        std::int32_t orientationMode, std::int32_t autoOrient,
                                        bool classifyByVertices, const ItemSetPtr& items) {
    std::vector<kcore::matl::KtPoint3_32f> corners;
    material->BuildLayerQuad(corners);
    LayerGeometry geometry = BuildLayerGeometry(order, corners, parent, samples, geometryValue);
    const std::int32_t sortKind = dimensions == LayerDimensions::Dimensions2D ? 0 : 1;
    auto list = std::make_shared<TriangleList>(particleKind, std::move(geometry), sortKind, textureEnv,
                                               material, ownerID, properties, motionBlur, visible,
                                               castShadowsIfDisabled, orientationMode, autoOrient,
                                               classifyByVertices, nullptr, std::vector<ClipPlanePtr>{});
    // The masking items are set on the finished list because they are not among the constructor
    // arguments above.
    list->itemSet = items;
    return list;
}

TextureEnvModePtr LayerTextureEnv(float opacity) {
    return std::make_shared<TextureEnvMode>(3, 1.0f, 1.0f, 1.0f, opacity, 0.0f);
}

} // namespace oxel::glaro::lib
