/*
 * Describes the engine's vertex formats as shared constant tables and draws vertices laid out by
 * them. The draws either point the attributes at client memory or copy the vertices through a
 * mapped buffer, chunk by chunk. Both ways enable a layout's attributes just for the draw and
 * disable them after it. The array buffer binding decides how attribute pointers are read, so it
 * is set before the attributes are.
 */
#include <core/VertexStream.h>
#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cstring>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// Each entry is attribute index, component count and offset in floats. An offset is the sum of the
// component counts before it, and the last entry ends at 10 + 4 = 14 floats, or 56 bytes.
const VertexLayout& Lit56ByteLayout() {
    static const VertexLayout layout{
        LitVertexFloats, {{0, 3, 0}, {8, 2, 3}, {2, 3, 5}, {9, 2, 8}, {3, 4, 10}}, false};
    return layout;
}

// Points the layout's attributes at `base`: an address in client memory, or an offset into the
// bound array buffer.
void EnableAttributes(const VertexLayout& layout, std::uintptr_t base) {
    const GlApi& gl = Gl();
    // Stride and offsets are in bytes: the 24-float layout steps 96 bytes, and its normal at float
    // 5 starts at byte 20.
    const GLsizei stride = GLsizei(layout.floatsPerVertex * sizeof(float));
    for (const VertexAttribute& a : layout.attributes) {
        gl.EnableVertexAttribArray(a.index);
        gl.VertexAttribPointer(
            a.index, a.components, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<const void*>(base + std::uintptr_t(a.offsetFloats) * sizeof(float)));
    }
}

// An attribute left enabled would have later draws read through a pointer whose memory may be
// gone.
void DisableAttributes(const VertexLayout& layout) {
    for (const VertexAttribute& a : layout.attributes)
        Gl().DisableVertexAttribArray(a.index);
}

} // namespace

// An existing buffer is kept whatever its size; creating one needs a current GL context.
void EnsureStreamVertexBuffer(KtVertexBufferObjectPtr& owner) {
    if (!owner)
        owner =
            std::make_shared<KtVertexBufferObject>(GL_ARRAY_BUFFER, StreamVertexBufferSize, GL_DYNAMIC_DRAW);
}

const VertexLayout& UnlitLayerLayout() {
    static const VertexLayout layout{11, {{0, 3, 0}, {8, 2, 3}, {9, 2, 5}, {3, 4, 7}}, true};
    return layout;
}

const VertexLayout& LitLayerLayout() {
    static const VertexLayout layout{24,
                                     {{0, 3, 0},
                                      {8, 2, 3},
                                      {2, 3, 5},
                                      {9, 2, 8},
                                      {3, 4, 10},
                                      {10, 2, 14},
                                      {11, 2, 16},
                                      {4, 4, 18},
                                      {12, 2, 22}},
                                     true};
    return layout;
}

// Positions have two floats here, so every later offset is one less than in the unlit layout.
const VertexLayout& FlatLayerLayout() {
    static const VertexLayout layout{10, {{0, 2, 0}, {8, 2, 2}, {9, 2, 4}, {3, 4, 6}}, false};
    return layout;
}

const VertexLayout& TexturedQuadLayout() {
    static const VertexLayout layout{4, {{0, 2, 0}, {8, 2, 2}}, false};
    return layout;
}

// Any count other than 3 gets the two-component layout.
const VertexLayout& ColouredShapeLayout(int positionComponents) {
    static const VertexLayout flat{6, {{0, 2, 0}, {3, 4, 2}}, false};
    static const VertexLayout deep{7, {{0, 3, 0}, {3, 4, 3}}, false};
    return positionComponents == 3 ? deep : flat;
}

const VertexLayout& PositionLayout(int positionComponents) {
    static const VertexLayout flat{2, {{0, 2, 0}}, false};
    static const VertexLayout deep{3, {{0, 3, 0}}, false};
    return positionComponents == 3 ? deep : flat;
}

