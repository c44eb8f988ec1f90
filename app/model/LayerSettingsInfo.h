#pragma once
// What the camera and text layer settings dialogs hand back by value; the receivers make or change
// the layer with their own undo command. The first field is the layer-type code.

#include <QMetaType>

#include <cstdint>
#include <string>

namespace oxel::ui::common {

struct CameraLayerInfo {
    std::int32_t type = 2;
    std::wstring name;
    float nearClip = 0.0f;
    float farClip = 0.0f;
};

struct TextLayerInfo {
    std::int32_t type = 6;
    // Handed to the dialog by its opener and passed through: the point the text tool was clicked
    // at, or 0 and 0.
    std::int32_t x = 0;
    std::int32_t y = 0;
    float width = 0.0f;
    float height = 0.0f;
};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::CameraLayerInfo)
Q_DECLARE_METATYPE(oxel::ui::common::TextLayerInfo)
