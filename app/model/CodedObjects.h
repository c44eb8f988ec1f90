#pragma once
// A coded object's parts: the user interface holds every project object as a DataType code and a
// QVariant with a shared pointer to it (its meta-type is declared in the header of its family,
// such as LayerMetaTypes.h); these reach its identifier, animated properties, key frames, and the
// trackers, effects and masks of a layer. GUI thread only.
//
// Bad codes, missing keys and objects of the wrong type are caller errors: they throw
// std::invalid_argument with a fixed English message and change nothing.

#include <model/DataType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AssetLayer.h>
#include <project/EffectInstance.h>
#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>
#include <project/Mask.h>
#include <project/PropertyManager.h>

#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <string>

namespace oxel::ui::common::DataUtilities {

LORVEX_APP_API kcore::KtID GetObjectId(DataType type, const QVariant& object);
LORVEX_APP_API project::PropertyManager& GetPropertyManager(DataType type, const QVariant& object);
// As GetPropertyManager; fails "Property key does not exist" when the manager has no such property.
LORVEX_APP_API project::PropertyManager& GetPropertyManagerWithKey(DataType type, const QVariant& object,
                                                                   const std::string& key);
// Key frames are read here and written through the manager's setters.
LORVEX_APP_API const project::KeyFrameList& GetKeyFrames(DataType type, const QVariant& object,
                                                         const std::string& key);
LORVEX_APP_API const project::KeyFrame& GetKeyFrameAtTime(DataType type, const QVariant& object,
                                                          const std::string& key, std::int32_t time);
LORVEX_APP_API const project::KeyFrame& GetKeyFrameByID(DataType type, const QVariant& object,
                                                        const std::string& key, const kcore::KtID& keyFrame);
// Asset layers have all three; grade and text layers effects and masks only.
LORVEX_APP_API const project::TrackerList& GetLayerTrackers(const project::LayerPtr& layer);
LORVEX_APP_API const project::EffectInstanceList& GetLayerEffects(const project::LayerPtr& layer);
LORVEX_APP_API const project::MaskList& GetLayerMasks(const project::LayerPtr& layer);
// Writes of those lists, through the layer's own setters so that they count as its changes. Indices
// out of range throw std::out_of_range.
LORVEX_APP_API void InsertLayerTracker(const project::LayerPtr& layer, std::size_t index,
                                       const project::TrackerPtr& tracker);
LORVEX_APP_API project::TrackerPtr RemoveLayerTrackerAt(const project::LayerPtr& layer, std::size_t index);
LORVEX_APP_API void InsertLayerEffect(const project::LayerPtr& layer, std::size_t index,
                                      const project::EffectInstancePtr& effect);
LORVEX_APP_API bool RemoveLayerEffect(const project::LayerPtr& layer,
                                      const project::EffectInstancePtr& effect);
LORVEX_APP_API project::EffectInstancePtr RemoveLayerEffectAt(const project::LayerPtr& layer,
                                                              std::size_t index);
LORVEX_APP_API void InsertLayerMask(const project::LayerPtr& layer, std::size_t index,
                                    const project::MaskPtr& mask);
LORVEX_APP_API bool RemoveLayerMask(const project::LayerPtr& layer, const project::MaskPtr& mask);
LORVEX_APP_API project::MaskPtr RemoveLayerMaskAt(const project::LayerPtr& layer, std::size_t index);

} // namespace oxel::ui::common::DataUtilities
