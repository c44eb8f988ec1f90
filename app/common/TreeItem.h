#pragma once
// A row of the property trees. So far only the kinds of value control a property row can show:
// the code decides the control widget, the QVariant form of the row's value and how that value is
// named in the undo history.

#include <cstdint>

namespace oxel::ui::common {

class TreeItem {
public:
    enum Control : std::int32_t {
        ControlNone = 1000, // root and object rows
        ControlPoint2D = 1001,
        ControlPoint3D = 1002,
        ControlVector2D = 1003,
        ControlVector3D = 1004,
        ControlScale = 1005,
        ControlScaleLinked = 1006, // a scale with its "<key>Linked" switch
        ControlInteger = 1007,
        ControlUnsigned = 1008,
        ControlFloat = 1009,
        ControlDouble = 1010,
        ControlAngle = 1011,
        ControlSwitch = 1012,
        ControlColor = 1013,
        ControlWidgetColor = 1014,
        ControlChoice = 1015,
        ControlText = 1016,
        ControlUnassigned = 1017,
        ControlHistogramLevels = 1018,
        ControlOrientation = 1019,
        ControlColorCorrection = 1020,
        ControlLayer = 1021,
        ControlPluginLayer = 1022,
        ControlColorChannel = 1023,
        ControlNoControl = 1024,
        ControlHiddenSwitch = 1025,
    };
};

} // namespace oxel::ui::common
