#pragma once
// The project's editing timeline: the video and audio tracks on which clips are cut together, and
// the values the sequence editor keeps with it. A project holds at most one.
//
// The sequence keeps an index of every clip on its tracks by the clip's ID; the tracks' clip lists
// keep it up to date, and every look-up of a clip by ID goes through it. The index holds clips
// weakly: a clip that died without being taken off its list is simply not found.
//
// Threads: no lock. The renderers and the mixers on other threads than the program's read copies
// of their own, made from snapshots.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/AudioObject.h>
#include <project/AudioVideoSettings.h>
#include <project/ConstPtrView.h>
#include <project/PanelRenderState.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>
#include <project/SequenceTracks.h>
#include <project/TimelineFormats.h>
#include <project/VisualObject.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

class Project;
class AbstractPluginManager;
class EditorSequence;
using EditorSequencePtr = std::shared_ptr<EditorSequence>;

// The height of the clip previews on the timeline; stored as given.
enum SequencePreviewSize : std::int32_t {
    SequencePreviewSize_None = 1000,
    SequencePreviewSize_Medium = 1001,
    SequencePreviewSize_Large = 1002,
};

// Which thumbnails a clip shows on the timeline; stored as given.
enum SequencePreviewMode : std::int32_t {
    SequencePreviewMode_None = 1000,
    SequencePreviewMode_StartAndEnd = 1001,
    SequencePreviewMode_Continuous = 1002,
};

using VideoTrackList = kcore::KtList<VideoTrackPtr, std::vector>;
using AudioTrackList = kcore::KtList<AudioTrackPtr, std::vector>;

class PROJECT_API EditorSequence : public Revisioned {
public:
    // Named "Editor", with the settings of the preset and that frame count, the out point at the
    // frame count, time code, snapping on, medium previews along the whole clip, and one video
    // track "Video 1" and one audio track "Audio 1".
    static EditorSequencePtr Create(AudioVideoSettings::Preset preset, int frameCount);
    ~EditorSequence();
    EditorSequence(const EditorSequence&) = delete;
    EditorSequence& operator=(const EditorSequence&) = delete;

    const kcore::KtID& ID() const;
    const std::wstring& Name() const;
    void SetName(const std::wstring& name);
    // Frame size and rate, pixel aspect ratio, sample rate and the length in frames.
    // The settings' own setters raise the sequence's revision.
    AudioVideoSettings& Settings();
    const AudioVideoSettings& Settings() const;
    void SetSettings(const AudioVideoSettings& settings);
    // Index 0 is the first track. The writers' lists hand out tracks they may change; a reader
    // holding the sequence const (a snapshot's frame) gets them const.
    const VideoTrackList& VideoTracks();
    ConstPtrView<VideoTrackList> VideoTracks() const;
    const AudioTrackList& AudioTracks();
    ConstPtrView<AudioTrackList> AudioTracks() const;
    // The track edits, as the composition's layer edits: a track put in goes below the sequence,
    // and the sequence's revision rises.
    void AddVideoTrack(const VideoTrackPtr& track);
    void InsertVideoTrack(std::size_t index, const VideoTrackPtr& track);
    bool RemoveVideoTrack(const VideoTrackPtr& track);
    VideoTrackPtr RemoveVideoTrackAt(std::size_t index);
    void MoveVideoTrack(std::size_t from, std::size_t to);
    VideoTrackPtr ReplaceVideoTrack(std::size_t index, const VideoTrackPtr& track);
    void SetVideoTracks(const VideoTrackList& tracks);
    void AddAudioTrack(const AudioTrackPtr& track);
    void InsertAudioTrack(std::size_t index, const AudioTrackPtr& track);
    bool RemoveAudioTrack(const AudioTrackPtr& track);
    AudioTrackPtr RemoveAudioTrackAt(std::size_t index);
    void MoveAudioTrack(std::size_t from, std::size_t to);
    AudioTrackPtr ReplaceAudioTrack(std::size_t index, const AudioTrackPtr& track);
    void SetAudioTracks(const AudioTrackList& tracks);
    PanelRenderState& ViewerPanelState();
    const PanelRenderState& ViewerPanelState() const;

