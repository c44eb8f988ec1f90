/*
 * Draws the casters of a light view into alpha shadow maps and optionally softens them. RenderView
 * picks a caster camera, builds and clears the maps, then calls RenderCasters for texture A, where
 * coverage adds up; with softening, RenderSoftening has RenderCasters fill texture B with maxima
 * and uses that as the per-pixel radius of a two-direction blur of A. Maps are handled in batches
 * whose size follows from the GPU limits measured in the constructor, with one shader per batch
 * size. The methods share one frame buffer, the current shader and the ping-pong, which holds the
 * picture being composited. That picture must be set aside before a caster is rendered through the
 * ping-pong and put back afterwards.
 */
#include <caches/ResourceCacheManager.h>
#include <compositing/BatchScreenBox.h>
#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/RenderSettings.h>
#include <core/ShaderManager.h>
#include <core/TextureDraws.h>
#include <core/VertexStream.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <passes/shadows/AlphaShadowMapCache.h>
#include <passes/shadows/AlphaShadowMapRenderer.h>
#include <passes/shadows/ShadowPasses.h>
#include <passes/shadows/ShadowSoftening.h>
#include <records/LayerSurface.h>
#include <records/MaterialKind.h>
#include <text/FontRenderer.h>

#include <kcore/gl/ShaderSources.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// Both programs start with this text, so DrawPasses can set the same uniforms on either. `pass` is
// 0 or 1 and works as a factor in TapCoord: 0 steps along x, 1 along y. `colorMapDim` holds the
// size of one texel, such as 1/2048, not the size of the map.
const char* const BlurHead = "uniform sampler2D colorMap;\n"
                             "uniform vec4 maxBlurAmount;\n"
                             "uniform float pass, blurAmount, maxNumOfSamplesPerPass, passIndex;\n"
                             "uniform vec2 colorMapDim;\n"
                             "varying vec2 ex_TexCoord;\n";

// The texture coordinate `i` pixels along the run's direction, and whether it lies on the map.
const char* const TapFunction = "vec2 TapCoord(float i)\n"
                                "{\n"
                                "\treturn ex_TexCoord + vec2(i * (1.0 - pass), i * pass) * colorMapDim;\n"
                                "}\n"
                                "bool OnMap(vec2 c)\n"
                                "{\n"
                                "\treturn c.x >= 0.0 && c.x <= 1.0 && c.y >= 0.0 && c.y <= 1.0;\n"
                                "}\n";

// Writes the GLSL that blurs one channel over this draw's stretch of the window. Taps off the map
// are neither summed nor counted, so the borders do not darken. The mean is scaled by the
// stretch's share of the whole window: with sizes 6 and 4 samples per pass the stretches are
// -6..-2, -2..2 and 2..6, each worth 4/12, which add up to 1 under additive blending. With sizes 0
// the loop does not run, taps stays 0 and the guard keeps the division by zero out.
std::string BlurChannel(const char* channel) {
    const std::string c = channel;
    return "\tfor (float i = start." + c + "; i < end." + c +
           "; i += 1.0)\n"
           "\t{\n"
           "\t\tvec2 coord = TapCoord(i);\n"
           "\t\tif (OnMap(coord))\n"
           "\t\t{\n"
           "\t\t\tsum." +
           c + " += texture2D(colorMap, coord)." + c +
           ";\n"
           "\t\t\ttaps." +
           c + " += blurWeight." + c +
           ";\n"
           "\t\t}\n"
           "\t}\n"
           "\tif (taps." +
           c + " > 0.0 && taps." + c + " >= blurWeight." + c +
           ")\n"
           "\t\tresult." +
           c + " = (sum." + c + " / taps." + c + ") * ((end." + c + " - start." + c + ") / (sizes." + c +
           " * 2.0));\n";
}

// Even, at most 24 and not below 0: the planes one shadow-map draw may take when f fit.
std::int32_t MaximumFromFit(std::int32_t f) {
    // ShadowPlanesThatFit returns the first count that reaches a limit, so one less is the
    // greatest that fits. 9 gives 8, 8 gives 7 and then 6, and 30 is capped at 24. For 0 the
    // remainder of -1 is -1, which leads to -2 and is clamped to 0.
    std::int32_t m = f - 1;
    if (m % 2 != 0)
        m -= 1;
    return std::clamp(m, 0, 24);
}

} // namespace

// Builds the program that spreads the blur term to the pixels it reaches. A tap replaces a
// channel's value only if it is larger and its own radius covers the distance: with maxBlurAmount
// 16 and blurAmount 1, a tap of 0.5 has radius 4 and counts up to 4 pixels away. The search reach
// is taken from the widest channel, here 8, and the pixel's own value is the starting maximum, so
// a draw with an empty stretch still writes that value.
std::string PropagateBlurTermFragmentSource() {
    std::string text =
        std::string(BlurHead) + TapFunction +
        "void main()\n"
        "{\n"
        "\tvec4 maxima = texture2D(colorMap, ex_TexCoord);\n"
        "\tvec4 sizes = maxBlurAmount * blurAmount * 0.5;\n"
        "\tfloat reach = max(max(sizes.r, sizes.g), max(sizes.b, sizes.a));\n"
        "\tfloat start = clamp(-reach + maxNumOfSamplesPerPass * passIndex, -reach, reach);\n"
        "\tfloat end = clamp(-reach + maxNumOfSamplesPerPass * (passIndex + 1.0), -reach, reach);\n"
        "\tfor (float i = start; i < end; i += 1.0)\n"
        "\t{\n"
        "\t\tvec2 coord = TapCoord(i);\n"
        "\t\tif (OnMap(coord))\n"
        "\t\t{\n"
        "\t\t\tvec4 tap = texture2D(colorMap, coord);\n"
        "\t\t\tvec4 own = tap * maxBlurAmount * blurAmount * 0.5;\n";
    // The channels are tested one by one because each carries its own map with its own radius; a
    // tap may raise one channel and leave the others.
    for (const char* c : {"r", "g", "b", "a"})
        text += std::string("\t\t\tif (tap.") + c + " > maxima." + c + " && abs(i) <= own." + c +
                " + 0.5)\n\t\t\t\tmaxima." + c + " = tap." + c + ";\n";
    text += "\t\t}\n"
            "\t}\n"
            "\tgl_FragColor = maxima;\n"
            "}\n";
    return text;
}

