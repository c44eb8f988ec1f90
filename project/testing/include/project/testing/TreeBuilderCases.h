/*
 * Pins down what a parameter tree builder answers and what it leaves behind. Each test drives its
 * own builder through a series of Define and group calls, checks the codes (0 for done, -1 for
 * refused, -2 for closing a group at the root), and then reads the outcome back from two sides:
 * the nodes under Root() and the properties in Properties(). Calls that later lines depend on are
 * checked with ASSERT, so that a failed step ends the test before a missing node is used.
 */
#pragma once
// The cases that every builder of plug-in parameter trees must pass: TestTreeBuilder, and the plug-in
// host's definition callbacks through an adapter with the same member functions. A suite
// instantiates them for its builder type with
//   INSTANTIATE_TYPED_TEST_SUITE_P(MyHost, PluginTreeBuilderCases, ::testing::Types<MyBuilder>);
// The builder must be default-constructible (a fresh template and root) and offer the members of
// TestTreeBuilder, including Properties() and Root().

#include <project/PluginUITree.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <memory>
#include <string>
#include <vector>

namespace oxel::project::testsupport {

template <typename Builder> class PluginTreeBuilderCases : public ::testing::Test {
protected:
    // GoogleTest constructs the fixture anew for each test, so keys and groups from one test never
    // reach another.
    Builder builder;

    PropertyManager& Properties() { return builder.Properties(); }
    const AbstractPluginUITreeNode::NodeList& TopLevel() { return builder.Root()->ChildNodes(); }
    // Gives null when the node at that index is of another class. Tests have to call it as
    // this->template TopLevelAs<...>, because the fixture's type depends on the builder type.
    template <typename Node> std::shared_ptr<Node> TopLevelAs(std::size_t index) {
        return std::dynamic_pointer_cast<Node>(TopLevel().At(index));
    }
};

// Declares the suite without any builder type; the tests run only for the types a suite
// instantiates it with.
TYPED_TEST_SUITE_P(PluginTreeBuilderCases);

TYPED_TEST_P(PluginTreeBuilderCases, GroupsNestUntilClosedAndClosingAtTheRootChangesNothing) {
    auto& b = this->builder;
    EXPECT_EQ(b.EndGroup(), -2);
    ASSERT_EQ(b.BeginGroup(L"Outer"), 0);
    ASSERT_EQ(b.BeginGroup(L"Inner"), 0);
    ASSERT_EQ(b.DefineBool(L"On", "on", 0, true), 0);
    ASSERT_EQ(b.DefineInt(L"Count", nullptr, "count", 0, 0, 10, 1), 0);
    EXPECT_EQ(b.EndGroup(), 0);
    EXPECT_EQ(b.EndGroup(), 0);
    // Two groups were opened and two closed, so this third call is at the root again.
    EXPECT_EQ(b.EndGroup(), -2);
    // Defined after the groups are closed, so it must become the second top-level node and not a
    // child of either group.
    ASSERT_EQ(b.DefinePoint(L"Centre", "centre", 0, 1.0f, 2.0f), 0);

    ASSERT_EQ(this->TopLevel().Count(), 2u);
    const PluginUITreeNodePtr outer = this->TopLevel()[0];
    EXPECT_EQ(outer->Type(), AbstractPluginUITreeNode::PropertyGroup);
    EXPECT_EQ(outer->ParentNode(), b.Root());
    ASSERT_EQ(outer->ChildNodes().Count(), 1u);
    const PluginUITreeNodePtr inner = outer->ChildNodes()[0];
    EXPECT_EQ(inner->Name(), L"Inner");
    EXPECT_EQ(inner->ParentNode(), outer);
    ASSERT_EQ(inner->ChildNodes().Count(), 2u);
    // Children stand in the order in which they were defined.
    EXPECT_STREQ(inner->ChildNodes()[0]->PropertyManagerName(), "on");
    EXPECT_STREQ(inner->ChildNodes()[1]->PropertyManagerName(), "count");
    EXPECT_EQ(inner->ChildNodes()[1]->ParentNode(), inner);
    EXPECT_STREQ(this->TopLevel()[1]->PropertyManagerName(), "centre");
}

TYPED_TEST_P(PluginTreeBuilderCases, AKeyDefinedTwiceIsRefusedAndTheFirstDefinitionStays) {
    auto& b = this->builder;
    ASSERT_EQ(b.DefineFloat(L"Radius", L"px", "radius", 1, 0.0f, 10.0f, 5.0f, 1), 0);
    // The key alone decides: another value type, label or option does not make it acceptable. The
    // layer below tries the same through the callback that ignores the animatable bit.
    EXPECT_EQ(b.DefineInt(L"Radius again", nullptr, "radius", 0, 0, 3, 2), -1);
    EXPECT_EQ(b.DefineLayer(L"Radius layer", "radius", 0), -1);
    ASSERT_EQ(this->TopLevel().Count(), 1u);
    EXPECT_EQ(this->TopLevel()[0]->Type(), AbstractPluginUITreeNode::SliderFloat);
    EXPECT_EQ(boost::get<float>(this->Properties().StaticValue("radius")), 5.0f);
    // Still the first definition's option 1; the refused int asked for a static property with
    // option 0.
    EXPECT_TRUE(this->Properties().CanAnimate("radius"));
}

TYPED_TEST_P(PluginTreeBuilderCases, DecimalPlacesAreClampedAndANullSuffixIsEmpty) {
    // One value above the range, one at each end and one below it.
    const struct { int given, stored; } cases[] = {{5, 3}, {3, 3}, {0, 0}, {-1, 0}};
    auto& b = this->builder;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A key of its own for each round, since a repeated one would be refused with -1. The
        // round's number is also the index of the node it adds at the top level.
        const std::string key = "f" + std::to_string(i);
        ASSERT_EQ(b.DefineFloat(L"F", nullptr, key.c_str(), 0, 0.0f, 1.0f, 0.5f, cases[i].given), 0);
        const auto node = this->template TopLevelAs<PluginUISliderFloat>(i);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->DecimalPlaces(), cases[i].stored) << cases[i].given;
        EXPECT_EQ(node->Suffix(), L"");
    }
    ASSERT_EQ(b.DefineInt(L"I", nullptr, "i", 0, 0, 1, 0), 0);
    // The float nodes take indices 0 to 3, so the int node is at index 4, the number of cases.
    EXPECT_EQ(this->template TopLevelAs<PluginUISliderInt>(std::size(cases))->Suffix(), L"");
}

