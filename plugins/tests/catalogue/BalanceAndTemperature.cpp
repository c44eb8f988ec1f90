/*
 * Describes a colour balance effect with a generated parameter list and a colour temperature
 * effect with a single inline parameter. BalanceRows runs while colourBalance is being
 * initialised.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

constexpr auto kEffect = project::AbstractPlugin::TypeVideoEffect;

// Yields 16 entries in a fixed order: five for each of three tonal groups, then one ungrouped
// switch.
std::vector<Parameter> BalanceRows() {
    std::vector<Parameter> rows;
    // The first element spells out the pair type so the list can be deduced. The prefix is a
    // std::string because it is joined to a literal below: "shadow" + "Red" gives "shadowRed".
    for (const auto& [label, prefix] : {std::pair<const wchar_t*, std::string>{L"Shadows", "shadow"},
                                        {L"Midtones", "midtone"},
                                        {L"Highlights", "highlight"}}) {
        rows.push_back(Group(label));
        rows.push_back(Float(L"Red Balance", prefix + "Red", 1, -100, 100, 0, 1));
        rows.push_back(Float(L"Green Balance", prefix + "Green", 1, -100, 100, 0, 1));
        rows.push_back(Float(L"Blue Balance", prefix + "Blue", 1, -100, 100, 0, 1));
        rows.push_back(End());
    }
    rows.push_back(Bool(L"Preserve Luminosity", "preserveLuminosity", 1, false));
    return rows;
}

const Registrar colourBalance(Row("color-balance", L"Color Balance", kEffect,
                                  "4fc75b02-cc9a-4315-9f99-d187711a3777", L"Color", {1, 0, 0, 0}, 0,
                                  BalanceRows()));

const Registrar
    colourTemperature(Row("color-temperature", L"Color Temperature", kEffect,
                          "df3bbded-3fb4-4047-9d07-2b9488e9a84d", L"Color", {1, 0, 0, 0}, 0,
                          {
                              Float(L"Temperature", "temperatureShift", 1, 1500, 13500, 4900, 0, L"\u00B0K"),
                          }));

} // namespace
} // namespace oxel::plugintest::catalogue
