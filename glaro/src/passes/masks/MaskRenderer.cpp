/*
 * Turns mask outlines into feathered alpha in a ping-pong target. Each mask takes three passes:
 * its interior is drawn white into one canvas, the distance to its outline into a second, and a
 * shader joins both into a signed distance and from that an alpha. The result is combined with the
 * masks before it by GL blending or, for a 16-bit float target, inside the shader. The canvases
 * are kept between calls and made anew when the target's size or format changes. A step object
 * picks the masks that count and records whether one was drawn.
 */
#include <caches/ResourceCacheManager.h>
#include <core/PingPong.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <passes/masks/MaskRenderer.h>

#include <kcore/gl/ShaderSources.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

constexpr int Size = MaskRenderer::DistanceTableSize;

// Clamping keeps the linear filter from mixing a border texel with the one on the opposite side.
// The parameters belong to the bound texture object, so they stay set after the unbinding.
KtTexturePtr LookUpTexture(int width, int height, const std::vector<std::uint8_t>& pixels) {
    auto texture = std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA,
                                               GL_UNSIGNED_BYTE, GL_LINEAR, pixels.data());
    const GlApi& gl = Gl();
    gl.BindTexture(GL_TEXTURE_2D, texture->Id());
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Binds the texture on the unit, which it leaves active, with the given filters and edge clamping.
void BindMap(const GlApi& gl, std::uint32_t unit, const Canvas& canvas, std::int32_t filter) {
    gl.ActiveTexture(unit);
    gl.BindTexture(GL_TEXTURE_2D, canvas.Texture()->Id());
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// The parameters act on whatever texture is bound, so they have to be set before the unbinding.
// This puts the interior map, which is read with GL_NEAREST, back to linear filtering. The unit
// stays active afterwards, as with BindMap.
void ReleaseMap(const GlApi& gl, std::uint32_t unit) {
    gl.ActiveTexture(unit);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.BindTexture(GL_TEXTURE_2D, 0);
}

} // namespace

// Red holds the distance from the middle texel, scaled so that Size / 2 gives 255; green and blue
// hold the horizontal and vertical share of the direction. An offset of 3 across and 4 down has d
// = 5, so green is 0.6 * 255 = 153 and blue 0.8 * 255 = 204. The mask shader reads only red.
std::vector<std::uint8_t> MaskRenderer::RadialDistancePixels() {
    std::vector<std::uint8_t> pixels(std::size_t(Size) * Size * 4, 255);
    const float r = static_cast<float>(Size / 2);
    for (int row = 0; row < Size; ++row) {
        const int dy = row - Size / 2;
        for (int column = 0; column < Size; ++column) {
            const int dx = column - Size / 2;
            const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            std::uint8_t* p = &pixels[(std::size_t(row) * Size + std::size_t(column)) * 4];
            // Corners of the square lie farther away than r; without the test their scaled value
            // would not fit into a byte.
            p[0] = d > r ? 255 : static_cast<std::uint8_t>(d / r * 255.0f + 0.5f);
            // The middle texel has no direction, and the test keeps it from dividing zero by zero.
            p[1] = d == 0.0f ? 0 : static_cast<std::uint8_t>(static_cast<float>(std::abs(dx)) / d * 255.0f);
            p[2] = d == 0.0f ? 0 : static_cast<std::uint8_t>(static_cast<float>(std::abs(dy)) / d * 255.0f);
            p[3] = 255;
        }
    }
    return pixels;
}

// One texel wide, with the distance from the middle row in red, green and blue. It uses the scale
// and rounding of the radial table's red, so that edges and corners agree where they meet. If Size
// were 256, a row 64 away from the middle would give 64 / 128 * 255 + 0.5 = 128.
std::vector<std::uint8_t> MaskRenderer::LinearDistancePixels() {
    std::vector<std::uint8_t> pixels(std::size_t(Size) * 4, 255);
    for (int row = 0; row < Size; ++row) {
        const double dy = std::fabs(static_cast<double>(row) - Size / 2);
        const std::uint8_t v = dy > Size / 2 ? 255 : static_cast<std::uint8_t>(dy / (Size / 2) * 255.0 + 0.5);
        std::uint8_t* p = &pixels[std::size_t(row) * 4];
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
    }
    return pixels;
}

