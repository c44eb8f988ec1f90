#pragma once
// One node of a plug-in's parameter UI tree: the root, a group, or a control bound to the property
// key under which the parameter's value lives. The plug-in host builds one tree per loaded module;
// afterwards the tree is only read. Parents own their children; a child refers to its parent
// only weakly.

#include <kcore/KtList.h>
#include <project/ProjectApi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

class PROJECT_API AbstractPluginUITreeNode {
public:
    // The node kind: which class the node is and which control it describes.
    enum NodeType : std::int32_t {
        Root = 0,          // PluginUINode::CreateTreeRoot
        PropertyGroup = 1, // PluginUINode::CreatePropertyGroup
        SliderInt = 2,     // PluginUISliderInt
        SliderFloat = 3,   // PluginUISliderFloat
        CheckBox = 4,      // PluginUICheckBox
        ComboBox = 5,      // PluginUIComboBox
        Point = 6,         // PluginUIPoint
        Angle = 7,         // PluginUIAngle
        ColorPicker = 8,   // PluginUIColorPicker
        LayerPicker = 9,   // PluginUILayerPicker: its property holds the KtID of a layer
        ColorWheels = 10,  // PluginUIColorWheels
        Histogram = 11,    // PluginUIHistogram
    };
    // Bits of Options(); other bits are kept but mean nothing.
    enum OptionBits : std::int32_t {
        OptionAnimatable = 1, // the property is animatable rather than a static switch
        OptionHidden = 2,     // the control starts hidden in every new instance
    };
    using NodeList = kcore::KtList<std::shared_ptr<AbstractPluginUITreeNode>, std::vector>;

    AbstractPluginUITreeNode() = default;
    AbstractPluginUITreeNode(const AbstractPluginUITreeNode&) {}
    AbstractPluginUITreeNode& operator=(const AbstractPluginUITreeNode&) { return *this; }
    virtual ~AbstractPluginUITreeNode() {}

    virtual NodeType Type() const = 0;
    // The label of the group or control.
    virtual const std::wstring& Name() const = 0;
    // Empty for the root, for a node made without parent and once the parent is gone.
    virtual std::shared_ptr<AbstractPluginUITreeNode> ParentNode() const = 0;
    virtual NodeList& ChildNodes() = 0;
    virtual const NodeList& ChildNodes() const = 0;
    // The property key of the node's value; never null (the empty text for nodes without a key).
    virtual const char* PropertyManagerName() const = 0;
    virtual int Options() const = 0;
};

using PluginUITreeNodePtr = std::shared_ptr<AbstractPluginUITreeNode>;

} // namespace oxel::project
