#include <framework/BoxBlur.h>
#include <framework/GlslSources.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cmath>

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
const std::string kSlow = kUniforms + "void main()\n"
                                      "{\n"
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
// box pass turns two of those means back into sums and differences them over the window.
const std::string kFast =
    kUniforms + "uniform bool generateSumTable;\n"
                "uniform float selectionShift;\n"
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
                "\t\t\tvec4 c1 = texture2D(textureMap, ex_TexCoord);\n"
                "\t\t\tvec2 n = ex_TexCoord - axis * (selectionShift * e);\n"
                "\t\t\tif (Inside(n))\n"
                "\t\t\t{\n"
                "\t\t\t\tfloat currentId = (s - low) / e;\n"
                "\t\t\t\tfloat shiftedId = (dot(n, axis) - low) / e;\n"
                "\t\t\t\tfloat currentCount = min(currentId, selectionShift);\n"
                "\t\t\t\tfloat shiftedCount = min(shiftedId, selectionShift);\n"
                "\t\t\t\tvec4 c2 = texture2D(textureMap, n);\n"
                "\t\t\t\tresult = (c1 * currentCount + c2 * shiftedCount) / (currentCount + shiftedCount);\n"
                "\t\t\t}\n"
                "\t\t\telse\n"
                "\t\t\t\tresult = c1;\n"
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
    for (int i = 0; i < 2 * blur.iterations; ++i) {
        const bool vertical = i % 2 == 0;
        if (vertical ? blur.vertical : blur.horizontal) {
            Gl().Clear(GL_COLOR_BUFFER_BIT);
            data.SetUniform1i("pass", vertical ? 1 : 0);
            data.SetUniform1f("radius", vertical ? ny : nx);
            data.SetUniform2f("textureMapDim", (quad[3].s - quad[0].s) / blur.workWidth * stepX,
                              (quad[3].t - quad[0].t) / blur.workHeight * stepY);
            Pass(state, data, quad, blur);
        }
        Gl().Flush();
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
            for (int j = 0; j <= steps; ++j) {
                Gl().Clear(GL_COLOR_BUFFER_BIT);
                data.SetUniform1i("generateSumTable", j != steps ? 1 : 0);
                data.SetUniform1f("selectionShift", std::ldexp(1.0f, j));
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
