#include <framework/BoxBlur.h>
#include <framework/GlslSources.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace oxel::framework {

using kcore::gl::Gl;

namespace {

const std::string kUniforms =
    "uniform sampler2D textureMap;\n"
    "uniform int pass;\n"
    "uniform vec4 textureBounds;\n"
    "uniform vec2 textureMapDim;\n"
    "uniform float radius;\n"
    "uniform bool clampToEdge;\n"
    "varying vec2 ex_TexCoord;\n"
    "bool Inside(vec2 p)\n"
    "{\n"
    "\treturn p.x >= textureBounds.x && p.x <= textureBounds.z && p.y >= textureBounds.y &&\n"
    "\t       p.y <= textureBounds.w;\n"
    "}\n";

// Every texel of the box; outside the bounds a sample counts as transparent black unless clamped.
// With pairTaps the taps sit on texel centres one texel apart and the texture is filtered linearly:
// two neighbours inside the bounds are then one fetch at their midpoint, weighted twice, and the
// taps inside the bounds are found from the bounds instead of tested one by one.
const std::string kSlow = kUniforms +
                          "uniform bool pairTaps;\n"
                          "vec4 PairedBox()\n"
                          "{\n"
                          "\tvec2 axis = pass == 0 ? vec2(1.0, 0.0) : vec2(0.0, 1.0);\n"
                          "\tfloat c = dot(ex_TexCoord, axis);\n"
                          "\tfloat d = dot(textureMapDim, axis);\n"
                          "\tfloat low = pass == 0 ? textureBounds.x : textureBounds.y;\n"
                          "\tfloat high = pass == 0 ? textureBounds.z : textureBounds.w;\n"
                          "\tfloat other = pass == 0 ? ex_TexCoord.y : ex_TexCoord.x;\n"
                          "\tfloat otherLow = pass == 0 ? textureBounds.y : textureBounds.x;\n"
                          "\tfloat otherHigh = pass == 0 ? textureBounds.w : textureBounds.z;\n"
                          "\tfloat first = max(-radius, ceil((low - c) / d));\n"
                          "\tfloat last = min(radius, floor((high - c) / d));\n"
                          "\tif (other < otherLow || other > otherHigh)\n"
                          "\t\tlast = first - 1.0;\n"
                          "\tfloat inside = max(last - first + 1.0, 0.0);\n"
                          "\tvec4 sum = vec4(0.0);\n"
                          "\tfor (float i = first; i + 1.0 <= last; i += 2.0)\n"
                          "\t\tsum += 2.0 * texture2D(textureMap, ex_TexCoord + axis * ((i + 0.5) * d));\n"
                          "\tif (mod(inside, 2.0) > 0.5)\n"
                          "\t\tsum += texture2D(textureMap, ex_TexCoord + axis * (last * d));\n"
                          "\tfloat count = clampToEdge ? inside : 2.0 * radius + 1.0;\n"
                          "\treturn count > 0.0 ? sum / count : vec4(0.0);\n"
                          "}\n"
                          "void main()\n"
                          "{\n"
                          "\tif (pairTaps)\n"
                          "\t{\n"
                          "\t\tgl_FragColor = PairedBox();\n"
                          "\t\treturn;\n"
                          "\t}\n"
                          "\tvec4 sum = vec4(0.0);\n"
                          "\tfloat count = 0.0;\n"
                          "\tfor (float i = -radius; i <= radius; i += 1.0)\n"
                          "\t{\n"
                          "\t\tvec2 p = ex_TexCoord;\n"
                          "\t\tif (pass == 0)\n"
                          "\t\t\tp.x += i * textureMapDim.x;\n"
                          "\t\telse\n"
                          "\t\t\tp.y += i * textureMapDim.y;\n"
                          "\t\tif (Inside(p))\n"
                          "\t\t{\n"
                          "\t\t\tsum += texture2D(textureMap, p);\n"
                          "\t\t\tcount += 1.0;\n"
                          "\t\t}\n"
                          "\t\telse if (!clampToEdge)\n"
                          "\t\t\tcount += 1.0;\n"
                          "\t}\n"
                          "\tgl_FragColor = count > 0.0 ? sum / count : vec4(0.0);\n"
                          "}\n";

// Table passes turn each texel into the mean of the row (or column) from its start up to it; the
// box pass turns two of those means back into sums and differences them over the window. With
// fuseSteps a table pass takes two steps (shifts s and 2s): the second reads the first's results at
// the texel and 2s before it, computed here from four samples instead of written and read back.
const std::string kFast =
    kUniforms +
    "uniform bool generateSumTable;\n"
    "uniform bool fuseSteps;\n"
    "uniform float selectionShift;\n"
    "vec4 Combine(vec4 c1, vec2 at, vec4 c2, vec2 n, vec2 axis, float e, float low, float shift)\n"
    "{\n"
    "\tfloat currentId = (dot(at, axis) - low) / e;\n"
    "\tfloat shiftedId = (dot(n, axis) - low) / e;\n"
    "\tfloat currentCount = min(currentId, shift);\n"
    "\tfloat shiftedCount = min(shiftedId, shift);\n"
    "\treturn (c1 * currentCount + c2 * shiftedCount) / (currentCount + shiftedCount);\n"
    "}\n"
    "vec4 TableStep(vec2 at, vec2 axis, float e, float low, float shift)\n"
    "{\n"
    "\tvec4 c1 = texture2D(textureMap, at);\n"
    "\tvec2 n = at - axis * (shift * e);\n"
    "\tif (!Inside(n))\n"
    "\t\treturn c1;\n"
    "\treturn Combine(c1, at, texture2D(textureMap, n), n, axis, e, low, shift);\n"
    "}\n"
    "void main()\n"
    "{\n"
    "\tvec2 axis = pass == 0 ? vec2(1.0, 0.0) : vec2(0.0, 1.0);\n"
    "\tfloat e = pass == 0 ? textureMapDim.x : textureMapDim.y;\n"
    "\tfloat low = pass == 0 ? textureBounds.x : textureBounds.y;\n"
    "\tfloat high = pass == 0 ? textureBounds.z : textureBounds.w;\n"
    "\tfloat s = dot(ex_TexCoord, axis);\n"
    "\tif (generateSumTable)\n"
    "\t{\n"
    "\t\tvec4 result = vec4(0.0);\n"
    "\t\tif (Inside(ex_TexCoord))\n"
    "\t\t{\n"
    "\t\t\tresult = TableStep(ex_TexCoord, axis, e, low, selectionShift);\n"
    "\t\t\tif (fuseSteps)\n"
    "\t\t\t{\n"
    "\t\t\t\tfloat wide = 2.0 * selectionShift;\n"
    "\t\t\t\tvec2 n = ex_TexCoord - axis * (wide * e);\n"
    "\t\t\t\tif (Inside(n))\n"
    "\t\t\t\t\tresult = Combine(result, ex_TexCoord, TableStep(n, axis, e, low, selectionShift), n,\n"
    "\t\t\t\t\t                 axis, e, low, wide);\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "\t\tgl_FragColor = result;\n"
    "\t}\n"
    "\telse\n"
    "\t{\n"
    "\t\tfloat pl = s - (radius + 0.5) * e;\n"
    "\t\tfloat pr = s + (radius - 0.5) * e;\n"
    "\t\tfloat ql = clamp(pl, low + 0.5 * e, high - 0.5 * e);\n"
    "\t\tfloat qr = clamp(pr, low + 0.5 * e, high - 0.5 * e);\n"
    "\t\tvec2 across = ex_TexCoord - axis * s;\n"
    "\t\tvec4 cl = texture2D(textureMap, across + axis * ql);\n"
    "\t\tvec4 cr = texture2D(textureMap, across + axis * qr);\n"
    "\t\tif (clampToEdge)\n"
    "\t\t{\n"
    "\t\t\tpl = ql;\n"
    "\t\t\tpr = qr;\n"
    "\t\t}\n"
    "\t\tfloat width = pr - pl;\n"
    "\t\tgl_FragColor = width > 0.0 ? (cr * (qr - low) - cl * (ql - low)) / width\n"
    "\t\t                           : texture2D(textureMap, ex_TexCoord);\n"
    "\t}\n"
    "}\n";

// The common set-up: the program, matrices and samplers; the quad's coordinates reset to its
// corners' rectangle and widened by the pads; the bounds at the rectangle before widening.
void Prepare(PingPongState& state, EffectData& data, Quad& quad, const BoxBlur& blur,
             const std::string& program) {
    data.UseProgramByName(program);
    SetPingPongClipMatrix(state, blur.frameHeight, blur.frameWidth, data.UniformLocation("clipMatrix"));
    float eye[16];
    Identity(eye);
    data.SetUniformMatrix4("eyeMatrix", eye);
    data.SetSamplerUnit0("textureMap");
    data.SetUniform1i("clampToEdge", blur.clampToEdge ? 1 : 0);
    const float s0 = quad[0].s, t0 = quad[0].t, s1 = quad[3].s, t1 = quad[3].t;
    data.SetUniform4f("textureBounds", s0, t0, s1, t1);
    const float innerW = blur.frameWidth - 2.0f * float(blur.padX);
    const float innerH = blur.frameHeight - 2.0f * float(blur.padY);
    const float ds = innerW > 0.0f ? (s1 - s0) / innerW * float(blur.padX) : 0.0f;
    const float dt = innerH > 0.0f ? (t1 - t0) / innerH * float(blur.padY) : 0.0f;
    quad[0].s = quad[2].s = s0 - ds;
    quad[1].s = quad[3].s = s1 + ds;
    quad[0].t = quad[1].t = t0 - dt;
    quad[2].t = quad[3].t = t1 + dt;
}

// One pass over the quad, then on to the next target; the bounds follow the quad's new range.
void Pass(PingPongState& state, EffectData& data, Quad& quad, const BoxBlur& blur) {
    DrawQuad(quad);
    SwapPingPong(state, quad, data.UniformLocation("clipMatrix"), blur.frameWidth, blur.frameHeight);
    data.SetUniform4f("textureBounds", quad[0].s, quad[0].t, quad[3].s, quad[3].t);
}

// The texture the next pass reads: the sequence's source first, then the target drawn last.
const tagOxelTexture* PassSource(const PingPongState& state) {
    if (state.step <= 1)
        return state.source;
    return state.step % 2 == 0 ? state.targetA : state.targetB;
}

bool WholeNumber(float value) {
    return std::fabs(value - std::round(value)) < 1e-3f;
}

// Whether a direct pass along the axis may pair its taps: the fragments of the working target fall
// on the centres of the source's texels, one texel apart, and so do the taps (a whole texel radius).
bool PairsTaps(const PingPongState& state, const Quad& quad, const BoxBlur& blur, bool vertical, float step) {
    const tagOxelTexture* source = PassSource(state);
    if (!source || step <= 0.0f || std::fabs(step - 1.0f) > 1e-4f)
        return false;
    const float size = float(vertical ? source->allocatedHeight : source->allocatedWidth);
    const float start = vertical ? quad[0].t : quad[0].s;
    const float span = vertical ? quad[3].t - quad[0].t : quad[3].s - quad[0].s;
    const float fragments = vertical ? blur.workHeight : blur.workWidth;
    return size > 0.0f && fragments > 0.0f && std::fabs(span * size - fragments) < 1e-3f &&
           WholeNumber(start * size);
}

float TexelRadiusX(const BoxBlur& blur) {
    return blur.radius * (blur.workWidth / blur.frameWidth) / blur.pixelAspect;
}

float TexelRadiusY(const BoxBlur& blur) {
    return blur.radius * (blur.workHeight / blur.frameHeight);
}

} // namespace

