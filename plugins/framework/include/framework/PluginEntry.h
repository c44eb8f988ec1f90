#pragma once
// The outer shell of every effect module: the information record PluginInfo fills, the Notify
// switch that routes each message to the module's handler, the module's exceptions, the stock
// handlers of the messages most modules treat alike, and the checked parameter definitions.
//
// A module defines one ModuleDefinition and exports its two entry points with
// OXEL_MODULE_ENTRY_POINTS. No exception leaves either entry point: a failing handler answers
// OxelNotifyFailed (5), and with the logging flag set the exception's text goes to standard output.

#include <pluginapi/OxelPluginAPI.h>

#include <cstdint>
#include <exception>

namespace oxel::framework {

// Raised when a host callback that the module tests refuses (a parameter definition, most of all).
class PluginException : public std::exception {
public:
    PluginException() noexcept = default;
    const char* what() const noexcept override { return text_; }

private:
    const char* text_ = "Plugin Error";
};

// Raised when the host lends texture name 0: the render draws its input unchanged instead and
// answers 5 (see Dispatch).
class TextureUnavailable : public std::exception {
public:
    const char* what() const noexcept override { return "The host lent no texture."; }
};

// What PluginInfo writes. The GUID is given as the four 32-bit words of the module's description;
// they are laid into the record's identifier in little-endian order (data1, data2 | data3 << 16,
// then data4 as two little-endian words).
struct ModuleIdentity {
    std::int32_t type = OxelModuleVideoEffect;
    std::uint32_t guid[4] = {};
    const char16_t* name = u"";
    const char16_t* categoryPath = u"";
    std::uint32_t version[4] = {};
    std::int32_t requiredFeatures = 0;
};

// The maker's name written as every module's author, and the copyright line.
inline constexpr const char16_t* kModuleAuthor = u"Kestrow";
inline constexpr const char16_t* kModuleCopyright = u"Copyright \u00A9 Kestrow. All rights reserved.";

using Handler = std::int32_t (*)(OxelHost* host, tagOxelAPI* api);

std::int32_t AnswerHandled(OxelHost* host, tagOxelAPI* api);
// Message 0: a plain EffectData (or a PingPongEffectData) into pluginData, null when the memory
// is not there; answers 1 either way.
std::int32_t CreateEffectData(OxelHost* host, tagOxelAPI* api);
std::int32_t CreatePingPongEffectData(OxelHost* host, tagOxelAPI* api);
// Message 1: destroys what pluginData holds, if anything (the destructor deletes the programs).
std::int32_t DestroyEffectData(OxelHost* host, tagOxelAPI* api);
std::int32_t DestroyPingPongEffectData(OxelHost* host, tagOxelAPI* api);

// One handler per message code 0 to 10; a null handler answers OxelNotifyNotHandled (2).
struct ModuleHandlers {
    Handler pluginLoaded = CreateEffectData;
    Handler pluginUnload = DestroyEffectData;
    Handler queryProperties = AnswerHandled;
    Handler setupInstance = AnswerHandled;
    Handler shutdownInstance = AnswerHandled;
    Handler serializeInstanceData = nullptr;
    Handler deserializeInstanceData = nullptr;
    Handler propertyChanged = nullptr;
    Handler renderSetup = AnswerHandled;
    Handler renderGrowth = nullptr;
    Handler render = nullptr;
};

struct PixelStageDefinition;

struct ModuleDefinition {
    ModuleIdentity identity;
    ModuleHandlers handlers;
    // A per-pixel module's stage (framework/PixelStage.h): with one, Dispatch answers messages 12 and
    // 13 from it, builds its programs at message 8 before the module's own renderSetup, and draws its
    // pass at message 10 unless the module has a render of its own.
    const PixelStageDefinition* stage = nullptr;
};

// Whether the host no longer wants the picture of the render under way on this thread (message 10),
// asked before each pass: once it answered yes it answers yes without asking again, and the
// framework's draws draw nothing more, so a render runs to its end at once and leaves the GL state
// as it always does; Dispatch then answers OxelNotifyGivenUp. False outside a render and with a
// host whose extension table does not offer the question.
bool PassesGivenUp() noexcept;

// The handlers with a PingPongEffectData made at message 0 and destroyed at message 1, for the
// modules whose renders run the ping-pong sequence.
constexpr ModuleHandlers WithPingPongData(ModuleHandlers handlers) {
    handlers.pluginLoaded = CreatePingPongEffectData;
    handlers.pluginUnload = DestroyPingPongEffectData;
    return handlers;
}

// The body of PluginInfo: fills the record (the four texts with bounded copies into the host's
// buffers of OxelNameUnits ... units) and answers 1; touches neither the host nor the API record.
std::int32_t FillPluginInfo(tagOxelAPI* api, tagOxelPluginInfo* info,
                            const ModuleIdentity& identity) noexcept;

// The body of Notify: 2 for a code outside 0 to 10 (12 and 13 with a stage, 14) or without a
// handler; otherwise the handler's answer, or 5 when it raised anything. Message 14 answers
// OxelNotifyStatePerRender for a module whose data is the stock EffectData or PingPongEffectData
// (made and destroyed by the stock handlers of messages 0 and 1): the host may then render its
// instances side by side, each render with data of its own, and sends every message but 0, 1, 8
// and 10 with pluginData null. When a video effect's render raised TextureUnavailable, the
// input is drawn unchanged into the target first.
std::int32_t Dispatch(OxelHost* host, tagOxelAPI* api, std::int32_t message,
                      const ModuleDefinition& module) noexcept;

// Message 8's first line when the logging flag is set: the module's title ("Waves Plugin") and a
// line end, flushed.
void LogModuleTitle(const tagOxelAPI* api, const char* title);

// Throws PluginException unless the callback answered 0.
void DefineOrThrow(std::int32_t answer);

// The definition callbacks of message 2, each checked with DefineOrThrow (a missing callback counts
// as a refusal). Labels and units are UTF-16, keys ASCII; options are OxelOptionAnimatable and
// OxelOptionHidden.
class ParameterDefinitions {
public:
    ParameterDefinitions(OxelHost* host, tagOxelAPI* api) : host_(host), api_(api) {}

