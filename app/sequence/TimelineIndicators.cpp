// The drag feedback of the clip views (the bars where dragged assets, clips, effects and transitions
// would land, and the ghosts of trimmed clips) and the operations that turn the bars into clips:
// assets dropped in, clips moved or copied within the timeline.

#include <sequence/TimelineGpxViewPrivate.h>

#include <sequence/ObjectCommands.h>
#include <sequence/RelinkAgent.h>
#include <sequence/SequenceTools.h>
#include <sequence/TransitionCommands.h>

#include <common/timeline/TimelineConversions.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/SequenceMetaTypes.h>
#include <settings/ApplicationSettings.h>

#include <project/AudioObject.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>
#include <project/VisualObject.h>

#include <media/KtAbstractMediaFile.h>

#include <QGraphicsScene>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace oxel::ui::sequence {

namespace {

using Indicator = common::DropIndicatorGpxItem;
using kcore::KtID;
using project::SequenceObjectPtr;

// The media library's status of a file that opened and reads, and of one that reads with a remark.
constexpr int kMediaFileOpen = 0;
constexpr int kMediaFileOpenWithRemark = 13;

// Types numbered 0 to 3 get the green outline; every other value, a negative one included, gets
// white.
QPen AssetIndicatorPen(project::AssetType type) {
    const int t = int(type);
    return QPen(t >= 0 && t <= 3 ? QColor(29, 206, 29, 255) : QColor(Qt::white));
}

// The same split as for the outline. The green fill has alpha 20 of 255, so clips below the bar
// stay visible, while the white one is opaque.
QBrush AssetIndicatorBrush(project::AssetType type) {
    const int t = int(type);
    return QBrush(t >= 0 && t <= 3 ? QColor(29, 206, 29, 20) : QColor(Qt::white));
}

// The pen is built on the first call and then kept, so callers may hold the reference for as long
// as the program runs.
const QPen& MovePen() {
    static const QPen pen(QColor(112, 159, 255, 255));
    return pen;
}

const QBrush& MoveBrush() {
    static const QBrush brush(QColor(62, 124, 248, 64));
    return brush;
}

const QPen& TargetPen() {
    static const QPen pen(QColor(29, 206, 29, 255));
    return pen;
}

const QBrush& TargetBrush() {
    static const QBrush brush(QColor(29, 206, 29, 20));
    return brush;
}

// A null clip is of neither kind, so callers can filter with this without a check of their own.
bool IsOfKind(const SequenceObjectPtr& clip, bool video) {
    return clip && clip->Type() == (video ? project::ObjectType_Visual : project::ObjectType_Audio);
}

// The frames a media stream gives the sequence: all of it, or the trimmer's marks (an unset mark
// stands for that end), at the sequence's rate.
template <typename Stream>
int StreamDropLength(const project::MediaAsset& media, const Stream& stream, double rate, bool useTrimmer) {
    // Without marks the stream itself converts its whole frame count to the sequence's rate.
    if (!useTrimmer)
        return stream.FrameCount(rate);
    // The marks are native frames and both belong to the range, hence the + 1. With marks 10 and
    // 59 on a 25 fps stream in a 50 fps sequence, 50 frames become 100. A fraction is cut off: 50
    // frames of a 30 fps stream at 25 fps give 41. An out mark before the in mark gives zero or
    // less, and CreateAssetIndicators makes no bar for that.
    const int in = std::max(media.TrimmerInPoint(), 0);
    const int out = media.TrimmerOutPoint() < 0 ? stream.FrameCount() - 1 : media.TrimmerOutPoint();
    return int((out - in + 1) * (rate / stream.FrameRate()));
}

// ceil(in / native * converted), in integers so that exact scalings come out exact.
int TrimmedInstanceStart(int in, int native, int converted) {
    // An unset in mark is negative and means the start of the medium. The test of native also
    // keeps the division below from dividing by zero.
    if (in <= 0 || native <= 0 || converted <= 0)
        return 0;
    // The product is formed in 64 bits, since two counts of 100000 already exceed an int. Adding
    // native - 1 before the division rounds up: in 7, native 100, converted 120 gives (840 + 99) /
    // 100 = 9 for the exact 8.4, while in 10, native 100, converted 250 gives exactly 25.
    const std::int64_t n = std::int64_t(in) * converted + native - 1;
    return int(n / native);
}

} // namespace

// --- the move state ------------------------------------------------------------------------------

void InstanceMoveState::Reset() {
    // The grab offset outlives the reset because BeginInstanceDrag sets it before Init, and Init
    // starts by calling this.
    const int grab = grabOffset;
    *this = InstanceMoveState();
    grabOffset = grab;
}

// Describes the dragged clips relative to the first one, the anchor: each clip of this view's kind
// is stored with its track distance from the anchor, so the group can later be set down around any
// row. Clips of the other kind are left to the partner view but still count for the time range.
void InstanceMoveState::Init(const SequenceModelPtr& model, const SequenceTools::Clips& clips, int viewType,
                             int side) {
    Reset();
    // With no clips the state stays empty, and PlaceInstanceIndicators returns early on an empty
    // movedObjects.
    if (clips.isEmpty())
        return;
    const bool video = viewType == TimelineGpxView::VideoView;
    const SequenceObjectPtr& anchor = clips.front();
    // Track distances make sense only if the anchor lies on a track of this view's kind. Otherwise
    // the offsets stay 0 and PlaceInstanceIndicators starts from each clip's own track.
    if (IsOfKind(anchor, video)) {
        anchorIndex = SequenceTools::TrackIndex(model, anchor);
        trackMode = side == 1 ? AnchorInPartner : AnchorHere;
    } else {
        trackMode = AnchorOfOtherKind;
    }
    // Starting at 0 keeps the result at 0 when no clip lies on a lower track index than the
    // anchor.
    int smallest = 0;
    for (const SequenceObjectPtr& clip : clips) {
        if (!IsOfKind(clip, video))
            continue;
        const int offset =
            trackMode == AnchorOfOtherKind ? 0 : SequenceTools::TrackIndex(model, clip) - anchorIndex;
        movedObjects.append({clip, offset});
        smallest = std::min(smallest, offset);
    }
    // The lowest track index the anchor may take before another clip would fall below track 0.
    // With the anchor on track 3 and clips on tracks 1 and 4, the offsets are 0, -2 and 1, so the
    // anchor may not go below 2.
    lowestAnchorIndex = std::abs(smallest);
    // The range is taken over all dragged clips, not just those of this view's kind, so that both
    // views start from the same range and work out the same shift in time.
    firstStart = SequenceTools::EarliestStartFrame(clips);
    lastEnd = SequenceTools::LatestEndFrame(clips);
    span = lastEnd - firstStart;
}

// --- bars ----------------------------------------------------------------------------------------

TimelineGpxView::TimelineGpxView_Impl::~TimelineGpxView_Impl() = default;

