#pragma once
// The form of an export frame read back as planes, apart from the engine's facade: the planes pass
// and the writers that take such frames name it without the whole engine.

#include <cstdint>

namespace oxel::glaro {

// An export frame read back as 8-bit Y, U and V planes (4:2:0) for a writer whose stream is such:
// the colour matrix and range it states. Each chroma sample lies between the two pixels of a row
// pair and between the two rows.
struct YuvPlanes {
    enum Matrix : std::int32_t { BT601 = 0, BT709 = 1 };
    Matrix matrix = BT709;
    bool fullRange = false;
    // Only the frames whose last draw the planes pass makes itself from the pictures it reads (two
    // layers' pictures mixed, a clip's picture through the last run of its effects: the frame is
    // never drawn) come back as planes; every other frame comes back packed, 8-bit B, G, R, which its
    // writer converts. FinishRenderFrame says which a frame came as.
    bool onlyWhereMixed = false;
};

} // namespace oxel::glaro
