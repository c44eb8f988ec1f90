/*
 * Turns a run of pixel stages into the GLSL of one function, with a key to cache its program by
 * and the uploads that feed it. Source building and uniform upload derive each stage's prefix from
 * the same run name and stage index, so both need the same name and the same stage order. The key
 * holds texts and not uniform values, so runs that differ only in values share a program.
 */
#include <core/PixelStages.h>
#include <glaro/gl/GlApi.h>

#include <pluginapi/OxelPluginAPI.h>

#include <cctype>
#include <cstring>

namespace oxel::glaro::lib {

using kcore::gl::Gl;

namespace {

bool IdentifierChar(char c) {
    // The cast matters: isalnum is undefined for a negative char, which a non-ASCII byte can be.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string StagePrefixOf(const std::string& name, std::size_t index) {
    return name + "_s" + std::to_string(index) + "_";
}

// A variant index outside the list throws here; a negative one wraps to a huge size_t and throws
// too.
const std::string& VariantText(const StageOfRun& stage) {
    return stage.stage->variants.at(std::size_t(stage.values.variant));
}

} // namespace

std::string WithStagePrefix(const std::string& text, const std::string& prefix) {
    const std::string from = project::StagePrefix;
    std::string result;
    result.reserve(text.size() + 256);
    std::size_t at = 0;
    for (std::size_t found = text.find(from); found != std::string::npos;
         found = text.find(from, found + 1)) {
        // A match inside a longer name, as in MY_STAGE_x, stays as it is. Since at does not move,
        // the next append copies the skipped text.
        if (found > 0 && IdentifierChar(text[found - 1]))
            continue;
        result.append(text, at, found - at);
        result += prefix;
        at = found + from.size();
    }
    result.append(text, at, std::string::npos);
    return result;
}

std::string StageRunSource(const StageRun& run, const std::string& name, bool rounded) {
    // The 8-bit target of a separate pass clamps and keeps the nearest code value (a tie to the even
    // one), and the next pass reads code k as k times 1 / 255: so written, the run gives the separate
    // passes' picture bit for bit.
    std::string text = "vec4 " + name +
                       "_Rounded(vec4 colour)\n{\n"
                       "\treturn roundEven(clamp(colour, 0.0, 1.0) * 255.0) * (1.0 / 255.0);\n}\n";
    for (std::size_t i = 0; i < run.size(); ++i)
        text += WithStagePrefix(VariantText(run[i]), StagePrefixOf(name, i));
    text += "vec4 " + name + "(vec4 colour, vec2 position)\n{\n";
    for (std::size_t i = 0; i < run.size(); ++i) {
        // No rounding follows the last stage, whose colour goes to the caller as computed. For
        // example, 0.5 between stages becomes 127.5, then 128, and is passed on as 128 / 255.
        if (i > 0 && rounded)
            text += "\tcolour = " + name + "_Rounded(colour);\n";
        const bool position = run[i].stage->kind == OxelStageColourAtPosition;
        text +=
            "\tcolour = " + StagePrefixOf(name, i) + "Apply(colour" + (position ? ", position" : "") + ");\n";
    }
    text += "\treturn colour;\n}\n";
    return text;
}

std::string StageRunKey(const StageRun& run, bool rounded) {
    std::string key = rounded ? "8\n" : "f\n";
    for (const StageOfRun& stage : run) {
        // The kind belongs in the key because it decides whether Apply is called with the
        // position, which the text alone does not settle.
        key += std::to_string(stage.stage->kind) + "\n";
        key += VariantText(stage);
        // The terminator keeps one stage's text from running into the next one's.
        key += '\0';
    }
    return key;
}

bool RunReadsPosition(const StageRun& run) {
    for (const StageOfRun& stage : run)
        if (stage.stage->kind == OxelStageColourAtPosition)
            return true;
    return false;
}

void SetStageUniforms(const kcore::gl::KtShaderProgram& program, const StageOfRun& stage,
                      const std::string& prefix) {
    const auto& gl = Gl();
    const std::size_t prefixLength = std::strlen(project::StagePrefix);
    for (const project::StageUniform& u : stage.values.uniforms) {
        // The first characters are dropped by length, unchecked, so names must begin with the
        // stage prefix: with prefix run_s1_, STAGE_gain is looked up as run_s1_gain.
        const std::int32_t at = program.GetUniformLocation(prefix + u.name.substr(prefixLength));
        // GL answers -1 for a uniform the linker dropped as unused, which is no error here.
        if (at < 0)
            continue;
        const float* f = u.floats.data();
        switch (u.type) {
        case OxelUniformFloat:
            gl.Uniform1f(at, f[0]);
            break;
        case OxelUniformVec2:
            gl.Uniform2f(at, f[0], f[1]);
            break;
        case OxelUniformVec3:
            gl.Uniform3f(at, f[0], f[1], f[2]);
            break;
        case OxelUniformVec4:
            gl.Uniform4f(at, f[0], f[1], f[2], f[3]);
            break;
        case OxelUniformInt:
            gl.Uniform1i(at, u.integer);
            break;
        case OxelUniformMatrix4:
            gl.UniformMatrix4fv(at, 1, GL_FALSE, f);
            break;
        default:
            break;
        }
    }
}

void SetStageRunUniforms(const kcore::gl::KtShaderProgram& program, const StageRun& run,
                         const std::string& name) {
    for (std::size_t i = 0; i < run.size(); ++i)
        SetStageUniforms(program, run[i], StagePrefixOf(name, i));
}

} // namespace oxel::glaro::lib
