/*
 * Draws depth-of-field blur with OpenGL, either for one layer against an earlier picture and its
 * depth maps or for a range of layers over a finished picture. In both cases PassCount picks the
 * number of sub-passes, GenerateBlurTerm draws each pixel's blur as a share of maxCoC, and
 * QuadLoop runs the screen passes, x before y. The ping-pong's source and target change places in
 * between, so the order of attach, clear, swap and draw matters. Gathering reads colour from unit
 * 0 and the blur term from unit 1. The cut-out methods write transparent black by clip planes or
 * lines.
 */
#include <caches/ResourceCacheManager.h>
#include <compositing/BatchScreenBox.h>
#include <core/RenderContext.h>
#include <core/RenderHelpers.h>
#include <core/ShaderManager.h>
#include <core/VertexStream.h>
#include <geometry/Subdivision.h>
#include <glaro/GlaroCamera.h>
#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>
#include <passes/depthoffield/DepthOfFieldRenderer.h>
#include <records/LayerSurface.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

// The sub-pass window of the gathering and spreading programs: the taps of sub-pass passIndex cover
// the part of -r .. r that starts S x passIndex in. A window with nothing in it writes nothing, and
// a pixel without blur is written by sub-pass 0 only.
const char* const WindowText =
    "\tfloat start = clamp(-r + maxNumOfSamplesPerPass * passIndex, -r, r);\n"
    "\tfloat end = clamp(-r + maxNumOfSamplesPerPass * (passIndex + 1.0), -r, r);\n"
    "\tif ((start >= end && r > 0.0) || (passIndex > 0.0 && r <= 0.0))\n"
    "\t\tdiscard;\n"
    "\tvec2 axis = vec2(1.0 - pass, pass);\n";

// The slots are bound before Link because a later binding would have no effect on the linked
// program. The program is returned in use, and Build resets that with UseProgram(0).
KtShaderProgramPtr BuildProgram(const char* heading, const std::string& vertex, const std::string& fragment,
                                bool texCoords) {
    const bool log = LogShaders;
    if (log)
        std::cout << heading << std::endl;
    auto program = std::make_shared<KtShaderProgram>(vertex, fragment, log);
    program->BindAttribLocation(0, "in_Position");
    if (texCoords)
        program->BindAttribLocation(8, "in_TexCoord");
    program->Link(log);
    program->Use();
    return program;
}

} // namespace

// ecPos is kept in eye space because the lens formula works on the distance before projection.
const std::string& DepthOfFieldRenderer::BlurTermVertexSource() {
    static const std::string text = "in vec4 in_Position;\n"
                                    "in vec2 in_TexCoord;\n"
                                    "varying vec2 ex_TexCoord;\n"
                                    "varying vec3 ecPos;\n"
                                    "uniform mat4 clipMatrix;\n"
                                    "uniform mat4 eyeMatrix;\n"
                                    "void main()\n{\n"
                                    "\tex_TexCoord = in_TexCoord;\n"
                                    "\tecPos = (eyeMatrix * in_Position).xyz;\n"
                                    "\tgl_Position = clipMatrix * eyeMatrix * in_Position;\n"
                                    "}\n";
    return text;
}

// Has to stay in step with PassCount, which works out the same thin-lens circle on the CPU to
// choose maxCoC. Here the circle is limited to maxCoC and divided by it: with maxCoC 75 a circle
// of 30 pixels is stored as 0.4 and one of 100 as 1. Alpha is 1 without a texture, so an alpha
// test for values above 0 then keeps each drawn fragment.
const std::string& DepthOfFieldRenderer::BlurTermFragmentSource() {
    static const std::string text =
        "varying vec2 ex_TexCoord;\n"
        "varying vec3 ecPos;\n"
        "uniform float focalLength;\n"
        "uniform float lensDiameter;\n"
        "uniform float sceneRange;\n"
        "uniform float focusDistance;\n"
        "uniform float blurAmount;\n"
        "uniform float mmToPixelScale;\n"
        "uniform float maxCoC;\n"
        "uniform sampler2D textureMap;\n"
        "uniform int useTexture;\n"
        "const float lensDistance = 50.25;\n"
        "void main()\n{\n"
        "\tfloat zScale = 1.0 / mmToPixelScale;\n"
        "\tfloat Zfocus = 1.0 / (1.0 / focalLength - 1.0 / focusDistance) + focusDistance;\n"
        "\tfloat z = abs(ecPos.z) * zScale + lensDistance;\n"
        "\tfloat denom = Zfocus * (z - focalLength);\n"
        "\tfloat pixCoC = denom == 0.0 ? 0.0 : abs(lensDiameter * focalLength * (Zfocus - z) / denom);\n"
        "\tfloat blur = clamp(clamp(pixCoC * mmToPixelScale * blurAmount, 0.0, maxCoC) / maxCoC, 0.0, 1.0);\n"
        "\tfloat alpha = useTexture > 0 ? texture2D(textureMap, ex_TexCoord).a : 1.0;\n"
        "\tgl_FragColor = vec4(blur, abs(ecPos.z / sceneRange), 0.0, alpha);\n"
        "}\n";
    return text;
}

// Averages up to 25 points around the pixel, 5 x 5 at half-step spacing. Points outside
// blurMapBounds count neither in the sum nor in the divisor, so the unused texture does not pull
// the mean down at a border; if no point is inside, the centre alone is used. The blur program
// multiplies the result by maxCoC / 2 to get its radius.
const std::string& DepthOfFieldRenderer::BlurMeanFragmentSource() {
    static const std::string text =
        "varying vec2 ex_TexCoord;\n"
        "uniform sampler2D blurMap;\n"
        "uniform vec4 blurMapBounds;\n"
        "uniform vec2 blurMapDim;\n"
        "uniform vec2 blurTopRight;\n"
        "void main()\n{\n"
        "\tfloat sum = 0.0;\n"
        "\tfloat inside = 0.0;\n"
        "\tfor (float u = -1.0; u <= 1.0; u += 0.5) {\n"
        "\t\tfor (float v = -1.0; v <= 1.0; v += 0.5) {\n"
        "\t\t\tvec2 c = ex_TexCoord * blurTopRight + vec2(u, v) * blurMapDim;\n"
        "\t\t\tif (c.x >= blurMapBounds.x && c.x <= blurMapBounds.z && c.y >= blurMapBounds.y && "
        "c.y <= blurMapBounds.w) {\n"
        "\t\t\t\tsum += texture2D(blurMap, c).r;\n"
        "\t\t\t\tinside += 1.0;\n"
        "\t\t\t}\n"
        "\t\t}\n"
        "\t}\n"
        "\tfloat mean = inside > 0.0 ? sum / inside : texture2D(blurMap, ex_TexCoord * blurTopRight).r;\n"
        "\tgl_FragColor = vec4(mean, 0.0, 0.0, 0.0);\n"
        "}\n";
    return text;
}

// Gathers colour along one axis, each tap weighted by the blur term at its own place so that sharp
// pixels do not bleed outward. With two sub-passes of 25 and a mean of 0.6, r is 0.6 x 50 x 0.5 =
// 15: sub-pass 0 covers -15 .. 10 and writes 25 / 30 of its average, sub-pass 1 covers 10 .. 15
// and writes 5 / 30. The shares add up to 1, which needs additive blending into a cleared target.
const std::string& DepthOfFieldRenderer::BlurFragmentSource() {
    // The mean blur term is the same in every sub-pass and both directions: it is read from the map
    // drawn once over the same pixels, in full float precision, so the radius is the one the mean
    // of the 25 points gives. The coordinates of the taps are the centre plus the offset, with the
    // centre, the step and the clamp range worked out once, in the same arithmetic.
    static const std::string text =
        std::string("varying vec2 ex_TexCoord;\n"
                    "uniform sampler2D colorMap;\n"
                    "uniform sampler2D blurMap;\n"
                    "uniform sampler2D blurMeanMap;\n"
                    "uniform float pass;\n"
                    "uniform vec4 textureBounds;\n"
                    "uniform vec4 blurMapBounds;\n"
                    "uniform vec2 colorMapDim;\n"
                    "uniform vec2 blurMapDim;\n"
                    "uniform vec2 colorTopRight;\n"
                    "uniform vec2 blurTopRight;\n"
                    "uniform float maxNumOfSamplesPerPass;\n"
                    "uniform float maxCoC;\n"
                    "uniform float passIndex;\n"
                    "void main()\n{\n"
                    "\tfloat r = texelFetch(blurMeanMap, ivec2(gl_FragCoord.xy), 0).r * maxCoC * 0.5;\n") +
        WindowText +
        "\tvec4 colour = vec4(0.0);\n"
        "\tfloat total = 0.0;\n"
        "\tvec2 colourCentre = ex_TexCoord * colorTopRight;\n"
        "\tvec2 colourStep = axis * colorMapDim;\n"
        "\tvec2 colourLow = textureBounds.xy + colorMapDim;\n"
        "\tvec2 colourHigh = textureBounds.zw - colorMapDim;\n"
        "\tvec2 blurCentre = ex_TexCoord * blurTopRight;\n"
        "\tvec2 blurStep = axis * blurMapDim;\n"
        "\tvec2 blurLow = blurMapBounds.xy + blurMapDim;\n"
        "\tvec2 blurHigh = blurMapBounds.zw - blurMapDim;\n"
        "\tfor (float i = start; i < end; i += 0.25) {\n"
        "\t\tfloat w = texture2D(blurMap, clamp(blurCentre + i * blurStep, blurLow, blurHigh)).r;\n"
        "\t\tvec2 colourAt = clamp(colourCentre + i * colourStep, colourLow, colourHigh);\n"
        "\t\tcolour += texture2D(colorMap, colourAt) * w;\n"
        "\t\ttotal += w;\n"
        "\t}\n"
        "\tif (total > 0.0)\n"
        "\t\tgl_FragColor = colour / total * ((end - start) / (2.0 * r));\n"
        "\telse\n"
        "\t\tgl_FragColor = texture2D(colorMap, colourCentre);\n"
        "}\n";
    return text;
}

