#pragma once
// Fake plug-ins of the four kinds, standing in for the plug-in host's wrappers in tests. Each is
// configured through its public fields and logs every call it receives, in order. Like a module,
// it keeps per-instance bytes: what DeserializeInstanceData handed it, else savedBytes, is what it
// saves for the instance; with neither it saves nothing.

#include <kcore/KtID.h>
#include <project/AbstractPlugin.h>
#include <project/PluginUITree.h>
#include <project/PropertyManager.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace oxel::project::testsupport {

// One call a fake plug-in received.
struct PluginCall {
    enum Kind {
        SetupInstance,
        ShutdownInstance,
        SerializeInstanceData,
        DeserializeInstanceData,
        NotifyInstanceRestored,
        NotifyPropertyChanged,
        GetRenderGrowth,
        Render,
    };
    Kind kind = SetupInstance;
    const AbstractPluginInstance* instance = nullptr;
    std::vector<unsigned char> bytes;    // DeserializeInstanceData
    AbstractPlugin::VersionInfo version; // NotifyInstanceRestored
    std::string key;                     // NotifyPropertyChanged
};

const char* CallName(PluginCall::Kind kind);

// What the four kinds share. Interface is the kind's interface.
template <typename Interface> class BasicFakePlugin : public Interface {
public:
    using VersionInfo = AbstractPlugin::VersionInfo;

    kcore::KtID id = kcore::KtID::Generate();
    std::wstring name = L"Fake";
    std::wstring path;
    std::wstring author;
    std::wstring copyright;
    std::wstring categoryPath;
    VersionInfo version;
    int requiredFeatures = 0;
    // The parameter template and the UI tree; fill both with a TestTreeBuilder.
    PropertyManagerPtr properties = PropertyManager::Create();
    PluginUITreeNodePtr ui = PluginUINode::CreateTreeRoot();
    // What the module saves for an instance it was given no bytes for; nothing when empty.
    std::optional<std::vector<unsigned char>> savedBytes;
    // Runs inside SetupInstance, as a module that touches its parameters while it sets up.
    std::function<void(AbstractPluginInstance*)> onSetup;
    // Every call, in order (a const NotifyInstanceRestored logs too).
    mutable std::vector<PluginCall> calls;

    // The names of the calls, all or those for one instance, in order.
    std::vector<std::string> CallNames(const AbstractPluginInstance* instance = nullptr) const {
        std::vector<std::string> names;
        for (const PluginCall& call : calls)
            if (!instance || call.instance == instance)
                names.emplace_back(CallName(call.kind));
        return names;
    }
    int CountOf(PluginCall::Kind kind) const {
        int count = 0;
        for (const PluginCall& call : calls)
            count += call.kind == kind ? 1 : 0;
        return count;
    }

    const kcore::KtID& ID() const override { return id; }
    AbstractPlugin::PluginType Type() const override { return type_; }
    const std::wstring& Path() const override { return path; }
    const std::wstring& Name() const override { return name; }
    const std::wstring& Author() const override { return author; }
    const std::wstring& Copyright() const override { return copyright; }
    const std::wstring& CategoryPath() const override { return categoryPath; }
    const VersionInfo& Version() const override { return version; }
    int RequiredFeatures() const override { return requiredFeatures; }
    PropertyManager& Properties() override { return *properties; }
    const PropertyManager& Properties() const override { return *properties; }
    const PluginUITreeNodePtr& UI() const override { return ui; }

    void SetupInstance(AbstractPluginInstance* instance) override {
        const std::lock_guard lock(mutex_);
        Log(PluginCall::SetupInstance, instance);
        // A module keeps its state in the instance: a token that the test can recognise.
        instance->SetInstanceData(&tokens_.emplace_back(static_cast<int>(tokens_.size())));
        if (onSetup)
            onSetup(instance);
    }
    void ShutdownInstance(AbstractPluginInstance* instance) override {
        const std::lock_guard lock(mutex_);
        Log(PluginCall::ShutdownInstance, instance);
        state_.erase(instance);
    }
    void SerializeInstanceData(AbstractPluginInstance* instance, void* document, void* parent) override {
        const std::lock_guard lock(mutex_);
        Log(PluginCall::SerializeInstanceData, instance);
        const auto restored = state_.find(instance);
        std::optional<std::vector<unsigned char>> bytes =
            restored != state_.end() ? std::optional(restored->second) : savedBytes;
        if (bytes)
            instance->SerializeInstanceDataBytes(bytes->data(), static_cast<int>(bytes->size()), document,
                                                 parent);
    }
    void DeserializeInstanceData(AbstractPluginInstance* instance, unsigned char* bytes,
                                 int length) override {
        const std::lock_guard lock(mutex_);
        std::vector<unsigned char> copy(bytes, bytes + length);
        Log(PluginCall::DeserializeInstanceData, instance).bytes = copy;
        state_[instance] = std::move(copy);
    }
    void NotifyInstanceRestored(AbstractPluginInstance* instance, const VersionInfo& saved) const override {
        const std::lock_guard lock(mutex_);
        Log(PluginCall::NotifyInstanceRestored, instance).version = saved;
    }
    void NotifyPropertyChanged(AbstractPluginInstance* instance, const char* key) override {
        const std::lock_guard lock(mutex_);
        Log(PluginCall::NotifyPropertyChanged, instance).key = key ? key : "";
    }

protected:
    explicit BasicFakePlugin(AbstractPlugin::PluginType type) : type_(type) {}
    PluginCall& Log(PluginCall::Kind kind, const AbstractPluginInstance* instance) const {
        PluginCall& call = calls.emplace_back();
        call.kind = kind;
        call.instance = instance;
        return call;
    }

private:
    // Copies made on a reader's thread (a snapshot followed there) set instances up while the
    // test's thread does; a module's set-up may call back in (onSetup), hence recursive.
    mutable std::recursive_mutex mutex_;
    AbstractPlugin::PluginType type_;
    std::deque<int> tokens_;
    std::map<const AbstractPluginInstance*, std::vector<unsigned char>> state_;
};