const std::string& BoxBlurSlowFragmentSource() {
    return kSlow;
}

const std::string& BoxBlurFastFragmentSource() {
    return kFast;
}

void BuildBlurPrograms(EffectData& data, bool verbose, const std::string& slowName,
                       const std::string& fastName) {
    data.BuildProgram(StandardVertexSource(), kSlow, verbose, slowName);
    data.BuildProgram(StandardVertexSource(), kFast, verbose, fastName);
}

namespace {

void ScaledWorkingSize(const tagOxelRenderContext& record, bool withinBoth, int& width, int& height) {
    const float w = float(record.target->width), h = float(record.target->height);
    float workW = w, workH = h;
    if (w > 1024.0f || h > 1024.0f) {
        if (record.source->width < 1024 && record.source->height < 1024) {
            const float factor =
                withinBoth ? std::min(1024.0f / w, 1024.0f / h) : std::min(1.0f, 1024.0f / w);
            workW = w * factor;
            workH = h * factor;
        } else {
            workW = float(record.source->width);
            workH = float(record.source->height);
        }
    }
    GLint maximum = 0;
    Gl().GetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
    const float limit = maximum > 0 ? float(maximum) : 16384.0f;
    width = static_cast<int>(std::clamp(workW, 1.0f, limit));
    height = static_cast<int>(std::clamp(workH, 1.0f, limit));
}

} // namespace

void WorkingSize(const tagOxelRenderContext& record, int& width, int& height) {
    ScaledWorkingSize(record, false, width, height);
}

void WorkingSizeWithinBoth(const tagOxelRenderContext& record, int& width, int& height) {
    ScaledWorkingSize(record, true, width, height);
}

float Log2f(float x) {
    return std::log(x) / std::log(2.0f);
}

bool UsesSummedArea(const BoxBlur& blur) {
    const float threshold = std::trunc(Log2f(blur.workWidth)) + std::trunc(Log2f(blur.workHeight)) + 4.0f;
    return blur.radius > threshold;
}

int BlurByBoxes(PingPongState& state, EffectData& data, Quad& quad, const BoxBlur& blur) {
    return UsesSummedArea(blur) ? BlurSummedArea(state, data, quad, blur)
                                : BlurDirect(state, data, quad, blur);
}

