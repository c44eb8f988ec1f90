#include <glaro/gl/GlApi.h>
#include <glaro/lib/BezierPath.h>
#include <glaro/lib/ShaderManager.h>
#include <glaro/lib/VertexStream.h>

#include <algorithm>
#include <cstring>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// Copies the floats into the stream buffer (bound to GL_ARRAY_BUFFER) through a write-only mapping;
// false when the buffer could not be mapped, so that the caller draws none of its stale contents.
bool WriteBuffer(const GlApi& gl, const float* data, std::size_t count) {
    void* target = gl.MapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
    if (!target)
        return false;
    std::memcpy(target, data, count * sizeof(float));
    gl.UnmapBuffer(GL_ARRAY_BUFFER);
    return true;
}

// A triangle list of whole vertices: position 2 at attribute 0, texture coordinate 2 at attribute
// 8 and, with six floats a vertex, a second coordinate pair at attribute 9. Through the stream
// buffer in chunks of whole triangles when one is given (a chunk that ended inside a triangle would
// draw a wrong one), else from client memory.
void DrawTriangleList(const std::vector<float>& vertices, int floatsPerVertex,
                      const KtVertexBufferObjectPtr& buffer) {
    static const VertexLayout withSecondPair{6, {{0, 2, 0}, {8, 2, 2}, {9, 2, 4}}};
    const VertexLayout& layout = floatsPerVertex == 6 ? withSecondPair : TexturedQuadLayout();
    // A buffer too small for one triangle is no stream: client memory then.
    const bool stream = buffer && buffer->Size() >= 3 * std::size_t(floatsPerVertex) * sizeof(float);
    DrawVertices(stream ? buffer.get() : nullptr, layout, vertices.data(),
                 std::int64_t(vertices.size()) / floatsPerVertex);
}

void DrawList(const GlApi& gl, const std::vector<float>& vertices, int floatsPerVertex, int program,
              const float matrix[16], std::uint32_t texture, std::uint32_t equation,
              const KtVertexBufferObjectPtr& buffer, ShaderManager& shaders) {
    shaders.UseTableProgram(program, matrix, GL_TEXTURE0, 0.0f, 0.0f);
    gl.Enable(GL_BLEND);
    gl.BlendEquation(equation);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    DrawTriangleList(vertices, floatsPerVertex, buffer);
    gl.Disable(GL_BLEND);
    gl.BlendEquation(GL_FUNC_ADD);
    shaders.Unbind();
}

} // namespace

void BezierPath::StencilInterior(bool inside, std::int32_t width, std::int32_t height,
                                 const KtVertexBufferObjectPtr& buffer) const {
    if (outlineCoordinates.empty())
        return;
    const GlApi& gl = Gl();
    gl.Enable(GL_STENCIL_TEST);
    gl.ClearStencil(0);
    gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl.StencilFunc(GL_NEVER, 0, 1);
    gl.StencilOp(GL_INVERT, GL_INVERT, GL_INVERT);

    const std::size_t vertexCount = outlineCoordinates.size() / 2;
    const std::size_t capacity = buffer ? buffer->Size() / (2 * sizeof(float)) : 0;
    gl.EnableVertexAttribArray(0);
    if (capacity >= 3) {
        // Every chunk after the first starts with the fan's first vertex and the previous chunk's
        // last one, so the chunks together draw exactly the triangles of the one fan.
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer->Id());
        gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        std::vector<float> chunk;
        chunk.reserve(capacity * 2);
        std::size_t next = std::min(vertexCount, capacity);
        if (WriteBuffer(gl, outlineCoordinates.data(), next * 2))
            gl.DrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(next));
        while (next < vertexCount) {
            const std::size_t take = std::min(vertexCount - next, capacity - 2);
            chunk.assign(outlineCoordinates.begin(), outlineCoordinates.begin() + 2);
            chunk.insert(chunk.end(), outlineCoordinates.begin() + std::ptrdiff_t(2 * (next - 1)),
                         outlineCoordinates.begin() + std::ptrdiff_t(2 * (next + take)));
            if (WriteBuffer(gl, chunk.data(), chunk.size()))
                gl.DrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(take + 2));
            next += take;
        }
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, outlineCoordinates.data());
        gl.DrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(vertexCount));
    }

    gl.StencilFunc(inside ? GL_EQUAL : GL_NOTEQUAL, 1, 1);
    gl.StencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float quad[8] = {0.0f, 0.0f, w, 0.0f, 0.0f, h, w, h};
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, quad);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.DisableVertexAttribArray(0);
    gl.Disable(GL_STENCIL_TEST);
}

void BezierPath::DrawDistanceField(const float matrix[16], std::uint32_t radialTexture,
                                   std::uint32_t linearTexture, std::uint32_t equation,
                                   const KtVertexBufferObjectPtr& buffer, ShaderManager& shaders,
                                   int cornerProgram, int edgeProgram) const {
    const GlApi& gl = Gl();
    if (offsetGeometryA.size() >= 4)
        DrawList(gl, offsetGeometryA, 4, cornerProgram, matrix, radialTexture, equation, buffer, shaders);
    if (offsetGeometryB.size() >= 4)
        DrawList(gl, offsetGeometryB, 6, edgeProgram, matrix, linearTexture, equation, buffer, shaders);
}

} // namespace oxel::glaro::lib
