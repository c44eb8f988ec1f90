#pragma once
// What an asset layer needs to know of its asset's picture, whatever the asset's kind.

#include <project/AbstractAsset.h>

namespace oxel::project {

// The rectangle an asset layer places: the asset's size and pixel aspect ratio, or the 300 x 300
// square-pixel placeholder of an image or media asset whose file cannot be shown.
struct AssetFrame {
    int width = 0;
    int height = 0;
    float pixelAspect = 1.0f;
    bool offline = false;
};

AssetFrame FrameOf(const AssetPtr& asset);

// The frame rate an asset layer's sound is cut at; see AssetLayer::AudioFrameRate.
double AssetAudioFrameRate(const AssetPtr& asset);

} // namespace oxel::project
