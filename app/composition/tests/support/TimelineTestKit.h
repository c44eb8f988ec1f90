#pragma once
// A stand-in for the composite shot's layer timeline: the view that its key-frame and layer
// managers report to, with an observer that records what reaches the view and the snap marks it
// was asked to show.

#include "CompositionTestKit.h"

#include <composition/KeyFrameManager.h>
#include <composition/LayerManager.h>
#include <composition/LayerTimelineHost.h>

namespace comptest {

class FakeTimeline : public LayerTimelineHost {
public:
    explicit FakeTimeline(const CompositionModelPtr& model) { observer.SetModel(model); }
    ~FakeTimeline() override { observer.SetModel(nullptr); }
    CommonModel::Observer& TimelineObserver() override { return observer; }
    KeyFrameManager& TimelineKeyFrameManager() override { return keyFrames; }
    void ShowStartSnap(int flags, int frame) override {
        snaps << QStringLiteral("start %1 %2").arg(flags).arg(frame);
    }
    void ShowEndSnap(int flags, int frame) override {
        snaps << QStringLiteral("end %1 %2").arg(flags).arg(frame);
    }

    RecordingObserver observer;
    KeyFrameManager keyFrames{*this};
    LayerManager layers{*this};
    QStringList snaps;
};

} // namespace comptest
