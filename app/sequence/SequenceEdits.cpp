// The edit primitives of the sequence timeline that change where clips lie: splitting, slicing,
// cutting ranges, moving and offsetting clips, closing gaps and lengthening the sequence.

#include <sequence/SequenceTools.h>

#include <sequence/DataCommands.h>
#include <sequence/ObjectCommands.h>
#include <sequence/RelinkAgent.h>
#include <sequence/TrackCommands.h>
#include <sequence/TransitionCommands.h>

#include <model/CommandProcessor.h>

#include <project/AbstractAsset.h>
#include <project/AssetList.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace oxel::ui::sequence::SequenceTools {

namespace {

using project::SequenceObjectPtr;
using project::TransitionPtr;

// The edit functions below read clip bounds, asset frames and transitions right after a push, so
// they rely on the command having taken effect by the time this returns.
void Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

void SetTransition(const SequenceModelPtr& model, const TransitionPtr& transition, common::DataField field,
                   int value) {
    Push(new SetDataCmd(model, common::DataTypeTransition, transition->ID(), field, value));
}

// Clips of media and composite shots follow the edits with their asset-instance start.
bool FollowsMedia(const SequenceObjectPtr& clip) {
    const auto kind = clip->AssetType();
    return kind == project::AssetType::MediaAsset || kind == project::AssetType::CompositionAsset;
}

// Gives callers a container of their own, so they can resize, move or remove clips while they loop
// over the result.
Clips ToClips(const project::SequenceObjectPtrList& list) {
    Clips clips;
    for (const SequenceObjectPtr& clip : list)
        clips.append(clip);
    return clips;
}

int SequenceLength(const SequenceModelPtr& model) {
    return model->GetEditorSequence()->Settings().FrameCount();
}

} // namespace

// Cuts a clip in two at a frame strictly inside it: 10 to 50 cut at 30 gives 10 to 30, which stays
// the given clip, and 30 to 50, which is the returned piece. End frames are exclusive, so the
// halves touch. A frame on either edge changes nothing and returns null.
SequenceObjectPtr SplitObject(const SequenceModelPtr& model, const SequenceObjectPtr& clip, int frame) {
    const int start = clip->StartFrame();
    const int end = clip->EndFrame();
    if (!(start < frame && frame < end))
        return nullptr;
    const SequenceObjectPtr piece = CopySequenceObject(clip, false);
    const TransitionPtr out = clip->OutgoingTransition();
    SequenceObjectPtr next;
    // The outgoing transition belongs to the end of the clip, which goes to the piece. It is taken
    // off here, with its other clip looked up first, and put on the piece once that is on the
    // track.
    if (out) {
        if (!out->ToObject().IsNull())
            next = model->GetSequenceObject(out->ToObject());
        Push(new RemoveTransitionCmd(model, out));
    }
    // The clip has to shrink first: this frees the frames the piece is inserted into, and the
    // asset end read next must be that of the shortened clip. That end is inclusive, hence the +
    // 1.
    Push(new ResizeObjectCmd(model, clip, start, frame));
    if (FollowsMedia(clip))
        piece->SetAssetInstanceStart(clip->AssetInstanceEnd() + 1);
    Push(new InsertObjectCmd(model, model->GetTrack(clip->ParentTrackID()), piece, frame, end));
    AttachTransition(model, piece, next, out);
    return piece;
}

// Slices a clip together with the clip it is linked to. The result tells only whether the given
// clip was cut, not whether its partner was.
bool SliceObject(const SequenceModelPtr& model, const SequenceObjectPtr& clip, int frame) {
    RelinkAgent agent(model);
    const SequenceObjectPtr piece = SplitObject(model, clip, frame);
    if (piece && !clip->LinkedObjectID().IsNull()) {
        const SequenceObjectPtr partner = model->GetSequenceObject(clip->LinkedObjectID());
        const SequenceObjectPtr partnerPiece = SplitObject(model, partner, frame);
        agent.AddVisual(clip->ID(), piece);
        agent.AddAudio(partner->LinkedObjectID(), partnerPiece);
    }
    agent.Finish();
    return piece != nullptr;
}

void SliceAllObjects(const SequenceModelPtr& model, int frame) {
    RelinkAgent agent(model);
    for (const project::SequenceTrackPtr& track : AllTracks(model)) {
        const SequenceObjectPtr clip = track->Objects().FindOnFrame(frame);
        if (!clip)
            continue;
        // A clip that starts exactly on the frame may be found here, but the split refuses it, so
        // an existing cut is left as it is.
        const SequenceObjectPtr piece = SplitObject(model, clip, frame);
        if (!piece)
            continue;
        // Both halves of a linked pair are filed under the visual clip's id: a visual piece by its
        // own clip, an audio piece by the clip it is linked to. Finish comes after the last track,
        // when both pieces are known.
        if (clip->Type() == project::ObjectType_Visual)
            agent.AddVisual(clip->ID(), piece);
        else
            agent.AddAudio(clip->LinkedObjectID(), piece);
    }
    agent.Finish();
}

