#include "PluginFile.h"

#include "GlState.h"
#include "HostCallbacks.h"
#include "TextConversion.h"

#include <dynlib/DynamicLibrary.h>
#include <glaro/PluginRenderServices.h>
#include <glcontext/GlContext.h>
#include <project/PluginUITree.h>
#include <tovik/PluginManager.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace oxel::tovik {

using project::AbstractPlugin;
using project::AbstractPluginInstance;

namespace {

// The host's text buffers of the information record, each with one zeroed unit beyond what the
// module is told: a module that writes no NUL cannot make the host read past the buffer.
struct InfoBuffer {
    explicit InfoBuffer(std::size_t units) : capacity(units), data(units + 1, u'\0') {}
    std::wstring Text() const { return WideFromUtf16(data.data(), capacity - 1); }

    std::size_t capacity;
    std::vector<char16_t> data;
};

AbstractPlugin::PluginType PluginTypeOf(std::int32_t moduleType) {
    switch (moduleType) {
    case OxelModuleVideoEffect:
        return AbstractPlugin::TypeVideoEffect;
    case OxelModuleVideoTransition:
        return AbstractPlugin::TypeVideoTransition;
    case OxelModuleAudioTransition:
        return AbstractPlugin::TypeAudioTransition;
    case OxelModuleAudioEffect:
        return AbstractPlugin::TypeAudioEffect;
    default:
        throw std::runtime_error("Invalid plugin type");
    }
}

const char* MessageName(std::int32_t message) {
    static const char* const names[] = {"PluginLoaded",
                                        "PluginUnload",
                                        "QueryProperties",
                                        "SetupInstance",
                                        "ShutdownInstance",
                                        "SerializeInstanceData",
                                        "DeserializeInstanceData",
                                        "PropertyChanged",
                                        "RenderSetup",
                                        "GetRenderGrowth",
                                        "Render",
                                        "InstanceRestored",
                                        "QueryPixelStage",
                                        "StageValues",
                                        "QueryRenderState"};
    return message >= 0 && message < 15 ? names[message] : "Notify";
}

// What the host keeps of message 13: the record the module sees, first, and where the values go.
struct StageValuesCall {
    tagOxelStageValues record;
    project::StageValues* values;
};
static_assert(std::is_standard_layout_v<StageValuesCall>);

std::int32_t SetStageUniform(tagOxelStageValues* record, const char* name, std::int32_t type,
                             const void* data) {
    const std::size_t prefix = std::strlen(project::StagePrefix);
    const bool known = (type >= OxelUniformFloat && type <= OxelUniformInt) || type == OxelUniformMatrix4;
    if (!record || !name || !data || !known || std::strncmp(name, project::StagePrefix, prefix) != 0 ||
        name[prefix] == '\0')
        return OxelErrorKeyRefused;
    project::StageUniform uniform;
    uniform.name = name;
    uniform.type = type;
    if (type == OxelUniformInt)
        std::memcpy(&uniform.integer, data, sizeof uniform.integer);
    else
        std::memcpy(uniform.floats.data(), data, sizeof(float) * std::size_t(type));
    reinterpret_cast<StageValuesCall*>(record)->values->uniforms.push_back(std::move(uniform));
    return OxelCallbackOK;
}

// A stage as message 12 offered it, or none for a record the module left empty or filled past what a
// stage may be: a text that declares a sampler would read whatever texture the host's pass has bound.
std::optional<project::PixelStage> StageOffered(const tagOxelPixelStage& offer) {
    if (offer.kind < OxelStageColour || offer.kind > OxelStageMix || offer.variantCount < 1 ||
        offer.variantCount > OxelStageVariants || !offer.variants)
        return std::nullopt;
    project::PixelStage stage;
    stage.kind = offer.kind;
    for (std::int32_t i = 0; i < offer.variantCount; ++i) {
        const char* text = offer.variants[i];
        if (!text || std::strstr(text, "sampler") || !std::strstr(text, "STAGE_Apply"))
            return std::nullopt;
        stage.variants.emplace_back(text);
    }
    return stage;
}

} // namespace

