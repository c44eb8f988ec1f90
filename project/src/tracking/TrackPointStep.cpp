/*
 * Follows one feature point from a frame to the next. TrackPointStep checks the request, has
 * RegionForStep choose the part of the image to search, and runs template matching or optical flow
 * on that part of both frames. Requests and results count from the image centre with y upwards,
 * while the steps in between use pixels from the region's top left corner with y downwards. Either
 * method yields an error that is held against the request's tolerance. No state is kept between
 * calls.
 */
#include "tracking/TrackPointStep.h"

#include "document/FrameMath.h"

#include <vision/Vision.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace oxel::project {

namespace {
using frame_math::TruncateToInt;

constexpr float kFlowThreshold = 0.0001f;
// The error of a template match that could not be made: above any tolerance the user can set.
constexpr float kNoMatchError = 9999.9f;

// A NaN makes comparisons false, so without this test a NaN tolerance would pass the final check
// as Tracked.
bool AllFinite(const TrackPointRequest& r) {
    for (const KtPoint2_32f* p : {&r.position, &r.featureDimensions, &r.searchPosition, &r.searchDimensions})
        if (!std::isfinite(p->x) || !std::isfinite(p->y))
            return false;
    return std::isfinite(r.errorTolerance);
}

// Rounds down before converting, so -0.5 gives -1, where truncation alone would give 0.
int FloorToInt(float value) {
    return TruncateToInt(std::floor(static_cast<double>(value)));
}

// The feature's first column (or row) inside the region. The test against size - feature and the
// value size - 1 - feature are as the tracker has always placed it; the result is then held inside
// the region, so that a feature as wide as the region never starts before it.
int ClampCorner(int corner, int regionSize, float featureSize, int wholeFeature) {
    // With a region of 100 and a feature of 20, corner 80 stays, while 85 is moved to 79.
    if (corner < 0)
        corner = 0;
    else if (static_cast<float>(corner) > static_cast<float>(regionSize) - featureSize)
        corner = TruncateToInt(static_cast<float>(regionSize) - 1.0f - featureSize);
    // The inner max keeps the upper bound from dropping below 0, since std::clamp needs ordered
    // bounds.
    return std::clamp(corner, 0, std::max(0, regionSize - wholeFeature));
}

// Offset of the best score's true peak from its sample, along one line of the score surface.
template <typename Score> float SubPixelOffset(Score score, int best, int last) {
    const float c = score(best);
    // Neighbours beyond the ends are replaced by the end sample. With a best score of 1.0, 0.7 to
    // its left, and 0.9 and 0.6 to its right, d is 0.2, q is 1.0 - 0.6 + 0.2 = 0.6, and the offset
    // is a third of a pixel to the right.
    const float d = score(std::min(best + 1, last)) - score(std::max(best - 1, 0));
    float q = 0.0f;
    if (d > 0.0f)
        q = c - score(std::min(best + 2, last)) + d;
    else if (d < 0.0f)
        q = c - score(std::max(best - 2, 0)) - d;
    else
        return 0.0f;
    // A q of zero cannot be divided by, so d itself is returned. The result is not bounded here;
    // MatchTemplateStep limits it to half a pixel.
    return std::fabs(q) > 0.0f ? d / q : d;
}

// Mean difference of the first channel between the feature at its old place in the previous
// region and at its new place in the next region, scaled so that 25 is a mean of 32 grey levels.
float FeatureDifference(const std::uint8_t* previous, int previousStride, const std::uint8_t* next,
                        int nextStride, int regionWidth, int regionHeight, KtPoint2_32f from, KtPoint2_32f to,
                        float fw, float fh, int bytesPerPixel) {
    const int fwWhole = TruncateToInt(fw), fhWhole = TruncateToInt(fh);
    const int ax = ClampCorner(FloorToInt(from.x - fw / 2), regionWidth, fw, fwWhole);
    const int ay = ClampCorner(FloorToInt(from.y - fh / 2), regionHeight, fh, fhWhole);
    const int bx = ClampCorner(FloorToInt(to.x - fw / 2), regionWidth, fw, fwWhole);
    const int by = ClampCorner(FloorToInt(to.y - fh / 2), regionHeight, fh, fhWhole);
    // A fractional feature size counts one more row and column; they must still lie in the region.
    const int rows = std::min({TruncateToInt(std::ceil(fh)), regionHeight - ay, regionHeight - by});
    const int columns = std::min({TruncateToInt(std::ceil(fw)), regionWidth - ax, regionWidth - bx});
    double sum = 0.0;
    for (int r = 0; r < rows; ++r) {
        // Widened before multiplying, so that row times stride does not overflow an int on large
        // images.
        const std::uint8_t* p = previous + static_cast<std::ptrdiff_t>(ay + r) * previousStride +
                                static_cast<std::ptrdiff_t>(ax) * bytesPerPixel;
        const std::uint8_t* n = next + static_cast<std::ptrdiff_t>(by + r) * nextStride +
                                static_cast<std::ptrdiff_t>(bx) * bytesPerPixel;
        for (int i = 0; i < columns; ++i)
            sum += std::abs(int(p[i * bytesPerPixel]) - int(n[i * bytesPerPixel])) / 256.0;
    }
    return static_cast<float>(sum / (static_cast<double>(fw) * fh) * 200.0);
}
} // namespace

