// The thread library first: a header of it names a member "emit", which Qt's headers define away.
#include <model/ActiveObject.h>

#include <media/MediaActiveObject.h>

#include <media/KtAbstractMediaFile.h>
#include <media/KtMediaResult.h>
#include <media/KtMediaTypes.h>
#include <project/AudioVideoSettings.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>
#include <vimra/Vimra.h>
#include <vimra/WaveformPreview.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace oxel::ui::media {

// The picture's shape is taken after par has stretched its width, so 1440x1080 with a par of 4/3
// counts as 1920x1080. For example, 1920x1080 in a 100x100 box gets the height 100 and the width
// 1920 * 100 / 1080 = 177.8, rounded up to 178; drawn at x = (100 - 178) * 0.5 = -39, it loses 39
// columns on each side.
QImage ScaleThumbnail(const QImage& image, double par, const QSize& box) {
    const float h = static_cast<float>(image.height());
    const float w = static_cast<float>(image.width() * par);
    // A picture without area (or a ratio that makes none) cannot be scaled: no division by zero.
    if (!(w > 0.0f) || !(h > 0.0f) || !std::isfinite(w) || !std::isfinite(h) || box.isEmpty())
        return QImage();
    float width;
    float height;
    // The picture's longer side picks the branch, and the shorter side is fitted to the box. An
    // upright 1080x1920 picture in a 100x100 box becomes 100 wide and 178 high, and a square one
    // takes the second branch.
    if (w > h) {
        height = static_cast<float>(box.height());
        width = w * (static_cast<float>(box.height()) / h);
    } else {
        width = static_cast<float>(box.width());
        height = h * (static_cast<float>(box.width()) / w);
    }
    // Scaled with premultiplied colour: Qt's smooth scaling and drawing of 16-bit pictures with
    // straight alpha (PNGs of 16 bits a channel) multiply the alpha in more than once, and half
    // transparent parts nearly vanish.
    const QImage scaled = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)),
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return QImage();
    QImage canvas(box, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // The offsets are negative where the scaled picture is larger than the box; the painter then
    // clips what falls outside the canvas.
    painter.drawImage(QPoint(static_cast<int>((box.width() - scaled.width()) * 0.5),
                             static_cast<int>((box.height() - scaled.height()) * 0.5)),
                      scaled);
    // Ended by hand, since the painter would otherwise still be active on the canvas while it is
    // being returned.
    painter.end();
    return canvas;
}

namespace {

// What the marker file holds before the process number: the program's own mark.
constexpr char kCacheMarkerText[] = "lorvex thumbnails\n";

// Makes the marker file in a new cache folder and locks it; -1 when it cannot be had. It is
// locked before it is written, so that a folder whose marker has its text and a free lock is one
// whose worker has gone.
int MakeCacheMarker(const QString& folder) {
    // The folder must end in a slash here, because the marker's name is appended directly;
    // IsAbandonedCacheFolder takes its folder without one.
    const QByteArray path = QFile::encodeName(folder + QLatin1String(MediaActiveObject::CacheMarkerName()));
    // O_EXCL makes the call fail if the name is already there, so an existing file is not taken
    // over. O_CLOEXEC keeps the descriptor out of programs started by exec: one that inherited it
    // would hold the lock after this process had ended, and the folder would look in use.
    const int fd =
        ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return -1;
    // Blocking: a sweep that opened the new, empty marker a moment ago lets go of it at once.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Process 4321 writes "lorvex thumbnails", a line break, "4321" and another line break. The
    // sweep compares just the part before the number.
    const std::string text = kCacheMarkerText + std::to_string(::getpid()) + "\n";
    // A short write counts as a failure too; closing the descriptor gives up the lock.
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ::close(fd);
        return -1;
    }
    // The open descriptor is what holds the lock, so the caller has to keep it open for as long as
    // the folder is in use.
    return fd;
}

