/*
 * Holds the tree that describes a plug-in's parameter panel: a root, named groups, and one kind of
 * leaf per control. Each node copies what it is given at construction and answers from that copy
 * afterwards. Creating a node only records a weak link to its parent; it does not enter the node
 * in the parent's children, so whoever builds the tree must also add it to the parent's
 * ChildNodes. Controls share name, key, options and parent link through a common leaf base and add
 * only what is special to them.
 */
#include <project/PluginUITree.h>

#include "effects/SplitAtBars.h"

namespace oxel::project {

namespace {
// Keys come from modules through the host unchecked; a missing one is the empty key.
std::string CopyKey(const char* key) {
    return key ? std::string(key) : std::string();
}
} // namespace

// --- root and groups ----------------------------------------------------------------------------

struct PluginUINode::Impl {
    NodeType type;
    std::wstring name;
    // The link is weak so that a child does not keep its parent alive; a strong one would form a
    // cycle with a parent that owns its children.
    std::weak_ptr<AbstractPluginUITreeNode> parent;
    NodeList children;
};

PluginUINode::PluginUINode(NodeType type, const PluginUITreeNodePtr& parent, const std::wstring& name)
    : impl_(new Impl{type, name, parent, {}}) {}

// Defaulted here because Impl is a complete type only in this source file; the same holds for the
// other destructors below.
PluginUINode::~PluginUINode() = default;

PluginUITreeNodePtr PluginUINode::CreateTreeRoot() {
    return PluginUITreeNodePtr(new PluginUINode(Root, nullptr, std::wstring()));
}

// The parent's child list is left untouched: the caller still has to add the returned group to it.
PluginUITreeNodePtr PluginUINode::CreatePropertyGroup(PluginUITreeNodePtr parent, const std::wstring& name) {
    return PluginUITreeNodePtr(new PluginUINode(PropertyGroup, parent, name));
}

AbstractPluginUITreeNode::NodeType PluginUINode::Type() const {
    return impl_->type;
}
const std::wstring& PluginUINode::Name() const {
    return impl_->name;
}
// Gives null for the root, and also for a group whose parent has been destroyed. Code that walks
// upwards must therefore hold on to the tree while it does so.
PluginUITreeNodePtr PluginUINode::ParentNode() const {
    return impl_->type == Root ? nullptr : impl_->parent.lock();
}
AbstractPluginUITreeNode::NodeList& PluginUINode::ChildNodes() {
    return impl_->children;
}
const AbstractPluginUITreeNode::NodeList& PluginUINode::ChildNodes() const {
    return impl_->children;
}
// A root or group is bound to no parameter. It answers with an empty string and not with null, the
// same answer a leaf without a key gives.
const char* PluginUINode::PropertyManagerName() const {
    return "";
}
int PluginUINode::Options() const {
    return 0;
}

// --- what every control shares ------------------------------------------------------------------

struct PluginUILeafNode::Impl {
    std::weak_ptr<AbstractPluginUITreeNode> parent;
    std::wstring name;
    // A copy, so the node does not depend on how long the module keeps its own key text.
    std::string key;
    int options;
    NodeList children;
};

// A null key is accepted and stored as the empty key by CopyKey.
PluginUILeafNode::PluginUILeafNode(const PluginUITreeNodePtr& parent, const std::wstring& name,
                                   const char* key, int options)
    : impl_(new Impl{parent, name, CopyKey(key), options, {}}) {}

PluginUILeafNode::~PluginUILeafNode() = default;

const std::wstring& PluginUILeafNode::Name() const {
    return impl_->name;
}
PluginUITreeNodePtr PluginUILeafNode::ParentNode() const {
    return impl_->parent.lock();
}
// A control starts with an empty list, so code that walks the tree can treat leaves and groups
// alike.
AbstractPluginUITreeNode::NodeList& PluginUILeafNode::ChildNodes() {
    return impl_->children;
}
const AbstractPluginUITreeNode::NodeList& PluginUILeafNode::ChildNodes() const {
    return impl_->children;
}
// The pointer leads into the node's own string and must not be used after the node is gone.
const char* PluginUILeafNode::PropertyManagerName() const {
    return impl_->key.c_str();
}
int PluginUILeafNode::Options() const {
    return impl_->options;
}

// --- sliders and point --------------------------------------------------------------------------

struct PluginUISliderInt::Impl {
    std::wstring suffix;
    int min;
    int max;
};

// The limits are stored exactly as given, without ordering or clamping. Name, key and options go
// to the leaf base, the rest to this class's own Impl.
PluginUISliderInt::PluginUISliderInt(PluginUITreeNodePtr parent, const std::wstring& name,
                                     const std::wstring& suffix, const char* key, int options, int min,
                                     int max)
    : PluginUILeafNode(parent, name, key, options), impl_(new Impl{suffix, min, max}) {}

PluginUISliderInt::~PluginUISliderInt() = default;

// Both arguments are pure outputs: their previous values are overwritten, not used as limits.
void PluginUISliderInt::MinMaxRange(int& min, int& max) {
    min = impl_->min;
    max = impl_->max;
}
const std::wstring& PluginUISliderInt::Suffix() const {
    return impl_->suffix;
}

struct PluginUISliderFloat::Impl {
    std::wstring suffix;
    float min;
    float max;
    int decimalPlaces;
};

// Works like the integer slider, with the number of decimal places kept beside the range,
// unchanged.
PluginUISliderFloat::PluginUISliderFloat(PluginUITreeNodePtr parent, const std::wstring& name,
                                         const std::wstring& suffix, const char* key, int options, float min,
                                         float max, int decimalPlaces)
    : PluginUILeafNode(parent, name, key, options), impl_(new Impl{suffix, min, max, decimalPlaces}) {}

PluginUISliderFloat::~PluginUISliderFloat() = default;

void PluginUISliderFloat::MinMaxRange(float& min, float& max) {
    min = impl_->min;
    max = impl_->max;
}
int PluginUISliderFloat::DecimalPlaces() const {
    return impl_->decimalPlaces;
}
const std::wstring& PluginUISliderFloat::Suffix() const {
    return impl_->suffix;
}

// Adds no data of its own: what the constructor receives is all held by the leaf base.
PluginUIPoint::PluginUIPoint(PluginUITreeNodePtr parent, const std::wstring& name, const char* key,
                             int options)
    : PluginUILeafNode(parent, name, key, options) {}

// --- angle, check box and colours ---------------------------------------------------------------

PluginUIAngle::PluginUIAngle(PluginUITreeNodePtr parent, const std::wstring& name, const char* key,
                             int options, bool allowTurns)
    : PluginUILeafNode(parent, name, key, options), allowTurns_(allowTurns) {}

PluginUICheckBox::PluginUICheckBox(PluginUITreeNodePtr parent, const std::wstring& name, const char* key,
                                   int options)
    : PluginUILeafNode(parent, name, key, options) {}

PluginUIColorPicker::PluginUIColorPicker(PluginUITreeNodePtr parent, const std::wstring& name,
                                         const char* key, int options)
    : PluginUILeafNode(parent, name, key, options) {}

struct PluginUIColorWheels::Impl {
    PropertyNames names;
};

// The base gets a null key, so PropertyManagerName() returns "" for this control. The parameters
// it edits are reached through Names() instead, and a lookup by the single key finds nothing to go
// on.
PluginUIColorWheels::PluginUIColorWheels(PluginUITreeNodePtr parent, const std::wstring& name, int options,
                                         const PropertyNames& names)
    : PluginUILeafNode(parent, name, nullptr, options), impl_(new Impl{names}) {}

PluginUIColorWheels::~PluginUIColorWheels() = default;

const PluginUIColorWheels::PropertyNames& PluginUIColorWheels::Names() const {
    return impl_->names;
}

// --- choice, histogram and layer ----------------------------------------------------------------

struct PluginUIComboBox::Impl {
    std::vector<MenuItem> items;
};

// Each piece of items becomes one entry, numbered by its position unless values is given.
// "Low|High" without values yields Low = 0 and High = 1; with values {10, 20} it yields 10 and 20.
// Empty pieces count too, so in "Low||High" High gets 2. When values is given it must hold at
// least as many numbers as there are pieces. An empty items text gives an empty menu, and values
// is then not read.
PluginUIComboBox::PluginUIComboBox(PluginUITreeNodePtr parent, const std::wstring& name, const char* key,
                                   int options, const std::wstring& items, const int* values)
    : PluginUILeafNode(parent, name, key, options), impl_(new Impl) {
    std::vector<std::wstring> texts = SplitAtBars(items);
    impl_->items.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        impl_->items.push_back({std::move(texts[i]), values ? values[i] : static_cast<int>(i)});
}

PluginUIComboBox::~PluginUIComboBox() = default;

const std::vector<PluginUIComboBox::MenuItem>& PluginUIComboBox::MenuItems() const {
    return impl_->items;
}

struct PluginUIHistogram::Impl {
    // The constructor fills these by position, and all five have the same type, so a changed order
    // here would compile and silently swap channels.
    PropertyNames rgb, red, green, blue, alpha;
};

// Unlike the colour wheels, this control has a key of its own in addition to the five sets of
// names.
PluginUIHistogram::PluginUIHistogram(PluginUITreeNodePtr parent, const std::wstring& name, const char* key,
                                     int options, const PropertyNames& rgb, const PropertyNames& red,
                                     const PropertyNames& green, const PropertyNames& blue,
                                     const PropertyNames& alpha)
    : PluginUILeafNode(parent, name, key, options), impl_(new Impl{rgb, red, green, blue, alpha}) {}

PluginUIHistogram::~PluginUIHistogram() = default;

const PluginUIHistogram::PropertyNames& PluginUIHistogram::RGBPropertyNames() const {
    return impl_->rgb;
}
const PluginUIHistogram::PropertyNames& PluginUIHistogram::RedPropertyNames() const {
    return impl_->red;
}
const PluginUIHistogram::PropertyNames& PluginUIHistogram::GreenPropertyNames() const {
    return impl_->green;
}
const PluginUIHistogram::PropertyNames& PluginUIHistogram::BluePropertyNames() const {
    return impl_->blue;
}
const PluginUIHistogram::PropertyNames& PluginUIHistogram::AlphaPropertyNames() const {
    return impl_->alpha;
}

// Distinguished from the other plain controls by its class alone; its data sits in the leaf base.
PluginUILayerPicker::PluginUILayerPicker(PluginUITreeNodePtr parent, const std::wstring& name,
                                         const char* key, int options)
    : PluginUILeafNode(parent, name, key, options) {}

} // namespace oxel::project
