/*
 * Describes five video transitions, three filed under Motion and two under Zoom. Each Row is
 * handed to its own Registrar during static initialization, and nothing here reads the objects
 * afterwards.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Supplies the plug-in type of all five rows; an effect added here would need another one.
constexpr auto kTransition = project::AbstractPlugin::TypeVideoTransition;

// The closing 0 starts the direction on Right, the first label.
const Registrar push(Row("push-transition", L"Push", kTransition, "3a98a255-9297-4c10-afa8-76cf45789f8c",
                         L"Motion", {1, 0, 0, 0}, 0,
                         {Choice(L"Direction", "direction", 1, L"Right|Left|Up|Down", {0, 1, 2, 3}, 0)}));
// Direction is a free angle here, not a choice of four sides as in the push.
const Registrar slide(Row("slide-transition", L"Slide", kTransition, "15da34de-2d05-4b36-aac2-85e900c90df9",
                          L"Motion", {1, 0, 0, 0}, 0,
                          {Angle(L"Direction", "angle", 1, false, 90),
                           Choice(L"Slide", "slide", 1, L"In|Out", {0, 1}, 0)}));
// Border Radius starts at its minimum, 0, and the border colour 1, 0, 0 is red.
const Registrar split(Row("Split", L"Split", kTransition, "91f68f34-af70-480c-8867-7dfc6cc1d909", L"Motion",
                          {1, 0, 0, 0}, 0,
                          {Float(L"Border Radius", "borderRadius", 0, 0, 25, 0, 0),
                           Colour(L"Border Color", "borderColor", 0, 1, 0, 0),
                           Choice(L"Direction", "direction", 0, L"Horizontal|Vertical", {0, 1}, 0),
                           Bool(L"Reverse", "reverse", 0, false)}));
// Shares the property name direction with the split, but here 0 and 1 mean In and Out.
const Registrar
    zoom(Row("Zoom", L"Zoom", kTransition, "9bd7be42-bf4d-4f73-a2d1-9a3ee2f833f4", L"Zoom", {1, 0, 0, 0}, 0,
             {Point(L"Offset", "offset", 0, 0, 0), Float(L"Border Radius", "borderRadius", 0, 0, 25, 0, 0),
              Colour(L"Border Color", "borderColor", 0, 1, 0, 0),
              Choice(L"Direction", "direction", 0, L"In|Out", {0, 1}, 0)}));
// Two separate offsets, both starting at 0, 0.
const Registrar crossZoom(
    Row("cross-zoom", L"Cross Zoom", kTransition, "3a2a846c-53bf-42dc-9ee4-75b7d8ecb8b4", L"Zoom",
        {1, 0, 0, 0}, 0, {Point(L"Offset A", "offsetA", 0, 0, 0), Point(L"Offset B", "offsetB", 0, 0, 0)}));

} // namespace
} // namespace oxel::plugintest::catalogue
