/*
 * Draws in two steps: DrawLensGrid first fills a mask texture with hexagons, each pixel holding
 * its relative distance from the lens centre and that centre's texture coordinates. A full-frame
 * pass then reads the mask and samples the input around the stored centre. The mask has to be
 * complete before BeginLensPass takes it as input. The grid is worked out anew for each frame from
 * the animated rotation, size and centre.
 */
#include "FlyEye.h"

#include <framework/LayerAlignment.h>
#include <framework/Lens.h>
#include <framework/RenderTargets.h>
#include <framework/ShapeGeometry.h>

#include <glaro/gl/GlApi.h>

#include <algorithm>
#include <cmath>

namespace oxel::modules::fly_eye {

namespace fw = oxel::framework;
using kcore::gl::Gl;

namespace {

// The module's single-precision constants.
constexpr float kDegreesToRadians = 0.017453132f;
// Together with the half-step offset of the second set, this ratio places the six nearest
// neighbours of a lens at almost equal distances: 2r along the row, and r x sqrt(1 + 1.73 x 1.73),
// about 1.998r, on the diagonals.
constexpr float kLatticeRatio = 1.73f;
// The angle in radians between neighbouring corners; six of them make a full turn.
constexpr float kLensStep = 1.0471879f;
constexpr float kMinimumLens = 5.0f;
constexpr long kMaximumLensesPerSet = 20000;
// The lens shader tests these same numbers: 0 fades out at the border, 1 repeats and 2 mirrors.
const std::int32_t kWrapValues[3] = {0, 1, 2};

// Red holds the position within the lens, and blue and alpha hold its centre. The lens shader
// reads them back as m.x and m.zw, so the two layouts must change together.
const std::string kMaskFragment =
    "uniform sampler2D textureMap;\n"
    "uniform float shift;\n"
    "uniform vec2 center;\n"
    "varying vec2 ex_TexCoord;\n"
    "varying vec2 ex_irisLoc;\n"
    "void main()\n"
    "{\n"
    "\tfloat p = ex_irisLoc.x / ex_irisLoc.y;\n"
    "\tfloat a = clamp((ex_irisLoc.y - ex_irisLoc.x) * 0.25 - shift, 0.0, 1.0);\n"
    "\tgl_FragColor = vec4(p, a, center.x, center.y);\n"
    "}\n";

// The offset from the lens centre is divided by zoom and by a bulge factor that runs from 1 +
// bulge in the middle to 1 at the rim. With zoom 0.2 and bulge 1.5 the offset grows by 2 near the
// centre and by 5 at the rim. When mirroring, 1.25 folds back to 0.75. The last scaling insets the
// coordinates by half a texel, so filtering at the border doesn't reach past the image.
const std::string kLensFragment = "uniform sampler2D textureMap;\n"
                                  "uniform sampler2D textureMap2;\n"
                                  "uniform vec2 texCoordScale;\n"
                                  "uniform vec2 textureMapDim;\n"
                                  "uniform float zoom;\n"
                                  "uniform float bulge;\n"
                                  "uniform int wrap;\n"
                                  "uniform vec4 minMaxTexCoord;\n"
                                  "varying vec2 ex_TexCoord;\n"
                                  "void main()\n"
                                  "{\n"
                                  "\tvec4 m = texture2D(textureMap2, ex_TexCoord * texCoordScale);\n"
                                  "\tvec2 c = m.zw;\n"
                                  "\tvec2 uv = c + (ex_TexCoord - c) / zoom / mix(1.0 + bulge, 1.0, m.x);\n"
                                  "\tuv = uv / minMaxTexCoord.zw;\n"
                                  "\tfloat w = 1.0;\n"
                                  "\tif (wrap == 0)\n"
                                  "\t{\n"
                                  "\t\tvec2 h = (textureMapDim / minMaxTexCoord.zw) * 0.5;\n"
                                  "\t\tif (uv.x < h.x)\n"
                                  "\t\t\tw *= max(uv.x / h.x, 0.0);\n"
                                  "\t\telse if (uv.x > 1.0 - h.x)\n"
                                  "\t\t\tw *= max((1.0 - uv.x) / h.x, 0.0);\n"
                                  "\t\tif (uv.y < h.y)\n"
                                  "\t\t\tw *= max(uv.y / h.y, 0.0);\n"
                                  "\t\telse if (uv.y > 1.0 - h.y)\n"
                                  "\t\t\tw *= max((1.0 - uv.y) / h.y, 0.0);\n"
                                  "\t}\n"
                                  "\telse if (wrap == 1)\n"
                                  "\t\tuv = fract(uv);\n"
                                  "\telse if (wrap == 2)\n"
                                  "\t\tuv = vec2(1.0) - abs(fract(uv * 0.5) * 2.0 - 1.0);\n"
                                  "\tuv = uv * (minMaxTexCoord.zw - textureMapDim) + textureMapDim * 0.5;\n"
                                  "\tgl_FragColor = texture2D(textureMap, uv) * w;\n"
                                  "}\n";

// Zoom starts at 0.01 rather than 0 because the lens shader divides by it.
std::int32_t QueryProperties(OxelHost* host, tagOxelAPI* api) {
    fw::ParameterDefinitions define(host, api);
    define.CenterGroup();
    define.Angle(u"Rotation", "irisRotation", 1, true, 0.0f);
    define.Float(u"Lens Size", "irisRadius", 1, 5.0f, 100.0f, 50.0f, 0, u"px");
    define.Float(u"Zoom", "irisZoom", 1, 0.01f, 2.0f, 0.2f, 2);
    define.Float(u"Bulge", "irisBulge", 1, 0.0f, 10.0f, 1.5f, 2);
    define.Choice(u"Wrap", "wrap", 1, u"No|Tile|Reflect", kWrapValues, 2);
    return OxelNotifySuccess;
}

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return fw::BuildLensPrograms(api, "Fly Eye Plugin", kMaskFragment, kLensFragment, "fly-eye");
}

struct Vec {
    float x, y;
};

// Moves p by whole steps of v towards the origin's cell.
void ReduceAlong(Vec& p, const Vec& v) {
    // s is the position of p along v, counted in steps, and the step count n leaves a remainder
    // between -1 and 0: 2.3 takes 3 steps and leaves -0.7, -2.3 takes -2 and leaves -0.3. Moving
    // by whole steps doesn't alter the repeating pattern, so a centre far outside the frame still
    // gets a grid that covers it.
    const float s = (p.x * v.x + p.y * v.y) / (v.x * v.x + v.y * v.y);
    const float n = s > -1.0f ? std::ceil(s) : std::floor(s + 1.0f);
    p.x -= n * v.x;
    p.y -= n * v.y;
}

// The frame's extent along v in steps, rounded up, plus two spare ones for the margins. For v =
// (100, 0) and a width of 1920 that is 20 + 2 = 22. v must not be zero, which the minimum lens
// size ensures.
int Count(const Vec& v, float w, float h) {
    return int(std::ceil((std::fabs(v.x) * w + std::fabs(v.y) * h) / (v.x * v.x + v.y * v.y))) + 2;
}

void DrawLensGrid(OxelHost* host, tagOxelAPI* api, const tagOxelRenderContext& record, fw::EffectData& data) {
    const int t = record.time;
    const float rotation = api->getAngle(host, "irisRotation", t);
    float r = api->getFloat(host, "irisRadius", t);
    // A lens below 5 pixels (or not a number) would make the grid explode.
    if (!(r >= kMinimumLens))
        r = kMinimumLens;
    const float theta = (360.0f - rotation) * kDegreesToRadians;
    const float q = record.pixelAspect, k = fw::AspectFactor(record);
    const float w = float(record.width), h = float(record.height);
    const tagOxelTexture& source = *record.source;
    // a is the step along a row and b the step across rows. Two interleaved rectangular grids form
    // the honeycomb, and o, half of a plus half of b, shifts the second into the gaps of the
    // first. The x parts are divided by the pixel aspect to keep the hexagons regular on screen.
    const Vec a{2.0f * r * std::cos(theta) / q, 2.0f * r * std::sin(theta)};
    const Vec b{-2.0f * kLatticeRatio * r * std::sin(theta) / q, 2.0f * kLatticeRatio * r * std::cos(theta)};
    const Vec o{(r * std::cos(theta) - kLatticeRatio * r * std::sin(theta)) / q,
                r * std::sin(theta) + kLatticeRatio * r * std::cos(theta)};
    Vec anchor{0.0f, 0.0f};
    fw::PointWithLayer(host, api, t, "center", "centerUseLayer", anchor.x, anchor.y);
    ReduceAlong(anchor, a);
    ReduceAlong(anchor, b);
    const auto toTexture = [&](float x, float y) {
        return Vec{(w * k * 0.5f + x) / (w * k) * source.sMax, (h * 0.5f + y) / h * source.tMax};
    };
    // The anchor is needed in two systems: texture coordinates for the centre written into the
    // mask, and frame pixels for placing the shape.
    const Vec ta = toTexture(anchor.x, anchor.y);
    const float ax = w * 0.5f + anchor.x / k, ay = h * 0.5f + anchor.y;
    const fw::ShapeFrame frame = fw::ReferenceFrame(source, w, h);
    int nB = std::clamp(Count(b, w, h), 0, int(kMaximumLensesPerSet));
    // Caps the product of both counts, not each one alone: with nB = 100, nA can't exceed 200.
    int nA = std::clamp(Count(a, w, h), 0, int(kMaximumLensesPerSet / std::max(nB, 1)));
    const fw::SideStyle hexagon{0.0f, 1.0f, 0.5f};
    for (int set = 0; set < 2; ++set)
        for (int j = 0; j < nB; ++j) {
            // Centres the steps on the anchor: 22 rows run from -10 to 11.
            const float bStep = float(j + 1) - std::ceil(float(nB) / 2.0f);
            for (int i = 0; i < nA; ++i) {
                const float aStep = float(i + 1) - std::ceil(float(nA) / 2.0f);
                Vec d{aStep * a.x + bStep * b.x, aStep * a.y + bStep * b.y};
                if (set == 1) {
                    d.x += o.x;
                    d.y += o.y;
                }
                // toTexture adds half the frame, so half is taken off first and d acts as a pure
                // displacement: with k = 1 only d.x / w x sMax remains. Adding ta then brings in
                // the anchor's position once.
                const Vec centre = toTexture(d.x - w * 0.5f, d.y - h * 0.5f);
                // Set before each shape, because every lens writes its own centre into the mask.
                data.SetUniform2f("center", centre.x + ta.x, centre.y + ta.y);
                fw::DrawShape(6, kLensStep, 12, hexagon, theta, r, ax + d.x, ay + d.y, q, frame, true);
            }
        }
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    const tagOxelRenderContext& record = fw::RenderRecordOf(api);
    fw::EffectData& data = fw::DataOf(api);
    const int t = record.time;
    const float zoom = api->getFloat(host, "irisZoom", t);
    const float bulge = api->getFloat(host, "irisBulge", t);
    const int wrap = api->getChoice(host, "wrap", t);

    // The grid's center uniform belongs to the mask program, so the grid is drawn before
    // BeginLensPass switches to the program named in RenderSetup.
    const tagOxelTexture mask = fw::BeginLensMask(host, api, true);
    DrawLensGrid(host, api, record, data);

    fw::BeginLensPass(data, record, mask, "fly-eye");
    fw::SetLensSampling(data, record, wrap);
    data.SetUniform1f("bulge", bulge);
    data.SetUniform1f("zoom", zoom);
    fw::DrawInputFullFrame(record);
    return fw::EndRender(data);
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x89C15DC9, 0x4118F505, 0x1E6CFC8B, 0x9FD11B53},
         u"Insect Vision",
         u"Distort",
         {1, 0, 1, 0},
         0},
        {.queryProperties = QueryProperties, .renderSetup = RenderSetup, .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::fly_eye

OXEL_MODULE_ENTRY_POINTS(oxel::modules::fly_eye::Definition())
