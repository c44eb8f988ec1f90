/*
 * Mixes one block of 16-bit stereo sound for a composition's layers or a sequence's audio tracks.
 * Both mixers go through MixBlock, which checks the request against the timeline's length, clears
 * the output and lends one scratch block to a callback. For each audible object the callback reads
 * the asset into scratch, runs the effects there, for sequences also a transition, and hands the
 * result to Mix along with the output buffer. Scratch is reused by the next object, so each must
 * be mixed before the next is read. The functions at the end give callers matching buffer sizes
 * and sample positions.
 */
#include <vimra/AudioMixer.h>
#include <vimra/CompositionAudioMixer.h>
#include <vimra/SequenceAudioMixer.h>

#include "MixerCore.h"

#include <vimra/SoundReadFailure.h>

#include <project/AbstractPlugin.h>
#include <project/AssetLayer.h>
#include <project/AudioObject.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/Transition.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace oxel::vimra {

namespace {

// One object's place on the time line for the block [start, start + frames).
struct BlockTimes {
    // Clamped into int; it decides for the whole block whether an object sounds.
    int frame;                   // the video frame of the block's first sample
    double t0;                   // seconds of the block's start
    double localStart, localEnd; // seconds from the object's start
    // The in point's first sample plus the samples played since the object began.
    std::int64_t assetPosition;  // sample position into the asset at the mixing rate
    std::int64_t pluginPosition;
};

// Places a block relative to an object that starts at frame objectStart and skips inPoint frames
// of its asset. At 30 frames a second and 48000 Hz, start 96000 with object start 30 and in point
// 15 gives frame 60, 48000 samples from the object, localStart 1.0 s and asset position 24000 +
// 48000 = 72000. A block before the object gives negative local times, so callers check that the
// object covers the frame.
BlockTimes TimesOf(const SampleClock& clock, std::int64_t start, int frames, int objectStart, int inPoint) {
    const auto rate = static_cast<double>(clock.SampleRate());
    const std::int64_t fromObject = start - clock.FirstSample(objectStart);
    BlockTimes times{};
    times.frame = static_cast<int>(std::clamp<std::int64_t>(
        clock.FrameOfSample(start), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    times.t0 = static_cast<double>(start) / rate;
    times.localStart = static_cast<double>(fromObject) / rate;
    times.localEnd = times.localStart + static_cast<double>(frames) / rate;
    times.assetPosition = clock.FirstSample(inPoint) + fromObject;
    // The plug-ins' position keeps its historical form: start less the start frame divided by the rate.
    times.pluginPosition = start - (objectStart / clock.SampleRate());
    return times;
}

// The common frame of both mixers: the request checks, the cleared output and the scratch block.
template <typename Step>
int MixBlock(const project::AudioVideoSettings& settings, std::int64_t start, int frames,
             unsigned char* buffer, int size, int flags, int rate, Step&& step) {
    const SampleClock clock = detail::MixingClock(settings, flags, rate);
    const std::int64_t total = clock.FirstSample(std::max(settings.FrameCount(), 0));
    // The whole block must lie inside the timeline, and a refused request leaves the buffer
    // untouched. Ten frames at 30 a second and 48000 Hz make 16000 samples: start 15000 with 1000
    // frames passes, with 1001 it returns -1.
    if (start < 0 || start > total || frames < 1 || start + frames > total || !buffer)
        return -1;
    // Silence is the starting point, so a block in which nothing sounds still comes back valid.
    std::memset(buffer, 0, static_cast<std::size_t>(std::max(size, 0)));
    detail::ScratchBlock scratch = detail::AllocateScratch();
    // Never more than the output holds.
    const int capacity = std::min(frames, std::max(size, 0) / 4);
    // The callback runs before this function returns, which is why the callers' lambdas may
    // capture their locals by reference.
    step(clock, scratch.get(), capacity);
    return frames;
}

} // namespace

// Returns the number of frames asked for, or -1 for a missing composition or a request that
// MixBlock refuses. The project must not be null, as it is dereferenced before those checks.
int CompositionAudioMixer::GetSamples(const project::ProjectPtr& project,
                                      const project::CompositionAssetPtr& composition, std::int64_t start,
                                      int frames, unsigned char* buffer, int size, int flags, int rate) {
    if (!composition)
        return -1;
    // A mixer on another thread than the program's mixes a copy of its own (the playback engine's,
    // an export's): it is the only reader and writer of what it is given. It walks it as its writer:
    // the effects' and transitions' modules render with their instances, which they may write.
    project::CompositionAsset& shot = *composition;
    const project::AssetList& assets = std::as_const(*project).Assets();
    return MixBlock(
        shot.Settings(), start, frames, buffer, size, flags, rate,
        [&](const SampleClock& clock, unsigned char* scratch, int capacity) {
            for (const project::LayerPtr& layer : shot.Layers()) {
                if (!layer || layer->Type() != project::LayerType::AssetLayer || !layer->HasAudio() ||
                    !layer->IsVisible() || layer->IsMuted())
                    continue;
                const auto assetLayer = std::dynamic_pointer_cast<project::AssetLayer>(layer);
                if (!assetLayer)
                    continue;
                const BlockTimes times =
                    TimesOf(clock, start, frames, layer->StartFrame(), assetLayer->AssetInstanceStart());
                // Judged by the block's first sample alone. A layer starting at frame 30 stays
                // silent in a block that begins in frame 29, even if the block runs on into frame
                // 30. The end frame is exclusive.
                if (times.frame < layer->StartFrame() || times.frame >= layer->EndFrame())
                    continue;
                const int rateHz = static_cast<int>(clock.SampleRate());
                int n =
                    detail::ReadAssetAt(project, assetLayer->Asset(assets), times.assetPosition, frames,
                                        rateHz, scratch, detail::kScratchBytes, (flags & MixForExport) != 0);
                // The read was asked for the full block, so its count is cut to what the output
                // can take before effects and mixing use it.
                n = std::min(n, capacity);
                AudioMixer::ApplyAudioEffects(
                    assetLayer->Effects(), scratch, n,
                    {rateHz, times.t0, times.localStart, times.localEnd, times.pluginPosition}, true);
                // The level is taken at both ends of the block, so a level that changes over time
                // reaches Mix as a start and an end value.
                const float from = AudioMixer::AudioLevelAtTime(layer, times.localStart);
                const float to = AudioMixer::AudioLevelAtTime(layer, times.localEnd);
                AudioMixer::Mix(buffer, static_cast<unsigned>(size), scratch, detail::kScratchBytes,
                                static_cast<unsigned>(std::max(n, 0)), from, to);
            }
        });
}

// Same contract as the composition mixer, but each track contributes at most the one clip found at
// the block's first frame, and that clip may pass through a transition before it is mixed.
int SequenceAudioMixer::GetSamples(const project::ProjectPtr& project,
                                   const project::EditorSequencePtr& sequence, std::int64_t start, int frames,
                                   unsigned char* buffer, int size, int flags, int rate) {
    if (!sequence)
        return -1;
    // Its own copy, walked as its writer, as for compositions.
    project::EditorSequence& edit = *sequence;
    const project::AssetList& assets = std::as_const(*project).Assets();
    const double msPerFrame = project::AudioVideoSettings::MsPerFrame(edit.Settings().FrameRate());
    return MixBlock(
        edit.Settings(), start, frames, buffer, size, flags, rate,
        [&](const SampleClock& clock, unsigned char* scratch, int capacity) {
            const int rateHz = static_cast<int>(clock.SampleRate());
            for (const project::AudioTrackPtr& track : edit.AudioTracks()) {
                if (!track || track->IsMuted())
                    continue;
                // The clip is not known yet, so object start and in point are 0 and only the frame
                // is used.
                const int blockFrame = TimesOf(clock, start, frames, 0, 0).frame;
                const project::SequenceObjectPtr object = track->Objects().FindOnFrame(blockFrame);
                // Null for a gap in the track as well as for an object that is not audio; both are
                // skipped.
                const auto clip = std::dynamic_pointer_cast<project::AudioObject>(object);
                if (!clip || clip->IsMuted())
                    continue;
                const int clipStart = clip->StartFrame();
                const BlockTimes times = TimesOf(clock, start, frames, clipStart, clip->AssetInstanceStart());
                int n = detail::ReadAssetAt(project, clip->Asset(assets), times.assetPosition, frames, rateHz,
                                            scratch, detail::kScratchBytes, (flags & MixForExport) != 0);
                n = std::min(n, capacity);
                AudioMixer::ApplyAudioEffects(
                    clip->Effects(), scratch, n,
                    {rateHz, times.t0, times.localStart, times.localEnd, times.pluginPosition}, false);

                // At most one transition a block; the incoming one wins.
                const project::TransitionPtr& incoming = clip->IncomingTransition();
                const project::TransitionPtr& outgoing = clip->OutgoingTransition();
                const int f = times.frame;
                project::Transition* transition = nullptr;
                int side = 0;
                int positionMs = 0;
                // No lower bound is tested, since the clip was found on this frame. A clip
                // starting at 100 with a transition of 10 is inside it for frames 100 to 109.
                if (incoming && f < clipStart + incoming->Length()) {
                    transition = incoming.get();
                    side = 1;
                    positionMs = SaturateToInt32(times.localStart * 1000.0);
                } else if (outgoing && clip->EndFrame() - outgoing->Length() <= f) {
                    // A clip ending at 200 with a transition of 10 is inside it from frame 190.
                    // Frame 195 is 195 + 10 - 200 = 5 frames in, about 167 ms at 30 a second. This
                    // position moves in whole frames, while the incoming one follows the block's
                    // exact start.
                    transition = outgoing.get();
                    side = 2;
                    positionMs = SaturateToInt32(
                        static_cast<double>(f + outgoing->Length() - clip->EndFrame()) * msPerFrame);
                }
                if (transition) {
                    const int length = transition->Length();
                    const int lengthMs = SaturateToInt32(static_cast<double>(length) * msPerFrame);
                    // The length again, now in samples: 10 frames at 30 a second and 48000 Hz are
                    // 16000.
                    const int lengthFrames = static_cast<int>(std::clamp<std::int64_t>(
                        clock.FirstSample(length), 0, std::numeric_limits<int>::max()));
                    // Holding the shared pointer keeps the plug-in alive during Render. Without a
                    // plug-in, or with one that has no audio side, the clip's sound goes on
                    // unchanged.
                    const std::shared_ptr<project::AbstractPlugin> plugin = transition->Plugin();
                    if (auto* audio = dynamic_cast<project::AbstractPluginAudioTransition*>(plugin.get())) {
                        // Only this clip's sound is supplied: as the second input when coming in,
                        // as the first when going out, with the other input null. The result is
                        // written over scratch, which Mix reads next.
                        if (side == 1)
                            audio->Render(transition, 1, 2, rateHz, 16, nullptr, 0, scratch, n, scratch, n,
                                          positionMs, lengthMs, lengthFrames);
                        else
                            audio->Render(transition, 2, 2, rateHz, 16, scratch, n, nullptr, 0, scratch, n,
                                          positionMs, lengthMs, lengthFrames);
                    }
                }
                const float level = clip->Levels();
                // A negative count would turn into a huge unsigned one, hence the floor at 0. The
                // level is the same at both ends of the block.
                AudioMixer::Mix(buffer, static_cast<unsigned>(size), scratch, detail::kScratchBytes,
                                static_cast<unsigned>(std::max(n, 0)), level, level);
            }
        });
}

// Bytes that hold the longest frame at this rate, at 4 bytes a sample frame. For 30000/1001 and
// 48000 Hz a frame is 1601.6 samples, rounded up to 1602, so 6408 bytes. The composition must not
// be null.
unsigned int CompositionAudioMixer::FrameAudioBufferSize(const project::CompositionAssetPtr& composition,
                                                         int rate) {
    return static_cast<unsigned int>(
        SampleClock(composition->Settings().FrameRate(), rate).MaxSamplesPerFrame() * 4);
}

unsigned int SequenceAudioMixer::FrameAudioBufferSize(const project::EditorSequencePtr& sequence, int rate) {
    return static_cast<unsigned int>(
        SampleClock(sequence->Settings().FrameRate(), rate).MaxSamplesPerFrame() * 4);
}

std::int64_t CompositionAudioMixer::TotalSampleFrames(const project::CompositionAssetPtr& composition,
                                                      int flags, int rate) {
    return detail::TotalSamples(composition->Settings(), flags, rate);
}

std::int64_t SequenceAudioMixer::TotalSampleFrames(const project::EditorSequencePtr& sequence, int flags,
                                                   int rate) {
    return detail::TotalSamples(sequence->Settings(), flags, rate);
}

// Uses the same clock as GetSamples, so with equal flags and rate the result is a start position
// on a frame boundary. At 30000/1001 and 48000 Hz frames 1 and 2 start at 1601 and 3203; block
// lengths should come from such differences, not from a fixed count.
std::int64_t CompositionAudioMixer::FirstSampleFrame(const project::CompositionAssetPtr& composition,
                                                     int flags, int rate, int frame) {
    return detail::MixingClock(composition->Settings(), flags, rate).FirstSample(frame);
}

std::int64_t SequenceAudioMixer::FirstSampleFrame(const project::EditorSequencePtr& sequence, int flags,
                                                  int rate, int frame) {
    return detail::MixingClock(sequence->Settings(), flags, rate).FirstSample(frame);
}

} // namespace oxel::vimra
