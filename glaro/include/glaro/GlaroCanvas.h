#pragma once
// An off-screen colour texture that a view's picture is rendered into, with the bookkeeping of which
// part of the texture holds the picture: the texture size, the asset (requested) size, which is not
// downsampled, and the rendered size, which is. The picture always starts at the lower-left corner.
//
// No operation switches contexts: the caller has the engine's context, or one sharing its
// objects, current, also when the last reference goes (the texture is deleted then).

#include <glaro/GlaroApi.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <glaro/gl/KtTexture.h>

#include <kcore/matl/KtPoint.h>
#include <media/KtMediaTypes.h>

#include <cstdint>
#include <memory>

namespace oxel::glaro {

namespace lib {
class Canvas;
}

// Index into the downsample factors 0.25, 0.5, 1, 1.
using Downsample = std::int32_t;

class GlaroCanvas;
using GlaroCanvasPtr = std::shared_ptr<GlaroCanvas>;

class GLARO_API GlaroCanvas {
public:
    // An empty width x height texture in the bit depth's format (1000 GL_RGBA bytes, 1001
    // GL_RGBA16F_ARB floats); sizes left at 0. Any other depth throws std::runtime_error
    // "Unsupported BPC", a GL failure KtGLexception.
    static GlaroCanvasPtr Create(std::uint32_t width, std::uint32_t height, std::int32_t bpc);
    // The same with the texture size ceil(width x f) x ceil(height x f), f the downsample factor.
    static GlaroCanvasPtr Create(std::uint32_t width, std::uint32_t height, Downsample downsample,
                                 std::int32_t bpc);
    // A texture uploaded from pixels in the GL format and type given, sized for width x height at
    // full size (scale 1, top-right (1, 1)).
    static GlaroCanvasPtr Create(int width, int height, std::int32_t bpc, std::uint32_t format,
                                 std::uint32_t type, const void* pixels);
    ~GlaroCanvas();
    GlaroCanvas(const GlaroCanvas&) = delete;
    GlaroCanvas& operator=(const GlaroCanvas&) = delete;

    // Binds the texture (texture 0) to the texture's target on the current context.
    void Bind() const;
    void UnBind() const;

    kcore::gl::KtTexturePtr Texture() const;
    float Scale() const;
    kcore::matl::KtPoint2_32f BottomLeft() const;
    kcore::matl::KtPoint2_32f TopRight() const;
    std::uint32_t AssetWidth() const;
    std::uint32_t AssetHeight() const;
    std::uint32_t RenderedWidth() const;
    std::uint32_t RenderedHeight() const;

    // Sizes the canvas for a width x height picture: shrunk to fit the texture, never enlarged, then
    // the downsample factor on top.
    void Update(std::uint32_t width, std::uint32_t height, Downsample downsample);

    // The whole texture cleared to transparent black, through a framebuffer of its own; framebuffer 0
    // is bound after.
    void Clear() const;

    // Packed 8-bit sizes of the rendered region (or of width x height): x 4 for the four-channel
    // order, x 3 otherwise.
    std::uint32_t GetBufferSize(kstw::media::KtChannelOrder order) const;
    static std::uint32_t GetBufferSize(std::uint32_t width, std::uint32_t height,
                                       kstw::media::KtChannelOrder order);
    // Reads the rendered region back into `out` of `size` bytes, bottom row first, in the channel
    // order and bit depth given (1000 bytes, 1001 floats). Converts as many whole pixels as both
    // the region and `size` hold; never writes past `size`. A GL error throws KtGLexception before
    // anything is written.
    void GetBuffer(std::int32_t bpc, kstw::media::KtChannelOrder order, std::uint32_t size, void* out) const;

    // Sizes the canvas for width x height at the downsample, then draws `count` vertices of (x, y,
    // s, t) in picture units with the GL primitive mode and the table program, from texture unit 0,
    // into the bound framebuffer (the caller attaches the texture). Nothing when count is 0.
    void Render2DTexturedTriangles(const float* vertices, std::uint32_t count, std::uint32_t mode,
                                   std::uint32_t width, std::uint32_t height, Downsample downsample,
                                   const kcore::gl::KtShaderProgramTablePtr& programs,
                                   kcore::gl::KtShaderProgramTable::Program program);

    // The render-library canvas underneath, for the engine's own passes.
    GLARO_HIDDEN const std::shared_ptr<lib::Canvas>& Impl() const;

private:
    GLARO_HIDDEN explicit GlaroCanvas(std::shared_ptr<lib::Canvas> canvas);

    std::shared_ptr<lib::Canvas> canvas_;
};

} // namespace oxel::glaro
