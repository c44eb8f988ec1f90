#include "KeyFrameListImpl.h"

#include <iterator>
#include <stdexcept>

namespace oxel::project {

namespace {
constexpr std::int32_t kLinear = 1;
}

KeyFrameList::KeyFrameList() : impl_(std::make_unique<Impl>()) {}

KeyFrameList::KeyFrameList(const KeyFrameList& other) {
    // Render threads may be filling the source's curve tables while it is copied.
    kcore::thread::KtScopedLock guard(other.impl_->lock);
    impl_ = std::make_unique<Impl>(*other.impl_);
}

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
    return static_cast<std::uint32_t>(impl_->keys.count(time));
}

bool KeyFrameList::IsSpatial() const {
    return impl_->spatialType != NotSpatial;
}

KeyFrameList::SpatialDataType KeyFrameList::SpatialType() const {
    return impl_->spatialType;
}

bool KeyFrameList::Exists(int time) const {
    return impl_->keys.find(time) != impl_->keys.end();
}

bool KeyFrameList::Exists(const KtID& id, int* time) const {
    const auto entry = impl_->index.find(id);
    if (entry == impl_->index.end())
        return false;
    if (time)
        *time = entry->second;
    return true;
}

std::vector<KtID> KeyFrameList::Identifiers() const {
    std::vector<KtID> ids;
    ids.reserve(impl_->index.size());
    for (const auto& entry : impl_->index)
        ids.push_back(entry.first);
    return ids;
}

std::vector<KtID> KeyFrameList::IdentifiersAt(int time) const {
    std::vector<KtID> ids;
    const auto [first, last] = impl_->keys.equal_range(time);
    for (auto it = first; it != last; ++it)
        ids.push_back(it->second.ID());
    return ids;
}

std::vector<int> KeyFrameList::Locations() const {
    std::vector<int> times;
    times.reserve(impl_->keys.size());
    for (const auto& entry : impl_->keys)
        times.push_back(entry.first);
    return times;
}

KeyFrame& KeyFrameList::At(int time) {
    const auto it = impl_->keys.lower_bound(time);
    if (it == impl_->keys.end() || it->first != time)
        throw std::out_of_range("No keyframe at this time");
    return it->second;
}

const KeyFrame& KeyFrameList::At(int time) const {
    return const_cast<KeyFrameList*>(this)->At(time);
}

KeyFrame& KeyFrameList::GetByID(const KtID& id) {
    const auto it = impl_->FindByID(id);
    if (it == impl_->keys.end())
        throw std::out_of_range("No keyframe with this identifier");
    return it->second;
}

const KeyFrame& KeyFrameList::GetByID(const KtID& id) const {
    return const_cast<KeyFrameList*>(this)->GetByID(id);
}

const KeyFrame& KeyFrameList::FirstByTime() const {
    if (impl_->keys.empty())
        throw std::out_of_range("The keyframe list is empty");
    return impl_->keys.begin()->second;
}

const KeyFrame& KeyFrameList::LastByTime() const {
    if (impl_->keys.empty())
        throw std::out_of_range("The keyframe list is empty");
    return std::prev(impl_->keys.end())->second;
}

const KeyFrame& KeyFrameList::NearestToTime(int time) const {
    const auto& keys = impl_->keys;
    if (keys.empty())
        throw std::out_of_range("The keyframe list is empty");
    if (keys.size() == 1)
        return keys.begin()->second;
    const auto later = keys.lower_bound(time);
    if (later == keys.end())
        return std::prev(later)->second;
    if (later->first == time || later == keys.begin())
        return later->second;
    const auto earlier = std::prev(later);
    // In 64 bits: the distances between two ints do not fit an int.
    const std::int64_t toEarlier = std::int64_t(time) - earlier->first;
    const std::int64_t toLater = std::int64_t(later->first) - time;
    return toEarlier <= toLater ? earlier->second : later->second;
}

