/*
 * Compiles a vertex and a fragment shader, attaches them to a program and links it. Linking is a
 * step apart from construction, so that attribute locations can be bound in between: construct,
 * BindAttribLocation, Link, then look up uniforms and Use. Failures to compile or link surface as
 * KtGLSLexception with a fixed text; GL's own explanation is in InfoLog, printed when logging is
 * on.
 */
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtGLexception.h>
#include <glaro/gl/KtShaderProgram.h>

#include <iostream>
#include <vector>

namespace kcore::gl {

namespace {

const char* const kCompileFailed = "GLSLErrorType_ShaderCompile - The Shader failed to compile.";
const char* const kLinkFailed = "GLSLErrorType_ShaderLink - The shader program failed to link.";

// The text up to the first NUL of a log GL wrote into a buffer of `length` bytes.
std::string LogText(const std::vector<char>& buffer) {
    // Callers allocate one zeroed byte more than GL may write, so a terminator is there to stop
    // at.
    return std::string(buffer.data());
}

} // namespace

std::string WithVersionLine(const std::string& source) {
    // GLSL wants the version directive ahead of the code, so the default line goes in front, and
    // only when the source has none.
    if (source.find("#version") != std::string::npos)
        return source;
    return GlslVersionLine + source;
}

KtShader::KtShader(std::uint32_t type, const std::string& source, bool log) : type_(type) {
    const GlApi& gl = Gl();
    id_ = gl.CreateShader(type);
    const std::string text = WithVersionLine(source);
    const GLchar* pointer = text.c_str();
    const GLint length = static_cast<GLint>(text.size());
    gl.ShaderSource(id_, 1, &pointer, &length);
    if (id_ != 0)
        Compile(log);
}

KtShader::~KtShader() {
    if (id_ != 0)
        Gl().DeleteShader(id_);
}

std::string KtShader::InfoLog() {
    // The log is fetched on first request and kept; an empty one is asked for again.
    if (infoLog_.empty() && id_ != 0) {
        GLint length = 0;
        Gl().GetShaderiv(id_, GL_INFO_LOG_LENGTH, &length);
        if (length > 0) {
            std::vector<char> buffer(std::size_t(length) + 1, '\0');
            Gl().GetShaderInfoLog(id_, length, nullptr, buffer.data());
            infoLog_ = LogText(buffer);
        }
    }
    return infoLog_;
}

void KtShader::Compile(bool log) {
    const GlApi& gl = Gl();
    gl.CompileShader(id_);
    GLint status = GL_FALSE;
    gl.GetShaderiv(id_, GL_COMPILE_STATUS, &status);
    compiled_ = status == GL_TRUE;
    // Printed before the status is acted on, since the exception thrown below does not carry the
    // log.
    if (log)
        std::cout << InfoLog() << std::endl;
    if (!compiled_)
        throw KtGLSLexception(kCompileFailed, GLSLErrorType_ShaderCompile);
}

KtShaderProgram::KtShaderProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                 bool log) {
    const GlApi& gl = Gl();
    id_ = gl.CreateProgram();
    try {
        {
            // The wrapper deletes its shader at the end of this scope, but GL only marks an
            // attached shader for deletion and keeps it until it is detached. The program can
            // therefore still link with it.
            const KtShader vertex(GL_VERTEX_SHADER, vertexSource, log);
            gl.AttachShader(id_, vertex.Id());
        }
        const KtShader fragment(GL_FRAGMENT_SHADER, fragmentSource, log);
        gl.AttachShader(id_, fragment.Id());
    } catch (...) {
        // A throwing constructor gets no destructor call, so the program and a vertex shader
        // already attached are released here.
        Release();
        throw;
    }
}

KtShaderProgram::~KtShaderProgram() {
    Release();
}

// Detaching lets GL free the shaders already marked for deletion. Clearing the id makes a second
// call do nothing.
void KtShaderProgram::Release() {
    if (id_ == 0)
        return;
    const GlApi& gl = Gl();
    // Room for 10 is ample for the two the constructor attaches; count says how many entries were
    // filled.
    GLuint shaders[10] = {};
    GLsizei count = 0;
    gl.GetAttachedShaders(id_, 10, &count, shaders);
    for (GLsizei i = 0; i < count; ++i)
        gl.DetachShader(id_, shaders[i]);
    gl.DeleteProgram(id_);
    id_ = 0;
}

// GL applies the binding at the next link, so a call after Link has no effect on the linked
// program.
void KtShaderProgram::BindAttribLocation(std::uint32_t index, const std::string& name) {
    Gl().BindAttribLocation(id_, index, name.c_str());
}

void KtShaderProgram::Link(bool log) {
    const GlApi& gl = Gl();
    gl.LinkProgram(id_);
    GLint status = GL_FALSE;
    gl.GetProgramiv(id_, GL_LINK_STATUS, &status);
    linked_ = status == GL_TRUE;
    if (log)
        std::cout << InfoLog() << std::endl;
    if (!linked_)
        throw KtGLSLexception(kLinkFailed, GLSLErrorType_ShaderLink);
}

std::string KtShaderProgram::InfoLog() {
    if (infoLog_.empty() && id_ != 0) {
        GLint length = 0;
        Gl().GetProgramiv(id_, GL_INFO_LOG_LENGTH, &length);
        if (length > 0) {
            std::vector<char> buffer(std::size_t(length) + 1, '\0');
            Gl().GetProgramInfoLog(id_, length, nullptr, buffer.data());
            infoLog_ = LogText(buffer);
        }
    }
    return infoLog_;
}

// Needs a linked program. GL gives -1 for a name that is not an active uniform, including one the
// linker dropped as unused.
std::int32_t KtShaderProgram::GetUniformLocation(const std::string& name) const {
    return Gl().GetUniformLocation(id_, name.c_str());
}

void KtShaderProgram::Use() const {
    Gl().UseProgram(id_);
}

} // namespace kcore::gl
