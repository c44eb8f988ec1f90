/*
 * Exposes the levels variant of the shared auto-correction code as a module of its own, differing
 * from the shared handlers only in the kind, title and program name it supplies.
 */
#include "AutoLevels.h"

#include <framework/AutoCorrection.h>

namespace oxel::modules::auto_levels {

namespace fw = oxel::framework;
namespace ac = oxel::framework::auto_correction;

namespace {

const char* const kProgram = "auto-levels";

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return ac::RenderSetup(api, ac::Kind::Levels, "Auto Levels Plugin", kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    return ac::Render(host, api, ac::Kind::Levels, kProgram);
}

} // namespace

// The static is built on the first call and lives until the program ends, so the reference stays
// valid for callers.
const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0xDDF5AACA, 0x4F11BB45, 0xE69554B5, 0x415AC5AA},
         u"Auto Levels",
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

} // namespace oxel::modules::auto_levels

OXEL_MODULE_ENTRY_POINTS(oxel::modules::auto_levels::Definition())
