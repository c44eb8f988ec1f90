#pragma once
// The value of an animatable property: one of fourteen kinds. The order of the kinds is the
// kind index (PropertyValue::which()) that interpolation, the curve caches and the XML writer
// dispatch on, so it must never change.

#include <kcore/KtColor.h>
#include <kcore/KtID.h>
#include <kcore/matl/KtPoint.h>
#include <project/ProjectApi.h>

#include <boost/variant.hpp>

namespace oxel::project {

using kcore::KtColorRGBA_32f;
using kcore::KtID;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector2_32f;
using kcore::matl::KtVector3_32f;

// Scale of a 3D layer in percent per axis.
struct PROJECT_API Scale3D {
    double X = 100.0;
    double Y = 100.0;
    double Z = 100.0;
};

// Rotation angles about the x, y and z axes, in degrees.
struct PROJECT_API Orientation3D {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
};

// Scales compare within 1e-12 relative: they are doubles, and a looser test would hide edits.
PROJECT_API bool operator==(const Scale3D& a, const Scale3D& b);
inline bool operator!=(const Scale3D& a, const Scale3D& b) {
    return !(a == b);
}
// Orientations compare like points: within 1e-5 relative per component, in single precision.
PROJECT_API bool operator==(const Orientation3D& a, const Orientation3D& b);
inline bool operator!=(const Orientation3D& a, const Orientation3D& b) {
    return !(a == b);
}

// Equality of two values (operator== of the variant): different kinds are unequal; points,
// vectors and orientations compare within 1e-5 relative, scales within 1e-12, the rest exactly.
using PropertyValue = boost::variant<int,             // 0  "int32_t"
                                     unsigned int,    // 1  "uint32_t"
                                     unsigned char,   // 2  "uint8_t"
                                     float,           // 3  "float"
                                     double,          // 4  "double"
                                     bool,            // 5  "bool"
                                     Scale3D,         // 6  "Scale3D"
                                     Orientation3D,   // 7  "Orientation3D"
                                     KtColorRGBA_32f, // 8  "OxelColor"
                                     KtPoint2_32f,    // 9  "KtPoint2_32f"
                                     KtPoint3_32f,    // 10 "KtPoint3_32f"
                                     KtVector2_32f,   // 11 "KtVector2_32f"
                                     KtVector3_32f,   // 12 "KtVector3_32f"
                                     KtID>;           // 13 "KtID"

// The kind indices, for code that switches on PropertyValue::which().
enum PropertyValueKind : int {
    KindInt32 = 0,
    KindUInt32 = 1,
    KindUInt8 = 2,
    KindFloat = 3,
    KindDouble = 4,
    KindBool = 5,
    KindScale3D = 6,
    KindOrientation3D = 7,
    KindColor = 8,
    KindPoint2 = 9,
    KindPoint3 = 10,
    KindVector2 = 11,
    KindVector3 = 12,
    KindID = 13,
};

} // namespace oxel::project
