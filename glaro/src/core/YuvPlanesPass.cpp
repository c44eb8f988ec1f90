#include <core/VertexStream.h>
#include <core/YuvPlanesPass.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtGLexception.h>

#include <cstring>

namespace oxel::glaro::lib {

using kcore::gl::Gl;
using kcore::gl::GlApi;

namespace {

constexpr int kSamplesPerTexel = 4;

const char* const kVertexSource = R"(
in vec2 in_Position;
void main() {
    gl_Position = vec4(in_Position, 0.0, 1.0);
}
)";

// One draw over the whole target. A texel of the luma rows holds four luma samples, from the four
// pixels of its row; one of the rows below them the U and V of two chroma samples, whose place in
// those rows says which chroma row and which samples of it: each sample's eight pixels are read
// once for both. Samples past a row's end repeat its last one (they land in padding, which nobody
// reads). A picture row is read from texel row rows.x + rows.y * row: the rows in the order they
// stand, or in reverse for a picture held bottom row first.
const char* const kPlanesSource = R"(
uniform sampler2D picture;
uniform ivec2 pictureSize;
uniform ivec2 rows;
// The luma rows, the texels of a target row and of a chroma row.
uniform ivec3 planes;
uniform vec4 lumaRow;
uniform vec4 blueRow;
uniform vec4 redRow;
vec3 Pixel(int x, int y) {
    int row = rows.x + rows.y * clamp(y, 0, pictureSize.y - 1);
    return texelFetch(picture, ivec2(min(x, pictureSize.x - 1), row), 0).rgb;
}
vec4 Sited(int chromaX, int chromaY) {
    int x = 2 * min(chromaX, (pictureSize.x + 1) / 2 - 1);
    int y = 2 * chromaY;
    vec3 sum = Pixel(x, y - 1) + Pixel(x + 1, y - 1) + Pixel(x, y + 2) + Pixel(x + 1, y + 2) +
               3.0 * (Pixel(x, y) + Pixel(x + 1, y) + Pixel(x, y + 1) + Pixel(x + 1, y + 1));
    return vec4(sum * (1.0 / 16.0), 1.0);
}
void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    if (texel.y < planes.x) {
        int x = texel.x * 4;
        gl_FragColor = vec4(dot(vec4(Pixel(x, texel.y), 1.0), lumaRow), dot(vec4(Pixel(x + 1, texel.y), 1.0), lumaRow),
                            dot(vec4(Pixel(x + 2, texel.y), 1.0), lumaRow), dot(vec4(Pixel(x + 3, texel.y), 1.0), lumaRow));
        return;
    }
    int index = (texel.y - planes.x) * planes.y + texel.x;
    int row = index / planes.z;
    int x = (index - row * planes.z) * 2;
    vec4 first = Sited(x, row);
    vec4 second = Sited(x + 1, row);
    gl_FragColor = vec4(dot(first, blueRow), dot(first, redRow), dot(second, blueRow), dot(second, redRow));
}
)";

std::unique_ptr<kcore::gl::KtShaderProgram> MakeProgram(const char* fragment) {
    auto program = std::make_unique<kcore::gl::KtShaderProgram>(kVertexSource, fragment, false);
    program->BindAttribLocation(0, "in_Position");
    program->Link(false);
    return program;
}

int TexelsFor(int samples) {
    return (samples + kSamplesPerTexel - 1) / kSamplesPerTexel;
}

} // namespace

YuvPlanesLayout YuvPlanesLayout::Of(int width, int height) {
    YuvPlanesLayout layout;
    layout.width = width;
    layout.height = height;
    layout.chromaWidth = (width + 1) / 2;
    layout.chromaHeight = (height + 1) / 2;
    layout.lumaTexels = TexelsFor(width);
    layout.chromaTexels = (layout.chromaWidth + 1) / 2;
    const std::int64_t chroma = std::int64_t(layout.chromaTexels) * layout.chromaHeight;
    layout.chromaRows = static_cast<int>((chroma + layout.lumaTexels - 1) / layout.lumaTexels);
    return layout;
}

std::uint64_t YuvPlanesLayout::PackedBytes() const {
    return kSamplesPerTexel * std::uint64_t(lumaTexels) * std::uint64_t(height + chromaRows);
}

std::uint64_t YuvPlanesLayout::PlaneBytes() const {
    return std::uint64_t(width) * std::uint64_t(height) +
           2 * std::uint64_t(chromaWidth) * std::uint64_t(chromaHeight);
}