struct PluginFile::Impl {
    PluginFile* owner = nullptr;
    PluginManager* manager = nullptr;
    std::wstring path;
    dynlib::DynamicLibrary module;
    void* moduleData = nullptr;
    OxelPluginInfoFn info = nullptr;
    OxelNotifyFn notify = nullptr;
    bool loaded = false;
    bool ready = false;
    AbstractPlugin::PluginType type = AbstractPlugin::TypeVideoEffect;
    kcore::KtID id;
    std::wstring name;
    std::wstring author;
    std::wstring copyright;
    std::wstring categoryPath;
    AbstractPlugin::VersionInfo version;
    std::int32_t requiredFeatures = 0;
    project::PropertyManager properties;
    std::optional<project::PixelStage> stage;
    project::PluginUITreeNodePtr root;
    project::PluginUITreeNodePtr current;
    tagOxelExtensions extensions{};
    std::recursive_mutex messageLock;
    std::atomic<std::uint64_t> moduleLockWaits{0};

    // One module data and what the host knows of the last render that used it: the fence after
    // that render's GL work and the context it ran on. Every context of the program shares the
    // data's programs, so a render on another context waits until that one's GL work is carried
    // out: a driver that rasterises later would otherwise still be drawing with a program whose
    // uniforms the next render sets anew.
    struct RenderState {
        void* data = nullptr;
        void* fence = nullptr;
        void* context = nullptr;
    };
    // A module that keeps one data per render (message 14) renders with the states below, each used
    // by one render at a time; any other renders with `shared` under the module's lock.
    bool statePerRender = false;
    RenderState shared;
    std::mutex statesGuard;
    std::vector<std::unique_ptr<RenderState>> states;
    std::vector<RenderState*> idleStates;

    // Held by the messages that reach what every instance of the module shares (its data, its
    // programs and the uniforms set on them: the set-up, the shut-down and the render of an
    // instance, the unload), so that two render lanes never run one video module at once, unless
    // the module keeps one data per render. Recursive: a callback during one message may lead the
    // application to send the module another on the same thread.
    std::unique_lock<std::recursive_mutex> LockModule() {
        std::unique_lock<std::recursive_mutex> lock(messageLock, std::try_to_lock);
        if (!lock.owns_lock()) {
            moduleLockWaits.fetch_add(1, std::memory_order_relaxed);
            lock.lock();
        }
        return lock;
    }

    // One instance's own lock, held by every message about that instance from reading its data to
    // storing what the module left, so that a render on the mixing thread never works on data that
    // a shut-down on another thread is freeing and no two messages about one instance overlap. The
    // messages about the instance alone (a change notice, the growth, storing and restoring its
    // data) take only this one: the program's thread notifies its own instances while a lane, holding
    // the module, renders an instance of its project copy, and must not wait for that render.
    // Always taken before the module's lock, also when one message leads to another on one thread.
    struct InstanceLock {
        std::recursive_mutex mutex;
        // Touched only by the thread that holds the mutex.
        int depth = 0;
        bool forget = false;
    };
    std::mutex instanceLocksGuard;
    std::unordered_map<const AbstractPluginInstance*, std::shared_ptr<InstanceLock>> instanceLocks;

    class InstanceGuard {
    public:
        InstanceGuard() = default;
        InstanceGuard(Impl* impl, const AbstractPluginInstance* instance, std::shared_ptr<InstanceLock> held)
            : impl_(impl), instance_(instance), held_(std::move(held)) {}
        InstanceGuard(InstanceGuard&& other) noexcept
            : impl_(other.impl_), instance_(other.instance_), held_(std::move(other.held_)) {}
        InstanceGuard& operator=(InstanceGuard&&) = delete;
        ~InstanceGuard() {
            if (!held_)
                return;
            if (--held_->depth == 0 && held_->forget) {
                // Erased while still held, so that a thread that waited on this lock sees it is no
                // longer the instance's and takes the instance's new one.
                const std::lock_guard<std::mutex> guard(impl_->instanceLocksGuard);
                const auto it = impl_->instanceLocks.find(instance_);
                if (it != impl_->instanceLocks.end() && it->second == held_)
                    impl_->instanceLocks.erase(it);
            }
            held_->mutex.unlock();
        }
        // The shut-down instance's lock goes once its outermost message ends.
        void Forget() {
            if (held_)
                held_->forget = true;
        }

