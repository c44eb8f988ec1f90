#pragma once
// The arithmetic of one curve piece, shared by the public interpolation calls and by evaluation,
// which keeps the pieces' inputs between calls.

#include <project/PropertyValue.h>

namespace oxel::project {

struct LengthTable;

// One component blended over the piece: on the temporal curve at parameter t with the value
// offsets of the two handles, or on the straight line at time between the keys' times. A line
// may carry each component's slope, (b - a) / (t2 - t1), worked out beforehand.
struct Blend {
    double t = 0.0, oy = 0.0, iy = 0.0;
    double time = 0.0, t1 = 0.0, t2 = 0.0;
    const double* slopes = nullptr;
    bool curve = false;

    double operator()(double a, double b, int component = 0) const {
        if (curve) {
            const double u = 1.0 - t;
            return u * u * u * a + 3.0 * t * u * u * (a + oy) + 3.0 * t * t * u * (b + iy) + t * t * t * b;
        }
        return Line(a, time, t1, slopes ? slopes[component] : (b - a) / (t2 - t1));
    }
    static double Line(double a, double time, double t1, double slope) { return a + (time - t1) * slope; }
};

// The slopes of the straight line from earlier to later between times t1 and t2, one per blended
// component (at most four); false for kinds that do not blend component by component.
bool LineSlopes(const PropertyValue& earlier, const PropertyValue& later, double t1, double t2,
                double* slopes);

// The motion path that positions of the piece follow: its arc-length table (null when it was
// never built) and the earlier key's outgoing and the later key's incoming spatial handle.
struct MotionPath {
    const LengthTable* lengths = nullptr;
    KtVector3_32f out;
    KtVector3_32f in;
};

// The blend of earlier and later by kind; positions go along path when it is given. Throws
// "Cannot interpolate between different types" for two kinds, and the arc-length lookup's errors.
// The plain numbers are blended here, inline on the evaluation path; every other kind out of line.
PropertyValue InterpolateKinds(const Blend& blend, const MotionPath* path, const PropertyValue& earlier,
                               const PropertyValue& later);
inline PropertyValue Interpolate(const Blend& blend, const MotionPath* path, const PropertyValue& earlier,
                                 const PropertyValue& later) {
    if (earlier.which() == later.which()) {
        if (earlier.which() == KindFloat)
            return float(blend(*boost::get<float>(&earlier), *boost::get<float>(&later)));
        if (earlier.which() == KindDouble)
            return blend(*boost::get<double>(&earlier), *boost::get<double>(&later));
    }
    return InterpolateKinds(blend, path, earlier, later);
}

} // namespace oxel::project
