/*
 * Builds texture lists from installed files and sets up colour and alpha over life on a particle
 * system. The over-life helpers switch the system's settings to use a curve and then replace its
 * keys through mapping::SetKeys.
 */
#include "PresetSupport.h"

#include <pyrel/ParticleSystem.h>
#include <pyrel/PyrelTexture.h>

#include "PresetMapping.h"

namespace oxel::pyrel::preset {

TextureListPtr InstalledList(std::initializer_list<const wchar_t*> files, std::uint32_t elements,
                             project::ProjectTextureImageCache& cache) {
    TextureListPtr list = TextureList::Create();
    for (const wchar_t* file : files)
        list->AddTexture(PyrelTexture::Create(file, cache, elements, true));
    return list;
}

TextureListPtr SmokeThicknessList(project::ProjectTextureImageCache& cache) {
    return InstalledList(
        {L"smokeThickness1.png", L"smokeThickness2.png", L"smokeThickness3.png", L"smokeThickness4.png"}, 4,
        cache);
}

namespace {

void ApplyColorAndAlpha(project::PropertyManager& p) {
    p.SetStaticValue("applyColor", 2);
    p.SetStaticValue("applyAlpha", 2);
}

} // namespace

// Can be combined with TintOverlife in either order: they share only the two apply properties,
// which both set alike, and otherwise change separate settings and curves.
void FadeOverlife(ParticleSystem& system, OverlifeKeys alpha) {
    ApplyColorAndAlpha(system.Animation());
    system.EditColor([](ColorSettings& colors) { colors.AlphaType = 1; });
    mapping::SetKeys(system.Animation(), "alphaOverlife", alpha);
}

void TintOverlife(ParticleSystem& system, OverlifeKeys color) {
    ApplyColorAndAlpha(system.Animation());
    system.EditColor([](ColorSettings& colors) {
        colors.ColorType = 2;
        colors.ColorMix = 1;
    });
    // Keys set earlier on this curve are dropped, so a second call replaces the gradient.
    mapping::SetKeys(system.Animation(), "colorOverlife", color);
}

} // namespace oxel::pyrel::preset
