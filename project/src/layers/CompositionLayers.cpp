/*
 * Works on a composition's layer list without keeping state of its own: it finds edit points,
 * cameras and layers by identifier, and reads, writes and copies whole lists. Where several layers
 * qualify as active camera or for an identifier, the first in list order wins, so the order has
 * meaning and is kept by reading, writing and copying. Copying ends with ChangeLayerReferences,
 * which turns references between the old layers into references between the copies.
 */
#include "layers/CompositionLayers.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace oxel::project {

using kcore::KtID;

namespace {
// A candidate replaces the result only when strictly nearer to the frame; the result is clamped.
int NearestEdit(const CompositionLayers::LayerList& layers, int frame, int frameCount, int start,
                bool (*candidate)(const AbstractLayer&, int frame, int& edit)) {
    // Held as long long so that the distances cannot overflow int when frames lie far apart. The
    // start value competes like an edit and stays if no candidate is nearer.
    long long result = start;
    for (const LayerPtr& layer : layers) {
        int edit = 0;
        if (candidate(*layer, frame, edit) &&
            std::llabs(static_cast<long long>(frame) - edit) < std::llabs(frame - result))
            result = edit;
    }
    // A negative frameCount counts as 0, because std::clamp needs its upper bound not to be below
    // the lower.
    return int(std::clamp<long long>(result, 0, std::max(frameCount, 0)));
}
} // namespace

// At frame 50, layers 10-30 and 40-80 offer 30 and 40, so the result is 40. An edit exactly at the
// frame does not count; with none earlier the result is 0.
int CompositionLayers::PreviousEdit(const LayerList& layers, int frame, int frameCount) {
    return NearestEdit(layers, frame, frameCount, 0, [](const AbstractLayer& layer, int f, int& edit) {
        edit = layer.EndFrame() < f ? layer.EndFrame() : layer.StartFrame();
        return layer.EndFrame() < f || layer.StartFrame() < f;
    });
}

// The mirror of PreviousEdit: at frame 50 the layer 10-30 offers nothing and 40-80 offers its end,
// 80. Without a later edit the result is frameCount.
int CompositionLayers::NextEdit(const LayerList& layers, int frame, int frameCount) {
    return NearestEdit(layers, frame, frameCount, frameCount,
                       [](const AbstractLayer& layer, int f, int& edit) {
                           edit = layer.StartFrame() > f ? layer.StartFrame() : layer.EndFrame();
                           return layer.StartFrame() > f || layer.EndFrame() > f;
                       });
}

// Hidden cameras and those outside the current frame count here, unlike in ActiveCameraLayer.
bool CompositionLayers::Is3D(const LayerList& layers) {
    for (const LayerPtr& layer : layers)
        if (layer->Type() == LayerType::CameraLayer)
            return true;
    return false;
}

LayerPtr CompositionLayers::ActiveCameraLayer(const LayerList& layers, int frame) {
    for (const LayerPtr& layer : layers) {
        if (layer->Type() != LayerType::CameraLayer || !layer->IsVisible())
            continue;
        // The end frame is exclusive: a camera from 10 to 20 is active at 19 but not at 20.
        if (layer->StartFrame() <= frame && frame < layer->EndFrame())
            return layer;
    }
    return nullptr;
}

LayerPtr CompositionLayers::FindLayerByID(const LayerList& layers, const KtID& id) {
    for (const LayerPtr& layer : layers)
        if (layer->ID() == id)
            return layer;
    return nullptr;
}

void CompositionLayers::SerializeLayers(QDomDocument& doc, QDomElement& layersElement,
                                        const LayerList& layers,
                                        const ProjectTextureImageCache& textureCache) {
    for (const LayerPtr& layer : layers)
        layer->Serialize(&doc, &layersElement, textureCache);
}

CompositionLayers::LayerList CompositionLayers::DeserializeLayers(const QDomElement& layersElement,
                                                                  const LayerReadContext& context) {
    LayerList layers;
    for (QDomElement child = layersElement.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const LayerReaders::Reader reader = LayerReaders::Find(child.tagName());
        // Elements with an unknown tag are skipped, as are those whose reader returns null, so the
        // list can be shorter than the XML.
        if (!reader)
            continue;
        if (LayerPtr layer = reader(child, context))
            layers.Append(layer);
    }
    return layers;
}

CompositionLayers::LayerList CompositionLayers::CloneLayers(const LayerList& layers, const KtID& copyID) {
    LayerList copies;
    LayerRedirectionMap copyOf;
    for (const LayerPtr& layer : layers) {
        LayerPtr copy = layer->Clone(copyID);
        // Set here because a layer's Clone may ignore the identifier, as CameraLayer's does.
        copy->SetParentComposition(copyID);
        copies.Append(copy);
        copyOf[layer->ID().ToStdString()] = copy->ID().ToStdString();
    }
    // Needs the finished map, so it runs after the loop: a layer may refer to one further down the
    // list, whose copy has no identifier until then.
    ChangeLayerReferences(copies, copyOf);
    return copies;
}

void CompositionLayers::ChangeLayerReferences(const LayerList& layers,
                                              const LayerRedirectionMap& newIdentifiers) {
    for (const LayerPtr& layer : layers)
        layer->ChangeLayerReferences(newIdentifiers);
}

} // namespace oxel::project
