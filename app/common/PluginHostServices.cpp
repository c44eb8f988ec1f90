/*
 * Builds the callback table for the plug-in manager from static functions, each of which answers
 * kHostFailure. They look at none of their arguments, so they need no object and no open project.
 */
#include <common/PluginHostServices.h>

namespace oxel::ui::common {
namespace {

// The host's "cannot serve this call" answer: no panel answers for parameters or layers yet.
constexpr int kHostFailure = OxelErrorHostFailure;

} // namespace

tovik::PluginManager::Callbacks PluginHostServices::CallbackTable() {
    tovik::PluginManager::Callbacks table;
    // The names of slot and function differ: the Visible slots take the Enabled functions,
    // UpdateHistogram takes SetHistogram and HostNotify takes SetIntegerValue.
    table.GetParameterVisible = &GetParameterEnabled;
    table.SetParameterVisible = &SetParameterEnabled;
    table.GetLayerInfo = &GetLayerInfo;
    table.GetTimelineSettings = &GetTimelineSettings;
    table.UpdateHistogram = &SetHistogram;
    table.HostNotify = &SetIntegerValue;
    return table;
}

// The output is not written, here or in the layer and timeline queries, so a caller has to check
// the result before it reads what it passed in.
int PluginHostServices::GetParameterEnabled(project::AbstractPluginInstance*, const char*, bool*) {
    return kHostFailure;
}
int PluginHostServices::SetParameterEnabled(project::AbstractPluginInstance*, const char*, int) {
    return kHostFailure;
}
int PluginHostServices::GetLayerInfo(const project::ProjectPtr*, project::AbstractPluginInstance*,
                                     const kcore::KtID*, int, tagOxelLayerInfo*) {
    return kHostFailure;
}
int PluginHostServices::GetTimelineSettings(const project::ProjectPtr*, project::AbstractPluginInstance*,
                                            tagOxelTimelineSettings*) {
    return kHostFailure;
}
int PluginHostServices::SetHistogram(project::AbstractPluginInstance*, const char*, float*, float*, float*,
                                     float*, float*, int) {
    return kHostFailure;
}
int PluginHostServices::SetIntegerValue(project::AbstractPluginInstance*, const char*, int) {
    return kHostFailure;
}

} // namespace oxel::ui::common
