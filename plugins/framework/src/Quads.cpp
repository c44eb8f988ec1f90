/*
 * Builds textured quads, draws them from client memory, and supplies the matrices and coordinate
 * ranges that go with them. The corners of a quad come in strip order, (0, 0), (w, 0), (0, h), (w,
 * h), and the drawing, the tiling and the texel tests all rely on it. DrawInputPerPixel joins the
 * parts: it makes the full-frame quad, tests whether pixels meet texels one to one, and holds a
 * TexelReads during the draw if they do. Matrices for OpenGL are stored by columns, while Identity
 * and OrthoMatrix work by rows until SetViewportOrtho transposes the result.
 */
#include <framework/PluginEntry.h>
#include <framework/Quads.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace oxel::framework {

using kcore::gl::Gl;

void MakeFullFrameQuad(Quad& quad, const tagOxelTexture& texture, float width, float height) {
    quad[0] = {0.0f, 0.0f, texture.sMin, texture.tMin};
    quad[1] = {width, 0.0f, texture.sMax, texture.tMin};
    quad[2] = {0.0f, height, texture.sMin, texture.tMax};
    quad[3] = {width, height, texture.sMax, texture.tMax};
}

void MakeTwoCoordQuad(TwoCoordQuad& quad, const tagOxelTexture& a, const tagOxelTexture& b, float width,
                      float height) {
    quad[0] = {0.0f, 0.0f, a.sMin, a.tMin, b.sMin, b.tMin};
    quad[1] = {width, 0.0f, a.sMax, a.tMin, b.sMax, b.tMin};
    quad[2] = {0.0f, height, a.sMin, a.tMax, b.sMin, b.tMax};
    quad[3] = {width, height, a.sMax, a.tMax, b.sMax, b.tMax};
}

Quad RectQuad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) {
    return {{{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x0, y1, s0, t1}, {x1, y1, s1, t1}}};
}

Quad TextureRectQuad(const tagOxelTexture& texture, float x0, float y0, float x1, float y1) {
    return RectQuad(x0, y0, x1, y1, texture.sMin, texture.tMin, texture.sMax, texture.tMax);
}

// Spreads the texture range over the inner part of the frame and continues it past its ends into
// the margins. With a range of 0 to 1, a width of 100 and margins of 10 left and right, the inner
// width is 80 and ds is 0.0125, so s runs from -0.125 to 1.125 across the frame.
void MakeGrownQuad(Quad& quad, const tagOxelRenderContext& record, int left, int right, int top, int bottom) {
    const tagOxelTexture& source = *record.source;
    const float w = static_cast<float>(record.width);
    const float h = static_cast<float>(record.height);
    // A margin of more than half the frame would leave no inner pixel to scale by.
    const float capX = std::max(0.0f, (w - 1.0f) * 0.5f);
    // For a frame 100 high the cap is 49.5, so even two huge margins leave an inner height of 1.
    const float capY = std::max(0.0f, (h - 1.0f) * 0.5f);
    const float l = std::min(static_cast<float>(left), capX);
    const float r = std::min(static_cast<float>(right), capX);
    const float t = std::min(static_cast<float>(top), capY);
    const float b = std::min(static_cast<float>(bottom), capY);
    const float innerW = w - l - r;
    const float innerH = h - t - b;
    // Margins that are capped leave at least one pixel of a non-empty frame, so this catches an
    // empty one before the divisions below.
    if (!(innerW > 0.0f) || !(innerH > 0.0f)) {
        MakeFullFrameQuad(quad, source, w, h);
        return;
    }
    const float ds = (source.sMax - source.sMin) / innerW;
    const float dt = (source.tMax - source.tMin) / innerH;
    const float s0 = source.sMin - l * ds;
    const float s1 = source.sMax + r * ds;
    // The row y = 0 carries tMin, so the bottom margin extends the range at this end and the top
    // margin at the other.
    const float t0 = source.tMin - b * dt;
    const float t1 = source.tMax + t * dt;
    quad[0] = {0.0f, 0.0f, s0, t0};
    quad[1] = {w, 0.0f, s1, t0};
    quad[2] = {0.0f, h, s0, t1};
    quad[3] = {w, h, s1, t1};
}