    private:
        Impl* impl_ = nullptr;
        const AbstractPluginInstance* instance_ = nullptr;
        std::shared_ptr<InstanceLock> held_;
    };

    // Holds nothing without an instance.
    InstanceGuard LockInstance(const AbstractPluginInstance* instance) {
        if (!instance)
            return {};
        for (;;) {
            std::shared_ptr<InstanceLock> lock;
            {
                const std::lock_guard<std::mutex> guard(instanceLocksGuard);
                std::shared_ptr<InstanceLock>& slot = instanceLocks[instance];
                if (!slot)
                    slot = std::make_shared<InstanceLock>();
                lock = slot;
            }
            lock->mutex.lock();
            bool current = false;
            {
                const std::lock_guard<std::mutex> guard(instanceLocksGuard);
                const auto it = instanceLocks.find(instance);
                current = it != instanceLocks.end() && it->second == lock;
            }
            if (current) {
                ++lock->depth;
                return InstanceGuard(this, instance, std::move(lock));
            }
            lock->mutex.unlock();
        }
    }

    struct InstanceScope {
        InstanceGuard instance;
        std::unique_lock<std::recursive_mutex> module;
    };
    // For a message about the instance alone; without an instance it can only be about the module,
    // whose lock is taken then.
    InstanceScope LockInstanceOnly(const AbstractPluginInstance* instance) {
        InstanceScope scope{LockInstance(instance), {}};
        if (!instance)
            scope.module = LockModule();
        return scope;
    }
    // For a message about the instance that reaches what the module shares too: with one data per
    // render nothing is shared but what the states' guard keeps.
    InstanceScope LockInstanceAndModule(const AbstractPluginInstance* instance) {
        InstanceScope scope{LockInstance(instance), {}};
        if (!statePerRender)
            scope.module = LockModule();
        return scope;
    }
    bool LoggingEnabled() const { return manager && manager->IsPluginLoggingEnabled(); }

    void LoadPlugin();
    void ReadPluginMetadata(OxelHost& host, tagOxelAPI& api);
    void QueryPixelStage();
    void QueryRenderState();
    RenderState* TakeRenderState(void* context);
    RenderState* MakeRenderState();
    void GiveBackRenderState(RenderState* state);
    void FreeRenderState(RenderState& state) noexcept;
    std::int32_t SendLoadStep(OxelHost& host, tagOxelAPI& api, std::int32_t message);
    std::int32_t Send(OxelHost& host, tagOxelAPI& api, std::int32_t message);
    void Unload() noexcept;
};

PluginFile::PluginFile(const std::wstring& path, PluginManager* manager) : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    impl_->manager = manager;
    impl_->path = path;
    impl_->root = project::PluginUINode::CreateTreeRoot();
    impl_->current = impl_->root;
    FillExtensions(impl_->extensions);
    try {
        if (!impl_->module.Open(PathBytesFromWide(path)))
            throw LoadLibraryError(impl_->module.Error());
        impl_->LoadPlugin();
    } catch (...) {
        impl_->Unload();
        throw;
    }
}

PluginFile::~PluginFile() {
    impl_->Unload();
}

