#pragma once
// The clip area of the editor sequence's timeline: one half of the sequence, the video tracks with
// their visual clips (view type 100) or the audio tracks with their audio clips (101), with the
// transitions of that half. Every item comes and goes through the model's notifications; the view
// never reads the whole sequence itself. Selections go to the model and the marks come back from
// it. The view asks its thumbnail manager for the previews of the clips it shows.

#include <sequence/SequenceModel.h>
#include <sequence/SequenceTools.h>
#include <settings/LorvexAppApi.h>

#include <common/document/OxelDocument.h>
#include <common/timeline/AbstractTimelineGpxView.h>
#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>
#include <project/AbstractSequenceObject.h>
#include <project/SequenceTracks.h>
#include <project/Transition.h>

#include <boost/noncopyable.hpp>

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <memory>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

namespace oxel::ui::common {
class DropIndicatorGpxItem;
} // namespace oxel::ui::common

namespace oxel::ui::sequence {

class AudioObjGpxItem;
class RelinkAgent;
class SequenceTrackObjGpxItem;
class ThumbnailManager;
class VisualObjGpxItem;

class LORVEX_APP_API TimelineGpxView : public common::AbstractTimelineGpxView,
                                       public SequenceModelObserver,
                                       public boost::noncopyable {
    Q_OBJECT

public:
    enum Type : int { VideoView = 100, AudioView = 101 };

    TimelineGpxView(int viewType, const common::OxelDocumentPtr& document, QWidget* parent = nullptr);
    ~TimelineGpxView() override;

    void SetPartnerView(TimelineGpxView* partner);
    TimelineGpxView* PartnerView() const;
    ThumbnailManager& Thumbnails() const;

    // Empty when nothing of the kind lies there.
    project::SequenceTrackPtr TrackAt(const QPointF& scenePoint) const;
    project::SequenceObjectPtr ObjectAt(const QPointF& scenePoint) const;
    project::TransitionPtr TransitionAt(const QPointF& scenePoint) const;
    // The model's selected clips of this view's kind.
    SequenceTools::Clips SelectedObjects() const;
    QRectF ObjectSceneRect(const kcore::KtID& clip) const;
    // The snap of a dragged clip edge (resizing: only that edge moves; else the whole clip): the
    // snap flags, with the snapped frame written. The far edge's snap is shown too.
    int SnapObjectStart(int frame, int start, int end, int& snapped, bool resizing);
    int SnapObjectEnd(int frame, int start, int end, int& snapped, bool resizing);

    // The rows of the tracks, with the empty row for a new track after the last one.
    void RebuildTrackRows();
    // A start (0) or end (1) thumbnail or a film strip (2) of a visual clip.
    void SetThumbnail(const kcore::KtID& clip, int kind, const QImage& image);
    void SetWaveForm(const kcore::KtID& clip, const QImage& image);
    // The preview of the clip's visible part.
    void RequestClipWaveForm(AudioObjGpxItem* item);
    void RequestClipFilmStrip(VisualObjGpxItem* item);
    // Clears the queue first; keepImages 1 leaves the clips' images until the new ones come.
    void RequestVisibleWaveForms(int keepImages);
    void RequestVisibleFilmStrips(int keepImages);
    void RequestAllThumbnails();
    void ClearPreviewRequests();
    // While the zoom changes the clips draw no previews.
    void SetScaling(bool scaling);
    bool IsScaling() const;
    bool IsInstanceDropInvalid() const;
    virtual bool IsDragActive() const;

    // The trim of clip edges, called by the clip items: the bounds of the dragged edge over every
    // selected clip, the moves, the commit when the edge was released elsewhere, and the end.
    virtual void SetResizeBounds(SequenceTrackObjGpxItem* item, int handleKind);
    virtual void BeginResize();
    virtual void MoveResizeStart(int delta);
    virtual void MoveResizeEnd(int delta);
    virtual void ApplyStartResize();
    virtual void ApplyEndResize();
    virtual void EndResize();

    // --- drops -------------------------------------------------------------------------------
    // Every drag over the timeline runs on the view under the pointer (side 0) first, then on its
    // partner (side 1), which follows the first view's time and track choice.

    // Assets dragged in from the media panel or the trimmer: one bar per asset that has a length.
    void SetDraggedAssets(const QList<project::AssetPtr>& assets, bool useTrimmer);
    void PlaceAssetIndicators(const QPointF& scenePoint, int side, Qt::KeyboardModifiers modifiers);
    // The one bar of an asset made only at the drop (a 3D effect): thirty seconds long.
    void PrepareSingleDrop();
    void PlaceSingleIndicator(const QPointF& scenePoint, int side);
    // One clip per dragged asset at its bar, over whatever lies there; result maps asset to clip.
    // length -1 takes each bar's own length.
    void DropAssets(RelinkAgent& agent, const QPointF& scenePoint,
                    QHash<kcore::KtID, project::SequenceObjectPtr>& result, bool useTrimmer, int& maxEnd,
                    int length, int side);
    void DropSingleAsset(RelinkAgent& agent, const QPointF& scenePoint, const project::AssetPtr& asset,
                         project::SequenceObjectPtr& result, int& maxEnd, int side);
    // The track a drop lands on, appended when the drop is below the last one.
    project::SequenceTrackPtr DropTrack(const QPointF& scenePoint, int side);
    void ResetAssetIndicators();
    // Every bar hidden (kept for the next move), or removed.
    void HideDragFeedback();
    void ClearDragFeedback();
    void EndExternalDrag();

    // Clips dragged within the timeline: their bars, then their move or copy onto the bars.
    void BeginInstanceDrag(const SequenceTools::Clips& clips, int grabOffset, int side);
    void PlaceInstanceIndicators(const QPointF& scenePoint, const QPoint& globalPoint, int side,
                                 Qt::KeyboardModifiers modifiers, int trackShift = 0);
    void MoveInstances(RelinkAgent& agent, int& maxEnd, int side);
    void CopyInstances(RelinkAgent& agent, SequenceTools::Clips& copies, int& maxEnd, int side);

    // What the view shows of a drag: its state and its bars (null when there is none).
    int DragState() const;
    int InstanceTrackShift() const;
    const common::DropIndicatorGpxItem* AssetIndicator(const kcore::KtID& asset) const;
    const common::DropIndicatorGpxItem* ObjectIndicator(const kcore::KtID& clip) const;
    const common::DropIndicatorGpxItem* SingleIndicator() const;
    const common::DropIndicatorGpxItem* EffectIndicator() const;
    const common::DropIndicatorGpxItem* TransitionIndicator() const;

    bool IsSelectableObject(QGraphicsItem* item) const override;
    void ApplySelection(const QList<kcore::KtID>& ids, int selectionFlags) override;

signals:
    void SignalDropAccepted();
    void SignalObjectDoubleClicked(kcore::KtID clip);

private slots:
    void SlotTransactionEnd();

protected:
    void OnInserted(const common::CommonModel::Notification& n) override;
    void OnRemoved(const common::CommonModel::Notification& n) override;
    void OnDataChanged(const common::CommonModel::Notification& n) override;
    void OnSelectionChanged(const common::CommonModel::DataRecord& record) override;
    using SequenceModelObserver::OnModelChanged;
    void OnModelChanged(const SequenceModelPtr& oldModel, const SequenceModelPtr& newModel) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The one entry of every drag over the clip area (installed on the viewport).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The steps of OnDataChanged, one per kind of data that changed.
    void OnSequenceChanged(const common::CommonModel::Notification& n);
    void OnVisualObjectChanged(const common::CommonModel::Notification& n);
    void OnAudioObjectChanged(const common::CommonModel::Notification& n);
    void OnTransitionChanged(const common::CommonModel::Notification& n);
    void DragEnter(QDragEnterEvent* event);
    void DragMove(QDragMoveEvent* event);
    void Drop(QDropEvent* event);
    void DropInstances(QDropEvent* event);
    void DropMedia(QDropEvent* event, bool useTrimmer);
    void DropEffects(QDropEvent* event, const QString& format);
    void Drop3DEffect(QDropEvent* event, bool preset);
    void DropTransition(QDropEvent* event, bool visual);
    void DropMovedTransition(QDropEvent* event);
    void InsertEdit(const QPointF& scenePoint, int frame, int length, bool alt);
    // markersHidden: both markers were hidden by this same step and nothing showed them since, so
    // the overlay is not told again what it already holds.
    int SnapObjectEdge(bool startEdge, int frame, int start, int end, int& snapped, bool resizing,
                       bool markersHidden);

    struct TimelineGpxView_Impl;
    std::unique_ptr<TimelineGpxView_Impl> m_d;
};

} // namespace oxel::ui::sequence
