/*
 * Draws lit triangles either straight from client memory or through a stream buffer that is
 * refilled chunk by chunk. Both ways share one attribute layout, switched on before each draw and
 * off after it.
 */
#include <glaro/gl/GlApi.h>
#include <glaro/lib/VertexStream.h>

#include <algorithm>
#include <cstring>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

constexpr GLsizei kStride = LitVertexFloats * sizeof(float);

// Points the five lit attributes at `base`: an address in client memory, or an offset into the
// bound array buffer.
void EnableLitAttributes(std::uintptr_t base) {
    const GlApi& gl = Gl();
    struct Attribute {
        GLuint index;
        GLint components;
        int offset;
    };
    // Index, component count and offset in floats. The last attribute ends at 10 + 4 = 14, so
    // LitVertexFloats must be at least 14.
    for (const Attribute& a : {Attribute{0, 3, 0}, Attribute{8, 2, 3}, Attribute{2, 3, 5}, Attribute{9, 2, 8},
                               Attribute{3, 4, 10}}) {
        gl.EnableVertexAttribArray(a.index);
        gl.VertexAttribPointer(a.index, a.components, GL_FLOAT, GL_FALSE, kStride,
                               reinterpret_cast<const void*>(base + a.offset * sizeof(float)));
    }
}

void DisableLitAttributes() {
    for (const GLuint index : {0u, 8u, 2u, 9u, 3u})
        Gl().DisableVertexAttribArray(index);
}

} // namespace

void EnsureStreamVertexBuffer(KtVertexBufferObjectPtr& owner) {
    // An existing buffer is kept as it is, whatever its size.
    if (!owner)
        owner =
            std::make_shared<KtVertexBufferObject>(GL_ARRAY_BUFFER, StreamVertexBufferSize, GL_DYNAMIC_DRAW);
}

void DrawLitVertexArray(const float* vertices, std::int32_t count) {
    // No array buffer may be bound here, or GL would read the address as an offset into it.
    EnableLitAttributes(reinterpret_cast<std::uintptr_t>(vertices));
    Gl().DrawArrays(GL_TRIANGLES, 0, count);
    DisableLitAttributes();
}

void DrawLitVertices(const KtVertexBufferObject* stream, const float* vertices, std::int64_t count) {
    if (stream == nullptr) {
        DrawLitVertexArray(vertices, static_cast<std::int32_t>(count));
        return;
    }
    const GlApi& gl = Gl();
    const std::uint64_t capacity = stream->Size() / sizeof(float);
    constexpr std::uint64_t triangleFloats = 3 * LitVertexFloats;
    // Rounded down to whole triangles so that none is split between chunks. With 14 floats a
    // vertex, a 4096-byte buffer holds 1024 floats, which gives 24 triangles or 1008 floats; 150
    // vertices then go out as 72, 72 and 6.
    const std::uint64_t chunkFloats = capacity / triangleFloats * triangleFloats;
    // A buffer too small for one triangle draws nothing; without this test `done` would never
    // advance.
    if (chunkFloats == 0)
        return;
    const std::uint64_t totalFloats = std::uint64_t(count) * LitVertexFloats;
    for (std::uint64_t done = 0; done < totalFloats;) {
        const std::uint64_t floats = std::min(chunkFloats, totalFloats - done);
        gl.BindBuffer(stream->Target(), stream->Id());
        void* mapped = gl.MapBuffer(stream->Target(), GL_WRITE_ONLY);
        if (mapped != nullptr) {
            std::memcpy(mapped, vertices + done, floats * sizeof(float));
            gl.UnmapBuffer(stream->Target());
        }
        gl.BindBuffer(stream->Target(), 0);
        // If mapping failed the chunk is not drawn, but `done` still moves on, so the loop ends.
        if (mapped != nullptr) {
            // The buffer must be bound again first: VertexAttribPointer takes the buffer bound at
            // that moment, and base 0 is an offset into it.
            gl.BindBuffer(stream->Target(), stream->Id());
            EnableLitAttributes(0);
            gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(floats / LitVertexFloats));
            DisableLitAttributes();
            gl.BindBuffer(stream->Target(), 0);
        }
        done += floats;
    }
}

} // namespace oxel::glaro::lib