TYPED_TEST_P(PluginTreeBuilderCases, OptionBitZeroMakesThePropertyAnimatableExceptForLayers) {
    auto& b = this->builder;
    ASSERT_EQ(b.DefineBool(L"Static", "static", 0, false), 0);
    ASSERT_EQ(b.DefineBool(L"Animated", "animated", 1, false), 0);
    // 3 is bit 0 plus a further bit, which must not stop the property from being animatable.
    ASSERT_EQ(b.DefineAngle(L"Hidden", "hidden", 3, true, 45.0f), 0);
    // Asks for an animatable layer; the property must come out static all the same, as checked
    // below.
    ASSERT_EQ(b.DefineLayer(L"Source", "source", 1), 0);
    EXPECT_FALSE(this->Properties().CanAnimate("static"));
    EXPECT_TRUE(this->Properties().CanAnimate("animated"));
    EXPECT_TRUE(this->Properties().CanAnimate("hidden"));
    EXPECT_FALSE(this->Properties().CanAnimate("source"));
    EXPECT_EQ(boost::get<KtID>(this->Properties().StaticValue("source")), KtID());
    // The node keeps the options as given, also where the host overrides them.
    EXPECT_EQ(this->TopLevel()[2]->Options(), 3);
    EXPECT_EQ(this->TopLevel()[3]->Options(), 1);
}

