#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/RenderSettings.h>
#include <core/TextureDraws.h>
#include <glaro/gl/GlApi.h>
#include <materials/ImageLayerMaterial.h>

#include <glaro/SourceReadFailure.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

std::uint32_t UploadFormat(kstw::media::KtChannelOrder order) {
    switch (order) {
    case kstw::media::BGR:
        return GL_BGR;
    case kstw::media::RGB:
        return GL_RGB;
    default:
        return GL_BGRA;
    }
}

constexpr std::int32_t kViewerLimit[2] = {1920, 1088};

// The largest picture a still is read at: the viewer's 1920 x 1088, or in an export-quality render
// of a larger frame that frame's canvases (at most the largest target), as the export reads its
// clips: a 3840 x 2160 still in a 3840 x 2160 export keeps its pixels instead of being scaled down
// to fit the viewer's size and drawn back up. A frame that fits the viewer's size reads stills as
// the viewer does.
std::array<std::int32_t, 2> ReadLimit(const RenderContext& context) {
    const RenderSettings& settings = *context.renderSettings;
    if (settings.exportFlag == 0 || !context.pingPong)
        return {kViewerLimit[0], kViewerLimit[1]};
    return {std::clamp(context.pingPong->Width(), kViewerLimit[0], settings.MaxWidth()),
            std::clamp(context.pingPong->Height(), kViewerLimit[1], settings.MaxHeight())};
}

// The viewer's key is the file's own; a picture read at a larger limit is kept apart from it.
std::wstring KeyAtLimit(const std::wstring& path, const std::array<std::int32_t, 2>& limit) {
    std::wstring key = ImageCacheKey(path);
    if (limit[0] != kViewerLimit[0] || limit[1] != kViewerLimit[1])
        key += L'@' + std::to_wstring(limit[0]) + L'x' + std::to_wstring(limit[1]);
    return key;
}

} // namespace

ImageLayerMaterial::ImageLayerMaterial(const oxel::project::ImageAssetPtr& image_, std::int32_t width_,
                                       std::int32_t height_, float pixelAspect_, std::int32_t globalTime,
                                       std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
                                       std::int32_t layerLength, std::int32_t blend,
                                       const MaskDataList& masks_,
                                       const oxel::project::EffectInstanceList& effects_,
                                       std::int32_t cacheResult_)
    : AbstractMaterial(ImageMaterialKind, width_, height_, pixelAspect_, Point2(0.0f, 0.0f), globalTime,
                       layerTime, frame, layerFrame, layerLength, blend, masks_, effects_, cacheResult_),
      image(image_) {}

bool ImageLayerMaterial::CachedTexture(RenderContext& context, const std::wstring& key, KtTexturePtr& out) {
    if (!GetImageCacheEntry(*context.textureCache, key, out))
        return false;
    imageWidth = out->Width();
    imageHeight = out->Height();
    return true;
}

void ImageLayerMaterial::FetchTexture(RenderContext& context, KtTexturePtr& out) {
    FetchTexture(context, KeyAtLimit(image->Filename(), ReadLimit(context)), out);
}

void ImageLayerMaterial::FetchTexture(RenderContext& context, const std::wstring& key, KtTexturePtr& out) {
    if (CachedTexture(context, key, out))
        return;

    PixelDataPtr data;
    if (!GetImageCacheEntry(*context.pixelDataCache, key, data)) {
        auto loaded = std::make_shared<PixelData>();
        const std::array<std::int32_t, 2> limit = ReadLimit(context);
        loaded->Load(*image, limit[0], limit[1]);
        data = loaded;
        // What was cached of the file before it changed is never found again.
        const std::wstring file = ImageCacheKeyPrefix(image->Filename());
        context.pixelDataCache->RemoveWithPrefix(file);
        context.textureCache->RemoveWithPrefix(file);
        // A refusal only means the pixels are used uncached.
        context.pixelDataCache->Add(key, data);
    }
    imageWidth = data->width;
    imageHeight = data->height;
    if (imageWidth == 0 || imageHeight == 0)
        return;

    const std::int32_t internalFormat = GlInternalFormatForBPC(context.pingPong->BitsPerChannel());
    const std::uint32_t format = UploadFormat(image->PixelChannelOrder());
    const auto upload = std::make_shared<KtTexture>(GL_TEXTURE_2D, internalFormat, imageWidth, imageHeight,
                                                    format, GL_UNSIGNED_BYTE, GL_LINEAR, data->pixels.get());
    // The finished texture is a render target: it is allocated as RGBA whatever the file's layout.
    // Allocated with a BGRA hint, llvmpipe copied BGRA uploads into it without running the
    // premultiplying program over parts of large pictures.
    auto target = std::make_shared<KtTexture>(GL_TEXTURE_2D, internalFormat, imageWidth, imageHeight, GL_RGBA,
                                              GL_UNSIGNED_BYTE, GL_LINEAR);
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int program = image->PixelBitCount() == 32 ? KtShaderProgramTable::TextureRGBAPreMult
                                                     : KtShaderProgramTable::TextureRGBA;
    CopyTextureThroughProgram(imageWidth, imageHeight, target, upload, context.pingPong->FrameBuffer(),
                              *context.shaderManager, program, transparent, true);
    context.textureCache->Add(key, target);
    out = std::move(target);
}

std::int32_t ImageLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                               const GlaroCameraPtr&, RenderContext& context, int, float,
                                               const LightList&, AlphaShadowMapCache*) {
    PingPong& pingPong = *context.pingPong;
    KtTexturePtr texture;
    const std::wstring key = KeyAtLimit(image->Filename(), ReadLimit(context));
    if (CachedTexture(context, key, texture)) {
        // A framebuffer change ends the software rasteriser's binned scene and waits for it, so the
        // target stays attached unless it is not.
        if (pingPong.FrameBuffer()->TextureAt(GL_COLOR_ATTACHMENT0_EXT) != pingPong.Target()->Texture())
            pingPong.Reattach();
    } else {
        // Making the texture draws through the ping-pong framebuffer.
        pingPong.Detach();
        Gl().BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        try {
            FetchTexture(context, key, texture);
        } catch (const ImageUnreadable&) {
            try {
                texture = StandIn(context);
            } catch (...) {
                pingPong.Bind();
                throw;
            }
        } catch (...) {
            pingPong.Bind();
            throw;
        }
        pingPong.Bind();
    }
    if (imageWidth == 0 || imageHeight == 0 || !texture)
        return 1;
    const auto canvas = std::make_shared<Canvas>(texture);
    canvas->SetDimensions(imageWidth, imageHeight, 3);
    canvas->SetRequestedSize(width, height);
    pingPong.BindTexture(canvas);
    return 0;
}

KtTexturePtr ImageLayerMaterial::StandIn(RenderContext& context) {
    const std::wstring path = image->Filename();
    // An export never writes a frame without the still: it stops and names the file.
    if (context.exportMode && !context.playbackMode) {
        std::error_code error;
        throw oxel::glaro::SourceReadFailure(path,
                                             !std::filesystem::exists(std::filesystem::path(path), error));
    }
    // The rest of the frame renders: the still shows the last picture its file gave, until the file
    // reads again.
    KtTexturePtr last;
    if (!context.textureCache->GetWithPrefix(ImageCacheKeyPrefix(path), last))
        last = context.services.PlaceholderPicture(0);
    imageWidth = last->Width();
    imageHeight = last->Height();
    return last;
}

bool ImageLayerMaterial::ContentArea(std::int32_t& areaWidth, std::int32_t& areaHeight) const {
    areaWidth = width;
    areaHeight = height;
    return true;
}

} // namespace oxel::glaro::lib
