#pragma once
// The composition an asset layer sits in, seen through the asset-instance interface.

#include <kcore/KtID.h>
#include <project/AbstractAssetInstance.h>

namespace oxel::project {

// True, with the composition's identifier, when the instance is an asset layer; false for clips
// and for anything else that merely claims the asset-layer instance type.
bool AssetLayerCompositionID(const AbstractAssetInstance& instance, kcore::KtID& compositionId);

} // namespace oxel::project
