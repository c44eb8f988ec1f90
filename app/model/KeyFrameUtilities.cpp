#include <model/KeyFrameUtilities.h>

#include <project/AudioVideoSettings.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace oxel::ui::common {
namespace {

constexpr double kHandleFactor = 0.33;

} // namespace

void KeyFrameUtilities::RecalculateAutoControlPoints(project::KeyFrameList& list) {
    // Only control points change on the way: the list keeps its order while it is walked.
    list.ForEach([&list](project::KeyFrame& keyFrame) { RecalculateControlPointsAround(keyFrame, list); });
}

void KeyFrameUtilities::RecalculateControlPoints(project::KeyFrame& keyFrame,
                                                 const project::KeyFrameList& list) {
    const std::int32_t type = keyFrame.Type();
    if (type == project::KeyFrame::Linear || type == project::KeyFrame::Constant)
        return;
    const project::KeyFrame* previous = nullptr;
    const project::KeyFrame* next = nullptr;
    list.AdjacentKeyFrames(keyFrame.Time(), &previous, &next);
    const int t = keyFrame.Time();
    if (type == project::KeyFrame::Smooth || type == project::KeyFrame::SmoothIn) {
        const double distance = previous ? kHandleFactor * double(previous->Time() - t) : 0.0;
        keyFrame.SetIncomingPoint(kcore::matl::KtPoint2_32f(float(std::min(distance, 0.0)), 0.0f));
    }
    if (type == project::KeyFrame::Smooth || type == project::KeyFrame::SmoothOut) {
        const double distance = next ? kHandleFactor * double(next->Time() - t) : 0.0;
        keyFrame.SetOutgoingPoint(kcore::matl::KtPoint2_32f(float(std::max(distance, 0.0)), 0.0f));
    }
}

void KeyFrameUtilities::RecalculateControlPointsAround(project::KeyFrame& keyFrame,
                                                       project::KeyFrameList& list) {
    RecalculateControlPoints(keyFrame, list);
    const project::KeyFrame* previous = nullptr;
    const project::KeyFrame* next = nullptr;
    list.AdjacentKeyFrames(keyFrame.Time(), &previous, &next);
    // The neighbours are fetched again by identifier: the adjacent look-up only reads.
    const kcore::KtID previousId = previous ? previous->ID() : kcore::KtID();
    const kcore::KtID nextId = next ? next->ID() : kcore::KtID();
    if (previous)
        RecalculateControlPoints(list.GetByID(previousId), list);
    if (next)
        RecalculateControlPoints(list.GetByID(nextId), list);
}

void KeyFrameUtilities::RecalculateAutoControlPoints(project::PropertyManager& manager, const char* key) {
    // Each key's handles follow from the times alone, which no recalculation changes, so the keys
    // may be taken in any order.
    const project::KeyFrameList& list = manager.KeyFrames(key);
    for (const kcore::KtID& id : list.Identifiers())
        manager.EditKeyFrame(
            key, id, [&list](project::KeyFrame& keyFrame) { RecalculateControlPoints(keyFrame, list); });
}

void KeyFrameUtilities::RecalculateControlPointsAround(project::PropertyManager& manager, const char* key,
                                                       const kcore::KtID& keyFrame) {
    const project::KeyFrameList& list = manager.KeyFrames(key);
    int time = 0;
    if (!list.Exists(keyFrame, &time))
        return;
    const project::KeyFrame* previous = nullptr;
    const project::KeyFrame* next = nullptr;
    list.AdjacentKeyFrames(time, &previous, &next);
    std::vector<kcore::KtID> ids{keyFrame};
    if (previous)
        ids.push_back(previous->ID());
    if (next)
        ids.push_back(next->ID());
    for (const kcore::KtID& id : ids)
        manager.EditKeyFrame(key, id, [&list](project::KeyFrame& k) { RecalculateControlPoints(k, list); });
}

bool KeyFrameUtilities::KeyFrameOffFrameGrid(const project::KeyFrame& keyFrame, double frameRate) {
    const double msPerFrame = project::AudioVideoSettings::MsPerFrame(frameRate);
    if (!(msPerFrame > 0.0))
        return false;
    const int t = keyFrame.Time();
    const double q = t / msPerFrame;
    const int below = int(std::floor(q));
    const int above = int(std::ceil(q));
    return int(below * msPerFrame) != t && int(above * msPerFrame) != t;
}

const project::KeyFrame* KeyFrameUtilities::NextKeyFrameOnGrid(const project::KeyFrameList& list, int time,
                                                               double frameRate) {
    for (;;) {
        const project::KeyFrame* previous = nullptr;
        const project::KeyFrame* next = nullptr;
        list.AdjacentKeyFrames(time, &previous, &next);
        if (!next || !KeyFrameOffFrameGrid(*next, frameRate))
            return next;
        time = next->Time();
    }
}

const project::KeyFrame* KeyFrameUtilities::PreviousKeyFrameOnGrid(const project::KeyFrameList& list,
                                                                   int time, double frameRate) {
    for (;;) {
        const project::KeyFrame* previous = nullptr;
        const project::KeyFrame* next = nullptr;
        list.AdjacentKeyFrames(time, &previous, &next);
        if (!previous || !KeyFrameOffFrameGrid(*previous, frameRate))
            return previous;
        time = previous->Time();
    }
}

} // namespace oxel::ui::common
