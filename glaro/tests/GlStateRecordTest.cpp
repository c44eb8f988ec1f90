// The engine's record of the GL state: it answers what GL holds after every change made through the
// table, reads back only after Forget, puts settings back through its scoped setters however a scope
// ends, and lets the clears decide without asking GL anything.

#include "GlTest.h"
#include "GlTestContext.h"

#include <caches/ResourceCacheManager.h>
#include <core/PingPong.h>
#include <core/RenderSettings.h>
#include <core/ShaderManager.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtTexture.h>

#include <glcontext/GlContext.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace kcore::gl;
using glaro::testing::GlApiPatch;
using glaro::testing::GlTest;
using glaro::testing::RealGl;
using oxel::glaro::lib::ClearArea;

namespace {

// Checks the record by setting GL state through the table or round it, then comparing the record's
// answers with what direct glGet calls report. Tests that count queries swap four entries of the
// table for functions that add to one shared counter and pass the call on; direct gl calls do not
// go through those entries and are not counted. The fixture brings the state back to rest after
// each test and has the record forget, so the next test does not inherit a stale answer. Tests
// that switch contexts must make the test context current again before that happens, because the
// reset acts on whichever context is current.
int& Queries() {
    static int n = 0;
    return n;
}
// Passes the call to RealGl() and not to the patched entry, which is this function while a
// QueryCount lives: a call through that entry would come straight back here without end.
void GLAPIENTRY CountGetIntegerv(GLenum name, GLint* values) {
    ++Queries();
    RealGl().GetIntegerv(name, values);
}
void GLAPIENTRY CountGetFloatv(GLenum name, GLfloat* values) {
    ++Queries();
    RealGl().GetFloatv(name, values);
}
void GLAPIENTRY CountGetBooleanv(GLenum name, GLboolean* values) {
    ++Queries();
    RealGl().GetBooleanv(name, values);
}
GLboolean GLAPIENTRY CountIsEnabled(GLenum capability) {
    ++Queries();
    return RealGl().IsEnabled(capability);
}

// Counts every state query made through the table while it lives.
class QueryCount {
public:
    QueryCount() {
        patch_.Table().GetIntegerv = CountGetIntegerv;
        patch_.Table().GetFloatv = CountGetFloatv;
        patch_.Table().GetBooleanv = CountGetBooleanv;
        patch_.Table().IsEnabled = CountIsEnabled;
        // The counter is shared by every instance, so a second QueryCount made inside the scope of
        // a first would set the first one's count back to zero too.
        Queries() = 0;
    }
    int Count() const { return Queries(); }

private:
    GlApiPatch patch_;
};

// Asks GL directly, so the result is independent of the record and adds nothing to a running
// QueryCount. GL writes nothing for a name it rejects, in which case the answer is 0.
GLint Integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Only for names that GL answers with four integers, such as the scissor box and the viewport: a
// name with more values would write past the array.
GlRect Rect(GLenum name) {
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(name, v);
    return GlRect{v[0], v[1], v[2], v[3]};
}

class GlState : public GlTest {
protected:
    void TearDown() override {
        // The reset makes GL calls, so it has to come before the base class takes down what it set
        // up.
        Reset();
        GlTest::TearDown();
    }
    // The resting state, through the table.
    static void Reset() {
        const GlApi& gl = Gl();
        gl.Disable(GL_BLEND);
        gl.BlendFunc(GL_ONE, GL_ONE);
        gl.BlendEquation(GL_FUNC_ADD);
        gl.Disable(GL_SCISSOR_TEST);
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_STENCIL_TEST);
        gl.Disable(GL_CLIP_PLANE0);
        gl.Disable(GL_CLIP_PLANE0 + 7);
        gl.Disable(GL_SAMPLE_COVERAGE);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.ClearColor(0, 0, 0, 0);
        gl.ClearDepth(1.0);
        gl.ClearStencil(0);
        gl.StencilFunc(GL_ALWAYS, 0, ~0u);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        gl.Disable(GL_ALPHA_TEST);
        gl.AlphaFunc(GL_ALWAYS, 0.0f);
        gl.DepthFunc(GL_LESS);
        gl.DepthMask(GL_TRUE);
        gl.PointSize(1.0f);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        // The texturing switches belong to the active unit, so each unit is visited in turn. Unit
        // 0 comes last and stays active, which makes the texture unbound below unit 0's.
        for (const GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
            gl.ActiveTexture(unit);
            gl.Disable(GL_TEXTURE_2D);
            gl.Disable(GL_TEXTURE_RECTANGLE_ARB);
        }
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.UseProgram(0);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // The polygon mode above is set round the table, and a test may have made direct calls as
        // well. Forgetting comes last so that nothing the record held from before survives into
        // the next test.
        GlStateRecord::Forget();
    }
};

