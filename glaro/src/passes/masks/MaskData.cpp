/*
 * Reads one mask's animated values at a frame into plain fields, builds its outline at the layer's
 * size, and later projects that outline into a picture whose size is cut down to whole pixels.
 */
#include <passes/masks/MaskData.h>

#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

#include <algorithm>

namespace oxel::glaro::lib {

namespace {

float FloatAt(const oxel::project::PropertyManager& properties, const char* key, std::int32_t frame) {
    std::shared_ptr<oxel::project::AbstractExpressionEngine> noEngine;
    return boost::get<float>(properties.ValueAtTime(key, frame, noEngine, nullptr));
}

} // namespace

MaskData::MaskData(const std::shared_ptr<oxel::project::Mask>& mask, std::int32_t width, std::int32_t height,
                   const std::int32_t& frame)
    : inverted(mask->IsInverted()), visible(mask->IsVisible()), blendMode(mask->BlendMode()),
      featherMode(mask->FeatherMode()) {
    const oxel::project::PropertyManager& properties = mask->Animation();
    expansion = FloatAt(properties, project::keys::kExpansion, frame);
    opacity = FloatAt(properties, project::keys::kOpacity, frame) / 100.0f;
    feather = FloatAt(properties, project::keys::kFeather, frame);
    // The path is built with the same reach that the mask shader later scales the distance map by,
    // so the two have to stay equal.
    maxExpand = MaxExpand;
    path =
        std::make_shared<BezierPath>(mask->Path(), frame, width, height, maxExpand,
                                     FloatAt(properties, project::keys::kRoundness, frame), CurveTolerance);
    // The mask shader divides by the feather, so zero must not reach it: 0 becomes 0.5, and so
    // does a NaN, because std::max returns its first argument when the comparison fails.
    feather = std::max(0.5f, feather);
}

void MaskData::Place(float offsetX, float offsetY, float width, float height,
                     const kcore::matl::KtMatrix44_32f& matrix) {
    // A size that is not positive (or not a number) places into an empty picture.
    const auto pixels = [](float v) { return v > 0.0f ? static_cast<std::uint32_t>(v) : 0u; };
    path->Project(offsetX, offsetY, pixels(width), pixels(height), matrix);
}

} // namespace oxel::glaro::lib