// Removes the frames from a up to, but not including, b from one clip. A new piece is returned
// only when the range lies strictly inside the clip; null can mean that the clip was missed,
// removed or trimmed at one end.
SequenceObjectPtr CutRangeFromObject(const SequenceModelPtr& model, int a, int b,
                                     const SequenceObjectPtr& clip) {
    const int s = clip->StartFrame();
    const int e = clip->EndFrame();
    const bool audio = clip->Type() == project::ObjectType_Audio;
    const common::DataType kind = audio ? common::DataTypeAudioObject : common::DataTypeVisualObject;
    const common::DataField field =
        audio ? common::DataFieldAudioObjectInstanceStart : common::DataFieldVisualObjectInstanceStart;
    // A clip that merely touches the range, ending at a or starting at b, is left alone.
    if (!(s < b) || !(a < e))
        return nullptr;
    if (a <= s && e <= b) {
        Push(new RemoveObjectCmd(model, clip->ID()));
        return nullptr;
    }
    // A fade at the cut edge is shortened while some of it is left; any other transition goes.
    const auto trimEdge = [&model](const TransitionPtr& transition, int cut, bool fade) {
        if (!transition)
            return;
        // With 10 frames cut, a fade of 25 keeps 15, while a fade of 8 is used up and removed.
        if (fade && cut < transition->Length())
            SetTransition(model, transition, common::DataFieldTransitionLength, transition->Length() - cut);
        else
            Push(new RemoveTransitionCmd(model, transition));
    };
    // The range covers the clip's tail. A transition without a target clip counts as a fade out
    // and may be shortened; one leading into another clip loses its contact there and is removed.
    if (s < a && e <= b) {
        const TransitionPtr out = clip->OutgoingTransition();
        trimEdge(out, e - a, out && out->ToObject().IsNull());
        Push(new ResizeObjectCmd(model, clip, s, a));
        return nullptr;
    }
    // The range covers the clip's head. The asset start moves on by the frames cut, so the rest
    // keeps its content: a clip at 100 to 200 with asset start 0, cut up to 130, now starts at
    // asset frame 30.
    if (a <= s && b < e) {
        const TransitionPtr in = clip->IncomingTransition();
        trimEdge(in, b - s, in && in->FromObject().IsNull());
        Push(new ResizeObjectCmd(model, clip, b, e));
        if (FollowsMedia(clip))
            Push(new SetDataCmd(model, kind, clip->ID(), field, clip->AssetInstanceStart() + (b - s)));
        return nullptr;
    }
    // The clip spans the range: its tail becomes a copy of it from b on.
    const int assetEnd = clip->AssetInstanceEnd();
    // The asset end above and the transition here are read while the clip still has its full
    // length; the resize below would change what they describe.
    const TransitionPtr out = clip->OutgoingTransition();
    SequenceObjectPtr next;
    if (out) {
        if (!out->ToObject().IsNull())
            next = model->GetSequenceObject(out->ToObject());
        Push(new RemoveTransitionCmd(model, out));
    }
    Push(new ResizeObjectCmd(model, clip, s, a));
    const SequenceObjectPtr piece = CopySequenceObject(clip, false);
    // Counts back from the old inclusive asset end. For a clip at 0 to 100 showing asset frames 0
    // to 99, cutting 40 to 60 gives 99 + 60 - 100 + 1 = 60, the asset frame that was at b before.
    if (FollowsMedia(clip))
        piece->SetAssetInstanceStart(assetEnd + b - e + 1);
    Push(new InsertObjectCmd(model, model->GetTrack(clip->ParentTrackID()), piece, b, e));
    AttachTransition(model, piece, next, out);
    return piece;
}

// Empties a range on one track except for the clips in keep. The agent hears of each clip handled,
// also with a null piece where no tail was split off; finishing the agent is left to the caller.
void ClearRange(const SequenceModelPtr& model, RelinkAgent& agent, int first, int last,
                const project::SequenceTrackPtr& track, const Clips& keep) {
    for (const SequenceObjectPtr& clip : ToClips(track->Objects().FindInRange(first, last))) {
        if (keep.contains(clip))
            continue;
        agent.AddSplit(clip, CutRangeFromObject(model, first, last, clip));
    }
}