int TimelineGpxView::TimelineGpxView_Impl::ClipKind() const {
    return IsVideo() ? common::DataTypeVisualObject : common::DataTypeAudioObject;
}

// A new list in the sequence's order on each call. A position in it is the track index that the
// bars carry.
QList<project::SequenceTrackPtr> TimelineGpxView::TimelineGpxView_Impl::Tracks() const {
    QList<project::SequenceTrackPtr> tracks;
    const project::EditorSequencePtr sequence = Model()->GetEditorSequence();
    if (IsVideo())
        for (const project::VideoTrackPtr& track : sequence->VideoTracks())
            tracks.append(track);
    else
        for (const project::AudioTrackPtr& track : sequence->AudioTracks())
            tracks.append(track);
    return tracks;
}

// Puts a bar on a row, or takes it out of the scene when the row is null. A bar that already hangs
// there is left alone, which keeps the repeated calls of a drag cheap.
void TimelineGpxView::TimelineGpxView_Impl::Hang(Indicator* indicator, QGraphicsItem* row) {
    if (indicator->parentItem() == row)
        return;
    // The geometry change is announced before the parent changes, while the bar still has its old
    // place in the scene.
    indicator->PrepareGeometryChange();
    if (row)
        indicator->setParentItem(row);
    else
        Unhang(indicator);
}

// Takes the bar off its row and out of the scene but does not delete it; null is accepted.
void TimelineGpxView::TimelineGpxView_Impl::Unhang(Indicator* indicator) {
    if (!indicator)
        return;
    // An item without a parent stays in its scene as a top-level item, so it has to be removed
    // there as well. After that the scene no longer owns the bar, and this class must delete it.
    indicator->setParentItem(nullptr);
    if (QGraphicsScene* scene = indicator->scene())
        scene->removeItem(indicator);
}

// To be called before a row is deleted: a graphics item deletes its children, and the pointers to
// bars kept here would then dangle. The bars survive, hidden, and can be hung on another row.
void TimelineGpxView::TimelineGpxView_Impl::ReleaseIndicatorsOf(QGraphicsItem* row) {
    const auto release = [row](Indicator* indicator) {
        if (indicator && indicator->parentItem() == row) {
            Unhang(indicator);
            indicator->hide();
        }
    };
    for (Indicator* indicator : std::as_const(assetIndicators))
        release(indicator);
    for (Indicator* indicator : std::as_const(objectIndicators))
        release(indicator);
    // These three are made on demand and may still be null, which the lambda allows for.
    for (Indicator* indicator : {singleIndicator, effectIndicator, transitionIndicator})
        release(indicator);
}

void TimelineGpxView::TimelineGpxView_Impl::DeleteAllIndicators() {
    // Taking the pointer by reference lets it be set to null, so the matching Create method makes
    // a new bar when one is next needed.
    const auto destroy = [](Indicator*& indicator) {
        Unhang(indicator);
        delete indicator;
        indicator = nullptr;
    };
    for (Indicator* indicator : std::as_const(assetIndicators)) {
        Unhang(indicator);
        delete indicator;
    }
    assetIndicators.clear();
    // draggedBars holds the same pointers as assetIndicators and owns none of them, so the two
    // must be emptied together.
    draggedBars.clear();
    DeleteObjectIndicators();
    destroy(singleIndicator);
    destroy(effectIndicator);
    destroy(transitionIndicator);
}

void TimelineGpxView::TimelineGpxView_Impl::HideSnaps() {
    view->ShowStartSnap(0, 0);
    view->ShowEndSnap(0, 0);
}

// Makes one bar for each moved clip of this view's kind. A clip that already has a bar is skipped,
// so bars left from an earlier gesture must be deleted first, as BeginInstanceDrag does.
void TimelineGpxView::TimelineGpxView_Impl::CreateMoveIndicators() {
    for (const InstanceMoveState::Entry& entry : std::as_const(move.movedObjects)) {
        if (!IsOfKind(entry.clip, IsVideo()) || objectIndicators.contains(entry.clip->ID()))
            continue;
        auto* bar = new Indicator(entry.clip->Length(), MovePen(), MoveBrush(), ClipKind());
        // -1 means no track chosen yet. TrackForIndicator throws on it unless the bar hangs on a
        // real row.
        bar->SetTrackIndex(-1);
        objectIndicators.insert(entry.clip->ID(), bar);
    }
}

// The bars and the move state are kept, so a drag that comes back to the view can be placed again
// without a new BeginInstanceDrag.
void TimelineGpxView::TimelineGpxView_Impl::HideMoveIndicators() {
    for (const InstanceMoveState::Entry& entry : std::as_const(move.movedObjects))
        if (Indicator* bar = objectIndicators.value(entry.clip->ID(), nullptr)) {
            Unhang(bar);
            bar->SetTrackIndex(-1);
            bar->hide();
        }
}

void TimelineGpxView::TimelineGpxView_Impl::DeleteObjectIndicators() {
    for (Indicator* bar : std::as_const(objectIndicators)) {
        Unhang(bar);
        delete bar;
    }
    objectIndicators.clear();
}

// Forgets the moved clips as well as their bars. Only the grab offset remains, because Reset keeps
// it.
void TimelineGpxView::TimelineGpxView_Impl::ClearMoveIndicators() {
    move.Reset();
    DeleteObjectIndicators();
}

// Trim ghosts share objectIndicators with the move bars, so the previous set is deleted first.
// Each ghost starts out covering its clip on the clip's own row.
void TimelineGpxView::TimelineGpxView_Impl::CreateResizeIndicators(const SequenceTools::Clips& clips) {
    DeleteObjectIndicators();
    const SequenceModelPtr model = Model();
    for (const SequenceObjectPtr& clip : clips) {
        auto* bar = new Indicator(clip->Length(), MovePen(), MoveBrush(), ClipKind());
        Hang(bar, RowOf(model->GetTrack(clip->ParentTrackID())));
        bar->SetSourceStart(clip->StartFrame());
        bar->SetSourceEnd(clip->EndFrame());
        bar->SetStartFrame(clip->StartFrame());
        objectIndicators.insert(clip->ID(), bar);
    }
}

// delta is counted from the clip as it stands in the sequence, not from the previous call, so
// repeated calls do not add up.
void TimelineGpxView::TimelineGpxView_Impl::UpdateResizeIndicators(const SequenceTools::Clips& clips,
                                                                   int edge, int delta) {
    for (const SequenceObjectPtr& clip : clips) {
        Indicator* bar = objectIndicators.value(clip->ID(), nullptr);
        if (!bar)
            continue;
        // A left trim moves the start and takes the same amount off the length, which keeps the
        // end fixed. For a clip at frame 100 with length 100, a delta of 10 gives start 110 and
        // length 90; at the right edge the same delta gives length 110.
        if (edge == SequenceTools::LeftEdge) {
            bar->SetStartFrame(clip->StartFrame() + delta);
            bar->SetLength(clip->Length() - delta);
        } else {
            bar->SetLength(clip->Length() + delta);
        }
        bar->show();
    }
}

