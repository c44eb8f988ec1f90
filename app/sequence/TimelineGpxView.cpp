#include <sequence/TimelineGpxView.h>
#include <sequence/TimelineGpxViewPrivate.h>

#include <sequence/DataCommands.h>
#include <sequence/ObjectCommands.h>
#include <sequence/ObjectGpxItems.h>
#include <sequence/SequenceMimeTypes.h>
#include <sequence/ThumbnailManager.h>
#include <sequence/TrackGpxItems.h>
#include <sequence/TransitionGpxItem.h>

#include <common/timeline/Snapping.h>
#include <common/timeline/TimelineConversions.h>
#include <kit/ModalRunners.h>
#include <kit/Theme.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/DragMimeType.h>
#include <model/KtIDMetaType.h>
#include <model/SequenceMetaTypes.h>

#include <project/AbstractPlugin.h>
#include <project/AssetList.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QGraphicsScene>
#include <QHash>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace oxel::ui::sequence {

namespace {

using common::DataType;
using kcore::KtID;
using project::SequenceObjectPtr;

} // namespace

// --- construction --------------------------------------------------------------------------------

TimelineGpxView::TimelineGpxView(int viewType, const common::OxelDocumentPtr& document, QWidget* parent)
    : AbstractTimelineGpxView(viewType, Margins | RubberBandSelection, parent),
      m_d(std::make_unique<TimelineGpxView_Impl>()) {
    m_d->view = this;
    m_d->document = document;
    m_d->thumbnailManager = std::make_shared<ThumbnailManager>(document, m_d.get());
    if (viewType == VideoView)
        setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    else if (viewType == AudioView)
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    connect(&common::CommandProcessor::Instance(), &common::CommandProcessor::SignalTransactionEnd, this,
            &TimelineGpxView::SlotTransactionEnd);
    viewport()->installEventFilter(this);
    SetRootItem(nullptr);
}

TimelineGpxView::~TimelineGpxView() {
    // The workers end before anything they report to goes; the bars before the scene and its rows.
    m_d->thumbnailManager.reset();
    m_d->DeleteAllIndicators();
    m_d.reset();
}

void TimelineGpxView::SetPartnerView(TimelineGpxView* partner) {
    m_d->partnerView = partner;
}

TimelineGpxView* TimelineGpxView::PartnerView() const {
    return m_d->partnerView;
}

ThumbnailManager& TimelineGpxView::Thumbnails() const {
    return *m_d->thumbnailManager;
}

// --- selection and queries -----------------------------------------------------------------------

bool TimelineGpxView::IsSelectableObject(QGraphicsItem* item) const {
    if (!item)
        return false;
    const int type = item->type();
    return (m_d->IsVideo() && type == VisualObjGpxItem::ItemType) ||
           (m_d->IsAudio() && type == AudioObjGpxItem::ItemType) || type == TransitionGpxItem::ItemType;
}

void TimelineGpxView::ApplySelection(const QList<KtID>& ids, int selectionFlags) {
    if (const SequenceModelPtr model = m_d->Model())
        SequenceTools::SelectByIds(model, ids, selectionFlags);
}

bool TimelineGpxView::IsDragActive() const {
    return m_d->dragState != kNoDrag;
}

project::SequenceTrackPtr TimelineGpxView::TrackAt(const QPointF& scenePoint) const {
    if (!scene() || (!m_d->IsVideo() && !m_d->IsAudio()))
        return nullptr;
    for (QGraphicsItem* item : scene()->items(scenePoint)) {
        if (item->type() == VideoTrackGpxItem::ItemType && m_d->IsVideo())
            return static_cast<VideoTrackGpxItem*>(item)->Data();
        if (item->type() == AudioTrackGpxItem::ItemType && m_d->IsAudio())
            return static_cast<AudioTrackGpxItem*>(item)->Data();
    }
    return nullptr;
}

namespace {

// The item of one of the kinds under the point; a handle stands for its owner.
QGraphicsItem* ItemOfKind(QGraphicsScene* scene, const QPointF& point, const QList<int>& types) {
    if (!scene)
        return nullptr;
    const QList<QGraphicsItem*> items = scene->items(point);
    for (int type : types)
        for (QGraphicsItem* item : items) {
            QGraphicsItem* candidate = item;
            if (item->type() == common::TrackObjectHandleItem::Type)
                candidate = static_cast<common::TrackObjectHandleItem*>(item)->Owner();
            if (candidate && candidate->type() == type)
                return candidate;
        }
    return nullptr;
}

} // namespace

