/*
 * Wraps a shared core canvas, a GL texture with its dimensions and downsample, behind the facade's
 * canvas type. The factories build the texture from a bit depth and hand it to the private canvas
 * pointer, and nearly everything else forwards to that pointer. Update and
 * Render2DTexturedTriangles both set the dimensions, which the size getters and the buffer size
 * then read. Clear and the triangle drawing issue GL calls directly, so they need a current
 * context and change its bindings.
 */
#include <core/Canvas.h>
#include <core/RenderHelpers.h>
#include <core/VertexStream.h>
#include <facade/GlaroReadBack.h>
#include <gl/KtFrameBuffer.h>
#include <gl/KtPixelBufferRead.h>
#include <glaro/GlaroCanvas.h>
#include <glaro/GlaroView.h>
#include <glaro/gl/GlApi.h>

#include <project/ProjectSettings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace oxel::glaro {

using kcore::gl::Gl;
using kcore::gl::GlApi;
using kcore::gl::KtTexture;
using kstw::media::KtChannelOrder;

namespace {

// The canvas texture of a bit depth: bytes for 1000, half floats recorded as GL_FLOAT for 1001.
std::shared_ptr<lib::Canvas> NewCanvas(std::int32_t width, std::int32_t height, std::int32_t bpc,
                                       std::uint32_t format, std::uint32_t type, const void* pixels) {
    const std::int32_t internalFormat = lib::GlInternalFormatForBPC(bpc);
    auto texture = std::make_shared<KtTexture>(GL_TEXTURE_2D, internalFormat, width, height, format, type,
                                               GL_LINEAR, pixels);
    return std::make_shared<lib::Canvas>(texture);
}

std::uint32_t PixelTypeForBPC(std::int32_t bpc) {
    return bpc == oxel::project::BPC_16BitFloat ? GL_FLOAT : GL_UNSIGNED_BYTE;
}

} // namespace

// The pointer must not be null, since the methods dereference it without a check.
GlaroCanvas::GlaroCanvas(std::shared_ptr<lib::Canvas> canvas) : canvas_(std::move(canvas)) {}
GlaroCanvas::~GlaroCanvas() = default;

GlaroCanvasPtr GlaroCanvas::Create(std::uint32_t width, std::uint32_t height, std::int32_t bpc) {
    return GlaroCanvasPtr(
        new GlaroCanvas(NewCanvas(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), bpc,
                                  GL_RGBA, PixelTypeForBPC(bpc), nullptr)));
}

GlaroCanvasPtr GlaroCanvas::Create(std::uint32_t width, std::uint32_t height, Downsample downsample,
                                   std::int32_t bpc) {
    const float factor = lib::DownsampleFactor(downsample);
    // Rounds up so that a partial pixel still gets storage: with a factor of 0.5, a width of 1921
    // gives 960.5 and so 961.
    const auto w = static_cast<std::uint32_t>(std::ceil(static_cast<float>(width) * factor));
    const auto h = static_cast<std::uint32_t>(std::ceil(static_cast<float>(height) * factor));
    return Create(w, h, bpc);
}

GlaroCanvasPtr GlaroCanvas::Create(int width, int height, std::int32_t bpc, std::uint32_t format,
                                   std::uint32_t type, const void* pixels) {
    GlaroCanvasPtr canvas(new GlaroCanvas(NewCanvas(width, height, bpc, format, type, pixels)));
    // The other factories make no such call here; their callers set dimensions through Update or a
    // draw.
    canvas->canvas_->SetDimensions(width, height, 3);
    return canvas;
}

void GlaroCanvas::Bind() const {
    canvas_->BindTexture();
}

void GlaroCanvas::UnBind() const {
    canvas_->UnbindTexture();
}

kcore::gl::KtTexturePtr GlaroCanvas::Texture() const {
    return canvas_->Texture();
}

float GlaroCanvas::Scale() const {
    return canvas_->Scale();
}

kcore::matl::KtPoint2_32f GlaroCanvas::BottomLeft() const {
    return kcore::matl::KtPoint2_32f{canvas_->TexCoordMin()[0], canvas_->TexCoordMin()[1]};
}

kcore::matl::KtPoint2_32f GlaroCanvas::TopRight() const {
    return kcore::matl::KtPoint2_32f{canvas_->MaxS(), canvas_->MaxT()};
}

