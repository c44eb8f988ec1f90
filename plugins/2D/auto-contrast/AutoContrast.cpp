/*
 * Ties the shared auto-correction handlers to the contrast variant, with the kind fixed in the two
 * wrappers and the property handlers used directly.
 */
#include "AutoContrast.h"

#include <framework/AutoCorrection.h>

namespace oxel::modules::auto_contrast {

namespace fw = oxel::framework;
namespace ac = oxel::framework::auto_correction;

namespace {

const char* const kProgram = "auto-contrast";

std::int32_t RenderSetup(OxelHost*, tagOxelAPI* api) {
    return ac::RenderSetup(api, ac::Kind::Contrast, "Auto Contrast Plugin", kProgram);
}

// A render handler receives just the host and the API, so the kind and the program name have to be
// added here, matching those given in RenderSetup.
std::int32_t Render(OxelHost* host, tagOxelAPI* api) {
    return ac::Render(host, api, ac::Kind::Contrast, kProgram);
}

} // namespace

const framework::ModuleDefinition& Definition() {
    static const framework::ModuleDefinition definition{
        {OxelModuleVideoEffect,
         {0x6A69709F, 0x409496EF, 0x3C01F3B0, 0x6E2A2D0F},
         u"Auto Contrast",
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

} // namespace oxel::modules::auto_contrast

OXEL_MODULE_ENTRY_POINTS(oxel::modules::auto_contrast::Definition())
