#include <core/VertexStream.h>
#include <core/YuvPlanesPass.h>
#include <gl/KtFrameBuffer.h>
#include <glaro/YuvPlanes.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <glaro/gl/KtGLexception.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace oxel::glaro::lib {

using kcore::gl::Gl;
using kcore::gl::GlApi;

namespace {

constexpr int kSamplesPerTexel = 4;
constexpr std::uint64_t kTargets = YuvPlanesPass::kTargets;
constexpr int kLumaTargets = YuvPlanesPass::kLumaTargets;

const char* const kVertexSource = R"(
in vec2 in_Position;
void main() {
    gl_Position = vec4(in_Position, 0.0, 1.0);
}
)";

// One draw over a texel of each pair of chroma rows: the fragment of texel column t and row r reads
// the twenty-four pixels of the columns 4t to 4t + 3 in the rows 4r - 1 to 4r + 4 once, and writes
// the luma of rows 4r to 4r + 3's four pixels, and the U and the V of the chroma samples 2t and 2t + 1
// of the chroma rows 2r and 2r + 1, each into a target of its own: no fragment chooses between luma and
// chroma, and each pixel is read one and a half times instead of once for its luma and four times
// for its chroma (a fragment of one chroma row read it twice). Columns and rows past the picture
// repeat its last ones: the samples they give land in padding, which nobody reads, as do the luma
// rows after the picture's last and the chroma row after an odd count of them. A picture row is read
// from texel row rows.x + rows.y * row: the rows in the order they stand, or in reverse for a picture
// held bottom row first.
// With ROW_QUADS the picture comes as its rows copied into a buffer, four 8-bit pixels to a 16-byte
// texel: one fetch gives a fragment's four pixels of a row. On the software rasteriser a texel fetch
// costs about the same whatever its size, and the fetches of the frame's own texture were most of the
// pass's time; the copy is one pass over the rows in their order. A copy keeps the byte order its
// picture is stored in, so that the copy moves bytes instead of reordering every pixel: with
// LOWER_BGRA (UPPER_BGRA) the lower's (upper's) copy holds blue in its first byte and red in its third.
// With PAIR_MIX the picture is two pictures' row copies, the frame's pixel each texel pair mixed as
// the pair's pass draws it: the frame's own draw and its 8-bit rounding are left out. With ONE_MIX
// it is one picture's row copy, each texel through the function that would have drawn the frame;
// with TWO_MIX two pictures' row copies, each texel pair through the function that would have mixed
// them into the frame.
const char* const kPlanesSource = R"(#version 140
uniform ivec2 pictureSize;
uniform ivec2 rows;
uniform vec4 lumaRow;
uniform vec4 blueRow;
uniform vec4 redRow;
int Row(int y) {
    return rows.x + rows.y * clamp(y, 0, pictureSize.y - 1);
}
#if defined(TWO_MIX)
#define PAIR_MIX
#endif
#if defined(PAIR_MIX) || defined(ONE_MIX)
uniform usamplerBuffer picture;
uniform usamplerBuffer upperPicture;
uniform int quadsPerRow;
uniform vec4 lowerTint;
uniform vec4 upperTint;
uniform vec2 positionScale;
vec4 Unpacked(uint texel) {
    return vec4((uvec4(texel) >> uvec4(0u, 8u, 16u, 24u)) & 255u) * (1.0 / 255.0);
}
#if defined(LOWER_PLANES) || defined(UPPER_PLANES)
// Four texels of a picture row from its decoded planes, as their draw into the picture gives them:
// their code values, alpha opaque, unpacked as the row copy's are. Row `row` of the picture (bottom
// first) is the planes' row lastRow - row; texel i is that of column 4t + min(i, last). The planes
// hold four samples a texel: the four luma samples are texel t of their row, and the chroma samples
// their columns shift to lie in one texel of each chroma plane (2t and 2t + 1, 2t even, or 4t to
// 4t + 3), so that the quad costs three fetches, as the row copy's costs one.
void PlanesQuad(sampler2D luma, sampler2D cb, sampler2D cr, ivec2 lumaWeights, ivec4 chromaWeights,
                ivec2 shift, int lastRow, int t, int last, int row, out vec4 texels[4]) {
    int y = lastRow - row;
    ivec2 chromaTexel = ivec2(((4 * t) >> shift.x) >> 2, y >> shift.y);
    ivec4 codes = PlaneQuad(luma, ivec2(t, y));
    ivec4 cbs = PlaneQuad(cb, chromaTexel);
    ivec4 crs = PlaneQuad(cr, chromaTexel);
    for (int i = 0; i < 4; ++i) {
        int column = min(i, last);
        int chroma = ((4 * t + column) >> shift.x) & 3;
        texels[i] = vec4(vec3(PlaneCodesColour(codes[column], cbs[chroma], crs[chroma], lumaWeights,
                                               chromaWeights)), 255.0) * (1.0 / 255.0);
    }
}
#endif
#if defined(LOWER_PLANES)
uniform sampler2D lowerLuma, lowerCb, lowerCr;
uniform ivec2 lowerLumaWeights;
uniform ivec4 lowerChromaWeights;
uniform ivec2 lowerShift;
uniform int lowerLastRow;
#endif
#if defined(UPPER_PLANES)
uniform sampler2D upperLuma, upperCb, upperCr;
uniform ivec2 upperLumaWeights;
uniform ivec4 upperChromaWeights;
uniform ivec2 upperShift;
uniform int upperLastRow;
#endif
void Quad(int t, int y, out vec3 pixels[4]) {
    int row = Row(y);
    int at = row * quadsPerRow + t;
#if !defined(LOWER_PLANES)
    uvec4 lower = texelFetch(picture, at);
#endif
#if defined(PAIR_MIX) && !defined(UPPER_PLANES)
    uvec4 upper = texelFetch(upperPicture, at);
#endif
    int last = pictureSize.x - 1 - 4 * t;
#if defined(LOWER_PLANES)
    vec4 lowerTexels[4];
    PlanesQuad(lowerLuma, lowerCb, lowerCr, lowerLumaWeights, lowerChromaWeights, lowerShift, lowerLastRow, t,
               last, row, lowerTexels);
#endif
#if defined(UPPER_PLANES)
    vec4 upperTexels[4];
    PlanesQuad(upperLuma, upperCb, upperCr, upperLumaWeights, upperChromaWeights, upperShift, upperLastRow, t,
               last, row, upperTexels);
#endif
    if (last < 3) {
#if !defined(LOWER_PLANES)
        lower = uvec4(lower.x, lower[min(1, last)], lower[min(2, last)], lower[min(3, last)]);
#endif
#if defined(PAIR_MIX) && !defined(UPPER_PLANES)
        upper = uvec4(upper.x, upper[min(1, last)], upper[min(2, last)], upper[min(3, last)]);
#endif
    }
    for (int i = 0; i < 4; ++i) {
        int x = 4 * t + min(i, last);
        vec2 position = (vec2(float(x), float(row)) + 0.5) * positionScale;
#if defined(LOWER_PLANES)
        vec4 lowerTexel = lowerTexels[i];
#else
#if defined(LOWER_BGRA)
        vec4 lowerTexel = Unpacked(lower[i]).bgra;
#else
        vec4 lowerTexel = Unpacked(lower[i]);
#endif
#endif
#if defined(UPPER_PLANES)
        vec4 upperTexel = upperTexels[i];
#elif defined(PAIR_MIX)
#if defined(UPPER_BGRA)
        vec4 upperTexel = Unpacked(upper[i]).bgra;
#else
        vec4 upperTexel = Unpacked(upper[i]);
#endif
#endif
#if defined(TWO_MIX)
        pixels[i] = PairMix(lowerTexel, upperTexel, position).rgb;
#elif defined(PAIR_MIX)
        vec4 over = UpperEnvironment(upperTexel, upperTint, position);
        vec4 mixed = over + LowerEnvironment(lowerTexel, lowerTint, position) * (1.0 - over.a);
        pixels[i] = clamp(mixed.rgb, 0.0, 1.0);
#else
        pixels[i] = LowerEnvironment(lowerTexel, lowerTint, position).rgb;
#endif
    }
}
#elif defined(ROW_QUADS)
uniform usamplerBuffer picture;
uniform int quadsPerRow;
void Quad(int t, int y, out vec3 pixels[4]) {
    uvec4 quad = texelFetch(picture, Row(y) * quadsPerRow + t);
    // The last texel of a row may hold fewer pixels: the rest repeat its last one.
    int last = pictureSize.x - 1 - 4 * t;
    if (last < 3)
        quad = uvec4(quad.x, quad[min(1, last)], quad[min(2, last)], quad[min(3, last)]);
    for (int i = 0; i < 4; ++i)
#if defined(LOWER_BGRA)
        pixels[i] = vec3((uvec3(quad[i]) >> uvec3(16u, 8u, 0u)) & 255u) * (1.0 / 255.0);
#else
        pixels[i] = vec3((uvec3(quad[i]) >> uvec3(0u, 8u, 16u)) & 255u) * (1.0 / 255.0);
#endif
}
#else
uniform sampler2D picture;
void Quad(int t, int y, out vec3 pixels[4]) {
    int row = Row(y);
    for (int i = 0; i < 4; ++i)
        pixels[i] = texelFetch(picture, ivec2(min(4 * t + i, pictureSize.x - 1), row), 0).rgb;
}
#endif
vec4 Luma(vec3 a, vec3 b, vec3 c, vec3 d) {
    return vec4(dot(vec4(a, 1.0), lumaRow), dot(vec4(b, 1.0), lumaRow), dot(vec4(c, 1.0), lumaRow),
                dot(vec4(d, 1.0), lumaRow));
}
// The chroma of the pixel pair (a, b) of row 2c, with (above) row 2c - 1, (c, d) row 2c + 1 and
// (below) row 2c + 2.
vec4 Sited(vec3 aboveA, vec3 aboveB, vec3 a, vec3 b, vec3 c, vec3 d, vec3 belowA, vec3 belowB) {
    vec3 sum = aboveA + aboveB + belowA + belowB + 3.0 * (a + b + c + d);
    return vec4(sum * (1.0 / 16.0), 1.0);
}
// The U of the two chroma samples of a chroma row from its four picture rows, top first, then their V.
vec4 Chroma(vec3 above[4], vec3 first[4], vec3 second[4], vec3 below[4]) {
    vec4 left = Sited(above[0], above[1], first[0], first[1], second[0], second[1], below[0], below[1]);
    vec4 right = Sited(above[2], above[3], first[2], first[3], second[2], second[3], below[2], below[3]);
    return vec4(dot(left, blueRow), dot(right, blueRow), dot(left, redRow), dot(right, redRow));
}
void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    int y = texel.y * 4;
    vec3 p0[4], p1[4], p2[4], p3[4], p4[4], p5[4];
    Quad(texel.x, y - 1, p0);
    Quad(texel.x, y, p1);
    Quad(texel.x, y + 1, p2);
    Quad(texel.x, y + 2, p3);
    Quad(texel.x, y + 3, p4);
    Quad(texel.x, y + 4, p5);
    gl_FragData[0] = Luma(p1[0], p1[1], p1[2], p1[3]);
    gl_FragData[1] = Luma(p2[0], p2[1], p2[2], p2[3]);
    gl_FragData[2] = Luma(p3[0], p3[1], p3[2], p3[3]);
    gl_FragData[3] = Luma(p4[0], p4[1], p4[2], p4[3]);
    vec4 even = Chroma(p0, p1, p2, p3);
    vec4 odd = Chroma(p2, p3, p4, p5);
    gl_FragData[4] = vec4(even.xy, 0.0, 1.0);
    gl_FragData[5] = vec4(odd.xy, 0.0, 1.0);
    gl_FragData[6] = vec4(even.zw, 0.0, 1.0);
    gl_FragData[7] = vec4(odd.zw, 0.0, 1.0);
}
)";

