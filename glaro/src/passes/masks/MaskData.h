#pragma once
// One mask of a layer at one frame, as the mask pass draws it: the mask's switches and the values
// of its animated properties, and its outline in the layer's pixel space. Built while the scene is
// made, without GL; placing it for a material's picture (Place) rewrites only its path's projected
// geometry.

#include <passes/masks/BezierPath.h>

#include <kcore/KtList.h>
#include <kcore/matl/KtMatrix.h>
#include <project/Mask.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

class MaskData {
public:
    // The largest distance, in layer pixels, that the mask's distance field encodes.
    static constexpr float MaxExpand = 210.0f;
    // The flatness of the outline, in pixels.
    static constexpr float CurveTolerance = 0.5f;

    // Reads the mask at the frame without expressions: expansion, opacity / 100, feather raised to
    // at least 0.5, and the outline from the mask's path at the layer's size with the "roundness" of
    // the frame. A property that does not hold the kind read throws boost::bad_get.
    MaskData(const std::shared_ptr<oxel::project::Mask>& mask, std::int32_t width, std::int32_t height,
             const std::int32_t& frame);

    // Places the mask for a picture of width x height: the path's curves, moved by the offset, go
    // through the (row-major) matrix into the picture's pixels.
    void Place(float offsetX, float offsetY, float width, float height,
               const kcore::matl::KtMatrix44_32f& matrix);

    bool inverted;
    bool visible;
    oxel::project::MaskBlend blendMode;
    oxel::project::MaskFeather featherMode;
    float expansion = 0.0f;
    float opacity = 0.0f;
    float feather = 0.0f;
    float maxExpand = MaxExpand;
    BezierPathPtr path;
};

using MaskDataPtr = std::shared_ptr<MaskData>;
using MaskDataList = kcore::KtList<MaskDataPtr, std::vector>;

} // namespace oxel::glaro::lib
