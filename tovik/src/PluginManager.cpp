/*
 * Walks a folder tree for modules, wraps each accepted one as a plug-in and writes what happened
 * to a text log. Create stores the settings first and then runs Load, which hands each matching
 * file to LoadPlugin; a module that is refused is logged and the walk goes on. Accepted plug-ins
 * are held in load order and by ID, and the category tree is built from the list once the walk is
 * over. Each PluginFile is given a plain pointer to its manager, so files that outlive the manager
 * have to be detached when it goes.
 */
#include <tovik/PluginManager.h>

#include "LayerRenderRoutines.h"
#include "PluginFile.h"
#include "PluginManagerAccess.h"
#include "PluginWrappers.h"
#include "TextConversion.h"

#include <glaro/PluginRenderServices.h>
#include <project/PluginCategoryTree.h>

#include <filesystem>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace oxel::tovik {

using project::AbstractPlugin;
using project::AbstractPluginPtr;

namespace {

constexpr std::string_view kModuleExtension = ".lvxm";

bool IsModuleName(const std::string& name) {
    // The strict comparison refuses a file named just ".lvxm" and keeps the subtraction from
    // wrapping on shorter names. "a.lvxm" has 6 characters against 5, so the comparison starts at
    // position 1 and matches. Case counts: "a.LVXM" is not taken.
    return name.size() > kModuleExtension.size() &&
           name.compare(name.size() - kModuleExtension.size(), kModuleExtension.size(), kModuleExtension) ==
               0;
}

} // namespace

// Destroyed in reverse order: the plug-ins (whose modules may call back while they unload) go before
// the host's settings, the routines and the render context.
struct PluginManager::Impl {
    // May be null; loading and unloading then go ahead without making a context current.
    std::shared_ptr<AbstractRenderContext> renderContext;
    std::weak_ptr<project::Project> currentProject;
    std::wstring hostName;
    // Converted once and kept, because HostNameUtf16 hands out a pointer into this string.
    std::u16string hostNameUtf16;
    Callbacks hostCallbacks;
    LayerRenderRoutines routines = LayerRenderRoutines::Engine();
    kcore::KtList<AbstractPluginPtr> plugins;
    // Every file this manager loaded, so that those outliving it can be told it is gone.
    std::vector<std::weak_ptr<PluginFile>> files;
    // Holds the same plug-ins as the list. LoadPlugin adds to both and Load clears both, so they
    // must be changed together.
    std::unordered_map<kcore::KtID, AbstractPluginPtr> pluginsByID;
    project::PluginTreeNodePtr categoryTree;
    std::wostringstream logStream;
    // The copy of the stream's text that Log() returns by reference.
    std::wstring logText;
    LogMode logMode = LogErrors;
    bool loggingEnabled = false;
};

// Stores the settings only; no module is loaded until Create calls Load.
PluginManager::PluginManager(const std::shared_ptr<AbstractRenderContext>& renderContext,
                             const std::wstring& hostName, const Callbacks& hostCallbacks, LogMode logMode,
                             bool loggingEnabled)
    : impl_(std::make_unique<Impl>()) {
    impl_->renderContext = renderContext;
    impl_->hostName = hostName;
    impl_->hostNameUtf16 = Utf16FromWide(hostName);
    impl_->hostCallbacks = hostCallbacks;
    impl_->logMode = logMode;
    impl_->loggingEnabled = loggingEnabled;
}

std::shared_ptr<project::AbstractPluginManager>
PluginManager::Create(const std::shared_ptr<AbstractRenderContext>& renderContext,
                      const std::wstring& pluginFolder, const std::wstring& hostName,
                      const Callbacks& hostCallbacks, LogMode logMode, bool loggingEnabled) {
    std::shared_ptr<PluginManager> manager(
        new PluginManager(renderContext, hostName, hostCallbacks, logMode, loggingEnabled));
    // Runs after construction because modules may call back while they load, and must then find
    // the settings in place.
    manager->Load(pluginFolder);
    return manager;
}

