/*
 * Holds a track's own fields next to the list of its clips and carries both to and from XML. Every
 * constructor ties the list to the track's revision node, so an edit made through the list raises
 * the track. Reading takes the header, then the switches, then gives the list its track ID, and
 * builds the clips last, because a clip under construction may look up an earlier one through the
 * list. Writing leaves each clip to its own Serialize. Video and audio tracks share the helpers
 * and differ in their switches and clip class.
 */
#include <project/SequenceTracks.h>

#include <project/AudioObject.h>
#include <project/EditorSequence.h>
#include <project/VisualObject.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QDomElement>
#include <QtGlobal>

namespace oxel::project {

using kcore::KtID;

namespace {
// Used for writing and reading alike, so the version a track is saved with and the one handed to
// the reader cannot drift apart.
constexpr unsigned kHighestVersion = 0;
const QString kObjects = QStringLiteral("Objects");

// The element of a track with its version, ID and name; the caller adds its switch and objects.
QDomElement BeginTrackElement(QDomDocument& doc, QDomNode& parent, const QString& tag, const KtID& id,
                              const std::wstring& name) {
    QDomElement element = doc.createElement(tag);
    // Attached while still empty: a QDomElement is a handle to a shared node, so whatever the
    // caller adds to the returned copy lands in the document.
    parent.appendChild(element);
    xml::WriteVersion(element, kHighestVersion);
    xml::WriteIDElement(doc, element, QStringLiteral("ID"), id);
    xml::WriteStringElement(doc, element, QStringLiteral("Name"), name);
    return element;
}

// "Objects" with one element per clip of the track's kind, in list order. A clip of the other kind
// would not be read back from this track, so it is not written either.
template <typename Clip, typename Write>
void WriteObjects(QDomDocument& doc, QDomElement& track, const SequenceObjectList& objects, Write write) {
    QDomElement holder = doc.createElement(kObjects);
    // Attached before any clip is looked at, so a track with no clips still gets an empty holder.
    track.appendChild(holder);
    QDomNode holderNode = holder;
    objects.ForEach([&](const ConstSequenceObjectPtr& object) {
        if (const auto clip = std::dynamic_pointer_cast<const Clip>(object))
            write(*clip, holderNode);
        else
            qWarning("A clip of the wrong kind on track %s is not saved",
                     track.firstChildElement(QStringLiteral("ID")).text().toUtf8().constData());
    });
}

void ReadTrackHeader(const QDomElement& element, const QString& tag, KtID& id, std::wstring& name) {
    xml::CheckTagName(element, tag);
    xml::ReadVersion(element, kHighestVersion);
    xml::ReadIDElement(element, QStringLiteral("ID"), id);
    xml::ReadNameElement(element, QStringLiteral("Name"), name);
}

// Each clip element of that tag under "Objects", in document order, inserted at its own start: the
// list ends up in start-frame order, and a clip read later can find an earlier one by its ID.
template <typename Make>
void ReadObjects(const QDomElement& track, const QString& clipTag, SequenceObjectList& objects, Make make) {
    // A track without the holder gives a null element, whose first child is null too, so the loop
    // does not run. Elements with another tag are passed over without a message.
    const QDomElement holder = track.firstChildElement(kObjects);
    for (QDomElement e = holder.firstChildElement(clipTag); !e.isNull(); e = e.nextSiblingElement(clipTag)) {
        // A clip left as text by a file's reader is built here alone, and its tree goes once it is read.
        QDomDocument piece;
        const QDomElement whole = xml::WholeElement(e, piece);
        const SequenceObjectPtr clip = make(whole);
        // The clip joins the list only once it is built. Clips read with starts 0, 50 and 20 end
        // up as 0, 20, 50: the last one steps back past 50 and stops behind 0.
        objects.Insert(clip, clip->StartFrame());
    }
}
} // namespace

// --- VideoTrack ---------------------------------------------------------------------------------

struct VideoTrack::VideoTrack_Impl {
    // Held here and again in the list, which compares it with a clip's parent track ID in GetByID,
    // so a change has to reach both.
    KtID id;
    std::wstring name;
    bool visible = true;
    SequenceObjectList objects;

