// The curve tables of a keyframe list: time -> parameter tables for temporal Bezier timing and
// arc length -> parameter tables for motion paths, with the automatic motion-path handles.

#include "KeyFrameListImpl.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace oxel::project {

namespace {
using kcore::thread::KtScopedLock;

// Halving the parameter more often than this only happens for handles far outside their piece;
// the cap bounds the table at 2^16 entries instead of letting such a file exhaust memory.
constexpr int kMaxSubdivisionDepth = 16;

bool NearlyEqual(float a, float b) {
    return std::fabs(a - b) <= 1e-5f * std::fmin(std::fabs(a) + 1.0f, std::fabs(b) + 1.0f);
}

double CubicBezier(double c0, double c1, double c2, double c3, double s) {
    const double u = 1.0 - s;
    return c3 * s * s * s + 3.0 * c2 * s * s * u + 3.0 * c1 * s * u * u + c0 * u * u * u;
}

// Truncation toward zero, saturated so that handles far out of range cannot overflow an int.
int TruncateToInt(double x) {
    if (std::isnan(x))
        return 0;
    if (x <= double(INT_MIN))
        return INT_MIN;
    if (x >= double(INT_MAX))
        return INT_MAX;
    return static_cast<int>(x);
}

struct TimeCurve {
    double c0, c1, c2, c3;
    int minimumSpan;
};

// The halving runs on an ordered map, whose entries stay put while it inserts between them; the
// finished table is one sorted array.
using Samples = std::map<int, double>;

void SubdivideTemporalCurve(Samples& table, Samples::const_iterator left, Samples::const_iterator right,
                            const TimeCurve& curve, int depth) {
    if (std::int64_t(right->first) - left->first <= curve.minimumSpan || depth >= kMaxSubdivisionDepth)
        return;
    const double s = left->second + (right->second - left->second) * 0.5;
    const int key = TruncateToInt(CubicBezier(curve.c0, curve.c1, curve.c2, curve.c3, s));
    const auto [middle, inserted] = table.emplace(key, s);
    if (!inserted)
        return;
    SubdivideTemporalCurve(table, left, middle, curve, depth + 1);
    SubdivideTemporalCurve(table, middle, right, curve, depth + 1);
}

// The tangent at C is parallel to N - P; each handle reaches half way to its neighbour, scaled
// by that neighbour's share of the two distances.
void AutoBezierHandles(const KtVector3_32f& P, const KtVector3_32f& C, const KtVector3_32f& N,
                       KtVector3_32f& in, KtVector3_32f& out) {
    const KtVector3_32f m1 = (P + C) * 0.5f;
    const KtVector3_32f m2 = (C + N) * 0.5f;
    const float d1 = (C - P).Length();
    const float d2 = (N - C).Length();
    const float sum = d2 + d1;
    const float r = d1 / (NearlyEqual(sum, 0.0f) ? 1.0f : sum);
    const KtVector3_32f q = m1 + (m2 - m1) * r;
    in = m1 - q;
    out = m2 - q;
}

// The point kind of a spatial list's values, or -1 for a list that is not spatial.
int PointKind(KeyFrameList::SpatialDataType type) {
    return type == KeyFrameList::Spatial2D ? KindPoint2 : type == KeyFrameList::Spatial3D ? KindPoint3 : -1;
}

// The key's position on the path: (x, y, 0) in a 2D list, (x, y, z) in a 3D list, and the
// origin in a list that is not spatial. A value of another kind throws boost::bad_get.
KtVector3_32f Position(KeyFrameList::SpatialDataType type, const PropertyValue& value) {
    switch (type) {
    case KeyFrameList::Spatial2D: {
        const auto& p = boost::get<KtPoint2_32f>(value);
        return KtVector3_32f(p.x, p.y, 0.0f);
    }
    case KeyFrameList::Spatial3D: {
        const auto& p = boost::get<KtPoint3_32f>(value);
        return KtVector3_32f(p.x, p.y, p.z);
    }
    default:
        return KtVector3_32f();
    }
}
} // namespace