// Makes the missing bars for draggedAssets and returns how many of the new ones stand for a clip
// in this view. A placeholder stands for an asset that gives this view nothing but still takes up
// room in the row of bars, so that the bars of both views stay in step.
int TimelineGpxView::TimelineGpxView_Impl::CreateAssetIndicators(bool useTrimmer) {
    const double rate = FrameRate();
    int counted = 0;
    for (const project::AssetPtr& asset : std::as_const(draggedAssets)) {
        // An asset that already has a bar keeps it, with the length it was given then.
        if (!asset || assetIndicators.contains(asset->ID()))
            continue;
        int length = 0;
        bool placeholder = false;
        switch (asset->Type()) {
        case project::AssetType::MediaAsset: {
            const auto& media = static_cast<const project::MediaAsset&>(*asset);
            const kstw::media::KtAbstractMediaFile* file = media.MediaFile();
            // A medium without an open file gets -1, which matches neither accepted status, so its
            // length stays 0 and no bar is made.
            const int status = file ? file->Status() : -1;
            if (media.MediaFileStatus() != project::MediaAsset::Ok ||
                (status != kMediaFileOpen && status != kMediaFileOpenWithRemark))
                break;
            // If there is video, its length is used in the audio view too, so both parts of one
            // medium get equally long bars. A medium without sound is a placeholder in the audio
            // view, and one with sound alone is a placeholder in the video view.
            if (media.HasVideo()) {
                if (const project::MediaVideoStreamPtr video = media.VideoStream())
                    length = StreamDropLength(media, *video, rate, useTrimmer);
                placeholder = IsAudio() && !media.HasAudio();
            } else if (media.HasAudio()) {
                if (const project::MediaAudioStreamPtr audio = media.AudioStream())
                    length = StreamDropLength(media, *audio, rate, useTrimmer);
                placeholder = IsVideo();
            }
            break;
        }
        case project::AssetType::ImageAsset:
            if (static_cast<const project::ImageAsset&>(*asset).Status() == project::ImageAsset::Ok)
                length = common::GetSequenceObjectDefaultImageLength();
            placeholder = IsAudio();
            break;
        case project::AssetType::SolidAsset:
            length = common::GetSequenceObjectDefaultImageLength();
            placeholder = IsAudio();
            break;
        // A composition is never a placeholder: both views get a bar of its own frame count at the
        // sequence's rate.
        case project::AssetType::CompositionAsset:
            length = static_cast<const project::CompositionAsset&>(*asset).Settings().FrameCount(rate);
            break;
        default:
            break;
        }
        // Unreadable and empty assets end here. Having no bar, they are also passed over by
        // DropAssets.
        if (length <= 0)
            continue;
        auto* bar = new Indicator(length, AssetIndicatorPen(asset->Type()),
                                  AssetIndicatorBrush(asset->Type()), ClipKind());
        bar->SetPlaceholder(placeholder);
        bar->hide();
        assetIndicators.insert(asset->ID(), bar);
        if (!placeholder)
            ++counted;
    }
    // The bars are looked up by asset ID, which says nothing about their order. This list keeps
    // the order of the drag, in which PlaceAssetIndicators lays them end to end.
    draggedBars.clear();
    for (const project::AssetPtr& asset : std::as_const(draggedAssets))
        if (Indicator* bar = asset ? assetIndicators.value(asset->ID(), nullptr) : nullptr)
            draggedBars.append(bar);
    return counted;
}

// Hides without deleting, so the next PlaceAssetIndicators can use the same bars again. The row
// that stands for a new track goes too.
void TimelineGpxView::TimelineGpxView_Impl::HideAssetIndicators() {
    for (const project::AssetPtr& asset : std::as_const(draggedAssets))
        if (Indicator* bar = assetIndicators.value(asset->ID(), nullptr)) {
            Unhang(bar);
            bar->hide();
        }
    if (proxyItem)
        proxyItem->hide();
}

// Ends the drag of assets for good. With no bars left, another drop needs a new SetDraggedAssets.
void TimelineGpxView::TimelineGpxView_Impl::ClearAssetIndicators() {
    draggedAssets.clear();
    for (Indicator* bar : std::as_const(assetIndicators)) {
        Unhang(bar);
        delete bar;
    }
    assetIndicators.clear();
    draggedBars.clear();
    draggedLength = 0;
    if (proxyItem)
        proxyItem->hide();
}

void TimelineGpxView::TimelineGpxView_Impl::CreateSingleIndicator() {
    if (singleIndicator)
        return;
    const project::AssetType media = project::AssetType::MediaAsset;
    // The bar has a fixed length of 30 seconds, cut to whole frames: 750 at 25 fps, 899 at 29.97.
    singleIndicator = new Indicator(int(FrameRate() * 30.0), AssetIndicatorPen(media),
                                    AssetIndicatorBrush(media), ClipKind());
    singleIndicator->hide();
}

// The bar is kept for the next drag, and CreateSingleIndicator leaves an existing one as it is.
void TimelineGpxView::TimelineGpxView_Impl::HideSingleIndicator() {
    if (!singleIndicator)
        return;
    if (proxyItem)
        proxyItem->hide();
    Unhang(singleIndicator);
    singleIndicator->hide();
}

void TimelineGpxView::TimelineGpxView_Impl::CreateEffectIndicator() {
    if (!effectIndicator) {
        // The length 0 is only a start value; ShowEffectIndicator sets the length of the clip it
        // marks.
        effectIndicator = new Indicator(0, TargetPen(), TargetBrush(), ClipKind());
        effectIndicator->hide();
    }
}

// Lays the bar exactly over the clip that would take the effect. A null clip, or one whose track
// has no row in this view, hides the bar instead.
void TimelineGpxView::TimelineGpxView_Impl::ShowEffectIndicator(const SequenceObjectPtr& clip) {
    if (!effectIndicator)
        return;
    QGraphicsItem* row = clip ? RowOf(Model()->GetTrack(clip->ParentTrackID())) : nullptr;
    if (!row) {
        HideEffectIndicator();
        return;
    }
    // Slot 0 names the marked clip for whoever reads the bar. HideEffectIndicator empties it, so a
    // hidden bar never names a target.
    effectIndicator->setData(0, QVariant::fromValue(clip));
    Hang(effectIndicator, row);
    effectIndicator->SetStartFrame(clip->StartFrame());
    effectIndicator->SetLength(clip->Length());
    effectIndicator->show();
}

void TimelineGpxView::TimelineGpxView_Impl::HideEffectIndicator() {
    if (!effectIndicator)
        return;
    Unhang(effectIndicator);
    effectIndicator->setData(0, QVariant());
    effectIndicator->hide();
}

void TimelineGpxView::TimelineGpxView_Impl::CreateTransitionIndicator() {
    if (!transitionIndicator) {
        transitionIndicator = new Indicator(0, TargetPen(), TargetBrush(), common::DataTypeTransition);
        transitionIndicator->hide();
    }
}