PluginManager::~PluginManager() {
    // Modules free their GL objects while they unload.
    if (impl_->renderContext) {
        // An exception leaving a destructor would end the program, so a context that cannot be
        // made current does not stop the unloading.
        try {
            impl_->renderContext->MakeCurrent();
        } catch (...) {
        }
    }
    impl_->logText.clear();
    impl_->logStream.str(std::wstring());
    // The list and the map share ownership of the plug-ins, so a module unloads here only when
    // both have let go and nobody else holds it. The files are still attached at that point, so
    // callbacks made during unloading find the manager.
    impl_->categoryTree.reset();
    impl_->pluginsByID.clear();
    impl_->plugins.Clear();
    // Whoever still holds a plug-in keeps its module loaded; its files must not reach back into
    // this manager any more.
    for (const std::weak_ptr<PluginFile>& weak : impl_->files)
        if (const std::shared_ptr<PluginFile> file = weak.lock())
            file->DetachManager();
}

// --- loading --------------------------------------------------------------------------------------

void PluginManager::Load(const std::wstring& folder) {
    // A second Load starts from nothing; otherwise modules already listed would be refused as
    // duplicates of themselves.
    impl_->plugins.Clear();
    impl_->pluginsByID.clear();
    impl_->categoryTree.reset();
    // Files still held elsewhere stay listed even though their plug-ins were just dropped, so the
    // destructor can detach them later.
    std::erase_if(impl_->files, [](const std::weak_ptr<PluginFile>& file) { return file.expired(); });

    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root(PathBytesFromWide(folder));
    // Leaving here keeps the lists empty and the category tree null.
    if (folder.empty() || !fs::is_directory(root, error)) {
        LogErrorValue(L"Directory does not exist: ", folder, true);
        return;
    }
    if (impl_->renderContext)
        impl_->renderContext->MakeCurrent();

    // Modules are loaded by absolute path only. The walk follows no symbolic link: linked folders
    // are not entered, linked files not taken.
    const fs::path base = fs::absolute(root, error);
    // An error while advancing ends the walk but keeps the plug-ins loaded so far. The order of
    // entries within a folder is unspecified, so it also decides which of two modules with the
    // same ID is met first.
    for (fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        std::error_code entryError;
        // The link test is needed beside the second one, since is_regular_file follows links.
        // Folders are skipped as entries, yet the walk still descends into them.
        if (it->is_symlink(entryError) || !it->is_regular_file(entryError))
            continue;
        if (!IsModuleName(it->path().filename().string()))
            continue;
        LoadPlugin(WideFromPathBytes(it->path().string()));
    }

    impl_->categoryTree = project::BuildPluginCategoryTree(impl_->plugins);
}

void PluginManager::LoadPlugin(const std::wstring& path) {
    LogInfoValue(L"Loading plugin: ", path, true);
    std::wstring failure;
    std::wstring reason;
    try {
        // The ID is known only after the module has loaded and run its load-time messages. On
        // either early return below, this pointer is the last owner, so the module is unloaded
        // again and the first one with that ID stays.
        const auto file = std::make_shared<PluginFile>(path, this);
        if (impl_->pluginsByID.count(file->ID()) != 0) {
            LogErrorValue(L"A plugin already exists with the same ID.", path, true);
            return;
        }
        const AbstractPluginPtr plugin = CreatePluginWrapper(file);
        if (!plugin) {
            LogErrorValue(L"Unknown plugin type for: ", path, true);
            return;
        }
        impl_->plugins.Append(plugin);
        impl_->pluginsByID.emplace(file->ID(), plugin);
        impl_->files.push_back(file);
        LogInfo(L"Loaded", true);
        return;
    } catch (const LoadLibraryError& e) {
        // This handler has to stand before the one for std::exception, a base of LoadLibraryError,
        // or the loader's own text would be lost.
        failure = WideFromUtf8(e.what());
        reason = WideFromUtf8(e.Reason());
    } catch (const std::exception& e) {
        failure = WideFromUtf8(e.what());
    } catch (...) {
        failure = L"an unknown exception";
    }
    LogErrorValue(L"Could not load plugin: ", path, true);
    LogErrorValue(L"  due to exception: ", failure, true);
    if (!reason.empty())
        LogInfoValue(L"  reason: ", reason, true);
}

// --- lists ----------------------------------------------------------------------------------------

namespace {
// The project of a thread that renders a document of its own; whether the thread has one is kept
// apart from the pointer, so that an expired copy never hands the thread the program's project.
thread_local bool threadHasProject = false;
thread_local std::weak_ptr<project::Project> threadProject;
} // namespace

