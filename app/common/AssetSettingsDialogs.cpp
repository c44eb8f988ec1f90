#include <common/AssetSettingsDialogs.h>

#include <common/Button.h>
#include <common/FloatingTitleBar.h>
#include <common/Label.h>
#include <common/LineEdit.h>

#include <UiTheme.h>

#include <project/AudioVideoSettings.h>
#include <project/EditorSequence.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>

#include <QBoxLayout>

namespace oxel::ui::common {

namespace {

constexpr int kButtonFlags = Button::Large | Button::BrightText;

// The frame of a new plane or composite shot: the editor sequence's, else full HD at 25 frames.
void FillFromSequence(const project::ProjectPtr& project, std::int32_t& width, std::int32_t& height,
                      project::PAR& aspect, double* rate, std::int32_t* duration) {
    const project::EditorSequencePtr sequence = project ? project->Sequence() : nullptr;
    const project::AudioVideoSettings settings =
        sequence ? sequence->Settings() : project::AudioVideoSettings(project::AudioVideoSettings::Preset_None, 250);
    width = settings.Width() > 0 ? settings.Width() : 1920;
    height = settings.Height() > 0 ? settings.Height() : 1080;
    aspect = settings.PixelAspectRatio();
    if (rate != nullptr)
        *rate = settings.FrameRate() > 0.0 ? settings.FrameRate() : 25.0;
    if (duration != nullptr)
        *duration = settings.FrameCount() > 0 ? settings.FrameCount() : 250;
}

} // namespace

struct AssetSettingsDialog::Private {
    LineEdit* name = nullptr;
    Button* ok = nullptr;
    Button* cancel = nullptr;
};

AssetSettingsDialog::AssetSettingsDialog(const QString& title, const std::wstring& name, QWidget* parent)
    : FloatingWindow(Qt::FramelessWindowHint, title, parent, FloatingTitleBar::BlueLook, false, false),
      m_d(std::make_unique<Private>()) {
    m_d->name = new LineEdit(QString::fromStdWString(name), ContentWidget());
    m_d->name->setMinimumWidth(240);
    m_d->ok = new Button(tr("OK"), QPixmap(), kButtonFlags, ContentWidget());
    m_d->cancel = new Button(tr("Cancel"), QPixmap(), kButtonFlags, ContentWidget());
    auto* label = new Label(tr("Name:"), projectscreen::SectionHeadingFont(), ContentWidget());
    label->setBuddy(m_d->name);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    nameRow->addWidget(label);
    nameRow->addWidget(m_d->name);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(10);
    buttonRow->addWidget(m_d->cancel);
    buttonRow->addStretch();
    buttonRow->addWidget(m_d->ok);
    auto* column = new QVBoxLayout(ContentWidget());
    column->setContentsMargins(20, 10, 20, 20);
    column->setSpacing(0);
    column->addLayout(nameRow);
    column->addSpacing(20);
    column->addLayout(buttonRow);

    connect(m_d->ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_d->cancel, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(m_d->name, m_d->cancel);
    setTabOrder(m_d->cancel, m_d->ok);
    m_d->name->setFocus();
    m_d->name->selectAll();
    m_d->ok->setDefault(true);
}

AssetSettingsDialog::~AssetSettingsDialog() = default;

LineEdit* AssetSettingsDialog::NameField() const {
    return m_d->name;
}
Button* AssetSettingsDialog::OkButton() const {
    return m_d->ok;
}
Button* AssetSettingsDialog::CancelButton() const {
    return m_d->cancel;
}

std::wstring AssetSettingsDialog::Name() const {
    return m_d->name->text().trimmed().toStdWString();
}

// --- media files ---------------------------------------------------------------------------------

MediaSettingsDialog::MediaSettingsDialog(const project::MediaAssetPtr& asset, const project::ProjectPtr&,
                                         const OxelDocumentPtr&, int, int, QWidget* parent)
    : AssetSettingsDialog(tr("MEDIA PROPERTIES"), asset ? asset->Name() : std::wstring(), parent),
      m_asset(asset) {}

void MediaSettingsDialog::done(int result) {
    FloatingWindow::done(result);
    if (result != QDialog::Accepted || !m_asset)
        return;
    MediaAssetInfo info;
    info.name = Name();
    info.overrideFrameRate = m_asset->Override().OverrideFrameRate.load();
    info.overridePixelAspectRatio = m_asset->Override().OverridePAR.load();
    if (const project::MediaVideoStreamPtr video = m_asset->HasVideo() ? m_asset->VideoStream() : nullptr) {
        info.frameRate = video->FrameRate();
        info.pixelAspectRatio = video->AspectRatio();
    } else if (const project::MediaAudioStreamPtr audio = m_asset->HasAudio() ? m_asset->AudioStream() : nullptr) {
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
    info.name = Name();
    info.pixelAspectRatio = m_asset->PixelAspectRatio();
    emit SignalFinished(m_asset->ID(), info);
}

// --- planes --------------------------------------------------------------------------------------

PlaneSettingsDialog::PlaneSettingsDialog(const project::ProjectPtr& project, const project::SolidAssetPtr& plane,
                                         QWidget* parent)
    : AssetSettingsDialog(tr("PLANE PROPERTIES"), plane ? plane->Name() : tr("Plane").toStdWString(), parent) {
    if (plane) {
        m_id = plane->ID();
        m_info.color = plane->Color();
        m_info.width = plane->Width();
        m_info.height = plane->Height();
        m_info.pixelAspectRatio = plane->PixelAspectRatio();
    } else {
        m_info.color = kcore::KtColorRGBA_32f{1.0f, 1.0f, 1.0f, 1.0f};
        FillFromSequence(project, m_info.width, m_info.height, m_info.pixelAspectRatio, nullptr, nullptr);
    }
}

void PlaneSettingsDialog::done(int result) {
    FloatingWindow::done(result);
    if (result != QDialog::Accepted)
        return;
    SolidAssetInfo info = m_info;
    info.name = Name();
    emit SignalFinished(m_id, info);
}

// --- composite shots -----------------------------------------------------------------------------

CompositionSettingsDialog::CompositionSettingsDialog(const project::ProjectPtr& project,
                                                     const project::AssetPtr& asset, bool editing,
                                                     QWidget* parent)
    : AssetSettingsDialog(tr("COMPOSITE SHOT PROPERTIES"),
                          asset ? asset->Name() : tr("Composite Shot").toStdWString(), parent),
      m_editing(editing) {
    FillFromSequence(project, m_info.width, m_info.height, m_info.pixelAspectRatio, &m_info.frameRate,
                     &m_info.duration);
    if (!asset)
        return;
    m_id = asset->ID();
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
    if (m_info.width <= 0 || m_info.height <= 0)
        FillFromSequence(project, m_info.width, m_info.height, m_info.pixelAspectRatio, nullptr, nullptr);
}

void CompositionSettingsDialog::done(int result) {
    FloatingWindow::done(result);
    if (result != QDialog::Accepted)
        return;
    CompositionAssetInfo info = m_info;
    info.name = Name();
    emit SignalFinished(m_id, info);
}

} // namespace oxel::ui::common
