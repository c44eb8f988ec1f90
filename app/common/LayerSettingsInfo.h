#pragma once
// What the camera and text layer settings dialogs return, as far as the commands that apply them
// read it.

#include <string>

namespace oxel::ui::common {

struct CameraLayerInfo {
    std::wstring name;
    float nearClip = 0.0f;
    float farClip = 0.0f;
};

struct TextLayerInfo {
    float width = 0.0f;
    float height = 0.0f;
};

} // namespace oxel::ui::common