void DrawQuad(const QuadVertex* vertices, int count) {
    // Every pass draws through here: a render given up stops issuing them.
    if (PassesGivenUp())
        return;
    const auto& gl = Gl();
    gl.EnableVertexAttribArray(0);
    gl.EnableVertexAttribArray(8);
    // These are addresses in client memory, read when DrawArrays runs. The vertices must last
    // until then, and no buffer may be bound to GL_ARRAY_BUFFER, or OpenGL would take the
    // addresses as offsets into it.
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), &vertices[0].x);
    gl.VertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), &vertices[0].s);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, count);
    // An array left enabled would make a later draw read through a pointer to vertices that may be
    // gone.
    gl.DisableVertexAttribArray(0);
    gl.DisableVertexAttribArray(8);
}

void DrawTwoCoordQuad(const TwoCoordQuad& quad) {
    DrawTwoCoordVertices(quad.data(), 4, GL_TRIANGLE_STRIP);
}

// The mode is the caller's, so unlike DrawTwoCoordQuad this can also draw separate triangles;
// count is in vertices.
void DrawTwoCoordVertices(const TwoCoordVertex* vertices, int count, std::uint32_t mode) {
    if (PassesGivenUp())
        return;
    const auto& gl = Gl();
    gl.EnableVertexAttribArray(0);
    gl.EnableVertexAttribArray(8);
    gl.EnableVertexAttribArray(9);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(TwoCoordVertex), &vertices[0].x);
    gl.VertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, sizeof(TwoCoordVertex), &vertices[0].s0);
    gl.VertexAttribPointer(9, 2, GL_FLOAT, GL_FALSE, sizeof(TwoCoordVertex), &vertices[0].s1);
    gl.DrawArrays(mode, 0, count);
    gl.DisableVertexAttribArray(0);
    gl.DisableVertexAttribArray(8);
    gl.DisableVertexAttribArray(9);
}

void DrawTiled(const Quad& quad, int rows, int columns) {
    if (columns <= 0 || rows <= 0)
        return;
    // The opposite corners 0 and 3 are enough to cut the tiles, which holds only for a quad with
    // its sides along the axes.
    const QuadVertex& first = quad[0];
    const QuadVertex& last = quad[3];
    const float dx = (last.x - first.x) / static_cast<float>(columns);
    const float ds = (last.s - first.s) / static_cast<float>(columns);
    const float dy = (last.y - first.y) / static_cast<float>(rows);
    const float dt = (last.t - first.t) / static_cast<float>(rows);
    for (int c = 0; c < columns; ++c) {
        // Each start is computed from the column number instead of being added up, so rounding
        // does not grow across the frame. With a width of 1920 and 4 columns, dx is 480 and column
        // 2 runs from 960 to 1440.
        const float x0 = first.x + dx * static_cast<float>(c), x1 = x0 + dx;
        const float s0 = first.s + ds * static_cast<float>(c), s1 = s0 + ds;
        for (int r = 0; r < rows; ++r) {
            const float y0 = first.y + dy * static_cast<float>(r), y1 = y0 + dy;
            const float t0 = first.t + dt * static_cast<float>(r), t1 = t0 + dt;
            const Quad tile = {{{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x0, y1, s0, t1}, {x1, y1, s1, t1}}};
            DrawQuad(tile);
            // Hands each tile to the driver separately, and the next DrawQuad asks again whether
            // the render was given up.
            Gl().Flush();
        }
    }
}

// Leaves this unit active, so texture calls that follow without an ActiveTexture of their own act
// on it.
void BindTextureUnit(int unit, std::uint32_t texture) {
    const auto& gl = Gl();
    gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    gl.Enable(GL_TEXTURE_2D);
    gl.BindTexture(GL_TEXTURE_2D, texture);
}

