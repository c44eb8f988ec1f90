#pragma once
// The plug-in host: finds every ".lvxm" module below the plug-in folder, loads each one, and keeps
// the plug-ins it made of them in a list sorted for the effects browser, a map by identifier and a
// category tree. It is the document model's AbstractPluginManager, and it holds the host services
// that the application lends to the modules' callbacks. Nothing a module does stops loading: a
// refused module is left out and named in the log.
//
// A module stays loaded while the manager (or anyone else) holds its plug-in; effect instances and
// the category tree hold plug-ins weakly.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <pluginapi/OxelPluginAPI.h>
#include <project/AbstractPlugin.h>
#include <project/AbstractPluginManager.h>
#include <tovik/AbstractRenderContext.h>
#include <tovik/TovikApi.h>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::tovik {

struct PluginManagerAccess;

class TOVIK_API PluginManager final : public project::AbstractPluginManager {
public:
    // How much Log() collects: errors need LogErrors, the "Loading plugin: " and "Loaded" lines
    // LogInformation.
    enum LogMode : std::int32_t {
        LogNothing = 0,
        LogErrors = 1,
        LogInformation = 2,
    };

    // The application's services behind some module callbacks. The manager only hands them on,
    // always with the instance the module's call is about; their results go back to the module. An
    // entry left null answers the module's call with OxelErrorHostFailure, as does one that throws.
    struct Callbacks {
        // Whether the parameter's control is shown (queryHost).
        int (*GetParameterVisible)(project::AbstractPluginInstance* instance, const char* key,
                                   bool* visible) = nullptr;
        // Shows (1) or hides (0) the parameter's control (setParameterVisible).
        int (*SetParameterVisible)(project::AbstractPluginInstance* instance, const char* key,
                                   int visible) = nullptr;
        // Fills the layer record for a layer of the instance's composition at a composition time;
        // -4 when there is no such layer (getLayerInfo).
        int (*GetLayerInfo)(const project::ProjectPtr* project, project::AbstractPluginInstance* instance,
                            const kcore::KtID* layer, int time, tagOxelLayerInfo* info) = nullptr;
        // Fills the timeline record of the sequence or composition holding the instance; -5 when there
        // is none (getTimelineSettings).
        int (*GetTimelineSettings)(const project::ProjectPtr* project,
                                   project::AbstractPluginInstance* instance,
                                   tagOxelTimelineSettings* settings) = nullptr;
        // Hands five channels of histogram bins to the parameter's control (updateHistogram).
        int (*UpdateHistogram)(project::AbstractPluginInstance* instance, const char* key, float* all,
                               float* red, float* green, float* blue, float* alpha, int count) = nullptr;
        // Hands a number to the parameter's control (hostNotify).
        int (*HostNotify)(project::AbstractPluginInstance* instance, const char* key, int value) = nullptr;
    };

    // Makes the manager with these settings (the callbacks are copied) and loads the folder. Never
    // fails because of a module; Log() tells what happened.
    static std::shared_ptr<project::AbstractPluginManager>
    Create(const std::shared_ptr<AbstractRenderContext>& renderContext, const std::wstring& pluginFolder,
           const std::wstring& hostName, const Callbacks& hostCallbacks, LogMode logMode,
           bool loggingEnabled);

    // Makes the render context current first, so that modules free their GL objects in it.
    ~PluginManager() override;
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    // --- AbstractPluginManager --------------------------------------------------------------------
    // On a thread given a project of its own (SetThreadProject), that project; elsewhere the one
    // SetCurrentProject set.
    project::ProjectPtr CurrentProject() const override;
    // The program's project: a thread given a project of its own never sees or changes it.
    void SetCurrentProject(const project::ProjectPtr& project) override;
    // From now on, on the calling thread only, every manager's CurrentProject() is this project (held
    // weakly: empty once it is destroyed), so that the callbacks of a module rendering a render
    // lane's copy of the document read that copy and never the program's document from the lane's
    // thread. Null gives the thread back the manager's project.
    static void SetThreadProject(const project::ProjectPtr& project);
    // Sorted by category path, then by name, both in UTF-16 code-unit order.
    const kcore::KtList<std::shared_ptr<project::AbstractPlugin>>& Plugins() const override;
    std::shared_ptr<project::AbstractPlugin> PluginByID(const kcore::KtID& id) const override;
    // Empty until a folder was scanned.
    std::shared_ptr<project::AbstractPluginTreeNode> PluginCategoryTree() const override;

    // --- the host ---------------------------------------------------------------------------------
    // Empties the lists and loads every module below the folder, following no symbolic link.
    void Load(const std::wstring& folder);
    // The plug-ins of that type, in the order of Plugins().
    kcore::KtList<std::shared_ptr<project::AbstractPlugin>>
    FindPluginsByType(project::AbstractPlugin::PluginType type) const;
    const std::wstring& HostName() const;
    const Callbacks& HostCallbacks() const;
    // Handed to every module; when set, the host also writes what a module's exceptions said to
    // standard output.
    bool IsPluginLoggingEnabled() const;
    LogMode ManagerLogMode() const;
    void SetManagerLogMode(LogMode mode);
    // Everything logged so far, one line each.
    const std::wstring& Log();

private:
    friend struct PluginManagerAccess;

    PluginManager(const std::shared_ptr<AbstractRenderContext>& renderContext, const std::wstring& hostName,
                  const Callbacks& hostCallbacks, LogMode logMode, bool loggingEnabled);

    void LoadPlugin(const std::wstring& path);
    void LogInfo(const std::wstring& message, bool lineEnd);
    void LogInfoValue(const std::wstring& message, const std::wstring& value, bool lineEnd);
    void LogError(const std::wstring& message, bool lineEnd);
    void LogErrorValue(const std::wstring& message, const std::wstring& value, bool lineEnd);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace oxel::tovik
