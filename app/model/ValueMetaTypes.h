#pragma once
// The Qt meta-types of the plain value types that the value controls carry: the colour and the
// 2D and 3D points and vectors.
// The names under which they are registered, and so looked up by receivers, are given in
// DataMetaTypes.cpp; a file that puts one of these in a QVariant includes this header, so that
// every file sees the same meta-type for it.

#include <kcore/KtColor.h>
#include <kcore/matl/KtPoint.h>

#include <QMetaType>

Q_DECLARE_METATYPE(kcore::KtColorRGBA_32f)
Q_DECLARE_METATYPE(kcore::matl::KtPoint2_32f)
Q_DECLARE_METATYPE(kcore::matl::KtPoint3_32f)
Q_DECLARE_METATYPE(kcore::matl::KtVector2_32f)
Q_DECLARE_METATYPE(kcore::matl::KtVector3_32f)
