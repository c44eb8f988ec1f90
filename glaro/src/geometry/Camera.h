#pragma once
// The render camera: the frustum a view is drawn through, with the picture size and the lens values
// that the depth-of-field pass reads. Free cameras carry zero lens values.

#include <geometry/ViewFrustum.h>

#include <cstdint>
#include <memory>

namespace oxel::glaro::lib {

struct Camera {
    ViewFrustumPtr frustum;
    float pixelAspectRatio = 1.0f;
    std::uint32_t imagePlaneWidth = 0;
    std::uint32_t imagePlaneHeight = 0;
    bool depthOfField = false;
    // Millimetres for a 36 mm wide film.
    float focalLength = 0.0f;
    // Focal length over aperture; 0 without an aperture.
    float fNumber = 0.0f;
    // Millimetres.
    float focusDistance = 0.0f;
    // The layer's blur percentage / 100.
    float blur = 0.0f;
};

using CameraPtr = std::shared_ptr<Camera>;

} // namespace oxel::glaro::lib