// White matters only in that its red is not zero: the mask shader takes a red of exactly zero as
// outside the outline.
const std::string& MaskRenderer::StencilFragmentSource() {
    static const std::string text = "void main()\n{\n\tgl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);\n}\n";
    return text;
}

const std::string& MaskRenderer::MaskFragmentSource() {
    // A depth from 0.99 * maxExpand upwards gives no alpha whatever expand and blur are, since the
    // map cannot tell distances beyond its reach apart; for a reach of 210 that starts at 207.9.
    // The blendMode numbers have to match the project's MaskBlend constants, which reach the
    // shader unchanged. Modes 0 and 1 output the mask's own value, and prevMap is sampled only for
    // modes above 0.
    static const std::string text =
        "varying vec2 ex_TexCoord;\n"
        "uniform sampler2D interiorMap;\n"
        "uniform sampler2D distanceMap;\n"
        "uniform sampler2D prevMap;\n"
        "uniform vec2 textureMapDim;\n"
        "uniform vec2 textureTopRight;\n"
        "uniform vec2 prevTopRight;\n"
        "uniform float opacity;\n"
        "uniform float expand;\n"
        "uniform float maxExpand;\n"
        "uniform float blur;\n"
        "uniform vec2 featherMultipliers;\n"
        "uniform float invert;\n"
        "uniform int blendMode;\n"
        "vec4 ComputeMaskValue()\n{\n"
        "\tfloat depthValue = 0.0;\n"
        "\tfloat counter = 0.0;\n"
        "\tfor (float i = -1.0; i <= 1.0; i += 0.5) {\n"
        "\t\tfor (float j = -1.0; j <= 1.0; j += 0.5) {\n"
        "\t\t\tvec2 c = ex_TexCoord * textureTopRight + vec2(i, j) * textureMapDim;\n"
        "\t\t\tfloat side = texture2D(interiorMap, c).r == 0.0 ? invert : -invert;\n"
        "\t\t\tdepthValue += texture2D(distanceMap, c).r * side;\n"
        "\t\t\tcounter += 1.0;\n"
        "\t\t}\n"
        "\t}\n"
        "\tdepthValue = depthValue / counter * maxExpand;\n"
        "\tfloat maxRange = expand + blur;\n"
        "\tfloat minRange = expand - blur;\n"
        "\tfloat alpha = 0.0;\n"
        "\tfloat ramp = abs(depthValue - expand) / blur;\n"
        "\tif (minRange > maxRange) {\n"
        "\t\tfloat swapped = minRange;\n"
        "\t\tminRange = maxRange;\n"
        "\t\tmaxRange = swapped;\n"
        "\t\tif (depthValue >= expand && depthValue <= maxRange)\n"
        "\t\t\talpha = ramp * featherMultipliers.x + (1.0 - featherMultipliers.x);\n"
        "\t\tif (depthValue >= minRange && depthValue <= expand)\n"
        "\t\t\talpha = (1.0 - ramp) * featherMultipliers.y;\n"
        "\t\tif (depthValue <= minRange)\n"
        "\t\t\talpha = 1.0;\n"
        "\t} else {\n"
        "\t\tif (depthValue >= expand && depthValue <= expand + blur)\n"
        "\t\t\talpha = (1.0 - ramp) * featherMultipliers.y;\n"
        "\t\tif (depthValue >= expand - blur && depthValue <= expand)\n"
        "\t\t\talpha = ramp * featherMultipliers.x + (1.0 - featherMultipliers.x);\n"
        "\t\tif (depthValue <= minRange)\n"
        "\t\t\talpha = 1.0;\n"
        "\t}\n"
        "\tif (depthValue >= 0.99 * maxExpand)\n"
        "\t\talpha = 0.0;\n"
        "\treturn vec4(0.0, 0.0, 0.0, clamp(alpha * opacity, 0.0, 1.0));\n"
        "}\n"
        "void main()\n{\n"
        "\tvec4 maskValue = ComputeMaskValue();\n"
        "\tvec4 prevColor = vec4(0.0);\n"
        "\tif (blendMode > 0)\n"
        "\t\tprevColor = clamp(texture2D(prevMap, ex_TexCoord * prevTopRight), 0.0, 1.0);\n"
        "\tvec4 result = maskValue;\n"
        "\tif (blendMode == 2)\n"
        "\t\tresult = clamp(maskValue + prevColor, 0.0, 1.0);\n"
        "\telse if (blendMode == 3)\n"
        "\t\tresult = clamp(prevColor - maskValue, 0.0, 1.0);\n"
        "\telse if (blendMode == 4)\n"
        "\t\tresult = clamp(prevColor * maskValue, 0.0, 1.0);\n"
        "\telse if (blendMode == 5)\n"
        "\t\tresult = clamp(max(prevColor, maskValue), 0.0, 1.0);\n"
        "\telse if (blendMode == 6)\n"
        "\t\tresult = clamp(min(prevColor, maskValue), 0.0, 1.0);\n"
        "\tgl_FragColor = result;\n"
        "}\n";
    return text;
}

