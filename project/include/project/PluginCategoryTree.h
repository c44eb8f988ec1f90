#pragma once
// The loaded plug-ins as a tree of categories, for nested menus and folders of effects: the root,
// category nodes named after the pieces of the plug-ins' category paths, and one leaf per plug-in.
// Parents own their children; nodes never point to their parents, and plug-in nodes never keep
// a plug-in alive.

#include <kcore/KtList.h>
#include <project/ProjectApi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

class AbstractPlugin;

class PROJECT_API AbstractPluginTreeNode {
public:
    enum NodeType : std::int32_t {
        RootNode = 0,     // a PluginTreeCategoryNode named "Root"
        CategoryNode = 1, // a PluginTreeCategoryNode
        PluginNode = 2,   // a PluginTreePluginNode
    };
    using NodeList = kcore::KtList<std::shared_ptr<AbstractPluginTreeNode>, std::vector>;

    AbstractPluginTreeNode() = default;
    AbstractPluginTreeNode(const AbstractPluginTreeNode&) {}
    AbstractPluginTreeNode& operator=(const AbstractPluginTreeNode&) { return *this; }
    virtual ~AbstractPluginTreeNode() {}

    virtual NodeType Type() const = 0;
    virtual const std::wstring& Name() const = 0;
    virtual NodeList& ChildNodes() = 0;
    virtual const NodeList& ChildNodes() const = 0;
};

using PluginTreeNodePtr = std::shared_ptr<AbstractPluginTreeNode>;

class PROJECT_API PluginTreeCategoryNode final : public AbstractPluginTreeNode {
public:
    static PluginTreeNodePtr CreateRootNode();
    // Any name is accepted, the empty one too.
    static PluginTreeNodePtr Create(const std::wstring& name);

    NodeType Type() const override { return type_; }
    const std::wstring& Name() const override { return name_; }
    NodeList& ChildNodes() override { return children_; }
    const NodeList& ChildNodes() const override { return children_; }

private:
    PluginTreeCategoryNode(const std::wstring& name, NodeType type);

    std::wstring name_;
    NodeType type_;
    NodeList children_;
};

class PROJECT_API PluginTreePluginNode final : public AbstractPluginTreeNode {
public:
    // An empty plug-in gives a node whose Plugin() is empty.
    static PluginTreeNodePtr Create(const std::shared_ptr<AbstractPlugin>& plugin);

    NodeType Type() const override { return PluginNode; }
    // The plug-in's own name, valid while the plug-in lives; the empty text once it is gone.
    const std::wstring& Name() const override;
    NodeList& ChildNodes() override { return children_; }
    const NodeList& ChildNodes() const override { return children_; }
    // Empty once the plug-in has been destroyed.
    std::shared_ptr<AbstractPlugin> Plugin() const { return plugin_.lock(); }

private:
    explicit PluginTreePluginNode(const std::shared_ptr<AbstractPlugin>& plugin);

    std::weak_ptr<AbstractPlugin> plugin_;
    NodeList children_;
};

// Sorts plugins in place, by category path and then by name (both compared by their UTF-16 code
// units, case-sensitively; plug-ins equal in both keep no fixed order), and builds their tree: each path is
// split at every "|" (empty pieces count, an empty path gives none), each piece enters the first category
// child of that name or appends a new category, and the plug-in's node is appended to the node
// reached. Only category nodes are entered, so that a plug-in named like a later category piece
// does not swallow that category. Returns the new root.
PROJECT_API PluginTreeNodePtr
BuildPluginCategoryTree(kcore::KtList<std::shared_ptr<AbstractPlugin>>& plugins);

} // namespace oxel::project
