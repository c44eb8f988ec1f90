#pragma once
// One key of an animated property: at its time the property takes the key's value; its
// interpolation kind and handles shape the curve towards the neighbouring keys.

#include <project/ProjectApi.h>
#include <project/PropertyValue.h>

#include <atomic>
#include <cstdint>

namespace oxel::project {

class KeyFrameList;

class PROJECT_API KeyFrame {
public:
    // The interpolation of the curve around the key frame; Type() answers it as its number.
    enum KeyFrameType : std::int32_t {
        Linear = 1,
        Constant = 2,
        Smooth = 3,
        SmoothIn = 4,
        SmoothOut = 5,
        FreeControlPoints = 6,
    };

    KeyFrame() : KeyFrame(0, PropertyValue()) {}
    KeyFrame(int time, const PropertyValue& value) : id_(KtID::Generate()), time_(time), value_(value) {}
    // A copy is the same key: it keeps the identifier. It belongs to no list, whatever the
    // original did; a key assigned to stays in its list and tells the list of the change.
    KeyFrame(const KeyFrame& other) { CopyFields(other); }
    KeyFrame& operator=(const KeyFrame& other) {
        if (this != &other) {
            CopyFields(other);
            Changed();
        }
        return *this;
    }

    const KtID& ID() const { return id_; }
    int Time() const { return time_; }
    const PropertyValue& Value() const { return value_; }
    // Interpolation kind: 1 linear (every new key), 2 constant (holds until the next key), 3 to 5
    // smooth, smooth in and smooth out, 6 handles set directly. Only 2 changes evaluation by
    // itself; the others act through the handles that editors set with them. Other numbers are kept.
    std::int32_t Type() const { return type_; }
    // Temporal handles: x is a time offset in milliseconds from Time, y a value offset.
    const KtPoint2_32f& IncomingPoint() const { return incomingPoint_; }
    const KtPoint2_32f& OutgoingPoint() const { return outgoingPoint_; }

    void SetValue(const PropertyValue& value) {
        value_ = value;
        incomingChanged_ = outgoingChanged_ = spatialChanged_ = true;
        Changed();
    }
    void SetType(std::int32_t type) {
        type_ = type;
        Changed();
    }
    void SetIncomingPoint(const KtPoint2_32f& point) {
        incomingPoint_ = point;
        incomingChanged_ = true;
        Changed();
    }
    void SetOutgoingPoint(const KtPoint2_32f& point) {
        outgoingPoint_ = point;
        outgoingChanged_ = true;
        Changed();
    }

    // Curve-cache state, maintained by the key's list: the time table of the piece ending here
    // (incoming) or starting here (outgoing) must be rebuilt; the spatial handles must be worked
    // out again. The spatial handles are offsets from this key's position along its motion path.
    bool IncomingChanged() const { return incomingChanged_; }
    bool OutgoingChanged() const { return outgoingChanged_; }
    bool SpatialChanged() const { return spatialChanged_; }
    const KtVector3_32f& SpatialInHandle() const { return spatialInHandle_; }
    const KtVector3_32f& SpatialOutHandle() const { return spatialOutHandle_; }

private:
    friend class KeyFrameList;

    void CopyFields(const KeyFrame& o) {
        id_ = o.id_;
        time_ = o.time_;
        value_ = o.value_;
        type_ = o.type_;
        incomingPoint_ = o.incomingPoint_;
        outgoingPoint_ = o.outgoingPoint_;
        incomingChanged_ = o.incomingChanged_;
        outgoingChanged_ = o.outgoingChanged_;
        spatialChanged_ = o.spatialChanged_;
        spatialInHandle_ = o.spatialInHandle_;
        spatialOutHandle_ = o.spatialOutHandle_;
    }
    // Evaluation keeps what it worked out from the keys until their list changes; an edit through
    // a reference to a stored key counts as a change of its list.
    void Changed() {
        if (listChanges_)
            listChanges_->fetch_add(1, std::memory_order_release);
    }

    // The change count of the list that stores this key; null for a key that no list holds.
    std::atomic<std::uint64_t>* listChanges_ = nullptr;
    KtID id_;
    int time_ = 0;
    PropertyValue value_;
    std::int32_t type_ = 1;
    KtPoint2_32f incomingPoint_;
    KtPoint2_32f outgoingPoint_;
    // Cache state is written through const references by the curve builders.
    mutable bool incomingChanged_ = false;
    mutable bool outgoingChanged_ = false;
    mutable bool spatialChanged_ = true;
    mutable KtVector3_32f spatialInHandle_;
    mutable KtVector3_32f spatialOutHandle_;
};

} // namespace oxel::project
