#pragma once
// How the program makes its render engines: the numbers every engine is made with, and the one
// call that makes an engine of a project on a context.

#include <settings/LorvexAppApi.h>

#include <memory>
#include <string>

namespace oxel::glaro {
class AbstractGlaroContext;
class Glaro;
} // namespace oxel::glaro

namespace oxel::project {
class FontCache;
class Project;
} // namespace oxel::project

namespace oxel::ui::common {

// The defaults are the program's own; an engine that shares the machine with others (an export
// lane) is given smaller caches.
struct EngineRecipe {
    // How many further like entries one draw batch takes in before the engine flushes.
    int batchLimit = 50;
    // The budgets of the engine's texture pool and render-buffer pool, in MiB.
    int texturePoolLimit = 100;
    int renderBufferPoolLimit = 70;
    // The capacities of its image-texture cache and of its pixel-data cache, in MiB.
    int textureCacheBudget = 128;
    int pixelCacheBudget = 500;
};

// Makes the engine of project on context, which must be current on the calling thread (the engine
// takes the current one as its own). Its text layers draw with the fonts of fontCache; its
// prefetcher reads its settings under registryKey (none when empty); log writes its shaders' build
// logs to standard output. Throws what glaro::Glaro::Create throws.
LORVEX_APP_API std::shared_ptr<glaro::Glaro>
MakeEngine(const std::shared_ptr<glaro::AbstractGlaroContext>& context,
           const std::shared_ptr<project::Project>& project,
           const std::shared_ptr<project::FontCache>& fontCache, const std::wstring& registryKey, bool log,
           const EngineRecipe& recipe = {});

} // namespace oxel::ui::common
