#include <compositing/CompositePicture.h>
#include <compositing/Compositor.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/RunForBlend.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <geometry/Subdivision.h>
#include <geometry/VertexFormat.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <records/MaterialProperties.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;

namespace {

// The subdivision limit of planar quads, in pixels.
constexpr std::int32_t kPlanarLimit = 200;

// A canvas's used area shown over a width x height rectangle.
TexturedQuad CanvasQuad(const Canvas& canvas, std::uint32_t width, std::uint32_t height) {
    return TexturedQuad{0, 0, float(width), float(height), 0, 0, canvas.MaxS(), canvas.MaxT()};
}

KtMatrix44_32f FromColumnMajor(const float m[16]) {
    std::array<float, 16> elements;
    std::copy_n(m, 16, elements.begin());
    // Column-major storage read row by row is the transpose.
    return KtMatrix44_32f(elements).Transposed();
}

GLenum TargetOf(const CanvasPtr& canvas) {
    return canvas && canvas->Texture() ? canvas->Texture()->Target() : GLenum(GL_TEXTURE_2D);
}

// Whether the ping-pong's source, a picture its run left unwritten, may take the target's place for
// a blend program's draw: a canvas of the ping-pong's own whose texture is the target's like, so
// that the draw uses the same texels of it.
bool SourceMayTakeTarget(const PingPong& pingPong) {
    if (pingPong.HasBoundSource())
        return false;
    const KtTexture& source = *pingPong.Source()->Texture();
    const KtTexture& target = *pingPong.Target()->Texture();
    return &source != &target && source.Width() == target.Width() && source.Height() == target.Height() &&
           source.InternalFormat() == target.InternalFormat() && source.Target() == target.Target();
}

} // namespace

void DrawCanvasQuad(Canvas& canvas, const TexturedQuad& quad, std::uint32_t width, std::uint32_t height,
                    int downsample, const KtShaderProgramTable& programs, int program) {
    canvas.SetDimensions(std::int32_t(width), std::int32_t(height), downsample);
    float projection[16];
    SetOrthographicViewport(width, height, std::int32_t(canvas.RenderedWidth()),
                            std::int32_t(canvas.RenderedHeight()), 1.0f, projection);
    const GlApi& gl = Gl();
    const KtShaderProgramTable::Locations& locations = programs.LocationsAt(program);
    gl.UseProgram(programs.ProgramAt(program)->Id());
    gl.UniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, projection);
    if (program != KtShaderProgramTable::Default && program != KtShaderProgramTable::ColorRGBA)
        gl.Uniform1i(locations.textureMap, 0);
    if (program == KtShaderProgramTable::FragCoord) {
        const float zero[2] = {0.0f, 0.0f};
        gl.Uniform2fv(locations.baseTextureDim, 1, zero);
    }
    {
        const ScopedSwitch texturing(canvas.Texture()->Target(), true);
        DrawTexturedQuad(quad);
    }
    gl.UseProgram(0);
}

void DrawLayerQuadIntoTarget(PingPong& pingPong, std::int32_t key, const CanvasPtr& destination,
                             std::uint32_t width, std::uint32_t height, int downsample,
                             ShaderManager& manager, int tableProgram, const AbstractCompositor& compositor,
                             bool skipCopy, const KtTexturePtr& extraTexture) {
    const GlApi& gl = Gl();
    const bool inPlace = compositor.TargetState(key).drawsInPlace != 0;
    const GLenum destinationTarget = TargetOf(destination);
    if (!inPlace) {
        if (!skipCopy) {
            // The blend program reads the destination on unit 1 and writes the whole combination, so
            // the target starts as a copy of the destination.
            pingPong.Clear(manager);
            gl.ActiveTexture(GL_TEXTURE0);
            destination->BindTexture();
            manager.ReleaseProgram();
            DrawCanvasQuad(*pingPong.Target(), CanvasQuad(*destination, width, height), width, height,
                           downsample, *manager.ProgramTable(), tableProgram);
            gl.BindTexture(destinationTarget, 0);
            pingPong.Source()->BindTexture();
        }
        gl.ActiveTexture(GL_TEXTURE1);
        gl.Enable(destinationTarget);
        destination->BindTexture();
    } else {
        if (pingPong.Target()->Texture() == destination->Texture())
            *pingPong.Target() = *destination;
        else
            pingPong.AttachTarget(destination);
        gl.ActiveTexture(GL_TEXTURE0);
    }
    if (extraTexture) {
        gl.ActiveTexture(inPlace ? GL_TEXTURE1 : GL_TEXTURE2);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.BindTexture(extraTexture->Target(), extraTexture->Id());
        gl.ActiveTexture(GL_TEXTURE0);
    }
}