// The kinds of mixing program, and the sides read from their planes.
enum MixKind {
    PairMix = 0,
    OneMix = 1,
    TwoMix = 2,
    KindMask = 3,
    LowerPlanes = 4,
    UpperPlanes = 8,
    LowerBgra = 16,
    UpperBgra = 32
};

// `environments` (a mix's) makes the mixing program of that kind.
std::unique_ptr<kcore::gl::KtShaderProgram>
MakeProgram(bool rowQuads, const std::string* environments = nullptr, int kind = PairMix) {
    static const char* const defines[] = {"#define PAIR_MIX\n", "#define ONE_MIX\n", "#define TWO_MIX\n"};
    std::string fragment = kPlanesSource;
    if (environments) {
        std::string head = defines[kind & KindMask];
        if (kind & LowerPlanes)
            head += "#define LOWER_PLANES\n";
        if (kind & UpperPlanes)
            head += "#define UPPER_PLANES\n";
        if (kind & LowerBgra)
            head += "#define LOWER_BGRA\n";
        if (kind & UpperBgra)
            head += "#define UPPER_BGRA\n";
        if (kind & (LowerPlanes | UpperPlanes))
            head += PlaneColourSource();
        fragment.insert(fragment.find('\n') + 1, head + *environments);
    } else if (rowQuads) {
        fragment.insert(fragment.find('\n') + 1, (kind & LowerBgra)
                                                     ? "#define ROW_QUADS\n#define LOWER_BGRA\n"
                                                     : "#define ROW_QUADS\n");
    }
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
    // Four luma samples or two chroma samples' U and V a texel: as many texels in a row of either.
    layout.texels = TexelsFor(width);
    layout.rows = (layout.chromaHeight + 1) / 2;
    return layout;
}

