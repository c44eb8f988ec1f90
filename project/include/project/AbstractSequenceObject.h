#pragma once
// A clip of the editor sequence: one use of an asset on a track, covering the sequence frames
// from StartFrame up to (not including) EndFrame, with its own properties, effect chain and an
// optional transition at each end. Video clips (VisualObject) and audio clips (AudioObject)
// implement it; tracks, the sequence and the other libraries handle clips through it.
//
// Sequence frame f of a clip shows asset frame AssetInstanceStart() + (f - StartFrame()); the
// speed is stored with the clip but takes no part in that mapping.

#include <kcore/KtID.h>
#include <project/AbstractAssetInstance.h>
#include <project/ConstPtrView.h>
#include <project/EffectInstance.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace oxel::project {

class AbstractAsset;
class AssetList;
class PropertyManager;
class SequenceObjectList;
class Transition;
using TransitionPtr = std::shared_ptr<Transition>;

// Stored with the clip's element name; the values never change.
enum ObjectType : std::int32_t {
    ObjectType_Visual = 0,
    ObjectType_Audio = 1,
};

class PROJECT_API AbstractSequenceObject : public AbstractAssetInstance, public Revisioned {
public:
    AbstractSequenceObject() = default;
    AbstractSequenceObject(const AbstractSequenceObject& other)
        : AbstractAssetInstance(other), Revisioned() {}
    AbstractSequenceObject& operator=(const AbstractSequenceObject&) { return *this; }
    ~AbstractSequenceObject() override {}

    // The sequence the clip was made for.
    virtual const kcore::KtID& ParentSequenceID() const = 0;
    virtual ObjectType Type() const = 0;
    virtual PropertyManager& Properties() = 0;
    virtual const PropertyManager& Properties() const = 0;
    // The clip's asset: the one remembered while it lives (from when the clip was made for it),
    // else looked up in assets. Writes nothing, so that several threads may ask at once.
    virtual std::shared_ptr<AbstractAsset> Asset(const AssetList& assets) const = 0;
    virtual int StartFrame() const = 0;
    virtual int EndFrame() const = 0;
    // Moves the end only; the start changes through the track's clip list.
    virtual void SetEndFrame(int frame) = 0;
    virtual int Length() const = 0;
    // The writers' list and transitions hand out what they may change through its setters; a
    // reader holding the clip const (a snapshot's copy) gets them const.
    virtual const EffectInstanceList& Effects() = 0;
    virtual ConstPtrView<EffectInstanceList> Effects() const = 0;
    // The effect edits, as the composition's layer edits: each links what it puts in below
    // this object and raises its revision.
    virtual void AddEffect(const EffectInstancePtr& item) = 0;
    virtual void InsertEffect(std::size_t index, const EffectInstancePtr& item) = 0;
    virtual bool RemoveEffect(const EffectInstancePtr& item) = 0;
    virtual EffectInstancePtr RemoveEffectAt(std::size_t index) = 0;
    virtual void MoveEffect(std::size_t from, std::size_t to) = 0;
    virtual EffectInstancePtr ReplaceEffect(std::size_t index, const EffectInstancePtr& item) = 0;
    virtual void SetEffects(const EffectInstanceList& items) = 0;
    // The static value of "speed"; throws boost::bad_get when it holds no double.
    virtual double Speed() const = 0;
    // Stores the value only: no frame of the clip changes.
    virtual void SetSpeed(double speed) = 0;
    // The track whose list holds the clip; null on no track.
    virtual const kcore::KtID& ParentTrackID() const = 0;
    virtual void SetParentTrackID(const kcore::KtID& id) = 0;
    virtual void ClearParentTrackID() = 0;
    // The clip linked with this one (video and sound of one media file); null when unlinked.
    virtual const kcore::KtID& LinkedObjectID() const = 0;
    virtual void SetLinkedObjectID(const kcore::KtID& id) = 0;
    virtual void ClearLinkedObject() = 0;
    // The transitions at the clip's start and end; a transition joining two clips is held by the
    // earlier clip's outgoing and the later clip's incoming slot.
    virtual const TransitionPtr& IncomingTransition() = 0;
    virtual std::shared_ptr<const Transition> IncomingTransition() const = 0;
    virtual void SetIncomingTransition(const TransitionPtr& transition) = 0;
    virtual void ClearIncomingTransition() = 0;
    virtual const TransitionPtr& OutgoingTransition() = 0;
    virtual std::shared_ptr<const Transition> OutgoingTransition() const = 0;
    virtual void SetOutgoingTransition(const TransitionPtr& transition) = 0;
    virtual void ClearOutgoingTransition() = 0;

private:
    // Only a clip list moves a clip's start, so that the list stays in start-frame order.
    friend class SequenceObjectList;
    virtual void SetStartFrame(int frame) = 0;
};

using SequenceObjectPtr = std::shared_ptr<AbstractSequenceObject>;

} // namespace oxel::project
