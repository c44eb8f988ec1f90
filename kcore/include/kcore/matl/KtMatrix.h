#pragma once
// 4 x 4 single-precision matrices of the document model and the render engine.
//
// Convention: the 16 floats are stored row by row (row r, column c at index 4r + c) and act on
// column vectors, p' = M . p, so a translation sits in elements 3, 7 and 11. A *= B stores A . B:
// in a product the right-most factor acts first on a point. A new matrix is the identity.
//
// Everything is plain float arithmetic; the only failure is inverting a singular matrix, which
// throws std::runtime_error. Callers that may meet one test Determinant() for exactly zero first.

#include <kcore/matl/KtPoint.h>
#include <kcore/matl/KtQuaternion.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace kcore::matl {

template <int Rows, int Cols, typename T> class KtMatrix;

template <> class KtMatrix<4, 4, float> {
public:
    // The identity.
    KtMatrix() : m_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // The 16 elements in storage order (row by row).
    explicit KtMatrix(const std::array<float, 16>& elements) : m_(elements) {}

    static KtMatrix Translation(float x, float y, float z) { return KtMatrix().Translate(x, y, z); }
    static KtMatrix Scaling(float x, float y, float z) { return KtMatrix().Scale(x, y, z); }

    float& operator[](int index) { return m_[index]; }
    float operator[](int index) const { return m_[index]; }
    float& operator()(int row, int column) { return m_[4 * row + column]; }
    float operator()(int row, int column) const { return m_[4 * row + column]; }
    // Row-major storage, ready for an API that takes 16 floats (transpose first for GL).
    float* Data() { return m_.data(); }
    const float* Data() const { return m_.data(); }
    const std::array<float, 16>& Elements() const { return m_; }

    // Exact element comparison: matrices are results, not user input.
    friend bool operator==(const KtMatrix& a, const KtMatrix& b) { return a.m_ == b.m_; }
    friend bool operator!=(const KtMatrix& a, const KtMatrix& b) { return !(a == b); }

    // this = this . other.
    KtMatrix& operator*=(const KtMatrix& other) {
        const std::array<float, 16> a = m_;
        const std::array<float, 16>& b = other.m_;
        for (int r = 0; r < 4; ++r) {
            const float a0 = a[4 * r], a1 = a[4 * r + 1], a2 = a[4 * r + 2], a3 = a[4 * r + 3];
            for (int c = 0; c < 4; ++c)
                m_[4 * r + c] = a0 * b[c] + a1 * b[4 + c] + a2 * b[8 + c] + a3 * b[12 + c];
        }
        return *this;
    }
    friend KtMatrix operator*(KtMatrix a, const KtMatrix& b) { return a *= b; }

    // The four diagonal elements equal 1 and every other element is +0 or -0 (by its bits, so that
    // a NaN anywhere fails).
    bool IsIdentity() const {
        for (int i = 0; i < 16; ++i) {
            if (i % 5 == 0) {
                if (!(m_[i] == 1.0f))
                    return false;
            } else if (std::bit_cast<std::uint32_t>(m_[i]) << 1 != 0) {
                return false;
            }
        }
        return true;
    }

    float Determinant() const {
        const Minors k = ComputeMinors();
        return k.s[0] * k.c[5] - k.s[1] * k.c[4] + k.s[2] * k.c[3] + k.s[3] * k.c[2] - k.s[4] * k.c[1] +
               k.s[5] * k.c[0];
    }
    // False exactly when the determinant is +0 or -0 (or not a number).
    bool IsInvertible() const {
        const float d = Determinant();
        return d != 0.0f && std::isfinite(d);
    }

    // Replaces the matrix by its inverse; a singular matrix throws std::runtime_error and is left
    // unchanged.
    void Invert() {
        const Minors k = ComputeMinors();
        const float det = k.s[0] * k.c[5] - k.s[1] * k.c[4] + k.s[2] * k.c[3] + k.s[3] * k.c[2] -
                          k.s[4] * k.c[1] + k.s[5] * k.c[0];
        if (det == 0.0f || !std::isfinite(det))
            throw std::runtime_error("Cannot invert a singular matrix");
        const float inv = 1.0f / det;
        const std::array<float, 16>& a = m_;
        const float* s = k.s;
        const float* c = k.c;
        const std::array<float, 16> r{
            (a[5] * c[5] - a[6] * c[4] + a[7] * c[3]) * inv,
            (-a[1] * c[5] + a[2] * c[4] - a[3] * c[3]) * inv,
            (a[13] * s[5] - a[14] * s[4] + a[15] * s[3]) * inv,
            (-a[9] * s[5] + a[10] * s[4] - a[11] * s[3]) * inv,

            (-a[4] * c[5] + a[6] * c[2] - a[7] * c[1]) * inv,
            (a[0] * c[5] - a[2] * c[2] + a[3] * c[1]) * inv,
            (-a[12] * s[5] + a[14] * s[2] - a[15] * s[1]) * inv,
            (a[8] * s[5] - a[10] * s[2] + a[11] * s[1]) * inv,

            (a[4] * c[4] - a[5] * c[2] + a[7] * c[0]) * inv,
            (-a[0] * c[4] + a[1] * c[2] - a[3] * c[0]) * inv,
            (a[12] * s[4] - a[13] * s[2] + a[15] * s[0]) * inv,
            (-a[8] * s[4] + a[9] * s[2] - a[11] * s[0]) * inv,

            (-a[4] * c[3] + a[5] * c[1] - a[6] * c[0]) * inv,
            (a[0] * c[3] - a[1] * c[1] + a[2] * c[0]) * inv,
            (-a[12] * s[3] + a[13] * s[1] - a[14] * s[0]) * inv,
            (a[8] * s[3] - a[9] * s[1] + a[10] * s[0]) * inv,
        };
        m_ = r;
    }
    KtMatrix Inverted() const {
        KtMatrix copy = *this;
        copy.Invert();
        return copy;
    }

    void Transpose() {
        for (int r = 0; r < 4; ++r)
            for (int c = r + 1; c < 4; ++c)
                std::swap(m_[4 * r + c], m_[4 * c + r]);
    }
    KtMatrix Transposed() const {
        KtMatrix copy = *this;
        copy.Transpose();
        return copy;
    }

    // this = this . T(x, y, z).
    KtMatrix& Translate(float x, float y, float z) {
        for (int r = 0; r < 4; ++r) {
            float* row = &m_[4 * r];
            row[3] += row[0] * x + row[1] * y + row[2] * z;
        }
        return *this;
    }
    // this = this . S(x, y, z), the diagonal matrix (x, y, z, 1).
    KtMatrix& Scale(float x, float y, float z) {
        for (int r = 0; r < 4; ++r) {
            m_[4 * r] *= x;
            m_[4 * r + 1] *= y;
            m_[4 * r + 2] *= z;
        }
        return *this;
    }
    // this = this . O, O the orthographic projection of the box onto clip space (-1 .. 1 on each
    // axis, z negated). A box of zero extent on any axis leaves the matrix unchanged.
    KtMatrix& Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
        if (left == right || bottom == top || nearPlane == farPlane)
            return *this;
        KtMatrix o;
        o.m_ = {2.0f / (right - left),
                0,
                0,
                -(right + left) / (right - left),
                0,
                2.0f / (top - bottom),
                0,
                -(top + bottom) / (top - bottom),
                0,
                0,
                -2.0f / (farPlane - nearPlane),
                -(farPlane + nearPlane) / (farPlane - nearPlane),
                0,
                0,
                0,
                1};
        return *this *= o;
    }
    // this = this . R, R the right-handed turn by angle (radians) about the axis (x, y, z). The axis
    // is normalised first; sine and cosine are taken in double precision and rounded to float.
    KtMatrix& Rotate(float x, float y, float z, float angle) {
        KtVector3_32f n(x, y, z);
        n.Normalise();
        const float s = float(std::sin(double(angle)));
        const float c = float(std::cos(double(angle)));
        return *this *= AxisRotation(n, s, c);
    }
    // this = this . R(q), q taken as it is (a unit quaternion gives a rotation).
    KtMatrix& RotateByQuaternion(const Quaternion& q) {
        const float w = q[0], x = q[1], y = q[2], z = q[3];
        KtMatrix r;
        r.m_ = {1 - 2 * (y * y + z * z),
                2 * (x * y - w * z),
                2 * (x * z + w * y),
                0,
                2 * (x * y + w * z),
                1 - 2 * (x * x + z * z),
                2 * (y * z - w * x),
                0,
                2 * (x * z - w * y),
                2 * (y * z + w * x),
                1 - 2 * (x * x + y * y),
                0,
                0,
                0,
                0,
                1};
        return *this *= r;
    }

    // Column 0, 1 or 2 of the upper 3 x 3 block; any other index gives (0, 0, 0).
    KtVector3_32f Column(int i) const {
        if (i < 0 || i > 2)
            return KtVector3_32f();
        return KtVector3_32f(m_[i], m_[4 + i], m_[8 + i]);
    }
    void SetColumn(int i, const KtVector3_32f& v) {
        m_[i] = v.x;
        m_[4 + i] = v.y;
        m_[8 + i] = v.z;
    }

    // The rotation by the angle whose sine and cosine are given, about the unit axis n.
    static KtMatrix AxisRotation(const KtVector3_32f& n, float s, float c) {
        const float t = 1.0f - c;
        KtMatrix r;
        r.m_ = {t * n.x * n.x + c,
                t * n.x * n.y - s * n.z,
                t * n.x * n.z + s * n.y,
                0,
                t * n.x * n.y + s * n.z,
                t * n.y * n.y + c,
                t * n.y * n.z - s * n.x,
                0,
                t * n.x * n.z - s * n.y,
                t * n.y * n.z + s * n.x,
                t * n.z * n.z + c,
                0,
                0,
                0,
                0,
                1};
        return r;
    }

