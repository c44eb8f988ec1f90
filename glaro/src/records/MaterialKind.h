#pragma once
// The kinds of material, by which the render passes and the scene tree tell materials apart.

#include <cstdint>

namespace oxel::glaro::lib {

// The material kinds; the numbers are compared by the render passes.
enum MaterialKind : std::int32_t {
    CompositionMaterialKind = 0,
    DefaultParticleMaterialKind = 1,
    PreviewParticleMaterialKind = 2,
    EditorSequenceMaterialKind = 3,
    GradeMaterialKind = 4,
    ImageMaterialKind = 5,
    InvalidMaterialKind = 6,
    SolidMaterialKind = 7,
    TextMaterialKind = 8,
    VideoMaterialKind = 9,
    WorldGridMaterialKind = 10,
};

} // namespace oxel::glaro::lib