// Example: a 640 x 480 image, position (10, 20), a 20 x 20 feature and a centred 60 x 40 search
// area. The point is at pixel (330, 220), the region starts at (300, 200) and measures 60 x 40,
// and the point within it is (30, 20).
TrackingRegion RegionForStep(const TrackPointRequest& request) {
    const int W = request.width, H = request.height;
    // Whole-number halves, as in TrackPointStep's way back; with an odd width, a fractional half
    // in just one of the two places would shift the point by half a pixel.
    const int halfW = W / 2, halfH = H / 2;
    const float fw = request.featureDimensions.x, fh = request.featureDimensions.y;
    const float sw = request.searchDimensions.x, sh = request.searchDimensions.y;

    const float cx = static_cast<float>(halfW) + request.position.x;
    const float cy = static_cast<float>(halfH) - request.position.y;
    const float scx = cx + request.searchPosition.x;
    const float scy = cy - request.searchPosition.y;
    const float left = scx - sw / 2, right = scx + sw / 2;
    const float top = scy - sh / 2, bottom = scy + sh / 2;

    // Limits how far right the region may start. In a 640 px wide image with a 20 px feature, a
    // search area beginning at 700 is pulled back to 629, which leaves a strip to search.
    std::int64_t L = TruncateToInt(static_cast<float>(W) - 1.0f - fw / 2);
    if (static_cast<float>(L) > left)
        L = TruncateToInt(left);
    // The matching limit for the other side: a search area ending at -50 still gets its right edge
    // at 11 for a 20 px feature.
    std::int64_t R = TruncateToInt(fw / 2 + 1.0f);
    if (right > static_cast<float>(R))
        R = TruncateToInt(right);
    std::int64_t T = TruncateToInt(static_cast<float>(H) - 1.0f - fh / 2);
    if (static_cast<float>(T) > top)
        T = TruncateToInt(top);
    std::int64_t B = TruncateToInt(fh / 2 + 1.0f);
    if (bottom > static_cast<float>(B))
        B = TruncateToInt(bottom);
    if (L <= 0)
        L = 0;
    if (T <= 0)
        T = 0;
    if (R > W)
        R = W;
    if (B > H)
        B = H;

    TrackingRegion region;
    // The right and bottom edges are exclusive, so the size is a plain difference.
    region.left = L;
    region.top = T;
    region.width = R - L;
    region.height = B - T;
    // Measured from the region's corner after clipping. It can be negative or past the region's
    // size when the search area is set well away from the feature.
    region.x = cx - static_cast<float>(L);
    region.y = cy - static_cast<float>(T);
    return region;
}

// The shorter side decides, so 60 x 40 gives 2. A pyramid halves the image at each level, and the
// limits double to match, so that small regions do not shrink to almost nothing.
int PyramidLevelForRegion(std::int64_t width, std::int64_t height) {
    const std::int64_t m = std::min(width, height);
    if (m < 32)
        return 1;
    if (m < 64)
        return 2;
    if (m < 128)
        return 3;
    if (m < 256)
        return 4;
    return 5;
}

