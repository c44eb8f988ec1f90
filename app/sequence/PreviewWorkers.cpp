// The thread library first: a header of it names a member "emit", which Qt's headers define away.
#include <model/ActiveObject.h>

#include <sequence/PreviewWorkers.h>

#include <media/KtAbstractMediaFile.h>
#include <media/KtMediaTypes.h>
#include <project/AudioVideoSettings.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <thread>

namespace oxel::ui::sequence {

// --- the gate ------------------------------------------------------------------------------------

PreviewGate::PreviewGate(guardipc::GuardClient* guard)
    : m_loop(std::make_unique<common::ActiveObject>(guard)) {}

// Harmless after an earlier Stop, which leaves no loop behind; the workers call Stop themselves in
// their destructors.
PreviewGate::~PreviewGate() {
    Stop();
}

// Wraps the job so that the gate knows when the worker is in it. Once Stop has run, jobs are
// dropped without a word.
void PreviewGate::Post(std::function<void()> job) {
    if (!m_loop)
        return;
    m_loop->Post([this, job = std::move(job)] {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = true;
        }
        // Comes after m_running is set, so that Pause can see the worker held here, and before the
        // job, so that no new work starts during a pause.
        CheckPause();
        if (!IsCancelled())
            job();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
        }
        m_changed.notify_all();
    });
}

// The pause point for code on the worker's thread. The wait gives up the mutex, so Resume can get
// in. A cancel or stop ends the hold as well, hence callers must ask IsCancelled afterwards before
// they go on working.
void PreviewGate::CheckPause() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_pauseWanted || m_cancelled || m_stopping)
        return;
    // Held here, the job must not hold again in the waveform drawer for the same request.
    m_pauseRequest.TryWait();
    // Tells Pause that the worker has come to rest although its job is not finished.
    m_heldInJob = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_pauseWanted || m_cancelled || m_stopping; });
    m_heldInJob = false;
}

bool PreviewGate::IsCancelled() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancelled || m_stopping;
}

void PreviewGate::SetBusy(bool busy) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_busy = busy;
    // Pause may have come after the job's first pause point but before it was busy; no request was
    // sent then, so it is sent now. Pause is still waiting for the answer.
    if (busy && m_pauseWanted)
        m_pauseRequest.Set();
    // A request that the job did not take must not hold a later job's drawer.
    if (!busy)
        m_pauseRequest.TryWait();
}

// Returns once the worker is at rest, so it can block for as long as a job takes to reach its next
// pause point. A second call during a pause returns at once; pauses do not nest, and one Resume
// ends them.
void PreviewGate::Pause() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_pauseWanted || m_stopping)
        return;
    m_pauseWanted = true;
    if (m_busy)
        m_pauseRequest.Set();
    // Until the worker holds: idle, held at a pause point, or the drawer has acknowledged.
    while (m_running && !m_heldInJob) {
        // The worker needs the mutex to change m_running and m_heldInJob, so it must be free
        // during the wait. The short timeout makes the loop look at both flags again, since the
        // drawer answers through an event and the job through the flags.
        lock.unlock();
        const bool acknowledged = m_paused.WaitFor(std::chrono::milliseconds(5));
        lock.lock();
        if (acknowledged) {
            // Remembered so that Resume or a cancel knows that a drawer is waiting for m_resume.
            m_drawerHeld = true;
            break;
        }
    }
}

void PreviewGate::Resume() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pauseWanted)
        return;
    m_pauseWanted = false;
    // Withdraws a request that nobody has taken yet, or the drawer would stop for a pause that is
    // already over.
    m_pauseRequest.Reset();
    ReleaseHeldDrawer();
    m_changed.notify_all();
}

// Must be called with m_mutex held. It signals just when a drawer is known to be held, so that no
// spare resume is left to end a later hold too early.
void PreviewGate::ReleaseHeldDrawer() {
    if (!m_drawerHeld)
        return;
    m_drawerHeld = false;
    m_resume.Set();
}

// Here reason is the flag to raise, m_cancelled or m_stopping. It goes up before any waiter is
// woken: a held job checks its condition again on waking and would otherwise go back to sleep.
void PreviewGate::CancelJobs(bool& reason) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reason = true;
        m_cancel.Set();
        ReleaseHeldDrawer();
    }
    m_changed.notify_all();
    // Done with the mutex released, because a job that is still running needs it to reach its end.
    m_loop->Clear();
}

