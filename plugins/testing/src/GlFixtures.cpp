/*
 * Builds the GL textures and framebuffers that module tests draw from and into, reads results back
 * as float images and judges them. Texture and Target own the GL names behind their records, and
 * Target::Bind sets up the state that a render starts from. After the render, StateContractHolds
 * checks that this state is back in place and ImageNear compares the picture with an expected one.
 * NaN links the last steps: Unchecked fills an image with it, and ImageNear skips those channels.
 * A GL context has to be current throughout.
 */
#include <plugintest/GlFixtures.h>

#include "TestImage.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace oxel::plugintest {

namespace {

// Fills the area outside the used part of a padded texture, so a module that samples past sMax or
// tMax brings magenta into its result.
constexpr Rgba kPadColour = {1.0f, 0.0f, 1.0f, 1.0f};
// What a target holds before the render: a colour no test expects.
constexpr Rgba kUndrawnColour = {0.123f, 0.456f, 0.789f, 0.5f};

// Uploads the pixels into the low corner of a texture that is pad texels larger each way. With
// width 100 and pad 28 the texture is 128 wide and sMax is 100 / 128 = 0.78125. The caller owns
// the GL name in the returned record and has to delete it.
tagOxelTexture MakeTexture(const Pixels& pixels, std::int32_t internalFormat, int pad) {
    tagOxelTexture record{};
    record.internalFormat = internalFormat;
    record.type = internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
    record.width = pixels.width;
    record.height = pixels.height;
    record.allocatedWidth = pixels.width + pad;
    record.allocatedHeight = pixels.height + pad;
    record.sMax = float(record.width) / float(record.allocatedWidth);
    record.tMax = float(record.height) / float(record.allocatedHeight);

    Pixels full(record.allocatedWidth, record.allocatedHeight, kPadColour);
    // Rows are copied one by one because the padded image has longer rows than the source.
    for (int y = 0; y < pixels.height; ++y)
        std::copy(pixels.At(0, y), pixels.At(0, y) + pixels.width * 4, full.At(0, y));

    // The state touched here is saved and restored, so a texture can be made between Bind and the
    // render without changing what the module finds.
    GLint active = 0, bound = 0, alignment = 4;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &record.name);
    glBindTexture(GL_TEXTURE_2D, record.name);
    // The data goes up as float whatever internalFormat is, and GL converts it; record.type only
    // describes the texture to the module.
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, record.allocatedWidth, record.allocatedHeight, 0, GL_RGBA,
                 GL_FLOAT, full.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, bound);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glActiveTexture(active);
    return record;
}

// NaN is caught first because clamp lets it through and lround has no defined result for it. Other
// values are clamped and rounded: 0.5 becomes 127.5 and then 128, and 1.7 becomes 255.
std::uint8_t ToByte(float value) {
    if (std::isnan(value))
        return 0;
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

::glaro::testing::ImageRGBA8 ToBytes(const ImageRGBAF& image) {
    ::glaro::testing::ImageRGBA8 out(image.width, image.height);
    for (std::size_t i = 0; i < image.data.size(); ++i)
        out.data[i] = ToByte(image.data[i]);
    // Alpha 0 would hide the colour in every viewer.
    for (std::size_t i = 3; i < out.data.size(); i += 4)
        out.data[i] = 255;
    return out;
}

} // namespace

// The cast makes the whole product a size_t, so a large picture does not overflow int.
Pixels::Pixels(int w, int h, Rgba fill) : width(w), height(h), rgba(std::size_t(w) * h * 4) {
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        std::copy(fill.begin(), fill.end(), rgba.begin() + i);
}

void Pixels::Set(int x, int y, Rgba value) {
    std::copy(value.begin(), value.end(), At(x, y));
}

// Red and green are the coordinates of the pixel centre: at width 4 red runs 0.125, 0.375, 0.625,
// 0.875. Each position has its own colour, so a flip or shift in a module shows.
Pixels Gradient(int width, int height) {
    Pixels p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.Set(x, y, {(x + 0.5f) / width, (y + 0.5f) / height, 0.5f, 1.0f});
    return p;
}

Texture::Texture(const Pixels& pixels, std::int32_t internalFormat, int pad)
    : record_(MakeTexture(pixels, internalFormat, pad)) {}

