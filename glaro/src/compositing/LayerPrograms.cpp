/*
 * Assembles the GLSL of the layer programs from text pieces, narrows that text for a particular
 * draw, and compiles and links the result. One family leaves the blending to GL, the other reads a
 * copy of the target and computes the mode itself, and a lean form just fetches a texel. The
 * vertices of a draw are scanned for values they all share, and SpecialisedFragmentSource then
 * turns the matching per-fragment choices into constants. That step and WithStageRun find their
 * places by exact text search, so the pieces pasted into a program and the pieces searched for
 * must stay the same strings.
 */
#include <compositing/LayerPrograms.h>
#include <compositing/LightShaderSource.h>
#include <compositing/SpecialisedPrograms.h>
#include <core/ShaderManager.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtGLexception.h>

#include <kcore/gl/ShaderSources.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// The vertex pieces. V1 to V5 make the unlit program; L1 to L5 are inserted between them when lit.
const char* const V1 = "in vec4 in_Position;\nin vec2 in_TexCoord;\n";
// ecPos, the eye-space position, is declared in the unlit program as well, because the fog needs
// it there too.
const char* const V2 =
    "in vec2 in_TexFuncFilter;\nin vec4 in_TexEnvColor;\nvarying vec3 ecPos;\nvarying vec4 "
    "ex_TexEnvColor;\nvarying vec4 ex_TexCoordTexFuncFilter;\nuniform mat4 clipEyeMatrix, "
    "eyeMatrix;\n";
const char* const V3 = "void main()\n{\n";
const char* const V4 =
    "\t\tecPos = (eyeMatrix * in_Position).xyz;\n\t\tex_TexCoordTexFuncFilter = "
    "vec4(in_TexCoord, in_TexFuncFilter);\n\t\tgl_Position = clipEyeMatrix * in_Position;\n\t "
    "ex_TexEnvColor = in_TexEnvColor;\n";
const char* const V5 = "}\n";
// These go to the very front of the lit text. LayerVertexSource interleaves the L pieces with the
// V pieces, so each has to be valid GLSL at its own place: L1 to L3 at global scope, L4 and L5
// inside main.
const char* const L1Inputs = "in vec2 in_AmbientDiffuse;\nin vec2 in_SpecularShininess;\nin vec4 "
                             "in_EmissiveColor;\nin vec2 in_IsIllumIsShadowReceiver;\n";
// The vertex side of the lighting code: the material varyings and the eye-space normal.
const char* const LayerNormalDeclarations = "varying vec3 normal;\n"
                                            "varying vec4 ex_ADSS;\n"
                                            "varying vec3 ex_EmissiveColor;\n"
                                            "varying vec2 ex_IsIllumIsShadowReceiver;\n"
                                            "void ComputeLayerNormal(mat3 normalMatrix, vec3 inNormal)\n"
                                            "{\n"
                                            "\tnormal = normalize(normalMatrix * inNormal);\n"
                                            "}\n";
const char* const L2 = "in vec3 in_Normal;\n";
const char* const L3 = "uniform mat3 normalMatrix;\n";
// The function called here is defined by LayerNormalDeclarations, which therefore has to be pasted
// ahead of main.
const char* const L4 = "\t ComputeLayerNormal(normalMatrix, in_Normal);\n";
const char* const L5 = "\t ex_ADSS.xy = in_AmbientDiffuse;\n\t ex_ADSS.zw = in_SpecularShininess;\n\t "
                       "ex_EmissiveColor = in_EmissiveColor.rgb;\n\t ex_IsIllumIsShadowReceiver = "
                       "in_IsIllumIsShadowReceiver;\n";

// The GL-blend fragment pieces.
const char* const F1 =
    "uniform sampler2D blendMap, previousLightMap;\nuniform vec2 baseMapDim;\nuniform vec2 "
    "blendMapDim;\nuniform vec2 blendContentDim;\nuniform vec2 prevLightMapDim;\nuniform int "
    "usePrevLightMap, isFinalPass;\nvarying vec3 ecPos;\nvarying vec4 "
    "ex_TexCoordTexFuncFilter;\nvarying vec4 ex_TexEnvColor;\n";
const char* const MainHead = "void main()\n{\n";
// Writes the fogged layer colour without looking at the destination; combining the two is left to
// the GL blend state.
const char* const F3 = "\t gl_FragColor = ComputeFoggedFragment(blend, ecPos);\n}\n";

// The shader-blend fragment pieces.
const char* const BlendUniformDeclarations = "uniform sampler2D blendMap, baseMap, previousLightMap;\n"
                                             "uniform vec2 baseMapDim;\n"
                                             "uniform vec2 prevLightMapDim;\n"
                                             "uniform vec2 blendMapDim;\n"
                                             "uniform vec2 blendContentDim;\n"
                                             "uniform int usePrevLightMap, isFinalPass;\n"
                                             "varying vec3 ecPos;\n"
                                             "varying vec4 ex_TexCoordTexFuncFilter;\n"
                                             "varying vec4 ex_TexEnvColor;\n";