SequenceObjectPtr TimelineGpxView::ObjectAt(const QPointF& scenePoint) const {
    QGraphicsItem* item =
        ItemOfKind(scene(), scenePoint, {VisualObjGpxItem::ItemType, AudioObjGpxItem::ItemType});
    return item ? static_cast<SequenceTrackObjGpxItem*>(static_cast<common::AbstractTrackObject*>(item))
                      ->Object()
                : nullptr;
}

project::TransitionPtr TimelineGpxView::TransitionAt(const QPointF& scenePoint) const {
    QGraphicsItem* item = ItemOfKind(scene(), scenePoint, {TransitionGpxItem::ItemType});
    return item ? static_cast<TransitionGpxItem*>(static_cast<common::AbstractTrackObject*>(item))->Data()
                : nullptr;
}

SequenceTools::Clips TimelineGpxView::SelectedObjects() const {
    const SequenceModelPtr model = m_d->Model();
    if (!model)
        return {};
    if (m_d->IsVideo())
        return SequenceTools::SelectedVisualObjects(model);
    if (m_d->IsAudio())
        return SequenceTools::SelectedAudioObjects(model);
    return {};
}

QRectF TimelineGpxView::TimelineGpxView_Impl::ClipSceneRect(const SequenceTrackObjGpxItem& item) const {
    const double width =
        common::FramesToPixels(item.Object()->Length(), common::kPixelsPerFrame) * RootScale();
    return QRectF(item.scenePos(), QSizeF(width, item.boundingRect().height()));
}

QRectF TimelineGpxView::ObjectSceneRect(const KtID& clip) const {
    const SequenceTrackObjGpxItem* item = nullptr;
    if (m_d->IsVideo())
        item = m_d->visualObjectItems.value(clip, nullptr);
    else if (m_d->IsAudio())
        item = m_d->audioObjectItems.value(clip, nullptr);
    return item ? m_d->ClipSceneRect(*item) : QRectF();
}

// --- snapping ------------------------------------------------------------------------------------

namespace {

// The flags of the far edge of a snapped clip, with the clips that start (or end) there.
int FarEdgeFlags(const project::EditorSequencePtr& sequence, const QList<SequenceObjectPtr>& hit, int farEdge,
                 int length, bool startsThere, QList<KtID>& ids, QVariantList& objects) {
    int flags = 0;
    for (const SequenceObjectPtr& clip : hit) {
        const int edge = startsThere ? clip->StartFrame() : clip->EndFrame();
        if (edge == farEdge && clip->Length() == length) {
            flags |= common::SnapSequenceObject;
            ids.append(clip->ID());
            objects.append(QVariant::fromValue(clip));
        }
    }
    if (farEdge == sequence->CurrentTimeIndicator())
        flags |= common::SnapCurrentTime;
    if (farEdge == sequence->InPoint())
        flags |= common::SnapInPoint;
    if (farEdge == sequence->OutPoint())
        flags |= common::SnapOutPoint;
    return flags;
}

// The searches of the drag step under way, if one is; none outside a step, where the sequence may
// change between two searches.
struct StepSearch {
    const project::EditorSequence* sequence;
    double unitsPerPixel;
    int position;
    int flags;
    int snapped;
    QList<SequenceObjectPtr> hit;
};
struct StepSearches {
    bool active = false;
    unsigned number = 0;
    // Kept between steps: a step's few searches reuse the room.
    std::vector<StepSearch> searches;
};

StepSearches& CurrentStep() {
    static StepSearches step;
    return step;
}

int FindSnapOfStep(const project::EditorSequencePtr& sequence, double unitsPerPixel, int position,
                   int& snapped, QList<SequenceObjectPtr>& hit) {
    StepSearches& step = CurrentStep();
    if (!step.active)
        return common::FindSequenceSnap(sequence, unitsPerPixel, position, snapped, hit);
    for (const StepSearch& search : step.searches)
        if (search.sequence == sequence.get() && search.unitsPerPixel == unitsPerPixel &&
            search.position == position) {
            // The search writes the frame only when it finds something.
            if (search.flags != 0)
                snapped = search.snapped;
            hit.append(search.hit);
            return search.flags;
        }
    StepSearch& search =
        step.searches.emplace_back(StepSearch{sequence.get(), unitsPerPixel, position, 0, snapped, {}});
    search.flags = common::FindSequenceSnap(sequence, unitsPerPixel, position, search.snapped, search.hit);
    if (search.flags != 0)
        snapped = search.snapped;
    hit.append(search.hit);
    return search.flags;
}

} // namespace

