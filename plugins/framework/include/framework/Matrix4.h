#pragma once
// 4 x 4 matrices as the host hands them to modules: 16 floats in GL's column order (element 4c + r
// is row r, column c; the translation is elements 12, 13, 14), acting on column vectors. The
// arithmetic is kcore's: a column-order array read row by row is the transpose, so products and
// inverses are taken on that reading with the factors swapped.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <array>

namespace oxel::framework {

using Matrix4 = std::array<float, 16>;
using Vector3 = kcore::matl::KtVector3_32f;

Matrix4 IdentityMatrix4();
// From 16 floats in column order; the identity for a null pointer.
Matrix4 FromColumns(const float* elements);
float Determinant(const Matrix4& m);
Matrix4 Transposed(const Matrix4& m);
// a . b: b acts first on a point.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b);
// The inverse; the identity when the determinant is +0 or -0.
Matrix4 InverseOrIdentity(const Matrix4& m);
// The inverse; the matrix itself when the determinant is +0 or -0.
Matrix4 InverseOrUnchanged(const Matrix4& m);
// The first three components of m . (p, 1).
Vector3 TransformPoint(const Matrix4& m, const Vector3& p);
// The upper 3 x 3 of m times v.
Vector3 TransformVector(const Matrix4& m, const Vector3& v);
Vector3 Translation(const Matrix4& m);

} // namespace oxel::framework
