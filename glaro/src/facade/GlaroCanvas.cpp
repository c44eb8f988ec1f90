#include <glaro/facade/GlaroReadBack.h>

#include <glaro/GlaroCanvas.h>
#include <glaro/GlaroView.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtFrameBuffer.h>
#include <glaro/gl/KtGLexception.h>
#include <glaro/gl/KtPixelBufferRead.h>
#include <glaro/lib/Canvas.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/VertexStream.h>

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
    return bpc == 1001 ? GL_FLOAT : GL_UNSIGNED_BYTE;
}

std::uint8_t FloatToByte(float v) {
    const float scaled = v * 255.0f + 0.5f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<std::uint8_t>(scaled);
}

} // namespace

int ChannelCount(KtChannelOrder order) {
    return order == kstw::media::BGR || order == kstw::media::RGB ? 3 : 4;
}

std::uint64_t PixelsThatFit(std::uint32_t size, BufferUnit unit, KtChannelOrder order, std::int32_t bpc,
                            std::uint64_t available) {
    std::uint64_t perPixel = static_cast<std::uint64_t>(ChannelCount(order));
    if (unit == BufferUnit::Bytes)
        perPixel *= bpc == 1001 ? sizeof(float) : 1;
    return std::min<std::uint64_t>(available, size / perPixel);
}

void ConvertPixels(const void* source, std::int32_t sourceDepth, void* destination, KtChannelOrder order,
                   std::int32_t destinationBpc, std::uint64_t count) {
    if (destinationBpc != 1000 && destinationBpc != 1001)
        return;
    static constexpr int bgr[4] = {2, 1, 0, 3};
    static constexpr int rgb[4] = {0, 1, 2, 3};
    const int channels = ChannelCount(order);
    const int* pick = order == kstw::media::RGB ? rgb : bgr;
    const auto* bytesIn = static_cast<const std::uint8_t*>(source);
    const auto* floatsIn = static_cast<const float*>(source);
    auto* bytesOut = static_cast<std::uint8_t*>(destination);
    auto* floatsOut = static_cast<float*>(destination);
    for (std::uint64_t p = 0; p < count; ++p) {
        for (int c = 0; c < channels; ++c) {
            const std::uint64_t in = p * 4 + static_cast<std::uint64_t>(pick[c]);
            const std::uint64_t out =
                p * static_cast<std::uint64_t>(channels) + static_cast<std::uint64_t>(c);
            if (sourceDepth == 1001) {
                if (destinationBpc == 1001)
                    floatsOut[out] = floatsIn[in];
                else
                    bytesOut[out] = FloatToByte(floatsIn[in]);
            } else if (destinationBpc == 1001) {
                floatsOut[out] = static_cast<float>(bytesIn[in]) / 255.0f;
            } else {
                bytesOut[out] = bytesIn[in];
            }
        }
    }
}

void ReadCanvasPixels(const lib::Canvas& canvas, std::int32_t bpc, KtChannelOrder order, std::uint32_t size,
                      BufferUnit unit, void* buffer) {
    const GlApi& gl = Gl();
    const kcore::gl::KtTexturePtr texture = canvas.Texture();
    const std::uint32_t readWidth = std::min<std::uint32_t>(canvas.RenderedWidth(), texture->Width());
    const std::uint32_t readHeight = std::min<std::uint32_t>(canvas.RenderedHeight(), texture->Height());
    const std::uint64_t count =
        PixelsThatFit(size, unit, order, bpc, std::uint64_t(readWidth) * std::uint64_t(readHeight));
    if (count == 0 || (bpc != 1000 && bpc != 1001))
        return;

    const kcore::gl::KtFrameBuffer frameBuffer;
    kcore::gl::KtPixelBufferRead pack(texture->Width(), texture->Height(), texture->InternalFormat(),
                                      texture->Type());
    // Undoes the bindings on every path; the two objects delete themselves after it.
    struct Unbind {
        const GlApi& gl;
        const kcore::gl::KtFrameBuffer& frameBuffer;
        bool mapped = false;
        ~Unbind() {
            if (mapped)
                gl.UnmapBuffer(GL_PIXEL_PACK_BUFFER);
            gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
            gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        }
    } unbind{gl, frameBuffer};

    frameBuffer.Bind();
    gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture->Id(), 0);
    const std::uint32_t packBuffer = pack.Create();
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, static_cast<GLsizei>(readWidth), static_cast<GLsizei>(readHeight), GL_RGBA,
                  texture->Type(), nullptr);
    const void* mapped = gl.MapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    unbind.mapped = mapped != nullptr;
    kcore::gl::CheckGLError();
    if (!mapped)
        throw kcore::gl::GLExceptionFor(GL_OUT_OF_MEMORY);
    const std::int32_t sourceDepth = texture->Type() == GL_FLOAT ? 1001 : 1000;
    ConvertPixels(mapped, sourceDepth, buffer, order, bpc, count);
}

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
    const auto w = static_cast<std::uint32_t>(std::ceil(static_cast<float>(width) * factor));
    const auto h = static_cast<std::uint32_t>(std::ceil(static_cast<float>(height) * factor));
    return Create(w, h, bpc);
}

