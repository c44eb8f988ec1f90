#pragma once
// The floor of a dissolve on this rasteriser: both pictures read once per pixel with texelFetch (no
// filtering: they are drawn 1:1 on whole pixels) and mixed in one full-frame pass, nothing waited for
// inside the frame; a frame of one picture is one pass reading it once. The same passes work on
// frames held as the encoder's planes (Y, then U, then V, their bytes packed four to a texel), since
// a mix of planes is the planes of the mix: what is read back is then the encoder's input as it is.

#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtTexture.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace benchsupport {

class BareMix {
public:
    BareMix() {
        const char* const vertex = "in vec2 in_Position;\n"
                                   "void main() { gl_Position = vec4(in_Position, 0.0, 1.0); }\n";
        mix_ = Program(vertex,
                       "uniform sampler2D lower;\n"
                       "uniform sampler2D upper;\n"
                       "uniform float amount;\n"
                       "void main() {\n"
                       "    ivec2 p = ivec2(gl_FragCoord.xy);\n"
                       "    gl_FragColor = mix(texelFetch(lower, p, 0), texelFetch(upper, p, 0), amount);\n"
                       "}\n");
        copy_ =
            Program(vertex, "uniform sampler2D lower;\n"
                            "void main() { gl_FragColor = texelFetch(lower, ivec2(gl_FragCoord.xy), 0); }\n");
        lower_ = mix_->GetUniformLocation("lower");
        upper_ = mix_->GetUniformLocation("upper");
        amount_ = mix_->GetUniformLocation("amount");
        copyLower_ = copy_->GetUniformLocation("lower");
        glGenFramebuffersEXT(1, &frameBuffer_);
    }
    ~BareMix() { glDeleteFramebuffersEXT(1, &frameBuffer_); }
    BareMix(const BareMix&) = delete;
    BareMix& operator=(const BareMix&) = delete;

    // A target or source of the floor's passes: texels read and written whole, never filtered.
    static kcore::gl::KtTexturePtr Texture(int width, int height, const void* pixels = nullptr) {
        return std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA8, width, height, GL_RGBA,
                                                      GL_UNSIGNED_BYTE, GL_NEAREST, pixels);
    }

    // `amount` of `upper` over the rest of `lower` into `target` (all of one size), then the target's
    // texels read back as `format` (GL_BGR for packed rows, GL_RGBA for planes), tightly packed.
    void MixAndRead(const kcore::gl::KtTexture& lower, const kcore::gl::KtTexture& upper,
                    const kcore::gl::KtTexture& target, float amount, GLenum format,
                    std::uint8_t* out) const {
        glUseProgram(mix_->Id());
        glUniform1i(lower_, 0);
        glUniform1i(upper_, 1);
        glUniform1f(amount_, amount);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, upper.Id());
        DrawAndRead(lower, target, format, out);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // `source` alone, drawn into `target` and read back so.
    void CopyAndRead(const kcore::gl::KtTexture& source, const kcore::gl::KtTexture& target, GLenum format,
                     std::uint8_t* out) const {
        glUseProgram(copy_->Id());
        glUniform1i(copyLower_, 0);
        DrawAndRead(source, target, format, out);
    }

    // The texture shape that holds `bytes` of planes `rowBytes` (a multiple of four) to a row.
    static int PlaneRows(std::size_t bytes, int rowBytes) {
        return static_cast<int>((bytes + std::size_t(rowBytes) - 1) / std::size_t(rowBytes));
    }

private:
    static kcore::gl::KtShaderProgramPtr Program(const char* vertex, const char* fragment) {
        auto program = std::make_shared<kcore::gl::KtShaderProgram>(vertex, fragment, false);
        program->BindAttribLocation(0, "in_Position");
        program->Link(false);
        return program;
    }

    // One full-frame draw of the bound program with `lower` on unit 0, and the read-back.
    void DrawAndRead(const kcore::gl::KtTexture& lower, const kcore::gl::KtTexture& target, GLenum format,
                     std::uint8_t* out) const {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer_);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target.Id(),
                                  0);
        glViewport(0, 0, target.Width(), target.Height());
        glDisable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, lower.Id());
        static const float kStrip[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kStrip);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, target.Width(), target.Height(), format, GL_UNSIGNED_BYTE, out);
        glUseProgram(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }

    kcore::gl::KtShaderProgramPtr mix_, copy_;
    GLuint frameBuffer_ = 0;
    std::int32_t lower_ = -1;
    std::int32_t upper_ = -1;
    std::int32_t amount_ = -1;
    std::int32_t copyLower_ = -1;
};

} // namespace benchsupport
