#pragma once
// The masking items a triangle list may carry (the colliders that hide a particle): a list is culled
// for a view when the segment from the list to the viewer meets one of them.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <memory>
#include <vector>

namespace oxel::glaro::lib {

class ItemSet {
public:
    class Item {
    public:
        virtual ~Item();
        // Whether the segment from target to viewer (both in the set's space) meets the item.
        virtual bool SegmentHits(const kcore::matl::KtPoint3_32f& target,
                                 const kcore::matl::KtPoint3_32f& viewer) const = 0;
    };

    // World space to the set's space.
    kcore::matl::KtMatrix44_32f matrix;
    bool enabled = true;
    std::vector<std::shared_ptr<Item>> items;
};

using ItemSetPtr = std::shared_ptr<ItemSet>;

} // namespace oxel::glaro::lib
