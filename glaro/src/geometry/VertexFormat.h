#pragma once
// The per-vertex float layout of a triangle stream and the per-list constants written into it. A
// user builds one on the stack per triangle list and pass, sets what the draw needs, and appends
// triangles; the programs read every stream with one rule. Per vertex, each group only when its
// flag is set:
//
//   position x, y (z with hasZ)                                          "in_Position"
//   texture coordinate s x scaleS, t x scaleT       (hasTexCoords)        "in_TexCoord"
//   colour r, g, b, a                                (hasColors)           "in_Color"
//   normal                                           (hasNormal)           "in_Normal"
//   texFuncFilter (2), texEnvColor (4)               (hasTexEnv)           "in_TexFuncFilter",
//   "in_TexEnvColor" ambientDiffuse, specularShininess, emissiveColor, isIllum, isShadowReceiver
//                                                    (hasMaterial)         the four lighting attributes
//
// Lit vertices always carry the normal, so a lit stream has one stride whatever the list's normal.

#include <geometry/TriangleList.h>
#include <records/MaterialProperties.h>

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

struct VertexFormat {
    using Point2 = kcore::matl::KtPoint2_32f;
    using Point3 = kcore::matl::KtPoint3_32f;
    using Color = std::array<float, 4>;

    // variant is the list's kind (0 layer, 1 particle). The normal counts as present when one of
    // its components is neither +0 nor -0, or when the material group is written. A texture
    // environment gives texFuncFilter (mode, 1) and its colour, none gives (0, 1) and zeros; a
    // material gives the lighting values, with the lighting code
    //   0 unless illuminated and lighting is on; else layers 1.0 (0.8 with billboarded lights),
    //   particles 0.4 (0.6 with billboarded lights),
    // and isShadowReceiver 1 when it receives shadows and shadows are on.
    VertexFormat(std::int32_t limit, std::int32_t variant, bool hasZ, bool hasTexCoords, const float* normal,
                 const TextureEnvModePtr& textureEnv, const MaterialPropertiesPtr& material, bool lightingOn,
                 bool shadowsOn);

    // Appends the three vertices in the given order; returns 3.
    int EmitTriangle(const std::array<Point3, 3>& positions, const std::array<Point2, 3>& texCoords,
                     const std::array<Color, 3>& colors, float scaleS, float scaleT,
                     std::vector<float>& out) const;
    // Appends one vertex in the layout above.
    void EmitVertex(const Point3& position, const Point2& texCoord, const Color& color, float scaleS,
                    float scaleT, std::vector<float>& out) const;
    // The floats per vertex of the current flags (2 to 28).
    int FloatsPerVertex() const;

    std::int32_t limit;
    float normal[3] = {0.0f, 0.0f, 0.0f};
    bool hasNormal = false;
    bool hasTexCoords;
    bool hasTexEnv = false;
    float texFuncFilter[2] = {0.0f, 1.0f};
    float texEnvColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool hasMaterial = false;
    float ambientDiffuse[2] = {0.0f, 0.0f};
    float specularShininess[2] = {0.0f, 0.0f};
    float emissiveColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float isIllum = 0.0f;
    float isShadowReceiver = 0.0f;
    bool hasZ;
    // Positions are multiplied by positionMatrix (with the division by w) before they are written.
    bool transformPositions = false;
    kcore::matl::KtMatrix44_32f positionMatrix;
    bool hasColors = false;
    // The colours of a triangle's three corners, from which subdivided vertices take theirs.
    std::array<Color, 3> colorSources{};
};

} // namespace oxel::glaro::lib
