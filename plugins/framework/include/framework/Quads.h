#pragma once
// The drawing helpers every module shares: frame-sized quads with their texture coordinates, drawn
// from client memory as triangle strips (attribute 0 the position, 8 and 9 the texture coordinates,
// as the programs bind them), tiled drawing, texture units, the orthographic clip matrix and the
// mapping of pixel offsets to texture coordinates.
//
// Matrices handed to GL are 16 floats in GL's column order. OrthoMatrix works on a matrix stored
// row by row (row r, column c at 4r + c); SetViewportOrtho hands back its transpose for GL.

#include <pluginapi/OxelPluginAPI.h>

#include <array>
#include <cstdint>

namespace oxel::framework {

struct QuadVertex {
    float x, y, s, t;
};
using Quad = std::array<QuadVertex, 4>;

struct TwoCoordVertex {
    float x, y, s0, t0, s1, t1;
};
using TwoCoordQuad = std::array<TwoCoordVertex, 4>;

// (0, 0, sMin, tMin), (w, 0, sMax, tMin), (0, h, sMin, tMax), (w, h, sMax, tMax): strip order.
void MakeFullFrameQuad(Quad& quad, const tagOxelTexture& texture, float width, float height);
// The same corners with the ranges of two textures.
void MakeTwoCoordQuad(TwoCoordQuad& quad, const tagOxelTexture& texture0, const tagOxelTexture& texture1,
                      float width, float height);
// The strip (x0, y0, s0, t0), (x1, y0, s1, t0), (x0, y1, s0, t1), (x1, y1, s1, t1).
Quad RectQuad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1);
// A texture's whole range over the rectangle.
Quad TextureRectQuad(const tagOxelTexture& texture, float x0, float y0, float x1, float y1);
// The record's grown frame (width x height) over the source, whose image covers the inner frame
// left of the margins: the source's coordinate range widened by the margins. Margins beyond half
// the frame are capped at (size - 1) / 2; a frame without inner pixels gives the full-frame quad.
void MakeGrownQuad(Quad& quad, const tagOxelRenderContext& record, int left, int right, int top, int bottom);

// Draws count vertices as a triangle strip from client memory.
void DrawQuad(const QuadVertex* vertices, int count);
inline void DrawQuad(const Quad& quad) {
    DrawQuad(quad.data(), 4);
}
void DrawTwoCoordQuad(const TwoCoordQuad& quad);
// Six-float vertices (attribute 0 the position, 8 and 9 the two pairs) drawn in the GL mode given.
void DrawTwoCoordVertices(const TwoCoordVertex* vertices, int count, std::uint32_t mode);
// The quad split evenly into columns x rows tiles, drawn column by column from the left, each
// column from the bottom, with glFlush after every tile. Nothing for rows or columns <= 0.
void DrawTiled(const Quad& quad, int rows, int columns);

// Units are counted from 0 (GL_TEXTURE0).
void BindTextureUnit(int unit, std::uint32_t texture);
void UnbindTextureUnit(int unit);
// Selects unit 0 and turns its 2D texturing off; the texture stays bound.
void DisableTextureUnit0();

// The record's source over the whole frame with the program the caller made current.
void DrawInputFullFrame(const tagOxelRenderContext& record);
// The same draw for a program that reads its input only at the fragment's own coordinate: where
// the frame lies on the source texel for texel, unit 0 reads without filtering (TexelReads).
void DrawInputPerPixel(const tagOxelRenderContext& record);

// Whether the quad, drawn through clipMatrix . eyeMatrix into the current viewport, puts the centre
// of every fragment on the centre of a texel of the texture: unscaled and unrotated (mirrored is
// fine), on whole texels. A read at the fragment's own coordinate then needs no filtering.
bool ReadsTexelForTexel(const Quad& quad, const float* clipMatrix, const float* eyeMatrix,
                        const tagOxelTexture& texture);
// The same test into a viewport (0, 0, width, height), unmirrored: then texel (x + dx, y + dy) of
// the texture lies under pixel (x, y).
bool TexelOffset(const Quad& quad, const float* clipMatrix, const float* eyeMatrix, int viewportWidth,
                 int viewportHeight, const tagOxelTexture& texture, int& dx, int& dy);

// While it lives, unit 0 reads through nearest filtering whatever the bound texture's own filter:
// a linear filter on the software rasteriser mixes four texels at every fragment even where the
// weights fall on one. A sampler object of its own, since the textures are shared between the
// contexts of the render lanes and keep their parameters. Nothing when `active` is false or the
// driver has no sampler objects.
class TexelReads {
public:
    explicit TexelReads(bool active);
    ~TexelReads();
    TexelReads(const TexelReads&) = delete;
    TexelReads& operator=(const TexelReads&) = delete;

private:
    std::uint32_t sampler_ = 0;
};

// The identity in out.
void Identity(float* matrix);
// matrix := matrix . ortho(left, right, bottom, top, near, far), both stored row by row; a
// degenerate box (left = right, bottom = top or near = far) leaves the matrix as it is.
void OrthoMatrix(float* matrix, float left, float right, float bottom, float top, float nearPlane,
                 float farPlane);
// glViewport(0, 0, viewportWidth, viewportHeight) and the clip matrix mapping 0..frameWidth x
// 0..frameHeight onto it, in GL's column order.
void SetViewportOrtho(int viewportHeight, int viewportWidth, float frameWidth, float frameHeight,
                      float* clipMatrix);

// The record's pixel aspect when isGradeOrText is set, else 1. The flag says that point parameters
// are in square-pixel units, so formulas divide a point's x by the pixel aspect; they do so as
// written, because the host passes aspect 1.0 for grade and text layers themselves.
float AspectFactor(const tagOxelRenderContext& record);
float DivideByAspect(const tagOxelRenderContext& record, float value);
// Pixel offsets from the frame centre (y up) to 0..1 frame coordinates; with scaleBySource the
// result is further multiplied by the source's sMax and tMax.
void PixelToTexCoord(const tagOxelRenderContext& record, float& x, float& y, bool scaleBySource = false);

// sMin = tMin = 0, sMax = width / allocatedWidth, tMax = height / allocatedHeight.
void SetTextureRange(tagOxelTexture& texture);
void TextureRange(int allocatedWidth, int allocatedHeight, int usedWidth, int usedHeight, float& sMin,
                  float& tMin, float& sMax, float& tMax);

// Alias under the name the transition descriptions use.
inline void BuildTextureQuad(Quad& quad, const tagOxelTexture& texture, float width, float height) {
    MakeFullFrameQuad(quad, texture, width, height);
}

} // namespace oxel::framework
