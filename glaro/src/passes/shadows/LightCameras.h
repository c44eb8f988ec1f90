#pragma once
// The cameras the alpha shadow maps are rendered through: one per light view (the six faces of a
// cube around a point light, or the light's own direction), and cameras along the light's
// direction whose depth range (and, orthographic, whose sides) are fitted to the shadow casters.
#include <geometry/Camera.h>
#include <geometry/TriangleList.h>

#include <kcore/matl/KtMatrix.h>

#include <vector>

namespace oxel::glaro::lib {

// The casters one light view sees, in groups.
using CasterGroups = std::vector<TriangleListVector>;

// The light views: 0 to 5 the cube faces, 6 the light's own direction.
constexpr unsigned CubeFaceViews = 6;
constexpr unsigned LightDirectionView = 6;

// A camera at the light (the inverse of lightView applied to the origin; the origin when lightView
// is singular). Views 0 to 5 look along the cube faces with a 90 degree field of view, view 6 along
// the light with 170 degrees; a view above 6 is taken as view 0. Near 0.1, far 100000.
CameraPtr CreateLightViewCamera(const kcore::matl::KtMatrix44_32f& lightView, int width, int height,
                                unsigned view);

// The light-space box of every caster vertex, grown by 10 on each side; corners in the order
// (min,min,min), (max,min,min), (max,max,min), (min,max,min), then the same at max z. False, with
// the corners unwritten, when no list holds a vertex.
bool ComputeCasterBox(const kcore::matl::KtMatrix44_32f& lightView, const CasterGroups& casters,
                      float corners[24]);
// The depth range of the box for a light looking along -z: ordered, and 0.1 for a negative value.
void NearFarFromCasterBox(const float corners[24], float& nearDistance, float& farDistance);

// Cameras along the light fitted to the casters; empty when no caster has a vertex.
CameraPtr CreatePerspectiveCasterCamera(const kcore::matl::KtMatrix44_32f& lightView, int width, int height,
                                        const CasterGroups& casters, float fieldOfView);
CameraPtr CreateOrthographicCasterCamera(const kcore::matl::KtMatrix44_32f& lightView, int width, int height,
                                         const CasterGroups& casters);

} // namespace oxel::glaro::lib
