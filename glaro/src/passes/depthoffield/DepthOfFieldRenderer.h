#pragma once
// Camera depth of field and the cut-outs of intersecting 3D layers. The renderer makes one at
// construction; it holds the seven programs with their uniform locations and the two numbers that
// size the passes: the samples one sub-pass covers (25) and the fragment uniform budget, which
// sizes the cut-out programs' plane and line arrays.
//
// A blur term (the blur-circle size per pixel as a fraction of the largest one drawn) is rendered
// from the layers' planes through the thin-lens model; the picture is then gathered along x and y
// weighted by it, each direction in as many sub-passes as the largest blur circle needs, summed by
// additive blending. The whole-frame pass widens the blur term first (box passes under GL_MAX); the
// per-layer pass also reads the depth of what lies behind and in front.
//
// Every operation runs on the engine's GL thread with the ping-pong framebuffer bound.

#include <core/Canvas.h>
#include <core/PingPong.h>
#include <geometry/TriangleList.h>
#include <glaro/gl/KtShaderProgram.h>
#include <records/CameraPtr.h>
#include <records/ListRange.h>

#include <kcore/gl/ShaderSources.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::glaro::lib {

struct RenderContext;
class ResourceCacheManager;
class ShaderManager;

class DepthOfFieldRenderer {
public:
    // The thin-lens constants: the lens distance in millimetres and the pixels per millimetre of
    // the lens values (and its inverse).
    static constexpr float LensDistance = 50.25f;
    static constexpr float PixelsPerMillimetre = 2.8352f;
    static constexpr float MillimetresPerPixel = 0.3527088f;

    struct BlurTermUniforms {
        std::int32_t clipMatrix = -1, eyeMatrix = -1, focalLength = -1, lensDiameter = -1, sceneRange = -1,
                     focusDistance = -1, blurAmount = -1, mmToPixelScale = -1, maxCoC = -1, textureMap = -1,
                     useTexture = -1;
    };
    struct BlurUniforms {
        std::int32_t clipEyeMatrix = -1, colorMap = -1, blurMap = -1, pass = -1, textureBounds = -1,
                     blurMapBounds = -1, colorMapDim = -1, blurMapDim = -1, colorTopRight = -1,
                     blurTopRight = -1, maxNumOfSamplesPerPass = -1, maxCoC = -1, passIndex = -1,
                     blurMeanMap = -1;
    };
    struct BlurMeanUniforms {
        std::int32_t clipEyeMatrix = -1, blurMap = -1, blurMapBounds = -1, blurMapDim = -1, blurTopRight = -1;
    };
    struct DepthBlurUniforms {
        std::int32_t clipEyeMatrix = -1, prevDepthMap = -1, prevColorMap = -1, depthMap = -1, colorMap = -1,
                     blurMap = -1, pass = -1, textureBounds = -1, prevColorMapBounds = -1, blurMapBounds = -1,
                     prevDepthMapBounds = -1, depthMapBounds = -1, prevDepthMapDim = -1, prevColorMapDim = -1,
                     depthMapDim = -1, colorMapDim = -1, blurMapDim = -1, prevDepthMapTopRight = -1,
                     prevColorTopRight = -1, depthMapTopRight = -1, colorTopRight = -1, blurTopRight = -1,
                     maxNumOfSamplesPerPass = -1, maxCoC = -1, passIndex = -1;
    };
    struct SpreadUniforms {
        std::int32_t clipEyeMatrix = -1, colorMap = -1, pass = -1, textureBounds = -1, colorMapDim = -1,
                     colorTopRight = -1, maxNumOfSamplesPerPass = -1, maxCoC = -1, passIndex = -1;
    };
    struct CutOut3DUniforms {
        std::int32_t clipMatrix = -1, eyeMatrix = -1, clipPlaneCentroid = -1, clipPlaneNormal = -1,
                     numOfClipPlanes = -1, cutOutType = -1;
    };
    struct CutOut2DUniforms {
        std::int32_t clipEyeMatrix = -1, clipLinesStart = -1, clipLinesEnd = -1, numOfClipLines = -1;
    };

