/*
 * Draws a text layer's glyphs into the ping-pong's target and swaps it in as the source.
 * RenderContent takes a flat path for mode 0 or a missing camera, and a lit path for mode 1 with a
 * camera; both meet in one tail that resolves samples, takes over the composition's size and
 * swaps. The lit path hands this material to AccumulateTextLights first, so that lights beyond one
 * draw's capacity come back as a light map. RenderContent and ContentClearsTarget share one
 * multisampling test, which keeps the promise about clearing in step with the drawing.
 */
#include <compositing/BatchScreenBox.h>
#include <compositing/LightMaps.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/VertexStream.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <materials/TextLayerMaterial.h>
#include <passes/shadows/AlphaShadowMapCache.h>
#include <text/FontRenderer.h>

#include <project/ProjectSettings.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;

namespace {

// A matrix for column vectors as the column-major floats GL and the mask placement take.
std::array<float, 16> ColumnMajor(const KtMatrix44_32f& matrix) {
    // Elements run row by row, so transposing first puts the columns in sequence: the element at
    // index 3 (row 0, column 3) comes out at index 12.
    return matrix.Transposed().Elements();
}

// The projection SetOrthographicViewport writes (column-major), as a matrix for column vectors.
KtMatrix44_32f FromColumnMajor(const float columns[16]) {
    // The inverse of ColumnMajor. The parameter is a plain pointer despite its [16], so the caller
    // must supply sixteen floats.
    std::array<float, 16> elements;
    std::copy(columns, columns + 16, elements.begin());
    return KtMatrix44_32f(elements).Transposed();
}

} // namespace

// The layer is dereferenced for the base class, so it must not be null. The text box's size and
// the pixel aspect given here last until a content render replaces them.
TextLayerMaterial::TextLayerMaterial(const oxel::project::TextLayerPtr& layer_, std::int32_t globalTime,
                                     std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
                                     std::int32_t layerLength, std::int32_t blend, const MaskDataList& masks_,
                                     const oxel::project::EffectInstanceList& effects_,
                                     std::int32_t cacheResult_)
    : AbstractMaterial(TextMaterialKind, static_cast<std::int32_t>(layer_->Width()),
                       static_cast<std::int32_t>(layer_->Height()), 1.0f,
                       Point2(layer_->MinX(), layer_->MinY()), globalTime, layerTime, frame, layerFrame,
                       layerLength, blend, masks_, effects_, cacheResult_),
      layer(layer_) {}

namespace {

// The glyphs go into a multisample buffer, resolved into the target afterwards.
bool DrawsMultisampled(const RenderContext& context, const PingPong& pingPong, int downsample) {
    // Only a 16-bit float ping-pong depends on the context's support: without it, full quality (3)
    // draws single-sampled, while the other depths still multisample.
    return downsample == 3 &&
           (context.floatMultisampleSupported || pingPong.BitsPerChannel() != oxel::project::BPC_16BitFloat);
}

} // namespace

bool TextLayerMaterial::ContentClearsTarget(const CanvasPtr& sizeCanvas, const TriangleList& list,
                                            const GlaroCameraPtr& camera, const RenderContext& context,
                                            int downsample) const {
    // Mirrors RenderContent's early return and its flat branch, and must change with them: a true
    // answer where the render does not clear would leave old pixels around the glyphs.
    // Multisampled draws are excluded because their resolve may write the ink's rectangle alone.
    return context.fontRenderer && context.pingPong && sizeCanvas && (list.mode == 0 || !camera) &&
           !DrawsMultisampled(context, *context.pingPong, downsample);
}

