#pragma once
// Values of the application core that several screens and dialogs share.

namespace oxel::ui::common {

// The largest frame of an editor sequence or a composite shot, in pixels.
inline constexpr int MaxFrameWidth = 4096;
inline constexpr int MaxFrameHeight = 3112;

} // namespace oxel::ui::common
