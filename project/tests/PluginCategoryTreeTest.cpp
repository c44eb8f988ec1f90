#include <project/PluginCategoryTree.h>

#include <project/testing/FakePlugin.h>

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

using namespace oxel::project;
using testsupport::FakePlugin;

namespace {

std::shared_ptr<FakePlugin> Plugin(const std::wstring& path, const std::wstring& name) {
    auto plugin = std::make_shared<FakePlugin>();
    plugin->categoryPath = path;
    plugin->name = name;
    return plugin;
}

std::u16string Utf16(const std::wstring& text) {
    return QString::fromStdWString(text).toStdU16String();
}

// The tree as text: a plug-in as its name, a category as its name in quotes followed by its
// children in braces.
std::wstring Shape(const AbstractPluginTreeNode& node) {
    std::wstring text;
    for (const PluginTreeNodePtr& child : node.ChildNodes()) {
        if (!text.empty())
            text += L' ';
        if (child->Type() == AbstractPluginTreeNode::PluginNode) {
            text += child->Name();
            if (!child->ChildNodes().IsEmpty())
                text += L"{" + Shape(*child) + L"}"; // a plug-in must never hold others
        } else {
            EXPECT_EQ(child->Type(), AbstractPluginTreeNode::CategoryNode);
            text += L"'" + child->Name() + L"'{" + Shape(*child) + L"}";
        }
    }
    return text;
}

TEST(PluginCategoryTree, NodesAnswerTheirKindNameAndPlugin) {
    const PluginTreeNodePtr root = PluginTreeCategoryNode::CreateRootNode();
    EXPECT_EQ(root->Type(), AbstractPluginTreeNode::RootNode);
    EXPECT_EQ(root->Name(), L"Root");
    EXPECT_TRUE(root->ChildNodes().IsEmpty());
    const PluginTreeNodePtr distort = PluginTreeCategoryNode::Create(L"Distort");
    EXPECT_EQ(distort->Type(), AbstractPluginTreeNode::CategoryNode);
    EXPECT_EQ(distort->Name(), L"Distort");
    EXPECT_EQ(PluginTreeCategoryNode::Create(L"")->Name(), L"");

    auto waves = Plugin(L"Distort", L"Waves");
    const PluginTreeNodePtr node = PluginTreePluginNode::Create(waves);
    EXPECT_EQ(node->Type(), AbstractPluginTreeNode::PluginNode);
    EXPECT_EQ(node->Name(), L"Waves");
    EXPECT_TRUE(node->ChildNodes().IsEmpty());
    const auto& pluginNode = static_cast<const PluginTreePluginNode&>(*node);
    EXPECT_EQ(pluginNode.Plugin(), waves);

    // Nodes never keep their plug-in alive; a gone plug-in has an empty name.
    waves.reset();
    EXPECT_EQ(pluginNode.Plugin(), nullptr);
    EXPECT_EQ(node->Name(), L"");
    EXPECT_EQ(PluginTreePluginNode::Create(nullptr)->Name(), L"");
}

TEST(PluginCategoryTree, PluginsAreSortedByPathAndNameAndSplitIntoCategories) {
    const struct {
        std::vector<std::pair<std::wstring, std::wstring>> plugins; // path, name
        std::wstring shape;
    } cases[] = {
        {{{L"Distort", L"Waves"}, {L"Color", L"Tint"}, {L"Distort", L"Bulge"}},
         L"'Color'{Tint} 'Distort'{Bulge Waves}"},
        {{{L"Keying", L"Luma"}, {L"Distort", L"Twirl"}, {L"Keying", L"Chroma"}},
         L"'Distort'{Twirl} 'Keying'{Chroma Luma}"},
        // Code-unit order: capitals first, and the two spellings are two categories.
        {{{L"blur", L"B"}, {L"Blur", L"A"}}, L"'Blur'{A} 'blur'{B}"},
        // The empty path sorts first and puts its plug-in under the root.
        {{{L"Color", L"Tint"}, {L"", L"Loose"}}, L"Loose 'Color'{Tint}"},
        // A category's own plug-ins come before its sub-categories.
        {{{L"Blur|Fast", L"Box"}, {L"Blur", L"Gauss"}}, L"'Blur'{Gauss 'Fast'{Box}}"},
        // Empty pieces count.
        {{{L"A||B", L"P"}}, L"'A'{''{'B'{P}}}"},
        {{{L"A|", L"P"}}, L"'A'{''{P}}"},
        {{{L"|A", L"P"}}, L"''{'A'{P}}"},
        // UTF-16 order: a character beyond U+FFFF (a surrogate pair) sorts before U+FF21.
        {{{L"Fx", L"\uFF21"}, {L"Fx", L"\U0001F600"}}, L"'Fx'{\U0001F600 \uFF21}"},
        // Plug-ins of one path and name stand side by side.
        {{{L"Same", L"Twin"}, {L"Same", L"Twin"}}, L"'Same'{Twin Twin}"},
        // A plug-in named like a later piece does not take that category in: it stays reachable.
        {{{L"Blur", L"Fast"}, {L"Blur|Fast", L"Box"}}, L"'Blur'{Fast 'Fast'{Box}}"},
    };
    for (const auto& c : cases) {
        kcore::KtList<AbstractPluginPtr> plugins;
        for (const auto& [path, name] : c.plugins)
            plugins.Append(Plugin(path, name));
        const PluginTreeNodePtr root = BuildPluginCategoryTree(plugins);
        EXPECT_EQ(root->Type(), AbstractPluginTreeNode::RootNode);
        EXPECT_EQ(Shape(*root), c.shape);
        // The list itself is left sorted.
        for (std::size_t i = 1; i < plugins.Count(); ++i) {
            const auto& a = *plugins[i - 1];
            const auto& b = *plugins[i];
            EXPECT_TRUE(Utf16(a.CategoryPath()) < Utf16(b.CategoryPath()) ||
                        (a.CategoryPath() == b.CategoryPath() && !(Utf16(b.Name()) < Utf16(a.Name()))));
        }
    }
    kcore::KtList<AbstractPluginPtr> none;
    EXPECT_TRUE(BuildPluginCategoryTree(none)->ChildNodes().IsEmpty());
}

TEST(PluginCategoryTree, ReleasingTheRootReleasesEveryNodeNobodyHolds) {
    kcore::KtList<AbstractPluginPtr> plugins{Plugin(L"A|B", L"P"), Plugin(L"C", L"Q")};
    PluginTreeNodePtr root = BuildPluginCategoryTree(plugins);
    const std::weak_ptr<AbstractPluginTreeNode> deep =
        root->ChildNodes()[0]->ChildNodes()[0]->ChildNodes()[0];
    const PluginTreeNodePtr kept = root->ChildNodes()[1];
    root.reset();
    EXPECT_TRUE(deep.expired());
    EXPECT_EQ(kept->ChildNodes().Count(), 1u);
    EXPECT_EQ(plugins.Count(), 2u);
}

} // namespace
