// The per-frame work of the tracking worker on full-HD video: the frame's luminance, then one
// point's step. A textured patch moves along a known path over 300 synthetic 1920 x 1080 frames;
// each run reports frames per second ("fps") and the mean distance between the tracked and the
// true position ("mean_error_px"). The baselines do the same work with OpenCV called directly,
// so the ratio of the times is the cost of our layer.

#include "tracking/TrackPointStep.h"

#include "Forms.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace oxel::project;

namespace {
constexpr int kWidth = 1920, kHeight = 1080, kFrames = 300;
// A 32-pixel feature in a 64-pixel search area leaves about 16 pixels of travel each way per step.
// The path stays within that: it moves at most about 6.3 pixels a frame in x and 7.5 in y.
constexpr float kFeature = 32.0f, kSearch = 64.0f;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kPatchRadius = 56;

// The patch's true centre in frame t, in layer coordinates (origin at the centre, y up).
KtPoint2_32f Truth(int t) {
    // The path is a closed curve reaching 300 pixels from the centre in x and 180 in y, so the
    // patch and the search area around it stay inside the frame. Nothing in Draw or SearchArea
    // clips, so larger amplitudes need checking against the frame size.
    return KtPoint2_32f(static_cast<float>(300.0 * std::sin(kTwoPi * t / kFrames)),
                        static_cast<float>(180.0 * std::sin(2.0 * kTwoPi * t / kFrames + 0.5)));
}

// Smooth texture with structure in every direction, so that sub-pixel placements are well defined.
double PatchLevel(double u, double v) {
    // The amplitudes add up to 110, so levels stay between 18 and 238 and the clamp in Set never
    // flattens the texture.
    return 128.0 + 50.0 * std::sin(0.19 * u + 0.11 * v) + 35.0 * std::sin(-0.15 * u + 0.27 * v + 1.3) +
           25.0 * std::sin(0.31 * u - 0.23 * v + 0.4);
}

double BackgroundLevel(int x, int y) {
    return 100.0 + 20.0 * std::sin(0.05 * x) * std::sin(0.07 * y);
}

// Four-byte frames drawn by updating only the box the patch leaves and the box it enters.
class Scene {
public:
    Scene() : background_(static_cast<std::size_t>(kWidth) * kHeight * 4), frame_(background_.size()) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                Set(background_, x, y, BackgroundLevel(x, y));
        // Outside box_ the frame must equal the background, since Restore repairs nothing else.
        frame_ = background_;
    }

    // The returned pointer is to the scene's own buffer, which the next Draw overwrites, so a
    // caller must be done with one frame before asking for another.
    const std::uint8_t* Draw(int t) {
        // Must run before box_ is replaced below, as it needs the box of the previous patch.
        Restore();
        const KtPoint2_32f centre = Truth(t);
        // Layer y points up and rows count down, hence the minus. Frame 0 has its centre at (0,
        // 86.3), which gives cx = 960 and cy = 453.7. The fraction is kept so that the texture
        // moves by sub-pixel amounts.
        const double cx = kWidth / 2 + centre.x, cy = kHeight / 2 - centre.y;
        // The extra 3 pixels cover the fraction that the casts below cut off, so no visible patch
        // pixel falls outside the box.
        const int margin = kPatchRadius + 3;
        box_ = {static_cast<int>(cx) - margin, static_cast<int>(cy) - margin, static_cast<int>(cx) + margin,
                static_cast<int>(cy) + margin};
        for (int y = box_[1]; y <= box_[3]; ++y)
            for (int x = box_[0]; x <= box_[2]; ++x) {
                const double u = x - cx, v = y - cy;
                // Fades the rim over 3 pixels: full patch up to 53 pixels from the centre, half at
                // 54.5, pure background from 56.
                const double alpha = std::clamp((kPatchRadius - std::hypot(u, v)) / 3.0, 0.0, 1.0);
                Set(frame_, x, y, alpha * PatchLevel(u, v) + (1.0 - alpha) * BackgroundLevel(x, y));
            }
        return frame_.data();
    }

private:
    static void Set(std::vector<std::uint8_t>& image, int x, int y, double level) {
        const auto g = static_cast<std::uint8_t>(std::lround(std::clamp(level, 0.0, 255.0)));
        std::uint8_t* p = &image[(static_cast<std::size_t>(y) * kWidth + x) * 4];
        // With three equal channels the grey conversion gives back the same level, whatever weight
        // each channel has.
        p[0] = p[1] = p[2] = g;
        p[3] = 255;
    }
    void Restore() {
        for (int y = box_[1]; y <= box_[3]; ++y) {
            const std::size_t offset = (static_cast<std::size_t>(y) * kWidth + box_[0]) * 4;
            // Both box edges are inclusive, hence the + 1; the 4 is bytes per pixel.
            std::copy_n(background_.begin() + offset, (box_[2] - box_[0] + 1) * 4, frame_.begin() + offset);
        }
    }

