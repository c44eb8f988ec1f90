/*
 * Gives each shadow-receiving layer one colour channel in a shared pair of RGBA textures and
 * records the layer's plane in the eye space of the given camera. Both public overloads feed one
 * template, which walks the groups in order and appends to the caller's list. Nothing is drawn
 * here: the textures are created without pixel data.
 */
#include <caches/ResourceCacheManager.h>
#include <compositing/Blend.h>
#include <glaro/gl/GlApi.h>
#include <passes/shadows/AlphaShadowMap.h>

#include <set>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

// Multiplies by the upper left 3x3 part only, so a translation in the matrix never reaches a
// direction. The result is not normalised.
KtVector3_32f TurnDirection(const KtMatrix44_32f& m, const KtVector3_32f& v) {
    return KtVector3_32f(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
                         m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                         m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z);
}

bool ReceivesShadows(const TriangleList& list) {
    return list.mode == 1 && list.kind == TriangleList::LayerKind && list.properties &&
           list.properties->receiveShadows;
}

} // namespace

// Dereferences the camera and its frustum, so both must be set.
AlphaShadowMap::AlphaShadowMap(std::int32_t key_, const KtPoint3_32f& point, const KtVector3_32f& normal,
                               const KtVector3_32f& axis, const CameraPtr& camera_,
                               const KtTexturePtr& textureA_, const KtTexturePtr& textureB_,
                               std::int32_t channel_, std::int32_t tag_)
    : textureA(textureA_), textureB(textureB_), channel(channel_), camera(camera_), key(key_), tag(tag_) {
    const ViewFrustum& frustum = *camera->frustum;
    const KtMatrix44_32f& eye = frustum.EyeMatrixView();
    // Directions turn with the inverse transpose, so a plane's normal stays normal to it.
    const KtMatrix44_32f directions = NormalMatrix(eye);
    planePoint = kcore::matl::TransformPoint3(eye, point);
    planeNormal = TurnDirection(directions, normal);
    planeAxis = TurnDirection(directions, axis);
    viewPoint = kcore::matl::TransformPoint3(eye, frustum.Position());
}

namespace {

// Groups needs empty() and elements that are ranges of TriangleListPtr, which lets one body serve
// both overloads.
template <typename Groups>
std::int32_t BuildMaps(ResourceCacheManager& caches, const CameraPtr& camera, std::int32_t tag,
                       const Groups& groups, std::int32_t width, std::int32_t height,
                       AlphaShadowMapList& maps) {
    if (groups.empty())
        return 0;
    const GlApi& gl = Gl();
    gl.Flush();
    gl.Finish();
    const auto newTexture = [&] {
        return caches.CreateTexture(width, height, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1);
    };
    KtTexturePtr textureA = newTexture();
    KtTexturePtr textureB = newTexture();
    std::int32_t channel = 0;
    std::set<std::int32_t> seen;
    for (const auto& group : groups)
        for (const TriangleListPtr& list : group) {
            // The stamp is inserted last, so a list that does not receive shadows cannot use up
            // the stamp of a later one that does. Receiving lists stamped 7, 7, 9 give two maps.
            if (!list || !ReceivesShadows(*list) || !seen.insert(list->geometry.stamp).second)
                continue;
            const TextureCoordGenerator* generator = list->geometry.coordGenerator.get();
            // Without a generator the plane falls back to a normal along +z and an axis along +y.
            const KtPoint3_32f point = generator ? generator->Centroid() : KtPoint3_32f();
            const KtVector3_32f normal = generator ? generator->Normal() : KtVector3_32f(0, 0, 1);
            const KtVector3_32f axis = generator ? generator->Axis() : KtVector3_32f(0, 1, 0);
            maps.push_back(std::make_shared<AlphaShadowMap>(list->geometry.stamp, point, normal, axis, camera,
                                                            textureA, textureB, channel, tag));
            // After channel 3 a new pair starts at channel 0, so the fifth receiver gets red of
            // the second pair. Earlier maps keep the old pair alive through their own pointers.
            if (++channel > 3) {
                textureA = newTexture();
                textureB = newTexture();
                channel = 0;
            }
        }
    gl.Flush();
    gl.Finish();
    return 1;
}

} // namespace

std::int32_t BuildAlphaShadowMaps(ResourceCacheManager& caches, const CameraPtr& camera, std::int32_t tag,
                                  const PrimitiveGroups& groups, std::int32_t width, std::int32_t height,
                                  AlphaShadowMapList& maps) {
    return BuildMaps(caches, camera, tag, groups.Items(), width, height, maps);
}

std::int32_t BuildAlphaShadowMaps(ResourceCacheManager& caches, const CameraPtr& camera, std::int32_t tag,
                                  const std::vector<TriangleListVector>& groups, std::int32_t width,
                                  std::int32_t height, AlphaShadowMapList& maps) {
    return BuildMaps(caches, camera, tag, groups, width, height, maps);
}

} // namespace oxel::glaro::lib