    // Frames of the sequence. Only the in point is corrected (a negative one is stored as 0);
    // nothing ties the values to each other or to the frame count. The playhead's raises no
    // revision: a snapshot keeps the one it was taken with.
    int CurrentTimeIndicator() const;
    void SetCurrentTimeIndicator(int frame);
    int InPoint() const;
    void SetInPoint(int frame);
    int OutPoint() const;
    void SetOutPoint(int frame);

    // The sequence editor's view values, stored as given.
    double TimelineZoom() const;
    void SetTimelineZoom(double zoom);
    TimeFormat TimelineTimeFormat() const;
    void SetTimelineTimeFormat(TimeFormat format);
    SnapMode TimelineSnapMode() const;
    void SetTimelineSnapMode(SnapMode mode);
    SequencePreviewSize SequenceTrackPreviewSize() const;
    void SetSequenceTrackPreviewSize(SequencePreviewSize size);
    SequencePreviewMode SequenceTrackPreviewMode() const;
    void SetSequenceTrackPreviewMode(SequencePreviewMode mode);

    // The first video track, else the first audio track, with that ID; empty when none has it.
    SequenceTrackPtr FindSequenceTrackByID(const kcore::KtID& id);
    std::shared_ptr<const AbstractSequenceTrack> FindSequenceTrackByID(const kcore::KtID& id) const;
    // The live clip registered under id; the two typed forms are empty for a clip of the other kind.
    SequenceObjectPtr FindObjectByID(const kcore::KtID& id);
    std::shared_ptr<const AbstractSequenceObject> FindObjectByID(const kcore::KtID& id) const;
    VisualObjectPtr FindVisualObjectByID(const kcore::KtID& id);
    std::shared_ptr<const VisualObject> FindVisualObjectByID(const kcore::KtID& id) const;
    AudioObjectPtr FindAudioObjectByID(const kcore::KtID& id);
    std::shared_ptr<const AudioObject> FindAudioObjectByID(const kcore::KtID& id) const;

    // Where the playhead jumps from frame with the previous-edit and next-edit commands: the
    // nearest clip start or end on any track strictly before (after) frame, 0 (the frame count)
    // when there is none, kept within [0, frame count].
    int PreviousEdit(int frame) const;
    int NextEdit(int frame) const;

private:
    friend class Project;
    friend class SequenceObjectList;
    friend class ProjectSnapshot;
    // Gives an object whose identifier another holds, or none, one of its own.
    friend class DocumentCheck;
    void SetIdentity(const kcore::KtID& id);

    EditorSequence(AudioVideoSettings::Preset preset, int frameCount);
    // element is a QDomElement* holding an "EditorSequence" element.
    EditorSequence(void* element, const std::shared_ptr<AbstractPluginManager>& pluginManager);
    // A sequence of its own with this one's identifier, values and tracks, and no clip on them.
    EditorSequencePtr CopyWithoutClips() const;
    // doc is a QDomDocument*, parent a QDomElement*: appends the "EditorSequence" element.
    void Serialize(void* doc, void* parent) const;

    // The clip under its own ID; a clip registered later under the same ID replaces it.
    void AddObjectToCache(const SequenceObjectPtr& object);
    // Erases the entry under the clip's ID, whichever clip it names.
    void RemoveObjectFromCache(const SequenceObjectPtr& object);
    // The index made anew from the clips on the tracks, each under its own ID: after clips were
    // given new ones, no entry stays under an old one.
    void IndexObjectsAnew();

    struct EditorSequence_Impl;
    std::unique_ptr<EditorSequence_Impl> impl_;
};

} // namespace oxel::project
