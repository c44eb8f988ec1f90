/*
 * Entry point for lit batches, which Composite calls for motion-sampled particles; its body only
 * passes its name to ThrowMissingBody.
 */
#include <glaro/lib/LitBatch.h>

#include "MissingBody.h"

namespace oxel::glaro::lib {

void DrawLitBatch(std::int32_t, std::int32_t, const CanvasPtr&, const TriangleListVector&, const ListRange&,
                  const GlaroCameraPtr&, std::int32_t, Renderer&, int, const LightList&, AlphaShadowMapCache*,
                  const kcore::gl::KtRenderBufferPtr&, bool) {
    ThrowMissingBody("DrawLitBatch");
}

} // namespace oxel::glaro::lib
