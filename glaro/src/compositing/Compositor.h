#pragma once
// The compositors draw a batch of prepared layer triangles into the current render target with one
// blend mode, applying the lights of a light range, their shadow maps and the composition's fog.
// The renderer owns a PlanarCompositor (every list that is not a particle) and a
// PlanarParticleCompositor for its whole life; both draw through a BlendTable filled when the
// renderer is built. A compositor owns no GL object: the render target, the viewport and the
// source texture (on unit 0) are its caller's; vertices stream through the renderer's stream
// buffer when the renderer asks for it, else from client memory.
//
// The material code of the render core knows these operations under other names: the planar draw
// is DrawFlat, the lit draw DrawTriangles, the light capacity LightsPerPass and the light-pass
// split PartitionLights.

#include <compositing/Blend.h>
#include <compositing/BlendTable.h>
#include <compositing/LightUniforms.h>
#include <core/Canvas.h>
#include <core/RenderSettings.h>
#include <core/RunForBlend.h>
#include <records/Lights.h>

#include <kcore/matl/KtMatrix.h>

#include <cstdint>

namespace oxel::glaro::lib {

struct RenderContext;
class ShaderManager;

// The light-program index of a light count: 0 for none, 1, 2, then 3 up to 4, 4 up to 8, 5 up
// to 12 and 6 beyond.
std::int32_t LightProgramIndex(std::int32_t lights);

// The sizes a draw hands its blend, in texels: the source (layer) texture's content and allocated
// size (blendContentDim, blendMapDim), the destination copy's content and allocated size
// (baseMapDim is the latter).
struct CompositeSizes {
    float sourceContent[2] = {0, 0};
    float sourceMap[2] = {0, 0};
    float baseContent[2] = {0, 0};
    float baseMap[2] = {0, 0};
};

// How a compositor combines a blend mode with the target: drawsInPlace 1 when the GL blend state
// does it straight into the target, 0 when the program reads a copy of the target on unit 1.
struct CompositorTargetState {
    std::uint8_t drawsInPlace = 1;
};

// The fog of the record into the blend's program, through its uniform cache.
void SetFogUniforms(const Fog& fog, BlendShaderData& data, const Blend& blend);

class AbstractCompositor {
public:
    virtual ~AbstractCompositor() = default;

    // Screen-space 2D triangles (flat 2D vertex format) with the blend of `mode`, no lights, no fog.
    virtual void DrawFlat(RenderContext& context, ShaderManager& manager,
                          const kcore::matl::KtMatrix44_32f& projection,
                          const kcore::matl::KtMatrix44_32f& eyeMatrix, const float* vertices,
                          std::int32_t count, const CompositeSizes& sizes, std::int32_t mode) = 0;
    // A triangle batch (lit format when the blend is lit, else unlit) with the blend of `mode`, the
    // lights of the range and their shadow maps, the accumulation of earlier passes (`lightMap`,
    // bound by the caller on the first unit free for lights) and the fog.
    virtual void DrawTriangles(RenderContext& context, ShaderManager& manager, const LightList& lights,
                               const LightRange& range, const ShadowMapLookup* shadowMaps,
                               const CanvasPtr& lightMap, const kcore::matl::KtMatrix44_32f& projection,
                               const kcore::matl::KtMatrix44_32f& eyeMatrix, const float* vertices,
                               std::int32_t count, const CompositeSizes& sizes, std::int32_t mode,
                               const Fog& fog) = 0;
    // How many lights one pass of that blend applies on this GPU (0 or -1 when none fits).
    virtual std::int32_t LightsPerPass(std::int32_t index, std::int32_t mode) const;
    // Splits `lights` lights into additive passes and a final pass of `finalPassLights`; `ranges`
    // becomes the extra passes' ranges followed by the final one; returns how many extra passes.
    virtual std::int32_t PartitionLights(std::int32_t lights, std::int32_t finalPassLights,
                                         LightRanges& ranges) const;
    // Whether the blend of `mode` is drawn in place by GL blending.
    virtual CompositorTargetState TargetState(std::int32_t mode) const;

    BlendTable& Table() { return table_; }
    const BlendTable& Table() const { return table_; }

protected:
    // The split of PartitionLights, with the capacity of an add pass for the final pass's light
    // program (below 1 counts as 1, so the split always ends).
    std::int32_t PartitionByCapacity(std::int32_t lights, std::int32_t finalPassLights,
                                     LightRanges& ranges) const;
    // The first unit free for lights: unit 1 when the mode's lit blend uses the GL blend state,
    // unit 2 when it reads the destination on unit 1.
    std::uint32_t FirstFreeUnit(std::int32_t mode) const;
    // The vertices through the renderer's stream buffer or from client memory.
    static void DrawLayerVertices(RenderContext& context, bool lit, const float* vertices,
                                  std::int32_t count);