GlaroCanvasPtr GlaroCanvas::Create(int width, int height, std::int32_t bpc, std::uint32_t format,
                                   std::uint32_t type, const void* pixels) {
    GlaroCanvasPtr canvas(new GlaroCanvas(NewCanvas(width, height, bpc, format, type, pixels)));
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

std::uint32_t GlaroCanvas::GetBufferSize(KtChannelOrder order) const {
    return GetBufferSize(canvas_->RenderedWidth(), canvas_->RenderedHeight(), order);
}

std::uint32_t GlaroCanvas::GetBufferSize(std::uint32_t width, std::uint32_t height, KtChannelOrder order) {
    return width * height * (order == kstw::media::BGRA ? 4u : 3u);
}

void GlaroCanvas::GetBuffer(std::int32_t bpc, KtChannelOrder order, std::uint32_t size, void* out) const {
    ReadCanvasPixels(*canvas_, bpc, order, size, BufferUnit::Bytes, out);
}

void GlaroCanvas::Render2DTexturedTriangles(const float* vertices, std::uint32_t count, std::uint32_t mode,
                                            std::uint32_t width, std::uint32_t height, Downsample downsample,
                                            const kcore::gl::KtShaderProgramTablePtr& programs,
                                            kcore::gl::KtShaderProgramTable::Program program) {
    if (count == 0)
        return;
    canvas_->SetDimensions(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), downsample);
    float projection[16];
    lib::SetOrthographicViewport(width, height, static_cast<std::int32_t>(canvas_->RenderedWidth()),
                                 static_cast<std::int32_t>(canvas_->RenderedHeight()), 1.0f, projection);
    const GlApi& gl = Gl();
    const kcore::gl::KtShaderProgramTable::Locations& locations = programs->LocationsAt(program);
    programs->ProgramAt(program)->Use();
    gl.UniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, projection);
    if (program != kcore::gl::KtShaderProgramTable::Default &&
        program != kcore::gl::KtShaderProgramTable::ColorRGBA)
        gl.Uniform1i(locations.textureMap, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    lib::DrawClientVertices(lib::TexturedQuadLayout(), vertices, count, mode);
    gl.UseProgram(0);
}

const std::shared_ptr<lib::Canvas>& GlaroCanvas::Impl() const {
    return canvas_;
}

GlaroView::GlaroView(const GlaroCameraPtr& camera, GlaroCanvasPtr canvas, Downsample downsample)
    : canvas_(std::move(canvas)), camera_(camera), downsample_(downsample) {}

GlaroView::~GlaroView() {
    camera_.reset();
    canvas_.reset();
}

GlaroViewPtr GlaroView::Create(std::uint32_t width, std::uint32_t height, Downsample downsample,
                               std::int32_t bpc) {
    return Create(nullptr, width, height, downsample, bpc);
}

GlaroViewPtr GlaroView::Create(const GlaroCameraPtr& camera, std::uint32_t width, std::uint32_t height,
                               Downsample downsample, std::int32_t bpc) {
    GlaroCanvasPtr canvas = GlaroCanvas::Create(width, height, downsample, bpc);
    return GlaroViewPtr(new GlaroView(camera, std::move(canvas), downsample));
}

kcore::gl::KtShaderProgramTable::Program GlaroView::RenderedChannelsShaderType(bool withAlpha) const {
    return ChannelsShaderType(options_.channels, withAlpha);
}

kcore::gl::KtShaderProgramTable::Program GlaroView::ChannelsShaderType(std::int32_t channels,
                                                                       bool withAlpha) {
    using T = kcore::gl::KtShaderProgramTable;
    switch (channels) {
    case 0:
        return T::TextureRGBA;
    case 1:
        return withAlpha ? T::TextureRGBStraightA : T::TextureRGBStraight;
    case 2:
        return T::TextureAAAA;
    case 3:
        return withAlpha ? T::TextureRRRA : T::TextureRRR1;
    case 4:
        return withAlpha ? T::TextureGGGA : T::TextureGGG1;
    case 5:
        return withAlpha ? T::TextureBlueA : T::TextureBBB1;
    default:
        return T::TextureRGBStraightA;
    }
}

} // namespace oxel::glaro
