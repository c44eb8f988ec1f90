/*
 * Collects module descriptions in one program-wide list and builds the parameter rows they hold. A
 * Registrar appends a Module and Modules hands the list out for reading. A module's parameters are
 * one flat, ordered list in which Group and End rows mark the groups; the control builders share
 * Control and then add what their kind needs.
 */
#include <plugintest/Catalogue.h>

#include <algorithm>

namespace oxel::plugintest::catalogue {

namespace {

// The local static is made on the first call, so a Registrar that runs during another source's
// static initialisation still finds the list constructed.
std::vector<Module>& Registry() {
    static std::vector<Module> modules;
    return modules;
}

} // namespace

Registrar::Registrar(Module module) {
    Registry().push_back(std::move(module));
}

// This is the live list: a later Registrar can reallocate it, which invalidates references to its
// elements.
const std::vector<Module>& Modules() {
    return Registry();
}

Parameter Group(const std::wstring& label) {
    Parameter p;
    p.row = Parameter::BeginGroup;
    p.kind = Kind::PropertyGroup;
    p.label = label;
    return p;
}

Parameter End() {
    Parameter p;
    p.row = Parameter::EndGroup;
    return p;
}

namespace {

Parameter Control(Kind kind, const std::wstring& label, const std::string& key, int options,
                  project::PropertyValue value) {
    Parameter p;
    p.kind = kind;
    p.label = label;
    p.key = key;
    p.options = options;
    p.value = std::move(value);
    return p;
}

} // namespace

Parameter Float(const std::wstring& label, const std::string& key, int options, float minimum, float maximum,
                float value, int decimals, const std::wstring& unit) {
    Parameter p = Control(Kind::SliderFloat, label, key, options, value);
    p.minimum = minimum;
    p.maximum = maximum;
    p.decimals = decimals;
    p.unit = unit;
    return p;
}

Parameter Int(const std::wstring& label, const std::string& key, int options, int minimum, int maximum,
              int value, const std::wstring& unit) {
    Parameter p = Control(Kind::SliderInt, label, key, options, value);
    p.minimum = float(minimum);
    p.maximum = float(maximum);
    p.unit = unit;
    return p;
}

Parameter Angle(const std::wstring& label, const std::string& key, int options, bool allowTurns,
                float value) {
    Parameter p = Control(Kind::Angle, label, key, options, value);
    p.allowTurns = allowTurns;
    return p;
}

Parameter Choice(const std::wstring& label, const std::string& key, int options, const std::wstring& items,
                 const std::vector<int>& values, int defaultIndex) {
    // defaultIndex is a position in values, not a value: with {0, 2, 5} and index 1 the default is
    // 2. at() throws when the index is out of range.
    Parameter p = Control(Kind::ComboBox, label, key, options, values.at(defaultIndex));
    std::size_t start = 0;
    // The values set the number of entries. "A|B" with {3, 7} gives A = 3, then start moves to 2
    // and B = 7 takes the rest. After the last label start stays at the end, so surplus values get
    // empty labels; surplus labels are dropped.
    for (int value : values) {
        const std::size_t bar = items.find(L'|', start);
        p.items.emplace_back(
            items.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start), value);
        start = bar == std::wstring::npos ? items.size() : bar + 1;
    }
    return p;
}

Parameter Bool(const std::wstring& label, const std::string& key, int options, bool value) {
    return Control(Kind::CheckBox, label, key, options, value);
}

Parameter Point(const std::wstring& label, const std::string& key, int options, float x, float y) {
    return Control(Kind::Point, label, key, options, project::KtPoint2_32f(x, y));
}

// Takes no alpha: the default value is opaque.
Parameter Colour(const std::wstring& label, const std::string& key, int options, float r, float g, float b) {
    return Control(Kind::ColorPicker, label, key, options, project::KtColorRGBA_32f{r, g, b, 1.0f});
}

Parameter Layer(const std::wstring& label, const std::string& key, int options) {
    return Control(Kind::LayerPicker, label, key, options, project::KtID());
}

Module Row(const std::string& file, const std::wstring& name, project::AbstractPlugin::PluginType type,
           const std::string& guid, const std::wstring& category, std::array<std::uint32_t, 4> version,
           int features, std::vector<Parameter> parameters) {
    Module m;
    m.file = file;
    m.name = name;
    m.type = type;
    m.guid = guid;
    m.category = category;
    m.version = version;
    m.features = features;
    m.parameters = std::move(parameters);
    return m;
}

} // namespace oxel::plugintest::catalogue
