#pragma once
// The tracking worker's frames from a media asset's video stream: four bytes a pixel, read frame
// after frame under the asset's lock (which the stream takes for each read).

#include "tracking/TrackingFrameSource.h"

#include <project/MediaVideoStream.h>

#include <memory>

namespace oxel::project {

class MediaStreamFrameSource : public TrackingFrameSource {
public:
    explicit MediaStreamFrameSource(std::shared_ptr<MediaVideoStream> stream) : stream_(std::move(stream)) {}

    int Width() const override { return stream_->Width(); }
    int Height() const override { return stream_->Height(); }
    int FrameBufferSize() const override { return stream_->FrameBufferSize(kstw::media::FourChannels); }
    int FrameCount(double frameRate) const override { return stream_->FrameCount(frameRate); }
    int GetFrame(double frameRate, int frame, std::uint8_t* buffer, int bufferSize) override {
        int written = 0;
        return stream_->GetFrame(frameRate, frame, kstw::media::FourChannels, buffer, bufferSize, &written,
                                 0);
    }

private:
    std::shared_ptr<MediaVideoStream> stream_;
};

} // namespace oxel::project
