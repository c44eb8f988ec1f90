#pragma once
// The sound of a composite shot, one block at a time: the mix of every audible asset layer with its
// effects and level. Positions are sample frames at the mixing rate from the composition's start;
// video frame f starts at sample floor(f * R / exact frame rate), so sound never drifts from the
// picture. The playback engine and the exporter ask for one video frame per block.

#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <vimra/VimraApi.h>

#include <cstdint>

namespace oxel::vimra {

class VIMRA_API CompositionAudioMixer {
public:
    // Mixes frames frames from start into buffer (zeroed first, all size bytes) and returns frames,
    // or -1 when the block does not lie inside [0, TotalSampleFrames). With bit 0 of flags set the
    // mixing rate is rate, else the composition's own; with MixForExport a layer's sound that cannot
    // be read throws SoundReadFailure. Throws what a layer's level throws.
    static int GetSamples(const project::ProjectPtr& project, const project::CompositionAssetPtr& composition,
                          std::int64_t start, int frames, unsigned char* buffer, int size, int flags,
                          int rate);
    // Bytes of the longest video frame of sound at rate.
    static unsigned int FrameAudioBufferSize(const project::CompositionAssetPtr& composition, int rate);
    // Sample frames of the whole composition at the mixing rate.
    static std::int64_t TotalSampleFrames(const project::CompositionAssetPtr& composition, int flags,
                                          int rate);
    // The first sample frame of video frame frame; frame f holds FirstSampleFrame(f + 1) -
    // FirstSampleFrame(f) samples.
    static std::int64_t FirstSampleFrame(const project::CompositionAssetPtr& composition, int flags, int rate,
                                         int frame);

    CompositionAudioMixer& operator=(const CompositionAudioMixer&) { return *this; }
};

} // namespace oxel::vimra
