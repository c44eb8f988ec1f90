#pragma once
// The GLSL of the programs that draw layers: one vertex program, the GL-blend fragment program
// (normal, add and multiply output the premultiplied layer colour and leave the combination to the
// GL blend state) and the shader-blend fragment programs (the other modes read a copy of the
// destination as baseMap and combine in the shader). Each comes unlit and lit; lit programs get
// their light code from a light shader source.
//
// Attribute locations: in_Position 0, in_TexCoord 8, in_Normal 2, in_TexFuncFilter 9,
// in_TexEnvColor 3; lit programs add in_AmbientDiffuse 10, in_SpecularShininess 11,
// in_EmissiveColor 4 and in_IsIllumIsShadowReceiver 12.

#include <compositing/LightShaderSource.h>
#include <core/PixelStages.h>
#include <core/VertexStream.h>
#include <glaro/gl/KtShaderProgram.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace oxel::glaro::lib {

// The attributes that carry each vertex's texture function and filter (in_TexFuncFilter) and its
// lighting code and shadow-receiver flag (in_IsIllumIsShadowReceiver).
inline constexpr std::uint32_t TexFuncFilterAttribute = 9;
inline constexpr std::uint32_t IsIllumIsShadowReceiverAttribute = 12;
// The attribute of each vertex's tint (in_TexEnvColor).
inline constexpr std::uint32_t TexEnvColorAttribute = 3;

// What the layer programs read per vertex and only ever compare with fixed values, as far as every
// vertex of a draw shares it: the texture filter (0 nearest, 1 bilinear) and function (0 none, 1 to
// 4 the texture-environment functions), and in the lit programs the lighting code (its interval
// among the thresholds 0.1, 0.3, 0.5, 0.7 and 0.9, 0 to 5) and the shadow-receiver flag (0 below
// 0.8, 1 at or above); Varies where the vertices differ. A program specialised on them leaves out
// the code the draw never reaches, which a software rasteriser otherwise runs for every fragment.
struct DrawSelectors {
    static constexpr std::int32_t Varies = -1;

    std::int32_t filter = Varies;
    std::int32_t function = Varies;
    std::int32_t illum = Varies;
    std::int32_t receiver = Varies;
    // Not from the vertices but from the draw's fog uniforms (FogSelector).
    std::int32_t fog = Varies;

    bool IsGeneral() const {
        return filter == Varies && function == Varies && illum == Varies && receiver == Varies &&
               fog == Varies;
    }
    // A number of its own for each combination; 0 for the general program.
    std::size_t FormIndex() const {
        return std::size_t(filter + 1) + 3 * std::size_t(function + 1) + 18 * std::size_t(illum + 1) +
               126 * std::size_t(receiver + 1) + 378 * std::size_t(fog + 1);
    }
};

// What the `count` vertices of the layout share, read as the programs read it: the texture pair
// rounded to whole numbers, the lighting code and the flag by their thresholds, every vertex well
// inside the same interval so that whatever the rasteriser interpolates falls there too. A value
// the layout does not carry, or no vertex, varies.
DrawSelectors SharedDrawSelectors(const VertexLayout& layout, const float* vertices, std::int64_t count);
// The fog kind of the fogParams a draw sends (FogUniformValues): its w when 0 (off), 1 (linear), 2
// (exponential) or 3 (exponential squared), else Varies.
std::int32_t FogSelector(const float fogParams[4]);
// The layer, grade or blend fragment program with the statement of each shared selector turned into
// a constant; drawn over vertices that share them it gives the same pixels as the general program.
std::string SpecialisedFragmentSource(const std::string& fragmentSource, DrawSelectors selectors);

// A layer fragment program `fragmentSource` (GL blend or shader blend, unlit) that reads the run's
// input at the texel the layer's sampling would read (by its index, in place of the sampling), and
// applies the run's stages to it before the texture environment, the result rounded and clamped as
// an 8-bit target holds it; a stage that reads the position is handed the texel's own, (its index +
// 0.5) times the uniform runPositionScale. Right only where the draw reads the picture texel for
// texel (filter 0): there the texel is the one the run's own pass would have drawn. Throws
// std::invalid_argument for a text without the layer's sampling and texture environment.
std::string WithStageRun(const std::string& fragmentSource, const StageRun& run);

// The tint every one of the `count` vertices of the layout carries, exactly, into `colour`; false
// where they differ or the layout carries none.
bool SharedTexEnvColour(const VertexLayout& layout, const float* vertices, std::int64_t count,
                        float colour[4]);

// The lean pair of a GL-blend draw that reads the layer's picture texel for texel (filter 0), unlit
// and unfogged, with no texture function or the modulation by one colour that all its vertices share:
// one varying, the texel's index, and one fetch by it, where the general program interpolates three,
// samples by normalised coordinates and mixes in a fog of nothing. With `scaled` the texel is
// multiplied by the uniform layerScale (the modulation's vec4(rgb * a, a)); with a run, the run's
// stages are applied first and rounded as WithStageRun applies them. The same pixels as the general
// program's form for the draw.
std::string LeanLayerVertexSource();
std::string LeanLayerFragmentSource(bool scaled, const StageRun* run);

// The light code of the GL-blend programs: the source's for the GL-blend budget, empty without one.
std::string GlBlendLightCode(const LightShaderSource* source);

// The vertex program; with a source, the lit inputs, the normal and material varyings and
// ComputeLayerNormal.
std::string LayerVertexSource(const LightShaderSource* source);

// The GL-blend fragment program; `lightCode` is the source's FragmentLightCode, empty when unlit.
std::string DefaultBlendFragmentSource(const std::string& lightCode);

// The shader-blend fragment program of blend mode 0 to 19 (Screen declares `white`). Its result is
// clamped to 0..1 before fog.
std::string ShaderBlendFragmentSource(const std::string& lightCode, std::int32_t mode);

// Compiles and links the GL-blend program (lit with a source, its light code for the GL-blend
// budget) into `program`, between " Default Blend Shader Log " and " End default blend shader Log "
// when LogShaders is on. Throws KtGLSLexception on a compile or link failure, with `program` empty.
void BuildDefaultBlendProgram(kcore::gl::KtShaderProgramPtr& program, const LightShaderSource* source);

// Binds the layer attributes before linking; `lit` adds in_Normal and the four lighting inputs.
void BindLayerAttributes(kcore::gl::KtShaderProgram& program, bool lit);
// in_AmbientDiffuse 10, in_SpecularShininess 11, in_EmissiveColor 4, in_IsIllumIsShadowReceiver 12.
void BindLightingAttributes(kcore::gl::KtShaderProgram& program);

// Text pieces shared with the grade and shadow-map programs.
namespace glsl {

// Declares `vec4 blend` and samples the layer texture into it, nearest when the vertex's filter
// rounds to 0, else bilinear within blendContentDim (step A of the layer programs).
const std::string& LayerSampleStatements();
// Declares `vec3 blendRGB`, the straight colour of `blend`, applies the texture function 1 to 4 of
// the vertex with ex_TexEnvColor and recomputes blendRGB (step B).
const std::string& TextureEnvStatements();
// The lights of the pass and their accumulation (step C); lit programs only.
const std::string& LightingStatements();
// The vertex side of the lighting code: the normal and material varyings and ComputeLayerNormal
// (shared with the lit glyph program).
std::string LayerNormalDeclarations();
// Statements that declare `vec3 X`, the colour of blend mode 3 to 8 or 10 to 19 from baseRGB and
// blendRGB (9 gives their product). The caller combines X with alpha.
std::string BlendModeColour(std::int32_t mode);

} // namespace glsl

} // namespace oxel::glaro::lib
