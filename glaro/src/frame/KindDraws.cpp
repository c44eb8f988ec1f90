/*
 * Composites the three kinds of layer that need a draw of their own. A grade hands its whole blend
 * to the renderer's grade compositor and afterwards only puts the ping-pong's bindings back.
 * Particles and the world grid share one sequence: DrawLayerQuadIntoTarget starts the pass, a
 * multisample buffer is attached if given, vertices built in client memory are drawn through the
 * camera, and FinishLayerQuadDraw closes the pass. Start and finish get the same compositor and
 * geometry word, and both run even when nothing is drawn between them.
 */
#include <compositing/CompositePicture.h>
#include <compositing/Compositor.h>
#include <core/PingPong.h>
#include <core/RenderContext.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <frame/GradeCompositor.h>
#include <frame/KindDraws.h>
#include <geometry/TriangleListRoles.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <materials/WorldGrid.h>

#include <algorithm>
#include <vector>

namespace oxel::glaro::lib {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using namespace kcore::gl;

std::int32_t GradeDraws::Composite(const CanvasPtr& picture, std::shared_ptr<DepthMap>&,
                                   const TriangleListVector& lists, const ListRange& range,
                                   const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                                   float scale, const LightList&, AlphaShadowMapCache*,
                                   const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t) {
    // Only the list at range.first is used, so a range of 2 to 5 grades with list 2 alone. The
    // sign is tested before the cast, since -1 as a size_t would be a huge index.
    if (!picture || range.first < 0 || std::size_t(range.first) >= lists.size() ||
        !lists[std::size_t(range.first)])
        return 1;
    // The geometry word serves as the blend key here.
    context.gradeCompositor->Composite(picture, grade.masks, *lists[std::size_t(range.first)],
                                       grade.geometryWord, camera, context, downsample, scale, multisample);
    PingPong& pingPong = *context.pingPong;
    if (pingPong.HasBoundSource() && pingPong.Source() == picture) {
        // The picture beneath was the source for the blend alone.
        Gl().ActiveTexture(GL_TEXTURE0);
        // Source() is still the picture at this point, so it is unbound before the release. GL
        // binds on the active texture unit, and the blend also uses units 1 and 2, hence the
        // switch to unit 0 first.
        pingPong.Source()->UnbindTexture();
        pingPong.ReleaseBoundSource();
        pingPong.CanvasA()->BindTexture();
    }
    return 0;
}

std::int32_t ParticlePointDraws::Composite(const CanvasPtr& target, std::shared_ptr<DepthMap>&,
                                           const TriangleListVector& lists, const ListRange& range,
                                           const GlaroCameraPtr& camera, RenderContext& context,
                                           int downsample, float, const LightList&, AlphaShadowMapCache*,
                                           const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t) {
    const GlApi& gl = Gl();
    PingPong& pingPong = *context.pingPong;
    ShaderManager& manager = *context.shaderManager;
    // Checked first in the choice below, so a negative index never reaches the lists. A range
    // starting past the last list does not count as empty: the size check gives it the planar
    // compositor and the loop adds no points.
    const bool empty = range.last < range.first || range.first < 0;
    // An empty range has no list to choose by; the layer compositor prepares the pass then.
    const AbstractCompositor& compositor =
        !empty && std::size_t(range.first) < lists.size() && IsParticleList(*lists[std::size_t(range.first)])
            ? static_cast<const AbstractCompositor&>(*context.particleCompositor)
            : static_cast<const AbstractCompositor&>(*context.planarCompositor);
    const bool multisampled = static_cast<bool>(multisample);
    // A negative size becomes 0 before the cast; -1 would turn into 4294967295.
    const auto width = static_cast<std::uint32_t>(std::max(target->RequestedWidth(), 0));
    const auto height = static_cast<std::uint32_t>(std::max(target->RequestedHeight(), 0));

    DrawLayerQuadIntoTarget(pingPong, material.geometryWord, target, width, height, downsample, manager,
                            KtShaderProgramTable::TextureRGBA, compositor, multisampled, nullptr);
    if (multisampled)
        pingPong.AttachMultisample(multisample, GL_COLOR_ATTACHMENT0_EXT);

    // Position and colour (white) per point.
    std::vector<float> points;
    // Stops at the last list even when the range goes further: with three lists, a range of 1 to 9
    // gives points for lists 1 and 2. The lists visited must not be null.
    if (!empty)
        for (std::int32_t i = range.first; i <= range.last && std::size_t(i) < lists.size(); ++i) {
            const TriangleList& list = *lists[std::size_t(i)];
            kcore::matl::KtPoint3_32f centre;
            if (list.geometry.coordGenerator) {
                centre = list.geometry.coordGenerator->Centroid();
            } else {
                // Mean of the positions: (0,0,0), (2,0,0), (2,2,0) and (0,2,0) add up to (4,4,0),
                // and times 1/4 that is (1,1,0). Without positions the scaling is skipped, which
                // avoids a division by zero.
                for (const auto& p : Positions(list))
                    centre = centre + p;
                if (!Positions(list).empty())
                    centre = centre * (1.0f / float(Positions(list).size()));
            }
            points.insert(points.end(), {centre.x, centre.y, centre.z, 1.0f, 1.0f, 1.0f, 1.0f});
        }
    Canvas& drawn = *pingPong.Target();
    drawn.SetDimensions(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), downsample);
    // Seven floats a point, three of position and four of colour, so 21 floats make 3 points.
    const auto count = static_cast<GLsizei>(points.size() / 7);
    if (count > 0 && camera) {
        gl.Viewport(0, 0, static_cast<GLsizei>(drawn.RenderedWidth()),
                    static_cast<GLsizei>(drawn.RenderedHeight()));
        kcore::matl::KtMatrix44_32f clipEye = camera->ClipEyeMatrix();
        clipEye.Transpose();
        manager.UseTableProgram(KtShaderProgramTable::ColorRGBA, &clipEye[0], GL_TEXTURE0, 0.0f, 0.0f);
        {
            const ScopedPointSize pointSize(static_cast<float>(material.height));
            DrawClientVertices(ColouredShapeLayout(3), points.data(), count, GL_POINTS);
        }
        manager.Unbind();
    }
    FinishLayerQuadDraw(pingPong, material.geometryWord, compositor, target, multisampled, nullptr, false);
    gl.Flush();
    return 0;
}

