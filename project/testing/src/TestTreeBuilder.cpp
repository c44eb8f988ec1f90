/*
 * Builds a plugin's property definitions and its user interface tree side by side, so that tests
 * can inspect both. A definition with a value first creates the property and then appends a node
 * under the group currently open; opening and closing groups moves that insertion point down and
 * up. Defining calls check their arguments before they change anything and return 0 or a negative
 * code. Color wheels and histograms add a node alone, which refers to properties by key.
 */
#include <project/testing/TestTreeBuilder.h>

#include <project/PluginUITree.h>
#include <project/PropertyManager.h>

#include <algorithm>
#include <memory>

namespace oxel::project::testsupport {

namespace {
// A bad argument or a rejected property gives the first code, closing a group at the root gives
// the second.
constexpr int kRefused = -1;
constexpr int kNoGroupOpen = -2;

PropertyManager::Type TypeOf(int options) {
    return (options & AbstractPluginUITreeNode::OptionAnimatable) ? PropertyManager::Animatable
                                                                  : PropertyManager::StaticSwitch;
}

// Constructing a std::wstring from a null pointer is undefined, so an absent suffix becomes empty
// text here.
std::wstring Text(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

// Bars separate the items: "A|B|C" holds two bars and counts as 3, while empty text counts as 0
// and so leaves no valid default index.
std::size_t ItemCount(const std::wstring& items) {
    return items.empty() ? 0 : std::size_t(std::count(items.begin(), items.end(), L'|')) + 1;
}
} // namespace

struct TestTreeBuilder::Impl {
    // Set only when the builder made the manager itself; it then keeps alive the object that the
    // reference below names. A manager passed in by the caller must outlive the builder.
    PropertyManagerPtr ownProperties;
    PropertyManager& properties;
    PluginUITreeNodePtr root;
    PluginUITreeNodePtr current;

