#pragma once
// Bringing another layer of the composition into the frame of the layer that carries the effect:
// the layer fetch (its placement from the host), the layer-image routine (its rendered image,
// re-projected through "layerAlignment" when the placements differ), the point-with-layer routine
// (a point parameter that can follow a layer), and the placement helpers they rest on.
//
// A placement is the tagOxelLayerInfo the host fills; its worldMatrix is in GL's column order.
// kind: 0 asset, 1 3D effect, 2 camera, 3 light, 4 grade, 5 point, 6 text layer; dimensions 0 is
// a 2D layer, anything else 3D. Nothing is kept between renders.

#include <framework/EffectData.h>
#include <framework/Matrix4.h>

#include <pluginapi/OxelPluginAPI.h>

#include <cstdint>

namespace oxel::framework {

// The identifier text of "no layer".
inline constexpr const char* kNoLayer = "00000000-0000-0000-0000-000000000000";

inline bool Is3D(const tagOxelLayerInfo& placement) {
    return placement.dimensions != 0;
}

// The layer's placement at the time (the record's globalTime, by callers): a 3D layer's matrix
// goes through the record's layerMatrix; a 2D layer's loses its depth. Grade and text layers (when
// frameForGradeAndText is set) and layers the host cannot find get the frame placement instead:
// the timeline's size (else the record's), 2D, centred on the origin. Answers getLayerInfo's
// answer.
int FetchLayerPlacement(int time, const char* layerID, OxelHost* host, tagOxelAPI* api,
                        const tagOxelRenderContext& record, tagOxelLayerInfo& placement,
                        bool frameForGradeAndText = true);

// For each quadruple of worldMatrix (0-3, 4-7, 8-11, 12-15) that is all zero, sets its diagonal
// element to 1; FixPlacementLastRows does the last two quadruples only.
void FixPlacementRows(tagOxelLayerInfo& placement);
void FixPlacementLastRows(tagOxelLayerInfo& placement);
// Elements 0-3 or 4-7 all zero.
bool IsDegeneratePlacement(const tagOxelLayerInfo& placement);
// Size, dimensions and all 16 matrix words bitwise equal; kind and length are not compared.
bool SamePlacement(const tagOxelLayerInfo& a, const tagOxelLayerInfo& b);
// A 2D layer's placement put in front of the camera, at the depth where the frame's height fills
// its view.
void FlattenPlacement(const tagOxelRenderContext& record, tagOxelAPI* api, OxelHost* host,
                      tagOxelLayerInfo& placement);
// The camera's position in the world.
Vector3 CameraWorldPosition(const tagOxelRenderContext& record);

// Builds "layerAlignment" (the alignment vertex stage and the copy stage).
void BuildLayerAlignmentProgram(EffectData& data, bool verbose);
// Draws the other layer (placement other, image texture) as it falls in the own layer's frame,
// with the named program, over the attached target (cleared first).
void SetAlignmentUniforms(tagOxelLayerInfo other, EffectData& data, const tagOxelRenderContext& record,
                          tagOxelAPI* api, OxelHost* host, const tagOxelTexture& texture,
                          tagOxelLayerInfo own, const char* programName);
// The other layer's image (texture) re-projected into a new texture like the target; texture then
// describes the new one. The target is attached again afterwards and the source bound on unit 0.
void RenderAlignedLayer(const tagOxelRenderContext& record, OxelHost* host, tagOxelAPI* api, EffectData& data,
                        const tagOxelLayerInfo& own, const tagOxelLayerInfo& other, tagOxelTexture& texture);
// The layer the layer parameter names as the host renders it, with its placement and the effect
// layer's own (true); the input texture and the own placement when no usable layer is chosen or
// it cannot be rendered (false).
bool FetchLayerImage(const tagOxelRenderContext& record, const char* layerKey, tagOxelTexture& texture,
                     tagOxelLayerInfo& own, tagOxelLayerInfo& other, tagOxelAPI* api, OxelHost* host);
// The image of the layer the layer parameter names, in the effect layer's frame: the input when
// no usable layer is chosen (answer 0), the rendered layer itself when its placement is the
// effect layer's (0), else an aligned copy (1).
int LayerImage(const tagOxelRenderContext& record, const char* layerKey, tagOxelTexture& texture,
               tagOxelAPI* api, OxelHost* host, EffectData& data);
// The other layer's origin projected into the own layer, in pixels from its centre. Answers 0.
int ProjectLayerOrigin(tagOxelLayerInfo other, tagOxelAPI* api, OxelHost* host,
                       const tagOxelRenderContext& record, tagOxelLayerInfo own, float& x, float& y);
// The camera in the placement's layer, in pixels from its corner. Answers 0.
int CameraInLayer(tagOxelLayerInfo placement, tagOxelAPI* api, const tagOxelRenderContext& record,
                  OxelHost* host, float& x, float& y, float& z);
// The matrix from texture a's coordinates on layer A to texture b's on layer B, computed on the
// matrices read row by row; the nine outputs are its rows and columns 0, 1 and 3, row by row.
// Answers 1.
int LayerToTextureMatrix(tagOxelLayerInfo a, const tagOxelTexture& textureA, tagOxelLayerInfo b,
                         const tagOxelTexture& textureB, float* out);
// A point parameter in pixels from the frame centre, following the layer the layer parameter
// names (when it has a placement).
void PointWithLayer(OxelHost* host, tagOxelAPI* api, int time, const char* pointKey, const char* layerKey,
                    float& x, float& y);

// Aliases under the names some module descriptions use.
inline int AlignLayer(const tagOxelRenderContext& record, const char* layerKey, tagOxelTexture& texture,
                      tagOxelAPI* api, OxelHost* host, EffectData& data) {
    return LayerImage(record, layerKey, texture, api, host, data);
}
inline void ResolvePointParameter(tagOxelAPI* api, OxelHost* host, int time, const char* pointKey,
                                  const char* layerKey, float& x, float& y) {
    PointWithLayer(host, api, time, pointKey, layerKey, x, y);
}

} // namespace oxel::framework
