#pragma once
// The pieces of a composition render that are not the composition material's own: how the render
// loop cuts a group of triangle lists into batches that one material call draws, and the layer
// search the single-layer render hands materials to.

#include <geometry/TriangleList.h>
#include <materials/AbstractMaterial.h>

#include <kcore/KtID.h>

#include <cstdint>

namespace oxel::glaro::lib {

class AbstractCompositor;
struct RenderContext;

// The index of the last list of the batch that starts at `start` (inclusive): the start list alone
// when the compositor reads the destination from a texture for the start material's blend, or for
// a particle list whose light class the compositor cannot take in one pass; otherwise the run of
// lists with the same material object and kind whose shadow-receiving lists share one shadow key,
// at most the settings' batch limit + 1 lists. A particle list of another material joins the run when
// that material draws as the start one's would: one layer's particles showing the same image file at
// one size, without masks or effects, through blends the compositor draws alike
// (RenderSettings::particleStateRuns).
std::int32_t FindBatchEnd(RenderContext& context, std::int32_t lightCount, AbstractCompositor& compositor,
                          const TriangleListVector& group, std::int32_t start);

// Whether a list receives alpha shadow maps: a 3D plane layer list with its receive flag set.
bool ReceivesShadowMaps(const TriangleList& list);

// The layer search of the single-layer render: a composition material (kind 0) is searched with
// nested compositions; any other material finds nothing.
struct FindLayerListFunctor {
    bool operator()(const kcore::KtID& layer, const AbstractMaterialPtr& material,
                    TriangleListPtr& containing, TriangleListPtr& found) const;
};

} // namespace oxel::glaro::lib
