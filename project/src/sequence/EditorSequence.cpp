/*
 * Holds a timeline: its settings and view state, its video and audio tracks, and an index that
 * finds clips by ID. A sequence is created with default tracks, read from XML, or copied without
 * clips. Tracks receive a plain pointer to the sequence and enter their clips in the index through
 * it while they are read. Most value setters raise the sequence's revision, and track edits hand
 * its node to a list helper. The edit-point searches at the end walk the clips of the tracks
 * directly and do not use the index.
 */
#include <project/EditorSequence.h>

#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include <project/ListEdits.h>

namespace oxel::project {

using kcore::KtID;

namespace {
const QString kTag = QStringLiteral("EditorSequence");
constexpr unsigned kHighestVersion = 0;
} // namespace

// Members are destroyed in reverse order: the tracks go while the clip index still exists.
struct EditorSequence::EditorSequence_Impl {
    EditorSequence* owner = nullptr;
    // Weak pointers, so the index does not keep a clip alive once its track has let it go; a
    // lookup of such a clip gives null.
    std::unordered_map<KtID, std::weak_ptr<AbstractSequenceObject>> objectCache;
    KtID id;
    std::wstring name;
    AudioVideoSettings settings{AudioVideoSettings::Preset_None, 0};
    int currentTimeIndicator = 0;
    int inPoint = 0;
    // A new sequence sets this to its frame count, so in and out points first span the whole
    // length.
    int outPoint = 0;
    double timelineZoom = 0.0;
    TimeFormat timelineTimeFormat = TimeFormat_TimeCode;
    SnapMode timelineSnapMode = SnapMode_On;
    SequencePreviewSize previewSize = SequencePreviewSize_Medium;
    SequencePreviewMode previewMode = SequencePreviewMode_Continuous;
    VideoTrackList videoTracks;
    AudioTrackList audioTracks;
    PanelRenderState viewerPanelState;
};

EditorSequence::EditorSequence(AudioVideoSettings::Preset preset, int frameCount)
    : impl_(std::make_unique<EditorSequence_Impl>()) {
    EditorSequence_Impl& record = *impl_;
    record.owner = this;
    record.id = KtID::Generate();
    record.name = L"Editor";
    record.settings = AudioVideoSettings(preset, frameCount);
    record.outPoint = frameCount;
    // The tracks get a plain pointer because no shared pointer to the sequence exists while its
    // constructor is running.
    record.videoTracks.Append(VideoTrack::Create(this, L"Video 1"));
    record.audioTracks.Append(AudioTrack::Create(this, L"Audio 1"));
    // Connects the settings to the sequence's revision node, after they have received their
    // values.
    impl_->settings.SetRevisionOwner(RevisionNodeOf().get());
}

EditorSequence::~EditorSequence() = default;

EditorSequencePtr EditorSequence::Create(AudioVideoSettings::Preset preset, int frameCount) {
    return EditorSequencePtr(new EditorSequence(preset, frameCount));
}

// --- XML ----------------------------------------------------------------------------------------

EditorSequence::EditorSequence(void* elementPointer,
                               const std::shared_ptr<AbstractPluginManager>& pluginManager)
    : impl_(std::make_unique<EditorSequence_Impl>()) {
    EditorSequence_Impl& record = *impl_;
    // The record has to be complete before the tracks are read below, since they reach back into
    // this sequence to register their clips.
    record.owner = this;
    const QDomElement& element = *static_cast<const QDomElement*>(elementPointer);
    // Done before any field is read. Unlike the other constructor, this one adds no default
    // tracks: the sequence has the ones its element lists.
    xml::CheckTagName(element, kTag);
    xml::ReadVersion(element, kHighestVersion);
    xml::ReadIDElement(element, QStringLiteral("ID"), record.id);
    xml::ReadNameElement(element, QStringLiteral("Name"), record.name);
    xml::ReadIntElement(element, QStringLiteral("CTI"), record.currentTimeIndicator);
    // Read as stored: the reader does not clamp the in point as SetInPoint does.
    xml::ReadIntElement(element, QStringLiteral("InPoint"), record.inPoint);
    xml::ReadIntElement(element, QStringLiteral("OutPoint"), record.outPoint);
    xml::ReadDoubleElement(element, QStringLiteral("TimelineZoom"), record.timelineZoom);
    xml::ReadEnumElement(element, QStringLiteral("TimelineTimeFormat"), record.timelineTimeFormat);
    xml::ReadEnumElement(element, QStringLiteral("TimelineSnapMode"), record.timelineSnapMode);
    xml::ReadEnumElement(element, QStringLiteral("PreviewSize"), record.previewSize);
    xml::ReadEnumElement(element, QStringLiteral("PreviewMode"), record.previewMode);

    // Without this element the settings keep the record's defaults, no preset and zero frames.
    if (QDomElement settings = element.firstChildElement(QStringLiteral("AudioVideoSettings"));
        !settings.isNull())
        record.settings = AudioVideoSettings(static_cast<void*>(&settings));
    // Tracks are read in document order; each registers its clips here as it reads them.
    const QDomElement video = element.firstChildElement(QStringLiteral("Video"));
    // A missing Video element is a null QDomElement, whose first child is null too, so the loop
    // does not run and the sequence has no video tracks.
    for (QDomElement e = video.firstChildElement(QStringLiteral("VideoTrack")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("VideoTrack")))
        record.videoTracks.Append(VideoTrackPtr(new VideoTrack(this, &e, pluginManager)));
    // Handled like the video tracks; a missing Audio element gives no audio tracks.
    const QDomElement audio = element.firstChildElement(QStringLiteral("Audio"));
    for (QDomElement e = audio.firstChildElement(QStringLiteral("AudioTrack")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("AudioTrack")))
        record.audioTracks.Append(AudioTrackPtr(new AudioTrack(this, &e, pluginManager)));
    if (QDomElement viewer = element.firstChildElement(QStringLiteral("ViewerState")); !viewer.isNull())
        record.viewerPanelState.Deserialize(&viewer);
    impl_->settings.SetRevisionOwner(RevisionNodeOf().get());
}

// Copies the values and builds new tracks from the source's, bound to the copy. The index of clips
// is not carried over, so clips put on the new tracks have to be registered with the copy, one by
// one or through IndexObjectsAnew.
EditorSequencePtr EditorSequence::CopyWithoutClips() const {
    EditorSequencePtr copy(new EditorSequence(AudioVideoSettings::Preset_None, 0));
    EditorSequence_Impl& record = *copy->impl_;
    const EditorSequence_Impl& source = *impl_;
    // Replaces the ID generated by the constructor: the copy stands for the same sequence.
    record.id = source.id;
    record.name = source.name;
    record.settings = source.settings;
    record.currentTimeIndicator = source.currentTimeIndicator;
    record.inPoint = source.inPoint;
    record.outPoint = source.outPoint;
    record.timelineZoom = source.timelineZoom;
    record.timelineTimeFormat = source.timelineTimeFormat;
    record.timelineSnapMode = source.timelineSnapMode;
    record.previewSize = source.previewSize;
    record.previewMode = source.previewMode;
    record.viewerPanelState = source.viewerPanelState;
    // Drops the "Video 1" and "Audio 1" made by the constructor, which would otherwise precede the
    // copied tracks.
    record.videoTracks.Clear();
    record.audioTracks.Clear();
    for (const VideoTrackPtr& track : source.videoTracks)
        if (track)
            record.videoTracks.Append(VideoTrackPtr(new VideoTrack(copy.get(), *track)));
    for (const AudioTrackPtr& track : source.audioTracks)
        if (track)
            record.audioTracks.Append(AudioTrackPtr(new AudioTrack(copy.get(), *track)));
    copy->impl_->settings.SetRevisionOwner(copy->RevisionNodeOf().get());
    return copy;
}

// Writes the fields under the names the reading constructor looks for, so a field added here needs
// its counterpart there.
void EditorSequence::Serialize(void* doc, void* parent) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    const EditorSequence_Impl& record = *impl_;
    QDomElement element = document.createElement(kTag);
    // The void pointer must hold the address of a QDomElement; a clip's WriteElement, by contrast,
    // takes its parent as a QDomNode.
    static_cast<QDomElement*>(parent)->appendChild(element);
    xml::WriteVersion(element, kHighestVersion);
    xml::WriteIDElement(document, element, QStringLiteral("ID"), record.id);
    xml::WriteStringElement(document, element, QStringLiteral("Name"), record.name);
    xml::AppendIntElement(document, element, QStringLiteral("CTI"), record.currentTimeIndicator);
    xml::AppendIntElement(document, element, QStringLiteral("InPoint"), record.inPoint);
    xml::AppendIntElement(document, element, QStringLiteral("OutPoint"), record.outPoint);
    xml::WriteDoubleElement(document, element, QStringLiteral("TimelineZoom"), record.timelineZoom);
    xml::AppendEnumElement(document, element, QStringLiteral("TimelineTimeFormat"),
                           record.timelineTimeFormat);
    xml::AppendEnumElement(document, element, QStringLiteral("TimelineSnapMode"), record.timelineSnapMode);
    xml::AppendEnumElement(document, element, QStringLiteral("PreviewSize"), record.previewSize);
    xml::AppendEnumElement(document, element, QStringLiteral("PreviewMode"), record.previewMode);
    record.settings.Serialize(&document, &element);

