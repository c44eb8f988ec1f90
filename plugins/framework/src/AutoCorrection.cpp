/*
 * Reads a frame back from the GPU, finds its black and white points on the CPU and stretches the
 * input between them in one draw, as a levels, contrast or colour correction picked by Kind.
 * RenderSetup builds the program for a kind and Render draws with it, so both must be given the
 * same kind and program name. Within Render the order is fixed: choose the frame, read it back,
 * let Analyse derive the points, then upload them as uniforms. The analysed frame need not be the
 * one drawn.
 */
#include <framework/AutoCorrection.h>

#include <framework/SinglePass.h>

#include <glaro/gl/GlApi.h>

#include <cstring>
#include <vector>

namespace oxel::framework::auto_correction {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

constexpr float kBinWidth = 0.00392156f;

// A point closer than this to its partner leaves the value unstretched (a uniform or transparent
// analysed frame would otherwise divide by zero).
const std::string kStretch = "float Stretch(float x, float lo, float hi)\n"
                             "{\n"
                             "\tfloat d = hi - lo;\n"
                             "\tif (abs(d) < 1.0 / 1024.0)\n"
                             "\t\treturn x;\n"
                             "\treturn (x - lo) / d;\n"
                             "}\n"
                             "vec3 StretchLuma(vec3 c, float lo, float hi)\n"
                             "{\n"
                             "\tfloat l = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;\n"
                             "\tif (l == 0.0)\n"
                             "\t\treturn c;\n"
                             "\treturn c * (Stretch(l, lo, hi) / l);\n"
                             "}\n";

// The colour is divided by alpha before the stretch and multiplied by it again afterwards; alpha 0
// skips the division. Each channel has its own points, so the colour balance can shift. A blend of
// 0 shows the full correction, 1 the input. The string is joined during static initialisation, so
// kStretch must stay defined above it.
const std::string kLevels = "uniform sampler2D textureMap;\n"
                            "uniform vec3 minValue;\n"
                            "uniform vec3 maxValue;\n"
                            "uniform float blend;\n"
                            "varying vec2 ex_TexCoord;\n" +
                            kStretch +
                            "void main()\n"
                            "{\n"
                            "\tvec4 o = texture2D(textureMap, ex_TexCoord);\n"
                            "\tvec4 c = o;\n"
                            "\tif (c.a > 0.0)\n"
                            "\t\tc.rgb /= c.a;\n"
                            "\tc.rgb = vec3(Stretch(c.r, minValue.r, maxValue.r), Stretch(c.g, minValue.g, "
                            "maxValue.g),\n"
                            "\t\tStretch(c.b, minValue.b, maxValue.b));\n"
                            "\tc.rgb = clamp(c.rgb, 0.0, 1.0) * c.a;\n"
                            "\tgl_FragColor = mix(c, o, blend);\n"
                            "}\n";

// One pair of points serves all three channels: scaling by the stretched luma over the old one
// keeps the ratios between them until the clamp. With points 0.2 and 0.8, a grey of 0.35 becomes
// 0.25.
const std::string kContrast = "uniform sampler2D textureMap;\n"
                              "uniform float minValue;\n"
                              "uniform float maxValue;\n"
                              "uniform float blend;\n"
                              "varying vec2 ex_TexCoord;\n" +
                              kStretch +
                              "void main()\n"
                              "{\n"
                              "\tvec4 o = texture2D(textureMap, ex_TexCoord);\n"
                              "\tvec4 c = o;\n"
                              "\tif (c.a > 0.0)\n"
                              "\t\tc.rgb /= c.a;\n"
                              "\tc.rgb = StretchLuma(c.rgb, minValue, maxValue);\n"
                              "\tc.rgb = clamp(c.rgb, 0.0, 1.0) * c.a;\n"
                              "\tgl_FragColor = mix(c, o, blend);\n"
                              "}\n";

// The cast is removed before the luma stretch, with a clamp between them because the shifted
// chroma can convert to values outside 0 to 1. The u and v weights must stay equal to those in
// Analyse, or the shift no longer cancels the average it was measured from.
const std::string kColor =
    "uniform sampler2D textureMap;\n"
    "uniform float minValue;\n"
    "uniform float maxValue;\n"
    "uniform vec2 uvShift;\n"
    "uniform float blend;\n"
    "varying vec2 ex_TexCoord;\n" +
    kStretch +
    "void main()\n"
    "{\n"
    "\tvec4 o = texture2D(textureMap, ex_TexCoord);\n"
    "\tvec4 c = o;\n"
    "\tif (c.a > 0.0)\n"
    "\t\tc.rgb /= c.a;\n"
    "\tfloat y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;\n"
    "\tfloat u = -0.14713 * c.r - 0.28886 * c.g + 0.436 * c.b + uvShift.x;\n"
    "\tfloat v = 0.615 * c.r - 0.51499 * c.g - 0.10001 * c.b + uvShift.y;\n"
    "\tc.rgb = clamp(vec3(y + 1.13983 * v, y - 0.39465 * u - 0.58060 * v, y + 2.03211 * u), "
    "0.0, 1.0);\n"
    "\tc.rgb = StretchLuma(c.rgb, minValue, maxValue);\n"
    "\tc.rgb = clamp(c.rgb, 0.0, 1.0) * c.a;\n"
    "\tgl_FragColor = mix(c, o, blend);\n"
    "}\n";

// A value of 0.5 lands in bin 130. Values from 256/260 (about 0.985) up have no bin and are
// skipped, so the bins can add up to less than the number of pixels.
void Count(int* histogram, float v) {
    const int bin = static_cast<int>(v * 260.0f);
    if (bin >= 0 && bin < 256)
        ++histogram[bin];
}

// The white point from the top and the black point from the bottom: the first bin at which the
// running count reaches the target; the defaults stay when it never does.
void FindPoints(const int* histogram, float target, float& black, float& white) {
    // With a target of 0 the first bin looked at already qualifies, so white is about 1 and black
    // 0, which leaves the stretch almost without effect.
    int total = 0;
    for (int bin = 255; bin >= 0; --bin) {
        total += histogram[bin];
        if (float(total) >= target) {
            white = float(bin) * kBinWidth;
            break;
        }
    }
    total = 0;
    for (int bin = 0; bin < 256; ++bin) {
        total += histogram[bin];
        if (float(total) >= target) {
            black = float(bin) * kBinWidth;
            break;
        }
    }
}

} // namespace

