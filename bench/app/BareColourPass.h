#pragma once
// The floor of a clip carrying colour effects, on this rasteriser: one pass a frame that reads the
// clip's decoded 4:2:0 planes as they are (BareMix.h's layout), converts each pixel to RGB (BT.709,
// video range, the chroma of its 2 x 2 block), does the clip's effects on it (Brightness &
// Contrast, then Hue/Saturation/Lightness, the modules' own arithmetic, rounded to 8 bits between the
// stages as the engine's 8-bit targets round), mixes two clips so done in a dissolve, and writes the
// encoder's planes: a fragment shades four pixels of two rows, whose eight luma values go to two
// targets (the even rows and the odd) and whose two chroma samples (the mean of each 2 x 2 block) to
// two more, read back into the planes' rows as the encoder takes them. Every pixel's effects are
// worked once and nothing is drawn but that pass. Its GL calls go through the engine's table, so that
// a census of the table sees them.

#include "BareSequence.h"

#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtTexture.h>

#include <cstdint>
#include <memory>

namespace benchapp {

class BareColourPass {
public:
    // Frames of width x height (a width of eights, an even height), their planes held as BareMix holds
    // them.
    BareColourPass(int width, int height);
    ~BareColourPass();
    BareColourPass(const BareColourPass&) = delete;
    BareColourPass& operator=(const BareColourPass&) = delete;

    // `lower` alone, or `amount` of `upper` over it, each with the effects, into `out` (the Y, U and
    // V planes, tight).
    void DrawAndRead(const kcore::gl::KtTexture& lower, const kcore::gl::KtTexture* upper, float amount,
                     const BareColour& colour, std::uint8_t* out) const;

private:
    struct Program {
        std::unique_ptr<kcore::gl::KtShaderProgram> program;
        std::int32_t lower = -1, upper = -1, amount = -1, contrast = -1, value = -1, saturation = -1,
                     size = -1;
    };
    static Program Make(bool mix);

    int width_, height_;
    Program single_, mix_;
    std::shared_ptr<kcore::gl::KtTexture> targets_[4];
    GLuint frameBuffer_ = 0;
};

} // namespace benchapp
