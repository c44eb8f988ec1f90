#include "AutoColor.h"

#include <framework/AutoCorrection.h>

namespace oxel::modules::auto_color {

namespace fw = oxel::framework;
namespace ac = oxel::framework::auto_correction;

namespace {

const char* const kProgram = "auto-color";

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return ac::RenderSetup(api, ac::Kind::Color, "Auto Color Plugin", kProgram);
}

std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    return ac::Render(host, api, ac::Kind::Color, kProgram);
}

fw::ModuleDefinition MakeDefinition() {
    fw::ModuleDefinition d;
    d.identity = {OxelModuleVideoEffect, {0x41E229A8, 0x41143812, 0xC6718987, 0xC13AB069},
                  u"Auto Color",         u"Color",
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

} // namespace oxel::modules::auto_color

OXEL_MODULE_ENTRY_POINTS(oxel::modules::auto_color::Definition())