// Shifts one clip and crops it at limit. With limit 1000 and offset 50, a clip at 930 to 980
// becomes 980 to 1000, and one starting at 960 is removed. maxEnd collects the furthest end of the
// clips that remain.
void MoveObjectBy(const SequenceModelPtr& model, const SequenceObjectPtr& clip, int offset, int limit,
                  int& maxEnd) {
    const int start = clip->StartFrame() + offset;
    if (start < limit) {
        const int end = std::min(clip->EndFrame() + offset, limit);
        Push(new ResizeObjectCmd(model, clip, start, end));
        maxEnd = std::max(maxEnd, end);
    } else {
        Push(new RemoveObjectCmd(model, clip->ID()));
    }
}

void OffsetTrack(const SequenceModelPtr& model, const project::SequenceTrackPtr& track, int offset, int from,
                 int mode) {
    project::SequenceObjectList& objects = track->Objects();
    if (objects.IsEmpty())
        return;
    Clips clips = ToClips(objects.FindInRange(from, SequenceLength(model)));
    // Decides whether the first clip found moves along. One starting before from stays put in both
    // modes; one starting exactly at from moves in mode 0 and stays in mode 1. A negative from
    // skips this test.
    if (from >= 0 && !clips.isEmpty()) {
        const int firstStart = clips.front()->StartFrame();
        if ((mode == 1 && from >= firstStart) || (mode == 0 && firstStart < from))
            clips.removeFirst();
    }
    if (clips.isEmpty())
        return;
    // A move to the left stops at frame 0 or at the end of the clip before, which does not move.
    // If the first clip starts at 50, the previous one ends at 30 and the offset is -40, the
    // offset becomes -20. All clips share the reduced offset, so their spacing is kept.
    if (offset < 0) {
        const SequenceObjectPtr& first = clips.front();
        const int start = first->StartFrame() + offset;
        if (start < 0)
            offset = -first->StartFrame();
        SequenceObjectPtr previous;
        SequenceObjectPtr next;
        objects.FindAdjacentObjects(first->StartFrame(), previous, next, first);
        if (previous && start < previous->EndFrame())
            offset = previous->EndFrame() - first->StartFrame();
    }
    const int limit = MaximumSequenceFrame(model);
    int maxEnd = 0;
    // Clips move in the order that frees space ahead of them: the last one first when going right,
    // the first one first when going left. Otherwise a clip would be pushed onto a neighbour still
    // waiting to move.
    if (offset > 0) {
        for (auto it = clips.crbegin(); it != clips.crend(); ++it)
            MoveObjectBy(model, *it, offset, limit, maxEnd);
    } else {
        for (const SequenceObjectPtr& clip : clips)
            MoveObjectBy(model, clip, offset, limit, maxEnd);
    }
    // Contacts can be judged only once all clips are in their final places.
    DropDetachedTransitions(model, clips);
    ExtendSequence(model, maxEnd, false);
}

void OffsetAllTracks(const SequenceModelPtr& model, int offset, int from, int mode) {
    for (const project::SequenceTrackPtr& track : AllTracks(model))
        OffsetTrack(model, track, offset, from, mode);
}

// Finds the largest shift, up to the gap's length, that the measured tracks have room for, then
// moves all tracks left by it. The track named by trackId is not measured but is moved too; a null
// id measures them all.
void CloseGap(const SequenceModelPtr& model, int gapStart, int gapEnd, const kcore::KtID& trackId) {
    int shift = gapEnd - gapStart;
    int a = gapStart;
    const int length = SequenceLength(model);
    for (const project::SequenceTrackPtr& track : AllTracks(model)) {
        if (!trackId.IsNull() && track->ID() == trackId)
            continue;
        const Clips clips = ToClips(track->Objects().FindInRange(gapStart, length));
        if (clips.isEmpty())
            continue;
        const SequenceObjectPtr first = track->Objects().FirstByTime();
        SequenceObjectPtr p;
        // Picks the first clip that will really move, since mode 1 below leaves a clip starting at
        // or before gapStart in place.
        if (clips.front()->StartFrame() > gapStart)
            p = clips.front();
        else if (clips.size() >= 2)
            p = clips[1];
        if (p && p == first) {
            if (0 < p->StartFrame() && p->StartFrame() < shift)
                shift = p->StartFrame();
        } else if (p) {
            SequenceObjectPtr previous;
            SequenceObjectPtr next;
            track->Objects().FindAdjacentObjects(p->StartFrame(), previous, next, p);
            if (previous) {
                // For a gap of 100 to 150, a track with clips at 90 to 120 and from 140 on has
                // room for 20, so the shift drops from 50 to 20 on all tracks. a then marks where
                // this narrower gap begins.
                const int room = p->StartFrame() - previous->EndFrame();
                if (0 <= room && room < shift) {
                    shift = room;
                    a = previous->EndFrame();
                }
            }
        }
        // Also checks the spaces after clips that end by a or lie across it. Both a and shift
        // carry over from the tracks before, so each track can only narrow the result further.
        for (qsizetype j = 0; j + 1 < clips.size(); ++j) {
            const SequenceObjectPtr& c = clips[j];
            if (c->EndFrame() <= a || (c->StartFrame() <= a && a < c->EndFrame())) {
                const int room = clips[j + 1]->StartFrame() - c->EndFrame();
                if (0 <= room && room < shift) {
                    shift = room;
                    a = c->EndFrame();
                }
            }
        }
    }
    for (const project::SequenceTrackPtr& track : AllTracks(model))
        OffsetTrack(model, track, -shift, gapStart, 1);
}

