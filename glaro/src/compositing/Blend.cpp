/*
 * Binds the program and GL state that combine a layer with the picture beneath it, and puts the
 * state back afterwards. A Blend selects a program form, makes it current through
 * ShaderManager::UseBlend and sends its uniforms through a BlendShaderData, which remembers what
 * was sent and skips equal values. Three blends leave the combining to GL's blend state;
 * ShaderBlend gives the shader the picture beneath as a second texture. Binding changes texture
 * filters and perhaps blending, so it is to be followed by Finish.
 */
#include <compositing/Blend.h>
#include <compositing/LayerPrograms.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>

#include <cmath>
#include <iostream>
#include <limits>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;

namespace {

// NaN compares equal to nothing, so the first real value is always sent. A start of zero would
// wrongly skip a first value of zero.
constexpr float NotSent = std::numeric_limits<float>::quiet_NaN();
// A unit no blend uses.
constexpr std::uint32_t NoUnit = GL_TEXTURE30;

KtMatrix44_32f NotSentMatrix() {
    std::array<float, 16> elements;
    elements.fill(NotSent);
    return KtMatrix44_32f(elements);
}

template <std::size_t N> bool AllEqual(const float* a, const float* b) {
    for (std::size_t i = 0; i < N; ++i)
        if (!UniformValueEqual(a[i], b[i]))
            return false;
    return true;
}

// Acts on the texture bound at the active unit, so the caller has to choose the unit first.
void SetTextureFilters(GLint filter) {
    const GlApi& gl = Gl();
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

// Sends the matrix so that the shader sees it as it is (GL reads columns first).
void SendMatrix4(std::int32_t location, const KtMatrix44_32f& matrix) {
    // The matrix is stored by rows, so the transposed copy does the turning: the x translation
    // moves from index 3 to index 12.
    const KtMatrix44_32f columns = matrix.Transposed();
    Gl().UniformMatrix4fv(location, 1, GL_FALSE, columns.Data());
}

void SendMatrixIfChanged(std::int32_t location, const KtMatrix44_32f& matrix, KtMatrix44_32f& cache) {
    // The cache holds the value last sent, not the one last asked for. Small steps within the
    // tolerance therefore add up, and the matrix is sent once their sum exceeds it.
    if (AllEqual<16>(matrix.Data(), cache.Data()))
        return;
    SendMatrix4(location, matrix);
    cache = matrix;
}

} // namespace

// The tolerance grows with the values: 1000 and 1000.005 are equal, as 0.005 is below 0.01001,
// while 0 and 0.005 differ. NaN equals nothing, itself included.
bool UniformValueEqual(float a, float b) {
    return std::fabs(a - b) <= 0.00001f * std::fmin(std::fabs(a) + 1.0f, std::fabs(b) + 1.0f);
}

// The inverse transpose keeps normals perpendicular to their surface under uneven scaling: a scale
// of 2 along x becomes 0.5. Only the upper 3 x 3 is copied, so the translation has no part in it.
KtMatrix44_32f NormalMatrix(const KtMatrix44_32f& eyeMatrix) {
    KtMatrix44_32f upper;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            upper(r, c) = eyeMatrix(r, c);
    upper.Invert();
    upper.Transpose();
    return upper;
}

// Without an owner the uniform setters and End do nothing. With one, the blend has to outlive this
// record, because End calls back into it.
BlendShaderData::BlendShaderData(Blend* owner)
    : owner_(owner), programId_(owner && owner->Program() ? owner->Program()->Id() : 0),
      clipEyeMatrix_(NotSentMatrix()), eyeMatrix_(NotSentMatrix()), normalMatrix_(NotSentMatrix()),
      blendMapUnit_(NoUnit), baseMapUnit_(NoUnit) {
    fogParams_.fill(NotSent);
    fogColour_.fill(NotSent);
    blendContentDim_.fill(NotSent);
    blendMapDim_.fill(NotSent);
    baseMapDim_.fill(NotSent);
}

void BlendShaderData::End(ShaderManager&) {
    if (owner_)
        owner_->Restore();
}

// The location takes no part in the comparison, so a record serves one program only. UseBlend
// keeps to this by making a new record whenever the program changes.
void BlendShaderData::SetClipEyeMatrix(std::int32_t location, const KtMatrix44_32f& matrix) {
    if (owner_)
        SendMatrixIfChanged(location, matrix, clipEyeMatrix_);
}

void BlendShaderData::SetEyeMatrix(std::int32_t location, const KtMatrix44_32f& matrix) {
    if (owner_)
        SendMatrixIfChanged(location, matrix, eyeMatrix_);
}

void BlendShaderData::SetNormalMatrix(std::int32_t location, const KtMatrix44_32f& matrix) {
    if (!owner_ || AllEqual<16>(matrix.Data(), normalMatrix_.Data()))
        return;
    // Nine floats, columns first: glUniformMatrix3fv reads no 4 x 4 embedding.
    float columns[9];
    // Transposes while copying: matrix(0, 2) lands at index 6.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            columns[3 * c + r] = matrix(r, c);
    Gl().UniformMatrix3fv(location, 1, GL_FALSE, columns);
    normalMatrix_ = matrix;
}

void BlendShaderData::SetBlendMap(std::int32_t samplerLocation, std::uint32_t unit,
                                  std::int32_t mapDimLocation, const float mapDim[2],
                                  std::int32_t contentDimLocation, const float contentDim[2]) {
    if (!owner_)
        return;
    const GlApi& gl = Gl();
    if (unit != blendMapUnit_) {
        // A sampler uniform takes the unit's index, not its GL name: GL_TEXTURE1 is sent as 1.
        gl.Uniform1i(samplerLocation, GLint(unit - GL_TEXTURE0));
        blendMapUnit_ = unit;
    }
    // Unit, map size and content size are compared separately, so a change in one does not resend
    // the others.
    if (!AllEqual<2>(mapDim, blendMapDim_.data())) {
        gl.Uniform2fv(mapDimLocation, 1, mapDim);
        blendMapDim_ = {mapDim[0], mapDim[1]};
    }
    if (!AllEqual<2>(contentDim, blendContentDim_.data())) {
        gl.Uniform2fv(contentDimLocation, 1, contentDim);
        blendContentDim_ = {contentDim[0], contentDim[1]};
    }
}

void BlendShaderData::SetBaseMap(std::int32_t samplerLocation, std::uint32_t unit,
                                 std::int32_t mapDimLocation, const float mapDim[2]) {
    if (!owner_)
        return;
    const GlApi& gl = Gl();
    if (unit != baseMapUnit_) {
        gl.Uniform1i(samplerLocation, GLint(unit - GL_TEXTURE0));
        baseMapUnit_ = unit;
    }
    if (!AllEqual<2>(mapDim, baseMapDim_.data())) {
        gl.Uniform2fv(mapDimLocation, 1, mapDim);
        baseMapDim_ = {mapDim[0], mapDim[1]};
    }
}

void BlendShaderData::SetFog(const FogLocations& locations, const float params[4], const float colour[4]) {
    if (!owner_)
        return;
    bool colourSame = true;
    // The colour is compared exactly and the parameters with the tolerance. A colour still at
    // NotSent differs here too, since NaN == NaN is false. If either vector changed, both are
    // sent.
    for (int i = 0; i < 4; ++i)
        colourSame = colourSame && colour[i] == fogColour_[std::size_t(i)];
    if (colourSame && AllEqual<4>(params, fogParams_.data()))
        return;
    fogParams_ = {params[0], params[1], params[2], params[3]};
    fogColour_ = {colour[0], colour[1], colour[2], colour[3]};
    Gl().Uniform4fv(locations[0], 1, params);
    Gl().Uniform4fv(locations[1], 1, colour);
}

namespace {

const char* const BlendLogBegin = " Blend shader Log ";
const char* const BlendLogEnd = " End blend shader Log ";

} // namespace

// The program sources are read from source before lightSource_ moves it away. Members are
// initialised in the order of their declaration, so programs_ has to stay declared ahead of
// lightSource_.
Blend::Blend(std::int32_t mode, KtShaderProgramPtr program, LightShaderSourcePtr source)
    : mode_(mode), usesGLBlend_(true),
      programs_(LayerVertexSource(source.get()), DefaultBlendFragmentSource(GlBlendLightCode(source.get())),
                BlendLogBegin, BlendLogEnd),
      lightSource_(std::move(source)) {
    const GlApi& gl = Gl();
    Current().program = std::move(program);
    gl.UseProgram(Program()->Id());
    LookUpUniforms();
    gl.UseProgram(0);
}

// Looks up no uniforms here: that waits for the first bind that reports a newly built program.
Blend::Blend(std::int32_t mode, std::string vertexSource, std::string fragmentSource,
             LightShaderSourcePtr source)
    : mode_(mode), usesGLBlend_(false),
      programs_(std::move(vertexSource), std::move(fragmentSource), BlendLogBegin, BlendLogEnd),
      lightSource_(std::move(source)) {}

void Blend::LookUpUniforms() {
    // Locations belong to one linked program, so they are kept in the form beside it. GL gives -1
    // for a uniform a program lacks and ignores values sent there, so one lookup serves programs
    // that use only some of these names.
    Form& form = Current();
    const KtShaderProgram& program = *form.program;
    form.clipEyeMatrixLocation = program.GetUniformLocation("clipEyeMatrix");
    form.eyeMatrixLocation = program.GetUniformLocation("eyeMatrix");
    if (lightSource_)
        form.normalMatrixLocation = program.GetUniformLocation("normalMatrix");
    form.blendMapLocation = program.GetUniformLocation("blendMap");
    form.blendMapDimLocation = program.GetUniformLocation("blendMapDim");
    form.blendContentDimLocation = program.GetUniformLocation("blendContentDim");
    // Lets a subclass add locations of its own, as ShaderBlend does for the base map.
    PrepareUniforms();
    if (lightSource_)
        lightSource_->GetLightUniformLocations(Budget(), program, form.lightUniforms);
    GetFogUniformLocations(program, form.fogLocations);
}

void Blend::Bind(ShaderManager& manager, const KtMatrix44_32f& projection, const KtMatrix44_32f& eyeMatrix,
                 const float sourceContentDim[2], const float sourceMapDim[2], std::uint32_t sourceUnit,
                 const float baseContentDim[2], const float baseMapDim[2], std::uint32_t baseUnit,
                 DrawSelectors selectors) {
    // Selection comes before everything else: Current() and Program() then answer for the selected
    // form, and built says whether its uniforms still need looking up.
    const bool lit = lightSource_ != nullptr;
    const bool built =
        programs_.Select(selectors, [lit](KtShaderProgram& program) { BindLayerAttributes(program, lit); });
    BindCurrent(manager, built, projection, eyeMatrix, sourceContentDim, sourceMapDim, sourceUnit,
                baseContentDim, baseMapDim, baseUnit);
}

// Pastes the run's stages into the blend's fragment source, so that the layer and the stages are
// drawn in one pass. The run's key lets the same form be found again. On false BindCurrent has not
// run, and the caller has to draw another way.
bool Blend::BindWithRun(ShaderManager& manager, const KtMatrix44_32f& projection,
                        const KtMatrix44_32f& eyeMatrix, const float sourceContentDim[2],
                        const float sourceMapDim[2], std::uint32_t sourceUnit, const float baseContentDim[2],
                        const float baseMapDim[2], std::uint32_t baseUnit, DrawSelectors selectors,
                        const StageRun& run, const float positionScale[2]) {
    const bool lit = lightSource_ != nullptr;
    bool built = false;
    if (!programs_.SelectPasted(
            selectors, StageRunKey(run, true),
            [&run](const std::string& fragment) { return WithStageRun(fragment, run); },
            [lit](KtShaderProgram& program) { BindLayerAttributes(program, lit); }, built))
        return false;
    BindCurrent(manager, built, projection, eyeMatrix, sourceContentDim, sourceMapDim, sourceUnit,
                baseContentDim, baseMapDim, baseUnit);
    // Straight to GL, as the run's own pass sends them: animation changes these values only.
    const KtShaderProgram& program = *Program();
    // Has to follow BindCurrent, since glUniform calls act on the program in use.
    SetStageRunUniforms(program, run, "Run");
    Gl().Uniform2fv(program.GetUniformLocation("runPositionScale"), 1, positionScale);
    return true;
}

bool Blend::BindLean(ShaderManager& manager, const KtMatrix44_32f& projection,
                     const KtMatrix44_32f& eyeMatrix, const float sourceContentDim[2],
                     const float sourceMapDim[2], std::uint32_t sourceUnit, const float* scale,
                     const StageRun* run, const float positionScale[2]) {
    // The lean program gets neither light nor a picture beneath, so only an unlit blend that GL
    // combines can use it. Others get false and need a different bind.
    if (!usesGLBlend_ || lightSource_)
        return false;
    static const std::string vertexSource = LeanLayerVertexSource();
    const bool scaled = scale != nullptr;
    // Holds each choice that changes the source text: whether there is a scale, and which run. The
    // scale's values are left out because they travel as a uniform, so animating them builds no
    // new program.
    const std::string key =
        std::string("lean\n") + (scaled ? "scaled\n" : "") + (run ? StageRunKey(*run, true) : std::string());
    bool built = false;
    if (!programs_.SelectPasted(
            DrawSelectors{}, key, [&](const std::string&) { return LeanLayerFragmentSource(scaled, run); },
            [](KtShaderProgram& program) { BindLayerAttributes(program, false); }, built, &vertexSource))
        return false;
    // No destination copy: the GL blend state combines.
    BindCurrent(manager, built, projection, eyeMatrix, sourceContentDim, sourceMapDim, sourceUnit,
                sourceContentDim, sourceMapDim, sourceUnit);
    const KtShaderProgram& program = *Program();
    if (scaled)
        Gl().Uniform4fv(program.GetUniformLocation("layerScale"), 1, scale);
    // positionScale is read only here, so it does not matter when there is no run.
    if (run) {
        SetStageRunUniforms(program, *run, "Run");
        Gl().Uniform2fv(program.GetUniformLocation("runPositionScale"), 1, positionScale);
    }
    return true;
}

void Blend::BindCurrent(ShaderManager& manager, bool built, const KtMatrix44_32f& projection,
                        const KtMatrix44_32f& eyeMatrix, const float sourceContentDim[2],
                        const float sourceMapDim[2], std::uint32_t sourceUnit, const float baseContentDim[2],
                        const float baseMapDim[2], std::uint32_t baseUnit) {
    Form& form = Current();
    // Comes before any uniform is sent, since those calls act on the program in use. It also makes
    // sure that the current shader data is a BlendShaderData, on which the static_cast below
    // relies.
    manager.UseBlend(*this);
    // Fills the same form that the reference above names, so the setters below read the new
    // locations.
    if (built)
        LookUpUniforms();
    // The general program of a GL-blend row is shared by its three blends, so the data may be
    // another blend's of the same program; it caches the same uniforms.
    auto& data = static_cast<BlendShaderData&>(*manager.CurrentShaderData());
    // A point goes through eyeMatrix first and projection second; the shader receives the finished
    // product.
    data.SetClipEyeMatrix(form.clipEyeMatrixLocation, projection * eyeMatrix);
    data.SetEyeMatrix(form.eyeMatrixLocation, eyeMatrix);
    if (lightSource_)
        data.SetNormalMatrix(form.normalMatrixLocation, NormalMatrix(eyeMatrix));
    data.SetBlendMap(form.blendMapLocation, sourceUnit, form.blendMapDimLocation, sourceMapDim,
                     form.blendContentDimLocation, sourceContentDim);
    Gl().ActiveTexture(GL_TEXTURE0);
    // Nearest takes single texels without mixing in their neighbours. Restore later sets linear,
    // whatever filter the texture had before.
    SetTextureFilters(GL_NEAREST);
    Begin(data, baseContentDim, baseMapDim, baseUnit);
}

void Blend::Restore() {
    // The subclass goes first; unit 0 is then chosen again, so the filter change reaches the
    // layer's texture whichever unit End() leaves active.
    End();
    Gl().ActiveTexture(GL_TEXTURE0);
    SetTextureFilters(GL_LINEAR);
}

void Blend::Finish(ShaderManager& manager) {
    // The current data's End restores its owner; a blend sharing its program restores itself too.
    const auto* data = dynamic_cast<const BlendShaderData*>(manager.CurrentShaderData().get());
    // If NormalBlend binds first and AddBlend then binds the same program, the record still
    // belongs to NormalBlend, so AddBlend has to restore itself here. An owner leaves this to its
    // record and is not restored twice.
    if (data == nullptr || data->Owner() != this)
        Restore();
    manager.Unbind();
}

void NormalBlend::Begin(BlendShaderData& data, const float*, const float*, std::uint32_t) {
    // The mode is noted in the shader data, so repeated draws with one blend set the GL state
    // once. Another blend sharing the program finds a different mode and sets its own.
    if (data.AppliedMode() == Mode())
        return;
    data.SetAppliedMode(Mode());
    // For colours already multiplied by alpha: 0.25 at alpha 0.5 over 0.8 gives 0.25 + 0.8 * 0.5 =
    // 0.65.
    GlStateRecord::SetBlending(GlBlending{true, GlBlend::Of(GL_ONE, GL_ONE_MINUS_SRC_ALPHA)});
}

// Sets the fixed resting state and not the one found at Begin, so blends cannot be nested.
void NormalBlend::End() {
    GlStateRecord::SetBlending(RestingBlending);
}

void AddBlend::Begin(BlendShaderData& data, const float*, const float*, std::uint32_t) {
    if (data.AppliedMode() == Mode())
        return;
    data.SetAppliedMode(Mode());
    // Colour is summed in full, so 0.25 over 0.6 gives 0.85 at any alpha. Alpha still builds up as
    // in a normal blend: 0.5 over 0.5 gives 0.75, not 1.
    GlStateRecord::SetBlending(
        GlBlending{true, GlBlend::Separate(GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA)});
}

void AddBlend::End() {
    GlStateRecord::SetBlending(RestingBlending);
}

void MultiplyBlend::Begin(BlendShaderData& data, const float*, const float*, std::uint32_t) {
    if (data.AppliedMode() == Mode())
        return;
    data.SetAppliedMode(Mode());
    // The second term keeps the picture where the layer is transparent: 0.25 at alpha 0.5 over 0.8
    // gives 0.25 * 0.8 + 0.8 * 0.5 = 0.6, and an empty source leaves 0.8 unchanged.
    GlStateRecord::SetBlending(GlBlending{
        true, GlBlend::Separate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA)});
}

