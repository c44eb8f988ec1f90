#pragma once
// The one effect plug-in of the fuzz target and its seeds: the test plug-in "Glow" under a fixed
// identity, so that the seeds and the dictionary can name it.

#include "../tests/EffectTestSupport.h"

namespace oxel::project {

inline std::shared_ptr<testsupport::FakePlugin> MakeFuzzPlugin() {
    auto plugin = MakeGlow();
    plugin->id = KtID(std::string("6d1f4a52-0c3e-4b8e-9a55-2f0e7c1d9b30"));
    return plugin;
}

} // namespace oxel::project
