/*
 * Describes one video effect in the Blur & Sharpen category, registered by constructing a single
 * object.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Only the bar separates labels, so "Horizontal & Vertical" is one label, with the value 0 that
// Dimension starts on.
const Registrar sharpen(Row("Sharpen", L"Sharpen", project::AbstractPlugin::TypeVideoEffect,
                            "69edfe14-d1f9-451c-43a0-10f8658a73d2", L"Blur & Sharpen", {0, 0, 0, 0}, 0,
                            {
                                Float(L"Strength", "strength", 1, 0, 100, 25, 1, L"%"),
                                Choice(L"Dimension", "dimension", 1,
                                       L"Horizontal & Vertical|Horizontal|Vertical", {0, 1, 2}, 0),
                            }));

} // namespace
} // namespace oxel::plugintest::catalogue
