#pragma once
// The private record of KeyFrameList, shared by its sources (and its white-box tests): the keys in
// time order, the curve tables, and what evaluation keeps of them between edits.

#include <project/KeyFrameList.h>

#include "Interpolation.h"

#include <kcore/thread/KtCriticalSection.h>

#include <boost/container/flat_map.hpp>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace oxel::project {

// A curve piece: the times of its earlier and its later key.
using CurvePieceKey = std::pair<int, int>;

// Sampled inverse of a piece's time curve: time in ms -> Bezier parameter, in one sorted array.
using TimeTable = boost::container::flat_map<int, double>;

// Sampled arc length of a piece's motion path.
struct LengthTable {
    boost::container::flat_map<double, double> entries; // cumulative chord length -> Bezier parameter
    // The path has no length to measure and no table: its ends nearly coincide (a point), or it
    // is too long for single precision. The parameter then follows the fraction itself.
    bool degenerate = false;
};

// Where a time table's entries are, with its first and last time: evaluation keeps them beside
// the rest of a piece, so that a lookup in a table that is not in the processor's caches starts
// at the entry it guesses instead of first reading the table's ends.
struct TimeTableView {
    const TimeTable::value_type* entries = nullptr;
    std::int32_t count = 0;
    int lowest = 0, highest = 0;
    // Entries per millisecond, for the first guess of the search.
    double density = 0.0;

    TimeTableView() = default;
    explicit TimeTableView(const TimeTable& table)
        : entries(&*table.begin()), count(std::int32_t(table.size())), lowest(table.begin()->first),
          highest(table.rbegin()->first),
          density(highest > lowest ? double(count - 1) / (double(highest) - double(lowest)) : 0.0) {}
};

// The parameter of a piece's time curve at time, from its table (never empty); outside the table
// the nearer end answers.
double TimeTableParam(const TimeTableView& table, int time);
inline double TimeTableParam(const TimeTable& table, int time) {
    return TimeTableParam(TimeTableView(table), time);
}
// The motion-path parameter at which a piece has covered fraction of its length. 1.0 gives 1.0
// without a table; fractions outside [0, 1] give the ends. Throws the curve-cache errors for a
// piece without a table and for a table that was never filled.
double PathParam(const LengthTable* table, double fraction);

// What evaluation keeps of one piece (two adjacent keys) until the list changes: how it blends and
// where its tables are. A line or a curve reads one cache line of it.
struct alignas(64) PieceEvaluation {
    enum Mode : std::uint8_t {
        Pending,    // not worked out yet
        Hold,       // the earlier key's value throughout
        Line,       // straight blend in time
        FloatLine,  // straight blend of two floats, from start along the first slope
        DoubleLine, // the same for doubles
        Curve,      // temporal Bezier through the time table
        FloatCurve, // the same for two floats, from start to end
        Mismatch,   // a key that shapes the motion path holds another kind than the property's point
    };
    // Stored last, once the fields below are filled: a reader that sees a mode other than
    // Pending sees them too.
    std::atomic<Mode> mode{Pending};
    bool followsPath = false;
    bool hasSlopes = false;
    float oy = 0.0f, iy = 0.0f;
    double start = 0.0;
    union {
        double slope = 0.0; // of FloatLine and DoubleLine
        double end;         // the value of FloatCurve at the later key
    };
    double t1 = 0.0;
    // The first cache line ends here: a line or a curve of plain numbers reads nothing below.
    double slopes[4] = {};
    double t2 = 0.0;
    MotionPath path;

    // The first component of a line; the whole value of FloatLine and DoubleLine.
    double LineAt(int time) const { return Blend::Line(start, time, t1, slope); }
    // The value of FloatCurve through the piece's time table. Out of line: the table search is a
    // call anyway, and the caller then keeps nothing of its own across it.
    [[gnu::noinline]] float FloatCurveAt(const TimeTableView& table, int time) const;
};

// Everything evaluation reads, laid out for it: the key values in list order, an index from time
// to the first key of each time bucket, and one record per piece, filled on the piece's first
// evaluation. Built after each change of the list and never changed after that, except for the
// records' first filling, which their mode publishes. The records follow the cache in the
// same allocation, one load fewer on the way to them.
struct alignas(PieceEvaluation) EvaluationCache {
    // Lists of up to this many keys are searched from the front; longer ones through the buckets.
    static constexpr std::size_t kScannedKeys = 8;

