#pragma once
// What the camera and text layer settings dialogs return, as far as the commands that apply them
// read it.

#include <cstdint>
#include <string>

namespace oxel::ui::common {

struct CameraLayerInfo {
    std::wstring name;
    float nearClip = 0.0f;
    float farClip = 0.0f;
};

struct TextLayerInfo {
    std::int32_t type = 6; // the text layer's layer type
    // Handed to the dialog by its opener and passed back unchanged (the viewer's text tool gives
    // the clicked pane point).
    std::int32_t x = 0;
    std::int32_t y = 0;
    float width = 0.0f;
    float height = 0.0f;
};

} // namespace oxel::ui::common
