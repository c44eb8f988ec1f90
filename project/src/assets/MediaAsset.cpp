/*
 * Represents a video, audio or image sequence file in a project: its saved fields, the reader that
 * opens it and the stream objects handed to callers. The reader may be shared by several assets,
 * so each asset attaches to it while awake and gives it up when it sleeps, changes file or is
 * destroyed. Streams are built on first request from the current reader and dropped whenever the
 * reader is replaced or woken. Lock and overrides live in a shared block that video streams hold
 * too, so a changed override reaches streams already handed out. Loading from XML restores only
 * the saved fields; the reader arrives later through SetMediaFile() or Relink().
 */
#include <project/MediaAsset.h>

#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>
#include <project/XmlHelpers.h>

#include <media/KtMediaResult.h>

#include "AssetXml.h"
#include "MediaAssetShared.h"
#include "SharedMediaFile.h"

#include <QFileInfo>

#include <algorithm>

namespace oxel::project {

using kcore::thread::KtScopedLock;
using kstw::media::KtAbstractMediaFile;

namespace {
const QString kTag = QStringLiteral("MediaAsset");
const QString kFilename = QStringLiteral("Filename");
const QString kIsImageSequence = QStringLiteral("IsImageSequence");
const QString kOverrideFrameRate = QStringLiteral("OverrideFrameRate");
const QString kFrameRate = QStringLiteral("FrameRate");
const QString kOverridePAR = QStringLiteral("OverridePAR");
const QString kPAR = QStringLiteral("PAR");
const QString kOverrideFields = QStringLiteral("OverrideFields");
const QString kFields = QStringLiteral("Fields");
const QString kInPoint = QStringLiteral("InPoint");
const QString kOutPoint = QStringLiteral("OutPoint");

// The saved fields of a media asset, read aside so that a refused element changes nothing.
struct SavedFields {
    kcore::KtID id;
    std::wstring name;
    kcore::KtID parentFolderID;
    std::wstring filename;
    bool imageSequence = false;
    MediaAsset::OverrideOptions overrides;
    int inPoint = -1;
    int outPoint = -1;

    void Read(const QDomElement& e) {
        assetxml::ReadAssetElement(e, kTag, id, name, parentFolderID);
        xml::ReadStringElement(e, kFilename, filename);
        bool flag = false;
        xml::ReadBoolElement(e, kIsImageSequence, imageSequence);
        xml::ReadBoolElement(e, kOverrideFrameRate, flag);
        overrides.OverrideFrameRate = flag;
        // Read into a plain local, as the override members are atomics; the ratio and field order
        // below go the same way.
        double rate = 0.0;
        xml::ReadDoubleElement(e, kFrameRate, rate);
        // A rate no timeline can have overrides nothing.
        using Rules = AudioVideoSettings::ReadingRules;
        // Written as a negated range test so that NaN is refused too: its comparisons are all
        // false, and testing for below minimum or above maximum would let it through. This must
        // come after the switch is read, because it turns the switch off again.
        if (!(rate >= Rules::kMinFrameRate && rate <= Rules::kMaxFrameRate)) {
            rate = 0.0;
            overrides.OverrideFrameRate = false;
        }
        overrides.FrameRate = rate;
        xml::ReadBoolElement(e, kOverridePAR, flag);
        overrides.OverridePAR = flag;
        PAR par = PAR_Square;
        xml::ReadEnumElement(e, kPAR, par, PAR_Square, PAR_Custom, PAR_Square);
        overrides.PAR = par;
        xml::ReadBoolElement(e, kOverrideFields, flag);
        overrides.OverrideFields = flag;
        VideoFields fields = VideoFields_Progressive;
        xml::ReadEnumElement(e, kFields, fields, VideoFields_Progressive, VideoFields_UpperFieldFirst,
                             VideoFields_Progressive);
        overrides.Fields = fields;
        xml::ReadIntElement(e, kInPoint, inPoint);
        xml::ReadIntElement(e, kOutPoint, outPoint);
    }
};
} // namespace

// Atomics cannot be copied, so the members are built first and then assigned value by value.
MediaAsset::OverrideOptions::OverrideOptions(const OverrideOptions& other) {
    *this = other;
}

MediaAsset::OverrideOptions& MediaAsset::OverrideOptions::operator=(const OverrideOptions& other) {
    // The values before the switches: a stream reading meanwhile never sees an override switched on
    // with the value it replaces.
    FrameRate = other.FrameRate.load();
    Fields = other.Fields.load();
    PAR = other.PAR.load();
    // Plain assignment to an atomic is sequentially consistent, which makes the order of these
    // stores hold for other threads. Relaxed stores would lose that guarantee.
    OverrideFrameRate = other.OverrideFrameRate.load();
    OverrideFields = other.OverrideFields.load();
    OverridePAR = other.OverridePAR.load();
    return *this;
}

struct MediaAsset::MediaAsset_Impl : AbstractAsset::Common {
    bool imageSequence = false;
    std::atomic<bool> dirty{false};
    // A mark of -1 means none is set. Both are mutable because the const getters write a clamped
    // mark back through ClampedMark().
    mutable std::atomic<int> trimmerIn{-1};
    mutable std::atomic<int> trimmerOut{-1};
    // The lock and the overrides, shared with the video streams.
    std::shared_ptr<MediaAssetShared> shared = std::make_shared<MediaAssetShared>();
    // Guarded by the lock: the path, the reader, its status and the stream objects.
    std::wstring filename;
    SharedMediaFilePtr file;
    Status status = Ok;
    // Mutable because the const getters VideoStream() and AudioStream() create these on first use.
    mutable MediaVideoStreamPtr video;
    mutable MediaAudioStreamPtr audio;
    // Whether this asset has put its reader to sleep (the reader may be shared by other assets).
    bool asleep = false;

