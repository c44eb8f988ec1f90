/*
 * Picks the point nearest to a dragged position and reports its frame and kinds. FindSequenceSnap
 * and FindCompositionSnap pass their edge search into FindSnap, which turns the zoom into a window
 * around the position and collects the fixed points and the best edge in Candidates. Both edge
 * searches run through FindEdgeSnap and differ in how they enumerate objects. Ties go to the
 * candidate added last, so the order of the calls is part of the result.
 */
#include <common/timeline/Snapping.h>

#include <common/timeline/TimelineConversions.h>

#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>

#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace oxel::ui::common {
namespace {

constexpr int kSnapPixels = 10;
constexpr int kMinSnapFrames = 1;
constexpr int kMaxSnapFrames = 500;

// Widened before subtracting, because the difference of two ints of opposite sign may not fit an
// int.
std::int64_t Distance(int a, int b) {
    return std::llabs(static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b));
}

// Candidates by distance. Of equal distances the one added last must come first, so that the
// later, more specific kinds of point win a tie. Only the nearest are kept: a search runs on every
// mouse move of a drag and asks for nothing further away.
template <class Value> class Candidates {
public:
    // A nearer value discards the list, an equal one joins it and a farther one is dropped.
    // Distances 5, 3, 3, 4 leave the two at 3, and Nearest() returns the second of them.
    void Add(std::int64_t distance, const Value& value) {
        if (m_nearest.empty() || distance < m_distance) {
            m_nearest.clear();
            m_distance = distance;
        } else if (distance > m_distance) {
            return;
        }
        m_nearest.push_back(value);
    }
    bool IsEmpty() const { return m_nearest.empty(); }
    // The candidates at the smallest distance, newest first.
    template <class Fn> void ForEachNearest(Fn&& fn) const {
        for (auto it = m_nearest.rbegin(); it != m_nearest.rend(); ++it)
            fn(*it);
    }
    // Needs at least one candidate; callers test IsEmpty() first.
    const Value& Nearest() const { return m_nearest.back(); }

private:
    // Meaningful only while m_nearest holds something, hence the emptiness test in Add.
    std::int64_t m_distance = 0;
    // Ties are rare: the usual one or two candidates stay off the heap.
    QVarLengthArray<Value, 4> m_nearest;
};

struct Window {
    int first;
    int last;
};

// Position 100 with a snap distance of 10 gives 90 to 110. The sums are made in 64 bits and
// clamped, so near the limits of int the window gets narrower instead of wrapping round.
Window SnapWindow(double unitsPerPixel, int position) {
    const std::int64_t d = SnapDistance(unitsPerPixel);
    const auto bounded = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
    };
    return {bounded(position - d), bounded(position + d)};
}

// For a window of 90 to 110 this is 10, and callers compare with a strict less-than: 109 is in
// reach of 100, 110 is not. At the smallest snap distance of 1, only the position itself
// qualifies.
std::int64_t HalfWindow(int first, int last) {
    return (static_cast<std::int64_t>(last) - static_cast<std::int64_t>(first)) / 2;
}

struct PointCandidate {
    int frame;
    SnapFlag flag;
};

// The search both timelines share: the ends, the edges found by findEdge, then the in point, the
// out point and the playhead, in the order that decides ties.
template <class Timeline, class FindEdge>
SnapFlags FindSnap(const Timeline& timeline, double unitsPerPixel, int position, int& snappedFrame,
                   SnapFlag edgeFlag, FindEdge&& findEdge) {
    const Window window = SnapWindow(unitsPerPixel, position);
    Candidates<PointCandidate> candidates;
    const auto consider = [&](int frame, SnapFlag flag) {
        if (IsWithinSnapDistance(window.first, position, window.last, frame))
            candidates.Add(Distance(frame, position), {frame, flag});
    };
    consider(0, SnapTimelineStart);
    consider(timeline.Settings().FrameCount(), SnapTimelineEnd);
    // Read only after findEdge returns true. The edge skips consider() because FindEdgeSnap has
    // already applied the same half-window limit.
    int edgeFrame = INT_MAX;
    if (findEdge(window, edgeFrame))
        candidates.Add(Distance(edgeFrame, position), {edgeFrame, edgeFlag});
    consider(timeline.InPoint(), SnapInPoint);
    consider(timeline.OutPoint(), SnapOutPoint);
    consider(timeline.CurrentTimeIndicator(), SnapCurrentTime);
    if (candidates.IsEmpty())
        return 0;
    // Tied points may lie on opposite sides of the position. With the position at 100, the in
    // point at 98 and the playhead at 102, the frame is 102, yet the flags hold both SnapInPoint
    // and SnapCurrentTime.
    snappedFrame = candidates.Nearest().frame;
    SnapFlags flags = 0;
    candidates.ForEachNearest([&](const PointCandidate& candidate) { flags |= candidate.flag; });
    return flags;
}

template <class ObjectPtr> struct EdgeCandidate {
    int frame;
    ObjectPtr object;
};

