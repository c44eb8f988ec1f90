#include "dv/DVProfile.h"

#include "dv/DVDecoder.h"

namespace kstw::media::dv {

const AVDVProfile* WholeFrameProfile(const std::uint8_t* frame, std::size_t bytes) {
    if (frame == nullptr || bytes < DVDecoder::kMinFrameBytes)
        return nullptr;
    // Every DIF frame opens with the ID of its header block; the top bit of the fourth byte names
    // the 625/50 system. FFmpeg's profile lookup does not look at it, and takes a frame of zeros
    // for a 525/60 one.
    if (frame[0] != 0x1F || frame[1] != 0x07 || frame[2] != 0x00 || (frame[3] & 0x7F) != 0x3F)
        return nullptr;
    const auto length =
        static_cast<unsigned>(bytes < DVDecoder::kMaxFrameBytes ? bytes : DVDecoder::kMaxFrameBytes);
    const AVDVProfile* profile = av_dv_frame_profile(nullptr, frame, length);
    // A header that names a larger frame than the bytes held is refused, never read past.
    if (profile == nullptr || profile->frame_size <= 0 ||
        static_cast<std::size_t>(profile->frame_size) > bytes)
        return nullptr;
    return profile;
}

KtDVMode ModeOf(const AVDVProfile& profile) {
    if (profile.height >= 720)
        return DVMode100;
    const bool system625 = profile.dsf != 0;
    switch (profile.frame_size) {
    case 120000:
    case 144000:
        return system625 ? DVMode25_625_50 : DVMode25_525_60;
    case 240000:
    case 288000:
        return system625 ? DVMode50_625_50 : DVMode50_525_60;
    default:
        return DVModeUnknown;
    }
}

} // namespace kstw::media::dv
