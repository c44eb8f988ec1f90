/*
 * Prefills the property windows and sends their values out when the user confirms. The done()
 * overrides share one order: FloatingWindow::done first, then a return unless the result is
 * Accepted, then a record with the entered name goes out through SignalFinished. The media and
 * image windows hold the asset and read its values at confirmation. The plane and composite shot
 * windows copy theirs into m_info in the constructor, so a later change to the asset does not show
 * in what they emit.
 */
#include <common/AssetSettingsDialogs.h>

#include <common/Button.h>

#include <project/AudioVideoSettings.h>
#include <project/EditorSequence.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>

namespace oxel::ui::common {

namespace {

// The frame of a new plane or composite shot: the editor sequence's, else full HD at 25 frames.
void FillFromSequence(const project::ProjectPtr& project, std::int32_t& width, std::int32_t& height,
                      project::PAR& aspect, double* rate, std::int32_t* duration) {
    // A null project and a project without a sequence are treated alike: both end in the preset
    // settings with 250 frames.
    const project::EditorSequencePtr sequence = project ? project->Sequence() : nullptr;
    const project::AudioVideoSettings settings =
        sequence ? sequence->Settings()
                 : project::AudioVideoSettings(project::AudioVideoSettings::Preset_None, 250);
    // Each value falls back separately when it is not positive: settings of 1280 x 0 give 1280 x
    // 1080. The pixel aspect ratio is taken as it is.
    width = settings.Width() > 0 ? settings.Width() : 1920;
    height = settings.Height() > 0 ? settings.Height() : 1080;
    aspect = settings.PixelAspectRatio();
    // rate and duration may be null, for callers that want the frame alone.
    if (rate != nullptr)
        *rate = settings.FrameRate() > 0.0 ? settings.FrameRate() : 25.0;
    if (duration != nullptr)
        *duration = settings.FrameCount() > 0 ? settings.FrameCount() : 250;
}

} // namespace

AssetSettingsDialog::AssetSettingsDialog(const QString& title, const std::wstring& name, QWidget* parent)
    : NamedSettingsWindow(title, QString::fromStdWString(name), tr("OK"), QPixmap(),
                          Button::Large | Button::BrightText, parent) {}

// --- media files ---------------------------------------------------------------------------------

MediaSettingsDialog::MediaSettingsDialog(const project::MediaAssetPtr& asset, const project::ProjectPtr&,
                                         const OxelDocumentPtr&, int, int, QWidget* parent)
    : AssetSettingsDialog(tr("MEDIA PROPERTIES"), asset ? asset->Name() : std::wstring(), parent),
      m_asset(asset) {}

void MediaSettingsDialog::done(int result) {
    FloatingWindow::done(result);
    // The identifier comes from the asset, so a window opened without one emits nothing even when
    // confirmed.
    if (result != QDialog::Accepted || !m_asset)
        return;
    MediaAssetInfo info;
    info.name = Name().toStdWString();
    info.overrideFrameRate = m_asset->Override().OverrideFrameRate.load();
    info.overridePixelAspectRatio = m_asset->Override().OverridePAR.load();
    // Video takes precedence: a file with both streams reports the video's rate and pixel aspect
    // ratio. Sound alone supplies just the rate, and with neither stream both fields keep the
    // record's defaults.
    if (const project::MediaVideoStreamPtr video = m_asset->HasVideo() ? m_asset->VideoStream() : nullptr) {
        info.frameRate = video->FrameRate();
        info.pixelAspectRatio = video->AspectRatio();
    } else if (const project::MediaAudioStreamPtr audio =
                   m_asset->HasAudio() ? m_asset->AudioStream() : nullptr) {
        info.frameRate = audio->FrameRate();
    }
    emit SignalFinished(m_asset->ID(), info);
}

// --- images --------------------------------------------------------------------------------------

ImageSettingsDialog::ImageSettingsDialog(const project::ImageAssetPtr& asset, const project::ProjectPtr&,
                                         const OxelDocumentPtr&, int, int, QWidget* parent)
    : AssetSettingsDialog(tr("IMAGE PROPERTIES"), asset ? asset->Name() : std::wstring(), parent),
      m_asset(asset) {}

void ImageSettingsDialog::done(int result) {
    FloatingWindow::done(result);
    if (result != QDialog::Accepted || !m_asset)
        return;
    ImageAssetInfo info;
    info.name = Name().toStdWString();
    // Read now, not when the window opened, so the record carries the asset's current ratio.
    info.pixelAspectRatio = m_asset->PixelAspectRatio();
    emit SignalFinished(m_asset->ID(), info);
}

// --- planes --------------------------------------------------------------------------------------

PlaneSettingsDialog::PlaneSettingsDialog(const project::ProjectPtr& project,
                                         const project::SolidAssetPtr& plane, QWidget* parent)
    : AssetSettingsDialog(tr("PLANE PROPERTIES"), plane ? plane->Name() : tr("Plane").toStdWString(),
                          parent) {
    // An existing plane brings its own identifier, colour and frame. For a new one m_id stays
    // default-constructed, and that is the identifier SignalFinished then carries.
    if (plane) {
        m_id = plane->ID();
        m_info.color = plane->Color();
        m_info.width = plane->Width();
        m_info.height = plane->Height();
        m_info.pixelAspectRatio = plane->PixelAspectRatio();
    } else {
        // Opaque white. A plane has no rate or length, hence the two null pointers in the next
        // call.
        m_info.color = kcore::KtColorRGBA_32f{1.0f, 1.0f, 1.0f, 1.0f};
        FillFromSequence(project, m_info.width, m_info.height, m_info.pixelAspectRatio, nullptr, nullptr);
    }
}

void PlaneSettingsDialog::done(int result) {
    FloatingWindow::done(result);
    // No test for an asset here, unlike in the media and image windows: confirming a new plane
    // must emit as well.
    if (result != QDialog::Accepted)
        return;
    SolidAssetInfo info = m_info;
    info.name = Name().toStdWString();
    emit SignalFinished(m_id, info);
}

// --- composite shots -----------------------------------------------------------------------------

CompositionSettingsDialog::CompositionSettingsDialog(const project::ProjectPtr& project,
                                                     const project::AssetPtr& asset, bool editing,
                                                     QWidget* parent)
    : AssetSettingsDialog(tr("COMPOSITE SHOT PROPERTIES"),
                          asset ? asset->Name() : tr("Composite Shot").toStdWString(), parent),
      m_editing(editing) {
    // The sequence's values go in first, so that whatever the asset does not supply below is
    // already filled. An image, for instance, overwrites only width and height and keeps the
    // sequence's rate, duration and pixel aspect ratio.
    FillFromSequence(project, m_info.width, m_info.height, m_info.pixelAspectRatio, &m_info.frameRate,
                     &m_info.duration);
    if (!asset)
        return;
    // Set both when editing a shot and when a new shot starts from this asset. The identifier
    // therefore does not tell the two cases apart; IsEditing() does.
    m_id = asset->ID();
    // static_pointer_cast checks nothing at run time, so each case may cast only to the class that
    // belongs to its asset type.
    switch (asset->Type()) {
    case project::AssetType::CompositionAsset: {
        const auto shot = std::static_pointer_cast<project::CompositionAsset>(asset);
        const project::AudioVideoSettings& settings = shot->Settings();
        const project::CompositionRenderSettings& render = shot->RenderSettings();
        m_info.width = shot->Width();
        m_info.height = shot->Height();
        m_info.frameRate = settings.FrameRate();
        m_info.duration = settings.FrameCount();
        m_info.pixelAspectRatio = settings.PixelAspectRatio();
        m_info.pixelAspectValue = settings.PixelAspectRatioValue();
        // Fog and motion blur come from an existing composite shot only; for other sources these
        // fields keep the record's defaults.
        m_info.fogEnabled = render.FogEnabled();
        m_info.fogNearDistance = render.FogNearDistance();
        m_info.fogFarDistance = render.FogFarDistance();
        m_info.fogDensity = render.FogDensity();
        m_info.fogFalloff = render.FogFalloff();
        m_info.fogColor = render.FogColor();
        m_info.motionBlurEnabled = render.MotionBlurEnabled();
        m_info.shutterAngle = render.ShutterAngle();
        m_info.shutterPhase = render.ShutterPhase();
        break;
    }
    case project::AssetType::MediaAsset: {
        const auto media = std::static_pointer_cast<project::MediaAsset>(asset);
        // A media file without video has no frame to offer, so the sequence's values stay. A 1280
        // x 720 clip of 300 frames at 30 per second replaces them with exactly those figures.
        if (const project::MediaVideoStreamPtr video = media->HasVideo() ? media->VideoStream() : nullptr) {
            m_info.width = video->Width();
            m_info.height = video->Height();
            m_info.frameRate = video->FrameRate();
            m_info.duration = video->FrameCount();
            m_info.pixelAspectRatio = video->AspectRatio();
        }
        break;
    }
    case project::AssetType::ImageAsset:
    case project::AssetType::SolidAsset:
        m_info.width = asset->Width();
        m_info.height = asset->Height();
        break;
    default:
        break;
    }
    // One bad dimension replaces both, along with the pixel aspect ratio, so that the three stay
    // consistent: an asset of 0 x 720 in a 1920 x 1080 sequence gives 1920 x 1080. The null
    // pointers leave the rate and duration read from the asset untouched.
    if (m_info.width <= 0 || m_info.height <= 0)
        FillFromSequence(project, m_info.width, m_info.height, m_info.pixelAspectRatio, nullptr, nullptr);
}

void CompositionSettingsDialog::done(int result) {
    FloatingWindow::done(result);
    if (result != QDialog::Accepted)
        return;
    // m_id may be default-constructed here, when the shot is new and has no source; the record is
    // emitted all the same.
    CompositionAssetInfo info = m_info;
    info.name = Name().toStdWString();
    emit SignalFinished(m_id, info);
}

} // namespace oxel::ui::common