void PluginFile::Impl::LoadPlugin() {
    info = reinterpret_cast<OxelPluginInfoFn>(module.Symbol("PluginInfo"));
    notify = reinterpret_cast<OxelNotifyFn>(module.Symbol("Notify"));
    if (!info || !notify)
        throw std::runtime_error("Missing API");

    OxelHost host;
    tagOxelAPI api;
    owner->CreateAPI(host, api, nullptr);
    ReadPluginMetadata(host, api);

    std::int32_t result = SendLoadStep(host, api, OxelPluginLoaded);
    if (result != OxelNotifySuccess)
        throw std::runtime_error("PluginLoaded returned error " + std::to_string(result));
    moduleData = api.pluginData;
    loaded = true;

    owner->CreateAPI(host, api, nullptr);
    result = SendLoadStep(host, api, OxelQueryProperties);
    if (result != OxelNotifySuccess)
        throw std::runtime_error("QueryProperties returned error " + std::to_string(result));

    // Only the module's own errors count against it: whatever earlier work (the host's start-up, a
    // module refused before) left pending is not its fault.
    DrainGlErrors();
    owner->CreateAPI(host, api, nullptr);
    result = SendLoadStep(host, api, OxelRenderSetup);
    ForgetEngineGlState();
    if (result != OxelNotifySuccess)
        throw std::runtime_error("RenderSetup returned error " + std::to_string(result));
    if (const unsigned error = ReadGlErrorOnce(); error != 0)
        throw std::runtime_error("RenderSetup caused an OpenGL error: " + std::to_string(error));
    FlushGl();
    QueryPixelStage();
    QueryRenderState();
    ready = true;
}

void PluginFile::Impl::QueryRenderState() {
    OxelHost host;
    tagOxelAPI api;
    owner->CreateAPI(host, api, nullptr);
    if (Send(host, api, OxelQueryRenderState) != OxelNotifyStatePerRender)
        return;
    // The data made at load is the first of the module's render states, kept with the context it
    // was built on.
    auto first = std::make_unique<RenderState>();
    first->data = moduleData;
    first->context = HasCurrentGlContext() ? glcontext::Current().context : nullptr;
    idleStates.push_back(first.get());
    states.push_back(std::move(first));
    moduleData = nullptr;
    statePerRender = true;
}

// A free state, one last used on this context first (its programs are then ready there without a
// wait); null when every state is in a render and no other could be made.
PluginFile::Impl::RenderState* PluginFile::Impl::TakeRenderState(void* context) {
    {
        const std::lock_guard<std::mutex> guard(statesGuard);
        if (!idleStates.empty()) {
            auto it = std::find_if(idleStates.begin(), idleStates.end(),
                                   [&](const RenderState* state) { return state->context == context; });
            if (it == idleStates.end())
                it = idleStates.end() - 1;
            RenderState* state = *it;
            idleStates.erase(it);
            return state;
        }
    }
    return MakeRenderState();
}

// Messages 0 and 8 on the calling thread, outside the guard: building programs takes long, and
// another render of the module need not wait for it.
PluginFile::Impl::RenderState* PluginFile::Impl::MakeRenderState() {
    auto state = std::make_unique<RenderState>();
    OxelHost host;
    tagOxelAPI api;
    owner->CreateAPI(host, api, nullptr);
    if (Send(host, api, OxelPluginLoaded) != OxelNotifySuccess || !api.pluginData)
        return nullptr;
    state->data = api.pluginData;
    const bool withContext = HasCurrentGlContext();
    owner->CreateAPI(host, api, nullptr);
    api.pluginData = state->data;
    const std::int32_t built = Send(host, api, OxelRenderSetup);
    if (withContext) {
        DrainGlErrors();
        ForgetEngineGlState();
        state->context = glcontext::Current().context;
    }
    if (built != OxelNotifySuccess) {
        if (LoggingEnabled())
            WriteDiagnosticLine("Plugin " + Utf8FromWide(name) +
                                ": RenderSetup failed for another render at once");
        FreeRenderState(*state);
        return nullptr;
    }
    const std::lock_guard<std::mutex> guard(statesGuard);
    states.push_back(std::move(state));
    return states.back().get();
}

void PluginFile::Impl::GiveBackRenderState(RenderState* state) {
    const std::lock_guard<std::mutex> guard(statesGuard);
    idleStates.push_back(state);
}

void PluginFile::Impl::FreeRenderState(RenderState& state) noexcept {
    OxelHost host;
    tagOxelAPI api;
    owner->CreateAPI(host, api, nullptr);
    api.pluginData = state.data;
    Send(host, api, OxelPluginUnload);
    DeleteFence(state.fence);
    state = {};
}

