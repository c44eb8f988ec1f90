#pragma once
// What a composition does with its layer list: the questions it answers about its layers, the
// "Layers" element of its XML, and copying the list with the links among the copies kept.

#include "layers/LayerReaders.h"

#include <project/AbstractLayer.h>

#include <kcore/KtList.h>

#include <QDomDocument>
#include <QDomElement>

#include <list>

namespace oxel::project {

class CompositionLayers {
public:
    using LayerList = kcore::KtList<LayerPtr, std::list>;

    // The nearest start or end frame of a layer before (after) the frame, clamped to
    // [0, frameCount]; 0 (frameCount) when there is none.
    static int PreviousEdit(const LayerList& layers, int frame, int frameCount);
    static int NextEdit(const LayerList& layers, int frame, int frameCount);
    // True when some layer is a camera, visible or not.
    static bool Is3D(const LayerList& layers);
    // The first visible camera, in list order, with start <= frame < end; empty when none.
    static LayerPtr ActiveCameraLayer(const LayerList& layers, int frame);
    // The first layer, in list order, with that identifier; empty when none.
    static LayerPtr FindLayerByID(const LayerList& layers, const kcore::KtID& id);

    // Appends every layer's element to the "Layers" element, in list order.
    static void SerializeLayers(QDomDocument& doc, QDomElement& layersElement, const LayerList& layers,
                                const ProjectTextureImageCache& textureCache);
    // The layers of a "Layers" element, in document order. Children of other tags (compared
    // exactly) are skipped. A layer's error passes on.
    static LayerList DeserializeLayers(const QDomElement& layersElement, const LayerReadContext& context);

    // Clones of the layers for the composition named by copyID, in order, each told it belongs to it;
    // parent links and layer references among the copies name the copies.
    static LayerList CloneLayers(const LayerList& layers, const kcore::KtID& copyID);
    // Redirects the references of every layer, in list order.
    static void ChangeLayerReferences(const LayerList& layers, const LayerRedirectionMap& newIdentifiers);
};

} // namespace oxel::project