    VideoTrack_Impl(EditorSequence* sequence, const KtID& trackId, const std::wstring& trackName)
        : id(trackId), name(trackName), objects(sequence, trackId) {}
};

// Has to run before the first Insert: the list links a clip's node to its owner at that moment,
// and skips this when no owner is set. With a null sequence the track's node is given no parent
// here, but the list still raises the track.
void AbstractSequenceTrack::LinkTrack(const AbstractSequenceTrack& track, SequenceObjectList& objects,
                                      const EditorSequence* sequence) {
    if (sequence)
        track.RevisionNodeOf()->SetParent(sequence->RevisionNodeOf());
    objects.SetRevisionOwner(track.RevisionNodeOf());
}

VideoTrack::VideoTrack(EditorSequence* sequence, const std::wstring& name)
    : impl_(std::make_unique<VideoTrack_Impl>(sequence, KtID::Generate(), name)) {
    LinkTrack(*this, impl_->objects, sequence);
}

VideoTrack::VideoTrack(EditorSequence* sequence, const void* elementPointer,
                       const std::shared_ptr<AbstractPluginManager>& plugins)
    : impl_(std::make_unique<VideoTrack_Impl>(sequence, KtID(), std::wstring())) {
    LinkTrack(*this, impl_->objects, sequence);
    // The pointer must be that of a live QDomElement: the cast checks nothing.
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    ReadTrackHeader(element, QStringLiteral("VideoTrack"), impl_->id, impl_->name);
    xml::ReadBoolElement(element, QStringLiteral("Visible"), impl_->visible);
    SequenceObjectList& objects = impl_->objects;
    objects.Clear();
    // Needed before the first clip is built: until here the list holds the default ID from its
    // construction, and GetByID refuses a clip whose parent track ID differs from the list's.
    objects.SetTrackID(impl_->id);
    ReadObjects(element, QStringLiteral("VisualObject"), objects, [&](const QDomElement& e) {
        return SequenceObjectPtr(new VisualObject(&e, plugins, &objects));
    });
}

// Takes over the ID, name and switch but no clips: the new list starts empty and works with the
// given sequence, not the source's.
VideoTrack::VideoTrack(EditorSequence* sequence, const VideoTrack& source)
    : impl_(std::make_unique<VideoTrack_Impl>(sequence, source.impl_->id, source.impl_->name)) {
    LinkTrack(*this, impl_->objects, sequence);
    impl_->visible = source.impl_->visible;
}

VideoTrack::~VideoTrack() = default;

VideoTrackPtr VideoTrack::Create(EditorSequence* sequence, const std::wstring& name) {
    return VideoTrackPtr(new VideoTrack(sequence, name));
}

// The list keeps the bare pointer, so a track does not keep its sequence alive. An empty pointer
// gives a track without a sequence, on which GetByID finds nothing.
VideoTrackPtr VideoTrack::Create(const EditorSequencePtr& sequence, const std::wstring& name) {
    return Create(sequence.get(), name);
}

void VideoTrack::Serialize(void* docPointer, void* parentPointer) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement element = BeginTrackElement(doc, *static_cast<QDomNode*>(parentPointer),
                                            QStringLiteral("VideoTrack"), impl_->id, impl_->name);
    xml::AppendBoolElement(doc, element, QStringLiteral("Visible"), impl_->visible);
    WriteObjects<VisualObject>(
        doc, element, impl_->objects,
        [&doc](const VisualObject& clip, QDomNode& holder) { clip.Serialize(&doc, &holder); });
}

// Changes the track's ID and the list's together. The clips are not touched, and GetByID then
// finds only those whose parent track ID equals the new one.
void VideoTrack::SetIdentity(const KtID& id) {
    impl_->id = id;
    impl_->objects.SetTrackID(id);
    RaiseRevision();
}

const KtID& VideoTrack::ID() const {
    return impl_->id;
}
const std::wstring& VideoTrack::Name() const {
    return impl_->name;
}
void VideoTrack::SetName(const std::wstring& name) {
    impl_->name = name;
    // Raised on each call, even when the name is the same as before.
    RaiseRevision();
}
// No raise is needed for handing the list out, since its Insert, Move and Remove raise the track
// themselves. Calling SetTrackID on it directly would part its ID from the track's; SetIdentity
// changes both.
SequenceObjectList& VideoTrack::Objects() {
    return impl_->objects;
}
const SequenceObjectList& VideoTrack::Objects() const {
    return impl_->objects;
}
bool VideoTrack::IsVisible() const {
    return impl_->visible;
}
void VideoTrack::SetVisible(bool visible) {
    impl_->visible = visible;
    RaiseRevision();
}

