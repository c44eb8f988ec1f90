/*
 * Hands each mask of a material the same origin, size and row-ordered matrix, with the origin
 * chosen by the material's kind.
 */
#include <glaro/lib/AbstractMaterial.h>

#include <array>

namespace oxel::glaro::lib {

void AbstractMaterial::PlaceMasks(float width_, float height_, const float matrix[16]) {
    std::array<float, 16> elements{};
    for (int i = 0; i < 16; ++i)
        elements[std::size_t(i)] = matrix[i];
    // The matrix arrives in GL's column order; the masks take it row by row.
    const Matrix placement = Matrix(elements).Transposed();
    const Point2 offset = PostFilterOffset();
    float x = -offset.x;
    float y = -offset.y;
    if (kind == TextMaterialKind) {
        // Text moves back by half its filtered size as well: an offset of 10 and a filtered width
        // of 200 give x = -110.
        x = -offset.x - 0.5f * static_cast<float>(PostFilteredWidth());
        y = -offset.y - 0.5f * static_cast<float>(PostFilteredHeight());
    } else if (kind == GradeMaterialKind) {
        x = 0.0f;
        y = 0.0f;
    }
    for (const MaskDataPtr& mask : masks)
        mask->Place(x, y, width_, height_, placement);
}

} // namespace oxel::glaro::lib