void PluginFile::Impl::QueryPixelStage() {
    if (type != AbstractPlugin::TypeVideoEffect && type != AbstractPlugin::TypeVideoTransition)
        return;
    OxelHost host;
    tagOxelAPI api;
    owner->CreateAPI(host, api, nullptr);
    tagOxelPixelStage offer;
    std::memset(&offer, 0, sizeof offer);
    api.messageData = &offer;
    // Anything but a stage offered whole leaves the module drawing its own passes, as modules built
    // before the message do.
    if (Send(host, api, OxelQueryPixelStage) == OxelNotifySuccess)
        stage = StageOffered(offer);
}

void PluginFile::Impl::ReadPluginMetadata(OxelHost& host, tagOxelAPI& api) {
    InfoBuffer nameBuffer(OxelNameUnits), categoryBuffer(OxelCategoryPathUnits),
        authorBuffer(OxelAuthorUnits), copyrightBuffer(OxelCopyrightUnits);
    tagOxelPluginInfo record;
    std::memset(&record, 0, sizeof record);
    record.name = nameBuffer.data.data();
    record.categoryPath = categoryBuffer.data.data();
    record.author = authorBuffer.data.data();
    record.copyright = copyrightBuffer.data.data();
    try {
        info(&host, &api, &record);
    } catch (...) {
        throw std::runtime_error("PluginInfo raised an exception");
    }

    type = PluginTypeOf(record.type);
    id.Data1 = record.id.data1;
    id.Data2 = record.id.data2;
    id.Data3 = record.id.data3;
    std::memcpy(id.Data4.data(), record.id.data4, sizeof record.id.data4);
    name = nameBuffer.Text();
    categoryPath = categoryBuffer.Text();
    author = authorBuffer.Text();
    copyright = copyrightBuffer.Text();
    version = {record.version[0], record.version[1], record.version[2], record.version[3]};
    requiredFeatures = record.requiredFeatures;
}

std::int32_t PluginFile::Impl::SendLoadStep(OxelHost& host, tagOxelAPI& api, std::int32_t message) {
    try {
        return notify(&host, &api, message);
    } catch (...) {
        throw std::runtime_error(std::string(MessageName(message)) + " raised an exception");
    }
}

std::int32_t PluginFile::Impl::Send(OxelHost& host, tagOxelAPI& api, std::int32_t message) {
    const char* what = nullptr;
    std::string text;
    try {
        return notify(&host, &api, message);
    } catch (const std::exception& e) {
        text = e.what();
        what = text.c_str();
    } catch (...) {
        what = "an unknown exception";
    }
    if (LoggingEnabled())
        WriteDiagnosticLine("Plugin " + Utf8FromWide(name) + ": " + MessageName(message) + " raised " + what);
    return OxelNotifyFailed;
}

void PluginFile::Impl::Unload() noexcept {
    if (!module.IsOpen())
        return;
    if (loaded) {
        const auto lock = LockModule();
        if (statePerRender) {
            // Nobody renders with a file that goes: every state is back.
            for (const std::unique_ptr<RenderState>& state : states)
                FreeRenderState(*state);
            states.clear();
            idleStates.clear();
        } else {
            OxelHost host;
            tagOxelAPI api;
            owner->CreateAPI(host, api, nullptr);
            Send(host, api, OxelPluginUnload);
            DeleteFence(shared.fence);
            shared = {};
        }
        moduleData = nullptr;
        loaded = false;
    }
    DrainGlErrors();
    module.Close();
}

void PluginFile::CreateAPI(OxelHost& host, tagOxelAPI& api, AbstractPluginInstance* instance) {
    std::memset(&host, 0, sizeof host);
    std::memset(&api, 0, sizeof api);
    host.manager = impl_->manager;
    host.pluginFile = this;
    host.instance = instance;
    api.extensions = &impl_->extensions;
    api.pluginData = impl_->moduleData;
    api.instanceData = instance ? instance->InstanceData() : nullptr;
    api.loggingEnabled = impl_->LoggingEnabled() ? 1 : 0;
    FillCallbacks(api);
}

// --- accessors ------------------------------------------------------------------------------------

