/*
 * Answers frame and track questions about clips, compares dropped media with the sequence, and
 * pushes sequence settings and selections to the model. Nothing is kept between calls: the
 * functions read the model afresh, so an answer holds only until the next command. The sorts feed
 * one another, and the covered-clip sweep relies on the start order. Resize limits, paste checks
 * and neighbour searches work in sequence frames, with a clip's end frame being the first frame
 * after it. Functions that change settings push separate commands and expect the caller to group
 * them.
 */
#include <sequence/SequenceTools.h>

#include <common/formats/ClipboardRecords.h>

#include <sequence/DataCommands.h>

#include <model/AssetMetaTypes.h>
#include <model/AssetQueries.h>
#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/SequenceMetaTypes.h>
#include <model/SettingsMetaTypes.h>

#include <media/KtAbstractMediaFile.h>
#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/CompositionAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>
#include <project/VisualObject.h>

#include <QApplication>
#include <QMultiMap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace oxel::ui::sequence::SequenceTools {

namespace {

using project::SequenceObjectPtr;

// Equal keys come out in the reverse of their input order: QMultiMap puts a new item before the
// equal ones already there, and the callers' orders rely on it.
template <typename KeyOf> Clips SortedBy(const Clips& clips, KeyOf&& keyOf) {
    // The map hands its values back in ascending key order, so a caller gets a descending order by
    // passing a key that falls as the wanted rank rises.
    QMultiMap<int, SequenceObjectPtr> sorted;
    for (const SequenceObjectPtr& clip : clips)
        sorted.insert(keyOf(clip), clip);
    return sorted.values();
}

// Counts the tracks of the clip's own kind, so it pairs with TrackIndex, which numbers the track
// within that same list.
int TrackCount(const SequenceModelPtr& model, const SequenceObjectPtr& clip) {
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    return int(clip->Type() == project::ObjectType_Visual ? sequence->VideoTracks().Count()
                                                          : sequence->AudioTracks().Count());
}

double SequenceRate(const SequenceModelPtr& model) {
    return model->GetEditorSequence()->Settings().FrameRate();
}

// The asset's length in sequence frames; 0 for media without streams.
int AssetLength(const project::AssetPtr& asset, double rate) {
    // A composition takes its length from its own settings. Media with both streams is measured by
    // its video; the audio counts only when there is no video stream.
    if (const auto shot = std::dynamic_pointer_cast<project::CompositionAsset>(asset))
        return shot->Settings().FrameCount(rate);
    if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset)) {
        if (const auto video = media->VideoStream())
            return video->FrameCount(rate);
        if (const auto audio = media->AudioStream())
            return audio->FrameCount(rate);
    }
    return 0;
}

// A frame well inside the clip, used as the probe for the neighbour search. The half is truncated:
// a clip from 100 with length 25 gives 112.
int MiddleOf(const SequenceObjectPtr& clip) {
    return clip->StartFrame() + int(clip->Length() * 0.5);
}

} // namespace

int EarliestStartFrame(const Clips& clips) {
    if (clips.isEmpty())
        return 0;
    // Seeded from the first clip and not from 0, as a 0 would win against every later start and
    // hide the real minimum.
    int earliest = clips.front()->StartFrame();
    for (const SequenceObjectPtr& clip : clips)
        earliest = std::min(earliest, clip->StartFrame());
    return earliest;
}

int LatestEndFrame(const Clips& clips) {
    if (clips.isEmpty())
        return 0;
    // Seeded from a real clip too, so the result is always the end of one of the clips given.
    int latest = clips.front()->EndFrame();
    for (const SequenceObjectPtr& clip : clips)
        latest = std::max(latest, clip->EndFrame());
    return latest;
}

std::vector<project::SequenceTrackPtr> AllTracks(const SequenceModelPtr& model) {
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    std::vector<project::SequenceTrackPtr> tracks;
    for (const project::VideoTrackPtr& track : sequence->VideoTracks())
        tracks.push_back(track);
    for (const project::AudioTrackPtr& track : sequence->AudioTracks())
        tracks.push_back(track);
    return tracks;
}