    void BeginGroup(const char16_t* label);
    void EndGroup();
    // The float family member: the unit text is empty unless given.
    void Float(const char16_t* label, const char* key, std::int32_t options, float minimum, float maximum,
               float defaultValue, std::int32_t decimals, const char16_t* unit = u"");
    void Int(const char16_t* label, const char* key, std::int32_t options, std::int32_t minimum,
             std::int32_t maximum, std::int32_t defaultValue, const char16_t* unit = u"");
    void Bool(const char16_t* label, const char* key, std::int32_t options, bool defaultValue);
    // items: the entries separated by "|"; values: one per entry.
    void Choice(const char16_t* label, const char* key, std::int32_t options, const char16_t* items,
                const std::int32_t* values, std::int32_t defaultIndex);
    void Point(const char16_t* label, const char* key, std::int32_t options, float x, float y);
    void Angle(const char16_t* label, const char* key, std::int32_t options, bool allowTurns,
               float defaultDegrees);
    void Color(const char16_t* label, const char* key, std::int32_t options, float red, float green,
               float blue);
    void Layer(const char16_t* label, const char* key, std::int32_t options);
    // The glow modules' "Intensity" ("intensity", animatable, one decimal).
    void Intensity(float minimum, float maximum, float defaultValue);
    // The "Center" group of the modules placed around a point: the point "center" (animatable, at the
    // frame's middle) and the layer "centerUseLayer" that it may follow.
    void CenterGroup(const char16_t* pointLabel = u"Position");

private:
    OxelHost* host_;
    tagOxelAPI* api_;
};

} // namespace oxel::framework

// Defines the module's two exported entry points over its ModuleDefinition. Left out of the
// modules' unit-test objects (OXEL_MODULE_WITHOUT_ENTRY_POINTS), so that any number of modules can
// be linked into one test program.
#ifdef OXEL_MODULE_WITHOUT_ENTRY_POINTS
#define OXEL_MODULE_ENTRY_POINTS(definition)
#else
#define OXEL_MODULE_ENTRY_POINTS(definition)                                                                 \
    extern "C" OXEL_PLUGIN_EXPORT int32_t PluginInfo(OxelHost*, tagOxelAPI* api, tagOxelPluginInfo* info) {  \
        return ::oxel::framework::FillPluginInfo(api, info, (definition).identity);                          \
    }                                                                                                        \
    extern "C" OXEL_PLUGIN_EXPORT int32_t Notify(OxelHost* host, tagOxelAPI* api, int32_t message) {         \
        return ::oxel::framework::Dispatch(host, api, message, (definition));                                \
    }
#endif
