#pragma once
// Where the tracking worker reads its frames: the layer's media video stream in the program, and
// synthetic frames in the tests. Read from the worker thread only while a run lasts.

#include <cstdint>

namespace oxel::project {

class TrackingFrameSource {
public:
    virtual ~TrackingFrameSource() = default;
    // Size of a decoded frame in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Bytes of one frame at four bytes per pixel.
    virtual int FrameBufferSize() const = 0;
    // Frames of the media on a timeline of that rate.
    virtual int FrameCount(double frameRate) const = 0;
    // Decodes the frame at that number of a timeline of that rate into buffer, four bytes per pixel
    // with red first, rows top to bottom; 0 on success.
    virtual int GetFrame(double frameRate, int frame, std::uint8_t* buffer, int bufferSize) = 0;
};

} // namespace oxel::project
