#pragma once
// Drawing runs of triangle lists as plain triangles with the engine's 56-byte lit vertex: position
// (attribute 0, 3 floats), texture coordinate (8, 2), normal (2, 3), texture function and filter
// (9, 2), texture environment colour (3, 4). Vertices stream through a mapped array buffer when one
// is given, else they are drawn from client memory.

#include <gl/KtVertexBufferObject.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

// Where each attribute of a tightly packed float vertex lies: GL_FLOAT, not normalised.
struct VertexAttribute {
    std::uint32_t index;
    std::int32_t components;
    std::int32_t offsetFloats;
};

struct VertexLayout {
    std::int32_t floatsPerVertex;
    std::vector<VertexAttribute> attributes;
    // glFlush after each streamed chunk.
    bool flushEachChunk = false;
};

// The three vertex formats of the layer compositors. Unlit: position 3, texture coordinate 2,
// texture function and filter 2, tint 4 (11 floats). Lit: position, texture coordinate, normal 3,
// function and filter, tint, ambient and diffuse 2, specular and shininess 2, emissive 4, the
// illumination and shadow-receiver codes 2 (24 floats). Flat 2D: position 2, texture coordinate,
// function and filter, tint (10 floats). The lit and unlit formats flush after each streamed chunk.
const VertexLayout& UnlitLayerLayout();
const VertexLayout& LitLayerLayout();
const VertexLayout& FlatLayerLayout();

inline constexpr int LitVertexFloats = 14;
// The stream buffer's size: a whole number of lit triangles (8,640,000 / 168).
inline constexpr std::uint64_t StreamVertexBufferSize = 8640000;

// Makes the owner's stream buffer (GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW) unless it has one.
void EnsureStreamVertexBuffer(kcore::gl::KtVertexBufferObjectPtr& owner);

// The strip of a textured quad (position 2 at attribute 0, texture coordinate 2 at attribute 8) and
// the shapes of the colour table program (position 2 or 3 at attribute 0, colour 4 at attribute 3).
const VertexLayout& TexturedQuadLayout();
const VertexLayout& ColouredShapeLayout(int positionComponents);
// Positions alone (2 or 3 floats at attribute 0): depth writes, stencil shapes and cut-outs.
const VertexLayout& PositionLayout(int positionComponents);

// A textured quad: the rectangle (x0, y0)..(x1, y1) showing the texture rectangle (s0, t0)..(s1, t1)
// (t0 above t1 turns the picture upside down).
struct TexturedQuad {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
};

// The one textured-quad draw: the quad as a triangle strip in the TexturedQuadLayout, from client
// memory (DrawClientVertices), with whatever program and textures the caller has bound.
void DrawTexturedQuad(const TexturedQuad& quad);

// Draws `count` vertices of the layout from client memory with the GL primitive `mode`. The array
// buffer binding is set to 0 first: a buffer left bound (by the host toolkit or a streamed draw)
// would turn the pointers into offsets into it. Attributes are disabled afterwards.
void DrawClientVertices(const VertexLayout& layout, const float* vertices, std::int64_t count,
                        std::uint32_t mode);

// Draws `count` vertices of the layout as GL_TRIANGLES: from client memory without a stream buffer
// (GL_ARRAY_BUFFER bound to 0 first), else through the buffer in chunks of whole triangles, one
// draw per chunk (a chunk whose mapping fails is skipped). Attributes are disabled and the array
// buffer binding is 0 afterwards.
void DrawVertices(const kcore::gl::KtVertexBufferObject* stream, const VertexLayout& layout,
                  const float* vertices, std::int64_t count);

// Enables the five lit attributes on client memory, draws `count` vertices as GL_TRIANGLES and
// disables the attributes again.
void DrawLitVertexArray(const float* vertices, std::int32_t count);

// Draws `count` lit vertices: from client memory without a stream buffer, else through the buffer
// in chunks of whole triangles, one draw per chunk. The array buffer binding is 0 afterwards.
void DrawLitVertices(const kcore::gl::KtVertexBufferObject* stream, const float* vertices,
                     std::int64_t count);

// Gathers the lit vertices of lists first..last (inclusive, within range) into one array through
// ExportLitVertices(list, a, b, out) -> vertex count, and draws them with as few draws as the
// stream buffer allows; nothing at all when the lists export no vertex.
template <typename List, typename A, typename B>
void DrawPrimitiveRange(const kcore::gl::KtVertexBufferObjectPtr& stream, const A& a, const B& b,
                        const std::vector<std::shared_ptr<List>>& lists, int first, int last) {
    std::vector<float> vertices;
    if (last >= first)
        vertices.reserve(std::size_t(last - first + 1) * 144);
    std::int64_t total = 0;
    for (int i = first; i <= last; ++i)
        total += ExportLitVertices(*lists[std::size_t(i)], a, b, vertices);
    if (total == 0)
        return;
    DrawLitVertices(stream.get(), vertices.data(), total);
}

} // namespace oxel::glaro::lib