void UnbindTextureUnit(int unit) {
    const auto& gl = Gl();
    gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    gl.Disable(GL_TEXTURE_2D);
    gl.BindTexture(GL_TEXTURE_2D, 0);
}

// Turns texturing off but leaves the texture bound, unlike UnbindTextureUnit; unit 0 stays active.
void DisableTextureUnit0() {
    Gl().ActiveTexture(GL_TEXTURE0);
    Gl().Disable(GL_TEXTURE_2D);
}

void DrawInputFullFrame(const tagOxelRenderContext& record) {
    Quad quad;
    MakeFullFrameQuad(quad, *record.source, static_cast<float>(record.width),
                      static_cast<float>(record.height));
    BindTextureUnit(0, record.source->name);
    DrawQuad(quad);
    DisableTextureUnit0();
}

void DrawInputPerPixel(const tagOxelRenderContext& record) {
    Quad quad;
    MakeFullFrameQuad(quad, *record.source, static_cast<float>(record.width),
                      static_cast<float>(record.height));
    BindTextureUnit(0, record.source->name);
    {
        // The inner block ends the sampler's life right after the draw, before the unit is
        // disabled. The test reads the current viewport, which must therefore be set before this
        // call.
        const TexelReads reads(ReadsTexelForTexel(quad, record.clipMatrix, record.eyeMatrix, *record.source));
        DrawQuad(quad);
    }
    DisableTextureUnit0();
}

namespace {

// A corner in window coordinates (x, y) and in texels of the texture (u, v).
struct Placed {
    double x, y, u, v;
};

bool Place(const QuadVertex& corner, const float* clip, const float* eye, const GLint* viewport,
           const tagOxelTexture& texture, Placed& placed) {
    // The vertices have only two components, for which OpenGL fills in z = 0 and w = 1.
    const double in[4] = {corner.x, corner.y, 0.0, 1.0};
    double seen[4], out[4];
    for (int r = 0; r < 4; ++r) {
        seen[r] = 0.0;
        for (int c = 0; c < 4; ++c)
            seen[r] += double(eye[4 * c + r]) * in[c];
    }
    for (int r = 0; r < 4; ++r) {
        out[r] = 0.0;
        for (int c = 0; c < 4; ++c)
            out[r] += double(clip[4 * c + r]) * seen[c];
    }
    // A projective w other than 1 would make the interpolation of the coordinates non-linear.
    if (std::fabs(out[3] - 1.0) > 1e-6)
        return false;
    // Maps clip coordinates from -1 to 1 onto the viewport: with an origin of 0 and a width of
    // 1920, -1 gives 0, 0 gives 960 and 1 gives 1920.
    placed.x = double(viewport[0]) + (out[0] + 1.0) * 0.5 * double(viewport[2]);
    placed.y = double(viewport[1]) + (out[1] + 1.0) * 0.5 * double(viewport[3]);
    // Texture coordinates run from 0 to 1 over the allocated size, not the used one: 0.5 in an
    // allocated width of 2048 is texel 1024.
    placed.u = double(corner.s) * double(texture.allocatedWidth);
    placed.v = double(corner.t) * double(texture.allocatedHeight);
    return true;
}

// The tolerance, a thousandth of a pixel or texel, absorbs the rounding of float matrices and
// coordinates.
bool Near(double a, double b) {
    return std::fabs(a - b) < 1e-3;
}

// The coordinate maps one texel a pixel, either way, and pixel centres onto texel centres:
// texel = sign * pixel + offset.
bool OneToOne(double window0, double window1, double texel0, double texel1, int& sign, int& offset) {
    const double span = window1 - window0;
    // Corners less than half a pixel apart give no usable scale, and this keeps the division away
    // from zero.
    if (std::fabs(span) < 0.5)
        return false;
    const double scale = (texel1 - texel0) / span;
    if (!Near(std::fabs(scale), 1.0))
        return false;
    sign = scale > 0.0 ? 1 : -1;
    // With window 0 to 1920 and texels 0 to 1920 the shift is 0; with texels running 1920 to 0 the
    // sign is -1 and the shift 1920.
    const double shift = texel0 - double(sign) * window0;
    offset = int(std::lround(shift));
    // Only a whole shift puts centres on centres: a shift of 0.5 would move pixel centre 0.5 to
    // 1.0, the edge between two texels.
    return Near(shift, double(offset));
}

bool TexelGrid(const Quad& quad, const float* clipMatrix, const float* eyeMatrix, const GLint* viewport,
               const tagOxelTexture& texture, int* sign, int* offset) {
    if (!clipMatrix || !eyeMatrix || texture.allocatedWidth <= 0 || texture.allocatedHeight <= 0)
        return false;
    Placed p[4];
    for (int i = 0; i < 4; ++i)
        if (!Place(quad[std::size_t(i)], clipMatrix, eyeMatrix, viewport, texture, p[i]))
            return false;
    // Strip order: 0 and 1 share a row, 0 and 2 a column, 3 the far corner, on screen and in the
    // texture alike.
    const bool axisAligned = Near(p[0].y, p[1].y) && Near(p[0].x, p[2].x) && Near(p[0].v, p[1].v) &&
                             Near(p[0].u, p[2].u) && Near(p[3].x, p[1].x) && Near(p[3].y, p[2].y) &&
                             Near(p[3].u, p[1].u) && Near(p[3].v, p[2].v);
    // Corners 0 and 1 give the horizontal mapping and 0 and 2 the vertical one. The evaluation
    // stops at the first failure, so sign and offset have meaning only when the result is true.
    return axisAligned && OneToOne(p[0].x, p[1].x, p[0].u, p[1].u, sign[0], offset[0]) &&
           OneToOne(p[0].y, p[2].y, p[0].v, p[2].v, sign[1], offset[1]);
}

} // namespace