const char* const WhiteDeclaration = "vec3 white = vec3(1.0,1.0,1.0);\n";
// The result is clamped before the fog is applied, so modes that go below 0 or above 1, such as 2
// and 13, hand the fog a colour in range.
const char* const BlendMainEnd = "\tgl_FragColor = ComputeFoggedFragment(clamp(result,0.0,1.0), ecPos);\n}\n";
// result = X over the destination.
const char* const Over =
    "\tvec4 result = vec4(X * blend.a, blend.a) + vec4(baseRGB, base.a) * (1.0 - blend.a);\n";

// X per channel: `expression` written with B for the base channel and S for the blend channel.
std::string PerChannel(const std::string& expression) {
    // Each B and S in the expression is replaced, so an expression must not use these capitals for
    // anything else. For the red channel "B / S" becomes "baseRGB.r / blendRGB.r".
    std::string text = "\tvec3 X;\n";
    for (const char channel : {'r', 'g', 'b'}) {
        std::string line = expression;
        for (std::size_t at = 0; (at = line.find_first_of("BS", at)) != std::string::npos;) {
            const std::string name = line[at] == 'B' ? "baseRGB." : "blendRGB.";
            line.replace(at, 1, name + channel);
            // Steps over the inserted name and its channel letter. The names themselves contain a
            // B, and searching from the same place would replace that one again without end.
            at += name.size() + 1;
        }
        text += std::string("\tX.") + channel + " = " + line + ";\n";
    }
    return text;
}

// The statements that pick the sampling and the texture function per fragment from the vertex's
// pair; a specialised program has them replaced by constants.
const char* const TexFilterSelector = "\t float texFilter = floor(ex_TexCoordTexFuncFilter.a+0.5);\n";
// Rounding guards against interpolation: a value shared by the three corners may reach the
// fragment as 2.9999, which an exact comparison with 3.0 would miss.
const char* const TexFuncSelector = "\tfloat texFunc = floor(ex_TexCoordTexFuncFilter.b + 0.5);\n";
// The two samplings of a layer: one texel where it lies at its own pixels, the program's own bilinear
// mix of four where it does not.
const char* const NearestLayerSample =
    "\t\tblend = NearestInterpPreMult(ex_TexCoordTexFuncFilter.xy*blendMapDim,blendMapDim,blendMap);\n";
const char* const BilinearLayerSample =
    "\t\tblend = BilinearInterpPreMult(ex_TexCoordTexFuncFilter.xy*blendMapDim,"
    "blendContentDim, blendMapDim,blendMap);\n";

// The pair is read as the programs read it: rounded to the nearest whole number. A draw counts as
// sharing a value only when every vertex lies well inside the same rounding interval, so that
// whatever the rasteriser interpolates rounds the same way.
constexpr float SelectorMargin = 0.25f;

// Takes the first vertex's rounded value and requires the others to lie within 0.25 of it. 0.9 and
// 1.1 share 1, while 1.3 fails even alone, being 0.3 from 1. The comparison is negated so that NaN
// fails as well. `rounded` is written even when the answer is false, so it counts only after true.
// `count` must be at least 1, since the first value is read before the loop.
bool SharedRoundedValue(const float* first, std::int64_t count, std::int32_t stride, float& rounded) {
    rounded = std::floor(first[0] + 0.5f);
    for (std::int64_t i = 0; i < count; ++i)
        if (!(std::fabs(first[i * stride] - rounded) <= SelectorMargin))
            return false;
    return true;
}

// The thresholds the lit programs compare the lighting code and the shadow-receiver flag with, a
// constant inside each interval they make, and how far from every threshold a shared value must lie.
constexpr float IllumThresholds[] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f};
constexpr float ReceiverThresholds[] = {0.8f};
// Indexed by the interval number, so five thresholds need six constants in ascending order:
// interval 3 lies between 0.5 and 0.7 and is written as 0.6.
const char* const IllumConstants[] = {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"};
constexpr float ThresholdMargin = 0.05f;
// The fog factor of each fog kind, as the fog function computes it.
const char* const FogFactors[] = {"1.0 + fogParams.w", "(fogParams.z - d) / (fogParams.z - fogParams.y)",
                                  "exp(-fogParams.x * d * 0.001)",
                                  "exp(-fogParams.x * fogParams.x * d * d * 0.001)"};

// The interval (the number of thresholds below) every vertex's value lies in, clear of the
// thresholds by the margin; Varies when they do not all.
template <std::size_t N>
std::int32_t SharedInterval(const float* first, std::int64_t count, std::int32_t stride,
                            const float (&thresholds)[N]) {
    // With the lighting thresholds a value of 0.62 lies above 0.1, 0.3 and 0.5 and gives interval
    // 3. A value of 0.52 is closer than 0.05 to a threshold, so interpolation might carry it
    // across, and the answer is Varies. NaN ends the same way through the negated comparison.
    std::int32_t shared = DrawSelectors::Varies;
    for (std::int64_t i = 0; i < count; ++i) {
        const float value = first[i * stride];
        std::int32_t interval = 0;
        for (const float threshold : thresholds) {
            if (!(std::fabs(value - threshold) > ThresholdMargin))
                return DrawSelectors::Varies;
            interval += value > threshold ? 1 : 0;
        }
        // The first vertex sets the interval; from the second on, a different one means the draw
        // has no single value to fix.
        if (i > 0 && interval != shared)
            return DrawSelectors::Varies;
        shared = interval;
    }
    return shared;
}

// A missing piece is not an error: the text stays as it was, and the program goes on choosing per
// fragment.
void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
}