    MediaAsset_Impl() = default;
    ~MediaAsset_Impl() {
        // An asset that is asleep has already given up its use of the reader through SleepUser(),
        // so detaching here as well would count it twice.
        if (file && !asleep)
            file->Detach();
    }
    // Every field, the lock and overrides as well (the shared state is shared, not copied).
    MediaAsset_Impl(const MediaAsset_Impl& other)
        : Common(other), imageSequence(other.imageSequence), dirty(other.dirty.load()),
          trimmerIn(other.trimmerIn.load()), trimmerOut(other.trimmerOut.load()), shared(other.shared),
          filename(other.filename), file(other.file), status(other.status), video(other.video),
          audio(other.audio), asleep(other.asleep) {
        // The copy is a further user of the same reader. A copy of a sleeping asset is asleep too
        // and attaches only when it wakes.
        if (file && !asleep)
            file->Attach();
    }

    kcore::thread::KtCriticalSection& Lock() const { return shared->lock; }

    // The caller holds the lock.
    template <typename Stream> std::shared_ptr<Stream> FindStream(int type) const {
        return file ? file->Find<Stream>(type) : nullptr;
    }

    // The caller holds the lock. A newly given reader is open, so the asset starts awake on it.
    void TakeFile(SharedMediaFilePtr next) {
        // Attach before detach: if the new reader is the one already held, it is never left
        // without a user in between. A null reader is allowed and leaves the asset with none.
        if (next)
            next->Attach();
        if (file && !asleep)
            file->Detach();
        file = std::move(next);
        // Cleared only after the test above, which needs to know whether the old reader was still
        // in use by this asset.
        asleep = false;
    }

    void DropStreams() {
        video.reset();
        audio.reset();
    }

