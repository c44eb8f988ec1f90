#pragma once
// The free operations of the sequence timeline that the views, the drop handler, the actions and
// the edit operations share: questions about clips on the editor sequence (how far an edge may move,
// in which order a group of clips is handled, where a paste would land and whether it collides,
// which track pairs with a track, how tall a row is, the longest sequence), the records that carry
// clips through drags and the clipboard, and the edits themselves. The edits change the document
// only through undo commands. GUI thread only.
//
// A clip whose track is missing from its kind's list throws std::logic_error "Index invalid".

#include <sequence/SequenceModel.h>
#include <settings/LorvexAppApi.h>

#include <model/TreeItem.h>

#include <kcore/KtID.h>
#include <project/AbstractAsset.h>
#include <project/AbstractSequenceObject.h>
#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/SequenceTracks.h>
#include <project/Transition.h>
#include <project/VisualObject.h>

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QMultiMap>
#include <QString>

#include <cstdint>
#include <functional>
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
LORVEX_APP_API int EarliestStartFrame(const Clips& clips);
LORVEX_APP_API int LatestEndFrame(const Clips& clips);

// The video tracks in list order, then the audio tracks.
LORVEX_APP_API std::vector<project::SequenceTrackPtr> AllTracks(const SequenceModelPtr& model);
// The position of the track in its kind's list.
int TrackListIndex(const SequenceModelPtr& model, const project::SequenceTrackPtr& track);
// The position of the clip's track in its kind's list.
int TrackIndex(const SequenceModelPtr& model, const project::SequenceObjectPtr& clip);
// Order 0 ascending by track, 1 from the last track down. Equal keys come out in the reverse of
// their input order.
LORVEX_APP_API Clips SortByTrack(const SequenceModelPtr& model, const Clips& clips, int order);
// Order 0 ascending by start frame, 1 descending; equal keys as SortByTrack.
LORVEX_APP_API Clips SortByStartFrame(const Clips& clips, int order);
LORVEX_APP_API Clips SortByStartThenTrack(const SequenceModelPtr& model, const Clips& clips, int startOrder,
                                          int trackOrder);
// The clips that lie inside the span of another clip of the list.
LORVEX_APP_API Clips CoveredObjects(const Clips& clips);

// Moves frame into [edge - before, edge + after] around the clip's start (end) frame.
void LimitToStartFrame(const SequenceModelPtr& model, int before, int after, int& frame,
                       const project::SequenceObjectPtr& clip);
void LimitToEndFrame(const SequenceModelPtr& model, int before, int after, int& frame,
                     const project::SequenceObjectPtr& clip);
// A transition is at most five seconds long, and never reaches past its clips' other transitions.
LORVEX_APP_API Limits TransitionResizeLimits(const SequenceModelPtr& model, int side, int frame,
                                             const project::TransitionPtr& transition);
// The most every clip's edge may move at once: gaps to the neighbours, the media's length, and one
// frame kept. (0, 0) for an empty list, or when a clip already starts beyond its media's end.
LORVEX_APP_API Limits ObjectResizeLimits(const SequenceModelPtr& model, int side, const Clips& clips);

// The frame at three hours: the largest end frame the edits allow.
LORVEX_APP_API int MaximumSequenceFrame(const SequenceModelPtr& model);
// Whether pasting the clips (recorded on the given track indices) at frame would overlap clips of
// the sequence; targetTrack, when given, moves the clips of its kind to start on it.
LORVEX_APP_API bool HasPasteConflict(const SequenceModelPtr& model, int frame,
                                     const project::SequenceTrackPtr& targetTrack, const Clips& clips,
                                     const QList<int>& trackIndices);
// The neighbours on the clip's track that touch it; each output is empty when none touches there.
LORVEX_APP_API bool FindTouchingNeighbours(const SequenceModelPtr& model,
                                           const project::SequenceObjectPtr& clip,
                                           project::SequenceObjectPtr& previous,
                                           project::SequenceObjectPtr& next);
// 24, 48 or 80 pixels by the sequence's preview size.
LORVEX_APP_API int TrackRowHeight(const SequenceModelPtr& model);
// The track of the other kind at the same index; empty when that list is shorter.
LORVEX_APP_API project::SequenceTrackPtr PartnerTrack(const SequenceModelPtr& model,
                                                      const project::SequenceTrackPtr& track);
