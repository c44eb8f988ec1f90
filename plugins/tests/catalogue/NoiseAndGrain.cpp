/*
 * Describes two related video effects in the Noise & Grain category, each passed as a Row to its
 * own Registrar during static initialization.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

constexpr auto kEffect = project::AbstractPlugin::TypeVideoEffect;

// Amount may go up to 1000 percent, ten times the limit of the noise effect below, and starts at
// 20. Size starts at its minimum, 0.
const Registrar grain(Row("Grain", L"Grain", kEffect, "5120161d-4161-4c6a-a55d-3320a868fb39",
                          L"Noise & Grain", {1, 0, 0, 0}, 0,
                          {
                              Float(L"Amount", "amount", 1, 0, 1000, 20, 1, L"%"),
                              Float(L"Size", "size", 1, 0, 5, 0, 1),
                              Bool(L"Monochrome", "isMonochrome", 1, false),
                              Int(L"Seed", "seed", 1, 0, 10000, 0),
                          }));

// Has the same Amount, Monochrome and Seed property names as the grain, but no Size.
const Registrar noise(Row("Noise", L"Noise", kEffect, "23d0f855-52c4-44b0-ba85-1e96ae2aa014",
                          L"Noise & Grain", {1, 0, 0, 0}, 0,
                          {
                              Float(L"Amount", "amount", 1, 0, 100, 50, 1, L"%"),
                              Bool(L"Monochrome", "isMonochrome", 1, false),
                              Int(L"Seed", "seed", 1, 0, 10000, 0),
                          }));

} // namespace
} // namespace oxel::plugintest::catalogue
