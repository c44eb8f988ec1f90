/*
 * Blends the values of two adjacent keys into a value between them. InterpolateLinear describes
 * the blend by times, InterpolateTemporalCurve by a curve parameter and the heights of the
 * handles; both add the motion path only for a spatial list that does not have exactly two keys.
 * InterpolateKinds chooses the arithmetic by kind: numbers, colours and vectors by component,
 * orientations on a line through quaternions, and points by component or along the path. The
 * values come from the caller; the keys supply only times and handles.
 */
#include <project/PropertyInterpolation.h>

#include "Interpolation.h"
#include "KeyFrameListImpl.h"

#include <kcore/matl/KtQuaternion.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace oxel::project {

namespace {
using kcore::matl::KtQuaternion_32f;

// Half away from zero, saturated at the ends of the int range (a wild handle must not be
// undefined behaviour).
int RoundToInt(double x) {
    // 2.5 gives 3 and -2.5 gives -3.
    const double r = x > 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    // NaN would pass through the clamp, and converting it to int is undefined, so it becomes 0.
    // Both int limits are exact in a double.
    if (std::isnan(r))
        return 0;
    return static_cast<int>(std::clamp(r, double(INT_MIN), double(INT_MAX)));
}

// x + 0.5 truncated toward zero, modulo 2^bits: unsigned kinds wrap rather than saturate.
template <typename Unsigned> Unsigned WrapToUnsigned(double x) {
    // For an unsigned char, 300.0 becomes 300.5, truncates to 300 and wraps to 44. NaN and
    // infinity have no remainder and give 0.
    const double truncated = std::trunc(x + 0.5);
    if (!std::isfinite(truncated))
        return 0;
    const double modulus = std::ldexp(1.0, int(sizeof(Unsigned) * 8));
    double wrapped = std::fmod(truncated, modulus);
    // fmod keeps the sign of its first argument: -2 stays -2 and becomes 254 for an unsigned char.
    // The conversion below then stays in range.
    if (wrapped < 0.0)
        wrapped += modulus;
    return static_cast<Unsigned>(wrapped);
}

// With z at 0, both kinds of point can be measured by the same vector length.
KtVector3_32f AsVector(const KtPoint2_32f& p) {
    return KtVector3_32f(p.x, p.y, 0.0f);
}
KtVector3_32f AsVector(const KtPoint3_32f& p) {
    return KtVector3_32f(p.x, p.y, p.z);
}

// The motion path of the piece at parameter s: the cubic through a, a + the earlier key's
// out-handle, b + the later key's in-handle, b.
template <typename Point> Point PathPoint(const Point& a, const Point& b, const MotionPath& path, double s) {
    // The handles are offsets from their own keys. With ends 0 and 10, handles 3 and -3 and s =
    // 0.5, the control values are 0, 3, 7, 10 and the result is 1.125 + 2.625 + 1.25 = 5. The sum
    // is made in double and narrowed once.
    const double u = 1.0 - s;
    Point result;
    for (std::size_t i = 0; i < std::size_t(Point::Size); ++i) {
        const double p0 = a[i], p3 = b[i];
        const double p1 = p0 + double(path.out[i]);
        const double p2 = p3 + double(path.in[i]);
        result[i] = float(u * u * u * p0 + 3.0 * s * u * u * p1 + 3.0 * s * s * u * p2 + s * s * s * p3);
    }
    return result;
}

// Two keys make one piece with no neighbours to bend it: straight blending is the same path.
bool FollowsPath(const KeyFrameList& list) {
    return list.IsSpatial() && list.Count() != 2;
}

// The piece's motion path as the list holds it, for the public calls.
MotionPath PathOf(const KeyFrameList& list, const KeyFrame& before, const KeyFrame& after) {
    // The table pointer may be null. Otherwise it points into the list's own tables, so the path
    // must not be used after an edit that drops them.
    return MotionPath{KeyFrameListAccess::Of(list).FindLengths(before.Time(), after.Time()),
                      before.SpatialOutHandle(), after.SpatialInHandle()};
}

template <typename Tuple> Tuple BlendComponents(const Tuple& a, const Tuple& b, const Blend& blend) {
    Tuple result;
    for (std::size_t i = 0; i < std::size_t(Tuple::Size); ++i)
        result[i] = float(blend(a[i], b[i], int(i)));
    return result;
}

// The components that the line blends, widened to double as the blend takes them.
struct Widened : boost::static_visitor<int> {
    // Has to point to room for four doubles before each visit. Each overload returns the number of
    // components it wrote. A bool matches the catch-all template exactly, which beats promotion to
    // int, so it writes nothing.
    double* out;
    int operator()(int v) const { return One(v); }
    int operator()(unsigned v) const { return One(v); }
    int operator()(unsigned char v) const { return One(v); }
    int operator()(float v) const { return One(v); }
    int operator()(double v) const { return One(v); }
    int operator()(const Scale3D& v) const {
        out[0] = v.X, out[1] = v.Y, out[2] = v.Z;
        return 3;
    }
    int operator()(const KtColorRGBA_32f& v) const {
        out[0] = v.R, out[1] = v.G, out[2] = v.B, out[3] = v.A;
        return 4;
    }
    template <int N, typename T> int operator()(const kcore::matl::KtPoint<N, T>& v) const { return Many(v); }
    template <int N, typename T> int operator()(const kcore::matl::KtVector<N, T>& v) const {
        return Many(v);
    }
    // Orientations turn along the shorter arc; bool and KtID hold.
    template <typename Other> int operator()(const Other&) const { return 0; }

