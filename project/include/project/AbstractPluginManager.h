#pragma once
// The document's view of the plug-in host: the loaded effect plug-ins and the project that is open.
// The host implements it; the manager only points back to its project weakly, so holding the
// manager inside the project keeps no project alive.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/ProjectApi.h>

#include <memory>

namespace oxel::project {

class Project;
using ProjectPtr = std::shared_ptr<Project>;
class AbstractPlugin;
class AbstractPluginTreeNode;

class PROJECT_API AbstractPluginManager {
public:
    AbstractPluginManager() = default;
    AbstractPluginManager(const AbstractPluginManager&) = default;
    AbstractPluginManager& operator=(const AbstractPluginManager&) = default;
    virtual ~AbstractPluginManager() {}

    // Empty when no project is set or the project has been destroyed.
    virtual ProjectPtr CurrentProject() const = 0;
    virtual void SetCurrentProject(const ProjectPtr& project) = 0;
    virtual const kcore::KtList<std::shared_ptr<AbstractPlugin>>& Plugins() const = 0;
    // Empty when no loaded plug-in has that identity.
    virtual std::shared_ptr<AbstractPlugin> PluginByID(const kcore::KtID& id) const = 0;
    virtual std::shared_ptr<AbstractPluginTreeNode> PluginCategoryTree() const = 0;
};

} // namespace oxel::project
