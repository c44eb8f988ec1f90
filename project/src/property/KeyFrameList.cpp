/*
 * Stores keyframes sorted by time and keeps three structures in step: the keys, a parallel array
 * of their times, and an index from identifier to time. Searches bisect the times; searches by
 * identifier ask the index first. Adding and removing keys ends in Insert or Erase, marks the keys
 * whose curve pieces must be built again, and raises the change count that invalidates kept
 * evaluation results. Moving a key is a removal followed by an addition.
 */
#include "KeyFrameListImpl.h"

#include <algorithm>
#include <stdexcept>

namespace oxel::project {

namespace {
// The type of a key that blends straight; Add treats every other type as curved.
constexpr std::int32_t kLinear = 1;
}

// --- the record -------------------------------------------------------------------------------

KeyFrameList::Impl::Impl(const Impl& o)
    : times(o.times), index(o.index), spatialType(o.spatialType), temporalCache(o.temporalCache),
      spatialCache(o.spatialCache) {
    keys.reserve(o.keys.size());
    for (const auto& key : o.keys) {
        keys.push_back(std::make_unique<KeyFrame>(*key));
        // The copy has to count its edits here: through the source's counter they would not
        // invalidate what this list keeps, and the source may be destroyed first.
        keys.back()->listChanges_ = &changes;
    }
}

KeyFrameList::Impl::~Impl() = default;

// With the times 0, 10, 10, 20, a search for 10 gives 1 here and 3 from UpperBound. The difference
// is the number of keys at that time.
std::size_t KeyFrameList::Impl::LowerBound(int time) const {
    return std::size_t(std::lower_bound(times.begin(), times.end(), time) - times.begin());
}

std::size_t KeyFrameList::Impl::UpperBound(int time) const {
    return std::size_t(std::upper_bound(times.begin(), times.end(), time) - times.begin());
}

std::size_t KeyFrameList::Impl::IndexOf(const KtID& id) const {
    const auto entry = index.find(id);
    if (entry == index.end())
        return keys.size();
    // Several keys can share a time, so the index only leads to the first of them and the
    // identifiers decide within the run.
    for (std::size_t i = LowerBound(entry->second); i < keys.size() && times[i] == entry->second; ++i)
        if (keys[i]->ID() == id)
            return i;
    return keys.size();
}

KeyFrame& KeyFrameList::Impl::Insert(const KeyFrame& key) {
    // Going in behind equal times keeps keys of one time in the order they were added. The
    // identifier index is left to Add.
    const std::size_t at = UpperBound(key.time_);
    auto stored = std::make_unique<KeyFrame>(key);
    stored->listChanges_ = &changes;
    times.insert(times.begin() + std::ptrdiff_t(at), key.time_);
    keys.insert(keys.begin() + std::ptrdiff_t(at), std::move(stored));
    return *keys[at];
}

void KeyFrameList::Impl::Erase(std::size_t first, std::size_t last) {
    // The identifiers live in the keys, so the index entries go before the keys are freed. No
    // change is counted here; the callers do that through ClearCurveCaches.
    for (std::size_t i = first; i < last; ++i)
        index.erase(keys[i]->ID());
    keys.erase(keys.begin() + std::ptrdiff_t(first), keys.begin() + std::ptrdiff_t(last));
    times.erase(times.begin() + std::ptrdiff_t(first), times.begin() + std::ptrdiff_t(last));
}

void KeyFrameList::Impl::Adjacent(int time, const KeyFrame** before, const KeyFrame** after) const {
    // Keys at the time itself are skipped on both sides: for 10 among 0, 10, 10, 20 the answers
    // are the keys at 0 and 20.
    const std::size_t later = UpperBound(time);
    *after = later < keys.size() ? keys[later].get() : nullptr;
    const std::size_t atOrLater = LowerBound(time);
    *before = atOrLater > 0 ? keys[atOrLater - 1].get() : nullptr;
}

// --- the list ---------------------------------------------------------------------------------

KeyFrameList::KeyFrameList() : impl_(std::make_unique<Impl>()) {}

KeyFrameList::KeyFrameList(const KeyFrameList& other) {
    // Render threads may be filling the source's curve tables while it is copied.
    kcore::thread::KtScopedLock guard(other.impl_->lock);
    impl_ = std::make_unique<Impl>(*other.impl_);
}

// The parameter is already a list of its own, so a failed copy leaves this one untouched. Swapping
// the record pointers keeps the keys' counter pointers valid, and the old record dies with the
// parameter.
KeyFrameList& KeyFrameList::operator=(KeyFrameList other) {
    std::swap(impl_, other.impl_);
    return *this;
}

KeyFrameList::~KeyFrameList() = default;

bool KeyFrameList::IsEmpty() const {
    return impl_->keys.empty();
}

std::uint32_t KeyFrameList::Count() const {
    return static_cast<std::uint32_t>(impl_->keys.size());
}

std::uint32_t KeyFrameList::CountAt(int time) const {
    return static_cast<std::uint32_t>(impl_->UpperBound(time) - impl_->LowerBound(time));
}

bool KeyFrameList::IsSpatial() const {
    return impl_->spatialType != NotSpatial;
}

KeyFrameList::SpatialDataType KeyFrameList::SpatialType() const {
    return impl_->spatialType;
}

bool KeyFrameList::Exists(int time) const {
    return CountAt(time) > 0;
}

bool KeyFrameList::Exists(const KtID& id, int* time) const {
    const auto entry = impl_->index.find(id);
    if (entry == impl_->index.end())
        return false;
    // Written only when the identifier is found; the caller may pass null.
    if (time)
        *time = entry->second;
    return true;
}

// The order is that of the hash index, not of time.
std::vector<KtID> KeyFrameList::Identifiers() const {
    std::vector<KtID> ids;
    ids.reserve(impl_->index.size());
    for (const auto& entry : impl_->index)
        ids.push_back(entry.first);
    return ids;
}

std::vector<KtID> KeyFrameList::IdentifiersAt(int time) const {
    std::vector<KtID> ids;
    for (std::size_t i = impl_->LowerBound(time), end = impl_->UpperBound(time); i < end; ++i)
        ids.push_back(impl_->keys[i]->ID());
    return ids;
}

std::vector<int> KeyFrameList::Locations() const {
    return impl_->times;
}

KeyFrame& KeyFrameList::At(int time) {
    // Of several keys at one time, this finds the one that stands first in the list.
    const std::size_t i = impl_->LowerBound(time);
    if (i == impl_->keys.size() || impl_->times[i] != time)
        throw std::out_of_range("No keyframe at this time");
    return *impl_->keys[i];
}

const KeyFrame& KeyFrameList::At(int time) const {
    return const_cast<KeyFrameList*>(this)->At(time);
}

KeyFrame& KeyFrameList::GetByID(const KtID& id) {
    const std::size_t i = impl_->IndexOf(id);
    if (i == impl_->keys.size())
        throw std::out_of_range("No keyframe with this identifier");
    return *impl_->keys[i];
}

const KeyFrame& KeyFrameList::GetByID(const KtID& id) const {
    return const_cast<KeyFrameList*>(this)->GetByID(id);
}

const KeyFrame& KeyFrameList::FirstByTime() const {
    if (impl_->keys.empty())
        throw std::out_of_range("The keyframe list is empty");
    return *impl_->keys.front();
}

const KeyFrame& KeyFrameList::LastByTime() const {
    if (impl_->keys.empty())
        throw std::out_of_range("The keyframe list is empty");
    return *impl_->keys.back();
}

const KeyFrame& KeyFrameList::NearestToTime(int time) const {
    const auto& keys = impl_->keys;
    if (keys.empty())
        throw std::out_of_range("The keyframe list is empty");
    if (keys.size() == 1)
        return *keys.front();
    const std::size_t later = impl_->LowerBound(time);
    if (later == keys.size())
        return *keys.back();
    if (impl_->times[later] == time || later == 0)
        return *keys[later];
    const std::size_t earlier = later - 1;
    // In 64 bits: the distances between two ints do not fit an int.
    const std::int64_t toEarlier = std::int64_t(time) - impl_->times[earlier];
    const std::int64_t toLater = std::int64_t(impl_->times[later]) - time;
    // For keys at 0 and 10, time 7 has distances 7 and 3 and gives the key at 10; time 5 is a tie
    // and gives the earlier key.
    return toEarlier <= toLater ? *keys[earlier] : *keys[later];
}

void KeyFrameList::AdjacentKeyFrames(int time, const KeyFrame** before, const KeyFrame** after) const {
    impl_->Adjacent(time, before, after);
}

// The predicate receives a copy of each key, so it cannot change the stored one. The output time
// is written only on a match.
bool KeyFrameList::Find(int& time, const std::function<bool(KeyFrame)>& predicate) const {
    for (const auto& key : impl_->keys) {
        if (predicate(*key)) {
            time = key->time_;
            return true;
        }
    }
    return false;
}

// The visitor must not add or remove keys, which would invalidate the iterators of the running
// loop. The same holds for the other visits.
void KeyFrameList::ForEach(const std::function<void(const KeyFrame&)>& visit) const {
    for (const auto& key : impl_->keys)
        visit(*key);
}

void KeyFrameList::ForEachReverse(const std::function<void(const KeyFrame&)>& visit) const {
    for (auto it = impl_->keys.rbegin(); it != impl_->keys.rend(); ++it)
        visit(**it);
}

void KeyFrameList::ForEach(const std::function<void(KeyFrame&)>& visit) {
    for (const auto& key : impl_->keys)
        visit(*key);
}

void KeyFrameList::ForEachReverse(const std::function<void(KeyFrame&)>& visit) {
    for (auto it = impl_->keys.rbegin(); it != impl_->keys.rend(); ++it)
        visit(**it);
}

void KeyFrameList::SetSpatialType(SpatialDataType type) {
    impl_->spatialType = type;
    impl_->Changed();
}

void KeyFrameList::Set(int time, PropertyValue value) {
    // Only the first key at this time takes the value, even if others share it. It keeps its
    // place, so the times and the index stay as they are.
    const std::size_t i = impl_->LowerBound(time);
    if (i == impl_->keys.size() || impl_->times[i] != time) {
        Add(KeyFrame(time, value));
        return;
    }
    impl_->keys[i]->SetValue(value);
    if (IsSpatial()) {
        // The neighbours' automatic handles depend on this position.
        const KeyFrame *before, *after;
        AdjacentKeyFrames(time, &before, &after);
        if (before)
            before->spatialChanged_ = true;
        if (after)
            after->spatialChanged_ = true;
    }
}

void KeyFrameList::Add(const KeyFrame& key) {
    // Identifiers stay unique: a key added again (undo, redo) replaces its earlier self. The
    // argument may be that stored key itself, which the removal frees: add a copy.
    if (impl_->index.count(key.id_)) {
        const KeyFrame copy = key;
        Remove(copy.id_);
        // Remove has taken the identifier out of the index, so this call goes on to the insertion
        // and the recursion ends.
        Add(copy);
        return;
    }

    KeyFrame& stored = impl_->Insert(key);
    const KeyFrame *before, *after;
    AdjacentKeyFrames(stored.time_, &before, &after);
    // A piece is curved as soon as one end is not linear. A linear key added between a curved one
    // at 0 and a linear one at 10 therefore marks only its incoming side.
    if (stored.type_ == kLinear) {
        if (before && before->type_ != kLinear)
            stored.incomingChanged_ = true;
        if (after && after->type_ != kLinear)
            stored.outgoingChanged_ = true;
    } else {
        stored.incomingChanged_ = stored.outgoingChanged_ = true;
    }
    if (IsSpatial()) {
        stored.spatialChanged_ = true;
        if (before)
            before->spatialChanged_ = true;
        if (after)
            after->spatialChanged_ = true;
    }
    impl_->index[stored.id_] = stored.time_;
    impl_->Changed();
}

// The key keeps its identifier but goes behind the keys already at the new time: with A and B both
// at 10, moving A to 10 gives B, A.
void KeyFrameList::Move(const KtID& id, int time) {
    const std::size_t i = impl_->IndexOf(id);
    if (i == impl_->keys.size())
        return;
    // Remove frees the stored key, and the identifier passed in may be a reference into it, so the
    // work goes on with a copy.
    KeyFrame moved = *impl_->keys[i];
    Remove(moved.id_);
    moved.time_ = time;
    Add(moved);
}

void KeyFrameList::Remove(const KtID& id) {
    const std::size_t i = impl_->IndexOf(id);
    if (i == impl_->keys.size())
        return;
    // Removal can join two pieces into one, and tables are filed under pairs of times alone, so
    // all of them are dropped.
    ClearCurveCaches();
    impl_->Erase(i, i + 1);
}

void KeyFrameList::Remove(int time) {
    // This runs even when no key is at the time: the tables go and a change is counted.
    ClearCurveCaches();
    impl_->Erase(impl_->LowerBound(time), impl_->UpperBound(time));
}

void KeyFrameList::Clear() {
    ClearCurveCaches();
    impl_->Erase(0, impl_->keys.size());
}

// Time, value and curve data stay as they are, so no table is dropped and no change is counted.
void KeyFrameList::ChangeKeyFrameID(const KtID& oldId, const KtID& newId) {
    const std::size_t i = impl_->IndexOf(oldId);
    if (i == impl_->keys.size())
        return;
    impl_->keys[i]->id_ = newId;
    impl_->index.erase(oldId);
    impl_->index[newId] = impl_->times[i];
}

// Flags and tables go together: once the tables are gone, every key is marked as needing its
// pieces built. The change count is raised here too, so Remove and Clear do not raise it
// themselves.
void KeyFrameList::ClearCurveCaches() {
    for (const auto& key : impl_->keys)
        key->incomingChanged_ = key->outgoingChanged_ = key->spatialChanged_ = true;
    impl_->temporalCache.clear();
    impl_->spatialCache.clear();
    impl_->Changed();
}

} // namespace oxel::project