int BlurDirect(PingPongState& state, EffectData& data, Quad& quad, const BoxBlur& blur) {
    Prepare(state, data, quad, blur, blur.slowProgram);
    const float rx = TexelRadiusX(blur), ry = TexelRadiusY(blur);
    // Each direction spreads its ceil(r) + 1 + ceil(r) samples evenly over +-r texels.
    const float nx = std::ceil(rx), ny = std::ceil(ry);
    const float stepX = nx > 0.0f ? rx / nx : 0.0f;
    const float stepY = ny > 0.0f ? ry / ny : 0.0f;
    // Paired taps read the source through linear filtering whatever its own filter is.
    GLuint linear = 0;
    if (Gl().GenSamplers && Gl().BindSampler && Gl().SamplerParameteri && Gl().DeleteSamplers) {
        Gl().GenSamplers(1, &linear);
        Gl().SamplerParameteri(linear, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        Gl().SamplerParameteri(linear, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        Gl().SamplerParameteri(linear, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        Gl().SamplerParameteri(linear, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    for (int i = 0; i < 2 * blur.iterations; ++i) {
        const bool vertical = i % 2 == 0;
        if (vertical ? blur.vertical : blur.horizontal) {
            Gl().Clear(GL_COLOR_BUFFER_BIT);
            const float dimS = (quad[3].s - quad[0].s) / blur.workWidth * stepX;
            const float dimT = (quad[3].t - quad[0].t) / blur.workHeight * stepY;
            const bool paired =
                linear != 0 && PairsTaps(state, quad, blur, vertical, vertical ? stepY : stepX);
            Gl().BindSampler(0, paired ? linear : 0);
            data.SetUniform1i("pairTaps", paired ? 1 : 0);
            data.SetUniform1i("pass", vertical ? 1 : 0);
            data.SetUniform1f("radius", vertical ? ny : nx);
            data.SetUniform2f("textureMapDim", dimS, dimT);
            Pass(state, data, quad, blur);
        }
        Gl().Flush();
    }
    if (linear != 0) {
        Gl().BindSampler(0, 0);
        Gl().DeleteSamplers(1, &linear);
    }
    return 1;
}

int BlurSummedArea(PingPongState& state, EffectData& data, Quad& quad, const BoxBlur& blur) {
    Prepare(state, data, quad, blur, blur.fastProgram);
    const float rx = TexelRadiusX(blur), ry = TexelRadiusY(blur);
    for (int iteration = 0; iteration < blur.iterations; ++iteration) {
        for (int pass = 0; pass < 2; ++pass) {
            if (!(pass == 0 ? blur.horizontal : blur.vertical))
                continue;
            const int steps =
                static_cast<int>(std::trunc(Log2f(pass == 0 ? blur.workWidth : blur.workHeight))) + 1;
            if (steps < 0)
                continue;
            data.SetUniform1i("pass", pass);
            data.SetUniform1f("radius", pass == 0 ? rx : ry);
            for (int j = 0; j <= steps;) {
                // Two table steps share a pass unless the first reads the sequence's source, whose
                // bounds and coordinates the next pass no longer has.
                const bool fuse = j + 1 < steps && PassSource(state) != state.source;
                Gl().Clear(GL_COLOR_BUFFER_BIT);
                data.SetUniform1i("generateSumTable", j != steps ? 1 : 0);
                data.SetUniform1i("fuseSteps", fuse ? 1 : 0);
                data.SetUniform1f("selectionShift", std::ldexp(1.0f, j));
                j += fuse ? 2 : 1;
                data.SetUniform2f("textureMapDim", (quad[3].s - quad[0].s) / blur.workWidth,
                                  (quad[3].t - quad[0].t) / blur.workHeight);
                Pass(state, data, quad, blur);
            }
        }
        Gl().Flush();
    }
    return 1;
}

void BlurGrowth(float radius, int* left, int* right, int* top, int* bottom, float pixelAspect) {
    const int horizontal = 2 * static_cast<int>(std::trunc(radius / pixelAspect));
    const int vertical = 2 * static_cast<int>(std::trunc(radius));
    if (horizontal != 0) {
        *left = horizontal;
        *right = horizontal;
    }
    if (vertical != 0) {
        *top = vertical;
        *bottom = vertical;
    }
}

} // namespace oxel::framework

namespace oxel::framework {

namespace {

const std::string kLines = std::to_string(kRunningSumLines);

// One fragment, one box slid over kRunningSumLines consecutive results of its line. Coordinates are
// logical texels of the working size; the input is the sequence's source (plain, shifted by origin)
// or a split left by the previous pass (its part the draw's residue). inside: the logical texels
// inside the bounds (x0, y0, x1, y1 inclusive); outside them a texel is transparent black, counted
// in the box unless clamped.
// The variants of a pass are separate programs (the direction, the split it reads and whether it
// starts its boxes from block sums are fixed in each), so that no fetch carries the branches of the
// others. N is a power of two. The block pass sums each run of N texels of a line that starts at a
// multiple of N (the texels inside the bounds only); a box pass with blocks then starts each box
// from those sums and the texels at its two ends, instead of from every texel of it.
// The twice stage slides two boxes of the same radius at once, the second over the first's results,
// so that a pair of passes along one direction costs one: the first box's means are never written,
// and its running sum moves along the second box's whole window (2r + N of them) instead.
// The interior form of it takes the groups whose boxes lie inside their bounds all along, drawn
// apart from the others, so that no fragment there carries the tests and counts of the ends.
// The interior form with ends takes a radius that is not whole; the other stages take either.
enum class BoxesStage { Boxes, BoxesFromBlocks, Blocks, Twice, TwiceInterior, TwiceInteriorEnds };

// The start of every box stage: the fragment's line and its first result along it, the bounds
// along and across, the last texel of the working size along it, and the results zero until set.
std::string LineStart() {
    return "#if ALONG_COLUMNS\n"
           "\tline = IN_ORDER ? f.x : N * (f.x - part * groups.x) + part;\n"
           "\tint first = N * f.y;\n"
           "\tint lo = inside.y, hi = inside.w, acrossLo = inside.x, acrossHi = inside.z, acrossSize = "
           "size.x;\n"
           "\tint last = size.y - 1;\n"
           "#else\n"
           "\tline = IN_ORDER ? f.y : N * (f.y - part * groups.y) + part;\n"
           "\tint first = N * f.x;\n"
           "\tint lo = inside.x, hi = inside.z, acrossLo = inside.y, acrossHi = inside.w, acrossSize = "
           "size.y;\n"
           "\tint last = size.x - 1;\n"
           "#endif\n"
           "\tvec4 result[N];\n"
           "\tfor (int k = 0; k < N; ++k)\n"
           "\t\tresult[k] = vec4(0.0);\n"
           "\tif (line < acrossSize && line >= acrossLo && line <= acrossHi)\n"
           "\t{\n";
}

// Result k (a GLSL expression) as the mean of sum over the box at x = first + k, its texels within
// [lo, hi] when clamped, else all of them, where the box reaches a fraction of a texel further each
// way: the texels at x - radius - 1
// and x + radius + 1 (left and right, zero outside the bounds) weigh `ends` each, so that the box of
// a radius that is not whole in working texels (a picture drawn at another scale) is the whole box's
// picture scaled. A whole radius has no ends, and its sums and counts are the whole box's as before.
std::string MeanOfBoxWithEnds(const std::string& k, const std::string& indent, const std::string& lo = "lo",
                              const std::string& hi = "hi") {
    const auto in = [&](const std::string& i) {
        return "float(" + i + " >= " + lo + " && " + i + " <= " + hi + ")";
    };
    return indent + "float count = clampToEdge ? float(min(x + radius, " + hi + ") - max(x - radius, " + lo +
           ") + 1) + ends * (" + in("x - radius - 1") + " + " + in("x + radius + 1") +
           ") : float(2 * radius + 1) + 2.0 * ends;\n" + indent +
           "vec4 box = ends > 0.0 ? sum + ends * (left + right) : sum;\n" + indent + "result[" + k +
           "] = count > 0.0 ? box * (1.0 / count) : vec4(0.0);\n";
}

// One end of the box at texel i: zero outside the bounds.
std::string EndTexel(const std::string& name, const std::string& i, const std::string& indent) {
    return indent + name + " = " + i + " >= lo && " + i + " <= hi ? Texel(clamp(" + i +
           ", lo, hi)) : vec4(0.0);\n";
}

// The end of every box stage: each of the N results into its own part.
std::string WriteResults() {
    std::string text;
    for (int k = 0; k < kRunningSumLines; ++k)
        text += "\tgl_FragData[" + std::to_string(k) + "] = result[" + std::to_string(k) + "];\n";
    return text;
}

// The twice stage where both boxes lie inside their bounds all along: every count is 2r + 1, so the
// sums stay whole and the fetches need no tests. The first result is the triangle of the two boxes,
// sum of (2r + 1 - |k|) s(first + k), built as running sums of running sums out from first, which
// also leaves the first box's sums at first - r and first + r; the texels the slide takes off again
// (s(first .. first + N - 2) and s(first - 2r .. first - 2r + N - 3)) are kept from it, so that each
// further result costs one fetch.
std::string TwiceInterior(bool withEnds) {
    const int n = kRunningSumLines;
    std::string text = "\t\tfloat scale = 1.0 / float((2 * radius + 1) * (2 * radius + 1));\n"
                       "\t\tvec4 d0 = Texel(first);\n"
                       "\t\tvec4 P = d0;\n"
                       "\t\tvec4 T = P;\n"
                       "\t\tfor (int i = first - 1; i > first - 2 * radius + " +
                       std::to_string(n - 3) +
                       "; --i)\n"
                       "\t\t{\n"
                       "\t\t\tP += Texel(i);\n"
                       "\t\t\tT += P;\n"
                       "\t\t}\n";
    for (int m = n - 3; m >= 0; --m) {
        const std::string M = std::to_string(m);
        text += "\t\tvec4 e" + M + " = Texel(first - 2 * radius + " + M + ");\n\t\tP += e" + M +
                ";\n\t\tT += P;\n";
    }
    text += "\t\tvec4 b0 = P;\n\t\tP = vec4(0.0);\n";
    for (int j = 1; j + 1 < n; ++j) {
        const std::string J = std::to_string(j);
        text += "\t\tvec4 d" + J + " = Texel(first + " + J + ");\n\t\tP += d" + J + ";\n\t\tT += P;\n";
    }
    text += "\t\tfor (int i = first + " + std::to_string(n - 1) +
            "; i <= first + 2 * radius; ++i)\n"
            "\t\t{\n"
            "\t\t\tP += Texel(i);\n"
            "\t\t\tT += P;\n"
            "\t\t}\n"
            "\t\tvec4 S = d0 + P;\n";
    for (int j = 1; j + 1 < n; ++j)
        text += "\t\tvec4 b" + std::to_string(j) + " = b" + std::to_string(j - 1) + " + d" +
                std::to_string(j) + " - e" + std::to_string(j - 1) + ";\n";
    if (!withEnds) {
        text += "\t\tresult[0] = T * scale;\n";
        for (int k = 1; k < n; ++k) {
            const std::string K = std::to_string(k), P = std::to_string(k - 1);
            text += "\t\tS += Texel(first + " + K + " + 2 * radius) - d" + P + ";\n\t\tT += S - b" + P +
                    ";\n\t\tresult[" + K + "] = T * scale;\n";
        }
        return text;
    }
    // With ends e the two boxes are the triangle plus 2e (W - s(x)) plus e^2 (s(x - 2r - 2) + 2 s(x) +
    // s(x + 2r + 2)), W the plain box of radius 2r + 1, itself the two halves b and S about x and the
    // texels past them: l(m) = s(first - 2r - 2 + m), r(j) = s(first + 2r + j), most of them the
    // slide's own fetches kept.
    text = "\t\tfloat scale = 1.0 / ((float(2 * radius + 1) + 2.0 * ends) * (float(2 * radius + 1) + 2.0 * "
           "ends));\n" +
           text.substr(text.find('\n') + 1);
    text += "\t\tvec4 l0 = Texel(first - 2 * radius - 2);\n\t\tvec4 l1 = Texel(first - 2 * radius - 1);\n";
    for (int m = 2; m < n; ++m)
        text += "\t\tvec4 l" + std::to_string(m) + " = e" + std::to_string(m - 2) + ";\n";
    text += "\t\tvec4 l" + std::to_string(n) + " = Texel(first - 2 * radius + " + std::to_string(n - 2) +
            ");\n\t\tvec4 d" + std::to_string(n - 1) + " = Texel(first + " + std::to_string(n - 1) + ");\n";
    text += "\t\tvec4 b" + std::to_string(n - 1) + " = b" + std::to_string(n - 2) + " + d" +
            std::to_string(n - 1) + " - l" + std::to_string(n) + ";\n";
    for (int j = 1; j <= n + 1; ++j)
        text +=
            "\t\tvec4 r" + std::to_string(j) + " = Texel(first + 2 * radius + " + std::to_string(j) + ");\n";
    for (int k = 0; k < n; ++k) {
        const std::string K = std::to_string(k), P = std::to_string(k - 1);
        if (k > 0)
            text += "\t\tS += r" + K + " - d" + P + ";\n\t\tT += S - b" + P + ";\n";
        text += "\t\tresult[" + K + "] = (T + 2.0 * ends * (b" + K + " + S - 2.0 * d" + K + " + l" +
                std::to_string(k + 1) + " + r" + std::to_string(k + 1) + ") + ends * ends * (l" + K +
                " + 2.0 * d" + K + " + r" + std::to_string(k + 2) + ")) * scale;\n";
    }
    return text;
}

// The body of the twice stage. The first box's bounds are inside, the second's the whole working
// size (as a pass after the first reads them); B(y) is the first box's mean at y, zero outside the
// working size. The running sum S steps along y from first - r to first + N - 1 + r; T sums the
// B of the second box's window, the first N - 1 of them kept for the slide. Needs 2r >= N - 2.
std::string TwiceBody(bool interior, bool withEnds) {
    std::string text = LineStart();
    if (interior) {
        text += TwiceInterior(withEnds) + "\t}\n";
        text += WriteResults();
        return text + "}\n";
    }
    // B(y) is taken from first - r - 1, the second box's left end for the first result; each step
    // keeps the texel it takes off and the one the next step takes in, the first box's ends at y.
    text += "\t\tint y = first - radius - 1;\n"
            "\t\tvec4 S = vec4(0.0);\n"
            "\t\tfor (int i = max(y - radius, lo); i <= min(y + radius, hi); ++i)\n"
            "\t\t\tS += Texel(i);\n"
            "\t\tvec4 gone, ahead;\n" +
            EndTexel("gone", "y - radius - 1", "\t\t") + EndTexel("ahead", "y + radius + 1", "\t\t") +
            "\t\tvec4 T = vec4(0.0);\n";
    // One step of S to y (from y - 1), then B(y) into b.
    const auto step = [](const std::string& b, bool move) {
        std::string t;
        if (move)
            t += "\t\t\t++y;\n"
                 "\t\t\tS += ahead;\n" +
                 EndTexel("gone", "y - radius - 1", "\t\t\t") + "\t\t\tS -= gone;\n" +
                 EndTexel("ahead", "y + radius + 1", "\t\t\t");
        t += "\t\t\tfloat c = clampToEdge ? float(min(y + radius, hi) - max(y - radius, lo) + 1) + ends * "
             "(float(y - radius - 1 >= lo && y - radius - 1 <= hi) + float(y + radius + 1 >= lo && y + "
             "radius + "
             "1 <= hi)) : float(2 * radius + 1) + 2.0 * ends;\n"
             "\t\t\t" +
             b + " = y >= 0 && y <= last && c > 0.0 ? (S + ends * (gone + ahead)) * (1.0 / c) : vec4(0.0);\n";
        return t;
    };
    text += "\t\tvec4 bm;\n\t\t{\n" + step("bm", false) + "\t\t}\n";
    for (int j = 0; j + 1 < kRunningSumLines; ++j) {
        const std::string J = std::to_string(j);
        text += "\t\tvec4 b" + J + ";\n\t\t{\n" + step("b" + J, true) + "\t\t\tT += b" + J + ";\n\t\t}\n";
    }
    text += "\t\twhile (y < first + radius)\n"
            "\t\t{\n"
            "\t\t\tvec4 b;\n" +
            step("b", true) +
            "\t\t\tT += b;\n"
            "\t\t}\n";
    // Result k: its right end B(x + r + 1) is the next step, its left end B(x - r - 1) the one kept
    // before it; the window then slides on by that step.
    text += "\t\tvec4 left = bm, right;\n";
    for (int k = 0; k < kRunningSumLines; ++k) {
        const std::string K = std::to_string(k);
        text += "\t\t{\n\t\t\tvec4 b;\n" + step("b", true) + "\t\t\tright = b;\n";
        if (k > 0)
            text += "\t\t\tleft = b" + std::to_string(k - 1) + ";\n";
        text += "\t\t\tint x = first + " + K + ";\n\t\t\tvec4 sum = T;\n" +
                MeanOfBoxWithEnds(K, "\t\t\t", "0", "last");
        if (k + 1 < kRunningSumLines)
            text += "\t\t\tT += right - b" + K + ";\n";
        text += "\t\t}\n";
    }
    text += "\t}\n";
    text += WriteResults();
    return text + "}\n";
}

std::string RunningBoxesSource(bool alongColumns, int split, BoxesStage stage) {
    int shift = 0;
    while ((1 << shift) < kRunningSumLines)
        ++shift;
    std::string text =
        "#version 130\n"
        "#define N " +
        kLines + "\n#define SHIFT " + std::to_string(shift) + "\n#define ALONG_COLUMNS " +
        std::to_string(alongColumns ? 1 : 0) + "\n#define SPLIT " + std::to_string(split) +
        "\n#define IN_ORDER (SPLIT == 0 || SPLIT >= 4)\n"
        "uniform sampler2D textureMap;\n"
        "uniform sampler2D blockSums;\n"
        "uniform int part;\n"
        "uniform ivec2 size;\n"
        "uniform ivec2 groups;\n"
        "uniform ivec2 origin;\n"
        "uniform ivec4 inside;\n"
        "uniform int radius;\n"
        "uniform float ends;\n"
        "uniform bool clampToEdge;\n"
        "int line;\n"
        "vec4 Texel(int i)\n"
        "{\n"
        "#if ALONG_COLUMNS\n"
        "\tivec2 p = ivec2(line, i);\n"
        "#else\n"
        "\tivec2 p = ivec2(i, line);\n"
        "#endif\n"
        "#if SPLIT == 0\n"
        "\treturn texelFetch(textureMap, p + origin, 0);\n"
        "#elif SPLIT == 1\n"
        "\treturn texelFetch(textureMap, ivec2(p.x >> SHIFT, (p.y & (N - 1)) * groups.y + (p.y >> "
        "SHIFT)), 0);\n"
        "#elif SPLIT == 3\n"
        "\treturn texelFetch(textureMap, ivec2(p.x, p.y >> SHIFT), 0);\n"
        "#elif SPLIT == 4\n"
        "\treturn texelFetch(textureMap, ivec2((p.x & (N - 1)) * groups.x + (p.x >> SHIFT), p.y), 0);\n"
        "#elif SPLIT == 5\n"
        "\treturn texelFetch(textureMap, ivec2((p.x & (N - 1)) * groups.x + (p.x >> SHIFT), (p.y & (N - 1)) "
        "* "
        "groups.y + (p.y >> SHIFT)), 0);\n"
        "#else\n"
        "\treturn texelFetch(textureMap, ivec2((p.x & (N - 1)) * groups.x + (p.x >> SHIFT), p.y >> "
        "SHIFT), 0);\n"
        "#endif\n"
        "}\n"
        "vec4 Block(int b)\n"
        "{\n"
        "#if ALONG_COLUMNS && IN_ORDER\n"
        "\treturn texelFetch(blockSums, ivec2(line, b), 0);\n"
        "#elif IN_ORDER\n"
        "\treturn texelFetch(blockSums, ivec2(b, line), 0);\n"
        "#elif ALONG_COLUMNS\n"
        "\treturn texelFetch(blockSums, ivec2((line & (N - 1)) * groups.x + (line >> SHIFT), b), 0);\n"
        "#else\n"
        "\treturn texelFetch(blockSums, ivec2(b, (line & (N - 1)) * groups.y + (line >> SHIFT)), 0);\n"
        "#endif\n"
        "}\n"
        "void main()\n"
        "{\n"
        "\tivec2 f = ivec2(gl_FragCoord.xy);\n";
    if (stage == BoxesStage::Blocks) {
        // One draw covers a plain source, its lines in order; a split is drawn part by part.
        text += "#if ALONG_COLUMNS\n"
                "\tline = IN_ORDER ? f.x : N * (f.x - part * groups.x) + part;\n"
                "\tint block = f.y;\n"
                "\tint lo = inside.y, hi = inside.w, acrossLo = inside.x, acrossHi = inside.z, acrossSize = "
                "size.x;\n"
                "#else\n"
                "\tline = IN_ORDER ? f.y : N * (f.y - part * groups.y) + part;\n"
                "\tint block = f.x;\n"
                "\tint lo = inside.x, hi = inside.z, acrossLo = inside.y, acrossHi = inside.w, acrossSize = "
                "size.y;\n"
                "#endif\n"
                "\tvec4 sum = vec4(0.0);\n"
                "\tif (line < acrossSize && line >= acrossLo && line <= acrossHi)\n"
                "\t{\n"
                "\t\tint end = min(N * block + N - 1, hi);\n"
                "\t\tfor (int i = max(N * block, lo); i <= end; ++i)\n"
                "\t\t\tsum += Texel(i);\n"
                "\t}\n"
                "\tgl_FragColor = sum;\n"
                "}\n";
        return text;
    }
    if (stage == BoxesStage::Twice || stage == BoxesStage::TwiceInterior ||
        stage == BoxesStage::TwiceInteriorEnds)
        return text + TwiceBody(stage != BoxesStage::Twice, stage == BoxesStage::TwiceInteriorEnds);
    text += LineStart() + "\t\tvec4 sum = vec4(0.0);\n"
                          "\t\tint start = max(first - radius, lo), end = min(first + radius, hi);\n";
    if (stage == BoxesStage::BoxesFromBlocks) {
        text += "\t\tint b0 = (start + N - 1) >> SHIFT, b1 = (end + 1) >> SHIFT;\n"
                "\t\tif (b0 < b1)\n"
                "\t\t{\n"
                "\t\t\tfor (int i = start; i < N * b0; ++i)\n"
                "\t\t\t\tsum += Texel(i);\n"
                "\t\t\tfor (int b = b0; b < b1; ++b)\n"
                "\t\t\t\tsum += Block(b);\n"
                "\t\t\tstart = N * b1;\n"
                "\t\t}\n"
                "\t\tfor (int i = start; i <= end; ++i)\n"
                "\t\t\tsum += Texel(i);\n"
                "\t\tvec4 left, right = vec4(0.0);\n"
                "\t\tfor (int k = 0; k < N; ++k)\n"
                "\t\t{\n"
                "\t\t\tint x = first + k;\n" +
                EndTexel("left", "x - radius - 1", "\t\t\t") +
                "\t\t\tif (k > 0)\n"
                "\t\t\t{\n"
                "\t\t\t\tsum += right;\n"
                "\t\t\t\tsum -= left;\n"
                "\t\t\t}\n" +
                EndTexel("right", "x + radius + 1", "\t\t\t") + MeanOfBoxWithEnds("k", "\t\t\t") +
                "\t\t}\n\t}\n";
    } else {
        // The texels the slide takes off again are the first N - 1 of the first box: read once, kept
        // (those outside the bounds as zero), and summed when they lie in the first box.
        for (int j = 0; j + 1 < kRunningSumLines; ++j) {
            const std::string J = std::to_string(j);
            text += "\t\tint i" + J + " = first - radius + " + J + ";\n\t\tvec4 h" + J + " = i" + J +
                    " >= lo && i" + J + " <= hi ? Texel(clamp(i" + J + ", lo, hi)) : vec4(0.0);\n\t\tif (i" +
                    J + " <= end)\n\t\t\tsum += h" + J + ";\n";
        }
        text += "\t\tfor (int i = max(first - radius + N - 1, lo); i <= end; ++i)\n"
                "\t\t\tsum += Texel(i);\n"
                "\t\tvec4 left, right;\n" +
                EndTexel("left", "first - radius - 1", "\t\t");
        // Each right end is the texel the next box takes in; each left end after the first, the one it
        // takes off.
        for (int k = 0; k < kRunningSumLines; ++k) {
            const std::string K = std::to_string(k);
            text += "\t\t{\n\t\t\tint x = first + " + K + ";\n";
            if (k > 0)
                text += "\t\t\tsum += right;\n\t\t\tsum -= h" + std::to_string(k - 1) + ";\n\t\t\tleft = h" +
                        std::to_string(k - 1) + ";\n";
            text +=
                EndTexel("right", "x + radius + 1", "\t\t\t") + MeanOfBoxWithEnds(K, "\t\t\t") + "\t\t}\n";
        }
        text += "\t}\n";
    }
    text += WriteResults();
    return text + "}\n";
}

// The passes a sequence runs: along columns from the source (its columns left in order, so that
// neighbouring fragments read neighbouring texels of the source), along rows from that split,
// along rows from a split by rows, along columns from a split by columns. Rows first: along rows
// from the source (its rows left in order), along columns from those parts copied side by side
// (then from a split by columns copied side by side), one draw with the columns in order, so that
// every row of the last pass's result is a row of one part; along rows from a split by rows.
struct BoxesVariant {
    bool alongColumns;
    int split;
    const char* suffix;
};
const BoxesVariant kBoxesVariants[] = {{true, 0, ":Source"},           {false, 2, ":Rows"},
                                       {true, 1, ":Columns"},          {false, 3, ":RowsInOrder"},
                                       {false, 0, ":SourceRows"},      {true, 4, ":ColumnsInOrder"},
                                       {true, 5, ":ColumnsSideBySide"}};

const BoxesVariant& Variant(bool alongColumns, int split) {
    for (const BoxesVariant& variant : kBoxesVariants)
        if (variant.alongColumns == alongColumns && variant.split == split)
            return variant;
    return kBoxesVariants[0];
}
const struct {
    BoxesStage stage;
    const char* suffix;
} kBoxesStages[] = {{BoxesStage::Boxes, ""},
                    {BoxesStage::BoxesFromBlocks, ":FromBlocks"},
                    {BoxesStage::Blocks, ":Blocks"},
                    {BoxesStage::Twice, ":Twice"},
                    {BoxesStage::TwiceInterior, ":TwiceInterior"},
                    {BoxesStage::TwiceInteriorEnds, ":TwiceInteriorEnds"}};

// Block sums pay once the box spans several blocks: on the software rasteriser their pass costs
// more than it spares at radius 20 and less at 60.
bool StartsFromBlocks(int radius) {
    return radius >= 4 * kRunningSumLines;
}

// Two boxes a pass where they slide from texels (block sums take the larger radii) and the peeled
// start of the twice stage fits in its first window.
bool SlidesTwice(int radius) {
    return !StartsFromBlocks(radius) && 2 * radius >= kRunningSumLines - 2;
}

// The groups [from, to) of a twice pass whose boxes lie inside their bounds all along: the first
// box's texels within the source's inside texels (x0, y0, x1, y1; none: the whole w x h) and the
// second's results within the working size.
void InteriorGroups(const int* inside, bool alongColumns, int w, int h, int radius, int groups, int& from,
                    int& to) {
    const int n = kRunningSumLines;
    const int size = alongColumns ? h : w;
    const int lo = inside ? inside[alongColumns ? 1 : 0] : 0;
    const int hi = inside ? inside[alongColumns ? 3 : 2] : size - 1;
    const int start = std::max(lo + 2 * radius, radius);
    const int end = std::min(hi - 2 * radius, size - 1 - radius) - (n - 1);
    from = std::clamp((start + n - 1) / n, 0, groups);
    to = end < 0 ? 0 : std::clamp(end / n + 1, 0, groups);
    to = std::max(to, from);
}

// The gather's textures on their units, read through the nearest sampler: the parts copied side by
// side on unit 0, else each part k on unit k. UnbindGatherParts undoes it and deletes the sampler.
void BindGatherParts(EffectData& data, bool sideBySide, GLuint nearest, int partWidth,
                     const tagOxelTexture* parts) {
    const auto& gl = Gl();
    if (sideBySide) {
        gl.BindSampler(0, nearest);
        data.SetSamplerUnit0("parts");
        data.SetUniform1i("partWidth", partWidth);
        return;
    }
    for (int k = kRunningSumLines - 1; k >= 0; --k) {
        gl.ActiveTexture(GL_TEXTURE0 + GLenum(k));
        gl.BindTexture(GL_TEXTURE_2D, parts[k].name);
        gl.BindSampler(GLuint(k), nearest);
        data.SetUniform1i("part" + std::to_string(k), k);
    }
}

void UnbindGatherParts(GLuint nearest) {
    const auto& gl = Gl();
    for (int k = kRunningSumLines - 1; k >= 1; --k) {
        gl.BindSampler(GLuint(k), 0);
        UnbindTextureUnit(k);
    }
    gl.BindSampler(0, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.DeleteSamplers(1, &nearest);
}

// The last pass along rows left column x in part x mod N: each fragment takes its texel from the
// part of its column.
const std::string kRunningGather = "#version 130\n"
                                   "#define N " +
                                   kLines + "\n" +
                                   [] {
                                       std::string samplers;
                                       for (int k = 0; k < kRunningSumLines; ++k)
                                           samplers += "uniform sampler2D part" + std::to_string(k) + ";\n";
                                       return samplers;
                                   }() +
                                   "uniform ivec2 groups;\n"
                                   "uniform ivec2 shift;\n"
                                   "void main()\n"
                                   "{\n"
                                   "\tivec2 p = ivec2(gl_FragCoord.xy) + shift;\n"
                                   "\tivec2 at = ivec2(p.x / N, (p.y % N) * groups.y + p.y / N);\n"
                                   "\tint k = p.x % N;\n"
                                   "\tvec4 c = texelFetch(part0, at, 0);\n" +
                                   [] {
                                       std::string picks;
                                       for (int k = 1; k < kRunningSumLines; ++k)
                                           picks += "\tif (k == " + std::to_string(k) +
                                                    ")\n\t\tc = texelFetch(part" + std::to_string(k) +
                                                    ", at, 0);\n";
                                       return picks;
                                   }() +
                                   "\tgl_FragColor = c;\n"
                                   "}\n";

// The same from the parts copied side by side into one texture, part k from x = k partWidth: one
// fetch a pixel where the picks above cost one from every part (the rasteriser fetches for all the
// fragments of a branch that any of them takes).
const std::string kRunningGatherSideBySide =
    "#version 130\n"
    "#define N " +
    kLines +
    "\n"
    "uniform sampler2D parts;\n"
    "uniform ivec2 groups;\n"
    "uniform ivec2 shift;\n"
    "uniform int partWidth;\n"
    "void main()\n"
    "{\n"
    "\tivec2 p = ivec2(gl_FragCoord.xy) + shift;\n"
    "\tivec2 at = ivec2((p.x % N) * partWidth + p.x / N, (p.y % N) * "
    "groups.y + p.y / N);\n"
    "\tgl_FragColor = texelFetch(parts, at, 0);\n"
    "}\n";

int Groups(int size) {
    return (size + kRunningSumLines - 1) / kRunningSumLines;
}

// The last pass's parts, attached to the bound draw framebuffer as its colour attachments 0 to N - 1,
// copied side by side into one texture (a copy between textures of one format, which the rasteriser
// does as memory), for the side-by-side gather. Unit 0 is left with into bound. False, with nothing
// copied, when the driver lacks the calls or into is too small.
bool CopyPartsSideBySide(GLuint framebuffer, const tagOxelTexture& into, int partWidth, int partHeight) {
    const auto& gl = Gl();
    if (into.name == 0 || !gl.CopyTexSubImage2D || !gl.ReadBuffer ||
        into.allocatedWidth < kRunningSumLines * partWidth || into.allocatedHeight < partHeight)
        return false;
    GLint hostRead = 0;
    gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &hostRead);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, into.name);
    for (int k = 0; k < kRunningSumLines; ++k) {
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0 + GLenum(k));
        gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, k * partWidth, 0, 0, 0, partWidth, partHeight);
    }
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(hostRead));
    return true;
}

// The first texel of the source the working targets read along an axis, when they read it texel for
// texel (the span of the quad covers as many texels as there are fragments, from a texel's edge).
bool TexelForTexel(const tagOxelTexture& source, float start, float span, float fragments, bool vertical,
                   int& origin) {
    const float size = float(vertical ? source.allocatedHeight : source.allocatedWidth);
    if (size <= 0.0f || fragments <= 0.0f || std::fabs(span * size - fragments) >= 1e-3f ||
        !WholeNumber(start * size))
        return false;
    origin = int(std::lround(start * size));
    return true;
}

// The logical texels inside the bounds [low, high] (texture coordinates) along an axis: those
// whose centres lie inside, the source's texel origin taken off.
void InsideRange(float low, float high, float size, int origin, int& first, int& last) {
    first = int(std::ceil(low * size - 0.5f - 1e-4f)) - origin;
    last = int(std::floor(high * size - 0.5f + 1e-4f)) - origin;
}

// Row y of the result is row y / N of the part y mod N where the last pass runs along columns with
// the columns in order: each copied into into at (x - dx, y - dy), as far as into's used area
// reaches. The parts are the colour attachments 0 to N - 1 of framebuffer.
void CopyRowsInto(GLuint framebuffer, const tagOxelTexture& into, int w, int h, int dx, int dy) {
    const auto& gl = Gl();
    GLint hostRead = 0;
    gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &hostRead);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, into.name);
    const int x0 = std::max(0, dx), x1 = std::min(w, into.width + dx);
    const int y0 = std::max(0, dy), y1 = std::min(h, into.height + dy);
    for (int k = 0; k < kRunningSumLines && x0 < x1; ++k) {
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0 + GLenum(k));
        const int first = y0 + ((k - y0 % kRunningSumLines) + kRunningSumLines) % kRunningSumLines;
        for (int y = first; y < y1; y += kRunningSumLines)
            gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, x0 - dx, y - dy, x0, y / kRunningSumLines, x1 - x0, 1);
    }
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(hostRead));
}