// Each change through the table is what the record then answers, and what GL holds; the answers
// come without a query.
TEST_F(GlState, ChangesThroughTheTableAreAnsweredWithoutAQuery) {
    const GlApi& gl = Gl();
    KtFrameBuffer frameBuffer;
    auto texture =
        std::make_shared<KtTexture>(GL_TEXTURE_2D, GL_RGBA, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Colour and alpha get different equations, as they get different factors above, so a record
    // that kept one value for both would be caught.
    gl.BlendEquationSeparate(GL_MAX, GL_FUNC_ADD);
    gl.Disable(GL_DEPTH_TEST);
    gl.ColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    // The fractions in this test, 0.25, 0.5 and 0.75, are exact in binary, which is why they can
    // be compared for equality after passing through float and double.
    gl.ClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    // Eight different numbers for the scissor box and the viewport: a swapped component, or one
    // rectangle answered for the other, shows up as a mismatch.
    gl.Scissor(1, 2, 3, 4);
    gl.Viewport(5, 6, 7, 8);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, frameBuffer.Id());
    gl.ActiveTexture(GL_TEXTURE3);
    gl.BindTexture(GL_TEXTURE_2D, texture->Id());
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.UseProgram(0);
    gl.ClearDepth(0.25);
    gl.ClearStencil(3);
    gl.StencilFunc(GL_EQUAL, 1, 1);
    gl.StencilOp(GL_ZERO, GL_INVERT, GL_REPLACE);
    gl.AlphaFunc(GL_GREATER, 0.75f);
    gl.DepthFunc(GL_GEQUAL);
    gl.DepthMask(GL_FALSE);
    gl.PointSize(3.0f);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Texturing is the active unit's: on for 2D on unit 3, on for rectangles on unit 1 only.
    gl.Enable(GL_TEXTURE_2D);
    gl.Disable(GL_TEXTURE_RECTANGLE_ARB);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.Disable(GL_TEXTURE_2D);
    gl.Enable(GL_TEXTURE_RECTANGLE_ARB);
    // Unit 3 is made active again, so the unqualified texturing questions below concern the unit
    // with 2D on and rectangles off.
    gl.ActiveTexture(GL_TEXTURE3);

    // Counting starts after the changes, so a query made while setting state would not count; what
    // has to be free of queries is the answering.
    const QueryCount queries;
    EXPECT_TRUE(GlStateRecord::IsEnabled(GL_BLEND));
    EXPECT_FALSE(GlStateRecord::IsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GlStateRecord::ColourMask(), (std::array<GLboolean, 4>{GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE}));
    const GlBlend separate{GL_DST_COLOR, GL_ZERO, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_MAX, GL_FUNC_ADD};
    // Compares the on switch together with all six blend values: four factors, then the colour and
    // alpha equations.
    EXPECT_EQ(GlStateRecord::Blending(), (GlBlending{true, separate}));
    EXPECT_EQ(GlStateRecord::ClearColour(), (std::array<GLfloat, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(GlStateRecord::ScissorBox(), (GlRect{1, 2, 3, 4}));
    EXPECT_EQ(GlStateRecord::Viewport(), (GlRect{5, 6, 7, 8}));
    EXPECT_EQ(GlStateRecord::DrawFramebuffer(), frameBuffer.Id());
    EXPECT_EQ(GlStateRecord::ActiveTexture(), GLenum(GL_TEXTURE3));
    EXPECT_EQ(GlStateRecord::Texture2D(GL_TEXTURE3), texture->Id());
    EXPECT_EQ(GlStateRecord::ArrayBuffer(), 0u);
    EXPECT_EQ(GlStateRecord::Program(), 0u);
    EXPECT_EQ(GlStateRecord::ClearDepth(), 0.25);
    EXPECT_EQ(GlStateRecord::ClearStencil(), 3);
    EXPECT_EQ(GlStateRecord::Stencil(), (GlStencil{GL_EQUAL, 1, 1, GL_ZERO, GL_INVERT, GL_REPLACE}));
    EXPECT_EQ(GlStateRecord::AlphaFunction(), GLenum(GL_GREATER));
    EXPECT_EQ(GlStateRecord::AlphaReference(), 0.75f);
    EXPECT_EQ(GlStateRecord::DepthFunction(), GLenum(GL_GEQUAL));
    EXPECT_EQ(GlStateRecord::DepthWrites(), GL_FALSE);
    EXPECT_EQ(GlStateRecord::PointSize(), 3.0f);
    EXPECT_EQ(GlStateRecord::PackAlignment(), 1);
    EXPECT_TRUE(GlStateRecord::IsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(GlStateRecord::IsEnabled(GL_TEXTURE_RECTANGLE_ARB));
    EXPECT_EQ(queries.Count(), 0);
    // Moving to unit 1 alone must turn both answers round: 2D was on and rectangles off on unit 3,
    // and here it is the reverse. The record therefore has to keep these switches per unit.
    gl.ActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(GlStateRecord::IsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(GlStateRecord::IsEnabled(GL_TEXTURE_RECTANGLE_ARB));
    EXPECT_EQ(queries.Count(), 0);
    // From here GL itself is asked, to show that the changes reached it and were not merely noted.
    // The count was checked before this point.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
    EXPECT_EQ(GLenum(Integer(GL_DEPTH_FUNC)), GLenum(GL_GEQUAL));
    EXPECT_EQ(Integer(GL_PACK_ALIGNMENT), 1);
    // The depth-fail operation is the second argument of StencilOp, which was GL_INVERT; GL_ZERO
    // or GL_REPLACE here would mean the operations were mixed up.
    EXPECT_EQ(GLenum(Integer(GL_STENCIL_PASS_DEPTH_FAIL)), GLenum(GL_INVERT));
    GLfloat alphaReference = 0.0f;
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaReference);
    EXPECT_EQ(alphaReference, 0.75f);
    // The 2D texture binding is also per unit, and the texture was bound on unit 3, so the binding
    // read further down needs that unit active.
    gl.ActiveTexture(GL_TEXTURE3);

    EXPECT_EQ(Rect(GL_SCISSOR_BOX), (GlRect{1, 2, 3, 4}));
    EXPECT_EQ(Rect(GL_VIEWPORT), (GlRect{5, 6, 7, 8}));
    EXPECT_EQ(GLenum(Integer(GL_BLEND_SRC_RGB)), GLenum(GL_DST_COLOR));
    EXPECT_EQ(GLenum(Integer(GL_BLEND_DST_ALPHA)), GLenum(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(GLenum(Integer(GL_BLEND_EQUATION_RGB)), GLenum(GL_MAX));
    EXPECT_EQ(GLenum(Integer(GL_BLEND_EQUATION_ALPHA)), GLenum(GL_FUNC_ADD));
    EXPECT_EQ(GLuint(Integer(GL_FRAMEBUFFER_BINDING_EXT)), frameBuffer.Id());
    EXPECT_EQ(GLuint(Integer(GL_TEXTURE_BINDING_2D)), texture->Id());

    // Deleting what is bound leaves name 0 bound, in GL and in the record.
    const GLuint textureName = texture->Id();
    // This is the only owner, so the texture object is destroyed here and its GL name with it. The
    // name was copied first because the object cannot be asked for it afterwards.
    texture.reset();
    EXPECT_EQ(GlStateRecord::Texture2D(GL_TEXTURE3), 0u);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);
    // Shows that the texture had a real name, so the zeros above are a change and not the value
    // that was there all along.
    EXPECT_NE(textureName, 0u);
}

// A change made round the table stays unseen until Forget; then the record reads it back once.
TEST_F(GlState, ForgetReadsBackWhatDirectCallsChanged) {
    // Sets the switch through the table first, so the record holds a definite off that the direct
    // call below makes stale.
    Gl().Disable(GL_SCISSOR_TEST);
    Gl().ClearColor(0, 0, 0, 0);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    EXPECT_FALSE(GlStateRecord::IsEnabled(GL_SCISSOR_TEST)) << "the record saw no change";
    GlStateRecord::Forget();
    // glBlendEquation sets the colour and the alpha equation together, so GL_FUNC_REVERSE_SUBTRACT
    // is expected in both places.
    const GlBlend left{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,   GL_ONE,
                       GL_ZERO,      GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT};
    {
        const QueryCount queries;
        EXPECT_TRUE(GlStateRecord::IsEnabled(GL_SCISSOR_TEST));
        EXPECT_EQ(GlStateRecord::ClearColour(), (std::array<GLfloat, 4>{1.0f, 0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(GlStateRecord::Blending().blend, left);
        // How many queries the first reading takes is left open; the test requires only that
        // asking for the same three things again does not raise the number.
        const int firstReads = queries.Count();
        EXPECT_TRUE(GlStateRecord::IsEnabled(GL_SCISSOR_TEST));
        EXPECT_EQ(GlStateRecord::ClearColour()[0], 1.0f);
        EXPECT_EQ(GlStateRecord::Blending().blend, left);
        EXPECT_EQ(queries.Count(), firstReads) << "read back once";
    }
    // The bracket round a module's calls forgets as it closes, also when the module throws.
    try {
        // The bracket needs a name to live until the throw; an unnamed temporary would end on this
        // line, before the module's call. Unwinding destroys it before the handler is entered.
        const ForeignGlCalls module;
        glDisable(GL_SCISSOR_TEST);
        throw std::runtime_error("module failed");
    } catch (const std::runtime_error&) {
    }
    // The record last answered true for this switch, so false can only come from reading GL again
    // after the throw.
    EXPECT_FALSE(GlStateRecord::IsEnabled(GL_SCISSOR_TEST));
}

// While a pin lives the record is taken for its context without asking GLX; a Forget asks again, so
// a context switched in meanwhile gets a record of its own, and after the pin each context's answers
// are their own again.
TEST_F(GlState, APinnedContextIsAskedForAgainAtForgetAndAfterThePin) {
    const glcontext::ContextHandle own = glcontext::Current();
    glcontext::ContextHandle second = own;
    // Only the context is exchanged; the rest of the handle stays that of the current one.
    second.context = glaro::testing::SharedSecondContext();
    ASSERT_NE(second.context, nullptr);
    Gl().Enable(GL_SCISSOR_TEST);
    // Held in an optional so that the pin can be ended at a chosen point in the middle of the
    // test, between two context switches.
    std::optional<ContextPin> pin;
    pin.emplace();
    EXPECT_TRUE(GlStateRecord::IsEnabled(GL_SCISSOR_TEST));

    ASSERT_TRUE(glcontext::MakeCurrent(second));
    // The pin is still alive, so without this call the record would go on answering for the first
    // context although the second is now current.
    GlStateRecord::Forget();
    EXPECT_FALSE(GlStateRecord::IsEnabled(GL_SCISSOR_TEST)) << "the second context's own switch";
    // The two contexts now differ in opposite ways: the first has scissor on and blending off, the
    // second scissor off and blending on. An answer taken from the wrong record is wrong for both
    // switches.
    Gl().Enable(GL_BLEND);
    EXPECT_TRUE(GlStateRecord::IsEnabled(GL_BLEND));

    ASSERT_TRUE(glcontext::MakeCurrent(own));
    // No Forget follows this switch back, so it is the end of the pin that must make the record
    // look up the context again.
    EXPECT_TRUE(ContextPin::Held());
    pin.reset();
    EXPECT_TRUE(GlStateRecord::IsEnabled(GL_SCISSOR_TEST)) << "the first context's record, not the second's";
    EXPECT_FALSE(GlStateRecord::IsEnabled(GL_BLEND));

    // Blending was turned on in the second context, which the fixture's reset does not reach, so
    // it is turned off there before the test context is made current for good.
    ASSERT_TRUE(glcontext::MakeCurrent(second));
    Gl().Disable(GL_BLEND);
    ASSERT_TRUE(glcontext::MakeCurrent(own));
    glaro::testing::MakeTestContextCurrent();
}

// Whether a draw overwrites every texel it covers, for each state that keeps it from doing so.
// A pinned record keeps to its context only while a pin lives: once the last pin is gone, however
// it ended, another context made current gets a record of its own that reads that context's state.
TEST_F(GlState, APinKeepsTheRecordToItsContextOnlyWhileItLives) {
    void* second = glaro::testing::SharedSecondContext();
    if (!second)
        GTEST_SKIP() << "no second context";
    const glcontext::ContextHandle own = glcontext::Current();
    glcontext::ContextHandle other = own;
    other.context = second;
    Gl().Enable(GL_SCISSOR_TEST);
    {
        const ContextPin pin;
        // Two pins overlap and the inner one ends first, so the pinning has to last until the
        // outer one is gone as well.
        const ContextPin nested;
        EXPECT_TRUE(GlStateRecord::IsEnabled(GL_SCISSOR_TEST));
    }
    EXPECT_THROW(
        [] {
            const ContextPin pin;
            throw std::runtime_error("the frame failed");
        }(),
        std::runtime_error);
    // All three pins have ended by now, one of them by an exception. No Forget is called before
    // the next question, so a pin left behind would show as the first context's true.
    ASSERT_TRUE(glcontext::MakeCurrent(other));
    // The second context never had its scissor test on.
    const bool onThere = GlStateRecord::IsEnabled(GL_SCISSOR_TEST);
    // The answer was taken while the second context was current; it is checked only after
    // switching back.
    glcontext::MakeCurrent(own);
    glaro::testing::MakeTestContextCurrent();
    EXPECT_FALSE(onThere);
    EXPECT_TRUE(GlStateRecord::IsEnabled(GL_SCISSOR_TEST));
    Gl().Disable(GL_SCISSOR_TEST);
}

TEST_F(GlState, DrawOverwritesOnlyUnderAPlainState) {
    // One state and its expected answers: plainWithScissor for FragmentsWritePlainly(true), plain
    // for FragmentsWritePlainly(false), and overwrites for DrawOverwrites().
    struct Row {
        const char* name;
        void (*on)();
        bool plainWithScissor, plain, overwrites;
    };
    // The three answers are not the same question. Scissor gives true, false, true: a scissored
    // draw still overwrites the texels it covers. Sample coverage and a colour mask without alpha
    // give true, true, false: they count as plain for fragments, yet the draw leaves samples or
    // channels as they were.
    const Row rows[] = {
        {"resting", [] {}, true, true, true},
        {"blend", [] { Gl().Enable(GL_BLEND); }, false, false, false},
        {"depth test", [] { Gl().Enable(GL_DEPTH_TEST); }, false, false, false},
        {"scissor", [] { Gl().Enable(GL_SCISSOR_TEST); }, true, false, true},
        {"clip plane", [] { Gl().Enable(GL_CLIP_PLANE0); }, false, false, false},
        {"last kept clip plane", [] { Gl().Enable(GL_CLIP_PLANE0 + 7); }, false, false, false},
        {"sample coverage", [] { Gl().Enable(GL_SAMPLE_COVERAGE); }, true, true, false},
        {"colour mask", [] { Gl().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); }, true, true, false},
        {"lines", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from rest, so states do not add up from row to row. The Forget at the
        // end of the reset also matters for the lines row, whose polygon mode is set round the
        // table.
        Reset();
        row.on();
        EXPECT_EQ(GlStateRecord::FragmentsWritePlainly(true), row.plainWithScissor);
        EXPECT_EQ(GlStateRecord::FragmentsWritePlainly(false), row.plain);
        EXPECT_EQ(GlStateRecord::DrawOverwrites(), row.overwrites);
    }
}

// The scoped setters put back what the record held, however their scope ends.
TEST_F(GlState, ScopedSettersRestoreOnEveryExit) {
    const GlApi& gl = Gl();
    gl.Disable(GL_SCISSOR_TEST);
    gl.Scissor(0, 0, 9, 9);
    gl.ClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    gl.Viewport(0, 0, 16, 16);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    gl.Enable(GL_BLEND);
    // The outer alpha factor, GL_ONE_MINUS_SRC_ALPHA, differs from the GL_ONE that the scope sets,
    // so both the change and the return can be seen in the same value.
    gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.BlendEquation(GL_FUNC_ADD);
    gl.Disable(GL_STENCIL_TEST);
    gl.DepthFunc(GL_LEQUAL);
    gl.DepthMask(GL_FALSE);
    gl.StencilFunc(GL_LESS, 2, 3);
    gl.StencilOp(GL_KEEP, GL_INCR, GL_DECR);
    gl.AlphaFunc(GL_LESS, 0.5f);
    gl.ActiveTexture(GL_TEXTURE0);
    // Declared outside the try block, so it outlives the setters: framebuffer 0 is bound again
    // before this one is destroyed.
    KtFrameBuffer other;
    try {
        // Every setter is a named object and lives until the throw; unwinding then ends them in
        // the reverse of this order.
        const ScopedScissor scissor(GlRect{1, 1, 2, 2});
        const ScopedClearColour clear(0, 0, 0, 0);
        // Takes no new values; it stands for the binding and the viewport as they are now, which
        // the lines before the throw then change.
        const ScopedFramebufferAndViewport framebuffer;
        const ScopedBlend widest(GlBlend::Of(GL_ONE, GL_ONE, GL_MAX));
        const ScopedStencilTest stencil(GlStencil{GL_NEVER, 0, 1, GL_INVERT, GL_INVERT, GL_INVERT});
        const ScopedAlphaTest covered(GL_GREATER, 0.0f);
        const ScopedClearStencil cleared(1);
        const ScopedColourMask alphaOnly(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        const ScopedClearDepth nearest(0.0);
        const ScopedDepthTest always(GL_ALWAYS, GL_TRUE);
        const ScopedPointSize wide(4.0f);
        const ScopedPackAlignment tight(1);
        // Texturing made on unit 0 goes back on unit 0, whichever unit is active when it ends.
        const ScopedSwitch texturing(GL_TEXTURE_2D, true);
        // Done after the texturing switch was made on unit 0, so that the scope ends with a
        // different unit active from the one the switch belongs to.
        gl.ActiveTexture(GL_TEXTURE1);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(GLenum(Integer(GL_DEPTH_FUNC)), GLenum(GL_ALWAYS));
        EXPECT_EQ(Integer(GL_PACK_ALIGNMENT), 1);
        EXPECT_EQ(GLenum(Integer(GL_STENCIL_FUNC)), GLenum(GL_NEVER));
        EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_EQ(Rect(GL_SCISSOR_BOX), (GlRect{1, 1, 2, 2}));
        EXPECT_EQ(GLenum(Integer(GL_BLEND_EQUATION_RGB)), GLenum(GL_MAX));
        EXPECT_EQ(GLenum(Integer(GL_BLEND_DST_ALPHA)), GLenum(GL_ONE));
        EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
        {
            // An empty optional means blending off. Its end must return to the scope around it,
            // GL_MAX blending switched on, and not to the state from before the try.
            const ScopedBlend none(std::nullopt);
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
        }
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "a nested scope gives back the outer one's blending";
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, other.Id());
        gl.Viewport(0, 0, 3, 3);
        // Leaves by exception, so that everything checked below was put back during unwinding and
        // not at an ordinary end of scope.
        throw std::runtime_error("draw failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(GLenum(Integer(GL_BLEND_EQUATION_RGB)), GLenum(GL_FUNC_ADD));
    EXPECT_EQ(GLenum(Integer(GL_BLEND_DST_ALPHA)), GLenum(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    // Copied into vectors because EXPECT_EQ on plain arrays would compare addresses, not contents.
    EXPECT_EQ(std::vector<GLboolean>(mask, mask + 4),
              (std::vector<GLboolean>{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(Rect(GL_SCISSOR_BOX), (GlRect{0, 0, 9, 9}));
    GLfloat colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_EQ(colour[0], 0.5f);
    EXPECT_EQ(Rect(GL_VIEWPORT), (GlRect{0, 0, 16, 16}));
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    // The depth scope had changed three things at once: the switch, the function and the writes.
    // Each is checked separately, and the outer values are off, GL_LEQUAL and GL_FALSE.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GLenum(Integer(GL_DEPTH_FUNC)), GLenum(GL_LEQUAL));
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_FALSE);
    GLfloat clearDepth = 0.0f, pointSize = 0.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    glGetFloatv(GL_POINT_SIZE, &pointSize);
    // The test sets no outer value for the clear depth, the point size or the pack alignment: 1, 1
    // and 4 are the resting values, as the scope had 0, 4 and 1.
    EXPECT_EQ(clearDepth, 1.0f);
    EXPECT_EQ(pointSize, 1.0f);
    EXPECT_EQ(Integer(GL_PACK_ALIGNMENT), 4);
    EXPECT_EQ(GLenum(Integer(GL_STENCIL_FUNC)), GLenum(GL_LESS));
    // GL answers the reference clamped to the stencil bits of the framebuffer bound (none here).
    EXPECT_EQ(GlStateRecord::Stencil(), (GlStencil{GL_LESS, 2, 3, GL_KEEP, GL_INCR, GL_DECR}));
    EXPECT_EQ(Integer(GL_STENCIL_VALUE_MASK), 3);
    EXPECT_EQ(GLenum(Integer(GL_STENCIL_PASS_DEPTH_PASS)), GLenum(GL_DECR));
    EXPECT_EQ(Integer(GL_STENCIL_CLEAR_VALUE), 0);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(GLenum(Integer(GL_ALPHA_TEST_FUNC)), GLenum(GL_LESS));
    EXPECT_EQ(GLenum(Integer(GL_ACTIVE_TEXTURE)), GLenum(GL_TEXTURE1)) << "the unit active at the end stays";
    // Unit 1 is active here, while the switch just given back was unit 0's, so the record must
    // still answer with unit 1's own value.
    EXPECT_TRUE(GlStateRecord::IsEnabled(GL_TEXTURE_2D) == (glIsEnabled(GL_TEXTURE_2D) == GL_TRUE));
    // A direct call, so the check of unit 0 does not pass through the record. The same change is
    // then made through the table, which brings the record and GL back into agreement.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unit 0's texturing is given back on unit 0";
    gl.ActiveTexture(GL_TEXTURE0);
}

// The shader manager asks the record whether its program is in use: after a module's own
// glUseProgram (and the Forget that follows it), using the engine's program again binds it.
TEST_F(GlState, TheShaderManagerRebindsAProgramAModuleReplaced) {
    oxel::glaro::lib::ShaderManager shaders(false);
    const KtShaderProgramPtr& mine = shaders.ProgramTable()->ProgramAt(KtShaderProgramTable::TextureRGBA);
    const KtShaderProgramPtr& module = shaders.ProgramTable()->ProgramAt(KtShaderProgramTable::Default);
    // UseProgram answers true when it had to bind the program and false when it was already in
    // use.
    EXPECT_TRUE(shaders.UseProgram(mine));
    EXPECT_FALSE(shaders.UseProgram(mine)) << "already in use";
    {
        const ForeignGlCalls moduleRender;
        glUseProgram(module->Id());
    }
    // The manager was last asked for this same program, so a memory of its own would say nothing
    // is to be done; true shows that it went by what GL holds now.
    EXPECT_TRUE(shaders.UseProgram(mine));
    EXPECT_EQ(GLuint(Integer(GL_CURRENT_PROGRAM)), mine->Id());

    glUseProgram(module->Id());
    GlStateRecord::Forget();
    // The program in use is the module's and not the one the manager bound last, yet the release
    // must still leave program 0.
    shaders.ReleaseProgram();
    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0) << "released although the manager's own program was not in use";
}

// The ping-pong's clears, bounded or not, take their decisions from the record: once it holds the
// state, a clear asks GL nothing.
TEST_F(GlState, ClearsAskGlNothing) {
    oxel::glaro::lib::ResourceCacheManager caches(100, 70);
    oxel::glaro::lib::ShaderManager shaders(false);
    auto settings = std::make_shared<oxel::glaro::lib::RenderSettings>();
    oxel::glaro::lib::PingPong pingPong(16, 16, 1000, caches, settings);
    pingPong.Bind();
    // The first clear runs before the counting, since the record may still have to read some state
    // from GL; from then on it should hold all that a clear needs.
    pingPong.Clear(shaders);
    {
        const QueryCount queries;
        pingPong.Clear(shaders);
        pingPong.Clear(shaders, ClearArea::Used(8, 8, 2));
        pingPong.Clear(shaders, ClearArea::AroundUsed(8, 8, 2, false));
        // With blending on, a draw no longer simply overwrites, so the bounded clear has a
        // different state to deal with. It is switched through the table, so the record knows of
        // it without a query.
        Gl().Enable(GL_BLEND);
        pingPong.Clear(shaders, ClearArea::Used(8, 8, 2));
        Gl().Disable(GL_BLEND);
        EXPECT_EQ(queries.Count(), 0);
    }
    pingPong.Unbind();
}

} // namespace