    // Touches neither the reader, the streams nor the status. The overrides are assigned into the
    // existing shared block, not replaced, so streams holding that block see the new values.
    void Store(const SavedFields& fields) {
        id = fields.id;
        name = fields.name;
        parentFolderID = fields.parentFolderID;
        filename = fields.filename;
        imageSequence = fields.imageSequence;
        shared->overrides = fields.overrides;
        trimmerIn = fields.inPoint;
        trimmerOut = fields.outPoint;
    }
};

// Folds the reader's result codes into the few states an asset reports. A code not listed counts
// as Failed, so a new one is never taken for Ok.
MediaAsset::Status MediaAsset::StatusFromResult(int result) {
    switch (result) {
    case kstw::media::kMediaOk:
        return Ok;
    case kstw::media::kMediaFileNotFound:
    case kstw::media::kMediaCannotOpen:
    case kstw::media::kMediaNotAFolder:
        return Missing;
    case kstw::media::kMediaUnsupported:
    case kstw::media::kMediaUnsupportedSampleLayout:
        return Unsupported;
    default:
        return Failed;
    }
}

// The caller has already tried to open the file and passes on the outcome. The reader may be null,
// in which case only the path, name and status are kept.
MediaAsset::MediaAsset(const std::wstring& path, std::shared_ptr<SharedMediaFile> file, int result,
                       bool imageSequence)
    : impl_(std::make_unique<MediaAsset_Impl>()) {
    impl_->id = kcore::KtID::Generate();
    impl_->name = xml::ToWString(QFileInfo(xml::ToQString(path)).fileName());
    impl_->filename = path;
    impl_->imageSequence = imageSequence;
    impl_->TakeFile(std::move(file));
    impl_->status = StatusFromResult(result);
}

// No reader is opened here, so the asset has no streams and reports a size of 0 until it is given
// one.
MediaAsset::MediaAsset(void* element, const Deserializer&) : impl_(std::make_unique<MediaAsset_Impl>()) {
    SavedFields fields;
    fields.Read(*static_cast<const QDomElement*>(element));
    impl_->Store(fields);
}

MediaAsset::MediaAsset(const std::wstring& text, const Deserializer&)
    : impl_(std::make_unique<MediaAsset_Impl>()) {
    SavedFields fields;
    fields.Read(assetxml::Fragment(text).element);
    impl_->Store(fields);
}

// Copies everything, identity, shared block and stream pointers included, so the result is not yet
// an independent asset; Clone() makes it one. The record is built in the body so that the source's
// lock is already held.
MediaAsset::MediaAsset(const MediaAsset& other) : AbstractAsset(other) {
    KtScopedLock guard(other.impl_->Lock());
    impl_ = std::make_unique<MediaAsset_Impl>(*other.impl_);
}

MediaAsset::~MediaAsset() = default;

MediaAssetPtr MediaAsset::Copy(MediaAssetPtr source) {
    return std::static_pointer_cast<MediaAsset>(source->Clone());
}

AssetPtr MediaAsset::Clone() const {
    MediaAssetPtr copy(new MediaAsset(*this));
    MediaAsset_Impl& r = *copy->impl_;
    r.id = kcore::KtID::Generate();
    // These streams belong to the source and hold its shared block. The clone builds its own from
    // the common reader when asked.
    r.DropStreams();
    r.instances.Clear();
    // A lock of its own, and overrides that change apart from the source's.
    auto shared = std::make_shared<MediaAssetShared>();
    // Copied before the pointer is replaced, because until then r.shared is still the source's
    // block.
    shared->overrides = r.shared->overrides;
    r.shared = std::move(shared);
    return copy;
}

AssetType MediaAsset::Type() const {
    return AssetType::MediaAsset;
}
// Answered from the reader, not from saved data, so the result is false while the asset has no
// reader.
bool MediaAsset::HasAudio() const {
    KtScopedLock guard(impl_->Lock());
    return impl_->FindStream<kstw::media::KtAbstractMediaStream>(kstw::media::StreamAudio) != nullptr;
}

bool MediaAsset::HasVideo() const {
    KtScopedLock guard(impl_->Lock());
    return impl_->FindStream<kstw::media::KtAbstractMediaStream>(kstw::media::StreamVideo) != nullptr;
}

bool MediaAsset::IsOffline() const {
    return MediaFileStatus() != Ok;
}

// The size as the reader's stream gives it; the ratio override plays no part.
int MediaAsset::Width() const {
    KtScopedLock guard(impl_->Lock());
    const auto video = impl_->FindStream<kstw::media::KtAbstractVideoStream>(kstw::media::StreamVideo);
    return video ? video->Width() : 0;
}

int MediaAsset::Height() const {
    KtScopedLock guard(impl_->Lock());
    const auto video = impl_->FindStream<kstw::media::KtAbstractVideoStream>(kstw::media::StreamVideo);
    return video ? video->Height() : 0;
}

AbstractAsset::Common& MediaAsset::CommonFields() {
    return *impl_;
}
const AbstractAsset::Common& MediaAsset::CommonFields() const {
    return *impl_;
}

std::wstring MediaAsset::Serialize(const ProjectTextureImageCache& textureCache) const {
    return assetxml::StandaloneText([&](void* doc, void* parent) { Serialize(doc, parent, textureCache); });
}

void MediaAsset::Serialize(void* doc, void* parent, const ProjectTextureImageCache&) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    const MediaAsset_Impl& r = *impl_;
    const OverrideOptions& o = r.shared->overrides;
    QDomElement element = assetxml::AppendAssetElement(doc, parent, kTag, r.id, r.name, r.parentFolderID);
    xml::WriteStringElement(document, element, kFilename, Filename());
    xml::AppendBoolElement(document, element, kIsImageSequence, r.imageSequence);
    xml::AppendBoolElement(document, element, kOverrideFrameRate, o.OverrideFrameRate.load());
    xml::WriteDoubleElement(document, element, kFrameRate, o.FrameRate);
    xml::AppendBoolElement(document, element, kOverridePAR, o.OverridePAR.load());
    xml::AppendEnumElement(document, element, kPAR, o.PAR.load());
    xml::AppendBoolElement(document, element, kOverrideFields, o.OverrideFields.load());
    xml::AppendEnumElement(document, element, kFields, o.Fields.load());
    // The marks are saved as stored, without clamping, so saving while the file is missing loses
    // nothing.
    xml::AppendIntElement(document, element, kInPoint, r.trimmerIn.load());
    xml::AppendIntElement(document, element, kOutPoint, r.trimmerOut.load());
    assetxml::AppendInstances(document, element, r.instances);
}

