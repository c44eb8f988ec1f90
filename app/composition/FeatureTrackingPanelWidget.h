#pragma once
// The tracking panel's content: the settings of the one tracker the composite shot's selection
// names (through the tracker, one of its points or one of its rows), in two steps: tracking its
// points through the footage, and applying the tracked motion to a layer. Settings are written
// straight to the tracker without an undo step; the tracking passes and the apply go through the
// panel's FeatureTrackingManager.

#include <composition/CompositionModel.h>
#include <composition/FeatureTrackingManager.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <project/Tracker.h>
#include <project/TrackingActiveObject.h>

#include <QList>
#include <QWidget>

#include <memory>

class QAction;

namespace oxel::ui::composition {

// The primary point has tracked key frames.
bool HasTrackingData(const project::TrackerPtr& tracker);
// Tracked, with at least one transform option, and with a destination the shot holds when the
// motion goes to another layer.
bool CanApplyTracking(const CompositionModelPtr& model, const project::TrackerPtr& tracker);
// The trackers the selection names, each once.
QList<project::TrackerPtr> SelectedTrackers(const CompositionModelPtr& model);
// Why a start was refused; empty for a start that was not.
LORVEX_APP_API QString TrackingStartResultText(project::TrackingActiveObject::StartResult result);
// Why a pass ended.
QString TrackingFinishReasonText(project::TrackingActiveObject::FinishReason reason);

class LORVEX_APP_API FeatureTrackingPanelWidget : public QWidget,
                                                  public common::ModelObserverAdaptor<CompositionModel> {
    Q_OBJECT

public:
    explicit FeatureTrackingPanelWidget(QWidget* parent = nullptr);
    ~FeatureTrackingPanelWidget() override;

    project::TrackerPtr BoundTracker() const;
    FeatureTrackingManager& Manager();
    // What the panel shows of why the bound tracker's last pass ended; empty before one ended.
    QString Outcome() const;

    using ModelObserverAdaptor<CompositionModel>::OnModelChanged;
    void OnModelChanged(const CompositionModelPtr& oldModel, const CompositionModelPtr& newModel) override;
    using common::CommonModel::Observer::OnDataChanged;
    void OnDataChanged(common::DataType type, const kcore::KtID& id, common::DataField field) override;
    using common::CommonModel::Observer::OnKeyFrameInserted;
    void OnKeyFrameInserted(common::DataType type, const kcore::KtID& id, const std::string& key,
                            const kcore::KtID& keyFrame) override;
    using common::CommonModel::Observer::OnKeyFrameRemoved;
    void OnKeyFrameRemoved(common::DataType type, const kcore::KtID& id, const std::string& key,
                           const kcore::KtID& keyFrame) override;
    using common::CommonModel::Observer::OnSelectionChanged;
    void OnSelectionChanged(const common::CommonModel::DataRecord& record) override;

private slots:
    void SlotSetTrackerType();
    void SlotSetMethod();
    void SlotDisplayOptions();
    void SlotSetPurpose();
    void SlotSetDestinationLayer();
    void SlotSetTransformOptions();
    void SlotBeginTracking(QAction* action);
    void SlotTrackingStarted(project::TrackingActiveObject::Direction direction,
                             project::TrackingActiveObject::Duration duration);
    void SlotTrackingEnded(project::TrackingActiveObject::FinishReason reason);
    void SlotApplyTracking();
    void SlotSetTrackingOptions(project::TrackingOptions trackingOptions);

private:
    struct FeatureTrackingPanelWidget_Impl;

    CompositionModelPtr Shot() const;
    void Bind();
    void FillDestinationLayers();
    void RefreshField(int field);
    void RefreshAllFields();
    void RefreshEnabledState();
    void CheckResets();
    void ShowOutcome(const QString& text);
    void WriteSetting(common::DataField field, const QVariant& value);

    std::unique_ptr<FeatureTrackingPanelWidget_Impl> m_d;
};

} // namespace oxel::ui::composition
