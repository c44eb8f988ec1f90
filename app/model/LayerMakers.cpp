#include <model/LayerMakers.h>

#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace oxel::ui::common {

namespace {

// Media lengths come from files: a ratio of odd rates must not turn into an int it cannot be.
int ClampToInt(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, low, high));
}

template <class Stream>
MediaSpan SpanOf(const Stream& stream, const project::MediaAsset& media, double targetRate, bool useTrimmer) {
    const double sourceRate = stream.FrameRate();
    const int sourceLength = stream.FrameCount();
    if (!(sourceRate > 0) || !(targetRate > 0) || sourceLength <= 0)
        return {};
    MediaSpan span;
    span.length = stream.FrameCount(targetRate);
    if (!useTrimmer)
        return span;
    // A mark the trimmer never set stands for the clip's own end.
    const double in = std::max(media.TrimmerInPoint(), 0);
    const double out = media.TrimmerOutPoint() < 0 ? sourceLength - 1 : media.TrimmerOutPoint();
    span.start = ClampToInt(std::ceil(in / sourceLength * span.length));
    span.length = ClampToInt(std::trunc((out - in + 1) * (targetRate / sourceRate)));
    return span;
}

} // namespace

MediaSpan MediaSpanAt(const project::MediaAsset& media, double targetRate, bool useTrimmer) {
    if (media.HasVideo()) {
        const project::MediaVideoStreamPtr video = media.VideoStream();
        return video ? SpanOf(*video, media, targetRate, useTrimmer) : MediaSpan{};
    }
    const project::MediaAudioStreamPtr audio = media.AudioStream();
    return audio ? SpanOf(*audio, media, targetRate, useTrimmer) : MediaSpan{};
}

project::CameraLayerPtr CreateNewCameraLayer(const project::CompositionAssetPtr& composition, float aperture,
                                             float blur) {
    const project::AudioVideoSettings& settings = composition->Settings();
    const float zoom = project::CameraLayer::CalculateLensZoom(
        project::CameraLayer::HorizontalFieldOfView(project::CameraLayer::Lens35mm), settings.Width(),
        settings.PixelAspectRatioValue());
    project::CameraLayerPtr camera = project::CameraLayer::Create(L"New Camera", aperture, zoom, zoom, blur);
    camera->SetEndFrame(settings.FrameCount());
    return camera;
}

project::TextLayerPtr CreateTextLayer(const QString& name, int justification, int width, int height) {
    project::TextLayerPtr text = project::TextLayer::Create(name.toStdWString(), width, height);
    text->AppendToken(project::TextLayer::CreateParagraphToken(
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

project::AssetLayerPtr CreateAssetLayer(const project::AssetPtr& asset,
                                        const project::CompositionAssetPtr& composition, bool useTrimmer) {
    project::AssetLayerPtr layer = project::AssetLayer::Create(asset);
    const project::AudioVideoSettings& target = composition->Settings();
    switch (asset->Type()) {
    case project::AssetType::MediaAsset: {
        const MediaSpan span =
            MediaSpanAt(static_cast<const project::MediaAsset&>(*asset), target.FrameRate(), useTrimmer);
        layer->SetAssetInstanceStart(span.start);
        layer->SetEndFrame(span.length);
        break;
    }
    case project::AssetType::CompositionAsset:
        layer->SetAssetInstanceStart(0);
        layer->SetEndFrame(
            static_cast<const project::CompositionAsset&>(*asset).Settings().FrameCount(target.FrameRate()));
        break;
    case project::AssetType::ImageAsset:
    case project::AssetType::SolidAsset:
        layer->SetEndFrame(target.FrameCount());
        break;
    }
    return layer;
}

} // namespace oxel::ui::common
