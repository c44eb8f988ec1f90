/*
 * Keeps a plugin list and a category tree that is rebuilt from it after each addition or removal,
 * so both describe the same plugins.
 */
#include <project/testing/FakePluginManager.h>

namespace oxel::project::testsupport {

FakePluginManager::FakePluginManager() : tree_(BuildPluginCategoryTree(plugins_)) {}

void FakePluginManager::Add(const AbstractPluginPtr& plugin) {
    plugins_.Append(plugin);
    tree_ = BuildPluginCategoryTree(plugins_);
}

void FakePluginManager::Remove(const AbstractPluginPtr& plugin) {
    plugins_.Remove(plugin);
    tree_ = BuildPluginCategoryTree(plugins_);
}

// Searches linearly; the first match wins and an unknown identifier yields null.
AbstractPluginPtr FakePluginManager::PluginByID(const kcore::KtID& id) const {
    for (const AbstractPluginPtr& plugin : plugins_)
        if (plugin->ID() == id)
            return plugin;
    return nullptr;
}

} // namespace oxel::project::testsupport
