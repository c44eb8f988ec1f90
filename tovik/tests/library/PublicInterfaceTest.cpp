// The host as the application links it: the shared library's exported face only, with a module of
// the host's suite. Guards the exports (a class the application needs but the library hides would
// link in the suite, which sees every object, and fail here).

#include <project/EffectInstance.h>
#include <tovik/PluginManager.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;
using oxel::project::AbstractPlugin;
using oxel::tovik::PluginManager;

TEST(PublicInterface, TheApplicationCreatesTheManagerAndUsesItsPlugins) {
    const fs::path folder = fs::temp_directory_path() / ("tovik-public-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(fs::path(TOVIK_FIXTURE_DIR) / "good.lvxm", folder / "good.lvxm");
    {
        const std::shared_ptr<oxel::project::AbstractPluginManager> created =
            PluginManager::Create(nullptr, folder.wstring(), L"Lorvex", PluginManager::Callbacks(),
                                  PluginManager::LogInformation, false);
        const auto manager = std::dynamic_pointer_cast<PluginManager>(created);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->Log(), L"Loading plugin: " + (folder / "good.lvxm").wstring() + L"\nLoaded\n");
        ASSERT_EQ(manager->Plugins().Count(), 1u);
        const auto plugin = manager->Plugins()[0];
        EXPECT_EQ(manager->FindPluginsByType(AbstractPlugin::TypeVideoEffect).Count(), 1u);
        EXPECT_NE(std::dynamic_pointer_cast<oxel::project::AbstractPlugin2D>(plugin), nullptr);
        const auto instance = oxel::project::EffectInstance::Create(plugin);
        EXPECT_EQ(instance->Plugin(), plugin);
        EXPECT_EQ(manager->HostName(), L"Lorvex");
    }
    fs::remove_all(folder);
}