// Reads both pictures and both depths at the same offset, each through its own centre, step and
// range, because the textures can differ in used size. The earlier picture wins a tap where it has
// alpha and the smaller depth; its extra weight falls from 1 at the centre to 0 at distance r. The
// floor of 0.01 on r keeps the divisions by r defined for pixels without blur.
const std::string& DepthOfFieldRenderer::DepthBlurFragmentSource() {
    static const std::string text =
        std::string(
            "varying vec2 ex_TexCoord;\n"
            "uniform sampler2D prevDepthMap;\n"
            "uniform sampler2D prevColorMap;\n"
            "uniform sampler2D depthMap;\n"
            "uniform sampler2D colorMap;\n"
            "uniform sampler2D blurMap;\n"
            "uniform float pass;\n"
            "uniform vec4 textureBounds;\n"
            "uniform vec4 prevColorMapBounds;\n"
            "uniform vec4 blurMapBounds;\n"
            "uniform vec4 prevDepthMapBounds;\n"
            "uniform vec4 depthMapBounds;\n"
            "uniform vec2 prevDepthMapDim;\n"
            "uniform vec2 prevColorMapDim;\n"
            "uniform vec2 depthMapDim;\n"
            "uniform vec2 colorMapDim;\n"
            "uniform vec2 blurMapDim;\n"
            "uniform vec2 prevDepthMapTopRight;\n"
            "uniform vec2 prevColorTopRight;\n"
            "uniform vec2 depthMapTopRight;\n"
            "uniform vec2 colorTopRight;\n"
            "uniform vec2 blurTopRight;\n"
            "uniform float maxNumOfSamplesPerPass;\n"
            "uniform float maxCoC;\n"
            "uniform float passIndex;\n"
            "void main()\n{\n"
            "\tfloat r = clamp(texture2D(blurMap, ex_TexCoord * blurTopRight).r * maxCoC * 0.5, 0.01, "
            "maxCoC);\n") +
        WindowText +
        "\tvec4 colour = vec4(0.0);\n"
        "\tfloat total = 0.0;\n"
        // Per map the centre, the step along the axis and the clamp range one texel inside its
        // bounds, worked out once.
        "\tvec2 colourCentre = ex_TexCoord * colorTopRight, colourStep = axis * colorMapDim;\n"
        "\tvec2 colourLow = textureBounds.xy + colorMapDim, colourHigh = textureBounds.zw - colorMapDim;\n"
        "\tvec2 prevColourCentre = ex_TexCoord * prevColorTopRight;\n"
        "\tvec2 prevColourStep = axis * prevColorMapDim;\n"
        "\tvec2 prevColourLow = prevColorMapBounds.xy + prevColorMapDim;\n"
        "\tvec2 prevColourHigh = prevColorMapBounds.zw - prevColorMapDim;\n"
        "\tvec2 blurCentre = ex_TexCoord * blurTopRight, blurStep = axis * blurMapDim;\n"
        "\tvec2 blurLow = blurMapBounds.xy + blurMapDim, blurHigh = blurMapBounds.zw - blurMapDim;\n"
        "\tvec2 prevDepthCentre = ex_TexCoord * prevDepthMapTopRight;\n"
        "\tvec2 prevDepthStep = axis * prevDepthMapDim;\n"
        "\tvec2 prevDepthLow = prevDepthMapBounds.xy + prevDepthMapDim;\n"
        "\tvec2 prevDepthHigh = prevDepthMapBounds.zw - prevDepthMapDim;\n"
        "\tvec2 depthCentre = ex_TexCoord * depthMapTopRight, depthStep = axis * depthMapDim;\n"
        "\tvec2 depthLow = depthMapBounds.xy + depthMapDim, depthHigh = depthMapBounds.zw - depthMapDim;\n"
        "\tfor (float i = start; i < end; i += 0.5) {\n"
        "\t\tvec4 tap = texture2D(colorMap, clamp(colourCentre + i * colourStep, colourLow, colourHigh));\n"
        "\t\tvec2 prevColourAt = clamp(prevColourCentre + i * prevColourStep, prevColourLow,\n"
        "\t\t                         prevColourHigh);\n"
        "\t\tvec4 prevTap = texture2D(prevColorMap, prevColourAt);\n"
        "\t\tfloat w = texture2D(blurMap, clamp(blurCentre + i * blurStep, blurLow, blurHigh)).r;\n"
        "\t\tvec2 prevDepthAt = clamp(prevDepthCentre + i * prevDepthStep, prevDepthLow, prevDepthHigh);\n"
        "\t\tfloat prevDepth = texture2D(prevDepthMap, prevDepthAt).r;\n"
        "\t\tfloat depth = texture2D(depthMap, clamp(depthCentre + i * depthStep, depthLow, depthHigh)).r;\n"
        "\t\tif (prevTap.a > 0.0 && prevDepth < depth - 0.0000001) {\n"
        "\t\t\tw += 1.0 - abs(i) / r;\n"
        "\t\t\tcolour += prevTap * w;\n"
        "\t\t} else {\n"
        "\t\t\tcolour += tap * w;\n"
        "\t\t}\n"
        "\t\ttotal += w;\n"
        "\t}\n"
        "\tif (total > 0.0)\n"
        "\t\tgl_FragColor = colour / total * ((end - start) / (2.0 * r));\n"
        "\telse\n"
        "\t\tgl_FragColor = texture2D(colorMap, colourCentre);\n"
        "}\n";
    return text;
}

// Each sub-pass returns the largest blur term of its own window or the centre, so the sub-passes
// have to be drawn under GL_MAX. The radius is the same for all pixels: two sub-passes of 25 give
// r = 25 and the windows -25 .. 0 and 0 .. 25. Taps outside the bounds are skipped.
const std::string& DepthOfFieldRenderer::SpreadFragmentSource() {
    static const std::string text = std::string("varying vec2 ex_TexCoord;\n"
                                                "uniform sampler2D colorMap;\n"
                                                "uniform float pass;\n"
                                                "uniform vec4 textureBounds;\n"
                                                "uniform vec2 colorMapDim;\n"
                                                "uniform vec2 colorTopRight;\n"
                                                "uniform float maxNumOfSamplesPerPass;\n"
                                                "uniform float maxCoC;\n"
                                                "uniform float passIndex;\n"
                                                "void main()\n{\n"
                                                "\tfloat r = maxCoC * 0.5;\n") +
                                    WindowText +
                                    "\tvec2 centre = ex_TexCoord * colorTopRight;\n"
                                    "\tvec2 step = axis * colorMapDim;\n"
                                    "\tvec4 result = texture2D(colorMap, centre);\n"
                                    "\tfor (float i = start; i < end; i += 0.5) {\n"
                                    "\t\tvec2 c = centre + i * step;\n"
                                    "\t\tif (c.x >= textureBounds.x && c.x <= textureBounds.z && c.y >= "
                                    "textureBounds.y && c.y <= textureBounds.w) {\n"
                                    "\t\t\tvec4 tap = texture2D(colorMap, c);\n"
                                    "\t\t\tif (tap.r > result.r)\n"
                                    "\t\t\t\tresult = tap;\n"
                                    "\t\t}\n"
                                    "\t}\n"
                                    "\tgl_FragColor = result;\n"
                                    "}\n";
    return text;
}

// The planes are uploaded in eye space, so the position the inside test compares with them has to
// be in eye space too.
const std::string& DepthOfFieldRenderer::CutOut3DVertexSource() {
    static const std::string text = "in vec4 in_Position;\n"
                                    "varying vec3 ecPos;\n"
                                    "uniform mat4 clipMatrix;\n"
                                    "uniform mat4 eyeMatrix;\n"
                                    "void main()\n{\n"
                                    "\tecPos = (eyeMatrix * in_Position).xyz;\n"
                                    "\tgl_Position = clipMatrix * eyeMatrix * in_Position;\n"
                                    "}\n";
    return text;
}

