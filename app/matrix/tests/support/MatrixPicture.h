#pragma once
// The pictures of the picture matrix: one frame as packed R, G, B bytes, top row first, whichever
// path made it (an exported file, a decoded movie, a viewer's canvas), and the measures its
// invariants are stated in: where two pictures differ and by how much, what a movie's planes keep
// of a picture, how much of a picture is drawn, and where one is black and the other is not.

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace matrixtest {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width x height x 3

    bool Empty() const { return rgb.empty(); }
    friend bool operator==(const Picture&, const Picture&) = default;
};

// From a file's picture (any format: alpha is dropped, the colour kept as it is).
Picture FromImage(const QImage& image);
// From bytes of four channels in B, G, R, A order, bottom row first (a canvas read back).
Picture FromBgraBottomUp(const std::uint8_t* bytes, int width, int height);

// Each block of factor x factor pixels as its mean, rounded (the last ones as far as the picture
// goes), or as its darkest pixel: a full-size picture brought to the pixels of a view of lower
// quality, which samples rather than averages.
Picture Shrunk(const Picture& picture, int factor, bool darkest = false);

// A pixel is black when none of its channels is above this level, and lit when one is at or above
// kLit: a layer that draws nothing leaves a pixel black.
inline constexpr int kBlack = 3;
inline constexpr int kLit = 24;

// Where two pictures of one size differ: pixels, and the most levels in any channel. Empty text
// when they are the same; sizes that differ are said so.
struct Difference {
    int pixels = 0;
    int levels = 0;
    bool sizes = false;
    bool Same() const { return !sizes && pixels == 0; }
    std::string Text() const;
};
Difference Compare(const Picture& a, const Picture& b);

// A picture as a 4:2:0 stream holds it: Y of width x height, Cb and Cr of (width + 1) / 2 x
// (height + 1) / 2, limited range.
struct Planes {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y, u, v;
};
// The planes of a picture, each chroma sample the mean of its 2 x 2 block, with BT.709 or BT.601
// weights.
Planes StreamPlanes(const Picture& picture, bool bt709);
// Back to colours, each chroma sample over its block.
Picture FromPlanes(const Planes& planes, bool bt709);

// What a movie keeps of a picture: the PSNR of its luma and that of its chroma (over blocks of 4 x 4
// pixels) against the picture's own planes; 0 for pictures of other sizes.
struct Fidelity {
    double luma = 0.0;
    double chroma = 0.0;
};
Fidelity MovieFidelity(const Picture& expected, const Planes& decoded, bool bt709);

// The luma an encoder's planes hold of a picture: limited range, BT.709 or BT.601 weights.
std::vector<std::uint8_t> StreamLuma(const Picture& picture, bool bt709);
// Where two luma planes of one size differ, as Compare says it of pictures.
Difference CompareLuma(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

// The pixels that are not black.
int DrawnPixels(const Picture& picture);
// The pixels black in `with` that are lit in `without`, with their neighbours: what a switch
// blacked out, leaving aside the edges that a pixel's shift or anti-aliasing moves.
int NewlyBlack(const Picture& without, const Picture& with);

// Saves the picture (PNG) at the path, for a person to look at.
void Save(const Picture& picture, const std::string& path);

} // namespace matrixtest