std::uint64_t YuvPlanesLayout::PlaneBytes() const {
    return std::uint64_t(width) * std::uint64_t(height) +
           2 * std::uint64_t(chromaWidth) * std::uint64_t(chromaHeight);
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

YuvPlanesPass::~YuvPlanesPass() {
    for (std::uint32_t& texture : rowsTexture_)
        if (texture != 0)
            Gl().DeleteTextures(1, &texture);
}

namespace {

constexpr GLenum kAttachments[kTargets] = {
    GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_COLOR_ATTACHMENT2_EXT, GL_COLOR_ATTACHMENT3_EXT,
    GL_COLOR_ATTACHMENT4_EXT, GL_COLOR_ATTACHMENT5_EXT, GL_COLOR_ATTACHMENT6_EXT, GL_COLOR_ATTACHMENT7_EXT};

bool IsLuma(std::size_t target) {
    return target < std::size_t(kLumaTargets);
}

} // namespace

YuvPlanesTargets::YuvPlanesTargets() = default;
YuvPlanesTargets::~YuvPlanesTargets() = default;

bool YuvPlanesTargets::Fits(const YuvPlanesLayout& layout) const {
    return textures_[0] && textures_[0]->Width() == layout.texels && textures_[0]->Height() == layout.rows;
}

void YuvPlanesTargets::Prepare(const YuvPlanesLayout& layout) {
    if (!frameBuffer_)
        frameBuffer_ = std::make_unique<kcore::gl::KtFrameBuffer>();
    if (Fits(layout))
        return;
    for (std::size_t i = 0; i < textures_.size(); ++i)
        textures_[i] = std::make_shared<kcore::gl::KtTexture>(
            GL_TEXTURE_2D, IsLuma(i) ? GL_RGBA8 : GL_RG8, layout.texels, layout.rows,
            IsLuma(i) ? GL_RGBA : GL_RG, GL_UNSIGNED_BYTE, GL_NEAREST);
}

void YuvPlanesTargets::Read(const YuvPlanesLayout& layout, std::uint8_t* out) const {
    if (!Fits(layout) || !frameBuffer_)
        throw std::logic_error("The planes' targets hold no frame of this size.");
    const GlApi& gl = Gl();
    const kcore::gl::ScopedFramebufferAndViewport kept;
    const kcore::gl::ScopedPackAlignment tight(1);
    struct RowLength {
        const GlApi& gl;
        ~RowLength() { gl.PixelStorei(GL_PACK_ROW_LENGTH, 0); }
    } rowLength{gl};
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    frameBuffer_->Bind();
    const bool whole = layout.RowsLandWhole();
    std::vector<std::uint8_t> scratch(whole ? 0 : std::size_t(layout.texels) * 4 * std::size_t(layout.rows));
    std::uint8_t* const u = out + std::size_t(layout.width) * std::size_t(layout.height);
    std::uint8_t* const v = u + std::size_t(layout.chromaWidth) * std::size_t(layout.chromaHeight);
    for (std::size_t i = 0; i < textures_.size(); ++i) {
        // Target i holds every `step`-th row of its plane from row `first`.
        const bool luma = IsLuma(i);
        const int step = luma ? kLumaTargets : 2;
        const int first = luma ? int(i) : int(i - kLumaTargets) % 2;
        const int planeWidth = luma ? layout.width : layout.chromaWidth;
        const int planeHeight = luma ? layout.height : layout.chromaHeight;
        std::uint8_t* const plane = luma ? out : i < std::size_t(kLumaTargets) + 2 ? u : v;
        const int rows = planeHeight > first ? (planeHeight - first + step - 1) / step : 0;
        if (rows == 0)
            continue;
        const GLenum format = luma ? GL_RGBA : GL_RG;
        const int texelBytes = luma ? 4 : 2;
        gl.ReadBuffer(kAttachments[i]);
        if (whole) {
            // A target row is a plane row: `step` plane rows apart, in texels of the target.
            gl.PixelStorei(GL_PACK_ROW_LENGTH, step * planeWidth / texelBytes);
            gl.ReadPixels(0, 0, layout.texels, rows, format, GL_UNSIGNED_BYTE,
                          plane + std::size_t(first) * std::size_t(planeWidth));
            continue;
        }
        gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
        gl.ReadPixels(0, 0, layout.texels, rows, format, GL_UNSIGNED_BYTE, scratch.data());
        const std::size_t rowBytes = std::size_t(layout.texels) * std::size_t(texelBytes);
        for (int r = 0; r < rows; ++r)
            std::memcpy(plane + std::size_t(first + r * step) * std::size_t(planeWidth),
                        scratch.data() + std::size_t(r) * rowBytes, std::size_t(planeWidth));
    }
    gl.ReadBuffer(kAttachments[0]);
    kcore::gl::CheckGLError();
}

bool YuvPlanesPass::CopyRows(const kcore::gl::KtTexture& source, const YuvPlanesLayout& layout, int slot,
                             const std::shared_ptr<const kcore::gl::KtTexture>& still) {
    const GlApi& gl = Gl();
    if (source.Type() != GL_UNSIGNED_BYTE)
        return false;
    if (maxBufferTexels_ == 0)
        gl.GetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &maxBufferTexels_);
    const std::int64_t texels = std::int64_t(layout.texels) * std::int64_t(layout.height);
    if (texels > maxBufferTexels_)
        return false;
    const int width = layout.texels * kSamplesPerTexel;
    std::unique_ptr<kcore::gl::KtPixelBufferRead>& rowsCopy = rowsCopy_[slot];
    std::uint32_t& rowsTexture = rowsTexture_[slot];
    std::weak_ptr<const kcore::gl::KtTexture>& rowsOfStill = rowsOfStill_[slot];
    const bool sized = rowsCopy && rowsCopy->Width() == width && rowsCopy->Height() == layout.height;
    // A still picture's copy at the same layout holds these very texels: on the software rasteriser
    // the copy of a 1080p picture costs a good part of what the whole planes pass does.
    if (sized && still && still.get() == &source && rowsOfStill.lock() == still)
        return true;
    rowsOfStill.reset();
    if (!sized) {
        rowsCopy.reset();
        auto copy =
            std::make_unique<kcore::gl::KtPixelBufferRead>(width, layout.height, GL_RGBA8, GL_UNSIGNED_BYTE);
        copy->Create();
        rowsCopy = std::move(copy);
        if (rowsTexture == 0)
            gl.GenTextures(1, &rowsTexture);
        gl.BindTexture(GL_TEXTURE_BUFFER, rowsTexture);
        gl.TexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32UI, rowsCopy->Buffer());
        gl.BindTexture(GL_TEXTURE_BUFFER, 0);
    }
    // A texture narrower than the rows of whole texels leaves the last texel's tail unread: the
    // fetch repeats the row's last pixel there.
    if (!readFrame_)
        readFrame_ = std::make_unique<kcore::gl::KtFrameBuffer>();
    readFrame_->Bind();
    gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, source.Id(), 0);
    const kcore::gl::ScopedPackAlignment tight(1);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, width);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, rowsCopy->Buffer());
    // A texture given its pixels in BGRA order is stored so on the software rasteriser, which reads
    // it back in RGBA order only by reordering each pixel alone.
    const bool bgra = source.Format() == GL_BGRA;
    gl.ReadPixels(0, 0, std::min(width, source.Width()), layout.height, bgra ? GL_BGRA : GL_RGBA,
                  GL_UNSIGNED_BYTE, nullptr);
    rowsInBgra_[slot] = bgra;
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    // The source is not kept attached: a canvas the cache hands out again must not stay bound here.
    gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    ++rowCopies_;
    if (still.get() == &source)
        rowsOfStill = still;
    return true;
}

