#pragma once
// The editor sequence's timeline, the content of the sequence timeline panel: a column of tool
// buttons, the current-time field and the ruler above the video tracks, which lie over the audio
// tracks, each half a column of track headers beside its clip area, the zoom control in the
// bottom-left corner, the "Make Composite Shot" and "Export" links, and the overlays drawn over the
// views (playhead line, snap lines and markers, the rubber band that selects across both clip
// areas, the drop lines of dragged track headers). It makes the sequence actions and the
// timeline's keyboard actions under the hosting panel's identifier, attaches its children to the
// model, starts the model, stores the zoom in the sequence and reloads the clip previews only once
// a zoom or a scroll has come to rest.

#include <common/timeline/AbstractTimelineGpxView.h>
#include <common/timeline/AbstractTimelinePanel.h>
#include <common/timeline/Snapping.h>
#include <model/KtIDMetaType.h>
#include <sequence/SequenceModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QList>
#include <QPoint>
#include <QStringList>

#include <memory>

class QMouseEvent;
class QRubberBand;
class QSplitter;
class QTimer;

namespace oxel::ui::common {
class HyperlinkButton;
class PlayheadOverlayWidget;
class ShortcutsController;
class SignalSlotController;
class SnappingOverlayWidget;
class ToolButton;
class ToolButtonGroup;
struct SnapIndicator;
} // namespace oxel::ui::common

namespace oxel::ui::sequence {

class SequenceActions;
class SequenceFrameTimeEdit;
class SequenceScaleControlWidget;
class SequenceTimebarGpxView;
class TimelineGpxView;
class TrackListGpxView;

class LORVEX_APP_API SequenceEditorPanel : public common::AbstractTimelinePanel,
                                           public common::ModelObserverAdaptor<SequenceModel> {
    Q_OBJECT

public:
    SequenceEditorPanel(const SequenceModelPtr& model, const kcore::KtID& panelId, QWidget* parent = nullptr);
    ~SequenceEditorPanel() override;

    SequenceActions* Actions() const { return m_actions; }
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    // Asks the thumbnail and waveform workers of both timeline views to drop their pending requests.
    void CancelPreviewRequests();

    void GoToNextEditPoint() override;
    void GoToPreviousEditPoint() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The markers beside the clips and the in/out points a snap record names, in the coordinates of
    // the rubber-band host.
    QList<common::SnapIndicator> SnapMarkers(const common::AbstractTimelineGpxView::SnapState& record) const;
    // One step of the band's sideways scrolling for the pointer at a point of the rubber-band host:
    // none inside the 40-pixel edge bands' bounds, else a share of the distance into the band.
    void AutoScrollStep(const QPoint& hostPoint);
    // The slice tool's line at the frame the pointer snaps to inside the clip under it.
    void ShowSliceSnap(const QPoint& viewportPoint, TimelineGpxView* view);

    TimelineGpxView* VideoTimeline() const { return m_videoTimeline; }
    TimelineGpxView* AudioTimeline() const { return m_audioTimeline; }
    TrackListGpxView* VideoTrackList() const { return m_videoTrackList; }
    TrackListGpxView* AudioTrackList() const { return m_audioTrackList; }
    SequenceFrameTimeEdit* TimeEdit() const { return m_timeEdit; }
    SequenceScaleControlWidget* ScaleControl() const { return m_scaleControl; }
    common::PlayheadOverlayWidget* PlayheadOverlay() const;
    common::SnappingOverlayWidget* SnappingOverlay() const;
    QWidget* RubberBandHost() const;
    QRubberBand* RubberBand() const;
    bool IsRubberBandActive() const;
    bool IsRubberBandAutoScrolling() const;
    QWidget* VideoDropIndicator() const;
    QWidget* AudioDropIndicator() const;
    QWidget* VideoDropHost() const;
    QWidget* AudioDropHost() const;
    common::HyperlinkButton* CompositeShotLink() const;
    common::HyperlinkButton* ExportLink() const;
    common::ToolButtonGroup* ToolButtons() const;
    common::ToolButton* SnapButton() const;
    QSplitter* Splitter() const;
    QTimer* ScaleTimer() const;
    QTimer* VideoScrollTimer() const;
    QTimer* AudioScrollTimer() const;

    // What the host asked of the editor so far, one line per call, for the callers' tests.
    const QStringList& Calls() const { return m_calls; }

public slots:
    void SlotVideoValidDrop(const QPoint& globalPt);
    void SlotVideoInvalidDrop();
    void SlotAudioValidDrop(const QPoint& globalPt);
    void SlotAudioInvalidDrop();
    void SlotObjectStartSnap(int gpxViewType, const QPoint& globalPt = QPoint());
    void SlotObjectEndSnap(int gpxViewType, const QPoint& globalPt = QPoint());
    // A composite shot's clip opens the composite shot.
    void SlotObjectDoubleClicked(kcore::KtID clip);
    void SlotScaled();
    void SlotScrolledX();
    void SlotScrolledYAudioTimeline();
    void SlotScrolledYVideoTimeline();
    void SlotSplitterMoved();
    void SlotJumpToTimeAction();
    void SlotTimeWasChanged();
    void SlotExternalDragComplete();
    void SlotHyperlinkToExport();
    // A drop onto the timeline makes this the active panel.
    void SlotTimelineDropAccepted();
    void SlotScaleTimeout();
    void SlotScrollVideoTimeout();
    void SlotScrollAudioTimeout();
    void SlotReloadThumbnailPreviews(bool haveWoken);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void OnDataChanged(const common::CommonModel::Notification& n) override;
    void OnSelectionChanged(const common::CommonModel::DataRecord& record) override;

private:
    // The constructor's steps, in the order it takes them.
    void BuildOverlays();
    void BuildViews(const common::OxelDocumentPtr& document, common::ShortcutsController* shortcuts,
                    const kcore::KtID& panelId);
    void LayOutViews();
    void AttachModel(const SequenceModelPtr& model);
    void StackAndStyleLayers();
    void ConnectScrollAndScale();
    void ConnectViews(common::SignalSlotController* hub);
    void BuildActions(const SequenceModelPtr& model, common::ShortcutsController* shortcuts,
                      const kcore::KtID& panelId);
    void StartPreviewTimers(common::SignalSlotController* hub);

    void LayOut();
    void PlaceDropHosts();
    void PlaceDropIndicator(QWidget* host, QWidget* indicator, const QPoint& globalPt);
    void ShowSnap(int gpxViewType, const QPoint& globalPt, bool start);
    bool IsCompositeShotClip(const project::SequenceObjectPtr& clip) const;
    void RefreshPlayback(bool project);

    // The band that selects clips across both clip areas.
    void BeginBand(QMouseEvent* event, int viewType);
    void UpdateBand(const QPoint& hostPoint);
    void DragBand(QMouseEvent* event);
    void EndBand();

    struct Private;
    std::unique_ptr<Private> m_d;

    kcore::KtID m_panelId;
    SequenceModelPtr m_model;
    TrackListGpxView* m_videoTrackList = nullptr;
    TrackListGpxView* m_audioTrackList = nullptr;
    TimelineGpxView* m_videoTimeline = nullptr;
    TimelineGpxView* m_audioTimeline = nullptr;
    SequenceTimebarGpxView* m_timebar = nullptr;
    SequenceFrameTimeEdit* m_timeEdit = nullptr;
    SequenceScaleControlWidget* m_scaleControl = nullptr;
    SequenceActions* m_actions = nullptr;
    bool m_active = false;
    QStringList m_calls;
};

} // namespace oxel::ui::sequence