// The threshold is a fraction of the used pixels, not a percentage. Kinds other than Levels fill
// only the first entry of black and white.
Points Analyse(const ReadBackImage& image, Kind kind, float threshold) {
    Points points;
    int histograms[3][256] = {};
    float sums[3] = {0, 0, 0};
    for (int y = 0; y < image.height; ++y) {
        // The stride counts floats, not bytes, and spans the allocated width, so the unused texels
        // at the end of a row are stepped over.
        const float* row = image.data + std::size_t(y) * image.stride;
        for (int x = 0; x < image.width; ++x) {
            const float* p = row + std::size_t(x) * image.components;
            if (kind == Kind::Levels) {
                // Undoes the alpha multiplication as the levels shader does; a fully transparent
                // pixel is divided by 1 instead of 0.
                const float a = p[3] == 0.0f ? 1.0f : p[3];
                for (int c = 0; c < 3; ++c)
                    Count(histograms[c], p[c] / a);
            } else if (kind == Kind::Contrast) {
                Count(histograms[0], 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]);
            } else {
                Count(histograms[0], p[0]);
                for (int c = 0; c < 3; ++c)
                    sums[c] += p[c];
            }
        }
    }
    const float n = float(image.width) * float(image.height);
    // At 1920 x 1080 and a threshold of 0.005 the target is 10368 pixels.
    const float target = n * threshold;
    const int channels = kind == Kind::Levels ? 3 : 1;
    for (int c = 0; c < channels; ++c)
        FindPoints(histograms[c], target, points.black[c], points.white[c]);
    // The conversion is linear, so the chroma of the average colour is the average chroma, and its
    // negative moves that average to grey. Means of 0.6, 0.5 and 0.4 give u of about -0.058 and v
    // of about 0.072, hence a shift of (0.058, -0.072). The test on n avoids dividing by zero for
    // an empty image.
    if (kind == Kind::Color && n > 0.0f) {
        const float r = sums[0] / n, g = sums[1] / n, b = sums[2] / n;
        const float u = 0.436f * b - (0.28886f * g + 0.14713f * r);
        const float v = 0.615f * r - 0.51499f * g - 0.10001f * b;
        points.uvShift[0] = -u;
        points.uvShift[1] = -v;
    }
    return points;
}

