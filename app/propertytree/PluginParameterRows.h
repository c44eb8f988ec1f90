#pragma once
// Turns the parameter interface an effect plug-in declares into property rows, so that transitions,
// sequence effects and layer effects show their parameters in the property trees like any other
// object's properties.

#include <model/TreeItem.h>
#include <settings/LorvexAppApi.h>

#include <project/AbstractPluginUITreeNode.h>

#include <kcore/KtID.h>

namespace oxel::ui::common {

// Appends the rows of node (and of its children) under parent, each with a fresh identifier and
// owner as its owner. animatable: whether key-framable parameters offer their key-frame toggle
// (true for composition effects only).
LORVEX_APP_API void BuildPluginParameterRows(const TreeItemPtr& parent, const kcore::KtID& owner,
                                             const project::PluginUITreeNodePtr& node, bool animatable);

} // namespace oxel::ui::common
