/*
 * Pins the numbers of the plug-in interfaces' enumerations and the memory layout of the texture
 * record. Nearly all of it is static_assert, so a changed value stops the build of this test
 * instead of failing when it runs. The one check left for run time is that a default-made
 * VersionInfo holds zeros.
 */
#include <project/AbstractPlugin.h>
#include <project/PluginCategoryTree.h>

#include <gtest/gtest.h>

#include <cstddef>

using namespace oxel::project;

namespace {

// These values cross the module boundary and are stored in files and menus: they must never move.
TEST(PluginInterfaces, ValuesThatCrossTheModuleBoundaryKeepTheirNumbers) {
    static_assert(AbstractPlugin::TypeVideoEffect == 0 && AbstractPlugin::TypeAudioEffect == 1 &&
                  AbstractPlugin::TypeVideoTransition == 2 && AbstractPlugin::TypeAudioTransition == 3);
    // The features are separate bits, so one integer can carry several: 1 | 4 means the first and
    // the third.
    static_assert(AbstractPlugin::FeatureReadsLayers == 1 && AbstractPlugin::FeatureRenderGrowth == 2 &&
                  AbstractPlugin::FeatureChangeNotices == 4 && AbstractPlugin::FeatureReadsOtherFrames == 8);
    static_assert(AbstractPluginInstance::InstanceEffect == 0 &&
                  AbstractPluginInstance::InstanceTransition == 1);
    static_assert(AbstractPluginUITreeNode::OptionAnimatable == 1 &&
                  AbstractPluginUITreeNode::OptionHidden == 2);
    static_assert(AbstractPluginUITreeNode::Root == 0 && AbstractPluginUITreeNode::PropertyGroup == 1 &&
                  AbstractPluginUITreeNode::ComboBox == 5 && AbstractPluginUITreeNode::LayerPicker == 9 &&
                  AbstractPluginUITreeNode::Histogram == 11);
    static_assert(AbstractPluginTreeNode::RootNode == 0 && AbstractPluginTreeNode::CategoryNode == 1 &&
                  AbstractPluginTreeNode::PluginNode == 2);
    static_assert(sizeof(AbstractPluginInstance::UIState) == 1, "modules pass the state as one byte");
    // The texture record as modules lay it out.
    static_assert(sizeof(tagOxelTexture) == 44);
    // Checking offsets as well as the size catches two members of equal size changing places,
    // which sizeof alone would miss. From tMax at 0x28 (40) to the end at 44 there are four bytes.
    static_assert(offsetof(tagOxelTexture, internalFormat) == 0x08 &&
                  offsetof(tagOxelTexture, width) == 0x14 && offsetof(tagOxelTexture, sMin) == 0x1C &&
                  offsetof(tagOxelTexture, tMax) == 0x28);
    const AbstractPlugin::VersionInfo never;
    EXPECT_EQ(never.major + never.minor + never.revision + never.build, 0u);
}

} // namespace
