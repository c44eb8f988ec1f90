/*
 * Turns one macro list of GL symbols into a struct holding a typed function pointer per row, and
 * declares two accessors that hand out tables of that struct by reference. A call enters through
 * the table of Gl() and, once the GL turn is held, goes on through the table of GlUnderTurns(), so
 * a wrapper put in the first sits outside the turn and one put in the second runs inside it. Both
 * references are mutable, and a replaced entry affects every later call made through that table.
 * InitialiseGl has to run with a context current before anything is called through Gl().
 */
#pragma once
// Every OpenGL entry point the render engine calls, in one table of function pointers filled from
// GLEW and libGL once a context is current. The engine calls GL only through Gl(), so a test can
// replace an entry with a wrapper that counts calls or injects an error code (GL 1.1 functions are
// libGL exports that no loader can hook otherwise).
//
// This header includes GLEW, which must come before any other GL header and clashes with Qt's GL
// function headers: include it only in files that include no Qt GL header.

#include <glaro/GlaroApi.h>
#include <glaro/gl/GlInitialise.h>

#include <GL/glew.h>
#include <GL/glu.h>

#include <type_traits>

// X(member, GL symbol): member names drop the gl prefix and the EXT suffix.
#define KCORE_GL_FUNCTIONS(X)                                                                                \
    X(GetError, glGetError)                                                                                  \
    X(Flush, glFlush)                                                                                        \
    X(Finish, glFinish)                                                                                      \
    X(FenceSync, glFenceSync)                                                                                \
    X(ClientWaitSync, glClientWaitSync)                                                                      \
    X(DeleteSync, glDeleteSync)                                                                              \
    X(GetIntegerv, glGetIntegerv)                                                                            \
    X(GetFloatv, glGetFloatv)                                                                                \
    X(GetBooleanv, glGetBooleanv)                                                                            \
    X(GetString, glGetString)                                                                                \
    X(Enable, glEnable)                                                                                      \
    X(Disable, glDisable)                                                                                    \
    X(IsEnabled, glIsEnabled)                                                                                \
    X(Viewport, glViewport)                                                                                  \
    X(PointSize, glPointSize)                                                                                \
    X(ClearColor, glClearColor)                                                                              \
    X(Clear, glClear)                                                                                        \
    X(BlendFunc, glBlendFunc)                                                                                \
    X(BlendFuncSeparate, glBlendFuncSeparate)                                                                \
    X(BlendEquation, glBlendEquation)                                                                        \
    X(BlendEquationSeparate, glBlendEquationSeparate)                                                        \
    X(ColorMask, glColorMask)                                                                                \
    X(Scissor, glScissor)                                                                                    \
    X(DepthMask, glDepthMask)                                                                                \
    X(DepthFunc, glDepthFunc)                                                                                \
    X(ClearDepth, glClearDepth)                                                                              \
    X(StencilFunc, glStencilFunc)                                                                            \
    X(StencilOp, glStencilOp)                                                                                \
    X(ClearStencil, glClearStencil)                                                                          \
    X(AlphaFunc, glAlphaFunc)                                                                                \
    X(CopyTexSubImage2D, glCopyTexSubImage2D)                                                                \
    X(ClearTexSubImage, glClearTexSubImage)                                                                  \
    X(ActiveTexture, glActiveTexture)                                                                        \
    X(GenTextures, glGenTextures)                                                                            \
    X(DeleteTextures, glDeleteTextures)                                                                      \
    X(BindTexture, glBindTexture)                                                                            \
    X(TexImage2D, glTexImage2D)                                                                              \
    X(TexSubImage2D, glTexSubImage2D)                                                                        \
    X(TexParameteri, glTexParameteri)                                                                        \
    X(GenSamplers, glGenSamplers)                                                                            \
    X(DeleteSamplers, glDeleteSamplers)                                                                      \
    X(BindSampler, glBindSampler)                                                                            \
    X(SamplerParameteri, glSamplerParameteri)                                                                \
    X(IsTexture, glIsTexture)                                                                                \
    X(MatrixMode, glMatrixMode)                                                                              \
    X(LoadIdentity, glLoadIdentity)                                                                          \
    X(Ortho2D, gluOrtho2D)                                                                                   \
    X(RasterPos2f, glRasterPos2f)                                                                            \
    X(DrawPixels, glDrawPixels)                                                                              \
    X(ReadPixels, glReadPixels)                                                                              \
    X(ReadBuffer, glReadBuffer)                                                                              \
    X(PixelStorei, glPixelStorei)                                                                            \
    X(DrawBuffer, glDrawBuffer)                                                                              \
    X(DrawBuffers, glDrawBuffers)                                                                            \
    X(DrawArrays, glDrawArrays)                                                                              \
    X(GenRenderbuffers, glGenRenderbuffersEXT)                                                               \
    X(DeleteRenderbuffers, glDeleteRenderbuffersEXT)                                                         \
    X(BindRenderbuffer, glBindRenderbufferEXT)                                                               \
    X(RenderbufferStorageMultisample, glRenderbufferStorageMultisampleEXT)                                   \
    X(GenFramebuffers, glGenFramebuffersEXT)                                                                 \
    X(DeleteFramebuffers, glDeleteFramebuffersEXT)                                                           \
    X(BindFramebuffer, glBindFramebufferEXT)                                                                 \
    X(FramebufferTexture2D, glFramebufferTexture2DEXT)                                                       \
    X(FramebufferRenderbuffer, glFramebufferRenderbufferEXT)                                                 \
    X(CheckFramebufferStatus, glCheckFramebufferStatusEXT)                                                   \
    X(BlitFramebuffer, glBlitFramebufferEXT)                                                                 \
    X(GenBuffers, glGenBuffers)                                                                              \
    X(DeleteBuffers, glDeleteBuffers)                                                                        \
    X(BindBuffer, glBindBuffer)                                                                              \
    X(BufferData, glBufferData)                                                                              \
    X(TexBuffer, glTexBuffer)                                                                                \
    X(MapBuffer, glMapBuffer)                                                                                \
    X(UnmapBuffer, glUnmapBuffer)                                                                            \
    X(CreateShader, glCreateShader)                                                                          \
    X(DeleteShader, glDeleteShader)                                                                          \
    X(ShaderSource, glShaderSource)                                                                          \
    X(CompileShader, glCompileShader)                                                                        \
    X(GetShaderiv, glGetShaderiv)                                                                            \
    X(GetShaderInfoLog, glGetShaderInfoLog)                                                                  \
    X(CreateProgram, glCreateProgram)                                                                        \
    X(DeleteProgram, glDeleteProgram)                                                                        \
    X(AttachShader, glAttachShader)                                                                          \
    X(DetachShader, glDetachShader)                                                                          \
    X(GetAttachedShaders, glGetAttachedShaders)                                                              \
    X(BindAttribLocation, glBindAttribLocation)                                                              \
    X(LinkProgram, glLinkProgram)                                                                            \
    X(GetProgramiv, glGetProgramiv)                                                                          \
    X(GetProgramInfoLog, glGetProgramInfoLog)                                                                \
    X(GetUniformLocation, glGetUniformLocation)                                                              \
    X(UseProgram, glUseProgram)                                                                              \
    X(Uniform1i, glUniform1i)                                                                                \
    X(Uniform1f, glUniform1f)                                                                                \
    X(Uniform1fv, glUniform1fv)                                                                              \
    X(Uniform2f, glUniform2f)                                                                                \
    X(Uniform2fv, glUniform2fv)                                                                              \
    X(Uniform3fv, glUniform3fv)                                                                              \
    X(Uniform4fv, glUniform4fv)                                                                              \
    X(UniformMatrix2fv, glUniformMatrix2fv)                                                                  \
    X(Uniform3f, glUniform3f)                                                                                \
    X(Uniform4f, glUniform4f)                                                                                \
    X(Uniform2i, glUniform2i)                                                                                \
    X(Uniform3i, glUniform3i)                                                                                \
    X(Uniform4i, glUniform4i)                                                                                \
    X(UniformMatrix3fv, glUniformMatrix3fv)                                                                  \
    X(UniformMatrix4fv, glUniformMatrix4fv)                                                                  \
    X(EnableVertexAttribArray, glEnableVertexAttribArray)                                                    \
    X(DisableVertexAttribArray, glDisableVertexAttribArray)                                                  \
    X(VertexAttribPointer, glVertexAttribPointer)