// The vertices need to live only until this returns, as GL reads client arrays during the draw
// call.
void DrawClientVertices(const VertexLayout& layout, const float* vertices, std::int64_t count,
                        std::uint32_t mode) {
    const GlApi& gl = Gl();
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    EnableAttributes(layout, reinterpret_cast<std::uintptr_t>(vertices));
    gl.DrawArrays(mode, 0, static_cast<GLsizei>(count));
    DisableAttributes(layout);
}

void DrawTexturedQuad(const TexturedQuad& q) {
    // Corners run (x0, y0), (x1, y0), (x0, y1), (x1, y1), the order in which a strip's two
    // triangles cover the rectangle.
    const float strip[16] = {q.x0, q.y0, q.s0, q.t0, q.x1, q.y0, q.s1, q.t0,
                             q.x0, q.y1, q.s0, q.t1, q.x1, q.y1, q.s1, q.t1};
    DrawClientVertices(TexturedQuadLayout(), strip, 4, GL_TRIANGLE_STRIP);
}

void DrawVertices(const KtVertexBufferObject* stream, const VertexLayout& layout, const float* vertices,
                  std::int64_t count) {
    const GlApi& gl = Gl();
    if (stream == nullptr) {
        DrawClientVertices(layout, vertices, count, GL_TRIANGLES);
        return;
    }
    const std::uint64_t capacity = stream->Size() / sizeof(float);
    const std::uint64_t triangleFloats = 3 * std::uint64_t(layout.floatsPerVertex);
    // Rounds down so that no triangle is split between draws. A buffer of 8,640,000 bytes holds
    // 2,160,000 floats; at 42 floats per lit triangle a chunk takes 51,428 triangles, or 2,159,976
    // floats.
    const std::uint64_t chunkFloats = capacity / triangleFloats * triangleFloats;
    // A buffer too small for one triangle draws nothing; without this return the loop would never
    // advance.
    if (chunkFloats == 0)
        return;
    const std::uint64_t totalFloats = std::uint64_t(count) * std::uint64_t(layout.floatsPerVertex);
    for (std::uint64_t done = 0; done < totalFloats;) {
        // The last chunk takes the remainder: 60,000 lit triangles go as 51,428 and then 8,572.
        const std::uint64_t floats = std::min(chunkFloats, totalFloats - done);
        gl.BindBuffer(stream->Target(), stream->Id());
        void* mapped = gl.MapBuffer(stream->Target(), GL_WRITE_ONLY);
        if (mapped != nullptr) {
            std::memcpy(mapped, vertices + done, floats * sizeof(float));
            // GL does not draw from a buffer while it is mapped this way, so it is unmapped before
            // the draw.
            gl.UnmapBuffer(stream->Target());
        }
        gl.BindBuffer(stream->Target(), 0);
        if (mapped != nullptr) {
            gl.BindBuffer(stream->Target(), stream->Id());
            // With the stream buffer bound, base 0 makes the pointers offsets from its start,
            // where each chunk is written.
            EnableAttributes(layout, 0);
            gl.DrawArrays(GL_TRIANGLES, 0,
                          static_cast<GLsizei>(floats / std::uint64_t(layout.floatsPerVertex)));
            DisableAttributes(layout);
            if (layout.flushEachChunk)
                gl.Flush();
            gl.BindBuffer(stream->Target(), 0);
        }
        // Advances after a failed mapping too, so the loop ends and later chunks still get their
        // turn.
        done += floats;
    }
}

void DrawLitVertexArray(const float* vertices, std::int32_t count) {
    DrawVertices(nullptr, Lit56ByteLayout(), vertices, count);
}

void DrawLitVertices(const KtVertexBufferObject* stream, const float* vertices, std::int64_t count) {
    DrawVertices(stream, Lit56ByteLayout(), vertices, count);
}

} // namespace oxel::glaro::lib