void TimelineGpxView::TimelineGpxView_Impl::HideTransitionIndicator() {
    if (!transitionIndicator)
        return;
    Unhang(transitionIndicator);
    // Slot 0 holds the kind of placement, slot 1 the clip and slot 2 the clip after the cut. All
    // three are emptied so that no earlier target remains on the hidden bar.
    for (int role : {0, 1, 2})
        transitionIndicator->setData(role, QVariant());
    transitionIndicator->hide();
}

// Shows where a transition would land. length goes in as the wanted length and comes back cut to
// the room the clips leave, or as 0 if there is no place for it, so the caller must read it
// afterwards. moved is the ID of a transition being dragged, whose own room counts as free.
void TimelineGpxView::TimelineGpxView_Impl::ShowTransitionIndicator(int kind, int& length, const KtID& moved,
                                                                    const SequenceObjectPtr& clip,
                                                                    const SequenceObjectPtr& next) {
    if (!transitionIndicator)
        return;
    QGraphicsItem* row = clip ? RowOf(Model()->GetTrack(clip->ParentTrackID())) : nullptr;
    transitionIndicator->hide();
    if (!row || (kind == TransitionPlacementBetween && !next)) {
        HideTransitionIndicator();
        length = 0;
        return;
    }
    transitionIndicator->setData(0, kind);
    Hang(transitionIndicator, row);
    // The room the clip's other transitions take; the one being moved leaves its room.
    const auto outRoom = [&moved](const SequenceObjectPtr& c) {
        const project::TransitionPtr out = c->OutgoingTransition();
        if (!out || out->ID() == moved)
            return 0;
        // A transition with a clip on one side only takes its full length from that clip. One
        // across a cut takes from this clip just the part before the cut: with length 20 and
        // relative start -10, that is 10 frames.
        return out->ToObject().IsNull() ? out->Length() : std::abs(out->RelativeStartFrame());
    };
    const auto inRoom = [&moved](const SequenceObjectPtr& c) {
        const project::TransitionPtr in = c->IncomingTransition();
        if (!in || in->ID() == moved)
            return 0;
        // The counterpart for the clip after the cut: length 20 and relative start -10 leave 20 -
        // 10 = 10 frames on this side.
        return in->FromObject().IsNull() ? in->Length() : in->Length() + in->RelativeStartFrame();
    };
    int start = 0;
    switch (kind) {
    case TransitionPlacementIncoming:
        length = std::min(length, clip->Length() - outRoom(clip));
        start = clip->StartFrame();
        transitionIndicator->setData(1, QVariant::fromValue(clip));
        break;
    case TransitionPlacementOutgoing:
        // The length is cut down before the start is derived from it, so the bar ends at the
        // clip's end. For a clip of 100 frames ending at 200 with 80 taken by its incoming
        // transition, a wanted 30 becomes 20 and starts at 180.
        length = std::min(length, clip->Length() - inRoom(clip));
        start = clip->EndFrame() - length;
        transitionIndicator->setData(1, QVariant::fromValue(clip));
        break;
    default: {
        // A transition between two clips is split evenly over the cut and needs an even length. A
        // length of 1 is raised to 2, as the rounding down below would make it 0.
        if (length == 1)
            length = 2;
        // Each clip must supply half, so the tighter side decides. With 40 free frames before the
        // cut and 12 after it, a wanted 30 becomes 24 and starts 12 frames before the cut.
        const int half = std::min(clip->Length() - inRoom(clip), next->Length() - outRoom(next));
        if (2 * half < length)
            length = 2 * half;
        // Rounded down rather than up, so that the result still fits the room found above: 25
        // becomes 24.
        if (length % 2 != 0)
            length -= 1;
        start = clip->EndFrame() - length / 2;
        transitionIndicator->setData(1, QVariant::fromValue(clip));
        transitionIndicator->setData(2, QVariant::fromValue(next));
        break;
    }
    }
    // Other transitions may take more than the clip has, which would leave a negative length.
    length = std::max(length, 0);
    transitionIndicator->SetStartFrame(start);
    transitionIndicator->SetLength(length);
    transitionIndicator->show();
}

// --- rows under the pointer ----------------------------------------------------------------------

QGraphicsItem* TimelineGpxView::TimelineGpxView_Impl::TrackItemAt(const QPointF& scenePoint) const {
    // The rows alone are asked: every drag move comes here, and the scene holds every clip too.
    // Every row of a view has the one rectangle its model's settings give; it is read once a call
    // rather than from the sequence's settings for each row.
    QRectF bounds;
    bool haveBounds = false;
    const auto under = [&](const auto& rows) -> QGraphicsItem* {
        for (QGraphicsItem* row : rows) {
            if (!row->isVisible())
                continue;
            if (!haveBounds) {
                bounds = row->boundingRect();
                haveBounds = true;
            }
            if (row->sceneTransform().mapRect(bounds).contains(scenePoint))
                return row;
        }
        return nullptr;
    };
    // Within one step, other than 0, a repeated question about the same point gets the remembered
    // answer, including the answer that no row was hit. At step 0 the rows are searched each time.
    const unsigned step = SnapSearchStep::Current();
    if (step != 0 && lastRowHit.step == step && lastRowHit.point == scenePoint)
        return lastRowHit.row;
    // Video rows are asked first, and the audio rows only when none of those contains the point.
    QGraphicsItem* row = under(videoTrackItems);
    if (!row)
        row = under(audioTrackItems);
    lastRowHit = {step, scenePoint, row};
    return row;
}

// The item's type decides which cast is valid. Anything that is neither kind of track row gives
// null, as does a null item.
project::SequenceTrackPtr TimelineGpxView::TimelineGpxView_Impl::TrackOfItem(QGraphicsItem* row) const {
    if (!row)
        return nullptr;
    if (row->type() == VideoTrackGpxItem::ItemType)
        return static_cast<VideoTrackGpxItem*>(row)->Data();
    if (row->type() == AudioTrackGpxItem::ItemType)
        return static_cast<AudioTrackGpxItem*>(row)->Data();
    return nullptr;
}

// Finds the row for a drop. With side 0 the pointer is over this view and the row is the one hit;
// otherwise it is over the partner, and the row here with the same index is taken. That track's ID
// is kept in mirrorTrackId, from which DropTrack later finds it again, so placing must come before
// dropping.
QGraphicsItem* TimelineGpxView::TimelineGpxView_Impl::DropTrackItem(const QPointF& scenePoint, int side) {
    if (side == 0)
        return TrackItemAt(scenePoint);
    TimelineGpxView* other = partnerView;
    const SequenceModelPtr model = Model();
    int index = 0;
    // A pointer over no row of the partner counts as one past its last track. With 3 tracks there
    // that is index 3, which is a real row here if this view has 5 tracks and none if it has 2.
    // Without a partner the index is 0.
    if (QGraphicsItem* row = other ? other->m_d->TrackItemAt(scenePoint) : nullptr)
        index = SequenceTools::TrackListIndex(model, other->m_d->TrackOfItem(row));
    else
        index = other ? int(other->m_d->Tracks().size()) : 0;
    const QList<project::SequenceTrackPtr> tracks = Tracks();
    if (index < tracks.size()) {
        mirrorTrackId = tracks[index]->ID();
        return RowOf(tracks[index]);
    }
    // A null ID records that this view has no matching track; DropTrack then decides whether to
    // append one.
    mirrorTrackId = KtID();
    return nullptr;
}

