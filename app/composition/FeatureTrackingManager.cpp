/*
 * Runs a tracking pass and turns its results into undoable edits. BeginTracking stores the model
 * and tracker in the pass state and starts the worker, whose reports come back to the progress and
 * finish slots through queued signals. Each progress report moves the playhead and writes key
 * frames directly, while the state remembers what was written and what was replaced. EndPass uses
 * that record to take the direct writes back and repeat them as commands in one transaction. The
 * tracking flag ties the parts together: the slots and the event filter act only while it is set.
 */
#include <composition/FeatureTrackingManager.h>

#include <composition/KeyFrameCommands.h>
#include <composition/TrackingDataApplication.h>

#include <common/document/OxelDocument.h>
#include <model/CommandProcessor.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/KeyFrameList.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/TrackingPoint.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QList>

namespace oxel::ui::composition {

using project::TrackingActiveObject;

namespace {

using project::keys::kFeaturePosition;
constexpr common::DataType kTrackingPointType = common::DataTypeTrackingPoint;
constexpr common::DataField kCurrentTimeField = common::DataFieldCompositionCti;

} // namespace

struct FeatureTrackingManager::TrackingPassState {
    explicit TrackingPassState(FeatureTrackingManager* manager)
        // The worker's callbacks run on its thread: they only emit, and the queued connections carry
        // the reports to the manager's thread in the order they were made.
        : worker(
              [manager](int frame, const kcore::KtPoint<2, float>& primary,
                        const kcore::KtPoint<2, float>& secondary) {
                  emit manager->SignalTrackingProgressCallback(frame, QPointF(primary.x, primary.y),
                                                               QPointF(secondary.x, secondary.y));
              },
              [manager](TrackingActiveObject::FinishReason reason) {
                  emit manager->SignalTrackingFinishedCallback(int(reason));
              }) {}

    // Looked up by identifier at each use, so a layer that goes away during the pass is noticed
    // and not kept alive by the state.
    project::LayerPtr TrackedLayer() const { return model->GetLayer(tracker->ParentLayerID()); }

    // Writes the point into the list at the playhead's time, without undo, keeping what it replaced.
    void RecordTrackedKeyFrame(const project::TrackingPointPtr& point, const char* key,
                               const kcore::matl::KtPoint2_32f& value) {
        // The time comes from the playhead and not from the report, so the playhead has to be on
        // the tracked frame before this is called.
        const int t = TrackedLayer()->PlayheadRelativeTime(model->Project()->Assets());
        project::PropertyManager& animation = point->Animation();
        const project::KeyFrameList& list = animation.KeyFrames(key);
        const project::KeyFrame written(t, value);
        recorded[point->ID()].append(written.ID());
        if (list.Exists(t)) {
            // Copied before the removal below, since list refers to the live key frames that the
            // removal changes.
            const project::KeyFrame old = list.At(t);
            replaced.insert(written.ID(), old);
            animation.RemoveKeyFrame(key, old.ID());
            model->NotifyKeyFrameRemoved(kTrackingPointType, point->ID(), key, old.ID());
        }
        animation.AddKeyFrame(key, written);
        model->NotifyKeyFrameInserted(kTrackingPointType, point->ID(), key, written.ID());
    }

    // Takes the pass's writes back and pushes them again as commands of the open transaction.
    void CommitTrackedKeyFrames(const char* key) {
        common::CommandProcessor& processor = common::CommandProcessor::Instance();
        // Example: the user had key frame A at time 10 and the pass wrote B there. B is removed, A
        // is put back, and then the commands "remove A" and "insert B" are pushed, so that undo
        // leads back to A. Where nothing was replaced, only the insertion is pushed.
        for (auto it = recorded.constBegin(); it != recorded.constEnd(); ++it) {
            const project::TrackingPointPtr point = model->GetTrackingPoint(it.key());
            const QVariant object = QVariant::fromValue(point);
            project::PropertyManager& animation = point->Animation();
            const project::KeyFrameList& list = animation.KeyFrames(key);
            for (const kcore::KtID& id : it.value()) {
                // A frame tracked twice in one pass left only its last write.
                if (!list.Exists(id))
                    continue;
                const project::KeyFrame tracked = list.GetByID(id);
                animation.RemoveKeyFrame(key, id);
                model->NotifyKeyFrameRemoved(kTrackingPointType, point->ID(), key, id);
                if (const auto old = replaced.constFind(id); old != replaced.constEnd()) {
                    // The old key frame must be in the list again before its removal is pushed, or
                    // the command would have nothing to remove and undo nothing to restore.
                    animation.AddKeyFrame(key, *old);
                    model->NotifyKeyFrameInserted(kTrackingPointType, point->ID(), key, old->ID());
                    processor.Push(new RemoveKeyFrameCmd(model, int(kTrackingPointType), object, key, *old));
                }
                processor.Push(new InsertKeyFrameCmd(model, int(kTrackingPointType), object, key, tracked));
            }
        }
    }

