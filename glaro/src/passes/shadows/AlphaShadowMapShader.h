#pragma once
// The programs that draw shadow casters into alpha shadow maps: for every receiving layer plane of
// a pass, how much of the light a caster blocks there, added (or kept as the maximum) into one
// colour channel of a render target, four planes to an RGBA target. The program is the same for
// every caster but for how a caster's alpha is found: AlphaShadowMapAssetShader samples the layer
// texture, AlphaShadowMapTextShader takes the text's fill colour. The source is generated for the
// number of planes, since GLSL needs array sizes and outputs at compile time.

#include <compositing/LightShaderSource.h>
#include <geometry/Camera.h>
#include <glaro/gl/KtShaderProgram.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::glaro::lib {

class ShaderManager;
struct AlphaShadowMap;

class AbstractAlphaShadowMapShader {
public:
    enum Kind : std::int32_t { AssetKind = 0, TextKind = 1 };
    // A plane's contribution is added to its channel (sum) or keeps the largest (max).
    enum Accumulation : std::int32_t { SumAccumulation = 0, MaxAccumulation = 1 };

    // Keeps the kind, the number of planes (the program's MAXNUMOFLAYERS), the accumulation and
    // the GPU limits of the current context.
    AbstractAlphaShadowMapShader(std::int32_t kind, std::int32_t lights, std::int32_t accumulation);
    AbstractAlphaShadowMapShader(std::int32_t kind, std::int32_t lights, std::int32_t accumulation,
                                 const GpuLimits& limits);
    virtual ~AbstractAlphaShadowMapShader() = default;
    AbstractAlphaShadowMapShader(const AbstractAlphaShadowMapShader&) = delete;
    AbstractAlphaShadowMapShader& operator=(const AbstractAlphaShadowMapShader&) = delete;

    // The kind's texture uniforms for a layer texture of `mapSize` texels holding `contentSize`.
    virtual void SetTextureUniforms(const float mapSize[2], const float contentSize[2]);
    virtual std::string VertexDeclarations() const;
    virtual std::string VertexBody() const;
    virtual std::string FragmentDeclarations() const;
    // The first statements of main: they declare and set `float alpha`, the caster's coverage.
    virtual std::string FragmentAlpha() const;
    // Binds the kind's attributes besides in_Position before linking.
    virtual void BindAttributes(kcore::gl::KtShaderProgram& program) = 0;
    // Looks up the kind's own uniforms with the program in use.
    virtual void GetUniformLocations() {}
    // What the kind's pieces use of the GPU, whatever the plane count.
    virtual std::int32_t VaryingFloats(std::int32_t count) const = 0;
    virtual std::int32_t FragmentUniformComponents(std::int32_t count) const = 0;
    virtual std::int32_t VertexUniformComponents(std::int32_t count) const = 0;
    virtual std::int32_t TextureUnits(std::int32_t count) const = 0;

    std::string VertexSource() const;
    // The fragment program for `layers` planes (at least 1, else std::invalid_argument) and an
    // accumulation (1 max, anything else sum).
    std::string FragmentSource(std::int32_t layers, std::int32_t mode) const;
    // gl_FragData[i] = mrt[i] for i below `count`.
    static std::string OutputLines(std::int32_t count);

    // Compiles and links the program for this shader's planes and accumulation (between
    // " AlphaShadowMapShader Log " and " end AlphaShadowMapShader Log " when LogShaders is on),
    // replacing any earlier one, and looks up the common and the kind's uniforms. A failure throws
    // KtGLSLexception and leaves no program, so the next use builds and throws again.
    void Build();

    // Makes the program current for a pass over maps first..last (building it at the first use):
    // the camera's clip-eye and eye matrices, the four channel selectors (plane i of the pass writes
    // the channel of map first + i, the selectors repeating every four planes), and per map its
    // plane normal, plane point and view point, at most Lights() of them.
    void Apply(ShaderManager& manager, const Camera& camera,
               const std::vector<std::shared_ptr<AlphaShadowMap>>& maps, std::int32_t first,
               std::int32_t last);

    std::int32_t ShaderKind() const { return kind_; }
    std::int32_t Lights() const { return lights_; }
    std::int32_t Mode() const { return accumulation_; }
    const GpuLimits& Limits() const { return limits_; }
    const kcore::gl::KtShaderProgramPtr& Program() const { return program_; }

    // Locations of the common uniforms, -1 until built.
    std::int32_t clipEyeMatrixLocation = -1;
    std::int32_t eyeMatrixLocation = -1;
    std::int32_t channelLocation = -1;
    std::int32_t clipPlanesLocation = -1;
    std::int32_t planeOriginsLocation = -1;
    std::int32_t lightPosLocation = -1;

protected:
    kcore::gl::KtShaderProgramPtr program_;

private:
    std::int32_t kind_;
    std::int32_t lights_;
    std::int32_t accumulation_;
    GpuLimits limits_;
};

// Textured casters: images, videos, compositions and other asset layers.
class AlphaShadowMapAssetShader : public AbstractAlphaShadowMapShader {
public:
    AlphaShadowMapAssetShader(std::int32_t lights, std::int32_t accumulation);
    AlphaShadowMapAssetShader(std::int32_t lights, std::int32_t accumulation, const GpuLimits& limits);

    void SetTextureUniforms(const float mapSize[2], const float contentSize[2]) override;
    std::string VertexDeclarations() const override;
    std::string VertexBody() const override;
    std::string FragmentDeclarations() const override;
    std::string FragmentAlpha() const override;
    void BindAttributes(kcore::gl::KtShaderProgram& program) override;
    void GetUniformLocations() override;
    std::int32_t VaryingFloats(std::int32_t) const override { return 8; }
    std::int32_t FragmentUniformComponents(std::int32_t) const override { return 5; }
    std::int32_t VertexUniformComponents(std::int32_t) const override { return 0; }
    std::int32_t TextureUnits(std::int32_t) const override { return 1; }

    std::int32_t textureMapLocation = -1;
    std::int32_t blendMapDimLocation = -1;
    std::int32_t blendContentDimLocation = -1;
};

// Text casters: the glyph's placement in cursorMatrix, the coverage from the fill colour's alpha
// times the layer's opacity (set by the caller that draws the text).
class AlphaShadowMapTextShader : public AbstractAlphaShadowMapShader {
public:
    AlphaShadowMapTextShader(std::int32_t lights, std::int32_t accumulation);
    AlphaShadowMapTextShader(std::int32_t lights, std::int32_t accumulation, const GpuLimits& limits);

    std::string VertexDeclarations() const override;
    std::string VertexBody() const override;
    std::string FragmentDeclarations() const override;
    std::string FragmentAlpha() const override;
    void BindAttributes(kcore::gl::KtShaderProgram&) override {}
    void GetUniformLocations() override;
    std::int32_t VaryingFloats(std::int32_t) const override { return 0; }
    std::int32_t FragmentUniformComponents(std::int32_t) const override { return 21; }
    std::int32_t VertexUniformComponents(std::int32_t) const override { return 0; }
    std::int32_t TextureUnits(std::int32_t) const override { return 0; }

    std::int32_t cursorMatrixLocation = -1;
    std::int32_t fontFillColorLocation = -1;
    std::int32_t opacityAmountLocation = -1;
};

using AbstractAlphaShadowMapShaderPtr = std::shared_ptr<AbstractAlphaShadowMapShader>;
using AlphaShadowMapAssetShaderPtr = std::shared_ptr<AlphaShadowMapAssetShader>;
using AlphaShadowMapTextShaderPtr = std::shared_ptr<AlphaShadowMapTextShader>;

} // namespace oxel::glaro::lib
