// The 2D cut-out of text pictures (the text material's spatial draw).

#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/lib/DepthOfFieldRenderer.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/ShaderManager.h>

#include <algorithm>
#include <vector>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::TransformPoint3;

// Turns the clip planes into 2D lines for the cut-out program: both end points of each non-null
// plane go through the camera's clip-eye matrix, and x and y are kept. Uniform calls act on the
// program in use, so DrawCutOut2D makes the program current before calling this.
void DepthOfFieldRenderer::SetCutOut2DUniforms(std::int32_t budget, const CutOut2DUniforms& record,
                                               const float projection[16], const GlaroCameraPtr& camera,
                                               const std::vector<ClipPlanePtr>& clipPlanes) const {
    const GlApi& gl = Gl();
    gl.UniformMatrix4fv(record.clipEyeMatrix, 1, GL_FALSE, projection);
    // A budget of 64 gives 54 / 6 - 1 = 8 lines, but -1 gives -2, which would turn into a huge
    // vector size without the clamp to 0.
    const std::int32_t capacity = std::max(ClipArraySize(budget), 0);
    std::vector<float> starts(std::size_t(capacity) * 2, 0.0f);
    std::vector<float> ends(std::size_t(capacity) * 2, 0.0f);
    // Counts the lines stored, not the planes visited, so null planes leave no gaps in the arrays.
    std::int32_t k = 0;
    if (camera) {
        const kcore::matl::KtMatrix44_32f& clipEye = camera->ClipEyeMatrix();
        for (const ClipPlanePtr& plane : clipPlanes) {
            if (k >= capacity)
                break;
            if (!plane)
                continue;
            const auto start = TransformPoint3(clipEye, plane->start);
            const auto end = TransformPoint3(clipEye, plane->end);
            starts[std::size_t(k) * 2] = start.x;
            starts[std::size_t(k) * 2 + 1] = start.y;
            ends[std::size_t(k) * 2] = end.x;
            ends[std::size_t(k) * 2 + 1] = end.y;
            ++k;
        }
    }
    if (k > 0) {
        gl.Uniform2fv(record.clipLinesStart, k, starts.data());
        gl.Uniform2fv(record.clipLinesEnd, k, ends.data());
    }
    // Sent even when 0, because a program keeps its uniform values between draws and would
    // otherwise reuse the last count.
    gl.Uniform1i(record.numOfClipLines, k);
}

void DepthOfFieldRenderer::DrawCutOut2D(ShaderManager& shaders, const CanvasPtr& target,
                                        const GlaroCameraPtr& camera,
                                        const std::vector<ClipPlanePtr>& clipPlanes) {
    if (!target || !cutOut2DProgram_)
        return;
    const GlApi& gl = Gl();
    const std::int32_t w = target->RequestedWidth();
    const std::int32_t h = target->RequestedHeight();
    float projection[16];
    // A negative size would wrap to a huge value in the unsigned cast.
    SetOrthographicViewport(std::uint32_t(std::max(w, 0)), std::uint32_t(std::max(h, 0)),
                            std::int32_t(target->RenderedWidth()), std::int32_t(target->RenderedHeight()),
                            1.0f, projection);
    shaders.UseProgram(cutOut2DProgram_);
    SetCutOut2DUniforms(fragmentUniformBudget_, cutOut2DUniforms_, projection, camera, clipPlanes);
    const float W = float(w), H = float(h);
    const float quad[8] = {0, 0, W, 0, 0, H, W, H};
    // With no buffer bound, the pointer below is read as client memory rather than as a buffer
    // offset; quad must therefore live until the draw.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, quad);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.DisableVertexAttribArray(0);
    shaders.ReleaseProgram();
}

} // namespace oxel::glaro::lib
