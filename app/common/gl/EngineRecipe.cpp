/*
 * Hands a project, a context and a recipe's numbers to the engine's own factory, so that callers
 * set limits by name rather than by position.
 */
#include <common/gl/EngineRecipe.h>

#include <glaro/Glaro.h>

namespace oxel::ui::common {

std::shared_ptr<glaro::Glaro> MakeEngine(const std::shared_ptr<glaro::AbstractGlaroContext>& context,
                                         const std::shared_ptr<project::Project>& project,
                                         const std::shared_ptr<project::FontCache>& fontCache,
                                         const std::wstring& registryKey, bool log,
                                         const EngineRecipe& recipe) {
    // batchLimit goes before log and the other four numbers after it; a swap among them would
    // still compile.
    return glaro::Glaro::Create(context, project, fontCache, registryKey, recipe.batchLimit, log,
                                recipe.texturePoolLimit, recipe.renderBufferPoolLimit,
                                recipe.textureCacheBudget, recipe.pixelCacheBudget);
}

} // namespace oxel::ui::common
