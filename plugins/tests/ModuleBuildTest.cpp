// What the module rule guarantees at run time: a module's symbols bind to its own definitions even
// when the process already has the same names in its global scope, and a module really unloads.
// (That every module exports exactly PluginInfo and Notify is the ModuleExports check over the
// whole build tree.)

#include <plugintest/RealHost.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

TEST(ModuleBuild, AModuleCallsItsOwnFunctionsWhateverTheHostDefines) {
    void* host = ::dlopen(OXEL_INTERPOSITION_HOST, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_TRUE(host) << ::dlerror();
    const auto hostWhoAmI = reinterpret_cast<int (*)()>(::dlsym(host, "_Z6WhoAmIv"));
    ASSERT_TRUE(hostWhoAmI);
    EXPECT_EQ(hostWhoAmI(), 17);

    void* module = ::dlopen(OXEL_INTERPOSITION_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module) << ::dlerror();
    const auto notify = reinterpret_cast<OxelNotifyFn>(::dlsym(module, "Notify"));
    ASSERT_TRUE(notify);
    EXPECT_EQ(notify(nullptr, nullptr, 3), 41);
    EXPECT_EQ(::dlsym(module, "_Z6WhoAmIv"), nullptr);
    ::dlclose(module);
    ::dlclose(host);
}

TEST(ModuleBuild, AModuleUnloadsWhenClosed) {
    const std::string path =
        oxel::plugintest::PluginFolder() + "/VideoTransitions/cross-dissolve/cross-dissolve.lvxm";
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module) << ::dlerror();
    ::dlclose(module);
    EXPECT_EQ(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "something keeps the module loaded";
}

} // namespace
