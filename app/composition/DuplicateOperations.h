#pragma once
// Duplicate: a copy of each selected object with new identifiers, inserted right after its source
// in the same list, one undo step per kind. Every source is found in its list before anything is
// pushed (std::logic_error "Index invalid" otherwise, nothing changed).

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QList>

namespace oxel::ui::composition {

// The first kind of the selection that has anything: particle systems, emitter systems, masks and
// effects (two steps), forces, deflectors, layers.
LORVEX_APP_API void DuplicateSelection(const CompositionModelPtr& model);
LORVEX_APP_API void DuplicateLayers(const CompositionModelPtr& model, const QList<kcore::KtID>& ids);
void DuplicateMasks(const CompositionModelPtr& model, const QList<kcore::KtID>& ids);
void DuplicateEffects(const CompositionModelPtr& model, const QList<kcore::KtID>& ids);
void DuplicateForces(const CompositionModelPtr& model, const QList<kcore::KtID>& ids);
void DuplicateDeflectors(const CompositionModelPtr& model, const QList<kcore::KtID>& ids);
void DuplicateEmitterSystems(const CompositionModelPtr& model, const QList<kcore::KtID>& ids);
void DuplicateParticleSystems(const CompositionModelPtr& model, const QList<kcore::KtID>& ids);

} // namespace oxel::ui::composition