// A null track takes the same path as one that is not in the list: both throw, so callers get a
// valid index or no result at all.
int TrackListIndex(const SequenceModelPtr& model, const project::SequenceTrackPtr& track) {
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    std::size_t index = 0;
    const bool found =
        track &&
        (track->Type() == project::TrackType_Video
             ? sequence->VideoTracks().IndexOf(std::dynamic_pointer_cast<project::VideoTrack>(track), index)
             : sequence->AudioTracks().IndexOf(std::dynamic_pointer_cast<project::AudioTrack>(track), index));
    if (!found)
        throw std::logic_error("Index invalid");
    return int(index);
}

int TrackIndex(const SequenceModelPtr& model, const SequenceObjectPtr& clip) {
    const project::SequenceTrackPtr track = model->GetTrack(clip->ParentTrackID());
    // A clip's track of the other kind is no track of its list either.
    if ((track->Type() == project::TrackType_Video) != (clip->Type() == project::ObjectType_Visual))
        throw std::logic_error("Index invalid");
    return TrackListIndex(model, track);
}

Clips SortByTrack(const SequenceModelPtr& model, const Clips& clips, int order) {
    return SortedBy(clips, [&](const SequenceObjectPtr& clip) {
        const int index = TrackIndex(model, clip);
        // With three tracks the indices 0, 1 and 2 become the keys 3, 2 and 1, which brings the
        // last track out first. In a mixed list each clip is counted against its own kind's
        // tracks, so visual and audio clips interleave by key.
        return order == 0 ? index : TrackCount(model, clip) - index;
    });
}

Clips SortByStartFrame(const Clips& clips, int order) {
    return SortedBy(clips, [order](const SequenceObjectPtr& clip) {
        // Negating the start turns the map's ascending order into a descending one: starts 0 and
        // 50 become 0 and -50, and 50 comes first.
        return order == 0 ? clip->StartFrame() : -clip->StartFrame();
    });
}

// Sorts by start, then sorts each run of equal starts by track. Clips equal in both, such as a
// visual and an audio clip on track 0 with the same start, are reversed once by each sort and so
// end up in their input order.
Clips SortByStartThenTrack(const SequenceModelPtr& model, const Clips& clips, int startOrder,
                           int trackOrder) {
    Clips result;
    Clips group;
    bool first = true;
    int groupStart = 0;
    for (const SequenceObjectPtr& clip : SortByStartFrame(clips, startOrder)) {
        // A new start closes the run gathered so far. The flag keeps the first clip from being
        // compared with the initial 0, which is a legal start frame and no marker.
        if (!first && clip->StartFrame() != groupStart) {
            result += SortByTrack(model, group, trackOrder);
            group.clear();
        }
        first = false;
        groupStart = clip->StartFrame();
        group.append(clip);
    }
    // The last run has no following clip to close it, so it is added here; for an empty input this
    // adds nothing.
    result += SortByTrack(model, group, trackOrder);
    return result;
}

// Sweeps the clips by start and keeps the one that reaches furthest so far. With [0,100), [10,50)
// and [80,120), the second is covered and the third takes over because it ends later. Only frames
// are compared, so a clip can be covered by one on another track.
Clips CoveredObjects(const Clips& clips) {
    Clips covered;
    SequenceObjectPtr current;
    // With both at -1, a first clip starting at frame 0 or later counts as lying past the end and
    // becomes the current one.
    int start = -1;
    int end = -1;
    const auto take = [&](const SequenceObjectPtr& clip) {
        current = clip;
        start = clip->StartFrame();
        end = clip->EndFrame();
    };
    for (const SequenceObjectPtr& clip : SortByStartFrame(clips, 0)) {
        // Clips with the same start come in no order of length, so a longer one may follow a
        // shorter one. The shorter one held until now is then the covered one.
        if (current && clip->StartFrame() == start && clip->EndFrame() > end) {
            covered.append(current);
            take(clip);
        } else if (clip->StartFrame() >= end) {
            take(clip);
        } else if (clip->EndFrame() > end) {
            // A partial overlap covers neither clip. The later end is kept, so that what follows
            // is measured against the furthest reach.
            take(clip);
        } else {
            // A clip with exactly the same span as the current one lands here too, so of several
            // identical spans one stays out of the result.
            covered.append(clip);
        }
    }
    return covered;
}