// What the routine leaves once its result is in place: the output attached with its viewport and
// the sequence's source on unit 0 (direct given), else the sequence moved on to its next target.
void FinishRunningSums(PingPongState& state, EffectData& data, Quad& quad, const BoxBlur& blur,
                       RunningSumOutput* direct) {
    const auto& gl = Gl();
    if (direct) {
        AttachTarget(direct->output->name);
        gl.Viewport(0, 0, direct->output->width, direct->output->height);
        direct->written = true;
        BindTextureUnit(0, state.source->name);
    } else {
        SwapPingPong(state, quad, data.UniformLocation("clipMatrix"), blur.frameWidth, blur.frameHeight);
    }
    gl.Flush();
}

// The source's texel origin and the texels inside its bounds (x0, y0, x1, y1), from the quad widened
// by the pads.
void SourceTexels(const tagOxelTexture& source, const Quad& quad, const BoxBlur& blur, int& ox, int& oy,
                  int* inside) {
    const float s0 = quad[0].s, t0 = quad[0].t, s1 = quad[3].s, t1 = quad[3].t;
    const float innerW = blur.frameWidth - 2.0f * float(blur.padX);
    const float innerH = blur.frameHeight - 2.0f * float(blur.padY);
    const float ds = innerW > 0.0f ? (s1 - s0) / innerW * float(blur.padX) : 0.0f;
    const float dt = innerH > 0.0f ? (t1 - t0) / innerH * float(blur.padY) : 0.0f;
    TexelForTexel(source, s0 - ds, s1 - s0 + 2.0f * ds, blur.workWidth, false, ox);
    TexelForTexel(source, t0 - dt, t1 - t0 + 2.0f * dt, blur.workHeight, true, oy);
    InsideRange(s0, s1, float(source.allocatedWidth), ox, inside[0], inside[2]);
    InsideRange(t0, t1, float(source.allocatedHeight), oy, inside[1], inside[3]);
}

