#pragma once
// The GPU side of screen-space motion blur: the VelocityTerm program draws every moving layer into a
// velocity map (per pixel the direction, length and coverage of its motion on screen) and the
// MotionBlurPass program smears the rendered picture along those velocities, one or more passes
// summed by additive blending. Also the per-render values the drawing reads: whether motion blur
// applies to the current render, the largest velocity of the current velocity pass, and the cameras
// of the frame (entries 0 and 1 the motion samples, entry 2 the velocity pass).
//
// The renderer makes one at construction, with its context current, and keeps it for its life.

#include <glaro/GlaroApi.h>
#include <glaro/gl/KtShaderProgram.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::glaro {
class GlaroCamera;
}

namespace oxel::glaro::lib {

class GLARO_API MotionBlurRenderer {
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
    static const std::string& BlurVertexSource();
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

    // Set per composition render: the render settings' switch and the composition's.
    bool active = false;
    // Raised to the largest on-screen velocity length drawn in the current velocity pass.
    float largestVelocity = 0.0f;

private:
    kcore::gl::KtShaderProgramPtr velocityProgram_;
    Uniforms velocityUniforms_;
    kcore::gl::KtShaderProgramPtr blurProgram_;
    Uniforms blurUniforms_;
    std::vector<std::shared_ptr<oxel::glaro::GlaroCamera>> cameras_;
};

using MotionBlurRendererPtr = std::shared_ptr<MotionBlurRenderer>;

} // namespace oxel::glaro::lib
