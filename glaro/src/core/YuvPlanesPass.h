#pragma once
// The export frame's last pass for writers that take 8-bit YUV 4:2:0: the placed frame is turned
// into a luma plane and two chroma planes on the GPU, so that its read-back moves 1.5 bytes a
// pixel and the writer converts nothing. One draw fills eight targets of a texel row for each two
// chroma rows: four RGBA8 ones with the luma of the picture rows 4r, 4r + 1, 4r + 2 and 4r + 3, four
// samples a texel, top first as the frame's texture holds them, then four RG8 ones with the U of the
// chroma rows 2r and 2r + 1 and the V of the same rows, two samples a texel. A row of each lands whole
// in a row of its plane, so that the read writes the caller's planes itself, one read a target with
// the planes' row length, no copy between. The chroma of a sample is that of the
// mean of the pixel pair under it in the rows 2y - 1 to 2y + 2, weighted 1, 3, 3, 1 (sited between the pairs
// and their rows, edges repeated), as the CPU converter of the encoders filters them. An 8-bit frame's
// rows are first copied into a buffer read as 16-byte texels, so that the draw fetches four pixels at
// once; a still picture's copy is kept from frame to frame. A frame that is two layers' pictures
// mixed can be given as the pictures and their mix instead: the draw fetches both and mixes each
// pixel as the pair's pass would have drawn it, so that the frame itself is never drawn.

#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtTexture.h>

#include <core/PlanePictures.h>
#include <gl/KtPixelBufferRead.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kcore::gl {
class KtFrameBuffer;
}

namespace oxel::glaro {
struct YuvPlanes;
}

namespace oxel::glaro::lib {

// The luma targets, then the U and V targets of the even and odd chroma rows.
constexpr int kYuvLumaTargets = 4;
constexpr int kYuvTargets = kYuvLumaTargets + 4;

// Where each plane's rows lie in the targets.
struct YuvPlanesLayout {
    int width = 0;
    int height = 0;
    int chromaWidth = 0;  // (width + 1) / 2
    int chromaHeight = 0; // (height + 1) / 2
    int texels = 0;       // texels in a row of each target: four luma samples, or two U or V
    int rows = 0;         // rows of each target: (chromaHeight + 1) / 2

    static YuvPlanesLayout Of(int width, int height);
    // The caller's planes, tight: Y, then U, then V.
    std::uint64_t PlaneBytes() const;
    // Whether a target row fills its plane row exactly (a width of whole luma texels), so that the
    // targets are read straight into the planes.
    bool RowsLandWhole() const { return texels * 4 == width; }
};

// The targets of one frame's planes, kept until they are read: each frame under way has its own.
class YuvPlanesTargets {
public:
    YuvPlanesTargets();
    ~YuvPlanesTargets();
    YuvPlanesTargets(const YuvPlanesTargets&) = delete;
    YuvPlanesTargets& operator=(const YuvPlanesTargets&) = delete;

    bool Fits(const YuvPlanesLayout& layout) const;
    // Writes the planes of the last draw into `out` (layout.PlaneBytes() bytes), which waits for
    // that draw: each target read into its rows of a plane, or, where its rows are longer than the
    // plane's, into a scratch row block first. Leaves the framebuffer binding as it was.
    void Read(const YuvPlanesLayout& layout, std::uint8_t* out) const;

private:
    friend class YuvPlanesPass;
    void Prepare(const YuvPlanesLayout& layout);

    std::unique_ptr<kcore::gl::KtFrameBuffer> frameBuffer_;
    std::array<kcore::gl::KtTexturePtr, kYuvTargets> textures_;
};

// The colour rows of a format: Y, U (from blue) and V (from red), each the weights of R, G, B and
// an offset, for colour values from 0 to 1.
struct YuvRows {
    float luma[4];
    float blue[4];
    float red[4];
};
YuvRows RowsOf(const YuvPlanes& format);

// A frame that is pictures of its size at their own pixels through known functions: two layers'
// pictures, the upper drawn over the lower with the normal blend (each picture's texel through its
// layer's texture environment, then the upper plus the lower times one minus the upper's alpha,
// clamped as an 8-bit frame holds it); or, without an upper one, one picture through a function
// alone (a layer's picture through its run of pixel stages, rounded as its 8-bit target holds it);
// or two pictures through one function of both (a transition's mix).
struct YuvPairMix {
    const kcore::gl::KtTexture* lower = nullptr;
    const kcore::gl::KtTexture* upper = nullptr;
    // GLSL defining vec4 LowerEnvironment(vec4 texel, vec4 tint, vec2 position) (and with an upper
    // picture UpperEnvironment), with every function they call; with `mixed`, instead,
    // vec4 PairMix(vec4 lower, vec4 upper, vec2 position), the frame's colour from the two texels.
    std::string environments;
    bool mixed = false;
    float lowerTint[4] = {};
    float upperTint[4] = {};
    // The position handed to the functions for the picture's texel (x, y), counted from its lower
    // left texel: (x + 0.5, y + 0.5) times this.
    float positionScale[2] = {1.0f, 1.0f};
    // Sets the functions' own uniforms on the program in use.
    std::function<void(const kcore::gl::KtShaderProgram&)> setUniforms;
    // The lower's and the upper's texture again where its texels stay as they are for as long as it
    // lives (a still image's upload, which nothing draws into): its row copy is then kept from frame
    // to frame instead of made for each. Null: the picture may change between frames.
    std::shared_ptr<const kcore::gl::KtTexture> stillLower, stillUpper;
    // The decoded planes of the lower's and the upper's picture where its draw from them was left
    // undrawn (PlanePictureLeft): the pass converts them itself, to the picture's 8-bit code values,
    // in place of reading the picture. Null: the picture is read.
    const UploadedPlanes* lowerPlanes = nullptr;
    const UploadedPlanes* upperPlanes = nullptr;
    // Of a pair, the number its environment multiplies the lower's and the upper's texel by, where
    // that is all it does (no tint, or a plain opacity); negative where it does more. Two opaque
    // stills so scaled are mixed from their own planes, made once: a linear mix of two pictures is
    // that mix of their planes, and on the software rasteriser converting both every frame cost half
    // again what mixing their planes does.
    float lowerScale = -1.0f;
    float upperScale = -1.0f;
};

class YuvPlanesPass {
public:
    static constexpr int kLumaTargets = kYuvLumaTargets;
    static constexpr int kTargets = kYuvTargets;

