#include <project/PluginCategoryTree.h>

#include <project/AbstractPlugin.h>

#include "effects/SplitAtBars.h"

#include <algorithm>
#include <cstdint>

namespace oxel::project {

namespace {

// The order of the texts' UTF-16 code units, which the effects browser shows. It differs from the
// order of the code points (std::wstring holds UTF-32 here) only where a character beyond U+FFFF,
// a surrogate pair in UTF-16, meets one from U+E000 to U+FFFF: the pair sorts first.
bool Utf16Less(const std::wstring& a, const std::wstring& b) {
    const auto unitOrder = [](wchar_t c) {
        const auto u = static_cast<std::uint32_t>(c);
        return u >= 0xE000 && u <= 0xFFFF ? u + 0x110000 : u;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](wchar_t x, wchar_t y) { return unitOrder(x) < unitOrder(y); });
}

} // namespace

PluginTreeCategoryNode::PluginTreeCategoryNode(const std::wstring& name, NodeType type)
    : name_(name), type_(type) {}

PluginTreeNodePtr PluginTreeCategoryNode::CreateRootNode() {
    return PluginTreeNodePtr(new PluginTreeCategoryNode(L"Root", RootNode));
}

PluginTreeNodePtr PluginTreeCategoryNode::Create(const std::wstring& name) {
    return PluginTreeNodePtr(new PluginTreeCategoryNode(name, CategoryNode));
}

PluginTreePluginNode::PluginTreePluginNode(const std::shared_ptr<AbstractPlugin>& plugin) : plugin_(plugin) {}

PluginTreeNodePtr PluginTreePluginNode::Create(const std::shared_ptr<AbstractPlugin>& plugin) {
    return PluginTreeNodePtr(new PluginTreePluginNode(plugin));
}

const std::wstring& PluginTreePluginNode::Name() const {
    static const std::wstring none;
    // The manager that owns the plug-in outlives this call, so its name stays valid after the
    // temporary owner is released.
    const std::shared_ptr<AbstractPlugin> plugin = plugin_.lock();
    return plugin ? plugin->Name() : none;
}

PluginTreeNodePtr BuildPluginCategoryTree(kcore::KtList<std::shared_ptr<AbstractPlugin>>& plugins) {
    auto& list = plugins.Items();
    std::sort(list.begin(), list.end(), [](const AbstractPluginPtr& a, const AbstractPluginPtr& b) {
        if (a->CategoryPath() != b->CategoryPath())
            return Utf16Less(a->CategoryPath(), b->CategoryPath());
        return Utf16Less(a->Name(), b->Name());
    });

    PluginTreeNodePtr root = PluginTreeCategoryNode::CreateRootNode();
    for (const AbstractPluginPtr& plugin : list) {
        PluginTreeNodePtr node = root;
        for (const std::wstring& piece : SplitAtBars(plugin->CategoryPath())) {
            std::size_t index = 0;
            const bool found = node->ChildNodes().Find(
                [&piece](const PluginTreeNodePtr& child) {
                    return child->Type() != AbstractPluginTreeNode::PluginNode && child->Name() == piece;
                },
                index);
            if (found) {
                node = node->ChildNodes()[index];
            } else {
                PluginTreeNodePtr category = PluginTreeCategoryNode::Create(piece);
                node->ChildNodes().Append(category);
                node = category;
            }
        }
        node->ChildNodes().Append(PluginTreePluginNode::Create(plugin));
    }
    return root;
}

} // namespace oxel::project