SnapSearchStep::SnapSearchStep() : m_outermost(!CurrentStep().active) {
    StepSearches& step = CurrentStep();
    if (!m_outermost)
        return;
    step.active = true;
    // Never 0, which means no step.
    if (++step.number == 0)
        step.number = 1;
}

unsigned SnapSearchStep::Current() {
    const StepSearches& step = CurrentStep();
    return step.active ? step.number : 0;
}

SnapSearchStep::~SnapSearchStep() {
    if (!m_outermost)
        return;
    StepSearches& step = CurrentStep();
    step.active = false;
    // Nothing of the sequence is held past the step.
    step.searches.clear();
}

int TimelineGpxView::SnapObjectStart(int frame, int start, int end, int& snapped, bool resizing) {
    return SnapObjectEdge(true, frame, start, end, snapped, resizing, false);
}

int TimelineGpxView::SnapObjectEnd(int frame, int start, int end, int& snapped, bool resizing) {
    return SnapObjectEdge(false, frame, start, end, snapped, resizing, false);
}

int TimelineGpxView::SnapObjectEdge(bool startEdge, int frame, int start, int end, int& snapped,
                                    bool resizing, bool markersHidden) {
    // The dragged edge's record and marker, and the far edge's.
    const auto record = [this](bool ofStart) -> SnapState& {
        return ofStart ? StartSnapFlags() : EndSnapFlags();
    };
    const auto show = [this](bool ofStart, int flags, int at) {
        if (ofStart)
            ShowStartSnap(flags, at);
        else
            ShowEndSnap(flags, at);
    };
    // A marker shown with no flags empties its record too.
    if (!markersHidden)
        show(!startEdge, 0, 0);
    const auto hide = [&] {
        if (!markersHidden)
            show(startEdge, 0, 0);
    };
    const project::EditorSequencePtr sequence = m_d->Model()->GetEditorSequence();
    if (sequence->TimelineSnapMode() == project::SnapMode_Off) {
        hide();
        return 0;
    }
    QList<SequenceObjectPtr> hit;
    const int flags = FindSnapOfStep(sequence, 1.0 / m_d->RootScale(), frame, snapped, hit);
    // A trimmed edge that would snap onto the clip's other edge does not snap.
    if (flags == 0 || (resizing && snapped == (startEdge ? end : start))) {
        hide();
        return 0;
    }
    // Emptied in place: a drag step that snaps again fills the lists the last one grew.
    SnapState& state = record(startEdge);
    state.flags = flags;
    state.frame = snapped;
    state.ids.clear();
    state.objects.clear();
    for (const SequenceObjectPtr& clip : hit) {
        state.ids.append(clip->ID());
        state.objects.append(QVariant::fromValue(clip));
    }
    show(startEdge, flags, snapped);
    if (flags & common::SnapSequenceObject) {
        const int farEdge = startEdge ? (resizing ? end : snapped + (end - start))
                                      : (resizing ? start : snapped - (end - start));
        const int length = !resizing ? end - start : startEdge ? end - snapped : snapped - start;
        SnapState far;
        far.frame = farEdge;
        far.flags = FarEdgeFlags(sequence, hit, farEdge, length, !startEdge, far.ids, far.objects);
        if (far.flags != 0) {
            const int farFlags = far.flags;
            record(!startEdge) = std::move(far);
            show(!startEdge, farFlags, farEdge);
        }
    }
    return flags;
}

// --- rows and previews ---------------------------------------------------------------------------

void TimelineGpxView::TimelineGpxView_Impl::ResizeHandles(const SequenceObjectPtr& clip, int height) {
    if (SequenceTrackObjGpxItem* item = ObjectItem(clip->ID())) {
        item->SetRowHeight(height);
        for (common::TrackObjectHandleItem* handle : {item->StartHandle(), item->EndHandle()})
            if (handle)
                handle->SetAnchor(common::TrackObjectHandleItem::AnchorCentre);
    }
    for (const project::TransitionPtr& transition : {clip->IncomingTransition(), clip->OutgoingTransition()})
        if (transition)
            if (TransitionGpxItem* item = transitionItems.value(transition->ID(), nullptr)) {
                item->UpdateGeometry();
                item->SetRowHeight(height);
            }
}