// Whether parts of partWidth x partHeight in part's format can be copied side by side into into.
bool CopiesSideBySide(const tagOxelTexture& into, const tagOxelTexture& part, int partWidth, int partHeight) {
    const auto& gl = Gl();
    return gl.CopyTexSubImage2D && gl.ReadBuffer && into.name != 0 &&
           into.internalFormat == part.internalFormat &&
           into.allocatedWidth >= kRunningSumLines * partWidth && into.allocatedHeight >= partHeight;
}

// Whether the bound draw framebuffer is complete with each set of parts as its colour attachments
// 0 to N - 1, drawn into through buffers; the last set is left attached.
bool DrawsIntoParts(std::initializer_list<const tagOxelTexture*> sets, const GLenum* buffers) {
    const auto& gl = Gl();
    if (!gl.CheckFramebufferStatus)
        return false;
    for (const tagOxelTexture* set : sets) {
        for (int k = 0; k < kRunningSumLines; ++k)
            gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(k), GL_TEXTURE_2D,
                                    set[k].name, 0);
        gl.DrawBuffers(kRunningSumLines, buffers);
        if (gl.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
    }
    return true;
}

} // namespace

void RunningSumTargetSizes(int workWidth, int workHeight, int& rowsWidth, int& rowsHeight, int& columnsWidth,
                           int& columnsHeight) {
    rowsWidth = Groups(workWidth);
    rowsHeight = kRunningSumLines * Groups(workHeight);
    columnsWidth = kRunningSumLines * Groups(workWidth);
    columnsHeight = Groups(workHeight);
}

