/*
 * Describes three colour corrections that share one parameter list. Each Registrar calls AutoRows
 * during static initialisation, so a change to that function reaches all three effects.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

constexpr auto kEffect = project::AbstractPlugin::TypeVideoEffect;

// Builds a fresh vector on each call, so no effect shares storage with another. The keys therefore
// stay identical across the three rows, and only the names, labels and identifiers passed to Row
// tell them apart.
std::vector<Parameter> AutoRows() {
    return {
        Float(L"Threshold", "threshold", 1, 0, 25, 0.5f, 2, L"%"),
        Float(L"Blend with Original", "blend", 1, 0, 100, 0, 1, L"%"),
        Bool(L"Select Frame", "selectFrame", 0, false),
        Int(L"Frame Number", "frameNumber", 3, 0, 100000, 0),
    };
}

const Registrar autoLevels(Row("auto-levels", L"Auto Levels", kEffect, "ddf5aaca-bb45-4f11-b554-95e6aac55a41",
                               L"Color", {1, 0, 0, 0}, 4, AutoRows()));
const Registrar autoColor(Row("auto-color", L"Auto Color", kEffect, "41e229a8-3812-4114-8789-71c669b03ac1",
                              L"Color", {1, 0, 0, 0}, 4, AutoRows()));
const Registrar autoContrast(Row("auto-contrast", L"Auto Contrast", kEffect,
                                 "6a69709f-96ef-4094-b0f3-013c0f2d2a6e", L"Color", {1, 0, 0, 0}, 4,
                                 AutoRows()));

} // namespace
} // namespace oxel::plugintest::catalogue
