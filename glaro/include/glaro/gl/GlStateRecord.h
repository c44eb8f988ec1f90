#pragma once
// The engine's record of the GL state it changes, one per thread for the context current on it, so
// that asking what a draw will do, or putting a setting back, costs no glGet or glIsEnabled. The
// table that InitialiseGl fills keeps the record up to date: its entries for the switches, masks,
// blend factors and equations, clear colour, depth and stencil, depth, stencil and alpha functions,
// depth writes, point size, pack alignment, scissor, viewport, framebuffer, program, texture unit and
// array-buffer bindings write the record as they call GL. A value the record does not hold yet (after a
// context change or Forget) is read back from GL once, when it is first asked for.
//
// GL calls that bypass the table (a module's own, Qt's, a test's direct ones) leave the record
// behind: whoever lets such code run in the engine's context calls Forget afterwards.
//
// Include GLEW through GlApi.h first: this header names GL types.

#include <glaro/GlaroApi.h>
#include <glaro/gl/GlApi.h>

#include <array>
#include <cstdint>
#include <optional>

namespace kcore::gl {

// A rectangle in window coordinates, as glScissor and glViewport take it.
struct GlRect {
    GLint x = 0, y = 0;
    GLsizei width = 0, height = 0;
    friend bool operator==(const GlRect&, const GlRect&) = default;
};

// How fragments are blended while blending is on: the factors and equations for colour and for
// alpha, as glBlendFuncSeparate and glBlendEquationSeparate take them.
struct GlBlend {
    GLenum sourceColour = GL_ONE, destinationColour = GL_ZERO;
    GLenum sourceAlpha = GL_ONE, destinationAlpha = GL_ZERO;
    GLenum colourEquation = GL_FUNC_ADD, alphaEquation = GL_FUNC_ADD;

    // The same factors for colour and alpha, under one equation.
    static constexpr GlBlend Of(GLenum source, GLenum destination, GLenum equation = GL_FUNC_ADD) {
        return GlBlend{source, destination, source, destination, equation, equation};
    }
    static constexpr GlBlend Separate(GLenum sourceColour, GLenum destinationColour, GLenum sourceAlpha,
                                      GLenum destinationAlpha, GLenum equation = GL_FUNC_ADD) {
        return GlBlend{sourceColour, destinationColour, sourceAlpha, destinationAlpha, equation, equation};
    }
    // These factors under another equation (for colour and alpha alike).
    constexpr GlBlend WithEquation(GLenum equation) const {
        GlBlend b = *this;
        b.colourEquation = b.alphaEquation = equation;
        return b;
    }
    friend bool operator==(const GlBlend&, const GlBlend&) = default;
};

// Blending as GL holds it: the switch, and the factors and equations it keeps either way.
struct GlBlending {
    bool on = false;
    GlBlend blend;
    friend bool operator==(const GlBlending&, const GlBlending&) = default;
};

// The stencil test's function and operations, as glStencilFunc and glStencilOp take them.
struct GlStencil {
    GLenum function = GL_ALWAYS;
    GLint reference = 0;
    GLuint mask = ~0u;
    GLenum fail = GL_KEEP, depthFail = GL_KEEP, pass = GL_KEEP;
    friend bool operator==(const GlStencil&, const GlStencil&) = default;
};

// Blending as the engine leaves it between draws: off, over additive factors.
inline constexpr GlBlending RestingBlending{false, GlBlend::Of(GL_ONE, GL_ONE)};

class GLARO_API GlStateRecord {
public:
    GlStateRecord() = delete;

    // Every value unknown: each is read back from GL when next asked for. The record is then that
    // of the context current now, also under a ContextPin.
    static void Forget();

    // glIsEnabled, from the record for the switches it keeps (the tests, blend, cull, logic
    // operation, stipple, discard, multisample coverage, scissor, the first eight clip planes, and
    // 2D and rectangle texturing on the active unit among the first 32).
    static bool IsEnabled(GLenum capability);
    static std::array<GLboolean, 4> ColourMask();
    static GlBlending Blending();
    // Sets the switch, factors and equations through the table.
    static void SetBlending(const GlBlending& blending);
    static std::array<GLfloat, 4> ClearColour();
    static GLdouble ClearDepth();
    static GLint ClearStencil();
    static GlStencil Stencil();
    static GLenum AlphaFunction();
    static GLfloat AlphaReference();
    static GLenum DepthFunction();
    static GLboolean DepthWrites();
    static GLfloat PointSize();
    static GLint PackAlignment();
    static GlRect ScissorBox();
    static GlRect Viewport();
    // The framebuffer drawn into (GL_DRAW_FRAMEBUFFER_BINDING).
    static GLuint DrawFramebuffer();
    static GLenum ActiveTexture();
    // The GL_TEXTURE_2D binding of a texture unit (GL_TEXTURE0 + i).
    static GLuint Texture2D(GLenum unit);
    static GLuint Program();
    static GLuint ArrayBuffer();