// Whether the folder is a cache folder of this user's whose worker has gone: a real folder named
// as a cache folder, owned by the user, with a marker file of that text whose lock is free.
bool IsAbandonedCacheFolder(const QString& folder) {
    struct ::stat info {};
    // lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test and its
    // target is left alone.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return false;
    const QByteArray marker =
        QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(MediaActiveObject::CacheMarkerName()));
    // O_NONBLOCK keeps the open from hanging if the name belongs to a pipe; the S_ISREG test below
    // then rejects it.
    const int fd = ::open(marker.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool abandoned = false;
    // fstat looks at the file that was opened, not at whatever the path names by now. LOCK_NB
    // gives up at once when a worker holds the lock. That covers workers of this process as well,
    // since flock treats separately opened descriptors as separate holders.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // One less than the array's size leaves out the closing null, so 18 characters are read. A
        // marker that is still empty gives a read of 0 and does not count as abandoned.
        char text[sizeof kCacheMarkerText - 1];
        abandoned = ::read(fd, text, sizeof text) == static_cast<ssize_t>(sizeof text) &&
                    std::string(text, sizeof text) == kCacheMarkerText;
    }
    ::close(fd);
    return abandoned;
}

} // namespace

const char* MediaActiveObject::CacheMarkerName() {
    return ".lorvex-thumbnails";
}

int MediaActiveObject::RemoveAbandonedCacheFolders() {
    // The form of a cache folder's name: lower-case hexadecimal groups of 8, 4, 4, 4 and 12. Other
    // folders are passed over before anything in them is opened.
    static const QRegularExpression name(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const QDir temp(QDir::tempPath());
    int removed = 0;
    for (const QString& entry : temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!name.match(entry).hasMatch())
            continue;
        const QString folder = temp.filePath(entry);
        // A folder counts when it was removed completely; one that could be emptied only in part
        // is not in the result.
        if (IsAbandonedCacheFolder(folder) && QDir(folder).removeRecursively())
            ++removed;
    }
    return removed;
}