void MultiplyBlend::End() {
    GlStateRecord::SetBlending(RestingBlending);
}

// Reached through LookUpUniforms for each newly built form, because every program has its own
// locations.
void ShaderBlend::PrepareUniforms() {
    Current().baseMapLocation = Program()->GetUniformLocation("baseMap");
    Current().baseMapDimLocation = Program()->GetUniformLocation("baseMapDim");
}

// Sets no GL blending, because the shader does the combining from the base map. Unit 1 is still
// active on return, so code that binds a texture next has to choose its unit first.
void ShaderBlend::Begin(BlendShaderData& data, const float*, const float baseMapDim[2],
                        std::uint32_t baseUnit) {
    data.SetBaseMap(Current().baseMapLocation, baseUnit, Current().baseMapDimLocation, baseMapDim);
    Gl().ActiveTexture(GL_TEXTURE1);
    SetTextureFilters(GL_NEAREST);
}

void ShaderBlend::End() {
    Gl().ActiveTexture(GL_TEXTURE1);
    SetTextureFilters(GL_LINEAR);
    // Begin left unit 1 active; this returns to unit 0.
    Gl().ActiveTexture(GL_TEXTURE0);
}

// The shader manager's step for a blend is defined beside the blend: core knows the blends only by
// name, below the compositing that makes them.
bool ShaderManager::UseBlend(Blend& blend) {
    // After a change of program a new record starts with nothing marked as sent, so each uniform
    // goes out again. With the same program the old record stays, along with its first owner,
    // which Finish allows for.
    const bool changed = UseProgram(blend.Program());
    // A program made current without its data (by UseProgram) gets one too: Bind caches through it.
    if (changed || !dynamic_cast<BlendShaderData*>(currentShaderData_.get()))
        currentShaderData_ = std::make_shared<BlendShaderData>(&blend);
    // Reports a change of program only; a record made for a program that was already current does
    // not count.
    return changed;
}

} // namespace oxel::glaro::lib
