// The one entry of drag and drop on the clip area: which kind of payload a drag carries, the
// feedback of both views while it moves, and the drop of each kind as one undo step. Payloads come
// from outside (another process may have written them): every identifier is looked up without
// trusting it, and what this project does not hold is skipped or refuses the drag.

#include <sequence/TimelineGpxViewPrivate.h>

#include <sequence/AssetCommands.h>
#include <sequence/DataCommands.h>
#include <sequence/EffectCommands.h>
#include <sequence/LinkCommands.h>
#include <sequence/RelinkAgent.h>
#include <sequence/SequenceMimeTypes.h>
#include <sequence/SequenceTools.h>
#include <sequence/TransitionCommands.h>

#include <common/formats/EffectPresetFiles.h>
#include <common/timeline/TimelineConversions.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/DragMimeType.h>
#include <model/GuardedCall.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMakers.h>
#include <model/LayerMetaTypes.h>
#include <model/SequenceMetaTypes.h>
#include <model/SignalSlotController.h>
#include <model/UserPrompts.h>
#include <propertytree/DropManager.h>

#include <project/AbstractPlugin.h>
#include <project/AbstractPluginManager.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/EffectInstance.h>
#include <project/Project.h>
#include <pyrel/PyrelFactory.h>

#include <QDataStream>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>

namespace oxel::ui::sequence {

namespace {

using common::DragMimeType;
using kcore::KtID;
using project::SequenceObjectPtr;
namespace Kind = common::DragKind;

// Passed by DragEnter to StartAutoScroll as the zone in which a drag starts to scroll the view.
constexpr int kDragScrollZone = 10;

// The payload kinds in the order the formats are tried.
enum class Payload {
    None,
    SequenceObjects,
    MediaTree,
    MediaTrimmer,
    VisualEffect,
    VisualPreset,
    AudioEffect,
    AudioPreset,
    Effect3D,
    Preset3D,
    VisualTransition,
    AudioTransition,
    VisualTransitionObject,
    AudioTransitionObject,
};

// Sorts a drag by the formats it offers, without reading any data. DragEnter, DragMove and Drop
// each call it afresh on their own event, so no payload kind has to be remembered between events.
Payload PayloadOf(const QMimeData* mime) {
    if (!mime)
        return Payload::None;
    // Built once, on the first call. The order of this list decides, not the order of the
    // enumerators: a drag that offers both the media tree and the visual effect format counts as
    // MediaTree, and Preset3D is tried before Effect3D. A new payload kind needs a row here and a
    // case in FormatOf.
    static const QList<std::pair<QString, Payload>> formats = {
        {SequenceObjectMimeType(), Payload::SequenceObjects},
        {DragMimeType(Kind::MediaTree), Payload::MediaTree},
        {DragMimeType(Kind::MediaTrimmer), Payload::MediaTrimmer},
        {DragMimeType(Kind::VisualEffect), Payload::VisualEffect},
        {DragMimeType(Kind::VisualPreset), Payload::VisualPreset},
        {DragMimeType(Kind::AudioEffect), Payload::AudioEffect},
        {DragMimeType(Kind::AudioPreset), Payload::AudioPreset},
        {DragMimeType(Kind::Preset3D), Payload::Preset3D},
        {DragMimeType(Kind::Effect3D), Payload::Effect3D},
        {DragMimeType(Kind::VisualTransition), Payload::VisualTransition},
        {DragMimeType(Kind::AudioTransition), Payload::AudioTransition},
        {DragMimeType(Kind::VisualTransitionObject), Payload::VisualTransitionObject},
        {DragMimeType(Kind::AudioTransitionObject), Payload::AudioTransitionObject},
    };
    // The first match wins, so a source that offers several known formats always gets the same
    // answer.
    for (const auto& [format, payload] : formats)
        if (mime->hasFormat(format))
            return payload;
    return Payload::None;
}

// The reverse of PayloadOf. The handlers use it to fetch the data of a kind they have already
// recognised, so each pair here must match the row in PayloadOf; otherwise a drag would be
// accepted by one format and read by another. There is no default label, which lets the compiler
// warn when an enumerator is added without a case.
QString FormatOf(Payload payload) {
    switch (payload) {
    case Payload::SequenceObjects:
        return SequenceObjectMimeType();
    case Payload::MediaTree:
        return DragMimeType(Kind::MediaTree);
    case Payload::MediaTrimmer:
        return DragMimeType(Kind::MediaTrimmer);
    case Payload::VisualEffect:
        return DragMimeType(Kind::VisualEffect);
    case Payload::VisualPreset:
        return DragMimeType(Kind::VisualPreset);
    case Payload::AudioEffect:
        return DragMimeType(Kind::AudioEffect);
    case Payload::AudioPreset:
        return DragMimeType(Kind::AudioPreset);
    case Payload::Effect3D:
        return DragMimeType(Kind::Effect3D);
    case Payload::Preset3D:
        return DragMimeType(Kind::Preset3D);
    case Payload::VisualTransition:
        return DragMimeType(Kind::VisualTransition);
    case Payload::AudioTransition:
        return DragMimeType(Kind::AudioTransition);
    case Payload::VisualTransitionObject:
        return DragMimeType(Kind::VisualTransitionObject);
    case Payload::AudioTransitionObject:
        return DragMimeType(Kind::AudioTransitionObject);
    case Payload::None:
        break;
    }
    return QString();
}

// Covers the effects and presets that land on an existing clip. Effect3D and Preset3D are left out
// on purpose of the flow: they make a new clip and have their own branches in DragMove and Drop.
bool IsEffect(Payload p) {
    return p == Payload::VisualEffect || p == Payload::VisualPreset || p == Payload::AudioEffect ||
           p == Payload::AudioPreset;
}
// False means audio only when the caller already knows that the payload is an effect, as DragMove
// and DropEffects do.
bool IsVisualEffect(Payload p) {
    return p == Payload::VisualEffect || p == Payload::VisualPreset;
}
// True both for a new transition made from a plugin and for an existing one that is being moved;
// DragMove tells the two apart afterwards.
bool IsTransition(Payload p) {
    return p == Payload::VisualTransition || p == Payload::AudioTransition ||
           p == Payload::VisualTransitionObject || p == Payload::AudioTransitionObject;
}
bool IsVisualTransition(Payload p) {
    return p == Payload::VisualTransition || p == Payload::VisualTransitionObject;
}

// Must run before the first read from the stream, because QDataStream encodes many types
// differently from version to version and the reader has to use the version the data was written
// with. It returns the same stream, so the call can be chained.
QDataStream& Reading(QDataStream& stream) {
    stream.setVersion(SequenceTools::kTransferStreamVersion);
    return stream;
}

// Null for a text that is no identifier.
KtID ParseId(const QString& text) {
    // The constructor reports malformed text by throwing. Turning that into a null identifier here
    // lets callers handle bad drag data with a plain IsNull test instead of abandoning the whole
    // gesture through an exception.
    try {
        return KtID(text.toStdString());
    } catch (const std::exception&) {
        return KtID();
    }
}

// Gives null for every kind of mismatch: malformed text, no document or plugin manager, an unknown
// plugin, or one of another type. An audio effect's identifier inside a visual effect payload
// therefore yields null, and callers need only one test.
project::AbstractPluginPtr PluginOf(const common::OxelDocumentPtr& document, const QString& text,
                                    project::AbstractPlugin::PluginType type) {
    const KtID id = ParseId(text);
    const auto& plugins = document ? document->GetPluginManager() : nullptr;
    if (id.IsNull() || !plugins)
        return nullptr;
    project::AbstractPluginPtr plugin = plugins->PluginByID(id);
    return plugin && plugin->Type() == type ? plugin : nullptr;
}

} // namespace

// Catches the drag events of the viewport and sends each to its handler; other events and other
// objects go to the base class. The four drag types are consumed whatever the outcome. Whether a
// drag is taken is told through the accepted state of the event, not through the return value.
bool TimelineGpxView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != viewport() || (type != QEvent::DragEnter && type != QEvent::DragMove &&
                                  type != QEvent::DragLeave && type != QEvent::Drop))
        return AbstractTimelineGpxView::eventFilter(watched, event);
    const bool done = common::GuardedCall("Timeline drag and drop", [&] {
        // Without a sequence there is nothing to drop on. The return leaves only the lambda, so
        // the event still ends here, refused.
        if (!m_d->Model() || !m_d->Model()->GetEditorSequence()) {
            event->ignore();
            return;
        }
        switch (type) {
        case QEvent::DragEnter:
            DragEnter(static_cast<QDragEnterEvent*>(event));
            break;
        case QEvent::DragMove:
            DragMove(static_cast<QDragMoveEvent*>(event));
            break;
        case QEvent::DragLeave:
            // Nothing goes on scrolling a view the drag has left.
            StopAutoScroll();
            // Both views are cleared because the handlers put indicators into the partner too, and
            // the partner's own viewport receives no leave event for a drag that was over this
            // one.
            ClearDragFeedback();
            if (m_d->partnerView)
                m_d->partnerView->ClearDragFeedback();
            event->accept();
            break;
        // Only Drop can arrive here, since the test at the top lets no other type through.
        default:
            Drop(static_cast<QDropEvent*>(event));
            break;
        }
    });
    if (!done) {
        // The gesture is abandoned: nothing of it stays on screen.
        event->ignore();
        StopAutoScroll();
        ClearDragFeedback();
        if (m_d->partnerView) {
            m_d->partnerView->StopAutoScroll();
            m_d->partnerView->ClearDragFeedback();
        }
    }
    // True keeps the viewport from handling the same event a second time.
    return true;
}

