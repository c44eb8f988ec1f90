#pragma once
// The frame rates and timeline lengths that the settings accept and the settings dialogs offer: the
// settings store checks what it reads against them, below every widget that shows them.

namespace oxel::ui::common {

// The frame rates the settings dialogs take, in frames per second.
inline constexpr double kMinFrameRate = 1.0;
inline constexpr double kMaxFrameRate = 100.0;
// The default frame rate, 30 frames per second, as a frame-rate code; 25 in the image settings.
inline constexpr int kDefaultFrameRateCode = 5;
inline constexpr int kImageSettingsFrameRateCode = 3;
// Three hours at the default frame rate.
inline constexpr int kMaxTimelineFrames = 324000;
inline constexpr char kDefaultCompositionLength[] = "00:00:30:00";
inline constexpr int kMinCompositionFrames = 1;
inline constexpr char kDefaultEditorSequenceLength[] = "00:05:00:00";
inline constexpr int kMinEditorSequenceFrames = 30;

} // namespace oxel::ui::common
