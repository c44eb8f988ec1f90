/*
 * Runs a module's shader text in one of two ways, as a pass drawn here or as a stage handed to the
 * host. For its own pass, StageRenderSetup builds a program for each variant and RenderStagePass
 * picks one by the variant chosen for that render. For the host, OfferPixelStage gives the texts
 * and GiveStageValues the values of one render. Both ways collect values through ValuesOf into a
 * StageUniforms, a plain record that is afterwards either uploaded to the program or passed to the
 * host's callback.
 */
#include <framework/EffectData.h>
#include <framework/GlslSources.h>
#include <framework/PixelStage.h>
#include <framework/Quads.h>
#include <framework/RenderTargets.h>
#include <framework/SinglePass.h>
#include <framework/Transitions.h>

#include <pluginapi/OxelStageVertex.h>

#include <cstring>
#include <utility>

namespace oxel::framework {

namespace {

const std::string kPositionVertex = OXEL_STAGE_VERTEX_SOURCE;
const std::string kMixVertex = OXEL_STAGE_MIX_VERTEX_SOURCE;

// Set-up and render both form the name here, so that variant 2 is built and looked up as "stage2".
std::string ProgramName(int variant) {
    return "stage" + std::to_string(variant);
}

bool IsTransition(const PixelStageDefinition& stage) {
    return stage.kind == OxelStageMix;
}

// The values of this render, checked against what the module offered.
std::int32_t ValuesOf(OxelHost* host, tagOxelAPI* api, const PixelStageDefinition& stage,
                      StageUniforms& uniforms) {
    // The kind picks the function as well as the record: the constructor that fills
    // transitionValues also fixes the kind to OxelStageMix.
    const std::int32_t answer = IsTransition(stage)
                                    ? stage.transitionValues(host, api, TransitionRecordOf(api), uniforms)
                                    : stage.effectValues(host, api, RenderRecordOf(api), uniforms);
    // The variant is an index into stage.variants: with two variants, 0 and 1 pass and 2 throws.
    // The check comes before the answer is returned, so it holds for a failing answer too.
    if (uniforms.Variant() < 0 || uniforms.Variant() >= int(stage.variants.size()))
        throw PluginException();
    return answer;
}

void Upload(EffectData& data, const StageUniforms& uniforms) {
    for (const StageUniforms::Value& v : uniforms.Values()) {
        const float* f = v.floats;
        switch (v.type) {
        case OxelUniformFloat:
            data.SetUniform1f(v.name, f[0]);
            break;
        case OxelUniformVec2:
            data.SetUniform2f(v.name, f[0], f[1]);
            break;
        case OxelUniformVec3:
            data.SetUniform3f(v.name, f[0], f[1], f[2]);
            break;
        case OxelUniformVec4:
            data.SetUniform4f(v.name, f[0], f[1], f[2], f[3]);
            break;
        case OxelUniformInt:
            data.SetUniform1i(v.name, v.integer);
            break;
        case OxelUniformMatrix4:
            data.SetUniformMatrix4(v.name, f);
            break;
        default:
            break;
        }
    }
}

} // namespace

PixelStageDefinition::PixelStageDefinition(std::int32_t kind_, const char* title_,
                                           std::vector<std::string> variants_, EffectStageValues values)
    : kind(kind_), title(title_), variants(std::move(variants_)), effectValues(values) {
    // The pointers lead into the strings held by the member, not the moved-from argument, so
    // variants must stay unchanged for as long as texts is read.
    for (const std::string& text : variants)
        texts.push_back(text.c_str());
}

PixelStageDefinition::PixelStageDefinition(const char* title_, std::vector<std::string> variants_,
                                           TransitionStageValues values)
    : kind(OxelStageMix), title(title_), variants(std::move(variants_)), transitionValues(values) {
    for (const std::string& text : variants)
        texts.push_back(text.c_str());
}

// Appends without looking for the name. A name set twice is kept twice, and since the values are
// sent in order, the later one is sent last.
StageUniforms::Value& StageUniforms::Add(const char* name, std::int32_t type) {
    Value& value = values_.emplace_back();
    value.name = name;
    value.type = type;
    return value;
}

void StageUniforms::SetUniform1f(const char* name, float x) {
    Add(name, OxelUniformFloat).floats[0] = x;
}

void StageUniforms::SetUniform2f(const char* name, float x, float y) {
    float* f = Add(name, OxelUniformVec2).floats;
    f[0] = x, f[1] = y;
}

void StageUniforms::SetUniform3f(const char* name, float x, float y, float z) {
    float* f = Add(name, OxelUniformVec3).floats;
    f[0] = x, f[1] = y, f[2] = z;
}

void StageUniforms::SetUniform4f(const char* name, float x, float y, float z, float w) {
    float* f = Add(name, OxelUniformVec4).floats;
    f[0] = x, f[1] = y, f[2] = z, f[3] = w;
}

void StageUniforms::SetUniform1i(const char* name, int value) {
    Add(name, OxelUniformInt).integer = value;
}

void StageUniforms::SetUniformMatrix4(const char* name, const float* matrix) {
    // Takes all 16 floats at once, so the caller's matrix may change or go away before the upload.
    std::memcpy(Add(name, OxelUniformMatrix4).floats, matrix, 16 * sizeof(float));
}

// The vertex source has to supply the varyings that StagePassFragmentSource declares for the same
// kind, such as ex_Position for OxelStageColourAtPosition.
const std::string& StagePassVertexSource(std::int32_t kind) {
    switch (kind) {
    case OxelStageColourAtPosition:
        return kPositionVertex;
    case OxelStageMix:
        return kMixVertex;
    default:
        return StandardVertexSource();
    }
}

// Places the variant's text between the declarations and a main that calls its STAGE_Apply, so the
// text can use the samplers and varyings above it. STAGE_Apply must match the kind: one colour by
// default, a colour and a position for OxelStageColourAtPosition, two colours and a position for
// OxelStageMix. A variant out of range throws from at().
std::string StagePassFragmentSource(const PixelStageDefinition& stage, int variant) {
    const std::string& text = stage.variants.at(std::size_t(variant));
    switch (stage.kind) {
    case OxelStageColourAtPosition:
        return "uniform sampler2D textureMap;\n"
               "varying vec2 ex_TexCoord;\n"
               "varying vec2 ex_Position;\n" +
               text +
               "void main()\n"
               "{\n"
               "\tgl_FragColor = STAGE_Apply(texture2D(textureMap, ex_TexCoord), ex_Position);\n"
               "}\n";
    case OxelStageMix:
        return "uniform sampler2D textureMapA;\n"
               "uniform sampler2D textureMapB;\n"
               "varying vec2 ex_TexCoord0;\n"
               "varying vec2 ex_TexCoord1;\n"
               "varying vec2 ex_Position;\n" +
               text +
               "void main()\n"
               "{\n"
               "\tgl_FragColor = STAGE_Apply(texture2D(textureMapA, ex_TexCoord0),\n"
               "\t                           texture2D(textureMapB, ex_TexCoord1), ex_Position);\n"
               "}\n";
    default:
        return "uniform sampler2D textureMap;\n"
               "varying vec2 ex_TexCoord;\n" +
               text +
               "void main()\n"
               "{\n"
               "\tgl_FragColor = STAGE_Apply(texture2D(textureMap, ex_TexCoord));\n"
               "}\n";
    }
}

std::int32_t StageRenderSetup(OxelHost* host, tagOxelAPI* api, const ModuleDefinition& module) {
    const PixelStageDefinition& stage = *module.stage;
    LogModuleTitle(api, stage.title);
    EffectData& data = DataOf(api);
    const bool verbose = api->loggingEnabled != 0;
    // The values function chooses the variant only at render time, so each one gets its program
    // here.
    for (int i = 0; i < int(stage.variants.size()); ++i) {
        const std::string vertex = StagePassVertexSource(stage.kind);
        const std::string fragment = StagePassFragmentSource(stage, i);
        if (IsTransition(stage))
            data.BuildTwoCoordProgram(vertex, fragment, verbose, ProgramName(i));
        else
            data.BuildProgram(vertex, fragment, verbose, ProgramName(i));
    }
    // The module's own set-up runs last, when the stage programs have been built, and its answer
    // becomes the result.
    return module.handlers.renderSetup ? module.handlers.renderSetup(host, api) : OxelNotifySuccess;
}

std::int32_t RenderStagePass(OxelHost* host, tagOxelAPI* api, const PixelStageDefinition& stage) {
    StageUniforms uniforms;
    ValuesOf(host, api, stage, uniforms);
    const std::string program = ProgramName(uniforms.Variant());
    if (!IsTransition(stage))
        return RenderPerPixelPass(api, program, [&](EffectData& data) { Upload(data, uniforms); });
    const tagOxelTransitionContext& record = TransitionRecordOf(api);
    EffectData& data = DataOf(api);
    // Uniforms belong to the program in use, so this comes before the matrices, the samplers and
    // Upload.
    data.UseProgramByName(program);
    data.SetUniformMatrix4("clipMatrix", record.clipMatrix);
    data.SetUniformMatrix4("eyeMatrix", record.eyeMatrix);
    // A sampler uniform holds a texture unit number, not a texture name.
    data.SetUniform1i("textureMapA", 0);
    data.SetUniform1i("textureMapB", 1);
    Upload(data, uniforms);
    DrawTransitionPair(record);
    data.StopUsingProgram();
    return OxelNotifySuccess;
}

std::int32_t OfferPixelStage(tagOxelAPI* api, const PixelStageDefinition& stage) {
    auto* offer = static_cast<tagOxelPixelStage*>(api->messageData);
    if (!offer || stage.variants.empty() || stage.variants.size() > std::size_t(OxelStageVariants))
        throw PluginException();
    // The texts live in the module's definition, which lives as long as the module.
    offer->kind = stage.kind;
    // The constructors add one text for each variant, so the range check above on variants covers
    // this count as well.
    offer->variantCount = std::int32_t(stage.texts.size());
    offer->variants = stage.texts.data();
    return OxelNotifySuccess;
}

std::int32_t GiveStageValues(OxelHost* host, tagOxelAPI* api, const PixelStageDefinition& stage) {
    auto* values = static_cast<tagOxelStageValues*>(api->messageData);
    if (!values || !values->render || !values->setUniform)
        throw PluginException();
    // The values function reads the render record where message 10 carries it.
    tagOxelAPI inner = *api;
    // Only the local copy is redirected; the caller's messageData goes on pointing at the stage
    // values.
    inner.messageData = values->render;
    StageUniforms uniforms;
    const std::int32_t answer = ValuesOf(host, &inner, stage, uniforms);
    if (answer != OxelNotifySuccess)
        return answer;
    // Nothing is written to the host's structure before this point, so an answer other than
    // success leaves its variant and flags as they were.
    values->variant = uniforms.Variant();
    // The flag is added with an or, which keeps the bits already set.
    if (uniforms.KeepsCube())
        values->flags |= OxelStageKeepsCube;
    for (const StageUniforms::Value& v : uniforms.Values()) {
        // An integer is stored apart from the floats, so the address has to follow the type.
        const void* data = v.type == OxelUniformInt ? static_cast<const void*>(&v.integer) : v.floats;
        // The name and the data point into uniforms, which ends with this function, so the
        // callback must use them before it returns.
        if (values->setUniform(values, v.name.c_str(), v.type, data) != OxelCallbackOK)
            throw PluginException();
    }
    return OxelNotifySuccess;
}

} // namespace oxel::framework