// Needs a current GL context, because it creates textures and compiles both programs. The uniform
// locations are looked up once here and hold for as long as the programs are not linked again.
MaskRenderer::MaskRenderer() {
    radialTexture_ = LookUpTexture(Size, Size, RadialDistancePixels());
    linearTexture_ = LookUpTexture(1, Size, LinearDistancePixels());
    const GlApi& gl = Gl();
    const bool log = LogShaders;

    if (log)
        std::cout << " MaskRenderer-StencilShader Log " << std::endl;
    auto stencil =
        std::make_shared<KtShaderProgram>(kcore::glsl::PositionVertexShader, StencilFragmentSource(), log);
    // Attribute bindings take effect at the next link, so they must come before it. Index 0 is
    // where StencilInterior feeds its positions.
    stencil->BindAttribLocation(0, "in_Position");
    stencil->Link(log);
    stencil->Use();
    stencilClipEyeMatrix_ = stencil->GetUniformLocation("clipEyeMatrix");
    gl.UseProgram(0);
    stencilProgram_ = std::move(stencil);

    if (log)
        std::cout << " MaskRenderer-MaskShader Log " << std::endl;
    auto mask =
        std::make_shared<KtShaderProgram>(kcore::glsl::TexCoordVertexShader, MaskFragmentSource(), log);
    // These indices must stay the ones that the textured quad's vertex layout uses: position at 0,
    // texture coordinate at 8.
    mask->BindAttribLocation(0, "in_Position");
    mask->BindAttribLocation(8, "in_TexCoord");
    mask->Link(log);
    mask->Use();
    maskUniforms_.clipEyeMatrix = mask->GetUniformLocation("clipEyeMatrix");
    maskUniforms_.interiorMap = mask->GetUniformLocation("interiorMap");
    maskUniforms_.distanceMap = mask->GetUniformLocation("distanceMap");
    maskUniforms_.prevMap = mask->GetUniformLocation("prevMap");
    maskUniforms_.textureMapDim = mask->GetUniformLocation("textureMapDim");
    maskUniforms_.textureTopRight = mask->GetUniformLocation("textureTopRight");
    maskUniforms_.prevTopRight = mask->GetUniformLocation("prevTopRight");
    maskUniforms_.blendMode = mask->GetUniformLocation("blendMode");
    maskUniforms_.opacity = mask->GetUniformLocation("opacity");
    maskUniforms_.expand = mask->GetUniformLocation("expand");
    maskUniforms_.maxExpand = mask->GetUniformLocation("maxExpand");
    maskUniforms_.blur = mask->GetUniformLocation("blur");
    maskUniforms_.featherMultipliers = mask->GetUniformLocation("featherMultipliers");
    maskUniforms_.invert = mask->GetUniformLocation("invert");
    gl.UseProgram(0);
    maskProgram_ = std::move(mask);

    if (log)
        std::cout << " End MaskRenderer Log " << std::endl;
    gl.Flush();
}

