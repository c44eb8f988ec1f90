#include <caches/ResourceCacheManager.h>
#include <core/PingPong.h>
#include <core/PlanePictures.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtGLexception.h>
#include <materials/AbstractMaterial.h>
#include <materials/EffectRunDraws.h>
#include <materials/EffectRunPlan.h>
#include <passes/masks/MaterialHelper.h>

#include <project/ProjectSettings.h>

#include <array>
#include <stdexcept>
#include <string>

namespace oxel::glaro::lib {

using namespace kcore::gl;

AbstractMaterial::AbstractMaterial(std::int32_t kind_, std::int32_t width_, std::int32_t height_,
                                   float pixelAspect_, const Point2& origin_, std::int32_t globalTime,
                                   std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
                                   std::int32_t layerLength, std::int32_t blend, const MaskDataList& masks_,
                                   const oxel::project::EffectInstanceList& effects_,
                                   std::int32_t cacheResult_)
    : kind(kind_), width(width_), height(height_),
      origin(origin_), pluginInts{globalTime, layerTime, frame, layerFrame, layerLength}, geometryWord(blend),
      effects(effects_), masks(masks_), cacheResult(cacheResult_), pixelAspect(pixelAspect_) {
    InitPostFilterDimensions();
}

AbstractMaterial::~AbstractMaterial() = default;

void AbstractMaterial::InitPostFilterDimensions() {
    postFilteredDimensions.clear();
    if (effects.IsEmpty()) {
        postFilteredDimensions.push_back(
            std::make_shared<PostFilteredDimension>(PostFilteredDimension{width, height, 0, 0, 0, 0}));
        return;
    }
    PostFilteredDimension running{width, height, 0, 0, 0, 0};
    tagOxelTexture description{0,   GL_UNSIGNED_BYTE, GL_RGBA, width, height, width, height, 0.0f, 0.0f, 1.0f,
                               1.0f};
    const bool flag = IsTextOrGrade(kind);
    for (const oxel::project::EffectInstancePtr& effect : effects) {
        std::shared_ptr<oxel::project::AbstractPlugin> keep;
        if (oxel::project::AbstractPlugin2D* plugin = VideoEffectOf(*effect, keep)) {
            int left = 0, right = 0, top = 0, bottom = 0;
            plugin->GetRenderGrowth(effect.get(), description, running.width, running.height, 1.0f,
                                    static_cast<float>(pixelAspect), flag, pluginInts[1], &left, &right, &top,
                                    &bottom);
            running.width += left + right;
            running.height += bottom + top;
            running.left += left;
            running.right += right;
            running.bottom += bottom;
            running.top += top;
            description.allocatedWidth = description.width = running.width;
            description.allocatedHeight = description.height = running.height;
        }
        postFilteredDimensions.push_back(std::make_shared<PostFilteredDimension>(running));
    }
}

std::int32_t AbstractMaterial::PostFilteredWidth() const {
    return postFilteredDimensions.empty() ? width : postFilteredDimensions.back()->width;
}

std::int32_t AbstractMaterial::PostFilteredHeight() const {
    return postFilteredDimensions.empty() ? height : postFilteredDimensions.back()->height;
}

AbstractMaterial::Point2 AbstractMaterial::PostFilterOffset() const {
    if (postFilteredDimensions.empty())
        return Point2(0.0f, 0.0f);
    const PostFilteredDimension& last = *postFilteredDimensions.back();
    return Point2(static_cast<float>(last.left), static_cast<float>(last.bottom));
}

AbstractMaterial::Point2 AbstractMaterial::PostFilterFarOffset() const {
    if (postFilteredDimensions.empty())
        return Point2(0.0f, 0.0f);
    const PostFilteredDimension& last = *postFilteredDimensions.back();
    return Point2(static_cast<float>(last.right), static_cast<float>(last.top));
}

std::array<AbstractMaterial::Point3, 4> AbstractMaterial::BuildLayerQuad(std::vector<Point3>& out) const {
    float w = static_cast<float>(PostFilteredWidth());
    float h = static_cast<float>(PostFilteredHeight());
    const Point2 offset = PostFilterOffset();
    float dx = -offset.x;
    float dy = -offset.y;
    if (kind == GradeMaterialKind) {
        w = static_cast<float>(width);
        h = static_cast<float>(height);
        dx = dy = 0.0f;
    }
    const float ox = origin.x;
    const float oy = origin.y;
    const std::array<Point3, 4> quad{Point3(dx + ox, dy + oy, 0.0f), Point3(w + dx + ox, dy + oy, 0.0f),
                                     Point3(dx + ox, h + dy + oy, 0.0f),
                                     Point3(w + dx + ox, h + dy + oy, 0.0f)};
    out.assign(quad.begin(), quad.end());
    return quad;
}

std::int32_t AbstractMaterial::Render(const CanvasPtr& sizeCanvas, const TriangleListVector& lists,
                                      std::size_t index, const GlaroCameraPtr& camera, RenderContext& context,
                                      int downsample, float scale, const LightList& lights,
                                      AlphaShadowMapCache* shadowMaps) {
    StopIfGivenUp(context);
    PingPong& pingPong = *context.pingPong;
    if (cachedPicture) {
        if (pingPong.HasBoundSource()) {
            if (pingPong.Source()->Texture() != cachedPicture->Texture())
                pingPong.RebindSource(cachedPicture);
        } else {
            pingPong.BindTexture(cachedPicture);
        }
        return 0;
    }

    // Readers take a picture's used area and the texels next to it: without masks or effects,
    // which may read further out, the clears can stop there.
    // A content stage that clears the target itself would only clear it again.
    const TriangleList* content = index < lists.size() ? lists[index].get() : nullptr;
    const bool plain = masks.IsEmpty() && effects.Count() == 0;
    const bool contentClears = content && pingPong.ContentMayStandInForClear() &&
                               ContentClearsTarget(sizeCanvas, *content, camera, context, downsample);
    // Such a content swaps its picture into the source: the source's texture becomes the target,
    // which every later draw clears or overwrites before reading it. On the software rasteriser a
    // clear of it would wait for the composite still sampling it.
    // A content that clears the source's texture itself draws into canvas A: a bound source (another
    // picture's own texture) is dropped by the clear it then does without.
    const bool sourceClearedByContent =
        !pingPong.HasBoundSource() && pingPong.ContentMayStandInForClear() && ContentClearsSource();
    const bool clearSource = !(plain && contentClears) && !sourceClearedByContent;
    const auto clearCanvases = [&](bool target, bool source) {
        std::int32_t areaWidth = 0, areaHeight = 0;
        if (plain && ContentArea(areaWidth, areaHeight)) {
            if (target)
                pingPong.Clear(*context.shaderManager, ClearArea::Used(areaWidth, areaHeight, downsample));
            if (source)
                pingPong.Clear(*context.shaderManager, ClearArea::Used(areaWidth, areaHeight, downsample),
                               PingPongCanvas::Source);
        } else {
            if (target)
                pingPong.Clear(*context.shaderManager);
            if (source)
                pingPong.Clear(*context.shaderManager, ClearArea::Whole(), PingPongCanvas::Source);
        }
    };
    // On the software rasteriser a sub-texture clear of the target waits for the draws still
    // writing it, and the source's clear switches the attachment twice; a picture that is bound
    // from its own texture needs neither.
    // With effects after such a picture the canvases wait for the effect loop: each clear here would
    // be one more pass of its own before the layer's only draw.
    const bool effectsLeaveCanvases = !plain && LeavesCanvasesUnread(context);
    const bool leaveCanvases = effectsLeaveCanvases || (plain && pingPong.ContentMayStandInForClear() &&
                                                        (ContentBindsOwnPicture() || sourceClearedByContent));
    // A content that only fills the source leaves the target as it found it, and the effect loop
    // clears the whole target before each effect it runs: a clear of it here would be cleared again
    // before anything reads it.
    const bool effectsClearTarget = !plain && masks.IsEmpty() && pingPong.ContentMayStandInForClear() &&
                                    ContentClearsSource() && AnEffectRuns();
    if (!leaveCanvases)
        clearCanvases(!contentClears && !effectsClearTarget, clearSource);
    context.shaderManager->ReleaseProgram();

    if (index >= lists.size())
        throw std::out_of_range("AbstractMaterial::Render: no triangle list at the index");
    const TriangleListPtr& list = lists[index];
    // A video frame bound from its decoded planes, read only by the last run of its effects, may be
    // left undrawn: the run left for the planes pass, or a transition side's for the mix there, reads
    // the planes (PlanePictureLeft). Whatever the loop leaves otherwise is drawn when it ends.
    const bool pictureMayStayUndrawn = plain ? false
                                             : masks.IsEmpty() && cacheResult == MaterialCacheNone &&
                                                   context.renderSettings->planePicturesIntoPlanes;
    const PlanePictureMayStayUndrawn mayStayUndrawn(pictureMayStayUndrawn ? this : nullptr);
    const std::int32_t status =
        RenderContent(sizeCanvas, list, camera, context, downsample, scale, lights, shadowMaps);
    if (status != 0) {
        // A content with nothing to show leaves the canvases cleared as they always were.
        const bool clearTargetNow = (leaveCanvases || effectsClearTarget) && !contentClears;
        const bool clearSourceNow = leaveCanvases || !clearSource;
        if (clearTargetNow || clearSourceNow)
            clearCanvases(clearTargetNow, clearSourceNow);
        return status;
    }
    if (effectsLeaveCanvases)
        context.canvasClearsLeft += 2;
    RenderMasks(context, downsample);
    RenderEffects(list->geometry.matrix, camera, context, downsample, kcore::KtID(),
                  masks.IsEmpty() && ContentInsideCube());
    if (cacheResult == MaterialCacheResult)
        CaptureResult(context.pingPong);
    return 0;
}

bool AbstractMaterial::LeavesCanvasesUnread(const RenderContext& context) const {
    return context.renderSettings->canvasesLeftUncleared && masks.IsEmpty() && ContentBindsOwnPicture() &&
           context.pingPong->ContentMayStandInForClear();
}

bool AbstractMaterial::AnEffectRuns() const {
    for (std::size_t i = 0; i < effects.Count(); ++i) {
        std::shared_ptr<oxel::project::AbstractPlugin> keep;
        if (VideoEffectOf(*effects[i], keep))
            return true;
    }
    return false;
}

bool AbstractMaterial::ContentArea(std::int32_t&, std::int32_t&) const {
    return false;
}

bool AbstractMaterial::ContentClearsTarget(const CanvasPtr&, const TriangleList&, const GlaroCameraPtr&,
                                           const RenderContext&, int) const {
    return false;
}

bool AbstractMaterial::RenderMasks(RenderContext& context, int downsample) {
    return MaterialHelper::RenderMasks(masks, context, width, height, downsample);
}

void AbstractMaterial::RenderEffects(const Matrix& layerMatrix, const GlaroCameraPtr& camera,
                                     RenderContext& context, int downsample, const kcore::KtID& stopID,
                                     bool sourceInsideCube) {
    DrawEffectRuns(*this, layerMatrix, camera, context, downsample, stopID, sourceInsideCube);
}

void BlitPictureInto(PingPong& pingPong, const Canvas& picture, const KtTexturePtr& texture,
                     std::int32_t width, std::int32_t height) {
    const GlApi& gl = Gl();
    const KtFrameBufferPtr& read = pingPong.MultisampleFrameBuffer();
    const KtFrameBufferPtr& draw = pingPong.FrameBuffer();
    const auto detach = [&] {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, 0);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, 0);
        draw->Bind();
        draw->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        read->Bind();
        read->DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    };
    try {
        read->Bind();
        read->AttachTexture(picture.Texture(), GL_COLOR_ATTACHMENT0_EXT);
        draw->Bind();
        draw->AttachTexture(texture, GL_COLOR_ATTACHMENT0_EXT);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER_EXT, read->Id());
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_EXT, draw->Id());
        gl.BlitFramebuffer(0, 0, GLint(picture.RenderedWidth()), GLint(picture.RenderedHeight()), 0, 0, width,
                           height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    } catch (...) {
        detach();
        throw;
    }
    detach();
}

