#include "AssetInstanceComposition.h"

#include <project/AssetLayer.h>

namespace oxel::project {

bool AssetLayerCompositionID(const AbstractAssetInstance& instance, kcore::KtID& compositionId) {
    // Asset layers are the only instances that sit in a composition.
    const auto* layer = dynamic_cast<const AssetLayer*>(&instance);
    if (!layer)
        return false;
    compositionId = layer->ParentCompositionID();
    return true;
}

} // namespace oxel::project
