#pragma once
// A plug-in manager for tests: the plug-ins it is given, found by ID, with their category tree
// rebuilt on every Add, and the current project held weakly as the host's manager holds it.

#include <project/AbstractPlugin.h>
#include <project/AbstractPluginManager.h>
#include <project/PluginCategoryTree.h>

#include <memory>

namespace oxel::project::testsupport {

class FakePluginManager : public AbstractPluginManager {
public:
    FakePluginManager();

    // Adds the plug-in (the manager owns it from now on) and rebuilds the category tree.
    void Add(const AbstractPluginPtr& plugin);
    // Forgets the plug-in, as when it is unloaded: instances keep only their weak reference.
    void Remove(const AbstractPluginPtr& plugin);

    ProjectPtr CurrentProject() const override { return project_.lock(); }
    void SetCurrentProject(const ProjectPtr& project) override { project_ = project; }
    const kcore::KtList<AbstractPluginPtr>& Plugins() const override { return plugins_; }
    AbstractPluginPtr PluginByID(const kcore::KtID& id) const override;
    PluginTreeNodePtr PluginCategoryTree() const override { return tree_; }

private:
    kcore::KtList<AbstractPluginPtr> plugins_;
    PluginTreeNodePtr tree_;
    std::weak_ptr<Project> project_;
};

} // namespace oxel::project::testsupport
