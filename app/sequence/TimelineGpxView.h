#pragma once
// The clip area of the editor sequence's timeline: one half of the sequence, the video tracks with
// their visual clips (view type 100) or the audio tracks with their audio clips (101), with the
// transitions of that half. Every item comes and goes through the model's notifications; the view
// never reads the whole sequence itself. Selections go to the model and the marks come back from
// it. The view asks its thumbnail manager for the previews of the clips it shows.

#include <sequence/SequenceModel.h>
#include <sequence/SequenceTools.h>

#include <common/AbstractTimelineGpxView.h>
#include <common/OxelDocument.h>

#include <kcore/KtID.h>
#include <project/AbstractSequenceObject.h>
#include <project/SequenceTracks.h>
#include <project/Transition.h>

#include <boost/noncopyable.hpp>

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <memory>

namespace oxel::ui::sequence {

class AudioObjGpxItem;
class SequenceTrackObjGpxItem;
class ThumbnailManager;
class VisualObjGpxItem;

class TimelineGpxView : public common::AbstractTimelineGpxView,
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
    virtual void BeginResize(SequenceTrackObjGpxItem* item, int handleKind);
    virtual void BeginTrimPreview();
    virtual void PreviewStartTrim(int delta);
    virtual void PreviewEndTrim(int delta);
    virtual void CommitResizeStart();
    virtual void CommitResizeEnd();
    virtual void EndResizePreview();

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
    void paintEvent(QPaintEvent* event) override;

private:
    struct TimelineGpxView_Impl;
    std::unique_ptr<TimelineGpxView_Impl> m_d;
};

} // namespace oxel::ui::sequence
