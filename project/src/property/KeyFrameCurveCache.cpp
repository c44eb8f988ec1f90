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

void SubdivideTemporalCurve(TimeTable& table, TimeTable::const_iterator left, TimeTable::const_iterator right,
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

KtVector3_32f AsVector(const KtPoint2_32f& p) {
    return KtVector3_32f(p.x, p.y, 0.0f);
}
KtVector3_32f AsVector(const KtPoint3_32f& p) {
    return KtVector3_32f(p.x, p.y, p.z);
}

// The key's position on the path: (x, y, 0) in a 2D list, (x, y, z) in a 3D list, and the
// origin in a list that is not spatial. A value of another kind throws boost::bad_get.
KtVector3_32f Position(KeyFrameList::SpatialDataType type, const PropertyValue& value) {
    switch (type) {
    case KeyFrameList::Spatial2D:
        return AsVector(boost::get<KtPoint2_32f>(value));
    case KeyFrameList::Spatial3D:
        return AsVector(boost::get<KtPoint3_32f>(value));
    default:
        return KtVector3_32f();
    }
}
} // namespace

bool HoldsPathPositions(const KeyFrameList& list, const KeyFrame& first, const KeyFrame& second) {
    int kind;
    switch (list.SpatialType()) {
    case KeyFrameList::Spatial2D:
        kind = KindPoint2;
        break;
    case KeyFrameList::Spatial3D:
        kind = KindPoint3;
        break;
    default:
        return true; // positions read as the origin
    }
    const KeyFrame *before, *unused, *after;
    list.AdjacentKeyFrames(first.Time(), &before, &unused);
    list.AdjacentKeyFrames(second.Time(), &unused, &after);
    for (const KeyFrame* key : {before, &first, &second, after})
        if (key && key->Value().which() != kind)
            return false;
    return true;
}

void KeyFrameList::CreateTemporalCurveCache(const KeyFrame& first, const KeyFrame& second) const {
    KtScopedLock guard(impl_->lock);
    const CurvePieceKey piece{first.time_, second.time_};
    // A piece is also built when it has no table yet: linear keys read from a file may carry
    // handles without their flags, and evaluation must never find a curved piece unbuilt.
    const auto existing = impl_->temporalCache.find(piece);
    if (existing != impl_->temporalCache.end() && !first.outgoingChanged_ && !second.incomingChanged_)
        return;

    TimeTable& table = impl_->temporalCache[piece];
    table.clear();
    TimeCurve curve;
    curve.c0 = first.time_;
    curve.c1 = double(first.time_) + double(first.outgoingPoint_.x);
    curve.c2 = double(float(second.time_) + second.incomingPoint_.x);
    curve.c3 = second.time_;
    curve.minimumSpan = static_cast<int>(double(std::int64_t(second.time_) - first.time_) * 0.01);
    const auto left = table.emplace(first.time_, 0.0).first;
    const auto right = table.insert_or_assign(second.time_, 1.0).first;
    if (second.time_ > first.time_)
        SubdivideTemporalCurve(table, left, right, curve, 0);

    first.outgoingChanged_ = false;
    second.incomingChanged_ = false;
}

double KeyFrameList::ParamTforTemporalCurveTime(const KeyFrame& first, const KeyFrame& second,
                                                int time) const {
    KtScopedLock guard(impl_->lock);
    const auto found = impl_->temporalCache.find(CurvePieceKey{first.time_, second.time_});
    if (found == impl_->temporalCache.end())
        throw std::runtime_error("Curve piece has not been cached");
    const TimeTable& table = found->second;
    // Outside the table the nearer end answers.
    const auto upper = table.upper_bound(time);
    if (upper == table.begin())
        return upper->second;
    const auto lower = std::prev(upper);
    if (upper == table.end())
        return lower->second;
    return lower->second +
           (double(time) - double(lower->first)) *
               ((upper->second - lower->second) / (double(upper->first) - double(lower->first)));
}