    // Written even when there are no tracks, which the reader takes as an empty list.
    QDomElement video = document.createElement(QStringLiteral("Video"));
    element.appendChild(video);
    // A second handle to the same node: what the tracks append through it ends up inside the Video
    // element.
    QDomNode videoNode = video;
    for (const VideoTrackPtr& track : record.videoTracks)
        track->Serialize(&document, &videoNode);
    QDomElement audio = document.createElement(QStringLiteral("Audio"));
    element.appendChild(audio);
    QDomNode audioNode = audio;
    for (const AudioTrackPtr& track : record.audioTracks)
        track->Serialize(&document, &audioNode);

    QDomNode elementNode = element;
    record.viewerPanelState.Serialize(&document, &elementNode);
}

// --- values -------------------------------------------------------------------------------------

void EditorSequence::SetIdentity(const KtID& id) {
    impl_->id = id;
    RaiseRevision();
}

const KtID& EditorSequence::ID() const {
    return impl_->id;
}
const std::wstring& EditorSequence::Name() const {
    return impl_->name;
}
void EditorSequence::SetName(const std::wstring& name) {
    impl_->name = name;
    RaiseRevision();
}
AudioVideoSettings& EditorSequence::Settings() {
    return impl_->settings;
}
const AudioVideoSettings& EditorSequence::Settings() const {
    return impl_->settings;
}
void EditorSequence::SetSettings(const AudioVideoSettings& settings) {
    impl_->settings = settings;
}
// The list is handed out const; tracks in it can be edited, while adding, removing and reordering
// go through the methods below.
const VideoTrackList& EditorSequence::VideoTracks() {
    return impl_->videoTracks;
}
ConstPtrView<VideoTrackList> EditorSequence::VideoTracks() const {
    return ConstPtrView<VideoTrackList>(impl_->videoTracks);
}
const AudioTrackList& EditorSequence::AudioTracks() {
    return impl_->audioTracks;
}
ConstPtrView<AudioTrackList> EditorSequence::AudioTracks() const {
    return ConstPtrView<AudioTrackList>(impl_->audioTracks);
}
void EditorSequence::AddVideoTrack(const VideoTrackPtr& track) {
    // The helper receives the list and the sequence's revision node but not the clip index. After
    // edits that bring clips in or take them out, IndexObjectsAnew rebuilds the index from the
    // tracks.
    edits::OwnedBy(impl_->videoTracks, RevisionNodeOf()).Add(track);
}
void EditorSequence::InsertVideoTrack(std::size_t index, const VideoTrackPtr& track) {
    edits::OwnedBy(impl_->videoTracks, RevisionNodeOf()).Insert(index, track);
}
bool EditorSequence::RemoveVideoTrack(const VideoTrackPtr& track) {
    return edits::OwnedBy(impl_->videoTracks, RevisionNodeOf()).Remove(track);
}
VideoTrackPtr EditorSequence::RemoveVideoTrackAt(std::size_t index) {
    return edits::OwnedBy(impl_->videoTracks, RevisionNodeOf()).RemoveAt(index);
}
void EditorSequence::MoveVideoTrack(std::size_t from, std::size_t to) {
    edits::OwnedBy(impl_->videoTracks, RevisionNodeOf()).Move(from, to);
}
VideoTrackPtr EditorSequence::ReplaceVideoTrack(std::size_t index, const VideoTrackPtr& track) {
    return edits::OwnedBy(impl_->videoTracks, RevisionNodeOf()).Replace(index, track);
}
void EditorSequence::SetVideoTracks(const VideoTrackList& tracks) {
    edits::OwnedBy(impl_->videoTracks, RevisionNodeOf()).Set(tracks);
}
// The audio edits work as the video ones do, on a list of their own; an index counts within the
// audio tracks.
void EditorSequence::AddAudioTrack(const AudioTrackPtr& track) {
    edits::OwnedBy(impl_->audioTracks, RevisionNodeOf()).Add(track);
}
void EditorSequence::InsertAudioTrack(std::size_t index, const AudioTrackPtr& track) {
    edits::OwnedBy(impl_->audioTracks, RevisionNodeOf()).Insert(index, track);
}
bool EditorSequence::RemoveAudioTrack(const AudioTrackPtr& track) {
    return edits::OwnedBy(impl_->audioTracks, RevisionNodeOf()).Remove(track);
}
AudioTrackPtr EditorSequence::RemoveAudioTrackAt(std::size_t index) {
    return edits::OwnedBy(impl_->audioTracks, RevisionNodeOf()).RemoveAt(index);
}
void EditorSequence::MoveAudioTrack(std::size_t from, std::size_t to) {
    edits::OwnedBy(impl_->audioTracks, RevisionNodeOf()).Move(from, to);
}
AudioTrackPtr EditorSequence::ReplaceAudioTrack(std::size_t index, const AudioTrackPtr& track) {
    return edits::OwnedBy(impl_->audioTracks, RevisionNodeOf()).Replace(index, track);
}
void EditorSequence::SetAudioTracks(const AudioTrackList& tracks) {
    edits::OwnedBy(impl_->audioTracks, RevisionNodeOf()).Set(tracks);
}
// Gives direct access for changes; obtaining the state does not raise the sequence's revision.
PanelRenderState& EditorSequence::ViewerPanelState() {
    return impl_->viewerPanelState;
}
const PanelRenderState& EditorSequence::ViewerPanelState() const {
    return impl_->viewerPanelState;
}
int EditorSequence::CurrentTimeIndicator() const {
    return impl_->currentTimeIndicator;
}
void EditorSequence::SetCurrentTimeIndicator(int frame) {
    // The playhead is where the person looks, as the viewer's zoom is: no picture or sound of any
    // frame depends on it, and while playing it moves every frame, which would copy the whole
    // timeline into each snapshot taken and wake everyone who shows or plays it.
    impl_->currentTimeIndicator = frame;
}
int EditorSequence::InPoint() const {
    return impl_->inPoint;
}
void EditorSequence::SetInPoint(int frame) {
    // A negative frame becomes 0, so -5 is stored as 0. The out point is not consulted.
    impl_->inPoint = std::max(0, frame);
    RaiseRevision();
}
int EditorSequence::OutPoint() const {
    return impl_->outPoint;
}
// Stored as given, without comparing it with the in point or the frame count.
void EditorSequence::SetOutPoint(int frame) {
    impl_->outPoint = frame;
    RaiseRevision();
}
double EditorSequence::TimelineZoom() const {
    return impl_->timelineZoom;
}
// Raises the revision, unlike the playhead setter, although both are view state.
void EditorSequence::SetTimelineZoom(double zoom) {
    impl_->timelineZoom = zoom;
    RaiseRevision();
}
TimeFormat EditorSequence::TimelineTimeFormat() const {
    return impl_->timelineTimeFormat;
}
void EditorSequence::SetTimelineTimeFormat(TimeFormat format) {
    impl_->timelineTimeFormat = format;
    RaiseRevision();
}
SnapMode EditorSequence::TimelineSnapMode() const {
    return impl_->timelineSnapMode;
}
void EditorSequence::SetTimelineSnapMode(SnapMode mode) {
    impl_->timelineSnapMode = mode;
    RaiseRevision();
}
SequencePreviewSize EditorSequence::SequenceTrackPreviewSize() const {
    return impl_->previewSize;
}
void EditorSequence::SetSequenceTrackPreviewSize(SequencePreviewSize size) {
    impl_->previewSize = size;
    RaiseRevision();
}
SequencePreviewMode EditorSequence::SequenceTrackPreviewMode() const {
    return impl_->previewMode;
}
void EditorSequence::SetSequenceTrackPreviewMode(SequencePreviewMode mode) {
    impl_->previewMode = mode;
    RaiseRevision();
}

