#pragma once
// Changes of a composite shot's layer stack that other parts of the program ask for: cutting one
// layer or every layer in two at a frame (the layer timeline's slice tool), and inserting layers,
// effects and masks that were dropped or chosen from a menu. They open no undo step of their own:
// the caller's transaction makes each user action one step.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractLayer.h>

#include <QList>
#include <QVariant>

namespace oxel::ui::composition {

class KeyFrameManager;

// The second part, which starts at the frame and follows the layer in the stack with its key
// frames where they stood on the shot's timeline; empty when the frame is not strictly inside the
// layer. std::logic_error "Index invalid" (nothing changed) for a layer the shot does not list.
LORVEX_APP_API project::LayerPtr SliceLayer(const CompositionModelPtr& model, KeyFrameManager& keyFrames,
                                            const project::LayerPtr& layer, int frame);
// Every layer that spans the frame; the parts made are not cut again.
LORVEX_APP_API void SliceAllLayers(const CompositionModelPtr& model, KeyFrameManager& keyFrames, int frame);

// Each layer (a QVariant of its pointer) at index, so that the last ends up there; moved to start
// at frame unless it is 0; with clampToShot, an image, solid, 3D effect or camera layer that would
// outlast the shot ends with it.
LORVEX_APP_API void InsertDroppedLayers(const CompositionModelPtr& model, const QList<QVariant>& layers,
                                        int index, int frame, bool clampToShot);
// The effects onto target from index on, and copies at the end of every other selected layer
// (target, when given and not selected, gets them alone); each only where the layer takes its kind.
LORVEX_APP_API void InsertEffects(const CompositionModelPtr& model, const QList<QVariant>& effects,
                                  const project::LayerPtr& target, const QList<kcore::KtID>& selectedLayers,
                                  int index);
// The masks onto target from index on; when target is selected, copies at the end of every other
// selected layer with a picture.
LORVEX_APP_API void InsertDroppedMasks(const CompositionModelPtr& model, const QList<QVariant>& masks,
                                       const project::LayerPtr& target, int index);

} // namespace oxel::ui::composition
