/*
 * Stands in for real plugins in tests: the render entry points of the four fakes record which call
 * arrived, and for which effect instance where one is known, then report 0 without touching a
 * pixel. Tests read the log afterwards, and growth margins can be set beforehand to steer size
 * calculations.
 */
#include <project/testing/FakePlugin.h>

#include <project/EffectInstance.h>

namespace oxel::project::testsupport {

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// at a kind added without a name here; a value outside the enumeration ends in "?".
const char* CallName(PluginCall::Kind kind) {
    switch (kind) {
    case PluginCall::SetupInstance:
        return "SetupInstance";
    case PluginCall::ShutdownInstance:
        return "ShutdownInstance";
    case PluginCall::SerializeInstanceData:
        return "SerializeInstanceData";
    case PluginCall::DeserializeInstanceData:
        return "DeserializeInstanceData";
    case PluginCall::NotifyInstanceRestored:
        return "NotifyInstanceRestored";
    case PluginCall::NotifyPropertyChanged:
        return "NotifyPropertyChanged";
    case PluginCall::GetRenderGrowth:
        return "GetRenderGrowth";
    case PluginCall::Render:
        return "Render";
    }
    return "?";
}

// Writes all four outputs on each call, so the caller need not clear them, but none may be null.
// With growth {10, 10, 5, 5} and the feature bit set, the width grows by 20 and the height by 10.
int FakePlugin::GetRenderGrowth(EffectInstance* instance, const tagOxelTexture&, int, int, float, float, bool,
                                int, int* growLeft, int* growRight, int* growTop, int* growBottom) {
    Log(PluginCall::GetRenderGrowth, instance);
    const bool grows = (requiredFeatures & AbstractPlugin::FeatureRenderGrowth) != 0;
    *growLeft = grows ? growth[0] : 0;
    *growRight = grows ? growth[1] : 0;
    *growTop = grows ? growth[2] : 0;
    *growBottom = grows ? growth[3] : 0;
    return 0;
}

int FakePlugin::Render(EffectInstance* instance, PluginRenderHandle*, unsigned int, const tagOxelTexture&,
                       const tagOxelTexture&, int, int, float, float, bool, float*, float*, float*, float*,
                       float*, int, int, int, int, int) {
    Log(PluginCall::Render, instance);
    return 0;
}

int FakeAudioPlugin::Render(EffectInstance* instance, int, int, int, unsigned char*, int, int, int, int, int,
                            std::int64_t) {
    Log(PluginCall::Render, instance);
    return 0;
}

// Transitions are not complete types here; their calls are logged without the instance.
int FakeVideoTransitionPlugin::Render(Transition*, PluginRenderHandle*, unsigned int, int, int,
                                      const tagOxelTexture&, const tagOxelTexture&, const tagOxelTexture&,
                                      int, int, float, float, float*, float*, int, int, int, int) {
    Log(PluginCall::Render, nullptr);
    return 0;
}

int FakeAudioTransitionPlugin::Render(Transition*, int, int, int, int, unsigned char*, int, unsigned char*,
                                      int, unsigned char*, int, int, int, int) {
    Log(PluginCall::Render, nullptr);
    return 0;
}

} // namespace oxel::project::testsupport