void FinishLayerQuadDraw(PingPong& pingPong, std::int32_t key, const AbstractCompositor& compositor,
                         const CanvasPtr& destination, bool resolveMultisample,
                         const KtTexturePtr& extraTexture, bool keepBoundSource) {
    const GlApi& gl = Gl();
    if (resolveMultisample)
        pingPong.ResolveMultisample(GL_COLOR_ATTACHMENT0_EXT);
    if (!keepBoundSource && pingPong.HasBoundSource()) {
        // The source lives on unit 0; the opening half leaves unit 1 active for a blend program, and
        // with nothing drawn no compositor has gone back to unit 0 since.
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(TargetOf(pingPong.Source()), 0);
        pingPong.ReleaseBoundSource();
        pingPong.CanvasA()->BindTexture();
    }
    const bool inPlace = compositor.TargetState(key).drawsInPlace != 0;
    if (!inPlace) {
        const GLenum target = TargetOf(destination);
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(target, 0);
        gl.Disable(target);
        gl.ActiveTexture(GL_TEXTURE0);
    }
    if (extraTexture) {
        gl.ActiveTexture(inPlace ? GL_TEXTURE1 : GL_TEXTURE2);
        gl.BindTexture(extraTexture->Target(), 0);
        gl.ActiveTexture(GL_TEXTURE0);
    }
}

void DrawFlatRun(const CanvasPtr& destination, std::int32_t key, RenderContext& context, int downsample,
                 float projectionAspect, float drawAspect, const KtRenderBufferPtr& multisample,
                 std::size_t reserve, const FlatVertexEmitter& emitVertices) {
    const PingPongPtr pingPong = context.pingPong;
    AbstractCompositor& compositor = *context.planarCompositor;
    ShaderManager& manager = *context.shaderManager;
    const std::uint32_t width = std::uint32_t(std::max(destination->RequestedWidth(), 0));
    const std::uint32_t height = std::uint32_t(std::max(destination->RequestedHeight(), 0));
    const bool multisampled = static_cast<bool>(multisample);
    const bool inPlace = compositor.TargetState(key).drawsInPlace != 0;
    // Over transparent black the normal blend gives the source itself: written without blending, the
    // rasteriser need not read the target back.
    const bool overwrite = context.renderSettings->firstLayerUnblended && inPlace && !multisampled &&
                           key == 0 && context.clearedTarget &&
                           context.clearedTarget == destination->Texture().get();
    context.clearedTarget = nullptr;
    // A run the layer's effects left undrawn goes into this draw where the draw reads its picture texel
    // for texel (filter 0, below), multisampled or not: the program runs once a pixel, whose samples
    // all take its one texel.
    const RunLeftForBlend* run = RunLeftInto(*pingPong->Source()->Texture());
    // The composite reads the run's input itself: one left undrawn from its planes is drawn first.
    if (run && run->planes)
        run->planes->Draw();
    // A blend program draws into the ping-pong's target, filled with the destination first unless a
    // multisample buffer takes the draw. Where that target is the run's input, the picture's texture,
    // which the run left unwritten, takes the fill and the draw in its place if it is the target's
    // like; the picture's sizes stay the draw's. Else the run keeps its pass.
    std::optional<Canvas> picture;
    if (run && !inPlace && !multisampled && run->input == pingPong->Target()->Texture()) {
        if (SourceMayTakeTarget(*pingPong)) {
            picture = *pingPong->Source();
            pingPong->Swap();
        } else {
            DrawRunLeftForBlend();
            run = nullptr;
        }
    }

    DrawLayerQuadIntoTarget(*pingPong, key, destination, width, height, downsample, manager,
                            KtShaderProgramTable::TextureRGBA, compositor, multisampled, nullptr);
    if (multisampled)
        pingPong->AttachMultisample(multisample, GL_COLOR_ATTACHMENT0_EXT);
    // The run drawn after all, into its picture, which is the source again; a picture that took the
    // target's place gives it back, as the picture it was, and the target is filled once more.
    const auto drawRun = [&] {
        if (picture) {
            pingPong->Swap();
            *pingPong->Source() = *picture;
            DrawRunLeftForBlend();
            DrawLayerQuadIntoTarget(*pingPong, key, destination, width, height, downsample, manager,
                                    KtShaderProgramTable::TextureRGBA, compositor, false, nullptr);
        } else {
            DrawRunLeftForBlend();
        }
        run = nullptr;
    };

    const Canvas& drawn = *pingPong->Target();
    // A blend program reads the destination itself, so its sizes describe the destination.
    const Canvas& base = inPlace ? drawn : *destination;
    const Canvas& source = picture ? *picture : *pingPong->Source();
    const float targetSize[2] = {float(base.RenderedWidth()), float(base.RenderedHeight())};
    const float targetTextureSize[2] = {float(base.Texture()->Width()), float(base.Texture()->Height())};
    const float sourceSize[2] = {float(source.RenderedWidth()), float(source.RenderedHeight())};
    const float sourceTextureSize[2] = {float(source.Texture()->Width()), float(source.Texture()->Height())};

    std::vector<float> vertices;
    vertices.reserve(reserve);
    float projection[16];
    SetOrthographicViewport(width, height, std::int32_t(drawn.RenderedWidth()),
                            std::int32_t(drawn.RenderedHeight()), projectionAspect, projection);
    const int count = emitVertices(projection, drawn.RenderedWidth(), drawn.RenderedHeight(), source.MaxS(),
                                   source.MaxT(), vertices);
    // A stage after a bilinear fetch is not the stage before it: a resampled picture needs the run drawn.
    if (run && (count == 0 || SharedDrawSelectors(FlatLayerLayout(), vertices.data(), count).filter != 0))
        drawRun();
    const GlApi& gl = Gl();
    bool composited = count == 0;
    if (run) {
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(run->input->Target(), run->input->Id());
        composited =
            DrawThroughCompositor(*pingPong->Target(), context, manager, vertices.data(), count, width,
                                  height, targetSize, targetTextureSize, sourceSize, sourceTextureSize,
                                  downsample, drawAspect, compositor, key, overwrite, run);
        gl.ActiveTexture(GL_TEXTURE0);
        pingPong->Source()->BindTexture();
        if (composited)
            TakeRunLeftForBlend(context.effectCensus);
        else
            drawRun();
    }
    if (!composited)
        DrawThroughCompositor(*pingPong->Target(), context, manager, vertices.data(), count, width, height,
                              targetSize, targetTextureSize, sourceSize, sourceTextureSize, downsample,
                              drawAspect, compositor, key, overwrite);
    if (overwrite && count > 0)
        ++context.layersDrawnUnblended;
    FinishLayerQuadDraw(*pingPong, key, compositor, destination, multisampled, nullptr, false);
}

