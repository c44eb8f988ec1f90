// The layer parts of a composition: writing, reading and cloning its layers.

#include "CompositionAssetImpl.h"

namespace oxel::project {

void CompositionAsset::WriteLayers(void*, void*, const ProjectTextureImageCache&) const {}

void CompositionAsset::ReadLayers(void*, LayerList&, const std::shared_ptr<AbstractPluginManager>&,
                                  const Abstract3DEffectFactory&, ProjectTextureImageCache&) {}

void CompositionAsset::CloneLayersInto(CompositionAsset&) const {}

} // namespace oxel::project
