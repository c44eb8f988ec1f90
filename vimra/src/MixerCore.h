#pragma once
// What the mixers share: the mixing clock of a time line, the scratch block, and reads of an asset
// at an exact sample position (the public reads take seconds and convert once).

#include "SampleClock.h"

#include <project/AudioVideoSettings.h>
#include <project/MediaAsset.h>
#include <project/Project.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace oxel::vimra::detail {

// One second at 96 kHz: every layer or clip of one call is read into it in turn.
constexpr int kScratchBytes = 384000;

struct AlignedFree {
    void operator()(unsigned char* p) const { std::free(p); }
};
using ScratchBlock = std::unique_ptr<unsigned char, AlignedFree>;
ScratchBlock AllocateScratch();

// The mixing rate (bit 0 of flags: the given rate, else the settings' own) with the settings'
// exact frame rate.
SampleClock MixingClock(const project::AudioVideoSettings& settings, int flags, int rate);
// Sample frames of the whole time line.
std::int64_t TotalSamples(const project::AudioVideoSettings& settings, int flags, int rate);

// Frames of the media asset's sound from sample position (at rate) into buffer. Strict (an export's
// mix): a block inside the sound that cannot be read as it is throws SoundReadFailure.
int ReadMediaAssetAt(const project::MediaAssetPtr& asset, std::int64_t position, int frames, int rate,
                     unsigned char* buffer, int bufferSize, bool strict = false);
// The same for any asset with sound; a composition is mixed at its own rate from the matching position.
int ReadAssetAt(const project::ProjectPtr& project, const project::AssetPtr& asset, std::int64_t position,
                int frames, int rate, unsigned char* buffer, int bufferSize, bool strict = false);

} // namespace oxel::vimra::detail
