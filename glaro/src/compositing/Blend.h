#pragma once
// A layer blend: the program that draws a layer batch for one blend mode and one light
// configuration, with the way its output combines with the target. Normal, add and multiply
// combine through the GL blend state; every other mode computes the combination in its program
// from a copy of the destination bound as baseMap (ShaderBlend), and builds that program at its
// first Bind.
//
// While a Blend's program is current, its BlendShaderData is the shader manager's current shader
// data: a cache of the uniforms sent since the program became current, so repeated draws send
// nothing that did not change.
//
// Beside its general program a Blend builds, at first need, forms of it specialised on the
// selectors a draw's vertices share (DrawSelectors); Bind makes the form of the draw current,
// and Program() and the uniform locations are that form's until the next Bind.

#include <compositing/LayerPrograms.h>
#include <compositing/LightShaderSource.h>
#include <compositing/SpecialisedPrograms.h>
#include <core/ShaderManager.h>
#include <glaro/gl/KtShaderProgram.h>

#include <kcore/matl/KtMatrix.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace oxel::glaro::lib {

class Blend;

// Two floats count as equal when |a - b| <= 1e-5 x min(|a| + 1, |b| + 1); NaN equals nothing.
bool UniformValueEqual(float a, float b);

// The uniform cache of a Blend's program while it is current. Every cache starts at a value no
// upload can equal, so the first upload after a program change always goes out.
class BlendShaderData : public AbstractShaderData {
public:
    // Belongs to the owner's program of the moment (its current form).
    explicit BlendShaderData(Blend* owner);

    // The owner's blend state cleared and linear filtering back on unit 0 (Blend::Restore).
    void End(ShaderManager& manager) override;
    // The GL name of the owner's program when the data was made; 0 without an owner or program.
    // Fixed, so that a blend switching forms ends this data and starts a fresh cache.
    std::uint32_t ProgramId() const override { return programId_; }

    Blend* Owner() const { return owner_; }
    std::int32_t AppliedMode() const { return appliedMode_; }
    void SetAppliedMode(std::int32_t mode) { appliedMode_ = mode; }

    // The uploads through the cache; each does nothing without an owner or when the value is
    // within the tolerance of the cached one. Matrices are given row by row and sent transposed
    // with GL_FALSE, so the shader sees the matrix itself.
    void SetClipEyeMatrix(std::int32_t location, const kcore::matl::KtMatrix44_32f& matrix);
    void SetEyeMatrix(std::int32_t location, const kcore::matl::KtMatrix44_32f& matrix);
    // The normal matrix (a 4 x 4 embedding of its 3 x 3) sent as a 3 x 3 matrix.
    void SetNormalMatrix(std::int32_t location, const kcore::matl::KtMatrix44_32f& matrix);
    // The sampler and the two sizes of the layer texture.
    void SetBlendMap(std::int32_t samplerLocation, std::uint32_t unit, std::int32_t mapDimLocation,
                     const float mapDim[2], std::int32_t contentDimLocation, const float contentDim[2]);
    // The sampler and the size of the destination copy.
    void SetBaseMap(std::int32_t samplerLocation, std::uint32_t unit, std::int32_t mapDimLocation,
                    const float mapDim[2]);
    // Both fog vectors, when either changed: the parameters within the tolerance, the colour
    // exactly.
    void SetFog(const FogLocations& locations, const float params[4], const float colour[4]);

private:
    Blend* owner_;
    std::uint32_t programId_;
    std::int32_t appliedMode_ = 1;
    std::array<float, 4> fogParams_;
    std::array<float, 4> fogColour_;
    kcore::matl::KtMatrix44_32f clipEyeMatrix_;
    kcore::matl::KtMatrix44_32f eyeMatrix_;
    kcore::matl::KtMatrix44_32f normalMatrix_;
    std::array<float, 2> blendContentDim_;
    std::array<float, 2> blendMapDim_;
    std::uint32_t blendMapUnit_;
    std::array<float, 2> baseMapDim_;
    std::uint32_t baseMapUnit_;
};

// The inverse transpose of the eye matrix's upper 3 x 3, embedded in a 4 x 4 with 1 at the
// bottom right: what turns model-space normals into eye space. A singular 3 x 3 throws
// std::runtime_error.
kcore::matl::KtMatrix44_32f NormalMatrix(const kcore::matl::KtMatrix44_32f& eyeMatrix);

class Blend {
public:
    // With the program BuildDefaultBlendProgram built for `source` (normal, add, multiply): looks
    // up the uniforms with the program in use, and the light uniform table for the GL-blend budget
    // when lit. Its specialised forms are made from the same sources.
    Blend(std::int32_t mode, kcore::gl::KtShaderProgramPtr program, LightShaderSourcePtr source);
    // From sources (shader blends): nothing is compiled until the first Bind.
    Blend(std::int32_t mode, std::string vertexSource, std::string fragmentSource,
          LightShaderSourcePtr source);
    virtual ~Blend() = default;
    Blend(const Blend&) = delete;
    Blend& operator=(const Blend&) = delete;

    // Looks up the class's own uniforms after the program is built.
    virtual void PrepareUniforms() {}
    // Applies the class's blend state before a draw.
    virtual void Begin(BlendShaderData& data, const float baseContentDim[2], const float baseMapDim[2],
                       std::uint32_t baseUnit) = 0;
    // Clears it after the draw.
    virtual void End() = 0;