namespace {
// The first entry after time, as std::upper_bound finds it. Times in a table are close to evenly
// spread, so the search starts where time falls in proportion to the table's range and widens
// from there: a lookup in a table that is not in the processor's caches touches one or two of
// its lines instead of one per halving.
const TimeTable::value_type* UpperBound(const TimeTableView& table, int time) {
    using Entry = TimeTable::value_type;
    const auto byTime = [](int t, const Entry& entry) { return t < entry.first; };
    const Entry* const first = table.entries;
    const std::ptrdiff_t count = table.count;
    if (count <= 16)
        return std::upper_bound(first, first + count, time, byTime);
    const int lowest = table.lowest, highest = table.highest;
    if (time < lowest)
        return first;
    if (time >= highest)
        return first + count;
    // The entries at [below] and [above] bracket time: [below] is at or before it, [above] after.
    // Only where the search starts: any guess in the table gives the same entry.
    std::ptrdiff_t guess =
        std::min(std::ptrdiff_t((double(time) - double(lowest)) * table.density), count - 1);
    std::ptrdiff_t below, above;
    if (first[guess].first <= time) {
        below = guess;
        std::ptrdiff_t step = 1;
        while (below + step < count && first[below + step].first <= time) {
            below += step;
            step *= 2;
        }
        above = std::min(below + step, count - 1);
    } else {
        above = guess;
        std::ptrdiff_t step = 1;
        while (above - step >= 0 && first[above - step].first > time) {
            above -= step;
            step *= 2;
        }
        below = std::max(above - step, std::ptrdiff_t(0));
    }
    return std::upper_bound(first + below, first + above + 1, time, byTime);
}
} // namespace

double TimeTableParam(const TimeTableView& table, int time) {
    const TimeTable::value_type* const upper = UpperBound(table, time);
    if (upper == table.entries)
        return upper->second;
    const TimeTable::value_type* const lower = upper - 1;
    if (upper == table.entries + table.count)
        return lower->second;
    return lower->second +
           (double(time) - double(lower->first)) *
               ((upper->second - lower->second) / (double(upper->first) - double(lower->first)));
}

double PathParam(const LengthTable* table, double fraction) {
    if (fraction == 1.0)
        return 1.0;
    if (!table)
        throw std::runtime_error("Curve piece key not found in spatial cache");
    const auto& entries = table->entries;
    if (entries.size() < 2) {
        // A path whose ends nearly coincide is a point: every parameter gives the same place.
        if (!table->degenerate)
            throw std::runtime_error("Curve piece length has not been cached");
        return fraction > 0.0 ? std::min(fraction, 1.0) : 0.0;
    }
    if (!(fraction > 0.0))
        return entries.begin()->second;
    const double total = entries.rbegin()->first;
    const double length = fraction * total;
    if (length >= total)
        return entries.rbegin()->second;
    const auto upper = entries.upper_bound(length);
    const auto lower = std::prev(upper);
    return lower->second +
           (length - lower->first) * ((upper->second - lower->second) / (upper->first - lower->first));
}

bool KeyFrameList::Impl::HoldsPathPositions(std::size_t index) const {
    const int kind = PointKind(spatialType);
    if (kind < 0)
        return true; // positions read as the origin
    const std::size_t before = LowerBound(times[index]), after = UpperBound(times[index + 1]);
    return keys[index]->value_.which() == kind && keys[index + 1]->value_.which() == kind &&
           (before == 0 || keys[before - 1]->value_.which() == kind) &&
           (after == keys.size() || keys[after]->value_.which() == kind);
}