const std::string& FragmentSource(Kind kind) {
    return kind == Kind::Levels ? kLevels : kind == Kind::Contrast ? kContrast : kColor;
}

// Threshold and blend are percentages here; Render scales them by 0.01. The keys must match those
// read in Render and PropertyChanged.
std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.Float(u"Threshold", "threshold", 1, 0.0f, 25.0f, 0.5f, 2, u"%");
    define.Float(u"Blend with Original", "blend", 1, 0.0f, 100.0f, 0.0f, 1, u"%");
    define.Bool(u"Select Frame", "selectFrame", 0, false);
    define.Int(u"Frame Number", "frameNumber", 3, 0, 100000, 0);
    return OxelNotifySuccess;
}

// Shows the frame number only while frame selection is on. Changes to other keys, or a call
// without notify data, are answered with success and no action.
std::int32_t PropertyChanged(OxelHost* host, tagOxelAPI* api) {
    const char* key = api->notifyInfo ? api->notifyInfo->key : nullptr;
    if (!key || std::strcmp(key, "selectFrame") != 0)
        return OxelNotifySuccess;
    const std::uint8_t enabled = api->getBool && api->getBool(host, "selectFrame", 0) ? 1 : 0;
    if (api->setParameterVisible)
        api->setParameterVisible(host, "frameNumber", &enabled);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(tagOxelAPI* api, Kind kind, const char* title, const char* programName) {
    return fw::BuildSinglePassProgram(api, title, FragmentSource(kind), programName);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api, Kind kind, const char* programName) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    const int time = record.time;
    const float threshold = api->getFloat(host, "threshold", time) * 0.01f;
    const bool selectFrame = api->getBool(host, "selectFrame", time) != 0;
    const float blend = api->getFloat(host, "blend", time) * 0.01f;

    tagOxelTexture analysed = *record.source;
    // The fetch is unclamped, so a number outside the layer yields a transparent frame. With a
    // threshold above 0 both its points are then 0, and Stretch returns its values unchanged.
    if (selectFrame)
        fw::FetchInputFrame(api->getInt(host, "frameNumber", time), api, host, analysed, false);

    // The whole level 0 as floats; only the used area is analysed.
    ReadBackImage image;
    image.components = kind == Kind::Levels ? 4 : 3;
    image.width = analysed.width;
    image.height = analysed.height;
    image.stride = analysed.allocatedWidth * image.components;
    // glGetTexImage writes the whole level, so the buffer must cover the allocated size: 2048 x
    // 1088 allocated needs that many texels even if 1920 x 1080 are used.
    std::vector<float> data(std::size_t(image.stride) * std::size_t(analysed.allocatedHeight));
    image.data = data.data();
    fw::BindTextureUnit(0, analysed.name);
    GLint packAlignment = 4;
    Gl().GetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // Alignment 1 packs the rows tightly, as the stride assumes. At 8, RGB float rows of odd width
    // would be padded and overrun the buffer. The previous value is put back after the read.
    Gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    // A GL 1.1 entry point the shared GL table does not carry.
    glGetTexImage(GL_TEXTURE_2D, 0, kind == Kind::Levels ? GL_RGBA : GL_RGB, GL_FLOAT, data.data());
    Gl().PixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    const Points points = Analyse(image, kind, threshold);

    // The pass draws the record's own input; the analysed texture contributes only the points. The
    // uniforms set here must match the types in the kind's shader: vec3 points for Levels, single
    // floats otherwise.
    return fw::RenderPerPixelPass(api, programName, [&](fw::EffectData& d) {
        if (kind == Kind::Levels) {
            d.SetUniform3f("minValue", points.black[0], points.black[1], points.black[2]);
            d.SetUniform3f("maxValue", points.white[0], points.white[1], points.white[2]);
        } else {
            d.SetUniform1f("minValue", points.black[0]);
            d.SetUniform1f("maxValue", points.white[0]);
        }
        if (kind == Kind::Color)
            d.SetUniform2f("uvShift", points.uvShift[0], points.uvShift[1]);
        d.SetUniform1f("blend", blend);
    });
}

} // namespace oxel::framework::auto_correction
