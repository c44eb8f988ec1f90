#pragma once
// What the renderer needs to make soft alpha shadow maps: the caster shaders by caster kind,
// accumulation and number of planes drawn at once, the largest number of planes one draw may take
// on this GPU, the framebuffer the maps are drawn through, and the two programs that soften the
// maps afterwards (PropagateBlurTerm spreads each texel's blur size over the texels it will cover;
// the blur averages each channel over a window of that size, horizontally then vertically).

#include <compositing/LightShaderSource.h>
#include <core/Canvas.h>
#include <geometry/TriangleListRoles.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtTexture.h>
#include <passes/shadows/AlphaShadowMap.h>
#include <passes/shadows/AlphaShadowMapShader.h>
#include <passes/shadows/LightCameras.h>

#include <kcore/KtID.h>
#include <project/LightLayer.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace oxel::glaro::lib {

struct RenderContext;
class ShaderManager;
class PrimitiveTree;

// Uniform locations of the propagate and blur programs (-1 where a program has none).
struct BlurUniforms {
    std::int32_t clipEyeMatrix = -1;
    std::int32_t colorMap = -1;
    std::int32_t blurMap = -1;
    std::int32_t pass = -1;
    std::int32_t colorMapDim = -1;
    std::int32_t blurWeight = -1;
    std::int32_t blurAmount = -1;
    std::int32_t maxBlurAmount = -1;
    std::int32_t maxNumOfSamplesPerPass = -1;
    std::int32_t passIndex = -1;
};

// The texts of the softening programs.
std::string PropagateBlurTermFragmentSource();
std::string ShadowBlurFragmentSource();

// The number of planes one draw of this 1-plane sum shader's kind can take under its limits.
std::int32_t ShadowPlanesThatFit(const AbstractAlphaShadowMapShader& shader);

class AlphaShadowMapRenderer {
public:
    // Reads the GPU limits of the current context and builds everything; a program that fails to
    // build throws KtGLSLexception.
    AlphaShadowMapRenderer();
    explicit AlphaShadowMapRenderer(const GpuLimits& limits);
    AlphaShadowMapRenderer(const AlphaShadowMapRenderer&) = delete;
    AlphaShadowMapRenderer& operator=(const AlphaShadowMapRenderer&) = delete;

    // The largest number of planes one draw takes: even, 0 to 24.
    std::int32_t MaximumLights() const { return maximumLights_; }
    float SamplesPerPass() const { return samplesPerPass_; }
    // Entry 0 serves 1 plane, entry k 2k planes.
    const std::vector<AlphaShadowMapTextShaderPtr>& TextSumShaders() const { return textSum_; }
    const std::vector<AlphaShadowMapTextShaderPtr>& TextMaxShaders() const { return textMax_; }
    const std::vector<AlphaShadowMapAssetShaderPtr>& AssetSumShaders() const { return assetSum_; }
    const std::vector<AlphaShadowMapAssetShaderPtr>& AssetMaxShaders() const { return assetMax_; }
    const kcore::gl::KtShaderProgramPtr& PropagateProgram() const { return propagateProgram_; }
    const kcore::gl::KtShaderProgramPtr& BlurProgram() const { return blurProgram_; }
    const BlurUniforms& PropagateUniforms() const { return propagateUniforms_; }
    const BlurUniforms& BlurProgramUniforms() const { return blurUniforms_; }
    const kcore::gl::KtFrameBufferPtr& FrameBuffer() const { return frameBuffer_; }

    // Makes the shader for `maps` planes current: entry 0 below 2 planes, else entry ceil(maps /
    // 2), of the text tables for caster material kind 8 and the asset tables otherwise, the max
    // table when `maxMode` is set. An entry beyond the table throws std::out_of_range.
    const AbstractAlphaShadowMapShaderPtr& SelectShader(std::int32_t maps, bool maxMode,
                                                        std::int32_t casterKind);
    const AbstractAlphaShadowMapShaderPtr& CurrentShader() const { return currentShader_; }
    std::int32_t CurrentKey() const { return currentKey_; }

