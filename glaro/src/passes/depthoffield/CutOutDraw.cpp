/*
 * Draws a layer's triangles with the 3D cut-out program, passing positions alone plus the camera
 * matrices and clip planes. DrawCutOut3D makes the program current before the two setters run,
 * because glUniform calls write to the current program; other callers of the setters must do the
 * same with the program that record belongs to.
 */
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/lib/DepthOfFieldRenderer.h>
#include <glaro/lib/RenderHelpers.h>
#include <glaro/lib/ShaderManager.h>
#include <glaro/lib/Subdivision.h>
#include <glaro/lib/VertexStream.h>

#include <algorithm>
#include <cmath>

namespace oxel::glaro::lib {

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

void DepthOfFieldRenderer::DrawCutOut3D(ShaderManager& shaders, std::int32_t width, std::int32_t height,
                                        const TriangleListPtr& list,
                                        const std::vector<ClipPlanePtr>& clipPlanes,
                                        const GlaroCameraPtr& camera, float scale, std::int32_t cutOutType) {
    const GlApi& gl = Gl();
    std::vector<float> positions;
    int count = 0;
    if (list && camera && camera->RenderCamera())
        count = EmitTriangles(list->geometry, *camera->RenderCamera(), scale, positions, false, 0.0f, 0.0f);
    gl.Viewport(0, 0, width, height);
    // A missing list or camera leaves count at 0, so this return also protects
    // SetCutOut3DMatrices, which dereferences camera unchecked. The viewport has been changed by
    // then.
    if (count <= 0)
        return;
    shaders.UseProgram(cutOut3DProgram_);
    SetCutOut3DMatrices(fragmentUniformBudget_, cutOut3DUniforms_, camera, clipPlanes, cutOutType);
    static const VertexLayout positionsOnly{3, {{0, 3, 0}}};
    DrawClientVertices(positionsOnly, positions.data(), count, GL_TRIANGLES);
    shaders.Unbind();
}

void DepthOfFieldRenderer::SetCutOut3DMatrices(std::int32_t budget, const CutOut3DUniforms& record,
                                               const GlaroCameraPtr& camera,
                                               const std::vector<ClipPlanePtr>& clipPlanes,
                                               std::int32_t cutOutType) const {
    const GlApi& gl = Gl();
    // With GL_FALSE, GL reads the data column by column, so the matrix is transposed before the
    // upload.
    const KtMatrix44_32f clip = camera->ClipMatrix().Transposed();
    gl.UniformMatrix4fv(record.clipMatrix, 1, GL_FALSE, clip.Data());
    const KtMatrix44_32f eye = camera->EyeMatrixView().Transposed();
    gl.UniformMatrix4fv(record.eyeMatrix, 1, GL_FALSE, eye.Data());
    SetCutOut3DClipPlanes(budget, record, camera, clipPlanes, cutOutType);
}

void DepthOfFieldRenderer::SetCutOut3DClipPlanes(std::int32_t budget, const CutOut3DUniforms& record,
                                                 const GlaroCameraPtr& camera,
                                                 const std::vector<ClipPlanePtr>& clipPlanes,
                                                 std::int32_t cutOutType) const {
    const GlApi& gl = Gl();
    // Clamping to 0 first keeps a negative size from turning into a huge unsigned capacity.
    const std::size_t capacity = std::size_t(std::max(ClipArraySize(budget), 0));
    const KtMatrix44_32f& eye = camera->EyeMatrixView();
    std::vector<float> normals;
    std::vector<float> centroids;
    normals.reserve(capacity * 3);
    centroids.reserve(capacity * 3);
    std::int32_t written = 0;
    // Null planes take no slot and planes past the capacity are dropped: with room for 2, the list
    // A, null, B, C sends A and B.
    for (const ClipPlanePtr& plane : clipPlanes) {
        if (std::size_t(written) >= capacity)
            break;
        if (!plane)
            continue;
        const KtPoint3_32f centroid = kcore::matl::TransformPoint3(eye, plane->centroid);
        KtVector3_32f normal = plane->normal;
        TransformDirection(eye, normal);
        // A normal with no component above 0.00001 is left unscaled, avoiding a division by a
        // length near zero, but its plane still takes a slot.
        if (std::fabs(normal.x) > 0.00001f || std::fabs(normal.y) > 0.00001f ||
            std::fabs(normal.z) > 0.00001f)
            normal = normal * (1.0f / normal.Length());
        normals.insert(normals.end(), {normal.x, normal.y, normal.z});
        centroids.insert(centroids.end(), {centroid.x, centroid.y, centroid.z});
        ++written;
    }
    if (written > 0) {
        gl.Uniform3fv(record.clipPlaneNormal, written, normals.data());
        gl.Uniform3fv(record.clipPlaneCentroid, written, centroids.data());
    }
    // Sent even when it is 0, since a program keeps its uniform values and the count from an
    // earlier draw would otherwise remain.
    gl.Uniform1i(record.numOfClipPlanes, written);
    gl.Uniform1i(record.cutOutType, cutOutType);
}

} // namespace oxel::glaro::lib
