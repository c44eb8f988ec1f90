#pragma once
// What the lens modules (Bulge, Magnify, Insect Vision) share: a mask program, "mask", that draws
// the lens shapes into a working texture, and a lens program of the module's own that reads the
// input through that mask into the record's target.

#include <framework/EffectData.h>

#include <pluginapi/OxelPluginAPI.h>

#include <cstdint>
#include <string>

namespace oxel::framework {

// Message 8: the title line when logging, "mask" from the shape vertex stage and maskFragment, then
// the lens program (standard vertex stage) under programName. Answers 5 when "mask" does not link.
std::int32_t BuildLensPrograms(tagOxelAPI* api, const char* title, const std::string& maskFragment,
                               const std::string& lensFragment, const char* programName);

// "mask" current, the bound target cleared, the record's matrices and "shift" 0.
void UseLensMaskProgram(EffectData& data, const tagOxelRenderContext& record);
// The mask pass: a working texture like the record's target (half float when asFloat) attached with
// its viewport, and UseLensMaskProgram. The module then draws its shapes.
tagOxelTexture BeginLensMask(OxelHost* host, tagOxelAPI* api, bool asFloat);
// The lens pass: the record's target attached again, programName current on it, cleared, with the
// matrices, the input as "textureMap" on unit 0 and the mask as "textureMap2" on unit 1 with its
// "texCoordScale". The module then sets its own values and draws.
void BeginLensPass(EffectData& data, const tagOxelRenderContext& record, const tagOxelTexture& mask,
                   const char* programName);
// How the current program samples the input: "minMaxTexCoord" (its used range), "wrap" and
// "textureMapDim" (one frame pixel in texture coordinates).
void SetLensSampling(EffectData& data, const tagOxelRenderContext& record, int wrap);

} // namespace oxel::framework