void TimelineGpxView::RebuildTrackRows() {
    const SequenceModelPtr model = m_d->Model();
    if (!model || !model->GetEditorSequence() || (!m_d->IsVideo() && !m_d->IsAudio()))
        return;
    const bool video = m_d->IsVideo();
    if (!m_d->proxyItem) {
        m_d->proxyItem =
            new ProxyTrackGpxItem(model, video ? common::DataTypeVideoTrack : common::DataTypeAudioTrack);
        m_d->proxyItem->setParentItem(RootItem());
    }
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    SetLength(sequence->Settings().FrameCount());
    const int height = SequenceTools::TrackRowHeight(model);
    QList<QGraphicsItem*> rows;
    const auto layout = [&](const project::SequenceTrackPtr& track, auto* row) {
        if (!row)
            return;
        row->RefreshField(common::DataFieldSequencePreviewSize);
        rows.append(row);
        track->Objects().ForEach([&](const SequenceObjectPtr& clip) { m_d->ResizeHandles(clip, height); });
    };
    if (video)
        for (const project::VideoTrackPtr& track : sequence->VideoTracks())
            layout(track, m_d->videoTrackItems.value(track->ID(), nullptr));
    else
        for (const project::AudioTrackPtr& track : sequence->AudioTracks())
            layout(track, m_d->audioTrackItems.value(track->ID(), nullptr));
    m_d->proxyItem->SizeChanged();
    rows.append(m_d->proxyItem);
    StackItems(rows, video ? StackUpwards : StackDownwards);
}

void TimelineGpxView::SetThumbnail(const KtID& clip, int kind, const QImage& image) {
    VisualObjGpxItem* item = m_d->visualObjectItems.value(clip, nullptr);
    if (!item)
        return;
    switch (kind) {
    case 0:
        item->SetStartThumbnail(QPixmap::fromImage(image));
        break;
    case 1:
        item->SetEndThumbnail(QPixmap::fromImage(image));
        break;
    case 2: {
        // A strip asked for before the clip's visible part changed is not squeezed into the new
        // one; the clip asks again for its present part.
        QRectF visible;
        int width = 0;
        int first = 0;
        int last = 0;
        if (!image.isNull() &&
            (!m_d->VisiblePart(*item, visible, width, first, last) || width != image.width())) {
            if (!item->FilmStripFits())
                item->SetFilmStrip(QPixmap());
            RequestClipFilmStrip(item);
            break;
        }
        item->SetFilmStrip(QPixmap::fromImage(image));
        break;
    }
    default:
        break;
    }
}

void TimelineGpxView::SetWaveForm(const KtID& clip, const QImage& image) {
    if (AudioObjGpxItem* item = m_d->audioObjectItems.value(clip, nullptr))
        item->SetWaveform(QPixmap::fromImage(image));
}

bool TimelineGpxView::TimelineGpxView_Impl::VisiblePart(const SequenceTrackObjGpxItem& item, QRectF& visible,
                                                        int& width, int& first, int& last) const {
    const QRectF clipRect = ClipSceneRect(item);
    visible = view->mapToScene(view->viewport()->rect()).boundingRect().intersected(clipRect);
    width = int(visible.width());
    if (width <= 0)
        return false;
    const SequenceObjectPtr& clip = item.Object();
    const QGraphicsItem* root = view->RootItem();
    const auto frameAt = [root](double sceneX) {
        return common::PixelsToFrames(int(root->mapFromScene(QPointF(sceneX, 0)).x()),
                                      common::kPixelsPerFrame);
    };
    first = std::max(frameAt(visible.left()), clip->StartFrame());
    last = std::min(frameAt(visible.right()), clip->EndFrame());
    // Only the frames the asset covers are drawn.
    const int drawable = item.AssetLength() > 0 ? item.ContentFrames() : clip->Length();
    if (first - clip->StartFrame() >= drawable)
        return false;
    last = std::min(last, clip->StartFrame() + drawable);
    const double remaining =
        common::FramesToPixels(clip->StartFrame() + drawable - first, common::kPixelsPerFrame) * RootScale();
    width = std::min(width, int(remaining));
    return width > 0;
}

bool TimelineGpxView::TimelineGpxView_Impl::IsPlaying() const {
    const std::shared_ptr<vimra::Vimra>& vimra = document ? document->GetVimra() : nullptr;
    return vimra && vimra->Playback() && vimra->Playback()->IsPlaying();
}