    BlendTable table_;
};

// Layer lists: the unlit program for an empty light range, else the lit program with shadow maps
// (ranges hold at most LightsPerPass lights), or the lit row that reads no maps when no light of
// the range has one and the render settings allow it. Every draw finishes its blend.
class PlanarCompositor : public AbstractCompositor {
public:
    // The rows of the planar table.
    static constexpr std::int32_t UnlitRow = 0, LitRow = 1, LitWithoutShadowMapsRow = 2;

    void DrawFlat(RenderContext& context, ShaderManager& manager,
                  const kcore::matl::KtMatrix44_32f& projection, const kcore::matl::KtMatrix44_32f& eyeMatrix,
                  const float* vertices, std::int32_t count, const CompositeSizes& sizes,
                  std::int32_t mode) override;
    // DrawFlat with GL blending off: what a draw of the normal blend over transparent black writes.
    void DrawFlatOverwriting(RenderContext& context, ShaderManager& manager,
                             const kcore::matl::KtMatrix44_32f& projection,
                             const kcore::matl::KtMatrix44_32f& eyeMatrix, const float* vertices,
                             std::int32_t count, const CompositeSizes& sizes, std::int32_t mode);
    // DrawFlat with the picture made in the program from the run's input, bound on unit 0, through
    // the run's stages (Blend::BindWithRun), overwriting as DrawFlatOverwriting when asked. False,
    // with nothing drawn, when that program does not build.
    bool DrawFlatWithRun(RenderContext& context, ShaderManager& manager,
                         const kcore::matl::KtMatrix44_32f& projection,
                         const kcore::matl::KtMatrix44_32f& eyeMatrix, const float* vertices,
                         std::int32_t count, const CompositeSizes& sizes, std::int32_t mode,
                         const RunLeftForBlend& run, bool overwrite = false);
    void DrawTriangles(RenderContext& context, ShaderManager& manager, const LightList& lights,
                       const LightRange& range, const ShadowMapLookup* shadowMaps, const CanvasPtr& lightMap,
                       const kcore::matl::KtMatrix44_32f& projection,
                       const kcore::matl::KtMatrix44_32f& eyeMatrix, const float* vertices,
                       std::int32_t count, const CompositeSizes& sizes, std::int32_t mode,
                       const Fog& fog) override;
    // From the lit row (1, mode) whatever the index.
    std::int32_t LightsPerPass(std::int32_t index, std::int32_t mode) const override;
    std::int32_t PartitionLights(std::int32_t lights, std::int32_t finalPassLights,
                                 LightRanges& ranges) const override;

private:
    // The fog off, the vertices drawn with the blend bound (its GL blending off when `overwrite`), the
    // blend finished.
    static void FinishFlat(RenderContext& context, ShaderManager& manager, Blend& blend,
                           const float* vertices, std::int32_t count, bool overwrite = false);
    // Binds the lean form of the blend (Blend::BindLean) where the draw reads its picture texel for
    // texel with the normal blend, untinted or modulated by one colour, and the render settings allow
    // it (leanLayerDraws); true, and the draw counted (layersDrawnLean), when it did. With a run, the
    // form applies its stages to the run's input.
    static bool BindLean(RenderContext& context, ShaderManager& manager, Blend& blend,
                         const kcore::matl::KtMatrix44_32f& projection,
                         const kcore::matl::KtMatrix44_32f& eyeMatrix, const float* vertices,
                         std::int32_t count, const CompositeSizes& sizes, const RunLeftForBlend* run);
    // Whether the mode's blend in the row that reads no maps is the twin of its lit one.
    bool ReadsNoMapsInPlaceOfLit(std::int32_t mode) const;
};

// Particle lists: the light program of the range's light count, no shadow maps. The blend stays
// current after a draw; the shader manager ends it at the next program change or release.
class PlanarParticleCompositor : public AbstractCompositor {
public:
    // Draws nothing.
    void DrawFlat(RenderContext&, ShaderManager&, const kcore::matl::KtMatrix44_32f&,
                  const kcore::matl::KtMatrix44_32f&, const float*, std::int32_t, const CompositeSizes&,
                  std::int32_t) override {}
    void DrawTriangles(RenderContext& context, ShaderManager& manager, const LightList& lights,
                       const LightRange& range, const ShadowMapLookup* shadowMaps, const CanvasPtr& lightMap,
                       const kcore::matl::KtMatrix44_32f& projection,
                       const kcore::matl::KtMatrix44_32f& eyeMatrix, const float* vertices,
                       std::int32_t count, const CompositeSizes& sizes, std::int32_t mode,
                       const Fog& fog) override;
    // 0 for index 0, else from the row (index, mode).
    std::int32_t LightsPerPass(std::int32_t index, std::int32_t mode) const override;
    std::int32_t PartitionLights(std::int32_t lights, std::int32_t finalPassLights,
                                 LightRanges& ranges) const override;
};

using AbstractCompositorPtr = std::shared_ptr<AbstractCompositor>;
using PlanarCompositorPtr = std::shared_ptr<PlanarCompositor>;
using PlanarParticleCompositorPtr = std::shared_ptr<PlanarParticleCompositor>;

} // namespace oxel::glaro::lib