// A video effect. Its render growth is growth when it declares FeatureRenderGrowth, else zero.
class FakePlugin : public BasicFakePlugin<AbstractPlugin2D> {
public:
    FakePlugin() : BasicFakePlugin(AbstractPlugin::TypeVideoEffect) {}
    FakePlugin(const std::wstring& pluginName, const VersionInfo& pluginVersion) : FakePlugin() {
        name = pluginName;
        version = pluginVersion;
    }

    int growth[4] = {0, 0, 0, 0};

    int GetRenderGrowth(EffectInstance* instance, const tagOxelTexture&, int, int, float, float, bool, int,
                        int* growLeft, int* growRight, int* growTop, int* growBottom) override;
    int Render(EffectInstance* instance, PluginRenderHandle*, unsigned int, const tagOxelTexture&,
               const tagOxelTexture&, int, int, float, float, bool, float*, float*, float*, float*, float*,
               int, int, int, int, int) override;
};

class FakeAudioPlugin : public BasicFakePlugin<AbstractPluginAudio> {
public:
    FakeAudioPlugin() : BasicFakePlugin(AbstractPlugin::TypeAudioEffect) {}
    int Render(EffectInstance* instance, int, int, int, unsigned char*, int, int, int, int, int,
               std::int64_t) override;
};

class FakeVideoTransitionPlugin : public BasicFakePlugin<AbstractPluginVideoTransition> {
public:
    FakeVideoTransitionPlugin() : BasicFakePlugin(AbstractPlugin::TypeVideoTransition) {}
    int Render(Transition* transition, PluginRenderHandle*, unsigned int, int, int, const tagOxelTexture&,
               const tagOxelTexture&, const tagOxelTexture&, int, int, float, float, float*, float*, int, int,
               int, int) override;
};

class FakeAudioTransitionPlugin : public BasicFakePlugin<AbstractPluginAudioTransition> {
public:
    FakeAudioTransitionPlugin() : BasicFakePlugin(AbstractPlugin::TypeAudioTransition) {}
    int Render(Transition* transition, int, int, int, int, unsigned char*, int, unsigned char*, int,
               unsigned char*, int, int, int, int) override;
};

} // namespace oxel::project::testsupport
