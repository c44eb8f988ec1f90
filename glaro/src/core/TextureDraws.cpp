/*
 * Draws one texture into another by attaching the destination to the caller's framebuffer and
 * drawing a single quad with a table program. Both public functions bind and attach, lay down a
 * background, set projection and program, draw, then undo the bindings. The given colour also
 * decides whether the quad blends over that background or overwrites it.
 */
#include <core/PingPong.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <core/TextureDraws.h>
#include <core/VertexStream.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>

#include <optional>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// Alpha counts too: (0, 0, 0, 1) turns blending on.
bool AnyNonZero(const float colour[4]) {
    return colour[0] != 0.0f || colour[1] != 0.0f || colour[2] != 0.0f || colour[3] != 0.0f;
}

// A w x h rectangle over texture coordinates 0..maxS, 0..maxT, rows reversed when flip is set.
TexturedQuad PictureQuad(float w, float h, float maxS, float maxT, bool flip) {
    // With maxT 0.75 and flip set, the edge at y = 0 samples t = 0.75 and the edge at y = h
    // samples t = 0.
    return TexturedQuad{0, 0, w, h, 0, flip ? maxT : 0.0f, maxS, flip ? 0.0f : maxT};
}

// Draws the quad with the current program from the texture bound on unit 0, blended over what is
// there when `blend` is set.
void DrawPicture(const TexturedQuad& quad, std::uint32_t textureTarget, bool blend) {
    // An optional, so that the blend scope lasts until the quad is drawn; one declared inside the
    // if would end before it.
    std::optional<ScopedBlend> over;
    if (blend)
        over.emplace(GlBlend::Of(GL_ONE, GL_ONE_MINUS_SRC_ALPHA));
    const ScopedSwitch texturing(textureTarget, true);
    DrawTexturedQuad(quad);
}

} // namespace

void CopyTextureThroughProgram(std::int32_t width, std::int32_t height, const KtTexturePtr& target,
                               const KtTexturePtr& source, const KtFrameBufferPtr& frameBuffer,
                               ShaderManager& shaders, int program, const float colour[4], bool flip) {
    const GlApi& gl = Gl();
    frameBuffer->Bind();
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(source->Target(), source->Id());
    frameBuffer->AttachTexture(target, GL_COLOR_ATTACHMENT0_EXT);

    float background[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Blending gives picture + background * (1 - picture alpha), so a background alpha of 1 makes
    // the result opaque, while 0 keeps the picture's own alpha.
    switch (program) {
    case KtShaderProgramTable::TextureRGBStraightA:
        background[0] = colour[0], background[1] = colour[1], background[2] = colour[2], background[3] = 1.0f;
        break;
    case KtShaderProgramTable::TextureRGBA:
        background[0] = colour[0], background[1] = colour[1], background[2] = colour[2], background[3] = 0.0f;
        break;
    case KtShaderProgramTable::TextureRRRA:
    case KtShaderProgramTable::TextureGGGA:
    case KtShaderProgramTable::TextureBlueA: {
        // The three programs are numbered in channel order: 9 - 8 = 1 picks colour[1], green.
        // Alpha keeps its initial 0.
        const float channel = colour[program - KtShaderProgramTable::TextureRRRA];
        background[0] = background[1] = background[2] = channel;
        break;
    }
    default:
        break;
    }
    // Comes before the table program is chosen, because the fill is handed the same shader manager
    // and the quad needs its own program in use.
    FillRectangle(width, height, shaders, 0.0f, 0.0f, background[0], background[1], background[2],
                  background[3]);

    float projection[16];
    SetOrthographicViewport(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), width,
                            height, 1.0f, projection);
    shaders.UseTableProgram(program, projection, GL_TEXTURE0, 0.0f, 0.0f);
    DrawPicture(PictureQuad(static_cast<float>(width), static_cast<float>(height), 1.0f, 1.0f, flip),
                target->Target(), AnyNonZero(colour));

    shaders.ReleaseProgram();
    gl.BindTexture(source->Target(), 0);
    // Attachments change on the framebuffer that is bound, so this precedes binding framebuffer 0.
    frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

void DrawTextureIntoCanvas(std::int32_t width, std::int32_t height, int downsample,
                           const CanvasPtr& destination, const CanvasPtr& source,
                           const KtFrameBufferPtr& frameBuffer, ShaderManager& shaders, int program,
                           const float clearColour[4], bool flip) {
    const GlApi& gl = Gl();
    // Sizing goes first: the texture to attach and the rendered size for the viewport are read
    // from the canvas afterwards.
    destination->SetDimensions(width, height, downsample);
    frameBuffer->Bind();
    gl.ActiveTexture(GL_TEXTURE0);
    source->BindTexture();
    frameBuffer->AttachTexture(destination->Texture(), GL_COLOR_ATTACHMENT0_EXT);
    {
        // glClear is not bounded by the viewport, so texels outside the canvas's used area are
        // cleared as well.
        const ScopedClearColour background(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }

    float projection[16];
    // The projection spans width x height but the viewport has the rendered size, so a quad 1920
    // units wide still fills a canvas rendered 960 pixels wide.
    SetOrthographicViewport(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                            static_cast<std::int32_t>(destination->RenderedWidth()),
                            static_cast<std::int32_t>(destination->RenderedHeight()), 1.0f, projection);
    shaders.UseTableProgram(program, projection, GL_TEXTURE0, 0.0f, 0.0f);
    DrawPicture(PictureQuad(static_cast<float>(width), static_cast<float>(height), source->MaxS(),
                            source->MaxT(), flip),
                source->Texture()->Target(), AnyNonZero(clearColour));

    shaders.ReleaseProgram();
    source->UnbindTexture();
    frameBuffer->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

} // namespace oxel::glaro::lib
