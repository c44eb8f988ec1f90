#pragma once
// The tracking worker's frames from a media asset's video stream: four bytes a pixel, read frame
// after frame through a decoder of the run's own, under the asset's lock (which the stream takes
// for each read).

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
        return Reader().GetFrame(frameRate, frame, kstw::media::FourChannels, buffer, bufferSize, &written,
                                 0);
    }

private:
    // The viewers read the same file while the run goes on, each at the frame it shows: on the
    // stream they share, every read of one would send the other's decoder back to a key frame and
    // through every frame up to its own, which grows with the distance into the file. A decoder of
    // the run's own is opened on the worker's thread at its first read; where the file cannot be
    // opened again, the shared stream still gives the same pictures.
    const MediaVideoStream& Reader() {
        if (!triedOwn_) {
            triedOwn_ = true;
            own_ = stream_->OwnReader();
        }
        return own_ ? *own_ : *stream_;
    }

    std::shared_ptr<MediaVideoStream> stream_;
    std::shared_ptr<MediaVideoStream> own_;
    bool triedOwn_ = false;
};

} // namespace oxel::project
