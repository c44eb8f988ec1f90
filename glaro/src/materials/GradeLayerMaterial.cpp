#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <materials/GradeLayerMaterial.h>

#include <array>
#include <cmath>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;

namespace {

// A column-major GL matrix as the engine's row-major one.
KtMatrix44_32f FromColumnMajor(const float m[16]) {
    std::array<float, 16> elements{};
    for (int i = 0; i < 16; ++i)
        elements[std::size_t(i)] = m[i];
    return KtMatrix44_32f(elements).Transposed();
}

} // namespace

GradeLayerMaterial::GradeLayerMaterial(const oxel::project::GradeLayerPtr& layer_, std::int32_t globalTime,
                                       std::int32_t layerTime, std::int32_t frame, std::int32_t layerFrame,
                                       std::int32_t layerLength, std::int32_t blend,
                                       const MaskDataList& masks_,
                                       const oxel::project::EffectInstanceList& effects_,
                                       std::int32_t cacheResult_)
    : AbstractMaterial(GradeMaterialKind, layer_->Width(), layer_->Height(), 1.0f, Point2(0.0f, 0.0f),
                       globalTime, layerTime, frame, layerFrame, layerLength, blend, masks_, effects_,
                       cacheResult_),
      layer(layer_) {}

bool GradeLayerMaterial::RenderMasks(RenderContext&, int) {
    return false;
}

bool GradeLayerMaterial::ContentClearsTarget(const CanvasPtr&, const TriangleList&, const GlaroCameraPtr&,
                                             const RenderContext&, int) const {
    return ReadsThePictureInPlace();
}

bool GradeLayerMaterial::ReadsThePictureInPlace() const {
    return effects.Count() == 0 && masks.IsEmpty() && cacheResult != MaterialCacheResult;
}

std::int32_t GradeLayerMaterial::RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                                               const GlaroCameraPtr& camera, RenderContext& context,
                                               int downsample, float scale, const LightList&,
                                               AlphaShadowMapCache*) {
    const GlApi& gl = Gl();
    PingPong& pingPong = *context.pingPong;
    ShaderManager& shaders = *context.shaderManager;
    const Canvas& backdrop = *sizeCanvas;
    const std::int32_t w = backdrop.RequestedWidth(), h = backdrop.RequestedHeight();
    const std::uint32_t uw = std::uint32_t(std::max(w, 0)), uh = std::uint32_t(std::max(h, 0));
    const CanvasPtr target = pingPong.Target();

    const bool flat = list->mode == 0 || !camera;
    if (flat || list->mode == 1) {
        target->SetDimensions(w, h, downsample);
        KtMatrix44_32f placement;
        if (flat) {
            float projection[16];
            SetOrthographicViewport(uw, uh, std::int32_t(target->RenderedWidth()),
                                    std::int32_t(target->RenderedHeight()), scale, projection);
            placement = FromColumnMajor(projection);
        } else {
            placement = camera->ClipMatrix() * camera->EyeMatrixView();
        }
        if (!list->geometry.modelMatrices.empty())
            placement = placement * list->geometry.modelMatrices.front();
        const float factor = DownsampleFactor(downsample);
        const KtMatrix44_32f columns = placement.Transposed();
        PlaceMasks(float(std::uint32_t(float(target->RenderedWidth()) / factor)),
                   float(std::uint32_t(float(target->RenderedHeight()) / factor)), columns.Data());
    }

    width = w;
    height = h;
    pixelAspect = scale;
    InitPostFilterDimensions();
    if (ReadsThePictureInPlace()) {
        // Nothing grades the picture beneath: the blend reads it where it is, as the bound source,
        // and writes the ping-pong's target, which does not hold it. The masks stay out: they are
        // drawn over the ping-pong's own source. The swap the copy would have made still happens, so
        // the canvases hold the textures they would hold (kept solids are keyed by their size).
        // Render left both canvases to this stage where it may: only the one the blend writes is
        // read, and the one swapped aside is cleared or drawn over before anything reads it.
        const bool clearsTarget = pingPong.ContentMayStandInForClear();
        target->SetDimensions(w, h, downsample);
        pingPong.Swap();
        if (clearsTarget)
            pingPong.Clear(shaders);
        pingPong.Target()->SetDimensions(w, h, downsample);
        pingPong.BindTexture(sizeCanvas);
        return 0;
    }

    float projection[16];
    SetOrthographicViewport(uw, uh, std::int32_t(target->RenderedWidth()),
                            std::int32_t(target->RenderedHeight()), 1.0f, projection);
    const CanvasPtr source = pingPong.Source();
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(source->Texture()->Target(), 0);
    backdrop.BindTexture();
    const float fw = float(w), fh = float(h), s = backdrop.MaxS(), t = backdrop.MaxT();
    const TexturedQuad quad{0, 0, fw, fh, 0, 0, s, t};
    shaders.UseTableProgram(KtShaderProgramTable::TextureRGBA, projection, GL_TEXTURE0, 0, 0);
    DrawTexturedQuad(quad);
    shaders.Unbind(KtShaderProgramTable::TextureRGBA);
    gl.BindTexture(backdrop.Texture()->Target(), 0);
    source->BindTexture();

    source->SetDimensions(w, h, downsample);
    target->SetDimensions(w, h, downsample);
    gl.Flush();
    pingPong.Swap();
    return 0;
}

} // namespace oxel::glaro::lib
