#pragma once
// What the shadow pass takes from the scene: the caster groups a light view sees, which lists cast
// shadows, and the vertices a caster is drawn with into the alpha shadow maps.
#include <geometry/Camera.h>
#include <geometry/PrimitiveTree.h>
#include <geometry/Reorientation.h>
#include <geometry/TriangleList.h>
#include <passes/shadows/LightCameras.h>

#include <cstdint>
#include <vector>

namespace oxel::glaro::lib {

// The tree's collection for the camera (every flat node's lists without one), one group per node,
// filtered for the pass: the shadow pass asks for RenderPassType::ShadowCasters, which keeps the
// visible lists and those that cast shadows while hidden. Groups are appended to `out`.
void CollectCasterGroups(PrimitiveTree& tree, const CameraPtr& camera, bool includeFlatNodes, bool keepAll,
                         RenderPassType mode, CasterGroups& out);

// Whether the list's properties ask it to cast shadows.
bool CastsShadows(const TriangleList& list);
// Whether any list of the groups casts shadows.
bool AnyCaster(const CasterGroups& groups);

// Appends the strip triangles of the list in world space in the unlit layer layout (position 3,
// texture coordinate 2 scaled by maxS and maxT, texture function and filter 2, tint 4) and returns
// the number of vertices appended: 3 per triangle, 0 for fewer than 3 corners. Without a texture
// environment the function is 0 and the tint opaque white.
std::int32_t AppendCasterVertices(const TriangleList& list, float maxS, float maxT, std::vector<float>& out);

} // namespace oxel::glaro::lib
