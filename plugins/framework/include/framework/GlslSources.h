#pragma once
// The GLSL texts the modules share, built once when the module is loaded: the standard and the
// two-coordinate vertex stages, the copy stage, the layer-alignment vertex stage, the colour-space
// snippets of the shared snippet header, and the blend-mode block with the items of the modules'
// "Blend" choice.
//
// None carries a version line; KtShader compiles every source without one as GLSL 1.30. Vertex
// inputs are global `in`, stage outputs `varying`, and the attribute names are those the program
// builders bind (in_Position 0, in_TexCoord / in_TexCoord0 8, in_TexCoord1 9).

#include <kcore/gl/ShaderSources.h>

#include <cstdint>
#include <string>

namespace oxel::framework {

// Inputs in_Position, in_TexCoord; uniforms clipMatrix, eyeMatrix; ex_TexCoord.
const std::string& StandardVertexSource();
// Inputs in_Position, in_TexCoord0, in_TexCoord1; ex_TexCoord0, ex_TexCoord1.
const std::string& TwoCoordVertexSource();
// The sample of textureMap at ex_TexCoord.
const std::string& CopyFragmentSource();
// The vertex stage of "layerAlignment": a layer's plane re-projected into the effect layer's.
const std::string& LayerAlignmentVertexSource();

// vec3 RGBToHSL(vec3 rgb, inout float achromatic).
inline const std::string& RGBToHSLSource() {
    return kcore::glsl::RGBToHSLSource;
}
// HueToRGBComp followed by vec3 HSLToRGB(vec3 hsl): paste this one alone, never HueToRGBComp too.
inline const std::string& HSLToRGBSource() {
    return kcore::glsl::HSLToRGBSource;
}

// The two snippets above with their functions named under STAGE_ (STAGE_RGBToHSL, STAGE_HueToRGBComp,
// STAGE_HSLToRGB), for a pixel stage's text, whose every global name must be.
const std::string& StageRGBToHSLSource();
const std::string& StageHSLToRGBSource();

// A brace-enclosed block for a fragment stage's main(). It reads the caller's int blendType,
// vec4 inputBaseColor and inputBlendColor (premultiplied), vec3 inputBaseColorRGB and
// inputBlendColorRGB (the RGB the formulas see), and writes the caller's vec4 outputColor:
// blendType 1 to 14 select a mode, any other value leaves the blend colour. Nothing is clamped.
const std::string& BlendFunctionSource();

// The modules' "Blend" choice: items and their blendType values, in item order.
inline constexpr const char16_t* kBlendItems = u"None|Normal|Add|Color Burn|Color Dodge|Darken|Difference|"
                                               u"Exclusion|Hardlight|Lighten|Multiply|Overlay|Screen|"
                                               u"Softlight|Subtract";
inline constexpr std::int32_t kBlendValues[15] = {0, 1, 2, 11, 5, 10, 13, 14, 8, 3, 9, 6, 4, 7, 12};

} // namespace oxel::framework
