#pragma once
// Steps around the materials that work on their masks: the mask data of an asset layer, made while
// the scene is built, and the mask pass over a material's picture.

#include <passes/masks/MaskData.h>

#include <cstdint>
#include <memory>

namespace oxel::project {
class AssetLayer;
class AssetList;
} // namespace oxel::project

namespace oxel::glaro::lib {

struct RenderContext;

class MaterialHelper {
public:
    // Appends one record per mask of the layer, in mask order, hidden masks included, sized by the
    // layer's asset; the list is not cleared first. A layer whose asset is not in the list adds
    // nothing. Property reads pass boost::bad_get through.
    static void CreateMaskData(const std::shared_ptr<oxel::project::AssetLayer>& layer,
                               const oxel::project::AssetList& assets, std::int32_t time, MaskDataList& out);

    // Applies the masks to the ping-pong's current picture; true when a mask was drawn. An empty
    // list leaves the ping-pong untouched.
    static bool RenderMasks(const MaskDataList& masks, RenderContext& context, std::int32_t width,
                            std::int32_t height, int downsample);
};

} // namespace oxel::glaro::lib
