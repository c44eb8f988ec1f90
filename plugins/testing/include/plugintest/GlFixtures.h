#pragma once
// Textures, render targets, read-back and picture comparison for the module tests, and the GL
// state every render must leave behind. Includes GLEW through the engine's GL table header: keep Qt
// GL headers out of files that include this one.

#include "GlTest.h"

#include <pluginapi/OxelPluginAPI.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace oxel::plugintest {

using ::glaro::testing::ImageRGBAF;
using Rgba = std::array<float, 4>;

// Premultiplied RGBA floats, rows bottom first, as a module's textures hold them.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;

    Pixels() = default;
    Pixels(int w, int h, Rgba fill = {0, 0, 0, 0});
    float* At(int x, int y) { return &rgba[(std::size_t(y) * width + x) * 4]; }
    const float* At(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
    void Set(int x, int y, Rgba value);
};

// A picture whose pixel (x, y) holds the centre of that texel, ((x + 0.5) / width,
// (y + 0.5) / height, 0.5, 1): whatever a module reads of it tells where it was read.
Pixels Gradient(int width, int height);

// A texture owned by the test: width x height pixels in the lower-left corner of a larger
// allocation (pad texels more each way, filled with magenta so that a read outside the used range
// shows), GL_NEAREST, GL_CLAMP_TO_EDGE. Its record carries the used range (sMax, tMax < 1).
class Texture {
public:
    Texture(const Pixels& pixels, std::int32_t internalFormat = GL_RGBA32F, int pad = 3);
    Texture(int width, int height, Rgba fill, std::int32_t internalFormat = GL_RGBA32F, int pad = 3);
    ~Texture();
    Texture(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    Texture& operator=(Texture&&) = delete;

    const tagOxelTexture& Record() const { return record_; }
    std::uint32_t Name() const { return record_.name; }

private:
    tagOxelTexture record_{};
};

// The output of a render: a texture attached to a framebuffer of the test's own, as the host binds
// it before message 10. Its pixels start as a colour no module writes, so that undrawn pixels show.
class Target {
public:
    explicit Target(int width, int height, std::int32_t internalFormat = GL_RGBA32F, int pad = 0);
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // Binds the framebuffer with the texture on colour attachment 0 and the viewport at its used
    // size, and sets the rest of the state the host leaves before a render (see PrepareHostState).
    void Bind();
    tagOxelTexture& Record() { return record_; }
    std::uint32_t FrameBuffer() const { return frameBuffer_; }
    ImageRGBAF Read() const;

private:
    tagOxelTexture record_{};
    std::uint32_t frameBuffer_ = 0;
};

// The used area of a texture read back as floats, row 0 at the bottom.
ImageRGBAF ReadUsedArea(const tagOxelTexture& texture);

// Column-major ortho(0..width, 0..height, -1..1) and the identity, as the host passes them.
std::array<float, 16> OrthoClip(float width, float height);
std::array<float, 16> IdentityMatrix();

// The state the host leaves before message 10 (besides the framebuffer): blending off with
// factors (ONE, ONE) and equation ADD, clear colour (0, 0, 0, 0), unit 0 active, units 0 and 1
// without texture and with 2D texturing off, program 0, no array buffer.
void PrepareHostState();

// What every render must leave (checked after each one): blending off, (ONE, ONE) and ADD; unit
// 0 active, 2D texturing off on units 0 and 1, nothing bound on unit 1; program 0; colour mask
// all on; the clear colour as it was; the host's framebuffer bound with the target on attachment 0
// and the viewport at the target's used size; no GL error.
::testing::AssertionResult StateContractHolds(std::uint32_t frameBuffer, const tagOxelTexture& target,
                                              const Rgba& clearColor = {0, 0, 0, 0});

// Every pixel of expected that is not NaN matches actual within tol. On failure the actual, the
// expected (unchecked pixels from actual) and the difference pictures are written as
// <name>-actual.png, -expected.png and -difference.png into the working folder.
::testing::AssertionResult ImageNear(const ImageRGBAF& actual, const ImageRGBAF& expected, float tol,
                                     const std::string& name);
// An expected picture with every pixel unchecked (NaN), to set chosen pixels in.
ImageRGBAF Unchecked(int width, int height);
void SetPixel(ImageRGBAF& image, int x, int y, const Rgba& value);
// A picture of one colour.
ImageRGBAF Filled(int width, int height, const Rgba& value);

// Tolerances of the comparisons: 32-bit float targets, half-float intermediates, 8-bit targets.
inline constexpr float kFloatTolerance = 1e-3f;
inline constexpr float kHalfFloatTolerance = 2e-3f;
inline constexpr float kByteTolerance = 2.0f / 255.0f;

} // namespace oxel::plugintest