    // Starts a pass over maps first..last: the framebuffer bound with their textures attached
    // (texture A of each map in blend mode 0, texture B in blend mode 1), the camera's viewport, the
    // shader applied. Returns the number of colour attachments made, for EndPass.
    std::int32_t BeginPass(ShaderManager& manager, std::int32_t blendMode,
                           AbstractAlphaShadowMapShader& shader, const Camera& camera,
                           const AlphaShadowMapList& maps, std::int32_t first, std::int32_t last);
    // With the framebuffer bound: texture A (selector 0) or B (1) of each map first..last as the next
    // colour attachment, once per texture, and drawing into all of them; returns how many.
    std::int32_t AttachMapTextures(std::int32_t selector, const AlphaShadowMapList& maps, std::int32_t first,
                                   std::int32_t last);
    // The last index of the run of casters from `start`: the lists after it that share its material
    // and cast shadows, at most batchLimit of them.
    static std::size_t FindRunEnd(const TriangleListList& group, std::size_t start, std::int32_t batchLimit);
    // Draws a run of caster vertices (unlit layer layout) with the program in use after setting the
    // opacity uniform to the caster's colour alpha; through the renderer's stream buffer when it
    // streams.
    static void DrawRun(const TriangleList& caster, std::int32_t opacityLocation, RenderContext& context,
                        const float* vertices, std::int32_t count);

    // The blending a pass draws with while it lasts: adding in blend mode 0, keeping the maximum
    // (GL_MAX) over the factors set now in mode 1, none set in any other.
    static std::optional<kcore::gl::GlBlend> PassBlend(std::int32_t blendMode);

    // Ends a pass: the program released; colour attachments 0 to count - 1 that hold a texture
    // detached; glDrawBuffer(GL_COLOR_ATTACHMENT0) and framebuffer 0.
    void EndPass(ShaderManager& manager, std::int32_t count);

    // The maps one batch of a view takes: the maximum set (MaximumLights() until set), at most
    // MaximumLights(), at least 1 (a maximum of 0 would never finish a view), and a multiple of the
    // four maps of a texture pair from four on (2 for 3), so that a batch never begins inside a pair
    // it does not end in.
    std::int32_t MapsPerBatch() const;
    void SetMaximumMapsPerBatch(std::int32_t maps) { maximumMapsPerBatch_ = maps; }

    // One light view of the shadow pass: the casters the view camera sees (CollectCasterGroups with
    // keepAll); nothing more when none casts shadows. Else a caster camera fitted to them (type 2, or
    // a cone of 30 degrees or more: perspective, 90 degrees; type 3: perspective, twice the cone up to
    // 179 degrees; type 4: orthographic; no camera for another type or without caster vertices),
    // one map per receiving list of the view (BuildAlphaShadowMaps, tagged with the view), their
    // textures cleared batch by batch, the casters drawn (RenderCasters, sum), softened when
    // softening > 0 (RenderSoftening). The renderer's ping-pong is bound again afterwards with its
    // picture as before. `maps` receives the view's maps (empty when nothing was rendered).
    void RenderView(bool keepAll, RenderContext& context, int downsample, float time,
                    const kcore::KtID& lightId, oxel::project::LightLayer::LightType lightType,
                    float softening, float coneAngle, const CameraPtr& viewCamera, std::int32_t view,
                    PrimitiveTree& tree, std::int32_t mapWidth, std::int32_t mapHeight,
                    AlphaShadowMapList& maps);

    // Draws every shadow-casting list of the groups through the caster camera into the maps, a batch
    // of maps at a time: blend mode 0 adds coverage into texture A, mode 1 keeps the maximum of the
    // blur term in texture B. A list's picture is its material's kept picture, else the material is
    // rendered into the ping-pong for it (text is drawn from its glyphs). Ends with the ping-pong
    // bound again; its picture is kept.
    void RenderCasters(RenderContext& context, std::int32_t width, std::int32_t height, int downsample,
                       float time, const CameraPtr& casterCamera, const CasterGroups& groups,
                       std::int32_t mode, AlphaShadowMapList& maps);