std::int32_t TextLayerMaterial::RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                                              const GlaroCameraPtr& camera, RenderContext& context,
                                              int downsample, float scale, const LightList& lights,
                                              AlphaShadowMapCache* shadowMaps) {
    // Reset before the early return, so a render that draws nothing does not leave the previous
    // picture's box behind.
    ink.reset();
    if (!context.fontRenderer || !sizeCanvas || !list)
        return 1;
    const GlApi& gl = Gl();
    FontRenderer& fonts = *context.fontRenderer;
    ShaderManager& shaders = *context.shaderManager;
    PingPong& pingPong = *context.pingPong;
    const CanvasPtr target = pingPong.Target();
    const std::int32_t w = sizeCanvas->RequestedWidth();
    const std::int32_t h = sizeCanvas->RequestedHeight();
    const RenderSettings& settings = *context.renderSettings;

    const bool multisample = DrawsMultisampled(context, pingPong, downsample);
    KtRenderBufferPtr multisampleBuffer;
    // Sized to the target's whole texture rather than its used part.
    if (multisample)
        multisampleBuffer = context.services.MultisampleRenderBuffer(
            settings.SampleCount(), pingPong.Source()->Texture()->InternalFormat(),
            target->Texture()->Width(), target->Texture()->Height());
    const KtVertexBufferObjectPtr stream = context.services.StreamBuffer();
    const KtMatrix44_32f model =
        list->geometry.modelMatrices.empty() ? KtMatrix44_32f() : list->geometry.modelMatrices.front();
    const float factor = DownsampleFactor(downsample);

    // A flat text's samples are cleared and resolved over its glyphs' ink alone, measured before
    // they are drawn: the samples outside it are never read, and the target there stays as the
    // content stage cleared it for a multisampled text (ContentClearsTarget), transparent, as a
    // resolve of cleared samples would leave it.
    std::optional<PixelRect> resolvedInk;
    if (list->mode == 0 || !camera) {
        // Comes first because the rendered width and height read below follow from the dimensions
        // set here.
        target->SetDimensions(w, h, downsample);
        float columns[16];
        SetOrthographicViewport(std::uint32_t(w), std::uint32_t(h), std::int32_t(target->RenderedWidth()),
                                std::int32_t(target->RenderedHeight()), scale, columns);
        const KtMatrix44_32f projection = FromColumnMajor(columns);
        const std::uint32_t usedWidth = target->RenderedWidth(), usedHeight = target->RenderedHeight();
        const PixelRect used{0, 0, std::int32_t(usedWidth), std::int32_t(usedHeight)};
        // Once measured, the rectangle counts as set even if the glyphs leave no ink, so the clear
        // and the resolve stay bounded together.
        if (multisample && settings.boundedMultisampleText && GlStateRecord::FragmentsWritePlainly(false)) {
            GlyphInk measured{projection, used};
            fonts.FlatTextProgram().MeasureInk(model, layer, measured);
            resolvedInk = measured.box.Rect();
        }
        // Attached before the clear, which has to reach the samples and not the texture behind
        // them.
        if (multisample)
            pingPong.AttachMultisample(multisampleBuffer, GL_COLOR_ATTACHMENT0_EXT);
        // The rectangle cleared here is the one resolved at the end; clearing less would resolve
        // stale samples into the picture.
        if (resolvedInk) {
            const KtTexture& texture = *target->Texture();
            TakeFillState(std::int32_t(texture.Width()), std::int32_t(texture.Height()), shaders);
            ClearToTransparent(*resolvedInk);
        } else {
            pingPong.Clear(shaders);
        }
        // Set again so the glyphs draw with this viewport whatever the attach and clear left
        // behind. The projection from the first call stays valid, as the arguments are the same.
        SetOrthographicViewport(std::uint32_t(w), std::uint32_t(h), std::int32_t(usedWidth),
                                std::int32_t(usedHeight), scale, columns);
        GlyphInk glyphs{projection, used};
        const bool inkBounds = masks.IsEmpty() && effects.Count() == 0;
        fonts.FlatTextProgram().DrawText(stream, shaders, projection, model, layer,
                                         inkBounds ? &glyphs : nullptr);
        // The used size is stored with the box because its pixels mean nothing at another
        // downsample.
        if (inkBounds)
            ink = Ink{glyphs.box.Rect(), usedWidth, usedHeight};
        // With column vectors the model matrix applies first and the projection second, as for the
        // glyphs, so the masks land where the text does.
        PlaceMasks(float(target->RenderedWidth()) / factor, float(target->RenderedHeight()) / factor,
                   ColumnMajor(projection * model).data());
    } else if (list->mode == 1) {
        sizeCanvas->SetDimensions(w, h, downsample);
        const MaterialProperties none;
        const MaterialProperties& properties = list->properties ? *list->properties : none;
        // A lit draw that can take no light at all draws unlit, without passes.
        const std::int32_t capacity = fonts.LightCapacity();
        const bool accumulate =
            capacity >= 1 && properties.UsesLighting() && (settings.lights || settings.shadows);
        std::int32_t firstLight = 0;
        CanvasPtr lightMap;
        // Both ends are inclusive, so 0 to -1 is an empty range and the draw takes no lights.
        LightRange range{0, -1};
        if (accumulate) {
            // Runs before the target is attached and cleared, since the accumulation passes draw
            // into that same target; their leftovers are wiped below.
            context.services.AccumulateTextLights(*this, capacity, sizeCanvas, TriangleListVector{list},
                                                  ListRange{0, 0}, camera, context, downsample, lights,
                                                  shadowMaps, lightMap, firstLight);
            // The final draw takes the lights the map does not hold: with five lights and
            // firstLight 3, the map carries 0 to 2 and the range is 3 to 4.
            range = LightRange{firstLight, std::int32_t(lights.Count()) - 1};
        }
        target->SetDimensions(w, h, downsample);
        if (multisample)
            pingPong.AttachMultisample(multisampleBuffer, GL_COLOR_ATTACHMENT0_EXT);
        pingPong.Clear(shaders);
        gl.Viewport(0, 0, GLsizei(target->RenderedWidth()), GLsizei(target->RenderedHeight()));
        // With firstLight still 0 the draw covers all lights itself and needs no map.
        const bool usesLightMap = firstLight > 0 && lightMap;
        if (usesLightMap) {
            gl.ActiveTexture(GL_TEXTURE1);
            gl.BindTexture(lightMap->Texture()->Target(), lightMap->Texture()->Id());
            gl.ActiveTexture(GL_TEXTURE0);
        }
        const float size[2] = {float(target->RenderedWidth()), float(target->RenderedHeight())};
        fonts.DrawLitGlyphs(stream, shaders, 0, size, camera->ClipMatrix(), camera->EyeMatrixView(), model,
                            layer, lights, range, shadowMaps, properties, lightMap, GL_TEXTURE1, *context.fog,
                            settings.lights, settings.shadows);
        // Unit 1 is emptied and unit 0 made active again, so later texture binds do not land on
        // the light map's unit.
        if (usesLightMap) {
            gl.ActiveTexture(GL_TEXTURE1);
            gl.BindTexture(lightMap->Texture()->Target(), 0);
            gl.ActiveTexture(GL_TEXTURE0);
        }
        KeepLightMap(context, lightMap);
        PlaceMasks(float(target->RenderedWidth()) / factor, float(target->RenderedHeight()) / factor,
                   ColumnMajor(camera->ClipMatrix() * camera->EyeMatrixView() * model).data());
    }

    // The region must outlive the resolve call, hence the enclosing block. A lit text never has a
    // measured rectangle and resolves without one.
    if (multisample) {
        std::optional<ResolveRegionScope> region;
        if (resolvedInk)
            region.emplace(pingPong, resolvedInk);
        pingPong.ResolveMultisample(GL_COLOR_ATTACHMENT0_EXT);
    }
    // From here the picture counts as composition-sized, no longer text-box-sized. The post-filter
    // dimensions are initialised last, once the new size and pixel aspect are in place.
    width = w;
    height = h;
    target->SetDimensions(w, h, downsample);
    gl.Flush();
    pingPong.Swap();
    pixelAspect = scale;
    InitPostFilterDimensions();
    return 0;
}

