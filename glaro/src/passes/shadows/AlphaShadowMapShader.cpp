/*
 * Assembles the GLSL that draws shadow casters, compiles it and feeds it a pass's camera and
 * receiving planes. The base class owns the shared skeleton, a loop over the planes, and calls
 * virtual hooks for the pieces in which textured and text casters differ; the fragment piece has
 * to leave a float named alpha for the loop. Build links the texts and stores the uniform
 * locations, and Apply runs it at first use before uploading matrices, channel selectors and plane
 * data. Apply leaves the uniforms of a caster kind alone, so they are set separately while the
 * program is current.
 */
#include <compositing/LayerPrograms.h>
#include <core/ShaderManager.h>
#include <glaro/gl/GlApi.h>
#include <passes/shadows/AlphaShadowMap.h>
#include <passes/shadows/AlphaShadowMapShader.h>

#include <kcore/gl/ShaderSources.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

const char* const VertexHead =
    "in vec4 in_Position;\nvarying vec3 ecPos;\nuniform mat4 clipEyeMatrix, eyeMatrix;\n";
// The array sizes come from MAXNUMOFLAYERS, so this text has to follow the defines that
// FragmentSource writes first.
const char* const FragmentFixedUniforms =
    "#define NUMOFCHANNELS 4\nuniform vec3 clipPlanes[MAXNUMOFLAYERS];\nuniform vec3 "
    "planeOrigins[MAXNUMOFLAYERS];\nuniform vec3 lightPos[MAXNUMOFLAYERS];\nuniform vec4 "
    "channel[NUMOFCHANNELS];\n";
// Turns each plane's normal towards the light, then accepts a fragment lying more than 0.01 in
// front of the plane and nearer to it than the light. With the light 100 from the plane, a
// fragment at 40 counts, while one at 120 or behind the plane does not. The loop and its if stay
// open here; the accumulation line goes inside them and LayerLoopTail closes both.
const char* const LayerLoopHead =
    "\t vec4 mrt[MAXNUMOFRENDERTARGETS];\n\t for(int i=0; i<MAXNUMOFRENDERTARGETS; i++) {\n\t\t  mrt[i] = "
    "vec4(0.0,0.0,0.0,0.0);\n\t }\n\t int ci=0;\n\t vec3 n, lightDir;\n\t float lightToLayerDist = 0.0;\n\t "
    "for(int i=0; i<MAXNUMOFLAYERS; i++) {\n\t\t  n = normalize(clipPlanes[i]);\n\t\t  lightDir = "
    "lightPos[i]-planeOrigins[i];\n\t\t  lightToLayerDist = abs(dot(n,lightDir));\n\t\t  if "
    "(dot(n,normalize(lightDir)) < 0.0) \n\t\t  {\n\t\t\t   n = -n;\n\t\t  }\n\t\t  "
    "if(dot(n,(ecPos-planeOrigins[i]))>0.01 && \t\tabs(dot(n,(ecPos-planeOrigins[i]))) < "
    "abs(dot(n,lightDir)) ){\n";
// Max mode replaces coverage by how far the caster stands from the plane towards the light: 40 of
// 100 gives 0.4. This overwrites alpha for the following planes too, but the enclosing test admits
// distances above 0.01, so a covered fragment stays above 0 and an uncovered one stays 0.
const char* const MaxAlphaText =
    "\t\t\t alpha = alpha > 0.0 ?                                  "
    "\t\t\t\tclamp(abs(dot(n,(ecPos-planeOrigins[i])))/lightToLayerDist,0.0,1.0) :  \t\t\t\t0.0;\n";
const char* const MaxAccumulationText = "\t\t\t\t mrt[i/4] = max(mrt[i/4],alpha*channel[ci]);\n";
// Four planes share one target: plane 5 goes to mrt[1] through selector 1.
const char* const SumAccumulationText = "\t\t\t\t mrt[i/4] += (alpha*channel[ci]);\n";
// The selector index advances after the if has closed, so planes that reject the fragment are
// counted too and ci stays equal to i mod 4.
const char* const LayerLoopTail = "\t\t  }\n\t   ci++;\n\t   ci = ci >= 4 ? 0 : ci;\n\t }\n";
const char* const MainTail = "\t }\n";

const char* const MainHead = "void main()\n{\n";
const char* const VertexEnd = "}\n";

} // namespace