    int One(double v) const {
        out[0] = v;
        return 1;
    }
    template <typename Tuple> int Many(const Tuple& v) const {
        for (int i = 0; i < Tuple::Size; ++i)
            out[i] = v[std::size_t(i)];
        return Tuple::Size;
    }
};

// On the temporal curve a position first moves along the straight line; the fraction of that
// line covered becomes the same fraction of the path's length.
template <typename Point>
Point CurveAlongPath(const Point& a, const Point& b, const MotionPath& path, const Blend& blend) {
    // This is the displacement from the earlier key. From (0, 0) to (10, 0), a blend at (2.5, 0)
    // gives r = 0.25, and the point returned lies where a quarter of the path's length is covered.
    Point covered;
    for (std::size_t i = 0; i < std::size_t(Point::Size); ++i)
        covered[i] = float(blend(a[i], b[i], int(i))) - a[i];
    const float distance = (AsVector(b) - AsVector(a)).Length();
    // If both keys hold the same point this can be 0 / 0; NaN fails the comparison below and
    // becomes 0, the start of the path.
    float r = AsVector(covered).Length() / distance;
    // Handles that overshoot the later key would ask for more than the whole path.
    r = r > 0.0f ? std::min(r, 1.0f) : 0.0f;
    return PathPoint(a, b, path, PathParam(path.lengths, r));
}

KtQuaternion_32f ToQuaternion(const Orientation3D& o) {
    return kcore::matl::QuaternionFromOrientation(o.X, o.Y, o.Z);
}

Orientation3D Slerp(const Orientation3D& a, const Orientation3D& b, float f) {
    const KtQuaternion_32f q1 = ToQuaternion(a);
    KtQuaternion_32f q2 = ToQuaternion(b);
    KtQuaternion_32f q;
    // Fractions outside 0 to 1 give the nearer end; nothing is extrapolated.
    if (f <= 0.0f) {
        q = q1;
    } else if (f >= 1.0f) {
        q = q2;
    } else {
        // For unit quaternions this is the cosine of the angle between them. q and -q are the same
        // rotation, so when it is negative, negating one end gives the shorter way round.
        float k = q1[0] * q2[0] + q1[1] * q2[1] + q1[2] * q2[2] + q1[3] * q2[3];
        if (k < 0.0f) { // the shorter arc
            for (float& c : q2)
                c = -c;
            k = -k;
        }
        float w1 = 1.0f - f, w2 = f;
        // For nearly equal rotations sin(h) approaches zero and the division would lose its
        // meaning, so the plain weights stay. The test also keeps a k rounded slightly above 1
        // away from acos.
        if (1.0f - k > 1e-7f) {
            // With k = 0 and f = 0.5, h is a quarter turn and both weights are about 0.707, which
            // keeps the result at unit length; plain weights of 0.5 would shorten it.
            const float h = std::acos(k);
            w1 = std::sin((1.0f - f) * h) / std::sin(h);
            w2 = std::sin(f * h) / std::sin(h);
        }
        for (int i = 0; i < 4; ++i)
            q[i] = w1 * q1[i] + w2 * q2[i];
    }
    const KtVector3_32f e = kcore::matl::QuaternionToEuler(q);
    const auto degrees = [](float radians) {
        // The sign is turned and a negative angle gets one full turn: 0.5 radians gives about
        // -28.65 and then 331.35 degrees.
        const float d = -radians * 57.2957763671875f;
        return d < 0.0f ? d + 360.0f : d;
    };
    return Orientation3D{degrees(e.x), degrees(e.y), degrees(e.z)};
}

} // namespace