// Builds the program that blurs coverage with a radius read per pixel and per channel from
// blurMap. With maxBlurAmount 16, blurAmount 1 and a blur term of 0.5 the window runs from -4 to
// 4. passIndex selects the stretch of maxNumOfSamplesPerPass taps one draw covers; stretches
// beyond the window are clamped to nothing and add 0.
std::string ShadowBlurFragmentSource() {
    std::string text =
        std::string(BlurHead) +
        "uniform sampler2D blurMap;\n"
        "uniform vec4 blurWeight;\n"
        "uniform vec2 blurMapDim;\n" +
        TapFunction +
        "void main()\n"
        "{\n"
        "\tvec4 sizes = maxBlurAmount * texture2D(blurMap, ex_TexCoord) * blurAmount * 0.5;\n"
        "\tvec4 start = clamp(-sizes + maxNumOfSamplesPerPass * passIndex, -sizes, sizes);\n"
        "\tvec4 end = clamp(-sizes + maxNumOfSamplesPerPass * (passIndex + 1.0), -sizes, sizes);\n"
        "\tvec4 sum = vec4(0.0);\n"
        "\tvec4 taps = vec4(0.0);\n"
        "\tvec4 result = vec4(0.0);\n";
    // Each channel gets its own loop, since start and end differ between channels at the same
    // pixel.
    for (const char* c : {"r", "g", "b", "a"})
        text += BlurChannel(c);
    text += "\tgl_FragColor = result;\n"
            "}\n";
    return text;
}

// Counts upwards until the shader's estimated needs, plus a reserve, reach one of the GPU limits.
// The result is the first count that no longer fits, not the last that does, and MaximumFromFit
// relies on that.
std::int32_t ShadowPlanesThatFit(const AbstractAlphaShadowMapShader& s) {
    const GpuLimits& limits = s.Limits();
    std::int32_t n = 0;
    if (s.VaryingFloats(0) + 3 >= limits.varyingFloats)
        return n;
    // Four planes share one draw buffer, so with 8 draw buffers the loop ends at 29 at the latest,
    // where ceil(29 / 4) is 8. That test also guarantees an end if the other needs do not grow
    // with n.
    for (;;) {
        if (s.FragmentUniformComponents(n) + 9 * n + 48 >= limits.fragmentUniformComponents ||
            s.VertexUniformComponents(n) + 32 >= limits.vertexUniformComponents ||
            s.TextureUnits(n) >= limits.textureUnits ||
            std::int32_t(std::ceil(float(n) * 0.25f)) >= limits.drawBuffers)
            return n;
        ++n;
        if (s.VaryingFloats(n) + 3 >= limits.varyingFloats)
            return n;
    }
}

// Reads the limits of the GPU and hands them on; the other constructor takes them as an argument,
// so a renderer can be built for chosen limits.
AlphaShadowMapRenderer::AlphaShadowMapRenderer() : AlphaShadowMapRenderer(GpuLimits::Read()) {}

// Compiles and links programs at once, so a GL context must be current on the calling thread.
AlphaShadowMapRenderer::AlphaShadowMapRenderer(const GpuLimits& limits) {
    frameBuffer_ = std::make_shared<KtFrameBuffer>();
    BuildTables(limits);
    BuildPrograms();
}

// Fills four tables in step, for pictures and text, each in a sum and a maximum form. Index 0 is
// the shader for one map and index k the one for 2k maps: 1, 2, 4, 6 and so on. SelectShader
// computes its index from this layout, so the order and the step of 2 must not change on one side
// alone.
void AlphaShadowMapRenderer::BuildTables(const GpuLimits& limits) {
    for (auto* table : {&textSum_, &textMax_})
        table->reserve(24);
    for (auto* table : {&assetSum_, &assetMax_})
        table->reserve(24);
    const auto append = [&](std::int32_t lights) {
        assetSum_.push_back(std::make_shared<AlphaShadowMapAssetShader>(lights, 0, limits));
        textSum_.push_back(std::make_shared<AlphaShadowMapTextShader>(lights, 0, limits));
        assetMax_.push_back(std::make_shared<AlphaShadowMapAssetShader>(lights, 1, limits));
        textMax_.push_back(std::make_shared<AlphaShadowMapTextShader>(lights, 1, limits));
    };
    // The one-map shaders come first because the fit is measured on them. They exist even if the
    // limits leave maximumLights_ at 0, so a batch of one map can always find a shader.
    append(1);
    // The smaller of the two fits counts, because the same batch of maps is drawn with both the
    // picture and the text shader.
    const std::int32_t fit =
        std::min(ShadowPlanesThatFit(*assetSum_.front()), ShadowPlanesThatFit(*textSum_.front()));
    maximumLights_ = MaximumFromFit(fit);
    for (std::int32_t lights = 2; lights <= maximumLights_; lights += 2)
        append(lights);
}

