/*
 * Takes the host's messages, routes each to the module's handler or stage code, and turns
 * exceptions into answers. Dispatch first refuses what the module does not handle, then loads
 * OpenGL for set-up and render, and runs the call inside a try block. During a render a
 * thread-local record stands for it, through which the draw functions learn from PassesGivenUp
 * that the host wants no more; Dispatch then changes the answer to match. The stock handlers
 * create and delete the effect data, and ParameterDefinitions throws when the host refuses a
 * definition, which Dispatch answers as a failure.
 */
#include <framework/ModuleGl.h>
#include <framework/PixelStage.h>
#include <framework/PluginEntry.h>
#include <framework/RenderTargets.h>

#include <glaro/gl/KtGLexception.h>

#include <iostream>
#include <new>
#include <optional>

namespace oxel::framework {

namespace {

// Cuts the text to capacity - 1 units so that the terminator fits: "Lens" into a capacity of 4
// leaves "Len". A null text gives an empty string.
void CopyText(char16_t* buffer, int capacity, const char16_t* text) {
    if (!buffer || capacity <= 0)
        return;
    int i = 0;
    for (; text && text[i] && i < capacity - 1; ++i)
        buffer[i] = text[i];
    buffer[i] = u'\0';
}

// Called from the catch blocks of noexcept functions, where an exception getting out would end the
// process, so a failing stream is ignored.
void Log(const tagOxelAPI* api, const char* text) noexcept {
    try {
        if (api && api->loggingEnabled)
            std::cout << text << std::endl;
    } catch (...) {
    }
}

// A video effect whose render cannot go on shows its input unchanged.
void RecoverWithInput(tagOxelAPI* api) noexcept {
    // Runs while Dispatch is already handling an exception, so a second failure is logged or
    // dropped here. Dispatch does not report success even when the input was drawn.
    try {
        DrawInputUnchanged(DataOf(api), RenderRecordOf(api), api->loggingEnabled != 0);
    } catch (const std::exception& e) {
        Log(api, e.what());
    } catch (...) {
    }
}

// A null result means either an unknown message or a handler the module left unset; Dispatch does
// not tell them apart.
Handler HandlerFor(const ModuleHandlers& handlers, std::int32_t message) {
    switch (message) {
    case OxelPluginLoaded:
        return handlers.pluginLoaded;
    case OxelPluginUnload:
        return handlers.pluginUnload;
    case OxelQueryProperties:
        return handlers.queryProperties;
    case OxelSetupInstance:
        return handlers.setupInstance;
    case OxelShutdownInstance:
        return handlers.shutdownInstance;
    case OxelSerializeInstanceData:
        return handlers.serializeInstanceData;
    case OxelDeserializeInstanceData:
        return handlers.deserializeInstanceData;
    case OxelPropertyChanged:
        return handlers.propertyChanged;
    case OxelRenderSetup:
        return handlers.renderSetup;
    case OxelGetRenderGrowth:
        return handlers.renderGrowth;
    case OxelRender:
        return handlers.render;
    default:
        return nullptr;
    }
}

// The render (message 10) this thread runs in this module, innermost when a layer render inside
// it sends this module a render again.
struct RenderUnderWay {
    OxelHost* host = nullptr;
    const tagOxelAPI* api = nullptr;
    // Stays true once set, so every later pass of the same render is skipped without asking the
    // host again.
    bool givenUp = false;
    // The render that was running on this thread when this one began, or null; RenderScope puts it
    // back at the end.
    RenderUnderWay* outer = nullptr;
};
thread_local RenderUnderWay* renderUnderWay = nullptr;

class RenderScope {
public:
    // The current record is saved as outer before renderUnderWay is replaced, which makes the
    // nested renders a stack.
    RenderScope(OxelHost* host, const tagOxelAPI* api) : render_{host, api, false, renderUnderWay} {
        renderUnderWay = &render_;
    }
    ~RenderScope() { renderUnderWay = render_.outer; }
    // renderUnderWay holds the address of render_, so a scope must stay where it was built.
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;
    bool GivenUp() const { return render_.givenUp; }

private:
    RenderUnderWay render_;
};

} // namespace

// Asks the host before each pass until it answers 1 and remembers that answer. Outside a render,
// or when the host has no givenUp callback, passes go on. The flag belongs to the innermost
// render; an outer one asks for itself.
bool PassesGivenUp() noexcept {
    RenderUnderWay* render = renderUnderWay;
    if (!render)
        return false;
    if (!render->givenUp) {
        const tagOxelExtensions* table = render->api->extensions;
        render->givenUp =
            table && table->givenUp && table->givenUp(render->host, render->api->messageData) == 1;
    }
    return render->givenUp;
}

std::int32_t AnswerHandled(OxelHost*, tagOxelAPI*) {
    return OxelNotifySuccess;
}

std::int32_t CreateEffectData(OxelHost*, tagOxelAPI* api) {
    api->pluginData = new (std::nothrow) EffectData();
    return OxelNotifySuccess;
}

std::int32_t CreatePingPongEffectData(OxelHost*, tagOxelAPI* api) {
    api->pluginData = new (std::nothrow) PingPongEffectData();
    return OxelNotifySuccess;
}

std::int32_t DestroyEffectData(OxelHost*, tagOxelAPI* api) {
    delete static_cast<EffectData*>(api->pluginData);
    return OxelNotifySuccess;
}

std::int32_t DestroyPingPongEffectData(OxelHost* host, tagOxelAPI* api) {
    return DestroyEffectData(host, api);
}

std::int32_t FillPluginInfo(tagOxelAPI* api, tagOxelPluginInfo* info,
                            const ModuleIdentity& identity) noexcept {
    try {
        if (!info)
            return OxelNotifyFailed;
        info->type = identity.type;
        info->id.data1 = identity.guid[0];
        // The low half of guid[1] goes to data2 and the high half to data3: 0x56781234 gives
        // 0x1234 and 0x5678.
        info->id.data2 = static_cast<std::uint16_t>(identity.guid[1] & 0xFFFFu);
        info->id.data3 = static_cast<std::uint16_t>(identity.guid[1] >> 16);
        for (int i = 0; i < 4; ++i) {
            // Bytes are taken lowest first: a guid[2] of 0x44332211 fills data4[0] to data4[3]
            // with 0x11, 0x22, 0x33, 0x44. guid[3] fills the last four the same way.
            info->id.data4[i] = static_cast<std::uint8_t>(identity.guid[2] >> (8 * i));
            info->id.data4[4 + i] = static_cast<std::uint8_t>(identity.guid[3] >> (8 * i));
        }
        CopyText(info->name, OxelNameUnits, identity.name);
        CopyText(info->categoryPath, OxelCategoryPathUnits, identity.categoryPath);
        CopyText(info->author, OxelAuthorUnits, kModuleAuthor);
        CopyText(info->copyright, OxelCopyrightUnits, kModuleCopyright);
        info->requiredFeatures = identity.requiredFeatures;
        for (int i = 0; i < 4; ++i)
            info->version[i] = identity.version[i];
        return OxelNotifySuccess;
    } catch (const std::exception& e) {
        Log(api, e.what());
    } catch (...) {
    }
    return OxelNotifyFailed;
}

// The stock data hold the module's programs and the state of one render's passes, and no stock or
// module handler but messages 8 and 10 reaches them: each render may have its own. A module that
// makes data of its own kind may keep anything there.
namespace {
// Both handlers must be stock ones; a module that replaces only one of them gets
// OxelNotifyNotHandled from Dispatch.
bool KeepsStatePerRender(const ModuleHandlers& handlers) {
    return (handlers.pluginLoaded == CreateEffectData || handlers.pluginLoaded == CreatePingPongEffectData) &&
           (handlers.pluginUnload == DestroyEffectData || handlers.pluginUnload == DestroyPingPongEffectData);
}
} // namespace

std::int32_t Dispatch(OxelHost* host, tagOxelAPI* api, std::int32_t message,
                      const ModuleDefinition& module) noexcept {
    // Answered from the handler table alone, before api is looked at or any module code runs.
    if (message == OxelQueryRenderState)
        return KeepsStatePerRender(module.handlers) ? OxelNotifyStatePerRender : OxelNotifyNotHandled;
    const bool stageMessage = message == OxelQueryPixelStage || message == OxelStageValues;
    if (stageMessage ? !module.stage : (message < OxelPluginLoaded || message > OxelRender))
        return OxelNotifyNotHandled;
    const Handler handler = HandlerFor(module.handlers, message);
    // A render handler of the module's own takes precedence; the stage is drawn here only when
    // there is none.
    const bool stagePass = module.stage && message == OxelRender && !handler;
    if (!handler && !stageMessage && !stagePass)
        return OxelNotifyNotHandled;
    // Declared outside the try block so that the record still exists in the catch blocks, where
    // RecoverWithInput draws, and at the last return.
    std::optional<RenderScope> render;
    if (api && message == OxelRender)
        render.emplace(host, api);
    // A render given up has left out passes, so its answer is replaced whether the handler
    // succeeded or failed. GivenUp only reads the flag that PassesGivenUp set; it does not ask the
    // host anew.
    const auto givenUpOr = [&](std::int32_t answer) {
        return render && render->GivenUp() ? std::int32_t(OxelNotifyGivenUp) : answer;
    };
    try {
        if (!api)
            throw PluginException();
        // Inside the try block because loading can throw, and ahead of the handlers, which may use
        // OpenGL straight away.
        if (message == OxelRenderSetup || message == OxelRender)
            EnsureModuleGl(*api);
        if (message == OxelQueryPixelStage)
            return OfferPixelStage(api, *module.stage);
        if (message == OxelStageValues)
            return GiveStageValues(host, api, *module.stage);
        if (message == OxelRenderSetup && module.stage)
            return StageRenderSetup(host, api, module);
        if (stagePass)
            return givenUpOr(RenderStagePass(host, api, *module.stage));
        return givenUpOr(handler(host, api));
    } catch (const TextureUnavailable& e) {
        Log(api, e.what());
        // Only a video effect falls back to drawing its input; for other module types the render
        // just fails.
        if (message == OxelRender && module.identity.type == OxelModuleVideoEffect)
            RecoverWithInput(api);
    } catch (const kcore::gl::KtGLSLexception& e) {
        Log(api, e.what());
    } catch (const PluginException& e) {
        Log(api, e.what());
    } catch (const std::exception& e) {
        Log(api, e.what());
    } catch (...) {
        Log(api, "Unknown exception");
    }
    return givenUpOr(OxelNotifyFailed);
}

void LogModuleTitle(const tagOxelAPI* api, const char* title) {
    if (api && api->loggingEnabled)
        std::cout << title << std::endl;
}

void DefineOrThrow(std::int32_t answer) {
    if (answer != OxelCallbackOK)
        throw PluginException();
}

namespace {

// A callback missing from the host's table is treated like a refusal: both throw, which ends the
// definition of further parameters.
template <typename Callback, typename... Args> void Define(Callback callback, Args... args) {
    if (!callback)
        throw PluginException();
    DefineOrThrow(callback(args...));
}

} // namespace

void ParameterDefinitions::BeginGroup(const char16_t* label) {
    Define(api_->beginGroup, host_, label);
}

void ParameterDefinitions::EndGroup() {
    Define(api_->endGroup, host_);
}

void ParameterDefinitions::Float(const char16_t* label, const char* key, std::int32_t options, float minimum,
                                 float maximum, float defaultValue, std::int32_t decimals,
                                 const char16_t* unit) {
    // The callback takes the unit directly after the label, while this method takes it last.
    Define(api_->defineFloat, host_, label, unit, key, options, minimum, maximum, defaultValue, decimals);
}

void ParameterDefinitions::Int(const char16_t* label, const char* key, std::int32_t options,
                               std::int32_t minimum, std::int32_t maximum, std::int32_t defaultValue,
                               const char16_t* unit) {
    Define(api_->defineInt, host_, label, unit, key, options, minimum, maximum, defaultValue);
}

void ParameterDefinitions::Bool(const char16_t* label, const char* key, std::int32_t options,
                                bool defaultValue) {
    Define(api_->defineBool, host_, label, key, options, static_cast<std::int32_t>(defaultValue ? 1 : 0));
}

void ParameterDefinitions::Choice(const char16_t* label, const char* key, std::int32_t options,
                                  const char16_t* items, const std::int32_t* values,
                                  std::int32_t defaultIndex) {
    Define(api_->defineChoice, host_, label, key, options, items, values, defaultIndex);
}

void ParameterDefinitions::Point(const char16_t* label, const char* key, std::int32_t options, float x,
                                 float y) {
    Define(api_->definePoint, host_, label, key, options, x, y);
}

void ParameterDefinitions::Angle(const char16_t* label, const char* key, std::int32_t options,
                                 bool allowTurns, float defaultDegrees) {
    Define(api_->defineAngle, host_, label, key, options, static_cast<std::int32_t>(allowTurns ? 1 : 0),
           defaultDegrees);
}

void ParameterDefinitions::Color(const char16_t* label, const char* key, std::int32_t options, float red,
                                 float green, float blue) {
    Define(api_->defineColor, host_, label, key, options, red, green, blue);
}

void ParameterDefinitions::Layer(const char16_t* label, const char* key, std::int32_t options) {
    Define(api_->defineLayer, host_, label, key, options);
}

void ParameterDefinitions::Intensity(float minimum, float maximum, float defaultValue) {
    Float(u"Intensity", "intensity", OxelOptionAnimatable, minimum, maximum, defaultValue, 1);
}

// Both keys are fixed, so a second call in the same module would define "center" and
// "centerUseLayer" again.
void ParameterDefinitions::CenterGroup(const char16_t* pointLabel) {
    BeginGroup(u"Center");
    Point(pointLabel, "center", OxelOptionAnimatable, 0.0f, 0.0f);
    // The zero passes no options, so unlike the point the layer is not marked animatable.
    Layer(u"Use Layer", "centerUseLayer", 0);
    EndGroup();
}

} // namespace oxel::framework
