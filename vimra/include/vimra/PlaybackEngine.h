#pragma once
// Plays the sound of one media asset, composite shot or the editor sequence, and drives the
// picture with it: every block it queues holds the sound of exactly one video frame and carries that
// frame's number, published when the block starts to sound; the viewer polls it. The audio device's
// pull is the only clock: a block that begins inside a pull sounds that much of the pull later. Without a
// sound device (or when the audio system cannot start) the engine plays on a silent stand-in that pulls at
// the steady clock's pace, so the pictures keep time; HasSoundOutput tells the two apart. Besides playing it
// scrubs single frames. Every public operation is called on one thread (the GUI thread); the finished
// callback runs on the audio thread and must not call the engine.
//
// A shot or the sequence plays from a copy of the project of the engine's own, so that the playback
// thread never reads the document the program goes on editing: a snapshot taken on the program's
// thread when a run starts, the copy made from it on the playback thread (and kept from run to run),
// and every later snapshot handed over by DocumentChanged followed by the copy between two blocks, as
// a render lane's copy follows. A media asset plays from its own streams, which lock for their readers.
// Scrubbing mixes on the program's thread, from the document itself.

#include <kcore/KtID.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <project/ProjectSnapshot.h>
#include <vimra/VimraApi.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace oxel::audioout {
class AudioSystem;
}

namespace oxel::vimra {

class Vimra;

class VIMRA_API PlaybackEngine {
public:
    enum Err : std::int32_t {
        Ok = 0,
        NoAudioOutput = 1,
        // Cannot occur: the audio library (SDL2) is linked when the program loads.
        AudioLibraryMissing = 2,
        AudioEngineFailed = 3,    // the audio system could not start (only over a given system)
        MasteringVoiceFailed = 4, // no output device and no silent stand-in (only over a given system)
        SourceVoiceFailed = 5,
        NoStreams = 6,
        BadChannelCount = 7,
        BadSampleRate = 8, // below 8000 or above 96000 Hz
        NotInitialized = 10,
        AudioCallFailed = 11,
        Busy = 12,
        OutOfRange = 13,
    };
    enum InitializationType : std::int32_t { None = 0, Media = 1, Sequence = 2, Composition = 3 };
    using FinishedCallback = std::function<void(void*)>;

    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Prepare for an owner, stopping any playback.
    Err Initialize(const project::ProjectPtr& project, const project::CompositionAssetPtr& composition);
    Err Initialize(const project::ProjectPtr& project, const project::EditorSequencePtr& sequence);
    Err Initialize(const project::ProjectPtr& project, const project::MediaAssetPtr& asset);
    InitializationType InitializedType() const;
    // The owner's ID; null for None.
    kcore::KtID InitializedObjectID() const;
    bool IsInitialized() const;

    // From frame of a media asset, from the current-time indicator of a composition or the sequence
    // (frame unused). finished runs once, on the audio thread, when the last block has played (not
    // after Stop). With holdClock the run's blocks are mixed and queued (a shot's or the sequence's
    // copy made) while nothing sounds and the frame published stays the first, until StartClock:
    // the owner readies the pictures of the first frames before their time begins to run.
    Err Play(FinishedCallback finished, void* user, int frame, bool holdClock = false);
    Err PlayFromSample(std::int64_t start, FinishedCallback finished, void* user, bool holdClock = false);
    // Lets a held run's clock go; Ok and nothing done when no run is held. A voice that will not
    // start ends the run (AudioCallFailed) with its finished notice, on the calling thread.
    Err StartClock();
    bool IsClockHeld() const;
    // Plays one frame's sound once, when not playing.
    Err PlayFrame(int frame);
    // After Stop no callback of the stopped stream runs.
    Err Stop();
    // Initialize again for the same owner.
    Err Refresh();
    bool IsPlaying() const;
    int CurrentPlaybackVideoFrame() const;
    // False while the engine plays on the silent stand-in: no sound device could be opened (as of
    // the last Initialize, or of Create before any).
    bool HasSoundOutput() const;

    // The document changed: while a shot or the sequence plays, a snapshot of the project is handed
    // to the playback thread when its revision differs from the one handed last, and the engine's
    // copy follows it before the next block is mixed. Blocks already queued keep their sound.
    void DocumentChanged();
    // The revision of the snapshot the copy stood at when the last block was mixed; 0 before any.
    std::uint64_t MixedRevision() const;

    // Called on the playback thread with the copy it mixes from: whenever the copy is made, at the
    // start of every run (each runs on a thread of its own) and with null at its end. The program
    // makes the copy the thread's project there, which the modules' calls back to the host read.
    using ThreadProject = std::function<void(const project::ProjectPtr&)>;
    // While stopped.
    void SetThreadProject(ThreadProject enter);

private:
    friend class Vimra;
    friend struct PlaybackEngineTestAccess;

    PlaybackEngine(std::shared_ptr<audioout::AudioSystem> system,
                   std::shared_ptr<audioout::AudioSystem> fallback);
    // The SDL backend, with the silent stand-in behind it; the window is not used. Answers Ok
    // whether or not a sound device is there.
    static Err Create(Vimra* facade, void* window, std::shared_ptr<PlaybackEngine>& result);
    // Over the given system; a device that system cannot open is opened on fallback, when given.
    static Err Create(const std::shared_ptr<audioout::AudioSystem>& system,
                      std::shared_ptr<PlaybackEngine>& result,
                      const std::shared_ptr<audioout::AudioSystem>& fallback = nullptr);

    // The playback thread.
    void UpdatePlayback();
    struct Mix;
    // Reads frames from position into buffer (the rest silent); frames delivered.
    int ReadMediaBlock(unsigned char* buffer, int frames);
    // The block from position of what mix holds (the copy on the playback thread, the document
    // when scrubbing).
    int PullSamples(const Mix& mix, unsigned char* buffer, int frames);
    // Drops the project and the owner (the caller stops the engine first).
    void Uninitialize();
    // The steady clock, in microseconds, that times when each started block sounds; null publishes
    // each frame as soon as its block is pulled. Set while stopped.
    void SetSoundingClock(std::function<std::int64_t()> clock);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A failure while the engine is made: its code, and the platform's own result.
class VIMRA_API AudioException : public std::exception {
public:
    AudioException(PlaybackEngine::Err code, std::int32_t platformResult)
        : code_(code), platformResult_(platformResult) {}
    const char* what() const noexcept override { return "Oxel Vimra error"; }
    PlaybackEngine::Err Code() const { return code_; }
    std::int32_t PlatformResult() const { return platformResult_; }

private:
    PlaybackEngine::Err code_;
    std::int32_t platformResult_;
};

using PlaybackEnginePtr = std::shared_ptr<PlaybackEngine>;

} // namespace oxel::vimra