    // Builds the seven programs with GL_MAX_FRAGMENT_UNIFORM_COMPONENTS as the budget (-1 when the
    // query reports nothing). A compile or link failure throws KtGLSLexception; with a budget below
    // 22 the cut-out arrays have no element and the cut-out programs do not compile.
    DepthOfFieldRenderer();
    explicit DepthOfFieldRenderer(std::int32_t fragmentUniformBudget);
    DepthOfFieldRenderer(const DepthOfFieldRenderer&) = delete;
    DepthOfFieldRenderer& operator=(const DepthOfFieldRenderer&) = delete;

    // The number of planes or lines the cut-out programs take: min(((budget - 10) / 6) - 1, 60),
    // truncating; below 1 for budgets under 22.
    static std::int32_t ClipArraySize(std::int32_t budget);

    static const std::string& BlurTermVertexSource();
    static const std::string& BlurTermFragmentSource();
    // The vertex program the gathering and spreading programs share: the shared pass-through one.
    static const std::string& PassVertexSource() { return kcore::glsl::TexCoordVertexShader; }
    // The mean blur term of a pixel: that of the 25 points within one texel of it, half a texel
    // apart, counting those inside the blur map's bounds (the centre's when none is).
    static const std::string& BlurMeanFragmentSource();
    // Gathers over a radius of maxCoC / 2 times the pixel's own texel of the mean map on
    // BlurMeanUnit.
    static const std::string& BlurFragmentSource();
    static const std::string& DepthBlurFragmentSource();
    static const std::string& SpreadFragmentSource();
    static const std::string& CutOut3DVertexSource();
    static std::string CutOut3DFragmentSource(std::int32_t arraySize);
    static const std::string& CutOut2DVertexSource();
    static std::string CutOut2DFragmentSource(std::int32_t arraySize);

    // The sub-passes one layer needs: ceil(largest blur circle of its quad's corners / samples per
    // pass) in 1 to 10, the largest over the lists (at least 1). A blur circle that is not finite
    // (focus distance equal to the focal length, a focal length of 0) counts as 0; a list without a
    // model matrix adds nothing.
    std::int32_t PassCount(const TriangleListVector& lists, const GlaroCameraPtr& camera) const;

    // Renders the blur term of the lists in the range (indices outside the vector are skipped)
    // into the canvas, their quads scaled by `scale` within their planes. With a texture canvas its
    // alpha is the fragments' alpha. The ping-pong's target is as before afterwards.
    void GenerateBlurTerm(ShaderManager& shaders, const CanvasPtr& blurTerm, std::int32_t passes,
                          PingPong& pingPong, const TriangleListVector& lists, const ListRange& range,
                          const GlaroCameraPtr& camera, float scale, const CanvasPtr& textureCanvas);

    // One direction (pass 0: x, 1: y) of the depth-aware gathering into the ping-pong's target,
    // `passes` sub-passes summed by additive blending. The depth-blur program must be current.
    void DepthBlurPass(std::uint32_t prevDepthUnit, std::uint32_t depthUnit, std::uint32_t prevColorUnit,
                       std::uint32_t colorUnit, std::uint32_t blurUnit, std::int32_t pass, PingPong& pingPong,
                       int downsample, const GlaroCameraPtr& camera, const CanvasPtr& prevDepthMap,
                       const CanvasPtr& depthMap, const CanvasPtr& prevColorMap, const CanvasPtr& blurTerm,
                       std::int32_t passes, const CanvasPtr& colourSource);

    // The per-layer pass: blurs the destination canvas's picture by the blur term of the list's
    // plane, reading what lies behind (the previous colour and depth) and the depth so far, then
    // clears what the list's cut-out planes cut away. The destination receives the result; the
    // ping-pong's source is as before, and its target at least the destination's used size
    // (within the render settings' limits).
    void Render(RenderContext& context, const PingPongPtr& pingPong, int downsample,
                ResourceCacheManager& caches, const CanvasPtr& prevColorMap, const CanvasPtr& prevDepthMap,
                const CanvasPtr& destination, const CanvasPtr& depthMap, const TriangleListPtr& list,
                const std::vector<ClipPlanePtr>& clipPlanes, const GlaroCameraPtr& camera);

