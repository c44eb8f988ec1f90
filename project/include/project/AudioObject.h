#pragma once
// An audio clip: a run of one asset's sound on an audio track, with a level in decibels (the mixer
// multiplies samples by 10^(level / 20)), a mute switch and the frame rate its asset is timed at.

#include <project/BasicSequenceObject.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>

namespace oxel::project {

class AudioTrack;
class AudioObject;
using AudioObjectPtr = std::shared_ptr<AudioObject>;

class PROJECT_API AudioObject final : public BasicSequenceObject {
public:
    // A new clip of the asset for the sequence: level 0 dB, speed 1, not muted, on no track,
    // covering no frames. Throws std::invalid_argument for an empty asset.
    static AudioObjectPtr Create(const std::shared_ptr<AbstractAsset>& asset,
                                 const EditorSequencePtr& sequence);
    // As VisualObject::Copy; the mute switch and level are kept.
    static AudioObjectPtr Copy(const AudioObjectPtr& source, bool withTransitions);
    // A copy keeping the clip's identifiers (its own, its track's, its link's, its asset's), with
    // parts of its own made by reading the source only and no link to the asset the source found:
    // how a snapshot copies a clip (DataOnly: no effect module is called) and how a reader makes a
    // copy it renders of one it holds (SetUp).
    static AudioObjectPtr Keep(const AudioObject& source, EffectCopy effects);
    // The clip of a fragment made by Serialize(): the same ID, no transitions.
    static AudioObjectPtr CreateFromXml(const std::wstring& xml,
                                        const std::shared_ptr<AbstractPluginManager>& plugins);

    // The "AudioObject" element as a text of its own, without the transitions.
    std::wstring Serialize() const;

    AbstractAssetInstance::Type AssetInstanceType() const override { return AudioObjectInstance; }
    ObjectType Type() const override { return ObjectType_Audio; }

    // The static value of "audioLevel" in decibels; throws boost::bad_get when it holds no float.
    float Levels() const;
    // Keyframes of "audioLevel" are not touched.
    void SetLevels(float level);
    bool IsMuted() const;
    void SetMuted(bool muted);
    // Frames per second of the asset's timing: a composition's own rate, the video stream's rate of
    // media with video, 30 for media without; 0 for images, solids and an asset that is gone.
    double AudioFrameRate(const AssetList& assets) const;

private:
    friend class AudioTrack;
    friend struct SequenceObjectTestAccess;

    AudioObject(const std::shared_ptr<AbstractAsset>& asset, const EditorSequencePtr& sequence);
    AudioObject(const std::wstring& xml, const std::shared_ptr<AbstractPluginManager>& plugins);
    // element is a const QDomElement*; list is the track's clip list.
    AudioObject(const void* element, const std::shared_ptr<AbstractPluginManager>& plugins,
                SequenceObjectList* list);
    AudioObject(const AudioObject& other) = default;
    AudioObject& operator=(AudioObject other);
    // doc is a QDomDocument*, parent a QDomNode*: appends the element with the transitions.
    void Serialize(void* doc, void* parent) const;
};

} // namespace oxel::project
