#pragma once
// The bare baselines of the render benchmarks: triangles from client memory drawn with plain GL
// calls through the table's texture program into a texture attached to a framebuffer, finished;
// the quad of a frame's size is the commonest of them.

#include <glaro/gl/GlApi.h>

#include <core/RenderHelpers.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <glaro/gl/KtTexture.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace benchsupport {

// Where a bare draw goes: a texture of the given size and a framebuffer to attach it to. Made and
// dropped while the context is current.
struct BareTarget {
    BareTarget(int width, int height)
        : texture(std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA,
                                                         GL_UNSIGNED_BYTE, GL_LINEAR)) {
        glGenFramebuffersEXT(1, &frameBuffer);
    }
    ~BareTarget() { glDeleteFramebuffersEXT(1, &frameBuffer); }
    BareTarget(const BareTarget&) = delete;
    BareTarget& operator=(const BareTarget&) = delete;

    kcore::gl::KtTexturePtr texture;
    GLuint frameBuffer = 0;
};

// An opaque picture of 16-pixel squares, so that blurs and masks have edges to work on.
// Leaves the GL state as the engine expects it after a bare draw and waits for the draw, so that
// the time measured is the draw's.
inline void EndBareDraw() {
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(8);
    glDisable(GL_BLEND);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glFinish();
}

inline kcore::gl::KtTexturePtr CheckerTexture(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            p[0] = p[1] = ((x / 16 + y / 16) % 2) ? 255 : 20;
            p[2] = 80;
            p[3] = 255;
        }
    return std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA,
                                                  GL_UNSIGNED_BYTE, GL_LINEAR, pixels.data());
}

// `count` vertices of `positionSize` position floats then two texture coordinates, tightly packed,
// drawn as `primitive` once per clip-eye matrix (16 floats as GL takes them) over a viewport of
// width x height, `source` on unit 0.
inline void DrawBareVertices(const kcore::gl::KtShaderProgramTable& table, GLuint frameBuffer, GLuint target,
                             GLuint source, int width, int height,
                             const std::vector<const float*>& clipEyeMatrices, GLenum primitive,
                             const float* vertices, int positionSize, GLsizei count) {
    using kcore::gl::KtShaderProgramTable;
    const auto& program = table.ProgramAt(KtShaderProgramTable::TextureRGBA);
    const auto& locations = table.LocationsAt(KtShaderProgramTable::TextureRGBA);
    const GLsizei stride = GLsizei(sizeof(float)) * (positionSize + 2);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, width, height);
    glUseProgram(program->Id());
    glUniform1i(locations.textureMap, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(0, positionSize, GL_FLOAT, GL_FALSE, stride, vertices);
    glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, stride, vertices + positionSize);
    for (const float* clipEye : clipEyeMatrices) {
        glUniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, clipEye);
        glDrawArrays(primitive, 0, count);
    }
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(8);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glFinish();
}

// 2D vertices (x, y, s, t) in target pixels with the orthographic projection of a width x height
// target.
inline void DrawBareVertices2D(const kcore::gl::KtShaderProgramTable& table, GLuint frameBuffer,
                               GLuint target, GLuint source, int width, int height, GLenum primitive,
                               const std::vector<float>& vertices) {
    float projection[16];
    oxel::glaro::lib::SetOrthographicViewport(static_cast<std::uint32_t>(width),
                                              static_cast<std::uint32_t>(height), width, height, 1.0f,
                                              projection);
    DrawBareVertices(table, frameBuffer, target, source, width, height, {projection}, primitive,
                     vertices.data(), 2, GLsizei(vertices.size() / 4));
}

inline void DrawBareQuad(const kcore::gl::KtShaderProgramTable& table, GLuint frameBuffer, GLuint target,
                         GLuint source, int width, int height) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    DrawBareVertices2D(table, frameBuffer, target, source, width, height, GL_TRIANGLE_STRIP,
                       {0, 0, 0, 0, w, 0, 1, 0, 0, h, 0, 1, w, h, 1, 1});
}

// One quad per (width, height) pair of `sizes`, 40 to a row `step` pixels apart, blended
// (premultiplied over) with `source` on unit 0 into the target cleared first, under the orthographic
// projection of a width x height frame: the bare work of compositing that many pictures. With
// `flushEvery` above 0 the quads are handed to the rasteriser after every flushEvery-th one (glFlush),
// which weighs what one more hand-over of a frame costs beside the same draws.
inline void DrawBareQuadGrid(const kcore::gl::KtShaderProgramTable& table, GLuint frameBuffer, GLuint target,
                             GLuint source, int width, int height, const std::vector<float>& sizes,
                             float step, std::size_t flushEvery = 0) {
    using kcore::gl::KtShaderProgramTable;
    const auto& program = table.ProgramAt(KtShaderProgramTable::TextureRGBA);
    const auto& locations = table.LocationsAt(KtShaderProgramTable::TextureRGBA);
    float projection[16];
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
    oxel::glaro::lib::SetOrthographicViewport(static_cast<std::uint32_t>(width),
                                              static_cast<std::uint32_t>(height), width, height, 1.0f,
                                              projection);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program->Id());
    glUniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, projection);
    glUniform1i(locations.textureMap, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(8);
    for (std::size_t q = 0; q < sizes.size() / 2; ++q) {
        const float w = sizes[2 * q], h = sizes[2 * q + 1];
        const float x = float(q % 40) * step, y = float(q / 40 % 20) * step;
        const float strip[16] = {x, y, 0, 0, x + w, y, 1, 0, x, y + h, 0, 1, x + w, y + h, 1, 1};
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, strip);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, strip + 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        if (flushEvery > 0 && (q + 1) % flushEvery == 0)
            glFlush();
    }
    EndBareDraw();
}

} // namespace benchsupport
