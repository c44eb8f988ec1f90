#pragma once
// What the host's suites share: the fixture modules' paths and identities, a scratch folder per
// test, the trace file and the hooks the fixtures read, a render context that counts its uses, and
// host services that record their calls.

#include "FixtureHooks.h"
#include "FixtureSpecs.h"

#include <kcore/KtID.h>
#include <project/PropertyManager.h>
#include <tovik/PluginManager.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace oxel::glaro::lib {
class Renderer;
}

namespace tovik::testing {

std::filesystem::path FixturePath(FixtureId id);
std::wstring WidePath(const std::filesystem::path& path);
kcore::KtID FixtureID(FixtureId id);

// A fresh folder, removed with everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Copies the fixture's module to relative (default: its own file name) and returns the copy.
    std::filesystem::path Add(FixtureId id, const std::filesystem::path& relative = {}) const;
    std::filesystem::path AddText(const std::filesystem::path& relative, const std::string& text) const;

private:
    std::filesystem::path path_;
};

// Points the fixtures' trace at a fresh file for the object's lifetime.
class Trace {
public:
    Trace();
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    std::vector<std::string> Lines() const;
    void Clear() const;

private:
    ScratchFolder folder_;
    std::filesystem::path file_;
};

// Installs a hook that every fixture module calls first in each call, for the object's lifetime
// (the hook installed before comes back afterwards). The hook answers the call itself when it
// returns true (with *result set).
class Hooks {
public:
    using Hook = std::function<bool(std::int32_t call, OxelHost* host, tagOxelAPI* api,
                                    tagOxelPluginInfo* info, std::int32_t* result)>;
    explicit Hooks(Hook hook);
    ~Hooks();
    Hooks(const Hooks&) = delete;
    Hooks& operator=(const Hooks&) = delete;

private:
    static bool Call(void* context, std::int32_t call, OxelHost* host, tagOxelAPI* api,
                     tagOxelPluginInfo* info, std::int32_t* result);

    Hook hook_;
    FixtureHooks record_;
    std::optional<std::string> previous_;
};

// A real renderer (with its resource caches and texture table) on the test program's GL context.
std::unique_ptr<oxel::glaro::lib::Renderer> MakeRenderer();

// Makes the test program's GL context current and counts how often it was asked to.
class CountingRenderContext : public oxel::tovik::AbstractRenderContext {
public:
    void MakeCurrent() override;
    int calls = 0;
};

// Six host services that record what they were given. Installed as the one active set while the
// object lives; the function pointers of Table() reach it.
struct RecordingServices {
    RecordingServices();
    ~RecordingServices();
    RecordingServices(const RecordingServices&) = delete;
    RecordingServices& operator=(const RecordingServices&) = delete;

    static oxel::tovik::PluginManager::Callbacks Table();

    struct Call {
        int entry = -1;
        oxel::project::AbstractPluginInstance* instance = nullptr;
        std::string key;
        int value = 0;
        oxel::project::ProjectPtr project;
        kcore::KtID layer;
        int time = 0;
    };
    std::vector<Call> calls;
    // Answers of the entries, and what entry 0 writes (nothing when unset).
    int results[6] = {0, 0, 0, 0, 0, 0};
    std::optional<bool> visibleAnswer;
    // Run by entries 2 and 3 on the record (after the call is recorded).
    std::function<void(tagOxelLayerInfo*)> fillLayerInfo;
    std::function<void(tagOxelTimelineSettings*)> fillTimeline;
    // Entries that throw, as the application's services do without an instance's panel data.
    bool throwDomainError[6] = {false, false, false, false, false, false};
};

// The manager of a folder, created with the recording services and a counting context.
struct LoadedManager {
    LoadedManager(const std::filesystem::path& folder,
                  oxel::tovik::PluginManager::LogMode mode = oxel::tovik::PluginManager::LogInformation,
                  bool logging = false);
    oxel::tovik::PluginManager& operator*() const { return *manager; }
    oxel::tovik::PluginManager* operator->() const { return manager.get(); }

    std::shared_ptr<CountingRenderContext> context = std::make_shared<CountingRenderContext>();
    std::shared_ptr<oxel::tovik::PluginManager> manager;
};

} // namespace tovik::testing

namespace tovik::testing {

// A plug-in instance that only remembers: its data, UI states, and the bytes handed to it.
class TestInstance : public oxel::project::AbstractPluginInstance {
public:
    TestInstance();
    ~TestInstance() override;

    InstanceType Type() const override { return InstanceEffect; }
    const kcore::KtID& ID() const override { return id_; }
    const kcore::KtID& PluginID() const override { return id_; }
    std::shared_ptr<oxel::project::AbstractPlugin> Plugin() const override { return nullptr; }
    oxel::project::PropertyManager& Properties() override { return *properties_; }
    const oxel::project::PropertyManager& Properties() const override { return *properties_; }
    const UIState& PropertyUIState(const char* key) const override;
    void SetPropertyUIState(const char* key, const UIState& state) override;
    void NotifyPropertyChanged(const char*) override {}
    void* InstanceData() const override { return data_; }
    void SetInstanceData(void* data) override { data_ = data; }
    void* HostInstanceData() const override { return hostData_; }
    void SetHostInstanceData(void* data) override { hostData_ = data; }
    std::wstring Serialize() const override { return {}; }
    void SerializeInstanceDataBytes(unsigned char* bytes, int length, void* document, void* parent) override;

    oxel::project::PluginUIStateMap states;
    struct Written {
        std::vector<unsigned char> bytes;
        void* document = nullptr;
        void* parent = nullptr;
    };
    std::vector<Written> written;

private:
    kcore::KtID id_ = kcore::KtID::Generate();
    std::shared_ptr<oxel::project::PropertyManager> properties_;
    void* data_ = nullptr;
    void* hostData_ = nullptr;
};

} // namespace tovik::testing