// A discarded fragment leaves the picture as it is, any other becomes transparent black. With
// cutOutType 0 only points behind some plane are cleared, with type 1 only points on or in front
// of all of them. The loop runs to the compiled length, and the count test keeps slots left over
// from an earlier draw out of the result.
std::string DepthOfFieldRenderer::CutOut3DFragmentSource(std::int32_t arraySize) {
    return "#define MAXNUMOFCLIPPLANES " + std::to_string(arraySize) +
           "\n"
           "varying vec3 ecPos;\n"
           "uniform vec3 clipPlaneNormal[MAXNUMOFCLIPPLANES];\n"
           "uniform vec3 clipPlaneCentroid[MAXNUMOFCLIPPLANES];\n"
           "uniform int numOfClipPlanes;\n"
           "uniform int cutOutType;\n"
           "void main()\n{\n"
           "\tif (numOfClipPlanes == 0 && cutOutType == 0)\n"
           "\t\tdiscard;\n"
           "\tint inside = 1;\n"
           "\tfor (int i = 0; i < MAXNUMOFCLIPPLANES; i++) {\n"
           "\t\tif (i < numOfClipPlanes && dot(clipPlaneNormal[i], ecPos - clipPlaneCentroid[i]) < 0.0)\n"
           "\t\t\tinside = 0;\n"
           "\t}\n"
           "\tif (cutOutType == 0 && inside == 1)\n"
           "\t\tdiscard;\n"
           "\tif (cutOutType == 1 && inside == 0)\n"
           "\t\tdiscard;\n"
           "\tgl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);\n"
           "}\n";
}

// Divides by w so that ecPos can be compared with clip lines in normalised device coordinates.
const std::string& DepthOfFieldRenderer::CutOut2DVertexSource() {
    static const std::string text = "in vec4 in_Position;\n"
                                    "varying vec3 ecPos;\n"
                                    "uniform mat4 clipEyeMatrix;\n"
                                    "void main()\n{\n"
                                    "\tvec4 pos = clipEyeMatrix * in_Position;\n"
                                    "\tecPos = pos.xyz / pos.w;\n"
                                    "\tgl_Position = pos;\n"
                                    "}\n";
    return text;
}

// The sign of d tells the side of the line from s to e, so swapping the two ends swaps the kept
// and the cleared half. From (0, 0) to (0, 1) d comes to -x: points with x above 0 are kept, those
// at 0 or below are cleared. A pixel has to be on the kept side of all lines to survive.
std::string DepthOfFieldRenderer::CutOut2DFragmentSource(std::int32_t arraySize) {
    return "#define MAXNUMOFCLIPLINES " + std::to_string(arraySize) +
           "\n"
           "varying vec3 ecPos;\n"
           "uniform vec2 clipLinesStart[MAXNUMOFCLIPLINES];\n"
           "uniform vec2 clipLinesEnd[MAXNUMOFCLIPLINES];\n"
           "uniform int numOfClipLines;\n"
           "void main()\n{\n"
           "\tif (numOfClipLines == 0)\n"
           "\t\tdiscard;\n"
           "\tint inside = 1;\n"
           "\tfor (int i = 0; i < MAXNUMOFCLIPLINES; i++) {\n"
           "\t\tif (i < numOfClipLines) {\n"
           "\t\t\tvec2 s = clipLinesStart[i];\n"
           "\t\t\tvec2 e = clipLinesEnd[i];\n"
           "\t\t\tfloat d = ecPos.x * (s.y - e.y) - ecPos.y * (s.x - e.x) + (s.x * e.y - s.y * e.x);\n"
           "\t\t\tif (d >= 0.0)\n"
           "\t\t\t\tinside = 0;\n"
           "\t\t}\n"
           "\t}\n"
           "\tif (inside == 1)\n"
           "\t\tdiscard;\n"
           "\tgl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);\n"
           "}\n";
}

// Each entry is counted as 6 components, the two vec3 of a clip plane. A budget of 64 gives 54 / 6
// - 1 = 8, and from 376 on the result is 60. Build and the upload methods have to call this with
// the same budget, or the uploaded count and the compiled array length disagree.
std::int32_t DepthOfFieldRenderer::ClipArraySize(std::int32_t budget) {
    return std::min((budget - 10) / 6 - 1, 60);
}

// Queries GL, so a context has to be current, and stores the answer before Build reads it.
DepthOfFieldRenderer::DepthOfFieldRenderer() {
    GLint budget = -1;
    Gl().GetIntegerv(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, &budget);
    fragmentUniformBudget_ = budget;
    Build();
}

DepthOfFieldRenderer::DepthOfFieldRenderer(std::int32_t fragmentUniformBudget)
    : fragmentUniformBudget_(fragmentUniformBudget) {
    Build();
}

// Locations are read while the local pointer still owns the program, as the move into the member
// empties it. A record belongs to one linked program, so a program that is linked again needs its
// locations read again.
void DepthOfFieldRenderer::Build() {
    // Steps covered by one sub-pass. PassCount divides by it and maxCoC is a multiple of it, so
    // both follow when it changes.
    samplesPerPass_ = 25.0f;
    const GlApi& gl = Gl();

    auto blurTerm = BuildProgram(" DepthOfFieldRenderer-GenerateBlurTerm Log ", BlurTermVertexSource(),
                                 BlurTermFragmentSource(), true);
    BlurTermUniforms& t = blurTermUniforms_;
    t.clipMatrix = blurTerm->GetUniformLocation("clipMatrix");
    t.eyeMatrix = blurTerm->GetUniformLocation("eyeMatrix");
    t.focalLength = blurTerm->GetUniformLocation("focalLength");
    t.lensDiameter = blurTerm->GetUniformLocation("lensDiameter");
    t.sceneRange = blurTerm->GetUniformLocation("sceneRange");
    t.focusDistance = blurTerm->GetUniformLocation("focusDistance");
    t.blurAmount = blurTerm->GetUniformLocation("blurAmount");
    t.mmToPixelScale = blurTerm->GetUniformLocation("mmToPixelScale");
    t.maxCoC = blurTerm->GetUniformLocation("maxCoC");
    t.textureMap = blurTerm->GetUniformLocation("textureMap");
    t.useTexture = blurTerm->GetUniformLocation("useTexture");
    gl.UseProgram(0);
    blurTermProgram_ = std::move(blurTerm);

    auto blur =
        BuildProgram(" DepthOfFieldRenderer-BlurPass Log ", PassVertexSource(), BlurFragmentSource(), true);
    BlurUniforms& b = blurUniforms_;
    b.clipEyeMatrix = blur->GetUniformLocation("clipEyeMatrix");
    b.colorMap = blur->GetUniformLocation("colorMap");
    b.blurMap = blur->GetUniformLocation("blurMap");
    b.pass = blur->GetUniformLocation("pass");
    b.textureBounds = blur->GetUniformLocation("textureBounds");
    b.blurMapBounds = blur->GetUniformLocation("blurMapBounds");
    b.colorMapDim = blur->GetUniformLocation("colorMapDim");
    b.blurMapDim = blur->GetUniformLocation("blurMapDim");
    b.colorTopRight = blur->GetUniformLocation("colorTopRight");
    b.blurTopRight = blur->GetUniformLocation("blurTopRight");
    b.maxNumOfSamplesPerPass = blur->GetUniformLocation("maxNumOfSamplesPerPass");
    b.maxCoC = blur->GetUniformLocation("maxCoC");
    b.passIndex = blur->GetUniformLocation("passIndex");
    b.blurMeanMap = blur->GetUniformLocation("blurMeanMap");
    gl.UseProgram(0);
    blurProgram_ = std::move(blur);

    auto depthBlur = BuildProgram(" DepthOfFieldRenderer-DepthBlurPass Log ", PassVertexSource(),
                                  DepthBlurFragmentSource(), true);
    DepthBlurUniforms& d = depthBlurUniforms_;
    d.clipEyeMatrix = depthBlur->GetUniformLocation("clipEyeMatrix");
    d.prevDepthMap = depthBlur->GetUniformLocation("prevDepthMap");
    d.prevColorMap = depthBlur->GetUniformLocation("prevColorMap");
    d.depthMap = depthBlur->GetUniformLocation("depthMap");
    d.colorMap = depthBlur->GetUniformLocation("colorMap");
    d.blurMap = depthBlur->GetUniformLocation("blurMap");
    d.pass = depthBlur->GetUniformLocation("pass");
    d.textureBounds = depthBlur->GetUniformLocation("textureBounds");
    d.prevColorMapBounds = depthBlur->GetUniformLocation("prevColorMapBounds");
    d.blurMapBounds = depthBlur->GetUniformLocation("blurMapBounds");
    d.prevDepthMapBounds = depthBlur->GetUniformLocation("prevDepthMapBounds");
    d.depthMapBounds = depthBlur->GetUniformLocation("depthMapBounds");
    d.prevDepthMapDim = depthBlur->GetUniformLocation("prevDepthMapDim");
    d.prevColorMapDim = depthBlur->GetUniformLocation("prevColorMapDim");
    d.depthMapDim = depthBlur->GetUniformLocation("depthMapDim");
    d.colorMapDim = depthBlur->GetUniformLocation("colorMapDim");
    d.blurMapDim = depthBlur->GetUniformLocation("blurMapDim");
    d.prevDepthMapTopRight = depthBlur->GetUniformLocation("prevDepthMapTopRight");
    d.prevColorTopRight = depthBlur->GetUniformLocation("prevColorTopRight");
    d.depthMapTopRight = depthBlur->GetUniformLocation("depthMapTopRight");
    d.colorTopRight = depthBlur->GetUniformLocation("colorTopRight");
    d.blurTopRight = depthBlur->GetUniformLocation("blurTopRight");
    d.maxNumOfSamplesPerPass = depthBlur->GetUniformLocation("maxNumOfSamplesPerPass");
    d.maxCoC = depthBlur->GetUniformLocation("maxCoC");
    d.passIndex = depthBlur->GetUniformLocation("passIndex");
    gl.UseProgram(0);
    depthBlurProgram_ = std::move(depthBlur);

    auto spread = BuildProgram(" DepthOfFieldRenderer-box-blurPass Log ", PassVertexSource(),
                               SpreadFragmentSource(), true);
    SpreadUniforms& s = spreadUniforms_;
    s.clipEyeMatrix = spread->GetUniformLocation("clipEyeMatrix");
    s.colorMap = spread->GetUniformLocation("colorMap");
    s.pass = spread->GetUniformLocation("pass");
    s.textureBounds = spread->GetUniformLocation("textureBounds");
    s.colorMapDim = spread->GetUniformLocation("colorMapDim");
    s.colorTopRight = spread->GetUniformLocation("colorTopRight");
    s.maxNumOfSamplesPerPass = spread->GetUniformLocation("maxNumOfSamplesPerPass");
    s.maxCoC = spread->GetUniformLocation("maxCoC");
    s.passIndex = spread->GetUniformLocation("passIndex");
    gl.UseProgram(0);
    spreadProgram_ = std::move(spread);

    // Has to match the capacity that SetCutOut3DClipPlanes and SetCutOut2DUniforms work out from
    // fragmentUniformBudget_ when they upload.
    const std::int32_t size = ClipArraySize(fragmentUniformBudget_);
    auto cut3D = BuildProgram(" DepthOfFieldRenderer-CutOut3D Log ", CutOut3DVertexSource(),
                              CutOut3DFragmentSource(size), false);
    CutOut3DUniforms& c3 = cutOut3DUniforms_;
    c3.clipMatrix = cut3D->GetUniformLocation("clipMatrix");
    c3.eyeMatrix = cut3D->GetUniformLocation("eyeMatrix");
    c3.clipPlaneCentroid = cut3D->GetUniformLocation("clipPlaneCentroid");
    c3.clipPlaneNormal = cut3D->GetUniformLocation("clipPlaneNormal");
    c3.numOfClipPlanes = cut3D->GetUniformLocation("numOfClipPlanes");
    c3.cutOutType = cut3D->GetUniformLocation("cutOutType");
    gl.UseProgram(0);
    cutOut3DProgram_ = std::move(cut3D);

    auto cut2D = BuildProgram(" DepthOfFieldRenderer-CutOut2D Log ", CutOut2DVertexSource(),
                              CutOut2DFragmentSource(size), false);
    CutOut2DUniforms& c2 = cutOut2DUniforms_;
    c2.clipEyeMatrix = cut2D->GetUniformLocation("clipEyeMatrix");
    c2.clipLinesStart = cut2D->GetUniformLocation("clipLinesStart");
    c2.clipLinesEnd = cut2D->GetUniformLocation("clipLinesEnd");
    c2.numOfClipLines = cut2D->GetUniformLocation("numOfClipLines");
    gl.UseProgram(0);
    cutOut2DProgram_ = std::move(cut2D);

    auto mean = BuildProgram(" DepthOfFieldRenderer-BlurMean Log ", PassVertexSource(),
                             BlurMeanFragmentSource(), true);
    BlurMeanUniforms& q = blurMeanUniforms_;
    q.clipEyeMatrix = mean->GetUniformLocation("clipEyeMatrix");
    q.blurMap = mean->GetUniformLocation("blurMap");
    q.blurMapBounds = mean->GetUniformLocation("blurMapBounds");
    q.blurMapDim = mean->GetUniformLocation("blurMapDim");
    q.blurTopRight = mean->GetUniformLocation("blurTopRight");
    gl.UseProgram(0);
    blurMeanProgram_ = std::move(mean);

    if (LogShaders)
        std::cout << " End DepthOfFieldRenderer shader Logs " << std::endl;
    gl.Flush();
}

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

