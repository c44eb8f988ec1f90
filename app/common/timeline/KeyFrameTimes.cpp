/*
 * Hands key-frame times to the shared timeline conversions, to move between layer and
 * composite-shot milliseconds and on to pixels and frames.
 */
#include <common/timeline/KeyFrameTimes.h>

#include <common/timeline/TimelineConversions.h>

namespace oxel::ui::common {

int ToCompositionMs(int keyFrameTime, int layerStartFrame, double frameRate) {
    return AddFramesToMs(keyFrameTime, layerStartFrame, frameRate);
}

int ToLayerMs(int compositionMs, int layerStartFrame, double frameRate) {
    return SubtractFramesFromMs(compositionMs, layerStartFrame, frameRate);
}

int KeyFrameTimeToPixels(int keyFrameTime, int layerStartFrame, double frameRate, int pixelsPerFrame) {
    return MsOffsetToPixels(keyFrameTime, layerStartFrame, frameRate, pixelsPerFrame);
}

// Goes through the icon's pixel at kPixelsPerFrame instead of dividing the time itself, so the
// frame follows the rounding that KeyFrameTimeToPixels applies.
int KeyFrameTimeToFrame(int keyFrameTime, int layerStartFrame, double frameRate) {
    return PixelsToFrames(KeyFrameTimeToPixels(keyFrameTime, layerStartFrame, frameRate, kPixelsPerFrame),
                          kPixelsPerFrame);
}

} // namespace oxel::ui::common