void BuildRunningSumPrograms(EffectData& data, bool verbose, const std::string& boxesName,
                             const std::string& gatherName) {
    for (const BoxesVariant& variant : kBoxesVariants)
        for (const auto& stage : kBoxesStages)
            data.BuildProgram(StandardVertexSource(),
                              RunningBoxesSource(variant.alongColumns, variant.split, stage.stage), verbose,
                              boxesName + variant.suffix + stage.suffix);
    data.BuildProgram(StandardVertexSource(), kRunningGather, verbose, gatherName);
    data.BuildProgram(StandardVertexSource(), kRunningGatherSideBySide, verbose, gatherName + ":SideBySide");
}

namespace {

// A radius in working texels as the box stages take it: the whole texels each side, and the weight
// of the texel past them each way (zero for a whole radius: r = 3.25 is 3 and 0.25; r = 0.5 is 0 and
// 0.5).
struct TexelRadius {
    int whole = 0;
    float ends = 0.0f;
};

TexelRadius SplitRadius(float radius) {
    if (WholeNumber(radius))
        return {int(std::lround(radius)), 0.0f};
    const int whole = std::max(int(std::ceil(radius)) - 1, 0);
    return {whole, radius - float(whole)};
}

// Two boxes a pass along both directions: radii whose whole texels slide twice.
bool PairsRepetitions(const TexelRadius& x, const TexelRadius& y) {
    return SlidesTwice(x.whole) && SlidesTwice(y.whole);
}

} // namespace