// Drops the jobs but keeps the gate usable: flag and event are lowered again once the loop has
// been cleared, so jobs posted later run as usual.
void PreviewGate::Clear() {
    if (!m_loop)
        return;
    CancelJobs(m_cancelled);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled = false;
    m_cancel.Reset();
}

// Final, unlike Clear: with the loop gone, later calls of Post, Clear and Stop return at once.
void PreviewGate::Stop() {
    if (!m_loop)
        return;
    CancelJobs(m_stopping);
    m_loop.reset();
}

// --- shared parts ---------------------------------------------------------------------------------

bool PreviewValuesEqual(double a, double b) {
    // The tolerance grows with the values, and the added 1 keeps it above zero near zero. For 25
    // it is 2.6e-11, so rounding noise passes while 29.97 and 30 differ. A NaN equals nothing, so
    // it cannot match a cache entry.
    return std::fabs(a - b) <= 1e-12 * std::min(std::fabs(a) + 1.0, std::fabs(b) + 1.0);
}

// Gathers what the jobs need in one go, and they carry it with them as a copy. For an asset that
// is not media, just the asset itself is filled in.
MediaSnapshot SnapshotMedia(const project::AssetPtr& asset) {
    MediaSnapshot snapshot;
    snapshot.asset = asset;
    const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
    if (!media)
        return snapshot;
    snapshot.offline = media->IsOffline();
    const kstw::media::KtAbstractMediaFile* file = media->MediaFile();
    // An open file's own status counts first; the asset's status stands in when there is no file.
    // The workers take 0 as good and pass anything else on as the load error.
    snapshot.status = file ? file->Status() : int(media->MediaFileStatus());
    snapshot.video = media->VideoStream();
    snapshot.audio = media->AudioStream();
    if (snapshot.video)
        snapshot.pixelAspect = project::AudioVideoSettings::PARValue(snapshot.video->AspectRatio());
    return snapshot;
}

namespace {

constexpr int kThumbnailHeight = 55;
// Result code of an image that could not be made.
constexpr int kNoImage = 10;
// Reported as a load error, whereas kNoImage and kNoStream are reported as frame errors. The audio
// worker also uses kNoStream when no waveform could be made.
constexpr int kOffline = 9;
constexpr int kNoStream = 1;

// The width of an image of that size shown height pixels high with its pixel aspect: the scale is
// held in single precision, the product formed in double, then rounded up. 0 when no sensible
// width comes out.
int ScaledWidth(int width, int height, double pixelAspect, int targetHeight) {
    // For 1920 x 1080 with square pixels at height 55 the product is 97.8, which gives 98.
    // Rounding up keeps even a very narrow image at one pixel or more.
    if (width <= 0 || height <= 0 || targetHeight <= 0)
        return 0;
    const float scale = float(double(targetHeight) / double(height));
    const double product = double(width) * pixelAspect * double(scale);
    // Rules out infinities, NaN and absurd widths before the conversion to int, which is undefined
    // for values that do not fit.
    if (!std::isfinite(product) || product <= 0.0 || product > 1e6)
        return 0;
    return int(std::ceil(product));
}

// The frame at full size, or the read's code.
int ReadFrame(const project::MediaVideoStream& video, double rate, int frame, QImage& image) {
    // The reader writes straight into the image's own memory, so it has to exist at the full video
    // size first. 0 means that the frame is there.
    image = QImage(video.Width(), video.Height(), QImage::Format_ARGB32);
    if (image.isNull())
        return kNoImage;
    return video.GetFrame(rate, frame, kstw::media::FourChannels, image.bits(), int(image.sizeInBytes()),
                          nullptr, 1);
}

} // namespace

// --- the visual worker ----------------------------------------------------------------------------

bool VisualPreviewActiveObject::FilmStripCacheEntry::operator==(const FilmStripCacheEntry& o) const {
    // The image is left out on purpose: a key is built with an empty one before any decoding and
    // compared with the stored entry.
    return firstTile == o.firstTile && tileWidth == o.tileWidth && stripWidth == o.stripWidth &&
           stripHeight == o.stripHeight && visibleOffset == o.visibleOffset && clipWidth == o.clipWidth &&
           PreviewValuesEqual(frameRate, o.frameRate);
}

VisualPreviewActiveObject::VisualPreviewActiveObject(guardipc::GuardClient* guard) : m_gate(guard) {}

VisualPreviewActiveObject::~VisualPreviewActiveObject() {
    // Before the cache goes: the thread may still be in a job.
    m_gate.Stop();
}