// Takes the viewport from OpenGL as it stands, so the target and its viewport must be set up
// first; TexelOffset is given the size instead.
bool ReadsTexelForTexel(const Quad& quad, const float* clipMatrix, const float* eyeMatrix,
                        const tagOxelTexture& texture) {
    GLint viewport[4] = {};
    Gl().GetIntegerv(GL_VIEWPORT, viewport);
    int sign[2] = {}, offset[2] = {};
    return TexelGrid(quad, clipMatrix, eyeMatrix, viewport, texture, sign, offset);
}

bool TexelOffset(const Quad& quad, const float* clipMatrix, const float* eyeMatrix, int viewportWidth,
                 int viewportHeight, const tagOxelTexture& texture, int& dx, int& dy) {
    const GLint viewport[4] = {0, 0, viewportWidth, viewportHeight};
    int sign[2] = {}, offset[2] = {};
    // A mirrored axis maps texels one to one as well, but a plain offset cannot express it, so
    // both signs must be positive.
    if (!TexelGrid(quad, clipMatrix, eyeMatrix, viewport, texture, sign, offset) || sign[0] != 1 ||
        sign[1] != 1)
        return false;
    // The offset is added to a window position to get the texel: with dx = 8, pixel column 100
    // reads texel column 108.
    dx = offset[0];
    dy = offset[1];
    return true;
}

TexelReads::TexelReads(bool active) {
    const auto& gl = Gl();
    // Without these four functions the draw still works; the texture simply keeps its own
    // filtering.
    if (!active || !gl.GenSamplers || !gl.BindSampler || !gl.SamplerParameteri || !gl.DeleteSamplers)
        return;
    gl.GenSamplers(1, &sampler_);
    gl.SamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.SamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.SamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.SamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A sampler bound to a unit overrides the texture's own filter and wrap settings there, so the
    // texture itself is not altered.
    gl.BindSampler(0, sampler_);
}