// Removes a pasted function that nothing calls, so that a program's text holds only the fetches it makes.
void DropUncalled(std::string& text, const std::string& definition, const std::string& name) {
    // Works by counting the name followed by a bracket. The definition itself accounts for one, so
    // a count of exactly 1 means no call is left. The definition must be in the text verbatim, or
    // nothing is removed.
    const std::size_t at = text.find(definition);
    if (at == std::string::npos)
        return;
    std::size_t uses = 0;
    for (std::size_t from = text.find(name + "("); from != std::string::npos;
         from = text.find(name + "(", from + 1))
        ++uses;
    if (uses == 1)
        text.erase(at, definition.size());
}

// RGBToHSL reports through its second argument that a colour is grey; a value of 1.0 marks a
// colour without a hue.
const char* const HslOfBoth = "\tfloat baseAchromatic = 0.0;\n"
                              "\tvec3 baseHSL = RGBToHSL(baseRGB, baseAchromatic);\n"
                              "\tfloat blendAchromatic = 0.0;\n"
                              "\tvec3 blendHSL = RGBToHSL(blendRGB, blendAchromatic);\n";

} // namespace

namespace glsl {

// This text is also a search key for SpecialisedFragmentSource and WithStageRun, so programs must
// paste it unaltered. Filter 0 takes the nearest texel and any other value the bilinear mix. It
// declares `blend`, which the statements after it work on.
const std::string& LayerSampleStatements() {
    static const std::string text = std::string("\t\tvec4 blend = vec4(0.0,0.0,0.0,0.0);\n") +
                                    TexFilterSelector + "\t if (texFilter == 0.0)\n\t {\n\t" +
                                    NearestLayerSample + "\t }\n\t else\n\t {\n" + BilinearLayerSample +
                                    "\t }\n";
    return text;
}

// Applies the vertex colour to the sampled layer. Function 1 takes the tint's hue and saturation
// with the layer's lightness, or multiplies if the tint is grey. Function 2 scales the tint by the
// lightness: (0.8, 0.4, 0.2) has (0.8 + 0.2) / 2 = 0.5. Function 3 multiplies, and 4 puts the tint
// in place of the layer, alpha included. Any other value leaves the layer as sampled. Since 1 to 4
// change `blend`, the straight colour is then derived anew for the mode formulas.
const std::string& TextureEnvStatements() {
    static const std::string text =
        std::string("\tvec3 blendRGB = blend.rgb;\n"
                    "\tif (blend.a > 0.0)\n"
                    "\t\tblendRGB = blend.rgb / blend.a;\n") +
        TexFuncSelector +
        "\tif (texFunc == 1.0)\n"
        "\t{\n"
        "\t\tfloat tintAchromatic = 0.0;\n"
        "\t\tvec3 tintHSL = RGBToHSL(ex_TexEnvColor.rgb, tintAchromatic);\n"
        "\t\tvec3 tinted = blendRGB * ex_TexEnvColor.rgb;\n"
        "\t\tif (tintAchromatic != 1.0)\n"
        "\t\t{\n"
        "\t\t\tfloat layerAchromatic = 0.0;\n"
        "\t\t\tvec3 layerHSL = RGBToHSL(blendRGB, layerAchromatic);\n"
        "\t\t\ttinted = HSLToRGB(vec3(tintHSL.x, tintHSL.y, layerHSL.z));\n"
        "\t\t}\n"
        "\t\tblend = vec4(tinted * blend.a * ex_TexEnvColor.a, blend.a * ex_TexEnvColor.a);\n"
        "\t}\n"
        "\telse if (texFunc == 2.0)\n"
        "\t{\n"
        "\t\tfloat lightness = (max(max(blendRGB.r, blendRGB.g), blendRGB.b) + min(min(blendRGB.r, "
        "blendRGB.g), "
        "blendRGB.b)) * 0.5;\n"
        "\t\tblend = vec4(ex_TexEnvColor.rgb * blend.a * lightness * ex_TexEnvColor.a, blend.a * "
        "ex_TexEnvColor.a);\n"
        "\t}\n"
        "\telse if (texFunc == 3.0)\n"
        "\t\tblend = vec4(blend.rgb * ex_TexEnvColor.rgb * ex_TexEnvColor.a, blend.a * ex_TexEnvColor.a);\n"
        "\telse if (texFunc == 4.0)\n"
        "\t\tblend = vec4(ex_TexEnvColor.rgb * ex_TexEnvColor.a, ex_TexEnvColor.a);\n"
        "\tif (texFunc >= 1.0 && texFunc <= 4.0)\n"
        "\t{\n"
        "\t\tblendRGB = blend.rgb;\n"
        "\t\tif (blend.a > 0.0)\n"
        "\t\t\tblendRGB = blend.rgb / blend.a;\n"
        "\t}\n";
    return text;
}

std::string LayerNormalDeclarations() {
    return oxel::glaro::lib::LayerNormalDeclarations;
}

// Adds the light of earlier passes to this pass's own and writes it into `blend`, whose alpha is
// left alone. The accumulated alpha is zeroed so that it cannot count twice. The inversion below
// isIllum 0.1 and the emissive colour above it wait for the final pass, so a split into several
// passes applies them once; an accumulated light of 0.25 then scales the layer by 0.75. blendRGB
// is recomputed at the end because the mode formulas read it.
const std::string& LightingStatements() {
    static const std::string text =
        "\tvec4 previousLight = vec4(0.0,0.0,0.0,0.0);\n"
        "\tif (usePrevLightMap > 0)\n"
        "\t\tpreviousLight = NearestInterpPreMult(gl_FragCoord.xy, prevLightMapDim, previousLightMap);\n"
        "\tpreviousLight.a = 0.0;\n"
        "\tvec4 illuminant = clamp(Illuminant(blend, ecPos) + previousLight, 0.0, 1.0);\n"
        "\tif (lightType[0] > 0.0 && isIllum < 0.1 && isFinalPass == 1)\n"
        "\t{\n"
        "\t\tilluminant.rgb = vec3(1.0,1.0,1.0) - illuminant.rgb;\n"
        "\t\tilluminant = blend * illuminant;\n"
        "\t}\n"
        "\tblend.rgb = illuminant.rgb;\n"
        "\tif (lightType[0] > 0.0 && isIllum > 0.1 && isFinalPass == 1)\n"
        "\t\tblend.rgb += ex_EmissiveColor * blend.a;\n"
        "\tblendRGB = blend.rgb;\n"
        "\tif (blend.a > 0.0)\n"
        "\t\tblendRGB = blend.rgb / blend.a;\n";
    return text;
}

// Gives the statements that declare X, the mode's straight colour, from blendRGB and baseRGB;
// weighting by alpha is the caller's part. Modes 0 to 2 have no such colour and throw, so callers
// must handle them first.
std::string BlendModeColour(std::int32_t mode) {
    switch (mode) {
    case 3:
        return "\tvec3 X = max(blendRGB, baseRGB);\n";
    case 4:
        // Two values of 0.5 give 1 - 0.5 * 0.5 = 0.75. The text including this line must also
        // declare `white`.
        return "\tvec3 X = white - (white - baseRGB) * (white - blendRGB);\n";
    case 5:
        // The test for 1.0 keeps the divisor from being zero. A base of 0.3 under a blend of 0.4
        // gives 0.3 / 0.6 = 0.5.
        return PerChannel("S == 1.0 ? S : clamp(B / (1.0 - S), 0.0, 1.0)");
    case 6:
        // Same two formulas as mode 8, but here the base picks the branch and there the blend
        // does. For a base of 0.25 and a blend of 0.8 this mode gives 2 * 0.25 * 0.8 = 0.4, and
        // mode 8 gives 1 - 2 * 0.2 * 0.75 = 0.7.
        return PerChannel("B < 0.5 ? 2.0 * B * S : 1.0 - 2.0 * (1.0 - S) * (1.0 - B)");
    case 7:
        // The two branches meet at a blend of 0.5, where both give the base value, so there is no
        // step between them.
        return PerChannel(
            "S < 0.5 ? 2.0 * B * S + B * B * (1.0 - 2.0 * S) : sqrt(B) * (2.0 * S - 1.0) + 2.0 * B * "
            "(1.0 - S)");
    case 8:
        return PerChannel("S < 0.5 ? 2.0 * B * S : 1.0 - 2.0 * (1.0 - S) * (1.0 - B)");
    case 9:
        return "\tvec3 X = blendRGB * baseRGB;\n";
    case 10:
        // A blend channel of 0 cannot divide and counts as full brightness, whatever the base.
        return PerChannel("S > 0.0 ? min(1.0, B / S) : 1.0");
    case 11:
        return "\tvec3 X = min(blendRGB, baseRGB);\n";
    case 12:
        // A blend channel of 0 yields 0 instead of a division by zero. A base of 0.8 under a blend
        // of 0.5 gives 1 - 0.2 / 0.5 = 0.6.
        return PerChannel("S == 0.0 ? S : clamp(1.0 - (1.0 - B) / S, 0.0, 1.0)");
    case 13:
        // Can be negative; the clamp at the end of the programs turns that into 0.
        return "\tvec3 X = baseRGB - blendRGB;\n";
    case 14:
        return "\tvec3 X = abs(baseRGB - blendRGB);\n";
    case 15:
        // A blend of 0 keeps the base and a blend of 1 inverts it: a base of 0.3 becomes 1 + 0.3 -
        // 0.6 = 0.7.
        return "\tvec3 X = blendRGB + baseRGB - 2.0 * blendRGB * baseRGB;\n";
    case 16:
        // The layer's hue with the base's saturation and lightness. A grey on either side has no
        // hue to give or to replace, so the base colour is kept there.
        return std::string(HslOfBoth) + "\tvec3 X = HSLToRGB(vec3(blendHSL.x, baseHSL.y, baseHSL.z));\n"
                                        "\tif (baseAchromatic == 1.0 || blendAchromatic == 1.0)\n"
                                        "\t\tX = baseRGB;\n";
    case 17:
        return std::string(HslOfBoth) + "\tvec3 X = HSLToRGB(vec3(baseHSL.x, blendHSL.y, baseHSL.z));\n";
    case 18:
        return std::string(HslOfBoth) + "\tvec3 X = HSLToRGB(vec3(blendHSL.x, blendHSL.y, baseHSL.z));\n";
    case 19:
        return std::string(HslOfBoth) + "\tvec3 X = HSLToRGB(vec3(baseHSL.x, baseHSL.y, blendHSL.z));\n";
    default:
        throw std::out_of_range("No blend colour for mode " + std::to_string(mode));
    }
}

} // namespace glsl

