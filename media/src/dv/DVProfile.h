#pragma once
// Recognises a whole DV frame and names its flavour: the checks that the DV decoder and the DV
// demultiplexer both apply before they hand a frame to FFmpeg.

extern "C" {
#include <libavcodec/dv_profile.h>
}

#include <media/KtMediaTypes.h>

#include <cstddef>
#include <cstdint>

namespace kstw::media::dv {

// The profile of the DIF frame at frame, of which bytes are held there; null unless those bytes
// start with a DIF header block and hold the whole frame that the header names. Only the first
// profile->frame_size bytes belong to the frame.
const AVDVProfile* WholeFrameProfile(const std::uint8_t* frame, std::size_t bytes);

// Our DV mode of a profile: 25 and 50 Mbit/s by frame size and system, 100 Mbit/s by picture size
// (its 720-line frames are as large as 50 Mbit/s ones).
KtDVMode ModeOf(const AVDVProfile& profile);

} // namespace kstw::media::dv
