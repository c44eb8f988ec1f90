#include <glaro/gl/GlApi.h>
#include <glaro/lib/MotionBlurRenderer.h>
#include <glaro/lib/ShaderManager.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace oxel::glaro::lib {

using namespace kcore::gl;

std::int32_t MotionBlurRenderer::PassCount(float largestVelocity) {
    const float passes = std::ceil(largestVelocity / SamplesPerPass);
    if (!(passes >= 1.0f))
        return 1;
    return passes >= 10.0f ? 10 : static_cast<std::int32_t>(passes);
}

const std::string& MotionBlurRenderer::VelocityVertexSource() {
    static const std::string text = "in vec4 in_Position;\n"
                                    "in vec2 in_TexCoord;\n"
                                    "in vec4 in_Color;\n"
                                    "varying vec2 ex_TexCoord;\n"
                                    "varying vec4 ex_Color;\n"
                                    "varying vec4 ecPos;\n"
                                    "uniform mat4 clipMatrix;\n"
                                    "void main()\n{\n"
                                    "\tex_TexCoord = in_TexCoord;\n"
                                    "\tex_Color = in_Color;\n"
                                    "\tecPos = in_Position;\n"
                                    "\tgl_Position = clipMatrix * in_Position;\n"
                                    "}\n";
    return text;
}

const std::string& MotionBlurRenderer::VelocityFragmentSource() {
    static const std::string text =
        "varying vec2 ex_TexCoord;\n"
        "varying vec4 ex_Color;\n"
        "varying vec4 ecPos;\n"
        "uniform mat4 clipMatrix;\n"
        "uniform sampler2D textureMap;\n"
        "uniform int useTexture;\n"
        "uniform float maxVelocityVectorLength;\n"
        "uniform vec2 viewportDims;\n"
        "vec4 Window(vec4 p)\n{\n"
        "\tvec4 q = clipMatrix * p;\n"
        "\tq /= q.w;\n"
        "\treturn (q + vec4(1.0, 1.0, 1.0, 0.0)) * vec4(viewportDims.x * 0.5, viewportDims.y * 0.5, 0.5, "
        "1.0);\n"
        "}\n"
        "void main()\n{\n"
        "\tvec3 v = (ex_Color.rgb * 2.0 - vec3(1.0)) * ex_Color.a * maxVelocityVectorLength;\n"
        "\tvec2 s = Window(ecPos + vec4(v, 0.0)).xy - Window(ecPos).xy;\n"
        "\tfloat len = clamp(length(s), 0.0, maxVelocityVectorLength);\n"
        // A still pixel has no direction; it gets the neutral one rather than an undefined one.
        "\tvec2 direction = len > 0.0 ? normalize(s) : vec2(0.0);\n"
        "\tfloat alpha = useTexture == 1 ? texture2D(textureMap, ex_TexCoord).a : 1.0;\n"
        "\tgl_FragColor = vec4((direction + vec2(1.0)) * 0.5, len / maxVelocityVectorLength, alpha);\n"
        "}\n";
    return text;
}