// One clip per linked pair (the visual one), and only clips on tracks.
LORVEX_APP_API Clips PrimaryObjects(const Clips& clips);
// A separate copy with a new identifier, on no track and unlinked; with withTransitions also with
// copies of its fades. Empty for an empty clip.
LORVEX_APP_API project::SequenceObjectPtr CopySequenceObject(const project::SequenceObjectPtr& clip,
                                                             bool withTransitions);

LORVEX_APP_API Clips SelectedVisualObjects(const SequenceModelPtr& model);
LORVEX_APP_API Clips SelectedAudioObjects(const SequenceModelPtr& model);
LORVEX_APP_API Clips SelectedObjects(const SequenceModelPtr& model);

// Appends the project's assets that the media XML of a drag names, by the rules of the media data
// reader (common::AssetsFromMediaData): DropAllFound, or DropSomeMissing when one of them is not in
// the project or the text breaks before its end.
LORVEX_APP_API int ReadDroppedAssets(const SequenceModelPtr& model, const QByteArray& xml,
                                     QList<project::AssetPtr>& assets);
// Whether a drop of these assets onto the empty sequence is to offer taking over the clip's frame
// rate, size and pixel aspect ratio: one readable media file with video whose format differs.
LORVEX_APP_API bool ShouldMatchSequenceToClip(const project::EditorSequencePtr& sequence,
                                              const QList<project::AssetPtr>& assets);
LORVEX_APP_API bool FrameRatesEqual(double a, double b);
// Pushes, into the caller's transaction, the frame rate, width, height and pixel aspect of the first
// asset's video where they differ from the sequence's; nothing for anything but readable media with
// video.
LORVEX_APP_API void MatchSequenceToClip(const SequenceModelPtr& model,
                                        const QList<project::AssetPtr>& assets);
// The length in sequence frames of the first media asset dropped, the whole media or (useTrimmer)
// the trimmer's marks. False, and length untouched, when that asset has no video or there is none.
LORVEX_APP_API bool DroppedClipLength(const project::EditorSequencePtr& sequence,
                                      const QList<project::AssetPtr>& assets, bool useTrimmer, int& length);

// Push only the values that change, into the caller's transaction.
LORVEX_APP_API void SetInOutToContents(const SequenceModelPtr& model);
void SetInOutPoints(const SequenceModelPtr& model, int in, int out);

// std::invalid_argument "Unknown object type" for a clip of neither kind.
LORVEX_APP_API void SelectSequenceObjects(const SequenceModelPtr& model, const Clips& clips,
                                          common::DataType focusType, const kcore::KtID& focusId);
// By the kinds of the model's rows; flags, when not 0, travel as the selection's options.
LORVEX_APP_API void SelectByIds(const SequenceModelPtr& model, const QList<kcore::KtID>& ids, int flags);
// Effect instances and transitions by their rows; std::invalid_argument "Unknown object type" for
// a row of another kind.
LORVEX_APP_API void SelectInstances(const SequenceModelPtr& model, const QList<common::TreeItemPtr>& items);

// --- edits that move clips on their tracks -------------------------------------------------------
// Each pushes its commands one by one into the caller's transaction; none opens one itself.

// The new right-hand piece, or empty unless start < frame < end.
LORVEX_APP_API project::SequenceObjectPtr SplitObject(const SequenceModelPtr& model,
                                                      const project::SequenceObjectPtr& clip, int frame);
// Splits the clip and its linked partner, and links the two pieces.
LORVEX_APP_API bool SliceObject(const SequenceModelPtr& model, const project::SequenceObjectPtr& clip,
                                int frame);
// Splits the clip under the frame on every track; pairs split together are linked again.
LORVEX_APP_API void SliceAllObjects(const SequenceModelPtr& model, int frame);
// Takes the frames [first, last) out of the clip: the new right-hand piece when the clip spanned
// the range (a copy of it, with its properties and effects), else empty.
LORVEX_APP_API project::SequenceObjectPtr CutRangeFromObject(const SequenceModelPtr& model, int first,
                                                             int last,
                                                             const project::SequenceObjectPtr& clip);
