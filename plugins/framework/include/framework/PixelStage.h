#pragma once
// The pixel stage of a per-pixel module (OxelPluginAPI.h): one GLSL function of the input colour (and,
// for some kinds, of the pixel's place in the frame, or of the other clip's colour for a transition),
// written once, serves both the module's own pass (message 10: the function wrapped in a fetch of
// the input, drawn over the frame) and the host's fused passes (message 12 offers the text, message
// 13 gives its uniforms for a render). The module supplies the texts and one function that reads its
// parameters and sets the uniforms; the framework does the rest.

#include <framework/PluginEntry.h>

#include <pluginapi/OxelPluginAPI.h>

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::framework {

// What a module's values function writes for one render: its variant and its uniforms, named as
// its text spells them ("STAGE_contrast").
class StageUniforms {
public:
    void UseVariant(int variant) { variant_ = variant; }
    int Variant() const { return variant_; }
    // This render gives back every colour inside the cube (0 <= c <= a) as it is: the host may leave
    // the stage out where it knows its input lies there (OxelStageKeepsCube).
    void SayKeepsCube() { keepsCube_ = true; }
    bool KeepsCube() const { return keepsCube_; }

    void SetUniform1f(const char* name, float x);
    void SetUniform2f(const char* name, float x, float y);
    void SetUniform3f(const char* name, float x, float y, float z);
    void SetUniform4f(const char* name, float x, float y, float z, float w);
    void SetUniform1i(const char* name, int value);
    // 16 floats in GL's column order.
    void SetUniformMatrix4(const char* name, const float* matrix);

    struct Value {
        std::string name;
        std::int32_t type = 0; // OxelUniformFloat ...
        float floats[16] = {};
        std::int32_t integer = 0;
    };
    const std::vector<Value>& Values() const { return values_; }

private:
    Value& Add(const char* name, std::int32_t type);

    int variant_ = 0;
    bool keepsCube_ = false;
    std::vector<Value> values_;
};

// Reads the parameters at the record's time into `uniforms`; answers OxelNotifySuccess, or
// OxelNotifyFullPass when this render must not be fused (the module's own pass still draws it).
using EffectStageValues = std::int32_t (*)(OxelHost* host, tagOxelAPI* api,
                                           const tagOxelRenderContext& record, StageUniforms& uniforms);
using TransitionStageValues = std::int32_t (*)(OxelHost* host, tagOxelAPI* api,
                                               const tagOxelTransitionContext& record,
                                               StageUniforms& uniforms);

// Made inside the module's Definition(), as a static of that function, so that texts put together
// from the framework's shared pieces are complete by then.
struct PixelStageDefinition {
    PixelStageDefinition(std::int32_t kind, const char* title, std::vector<std::string> variants,
                         EffectStageValues values);
    PixelStageDefinition(const char* title, std::vector<std::string> variants, TransitionStageValues values);
    // `texts` points into `variants`.
    PixelStageDefinition(const PixelStageDefinition&) = delete;
    PixelStageDefinition& operator=(const PixelStageDefinition&) = delete;

    std::int32_t kind = OxelStageColour;
    // Message 8's title line ("Gamma Plugin").
    const char* title = "";
    // The text of each variant (every global name beginning with STAGE_).
    std::vector<std::string> variants;
    // The one of the two that fits the module's kind: a video effect's or a transition's (OxelStageMix).
    EffectStageValues effectValues = nullptr;
    TransitionStageValues transitionValues = nullptr;
    // The texts as message 12 hands them over.
    std::vector<const char*> texts;
};

// The fragment stage of the module's own pass of a variant: the input fetched at the fragment
// (both clips, for a transition) and handed to STAGE_Apply, with the position from the quad.
std::string StagePassFragmentSource(const PixelStageDefinition& stage, int variant);
// The vertex stage of that pass: the standard one (or the two-coordinate one) with ex_Position.
const std::string& StagePassVertexSource(std::int32_t kind);

// The handlers Dispatch runs for a module with a stage:
// message 8: the title line, then one program per variant ("stage0", "stage1", ...), then the
// module's own renderSetup for anything else it draws;
std::int32_t StageRenderSetup(OxelHost* host, tagOxelAPI* api, const ModuleDefinition& module);
// message 10 (when the module has no render of its own): its own pass, the input read texel for
// texel where it lies so (an effect) or both clips over the frame (a transition);
std::int32_t RenderStagePass(OxelHost* host, tagOxelAPI* api, const PixelStageDefinition& stage);
// message 12: the kind and the texts;
std::int32_t OfferPixelStage(tagOxelAPI* api, const PixelStageDefinition& stage);
// message 13: the values function's answer, its variant and uniforms handed to the host.
std::int32_t GiveStageValues(OxelHost* host, tagOxelAPI* api, const PixelStageDefinition& stage);

} // namespace oxel::framework