MediaActiveObject::MediaActiveObject(const std::shared_ptr<common::OxelDocument>& document, int cacheMode)
    : m_document(document), m_cacheMode(cacheMode),
      m_offlineImage(QStringLiteral(":/Icons/Special/offline_file_large.png")),
      m_audioImage(QStringLiteral(":/Icons/Special/audio_file.png")) {
    // In every other mode m_cachePath stays empty, and that alone turns caching off: CacheFile
    // then returns an empty name, and the thumbnail tasks neither look for a file nor save one.
    if (m_cacheMode == 1) {
        m_cacheName = QString::fromStdString(kcore::KtID::Generate().ToStdString());
        const QString temp = QDir::tempPath();
        // Only an absolute folder that now exists: anything else would put files in the
        // working directory. Thumbnails show what the user's media hold: for the user's eyes only.
        if (QDir::isAbsolutePath(temp) &&
            QDir(temp).mkdir(m_cacheName,
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
            // The path is kept even if the marker cannot be made. Thumbnails are then still
            // cached, and the destructor still removes the folder.
            m_cachePath = temp + QLatin1Char('/') + m_cacheName + QLatin1Char('/');
            m_markerFd = MakeCacheMarker(m_cachePath);
        }
    }
    if (m_document) {
        // The function holds the document weakly, so a copy of it does not keep the document
        // alive; once the document has gone, it returns false. Without a document there is no
        // registrar, and sound is not registered.
        const std::weak_ptr<common::OxelDocument> weak = m_document;
        m_registrar = [weak](const project::MediaAssetPtr& asset) {
            const std::shared_ptr<common::OxelDocument> doc = weak.lock();
            return doc && doc->GetVimra() && doc->GetVimra()->AddAsset(asset);
        };
    }
    // Started last, when every member that a task reads has been set.
    m_worker = std::make_unique<common::ActiveObject>(m_document ? m_document->GetGuardClient() : nullptr);
}

// The order matters. Cancelling first ends a waveform's wait, which Clear would otherwise have to
// sit out. The folder goes after Clear, because a running task may still be saving a PNG into it.
// The marker's lock is released after the folder, so that no sweep takes the folder for abandoned
// while it is being removed.
MediaActiveObject::~MediaActiveObject() {
    CancelWaits(true);
    m_worker->Clear();
    if (!m_cachePath.isEmpty())
        QDir(m_cachePath).removeRecursively();
    if (m_markerFd >= 0)
        ::close(m_markerFd);
    m_worker.reset();
}

void MediaActiveObject::LoadAssetThumbnail(const project::AssetPtr& asset, const QSize& box,
                                           LoadAssetCallback callback) {
    // The task holds the asset and the callback by value, so both live until it has run. It holds
    // this worker as a plain pointer, which the destructor covers by clearing and ending the
    // thread before the members go.
    m_worker->Post([this, asset, box, callback] { DoLoadAssetThumbnail(asset, box, callback); });
}

void MediaActiveObject::LoadMediaFrame(const project::MediaAssetPtr& asset, int frame, const QSize& box,
                                       LoadAssetCallback callback) {
    m_worker->Post([this, asset, frame, box, callback] { DoLoadMediaFrame(asset, frame, box, callback); });
}

void MediaActiveObject::LoadImageThumbnail(const project::ImageAssetPtr& asset, const QSize& box,
                                           LoadAssetCallback callback) {
    m_worker->Post([this, asset, box, callback] { DoLoadImageThumbnail(asset, box, callback); });
}

void MediaActiveObject::LoadWaveform(const project::MediaAssetPtr& asset, int width, int height, int style,
                                     LoadAssetCallback callback) {
    m_worker->Post([this, asset, width, height, style, callback] {
        DoLoadWaveform(asset, width, height, style, callback);
    });
}

// The flag is lowered again after the worker's Clear has returned. By then the running task has
// finished, so its wait has seen the flag; lowered earlier, the wait could miss it and go on. Left
// raised, it would make later waveforms give up without waiting.
void MediaActiveObject::Clear() {
    CancelWaits(false);
    m_worker->Clear();
    const std::lock_guard<std::mutex> lock(m_waitMutex);
    m_cancelWait = false;
}

void MediaActiveObject::CancelWaits(bool closing) {
    // Set before the wait is woken, so that the waveform task finds it when it checks whether to
    // answer.
    if (closing)
        m_closing = true;
    {
        // Changed under the mutex: otherwise the change and its notification could fall between a
        // waiter's check of the flag and its sleep, and that waiter would sleep on for the rest of
        // its interval.
        const std::lock_guard<std::mutex> lock(m_waitMutex);
        m_cancelWait = true;
    }
    m_waitCancelled.notify_all();
}

QString MediaActiveObject::CachePath() const {
    return m_cachePath;
}

QString MediaActiveObject::CacheFile(const kcore::KtID& id) const {
    if (m_cachePath.isEmpty())
        return QString();
    return m_cachePath + QString::fromStdString(id.ToStdString()) + QStringLiteral(".png");
}

const QImage& MediaActiveObject::OfflineImage() const {
    return m_offlineImage;
}

const QImage& MediaActiveObject::AudioImage() const {
    return m_audioImage;
}

void MediaActiveObject::SetAudioRegistrar(AudioRegistrar registrar) {
    // Assigned without a lock, while DoLoadAssetThumbnail reads it on the worker thread; hence the
    // rule to call this before any task is posted. An empty function turns registration off.
    m_registrar = std::move(registrar);
}

int MediaActiveObject::ReadFrame(const project::MediaAssetPtr& asset, int frame, bool singleFrame,
                                 QImage& picture) {
    const project::MediaVideoStreamPtr video = asset->VideoStream();
    if (!video)
        return kstw::media::kMediaNotOpen;
    // Four bytes a pixel leave no padding at the row ends, so the buffer is exactly width * height
    // * 4 bytes: 8,294,400 for 1920x1080.
    picture = QImage(video->Width(), video->Height(), QImage::Format_ARGB32);
    if (picture.isNull())
        return 10;
    return video->GetFrame(frame, kstw::media::FourChannels, picture.bits(),
                           static_cast<int>(picture.sizeInBytes()), nullptr, singleFrame ? 1 : 0);
}

// The callback gets the file's status first and the frame code second; both are 0 for a real
// thumbnail. Assets that are neither media nor image assets get no callback.
void MediaActiveObject::DoLoadAssetThumbnail(const project::AssetPtr& asset, const QSize& box,
                                             const LoadAssetCallback& callback) {
    const QString cacheFile = m_cacheMode == 1 ? CacheFile(asset->ID()) : QString();
    const bool cached = !cacheFile.isEmpty() && QFile::exists(cacheFile);
    const kcore::KtID id = asset->ID();
    if (asset->Type() == project::AssetType::MediaAsset) {
        const auto media = std::static_pointer_cast<project::MediaAsset>(asset);
        // A dirty asset skips its cached PNG and is read again, and the new thumbnail overwrites
        // the file. A PNG that cannot be loaded falls through to the same path.
        if (cached && !media->IsDirty()) {
            const QImage image(cacheFile);
            if (!image.isNull()) {
                callback(id, 0, 0, image);
                return;
            }
        }
        {
            // Checking and waking happen under the asset's mutex, so that another thread holding
            // it cannot change the file's state in between. The lock ends with this block, before
            // the slow frame read.
            kcore::thread::KtScopedLock guard(media->Mutex());
            // The main window lets files sleep while the application is inactive.
            if (media->MediaFile() != nullptr && media->MediaFile()->Status() == kstw::media::kMediaClosed)
                media->Wake();
        }
        const int status = media->MediaFile() != nullptr ? media->MediaFile()->Status()
                                                         : static_cast<int>(media->MediaFileStatus());
        if (status != 0) {
            // The dirty mark stays and nothing is cached, so the next request tries the file
            // again.
            callback(id, status, 0, m_offlineImage);
            return;
        }
        // Done before the test for video, so that files with sound alone are registered too. The
        // result is ignored: a thumbnail does not depend on it.
        if (media->HasAudio() && m_registrar)
            m_registrar(media);
        if (!media->HasVideo()) {
            callback(id, 0, 1, m_audioImage);
            return;
        }
        QImage frame;
        const int code = ReadFrame(media, 0, true, frame);
        if (code != 0) {
            callback(id, 0, code, m_offlineImage);
            return;
        }
        const QImage thumbnail = ScaleThumbnail(
            frame, project::AudioVideoSettings::PARValue(media->VideoStream()->AspectRatio()), box);
        if (thumbnail.isNull()) {
            callback(id, 0, 10, m_offlineImage);
            return;
        }
        if (!cacheFile.isEmpty())
            thumbnail.save(cacheFile);
        // Cleared before the result is posted: a result the GUI thread marks dirty again (the
        // application being inactive) must keep its mark.
        media->SetDirty(false);
        callback(id, 0, 0, thumbnail);
        return;
    }
    if (asset->Type() == project::AssetType::ImageAsset) {
        const auto still = std::static_pointer_cast<project::ImageAsset>(asset);
        if (cached && !still->IsDirty()) {
            const QImage image(cacheFile);
            if (!image.isNull()) {
                callback(id, 0, 0, image);
                return;
            }
        }
        const QImage image(QString::fromStdWString(still->Filename()));
        if (image.isNull()) {
            callback(id, 0, 10, m_offlineImage);
            return;
        }
        const QImage thumbnail =
            ScaleThumbnail(image, project::AudioVideoSettings::PARValue(still->PixelAspectRatio()), box);
        if (thumbnail.isNull()) {
            callback(id, 0, 10, m_offlineImage);
            return;
        }
        if (!cacheFile.isEmpty())
            thumbnail.save(cacheFile);
        still->SetDirty(false);
        callback(id, 0, 0, thumbnail);
    }
}

// Unlike the asset thumbnail, this neither uses the cache, wakes a sleeping file, registers sound
// nor clears the dirty mark. A closed file is answered with its status.
void MediaActiveObject::DoLoadMediaFrame(const project::MediaAssetPtr& asset, int frame, const QSize& box,
                                         const LoadAssetCallback& callback) {
    const kcore::KtID id = asset->ID();
    if (asset->IsOffline()) {
        callback(id, 9, 0, QImage());
        return;
    }
    const int status = asset->MediaFile() != nullptr ? asset->MediaFile()->Status()
                                                     : static_cast<int>(asset->MediaFileStatus());
    if (status != 0) {
        callback(id, status, 0, QImage());
        return;
    }
    if (!asset->HasVideo()) {
        callback(id, 0, 1, QImage());
        return;
    }
    QImage picture;
    const int code = ReadFrame(asset, frame, false, picture);
    if (code != 0) {
        callback(id, 0, code, QImage());
        return;
    }
    // An empty box, such as a default QSize, asks for the frame at its stored size; the pixel
    // aspect ratio is then not applied.
    if (box.isEmpty()) {
        callback(id, 0, 0, picture);
        return;
    }
    const QImage thumbnail = ScaleThumbnail(
        picture, project::AudioVideoSettings::PARValue(asset->VideoStream()->AspectRatio()), box);
    if (thumbnail.isNull())
        callback(id, 0, 10, m_offlineImage);
    else
        callback(id, 0, 0, thumbnail);
}

// Reads the image file on each call, leaving the cache and the dirty mark alone. Failures come
// with the offline picture, where the media frame task mostly sends a null one.
void MediaActiveObject::DoLoadImageThumbnail(const project::ImageAssetPtr& asset, const QSize& box,
                                             const LoadAssetCallback& callback) {
    const kcore::KtID id = asset->ID();
    if (asset->IsOffline()) {
        callback(id, 9, 0, m_offlineImage);
        return;
    }
    const QImage image(QString::fromStdWString(asset->Filename()));
    if (image.isNull()) {
        callback(id, 0, 10, m_offlineImage);
        return;
    }
    const QImage thumbnail =
        ScaleThumbnail(image, project::AudioVideoSettings::PARValue(asset->PixelAspectRatio()), box);
    if (thumbnail.isNull())
        callback(id, 0, 10, m_offlineImage);
    else
        callback(id, 0, 0, thumbnail);
}

void MediaActiveObject::DoLoadWaveform(const project::MediaAssetPtr& asset, int width, int height, int style,
                                       const LoadAssetCallback& callback) {
    constexpr int kPollMs = 100;
    // 301 waits of 100 ms are 30.1 s.
    constexpr int kMaxSleeps = 301; // more than 30 s slept gives up
    const kcore::KtID id = asset->ID();
    const int status = asset->MediaFile() != nullptr ? asset->MediaFile()->Status()
                                                     : static_cast<int>(asset->MediaFileStatus());
    if (status != 0) {
        callback(id, status, 0, QImage());
        return;
    }
    const project::MediaAudioStreamPtr audio = asset->HasAudio() ? asset->AudioStream() : nullptr;
    if (!audio) {
        callback(id, 0, 1, QImage());
        return;
    }
    // Waits on the cancel signal rather than sleeping, so that Clear and destruction end it at once.
    {
        // wait_for releases the mutex while it sleeps, which lets CancelWaits raise the flag. A
        // track that is ready, or a flag already raised, ends the loop before its first wait.
        std::unique_lock<std::mutex> lock(m_waitMutex);
        for (int sleeps = 0; !audio->ReadyToPreview() && !m_cancelWait && sleeps < kMaxSleeps; ++sleeps)
            m_waitCancelled.wait_for(lock, std::chrono::milliseconds(kPollMs),
                                     [this] { return m_cancelWait; });
    }
    // On destruction the task ends without a callback, even if the track has just become ready.
    if (m_closing)
        return;
    // Reached with the track not ready after the time ran out or after Clear; the receiver gets
    // the same answer for both.
    if (!audio->ReadyToPreview()) {
        callback(id, 0, 1, QImage());
        return;
    }
    // A width or height of zero or less gives a null image, which is caught here before the
    // drawing code gets its buffer.
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) {
        callback(id, 0, 1, QImage());
        return;
    }
    const int drawn = vimra::WaveformPreview::CreateImage(nullptr, nullptr, nullptr, nullptr, audio, width,
                                                          height, vimra::WaveformPreview::ARGB32,
                                                          image.bits(), static_cast<int>(image.sizeInBytes()),
                                                          static_cast<vimra::WaveformPreview::Style>(style));
    if (drawn != 0)
        callback(id, 0, 1, QImage());
    else
        callback(id, 0, 0, image);
}

} // namespace oxel::ui::media
