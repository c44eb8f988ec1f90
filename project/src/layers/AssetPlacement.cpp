#include "layers/AssetPlacement.h"

#include <project/CompositionAsset.h>

namespace oxel::project {

AssetFrame FrameOf(const AssetPtr& asset) {
    AssetFrame frame;
    const AssetType type = asset->Type();
    frame.offline = (type == AssetType::ImageAsset || type == AssetType::MediaAsset) && asset->IsOffline();
    if (frame.offline) {
        frame.width = frame.height = 300;
        return frame;
    }
    frame.width = asset->Width();
    frame.height = asset->Height();
    if (auto composition = std::dynamic_pointer_cast<CompositionAsset>(asset))
        frame.pixelAspect = float(composition->Settings().PixelAspectRatioValue());
    return frame;
}

double AssetAudioFrameRate(const AssetPtr& asset) {
    if (!asset)
        return 0.0;
    switch (asset->Type()) {
    case AssetType::CompositionAsset:
        if (auto composition = std::dynamic_pointer_cast<CompositionAsset>(asset))
            return composition->Settings().FrameRate();
        return 0.0;
    case AssetType::MediaAsset:
        return 30.0;
    default:
        return 0.0;
    }
}

} // namespace oxel::project