// Here the source is just tested for null; its light code goes into the fragment text alone. Both
// stages must be built from the same choice, or the varyings of the lit fragment code would have
// no counterpart here.
std::string LayerVertexSource(const LightShaderSource* source) {
    const bool lit = source != nullptr;
    std::string text;
    if (lit)
        text += std::string(L1Inputs) + LayerNormalDeclarations;
    text += V1;
    if (lit)
        text += L2;
    text += V2;
    if (lit)
        text += L3;
    text += V3;
    if (lit)
        text += L4;
    text += V4;
    if (lit)
        text += L5;
    text += V5;
    return text;
}

// Empty light code means an unlit program. The lighting statements call Illuminant and so depend
// on the light code standing ahead of them. They come after the texture function, so the light
// falls on the tinted colour, and before the fog.
std::string DefaultBlendFragmentSource(const std::string& lightCode) {
    const bool lit = !lightCode.empty();
    std::string text = lightCode + FogFunctionSource() + F1 + kcore::glsl::RGBToHSLSource +
                       kcore::glsl::HSLToRGBSource + kcore::glsl::BilinearInterpPreMultSource +
                       kcore::glsl::NearestInterpPreMultSource + MainHead + glsl::LayerSampleStatements() +
                       glsl::TextureEnvStatements();
    if (lit)
        text += glsl::LightingStatements();
    return text + F3;
}

