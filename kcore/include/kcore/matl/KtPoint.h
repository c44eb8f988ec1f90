#pragma once
// Points and vectors of 2 or 3 components. Equality is tolerant, as positions come back from
// float arithmetic and text: |a - b| <= 1e-5 * min(|a| + 1, |b| + 1) per component.

#include <cmath>
#include <cstddef>

namespace kcore::matl {

// The relative comparison of the whole toolkit: |a - b| <= 1e-5 * min(|a| + 1, |b| + 1), the smaller
// of the two scales, so that neither value widens the tolerance on its own.
inline bool IsEqual(float a, float b) {
    return std::fabs(a - b) <= 1e-5f * std::fmin(std::fabs(a) + 1.0f, std::fabs(b) + 1.0f);
}
inline bool IsEqual(double a, double b) {
    return std::fabs(a - b) <= 1e-5 * std::fmin(std::fabs(a) + 1.0, std::fabs(b) + 1.0);
}
// The looser form, scaled by the larger of the two magnitudes: used where one value may be near
// zero while the other is not (view directions, matrix comparisons).
inline bool IsEqualToLarger(float a, float b) {
    return std::fabs(a - b) <= 1e-5f * std::fmax(std::fabs(a) + 1.0f, std::fabs(b) + 1.0f);
}

namespace detail {
template <typename T> bool NearlyEqual(T a, T b) {
    return IsEqual(a, b);
}

// The component storage and the operations common to points and vectors.
template <int N, typename T> struct Components;

template <typename T> struct Components<2, T> {
    T x{}, y{};
    constexpr Components() = default;
    constexpr Components(T x_, T y_) : x(x_), y(y_) {}
    T& operator[](std::size_t i) { return i == 0 ? x : y; }
    const T& operator[](std::size_t i) const { return i == 0 ? x : y; }
};

template <typename T> struct Components<3, T> {
    T x{}, y{}, z{};
    constexpr Components() = default;
    constexpr Components(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    T& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
    const T& operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

template <int N, typename T, typename Derived> struct Tuple : Components<N, T> {
    using Components<N, T>::Components;
    static constexpr int Size = N;

    friend bool operator==(const Derived& a, const Derived& b) {
        for (std::size_t i = 0; i < N; ++i)
            if (!NearlyEqual(a[i], b[i]))
                return false;
        return true;
    }
    friend bool operator!=(const Derived& a, const Derived& b) { return !(a == b); }
    // Exact comparison, for caches that must see any change at all.
    bool Identical(const Derived& o) const {
        for (std::size_t i = 0; i < N; ++i)
            if ((*this)[i] != o[i])
                return false;
        return true;
    }
    bool IsZero() const {
        for (std::size_t i = 0; i < N; ++i)
            if ((*this)[i] != T(0))
                return false;
        return true;
    }
    // Every component within 1e-5 of zero: too short to give a direction.
    bool IsTiny() const {
        for (std::size_t i = 0; i < N; ++i)
            if (std::fabs((*this)[i]) > T(1e-5))
                return false;
        return true;
    }
    friend Derived operator+(Derived a, const Derived& b) {
        for (std::size_t i = 0; i < N; ++i)
            a[i] += b[i];
        return a;
    }
    friend Derived operator-(Derived a, const Derived& b) {
        for (std::size_t i = 0; i < N; ++i)
            a[i] -= b[i];
        return a;
    }
    friend Derived operator*(Derived a, T s) {
        for (std::size_t i = 0; i < N; ++i)
            a[i] *= s;
        return a;
    }
    friend Derived operator*(T s, Derived a) { return a * s; }
    friend Derived operator-(Derived a) {
        for (std::size_t i = 0; i < N; ++i)
            a[i] = -a[i];
        return a;
    }
    Derived& operator+=(const Derived& b) {
        return static_cast<Derived&>(*this) = static_cast<Derived&>(*this) + b;
    }
    Derived& operator-=(const Derived& b) {
        return static_cast<Derived&>(*this) = static_cast<Derived&>(*this) - b;
    }
};
} // namespace detail

template <int N, typename T> struct KtPoint : detail::Tuple<N, T, KtPoint<N, T>> {
    using detail::Tuple<N, T, KtPoint<N, T>>::Tuple;
};

template <int N, typename T> struct KtVector : detail::Tuple<N, T, KtVector<N, T>> {
    using detail::Tuple<N, T, KtVector<N, T>>::Tuple;

    T Dot(const KtVector& o) const {
        T sum = T(0);
        for (std::size_t i = 0; i < N; ++i)
            sum += (*this)[i] * o[i];
        return sum;
    }
    // Euclidean length, in the vector's own precision.
    T Length() const { return std::sqrt(Dot(*this)); }
    KtVector Cross(const KtVector& o) const requires(N == 3) {
        return KtVector(this->y * o.z - this->z * o.y, this->z * o.x - this->x * o.z,
                        this->x * o.y - this->y * o.x);
    }
    // Scales to unit length; a zero vector stays zero.
    void Normalise() {
        const T len = Length();
        if (len > T(0))
            for (std::size_t i = 0; i < N; ++i)
                (*this)[i] /= len;
    }
};

// start + t * direction, the scaled add of 3D geometry (a point moved along a direction).
template <typename P, typename V>
requires(P::Size == 3 && V::Size == 3) P Saxpy(float t, const V& direction, const P& start) {
    return P(start.x + t * direction.x, start.y + t * direction.y, start.z + t * direction.z);
}

using KtPoint2_32f = KtPoint<2, float>;
using KtPoint3_32f = KtPoint<3, float>;
using KtVector2_32f = KtVector<2, float>;
using KtVector3_32f = KtVector<3, float>;

} // namespace kcore::matl

namespace kcore {
using matl::KtPoint;
using matl::KtVector;
} // namespace kcore
