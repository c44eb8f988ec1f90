#pragma once
// What the program asks of the display hardware: the dedicated memory of the graphics adapter,
// so that the project screen can warn before a project outgrows it. Also the one easing curve of
// the timeline panel.

#include <settings/LorvexAppApi.h>

namespace oxel::ui::common {

// The dedicated memory of the adapter that renders for the program, in MiB rounded down; 0 when
// there is no monitor or no source knows it. Asked with the render context current; the caller's
// context is current again afterwards. GUI thread only.
LORVEX_APP_API unsigned VideoMemoryMegabytes();

// Eases from a (t = 0) to b (t = 1) along half a cosine wave.
LORVEX_APP_API double CosineInterpolate(double a, double b, double t);

} // namespace oxel::ui::common
