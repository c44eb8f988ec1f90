#pragma once
// Synthetic frames for the tracking tests: a smooth textured spot on a flat ground, drawn at a
// known position with sub-pixel precision, so that every step has a known right answer; and a
// recorder of a tracking run's reports.

#include <kcore/matl/KtPoint.h>
#include <project/TrackingActiveObject.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace oxel::project::tracking_test {

using kcore::matl::KtPoint2_32f;

constexpr float kGround = 40.0f;

// Grey level of the spot at (u, v) pixels from its centre (image axes, y down): a Gaussian with a
// ripple, so that it has gradients in every direction and no symmetry that a match could confuse.
inline float SpotLevel(float u, float v) {
    const float envelope = std::exp(-(u * u + v * v) / (2.0f * 7.0f * 7.0f));
    const float ripple = 0.75f + 0.25f * std::sin(u * 0.45f + 0.3f) * std::cos(v * 0.35f - 0.2f);
    return kGround + 150.0f * envelope * ripple + 8.0f * envelope * (u / 7.0f);
}

// A frame of width x height pixels, channels (1 or 4) bytes each, with a spot centred at each of
// the layer positions (origin at the image centre in integer halves, y up). Four-byte pixels carry
// the grey level in the first byte and other values in the rest.
inline std::vector<std::uint8_t> SpotsFrame(int width, int height, const std::vector<KtPoint2_32f>& spots,
                                            int channels, float brightness = 0.0f) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float level = kGround + brightness;
            for (const KtPoint2_32f& spot : spots) {
                const float cx = static_cast<float>(width / 2) + spot.x;
                const float cy = static_cast<float>(height / 2) - spot.y;
                level += SpotLevel(x - cx, y - cy) - kGround;
            }
            const auto g = static_cast<std::uint8_t>(std::lround(std::fmin(255.0f, level)));
            std::uint8_t* p = &frame[(static_cast<std::size_t>(y) * width + x) * channels];
            p[0] = g;
            if (channels == 4) {
                p[1] = g;
                p[2] = static_cast<std::uint8_t>(255 - g);
                p[3] = 255;
            }
        }
    return frame;
}

inline std::vector<std::uint8_t> SpotFrame(int width, int height, KtPoint2_32f layerPosition, int channels,
                                           float brightness = 0.0f) {
    return SpotsFrame(width, height, {layerPosition}, channels, brightness);
}

// Where the spots are in media frame i (0 to 30): both move every frame, so that a step that
// compares the wrong pair of frames cannot pass, and they stay far enough apart not to disturb
// each other's feature.
inline KtPoint2_32f PrimaryAt(int i) {
    return KtPoint2_32f(-45.0f + 1.5f * i, 20.0f - 1.0f * i);
}
inline KtPoint2_32f SecondaryAt(int i) {
    return KtPoint2_32f(45.0f - 0.5f * i, -25.0f + 1.0f * i);
}

struct Report {
    bool isFinish = false;
    int frame = 0;
    KtPoint2_32f primary, secondary;
    TrackingActiveObject::FinishReason reason = TrackingActiveObject::Error;
    std::thread::id thread;
    std::chrono::steady_clock::time_point at;
    bool duringStart = false;
};

// Collects the reports of one worker, from whichever thread makes them.
class Recorder {
public:
    TrackingActiveObject::ProgressCallback Progress() {
        return [this](int frame, const KtPoint2_32f& p1, const KtPoint2_32f& p2) {
            Report r;
            r.frame = frame;
            r.primary = p1;
            r.secondary = p2;
            Add(r);
        };
    }
    TrackingActiveObject::FinishCallback Finish() {
        return [this](TrackingActiveObject::FinishReason reason) {
            Report r;
            r.isFinish = true;
            r.reason = reason;
            Add(r);
        };
    }
    bool WaitForFinishes(int n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return finishes_ >= n; });
    }
    bool WaitForReports(int n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return static_cast<int>(reports_.size()) >= n; });
    }
    std::vector<Report> Reports() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }
    int Finishes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return finishes_;
    }
    std::atomic<bool> insideStart{false};

private:
    void Add(Report r) {
        r.thread = std::this_thread::get_id();
        r.at = std::chrono::steady_clock::now();
        r.duringStart = insideStart.load();
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.push_back(r);
        if (r.isFinish)
            ++finishes_;
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Report> reports_;
    int finishes_ = 0;
};

} // namespace oxel::project::tracking_test
