#pragma once
// Turns layer masks into one alpha picture in the ping-pong's target. Per mask three passes run:
// the interior pass marks the inside of the outline in a stencil (even-odd) and writes it into the
// interior map, the distance pass builds the distance to the outline from two look-up textures
// (GL_MIN over wedges and bands), and the mask pass ("MaskShader") turns both maps into a
// feathered, expanded, optionally inverted alpha and combines it with the masks before it: with
// the GL blend state on 8-bit targets, inside the program through a copy of the previous result on
// 16-bit float targets.
//
// The renderer makes one at construction, with its context current. The look-up textures and the
// programs live as long as the object; the three render targets are made at the first mask drawn
// and kept until a target outgrows them or changes format.

#include <core/Canvas.h>
#include <gl/KtRenderBuffer.h>
#include <gl/KtVertexBufferObject.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtTexture.h>
#include <passes/masks/MaskData.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::glaro::lib {

class PingPong;
class ResourceCacheManager;
class ShaderManager;

class MaskRenderer {
public:
    // The side of the radial look-up texture and the height of the linear one.
    static constexpr int DistanceTableSize = 513;

    // Uniform locations of the mask program, in member order.
    struct MaskUniforms {
        std::int32_t clipEyeMatrix = -1;
        std::int32_t interiorMap = -1;
        std::int32_t distanceMap = -1;
        std::int32_t prevMap = -1;
        std::int32_t textureMapDim = -1;
        std::int32_t textureTopRight = -1;
        std::int32_t prevTopRight = -1;
        std::int32_t opacity = -1;
        std::int32_t expand = -1;
        std::int32_t maxExpand = -1;
        std::int32_t blur = -1;
        std::int32_t featherMultipliers = -1;
        std::int32_t invert = -1;
        std::int32_t blendMode = -1;
    };

    // Makes the two look-up textures and builds both programs; a compile or link failure throws
    // KtGLSLexception. Needs the GL context current.
    MaskRenderer();
    MaskRenderer(const MaskRenderer&) = delete;
    MaskRenderer& operator=(const MaskRenderer&) = delete;

    // Renders one mask into the ping-pong's target, combined with what the target holds. The
    // ping-pong framebuffer must be bound; afterwards the ping-pong's current texture is bound on
    // unit 0 again and blending is at rest.
    void RenderMask(const MaskData& mask, const kcore::gl::KtVertexBufferObjectPtr& buffer,
                    ShaderManager& shaders, PingPong& pingPong, int downsample, ResourceCacheManager& caches);
    // The interior map: (1, 1, 1, 1) inside the outline, transparent outside.
    void RenderInterior(const float matrix[16], const MaskData& mask,
                        const kcore::gl::KtVertexBufferObjectPtr& buffer, ShaderManager& shaders,
                        PingPong& pingPong, int downsample, const kcore::gl::KtRenderBufferPtr& depthStencil,
                        const CanvasPtr& interior);
    // The distance map: red = the distance to the outline over the reach, at most 1.
    void RenderDistance(const float matrix[16], const MaskData& mask,
                        const kcore::gl::KtVertexBufferObjectPtr& buffer, ShaderManager& shaders,
                        PingPong& pingPong, int downsample, const CanvasPtr& distance);
    // The mask pass into the target (or, with an intermediate canvas, into a fresh texture that
    // becomes the target, reading the previous masks from the intermediate).
    void ApplyMask(const CanvasPtr& interior, const CanvasPtr& distance, const CanvasPtr& intermediate,
                   const float matrix[16], const MaskData& mask, ShaderManager& shaders, PingPong& pingPong,
                   int downsample);
    // The inner and outer weights of the feather ramp for the mask's feather mode and inversion.
    static std::array<float, 2> FeatherMultipliers(const MaskData& mask);
    // Makes the mask program current and loads its uniforms; prevMap and prevTopRight only with an
    // intermediate canvas, blendMode the mode with one and 0 without.
    void SetMaskUniforms(ShaderManager& shaders, const float matrix[16], const float texelSize[2],
                         const float contentCorner[2], std::int32_t blendMode, float opacity, float expand,
                         float reach, float blur, const std::array<float, 2>& featherMultipliers,
                         float invert, std::uint32_t interiorUnit, std::uint32_t distanceUnit,
                         const CanvasPtr& intermediate);
    // The blending that combines a mask of that blend mode with the target: the equation or the
    // function of the mode over what is set now (the resting function (GL_ONE, GL_ONE) and equation
    // GL_FUNC_ADD do the rest).
    static kcore::gl::GlBlend MaskBlend(std::int32_t blendMode);

    // The pixels of the two look-up tables (RGBA, 8 bits a channel, rows bottom first).
    static std::vector<std::uint8_t> RadialDistancePixels();
    static std::vector<std::uint8_t> LinearDistancePixels();
    static const std::string& StencilFragmentSource();
    static const std::string& MaskFragmentSource();

    const kcore::gl::KtTexturePtr& RadialDistanceTexture() const { return radialTexture_; }
    const kcore::gl::KtTexturePtr& LinearDistanceTexture() const { return linearTexture_; }
    const kcore::gl::KtShaderProgramPtr& StencilProgram() const { return stencilProgram_; }
    std::int32_t StencilClipEyeMatrix() const { return stencilClipEyeMatrix_; }
    const kcore::gl::KtShaderProgramPtr& MaskProgram() const { return maskProgram_; }
    const MaskUniforms& Uniforms() const { return maskUniforms_; }
    const kcore::gl::KtRenderBufferPtr& DepthStencilTarget() const { return depthStencilTarget_; }
    const CanvasPtr& InteriorCanvas() const { return interiorCanvas_; }
    const CanvasPtr& DistanceCanvas() const { return distanceCanvas_; }

private:
    kcore::gl::KtTexturePtr radialTexture_;
    kcore::gl::KtTexturePtr linearTexture_;
    kcore::gl::KtShaderProgramPtr stencilProgram_;
    std::int32_t stencilClipEyeMatrix_ = -1;
    kcore::gl::KtShaderProgramPtr maskProgram_;
    MaskUniforms maskUniforms_;
    CanvasPtr interiorCanvas_;
    CanvasPtr distanceCanvas_;
    kcore::gl::KtRenderBufferPtr depthStencilTarget_;
};

using MaskRendererPtr = std::shared_ptr<MaskRenderer>;

// The step the material mask pass applies to every mask of a layer in order: a mask takes part when
// it has a path, is visible, has a blend mode other than 0 and its path has at least one curve and is
// closed; it is then rendered and the rendered flag set. Others are skipped without effect.
class MaskRenderStep {
public:
    MaskRenderStep(const kcore::gl::KtVertexBufferObjectPtr& buffer, bool& rendered, ShaderManager& shaders,
                   PingPong& pingPong, int downsample, MaskRenderer& maskRenderer,
                   ResourceCacheManager& caches)
        : buffer_(buffer), rendered_(rendered), shaders_(shaders), pingPong_(pingPong),
          downsample_(downsample), maskRenderer_(maskRenderer), caches_(caches) {}

    static bool TakesPart(const MaskData& mask);
    void operator()(const MaskDataPtr& mask) const;

private:
    const kcore::gl::KtVertexBufferObjectPtr& buffer_;
    bool& rendered_;
    ShaderManager& shaders_;
    PingPong& pingPong_;
    int downsample_;
    MaskRenderer& maskRenderer_;
    ResourceCacheManager& caches_;
};

} // namespace oxel::glaro::lib