// Returns the start frame for something span frames long. The start edge is tried first, and the
// end edge only if the start finds nothing to snap to; with neither, the clamped frame is
// returned.
int TimelineGpxView::TimelineGpxView_Impl::SnapDropStart(int frame, int first, int last, int span) {
    const int maximum = SequenceTools::MaximumSequenceFrame(Model());
    frame = std::clamp(frame, 0, std::max(0, maximum - 1));
    int snapped = -1;
    if (view->SnapObjectEdge(true, frame, first, last, snapped, false, false) != 0)
        return snapped;
    // The start's search that found nothing has hidden both markers.
    if (view->SnapObjectEdge(false, frame + span, first, last, snapped, false, true) != 0)
        return snapped - span;
    return frame;
}

// Gives the track a bar is to be dropped on, and creates it if need be. Since this can change the
// sequence, it belongs to the drop and not to the placing during a drag.
project::SequenceTrackPtr TimelineGpxView::TimelineGpxView_Impl::TrackForIndicator(Indicator* bar) {
    // A real row wins over the stored index. The row for a new track has no track behind it, so
    // for a bar hanging there the index decides.
    if (QGraphicsItem* row = bar->parentItem(); row && row != proxyItem)
        if (const project::SequenceTrackPtr track = TrackOfItem(row))
            return track;
    const SequenceModelPtr model = Model();
    const QList<project::SequenceTrackPtr> tracks = Tracks();
    const int index = bar->TrackIndex();
    // The bar was never given a place, or was hidden since; there is no track to fall back on.
    if (index < 0)
        throw std::logic_error("Index invalid");
    if (index < tracks.size())
        return tracks[index];
    project::SequenceTrackPtr made;
    // Missing tracks are appended until the index exists: with 2 tracks and index 4, tracks 2, 3
    // and 4 are made and the last one is returned.
    for (int k = int(tracks.size()); k <= index; ++k)
        made = SequenceTools::AppendTrack(model,
                                          IsVideo() ? project::TrackType_Video : project::TrackType_Audio);
    return made;
}

// Places a bar by track index, which must not be negative. With 2 tracks, index 1 is a real row,
// index 2 the row for a new track, and index 3 has no row to show, so the bar is hidden. The index
// is stored in each case, so TrackForIndicator can still create the track on the drop.
void TimelineGpxView::TimelineGpxView_Impl::PlaceIndicatorOnTrack(int index, const SequenceObjectPtr& clip,
                                                                  int delta, Indicator* bar) {
    const QList<project::SequenceTrackPtr> tracks = Tracks();
    bar->SetTrackIndex(index);
    if (index < tracks.size()) {
        Hang(bar, RowOf(tracks[index]));
        bar->SetStartFrame(clip->StartFrame() + delta);
        bar->show();
    } else if (index == tracks.size()) {
        proxyItem->show();
        Hang(bar, proxyItem);
        bar->show();
    } else {
        Unhang(bar);
        bar->hide();
    }
}

// --- assets --------------------------------------------------------------------------------------

void TimelineGpxView::SetDraggedAssets(const QList<project::AssetPtr>& assets, bool useTrimmer) {
    // The list has to be set first because CreateAssetIndicators reads it. Bars of assets from an
    // earlier list stay in assetIndicators but no longer appear in draggedBars.
    m_d->draggedAssets = assets;
    m_d->CreateAssetIndicators(useTrimmer);
}

// Lays the bars end to end from the snapped pointer position. Placeholders take up room unless Alt
// is held: lengths 100, 50 (a placeholder) and 80 from frame 200 start at 200, 300 and 350, or
// with Alt at 200, 300 and 300.
void TimelineGpxView::PlaceAssetIndicators(const QPointF& scenePoint, int side,
                                           Qt::KeyboardModifiers modifiers) {
    if (m_d->draggedAssets.isEmpty() || !m_d->proxyItem)
        return;
    QGraphicsItem* target = m_d->DropTrackItem(scenePoint, side);
    const bool alt = modifiers & Qt::AltModifier;
    const QList<common::DropIndicatorGpxItem*>& bars = m_d->draggedBars;
    int total = 0;
    for (const common::DropIndicatorGpxItem* bar : bars)
        if (!(alt && bar->IsPlaceholder()))
            total += bar->Length();
    m_d->draggedLength = total;
    const int frame = common::SceneXToItemFrame(scenePoint, RootItem());
    int running = m_d->SnapDropStart(frame, 0, total, total);
    const int maximum = SequenceTools::MaximumSequenceFrame(m_d->Model());
    // The new-track row is hidden first and shown again only for a bar that stands for a clip, so
    // a drag with nothing but placeholders for this view does not offer a new track.
    m_d->proxyItem->hide();
    for (common::DropIndicatorGpxItem* bar : bars) {
        TimelineGpxView_Impl::Hang(bar, target ? target : m_d->proxyItem);
        bar->SetStartFrame(running);
        bar->setVisible(running < maximum && !bar->IsPlaceholder());
        if (!target && !bar->IsPlaceholder())
            m_d->proxyItem->show();
        // Cut from the full length each time, so a bar shortened at the sequence's limit grows
        // back when dragged away from it. With a limit of 1000, a bar of 300 at frame 900 gets
        // 100, and one at or past the limit gets 0.
        bar->SetLength(std::max(0, std::min(bar->FullLength(), maximum - running)));
        if (!(alt && bar->IsPlaceholder()))
            running += bar->Length();
    }
    m_d->dragState = kAssetsPlaced;
}

void TimelineGpxView::PrepareSingleDrop() {
    m_d->CreateSingleIndicator();
}

void TimelineGpxView::PlaceSingleIndicator(const QPointF& scenePoint, int side) {
    common::DropIndicatorGpxItem* bar = m_d->singleIndicator;
    if (!bar || !m_d->proxyItem)
        return;
    QGraphicsItem* target = m_d->DropTrackItem(scenePoint, side);
    // The scene point belongs to the view under the pointer, so its frame is worked out against
    // that view's root item.
    const TimelineGpxView* under = side == 0 || !m_d->partnerView ? this : m_d->partnerView;
    const int frame = common::SceneXToItemFrame(scenePoint, under->RootItem());
    const int length = bar->FullLength();
    const int start = m_d->SnapDropStart(frame, 0, length, length);
    const int maximum = SequenceTools::MaximumSequenceFrame(m_d->Model());
    m_d->proxyItem->setVisible(!target);
    TimelineGpxView_Impl::Hang(bar, target ? target : m_d->proxyItem);
    bar->SetStartFrame(start);
    m_d->dragState = kTargetShown;
    // DropSingleAsset requires a visible bar, so hiding it here also means nothing is dropped
    // beyond the limit.
    if (start >= maximum) {
        bar->hide();
        return;
    }
    bar->SetLength(std::min(length, maximum - start));
    bar->show();
}