// --- look-ups -----------------------------------------------------------------------------------

namespace {
// The lookups behind both forms of each finder: the sequence's own form hands the result out as
// it is, the const form as const.
SequenceTrackPtr TrackOf(const VideoTrackList& video, const AudioTrackList& audio, const KtID& id) {
    for (const VideoTrackPtr& track : video)
        if (track->ID() == id)
            return track;
    for (const AudioTrackPtr& track : audio)
        if (track->ID() == id)
            return track;
    return nullptr;
}
// Gives null both for an ID that is not in the index and for one whose clip no longer exists. The
// returned shared pointer keeps a found clip alive for the caller.
template <typename Cache> SequenceObjectPtr ObjectOf(const Cache& cache, const KtID& id) {
    const auto found = cache.find(id);
    return found == cache.end() ? nullptr : found->second.lock();
}
// The type is tested before the static cast, so an ID that belongs to an audio clip gives null and
// not a wrongly typed pointer. Null passes through as null.
VisualObjectPtr AsVisual(const SequenceObjectPtr& object) {
    return object && object->Type() == ObjectType_Visual ? std::static_pointer_cast<VisualObject>(object)
                                                         : nullptr;
}
// The same test for the audio kind.
AudioObjectPtr AsAudio(const SequenceObjectPtr& object) {
    return object && object->Type() == ObjectType_Audio ? std::static_pointer_cast<AudioObject>(object)
                                                        : nullptr;
}
} // namespace

