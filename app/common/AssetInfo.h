#pragma once
// The records that the asset settings dialogs hand back by value: one per asset kind whose
// settings the user edits (composite shot, plane, image, media). The hub carries them from the
// dialogs to the media model; their fields come with those dialogs.

#include <QMetaType>

namespace oxel::ui::common {

struct CompositionAssetInfo {};
struct SolidAssetInfo {};
struct ImageAssetInfo {};
struct MediaAssetInfo {};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::CompositionAssetInfo)
Q_DECLARE_METATYPE(oxel::ui::common::SolidAssetInfo)
Q_DECLARE_METATYPE(oxel::ui::common::ImageAssetInfo)
Q_DECLARE_METATYPE(oxel::ui::common::MediaAssetInfo)