int RunningSumPasses(const BoxBlur& blur) {
    const bool twice = PairsRepetitions(SplitRadius(TexelRadiusX(blur)), SplitRadius(TexelRadiusY(blur)));
    return twice ? 2 * (blur.iterations / 2 + blur.iterations % 2) : 2 * blur.iterations;
}

bool RunsRunningSums(const PingPongState& state, const Quad& quad, const BoxBlur& blur) {
    if (!blur.horizontal || !blur.vertical || blur.iterations < 1 || !state.source || blur.workWidth < 1.0f ||
        blur.workHeight < 1.0f)
        return false;
    const float rx = TexelRadiusX(blur), ry = TexelRadiusY(blur);
    if (!(rx >= 0.0f && ry >= 0.0f) || !std::isfinite(rx) || !std::isfinite(ry))
        return false;
    const auto& gl = Gl();
    if (!gl.DrawBuffers || !gl.GenFramebuffers || !gl.DeleteFramebuffers || !gl.BindFramebuffer ||
        !gl.GenSamplers || !gl.BindSampler)
        return false;
    GLint buffers = 0, attachments = 0;
    gl.GetIntegerv(GL_MAX_DRAW_BUFFERS, &buffers);
    gl.GetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    if (buffers < kRunningSumLines || attachments < kRunningSumLines)
        return false;
    // The quad widened by the pads, as Prepare widens it.
    const float s0 = quad[0].s, t0 = quad[0].t, s1 = quad[3].s, t1 = quad[3].t;
    const float innerW = blur.frameWidth - 2.0f * float(blur.padX);
    const float innerH = blur.frameHeight - 2.0f * float(blur.padY);
    const float ds = innerW > 0.0f ? (s1 - s0) / innerW * float(blur.padX) : 0.0f;
    const float dt = innerH > 0.0f ? (t1 - t0) / innerH * float(blur.padY) : 0.0f;
    int ox = 0, oy = 0;
    return TexelForTexel(*state.source, s0 - ds, s1 - s0 + 2.0f * ds, blur.workWidth, false, ox) &&
           TexelForTexel(*state.source, t0 - dt, t1 - t0 + 2.0f * dt, blur.workHeight, true, oy);
}