SequenceTrackPtr EditorSequence::FindSequenceTrackByID(const KtID& id) {
    return TrackOf(impl_->videoTracks, impl_->audioTracks, id);
}
std::shared_ptr<const AbstractSequenceTrack> EditorSequence::FindSequenceTrackByID(const KtID& id) const {
    return TrackOf(impl_->videoTracks, impl_->audioTracks, id);
}

// Answers from the index, not from the tracks: a clip that was not registered is not found even if
// a track holds it.
SequenceObjectPtr EditorSequence::FindObjectByID(const KtID& id) {
    return ObjectOf(impl_->objectCache, id);
}
std::shared_ptr<const AbstractSequenceObject> EditorSequence::FindObjectByID(const KtID& id) const {
    return ObjectOf(impl_->objectCache, id);
}

VisualObjectPtr EditorSequence::FindVisualObjectByID(const KtID& id) {
    return AsVisual(ObjectOf(impl_->objectCache, id));
}
std::shared_ptr<const VisualObject> EditorSequence::FindVisualObjectByID(const KtID& id) const {
    return AsVisual(ObjectOf(impl_->objectCache, id));
}

AudioObjectPtr EditorSequence::FindAudioObjectByID(const KtID& id) {
    return AsAudio(ObjectOf(impl_->objectCache, id));
}
std::shared_ptr<const AudioObject> EditorSequence::FindAudioObjectByID(const KtID& id) const {
    return AsAudio(ObjectOf(impl_->objectCache, id));
}