private:
    // The 2 x 2 minors of the upper two rows (s) and the lower two rows (c) over each pair of
    // columns; the determinant and the adjugate are made of their products.
    struct Minors {
        float s[6];
        float c[6];
    };
    Minors ComputeMinors() const {
        const std::array<float, 16>& a = m_;
        Minors k;
        k.s[0] = a[0] * a[5] - a[4] * a[1];
        k.s[1] = a[0] * a[6] - a[4] * a[2];
        k.s[2] = a[0] * a[7] - a[4] * a[3];
        k.s[3] = a[1] * a[6] - a[5] * a[2];
        k.s[4] = a[1] * a[7] - a[5] * a[3];
        k.s[5] = a[2] * a[7] - a[6] * a[3];
        k.c[0] = a[8] * a[13] - a[12] * a[9];
        k.c[1] = a[8] * a[14] - a[12] * a[10];
        k.c[2] = a[8] * a[15] - a[12] * a[11];
        k.c[3] = a[9] * a[14] - a[13] * a[10];
        k.c[4] = a[9] * a[15] - a[13] * a[11];
        k.c[5] = a[10] * a[15] - a[14] * a[11];
        return k;
    }

    std::array<float, 16> m_;
};

using KtMatrix44_32f = KtMatrix<4, 4, float>;

