#pragma once
// The media tree's thumbnail worker and the asset preview's picture worker: one thread that reads
// frames of media files and image files and scales them to thumbnails, or draws a sound track's
// waveform, one task at a time in posting order, and hands each result to a callback on that
// thread. The first thumbnail made of a media asset with sound registers its
// sound with the playback library, which then conforms it. In cache mode 1 the thumbnails are also
// kept as PNG files in a folder of their own under the temporary folder, for the worker's life:
// readable by the user only, and marked as the program's by a marker file that the worker keeps
// locked, so that a later run can remove the folders of a run that was killed, and only those.

#include <common/document/OxelDocument.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace oxel::ui::common {
class ActiveObject;
}

namespace oxel::ui::media {

// The picture scaled to cover the box (cropped along its longer side) and centred on a transparent
// box of that size; par is the pixel aspect ratio. A null image for a picture that cannot be scaled
// (a size of zero, a ratio that is not positive and finite).
LORVEX_APP_API QImage ScaleThumbnail(const QImage& image, double par, const QSize& box);

class MediaActiveObject {
public:
    // (asset id, status, frame code, picture); called on the worker thread.
    using LoadAssetCallback = std::function<void(const kcore::KtID&, int, int, QImage)>;
    // Registers a media asset's sound; the playback library's AddAsset unless replaced.
    using AudioRegistrar = std::function<bool(const project::MediaAssetPtr&)>;

    LORVEX_APP_API MediaActiveObject(const std::shared_ptr<common::OxelDocument>& document, int cacheMode);
    // Drops the tasks not yet started, waits for a running one, removes the cache folder and ends
    // the thread.
    LORVEX_APP_API ~MediaActiveObject();
    LORVEX_APP_API MediaActiveObject(const MediaActiveObject&) = delete;
    MediaActiveObject& operator=(const MediaActiveObject&) = delete;

    LORVEX_APP_API void LoadAssetThumbnail(const project::AssetPtr& asset, const QSize& box,
                                           LoadAssetCallback callback);
    LORVEX_APP_API void LoadMediaFrame(const project::MediaAssetPtr& asset, int frame, const QSize& box,
                                       LoadAssetCallback callback);
    LORVEX_APP_API void LoadImageThumbnail(const project::ImageAssetPtr& asset, const QSize& box,
                                           LoadAssetCallback callback);
    // The waveform of the asset's sound in a width x height ARGB32 picture, in the style of
    // vimra::WaveformPreview. A sound track still being conformed is waited for, up to 30 s; a
    // wait that Clear ends answers as one that timed out, and destruction ends it without an
    // answer.
    void LoadWaveform(const project::MediaAssetPtr& asset, int width, int height, int style,
                      LoadAssetCallback callback);
    // Drops the tasks not yet started; returns once a running task has finished.
    void Clear();

    // Empty when caching is off, also in mode 1 when the folder could not be made.
    LORVEX_APP_API QString CachePath() const;
    LORVEX_APP_API QString CacheFile(const kcore::KtID& id) const;
    LORVEX_APP_API const QImage& OfflineImage() const;
    LORVEX_APP_API const QImage& AudioImage() const;
    // Only before the first task is posted.
    LORVEX_APP_API void SetAudioRegistrar(AudioRegistrar registrar);

    // Removes the cache folders that workers of processes that no longer run left in the
    // temporary folder (the marker's lock is free); returns how many. The program calls it once
    // when it starts.
    LORVEX_APP_API static int RemoveAbandonedCacheFolders();
    // The name of the marker file in each cache folder.
    LORVEX_APP_API static const char* CacheMarkerName();

private:
    void DoLoadAssetThumbnail(const project::AssetPtr& asset, const QSize& box,
                              const LoadAssetCallback& callback);
    void DoLoadMediaFrame(const project::MediaAssetPtr& asset, int frame, const QSize& box,
                          const LoadAssetCallback& callback);
    void DoLoadImageThumbnail(const project::ImageAssetPtr& asset, const QSize& box,
                              const LoadAssetCallback& callback);
    void DoLoadWaveform(const project::MediaAssetPtr& asset, int width, int height, int style,
                        const LoadAssetCallback& callback);
    // Ends a waveform's wait for its sound track.
    void CancelWaits(bool closing);
    // 0 and the frame in picture, or the reader's code.
    static int ReadFrame(const project::MediaAssetPtr& asset, int frame, bool singleFrame, QImage& picture);

    std::shared_ptr<common::OxelDocument> m_document;
    int m_cacheMode;
    QString m_cacheName;
    QString m_cachePath;
    int m_markerFd = -1; // locked for the worker's life
    QImage m_offlineImage;
    QImage m_audioImage;
    AudioRegistrar m_registrar;
    std::mutex m_waitMutex;
    std::condition_variable m_waitCancelled;
    bool m_cancelWait = false; // under m_waitMutex
    std::atomic<bool> m_closing{false};
    std::unique_ptr<common::ActiveObject> m_worker; // last: its thread runs tasks that use the rest
};

} // namespace oxel::ui::media
