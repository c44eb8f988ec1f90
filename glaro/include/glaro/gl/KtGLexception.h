#pragma once
// The two exceptions of the GL wrapper layer and the one rule that turns a GL error value into
// KtGLexception. Messages are fixed static texts: what() returns exactly the table text.

#include <glaro/GlaroApi.h>

#include <cstdint>
#include <exception>

namespace kcore::gl {

class GLARO_API KtGLexception : public std::exception {
public:
    KtGLexception(const char* message, std::int32_t errorCode) noexcept
        : message_(message), errorCode_(errorCode) {}
    const char* what() const noexcept override { return message_; }
    std::int32_t ErrorCode() const noexcept { return errorCode_; }

private:
    const char* message_; // static text, never freed
    std::int32_t errorCode_;
};

enum GLSLErrorType : std::int32_t {
    GLSLErrorType_ShaderCompile = 0,
    GLSLErrorType_ShaderLink = 1,
};

class GLARO_API KtGLSLexception : public std::exception {
public:
    KtGLSLexception(const char* message, std::int32_t errorType) noexcept
        : message_(message), errorType_(errorType) {}
    const char* what() const noexcept override { return message_; }
    std::int32_t ErrorType() const noexcept { return errorType_; }

private:
    const char* message_;
    std::int32_t errorType_;
};

// The exception for a GL error value: the table text and code; any value outside the table gives
// "An unknown OpenGL error occurred." with code 1282.
GLARO_API KtGLexception GLExceptionFor(std::uint32_t glError) noexcept;

// Throws GLExceptionFor(glError) unless it is GL_NO_ERROR.
GLARO_API void CheckGLError(std::uint32_t glError);

// Reads glGetError once and applies the rule above.
GLARO_API void CheckGLError();

// Reads and logs to standard output every error left pending by earlier calls, so that the one
// read after a storage call reports that call only. `before` names the call about to be made.
GLARO_API void DrainGLErrors(const char* before);

} // namespace kcore::gl
