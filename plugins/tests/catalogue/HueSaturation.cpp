/*
 * Describes three hue and saturation effects, each with its own static Registrar. The first builds
 * its parameters from a table of seven colour ranges through HslGroups, and the other two list
 * theirs inline.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

constexpr auto kEffect = project::AbstractPlugin::TypeVideoEffect;

// The keys of Yellow/Magenta and Green/Blue carry each other's names, as projects store them.
std::vector<Parameter> HslGroups() {
    // One table row for each range: the visible label, the key prefix and the upper limit of its
    // hue shift. Master reaches 180 and the others stop at 179.99, while the lower limit is -180
    // for all seven.
    struct G {
        const wchar_t* label;
        std::string prefix;
        float maximum;
    };
    const G groups[] = {
        {L"Master", "", 180},           {L"Red", "red", 179.99f},   {L"Yellow", "magenta", 179.99f},
        {L"Green", "blue", 179.99f},    {L"Cyan", "cyan", 179.99f}, {L"Blue", "green", 179.99f},
        {L"Magenta", "yellow", 179.99f}};
    std::vector<Parameter> rows;
    for (const G& g : groups) {
        // With a prefix the name is appended unchanged, so Red gives redShift. Master has no
        // prefix, so the first letter is lowered and Shift becomes shift. The name must not be
        // empty, because substr(1) would then throw.
        const auto key = [&](const std::string& name) {
            return g.prefix.empty() ? std::string(1, char(std::tolower(name[0]))) + name.substr(1)
                                    : g.prefix + name;
        };
        rows.push_back(Group(g.label));
        rows.push_back(Float(L"Hue Shift", key("Shift"), 1, -180, g.maximum, 0, 1, L"\u00B0"));
        rows.push_back(Float(L"Saturation", key("Saturation"), 1, -100, 100, 0, 1));
        rows.push_back(Float(L"Lightness", key("Lightness"), 1, -100, 100, 0, 1));
        rows.push_back(End());
    }
    return rows;
}

// Seven groups of five entries make 35 in all.
const Registrar hsl(Row("HSL", L"Hue, Saturation & Lightness", kEffect,
                        "af949313-4b4d-4576-949a-9220e490b18d", L"Color", {1, 0, 0, 0}, 0, HslGroups()));

// Uses the same three keys as the Master group, but the hue shift is an Angle here instead of a
// bounded Float.
const Registrar hueShift(Row("hue-shift", L"Hue Shift", kEffect, "d291d933-fd02-4138-a34b-a222d53ffebe",
                             L"Color", {1, 0, 0, 0}, 0,
                             {
                                 Angle(L"Hue Shift", "shift", 1, false, 0),
                                 Float(L"Saturation", "saturation", 1, -100, 100, 0, 1),
                                 Float(L"Lightness", "lightness", 1, -100, 100, 0, 1),
                             }));

// Hue is a separate key from shift, and Hue Strength starts at its maximum of 100 percent.
const Registrar hueColorize(Row("hue-colorize", L"Hue Colorize", kEffect,
                                "564bb76e-bdab-4962-afa3-5ac5585a57ab", L"Color", {1, 0, 0, 0}, 0,
                                {
                                    Angle(L"Hue", "hue", 1, false, 0),
                                    Float(L"Hue Strength", "strength", 1, 0, 100, 100, 1, L"%"),
                                    Float(L"Saturation", "saturation", 1, -100, 100, 0, 1),
                                    Float(L"Lightness", "lightness", 1, -100, 100, 0, 1),
                                }));

} // namespace
} // namespace oxel::plugintest::catalogue
