/*
 * Describes one four-point gradient effect, building its parameter list in a loop before the
 * static Registrar receives it.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Returns 24 entries: five for each of the four points, then four that apply to the whole effect.
std::vector<Parameter> FourPointRows() {
    // Each row holds x, y, red, green and blue, in the order the loop reads them.
    const float defaults[4][5] = {
        {-200, 200, 1, 0, 0}, {200, 200, 0, 1, 0}, {200, -200, 1, 1, 0}, {-200, -200, 0, 0, 1}};
    std::vector<Parameter> rows;
    for (int i = 0; i < 4; ++i) {
        // Keys count from 1 while the table counts from 0. With i = 1 the keys are point2,
        // point2UseLayer and color2, placed at 200, 200 and coloured green.
        const std::string n = std::to_string(i + 1);
        const float* d = defaults[i];
        rows.push_back(Group(L"Point " + std::to_wstring(i + 1)));
        rows.push_back(Point(L"Position", "point" + n, 1, d[0], d[1]));
        rows.push_back(Layer(L"Use Layer", "point" + n + "UseLayer", 0));
        rows.push_back(Colour(L"Color", "color" + n, 1, d[2], d[3], d[4]));
        rows.push_back(End());
    }
    rows.push_back(Float(L"Color Blend", "blend", 1, 1, 25, 15, 1));
    rows.push_back(Float(L"Ramp Scatter", "rampScatter", 1, 0, 100, 0, 1, L"%"));
    rows.push_back(Float(L"Opacity", "opacity", 1, 0, 100, 100, 1, L"%"));
    rows.push_back(
        Choice(L"Blend", "tansferMode", 1,
               L"None|Normal|Add|Color Burn|Color Dodge|Darken|Difference|Exclusion|Hardlight|Lighten|"
               L"Multiply|Overlay|Screen|Softlight|Subtract",
               {0, 1, 2, 11, 5, 10, 13, 14, 8, 3, 9, 6, 4, 7, 12}, 0));
    return rows;
}

const Registrar
    fourPoint(Row("four-point-ramp", L"4-Point Color Gradient", project::AbstractPlugin::TypeVideoEffect,
                  "49b32290-8416-4711-94d1-313f36d7e345", L"Generate", {1, 0, 2, 0}, 0, FourPointRows()));

} // namespace
} // namespace oxel::plugintest::catalogue
