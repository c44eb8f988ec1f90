#pragma once
// The clips of one track of the editor sequence, in ascending order of their start frames, and
// the time questions asked of a track: which clip covers a frame, which touch a range, which lie
// before and after a frame. Inserting a clip registers it in the sequence's clip index, removing
// and clearing unregister it; the look-up by ID goes through that index.
//
// The list neither checks nor prevents overlaps; clips with equal start frames have no defined
// order among themselves. Start and end frames are always asked of the clips.
//
// Threads: no lock. The renderers and the mixers on other threads than the program's read copies
// of their own, made from snapshots.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/AbstractSequenceObject.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace oxel::project {

class AudioTrack;
class EditorSequence;
class VideoTrack;

using SequenceObjectPtrList = kcore::KtList<SequenceObjectPtr, std::vector>;
using ConstSequenceObjectPtr = std::shared_ptr<const AbstractSequenceObject>;
using ConstSequenceObjectPtrList = kcore::KtList<ConstSequenceObjectPtr, std::vector>;

class PROJECT_API SequenceObjectList {
public:
    ~SequenceObjectList();
    SequenceObjectList(const SequenceObjectList&) = delete;
    SequenceObjectList& operator=(const SequenceObjectList&) = delete;

    bool IsEmpty() const;
    std::uint32_t Count() const;
    // Every look-up has two forms: the writers' list hands out clips they may change through
    // their setters; a reader holding the list const (a snapshot's track) gets them const.
    // The clip at that position in start-frame order; std::out_of_range from Count() on.
    const SequenceObjectPtr& operator[](std::uint32_t index);
    ConstSequenceObjectPtr operator[](std::uint32_t index) const;
    // The earliest and the latest starting clip; std::out_of_range on an empty list.
    const SequenceObjectPtr& FirstByTime();
    ConstSequenceObjectPtr FirstByTime() const;
    const SequenceObjectPtr& LastByTime();
    ConstSequenceObjectPtr LastByTime() const;

    // A clip starting exactly on frame (the first of several), else empty.
    SequenceObjectPtr GetByStartFrame(int frame);
    ConstSequenceObjectPtr GetByStartFrame(int frame) const;
    // The clip of that ID when the sequence knows it and it carries this list's track ID as its
    // parent track; the array itself is not searched.
    SequenceObjectPtr GetByID(const kcore::KtID& id);
    ConstSequenceObjectPtr GetByID(const kcore::KtID& id) const;
    // The clip covering frame (StartFrame <= frame < EndFrame), else empty.
    SequenceObjectPtr FindOnFrame(int frame);
    ConstSequenceObjectPtr FindOnFrame(int frame) const;
    // The clips touching [start, max(start, end)), in list order.
    SequenceObjectPtrList FindInRange(int start, int end);
    ConstSequenceObjectPtrList FindInRange(int start, int end) const;
    // Calls fn with each clip FindInRange lists, in its order, without making the list: a drag
    // asks every track for a window of a few frames on each move. fn must not edit the list.
    void ForEachInRange(int start, int end, const std::function<void(const SequenceObjectPtr&)>& fn);
    void ForEachInRange(int start, int end,
                        const std::function<void(const ConstSequenceObjectPtr&)>& fn) const;
    // The nearest clip ending at or before frame into previous, and the nearest starting after it
    // into next, passing over exclude (compared by ID). A clip covering frame or starting on it is
    // neither. An output for which nothing is found keeps its value.
    void FindAdjacentObjects(int frame, SequenceObjectPtr& previous, SequenceObjectPtr& next,
                             const ConstSequenceObjectPtr& exclude);
    void FindAdjacentObjects(int frame, ConstSequenceObjectPtr& previous, ConstSequenceObjectPtr& next,
                             const ConstSequenceObjectPtr& exclude) const;
    // Calls fn with every clip in list order, as the list stands when the call begins: fn may edit
    // the list without disturbing the walk.
    void ForEach(const std::function<void(SequenceObjectPtr)>& fn);
    void ForEach(const std::function<void(ConstSequenceObjectPtr)>& fn) const;

    // Sets the clip's start frame (its end frame stays), places it in order and registers it.
    void Insert(const SequenceObjectPtr& object, int startFrame);
    // Moves a clip of this list to a new start; with keepLength its end moves along, else the clip
    // is trimmed or extended at its head.
    void Move(const SequenceObjectPtr& object, int startFrame, bool keepLength);
    // Takes this very clip off the list and unregisters it; a clip that is not on the list changes
    // nothing.
    void Remove(const SequenceObjectPtr& object);
    // The clip GetByID finds (empty when it finds none), taken off the list.
    SequenceObjectPtr Remove(const kcore::KtID& id);
    // Takes every clip off the list and unregisters each.
    void Clear();

private:
    friend class VideoTrack;
    friend class AbstractSequenceTrack;
    friend class AudioTrack;

    // sequence may be null: the clips are then registered nowhere and GetByID finds none.
    SequenceObjectList(EditorSequence* sequence, const kcore::KtID& trackId);
    void SetTrackID(const kcore::KtID& trackId);
    // Inserting, moving and removing raise the track's node, and a clip inserted is linked below it.
    void SetRevisionOwner(const RevisionNodePtr& owner);

    struct SequenceObjectList_Impl;
    std::unique_ptr<SequenceObjectList_Impl> impl_;
};

} // namespace oxel::project