// Builds the blur and the propagate program and looks up their uniforms once, so the passes do no
// lookups by name. The propagate program declares no blurMap or blurWeight, so those two locations
// are left out for it.
void AlphaShadowMapRenderer::BuildPrograms() {
    const bool log = LogShaders;
    const GlApi& gl = Gl();
    const auto build = [&](const std::string& fragment) {
        auto program = std::make_shared<KtShaderProgram>(kcore::glsl::TexCoordVertexShader, fragment, log);
        // Attribute locations take effect only at the next link, so they are bound before Link.
        program->BindAttribLocation(0, "in_Position");
        program->BindAttribLocation(8, "in_TexCoord");
        program->Link(log);
        gl.UseProgram(program->Id());
        return program;
    };
    blurProgram_ = build(ShadowBlurFragmentSource());
    BlurUniforms& blur = blurUniforms_;
    blur.clipEyeMatrix = blurProgram_->GetUniformLocation("clipEyeMatrix");
    blur.colorMap = blurProgram_->GetUniformLocation("colorMap");
    blur.blurMap = blurProgram_->GetUniformLocation("blurMap");
    blur.pass = blurProgram_->GetUniformLocation("pass");
    blur.colorMapDim = blurProgram_->GetUniformLocation("colorMapDim");
    blur.blurAmount = blurProgram_->GetUniformLocation("blurAmount");
    blur.maxBlurAmount = blurProgram_->GetUniformLocation("maxBlurAmount");
    blur.maxNumOfSamplesPerPass = blurProgram_->GetUniformLocation("maxNumOfSamplesPerPass");
    blur.passIndex = blurProgram_->GetUniformLocation("passIndex");
    blur.blurWeight = blurProgram_->GetUniformLocation("blurWeight");
    gl.UseProgram(0);

    if (log)
        std::cout << " AlphaShadowMapRenderer-PropagateBlurTerm Log " << std::endl;
    propagateProgram_ = build(PropagateBlurTermFragmentSource());
    BlurUniforms& propagate = propagateUniforms_;
    propagate.clipEyeMatrix = propagateProgram_->GetUniformLocation("clipEyeMatrix");
    propagate.colorMap = propagateProgram_->GetUniformLocation("colorMap");
    propagate.pass = propagateProgram_->GetUniformLocation("pass");
    propagate.colorMapDim = propagateProgram_->GetUniformLocation("colorMapDim");
    propagate.blurAmount = propagateProgram_->GetUniformLocation("blurAmount");
    propagate.maxBlurAmount = propagateProgram_->GetUniformLocation("maxBlurAmount");
    propagate.maxNumOfSamplesPerPass = propagateProgram_->GetUniformLocation("maxNumOfSamplesPerPass");
    propagate.passIndex = propagateProgram_->GetUniformLocation("passIndex");
    gl.UseProgram(0);
    if (log)
        std::cout << " End AlphaShadowMapRenderer Log " << std::endl;
    gl.Flush();
}

const AbstractAlphaShadowMapShaderPtr& AlphaShadowMapRenderer::SelectShader(std::int32_t maps, bool maxMode,
                                                                            std::int32_t casterKind) {
    // Rounds up to the table index: 1 map gives 0, 2 give 1, and 3 give 2, the shader for 4 maps.
    // A batch larger than the tables hold makes at() throw.
    const std::int32_t key = maps < 2 ? 0 : std::int32_t(std::ceil(float(maps) * 0.5f));
    AbstractAlphaShadowMapShaderPtr chosen;
    if (casterKind == 8)
        chosen = (maxMode ? textMax_ : textSum_).at(std::size_t(key));
    else
        chosen = (maxMode ? assetMax_ : assetSum_).at(std::size_t(key));
    // The members change only after the lookup has succeeded. currentShader_ also keeps the shader
    // alive for the pass, and RenderCasters reads it again for each caster it draws.
    currentKey_ = key;
    currentShader_ = std::move(chosen);
    return currentShader_;
}

// Makes the frame buffer, its targets, the viewport and the shader ready for maps first to last,
// both included. Returns the number of textures attached, which can be below the number of maps
// because maps share textures; EndPass needs that number to detach them again.
std::int32_t AlphaShadowMapRenderer::BeginPass(ShaderManager& manager, std::int32_t blendMode,
                                               AbstractAlphaShadowMapShader& shader, const Camera& camera,
                                               const AlphaShadowMapList& maps, std::int32_t first,
                                               std::int32_t last) {
    const GlApi& gl = Gl();
    frameBuffer_->Bind();
    // Mode 1 writes to the B textures, every other mode to the A textures.
    const std::int32_t count = AttachMapTextures(blendMode == 1 ? 1 : 0, maps, first, last);
    gl.Viewport(0, 0, GLsizei(camera.imagePlaneWidth), GLsizei(camera.imagePlaneHeight));
    shader.Apply(manager, camera, maps, first, last);
    return count;
}

// Mode 0 adds casters up. Mode 1 keeps the recorded blend state and changes only the equation, as
// GL_MAX ignores the blend factors. For other modes no value is returned and the blending stays as
// it is.
std::optional<GlBlend> AlphaShadowMapRenderer::PassBlend(std::int32_t blendMode) {
    if (blendMode == 0)
        return GlBlend::Of(GL_ONE, GL_ONE);
    if (blendMode == 1)
        return GlStateRecord::Blending().blend.WithEquation(GL_MAX);
    return std::nullopt;
}

// Collects one texture per map, repeats included; AttachShadowMapTargets drops the repeats.
std::int32_t AlphaShadowMapRenderer::AttachMapTextures(std::int32_t selector, const AlphaShadowMapList& maps,
                                                       std::int32_t first, std::int32_t last) {
    std::vector<KtTexturePtr> textures;
    for (std::int32_t i = first; i <= last; ++i) {
        const AlphaShadowMap& map = *maps.at(std::size_t(i));
        textures.push_back(selector == 1 ? map.textureB : map.textureA);
    }
    return AttachShadowMapTargets(*frameBuffer_, textures);
}

// Returns the index of the last list in the run, not one past it. Lists belong to the run while
// they share the first one's surface and cast shadows; the first itself is not tested. From start
// 2 with four matching lists the result is 5, or 4 with a batchLimit of 2. A limit of 0 or less
// gives start itself.
std::size_t AlphaShadowMapRenderer::FindRunEnd(const TriangleListList& group, std::size_t start,
                                               std::int32_t batchLimit) {
    const TriangleList& first = *group[start];
    std::size_t length = 1;
    while (start + length < group.Count()) {
        const TriangleList& next = *group[start + length];
        if (next.surface != first.surface || !next.properties || !next.properties->castShadows)
            break;
        ++length;
    }
    return start + std::min(std::size_t(std::max(batchLimit, 0)), length - 1);
}

