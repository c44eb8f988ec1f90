#include "layers/AssetPlacement.h"

#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaVideoStream.h>

namespace oxel::project {

namespace {
// An image whose file the reader does not accept, or media whose file did not open: the layer then
// places the square placeholder. Solids and compositions are never offline.
bool ShownOffline(const AssetPtr& asset) {
    switch (asset->Type()) {
    case AssetType::ImageAsset:
        if (const auto image = std::dynamic_pointer_cast<ImageAsset>(asset))
            return image->Status() != ImageAsset::Ok;
        return false;
    case AssetType::MediaAsset:
        if (const auto media = std::dynamic_pointer_cast<MediaAsset>(asset))
            return media->MediaFileStatus() != MediaAsset::Ok;
        return false;
    default:
        return false;
    }
}
} // namespace

AssetFrame FrameOf(const AssetPtr& asset) {
    AssetFrame frame;
    frame.offline = ShownOffline(asset);
    if (frame.offline) {
        frame.width = ImageAsset::OfflineWidth();
        frame.height = ImageAsset::OfflineHeight();
        return frame;
    }
    frame.width = asset->Width();
    frame.height = asset->Height();
    frame.pixelAspect = float(AbstractAsset::AspectRatio(asset));
    return frame;
}

double AssetAudioFrameRate(const AssetPtr& asset) {
    if (!asset)
        return 0.0;
    switch (asset->Type()) {
    case AssetType::CompositionAsset:
        if (const auto composition = std::dynamic_pointer_cast<CompositionAsset>(asset))
            return composition->Settings().FrameRate();
        return 0.0;
    case AssetType::MediaAsset:
        // A file that went to sleep between the two questions has no stream: the rate of sound alone.
        if (const auto media = std::dynamic_pointer_cast<MediaAsset>(asset); media && media->HasVideo())
            if (const MediaVideoStreamPtr video = media->VideoStream())
                return video->FrameRate();
        return 30.0;
    default:
        return 0.0;
    }
}

} // namespace oxel::project
