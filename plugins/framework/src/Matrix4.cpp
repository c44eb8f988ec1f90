#include <framework/Matrix4.h>

#include <algorithm>

namespace oxel::framework {

namespace {

using Kt = kcore::matl::KtMatrix<4, 4, float>;

// The column-order array read row by row: the transpose.
Kt Read(const Matrix4& m) {
    return Kt(m);
}

} // namespace

Matrix4 IdentityMatrix4() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix4 FromColumns(const float* elements) {
    if (!elements)
        return IdentityMatrix4();
    Matrix4 m;
    std::copy(elements, elements + 16, m.begin());
    return m;
}

float Determinant(const Matrix4& m) {
    return Read(m).Determinant();
}

Matrix4 Transposed(const Matrix4& m) {
    return Read(m).Transposed().Elements();
}

Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    // (a b)^T = b^T a^T.
    return (Read(b) * Read(a)).Elements();
}

// A determinant of +0 or -0 (or one that is not a number, which no inverse could come of) takes
// the fallback, so that no inversion ever raises.
Matrix4 InverseOrIdentity(const Matrix4& m) {
    const Kt read = Read(m);
    return read.IsInvertible() ? read.Inverted().Elements() : IdentityMatrix4();
}

Matrix4 InverseOrUnchanged(const Matrix4& m) {
    const Kt read = Read(m);
    return read.IsInvertible() ? read.Inverted().Elements() : m;
}

Vector3 TransformPoint(const Matrix4& m, const Vector3& p) {
    return Vector3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                   m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

Vector3 TransformVector(const Matrix4& m, const Vector3& v) {
    return Vector3(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                   m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

Vector3 Translation(const Matrix4& m) {
    return Vector3(m[12], m[13], m[14]);
}

} // namespace oxel::framework
