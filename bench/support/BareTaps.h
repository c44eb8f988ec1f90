#pragma once
// The bare baseline of the blur passes: full-frame quads whose fragments do nothing but read a
// source texture a given number of times along one axis and add the reads up, the quads summed
// by additive blending. Given the kernel's reads per pixel draw by draw, it is the least work that
// many reads can cost on this rasteriser, without the kernel's weights, windows and clamps.

#include "BareQuad.h"

#include <core/RenderHelpers.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtShaderProgram.h>
#include <passes/depthoffield/DepthOfFieldRenderer.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace benchsupport {

// One full-frame draw: `reads` texture reads a fragment, `step` texels apart along x or y.
struct BareTapDraw {
    int reads = 1;
    float step = 1.0f;
    bool alongY = false;
};

class BareTaps {
public:
    BareTaps() {
        // The vertex program of the kernels' own full-frame passes.
        program_ = std::make_shared<kcore::gl::KtShaderProgram>(
            oxel::glaro::lib::DepthOfFieldRenderer::PassVertexSource(),
            "varying vec2 ex_TexCoord;\n"
            "uniform sampler2D colorMap;\n"
            "uniform vec2 offset;\n"
            "uniform float reads;\n"
            "void main()\n{\n"
            "\tvec4 sum = vec4(0.0);\n"
            "\tvec2 c = ex_TexCoord - offset * (reads * 0.5);\n"
            "\tfor (float i = 0.0; i < reads; i += 1.0) {\n"
            "\t\tsum += texture2D(colorMap, c);\n"
            "\t\tc += offset;\n"
            "\t}\n"
            "\tgl_FragColor = sum / reads;\n"
            "}\n",
            false);
        program_->BindAttribLocation(0, "in_Position");
        program_->BindAttribLocation(8, "in_TexCoord");
        program_->Link(false);
        clipEyeMatrix_ = program_->GetUniformLocation("clipEyeMatrix");
        colorMap_ = program_->GetUniformLocation("colorMap");
        offset_ = program_->GetUniformLocation("offset");
        reads_ = program_->GetUniformLocation("reads");
    }

    static int ReadsPerPixel(const std::vector<BareTapDraw>& draws) {
        int total = 0;
        for (const BareTapDraw& d : draws)
            total += d.reads;
        return total;
    }

    // The draws over a cleared width x height `target` attached to `frameBuffer`, `source` on unit
    // 0 (linear filtering, as the kernels read), finished.
    void Draw(GLuint frameBuffer, GLuint target, GLuint source, int width, int height,
              const std::vector<BareTapDraw>& draws) const {
        float projection[16];
        oxel::glaro::lib::SetOrthographicViewport(static_cast<std::uint32_t>(width),
                                                  static_cast<std::uint32_t>(height), width, height, 1.0f,
                                                  projection);
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        const float strip[16] = {0, 0, 0, 0, w, 0, 1, 0, 0, h, 0, 1, w, h, 1, 1};
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glUseProgram(program_->Id());
        glUniformMatrix4fv(clipEyeMatrix_, 1, GL_FALSE, projection);
        glUniform1i(colorMap_, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, strip);
        glVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 16, strip + 2);
        for (const BareTapDraw& d : draws) {
            glUniform2f(offset_, d.alongY ? 0.0f : d.step / w, d.alongY ? d.step / h : 0.0f);
            glUniform1f(reads_, static_cast<float>(d.reads));
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glFlush();
        }
        EndBareDraw();
    }

private:
    kcore::gl::KtShaderProgramPtr program_;
    std::int32_t clipEyeMatrix_ = -1;
    std::int32_t colorMap_ = -1;
    std::int32_t offset_ = -1;
    std::int32_t reads_ = -1;
};

} // namespace benchsupport
