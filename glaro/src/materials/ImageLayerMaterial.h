#pragma once
// A still image: its picture is the image file's finished texture (upright, premultiplied when the
// file has alpha), taken from the renderer's texture cache or made from cached or freshly decoded
// pixels, and bound as the ping-pong's source without a copy.

#include <glaro/gl/KtTexture.h>
#include <materials/AbstractMaterial.h>

#include <project/ImageAsset.h>

namespace oxel::glaro::lib {

class ImageLayerMaterial : public AbstractMaterial {
public:
    bool DrawsWithTheSharedPaths() const override { return true; }
    // Kind 5; the image's size is 0 x 0 until its texture is fetched.
    ImageLayerMaterial(const oxel::project::ImageAssetPtr& image, std::int32_t width, std::int32_t height,
                       float pixelAspect, std::int32_t globalTime, std::int32_t layerTime, std::int32_t frame,
                       std::int32_t layerFrame, std::int32_t layerLength, std::int32_t blend,
                       const MaskDataList& masks, const oxel::project::EffectInstanceList& effects,
                       std::int32_t cacheResult);

    // Binds the image's texture as the ping-pong's bound source, sized for the image and requested at
    // the material's size; 1 for an image without pixels. A file that gives no picture as it is now
    // shows the last picture cached of it, else the offline card; an export stops on it instead
    // (SourceReadFailure), with the ping-pong framebuffer bound again.
    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               float scale, const LightList& lights,
                               AlphaShadowMapCache* shadowMaps) override;
    // The image's size: its content draws nothing into the ping-pong (the picture is the image's own
    // texture, bound as the source).
    bool ContentArea(std::int32_t& width, std::int32_t& height) const override;
    bool ContentBindsOwnPicture() const override { return true; }

    // The finished texture of the image, under the key of the file as it is now on disk
    // (ImageCacheKey): from the texture cache, else made
    // from the pixel cache's or freshly decoded pixels (at most 1920 x 1088, or an export's larger
    // frame, under a key of that size) and added to the texture cache. Sets the image size. A file
    // that cannot be read throws ImageUnreadable ("Cannot load image") and caches nothing. Uses the
    // ping-pong framebuffer, so it must not run in the middle of a ping-pong sequence; framebuffer 0
    // is bound afterwards.
    void FetchTexture(RenderContext& context, kcore::gl::KtTexturePtr& out);
    void FetchTexture(RenderContext& context, const std::wstring& key, kcore::gl::KtTexturePtr& out);
    // The image's texture when the texture cache holds it (the image size set), without a GL call.
    bool CachedTexture(RenderContext& context, const std::wstring& key, kcore::gl::KtTexturePtr& out);

    oxel::project::ImageAssetPtr image;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;

private:
    // What stands in for a file that gives no picture now (framebuffer 0 bound, the ping-pong's
    // detached); throws SourceReadFailure in an export.
    kcore::gl::KtTexturePtr StandIn(RenderContext& context);
};

} // namespace oxel::glaro::lib
