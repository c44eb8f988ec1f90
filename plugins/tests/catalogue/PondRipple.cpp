/*
 * Describes one Distort video effect whose controls fall into two groups, shape and animation,
 * after two loose ones. The Row is passed to a Registrar during static initialization.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Each Group has its own End, and the first closes before the second opens, so the groups do not
// nest. Size and Speed cannot go below 0.5, whereas the ripple count and droplet rate may be 0.
const Registrar pondRipple(Row("pond-ripple", L"Pond Ripple", project::AbstractPlugin::TypeVideoEffect,
                               "309c3113-59c0-4a3c-a6ce-457e7d9edc9c", L"Distort", {1, 0, 0, 0}, 0,
                               {
                                   Int(L"Seed", "seed", 1, 0, 10000, 0),
                                   Float(L"Droplets per second", "dripCount", 1, 0, 50, 5, 1),
                                   Group(L"Droplet Shape"),
                                   Float(L"Size", "rippleWidth", 1, 0.5f, 5, 1, 1),
                                   Float(L"Number of Ripples", "rippleCount", 1, 0, 50, 3, 2),
                                   Float(L"Viscocity", "falloff", 1, 0, 1, 0.1f, 2),
                                   Float(L"Displacement", "displacement", 1, 0, 1, 0.2f, 2),
                                   End(),
                                   Group(L"Droplet Animation"),
                                   Float(L"Speed", "rippleSpeed", 1, 0.5f, 5, 1, 1),
                                   Float(L"Lifetime", "longevity", 1, 0.5f, 20, 5, 2),
                                   End(),
                               }));

} // namespace
} // namespace oxel::plugintest::catalogue
