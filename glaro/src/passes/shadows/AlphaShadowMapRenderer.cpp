#include <glaro/gl/GlApi.h>
#include <glaro/lib/AlphaShadowMapRenderer.h>
#include <glaro/lib/PingPong.h>
#include <glaro/lib/Renderer.h>
#include <glaro/lib/ShaderManager.h>
#include <glaro/lib/VertexStream.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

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

void LookUp(const KtShaderProgram& program, std::int32_t& location, const char* name) {
    location = program.GetUniformLocation(name);
}

// Even, at most 24 and not below 0: the planes one shadow-map draw may take when f fit.
std::int32_t MaximumFromFit(std::int32_t f) {
    std::int32_t m = f - 1;
    if (m % 2 != 0)
        m -= 1;
    return std::clamp(m, 0, 24);
}

} // namespace

std::string ShadowBlurVertexSource() {
    return "in vec4 in_Position;\n"
           "in vec2 in_TexCoord;\n"
           "varying vec2 ex_TexCoord;\n"
           "uniform mat4 clipEyeMatrix;\n"
           "void main()\n"
           "{\n"
           "\tex_TexCoord = in_TexCoord;\n"
           "\tgl_Position = clipEyeMatrix * in_Position;\n"
           "}\n";
}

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
    for (const char* c : {"r", "g", "b", "a"})
        text += std::string("\t\t\tif (tap.") + c + " > maxima." + c + " && abs(i) <= own." + c +
                " + 0.5)\n\t\t\t\tmaxima." + c + " = tap." + c + ";\n";
    text += "\t\t}\n"
            "\t}\n"
            "\tgl_FragColor = maxima;\n"
            "}\n";
    return text;
}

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
    for (const char* c : {"r", "g", "b", "a"})
        text += BlurChannel(c);
    text += "\tgl_FragColor = result;\n"
            "}\n";
    return text;
}

std::int32_t ShadowPlanesThatFit(const AbstractAlphaShadowMapShader& s) {
    const GpuLimits& limits = s.Limits();
    std::int32_t n = 0;
    if (s.VaryingFloats(0) + 3 >= limits.varyingFloats)
        return n;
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

AlphaShadowMapRenderer::AlphaShadowMapRenderer() : AlphaShadowMapRenderer(GpuLimits::Read()) {}

AlphaShadowMapRenderer::AlphaShadowMapRenderer(const GpuLimits& limits) {
    frameBuffer_ = std::make_shared<KtFrameBuffer>();
    BuildTables(limits);
    BuildPrograms();
}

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
    append(1);
    const std::int32_t fit =
        std::min(ShadowPlanesThatFit(*assetSum_.front()), ShadowPlanesThatFit(*textSum_.front()));
    maximumLights_ = MaximumFromFit(fit);
    for (std::int32_t lights = 2; lights <= maximumLights_; lights += 2)
        append(lights);
}

void AlphaShadowMapRenderer::BuildPrograms() {
    const bool log = LogShaders;
    const GlApi& gl = Gl();
    const auto build = [&](const std::string& fragment) {
        auto program = std::make_shared<KtShaderProgram>(ShadowBlurVertexSource(), fragment, log);
        program->BindAttribLocation(0, "in_Position");
        program->BindAttribLocation(8, "in_TexCoord");
        program->Link(log);
        gl.UseProgram(program->Id());
        return program;
    };
    blurProgram_ = build(ShadowBlurFragmentSource());
    BlurUniforms& blur = blurUniforms_;
    LookUp(*blurProgram_, blur.clipEyeMatrix, "clipEyeMatrix");
    LookUp(*blurProgram_, blur.colorMap, "colorMap");
    LookUp(*blurProgram_, blur.blurMap, "blurMap");
    LookUp(*blurProgram_, blur.pass, "pass");
    LookUp(*blurProgram_, blur.colorMapDim, "colorMapDim");
    LookUp(*blurProgram_, blur.blurAmount, "blurAmount");
    LookUp(*blurProgram_, blur.maxBlurAmount, "maxBlurAmount");
    LookUp(*blurProgram_, blur.maxNumOfSamplesPerPass, "maxNumOfSamplesPerPass");
    LookUp(*blurProgram_, blur.passIndex, "passIndex");
    LookUp(*blurProgram_, blur.blurWeight, "blurWeight");
    gl.UseProgram(0);

    if (log)
        std::cout << " AlphaShadowMapRenderer-PropagateBlurTerm Log " << std::endl;
    propagateProgram_ = build(PropagateBlurTermFragmentSource());
    BlurUniforms& propagate = propagateUniforms_;
    LookUp(*propagateProgram_, propagate.clipEyeMatrix, "clipEyeMatrix");
    LookUp(*propagateProgram_, propagate.colorMap, "colorMap");
    LookUp(*propagateProgram_, propagate.pass, "pass");
    LookUp(*propagateProgram_, propagate.colorMapDim, "colorMapDim");
    LookUp(*propagateProgram_, propagate.blurAmount, "blurAmount");
    LookUp(*propagateProgram_, propagate.maxBlurAmount, "maxBlurAmount");
    LookUp(*propagateProgram_, propagate.maxNumOfSamplesPerPass, "maxNumOfSamplesPerPass");
    LookUp(*propagateProgram_, propagate.passIndex, "passIndex");
    gl.UseProgram(0);
    if (log)
        std::cout << " End AlphaShadowMapRenderer Log " << std::endl;
    gl.Flush();
}

