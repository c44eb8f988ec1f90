/*
 * Describes one Stylize video effect with two controls, registered by constructing a single
 * object.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Levels is a whole number from 5 to 25, while Radius is a float and may be fractional.
const Registrar oilPainting(Row("oil-painting", L"Oil Painting", project::AbstractPlugin::TypeVideoEffect,
                                "6de5bbd9-6815-481e-9389-d1ae397af46d", L"Stylize", {1, 0, 0, 0}, 0,
                                {
                                    Float(L"Radius", "radius", 1, 0, 128, 5, 1, L"px"),
                                    Int(L"Levels", "levels", 1, 5, 25, 20),
                                }));

} // namespace
} // namespace oxel::plugintest::catalogue
