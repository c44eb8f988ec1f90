#pragma once
// The shapes of the distortion modules (a circle drawn as bowed sides, or a regular polygon whose
// sides may be bowed, pinched and shifted): one triangle fan per side from the centre, each vertex
// carrying its frame position, source texture coordinates and shape location (attributes 0, 8 and
// 9, as the shape vertex stage reads them). The shape location runs from (0, Vc) at the centre to
// (L, L) on the edge, so that a mask stage can tell how far along and how near the edge a pixel is.

#include <framework/Quads.h>

#include <pluginapi/OxelPluginAPI.h>

#include <string>
#include <vector>

namespace oxel::framework {

// The mapping from frame pixels to source texture coordinates: the reference quad's first and last
// corners.
struct ShapeFrame {
    float sMin = 0, tMin = 0, sMax = 1, tMax = 1;
    float width = 1, height = 1;
};
ShapeFrame ReferenceFrame(const tagOxelTexture& source, float width, float height);

struct SideStyle {
    float curvature = 0.0f; // 0 straight, 1 on the circle of the radius
    float pinch = 1.0f;
    float shift = 0.5f;
};

// One side fan between the corners a and b (relative to the centre): the centre, then segments + 1
// edge vertices. lensScale divides the edge vertices by their smallest relative distance, so that
// a polygon's edge midpoints reach the radius.
std::vector<TwoCoordVertex> SideFan(float ax, float ay, float bx, float by, float radius,
                                    const SideStyle& style, int segments, float cx, float cy, float aspect,
                                    const ShapeFrame& frame, bool lensScale = false);

// Draws fans side fans of step stepAngle from startAngle (corner i at (R sin A, -R cos A)), with x
// offsets divided by aspect. Nothing for a radius that is not finite and above 0.
void DrawShape(int fans, float stepAngle, int segments, const SideStyle& style, float startAngle,
               float radius, float cx, float cy, float aspect, const ShapeFrame& frame,
               bool lensScale = false);

// Position, texture coordinates and shape location passed on (ex_TexCoord, ex_irisLoc).
const std::string& ShapeVertexSource();

class EffectData;
// Builds the program "mask" from the shape vertex stage and maskFragment, with the shape vertex
// attributes bound before linking; false when it does not link.
bool BuildShapeMaskProgram(EffectData& data, const std::string& maskFragment, bool verbose);

// The property-changed handler of the shape modules: the shape controls ("irisRotation",
// "irisCurvature", "irisPinch", "irisShift") are shown only while "irisShape" picks a polygon.
std::int32_t ShowShapeControlsForPolygons(OxelHost* host, tagOxelAPI* api);

} // namespace oxel::framework
