// The layer parts of a composition: the questions it answers about its layers, and writing,
// reading and cloning them.

#include "CompositionAssetImpl.h"

#include "layers/CompositionLayers.h"

#include <QDomDocument>

namespace oxel::project {

// Both overloads run the same search over the layer list; the const one gives the layer back as
// const.
LayerPtr CompositionAsset::FindLayerByID(const kcore::KtID& id) {
    return CompositionLayers::FindLayerByID(impl_->layers, id);
}
std::shared_ptr<const AbstractLayer> CompositionAsset::FindLayerByID(const kcore::KtID& id) const {
    return CompositionLayers::FindLayerByID(impl_->layers, id);
}

// Worked out from the layers on each call, so there is no stored flag to keep in step with list
// edits.
bool CompositionAsset::Is3D() const {
    return CompositionLayers::Is3D(impl_->layers);
}

LayerPtr CompositionAsset::ActiveCameraLayer(int frame) {
    return CompositionLayers::ActiveCameraLayer(impl_->layers, frame);
}
std::shared_ptr<const AbstractLayer> CompositionAsset::ActiveCameraLayer(int frame) const {
    return CompositionLayers::ActiveCameraLayer(impl_->layers, frame);
}

// The settings' frame count is passed along with the layers, while the in and out points take no
// part.
int CompositionAsset::PreviousEdit(int frame) const {
    return CompositionLayers::PreviousEdit(impl_->layers, frame, impl_->settings.FrameCount());
}

int CompositionAsset::NextEdit(int frame) const {
    return CompositionLayers::NextEdit(impl_->layers, frame, impl_->settings.FrameCount());
}

// Hands the map to the layer code and does not raise the composition's revision here.
void CompositionAsset::ChangeLayerReferences(const LayerRedirectionMap& newIdentifiers) {
    CompositionLayers::ChangeLayerReferences(impl_->layers, newIdentifiers);
}

// Expects the "Layers" element to exist already; Serialize creates and attaches it before the
// call.
void CompositionAsset::WriteLayers(void* doc, void* layers,
                                   const ProjectTextureImageCache& textureCache) const {
    CompositionLayers::SerializeLayers(*static_cast<QDomDocument*>(doc), *static_cast<QDomElement*>(layers),
                                       impl_->layers, textureCache);
}

void CompositionAsset::ReadLayers(void* layers, LayerList& into,
                                  const std::shared_ptr<AbstractPluginManager>& pluginManager,
                                  const Abstract3DEffectFactory& effectFactory,
                                  ProjectTextureImageCache& textureCache) {
    const LayerReadContext context{pluginManager, effectFactory, textureCache};
    // Adds to what the list holds, so the caller clears it first.
    into.Append(CompositionLayers::DeserializeLayers(*static_cast<QDomElement*>(layers), context));
}

void CompositionAsset::CloneLayersInto(CompositionAsset& copy) const {
    // Replaces the copy's list and reads its ID at once, so the new ID must already be set.
    // Linking is left to Clone.
    copy.impl_->layers = CompositionLayers::CloneLayers(impl_->layers, copy.ID());
}

} // namespace oxel::project
