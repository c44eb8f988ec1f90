#pragma once
// Decoded pictures that arrive as their Y, Cb, Cr planes: uploaded as three textures of four samples
// a texel and turned into colours by the draw that puts them into a texture (or by the planes pass),
// so that no CPU conversion runs on the way in. The colours are those of the reader's packed conversion of
// the same picture, to the code value where it takes its unscaled path: its weights come with the planes.

#include <gl/KtFrameBuffer.h>
#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtTexture.h>

#include <media/KtFramePlanes.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oxel::glaro::lib {

class ResourceCacheManager;
class ShaderManager;

// Decoded planes uploaded, one RGBA8 texture each holding four samples a texel (sample x of a row in
// component x % 4 of texel x / 4; a row's last texel padded where its samples are no multiple of
// four), with the weights and the chroma shift their conversion takes.
struct UploadedPlanes {
    std::array<kcore::gl::KtTexturePtr, 3> textures;
    std::array<int, 6> weights{};
    int chromaShiftX = 1;
    int chromaShiftY = 1;
    int width = 0;
    int height = 0;
};

// GLSL defining ivec4 PlaneQuad(sampler2D plane, ivec2 texel), the code values of the four samples
// of a plane's texel; int PlaneSample(sampler2D plane, ivec2 at), the code value of the sample at
// (x, y); ivec3 PlaneColour(sampler2D luma, sampler2D cb, sampler2D cr, ivec2 at, ivec2 lumaWeights,
// ivec4 chromaWeights, ivec2 chromaShift): the 8-bit colour of the picture's pixel at (x, y), its
// row y counted from the top; and ivec3 PlaneCodesColour(int luma, int cb, int cr,
// ivec2 lumaWeights, ivec4 chromaWeights), the same from the pixel's three code values fetched. The
// draw's own arithmetic, so that a pass that reads the planes instead of the drawn picture gets its
// code values.
const std::string& PlaneColourSource();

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
    // The two halves of Draw: the upload, and the draw of planes uploaded.
    UploadedPlanes Upload(const kstw::media::KtFramePlanes& planes, ResourceCacheManager& caches);
    void Draw(const UploadedPlanes& planes, const kcore::gl::KtTexturePtr& target, bool clearRest,
              ShaderManager& shaders);

    // Whether the planes can be drawn: a positive size, chroma subsampled by at most 2 each way,
    // and rows no shorter than the picture's.
    static bool Drawable(const kstw::media::KtFramePlanes& planes);

private:
    // Uploads one plane of width x height samples, rows stride bytes apart, into the texture bound.
    void UploadPlane(const std::uint8_t* data, int stride, int width, int height);

    kcore::gl::KtShaderProgramPtr program_;
    std::int32_t lumaWeights_ = -1;
    std::int32_t chromaWeights_ = -1;
    std::int32_t chromaShift_ = -1;
    std::int32_t lastRow_ = -1;
    kcore::gl::KtFrameBufferPtr frameBuffer_;
    // Rows copied where the decoder's cannot be read in place, kept from frame to frame.
    std::vector<std::uint8_t> rows_;
};

// A bound video frame whose picture is its planes uploaded, the draw that converts them into the
// picture's texture put off: a planes pass that reads the frame through a run of stages (or a mix of
// sides) converts the planes itself, and the picture is never drawn. Whatever else reads the picture
// draws it first (Draw), once.
class PlanePictureLeft {
public:
    PlanePictureLeft(UploadedPlanes planes, kcore::gl::KtTexturePtr picture, std::function<void()> draw)
        : planes_(std::move(planes)), picture_(std::move(picture)), draw_(std::move(draw)) {}
    PlanePictureLeft(const PlanePictureLeft&) = delete;
    PlanePictureLeft& operator=(const PlanePictureLeft&) = delete;

    const UploadedPlanes& Planes() const { return planes_; }
    const kcore::gl::KtTexture& Picture() const { return *picture_; }
    // Draws the picture unless it is drawn.
    void Draw();

private:
    UploadedPlanes planes_;
    kcore::gl::KtTexturePtr picture_;
    std::function<void()> draw_;
};

using PlanePictureLeftPtr = std::shared_ptr<PlanePictureLeft>;

// While it lives on the render thread, `owner`'s bound frame may be left undrawn (LeavePlanePicture);
// whatever is still left when it ends is drawn then, for whoever reads the picture after.
class PlanePictureMayStayUndrawn {
public:
    explicit PlanePictureMayStayUndrawn(const void* owner);
    ~PlanePictureMayStayUndrawn();
    PlanePictureMayStayUndrawn(const PlanePictureMayStayUndrawn&) = delete;
    PlanePictureMayStayUndrawn& operator=(const PlanePictureMayStayUndrawn&) = delete;

private:
    const void* outer_;
};

// Leaves `owner`'s picture undrawn; false, with nothing kept, when no PlanePictureMayStayUndrawn of
// this thread waits for that owner or a picture is left already.
bool LeavePlanePicture(const void* owner, PlanePictureLeftPtr left);
// The picture left undrawn into `picture`, or null.
const PlanePictureLeftPtr& PlanePictureLeftInto(const kcore::gl::KtTexture& picture);
// Hands the picture left into `picture` to the caller, which either reads the planes itself or draws
// it before anything reads the picture; null when none is left there.
PlanePictureLeftPtr TakePlanePictureLeft(const kcore::gl::KtTexture& picture);
// Draws the picture left on this thread, if one is.
void DrawLeftPlanePicture();

} // namespace oxel::glaro::lib
