/*
 * Turns GL error codes into exceptions and clears errors left over from earlier calls.
 * GLExceptionFor builds the exception without throwing it, so a caller can delete its half-made
 * object first and throw afterwards. CheckGLError throws at once, for a code it is given or for
 * one it reads itself. DrainGLErrors goes before a group of GL calls, so that an error read after
 * them is their own.
 */
#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtGLexception.h>

#include <iostream>

namespace kcore::gl {

KtGLexception GLExceptionFor(std::uint32_t glError) noexcept {
    switch (glError) {
    case GL_INVALID_ENUM:
        return {"GL_INVALID_ENUM - An unacceptable value is specified for an enumerated argument. \nThe "
                "offending command is ignored and has no other side effect than to set the error flag.",
                1280};
    case GL_INVALID_VALUE:
        return {"GL_INVALID_VALUE - A numeric argument is out of range.\nThe offending command is ignored "
                "and has no other side effect than to set the error flag.",
                1281};
    case GL_INVALID_OPERATION:
        return {"GL_INVALID_OPERATION - The specified operation is not allowed in the current state.\nThe "
                "offending command is ignored and has no other side effect than to set the error flag.",
                1282};
    case GL_STACK_OVERFLOW:
        return {"GL_STACK_OVERFLOW - This command would cause a stack overflow.\nThe offending command is "
                "ignored and has no other side effect than to set the error flag.",
                1283};
    case GL_STACK_UNDERFLOW:
        return {"GL_STACK_UNDERFLOW - This command would cause a stack underflow.\nThe offending command is "
                "ignored and has no other side effect than to set the error flag.",
                1284};
    case GL_OUT_OF_MEMORY:
        return {"GL_OUT_OF_MEMORY - There is not enough memory left to execute the command.\nThe state of "
                "the GL is undefined, except for the state of the error flags, after this error is recorded.",
                1285};
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return {"GL_INVALID_FRAMEBUFFER_OPERATION", 1286};
    // An unlisted code is reported as 1282, the value GL_INVALID_OPERATION has too, so the message
    // tells the two apart. GL_NO_ERROR would land here as well, which is why callers test for it
    // first.
    default:
        return {"An unknown OpenGL error occurred.", 1282};
    }
}

void CheckGLError(std::uint32_t glError) {
    if (glError != GL_NO_ERROR)
        throw GLExceptionFor(glError);
}

void CheckGLError() {
    CheckGLError(Gl().GetError());
}

void DrainGLErrors(const char* before) {
    // A lost context reports errors for ever; a handful of reads is all any real backlog needs.
    for (int i = 0; i < 16; ++i) {
        // A read returns one error and clears it. With two pending, two lines are printed and the
        // third read ends the loop.
        const GLenum pending = Gl().GetError();
        if (pending == GL_NO_ERROR)
            return;
        std::cout << "OpenGL error " << pending << " was pending before " << before << std::endl;
    }
}

} // namespace kcore::gl
