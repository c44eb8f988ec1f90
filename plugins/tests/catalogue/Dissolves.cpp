/*
 * Describes four video transitions, each with its own static Registrar. Three have no parameters
 * and the fade has one.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

constexpr auto kTransition = project::AbstractPlugin::TypeVideoTransition;

// Leaving out the last argument makes Row fall back on its default, and the two dissolves that
// follow do the same.
const Registrar crossDissolve(Row("cross-dissolve", L"Cross Dissolve", kTransition,
                                  "e24bf6ab-9513-4138-b233-e7e689d79e52", L"Dissolve", {1, 0, 0, 0}, 0));
const Registrar additiveDissolve(Row("additive-dissolve", L"Additive Dissolve", kTransition,
                                     "0a4c6215-bea8-40eb-824a-1c42ae00b3a9", L"Dissolve", {1, 0, 0, 0}, 0));
const Registrar ditherDissolve(Row("dither-dissolve", L"Dither Dissolve", kTransition,
                                   "9092ce38-7f41-4b1f-8b91-497601a3bb29", L"Dissolve", {1, 0, 0, 0}, 0));
// The single parameter is a colour that starts at 0, 0, 0, which is black.
const Registrar fade(Row("Fade", L"Fade to Color", kTransition, "df54d72a-9c09-4b7b-8a3e-987fdea7c7b2", L"",
                         {1, 0, 0, 0}, 0, {Colour(L"Color", "fadeColor", 1, 0, 0, 0)}));

} // namespace
} // namespace oxel::plugintest::catalogue
