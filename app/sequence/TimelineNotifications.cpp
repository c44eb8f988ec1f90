// The clip view's following of the model: the rows, clips and transitions that come and go with
// the sequence's notifications, each change of a field brought to the item that shows it, and the
// model's selection marked on the items.

#include <sequence/TimelineGpxView.h>
#include <sequence/TimelineGpxViewPrivate.h>

#include <sequence/ObjectGpxItems.h>
#include <sequence/ThumbnailManager.h>
#include <sequence/TrackGpxItems.h>
#include <sequence/TransitionGpxItem.h>

#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/SequenceMetaTypes.h>

#include <project/AbstractPlugin.h>
#include <project/MediaAsset.h>

#include <QGraphicsScene>

#include <cstdlib>
#include <utility>

namespace oxel::ui::sequence {

namespace {

using kcore::KtID;
using project::SequenceObjectPtr;

// A QGraphicsItem deletes its children with it, so a track row takes along any clip or transition
// item still parented to it. The maps hold plain pointers, so an entry has to be taken out before
// its item comes here.
template <typename Item> void DeleteItem(Item* item) {
    if (item->scene())
        item->scene()->removeItem(item);
    delete item;
}

} // namespace

// Builds the item for one clip and hangs it on the row of the clip's track. A clip whose track has
// no row here gets no item, and the later handlers cope with that by testing their map lookups for
// null.
void TimelineGpxView::TimelineGpxView_Impl::InsertClip(const SequenceObjectPtr& clip) {
    const SequenceModelPtr model = Model();
    QGraphicsItem* row = RowOf(model->GetTrack(clip->ParentTrackID()));
    if (!row)
        return;
    SequenceTrackObjGpxItem* item = nullptr;
    if (clip->Type() == project::ObjectType_Visual) {
        auto* visual =
            new VisualObjGpxItem(std::static_pointer_cast<project::VisualObject>(clip), model, view, row);
        // The map entry is the only way back from a clip's id to its item: the change, removal and
        // selection handlers all look it up here.
        visualObjectItems.insert(clip->ID(), visual);
        visual->CreateHandles();
        visual->RefreshAll();
        // The first argument depends on the cause: 0 for a new clip or a changed asset or pixel
        // aspect ratio, 1 for a moved instance start, 2 for a moved end.
        thumbnailManager->RequestThumbnails(0, clip, FrameRate());
        item = visual;
    } else {
        auto* audio =
            new AudioObjGpxItem(std::static_pointer_cast<project::AudioObject>(clip), model, view, row);
        audioObjectItems.insert(clip->ID(), audio);
        audio->CreateHandles();
        audio->RefreshAll();
        item = audio;
    }
    item->SetRowHeight(SequenceTools::TrackRowHeight(model));
    // The clip must have its asset by now, since the type is read at once. Media assets get an
    // online state and a place among the pending previews, image assets only the online state, and
    // other types neither.
    const project::AssetPtr asset = item->Asset();
    const bool visual = clip->Type() == project::ObjectType_Visual;
    if (asset->Type() == project::AssetType::MediaAsset) {
        item->SetOnline(!asset->IsOffline());
        (visual ? pendingVisualPreviews : pendingAudioPreviews).insert(clip->ID());
    } else if (asset->Type() == project::AssetType::ImageAsset) {
        item->SetOnline(!asset->IsOffline());
    }
    (visual ? visualObjectsChanged : audioObjectsChanged) = true;
}

// Creates or re-places the item of a transition, then sets its start frame from the clips it is
// attached to. With insert true a missing item is made; with insert false, used when the
// attachment changes, only an existing item is moved. A transition attached to no clip the model
// can find is left alone.
void TimelineGpxView::TimelineGpxView_Impl::PlaceTransition(const project::TransitionPtr& transition,
                                                            bool insert) {
    const SequenceModelPtr model = Model();
    const SequenceObjectPtr from =
        transition->FromObject().IsNull() ? nullptr : model->GetSequenceObject(transition->FromObject());
    const SequenceObjectPtr to =
        transition->ToObject().IsNull() ? nullptr : model->GetSequenceObject(transition->ToObject());
    if (!from && !to)
        return;
    // Both clips present means the transition spans the cut between them. With only the outgoing
    // clip it lies at that clip's end, and with only the incoming clip at that clip's start.
    const int mode = from && to ? TransitionGpxItem::Between
                     : from     ? TransitionGpxItem::AtEnd
                                : TransitionGpxItem::AtStart;
    // The row is that of the outgoing clip, except at a clip's start, where only the incoming clip
    // exists.
    QGraphicsItem* row =
        RowOf(model->GetTrack((mode == TransitionGpxItem::AtStart ? to : from)->ParentTrackID()));
    if (!row)
        return;
    // An insertion for a transition that already has an item falls into the second branch, so it
    // reuses the item and the map never loses track of one.
    TransitionGpxItem* item = transitionItems.value(transition->ID(), nullptr);
    if (insert && !item) {
        const int rowType = IsVideo()   ? common::DataTypeVisualObject
                            : IsAudio() ? common::DataTypeAudioObject
                                        : common::DataTypeNone;
        item = new TransitionGpxItem(transition, model, mode, view, rowType, row);
        transitionItems.insert(transition->ID(), item);
    } else if (item) {
        item->setParentItem(row);
        item->SetPlacement(mode);
    } else {
        return;
    }
    // End frames are exclusive. With the outgoing clip ending at 100, a transition of length 10 at
    // its end starts at 100 - 10 = 90. One between two clips with a relative start of -5 starts at
    // 95, so the relative start is counted from the cut.
    switch (mode) {
    case TransitionGpxItem::AtStart:
        item->SetStartFrame(to->StartFrame());
        break;
    case TransitionGpxItem::AtEnd:
        item->SetStartFrame(from->EndFrame() - transition->Length());
        break;
    default:
        item->SetStartFrame(from->EndFrame() + transition->RelativeStartFrame());
        break;
    }
    // The title is set on insertion only and stays as it is through a change of attachment. A
    // transition without a plugin gets an empty title.
    if (insert) {
        const project::AbstractPluginPtr plugin = transition->Plugin();
        item->SetTitle(plugin ? QString::fromStdWString(plugin->Name()) : QString());
    }
    // The handles are made before UpdateTransitionHandles runs, because that method skips a handle
    // that is null and would leave its visibility and anchor unset.
    item->CreateHandles();
    item->RefreshAll();
    item->SetRowHeight(SequenceTools::TrackRowHeight(model));
    UpdateTransitionHandles(transition, from, to);
}

// Brings the transitions at both ends of a clip back to the right frame after the clip or one of
// the transitions has changed. It works only on items that exist and neither creates them nor
// changes their row or placement mode.
void TimelineGpxView::TimelineGpxView_Impl::PlaceTransitionItems(const SequenceObjectPtr& object) {
    const SequenceModelPtr model = Model();
    if (const project::TransitionPtr in = object->IncomingTransition()) {
        if (TransitionGpxItem* item = transitionItems.value(in->ID(), nullptr)) {
            // With no clip before it, the transition starts where this clip starts. Otherwise its
            // start is measured from the end of the preceding clip, the same sum PlaceTransition
            // uses.
            if (in->FromObject().IsNull()) {
                item->SetStartFrame(object->StartFrame());
                UpdateTransitionHandles(in, nullptr, object);
            } else {
                const SequenceObjectPtr from = model->GetSequenceObject(in->FromObject());
                item->SetStartFrame(from->EndFrame() + in->RelativeStartFrame());
                UpdateTransitionHandles(in, from, object);
            }
            // The length field is refreshed even if only the position moved, so the item is
            // brought up to date after its new start frame is set.
            item->RefreshField(common::DataFieldTransitionLength);
        }
    }
    if (const project::TransitionPtr out = object->OutgoingTransition()) {
        if (TransitionGpxItem* item = transitionItems.value(out->ID(), nullptr)) {
            // The mirror case: a transition that leads to no other clip is counted back from this
            // clip's end, so an end of 100 and a length of 10 give 90.
            if (out->ToObject().IsNull()) {
                item->SetStartFrame(object->EndFrame() - out->Length());
                UpdateTransitionHandles(out, object, nullptr);
            } else {
                const SequenceObjectPtr to = model->GetSequenceObject(out->ToObject());
                item->SetStartFrame(object->EndFrame() + out->RelativeStartFrame());
                UpdateTransitionHandles(out, object, to);
            }
            item->RefreshField(common::DataFieldTransitionLength);
        }
    }
}

// Decides whether the trim handles of a transition show and on which side they are anchored. The
// start handle is judged inside the outgoing clip and the end handle inside the incoming one, each
// against the clip's other transition or its far edge. A neighbouring transition's facing handle
// is adjusted too, so one call can change two other items.
void TimelineGpxView::TimelineGpxView_Impl::UpdateTransitionHandles(const project::TransitionPtr& t,
                                                                    const SequenceObjectPtr& from,
                                                                    const SequenceObjectPtr& to) {
    using Handle = common::TrackObjectHandleItem;
    TransitionGpxItem* item = transitionItems.value(t->ID(), nullptr);
    if (!item)
        return;
    Handle* start = item->StartHandle();
    Handle* end = item->EndHandle();
    // Without an outgoing clip the start handle is left exactly as it was.
    if (from && start) {
        start->setVisible(true);
        if (const project::TransitionPtr previous = from->IncomingTransition()) {
            TransitionGpxItem* other = transitionItems.value(previous->ID(), nullptr);
            Handle* otherEnd = other ? other->EndHandle() : nullptr;
            // An earlier call may have hidden this handle when the two transitions met, so it is
            // shown again before the test below decides anew.
            if (otherEnd)
                otherEnd->setVisible(true);
            // Where the earlier transition stops inside the outgoing clip. For a clip from 100 to
            // 150 and an earlier transition of length 20 with relative start -10, that is 100 + 20
            // - 10 = 110.
            const int previousEnd = from->StartFrame() + previous->Length() + previous->RelativeStartFrame();
            const int thisStart =
                to ? from->EndFrame() + t->RelativeStartFrame() : from->EndFrame() - t->Length();
            // The two transitions touch when these frames agree: in the clip from 100 to 150, a
            // relative start of -40 puts this one at 150 - 40 = 110, right where the earlier one
            // stops. The two handles then fall on the same frame and get opposite anchors instead
            // of both being centred.
            if (previousEnd == thisStart) {
                // A transition that covers just the last frame of the clip, starting at 149 when
                // the clip ends at 150, shows no start handle.
                start->setVisible(thisStart != from->EndFrame() - 1);
                start->SetAnchor(Handle::AnchorRight);
                if (otherEnd) {
                    // Likewise the earlier transition hides its end handle when it covers only the
                    // clip's first frame.
                    otherEnd->setVisible(previousEnd != from->StartFrame() + 1);
                    otherEnd->SetAnchor(Handle::AnchorLeft);
                }
            } else {
                start->SetAnchor(Handle::AnchorCentre);
                if (otherEnd)
                    otherEnd->SetAnchor(Handle::AnchorCentre);
            }
        } else {
            // The span is the part of the outgoing clip that this transition covers. A start
            // before the cut is negative, hence the absolute value: -30 covers 30 frames, which in
            // a clip 30 frames long reaches its very beginning.
            const int span = to ? std::abs(t->RelativeStartFrame()) : t->Length();
            if (from->Length() == span) {
                // When the whole clip is a single frame there is nothing left to trim, so the
                // handle is hidden.
                start->setVisible(span != 1);
                start->SetAnchor(Handle::AnchorRight);
            } else {
                start->SetAnchor(Handle::AnchorCentre);
            }
        }
    }
    // The same reasoning turned round for the incoming clip, which is compared with the transition
    // at its own end.
    if (to && end) {
        end->setVisible(true);
        if (const project::TransitionPtr next = to->OutgoingTransition()) {
            TransitionGpxItem* other = transitionItems.value(next->ID(), nullptr);
            Handle* otherStart = other ? other->StartHandle() : nullptr;
            if (otherStart)
                otherStart->setVisible(true);
            // The next transition starts a full length before the clip's end if it leads nowhere,
            // otherwise at its relative start from the cut. For a clip from 200 to 260 and a
            // closing transition of length 15 this is 245.
            const int nextStart = next->ToObject().IsNull() ? to->EndFrame() - next->Length()
                                                            : to->EndFrame() + next->RelativeStartFrame();
            // In that clip, a transition of length 50 with relative start -5 stops at 200 + 50 - 5
            // = 245, so the two meet. Without an outgoing clip the length alone is counted from
            // the clip's start.
            const int thisEnd = from ? to->StartFrame() + t->Length() + t->RelativeStartFrame()
                                     : to->StartFrame() + t->Length();
            if (nextStart == thisEnd) {
                // Hidden when this transition covers only the first frame of the incoming clip;
                // the next one's start handle is hidden when that transition covers only the last.
                end->setVisible(thisEnd != to->StartFrame() + 1);
                end->SetAnchor(Handle::AnchorLeft);
                if (otherStart) {
                    otherStart->setVisible(nextStart != to->EndFrame() - 1);
                    otherStart->SetAnchor(Handle::AnchorRight);
                }
            } else {
                end->SetAnchor(Handle::AnchorCentre);
                if (otherStart)
                    otherStart->SetAnchor(Handle::AnchorCentre);
            }
        } else {
            // The frames that lie after the cut: a length of 20 with relative start -8 leaves 12.
            // If the clip is just 12 frames long, the transition reaches its end and the handle is
            // anchored to the left.
            const int span = t->Length() + t->RelativeStartFrame();
            if (to->Length() == span) {
                end->setVisible(span != 1);
                end->SetAnchor(Handle::AnchorLeft);
            } else {
                end->SetAnchor(Handle::AnchorCentre);
            }
        }
    }
}

// Moves the items of a clip's transitions to another row along with the clip. Only the parent
// changes, not the start frame; a missing transition or one without an item is skipped.
void TimelineGpxView::TimelineGpxView_Impl::ReparentTransitionItems(const SequenceObjectPtr& object,
                                                                    QGraphicsItem* parent) {
    for (const project::TransitionPtr& transition :
         {object->IncomingTransition(), object->OutgoingTransition()})
        if (transition)
            if (TransitionGpxItem* item = transitionItems.value(transition->ID(), nullptr))
                item->setParentItem(parent);
}

// Only the observed model is exchanged here; the item maps are not touched.
void TimelineGpxView::OnModelChanged(const SequenceModelPtr&, const SequenceModelPtr& newModel) {
    m_d->observedModel = newModel;
}

// Adds what the model has just inserted. The object is looked up by the notification's id, so the
// model must already hold it when this runs.
void TimelineGpxView::OnInserted(const common::CommonModel::Notification& n) {
    const SequenceModelPtr model = m_d->Model();
    switch (n.type) {
    case common::DataTypeVideoTrack: {
        auto* row = new VideoTrackGpxItem(
            std::static_pointer_cast<project::VideoTrack>(model->GetTrack(n.id)), model);
        row->setParentItem(RootItem());
        // The row enters its map before the rebuild, and on removal it leaves the map before the
        // rebuild, so the rows are laid out from the map as it will stay.
        m_d->videoTrackItems.insert(n.id, row);
        RebuildTrackRows();
        break;
    }
    case common::DataTypeAudioTrack: {
        auto* row = new AudioTrackGpxItem(
            std::static_pointer_cast<project::AudioTrack>(model->GetTrack(n.id)), model);
        row->setParentItem(RootItem());
        m_d->audioTrackItems.insert(n.id, row);
        RebuildTrackRows();
        break;
    }
    case common::DataTypeVisualObject:
    case common::DataTypeAudioObject:
        m_d->InsertClip(model->GetSequenceObject(n.id));
        break;
    case common::DataTypeTransition: {
        const project::TransitionPtr transition = model->GetTransition(n.id);
        const project::AbstractPluginPtr plugin = transition->Plugin();
        // A transition without a plugin gets -1, which matches neither kind, so it is not filtered
        // out here; whether it gets an item then depends on PlaceTransition finding a row.
        const int kind = plugin ? int(plugin->Type()) : -1;
        if ((kind == project::AbstractPlugin::TypeVideoTransition && m_d->IsAudio()) ||
            (kind == project::AbstractPlugin::TypeAudioTransition && m_d->IsVideo()))
            break;
        m_d->PlaceTransition(transition, true);
        break;
    }
    // An effect has no item of its own in these maps, so its arrival is shown by repainting what
    // it belongs to.
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        m_d->RepaintParentOf(model->GetEffect(n.id));
        break;
    default:
        break;
    }
}

// Lets go of a handle the auto-scroll item is still following when that handle is about to be
// deleted with the given item. It must run before DeleteItem, or the scroll item would be left
// pointing at a destroyed handle.
void TimelineGpxView::TimelineGpxView_Impl::ReleaseGrabbedHandleOf(QGraphicsItem* item) {
    common::AutoScrollItem* scroll = view->ScrollItem();
    common::TrackObjectHandleItem* handle = scroll ? scroll->Target() : nullptr;
    if (!handle)
        return;
    QGraphicsItem* owner = handle->Owner();
    // Three ways the handle can go: the item owns it, the item is its ancestor, or the item is an
    // ancestor of its owner, as when a whole row is removed. The first needs its own test because
    // an item is not its own ancestor.
    if (owner != item && !item->isAncestorOf(handle) && !(owner && item->isAncestorOf(owner)))
        return;
    scroll->Abandon();
    // The trim that handle made ends with it, in both views.
    view->EndResize();
}

// Undoes OnInserted in a fixed order: the item is taken out of its map, whatever still refers to
// it is released, and only then is it deleted. Taking an id with no item yields null, so
// notifications about objects not shown here do nothing.
void TimelineGpxView::OnRemoved(const common::CommonModel::Notification& n) {
    switch (n.type) {
    case common::DataTypeVideoTrack:
        if (VideoTrackGpxItem* row = m_d->videoTrackItems.take(n.id)) {
            // Both releases work on the live row and so have to come before its deletion.
            m_d->ReleaseIndicatorsOf(row);
            m_d->ReleaseGrabbedHandleOf(row);
            DeleteItem(row);
            RebuildTrackRows();
        }
        break;
    case common::DataTypeAudioTrack:
        if (AudioTrackGpxItem* row = m_d->audioTrackItems.take(n.id)) {
            m_d->ReleaseIndicatorsOf(row);
            m_d->ReleaseGrabbedHandleOf(row);
            DeleteItem(row);
            RebuildTrackRows();
        }
        break;
    case common::DataTypeVisualObject:
        if (VisualObjGpxItem* item = m_d->visualObjectItems.take(n.id)) {
            m_d->ReleaseGrabbedHandleOf(item);
            DeleteItem(item);
            // The id is dropped from the pending previews too, so that no preview stays queued for
            // a clip without an item.
            m_d->pendingVisualPreviews.remove(n.id);
            m_d->visualObjectsChanged = true;
            m_d->thumbnailManager->ForgetClip(n.id);
        }
        break;
    case common::DataTypeAudioObject:
        if (AudioObjGpxItem* item = m_d->audioObjectItems.take(n.id)) {
            m_d->ReleaseGrabbedHandleOf(item);
            DeleteItem(item);
            m_d->pendingAudioPreviews.remove(n.id);
            m_d->audioObjectsChanged = true;
            m_d->thumbnailManager->ForgetClip(n.id);
        }
        break;
    case common::DataTypeTransition:
        if (TransitionGpxItem* item = m_d->transitionItems.take(n.id)) {
            m_d->ReleaseGrabbedHandleOf(item);
            DeleteItem(item);
        }
        break;
    case common::DataTypeVisualEffect:
    case common::DataTypeAudioEffect:
        // The effect is read from the notification itself, not looked up by id as on insertion, so
        // this does not depend on the model still holding it.
        m_d->RepaintParentOf(n.value.value<project::EffectInstancePtr>());
        break;
    default:
        break;
    }
}

// Routes a field change by the type of the object. Clips, transitions and the sequence have
// handlers of their own; a track needs only the choice below.
void TimelineGpxView::OnDataChanged(const common::CommonModel::Notification& n) {
    switch (n.type) {
    case common::DataTypeSequence:
        OnSequenceChanged(n);
        break;
    case common::DataTypeVideoTrack:
        // A new index shifts the order of the rows, so all are rebuilt; any other field concerns
        // one row alone.
        if (n.field == common::DataFieldVideoTrackIndex)
            RebuildTrackRows();
        else if (VideoTrackGpxItem* row = m_d->videoTrackItems.value(n.id, nullptr))
            row->RefreshField(n.field);
        break;
    case common::DataTypeAudioTrack:
        if (n.field == common::DataFieldAudioTrackIndex)
            RebuildTrackRows();
        else if (AudioTrackGpxItem* row = m_d->audioTrackItems.value(n.id, nullptr))
            row->RefreshField(n.field);
        break;
    case common::DataTypeVisualObject:
        OnVisualObjectChanged(n);
        break;
    case common::DataTypeAudioObject:
        OnAudioObjectChanged(n);
        break;
    case common::DataTypeTransition:
        OnTransitionChanged(n);
        break;
    default:
        break;
    }
}

void TimelineGpxView::OnSequenceChanged(const common::CommonModel::Notification& n) {
    const SequenceModelPtr model = m_d->Model();
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    // Inside a transaction the preview requests below are left out, while layout and repainting
    // still happen.
    const bool inTransaction = common::CommandProcessor::Instance().IsInTransaction();
    switch (n.field) {
    case common::DataFieldSequenceInPoint:
    case common::DataFieldSequenceOutPoint:
        // Both points are read again whichever of them changed, since the shading is set as one
        // range.
        SetShadedRange(sequence->InPoint(), sequence->OutPoint());
        scene()->update();
        break;
    case common::DataFieldSequenceFrameRate:
        SetFrameRate(sequence->Settings().FrameRate());
        // The const view keeps Qt's container from detaching, and so copying itself, during the
        // loop. The view's own frame rate is set first, before the items refresh.
        for (VisualObjGpxItem* item : std::as_const(m_d->visualObjectItems))
            item->RefreshField(common::DataFieldSequenceFrameRate);
        for (AudioObjGpxItem* item : std::as_const(m_d->audioObjectItems))
            item->RefreshField(common::DataFieldSequenceFrameRate);
        break;
    case common::DataFieldSequenceTimeFormat:
        SetDisplayTimeFormat(sequence->TimelineTimeFormat());
        break;
    case common::DataFieldSequenceSnapMode:
        viewport()->update();
        break;
    case common::DataFieldSequencePreviewSize:
        RebuildTrackRows();
        // After the rebuild a video view is centred on the bottom of the scene and any other on
        // its top.
        centerOn(0, m_d->IsVideo() ? sceneRect().bottom() : sceneRect().top());
        if (!inTransaction) {
            if (m_d->IsVideo())
                RequestVisibleFilmStrips(2);
            else
                RequestVisibleWaveForms(2);
        }
        break;
    case common::DataFieldSequencePreviewMode:
        scene()->update();
        if (!inTransaction) {
            if (m_d->IsVideo()) {
                RequestAllThumbnails();
                RequestVisibleFilmStrips(2);
            } else {
                RequestVisibleWaveForms(2);
            }
        }
        break;
    case common::DataFieldSequenceToolMode:
        // Dragging and item interaction are switched off first, and each tool then turns on just
        // what it needs. With interaction off, mouse events do not reach the items, which is how
        // the hand and slice tools stay clear of the clips; an unlisted tool keeps both off.
        setDragMode(QGraphicsView::NoDrag);
        setInteractive(false);
        switch (model->ToolMode()) {
        case common::SequenceToolSelection:
            viewport()->unsetCursor();
            setInteractive(true);
            break;
        case common::SequenceToolHand:
            setDragMode(QGraphicsView::ScrollHandDrag);
            break;
        case common::SequenceToolSlice:
            viewport()->setCursor(Qt::CrossCursor);
            break;
        default:
            break;
        }
        break;
    default:
        // The thumbnail workers rest while playback runs and go on when it stops.
        if (n.field == common::DataFieldPlaybackStarting)
            m_d->thumbnailManager->PauseWorkers();
        else if (n.field == common::DataFieldPlaybackStopped)
            m_d->thumbnailManager->ResumeWorkers();
        break;
    }
}

// Sorts the changes of a visual clip by what they make stale: its pictures, its row, its extent or
// just one displayed field. A clip without an item here needs none of this.
void TimelineGpxView::OnVisualObjectChanged(const common::CommonModel::Notification& n) {
    const SequenceModelPtr model = m_d->Model();
    VisualObjGpxItem* item = m_d->visualObjectItems.value(n.id, nullptr);
    switch (n.field) {
    // A moved instance start asks for new thumbnails and a new film strip, and returns without
    // refreshing the item's fields.
    case common::DataFieldVisualObjectInstanceStart:
        if (item) {
            m_d->thumbnailManager->RequestThumbnails(1, item->Object(), m_d->FrameRate());
            RequestClipFilmStrip(item);
        }
        return;
    case common::DataFieldVisualObjectTrack: {
        const SequenceObjectPtr clip = model->GetSequenceObject(n.id);
        QGraphicsItem* row = m_d->RowOf(model->GetTrack(clip->ParentTrackID()));
        if (row && item) {
            // The clip and the transitions at its ends change rows together; otherwise the
            // transitions would stay behind on the old track.
            item->setParentItem(row);
            m_d->ReparentTransitionItems(clip, row);
            m_d->visualObjectsChanged = true;
        }
        return;
    }
    case common::DataFieldVisualObjectStart:
    case common::DataFieldVisualObjectEnd:
    case common::DataFieldAsset:
    case common::DataFieldMediaPixelAspectRatio:
    case common::DataFieldImagePixelAspectRatio:
        if (!item)
            return;
        if (n.field == common::DataFieldVisualObjectEnd)
            m_d->thumbnailManager->RequestThumbnails(2, item->Object(), m_d->FrameRate());
        if (n.field == common::DataFieldAsset || n.field == common::DataFieldMediaPixelAspectRatio ||
            n.field == common::DataFieldImagePixelAspectRatio) {
            // A different asset or pixel aspect ratio affects every picture of the clip, so
            // thumbnails are requested as for a new clip, together with the film strip.
            m_d->thumbnailManager->RequestThumbnails(0, item->Object(), m_d->FrameRate());
            RequestClipFilmStrip(item);
        }
        if (n.field == common::DataFieldVisualObjectStart || n.field == common::DataFieldVisualObjectEnd) {
            m_d->visualObjectsChanged = true;
            // A clip with a new extent waits for a preview again, but only if it shows a media
            // asset, the same condition InsertClip applies.
            if (item->Asset()->Type() == project::AssetType::MediaAsset)
                m_d->pendingVisualPreviews.insert(n.id);
        }
        item->RefreshField(n.field);
        return;
    default:
        if (item)
            item->RefreshField(n.field);
        return;
    }
}

// The audio counterpart, with a wave form in place of thumbnails and film strips.
void TimelineGpxView::OnAudioObjectChanged(const common::CommonModel::Notification& n) {
    const SequenceModelPtr model = m_d->Model();
    AudioObjGpxItem* item = m_d->audioObjectItems.value(n.id, nullptr);
    switch (n.field) {
    case common::DataFieldAudioObjectTrack: {
        const SequenceObjectPtr clip = model->GetSequenceObject(n.id);
        QGraphicsItem* row = m_d->RowOf(model->GetTrack(clip->ParentTrackID()));
        if (row && item) {
            item->setParentItem(row);
            m_d->ReparentTransitionItems(clip, row);
        }
        return;
    }
    case common::DataFieldAudioObjectStart:
    case common::DataFieldAudioObjectEnd:
    case common::DataFieldAsset:
        if (!item)
            return;
        // The item takes the new value first, for a moved edge as well as a new asset, and only
        // then is a wave form requested or the clip marked as pending.
        item->RefreshField(n.field);
        if (n.field == common::DataFieldAsset) {
            RequestClipWaveForm(item);
        } else {
            m_d->audioObjectsChanged = true;
            if (item->Asset()->Type() == project::AssetType::MediaAsset)
                m_d->pendingAudioPreviews.insert(n.id);
        }
        return;
    default:
        if (item)
            item->RefreshField(n.field);
        return;
    }
}

// A new attachment can change the row and the placement mode, so it goes through PlaceTransition.
// Any other field leaves the attachment alone and needs only new positions and a refresh.
void TimelineGpxView::OnTransitionChanged(const common::CommonModel::Notification& n) {
    const SequenceModelPtr model = m_d->Model();
    const project::TransitionPtr transition = model->GetTransition(n.id);
    if (n.field == common::DataFieldTransitionAttachment) {
        if (m_d->transitionItems.contains(n.id))
            m_d->PlaceTransition(transition, false);
        return;
    }
    TransitionGpxItem* item = m_d->transitionItems.value(n.id, nullptr);
    if (!item)
        return;
    // One clip is enough to reposition the transition: it is the outgoing transition of the first
    // clip if there is one, else the incoming transition of the second. If a transition at the end
    // of a clip ending at 100 grows from 10 to 16, its start moves from 90 to 84.
    const KtID& owner =
        !transition->FromObject().IsNull() ? transition->FromObject() : transition->ToObject();
    if (!owner.IsNull())
        m_d->PlaceTransitionItems(model->GetSequenceObject(owner));
    item->RefreshField(n.field);
    return;
}

// Treats the record as the whole selection: all marks are cleared first, then set again for the
// listed ids. Ids without an item here are passed over, and a type absent from the record yields
// an empty list.
void TimelineGpxView::OnSelectionChanged(const common::CommonModel::DataRecord& record) {
    ClearModelSelection();
    for (const KtID& id : record.selection.value(common::DataTypeVisualObject))
        if (VisualObjGpxItem* item = m_d->visualObjectItems.value(id, nullptr))
            item->SetSelectedInModel(true);
    for (const KtID& id : record.selection.value(common::DataTypeAudioObject))
        if (AudioObjGpxItem* item = m_d->audioObjectItems.value(id, nullptr))
            item->SetSelectedInModel(true);
    for (const KtID& id : record.selection.value(common::DataTypeTransition))
        if (TransitionGpxItem* item = m_d->transitionItems.value(id, nullptr))
            item->SetSelectedInModel(true);
}

} // namespace oxel::ui::sequence