void AlphaShadowMapRenderer::DrawRun(const TriangleList& caster, std::int32_t opacityLocation,
                                     RenderContext& context, const float* vertices, std::int32_t count) {
    // A caster without a texture environment counts as fully opaque.
    Gl().Uniform1f(opacityLocation, caster.textureEnv ? caster.textureEnv->color[3] : 1.0f);
    DrawVertices(context.services.StreamBuffer().get(), UnlitLayerLayout(), vertices, count);
}

// Undoes BeginPass. The maps must be detached before they are read as textures, and the draw
// buffer is part of the frame buffer's state, so it goes back to a single target while the frame
// buffer is still bound.
void AlphaShadowMapRenderer::EndPass(ShaderManager& manager, std::int32_t count) {
    const GlApi& gl = Gl();
    manager.ReleaseProgram();
    for (std::int32_t i = 0; i < std::min(count, 16); ++i) {
        const std::uint32_t attachment = GL_COLOR_ATTACHMENT0_EXT + std::uint32_t(i);
        if (frameBuffer_->TextureAt(attachment))
            frameBuffer_->DetachTexture(attachment);
    }
    gl.DrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

// Clears texture mapIndex of the maps first to last, both included. The caller must have bound
// frameBuffer, and it stays bound. Each texture is attached alone to the first slot and taken off
// again, so no attachments are left behind.
void ClearShadowMapTextures(KtFrameBuffer& frameBuffer, ShaderManager&, std::int32_t mapIndex,
                            const ShadowMapTextureList& maps, std::int32_t first, std::int32_t last) {
    std::vector<std::uint32_t> done;
    if (last >= first)
        done.reserve(std::size_t(last - first + 1));
    // A clear rather than a drawn rectangle: the same transparent black, unaffected by the blending a
    // maximum pass leaves on, and far cheaper on maps of 2048 x 2048.
    const GlApi& gl = Gl();
    for (std::int32_t i = first; i <= last; ++i) {
        // Several maps can live in the channels of one texture; the list of names keeps it from
        // being cleared again for each of them.
        const KtTexturePtr& texture = maps.at(std::size_t(i)).at(std::size_t(mapIndex));
        if (std::find(done.begin(), done.end(), texture->Id()) != done.end())
            continue;
        done.push_back(texture->Id());
        frameBuffer.AttachTexture(texture, GL_COLOR_ATTACHMENT0_EXT);
        gl.DrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        ClearToTransparent(PixelRect{0, 0, std::int32_t(texture->Width()), std::int32_t(texture->Height())});
        frameBuffer.DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    }
}

// Attaches each distinct texture once, in order of first appearance, and opens a draw buffer for
// each. Names 5, 5, 5, 5, 9 take slots 0 and 1 and return 2. The frame buffer must be bound. If
// the slots run out it throws, and the textures attached up to then stay attached.
std::int32_t AttachShadowMapTargets(KtFrameBuffer& frameBuffer, const std::vector<KtTexturePtr>& textures) {
    std::int32_t n = 0;
    for (const KtTexturePtr& texture : textures) {
        bool attached = false;
        for (std::int32_t j = 0; j < n && !attached; ++j) {
            const KtTexturePtr at = frameBuffer.TextureAt(GL_COLOR_ATTACHMENT0_EXT + std::uint32_t(j));
            attached = at && at->Id() == texture->Id();
        }
        if (attached)
            continue;
        if (n == KtFrameBuffer::SlotCount - 2)
            throw std::out_of_range("More shadow map targets than colour attachments");
        frameBuffer.AttachTexture(texture, GL_COLOR_ATTACHMENT0_EXT + std::uint32_t(n));
        ++n;
    }
    std::vector<GLenum> buffers;
    // Draw buffer j is mapped to attachment j, so a shader's output number equals the position of
    // the texture among the distinct ones.
    for (std::int32_t j = 0; j < n; ++j)
        buffers.push_back(GL_COLOR_ATTACHMENT0_EXT + GLenum(j));
    Gl().DrawBuffers(n, buffers.data());
    return n;
}

// The same for one texture of each map: mapIndex picks the entry, first and last are both
// included, and an index out of range throws.
std::int32_t AttachShadowMapTargets(KtFrameBuffer& frameBuffer, std::int32_t mapIndex,
                                    const ShadowMapTextureList& maps, std::int32_t first, std::int32_t last) {
    std::vector<KtTexturePtr> textures;
    for (std::int32_t i = first; i <= last; ++i)
        textures.push_back(maps.at(std::size_t(i)).at(std::size_t(mapIndex)));
    return AttachShadowMapTargets(frameBuffer, textures);
}

// The shadow pass of one light view: the caster camera, the maps, the caster batches and the
// softening passes.
using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using LightType = oxel::project::LightLayer::LightType;

namespace {

// 90 degrees, the field of view of one cube face, used for point lights and for cones from
// WideCone on.
constexpr float HalfPi = 1.5707963267948966f;
// 30 degrees: from this cone on a light is seen through the cube faces.
constexpr float WideCone = 0.5235988f;
// 179 degrees: the widest spot caster camera.
constexpr float WidestSpot = 3.1241393f;

const float NoColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// Copies the whole of `source` over `target` (both textures, the target's size) through the
// framebuffer, which is left unbound with nothing attached.
void CopyWhole(const KtTexturePtr& target, const KtTexturePtr& source, const KtFrameBufferPtr& frameBuffer,
               ShaderManager& shaders) {
    CopyTextureThroughProgram(target->Width(), target->Height(), target, source, frameBuffer, shaders,
                              KtShaderProgramTable::TextureRGBA, NoColour, false);
}

// The ping-pong's picture while the shadow pass renders caster materials through it: a copy of the
// source texture and the source canvas as it was, put back afterwards.
class SavedPicture {
public:
    // Must run before the first caster is rendered through the ping-pong, and with no shadow pass
    // open, since the copy goes through the same frame buffer. The context is held by reference
    // and has to outlive this object. Nothing is restored on destruction: Restore has to be
    // called.
    SavedPicture(RenderContext& context, const KtFrameBufferPtr& frameBuffer)
        : renderer_(context), frameBuffer_(frameBuffer) {
        PingPong& pingPong = *context.pingPong;
        // A copy of the canvas, not a shared pointer to it, because rendering casters may change
        // the sizes held by the original.
        record_ = std::make_shared<Canvas>(*pingPong.Source());
        // A canvas bound from outside is remembered by its pointer, so Restore can bind that same
        // object again.
        if (pingPong.HasBoundSource())
            bound_ = pingPong.Source();
        const KtTexturePtr& texture = record_->Texture();
        copy_ = context.resourceCaches->CreateTexture(texture->Width(), texture->Height(),
                                                      GlInternalFormatForBPC(pingPong.BitsPerChannel()), 0,
                                                      GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
        CopyWhole(copy_, texture, frameBuffer_, *context.shaderManager);
    }

    // The picture back in its texture, that texture the ping-pong's source again with its sizes,
    // and the ping-pong bound.
    void Restore() {
        PingPong& pingPong = *renderer_.pingPong;
        const KtTexturePtr& texture = record_->Texture();
        // The pixels go back first, while no ping-pong texture is attached for drawing; only then
        // is the ping-pong bound and its canvases put in order.
        CopyWhole(texture, copy_, frameBuffer_, *renderer_.shaderManager);
        pingPong.Bind();
        if (bound_) {
            *bound_ = *record_;
            pingPong.RebindSource(bound_);
        } else {
            pingPong.ReleaseBoundSource();
            // Rendering casters can leave the two canvases exchanged. If the saved texture now
            // sits on the target side, a swap makes it the source again, and then its recorded
            // sizes are written back.
            if (pingPong.CanvasA()->Texture() != texture && pingPong.Target()->Texture() == texture)
                pingPong.Swap();
            if (pingPong.CanvasA()->Texture() == texture)
                *pingPong.CanvasA() = *record_;
        }
        pingPong.Reattach();
    }

private:
    RenderContext& renderer_;
    KtFrameBufferPtr frameBuffer_;
    CanvasPtr record_;
    CanvasPtr bound_;
    KtTexturePtr copy_;
};

// The picture a caster is drawn with: its material's kept picture, else the material rendered into
// the ping-pong (whose framebuffer is left unbound).
CanvasPtr CasterPicture(RenderContext& context, const TriangleListVector& group, std::size_t index,
                        const CanvasPtr& sizeCanvas, std::int32_t width, std::int32_t height,
                        int downsample) {
    const TriangleList& list = *group[index];
    if (!list.surface)
        return nullptr;
    if (list.kind == TriangleList::LayerKind && list.surface->KeptPicture())
        return list.surface->KeptPicture();
    PingPong& pingPong = *context.pingPong;
    pingPong.Bind();
    sizeCanvas->SetDimensions(width, height, downsample);
    list.surface->DrawPicture(sizeCanvas, group, index, context, downsample);
    // The source is taken before ReleaseBoundSource, because drawing may have bound a canvas as
    // the source and the release would drop it. The returned pointer keeps the canvas alive.
    CanvasPtr picture = pingPong.Source();
    pingPong.Unbind();
    pingPong.ReleaseBoundSource();
    return picture;
}

// The text of a caster whose glyphs the font renderer can draw into the maps.
oxel::project::TextLayerPtr GlyphCaster(const TriangleList& list, const RenderContext& context) {
    if (!list.surface || list.surface->SurfaceKind() != TextMaterialKind || !context.fontRenderer)
        return nullptr;
    return list.surface->GlyphLayer();
}

// A full-map quad: 2-float positions and texture coordinates, 16-byte stride.
void DrawMapQuad(float w, float h) {
    const TexturedQuad strip{0, 0, w, h, 0, 0, 1, 1};
    DrawTexturedQuad(strip);
}

// The uniforms both pass drivers share, then `passes` quads with passIndex 0, 1, ...
void DrawPasses(const BlurUniforms& u, std::int32_t pass, std::uint32_t unit, const KtTexture& sizeSource,
                float softening, const float maxBlurAmount[4], float passes, float samplesPerPass) {
    const GlApi& gl = Gl();
    const std::int32_t w = sizeSource.Width();
    const std::int32_t h = sizeSource.Height();
    float projection[16];
    SetOrthographicViewport(std::uint32_t(w), std::uint32_t(h), w, h, 1.0f, projection);
    gl.UniformMatrix4fv(u.clipEyeMatrix, 1, GL_FALSE, projection);
    gl.Uniform1i(u.colorMap, GLint(unit - GL_TEXTURE0));
    gl.Uniform1f(u.pass, float(pass));
    gl.Uniform2f(u.colorMapDim, 1.0f / float(w), 1.0f / float(h));
    gl.Uniform1f(u.blurAmount, softening);
    gl.Uniform4fv(u.maxBlurAmount, 1, maxBlurAmount);
    gl.Uniform1f(u.maxNumOfSamplesPerPass, samplesPerPass);
    // Each quad handles one stretch of samplesPerPass taps, which keeps the loops in the shader
    // short; the flush between quads hands the work over in pieces. With passes 0 nothing is drawn
    // and the target keeps what it held.
    for (std::int32_t i = 0; float(i) < passes; ++i) {
        if (i > 0)
            gl.Flush();
        gl.Uniform1f(u.passIndex, float(i));
        DrawMapQuad(float(w), float(h));
    }
}

// The distinct texture-A pairs of the maps: the index of the first map of each.
std::vector<unsigned> FirstOfEachPair(const AlphaShadowMapList& maps) {
    // Only the A textures are compared, so maps that share an A texture must share the B texture
    // too. Names 7, 7, 7, 7, 9 give the indices 0 and 4.
    std::vector<unsigned> kept;
    std::vector<GLuint> names;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const GLuint name = maps[i]->textureA->Id();
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
            kept.push_back(unsigned(i));
        }
    }
    return kept;
}

} // namespace

