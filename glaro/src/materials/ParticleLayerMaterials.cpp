#include <compositing/CompositePicture.h>
#include <compositing/Compositor.h>
#include <core/RenderContext.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <geometry/TriangleListRoles.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <materials/ParticleLayerMaterials.h>

#include <algorithm>
#include <vector>

namespace oxel::glaro::lib {

namespace {

std::int32_t BindSprite(const AbstractMaterial& material, RenderContext& context) {
    const auto canvas = std::make_shared<Canvas>(context.dotTexture);
    canvas->SetDimensions(material.width, material.height, 3);
    context.pingPong->BindTexture(canvas);
    return 0;
}

} // namespace

DefaultParticleLayerMaterial::DefaultParticleLayerMaterial(std::int32_t blend)
    : AbstractMaterial(DefaultParticleMaterialKind, 32, 32, 1.0f, Point2(0.0f, 0.0f), 0, 0, 0, 0, 0, blend,
                       {}, {}, MaterialCacheResult) {}

std::int32_t DefaultParticleLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                                         const GlaroCameraPtr&, RenderContext& context, int,
                                                         float, const LightList&, AlphaShadowMapCache*) {
    return BindSprite(*this, context);
}

PreviewParticleLayerMaterial::PreviewParticleLayerMaterial(std::int32_t blend)
    : AbstractMaterial(PreviewParticleMaterialKind, 4, 4, 1.0f, Point2(0.0f, 0.0f), 0, 0, 0, 0, 0, blend, {},
                       {}, MaterialCacheResult) {}

std::int32_t PreviewParticleLayerMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&,
                                                         const GlaroCameraPtr&, RenderContext& context, int,
                                                         float, const LightList&, AlphaShadowMapCache*) {
    return BindSprite(*this, context);
}

std::int32_t PreviewParticleLayerMaterial::Composite(
    const CanvasPtr& target, std::shared_ptr<DepthMap>&, const TriangleListVector& lists,
    const ListRange& range, const GlaroCameraPtr& camera, RenderContext& context, int downsample, float,
    const LightList&, AlphaShadowMapCache*, const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t) {
    using namespace kcore::gl;
    const GlApi& gl = Gl();
    PingPong& pingPong = *context.pingPong;
    ShaderManager& manager = *context.shaderManager;
    const bool empty = range.last < range.first || range.first < 0;
    // An empty range has no list to choose by; the layer compositor prepares the pass then.
    const AbstractCompositor& compositor =
        !empty && std::size_t(range.first) < lists.size() && IsParticleList(*lists[std::size_t(range.first)])
            ? static_cast<const AbstractCompositor&>(*context.particleCompositor)
            : static_cast<const AbstractCompositor&>(*context.planarCompositor);
    const bool multisampled = static_cast<bool>(multisample);
    const auto width = static_cast<std::uint32_t>(std::max(target->RequestedWidth(), 0));
    const auto height = static_cast<std::uint32_t>(std::max(target->RequestedHeight(), 0));

    DrawLayerQuadIntoTarget(pingPong, geometryWord, target, width, height, downsample, manager,
                            KtShaderProgramTable::TextureRGBA, compositor, multisampled, nullptr);
    if (multisampled)
        pingPong.AttachMultisample(multisample, GL_COLOR_ATTACHMENT0_EXT);

    // Position and colour (white) per point.
    std::vector<float> points;
    if (!empty)
        for (std::int32_t i = range.first; i <= range.last && std::size_t(i) < lists.size(); ++i) {
            const TriangleList& list = *lists[std::size_t(i)];
            kcore::matl::KtPoint3_32f centre;
            if (list.geometry.coordGenerator) {
                centre = list.geometry.coordGenerator->Centroid();
            } else {
                for (const auto& p : Positions(list))
                    centre = centre + p;
                if (!Positions(list).empty())
                    centre = centre * (1.0f / float(Positions(list).size()));
            }
            points.insert(points.end(), {centre.x, centre.y, centre.z, 1.0f, 1.0f, 1.0f, 1.0f});
        }
    Canvas& drawn = *pingPong.Target();
    drawn.SetDimensions(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), downsample);
    const auto count = static_cast<GLsizei>(points.size() / 7);
    if (count > 0 && camera) {
        gl.Viewport(0, 0, static_cast<GLsizei>(drawn.RenderedWidth()),
                    static_cast<GLsizei>(drawn.RenderedHeight()));
        kcore::matl::KtMatrix44_32f clipEye = camera->ClipEyeMatrix();
        clipEye.Transpose();
        manager.UseTableProgram(KtShaderProgramTable::ColorRGBA, &clipEye[0], GL_TEXTURE0, 0.0f, 0.0f);
        {
            const ScopedPointSize pointSize(static_cast<float>(this->height));
            DrawClientVertices(ColouredShapeLayout(3), points.data(), count, GL_POINTS);
        }
        manager.Unbind();
    }
    FinishLayerQuadDraw(pingPong, geometryWord, compositor, target, multisampled, nullptr, false);
    gl.Flush();
    return 0;
}

} // namespace oxel::glaro::lib