// Gives the track for the drop and may append one, so each call can change the sequence. With side
// 0 the pointer decides; otherwise the ID left by the last DropTrackItem does.
project::SequenceTrackPtr TimelineGpxView::DropTrack(const QPointF& scenePoint, int side) {
    const SequenceModelPtr model = m_d->Model();
    const project::TrackType kind = m_d->IsVideo() ? project::TrackType_Video : project::TrackType_Audio;
    if (side == 0) {
        if (const project::SequenceTrackPtr track = m_d->TrackOfItem(m_d->TrackItemAt(scenePoint)))
            return track;
        return SequenceTools::AppendTrack(model, kind);
    }
    // A track is appended only if the new-track row was showing. Otherwise this view had nothing
    // to place, and null keeps it from getting an empty track.
    if (m_d->mirrorTrackId.IsNull())
        return m_d->proxyItem && m_d->proxyItem->isVisible() ? SequenceTools::AppendTrack(model, kind)
                                                             : nullptr;
    if (m_d->IsVideo())
        if (VideoTrackGpxItem* row = m_d->videoTrackItems.value(m_d->mirrorTrackId, nullptr))
            return row->Data();
    if (m_d->IsAudio())
        if (AudioTrackGpxItem* row = m_d->audioTrackItems.value(m_d->mirrorTrackId, nullptr))
            return row->Data();
    // The remembered track has no row in this view any more, and the callers then drop nothing.
    return nullptr;
}

// Turns the placed bars into clips and then deletes the bars, so it works once per drag and only
// after the bars were placed. Created clips go into result under their asset's ID, and maxEnd is
// only ever raised, so one variable can collect the end over several calls.
void TimelineGpxView::DropAssets(RelinkAgent& agent, const QPointF& scenePoint,
                                 QHash<KtID, SequenceObjectPtr>& result, bool useTrimmer, int& maxEnd,
                                 int length, int side) {
    const SequenceModelPtr model = m_d->Model();
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    const QList<project::AssetPtr> assets = m_d->draggedAssets;
    // Found once for all assets: asked for each of them, DropTrack could append a new track every
    // time.
    const project::SequenceTrackPtr track = DropTrack(scenePoint, side);
    const int maximum = SequenceTools::MaximumSequenceFrame(model);
    const double rate = sequence->Settings().FrameRate();
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    for (const project::AssetPtr& asset : assets) {
        const common::DropIndicatorGpxItem* bar = m_d->assetIndicators.value(asset->ID(), nullptr);
        if (!track || !bar || bar->IsPlaceholder())
            continue;
        const int start = bar->StartFrame();
        // A length of -1 means the length the bar was laid out with; any other value is used for
        // every clip.
        const int frames = length == -1 ? bar->Length() : length;
        if (frames <= 0 || start >= maximum)
            continue;
        SequenceObjectPtr clip;
        if (m_d->IsVideo())
            clip = project::VisualObject::Create(asset, sequence);
        else
            clip = project::AudioObject::Create(asset, sequence);
        if (useTrimmer && asset->Type() == project::AssetType::MediaAsset) {
            const auto& media = static_cast<const project::MediaAsset&>(*asset);
            int native = 0;
            int converted = 0;
            // Video is preferred over audio, as in CreateAssetIndicators, so that start and length
            // come from the same stream. With neither stream both counts stay 0, and the clip
            // starts at 0.
            if (media.HasVideo() && media.VideoStream()) {
                native = media.VideoStream()->FrameCount();
                converted = media.VideoStream()->FrameCount(rate);
            } else if (media.AudioStream()) {
                native = media.AudioStream()->FrameCount();
                converted = media.AudioStream()->FrameCount(rate);
            }
            clip->SetAssetInstanceStart(TrimmedInstanceStart(media.TrimmerInPoint(), native, converted));
        } else if (asset->Type() == project::AssetType::MediaAsset ||
                   asset->Type() == project::AssetType::CompositionAsset) {
            // A composite shot has no trimmer marks: it starts at its beginning either way.
            clip->SetAssetInstanceStart(0);
        }
        const int end = std::min(start + frames, maximum);
        // The range is cleared before the insert, so that the new clip does not land on top of
        // what was there.
        SequenceTools::ClearRange(model, agent, start, end, track, {});
        processor.Push(new InsertObjectCmd(model, track, clip, start, end));
        maxEnd = std::max(maxEnd, end);
        result.insert(asset->ID(), clip);
    }
    m_d->ClearAssetIndicators();
    m_d->dragEntered = 1;
    m_d->HideSnaps();
}

void TimelineGpxView::DropSingleAsset(RelinkAgent& agent, const QPointF& scenePoint,
                                      const project::AssetPtr& asset, SequenceObjectPtr& result, int& maxEnd,
                                      int side) {
    const SequenceModelPtr model = m_d->Model();
    common::DropIndicatorGpxItem* bar = m_d->singleIndicator;
    // DropTrack is asked only if there is a bar, since it may append a track. It must also run
    // before HideSingleIndicator, which hides the new-track row that DropTrack looks at.
    const project::SequenceTrackPtr track = bar ? DropTrack(scenePoint, side) : nullptr;
    const int maximum = SequenceTools::MaximumSequenceFrame(model);
    // If any of these fails, result and maxEnd are left as the caller passed them.
    if (track && bar->isVisible() && bar->StartFrame() < maximum && bar->Length() > 0) {
        const int start = bar->StartFrame();
        const int end = std::min(start + bar->Length(), maximum);
        if (m_d->IsVideo())
            result = project::VisualObject::Create(asset, model->GetEditorSequence());
        else
            result = project::AudioObject::Create(asset, model->GetEditorSequence());
        SequenceTools::ClearRange(model, agent, start, end, track, {});
        common::CommandProcessor::Instance().Push(new InsertObjectCmd(model, track, result, start, end));
        maxEnd = std::max(maxEnd, end);
    }
    m_d->HideSingleIndicator();
    m_d->HideSnaps();
}

void TimelineGpxView::ResetAssetIndicators() {
    m_d->dragState = kNoDrag;
    m_d->HideAssetIndicators();
}

// For a drag that may come back: the bars go out of sight, but the dragged assets and the move
// state are kept. ClearDragFeedback is the counterpart that forgets them.
void TimelineGpxView::HideDragFeedback() {
    m_d->dragState = kNoDrag;
    m_d->dragEntered = 1;
    m_d->HideMoveIndicators();
    m_d->HideAssetIndicators();
    m_d->HideEffectIndicator();
    m_d->HideTransitionIndicator();
    m_d->HideSingleIndicator();
    m_d->HideSnaps();
}

