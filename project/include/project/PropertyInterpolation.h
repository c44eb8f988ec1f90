#pragma once
// Blending of two keyed values over one curve piece, by value kind. earlier is always the value
// of before (the earlier key) and later that of after; kinds that cannot blend (bool, KtID) take
// earlier. Two values of different kinds throw std::runtime_error
// "Cannot interpolate between different types".
//
// Positions of a spatial list that does not hold exactly two keys follow the motion path: the
// piece's arc-length table (built beforehand with the list's spatial curve cache) maps the
// distance covered to the path parameter.

#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>
#include <project/ProjectApi.h>
#include <project/PropertyValue.h>

namespace oxel::project {

// The value of the piece's temporal Bezier at parameter t in [0, 1]: control values earlier,
// earlier + before's outgoing y, later + after's incoming y, later (the y offsets go to every
// component).
PROJECT_API PropertyValue InterpolateTemporalCurve(double t, const KeyFrameList& list, const KeyFrame& before,
                                                   const KeyFrame& after, const PropertyValue& earlier,
                                                   const PropertyValue& later);

// The straight-line blend at time, which lies strictly between the two keys' times. Orientations
// are blended as rotations (spherical, the shorter arc) and come back in [0, 360).
PROJECT_API PropertyValue InterpolateLinear(int time, const KeyFrameList& list, const KeyFrame& before,
                                            const KeyFrame& after, const PropertyValue& earlier,
                                            const PropertyValue& later);

} // namespace oxel::project