// Expects pingPong's target to hold the mask built up so far, and leaves the combined mask there.
// The interior and distance passes must both be finished before ApplyMask, which samples their
// canvases.
void MaskRenderer::RenderMask(const MaskData& mask, const KtVertexBufferObjectPtr& buffer,
                              ShaderManager& shaders, PingPong& pingPong, int downsample,
                              ResourceCacheManager& caches) {
    const GlApi& gl = Gl();
    const KtTexturePtr target = pingPong.Target()->Texture();
    // All three resources must exist and the interior canvas must match the target in size, format
    // and type; otherwise the whole set is replaced, so that canvases and depth-stencil buffer do
    // not get out of step.
    const bool keep = interiorCanvas_ && distanceCanvas_ && depthStencilTarget_ &&
                      interiorCanvas_->Texture()->Width() == target->Width() &&
                      interiorCanvas_->Texture()->Height() == target->Height() &&
                      interiorCanvas_->Texture()->InternalFormat() == target->InternalFormat() &&
                      interiorCanvas_->Texture()->Type() == target->Type();
    if (!keep)
        CreateCanvasPair(target->Width(), target->Height(), target->InternalFormat(), caches,
                         depthStencilTarget_, interiorCanvas_, distanceCanvas_);
    // The source is unbound while the passes draw and bound again at the end.
    gl.BindTexture(pingPong.Source()->Texture()->Target(), 0);

    // Stays null for targets of other formats; ApplyMask and SetMaskUniforms choose between GL
    // blending and blending in the shader by this pointer alone.
    CanvasPtr intermediate;
    if (target->InternalFormat() == GL_RGBA16F_ARB)
        intermediate = std::make_shared<Canvas>(caches.CreateTexture(
            target->Width(), target->Height(), GL_RGBA16F_ARB, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));

    // Each canvas gets the target's requested size and the same downsampling, so that one pair of
    // content corners serves for both the interior and the distance map in the shader.
    const std::int32_t w = pingPong.Target()->RequestedWidth();
    const std::int32_t h = pingPong.Target()->RequestedHeight();
    if (intermediate)
        intermediate->SetDimensions(w, h, downsample);
    interiorCanvas_->SetDimensions(w, h, downsample);
    distanceCanvas_->SetDimensions(w, h, downsample);

    float matrix[16];
    SetOrthographicViewport(std::uint32_t(w), std::uint32_t(h),
                            std::int32_t(interiorCanvas_->RenderedWidth()),
                            std::int32_t(interiorCanvas_->RenderedHeight()), 1.0f, matrix);
    RenderInterior(matrix, mask, buffer, shaders, pingPong, downsample, depthStencilTarget_, interiorCanvas_);
    RenderDistance(matrix, mask, buffer, shaders, pingPong, downsample, distanceCanvas_);
    // The matrix is computed again because the last pass draws into pingPong's own target, whose
    // rendered size is used here instead of the interior canvas's.
    SetOrthographicViewport(std::uint32_t(w), std::uint32_t(h),
                            std::int32_t(pingPong.Target()->RenderedWidth()),
                            std::int32_t(pingPong.Target()->RenderedHeight()), 1.0f, matrix);
    ApplyMask(interiorCanvas_, distanceCanvas_, intermediate, matrix, mask, shaders, pingPong, downsample);

    // ApplyMask releases unit 0 last, so that is the active unit on which the source is bound
    // again.
    const KtTexturePtr source = pingPong.Source()->Texture();
    gl.BindTexture(source->Target(), source->Id());
    gl.Flush();
}

