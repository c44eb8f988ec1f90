#pragma once
// The keyframes of one animatable property, ordered by time and found by time or identifier,
// with the curve tables that evaluation builds on demand: per curve piece (two adjacent keys) a
// time-to-parameter table for temporal Bezier timing and, for positions, an arc-length table of
// the motion path.
//
// Threads: edits must not overlap any other use of the list. Evaluation may run on several
// threads at once; the curve tables, the keys' rebuild flags and their spatial handles are only
// touched under the list's recursive lock. Evaluation keeps what it worked out from the keys and
// tables until the list or one of its keys is edited, and reads it without taking the lock.

#include <project/KeyFrame.h>
#include <project/ProjectApi.h>
#include <project/PropertyValue.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

class PROJECT_API KeyFrameList {
public:
    // What the values are, for the motion-path code: 2- or 3-component positions, or neither.
    enum SpatialDataType : std::int32_t { NotSpatial = 0, Spatial2D = 1, Spatial3D = 2 };

    KeyFrameList();
    // Deep copy: keys with their identifiers and flags, the index, the spatial type and the curve
    // tables. The copy has a lock of its own; the source's is held while it is read.
    KeyFrameList(const KeyFrameList& other);
    KeyFrameList& operator=(KeyFrameList other);
    ~KeyFrameList();

    // --- queries ---------------------------------------------------------------------------------
    bool IsEmpty() const;
    std::uint32_t Count() const;
    std::uint32_t CountAt(int time) const;
    bool IsSpatial() const;
    SpatialDataType SpatialType() const;
    bool Exists(int time) const;
    // When the identifier is held and time is not null, its key's time is written through it.
    bool Exists(const KtID& id, int* time = nullptr) const;
    // Every identifier once, in no particular order.
    std::vector<KtID> Identifiers() const;
    // Identifiers of the keys at exactly that time, in list order.
    std::vector<KtID> IdentifiersAt(int time) const;
    // The time of every key in list order; a time shared by n keys appears n times.
    std::vector<int> Locations() const;

    // The lookups below throw std::out_of_range when there is no such key.
    // The first key at exactly that time.
    KeyFrame& At(int time);
    const KeyFrame& At(int time) const;
    KeyFrame& GetByID(const KtID& id);
    const KeyFrame& GetByID(const KtID& id) const;
    const KeyFrame& FirstByTime() const;
    // The last key of the list (at the latest time, the one inserted last).
    const KeyFrame& LastByTime() const;
    // The nearest key to time; a tie goes to the earlier key.
    const KeyFrame& NearestToTime(int time) const;

    // The last key strictly before time and the first key strictly after it; null where there is
    // none. Keys at exactly time are never returned.
    void AdjacentKeyFrames(int time, const KeyFrame** before, const KeyFrame** after) const;

    // Calls predicate with a copy of each key in list order until it answers true, then writes
    // that key's time and returns true. Returns false, leaving time unchanged, otherwise.
    bool Find(int& time, const std::function<bool(KeyFrame)>& predicate) const;
    void ForEach(const std::function<void(const KeyFrame&)>& visit) const;
    void ForEachReverse(const std::function<void(const KeyFrame&)>& visit) const;
    // The visitor may change a key's value, type, handles and flags, never its time or identifier.
    void ForEach(const std::function<void(KeyFrame&)>& visit);
    void ForEachReverse(const std::function<void(KeyFrame&)>& visit);

    // --- edits -----------------------------------------------------------------------------------
    void SetSpatialType(SpatialDataType type);
    // Changes the value of the first key at that time, or adds a new linear key there.
    void Set(int time, PropertyValue value);
    // Inserts a copy behind any keys already at its time. A key whose identifier the list already
    // holds replaces that key.
    void Add(const KeyFrame& key);
    // Moves a key to a new time, behind any keys already there. Unknown identifiers are ignored.
    void Move(const KtID& id, int time);
    // Unknown identifiers are ignored.
    void Remove(const KtID& id);
    // Removes every key at exactly that time.
    void Remove(int time);
    void Clear();
    // Gives a key a new identifier; nothing happens when old is not held.
    void ChangeKeyFrameID(const KtID& oldId, const KtID& newId);

    // The motion-path parameter at which the piece from first to second has covered fraction of
    // its length. Fractions outside [0, 1] give the ends. Throws std::runtime_error when the piece
    // has not been built.
    double ParamTforSpatialCurveLength(const KeyFrame& first, const KeyFrame& second, double fraction) const;

    // --- the "Key" element -----------------------------------------------------------------------
    // The key's standalone text (the keyframe clipboard's form): no XML declaration, indented
    // one space per level.
    static std::wstring SerializeKeyFrame(const KeyFrame& key);
    // Reads a key from its standalone text; the key gets a fresh identifier. Text that is not XML
    // fails with "Wrong tag name".
    static KeyFrame DeserializeKeyFrame(const std::wstring& text);

private:
    friend class PropertyManager;
    friend struct KeyFrameListAccess;
    friend struct KeyFrameListTestAccess;

    // Marks every key's three flags and empties both curve caches.
    void ClearCurveCaches();

    // Curve pieces are found by the times of their two keys; first is the earlier key. The
    // builders take keys by const reference and write only their cache state.
    void CreateTemporalCurveCache(const KeyFrame& first, const KeyFrame& second) const;
    double ParamTforTemporalCurveTime(const KeyFrame& first, const KeyFrame& second, int time) const;
    void CreateSpatialCurveCache(const KeyFrame& first, const KeyFrame& second) const;
    void ConfigureAutoBezierSpatialKeyFrame(const KeyFrame& key) const;

    // DOM forms: doc is a QDomDocument*, parent a QDomNode*, element a const QDomElement*.
    static void SerializeKeyFrame(const KeyFrame& key, void* doc, void* parent);
    static KeyFrame DeserializeKeyFrame(const void* element);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace oxel::project