    // new (Room{n}) EvaluationCache(n, changes) makes room for the n records and their tables.
    struct Room {
        std::size_t pieces;
    };
    EvaluationCache(std::size_t pieceCount, std::uint64_t changes);
    ~EvaluationCache();
    EvaluationCache(const EvaluationCache&) = delete;
    EvaluationCache& operator=(const EvaluationCache&) = delete;
    static void* operator new(std::size_t size, Room room);
    static void operator delete(void* memory);
    static void operator delete(void* memory, Room room);

    PieceEvaluation& Piece(std::size_t index) const {
        return reinterpret_cast<PieceEvaluation*>(const_cast<EvaluationCache*>(this) + 1)[index];
    }
    // The time table of a curved piece, in an array of its own after the records: in a long list
    // read at random times it is found in the processor's caches while the record is not, and the
    // table's first lines load as the record does, not after it.
    TimeTableView& Table(std::size_t index) const {
        const auto* pieces = reinterpret_cast<const PieceEvaluation*>(this + 1);
        return reinterpret_cast<TimeTableView*>(const_cast<PieceEvaluation*>(pieces + pieceCount))[index];
    }
    // The index of the first key whose time is at least time, for time above the first key's
    // time and at most the last key's.
    std::size_t LowerBound(const int* times, int time) const;

    // The keyed range whose inside the records answer: times after firstTime and up to lastTime.
    // Nothing is inside it for fewer than two keys (and for the record of a list never evaluated).
    int firstTime = INT_MAX, lastTime = INT_MIN;
    std::uint64_t changes = 0;
    std::size_t pieceCount;
    std::vector<PropertyValue> values;
    // Bucket b holds the index of the first key at or after first + (b << shift).
    // Lists searched from the front have a negative shift and no buckets.
    std::int64_t first = 0;
    int shift = -1;
    std::vector<std::uint32_t> buckets;
};

// What a list points to before evaluation has kept anything: a change count no list reaches, so
// that the check of the count needs no check of the pointer.
extern const EvaluationCache& kNothingKept;

// Internal to the library like every unmarked class; without the attribute it would take the
// exported visibility of the class it is nested in, and the calls on the evaluation path would go
// through the dynamic linker's tables.
struct __attribute__((visibility("hidden"))) KeyFrameList::Impl {
    Impl() = default;
    // A copy takes the keys (as keys of its own), the index, the spatial type and the tables, but
    // neither the lock nor what evaluation kept.
    Impl(const Impl& other);
    ~Impl();

    // List order: ascending time, equal times in insertion order. Each key lives in an allocation
    // of its own, so that references to it survive edits of the others; times[i] is keys[i]'s
    // time, kept in one array for the searches. The fields evaluation reads first come first.
    std::vector<int> times;
    // Counts the edits of the list and of its keys (a stored key holds a pointer to it). What
    // evaluation keeps is valid while the count is the one it was made at.
    std::atomic<std::uint64_t> changes{0};

private:
    std::atomic<const EvaluationCache*> evaluation_{&kNothingKept};

public:
    std::vector<std::unique_ptr<KeyFrame>> keys;
    // Identifier -> the time its key is stored under.
    std::unordered_map<KtID, int> index;
    SpatialDataType spatialType = NotSpatial;
    std::map<CurvePieceKey, TimeTable> temporalCache;
    std::map<CurvePieceKey, LengthTable> spatialCache;
    // Held by the builders of the tables and by evaluation while it fills what it keeps.
    mutable kcore::thread::KtCriticalSection lock;

    void Changed() { changes.fetch_add(1, std::memory_order_release); }

    // --- keys --------------------------------------------------------------------------------
    // Indices in list order of the first key at or after time, and of the first key after it.
    std::size_t LowerBound(int time) const;
    std::size_t UpperBound(int time) const;
    // The index of the key bearing id, or keys.size().
    std::size_t IndexOf(const KtID& id) const;
    // Stores a copy behind the keys already at its time; returns the stored key.
    KeyFrame& Insert(const KeyFrame& key);
    // Removes keys [first, last) and their index entries.
    void Erase(std::size_t first, std::size_t last);
    // The last key strictly before time and the first strictly after it, or null.
    void Adjacent(int time, const KeyFrame** before, const KeyFrame** after) const;

    // --- curve tables (callers hold the lock) ------------------------------------------------
    void BuildTemporal(const KeyFrame& first, const KeyFrame& second);
    void BuildSpatial(const KeyFrame& first, const KeyFrame& second);
    void ConfigureAutoBezier(const KeyFrame& key);
    // Works out again the automatic handles of every key whose position changed and of its
    // neighbours, and drops the length tables of the pieces whose path that changes. Once per
    // change of the list; the marked keys' flags say what changed.
    void SettleSpatialHandles();
    // The length table of the piece, or null; takes the lock itself, for callers outside evaluation.
    const LengthTable* FindLengths(int t0, int t1) const;

