#include <compositing/CompositePicture.h>
#include <compositing/Compositor.h>
#include <compositing/LayerPrograms.h>
#include <compositing/LightShaderSource.h>
#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/RenderSettings.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <frame/BatchRender.h>
#include <frame/LayerPair.h>
#include <frame/LayerPictures.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <materials/AbstractMaterial.h>
#include <records/MaterialKind.h>

#include <kcore/gl/ShaderSources.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// A layer's texture environment as its per-layer program applies it, made a function of the sampled
// texel and the tint, with the layer's texture function a constant as in the specialised program
// of its own draw: on the software rasteriser a branch the compiler cannot drop costs every pixel.
std::string EnvironmentFunction(const std::string& name, std::int32_t function) {
    std::string statements = glsl::TextureEnvStatements();
    const std::string selector = "\tfloat texFunc = floor(ex_TexCoordTexFuncFilter.b + 0.5);\n";
    const std::size_t at = statements.find(selector);
    if (at != std::string::npos)
        statements.replace(at, selector.size(),
                           "\tconst float texFunc = " + std::to_string(function) + ".0;\n");
    return "vec4 " + name + "(vec4 blend, vec4 ex_TexEnvColor, vec2 position)\n{\n" + statements +
           "\treturn blend;\n}\n";
}

std::string PairFragmentSource(std::int32_t lowerFunction, std::int32_t upperFunction) {
    return std::string("uniform sampler2D lowerMap, upperMap;\n"
                       "uniform vec2 lowerMapDim, upperMapDim;\n"
                       "uniform vec4 lowerEnvColor, upperEnvColor;\n"
                       "varying vec4 ex_TexCoordTexFuncFilter;\n") +
           kcore::glsl::RGBToHSLSource + kcore::glsl::HSLToRGBSource +
           kcore::glsl::NearestInterpPreMultSource + EnvironmentFunction("LowerEnvironment", lowerFunction) +
           EnvironmentFunction("UpperEnvironment", upperFunction) +
           "void main()\n{\n"
           "\tvec2 at = ex_TexCoordTexFuncFilter.xy * upperMapDim;\n"
           "\tvec4 lower = LowerEnvironment(NearestInterpPreMult(at, lowerMapDim, lowerMap), "
           "lowerEnvColor, at);\n"
           "\tvec4 upper = UpperEnvironment(NearestInterpPreMult(at, upperMapDim, upperMap), "
           "upperEnvColor, at);\n"
           "\tgl_FragColor = upper + lower * (1.0 - upper.a);\n}\n";
}

// The texture function as the programs read it: 1 to 4, or 0 for every value that applies none.
std::int32_t FunctionClass(float function) {
    const float rounded = std::floor(function + 0.5f);
    return rounded >= 1.0f && rounded <= 4.0f ? std::int32_t(rounded) : 0;
}

const KtShaderProgramPtr& PairProgram(ShaderManager& manager, std::int32_t lowerFunction,
                                      std::int32_t upperFunction) {
    KtShaderProgramPtr& program = manager.LayerPairProgram(std::size_t(lowerFunction * 5 + upperFunction));
    if (!program) {
        auto built = std::make_shared<KtShaderProgram>(
            LayerVertexSource(nullptr), PairFragmentSource(lowerFunction, upperFunction), LogShaders);
        BindLayerAttributes(*built, false);
        built->Link(LogShaders);
        program = std::move(built);
    }
    return program;
}

// The function and the tint the first vertex of a flat draw carries.
void EnvironmentOf(const std::vector<float>& vertices, float& function, float colour[4]) {
    for (const VertexAttribute& a : FlatLayerLayout().attributes) {
        if (a.index == TexFuncFilterAttribute)
            function = vertices[std::size_t(a.offsetFloats)];
        else if (a.index == 3)
            std::copy_n(vertices.begin() + a.offsetFloats, 4, colour);
    }
}

// The pair's one draw once both pictures are known, kept whole when it is left for the planes.
struct PairDraw {
    KtTexturePtr lower;
    KtTexturePtr upper;
    // Whether each picture is a still image's upload, whose texels never change (StillPicture).
    bool lowerStill = false;
    bool upperStill = false;
    std::int32_t lowerFunction = 0;
    std::int32_t upperFunction = 0;
    float lowerColour[4] = {};
    float upperColour[4] = {};
    std::vector<float> vertices;
    int count = 0;
    float projection[16] = {};
    bool blend = false;
};