// Leaves white inside the outline and transparent black elsewhere. With no path, or an empty
// outline, the canvas stays black and the mask shader counts every texel as outside.
void MaskRenderer::RenderInterior(const float matrix[16], const MaskData& mask,
                                  const KtVertexBufferObjectPtr& buffer, ShaderManager& shaders,
                                  PingPong& pingPong, int downsample, const KtRenderBufferPtr& depthStencil,
                                  const CanvasPtr& interior) {
    const GlApi& gl = Gl();
    const KtFrameBufferPtr& frameBuffer = pingPong.FrameBuffer();
    pingPong.AttachTarget(interior);
    // One buffer serves as both depth and stencil, and it has to be attached before the clear so
    // that its old contents are wiped too.
    frameBuffer->AttachRenderBuffer(depthStencil, GL_DEPTH_ATTACHMENT_EXT);
    frameBuffer->AttachRenderBuffer(depthStencil, GL_STENCIL_ATTACHMENT_EXT);
    {
        const ScopedClearColour transparent(0.0f, 0.0f, 0.0f, 0.0f);
        // StencilInterior inverts the stencil once for each fan triangle over a pixel and then
        // fills where the lowest bit is 1. That counts correctly only from zero: a pixel covered
        // three times ends at 1 and is inside, one covered twice is back at 0 and outside.
        const ScopedClearStencil outside(0);
        const ScopedClearDepth farthest(1.0);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    {
        const ScopedSwitch untextured(GL_TEXTURE_2D, false);
        shaders.UseProgram(stencilProgram_);
        // The program has to be in use already, since glUniform calls write to the current one;
        // StencilInterior itself sets neither a program nor a matrix.
        gl.UniformMatrix4fv(stencilClipEyeMatrix_, 1, GL_FALSE, matrix);
        if (mask.path)
            mask.path->StencilInterior(true, pingPong.Target()->RequestedWidth(),
                                       pingPong.Target()->RequestedHeight(), buffer);
        shaders.Unbind();
    }
    // The distance pass attaches only a colour canvas, so depth and stencil are taken off first.
    frameBuffer->DetachTexture(GL_DEPTH_ATTACHMENT_EXT);
    frameBuffer->DetachTexture(GL_STENCIL_ATTACHMENT_EXT);
    pingPong.AttachTarget(interior);
    interior->SetDimensions(pingPong.Target()->RequestedWidth(), pingPong.Target()->RequestedHeight(),
                            downsample);
}

// Fills the canvas with the farthest value, then draws the outline's corner and edge geometry over
// it, each pixel keeping its smallest distance. Without a path the fill remains, which the mask
// shader reads as the full reach.
void MaskRenderer::RenderDistance(const float[16], const MaskData& mask,
                                  const KtVertexBufferObjectPtr& buffer, ShaderManager& shaders,
                                  PingPong& pingPong, int downsample, const CanvasPtr& distance) {
    pingPong.AttachTarget(distance);
    const Canvas& target = *pingPong.Target();
    // The fill covers the whole texture and not just the rendered part, and must come first,
    // because the GL_MIN drawing below can only lower what is there.
    FillRectangle(target.Texture()->Width(), target.Texture()->Height(), shaders, 0.0f, 0.0f, 1.0f, 1.0f,
                  1.0f, 1.0f);
    const std::uint32_t w = std::uint32_t(target.RequestedWidth());
    const std::uint32_t h = std::uint32_t(target.RequestedHeight());
    float matrix[16];
    // A margin is possible only if the content leaves part of the texture free. Without
    // downsampling, content of 100 x 50 in a 128 x 64 texture is drawn as 101 x 51 over 101 x 51
    // pixels, so its scale does not change.
    if (target.RenderedWidth() < std::uint32_t(target.Texture()->Width()) ||
        target.RenderedHeight() < std::uint32_t(target.Texture()->Height()))
        // One texel beyond the content, so that the mask pass's filtered reads at the edge find the
        // distance there instead of the fill.
        SetOrthographicViewport(w + 1, h + 1, std::int32_t(target.RenderedWidth()) + 1,
                                std::int32_t(target.RenderedHeight()) + 1, 1.0f, matrix);
    else
        SetOrthographicViewport(w, h, std::int32_t(target.RenderedWidth()),
                                std::int32_t(target.RenderedHeight()), 1.0f, matrix);
    if (mask.path) {
        const ScopedSwitch texturing(GL_TEXTURE_2D, true);
        // Corners sample the radial table and edges the linear one. Where their shapes overlap,
        // GL_MIN keeps the nearer distance, so the order of drawing does not matter.
        mask.path->DrawDistanceField(matrix, radialTexture_->Id(), linearTexture_->Id(), GL_MIN, buffer,
                                     shaders, KtShaderProgramTable::TextureRGBA,
                                     KtShaderProgramTable::TextureRGBA);
    }
    pingPong.AttachTarget(distance);
    distance->SetDimensions(pingPong.Target()->RequestedWidth(), pingPong.Target()->RequestedHeight(),
                            downsample);
}

// Draws one quad over the target with the mask shader. Without an intermediate, GL blending
// combines it with the target's contents; with one, the shader reads the previous mask from the
// intermediate and writes the finished result.
void MaskRenderer::ApplyMask(const CanvasPtr& interior, const CanvasPtr& distance,
                             const CanvasPtr& intermediate, const float matrixIn[16], const MaskData& mask,
                             ShaderManager& shaders, PingPong& pingPong, int downsample) {
    const GlApi& gl = Gl();
    float matrix[16];
    // Copied because the float path below replaces the matrix with one for the canvas it draws
    // into.
    for (int i = 0; i < 16; ++i)
        matrix[i] = matrixIn[i];
    if (intermediate) {
        // From here on the intermediate is read as the previous mask while the quad goes to
        // pingPong's target. Reading and writing the same texture in one draw would be undefined,
        // so the two have to be different canvases.
        pingPong.AttachTarget(intermediate);
        pingPong.Clear(shaders);
        const Canvas& fresh = *pingPong.Target();
        SetOrthographicViewport(std::uint32_t(fresh.RequestedWidth()), std::uint32_t(fresh.RequestedHeight()),
                                std::int32_t(fresh.RenderedWidth()), std::int32_t(fresh.RenderedHeight()),
                                1.0f, matrix);
    }
    // Despite its uniform's name, textureMapDim, this is one over the texture's size: a width of
    // 1000 gives a step of 0.001, so the shader's samples reach one texel to each side.
    const float texelSize[2] = {1.0f / static_cast<float>(interior->Texture()->Width()),
                                1.0f / static_cast<float>(interior->Texture()->Height())};
    const float contentCorner[2] = {interior->MaxS(), interior->MaxT()};
    // Flipping the expansion together with the distance keeps its meaning. For an inverted mask
    // with expansion 10 the threshold is -10, and as outside is negative there, the edge still
    // moves 10 pixels outwards.
    const float invert = mask.inverted ? -1.0f : 1.0f;
    SetMaskUniforms(shaders, matrix, texelSize, contentCorner, mask.blendMode, mask.opacity,
                    mask.expansion * invert, mask.maxExpand, mask.feather, FeatherMultipliers(mask), invert,
                    GL_TEXTURE0, GL_TEXTURE1, intermediate);
    std::optional<ScopedBlend> maskBlending;
    if (!intermediate)
        maskBlending.emplace(MaskBlend(mask.blendMode));

    {
        // The interior must be read unfiltered, because the shader compares its red with exactly
        // zero; linear filtering would carry some white into outside texels next to the edge and
        // turn them into inside ones. The distance varies smoothly and may be interpolated.
        BindMap(gl, GL_TEXTURE0, *interior, GL_NEAREST);
        // Enabling GL_TEXTURE_2D acts on the active unit, so each switch has to follow the BindMap
        // of its own unit.
        const ScopedSwitch interiorTexturing(GL_TEXTURE_2D, true);
        BindMap(gl, GL_TEXTURE1, *distance, GL_LINEAR);
        const ScopedSwitch distanceTexturing(GL_TEXTURE_2D, true);
        std::optional<ScopedSwitch> intermediateTexturing;
        if (intermediate) {
            BindMap(gl, GL_TEXTURE2, *intermediate, GL_LINEAR);
            intermediateTexturing.emplace(GL_TEXTURE_2D, true);
        }

        const float w = static_cast<float>(pingPong.Target()->RequestedWidth());
        const float h = static_cast<float>(pingPong.Target()->RequestedHeight());
        // The texture coordinates run from 0 to 1 over the requested size; the shader scales them
        // by each map's content corner, so the unused rest of a larger texture is not stretched
        // in.
        const TexturedQuad quad{0, 0, w, h, 0, 0, 1, 1};
        DrawTexturedQuad(quad);

        // The mask's blending has to last through the draw and is ended before the maps are
        // released.
        maskBlending.reset();
        shaders.Unbind();
    }
    if (intermediate)
        ReleaseMap(gl, GL_TEXTURE2);
    ReleaseMap(gl, GL_TEXTURE1);
    ReleaseMap(gl, GL_TEXTURE0);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    pingPong.Target()->SetDimensions(pingPong.Target()->RequestedWidth(),
                                     pingPong.Target()->RequestedHeight(), downsample);
}

// The first value weights the ramp below the expanded edge, the second the ramp above it.
// Inverting a mask swaps which of these lies inside the outline, so the pair is swapped too, and a
// feather inwards stays inside: {1, 0} becomes {0, 1}.
std::array<float, 2> MaskRenderer::FeatherMultipliers(const MaskData& mask) {
    switch (mask.featherMode) {
    case oxel::project::MaskFeatherIn:
        return mask.inverted ? std::array<float, 2>{0.0f, 1.0f} : std::array<float, 2>{1.0f, 0.0f};
    case oxel::project::MaskFeatherOut:
        return mask.inverted ? std::array<float, 2>{1.0f, 0.0f} : std::array<float, 2>{0.0f, 1.0f};
    default:
        // Both sides, and the ramp of any mode the document does not know, centred on the edge.
        return {0.5f, 0.5f};
    }
}

// Puts the mask program in use and leaves it so for the caller to draw with and unbind. The
// expansion must arrive with its sign already adjusted for inversion.
void MaskRenderer::SetMaskUniforms(ShaderManager& shaders, const float matrix[16], const float texelSize[2],
                                   const float contentCorner[2], std::int32_t blendMode, float opacity,
                                   float expand, float reach, float blur,
                                   const std::array<float, 2>& featherMultipliers, float invert,
                                   std::uint32_t interiorUnit, std::uint32_t distanceUnit,
                                   const CanvasPtr& intermediate) {
    const GlApi& gl = Gl();
    shaders.UseProgram(maskProgram_);
    const MaskUniforms& u = maskUniforms_;
    gl.UniformMatrix4fv(u.clipEyeMatrix, 1, GL_FALSE, matrix);
    // A sampler uniform takes the unit's index and not its enum, so GL_TEXTURE1 is passed as 1.
    gl.Uniform1i(u.interiorMap, GLint(interiorUnit - GL_TEXTURE0));
    gl.Uniform1i(u.distanceMap, GLint(distanceUnit - GL_TEXTURE0));
    gl.Uniform2fv(u.textureMapDim, 1, texelSize);
    gl.Uniform2fv(u.textureTopRight, 1, contentCorner);
    gl.Uniform1f(u.opacity, opacity);
    gl.Uniform1f(u.expand, expand);
    gl.Uniform1f(u.maxExpand, reach);
    gl.Uniform1f(u.blur, blur);
    gl.Uniform2fv(u.featherMultipliers, 1, featherMultipliers.data());
    gl.Uniform1f(u.invert, invert);
    if (intermediate) {
        // The 2 has to match the GL_TEXTURE2 on which ApplyMask binds the intermediate.
        gl.Uniform1i(u.prevMap, 2);
        const float prevTopRight[2] = {intermediate->MaxS(), intermediate->MaxT()};
        gl.Uniform2fv(u.prevTopRight, 1, prevTopRight);
    }
    // Zero makes the shader output the bare mask value, because GL blending then does the
    // combining; passing the real mode as well would apply it twice.
    gl.Uniform1i(u.blendMode, intermediate ? blendMode : 0);
}

// Gives the GL counterpart of the shader's blend modes, based on the blending currently recorded.
// Replace and intersect change only the factors and keep the equation; the others change only the
// equation and keep the factors. An unknown mode leaves everything as it is.
GlBlend MaskRenderer::MaskBlend(std::int32_t blendMode) {
    const GlBlend current = GlStateRecord::Blending().blend;
    const auto withFactors = [&](GLenum source, GLenum destination) {
        GlBlend b = current;
        b.sourceColour = b.sourceAlpha = source;
        b.destinationColour = b.destinationAlpha = destination;
        return b;
    };
    switch (blendMode) {
    case oxel::project::MaskBlendReplace:
        return withFactors(GL_ONE, GL_ZERO);
    case oxel::project::MaskBlendAdd:
        return current.WithEquation(GL_FUNC_ADD);
    case oxel::project::MaskBlendSubtract:
        // Reverse subtract takes the source from the destination, so with both factors at one, a
        // mask of 0.3 over a previous 1.0 leaves 0.7.
        return current.WithEquation(GL_FUNC_REVERSE_SUBTRACT);
    case oxel::project::MaskBlendIntersect:
        // The mask is multiplied by what is already there and the old value is dropped, for alpha
        // too: 0.5 over 0.5 becomes 0.25.
        return withFactors(GL_DST_COLOR, GL_ZERO);
    case oxel::project::MaskBlendLighten:
        return current.WithEquation(GL_MAX);
    case oxel::project::MaskBlendDarken:
        return current.WithEquation(GL_MIN);
    default:
        return current;
    }
}

// The path pointer is tested first because the later conditions read through it. An open path is
// left out, as is one without curves.
bool MaskRenderStep::TakesPart(const MaskData& mask) {
    return mask.path && mask.visible && mask.blendMode != oxel::project::MaskBlendNone &&
           !mask.path->sourceCurves.IsEmpty() && mask.path->closed;
}

void MaskRenderStep::operator()(const MaskDataPtr& mask) const {
    if (!mask || !TakesPart(*mask))
        return;
    maskRenderer_.RenderMask(*mask, buffer_, shaders_, pingPong_, downsample_, caches_);
    // Set only after a mask was rendered and not cleared here, so after a run over several masks
    // it tells whether at least one of them took part.
    rendered_ = true;
}

} // namespace oxel::glaro::lib
