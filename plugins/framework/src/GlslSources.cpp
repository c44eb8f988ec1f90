#include <framework/GlslSources.h>

#include <cctype>
#include <initializer_list>

namespace oxel::framework {

namespace {

const std::string kStandardVertex = "in vec4 in_Position;\n"
                                    "in vec2 in_TexCoord;\n"
                                    "uniform mat4 clipMatrix;\n"
                                    "uniform mat4 eyeMatrix;\n"
                                    "varying vec2 ex_TexCoord;\n"
                                    "void main()\n"
                                    "{\n"
                                    "\tgl_Position = clipMatrix * eyeMatrix * in_Position;\n"
                                    "\tex_TexCoord = in_TexCoord;\n"
                                    "}\n";

const std::string kTwoCoordVertex = "in vec4 in_Position;\n"
                                    "in vec2 in_TexCoord0;\n"
                                    "in vec2 in_TexCoord1;\n"
                                    "uniform mat4 clipMatrix;\n"
                                    "uniform mat4 eyeMatrix;\n"
                                    "varying vec2 ex_TexCoord0;\n"
                                    "varying vec2 ex_TexCoord1;\n"
                                    "void main()\n"
                                    "{\n"
                                    "\tgl_Position = clipMatrix * eyeMatrix * in_Position;\n"
                                    "\tex_TexCoord0 = in_TexCoord0;\n"
                                    "\tex_TexCoord1 = in_TexCoord1;\n"
                                    "}\n";

const std::string kCopyFragment = "uniform sampler2D textureMap;\n"
                                  "varying vec2 ex_TexCoord;\n"
                                  "void main()\n"
                                  "{\n"
                                  "\tgl_FragColor = texture2D(textureMap, ex_TexCoord);\n"
                                  "}\n";

// The layer's corner is placed by its own matrix, brought into the effect layer's frame by the
// inverse of that layer's, shifted by the difference of their origins, and then slid along the line
// to the camera onto the effect layer's plane (z = 0), so that perspective is kept.
const std::string kLayerAlignmentVertex =
    "in vec4 in_Position;\n"
    "in vec2 in_TexCoord;\n"
    "uniform mat4 clipMatrix;\n"
    "uniform mat4 eyeMatrix;\n"
    "uniform mat4 invMatrix;\n"
    "uniform vec3 assetShift;\n"
    "uniform vec3 cameraPosition;\n"
    "varying vec2 ex_TexCoord;\n"
    "void main()\n"
    "{\n"
    "\tvec4 p = vec4(in_Position.x, in_Position.y, 0.0, in_Position.w);\n"
    "\tp = eyeMatrix * p;\n"
    "\tp = invMatrix * p;\n"
    "\tp.z += in_Position.z;\n"
    "\tp.xyz += assetShift;\n"
    "\tif (cameraPosition != vec3(0.0, 0.0, 0.0))\n"
    "\t{\n"
    "\t\tvec3 d = cameraPosition - p.xyz;\n"
    "\t\tfloat m = 0.0;\n"
    "\t\tif (d.z != 0.0)\n"
    "\t\t\tm = -p.z / d.z;\n"
    "\t\tif (m >= 1.0)\n"
    "\t\t\tm = -m;\n"
    "\t\tp.xyz += d * m;\n"
    "\t}\n"
    "\tgl_Position = clipMatrix * p;\n"
    "\tex_TexCoord = in_TexCoord;\n"
    "}\n";

// One channel c of a per-channel mode: X.c = condition ? first : second.
std::string PerChannel(const std::string& condition, const std::string& first, const std::string& second) {
    std::string text = "\t\tvec3 X;\n";
    for (const char* c : {"r", "g", "b"}) {
        auto fill = [&](std::string pattern) {
            for (std::size_t at = pattern.find('@'); at != std::string::npos; at = pattern.find('@'))
                pattern.replace(at, 1, c);
            return pattern;
        };
        text += "\t\tif (" + fill(condition) + ")\n\t\t\tX." + c + " = " + fill(first) +
                ";\n\t\telse\n\t\t\tX." + c + " = " + fill(second) + ";\n";
    }
    return text;
}

std::string ModeColour(const std::string& expression) {
    return "\t\tvec3 X = " + expression + ";\n";
}

// The mode colour weighted by the blend alpha, over the base.
const std::string kOverBase = "\t\toutputColor = vec4(X * blendC.a, blendC.a) + baseC * (1.0 - blendC.a);\n";

std::string AssembleBlendBlock() {
    const std::string bodies[14] = {
        "\t\toutputColor = blendC + baseC * (1.0 - blendC.a);\n",
        "\t\toutputColor = vec4(blendC.rgb + baseC.rgb, blendC.a + baseC.a * (1.0 - blendC.a));\n",
        ModeColour("max(blendRGB, baseRGB)") + kOverBase,
        ModeColour("white - (white - baseRGB) * (white - blendRGB)") + kOverBase,
        PerChannel("blendRGB.@ == 1.0", "blendRGB.@", "clamp(baseRGB.@ / (1.0 - blendRGB.@), 0.0, 1.0)") +
            kOverBase,
        PerChannel("baseRGB.@ < 0.5", "2.0 * baseRGB.@ * blendRGB.@",
                   "1.0 - 2.0 * (1.0 - blendRGB.@) * (1.0 - baseRGB.@)") +
            kOverBase,
        PerChannel("blendRGB.@ < 0.5",
                   "2.0 * baseRGB.@ * blendRGB.@ + baseRGB.@ * baseRGB.@ * (1.0 - 2.0 * blendRGB.@)",
                   "sqrt(baseRGB.@) * (2.0 * blendRGB.@ - 1.0) + 2.0 * baseRGB.@ * (1.0 - blendRGB.@)") +
            kOverBase,
        PerChannel("blendRGB.@ < 0.5", "2.0 * baseRGB.@ * blendRGB.@",
                   "1.0 - 2.0 * (1.0 - blendRGB.@) * (1.0 - baseRGB.@)") +
            kOverBase,
        ModeColour("blendRGB * baseRGB") + kOverBase,
        ModeColour("min(blendRGB, baseRGB)") + kOverBase,
        PerChannel("blendRGB.@ == 0.0", "blendRGB.@",
                   "clamp(1.0 - (1.0 - baseRGB.@) / blendRGB.@, 0.0, 1.0)") +
            kOverBase,
        ModeColour("baseRGB - blendRGB") + kOverBase,
        ModeColour("abs(baseRGB - blendRGB)") + kOverBase,
        ModeColour("blendRGB + baseRGB - 2.0 * blendRGB * baseRGB") + kOverBase,
    };
    std::string text = "{\n"
                       "\tvec4 baseC = inputBaseColor;\n"
                       "\tvec3 baseRGB = inputBaseColorRGB;\n"
                       "\tvec4 blendC = inputBlendColor;\n"
                       "\tvec3 blendRGB = inputBlendColorRGB;\n"
                       "\tvec3 white = vec3(1.0, 1.0, 1.0);\n"
                       "\toutputColor = blendC;\n"
                       "\tif (blendType == 1)\n"
                       "\t{\n";
    for (int mode = 1; mode <= 14; ++mode) {
        text += bodies[mode - 1];
        if (mode < 14)
            text += "\t}\n\telse if (blendType == " + std::to_string(mode + 1) + ")\n\t{\n";
    }
    text += "\t}\n}\n";
    return text;
}

const std::string kBlendBlock = AssembleBlendBlock();

} // namespace

const std::string& StandardVertexSource() {
    return kStandardVertex;
}

const std::string& TwoCoordVertexSource() {
    return kTwoCoordVertex;
}

const std::string& CopyFragmentSource() {
    return kCopyFragment;
}

const std::string& LayerAlignmentVertexSource() {
    return kLayerAlignmentVertex;
}

const std::string& BlendFunctionSource() {
    return kBlendBlock;
}

namespace {

// The text with each of the names, where it stands as a whole name, under STAGE_.
std::string UnderStageNames(std::string text, std::initializer_list<const char*> names) {
    const auto identifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (const char* name : names) {
        const std::string from = name;
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
            const bool starts = at == 0 || !identifier(text[at - 1]);
            const bool ends = at + from.size() >= text.size() || !identifier(text[at + from.size()]);
            if (starts && ends) {
                text.insert(at, "STAGE_");
                at += 6;
            }
        }
    }
    return text;
}

} // namespace

const std::string& StageRGBToHSLSource() {
    static const std::string text = UnderStageNames(kcore::glsl::RGBToHSLSource, {"RGBToHSL"});
    return text;
}

const std::string& StageHSLToRGBSource() {
    static const std::string text =
        UnderStageNames(kcore::glsl::HSLToRGBSource, {"HueToRGBComp", "HSLToRGB"});
    return text;
}

} // namespace oxel::framework