void VisualPreviewActiveObject::RequestFrame(const MediaSnapshot& media, const kcore::KtID& clip,
                                             FrameType type, double frameRate, int frame, Callback callback) {
    // Everything is captured by value, since the caller is long gone when the job runs. The
    // callback is called on the worker's thread, and not at all when the job is cancelled.
    m_gate.Post([this, media, clip, type, frameRate, frame, callback = std::move(callback)] {
        ExtractFrame(media, clip, type, frameRate, frame, callback);
    });
}

void VisualPreviewActiveObject::RequestImage(const project::AssetPtr& image, const QString& file,
                                             double pixelAspect, bool offline, const kcore::KtID& clip,
                                             FrameType type, Callback callback) {
    // The asset is captured just to keep it alive until the job is done; the work itself needs no
    // more than the file name.
    m_gate.Post([this, image, file, pixelAspect, offline, clip, type, callback = std::move(callback)] {
        (void)image;
        ExtractImage(file, pixelAspect, offline, clip, type, callback);
    });
}

void VisualPreviewActiveObject::RequestFilmStrip(const MediaSnapshot& media, const kcore::KtID& clip,
                                                 const FilmStripInfo& info, Callback callback) {
    std::uint64_t serial = 0;
    {
        // The number is taken at the time of the request, not when the job runs, so jobs still in
        // the queue can see that a newer one exists. With requests 4, 5 and 6 for one clip, jobs 4
        // and 5 both compare themselves with 6.
        std::lock_guard<std::mutex> lock(m_newestMutex);
        serial = ++m_stripSerial;
        m_newestStrip[clip] = {serial, info};
    }
    m_gate.Post([this, media, clip, info, serial, callback = std::move(callback)] {
        ExtractFilmStrip(media, clip, info, serial, callback);
    });
}

bool VisualPreviewActiveObject::Superseded(const kcore::KtID& clip, std::uint64_t serial,
                                           const FilmStripInfo& info) {
    std::lock_guard<std::mutex> lock(m_newestMutex);
    const auto it = m_newestStrip.find(clip);
    if (it == m_newestStrip.end() || it->second.serial == serial)
        return false;
    // A scroll keeps the clip's extent and its tiles; such a strip is still the clip's own.
    const FilmStripInfo& newest = it->second.info;
    // A zoom from width 400 to 800 makes the older strip useless, whereas a move of visibleOffset
    // from 0 to 120 does not.
    return newest.clipWidth != info.clipWidth || newest.inFrame != info.inFrame ||
           newest.outFrame != info.outFrame;
}

// The map is shared between threads and cleaned at once under its lock. The cache has no lock and
// is used on the worker's thread, so its entry is removed there by a job.
void VisualPreviewActiveObject::Forget(const kcore::KtID& clip) {
    {
        std::lock_guard<std::mutex> lock(m_newestMutex);
        m_newestStrip.erase(clip);
    }
    m_gate.Post([this, clip] { m_filmStripCache.Remove(clip); });
}

