#pragma once
// Document kinds turned into the DataType codes under which the user interface holds project
// objects, and the names of those kinds. GUI thread only.
//
// Bad codes are caller errors: they throw std::invalid_argument with a fixed English message.

#include <model/DataType.h>
#include <settings/LorvexAppApi.h>

#include <QString>

#include <cstdint>

namespace oxel::ui::common::DataUtilities {

LORVEX_APP_API DataType AssetObjectType(std::uint32_t assetType);
LORVEX_APP_API DataType LayerObjectType(std::uint32_t layerType);
LORVEX_APP_API DataType TrackObjectType(std::int32_t trackType);
LORVEX_APP_API DataType SequenceObjectType(std::int32_t objectType);
// Plug-in types 0 video effect, 1 audio effect, 2 and 3 transitions.
LORVEX_APP_API DataType SequenceEffectObjectType(std::uint32_t pluginType);
// The kind's name (translated in the context "QObject"); only codes of single objects that the
// trees name have one.
LORVEX_APP_API QString ObjectTypeName(DataType type);

} // namespace oxel::ui::common::DataUtilities
