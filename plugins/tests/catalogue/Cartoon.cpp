/*
 * Describes one stylising effect in a single static Registrar, splitting its parameters into an
 * edge group and a fill group, followed by two ungrouped entries.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Saturation and Brightness come after the second End, so they belong to neither group. Posterize
// starts at 2, and the edge Threshold starts at 0.01 rather than 0. Some labels and keys differ:
// Smooth Source is fillBlur and Detail Scale is plain scale, so changing a label leaves its key
// alone.
const Registrar cartoon(Row("Cartoon", L"Cartoon", project::AbstractPlugin::TypeVideoEffect,
                            "3a7876cd-075f-450c-b035-d3d934cc7f31", L"Stylize", {1, 0, 0, 0}, 0,
                            {
                                Group(L"Edge"),
                                Colour(L"Color", "edgeColor", 1, 0, 0, 0),
                                Float(L"Detail Scale", "scale", 1, 0, 10, 2, 2),
                                Float(L"Size", "edgeSize", 1, 0, 2, 1.5f, 2),
                                Float(L"Threshold", "edgeThreshold", 1, 0.01f, 1, 0.5f, 2),
                                End(),
                                Group(L"Fill"),
                                Float(L"Smooth Source", "fillBlur", 1, 0, 100, 5, 2),
                                Float(L"Posterize", "posterize", 1, 2, 256, 8, 0),
                                Float(L"Smooth Posterize", "smoothPosterize", 1, 0, 1, 0.3f, 2),
                                Angle(L"Posterize Phase", "posterizePhase", 1, true, 0),
                                End(),
                                Float(L"Saturation", "saturation", 1, 0, 10, 1, 2),
                                Float(L"Brightness", "brightness", 1, 0, 10, 1, 2),
                            }));

} // namespace
} // namespace oxel::plugintest::catalogue
