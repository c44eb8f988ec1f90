#pragma once
// A cache keyed by text that keeps entries up to a capacity and drops the least recently used ones
// first. Sizes are counted in each cache's own unit (MiB for textures and decoded pixels, outlines
// for the character cache), given by LFUCacheSize<T>, which every instance specialises; the
// capacity is clamped to 64 ... 2000 of that unit.
//
// An entry's size is read whenever it is added, removed or evicted, and by RecalculateCacheSize.
// An entry may grow while cached (the character cache appends outlines to items it got back);
// the stored size follows only at the next RecalculateCacheSize.
//
// Not thread-safe: each cache belongs to the thread that renders.

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace oxel::glaro::lib {

// Specialised per cached type: static std::int32_t Of(const T&), the size of one entry.
template <typename T> struct LFUCacheSize;

template <typename T> class LFUCache {
public:
    static constexpr std::int32_t MinCapacity = 64;
    static constexpr std::int32_t MaxCapacity = 2000;

    explicit LFUCache(std::int32_t capacity)
        : capacity_(capacity <= MinCapacity ? MinCapacity
                                            : (capacity >= MaxCapacity ? MaxCapacity : capacity)) {}

    std::int32_t Capacity() const { return capacity_; }
    std::int32_t Size() const { return size_; }
    std::size_t Count() const { return entries_.size(); }

    // The cached value, made the most recently used; false (out unchanged) when the key is absent.
    bool Get(const std::wstring& key, T& out) {
        const auto found = entries_.find(key);
        if (found == entries_.end())
            return false;
        out = found->second;
        RemoveFromOrder(std::make_pair(key, out));
        usage_.emplace_back(key, out);
        return true;
    }
    bool Find(const std::wstring& key, T& out) { return Get(key, out); }

    // Caches the value when it fits, evicting least recently used entries first; false when it is
    // larger than the capacity or does not fit after eviction (nothing is cached then). A key that
    // is cached already is replaced.
    bool Add(const std::wstring& key, const T& value) {
        Remove(key);
        const std::int32_t n = LFUCacheSize<T>::Of(value);
        if (capacity_ < n)
            return false;
        if (n + size_ >= capacity_) {
            Trim(n);
            if (capacity_ < n + size_)
                return false;
        }
        size_ += n;
        entries_.emplace(key, value);
        usage_.emplace_back(key, value);
        return true;
    }

    // Evicts least recently used entries until `extra` more would fit. Values used elsewhere live on
    // with their other owners.
    void Trim(std::int32_t extra) {
        while (capacity_ < extra + size_ && !usage_.empty()) {
            const std::pair<std::wstring, T> oldest = usage_.front();
            usage_.pop_front();
            entries_.erase(oldest.first);
            size_ -= LFUCacheSize<T>::Of(oldest.second);
        }
    }

    // The size becomes the sum of the entries' current sizes.
    void RecalculateCacheSize() {
        size_ = 0;
        for (const auto& entry : usage_)
            size_ += LFUCacheSize<T>::Of(entry.second);
    }

    // Drops the key; false when it was not cached.
    bool Remove(const std::wstring& key) {
        T value;
        if (!Find(key, value))
            return false;
        entries_.erase(key);
        RemoveFromOrder(std::make_pair(key, value));
        size_ -= LFUCacheSize<T>::Of(value);
        return true;
    }

    // The most recently used value whose key begins with the prefix, made the most recently used;
    // false (out unchanged) when there is none.
    bool GetWithPrefix(const std::wstring& prefix, T& out) {
        for (auto it = usage_.rbegin(); it != usage_.rend(); ++it)
            if (it->first.compare(0, prefix.size(), prefix) == 0) {
                const std::wstring key = it->first;
                return Get(key, out);
            }
        return false;
    }

    // Drops every key that begins with the prefix; how many there were.
    std::size_t RemoveWithPrefix(const std::wstring& prefix) {
        std::size_t removed = 0;
        for (auto it = usage_.begin(); it != usage_.end();) {
            if (it->first.compare(0, prefix.size(), prefix) != 0) {
                ++it;
                continue;
            }
            size_ -= LFUCacheSize<T>::Of(it->second);
            entries_.erase(it->first);
            it = usage_.erase(it);
            ++removed;
        }
        return removed;
    }

    // Unlinks the first pair of the usage order with that key and the same value; nothing when
    // there is none.
    void RemoveFromOrder(const std::pair<std::wstring, T>& entry) {
        for (auto it = usage_.begin(); it != usage_.end(); ++it) {
            if (it->first == entry.first && it->second == entry.second) {
                usage_.erase(it);
                return;
            }
        }
    }

private:
    std::unordered_map<std::wstring, T> entries_;
    // Least recently used first.
    std::list<std::pair<std::wstring, T>> usage_;
    std::int32_t capacity_;
    std::int32_t size_ = 0;
};

} // namespace oxel::glaro::lib