void LimitToStartFrame(const SequenceModelPtr&, int before, int after, int& frame,
                       const SequenceObjectPtr& clip) {
    // The bounds must not cross, so before plus after may not be negative. A clip starting at 100
    // with before 10 and after 5 holds the frame within 90 to 105.
    frame = std::clamp(frame, clip->StartFrame() - before, clip->StartFrame() + after);
}

void LimitToEndFrame(const SequenceModelPtr&, int before, int after, int& frame,
                     const SequenceObjectPtr& clip) {
    frame = std::clamp(frame, clip->EndFrame() - before, clip->EndFrame() + after);
}

// Returns how far the edge now at frame can go left and right. The side matters only for a
// transition between two clips; with a single clip, the end that has the clip tells which edge can
// move.
Limits TransitionResizeLimits(const SequenceModelPtr& model, int side, int frame,
                              const project::TransitionPtr& transition) {
    // What is left of the longest allowed length: at 25 frames per second, a transition of 40
    // frames can still grow by 125 - 40 = 85.
    const int spare = int(5.0 * SequenceRate(model)) - transition->Length();
    const SequenceObjectPtr from =
        transition->FromObject().IsNull() ? nullptr : model->GetSequenceObject(transition->FromObject());
    const SequenceObjectPtr to =
        transition->ToObject().IsNull() ? nullptr : model->GetSequenceObject(transition->ToObject());
    // The frames at the start of the first clip that its incoming transition occupies. The
    // relative start is negative when that transition begins before the cut: length 30 from -10
    // uses 20 frames of this clip.
    int used = 0;
    if (from && from->IncomingTransition())
        used = from->IncomingTransition()->Length() + from->IncomingTransition()->RelativeStartFrame();
    int limit = 0;
    if (to) {
        limit = to->EndFrame();
        // An outgoing fade lies wholly inside the clip, so its length comes off the end. One
        // shared with a following clip begins at its relative start, counted from the cut.
        if (const project::TransitionPtr out = to->OutgoingTransition())
            limit = out->ToObject().IsNull() ? to->EndFrame() - out->Length()
                                             : to->EndFrame() + out->RelativeStartFrame();
    }
    if (from && to) {
        // Shrinking stops one frame short of the cut, so both clips keep a part in the transition.
        // With length 30 from -10, the left edge can move 9 frames right and the right edge 19
        // frames left.
        if (side == LeftEdge)
            return {std::min(frame - (from->StartFrame() + used), spare),
                    std::abs(transition->RelativeStartFrame()) - 1};
        return {transition->Length() + transition->RelativeStartFrame() - 1, std::min(limit - frame, spare)};
    }
    if (from)
        return {std::min(frame - (from->StartFrame() + used), spare), from->EndFrame() - frame - 1};
    if (to)
        return {frame - to->StartFrame() - 1, std::min(limit - frame, spare)};
    return {0, 0};
}

