#pragma once
// What the media panel's preview knows of the asset it shows: the kind of preview, the streams, the
// still of an image, and the frame and waveform requests it puts to the preview's worker.

// The thread library first: a header of it names a member "emit", which Qt's headers define away.
#include <media/MediaActiveObject.h>

#include <media/AssetPreviewWidget.h>

#include <project/AbstractAsset.h>
#include <project/AudioVideoSettings.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>

#include <QImage>
#include <QString>

#include <cstdint>

namespace oxel::ui::media {

// The shown asset: what kind of preview it gets, its streams and the picture of a still, and the
// bookkeeping of its frame requests.
class AssetPreviewItem {
public:
    AssetPreviewItem(const project::AssetPtr& asset, MediaActiveObject& worker);
    ~AssetPreviewItem();
    AssetPreviewItem(const AssetPreviewItem&) = delete;
    AssetPreviewItem& operator=(const AssetPreviewItem&) = delete;

    PreviewKind Kind() const { return m_kind; }
    int FrameCount() const { return m_frameCount; }
    double FrameRate() const { return m_frameRate; }
    project::PAR PixelAspectRatio() const { return m_par; }
    int LastRequestedFrame() const { return m_lastRequestedFrame; }
    QString Name() const { return QString::fromStdWString(m_asset->Name()); }
    project::MediaAssetPtr GetMediaAsset() const {
        return m_asset->Type() == project::AssetType::MediaAsset
                   ? std::static_pointer_cast<project::MediaAsset>(m_asset)
                   : project::MediaAssetPtr();
    }

    // False when the request was dropped without an answer.
    bool RequestFrame(int frame, std::int64_t now, const MediaActiveObject::LoadAssetCallback& callback);

    bool RequestWaveform(int style, const MediaActiveObject::LoadAssetCallback& callback);

private:
    MediaActiveObject& m_worker;
    project::AssetPtr m_asset;
    QImage m_picture;
    int m_lastRequestedFrame = 0;
    double m_frameRate = 0.0;
    int m_frameCount = 0;
    project::MediaVideoStreamPtr m_video;
    project::MediaAudioStreamPtr m_audio;
    project::PAR m_par = project::PAR_Square;
    PreviewKind m_kind = PreviewKind::None;
    bool m_requestedBefore = false;
    std::int64_t m_requestTime = 0;
};

} // namespace oxel::ui::media
