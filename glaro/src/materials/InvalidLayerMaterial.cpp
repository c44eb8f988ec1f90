/*
 * Binds a renderer placeholder picture as the ping-pong's source for a layer with no picture of
 * its own, or stops an export by throwing SourceReadFailure. Which of the two happens depends on
 * the mode, the two file paths and the context's export and playback flags. OfflineFileOf gives an
 * empty string for an asset with nothing to name, and an empty path here means the placeholder is
 * shown even in an export.
 */
#include <core/RenderContext.h>
#include <glaro/gl/GlApi.h>
#include <materials/InvalidLayerMaterial.h>

#include <glaro/SourceReadFailure.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>

#include <filesystem>

namespace oxel::glaro::lib {

InvalidLayerMaterial::InvalidLayerMaterial(std::int32_t mode_, std::int32_t width_, std::int32_t height_)
    : AbstractMaterial(InvalidMaterialKind, width_, height_, 1.0f, Point2(0.0f, 0.0f), 0, 0, 0, 0, 0, 0, {},
                       {}, MaterialCacheResult),
      mode(mode_) {}

std::int32_t InvalidLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                                 const GlaroCameraPtr&, RenderContext& context, int, float,
                                                 const LightList&, AlphaShadowMapCache*) {
    // An export never writes the card in a clip's place: it stops and names the file.
    if (mode == 0 && !offlineFile.empty() && context.exportMode && !context.playbackMode) {
        // The overload with an error code does not throw. If the file's state cannot be queried it
        // returns false, so the failure is then reported like that of a file that is gone.
        std::error_code error;
        throw oxel::glaro::SourceReadFailure(
            offlineFile, !std::filesystem::exists(std::filesystem::path(offlineFile), error));
    }
    // Nor nothing where a clip's own frame should be: its file was read again and ends earlier now.
    if (mode != 0 && !shortFile.empty() && context.exportMode && !context.playbackMode)
        throw oxel::glaro::SourceReadFailure(shortFile, false, true);
    PingPong& pingPong = *context.pingPong;
    // The picture is fetched with the ping-pong detached and framebuffer 0 bound. Both ways out
    // bind the ping-pong again, so a failed fetch does not leave the caller on framebuffer 0.
    pingPong.Detach();
    kcore::gl::Gl().BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    kcore::gl::KtTexturePtr picture;
    try {
        picture = context.services.PlaceholderPicture(mode);
    } catch (...) {
        pingPong.Bind();
        throw;
    }
    const auto canvas = std::make_shared<Canvas>(picture);
    canvas->SetDimensions(picture->Width(), picture->Height(), 3);
    pingPong.Bind();
    pingPong.BindTexture(canvas);
    return 0;
}

std::wstring OfflineFileOf(const oxel::project::AssetPtr& asset) {
    using namespace oxel::project;
    if (!asset)
        return {};
    // static_pointer_cast checks nothing itself, so the asset's type has to be tested before each
    // cast.
    if (asset->Type() == AssetType::MediaAsset) {
        const auto media = std::static_pointer_cast<MediaAsset>(asset);
        return media->MediaFileStatus() != 0 ? media->Filename() : std::wstring();
    }
    if (asset->Type() == AssetType::ImageAsset) {
        const auto image = std::static_pointer_cast<ImageAsset>(asset);
        return image->Status() != ImageAsset::Ok ? image->Filename() : std::wstring();
    }
    return {};
}

} // namespace oxel::glaro::lib