Texture::Texture(int width, int height, Rgba fill, std::int32_t internalFormat, int pad)
    : Texture(Pixels(width, height, fill), internalFormat, pad) {}

Texture::~Texture() {
    if (record_.name != 0)
        glDeleteTextures(1, &record_.name);
}

// Ownership of the GL name moves along; the 0 left in other tells its destructor to delete
// nothing.
Texture::Texture(Texture&& other) noexcept : record_(other.record_) {
    other.record_.name = 0;
}

// The framebuffer has no attachment yet. Bind attaches the texture, so it has to run before
// anything is drawn.
Target::Target(int width, int height, std::int32_t internalFormat, int pad) {
    record_ = MakeTexture(Pixels(width, height, kUndrawnColour), internalFormat, pad);
    glGenFramebuffersEXT(1, &frameBuffer_);
}

// Leaves framebuffer 0 bound, whichever was bound before, so another target has to be bound again
// before drawing into it.
Target::~Target() {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, &frameBuffer_);
    glDeleteTextures(1, &record_.name);
}

void Target::Bind() {
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer_);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, record_.name, 0);
    // The viewport covers the used size and not the allocated one, so a full-viewport draw leaves
    // the padding alone.
    glViewport(0, 0, record_.width, record_.height);
    PrepareHostState();
}

ImageRGBAF Target::Read() const {
    return ReadUsedArea(record_);
}

// Reads through a framebuffer of its own, so the texture need not be attached anywhere, and then
// restores the earlier binding. Only the used area is read; row 0 of the image is texel row 0, as
// at upload.
ImageRGBAF ReadUsedArea(const tagOxelTexture& texture) {
    ImageRGBAF image(texture.width, texture.height);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    GLuint frameBuffer = 0;
    glGenFramebuffersEXT(1, &frameBuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture.name, 0);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_FLOAT, image.data.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, previous);
    glDeleteFramebuffersEXT(1, &frameBuffer);
    return image;
}

// Maps pixel coordinates to clip space, stored column by column: x becomes 2x / width - 1, so at
// width 200 the values 0, 100 and 200 give -1, 0 and 1. y works the same way without a flip, and z
// changes sign.
std::array<float, 16> OrthoClip(float width, float height) {
    std::array<float, 16> m = IdentityMatrix();
    m[0] = 2.0f / width;
    m[5] = 2.0f / height;
    m[10] = -1.0f;
    m[12] = -1.0f;
    m[13] = -1.0f;
    return m;
}

