#pragma once
// The alpha shadow maps of a frame: each layer that receives shadows in a lit 3D composition gets
// one colour channel of a pair of RGBA textures, tied to the plane of the layer. The shadow pass
// adds the casters' coverage into texture A (sum) and keeps its maximum in texture B; four maps
// share a pair, one channel each.

#include <geometry/Camera.h>
#include <geometry/PrimitiveTree.h>
#include <glaro/gl/KtTexture.h>

#include <kcore/matl/KtPoint.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

class ResourceCacheManager;

struct AlphaShadowMap {
    // The plane point, normal and axis of the receiving list's plane (world space) are taken into
    // the eye space of the camera: the point by its eye matrix, the two directions by that matrix's
    // inverse transpose. The view point is the camera's position in its own eye space.
    AlphaShadowMap(std::int32_t key, const kcore::matl::KtPoint3_32f& planePoint,
                   const kcore::matl::KtVector3_32f& planeNormal, const kcore::matl::KtVector3_32f& planeAxis,
                   const CameraPtr& camera, const kcore::gl::KtTexturePtr& textureA,
                   const kcore::gl::KtTexturePtr& textureB, std::int32_t channel, std::int32_t tag);

    kcore::gl::KtTexturePtr textureA;
    kcore::gl::KtTexturePtr textureB;
    // 0 red, 1 green, 2 blue, 3 alpha of both textures.
    std::int32_t channel;
    kcore::matl::KtPoint3_32f planePoint;
    kcore::matl::KtVector3_32f planeNormal;
    kcore::matl::KtVector3_32f planeAxis;
    kcore::matl::KtPoint3_32f viewPoint;
    CameraPtr camera;
    // The receiving list's shadow key (its geometry's stamp).
    std::int32_t key;
    // The light view the map was rendered for (0 to 6).
    std::int32_t tag;
};

using AlphaShadowMapPtr = std::shared_ptr<AlphaShadowMap>;
using AlphaShadowMapList = std::vector<AlphaShadowMapPtr>;

// One map per shadow key of the lists that receive shadows (3D lists, not particles, whose
// properties ask for shadows), in group and list order, on texture pairs of width x height
// (exact size, GL_RGBA) taken four maps at a time; the first pair is made even when no list
// receives shadows. Returns 0 without groups, else 1. Texture failures throw KtGLexception and
// leave the maps made so far in the list.
std::int32_t BuildAlphaShadowMaps(ResourceCacheManager& caches, const CameraPtr& camera, std::int32_t tag,
                                  const PrimitiveGroups& groups, std::int32_t width, std::int32_t height,
                                  AlphaShadowMapList& maps);
// The same over the caster groups of a light view.
std::int32_t BuildAlphaShadowMaps(ResourceCacheManager& caches, const CameraPtr& camera, std::int32_t tag,
                                  const std::vector<TriangleListVector>& groups, std::int32_t width,
                                  std::int32_t height, AlphaShadowMapList& maps);

} // namespace oxel::glaro::lib
