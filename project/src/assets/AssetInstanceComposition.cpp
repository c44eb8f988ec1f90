#include "AssetInstanceComposition.h"

namespace oxel::project {

bool AssetLayerCompositionID(const AbstractAssetInstance&, kcore::KtID&) {
    // Asset layers are the only instances that sit in a composition; until the layer kinds exist
    // no instance is one, and records are written without "CompID".
    return false;
}

} // namespace oxel::project