    std::vector<std::uint8_t> background_, frame_;
    // Starts as an empty box (last row -1), so the first Restore copies nothing.
    std::array<int, 4> box_{0, 0, -1, -1};
};

// Tracks the patch from frame 0 to the last with track(previous grey, next grey, next colour,
// position), which returns the new position; draws outside the timed part.
template <typename Track> void RunPath(benchmark::State& state, Track track) {
    Scene scene;
    std::vector<std::uint8_t> greyA(static_cast<std::size_t>(kWidth) * kHeight), greyB(greyA.size());
    double errorSum = 0.0;
    std::int64_t tracked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The grey of frame 0 is made untimed, because each step is charged for converting its new
        // frame alone. The Mat headers wrap the existing buffers, so the result lands directly in
        // greyA.
        cv::cvtColor(cv::Mat(kHeight, kWidth, CV_8UC4, const_cast<std::uint8_t*>(scene.Draw(0))),
                     cv::Mat(kHeight, kWidth, CV_8UC1, greyA.data()), cv::COLOR_RGBA2GRAY);
        KtPoint2_32f position = Truth(0);
        std::uint8_t* previous = greyA.data();
        std::uint8_t* next = greyB.data();
        for (int t = 1; t < kFrames; ++t) {
            const std::uint8_t* colour = scene.Draw(t);
            state.ResumeTiming();
            // The tracker is fed its own last result, not the truth, so errors carry over from
            // step to step and show up in the mean.
            position = track(previous, next, colour, position);
            state.PauseTiming();
            const KtPoint2_32f truth = Truth(t);
            errorSum += std::hypot(position.x - truth.x, position.y - truth.y);
            ++tracked;
            // The grey image that track just wrote becomes the previous one of the next step, so
            // track must fill the whole of next.
            std::swap(previous, next);
        }
        // The last step left the timer paused; it has to run again before the next iteration
        // pauses it.
        state.ResumeTiming();
    }
    // Counts steps, 299 per iteration, since frame 0 is a starting point and is not tracked.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(tracked), benchmark::Counter::kIsRate);
    state.counters["mean_error_px"] = errorSum / static_cast<double>(tracked);
}

TrackPointRequest Request(const std::uint8_t* previous, const std::uint8_t* next, KtPoint2_32f position,
                          bool templateMatching) {
    TrackPointRequest r;
    r.templateMatching = templateMatching ? 1 : 0;
    r.width = kWidth;
    r.height = kHeight;
    r.pixelFormat = OneBytePerPixel;
    r.previousImage = previous;
    r.nextImage = next;
    // One byte per pixel, so bytes and pixels are the same number here.
    r.imageSize = kWidth * kHeight;
    r.position = position;
    r.featureDimensions = KtPoint2_32f(kFeature, kFeature);
    r.searchDimensions = KtPoint2_32f(kSearch, kSearch);
    return r;
}

void BM_TrackerOpticalFlow(benchmark::State& state) {
    RunPath(state, [](const std::uint8_t* previous, std::uint8_t* next, const std::uint8_t* colour,
                      KtPoint2_32f position) {
        // Conversion is part of the timed step, and it fills the buffer that RunPath hands back as
        // previous.
        ConvertFrameToGrey(colour, next, kWidth, kHeight);
        KtPoint2_32f out;
        TrackPointStep(Request(previous, next, position, false), out);
        return out;
    });
}

void BM_TrackerTemplateMatch(benchmark::State& state) {
    RunPath(state, [](const std::uint8_t* previous, std::uint8_t* next, const std::uint8_t* colour,
                      KtPoint2_32f position) {
        ConvertFrameToGrey(colour, next, kWidth, kHeight);
        KtPoint2_32f out;
        TrackPointStep(Request(previous, next, position, true), out);
        return out;
    });
}

// The search area around the position, as whole pixels of the frame (the point is well inside).
cv::Rect SearchArea(KtPoint2_32f position) {
    // Rounds to whole pixels: position (0, 86.3) gives centre (960, 454) and the area from (928,
    // 422), 64 pixels square.
    const int cx = kWidth / 2 + static_cast<int>(std::lround(position.x));
    const int cy = kHeight / 2 - static_cast<int>(std::lround(position.y));
    const int half = static_cast<int>(kSearch) / 2;
    return cv::Rect(cx - half, cy - half, 2 * half, 2 * half);
}

