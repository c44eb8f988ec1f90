// The GL error rule: the fixed table, the one read after a storage call, and how a failed creation
// leaves GL (name deleted, nothing bound, no error pending).

#include "GlTest.h"

#include <gl/KtRenderBuffer.h>
#include <glaro/gl/KtGLexception.h>
#include <glaro/gl/KtTexture.h>

#include <gtest/gtest.h>

#include <string>

using namespace kcore::gl;
using glaro::testing::GlApiPatch;
using glaro::testing::GlTest;
using glaro::testing::RealGl;

namespace {

const char* const kIgnored =
    "The offending command is ignored and has no other side effect than to set the error flag.";

// One expectation: the value handed to CheckGLError, then the code and the complete text its
// exception must carry.
struct ErrorRow {
    std::uint32_t value;
    std::int32_t code;
    std::string message;
};

TEST(GlErrorRuleTable, EveryValueGivesItsFixedTextAndCode) {
    const ErrorRow rows[] = {
        {GL_INVALID_ENUM, 1280,
         std::string("GL_INVALID_ENUM - An unacceptable value is specified for an enumerated argument. \n") +
             kIgnored},
        {GL_INVALID_VALUE, 1281,
         std::string("GL_INVALID_VALUE - A numeric argument is out of range.\n") + kIgnored},
        {GL_INVALID_OPERATION, 1282,
         std::string(
             "GL_INVALID_OPERATION - The specified operation is not allowed in the current state.\n") +
             kIgnored},
        {GL_STACK_OVERFLOW, 1283,
         std::string("GL_STACK_OVERFLOW - This command would cause a stack overflow.\n") + kIgnored},
        {GL_STACK_UNDERFLOW, 1284,
         std::string("GL_STACK_UNDERFLOW - This command would cause a stack underflow.\n") + kIgnored},
        {GL_OUT_OF_MEMORY, 1285,
         "GL_OUT_OF_MEMORY - There is not enough memory left to execute the command.\nThe state of the GL is "
         "undefined, except for the state of the error flags, after this error is recorded."},
        {GL_INVALID_FRAMEBUFFER_OPERATION, 1286, "GL_INVALID_FRAMEBUFFER_OPERATION"},
        // Values outside the table carry 1282, not their own value.
        {0x0507, 1282, "An unknown OpenGL error occurred."},
        {0x9999, 1282, "An unknown OpenGL error occurred."},
    };
    for (const ErrorRow& row : rows) {
        // Adds the GL value to failure messages, since all rows share the same assertions.
        SCOPED_TRACE(row.value);
        try {
            CheckGLError(row.value);
            ADD_FAILURE() << "no exception";
        } catch (const KtGLexception& e) {
            EXPECT_EQ(std::string(e.what()), row.message);
            EXPECT_EQ(e.ErrorCode(), row.code);
            // The text is a static one: a copy of the exception points at the same text.
            const KtGLexception copy = e;
            // Both sides are const char*, so this compares addresses and not characters; an
            // exception that kept its own string would fail here.
            EXPECT_EQ(copy.what(), e.what());
        }
    }
    // Zero is GL_NO_ERROR, the one value in this test that must not throw.
    EXPECT_NO_THROW(CheckGLError(0u));
}

// glGetError replaced by a queue of synthetic values.
std::vector<GLenum>& FakeErrors() {
    // A GL entry is a plain function without a user argument, so the replacement and the tests
    // share the queue through this static.
    static std::vector<GLenum> errors;
    return errors;
}
GLenum GLAPIENTRY FakeGetError() {
    if (FakeErrors().empty())
        return GL_NO_ERROR;
    // Each read removes the oldest value, so the queue's size afterwards tells how many reads were
    // made.
    const GLenum e = FakeErrors().front();
    FakeErrors().erase(FakeErrors().begin());
    return e;
}

class GlErrorRule : public GlTest {};

TEST_F(GlErrorRule, CheckReadsTheFlagExactlyOnce) {
    GlApiPatch patch;
    patch.Table().GetError = FakeGetError;
    // A check that looped until GL_NO_ERROR would use up both values and leave size 0. A single
    // read throws for the first, 1285, and leaves size 1.
    FakeErrors() = {GL_OUT_OF_MEMORY, GL_INVALID_ENUM};
    try {
        CheckGLError();
        ADD_FAILURE() << "no exception";
    } catch (const KtGLexception& e) {
        EXPECT_EQ(e.ErrorCode(), 1285);
    }
    ASSERT_EQ(FakeErrors().size(), 1u) << "the second error must stay for the next check";
    // The queue outlives the test, so the value left in it must not reach a later one.
    FakeErrors().clear();
}

GLuint& LastTextureName() {
    static GLuint name = 0;
    return name;
}
// Calls the real entry first, because names[0] holds nothing useful until GL has filled it. The
// stored name lets a test ask about a texture whose constructor threw and left no object to query.
void GLAPIENTRY RecordingGenTextures(GLsizei n, GLuint* names) {
    RealGl().GenTextures(n, names);
    LastTextureName() = names[0];
}

TEST_F(GlErrorRule, TextureCreationSetsClampWrapAndTheGivenFilter) {
    const KtTexture texture(GL_TEXTURE_2D, GL_RGBA, 64, 32, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
    EXPECT_EQ(texture.Target(), GLenum(GL_TEXTURE_2D));
    EXPECT_EQ(texture.InternalFormat(), GL_RGBA);
    EXPECT_EQ(texture.Width(), 64);
    EXPECT_EQ(texture.Height(), 32);
    EXPECT_EQ(texture.Format(), GLenum(GL_RGBA));
    EXPECT_EQ(texture.Type(), GLenum(GL_UNSIGNED_BYTE));
    EXPECT_EQ(texture.Filter(), GL_NEAREST);
    // Starts at -1 so that a query that writes nothing cannot pass for "nothing bound". The other
    // binding checks do the same.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);

    // Texture parameters are read through the binding, which the constructor left at 0, so the
    // texture is bound just for these queries.
    glBindTexture(GL_TEXTURE_2D, texture.Id());
    GLint wrapS = 0, wrapT = 0, minFilter = 0, magFilter = 0, width = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrapS, 0x2900);
    EXPECT_EQ(wrapT, 0x2900);
    // A new GL texture starts with a mipmapped minifying filter and a linear magnifying one, so
    // finding GL_NEAREST in both shows that the constructor set each of them.
    EXPECT_EQ(minFilter, GL_NEAREST);
    EXPECT_EQ(magFilter, GL_NEAREST);
    EXPECT_EQ(width, 64);
}

TEST_F(GlErrorRule, FailedTextureCreationDeletesItsNameAndLeavesNothingBehind) {
    GlApiPatch patch;
    patch.Table().GenTextures = RecordingGenTextures;
    // The static may still hold a name from an earlier test; zeroing it lets the later ASSERT_NE
    // prove that this creation generated one.
    LastTextureName() = 0;
    try {
        // A width of -1 makes the storage call raise GL_INVALID_VALUE, 1281, after the name has
        // been generated, which is the path that has to clean up.
        KtTexture texture(GL_TEXTURE_2D, GL_RGBA, -1, 4, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
        ADD_FAILURE() << "no exception";
    } catch (const KtGLexception& e) {
        EXPECT_EQ(e.ErrorCode(), 1281);
    }
    ASSERT_NE(LastTextureName(), 0u);
    // glIsTexture is also false for 0, so this check says something only after the assertion that
    // a name was recorded.
    EXPECT_FALSE(glIsTexture(LastTextureName()));
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(GlErrorRule, OutOfMemoryAtTheStorageCallIsReportedWithItsText) {
    GlApiPatch patch;
    patch.Table().GetError = FakeGetError;
    patch.Table().GenTextures = RecordingGenTextures;
    FakeErrors() = {GL_NO_ERROR, GL_OUT_OF_MEMORY}; // the drain reads nothing, the check reads 1285
    try {
        KtTexture texture(GL_TEXTURE_2D, GL_RGBA16F_ARB, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR);
        ADD_FAILURE() << "no exception";
    } catch (const KtGLexception& e) {
        EXPECT_EQ(e.ErrorCode(), 1285);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(std::string(e.what()).rfind("GL_OUT_OF_MEMORY - ", 0), 0u);
    }
    EXPECT_FALSE(glIsTexture(LastTextureName()));
}

TEST_F(GlErrorRule, AnErrorLeftByAnEarlierCallIsLoggedNotBlamedOnTheCreation) {
    glBindTexture(0x1234, 0); // GL_INVALID_ENUM, left pending
    ::testing::internal::CaptureStdout();
    // The constructor must drain the flag before its storage call. Otherwise its own check would
    // read the old 1280 and throw as if the creation had failed.
    EXPECT_NO_THROW(KtTexture(GL_TEXTURE_2D, GL_RGBA, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR));
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Comparing the whole captured output also rules out a second line or any other message.
    EXPECT_EQ(out, "OpenGL error 1280 was pending before creating a texture\n");
}

GLuint& LastRenderBufferName() {
    static GLuint name = 0;
    return name;
}
// The render buffer counterpart of RecordingGenTextures: it keeps the name so that it can be
// queried after CreateRenderBuffer has thrown.
void GLAPIENTRY RecordingGenRenderbuffers(GLsizei n, GLuint* names) {
    RealGl().GenRenderbuffers(n, names);
    LastRenderBufferName() = names[0];
}

TEST_F(GlErrorRule, RenderBufferWithoutSamplesIsCreatedAsAsked) {
    // The braces give samples, internal format, width and height, in that order.
    const KtRenderBufferPtr buffer = CreateRenderBuffer({0, GL_RGBA, 64, 64});
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->Samples(), 0);
    EXPECT_EQ(buffer->InternalFormat(), GL_RGBA);
    EXPECT_EQ(buffer->Width(), 64);
    EXPECT_EQ(buffer->Height(), 64);
    EXPECT_TRUE(glIsRenderbufferEXT(buffer->Id()));
    GLint bound = -1;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(GlErrorRule, TooManySamplesThrowsInvalidValueAndDeletesTheName) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
    GlApiPatch patch;
    patch.Table().GenRenderbuffers = RecordingGenRenderbuffers;
    try {
        // One above the queried limit is the smallest count the driver has to refuse, whatever its
        // maximum is.
        CreateRenderBuffer({maxSamples + 1, GL_RGBA, 64, 64});
        ADD_FAILURE() << "no exception";
    } catch (const KtGLexception& e) {
        // The extension's text says GL_INVALID_VALUE; GL 4.x (and Mesa here) GL_INVALID_OPERATION.
        EXPECT_TRUE(e.ErrorCode() == 1281 || e.ErrorCode() == 1282) << e.ErrorCode();
    }
    // Only this test installs the recorder and the static starts at 0, so a nonzero value means
    // that a name was generated before the failure.
    ASSERT_NE(LastRenderBufferName(), 0u);
    EXPECT_FALSE(glIsRenderbufferEXT(LastRenderBufferName()));
    GLint bound = -1;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(GlErrorRule, DepthStencilBufferOfTheCompositorIsSupported) {
    // The format packs depth and stencil into one storage. If the driver refused it with a GL
    // error, CreateRenderBuffer would throw and fail the test.
    const KtRenderBufferPtr buffer = CreateRenderBuffer({0, GL_DEPTH24_STENCIL8_EXT, 32, 16});
    EXPECT_EQ(buffer->InternalFormat(), GL_DEPTH24_STENCIL8_EXT);
}

} // namespace