// Clears [first, last) on the track except for the clips kept; the pieces go to the agent.
LORVEX_APP_API void ClearRange(const SequenceModelPtr& model, RelinkAgent& agent, int first, int last,
                               const project::SequenceTrackPtr& track, const Clips& keep);
// A clip moved to or past limit is deleted; one that reaches past it is cut there. maxEnd grows
// to the moved clip's new end.
LORVEX_APP_API void MoveObjectBy(const SequenceModelPtr& model, const project::SequenceObjectPtr& clip,
                                 int offset, int limit, int& maxEnd);
// Moves the clips at and after from (mode 1 leaves one that starts exactly there); moving left
// never starts before frame 0 or before the end of the clip in front.
LORVEX_APP_API void OffsetTrack(const SequenceModelPtr& model, const project::SequenceTrackPtr& track,
                                int offset, int from, int mode);
LORVEX_APP_API void OffsetAllTracks(const SequenceModelPtr& model, int offset, int from, int mode);
// Moves everything after the gap [start, end) left by as much as every track allows.
LORVEX_APP_API void CloseGap(const SequenceModelPtr& model, int start, int end, const kcore::KtID& trackId);
// Lengthens the sequence to end plus one minute (never past three hours); with force also shortens it.
LORVEX_APP_API void ExtendSequence(const SequenceModelPtr& model, int end, bool force);
// Puts a transition a split took off back at the piece's end (into next when given), fitted to
// the piece.
void AttachTransition(const SequenceModelPtr& model, const project::SequenceObjectPtr& piece,
                      const project::SequenceObjectPtr& next, const project::TransitionPtr& transition);
// Removes the transitions of the clips whose other clip no longer touches them.
void DropDetachedTransitions(const SequenceModelPtr& model, const Clips& clips);
// A new track of the kind after the last one, named "Video %1" or "Audio %1" by its number.
project::SequenceTrackPtr AppendTrack(const SequenceModelPtr& model, project::TrackType kind);

// --- removing, rippling and pairing the selection ------------------------------------------------

// The selected effects, else the selected clips, onto the clipboard and off the sequence in one step.
LORVEX_APP_API void Cut(const SequenceModelPtr& model);
// The selected effects, else one selected transition alone, else the selected clips.
LORVEX_APP_API void Remove(const SequenceModelPtr& model);
// Frame -1 and no track: the selected clips, each closing the gap it leaves where every track can
// follow; otherwise the gap at the frame of the track.
LORVEX_APP_API void RippleDelete(const SequenceModelPtr& model, int frame,
                                 const project::SequenceTrackPtr& track);
LORVEX_APP_API bool CanRippleDelete(const SequenceModelPtr& model, int frame,
                                    const project::SequenceTrackPtr& track);
// Whether every other track can close up at the frame: its clip there is not butted against the
// next one (clips to ignore do not count).
bool RippleAllowedAt(const SequenceModelPtr& model, int frame, const kcore::KtID& trackId,
                     const Clips& ignore);
bool CanRippleObjects(const SequenceModelPtr& model, const Clips& clips);
bool CanRippleGap(const SequenceModelPtr& model, const project::SequenceTrackPtr& track, int frame);
void RippleDeleteObjects(const SequenceModelPtr& model, const Clips& clips);
void RippleDeleteGap(const SequenceModelPtr& model, const project::SequenceTrackPtr& track, int frame);
// A copy of each selected effect right after it.
LORVEX_APP_API void DuplicateEffects(const SequenceModelPtr& model);
// One selected visual and one selected audio clip, both unlinked (linked to each other).
LORVEX_APP_API void Link(const SequenceModelPtr& model);
LORVEX_APP_API void Unlink(const SequenceModelPtr& model);

// --- whole-selection operations and navigation ---------------------------------------------------

// Every clip of every track; no undo step.
LORVEX_APP_API void SelectAll(const SequenceModelPtr& model);
// Every property of the selected objects, groups and rows back to its default, in one step.
LORVEX_APP_API void ResetSelection(const SequenceModelPtr& model);
void ResetObjectProperties(const SequenceModelPtr& model, const kcore::KtID& object);
void ResetRowsBelow(const SequenceModelPtr& model, const common::TreeItemPtr& row);
void ResetPropertyRow(const SequenceModelPtr& model, const common::TreeItemPtr& row);
// The current time to the next (previous) clip edge; no undo step.
LORVEX_APP_API void GoToNextEdit(const SequenceModelPtr& model);
LORVEX_APP_API void GoToPreviousEdit(const SequenceModelPtr& model);