    YuvPlanesPass();
    ~YuvPlanesPass();
    YuvPlanesPass(const YuvPlanesPass&) = delete;
    YuvPlanesPass& operator=(const YuvPlanesPass&) = delete;

    // Draws the planes of the source's width x height pixels from its lower-left texel into the
    // targets, with texel reads (no filtering): its first row is the picture's top row, or with
    // `rowsReversed` its height-th row is (a finished frame as drawn, read without an upside-down
    // copy). Nothing waits for the draw; the targets' Read gives the planes. Leaves no program, and
    // the framebuffer, viewport, blending and texture bindings as they were.
    void Draw(const kcore::gl::KtTexture& source, const YuvPlanesLayout& layout, const YuvPlanes& format,
              YuvPlanesTargets& targets, bool rowsReversed = false);

    // The same for the frame the mix gives, its pictures' rows read as the frame's would be. False,
    // with nothing drawn, when a picture is not 8-bit, narrower or lower than the frame, or past the
    // buffer texture's size: the caller draws the frame and reads that instead.
    bool DrawMix(const YuvPairMix& mix, const YuvPlanesLayout& layout, const YuvPlanes& format,
                 YuvPlanesTargets& targets, bool rowsReversed = false);

    // The row copies made since the pass was made (kept ones are not counted), for the tests.
    std::uint64_t RowCopies() const { return rowCopies_; }
    // The pairs mixed from their stills' kept planes, for the tests.
    std::uint64_t StillMixes() const { return stillMixes_; }

private:
    // Packs the source's 8-bit rows into row copy `slot`, whole texels of four pixels a row, and says
    // whether it did; a float source, or one past the buffer texture's size, is fetched as it is.
    // `still` (the source again, whose texels never change) lets the slot's copy of the same texture at
    // the same layout stand.
    bool CopyRows(const kcore::gl::KtTexture& source, const YuvPlanesLayout& layout, int slot = 0,
                  const std::shared_ptr<const kcore::gl::KtTexture>& still = nullptr);
    // Draw's work after the copy: from the row copy in slot 0, or fetching the source itself.
    void DrawCopied(const kcore::gl::KtTexture& source, bool rowQuads, const YuvPlanesLayout& layout,
                    const YuvPlanes& format, YuvPlanesTargets& targets, bool rowsReversed);
    // The planes of an opaque still at this layout, format and row order, drawn at the first ask and
    // kept while the still lives; null for a still with a pixel not opaque or one the row copy cannot
    // hold. Room is never made by dropping `keep`'s, the other side's.
    const YuvPlanesTargets* StillPlanesOf(const std::shared_ptr<const kcore::gl::KtTexture>& still,
                                          const YuvPlanesLayout& layout, const YuvPlanes& format,
                                          bool rowsReversed, const kcore::gl::KtTexture* keep);
    // Draws into the targets with the program in use; the picture is bound.
    void DrawTargets(const kcore::gl::KtShaderProgram& program, const YuvPlanesLayout& layout,
                     const YuvPlanes& format, YuvPlanesTargets& targets, bool rowsReversed);

    // The draw's program fetching the source texture, and those fetching the row copy in RGBA and in
    // BGRA order.
    std::unique_ptr<kcore::gl::KtShaderProgram> programs_[3];
    // The mixing programs, by their environments and their kind (PAIR_MIX, ONE_MIX, TWO_MIX, with the
    // sides read from their planes).
    std::map<std::pair<std::string, int>, std::unique_ptr<kcore::gl::KtShaderProgram>> mixPrograms_;
    std::set<std::pair<std::string, int>> refusedMixes_;
    std::unique_ptr<kcore::gl::KtFrameBuffer> readFrame_;
    // The source's row copy, or the lower's and the upper's of a mix.
    std::unique_ptr<kcore::gl::KtPixelBufferRead> rowsCopy_[2];
    std::uint32_t rowsTexture_[2] = {}; // the buffer textures over rowsCopy_
    // The still texture each row copy holds, if it holds one.
    std::weak_ptr<const kcore::gl::KtTexture> rowsOfStill_[2];
    // Whether each row copy holds its pixels in BGRA order, as its picture is stored.
    bool rowsInBgra_[2] = {};
    std::uint64_t rowCopies_ = 0;
    std::uint64_t stillMixes_ = 0;
    std::int32_t maxBufferTexels_ = 0;
    struct StillPlanes {
        std::weak_ptr<const kcore::gl::KtTexture> still;
        int width = 0, height = 0, matrix = 0;
        bool fullRange = false, rowsReversed = false, opaque = false;
        std::unique_ptr<YuvPlanesTargets> targets;
    };
    // A dissolve's two sides, and the sides of the pair before it while the lanes' frames overlap.
    static constexpr std::size_t kStillPlanesKept = 4;
    std::vector<StillPlanes> stillPlanes_;
    std::unique_ptr<kcore::gl::KtShaderProgram> scaledSum_;
};

} // namespace oxel::glaro::lib