    // --- evaluation ----------------------------------------------------------------------------
    // The value at time as PropertyManager::ValueAtTime gives it; spatial is the property's flag,
    // the same at every call for one list. Safe on several threads at once.
    PropertyValue ValueAt(const PropertyValue& staticValue, bool spatial, int time);
    // The same from the keys and the lock, for times outside the range of what was kept or for a
    // change not worked out yet.
    PropertyValue KeyedValue(const PropertyValue& staticValue, bool spatial, int time);

private:
    std::uint64_t handlesSettledAt_ = ~std::uint64_t(0);
    // The current cache and the one it replaced: a reader that loaded the older pointer before it
    // was replaced may still look at it, until the next change (edits never overlap evaluation).
    std::unique_ptr<EvaluationCache> current_, retired_;

    // Under the lock: the cache of the current change count, made when there is none.
    const EvaluationCache& Refresh();
    // Under the lock: works out the piece from key index to index + 1 unless it is worked out.
    void FillPiece(const EvaluationCache& cache, std::size_t index, bool spatial);
    // Fills the piece's fields and table and answers how it blends.
    PieceEvaluation::Mode WorkOut(PieceEvaluation& piece, TimeTableView& table, std::size_t index,
                                  bool spatial);
    // Whether every key that shapes the motion path of the piece from key index (the two, and
    // the neighbour on either side that their automatic handles come from) holds the list's kind
    // of point, so that the path code can read them.
    bool HoldsPathPositions(std::size_t index) const;
    PropertyValue PieceValue(const EvaluationCache& cache, std::size_t index, PieceEvaluation::Mode mode,
                             int time) const;
    // The value with the lock held, for a change count or a piece not worked out yet; time lies
    // after the first key and at most at the last.
    PropertyValue SlowValue(bool spatial, int time);
};

// --- the evaluation path, inline for PropertyManager::ValueAtTime -------------------------------

inline std::size_t EvaluationCache::LowerBound(const int* times, int time) const {
    // One piece: nothing to search.
    if (pieceCount == 1)
        return 1;
    if (shift < 0) {
        std::size_t i = 1;
        while (times[i] < time)
            ++i;
        return i;
    }
    const std::size_t bucket = std::size_t(std::uint64_t(std::int64_t(time) - first) >> shift);
    return std::size_t(std::lower_bound(times + buckets[bucket], times + buckets[bucket + 1], time) - times);
}

[[gnu::always_inline]] inline PropertyValue KeyFrameList::Impl::KeyedValue(const PropertyValue& staticValue,
                                                                           bool spatial, int time) {
    const std::size_t count = times.size();
    if (count == 0)
        return staticValue;
    // Outside the keyed range the end values hold; nothing is extrapolated. A single key holds
    // everywhere.
    if (time <= times.front())
        return keys.front()->value_;
    if (time > times.back())
        return keys.back()->value_;
    return SlowValue(spatial, time);
}

[[gnu::always_inline]] inline PropertyValue KeyFrameList::Impl::ValueAt(const PropertyValue& staticValue,
                                                                        bool spatial, int time) {
    const EvaluationCache* cache = evaluation_.load(std::memory_order_acquire);
    // The range is checked before the record's change count: outside it the keys answer by
    // themselves, whatever was kept, and a list without keys never needs a record.
    if (time <= cache->firstTime || time > cache->lastTime ||
        cache->changes != changes.load(std::memory_order_acquire))
        return KeyedValue(staticValue, spatial, time);
    const int* t = times.data();
    const std::size_t later = cache->LowerBound(t, time);
    if (t[later] == time)
        return cache->values[later];
    const PieceEvaluation& piece = cache->Piece(later - 1);
    const PieceEvaluation::Mode mode = piece.mode.load(std::memory_order_acquire);
    // Plain numbers on a line are the most frequent piece of all: no dispatch on the kind.
    if (mode == PieceEvaluation::FloatLine)
        return float(piece.LineAt(time));
    if (mode == PieceEvaluation::FloatCurve)
        return piece.FloatCurveAt(cache->Table(later - 1), time);
    if (mode == PieceEvaluation::Pending)
        return SlowValue(spatial, time);
    return PieceValue(*cache, later - 1, mode, time);
}

// Internal access to a list's record for the interpolation and evaluation code.
struct KeyFrameListAccess {
    static const KeyFrameList::Impl& Of(const KeyFrameList& list) { return *list.impl_; }
    // Evaluation fills what it keeps through a const list, as ValueAtTime does.
    static KeyFrameList::Impl& Evaluation(const KeyFrameList& list) { return *list.impl_; }
};

} // namespace oxel::project
