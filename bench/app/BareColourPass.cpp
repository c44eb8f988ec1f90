/*
 * Turns one or two packed 4:2:0 pictures into the encoder's planes with a single draw. The
 * constructor builds two programs from one fragment source, with and without the mixing path, and
 * a framebuffer over four targets of a quarter of the width and half the height. DrawAndRead picks
 * the program by whether there is an upper picture, draws one quad over the targets and reads them
 * back into the caller's buffer. The targets are shared by successive calls, so each call reads
 * its result before it returns. The constructor, DrawAndRead and the destructor need the GL
 * context current.
 */
#include "BareColourPass.h"

#include <string>

namespace benchapp {

namespace {

using kcore::gl::Gl;
using kcore::gl::GlApi;

// Positions are already in clip space, so the strip from -1 to 1 covers the whole viewport without
// a matrix.
const char* const kVertex = "#version 130\n"
                            "in vec2 in_Position;\n"
                            "void main() { gl_Position = vec4(in_Position, 0.0, 1.0); }\n";

// HSL is the module's closed form for its master saturation alone (the floor's jobs move nothing
// else: no hue shift, every group at rest, no lightness) on a straight colour inside the cube (an
// opaque picture's): the span about the lightness scaled by the factor, held where the saturation
// reaches 1. The conversions follow the engine's planes pass (BT.709, video range).
const char* const kFragment = R"(
uniform sampler2D lower;
#ifdef MIX
uniform sampler2D upper;
uniform float amount;
#endif
uniform ivec2 size;
uniform float contrast;
uniform float value;
uniform float saturation;

vec3 Round8(vec3 c) {
    return floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5) * (1.0 / 255.0);
}

vec3 Hsl(vec3 rgb) {
    float fmax = max(max(rgb.r, rgb.g), rgb.b);
    float fmin = min(min(rgb.r, rgb.g), rgb.b);
    float delta = fmax - fmin;
    float sum = fmax + fmin;
    float stretch = delta > 0.001 ? min(saturation, min(sum, 2.0 - sum) / delta) : 0.0;
    return 0.5 * sum + (rgb - 0.5 * sum) * stretch;
}

vec3 Effects(float luma, float blue, float red) {
    float y = (luma - 16.0 / 255.0) * (255.0 / 219.0);
    float cb = (blue - 128.0 / 255.0) * (255.0 / 224.0);
    float cr = (red - 128.0 / 255.0) * (255.0 / 224.0);
    vec3 rgb = Round8(vec3(y + 1.5748 * cr, y - 0.187324 * cb - 0.468124 * cr, y + 1.8556 * cb));
    rgb = Round8(rgb * contrast + value);
    return Round8(Hsl(rgb));
}

// Two bytes of the chroma planes, which lie tight from row size.y on, size.x bytes to a row; `at` is
// even, and the rows hold a whole number of texels.
vec2 ChromaPair(sampler2D planes, int at) {
    int row = at / size.x;
    int inRow = at - row * size.x;
    vec4 texel = texelFetch(planes, ivec2(inRow / 4, size.y + row), 0);
    return inRow - (inRow / 4) * 4 == 0 ? texel.xy : texel.zw;
}

// The four pixels of texel column t in rows 2j and 2j + 1, with the effects.
void Pixels(sampler2D planes, int t, int j, out vec3 upperRow[4], out vec3 lowerRow[4]) {
    vec4 first = texelFetch(planes, ivec2(t, 2 * j), 0);
    vec4 second = texelFetch(planes, ivec2(t, 2 * j + 1), 0);
    int chromaWidth = size.x / 2;
    int at = j * chromaWidth + 2 * t;
    vec2 u = ChromaPair(planes, at);
    vec2 v = ChromaPair(planes, at + chromaWidth * (size.y / 2));
    for (int i = 0; i < 4; ++i) {
        upperRow[i] = Effects(first[i], u[i / 2], v[i / 2]);
        lowerRow[i] = Effects(second[i], u[i / 2], v[i / 2]);
    }
}

float Luma(vec3 c) {
    return dot(c, vec3(0.2126, 0.7152, 0.0722)) * (219.0 / 255.0) + 16.0 / 255.0;
}
float Blue(vec3 c) {
    return dot(c, vec3(-0.2126, -0.7152, 0.9278)) * (224.0 / 255.0 / (2.0 * 0.9278)) + 128.0 / 255.0;
}
float Red(vec3 c) {
    return dot(c, vec3(0.7874, -0.7152, -0.0722)) * (224.0 / 255.0 / (2.0 * 0.7874)) + 128.0 / 255.0;
}

void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    vec3 a[4], b[4];
    Pixels(lower, at.x, at.y, a, b);
#ifdef MIX
    vec3 c[4], d[4];
    Pixels(upper, at.x, at.y, c, d);
    for (int i = 0; i < 4; ++i) {
        a[i] = Round8(mix(a[i], c[i], amount));
        b[i] = Round8(mix(b[i], d[i], amount));
    }
#endif
    gl_FragData[0] = vec4(Luma(a[0]), Luma(a[1]), Luma(a[2]), Luma(a[3]));
    gl_FragData[1] = vec4(Luma(b[0]), Luma(b[1]), Luma(b[2]), Luma(b[3]));
    vec3 left = (a[0] + a[1] + b[0] + b[1]) * 0.25;
    vec3 right = (a[2] + a[3] + b[2] + b[3]) * 0.25;
    gl_FragData[2] = vec4(Blue(left), Blue(right), 0.0, 1.0);
    gl_FragData[3] = vec4(Red(left), Red(right), 0.0, 1.0);
}
)";

