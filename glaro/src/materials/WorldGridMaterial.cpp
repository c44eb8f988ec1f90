#include <compositing/CompositePicture.h>
#include <compositing/Compositor.h>
#include <core/RenderContext.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <geometry/TriangleListRoles.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <materials/WorldGrid.h>
#include <materials/WorldGridMaterial.h>

#include <algorithm>
#include <cmath>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using namespace kcore::gl;

namespace {

constexpr float kQuarterTurn = 1.5707964f;

void AppendVertex(std::vector<float>& out, const KtPoint3_32f& p, const kcore::matl::KtPoint2_32f& t,
                  const KtVector3_32f& n) {
    out.insert(out.end(), {p.x, p.y, p.z, t.x, t.y, n.x, n.y, n.z});
}

} // namespace

WorldGridMaterial::WorldGridMaterial(float width_, float height_, std::int32_t gridKind_)
    : AbstractMaterial(WorldGridMaterialKind, static_cast<std::int32_t>(width_),
                       static_cast<std::int32_t>(height_), 1.0f, Point2(0.0f, 0.0f), 0, 0, 0, 0, 0, 0, {}, {},
                       MaterialCacheNone),
      gridKind(gridKind_) {}

std::int32_t WorldGridMaterial::RenderContent(const CanvasPtr&, const TriangleListPtr&, const GlaroCameraPtr&,
                                              RenderContext&, int, float, const LightList&,
                                              AlphaShadowMapCache*) {
    return 0;
}

bool WorldGridMaterial::RenderMasks(RenderContext&, int) {
    return false;
}

KtMatrix44_32f WorldGridMaterial::AxisOrientation(const KtPoint3_32f& cameraPosition) const {
    const KtMatrix44_32f centre =
        KtMatrix44_32f::Translation(-static_cast<float>(width) / 2, -static_cast<float>(height) / 2, 0.0f);
    KtVector3_32f d(cameraPosition.x, 0.0f, cameraPosition.z);
    if (d.IsTiny())
        d = KtVector3_32f(0, 0, 1);
    else
        d = d * (1.0f / d.Length());
    KtMatrix44_32f toCamera;
    RotationBetween(toCamera, KtPoint3_32f(), d, KtVector3_32f(0, 0, 1));
    KtMatrix44_32f r;
    if (gridKind == AxisX) {
        r = AxisAngleRotation(KtPoint3_32f(), KtVector3_32f(0, 0, 1), kQuarterTurn);
    } else if (gridKind == AxisZ) {
        r = AxisAngleRotation(KtPoint3_32f(), KtVector3_32f(0, 0, 1), kQuarterTurn);
        r *= AxisAngleRotation(KtPoint3_32f(), KtVector3_32f(1, 0, 0), kQuarterTurn);
    }
    if (toCamera.Determinant() != 0.0f)
        r *= toCamera.Inverted();
    return r * centre;
}

bool WorldGridMaterial::DrawsFrom(const KtPoint3_32f& p) const {
    const auto near = [](float distance) { return std::fabs(distance) < 0.1f; };
    switch (gridKind) {
    case GroundPlane:
        return !near(p.y);
    case AxisX:
        return near(p.z);
    case AxisZ:
        return near(p.x);
    default:
        return true;
    }
}

std::vector<float> WorldGridMaterial::Vertices(const TriangleListVector& lists, const ListRange& range,
                                               const KtPoint3_32f& cameraPosition) const {
    std::vector<float> out;
    for (std::int32_t i = std::max(range.first, 0); i <= range.last && i < std::int32_t(lists.size()); ++i) {
        const TriangleList& list = *lists[std::size_t(i)];
        const auto& p = Positions(list);
        const auto& t = list.geometry.texCoords;
        const KtVector3_32f normal =
            list.geometry.coordGenerator ? list.geometry.coordGenerator->Normal() : KtVector3_32f(0, 0, 1);
        for (std::size_t k = 0; k + 2 < p.size() && k + 2 < t.size(); ++k)
            for (std::size_t v = k; v < k + 3; ++v)
                AppendVertex(out, p[v], t[v], normal);
    }
    if (gridKind >= AxisX) {
        const KtMatrix44_32f r = AxisOrientation(cameraPosition);
        for (std::size_t v = 0; v + 8 <= out.size(); v += 8) {
            const KtPoint3_32f turned =
                kcore::matl::TransformPoint3(r, KtPoint3_32f(out[v], out[v + 1], out[v + 2]));
            out[v] = turned.x;
            out[v + 1] = turned.y;
            out[v + 2] = turned.z;
        }
    }
    return out;
}