// Collects each clip's room on both sides and returns the smallest of each, so one offset can be
// applied to the whole group. Clips with 12 and 5 free frames allow 5.
Limits ObjectResizeLimits(const SequenceModelPtr& model, int side, const Clips& clips) {
    if (clips.isEmpty())
        return {0, 0};
    const project::ProjectPtr project = model->GetProject();
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    const double rate = SequenceRate(model);
    std::multiset<int> left;
    std::multiset<int> right;
    for (const SequenceObjectPtr& clip : clips) {
        const project::SequenceTrackPtr track = model->GetTrack(clip->ParentTrackID());
        SequenceObjectPtr previous;
        SequenceObjectPtr next;
        track->Objects().FindAdjacentObjects(MiddleOf(clip), previous, next, clip);
        // Without a neighbour, the room runs to frame 0 on the left and to the sequence's set
        // length on the right.
        const int gapLeft = clip->StartFrame() - (previous ? previous->EndFrame() : 0);
        const int gapRight =
            (next ? next->StartFrame() : sequence->Settings().FrameCount()) - clip->EndFrame();
        const project::AssetPtr asset = project ? clip->Asset(project->Assets()) : nullptr;
        const auto kind = clip->AssetType();
        // Images and solids have no frames to run out of, so only the neighbours and the
        // sequence's borders limit them.
        if (kind == project::AssetType::ImageAsset || kind == project::AssetType::SolidAsset) {
            (side == LeftEdge ? left : right).insert(side == LeftEdge ? gapLeft : gapRight);
        } else if (!asset || asset->IsOffline()) {
            (side == LeftEdge ? left : right)
                .insert(side == LeftEdge ? clip->AssetInstanceStart() : gapRight);
        } else {
            const int length = AssetLength(asset, rate);
            // One such clip stops the resize for the whole group, whatever the other clips would
            // allow.
            if (clip->AssetInstanceStart() >= length)
                return {0, 0};
            // Moving the left edge outward needs both a free gap on the track and unused media in
            // front of the clip's first frame.
            if (side == LeftEdge)
                left.insert(std::min(gapLeft, clip->AssetInstanceStart()));
            else
                right.insert(std::min(gapRight, length - clip->AssetInstanceEnd() - 1));
        }
        // At least one frame stays.
        (side == LeftEdge ? right : left).insert(clip->EndFrame() - clip->StartFrame() - 1);
    }
    // The sets are ordered, so their first element is the tightest limit.
    return {left.empty() ? 0 : *left.begin(), right.empty() ? 0 : *right.begin()};
}

int MaximumSequenceFrame(const SequenceModelPtr& model) {
    return int(SequenceRate(model) * 10800.0);
}

// Works out each clip's track and shifted span as a paste would place them, and stops at the first
// occupied one. It only reads the model.
bool HasPasteConflict(const SequenceModelPtr& model, int frame, const project::SequenceTrackPtr& targetTrack,
                      const Clips& clips, const QList<int>& trackIndices) {
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    // All clips move by the same amount, so their spacing is kept: with the earliest start at 100
    // and a paste at 250, each moves by 150.
    const int offset = frame - EarliestStartFrame(clips);
    int visualBase = -1;
    int audioBase = -1;
    int targetIndex = -1;
    if (targetTrack) {
        std::size_t index = 0;
        if (targetTrack->Type() == project::TrackType_Video
                ? sequence->VideoTracks().IndexOf(std::dynamic_pointer_cast<project::VideoTrack>(targetTrack),
                                                  index)
                : sequence->AudioTracks().IndexOf(std::dynamic_pointer_cast<project::AudioTrack>(targetTrack),
                                                  index))
            targetIndex = int(index);
    }
    // Clips and indices are matched by position; entries beyond the shorter list are ignored.
    for (qsizetype i = 0; i < clips.size() && i < trackIndices.size(); ++i) {
        const SequenceObjectPtr& clip = clips[i];
        const bool visual = clip->Type() == project::ObjectType_Visual;
        int& base = visual ? visualBase : audioBase;
        // The first clip of each kind sets that kind's base, and the others keep their distance
        // from it. Recorded on tracks 1 and 3 with target 4, they land on 4 and 6.
        if (base < 0)
            base = trackIndices[i];
        int destination = trackIndices[i];
        // Clips of the other kind stay on their recorded tracks, and so do all clips when the
        // target is not in the sequence's list.
        if (targetTrack && targetIndex >= 0 && (targetTrack->Type() == project::TrackType_Video) == visual)
            destination = targetIndex + (trackIndices[i] - base);
        const std::size_t count = visual ? sequence->VideoTracks().Count() : sequence->AudioTracks().Count();
        // There is no track at this index, so there is nothing to collide with.
        if (destination < 0 || std::size_t(destination) >= count)
            continue;
        const project::SequenceObjectList& objects =
            visual ? sequence->VideoTracks()[std::size_t(destination)]->Objects()
                   : sequence->AudioTracks()[std::size_t(destination)]->Objects();
        if (!objects.FindInRange(clip->StartFrame() + offset, clip->EndFrame() + offset).IsEmpty())
            return true;
    }
    return false;
}

