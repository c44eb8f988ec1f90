#pragma once
// The transition plug-in "Dissolve" of the sequence tests and the fuzz target.

#include <project/AbstractPluginUITreeNode.h>
#include <project/testing/FakePlugin.h>
#include <project/testing/TestTreeBuilder.h>

#include <memory>
#include <vector>

namespace oxel::project {

// Version 2.1.0.5 with "softness" (float 0.25, animatable) and "edge" (a choice, default 1,
// hidden); the module saves the bytes 7, 8, 9 per transition.
inline std::shared_ptr<testsupport::FakeVideoTransitionPlugin> MakeDissolve() {
    auto dissolve = std::make_shared<testsupport::FakeVideoTransitionPlugin>();
    dissolve->name = L"Dissolve";
    dissolve->version = {2, 1, 0, 5};
    dissolve->savedBytes = std::vector<unsigned char>{7, 8, 9};
    testsupport::TestTreeBuilder tree(dissolve->Properties(), dissolve->ui);
    const int edges[] = {0, 1};
    tree.DefineFloat(L"Softness", L"", "softness", 1, 0.0f, 1.0f, 0.25f, 2);
    tree.DefineChoice(L"Edge", "edge", AbstractPluginUITreeNode::OptionHidden, L"Hard|Soft", edges, 1);
    return dissolve;
}

} // namespace oxel::project
