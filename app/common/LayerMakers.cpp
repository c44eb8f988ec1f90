/*
 * Builds new layers of several kinds from a name and a few sizes or settings, converting Qt
 * strings to wide strings. Cameras and text layers get further set-up after or before creation;
 * the others go straight to their Create function.
 */
#include <common/LayerMakers.h>

namespace oxel::ui::common {

project::CameraLayerPtr CreateNewCameraLayer(const project::CompositionAssetPtr& composition, float aperture,
                                             float blur) {
    const project::AudioVideoSettings& settings = composition->Settings();
    // The zoom depends on the composition's width and pixel aspect ratio, so the same lens gives
    // different zooms in different compositions.
    const float zoom = project::CameraLayer::CalculateLensZoom(
        project::CameraLayer::HorizontalFieldOfView(project::CameraLayer::Lens35mm), settings.Width(),
        settings.PixelAspectRatioValue());
    // The zoom is passed twice: the second is the focus distance.
    project::CameraLayerPtr camera = project::CameraLayer::Create(L"New Camera", aperture, zoom, zoom, blur);
    camera->SetEndFrame(settings.FrameCount());
    return camera;
}

project::TextLayerPtr CreateTextLayer(const QString& name, int justification, int width, int height) {
    project::TextLayerPtr text = project::TextLayer::Create(name.toStdWString(), width, height);
    // The cast is unchecked, so the caller must pass a number that is a valid JustificationType.
    text->Text().Append(project::TextLayer::CreateParagraphToken(
        static_cast<project::TextLayer::JustificationType>(justification), kcore::KtID()));
    return text;
}

project::PointLayerPtr CreatePointLayer(const QString& name) {
    return project::PointLayer::Create(name.toStdWString());
}

project::LightLayerPtr CreateLightLayer(const QString& name, project::LightLayer::LightType type) {
    return project::LightLayer::Create(name.toStdWString(), type);
}

project::GradeLayerPtr CreateGradeLayer(const QString& name, int width, int height) {
    return project::GradeLayer::Create(name.toStdWString(), width, height);
}

} // namespace oxel::ui::common