void BM_BaselineOpticalFlow(benchmark::State& state) {
    RunPath(state, [](const std::uint8_t* previous, std::uint8_t* next, const std::uint8_t* colour,
                      KtPoint2_32f position) {
        const cv::Mat nextGrey(kHeight, kWidth, CV_8UC1, next);
        cv::cvtColor(cv::Mat(kHeight, kWidth, CV_8UC4, const_cast<std::uint8_t*>(colour)), nextGrey,
                     cv::COLOR_RGBA2GRAY);
        const cv::Rect area = SearchArea(position);
        const cv::Mat prevGrey(kHeight, kWidth, CV_8UC1, const_cast<std::uint8_t*>(previous));
        // The point relative to the area's corner, fraction kept: (0, 86.3) becomes (32, 31.7).
        const cv::Point2f local(kWidth / 2 + position.x - area.x, kHeight / 2 - position.y - area.y);
        // The initial-flow flag below makes OpenCV read to as its first guess, so it starts at the
        // old position, meaning no motion.
        std::vector<cv::Point2f> from{local}, to{local};
        std::vector<unsigned char> status;
        std::vector<float> error;
        // Both images are cut by the same rectangle, so a shift inside the area equals a shift in
        // the frame.
        cv::calcOpticalFlowPyrLK(prevGrey(area), nextGrey(area), from, to, status, error,
                                 cv::Size(static_cast<int>(kFeature), static_cast<int>(kFeature)),
                                 PyramidLevelForRegion(area.width, area.height),
                                 cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 15, 1e-4),
                                 cv::OPTFLOW_USE_INITIAL_FLOW);
        // Undoes the mapping to local: (32, 31.7) plus the corner (928, 422), less the frame
        // centre, with y flipped, is (0, 86.3) again.
        return KtPoint2_32f(to[0].x + area.x - kWidth / 2, -(to[0].y + area.y - kHeight / 2));
    });
}

void BM_BaselineTemplateMatch(benchmark::State& state) {
    RunPath(state, [](const std::uint8_t* previous, std::uint8_t* next, const std::uint8_t* colour,
                      KtPoint2_32f position) {
        const cv::Mat nextGrey(kHeight, kWidth, CV_8UC1, next);
        cv::cvtColor(cv::Mat(kHeight, kWidth, CV_8UC4, const_cast<std::uint8_t*>(colour)), nextGrey,
                     cv::COLOR_RGBA2GRAY);
        const cv::Rect area = SearchArea(position);
        const cv::Mat prevGrey(kHeight, kWidth, CV_8UC1, const_cast<std::uint8_t*>(previous));
        // The feature's top-left corner in frame pixels. Position (0, 86.3) gives (944, 437.7), so
        // the patch is cut at (944, 437) and 0.7 is left over in y.
        const float fx = kWidth / 2 + position.x - kFeature / 2, fy = kHeight / 2 - position.y - kFeature / 2;
        const cv::Rect patch(static_cast<int>(std::floor(fx)), static_cast<int>(std::floor(fy)),
                             static_cast<int>(kFeature), static_cast<int>(kFeature));
        cv::Mat scores;
        // Gives 33 x 33 scores, one per placement of the patch in the area. A patch that has not
        // moved scores best at (16, 15) in the example above.
        cv::matchTemplate(nextGrey(area), prevGrey(patch), scores, cv::TM_CCOEFF_NORMED);
        cv::Point best;
        // For this normalised correlation the highest score is the best match, so the location of
        // the maximum is all that is asked for.
        cv::minMaxLoc(scores, nullptr, nullptr, nullptr, &best);
        const float x = area.x + best.x + (fx - std::floor(fx)) + kFeature / 2;
        // Adds back the fraction that floor removed: 422 + 15 + 0.7 + 16 = 453.7, which is 86.3 in
        // layer coordinates. Without it each step would pull the point towards the top left.
        // Matches move by whole pixels, so the starting fraction stays.
        const float y = area.y + best.y + (fy - std::floor(fy)) + kFeature / 2;
        return KtPoint2_32f(x - kWidth / 2, -(y - kHeight / 2));
    });
}
} // namespace

// Real time is used because OpenCV may spread work over threads, which the main thread's CPU time
// would miss; it is also what the fps rate is divided by.
BENCHMARK(BM_TrackerOpticalFlow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineOpticalFlow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrackerTemplateMatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineTemplateMatch)->Unit(benchmark::kMillisecond)->UseRealTime();
int main(int argc, char** argv) {
    if (!benchsupport::Initialize(argc, argv))
        return 1;
    benchsupport::RunBenchmarks();
    benchmark::Shutdown();
    return 0;
}
