#pragma once
// The stages of a single-layer render, as the bits of its render-steps argument: a caller asks for
// the content alone, the content with its masks, or every stage up to its effects.

#include <cstdint>

namespace oxel::glaro {

enum RenderStep : std::int32_t {
    RenderStepContent = 1,
    // The layer's masks and, for a grade layer, its blend over the composition below it.
    RenderStepMasks = 2,
    RenderStepEffects = 4,
    AllRenderSteps = RenderStepContent | RenderStepMasks | RenderStepEffects,
};

} // namespace oxel::glaro
