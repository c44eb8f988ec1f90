// Every module of the plug-in folder through the real manager: nothing refused, and each one's
// file name, identity and parameter list exactly as its catalogue row says.

#include <plugintest/Catalogue.h>

#include <plugintest/RealHost.h>

#include <project/PluginUITree.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace oxel::plugintest;
using namespace oxel::plugintest::catalogue;
using oxel::project::AbstractPluginUITreeNode;

namespace {

// Cuts each wide character down to one char, so only ASCII text survives. It serves the failure
// messages alone; the comparisons use the wide strings.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// which() is the index of the type the variant holds, and each case must ask for exactly that
// type, because boost::get on a reference throws on a mismatch. A kind without a case prints its
// index instead of failing.
std::string ValueText(const oxel::project::PropertyValue& value) {
    std::ostringstream out;
    switch (value.which()) {
    case oxel::project::KindInt32:
        out << boost::get<int>(value);
        break;
    case oxel::project::KindFloat:
        out << boost::get<float>(value);
        break;
    case oxel::project::KindBool:
        out << (boost::get<bool>(value) ? "true" : "false");
        break;
    case oxel::project::KindPoint2: {
        const auto& point = boost::get<oxel::project::KtPoint2_32f>(value);
        out << "(" << point.x << ", " << point.y << ")";
        break;
    }
    case oxel::project::KindColor: {
        const auto& colour = boost::get<oxel::project::KtColorRGBA_32f>(value);
        out << "rgba(" << colour.R << ", " << colour.G << ", " << colour.B << ", " << colour.A << ")";
        break;
    }
    case oxel::project::KindID:
        out << boost::get<oxel::project::KtID>(value).ToStdString();
        break;
    default:
        out << "kind " << value.which();
    }
    return out.str();
}

// Prints every field that Same compares, so a mismatch can be found by reading the two lines of
// the failure message side by side. A field added to Same needs to be added here too.
std::string Describe(const Parameter& p) {
    std::ostringstream out;
    out << (p.row == Parameter::BeginGroup ? "group "
            : p.row == Parameter::EndGroup ? "end group"
                                           : "")
        << "kind " << int(p.kind) << " \"" << Narrow(p.label) << "\" key \"" << p.key << "\" options "
        << p.options << " default " << ValueText(p.value) << " range " << p.minimum << ".." << p.maximum
        << " decimals " << p.decimals << " unit \"" << Narrow(p.unit) << "\" turns " << p.allowTurns
        << " items";
    for (const auto& [text, value] : p.items)
        out << " " << Narrow(text) << "=" << value;
    return out.str();
}

// The tree in definition order, a group's end as a row of its own, with the defaults from the
// plug-in's parameter template.
void Flatten(const oxel::project::AbstractPluginUITreeNode& node,
             const oxel::project::PropertyManager& properties, std::vector<Parameter>& rows) {
    // The node passed in gets no row itself, only its children do. A group holding two sliders
    // becomes four rows: the group, both sliders, and the end row that tells its members from the
    // siblings after it.
    for (const auto& child : node.ChildNodes()) {
        Parameter p;
        p.kind = child->Type();
        p.label = child->Name();
        p.options = child->Options();
        if (p.kind == Kind::PropertyGroup) {
            p.row = Parameter::BeginGroup;
            rows.push_back(p);
            Flatten(*child, properties, rows);
            rows.push_back(End());
            // A group row stops here, so it carries no key, default or range.
            continue;
        }
        p.key = child->PropertyManagerName();
        // A control whose key has no property keeps the value a fresh Parameter starts with, and
        // the catalogue row has to hold the same.
        if (properties.HasProperty(p.key.c_str()))
            p.value = properties.DefaultValue(p.key.c_str());
        // Each control type fills in only the fields it has; the rest stay as Parameter
        // initialises them. An integer slider, for instance, sets no decimals, so its catalogue
        // row must leave them alone.
        if (auto* slider = dynamic_cast<oxel::project::PluginUISliderFloat*>(child.get())) {
            slider->MinMaxRange(p.minimum, p.maximum);
            p.decimals = slider->DecimalPlaces();
            p.unit = slider->Suffix();
        } else if (auto* slider = dynamic_cast<oxel::project::PluginUISliderInt*>(child.get())) {
            // The integer range is read through int locals and then stored in the float fields
            // that both slider types share.
            int minimum = 0, maximum = 0;
            slider->MinMaxRange(minimum, maximum);
            p.minimum = float(minimum);
            p.maximum = float(maximum);
            p.unit = slider->Suffix();
        } else if (auto* angle = dynamic_cast<oxel::project::PluginUIAngle*>(child.get())) {
            p.allowTurns = angle->AllowTurns();
        } else if (auto* combo = dynamic_cast<oxel::project::PluginUIComboBox*>(child.get())) {
            // The menu order is kept, and Same compares the lists in order, so swapping two items
            // counts as a change.
            for (const auto& item : combo->MenuItems())
                p.items.emplace_back(item.text, item.value);
        }
        rows.push_back(p);
    }
}

// Where the build puts a module: plugins/<destination>/<file>/<file>.lvxm.
std::filesystem::path ModuleFile(const Module& module) {
    // Transitions and audio effects have folders of their own; every other type is expected under
    // 2D.
    const char* destination = module.type == oxel::project::AbstractPlugin::TypeVideoTransition
                                  ? "VideoTransitions"
                              : module.type == oxel::project::AbstractPlugin::TypeAudioEffect ? "Audio"
                                                                                              : "2D";
    return std::filesystem::path(PluginFolder()) / destination / module.file / (module.file + ".lvxm");
}

// An end row matches on its row type alone. Everything else is compared exactly, floats without a
// tolerance, so a catalogue default must be the very float the plug-in registers. The variant also
// compares the held type: an int 1 is not equal to a float 1.
bool Same(const Parameter& a, const Parameter& e) {
    if (a.row != e.row)
        return false;
    if (e.row == Parameter::EndGroup)
        return true;
    return a.kind == e.kind && a.label == e.label && a.key == e.key && a.options == e.options &&
           a.value == e.value && a.minimum == e.minimum && a.maximum == e.maximum &&
           a.decimals == e.decimals && a.unit == e.unit && a.items == e.items && a.allowTurns == e.allowTurns;
}

TEST(ModuleCatalogue, EveryModuleLoadsWithItsIdentityAndParameters) {
    RealHost host;
    const std::wstring log = host.Log();
    for (const wchar_t* refusal :
         {L"Could not load plugin", L"already exists", L"Unknown plugin type", L"Directory does not exist"})
        EXPECT_EQ(log.find(refusal), std::wstring::npos) << Narrow(log);

    // The folder is counted independently of the manager and the catalogue, and both must agree
    // with it. The loop below walks the catalogue rows, so without these counts a module that has
    // no row would go unnoticed.
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PluginFolder()))
        files += entry.path().extension() == ".lvxm" ? 1 : 0;
    EXPECT_EQ(int(host.Manager().Plugins().size()), files) << "a module of the folder was not loaded";
    EXPECT_EQ(int(Modules().size()), files) << "every module needs its catalogue row";

    for (const Module& expected : Modules()) {
        // Names the module in every failure of this pass, since the checks below don't say which
        // one they concern.
        SCOPED_TRACE(Narrow(expected.name));
        // The lookup goes by display name; a null result skips only this row, and the remaining
        // modules are still compared.
        const auto plugin = host.Plugin(expected.name);
        if (!plugin)
            continue;
        // The file names are part of the install: a module built under another name is a fault
        // even when it loads.
        EXPECT_EQ(std::filesystem::path(plugin->Path()).lexically_normal(),
                  ModuleFile(expected).lexically_normal());
        EXPECT_EQ(plugin->Type(), expected.type);
        EXPECT_EQ(plugin->ID().ToStdString(), expected.guid);
        EXPECT_EQ(plugin->CategoryPath(), expected.category);
        EXPECT_EQ(plugin->Author(), L"Kestrow");
        const auto& v = plugin->Version();
        // The extra parentheses keep the commas of the braced list from being read as further
        // macro arguments.
        EXPECT_EQ((std::array<std::uint32_t, 4>{v.major, v.minor, v.revision, v.build}), expected.version);
        EXPECT_EQ(plugin->RequiredFeatures(), expected.features);

        // Flatten appends, so each module needs a fresh vector.
        std::vector<Parameter> actual;
        Flatten(*plugin->UI(), plugin->Properties(), actual);
        // The loop below indexes both lists with i, so the sizes must agree first. ASSERT leaves
        // the whole test, so the modules after a count mismatch are not compared in that run.
        ASSERT_EQ(actual.size(), expected.parameters.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_TRUE(Same(actual[i], expected.parameters[i]))
                << "definition " << i << ":\n  actual   " << Describe(actual[i]) << "\n  expected "
                << Describe(expected.parameters[i]);
    }
}

} // namespace
