#pragma once
// One step of the feature tracker: where a tracking point's feature went between two consecutive
// frames, by template matching or by pyramidal optical flow, and whether the point is still
// reliably tracked. Free functions without state, called by the tracking worker on its thread.
//
// Positions in the request and the result are layer coordinates: origin at the image centre
// (integer halves of the width and height), x to the right, y upwards.

#include <kcore/matl/KtPoint.h>

#include <cstdint>

namespace oxel::project {

using kcore::matl::KtPoint2_32f;

enum class PointStepResult : std::int32_t { Tracked = 0, Lost = 1 };

// Pixel formats of the frames handed to a step.
enum TrackPixelFormat : std::int32_t { FourBytesPerPixel = 1, OneBytePerPixel = 2 };

struct TrackPointRequest {
    std::int32_t templateMatching = 0; // 1: template matching; else optical flow
    float errorTolerance = 0.25f;      // a fraction: 0.25 allows an error of 25
    std::int32_t iterations = 15;      // of the optical flow, per pyramid level
    std::int32_t imageChannels = 0;    // carried: the pixel format already says it
    std::int32_t comparisonMethod = 5; // template-matching score
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pixelFormat = OneBytePerPixel;
    // Packed frames of width x height pixels, top row first: the one where the position is known
    // and the one where it is sought.
    const std::uint8_t* previousImage = nullptr;
    const std::uint8_t* nextImage = nullptr;
    std::int32_t imageSize = 0; // bytes of each image
    KtPoint2_32f position;
    KtPoint2_32f featureDimensions;
    KtPoint2_32f searchPosition; // centre of the search area relative to the position, same axes
    KtPoint2_32f searchDimensions;
};

// The new position goes to output in every case. Requests that cannot be tracked (images smaller
// than their size says, sizes or positions that are not finite numbers, optical flow on four-byte
// pixels) leave the position unchanged and give Lost.
PointStepResult TrackPointStep(const TrackPointRequest& request, KtPoint2_32f& output);

// The part of the frames a step looks at: the search area clipped to the image, but never narrower
// than reaching from the image edge to about half a feature inside it. (x, y) is the feature
// centre relative to the region's top-left corner, in pixels, y downwards.
struct TrackingRegion {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    float x = 0.0f;
    float y = 0.0f;
};
TrackingRegion RegionForStep(const TrackPointRequest& request);

// Pyramid levels for the optical flow over a region of that size.
int PyramidLevelForRegion(std::int64_t width, std::int64_t height);

// Template matching inside a region of regionWidth x regionHeight pixels: the feature of the given
// size centred on previousPoint (region coordinates) in the previous region is looked for in the
// next region. Writes the best placement's feature centre, refined to a fraction of a pixel, and
// the step's error; a feature larger than the region gives previousPoint and an error of 9999.9.
// Reads nothing outside the two regions.
void MatchTemplateStep(const std::uint8_t* previous, int previousStride, const std::uint8_t* next,
                       int nextStride, int regionWidth, int regionHeight, KtPoint2_32f previousPoint,
                       KtPoint2_32f& output, float& error, float featureWidth, float featureHeight,
                       int bytesPerPixel, int comparisonMethod);

// Pyramidal Lucas-Kanade flow of one point between two regions of one byte per pixel. output
// holds the initial estimate and receives the result; status is 0 when the point was found, else
// non-zero with output set back to previousPoint.
void OpticalFlowStep(const std::uint8_t* previous, int previousStride, const std::uint8_t* next,
                     int nextStride, int regionWidth, int regionHeight, int pyramidLevel,
                     KtPoint2_32f previousPoint, KtPoint2_32f& output, std::uint8_t& status, float& error,
                     int windowSize, int maxIterations, float threshold);

// Luminance (0.299 R + 0.587 G + 0.114 B) of width x height four-byte pixels; 0 on success.
int ConvertFrameToGrey(const std::uint8_t* source, std::uint8_t* destination, int width, int height);

} // namespace oxel::project
