#include <framework/EffectData.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>

namespace oxel::framework {

using kcore::gl::Gl;

EffectData::~EffectData() = default;

void EffectData::AddProgram(const std::string& vertexSource, const std::string& fragmentSource, bool verbose,
                            const std::string& name) {
    programs_.push_back(std::make_unique<kcore::gl::KtShaderProgram>(vertexSource, fragmentSource, verbose));
    names_.emplace_back(name, static_cast<int>(programs_.size()) - 1);
    std::sort(names_.begin(), names_.end(),
              [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
}

bool EffectData::LinkProgramByName(const std::string& name, bool verbose) {
    const int index = FindProgram(name);
    return index >= 0 && LinkProgram(index, verbose);
}

bool EffectData::LinkProgram(int index, bool verbose) {
    if (index < 0 || index >= ProgramCount())
        return false;
    programs_[index]->Link(verbose);
    return programs_[index]->IsLinked();
}

int EffectData::BuildProgram(const std::string& vertexSource, const std::string& fragmentSource, bool verbose,
                             const std::string& name) {
    AddProgram(vertexSource, fragmentSource, verbose, name);
    const int index = ProgramCount() - 1;
    programs_[index]->BindAttribLocation(0, "in_Position");
    programs_[index]->BindAttribLocation(8, "in_TexCoord");
    return LinkProgram(index, verbose) ? 1 : 5;
}

int EffectData::BuildTwoCoordProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                     bool verbose, const std::string& name) {
    AddProgram(vertexSource, fragmentSource, verbose, name);
    const int index = ProgramCount() - 1;
    programs_[index]->BindAttribLocation(0, "in_Position");
    programs_[index]->BindAttribLocation(8, "in_TexCoord0");
    programs_[index]->BindAttribLocation(9, "in_TexCoord1");
    return LinkProgram(index, verbose) ? 1 : 5;
}

int EffectData::FindProgram(const std::string& name) const {
    std::size_t lo = 0, hi = names_.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const int order = name.compare(names_[mid].first);
        if (order == 0)
            return names_[mid].second;
        if (order < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return -1;
}

void EffectData::UseProgram(int index) {
    if (index < 0 || index >= ProgramCount())
        return;
    current_ = index;
    Gl().UseProgram(programs_[index]->Id());
}

void EffectData::UseProgramByName(const std::string& name) {
    UseProgram(FindProgram(name));
}

void EffectData::UnbindProgram() {
    if (!programs_.empty())
        Gl().UseProgram(0);
    current_ = -1;
}

int EffectData::ProgramName(int index) const {
    if (index < 0 || index >= ProgramCount())
        return -1;
    return static_cast<int>(programs_[index]->Id());
}

int EffectData::ProgramNameByName(const std::string& name) const {
    return ProgramName(FindProgram(name));
}

void EffectData::BindAttribute(const std::string& programName, std::uint32_t index,
                               const std::string& attribute) {
    const int program = FindProgram(programName);
    if (program >= 0)
        programs_[program]->BindAttribLocation(index, attribute);
}

int EffectData::CurrentProgramName() const {
    return ProgramName(current_);
}

int EffectData::UniformLocation(const std::string& name) const {
    if (current_ < 0 || current_ >= ProgramCount())
        return -1;
    return programs_[current_]->GetUniformLocation(name);
}

void EffectData::SetUniform1i(const std::string& name, int value) {
    if (CurrentProgramName() >= 0)
        SetUniformAt(UniformLocation(name), value);
}

void EffectData::SetUniform2i(const std::string& name, int x, int y) {
    if (CurrentProgramName() >= 0)
        SetUniformAt(UniformLocation(name), x, y);
}

void EffectData::SetUniform1f(const std::string& name, float value) {
    if (CurrentProgramName() >= 0)
        SetUniformAt(UniformLocation(name), value);
}

void EffectData::SetUniform2f(const std::string& name, float x, float y) {
    if (CurrentProgramName() >= 0)
        SetUniformAt(UniformLocation(name), x, y);
}

void EffectData::SetUniform3f(const std::string& name, float x, float y, float z) {
    if (CurrentProgramName() >= 0)
        SetUniformAt(UniformLocation(name), x, y, z);
}

void EffectData::SetUniform4f(const std::string& name, float x, float y, float z, float w) {
    if (CurrentProgramName() >= 0)
        SetUniformAt(UniformLocation(name), x, y, z, w);
}

void EffectData::SetUniformMatrix4(const std::string& name, const float* matrix) {
    if (CurrentProgramName() >= 0)
        SetUniformMatrix4At(UniformLocation(name), matrix);
}

void EffectData::SetSamplerUnit0(const std::string& name) {
    SetUniform1i(name, 0);
}

void EffectData::ClearPrograms() {
    programs_.clear();
    names_.clear();
}

void EffectData::SetUniformAt(int location, float x) {
    Gl().Uniform1f(location, x);
}

void EffectData::SetUniformAt(int location, float x, float y) {
    Gl().Uniform2f(location, x, y);
}

void EffectData::SetUniformAt(int location, float x, float y, float z) {
    Gl().Uniform3f(location, x, y, z);
}

void EffectData::SetUniformAt(int location, float x, float y, float z, float w) {
    Gl().Uniform4f(location, x, y, z, w);
}

void EffectData::SetUniformAt(int location, int x) {
    Gl().Uniform1i(location, x);
}

void EffectData::SetUniformAt(int location, int x, int y) {
    Gl().Uniform2i(location, x, y);
}

void EffectData::SetUniformAt(int location, int x, int y, int z) {
    Gl().Uniform3i(location, x, y, z);
}

void EffectData::SetUniformAt(int location, int x, int y, int z, int w) {
    Gl().Uniform4i(location, x, y, z, w);
}

void EffectData::SetUniformMatrix4At(int location, const float* matrix) {
    Gl().UniformMatrix4fv(location, 1, GL_FALSE, matrix);
}

} // namespace oxel::framework