void KeyFrameList::Impl::BuildTemporal(const KeyFrame& first, const KeyFrame& second) {
    const CurvePieceKey piece{first.time_, second.time_};
    // A piece is also built when it has no table yet: linear keys read from a file may carry
    // handles without their flags, and evaluation must never find a curved piece unbuilt.
    const auto existing = temporalCache.find(piece);
    if (existing != temporalCache.end() && !first.outgoingChanged_ && !second.incomingChanged_)
        return;

    TimeCurve curve;
    curve.c0 = first.time_;
    curve.c1 = double(first.time_) + double(first.outgoingPoint_.x);
    curve.c2 = double(float(second.time_) + second.incomingPoint_.x);
    curve.c3 = second.time_;
    curve.minimumSpan = static_cast<int>(double(std::int64_t(second.time_) - first.time_) * 0.01);
    Samples samples;
    const auto left = samples.emplace(first.time_, 0.0).first;
    const auto right = samples.insert_or_assign(second.time_, 1.0).first;
    if (second.time_ > first.time_)
        SubdivideTemporalCurve(samples, left, right, curve, 0);
    temporalCache[piece] = TimeTable(boost::container::ordered_unique_range, samples.begin(), samples.end());

    first.outgoingChanged_ = false;
    second.incomingChanged_ = false;
}

void KeyFrameList::Impl::ConfigureAutoBezier(const KeyFrame& key) {
    if (!key.spatialChanged_)
        return;
    if (spatialType == Spatial2D || spatialType == Spatial3D) {
        const KeyFrame *before, *after;
        Adjacent(key.time_, &before, &after);
        const KtVector3_32f c = Position(spatialType, key.value_);
        const KtVector3_32f p = before ? Position(spatialType, before->value_) : c;
        const KtVector3_32f n = after ? Position(spatialType, after->value_) : c;
        AutoBezierHandles(p, c, n, key.spatialInHandle_, key.spatialOutHandle_);
    }
    key.spatialChanged_ = false;
}

void KeyFrameList::Impl::SettleSpatialHandles() {
    const std::uint64_t now = changes.load(std::memory_order_acquire);
    if (handlesSettledAt_ == now)
        return;
    const int kind = PointKind(spatialType);
    const std::size_t count = keys.size();
    if (kind < 0 || count == 0) {
        handlesSettledAt_ = now;
        return;
    }
    // Keys sharing a time share their neighbours. A moved position changes the handles of its own
    // time's keys and of the keys at the times either side, whose neighbour it is.
    std::vector<char> redo(count, 0);
    const auto markTime = [&](std::size_t i) {
        for (std::size_t k = LowerBound(times[i]), end = UpperBound(times[i]); k < end; ++k)
            redo[k] = 1;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (!keys[i]->spatialChanged_)
            continue;
        markTime(i);
        const std::size_t first = LowerBound(times[i]), end = UpperBound(times[i]);
        if (first > 0)
            markTime(first - 1);
        if (end < count)
            markTime(end);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!redo[i])
            continue;
        const KeyFrame& key = *keys[i];
        const std::size_t first = LowerBound(times[i]), end = UpperBound(times[i]);
        const KeyFrame* before = first > 0 ? keys[first - 1].get() : nullptr;
        const KeyFrame* after = end < count ? keys[end].get() : nullptr;
        // A key of another kind keeps its flag: its pieces fail when they are built, as before.
        if (key.value_.which() != kind || (before && before->value_.which() != kind) ||
            (after && after->value_.which() != kind))
            continue;
        const KtVector3_32f c = Position(spatialType, key.value_);
        const KtVector3_32f p = before ? Position(spatialType, before->value_) : c;
        const KtVector3_32f n = after ? Position(spatialType, after->value_) : c;
        KtVector3_32f in, out;
        AutoBezierHandles(p, c, n, in, out);
        if (key.spatialChanged_ || !in.Identical(key.spatialInHandle_) ||
            !out.Identical(key.spatialOutHandle_)) {
            key.spatialInHandle_ = in;
            key.spatialOutHandle_ = out;
            // The pieces on either side of this time follow another path now.
            if (before)
                spatialCache.erase(CurvePieceKey{before->time_, key.time_});
            if (after)
                spatialCache.erase(CurvePieceKey{key.time_, after->time_});
        }
        key.spatialChanged_ = false;
    }
    handlesSettledAt_ = now;
}

