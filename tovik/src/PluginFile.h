#pragma once
// The host's object for one loaded module: it loads the shared object, finds the two entry points,
// reads the information record and runs the load-time messages, and from then on is the only way
// messages reach the module. It owns what the module defined about itself: identity, texts,
// version, feature bits, the parameter template and the parameter UI tree.
//
// A PluginFile that exists is ready: any failure while loading unloads the module inside the
// constructor and throws. The destructor sends the unload message (when message 0 succeeded) and
// frees the module.
//
// Every call into the module is guarded: an exception that leaves PluginInfo or a load-time message
// refuses the module; one that leaves a later message is caught and the call counts as done. No two
// messages about one instance overlap (the mixing thread renders while the user-interface thread
// sets instances up and down), and no two threads run the set-up, shut-down or render of one
// module at once (render lanes share its data and programs); the messages about one instance alone
// (a change notice, the growth, storing and restoring its data) do not wait for another instance's
// render. The locks are recursive: one message may lead to another on the same thread.
//
// A module that answers message 14 with OxelNotifyStatePerRender shares nothing between renders
// but its definition: each render takes a module data of its own (one left free by an earlier
// render on the same context first, else a new one made with messages 0 and 8 on the rendering
// thread), so lanes render it side by side and nothing about another instance waits for a render.
// Its data go with the file: the program's contexts share their programs.

#include <kcore/KtID.h>
#include <pluginapi/OxelPluginAPI.h>
#include <project/AbstractPlugin.h>
#include <project/AbstractPluginInstance.h>
#include <project/AbstractPluginUITreeNode.h>
#include <project/PixelStage.h>
#include <project/PropertyManager.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace oxel::tovik {

class PluginManager;

// The loader refused the file. what() is "LoadLibrary failed"; Reason() keeps the loader's text
// for the detailed log.
class LoadLibraryError : public std::runtime_error {
public:
    explicit LoadLibraryError(std::string reason)
        : std::runtime_error("LoadLibrary failed"), reason_(std::move(reason)) {}
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

class PluginFile {
public:
    // Loads the module at the absolute path for manager (which may be null: no logging, no host
    // services). Throws std::runtime_error with the refusal text: "LoadLibrary failed" (as
    // LoadLibraryError), "Missing API", "Invalid plugin type", "PluginInfo raised an exception",
    // "PluginLoaded returned error <n>", "QueryProperties returned error <n>", "RenderSetup
    // returned error <n>", "<step> raised an exception", "RenderSetup caused an OpenGL error: <n>".
    PluginFile(const std::wstring& path, PluginManager* manager);
    ~PluginFile();
    PluginFile(const PluginFile&) = delete;
    PluginFile& operator=(const PluginFile&) = delete;

    const std::wstring& Path() const;
    const kcore::KtID& ID() const;
    project::AbstractPlugin::PluginType Type() const;
    const std::wstring& Name() const;
    const std::wstring& Author() const;
    const std::wstring& Copyright() const;
    const std::wstring& CategoryPath() const;
    const project::AbstractPlugin::VersionInfo& Version() const;
    int RequiredFeatures() const;
    project::PropertyManager& Properties();
    const project::PropertyManager& Properties() const;
    const project::PluginUITreeNodePtr& UI() const;
    // Where the next defined parameter goes; the root until a group is opened.
    project::PluginUITreeNodePtr CurrentUINode() const;
    void SetCurrentUINode(const project::PluginUITreeNodePtr& node);

    // The per-instance messages. Results of the module are not looked at.
    void SetupInstance(project::AbstractPluginInstance* instance);
    void ShutdownInstance(project::AbstractPluginInstance* instance);
    void SerializeInstanceData(project::AbstractPluginInstance* instance, void* document, void* element);
    void DeserializeInstanceData(project::AbstractPluginInstance* instance, unsigned char* bytes, int count);
    void NotifyPropertyChanged(project::AbstractPluginInstance* instance, const char* key);
    // Message 9 with the growth record; drains GL errors afterwards. Always 0.
    int GetRenderGrowth(project::AbstractPluginInstance* instance, tagOxelRenderContext* record);
    // Message 10 with the render record of the module's kind. For a video kind the array buffer is
    // unbound first; GL errors are drained afterwards when a context was current. Always 0.
    int Render(project::AbstractPluginInstance* instance, void* record);
    void NotifyInstanceRestored(project::AbstractPluginInstance* instance,
                                const project::AbstractPlugin::VersionInfo& version);
    // The pixel stage the module offered in message 12 (sent once after message 8 to a video kind);
    // null when it offered none whole.
    const project::PixelStage* Stage() const;
    // Message 13 with the render record of the module's kind: true with the variant and uniforms the
    // module set, false (values empty) for any answer but success or a variant out of range, and
    // for a module without a stage.
    bool StageValues(project::AbstractPluginInstance* instance, void* record, project::StageValues& values);

    // Whether the module keeps one data per render at once (message 14).
    bool KeepsStatePerRender() const;
    // How often a message found the module's lock held by another thread and waited for it.
    std::uint64_t ModuleLockWaits() const;

    // --- for the callbacks ------------------------------------------------------------------------
    // Null once the manager is gone (see DetachManager).
    PluginManager* Manager() const;
    // Called by a manager that is going away while somebody else still holds this file: later
    // calls carry no manager, so callbacks that need it answer OxelErrorHostFailure.
    void DetachManager();
    // True once loading finished; definitions are refused from then on.
    bool IsReady() const;
    // Fills a host record and an API record for one call about the instance (null for the module
    // as a whole): both cleared, then the extension table, the module data, the instance's data,
    // the logging flag and every callback but writeInstanceData.
    void CreateAPI(OxelHost& host, tagOxelAPI& api, project::AbstractPluginInstance* instance);

    // The four version numbers' decimal digits, one after another, read as a signed 32-bit number;
    // 0 when that does not fit.
    static std::int32_t VersionNumber(const project::AbstractPlugin::VersionInfo& version);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace oxel::tovik