project::ProjectPtr PluginManager::CurrentProject() const {
    if (threadHasProject)
        return threadProject.lock();
    return impl_->currentProject.lock();
}

// Null takes the thread back to the manager's project. The setting belongs to the thread, not to
// one manager.
void PluginManager::SetThreadProject(const project::ProjectPtr& project) {
    threadHasProject = project != nullptr;
    threadProject = project;
}

void PluginManager::SetCurrentProject(const project::ProjectPtr& project) {
    // Only a weak reference is kept: once the last owner lets go of the project, CurrentProject
    // returns null.
    impl_->currentProject = project;
}

const kcore::KtList<AbstractPluginPtr>& PluginManager::Plugins() const {
    return impl_->plugins;
}

AbstractPluginPtr PluginManager::PluginByID(const kcore::KtID& id) const {
    const auto it = impl_->pluginsByID.find(id);
    return it == impl_->pluginsByID.end() ? nullptr : it->second;
}

project::PluginTreeNodePtr PluginManager::PluginCategoryTree() const {
    return impl_->categoryTree;
}

// Builds a new list in load order, so a later Load does not change what the caller got.
kcore::KtList<AbstractPluginPtr> PluginManager::FindPluginsByType(AbstractPlugin::PluginType type) const {
    kcore::KtList<AbstractPluginPtr> found;
    for (const AbstractPluginPtr& plugin : impl_->plugins)
        if (plugin->Type() == type)
            found.Append(plugin);
    return found;
}

// --- settings and log -----------------------------------------------------------------------------

const std::wstring& PluginManager::HostName() const {
    return impl_->hostName;
}

const PluginManager::Callbacks& PluginManager::HostCallbacks() const {
    return impl_->hostCallbacks;
}

bool PluginManager::IsPluginLoggingEnabled() const {
    return impl_->loggingEnabled;
}

PluginManager::LogMode PluginManager::ManagerLogMode() const {
    return impl_->logMode;
}

void PluginManager::SetManagerLogMode(LogMode mode) {
    impl_->logMode = mode;
}

// The returned reference stays valid while the manager lives, but its text is replaced by the next
// call.
const std::wstring& PluginManager::Log() {
    impl_->logText = impl_->logStream.str();
    return impl_->logText;
}

void PluginManager::LogInfo(const std::wstring& message, bool lineEnd) {
    LogInfoValue(message, std::wstring(), lineEnd);
}

// Message and value come separately so that nothing is joined when the log mode drops the line.
void PluginManager::LogInfoValue(const std::wstring& message, const std::wstring& value, bool lineEnd) {
    if (impl_->logMode >= LogInformation)
        impl_->logStream << message << value << (lineEnd ? L"\n" : L"");
}

void PluginManager::LogError(const std::wstring& message, bool lineEnd) {
    LogErrorValue(message, std::wstring(), lineEnd);
}

void PluginManager::LogErrorValue(const std::wstring& message, const std::wstring& value, bool lineEnd) {
    if (impl_->logMode >= LogErrors)
        impl_->logStream << message << value << (lineEnd ? L"\n" : L"");
}

// --- internal access ------------------------------------------------------------------------------

const char16_t* PluginManagerAccess::HostNameUtf16(const PluginManager& manager) {
    return manager.impl_->hostNameUtf16.c_str();
}

const LayerRenderRoutines& PluginManagerAccess::Routines(const PluginManager& manager) {
    return manager.impl_->routines;
}

void PluginManagerAccess::SetRoutines(PluginManager& manager, LayerRenderRoutines routines) {
    manager.impl_->routines = std::move(routines);
}

// The default pair simply forwards to the engine it is given. The braces fill the members by
// position: first the plain layer, then the layer at a frame.
LayerRenderRoutines LayerRenderRoutines::Engine() {
    return {[](glaro::PluginRenderServices& engine, const kcore::KtID& layer, bool flag,
               std::int32_t downsample, std::int32_t steps,
               tagOxelTexture& result) { return engine.RenderLayer(layer, flag, downsample, steps, result); },
            [](glaro::PluginRenderServices& engine, const kcore::KtID& layer, bool flag, std::int32_t frame,
               std::int32_t downsample, std::int32_t steps, const kcore::KtID& stopAt,
               tagOxelTexture& result) {
                return engine.RenderLayerAtFrame(layer, flag, frame, downsample, steps, stopAt, result);
            }};
}

} // namespace oxel::tovik