TYPED_TEST_P(PluginTreeBuilderCases, EachCallbackMakesItsNodeKindAndDefault) {
    auto& b = this->builder;
    // Chosen to differ from their indices, so that a builder storing the default index instead of
    // the value is caught.
    const int values[] = {5, 7, 9};
    ASSERT_EQ(b.DefineFloat(L"Float", L"%", "float", 0, -1.0f, 1.0f, 0.25f, 2), 0);
    ASSERT_EQ(b.DefineInt(L"Int", L"px", "int", 0, -5, 5, 3), 0);
    ASSERT_EQ(b.DefineBool(L"Bool", "bool", 0, true), 0);
    ASSERT_EQ(b.DefineChoice(L"Choice", "choice", 0, L"No|Tile|Reflect", values, 1), 0);
    ASSERT_EQ(b.DefinePoint(L"Point", "point", 0, 3.0f, 4.0f), 0);
    ASSERT_EQ(b.DefineAngle(L"Angle", "angle", 0, false, 90.0f), 0);
    ASSERT_EQ(b.DefineColor(L"Color", "color", 0, 1.0f, 0.0f, 0.5f), 0);
    ASSERT_EQ(b.DefineLayer(L"Layer", "layer", 0), 0);

    using N = AbstractPluginUITreeNode;
    // In the order of the definitions above, as the loop compares them by index.
    const N::NodeType kinds[] = {N::SliderFloat, N::SliderInt, N::CheckBox,    N::ComboBox,
                                 N::Point,       N::Angle,     N::ColorPicker, N::LayerPicker};
    ASSERT_EQ(this->TopLevel().Count(), std::size(kinds));
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_EQ(this->TopLevel()[i]->Type(), kinds[i]) << i;
        EXPECT_EQ(this->TopLevel()[i]->ParentNode(), b.Root()) << i;
    }

    const PropertyManager& p = this->Properties();
    EXPECT_EQ(boost::get<float>(p.StaticValue("float")), 0.25f);
    EXPECT_EQ(boost::get<int>(p.StaticValue("int")), 3);
    EXPECT_EQ(boost::get<bool>(p.StaticValue("bool")), true);
    // Default index 1 picks values[1], which is 7.
    EXPECT_EQ(boost::get<int>(p.StaticValue("choice")), 7);
    EXPECT_EQ(boost::get<KtPoint2_32f>(p.StaticValue("point")), KtPoint2_32f(3.0f, 4.0f));
    EXPECT_EQ(boost::get<float>(p.StaticValue("angle")), 90.0f);
    // The callback takes only red, green and blue; the fourth component must be filled in as 1.
    EXPECT_EQ(boost::get<KtColorRGBA_32f>(p.StaticValue("color")), (KtColorRGBA_32f{1.0f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(boost::get<KtID>(p.StaticValue("layer")), KtID());

    const auto choice = this->template TopLevelAs<PluginUIComboBox>(3);
    ASSERT_EQ(choice->MenuItems().size(), 3u);
    EXPECT_EQ(choice->MenuItems()[2].text, L"Reflect");
    // The third item pairs the text after the second bar with values[2], which is 9.
    EXPECT_EQ(choice->MenuItems()[2].value, 9);
    int min = 0, max = 0;
    // Hands both limits back through reference arguments; starting them at 0 makes a call that
    // sets nothing fail the checks.
    this->template TopLevelAs<PluginUISliderInt>(1)->MinMaxRange(min, max);
    EXPECT_EQ(min, -5);
    EXPECT_EQ(max, 5);
    EXPECT_EQ(this->template TopLevelAs<PluginUISliderInt>(1)->Suffix(), L"px");
    EXPECT_FALSE(this->template TopLevelAs<PluginUIAngle>(5)->AllowTurns());
}

TYPED_TEST_P(PluginTreeBuilderCases, ColourWheelsAndHistogramsNameKeysButCreateNoProperty) {
    auto& b = this->builder;
    std::vector<std::string> wheelKeys, histogramKeys;
    for (int i = 1; i <= 9; ++i)
        wheelKeys.push_back("k" + std::to_string(i));
    for (int i = 1; i <= 25; ++i)
        histogramKeys.push_back("h" + std::to_string(i));
    // The pointers are collected only once the string vectors are complete: a later push_back
    // could move the strings and leave earlier c_str() pointers dangling.
    std::vector<const char*> wheels, histogram;
    for (const auto& k : wheelKeys)
        wheels.push_back(k.c_str());
    for (const auto& k : histogramKeys)
        histogram.push_back(k.c_str());

    ASSERT_EQ(b.BeginGroup(L"Grade"), 0);
    ASSERT_EQ(b.DefineBool(L"On", "on", 0, true), 0);
    ASSERT_EQ(b.DefineColorWheels(L"Wheels", 2, wheels.data()), 0);
    ASSERT_EQ(b.DefineHistogram(L"Levels", "levels", 0, histogram.data()), 0);
    // Only the check box has made a property; neither the 9 wheel keys, the 25 histogram keys nor
    // the histogram's own key may appear here.
    EXPECT_EQ(this->Properties().PropertyNames(), std::vector<std::string>{"on"});

    const auto& group = this->TopLevel()[0]->ChildNodes();
    ASSERT_EQ(group.Count(), 3u);
    const auto wheelNode = std::dynamic_pointer_cast<PluginUIColorWheels>(group[1]);
    ASSERT_TRUE(wheelNode);
    EXPECT_STREQ(wheelNode->PropertyManagerName(), "");
    EXPECT_EQ(wheelNode->Options(), 2);
    // Keys are handed out three to a wheel: k1 to k3, k4 to k6, k7 to k9. Saturation is the second
    // of its three, so wheel 2 has k5, and lightness is the third, so wheel 3 has k9.
    EXPECT_EQ(wheelNode->Names().wheel1Hue, "k1");
    EXPECT_EQ(wheelNode->Names().wheel2Saturation, "k5");
    EXPECT_EQ(wheelNode->Names().wheel3Lightness, "k9");
    const auto levels = std::dynamic_pointer_cast<PluginUIHistogram>(group[2]);
    ASSERT_TRUE(levels);
    EXPECT_STREQ(levels->PropertyManagerName(), "levels");
    // Keys are handed out five to a channel in the order RGB, red, green, blue, alpha, so the
    // blocks start at h1, h6, h11, h16 and h21. Gamma is third in its block (h13 for green), the
    // output black point fourth (h19 for blue) and the output white point fifth (h25 for alpha).
    EXPECT_EQ(levels->RGBPropertyNames().inputBlackPoint, "h1");
    EXPECT_EQ(levels->RedPropertyNames().inputBlackPoint, "h6");
    EXPECT_EQ(levels->GreenPropertyNames().inputGamma, "h13");
    EXPECT_EQ(levels->BluePropertyNames().outputBlackPoint, "h19");
    EXPECT_EQ(levels->AlphaPropertyNames().outputWhitePoint, "h25");
}

TYPED_TEST_P(PluginTreeBuilderCases, MissingTextsAndAChoiceDefaultOutsideItsItemsAreRefused) {
    auto& b = this->builder;
    const int values[] = {0, 1};
    EXPECT_EQ(b.BeginGroup(nullptr), -1);
    EXPECT_EQ(b.DefineFloat(nullptr, nullptr, "a", 0, 0.0f, 1.0f, 0.0f, 1), -1);
    EXPECT_EQ(b.DefineInt(L"A", nullptr, nullptr, 0, 0, 1, 0), -1);
    EXPECT_EQ(b.DefineChoice(L"C", "c", 0, nullptr, values, 0), -1);
    // Two items allow the indices 0 and 1, so 2 is the first one past the end; the next call tries
    // the other side with -1.
    EXPECT_EQ(b.DefineChoice(L"C", "c", 0, L"A|B", values, 2), -1);
    EXPECT_EQ(b.DefineChoice(L"C", "c", 0, L"A|B", values, -1), -1);
    EXPECT_EQ(b.DefineChoice(L"C", "c", 0, L"", values, 0), -1);
    // A refusal must leave neither a node nor a property, so the arguments have to be checked
    // before anything lasting is created.
    EXPECT_TRUE(this->TopLevel().IsEmpty());
    EXPECT_TRUE(this->Properties().PropertyNames().empty());
    // The refusals left the key free.
    EXPECT_EQ(b.DefineChoice(L"C", "c", 0, L"A|B", values, 1), 0);
    // The accepted definition uses index 1, and values[1] is 1.
    EXPECT_EQ(boost::get<int>(this->Properties().StaticValue("c")), 1);
}

// Each test of the suite has to be named here as well; GoogleTest reports an error for one that is
// defined but not registered. A new case therefore needs both its TYPED_TEST_P and an entry in
// this list.
REGISTER_TYPED_TEST_SUITE_P(PluginTreeBuilderCases, GroupsNestUntilClosedAndClosingAtTheRootChangesNothing,
                            AKeyDefinedTwiceIsRefusedAndTheFirstDefinitionStays,
                            DecimalPlacesAreClampedAndANullSuffixIsEmpty,
                            OptionBitZeroMakesThePropertyAnimatableExceptForLayers,
                            EachCallbackMakesItsNodeKindAndDefault,
                            ColourWheelsAndHistogramsNameKeysButCreateNoProperty,
                            MissingTextsAndAChoiceDefaultOutsideItsItemsAreRefused);

} // namespace oxel::project::testsupport
