/*
 * Gathers the triangle lists a light view may draw and turns each into plain triangles for the
 * shadow maps. The collected groups can hold visible lists that cast nothing, so AnyCaster and
 * CastsShadows make that decision separately from the collection.
 */
#include <passes/shadows/ShadowPasses.h>
#include <records/MaterialProperties.h>

namespace oxel::glaro::lib {

void CollectCasterGroups(PrimitiveTree& tree, const CameraPtr& camera, bool includeFlatNodes, bool keepAll,
                         RenderPassType mode, CasterGroups& out) {
    PrimitiveGroups groups;
    tree.CollectPrimitives(camera, includeFlatNodes, keepAll, mode, groups);
    out.reserve(out.size() + groups.Count());
    // The lists are moved out of the local collection, which is discarded on return; groups
    // already in `out` keep their place in front.
    for (auto& group : groups.Items())
        out.push_back(std::move(group.Items()));
}

bool CastsShadows(const TriangleList& list) {
    // A list without properties casts nothing.
    return list.properties && list.properties->castShadows;
}

bool AnyCaster(const CasterGroups& groups) {
    for (const TriangleListVector& group : groups)
        for (const TriangleListPtr& list : group)
            if (list && CastsShadows(*list))
                return true;
    return false;
}

std::int32_t AppendCasterVertices(const TriangleList& list, float maxS, float maxT, std::vector<float>& out) {
    const auto& corners = list.geometry.corners;
    const auto& texCoords = list.geometry.texCoords;
    if (corners.size() < 3)
        return 0;
    const TextureEnvMode* env = list.textureEnv.get();
    const float function = env ? float(env->mode) : 0.0f;
    // The tint and function are repeated in every vertex, so lists with different environments can
    // share one buffer.
    const float tint[4] = {env ? env->color[0] : 1.0f, env ? env->color[1] : 1.0f, env ? env->color[2] : 1.0f,
                           env ? env->color[3] : 1.0f};
    std::int32_t count = 0;
    const auto vertex = [&](std::size_t i) {
        const auto& p = corners[i];
        const float s = i < texCoords.size() ? texCoords[i].x : 0.0f;
        const float t = i < texCoords.size() ? texCoords[i].y : 0.0f;
        // Filter 1: casters are seen through the light's projection, never at their own pixels.
        out.insert(out.end(),
                   {p.x, p.y, p.z, s * maxS, t * maxT, function, 1.0f, tint[0], tint[1], tint[2], tint[3]});
    };
    // Each step forward by one corner makes a triangle: 5 corners give 3 triangles, 9 vertices and
    // 99 floats. The corner order is not swapped on odd steps, so the winding alternates along the
    // strip.
    for (std::size_t i = 0; i + 2 < corners.size(); ++i) {
        vertex(i);
        vertex(i + 1);
        vertex(i + 2);
        count += 3;
    }
    return count;
}

} // namespace oxel::glaro::lib