std::array<float, 16> IdentityMatrix() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Sets the values that StateContractHolds later expects, so the two have to change together.
// Framebuffer and viewport belong to Target::Bind.
void PrepareHostState() {
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBlendEquation(GL_FUNC_ADD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Unit 0 comes last so that it is the active one when the loop ends.
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

::testing::AssertionResult StateContractHolds(std::uint32_t frameBuffer, const tagOxelTexture& target,
                                              const Rgba& clearColor) {
    std::ostringstream broken;
    // Read before any other GL call, so an error from the render is not mixed up with one from the
    // check, which the last test looks for. Breaches are collected and reported together.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        broken << " GL error 0x" << std::hex << error << std::dec << ";";
    const auto s = ::glaro::testing::GlStateSnapshot::Capture();
    if (s.blend)
        broken << " blending on;";
    if (s.blendEquationRgb != GL_FUNC_ADD || s.blendEquationAlpha != GL_FUNC_ADD)
        broken << " blend equation " << s.blendEquationRgb << ";";
    if (s.blendSrcRgb != GL_ONE || s.blendDstRgb != GL_ONE || s.blendSrcAlpha != GL_ONE ||
        s.blendDstAlpha != GL_ONE)
        broken << " blend factors " << s.blendSrcRgb << ", " << s.blendDstRgb << ";";
    if (s.activeTexture != GL_TEXTURE0)
        broken << " active unit " << s.activeTexture - GL_TEXTURE0 << ";";
    if (s.texture2DUnit1 != 0)
        broken << " texture " << s.texture2DUnit1 << " left on unit 1;";
    // The enable flag belongs to the active unit, so each unit has to be selected to ask for it;
    // the unit found by the snapshot is selected again afterwards.
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
        glActiveTexture(unit);
        if (glIsEnabled(GL_TEXTURE_2D))
            broken << " 2D texturing on on unit " << unit - GL_TEXTURE0 << ";";
    }
    glActiveTexture(s.activeTexture);
    if (s.currentProgram != 0)
        broken << " program " << s.currentProgram << " current;";
    if (!(s.colorMask[0] && s.colorMask[1] && s.colorMask[2] && s.colorMask[3]))
        broken << " colour mask changed;";
    for (int i = 0; i < 4; ++i)
        if (s.clearColor[i] != clearColor[i]) {
            broken << " clear colour changed;";
            break;
        }
    if (GLuint(s.framebuffer) != frameBuffer) {
        broken << " framebuffer " << s.framebuffer << " bound instead of " << frameBuffer << ";";
    } else {
        // The query concerns the bound framebuffer, so it says something about the target only
        // when the expected one is bound.
        GLint attached = 0;
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &attached);
        if (GLuint(attached) != target.name)
            broken << " texture " << attached << " attached instead of the target " << target.name << ";";
    }
    if (s.viewport != std::array<GLint, 4>{0, 0, target.width, target.height})
        broken << " viewport " << s.viewport[2] << " x " << s.viewport[3] << ";";
    if (glGetError() != GL_NO_ERROR)
        broken << " the check itself raised a GL error;";
    if (broken.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "GL state after the render:" << broken.str();
}

// Starts an expected image in which nothing is compared. A test then sets the pixels it cares
// about with SetPixel, and ImageNear passes over the rest.
ImageRGBAF Unchecked(int width, int height) {
    return ImageRGBAF(width, height, std::nanf(""));
}

void SetPixel(ImageRGBAF& image, int x, int y, const Rgba& value) {
    std::copy(value.begin(), value.end(), image.At(x, y));
}

ImageRGBAF Filled(int width, int height, const Rgba& value) {
    ImageRGBAF image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(image, x, y, value);
    return image;
}

::testing::AssertionResult ImageNear(const ImageRGBAF& actual, const ImageRGBAF& expected, float tol,
                                     const std::string& name) {
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure()
               << name << ": the picture is " << actual.width << " x " << actual.height << ", expected "
               << expected.width << " x " << expected.height;
    int bad = 0;
    std::ostringstream first;
    // The copy has its NaN channels replaced by the actual values, so the expected picture and the
    // printed numbers show differences only where something was compared.
    ImageRGBAF shown = expected;
    ImageRGBAF difference(actual.width, actual.height);
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const float* a = actual.At(x, y);
            float* e = shown.At(x, y);
            float worst = 0.0f;
            bool checked = false;
            for (int c = 0; c < 4; ++c) {
                if (std::isnan(e[c])) {
                    e[c] = a[c];
                    continue;
                }
                checked = true;
                const float d = std::fabs(a[c] - e[c]);
                // std::max(worst, NaN) would return worst and hide a NaN in the result, so it is
                // turned into a huge difference that exceeds any sensible tolerance.
                worst = std::isnan(d) ? 1e9f : std::max(worst, d);
            }
            float* d = difference.At(x, y);
            // Differences are shown 16 times enlarged: 0.01 appears as 0.16, and from 0.0625
            // upwards the pixel is white. Pixels with no compared channel are black.
            d[0] = d[1] = d[2] = checked ? std::min(1.0f, worst * 16.0f) : 0.0f;
            d[3] = 1.0f;
            // A difference equal to tol passes. All bad pixels are counted, but only the first
            // five are printed to keep the message readable.
            if (worst > tol) {
                if (bad < 5)
                    first << " (" << x << ", " << y << "): (" << a[0] << ", " << a[1] << ", " << a[2] << ", "
                          << a[3] << ") vs (" << e[0] << ", " << e[1] << ", " << e[2] << ", " << e[3] << ")";
                ++bad;
            }
        }
    if (bad == 0)
        return ::testing::AssertionSuccess();
    ::glaro::testing::WritePng(ToBytes(actual), name + "-actual.png");
    ::glaro::testing::WritePng(ToBytes(shown), name + "-expected.png");
    ::glaro::testing::WritePng(ToBytes(difference), name + "-difference.png");
    return ::testing::AssertionFailure()
           << name << ": " << bad << " pixels differ by more than " << tol << "; first:" << first.str()
           << "; pictures written as " << name << "-*.png";
}

} // namespace oxel::plugintest