void KeyFrameList::ConfigureAutoBezierSpatialKeyFrame(const KeyFrame& key) const {
    KtScopedLock guard(impl_->lock);
    if (!key.spatialChanged_)
        return;
    const SpatialDataType type = impl_->spatialType;
    if (type == Spatial2D || type == Spatial3D) {
        const KeyFrame *before, *after;
        AdjacentKeyFrames(key.time_, &before, &after);
        const KtVector3_32f c = Position(type, key.value_);
        const KtVector3_32f p = before ? Position(type, before->value_) : c;
        const KtVector3_32f n = after ? Position(type, after->value_) : c;
        AutoBezierHandles(p, c, n, key.spatialInHandle_, key.spatialOutHandle_);
    }
    key.spatialChanged_ = false;
}

void KeyFrameList::CreateSpatialCurveCache(const KeyFrame& first, const KeyFrame& second) const {
    KtScopedLock guard(impl_->lock);
    // The handles are worked out again every time: they depend on the neighbours' positions, and
    // an edit in place of a neighbour's value marks only that neighbour.
    first.spatialChanged_ = second.spatialChanged_ = true;
    ConfigureAutoBezierSpatialKeyFrame(first);
    ConfigureAutoBezierSpatialKeyFrame(second);

    const SpatialDataType type = impl_->spatialType;
    const KtVector3_32f a = Position(type, first.value_);
    const KtVector3_32f b = Position(type, second.value_);
    std::array<double, 12> control;
    for (int i = 0; i < 3; ++i) {
        control[i] = a[i];
        control[3 + i] = double(a[i]) + double(first.spatialOutHandle_[i]);
        control[6 + i] = double(b[i] + second.spatialInHandle_[i]);
        control[9 + i] = b[i];
    }

    const CurvePieceKey piece{first.time_, second.time_};
    const auto existing = impl_->spatialCache.find(piece);
    if (existing != impl_->spatialCache.end() && existing->second.controlPoints == control &&
        (existing->second.degenerate || existing->second.entries.size() >= 2))
        return;

    LengthTable& table = impl_->spatialCache[piece];
    table.entries.clear();
    table.controlPoints = control;
    table.degenerate = NearlyEqual(a.x, b.x) && NearlyEqual(a.y, b.y) && NearlyEqual(a.z, b.z);
    if (table.degenerate)
        return;

    const auto pathAt = [&control](double s) {
        KtVector3_32f point;
        for (int i = 0; i < 3; ++i)
            point[i] = float(CubicBezier(control[i], control[3 + i], control[6 + i], control[9 + i], s));
        return point;
    };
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
}

double KeyFrameList::ParamTforSpatialCurveLength(const KeyFrame& first, const KeyFrame& second,
                                                 double fraction) const {
    if (fraction == 1.0)
        return 1.0;
    KtScopedLock guard(impl_->lock);
    const auto found = impl_->spatialCache.find(CurvePieceKey{first.time_, second.time_});
    if (found == impl_->spatialCache.end())
        throw std::runtime_error("Curve piece key not found in spatial cache");
    const LengthTable& table = found->second;
    if (table.entries.size() < 2) {
        // A path whose ends nearly coincide is a point: every parameter gives the same place.
        if (!table.degenerate)
            throw std::runtime_error("Curve piece length has not been cached");
        return fraction > 0.0 ? std::min(fraction, 1.0) : 0.0;
    }
    if (!(fraction > 0.0))
        return table.entries.begin()->second;
    const double total = table.entries.rbegin()->first;
    const double length = fraction * total;
    if (length >= total)
        return table.entries.rbegin()->second;
    const auto upper = table.entries.upper_bound(length);
    const auto lower = std::prev(upper);
    return lower->second +
           (length - lower->first) * ((upper->second - lower->second) / (upper->first - lower->first));
}

} // namespace oxel::project
