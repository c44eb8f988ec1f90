#pragma once
// The time at which the presets that sample their own properties while drawing (the muzzle flash
// and the bonfire) read them: the frame's start in ms, frame × the composition's ms per frame
// worked out in double precision and truncated toward zero.

#include <pyrel/lib/Numbers.h>

#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>

#include <cstdint>
#include <memory>

namespace oxel::pyrel::detail {

// False without a composition, which gives the frame no time.
inline bool PresetFrameTime(const std::shared_ptr<project::CompositionAsset>& composition, int frame,
                            std::int32_t& time) {
    if (!composition)
        return false;
    const double msPerFrame = project::AudioVideoSettings::MsPerFrame(composition->Settings().FrameRate());
    time = lib::TruncToInt32(double(frame) * msPerFrame);
    return true;
}

} // namespace oxel::pyrel::detail