// Reads the destination from baseMap and computes the final pixel itself, so the target must have
// been copied to that texture before the draw.
std::string ShaderBlendFragmentSource(const std::string& lightCode, std::int32_t mode) {
    if (mode < 0 || mode > 19)
        throw std::out_of_range("No blend program for mode " + std::to_string(mode));
    std::string text = lightCode + FogFunctionSource() + BlendUniformDeclarations +
                       kcore::glsl::RGBToHSLSource + kcore::glsl::HSLToRGBSource;
    if (mode == 4)
        text += WhiteDeclaration;
    // The base is fetched at the fragment's own window pixel. baseRGB has to be declared before
    // the mode's lines, which read it along with the blendRGB of the texture function or the
    // lighting.
    text += kcore::glsl::NearestInterpPreMultSource + kcore::glsl::BilinearInterpPreMultSource + MainHead +
            "\tvec4 base = NearestInterpPreMult(gl_FragCoord.xy, baseMapDim, baseMap);\n" +
            glsl::LayerSampleStatements() + "\tvec3 baseRGB = base.rgb;\n" + glsl::TextureEnvStatements();
    if (!lightCode.empty())
        text += glsl::LightingStatements();
    switch (mode) {
    case 0:
        // Both colours are premultiplied, so the layer is added without another multiplication by
        // its alpha.
        text += "\tvec4 result = blend + vec4(baseRGB, base.a) * (1.0 - blend.a);\n";
        break;
    case 1:
        // The alpha acts as a likelihood instead of a weight: at 0.5 a noise of 0.3 shows the
        // layer and 0.7 shows the base, each fully opaque. Alphas up to 0.1 and from 0.9 skip the
        // noise.
        text += "\tfloat noise = fract(sin(dot(ex_TexCoordTexFuncFilter.xy, vec2(12.9898,78.233))) * "
                "43758.5453);\n"
                "\tvec4 result = vec4(baseRGB, 1.0);\n"
                "\tif (noise < blend.a)\n"
                "\t\tresult = vec4(blendRGB, 1.0);\n"
                "\tif (blend.a <= 0.1)\n"
                "\t\tresult = vec4(baseRGB, 1.0);\n"
                "\tif (blend.a >= 0.9)\n"
                "\t\tresult = vec4(blendRGB, 1.0);\n";
        break;
    case 2:
        // The colours add up unweighted while the alphas combine as coverage: 0.5 over 0.5 gives
        // 0.5 + 0.5 * 0.5 = 0.75.
        text += "\tvec4 result = vec4(blend.rgb, blend.a) + vec4(base.rgb, base.a * (1.0 - blend.a));\n";
        break;
    case 9:
        // blend.rgb already carries the alpha, so for a positive alpha this equals the general
        // path with X = blendRGB * baseRGB, without dividing by the alpha and multiplying it back.
        text += "\tvec4 result = vec4(blend.rgb * base.rgb, blend.a) + vec4(base.rgb, base.a) * (1.0 - "
                "blend.a);\n";
        break;
    default:
        // With X 0.6, a layer alpha of 0.5 and an opaque base of 0.4, Over gives 0.6 * 0.5 + 0.4 *
        // 0.5 = 0.5.
        text += glsl::BlendModeColour(mode) + Over;
        break;
    }
    return text + BlendMainEnd;
}