    // The casters again into texture B (maximum), then per texture pair: texture B widened by the
    // propagate passes and texture A blurred by it, horizontally then vertically, as far as the
    // softening and the light-to-receiver distances ask. Ends with the ping-pong's framebuffer bound
    // and begun, the clear colour 0.
    void RenderSoftening(RenderContext& context, std::int32_t width, std::int32_t height, int downsample,
                         float time, const CameraPtr& casterCamera, const CasterGroups& groups,
                         AlphaShadowMapList& maps, float softening);

    // The pass drivers (their program current, the target attached): full-map quads, `passes` of
    // them, the sampled texture on `unit`; blending GL_MAX (propagate) or added (blur). Both end
    // with blending off and the equation GL_FUNC_ADD.
    void DrawPropagatePasses(std::int32_t pass, std::uint32_t unit, const kcore::gl::KtTexture& sizeSource,
                             float softening, const float maxBlurAmount[4], float passes);
    void DrawBlurPasses(std::int32_t pass, std::uint32_t colorUnit, const kcore::gl::KtTexture& sizeSource,
                        std::uint32_t blurUnit, const float blurWeight[4], float softening,
                        const float maxBlurAmount[4], float passes);

    // Clears texture A (selector 0) or B (1) of maps first..last to transparent black, each distinct
    // texture once, through the batch framebuffer (which stays bound).
    void InitialiseBatchTexture(RenderContext& context, std::int32_t selector, const AlphaShadowMapList& maps,
                                std::int32_t first, std::int32_t last);

private:
    void BuildTables(const GpuLimits& limits);
    void BuildPrograms();

    std::int32_t maximumLights_ = 0;
    float samplesPerPass_ = 50.0f;
    std::vector<AlphaShadowMapTextShaderPtr> textSum_;
    std::vector<AlphaShadowMapTextShaderPtr> textMax_;
    std::vector<AlphaShadowMapAssetShaderPtr> assetSum_;
    std::vector<AlphaShadowMapAssetShaderPtr> assetMax_;
    kcore::gl::KtShaderProgramPtr propagateProgram_;
    kcore::gl::KtShaderProgramPtr blurProgram_;
    BlurUniforms propagateUniforms_;
    BlurUniforms blurUniforms_;
    kcore::gl::KtFrameBufferPtr frameBuffer_;
    std::int32_t maximumMapsPerBatch_ = -1;
    std::int32_t currentKey_ = -1;
    AbstractAlphaShadowMapShaderPtr currentShader_;
};

// For light i of first..last, its shadow textures by map index.
using ShadowMapTextureList = std::vector<std::vector<kcore::gl::KtTexturePtr>>;

// Clears each distinct texture at `mapIndex` of lights first..last to transparent black, one at a
// time at colour attachment 0 of the bound framebuffer, with blending off for the clear (the caller's
// blending is back on afterwards). Indices outside the list throw std::out_of_range.
void ClearShadowMapTextures(kcore::gl::KtFrameBuffer& frameBuffer, ShaderManager& manager,
                            std::int32_t mapIndex, const ShadowMapTextureList& maps, std::int32_t first,
                            std::int32_t last);

// Attaches each distinct texture at `mapIndex` of lights first..last as the next colour attachment
// of the bound framebuffer and draws into all of them (glDrawBuffers); returns how many.
std::int32_t AttachShadowMapTargets(kcore::gl::KtFrameBuffer& frameBuffer, std::int32_t mapIndex,
                                    const ShadowMapTextureList& maps, std::int32_t first, std::int32_t last);

// The same over textures given in order: a texture already attached in this call is skipped.
std::int32_t AttachShadowMapTargets(kcore::gl::KtFrameBuffer& frameBuffer,
                                    const std::vector<kcore::gl::KtTexturePtr>& textures);

} // namespace oxel::glaro::lib
