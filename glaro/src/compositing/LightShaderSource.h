#pragma once
// The lighting side of a lit layer or glyph program: how many lights one pass of the program can
// carry on this GPU, and the GLSL that declares and evaluates them. A program's builder hands the
// source its own use of GPU resources (its budget); the same budget later finds the program's light
// uniform locations, so the light code and the location table always agree.
//
// Two kinds: LightShaderSource (lights without shadow maps, the particle programs) and
// LightShadowMapShaderSource (one light per pass with up to six alpha shadow maps per light).
// Also here: the fog piece that every layer and glyph program carries.

#include <glaro/gl/KtShaderProgram.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::glaro::lib {

// What a program uses of the GPU apart from its lights.
struct LightBudget {
    std::int32_t vertexUniformComponents = 0;
    std::int32_t fragmentUniformComponents = 0;
    std::int32_t varyingFloats = 0;
    std::int32_t textureUnits = 0;
};

// The layer programs that blend through the GL blend state (normal, add, multiply).
inline constexpr LightBudget GlBlendLightBudget{41, 20, 11, 2};
// The layer programs that blend in their shader (every other mode): baseMap takes one more unit.
inline constexpr LightBudget ShaderBlendLightBudget{41, 21, 11, 3};
// The lit glyph program.
inline constexpr LightBudget GlyphLightBudget{57, 17, 3, 1};

// The GPU limits the light and shadow programs budget against.
struct GpuLimits {
    std::int32_t fragmentUniformComponents = 0;
    std::int32_t vertexUniformComponents = 0;
    std::int32_t varyingFloats = 0;
    std::int32_t textureUnits = 0; // at most 16
    std::int32_t drawBuffers = 0;

    // GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, GL_MAX_VERTEX_UNIFORM_COMPONENTS, GL_MAX_VARYING_FLOATS,
    // GL_MAX_TEXTURE_IMAGE_UNITS (16 when GL reports more) and GL_MAX_DRAW_BUFFERS of the current
    // context.
    static GpuLimits Read();
};

// A program's light uniform locations: entries 4 to 15 the light uniforms (LightUniform), from 16
// on the shadow uniforms of a LightShadowMapShaderSource. Entries 0 to 3 are never used.
using LightUniformTable = std::shared_ptr<std::vector<std::int32_t>>;

// Entries of the light uniform table.
enum LightUniform : int {
    LightPositionEntry = 4,
    LightColorEntry = 5,
    LightDirectionEntry = 6,
    ReachEntry = 7,
    LightIntensityEntry = 8,
    LightFallOffEntry = 9,
    SpotParamsEntry = 10,
    LightTypeEntry = 11,
    UsePrevLightMapEntry = 12,
    PreviousLightMapEntry = 13,
    PrevLightMapDimEntry = 14,
    IsFinalPassEntry = 15,
    ShadowOpacityValueEntry = 16,
    EyeToShadowMapMatrixEntry = 17,
    ChannelSelectorEntry = 18,
    AlphaMapLUTEntry = 19,
    FirstAlphaMapEntry = 20,
};

class LightShaderSource {
public:
    // Reads the GPU limits of the current context.
    explicit LightShaderSource(std::int32_t maxLights);
    LightShaderSource(std::int32_t maxLights, const GpuLimits& limits);
    virtual ~LightShaderSource() = default;
    LightShaderSource(const LightShaderSource&) = delete;
    LightShaderSource& operator=(const LightShaderSource&) = delete;

    // Fills the shadow entries of the table from the linked program; nothing without shadow maps.
    virtual void SetShadowUniformLocations(std::int32_t lights, const kcore::gl::KtShaderProgram& program,
                                           std::vector<std::int32_t>& table) const;
    // Declarations placed right after the MAXNUMOFLIGHTS line.
    virtual std::string ShadowUniformDeclarations(std::int32_t lights) const;
    // Statements inside Illuminant's per-light loop that set shadowCoeff.
    virtual std::string ShadowTerm() const;
    virtual std::int32_t MaxLights() const { return maxLights_; }
    // Functions placed before Illuminant, for that many samplers.
    virtual std::string ShadowFunctions(std::int32_t samplers) const;
    virtual std::int32_t ShadowSamplers(std::int32_t lights) const;
    virtual std::int32_t LightUniformTableSize(std::int32_t lights) const;
    virtual std::int32_t ShadowUniformComponents(std::int32_t lights) const;

