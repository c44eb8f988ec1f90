#pragma once
// Which GLSL program is in use and which shader data (the uniform set of a blend program) belongs
// to it, so that switching programs ends the previous program's data first; owner of the table of
// basic programs.

#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtShaderProgramTable.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace oxel::glaro::lib {

class ShaderManager;
class Blend;

// Set while the engine builds its programs: every builder then writes its log heading and closing
// lines and the compile and link logs to standard output. Process-wide; the engine made last sets
// it.
extern bool LogShaders;

// The per-program state that a program's user leaves bound to the shader manager.
class AbstractShaderData {
public:
    virtual ~AbstractShaderData() = default;
    // Undoes what the data set up (blend state and the like).
    virtual void End(ShaderManager& manager) = 0;
    // The GL name of the program the data belongs to.
    virtual std::uint32_t ProgramId() const = 0;
};

using AbstractShaderDataPtr = std::shared_ptr<AbstractShaderData>;

class ShaderManager {
public:
    // Builds the table of basic programs; throws
    // KtGLSLexception when one fails.
    explicit ShaderManager(bool log);
    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    // Makes the program current; glUseProgram only when GL, as the state record knows it, has
    // another program in use. Shader data of another program is ended and released first. Returns whether
    // glUseProgram was called. An empty pointer throws std::invalid_argument.
    bool UseProgram(const kcore::gl::KtShaderProgramPtr& program);

    // Makes the blend's program current (UseProgram); when that changed the program, a new
    // BlendShaderData of the blend becomes the current shader data (also when the program was
    // current without one). Returns whether the program changed.
    bool UseBlend(Blend& blend);

    // Ends the current shader data, uses table program n, sets its matrix uniform (16 floats as
    // given, column-major), its sampler to `textureUnit` - GL_TEXTURE0 for programs other than 0
    // and 12, and for program 14 baseTextureDim = (x, y). Always true.
    bool UseTableProgram(int n, const float* matrix, std::uint32_t textureUnit, float x, float y);

    // Ends and releases the shader data, glUseProgram(0), releases the program. (Releasing the data
    // without ending it would leave a particle blend's GL blending on for the next draw.)
    void Unbind(int unused = 0);
    // Ends and releases the shader data; when GL has a program in use, glUseProgram(0); releases the
    // program.
    void ReleaseProgram();

    const kcore::gl::KtShaderProgramPtr& CurrentProgram() const { return currentProgram_; }
    const AbstractShaderDataPtr& CurrentShaderData() const { return currentShaderData_; }
    const kcore::gl::KtShaderProgramTablePtr& ProgramTable() const { return programTable_; }
    // The one-pass programs of two adjacent full-frame layers, one for each pair of texture functions
    // (lower * 5 + upper), each built by its first draw in this context.
    kcore::gl::KtShaderProgramPtr& LayerPairProgram(std::size_t index) {
        return layerPairPrograms_.at(index);
    }
    // The fused passes of pixel-stage runs, by what they fuse (StageRunKey and the pass's kind),
    // each built by its first draw in this context; one whose stages did not build is kept empty,
    // so that it is not tried again.
    struct StageProgram {
        kcore::gl::KtShaderProgramPtr program;
        bool refused = false;
    };
    StageProgram& StageRunProgram(const std::string& key) { return stagePrograms_[key]; }

private:
    friend struct ShaderManagerTestAccess;
    void EndShaderData();

    kcore::gl::KtShaderProgramPtr currentProgram_;
    kcore::gl::KtShaderProgramTablePtr programTable_;
    AbstractShaderDataPtr currentShaderData_;
    std::array<kcore::gl::KtShaderProgramPtr, 25> layerPairPrograms_;
    std::map<std::string, StageProgram> stagePrograms_;
};

} // namespace oxel::glaro::lib