namespace {

// The thin-lens values of a camera that PassCount and the blur-term program share.
struct Lens {
    float focalLength = 0.0f;
    float diameter = 0.0f; // focal length over f-number, 0 without an aperture
    // Kept in double, because it comes from the difference of two reciprocals that can be nearly
    // equal.
    double focusPlane = 0.0;
    float blurScale = 0.0f; // blur amount x pixels per millimetre
};

// With focalLength 50, fNumber 2 and focusDistance 100 the diameter is 25 and the focus plane 1 /
// (0.02 - 0.01) + 100 = 200. A focusDistance equal to the focal length makes the inner difference
// 0 and the plane infinite; PassCount drops the result by its isfinite test.
Lens LensOf(const Camera& camera) {
    Lens lens;
    lens.focalLength = camera.focalLength;
    const float f = camera.fNumber;
    // The right side comes to 0.00001, since |f| + 1 is not below 1. An f-number that small counts
    // as no aperture and gives diameter 0 instead of a huge quotient.
    const bool noAperture = std::fabs(f) <= 0.00001f * std::min(1.0f, std::fabs(f) + 1.0f);
    lens.diameter = noAperture ? 0.0f : camera.focalLength / f;
    const double focal = camera.focalLength;
    const double focus = camera.focusDistance;
    lens.focusPlane = 1.0 / (1.0 / focal - 1.0 / focus) + focus;
    lens.blurScale = camera.blur * DepthOfFieldRenderer::PixelsPerMillimetre;
    return lens;
}

// With the transpose flag at GL_FALSE, GL reads the matrix column by column, so the row-major
// source is transposed first.
void Upload(std::int32_t location, const KtMatrix44_32f& rowMajor) {
    const KtMatrix44_32f columns = rowMajor.Transposed();
    Gl().UniformMatrix4fv(location, 1, GL_FALSE, columns.Data());
}

// Lowest s and t, then highest s and t: the shaders take .xy as the lower and .zw as the upper
// limit of a tap.
void UploadBounds(std::int32_t location, const Canvas& canvas) {
    const float bounds[4] = {canvas.TexCoordMin()[0], canvas.TexCoordMin()[1], canvas.MaxS(), canvas.MaxT()};
    Gl().Uniform4fv(location, 1, bounds);
}

// One texel in texture coordinates, the vertical scaled by the camera's pixel aspect.
void UploadStep(std::int32_t location, const Canvas& canvas, float cameraScale) {
    // MaxS spans RequestedWidth steps: a canvas with MaxS 0.5 and a requested width of 1000 steps
    // by 0.0005. Tap offsets in the shaders therefore count requested pixels. Both requested sizes
    // have to be above 0.
    const float step[2] = {canvas.MaxS() / static_cast<float>(canvas.RequestedWidth()),
                           canvas.MaxT() / static_cast<float>(canvas.RequestedHeight()) * cameraScale};
    Gl().Uniform2fv(location, 1, step);
}

// Factor that takes the quad's 0 to 1 coordinates to the used part of the texture.
void UploadTopRight(std::int32_t location, const Canvas& canvas) {
    const float topRight[2] = {canvas.MaxS(), canvas.MaxT()};
    Gl().Uniform2fv(location, 1, topRight);
}

float CameraScale(const GlaroCameraPtr& camera) {
    return camera && camera->RenderCamera() ? camera->RenderCamera()->pixelAspectRatio : 1.0f;
}

// A null canvas binds texture 0, which empties the unit. The unit stays active afterwards, so
// callers return to GL_TEXTURE0 before they go on.
void BindOn(const GlApi& gl, std::uint32_t unit, const CanvasPtr& canvas) {
    gl.ActiveTexture(unit);
    gl.BindTexture(GL_TEXTURE_2D, canvas ? canvas->Texture()->Id() : 0);
}

// The lists of the range that exist; an empty or wrapped range has none.
std::vector<TriangleListPtr> ListsIn(const TriangleListVector& lists, const ListRange& range) {
    std::vector<TriangleListPtr> out;
    // Worked in 64 bits and clamped at both ends: a range of 2 to 9 over 5 lists yields 2, 3 and
    // 4, and with no lists the last index is -1, so the loop does not start.
    const std::int64_t first = std::max<std::int64_t>(range.first, 0);
    const std::int64_t last = std::min<std::int64_t>(range.last, std::int64_t(lists.size()) - 1);
    for (std::int64_t i = first; i <= last; ++i)
        if (lists[std::size_t(i)])
            out.push_back(lists[std::size_t(i)]);
    return out;
}

} // namespace

// Draws one screen-filling quad per sub-pass into the ping-pong's target. The caller has to put
// its program in use and, for more than one sub-pass, set a blend mode that combines them, since
// the quads cover the same pixels. The quad is laid out in requested pixels while the viewport has
// the rendered size. setUniforms runs once, after the projection matrix is filled in; only
// passIndex changes between draws.
template <typename SetUniforms>
void DepthOfFieldRenderer::QuadLoop(PingPong& pingPong, int downsample, const Canvas& colour,
                                    std::int32_t passIndexLocation, std::int32_t passCount,
                                    SetUniforms&& setUniforms) {
    const GlApi& gl = Gl();
    Canvas& target = *pingPong.Target();
    const std::int32_t w = colour.RequestedWidth();
    const std::int32_t h = colour.RequestedHeight();
    // Has to come before the viewport call, which reads the rendered size that follows from these
    // dimensions.
    target.SetDimensions(w, h, downsample);
    float matrix[16];
    SetOrthographicViewport(std::uint32_t(std::max(w, 0)), std::uint32_t(std::max(h, 0)),
                            std::int32_t(target.RenderedWidth()), std::int32_t(target.RenderedHeight()), 1.0f,
                            matrix);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const TexturedQuad quad{0, 0, fw, fh, 0, 0, 1, 1};
    setUniforms(matrix);
    for (std::int32_t i = 0; i < passCount; ++i) {
        if (i > 0)
            gl.Flush();
        gl.Uniform1f(passIndexLocation, static_cast<float>(i));
        DrawTexturedQuad(quad);
    }
}

