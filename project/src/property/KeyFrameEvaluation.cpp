// Evaluation of a keyframe list at a time. Between two edits of the list what evaluation works out
// stays valid, so it is kept: the key values, an index from time to key, and per piece how it
// blends and where its tables are. Reading it takes no lock; working it out takes the list's lock
// once.

#include "KeyFrameListImpl.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace oxel::project {

namespace {
using kcore::thread::KtScopedLock;

constexpr std::int32_t kConstantType = 2;

// Never destroyed: a list that outlives the library's static objects still points to it.
union NothingKept {
    EvaluationCache record;
    NothingKept() : record(0, ~std::uint64_t(0)) {}
    ~NothingKept() {}
};
const NothingKept nothingKept;
} // namespace

const EvaluationCache& kNothingKept = nothingKept.record;

EvaluationCache::EvaluationCache(std::size_t count, std::uint64_t changesAt)
    : changes(changesAt), pieceCount(count) {
    for (std::size_t i = 0; i < pieceCount; ++i) {
        new (&Piece(i)) PieceEvaluation;
        new (&Table(i)) TimeTableView;
    }
}

EvaluationCache::~EvaluationCache() {
    for (std::size_t i = 0; i < pieceCount; ++i)
        Piece(i).~PieceEvaluation();
}

void* EvaluationCache::operator new(std::size_t size, Room room) {
    return ::operator new(size + room.pieces * (sizeof(PieceEvaluation) + sizeof(TimeTableView)),
                          std::align_val_t(alignof(EvaluationCache)));
}

void EvaluationCache::operator delete(void* memory) {
    ::operator delete(memory, std::align_val_t(alignof(EvaluationCache)));
}

void EvaluationCache::operator delete(void* memory, Room) {
    ::operator delete(memory, std::align_val_t(alignof(EvaluationCache)));
}

float PieceEvaluation::FloatCurveAt(const TimeTableView& table, int time) const {
    Blend blend;
    blend.curve = true;
    blend.t = TimeTableParam(table, time);
    blend.oy = oy;
    blend.iy = iy;
    return float(blend(start, end));
}

const EvaluationCache& KeyFrameList::Impl::Refresh() {
    const std::uint64_t now = changes.load(std::memory_order_acquire);
    if (current_ && current_->changes == now)
        return *current_;
    const std::size_t count = keys.size();
    const std::size_t pieceCount = count > 0 ? count - 1 : 0;
    std::unique_ptr<EvaluationCache> cache(new (EvaluationCache::Room{pieceCount})
                                               EvaluationCache(pieceCount, now));
    cache->values.reserve(count);
    for (const auto& key : keys)
        cache->values.push_back(key->value_);
    if (count >= 2) {
        cache->firstTime = times.front();
        cache->lastTime = times.back();
    }
    if (count > EvaluationCache::kScannedKeys) {
        // About one key per bucket: buckets as wide as the power of two that spreads the keyed
        // range over fewer buckets than there are keys.
        cache->first = times.front();
        cache->shift = 0;
        const std::int64_t range = std::int64_t(times.back()) - cache->first;
        while ((range >> cache->shift) >= std::int64_t(count))
            ++cache->shift;
        cache->buckets.resize(std::size_t(range >> cache->shift) + 2);
        std::size_t k = 0;
        for (std::size_t b = 0; b < cache->buckets.size(); ++b) {
            const std::int64_t start = cache->first + (std::int64_t(b) << cache->shift);
            while (k < count && times[k] < start)
                ++k;
            cache->buckets[b] = std::uint32_t(k);
        }
    }
    retired_ = std::move(current_);
    current_ = std::move(cache);
    evaluation_.store(current_.get(), std::memory_order_release);
    return *current_;
}

void KeyFrameList::Impl::FillPiece(const EvaluationCache& cache, std::size_t index, bool spatial) {
    PieceEvaluation& piece = cache.Piece(index);
    if (piece.mode.load(std::memory_order_relaxed) != PieceEvaluation::Pending)
        return;
    piece.mode.store(WorkOut(piece, cache.Table(index), index, spatial), std::memory_order_release);
}

