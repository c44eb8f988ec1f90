#pragma once
// The tracks of the editor sequence: a video track (which can be hidden) holds video clips, an
// audio track (which can be muted, and stores a level) holds audio clips; each owns the list of
// its clips. The renderer leaves out hidden video tracks and the mixer muted audio tracks.
//
// A track's clip list keeps a plain pointer to the sequence: a track must not outlive it.

#include <kcore/KtID.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>
#include <project/SequenceObjectList.h>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::project {

class AbstractPluginManager;
class EditorSequence;
using EditorSequencePtr = std::shared_ptr<EditorSequence>;
class AbstractSequenceTrack;
class VideoTrack;
class AudioTrack;
using SequenceTrackPtr = std::shared_ptr<AbstractSequenceTrack>;
using VideoTrackPtr = std::shared_ptr<VideoTrack>;
using AudioTrackPtr = std::shared_ptr<AudioTrack>;

enum TrackType : std::int32_t {
    TrackType_Video = 0,
    TrackType_Audio = 1,
};

class PROJECT_API AbstractSequenceTrack : public Revisioned {
protected:
    // Puts the track below its sequence and its clips below the track.
    static void LinkTrack(const AbstractSequenceTrack& track, SequenceObjectList& objects,
                          const EditorSequence* sequence);

public:
    AbstractSequenceTrack() = default;
    AbstractSequenceTrack(const AbstractSequenceTrack&) : Revisioned() {}
    AbstractSequenceTrack& operator=(const AbstractSequenceTrack&) { return *this; }
    virtual ~AbstractSequenceTrack() {}

    virtual const kcore::KtID& ID() const = 0;
    virtual TrackType Type() const = 0;
    // Shown in the track header; any text, the empty one included.
    virtual const std::wstring& Name() const = 0;
    virtual void SetName(const std::wstring& name) = 0;
    virtual SequenceObjectList& Objects() = 0;
    virtual const SequenceObjectList& Objects() const = 0;
};

class PROJECT_API VideoTrack final : public AbstractSequenceTrack {
public:
    // A visible track with a new ID and no clips.
    static VideoTrackPtr Create(EditorSequence* sequence, const std::wstring& name);
    static VideoTrackPtr Create(const EditorSequencePtr& sequence, const std::wstring& name);
    ~VideoTrack() override;
    VideoTrack(const VideoTrack&) = delete;
    VideoTrack& operator=(const VideoTrack&) = delete;

    const kcore::KtID& ID() const override;
    TrackType Type() const override { return TrackType_Video; }
    const std::wstring& Name() const override;
    void SetName(const std::wstring& name) override;
    SequenceObjectList& Objects() override;
    const SequenceObjectList& Objects() const override;

    bool IsVisible() const;
    void SetVisible(bool visible);

private:
    friend class EditorSequence;
    // Gives an object whose identifier another holds, or none, one of its own.
    friend class DocumentCheck;
    // The clips' list takes it too.
    void SetIdentity(const kcore::KtID& id);

    VideoTrack(EditorSequence* sequence, const std::wstring& name);
    // element is a const QDomElement* of a "VideoTrack" element.
    VideoTrack(EditorSequence* sequence, const void* element,
               const std::shared_ptr<AbstractPluginManager>& plugins);
    // The track's identifier, name and own values, with no clips.
    VideoTrack(EditorSequence* sequence, const VideoTrack& source);
    // doc is a QDomDocument*, parent a QDomNode*: appends the "VideoTrack" element.
    void Serialize(void* doc, void* parent) const;

    struct VideoTrack_Impl;
    std::unique_ptr<VideoTrack_Impl> impl_;
};

class PROJECT_API AudioTrack final : public AbstractSequenceTrack {
public:
    // An audible track at level 0 with a new ID and no clips.
    static AudioTrackPtr Create(EditorSequence* sequence, const std::wstring& name);
    static AudioTrackPtr Create(const EditorSequencePtr& sequence, const std::wstring& name);
    ~AudioTrack() override;
    AudioTrack(const AudioTrack&) = delete;
    AudioTrack& operator=(const AudioTrack&) = delete;

    const kcore::KtID& ID() const override;
    TrackType Type() const override { return TrackType_Audio; }
    const std::wstring& Name() const override;
    void SetName(const std::wstring& name) override;
    SequenceObjectList& Objects() override;
    const SequenceObjectList& Objects() const override;

    bool IsMuted() const;
    void SetMuted(bool muted);
    // Stored, saved and read only; nothing checks its range.
    float Level() const;
    void SetLevel(float level);

private:
    friend class EditorSequence;
    // Gives an object whose identifier another holds, or none, one of its own.
    friend class DocumentCheck;
    // The clips' list takes it too.
    void SetIdentity(const kcore::KtID& id);

    AudioTrack(EditorSequence* sequence, const std::wstring& name);
    // element is a const QDomElement* of an "AudioTrack" element.
    AudioTrack(EditorSequence* sequence, const void* element,
               const std::shared_ptr<AbstractPluginManager>& plugins);
    AudioTrack(EditorSequence* sequence, const AudioTrack& source);
    // doc is a QDomDocument*, parent a QDomNode*: appends the "AudioTrack" element.
    void Serialize(void* doc, void* parent) const;

    struct AudioTrack_Impl;
    std::unique_ptr<AudioTrack_Impl> impl_;
};

} // namespace oxel::project
