#pragma once
// A cache keyed by text that keeps entries up to a capacity and drops the least recently used ones
// first. Its capacity is clamped to 64 ... 2000 (in the unit of its entries' sizes).

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace oxel::glaro::lib {

template <typename T> class LFUCache {
public:
    static constexpr std::int32_t MinCapacity = 64;
    static constexpr std::int32_t MaxCapacity = 2000;

    explicit LFUCache(std::int32_t capacity)
        : capacity_(capacity <= MinCapacity ? MinCapacity
                                            : (capacity >= MaxCapacity ? MaxCapacity : capacity)) {}

    std::int32_t Capacity() const { return capacity_; }
    std::int32_t Size() const { return size_; }

private:
    std::unordered_map<std::wstring, T> entries_;
    std::list<std::pair<std::wstring, T>> usage_;
    std::int32_t capacity_;
    std::int32_t size_ = 0;
};

} // namespace oxel::glaro::lib
