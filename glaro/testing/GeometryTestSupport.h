#pragma once
// Comparisons and small builders shared by the scene-geometry suites.

#include <geometry/TriangleList.h>

#include <kcore/KtID.h>
#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace geometrytest {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

inline testing::AssertionResult Near3(const KtPoint3_32f& a, const KtPoint3_32f& b, float tolerance = 1e-4f) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.z - b.z) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x
                                       << ", " << b.y << ", " << b.z << ")";
}
inline testing::AssertionResult Near3(const KtVector3_32f& a, const KtVector3_32f& b,
                                      float tolerance = 1e-4f) {
    return Near3(KtPoint3_32f(a.x, a.y, a.z), KtPoint3_32f(b.x, b.y, b.z), tolerance);
}

inline testing::AssertionResult MatrixNear(const KtMatrix44_32f& a, const KtMatrix44_32f& b,
                                           float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return testing::AssertionFailure() << "element " << i << ": " << a[i] << " is not " << b[i];
    return testing::AssertionSuccess();
}

inline KtPoint3_32f Apply(const KtMatrix44_32f& m, const KtPoint3_32f& p) {
    return kcore::matl::TransformPoint3(m, p);
}

// The direction (0, 0, -1) and friends turned by a matrix's rotation part.
inline KtVector3_32f Turn(const KtMatrix44_32f& m, KtVector3_32f v) {
    kcore::matl::RotateDirection(m, v);
    return v;
}

// What a test list varies; everything else is a plain visible layer.
struct ListFlags {
    std::int32_t sortKind = 1; // TriangleList::mode
    std::int32_t order = 0;    // the geometry's stamp
    std::int32_t kind = oxel::glaro::lib::TriangleList::LayerKind;
    bool visible = true;
    bool castShadowsWhenHidden = false;
    bool classifyByVertices = true;
    std::int32_t orientUpright = 0;
    std::int32_t autoOrient = 0; // TriangleList::orientMode
    bool perInstance = false;
    kcore::KtID owner = kcore::KtID::Generate();
};

// A list over a quad given in strip order (corners placed by the identity, or by the model matrices
// given), carrying the layer flags asked for.
inline oxel::glaro::lib::TriangleListPtr MakeList(const std::vector<KtPoint3_32f>& corners,
                                                  const ListFlags& flags = {},
                                                  std::vector<KtMatrix44_32f> models = {KtMatrix44_32f()}) {
    using namespace oxel::glaro::lib;
    const LayerGeometry geometry = BuildLayerGeometry(flags.order, corners, KtMatrix44_32f(), models, 0.0f);
    return std::make_shared<TriangleList>(flags.kind, geometry, flags.sortKind, nullptr, nullptr, flags.owner,
                                          std::make_shared<MaterialProperties>(), flags.perInstance,
                                          flags.visible, flags.castShadowsWhenHidden, flags.orientUpright,
                                          flags.autoOrient, flags.classifyByVertices, nullptr,
                                          std::vector<ClipPlanePtr>{});
}

// A square of side `size` centred on (cx, cy) in the plane z, facing +z.
inline std::vector<KtPoint3_32f> SquareAt(float z, float size = 2.0f, float cx = 0.0f, float cy = 0.0f) {
    const float h = size / 2;
    return {KtPoint3_32f(cx - h, cy - h, z), KtPoint3_32f(cx + h, cy - h, z), KtPoint3_32f(cx - h, cy + h, z),
            KtPoint3_32f(cx + h, cy + h, z)};
}

} // namespace geometrytest
