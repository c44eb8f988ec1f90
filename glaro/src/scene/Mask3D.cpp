/*
 * Gathers the colliders whose mask switch is on and wraps each as an item, so that code holding an
 * ItemSet can test a segment without knowing about colliders. The constructor does all the work:
 * it inverts the transform, then filters the deflectors' and forces' shapes, then builds the items
 * from what is left.
 */
#include <records/PropertyReaders.h>
#include <scene/Mask3D.h>

#include <project/Project.h>
#include <project/PropertyManager.h>
#include <pyrel/Collider.h>
#include <pyrel/Deflector.h>
#include <pyrel/Force.h>

namespace oxel::glaro::lib {

namespace {

// The collider's own test answers for the segment in the layer's space.
class ColliderItem : public ItemSet::Item {
public:
    explicit ColliderItem(std::shared_ptr<oxel::pyrel::Collider> collider) : collider_(std::move(collider)) {}
    bool SegmentHits(const kcore::matl::KtPoint3_32f& target,
                     const kcore::matl::KtPoint3_32f& viewer) const override {
        return collider_->IsMasking(target, viewer);
    }

private:
    std::shared_ptr<oxel::pyrel::Collider> collider_;
};

} // namespace

Mask3D::Mask3D(const kcore::matl::KtMatrix44_32f& layerTransform,
               const kcore::KtList<std::shared_ptr<oxel::pyrel::Deflector>>& deflectors,
               const kcore::KtList<std::shared_ptr<oxel::pyrel::Force>>& forces, const std::int32_t& time_,
               const std::shared_ptr<oxel::project::Project>& project,
               const std::shared_ptr<oxel::project::CompositionAsset>& composition)
    : time(time_) {
    // Both values stand when the determinant is 0; the return below then adds no collider and no
    // item.
    matrix = kcore::matl::KtMatrix44_32f();
    enabled = false;
    const float determinant = layerTransform.Determinant();
    if (determinant == 0.0f)
        return;
    enabled = true;
    matrix = layerTransform.Inverted();

    const auto consider = [&](const std::shared_ptr<oxel::pyrel::Collider>& collider) {
        // A collider without the property counts as switched off, and the read below never meets a
        // missing key.
        if (!collider || !collider->Animation().HasProperty("mask"))
            return;
        if (BoolValueAtTime(collider->Animation(), "mask", time, project->ExpressionEngine(), composition))
            colliders.push_back(collider);
    };
    for (const auto& deflector : deflectors)
        if (deflector)
            consider(deflector->Shape());
    for (const auto& force : forces)
        if (force)
            consider(force->Shape());
    // The items are made once from the finished list, so a later change to colliders alone does
    // not reach them.
    for (const auto& collider : colliders)
        items.push_back(std::make_shared<ColliderItem>(collider));
}

} // namespace oxel::glaro::lib