// Prepares the indicators and the drag state that DragMove and Drop rely on. A case that takes the
// drag returns at once; a case that breaks out of the switch falls through to the common refusal
// at the end. Calls that take a trailing 0 or 1 get 0 for the view under the pointer and 1 for its
// partner.
void TimelineGpxView::DragEnter(QDragEnterEvent* event) {
    // Stays 1 until the first DragMove sets it back to 0.
    m_d->dragEntered = 1;
    const QMimeData* mime = event->mimeData();
    if (!mime) {
        event->ignore();
        return;
    }
    // Started before the payload is known, which is why the refusal at the end has to stop it
    // again.
    StartAutoScroll(ScrollModeScrollOnly, kDragScrollZone);
    TimelineGpxView* partner = m_d->partnerView;
    const SequenceModelPtr model = m_d->Model();
    const Payload payload = PayloadOf(mime);
    switch (payload) {
    case Payload::SequenceObjects: {
        QDataStream stream(mime->data(SequenceObjectMimeType()));
        Reading(stream);
        SequenceTools::Clips read;
        QList<int> tracks;
        QList<KtID> ids;
        QList<KtID> linked;
        SequenceTools::ReadSequenceObjects(model, stream, read, tracks, ids, linked);
        // Only clips on this sequence move: a record by value would be a stranger.
        SequenceTools::Clips clips;
        // Three conditions must hold: the identifier is on the sequence, the object stored under
        // it is the very same instance that was read, and its track exists. The pointer comparison
        // matters because a record may carry a known identifier and still be a separate copy;
        // moving that copy would not move the clip on the timeline.
        for (const SequenceObjectPtr& clip : read)
            if (model->ContainsObject(clip->ID()) && model->GetSequenceObject(clip->ID()) == clip &&
                model->GetTrack(clip->ParentTrackID()))
                clips.append(clip);
        if (clips.isEmpty())
            break;
        // Copied before either view begins its drag, so that both start from the same offset even
        // if BeginInstanceDrag changes the move state it comes from.
        const int grab = m_d->move.grabOffset;
        BeginInstanceDrag(clips, grab, 0);
        if (partner)
            partner->BeginInstanceDrag(clips, grab, 1);
        event->acceptProposedAction();
        return;
    }
    case Payload::MediaTree:
    case Payload::MediaTrimmer: {
        const bool trimmer = payload == Payload::MediaTrimmer;
        QList<project::AssetPtr> assets;
        SequenceTools::ReadDroppedAssets(model, mime->data(FormatOf(payload)), assets);
        // Old indicators go before the asset list is replaced, and the list is stored before new
        // ones are made: CreateAssetIndicators gets only the trimmer flag, so the assets must
        // already be in place.
        m_d->ClearAssetIndicators();
        m_d->draggedAssets = assets;
        // The drag is taken only if this view could make at least one indicator. The partner is
        // not set up until then, so a refused drag leaves nothing behind in it.
        if (!assets.isEmpty() && m_d->CreateAssetIndicators(trimmer) > 0) {
            if (partner) {
                partner->m_d->ClearAssetIndicators();
                partner->SetDraggedAssets(assets, trimmer);
            }
            event->acceptProposedAction();
            return;
        }
        m_d->ClearAssetIndicators();
        break;
    }
    case Payload::VisualEffect:
    case Payload::VisualPreset:
    case Payload::AudioEffect:
    case Payload::AudioPreset:
        // The payload is not read yet. An unknown plugin or a broken preset shows up only in
        // DropEffects, so accepting here says no more than that the kind of drag fits.
        m_d->CreateEffectIndicator();
        event->acceptProposedAction();
        return;
    case Payload::Effect3D:
    case Payload::Preset3D:
        PrepareSingleDrop();
        if (partner)
            partner->PrepareSingleDrop();
        event->acceptProposedAction();
        return;
    case Payload::VisualTransition:
    case Payload::AudioTransition:
        m_d->CreateTransitionIndicator();
        event->acceptProposedAction();
        return;
    case Payload::VisualTransitionObject:
    case Payload::AudioTransitionObject: {
        QDataStream stream(mime->data(FormatOf(payload)));
        Reading(stream);
        project::TransitionPtr transition;
        // A moved transition must already exist in this project. A failed read or an empty result
        // refuses the drag here, before any indicator is made.
        if (SequenceTools::ReadTransitionReference(model, stream, transition) != SequenceTools::TransferOk ||
            !transition)
            break;
        // Kept for the whole gesture: DragMove takes the length and the present clips from it, and
        // DropMovedTransition moves this object without reading the payload again.
        m_d->draggedTransition = transition;
        m_d->CreateTransitionIndicator();
        event->acceptProposedAction();
        return;
    }
    case Payload::None:
        break;
    }
    // The common way out for refused payloads. Qt sends no move or drop events for a drag whose
    // enter event was ignored, so the later handlers can count on this preparation having
    // succeeded.
    StopAutoScroll();
    event->ignore();
}

