#pragma once
// Builds a plug-in's parameter template and UI tree the way the plug-in host's definition
// callbacks do while a module answers its parameter query: each value callback creates the
// property first (animatable with option bit 0, a layer always static) and answers -1, adding no
// node, when the template refuses the key; otherwise it appends the node under the current group
// and answers 0. Texts are taken as a module passes them (null suffix = empty), but a null label,
// key or item text, and a choice's default index outside its items, answer -1.
//
// TreeBuilderCases.h holds the cases every builder with these rules must pass.

#include <project/AbstractPluginUITreeNode.h>

#include <memory>

namespace oxel::project {
class PropertyManager;
}

namespace oxel::project::testsupport {

class TestTreeBuilder {
public:
    // Appends to root's tree and creates properties in properties; root is the current node.
    TestTreeBuilder(PropertyManager& properties, PluginUITreeNodePtr root);
    // A builder over a fresh template and root of its own.
    TestTreeBuilder();
    ~TestTreeBuilder();
    TestTreeBuilder(const TestTreeBuilder&) = delete;
    TestTreeBuilder& operator=(const TestTreeBuilder&) = delete;

    int BeginGroup(const wchar_t* label);
    // -2, changing nothing, at the root.
    int EndGroup();
    // Decimal places are clamped to 0 ... 3.
    int DefineFloat(const wchar_t* label, const wchar_t* suffix, const char* key, int options, float min,
                    float max, float defaultValue, int decimalPlaces);
    int DefineInt(const wchar_t* label, const wchar_t* suffix, const char* key, int options, int min, int max,
                  int defaultValue);
    int DefineBool(const wchar_t* label, const char* key, int options, bool defaultValue);
    // The default is values[defaultIndex] (defaultIndex itself when there is no values array).
    int DefineChoice(const wchar_t* label, const char* key, int options, const wchar_t* items,
                     const int* values, int defaultIndex);
    int DefinePoint(const wchar_t* label, const char* key, int options, float x, float y);
    int DefineAngle(const wchar_t* label, const char* key, int options, bool allowTurns, float defaultValue);
    // Alpha 1.
    int DefineColor(const wchar_t* label, const char* key, int options, float red, float green, float blue);
    int DefineLayer(const wchar_t* label, const char* key, int options);
    // These two create no property; keys holds 9 and 25 keys.
    int DefineColorWheels(const wchar_t* label, int options, const char* const* keys);
    int DefineHistogram(const wchar_t* label, const char* key, int options, const char* const* keys);

    PropertyManager& Properties();
    const PluginUITreeNodePtr& Root() const;
    const PluginUITreeNodePtr& Current() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace oxel::project::testsupport
