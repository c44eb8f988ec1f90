#pragma once
// The free operations of the sequence timeline that the views, the drop handler, the actions and
// the edit operations share. This part answers questions about clips on the editor sequence (how
// far an edge may move, in which order a group of clips is handled, where a paste would land and
// whether it collides, which track pairs with a track, how tall a row is, the longest sequence),
// reads the assets a drop names, and sets the selection and the in and out points. Only the last
// two change anything, through the model and undo commands. GUI thread only.
//
// A clip whose track is missing from its kind's list throws std::logic_error "Index invalid".

#include <sequence/SequenceModel.h>

#include <common/TreeItem.h>

#include <kcore/KtID.h>
#include <project/AbstractAsset.h>
#include <project/AbstractSequenceObject.h>
#include <project/EditorSequence.h>
#include <project/SequenceTracks.h>
#include <project/Transition.h>
#include <project/VisualObject.h>

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <utility>
#include <vector>

namespace oxel::ui::sequence {
class RelinkAgent;
} // namespace oxel::ui::sequence

namespace oxel::ui::sequence::SequenceTools {

using Clips = QList<project::SequenceObjectPtr>;
// How far an edge may move: to the left, to the right (frames).
using Limits = std::pair<int, int>;

enum EdgeSide : std::int32_t { LeftEdge = 10, RightEdge = 11 };
// The results of ReadDroppedAssets.
enum DropResult : std::int32_t { DropAllFound = 10, DropSomeMissing = 11 };

// 0 for an empty list.
int EarliestStartFrame(const Clips& clips);
int LatestEndFrame(const Clips& clips);

// The video tracks in list order, then the audio tracks.
std::vector<project::SequenceTrackPtr> AllTracks(const SequenceModelPtr& model);
// The position of the clip's track in its kind's list.
int TrackIndex(const SequenceModelPtr& model, const project::SequenceObjectPtr& clip);
// Order 0 ascending by track, 1 from the last track down. Equal keys come out in the reverse of
// their input order.
Clips SortByTrack(const SequenceModelPtr& model, const Clips& clips, int order);
// Order 0 ascending by start frame, 1 descending; equal keys as SortByTrack.
Clips SortByStartFrame(const Clips& clips, int order);
Clips SortByStartThenTrack(const SequenceModelPtr& model, const Clips& clips, int startOrder, int trackOrder);
// The clips that lie inside the span of another clip of the list.
Clips CoveredObjects(const Clips& clips);

// Moves frame into [edge - before, edge + after] around the clip's start (end) frame.
void LimitToStartFrame(const SequenceModelPtr& model, int before, int after, int& frame,
                       const project::SequenceObjectPtr& clip);
void LimitToEndFrame(const SequenceModelPtr& model, int before, int after, int& frame,
                     const project::SequenceObjectPtr& clip);
// A transition is at most five seconds long, and never reaches past its clips' other transitions.
Limits TransitionResizeLimits(const SequenceModelPtr& model, int side, int frame,
                              const project::TransitionPtr& transition);
// The most every clip's edge may move at once: gaps to the neighbours, the media's length, and one
// frame kept. (0, 0) for an empty list, or when a clip already starts beyond its media's end.
Limits ObjectResizeLimits(const SequenceModelPtr& model, int side, const Clips& clips);

// The frame at three hours: the largest end frame the edits allow.
int MaximumSequenceFrame(const SequenceModelPtr& model);
// Whether pasting the clips (recorded on the given track indices) at frame would overlap clips of
// the sequence; targetTrack, when given, moves the clips of its kind to start on it.
bool HasPasteConflict(const SequenceModelPtr& model, int frame, const project::SequenceTrackPtr& targetTrack,
                      const Clips& clips, const QList<int>& trackIndices);
// The neighbours on the clip's track that touch it; each output is empty when none touches there.
bool FindTouchingNeighbours(const SequenceModelPtr& model, const project::SequenceObjectPtr& clip,
                            project::SequenceObjectPtr& previous, project::SequenceObjectPtr& next);
// 24, 48 or 80 pixels by the sequence's preview size.
int TrackRowHeight(const SequenceModelPtr& model);
// The track of the other kind at the same index; empty when that list is shorter.
project::SequenceTrackPtr PartnerTrack(const SequenceModelPtr& model, const project::SequenceTrackPtr& track);
// One clip per linked pair (the visual one), and only clips on tracks.
Clips PrimaryObjects(const Clips& clips);
// A separate copy with a new identifier, on no track and unlinked; with withTransitions also with
// copies of its fades. Empty for an empty clip.
project::SequenceObjectPtr CopySequenceObject(const project::SequenceObjectPtr& clip, bool withTransitions);

Clips SelectedVisualObjects(const SequenceModelPtr& model);
Clips SelectedAudioObjects(const SequenceModelPtr& model);
Clips SelectedObjects(const SequenceModelPtr& model);

// Appends the project's assets that the media XML of a drag names, first occurrence of each in
// document order: DropAllFound, or DropSomeMissing when one of them is not in the project. A text
// that does not parse names nothing.
int ReadDroppedAssets(const SequenceModelPtr& model, const QByteArray& xml, QList<project::AssetPtr>& assets);
bool FrameRatesEqual(double a, double b);

// Push only the values that change, into the caller's transaction.
void SetInOutToContents(const SequenceModelPtr& model);
void SetInOutPoints(const SequenceModelPtr& model, int in, int out);

// std::invalid_argument "Unknown object type" for a clip of neither kind.
void SelectSequenceObjects(const SequenceModelPtr& model, const Clips& clips, common::DataType focusType,
                           const kcore::KtID& focusId);
// By the kinds of the model's rows; flags, when not 0, travel as the selection's options.
void SelectByIds(const SequenceModelPtr& model, const QList<kcore::KtID>& ids, int flags);
// Effect instances and transitions by their rows; std::invalid_argument "Unknown object type" for
// a row of another kind.
void SelectInstances(const SequenceModelPtr& model, const QList<common::TreeItemPtr>& items);

// --- edits that move clips on their tracks -------------------------------------------------------
// Each pushes its commands one by one into the caller's transaction; none opens one itself.

// The new right-hand piece, or empty unless start < frame < end.
project::SequenceObjectPtr SplitObject(const SequenceModelPtr& model, const project::SequenceObjectPtr& clip,
                                       int frame);
// Splits the clip and its linked partner, and links the two pieces.
bool SliceObject(const SequenceModelPtr& model, const project::SequenceObjectPtr& clip, int frame);
// Splits the clip under the frame on every track; pairs split together are linked again.
void SliceAllObjects(const SequenceModelPtr& model, int frame);
// Takes the frames [first, last) out of the clip: the new right-hand piece when the clip spanned
// the range (a copy of it, with its properties and effects), else empty.
project::SequenceObjectPtr CutRangeFromObject(const SequenceModelPtr& model, int first, int last,
                                              const project::SequenceObjectPtr& clip);
// Clears [first, last) on the track except for the clips kept; the pieces go to the agent.
void ClearRange(const SequenceModelPtr& model, RelinkAgent& agent, int first, int last,
                const project::SequenceTrackPtr& track, const Clips& keep);
// A clip moved to or past limit is deleted; one that reaches past it is cut there. maxEnd grows
// to the moved clip's new end.
void MoveObjectBy(const SequenceModelPtr& model, const project::SequenceObjectPtr& clip, int offset,
                  int limit, int& maxEnd);
// Moves the clips at and after from (mode 1 leaves one that starts exactly there); moving left
// never starts before frame 0 or before the end of the clip in front.
void OffsetTrack(const SequenceModelPtr& model, const project::SequenceTrackPtr& track, int offset, int from,
                 int mode);
void OffsetAllTracks(const SequenceModelPtr& model, int offset, int from, int mode);
// Moves everything after the gap [start, end) left by as much as every track allows.
void CloseGap(const SequenceModelPtr& model, int start, int end, const kcore::KtID& trackId);
// Lengthens the sequence to end plus one minute (never past three hours); with force also shortens it.
void ExtendSequence(const SequenceModelPtr& model, int end, bool force);
// Puts a transition a split took off back at the piece's end (into next when given), fitted to
// the piece.
void AttachTransition(const SequenceModelPtr& model, const project::SequenceObjectPtr& piece,
                      const project::SequenceObjectPtr& next, const project::TransitionPtr& transition);
// Removes the transitions of the clips whose other clip no longer touches them.
void DropDetachedTransitions(const SequenceModelPtr& model, const Clips& clips);

// --- removing, rippling and pairing the selection ------------------------------------------------

// The selected effects, else one selected transition alone, else the selected clips.
void Remove(const SequenceModelPtr& model);
// Frame -1 and no track: the selected clips, each closing the gap it leaves where every track can
// follow; otherwise the gap at the frame of the track.
void RippleDelete(const SequenceModelPtr& model, int frame, const project::SequenceTrackPtr& track);
bool CanRippleDelete(const SequenceModelPtr& model, int frame, const project::SequenceTrackPtr& track);
// Whether every other track can close up at the frame: its clip there is not butted against the
// next one (clips to ignore do not count).
bool RippleAllowedAt(const SequenceModelPtr& model, int frame, const kcore::KtID& trackId,
                     const Clips& ignore);
bool CanRippleObjects(const SequenceModelPtr& model, const Clips& clips);
bool CanRippleGap(const SequenceModelPtr& model, const project::SequenceTrackPtr& track, int frame);
void RippleDeleteObjects(const SequenceModelPtr& model, const Clips& clips);
void RippleDeleteGap(const SequenceModelPtr& model, const project::SequenceTrackPtr& track, int frame);
// A copy of each selected effect right after it.
void DuplicateEffects(const SequenceModelPtr& model);
// One selected visual and one selected audio clip, both unlinked (linked to each other).
void Link(const SequenceModelPtr& model);
void Unlink(const SequenceModelPtr& model);

// --- whole-selection operations and navigation ---------------------------------------------------

// Every clip of every track; no undo step.
void SelectAll(const SequenceModelPtr& model);
// Every property of the selected objects, groups and rows back to its default, in one step.
void ResetSelection(const SequenceModelPtr& model);
void ResetObjectProperties(const SequenceModelPtr& model, const kcore::KtID& object);
void ResetRowsBelow(const SequenceModelPtr& model, const common::TreeItemPtr& row);
void ResetPropertyRow(const SequenceModelPtr& model, const common::TreeItemPtr& row);
// The current time to the next (previous) clip edge; no undo step.
void GoToNextEdit(const SequenceModelPtr& model);
void GoToPreviousEdit(const SequenceModelPtr& model);

// --- fitting clips into the frame -----------------------------------------------------------------

enum FitMode : std::int32_t { FitFrame = 0, FitWidth = 1, FitHeight = 2 };

// Scales the clip to the frame (width and height apart, or both by one of them), and puts its
// rotation, anchor point and position back to the centre. An offline clip, or one whose asset
// reports no size, is left alone.
void FitObjectToFrame(const SequenceModelPtr& model, const project::VisualObjectPtr& clip, int mode);
void CenterObjectInFrame(const SequenceModelPtr& model, const project::VisualObjectPtr& clip);
// True when every clip shows an offline media file or image (also for none).
bool AllObjectsOffline(const project::ProjectPtr& project, const Clips& clips);

} // namespace oxel::ui::sequence::SequenceTools