const std::string& MotionBlurRenderer::BlurVertexSource() {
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

const std::string& MotionBlurRenderer::BlurFragmentSource() {
    static const std::string text =
        "varying vec2 ex_TexCoord;\n"
        "uniform sampler2D textureMap;\n"
        "uniform sampler2D velocityMap;\n"
        "uniform vec4 textureBounds;\n"
        "uniform vec4 velocityBounds;\n"
        "uniform vec2 textureMapDim;\n"
        "uniform vec2 velocityMapDim;\n"
        "uniform vec2 textureMapTopRight;\n"
        "uniform vec2 velocityMapTopRight;\n"
        "uniform float maxVelocityVectorLength;\n"
        "uniform float maxNumOfSamplesPerPass;\n"
        "uniform float passIndex;\n"
        "uniform float useAverageVelocity;\n"
        "vec4 Tap(vec2 p)\n{\n"
        "\treturn texture2D(textureMap, clamp(p, textureBounds.xy + textureMapDim, textureBounds.zw - "
        "textureMapDim));\n"
        "}\n"
        "void main()\n{\n"
        "\tvec4 vel = texture2D(velocityMap, ex_TexCoord * velocityMapTopRight);\n"
        "\tvec2 direction = vel.rg * 2.0 - vec2(1.0);\n"
        "\tfloat L = vel.b * maxVelocityVectorLength * 0.5;\n"
        "\tbool average = useAverageVelocity >= 1.0;\n"
        "\tif (average) {\n"
        "\t\tvec2 directions = vec2(0.0);\n"
        "\t\tfloat lengths = 0.0;\n"
        "\t\tfloat counted = 0.0;\n"
        "\t\tfor (float i = -1.0; i <= 1.0; i += 0.8) {\n"
        "\t\t\tfor (float j = -1.0; j <= 1.0; j += 0.6) {\n"
        "\t\t\t\tvec2 c = ex_TexCoord * velocityMapTopRight + vec2(i, j) * velocityMapDim;\n"
        "\t\t\t\tif (c.x >= velocityBounds.x && c.x <= velocityBounds.z && c.y >= velocityBounds.y && c.y <= "
        "velocityBounds.w) {\n"
        "\t\t\t\t\tvec4 n = texture2D(velocityMap, c);\n"
        "\t\t\t\t\tif (n.b > 0.0 && n.a > 0.0) {\n"
        "\t\t\t\t\t\tdirections += n.rg * 2.0 - vec2(1.0);\n"
        "\t\t\t\t\t\tlengths += n.b * maxVelocityVectorLength * 0.5;\n"
        "\t\t\t\t\t\tcounted += 1.0;\n"
        "\t\t\t\t\t}\n"
        "\t\t\t\t}\n"
        "\t\t\t}\n"
        "\t\t}\n"
        "\t\tif (counted > 0.0) {\n"
        "\t\t\tdirection = directions / counted;\n"
        "\t\t\tL = lengths / counted;\n"
        "\t\t}\n"
        "\t}\n"
        "\tfloat start = clamp(-L + maxNumOfSamplesPerPass * passIndex, -L, L);\n"
        "\tfloat end = clamp(-L + maxNumOfSamplesPerPass * (passIndex + 1.0), -L, L);\n"
        "\tif ((start >= end && L > 0.0) || (passIndex > 0.0 && L <= 0.0))\n"
        "\t\tdiscard;\n"
        "\tvec4 sum = vec4(0.0);\n"
        "\tfloat count = 0.0;\n"
        "\tvec2 o = direction * start;\n"
        "\tfor (float i = start; i < end; i += 1.0) {\n"
        "\t\tvec2 p = clamp(ex_TexCoord * textureMapTopRight + o * textureMapDim, textureBounds.xy + "
        "textureMapDim, "
        "textureBounds.zw - textureMapDim);\n"
        "\t\tif (average) {\n"
        "\t\t\tvec4 mean = vec4(0.0);\n"
        "\t\t\tfor (float k = -1.0; k <= 1.0; k += 0.8)\n"
        "\t\t\t\tfor (float m = -1.0; m <= 1.0; m += 0.6)\n"
        "\t\t\t\t\tmean += Tap(p + vec2(k, m) * textureMapDim);\n"
        "\t\t\tsum += mean / 12.0;\n"
        "\t\t} else {\n"
        "\t\t\tsum += texture2D(textureMap, p);\n"
        "\t\t}\n"
        "\t\tcount += 1.0;\n"
        "\t\to += direction;\n"
        "\t}\n"
        "\tvec4 colour = count > 0.0 ? (sum / count) * ((end - start) / (2.0 * L)) : vec4(0.0);\n"
        "\tif (L <= 0.0)\n"
        "\t\tcolour = texture2D(textureMap, ex_TexCoord * textureMapTopRight);\n"
        "\tgl_FragColor = colour;\n"
        "}\n";
    return text;
}

MotionBlurRenderer::MotionBlurRenderer() {
    const bool log = LogShaders;
    const GlApi& gl = Gl();

    if (log)
        std::cout << " MotionBlurRenderer-VelocityTerm Log " << std::endl;
    auto velocity = std::make_shared<KtShaderProgram>(VelocityVertexSource(), VelocityFragmentSource(), log);
    velocity->BindAttribLocation(0, "in_Position");
    velocity->BindAttribLocation(8, "in_TexCoord");
    velocity->BindAttribLocation(3, "in_Color");
    velocity->Link(log);
    velocity->Use();
    velocityUniforms_.clipMatrix = velocity->GetUniformLocation("clipMatrix");
    velocityUniforms_.maxVelocityVectorLength = velocity->GetUniformLocation("maxVelocityVectorLength");
    velocityUniforms_.textureMap = velocity->GetUniformLocation("textureMap");
    velocityUniforms_.useTexture = velocity->GetUniformLocation("useTexture");
    velocityUniforms_.viewportDims = velocity->GetUniformLocation("viewportDims");
    gl.UseProgram(0);
    velocityProgram_ = std::move(velocity);

    if (log)
        std::cout << " MotionBlurRenderer-MotionBlurPass Log " << std::endl;
    auto blur = std::make_shared<KtShaderProgram>(BlurVertexSource(), BlurFragmentSource(), log);
    blur->BindAttribLocation(0, "in_Position");
    blur->BindAttribLocation(8, "in_TexCoord");
    blur->Link(log);
    blur->Use();
    Uniforms& b = blurUniforms_;
    b.clipEyeMatrix = blur->GetUniformLocation("clipEyeMatrix");
    b.textureMap = blur->GetUniformLocation("textureMap");
    b.velocityMap = blur->GetUniformLocation("velocityMap");
    b.maxVelocityVectorLength = blur->GetUniformLocation("maxVelocityVectorLength");
    b.textureBounds = blur->GetUniformLocation("textureBounds");
    b.velocityBounds = blur->GetUniformLocation("velocityBounds");
    b.textureMapDim = blur->GetUniformLocation("textureMapDim");
    b.velocityMapDim = blur->GetUniformLocation("velocityMapDim");
    b.textureMapTopRight = blur->GetUniformLocation("textureMapTopRight");
    b.velocityMapTopRight = blur->GetUniformLocation("velocityMapTopRight");
    b.maxNumOfSamplesPerPass = blur->GetUniformLocation("maxNumOfSamplesPerPass");
    b.passIndex = blur->GetUniformLocation("passIndex");
    b.useAverageVelocity = blur->GetUniformLocation("useAverageVelocity");
    gl.UseProgram(0);
    blurProgram_ = std::move(blur);

    if (log)
        std::cout << " End MotionBlurRenderer Logs " << std::endl;
    gl.Flush();
}

} // namespace oxel::glaro::lib