namespace kcore::gl {

// Holds nothing but plain pointers and owns no GL object, so a table can be copied whole: a test
// can save it by value, replace entries and assign the copy back to restore them. A
// default-constructed table has every entry null, and calling through a null entry is undefined
// behaviour, usually a crash, not a GL error that GetError could report. Because the members come
// from the list, a new entry point needs a row there before code can reach it as a member here,
// and whatever fills the tables has to cover that row too, or the entry stays null.
struct GlApi {
// The pointer type is taken from the symbol itself, so no signature is written by hand and a
// wrapper with the wrong parameters fails to compile when assigned. The decay is needed because
// the list mixes two kinds of symbol. glFlush is a declared function, so decltype gives the
// function type void() and decay makes it the pointer void (*)(). glCreateShader is a GLEW macro
// for a pointer variable, so decltype is a pointer type already and decay leaves it alone. Without
// decay the first kind would declare member functions instead of pointers. decltype does not
// evaluate its operand, so GLEW's pointers may still be null here.
#define KCORE_GL_MEMBER(member, symbol) std::decay_t<decltype(symbol)> member = nullptr;
    // Expands to one member declaration per row, in the order of the list: the row X(Flush,
    // glFlush) becomes a pointer member Flush that starts as nullptr. The semicolon is part of the
    // member macro, so the rows need no separator and none follows this line. Two rows with the
    // same member name would not compile, while two names for one symbol would. Adding, removing
    // or moving a row shifts the offsets of the members after it, so all code that uses the
    // struct, tests included, must be rebuilt against the same list. The helper macro is undefined
    // straight after, which keeps it from leaking into files that include this header.
    KCORE_GL_FUNCTIONS(KCORE_GL_MEMBER)
#undef KCORE_GL_MEMBER
};

// The table the engine calls through. Empty until InitialiseGl has run.
GLARO_API GlApi& Gl();

// The entries the engine's table calls once it holds the GL turn (GlTurn.h): the driver's, with the
// state record's over them. A test puts an entry here to see the calls that are made under the turn.
GLARO_API GlApi& GlUnderTurns();

} // namespace kcore::gl
