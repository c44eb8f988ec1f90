/*
 * Keeps a by-value copy of the filled GL table, which SetUp writes back over the live one, so
 * entries replaced by one test do not reach the next. RecordRealGl has to run before the first
 * SetUp, or the table written back would be one that was not filled. Counting wrappers go into the
 * live table and forward to the copy. The snapshot and the texture helpers ask GL itself, not the
 * engine's record, and put back the state they save.
 */
#include "GlTest.h"

#include <glaro/gl/GlStateRecord.h>

#include <string>

namespace glaro::testing {

namespace {
kcore::gl::GlApi& RealTable() {
    static kcore::gl::GlApi table;
    return table;
}
} // namespace

// Called once by the test main when the context is made.
void RecordRealGl() {
    RealTable() = kcore::gl::Gl();
}

const kcore::gl::GlApi& RealGl() {
    return RealTable();
}

TextureCallCounts& TextureCalls() {
    static TextureCallCounts counts;
    return counts;
}

namespace {
void GLAPIENTRY CountMadeTextures(GLsizei n, GLuint* names) {
    // n is a number of names, not of calls: GenTextures(3, names) adds 3. Forwarding through Gl()
    // instead would find this wrapper again and recurse without end.
    TextureCalls().made += n;
    RealGl().GenTextures(n, names);
}
void GLAPIENTRY CountDeletedTextures(GLsizei n, const GLuint* names) {
    TextureCalls().deleted += n;
    RealGl().DeleteTextures(n, names);
}
} // namespace

void CountTextureCalls(GlApiPatch& patch) {
    patch.Table().GenTextures = CountMadeTextures;
    patch.Table().DeleteTextures = CountDeletedTextures;
    TextureCalls() = {};
}

void GlTest::SetUp() {
    kcore::gl::Gl() = RealGl();
    // An earlier test may have changed the state with direct GL calls, round the engine's record.
    kcore::gl::GlStateRecord::Forget();
    // The engine's passes start from its resting blending and give it back.
    kcore::gl::GlStateRecord::SetBlending(kcore::gl::RestingBlending);
    // glGetError hands out one flag per call and several can be set, hence the loop. Draining
    // comes last, so errors from the steps above are dropped too.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GlTest::TearDown() {
    if (!allowErrorAtEnd_) {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a GL error is left pending";
    }
    while (glGetError() != GL_NO_ERROR) {
    }
}

GlStateSnapshot GlStateSnapshot::Capture() {
    GlStateSnapshot s;
    s.blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEquationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blendEquationAlpha);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    // The 2D binding query answers for the active unit, so each unit is made active in turn; the
    // unit read just above is put back afterwards.
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture2DUnit1);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture2DUnit0);
    glActiveTexture(s.activeTexture);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.currentProgram);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &s.framebuffer);
    glGetIntegerv(GL_VIEWPORT, s.viewport.data());
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask.data());
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor.data());
    s.alphaTest = glIsEnabled(GL_ALPHA_TEST);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    return s;
}

// GoogleTest finds this by argument-dependent lookup when a comparison of snapshots fails. The
// unit prints as an index (GL_TEXTURE1 as 1), and the unary plus turns the depth mask's GLboolean,
// a character type, into a number.
void PrintTo(const GlStateSnapshot& s, std::ostream* os) {
    *os << "{blend " << s.blend << " eq " << s.blendEquationRgb << "/" << s.blendEquationAlpha << " func "
        << s.blendSrcRgb << "," << s.blendDstRgb << "," << s.blendSrcAlpha << "," << s.blendDstAlpha
        << " unit " << s.activeTexture - GL_TEXTURE0 << " tex0 " << s.texture2DUnit0 << " tex1 "
        << s.texture2DUnit1 << " program " << s.currentProgram << " fb " << s.framebuffer << " draw "
        << s.drawFramebuffer << " read " << s.readFramebuffer << " viewport " << s.viewport[0] << ","
        << s.viewport[1] << "," << s.viewport[2] << "," << s.viewport[3] << " depth " << s.depthTest
        << " depthMask " << +s.depthMask << " alphaTest " << s.alphaTest << " arrayBuffer " << s.arrayBuffer
        << "}";
}

void ExpectPassEndState(const GlStateSnapshot& state) {
    EXPECT_FALSE(state.blend) << "blending is left on";
    EXPECT_EQ(state.blendEquationRgb, GL_FUNC_ADD);
    EXPECT_EQ(state.blendEquationAlpha, GL_FUNC_ADD);
    EXPECT_EQ(state.activeTexture, GL_TEXTURE0);
}

namespace {

// Attaches the texture to a scratch framebuffer, runs `read`, and puts the binding back.
template <typename Read>
void WithTextureAttached(const kcore::gl::KtTexture& texture, GLenum attachment, Read read) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    GLuint fb = 0;
    glGenFramebuffersEXT(1, &fb);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, texture.Target(), texture.Id(), 0);
    // Without a colour attachment the framebuffer counts as complete once its draw and read
    // buffers are GL_NONE. Both settings belong to the framebuffer object and go with it, so they
    // need no putting back.
    if (attachment != GL_COLOR_ATTACHMENT0_EXT) {
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    } else {
        glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    }
    // Rows are packed without padding: with an alignment of 8, a 3-texel RGBA8 row of 12 bytes
    // would advance by 16 and run past the end of a tightly packed image.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    EXPECT_EQ(status, GLenum(GL_FRAMEBUFFER_COMPLETE_EXT)) << "the texture cannot be read back";
    // An incomplete framebuffer fails the test but does not end it: the read is skipped, the image
    // stays as constructed and the state below is still put back.
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT)
        read();
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, previous);
    glDeleteFramebuffersEXT(1, &fb);
}

} // namespace

// Channels are converted to bytes, so a float texture loses what lies outside 0 to 1: 2.0 reads as
// 255, like 1.0. ReadTextureFloat keeps such values.
ImageRGBA8 ReadTexture(const kcore::gl::KtTexture& texture) {
    ImageRGBA8 image(texture.Width(), texture.Height());
    WithTextureAttached(texture, GL_COLOR_ATTACHMENT0_EXT, [&] {
        glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.data.data());
    });
    return image;
}

ImageRGBAF ReadTextureFloat(const kcore::gl::KtTexture& texture) {
    ImageRGBAF image(texture.Width(), texture.Height());
    WithTextureAttached(texture, GL_COLOR_ATTACHMENT0_EXT, [&] {
        glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_FLOAT, image.data.data());
    });
    return image;
}

ImageF ReadDepth(const kcore::gl::KtTexture& texture) {
    ImageF image(texture.Width(), texture.Height());
    WithTextureAttached(texture, GL_DEPTH_ATTACHMENT_EXT, [&] {
        glReadPixels(0, 0, image.width, image.height, GL_DEPTH_COMPONENT, GL_FLOAT, image.data.data());
    });
    return image;
}

void WriteTexture(const kcore::gl::KtTexture& texture, const ImageRGBA8& image) {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLint unpackAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(texture.Target(), texture.Id());
    // The image must fit level 0, which must already have storage; otherwise GL raises an error
    // and leaves the texture alone, and the fixture reports it at the end of the test.
    glTexSubImage2D(texture.Target(), 0, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    image.data.data());
    // Unit 0 is still active here; switching units first would put the old binding on the wrong
    // one.
    glBindTexture(texture.Target(), bound);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    glActiveTexture(active);
}

} // namespace glaro::testing
