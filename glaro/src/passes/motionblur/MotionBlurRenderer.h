#pragma once
// The GPU side of screen-space motion blur: the VelocityTerm program draws every moving layer into a
// velocity map (per pixel the direction, length and coverage of its motion on screen) and the
// MotionBlurPass program smears the rendered picture along those velocities, one or more passes
// summed by additive blending. Also the per-render values the drawing reads: whether motion blur
// applies to the current render, the largest velocity of the current velocity pass, and the cameras
// of the frame (entries 0 and 1 the motion samples, entry 2 the velocity pass).
//
// The renderer makes one at construction, with its context current, and keeps it for its life.

#include <core/Canvas.h>
#include <geometry/TriangleList.h>
#include <glaro/gl/KtShaderProgram.h>

#include <kcore/matl/KtMatrix.h>

#include <array>
#include <optional>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::glaro {
class GlaroCamera;
}

namespace oxel::glaro::lib {

class PingPong;
struct RenderContext;
class ResourceCacheManager;
class ShaderManager;
struct ListRange;
struct RenderSettings;

class MotionBlurRenderer {
public:
    // Velocity lengths are encoded as a fraction of this, in pixels; both programs must get it.
    static constexpr float MaxVelocityVectorLength = 300.0f;
    // The samples one blur pass takes at most, and the velocity one pass covers.
    static constexpr float SamplesPerPass = 100.0f;

    // Uniform locations; each program fills only its own entries, the others stay -1.
    struct Uniforms {
        std::int32_t clipEyeMatrix = -1, clipMatrix = -1, maxVelocityVectorLength = -1, textureMap = -1,
                     useTexture = -1, velocityMap = -1, velocityMapTopRight = -1, textureBounds = -1,
                     velocityBounds = -1, textureMapDim = -1, velocityMapDim = -1, textureMapTopRight = -1,
                     maxNumOfSamplesPerPass = -1, passIndex = -1, viewportDims = -1, useAverageVelocity = -1;
    };

    // Builds both programs (a compile or link failure throws KtGLSLexception); inactive, with no
    // cameras.
    MotionBlurRenderer();
    MotionBlurRenderer(const MotionBlurRenderer&) = delete;
    MotionBlurRenderer& operator=(const MotionBlurRenderer&) = delete;

    // The blur passes a largest velocity needs: ceil(velocity / 100) within 1 to 10.
    static std::int32_t PassCount(float largestVelocity);

    static const std::string& VelocityVertexSource();
    static const std::string& VelocityFragmentSource();
    static const std::string& BlurFragmentSource();

    // The frame's cameras for the motion-blurred batches.
    void SetCameras(const std::vector<std::shared_ptr<oxel::glaro::GlaroCamera>>& cameras) {
        cameras_ = cameras;
    }
    const std::vector<std::shared_ptr<oxel::glaro::GlaroCamera>>& Cameras() const { return cameras_; }

    const kcore::gl::KtShaderProgramPtr& VelocityProgram() const { return velocityProgram_; }
    const Uniforms& VelocityUniforms() const { return velocityUniforms_; }
    const kcore::gl::KtShaderProgramPtr& BlurProgram() const { return blurProgram_; }
    const Uniforms& BlurUniforms() const { return blurUniforms_; }

    // The motion blur of one run: a velocity pass of the lists in the range into a scratch canvas,
    // then the blur pass of the ping-pong's picture along those velocities into `result`; at the
    // end the ping-pong target is grown when `result` needs more than it holds (within the
    // settings' limits). `aspect` scales the picture's height in the blur's texel steps. A bit
    // depth other than 1000 or 1001 throws "Unsupported BPC" before anything is drawn.
    void AccumulateSample(RenderContext& context, PingPong& pingPong, int downsample, float aspect,
                          ResourceCacheManager& caches, const TriangleListVector& lists,
                          const ListRange& range, const CanvasPtr& result);
    // Draws the lists' velocity quads into `scratch` (exchanged with the ping-pong target for the
    // draw) and sets largestVelocity. Three-dimensional (camera 2's clip-eye projection) for a
    // first list of mode 1 when camera 2 is set.
    void RenderVelocityTerm(ShaderManager& shaders, const CanvasPtr& scratch, PingPong& pingPong,
                            std::int32_t assetWidth, std::int32_t assetHeight, int downsample,
                            const TriangleListVector& lists, const ListRange& range, float maxVelocity);
    // The additive blur samples of the ping-pong's picture along the velocity map into `result`;
    // afterwards the ping-pong source holds what it held before and its target the unblurred picture.
    void RenderMotionBlurPass(ShaderManager& shaders, const CanvasPtr& scratch, PingPong& pingPong,
                              int downsample, float aspect, const CanvasPtr& result, float maxVelocity,
                              bool averageVelocity);
    // Appends one list's enlarged quad as two triangles of nine floats per vertex (position,
    // texture coordinate, velocity colour) placed at motion sample 0; returns the vertex count and
    // writes the largest corner motion in target pixels (at most maxVelocity). The samples' places
    // are the list's model matrices; a "3D Plane" list (mode 1) is placed again for the camera of
    // the sample (cameras 0 and 1) when that camera is set. A list without material or model
    // matrices appends nothing.
    static std::uint32_t
    AppendVelocityVertices(const TriangleList& list, float renderedWidth, float renderedHeight,
                           float maxVelocity,
                           const std::vector<std::shared_ptr<oxel::glaro::GlaroCamera>>& cameras,
                           const kcore::matl::KtMatrix44_32f& projection, float enlargement,
                           std::vector<float>& vertices, float& largest);
    // The colour that encodes a displacement: direction halved into 0..1, length over the maximum.
    static std::array<float, 4> VelocityColour(const kcore::matl::KtVector3_32f& displacement,
                                               float maxVelocity);
    // The ping-pong target size a result rendered at width x height needs within the limits.
    static std::array<float, 2> NeededTargetSize(float renderedWidth, float renderedHeight,
                                                 const RenderSettings& settings);

    // Set per composition render: the render settings' switch and the composition's.
    bool active = false;
    // Raised to the largest on-screen velocity length drawn in the current velocity pass.
    float largestVelocity = 0.0f;
    // The part of the velocity map the current velocity pass drew, as (u0, v0, u1, v1) in texture
    // coordinates of its used area, a texel wider each side; empty when it is not known (a vertex
    // behind the camera) or no velocity pass preceded. Only there can a sample after the first add
    // anything: everywhere else the map holds no motion and those samples discard. The blur pass
    // uses it once and forgets it.
    std::optional<std::array<float, 4>> movingBox;

private:
    kcore::gl::KtShaderProgramPtr velocityProgram_;
    Uniforms velocityUniforms_;
    kcore::gl::KtShaderProgramPtr blurProgram_;
    Uniforms blurUniforms_;
    std::vector<std::shared_ptr<oxel::glaro::GlaroCamera>> cameras_;
};

using MotionBlurRendererPtr = std::shared_ptr<MotionBlurRenderer>;

} // namespace oxel::glaro::lib