void TimelineGpxView::RequestClipWaveForm(AudioObjGpxItem* item) {
    const SequenceModelPtr model = m_d->Model();
    const project::EditorSequencePtr sequence = model ? model->GetEditorSequence() : nullptr;
    if (!item || !sequence)
        return;
    if (sequence->SequenceTrackPreviewSize() == project::SequencePreviewSize_None ||
        sequence->SequenceTrackPreviewMode() == project::SequencePreviewMode_None)
        return;
    QRectF visible;
    int width = 0;
    int first = 0;
    int last = 0;
    if (m_d->VisiblePart(*item, visible, width, first, last))
        m_d->thumbnailManager->RequestWaveForm(item->Object(), width, first, last, m_d->FrameRate());
    else
        item->SetWaveform(QPixmap());
}

void TimelineGpxView::RequestClipFilmStrip(VisualObjGpxItem* item) {
    const SequenceModelPtr model = m_d->Model();
    const project::EditorSequencePtr sequence = model ? model->GetEditorSequence() : nullptr;
    if (!item || !sequence)
        return;
    if (sequence->SequenceTrackPreviewSize() == project::SequencePreviewSize_None ||
        sequence->SequenceTrackPreviewMode() != project::SequencePreviewMode_Continuous)
        return;
    QRectF visible;
    int width = 0;
    int first = 0;
    int last = 0;
    if (m_d->VisiblePart(*item, visible, width, first, last)) {
        const QRectF clipRect = m_d->ClipSceneRect(*item);
        m_d->thumbnailManager->RequestFilmStrip(item->Object(), int(visible.left() - clipRect.left()),
                                                clipRect, width, first, last, m_d->FrameRate());
    } else {
        item->SetFilmStrip(QPixmap());
    }
}

void TimelineGpxView::RequestVisibleWaveForms(int keepImages) {
    const SequenceModelPtr model = m_d->Model();
    const project::EditorSequencePtr sequence = model ? model->GetEditorSequence() : nullptr;
    if (!sequence)
        return;
    if (sequence->SequenceTrackPreviewSize() == project::SequencePreviewSize_None ||
        sequence->SequenceTrackPreviewMode() == project::SequencePreviewMode_None || m_d->IsPlaying())
        return;
    m_d->thumbnailManager->ClearRequests();
    for (QGraphicsItem* item : items(viewport()->rect(), Qt::IntersectsItemBoundingRect)) {
        if (item->type() != AudioObjGpxItem::ItemType)
            continue;
        auto* clip = static_cast<AudioObjGpxItem*>(
            static_cast<SequenceTrackObjGpxItem*>(static_cast<common::AbstractTrackObject*>(item)));
        if (keepImages != 1)
            clip->SetWaveform(QPixmap());
        RequestClipWaveForm(clip);
    }
}

void TimelineGpxView::RequestVisibleFilmStrips(int keepImages) {
    const SequenceModelPtr model = m_d->Model();
    const project::EditorSequencePtr sequence = model ? model->GetEditorSequence() : nullptr;
    if (!sequence)
        return;
    if (sequence->SequenceTrackPreviewSize() == project::SequencePreviewSize_None ||
        sequence->SequenceTrackPreviewMode() != project::SequencePreviewMode_Continuous || m_d->IsPlaying())
        return;
    m_d->thumbnailManager->ClearRequests();
    for (QGraphicsItem* item : items(viewport()->rect(), Qt::IntersectsItemBoundingRect)) {
        if (item->type() != VisualObjGpxItem::ItemType)
            continue;
        auto* clip = static_cast<VisualObjGpxItem*>(
            static_cast<SequenceTrackObjGpxItem*>(static_cast<common::AbstractTrackObject*>(item)));
        if (keepImages != 1)
            clip->SetFilmStrip(QPixmap());
        RequestClipFilmStrip(clip);
    }
}

void TimelineGpxView::RequestAllThumbnails() {
    const SequenceModelPtr model = m_d->Model();
    const project::EditorSequencePtr sequence = model ? model->GetEditorSequence() : nullptr;
    if (!sequence)
        return;
    if (sequence->SequenceTrackPreviewSize() == project::SequencePreviewSize_None ||
        sequence->SequenceTrackPreviewMode() != project::SequencePreviewMode_StartAndEnd || m_d->IsPlaying())
        return;
    m_d->thumbnailManager->ClearRequests();
    for (VisualObjGpxItem* item : std::as_const(m_d->visualObjectItems))
        m_d->thumbnailManager->RequestThumbnails(0, item->Object(), m_d->FrameRate());
}

void TimelineGpxView::ClearPreviewRequests() {
    m_d->thumbnailManager->ClearRequests();
}

