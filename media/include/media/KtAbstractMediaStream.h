#pragma once
// One stream of a media file reader: audio (Type 0) or video (Type 1). Readers hand streams out
// by shared reference; a stream kept past its reader's Close answers kMediaNotOpen to reads.

#include <media/KtMediaApi.h>

#include <memory>
#include <vector>

namespace kstw::media {

enum KtStreamType : int {
    StreamAudio = 0,
    StreamVideo = 1,
};

class KTMEDIA_API KtAbstractMediaStream {
public:
    KtAbstractMediaStream() = default;
    KtAbstractMediaStream(const KtAbstractMediaStream&) = default;
    KtAbstractMediaStream& operator=(const KtAbstractMediaStream&) { return *this; }
    virtual ~KtAbstractMediaStream() = default;

    virtual int Type() const = 0;
};

using KtMediaStreamPtr = std::shared_ptr<KtAbstractMediaStream>;
// In the order in which the reader's Open made the streams.
using KtMediaStreamList = std::vector<KtMediaStreamPtr>;

} // namespace kstw::media
