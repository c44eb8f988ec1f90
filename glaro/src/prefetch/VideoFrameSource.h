#pragma once
// The frames of a video stream as the read-ahead lanes and the video material read them, below
// both: the lanes read ahead through it, the material takes their pictures.

#include <media/KtFramePlanes.h>
#include <media/KtMediaResult.h>
#include <project/MediaAsset.h>
#include <project/MediaVideoStream.h>

#include <boost/shared_array.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::glaro::lib {

// What the video content reads of a stream; StreamFrameSource adapts the document's stream.
class VideoFrameSource {
public:
    virtual ~VideoFrameSource() = default;
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // How many frames the stream lasts on a timeline of that rate.
    virtual std::int32_t FrameCount(double rate) const = 0;
    // 32 when the frames carry alpha.
    virtual std::int32_t PixelBitCount() const = 0;
    // The frame at that number of a timeline of that rate as 8-bit B, G, R, A rows, top row first,
    // scaled down to fit maxWidth x maxHeight: 0 on success, any other value when no frame came.
    virtual int GetFrame(double rate, int frame, int maxWidth, int maxHeight,
                         boost::shared_array<std::uint8_t>& scratch, unsigned& scratchSize,
                         const boost::shared_array<std::uint8_t>& destination, unsigned destinationSize,
                         int* width, int* height, int singleFrame) const = 0;
    // The same frame as the decoder's own planes, unconverted, where the stream offers them at that
    // size: 0 on success, kMediaUnsupported where it does not (GetFrame gives the frame then), any
    // other value when no frame came.
    virtual int GetFramePlanes(double, int, int, int, kstw::media::KtFramePlanes&, int) const {
        return kstw::media::kMediaUnsupported;
    }
    // The same frames through a decoder of its own, so that reading one run of them moves no other
    // reader's position; null where the source has none to give (then this one serves).
    virtual std::shared_ptr<VideoFrameSource> OwnReader() const { return nullptr; }
    // Whether a reader of this source gives other's frames too (the same file with the same rate,
    // fields, aspect and length), so that a reader done with one may go on for the other.
    virtual bool ReadsAs(const VideoFrameSource&) const { return false; }
    // The file the frames come from, for the message of a frame that cannot be read; empty when
    // there is none.
    virtual std::wstring SourcePath() const { return {}; }
};

using VideoFrameSourcePtr = std::shared_ptr<VideoFrameSource>;

VideoFrameSourcePtr StreamFrameSource(const oxel::project::MediaVideoStreamPtr& stream);

} // namespace oxel::glaro::lib