void TimelineGpxView::ClearDragFeedback() {
    m_d->dragState = kNoDrag;
    m_d->dragEntered = 1;
    m_d->ClearMoveIndicators();
    m_d->ClearAssetIndicators();
    // The effect, transition and single bars are merely hidden even here; DeleteAllIndicators is
    // what deletes them.
    m_d->HideEffectIndicator();
    m_d->HideTransitionIndicator();
    m_d->HideSingleIndicator();
    m_d->draggedTransition.reset();
    m_d->HideSnaps();
}

void TimelineGpxView::EndExternalDrag() {
    ClearDragFeedback();
}

// --- clips moved or copied -----------------------------------------------------------------------

void TimelineGpxView::BeginInstanceDrag(const SequenceTools::Clips& clips, int grabOffset, int side) {
    // The order matters. The offset is set before Init, which keeps it, and the old bars are
    // deleted before CreateMoveIndicators, which would otherwise reuse a leftover bar with its old
    // length.
    m_d->move.grabOffset = grabOffset;
    m_d->DeleteObjectIndicators();
    m_d->move.Init(m_d->Model(), clips, ViewType(), side);
    m_d->CreateMoveIndicators();
}

// Lays out the bars of the moved clips for one pointer position and records the directions that
// MoveInstances later orders its work by. Both views are to be called: with side 0 the track shift
// is worked out here, with side 1 it is handed in.
void TimelineGpxView::PlaceInstanceIndicators(const QPointF& scenePoint, const QPoint& globalPoint, int side,
                                              Qt::KeyboardModifiers modifiers, int trackShift) {
    InstanceMoveState& move = m_d->move;
    // Stored before the early return, so the shift is up to date even if this view has no clips of
    // its own in the drag.
    if (side == 1)
        move.trackShift = trackShift;
    if (move.movedObjects.isEmpty() || !m_d->proxyItem)
        return;
    const SequenceModelPtr model = m_d->Model();
    const bool video = m_d->IsVideo();
    const bool alt = modifiers & Qt::AltModifier;
    const int frame = common::SceneXToItemFrame(scenePoint, RootItem());
    // Subtracting the grab offset keeps the clips under the pointer where they were picked up.
    // With the pointer at 530, an offset of 30 and no snap, the start is 500; if the earliest clip
    // began at 440, every clip moves by 60.
    const int start = m_d->SnapDropStart(frame - move.grabOffset, move.firstStart, move.lastEnd, move.span);
    // Both views follow the same delta, so the partner orders its clips the same way.
    move.timeDirection = move.firstStart < start ? 1 : move.firstStart > start ? 2 : 0;
    const int delta = start - move.firstStart;
    const int count = int(m_d->Tracks().size());
    // With no row under the pointer, the anchor goes to the index after the last track, which is
    // the new-track row.
    int row = count;
    if (QGraphicsItem* item = m_d->TrackItemAt(scenePoint))
        row = std::max(SequenceTools::TrackListIndex(model, m_d->TrackOfItem(item)), move.lowestAnchorIndex);
    m_d->proxyItem->hide();
    // The pointer's row says nothing about tracks of this kind here, so the group goes as low as
    // it can with its spacing intact: the clip with the smallest offset lands on track 0.
    if (move.trackMode == InstanceMoveState::AnchorInPartner)
        row = move.lowestAnchorIndex;
    if (side == 0) {
        // The shift is counted in list positions: from track 1 to row 3 it is 2. The direction
        // codes are mirrored between the kinds, with a higher index being 1 for video and 2 for
        // audio, and MoveInstances undoes this mirroring.
        if (row > move.anchorIndex) {
            move.trackDirection = video ? 1 : 2;
            move.trackShift = row - move.anchorIndex;
        } else if (row < move.anchorIndex) {
            move.trackDirection = video ? 2 : 1;
            move.trackShift = row - move.anchorIndex;
        } else {
            move.trackShift = 0;
            move.trackDirection = move.trackMode == InstanceMoveState::AnchorOfOtherKind ? 2 : 0;
        }
    }
    const bool inside =
        QRect(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size()).contains(globalPoint);
    const int maximum = SequenceTools::MaximumSequenceFrame(model);
    m_d->instanceDropInvalid = false;
    QList<common::DropIndicatorGpxItem*> laidOut;
    for (const InstanceMoveState::Entry& entry : std::as_const(move.movedObjects)) {
        common::DropIndicatorGpxItem* bar = m_d->objectIndicators.value(entry.clip->ID(), nullptr);
        if (!bar)
            continue;
        if (move.trackMode == InstanceMoveState::AnchorOfOtherKind) {
            const int own = SequenceTools::TrackIndex(model, entry.clip);
            // When the anchor is of the other kind, these clips keep their tracks while the
            // pointer is over this view or Alt is held. Otherwise they follow the track shift but
            // stop at track 0.
            if (inside || alt) {
                TimelineGpxView_Impl::Hang(bar, m_d->RowOf(model->GetTrack(entry.clip->ParentTrackID())));
                bar->SetTrackIndex(own);
                bar->show();
            } else {
                m_d->PlaceIndicatorOnTrack(std::max(0, own + move.trackShift), entry.clip, delta, bar);
            }
        } else {
            m_d->PlaceIndicatorOnTrack(row + entry.trackOffset, entry.clip, delta, bar);
        }
        const int barStart = entry.clip->StartFrame() + delta;
        // Set here for every bar, because PlaceIndicatorOnTrack sets the start only for bars on an
        // existing track.
        bar->SetStartFrame(barStart);
        if (barStart >= maximum)
            bar->hide();
        else
            bar->SetLength(std::min(bar->FullLength(), maximum - barStart));
        bar->SetValid(true);
        // Without Alt, moved clips must not overlap each other on their new tracks. Track indexes
        // are compared rather than rows, so this also covers tracks that do not exist yet.
        if (!alt) {
            for (common::DropIndicatorGpxItem* other : std::as_const(laidOut)) {
                if (other->TrackIndex() != bar->TrackIndex() || other->IsPlaceholder())
                    continue;
                // Touching ends are no overlap: against a bar covering 0 to 100, one that starts
                // at 100 is valid and one that starts at 99 marks both as invalid.
                if (other->StartFrame() < barStart + bar->Length() &&
                    barStart < other->StartFrame() + other->Length()) {
                    other->SetValid(false);
                    bar->SetValid(false);
                    m_d->instanceDropInvalid = true;
                }
            }
            laidOut.append(bar);
        }
    }
    m_d->dragState = kInstancesPlaced;
}

