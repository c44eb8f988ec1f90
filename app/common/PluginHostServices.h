#pragma once
// The program's side of the host callbacks that effect modules reach through the plug-in host:
// a parameter control's enabled state, another layer's facts, the timeline's video settings, and
// histograms and numbers handed to a parameter's control. The table goes to the plug-in manager
// at start-up.

#include <tovik/PluginManager.h>

namespace oxel::ui::common {

class PluginHostServices {
public:
    // The six callbacks, in the manager's order.
    static tovik::PluginManager::Callbacks CallbackTable();

    static int GetParameterEnabled(project::AbstractPluginInstance* instance, const char* key, bool* enabled);
    static int SetParameterEnabled(project::AbstractPluginInstance* instance, const char* key, int enabled);
    static int GetLayerInfo(const project::ProjectPtr* project, project::AbstractPluginInstance* instance,
                            const kcore::KtID* layer, int time, tagOxelLayerInfo* info);
    static int GetTimelineSettings(const project::ProjectPtr* project,
                                   project::AbstractPluginInstance* instance,
                                   tagOxelTimelineSettings* settings);
    static int SetHistogram(project::AbstractPluginInstance* instance, const char* key, float* all,
                            float* red, float* green, float* blue, float* alpha, int count);
    static int SetIntegerValue(project::AbstractPluginInstance* instance, const char* key, int value);
};

} // namespace oxel::ui::common