// A null path means a straight blend between the keys. Only the two point kinds look at the path;
// the others ignore it.
PropertyValue InterpolateKinds(const Blend& blend, const MotionPath* path, const PropertyValue& earlier,
                               const PropertyValue& later) {
    if (earlier.which() != later.which())
        throw std::runtime_error("Cannot interpolate between different types");
    // The number is the position of the held type in the variant, so the kind constants must
    // follow the order of its types.
    switch (earlier.which()) {
    case KindInt32:
        return RoundToInt(blend(boost::get<int>(earlier), boost::get<int>(later)));
    case KindUInt32:
        return WrapToUnsigned<unsigned int>(
            blend(boost::get<unsigned int>(earlier), boost::get<unsigned int>(later)));
    case KindUInt8:
        return WrapToUnsigned<unsigned char>(
            blend(boost::get<unsigned char>(earlier), boost::get<unsigned char>(later)));
    case KindFloat:
        return float(blend(boost::get<float>(earlier), boost::get<float>(later)));
    case KindDouble:
        return blend(boost::get<double>(earlier), boost::get<double>(later));
    case KindScale3D: {
        const Scale3D& a = boost::get<Scale3D>(earlier);
        const Scale3D& b = boost::get<Scale3D>(later);
        // On the curve the ends are taken at float precision first; the result always is.
        const auto component = [&](double x, double y, int i) {
            if (blend.curve)
                return double(float(blend(double(float(x)), double(float(y)))));
            return double(float(blend(x, y, i)));
        };
        return Scale3D{component(a.X, b.X, 0), component(a.Y, b.Y, 1), component(a.Z, b.Z, 2)};
    }
    case KindOrientation3D: {
        const Orientation3D& a = boost::get<Orientation3D>(earlier);
        const Orientation3D& b = boost::get<Orientation3D>(later);
        if (!blend.curve) {
            // Slerp needs the bare fraction of time covered instead of blended components, so the
            // two key times must differ.
            const float f = float(blend.time - blend.t1) / float(blend.t2 - blend.t1);
            return Slerp(a, b, f);
        }
        // On the curve angles blend as plain numbers, without wrapping at 360.
        return Orientation3D{float(blend(a.X, b.X)), float(blend(a.Y, b.Y)), float(blend(a.Z, b.Z))};
    }
    case KindColor: {
        const KtColorRGBA_32f& a = boost::get<KtColorRGBA_32f>(earlier);
        const KtColorRGBA_32f& b = boost::get<KtColorRGBA_32f>(later);
        return KtColorRGBA_32f{float(blend(a.R, b.R, 0)), float(blend(a.G, b.G, 1)),
                               float(blend(a.B, b.B, 2)), float(blend(a.A, b.A, 3))};
    }
    case KindPoint2:
    case KindPoint3: {
        // The stated return type lets the three branches share one lambda, and the generic
        // parameters let it serve both point kinds.
        const auto point = [&](const auto& a, const auto& b) -> PropertyValue {
            if (!path)
                return BlendComponents(a, b, blend);
            if (blend.curve)
                return CurveAlongPath(a, b, *path, blend);
            // On a line, the fraction of time is the fraction of path length: time 25 between keys
            // at 0 and 100 gives the point a quarter of the way along the path, however its
            // handles are spaced.
            const double c = std::clamp((blend.time - blend.t1) / (blend.t2 - blend.t1), 0.0, 1.0);
            return PathPoint(a, b, *path, PathParam(path->lengths, c));
        };
        if (earlier.which() == KindPoint2)
            return point(boost::get<KtPoint2_32f>(earlier), boost::get<KtPoint2_32f>(later));
        return point(boost::get<KtPoint3_32f>(earlier), boost::get<KtPoint3_32f>(later));
    }
    case KindVector2:
        return BlendComponents(boost::get<KtVector2_32f>(earlier), boost::get<KtVector2_32f>(later), blend);
    case KindVector3:
        return BlendComponents(boost::get<KtVector3_32f>(earlier), boost::get<KtVector3_32f>(later), blend);
    default: // bool and KtID hold
        return earlier;
    }
}

// Gives the change of each component per unit of time: 10 at time 0 and 30 at time 100 make 0.2.
// The times must differ. False means that the kinds differ or have no line to blend by, and the
// slopes are then left unwritten.
bool LineSlopes(const PropertyValue& earlier, const PropertyValue& later, double t1, double t2,
                double* slopes) {
    if (earlier.which() != later.which())
        return false;
    double a[4], b[4];
    Widened widen;
    widen.out = a;
    const int count = boost::apply_visitor(widen, earlier);
    // Equal kinds write equal numbers of components, so the count of the first visit serves for
    // both.
    widen.out = b;
    boost::apply_visitor(widen, later);
    for (int i = 0; i < count; ++i)
        slopes[i] = (b[i] - a[i]) / (t2 - t1);
    return count > 0;
}

PropertyValue InterpolateTemporalCurve(double t, const KeyFrameList& list, const KeyFrame& before,
                                       const KeyFrame& after, const PropertyValue& earlier,
                                       const PropertyValue& later) {
    // The times stay unset, since InterpolateKinds reads them itself only when the blend is not a
    // curve. Of the handles only y enters here, the part that shapes the value.
    Blend blend;
    blend.curve = true;
    blend.t = t;
    blend.oy = before.OutgoingPoint().y;
    blend.iy = after.IncomingPoint().y;
    if (!FollowsPath(list))
        return Interpolate(blend, nullptr, earlier, later);
    const MotionPath path = PathOf(list, before, after);
    return Interpolate(blend, &path, earlier, later);
}

PropertyValue InterpolateLinear(int time, const KeyFrameList& list, const KeyFrame& before,
                                const KeyFrame& after, const PropertyValue& earlier,
                                const PropertyValue& later) {
    // The later key's time must differ from the earlier one's, because their difference divides
    // the elapsed time.
    Blend blend;
    blend.time = time;
    blend.t1 = before.Time();
    blend.t2 = after.Time();
    if (!FollowsPath(list))
        return Interpolate(blend, nullptr, earlier, later);
    const MotionPath path = PathOf(list, before, after);
    return Interpolate(blend, &path, earlier, later);
}

} // namespace oxel::project
