#pragma once
// Small fixtures of the pass tests: a render target of a texture in its own framebuffer, a
// one-quad program bench, and quads in the layer vertex formats.

#include "GlTest.h"

#include <gl/KtFrameBuffer.h>
#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtTexture.h>

#include <memory>
#include <string>
#include <vector>

namespace glaro::testing {

// A texture of w x h in the given format, attached to a framebuffer of its own while bound.
class BenchTarget {
public:
    BenchTarget(int width, int height, GLint internalFormat = GL_RGBA)
        : texture(std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, internalFormat, width, height,
                                                         GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST)) {}
    // Binds the framebuffer with the texture at colour attachment 0 and sets the viewport to it.
    void Bind() {
        frameBuffer.Bind();
        frameBuffer.AttachTexture(texture, GL_COLOR_ATTACHMENT0_EXT);
        glViewport(0, 0, texture->Width(), texture->Height());
    }
    void Clear(float r, float g, float b, float a) {
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }
    void Unbind() {
        frameBuffer.Bind();
        frameBuffer.DetachTexture(GL_COLOR_ATTACHMENT0_EXT);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    ImageRGBA8 Read() const { return ReadTexture(*texture); }
    ImageRGBAF ReadFloat() const { return ReadTextureFloat(*texture); }

    kcore::gl::KtTexturePtr texture;
    kcore::gl::KtFrameBuffer frameBuffer;
};

// A texture filled with one colour (8 bits a channel).
inline kcore::gl::KtTexturePtr SolidTexture(int width, int height, Rgba8 colour) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            pixels[i + std::size_t(c)] = std::uint8_t(colour[std::size_t(c)]);
    return std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA,
                                                  GL_UNSIGNED_BYTE, GL_NEAREST, pixels.data());
}

// An 8 x 8 premultiplied layer of varied colours and alphas with one grey texel (the colourise
// path), so that nearest and bilinear sampling and every texture function give different pixels.
inline kcore::gl::KtTexturePtr VariedLayer() {
    std::vector<std::uint8_t> texels(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = &texels[std::size_t(y * 8 + x) * 4];
            const int a = 96 + 20 * ((x + 2 * y) % 8);
            p[0] = std::uint8_t(a * x / 7);
            p[1] = std::uint8_t(x == 3 && y == 3 ? a * x / 7 : a * y / 7);
            p[2] = std::uint8_t(x == 3 && y == 3 ? a * x / 7 : a * (7 - x) / 7);
            p[3] = std::uint8_t(a);
        }
    return std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE,
                                                  GL_NEAREST, texels.data());
}

// Draws the bound viewport's full quad from attribute 0 in clip space.
inline void DrawClipQuad() {
    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
}

// A linked program with in_Position at 0.
inline std::shared_ptr<kcore::gl::KtShaderProgram> BenchProgram(const std::string& vertex,
                                                                const std::string& fragment) {
    auto program = std::make_shared<kcore::gl::KtShaderProgram>(vertex, fragment, false);
    program->BindAttribLocation(0, "in_Position");
    program->Link(false);
    return program;
}

// One layer vertex in the unlit format (11 floats) or the lit one (24 floats).
struct LayerVertex {
    float x = 0, y = 0, z = 0;
    float s = 0, t = 0;
    float nx = 0, ny = 0, nz = 1;
    float function = 0, filter = 0;
    float tint[4] = {1, 1, 1, 1};
    float ambient = 0, diffuse = 0, specular = 0, shininess = 0;
    float emissive[4] = {0, 0, 0, 0};
    float isIllum = 0, isShadowReceiver = 0;
};

inline void AppendUnlit(std::vector<float>& out, const LayerVertex& v) {
    out.insert(out.end(),
               {v.x, v.y, v.z, v.s, v.t, v.function, v.filter, v.tint[0], v.tint[1], v.tint[2], v.tint[3]});
}

inline void AppendLit(std::vector<float>& out, const LayerVertex& v) {
    out.insert(out.end(),
               {v.x,           v.y,           v.z,           v.s,           v.t,        v.nx,
                v.ny,          v.nz,          v.function,    v.filter,      v.tint[0],  v.tint[1],
                v.tint[2],     v.tint[3],     v.ambient,     v.diffuse,     v.specular, v.shininess,
                v.emissive[0], v.emissive[1], v.emissive[2], v.emissive[3], v.isIllum,  v.isShadowReceiver});
}

// The two triangles of the rectangle (x0, y0)-(x1, y1) at depth z with texture coordinates 0 to
// (s1, t1), every other value from `model`.
inline std::vector<LayerVertex> Rectangle(LayerVertex model, float x0, float y0, float x1, float y1, float z,
                                          float s1 = 1, float t1 = 1) {
    const auto at = [&](float x, float y, float s, float t) {
        LayerVertex v = model;
        v.x = x;
        v.y = y;
        v.z = z;
        v.s = s;
        v.t = t;
        return v;
    };
    return {at(x0, y0, 0, 0),  at(x1, y0, s1, 0),  at(x0, y1, 0, t1),
            at(x1, y0, s1, 0), at(x1, y1, s1, t1), at(x0, y1, 0, t1)};
}

inline std::vector<float> UnlitVertices(const std::vector<LayerVertex>& vertices) {
    std::vector<float> out;
    for (const LayerVertex& v : vertices)
        AppendUnlit(out, v);
    return out;
}

inline std::vector<float> LitVertices(const std::vector<LayerVertex>& vertices) {
    std::vector<float> out;
    for (const LayerVertex& v : vertices)
        AppendLit(out, v);
    return out;
}

// An array buffer that a host toolkit left bound: bound now and again after every draw, so each
// client-memory draw of the code under test meets it. Counts the attribute pointers set while it
// is bound, which GL would take as offsets into it.
class StrayArrayBuffer {
public:
    StrayArrayBuffer() {
        glGenBuffers(1, &Id());
        glBindBuffer(GL_ARRAY_BUFFER, Id());
        glBufferData(GL_ARRAY_BUFFER, 4096, nullptr, GL_STATIC_DRAW);
        Misses() = 0;
        patch_.Table().DrawArrays = Draw;
        patch_.Table().VertexAttribPointer = Pointer;
    }
    ~StrayArrayBuffer() {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &Id());
        Id() = 0;
    }
    StrayArrayBuffer(const StrayArrayBuffer&) = delete;
    StrayArrayBuffer& operator=(const StrayArrayBuffer&) = delete;

    static int& Misses() {
        static int n = 0;
        return n;
    }

private:
    static GLuint& Id() {
        static GLuint id = 0;
        return id;
    }
    static void GLAPIENTRY Draw(GLenum mode, GLint first, GLsizei count) {
        RealGl().DrawArrays(mode, first, count);
        RealGl().BindBuffer(GL_ARRAY_BUFFER, Id());
    }
    static void GLAPIENTRY Pointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                   GLsizei stride, const void* pointer) {
        GLint bound = 0;
        RealGl().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        if (GLuint(bound) == Id())
            ++Misses();
        RealGl().VertexAttribPointer(index, size, type, normalized, stride, pointer);
    }

    GlApiPatch patch_;
};

} // namespace glaro::testing
