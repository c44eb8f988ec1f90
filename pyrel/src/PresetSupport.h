#pragma once
// The installed texture lists the presets build their looks from.

#include <pyrel/TextureList.h>

#include <project/PropertyValue.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace oxel::project {
class ProjectTextureImageCache;
} // namespace oxel::project

namespace oxel::pyrel {
class ParticleSystem;
} // namespace oxel::pyrel

namespace oxel::pyrel::preset {

using OverlifeKeys = std::initializer_list<std::pair<int, project::PropertyValue>>;

// A new list of the installed files in order, each cut into the same number of elements; the
// textures keep no holder, as a preset's own textures belong to no list the project sees.
TextureListPtr InstalledList(std::initializer_list<const wchar_t*> files, std::uint32_t elements,
                             project::ProjectTextureImageCache& cache);
// smokeThickness1..4.png, four elements each: the smoke of several presets.
TextureListPtr SmokeThicknessList(project::ProjectTextureImageCache& cache);

// The system's textures take its colour and alpha ("applyColor" and "applyAlpha" 2), and its alpha
// over life follows the gradient through the keys (AlphaType 1).
void FadeOverlife(ParticleSystem& system, OverlifeKeys alpha);
// As above for the colour: each particle's colour over life is drawn at random along the gradient
// through the keys (ColorType 2) and mixed with its colour (ColorMix 1).
void TintOverlife(ParticleSystem& system, OverlifeKeys color);

} // namespace oxel::pyrel::preset