int BlurRunningSums(PingPongState& state, EffectData& data, Quad& quad, const BoxBlur& blur,
                    const RunningSumTargets& targets, const std::string& boxesName,
                    const std::string& gatherName, RunningSumOutput* direct) {
    const auto& gl = Gl();
    const int w = int(std::lround(blur.workWidth)), h = int(std::lround(blur.workHeight));
    const int gx = Groups(w), gy = Groups(h);
    int rowsW = 0, rowsH = 0, columnsW = 0, columnsH = 0;
    RunningSumTargetSizes(w, h, rowsW, rowsH, columnsW, columnsH);
    const TexelRadius rx = SplitRadius(TexelRadiusX(blur)), ry = SplitRadius(TexelRadiusY(blur));

    const tagOxelTexture& source = *state.source;
    int ox = 0, oy = 0, sourceInside[4];
    SourceTexels(source, quad, blur, ox, oy, sourceInside);

    // Where the gather goes, known before the passes: the last one writes in the output's own
    // format when the gather goes straight into it.
    const tagOxelTexture* drawn = state.step % 2 == 0 ? state.targetB : state.targetA;
    const Quad copy = RectQuad(0.0f, 0.0f, blur.frameWidth, blur.frameHeight, 0.0f, 0.0f,
                               float(drawn->width) / float(std::max(drawn->allocatedWidth, 1)),
                               float(drawn->height) / float(std::max(drawn->allocatedHeight, 1)));
    int dx = 0, dy = 0;
    const bool intoOutput = direct && direct->output &&
                            TexelOffset(copy, direct->clipMatrix, direct->eyeMatrix, direct->output->width,
                                        direct->output->height, *drawn, dx, dy);
    const tagOxelTexture* lastRows =
        intoOutput && targets.lastRows[0].name != 0 ? targets.lastRows : targets.alongRows;
    // The passes run rows first where the parts along rows can be copied side by side into a texture
    // of their format, for the pass along columns after them to read with its columns in order: the
    // last pass then leaves every row of the result as a row of one of its parts, copied into place
    // instead of gathered pixel by pixel.
    const int passes = RunningSumPasses(blur);
    const bool rowsFirst = CopiesSideBySide(targets.gathered, targets.alongRows[0], rowsW, rowsH);
    const tagOxelTexture* lastColumns =
        intoOutput && targets.lastColumns[0].name != 0 ? targets.lastColumns : targets.alongColumns;

    GLint hostFramebuffer = 0;
    gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &hostFramebuffer);
    // A framebuffer of the render's own: framebuffers are not shared between the contexts of the
    // lanes, and the host's keeps its single attachment. Only the draw binding changes.
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    GLenum buffers[kRunningSumLines];
    for (int k = 0; k < kRunningSumLines; ++k)
        buffers[k] = GL_COLOR_ATTACHMENT0 + GLenum(k);
    // A driver that cannot draw into the parts gets the other methods, before anything is drawn.
    if (!DrawsIntoParts({targets.alongRows, targets.alongColumns, rowsFirst ? lastColumns : lastRows},
                        buffers)) {
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(hostFramebuffer));
        gl.DeleteFramebuffers(1, &framebuffer);
        return BlurByBoxes(state, data, quad, blur);
    }
    // texelFetch reads whatever filter a texture has, but an incomplete one reads black.
    GLuint nearest = 0;
    gl.GenSamplers(1, &nearest);
    gl.SamplerParameteri(nearest, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.SamplerParameteri(nearest, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    float eye[16];
    Identity(eye);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindSampler(0, nearest);

    // Vertical first in each repetition, as the direct method, except where rows go first.
    // What the next pass reads: 0 the source, 1 split by columns, 2 split by rows, 3 split by rows with
    // the columns in order (the first pass's result, or any pass along columns where rows go first),
    // 4 split by columns with the rows in order and 5 split by columns, each copied side by side.
    // Repetitions taken two at a time as columns, columns, rows, rows where both radii allow
    // (the boxes along columns and along rows commute), one pass for each direction's pair.
    const bool twice = PairsRepetitions(rx, ry);
    int split = 0;
    for (int i = 0; i < passes; ++i) {
        const bool alongColumns = (i % 2 == 0) != rowsFirst;
        const int radius = (alongColumns ? ry : rx).whole;
        const float ends = (alongColumns ? ry : rx).ends;
        const bool fromBlocks = StartsFromBlocks(radius);
        const bool doubled = twice && i / 2 < blur.iterations / 2;
        const bool last = i + 1 == passes;
        const tagOxelTexture* outputs = alongColumns ? (last ? lastColumns : targets.alongColumns)
                                                     : (last ? lastRows : targets.alongRows);
        const tagOxelTexture* inputs = split == 1 ? targets.alongRows : targets.alongColumns;
        const tagOxelTexture& blocks = alongColumns ? targets.columnBlocks : targets.rowBlocks;
        const int outW = alongColumns ? columnsW : rowsW, outH = alongColumns ? columnsH : rowsH;
        const BoxesVariant& variant = Variant(alongColumns, split);
        const auto use = [&](const std::string& name) {
            data.UseProgramByName(name);
            float clip[16];
            SetViewportOrtho(outH, outW, float(outW), float(outH), clip);
            data.SetUniformMatrix4("clipMatrix", clip);
            data.SetUniformMatrix4("eyeMatrix", eye);
            data.SetSamplerUnit0("textureMap");
            data.SetUniform1i("blockSums", 1);
            data.SetUniform1i("clampToEdge", blur.clampToEdge ? 1 : 0);
            data.SetUniform2i("size", w, h);
            data.SetUniform2i("groups", gx, gy);
            data.SetUniform1i("radius", radius);
            data.SetUniform1f("ends", ends);
            data.SetUniform2i("origin", ox, oy);
            const int insideLoc = data.UniformLocation("inside");
            if (split == 0)
                gl.Uniform4i(insideLoc, sourceInside[0], sourceInside[1], sourceInside[2], sourceInside[3]);
            else
                gl.Uniform4i(insideLoc, 0, 0, w - 1, h - 1);
        };
        // Part by part: each draw reads one part of the split and writes the lines it holds, the groups
        // [from, to) of them along the pass.
        const int along = alongColumns ? gy : gx;
        const auto drawParts = [&](int from, int to) {
            if (from >= to)
                return;
            const float a0 = float(from), a1 = float(to);
            if (split == 0 || split >= 4) {
                gl.BindTexture(GL_TEXTURE_2D, split == 0 ? source.name : targets.gathered.name);
                DrawQuad(alongColumns ? RectQuad(0.0f, a0, float(outW), a1, 0.0f, 0.0f, 0.0f, 0.0f)
                                      : RectQuad(a0, 0.0f, a1, float(outH), 0.0f, 0.0f, 0.0f, 0.0f));
                return;
            }
            for (int part = 0; part < kRunningSumLines; ++part) {
                gl.BindTexture(GL_TEXTURE_2D, inputs[part].name);
                data.SetUniform1i("part", part);
                const float x0 = alongColumns ? float(part * gx) : a0,
                            y0 = alongColumns ? a0 : float(part * gy);
                const float x1 = alongColumns ? float((part + 1) * gx) : a1;
                const float y1 = alongColumns ? a1 : float((part + 1) * gy);
                DrawQuad(RectQuad(x0, y0, x1, y1, 0.0f, 0.0f, 0.0f, 0.0f));
            }
        };
        if (fromBlocks) {
            gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, blocks.name, 0);
            for (int k = 1; k < kRunningSumLines; ++k)
                gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(k), GL_TEXTURE_2D,
                                        0, 0);
            gl.DrawBuffers(1, buffers);
            use(boxesName + variant.suffix + ":Blocks");
            drawParts(0, along);
            gl.ActiveTexture(GL_TEXTURE1);
            gl.BindTexture(GL_TEXTURE_2D, blocks.name);
            gl.BindSampler(1, nearest);
            gl.ActiveTexture(GL_TEXTURE0);
        }
        for (int k = 0; k < kRunningSumLines; ++k)
            gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(k), GL_TEXTURE_2D,
                                    outputs[k].name, 0);
        gl.DrawBuffers(kRunningSumLines, buffers);
        if (doubled) {
            int from = 0, to = 0;
            // The ends reach one texel further each way for each box.
            InteriorGroups(split == 0 ? sourceInside : nullptr, alongColumns, w, h,
                           radius + (ends > 0.0f ? 1 : 0), along, from, to);
            use(boxesName + variant.suffix + ":Twice");
            drawParts(0, from);
            drawParts(to, along);
            use(boxesName + variant.suffix + (ends > 0.0f ? ":TwiceInteriorEnds" : ":TwiceInterior"));
            drawParts(from, to);
        } else {
            use(boxesName + variant.suffix + (fromBlocks ? ":FromBlocks" : ""));
            drawParts(0, along);
        }
        split = rowsFirst ? (alongColumns ? 3 : split == 0 ? 4 : 5) : !alongColumns ? 1 : split == 0 ? 3 : 2;
        if (rowsFirst && !alongColumns)
            CopyPartsSideBySide(framebuffer, targets.gathered, rowsW, rowsH);
        gl.Flush();
    }
    if (rowsFirst) {
        CopyRowsInto(framebuffer, intoOutput ? *direct->output : *drawn, w, h, dx, dy);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(hostFramebuffer));
        gl.DeleteFramebuffers(1, &framebuffer);
        UnbindGatherParts(nearest);
        data.UseProgramByName(gatherName);
        FinishRunningSums(state, data, quad, blur, intoOutput ? direct : nullptr);
        return 1;
    }

    // The parts gathered into the sequence's target, which then counts as drawn; or into the output,
    // where the copy out of that target would read it texel for texel.
    // The gather's one texture has lastRows' format when they are given, else alongRows'.
    const bool sideBySide = (targets.lastRows[0].name == 0 || lastRows == targets.lastRows) &&
                            CopyPartsSideBySide(framebuffer, targets.gathered, rowsW, rowsH);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(hostFramebuffer));
    gl.DeleteFramebuffers(1, &framebuffer);
    data.UseProgramByName(sideBySide ? gatherName + ":SideBySide" : gatherName);
    if (intoOutput) {
        AttachTarget(direct->output->name);
        gl.Viewport(0, 0, direct->output->width, direct->output->height);
        data.SetUniformMatrix4("clipMatrix", direct->clipMatrix);
        data.SetUniformMatrix4("eyeMatrix", direct->eyeMatrix);
    } else {
        SetPingPongClipMatrix(state, blur.frameHeight, blur.frameWidth, data.UniformLocation("clipMatrix"));
        data.SetUniformMatrix4("eyeMatrix", eye);
    }
    data.SetUniform2i("groups", gx, gy);
    data.SetUniform2i("shift", dx, dy);
    BindGatherParts(data, sideBySide, nearest, rowsW, lastRows);
    DrawQuad(copy);
    UnbindGatherParts(nearest);
    FinishRunningSums(state, data, quad, blur, intoOutput ? direct : nullptr);
    return 1;
}

} // namespace oxel::framework
