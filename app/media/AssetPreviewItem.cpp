/*
 * Sorts an asset into a preview kind once, at construction, and from then on passes frame and
 * waveform requests to the worker. Video wins over audio, a missing file becomes Offline, and an
 * asset that fits no case keeps the kind None with zero frames. A still is read and shrunk up
 * front, so its request is answered inside the call, while media requests hand the callback to the
 * worker. Frame requests are thinned out by the time that the caller passes in.
 */
#include <media/AssetPreviewItem.h>

#include <project/ImageAsset.h>

#include <QSize>

namespace oxel::ui::media {

namespace {

constexpr int kImageBox = 500; // stills are scaled once to fit this square
constexpr int kWaveformWidth = 600;
constexpr int kWaveformHeight = 300;
constexpr int kFrameDropMs = 5;

} // namespace

AssetPreviewItem::AssetPreviewItem(const project::AssetPtr& asset, MediaActiveObject& worker)
    : m_worker(worker), m_asset(asset) {
    if (asset->Type() == project::AssetType::MediaAsset) {
        const auto media = std::static_pointer_cast<project::MediaAsset>(asset);
        if (media->MediaFileStatus() == project::MediaAsset::Ok) {
            if (media->HasVideo())
                m_video = media->VideoStream();
            if (m_video) {
                m_kind = PreviewKind::Video;
                m_frameCount = m_video->FrameCount();
                m_frameRate = m_video->FrameRate();
                m_par = m_video->AspectRatio();
            } else if (media->HasAudio()) {
                const project::MediaAudioStreamPtr audio = media->AudioStream();
                // Audio without a codec has nothing to draw a waveform from, so the kind stays
                // None.
                if (audio && audio->Codec() != kstw::media::AudioCodecNone) {
                    m_kind = PreviewKind::Audio;
                    m_audio = audio;
                    m_frameCount = audio->FrameCount();
                    m_frameRate = audio->FrameRate();
                }
            }
        } else if (media->MediaFileStatus() == project::MediaAsset::Missing) {
            m_kind = PreviewKind::Offline;
        }
    } else if (asset->Type() == project::AssetType::ImageAsset) {
        const auto image = std::static_pointer_cast<project::ImageAsset>(asset);
        if (image->Status() == 0) {
            m_kind = PreviewKind::Image;
            m_par = image->PixelAspectRatio();
            // The longer side becomes 500: a 2000 x 1000 still is kept as 500 x 250, and a smaller
            // one is enlarged.
            const QImage picture(QString::fromStdWString(image->Filename()));
            if (!picture.isNull())
                m_picture =
                    picture.scaled(kImageBox, kImageBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            m_frameCount = 1;
        } else if (image->Status() == 1) {
            m_kind = PreviewKind::Offline;
        }
    }
}

AssetPreviewItem::~AssetPreviewItem() {
    // The picture goes before the streams and the asset that it was read from.
    m_picture = QImage();
    m_video.reset();
    m_audio.reset();
}

bool AssetPreviewItem::RequestFrame(int frame, std::int64_t now,
                                    const MediaActiveObject::LoadAssetCallback& callback) {
    if (m_asset->Type() == project::AssetType::ImageAsset) {
        // A still that failed to load is answered with a null image, which the receiver has to
        // treat as a failure.
        callback(m_asset->ID(), 0, 0, m_picture.copy());
        return true;
    }
    const project::MediaAssetPtr media = GetMediaAsset();
    if (!media || !m_video)
        return false;
    // Dragging a handle or the scrubber would flood the worker; its ends are never dropped.
    if (m_requestedBefore && frame > 0 && frame < m_frameCount - 1 && now - m_requestTime < kFrameDropMs)
        return false;
    m_worker.LoadMediaFrame(media, frame, QSize(), callback);
    m_lastRequestedFrame = frame;
    m_requestedBefore = true;
    // Only requests that go out move this time: after one at 100 ms, a middle frame at 103 is
    // refused and one at 105 passes.
    m_requestTime = now;
    return true;
}

bool AssetPreviewItem::RequestWaveform(int style, const MediaActiveObject::LoadAssetCallback& callback) {
    const project::MediaAssetPtr media = GetMediaAsset();
    if (!media)
        return false;
    m_worker.LoadWaveform(media, kWaveformWidth, kWaveformHeight, style, callback);
    return true;
}

} // namespace oxel::ui::media
