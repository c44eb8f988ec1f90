#pragma once
// The unit the renderer draws: one layer quad (or one particle quad) with the model matrices that
// place it, its texture coordinates and coordinate generator, and what drawing needs around it: the
// texture environment, the surface of the layer that produced it, the owner layer, the lighting
// properties, the camera-facing settings and the scene's flags. Lists are made on the heap for one frame and
// held by shared pointers; rebuilding a list makes a new one from the old one's fields.
//
// Also the rotation builders shared by the coordinate generator and the camera-facing matrices.

#include <geometry/TextureCoordGenerator.h>
#include <records/MaterialProperties.h>

#include <kcore/KtID.h>
#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

class ItemSet;
class LayerSurface;

// How a list's texture combines with the vertex colour: the environment mode, its colour and an
// extra opacity in percent that the lit batch applies.
struct TextureEnvMode {
    TextureEnvMode(std::int32_t mode_, float red, float green, float blue, float alpha, float percent_)
        : mode(mode_), color{red, green, blue, alpha}, percent(percent_) {}

    std::int32_t mode;
    float color[4];
    float percent;
};

using TextureEnvModePtr = std::shared_ptr<TextureEnvMode>;

// A plane of another layer that cuts a list: its normal and centroid in world space, and the cut
// line's end points.
struct ClipPlane {
    kcore::matl::KtVector3_32f normal;
    kcore::matl::KtPoint3_32f centroid;
    kcore::matl::KtPoint3_32f start;
    kcore::matl::KtPoint3_32f end;
};

using ClipPlanePtr = std::shared_ptr<ClipPlane>;

// The four corners of a quad, their texture coordinates and the matrices that place them.
struct LayerGeometry {
    using Matrix = kcore::matl::KtMatrix44_32f;
    using Point2 = kcore::matl::KtPoint2_32f;
    using Point3 = kcore::matl::KtPoint3_32f;

    // The alpha shadow map key of the scene; 0 for the geometries built here.
    std::int32_t stamp = 0;
    Matrix matrix;
    // One copy of the quad is drawn per matrix; the first one placed the corners.
    std::vector<Matrix> modelMatrices;
    // Transformed by modelMatrices[0], in triangle-strip order: texture (0,0), (1,0), (0,1), (1,1).
    std::vector<Point3> corners;
    std::vector<Point3> originalCorners;
    // Radians about the quad's normal, applied when the list is turned to face the camera.
    float rotation = 0.0f;
    std::vector<Point2> texCoords;
    TextureCoordGeneratorPtr coordGenerator;
    // Rewritten every frame by the scene building from the subdivision decision.
    bool subdivide = true;
};

// The geometry of a quad: the corners transformed by modelMatrices[0] (kept twice), the texture
// coordinates (0,0), (1,0), (0,1), (1,1) and an affine coordinate generator over the transformed
// corners, given the edge lengths |corner 1 - corner 0| and |corner 2 - corner 0| measured before the
// transformation. Fewer than four corners or no model matrix throws std::invalid_argument.
LayerGeometry BuildLayerGeometry(std::int32_t stamp, std::vector<kcore::matl::KtPoint3_32f> corners,
                                 const kcore::matl::KtMatrix44_32f& matrix,
                                 const std::vector<kcore::matl::KtMatrix44_32f>& modelMatrices,
                                 float rotation);

class TriangleList {
public:
    enum Kind : std::int32_t { LayerKind = 0, ParticleKind = 1 };

    // Copies every argument into its field; picked starts clear. A particle list drawn with motion
    // blur (kind 1, perInstance set) gets four zero corners and one zero value per model matrix,
    // so that the per-frame passes write into them without allocating.
    TriangleList(std::int32_t kind, LayerGeometry geometry, std::int32_t mode, TextureEnvModePtr textureEnv,
                 const std::shared_ptr<LayerSurface>& surface, const kcore::KtID& ownerID,
                 const MaterialPropertiesPtr& properties, bool perInstance, bool visible,
                 bool castShadowsWhenHidden, std::int32_t orientUpright, std::int32_t orientMode,
                 bool classifyByVertices, const std::shared_ptr<void>& instanceSource,
                 const std::vector<ClipPlanePtr>& attachments);

    const kcore::KtID& OwnerID() const { return ownerID; }
    std::vector<kcore::matl::KtMatrix44_32f>& ModelMatrices() { return geometry.modelMatrices; }
    std::vector<ClipPlanePtr>& Attachments() { return attachments; }
    void SetTextureEnvMode(const TextureEnvModePtr& environment) { textureEnv = environment; }

    std::int32_t kind;
    LayerGeometry geometry;
    // 1: the geometry slots of the material draw it and it may face the camera; 0: drawn flat.
    std::int32_t mode;
    TextureEnvModePtr textureEnv;
    std::shared_ptr<LayerSurface> surface;
    // The null identifier for internal quads.
    kcore::KtID ownerID;
    MaterialPropertiesPtr properties;
    std::int32_t orientUpright;
    std::int32_t orientMode;
    // The tree classifies the list by all its positions (else by its plane's centre alone).
    bool classifyByVertices;
    std::vector<ClipPlanePtr> attachments;
    // The per-frame source of an instanced list (a particle layer's render record); empty otherwise.
    std::shared_ptr<void> instanceSource;
    bool picked = false;
    // The model matrices are the frame's motion samples, one drawn instance each.
    bool perInstance;
    // The layer is shown; a hidden list is drawn by no pass but the shadow pass, and only when it
    // casts shadows when hidden.
    bool visible;
    bool castShadowsWhenHidden;
    std::vector<kcore::matl::KtPoint3_32f> instanceCorners;
    // Per instance: 1 when the lit batch skips it.
    std::vector<std::int32_t> instanceValues;
    // Written by the primitive tree's walk for each list it reaches inside the frustum (the segment
    // from the viewer to the list meets one of its masking items); read by the draw and pick filters.
    bool culled = false;
    // The masking colliders of a particle list; empty for every other list.
    std::shared_ptr<ItemSet> itemSet;
};

using TriangleListPtr = std::shared_ptr<TriangleList>;
using TriangleListVector = std::vector<TriangleListPtr>;

// Rotation builders. A vector is tiny when no component exceeds 1e-5 in magnitude; normalising
// leaves a tiny vector as it is.

// The turn by `angle` radians about the unit axis through the pivot (sine and cosine in single
// precision); the translation is pivot - R pivot.
kcore::matl::KtMatrix44_32f AxisAngleRotation(const kcore::matl::KtPoint3_32f& pivot,
                                              const kcore::matl::KtVector3_32f& axis, float angle);
// The reflection across the plane through the pivot perpendicular to the unit direction.
kcore::matl::KtMatrix44_32f& ReflectionAcross(kcore::matl::KtMatrix44_32f& out,
                                              const kcore::matl::KtPoint3_32f& pivot,
                                              const kcore::matl::KtVector3_32f& direction);
// The rotation about the pivot that turns direction `from` onto `to` (both unit length): the
// identity when they are equal or parallel, the reflection across `from`'s plane when they are
// opposite.
kcore::matl::KtMatrix44_32f& RotationBetween(kcore::matl::KtMatrix44_32f& out,
                                             const kcore::matl::KtPoint3_32f& pivot,
                                             const kcore::matl::KtVector3_32f& from,
                                             const kcore::matl::KtVector3_32f& to);

} // namespace oxel::glaro::lib