std::uint32_t GlaroCanvas::AssetWidth() const {
    // Clamped before the cast, because a requested width of -1 would otherwise turn into
    // 4294967295.
    return static_cast<std::uint32_t>(std::max(0, canvas_->RequestedWidth()));
}

std::uint32_t GlaroCanvas::AssetHeight() const {
    return static_cast<std::uint32_t>(std::max(0, canvas_->RequestedHeight()));
}

std::uint32_t GlaroCanvas::RenderedWidth() const {
    return canvas_->RenderedWidth();
}

std::uint32_t GlaroCanvas::RenderedHeight() const {
    return canvas_->RenderedHeight();
}

void GlaroCanvas::Update(std::uint32_t width, std::uint32_t height, Downsample downsample) {
    canvas_->SetDimensions(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), downsample);
}

// Attaches the texture to a temporary framebuffer and clears it to transparent black. GL applies
// the current scissor box and colour mask to the clear. Framebuffer 0 is bound afterwards, not the
// one the caller had, so a caller in the middle of a pass must bind its own again.
void GlaroCanvas::Clear() const {
    const kcore::gl::KtTexturePtr texture = canvas_->Texture();
    if (!texture)
        return;
    const GlApi& gl = Gl();
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture->Target(), texture->Id(), 0);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Deleting the framebuffer only drops the attachment; the texture lives on with its canvas.
    gl.DeleteFramebuffers(1, &framebuffer);
}

std::uint32_t GlaroCanvas::GetBufferSize(KtChannelOrder order) const {
    return GetBufferSize(canvas_->RenderedWidth(), canvas_->RenderedHeight(), order);
}

std::uint32_t GlaroCanvas::GetBufferSize(std::uint32_t width, std::uint32_t height, KtChannelOrder order) {
    // One unit per channel and no row padding: 100 by 50 gives 20000 for BGRA and 15000 for any
    // other order. The product is 32-bit, so it has to stay below 2^32.
    return width * height * (order == kstw::media::BGRA ? 4u : 3u);
}

void GlaroCanvas::GetBuffer(std::int32_t bpc, KtChannelOrder order, std::uint32_t size, void* out) const {
    ReadCanvasPixels(*canvas_, bpc, order, size, BufferUnit::Bytes, out);
}

void GlaroCanvas::Render2DTexturedTriangles(const float* vertices, std::uint32_t count, std::uint32_t mode,
                                            std::uint32_t width, std::uint32_t height, Downsample downsample,
                                            const kcore::gl::KtShaderProgramTablePtr& programs,
                                            kcore::gl::KtShaderProgramTable::Program program) {
    // An empty draw returns before the dimensions are touched, so the canvas keeps its earlier
    // size.
    if (count == 0)
        return;
    // Must come before the viewport call, which reads the rendered size that belongs to this
    // downsample.
    canvas_->SetDimensions(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), downsample);
    float projection[16];
    lib::SetOrthographicViewport(width, height, static_cast<std::int32_t>(canvas_->RenderedWidth()),
                                 static_cast<std::int32_t>(canvas_->RenderedHeight()), 1.0f, projection);
    const GlApi& gl = Gl();
    const kcore::gl::KtShaderProgramTable::Locations& locations = programs->LocationsAt(program);
    // The program has to be current first, because glUniform calls write to whichever program is
    // in use.
    programs->ProgramAt(program)->Use();
    gl.UniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, projection);
    // These two programs get no sampler uniform; the others sample texture unit 0, which is made
    // active below.
    if (program != kcore::gl::KtShaderProgramTable::Default &&
        program != kcore::gl::KtShaderProgramTable::ColorRGBA)
        gl.Uniform1i(locations.textureMap, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    // This method binds neither a source texture nor a target framebuffer itself, so the caller
    // arranges both beforehand.
    lib::DrawClientVertices(lib::TexturedQuadLayout(), vertices, count, mode);
    gl.UseProgram(0);
}

// The reference is to the member itself; copy the pointer to keep the canvas beyond this object's
// life.
const std::shared_ptr<lib::Canvas>& GlaroCanvas::Impl() const {
    return canvas_;
}

} // namespace oxel::glaro
