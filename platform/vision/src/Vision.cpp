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
        const std::vector<cv::Point2f> from{{point.x, point.y}};
        std::vector<cv::Point2f> to{{estimate.x, estimate.y}};
        std::vector<unsigned char> status;
        std::vector<float> error;
        const cv::TermCriteria criteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS,
                                        parameters.maxIterations, parameters.threshold);
        cv::calcOpticalFlowPyrLK(Wrap(previous), Wrap(next), from, to, status, error,
                                 cv::Size(parameters.windowSize, parameters.windowSize), parameters.topLevel,
                                 criteria, cv::OPTFLOW_USE_INITIAL_FLOW);
        // OpenCV's status is 1 for a point found. A lost point may still have been moved, with an
        // error of 0: it is reported where it was.
        if (status.size() != 1 || status[0] == 0)
            return result;
        result.found = true;
        result.position = Point{to[0].x, to[0].y};
        result.error = error.empty() ? 0.0f : error[0];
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