// Looks for the choices that all vertices of a draw share, so that a program with fewer branches
// can serve it. Each selector is judged on its own: a draw may fix the filter while its function
// varies. The fog is not a vertex value and is left to FogSelector.
DrawSelectors SharedDrawSelectors(const VertexLayout& layout, const float* vertices, std::int64_t count) {
    DrawSelectors selectors;
    // An empty batch has no first vertex to read and keeps the default selectors.
    if (count <= 0)
        return selectors;
    // Returns the attribute's first float in the first vertex, or null if the layout lacks it. The
    // test for two components matters because the callers also read the float after it.
    const auto offsetOf = [&](std::uint32_t index) -> const float* {
        for (const VertexAttribute& a : layout.attributes)
            if (a.index == index && a.components == 2)
                return vertices + a.offsetFloats;
        return nullptr;
    };
    const std::int32_t stride = layout.floatsPerVertex;
    if (const float* pair = offsetOf(TexFuncFilterAttribute)) {
        float rounded = 0.0f;
        // Values outside 1 to 4 match no branch of the texture function statements, so they all
        // collapse to 0 and share one program form.
        if (SharedRoundedValue(pair, count, stride, rounded))
            selectors.function = rounded >= 1.0f && rounded <= 4.0f ? std::int32_t(rounded) : 0;
        // The shader compares the filter with 0 alone, so every other value means bilinear and
        // becomes 1.
        if (SharedRoundedValue(pair + 1, count, stride, rounded))
            selectors.filter = rounded == 0.0f ? 0 : 1;
    }
    // Layouts without the lighting pair, such as those of unlit draws, skip this and leave both
    // selectors at their default.
    if (const float* lighting = offsetOf(IsIllumIsShadowReceiverAttribute)) {
        selectors.illum = SharedInterval(lighting, count, stride, IllumThresholds);
        selectors.receiver = SharedInterval(lighting + 1, count, stride, ReceiverThresholds);
    }
    return selectors;
}

// The kind is compared exactly because it becomes an index into FogFactors. Anything else, 1.5 or
// NaN for instance, keeps the general fog function.
std::int32_t FogSelector(const float fogParams[4]) {
    const float kind = fogParams[3];
    return kind == 0.0f || kind == 1.0f || kind == 2.0f || kind == 3.0f ? std::int32_t(kind)
                                                                        : DrawSelectors::Varies;
}