void KeyFrameList::AdjacentKeyFrames(int time, const KeyFrame** before, const KeyFrame** after) const {
    *before = nullptr;
    *after = nullptr;
    const auto& keys = impl_->keys;
    if (keys.empty())
        return;
    const auto later = keys.upper_bound(time);
    if (later != keys.end())
        *after = &later->second;
    const auto atOrLater = keys.lower_bound(time);
    if (atOrLater != keys.begin())
        *before = &std::prev(atOrLater)->second;
}

bool KeyFrameList::Find(int& time, const std::function<bool(KeyFrame)>& predicate) const {
    for (const auto& entry : impl_->keys) {
        if (predicate(entry.second)) {
            time = entry.first;
            return true;
        }
    }
    return false;
}

void KeyFrameList::ForEach(const std::function<void(const KeyFrame&)>& visit) const {
    for (const auto& entry : impl_->keys)
        visit(entry.second);
}

void KeyFrameList::ForEachReverse(const std::function<void(const KeyFrame&)>& visit) const {
    for (auto it = impl_->keys.rbegin(); it != impl_->keys.rend(); ++it)
        visit(it->second);
}

void KeyFrameList::ForEach(const std::function<void(KeyFrame&)>& visit) {
    for (auto& entry : impl_->keys)
        visit(entry.second);
}

void KeyFrameList::ForEachReverse(const std::function<void(KeyFrame&)>& visit) {
    for (auto it = impl_->keys.rbegin(); it != impl_->keys.rend(); ++it)
        visit(it->second);
}

void KeyFrameList::SetSpatialType(SpatialDataType type) {
    impl_->spatialType = type;
}

void KeyFrameList::Set(int time, PropertyValue value) {
    const auto it = impl_->keys.lower_bound(time);
    if (it == impl_->keys.end() || it->first != time) {
        Add(KeyFrame(time, value));
        return;
    }
    it->second.SetValue(value);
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
    // Identifiers stay unique: a key added again (undo, redo) replaces its earlier self.
    if (impl_->index.count(key.id_))
        Remove(key.id_);

    // An equal key goes behind those already at its time; a hinted insert would not guarantee it.
    KeyFrame& stored = impl_->keys.insert({key.time_, key})->second;
    const KeyFrame *before, *after;
    AdjacentKeyFrames(stored.time_, &before, &after);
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
}

void KeyFrameList::Move(const KtID& id, int time) {
    const auto it = impl_->FindByID(id);
    if (it == impl_->keys.end())
        return;
    KeyFrame moved = it->second;
    Remove(id);
    moved.time_ = time;
    Add(moved);
}

void KeyFrameList::Remove(const KtID& id) {
    const auto it = impl_->FindByID(id);
    if (it == impl_->keys.end())
        return;
    ClearCurveCaches();
    impl_->index.erase(id);
    impl_->keys.erase(it);
}

void KeyFrameList::Remove(int time) {
    ClearCurveCaches();
    const auto [first, last] = impl_->keys.equal_range(time);
    for (auto it = first; it != last; ++it)
        impl_->index.erase(it->second.ID());
    impl_->keys.erase(first, last);
}

void KeyFrameList::Clear() {
    ClearCurveCaches();
    impl_->keys.clear();
    impl_->index.clear();
}

void KeyFrameList::ChangeKeyFrameID(const KtID& oldId, const KtID& newId) {
    const auto it = impl_->FindByID(oldId);
    if (it == impl_->keys.end())
        return;
    const int time = it->first;
    it->second.id_ = newId;
    impl_->index.erase(oldId);
    impl_->index[newId] = time;
}

void KeyFrameList::ClearCurveCaches() {
    for (auto& entry : impl_->keys) {
        const KeyFrame& key = entry.second;
        key.incomingChanged_ = key.outgoingChanged_ = key.spatialChanged_ = true;
    }
    impl_->temporalCache.clear();
    impl_->spatialCache.clear();
}

} // namespace oxel::project
