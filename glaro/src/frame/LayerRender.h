#pragma once
// The single-layer renders that effect modules ask for while they render, reached through the
// plug-in host with the renderer of the running render: another layer of the scene by itself, and
// a layer at another frame with its effect chain stopped at a given effect (a temporal effect's own
// input at that frame). The picture lands in a texture lent from the resource cache, entered in its
// texture table, and is described in the result record (name, type, internal format, storage size,
// image size, texture-coordinate range).
//
// Render steps are RenderStep bits, run in the order content, masks, effects.

#include <kcore/KtID.h>
#include <pluginapi/OxelTexture.h>

#include <cstdint>

namespace oxel::glaro::lib {

struct RenderContext;

// The layer as the scene being rendered holds it. 0, or -3 when the layer is not in the scene or
// its render fails (the result is then not written).
std::int32_t RenderLayerStandalone(RenderContext& context, const kcore::KtID& layer, bool flag,
                                   std::int32_t downsample, std::int32_t renderSteps, tagOxelTexture& result);

// The layer at a frame counted from its first frame; the effect loop stops before the effect
// instance stopAt (the null identifier runs every effect). 0; -6 when the layer's source has no
// usable picture at that frame; -7 when the layer is not in the scene or its render fails.
std::int32_t RenderLayerToTarget(RenderContext& context, const kcore::KtID& layer, bool flag,
                                 std::int32_t layerFrame, std::int32_t downsample, std::int32_t renderSteps,
                                 const kcore::KtID& stopAt, tagOxelTexture& result);

} // namespace oxel::glaro::lib
