#pragma once
// The private record of KeyFrameList, shared by its sources (and its white-box tests).

#include <project/KeyFrameList.h>

#include <kcore/thread/KtCriticalSection.h>

#include <array>
#include <map>
#include <unordered_map>
#include <utility>

namespace oxel::project {

// A curve piece: the times of its earlier and its later key.
using CurvePieceKey = std::pair<int, int>;

// Sampled inverse of a piece's time curve: time in ms -> Bezier parameter.
using TimeTable = std::map<int, double>;

// Sampled arc length of a piece's motion path, with the control points it was sampled from so
// that a change of either key or of a neighbour that moves a handle is seen.
struct LengthTable {
    std::map<double, double> entries; // cumulative chord length -> Bezier parameter
    std::array<double, 12> controlPoints{};
    // The two positions are nearly equal: the path is a point and has no table.
    bool degenerate = false;
};

// Whether every key that shapes the motion path from first to second (the two, and the neighbour on
// either side that their automatic handles are worked out from) holds the list's kind of point.
// Evaluation asks before building the piece, so that a key of another kind fails with its listed
// error rather than inside the path code.
bool HoldsPathPositions(const KeyFrameList& list, const KeyFrame& first, const KeyFrame& second);

struct KeyFrameList::Impl {
    Impl() = default;
    // A copy takes everything but the lock.
    Impl(const Impl& o)
        : keys(o.keys), index(o.index), spatialType(o.spatialType), temporalCache(o.temporalCache),
          spatialCache(o.spatialCache) {}

    // Keys by the time they were inserted under; equal times keep insertion order.
    std::multimap<int, KeyFrame> keys;
    // Identifier -> the time its key is stored under.
    std::unordered_map<KtID, int> index;
    SpatialDataType spatialType = NotSpatial;
    std::map<CurvePieceKey, TimeTable> temporalCache;
    std::map<CurvePieceKey, LengthTable> spatialCache;
    kcore::thread::KtCriticalSection lock;

    using Iterator = std::multimap<int, KeyFrame>::iterator;
    // The stored key bearing id, or keys.end().
    Iterator FindByID(const KtID& id) {
        const auto entry = index.find(id);
        if (entry == index.end())
            return keys.end();
        auto [it, last] = keys.equal_range(entry->second);
        for (; it != last; ++it)
            if (it->second.ID() == id)
                return it;
        return keys.end();
    }
};

} // namespace oxel::project