// --- AudioTrack ---------------------------------------------------------------------------------

struct AudioTrack::AudioTrack_Impl {
    KtID id;
    std::wstring name;
    bool muted = false;
    float level = 0.0f;
    SequenceObjectList objects;

    AudioTrack_Impl(EditorSequence* sequence, const KtID& trackId, const std::wstring& trackName)
        : id(trackId), name(trackName), objects(sequence, trackId) {}
};

AudioTrack::AudioTrack(EditorSequence* sequence, const std::wstring& name)
    : impl_(std::make_unique<AudioTrack_Impl>(sequence, KtID::Generate(), name)) {
    LinkTrack(*this, impl_->objects, sequence);
}

// Like the video form, copies the track's own settings under the same ID and leaves the clips
// behind.
AudioTrack::AudioTrack(EditorSequence* sequence, const AudioTrack& source)
    : impl_(std::make_unique<AudioTrack_Impl>(sequence, source.impl_->id, source.impl_->name)) {
    LinkTrack(*this, impl_->objects, sequence);
    impl_->muted = source.impl_->muted;
    impl_->level = source.impl_->level;
}

AudioTrack::AudioTrack(EditorSequence* sequence, const void* elementPointer,
                       const std::shared_ptr<AbstractPluginManager>& plugins)
    : impl_(std::make_unique<AudioTrack_Impl>(sequence, KtID(), std::wstring())) {
    // Linked ahead of the reading below, so that each clip inserted there gets this track's node
    // as its owner.
    LinkTrack(*this, impl_->objects, sequence);
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    ReadTrackHeader(element, QStringLiteral("AudioTrack"), impl_->id, impl_->name);
    xml::ReadBoolElement(element, QStringLiteral("Muted"), impl_->muted);
    xml::ReadFloatElement(element, QStringLiteral("Level"), impl_->level);
    SequenceObjectList& objects = impl_->objects;
    objects.Clear();
    objects.SetTrackID(impl_->id);
    ReadObjects(element, QStringLiteral("AudioObject"), objects, [&](const QDomElement& e) {
        return SequenceObjectPtr(new AudioObject(&e, plugins, &objects));
    });
}

AudioTrack::~AudioTrack() = default;

AudioTrackPtr AudioTrack::Create(EditorSequence* sequence, const std::wstring& name) {
    return AudioTrackPtr(new AudioTrack(sequence, name));
}

AudioTrackPtr AudioTrack::Create(const EditorSequencePtr& sequence, const std::wstring& name) {
    return Create(sequence.get(), name);
}

void AudioTrack::Serialize(void* docPointer, void* parentPointer) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement element = BeginTrackElement(doc, *static_cast<QDomNode*>(parentPointer),
                                            QStringLiteral("AudioTrack"), impl_->id, impl_->name);
    xml::AppendBoolElement(doc, element, QStringLiteral("Muted"), impl_->muted);
    xml::WriteFloatElement(doc, element, QStringLiteral("Level"), impl_->level);
    // The template argument decides what is saved: a clip on this track that is not an AudioObject
    // is left out with a warning.
    WriteObjects<AudioObject>(
        doc, element, impl_->objects,
        [&doc](const AudioObject& clip, QDomNode& holder) { clip.Serialize(&doc, &holder); });
}

void AudioTrack::SetIdentity(const KtID& id) {
    impl_->id = id;
    impl_->objects.SetTrackID(id);
    RaiseRevision();
}

const KtID& AudioTrack::ID() const {
    return impl_->id;
}
const std::wstring& AudioTrack::Name() const {
    return impl_->name;
}
void AudioTrack::SetName(const std::wstring& name) {
    impl_->name = name;
    RaiseRevision();
}
SequenceObjectList& AudioTrack::Objects() {
    return impl_->objects;
}
const SequenceObjectList& AudioTrack::Objects() const {
    return impl_->objects;
}
bool AudioTrack::IsMuted() const {
    return impl_->muted;
}
void AudioTrack::SetMuted(bool muted) {
    // The track's own switch; the muted flags of its clips stay as they are.
    impl_->muted = muted;
    RaiseRevision();
}
float AudioTrack::Level() const {
    return impl_->level;
}
void AudioTrack::SetLevel(float level) {
    // Stored as given, with no range enforced here.
    impl_->level = level;
    RaiseRevision();
}

} // namespace oxel::project