// Replaces the per-fragment choices for which a selector has a value and leaves the others in
// place. The selectors index the constant tables unchecked, so they have to come from
// SharedDrawSelectors and FogSelector or keep to the same ranges.
std::string SpecialisedFragmentSource(const std::string& fragmentSource, DrawSelectors selectors) {
    std::string text = fragmentSource;
    // Each constant stands for its whole class: filter 0 or not, function 1 to 4 or none, a value
    // inside the lighting code's or the flag's interval.
    // A program whose sampling statements are the layer's keeps only the sampling the draw uses.
    if (selectors.filter != DrawSelectors::Varies &&
        text.find(glsl::LayerSampleStatements()) != std::string::npos)
        ReplaceOnce(text, glsl::LayerSampleStatements(),
                    std::string("\t\tvec4 blend;\n") +
                        (selectors.filter == 0 ? NearestLayerSample : BilinearLayerSample));
    else if (selectors.filter != DrawSelectors::Varies)
        ReplaceOnce(text, TexFilterSelector,
                    selectors.filter == 0 ? "\t const float texFilter = 0.0;\n"
                                          : "\t const float texFilter = 1.0;\n");
    // Has to follow the replacement of the sampling, which is what can leave one of the two
    // functions without a caller. A program that also reads the base or the previous light with
    // NearestInterpPreMult keeps that function.
    DropUncalled(text, kcore::glsl::BilinearInterpPreMultSource, "BilinearInterpPreMult");
    DropUncalled(text, kcore::glsl::NearestInterpPreMultSource, "NearestInterpPreMult");
    // The constant takes the name of the variable it replaces, so the comparisons after it stay
    // valid and the compiler can drop the branches not taken.
    if (selectors.function != DrawSelectors::Varies)
        ReplaceOnce(text, TexFuncSelector,
                    "\tconst float texFunc = " + std::to_string(selectors.function) + ".0;\n");
    if (selectors.illum != DrawSelectors::Varies)
        ReplaceOnce(text, IsIllumStatement(),
                    "const float isIllum = " + std::string(IllumConstants[selectors.illum]) + ";\n");
    if (selectors.receiver != DrawSelectors::Varies)
        ReplaceOnce(text, IsShadowReceiverStatement(),
                    selectors.receiver == 0 ? "const float isShadowReceiver = 0.0;\n"
                                            : "const float isShadowReceiver = 1.0;\n");
    // The factor of the fog kind, computed as the general program computes it. Without fog it is
    // 1.0 + fogParams.w (w is 0): exactly 1.0, yet no constant the compiler could fold into the mix.
    if (selectors.fog != DrawSelectors::Varies)
        ReplaceOnce(text, FogFactorStatements(),
                    "\tfloat fogFactor = " + std::string(FogFactors[selectors.fog]) + ";\n");
    return text;
}

// Turns a layer program into one whose picture is computed from the run's input. The run's result
// stands where the sampled texel stood, so tint, lighting, blend mode and fog follow as before.
std::string WithStageRun(const std::string& fragmentSource, const StageRun& run) {
    std::string text = fragmentSource;
    const std::size_t main = text.find(MainHead);
    const std::size_t sample = text.find(glsl::LayerSampleStatements());
    const std::size_t environment = text.find(glsl::TextureEnvStatements());
    // Each edit needs its anchor, and the order is checked as well, since the edits below assume
    // main, then the sampling, then the texture function.
    if (main == std::string::npos || sample == std::string::npos || environment == std::string::npos ||
        !(main < sample && sample < environment))
        throw std::invalid_argument("WithStageRun: not a layer program");
    // The picture's texel index read from the input by index: the input's texture need not be the
    // picture's size, only hold the same texels from its lower-left corner.
    text.insert(environment, "\tblend = Run_Rounded(Run(blend, (runTexel + 0.5) * runPositionScale));\n");
    // The edits go from the back of the text to the front, so the offsets found earlier remain
    // valid. This one drops the filter choice: with a blendMapDim of 100 a coordinate of 0.255
    // gives 25.5, so texel 25 is fetched, and the run gets the position 25.5 * runPositionScale.
    text.replace(sample, glsl::LayerSampleStatements().size(),
                 "\tvec2 runTexel = floor(ex_TexCoordTexFuncFilter.xy * blendMapDim);\n"
                 "\tvec4 blend = texelFetch(blendMap, ivec2(runTexel), 0);\n");
    // Goes in front of main, because GLSL needs the run's functions declared before the call.
    text.insert(main, "uniform vec2 runPositionScale;\n" + StageRunSource(run, "Run", true));
    return text;
}

// Tells whether one tint serves the whole draw, so that it can be a uniform instead of a vertex
// input. The comparison is exact, with no tolerance. `colour` is written only when the answer is
// true; an empty batch or a layout without a four-component tint gives false.
bool SharedTexEnvColour(const VertexLayout& layout, const float* vertices, std::int64_t count,
                        float colour[4]) {
    if (count <= 0)
        return false;
    for (const VertexAttribute& a : layout.attributes) {
        if (a.index != TexEnvColorAttribute || a.components != 4)
            continue;
        const float* first = vertices + a.offsetFloats;
        for (std::int64_t i = 1; i < count; ++i)
            for (int c = 0; c < 4; ++c)
                if (first[i * layout.floatsPerVertex + c] != first[c])
                    return false;
        std::copy_n(first, 4, colour);
        return true;
    }
    return false;
}