const std::wstring& PluginFile::Path() const {
    return impl_->path;
}
const kcore::KtID& PluginFile::ID() const {
    return impl_->id;
}
AbstractPlugin::PluginType PluginFile::Type() const {
    return impl_->type;
}
const std::wstring& PluginFile::Name() const {
    return impl_->name;
}
const std::wstring& PluginFile::Author() const {
    return impl_->author;
}
const std::wstring& PluginFile::Copyright() const {
    return impl_->copyright;
}
const std::wstring& PluginFile::CategoryPath() const {
    return impl_->categoryPath;
}
const AbstractPlugin::VersionInfo& PluginFile::Version() const {
    return impl_->version;
}
int PluginFile::RequiredFeatures() const {
    return impl_->requiredFeatures;
}
project::PropertyManager& PluginFile::Properties() {
    return impl_->properties;
}
const project::PropertyManager& PluginFile::Properties() const {
    return impl_->properties;
}
const project::PluginUITreeNodePtr& PluginFile::UI() const {
    return impl_->root;
}
project::PluginUITreeNodePtr PluginFile::CurrentUINode() const {
    return impl_->current;
}
void PluginFile::SetCurrentUINode(const project::PluginUITreeNodePtr& node) {
    impl_->current = node;
}
PluginManager* PluginFile::Manager() const {
    return impl_->manager;
}
void PluginFile::DetachManager() {
    impl_->manager = nullptr;
}
bool PluginFile::IsReady() const {
    return impl_->ready;
}

// --- messages -------------------------------------------------------------------------------------

void PluginFile::SetupInstance(AbstractPluginInstance* instance) {
    auto lock = impl_->LockInstanceAndModule(instance);
    OxelHost host;
    tagOxelAPI api;
    CreateAPI(host, api, instance);
    impl_->Send(host, api, OxelSetupInstance);
    if (instance)
        instance->SetInstanceData(api.instanceData);
}

void PluginFile::ShutdownInstance(AbstractPluginInstance* instance) {
    auto lock = impl_->LockInstanceAndModule(instance);
    OxelHost host;
    tagOxelAPI api;
    CreateAPI(host, api, instance);
    impl_->Send(host, api, OxelShutdownInstance);
    if (instance)
        instance->SetInstanceData(nullptr);
    lock.instance.Forget();
}

void PluginFile::SerializeInstanceData(AbstractPluginInstance* instance, void* document, void* element) {
    auto lock = impl_->LockInstanceOnly(instance);
    OxelHost host;
    tagOxelAPI api;
    CreateAPI(host, api, instance);
    host.document = document;
    host.element = element;
    api.writeInstanceData = WriteInstanceDataCallback();
    impl_->Send(host, api, OxelSerializeInstanceData);
}

void PluginFile::DeserializeInstanceData(AbstractPluginInstance* instance, unsigned char* bytes, int count) {
    auto lock = impl_->LockInstanceOnly(instance);
    OxelHost host;
    tagOxelAPI api;
    CreateAPI(host, api, instance);
    api.serialData = bytes;
    api.serialSize = count;
    impl_->Send(host, api, OxelDeserializeInstanceData);
}

void PluginFile::NotifyPropertyChanged(AbstractPluginInstance* instance, const char* key) {
    auto lock = impl_->LockInstanceOnly(instance);
    OxelHost host;
    tagOxelAPI api;
    CreateAPI(host, api, instance);
    tagOxelNotifyInfo notice;
    std::memset(&notice, 0, sizeof notice);
    notice.key = key;
    api.notifyInfo = &notice;
    impl_->Send(host, api, OxelPropertyChanged);
}

int PluginFile::GetRenderGrowth(AbstractPluginInstance* instance, tagOxelRenderContext* record) {
    auto lock = impl_->LockInstanceOnly(instance);
    OxelHost host;
    tagOxelAPI api;
    CreateAPI(host, api, instance);
    api.messageData = record;
    impl_->Send(host, api, OxelGetRenderGrowth);
    DrainGlErrors();
    return 0;
}

