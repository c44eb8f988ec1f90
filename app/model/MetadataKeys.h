#pragma once
// The keys under which the program keeps its own state in a project's metadata: which timeline and
// screen were shown, the viewer's and layer panel's tool modes, and the sizes the settings dialogs
// remember per timeline. The numbers are stored in project files: never renumber one.

#include <cstdint>

namespace oxel::ui::common {

enum MetadataKey : std::uint32_t {
    // Under the project's identifier.
    MetadataKeyViewerToolMode = 4700,
    MetadataKeyTimelineKind = 4701, // DataTypeSequence or DataTypeCompositionAsset
    MetadataKeyTimelineId = 4702,   // the current composite shot; null for the editor sequence
    MetadataKeyActivePanelType = 4707,
    MetadataKeyFrontViewerPanel = 4708,
    MetadataKeyCurrentScreen = 5200,
    MetadataKeyEffectsScreenShown = 5202,
    MetadataKeyLayerToolMode = 6100,
    // Under the current timeline's identifier: what the plane and composite-shot settings dialogs
    // offer next time.
    MetadataKeyPlaneWidth = 4900,
    MetadataKeyPlaneHeight = 4901,
    MetadataKeyPlaneAspect = 4902,
    MetadataKeyShotWidth = 5000,
    MetadataKeyShotHeight = 5001,
    MetadataKeyShotFrameRate = 5002,
    MetadataKeyShotAspect = 5003,
};

} // namespace oxel::ui::common
