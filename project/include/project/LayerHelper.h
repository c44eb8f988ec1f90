#pragma once
// What several layer kinds share: the orientation towards a target point, the alignment along the
// path of motion, and the "Masks" element of a layer's mask list.

#include <kcore/matl/KtMatrix.h>
#include <project/EffectInstance.h>
#include <project/LayerReferences.h>
#include <project/Mask.h>
#include <project/ProjectApi.h>

#include <QDomDocument>
#include <QDomElement>

namespace oxel::project {

class PropertyManager;

class PROJECT_API LayerHelper {
public:
    // Appends "Masks" to parent, also for an empty list, with one "Mask" element per mask in order.
    static void SerializeMasks(QDomDocument* document, QDomElement* parent, const MaskList& masks);
    // Replaces the list with the masks stored under the first "Masks" child of element (none when
    // there is no such child); other elements among the "Mask" elements are skipped. On an error
    // the list is left as it was.
    static void DeserializeMasks(const QDomElement* element, MaskList& masks);

    // What the kinds with effect instances and masks do when they are cloned: copies with fresh
    // identities, parented to the new layer (and the effects to the timeline). An effect whose
    // plug-in is no longer loaded cannot be copied and is left out.
    static EffectInstanceList CopyEffects(const EffectInstanceList& effects, const kcore::KtID& layer,
                                          const kcore::KtID& timeline);
    static MaskList CopyMasks(const MaskList& masks, const kcore::KtID& layer);
    // What the kinds with effect instances do when they are kept (AbstractLayer::Keep): copies
    // keeping identities and parents; an effect that cannot be set up (its plug-in is gone) is
    // left out of a SetUp copy.
    static EffectInstanceList KeepEffects(const EffectInstanceList& effects, EffectCopy how);

    // The layer references held by a list of effects, in list order: one entry per effect (with the
    // keys of its layer pickers, possibly none), the query and the two rewrites.
    static ObjectPropertyLists EffectReferencePropertyNames(const EffectInstanceList& effects);
    static bool IsReferencedByEffects(const EffectInstanceList& effects, const kcore::KtID& layer);
    static void ClearInvalidEffectReferences(const EffectInstanceList& effects,
                                             const LayerValidSet& validLayers);
    static void ChangeEffectReferences(const EffectInstanceList& effects,
                                       const LayerRedirectionMap& newIdentifiers);
};

// The rotation that turns a layer's -z axis from "position" towards "target", for the auto
// orientation 4; the identity for every other mode, when the two points are equal, and when the
// manager lacks either property. Values are read without expressions.
PROJECT_API kcore::matl::KtMatrix44_32f AutoOrientationMatrix(int mode, const PropertyManager& properties,
                                                              int time);

// The turn about the pivot's current world position that carries the layer's y axis onto the
// pivot's direction of motion between the two world matrices (pivot in the layer's own space);
// the identity for a layer that does not move or already moves along its y axis. To be multiplied
// in front of the current world matrix.
PROJECT_API kcore::matl::KtMatrix44_32f AlignToMotionMatrix(const kcore::matl::KtPoint3_32f& pivot,
                                                            const kcore::matl::KtMatrix44_32f& worldNow,
                                                            const kcore::matl::KtMatrix44_32f& worldLater);

} // namespace oxel::project
