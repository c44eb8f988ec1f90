/*
 * Holds the GLSL text of the depth-of-field programs and builds them when a DepthOfFieldRenderer
 * is constructed. A blur term is drawn per pixel from a thin-lens formula, as a 0 to 1 share of
 * maxCoC; the spreading program widens it, and the gathering programs turn it back into a radius
 * and average colour over it, one axis per draw. Radii too wide for one draw are split into
 * sub-passes that share one window text. Both constructors set the uniform budget before Build,
 * which sizes the clip arrays of the cut-out programs from it.
 */
#include <glaro/gl/GlApi.h>
#include <glaro/lib/DepthOfFieldRenderer.h>
#include <glaro/lib/ShaderManager.h>

#include <algorithm>
#include <iostream>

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

// Attribute slots take effect at link time, so they are bound between the compile and Link. The
// program comes back still in use; Build unbinds it after reading the uniform locations. texCoords
// is false for the cut-out programs, whose vertex shaders declare no in_TexCoord.
KtShaderProgramPtr BuildProgram(const char* heading, const std::string& vertex, const std::string& fragment,
                                bool texCoords) {
    const bool log = LogShaders;
    if (log)
        std::cout << heading << std::endl;
    auto program = std::make_shared<KtShaderProgram>(vertex, fragment, log);
    // Slots 0 and 8 are a contract with the vertex layouts of the draws; changing a number here
    // alone would leave the shader input without its data.
    program->BindAttribLocation(0, "in_Position");
    if (texCoords)
        program->BindAttribLocation(8, "in_TexCoord");
    program->Link(log);
    program->Use();
    return program;
}

} // namespace

// Passes the eye-space position on next to the clip-space one, because the fragment stage needs
// the depth before projection. The matrices multiply column vectors, so they have to be uploaded
// column-major.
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

// Turns eye depth into a thin-lens blur circle. With focalLength 50 and focusDistance 100, Zfocus
// is 1 / (0.02 - 0.01) + 100 = 200; at z = 250 and lensDiameter 25 the circle is 25 x 50 x 50 /
// (200 x 200) = 1.5625. Scaled by mmToPixelScale x blurAmount = 8 it is 12.5, so with maxCoC 25
// red holds 0.5. At z = Zfocus red is 0, and a zero denominator gives 0 instead of a division.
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

// Texture coordinates stay in the quad's own 0 to 1 range. The fragment shaders multiply them by a
// map's TopRight, so one quad can address several textures whose used parts differ in size.
const std::string& DepthOfFieldRenderer::PassVertexSource() {
    static const std::string text = "in vec4 in_Position;\n"
                                    "in vec2 in_TexCoord;\n"
                                    "varying vec2 ex_TexCoord;\n"
                                    "uniform mat4 clipEyeMatrix;\n"
                                    "void main()\n{\n"
                                    "\tex_TexCoord = in_TexCoord;\n"
                                    "\tgl_Position = clipEyeMatrix * in_Position;\n"
                                    "}\n";
    return text;
}