PieceEvaluation::Mode KeyFrameList::Impl::WorkOut(PieceEvaluation& piece, TimeTableView& table,
                                                  std::size_t index, bool spatial) {
    const KeyFrame& before = *keys[index];
    const KeyFrame& after = *keys[index + 1];
    // Equal ends give a flat piece, whatever the handles say.
    if (before.type_ == kConstantType || before.value_ == after.value_)
        return PieceEvaluation::Hold;
    // Two keys make one piece with no neighbours to bend it: straight blending is the same path.
    piece.followsPath = spatialType != NotSpatial && keys.size() != 2;
    // A spatial property builds its path for every piece. A list given a spatial type by hand
    // builds it for positions that follow it, which would otherwise find no table.
    const int kind = before.value_.which();
    if (spatial || (piece.followsPath && (kind == KindPoint2 || kind == KindPoint3))) {
        if (!HoldsPathPositions(index))
            return PieceEvaluation::Mismatch;
        BuildSpatial(before, after);
    }
    if (piece.followsPath) {
        const auto lengths = spatialCache.find(CurvePieceKey{before.time_, after.time_});
        piece.path.lengths = lengths == spatialCache.end() ? nullptr : &lengths->second;
        piece.path.out = before.spatialOutHandle_;
        piece.path.in = after.spatialInHandle_;
    }
    const KtPoint2_32f& out = before.outgoingPoint_;
    const KtPoint2_32f& in = after.incomingPoint_;
    if (out.x == 0.0f && out.y == 0.0f && in.x == 0.0f && in.y == 0.0f) {
        piece.t1 = before.time_;
        piece.t2 = after.time_;
        piece.hasSlopes = LineSlopes(before.value_, after.value_, piece.t1, piece.t2, piece.slopes);
        if (piece.hasSlopes && kind == after.value_.which() && (kind == KindFloat || kind == KindDouble)) {
            piece.start = kind == KindFloat ? double(boost::get<float>(before.value_))
                                            : boost::get<double>(before.value_);
            piece.slope = piece.slopes[0];
            return kind == KindFloat ? PieceEvaluation::FloatLine : PieceEvaluation::DoubleLine;
        }
        return PieceEvaluation::Line;
    }
    BuildTemporal(before, after);
    table = TimeTableView(temporalCache.find(CurvePieceKey{before.time_, after.time_})->second);
    piece.oy = out.y;
    piece.iy = in.y;
    if (kind == KindFloat && after.value_.which() == KindFloat) {
        piece.start = boost::get<float>(before.value_);
        piece.end = boost::get<float>(after.value_);
        return PieceEvaluation::FloatCurve;
    }
    return PieceEvaluation::Curve;
}

PropertyValue KeyFrameList::Impl::PieceValue(const EvaluationCache& cache, std::size_t index,
                                             PieceEvaluation::Mode mode, int time) const {
    const PieceEvaluation& piece = cache.Piece(index);
    const PropertyValue& earlier = cache.values[index];
    const PropertyValue& later = cache.values[index + 1];
    Blend blend;
    switch (mode) {
    case PieceEvaluation::FloatLine:
        return float(piece.LineAt(time));
    case PieceEvaluation::DoubleLine:
        return piece.LineAt(time);
    case PieceEvaluation::FloatCurve:
        return piece.FloatCurveAt(cache.Table(index), time);
    case PieceEvaluation::Pending:
    case PieceEvaluation::Hold:
        return earlier;
    case PieceEvaluation::Mismatch:
        throw std::runtime_error("Cannot interpolate between different types");
    case PieceEvaluation::Line:
        blend.time = time;
        blend.t1 = piece.t1;
        blend.t2 = piece.t2;
        if (piece.hasSlopes)
            blend.slopes = piece.slopes;
        break;
    case PieceEvaluation::Curve:
        blend.curve = true;
        blend.t = TimeTableParam(cache.Table(index), time);
        blend.oy = piece.oy;
        blend.iy = piece.iy;
        break;
    }
    return Interpolate(blend, piece.followsPath ? &piece.path : nullptr, earlier, later);
}

PropertyValue KeyFrameList::Impl::SlowValue(bool spatial, int time) {
    KtScopedLock guard(lock);
    const EvaluationCache& cache = Refresh();
    const std::size_t later = cache.LowerBound(times.data(), time);
    if (times[later] == time)
        return cache.values[later];
    FillPiece(cache, later - 1, spatial);
    return PieceValue(cache, later - 1, cache.Piece(later - 1).mode.load(std::memory_order_relaxed), time);
}

} // namespace oxel::project