// Makes room for end plus 60 seconds, capped at the maximum: at 25 frames per second an end of
// 1000 gives 2500. Without force a sequence that already reaches end is left alone; with force it
// may also become shorter.
void ExtendSequence(const SequenceModelPtr& model, int end, bool force) {
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    const int current = sequence->Settings().FrameCount();
    if (!force && current >= end)
        return;
    const int wanted =
        std::min(end + int(sequence->Settings().FrameRate() * 60.0), MaximumSequenceFrame(model));
    if (wanted != current)
        Push(new SetDataCmd(model, common::DataTypeSequence, sequence->ID(), common::DataFieldSequenceLength,
                            wanted));
}

// Puts a transition taken from a split clip onto the piece that now holds its end. The piece must
// already be on its track. Without a next clip it becomes an outgoing fade, no longer than the
// piece.
void AttachTransition(const SequenceModelPtr& model, const SequenceObjectPtr& piece,
                      const SequenceObjectPtr& next, const TransitionPtr& transition) {
    if (!transition)
        return;
    const int length = piece->Length();
    if (!next) {
        Push(new InsertTransitionCmd(model, transition, TransitionPlacementOutgoing, piece, nullptr));
        if (length < transition->Length())
            SetTransition(model, transition, common::DataFieldTransitionLength, length);
        return;
    }
    const int oldLength = transition->Length();
    const int oldStart = transition->RelativeStartFrame();
    Push(new InsertTransitionCmd(model, transition, TransitionPlacementBetween, piece, next));
    // A negative relative start counts the frames before the cut, which must fit in the piece.
    // With length 30, start -15 and a piece of 10 frames, the start becomes -10 and the length 25,
    // so the 15 frames after the cut stay.
    if (length < std::abs(oldStart)) {
        SetTransition(model, transition, common::DataFieldTransitionRelativeStart, -length);
        SetTransition(model, transition, common::DataFieldTransitionLength, oldLength + oldStart + length);
    }
}

// Removes transitions between two clips that no longer touch. Fades, which have no clip at their
// other end, stay, and clips that the move removed from the model are skipped.
void DropDetachedTransitions(const SequenceModelPtr& model, const Clips& clips) {
    for (const SequenceObjectPtr& clip : clips) {
        if (!model->ContainsObject(clip->ID()))
            continue;
        SequenceObjectPtr previous;
        SequenceObjectPtr next;
        FindTouchingNeighbours(model, clip, previous, next);
        if (const TransitionPtr in = clip->IncomingTransition(); in && !in->FromObject().IsNull())
            if (!previous || previous->ID() != in->FromObject())
                Push(new RemoveTransitionCmd(model, in));
        if (const TransitionPtr out = clip->OutgoingTransition(); out && !out->ToObject().IsNull())
            if (!next || next->ID() != out->ToObject())
                Push(new RemoveTransitionCmd(model, out));
    }
}

project::SequenceTrackPtr AppendTrack(const SequenceModelPtr& model, project::TrackType kind) {
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    const bool video = kind == project::TrackType_Video;
    // The count taken before the insertion serves as the new track's index and, plus one, as its
    // number: with two video tracks the new one is "Video 3" at index 2. Names already in use are
    // not looked at.
    const int count = int(video ? sequence->VideoTracks().Count() : sequence->AudioTracks().Count());
    const std::wstring name =
        (video ? QStringLiteral("Video %1") : QStringLiteral("Audio %1")).arg(count + 1).toStdWString();
    project::SequenceTrackPtr track;
    if (video)
        track = project::VideoTrack::Create(sequence, name);
    else
        track = project::AudioTrack::Create(sequence, name);
    Push(new InsertTrackCmd(model, track, count));
    return track;
}

} // namespace oxel::ui::sequence::SequenceTools
