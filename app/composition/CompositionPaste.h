#pragma once
// Paste into a composite shot: the clipboard's composition objects go onto the targets the
// selection names, or its copied properties onto the selected property rows. Each kind of paste
// is one undo step; a paste that inserts nothing leaves none.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <model/TreeItem.h>

#include <project/EffectInstance.h>
#include <project/LayerReferences.h>
#include <project/Mask.h>
#include <pyrel/Deflector.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Force.h>
#include <pyrel/ParticleSystem.h>

#include <QList>

namespace oxel::ui::composition {

// The first kind of composition object the clipboard holds (layers, masks, effects, forces,
// deflectors, emitter systems, particle systems), or else its copied properties.
LORVEX_APP_API void PasteClipboard(const CompositionModelPtr& model);
// Whether the clipboard's first composition format can go into the selection; row, when given, is
// the row a context menu was opened on.
LORVEX_APP_API bool CanPaste(const CompositionModelPtr& model, const common::TreeItemPtr& row);

// The insertions of objects read from the clipboard. An object whose identifier the shot already
// knows goes in as a copy with new identifiers. The pasted layers land on top, the earliest at
// the playhead; a shot that needs a camera for them asks first. Masks, effects, forces,
// deflectors and emitter systems go to the end of the matching list of every selected layer that
// takes them, particle systems to the end of the selected emitter systems'.
void PasteLayers(const CompositionModelPtr& model, const QList<project::LayerPtr>& layers,
                 const project::LayerValidSet& validLayerIds);
void PasteMasks(const CompositionModelPtr& model, const QList<project::MaskPtr>& masks,
                const project::LayerValidSet& validLayerIds);
// Without a step of its own: the caller's "Paste Effect(s)" holds visual and audio effects alike.
void PasteEffectInstances(const CompositionModelPtr& model, const QList<project::EffectInstancePtr>& effects,
                          const project::LayerValidSet& validLayerIds);
void PasteForces(const CompositionModelPtr& model, const QList<pyrel::ForcePtr>& forces,
                 const project::LayerValidSet& validLayerIds);
void PasteDeflectors(const CompositionModelPtr& model, const QList<pyrel::DeflectorPtr>& deflectors,
                     const project::LayerValidSet& validLayerIds);
void PasteEmitterSystems(const CompositionModelPtr& model, const QList<pyrel::EmitterSystemPtr>& systems,
                         const project::LayerValidSet& validLayerIds);
void PasteParticleSystems(const CompositionModelPtr& model, const QList<pyrel::ParticleSystemPtr>& systems,
                          const project::LayerValidSet& validLayerIds);

} // namespace oxel::ui::composition