    // Whether fragments reach the colour buffer untouched by any test, blend, cull, clip, stipple or
    // logic operation, scissoring aside when allowed, and filled (not drawn as lines or points).
    static bool FragmentsWritePlainly(bool scissorAllowed);
    // Whether a quad drawn now writes its colours over whatever the bound framebuffer held at every
    // sample it covers: FragmentsWritePlainly with the scissor left to the caller, no multisample
    // coverage change and every colour channel written.
    static bool DrawOverwrites();

    // Puts the record's entries into a freshly filled table, over the GL functions they call.
    static void Track(GlApi& table);
};

// The scoped setters: each sets one piece of state through the table while it lives and puts back
// what the record held, also when the scope is left by an exception. They are how the engine changes
// a setting. Set outright are only the viewport, which goes with the framebuffer a draw binds, the
// resting state (Renderer::ReturnToRestingState), and what a documented pair of halves opens and
// closes for the draws between them (a blend's Begin and End, the layer-quad draw's two halves).

// Keeps GL's scissor test to a box while it lives (nothing without one).
class GLARO_API ScopedScissor {
public:
    explicit ScopedScissor(const std::optional<GlRect>& box);
    ~ScopedScissor();
    ScopedScissor(const ScopedScissor&) = delete;
    ScopedScissor& operator=(const ScopedScissor&) = delete;

private:
    bool active_;
    bool wasOn_ = false;
    GlRect saved_;
};

// Blending with `blend` while it lives, or no blending when it is empty.
class GLARO_API ScopedBlend {
public:
    explicit ScopedBlend(const std::optional<GlBlend>& blend);
    // Changes nothing: for a stretch whose steps set blending themselves and leave it set.
    ScopedBlend();
    ~ScopedBlend();
    ScopedBlend(const ScopedBlend&) = delete;
    ScopedBlend& operator=(const ScopedBlend&) = delete;

private:
    GlBlending saved_;
};

// One of the switches the record keeps (IsEnabled) on or off while it lives. Texturing is a switch
// of the texture unit active when the guard is made, and goes back on that unit.
class GLARO_API ScopedSwitch {
public:
    ScopedSwitch(GLenum capability, bool on);
    ~ScopedSwitch();
    ScopedSwitch(const ScopedSwitch&) = delete;
    ScopedSwitch& operator=(const ScopedSwitch&) = delete;

private:
    GLenum capability_;
    bool wasOn_;
    GLenum unit_ = 0;
};

class GLARO_API ScopedColourMask {
public:
    ScopedColourMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha);
    ~ScopedColourMask();
    ScopedColourMask(const ScopedColourMask&) = delete;
    ScopedColourMask& operator=(const ScopedColourMask&) = delete;

private:
    std::array<GLboolean, 4> saved_;
};

