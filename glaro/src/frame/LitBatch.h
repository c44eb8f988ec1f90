#pragma once
// The lit batch: the lists of a range, with every transformation instance, written into one
// vertex stream and drawn by the compositor's lit draw with the lights, shadow maps and camera.
// Particle lists drawn with motion blur take this path from the draw dispatch.
//
// When a lit batch (or a lit run of 3D planes) has more lights than one draw of its compositor can
// take, the surplus lights are drawn first, group by group, into a light map of the picture's
// size (compositing/LightMaps.h); the final draw takes the remaining lights and reads the light map
// as the light of the earlier passes.

#include <compositing/Compositor.h>
#include <compositing/LightUniforms.h>
#include <core/Canvas.h>
#include <geometry/TriangleList.h>
#include <gl/KtRenderBuffer.h>
#include <records/CameraPtr.h>
#include <records/Lights.h>
#include <records/ListRange.h>

#include <kcore/matl/KtMatrix.h>

#include <cstdint>
#include <vector>

namespace oxel::glaro::lib {

struct Camera;
class AlphaShadowMapCache;
class ShaderManager;

// The lit batch: every kept instance of every list of the range, drawn by one lit draw of the
// compositor of the first list's kind into `picture` with the blend of `key`. The instances are the
// lists' motion samples, placed with the frame's camera samples that the motion-blur renderer holds. A batch
// without lit lists (or without lights) draws an 11-float stream (position, texture coordinate, environment)
// with the light range {0, -1}; a lit one 24 floats per vertex. An index outside the lists throws
// std::out_of_range; a range that ends before it starts draws nothing.
void DrawLitBatch(std::int32_t width, std::int32_t height, const CanvasPtr& picture,
                  const TriangleListVector& lists, const ListRange& range, const GlaroCameraPtr& camera,
                  std::int32_t key, RenderContext& context, int downsample, const LightList& lights,
                  AlphaShadowMapCache* shadowMaps, const kcore::gl::KtRenderBufferPtr& multisample,
                  bool keepBoundSource);

// Makes the light map when the lights do not all fit into a final draw of `lightsPerDraw` lights
// (below 1 taken as 1): a texture of the picture's used size, cleared, into which every
// accumulation pass draws the lists' quads enlarged by 1.01 with the lights of its group and the
// blend of key 2. `firstLight` becomes the first light of the final draw (0 when all fit, and the
// light map is then left as it was). The ping-pong is as before afterwards, apart from canvas B's
// size, which follows the picture's requested size.
void AccumulateLightPasses(std::int32_t lightsPerDraw, std::int32_t width, std::int32_t height,
                           const CanvasPtr& picture, const TriangleListVector& lists, const ListRange& range,
                           const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                           const LightList& lights, AlphaShadowMapCache* shadowMaps, CanvasPtr& lightMap,
                           std::int32_t& firstLight);

// One lit draw of `count` vertices into `target` (sized for width x height first, its used area as
// the viewport, its texture's target enabled around the draw). Nothing for 0 vertices.
void DrawLightPass(Canvas& target, RenderContext& context, ShaderManager& shaders, const float* vertices,
                   std::int32_t count, std::int32_t width, std::int32_t height, int downsample,
                   const CompositeSizes& sizes, const kcore::matl::KtMatrix44_32f& clipMatrix,
                   const kcore::matl::KtMatrix44_32f& eyeMatrix, const LightList& lights,
                   const LightRange& lightRange, const AlphaShadowMapCache* shadowMaps,
                   const CanvasPtr& previousLightMap, AbstractCompositor& compositor, std::int32_t key,
                   const Fog& fog);

// The list's quad (scaled by `scale` about its centre within its plane) through the subdivision
// routine with the camera, in the lit layout when `properties` is given (24 floats with an
// environment) and in the unlit one otherwise (11 floats). The environment group is always written
// (a list without one gets mode 0 and transparent black). Returns the vertices appended; 0 without a
// coordinate generator or render camera.
int EmitLitTriangles(const TriangleList& list, const Camera& camera, float scale, float scaleS, float scaleT,
                     std::vector<float>& out, const TextureEnvModePtr& textureEnv,
                     const MaterialPropertiesPtr& properties, bool lightsOn, bool shadowsOn);

// Marks each instance whose corners 0 to 2 all lie within 0.5 of the last kept instance's (value 1)
// and keeps the others (value 0); instance k is the quad of instanceCorners 4k to 4k + 3, and a
// list of M model matrices has M - 2 instances. Returns the number kept; 0 for fewer than three
// model matrices. Missing corners throw std::out_of_range.
std::int32_t MarkDuplicateInstances(TriangleList& list);

// The eye matrix of camera `index` of the samples for a "3D Plane" list (mode 1); the identity for
// any other list or without samples. An index outside the samples throws std::out_of_range.
kcore::matl::KtMatrix44_32f InstanceEyeMatrix(const TriangleList& list,
                                              const std::vector<GlaroCameraPtr>& samples, std::size_t index);

// The instances of one list of the lit batch: nothing for fewer than three model matrices; else the
// kept instances (MarkDuplicateInstances), each as the triangles (q0, q1, q2) and (q1, q2, q3) of
// its corners, with the environment's opacity raised so that the kept instances together keep the
// layer's: a = ((percent x kept / 100) + 1) / kept, mode 0 becoming mode 3 with (1, 1, 1, a), any
// other mode keeping its colour with alpha min(1, alpha x a). Subdivided lists go through the
// subdivision routine with the instance's own coordinate generator and clip x eye matrix of its
// camera sample. Returns the vertices appended.
int EmitLitVertices(TriangleList& list, const std::vector<GlaroCameraPtr>& samples,
                    const kcore::matl::KtMatrix44_32f& clipMatrix, bool withTexCoords, bool lit,
                    bool withNormals, float scaleS, float scaleT, std::vector<float>& out, bool lightsOn,
                    bool shadowsOn);

} // namespace oxel::glaro::lib
