#pragma once
// The installed texture lists the presets build their looks from.

#include <pyrel/TextureList.h>

#include <cstdint>
#include <initializer_list>

namespace oxel::project {
class ProjectTextureImageCache;
} // namespace oxel::project

namespace oxel::pyrel::preset {

// A new list of the installed files in order, each cut into the same number of elements; the
// textures keep no holder, as a preset's own textures belong to no list the project sees.
TextureListPtr InstalledList(std::initializer_list<const wchar_t*> files, std::uint32_t elements,
                             project::ProjectTextureImageCache& cache);
// smokeThickness1..4.png, four elements each: the smoke of several presets.
TextureListPtr SmokeThicknessList(project::ProjectTextureImageCache& cache);

} // namespace oxel::pyrel::preset