TexelReads::~TexelReads() {
    if (sampler_ == 0)
        return;
    // Unit 0 goes back to the texture's own settings before the sampler is deleted.
    Gl().BindSampler(0, 0);
    Gl().DeleteSamplers(1, &sampler_);
}

void Identity(float* matrix) {
    // Elements 0, 5, 10 and 15 are the diagonal, whether the array is read by rows or by columns.
    for (int i = 0; i < 16; ++i)
        matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void OrthoMatrix(float* matrix, float left, float right, float bottom, float top, float nearPlane,
                 float farPlane) {
    // An empty range would divide by zero; the matrix is left as it was.
    if (left == right || bottom == top || nearPlane == farPlane)
        return;
    // Written by rows, with the translation in the last column. For left 0 and right 1920, x
    // becomes x * 2 / 1920 - 1, so 0 goes to -1 and 1920 to 1.
    const float o[16] = {2.0f / (right - left),
                         0.0f,
                         0.0f,
                         -(right + left) / (right - left),
                         0.0f,
                         2.0f / (top - bottom),
                         0.0f,
                         -(top + bottom) / (top - bottom),
                         0.0f,
                         0.0f,
                         -2.0f / (farPlane - nearPlane),
                         -(farPlane + nearPlane) / (farPlane - nearPlane),
                         0.0f,
                         0.0f,
                         0.0f,
                         1.0f};
    // The product needs its own array, because matrix is still being read while the sums are
    // formed.
    float product[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += matrix[4 * r + k] * o[4 * k + c];
            product[4 * r + c] = sum;
        }
    std::copy(product, product + 16, matrix);
}

// The viewport height comes before the width, the reverse of the frame size that follows.
void SetViewportOrtho(int viewportHeight, int viewportWidth, float frameWidth, float frameHeight,
                      float* clipMatrix) {
    Gl().Viewport(0, 0, viewportWidth, viewportHeight);
    float rows[16];
    Identity(rows);
    OrthoMatrix(rows, 0.0f, frameWidth, 0.0f, frameHeight, -1.0f, 1.0f);
    // Transposes into the column order OpenGL reads, which moves the translation to elements 12 to
    // 14.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            clipMatrix[4 * c + r] = rows[4 * r + c];
}

float AspectFactor(const tagOxelRenderContext& record) {
    return record.isGradeOrText ? record.pixelAspect : 1.0f;
}

float DivideByAspect(const tagOxelRenderContext& record, float value) {
    return value / AspectFactor(record);
}

// Takes x and y as distances from the frame's centre and returns them as fractions of the frame:
// at a width of 1920 and an aspect factor of 1, x = 480 gives (960 + 480) / 1920 = 0.75. Scaling
// by a source.sMax of 0.5 then makes it 0.375, which takes the source's range to start at 0.
void PixelToTexCoord(const tagOxelRenderContext& record, float& x, float& y, bool scaleBySource) {
    const float k = AspectFactor(record);
    const float w = static_cast<float>(record.width) * k;
    const float h = static_cast<float>(record.height);
    x = (w * 0.5f + x) / w;
    y = (h * 0.5f + y) / h;
    if (scaleBySource) {
        x *= record.source->sMax;
        y *= record.source->tMax;
    }
}

void SetTextureRange(tagOxelTexture& texture) {
    TextureRange(texture.allocatedWidth, texture.allocatedHeight, texture.width, texture.height, texture.sMin,
                 texture.tMin, texture.sMax, texture.tMax);
}

void TextureRange(int allocatedWidth, int allocatedHeight, int usedWidth, int usedHeight, float& sMin,
                  float& tMin, float& sMax, float& tMax) {
    sMin = 0.0f;
    tMin = 0.0f;
    // The used part of the texture: 1920 of 2048 allocated gives 0.9375. The allocated sizes must
    // not be zero.
    sMax = static_cast<float>(usedWidth) / static_cast<float>(allocatedWidth);
    tMax = static_cast<float>(usedHeight) / static_cast<float>(allocatedHeight);
}

} // namespace oxel::framework
