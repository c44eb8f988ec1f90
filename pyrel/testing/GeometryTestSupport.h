#pragma once
// Pieces of the collider and force-law suites: the friend that reads the colliders' and the noise
// field's working state, and comparisons of points and vectors within a tolerance.

#include "NoiseField.h"
#include "PyrelTestSupport.h"

#include <pyrel/lib/Quad3D.h>

namespace oxel::pyrel {

struct PyrelGeometryTestAccess {
    static std::vector<kcore::matl::KtPoint3_32f> PreFilterCorners(LayerCollider& collider) {
        collider.LayerCoordinatesPreFilters();
        return Corners(collider);
    }
    static std::vector<kcore::matl::KtPoint3_32f>
    PostFilterCorners(LayerCollider& collider, const project::ProjectPtr& project, double time) {
        collider.LayerCoordinatesPostFilters(project, time);
        return Corners(collider);
    }
    // Copies as the holders make them, before they re-parent the copy.
    static ColliderPtr Clone(const Collider& collider) { return collider.Clone(); }
    static ForceStrategyPtr Clone(const ForceStrategy& strategy) { return strategy.Clone(); }
    static const NoiseField& Field(const ForceStrategyPtr& strategy) {
        return *static_cast<const TurbulenceForceStrategy&>(*strategy).field_;
    }
    static NoiseField& Field(ForceStrategy& strategy) {
        return *static_cast<TurbulenceForceStrategy&>(strategy).field_;
    }

private:
    static std::vector<kcore::matl::KtPoint3_32f> Corners(const LayerCollider& collider) {
        const auto& corners = collider.ContentCorners();
        return std::vector<kcore::matl::KtPoint3_32f>(corners.begin(), corners.end());
    }
};

} // namespace oxel::pyrel

namespace pyreltest {

inline void ExpectNear(const KtPoint3_32f& actual, const KtPoint3_32f& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
inline void ExpectNear(const KtVector3_32f& actual, const KtVector3_32f& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace pyreltest