    // Makes the program of `selectors` current (the general one, or the form specialised on what
    // the draw's vertices share; building it first when needed), sends the per-draw uniforms
    // through the cache and applies the blend state. The source texture's filters become
    // GL_NEAREST on unit 0: the programs interpolate themselves. A build failure throws
    // KtGLSLexception and leaves no program, so every later Bind builds and throws again.
    void Bind(ShaderManager& manager, const kcore::matl::KtMatrix44_32f& projection,
              const kcore::matl::KtMatrix44_32f& eyeMatrix, const float sourceContentDim[2],
              const float sourceMapDim[2], std::uint32_t sourceUnit, const float baseContentDim[2],
              const float baseMapDim[2], std::uint32_t baseUnit, DrawSelectors selectors = {});
    // Bind with the program of the selectors that puts the layer's texel through a run of pixel
    // stages first (WithStageRun), built at first need and kept by the run's key, and the run's
    // uniforms sent from its stages' values. The layer texture on unit 0 is the run's input. False,
    // with nothing bound, when that program does not build.
    bool BindWithRun(ShaderManager& manager, const kcore::matl::KtMatrix44_32f& projection,
                     const kcore::matl::KtMatrix44_32f& eyeMatrix, const float sourceContentDim[2],
                     const float sourceMapDim[2], std::uint32_t sourceUnit, const float baseContentDim[2],
                     const float baseMapDim[2], std::uint32_t baseUnit, DrawSelectors selectors,
                     const StageRun& run, const float positionScale[2]);
    // Bind with the lean program of a draw that reads the layer's picture texel for texel
    // (LeanLayerFragmentSource), built at first need and kept by what it applies: the texel times
    // `scale` (4 floats) when given, after the run's stages, with their uniforms, when given. Only an
    // unlit GL blend has one: false, with nothing bound, for any other or when the program does not
    // build.
    bool BindLean(ShaderManager& manager, const kcore::matl::KtMatrix44_32f& projection,
                  const kcore::matl::KtMatrix44_32f& eyeMatrix, const float sourceContentDim[2],
                  const float sourceMapDim[2], std::uint32_t sourceUnit, const float* scale,
                  const StageRun* run, const float positionScale[2]);
    // End, linear filters on unit 0 (left active), and the shader manager unbinds.
    void Finish(ShaderManager& manager);
    // End and linear filters on unit 0, without releasing the program: what the shader data does
    // when the manager ends it.
    void Restore();

    std::int32_t Mode() const { return mode_; }
    bool UsesGLBlend() const { return usesGLBlend_; }
    // The current form's program and uniform locations.
    const kcore::gl::KtShaderProgramPtr& Program() const { return Current().program; }
    const LightShaderSourcePtr& LightSource() const { return lightSource_; }
    const LightUniformTable& LightUniformLocations() const { return Current().lightUniforms; }
    const FogLocations& FogUniformLocations() const { return Current().fogLocations; }
    const std::string& VertexSource() const { return programs_.VertexSource(); }
    const std::string& FragmentSource() const { return programs_.FragmentSource(); }
    // The budget the program's light code was made for.
    const LightBudget& Budget() const { return usesGLBlend_ ? GlBlendLightBudget : ShaderBlendLightBudget; }

protected:
    // A built program of the blend and what was looked up in it.
    struct Form {
        kcore::gl::KtShaderProgramPtr program;
        std::int32_t clipEyeMatrixLocation = -1;
        std::int32_t eyeMatrixLocation = -1;
        std::int32_t normalMatrixLocation = -1;
        std::int32_t blendMapLocation = -1;
        std::int32_t blendMapDimLocation = -1;
        std::int32_t blendContentDimLocation = -1;
        // The destination copy of the shader blends.
        std::int32_t baseMapLocation = -1;
        std::int32_t baseMapDimLocation = -1;
        LightUniformTable lightUniforms;
        FogLocations fogLocations{-1, -1};
    };
    Form& Current() { return programs_.Current(); }
    const Form& Current() const { return programs_.Current(); }

private:
    // Every look-up of the current form: the shared uniforms, the class's own, the lights, the fog.
    void LookUpUniforms();
    // The rest of a Bind once the form is current.
    void BindCurrent(ShaderManager& manager, bool built, const kcore::matl::KtMatrix44_32f& projection,
                     const kcore::matl::KtMatrix44_32f& eyeMatrix, const float sourceContentDim[2],
                     const float sourceMapDim[2], std::uint32_t sourceUnit, const float baseContentDim[2],
                     const float baseMapDim[2], std::uint32_t baseUnit);

    std::int32_t mode_;
    bool usesGLBlend_;
    SpecialisedPrograms<Form> programs_;
    LightShaderSourcePtr lightSource_;
};

using BlendPtr = std::shared_ptr<Blend>;

// glEnable(GL_BLEND), glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA).
class NormalBlend : public Blend {
public:
    using Blend::Blend;
    void Begin(BlendShaderData& data, const float baseContentDim[2], const float baseMapDim[2],
               std::uint32_t baseUnit) override;
    void End() override;
};

// glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA).
class AddBlend : public Blend {
public:
    using Blend::Blend;
    void Begin(BlendShaderData& data, const float baseContentDim[2], const float baseMapDim[2],
               std::uint32_t baseUnit) override;
    void End() override;
};

// glBlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA).
class MultiplyBlend : public Blend {
public:
    using Blend::Blend;
    void Begin(BlendShaderData& data, const float baseContentDim[2], const float baseMapDim[2],
               std::uint32_t baseUnit) override;
    void End() override;
};

// Leaves the GL blend state alone; its program reads the destination copy as baseMap. Begin leaves
// texture unit 1 active with nearest filtering.
class ShaderBlend : public Blend {
public:
    using Blend::Blend;
    void PrepareUniforms() override;
    void Begin(BlendShaderData& data, const float baseContentDim[2], const float baseMapDim[2],
               std::uint32_t baseUnit) override;
    void End() override;
};

} // namespace oxel::glaro::lib