void YuvPlanesLayout::Unpack(const std::uint8_t* packed, std::uint8_t* out) const {
    const std::size_t lumaRow = std::size_t(lumaTexels) * kSamplesPerTexel;
    if (std::size_t(width) == lumaRow) {
        std::memcpy(out, packed, lumaRow * std::size_t(height));
    } else {
        for (int y = 0; y < height; ++y)
            std::memcpy(out + std::size_t(y) * std::size_t(width), packed + std::size_t(y) * lumaRow,
                        std::size_t(width));
    }
    // Each chroma row holds U and V by turns: the planes take them apart.
    const std::uint8_t* chroma = packed + lumaRow * std::size_t(height);
    std::uint8_t* u = out + std::size_t(width) * std::size_t(height);
    std::uint8_t* v = u + std::size_t(chromaWidth) * std::size_t(chromaHeight);
    const std::size_t chromaRow = std::size_t(chromaTexels) * kSamplesPerTexel;
    for (int y = 0; y < chromaHeight; ++y, chroma += chromaRow, u += chromaWidth, v += chromaWidth)
        for (int x = 0; x < chromaWidth; ++x) {
            u[x] = chroma[2 * x];
            v[x] = chroma[2 * x + 1];
        }
}

YuvRows RowsOf(const YuvPlanes& format) {
    const bool bt709 = format.matrix == YuvPlanes::BT709;
    const float kr = bt709 ? 0.2126f : 0.299f;
    const float kb = bt709 ? 0.0722f : 0.114f;
    const float kg = 1.0f - kr - kb;
    // Limited range: luma 16 to 235, chroma 16 to 240 of 255; full range: every code value.
    const float lumaScale = format.fullRange ? 1.0f : 219.0f / 255.0f;
    const float lumaOffset = format.fullRange ? 0.0f : 16.0f / 255.0f;
    const float chromaScale = format.fullRange ? 1.0f : 224.0f / 255.0f;
    const float middle = 128.0f / 255.0f;
    const float blue = chromaScale / (2.0f * (1.0f - kb));
    const float red = chromaScale / (2.0f * (1.0f - kr));
    YuvRows rows{};
    const float luma[4] = {kr * lumaScale, kg * lumaScale, kb * lumaScale, lumaOffset};
    const float u[4] = {-kr * blue, -kg * blue, (1.0f - kb) * blue, middle};
    const float v[4] = {(1.0f - kr) * red, -kg * red, -kb * red, middle};
    std::memcpy(rows.luma, luma, sizeof luma);
    std::memcpy(rows.blue, u, sizeof u);
    std::memcpy(rows.red, v, sizeof v);
    return rows;
}

YuvPlanesPass::YuvPlanesPass() = default;

YuvPlanesPass::~YuvPlanesPass() = default;

void YuvPlanesPass::Prepare(const YuvPlanesLayout& layout) {
    if (!program_)
        program_ = MakeProgram(kPlanesSource);
    if (!frameBuffer_)
        frameBuffer_ = std::make_unique<kcore::gl::KtFrameBuffer>();
    const int rows = layout.height + layout.chromaRows;
    if (!target_ || target_->Width() != layout.lumaTexels || target_->Height() != rows)
        target_ = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA8, layout.lumaTexels, rows,
                                                         GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST);
}

void YuvPlanesPass::DrawAndPack(const kcore::gl::KtTexture& source, const YuvPlanesLayout& layout,
                                const YuvPlanes& format, bool rowsReversed) {
    Prepare(layout);
    const GlApi& gl = Gl();
    const YuvRows rows = RowsOf(format);
    const kcore::gl::ScopedFramebufferAndViewport framebuffer;
    const kcore::gl::ScopedSwitch noBlend(GL_BLEND, false);
    const kcore::gl::ScopedTextureUnit unit(GL_TEXTURE0);
    struct Release {
        const GlApi& gl;
        ~Release() {
            gl.UseProgram(0);
            gl.BindTexture(GL_TEXTURE_2D, 0);
        }
    } release{gl};

    // The target stays attached from frame to frame.
    frameBuffer_->Bind();
    if (frameBuffer_->TextureAt(GL_COLOR_ATTACHMENT0_EXT) != target_)
        frameBuffer_->AttachTexture(target_, GL_COLOR_ATTACHMENT0_EXT);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, source.Id());
    gl.Viewport(0, 0, target_->Width(), target_->Height());
    const kcore::gl::KtShaderProgram& program = *program_;
    program.Use();
    gl.Uniform1i(program.GetUniformLocation("picture"), 0);
    gl.Uniform2i(program.GetUniformLocation("pictureSize"), layout.width, layout.height);
    gl.Uniform2i(program.GetUniformLocation("rows"), rowsReversed ? layout.height - 1 : 0,
                 rowsReversed ? -1 : 1);
    gl.Uniform3i(program.GetUniformLocation("planes"), layout.height, layout.lumaTexels, layout.chromaTexels);
    gl.Uniform4f(program.GetUniformLocation("lumaRow"), rows.luma[0], rows.luma[1], rows.luma[2],
                 rows.luma[3]);
    gl.Uniform4f(program.GetUniformLocation("blueRow"), rows.blue[0], rows.blue[1], rows.blue[2],
                 rows.blue[3]);
    gl.Uniform4f(program.GetUniformLocation("redRow"), rows.red[0], rows.red[1], rows.red[2], rows.red[3]);
    DrawTexturedQuad(TexturedQuad{-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});

    const kcore::gl::ScopedPackAlignment tight(1);
    gl.ReadPixels(0, 0, target_->Width(), target_->Height(), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    kcore::gl::CheckGLError();
}

} // namespace oxel::glaro::lib