// --- fitting clips into the frame -----------------------------------------------------------------

enum FitMode : std::int32_t { FitFrame = 0, FitWidth = 1, FitHeight = 2 };

// Scales the clip to the frame (width and height apart, or both by one of them), and puts its
// rotation, anchor point and position back to the centre. An offline clip, or one whose asset
// reports no size, is left alone.
LORVEX_APP_API void FitObjectToFrame(const SequenceModelPtr& model, const project::VisualObjectPtr& clip,
                                     int mode);
LORVEX_APP_API void CenterObjectInFrame(const SequenceModelPtr& model, const project::VisualObjectPtr& clip);
// True when every clip shows an offline media file or image (also for none).
LORVEX_APP_API bool AllObjectsOffline(const project::ProjectPtr& project, const Clips& clips);

// --- transfer records ----------------------------------------------------------------------------
// Clips, tracks and transitions travel through drags and the clipboard as records in a QDataStream
// of kTransferStreamVersion: by value (a clip's whole XML, to be made again) or by reference (the
// identifier of an object of the open sequence). Records may come from another process or version:
// the readers check every field, look identifiers up without throwing and answer TransferFailed for
// what they cannot use, with the stream after the record (or at its broken end).

inline constexpr QDataStream::Version kTransferStreamVersion = QDataStream::Qt_4_6;
// A paste makes every track up to a record's track index: a record naming a track beyond this
// many of its kind is refused rather than filling the sequence with empty tracks.
inline constexpr int kMaximumTrackCount = 1000;

enum TransferMode : std::int32_t { ByValue = 10, ByReference = 11 };
// TransferFailed: the kind has no by-value form (writing), or the record is broken, names an asset,
// object or plug-in that is not there (reading). TransferReferenceOnly: a by-value record of a kind
// that only has references.
enum TransferResult : std::int32_t { TransferOk = 10, TransferFailed = 11, TransferReferenceOnly = 13 };

// A transition between two clips of one batch waits here, under the identifier of the clip it is
// waiting for, until that clip is read or copied too; what is still waiting at the end is dropped.
struct PendingTransition {
    enum Side : std::int32_t { WaitsForPrevious = 2, WaitsForNext = 3 };
    project::SequenceObjectPtr clip;
    project::TransitionPtr transition;
    Side side = WaitsForPrevious;
};
using PendingTransitions = QMultiMap<kcore::KtID, PendingTransition>;

// Writes the mode alone for a mode of neither kind. TransferOk.
LORVEX_APP_API int WriteSequenceObject(const SequenceModelPtr& model, const project::SequenceObjectPtr& clip,
                                       QDataStream& stream, int mode);
// A by-value clip comes back with its own identifiers, its fades and the transitions it shares with
// a clip of the same batch; a reference gives the clip of the open sequence (track index 0 and null
// identifiers then).
int ReadSequenceObject(const SequenceModelPtr& model, QDataStream& stream, int& trackIndex,
                       project::SequenceObjectPtr& clip, kcore::KtID& objectId, kcore::KtID& linkedId,
                       PendingTransitions& pending);
// A 32-bit count, then the records. The reader keeps the records that read well and answers the
// first other result.
LORVEX_APP_API int WriteSequenceObjects(const SequenceModelPtr& model, const Clips& clips,
                                        QDataStream& stream, int mode);
LORVEX_APP_API int ReadSequenceObjects(const SequenceModelPtr& model, QDataStream& stream, Clips& clips,
                                       QList<int>& trackIndices, QList<kcore::KtID>& objectIds,
                                       QList<kcore::KtID>& linkedIds);
LORVEX_APP_API int WriteTrackReference(const SequenceModelPtr& model, const project::SequenceTrackPtr& track,
                                       QDataStream& stream, int mode);
LORVEX_APP_API int ReadTrackReference(const SequenceModelPtr& model, QDataStream& stream,
                                      project::SequenceTrackPtr& track);
