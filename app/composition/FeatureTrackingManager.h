#pragma once
// Runs one tracking pass of a tracker of a composite shot at a time, and applies tracked data to
// layers. While the worker tracks on its own thread, each reported frame moves the shot's playhead
// and is written straight into the tracking points' "featurePosition" key frames, so that the track
// shows as it grows; the end of the pass turns those writes into one undo step, "Insert Tracking
// Point KeyFrames". Any click, key press or similar input in the application stops a running pass
// and goes no further. GUI thread only; the worker's reports reach it through queued signals.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <project/Tracker.h>
#include <project/TrackingActiveObject.h>

#include <QObject>
#include <QPointF>

#include <memory>

namespace oxel::ui::composition {

class LORVEX_APP_API FeatureTrackingManager : public QObject {
    Q_OBJECT

public:
    explicit FeatureTrackingManager(QObject* parent = nullptr);
    // A pass still running is stopped and what it tracked is committed first.
    ~FeatureTrackingManager() override;

    project::TrackingActiveObject::StartResult
    BeginTracking(const CompositionModelPtr& model, const project::TrackerPtr& tracker,
                  const project::TrackingOptions& options, project::TrackingActiveObject::Direction direction,
                  project::TrackingActiveObject::Duration duration);
    // One "Apply Tracking Data" step; nothing when there is nothing to apply.
    void ApplyTrackingData(const CompositionModelPtr& model, const project::TrackerPtr& tracker);
    bool IsTracking() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void SignalTrackingProgressCallback(int frame, QPointF primaryPoint, QPointF secondaryPoint);
    void SignalTrackingFinishedCallback(int reason);
    void SignalTrackingStarted(project::TrackingActiveObject::Direction direction,
                               project::TrackingActiveObject::Duration duration);
    void SignalTrackingEnded(project::TrackingActiveObject::FinishReason reason);

private slots:
    void SlotTrackingProgressCallback(int frame, QPointF primaryPoint, QPointF secondaryPoint);
    void SlotTrackingFinishedCallback(int reason);

private:
    struct TrackingPassState;

    void EndPass();

    std::unique_ptr<TrackingPassState> m_state;
};

} // namespace oxel::ui::composition
