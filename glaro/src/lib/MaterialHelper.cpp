/*
 * Turns a layer's masks into MaskData for one time, and answers for mask rendering when there are
 * none.
 */
#include <glaro/lib/MaterialHelper.h>

#include <project/AbstractAsset.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>

#include "MissingBody.h"

namespace oxel::glaro::lib {

void MaterialHelper::CreateMaskData(const std::shared_ptr<oxel::project::AssetLayer>& layer,
                                    const oxel::project::AssetList& assets, std::int32_t time,
                                    MaskDataList& out) {
    // By identifier: the layer's remembered asset may have left the project.
    const oxel::project::AssetPtr asset = assets.GetByID(layer->AssetID());
    // With no such asset there is no size to give the masks, so `out` stays as it was.
    if (!asset)
        return;
    const std::int32_t width = asset->Width();
    const std::int32_t height = asset->Height();
    // Entries are appended in the layer's order; whatever `out` already held is kept.
    for (const oxel::project::MaskPtr& mask : layer->Masks())
        out.Append(std::make_shared<MaskData>(mask, width, height, time));
}

bool MaterialHelper::RenderMasks(const MaskDataList& masks, Renderer&, std::int32_t, std::int32_t, int) {
    // False for an empty list is the one result this function returns itself.
    if (masks.IsEmpty())
        return false;
    ThrowMissingBody("MaterialHelper::RenderMasks");
}

} // namespace oxel::glaro::lib
