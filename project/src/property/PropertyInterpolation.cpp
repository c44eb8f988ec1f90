#include <project/PropertyInterpolation.h>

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
    const double r = x > 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    if (std::isnan(r))
        return 0;
    return static_cast<int>(std::clamp(r, double(INT_MIN), double(INT_MAX)));
}

// x + 0.5 truncated toward zero, modulo 2^bits: unsigned kinds wrap rather than saturate.
template <typename Unsigned> Unsigned WrapToUnsigned(double x) {
    const double truncated = std::trunc(x + 0.5);
    if (!std::isfinite(truncated))
        return 0;
    const double modulus = std::ldexp(1.0, int(sizeof(Unsigned) * 8));
    double wrapped = std::fmod(truncated, modulus);
    if (wrapped < 0.0)
        wrapped += modulus;
    return static_cast<Unsigned>(wrapped);
}

// One component through a blend function, then stored as the component's own kind.
struct Blend {
    // Curve form: parameter t with the value offsets of the two handles.
    double t = 0.0, oy = 0.0, iy = 0.0;
    // Line form: time between the keys' times.
    double time = 0.0, t1 = 0.0, t2 = 0.0;
    bool curve = false;

    double operator()(double a, double b) const {
        if (curve) {
            const double u = 1.0 - t;
            return u * u * u * a + 3.0 * t * u * u * (a + oy) + 3.0 * t * t * u * (b + iy) + t * t * t * b;
        }
        return a + (time - t1) * ((b - a) / (t2 - t1));
    }
};

KtVector3_32f AsVector(const KtPoint2_32f& p) {
    return KtVector3_32f(p.x, p.y, 0.0f);
}
KtVector3_32f AsVector(const KtPoint3_32f& p) {
    return KtVector3_32f(p.x, p.y, p.z);
}

// The motion path of the piece at parameter s: the cubic through a, a + before's out-handle,
// b + after's in-handle, b.
template <typename Point>
Point PathPoint(const Point& a, const Point& b, const KeyFrame& before, const KeyFrame& after, double s) {
    const double u = 1.0 - s;
    Point result;
    for (std::size_t i = 0; i < std::size_t(Point::Size); ++i) {
        const double p0 = a[i], p3 = b[i];
        const double p1 = p0 + double(before.SpatialOutHandle()[i]);
        const double p2 = p3 + double(after.SpatialInHandle()[i]);
        result[i] = float(u * u * u * p0 + 3.0 * s * u * u * p1 + 3.0 * s * s * u * p2 + s * s * s * p3);
    }
    return result;
}

// Two keys make one piece with no neighbours to bend it: straight blending is the same path.
bool FollowsPath(const KeyFrameList& list) {
    return list.IsSpatial() && list.Count() != 2;
}

template <typename Tuple> Tuple BlendComponents(const Tuple& a, const Tuple& b, const Blend& blend) {
    Tuple result;
    for (std::size_t i = 0; i < std::size_t(Tuple::Size); ++i)
        result[i] = float(blend(a[i], b[i]));
    return result;
}

// On the temporal curve a position first moves along the straight line; the fraction of that
// line covered becomes the same fraction of the path's length.
template <typename Point>
Point CurveAlongPath(const Point& a, const Point& b, const KeyFrameList& list, const KeyFrame& before,
                     const KeyFrame& after, const Blend& blend) {
    Point covered;
    for (std::size_t i = 0; i < std::size_t(Point::Size); ++i)
        covered[i] = float(blend(a[i], b[i])) - a[i];
    const float distance = (AsVector(b) - AsVector(a)).Length();
    float r = AsVector(covered).Length() / distance;
    // Handles that overshoot the later key would ask for more than the whole path.
    r = r > 0.0f ? std::min(r, 1.0f) : 0.0f;
    return PathPoint(a, b, before, after, list.ParamTforSpatialCurveLength(before, after, r));
}

KtQuaternion_32f ToQuaternion(const Orientation3D& o) {
    return kcore::matl::QuaternionFromOrientation(o.X, o.Y, o.Z);
}

