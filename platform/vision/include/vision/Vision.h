#pragma once
// The image operations of the feature tracker: luminance of four-byte pixels, pyramidal
// Lucas-Kanade tracking of one point and template matching, on 8-bit images the caller owns.
// Implemented on OpenCV; no OpenCV type or exception crosses this header: a call that OpenCV
// refuses reports failure through its result.

#include <cstdint>
#include <vector>

namespace vision {

// 8-bit pixels owned by the caller: height rows of width pixels, top row first, stride bytes from
// one row to the next, channels bytes per pixel (1 or 4). A view may be a region of a larger image.
struct ImageView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int channels = 1;
};

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

enum class Status : int {
    Ok = 0,
    BadArgument = 1, // null pointer or a size of zero or less
    Failed = 2,      // the library refused the call
};

// Luminance of width x height packed pixels whose first three bytes are red, green and blue (the
// fourth is ignored) into width x height packed bytes, weighted 0.299, 0.587 and 0.114.
Status ConvertRGBAToGrey(const std::uint8_t* source, std::uint8_t* destination, int width, int height);

// Smallest window the flow tracker accepts, in pixels on each side.
constexpr int kMinimumFlowWindow = 3;

struct FlowParameters {
    // Pyramid levels above the full image (0: the image alone). Each level halves the one below
    // after smoothing with the 1 4 6 4 1 kernel; every level is used, however small against the
    // window, which is narrowed to a level's picture where it is wider.
    int topLevel = 0;
    int windowSize = kMinimumFlowWindow; // square window, at least kMinimumFlowWindow
    int maxIterations = 0;               // per level
    float threshold = 0.0f;              // an update shorter than this (pixels) ends a level's iterations
};

struct FlowResult {
    bool found = false;
    // Where the point went in the next image; when not found, the point where it was.
    Point position;
    // Mean absolute difference of the window's grey levels between the two images (0 to 255).
    float error = 0.0f;
};

// Follows point from previous to next (one byte per pixel, equal sizes), starting the search at
// estimate: down the pyramid, and on the image alone, keeping of the two the one whose window
// differs least. Bad arguments (a window below the minimum among them) give a result not found.
FlowResult TrackPointPyramidalLK(const ImageView& previous, const ImageView& next, Point point,
                                 Point estimate, const FlowParameters& parameters);

// How a placement of the patch is scored; the minimum is best for the first two, the maximum for
// the others.
enum class MatchMethod : int {
    SquaredDifference = 0,
    NormalizedSquaredDifference = 1,
    CrossCorrelation = 2,
    NormalizedCrossCorrelation = 3,
    CorrelationCoefficient = 4,
    NormalizedCorrelationCoefficient = 5,
};

// The score of every placement of a patch inside an image: rows x columns, row by row, with the
// first of the lowest and of the highest scores in that order.
struct MatchScores {
    std::vector<float> values;
    int columns = 0;
    int rows = 0;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    int minX = 0, minY = 0;
    int maxX = 0, maxY = 0;

    float At(int x, int y) const { return values[static_cast<std::size_t>(y) * columns + x]; }
};

// Scores the patch at every placement inside image (both with the same channels, 1 or 4; the
// patch not larger than the image). Returns false, leaving out unchanged, on bad arguments.
bool MatchTemplate(const ImageView& image, const ImageView& patch, MatchMethod method, MatchScores& out);

} // namespace vision
