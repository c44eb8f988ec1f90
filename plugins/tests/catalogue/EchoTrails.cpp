/*
 * Describes two temporal effects, echo and motion trails, each with its own static Registrar and
 * inline parameters.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

constexpr auto kEffect = project::AbstractPlugin::TypeVideoEffect;

// The sixteen Blend labels pair with their values by position. Average, the two composites,
// Maximum and Minimum use values from 101 to 105. The closing 0 is not one of the listed values,
// so it reads as a position: the first label, Add, whose value is 2.
const Registrar
    echo(Row("Echo", L"Echo", kEffect, "3f2d00de-b7a8-4867-84e6-503ccbcff812", L"Temporal", {1, 0, 0, 0}, 8,
             {
                 Float(L"Echo Time", "echoTime", 1, -100, 100, -2, 2, L"s"),
                 Int(L"Number of Echoes", "numberOfEchoes", 1, 0, 20, 1),
                 Float(L"Starting Opacity", "startOpacity", 1, 0, 1, 1, 2),
                 Float(L"Decay", "decay", 1, 0, 1, 1, 2),
                 Choice(L"Blend", "blendType", 1,
                        L"Add|Average|Color Burn|Color Dodge|Composite In Back|Composite In Front|"
                        L"Difference|Exclusion|Hardlight|Maximum|Minimum|Multiply|Overlay|Screen|"
                        L"Softlight|Subtract",
                        {2, 105, 11, 5, 103, 104, 13, 14, 8, 101, 102, 9, 6, 4, 7, 12}, 0),
             }));

// The row name is force-motion-blur although the label says Motion Trails.
const Registrar trails(Row("force-motion-blur", L"Motion Trails", kEffect,
                           "4bb98437-39a6-4b74-a38e-3af25d499dd6", L"Temporal", {1, 0, 0, 0}, 8,
                           {
                               Float(L"Frame Radius", "frameRadius", 1, 0, 20, 3, 2),
                               Float(L"Phase", "phase", 1, 0, 1, 0.5f, 2),
                           }));

} // namespace
} // namespace oxel::plugintest::catalogue