namespace {

// The state a draw of the planes changes, put back on every path.
struct PlanesDrawState {
    const GlApi& gl = Gl();
    const kcore::gl::ScopedFramebufferAndViewport framebuffer;
    const kcore::gl::ScopedSwitch noBlend{GL_BLEND, false};
    const kcore::gl::ScopedTextureUnit unit{GL_TEXTURE0};
    ~PlanesDrawState() {
        gl.UseProgram(0);
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_BUFFER, 0);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_BUFFER, 0);
        gl.BindTexture(GL_TEXTURE_2D, 0);
    }
};

} // namespace

void YuvPlanesPass::DrawTargets(const kcore::gl::KtShaderProgram& program, const YuvPlanesLayout& layout,
                                const YuvPlanes& format, YuvPlanesTargets& targets, bool rowsReversed) {
    const GlApi& gl = Gl();
    const YuvRows rows = RowsOf(format);
    // The targets stay attached from frame to frame, and the framebuffer keeps its draw buffers.
    targets.frameBuffer_->Bind();
    for (std::size_t i = 0; i < targets.textures_.size(); ++i)
        if (targets.frameBuffer_->TextureAt(kAttachments[i]) != targets.textures_[i])
            targets.frameBuffer_->AttachTexture(targets.textures_[i], kAttachments[i]);
    gl.DrawBuffers(kTargets, kAttachments);
    gl.Viewport(0, 0, layout.texels, layout.rows);
    gl.Uniform2i(program.GetUniformLocation("pictureSize"), layout.width, layout.height);
    gl.Uniform2i(program.GetUniformLocation("rows"), rowsReversed ? layout.height - 1 : 0,
                 rowsReversed ? -1 : 1);
    gl.Uniform4f(program.GetUniformLocation("lumaRow"), rows.luma[0], rows.luma[1], rows.luma[2],
                 rows.luma[3]);
    gl.Uniform4f(program.GetUniformLocation("blueRow"), rows.blue[0], rows.blue[1], rows.blue[2],
                 rows.blue[3]);
    gl.Uniform4f(program.GetUniformLocation("redRow"), rows.red[0], rows.red[1], rows.red[2], rows.red[3]);
    DrawTexturedQuad(TexturedQuad{-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    kcore::gl::CheckGLError();
}

void YuvPlanesPass::Draw(const kcore::gl::KtTexture& source, const YuvPlanesLayout& layout,
                         const YuvPlanes& format, YuvPlanesTargets& targets, bool rowsReversed) {
    DrawCopied(source, CopyRows(source, layout), layout, format, targets, rowsReversed);
}

void YuvPlanesPass::DrawCopied(const kcore::gl::KtTexture& source, bool rowQuads,
                               const YuvPlanesLayout& layout, const YuvPlanes& format,
                               YuvPlanesTargets& targets, bool rowsReversed) {
    targets.Prepare(layout);
    const PlanesDrawState state;
    const GlApi& gl = state.gl;
    gl.ActiveTexture(GL_TEXTURE0);
    if (rowQuads)
        gl.BindTexture(GL_TEXTURE_BUFFER, rowsTexture_[0]);
    else
        gl.BindTexture(GL_TEXTURE_2D, source.Id());
    const bool bgra = rowQuads && rowsInBgra_[0];
    std::unique_ptr<kcore::gl::KtShaderProgram>& built = programs_[rowQuads ? bgra ? 2 : 1 : 0];
    if (!built)
        built = MakeProgram(rowQuads, nullptr, bgra ? LowerBgra : PairMix);
    const kcore::gl::KtShaderProgram& program = *built;
    program.Use();
    if (rowQuads)
        gl.Uniform1i(program.GetUniformLocation("quadsPerRow"), layout.texels);
    gl.Uniform1i(program.GetUniformLocation("picture"), 0);
    DrawTargets(program, layout, format, targets, rowsReversed);
}

const YuvPlanesTargets* YuvPlanesPass::StillPlanesOf(const std::shared_ptr<const kcore::gl::KtTexture>& still,
                                                     const YuvPlanesLayout& layout, const YuvPlanes& format,
                                                     bool rowsReversed, const kcore::gl::KtTexture* keep) {
    stillPlanes_.erase(std::remove_if(stillPlanes_.begin(), stillPlanes_.end(),
                                      [](const StillPlanes& kept) { return kept.still.expired(); }),
                       stillPlanes_.end());
    for (const StillPlanes& kept : stillPlanes_)
        if (kept.still.lock() == still && kept.width == layout.width && kept.height == layout.height &&
            kept.matrix == int(format.matrix) && kept.fullRange == format.fullRange &&
            kept.rowsReversed == rowsReversed)
            return kept.opaque ? kept.targets.get() : nullptr;
    if (!CopyRows(*still, layout))
        return nullptr;
    StillPlanes made;
    made.still = still;
    made.width = layout.width;
    made.height = layout.height;
    made.matrix = int(format.matrix);
    made.fullRange = format.fullRange;
    made.rowsReversed = rowsReversed;
    {
        // Once a still: a pixel not opaque makes the pair's mix vary from pixel to pixel, which a mix of
        // planes cannot follow.
        const GlApi& gl = Gl();
        const kcore::gl::KtPixelBufferRead& rows = *rowsCopy_[0];
        gl.BindBuffer(GL_PIXEL_PACK_BUFFER, rows.Buffer());
        const auto* const texels =
            static_cast<const std::uint8_t*>(gl.MapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
        if (texels != nullptr) {
            bool opaque = true;
            const std::size_t rowBytes = std::size_t(rows.Width()) * 4;
            for (int y = 0; y < layout.height && opaque; ++y) {
                const std::uint8_t* const row = texels + std::size_t(y) * rowBytes;
                for (int x = 0; x < layout.width; ++x)
                    opaque = opaque && row[std::size_t(x) * 4 + 3] == 255;
            }
            made.opaque = opaque;
            gl.UnmapBuffer(GL_PIXEL_PACK_BUFFER);
        }
        gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    if (made.opaque) {
        made.targets = std::make_unique<YuvPlanesTargets>();
        DrawCopied(*still, true, layout, format, *made.targets, rowsReversed);
    }
    if (stillPlanes_.size() >= kStillPlanesKept) {
        const auto oldest =
            std::find_if(stillPlanes_.begin(), stillPlanes_.end(),
                         [&](const StillPlanes& kept) { return kept.still.lock().get() != keep; });
        if (oldest != stillPlanes_.end())
            stillPlanes_.erase(oldest);
    }
    stillPlanes_.push_back(std::move(made));
    return stillPlanes_.back().opaque ? stillPlanes_.back().targets.get() : nullptr;
}

namespace {

// Each target the lower's times one weight and the upper's times the other, the rest of one the
// offset of its plane: the planes of that mix of the two pictures, whose rows weigh to one.
const char* const kScaledSumSource = R"(#version 140
uniform sampler2D lower0, lower1, lower2, lower3, lower4, lower5, lower6, lower7;
uniform sampler2D upper0, upper1, upper2, upper3, upper4, upper5, upper6, upper7;
uniform float lowerWeight;
uniform float upperWeight;
uniform vec4 lumaRow;
uniform vec4 blueRow;
uniform vec4 redRow;
void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    float rest = 1.0 - lowerWeight - upperWeight;
#define SUM(l, u, offset) (texelFetch(l, at, 0) * lowerWeight + texelFetch(u, at, 0) * upperWeight + rest * (offset))
    gl_FragData[0] = SUM(lower0, upper0, lumaRow.w);
    gl_FragData[1] = SUM(lower1, upper1, lumaRow.w);
    gl_FragData[2] = SUM(lower2, upper2, lumaRow.w);
    gl_FragData[3] = SUM(lower3, upper3, lumaRow.w);
    gl_FragData[4] = vec4(SUM(lower4, upper4, blueRow.w).xy, 0.0, 1.0);
    gl_FragData[5] = vec4(SUM(lower5, upper5, blueRow.w).xy, 0.0, 1.0);
    gl_FragData[6] = vec4(SUM(lower6, upper6, redRow.w).xy, 0.0, 1.0);
    gl_FragData[7] = vec4(SUM(lower7, upper7, redRow.w).xy, 0.0, 1.0);
}
)";

} // namespace

bool YuvPlanesPass::DrawMix(const YuvPairMix& mix, const YuvPlanesLayout& layout, const YuvPlanes& format,
                            YuvPlanesTargets& targets, bool rowsReversed) {
    const auto holdsFrame = [&](const kcore::gl::KtTexture* picture) {
        return picture && picture->Type() == GL_UNSIGNED_BYTE && picture->Width() >= layout.width &&
               picture->Height() >= layout.height;
    };
    // Planes read in the picture's place cover its rows from the lower-left texel as it does.
    const auto planesHold = [&](const UploadedPlanes* planes, const kcore::gl::KtTexture* picture) {
        return !planes || (planes->width == picture->Width() && planes->height == picture->Height() &&
                           planes->textures[0] && planes->textures[1] && planes->textures[2]);
    };
    const bool pair = mix.upper != nullptr;
    if (!holdsFrame(mix.lower) || (pair && !holdsFrame(mix.upper)) ||
        !planesHold(mix.lowerPlanes, mix.lower) || (pair && !planesHold(mix.upperPlanes, mix.upper)))
        return false;
    const UploadedPlanes* const lowerPlanes = mix.lowerPlanes;
    const UploadedPlanes* const upperPlanes = pair ? mix.upperPlanes : nullptr;
    const auto scaled = [](float scale) { return scale >= 0.0f && scale <= 1.0f; };
    if (pair && !mix.mixed && !lowerPlanes && !upperPlanes && scaled(mix.lowerScale) &&
        scaled(mix.upperScale) && mix.stillLower.get() == mix.lower && mix.stillUpper.get() == mix.upper) {
        const YuvPlanesTargets* const lower =
            StillPlanesOf(mix.stillLower, layout, format, rowsReversed, mix.upper);
        const YuvPlanesTargets* const upper =
            lower ? StillPlanesOf(mix.stillUpper, layout, format, rowsReversed, mix.lower) : nullptr;
        if (lower && upper) {
            targets.Prepare(layout);
            const PlanesDrawState state;
            const GlApi& gl = state.gl;
            if (!scaledSum_) {
                scaledSum_ =
                    std::make_unique<kcore::gl::KtShaderProgram>(kVertexSource, kScaledSumSource, false);
                scaledSum_->BindAttribLocation(0, "in_Position");
                scaledSum_->Link(false);
            }
            const kcore::gl::KtShaderProgram& program = *scaledSum_;
            program.Use();
            struct Unbound {
                const GlApi& gl;
                ~Unbound() {
                    for (int unit = 2 * int(kTargets) - 1; unit >= 0; --unit) {
                        gl.ActiveTexture(GL_TEXTURE0 + GLenum(unit));
                        gl.BindTexture(GL_TEXTURE_2D, 0);
                    }
                }
            } unbound{gl};
            for (std::size_t i = 0; i < kTargets; ++i) {
                const std::string index = std::to_string(i);
                gl.ActiveTexture(GL_TEXTURE0 + GLenum(i));
                gl.BindTexture(GL_TEXTURE_2D, lower->textures_[i]->Id());
                gl.Uniform1i(program.GetUniformLocation("lower" + index), GLint(i));
                gl.ActiveTexture(GL_TEXTURE0 + GLenum(kTargets + i));
                gl.BindTexture(GL_TEXTURE_2D, upper->textures_[i]->Id());
                gl.Uniform1i(program.GetUniformLocation("upper" + index), GLint(kTargets + i));
            }
            gl.ActiveTexture(GL_TEXTURE0);
            // Both opaque: the upper covers its scale of each pixel and the lower gives its scale of
            // the rest, as the pair's draw blends them.
            gl.Uniform1f(program.GetUniformLocation("upperWeight"), mix.upperScale);
            gl.Uniform1f(program.GetUniformLocation("lowerWeight"), mix.lowerScale * (1.0f - mix.upperScale));
            DrawTargets(program, layout, format, targets, rowsReversed);
            ++stillMixes_;
            return true;
        }
    }
    targets.Prepare(layout);
    const PlanesDrawState state;
    const GlApi& gl = state.gl;
    if ((!lowerPlanes && !CopyRows(*mix.lower, layout, 0, mix.stillLower)) ||
        (pair && !upperPlanes && !CopyRows(*mix.upper, layout, 1, mix.stillUpper)))
        return false;
    // The planes of a side read from them take units 2 to 4 (the lower) and 5 to 7 (the upper).
    const auto bindPlanes = [&](const UploadedPlanes* planes, int firstUnit) {
        if (!planes)
            return;
        for (int i = 0; i < 3; ++i) {
            gl.ActiveTexture(GL_TEXTURE0 + GLenum(firstUnit + i));
            gl.BindTexture(GL_TEXTURE_2D, planes->textures[std::size_t(i)]->Id());
        }
    };
    bindPlanes(lowerPlanes, 2);
    bindPlanes(upperPlanes, 5);
    struct PlanesUnbound {
        const GlApi& gl;
        bool any;
        ~PlanesUnbound() {
            if (!any)
                return;
            for (int unit = 2; unit < 8; ++unit) {
                gl.ActiveTexture(GL_TEXTURE0 + GLenum(unit));
                gl.BindTexture(GL_TEXTURE_2D, 0);
            }
            gl.ActiveTexture(GL_TEXTURE0);
        }
    } planesUnbound{gl, lowerPlanes || upperPlanes};
    if (pair && !upperPlanes) {
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_BUFFER, rowsTexture_[1]);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    if (!lowerPlanes)
        gl.BindTexture(GL_TEXTURE_BUFFER, rowsTexture_[0]);
    const int kind = (!pair       ? OneMix
                      : mix.mixed ? TwoMix
                                  : PairMix) |
                     (lowerPlanes ? LowerPlanes : 0) | (upperPlanes ? UpperPlanes : 0) |
                     (!lowerPlanes && rowsInBgra_[0] ? LowerBgra : 0) |
                     (pair && !upperPlanes && rowsInBgra_[1] ? UpperBgra : 0);
    const std::pair<std::string, int> key{mix.environments, kind};
    if (refusedMixes_.count(key))
        return false;
    std::unique_ptr<kcore::gl::KtShaderProgram>& built = mixPrograms_[key];
    // A mix whose functions do not build here leaves the frame to be drawn and converted.
    if (!built) {
        try {
            built = MakeProgram(true, &mix.environments, kind);
        } catch (const kcore::gl::KtGLSLexception&) {
            mixPrograms_.erase(key);
            refusedMixes_.insert(key);
            return false;
        }
    }
    const kcore::gl::KtShaderProgram& program = *built;
    program.Use();
    gl.Uniform1i(program.GetUniformLocation("quadsPerRow"), layout.texels);
    gl.Uniform1i(program.GetUniformLocation("picture"), 0);
    gl.Uniform1i(program.GetUniformLocation("upperPicture"), 1);
    const auto planesUniforms = [&](const UploadedPlanes* planes, const std::string& side, int firstUnit) {
        if (!planes)
            return;
        const char* const samplers[3] = {"Luma", "Cb", "Cr"};
        for (int i = 0; i < 3; ++i)
            gl.Uniform1i(program.GetUniformLocation(side + samplers[i]), firstUnit + i);
        const std::array<int, 6>& w = planes->weights;
        gl.Uniform2i(program.GetUniformLocation(side + "LumaWeights"), w[0], w[1]);
        gl.Uniform4i(program.GetUniformLocation(side + "ChromaWeights"), w[2], w[3], w[4], w[5]);
        gl.Uniform2i(program.GetUniformLocation(side + "Shift"), planes->chromaShiftX, planes->chromaShiftY);
        gl.Uniform1i(program.GetUniformLocation(side + "LastRow"), planes->height - 1);
    };
    planesUniforms(lowerPlanes, "lower", 2);
    planesUniforms(upperPlanes, "upper", 5);
    gl.Uniform4fv(program.GetUniformLocation("lowerTint"), 1, mix.lowerTint);
    gl.Uniform4fv(program.GetUniformLocation("upperTint"), 1, mix.upperTint);
    gl.Uniform2fv(program.GetUniformLocation("positionScale"), 1, mix.positionScale);
    if (mix.setUniforms)
        mix.setUniforms(program);
    DrawTargets(program, layout, format, targets, rowsReversed);
    return true;
}

} // namespace oxel::glaro::lib
