/*
 * Draws composited layers through OpenGL: a blend is looked up in a table by row and mode, bound
 * with the source and base maps, given its fog and light uniforms, and the vertices are then
 * streamed. Flat draws try a lean bind first and fall back to a fuller one, with fog zeroed either
 * way. Lit draws take one range of light indices at a time; PartitionLights cuts those ranges,
 * sizing the extra passes by LightsPerPass. Uniforms go to the program in use, so a bind must come
 * before them and they before the draw.
 */
#include <compositing/Compositor.h>
#include <core/RenderContext.h>
#include <core/RenderSettings.h>
#include <core/VertexStream.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <records/LightData.h>

#include <algorithm>
#include <array>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;

namespace {

// Changes the 2D texture bound to the active unit, so select the unit and bind the texture before
// calling this.
void SetWrap(GLint wrap) {
    Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    Gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Binds the blend's form for what the draw's vertices share of the values its programs select by
// and for the fog kind of `fogParams`.
void BindBlend(Blend& blend, ShaderManager& manager, const KtMatrix44_32f& projection,
               const KtMatrix44_32f& eye, const CompositeSizes& sizes, const VertexLayout& layout,
               const float* vertices, std::int32_t count, const float fogParams[4]) {
    // The selectors are worked out from the same layout and vertices the caller draws next; a
    // different layout here would choose a program form for data that is never sent. The source
    // map goes to unit 0 and the base map to unit 1, an order FirstFreeUnit relies on.
    DrawSelectors selectors = SharedDrawSelectors(layout, vertices, count);
    selectors.fog = FogSelector(fogParams);
    blend.Bind(manager, projection, eye, sizes.sourceContent, sizes.sourceMap, GL_TEXTURE0, sizes.baseContent,
               sizes.baseMap, GL_TEXTURE1, selectors);
}

// The fogParams the draw will send.
std::array<float, 4> FogParams(const Fog& fog) {
    // FogUniformValues fills both parameters and colour, and the colour is dropped here. The array
    // is returned by value, so data() taken on the result of a call stays valid only until the end
    // of that full expression, which is long enough for the BindBlend call it is passed to.
    std::array<float, 4> params;
    float colour[4];
    FogUniformValues(fog, params.data(), colour);
    return params;
}

// Valid only after a blend has been bound: the pointer is dereferenced without a test, and the
// static cast takes it on trust that the current program's data is BlendShaderData.
BlendShaderData& CurrentData(ShaderManager& manager) {
    return static_cast<BlendShaderData&>(*manager.CurrentShaderData());
}

// Whether a light of the range has a shadow map the lit program would read.
bool RangeHasShadowMaps(const LightList& lights, const LightRange& range, const ShadowMapLookup* shadowMaps) {
    if (!shadowMaps)
        return false;
    // Both ends are inclusive, so an empty range such as {0, -1} runs no iteration. A null light
    // counts as having maps, which keeps the caller on the full lit program.
    for (std::int32_t i = range.first; i <= range.last; ++i) {
        const LightDataPtr& light = lights.At(std::size_t(i));
        if (!light || !shadowMaps->MapsOf(light->layerId).empty())
            return true;
    }
    return false;
}

// What the lean form of a texel-for-texel draw multiplies the texel by: nothing for no texture
// function or a modulation by opaque white, else the modulation's own vec4(rgb * a, a). False where
// the draw is no such draw: resampled, tinted or with vertices that modulate by different colours.
bool LeanScale(const float* vertices, std::int32_t count, bool& scaled, float scale[4]) {
    // When this returns true with scaled false after the first test of the function, scale has not
    // been written, so callers must look at scaled before reading it.
    const DrawSelectors selectors = SharedDrawSelectors(FlatLayerLayout(), vertices, count);
    scaled = false;
    if (selectors.filter != 0)
        return false;
    if (selectors.function == 0)
        return true;
    float colour[4];
    if (selectors.function != 3 || !SharedTexEnvColour(FlatLayerLayout(), vertices, count, colour))
        return false;
    scaled = !(colour[0] == 1.0f && colour[1] == 1.0f && colour[2] == 1.0f && colour[3] == 1.0f);
    // The colour is premultiplied by its alpha: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
    for (int c = 0; c < 3; ++c)
        scale[c] = colour[c] * colour[3];
    scale[3] = colour[3];
    return true;
}

} // namespace

// Maps a light count to a table row by rounding up to the next program size: 3 gives row 3, 5 to 8
// give row 4, 9 to 12 give row 5, and anything above 12 gives row 6. Zero or a negative count
// gives row 0, the unlit one.
std::int32_t LightProgramIndex(std::int32_t lights) {
    if (lights <= 0)
        return 0;
    if (lights <= 2)
        return lights;
    if (lights <= 4)
        return 3;
    if (lights <= 8)
        return 4;
    if (lights <= 12)
        return 5;
    return 6;
}

// The locations come from the blend and the values pass through the data object, so both must
// belong to the program that is currently bound.
void SetFogUniforms(const Fog& fog, BlendShaderData& data, const Blend& blend) {
    float params[4], colour[4];
    FogUniformValues(fog, params, colour);
    data.SetFog(blend.FogUniformLocations(), params, colour);
}

std::int32_t AbstractCompositor::LightsPerPass(std::int32_t, std::int32_t) const {
    return 0;
}

// The default leaves the ranges untouched; a compositor that splits lights overrides this together
// with LightsPerPass.
std::int32_t AbstractCompositor::PartitionLights(std::int32_t, std::int32_t, LightRanges&) const {
    return 0;
}

// Judged by the row 0 blend alone: the target is drawn in place when that blend uses GL blending.
CompositorTargetState AbstractCompositor::TargetState(std::int32_t mode) const {
    CompositorTargetState state;
    state.drawsInPlace = table_.Find(0, mode)->UsesGLBlend() ? 1 : 0;
    return state;
}

// Splits n lights into extra passes followed by a final pass meant for about m lights, and returns
// the index of that final range, which is also the number of extra passes. With n = 10, m = 4 and
// a capacity of 3, extra is 6, the ranges are 0-2, 3-5 and 6-9, and the result is 2.
std::int32_t AbstractCompositor::PartitionByCapacity(std::int32_t n, std::int32_t m,
                                                     LightRanges& ranges) const {
    if (n <= 0) {
        // Even without lights there is one range, an empty one, so a caller looping over the
        // ranges still gets a pass.
        ranges.assign(1, LightRange{0, -1});
        return 0;
    }
    // Sized for one light a pass up front because the loop below writes by index; the surplus is
    // cut off at the end.
    ranges.assign(std::size_t(n), LightRange{});
    ranges[0] = {0, n - 1};
    const std::int32_t extra = n - m;
    if (extra <= 0) {
        ranges.resize(1);
        return 0;
    }
    // The virtual call lets each compositor supply its own capacity. The floor of 1 matters: with
    // 0, sum would never grow and the loop would not end.
    const std::int32_t capacity = std::max(LightsPerPass(LightProgramIndex(m), 2), 1);
    std::int32_t i = 0, sum = 0;
    do {
        ranges[std::size_t(i)].first = sum;
        sum += capacity;
        ranges[std::size_t(i)].last = std::min(sum - 1, extra);
        ++i;
    } while (sum < extra);
    // The extra passes end at index `extra` at most, so the final pass always has a light left.
    ranges[std::size_t(i)] = {std::max(ranges[std::size_t(i - 1)].last + 1, extra), n - 1};
    ranges.resize(std::size_t(i) + 1);
    return i;
}

// With GL blending, unit 1 is free for light textures; otherwise it is left to the base map that
// BindBlend places there.
std::uint32_t AbstractCompositor::FirstFreeUnit(std::int32_t mode) const {
    return table_.Find(1, mode)->UsesGLBlend() ? GL_TEXTURE1 : GL_TEXTURE2;
}

// The lit flag must agree with how the caller laid out the floats, since the layout alone decides
// how they are read.
void AbstractCompositor::DrawLayerVertices(RenderContext& context, bool lit, const float* vertices,
                                           std::int32_t count) {
    const VertexLayout& layout = lit ? LitLayerLayout() : UnlitLayerLayout();
    DrawVertices(context.services.StreamBuffer().get(), layout, vertices, count);
}

void PlanarCompositor::DrawFlat(RenderContext& context, ShaderManager& manager,
                                const KtMatrix44_32f& projection, const KtMatrix44_32f& eyeMatrix,
                                const float* vertices, std::int32_t count, const CompositeSizes& sizes,
                                std::int32_t mode) {
    const BlendPtr blend = table_.Find(0, mode);
    const float off[4] = {0, 0, 0, 0};
    // A false result means no lean form was bound, so the full bind has to follow. Its zeroed fog
    // parameters match the zeros FinishFlat sends.
    if (!BindLean(context, manager, *blend, projection, eyeMatrix, vertices, count, sizes, nullptr))
        BindBlend(*blend, manager, projection, eyeMatrix, sizes, FlatLayerLayout(), vertices, count, off);
    FinishFlat(context, manager, *blend, vertices, count);
}

void PlanarCompositor::DrawFlatOverwriting(RenderContext& context, ShaderManager& manager,
                                           const KtMatrix44_32f& projection, const KtMatrix44_32f& eyeMatrix,
                                           const float* vertices, std::int32_t count,
                                           const CompositeSizes& sizes, std::int32_t mode) {
    const BlendPtr blend = table_.Find(0, mode);
    const float off[4] = {0, 0, 0, 0};
    if (!BindLean(context, manager, *blend, projection, eyeMatrix, vertices, count, sizes, nullptr))
        BindBlend(*blend, manager, projection, eyeMatrix, sizes, FlatLayerLayout(), vertices, count, off);
    // The final argument makes FinishFlat replace the blend's own blending with the resting state
    // just before drawing.
    FinishFlat(context, manager, *blend, vertices, count, true);
}

bool PlanarCompositor::BindLean(RenderContext& context, ShaderManager& manager, Blend& blend,
                                const KtMatrix44_32f& projection, const KtMatrix44_32f& eyeMatrix,
                                const float* vertices, std::int32_t count, const CompositeSizes& sizes,
                                const RunLeftForBlend* run) {
    bool scaled = false;
    float scale[4];
    // The lean form is limited to mode 0 with the setting switched on and at least one vertex.
    // LeanScale comes last because it has to examine the vertices.
    if (!context.renderSettings || !context.renderSettings->leanLayerDraws || blend.Mode() != 0 ||
        count <= 0 || !LeanScale(vertices, count, scaled, scale))
        return false;
    // A null scale stands for an unscaled texel, which also keeps the unwritten array from being
    // passed on. The blend may still decline, and the counter below then stays unchanged.
    if (!blend.BindLean(manager, projection, eyeMatrix, sizes.sourceContent, sizes.sourceMap, GL_TEXTURE0,
                        scaled ? scale : nullptr, run ? &run->run : nullptr,
                        run ? run->positionScale : nullptr))
        return false;
    ++context.layersDrawnLean;
    return true;
}

// Returns false before anything is drawn when neither form can take the run, leaving the caller to
// draw the layer another way.
bool PlanarCompositor::DrawFlatWithRun(RenderContext& context, ShaderManager& manager,
                                       const KtMatrix44_32f& projection, const KtMatrix44_32f& eyeMatrix,
                                       const float* vertices, std::int32_t count, const CompositeSizes& sizes,
                                       std::int32_t mode, const RunLeftForBlend& run, bool overwrite) {
    const BlendPtr blend = table_.Find(0, mode);
    if (BindLean(context, manager, *blend, projection, eyeMatrix, vertices, count, sizes, &run)) {
        FinishFlat(context, manager, *blend, vertices, count, overwrite);
        return true;
    }
    const float off[4] = {0, 0, 0, 0};
    // Built here as BindBlend would build them, because the run has to go through BindWithRun
    // instead.
    DrawSelectors selectors = SharedDrawSelectors(FlatLayerLayout(), vertices, count);
    selectors.fog = FogSelector(off);
    if (!blend->BindWithRun(manager, projection, eyeMatrix, sizes.sourceContent, sizes.sourceMap, GL_TEXTURE0,
                            sizes.baseContent, sizes.baseMap, GL_TEXTURE1, selectors, run.run,
                            run.positionScale))
        return false;
    FinishFlat(context, manager, *blend, vertices, count, overwrite);
    return true;
}

// Expects the blend to be bound already: the uniform calls act on the program in use, and the
// overwrite state must come after the bind that applied the blend's own.
void PlanarCompositor::FinishFlat(RenderContext& context, ShaderManager& manager, Blend& blend,
                                  const float* vertices, std::int32_t count, bool overwrite) {
    // Straight to GL: the next draw of this program starts a fresh cache after Finish.
    const float off[4] = {0, 0, 0, 0};
    Gl().Uniform4fv(blend.FogUniformLocations()[0], 1, off);
    Gl().Uniform4fv(blend.FogUniformLocations()[1], 1, off);
    // Finish ends the cache that recorded the blend as applied, so the next Bind applies it again.
    if (overwrite)
        GlStateRecord::SetBlending(RestingBlending);
    DrawVertices(context.services.StreamBuffer().get(), FlatLayerLayout(), vertices, count);
    blend.Finish(manager);
}

void PlanarCompositor::DrawTriangles(RenderContext& context, ShaderManager& manager, const LightList& lights,
                                     const LightRange& range, const ShadowMapLookup* shadowMaps,
                                     const CanvasPtr& lightMap, const KtMatrix44_32f& projection,
                                     const KtMatrix44_32f& eyeMatrix, const float* vertices,
                                     std::int32_t count, const CompositeSizes& sizes, std::int32_t mode,
                                     const Fog& fog) {
    // Every light range takes the lit program: the callers split the lights by LightsPerPass of
    // that program, so on a GPU where it carries more than one light a range can hold several.
    std::int32_t index = range.IsEmpty() ? UnlitRow : LitRow;
    if (index == LitRow && context.renderSettings && context.renderSettings->litWithoutShadowMaps &&
        !RangeHasShadowMaps(lights, range, shadowMaps) && ReadsNoMapsInPlaceOfLit(mode))
        index = LitWithoutShadowMapsRow;
    // Bind, uniforms, draw and Finish all use this one blend, so the row must be settled before
    // this point.
    const BlendPtr blend = table_.Find(index, mode);
    BindBlend(*blend, manager, projection, eyeMatrix, sizes,
              blend->LightSource() ? LitLayerLayout() : UnlitLayerLayout(), vertices, count,
              FogParams(fog).data());
    const GlApi& gl = Gl();
    // The program decides the path rather than the range, so the vertex layout, the uniforms and
    // the draw agree with what was bound.
    if (blend->LightSource()) {
        // LightsPerPass reads row 1 whatever index is passed. That holds for the twin row too,
        // because ReadsNoMapsInPlaceOfLit accepts it only when both fit the same number of lights.
        const std::int32_t capacity = LightsPerPass(index, mode);
        const std::vector<TextureBinding> bindings =
            SetLightAndShadowUniforms(capacity, *blend->LightUniformLocations(), eyeMatrix, sizes.baseContent,
                                      lightMap, FirstFreeUnit(mode), lights, range, shadowMaps);
        for (const TextureBinding& binding : bindings) {
            gl.ActiveTexture(GL_TEXTURE0 + GLenum(binding.unit));
            gl.BindTexture(binding.texture->Target(), binding.texture->Id());
            SetWrap(GL_CLAMP_TO_EDGE);
        }
        // Unit 0 is made active again before the fog uniforms and the draw, so code that follows
        // does not bind onto a light's unit.
        gl.ActiveTexture(GL_TEXTURE0);
        SetFogUniforms(fog, CurrentData(manager), *blend);
        DrawLayerVertices(context, true, vertices, count);
        for (const TextureBinding& binding : bindings) {
            gl.ActiveTexture(GL_TEXTURE0 + GLenum(binding.unit));
            gl.BindTexture(binding.texture->Target(), 0);
            SetWrap(GL_CLAMP);
        }
        gl.ActiveTexture(GL_TEXTURE0);
    } else {
        SetFogUniforms(fog, CurrentData(manager), *blend);
        DrawLayerVertices(context, false, vertices, count);
    }
    blend->Finish(manager);
}

// Tells whether the shadowless row can replace the lit one for this mode. The two rows must agree
// on whether they list the mode, and an empty twin row rules the swap out.
bool PlanarCompositor::ReadsNoMapsInPlaceOfLit(std::int32_t mode) const {
    const BlendTable::Row& twins = table_.RowAt(LitWithoutShadowMapsRow);
    if (twins.empty() || twins.count(mode) != table_.RowAt(LitRow).count(mode))
        return false;
    // The twin stands in only for the lit row's own kind of program: the same blend, the same lights
    // a pass.
    const BlendPtr& lit = table_.Find(LitRow, mode);
    const BlendPtr& twin = table_.Find(LitWithoutShadowMapsRow, mode);
    const LightShaderSource* litSource = lit->LightSource().get();
    const LightShaderSource* twinSource = twin->LightSource().get();
    // Equal capacity is essential: ranges are cut for the lit program, so a twin holding fewer
    // lights could not take a full range. The cast also limits the swap to lit programs that read
    // shadow maps.
    return litSource && twinSource && dynamic_cast<const LightShadowMapShaderSource*>(litSource) &&
           lit->UsesGLBlend() == twin->UsesGLBlend() &&
           LightsThatFit(lit->Budget(), *litSource) == LightsThatFit(twin->Budget(), *twinSource);
}

// The row argument is ignored, so the split is the same for each count of final lights. A blend
// without a light source gives 0, which PartitionByCapacity raises to 1.
std::int32_t PlanarCompositor::LightsPerPass(std::int32_t, std::int32_t mode) const {
    const BlendPtr& blend = table_.Find(1, mode);
    return blend->LightSource() ? LightsThatFit(blend->Budget(), *blend->LightSource()) : 0;
}

std::int32_t PlanarCompositor::PartitionLights(std::int32_t lights, std::int32_t finalPassLights,
                                               LightRanges& ranges) const {
    return PartitionByCapacity(lights, finalPassLights, ranges);
}

void PlanarParticleCompositor::DrawTriangles(RenderContext& context, ShaderManager& manager,
                                             const LightList& lights, const LightRange& range,
                                             const ShadowMapLookup*, const CanvasPtr& lightMap,
                                             const KtMatrix44_32f& projection,
                                             const KtMatrix44_32f& eyeMatrix, const float* vertices,
                                             std::int32_t count, const CompositeSizes& sizes,
                                             std::int32_t mode, const Fog& fog) {
    // The row follows the number of lights in this range, so an empty range picks the unlit row
    // and a range of 6 picks row 4. The shadow map lookup is not used here.
    const std::int32_t index = LightProgramIndex(range.Count());
    const BlendPtr blend = table_.Find(index, mode);
    const bool lit = blend->LightSource() != nullptr;
    BindBlend(*blend, manager, projection, eyeMatrix, sizes, lit ? LitLayerLayout() : UnlitLayerLayout(),
              vertices, count, FogParams(fog).data());
    // The capacity is asked for with the same row and mode as the bound blend, so the light
    // uniforms match that program's size.
    if (lit)
        SetLightUniforms(LightsPerPass(index, mode), *blend->LightUniformLocations(), eyeMatrix,
                         sizes.baseContent, lightMap, FirstFreeUnit(mode), lights, range);
    SetFogUniforms(fog, CurrentData(manager), *blend);
    DrawLayerVertices(context, lit, vertices, count);
}

std::int32_t PlanarParticleCompositor::LightsPerPass(std::int32_t index, std::int32_t mode) const {
    // Row 0 carries no lights, so it is answered without a table lookup.
    if (index == 0)
        return 0;
    const BlendPtr& blend = table_.Find(index, mode);
    return blend->LightSource() ? LightsThatFit(blend->Budget(), *blend->LightSource()) : 0;
}

std::int32_t PlanarParticleCompositor::PartitionLights(std::int32_t lights, std::int32_t finalPassLights,
                                                       LightRanges& ranges) const {
    // Here the capacity does depend on finalPassLights, since this class's LightsPerPass honours
    // the row that LightProgramIndex picks from it.
    return PartitionByCapacity(lights, finalPassLights, ranges);
}

} // namespace oxel::glaro::lib