void KeyFrameList::Impl::BuildSpatial(const KeyFrame& first, const KeyFrame& second) {
    SettleSpatialHandles();
    const CurvePieceKey piece{first.time_, second.time_};
    const auto existing = spatialCache.find(piece);
    if (existing != spatialCache.end() && !first.spatialChanged_ && !second.spatialChanged_ &&
        existing->second.entries.size() >= 2)
        return;
    ConfigureAutoBezier(first);
    ConfigureAutoBezier(second);

    LengthTable& table = spatialCache[piece];
    table.entries.clear();
    const KtVector3_32f a = Position(spatialType, first.value_);
    const KtVector3_32f b = Position(spatialType, second.value_);
    table.degenerate = NearlyEqual(a.x, b.x) && NearlyEqual(a.y, b.y) && NearlyEqual(a.z, b.z);
    if (table.degenerate)
        return;

    double control[12];
    for (int i = 0; i < 3; ++i) {
        control[i] = a[i];
        control[3 + i] = double(a[i]) + double(first.spatialOutHandle_[i]);
        control[6 + i] = double(b[i] + second.spatialInHandle_[i]);
        control[9 + i] = b[i];
    }
    const auto pathAt = [&control](double s) {
        KtVector3_32f point;
        for (int i = 0; i < 3; ++i)
            point[i] = float(CubicBezier(control[i], control[3 + i], control[6 + i], control[9 + i], s));
        return point;
    };
    table.entries.reserve(21);
    table.entries[0.0] = 0.0;
    double total = 0.0;
    KtVector3_32f previous = a;
    // Twenty chords: 19 samples at the accumulated s = 0.05, 0.10, ..., then the end point.
    double s = 0.05;
    do {
        const KtVector3_32f point = pathAt(s);
        total += double((previous - point).Length());
        table.entries[total] = s;
        previous = point;
        s += 0.05;
    } while (s < 1.0);
    total += double((previous - b).Length());
    table.entries[total] = 1.0;
    // Positions so far apart that a chord overflows single precision have no length to measure
    // (a table keyed by infinities would answer nothing); the parameter follows the fraction, as
    // on a point.
    if (!std::isfinite(total)) {
        table.entries.clear();
        table.degenerate = true;
    }
}

const LengthTable* KeyFrameList::Impl::FindLengths(int t0, int t1) const {
    KtScopedLock guard(lock);
    const auto found = spatialCache.find(CurvePieceKey{t0, t1});
    return found == spatialCache.end() ? nullptr : &found->second;
}

// --- the members of the list ------------------------------------------------------------------

void KeyFrameList::CreateTemporalCurveCache(const KeyFrame& first, const KeyFrame& second) const {
    KtScopedLock guard(impl_->lock);
    impl_->BuildTemporal(first, second);
}

double KeyFrameList::ParamTforTemporalCurveTime(const KeyFrame& first, const KeyFrame& second,
                                                int time) const {
    KtScopedLock guard(impl_->lock);
    const auto found = impl_->temporalCache.find(CurvePieceKey{first.time_, second.time_});
    if (found == impl_->temporalCache.end())
        throw std::runtime_error("Curve piece has not been cached");
    return TimeTableParam(found->second, time);
}

void KeyFrameList::ConfigureAutoBezierSpatialKeyFrame(const KeyFrame& key) const {
    KtScopedLock guard(impl_->lock);
    impl_->ConfigureAutoBezier(key);
}

void KeyFrameList::CreateSpatialCurveCache(const KeyFrame& first, const KeyFrame& second) const {
    KtScopedLock guard(impl_->lock);
    impl_->BuildSpatial(first, second);
}

double KeyFrameList::ParamTforSpatialCurveLength(const KeyFrame& first, const KeyFrame& second,
                                                 double fraction) const {
    if (fraction == 1.0)
        return 1.0;
    return PathParam(impl_->FindLengths(first.time_, second.time_), fraction);
}

} // namespace oxel::project