std::int32_t WorldGridMaterial::Composite(const CanvasPtr& target, std::shared_ptr<DepthMap>&,
                                          const TriangleListVector& lists, const ListRange& range,
                                          const GlaroCameraPtr& camera, RenderContext& context,
                                          int downsample, float, const LightList&, AlphaShadowMapCache*,
                                          const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t) {
    const GlApi& gl = Gl();
    PingPong& pingPong = *context.pingPong;
    ShaderManager& manager = *context.shaderManager;
    const AbstractCompositor& compositor = *context.planarCompositor;
    const bool multisampled = static_cast<bool>(multisample);
    const auto width = static_cast<std::uint32_t>(std::max(target->RequestedWidth(), 0));
    const auto height = static_cast<std::uint32_t>(std::max(target->RequestedHeight(), 0));

    DrawLayerQuadIntoTarget(pingPong, geometryWord, target, width, height, downsample, manager,
                            KtShaderProgramTable::TextureRGBA, compositor, multisampled, nullptr);
    if (multisampled)
        pingPong.AttachMultisample(multisample, GL_COLOR_ATTACHMENT0_EXT);

    const KtPoint3_32f eye = camera ? camera->Position() : KtPoint3_32f();
    const std::vector<float> vertices = camera ? Vertices(lists, range, eye) : std::vector<float>{};
    const auto count = static_cast<GLsizei>(vertices.size() / 8);
    Canvas& drawn = *pingPong.Target();
    drawn.SetDimensions(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), downsample);
    gl.Viewport(0, 0, static_cast<GLsizei>(drawn.RenderedWidth()),
                static_cast<GLsizei>(drawn.RenderedHeight()));

    if (count > 0 && DrawsFrom(eye)) {
        const WorldGrid& grid = *context.worldGrid;
        const int index = grid.ProgramOfKind(gridKind);
        const GridUniforms& u = grid.uniforms[static_cast<std::size_t>(index)];
        manager.UseProgram(grid.programs[static_cast<std::size_t>(index)]);
        KtMatrix44_32f clipEye = camera->ClipEyeMatrix();
        clipEye.Transpose();
        gl.UniformMatrix4fv(u.clipEyeMatrix, 1, GL_FALSE, &clipEye[0]);
        gl.Uniform3f(u.cameraPos, eye.x, eye.y, eye.z);
        if (index == 0) {
            static const float normals[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
            static const float horizontal[3][3] = {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}};
            static const float vertical[3][3] = {{0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
            const std::size_t k = static_cast<std::size_t>(gridKind);
            gl.Uniform1f(u.useDistAtten, 1.0f);
            gl.Uniform3fv(u.planeNormal, 1, normals[k]);
            gl.Uniform1f(u.majorGridSize, grid.extent / grid.majorSpacing);
            gl.Uniform1f(u.minorGridSize, grid.extent / grid.minorSpacing);
            gl.Uniform3fv(u.horizLineColor, 1, horizontal[k]);
            gl.Uniform3fv(u.vertLineColor, 1, vertical[k]);
        } else {
            static const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            gl.Uniform1f(u.useDistAtten, 0.0f);
            gl.Uniform3f(u.planeNormal, 0.0f, 1.0f, 0.0f);
            gl.Uniform3fv(u.lineColor, 1, colours[gridKind - AxisX]);
        }
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        const ScopedBlend over(GlBlend::Of(GL_ONE, GL_ONE_MINUS_SRC_ALPHA));
        // Position, texture coordinate and normal.
        static const VertexLayout gridLayout{8, {{0, 3, 0}, {8, 2, 3}, {2, 3, 5}}, false};
        DrawClientVertices(gridLayout, vertices.data(), count, GL_TRIANGLES);
        manager.Unbind();
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    }

    FinishLayerQuadDraw(pingPong, geometryWord, compositor, target, multisampled, nullptr, false);
    gl.Flush();
    return 0;
}

} // namespace oxel::glaro::lib