// Finds how many sub-passes the widest blur circle needs. Each layer is placed, its first four
// corners are taken to eye space and the lens formula is applied there; the largest result over
// all lists counts, so one maxCoC serves them all. With 25 per sub-pass a circle of 60 pixels
// gives ceil(2.4) = 3 and maxCoC 75. A circle of 0 gives 1, and 300 gives 12, held at 10; the
// shader then cuts wider circles to maxCoC.
std::int32_t DepthOfFieldRenderer::PassCount(const TriangleListVector& lists,
                                             const GlaroCameraPtr& camera) const {
    std::int32_t result = 1;
    if (!camera || !camera->RenderCamera())
        return result;
    const Lens lens = LensOf(*camera->RenderCamera());
    const KtMatrix44_32f& eye = camera->EyeMatrixView();
    for (const TriangleListPtr& list : lists) {
        if (!list || list->geometry.modelMatrices.empty())
            continue;
        std::vector<KtPoint3_32f> corners;
        // A surface supplies its own quad, and the stored corners serve lists without one. With
        // fewer than four corners the list adds nothing to the result.
        if (list->surface)
            list->surface->BuildLayerQuad(corners);
        else
            corners = list->geometry.originalCorners;
        if (corners.size() < 4)
            continue;
        const LayerGeometry placed =
            BuildLayerGeometry(0, corners, list->geometry.matrix, list->geometry.modelMatrices, 0.0f);
        double largest = 0.0;
        for (std::size_t i = 0; i < 4 && i < placed.corners.size(); ++i) {
            const KtPoint3_32f p = kcore::matl::TransformPoint3(eye, placed.corners[i]);
            const double z = std::fabs(p.z) * MillimetresPerPixel;
            // The shader's denominator regrouped: focusPlane x (z + LensDistance - focalLength).
            // Where it is 0 the circle stays 0, as in the shader.
            const double den = ((LensDistance - lens.focalLength) + z) * lens.focusPlane;
            double coc = 0.0;
            if (den != 0.0)
                coc = std::fabs(((lens.focusPlane - LensDistance) - z) * (lens.focalLength * lens.diameter) /
                                den);
            coc *= lens.blurScale;
            // A lens focused at its own focal length, or without one, has no finite blur circle.
            if (!std::isfinite(coc))
                coc = 0.0;
            largest = std::max(largest, coc);
        }
        // Clamped before the conversion: a lens focused just short of a corner gives a finite blur
        // circle far beyond what an int holds.
        const double n = std::clamp(std::ceil(largest / static_cast<double>(samplesPerPass_)), 1.0, 10.0);
        result = std::max(result, static_cast<std::int32_t>(n));
    }
    return result;
}

// Draws the layers of the range into blurTerm with the lens program; uncovered pixels keep the
// cleared value. passes has to be the count the later sub-passes run with, because red is stored
// as a share of passes x samplesPerPass_ and the reading shaders multiply by that same maxCoC.
// Without a render camera no triangles are emitted and the map stays clear. textureCanvas may be
// null; it supplies alpha when given.
void DepthOfFieldRenderer::GenerateBlurTerm(ShaderManager& shaders, const CanvasPtr& blurTerm,
                                            std::int32_t passes, PingPong& pingPong,
                                            const TriangleListVector& lists, const ListRange& range,
                                            const GlaroCameraPtr& camera, float scale,
                                            const CanvasPtr& textureCanvas) {
    const GlApi& gl = Gl();
    // Attached before Target() is read, so that the size and the clear below apply to the blur
    // canvas.
    pingPong.AttachTarget(blurTerm);
    const Canvas& target = *pingPong.Target();
    // Cleared rather than filled: the whole-frame pass runs this under its alpha test, which would
    // drop a transparent fill and leave a reused texture's old blur term in place.
    ClearToTransparent(
        PixelRect{0, 0, std::int32_t(target.Texture()->Width()), std::int32_t(target.Texture()->Height())});

    shaders.UseProgram(blurTermProgram_);
    const BlurTermUniforms& u = blurTermUniforms_;
    const Camera* lensCamera = camera ? camera->RenderCamera().get() : nullptr;
    if (camera) {
        Upload(u.clipMatrix, camera->ClipMatrix());
        Upload(u.eyeMatrix, camera->EyeMatrixView());
    }
    if (lensCamera) {
        const Lens lens = LensOf(*lensCamera);
        gl.Uniform1f(u.focalLength, lensCamera->focalLength);
        gl.Uniform1f(u.lensDiameter, lens.diameter);
        const ViewFrustum* frustum = lensCamera->frustum.get();
        gl.Uniform1f(u.sceneRange, frustum ? frustum->FarDistance() - frustum->NearDistance() : 0.0f);
        gl.Uniform1f(u.focusDistance, lensCamera->focusDistance);
        gl.Uniform1f(u.blurAmount, lensCamera->blur);
    }
    gl.Uniform1f(u.mmToPixelScale, PixelsPerMillimetre);
    gl.Uniform1f(u.maxCoC, static_cast<float>(passes) * samplesPerPass_);
    if (textureCanvas) {
        gl.Uniform1i(u.textureMap, 0);
        gl.Uniform1i(u.useTexture, 1);
    } else {
        gl.Uniform1i(u.useTexture, 0);
    }
    // The layers are drawn through the camera matrices and not by QuadLoop, so the viewport has to
    // be set here.
    gl.Viewport(0, 0, GLsizei(target.RenderedWidth()), GLsizei(target.RenderedHeight()));

    // The program samples unit 0: the texture goes there whatever unit the caller left active.
    const bool bindTexture = textureCanvas && textureCanvas != pingPong.Source();
    if (bindTexture) {
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(textureCanvas->Texture()->Target(), textureCanvas->Texture()->Id());
    }
    std::vector<float> vertices;
    int count = 0;
    if (lensCamera)
        for (const TriangleListPtr& list : ListsIn(lists, range))
            count += EmitTriangles(list->geometry, *lensCamera, scale, vertices, true,
                                   textureCanvas ? textureCanvas->MaxS() : 0.0f,
                                   textureCanvas ? textureCanvas->MaxT() : 0.0f);
    if (count > 0) {
        // Five floats per vertex: the position at offset 0 for slot 0 and the texture coordinates
        // at offset 3 for slot 8, the slots set in BuildProgram.
        static const VertexLayout positionAndTexCoord{5, {{0, 3, 0}, {8, 2, 3}}};
        DrawClientVertices(positionAndTexCoord, vertices.data(), count, GL_TRIANGLES);
    }
    if (bindTexture)
        gl.BindTexture(textureCanvas->Texture()->Target(), 0);
    // Attaching the same canvas again exchanges it back: blurTerm holds the drawn map and the
    // ping-pong has its former target.
    pingPong.AttachTarget(blurTerm);
    shaders.Unbind();
}

// Runs one direction of the depth-aware blur, pass 0 along x and pass 1 along y. depthBlurProgram_
// has to be in use and the maps bound to the given units. colourSource must not be null, as it
// sets the size of target and quad; for another map that is null, bounds, step and TopRight keep
// the values last uploaded. passes has to be the count the blur term was generated with.
void DepthOfFieldRenderer::DepthBlurPass(std::uint32_t prevDepthUnit, std::uint32_t depthUnit,
                                         std::uint32_t prevColorUnit, std::uint32_t colorUnit,
                                         std::uint32_t blurUnit, std::int32_t pass, PingPong& pingPong,
                                         int downsample, const GlaroCameraPtr& camera,
                                         const CanvasPtr& prevDepthMap, const CanvasPtr& depthMap,
                                         const CanvasPtr& prevColorMap, const CanvasPtr& blurTerm,
                                         std::int32_t passes, const CanvasPtr& colourSource) {
    const GlApi& gl = Gl();
    const DepthBlurUniforms& u = depthBlurUniforms_;
    const float cameraScale = CameraScale(camera);
    const auto setUniforms = [&](const float matrix[16]) {
        gl.UniformMatrix4fv(u.clipEyeMatrix, 1, GL_FALSE, matrix);
        // A sampler uniform takes the unit's index and not its enum, so GL_TEXTURE3 is uploaded as
        // 3.
        gl.Uniform1i(u.prevDepthMap, GLint(prevDepthUnit - GL_TEXTURE0));
        gl.Uniform1i(u.prevColorMap, GLint(prevColorUnit - GL_TEXTURE0));
        gl.Uniform1i(u.depthMap, GLint(depthUnit - GL_TEXTURE0));
        gl.Uniform1i(u.colorMap, GLint(colorUnit - GL_TEXTURE0));
        gl.Uniform1i(u.blurMap, GLint(blurUnit - GL_TEXTURE0));
        gl.Uniform1f(u.pass, static_cast<float>(pass));
        const struct {
            const CanvasPtr& canvas;
            std::int32_t bounds, step, topRight;
        } maps[] = {{colourSource, u.textureBounds, u.colorMapDim, u.colorTopRight},
                    {blurTerm, u.blurMapBounds, u.blurMapDim, u.blurTopRight},
                    {prevColorMap, u.prevColorMapBounds, u.prevColorMapDim, u.prevColorTopRight},
                    {depthMap, u.depthMapBounds, u.depthMapDim, u.depthMapTopRight},
                    {prevDepthMap, u.prevDepthMapBounds, u.prevDepthMapDim, u.prevDepthMapTopRight}};
        for (const auto& map : maps) {
            if (!map.canvas)
                continue;
            UploadBounds(map.bounds, *map.canvas);
            UploadStep(map.step, *map.canvas, cameraScale);
            UploadTopRight(map.topRight, *map.canvas);
        }
        gl.Uniform1f(u.maxNumOfSamplesPerPass, samplesPerPass_);
        gl.Uniform1f(u.maxCoC, static_cast<float>(passes) * samplesPerPass_);
    };
    {
        // Each sub-pass writes its weighted share of one average, so the shares are added. The
        // scope keeps the blend mode from reaching later draws.
        const ScopedBlend accumulate(GlBlend::Of(GL_ONE, GL_ONE));
        QuadLoop(pingPong, downsample, *colourSource, u.passIndex, passes, setUniforms);
    }
    gl.Flush();
}

