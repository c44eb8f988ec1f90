#pragma once
// The colliders that hide the particles of one 3D effect layer at one frame: every collider of the
// effect's deflectors and forces whose "mask" is on, and the inverse of the layer's transform that
// carries world points into the colliders' space. Shared, unchanged, by every particle list of the
// layer, whose culling asks it whether the segment to the viewer meets one of the colliders.

#include <geometry/ItemSet.h>

#include <kcore/KtList.h>
#include <kcore/matl/KtMatrix.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::project {
class CompositionAsset;
class Project;
} // namespace oxel::project

namespace oxel::pyrel {
class Collider;
class Deflector;
class Force;
} // namespace oxel::pyrel

namespace oxel::glaro::lib {

class Mask3D : public ItemSet {
public:
    // A transform whose determinant is zero gives the identity, not invertible and no colliders.
    // Otherwise the deflectors' colliders and then the forces', each in list order, whose "mask"
    // is true at the time (with the project's expression engine); elements without a collider and
    // colliders without "mask" are passed over. A "mask" that is not a bool throws boost::bad_get.
    Mask3D(const kcore::matl::KtMatrix44_32f& layerTransform,
           const kcore::KtList<std::shared_ptr<oxel::pyrel::Deflector>>& deflectors,
           const kcore::KtList<std::shared_ptr<oxel::pyrel::Force>>& forces, const std::int32_t& time,
           const std::shared_ptr<oxel::project::Project>& project,
           const std::shared_ptr<oxel::project::CompositionAsset>& composition);

    const kcore::matl::KtMatrix44_32f& InverseWorld() const { return matrix; }
    bool Invertible() const { return enabled; }

    // The layer time in ms at which the switches were read.
    std::int32_t time;
    std::vector<std::shared_ptr<oxel::pyrel::Collider>> colliders;
};

using Mask3DPtr = std::shared_ptr<Mask3D>;

} // namespace oxel::glaro::lib