void TimelineGpxView::SetScaling(bool scaling) {
    m_d->scaling = scaling;
}

bool TimelineGpxView::IsScaling() const {
    return m_d->scaling;
}

bool TimelineGpxView::IsInstanceDropInvalid() const {
    return m_d->instanceDropInvalid;
}

// --- transaction end ----------------------------------------------------------------------------

void TimelineGpxView::TimelineGpxView_Impl::CalculateHandlePositions(const SequenceObjectPtr& clip) {
    using Handle = common::TrackObjectHandleItem;
    SequenceTrackObjGpxItem* item = ObjectItem(clip->ID());
    if (!item)
        return;
    Handle* start = item->StartHandle();
    Handle* end = item->EndHandle();
    for (Handle* handle : {start, end})
        if (handle)
            handle->setVisible(true);
    SequenceObjectPtr previous;
    SequenceObjectPtr next;
    SequenceTools::FindTouchingNeighbours(Model(), clip, previous, next);
    if (start)
        start->SetAnchor(previous ? Handle::AnchorRight : Handle::AnchorCentre);
    if (end)
        end->SetAnchor(next ? Handle::AnchorLeft : Handle::AnchorCentre);
    item->SetJoinedToNext(next != nullptr);
    if (clip->Length() == 1) {
        if (start && (previous || clip->StartFrame() == 0))
            start->setVisible(false);
        if (end && (next || clip->EndFrame() == Model()->GetEditorSequence()->Settings().FrameCount()))
            end->setVisible(false);
    }
    PlaceTransitionItems(clip);
}

void TimelineGpxView::SlotTransactionEnd() {
    const SequenceModelPtr model = m_d->Model();
    const project::EditorSequencePtr sequence = model ? model->GetEditorSequence() : nullptr;
    if (!sequence)
        return;
    const auto layOut = [&](const auto& tracks) {
        for (std::size_t i = 0; i < tracks.Count(); ++i)
            tracks[i]->Objects().ForEach(
                [&](const SequenceObjectPtr& clip) { m_d->CalculateHandlePositions(clip); });
    };
    if (m_d->visualObjectsChanged) {
        layOut(sequence->VideoTracks());
        m_d->visualObjectsChanged = false;
    }
    if (m_d->audioObjectsChanged) {
        layOut(sequence->AudioTracks());
        m_d->audioObjectsChanged = false;
    }
    if (!model->IsRefreshing()) {
        for (const KtID& id : std::as_const(m_d->pendingAudioPreviews))
            if (AudioObjGpxItem* item = m_d->audioObjectItems.value(id, nullptr))
                RequestClipWaveForm(item);
        for (const KtID& id : std::as_const(m_d->pendingVisualPreviews))
            if (VisualObjGpxItem* item = m_d->visualObjectItems.value(id, nullptr))
                RequestClipFilmStrip(item);
    }
    m_d->pendingAudioPreviews.clear();
    m_d->pendingVisualPreviews.clear();
}

// --- trimming -----------------------------------------------------------------------------------

void TimelineGpxView::SetResizeBounds(SequenceTrackObjGpxItem* item, int handleKind) {
    const SequenceModelPtr model = m_d->Model();
    if (!item || !model)
        return;
    int side = 0;
    if (handleKind == common::TrackObjectHandleItem::KindStart)
        side = SequenceTools::LeftEdge;
    else if (handleKind == common::TrackObjectHandleItem::KindEnd)
        side = SequenceTools::RightEdge;
    else
        return;
    const SequenceTools::Limits limits =
        SequenceTools::ObjectResizeLimits(model, side, SequenceTools::SelectedObjects(model));
    item->SetResizeRoom(limits.first, limits.second);
}

void TimelineGpxView::BeginResize() {
    for (TimelineGpxView* view : {this, m_d->partnerView})
        if (view)
            view->m_d->CreateResizeIndicators(view->SelectedObjects());
}

void TimelineGpxView::MoveResizeStart(int delta) {
    for (TimelineGpxView* view : {this, m_d->partnerView})
        if (view)
            view->m_d->UpdateResizeIndicators(view->SelectedObjects(), SequenceTools::LeftEdge, delta);
}

void TimelineGpxView::MoveResizeEnd(int delta) {
    for (TimelineGpxView* view : {this, m_d->partnerView})
        if (view)
            view->m_d->UpdateResizeIndicators(view->SelectedObjects(), SequenceTools::RightEdge, delta);
}