// Blurs one layer, whose picture comes in through destination, against the earlier picture and
// depth. The order is blur term, x pass, y pass over the x result, 3D cut-out, and then the result
// goes back to destination. pingPong, destination and the context's shader manager must not be
// null; the earlier colour and the depth maps may be, as BindOn and DepthBlurPass both test for
// that.
void DepthOfFieldRenderer::Render(RenderContext& context, const PingPongPtr& pingPong, int downsample,
                                  ResourceCacheManager& caches, const CanvasPtr& prevColorMap,
                                  const CanvasPtr& prevDepthMap, const CanvasPtr& destination,
                                  const CanvasPtr& depthMap, const TriangleListPtr& list,
                                  const std::vector<ClipPlanePtr>& clipPlanes, const GlaroCameraPtr& camera) {
    const GlApi& gl = Gl();
    PingPong& pp = *pingPong;
    ShaderManager& shaders = *context.shaderManager;

    CanvasPtr blurTerm;
    CreateScratchCanvas(std::int32_t(destination->RenderedWidth()),
                        std::int32_t(destination->RenderedHeight()),
                        GlInternalFormatForBPC(pp.BitsPerChannel()), pp, caches, blurTerm);
    blurTerm->SetDimensions(destination->RequestedWidth(), destination->RequestedHeight(), downsample);
    const TriangleListVector lists{list};
    const std::int32_t passes = PassCount(lists, camera);
    GenerateBlurTerm(shaders, blurTerm, passes, pp, lists, ListRange{0, 0}, camera, 1000.0f, nullptr);

    // Units stay fixed for both directions: blur term 1, earlier colour 2, earlier depth 3, depth
    // 4. Unit 0 is made active last because the colour to be blurred is read from there.
    BindOn(gl, GL_TEXTURE1, blurTerm);
    BindOn(gl, GL_TEXTURE2, prevColorMap);
    BindOn(gl, GL_TEXTURE3, prevDepthMap);
    BindOn(gl, GL_TEXTURE4, depthMap);
    gl.ActiveTexture(GL_TEXTURE0);

    // Makes destination's picture the ping-pong's source. The target is cleared next, because the
    // sub-passes add to what it holds.
    pp.ExchangeSource(destination);
    pp.Clear(shaders);
    for (std::int32_t pass = 0; pass < 2; ++pass) {
        // The x result becomes the source of the y pass, and the new target is cleared so that the
        // additive sub-passes do not pile onto old pixels.
        if (pass == 1) {
            pp.Swap();
            pp.Clear(shaders);
        }
        shaders.UseProgram(depthBlurProgram_);
        DepthBlurPass(GL_TEXTURE3, GL_TEXTURE4, GL_TEXTURE2, GL_TEXTURE0, GL_TEXTURE1, pass, pp, downsample,
                      camera, prevDepthMap, depthMap, prevColorMap, blurTerm, passes, pp.CanvasA());
    }

    // Empties the extra units so that later draws do not keep these maps bound. BindOn leaves the
    // last of them active, hence the return to unit 0.
    for (std::uint32_t unit : {GL_TEXTURE1, GL_TEXTURE2, GL_TEXTURE3, GL_TEXTURE4})
        BindOn(gl, unit, nullptr);
    gl.ActiveTexture(GL_TEXTURE0);
    shaders.Unbind();

    const Canvas& target = *pp.Target();
    // cutOutType 0 keeps what lies inside all clip planes and clears the rest of the layer;
    // without planes nothing is cleared. It has to run while the y result is still the target,
    // before destination takes it.
    DrawCutOut3D(shaders, std::int32_t(target.RenderedWidth()), std::int32_t(target.RenderedHeight()), list,
                 clipPlanes, camera, 10.0f, 0);

    pp.AttachTarget(destination);
    pp.Swap();

    const RenderSettings defaults;
    const RenderSettings& settings = context.renderSettings ? *context.renderSettings : defaults;
    const std::uint32_t limitW = std::uint32_t(settings.MaxWidth());
    const std::uint32_t limitH = std::uint32_t(settings.MaxHeight());
    // The target's texture has to hold destination's rendered size, limited by the render
    // settings: for a width of 5000 and a limit of 4096, 4096 is wanted, and a texture 2048 wide
    // is replaced below. One side that is too small is enough for that.
    const std::int32_t newW = std::int32_t(std::min(destination->RenderedWidth(), limitW));
    const std::int32_t newH = std::int32_t(std::min(destination->RenderedHeight(), limitH));
    const KtTexturePtr targetTexture = pp.Target()->Texture();
    if (targetTexture->Width() < newW || targetTexture->Height() < newH) {
        const KtTexturePtr source = pp.Source()->Texture();
        // Creating a texture changes the binding, so the source is unbound before it and bound
        // again once the new target is attached.
        gl.BindTexture(source->Target(), 0);
        const CanvasPtr grown = std::make_shared<Canvas>(
            caches.CreateTexture(newW, newH, GlInternalFormatForBPC(pp.BitsPerChannel()), 0, GL_RGBA,
                                 GL_UNSIGNED_BYTE, nullptr, 1));
        grown->SetDimensions(destination->RequestedWidth(), destination->RequestedHeight(), downsample);
        pp.AttachTarget(grown);
        gl.BindTexture(source->Target(), source->Id());
    } else {
        pp.Target()->SetDimensions(destination->RequestedWidth(), destination->RequestedHeight(), downsample);
    }
    gl.Flush();
}

// Blurs a finished picture by the lens blur of the layers in range. The blur term is drawn from
// the layers, widened along x and y, and then steers two gathering passes over source; the result
// stays in the ping-pong's target. The widening has to come first, because a pixel gathers only as
// far as its own blur term allows, so a sharp pixel next to a blurred layer would otherwise take
// nothing from it.
void DepthOfFieldRenderer::Render(RenderContext& context, const PingPongPtr& target, const int& downsample,
                                  ResourceCacheManager& caches, const CanvasPtr& source,
                                  const TriangleListVector& lists, const ListRange& range,
                                  const GlaroCameraPtr& camera) {
    const GlApi& gl = Gl();
    PingPong& pp = *target;
    ShaderManager& shaders = *context.shaderManager;
    const float cameraScale = CameraScale(camera);

    CanvasPtr blur;
    CreateScratchCanvas(std::int32_t(source->RenderedWidth()), std::int32_t(source->RenderedHeight()),
                        GlInternalFormatForBPC(pp.BitsPerChannel()), pp, caches, blur);
    blur->SetDimensions(source->RequestedWidth(), source->RequestedHeight(), downsample);
    // Counted from the same lists that are drawn into the blur term and used in all later steps,
    // so that writing and reading agree on maxCoC.
    const std::int32_t passCount = PassCount(ListsIn(lists, range), camera);
    const float maxCoC = samplesPerPass_ * static_cast<float>(passCount);

    {
        const ScopedAlphaTest coveredOnly(GL_GREATER, 0.0f);
        GenerateBlurTerm(shaders, blur, passCount, pp, lists, range, camera, 1.0f, nullptr);
    }

    // Widen the blur term along x, then y, under GL_MAX. The blur canvas is read as the bound source
    // and takes each result back by exchanging with the target, so the ping-pong's own source stays
    // untouched (the source canvas may be that very canvas).
    for (std::int32_t pass = 0; pass < 2; ++pass) {
        pp.BindTexture(blur);
        pp.Clear(shaders);
        shaders.UseProgram(spreadProgram_);
        {
            // Each sub-pass holds a candidate for the largest term of a pixel. Adding them would
            // turn two terms of 0.6 into 1.2, where the maximum keeps 0.6.
            const ScopedBlend widest(GlBlend::Of(GL_ONE, GL_ONE, GL_MAX));
            QuadLoop(pp, downsample, *blur, spreadUniforms_.passIndex, passCount,
                     [&](const float matrix[16]) {
                         SetBoxPassUniforms(matrix, spreadUniforms_, cameraScale, GL_TEXTURE0, *blur, pass,
                                            samplesPerPass_, maxCoC);
                     });
        }
        gl.Flush();
        // blur takes the widened map and gives up its old one as the next target, which is cleared
        // before it is drawn on.
        pp.AttachTarget(blur);
    }
    shaders.Unbind();

    pp.BindTexture(source);
    pp.Clear(shaders);
    shaders.UseProgram(blurProgram_);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, blur->Texture()->Id());
    // Taps fall at quarter steps, between texels, so both maps need linear filtering. The setting
    // belongs to the texture and not to the unit.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Lives across both directions: the first DrawBlurMeanMap fills it, and the second reuses it
    // if the sizes agree.
    CanvasPtr mean;
    DrawBlurMeanMap(shaders, pp, downsample, caches, *source, GL_TEXTURE1, *blur, cameraScale, mean);
    // DrawBlurMeanMap switches to its own program and unbinds it, so the blur program has to be
    // chosen again before its uniforms are set.
    shaders.UseProgram(blurProgram_);
    DrawFirstBlurPass(shaders, passCount, GL_TEXTURE0, GL_TEXTURE1, 0, blur, pp, downsample, camera, *source);

    // The x result is now the source for y. It is another texture, so it needs its own filter
    // settings.
    pp.Swap();
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    pp.Clear(shaders);
    const Canvas& colour = *pp.Source();
    // Needed even when the map can be reused, since the call also gives the new target its size
    // and binds the mean to its unit.
    DrawBlurMeanMap(shaders, pp, downsample, caches, colour, GL_TEXTURE1, *blur, cameraScale, mean);
    shaders.UseProgram(blurProgram_);
    {
        const ScopedBlend accumulate(GlBlend::Of(GL_ONE, GL_ONE));
        QuadLoop(pp, downsample, colour, blurUniforms_.passIndex, passCount, [&](const float matrix[16]) {
            SetBlurPassUniforms(matrix, blurUniforms_, cameraScale, GL_TEXTURE0, colour, GL_TEXTURE1, *blur,
                                1, samplesPerPass_, maxCoC);
        });
    }
    gl.Flush();

    // Empties the units above 0 and sets the texture on unit 0 back to nearest filtering, so that
    // the linear setting made for this blur does not stay on it.
    gl.ActiveTexture(BlurMeanUnit);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    shaders.Unbind();
    gl.Flush();
}