int PluginFile::Render(AbstractPluginInstance* instance, void* record) {
    const bool withContext = HasCurrentGlContext();
    const bool video =
        impl_->type == AbstractPlugin::TypeVideoEffect || impl_->type == AbstractPlugin::TypeVideoTransition;
    if (video && withContext)
        UnbindArrayBuffer();
    auto lock = impl_->LockInstanceAndModule(instance);
    void* const context = video && withContext ? glcontext::Current().context : nullptr;
    // A render that a callback of this one leads to (a layer with the same module) takes a state of
    // its own, so that it never works on the data the outer render is part way through.
    Impl::RenderState* state = impl_->statePerRender ? impl_->TakeRenderState(context) : &impl_->shared;
    if (!state) {
        if (impl_->LoggingEnabled())
            WriteDiagnosticLine("Plugin " + Utf8FromWide(impl_->name) + ": Render not sent, no module data");
        return 0;
    }
    if (context && state->fence) {
        if (state->context != context)
            AwaitAndDeleteFence(state->fence);
        else
            DeleteFence(state->fence);
        state->fence = nullptr;
    }
    OxelHost host;
    tagOxelAPI api;
    CreateAPI(host, api, instance);
    if (impl_->statePerRender)
        api.pluginData = state->data;
    api.messageData = record;
    const std::int32_t answer = impl_->Send(host, api, OxelRender);
    // A module stops part way only for a render the engine said was given up, and the engine then
    // stops the render itself; the same answer without that is the module's fault.
    const glaro::PluginRenderServices* engine = RenderRecordScope::ServicesOf(record);
    if (answer == OxelNotifyGivenUp && !(engine && engine->AnsweredGivenUp()) && impl_->LoggingEnabled())
        WriteDiagnosticLine("Plugin " + Utf8FromWide(impl_->name) +
                            ": answered a render given up that was not");
    if (withContext) {
        DrainGlErrors();
        if (context) {
            state->fence = FenceGl();
            state->context = context;
        }
        ForgetEngineGlState();
    }
    if (impl_->statePerRender)
        impl_->GiveBackRenderState(state);
    return 0;
}

std::uint64_t PluginFile::ModuleLockWaits() const {
    return impl_->moduleLockWaits.load(std::memory_order_relaxed);
}

bool PluginFile::KeepsStatePerRender() const {
    return impl_->statePerRender;
}

const project::PixelStage* PluginFile::Stage() const {
    return impl_->stage ? &*impl_->stage : nullptr;
}

bool PluginFile::StageValues(AbstractPluginInstance* instance, void* record, project::StageValues& values) {
    values = {};
    if (!impl_->stage)
        return false;
    // As a render does: the module may read what its instances share.
    auto lock = impl_->LockInstanceAndModule(instance);
    OxelHost host;
    tagOxelAPI api;
    CreateAPI(host, api, instance);
    StageValuesCall call;
    std::memset(&call.record, 0, sizeof call.record);
    call.record.render = record;
    call.record.setUniform = SetStageUniform;
    call.values = &values;
    api.messageData = &call.record;
    const bool given = impl_->Send(host, api, OxelStageValues) == OxelNotifySuccess &&
                       call.record.variant >= 0 &&
                       call.record.variant < std::int32_t(impl_->stage->variants.size());
    values.variant = call.record.variant;
    values.keepsCube = (call.record.flags & OxelStageKeepsCube) != 0;
    if (!given)
        values = {};
    return given;
}

void PluginFile::NotifyInstanceRestored(AbstractPluginInstance* instance,
                                        const AbstractPlugin::VersionInfo& version) {
    auto lock = impl_->LockInstanceOnly(instance);
    OxelHost host;
    tagOxelAPI api;
    CreateAPI(host, api, instance);
    std::uint32_t numbers[4] = {version.major, version.minor, version.revision, version.build};
    tagOxelNotifyInfo notice;
    std::memset(&notice, 0, sizeof notice);
    notice.version = numbers;
    notice.versionNumber = VersionNumber(version);
    api.notifyInfo = &notice;
    impl_->Send(host, api, OxelInstanceRestored);
}

std::int32_t PluginFile::VersionNumber(const AbstractPlugin::VersionInfo& version) {
    const std::string digits = std::to_string(version.major) + std::to_string(version.minor) +
                               std::to_string(version.revision) + std::to_string(version.build);
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc() && end == digits.data() + digits.size() ? number : 0;
}

} // namespace oxel::tovik