// Averages colour along one axis over -r .. r, where r is half of maxCoC times the mean of up to
// 25 blur-map points, 5 x 5 at half-step spacing. Taps are a quarter step apart and weighted by
// the blur at their own place, so a pixel with blur 0 does not bleed into a blurred neighbour. Tap
// positions are held one step inside the bounds, which repeats the edge instead of reading beyond
// it.
const std::string& DepthOfFieldRenderer::BlurFragmentSource() {
    // Each sub-pass scales its average by its share of the width, so the shares add up to 1 under
    // additive blending. With 25 steps per sub-pass and r = 20, sub-pass 0 covers -20 .. 5 with
    // share 25 / 40 = 0.625, sub-pass 1 covers 5 .. 20 with share 0.375, and a third would start
    // and end at 20 and be discarded. With r = 0 no tap runs and the centre colour is written
    // unchanged.
    static const std::string text =
        std::string(
            "varying vec2 ex_TexCoord;\n"
            "uniform sampler2D colorMap;\n"
            "uniform sampler2D blurMap;\n"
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
            "\tfloat r = inside > 0.0 ? sum / inside * maxCoC * 0.5\n"
            "\t                       : texture2D(blurMap, ex_TexCoord * blurTopRight).r * maxCoC * 0.5;\n") +
        WindowText +
        "\tvec4 colour = vec4(0.0);\n"
        "\tfloat total = 0.0;\n"
        "\tfor (float i = start; i < end; i += 0.25) {\n"
        "\t\tvec2 cc = clamp(ex_TexCoord * colorTopRight + i * axis * colorMapDim, textureBounds.xy + "
        "colorMapDim, textureBounds.zw - colorMapDim);\n"
        "\t\tvec2 bc = clamp(ex_TexCoord * blurTopRight + i * axis * blurMapDim, blurMapBounds.xy + "
        "blurMapDim, "
        "blurMapBounds.zw - blurMapDim);\n"
        "\t\tfloat w = texture2D(blurMap, bc).r;\n"
        "\t\tcolour += texture2D(colorMap, cc) * w;\n"
        "\t\ttotal += w;\n"
        "\t}\n"
        "\tif (total > 0.0)\n"
        "\t\tgl_FragColor = colour / total * ((end - start) / (2.0 * r));\n"
        "\telse\n"
        "\t\tgl_FragColor = texture2D(colorMap, ex_TexCoord * colorTopRight);\n"
        "}\n";
    return text;
}

// Blurs a layer together with an earlier picture. A tap takes the earlier picture where that has
// alpha and a depth smaller by more than 0.0000001, a margin that gives ties to the layer. Such a
// tap gets 1 - |i| / r on top of its blur weight, so it counts even where the blur term is 0: with
// r = 10, i = 5 and w = 0.5 it weighs 1.0.
const std::string& DepthOfFieldRenderer::DepthBlurFragmentSource() {
    // The radius is held at 0.01 or more, which keeps the divisions by r defined. At r = 0.01 the
    // loop takes the single tap i = -0.01; if that weighs 0, total is 0 and the centre colour is
    // written, by sub-pass 0 alone, since later windows start and end at 0.01.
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
            "vec2 Inside(vec2 topRight, vec2 dim, vec4 bounds, vec2 offset)\n{\n"
            "\treturn clamp(ex_TexCoord * topRight + offset * dim, bounds.xy + dim, bounds.zw - dim);\n"
            "}\n"
            "void main()\n{\n"
            "\tfloat r = clamp(texture2D(blurMap, ex_TexCoord * blurTopRight).r * maxCoC * 0.5, 0.01, "
            "maxCoC);\n") +
        WindowText +
        "\tvec4 colour = vec4(0.0);\n"
        "\tfloat total = 0.0;\n"
        "\tfor (float i = start; i < end; i += 0.5) {\n"
        "\t\tvec2 offset = i * axis;\n"
        "\t\tvec4 tap = texture2D(colorMap, Inside(colorTopRight, colorMapDim, textureBounds, offset));\n"
        "\t\tvec4 prevTap = texture2D(prevColorMap, Inside(prevColorTopRight, prevColorMapDim, "
        "prevColorMapBounds, offset));\n"
        "\t\tfloat w = texture2D(blurMap, Inside(blurTopRight, blurMapDim, blurMapBounds, offset)).r;\n"
        "\t\tfloat prevDepth = texture2D(prevDepthMap, Inside(prevDepthMapTopRight, prevDepthMapDim, "
        "prevDepthMapBounds, offset)).r;\n"
        "\t\tfloat depth = texture2D(depthMap, Inside(depthMapTopRight, depthMapDim, depthMapBounds, "
        "offset)).r;\n"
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
        "\t\tgl_FragColor = texture2D(colorMap, ex_TexCoord * colorTopRight);\n"
        "}\n";
    return text;
}

// Replaces each blur term by the largest one within maxCoC / 2 steps along one axis, so a strong
// blur also reaches the weaker pixels around it. The whole winning texel is kept, not red alone. A
// sub-pass knows only the centre and its own window, so the results have to be combined by
// maximum, not added.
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
                                    "\tvec4 result = texture2D(colorMap, ex_TexCoord * colorTopRight);\n"
                                    "\tfor (float i = start; i < end; i += 0.5) {\n"
                                    "\t\tvec2 c = ex_TexCoord * colorTopRight + i * axis * colorMapDim;\n"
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