void AbstractMaterial::CaptureResult(const PingPongPtr& target) {
    const GlApi& gl = Gl();
    const CanvasPtr source = target->Source();
    target->Detach();
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    cachedPicture.reset();
    cachedPicture =
        Canvas::Create(static_cast<std::int32_t>(source->RenderedWidth()),
                       static_cast<std::int32_t>(source->RenderedHeight()), target->BitsPerChannel());
    if (!cachedPicture)
        throw KtGLexception("Could not create a Canvas", 1285);
    cachedPicture->SetDimensions(source->RequestedWidth(), source->RequestedHeight(), 3);

    BlitPictureInto(*target, *source, cachedPicture->Texture(), std::int32_t(cachedPicture->RenderedWidth()),
                    std::int32_t(cachedPicture->RenderedHeight()));
    target->Bind();
}

void AbstractMaterial::PlaceMasks(float width_, float height_, const float matrix[16]) {
    std::array<float, 16> elements{};
    for (int i = 0; i < 16; ++i)
        elements[std::size_t(i)] = matrix[i];
    // The matrix arrives in GL's column order; the masks take it row by row.
    const Matrix placement = Matrix(elements).Transposed();
    const Point2 offset = PostFilterOffset();
    float x = -offset.x;
    float y = -offset.y;
    if (kind == TextMaterialKind) {
        x = -offset.x - 0.5f * static_cast<float>(PostFilteredWidth());
        y = -offset.y - 0.5f * static_cast<float>(PostFilteredHeight());
    } else if (kind == GradeMaterialKind) {
        x = 0.0f;
        y = 0.0f;
    }
    for (const MaskDataPtr& mask : masks)
        mask->Place(x, y, width_, height_, placement);
}

} // namespace oxel::glaro::lib