    // The whole-frame pass over a rendered picture: the blur term of the lists in the range (alpha
    // test on), widened by the box passes along x and y, then the picture gathered along x and y.
    // The result is in the ping-pong's target; the source canvas need not be one of the ping-pong's.
    void Render(RenderContext& context, const PingPongPtr& target, const int& downsample,
                ResourceCacheManager& caches, const CanvasPtr& source, const TriangleListVector& lists,
                const ListRange& range, const GlaroCameraPtr& camera);

    // The texture unit the blur program reads the mean map from.
    static constexpr std::uint32_t BlurMeanUnit = 0x84C2; // GL_TEXTURE2

    // Draws the mean blur term of every pixel the gathering loops over the colour canvas cover in
    // the ping-pong's current target into `mean` (32-bit float red, made from the cache unless it
    // already matches the target's used size) and binds it on BlurMeanUnit. The blur canvas must
    // be bound on `blurUnit` with the filtering the gathering reads it with. The ping-pong's target
    // is as before afterwards; no program is current.
    void DrawBlurMeanMap(ShaderManager& shaders, PingPong& pingPong, int downsample,
                         ResourceCacheManager& caches, const Canvas& colorCanvas, std::uint32_t blurUnit,
                         const Canvas& blurCanvas, float cameraScale, CanvasPtr& mean);

    // The first gathering direction of the whole-frame pass, from the colour canvas weighted by the
    // blur canvas; the blur program must be current and the target's mean map on BlurMeanUnit.
    void DrawFirstBlurPass(ShaderManager& shaders, std::int32_t passCount, std::uint32_t colorUnit,
                           std::uint32_t blurUnit, std::int32_t pass, const CanvasPtr& blurCanvas,
                           PingPong& target, int downsample, const GlaroCameraPtr& camera,
                           const Canvas& colorCanvas);

    // The uniforms of the blur and box programs over canvas C (and blur canvas B):
    // bounds = (0, 0, max s, max t), dims = (max s / requested width, max t / requested height x
    // cameraScale), top right = (max s, max t), maxCoC as given.
    void SetBlurPassUniforms(const float matrix[16], const BlurUniforms& record, float cameraScale,
                             std::uint32_t colorUnit, const Canvas& colorCanvas, std::uint32_t blurUnit,
                             const Canvas& blurCanvas, std::int32_t pass, float samplesPerPass,
                             float maxCoC) const;
    // The mean program's: the blur canvas's bounds, dims and top right as above.
    void SetBlurMeanUniforms(const float matrix[16], const BlurMeanUniforms& record, float cameraScale,
                             std::uint32_t blurUnit, const Canvas& blurCanvas) const;
    void SetBoxPassUniforms(const float matrix[16], const SpreadUniforms& record, float cameraScale,
                            std::uint32_t colorUnit, const Canvas& colorCanvas, std::int32_t pass,
                            float samplesPerPass, float maxCoC) const;

    // A canvas on a texture of at least width x height in the format (from the texture cache), the
    // ping-pong's source unbound while it is made.
    static void CreateScratchCanvas(std::int32_t width, std::int32_t height, std::int32_t internalFormat,
                                    PingPong& pingPong, ResourceCacheManager& caches, CanvasPtr& out);

    // The 2D cut-out of a text picture: over the target's whole requested size, erases (writes
    // transparent black into) every pixel on the non-negative side of one of the lines where the
    // clip planes cut the layer, the lines taken through the camera's clip-eye matrix. Blending and
    // the framebuffer are the caller's; no program is in use afterwards.
    void DrawCutOut2D(ShaderManager& shaders, const CanvasPtr& target, const GlaroCameraPtr& camera,
                      const std::vector<ClipPlanePtr>& clipPlanes);
    // The projection (column-major) and the first ClipArraySize(budget) lines, in the normalised
    // device coordinates of the camera, with their count.
    void SetCutOut2DUniforms(std::int32_t budget, const CutOut2DUniforms& record, const float projection[16],
                             const GlaroCameraPtr& camera, const std::vector<ClipPlanePtr>& clipPlanes) const;

