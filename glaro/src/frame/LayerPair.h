#pragma once
// Two adjacent flat layers drawn in one pass. A dissolve of two full-frame pictures drawn layer by
// layer shades every pixel of the frame twice, each time over the target the other draw wrote; where
// both pictures lie at their own pixels over the whole frame with the normal blend and nothing is
// drawn between them, one program reads a texel of each, applies each layer's texture environment as
// its own draw would, and writes the lower with the upper over it through the same GL blend.
// PairsWithNext says whether the batch at `first` (one list) and the next (one list) qualify;
// DrawLayerPair draws them once both materials have bound their pictures (the lower's is given, the
// upper's is the ping-pong's source).
// A frame read back as the encoder's planes that is one such pair and nothing else need not be drawn
// at all: while a FrameForPlanes lives, the pair its root's tree ends with is left undrawn, and the
// planes pass mixes the two pictures itself (YuvPairMix); any other use of the frame draws it first.

#include <core/Canvas.h>
#include <core/FrameForPlanes.h>
#include <core/YuvPlanesPass.h>
#include <frame/CompositionRender.h>
#include <geometry/TriangleList.h>

#include <cstdint>
#include <memory>

namespace oxel::glaro::lib {

class AbstractCompositor;
struct RenderContext;

struct LayerPairQuery {
    const Canvas* target = nullptr;
    const TriangleListVector* group = nullptr;
    std::int32_t first = 0;
    std::int32_t firstEnd = 0;
    std::int32_t secondEnd = 0;
    float pixelAspect = 1.0f;
    bool wantMultisample = false;
    bool motionBlurActive = false;
    bool depthOfField = false;
};

bool PairsWithNext(const LayerPairQuery& query, RenderContext& context);

// Draws `lower` and then `upper` into `target` in one pass; false (nothing drawn) when the two
// pictures' used sizes differ, so that one texel position does not name the same pixel in both.
// With `overwrite` the target holds nothing to keep and was not cleared: the pass clears it only
// around its used area and writes the pair over that area unblended, which is what the blend over
// transparent black gives, bit for bit.
// With `mayLeave` (a FrameForPlanes of this thread waits for the pair, FrameDrawMayBeLeft) the pass
// is left undrawn in it (the target's margin is cleared and the ping-pong moved on as if it had been
// drawn).
bool DrawLayerPair(const CanvasPtr& target, const TriangleList& lower, const TriangleList& upper,
                   const CanvasPtr& lowerPicture, RenderContext& context, int downsample, float aspect,
                   bool overwrite = false, bool mayLeave = false);

} // namespace oxel::glaro::lib