void MediaAsset::Deserialize(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>&,
                             const Abstract3DEffectFactory&, ProjectTextureImageCache&) {
    // Read aside and stored in one go under the lock, so another thread that takes the lock sees
    // the old path or the new one. The revision is raised after the lock is released.
    SavedFields fields;
    fields.Read(assetxml::Fragment(text).element);
    {
        KtScopedLock guard(impl_->Lock());
        impl_->Store(fields);
    }
    RaiseRevision();
}

bool MediaAsset::IsImageSequence() const {
    return impl_->imageSequence;
}

std::wstring MediaAsset::Filename() const {
    KtScopedLock guard(impl_->Lock());
    return impl_->filename;
}

MediaAsset::Status MediaAsset::MediaFileStatus() const {
    KtScopedLock guard(impl_->Lock());
    return impl_->status;
}

bool MediaAsset::IsDirty() const {
    return impl_->dirty;
}
void MediaAsset::SetDirty(bool dirty) {
    impl_->dirty = dirty;
    RaiseRevision();
}

void MediaAsset::Sleep() {
    KtScopedLock guard(impl_->Lock());
    // A second call does nothing, so this asset gives up its use of a shared reader only once.
    if (!impl_->file || impl_->asleep)
        return;
    impl_->asleep = true;
    impl_->file->SleepUser();
}

void MediaAsset::Wake() {
    KtScopedLock guard(impl_->Lock());
    if (!impl_->file)
        return;
    // Streams are dropped even if the reader turns out to be awake, so callers should ask for them
    // again after waking.
    impl_->DropStreams();
    // The reader is told whether this asset was among its sleepers, so the flag may be cleared
    // only after the call.
    const int result = impl_->file->WakeUser(impl_->asleep);
    impl_->asleep = false;
    // 18: the reader was not asleep (another asset sharing it may have woken it).
    if (result != kstw::media::kMediaNotSleeping)
        impl_->status = StatusFromResult(result);
}

// The lock is released on return and the pointer owns nothing. It stays good only while someone
// holds the reader, and SetMediaFile() or Relink() may let it go.
KtAbstractMediaFile* MediaAsset::MediaFile() const {
    KtScopedLock guard(impl_->Lock());
    return impl_->file ? impl_->file->File() : nullptr;
}

kcore::thread::KtCriticalSection& MediaAsset::Mutex() const {
    return impl_->Lock();
}