const AbstractAlphaShadowMapShaderPtr& AlphaShadowMapRenderer::SelectShader(std::int32_t maps, bool maxMode,
                                                                            std::int32_t casterKind) {
    const std::int32_t key = maps < 2 ? 0 : std::int32_t(std::ceil(float(maps) * 0.5f));
    AbstractAlphaShadowMapShaderPtr chosen;
    if (casterKind == 8)
        chosen = (maxMode ? textMax_ : textSum_).at(std::size_t(key));
    else
        chosen = (maxMode ? assetMax_ : assetSum_).at(std::size_t(key));
    currentKey_ = key;
    currentShader_ = std::move(chosen);
    return currentShader_;
}

std::int32_t AlphaShadowMapRenderer::BeginPass(ShaderManager& manager, std::int32_t blendMode,
                                               AbstractAlphaShadowMapShader& shader, const Camera& camera,
                                               const AlphaShadowMapList& maps, std::int32_t first,
                                               std::int32_t last) {
    const GlApi& gl = Gl();
    frameBuffer_->Bind();
    const std::int32_t count = AttachMapTextures(blendMode == 1 ? 1 : 0, maps, first, last);
    gl.Viewport(0, 0, GLsizei(camera.imagePlaneWidth), GLsizei(camera.imagePlaneHeight));
    shader.Apply(manager, camera, maps, first, last);
    if (blendMode == 0) {
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_ONE, GL_ONE);
    } else if (blendMode == 1) {
        gl.Enable(GL_BLEND);
        gl.BlendEquation(GL_MAX);
    }
    return count;
}

std::int32_t AlphaShadowMapRenderer::AttachMapTextures(std::int32_t selector, const AlphaShadowMapList& maps,
                                                       std::int32_t first, std::int32_t last) {
    std::vector<KtTexturePtr> textures;
    for (std::int32_t i = first; i <= last; ++i) {
        const AlphaShadowMap& map = *maps.at(std::size_t(i));
        textures.push_back(selector == 1 ? map.textureB : map.textureA);
    }
    return AttachShadowMapTargets(*frameBuffer_, textures);
}

std::size_t AlphaShadowMapRenderer::FindRunEnd(const TriangleListList& group, std::size_t start,
                                               std::int32_t batchLimit) {
    const TriangleList& first = *group[start];
    std::size_t length = 1;
    while (start + length < group.Count()) {
        const TriangleList& next = *group[start + length];
        if (next.material != first.material || !next.properties || !next.properties->castShadows)
            break;
        ++length;
    }
    return start + std::min(std::size_t(std::max(batchLimit, 0)), length - 1);
}

void AlphaShadowMapRenderer::DrawRun(const TriangleList& caster, std::int32_t opacityLocation,
                                     Renderer& renderer, const float* vertices, std::int32_t count) {
    Gl().Uniform1f(opacityLocation, caster.textureEnv ? caster.textureEnv->color[3] : 1.0f);
    if (renderer.intelGraphics) {
        EnsureStreamVertexBuffer(renderer.streamVertexBuffer);
        DrawVertices(renderer.streamVertexBuffer.get(), UnlitLayerLayout(), vertices, count);
    } else {
        DrawVertices(nullptr, UnlitLayerLayout(), vertices, count);
    }
}

void AlphaShadowMapRenderer::EndPass(ShaderManager& manager, std::int32_t blendMode, std::int32_t count) {
    const GlApi& gl = Gl();
    if (blendMode == 0) {
        gl.Disable(GL_BLEND);
        gl.BlendEquation(GL_FUNC_ADD);
    }
    manager.ReleaseProgram();
    for (std::int32_t i = 0; i < std::min(count, 16); ++i) {
        const std::uint32_t attachment = GL_COLOR_ATTACHMENT0_EXT + std::uint32_t(i);
        if (frameBuffer_->TextureAt(attachment))
            frameBuffer_->DetachTexture(attachment);
    }
    gl.DrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

void ClearShadowMapTextures(KtFrameBuffer& frameBuffer, ShaderManager&, std::int32_t mapIndex,
                            const ShadowMapTextureList& maps, std::int32_t first, std::int32_t last) {
    std::vector<std::uint32_t> done;
    if (last >= first)
        done.reserve(std::size_t(last - first + 1));
    // glClear rather than a drawn rectangle: the same transparent black, unaffected by the blending a
    // maximum pass leaves on, and far cheaper on maps of 2048 x 2048.
    const GlApi& gl = Gl();
    GLfloat clearColour[4] = {0, 0, 0, 0};
    gl.GetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    for (std::int32_t i = first; i <= last; ++i) {
        const KtTexturePtr& texture = maps.at(std::size_t(i)).at(std::size_t(mapIndex));
        if (std::find(done.begin(), done.end(), texture->Id()) != done.end())
            continue;
        done.push_back(texture->Id());
        frameBuffer.AttachTexture(texture, GL_COLOR_ATTACHMENT0_EXT);
        gl.DrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        frameBuffer.DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    }
    gl.ClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}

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
    for (std::int32_t j = 0; j < n; ++j)
        buffers.push_back(GL_COLOR_ATTACHMENT0_EXT + GLenum(j));
    Gl().DrawBuffers(n, buffers.data());
    return n;
}

std::int32_t AttachShadowMapTargets(KtFrameBuffer& frameBuffer, std::int32_t mapIndex,
                                    const ShadowMapTextureList& maps, std::int32_t first, std::int32_t last) {
    std::vector<KtTexturePtr> textures;
    for (std::int32_t i = first; i <= last; ++i)
        textures.push_back(maps.at(std::size_t(i)).at(std::size_t(mapIndex)));
    return AttachShadowMapTargets(frameBuffer, textures);
}

} // namespace oxel::glaro::lib
