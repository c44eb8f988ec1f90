#pragma once
// What a new editor sequence gets: the user's stored defaults of group "Editor" when they are
// valid, else 1280 x 720 at 25 frames per second, square pixels, 48 kHz.

#include <settings/LorvexAppApi.h>

namespace oxel::ui {

// 1 to 4096, else 1280.
LORVEX_APP_API int EditorDefaultWidth();
// 1 to 3112, else 720.
LORVEX_APP_API int EditorDefaultHeight();
// 25.0 when missing. Otherwise clamped to 1..100 and rounded to a whole rate (halves away from
// zero), except that near 24, 30 and 60 the broadcast rates 23.976, 29.97 and 59.94 win when at
// least as near.
LORVEX_APP_API double EditorDefaultFrameRate();
// A pixel-aspect code 0 to 7, else 0 (square).
LORVEX_APP_API int EditorDefaultPixelAspectRatio();
// One of the standard rates from 8000 to 96000 Hz, else 48000.
LORVEX_APP_API int EditorDefaultAudioSampleRate();

// The frame-rate rule of EditorDefaultFrameRate for a stored value.
LORVEX_APP_API double EditorDefaultFrameRateFrom(double stored);

} // namespace oxel::ui