    // Draws the list's quad, scaled by `scale` within its plane, through the 3D cut-out program:
    // type 0 writes transparent black where the quad is not in front of every plane, type 1 where it
    // is. The viewport becomes width x height; blending, colour mask and target are the caller's.
    void DrawCutOut3D(ShaderManager& shaders, std::int32_t width, std::int32_t height,
                      const TriangleListPtr& list, const std::vector<ClipPlanePtr>& clipPlanes,
                      const GlaroCameraPtr& camera, float scale, std::int32_t cutOutType);
    void SetCutOut3DMatrices(std::int32_t budget, const CutOut3DUniforms& record,
                             const GlaroCameraPtr& camera, const std::vector<ClipPlanePtr>& clipPlanes,
                             std::int32_t cutOutType) const;
    // The first ClipArraySize(budget) planes in eye space, their count and the type.
    void SetCutOut3DClipPlanes(std::int32_t budget, const CutOut3DUniforms& record,
                               const GlaroCameraPtr& camera, const std::vector<ClipPlanePtr>& clipPlanes,
                               std::int32_t cutOutType) const;

    const kcore::gl::KtShaderProgramPtr& BlurTermProgram() const { return blurTermProgram_; }
    const BlurTermUniforms& BlurTermLocations() const { return blurTermUniforms_; }
    const kcore::gl::KtShaderProgramPtr& BlurProgram() const { return blurProgram_; }
    const BlurUniforms& BlurLocations() const { return blurUniforms_; }
    const kcore::gl::KtShaderProgramPtr& BlurMeanProgram() const { return blurMeanProgram_; }
    const BlurMeanUniforms& BlurMeanLocations() const { return blurMeanUniforms_; }
    const kcore::gl::KtShaderProgramPtr& DepthBlurProgram() const { return depthBlurProgram_; }
    const DepthBlurUniforms& DepthBlurLocations() const { return depthBlurUniforms_; }
    const kcore::gl::KtShaderProgramPtr& SpreadProgram() const { return spreadProgram_; }
    const SpreadUniforms& SpreadLocations() const { return spreadUniforms_; }
    const kcore::gl::KtShaderProgramPtr& CutOut3DProgram() const { return cutOut3DProgram_; }
    const CutOut3DUniforms& CutOut3DLocations() const { return cutOut3DUniforms_; }
    const kcore::gl::KtShaderProgramPtr& CutOut2DProgram() const { return cutOut2DProgram_; }
    const CutOut2DUniforms& CutOut2DLocations() const { return cutOut2DUniforms_; }
    float SamplesPerPass() const { return samplesPerPass_; }
    std::int32_t FragmentUniformBudget() const { return fragmentUniformBudget_; }

private:
    void Build();
    // Sizes the target for the colour canvas, loads the projection through `setUniforms` and draws
    // the full quad once per sub-pass with passIndex 0 .. passCount - 1, flushing between draws.
    template <typename SetUniforms>
    void QuadLoop(PingPong& pingPong, int downsample, const Canvas& colour, std::int32_t passIndexLocation,
                  std::int32_t passCount, SetUniforms&& setUniforms);

    kcore::gl::KtShaderProgramPtr blurTermProgram_;
    BlurTermUniforms blurTermUniforms_;
    kcore::gl::KtShaderProgramPtr blurProgram_;
    BlurUniforms blurUniforms_;
    kcore::gl::KtShaderProgramPtr depthBlurProgram_;
    DepthBlurUniforms depthBlurUniforms_;
    kcore::gl::KtShaderProgramPtr spreadProgram_;
    SpreadUniforms spreadUniforms_;
    kcore::gl::KtShaderProgramPtr cutOut3DProgram_;
    CutOut3DUniforms cutOut3DUniforms_;
    kcore::gl::KtShaderProgramPtr cutOut2DProgram_;
    CutOut2DUniforms cutOut2DUniforms_;
    kcore::gl::KtShaderProgramPtr blurMeanProgram_;
    BlurMeanUniforms blurMeanUniforms_;
    float samplesPerPass_ = 25.0f;
    std::int32_t fragmentUniformBudget_ = -1;
};

using DepthOfFieldRendererPtr = std::shared_ptr<DepthOfFieldRenderer>;

} // namespace oxel::glaro::lib