// The order matches gl_FragData in the shader: even luma rows, odd luma rows, blue chroma, red
// chroma. Attaching, drawing and reading back index this one array, so a change of order here
// would swap planes in the output.
constexpr GLenum kAttachments[4] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT,
                                    GL_COLOR_ATTACHMENT2_EXT, GL_COLOR_ATTACHMENT3_EXT};

} // namespace

// GLSL wants #version ahead of everything but blanks and comments, so it and the MIX switch are
// put before the shared source. Without MIX the shader has no `upper` or `amount`, and DrawAndRead
// sets those two only when it uses the mixing program.
BareColourPass::Program BareColourPass::Make(bool mix) {
    Program made;
    const std::string fragment = std::string("#version 130\n") + (mix ? "#define MIX\n" : "") + kFragment;
    made.program = std::make_unique<kcore::gl::KtShaderProgram>(kVertex, fragment, false);
    // An attribute binding takes effect at the next link, so it has to come before Link;
    // DrawAndRead feeds the positions through array 0.
    made.program->BindAttribLocation(0, "in_Position");
    made.program->Link(false);
    made.lower = made.program->GetUniformLocation("lower");
    made.upper = made.program->GetUniformLocation("upper");
    made.amount = made.program->GetUniformLocation("amount");
    made.contrast = made.program->GetUniformLocation("contrast");
    made.value = made.program->GetUniformLocation("value");
    made.saturation = made.program->GetUniformLocation("saturation");
    made.size = made.program->GetUniformLocation("size");
    return made;
}

// For 1920 x 1080 each target is 480 x 540. A row of an RGBA8 target is then 1920 bytes, a whole
// luma row, and a row of an RG8 target 960 bytes, a whole chroma row. The equal sizes let one
// viewport and one fragment position serve all four.
BareColourPass::BareColourPass(int width, int height)
    : width_(width), height_(height), single_(Make(false)), mix_(Make(true)) {
    const GlApi& gl = Gl();
    for (int i = 0; i < 4; ++i)
        targets_[i] = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, i < 2 ? GL_RGBA8 : GL_RG8,
                                                             width / 4, height / 2, i < 2 ? GL_RGBA : GL_RG,
                                                             GL_UNSIGNED_BYTE, GL_NEAREST, nullptr);
    gl.GenFramebuffers(1, &frameBuffer_);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, frameBuffer_);
    for (int i = 0; i < 4; ++i)
        gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, kAttachments[i], GL_TEXTURE_2D, targets_[i]->Id(), 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

