/*
 * Describes four generator effects: a gradient, a solid fill, a letterbox and a flicker. Each has
 * its own static Registrar. The first three write their parameters inline, while flicker takes
 * them from FlickerRows, which repeats one group for each colour channel.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

constexpr auto kEffect = project::AbstractPlugin::TypeVideoEffect;

// Position and Use Layer appear in both point groups, so the keys have to tell them apart:
// startPoint and startPointUseLayer against endPoint and endPointUseLayer. Blend starts at 2,
// which is Add whether read as a position or as a value.
const Registrar
    ramp(Row("Ramp", L"Color Gradient", kEffect, "69edfe14-d1f9-451c-430a-018f65a8372d", L"Generate",
             {1, 0, 2, 0}, 0,
             {
                 Group(L"Start Point"),
                 Point(L"Position", "startPoint", 1, -300, 200),
                 Layer(L"Use Layer", "startPointUseLayer", 0),
                 End(),
                 Group(L"End Point"),
                 Point(L"Position", "endPoint", 1, 200, -300),
                 Layer(L"Use Layer", "endPointUseLayer", 0),
                 End(),
                 Colour(L"Start Color", "startColor", 1, 0, 0, 0),
                 Colour(L"End Color", "endColor", 1, 1, 1, 1),
                 Bool(L"Radial", "isRadial", 1, false),
                 Float(L"Ramp Scatter", "rampScatter", 1, 0, 100, 0, 1, L"%"),
                 Float(L"Opacity", "blendStrength", 1, 0, 100, 75, 1, L"%"),
                 Choice(L"Blend", "tansferMode", 1,
                        L"None|Normal|Add|Color Burn|Color Dodge|Darken|Difference|Exclusion|Hardlight|"
                        L"Lighten|Multiply|Overlay|Screen|Softlight|Subtract",
                        {0, 1, 2, 11, 5, 10, 13, 14, 8, 3, 9, 6, 4, 7, 12}, 2),
             }));

// The fill starts white at 75 percent.
const Registrar fill(Row("Fill", L"Fill Color", kEffect, "08cf3da2-59fb-4a57-acb2-31f34cefd493", L"Generate",
                         {1, 0, 0, 0}, 0,
                         {
                             Colour(L"Color", "fillColor", 1, 1, 1, 1),
                             Float(L"Blend Amount", "blendAmount", 1, 0, 100, 75, 1, L"%"),
                         }));

// Aspect Ratio starts at 4, the 2.35:1 entry. Ratio is divided as floats, giving about 1.78; an
// integer 16 / 9 would give 1. Width and Height start at 16 and 9, so they describe the same shape
// as Ratio.
const Registrar letterbox(Row("Letterbox", L"Letterbox", kEffect, "c123ef43-454d-457c-bda0-6189319263f8",
                              L"Generate", {1, 0, 0, 0}, 4,
                              {
                                  Colour(L"Color", "barColor", 1, 0, 0, 0),
                                  Choice(L"Aspect Ratio", "aspectRatio", 1,
                                         L"Custom (ratio)|Custom (w:h)|4:3|16:9|2.35:1", {0, 1, 2, 3, 4}, 4),
                                  Float(L"Ratio", "ratio", 3, 0.1f, 10, 16.0f / 9.0f, 2),
                                  Float(L"Width", "width", 3, 1, 20, 16, 2),
                                  Float(L"Height", "height", 3, 1, 20, 9, 2),
                              }));

// Returns 17 entries: five for the whole effect, then four for each of the three channels.
std::vector<Parameter> FlickerRows() {
    std::vector<Parameter> rows = {
        Int(L"Seed", "seed", 0, 0, 10000, 0),
        Float(L"Frequency", "frequency", 0, 0, 120, 8, 2),
        Float(L"Amplitude", "amplitude", 1, 0, 5, 0.2f, 2),
        Float(L"Randomness", "randomness", 1, 0, 1, 1, 2),
        Float(L"Brightness", "brightness", 1, 0, 5, 1, 2),
    };
    // The prefix keeps channel keys distinct from the overall ones: red gives redAmplitude and
    // redPhase, next to the plain amplitude above. It is a std::string so that it can be joined to
    // a literal.
    for (const auto& [label, prefix] :
         {std::pair<const wchar_t*, std::string>{L"Red", "red"}, {L"Green", "green"}, {L"Blue", "blue"}}) {
        rows.push_back(Group(label));
        rows.push_back(Float(L"Amplitude", prefix + "Amplitude", 1, 0, 5, 1, 1));
        rows.push_back(Angle(L"Phase", prefix + "Phase", 1, true, 0));
        rows.push_back(End());
    }
    return rows;
}

const Registrar flicker(Row("Flicker", L"Flicker", kEffect, "32aeb8bd-18ad-4bbc-a88f-9ab72c139801",
                            L"Generate", {1, 0, 0, 0}, 0, FlickerRows()));

} // namespace
} // namespace oxel::plugintest::catalogue
