#pragma once
// Colours of the document model.

namespace kcore {

// Four single-precision channels; equality is exact per channel.
struct KtColorRGBA_32f {
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
    float A = 0.0f;

    friend bool operator==(const KtColorRGBA_32f&, const KtColorRGBA_32f&) = default;
};

} // namespace kcore
