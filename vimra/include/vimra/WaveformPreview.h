#pragma once
// Draws the waveform of a media asset's sound into a small image and copies its pixels to the
// caller: each channel in a lane of its own, all channels on one lane, or one RMS envelope. Runs on
// the caller's worker thread; the caller may pause it between columns (it acknowledges and waits to
// be resumed) or cancel it, through its events. No shared state: calls may run side by side.

#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <vimra/VimraApi.h>

#include <cstdint>
#include <memory>

namespace oxel::sync {
class Event;
}

namespace oxel::vimra {

class VIMRA_API WaveformPreview {
public:
    enum Format : std::int32_t {
        RGB888 = 0, // bytes red, green, blue; rows padded to 4 bytes
        ARGB32 = 1, // 0xAARRGGBB little-endian: bytes blue, green, red, alpha
    };
    enum Style : std::int32_t {
        List = 0,      // a lane per channel
        Composite = 1, // every channel on one lane
        RMS = 2,       // one envelope of all channels
    };

    // The range [start, end) in seconds. Results: 0 drawn and copied; positive, the bytes the image
    // needs when the buffer is smaller (nothing copied); -1 more than 10 channels; -2 the copy
    // failed (no buffer); -3 cancelled. A range that is empty draws the background only. Each
    // event may be null.
    static int CreateImage(sync::Event* pauseRequest, sync::Event* pauseAcknowledge, sync::Event* resume,
                           sync::Event* cancel, const project::MediaAudioStreamPtr& stream, double start,
                           double end, int width, int height, Format format, unsigned char* buffer,
                           int bufferSize, Style style);
    // The whole stream.
    static int CreateImage(sync::Event* pauseRequest, sync::Event* pauseAcknowledge, sync::Event* resume,
                           sync::Event* cancel, const project::MediaAudioStreamPtr& stream, int width,
                           int height, Format format, unsigned char* buffer, int bufferSize, Style style);
};

} // namespace oxel::vimra
