#pragma once
// The private part of the timeline clip view, shared by the files that implement the view: its
// items by identifier, the drag feedback (the bars that show where a drop would land) and the state
// of a drag of clips. Only the view's own sources include this.

#include <sequence/ObjectGpxItems.h>
#include <sequence/ThumbnailManager.h>
#include <sequence/TimelineGpxView.h>
#include <sequence/TrackGpxItems.h>
#include <sequence/TransitionGpxItem.h>

#include <common/timeline/DropIndicatorGpxItem.h>

#include <project/AbstractAsset.h>

#include <QHash>
#include <QList>
#include <QPoint>
#include <QSet>

namespace oxel::ui::sequence {

// What the view is showing of a drag over it.
enum TimelineDragState : int {
    kNoDrag = 10,
    kAssetsPlaced = 11,
    kInstancesPlaced = 12,
    kTargetShown = 14,
};

// The clips of one view's kind in a drag of clips, and how the drag has moved them.
struct InstanceMoveState {
    struct Entry {
        project::SequenceObjectPtr clip;
        int trackOffset = 0; // from the anchor's track
    };
    enum TrackMode : int { AnchorHere = 0, AnchorInPartner = 1, AnchorOfOtherKind = 2 };

    QList<Entry> movedObjects;
    int firstStart = 0;
    int lastEnd = 0;
    int span = 0;
    // Frames between the pointer and the first start when the drag began; kept by Reset.
    int grabOffset = 0;
    int trackMode = AnchorHere;
    int anchorIndex = 0;
    int lowestAnchorIndex = 0;
    int timeDirection = 0;  // 1 later, 2 earlier
    int trackDirection = 0; // 1 up on the screen, 2 down
    int trackShift = 0;

    void Init(const SequenceModelPtr& model, const SequenceTools::Clips& clips, int viewType, int side);
    void Reset();
    bool Moved() const { return timeDirection != 0 || trackDirection != 0 || trackShift != 0; }
};

struct TimelineGpxView::TimelineGpxView_Impl : ThumbnailManager::Owner {
    using KtID = kcore::KtID;
    using SequenceObjectPtr = project::SequenceObjectPtr;
    using Indicator = common::DropIndicatorGpxItem;

    ~TimelineGpxView_Impl() override;

    TimelineGpxView* view = nullptr;
    common::OxelDocumentPtr document;
    SequenceModelPtr observedModel;

    QHash<KtID, VideoTrackGpxItem*> videoTrackItems;
    QHash<KtID, AudioTrackGpxItem*> audioTrackItems;
    QHash<KtID, VisualObjGpxItem*> visualObjectItems;
    QHash<KtID, AudioObjGpxItem*> audioObjectItems;
    QHash<KtID, TransitionGpxItem*> transitionItems;
    QSet<KtID> pendingAudioPreviews;
    QSet<KtID> pendingVisualPreviews;
    ProxyTrackGpxItem* proxyItem = nullptr;
    KtID mirrorTrackId;
    // The row TrackItemAt found last, and for which drag step and scene point: the partner view of a
    // step asks this view the same question.
    struct RowHit {
        unsigned step = 0;
        QPointF point;
        QGraphicsItem* row = nullptr;
    };
    mutable RowHit lastRowHit;
    int dragEntered = 1;
    TimelineGpxView* partnerView = nullptr;
    std::shared_ptr<ThumbnailManager> thumbnailManager;
    int dragState = kNoDrag;
    QPoint pressPos;
    KtID pressedId;
    bool visualObjectsChanged = false;
    bool audioObjectsChanged = false;
    bool scaling = false;
    bool instanceDropInvalid = false;

    // The drag feedback. The view owns every bar; a bar is in the scene only while it hangs on a
    // row, and leaves a row before the row is deleted.
    QList<project::AssetPtr> draggedAssets;
    QHash<KtID, Indicator*> assetIndicators;
    // The bars of the dragged assets in their order, made with them: each drag step lays them out.
    QList<Indicator*> draggedBars;
    int draggedLength = 0;
    Indicator* singleIndicator = nullptr;
    QHash<KtID, Indicator*> objectIndicators;
    Indicator* effectIndicator = nullptr;
    Indicator* transitionIndicator = nullptr;
    project::TransitionPtr draggedTransition;
    InstanceMoveState move;

    int ViewType() const override { return view->ViewType(); }
    project::EditorSequencePtr EditorSequence() const override {
        const SequenceModelPtr model = Model();
        return model ? model->GetEditorSequence() : nullptr;
    }
    void SetThumbnail(const KtID& clip, int type, const QImage& image) override {
        view->SetThumbnail(clip, type, image);
    }
    void SetWaveForm(const KtID& clip, const QImage& image) override { view->SetWaveForm(clip, image); }

