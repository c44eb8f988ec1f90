/*
 * Runs the shared auto-correction code in its colour variant: thin wrappers add the kind and
 * program name for setup and rendering, while the parameter and change handlers go into the
 * definition unwrapped.
 */
#include "AutoColor.h"

#include <framework/AutoCorrection.h>

namespace oxel::modules::auto_color {

namespace fw = oxel::framework;
namespace ac = oxel::framework::auto_correction;

namespace {

// Passed at setup and again at render, so both must keep using this one constant.
const char* const kProgram = "auto-color";

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return ac::RenderSetup(api, ac::Kind::Color, "Auto Color Plugin", kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    return ac::Render(host, api, ac::Kind::Color, kProgram);
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x41E229A8, 0x41143812, 0xC6718987, 0xC13AB069},
         u"Auto Color",
         u"Color",
         {1, 0, 0, 0},
         OxelFeatureChangeNotices},
        {.queryProperties = ac::QueryProperties,
         .propertyChanged = ac::PropertyChanged,
         .renderSetup = RenderSetup,
         .render = Render},
    };
    return definition;
}

} // namespace oxel::modules::auto_color

OXEL_MODULE_ENTRY_POINTS(oxel::modules::auto_color::Definition())