PointStepResult TrackPointStep(const TrackPointRequest& request, KtPoint2_32f& output) {
    // Set before the checks, so a refused request returns the point unmoved. Once a tracker has
    // run, output holds its position even if the result is Lost.
    output = request.position;
    const int W = request.width, H = request.height;
    if (request.pixelFormat != FourBytesPerPixel && request.pixelFormat != OneBytePerPixel)
        return PointStepResult::Lost;
    const int bpp = request.pixelFormat == FourBytesPerPixel ? 4 : 1;
    if (W <= 0 || H <= 0 || !request.previousImage || !request.nextImage || !AllFinite(request))
        return PointStepResult::Lost;
    // Computed in 64 bits, since the product can exceed an int. It has to hold before any pointer
    // into the images is formed; imageSize stands for both of them.
    if (static_cast<std::int64_t>(W) * H * bpp > request.imageSize)
        return PointStepResult::Lost;
    // The flow tracker works on luminance only; the worker never asks it for colour.
    if (!request.templateMatching && bpp != 1)
        return PointStepResult::Lost;

    const TrackingRegion region = RegionForStep(request);
    if (region.width <= 0 || region.height <= 0)
        return PointStepResult::Lost;
    const int rw = static_cast<int>(region.width), rh = static_cast<int>(region.height);
    const KtPoint2_32f start(region.x, region.y);
    // Rows are taken as packed, with a stride of W * bpp. At one byte a pixel, width 640, top 200
    // and left 300 give 640 * 200 + 300 = 128300.
    const std::ptrdiff_t offset = (static_cast<std::ptrdiff_t>(W) * region.top + region.left) * bpp;
    const std::uint8_t* previous = request.previousImage + offset;
    const std::uint8_t* next = request.nextImage + offset;
    const float fw = request.featureDimensions.x, fh = request.featureDimensions.y;

    // Doubles as the flow tracker's first guess, because OpticalFlowStep reads output before it
    // writes it.
    KtPoint2_32f found = start;
    // Template matching does not touch this, so a failed match shows only through its error value.
    std::uint8_t status = 0;
    float error = 0.0f;
    if (request.templateMatching) {
        MatchTemplateStep(previous, W * bpp, next, W * bpp, rw, rh, start, found, error, fw, fh, bpp,
                          request.comparisonMethod);
    } else {
        // OpenCV refuses windows of 2 px or less; a window wider than the region only reads border.
        const int window = std::clamp(TruncateToInt(std::max(fw, fh)), vision::kMinimumFlowWindow,
                                      std::max({vision::kMinimumFlowWindow, rw, rh}));
        OpticalFlowStep(previous, W, next, W, rw, rh, PyramidLevelForRegion(rw, rh), start, found, status,
                        error, window, request.iterations, kFlowThreshold);
    }

    // Undoes RegionForStep. In its example, a point found at (32, 18) gives x = 32 - 320 + 300 =
    // 12 and y = -(18 - 240 + 200) = 22, so it moved two pixels right and two up.
    output.x = found.x - static_cast<float>(W / 2) + static_cast<float>(region.left);
    output.y = -(found.y - static_cast<float>(H / 2) + static_cast<float>(region.top));
    // A failed flow counts as lost here only if the point did not move at all; otherwise the error
    // decides.
    if (status != 0 && found.x == start.x && found.y == start.y)
        return PointStepResult::Lost;
    // A tolerance of 0.25 allows errors up to and including 25.
    return request.errorTolerance * 100.0f < error ? PointStepResult::Lost : PointStepResult::Tracked;
}

