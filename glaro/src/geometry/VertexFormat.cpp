/*
 * Flattens triangles into a float stream whose layout depends on flags. The constructor works out
 * the flags and constants that hold for a whole list, and the caller may still switch on colours
 * or a position transform afterwards. EmitTriangle hands its corners to EmitVertex, which appends
 * the position and then each enabled group. The flags must not change while one stream is being
 * filled, or its stride changes midway.
 */
#include <geometry/VertexFormat.h>

namespace oxel::glaro::lib {

VertexFormat::VertexFormat(std::int32_t limit_, std::int32_t variant, bool hasZ_, bool hasTexCoords_,
                           const float* normal_, const TextureEnvModePtr& textureEnv,
                           const MaterialPropertiesPtr& material, bool lightingOn, bool shadowsOn)
    : limit(limit_), hasTexCoords(hasTexCoords_), hasZ(hasZ_) {
    hasMaterial = static_cast<bool>(material);
    // Minus zero compares equal to zero, so (0, -0, 0) counts as no normal, just like a null
    // pointer. The stored normal then stays (0, 0, 0), and that is what a lit vertex carries.
    const bool normalGiven = normal_ && (normal_[0] != 0.0f || normal_[1] != 0.0f || normal_[2] != 0.0f);
    if (normalGiven)
        for (int i = 0; i < 3; ++i)
            normal[i] = normal_[i];
    hasNormal = normalGiven || hasMaterial;

    if (textureEnv) {
        hasTexEnv = true;
        texFuncFilter[0] = static_cast<float>(textureEnv->mode);
        for (int i = 0; i < 4; ++i)
            texEnvColor[i] = textureEnv->color[i];
    }

    if (material) {
        ambientDiffuse[0] = material->ambient;
        ambientDiffuse[1] = material->diffuse;
        specularShininess[0] = material->specular;
        specularShininess[1] = material->shininess;
        emissiveColor[0] = material->emissiveColor.R;
        emissiveColor[1] = material->emissiveColor.G;
        emissiveColor[2] = material->emissiveColor.B;
        emissiveColor[3] = material->emissiveColor.A;
        isShadowReceiver = material->receiveShadows && shadowsOn ? 1.0f : 0.0f;
        // Billboarded lights lower the value for a layer but raise it for any other variant, so
        // the four lit cases stay distinct from each other and from the unlit 0.
        if (material->illuminated && lightingOn) {
            if (variant == TriangleList::LayerKind)
                isIllum = material->billboardedLights ? 0.8f : 1.0f;
            else
                isIllum = material->billboardedLights ? 0.6f : 0.4f;
        }
    }
}

// Must match what EmitVertex appends: the 6 is 2 + 4 and the 10 is 2 + 2 + 4 + 1 + 1. With z,
// texture coordinates and a material the result is 3 + 2 + 3 + 10 = 18, the 3 being the normal
// that a material brings along.
int VertexFormat::FloatsPerVertex() const {
    return (hasZ ? 3 : 2) + (hasTexCoords ? 2 : 0) + (hasColors ? 4 : 0) + (hasNormal ? 3 : 0) +
           (hasTexEnv ? 6 : 0) + (hasMaterial ? 10 : 0);
}

void VertexFormat::EmitVertex(const Point3& position, const Point2& texCoord, const Color& color,
                              float scaleS, float scaleT, std::vector<float>& out) const {
    // The transform sees the full position, so z still influences x and y when hasZ is off and z
    // itself is dropped.
    const Point3 p = transformPositions ? kcore::matl::TransformPoint3(positionMatrix, position) : position;
    out.push_back(p.x);
    out.push_back(p.y);
    if (hasZ)
        out.push_back(p.z);
    if (hasTexCoords) {
        out.push_back(texCoord.x * scaleS);
        out.push_back(texCoord.y * scaleT);
    }
    if (hasColors)
        out.insert(out.end(), color.begin(), color.end());
    if (hasNormal)
        out.insert(out.end(), normal, normal + 3);
    if (hasTexEnv) {
        out.insert(out.end(), texFuncFilter, texFuncFilter + 2);
        out.insert(out.end(), texEnvColor, texEnvColor + 4);
    }
    if (hasMaterial) {
        out.insert(out.end(), ambientDiffuse, ambientDiffuse + 2);
        out.insert(out.end(), specularShininess, specularShininess + 2);
        out.insert(out.end(), emissiveColor, emissiveColor + 4);
        out.push_back(isIllum);
        out.push_back(isShadowReceiver);
    }
}

int VertexFormat::EmitTriangle(const std::array<Point3, 3>& positions, const std::array<Point2, 3>& texCoords,
                               const std::array<Color, 3>& colors, float scaleS, float scaleT,
                               std::vector<float>& out) const {
    // Keeping the corner order keeps the winding. The result counts vertices, not floats.
    for (int i = 0; i < 3; ++i)
        EmitVertex(positions[i], texCoords[i], colors[i], scaleS, scaleT, out);
    return 3;
}

} // namespace oxel::glaro::lib