void TimelineGpxView::TimelineGpxView_Impl::CommitResize(int kind, int& largestInitialEnd,
                                                         int& largestNewEnd) {
    const SequenceModelPtr model = Model();
    if (objectIndicators.isEmpty() || !model)
        return;
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    for (const SequenceObjectPtr& clip : view->SelectedObjects()) {
        const Indicator* ghost = objectIndicators.value(clip->ID(), nullptr);
        if (!ghost)
            continue;
        if (kind == SequenceTools::LeftEdge) {
            const int delta = ghost->SourceStart() - ghost->StartFrame();
            if (delta == 0)
                continue;
            processor.Push(new ResizeObjectCmd(model, clip, ghost->StartFrame(), clip->EndFrame()));
            const auto assetType = clip->AssetType();
            if (assetType == project::AssetType::MediaAsset ||
                assetType == project::AssetType::CompositionAsset) {
                const bool visual = clip->Type() == project::ObjectType_Visual;
                processor.Push(new SetDataCmd(
                    model, visual ? common::DataTypeVisualObject : common::DataTypeAudioObject, clip->ID(),
                    visual ? common::DataFieldVisualObjectInstanceStart
                           : common::DataFieldAudioObjectInstanceStart,
                    clip->AssetInstanceStart() - delta));
            }
        } else {
            const int initial = ghost->SourceEnd();
            const int moved = ghost->StartFrame() + ghost->Length();
            if (moved == initial)
                continue;
            largestNewEnd = std::max(largestNewEnd, moved);
            largestInitialEnd = std::max(largestInitialEnd, initial);
            processor.Push(new ResizeObjectCmd(model, clip, clip->StartFrame(), moved));
        }
    }
}

void TimelineGpxView::ApplyStartResize() {
    common::ScopedTransaction transaction(QStringLiteral("Resize Visual Object Start"));
    int initialEnd = 0;
    int newEnd = 0;
    for (TimelineGpxView* view : {this, m_d->partnerView})
        if (view)
            view->m_d->CommitResize(SequenceTools::LeftEdge, initialEnd, newEnd);
}

void TimelineGpxView::ApplyEndResize() {
    const SequenceModelPtr model = m_d->Model();
    if (!model)
        return;
    common::ScopedTransaction transaction(QStringLiteral("Resize Visual Object End"));
    int initialEnd = 0;
    int newEnd = 0;
    for (TimelineGpxView* view : {this, m_d->partnerView})
        if (view)
            view->m_d->CommitResize(SequenceTools::RightEdge, initialEnd, newEnd);
    const project::AudioVideoSettings& settings = model->GetEditorSequence()->Settings();
    const int length = settings.FrameCount();
    const int minute = int(settings.FrameRate() * 60.0);
    if (initialEnd < newEnd && newEnd > length - minute)
        SequenceTools::ExtendSequence(model, length, true);
}

void TimelineGpxView::EndResize() {
    for (TimelineGpxView* view : {this, m_d->partnerView})
        if (view)
            view->m_d->DeleteObjectIndicators();
}

// --- painting ------------------------------------------------------------------------------------

void TimelineGpxView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    m_d->pressPos = pos;
    const SequenceModelPtr model = m_d->Model();
    const common::SequenceToolMode tool = model ? model->ToolMode() : common::SequenceToolSelection;
    if (tool == common::SequenceToolSelection) {
        m_d->pressedId = KtID();
        if (QGraphicsItem* item = itemAt(pos)) {
            const int type = item->type();
            if (type == TransitionGpxItem::ItemType || type == VisualObjGpxItem::ItemType ||
                type == AudioObjGpxItem::ItemType) {
                const QVariant id = item->data(common::kItemIdDataKey);
                if (id.canConvert<KtID>())
                    m_d->pressedId = id.value<KtID>();
            }
        }
    } else if (tool == common::SequenceToolSlice && event->button() == Qt::LeftButton && model &&
               model->GetEditorSequence()) {
        const QPointF scenePoint = mapToScene(pos);
        const int frame = common::SceneXToItemFrame(scenePoint, RootItem());
        const SequenceObjectPtr clip = ObjectAt(scenePoint);
        if (!clip)
            return;
        int snapped = -1;
        QList<SequenceObjectPtr> hit;
        const int flags =
            common::FindSequenceSnap(model->GetEditorSequence(), 1.0 / m_d->RootScale(), frame, snapped, hit);
        const int cut =
            flags == 0 || snapped == clip->StartFrame() || snapped == clip->EndFrame() ? frame : snapped;
        // The modifiers of the press, as the keyboard holds them now.
        if (QApplication::keyboardModifiers() & Qt::AltModifier) {
            common::ScopedTransaction transaction(tr("Slice All Objects"));
            SequenceTools::SliceAllObjects(model, cut);
        } else {
            common::ScopedTransaction transaction(tr("Slice Object"));
            SequenceTools::SliceObject(model, clip, cut);
        }
        return;
    }
    AbstractTimelineGpxView::mousePressEvent(event);
}

