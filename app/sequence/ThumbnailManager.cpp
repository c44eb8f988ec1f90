#include <sequence/ThumbnailManager.h>

#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/Project.h>

#include <algorithm>
#include <exception>

namespace oxel::ui::sequence {

namespace {

constexpr int kVideoView = 100;
constexpr int kAudioView = 101;

QString Text(const kcore::KtID& id) {
    return QString::fromStdString(id.ToStdString());
}

bool ParseId(const QString& text, kcore::KtID& id) {
    try {
        id = kcore::KtID(text.toStdString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The strip or waveform height of a preview size.
int PreviewHeight(project::SequencePreviewSize size) {
    switch (size) {
    case project::SequencePreviewSize_Medium:
        return 24;
    case project::SequencePreviewSize_Large:
        return 54;
    default:
        return 0;
    }
}

} // namespace

struct ThumbnailManager::Private {
    common::OxelDocumentPtr document;
    Owner* owner = nullptr;
    std::unique_ptr<VisualPreviewActiveObject> visualWorker;
    std::unique_ptr<AudioPreviewActiveObject> audioWorker;
    bool thumbnailRequestsBlocked = false;

    project::AssetPtr AssetOf(const project::SequenceObjectPtr& clip) const {
        const project::ProjectPtr project = document ? document->GetProject() : nullptr;
        return clip && project ? clip->Asset(project->Assets()) : nullptr;
    }
};

ThumbnailManager::ThumbnailManager(const common::OxelDocumentPtr& document, Owner* owner)
    : m_d(std::make_unique<Private>()) {
    m_d->document = document;
    m_d->owner = owner;
    guardipc::GuardClient* guard = document ? document->GetGuardClient() : nullptr;
    const int type = owner ? owner->ViewType() : 0;
    if (type == kVideoView) {
        m_d->visualWorker = std::make_unique<VisualPreviewActiveObject>(guard);
        connect(this, &ThumbnailManager::SignalFrameExtracted, this, &ThumbnailManager::SlotFrameReceived,
                Qt::QueuedConnection);
        connect(this, &ThumbnailManager::SignalFilmStripExtracted, this,
                &ThumbnailManager::SlotFilmStripReceived, Qt::QueuedConnection);
    } else if (type == kAudioView) {
        m_d->audioWorker = std::make_unique<AudioPreviewActiveObject>(guard);
        connect(this, &ThumbnailManager::SignalWaveFormExtracted, this,
                &ThumbnailManager::SlotWaveFormReceived, Qt::QueuedConnection);
    }
}

ThumbnailManager::~ThumbnailManager() {
    // The workers emit this object's signals: they end before any of it goes.
    if (m_d->visualWorker)
        m_d->visualWorker->Stop();
    if (m_d->audioWorker)
        m_d->audioWorker->Stop();
    m_d->visualWorker.reset();
    m_d->audioWorker.reset();
}

void ThumbnailManager::RequestThumbnails(int which, const project::SequenceObjectPtr& clip,
                                         double sequenceFrameRate) {
    if (m_d->thumbnailRequestsBlocked || !m_d->visualWorker || !clip)
        return;
    const project::EditorSequencePtr sequence = m_d->owner->EditorSequence();
    if (!sequence || sequence->SequenceTrackPreviewMode() != project::SequencePreviewMode_StartAndEnd)
        return;
    const project::AssetPtr asset = m_d->AssetOf(clip);
    if (!asset || asset->IsOffline())
        return;
    const auto frame = [this](VisualPreviewActiveObject::CallBackInfo info) {
        OnFrameExtracted(std::move(info));
    };
    if (asset->Type() == project::AssetType::MediaAsset) {
        const MediaSnapshot media = SnapshotMedia(asset);
        if (!media.video)
            return;
        if (which == 0 || which == 1)
            m_d->visualWorker->RequestFrame(media, clip->ID(), VisualPreviewActiveObject::StartFrame,
                                            sequenceFrameRate, clip->AssetInstanceStart(), frame);
        if (which == 0 || which == 2)
            m_d->visualWorker->RequestFrame(media, clip->ID(), VisualPreviewActiveObject::EndFrame,
                                            sequenceFrameRate, clip->AssetInstanceEnd(), frame);
    } else if (asset->Type() == project::AssetType::ImageAsset && which == 0) {
        const auto image = std::static_pointer_cast<project::ImageAsset>(asset);
        m_d->visualWorker->RequestImage(image, QString::fromStdWString(image->Filename()),
                                        project::AudioVideoSettings::PARValue(image->PixelAspectRatio()),
                                        image->IsOffline(), clip->ID(), VisualPreviewActiveObject::StartFrame,
                                        frame);
    }
}

void ThumbnailManager::RequestWaveForm(const project::SequenceObjectPtr& clip, int width,
                                       int firstVisibleFrame, int lastVisibleFrame,
                                       double sequenceFrameRate) {
    if (!m_d->audioWorker || !clip || !(sequenceFrameRate > 0.0))
        return;
    const project::AssetPtr asset = m_d->AssetOf(clip);
    if (!asset || asset->Type() != project::AssetType::MediaAsset || asset->IsOffline())
        return;
    const MediaSnapshot media = SnapshotMedia(asset);
    if (!media.audio || media.audio->SampleCount() == 0)
        return;
    double rate = media.audio->FrameRate();
    int count = media.audio->FrameCount();
    if (media.video) {
        rate = media.video->FrameRate();
        count = media.video->FrameCount();
    }
    if (!(rate > 0.0))
        return;
    const project::EditorSequencePtr sequence = m_d->owner->EditorSequence();
    const project::SequencePreviewSize size =
        sequence ? sequence->SequenceTrackPreviewSize() : project::SequencePreviewSize_None;
    const int height = PreviewHeight(size);
    const vimra::WaveformPreview::Style style =
        size == project::SequencePreviewSize_Medium  ? vimra::WaveformPreview::Composite
        : size == project::SequencePreviewSize_Large ? vimra::WaveformPreview::List
                                                     : vimra::WaveformPreview::RMS;
    const int startFrame = clip->AssetInstanceStart() + (firstVisibleFrame - clip->StartFrame());
    const int endFrame = clip->AssetInstanceEnd() - (clip->EndFrame() - lastVisibleFrame);
    const int a = int(startFrame * (rate / sequenceFrameRate));
    const int b = int(endFrame * (rate / sequenceFrameRate));
    const double startSeconds = std::max(0.0, a / rate);
    const double endSeconds = std::min(count / rate, b / rate);
    m_d->audioWorker->RequestWaveForm(
        media, clip->ID(), startSeconds, endSeconds, width, height, style,
        [this](AudioPreviewActiveObject::CallBackInfo info) { OnWaveFormExtracted(std::move(info)); });
}

void ThumbnailManager::RequestFilmStrip(const project::SequenceObjectPtr& clip, int xOffset,
                                        const QRectF& itemRect, int visibleWidth, int firstVisibleFrame,
                                        int lastVisibleFrame, double sequenceFrameRate) {
    if (!m_d->visualWorker || !clip || visibleWidth <= 0)
        return;
    const project::AssetPtr asset = m_d->AssetOf(clip);
    if (!asset || asset->Type() != project::AssetType::MediaAsset || asset->IsOffline())
        return;
    const MediaSnapshot media = SnapshotMedia(asset);
    if (!media.video || media.video->FrameCount() == 0)
        return;
    const project::EditorSequencePtr sequence = m_d->owner->EditorSequence();
    VisualPreviewActiveObject::FilmStripInfo info;
    info.stripWidth = visibleWidth;
    info.stripHeight =
        PreviewHeight(sequence ? sequence->SequenceTrackPreviewSize() : project::SequencePreviewSize_None);
    info.visibleOffset = xOffset;
    info.clipWidth = int(itemRect.width());
    info.frameRate = sequenceFrameRate;
    info.visibleStartFrame = clip->AssetInstanceStart() + (firstVisibleFrame - clip->StartFrame());
    info.visibleEndFrame = clip->AssetInstanceEnd() - (clip->EndFrame() - lastVisibleFrame);
    info.inFrame = clip->AssetInstanceStart();
    info.outFrame = clip->AssetInstanceEnd();
    info.frameCount = media.video->FrameCount();
    m_d->visualWorker->RequestFilmStrip(
        media, clip->ID(), info,
        [this](VisualPreviewActiveObject::CallBackInfo result) { OnFilmStripExtracted(std::move(result)); });
}

void ThumbnailManager::ClearRequests() {
    if (m_d->visualWorker)
        m_d->visualWorker->Clear();
    if (m_d->audioWorker)
        m_d->audioWorker->Clear();
}

void ThumbnailManager::PauseWorkers() {
    if (m_d->visualWorker)
        m_d->visualWorker->Pause();
    if (m_d->audioWorker)
        m_d->audioWorker->Pause();
}

void ThumbnailManager::ResumeWorkers() {
    if (m_d->visualWorker)
        m_d->visualWorker->Resume();
    if (m_d->audioWorker)
        m_d->audioWorker->Resume();
}

void ThumbnailManager::SetThumbnailRequestsBlocked(bool blocked) {
    m_d->thumbnailRequestsBlocked = blocked;
}

void ThumbnailManager::ForgetClip(const kcore::KtID& clip) {
    if (m_d->visualWorker)
        m_d->visualWorker->Forget(clip);
    if (m_d->audioWorker)
        m_d->audioWorker->Forget(clip);
}

AudioPreviewActiveObject* ThumbnailManager::AudioWorker() const {
    return m_d->audioWorker.get();
}

void ThumbnailManager::OnFrameExtracted(VisualPreviewActiveObject::CallBackInfo info) {
    emit SignalFrameExtracted(Text(info.objectID), info.type, info.loadErr, info.frameErr, info.frame);
}

void ThumbnailManager::OnFilmStripExtracted(VisualPreviewActiveObject::CallBackInfo info) {
    emit SignalFilmStripExtracted(Text(info.objectID), info.type, info.loadErr, info.frameErr, info.frame);
}

void ThumbnailManager::OnWaveFormExtracted(AudioPreviewActiveObject::CallBackInfo info) {
    emit SignalWaveFormExtracted(Text(info.objectID), info.loadErr, info.getFrameErr, info.frame);
}

void ThumbnailManager::SlotFrameReceived(QString objectID, int type, int loadErr, int frameErr,
                                         QImage frame) {
    kcore::KtID id;
    if (m_d->owner->ViewType() != kVideoView || loadErr != 0 || frameErr != 0 || !ParseId(objectID, id))
        return;
    m_d->owner->SetThumbnail(id, type, frame);
}

void ThumbnailManager::SlotWaveFormReceived(QString objectID, int, int, QImage frame) {
    kcore::KtID id;
    if (m_d->owner->ViewType() != kAudioView || !ParseId(objectID, id))
        return;
    m_d->owner->SetWaveForm(id, frame);
}

void ThumbnailManager::SlotFilmStripReceived(QString objectID, int type, int, int frameErr, QImage frame) {
    kcore::KtID id;
    // An overtaken request has nothing to show; the clip's newer strip follows.
    if (frameErr == VisualPreviewActiveObject::kSupersededStrip || !ParseId(objectID, id))
        return;
    m_d->owner->SetThumbnail(id, type, frame);
}

} // namespace oxel::ui::sequence
