#include <core/ShaderManager.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>

#include <stdexcept>

namespace oxel::glaro::lib {

using namespace kcore::gl;

bool LogShaders = false;

ShaderManager::ShaderManager(bool log) : programTable_(std::make_shared<KtShaderProgramTable>(log)) {}

void ShaderManager::EndShaderData() {
    if (!currentShaderData_)
        return;
    // Released before it ends, so that whatever End reaches finds no shader data current.
    const AbstractShaderDataPtr data = std::move(currentShaderData_);
    currentShaderData_.reset();
    data->End(*this);
}

bool ShaderManager::UseProgram(const KtShaderProgramPtr& program) {
    if (!program)
        throw std::invalid_argument("UseProgram needs a program");
    // Whether GL has the program in use is the state record's answer: a module's own glUseProgram
    // between two of ours is read back there, where a copy kept here would go stale.
    if (currentShaderData_ && currentShaderData_->ProgramId() != program->Id()) {
        EndShaderData();
    } else if (GlStateRecord::Program() == program->Id()) {
        currentProgram_ = program;
        return false;
    }
    currentProgram_ = program;
    Gl().UseProgram(program->Id());
    return true;
}

bool ShaderManager::UseTableProgram(int n, const float* matrix, std::uint32_t textureUnit, float x, float y) {
    EndShaderData();
    const GlApi& gl = Gl();
    const KtShaderProgramPtr& program = programTable_->ProgramAt(n);
    const KtShaderProgramTable::Locations& locations = programTable_->LocationsAt(n);
    program->Use();
    gl.UniformMatrix4fv(locations.clipEyeMatrix, 1, GL_FALSE, matrix);
    if (n != KtShaderProgramTable::Default && n != KtShaderProgramTable::ColorRGBA) {
        gl.Uniform1i(locations.textureMap, static_cast<GLint>(textureUnit - GL_TEXTURE0));
        if (n == KtShaderProgramTable::FragCoord)
            gl.Uniform2f(locations.baseTextureDim, x, y);
    }
    currentProgram_ = program;
    return true;
}

void ShaderManager::Unbind(int) {
    EndShaderData();
    Gl().UseProgram(0);
    currentProgram_.reset();
}

void ShaderManager::ReleaseProgram() {
    EndShaderData();
    if (GlStateRecord::Program() != 0)
        Gl().UseProgram(0);
    currentProgram_.reset();
}

} // namespace oxel::glaro::lib
