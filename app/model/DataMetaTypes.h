#pragma once
// The registration of the Qt meta-types under which project objects and property values travel in
// QVariants, queued signals and tree rows. Each object crosses the user interface as a DataType
// code with a QVariant holding a shared pointer to it; the declarations are in one header per
// family of objects (AssetMetaTypes.h, SequenceMetaTypes.h, LayerMetaTypes.h, MaskMetaTypes.h,
// ParticleMetaTypes.h, KeyFrameMetaTypes.h, SettingsMetaTypes.h, ValueMetaTypes.h). The names
// registered here are the ones receivers look types up by (QMetaType::fromName), while
// QMetaType::name() keeps Qt's canonical spelling.

#include <settings/LorvexAppApi.h>

namespace oxel::ui::common {

// Registers every name once; later calls do nothing. Called when the application object is made,
// before any queued connection or name look-up needs them.
LORVEX_APP_API void RegisterDataMetaTypes();

} // namespace oxel::ui::common