// Finds the nearest clips on either side, then discards those separated by a gap. For a null clip
// or an unknown track it returns before touching the outputs, so callers should go by the return
// value.
bool FindTouchingNeighbours(const SequenceModelPtr& model, const SequenceObjectPtr& clip,
                            SequenceObjectPtr& previous, SequenceObjectPtr& next) {
    if (!clip)
        return false;
    const project::SequenceTrackPtr track =
        model->GetEditorSequence()->FindSequenceTrackByID(clip->ParentTrackID());
    if (!track)
        return false;
    track->Objects().FindAdjacentObjects(MiddleOf(clip), previous, next, clip);
    // End frames are exclusive, so touching means that one clip's end equals the next one's start.
    if (next && next->StartFrame() != clip->EndFrame())
        next.reset();
    if (previous && previous->EndFrame() != clip->StartFrame())
        previous.reset();
    return previous || next;
}

int TrackRowHeight(const SequenceModelPtr& model) {
    double factor = 1.0;
    switch (model->GetEditorSequence()->SequenceTrackPreviewSize()) {
    case project::SequencePreviewSize_None:
        factor = 0.3;
        break;
    case project::SequencePreviewSize_Medium:
        factor = 0.6;
        break;
    default:
        break;
    }
    // The factors 0.3 and 0.6 give 24 and 48; any other preview size keeps the full 80.
    return int(factor * 80.0);
}

project::SequenceTrackPtr PartnerTrack(const SequenceModelPtr& model,
                                       const project::SequenceTrackPtr& track) {
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    // A track that is not in its list throws here, so an empty result only means that the other
    // list is shorter.
    const std::size_t index = std::size_t(TrackListIndex(model, track));
    if (track->Type() == project::TrackType_Video)
        return index < sequence->AudioTracks().Count() ? sequence->AudioTracks()[index] : nullptr;
    return index < sequence->VideoTracks().Count() ? sequence->VideoTracks()[index] : nullptr;
}

Clips PrimaryObjects(const Clips& clips) {
    Clips primary;
    // A linked audio clip is left out whether or not its visual partner is in the list; an
    // unlinked one stays.
    for (const SequenceObjectPtr& clip : clips)
        if (!clip->ParentTrackID().IsNull() &&
            (clip->LinkedObjectID().IsNull() || clip->Type() == project::ObjectType_Visual))
            primary.append(clip);
    return primary;
}

SequenceObjectPtr CopySequenceObject(const SequenceObjectPtr& clip, bool withTransitions) {
    if (!clip)
        return nullptr;
    // The type decides which static cast is valid; whatever is not visual is handled as audio.
    if (clip->Type() == project::ObjectType_Visual)
        return project::VisualObject::Copy(std::static_pointer_cast<project::VisualObject>(clip),
                                           withTransitions);
    return project::AudioObject::Copy(std::static_pointer_cast<project::AudioObject>(clip), withTransitions);
}

namespace {

Clips SelectedOfType(const SequenceModelPtr& model, common::DataType type) {
    Clips clips;
    for (const kcore::KtID& id : model->SelectedIds({type}))
        clips.append(model->GetSequenceObject(id));
    return clips;
}

} // namespace

Clips SelectedVisualObjects(const SequenceModelPtr& model) {
    return SelectedOfType(model, common::DataTypeVisualObject);
}

Clips SelectedAudioObjects(const SequenceModelPtr& model) {
    return SelectedOfType(model, common::DataTypeAudioObject);
}

Clips SelectedObjects(const SequenceModelPtr& model) {
    // Visual clips come first, then audio, and a pair with both halves selected appears as two
    // clips.
    return SelectedVisualObjects(model) + SelectedAudioObjects(model);
}

int ReadDroppedAssets(const SequenceModelPtr& model, const QByteArray& xml,
                      QList<project::AssetPtr>& assets) {
    const project::ProjectPtr project = model->GetProject();
    // Without a project no identifier can be looked up; the list stays as it was given.
    if (!project)
        return DropSomeMissing;
    // The media panel's reader of its own drag data: the sequence drops by the same rules.
    return common::AssetsFromMediaData(project, xml, assets) == common::kRecordOk ? DropAllFound
                                                                                  : DropSomeMissing;
}