Orientation3D Slerp(const Orientation3D& a, const Orientation3D& b, float f) {
    const KtQuaternion_32f q1 = ToQuaternion(a);
    KtQuaternion_32f q2 = ToQuaternion(b);
    KtQuaternion_32f q;
    if (f <= 0.0f) {
        q = q1;
    } else if (f >= 1.0f) {
        q = q2;
    } else {
        float k = q1[0] * q2[0] + q1[1] * q2[1] + q1[2] * q2[2] + q1[3] * q2[3];
        if (k < 0.0f) { // the shorter arc
            for (float& c : q2)
                c = -c;
            k = -k;
        }
        float w1 = 1.0f - f, w2 = f;
        if (1.0f - k > 1e-7f) {
            const float h = std::acos(k);
            w1 = std::sin((1.0f - f) * h) / std::sin(h);
            w2 = std::sin(f * h) / std::sin(h);
        }
        for (int i = 0; i < 4; ++i)
            q[i] = w1 * q1[i] + w2 * q2[i];
    }
    const KtVector3_32f e = kcore::matl::QuaternionToEuler(q);
    const auto degrees = [](float radians) {
        const float d = -radians * 57.2957763671875f;
        return d < 0.0f ? d + 360.0f : d;
    };
    return Orientation3D{degrees(e.x), degrees(e.y), degrees(e.z)};
}

PropertyValue Interpolate(const Blend& blend, const KeyFrameList& list, const KeyFrame& before,
                          const KeyFrame& after, const PropertyValue& earlier, const PropertyValue& later) {
    if (earlier.which() != later.which())
        throw std::runtime_error("Cannot interpolate between different types");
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
        const auto component = [&](double x, double y) {
            if (blend.curve)
                return double(float(blend(double(float(x)), double(float(y)))));
            return double(float(blend(x, y)));
        };
        return Scale3D{component(a.X, b.X), component(a.Y, b.Y), component(a.Z, b.Z)};
    }
    case KindOrientation3D: {
        const Orientation3D& a = boost::get<Orientation3D>(earlier);
        const Orientation3D& b = boost::get<Orientation3D>(later);
        if (!blend.curve) {
            const float f = float(blend.time - blend.t1) / float(blend.t2 - blend.t1);
            return Slerp(a, b, f);
        }
        // On the curve angles blend as plain numbers, without wrapping at 360.
        return Orientation3D{float(blend(a.X, b.X)), float(blend(a.Y, b.Y)), float(blend(a.Z, b.Z))};
    }
    case KindColor: {
        const KtColorRGBA_32f& a = boost::get<KtColorRGBA_32f>(earlier);
        const KtColorRGBA_32f& b = boost::get<KtColorRGBA_32f>(later);
        return KtColorRGBA_32f{float(blend(a.R, b.R)), float(blend(a.G, b.G)), float(blend(a.B, b.B)),
                               float(blend(a.A, b.A))};
    }
    case KindPoint2:
    case KindPoint3: {
        const auto point = [&](const auto& a, const auto& b) -> PropertyValue {
            if (!FollowsPath(list))
                return BlendComponents(a, b, blend);
            if (blend.curve)
                return CurveAlongPath(a, b, list, before, after, blend);
            const double c = std::clamp((blend.time - blend.t1) / (blend.t2 - blend.t1), 0.0, 1.0);
            return PathPoint(a, b, before, after, list.ParamTforSpatialCurveLength(before, after, c));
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
} // namespace

PropertyValue InterpolateTemporalCurve(double t, const KeyFrameList& list, const KeyFrame& before,
                                       const KeyFrame& after, const PropertyValue& earlier,
                                       const PropertyValue& later) {
    Blend blend;
    blend.curve = true;
    blend.t = t;
    blend.oy = before.OutgoingPoint().y;
    blend.iy = after.IncomingPoint().y;
    return Interpolate(blend, list, before, after, earlier, later);
}

PropertyValue InterpolateLinear(int time, const KeyFrameList& list, const KeyFrame& before,
                                const KeyFrame& after, const PropertyValue& earlier,
                                const PropertyValue& later) {
    Blend blend;
    blend.time = time;
    blend.t1 = before.Time();
    blend.t2 = after.Time();
    return Interpolate(blend, list, before, after, earlier, later);
}

} // namespace oxel::project