// Reads the limits from GL, so a context has to be current; the other constructor takes them from
// the caller.
AbstractAlphaShadowMapShader::AbstractAlphaShadowMapShader(std::int32_t kind, std::int32_t lights,
                                                           std::int32_t accumulation)
    : AbstractAlphaShadowMapShader(kind, lights, accumulation, GpuLimits::Read()) {}

AbstractAlphaShadowMapShader::AbstractAlphaShadowMapShader(std::int32_t kind, std::int32_t lights,
                                                           std::int32_t accumulation, const GpuLimits& limits)
    : kind_(kind), lights_(lights), accumulation_(accumulation), limits_(limits) {
    // Limits() reports the capped number: a GPU with 32 units counts as 16, one with 8 keeps 8.
    limits_.textureUnits = std::min(limits_.textureUnits, 16);
}

void AbstractAlphaShadowMapShader::SetTextureUniforms(const float*, const float*) {}

std::string AbstractAlphaShadowMapShader::VertexDeclarations() const {
    return {};
}

// A kind has to override this, because ecPos and gl_Position are written nowhere else in the
// vertex program.
std::string AbstractAlphaShadowMapShader::VertexBody() const {
    return {};
}

std::string AbstractAlphaShadowMapShader::FragmentDeclarations() const {
    return {};
}

// The plane loop reads alpha, so a kind that kept this empty text would not compile.
std::string AbstractAlphaShadowMapShader::FragmentAlpha() const {
    return {};
}

std::string AbstractAlphaShadowMapShader::VertexSource() const {
    return VertexHead + VertexDeclarations() + MainHead + VertexBody() + VertexEnd;
}

// A count of 2 gives one assignment each for mrt[0] and mrt[1]; 0 gives an empty text.
std::string AbstractAlphaShadowMapShader::OutputLines(std::int32_t count) {
    std::string text;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string index = std::to_string(i);
        text += "\t\t gl_FragData[" + index + "] = mrt[" + index + "];\n";
    }
    return text;
}

std::string AbstractAlphaShadowMapShader::FragmentSource(std::int32_t layers, std::int32_t mode) const {
    // With no plane the arrays would have no element and the program could not compile.
    if (layers < 1)
        throw std::invalid_argument("An alpha shadow map program needs at least one layer");
    // Rounds up to whole RGBA targets: 4 planes need 1, 5 planes need 2 (1.25 rounded up).
    const std::int32_t targets = std::int32_t(std::ceil(float(layers) * 0.25f));
    std::string text = "#define MAXNUMOFLAYERS " + std::to_string(layers) +
                       "\n#define MAXNUMOFRENDERTARGETS " + std::to_string(targets) + "\n" +
                       FragmentFixedUniforms + FragmentDeclarations() + "varying vec3 ecPos;\n" + MainHead +
                       FragmentAlpha() + LayerLoopHead;
    if (mode == MaxAccumulation)
        text += std::string(MaxAlphaText) + MaxAccumulationText;
    else
        text += SumAccumulationText;
    return text + LayerLoopTail + OutputLines(targets) + MainTail;
}

void AbstractAlphaShadowMapShader::Build() {
    const bool log = LogShaders;
    if (log)
        std::cout << " AlphaShadowMapShader Log " << std::endl;
    // Dropped before compiling, so that a throw below cannot leave the earlier program in place.
    program_.reset();
    auto program =
        std::make_shared<KtShaderProgram>(VertexSource(), FragmentSource(lights_, accumulation_), log);
    // Attribute locations take effect at linking, so the common one and the kind's own are both
    // bound before Link.
    program->BindAttribLocation(0, "in_Position");
    BindAttributes(*program);
    // A program that did not link is dropped, so no caster is drawn with it.
    program->Link(log);
    // Stored before the lookups, since the kind's GetUniformLocations reads program_.
    program_ = std::move(program);
    const GlApi& gl = Gl();
    gl.UseProgram(program_->Id());
    clipEyeMatrixLocation = program_->GetUniformLocation("clipEyeMatrix");
    eyeMatrixLocation = program_->GetUniformLocation("eyeMatrix");
    channelLocation = program_->GetUniformLocation("channel");
    clipPlanesLocation = program_->GetUniformLocation("clipPlanes");
    planeOriginsLocation = program_->GetUniformLocation("planeOrigins");
    lightPosLocation = program_->GetUniformLocation("lightPos");
    GetUniformLocations();
    // Build ends with no program in use; Apply therefore binds the result afterwards through the
    // manager.
    gl.UseProgram(0);
    if (log)
        std::cout << " end AlphaShadowMapShader Log " << std::endl;
}

