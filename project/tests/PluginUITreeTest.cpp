/*
 * Tests the nodes of a plug-in's settings tree: the root and groups made by PluginUINode and the
 * leaf classes for the single controls. A node is given its parent when made but enters the
 * parent's child list only when a caller appends it, so the two directions are checked separately.
 * Child lists own their nodes, while the link to the parent is weak. The shared builder cases run
 * here too, with TestTreeBuilder as the builder.
 */
#include <project/PluginUITree.h>

#include <project/testing/TestTreeBuilder.h>
#include <project/testing/TreeBuilderCases.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace oxel::project;
using Node = AbstractPluginUITreeNode;

namespace oxel::project::testsupport {
// The cases are written once against a type parameter, and this line makes them run for
// TestTreeBuilder. It stands in this namespace so that the suite's name is found.
INSTANTIATE_TYPED_TEST_SUITE_P(Document, PluginTreeBuilderCases, ::testing::Types<TestTreeBuilder>);
}

namespace {

// Has static storage, so the lambdas in the table below can use it without a capture. A capture
// would stop them from converting to the plain function pointer in KindCase.
const PluginUIHistogram::PropertyNames kNoNames{};

// Pairs a node type with a function that makes such a node under a given parent. The makers spell
// out their return type because the pointer type must match exactly: a lambda returning a pointer
// to the concrete class would not convert.
struct KindCase {
    Node::NodeType type;
    std::shared_ptr<Node> (*make)(PluginUITreeNodePtr parent);
};

// Every leaf kind, made with arguments that must not matter to its type.
const KindCase kLeafKinds[] = {
    {Node::SliderInt,
     [](PluginUITreeNodePtr p) -> PluginUITreeNodePtr {
         // The lower bound 9 lies above the upper bound -9, and the node must still be made.
         return std::make_shared<PluginUISliderInt>(p, L"n", L"s", "k", 7, 9, -9);
     }},
    {Node::SliderFloat,
     [](PluginUITreeNodePtr p) -> PluginUITreeNodePtr {
         return std::make_shared<PluginUISliderFloat>(p, L"n", L"", "k", 0, 1.0f, 0.0f, 99);
     }},
    {Node::CheckBox,
     [](PluginUITreeNodePtr p) -> PluginUITreeNodePtr {
         return std::make_shared<PluginUICheckBox>(p, L"", "", -1);
     }},
    {Node::ComboBox,
     [](PluginUITreeNodePtr p) -> PluginUITreeNodePtr {
         // Null values go with an empty text here, so there are no items to number.
         return std::make_shared<PluginUIComboBox>(p, L"n", "k", 0, L"", nullptr);
     }},
    {Node::Point,
     [](PluginUITreeNodePtr p) -> PluginUITreeNodePtr {
         return std::make_shared<PluginUIPoint>(p, L"n", "k", 2);
     }},
    {Node::Angle,
     [](PluginUITreeNodePtr p) -> PluginUITreeNodePtr {
         return std::make_shared<PluginUIAngle>(p, L"n", "k", 0, true);
     }},
    {Node::ColorPicker,
     [](PluginUITreeNodePtr p) -> PluginUITreeNodePtr {
         return std::make_shared<PluginUIColorPicker>(p, L"n", "k", 0);
     }},
    {Node::LayerPicker,
     [](PluginUITreeNodePtr p) -> PluginUITreeNodePtr {
         return std::make_shared<PluginUILayerPicker>(p, L"n", "k", 1);
     }},
    {Node::ColorWheels,
     [](PluginUITreeNodePtr p) -> PluginUITreeNodePtr {
         return std::make_shared<PluginUIColorWheels>(p, L"n", 3, PluginUIColorWheels::PropertyNames{});
     }},
    {Node::Histogram,
     [](PluginUITreeNodePtr p) -> PluginUITreeNodePtr {
         return std::make_shared<PluginUIHistogram>(p, L"n", "k", 0, kNoNames, kNoNames, kNoNames, kNoNames,
                                                    kNoNames);
     }},
};

TEST(PluginUITree, EveryLeafKindAnswersItsCodeAnEmptyChildListAndItsParent) {
    // The root is a temporary and is gone after this statement, as the group holds it only weakly.
    // The group itself stays in a local, so the leaves have a living parent to report.
    const PluginUITreeNodePtr group = PluginUINode::CreatePropertyGroup(PluginUINode::CreateTreeRoot(), L"G");
    for (const KindCase& kind : kLeafKinds) {
        const PluginUITreeNodePtr node = kind.make(group);
        EXPECT_EQ(node->Type(), kind.type);
        const Node& constNode = *node;
        EXPECT_TRUE(node->ChildNodes().IsEmpty()) << kind.type;
        // The const and the non-const accessor must hand out the same list object, not equal
        // copies.
        EXPECT_EQ(&node->ChildNodes(), &constNode.ChildNodes()) << kind.type;
        EXPECT_EQ(node->ParentNode(), group) << kind.type;
        // Holds for the colour wheels as well, whose constructor takes a set of names and no
        // single key.
        EXPECT_NE(node->PropertyManagerName(), nullptr) << kind.type;
        // A null parent is accepted and reads back as null, the same answer as for a parent that
        // has been destroyed.
        EXPECT_EQ(kind.make(nullptr)->ParentNode(), nullptr) << kind.type;
    }
}

TEST(PluginUITree, RootAndGroups) {
    const PluginUITreeNodePtr root = PluginUINode::CreateTreeRoot();
    EXPECT_EQ(root->Type(), Node::Root);
    EXPECT_EQ(root->Name(), L"");
    EXPECT_EQ(root->ParentNode(), nullptr);
    EXPECT_STREQ(root->PropertyManagerName(), "");
    EXPECT_EQ(root->Options(), 0);
    EXPECT_TRUE(root->ChildNodes().IsEmpty());

    const PluginUITreeNodePtr group = PluginUINode::CreatePropertyGroup(root, L"Blur");
    const PluginUITreeNodePtr nested = PluginUINode::CreatePropertyGroup(group, L"");
    EXPECT_EQ(group->Type(), Node::PropertyGroup);
    EXPECT_EQ(group->Name(), L"Blur");
    EXPECT_EQ(group->ParentNode(), root);
    EXPECT_EQ(nested->ParentNode(), group);
    EXPECT_EQ(nested->Name(), L"");
    EXPECT_STREQ(group->PropertyManagerName(), "");
    EXPECT_EQ(group->Options(), 0);
    // Creating a group does not add it to its parent.
    EXPECT_TRUE(root->ChildNodes().IsEmpty());
    EXPECT_EQ(PluginUINode::CreatePropertyGroup(nullptr, L"Loose")->ParentNode(), nullptr);
    // Two groups of one label are two groups.
    EXPECT_NE(PluginUINode::CreatePropertyGroup(root, L"Blur"), group);
}

TEST(PluginUITree, ParentsAreHeldWeaklyAndChildrenGoWithTheirLastOwner) {
    PluginUITreeNodePtr root = PluginUINode::CreateTreeRoot();
    PluginUITreeNodePtr group = PluginUINode::CreatePropertyGroup(root, L"G");
    root->ChildNodes().Append(group);
    const auto kept = std::make_shared<PluginUICheckBox>(group, L"Kept", "kept", 0);
    // The lambda's own pointer ends with the call, which leaves the group's child list as the only
    // owner. The weak pointer can then show when the node goes.
    std::weak_ptr<Node> dropped = [&] {
        auto node = std::make_shared<PluginUIPoint>(group, L"Dropped", "dropped", 0);
        group->ChildNodes().Append(node);
        return node;
    }();
    group->ChildNodes().Append(kept);
    const auto sibling = PluginUINode::CreatePropertyGroup(root, L"Sibling");
    root->ChildNodes().Append(sibling);

    // Destroying the group releases the child nobody else holds; the root and the sibling stay.
    root->ChildNodes().RemoveAt(0);
    // The root's list and this local were the two owners of the group, so both have to let go
    // before it is destroyed.
    group.reset();
    EXPECT_TRUE(dropped.expired());
    // This child lives on through the local pointer, but its weak link now leads nowhere and reads
    // as null.
    EXPECT_EQ(kept->ParentNode(), nullptr);
    ASSERT_EQ(root->ChildNodes().Count(), 1u);
    EXPECT_EQ(root->ChildNodes()[0], sibling);
    EXPECT_EQ(sibling->ParentNode(), root);

    // A child still held after the root is released reports no parent.
    root.reset();
    EXPECT_EQ(sibling->ParentNode(), nullptr);
}

TEST(PluginUITree, LeavesStoreTheirArgumentsAsGiven) {
    char key[] = "radius";
    PluginUISliderInt slider(nullptr, L"Size", L"px", key, 3, 10, 2);
    PluginUISliderFloat decimals(nullptr, L"Amount", L"%", "amount", 1, -1.5f, 2.5f, 5);
    PluginUIAngle angle(nullptr, L"Turn", key, 1, true);
    // Overwrites the caller's buffer with a text of the same length. Nodes that had kept the
    // pointer would now answer "zzzzzz", so the two checks that follow prove that the key was
    // copied.
    std::strcpy(key, "zzzzzz");

    EXPECT_STREQ(slider.PropertyManagerName(), "radius");
    EXPECT_STREQ(angle.PropertyManagerName(), "radius");
    EXPECT_EQ(slider.Name(), L"Size");
    EXPECT_EQ(slider.Suffix(), L"px");
    EXPECT_EQ(slider.Options(), 3);
    int min = 0, max = 0;
    // The range comes back through the two reference arguments.
    slider.MinMaxRange(min, max);
    EXPECT_EQ(min, 10); // min above max stays so
    EXPECT_EQ(max, 2);
    float fmin = 0, fmax = 0;
    decimals.MinMaxRange(fmin, fmax);
    EXPECT_EQ(fmin, -1.5f);
    EXPECT_EQ(fmax, 2.5f);
    EXPECT_EQ(decimals.DecimalPlaces(), 5); // only the host clamps
    EXPECT_TRUE(angle.AllowTurns());
    EXPECT_FALSE(PluginUIAngle(nullptr, L"", "a", 0, false).AllowTurns());

    // Keys that modules leave out read as the empty key, never as a null pointer.
    EXPECT_STREQ(PluginUICheckBox(nullptr, L"", nullptr, 0).PropertyManagerName(), "");
    EXPECT_STREQ(PluginUIColorPicker(nullptr, L"", "", 0).PropertyManagerName(), "");

    PluginUIColorWheels::PropertyNames names{"h1", "s1", "l1", "h2", "s2", "l2", "h3", "s3", "l3"};
    PluginUIColorWheels wheels(nullptr, L"Wheels", 6, names);
    // Changes the caller's set after the node was made; the node must still answer from its own
    // copy.
    names.wheel1Hue = "changed";
    EXPECT_EQ(wheels.Names().wheel1Hue, "h1");
    EXPECT_EQ(wheels.Names().wheel3Lightness, "l3");
    EXPECT_STREQ(wheels.PropertyManagerName(), "");
    EXPECT_EQ(wheels.Options(), 6);

    // Every filled name differs from the others, so a mixed-up group or field shows. The members
    // are filled in the order input black, input white, gamma, output black, output white; the
    // empty second name of red must stay empty and not move the later ones up.
    const PluginUIHistogram::PropertyNames rgb{"a", "b", "c", "d", "e"}, red{"r1", "", "r3", "r4", "r5"};
    const PluginUIHistogram::PropertyNames green{"g1", "g2", "g3", "g4", "g5"},
        blue{"b1", "b2", "b3", "b4", "b5"};
    const PluginUIHistogram::PropertyNames alpha{"x1", "x2", "x3", "x4", "x5"};
    PluginUIHistogram levels(nullptr, L"Levels", "levels", 0, rgb, red, green, blue, alpha);
    EXPECT_EQ(levels.RGBPropertyNames().inputBlackPoint, "a");
    EXPECT_EQ(levels.RGBPropertyNames().outputWhitePoint, "e");
    EXPECT_EQ(levels.RedPropertyNames().inputWhitePoint, "");
    EXPECT_EQ(levels.RedPropertyNames().inputGamma, "r3");
    EXPECT_EQ(levels.GreenPropertyNames().outputBlackPoint, "g4");
    EXPECT_EQ(levels.BluePropertyNames().inputBlackPoint, "b1");
    EXPECT_EQ(levels.AlphaPropertyNames().outputWhitePoint, "x5");
    EXPECT_STREQ(levels.PropertyManagerName(), "levels");
}

TEST(PluginUITree, ChoiceItemsSplitAtEveryBarKeepingEmptyOnes) {
    // Five values are enough for the longest case, which has four items. They differ from the item
    // indices, so numbering the items instead of reading the array would fail.
    const int values[] = {10, 20, 101, 40, 50};
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> items;
    } cases[] = {
        {L"No|Tile|Reflect", {L"No", L"Tile", L"Reflect"}},
        {L"A||B", {L"A", L"", L"B"}},
        {L"A|", {L"A", L""}},
        {L"|A", {L"", L"A"}},
        {L"|", {L"", L""}},
        {L"", {}},
        {L"Only", {L"Only"}},
        {L"A > B|B > A|A > B > A|B > A > B", {L"A > B", L"B > A", L"A > B > A", L"B > A > B"}},
        {L"a,b;c| d ", {L"a,b;c", L" d "}},
        {L"Same|Same", {L"Same", L"Same"}},
    };
    for (const auto& c : cases) {
        // "A||B" gives A, an empty item and B with the values 10, 20 and 101, so an empty item
        // uses up a value too. The empty text gives no item at all, whereas a lone bar gives two
        // empty ones.
        const PluginUIComboBox node(nullptr, L"Wrap", "wrap", 1, c.text, values);
        const std::vector<PluginUIComboBox::MenuItem>& items = node.MenuItems();
        // Stops the test on a wrong count, since the loop indexes both lists. The number in the
        // message is the length of the text, which tells the cases apart.
        ASSERT_EQ(items.size(), c.items.size()) << std::wstring(c.text).size();
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].text, c.items[i]);
            EXPECT_EQ(items[i].value, values[i]); // values are taken as given, in order
        }
    }
}

TEST(PluginUITree, AChoiceWithoutValuesNumbersItsItemsAndAnEmptyTextReadsNoValue) {
    // With a null array each item's value is its position, counted from 0.
    const PluginUIComboBox numbered(nullptr, L"Mode", "mode", 0, L"A|B|C", nullptr);
    ASSERT_EQ(numbered.MenuItems().size(), 3u);
    EXPECT_EQ(numbered.MenuItems()[0].value, 0);
    EXPECT_EQ(numbered.MenuItems()[2].value, 2);
    // With no items the values are not touched: a dangling pointer would be read otherwise.
    const int* const unreadable = reinterpret_cast<const int*>(alignof(int));
    EXPECT_TRUE(PluginUIComboBox(nullptr, L"Mode", "mode", 0, L"", unreadable).MenuItems().empty());
}

} // namespace