    // The property first; the node only when the template took the key.
    template <typename Node, typename... Args>
    int Define(const char* key, const PropertyValue& defaultValue, PropertyManager::Type type,
               Args&&... args) {
        if (properties.CreateProperty(key, defaultValue, type) != PropertyManager::kCreated)
            return kRefused;
        Append(std::make_shared<Node>(current, std::forward<Args>(args)...));
        return 0;
    }
    void Append(const PluginUITreeNodePtr& node) { current->ChildNodes().Append(node); }
};

TestTreeBuilder::TestTreeBuilder(PropertyManager& properties, PluginUITreeNodePtr root)
    : impl_(new Impl{nullptr, properties, root, root}) {}

TestTreeBuilder::TestTreeBuilder() {
    PropertyManagerPtr own = PropertyManager::Create();
    PluginUITreeNodePtr root = PluginUINode::CreateTreeRoot();
    impl_.reset(new Impl{own, *own, root, root});
}

TestTreeBuilder::~TestTreeBuilder() = default;

int TestTreeBuilder::BeginGroup(const wchar_t* label) {
    if (!label)
        return kRefused;
    PluginUITreeNodePtr group = PluginUINode::CreatePropertyGroup(impl_->current, label);
    // The group is hung under the old insertion point before it becomes the new one; the other way
    // round it would be appended to itself.
    impl_->Append(group);
    impl_->current = group;
    return 0;
}

int TestTreeBuilder::EndGroup() {
    if (impl_->current == impl_->root)
        return kNoGroupOpen;
    impl_->current = impl_->current->ParentNode();
    return 0;
}

// A null suffix is allowed, a null label or key is not. Decimal places are pulled into 0 to 3, so
// 7 is passed on as 3; the limits and the default go through unchecked.
int TestTreeBuilder::DefineFloat(const wchar_t* label, const wchar_t* suffix, const char* key, int options,
                                 float min, float max, float defaultValue, int decimalPlaces) {
    if (!label || !key)
        return kRefused;
    return impl_->Define<PluginUISliderFloat>(key, defaultValue, TypeOf(options), label, Text(suffix), key,
                                              options, min, max, std::clamp(decimalPlaces, 0, 3));
}

int TestTreeBuilder::DefineInt(const wchar_t* label, const wchar_t* suffix, const char* key, int options,
                               int min, int max, int defaultValue) {
    if (!label || !key)
        return kRefused;
    return impl_->Define<PluginUISliderInt>(key, defaultValue, TypeOf(options), label, Text(suffix), key,
                                            options, min, max);
}

int TestTreeBuilder::DefineBool(const wchar_t* label, const char* key, int options, bool defaultValue) {
    if (!label || !key)
        return kRefused;
    return impl_->Define<PluginUICheckBox>(key, defaultValue, TypeOf(options), label, key, options);
}

int TestTreeBuilder::DefineChoice(const wchar_t* label, const char* key, int options, const wchar_t* items,
                                  const int* values, int defaultIndex) {
    if (!label || !key || !items)
        return kRefused;
    const std::wstring itemText = items;
    if (defaultIndex < 0 || std::size_t(defaultIndex) >= ItemCount(itemText))
        return kRefused;
    // With values {10, 20, 40} and index 2 the property starts at 40; without a values array the
    // index itself, 2, is the value.
    const int defaultValue = values ? values[defaultIndex] : defaultIndex;
    return impl_->Define<PluginUIComboBox>(key, defaultValue, TypeOf(options), label, key, options, itemText,
                                           values);
}

int TestTreeBuilder::DefinePoint(const wchar_t* label, const char* key, int options, float x, float y) {
    if (!label || !key)
        return kRefused;
    return impl_->Define<PluginUIPoint>(key, KtPoint2_32f(x, y), TypeOf(options), label, key, options);
}

int TestTreeBuilder::DefineAngle(const wchar_t* label, const char* key, int options, bool allowTurns,
                                 float defaultValue) {
    if (!label || !key)
        return kRefused;
    return impl_->Define<PluginUIAngle>(key, defaultValue, TypeOf(options), label, key, options, allowTurns);
}

int TestTreeBuilder::DefineColor(const wchar_t* label, const char* key, int options, float red, float green,
                                 float blue) {
    if (!label || !key)
        return kRefused;
    return impl_->Define<PluginUIColorPicker>(key, KtColorRGBA_32f{red, green, blue, 1.0f}, TypeOf(options),
                                              label, key, options);
}

// The property type is StaticSwitch even when options carries the animatable bit.
int TestTreeBuilder::DefineLayer(const wchar_t* label, const char* key, int options) {
    if (!label || !key)
        return kRefused;
    return impl_->Define<PluginUILayerPicker>(key, KtID(), PropertyManager::StaticSwitch, label, key,
                                              options);
}

// Nine entries are read, so the array must have that many; a single null among them refuses the
// whole call. The keys are not created as properties here.
int TestTreeBuilder::DefineColorWheels(const wchar_t* label, int options, const char* const* keys) {
    if (!label || !keys || std::any_of(keys, keys + 9, [](const char* k) { return !k; }))
        return kRefused;
    const PluginUIColorWheels::PropertyNames names{keys[0], keys[1], keys[2], keys[3], keys[4],
                                                   keys[5], keys[6], keys[7], keys[8]};
    impl_->Append(std::make_shared<PluginUIColorWheels>(impl_->current, label, options, names));
    return 0;
}

int TestTreeBuilder::DefineHistogram(const wchar_t* label, const char* key, int options,
                                     const char* const* keys) {
    if (!label || !key || !keys || std::any_of(keys, keys + 25, [](const char* k) { return !k; }))
        return kRefused;
    // The flat array is cut into five runs of five: channel 0 takes entries 0 to 4, channel 2
    // takes 10 to 14, channel 4 takes 20 to 24.
    PluginUIHistogram::PropertyNames channels[5];
    for (int c = 0; c < 5; ++c)
        channels[c] = {keys[5 * c], keys[5 * c + 1], keys[5 * c + 2], keys[5 * c + 3], keys[5 * c + 4]};
    impl_->Append(std::make_shared<PluginUIHistogram>(impl_->current, label, key, options, channels[0],
                                                      channels[1], channels[2], channels[3], channels[4]));
    return 0;
}

PropertyManager& TestTreeBuilder::Properties() {
    return impl_->properties;
}
const PluginUITreeNodePtr& TestTreeBuilder::Root() const {
    return impl_->root;
}
const PluginUITreeNodePtr& TestTreeBuilder::Current() const {
    return impl_->current;
}

} // namespace oxel::project::testsupport
