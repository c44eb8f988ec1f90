#pragma once
// Footage read through the media library: a movie or sound file, or a numbered image sequence in
// one folder. It holds the reader the media manager opened (shared with every asset made from the
// same path), the file's status, the per-asset overrides of frame rate, pixel aspect ratio and
// field order, the trimmer marks, and the stream objects through which frames and samples are read.
// Only the media manager makes media assets.

#include <kcore/KtID.h>
#include <kcore/thread/KtCriticalSection.h>
#include <media/KtAbstractMediaFile.h>
#include <project/AbstractAsset.h>
#include <project/AudioVideoSettings.h>
#include <project/Deserializer.h>
#include <project/ProjectApi.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace oxel::project {

class MediaAsset;
class MediaVideoStream;
class MediaAudioStream;
class MediaManager;
class SharedMediaFile;
struct MediaAssetShared;
using MediaAssetPtr = std::shared_ptr<MediaAsset>;
using MediaVideoStreamPtr = std::shared_ptr<MediaVideoStream>;
using MediaAudioStreamPtr = std::shared_ptr<MediaAudioStream>;

class PROJECT_API MediaAsset : public AbstractAsset {
public:
    enum Status : std::int32_t {
        Ok = 0,
        Missing = 1,     // media results 9, 14 and 20
        Unsupported = 2, // media results 10 and 13
        Failed = 3,      // any other media result
    };

    // The per-asset overrides, applied by the streams on every query. The fields are atomic: the
    // user interface changes them while render and playback threads read frames.
    struct PROJECT_API OverrideOptions {
        std::atomic<bool> OverrideFrameRate{false};
        std::atomic<bool> OverrideFields{false};
        std::atomic<bool> OverridePAR{false};
        // For an image sequence, the rate it plays at.
        std::atomic<double> FrameRate{30.0};
        std::atomic<VideoFields> Fields{VideoFields_Progressive};
        std::atomic<project::PAR> PAR{PAR_Square};

        OverrideOptions() = default;
        OverrideOptions(const OverrideOptions& other);
        OverrideOptions& operator=(const OverrideOptions& other);
    };

    ~MediaAsset() override;
    MediaAsset& operator=(const MediaAsset&) = delete;

    static MediaAssetPtr Copy(MediaAssetPtr source);

    // A copy sharing the reader, with a fresh identity, no instances, no stream objects and a lock
    // and overrides of its own.
    AssetPtr Clone() const override;
    AssetType Type() const override;
    // Asked of the reader: false without a file, and possibly while the file sleeps.
    bool HasAudio() const override;
    bool HasVideo() const override;
    bool IsOffline() const override;
    // The reader's own frame size, which the overrides do not change; 0 without video.
    int Width() const override;
    int Height() const override;
    std::wstring Serialize(const ProjectTextureImageCache& textureCache) const override;
    // Replaces the saved fields (identity, name, folder, path, flags, overrides, marks); the file,
    // its status and the stream objects stay. A refused fragment changes nothing.
    void Deserialize(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>& pluginManager,
                     const Abstract3DEffectFactory& effectFactory,
                     ProjectTextureImageCache& textureCache) override;

    bool IsImageSequence() const;
    std::wstring Filename() const;
    Status MediaFileStatus() const;
    // Set when the file may have changed, cleared once previews are rebuilt; not saved.
    bool IsDirty() const;
    void SetDirty(bool dirty);

    // Gives back the file's handles while the application is inactive; the status stays.
    void Sleep();
    // Reopens a sleeping file, re-evaluates the status and drops the stream objects, which then
    // wrap streams of the file's earlier state.
    void Wake();

    // The reader, possibly null. It may be shared with other assets: go through this asset's
    // operations rather than calling it directly.
    kstw::media::KtAbstractMediaFile* MediaFile() const;
    // The asset's own recursive lock: held by every frame read, sleep, wake and relink.
    kcore::thread::KtCriticalSection& Mutex() const;

    // In frames; -1 when not set. Reading clamps a mark to the media's length (at 30 frames a
    // second for sound only) and keeps the clamped value, which is what gets saved.
    int TrimmerInPoint() const;
    int TrimmerOutPoint() const;
    void SetTrimmerInPoint(int frame);
    void SetTrimmerOutPoint(int frame);

    // Made on first use and kept until the file is woken, relinked or reloaded; empty when the
    // asset has no file or no stream of that kind.
    MediaVideoStreamPtr VideoStream() const;
    MediaAudioStreamPtr AudioStream() const;

    const OverrideOptions& Override() const;
    // Stores every field of the options; the streams see them on their next query.
    void SetOverride(const OverrideOptions& options);

    // For a copy of a document whose reader of the file was opened earlier: the file's frames as
    // that reader counts them. Frames below that count which the file no longer holds (it was cut
    // short since) then fail to read (kMediaFrameUnreadable) as they do for that reader, instead of
    // lying outside the media. Not saved; 0 counts the file's own frames.
    void SetCountedVideoFrames(int frames);

private:
    friend class MediaManager;
    Common& CommonFields() override;
    const Common& CommonFields() const override;
    struct MediaAsset_Impl;

    // The status of a media library result.
    static Status StatusFromResult(int result);

    // An asset for a file the manager opened (file empty when the open failed with result).
    MediaAsset(const std::wstring& path, std::shared_ptr<SharedMediaFile> file, int result,
               bool imageSequence);
    // element is a QDomElement* of a "MediaAsset" element. The manager sets file and status at once.
    MediaAsset(void* element, const Deserializer&);
    MediaAsset(const std::wstring& text, const Deserializer&);
    MediaAsset(const MediaAsset& other);

    void SetMediaFile(std::shared_ptr<SharedMediaFile> file);
    void SetMediaFileStatus(int result);
    // Drops the stream objects, takes the new path, reader and status, and reopens the reader's
    // streams when the status is Ok. The display name stays.
    void Relink(const std::wstring& path, std::shared_ptr<SharedMediaFile> file, int result);

    // doc is a QDomDocument*, parent a QDomNode*: appends the "MediaAsset" element.
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const override;

    int ClampedMark(std::atomic<int>& mark) const;

    std::unique_ptr<MediaAsset_Impl> impl_;
};

} // namespace oxel::project