// Expects a camera, a target whose dimensions are already set, and at least as many ranges as
// passes. It clears nothing itself, so preparing the target is up to the caller.
void TextLayerMaterial::DrawGlyphLightPasses(const TriangleList& list, const GlaroCameraPtr& camera,
                                             RenderContext& context, const LightList& lights,
                                             AlphaShadowMapCache* shadowMaps,
                                             const KtVertexBufferObjectPtr& stream, const LightRanges& ranges,
                                             std::int32_t passes) {
    const CanvasPtr target = context.pingPong->Target();
    Gl().Viewport(0, 0, GLsizei(target->RenderedWidth()), GLsizei(target->RenderedHeight()));
    const float size[2] = {float(target->RenderedWidth()), float(target->RenderedHeight())};
    const MaterialProperties none;
    const MaterialProperties& properties = list.properties ? *list.properties : none;
    // The list must hold a model matrix here, as at() throws on an empty one; RenderContent
    // substitutes a default matrix instead.
    const KtMatrix44_32f model = list.geometry.modelMatrices.at(0);
    const RenderSettings& settings = *context.renderSettings;
    // Each pass gets a null light map, so it draws its own range's lights and nothing accumulated
    // before. Zero passes only set the viewport.
    for (std::int32_t p = 0; p < passes; ++p)
        context.fontRenderer->DrawLitGlyphs(stream, *context.shaderManager, 2, size, camera->ClipMatrix(),
                                            camera->EyeMatrixView(), model, layer, lights,
                                            ranges.at(std::size_t(p)), shadowMaps, properties, nullptr,
                                            GL_TEXTURE1, *context.fog, settings.lights, settings.shadows);
}

} // namespace oxel::glaro::lib
