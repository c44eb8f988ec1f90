#pragma once
// The module data of an effect module: it owns the module's GLSL programs (built at message 8,
// deleted at message 1), finds them by name through a sorted name table, remembers which one is
// current and sets uniforms on it by name. Uniforms are looked up on every call; there is no cache.

#include <glaro/gl/KtGLexception.h>
#include <glaro/gl/KtShaderProgram.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oxel::framework {

class EffectData {
public:
    EffectData() = default;
    // Deletes every program (modules destroy the data through a base pointer).
    virtual ~EffectData();
    EffectData(const EffectData&) = delete;
    EffectData& operator=(const EffectData&) = delete;

    // Compiles both stages into a new program under the name, without binding or linking. A stage
    // that does not compile throws KtGLSLexception and nothing is added. A name added twice gets two
    // entries; FindProgram then answers either.
    virtual void AddProgram(const std::string& vertexSource, const std::string& fragmentSource, bool verbose,
                            const std::string& name);
    // Links the named program; false for a name never added. A failed link throws KtGLSLexception.
    virtual bool LinkProgramByName(const std::string& name, bool verbose);
    virtual bool LinkProgram(int index, bool verbose);
    // Adds, binds in_Position to 0 and in_TexCoord to 8, links; answers 1 (a failure throws).
    virtual int BuildProgram(const std::string& vertexSource, const std::string& fragmentSource, bool verbose,
                             const std::string& name);
    // The same with in_Position 0, in_TexCoord0 8 and in_TexCoord1 9.
    virtual int BuildTwoCoordProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                     bool verbose, const std::string& name);

    // Index of the named program (binary search of the sorted names), -1 for none.
    int FindProgram(const std::string& name) const;
    // Makes the program at the index current; an index out of range changes nothing.
    void UseProgram(int index);
    void UseProgramByName(const std::string& name);
    // glUseProgram(0) when there are programs at all; current becomes -1 either way.
    void UnbindProgram();
    // GL name of the program at the index, -1 when out of range.
    int ProgramName(int index) const;
    int ProgramNameByName(const std::string& name) const;
    void BindAttribute(const std::string& programName, std::uint32_t index, const std::string& attribute);
    // Location of a uniform of the current program; -1 without a current program.
    int UniformLocation(const std::string& name) const;

    // Uploads to a uniform of the current program, looked up by name. Without a current program
    // nothing happens; a name the program does not use (location -1) is ignored by GL.
    void SetUniform1i(const std::string& name, int value);
    void SetUniform2i(const std::string& name, int x, int y);
    void SetUniform1f(const std::string& name, float value);
    void SetUniform2f(const std::string& name, float x, float y);
    void SetUniform3f(const std::string& name, float x, float y, float z);
    void SetUniform4f(const std::string& name, float x, float y, float z, float w);
    // One matrix of 16 floats in GL's column order, not transposed.
    void SetUniformMatrix4(const std::string& name, const float* matrix);
    // The int 0: a sampler reading texture unit 0.
    void SetSamplerUnit0(const std::string& name);

    // Deletes every program and empties both tables, so that names can be built again; current is
    // left as it was.
    void ClearPrograms();

    int ProgramCount() const { return static_cast<int>(programs_.size()); }
    int Current() const { return current_; }

    // Uploads by location, without a look-up.
    static void SetUniformAt(int location, float x);
    static void SetUniformAt(int location, float x, float y);
    static void SetUniformAt(int location, float x, float y, float z);
    static void SetUniformAt(int location, float x, float y, float z, float w);
    static void SetUniformAt(int location, int x);
    static void SetUniformAt(int location, int x, int y);
    static void SetUniformAt(int location, int x, int y, int z);
    static void SetUniformAt(int location, int x, int y, int z, int w);
    static void SetUniformMatrix4At(int location, const float* matrix);

    // Aliases under the names some module descriptions use; one implementation each.
    void StopUsingProgram() { UnbindProgram(); }

private:
    int CurrentProgramName() const;

    std::vector<std::unique_ptr<kcore::gl::KtShaderProgram>> programs_;
    std::vector<std::pair<std::string, int>> names_; // sorted by name, byte by byte
    int current_ = -1;
};

} // namespace oxel::framework