// Carries out the move the bars show, one clip after the other. The bars must have been placed
// before, since they supply the target tracks, starts and lengths.
void TimelineGpxView::MoveInstances(RelinkAgent& agent, int& maxEnd, int side) {
    Q_UNUSED(side);
    const SequenceModelPtr model = m_d->Model();
    const InstanceMoveState& move = m_d->move;
    // The clips are copied out of the move state because ClearMoveIndicators empties that state at
    // the end.
    SequenceTools::Clips clips;
    for (const InstanceMoveState::Entry& entry : move.movedObjects)
        clips.append(entry.clip);
    const bool video = m_d->IsVideo();
    // The working order follows the direction of the move. startOrder is 1 for a move to a later
    // time. trackOrder is 1 for a move to a higher track index in both kinds, because their
    // direction codes are mirrored; with no track change it is 0 for video and 1 for audio.
    const int startOrder = move.timeDirection == 1 ? 1 : 0;
    const int trackOrder = (video ? move.trackDirection == 1 : move.trackDirection != 1) ? 1 : 0;
    const int maximum = SequenceTools::MaximumSequenceFrame(model);
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    for (const SequenceObjectPtr& clip :
         SequenceTools::SortByStartThenTrack(model, clips, startOrder, trackOrder)) {
        common::DropIndicatorGpxItem* bar = m_d->objectIndicators.value(clip->ID(), nullptr);
        if (!bar)
            continue;
        const project::SequenceTrackPtr target = m_d->TrackForIndicator(bar);
        const int start = bar->StartFrame();
        // A clip that would start at or after the limit has no frame left to show, so it is
        // removed from the sequence instead of moved.
        if (start >= maximum) {
            processor.Push(new RemoveObjectCmd(model, clip->ID()));
            continue;
        }
        const int end = std::min(start + bar->Length(), maximum);
        // A clip that stays on its track and start is left alone; clearing its range or raising
        // maxEnd would serve nothing.
        if (target->ID() == clip->ParentTrackID() && clip->StartFrame() == start)
            continue;
        // The moved clips are handed over with the range, as some of them may still stand in it
        // and wait for their own turn.
        SequenceTools::ClearRange(model, agent, start, end, target, clips);
        if (start + bar->FullLength() == end) {
            m_d->thumbnailManager->SetThumbnailRequestsBlocked(true);
        } else {
            // Cut at three hours: shortened where it is, then moved.
            m_d->thumbnailManager->SetThumbnailRequestsBlocked(false);
            // With a limit of 1000, a clip of 300 frames at 100 that goes to 900 keeps 100 frames:
            // it is first resized to 100 to 200 and then moved, so it never reaches past the
            // limit.
            processor.Push(
                new ResizeObjectCmd(model, clip, clip->StartFrame(), clip->StartFrame() + (end - start)));
        }
        processor.Push(new MoveObjectCmd(model, clip, start, target));
        maxEnd = std::max(maxEnd, end);
    }
    // Done after the loop, when all clips have landed. Between the single moves, neighbours that
    // travel together are apart for a moment.
    SequenceTools::DropDetachedTransitions(model, clips);
    // The loop may leave the requests blocked after its last clip, so they are let through again
    // here.
    m_d->thumbnailManager->SetThumbnailRequestsBlocked(false);
    m_d->ClearMoveIndicators();
    m_d->dragEntered = 1;
    m_d->proxyItem->hide();
    m_d->HideSnaps();
}

// Works in two passes: first all copies are made and registered with the agent, then they are
// inserted where the bars are. The source clips are not moved.
void TimelineGpxView::CopyInstances(RelinkAgent& agent, SequenceTools::Clips& copies, int& maxEnd, int side) {
    const SequenceModelPtr model = m_d->Model();
    SequenceTools::PendingTransitions pending;
    QHash<KtID, SequenceObjectPtr> copyOf;
    SequenceTools::Clips sources;
    for (const InstanceMoveState::Entry& entry : std::as_const(m_d->move.movedObjects)) {
        // A clip that yields no copy is left out of sources too, so the second pass does not look
        // for it.
        const SequenceObjectPtr copy = SequenceTools::CopySequenceObject(entry.clip, true);
        if (!copy)
            continue;
        copies.append(copy);
        copyOf.insert(entry.clip->ID(), copy);
        sources.append(entry.clip);
        if (side == 0)
            agent.AddCopy(entry.clip, copy);
        else
            agent.AddLinkedCopy(entry.clip, copy);
        // pending is shared by the whole loop, so what one clip of a transition leaves there is
        // found when the other one is reached.
        SequenceTools::PairCopiedTransitions(entry.clip, copy, pending);
    }
    const int maximum = SequenceTools::MaximumSequenceFrame(model);
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    for (const SequenceObjectPtr& source : SequenceTools::SortByStartFrame(sources, 0)) {
        common::DropIndicatorGpxItem* bar = m_d->objectIndicators.value(source->ID(), nullptr);
        const SequenceObjectPtr copy = copyOf.value(source->ID());
        if (!bar)
            continue;
        const project::SequenceTrackPtr target = m_d->TrackForIndicator(bar);
        const int start = bar->StartFrame();
        if (start >= maximum)
            continue;
        const int end = std::min(start + bar->Length(), maximum);
        // Unlike in MoveInstances no clips are listed here, because the sources are not about to
        // leave their places.
        SequenceTools::ClearRange(model, agent, start, end, target, {});
        processor.Push(new InsertObjectCmd(model, target, copy, start, end));
        maxEnd = std::max(maxEnd, end);
    }
    m_d->ClearMoveIndicators();
    m_d->dragEntered = 1;
    m_d->proxyItem->hide();
    m_d->HideSnaps();
}

// --- what a test or the panel reads back ---------------------------------------------------------

int TimelineGpxView::DragState() const {
    return m_d->dragState;
}

// The shift worked out with side 0, to be handed to the other view's PlaceInstanceIndicators with
// side 1.
int TimelineGpxView::InstanceTrackShift() const {
    return m_d->move.trackShift;
}

// Null if the asset got no bar. The pointer is good only until the bars are cleared, which
// DropAssets also does.
const common::DropIndicatorGpxItem* TimelineGpxView::AssetIndicator(const KtID& asset) const {
    return m_d->assetIndicators.value(asset, nullptr);
}

// Answers for move bars and trim ghosts alike, as both are kept in the same place; null if the
// clip has neither.
const common::DropIndicatorGpxItem* TimelineGpxView::ObjectIndicator(const KtID& clip) const {
    return m_d->objectIndicators.value(clip, nullptr);
}

// Null until PrepareSingleDrop has run; afterwards the same bar is returned between drags too,
// then hidden.
const common::DropIndicatorGpxItem* TimelineGpxView::SingleIndicator() const {
    return m_d->singleIndicator;
}

const common::DropIndicatorGpxItem* TimelineGpxView::EffectIndicator() const {
    return m_d->effectIndicator;
}

const common::DropIndicatorGpxItem* TimelineGpxView::TransitionIndicator() const {
    return m_d->transitionIndicator;
}

} // namespace oxel::ui::sequence
