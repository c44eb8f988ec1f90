#pragma once
// One mask of a layer at one frame, as the mask pass draws it: the mask's switches and the values
// of its animated properties, and its outline in the layer's pixel space. Immutable after
// construction; built while the scene is made, without GL.

#include <glaro/GlaroApi.h>

#include <kcore/KtList.h>
#include <project/Mask.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace oxel::glaro::lib {

class BezierPath;

class GLARO_API MaskData {
public:
    // The largest distance, in layer pixels, that the mask's distance field encodes.
    static constexpr float MaxExpand = 210.0f;

    // Reads the mask at the frame without expressions: expansion, opacity / 100, feather raised to
    // at least 0.5. A property that does not hold a float throws boost::bad_get.
    MaskData(const std::shared_ptr<oxel::project::Mask>& mask, std::int32_t width, std::int32_t height,
             const std::int32_t& frame);

    bool inverted;
    bool visible;
    oxel::project::MaskBlend blendMode;
    oxel::project::MaskFeather featherMode;
    float expansion = 0.0f;
    float opacity = 0.0f;
    float feather = 0.0f;
    float maxExpand = MaxExpand;
    // The outline; empty while the mask has no outline geometry, and the mask pass then skips it.
    std::shared_ptr<BezierPath> path;
};

using MaskDataPtr = std::shared_ptr<MaskData>;
using MaskDataList = kcore::KtList<MaskDataPtr, std::vector>;

} // namespace oxel::glaro::lib