// Only the framebuffer's name is released by hand; the textures and programs go with the pointers
// that hold them.
BareColourPass::~BareColourPass() {
    Gl().DeleteFramebuffers(1, &frameBuffer_);
}

// `out` must have room for width * height * 3 / 2 bytes. It is passed to ReadPixels as a memory
// address, which holds only while no pixel pack buffer is bound. The viewport, the disabled
// blending and the pack alignment of 1 stay set after the call.
void BareColourPass::DrawAndRead(const kcore::gl::KtTexture& lower, const kcore::gl::KtTexture* upper,
                                 float amount, const BareColour& colour, std::uint8_t* out) const {
    const GlApi& gl = Gl();
    const Program& p = upper ? mix_ : single_;
    gl.UseProgram(p.program->Id());
    gl.Uniform1i(p.lower, 0);
    gl.Uniform2i(p.size, width_, height_);
    gl.Uniform1f(p.contrast, colour.contrast);
    gl.Uniform1f(p.value, colour.value);
    gl.Uniform1f(p.saturation, colour.saturation);
    if (upper) {
        gl.Uniform1i(p.upper, 1);
        gl.Uniform1f(p.amount, amount);
        // Unit 1 is bound first, so that unit 0 is the active one from here on.
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_2D, upper->Id());
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, lower.Id());
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, frameBuffer_);
    gl.DrawBuffers(4, kAttachments);
    // The viewport makes gl_FragCoord count texel columns and row pairs: fragment (3, 5) works out
    // pixels 12 to 15 of rows 10 and 11.
    gl.Viewport(0, 0, width_ / 4, height_ / 2);
    gl.Disable(GL_BLEND);
    static const float kStrip[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With no array buffer bound, kStrip is read as client memory and not as an offset into a
    // buffer.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kStrip);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.DisableVertexAttribArray(0);
    // The even and the odd luma rows land in every other row of the luma plane; the chroma planes
    // follow it, each tight.
    const std::size_t luma = std::size_t(width_) * std::size_t(height_);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // The row length counts RGBA pixels, so width / 2 of them step 2 * width bytes, two luma rows.
    // At width 1920 each read row fills 1920 bytes and skips 1920; the second read starts one row
    // later and fills the gaps.
    gl.PixelStorei(GL_PACK_ROW_LENGTH, width_ / 2);
    gl.ReadBuffer(kAttachments[0]);
    gl.ReadPixels(0, 0, width_ / 4, height_ / 2, GL_RGBA, GL_UNSIGNED_BYTE, out);
    gl.ReadBuffer(kAttachments[1]);
    gl.ReadPixels(0, 0, width_ / 4, height_ / 2, GL_RGBA, GL_UNSIGNED_BYTE, out + width_);
    // Back to tight rows for the chroma, whose targets are already as wide as their planes.
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.ReadBuffer(kAttachments[2]);
    gl.ReadPixels(0, 0, width_ / 4, height_ / 2, GL_RG, GL_UNSIGNED_BYTE, out + luma);
    gl.ReadBuffer(kAttachments[3]);
    // luma / 4 is the size of the U plane: at 1920 x 1080 U starts at byte 2,073,600 and V at
    // 2,592,000.
    gl.ReadPixels(0, 0, width_ / 4, height_ / 2, GL_RG, GL_UNSIGNED_BYTE, out + luma + luma / 4);
    gl.ReadBuffer(kAttachments[0]);
    gl.DrawBuffers(1, kAttachments);
    gl.UseProgram(0);
    if (upper) {
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.ActiveTexture(GL_TEXTURE0);
    }
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
}

} // namespace benchapp
