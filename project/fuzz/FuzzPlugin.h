#pragma once
// The plug-ins of the fuzz target and its seeds: the test plug-ins "Glow" (an effect) and
// "Dissolve" (a transition) under fixed identities, so that the seeds and the dictionary can name
// them.

#include <project/testing/EffectTestSupport.h>
#include <project/testing/TransitionTestSupport.h>

#include <project/testing/FakePluginManager.h>

namespace oxel::project {

inline std::shared_ptr<testsupport::FakePlugin> MakeFuzzPlugin() {
    auto plugin = MakeGlow();
    plugin->id = KtID(std::string("6d1f4a52-0c3e-4b8e-9a55-2f0e7c1d9b30"));
    return plugin;
}

inline std::shared_ptr<testsupport::FakeVideoTransitionPlugin> MakeFuzzTransition() {
    auto plugin = MakeDissolve();
    plugin->id = KtID(std::string("3b7e2c90-5d14-4f6a-8e21-c0a9d4b85f17"));
    return plugin;
}

// A manager holding both.
inline std::shared_ptr<testsupport::FakePluginManager> MakeFuzzPluginManager() {
    auto manager = std::make_shared<testsupport::FakePluginManager>();
    manager->Add(MakeFuzzPlugin());
    manager->Add(MakeFuzzTransition());
    return manager;
}

} // namespace oxel::project