// A negative maximumMapsPerBatch_ means no limit of its own; other values are clamped to 1 up to
// what the GPU allows. The result is 1, 2 or a multiple of four: 10 becomes 8, 7 becomes 4, 3
// becomes 2. So no batch starts inside one group of four maps and runs on into the next.
std::int32_t AlphaShadowMapRenderer::MapsPerBatch() const {
    const std::int32_t most = std::max(maximumLights_, 1);
    std::int32_t k = maximumMapsPerBatch_ < 0 ? most : std::clamp(maximumMapsPerBatch_, 1, most);
    if (k >= 4)
        k -= k % 4;
    else if (k == 3)
        k = 2;
    return k;
}

// Clears one texture of each pair, A for selector 0 and B for 1. The whole list is built because
// first and last index into all maps. The frame buffer is left bound for the caller to unbind.
void AlphaShadowMapRenderer::InitialiseBatchTexture(RenderContext& context, std::int32_t selector,
                                                    const AlphaShadowMapList& maps, std::int32_t first,
                                                    std::int32_t last) {
    ShadowMapTextureList textures;
    textures.reserve(maps.size());
    for (const AlphaShadowMapPtr& map : maps)
        textures.push_back({map->textureA, map->textureB});
    frameBuffer_->Bind();
    ClearShadowMapTextures(*frameBuffer_, *context.shaderManager, selector, textures, first, last);
}