bool FrameRatesEqual(double a, double b) {
    // The tolerance scales with the smaller rate. At 25 it is 2.5e-11, enough to absorb rounding,
    // while 23.976 and 24000/1001 differ by about 0.00002 and count as different. A rate of 0
    // equals only 0.
    return std::fabs(a - b) <= 1e-12 * std::min(std::fabs(a), std::fabs(b));
}

namespace {

// The video of a media asset whose file opened and reads.
project::MediaVideoStreamPtr ReadableVideo(const project::AssetPtr& asset) {
    const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
    // The order matters: the media file may be null, so it is tested before its status is read.
    if (!media || media->MediaFileStatus() != project::MediaAsset::Ok || !media->MediaFile() ||
        media->MediaFile()->Status() != 0 || !media->HasVideo())
        return nullptr;
    return media->VideoStream();
}

} // namespace

bool ShouldMatchSequenceToClip(const project::EditorSequencePtr& sequence,
                               const QList<project::AssetPtr>& assets) {
    // Several assets have no single format to take over, so the question arises for exactly one.
    if (assets.size() != 1)
        return false;
    for (const project::VideoTrackPtr& track : sequence->VideoTracks())
        if (track->Objects().Count() != 0)
            return false;
    for (const project::AudioTrackPtr& track : sequence->AudioTracks())
        if (track->Objects().Count() != 0)
            return false;
    const project::MediaVideoStreamPtr video = ReadableVideo(assets.front());
    if (!video)
        return false;
    const project::AudioVideoSettings& settings = sequence->Settings();
    // Rates are computed values and need the tolerance; the sizes and the pixel aspect ratio are
    // compared exactly.
    return !FrameRatesEqual(video->FrameRate(), settings.FrameRate()) || video->Width() != settings.Width() ||
           video->Height() != settings.Height() || video->AspectRatio() != settings.PixelAspectRatio();
}

// Checks neither that the sequence is empty nor that there is a single asset; that is the part of
// ShouldMatchSequenceToClip. Only the first asset is looked at.
void MatchSequenceToClip(const SequenceModelPtr& model, const QList<project::AssetPtr>& assets) {
    if (!model || assets.isEmpty())
        return;
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    const project::MediaVideoStreamPtr video = ReadableVideo(assets.front());
    if (!sequence || !video)
        return;
    const project::AudioVideoSettings& settings = sequence->Settings();
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    const auto push = [&](common::DataField field, const QVariant& value) {
        processor.Push(new SetDataCmd(model, common::DataTypeSequence, sequence->ID(), field, value));
    };
    // Read before the first change: each push changes the settings.
    const double rate = video->FrameRate();
    const int width = video->Width();
    const int height = video->Height();
    const project::PAR par = video->AspectRatio();
    // The settings are held by reference and follow the sequence, so all four comparisons are made
    // before the first push; otherwise a change could alter a later comparison.
    const bool rateDiffers = !FrameRatesEqual(rate, settings.FrameRate());
    const bool widthDiffers = width != settings.Width();
    const bool heightDiffers = height != settings.Height();
    const bool parDiffers = par != settings.PixelAspectRatio();
    if (rateDiffers)
        push(common::DataFieldSequenceFrameRate, rate);
    if (widthDiffers)
        push(common::DataFieldSequenceWidth, width);
    if (heightDiffers)
        push(common::DataFieldSequenceHeight, height);
    if (parDiffers)
        push(common::DataFieldSequencePixelAspectRatio, QVariant::fromValue(par));
}