// Draws the pair into the bound target through the viewport and projection set for it.
void DrawPair(const PairDraw& pair, RenderContext& context, GLenum drawnTarget) {
    ShaderManager& shaders = *context.shaderManager;
    const GlApi& gl = Gl();
    shaders.ReleaseProgram();
    const KtShaderProgramPtr& program = PairProgram(shaders, pair.lowerFunction, pair.upperFunction);
    shaders.UseProgram(program);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float upperDim[2] = {float(pair.upper->Width()), float(pair.upper->Height())};
    const float lowerDim[2] = {float(pair.lower->Width()), float(pair.lower->Height())};
    gl.UniformMatrix4fv(program->GetUniformLocation("clipEyeMatrix"), 1, GL_FALSE, pair.projection);
    gl.UniformMatrix4fv(program->GetUniformLocation("eyeMatrix"), 1, GL_FALSE, identity);
    gl.Uniform1i(program->GetUniformLocation("upperMap"), 0);
    gl.Uniform1i(program->GetUniformLocation("lowerMap"), 1);
    gl.Uniform2fv(program->GetUniformLocation("upperMapDim"), 1, upperDim);
    gl.Uniform2fv(program->GetUniformLocation("lowerMapDim"), 1, lowerDim);
    gl.Uniform4fv(program->GetUniformLocation("upperEnvColor"), 1, pair.upperColour);
    gl.Uniform4fv(program->GetUniformLocation("lowerEnvColor"), 1, pair.lowerColour);

    // Both pictures are read texel for texel, as the per-layer program reads them, and left with
    // the filter that program leaves them.
    const GLenum lowerTarget = pair.lower->Target();
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(lowerTarget, pair.lower->Id());
    gl.TexParameteri(lowerTarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(lowerTarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.ActiveTexture(GL_TEXTURE0);
    const GLenum upperTarget = pair.upper->Target();
    gl.BindTexture(upperTarget, pair.upper->Id());
    gl.TexParameteri(upperTarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(upperTarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GlStateRecord::SetBlending(GlBlending{pair.blend, GlBlend::Of(GL_ONE, GL_ONE_MINUS_SRC_ALPHA)});
    {
        const ScopedSwitch texturing(drawnTarget, true);
        DrawVertices(context.services.StreamBuffer().get(), FlatLayerLayout(), pair.vertices.data(),
                     pair.count);
    }
    GlStateRecord::SetBlending(RestingBlending);
    gl.TexParameteri(upperTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(upperTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.TexParameteri(lowerTarget, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(lowerTarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.BindTexture(lowerTarget, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    shaders.ReleaseProgram();
}

} // namespace

namespace {

// What the environment of this texture function and tint multiplies a texel by, where it only scales
// it: none (0), or a modulation (3) by a white tint, which scales by the tint's alpha. Else -1.
float EnvironmentScale(std::int32_t function, const float* tint) {
    if (function == 0)
        return 1.0f;
    const bool white = tint[0] == 1.0f && tint[1] == 1.0f && tint[2] == 1.0f;
    return function == 3 && white && tint[3] >= 0.0f && tint[3] <= 1.0f ? tint[3] : -1.0f;
}

// Keeps the pair's draw for the planes pass instead of drawing it; false when nothing waits for it.
// With `marginOwed` the target's margin is cleared when the pair is drawn after all.
bool LeaveForPlanes(PairDraw& pair, const Canvas& drawn, std::uint32_t width, std::uint32_t height,
                    float aspect, RenderContext& context, int downsample, bool marginOwed) {
    YuvPairMix mix;
    mix.lower = pair.lower.get();
    mix.upper = pair.upper.get();
    if (pair.lowerStill)
        mix.stillLower = pair.lower;
    if (pair.upperStill)
        mix.stillUpper = pair.upper;
    std::copy_n(pair.lowerColour, 4, mix.lowerTint);
    std::copy_n(pair.upperColour, 4, mix.upperTint);
    mix.lowerScale = EnvironmentScale(pair.lowerFunction, pair.lowerColour);
    mix.upperScale = EnvironmentScale(pair.upperFunction, pair.upperColour);
    mix.environments = kcore::glsl::RGBToHSLSource + kcore::glsl::HSLToRGBSource +
                       EnvironmentFunction("LowerEnvironment", pair.lowerFunction) +
                       EnvironmentFunction("UpperEnvironment", pair.upperFunction);
    const KtTexturePtr target = drawn.Texture();
    const std::int32_t viewport[2] = {std::int32_t(drawn.RenderedWidth()),
                                      std::int32_t(drawn.RenderedHeight())};
    auto kept = std::make_shared<PairDraw>(std::move(pair));
    RenderContext* const drawContext = &context;
    const auto draw = [kept, target, width, height, viewport0 = viewport[0], viewport1 = viewport[1], aspect,
                       drawContext, downsample, marginOwed] {
        const GlApi& gl = Gl();
        const ScopedFramebufferAndViewport keptBinding;
        const KtFrameBuffer frameBuffer;
        frameBuffer.Bind();
        const GLenum kind = target->Target();
        gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, kind, target->Id(), 0);
        if (marginOwed)
            ClearMarginAroundUsed(*target, std::int32_t(width), std::int32_t(height), downsample);
        // The viewport the draw had; its projection is kept with it.
        float projection[16];
        SetOrthographicViewport(width, height, viewport0, viewport1, aspect, projection);
        DrawPair(*kept, *drawContext, kind);
        // The ping-pong unbinds the upper's picture after a pair drawn in the tree; here nothing does.
        gl.BindTexture(kept->upper->Target(), 0);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, kind, 0, 0);
    };
    if (LeaveFrameDraw(target, std::move(mix), draw))
        return true;
    pair = std::move(*kept);
    return false;
}

// Whether the picture the layer's material has just bound is a still image's texture as the texture
// cache holds it: drawn once when it was made, only read since. A material that keeps or captures its
// result binds a picture of its own instead.
bool StillPicture(const TriangleList& list) {
    const AbstractMaterial* material = MaterialOf(list);
    return material && material->kind == ImageMaterialKind && !material->cachedPicture &&
           material->cacheResult != MaterialCacheResult && material->masks.IsEmpty() &&
           material->effects.Count() == 0;
}

bool PlainFullFrameLayer(const LayerPairQuery& query, std::int32_t index, RenderContext& context) {
    const TriangleList& list = *(*query.group)[std::size_t(index)];
    if (list.kind != TriangleList::LayerKind || list.mode != 0 || !MaterialOf(list) ||
        list.geometry.modelMatrices.empty() || (query.motionBlurActive && list.perInstance))
        return false;
    const AbstractMaterial& material = *MaterialOf(list);
    if (material.kind == WorldGridMaterialKind || !material.ContentBindsOwnPicture() ||
        !material.masks.IsEmpty() || material.effects.Count() != 0 || material.geometryWord != 0)
        return false;
    AbstractCompositor* compositor = context.services.CompositorForKind(list.kind);
    if (compositor != context.planarCompositor.get() || !compositor->TargetState(0).drawsInPlace)
        return false;
    const Canvas& target = *query.target;
    const float width = float(target.RequestedWidth()), height = float(target.RequestedHeight());
    const float postWidth = float(material.PostFilteredWidth()),
                postHeight = float(material.PostFilteredHeight());
    if (postWidth != width || postHeight != height ||
        IsTransformed(list, postWidth, postHeight, width, height))
        return false;
    const ListRange range{index, index};
    return !query.wantMultisample || DrawsOnWholePixels(query.pixelAspect, target, *query.group, range,
                                                        context, false, query.depthOfField);
}

} // namespace

bool PairsWithNext(const LayerPairQuery& query, RenderContext& context) {
    if (!query.target || !query.group || query.depthOfField || query.firstEnd != query.first ||
        query.secondEnd != query.first + 1 || std::size_t(query.secondEnd) >= query.group->size())
        return false;
    return PlainFullFrameLayer(query, query.first, context) &&
           PlainFullFrameLayer(query, query.first + 1, context);
}

bool DrawLayerPair(const CanvasPtr& target, const TriangleList& lower, const TriangleList& upper,
                   const CanvasPtr& lowerPicture, RenderContext& context, int downsample, float aspect,
                   bool overwrite, bool mayLeave) {
    PingPong& pingPong = *context.pingPong;
    const Canvas& upperPicture = *pingPong.Source();
    if (!lowerPicture || lowerPicture->RenderedWidth() != upperPicture.RenderedWidth() ||
        lowerPicture->RenderedHeight() != upperPicture.RenderedHeight())
        return false;
    AbstractCompositor& compositor = *context.planarCompositor;
    ShaderManager& shaders = *context.shaderManager;
    const std::uint32_t width = std::uint32_t(std::max(target->RequestedWidth(), 0));
    const std::uint32_t height = std::uint32_t(std::max(target->RequestedHeight(), 0));

    DrawLayerQuadIntoTarget(pingPong, 0, target, width, height, downsample, shaders,
                            KtShaderProgramTable::TextureRGBA, compositor, false, nullptr);
    // The pair's quad covers the used area whole; under a state where the draw would not simply
    // overwrite, the clear takes the used area too. A pair kept for the planes pass owes its plain
    // margin clear until it is drawn: a frame mixed into planes never is, and nothing reads it.
    const bool mayKeep = mayLeave && overwrite;
    const bool marginOwed = mayKeep && pingPong.ContentMayStandInForClear();
    const auto clearMargin = [&] {
        pingPong.Clear(shaders,
                       ClearArea::AroundUsed(std::int32_t(width), std::int32_t(height), downsample, false));
    };
    if (overwrite && !marginOwed)
        clearMargin();
    Canvas& drawn = *pingPong.Target();
    const Canvas& source = *pingPong.Source();
    float projection[16];
    SetOrthographicViewport(width, height, std::int32_t(drawn.RenderedWidth()),
                            std::int32_t(drawn.RenderedHeight()), aspect, projection);
    std::vector<float> lowerVertices, vertices;
    const bool whole = context.renderSettings->wholeFlatQuads;
    EmitPlanarVertices(lower, projection, drawn.RenderedWidth(), drawn.RenderedHeight(), true,
                       lowerPicture->MaxS(), lowerPicture->MaxT(), lowerVertices, whole);
    const int count = EmitPlanarVertices(upper, projection, drawn.RenderedWidth(), drawn.RenderedHeight(),
                                         true, source.MaxS(), source.MaxT(), vertices, whole);
    if (count != 0 && !lowerVertices.empty()) {
        drawn.SetDimensions(std::int32_t(width), std::int32_t(height), downsample);
        SetOrthographicViewport(width, height, std::int32_t(drawn.RenderedWidth()),
                                std::int32_t(drawn.RenderedHeight()), aspect, projection);
        float lowerFunction = 0.0f, upperFunction = 0.0f;
        PairDraw pair;
        EnvironmentOf(lowerVertices, lowerFunction, pair.lowerColour);
        EnvironmentOf(vertices, upperFunction, pair.upperColour);
        pair.lowerFunction = FunctionClass(lowerFunction);
        pair.upperFunction = FunctionClass(upperFunction);
        pair.lower = lowerPicture->Texture();
        pair.upper = source.Texture();
        pair.lowerStill = StillPicture(lower);
        pair.upperStill = StillPicture(upper);
        pair.count = count;
        pair.vertices = std::move(vertices);
        std::copy_n(projection, 16, pair.projection);
        pair.blend = !overwrite;
        if (!(mayKeep &&
              LeaveForPlanes(pair, drawn, width, height, aspect, context, downsample, marginOwed))) {
            if (marginOwed) {
                // The clear leaves its own viewport: the draw's is set again.
                clearMargin();
                SetOrthographicViewport(width, height, std::int32_t(drawn.RenderedWidth()),
                                        std::int32_t(drawn.RenderedHeight()), aspect, projection);
            }
            DrawPair(pair, context, drawn.Texture()->Target());
        }
    } else if (marginOwed) {
        clearMargin();
    }
    FinishLayerQuadDraw(pingPong, 0, compositor, target, false, nullptr, false);
    return true;
}

} // namespace oxel::glaro::lib