// On an early return, for want of a camera, casters or a fitting caster camera, maps and GL state
// are left as they were. Once the ping-pong has been detached, each later way out binds it again.
void AlphaShadowMapRenderer::RenderView(bool keepAll, RenderContext& context, int downsample, float time,
                                        const kcore::KtID&, LightType lightType, float softening,
                                        float coneAngle, const CameraPtr& viewCamera, std::int32_t view,
                                        PrimitiveTree& tree, std::int32_t mapWidth, std::int32_t mapHeight,
                                        AlphaShadowMapList& maps) {
    if (!viewCamera || !viewCamera->frustum)
        return;
    CasterGroups groups;
    CollectCasterGroups(tree, viewCamera, true, keepAll, RenderPassType::ShadowCasters, groups);
    if (!AnyCaster(groups))
        return;
    const KtMatrix44_32f& lightView = viewCamera->frustum->EyeMatrixView();
    CameraPtr caster;
    // The cone is tested whatever the type, so a directional light gets the orthographic camera
    // only with a cone below 30 degrees. For spots coneAngle is half the opening, hence the
    // doubling: 20 degrees give a field of 40.
    if (lightType == LightType::Point || coneAngle >= WideCone)
        caster = CreatePerspectiveCasterCamera(lightView, mapWidth, mapHeight, groups, HalfPi);
    else if (lightType == LightType::Spot)
        caster = CreatePerspectiveCasterCamera(lightView, mapWidth, mapHeight, groups,
                                               std::min(2.0f * coneAngle, WidestSpot));
    else if (lightType == LightType::Directional)
        caster = CreateOrthographicCasterCamera(lightView, mapWidth, mapHeight, groups);
    if (!caster)
        return;

    const GlApi& gl = Gl();
    PingPong& pingPong = *context.pingPong;
    // The ping-pong lets go of the frame buffer binding before the maps are built and cleared
    // through this renderer's own one.
    pingPong.Detach();
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    BuildAlphaShadowMaps(*context.resourceCaches, caster, view, groups, mapWidth, mapHeight, maps);
    if (maps.empty()) {
        pingPong.Bind();
        return;
    }

    const std::int32_t n = std::int32_t(maps.size());
    const std::int32_t perBatch = MapsPerBatch();
    // All batches are cleared before any is drawn. With two maps per batch, two batches can share
    // a texture, and a clear between them would wipe what the first had drawn.
    for (std::int32_t b = 0, batches = AlphaShadowMapCache::BatchCount(n, perBatch); b < batches; ++b) {
        const std::int32_t first = b * perBatch;
        const std::int32_t last = std::min((b + 1) * perBatch - 1, n - 1);
        InitialiseBatchTexture(context, 0, maps, first, last);
        InitialiseBatchTexture(context, 1, maps, first, last);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    gl.Flush();
    pingPong.Bind();

    // The first call adds coverage into the A textures. Softening needs that result, so it comes
    // second, and it fills the B textures itself.
    RenderCasters(context, mapWidth, mapHeight, downsample, time, caster, groups, 0, maps);
    if (softening > 0.0f) {
        RenderSoftening(context, mapWidth, mapHeight, downsample, time, caster, groups, maps, softening);
        gl.Flush();
    }
}

// Draws each caster into each batch of maps. Mode 0 adds into A, mode 1 keeps the maximum in B. A
// batch can be split over several passes, as pictures that are not kept need the ping-pong in
// between; neither sums nor maxima depend on where the passes are cut, and the maps are not
// cleared here.
void AlphaShadowMapRenderer::RenderCasters(RenderContext& context, std::int32_t width, std::int32_t height,
                                           int downsample, float, const CameraPtr& casterCamera,
                                           const CasterGroups& groups, std::int32_t mode,
                                           AlphaShadowMapList& maps) {
    const GlApi& gl = Gl();
    PingPong& pingPong = *context.pingPong;
    ShaderManager& shaders = *context.shaderManager;
    const std::int32_t n = std::int32_t(maps.size());
    if (n == 0 || !casterCamera || !AnyCaster(groups))
        return;
    const std::int32_t perBatch = MapsPerBatch();
    // Rendering a caster's material goes through the ping-pong: its picture is kept aside from the
    // first such caster on.
    pingPong.Detach();
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    std::optional<SavedPicture> saved;
    const auto sizeCanvas = std::make_shared<Canvas>(pingPong.Target()->Texture());
    // Level 3 is rendered as level 2.
    if (downsample == 3)
        downsample = 2;
    // The shared pointer keeps the buffer alive for as long as the raw pointer is used.
    const KtVertexBufferObjectPtr streamOwner = context.services.StreamBuffer();
    const KtVertexBufferObject* stream = streamOwner.get();
    const std::int32_t flushInterval = context.renderSettings ? context.renderSettings->batchLimit : 0;
    std::vector<float> vertices;

    // State of the open pass: whether there is one, the shader kind it was begun with, how many
    // textures EndPass must detach, and which picture is bound to unit 0.
    bool pending = false;
    std::int32_t pendingKind = 0;
    std::int32_t attachments = 0;
    GLuint boundName = 0;
    // The blending of the batch being drawn, given back when it ends, also when a caster's material
    // throws.
    std::optional<ScopedBlend> batchBlending;
    // Closes the open pass and does nothing if there is none, so it may be called at any point.
    // boundName goes back to 0 because unit 0 is unbound here; otherwise the next pass would skip
    // binding the same picture.
    const auto endBatch = [&] {
        if (!pending)
            return;
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        EndPass(shaders, attachments);
        batchBlending.reset();
        pending = false;
        boundName = 0;
    };
    // The picture being composited is given back also when a caster's material throws.
    const auto finish = [&] {
        endBatch();
        if (saved)
            saved->Restore();
        else
            pingPong.Bind();
    };
    try {
        for (std::int32_t b = 0, batches = AlphaShadowMapCache::BatchCount(n, perBatch); b < batches; ++b) {
            const std::int32_t first = b * perBatch;
            const std::int32_t last = std::min((b + 1) * perBatch - 1, n - 1);
            std::int32_t drawn = 0;
            for (const TriangleListVector& group : groups)
                for (std::size_t i = 0; i < group.size(); ++i) {
                    const TriangleListPtr& list = group[i];
                    if (!list || !CastsShadows(*list))
                        continue;
                    const oxel::project::TextLayerPtr text = GlyphCaster(*list, context);
                    const std::int32_t kind = text ? std::int32_t(TextMaterialKind) : 0;
                    // Text and pictures are drawn by different shaders.
                    if (pending && pendingKind != kind)
                        endBatch();
                    // Opens a pass only when something is about to be drawn, so a run of casters
                    // that yield no picture opens none. It must come after CasterPicture, which
                    // binds the ping-pong's own frame buffer.
                    const auto begin = [&] {
                        if (pending)
                            return;
                        AbstractAlphaShadowMapShader& shader =
                            *SelectShader(last - first + 1, mode == 1, kind);
                        attachments = BeginPass(shaders, mode, shader, *casterCamera, maps, first, last);
                        if (const std::optional<GlBlend> blend = PassBlend(mode))
                            batchBlending.emplace(*blend);
                        pending = true;
                        pendingKind = kind;
                    };
                    if (text) {
                        begin();
                        // The cast holds because a pass with this kind takes its shader from the
                        // text tables, and a change of kind has ended any picture pass above.
                        auto& glyphs = static_cast<AlphaShadowMapTextShader&>(*currentShader_);
                        gl.Uniform1f(glyphs.opacityAmountLocation,
                                     list->textureEnv ? list->textureEnv->color[3] : 1.0f);
                        const KtMatrix44_32f model = list->geometry.modelMatrices.empty()
                                                         ? KtMatrix44_32f()
                                                         : list->geometry.modelMatrices.front();
                        context.fontRenderer->DrawTextLayer(streamOwner, glyphs.cursorMatrixLocation,
                                                            glyphs.fontFillColorLocation,
                                                            TextOffsetMatrix(*text), model, text);
                        // The flush comes after flushInterval + 1 draws: with 2, after the third.
                        // With no settings the interval is 0 and each draw is flushed.
                        if (++drawn > flushInterval) {
                            gl.Flush();
                            drawn = 0;
                        }
                        continue;
                    }
                    // This must be the same condition as in CasterPicture. If the two differed, a
                    // material could be rendered while a shadow pass is still open.
                    const bool kept = list->kind == TriangleList::LayerKind && list->surface &&
                                      list->surface->KeptPicture();
                    if (!kept)
                        endBatch();
                    // Saved once per call, before the first material is rendered. Later casters
                    // overwrite the ping-pong freely, and finish puts the picture back.
                    if (!kept && !saved)
                        saved.emplace(context, frameBuffer_);
                    const CanvasPtr picture =
                        CasterPicture(context, group, i, sizeCanvas, width, height, downsample);
                    if (!picture || !picture->Texture())
                        continue;
                    begin();
                    const KtTexturePtr texture = picture->Texture();
                    // Neighbouring casters with the same picture keep the binding.
                    if (texture->Id() != boundName) {
                        gl.ActiveTexture(GL_TEXTURE0);
                        gl.BindTexture(GL_TEXTURE_2D, texture->Id());
                        boundName = texture->Id();
                    }
                    // The texture can be larger than the picture rendered into it, so the shader
                    // gets both sizes, and MaxS and MaxT go into the vertices for the same reason.
                    const float mapSize[2] = {float(texture->Width()), float(texture->Height())};
                    const float contentSize[2] = {float(picture->RenderedWidth()),
                                                  float(picture->RenderedHeight())};
                    currentShader_->SetTextureUniforms(mapSize, contentSize);
                    vertices.clear();
                    const std::int32_t count =
                        AppendCasterVertices(*list, picture->MaxS(), picture->MaxT(), vertices);
                    if (count > 0)
                        DrawVertices(stream, UnlitLayerLayout(), vertices.data(), count);
                    if (++drawn > flushInterval) {
                        gl.Flush();
                        drawn = 0;
                    }
                }
            gl.Flush();
            // The next batch has other targets and may need another shader, so no pass may stay
            // open across batches.
            endBatch();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Spreads the blur term in one direction; propagateProgram_ must be in use. Each draw sees only
// its stretch of taps, and GL_MAX blending keeps the largest value found by any of them. The
// blending is given back before the flush.
void AlphaShadowMapRenderer::DrawPropagatePasses(std::int32_t pass, std::uint32_t unit,
                                                 const KtTexture& sizeSource, float softening,
                                                 const float maxBlurAmount[4], float passes) {
    {
        const ScopedBlend widest(GlBlend::Of(GL_ONE, GL_ONE, GL_MAX));
        DrawPasses(propagateUniforms_, pass, unit, sizeSource, softening, maxBlurAmount, passes,
                   samplesPerPass_);
    }
    Gl().Flush();
}

// Blurs coverage in one direction; blurProgram_ must be in use and blurTerm bound to blurUnit,
// since only the uniforms are set here. The draws are added up because each one yields just its
// stretch's share of the mean.
void AlphaShadowMapRenderer::DrawBlurPasses(std::int32_t pass, std::uint32_t colorUnit,
                                            const KtTexture& sizeSource, std::uint32_t blurUnit,
                                            const float blurWeight[4], float softening,
                                            const float maxBlurAmount[4], float passes) {
    const GlApi& gl = Gl();
    gl.Uniform1i(blurUniforms_.blurMap, GLint(blurUnit - GL_TEXTURE0));
    gl.Uniform4fv(blurUniforms_.blurWeight, 1, blurWeight);
    {
        const ScopedBlend accumulate(GlBlend::Of(GL_ONE, GL_ONE));
        DrawPasses(blurUniforms_, pass, colorUnit, sizeSource, softening, maxBlurAmount, passes,
                   samplesPerPass_);
    }
    gl.Flush();
}

// Expects the A textures to hold the coverage of an earlier mode 0 run. Fills the B textures with
// the maxima, then works through each texture pair once, so the maps in its four channels are
// softened together.
void AlphaShadowMapRenderer::RenderSoftening(RenderContext& context, std::int32_t width, std::int32_t height,
                                             int downsample, float time, const CameraPtr& casterCamera,
                                             const CasterGroups& groups, AlphaShadowMapList& maps,
                                             float softening) {
    const GlApi& gl = Gl();
    ShaderManager& shaders = *context.shaderManager;
    RenderCasters(context, width, height, downsample, time, casterCamera, groups, 1, maps);
    gl.Flush();
    const std::vector<unsigned> pairs = FirstOfEachPair(maps);
    PingPong& pingPong = *context.pingPong;
    pingPong.Detach();
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);

    // Each pass reads one texture and writes another: a scratch copy stands between them.
    KtTexturePtr scratch;
    // One scratch texture serves all pairs, as each run begins by overwriting its target. It has
    // the size of the maps, which CopyWhole requires.
    if (!pairs.empty())
        scratch = context.resourceCaches->CreateTexture(width, height, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                                        nullptr, 1);
    for (const unsigned index : pairs) {
        const AlphaShadowMap& map = *maps[index];
        float distances[4];
        // One distance for each channel, that is for each map in the pair; the counts derived from
        // them decide how many draws each direction takes.
        ComputeSofteningDistances(maps, index, distances);
        const SofteningPasses counts = SofteningPassCounts(distances, softening);
        const float passes = float(counts.passes);
        const KtTexturePtr& blurTerm = map.textureB;
        const KtTexturePtr& coverage = map.textureA;

        // One run of passes: `from` copied into `to`, then the program's passes over `to` reading `from`.
        const auto run = [&](const KtTexturePtr& to, const KtTexturePtr& from,
                             const KtShaderProgramPtr& program, std::int32_t pass, bool blur,
                             const float weights[4]) {
            // The copy gives the draws a starting value to blend with. Where the number of passes
            // is 0 the target is simply a copy, so the result still travels to scratch and back.
            CopyWhole(to, from, frameBuffer_, shaders);
            frameBuffer_->Bind();
            frameBuffer_->AttachTexture(to, GL_COLOR_ATTACHMENT0_EXT);
            gl.DrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
            // The blur term is needed on unit 1 only by the blur program. Unit 0 is made active
            // after it and is also the unit left active at the end.
            if (blur) {
                gl.ActiveTexture(GL_TEXTURE1);
                gl.BindTexture(GL_TEXTURE_2D, blurTerm->Id());
            }
            gl.ActiveTexture(GL_TEXTURE0);
            gl.BindTexture(GL_TEXTURE_2D, from->Id());
            shaders.UseProgram(program);
            if (blur)
                DrawBlurPasses(pass, GL_TEXTURE0, *from, GL_TEXTURE1, weights, softening,
                               counts.maxBlurAmount.data(), passes);
            else
                DrawPropagatePasses(pass, GL_TEXTURE0, *from, softening, counts.maxBlurAmount.data(), passes);
            shaders.Unbind();
            gl.ActiveTexture(GL_TEXTURE1);
            gl.BindTexture(GL_TEXTURE_2D, 0);
            gl.ActiveTexture(GL_TEXTURE0);
            gl.BindTexture(GL_TEXTURE_2D, 0);
            // `to` becomes the texture read by the next run, so it must not stay attached: reading
            // and writing the same texture at once gives undefined results.
            frameBuffer_->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
            gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        };
        float weights[4];
        // Turns each distance into a fraction of the channel's largest blur, 8 of 16 giving 0.5,
        // and avoids dividing by zero. The blur shader counts this weight per tap: eight taps of
        // 0.25 with weight 0.5 give 2 / 4 = 0.5.
        for (int c = 0; c < 4; ++c)
            weights[c] = counts.maxBlurAmount[std::size_t(c)] != 0.0f
                             ? distances[c] / counts.maxBlurAmount[std::size_t(c)]
                             : distances[c];
        // The blur term widened horizontally into the scratch texture, then vertically back.
        run(scratch, blurTerm, propagateProgram_, 0, false, weights);
        // Both directions of the blur term must be finished before the coverage runs, which read
        // it as their radius and leave it unchanged.
        run(blurTerm, scratch, propagateProgram_, 1, false, weights);
        // The coverage blurred by it the same way.
        run(scratch, coverage, blurProgram_, 0, true, weights);
        run(coverage, scratch, blurProgram_, 1, true, weights);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    pingPong.Bind();
    gl.Flush();
}

} // namespace oxel::glaro::lib
