#pragma once
// The box blur that several effects run inside a ping-pong sequence: a direct method that sums
// every texel of the box (one pass per direction and repetition), and a summed-area method that
// builds a running mean along each row or column and reads every box from two samples of it, so
// that its cost grows with the logarithm of the image size instead of the radius. BlurByBoxes
// chooses by the radius. Repeating the horizontal and vertical box smooths the kernel.
//
// The caller begins the sequence (source, two working targets) and finishes it afterwards
// (FinishPingPong or FinishPingPongInto); the blur only advances it.

#include <framework/EffectData.h>
#include <framework/Quads.h>
#include <framework/RenderTargets.h>

#include <string>

namespace oxel::framework {

struct BoxBlur {
    float radius = 0.0f;    // in pixels of the full-resolution frame
    int iterations = 2;     // repetitions of the horizontal and the vertical box
    bool horizontal = true; // the directions that run
    bool vertical = true;
    bool clampToEdge = true; // outside the image: ignored (true) or transparent black (false)
    int padX = 0;            // pixels of growth around the source on each side, which the source's
    int padY = 0;            // range is widened by
    float frameWidth = 0.0f; // the render record's width and height
    float frameHeight = 0.0f;
    float workWidth = 0.0f; // used size of the working targets
    float workHeight = 0.0f;
    float pixelAspect = 1.0f;
    std::string slowProgram = "Box-Blur:Slow";
    std::string fastProgram = "Box-Blur:Fast";
};

// The fragment stages of the two programs (both use the standard vertex stage).
const std::string& BoxBlurSlowFragmentSource();
const std::string& BoxBlurFastFragmentSource();
// Builds both programs under the names given.
void BuildBlurPrograms(EffectData& data, bool verbose, const std::string& slowName = "Box-Blur:Slow",
                       const std::string& fastName = "Box-Blur:Fast");

// The summed-area method when the radius exceeds trunc(log2 workWidth) + trunc(log2 workHeight) + 4,
// else the direct one. quad is the full-frame quad of the sequence's source. Answers 1.
int BlurByBoxes(PingPongState& state, EffectData& data, Quad& quad, const BoxBlur& blur);
int BlurDirect(PingPongState& state, EffectData& data, Quad& quad, const BoxBlur& blur);
int BlurSummedArea(PingPongState& state, EffectData& data, Quad& quad, const BoxBlur& blur);
// Whether BlurByBoxes takes the summed-area method.
bool UsesSummedArea(const BoxBlur& blur);

// Running sums: each fragment of a pass slides one box along its row (or column) and writes
// kRunningSumLines consecutive results, one to each of that many targets, so that a box costs about
// 2 + 2r / kRunningSumLines fetches a result, and every box is the exact mean of its texels (the
// direct method's picture, without its summed-area approximation at large radii). At large radii a
// pass first sums each run of N texels of its lines, and each box starts from those sums. Below
// those radii (from 3 texels), two repetitions' boxes along one direction share a pass: the blur
// runs columns, columns, rows, rows (boxes along columns and along rows commute) in two passes.
// A pass along rows leaves its results split by column residue (target x mod N holds column x / N,
// its rows grouped by residue: y mod N times the group height plus y / N); a pass along columns
// leaves them split by row residue (target y mod N holds row y / N, its columns grouped likewise,
// except after the first pass, which reads the plain source and keeps the columns in order); the
// next pass reads the split its own lines need, which is why the directions must alternate.
// The last pass's results are gathered into the sequence's target as one picture. Where the parts
// along rows can be copied side by side into a texture of their format, rows go first instead (the
// first pass reads the source with its rows kept in order) and each pass along columns reads that
// copy with its columns in order and leaves them in order: each row of the last pass's result is
// then a row of one part, copied into place rather than gathered.
inline constexpr int kRunningSumLines = 8;

// The working textures of the running sums: for the passes along rows, kRunningSumLines textures
// of ceil(W / N) x (N ceil(H / N)) and one more for their block sums; for those along columns,
// kRunningSumLines of (N ceil(W / N)) x ceil(H / N) and one more (W x H the working size).
// lastRows (optional, the size of alongRows, in the output's own format): where the last pass
// writes when its result is gathered straight into the output, so that it is rounded once to what
// the output keeps and the gather reads and writes that format (an 8-bit output: the software
// rasteriser's fast path) instead of half floats. gathered (optional, N times as wide as a part
// and as high, in lastRows' format when they are given, else in alongRows'): the last pass's parts
// copied side by side before the gather when they have its format, so that the gather reads one
// texel a pixel instead of one from every part; when it has alongRows' format, the passes run rows
// first and it takes each pass's parts along rows side by side instead. lastColumns (optional, the
// size of alongColumns, in the output's own format): the last pass's parts where rows go first and
// the rows of the result are copied straight into the output.
struct RunningSumTargets {
    tagOxelTexture alongRows[kRunningSumLines] = {};
    tagOxelTexture alongColumns[kRunningSumLines] = {};
    tagOxelTexture rowBlocks = {};
    tagOxelTexture columnBlocks = {};
    tagOxelTexture lastRows[kRunningSumLines] = {};
    tagOxelTexture gathered = {};
    tagOxelTexture lastColumns[kRunningSumLines] = {};
};
void RunningSumTargetSizes(int workWidth, int workHeight, int& rowsWidth, int& rowsHeight, int& columnsWidth,
                           int& columnsHeight);
// Builds the two programs of the running sums (the sliding boxes and the gather).
void BuildRunningSumPrograms(EffectData& data, bool verbose, const std::string& boxesName,
                             const std::string& gatherName);
// The passes the running sums draw before their gather or copy, alternating between the two
// directions.
int RunningSumPasses(const BoxBlur& blur);
// Whether the running sums can stand in for BlurByBoxes: both directions, a whole radius in texels
// on each axis, the sequence's source read texel for texel by the working targets, and enough draw
// buffers. quad as handed to BlurByBoxes.
bool RunsRunningSums(const PingPongState& state, const Quad& quad, const BoxBlur& blur);
// The render's output, which the running sums gather their result straight into (with the
// output's matrices) when the copy of FinishPingPongInto would read it texel for texel unmirrored:
// one full-frame pass less, and no half-float picture written and read again. written tells.
struct RunningSumOutput {
    const tagOxelTexture* output = nullptr;
    const float* clipMatrix = nullptr;
    const float* eyeMatrix = nullptr;
    bool written = false;
};
// Runs the blur by running sums (RunsRunningSums must hold) and leaves the sequence as a pass of
// BlurByBoxes would: its result in the target drawn last, bound to unit 0; or, when direct is given
// and taken (direct->written), the result in direct's output, attached and its viewport set, with
// the sequence's source bound to unit 0, as FinishPingPongInto leaves them. Answers 1.
int BlurRunningSums(PingPongState& state, EffectData& data, Quad& quad, const BoxBlur& blur,
                    const RunningSumTargets& targets, const std::string& boxesName,
                    const std::string& gatherName, RunningSumOutput* direct = nullptr);

// The render growth of a blur of radius r: 2 trunc(r / aspect) on the left and right, 2 trunc(r)
// on the top and bottom; a value of 0 is not written.
void BlurGrowth(float radius, int* left, int* right, int* top, int* bottom, float pixelAspect);
// The used size of the working textures of the blurring modules: the output's used size W x H up
// to 1024 x 1024; beyond, an input below 1024 on both axes scales the output's size by
// min(1, 1024 / W) (a working texture never exceeds the output), a larger input keeps its own
// size. Each side is then held within 1 and GL_MAX_TEXTURE_SIZE.
void WorkingSize(const tagOxelRenderContext& record, int& width, int& height);
// The glow modules' form: beyond 1024 with a small input, the output's size scaled by
// min(1024 / W, 1024 / H), so that neither side exceeds 1024.
void WorkingSizeWithinBoth(const tagOxelRenderContext& record, int& width, int& height);
// log(x) / log(2) in single precision.
float Log2f(float x);

} // namespace oxel::framework