// Leaves the mean map bound to BlurMeanUnit and unit 0 active, and draws the map only if mean does
// not already fit. The target's dimensions are set first because the fit is judged by them. The
// blur map has to be bound to blurUnit beforehand. After a redraw no blur program is in use, so
// the caller has to choose one again.
void DepthOfFieldRenderer::DrawBlurMeanMap(ShaderManager& shaders, PingPong& pingPong, int downsample,
                                           ResourceCacheManager& caches, const Canvas& colorCanvas,
                                           std::uint32_t blurUnit, const Canvas& blurCanvas,
                                           float cameraScale, CanvasPtr& mean) {
    const GlApi& gl = Gl();
    Canvas& target = *pingPong.Target();
    target.SetDimensions(colorCanvas.RequestedWidth(), colorCanvas.RequestedHeight(), downsample);
    // The blur program reads the mean of its own pixel: the map must cover the same pixels with the
    // same texture coordinates, so it is drawn at the target's used size. One already drawn at that
    // size (the second direction's target is usually the first's size) holds the same means, since
    // they do not depend on the direction.
    const bool current = mean && mean->RenderedWidth() == target.RenderedWidth() &&
                         mean->RenderedHeight() == target.RenderedHeight() &&
                         mean->RequestedWidth() == target.RequestedWidth() &&
                         mean->RequestedHeight() == target.RequestedHeight();
    if (!current) {
        // Making a texture binds it: the colour source (not always the ping-pong's own) goes back.
        gl.ActiveTexture(GL_TEXTURE0);
        GLint bound = 0;
        gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        // Exactly the target texture's size, so that the same requested size gives the same used size.
        mean = std::make_shared<Canvas>(caches.CreateTexture(std::int32_t(target.Texture()->Width()),
                                                             std::int32_t(target.Texture()->Height()),
                                                             GL_R32F, 1, GL_RED, GL_FLOAT, nullptr, 1));
        gl.BindTexture(GL_TEXTURE_2D, GLuint(bound));
        // mean serves as the target for one draw; the second attach below exchanges it back, so
        // that it holds the map and the blur's own target returns.
        pingPong.AttachTarget(mean);
        shaders.UseProgram(blurMeanProgram_);
        // One quad and no sub-pass uniform: GL ignores an upload to location -1.
        QuadLoop(pingPong, downsample, colorCanvas, -1, 1, [&](const float matrix[16]) {
            SetBlurMeanUniforms(matrix, blurMeanUniforms_, cameraScale, blurUnit, blurCanvas);
        });
        shaders.Unbind();
        pingPong.AttachTarget(mean);
    }
    gl.ActiveTexture(BlurMeanUnit);
    gl.BindTexture(GL_TEXTURE_2D, mean->Texture()->Id());
    gl.ActiveTexture(GL_TEXTURE0);
}

// Draws one direction and relies on the caller for the rest: the blur program in use, the mean map
// on BlurMeanUnit and a cleared target. passCount has to be the one the blur term was made with,
// as it gives both maxCoC and the number of added sub-passes.
void DepthOfFieldRenderer::DrawFirstBlurPass(ShaderManager&, std::int32_t passCount, std::uint32_t colorUnit,
                                             std::uint32_t blurUnit, std::int32_t pass,
                                             const CanvasPtr& blurCanvas, PingPong& target, int downsample,
                                             const GlaroCameraPtr& camera, const Canvas& colorCanvas) {
    const GlApi& gl = Gl();
    const float maxCoC = samplesPerPass_ * static_cast<float>(passCount);
    {
        const ScopedBlend accumulate(GlBlend::Of(GL_ONE, GL_ONE));
        QuadLoop(target, downsample, colorCanvas, blurUniforms_.passIndex, passCount,
                 [&](const float matrix[16]) {
                     SetBlurPassUniforms(matrix, blurUniforms_, CameraScale(camera), colorUnit, colorCanvas,
                                         blurUnit, *blurCanvas, pass, samplesPerPass_, maxCoC);
                 });
    }
    gl.Flush();
}

// Fills in what stays the same over the sub-passes of one direction; passIndex is left to
// QuadLoop. glUniform calls write to the current program, so the blur program has to be in use.
// Colour and blur canvas get bounds and steps of their own, as their used sizes can differ.
void DepthOfFieldRenderer::SetBlurPassUniforms(const float matrix[16], const BlurUniforms& record,
                                               float cameraScale, std::uint32_t colorUnit,
                                               const Canvas& colorCanvas, std::uint32_t blurUnit,
                                               const Canvas& blurCanvas, std::int32_t pass,
                                               float samplesPerPass, float maxCoC) const {
    const GlApi& gl = Gl();
    gl.UniformMatrix4fv(record.clipEyeMatrix, 1, GL_FALSE, matrix);
    gl.Uniform1i(record.colorMap, GLint(colorUnit - GL_TEXTURE0));
    gl.Uniform1i(record.blurMap, GLint(blurUnit - GL_TEXTURE0));
    // The mean map has a fixed unit, the one DrawBlurMeanMap binds it to.
    gl.Uniform1i(record.blurMeanMap, GLint(BlurMeanUnit - GL_TEXTURE0));
    gl.Uniform1f(record.pass, static_cast<float>(pass));
    UploadBounds(record.textureBounds, colorCanvas);
    UploadBounds(record.blurMapBounds, blurCanvas);
    UploadStep(record.colorMapDim, colorCanvas, cameraScale);
    UploadStep(record.blurMapDim, blurCanvas, cameraScale);
    UploadTopRight(record.colorTopRight, colorCanvas);
    UploadTopRight(record.blurTopRight, blurCanvas);
    gl.Uniform1f(record.maxNumOfSamplesPerPass, samplesPerPass);
    gl.Uniform1f(record.maxCoC, maxCoC);
}

// Takes neither pass nor maxCoC: the mean does not depend on the direction, and the blur program
// does the scaling to a radius.
void DepthOfFieldRenderer::SetBlurMeanUniforms(const float matrix[16], const BlurMeanUniforms& record,
                                               float cameraScale, std::uint32_t blurUnit,
                                               const Canvas& blurCanvas) const {
    const GlApi& gl = Gl();
    gl.UniformMatrix4fv(record.clipEyeMatrix, 1, GL_FALSE, matrix);
    gl.Uniform1i(record.blurMap, GLint(blurUnit - GL_TEXTURE0));
    UploadBounds(record.blurMapBounds, blurCanvas);
    UploadStep(record.blurMapDim, blurCanvas, cameraScale);
    UploadTopRight(record.blurTopRight, blurCanvas);
}

// In the widening passes the colour canvas is the blur map itself, read from unit 0. maxCoC has to
// be the one of the later gathering, so that the term spreads as far as the largest radius
// reaches.
void DepthOfFieldRenderer::SetBoxPassUniforms(const float matrix[16], const SpreadUniforms& record,
                                              float cameraScale, std::uint32_t colorUnit,
                                              const Canvas& colorCanvas, std::int32_t pass,
                                              float samplesPerPass, float maxCoC) const {
    const GlApi& gl = Gl();
    gl.UniformMatrix4fv(record.clipEyeMatrix, 1, GL_FALSE, matrix);
    gl.Uniform1i(record.colorMap, GLint(colorUnit - GL_TEXTURE0));
    gl.Uniform1f(record.pass, static_cast<float>(pass));
    UploadBounds(record.textureBounds, colorCanvas);
    UploadStep(record.colorMapDim, colorCanvas, cameraScale);
    UploadTopRight(record.colorTopRight, colorCanvas);
    gl.Uniform1f(record.maxNumOfSamplesPerPass, samplesPerPass);
    gl.Uniform1f(record.maxCoC, maxCoC);
}

