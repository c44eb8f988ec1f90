#pragma once
// Decoded pictures that arrive as their Y, Cb, Cr planes: uploaded as three one-channel textures and
// turned into colours by the draw that puts them into a texture, so that no CPU conversion runs on
// the way in. The colours are those of the reader's packed conversion of the same picture, to the
// code value where it takes its unscaled path: its weights come with the planes.

#include <gl/KtFrameBuffer.h>
#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtTexture.h>

#include <media/KtFramePlanes.h>

#include <cstdint>

namespace oxel::glaro::lib {

class ResourceCacheManager;
class ShaderManager;

class PlanePictureDraw {
public:
    // Builds the program; throws KtGLSLexception when it fails.
    explicit PlanePictureDraw(bool log);
    PlanePictureDraw(const PlanePictureDraw&) = delete;
    PlanePictureDraw& operator=(const PlanePictureDraw&) = delete;

    // Uploads the planes (through the texture cache) and draws the picture, opaque, into the lower
    // left planes.width x planes.height texels of target, its bottom row in texel row 0 (the layout
    // of a picture uploaded top row first and drawn flipped). With clearRest every other texel of
    // target becomes transparent black; without it they are left as they are. The caller's
    // framebuffer, viewport, active unit and bindings of units 0 to 2 come back; no program is in use
    // afterwards.
    void Draw(const kstw::media::KtFramePlanes& planes, const kcore::gl::KtTexturePtr& target, bool clearRest,
              ResourceCacheManager& caches, ShaderManager& shaders);

    // Whether the planes can be drawn: a positive size, chroma subsampled by at most 2 each way,
    // and rows no shorter than the picture's.
    static bool Drawable(const kstw::media::KtFramePlanes& planes);

private:
    kcore::gl::KtShaderProgramPtr program_;
    std::int32_t lumaWeights_ = -1;
    std::int32_t chromaWeights_ = -1;
    std::int32_t chromaShift_ = -1;
    std::int32_t lastRow_ = -1;
    kcore::gl::KtFrameBufferPtr frameBuffer_;
};

} // namespace oxel::glaro::lib