void CompositePictureQuad(const CanvasPtr& destination, const std::optional<PictureQuad>& quad,
                          const TextureEnvModePtr& textureEnv, std::int32_t key, RenderContext& context,
                          int downsample, float scale, const KtRenderBufferPtr& multisample) {
    const std::int32_t width = std::max(destination->RequestedWidth(), 0);
    const std::int32_t height = std::max(destination->RequestedHeight(), 0);
    float quadWidth = float(width), quadHeight = float(height);
    KtMatrix44_32f model;
    if (quad) {
        quadWidth = quad->width;
        quadHeight = quad->height;
        model = KtMatrix44_32f::Translation(-quad->offsetX, -quad->offsetY, 0.0f);
    }
    const std::vector<KtPoint3_32f> corners{KtPoint3_32f(0, 0, 0), KtPoint3_32f(quadWidth, 0, 0),
                                            KtPoint3_32f(0, quadHeight, 0),
                                            KtPoint3_32f(quadWidth, quadHeight, 0)};
    const LayerGeometry geometry = BuildLayerGeometry(0, corners, KtMatrix44_32f(), {model}, 0.0f);
    // The quad's own picture is the destination's size: its pixels are the destination's.
    const TriangleList list(TriangleList::LayerKind, geometry, 0, textureEnv, nullptr, kcore::KtID(),
                            std::make_shared<MaterialProperties>(), false, true, false, 0, 0, false, nullptr,
                            {});
    const bool wholeQuads = context.renderSettings->wholeFlatQuads;
    DrawFlatRun(destination, key, context, downsample, 1.0f, scale, multisample, 66,
                [&](const float projection[16], std::uint32_t usedWidth, std::uint32_t usedHeight, float maxS,
                    float maxT, std::vector<float>& out) {
                    return EmitPlanarTriangles(list, projection, usedWidth, usedHeight, float(width),
                                               float(height), textureEnv, maxS, maxT, out, wholeQuads);
                });
}

bool MatricesApproxEqual(const KtMatrix44_32f& a, const KtMatrix44_32f& b) {
    for (int i = 0; i < 16; ++i) {
        const float x = a[i], y = b[i];
        if (std::fabs(x - y) > 1e-5f * std::max(std::fabs(x) + 1.0f, std::fabs(y) + 1.0f))
            return false;
    }
    return true;
}

