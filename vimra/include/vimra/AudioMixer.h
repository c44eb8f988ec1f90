#pragma once
// The stateless toolkit from which the composition and sequence mixers build every block of sound:
// mixing one block into another with a level ramp and saturation, reading an asset's samples at a
// time, reading a layer's level, and running a layer's or clip's audio effects over a block.
// Blocks are interleaved signed 16-bit little-endian stereo, 4 bytes a frame; levels are decibels.
// Reentrant: called on the playback and the export threads.

#include <project/AbstractAsset.h>
#include <project/AbstractLayer.h>
#include <project/EffectInstance.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <vimra/VimraApi.h>

#include <cstdint>

namespace oxel::vimra {

// What an audio effect is told of the block it processes.
struct AudioEffectContext {
    int sampleRate = 48000;
    double timelineTime = 0;   // seconds of the block's first frame on the time line
    double localStart = 0;     // seconds of that frame from the start of the layer or clip
    double localEnd = 0;       // seconds of the block's end on the same scale
    std::int64_t position = 0; // sample position handed to the plug-ins
};

class VIMRA_API AudioMixer {
public:
    // Mixes frames frames of src, scaled by the level ramp, into dst in place. The level of frame i
    // is start + i * (end - start) / frames (the end level itself is not reached); gains in single
    // precision; the scaled sample is truncated and saturated, then d + s - ((d * s) >> 16) is
    // saturated again. The byte sizes are not consulted: the caller guarantees the frames.
    static void Mix(unsigned char* dst, unsigned int dstSize, const unsigned char* src, unsigned int srcSize,
                    unsigned int frames, float startLevel, float endLevel);
    // Up to frames frames of the asset's sound from time (seconds into the asset) at rate: from
    // its stream when that is 16-bit stereo at rate, else from its conformed file (none yet: 0).
    // At most bufferSize / 4 frames; the number written.
    static int GetMediaAssetSamples(const project::MediaAssetPtr& asset, double time, int frames, int rate,
                                    unsigned char* buffer, int bufferSize);
    // The same for any asset with sound; a composition is mixed at its own rate.
    static int GetAssetSamples(const project::ProjectPtr& project, const project::AssetPtr& asset,
                               double time, int frames, int rate, unsigned char* buffer, int bufferSize);
    // The layer's "audioLevel" at time seconds after its start; throws boost::bad_get when the value
    // is not a float.
    static float AudioLevelAtTime(const project::LayerPtr& layer, double time);
    // Runs the enabled effects in order over the block; with testPluginType only audio effects.
    static void ApplyAudioEffects(const project::EffectInstanceList& effects, unsigned char* block,
                                  int frames, const AudioEffectContext& context, bool testPluginType);

    AudioMixer& operator=(const AudioMixer&) { return *this; }
};

} // namespace oxel::vimra