// Replaces out with a canvas of at least 1 x 1, so that an empty size still gives a texture that
// can be drawn into. The ping-pong has to have a source: it is unbound while the texture is made
// and bound again on the active unit afterwards.
void DepthOfFieldRenderer::CreateScratchCanvas(std::int32_t width, std::int32_t height,
                                               std::int32_t internalFormat, PingPong& pingPong,
                                               ResourceCacheManager& caches, CanvasPtr& out) {
    const GlApi& gl = Gl();
    const KtTexturePtr source = pingPong.Source()->Texture();
    gl.BindTexture(source->Target(), 0);
    out = std::make_shared<Canvas>(caches.CreateTexture(
        std::max(width, 1), std::max(height, 1), internalFormat, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1));
    gl.BindTexture(source->Target(), source->Id());
}

using namespace kcore::gl;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

// Runs the cut-out over the layer's own triangles, in whatever framebuffer is bound. Without a
// list or a render camera count stays 0, and the early return then also keeps SetCutOut3DMatrices
// from using a null camera. The viewport is set before that return, so it changes even when
// nothing is drawn.
void DepthOfFieldRenderer::DrawCutOut3D(ShaderManager& shaders, std::int32_t width, std::int32_t height,
                                        const TriangleListPtr& list,
                                        const std::vector<ClipPlanePtr>& clipPlanes,
                                        const GlaroCameraPtr& camera, float scale, std::int32_t cutOutType) {
    const GlApi& gl = Gl();
    std::vector<float> positions;
    int count = 0;
    if (list && camera && camera->RenderCamera())
        count = EmitTriangles(list->geometry, *camera->RenderCamera(), scale, positions, false, 0.0f, 0.0f);
    gl.Viewport(0, 0, width, height);
    if (count <= 0)
        return;
    shaders.UseProgram(cutOut3DProgram_);
    SetCutOut3DMatrices(fragmentUniformBudget_, cutOut3DUniforms_, camera, clipPlanes, cutOutType);
    DrawClientVertices(PositionLayout(3), positions.data(), count, GL_TRIANGLES);
    shaders.Unbind();
}

// Needs a camera and the cut-out program in use. The eye matrix uploaded here is the one that
// takes the planes to eye space, so planes and ecPos can be compared.
void DepthOfFieldRenderer::SetCutOut3DMatrices(std::int32_t budget, const CutOut3DUniforms& record,
                                               const GlaroCameraPtr& camera,
                                               const std::vector<ClipPlanePtr>& clipPlanes,
                                               std::int32_t cutOutType) const {
    const GlApi& gl = Gl();
    const KtMatrix44_32f clip = camera->ClipMatrix().Transposed();
    gl.UniformMatrix4fv(record.clipMatrix, 1, GL_FALSE, clip.Data());
    const KtMatrix44_32f eye = camera->EyeMatrixView().Transposed();
    gl.UniformMatrix4fv(record.eyeMatrix, 1, GL_FALSE, eye.Data());
    SetCutOut3DClipPlanes(budget, record, camera, clipPlanes, cutOutType);
}

// Packs the planes into the shader's arrays. Null planes take no slot, so the uploaded count is
// the number written and not clipPlanes.size(). Planes beyond the capacity are left out: with a
// budget of 1024 the first 60 are used.
void DepthOfFieldRenderer::SetCutOut3DClipPlanes(std::int32_t budget, const CutOut3DUniforms& record,
                                                 const GlaroCameraPtr& camera,
                                                 const std::vector<ClipPlanePtr>& clipPlanes,
                                                 std::int32_t cutOutType) const {
    const GlApi& gl = Gl();
    // A small budget can make ClipArraySize negative, and the cast to an unsigned type would turn
    // that into a huge capacity, so it is raised to 0 first.
    const std::size_t capacity = std::size_t(std::max(ClipArraySize(budget), 0));
    const KtMatrix44_32f& eye = camera->EyeMatrixView();
    std::vector<float> normals;
    std::vector<float> centroids;
    normals.reserve(capacity * 3);
    centroids.reserve(capacity * 3);
    std::int32_t written = 0;
    for (const ClipPlanePtr& plane : clipPlanes) {
        if (std::size_t(written) >= capacity)
            break;
        if (!plane)
            continue;
        const KtPoint3_32f centroid = kcore::matl::TransformPoint3(eye, plane->centroid);
        KtVector3_32f normal = plane->normal;
        // The normal is turned in place as a direction, while the centroid above is moved as a
        // point.
        TransformDirection(eye, normal);
        // A normal close to zero is left as it is, because scaling it would divide by almost 0. An
        // all-zero normal gives a dot product of 0 and so excludes nothing.
        if (std::fabs(normal.x) > 0.00001f || std::fabs(normal.y) > 0.00001f ||
            std::fabs(normal.z) > 0.00001f)
            normal = normal * (1.0f / normal.Length());
        normals.insert(normals.end(), {normal.x, normal.y, normal.z});
        centroids.insert(centroids.end(), {centroid.x, centroid.y, centroid.z});
        ++written;
    }
    // Without planes the arrays keep their old contents, which the shader skips. The count below
    // is uploaded in any case, or the planes of an earlier draw would still apply.
    if (written > 0) {
        gl.Uniform3fv(record.clipPlaneNormal, written, normals.data());
        gl.Uniform3fv(record.clipPlaneCentroid, written, centroids.data());
    }
    gl.Uniform1i(record.numOfClipPlanes, written);
    gl.Uniform1i(record.cutOutType, cutOutType);
}

// The 2D cut-out of text pictures (the text material's spatial draw).
using namespace kcore::gl;
using kcore::matl::TransformPoint3;

// Uploads the clip lines as points taken through the camera's clip-eye matrix, to be compared with
// the shader's position after its division by w. The direction from start to end decides which
// side is kept. projection is passed without a transpose, so it has to be column-major. Without a
// camera the count is 0 and the shader discards each fragment, which leaves the picture whole.
void DepthOfFieldRenderer::SetCutOut2DUniforms(std::int32_t budget, const CutOut2DUniforms& record,
                                               const float projection[16], const GlaroCameraPtr& camera,
                                               const std::vector<ClipPlanePtr>& clipPlanes) const {
    const GlApi& gl = Gl();
    gl.UniformMatrix4fv(record.clipEyeMatrix, 1, GL_FALSE, projection);
    const std::int32_t capacity = std::max(ClipArraySize(budget), 0);
    std::vector<float> starts(std::size_t(capacity) * 2, 0.0f);
    std::vector<float> ends(std::size_t(capacity) * 2, 0.0f);
    std::int32_t k = 0;
    if (camera) {
        const kcore::matl::KtMatrix44_32f& clipEye = camera->ClipEyeMatrix();
        for (const ClipPlanePtr& plane : clipPlanes) {
            if (k >= capacity)
                break;
            if (!plane)
                continue;
            const auto start = TransformPoint3(clipEye, plane->start);
            const auto end = TransformPoint3(clipEye, plane->end);
            // Two floats per line: k = 2, the third line, fills indices 4 and 5.
            starts[std::size_t(k) * 2] = start.x;
            starts[std::size_t(k) * 2 + 1] = start.y;
            ends[std::size_t(k) * 2] = end.x;
            ends[std::size_t(k) * 2 + 1] = end.y;
            ++k;
        }
    }
    if (k > 0) {
        gl.Uniform2fv(record.clipLinesStart, k, starts.data());
        gl.Uniform2fv(record.clipLinesEnd, k, ends.data());
    }
    gl.Uniform1i(record.numOfClipLines, k);
}

// Covers the target's requested size with one quad and clears what lies outside the clip lines.
// target supplies only sizes here, so it has to be bound for drawing already.
void DepthOfFieldRenderer::DrawCutOut2D(ShaderManager& shaders, const CanvasPtr& target,
                                        const GlaroCameraPtr& camera,
                                        const std::vector<ClipPlanePtr>& clipPlanes) {
    if (!target || !cutOut2DProgram_)
        return;
    const std::int32_t w = target->RequestedWidth();
    const std::int32_t h = target->RequestedHeight();
    float projection[16];
    SetOrthographicViewport(std::uint32_t(std::max(w, 0)), std::uint32_t(std::max(h, 0)),
                            std::int32_t(target->RenderedWidth()), std::int32_t(target->RenderedHeight()),
                            1.0f, projection);
    shaders.UseProgram(cutOut2DProgram_);
    SetCutOut2DUniforms(fragmentUniformBudget_, cutOut2DUniforms_, projection, camera, clipPlanes);
    const float W = float(w), H = float(h);
    // Strip order, not outline order: (0, 0), (W, 0), (0, H), (W, H) gives two triangles that
    // together cover the rectangle.
    const float quad[8] = {0, 0, W, 0, 0, H, W, H};
    DrawClientVertices(PositionLayout(2), quad, 4, GL_TRIANGLE_STRIP);
    shaders.ReleaseProgram();
}

} // namespace oxel::glaro::lib