bool IsTransformed(const TriangleList& list, float postWidth, float postHeight, float canvasWidth,
                   float canvasHeight) {
    const TextureCoordGenerator* generator = list.geometry.coordGenerator.get();
    if (!generator || list.geometry.modelMatrices.empty())
        return true;
    const KtMatrix44_32f placement = KtMatrix44_32f::Translation(canvasWidth / 2, canvasHeight / 2, 0.0f) *
                                     KtMatrix44_32f::Translation(-postWidth / 2, -postHeight / 2, 0.0f);
    const bool onPixelGrid = std::floor((canvasWidth - postWidth) / 2) == (canvasWidth - postWidth) / 2 &&
                             std::floor((canvasHeight - postHeight) / 2) == (canvasHeight - postHeight) / 2;
    return !(onPixelGrid && generator->Width() == postWidth && generator->Height() == postHeight &&
             MatricesApproxEqual(placement, list.geometry.modelMatrices.front()));
}

int EmitPlanarTriangles(const TriangleList& list, const float projection[16], std::uint32_t width,
                        std::uint32_t height, float postWidth, float postHeight,
                        const TextureEnvModePtr& textureEnv, float maxS, float maxT, std::vector<float>& out,
                        bool wholeUntransformedQuads) {
    const LayerGeometry& geometry = list.geometry;
    const std::size_t n = geometry.corners.size();
    if (n < 3)
        return 0;
    VertexFormat format(kPlanarLimit, list.kind, false, true, nullptr, textureEnv, nullptr, false, false);
    // The flat layout always carries the function, filter and tint.
    format.hasTexEnv = true;
    const bool transformed = IsTransformed(list, postWidth, postHeight, float(width), float(height));
    format.texFuncFilter[1] = transformed ? 1.0f : 0.0f;

    std::vector<KtPoint2_32f> texCoords(n);
    for (std::size_t i = 0; i < n; ++i)
        texCoords[i] = i < geometry.texCoords.size() ? geometry.texCoords[i] : KtPoint2_32f(0, 0);
    KtMatrix44_32f clipMatrix;
    for (int i = 0; i < 16; ++i)
        clipMatrix[i] = projection[i];
    const std::array<VertexFormat::Color, 3> noColours{};
    // The projection is orthographic, so the pieces of a split triangle carry the very plane its
    // own vertices give; only a quad that is no parallelogram (its last corner off the plane of the
    // first three, whose coordinates the pieces take) draws differently split. A rectangle at its
    // own pixels is one, and drawn whole it spares the rasteriser the pieces' set-up.
    const bool whole = wholeUntransformedQuads && !transformed && n == 4;
    const EdgeSplitDecision keepWhole = [](const VertexFormat&, const KtMatrix44_32f&, std::uint32_t,
                                           std::uint32_t, const ViewFrustum*,
                                           const std::array<KtPoint3_32f, 3>&) {
        return EdgeSplits{false, false, false};
    };
    int emitted = 0;
    for (std::size_t i = 0; i + 2 < n; ++i)
        emitted += EmitSubdividedTriangle(
            format, 0, clipMatrix, width, height, nullptr,
            {geometry.corners[i], geometry.corners[i + 1], geometry.corners[i + 2]},
            {texCoords[i], texCoords[i + 1], texCoords[i + 2]}, noColours, maxS, maxT,
            geometry.coordGenerator.get(), out, whole ? keepWhole : EdgeSplitDecision(DecideEdgeSplits));
    return emitted;
}

bool DrawThroughCompositor(Canvas& target, RenderContext& context, ShaderManager& manager,
                           const float* vertices, std::int32_t count, std::uint32_t width,
                           std::uint32_t height, const float targetSize[2], const float targetTextureSize[2],
                           const float sourceSize[2], const float sourceTextureSize[2], int downsample,
                           float scale, AbstractCompositor& compositor, std::int32_t key, bool overwrite,
                           const RunLeftForBlend* run) {
    target.SetDimensions(std::int32_t(width), std::int32_t(height), downsample);
    float projection[16];
    SetOrthographicViewport(width, height, std::int32_t(target.RenderedWidth()),
                            std::int32_t(target.RenderedHeight()), scale, projection);
    CompositeSizes sizes;
    std::copy_n(sourceSize, 2, sizes.sourceContent);
    std::copy_n(sourceTextureSize, 2, sizes.sourceMap);
    std::copy_n(targetSize, 2, sizes.baseContent);
    std::copy_n(targetTextureSize, 2, sizes.baseMap);
    const ScopedSwitch texturing(target.Texture()->Target(), true);
    if (run)
        return context.planarCompositor->DrawFlatWithRun(context, manager, FromColumnMajor(projection),
                                                         KtMatrix44_32f(), vertices, count, sizes, key, *run,
                                                         overwrite);
    if (overwrite && &compositor == context.planarCompositor.get())
        context.planarCompositor->DrawFlatOverwriting(context, manager, FromColumnMajor(projection),
                                                      KtMatrix44_32f(), vertices, count, sizes, key);
    else
        compositor.DrawFlat(context, manager, FromColumnMajor(projection), KtMatrix44_32f(), vertices, count,
                            sizes, key);
    return true;
}

} // namespace oxel::glaro::lib