bool DroppedClipLength(const project::EditorSequencePtr& sequence, const QList<project::AssetPtr>& assets,
                       bool useTrimmer, int& length) {
    // Null entries and other asset kinds are skipped, but the search ends at the first media
    // asset: if that one has no video, later ones are not tried.
    const auto first = std::find_if(assets.begin(), assets.end(), [](const project::AssetPtr& asset) {
        return asset && asset->Type() == project::AssetType::MediaAsset;
    });
    if (first == assets.end())
        return false;
    const auto media = std::static_pointer_cast<project::MediaAsset>(*first);
    const project::MediaVideoStreamPtr video = media->HasVideo() ? media->VideoStream() : nullptr;
    if (!video)
        return false;
    const double rate = sequence->Settings().FrameRate();
    length = video->FrameCount(rate);
    if (useTrimmer) {
        // An unset mark stands for that end of the media.
        const int in = std::max(media->TrimmerInPoint(), 0);
        const int out = media->TrimmerOutPoint() < 0 ? video->FrameCount() - 1 : media->TrimmerOutPoint();
        // Both marks are inclusive and count media frames, hence the + 1 and the conversion by the
        // two rates. Marks 10 and 109 on 50 fps media make 100 frames, or 50 in a 25 fps sequence;
        // a fraction is dropped.
        length = int(rate / video->FrameRate() * (out + 1 - in));
    }
    return true;
}

void SetInOutPoints(const SequenceModelPtr& model, int in, int out) {
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    if (sequence->InPoint() != in)
        processor.Push(new SetDataCmd(model, common::DataTypeSequence, sequence->ID(),
                                      common::DataFieldSequenceInPoint, in));
    // Compared after the in point was pushed, so against the out point the sequence holds by then.
    if (sequence->OutPoint() != out)
        processor.Push(new SetDataCmd(model, common::DataTypeSequence, sequence->ID(),
                                      common::DataFieldSequenceOutPoint, out));
}

void SetInOutToContents(const SequenceModelPtr& model) {
    int start = 0;
    int end = 0;
    common::GetSequenceContentRange(*model->GetEditorSequence(), start, end);
    SetInOutPoints(model, start, end);
}

void SelectSequenceObjects(const SequenceModelPtr& model, const Clips& clips, common::DataType focusType,
                           const kcore::KtID& focusId) {
    // An empty list leaves the present selection alone; it does not clear it.
    if (clips.isEmpty())
        return;
    common::CommonModel::SelectionByType groups;
    for (const SequenceObjectPtr& clip : clips)
        groups[ClipObjectType(clip)].append(clip->ID());
    model->Select(groups, focusType, focusId);
}

// Identifiers without a row in the model drop out of the groups. Unlike SelectSequenceObjects, an
// empty list still reaches the model, as an empty selection.
void SelectByIds(const SequenceModelPtr& model, const QList<kcore::KtID>& ids, int flags) {
    common::CommonModel::DataRecord record;
    for (const kcore::KtID& id : ids)
        if (const TreeItemPtr row = model->FindCachedObject(id))
            record.selection[row->ObjectType()].append(id);
    // A single identifier also becomes the focus, even when it has no row; its type is then none.
    if (ids.size() == 1) {
        const TreeItemPtr row = model->FindCachedObject(ids.front());
        record.type = row ? row->ObjectType() : common::DataTypeNone;
        record.id = ids.front();
    }
    // The keys held at the moment of the call travel with the record, so a delayed call would
    // carry a different state.
    record.modifiers = QApplication::keyboardModifiers();
    if (flags != 0)
        record.payload = flags;
    model->SetSelection(record);
}

void SelectInstances(const SequenceModelPtr& model, const QList<common::TreeItemPtr>& items) {
    if (items.isEmpty())
        return;
    common::CommonModel::SelectionByType groups;
    for (const common::TreeItemPtr& item : items) {
        const common::DataType type = item->ObjectType();
        // The rows are checked while the groups are built, so a wrong kind throws before the
        // selection is changed.
        if (type != common::DataTypeVisualEffect && type != common::DataTypeAudioEffect &&
            type != common::DataTypeTransition)
            throw std::invalid_argument("Unknown object type");
        groups[type].append(item->ObjectID());
    }
    // The selection is made without a focus object: the type is none and the identifier is null.
    model->Select(groups, common::DataTypeNone, kcore::KtID());
}

} // namespace oxel::ui::sequence::SequenceTools