AlphaShadowMapAssetShader::AlphaShadowMapAssetShader(std::int32_t lights, std::int32_t accumulation)
    : AbstractAlphaShadowMapShader(AssetKind, lights, accumulation) {}

AlphaShadowMapAssetShader::AlphaShadowMapAssetShader(std::int32_t lights, std::int32_t accumulation,
                                                     const GpuLimits& limits)
    : AbstractAlphaShadowMapShader(AssetKind, lights, accumulation, limits) {}

// glUniform calls act on the program in use, so this one must be current, and the layer texture
// must be bound to unit 0.
void AlphaShadowMapAssetShader::SetTextureUniforms(const float mapSize[2], const float contentSize[2]) {
    const GlApi& gl = Gl();
    gl.Uniform1i(textureMapLocation, 0);
    gl.Uniform2fv(blendMapDimLocation, 1, mapSize);
    gl.Uniform2fv(blendContentDimLocation, 1, contentSize);
}

// Texture coordinate and function/filter pair share one vec4; with the colour that makes the 8
// floats VaryingFloats reports. A varying added here changes that number.
std::string AlphaShadowMapAssetShader::VertexDeclarations() const {
    return "in vec2 in_TexCoord;\n"
           "in vec2 in_TexFuncFilter;\n"
           "in vec4 in_TexEnvColor;\n"
           "varying vec4 ex_TexEnvColor;\n"
           "varying vec4 ex_TexCoordTexFuncFilter;\n";
}

// The fragment test subtracts plane points from ecPos, so the planes sent by Apply have to be in
// the space eyeMatrix leads to.
std::string AlphaShadowMapAssetShader::VertexBody() const {
    return "\tex_TexCoordTexFuncFilter = vec4(in_TexCoord, in_TexFuncFilter);\n"
           "\tex_TexEnvColor = in_TexEnvColor;\n"
           "\tecPos = (eyeMatrix * in_Position).xyz;\n"
           "\tgl_Position = clipEyeMatrix * in_Position;\n";
}

std::string AlphaShadowMapAssetShader::FragmentDeclarations() const {
    // The sampler and the colour functions that the texture-function statements call.
    return std::string("uniform sampler2D textureMap;\n"
                       "uniform vec2 blendMapDim;\n"
                       "uniform vec2 blendContentDim;\n"
                       "varying vec4 ex_TexCoordTexFuncFilter;\n"
                       "varying vec4 ex_TexEnvColor;\n") +
           kcore::glsl::RGBToHSLSource + kcore::glsl::HSLToRGBSource +
           kcore::glsl::BilinearInterpPreMultSource;
}

// Coverage is read after the texture-function statements, so whatever they do to blend.a counts in
// the shadow.
std::string AlphaShadowMapAssetShader::FragmentAlpha() const {
    return "\tvec4 blend = BilinearInterpPreMult(ex_TexCoordTexFuncFilter.xy * blendMapDim, blendContentDim, "
           "blendMapDim, textureMap);\n" +
           glsl::TextureEnvStatements() + "\tfloat alpha = blend.a;\n";
}

// The caster's vertex arrays must be supplied at these same indices, beside in_Position at 0.
void AlphaShadowMapAssetShader::BindAttributes(KtShaderProgram& program) {
    program.BindAttribLocation(8, "in_TexCoord");
    program.BindAttribLocation(9, "in_TexFuncFilter");
    program.BindAttribLocation(3, "in_TexEnvColor");
}

void AlphaShadowMapAssetShader::GetUniformLocations() {
    textureMapLocation = program_->GetUniformLocation("textureMap");
    blendMapDimLocation = program_->GetUniformLocation("blendMapDim");
    blendContentDimLocation = program_->GetUniformLocation("blendContentDim");
}

AlphaShadowMapTextShader::AlphaShadowMapTextShader(std::int32_t lights, std::int32_t accumulation)
    : AbstractAlphaShadowMapShader(TextKind, lights, accumulation) {}

AlphaShadowMapTextShader::AlphaShadowMapTextShader(std::int32_t lights, std::int32_t accumulation,
                                                   const GpuLimits& limits)
    : AbstractAlphaShadowMapShader(TextKind, lights, accumulation, limits) {}

std::string AlphaShadowMapTextShader::VertexDeclarations() const {
    return "uniform mat4 cursorMatrix;\n";
}

