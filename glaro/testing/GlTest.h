#pragma once
// What every GL test of the render engine shares: the fixture that checks the GL error flag around
// a test, the untouched GL table for wrappers to call on, the state snapshot, and read-back of
// textures and depth. Includes GLEW through the engine's GL table: keep Qt GL headers out of files
// that include this one.

#include "TestImage.h"

#include <glaro/gl/GlApi.h>
#include <glaro/gl/KtTexture.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>

namespace glaro::testing {

// The GL table as it was filled when the test context was made. Wrappers installed into
// kcore::gl::Gl() call through it.
const kcore::gl::GlApi& RealGl();

// Restores kcore::gl::Gl() when it goes, so a test can replace entries freely.
class GlApiPatch {
public:
    GlApiPatch() : saved_(kcore::gl::Gl()) {}
    ~GlApiPatch() { kcore::gl::Gl() = saved_; }
    GlApiPatch(const GlApiPatch&) = delete;
    GlApiPatch& operator=(const GlApiPatch&) = delete;
    kcore::gl::GlApi& Table() { return kcore::gl::Gl(); }

private:
    kcore::gl::GlApi saved_;
};

// Textures made and deleted through kcore::gl::Gl() since the counts were last set.
struct TextureCallCounts {
    int made = 0;
    int deleted = 0;
};
TextureCallCounts& TextureCalls();
// Has `patch` count every GenTextures and DeleteTextures into TextureCalls(), and zeroes it.
void CountTextureCalls(GlApiPatch& patch);

// Drains the error flag before the test and expects it clear afterwards; a test that leaves an
// error on purpose calls AllowGlErrorAtEnd().
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void AllowGlErrorAtEnd() { allowErrorAtEnd_ = true; }

private:
    bool allowErrorAtEnd_ = false;
};

// The GL state that passes are expected to leave as they found it.
struct GlStateSnapshot {
    bool blend = false;
    GLint blendEquationRgb = 0, blendEquationAlpha = 0;
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
    GLint activeTexture = 0;
    GLint texture2DUnit0 = 0, texture2DUnit1 = 0;
    GLint currentProgram = 0;
    GLint drawFramebuffer = 0, readFramebuffer = 0, framebuffer = 0;
    std::array<GLint, 4> viewport{};
    bool depthTest = false;
    GLboolean depthMask = GL_FALSE;
    std::array<GLboolean, 4> colorMask{};
    std::array<GLfloat, 4> clearColor{};
    bool alphaTest = false;
    GLint arrayBuffer = 0;

    static GlStateSnapshot Capture();
    friend bool operator==(const GlStateSnapshot&, const GlStateSnapshot&) = default;
    friend void PrintTo(const GlStateSnapshot& s, std::ostream* os);
};

// Blending off, equation GL_FUNC_ADD, unit 0 active: how every pass ends.
void ExpectPassEndState(const GlStateSnapshot& state);

// Reads a texture back through a scratch framebuffer (row 0 is the bottom). The framebuffer
// binding and the pack alignment are put back afterwards.
ImageRGBA8 ReadTexture(const kcore::gl::KtTexture& texture);
ImageRGBAF ReadTextureFloat(const kcore::gl::KtTexture& texture);
// A depth texture, read from a framebuffer with it as depth attachment.
ImageF ReadDepth(const kcore::gl::KtTexture& texture);

// Replaces the lower-left corner of a texture's level 0 with the image (glTexSubImage2D); the
// binding of unit 0 is put back afterwards.
void WriteTexture(const kcore::gl::KtTexture& texture, const ImageRGBA8& image);

} // namespace glaro::testing