// Files the clip under the ID it has now, replacing an entry with the same ID. If a clip's ID
// changes later, the entry stays under the old one, so remove the clip before the change and add
// it again afterwards.
void EditorSequence::AddObjectToCache(const SequenceObjectPtr& object) {
    impl_->objectCache[object->ID()] = object;
}

// Erases by ID, whichever clip object is filed there; an ID that is not present is ignored.
void EditorSequence::RemoveObjectFromCache(const SequenceObjectPtr& object) {
    impl_->objectCache.erase(object->ID());
}

// Discards the index and fills it from the clips now on the tracks, which also clears out entries
// whose clips are gone.
void EditorSequence::IndexObjectsAnew() {
    impl_->objectCache.clear();
    // A generic lambda, because the video and audio lists hold different track types.
    const auto index = [this](const auto& tracks) {
        for (const auto& track : tracks)
            track->Objects().ForEach([this](const SequenceObjectPtr& clip) { AddObjectToCache(clip); });
    };
    index(impl_->videoTracks);
    index(impl_->audioTracks);
}

// --- edit points --------------------------------------------------------------------------------

namespace {
// Takes candidate when it is strictly nearer to frame than the running result; a tie keeps it.
void TakeNearer(int frame, int candidate, int& result) {
    // Widened to long long so the difference cannot overflow: 2000000000 minus -2000000000 does
    // not fit in an int.
    if (std::abs(static_cast<long long>(frame) - candidate) <
        std::abs(static_cast<long long>(frame) - result))
        result = candidate;
}

// Every track, video tracks first, each in list order.
template <typename Step>
void ForEachTrackList(const VideoTrackList& video, const AudioTrackList& audio, Step step) {
    for (const VideoTrackPtr& track : video)
        step(track->Objects());
    for (const AudioTrackPtr& track : audio)
        step(track->Objects());
}

// Limits an edit point to 0 through the frame count, both included: with 300 frames, -4 gives 0
// and 400 gives 300.
int ClampEdit(int result, int frameCount) {
    return result < 0 ? 0 : std::min(result, frameCount);
}
} // namespace

