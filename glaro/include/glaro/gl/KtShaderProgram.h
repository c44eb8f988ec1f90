#pragma once
// GLSL shader stages and programs. Sources without a version line are compiled as GLSL 1.30, the
// oldest dialect Mesa accepts for `in` vertex inputs next to `varying` and gl_FragColor.

#include <glaro/GlaroApi.h>

#include <cstdint>
#include <memory>
#include <string>

namespace kcore::gl {

// The line put in front of sources that have none.
inline constexpr const char* GlslVersionLine = "#version 130\n";
// The source as handed to GL: unchanged when it has a version line, else prefixed with it.
GLARO_API std::string WithVersionLine(const std::string& source);

class GLARO_API KtShader {
public:
    // Creates the shader and, when GL gave it a name, compiles it (a failure throws).
    KtShader(std::uint32_t type, const std::string& source, bool log);
    ~KtShader();
    KtShader(const KtShader&) = delete;
    KtShader& operator=(const KtShader&) = delete;

    // glCompileShader; with log on, writes the info log and a line end to standard output.
    // Throws KtGLSLexception (GLSLErrorType_ShaderCompile) when it does not compile.
    void Compile(bool log);

    std::uint32_t Id() const { return id_; }
    std::uint32_t Type() const { return type_; }
    bool IsCompiled() const { return compiled_; }
    // The compiler's log, fetched once.
    std::string InfoLog();

private:
    std::uint32_t id_ = 0;
    std::uint32_t type_;
    bool compiled_ = false;
    std::string infoLog_;
};

class GLARO_API KtShaderProgram {
public:
    // Creates the program and compiles and attaches a vertex, then a fragment shader; does not
    // link. A compile failure throws KtGLSLexception and deletes what was made.
    KtShaderProgram(const std::string& vertexSource, const std::string& fragmentSource, bool log);
    // Detaches its shaders (at most 10) and deletes the program.
    ~KtShaderProgram();
    KtShaderProgram(const KtShaderProgram&) = delete;
    KtShaderProgram& operator=(const KtShaderProgram&) = delete;

    void BindAttribLocation(std::uint32_t index, const std::string& name);
    // glLinkProgram; with log on, writes the info log and a line end to standard output. Throws
    // KtGLSLexception (GLSLErrorType_ShaderLink) when it does not link.
    void Link(bool log);
    // The linker's log, fetched once.
    std::string InfoLog();
    // -1 for a name the program does not use.
    std::int32_t GetUniformLocation(const std::string& name) const;
    void Use() const;

    std::uint32_t Id() const { return id_; }
    bool IsLinked() const { return linked_; }

private:
    void Release();

    std::uint32_t id_ = 0;
    bool linked_ = false;
    std::string infoLog_;
};

using KtShaderProgramPtr = std::shared_ptr<KtShaderProgram>;

} // namespace kcore::gl
