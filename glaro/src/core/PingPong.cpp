#include <caches/ResourceCacheManager.h>
#include <core/PingPong.h>
#include <core/RenderHelpers.h>
#include <core/RenderSettings.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>

#include <algorithm>
#include <array>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {
CanvasPtr NewTargetCanvas(std::int32_t width, std::int32_t height, std::int32_t internalFormat,
                          ResourceCacheManager& caches) {
    auto canvas = std::make_shared<Canvas>(
        caches.CreateTexture(width, height, internalFormat, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
    canvas->SetDimensions(width, height, 2);
    return canvas;
}
} // namespace

PingPong::PingPong(std::int32_t width, std::int32_t height, std::int32_t bpc, ResourceCacheManager& caches,
                   std::shared_ptr<const RenderSettings> settings)
    : width_(width), height_(height), bitsPerChannel_(bpc), settings_(std::move(settings)) {
    const std::int32_t internalFormat = GlInternalFormatForBPC(bpc);
    canvasA_ = NewTargetCanvas(width, height, internalFormat, caches);
    canvasB_ = NewTargetCanvas(width, height, internalFormat, caches);
    frameBuffer_ = std::make_shared<KtFrameBuffer>();
    multisampleFrameBuffer_ = std::make_shared<KtFrameBuffer>();
}

void PingPong::RenewCanvases(ResourceCacheManager& caches) {
    const std::int32_t internalFormat = GlInternalFormatForBPC(bitsPerChannel_);
    for (CanvasPtr* canvas : {&canvasA_, &canvasB_}) {
        const KtTexture& texture = *(*canvas)->Texture();
        if (texture.Width() != width_ || texture.Height() != height_ ||
            texture.InternalFormat() != internalFormat)
            *canvas = NewTargetCanvas(width_, height_, internalFormat, caches);
        else
            (*canvas)->SetDimensions(width_, height_, 2);
    }
    boundSource_.reset();
    resolveRegion_.reset();
}

void PingPong::BindTexture(const CanvasPtr& canvas) {
    boundSource_ = canvas;
    const GlApi& gl = Gl();
    gl.ActiveTexture(GL_TEXTURE0);
    canvasA_->UnbindTexture();
    boundSource_->BindTexture();
}

void PingPong::Bind() {
    frameBuffer_->Bind();
    Reattach();
}

void PingPong::Reattach() {
    frameBuffer_->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    Gl().ActiveTexture(GL_TEXTURE0);
    Source()->BindTexture();
    frameBuffer_->AttachTexture(canvasB_->Texture(), GL_COLOR_ATTACHMENT0_EXT);
}

void PingPong::Detach() {
    Source()->UnbindTexture();
    frameBuffer_->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
}

void PingPong::RebindSource(const CanvasPtr& canvas) {
    boundSource_ = canvas;
    Gl().ActiveTexture(GL_TEXTURE0);
    boundSource_->BindTexture();
}

int PingPong::ReleaseBoundSource() {
    if (!boundSource_)
        return -1;
    boundSource_.reset();
    return 0;
}

void PingPong::ExchangeSource(CanvasPtr canvas) {
    canvasA_->Swap(*canvas);
    canvasA_->BindTexture();
}

void PingPong::Unbind() {
    Detach();
    Gl().BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

void PingPong::Swap() {
    Gl().ActiveTexture(GL_TEXTURE0);
    if (boundSource_) {
        boundSource_->UnbindTexture();
        boundSource_.reset();
    } else {
        canvasA_->UnbindTexture();
    }
    canvasA_->Swap(*canvasB_);
    frameBuffer_->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
    canvasA_->BindTexture();
    frameBuffer_->AttachTexture(canvasB_->Texture(), GL_COLOR_ATTACHMENT0_EXT);
}

void PingPong::AttachTarget(CanvasPtr canvas) {
    frameBuffer_->AttachTexture(canvas->Texture(), GL_COLOR_ATTACHMENT0_EXT);
    canvasB_->Swap(*canvas);
}

bool PingPong::SizeTarget(ShaderManager& shaders, ResourceCacheManager& caches, float needWidth,
                          float needHeight, std::int32_t width, std::int32_t height, int downsample) {
    const KtTexture& texture = *canvasB_->Texture();
    if (needWidth <= static_cast<float>(texture.Width()) &&
        static_cast<float>(texture.Height()) >= needHeight) {
        canvasB_->SetDimensions(width, height, downsample);
        return false;
    }
    Detach();
    KtTexturePtr exact;
    try {
        // Exactly the size asked for: a module reading past the picture's edge (a blur) finds the
        // texture's edge there, never whatever margin a larger texture lent from the pool would add,
        // which would make the picture depend on earlier frames.
        exact = caches.CreateTexture(
            static_cast<std::int32_t>(needWidth), static_cast<std::int32_t>(needHeight),
            GlInternalFormatForBPC(bitsPerChannel_), 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
    } catch (...) {
        Reattach();
        throw;
    }
    const CanvasPtr grown = std::make_shared<Canvas>(exact);
    Reattach();
    Clear(shaders, ClearArea::Whole(), grown);
    grown->SetDimensions(width, height, downsample);
    AttachTarget(grown);
    return true;
}

namespace {

// Clears the texels of `rect` in the attached texture to transparent black under a plain state.
// A clear of the whole texture is one the software rasteriser does tile by tile; a scissored one
// it draws as a quad through a fragment program, so a smaller rectangle is written directly into
// the texture instead where GL can, unless a colour mask would keep channels a clear keeps.
void ClearTexels(const KtTexture& texture, const PixelRect& rect) {
    if (rect.Empty())
        return;
    const GlApi& gl = Gl();
    const bool whole = rect.x == 0 && rect.y == 0 && rect.width == std::int32_t(texture.Width()) &&
                       rect.height == std::int32_t(texture.Height());
    const std::array<GLboolean, 4> mask = GlStateRecord::ColourMask();
    if (!whole && gl.ClearTexSubImage && mask[0] && mask[1] && mask[2] && mask[3]) {
        // Without data the texels are filled with zeros: transparent black in every format.
        gl.ClearTexSubImage(texture.Id(), 0, rect.x, rect.y, 0, rect.width, rect.height, 1, GL_RGBA,
                            GL_UNSIGNED_BYTE, nullptr);
        return;
    }
    ClearToTransparent(rect);
}

} // namespace

bool PingPong::BoundedClears() const {
    return !settings_ || settings_->boundedClears;
}

std::int32_t ClearMargin(std::uint32_t used) {
    return 2 + std::int32_t(used / 50u);
}

namespace {

// What a width x height request uses of a texture, and the area a bounded clear of it covers: the
// used size and its margin, no more than the texture.
struct UsedArea {
    std::int32_t usedWidth = 0, usedHeight = 0, width = 0, height = 0;
};

UsedArea BoundedClearArea(const KtTexture& texture, std::int32_t width, std::int32_t height, int downsample) {
    const auto textureWidth = std::int32_t(texture.Width()), textureHeight = std::int32_t(texture.Height());
    std::uint32_t usedWidth = 0, usedHeight = 0;
    Canvas::UsedSize(width, height, textureWidth, textureHeight, downsample, usedWidth, usedHeight);
    return {std::int32_t(usedWidth), std::int32_t(usedHeight),
            std::min(textureWidth, std::int32_t(usedWidth) + ClearMargin(usedWidth)),
            std::min(textureHeight, std::int32_t(usedHeight) + ClearMargin(usedHeight))};
}

} // namespace

void PingPong::Clear(ShaderManager& shaders, const ClearArea& area, PingPongCanvas canvas) {
    if (canvas == PingPongCanvas::Source) {
        Swap();
        Clear(shaders, area, PingPongCanvas::Target);
        Swap();
        return;
    }
    const KtTexture& texture = *canvasB_->Texture();
    std::int32_t areaWidth = std::int32_t(texture.Width()), areaHeight = std::int32_t(texture.Height());
    std::int32_t keepWidth = 0, keepHeight = 0;
    if (area.part != ClearArea::Part::Whole && BoundedClears()) {
        const UsedArea used = BoundedClearArea(texture, area.width, area.height, area.downsample);
        if (area.part == ClearArea::Part::Used || !area.wholeTexture) {
            areaWidth = used.width;
            areaHeight = used.height;
        }
        if (area.part == ClearArea::Part::AroundUsed) {
            keepWidth = used.usedWidth;
            keepHeight = used.usedHeight;
        }
    }
    ClearTargetArea(shaders, areaWidth, areaHeight, keepWidth, keepHeight);
}

void PingPong::Clear(ShaderManager& shaders, const ClearArea& area, const CanvasPtr& canvas) {
    AttachTarget(canvas);
    Clear(shaders, area, PingPongCanvas::Target);
    AttachTarget(canvas);
}

void PingPong::ReadyTarget(ShaderManager& shaders, const std::optional<ClearArea>& clear, float* projection) {
    if (clear)
        Clear(shaders, *clear);
    SetOrthographicViewport(static_cast<std::uint32_t>(canvasB_->RequestedWidth()),
                            static_cast<std::uint32_t>(canvasB_->RequestedHeight()),
                            static_cast<std::int32_t>(canvasB_->RenderedWidth()),
                            static_cast<std::int32_t>(canvasB_->RenderedHeight()), 1.0f, projection);
}

bool PingPong::ContentMayStandInForClear() const {
    return BoundedClears() && GlStateRecord::FragmentsWritePlainly(false);
}

void PingPong::ClearTargetArea(ShaderManager& shaders, std::int32_t areaWidth, std::int32_t areaHeight,
                               std::int32_t keepWidth, std::int32_t keepHeight) {
    const KtTexturePtr texture = canvasB_->Texture();
    const auto width = std::int32_t(texture->Width()), height = std::int32_t(texture->Height());
    if (GlStateRecord::FragmentsWritePlainly(false)) {
        // The same texels as the fill, without running a fragment program over every one of them.
        TakeFillState(width, height, shaders);
        areaWidth = std::clamp(areaWidth, 0, width);
        areaHeight = std::clamp(areaHeight, 0, height);
        keepWidth = std::clamp(keepWidth, 0, areaWidth);
        keepHeight = std::clamp(keepHeight, 0, areaHeight);
        if (keepWidth == 0 || keepHeight == 0)
            ClearTexels(*texture, PixelRect{0, 0, areaWidth, areaHeight});
        else
            ClearAroundCorner(areaWidth, areaHeight, keepWidth, keepHeight);
        return;
    }
    // Only the plain clear is bounded; a fill under the caller's state covers the texture.
    FillRectangle(width, height, shaders, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

void ClearAroundCorner(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t keepWidth,
                       std::int32_t keepHeight) {
    // The strip right of the kept corner, full height, and the one above it. The kept corner is
    // drawn next, into this same target: scissored clears go with that draw to the rasteriser,
    // where a texel clear would first wait for the draws still reading the texture.
    for (const PixelRect& strip : {PixelRect{keepWidth, 0, areaWidth - keepWidth, areaHeight},
                                   PixelRect{0, keepHeight, keepWidth, areaHeight - keepHeight}})
        if (!strip.Empty())
            ClearToTransparent(strip);
}

void ClearMarginAroundUsed(const KtTexture& texture, std::int32_t width, std::int32_t height,
                           int downsample) {
    const UsedArea used = BoundedClearArea(texture, width, height, downsample);
    ClearAroundCorner(used.width, used.height, used.usedWidth, used.usedHeight);
}

void PingPong::ResolveMultisample(std::uint32_t attachment) {
    const GlApi& gl = Gl();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, multisampleFrameBuffer_->Id());
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, frameBuffer_->Id());
    const KtTexturePtr target = canvasB_->Texture();
    const PixelRect whole{0, 0, std::int32_t(target->Width()), std::int32_t(target->Height())};
    const PixelRect r = resolveRegion_ ? resolveRegion_->Intersection(whole) : whole;
    if (!r.Empty())
        gl.BlitFramebuffer(r.x, r.y, r.x + r.width, r.y + r.height, r.x, r.y, r.x + r.width, r.y + r.height,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
    ++resolveCount_;
    lastResolveTexture_ = target->Id();
    // The multisample framebuffer is still bound for reading: drawing goes to it for the detach.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, multisampleFrameBuffer_->Id());
    multisampleFrameBuffer_->DetachTexture(attachment);
    frameBuffer_->Bind();
}

void PingPong::AttachMultisample(const KtRenderBufferPtr& renderBuffer, std::uint32_t attachment) {
    // The attachment replaces whatever was at that point.
    multisampleFrameBuffer_->Bind();
    multisampleFrameBuffer_->AttachRenderBuffer(renderBuffer, attachment);
}

void FillRectangle(std::int32_t width, std::int32_t height, ShaderManager& shaders, float x, float y,
                   float red, float green, float blue, float alpha) {
    float projection[16];
    SetOrthographicViewport(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), width,
                            height, 1.0f, projection);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float strip[4][6] = {
        {x, y, red, green, blue, alpha},
        {x + w, y, red, green, blue, alpha},
        {x, y + h, red, green, blue, alpha},
        {x + w, y + h, red, green, blue, alpha},
    };
    shaders.UseTableProgram(KtShaderProgramTable::ColorRGBA, projection, GL_TEXTURE0, 0.0f, 0.0f);
    DrawClientVertices(ColouredShapeLayout(2), &strip[0][0], 4, GL_TRIANGLE_STRIP);
    shaders.Unbind();
}

void TakeFillState(std::int32_t width, std::int32_t height, ShaderManager& shaders) {
    const kcore::gl::GlApi& gl = kcore::gl::Gl();
    float projection[16];
    SetOrthographicViewport(std::uint32_t(std::max(width, 0)), std::uint32_t(std::max(height, 0)), width,
                            height, 1.0f, projection);
    shaders.Unbind();
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    for (const VertexAttribute& a : ColouredShapeLayout(2).attributes)
        gl.DisableVertexAttribArray(a.index);
}

void ClearToTransparent(const PixelRect& rect) {
    const ScissorScope scissor(rect);
    const ScopedClearColour transparent(0.0f, 0.0f, 0.0f, 0.0f);
    Gl().Clear(GL_COLOR_BUFFER_BIT);
}

namespace {
std::optional<GlRect> AsGlRect(const std::optional<PixelRect>& box) {
    if (!box)
        return std::nullopt;
    return GlRect{box->x, box->y, box->width, box->height};
}
} // namespace

ScissorScope::ScissorScope(const std::optional<PixelRect>& box) : scissor_(AsGlRect(box)) {}

} // namespace oxel::glaro::lib
