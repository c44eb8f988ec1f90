/*
 * Names MPEG video from its type code and implements KtDVCodecInfo, which carries the values given
 * to its constructor.
 */
#include "core/CodecInfo.h"

#include <media/KtDVCodecInfo.h>

namespace kstw::media {

// Static because the MPEGCodecInfo constructor calls it to make the base-class argument, before
// the object's own parts exist.
std::string MPEGCodecInfo::NameForType(int typeCode) {
    switch (typeCode) {
    case MPEG1:
        return "MPEG-1";
    case MPEG2:
        return "MPEG-2";
    case MPEG2DVD:
        return "MPEG-2 DVD-Video";
    case HDV1:
    case HDV2:
        return "HDV (MPEG-2)";
    // NoMPEGVideo (7) lands here along with unlisted codes, so callers get a non-empty name for
    // any value.
    default:
        return "MPEG (Unknown Type)";
    }
}

KtDVCodecInfo::KtDVCodecInfo(const std::string& name, KtDVAVIType aviType, KtDVMode mode, int difFrameSize,
                             bool muxedAudio)
    : name_(name), aviType_(aviType), mode_(mode), difFrameSize_(difFrameSize), muxedAudio_(muxedAudio) {}

KtDVCodecInfo::KtDVCodecInfo(const KtDVCodecInfo& other) = default;

KtDVCodecInfo& KtDVCodecInfo::operator=(const KtDVCodecInfo& other) {
    name_ = other.name_;
    aviType_ = other.aviType_;
    mode_ = other.mode_;
    difFrameSize_ = other.difFrameSize_;
    muxedAudio_ = other.muxedAudio_;
    return *this;
}

KtDVCodecInfo::~KtDVCodecInfo() = default;

const std::string& KtDVCodecInfo::Name() const {
    return name_;
}

// No bit rate is stored in this class, so the result is 0.0 whatever the mode.
double KtDVCodecInfo::BitRate() const {
    return 0.0;
}

} // namespace kstw::media
