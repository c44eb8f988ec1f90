#include "PresetSupport.h"

#include <pyrel/PyrelTexture.h>

namespace oxel::pyrel::preset {

TextureListPtr InstalledList(std::initializer_list<const wchar_t*> files, std::uint32_t elements,
                             project::ProjectTextureImageCache& cache) {
    TextureListPtr list = TextureList::Create();
    for (const wchar_t* file : files)
        list->Textures().Append(PyrelTexture::Create(file, cache, elements, true));
    return list;
}

TextureListPtr SmokeThicknessList(project::ProjectTextureImageCache& cache) {
    return InstalledList(
        {L"smokeThickness1.png", L"smokeThickness2.png", L"smokeThickness3.png", L"smokeThickness4.png"}, 4,
        cache);
}

} // namespace oxel::pyrel::preset