// Cuts the feature from the previous region, slides it over the next one and refines the best
// place to a fraction of a pixel.
void MatchTemplateStep(const std::uint8_t* previous, int previousStride, const std::uint8_t* next,
                       int nextStride, int regionWidth, int regionHeight, KtPoint2_32f previousPoint,
                       KtPoint2_32f& output, float& error, float featureWidth, float featureHeight,
                       int bytesPerPixel, int comparisonMethod) {
    const float fw = featureWidth, fh = featureHeight;
    const int fwWhole = TruncateToInt(fw), fhWhole = TruncateToInt(fh);
    const float fl = previousPoint.x - fw / 2, ft = previousPoint.y - fh / 2;
    // Checked before the patch is cut, so that the patch always lies inside the region.
    if (fwWhole < 1 || fhWhole < 1 || regionWidth - fwWhole + 1 <= 0 || regionHeight - fhWhole + 1 <= 0) {
        output = previousPoint;
        error = kNoMatchError;
        return;
    }
    const int ix = ClampCorner(FloorToInt(fl), regionWidth, fw, fwWhole);
    const int iy = ClampCorner(FloorToInt(ft), regionHeight, fh, fhWhole);

    const vision::ImageView patch{previous + static_cast<std::ptrdiff_t>(iy) * previousStride +
                                      static_cast<std::ptrdiff_t>(ix) * bytesPerPixel,
                                  fwWhole, fhWhole, previousStride, bytesPerPixel};
    const vision::ImageView search{next, regionWidth, regionHeight, nextStride, bytesPerPixel};
    // An unknown method number falls back to 5 instead of failing.
    const int method = comparisonMethod >= 0 && comparisonMethod <= 5 ? comparisonMethod : 5;
    vision::MatchScores scores;
    if (!vision::MatchTemplate(search, patch, static_cast<vision::MatchMethod>(method), scores)) {
        output = previousPoint;
        error = kNoMatchError;
        return;
    }
    // Methods 0 and 1 score difference, so the lowest value wins; the others score likeness.
    const bool lowestBest = method <= 1;
    const int bx = lowestBest ? scores.minX : scores.maxX;
    const int by = lowestBest ? scores.minY : scores.maxY;
    const float best = lowestBest ? scores.minValue : scores.maxValue;
    // Method 5 peaks at 1 for a perfect match, so a score of 0.8 gives an error of 20. The other
    // methods get their error from the pixels at the end, once output is known.
    if (method == 5)
        error = (1.0f - best) * 100.0f;

    // A 20 px feature fits a 60 px region at 41 places, so the last index is 40.
    const float dx = SubPixelOffset([&](int x) { return scores.At(x, by); }, bx, regionWidth - fwWhole);
    const float dy = SubPixelOffset([&](int y) { return scores.At(bx, y); }, by, regionHeight - fhWhole);
    // The patch was cut at a whole pixel, so the fraction lost there is added back. From x = 30.25
    // with a 20 px feature, the left edge 20.25 is cut at 20; a best column of 22 gives 22 + 0.25
    // + 10 = 32.25 before refinement.
    output.x = static_cast<float>(bx) + (fl - std::floor(fl)) + fw / 2 + std::clamp(dx, -0.5f, 0.5f);
    output.y = static_cast<float>(by) + (ft - std::floor(ft)) + fh / 2 + std::clamp(dy, -0.5f, 0.5f);

    if (method != 5)
        error = FeatureDifference(previous, previousStride, next, nextStride, regionWidth, regionHeight,
                                  previousPoint, output, fw, fh, bytesPerPixel);
}

// Takes one-byte pixels only. output is both the starting guess and the result, so the caller must
// set it first.
void OpticalFlowStep(const std::uint8_t* previous, int previousStride, const std::uint8_t* next,
                     int nextStride, int regionWidth, int regionHeight, int pyramidLevel,
                     KtPoint2_32f previousPoint, KtPoint2_32f& output, std::uint8_t& status, float& error,
                     int windowSize, int maxIterations, float threshold) {
    const vision::ImageView from{previous, regionWidth, regionHeight, previousStride, 1};
    const vision::ImageView to{next, regionWidth, regionHeight, nextStride, 1};
    vision::FlowParameters parameters;
    parameters.topLevel = pyramidLevel;
    parameters.windowSize = windowSize;
    parameters.maxIterations = maxIterations;
    parameters.threshold = threshold;
    const vision::FlowResult result = vision::TrackPointPyramidalLK(
        from, to, {previousPoint.x, previousPoint.y}, {output.x, output.y}, parameters);
    output = KtPoint2_32f(result.position.x, result.position.y);
    // Inverted on purpose for the caller: 0 means the point was found.
    status = result.found ? 0 : 1;
    error = result.error;
}

// Produces the one-byte pixels that the flow branch of TrackPointStep insists on.
int ConvertFrameToGrey(const std::uint8_t* source, std::uint8_t* destination, int width, int height) {
    return static_cast<int>(vision::ConvertRGBAToGrey(source, destination, width, height));
}

} // namespace oxel::project