LORVEX_APP_API int WriteTransitionReference(const SequenceModelPtr& model,
                                            const project::TransitionPtr& transition, QDataStream& stream,
                                            int mode);
LORVEX_APP_API int ReadTransitionReference(const SequenceModelPtr& model, QDataStream& stream,
                                           project::TransitionPtr& transition);
// After copy was made of source: the transitions source shares with a clip copied earlier in the
// batch are made again between the two copies; the others wait in pending for their other clip.
// Fades are the copy's own business.
LORVEX_APP_API void PairCopiedTransitions(const project::SequenceObjectPtr& source,
                                          const project::SequenceObjectPtr& copy,
                                          PendingTransitions& pending);

// --- the clipboard -------------------------------------------------------------------------------

enum PasteMode : std::int32_t { PasteOverlay = 0, PasteInsert = 1, PasteCreateTracks = 2 };

// The selected effects when there are any, else the selected clips by value (also none).
LORVEX_APP_API void CopyToClipboard(const SequenceModelPtr& model);
// Whether the clipboard's effects can go onto the clip that owns the property-tree row.
LORVEX_APP_API bool CanPasteEffectsOnto(const SequenceModelPtr& model, const common::TreeItemPtr& row);
// Appends the clipboard's effects of the right kind to the clip of the first selected row; true
// when the clipboard held effects (whether any was pasted or not).
LORVEX_APP_API bool PasteEffects(const SequenceModelPtr& model);
// The clipboard's effects, or else its clips with their first start at frame: over what lies there
// (overlay), pushing it right (insert), or on new tracks. targetTrack, when given, is where the
// clips of its kind begin. Frame -1 pastes effects only.
LORVEX_APP_API void PasteAssetInstances(const SequenceModelPtr& model, int frame,
                                        const project::SequenceTrackPtr& targetTrack, int mode);

// Appends to an owner a copy of each effect it is given, re-parented to that owner.
struct AppendEffectsFunctor {
    kcore::KtID parent;
    kcore::KtID timeline;
    // The owner's setter that appends.
    std::function<void(const project::EffectInstancePtr&)> add;
    void operator()(const project::EffectInstancePtr& effect) const;
};

// --- composite shots -----------------------------------------------------------------------------

// The answers of the conversion dialog: where the composite shot's format comes from, and whether
// the clip's effects and transform go into it or stay on the clip that replaces it.
enum CompositeShotSource : std::int32_t { FromSelectedClip = 1000, FromEditorSequence = 1001 };
enum CompositeShotAttributes : std::int32_t { MoveWithClip = 1002, LeaveHere = 1003 };

// Replaces the clip (and its partner when it shows the same frames of the same asset) by clips of a
// new composite shot that holds the clip's asset as its one layer, in one undo step; a clip without
// partner gets one of the other kind. The new clip, or empty (nothing changed) for no clip or a clip
// whose asset is gone.
LORVEX_APP_API project::SequenceObjectPtr MakeCompositeShot(const SequenceModelPtr& model,
                                                            const project::SequenceObjectPtr& clip,
                                                            const QString& name, int source, int attributes);
// The format of the composite shot before it enters the project; sizes are at least 1.
LORVEX_APP_API void ApplyCompositeShotSettings(const project::EditorSequencePtr& sequence,
                                               const project::AssetPtr& asset,
                                               const project::CompositionAssetPtr& compositeShot, int source);
// Copies of the clip's effects and its transform (visual) or level (audio) statics onto the layer,
// which is in no composite shot yet.
void MoveAttributesToLayer(const kcore::KtID& compositeShotId, const project::SequenceObjectPtr& clip,
                           const project::AssetLayerPtr& layer);
// Copies of the clip's effects, for the timeline given, and all its properties onto a clip on no track.
void CopyAttributesToObject(const kcore::KtID& timelineId, const project::SequenceObjectPtr& clip,
                            const project::SequenceObjectPtr& newClip);
// The one selected clip (the first of two) into a composite shot, which then is selected with its
// partner and opened; nothing for any other selection.
LORVEX_APP_API void ConvertSelectionToCompositeShot(const SequenceModelPtr& model, const QString& name,
                                                    int source, int attributes);

} // namespace oxel::ui::sequence::SequenceTools
