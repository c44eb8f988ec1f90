#pragma once
// The expected identity and parameter list of every module, one file per module under catalogue/,
// each registering its row at start-up. One data-driven test checks the loaded modules against
// them: keys, kinds, defaults and options are stored with every effect instance in project files,
// so a change here is a change of the file format.

#include <project/AbstractPlugin.h>
#include <project/AbstractPluginUITreeNode.h>
#include <project/PropertyValue.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace oxel::plugintest::catalogue {

using Kind = project::AbstractPluginUITreeNode::NodeType;

// One definition as the host recorded it: a group's begin and end are rows of their own.
struct Parameter {
    enum Row { Control, BeginGroup, EndGroup } row = Control;
    Kind kind = Kind::Root;
    std::wstring label;
    std::string key;
    int options = 0;
    project::PropertyValue value;
    float minimum = 0, maximum = 0;
    int decimals = 0;
    std::wstring unit;
    std::vector<std::pair<std::wstring, int>> items;
    bool allowTurns = false;
};

Parameter Group(const std::wstring& label);
Parameter End();
Parameter Float(const std::wstring& label, const std::string& key, int options, float minimum, float maximum,
                float value, int decimals, const std::wstring& unit = L"");
Parameter Int(const std::wstring& label, const std::string& key, int options, int minimum, int maximum,
              int value, const std::wstring& unit = L"");
Parameter Angle(const std::wstring& label, const std::string& key, int options, bool allowTurns, float value);
// items: "A|B|C"; the stored default is the value of item defaultIndex.
Parameter Choice(const std::wstring& label, const std::string& key, int options, const std::wstring& items,
                 const std::vector<int>& values, int defaultIndex);
Parameter Bool(const std::wstring& label, const std::string& key, int options, bool value);
Parameter Point(const std::wstring& label, const std::string& key, int options, float x, float y);
Parameter Colour(const std::wstring& label, const std::string& key, int options, float r, float g, float b);
Parameter Layer(const std::wstring& label, const std::string& key, int options);

struct Module {
    // The module's file name without ".lvxm", fixed by the design: the file is
    // plugins/<destination>/<file>/<file>.lvxm.
    std::string file;
    std::wstring name;
    project::AbstractPlugin::PluginType type = project::AbstractPlugin::TypeVideoEffect;
    std::string guid; // the identifier's text form
    std::wstring category;
    std::array<std::uint32_t, 4> version{};
    int features = 0;
    std::vector<Parameter> parameters;
};

Module Row(const std::string& file, const std::wstring& name, project::AbstractPlugin::PluginType type,
           const std::string& guid, const std::wstring& category, std::array<std::uint32_t, 4> version,
           int features, std::vector<Parameter> parameters = {});

// Registers a row while the test program starts.
struct Registrar {
    explicit Registrar(Module module);
};

const std::vector<Module>& Modules();

} // namespace oxel::plugintest::catalogue