// The coordinate is scaled to texels per vertex, which spares the fragment program the
// multiplication. It needs just position and texture coordinate, so the other attributes of the
// vertices go unread.
std::string LeanLayerVertexSource() {
    return "in vec4 in_Position;\n"
           "in vec2 in_TexCoord;\n"
           "uniform mat4 clipEyeMatrix;\n"
           "uniform vec2 blendMapDim;\n"
           "varying vec2 ex_Texel;\n"
           "void main()\n"
           "{\n"
           "\tex_Texel = in_TexCoord * blendMapDim;\n"
           "\tgl_Position = clipEyeMatrix * in_Position;\n"
           "}\n";
}

// Has no filter, texture function, lights or fog, so it fits only draws that need none of them. To
// match texture function 3, layerScale must hold the tint multiplied by its alpha: a tint of (1.0,
// 0.5, 0.0) at alpha 0.5 is (0.5, 0.25, 0.0, 0.5).
std::string LeanLayerFragmentSource(bool scaled, const StageRun* run) {
    std::string text = "uniform sampler2D blendMap;\nvarying vec2 ex_Texel;\n";
    if (scaled)
        text += "uniform vec4 layerScale;\n";
    if (run)
        text += "uniform vec2 runPositionScale;\n" + StageRunSource(*run, "Run", true);
    // The index is never negative at a pixel's centre, so the conversion's truncation is the floor
    // that nearest sampling takes.
    text += std::string(MainHead) + "\tvec4 blend = texelFetch(blendMap, ivec2(ex_Texel), 0);\n";
    if (run)
        text += "\tblend = Run_Rounded(Run(blend, (floor(ex_Texel) + 0.5) * runPositionScale));\n";
    // The scale comes after the run, as the texture function does in WithStageRun, since the run
    // works on the untinted picture.
    if (scaled)
        text += "\tblend *= layerScale;\n";
    return text + "\tgl_FragColor = blend;\n}\n";
}

KtShaderProgramPtr BuildSpecialisedProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                           DrawSelectors selectors, const char* logBegin, const char* logEnd,
                                           const std::function<void(KtShaderProgram&)>& bindAttributes) {
    const bool log = LogShaders;
    if (log)
        std::cout << logBegin << std::endl;
    // General selectors use the text exactly as given; otherwise the narrowed text is compiled,
    // with the same vertex program.
    auto program = std::make_shared<KtShaderProgram>(
        vertexSource,
        selectors.IsGeneral() ? fragmentSource : SpecialisedFragmentSource(fragmentSource, selectors), log);
    Gl().Flush();
    // GL applies attribute bindings at the next link, so this has to come before Link.
    bindAttributes(*program);
    // Kept only once linked: a form left with an unlinked program would draw nothing from then on.
    program->Link(log);
    if (log)
        std::cout << logEnd << std::endl;
    return program;
}

// A null source gives an empty string, which DefaultBlendFragmentSource takes as the sign for an
// unlit program.
std::string GlBlendLightCode(const LightShaderSource* source) {
    return source ? source->FragmentLightCode(GlBlendLightBudget) : std::string();
}

// These numbers must match the indices in the lit vertex layout. SharedDrawSelectors finds the
// last pair by IsIllumIsShadowReceiverAttribute, so that constant and the 12 here have to agree.
void BindLightingAttributes(KtShaderProgram& program) {
    program.BindAttribLocation(10, "in_AmbientDiffuse");
    program.BindAttribLocation(11, "in_SpecularShininess");
    program.BindAttribLocation(4, "in_EmissiveColor");
    program.BindAttribLocation(12, "in_IsIllumIsShadowReceiver");
}

// Call it before linking. `lit` must agree with the vertex text, as the normal and the material
// inputs exist just in the lit one.
void BindLayerAttributes(KtShaderProgram& program, bool lit) {
    program.BindAttribLocation(0, "in_Position");
    program.BindAttribLocation(8, "in_TexCoord");
    if (lit)
        program.BindAttribLocation(2, "in_Normal");
    program.BindAttribLocation(TexFuncFilterAttribute, "in_TexFuncFilter");
    program.BindAttribLocation(TexEnvColorAttribute, "in_TexEnvColor");
    if (lit)
        BindLightingAttributes(program);
}

// The same source goes to the vertex and the fragment text, which keeps their varyings in step.
void BuildDefaultBlendProgram(KtShaderProgramPtr& program, const LightShaderSource* source) {
    const bool log = LogShaders;
    if (log)
        std::cout << " Default Blend Shader Log " << std::endl;
    // The old program is released first and the new one stored after the link, so if building
    // throws, the caller is left with null instead of an outdated program.
    program.reset();
    auto built = std::make_shared<KtShaderProgram>(LayerVertexSource(source),
                                                   DefaultBlendFragmentSource(GlBlendLightCode(source)), log);
    BindLayerAttributes(*built, source != nullptr);
    // A program that did not link is dropped, so no caller draws with it.
    built->Link(log);
    if (log)
        std::cout << " End default blend shader Log " << std::endl;
    program = std::move(built);
}

} // namespace oxel::glaro::lib
