#pragma once
// Drawing one record of an editor-sequence frame (a clip, or a transition with its two clips) into
// the frame's canvases: the renderer's sequence loop calls it once per visible track, in track
// order.

#include <core/Canvas.h>
#include <scene/VisualObjectTransition.h>

#include <cstdint>
#include <utility>

namespace oxel::glaro::lib {

struct RenderContext;

// Composites the record `item` into `second`, which holds the result afterwards. A transition (kind 2)
// draws its outgoing clip into sources.first and its incoming one into sources.second (each
// cleared first; an absent clip leaves its canvas transparent), hands both to the transition's
// plug-in, which draws the mix into the ping-pong's target, and composites the mix as one
// frame-size quad with the blend of the outgoing clip (else the incoming one's, else normal).
// A plug-in that is no longer loaded is not called: the mix is transparent. Any other kind
// composites its first layer alone, multisampled at full quality. `first` is the scratch canvas
// of the frame size, `target` the ping-pong's target canvas. Returns 0; exceptions of the
// materials, the plug-in and GL pass through after the ping-pong is bound again. With
// `overEmptyFrame` the caller promises that `second` is transparent throughout; with `clearPending`
// also at true, that it is to be so but is not cleared yet: the record clears it (and sets the flag
// false) before anything reads it or draws over it, and only a record that puts a picture of its own
// in its place, or leaves a draw writing every texel of it to the planes pass, does without the
// clear. A flag still true afterwards leaves the clear to the caller.
std::int32_t RenderSequenceRecord(const VisualObjectTransition& item, RenderContext& context, int downsample,
                                  float pixelAspect, std::int32_t width, std::int32_t height,
                                  const CanvasPtr& first, const CanvasPtr& second,
                                  const std::pair<CanvasPtr, CanvasPtr>& sources, const CanvasPtr& target,
                                  bool overEmptyFrame = false, bool* clearPending = nullptr);

} // namespace oxel::glaro::lib