    // Dropping the pointers lets go of the model and tracker between passes, and clearing the flag
    // makes reports that are still queued fall through in the slots.
    void Reset() {
        model.reset();
        tracker.reset();
        recorded.clear();
        replaced.clear();
        tracking = false;
    }

    TrackingActiveObject worker;
    // Stays true after the worker has been told to stop, until EndPass has committed the results.
    bool tracking = false;
    CompositionModelPtr model;
    project::TrackerPtr tracker;
    // For each tracking point, the identifiers of the key frames written in this pass, in the
    // order of writing.
    QHash<kcore::KtID, QList<kcore::KtID>> recorded;
    // The key frame that stood at the same time before a write, stored under the identifier of the
    // key frame that took its place.
    QHash<kcore::KtID, project::KeyFrame> replaced;
};

FeatureTrackingManager::FeatureTrackingManager(QObject* parent)
    : QObject(parent), m_state(std::make_unique<TrackingPassState>(this)) {
    connect(this, &FeatureTrackingManager::SignalTrackingProgressCallback, this,
            &FeatureTrackingManager::SlotTrackingProgressCallback, Qt::QueuedConnection);
    connect(this, &FeatureTrackingManager::SignalTrackingFinishedCallback, this,
            &FeatureTrackingManager::SlotTrackingFinishedCallback, Qt::QueuedConnection);
}

FeatureTrackingManager::~FeatureTrackingManager() {
    if (m_state->tracking) {
        // The finish report the stop makes is queued to an object that is going away: the pass
        // ends here, while its model still exists, with what has been delivered so far.
        disconnect(this, &FeatureTrackingManager::SignalTrackingFinishedCallback, nullptr, nullptr);
        m_state->worker.Stop();
        EndPass();
    }
}

bool FeatureTrackingManager::IsTracking() const {
    return m_state->tracking;
}

// The event filter, the document's tracking mark and the flag are set before the worker starts,
// and all three are taken back when it does not. Reports cannot overtake this setup, because
// queued signals wait until control returns to the event loop.
TrackingActiveObject::StartResult
FeatureTrackingManager::BeginTracking(const CompositionModelPtr& model, const project::TrackerPtr& tracker,
                                      const project::TrackingOptions& options,
                                      TrackingActiveObject::Direction direction,
                                      TrackingActiveObject::Duration duration) {
    TrackingPassState& s = *m_state;
    s.model = model;
    s.tracker = tracker;
    s.recorded.clear();
    s.replaced.clear();
    const project::LayerPtr layer = s.TrackedLayer();
    // Turns composition time into layer time: a playhead at 120 on a layer that starts at 100
    // gives 20. The progress slot adds the layer start again.
    const int startFrame = model->Composition()->CurrentTimeIndicator() - layer->StartFrame();
    QCoreApplication::instance()->installEventFilter(this);
    model->Document()->SetTracking(true);
    s.tracking = true;
    const TrackingActiveObject::StartResult result =
        s.worker.Start(direction, duration, model->Project(),
                       std::dynamic_pointer_cast<project::AssetLayer>(layer), startFrame, tracker, options);
    if (result == TrackingActiveObject::Started) {
        emit SignalTrackingStarted(direction, duration);
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
        model->Document()->SetTracking(false);
        s.tracking = false;
    }
    return result;
}

void FeatureTrackingManager::SlotTrackingProgressCallback(int frame, QPointF primaryPoint,
                                                          QPointF secondaryPoint) {
    TrackingPassState& s = *m_state;
    if (!s.tracking)
        return;
    // A local copy keeps the model alive to the end of the slot, whatever the notices below set
    // off.
    const CompositionModelPtr model = s.model;
    const SelectsOnTransactionEndBlocker blocker(*model);
    // The shot may have lost the tracked layer or its points meanwhile: the pass then ends with
    // what it has, rather than letting the error through the event loop.
    try {
        const project::CompositionAssetPtr shot = model->Composition();
        // Comes before the key frames are recorded, because their time is read from the playhead.
        shot->SetCurrentTimeIndicator(frame + s.TrackedLayer()->StartFrame());
        {
            const FollowPlayheadGuard follow(*model);
            model->PostDataChanged(common::CommonModel::Notification{
                common::DataTypeCompositionAsset, shot->ID(), QVariant::fromValue(shot), kCurrentTimeField,
                std::string(), kcore::KtID(), 0});
        }
        s.RecordTrackedKeyFrame(s.tracker->PrimaryTrackingPoint(), kFeaturePosition,
                                kcore::matl::KtPoint2_32f(float(primaryPoint.x()), float(primaryPoint.y())));
        const project::TrackingPointPtr& secondary = s.tracker->SecondaryTrackingPoint();
        if (secondary && secondary->IsVisible())
            s.RecordTrackedKeyFrame(
                secondary, kFeaturePosition,
                kcore::matl::KtPoint2_32f(float(secondaryPoint.x()), float(secondaryPoint.y())));
    } catch (const std::exception& error) {
        qWarning("Tracking stopped: %s", error.what());
        // The flag stays set here; the finish report that follows the stop ends the pass and
        // commits what was recorded.
        s.worker.Stop();
    }
}

void FeatureTrackingManager::EndPass() {
    TrackingPassState& s = *m_state;
    QCoreApplication::instance()->removeEventFilter(this);
    if (s.model) {
        s.model->Document()->SetTracking(false);
        if (!s.recorded.isEmpty()) {
            // Declared before the transaction and therefore destroyed after it, so the blocker
            // still holds while the transaction closes. The same order is used in
            // ApplyTrackingData.
            const SelectsOnTransactionEndBlocker blocker(*s.model);
            common::ScopedTransaction transaction(QStringLiteral("Insert Tracking Point KeyFrames"));
            try {
                s.CommitTrackedKeyFrames(kFeaturePosition);
            } catch (const std::exception& error) {
                qWarning("Tracked key frames left uncommitted: %s", error.what());
                transaction.Abort();
            }
        }
    }
    // Comes last because the commit needs the model, the recorded identifiers and the replaced key
    // frames.
    s.Reset();
}

void FeatureTrackingManager::SlotTrackingFinishedCallback(int reason) {
    if (!m_state->tracking)
        return;
    // The pass is closed before the signal goes out, so listeners already see IsTracking() as
    // false and the key frames committed.
    EndPass();
    emit SignalTrackingEnded(TrackingActiveObject::FinishReason(reason));
}

// Installed on the application object, so it sees input for all widgets. While a pass runs, the
// listed events stop the worker and are swallowed; this goes on until the finish report has been
// handled.
bool FeatureTrackingManager::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
        if (m_state->tracking) {
            m_state->worker.Stop();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FeatureTrackingManager::ApplyTrackingData(const CompositionModelPtr& model,
                                               const project::TrackerPtr& tracker) {
    const SelectsOnTransactionEndBlocker blocker(*model);
    common::ScopedTransaction transaction(QStringLiteral("Apply Tracking Data"));
    // Stays true when neither branch runs, as for a Transform tracker without a destination layer;
    // the transaction then closes without a command in it.
    bool applied = true;
    if (tracker->Purpose() == project::Tracker::Stabilize)
        applied = StabilizeLayer(model, tracker);
    else if (tracker->Purpose() == project::Tracker::Transform && !tracker->DestinationLayerID().IsNull())
        applied = TransformLayer(model, tracker);
    // A tracked layer without its asset writes nothing.
    if (!applied)
        transaction.Abort();
}

} // namespace oxel::ui::composition