// Returns the mark limited to the last frame. Video decides the length and audio only when there
// is no video; with neither, the mark is returned unchanged, so a missing file does not destroy
// it.
int MediaAsset::ClampedMark(std::atomic<int>& mark) const {
    int value = mark;
    if (value == -1)
        return value;
    int length = 0;
    if (const MediaVideoStreamPtr video = VideoStream())
        length = video->FrameCount();
    else if (const MediaAudioStreamPtr audio = AudioStream())
        length = audio->FrameCount();
    else
        return value;
    // Frames count from 0, so a mark of 120 in a 100 frame file becomes 99 and is stored as such.
    // A length of 0 gives -1, which is the same as no mark.
    if (value >= length) {
        value = length - 1;
        mark = value;
    }
    return value;
}

int MediaAsset::TrimmerInPoint() const {
    return ClampedMark(impl_->trimmerIn);
}
int MediaAsset::TrimmerOutPoint() const {
    return ClampedMark(impl_->trimmerOut);
}
void MediaAsset::SetTrimmerInPoint(int frame) {
    impl_->trimmerIn = frame;
    RaiseRevision();
}
void MediaAsset::SetTrimmerOutPoint(int frame) {
    impl_->trimmerOut = frame;
    RaiseRevision();
}

void MediaAsset::SetCountedVideoFrames(int frames) {
    // A negative count is stored as 0.
    impl_->shared->countedFrames = std::max(frames, 0);
}

// Returns the same object on every call until the streams are dropped, or null if the file has no
// video. Nothing is cached for null, so a later call tries again.
MediaVideoStreamPtr MediaAsset::VideoStream() const {
    KtScopedLock guard(impl_->Lock());
    if (!impl_->video) {
        if (auto source = impl_->FindStream<kstw::media::KtAbstractVideoStream>(kstw::media::StreamVideo))
            impl_->video.reset(new MediaVideoStream(impl_->shared, impl_->file, std::move(source)));
    }
    return impl_->video;
}

// Works as VideoStream() does, but the stream gets no shared block, so the overrides do not reach
// it.
MediaAudioStreamPtr MediaAsset::AudioStream() const {
    KtScopedLock guard(impl_->Lock());
    if (!impl_->audio) {
        if (auto source = impl_->FindStream<kstw::media::KtAbstractAudioStream>(kstw::media::StreamAudio))
            impl_->audio.reset(new MediaAudioStream(impl_->file, std::move(source)));
    }
    return impl_->audio;
}

// A live reference, not a snapshot: the values behind it change with SetOverride(). Copy it to
// keep a fixed set.
const MediaAsset::OverrideOptions& MediaAsset::Override() const {
    return impl_->shared->overrides;
}
void MediaAsset::SetOverride(const OverrideOptions& options) {
    impl_->shared->overrides = options;
    RaiseRevision();
}

// Leaves the status alone; it is set separately through SetMediaFileStatus(). Streams go first
// because they were built on the old reader.
void MediaAsset::SetMediaFile(std::shared_ptr<SharedMediaFile> file) {
    KtScopedLock guard(impl_->Lock());
    impl_->DropStreams();
    impl_->TakeFile(std::move(file));
    RaiseRevision();
}

void MediaAsset::SetMediaFileStatus(int result) {
    KtScopedLock guard(impl_->Lock());
    impl_->status = StatusFromResult(result);
    RaiseRevision();
}

// Changes path, reader and status under one lock, so nobody sees the new path with the old reader.
// The marks and overrides are kept.
void MediaAsset::Relink(const std::wstring& path, std::shared_ptr<SharedMediaFile> file, int result) {
    {
        KtScopedLock guard(impl_->Lock());
        impl_->DropStreams();
        impl_->filename = path;
        impl_->TakeFile(std::move(file));
        impl_->status = StatusFromResult(result);
        if (impl_->status == Ok && impl_->file) {
            // The reader may serve other assets, so its own lock is needed as well. The order is
            // asset lock first, then reader lock; taking them the other way round elsewhere could
            // deadlock.
            KtScopedLock reader(impl_->file->Lock());
            impl_->file->File()->Open();
            // A reopen that fails leaves a closed reader, which must not read as online.
            impl_->status = StatusFromResult(impl_->file->File()->Status());
        }
    }
    // Another file: every frame may differ. Raised outside the lock, since whoever hears it may
    // read the asset.
    RaiseRevision();
}

} // namespace oxel::project