// M . (x, y, z, 1); when the fourth component of the result is not exactly zero, x, y and z are
// divided by it.
inline KtPoint3_32f TransformPoint3(const KtMatrix44_32f& m, const KtPoint3_32f& p) {
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = m(r, 0) * p.x + m(r, 1) * p.y + m(r, 2) * p.z + m(r, 3);
    if (out[3] != 0.0f)
        return KtPoint3_32f(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
    return KtPoint3_32f(out[0], out[1], out[2]);
}

// The rotation of a transformation: translation and projection row cleared, each column of the
// upper 3 x 3 block scaled to unit length. A tiny column (all entries within 1e-5 of zero) becomes
// its unit axis. The columns are not made orthogonal to each other.
inline KtMatrix44_32f RotationPart(const KtMatrix44_32f& m) {
    KtMatrix44_32f r = m;
    r[3] = r[7] = r[11] = r[12] = r[13] = r[14] = 0.0f;
    r[15] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        KtVector3_32f column = r.Column(i);
        if (column.IsTiny()) {
            KtVector3_32f axis;
            axis[i] = 1.0f;
            r.SetColumn(i, axis);
        } else {
            r.SetColumn(i, column * (1.0f / column.Length()));
        }
    }
    return r;
}

// v becomes N . v, N the upper 3 x 3 block of m with each column that is not tiny scaled to unit
// length: the direction turned by m's rotation, whatever m's scale.
inline void RotateDirection(const KtMatrix44_32f& m, KtVector3_32f& v) {
    KtVector3_32f columns[3];
    for (int i = 0; i < 3; ++i) {
        columns[i] = m.Column(i);
        if (!columns[i].IsTiny())
            columns[i] = columns[i] * (1.0f / columns[i].Length());
    }
    v = columns[0] * v.x + columns[1] * v.y + columns[2] * v.z;
}

// The look-at rotation: rows s, u and -d, so that the direction d becomes -z and up stays in the
// vertical plane through d. An up parallel to d is replaced by an x axis.
inline KtMatrix44_32f LookAt(KtVector3_32f d, KtVector3_32f up) {
    const auto normaliseUnlessTiny = [](KtVector3_32f& v) {
        if (!v.IsTiny())
            v = v * (1.0f / v.Length());
    };
    normaliseUnlessTiny(d);
    normaliseUnlessTiny(up);
    if (d == up || d == -up)
        up = (d == KtVector3_32f(-1, 0, 0)) ? KtVector3_32f(1, 0, 0) : KtVector3_32f(-1, 0, 0);
    KtVector3_32f s = d.Cross(up);
    normaliseUnlessTiny(s);
    KtVector3_32f u = s.Cross(d);
    normaliseUnlessTiny(u);
    return KtMatrix44_32f({s.x, s.y, s.z, 0, u.x, u.y, u.z, 0, -d.x, -d.y, -d.z, 0, 0, 0, 0, 1});
}

// The unit quaternion of the rotation in m's upper 3 x 3 block. Comparisons are strict, so ties go
// to the later case.
inline Quaternion QuaternionFromMatrix(const KtMatrix44_32f& m) {
    const float tr = m[0] + m[5] + m[10];
    Quaternion q;
    if (tr > 0.0f)
        q = {tr + 1.0f, m[9] - m[6], m[2] - m[8], m[4] - m[1]};
    else if (m[0] > m[5] && m[0] > m[10])
        q = {m[9] - m[6], 1.0f + m[0] - m[5] - m[10], m[1] + m[4], m[2] + m[8]};
    else if (m[5] > m[10])
        q = {m[2] - m[8], m[1] + m[4], 1.0f + m[5] - m[0] - m[10], m[6] + m[9]};
    else
        q = {m[4] - m[1], m[2] + m[8], m[6] + m[9], 1.0f + m[10] - m[0] - m[5]};
    const float n = q.Norm();
    if (n > 0.0f)
        for (float& component : q)
            component /= n;
    return q;
}

} // namespace kcore::matl

namespace kcore {
using matl::KtMatrix;
} // namespace kcore