// Finds the nearest clip edge before the frame over all tracks, or 0 if no edge is nearer than the
// sequence start. At frame 50, a clip from 45 to 80 offers 45; if another track has a gap there
// after a clip ending at 48, the result is 48.
int EditorSequence::PreviousEdit(int frame) const {
    int result = 0;
    ForEachTrackList(impl_->videoTracks, impl_->audioTracks, [&](const SequenceObjectList& objects) {
        const ConstSequenceObjectPtr on = objects.FindOnFrame(frame);
        // A clip that starts exactly on the frame offers no earlier edge of its own, so it is
        // passed over; returning its start would leave the playhead where it is.
        if (on && on->StartFrame() != frame) {
            TakeNearer(frame, on->StartFrame(), result);
            // Leaves the step for this track only; the search goes on with the next one.
            return;
        }
        // Nothing covers the frame, or a clip starts on it: the nearest clip before it counts.
        ConstSequenceObjectPtr previous, next;
        // Passes the clip starting on the frame along, so that the search can tell it from the one
        // before it.
        objects.FindAdjacentObjects(frame, previous, next, on);
        // If the previous clip ends on the frame itself, its end would be no move, so its start is
        // taken: from 45, a clip from 10 to 45 offers 10.
        if (previous)
            TakeNearer(frame, previous->EndFrame() == frame ? previous->StartFrame() : previous->EndFrame(),
                       result);
    });
    return ClampEdit(result, impl_->settings.FrameCount());
}

// Counterpart of PreviousEdit, starting from the frame count as the farthest result. At frame 50
// of 300, a clip from 40 to 90 offers 90, and a clip starting at 70 on another track brings the
// result down to 70.
int EditorSequence::NextEdit(int frame) const {
    int result = impl_->settings.FrameCount();
    ForEachTrackList(impl_->videoTracks, impl_->audioTracks, [&](const SequenceObjectList& objects) {
        // No test for a clip starting on the frame is needed here, as its end is the next edge in
        // either case.
        if (const ConstSequenceObjectPtr on = objects.FindOnFrame(frame)) {
            TakeNearer(frame, on->EndFrame(), result);
            return;
        }
        ConstSequenceObjectPtr previous, next;
        // No clip covers the frame at this point, so there is none to pass along. Only the
        // following clip matters, and a track without one leaves the result unchanged.
        objects.FindAdjacentObjects(frame, previous, next, nullptr);
        if (next)
            TakeNearer(frame, next->StartFrame(), result);
    });
    // Clips may reach past the sequence's end; their edges are brought back to the frame count.
    return ClampEdit(result, impl_->settings.FrameCount());
}

} // namespace oxel::project