// The glyph placement enters both results; leaving it out of one would test the planes at a
// different place from where the glyph is drawn.
std::string AlphaShadowMapTextShader::VertexBody() const {
    return "\tecPos = (eyeMatrix * cursorMatrix * in_Position).xyz;\n"
           "\tgl_Position = clipEyeMatrix * cursorMatrix * in_Position;\n";
}

std::string AlphaShadowMapTextShader::FragmentDeclarations() const {
    return "uniform vec4 fontFillColor;\n"
           "uniform float opacityAmount;\n";
}

std::string AlphaShadowMapTextShader::FragmentAlpha() const {
    return "\tfloat alpha = fontFillColor.a * opacityAmount;\n";
}

// Apply sets none of these three; the code drawing the text does so through the public locations.
void AlphaShadowMapTextShader::GetUniformLocations() {
    cursorMatrixLocation = program_->GetUniformLocation("cursorMatrix");
    fontFillColorLocation = program_->GetUniformLocation("fontFillColor");
    opacityAmountLocation = program_->GetUniformLocation("opacityAmount");
}

// The range includes last, and an index outside the list throws std::out_of_range from at(). The
// camera's frustum and the maps in the range are dereferenced unchecked, so none may be null.
void AbstractAlphaShadowMapShader::Apply(ShaderManager& manager, const Camera& camera,
                                         const std::vector<std::shared_ptr<AlphaShadowMap>>& maps,
                                         std::int32_t first, std::int32_t last) {
    if (!program_)
        Build();
    manager.UseProgram(program_);
    const GlApi& gl = Gl();
    const ViewFrustum& frustum = *camera.frustum;
    // GL_FALSE makes GL read the data column by column, so the matrices are transposed here before
    // the upload.
    gl.UniformMatrix4fv(clipEyeMatrixLocation, 1, GL_FALSE, frustum.ClipEyeMatrix().Transposed().Data());
    gl.UniformMatrix4fv(eyeMatrixLocation, 1, GL_FALSE, frustum.EyeMatrixView().Transposed().Data());
    // Plane i writes selector i mod 4 into target i / 4. A pass that starts inside a texture pair
    // (fewer than four maps per pass) must still write each map's own channel.
    float channels[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Starting at a map with channel 2, selector 0 becomes (0,0,1,0) and plane 0 writes blue.
    // Plane 4 reuses selector 0, so maps four apart in a pass must have the same channel.
    // Selectors without a map keep their identity rows.
    for (std::int32_t i = 0; i < 4 && first + i <= last; ++i) {
        const std::int32_t channel = maps.at(std::size_t(first + i))->channel;
        for (std::int32_t c = 0; c < 4; ++c)
            channels[i * 4 + c] = c == channel ? 1.0f : 0.0f;
    }
    gl.Uniform4fv(channelLocation, 4, channels);

    // The program's arrays hold Lights() planes; a pass never sends more.
    const std::int32_t count = std::clamp(last - first + 1, 0, std::max(lights_, 0));
    // Three floats per plane, sized by the program's planes rather than the maps: with 8 planes
    // and maps 0 to 9, maps 8 and 9 are not sent.
    std::vector<float> normals(std::size_t(std::max(lights_, 0)) * 3, 0.0f);
    std::vector<float> points(normals.size(), 0.0f), viewPoints(normals.size(), 0.0f);
    for (std::int32_t i = 0; i < count; ++i) {
        const AlphaShadowMap& map = *maps.at(std::size_t(first + i));
        const std::size_t at = std::size_t(i) * 3;
        normals[at] = map.planeNormal.x;
        normals[at + 1] = map.planeNormal.y;
        normals[at + 2] = map.planeNormal.z;
        points[at] = map.planePoint.x;
        points[at + 1] = map.planePoint.y;
        points[at + 2] = map.planePoint.z;
        viewPoints[at] = map.viewPoint.x;
        viewPoints[at + 1] = map.viewPoint.y;
        viewPoints[at + 2] = map.viewPoint.z;
    }
    // With last below first the count is 0: the program, matrices and selectors are set, but no
    // plane is uploaded.
    if (count > 0) {
        gl.Uniform3fv(clipPlanesLocation, count, normals.data());
        gl.Uniform3fv(planeOriginsLocation, count, points.data());
        // The map's view point serves as the light position, which decides both the side of the
        // plane that counts and the distance limit.
        gl.Uniform3fv(lightPosLocation, count, viewPoints.data());
    }
}

} // namespace oxel::glaro::lib