void VisualPreviewActiveObject::ExtractFrame(const MediaSnapshot& media, const kcore::KtID& clip,
                                             FrameType type, double frameRate, int frame,
                                             const Callback& callback) {
    const auto done = [&](int loadErr, int frameErr, const QImage& image) {
        callback({clip, type, loadErr, frameErr, image});
    };
    if (media.offline)
        return done(kOffline, 0, {});
    if (media.status != 0)
        return done(media.status, 0, {});
    if (!media.video)
        return done(0, kNoStream, {});
    const int width =
        ScaledWidth(media.video->Width(), media.video->Height(), media.pixelAspect, kThumbnailHeight);
    if (width <= 0)
        return done(0, kNoImage, {});
    QImage full;
    if (const int code = ReadFrame(*media.video, frameRate, frame, full))
        return done(0, code, {});
    // Cancelled work ends without a callback; nobody is waiting for the picture any more.
    if (m_gate.IsCancelled())
        return;
    // The aspect ratio is ignored because the width already includes the pixel aspect: 1440 x 1080
    // with 4:3 pixels must become 98 x 55, and keeping the ratio would give about 73 x 55.
    const QImage scaled =
        full.scaled(width, kThumbnailHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return done(0, kNoImage, {});
    done(0, 0, scaled);
}

void VisualPreviewActiveObject::ExtractImage(const QString& file, double pixelAspect, bool offline,
                                             const kcore::KtID& clip, FrameType type,
                                             const Callback& callback) {
    const auto done = [&](int loadErr, int frameErr, const QImage& image) {
        callback({clip, type, loadErr, frameErr, image});
    };
    if (offline)
        return done(kOffline, 0, {});
    const QImage loaded(file);
    if (loaded.isNull())
        return done(0, kNoImage, {});
    if (m_gate.IsCancelled())
        return;
    const int width = ScaledWidth(loaded.width(), loaded.height(), pixelAspect, kThumbnailHeight);
    // Scaled with premultiplied colour: Qt's smooth scaling of 16-bit pictures with straight alpha
    // multiplies the alpha in again, and half transparent parts nearly vanish.
    const QImage scaled =
        width > 0 ? loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(width, kThumbnailHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  : QImage();
    if (scaled.isNull())
        return done(0, kNoImage, {});
    done(0, 0, scaled.convertToFormat(QImage::Format_ARGB32));
}

void VisualPreviewActiveObject::ExtractFilmStrip(const MediaSnapshot& media, const kcore::KtID& clip,
                                                 const FilmStripInfo& info, std::uint64_t serial,
                                                 const Callback& callback) {
    const auto done = [&](int loadErr, int frameErr, const QImage& image) {
        callback({clip, FilmStrip, loadErr, frameErr, image});
    };
    if (media.offline)
        return done(kOffline, 0, {});
    if (media.status != 0)
        return done(media.status, 0, {});
    if (!media.video)
        return done(0, kNoStream, {});
    const PreviewGate::BusyScope busy(m_gate);
    const project::MediaVideoStream& video = *media.video;
    const int tileWidth = ScaledWidth(video.Width(), video.Height(), media.pixelAspect, info.stripHeight);
    // No strip of no size: nothing to divide by, nothing to draw into.
    if (tileWidth <= 0 || info.stripWidth <= 0 || info.clipWidth <= 0)
        return done(0, kNoImage, {});
    // Tiles are counted over the whole clip, so a tile shows the same frame wherever the view is
    // scrolled. With tiles 98 wide, a clip of 400 and frames 0 to 100 there are 5 tiles of 20
    // frames; an offset of 250 makes tile 2 the first, which shows frame 40 and is drawn at 196 -
    // 250 = -54.
    const int tiles = int(std::ceil(double(info.clipWidth) / double(tileWidth)));
    const double framesPerTile = double(info.outFrame - info.inFrame) / double(tiles);
    const int firstTile = int(std::floor(double(info.visibleOffset) / double(tileWidth)));
    FilmStripCacheEntry key{firstTile,          tileWidth,      info.stripWidth, info.stripHeight,
                            info.visibleOffset, info.clipWidth, info.frameRate,  QImage()};
    // Asked before Superseded, as a finished strip costs nothing to deliver.
    if (const FilmStripCacheEntry* cached = m_filmStripCache.Find(clip); cached && *cached == key)
        return done(0, 0, cached->image);
    // Decoding it would hold up the strips that can still be shown, of this clip and of others.
    if (Superseded(clip, serial, info))
        return done(0, kSupersededStrip, {});

    QImage strip(info.stripWidth, info.stripHeight, QImage::Format_ARGB32);
    if (strip.isNull())
        return done(0, kNoImage, {});
    // A new QImage holds random memory. Cleared, the tiles that fail to decode stay transparent.
    strip.fill(0);
    int lastErr = 0;
    {
        // The inner scope ends the painter before the strip is shared with the cache and the
        // callback.
        QPainter painter(&strip);
        for (int i = std::max(firstTile, 0); i < tiles; ++i) {
            // Checked before and after the decoding, the slow step, so that a pause or cancel
            // waits for one frame at most and not for the whole strip.
            m_gate.CheckPause();
            if (m_gate.IsCancelled())
                return;
            if (Superseded(clip, serial, info))
                return done(0, kSupersededStrip, {});
            const int left = i * tileWidth;
            if (left >= info.visibleOffset + info.stripWidth)
                break;
            QImage full;
            if (const int code =
                    ReadFrame(video, info.frameRate, qRound(info.inFrame + i * framesPerTile), full)) {
                // One bad frame does not spoil the strip: the others are still drawn, and the last
                // error goes out together with the image.
                lastErr = code;
                continue;
            }
            m_gate.CheckPause();
            if (m_gate.IsCancelled())
                return;
            painter.drawImage(
                left - info.visibleOffset, 0,
                full.scaled(tileWidth, info.stripHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
    }
    key.image = strip;
    m_filmStripCache.Store(clip, key);
    done(0, lastErr, strip);
}

// --- the audio worker -----------------------------------------------------------------------------

bool AudioPreviewActiveObject::WaveFormCacheEntry::operator==(const WaveFormCacheEntry& o) const {
    // The times are computed values and get a tolerance; sizes and style must match exactly. The
    // image takes no part.
    return PreviewValuesEqual(startSeconds, o.startSeconds) && PreviewValuesEqual(endSeconds, o.endSeconds) &&
           width == o.width && height == o.height && style == o.style;
}

AudioPreviewActiveObject::AudioPreviewActiveObject(guardipc::GuardClient* guard) : m_gate(guard) {}

AudioPreviewActiveObject::~AudioPreviewActiveObject() {
    // Before the cache goes: the thread may still be in a job.
    m_gate.Stop();
}

void AudioPreviewActiveObject::RequestWaveForm(const MediaSnapshot& media, const kcore::KtID& clip,
                                               double startSeconds, double endSeconds, int width, int height,
                                               vimra::WaveformPreview::Style style, Callback callback) {
    m_gate.Post(
        [this, media, clip, startSeconds, endSeconds, width, height, style, callback = std::move(callback)] {
            ExtractWaveForm(media, clip, startSeconds, endSeconds, width, height, style, callback);
        });
}

void AudioPreviewActiveObject::Forget(const kcore::KtID& clip) {
    m_gate.Post([this, clip] { m_waveFormCache.Remove(clip); });
}

void AudioPreviewActiveObject::SetReadyWait(std::chrono::milliseconds wait,
                                            std::chrono::milliseconds pollInterval) {
    m_readyWaitMs = int(wait.count());
    // At least 1 ms, because the waiting loop counts its time in these steps and would never end
    // with 0.
    m_pollIntervalMs = int(std::max<long long>(pollInterval.count(), 1));
}

void AudioPreviewActiveObject::ExtractWaveForm(const MediaSnapshot& media, const kcore::KtID& clip,
                                               double startSeconds, double endSeconds, int width, int height,
                                               vimra::WaveformPreview::Style style,
                                               const Callback& callback) {
    const auto done = [&](int loadErr, int frameErr, const QImage& image) {
        callback({clip, loadErr, frameErr, image});
    };
    if (media.offline)
        return done(kOffline, 0, {});
    if (media.status != 0)
        return done(media.status, 0, {});
    if (!media.audio)
        return done(0, kNoStream, {});
    const PreviewGate::BusyScope busy(m_gate);
    // Read once, so a change by SetReadyWait during the loop takes effect with the next job.
    const int poll = m_pollIntervalMs;
    const int wait = m_readyWaitMs;
    // With a wait of 100 and a poll of 30 it sleeps at 0, 30, 60 and 90, about 120 ms in all. Time
    // spent held in a pause is not counted.
    for (int waited = 0; !media.audio->ReadyToPreview() && waited <= wait; waited += poll) {
        m_gate.CheckPause();
        if (m_gate.IsCancelled())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll));
    }
    if (!media.audio->ReadyToPreview())
        return done(0, kNoStream, {});
    WaveFormCacheEntry key{startSeconds, endSeconds, width, height, int(style), QImage()};
    if (const WaveFormCacheEntry* cached = m_waveFormCache.Find(clip); cached && *cached == key)
        return done(0, 0, cached->image);
    // A size of zero or less gives a null image, which is reported below instead of being drawn
    // into.
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_ARGB32);
    if (image.isNull())
        return done(0, kNoStream, {});
    // The drawing is one long call that cannot reach CheckPause, so it gets the gate's events to
    // hold, go on or stop by itself.
    const int result = vimra::WaveformPreview::CreateImage(
        m_gate.PauseRequestEvent(), m_gate.PausedEvent(), m_gate.ResumeEvent(), m_gate.CancelEvent(),
        media.audio, startSeconds, endSeconds, width, height, vimra::WaveformPreview::ARGB32, image.bits(),
        int(image.sizeInBytes()), style);
    // Asked before the result, so that a drawing broken off by a cancel is neither reported as an
    // error nor stored in the cache.
    if (m_gate.IsCancelled())
        return;
    if (result != 0)
        return done(0, kNoStream, {});
    key.image = image;
    m_waveFormCache.Store(clip, key);
    done(0, 0, image);
}

} // namespace oxel::ui::sequence