// Each object that forEachInWindow hands on, in its order, offers its nearer edge (the start when
// both are as near), if nearer than half the window.
template <class ObjectPtr, class ForEachInWindow>
bool FindEdgeSnap(ForEachInWindow&& forEachInWindow, int first, int position, int last, int& snappedFrame,
                  QList<ObjectPtr>& objects) {
    const std::int64_t half = HalfWindow(first, last);
    Candidates<EdgeCandidate<ObjectPtr>> candidates;
    forEachInWindow([&](const ObjectPtr& object) {
        const int start = object->StartFrame();
        const int end = object->EndFrame();
        const std::int64_t ds = Distance(start, position);
        const std::int64_t de = Distance(position, end);
        // If the end is nearer but out of reach, the start is farther still and fails the second
        // test too. For a position of 100 and a half window of 10, an object from 90 to 104 offers
        // 104, and one from 98 to 102 offers 98.
        if (de < ds && de < half)
            candidates.Add(de, {end, object});
        else if (ds < half)
            candidates.Add(ds, {start, object});
    });
    if (candidates.IsEmpty())
        return false;
    snappedFrame = candidates.Nearest().frame;
    // Hands over the objects of all tied edges, newest first, including those whose edge is on the
    // other side of the position from snappedFrame.
    candidates.ForEachNearest(
        [&](const EdgeCandidate<ObjectPtr>& candidate) { objects.append(candidate.object); });
    return true;
}

// True when the object starts inside the window, ends inside it or spans it. Mere contact does not
// count: with a window of 90 to 110, an object from 0 to 90 fails and one from 0 to 91 passes.
bool OverlapsWindow(int start, int end, int first, int last) {
    return (start >= first && start < last) || (end > first && end <= last) || (start < first && end > last);
}

} // namespace

int SnapDistance(double unitsPerPixel) {
    // At 20 units per pixel the ten pixels make 200 units, which is 5 frames. At 1 unit per pixel
    // they make a quarter of a frame, and the clamp below still yields 1.
    const double pixels = std::trunc(kSnapPixels * unitsPerPixel);
    // Negative, not-a-number and tiny spans all come to the smallest distance; huge ones to the
    // largest, before the conversion could overflow.
    if (!(pixels > 0.0))
        return kMinSnapFrames;
    if (pixels >= static_cast<double>(kMaxSnapFrames) * kPixelsPerFrame)
        return kMaxSnapFrames;
    return std::clamp(PixelsToFrames(static_cast<int>(pixels), kPixelsPerFrame), kMinSnapFrames,
                      kMaxSnapFrames);
}

bool IsWithinSnapDistance(int windowStart, int position, int windowEnd, int frame) {
    return Distance(frame, position) < HalfWindow(windowStart, windowEnd);
}

bool FindSequenceObjectSnap(const project::EditorSequencePtr& sequence, int windowStart, int position,
                            int windowEnd, int& snappedFrame, QList<project::SequenceObjectPtr>& objects) {
    const auto inWindow = [&](const auto& visit) {
        const auto visitTrack = [&](project::SequenceObjectList& list) {
            list.ForEachInRange(windowStart, windowEnd,
                                [&visit](const project::SequenceObjectPtr& object) { visit(object); });
        };
        // Video tracks come before audio tracks, so at equal distance an audio clip supplies the
        // frame and stands earlier in the appended objects.
        for (const project::VideoTrackPtr& track : sequence->VideoTracks())
            visitTrack(track->Objects());
        for (const project::AudioTrackPtr& track : sequence->AudioTracks())
            visitTrack(track->Objects());
    };
    return FindEdgeSnap(inWindow, windowStart, position, windowEnd, snappedFrame, objects);
}

bool FindLayerSnap(const project::CompositionAssetPtr& composition, int windowStart, int position,
                   int windowEnd, int& snappedFrame, QList<project::LayerPtr>& layers,
                   const QList<kcore::KtID>& excludedLayers) {
    const auto inWindow = [&](const auto& visit) {
        for (const project::LayerPtr& layer : composition->Layers()) {
            // The cheap range test runs first, so the exclusion list is searched only for layers
            // near the position.
            if (!OverlapsWindow(layer->StartFrame(), layer->EndFrame(), windowStart, windowEnd))
                continue;
            if (!excludedLayers.isEmpty() && excludedLayers.contains(layer->ID()))
                continue;
            visit(layer);
        }
    };
    return FindEdgeSnap(inWindow, windowStart, position, windowEnd, snappedFrame, layers);
}

SnapFlags FindSequenceSnap(const project::EditorSequencePtr& sequence, double unitsPerPixel, int position,
                           int& snappedFrame, QList<project::SequenceObjectPtr>& objects) {
    return FindSnap(*sequence, unitsPerPixel, position, snappedFrame, SnapSequenceObject,
                    [&](const Window& window, int& frame) {
                        return FindSequenceObjectSnap(sequence, window.first, position, window.last, frame,
                                                      objects);
                    });
}

// The exclusions reach the layer search alone; the ends of the composition, its in and out points
// and the playhead still take part.
SnapFlags FindCompositionSnap(const project::CompositionAssetPtr& composition, double unitsPerPixel,
                              int position, int& snappedFrame, QList<project::LayerPtr>& layers,
                              const QList<kcore::KtID>& excludedLayers) {
    return FindSnap(*composition, unitsPerPixel, position, snappedFrame, SnapLayer,
                    [&](const Window& window, int& frame) {
                        return FindLayerSnap(composition, window.first, position, window.last, frame, layers,
                                             excludedLayers);
                    });
}

} // namespace oxel::ui::common
