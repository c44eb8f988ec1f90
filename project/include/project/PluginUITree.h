#pragma once
// The node classes of a plug-in's parameter UI tree: the root and groups (PluginUINode) and one
// leaf class per kind of control. A leaf names the property key of its value and carries the
// settings of its control (range, suffix, choices, ...); it holds no value. The plug-in host makes
// the nodes while a module defines its parameters and appends each to the current group; the
// constructors never add a node to its parent themselves.
//
// Texts that the host hands on from a module unchecked are taken defensively: a null key is the
// empty key, and a choice without a values array numbers its items.

#include <project/AbstractPluginUITreeNode.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

// The root of a tree (no name, no parent) and its groups.
class PROJECT_API PluginUINode final : public AbstractPluginUITreeNode {
public:
    static PluginUITreeNodePtr CreateTreeRoot();
    // A group under parent (an empty parent gives a group without parent); the caller appends it.
    static PluginUITreeNodePtr CreatePropertyGroup(PluginUITreeNodePtr parent, const std::wstring& name);

    ~PluginUINode() override;
    PluginUINode(const PluginUINode&) = delete;
    PluginUINode& operator=(const PluginUINode&) = delete;

    NodeType Type() const override;
    const std::wstring& Name() const override;
    // Always empty for the root.
    PluginUITreeNodePtr ParentNode() const override;
    NodeList& ChildNodes() override;
    const NodeList& ChildNodes() const override;
    // The empty text.
    const char* PropertyManagerName() const override;
    // 0.
    int Options() const override;

private:
    PluginUINode(NodeType type, const PluginUITreeNodePtr& parent, const std::wstring& name);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What every control node shares: the weak parent link, the label, the property key, the option
// bits and a child list that stays empty.
class PROJECT_API PluginUILeafNode : public AbstractPluginUITreeNode {
public:
    ~PluginUILeafNode() override;
    PluginUILeafNode(const PluginUILeafNode&) = delete;
    PluginUILeafNode& operator=(const PluginUILeafNode&) = delete;

    const std::wstring& Name() const override;
    PluginUITreeNodePtr ParentNode() const override;
    NodeList& ChildNodes() override;
    const NodeList& ChildNodes() const override;
    // The node's own copy of the key; the empty text when it was made without one.
    const char* PropertyManagerName() const override;
    int Options() const override;

protected:
    PluginUILeafNode(const PluginUITreeNodePtr& parent, const std::wstring& name, const char* key,
                     int options);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A slider for whole numbers. The range is stored as given, also when min is above max.
class PROJECT_API PluginUISliderInt final : public PluginUILeafNode {
public:
    PluginUISliderInt(PluginUITreeNodePtr parent, const std::wstring& name, const std::wstring& suffix,
                      const char* key, int options, int min, int max);
    ~PluginUISliderInt() override;

    NodeType Type() const override { return SliderInt; }
    void MinMaxRange(int& min, int& max);
    // The unit shown after the value; empty for none.
    const std::wstring& Suffix() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A slider for decimal numbers; the decimal places are stored as given (the host clamps them).
class PROJECT_API PluginUISliderFloat final : public PluginUILeafNode {
public:
    PluginUISliderFloat(PluginUITreeNodePtr parent, const std::wstring& name, const std::wstring& suffix,
                        const char* key, int options, float min, float max, int decimalPlaces);
    ~PluginUISliderFloat() override;

    NodeType Type() const override { return SliderFloat; }
    void MinMaxRange(float& min, float& max);
    int DecimalPlaces() const;
    const std::wstring& Suffix() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A two-component point (KtPoint2_32f property).
class PROJECT_API PluginUIPoint final : public PluginUILeafNode {
public:
    PluginUIPoint(PluginUITreeNodePtr parent, const std::wstring& name, const char* key, int options);
    NodeType Type() const override { return Point; }
};

// An angle in degrees (float property).
class PROJECT_API PluginUIAngle final : public PluginUILeafNode {
public:
    PluginUIAngle(PluginUITreeNodePtr parent, const std::wstring& name, const char* key, int options,
                  bool allowTurns);
    NodeType Type() const override { return Angle; }
    // Whether the control may go past one revolution and counts whole turns.
    bool AllowTurns() const { return allowTurns_; }

private:
    bool allowTurns_;
};

// A bool property.
class PROJECT_API PluginUICheckBox final : public PluginUILeafNode {
public:
    PluginUICheckBox(PluginUITreeNodePtr parent, const std::wstring& name, const char* key, int options);
    NodeType Type() const override { return CheckBox; }
};

// A KtColorRGBA_32f property.
class PROJECT_API PluginUIColorPicker final : public PluginUILeafNode {
public:
    PluginUIColorPicker(PluginUITreeNodePtr parent, const std::wstring& name, const char* key, int options);
    NodeType Type() const override { return ColorPicker; }
};

// Three colour wheels (hue, saturation, lightness each) over nine properties. The node has no key
// of its own.
class PROJECT_API PluginUIColorWheels final : public PluginUILeafNode {
public:
    struct PropertyNames {
        std::string wheel1Hue;
        std::string wheel1Saturation;
        std::string wheel1Lightness;
        std::string wheel2Hue;
        std::string wheel2Saturation;
        std::string wheel2Lightness;
        std::string wheel3Hue;
        std::string wheel3Saturation;
        std::string wheel3Lightness;
    };

    PluginUIColorWheels(PluginUITreeNodePtr parent, const std::wstring& name, int options,
                        const PropertyNames& names);
    ~PluginUIColorWheels() override;

    NodeType Type() const override { return ColorWheels; }
    const PropertyNames& Names() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A drop-down list of labelled integer values (an int property holding the chosen item's value).
class PROJECT_API PluginUIComboBox final : public PluginUILeafNode {
public:
    struct MenuItem {
        std::wstring text;
        int value = 0;
    };

    // items holds the labels separated by "|": n separators give n + 1 items (empty ones
    // included), and the empty text gives none. values holds one entry per item and is read at
    // positions 0 to count - 1 only; without it the items are numbered 0, 1, 2, ...
    PluginUIComboBox(PluginUITreeNodePtr parent, const std::wstring& name, const char* key, int options,
                     const std::wstring& items, const int* values);
    ~PluginUIComboBox() override;

    NodeType Type() const override { return ComboBox; }
    const std::vector<MenuItem>& MenuItems() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A levels control with histogram: five number properties per channel.
class PROJECT_API PluginUIHistogram final : public PluginUILeafNode {
public:
    struct PropertyNames {
        std::string inputBlackPoint;
        std::string inputWhitePoint;
        std::string inputGamma;
        std::string outputBlackPoint;
        std::string outputWhitePoint;
    };

    PluginUIHistogram(PluginUITreeNodePtr parent, const std::wstring& name, const char* key, int options,
                      const PropertyNames& rgb, const PropertyNames& red, const PropertyNames& green,
                      const PropertyNames& blue, const PropertyNames& alpha);
    ~PluginUIHistogram() override;

    NodeType Type() const override { return Histogram; }
    const PropertyNames& RGBPropertyNames() const;
    const PropertyNames& RedPropertyNames() const;
    const PropertyNames& GreenPropertyNames() const;
    const PropertyNames& BluePropertyNames() const;
    const PropertyNames& AlphaPropertyNames() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A reference to another layer of the composition (a static KtID property; all zero for none).
class PROJECT_API PluginUILayerPicker final : public PluginUILeafNode {
public:
    PluginUILayerPicker(PluginUITreeNodePtr parent, const std::wstring& name, const char* key, int options);
    NodeType Type() const override { return LayerPicker; }
};

} // namespace oxel::project