// Erases by writing transparent black and keeps a pixel by discarding the fragment. Inside means
// on or in front of each plane: with normal (0, 0, 1) and centroid z = -5, a point at z = -4 gives
// 1 and is inside, one at -6 gives -1 and is not. cutOutType 0 erases the outside, type 1 the
// inside. Without planes each point counts as inside, so type 0 erases nothing and type 1 the
// whole drawn area.
std::string DepthOfFieldRenderer::CutOut3DFragmentSource(std::int32_t arraySize) {
    // The array length is compiled in, so the uploader has to cap its planes by the same
    // ClipArraySize result. The test i < numOfClipPlanes comes first, so slots that were not
    // uploaded have no effect.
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

// Keeps what lies on the inner side of each line and writes transparent black elsewhere. d is the
// line equation from s to e: for s = (0, 0) and e = (1, 0) it comes to y, so the half above is cut
// and the half below kept. A point on the line has d = 0 and is cut, unlike in the 3D test. A line
// of zero length gives 0 everywhere and cuts the whole picture; without lines nothing is written.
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

// Counts the clip entries that fit the budget at 6 components each, a vec3 normal and a vec3
// centroid, with 10 components and one entry held back. A budget of 100 gives 90 / 6 - 1 = 14;
// 1024 gives 168, capped to 60. An array of at least one entry needs a budget of 22.
std::int32_t DepthOfFieldRenderer::ClipArraySize(std::int32_t budget) {
    return std::min((budget - 10) / 6 - 1, 60);
}

// Needs a current GL context, both for the query and for compiling. The budget has to be stored
// before Build, which reads it for the cut-out array sizes.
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

// The programs go through the same order: link, read the locations, unbind, move the pointer into
// its member. The move leaves the local pointer null, so the locations have to be read before it,
// and a uniform record is valid only with the program it was read from.
void DepthOfFieldRenderer::Build() {
    // Width of one sub-pass window in blur steps. At quarter steps a full window costs the colour
    // blur 100 taps.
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
    gl.UseProgram(0);
    blurProgram_ = std::move(blur);

    auto depthBlur = BuildProgram(" DepthOfFieldRenderer-DepthBlurPass Log ", PassVertexSource(),
                                  DepthBlurFragmentSource(), true);
    DepthBlurUniforms& d = depthBlurUniforms_;
    // Captures the local pointer by reference, so it can be called only until depthBlur is moved
    // into its member below.
    const auto at = [&depthBlur](const char* name) { return depthBlur->GetUniformLocation(name); };
    d.clipEyeMatrix = at("clipEyeMatrix");
    d.prevDepthMap = at("prevDepthMap");
    d.prevColorMap = at("prevColorMap");
    d.depthMap = at("depthMap");
    d.colorMap = at("colorMap");
    d.blurMap = at("blurMap");
    d.pass = at("pass");
    d.textureBounds = at("textureBounds");
    d.prevColorMapBounds = at("prevColorMapBounds");
    d.blurMapBounds = at("blurMapBounds");
    d.prevDepthMapBounds = at("prevDepthMapBounds");
    d.depthMapBounds = at("depthMapBounds");
    d.prevDepthMapDim = at("prevDepthMapDim");
    d.prevColorMapDim = at("prevColorMapDim");
    d.depthMapDim = at("depthMapDim");
    d.colorMapDim = at("colorMapDim");
    d.blurMapDim = at("blurMapDim");
    d.prevDepthMapTopRight = at("prevDepthMapTopRight");
    d.prevColorTopRight = at("prevColorTopRight");
    d.depthMapTopRight = at("depthMapTopRight");
    d.colorTopRight = at("colorTopRight");
    d.blurTopRight = at("blurTopRight");
    d.maxNumOfSamplesPerPass = at("maxNumOfSamplesPerPass");
    d.maxCoC = at("maxCoC");
    d.passIndex = at("passIndex");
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

    // One size for both cut-out programs. The 2D one stores two vec2 per line, 4 components, and
    // so stays within the 6 that ClipArraySize counts per entry.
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

    if (LogShaders)
        std::cout << " End DepthOfFieldRenderer shader Logs " << std::endl;
    gl.Flush();
}

} // namespace oxel::glaro::lib