    // The observed model, typed once when it is set: every drag step asks for it many times.
    const SequenceModelPtr& Model() const { return observedModel; }
    bool IsVideo() const { return view->ViewType() == VideoView; }
    bool IsAudio() const { return view->ViewType() == AudioView; }
    double FrameRate() const { return Model()->GetEditorSequence()->Settings().FrameRate(); }
    double RootScale() const {
        const QGraphicsItem* root = view->RootItem();
        return root ? root->sceneTransform().m11() : 1.0;
    }

    QGraphicsItem* RowOf(const project::SequenceTrackPtr& track) const {
        if (!track)
            return nullptr;
        if (track->Type() == project::TrackType_Video)
            return videoTrackItems.value(track->ID(), nullptr);
        return audioTrackItems.value(track->ID(), nullptr);
    }
    SequenceTrackObjGpxItem* ObjectItem(const KtID& id) const {
        if (VisualObjGpxItem* item = visualObjectItems.value(id, nullptr))
            return item;
        return audioObjectItems.value(id, nullptr);
    }

    void RepaintParentOf(const project::EffectInstancePtr& effect) const {
        if (!effect)
            return;
        if (SequenceTrackObjGpxItem* item = ObjectItem(effect->ParentID()))
            item->update();
    }

    void InsertClip(const SequenceObjectPtr& clip);
    void PlaceTransition(const project::TransitionPtr& transition, bool insert);
    void PlaceTransitionItems(const SequenceObjectPtr& object);
    void UpdateTransitionHandles(const project::TransitionPtr& transition, const SequenceObjectPtr& from,
                                 const SequenceObjectPtr& to);
    void ReparentTransitionItems(const SequenceObjectPtr& object, QGraphicsItem* parent);
    void CalculateHandlePositions(const SequenceObjectPtr& clip);
    void ResizeHandles(const SequenceObjectPtr& clip, int height);
    void CommitResize(int kind, int& largestInitialEnd, int& largestNewEnd);
    QRectF ClipSceneRect(const SequenceTrackObjGpxItem& item) const;
    // The visible part of the clip: its rectangle, width and frames; false when nothing is to draw.
    bool VisiblePart(const SequenceTrackObjGpxItem& item, QRectF& visible, int& width, int& first,
                     int& last) const;
    bool IsPlaying() const;

    // --- drag feedback (TimelineIndicators.cpp) ---
    // The kinds of this view: visual clip (1203) or audio clip (1204).
    int ClipKind() const;
    QList<project::SequenceTrackPtr> Tracks() const;
    // Hangs the bar on the row (into the scene), or takes it off whatever it hangs on.
    static void Hang(Indicator* indicator, QGraphicsItem* row);
    static void Unhang(Indicator* indicator);
    // Every bar that hangs on the row leaves it, so that deleting the row leaves no bar dangling.
    void ReleaseIndicatorsOf(QGraphicsItem* row);
    void DeleteAllIndicators();
    // A handle of the item held by the pointer lets go before the item is deleted.
    void ReleaseGrabbedHandleOf(QGraphicsItem* item);

    void CreateMoveIndicators();
    void HideMoveIndicators();
    void DeleteObjectIndicators();
    void ClearMoveIndicators();
    void CreateResizeIndicators(const SequenceTools::Clips& clips);
    void UpdateResizeIndicators(const SequenceTools::Clips& clips, int edge, int delta);
    int CreateAssetIndicators(bool useTrimmer);
    void HideAssetIndicators();
    void ClearAssetIndicators();
    void CreateSingleIndicator();
    void HideSingleIndicator();
    void CreateEffectIndicator();
    void ShowEffectIndicator(const SequenceObjectPtr& clip);
    void HideEffectIndicator();
    void CreateTransitionIndicator();
    void ShowTransitionIndicator(int kind, int& length, const KtID& moved, const SequenceObjectPtr& clip,
                                 const SequenceObjectPtr& next);
    void HideTransitionIndicator();
    void HideSnaps();

    QGraphicsItem* TrackItemAt(const QPointF& scenePoint) const;
    project::SequenceTrackPtr TrackOfItem(QGraphicsItem* row) const;
    QGraphicsItem* DropTrackItem(const QPointF& scenePoint, int side);
    int SnapDropStart(int frame, int first, int last, int span);
    project::SequenceTrackPtr TrackForIndicator(Indicator* indicator);
    void PlaceIndicatorOnTrack(int index, const SequenceObjectPtr& clip, int delta, Indicator* indicator);
};

// For its lifetime, the snap searches of one drag step: the two views of a step ask the same
// sequence the same questions and the step changes nothing in it, so a question asked again is
// answered from the first search. GUI thread only; one step at a time.
class SnapSearchStep {
public:
    SnapSearchStep();
    ~SnapSearchStep();
    SnapSearchStep(const SnapSearchStep&) = delete;
    SnapSearchStep& operator=(const SnapSearchStep&) = delete;

    // The step under way, numbered from 1; 0 outside a step.
    static unsigned Current();

private:
    // A step begun inside another is the same step.
    bool m_outermost;
};

} // namespace oxel::ui::sequence
