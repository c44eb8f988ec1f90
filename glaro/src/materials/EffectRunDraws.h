#pragma once
// The effect loop's draws: each run EffectRunPlan plans, in order, over the ping-pong's targets,
// drawn by the engine's pass of its stages or the effect's own module, or left undrawn to the planes
// pass or the layer's composite; the ping-pong swaps after each run drawn. What each draw does is
// added to the plan's tally, which the plan records once.

#include <core/RenderContext.h>
#include <records/CameraPtr.h>

#include <kcore/KtID.h>
#include <kcore/matl/KtMatrix.h>

namespace oxel::glaro::lib {

class AbstractMaterial;

// Plans and draws `material`'s effects (AbstractMaterial::RenderEffects).
void DrawEffectRuns(const AbstractMaterial& material, const kcore::matl::KtMatrix44_32f& layerMatrix,
                    const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                    const kcore::KtID& stopID, bool sourceInsideCube);

} // namespace oxel::glaro::lib