    // How many lights one pass of a program with this budget carries: the largest count that fits
    // the GPU's varying, uniform and texture-unit limits, at most MaxLights; -1 when not even the
    // varyings fit, 0 or -1 when no light fits.
    std::int32_t LightsThatFit(const LightBudget& budget) const;
    // The text a lit fragment program begins with: LightDeclarations, LightGlobals and
    // IlluminantSource for LightsThatFit(budget) lights.
    std::string FragmentLightCode(const LightBudget& budget) const;
    std::string LightDeclarations(std::int32_t lights) const;
    std::string LightGlobals(std::int32_t lights) const;
    // vec4 Illuminant(vec4 matColor, vec3 ecPos), with this source's ShadowTerm in its loop.
    std::string IlluminantSource() const;
    // Replaces the table by a new one of LightUniformTableSize entries (at least 16, all -1) and
    // fills entries 4 to 15 and the shadow entries from the linked program.
    void GetLightUniformLocations(const LightBudget& budget, const kcore::gl::KtShaderProgram& program,
                                  LightUniformTable& table) const;

    const GpuLimits& Limits() const { return limits_; }

private:
    std::int32_t maxLights_;
    GpuLimits limits_;
};

// One light per pass, six shadow-map slots per light. Without `readsMaps` its shadow term is the
// plain one (shadowCoeff stays 1.0, what the map lookups give when no light of the pass has a map)
// while its budget, declarations and uniform table stay those of the source that reads them, so
// that both programs carry the same lights a pass.
class LightShadowMapShaderSource : public LightShaderSource {
public:
    explicit LightShadowMapShaderSource(bool readsMaps = true);
    explicit LightShadowMapShaderSource(const GpuLimits& limits, bool readsMaps = true);

    void SetShadowUniformLocations(std::int32_t lights, const kcore::gl::KtShaderProgram& program,
                                   std::vector<std::int32_t>& table) const override;
    std::string ShadowUniformDeclarations(std::int32_t lights) const override;
    std::string ShadowTerm() const override;
    std::string ShadowFunctions(std::int32_t samplers) const override;
    std::int32_t ShadowSamplers(std::int32_t lights) const override;
    std::int32_t LightUniformTableSize(std::int32_t lights) const override;
    std::int32_t ShadowUniformComponents(std::int32_t lights) const override;

private:
    bool readsMaps_ = true;
};

using LightShaderSourcePtr = std::shared_ptr<LightShaderSource>;

// The one light-budget rule, as a function of the budget and the source (LightShaderSource::
// LightsThatFit).
std::int32_t LightsThatFit(const LightBudget& budget, const LightShaderSource& source);

// How many lights one draw of the lit glyph program takes: LightsThatFit with the glyph budget; 0
// without a source.
std::int32_t LightCapacity(const LightShaderSourcePtr& source);

// The statements of LightGlobals that read the vertex's lighting code and shadow-receiver flag per
// fragment; a program specialised on a draw whose vertices share them has them replaced by
// constants. The lit programs only compare the two against fixed thresholds: the lighting code
// against 0.1, 0.3, 0.5, 0.7 and 0.9, the flag against 0.8.
const std::string& IsIllumStatement();
const std::string& IsShadowReceiverStatement();

// The fog piece: the uniforms fogParams (density, near, far, kind: 0 off, 1 linear, 2 exponential,
// 3 exponential squared) and fogColor, and vec4 ComputeFoggedFragment(vec4 fragColor, vec3 ecPos).
const std::string& FogFunctionSource();
// The statements of the fog function that pick the fog factor by fogParams.w, which a program
// specialised on a draw's fog replaces by the one statement of its kind.
const std::string& FogFactorStatements();

// fogParams first, fogColor second.
using FogLocations = std::array<std::int32_t, 2>;
void GetFogUniformLocations(const kcore::gl::KtShaderProgram& program, FogLocations& locations);

} // namespace oxel::glaro::lib
