#pragma once
// What the scene builders share: the triangle list of a layer or clip plane, and whether an asset
// has a picture at a frame of the layer that shows it.

#include <geometry/ItemSet.h>
#include <geometry/TriangleList.h>
#include <materials/AbstractMaterial.h>
#include <records/MaterialProperties.h>

#include <kcore/KtID.h>
#include <kcore/matl/KtMatrix.h>
#include <project/AbstractAsset.h>
#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

// The frame offset lies outside the asset (1), the asset has a picture there (2), or the asset
// cannot give one at all (0: a media file that cannot be read, or an asset that is gone).
enum AssetFrameState : std::int32_t {
    AssetFrameUnreadable = 0,
    AssetFrameOutside = 1,
    AssetFramePresent = 2,
};

// Media with video: unreadable when its file status is not 0, else outside for an offset below 0
// or past the stream's last frame at the composition's rate. A composition: outside for an offset
// below 0 or past its last frame at that rate. Every other asset: present. No asset: unreadable.
AssetFrameState CheckAssetFrame(const oxel::project::AssetPtr& asset,
                                const oxel::project::CompositionAssetPtr& composition,
                                const std::shared_ptr<oxel::project::Project>& project,
                                std::int32_t frameOffset);

// The list of a layer or clip plane: the material's layer quad placed by every sample transform
// (the first places the corners), with its draw order and the parent transform kept. A "2D" layer
// gives a flat list (sort kind 0), any other a 3D plane (sort kind 1). The arguments go to the list
// unchanged: particle kind, geometry value (the spin about the normal when turned), motion blur,
// visibility, casting shadows while hidden, orientation mode and camera facing, classification by
// vertices, and the masking items. Throws std::invalid_argument without a sample transform.
TriangleListPtr CreateLayerTriangleList(
    std::int32_t particleKind, std::int32_t order, const kcore::matl::KtMatrix44_32f& parent,
    const std::vector<kcore::matl::KtMatrix44_32f>& samples, float geometryValue,
    const TextureEnvModePtr& textureEnv, const AbstractMaterialPtr& material, const kcore::KtID& ownerID,
    const MaterialPropertiesPtr& properties, oxel::project::LayerDimensions dimensions, bool motionBlur,
    bool visible, bool castShadowsIfDisabled, std::int32_t orientationMode, std::int32_t autoOrient,
    bool classifyByVertices, const ItemSetPtr& items);

// The texture environment of a layer or clip plane: mode 3, white at the opacity (0 to 1).
TextureEnvModePtr LayerTextureEnv(float opacity);

} // namespace oxel::glaro::lib
