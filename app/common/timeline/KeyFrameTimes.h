#pragma once
// Key-frame times on the timelines. A key frame's time counts milliseconds from the start of the
// layer that owns it; where key frames of several layers meet, composite-shot milliseconds are
// used, the layer's start frame turned into milliseconds and truncated toward zero.

#include <settings/LorvexAppApi.h>

namespace oxel::ui::common {

// time + start × milliseconds per frame (the product truncated toward zero).
LORVEX_APP_API int ToCompositionMs(int keyFrameTime, int layerStartFrame, double frameRate);
// compositionMs − start × milliseconds per frame (the product truncated toward zero).
LORVEX_APP_API int ToLayerMs(int compositionMs, int layerStartFrame, double frameRate);
// The pixel of a key frame's icon: a time within a twentieth of a frame of a whole frame sits on
// it, any other keeps its fraction of a frame.
LORVEX_APP_API int KeyFrameTimeToPixels(int keyFrameTime, int layerStartFrame, double frameRate,
                                        int pixelsPerFrame);
// The frame on which the key frame's icon sits.
LORVEX_APP_API int KeyFrameTimeToFrame(int keyFrameTime, int layerStartFrame, double frameRate);

} // namespace oxel::ui::common
