/*
 * Takes a snapshot of a mask at one frame: flags and modes are copied, animated values evaluated
 * once, so another frame needs a new MaskData.
 */
#include <glaro/lib/MaskData.h>

#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

#include <algorithm>

namespace oxel::glaro::lib {

namespace {

float FloatAt(const oxel::project::PropertyManager& properties, const char* key, std::int32_t frame) {
    std::shared_ptr<oxel::project::AbstractExpressionEngine> noEngine;
    // boost::get throws bad_get if the property holds anything but a float.
    return boost::get<float>(properties.ValueAtTime(key, frame, noEngine, nullptr));
}

} // namespace

MaskData::MaskData(const std::shared_ptr<oxel::project::Mask>& mask, std::int32_t, std::int32_t,
                   const std::int32_t& frame)
    : inverted(mask->IsInverted()), visible(mask->IsVisible()), blendMode(mask->BlendMode()),
      featherMode(mask->FeatherMode()) {
    const oxel::project::PropertyManager& properties = mask->Animation();
    expansion = FloatAt(properties, "expansion", frame);
    // Stored as a fraction: 50 becomes 0.5.
    opacity = FloatAt(properties, "opacity", frame) / 100.0f;
    // Feather never drops below 0.5, so a value of 0 is kept as 0.5.
    feather = std::max(0.5f, FloatAt(properties, "feather", frame));
}

} // namespace oxel::glaro::lib
