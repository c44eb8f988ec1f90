#pragma once
// The bare baseline of the render benchmarks: one textured quad of a frame's size drawn with plain GL
// calls through the table's texture program into a texture attached to a framebuffer, finished.

#include <glaro/gl/GlApi.h>

#include <glaro/gl/KtShaderProgramTable.h>
#include <glaro/lib/RenderHelpers.h>

namespace benchsupport {

inline void DrawBareQuad(const kcore::gl::KtShaderProgramTable& table, GLuint frameBuffer, GLuint target,
                         GLuint source, int width, int height) {
    using kcore::gl::KtShaderProgramTable;
    const auto& program = table.ProgramAt(KtShaderProgramTable::TextureRGBA);
    const auto& locations = table.LocationsAt(KtShaderProgramTable::TextureRGBA);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float strip[16] = {0, 0, 0, 0, w, 0, 1, 0, 0, h, 0, 1, w, h, 1, 1};
    float projection[16];
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
    oxel::glaro::lib::SetOrthographicViewport(static_cast<std::uint32_t>(width),
                                              static_cast<std::uint32_t>(height), width, height, 1.0f,
                                              projection);
    glUseProgram(program->Id());
    glUniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, projection);
    glUniform1i(locations.textureMap, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, strip);
    glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, strip + 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(8);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glFinish();
}

} // namespace benchsupport
