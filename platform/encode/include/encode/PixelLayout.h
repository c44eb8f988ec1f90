#pragma once
// The byte layouts of the pictures handed to the codec layer's video encoders.

namespace encode {

enum class PixelLayout {
    BGR3, // B, G, R
    RGB3, // R, G, B
    BGRA, // B, G, R, A (A ignored)
};

} // namespace encode