class GLARO_API ScopedClearColour {
public:
    ScopedClearColour(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
    ~ScopedClearColour();
    ScopedClearColour(const ScopedClearColour&) = delete;
    ScopedClearColour& operator=(const ScopedClearColour&) = delete;

private:
    std::array<GLfloat, 4> saved_;
};

class GLARO_API ScopedClearDepth {
public:
    explicit ScopedClearDepth(GLdouble depth);
    ~ScopedClearDepth();
    ScopedClearDepth(const ScopedClearDepth&) = delete;
    ScopedClearDepth& operator=(const ScopedClearDepth&) = delete;

private:
    GLdouble saved_;
};

class GLARO_API ScopedClearStencil {
public:
    explicit ScopedClearStencil(GLint value);
    ~ScopedClearStencil();
    ScopedClearStencil(const ScopedClearStencil&) = delete;
    ScopedClearStencil& operator=(const ScopedClearStencil&) = delete;

private:
    GLint saved_;
};

// The stencil test on with `stencil`'s function and operations while it lives.
class GLARO_API ScopedStencilTest {
public:
    explicit ScopedStencilTest(const GlStencil& stencil);
    ~ScopedStencilTest();
    ScopedStencilTest(const ScopedStencilTest&) = delete;
    ScopedStencilTest& operator=(const ScopedStencilTest&) = delete;

private:
    bool wasOn_;
    GlStencil saved_;
};

// The alpha test on with `function` against `reference` while it lives.
class GLARO_API ScopedAlphaTest {
public:
    ScopedAlphaTest(GLenum function, GLfloat reference);
    ~ScopedAlphaTest();
    ScopedAlphaTest(const ScopedAlphaTest&) = delete;
    ScopedAlphaTest& operator=(const ScopedAlphaTest&) = delete;

private:
    bool wasOn_;
    GLenum function_;
    GLfloat reference_;
};

// The depth test on with `function`, and depth writes on or off, while it lives.
class GLARO_API ScopedDepthTest {
public:
    ScopedDepthTest(GLenum function, GLboolean writes);
    ~ScopedDepthTest();
    ScopedDepthTest(const ScopedDepthTest&) = delete;
    ScopedDepthTest& operator=(const ScopedDepthTest&) = delete;

private:
    bool wasOn_;
    GLenum function_;
    GLboolean writes_;
};

class GLARO_API ScopedPointSize {
public:
    explicit ScopedPointSize(GLfloat size);
    ~ScopedPointSize();
    ScopedPointSize(const ScopedPointSize&) = delete;
    ScopedPointSize& operator=(const ScopedPointSize&) = delete;

private:
    GLfloat saved_;
};

// The row alignment of the pixels glReadPixels writes (GL_PACK_ALIGNMENT).
class GLARO_API ScopedPackAlignment {
public:
    explicit ScopedPackAlignment(GLint alignment);
    ~ScopedPackAlignment();
    ScopedPackAlignment(const ScopedPackAlignment&) = delete;
    ScopedPackAlignment& operator=(const ScopedPackAlignment&) = delete;

private:
    GLint saved_;
};

// The framebuffer bound and the viewport in force when it was made come back when it goes; in
// between the owner binds and sets what it needs.
class GLARO_API ScopedFramebufferAndViewport {
public:
    ScopedFramebufferAndViewport();
    ~ScopedFramebufferAndViewport();
    ScopedFramebufferAndViewport(const ScopedFramebufferAndViewport&) = delete;
    ScopedFramebufferAndViewport& operator=(const ScopedFramebufferAndViewport&) = delete;

private:
    GLuint framebuffer_;
    GlRect viewport_;
};

// The active texture unit and the 2D texture bound on `unit` come back when it goes.
class GLARO_API ScopedTextureUnit {
public:
    explicit ScopedTextureUnit(GLenum unit);
    ~ScopedTextureUnit();
    ScopedTextureUnit(const ScopedTextureUnit&) = delete;
    ScopedTextureUnit& operator=(const ScopedTextureUnit&) = delete;

private:
    GLenum active_;
    GLenum unit_;
    GLuint texture_;
};

// While it lives (and any nested in it), the record keeps to the context current when the outermost
// began, without asking the window-system layer which one is current at every change: that question
// costs a system call each time through the GL vendor library. Only for a stretch in which nothing
// makes another context current on the thread, such as an engine entry in the engine's context;
// code that may have switched calls Forget, which asks again.
class GLARO_API ContextPin {
public:
    ContextPin();
    ~ContextPin();
    // Whether a pin lives on this thread.
    static bool Held();
    ContextPin(const ContextPin&) = delete;
    ContextPin& operator=(const ContextPin&) = delete;
};

// Brackets code whose GL calls go round the table (a module's render): when it ends, however it
// ends, the record reads the state back from GL as it is next asked for. A census of the engine's
// GL work (a benchmark's) cannot see those calls in the table: it may watch the stretches instead.
class GLARO_API ForeignGlCalls {
public:
    // Called on the stretch's thread, with its context current: true as it begins, false as it ends
    // (however it ends). It must not throw.
    using Watcher = void (*)(bool begins);

    ForeignGlCalls() { Tell(true); }
    ~ForeignGlCalls() {
        GlStateRecord::Forget();
        Tell(false);
    }
    ForeignGlCalls(const ForeignGlCalls&) = delete;
    ForeignGlCalls& operator=(const ForeignGlCalls&) = delete;

    // The one watcher of the process, or none (nullptr); set while no stretch runs.
    static void Watch(Watcher watcher);

private:
    static void Tell(bool begins);
};

} // namespace kcore::gl