std::int32_t WorldGridDraws::Composite(const CanvasPtr& target, std::shared_ptr<DepthMap>&,
                                       const TriangleListVector& lists, const ListRange& range,
                                       const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                                       float, const LightList&, AlphaShadowMapCache*,
                                       const kcore::gl::KtRenderBufferPtr& multisample, std::uint8_t) {
    const GlApi& gl = Gl();
    PingPong& pingPong = *context.pingPong;
    ShaderManager& manager = *context.shaderManager;
    const AbstractCompositor& compositor = *context.planarCompositor;
    const bool multisampled = static_cast<bool>(multisample);
    const auto width = static_cast<std::uint32_t>(std::max(target->RequestedWidth(), 0));
    const auto height = static_cast<std::uint32_t>(std::max(target->RequestedHeight(), 0));

    DrawLayerQuadIntoTarget(pingPong, gridMaterial.geometryWord, target, width, height, downsample, manager,
                            KtShaderProgramTable::TextureRGBA, compositor, multisampled, nullptr);
    if (multisampled)
        pingPong.AttachMultisample(multisample, GL_COLOR_ATTACHMENT0_EXT);

    // Without a camera the vertex list stays empty, so count is 0 and the block below, which
    // dereferences the camera, is skipped.
    const KtPoint3_32f eye = camera ? camera->Position() : KtPoint3_32f();
    const std::vector<float> vertices =
        camera ? gridMaterial.Vertices(lists, range, eye) : std::vector<float>{};
    // Eight floats a vertex: position at offset 0, texture coordinate at 3, normal at 5. Two
    // triangles take 48 floats and give a count of 6.
    const auto count = static_cast<GLsizei>(vertices.size() / 8);
    Canvas& drawn = *pingPong.Target();
    drawn.SetDimensions(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), downsample);
    gl.Viewport(0, 0, static_cast<GLsizei>(drawn.RenderedWidth()),
                static_cast<GLsizei>(drawn.RenderedHeight()));

    if (count > 0 && gridMaterial.DrawsFrom(eye)) {
        const WorldGrid& grid = *context.worldGrid;
        const int index = grid.ProgramOfKind(gridMaterial.gridKind);
        const GridUniforms& u = grid.uniforms[static_cast<std::size_t>(index)];
        manager.UseProgram(grid.programs[static_cast<std::size_t>(index)]);
        KtMatrix44_32f clipEye = camera->ClipEyeMatrix();
        // The upload passes GL_FALSE, so GL reads the 16 floats column by column; the local copy
        // is transposed to suit.
        clipEye.Transpose();
        gl.UniformMatrix4fv(u.clipEyeMatrix, 1, GL_FALSE, &clipEye[0]);
        gl.Uniform3f(u.cameraPos, eye.x, eye.y, eye.z);
        // Program 0 draws the planes, whose kind indexes these tables directly and so must be 0, 1
        // or 2. The line colours match the axis lines' red, green and blue for x, y and z: kind 0
        // has its normal along y and gets red and blue lines.
        if (index == 0) {
            static const float normals[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
            static const float horizontal[3][3] = {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}};
            static const float vertical[3][3] = {{0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
            const std::size_t k = static_cast<std::size_t>(gridMaterial.gridKind);
            gl.Uniform1f(u.useDistAtten, 1.0f);
            gl.Uniform3fv(u.planeNormal, 1, normals[k]);
            // The uniform takes the extent divided by the spacing, not the spacing itself: an
            // extent of 100 with a spacing of 10 gives 10.
            gl.Uniform1f(u.majorGridSize, grid.extent / grid.majorSpacing);
            gl.Uniform1f(u.minorGridSize, grid.extent / grid.minorSpacing);
            gl.Uniform3fv(u.horizLineColor, 1, horizontal[k]);
            gl.Uniform3fv(u.vertLineColor, 1, vertical[k]);
        } else {
            static const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            gl.Uniform1f(u.useDistAtten, 0.0f);
            gl.Uniform3f(u.planeNormal, 0.0f, 1.0f, 0.0f);
            // Axis kinds count up from AxisX, so AxisX + 2 picks row 2, blue.
            gl.Uniform3fv(u.lineColor, 1, colours[gridMaterial.gridKind - WorldGridMaterial::AxisX]);
        }
        // Wrap modes belong to the bound texture object and outlast the draw, so they are set back
        // to GL_CLAMP afterwards.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // Source colours count as already multiplied by alpha: (0.5, 0, 0, 0.5) over opaque blue
        // (0, 0, 1, 1) gives (0.5, 0, 0.5, 1).
        const ScopedBlend over(GlBlend::Of(GL_ONE, GL_ONE_MINUS_SRC_ALPHA));
        // Position, texture coordinate and normal.
        static const VertexLayout gridLayout{8, {{0, 3, 0}, {8, 2, 3}, {2, 3, 5}}, false};
        DrawClientVertices(gridLayout, vertices.data(), count, GL_TRIANGLES);
        manager.Unbind();
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    }

    FinishLayerQuadDraw(pingPong, gridMaterial.geometryWord, compositor, target, multisampled, nullptr,
                        false);
    gl.Flush();
    return 0;
}

} // namespace oxel::glaro::lib
