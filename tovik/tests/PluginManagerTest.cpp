// The manager over a real folder of modules: the walk, the log in every mode, refusals and
// duplicates, the sorted list, the map, the category tree, the type filter, the weak current
// project and who keeps a module loaded.

#include "TovikTestSupport.h"

#include "PluginWrappers.h"

#include <project/EffectInstance.h>
#include <project/PluginCategoryTree.h>
#include <project/Project.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>

namespace fs = std::filesystem;
using namespace tovik::testing;
using oxel::project::AbstractPlugin;
using oxel::project::AbstractPluginTreeNode;
using oxel::tovik::PluginManager;
using Lines = std::vector<std::string>;

namespace {

// The manager takes its folder and reports its paths as wide strings, so folders, expected log
// lines and module paths all go through this one conversion.
std::wstring W(const fs::path& path) {
    return WidePath(path);
}

// Keeps the order of the list, so comparing the result with a vector checks the sorting as well as
// the contents.
std::vector<std::wstring> Names(const kcore::KtList<std::shared_ptr<AbstractPlugin>>& plugins) {
    std::vector<std::wstring> names;
    for (const auto& plugin : plugins)
        names.push_back(plugin->Name());
    return names;
}

// The tree as text: a plug-in as its name, a category as its name in quotes and its children in
// braces.
std::wstring Shape(const AbstractPluginTreeNode& node) {
    // The name of the node passed in is not written, only what lies below it. A root holding the
    // plug-in Plain and a category Color with Tint inside gives: Plain 'Color'{Tint}.
    std::wstring text;
    for (const auto& child : node.ChildNodes()) {
        // The text is empty only before the first child, so siblings are separated by one space
        // and there is none at either end.
        text += text.empty() ? L"" : L" ";
        if (child->Type() == AbstractPluginTreeNode::PluginNode)
            text += child->Name() + (child->ChildNodes().IsEmpty() ? L"" : L"{" + Shape(*child) + L"}");
        else
            text += L"'" + child->Name() + L"'{" + Shape(*child) + L"}";
    }
    return text;
}

// Asks the dynamic loader whether a module is in the process without bringing it in: with
// RTLD_NOLOAD, dlopen returns a handle only for a module that is already there. That handle still
// counts as a reference and has to be closed, or the probe itself would keep the module loaded and
// spoil later checks.
bool IsLoaded(const fs::path& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

// Google Test builds a new fixture for each test, so neither the trace nor the folder carries
// over. A manager that is local to a test body is destroyed before these members are.
class PluginManagerTest : public ::testing::Test {
protected:
    RecordingServices services;
    Trace trace;
    ScratchFolder folder;
};

TEST_F(PluginManagerTest, AFolderThatIsMissingOrAFileGivesOneErrorLineAndNothingElse) {
    // The second path does exist but is a regular file, and the manager is expected to answer it
    // with the same line as a path that is absent.
    const fs::path paths[] = {folder.Path() / "absent", folder.AddText("plugins.txt", "a file")};
    for (const fs::path& path : paths) {
        LoadedManager manager(path, PluginManager::LogErrors);
        EXPECT_EQ(manager->Log(), L"Directory does not exist: " + W(path) + L"\n");
        EXPECT_TRUE(manager->Plugins().IsEmpty());
        EXPECT_TRUE(manager->FindPluginsByType(AbstractPlugin::TypeVideoEffect).IsEmpty());
        // After a failed load the tree is a null pointer, not an empty root node, so callers have
        // to test it before walking it.
        EXPECT_EQ(manager->PluginCategoryTree(), nullptr);
        EXPECT_EQ(manager.context->calls, 0) << "nothing to load, no context needed";
    }
}

TEST_F(PluginManagerTest, EachLogModeWritesItsLines) {
    // Each module gets a subfolder of its own, so a case can load just one of them by passing that
    // file's parent folder.
    const fs::path good = folder.Add(FixtureId::good, "a/good.lvxm");
    const fs::path broken = folder.Add(FixtureId::no_notify, "b/broken.lvxm");
    const std::wstring loadedGood = L"Loading plugin: " + W(good) + L"\nLoaded\n";
    // Both logging modes share this text. The information mode puts the "Loading plugin" line in
    // front of it, while the error mode starts with the refusal itself.
    const std::wstring refused =
        L"Could not load plugin: " + W(broken) + L"\n  due to exception: Missing API\n";
    const struct {
        fs::path path;
        PluginManager::LogMode mode;
        std::wstring log;
    } cases[] = {
        {good.parent_path(), PluginManager::LogNothing, L""},
        {good.parent_path(), PluginManager::LogErrors, L""},
        {good.parent_path(), PluginManager::LogInformation, loadedGood},
        {broken.parent_path(), PluginManager::LogNothing, L""},
        {broken.parent_path(), PluginManager::LogErrors, refused},
        {broken.parent_path(), PluginManager::LogInformation,
         L"Loading plugin: " + W(broken) + L"\n" + refused},
    };
    for (const auto& c : cases) {
        LoadedManager manager(c.path, c.mode);
        EXPECT_EQ(manager->Log(), c.log) << c.mode;
        EXPECT_EQ(manager->ManagerLogMode(), c.mode);
    }
}

TEST_F(PluginManagerTest, AFileTheLoaderRefusesGetsItsReasonInTheDetailedLogOnly) {
    const fs::path bad = folder.AddText("bad.lvxm", "not a module");
    const std::wstring errors =
        L"Could not load plugin: " + W(bad) + L"\n  due to exception: LoadLibrary failed\n";
    // The temporary manager lives until the end of the full expression, so its log can still be
    // compared here.
    EXPECT_EQ(LoadedManager(folder.Path(), PluginManager::LogErrors)->Log(), errors);

    // The log is stored in a string of its own because the manager that produced it is destroyed
    // at the end of this statement.
    const std::wstring detailed = LoadedManager(folder.Path(), PluginManager::LogInformation)->Log();
    // What follows "reason:" is worded by the system's loader. Only this prefix is compared
    // exactly; past it the test looks just for the file name and a closing line break.
    const std::wstring head = L"Loading plugin: " + W(bad) + L"\n" + errors + L"  reason: ";
    // If the log is shorter than the prefix, substr returns what there is and the comparison
    // fails. The assertion stops the test there, since the search below starts at the prefix's
    // end.
    ASSERT_EQ(detailed.substr(0, head.size()), head);
    EXPECT_NE(detailed.find(L"bad.lvxm", head.size()), std::wstring::npos) << "the loader's text";
    EXPECT_EQ(detailed.back(), L'\n');
}

TEST_F(PluginManagerTest, TheWalkEntersSubfoldersButFollowsNoLinkAndTakesOnlyLowerCaseModules) {
    // The module in this second folder can be reached only through the directory link made below,
    // so a walk that followed the link would add a Tint to the list.
    ScratchFolder elsewhere;
    elsewhere.Add(FixtureId::tint);
    const fs::path good = folder.Add(FixtureId::good, "sub/deeper/good.lvxm");
    folder.AddText("note.txt", "not a module");
    folder.AddText("bad.lvxm", "not a module either");
    // This file and the next hold real modules under names that do not match, so it is the name
    // that keeps them out, not a failed load.
    folder.Add(FixtureId::waves, "WAVES.LVXM");
    folder.Add(FixtureId::bulge, "bulge.lvxm.off");
    // The target of this link is a module the walk finds anyway. Following it would load that
    // module again, which would show in the trace and as a duplicate in the log.
    fs::create_symlink(good, folder.Path() / "link.lvxm");
    fs::create_symlink(elsewhere.Path(), folder.Path() / "linked");

    // A relative folder: the modules are still loaded by absolute path.
    const fs::path previous = fs::current_path();
    // The bare folder name resolves only from its parent. The working directory belongs to the
    // whole process, so it is put back as soon as the manager has loaded.
    fs::current_path(folder.Path().parent_path());
    LoadedManager manager(folder.Path().filename(), PluginManager::LogErrors);
    fs::current_path(previous);

    ASSERT_EQ(Names(manager->Plugins()), std::vector<std::wstring>{L"Good"});
    // The expected path is absolute although the manager was given a relative folder.
    EXPECT_EQ(manager->Plugins()[0]->Path(), W(good));
    EXPECT_EQ(trace.Lines(), (Lines{"PluginInfo", "0", "2", "8", "12", "14"})) << "one module, loaded once";
    EXPECT_EQ(manager->Log(), L"Could not load plugin: " + W(folder.Path() / "bad.lvxm") +
                                  L"\n  due to exception: LoadLibrary failed\n");
    EXPECT_EQ(manager.context->calls, 1) << "made current before the modules load";
}

TEST_F(PluginManagerTest, ASecondModuleWithTheSameIdentifierIsLoadedCheckedAndUnloaded) {
    folder.Add(FixtureId::dup_a);
    folder.Add(FixtureId::dup_b);
    LoadedManager manager(folder.Path(), PluginManager::LogErrors);
    ASSERT_EQ(manager->Plugins().Count(), 1u);
    // Either file may be met first in the walk, so the test reads which one was kept and works out
    // the dropped one from it.
    const std::wstring kept = manager->Plugins()[0]->Path();
    const fs::path dropped = fs::path(kept).filename() == "dup_a.lvxm" ? folder.Path() / "dup_b.lvxm"
                                                                       : folder.Path() / "dup_a.lvxm";
    EXPECT_EQ(manager->Log(), L"A plugin already exists with the same ID." + W(dropped) + L"\n");
    EXPECT_EQ(manager->PluginByID(FixtureID(FixtureId::dup_a))->Path(), kept);
    // The second module receives the same messages as the first before it is turned away, then the
    // unload message, 1. The kept module has not received a 1.
    EXPECT_EQ(trace.Lines(),
              (Lines{"PluginInfo", "0", "2", "8", "12", "14", "PluginInfo", "0", "2", "8", "12", "14", "1"}));
    EXPECT_FALSE(IsLoaded(dropped));
}

TEST_F(PluginManagerTest, PluginsAreSortedByPathThenNameInCodeUnitsAndTreedByCategory) {
    // The modules are added in an order that differs from the expected one, so the list cannot
    // come out right merely by following the order of creation.
    for (FixtureId id : {FixtureId::waves, FixtureId::tint, FixtureId::warp_category, FixtureId::sharpen,
                         FixtureId::bulge, FixtureId::plain, FixtureId::warp_plugin})
        folder.Add(id);
    LoadedManager manager(folder.Path());

    // Plain has no category and comes first, then Blur & Sharpen, Color and Distort. Inside
    // Distort, capitals precede small letters in code units, so bulge follows Waves. Mesh is last
    // because its path goes on below Distort.
    EXPECT_EQ(Names(manager->Plugins()), (std::vector<std::wstring>{L"Plain", L"Sharpen", L"Tint", L"Warp",
                                                                    L"Waves", L"bulge", L"Mesh"}));
    EXPECT_EQ(Names(manager->FindPluginsByType(AbstractPlugin::TypeVideoEffect)), Names(manager->Plugins()));
    const auto tree = manager->PluginCategoryTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Type(), AbstractPluginTreeNode::RootNode);
    // The plug-in named "Warp" does not swallow the category "Warp" of a later path.
    EXPECT_EQ(Shape(*tree),
              L"Plain 'Blur & Sharpen'{Sharpen} 'Color'{Tint} 'Distort'{Warp Waves bulge 'Warp'{Mesh}}");
    for (const auto& plugin : manager->Plugins())
        EXPECT_EQ(manager->PluginByID(plugin->ID()), plugin);
    // A newly generated identifier belongs to no module, and the lookup answers it with null.
    EXPECT_EQ(manager->PluginByID(kcore::KtID::Generate()), nullptr);

    // A second load builds a new tree and leaves the one handed out before as it was.
    const std::wstring shapeBefore = Shape(*tree);
    // Loading again replaces the list instead of adding to it: the count stays at seven. The
    // pointer taken earlier still owns the old tree, whose four top nodes are Plain and three
    // categories.
    manager->Load(W(folder.Path()));
    EXPECT_NE(manager->PluginCategoryTree(), tree);
    EXPECT_EQ(Shape(*manager->PluginCategoryTree()), shapeBefore);
    EXPECT_EQ(tree->ChildNodes().Count(), 4u);
    EXPECT_EQ(manager->Plugins().Count(), 7u);
}

TEST_F(PluginManagerTest, TheTypeFilterKeepsListOrderAndFindsAudioTransitionsOnlyWhenThereAreSome) {
    for (FixtureId id : {FixtureId::good, FixtureId::type1, FixtureId::type3})
        folder.Add(id);
    {
        LoadedManager manager(folder.Path());
        EXPECT_TRUE(manager->FindPluginsByType(AbstractPlugin::TypeAudioTransition).IsEmpty());
        EXPECT_EQ(Names(manager->FindPluginsByType(AbstractPlugin::TypeAudioEffect)),
                  std::vector<std::wstring>{L"Audio effect"});
    }
    // The manager above is gone by now, and this file is seen only by the next one, which walks
    // the folder afresh.
    folder.Add(FixtureId::type2);
    LoadedManager manager(folder.Path());
    const auto transitions = manager->FindPluginsByType(AbstractPlugin::TypeAudioTransition);
    ASSERT_EQ(transitions.Count(), 1u);
    // The filtered list and the lookup by identifier hand out the same object, not two wrappers
    // for one module.
    EXPECT_EQ(transitions[0], manager->PluginByID(FixtureID(FixtureId::type2)));
    EXPECT_EQ(Names(manager->FindPluginsByType(AbstractPlugin::TypeVideoTransition)),
              std::vector<std::wstring>{L"Transition"});
}

TEST_F(PluginManagerTest, TheCurrentProjectIsHeldWeakly) {
    LoadedManager manager(folder.Path());
    auto p = std::make_shared<oxel::project::Project>();
    manager->SetCurrentProject(p);
    EXPECT_EQ(manager->CurrentProject(), p);
    // This drops the last strong reference. Had the manager kept one of its own, the project would
    // still be returned below.
    p.reset();
    EXPECT_EQ(manager->CurrentProject(), nullptr);
    auto q = std::make_shared<oxel::project::Project>();
    manager->SetCurrentProject(q);
    EXPECT_EQ(manager->CurrentProject(), q);
}

TEST_F(PluginManagerTest, TheManagerKeepsModulesLoadedAndInstancesDoNot) {
    const fs::path path = folder.Add(FixtureId::good);
    // Held by pointer so that the test decides when the manager is destroyed.
    auto manager = std::make_unique<LoadedManager>(folder.Path());
    std::shared_ptr<AbstractPlugin> plugin = (*manager)->Plugins()[0];
    auto instance = oxel::project::EffectInstance::Create(plugin);
    const std::weak_ptr<AbstractPlugin> weak = plugin;
    // Taken out of the manager so that the count of calls can still be read once the manager has
    // been reset.
    const auto context = manager->context;
    // Creating the instance has sent the module its set-up message, 3.
    EXPECT_EQ(trace.Lines().back(), "3");

    // The category tree and the instance hold the plug-in weakly; the manager's holders go with it.
    plugin.reset();
    manager.reset();
    EXPECT_EQ(context->calls, 2) << "made current again for the unloading";
    EXPECT_TRUE(weak.expired());
    // The instance outlives its plug-in and reports null for it, so code that holds an instance
    // must expect that answer.
    EXPECT_EQ(instance->Plugin(), nullptr);
    EXPECT_EQ(trace.Lines().back(), "1");
    EXPECT_FALSE(IsLoaded(path));
    trace.Clear();
    instance.reset();
    EXPECT_TRUE(trace.Lines().empty()) << "no message to a module that is gone";
}

TEST_F(PluginManagerTest, APluginHeldPastTheManagerStaysLoadedButNoLongerReachesIt) {
    const fs::path path = folder.Add(FixtureId::good);
    std::vector<void*> managers;
    std::vector<std::u16string> hostNames;
    Hooks hooks([&](std::int32_t call, OxelHost* host, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t*) {
        // Three messages are recorded: a change notice while the manager exists, another after it
        // is gone, and the unload.
        if (call == OxelPropertyChanged || call == OxelPluginUnload) {
            managers.push_back(host->manager);
            hostNames.push_back(api->getHostName(host));
        }
        return false;
    });
    auto manager = std::make_unique<LoadedManager>(folder.Path(), PluginManager::LogErrors, true);
    std::shared_ptr<AbstractPlugin> plugin = (*manager)->Plugins()[0];
    const auto instance = oxel::project::EffectInstance::Create(plugin);
    plugin->NotifyPropertyChanged(instance.get(), "radius");
    manager.reset();
    EXPECT_TRUE(IsLoaded(path)) << "held by the caller";

    // The module still gets this notice, but its host record now has a null manager and the host
    // name comes back empty.
    plugin->NotifyPropertyChanged(instance.get(), "radius");
    // The caller held the last reference, so the unload message and the unloading happen inside
    // this statement.
    plugin.reset();
    EXPECT_EQ(trace.Lines().back(), "1");
    EXPECT_FALSE(IsLoaded(path));
    ASSERT_EQ(managers.size(), 3u);
    EXPECT_NE(managers[0], nullptr);
    EXPECT_EQ(managers[1], nullptr);
    EXPECT_EQ(managers[2], nullptr);
    EXPECT_EQ(hostNames, (std::vector<std::u16string>{u"Lorvex", u"", u""}));
}

TEST_F(PluginManagerTest, WithTheLoggingFlagAModulesExceptionIsReportedOnStandardOutput) {
    folder.Add(FixtureId::good);
    Hooks hooks([](std::int32_t call, OxelHost*, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t*) -> bool {
        // The notice throws before the flag is looked at, so the check below covers the other
        // messages, those of loading and set-up among them.
        if (call == OxelPropertyChanged)
            throw std::runtime_error("bad parameter");
        // The flag reaches the module too.
        if (call >= 0 && api->loggingEnabled != 1)
            throw std::logic_error("logging flag not set");
        return false;
    });
    LoadedManager manager(folder.Path(), PluginManager::LogErrors, true);
    ASSERT_EQ(manager->Plugins().Count(), 1u);
    EXPECT_TRUE(manager->IsPluginLoggingEnabled());
    const auto instance = oxel::project::EffectInstance::Create(manager->Plugins()[0]);
    ::testing::internal::CaptureStdout();
    // Output is captured around this call alone, so nothing printed while loading can disturb the
    // exact comparison. The module's exception must end inside the wrapper, or it would fail the
    // test here.
    manager->Plugins()[0]->NotifyPropertyChanged(instance.get(), "radius");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Plugin Good: PropertyChanged raised bad parameter\n");
}

} // namespace
