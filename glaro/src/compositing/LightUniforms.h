#pragma once
// Loading one pass's lights and their shadow maps into a lit program. A frame's lights are spread
// over passes (ranges of the light list); each pass packs its range's visible lights into the
// light uniform arrays from element 0 on, and the planar programs also get six shadow-map slots
// per light from the per-light shadow-map cache. These uploads go straight to GL, never through a
// blend's uniform cache: the program may be one whose cache would then be stale.

#include <compositing/LightShaderSource.h>
#include <core/Canvas.h>
#include <core/ShadowMapLookup.h>
#include <geometry/ViewFrustum.h>
#include <glaro/gl/KtTexture.h>
#include <records/LightData.h>

#include <kcore/matl/KtMatrix.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace oxel::glaro::lib {

// An inclusive range of indices into the frame's light list; (0, -1) is no light.
struct LightRange {
    std::int32_t first = 0;
    std::int32_t last = -1;
    bool IsEmpty() const { return last < first; }
    std::int32_t Count() const { return last < first ? 0 : last - first + 1; }
};

using LightRanges = std::vector<LightRange>;

// A texture to bind for a draw: a unit counted from 0 and the texture.
struct TextureBinding {
    std::int32_t unit = 0;
    kcore::gl::KtTexturePtr texture;
};

// Bias x the map's clip matrix x its eye view matrix x E^-1 (the identity when E is singular):
// eye space of the camera to the shadow map's texture space, Bias mapping -1..1 onto 0..1.
kcore::matl::KtMatrix44_32f EyeToShadowMapMatrix(const kcore::matl::KtMatrix44_32f& eyeMatrix,
                                                 const kcore::matl::KtMatrix44_32f& clipMatrix,
                                                 const kcore::matl::KtMatrix44_32f& viewMatrix);

// Loads the visible lights of the range into the light uniforms of the program in use: eye-space
// position and direction, colour, reach, intensity x 2.5, fall-off, the spot terms and the light
// type, at most `capacity` lights (a capacity below 1 fills none). lightType is sent for
// max(capacity, 1) entries, zero beyond the filled ones; the other arrays for the range's length.
// With more lights in the frame than the capacity and an accumulation canvas, the pass reads the
// accumulation from `unit` (usePrevLightMap 1); isFinalPass is 1 when the range ends at the last
// light. An empty range sends lightType zeros and clears both flags. `baseContentSize` (two floats)
// scales prevLightMapDim; it may be null when no accumulation canvas is given. A range outside the
// light list throws std::out_of_range.
void SetLightUniforms(std::int32_t capacity, const std::vector<std::int32_t>& table,
                      const kcore::matl::KtMatrix44_32f& eyeMatrix, const float* baseContentSize,
                      const CanvasPtr& lightMap, std::uint32_t unit, const LightList& lights,
                      const LightRange& range);

// SetLightUniforms, then the shadow uniforms of the range: per light its opacity and six slots
// (eye-to-map matrix, channel selector, sampler look-up; lookup 100 for a slot without a map),
// textures holding several maps sharing one sampler. The shadow textures take units from `unit`
// on, or from the next one when the accumulation canvas takes `unit`. Returns the textures to
// bind; nothing is sent beyond the light uniforms for an empty range.
std::vector<TextureBinding>
SetLightAndShadowUniforms(std::int32_t capacity, const std::vector<std::int32_t>& table,
                          const kcore::matl::KtMatrix44_32f& eyeMatrix, const float* baseContentSize,
                          const CanvasPtr& lightMap, std::uint32_t unit, const LightList& lights,
                          const LightRange& range, const ShadowMapLookup* shadowMaps);

} // namespace oxel::glaro::lib