// Updates the feedback and tells the drag source whether a drop here would be taken. The drop
// handlers later read their targets from what is stored and shown here, so a change to a placement
// rule in this method changes the result of the drop as well.
void TimelineGpxView::DragMove(QDragMoveEvent* event) {
    m_d->dragEntered = 0;
    const QPoint viewPoint = event->position().toPoint();
    const QPointF scenePoint = mapToScene(viewPoint);
    const int frame = common::SceneXToItemFrame(scenePoint, RootItem());
    const QMimeData* mime = event->mimeData();
    const SequenceModelPtr model = m_d->Model();
    TimelineGpxView* partner = m_d->partnerView;
    // These three locals live until the method returns, so they span every placement call below,
    // in both views. Unnamed temporaries would be destroyed at the end of their own statement.
    const SnapPointBatch ownSnaps(this);
    const SnapPointBatch partnerSnaps(partner);
    const SnapSearchStep searches;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool alt = modifiers & Qt::AltModifier;
    // Neither the margins nor the last possible frame can take a drop. The feedback is hidden, not
    // cleared, because the gesture goes on: the indicators are created in DragEnter, which does
    // not run again while the pointer stays inside the viewport.
    if (!mime || IsInLeftMargin(scenePoint) || IsInRightMargin(scenePoint) ||
        frame == SequenceTools::MaximumSequenceFrame(model)) {
        HideDragFeedback();
        if (partner)
            partner->HideDragFeedback();
        StopAutoScroll();
        event->ignore();
        return;
    }
    const Payload payload = PayloadOf(mime);
    if (payload == Payload::SequenceObjects) {
        const QPoint global = viewport()->mapToGlobal(viewPoint);
        // This view must go first. It works out the track shift from the pointer, and the partner
        // is then given that shift, since the pointer is not over the partner's tracks.
        PlaceInstanceIndicators(scenePoint, global, 0, modifiers);
        if (partner)
            partner->PlaceInstanceIndicators(scenePoint, global, 1, modifiers, m_d->move.trackShift);
        // Alt forces a move. It has to be confirmed with accept(), because acceptProposedAction()
        // would put the proposed action back in place of the one just set. DropInstances later
        // chooses between copying and moving by this action.
        if (alt) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
        } else {
            event->acceptProposedAction();
        }
        return;
    }
    if (payload == Payload::MediaTree || payload == Payload::MediaTrimmer) {
        PlaceAssetIndicators(scenePoint, 0, modifiers);
        // With Alt only this view takes its part of the assets, so the partner's indicators are
        // reset. DropMedia applies the same rule; the two must agree or the drop would differ from
        // what was shown.
        if (alt) {
            if (partner)
                partner->ResetAssetIndicators();
            event->setDropAction(Qt::MoveAction);
            event->accept();
        } else {
            if (partner)
                partner->PlaceAssetIndicators(scenePoint, 1, modifiers);
            event->acceptProposedAction();
        }
        return;
    }
    if (IsEffect(payload)) {
        QGraphicsItem* item = itemAt(viewPoint);
        // Once shown, the indicator can itself be the topmost item under the pointer. It then
        // counts as the target already found; without this test the next move would find no clip,
        // hide the indicator, find the clip again and flicker.
        if (item && item->type() == common::DropIndicatorGpxItem::Type) {
            m_d->dragState = kTargetShown;
            event->acceptProposedAction();
            return;
        }
        // A handle on the edge of a clip stands for the clip it belongs to.
        if (item && item->type() == common::TrackObjectHandleItem::Type)
            item = static_cast<common::TrackObjectHandleItem*>(item)->Owner();
        const int wanted =
            IsVisualEffect(payload) ? int(VisualObjGpxItem::ItemType) : int(AudioObjGpxItem::ItemType);
        // The type test is what allows the static casts below, which check nothing at run time. It
        // also keeps visual effects off audio clips and the reverse.
        if (item && item->type() == wanted) {
            m_d->ShowEffectIndicator(
                static_cast<SequenceTrackObjGpxItem*>(static_cast<common::AbstractTrackObject*>(item))
                    ->Object());
            m_d->dragState = kTargetShown;
            event->acceptProposedAction();
            return;
        }
        m_d->dragState = kNoDrag;
        m_d->HideEffectIndicator();
        event->ignore();
        return;
    }
    if (IsTransition(payload)) {
        const int wanted =
            IsVisualTransition(payload) ? int(VisualObjGpxItem::ItemType) : int(AudioObjGpxItem::ItemType);
        SequenceTrackObjGpxItem* item = nullptr;
        // Walks through everything under the point from the top down and stops at the first clip
        // of the wanted kind. Unlike itemAt, this also finds a clip that lies beneath the
        // transition indicator.
        for (QGraphicsItem* candidate : scene()->items(scenePoint)) {
            QGraphicsItem* owner = candidate;
            if (candidate->type() == common::TrackObjectHandleItem::Type)
                owner = static_cast<common::TrackObjectHandleItem*>(candidate)->Owner();
            if (owner && owner->type() == wanted) {
                item =
                    static_cast<SequenceTrackObjGpxItem*>(static_cast<common::AbstractTrackObject*>(owner));
                break;
            }
        }
        const bool moving =
            payload == Payload::VisualTransitionObject || payload == Payload::AudioTransitionObject;
        // Used only for a moved transition, so that one remembered from an earlier gesture cannot
        // influence the placement of a new one.
        const project::TransitionPtr dragged = moving ? m_d->draggedTransition : nullptr;
        int kind = 0;
        int length = 0;
        SequenceObjectPtr first;
        SequenceObjectPtr second;
        if (item && (!moving || dragged)) {
            const SequenceObjectPtr clip = item->Object();
            // A moved transition keeps its length; a new one lasts about a second, cut down to
            // whole frames: 25 frames at a rate of 25, 29 at 29.97.
            length = dragged ? dragged->Length() : int(model->GetEditorSequence()->Settings().FrameRate());
            // Measured in viewport pixels, so the edge zones below stay equally wide on screen at
            // every zoom level. QRect::right() is the last pixel inside: a clip 100 pixels wide
            // from x = 200 has its right at 299, and a pointer at 292 gives fromLeft 92 and
            // fromRight 7.
            const QRect rect = mapFromScene(m_d->ClipSceneRect(*item)).boundingRect();
            const int fromLeft = viewPoint.x() - rect.left();
            const int fromRight = rect.right() - viewPoint.x();
            // The place held by the dragged transition counts as free, since moving it empties
            // that place.
            const auto own = [&dragged](const project::TransitionPtr& t) { return dragged && t == dragged; };
            SequenceObjectPtr previous;
            SequenceObjectPtr next;
            if (SequenceTools::FindTouchingNeighbours(model, clip, previous, next)) {
                // Within 10 pixels of a cut the transition goes between both clips. The
                // neighbour's facing side must be empty, while this clip's side may also hold the
                // dragged transition. The end of the clip is tried before its start, and first is
                // always the earlier clip of the pair.
                if (next && !next->IncomingTransition() &&
                    (!clip->OutgoingTransition() || own(clip->OutgoingTransition())) && fromRight < 10) {
                    kind = TransitionPlacementBetween;
                    first = clip;
                    second = next;
                } else if (previous && !previous->OutgoingTransition() &&
                           (!clip->IncomingTransition() || own(clip->IncomingTransition())) &&
                           fromLeft < 10) {
                    kind = TransitionPlacementBetween;
                    first = previous;
                    second = clip;
                }
            }
            // If no cut was hit, the transition goes on one edge of this clip alone, in a wider
            // zone of 20 pixels. This also serves clips without a touching neighbour. The start is
            // tried first: on a clip 30 pixels wide with the pointer 15 from the left, fromRight
            // is 14, both edges qualify, and Incoming is chosen.
            if (kind == 0) {
                if ((!clip->IncomingTransition() || (dragged && dragged->ToObject() == clip->ID())) &&
                    fromLeft < 20) {
                    kind = TransitionPlacementIncoming;
                    first = clip;
                } else if ((!clip->OutgoingTransition() ||
                            (dragged && dragged->FromObject() == clip->ID())) &&
                           fromRight < 20) {
                    kind = TransitionPlacementOutgoing;
                    first = clip;
                }
            }
        }
        // The indicator carries the decision to the drop: both transition handlers read the kind,
        // the two clips and the length back from it. For a transition on a single edge, second is
        // null.
        if (kind != 0)
            m_d->ShowTransitionIndicator(kind, length, dragged ? dragged->ID() : KtID(), first, second);
        // A length of zero is no target either; an indicator shown just above is hidden again.
        if (kind != 0 && length != 0) {
            m_d->dragState = kTargetShown;
            event->acceptProposedAction();
        } else {
            m_d->dragState = kNoDrag;
            m_d->HideTransitionIndicator();
            event->ignore();
        }
        return;
    }
    if (payload == Payload::Effect3D || payload == Payload::Preset3D) {
        // No clip is needed under the pointer, because the drop creates one. The move is accepted
        // whatever the placement gave; Drop3DEffect checks whether the bar is visible.
        PlaceSingleIndicator(scenePoint, 0);
        if (partner) {
            if (alt)
                partner->HideDragFeedback();
            else
                partner->PlaceSingleIndicator(scenePoint, 1);
        }
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

// Stops scrolling in both views and hands the event to the handler of its payload. Each handler
// decides itself whether to accept the event and tidies up its own feedback.
void TimelineGpxView::Drop(QDropEvent* event) {
    StopAutoScroll();
    if (m_d->partnerView)
        m_d->partnerView->StopAutoScroll();
    const Payload payload = PayloadOf(event->mimeData());
    switch (payload) {
    case Payload::SequenceObjects:
        DropInstances(event);
        return;
    case Payload::MediaTree:
    case Payload::MediaTrimmer:
        DropMedia(event, payload == Payload::MediaTrimmer);
        return;
    case Payload::VisualEffect:
    case Payload::VisualPreset:
    case Payload::AudioEffect:
    case Payload::AudioPreset:
        DropEffects(event, FormatOf(payload));
        return;
    case Payload::Effect3D:
    case Payload::Preset3D:
        Drop3DEffect(event, payload == Payload::Preset3D);
        return;
    case Payload::VisualTransition:
    case Payload::AudioTransition:
        DropTransition(event, payload == Payload::VisualTransition);
        return;
    case Payload::VisualTransitionObject:
    case Payload::AudioTransitionObject:
        DropMovedTransition(event);
        return;
    case Payload::None:
        break;
    }
    event->ignore();
}

// Copies or moves the dragged clips in both views. No positions are passed on: CopyInstances and
// MoveInstances get only the agent, the running end and the view's role, so the places come from
// the state that the last DragMove left behind.
void TimelineGpxView::DropInstances(QDropEvent* event) {
    TimelineGpxView* partner = m_d->partnerView;
    const auto clearBoth = [&] {
        ClearDragFeedback();
        if (partner)
            partner->ClearDragFeedback();
    };
    const SequenceModelPtr model = m_d->Model();
    // An invalid place in either view stops the whole drop, so linked picture and sound cannot be
    // separated by half of it being carried out.
    const bool invalid = IsInstanceDropInvalid() || (partner && partner->IsInstanceDropInvalid());
    const Qt::DropAction action = event->dropAction();
    // A move that ends where it began changes nothing and must not leave an entry in the undo
    // history, so it ends before a transaction opens. A copy may stay in place; it needs no
    // Moved().
    if (invalid || (action == Qt::MoveAction && !m_d->move.Moved()) ||
        (action != Qt::MoveAction && action != Qt::CopyAction)) {
        clearBoth();
        event->accept();
        return;
    }
    int maxEnd = 0;
    if (action == Qt::CopyAction) {
        common::ScopedTransaction transaction(tr("Copy Instance(s)"));
        SequenceTools::Clips copies;
        {
            // One agent serves both views, and Finish runs once, after both have added their
            // clips, so it sees picture and sound together. maxEnd is passed by reference through
            // both calls and ends up as the furthest end of either.
            RelinkAgent agent(model);
            CopyInstances(agent, copies, maxEnd, 0);
            if (partner)
                partner->CopyInstances(agent, copies, maxEnd, 1);
            agent.Finish();
        }
        SequenceTools::ExtendSequence(model, maxEnd, false);
        SequenceTools::SelectSequenceObjects(model, SequenceTools::PrimaryObjects(copies),
                                             common::DataTypeNone, KtID());
    } else {
        common::ScopedTransaction transaction(tr("Move Instance(s)"));
        // Taken before anything moves, so that the same clips can be selected again afterwards.
        const SequenceTools::Clips moved = SequenceTools::SelectedObjects(model);
        {
            RelinkAgent agent(model);
            MoveInstances(agent, maxEnd, 0);
            if (partner)
                partner->MoveInstances(agent, maxEnd, 1);
            agent.Finish();
        }
        SequenceTools::ExtendSequence(model, maxEnd, false);
        SequenceTools::SelectSequenceObjects(model, SequenceTools::PrimaryObjects(moved),
                                             common::DataTypeNone, KtID());
    }
    // Only now, because the edits above still needed the drag state.
    clearBoth();
    event->accept();
}

// Makes room for a drop by cutting at the start frame and pushing the later material back by the
// dropped length. With a clip from 80 to 160 and a drop of 50 frames at 100, the clip is cut at
// 100 and its second part then runs from 150 to 210. It opens no transaction itself; the caller
// must hold one.
void TimelineGpxView::InsertEdit(const QPointF& scenePoint, int frame, int length, bool alt) {
    const SequenceModelPtr model = m_d->Model();
    const project::SequenceTrackPtr track = DropTrack(scenePoint, 0);
    const project::SequenceTrackPtr other = alt ? nullptr : SequenceTools::PartnerTrack(model, track);
    // The start is snapped before the cut, so that the gap opens at the snapped frame and not at
    // the raw pointer frame.
    const int start = m_d->SnapDropStart(frame, 0, length, length);
    const int end = start + length;
    const auto occupied = [&](const project::SequenceTrackPtr& t) {
        return t && !t->Objects().FindInRange(start, end).IsEmpty();
    };
    // If the range is free on the tracks concerned, nothing is cut or shifted. With Alt the
    // partner track is not looked at, since nothing will land there. A missing track counts as
    // free.
    if (length > 0 && (occupied(track) || occupied(other))) {
        SequenceTools::SliceAllObjects(model, start);
        SequenceTools::OffsetAllTracks(model, length, start, 0);
    }
}

// Places the assets in this view and, without Alt, in the partner, links the pairs and selects the
// result. The event is accepted only if at least one clip came out of it.
void TimelineGpxView::DropMedia(QDropEvent* event, bool useTrimmer) {
    const SequenceModelPtr model = m_d->Model();
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    TimelineGpxView* partner = m_d->partnerView;
    const QPointF scenePoint = mapToScene(event->position().toPoint());
    const int frame = common::SceneXToItemFrame(scenePoint, RootItem());
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // A copy, so the loops below work on the same list even if the member changes in the meantime.
    const QList<project::AssetPtr> assets = m_d->draggedAssets;
    QHash<KtID, SequenceObjectPtr> mine;
    QHash<KtID, SequenceObjectPtr> theirs;
    SequenceTools::Clips selection;
    {
        common::ScopedTransaction transaction(tr("Drop Asset"));
        // Room must be made before the clips are placed; afterwards the cut would go through the
        // new clips as well.
        if (shift)
            InsertEdit(scenePoint, frame, m_d->draggedLength, alt);
        // Stays -1 unless the sequence settings are changed below; only then is an explicit length
        // handed to DropAssets.
        int length = -1;
        int maxEnd = 0;
        {
            RelinkAgent agent(model);
            if (SequenceTools::ShouldMatchSequenceToClip(sequence, assets) &&
                common::AskQuestion(
                    this,
                    tr("The Editor Sequence settings differ from this clip you are adding.\n\n"
                       "Do you want to change the Editor Sequence's settings to match the clip?"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes) {
                // The new settings can change how many frames the asset takes, so the length is
                // worked out after the match, not before.
                SequenceTools::MatchSequenceToClip(model, assets);
                int frames = 0;
                if (SequenceTools::DroppedClipLength(sequence, assets, useTrimmer, frames)) {
                    const int maximum = SequenceTools::MaximumSequenceFrame(model);
                    // Shortens the clip so that it ends at the last possible frame: dropped at 900
                    // with 200 frames and a maximum of 1000, it gets 100.
                    length = frame + frames > maximum ? maximum - frame : frames;
                }
            }
            DropAssets(agent, scenePoint, mine, useTrimmer, maxEnd, length, 0);
            if (!alt && partner) {
                partner->DropAssets(agent, scenePoint, theirs, useTrimmer, maxEnd, length, 1);
                // Pairs the two views' clips by the asset they came from. A link is made only if
                // both exist and both have a parent track.
                for (const project::AssetPtr& asset : assets) {
                    const SequenceObjectPtr here = mine.value(asset->ID());
                    const SequenceObjectPtr there = theirs.value(asset->ID());
                    if (here && there && !here->ParentTrackID().IsNull() && !there->ParentTrackID().IsNull())
                        common::CommandProcessor::Instance().Push(new LinkObjectCmd(model, here, there));
                }
            }
            agent.Finish();
        }
        SequenceTools::ExtendSequence(model, maxEnd, false);
        for (const project::AssetPtr& asset : assets)
            if (const SequenceObjectPtr clip = mine.value(asset->ID()))
                selection.append(clip);
        // An asset placed in both views is represented by this view's clip. The second pass adds
        // the assets that only the partner could place, so a drop that succeeded there alone still
        // counts and is selected.
        for (const project::AssetPtr& asset : assets)
            if (!mine.contains(asset->ID()))
                if (const SequenceObjectPtr clip = theirs.value(asset->ID()))
                    selection.append(clip);
        if (!selection.isEmpty())
            SequenceTools::SelectSequenceObjects(model, selection, ClipObjectType(selection.front()),
                                                 selection.front()->ID());
    }
    if (partner)
        partner->ClearDragFeedback();
    ClearDragFeedback();
    // Clips made in either view are a drop the user sees taken.
    if (!selection.isEmpty()) {
        event->acceptProposedAction();
        emit SignalDropAccepted();
    } else {
        event->ignore();
    }
}

// Builds the effects first, then finds the target clip, and opens a transaction only when both are
// there. A refused drop therefore leaves no undo step.
void TimelineGpxView::DropEffects(QDropEvent* event, const QString& format) {
    const SequenceModelPtr model = m_d->Model();
    const Payload payload = PayloadOf(event->mimeData());
    const bool visual = IsVisualEffect(payload);
    const bool preset = payload == Payload::VisualPreset || payload == Payload::AudioPreset;
    const auto& plugins = m_d->document->GetPluginManager();
    const project::AbstractPlugin::PluginType wanted =
        visual ? project::AbstractPlugin::TypeVideoEffect : project::AbstractPlugin::TypeAudioEffect;
    QList<project::EffectInstancePtr> instances;
    // One drag can carry several texts. Each is either a preset, which may yield many effects, or
    // a plugin identifier, which yields one at most. Unknown identifiers are passed over and the
    // others still go in.
    for (const QString& text : common::DropManager::ReadTextsPayload(event->mimeData()->data(format))) {
        if (preset) {
            QList<project::EffectInstancePtr> loaded;
            const int code = common::LoadEffectsPreset(
                text, plugins, visual ? common::PresetVisualEffects : common::PresetAudioEffects, loaded);
            common::ShowPresetError(this, code);
            instances += loaded;
        } else if (const project::AbstractPluginPtr plugin = PluginOf(m_d->document, text, wanted)) {
            if (const project::EffectInstancePtr instance = project::EffectInstance::Create(plugin))
                instances.append(instance);
        }
    }
    // Only effects of the target's kind go onto it, whatever a preset held.
    instances.erase(std::remove_if(instances.begin(), instances.end(),
                                   [wanted](const project::EffectInstancePtr& instance) {
                                       // An instance without a plugin is dropped as well, since
                                       // its kind cannot be told.
                                       const project::AbstractPluginPtr plugin =
                                           instance ? instance->Plugin() : nullptr;
                                       return !plugin || plugin->Type() != wanted;
                                   }),
                    instances.end());
    // The target is read after the presets' messages, which run their own event loops.
    const SequenceObjectPtr target =
        m_d->effectIndicator ? m_d->effectIndicator->data(0).value<SequenceObjectPtr>() : nullptr;
    SequenceTrackObjGpxItem* item = nullptr;
    // The clip may have disappeared while a message was open, so it is looked up again in the
    // model and among this view's items. The cast brings both branches to the common base type
    // that the conditional needs.
    if (target && model->ContainsObject(target->ID()))
        item =
            visual
                ? static_cast<SequenceTrackObjGpxItem*>(m_d->visualObjectItems.value(target->ID(), nullptr))
                : m_d->audioObjectItems.value(target->ID(), nullptr);
    // Only after the target has been read, because the indicator is what holds it.
    m_d->HideEffectIndicator();
    m_d->dragState = kNoDrag;
    if (!item || instances.isEmpty()) {
        event->ignore();
        return;
    }
    {
        common::ScopedTransaction transaction(preset ? tr("Drop Preset(s)") : tr("Drop 2D Effect(s)"));
        common::CommandProcessor& processor = common::CommandProcessor::Instance();
        // A drop on a selected clip applies to the whole selection. Each clip gets its own copies,
        // so that editing an effect on one clip does not change the others.
        if (item->IsSelectedInModel()) {
            for (const SequenceObjectPtr& clip : SelectedObjects())
                for (const project::EffectInstancePtr& instance : std::as_const(instances))
                    if (const project::EffectInstancePtr copy = project::EffectInstance::Copy(instance))
                        processor.Push(new InsertEffectCmd(model, clip, copy, int(clip->Effects().Count())));
        } else {
            // Count is read again for every command, so the effects are appended in payload order:
            // onto a clip with two effects, three new ones go to positions 2, 3 and 4.
            for (const project::EffectInstancePtr& instance : std::as_const(instances))
                processor.Push(new InsertEffectCmd(model, target, instance, int(target->Effects().Count())));
            SequenceTools::SelectByIds(model, {target->ID()}, 0);
        }
    }
    event->acceptProposedAction();
    emit SignalDropAccepted();
}

// Turns the effect into a clip: a new composition holding the effect layer and a camera is added
// to the project and then dropped like any other asset. Start and length come from the bar that
// DragMove placed.
void TimelineGpxView::Drop3DEffect(QDropEvent* event, bool preset) {
    const SequenceModelPtr model = m_d->Model();
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    const project::ProjectPtr project = model->GetProject();
    TimelineGpxView* partner = m_d->partnerView;
    const common::DropIndicatorGpxItem* bar = m_d->singleIndicator;
    const int maximum = SequenceTools::MaximumSequenceFrame(model);
    // Without a bar these fallbacks fail the test below, so a drop that showed no place is
    // refused.
    const int start = bar ? bar->StartFrame() : maximum;
    const int length = bar ? bar->Length() : 0;
    const QPointF scenePoint = mapToScene(event->position().toPoint());
    const int frame = common::SceneXToItemFrame(scenePoint, RootItem());
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const auto abandon = [&] {
        HideDragFeedback();
        if (partner)
            partner->HideDragFeedback();
        event->ignore();
    };
    if (!bar || !bar->isVisible() || start >= maximum || length <= 0 || !project) {
        abandon();
        return;
    }
    const QString text = common::DropManager::ReadTextPayload(
        event->mimeData()->data(FormatOf(preset ? Payload::Preset3D : Payload::Effect3D)));
    project::Effect3DLayerPtr layer;
    // A preset is loaded from its text and reports its errors to the user; otherwise the text is
    // the identifier of the effect kind. Either way a failure leaves layer null.
    if (preset) {
        const int code = common::Load3DEffectPreset(text, project->TextureImageCache(), layer);
        common::ShowPresetError(this, code);
    } else if (const KtID kind = ParseId(text); !kind.IsNull()) {
        layer = pyrel::PyrelFactory::Create(kind, project->TextureImageCache());
    }
    // Checked before the transaction opens, so a failed load leaves neither an undo step nor an
    // empty composition.
    if (!layer) {
        abandon();
        return;
    }
    project::CompositionAssetPtr shot;
    SequenceObjectPtr visual;
    {
        common::ScopedTransaction transaction(tr("Drop 3D Effect"));
        common::CommandProcessor& processor = common::CommandProcessor::Instance();
        // Frames inside the composition count from its own beginning, not from the place of the
        // clip on the timeline.
        layer->SetStartFrame(0);
        layer->SetEndFrame(length);
        // Created without a preset and then given the sequence's size, frame rate and pixel shape,
        // so that the new clip matches the sequence it is dropped into.
        shot = project::CompositionAsset::Create(layer->Name(), project::AudioVideoSettings::Preset_None,
                                                 length);
        const project::AudioVideoSettings& settings = sequence->Settings();
        shot->Settings().SetWidth(settings.Width());
        shot->Settings().SetHeight(settings.Height());
        shot->Settings().SetFrameRate(settings.FrameRate());
        shot->Settings().SetPixelAspectRatio(settings.PixelAspectRatio());
        // The composition must be inserted first, because the two layer commands refer to it by
        // its identifier.
        processor.Push(new InsertAssetCmd(model, shot));
        processor.Push(new InsertLayerCmd(model, layer, shot->ID(), 0));
        processor.Push(
            new InsertLayerCmd(model, common::CreateNewCameraLayer(shot, 17.72f, 100.0f), shot->ID(), 0));
        if (shift)
            InsertEdit(scenePoint, frame, length, alt);
        int maxEnd = 0;
        {
            RelinkAgent agent(model);
            // Fills visual with this view's clip and raises maxEnd. It stays null if nothing could
            // be placed, which is why the link and the selection below test it.
            DropSingleAsset(agent, scenePoint, shot, visual, maxEnd, 0);
            SequenceObjectPtr audio;
            if (!alt && partner) {
                partner->DropSingleAsset(agent, scenePoint, shot, audio, maxEnd, 1);
                if (visual && audio)
                    processor.Push(new LinkObjectCmd(model, visual, audio));
            }
            SequenceTools::ExtendSequence(model, maxEnd, false);
            agent.Finish();
        }
        if (visual)
            SequenceTools::SelectByIds(model, {visual->ID()}, 0);
    }
    HideDragFeedback();
    if (partner)
        partner->HideDragFeedback();
    event->acceptProposedAction();
    emit SignalDropAccepted();
    // Comes after the transaction's scope has closed, so whoever opens the composition finds it
    // with its layers and its clip in place.
    m_d->document->GetSignalSlotController()->EmitOpenComposition(shot->ID());
    m_d->document->CheckVideoMemory(shot->Settings().Width(), shot->Settings().Height(), true);
}

// Creates a new transition from the dragged plugin at the place the indicator shows. The geometry
// is not worked out again: kind, clips and length are those the last DragMove decided on.
void TimelineGpxView::DropTransition(QDropEvent* event, bool visual) {
    const SequenceModelPtr model = m_d->Model();
    common::DropIndicatorGpxItem* bar = m_d->transitionIndicator;
    const project::AbstractPluginPtr plugin = PluginOf(
        m_d->document,
        common::DropManager::ReadTextPayload(
            event->mimeData()->data(FormatOf(visual ? Payload::VisualTransition : Payload::AudioTransition))),
        visual ? project::AbstractPlugin::TypeVideoTransition : project::AbstractPlugin::TypeAudioTransition);
    // Slot 0 holds the placement kind, 1 the first clip and 2 the second, as shown by DragMove.
    // Without a bar the kind is 0, which the test below refuses.
    const int kind = bar ? bar->data(0).toInt() : 0;
    const SequenceObjectPtr first = bar ? bar->data(1).value<SequenceObjectPtr>() : nullptr;
    const SequenceObjectPtr second = bar ? bar->data(2).value<SequenceObjectPtr>() : nullptr;
    const int length = bar ? bar->Length() : 0;
    // Must follow the reads above, since those values live on the indicator.
    m_d->HideTransitionIndicator();
    m_d->dragState = kNoDrag;
    const auto present = [&model](const SequenceObjectPtr& clip) {
        return clip && model->ContainsObject(clip->ID());
    };
    // The clips must still be on the sequence, and the second one matters only for a transition
    // between two clips. The kind is checked against the three known values because it was stored
    // as a plain number and is cast to the enumeration below.
    if (!plugin || !present(first) || length <= 0 ||
        (kind == TransitionPlacementBetween && !present(second)) ||
        (kind != TransitionPlacementIncoming && kind != TransitionPlacementOutgoing &&
         kind != TransitionPlacementBetween)) {
        event->ignore();
        return;
    }
    const project::TransitionPtr transition = project::Transition::Create(plugin);
    {
        common::ScopedTransaction transaction(tr("Drop Transition"));
        transition->SetLength(length);
        // Between two clips the transition is centred on the cut. Integer division gives the odd
        // frame to the later side: a length of 25 starts at -12, so 12 frames lie before the cut
        // and 13 after it. On a single edge the offset is 0.
        transition->SetRelativeStartFrame(kind == TransitionPlacementBetween ? -(length / 2) : 0);
        common::CommandProcessor::Instance().Push(
            new InsertTransitionCmd(model, transition, TransitionPlacement(kind), first,
                                    kind == TransitionPlacementBetween ? second : nullptr));
        SequenceTools::SelectByIds(model, {transition->ID()}, 0);
    }
    event->acceptProposedAction();
    emit SignalDropAccepted();
}

// Moves an existing transition to the place the indicator shows. It follows DropTransition, but
// works on the object remembered in DragEnter and changes it through commands.
void TimelineGpxView::DropMovedTransition(QDropEvent* event) {
    const SequenceModelPtr model = m_d->Model();
    common::DropIndicatorGpxItem* bar = m_d->transitionIndicator;
    // A second shared reference, so the object outlives the reset of the member below.
    const project::TransitionPtr transition = m_d->draggedTransition;
    const int kind = bar ? bar->data(0).toInt() : 0;
    const SequenceObjectPtr first = bar ? bar->data(1).value<SequenceObjectPtr>() : nullptr;
    const SequenceObjectPtr second = bar ? bar->data(2).value<SequenceObjectPtr>() : nullptr;
    const int length = bar ? bar->Length() : 0;
    m_d->HideTransitionIndicator();
    m_d->draggedTransition.reset();
    m_d->dragState = kNoDrag;
    const auto present = [&model](const SequenceObjectPtr& clip) {
        return clip && model->ContainsObject(clip->ID());
    };
    // The transition itself may have been removed since the drag began, so it is looked up again
    // along with its clips.
    if (!transition || !model->FindCachedObject(transition->ID()) || !present(first) || length <= 0 ||
        (kind == TransitionPlacementBetween && !present(second)) ||
        (kind != TransitionPlacementIncoming && kind != TransitionPlacementOutgoing &&
         kind != TransitionPlacementBetween)) {
        event->ignore();
        return;
    }
    {
        common::ScopedTransaction transaction(tr("Move Transition"));
        common::CommandProcessor& processor = common::CommandProcessor::Instance();
        // Length and offset go through commands because the transition already belongs to the
        // project and undo has to bring the old values back. DropTransition can set them directly,
        // since its transition is not inserted yet.
        processor.Push(new SetDataCmd(model, common::DataTypeTransition, transition->ID(),
                                      common::DataFieldTransitionLength, length));
        processor.Push(new SetDataCmd(model, common::DataTypeTransition, transition->ID(),
                                      common::DataFieldTransitionRelativeStart,
                                      kind == TransitionPlacementBetween ? -(length / 2) : 0));
        // A second clip is handed over only for a placement between two clips, whatever the
        // indicator held.
        processor.Push(new MoveTransitionCmd(model, transition, TransitionPlacement(kind), first,
                                             kind == TransitionPlacementBetween ? second : nullptr));
        SequenceTools::SelectByIds(model, {transition->ID()}, 0);
    }
    event->acceptProposedAction();
    emit SignalDropAccepted();
}

} // namespace oxel::ui::sequence
