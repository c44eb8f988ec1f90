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

fw::ModuleDefinition MakeDefinition() {
    fw::ModuleDefinition d;
    d.identity = {OxelModuleVideoEffect, {0xDDF5AACA, 0x4F11BB45, 0xE69554B5, 0x415AC5AA},
                  u"Auto Levels",        u"Color",
                  {1, 0, 0, 0},          OxelFeatureChangeNotices};
    d.handlers.queryProperties = ac::QueryProperties;
    d.handlers.propertyChanged = ac::PropertyChanged;
    d.handlers.renderSetup = RenderSetup;
    d.handlers.render = Render;
    return d;
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition = MakeDefinition();
    return definition;
}

} // namespace oxel::modules::auto_levels

OXEL_MODULE_ENTRY_POINTS(oxel::modules::auto_levels::Definition())