void TimelineGpxView::mouseReleaseEvent(QMouseEvent* event) {
    ShowStartSnap(0, 0);
    ShowEndSnap(0, 0);
    AbstractTimelineGpxView::mouseReleaseEvent(event);
}

void TimelineGpxView::mouseMoveEvent(QMouseEvent* event) {
    const SequenceModelPtr model = m_d->Model();
    const QPoint pos = event->position().toPoint();
    const bool band = RubberBand() && RubberBand()->isVisible();
    if (!model || !(event->buttons() & Qt::LeftButton) ||
        model->ToolMode() != common::SequenceToolSelection || band ||
        (pos - m_d->pressPos).manhattanLength() < QApplication::startDragDistance()) {
        AbstractTimelineGpxView::mouseMoveEvent(event);
        return;
    }
    QByteArray bytes;
    QString format;
    Qt::DropActions actions = Qt::MoveAction;
    if (TransitionGpxItem* item = m_d->transitionItems.value(m_d->pressedId, nullptr)) {
        const project::AbstractPluginPtr plugin = item->Data()->Plugin();
        const int kind = plugin ? int(plugin->Type()) : -1;
        if (kind == project::AbstractPlugin::TypeVideoTransition)
            format = common::DragMimeType(common::DragKind::VisualTransitionObject);
        else if (kind == project::AbstractPlugin::TypeAudioTransition)
            format = common::DragMimeType(common::DragKind::AudioTransitionObject);
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(SequenceTools::kTransferStreamVersion);
        SequenceTools::WriteTransitionReference(model, item->Data(), stream, SequenceTools::ByReference);
    } else {
        SequenceTrackObjGpxItem* pressed = m_d->ObjectItem(m_d->pressedId);
        if (!pressed) {
            AbstractTimelineGpxView::mouseMoveEvent(event);
            return;
        }
        SequenceTools::Clips clips = SequenceTools::SelectedObjects(model);
        if (clips.isEmpty()) {
            AbstractTimelineGpxView::mouseMoveEvent(event);
            return;
        }
        // The drop may land in either view, which places the clips from the same grab.
        const int grab = common::SceneXToItemFrame(mapToScene(m_d->pressPos), RootItem()) -
                         SequenceTools::EarliestStartFrame(clips);
        for (TimelineGpxView* view : {this, m_d->partnerView})
            if (view)
                view->m_d->move.grabOffset = grab;
        // The pressed clip leads the payload, selected or not.
        const SequenceObjectPtr lead = pressed->Object();
        clips.removeOne(lead);
        clips.prepend(lead);
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(SequenceTools::kTransferStreamVersion);
        SequenceTools::WriteSequenceObjects(model, clips, stream, SequenceTools::ByReference);
        format = SequenceObjectMimeType();
        actions = Qt::MoveAction | Qt::CopyAction;
    }
    auto* mime = new QMimeData;
    if (!format.isEmpty())
        mime->setData(format, bytes);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    m_d->dragState = 11;
    // The drop may remove or recreate any item: nothing is held across the drag.
    common::ExecDrag(*drag, actions, Qt::MoveAction);
    m_d->pressedId = KtID();
    m_d->dragState = kNoDrag;
    for (TimelineGpxView* view : {this, m_d->partnerView})
        if (view) {
            view->m_d->draggedTransition.reset();
            view->StopAutoScroll();
        }
    ShowStartSnap(0, 0);
    ShowEndSnap(0, 0);
}

void TimelineGpxView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        if (const SequenceObjectPtr clip = ObjectAt(mapToScene(event->position().toPoint())))
            emit SignalObjectDoubleClicked(clip->ID());
    // The plain handling: the base's press logic must not run a second time.
    QGraphicsView::mouseDoubleClickEvent(event);
}

void TimelineGpxView::paintEvent(QPaintEvent* event) {
    AbstractTimelineGpxView::paintEvent(event);
    QPainter painter(viewport());
    painter.setPen(common::BorderGreyPen());
    painter.drawLine(0, 0, 0, height());
}

} // namespace oxel::ui::sequence
