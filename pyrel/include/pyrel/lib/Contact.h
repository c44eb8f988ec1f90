#pragma once
// Where a particle met a deflector's collider: the contact point and the surface normal there.

#include <kcore/matl/KtPoint.h>

namespace oxel::pyrel::lib {

struct Contact {
    kcore::matl::KtPoint3_32f Point;
    kcore::matl::KtVector3_32f Normal;
};

} // namespace oxel::pyrel::lib
