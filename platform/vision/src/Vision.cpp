#include <vision/Vision.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace vision {

namespace {
bool IsValid(const ImageView& view) {
    if (view.data == nullptr || view.width <= 0 || view.height <= 0)
        return false;
    if (view.channels != 1 && view.channels != 4)
        return false;
    return view.stride >= view.width * view.channels;
}

// A header over the caller's pixels: nothing is copied, and OpenCV sees only the view's rectangle.
cv::Mat Wrap(const ImageView& view) {
    return cv::Mat(view.height, view.width, CV_8UC(view.channels), const_cast<std::uint8_t*>(view.data),
                   static_cast<std::size_t>(view.stride));
}

// The levels of a Gaussian pyramid (the 1 4 6 4 1 kernel, halving each time), the image first.
std::vector<cv::Mat> Pyramid(const cv::Mat& image, int topLevel) {
    std::vector<cv::Mat> levels{image};
    for (int i = 1; i <= topLevel; ++i) {
        cv::Mat smaller;
        cv::pyrDown(levels.back(), smaller);
        levels.push_back(smaller);
    }
    return levels;
}
} // namespace

Status ConvertRGBAToGrey(const std::uint8_t* source, std::uint8_t* destination, int width, int height) {
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0)
        return Status::BadArgument;
    if (width > std::numeric_limits<int>::max() / 4)
        return Status::BadArgument;
    try {
        const cv::Mat colour(height, width, CV_8UC4, const_cast<std::uint8_t*>(source));
        cv::Mat grey(height, width, CV_8UC1, destination);
        cv::cvtColor(colour, grey, cv::COLOR_RGBA2GRAY);
        // cvtColor reallocates instead of failing when the output does not fit; it always fits here.
        return grey.data == destination ? Status::Ok : Status::Failed;
    } catch (const cv::Exception&) {
        return Status::Failed;
    }
}

FlowResult TrackPointPyramidalLK(const ImageView& previous, const ImageView& next, Point point,
                                 Point estimate, const FlowParameters& parameters) {
    FlowResult result;
    result.position = point;
    if (!IsValid(previous) || !IsValid(next) || previous.channels != 1 || next.channels != 1)
        return result;
    if (previous.width != next.width || previous.height != next.height)
        return result;
    // OpenCV asserts on windows of two pixels or less.
    if (parameters.windowSize < kMinimumFlowWindow || parameters.topLevel < 0 || parameters.maxIterations < 0)
        return result;
    try {
        const cv::TermCriteria criteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS,
                                        parameters.maxIterations, parameters.threshold);
        const std::vector<cv::Mat> from = Pyramid(Wrap(previous), parameters.topLevel);
        const std::vector<cv::Mat> to = Pyramid(Wrap(next), parameters.topLevel);
        // Follows the point on one level from guess (in that level's pixels), with the window no
        // larger than the level's picture: a window reaching past it would weigh the border's
        // reflection as much as the picture. OpenCV's status is 1 for a point found.
        const auto follow = [&](int level, cv::Point2f guess, FlowResult& out) {
            const cv::Mat& a = from[static_cast<std::size_t>(level)];
            const cv::Mat& b = to[static_cast<std::size_t>(level)];
            const int window =
                std::max(std::min({parameters.windowSize, a.cols, a.rows}), kMinimumFlowWindow);
            const float scale = std::ldexp(1.0f, -level);
            const std::vector<cv::Point2f> at{{point.x * scale, point.y * scale}};
            std::vector<cv::Point2f> found{guess};
            std::vector<unsigned char> status;
            std::vector<float> error;
            cv::calcOpticalFlowPyrLK(a, b, at, found, status, error, cv::Size(window, window), 0, criteria,
                                     cv::OPTFLOW_USE_INITIAL_FLOW);
            out.found = status.size() == 1 && status[0] != 0;
            out.position = Point{found[0].x, found[0].y};
            out.error = error.empty() ? 0.0f : error[0];
        };

        // The image alone, from the estimate.
        FlowResult best;
        follow(0, {estimate.x, estimate.y}, best);
        // OpenCV's own pyramid keeps only the levels larger than the window, which leaves the
        // tracker's usual window (half its search area) with no level above the image at all, and
        // a shift of more than a few pixels of a sharp edge out of reach. Each level is followed here
        // on its own, from the top down, each refining the one above; a level with too little
        // structure hands its guess on unchanged.
        if (parameters.topLevel > 0) {
            cv::Point2f guess(estimate.x, estimate.y);
            guess *= std::ldexp(1.0f, -parameters.topLevel);
            for (int level = parameters.topLevel; level > 0; --level) {
                const cv::Mat& a = from[static_cast<std::size_t>(level)];
                FlowResult step;
                if (std::min(a.cols, a.rows) >= kMinimumFlowWindow) {
                    follow(level, guess, step);
                    if (step.found)
                        guess = cv::Point2f(step.position.x, step.position.y);
                }
                guess *= 2.0f;
            }
            // A texture that repeats can lead the coarse levels to a copy of the feature nearby, and
            // a long edge can hold the image alone short of it: the better match of the two is the
            // one whose window differs least.
            FlowResult pyramidal;
            follow(0, guess, pyramidal);
            if (pyramidal.found && (!best.found || pyramidal.error < best.error))
                best = pyramidal;
        }
        // A lost point may still have been moved, with an error of 0: it is reported where it was.
        if (!best.found)
            return result;
        result = best;
    } catch (const cv::Exception&) {
        result = FlowResult{};
        result.position = point;
    }
    return result;
}

bool MatchTemplate(const ImageView& image, const ImageView& patch, MatchMethod method, MatchScores& out) {
    if (!IsValid(image) || !IsValid(patch) || image.channels != patch.channels)
        return false;
    if (patch.width > image.width || patch.height > image.height)
        return false;
    const int code = static_cast<int>(method);
    if (code < cv::TM_SQDIFF || code > cv::TM_CCOEFF_NORMED)
        return false;
    try {
        cv::Mat surface;
        cv::matchTemplate(Wrap(image), Wrap(patch), surface, code);
        double minValue = 0.0, maxValue = 0.0;
        cv::Point minAt, maxAt;
        cv::minMaxLoc(surface, &minValue, &maxValue, &minAt, &maxAt);

        MatchScores scores;
        scores.columns = surface.cols;
        scores.rows = surface.rows;
        scores.values.resize(static_cast<std::size_t>(surface.cols) * surface.rows);
        for (int y = 0; y < surface.rows; ++y) {
            const float* row = surface.ptr<float>(y);
            std::copy(row, row + surface.cols,
                      scores.values.begin() + static_cast<std::ptrdiff_t>(y) * surface.cols);
        }
        scores.minValue = static_cast<float>(minValue);
        scores.maxValue = static_cast<float>(maxValue);
        scores.minX = minAt.x;
        scores.minY = minAt.y;
        scores.maxX = maxAt.x;
        scores.maxY = maxAt.y;
        out = std::move(scores);
        return true;
    } catch (const cv::Exception&) {
        return false;
    }
}

} // namespace vision
