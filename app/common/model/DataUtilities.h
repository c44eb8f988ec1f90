#pragma once
// The one place that knows which project class stands behind each DataType code: the user
// interface holds every project object as a code and a QVariant with a shared pointer to it (see
// DataMetaTypes.h). These stateless functions turn document kinds into codes, reach a coded
// object's identifier, animated properties, key frames, trackers, effects and masks, read and
// write its plain fields with the undo texts of those edits, and convert property values to and
// from the QVariants of the value controls. GUI thread only.
//
// Bad codes, missing keys and objects or values of the wrong type are caller errors: they throw
// std::invalid_argument with a fixed English message and change nothing.

#include <common/model/DataMetaTypes.h>
#include <common/model/DataType.h>
#include <common/model/TreeItem.h>
#include <common/model/WindowMessages.h>
#include <common/settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AssetLayer.h>
#include <project/EffectInstance.h>
#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>
#include <project/Mask.h>
#include <project/PropertyManager.h>
#include <project/PropertyValue.h>

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <string>

namespace oxel::ui::common::DataUtilities {

// --- document kinds to codes -------------------------------------------------------------------
LORVEX_APP_API DataType AssetObjectType(std::uint32_t assetType);
LORVEX_APP_API DataType LayerObjectType(std::uint32_t layerType);
LORVEX_APP_API DataType TrackObjectType(std::int32_t trackType);
LORVEX_APP_API DataType SequenceObjectType(std::int32_t objectType);
// Plug-in types 0 video effect, 1 audio effect, 2 and 3 transitions.
LORVEX_APP_API DataType SequenceEffectObjectType(std::uint32_t pluginType);
// The kind's name (translated in the context "QObject"); only codes of single objects that the
// trees name have one.
LORVEX_APP_API QString ObjectTypeName(DataType type);

// --- coded objects -----------------------------------------------------------------------------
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

// The keys under which the property-tree item cache files its rows.
LORVEX_APP_API QString FieldIdentifier(const kcore::KtID& id, const std::string& key);
LORVEX_APP_API QString FieldIdentifier(const kcore::KtID& id, std::int32_t field);
// The same keys from the identifier's text (IdentifierText), for a caller that files many rows of
// one object.
LORVEX_APP_API QString IdentifierText(const kcore::KtID& id);
LORVEX_APP_API QString FieldIdentifier(const QString& idText, const std::string& key);
LORVEX_APP_API QString FieldIdentifier(const QString& idText, std::int32_t field);
LORVEX_APP_API QString NamedItemIdentifier(const kcore::KtID& id, const QString& name);

// --- plain fields ------------------------------------------------------------------------------
LORVEX_APP_API QVariant GetFieldValue(DataType type, const QVariant& object, DataField field);
// Writes the field and answers the undo text of the change, filled with the value written.
LORVEX_APP_API QString SetFieldValue(DataType type, const QVariant& object, DataField field,
                                     const QVariant& value);

// Tell the models of other screens, one data-changed message per field in list order, through the
// main window (window); an empty list sends nothing.
LORVEX_APP_API void NotifyMediaFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                             const QList<int>& fields);
LORVEX_APP_API void NotifySequenceFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                                const QList<int>& fields);
LORVEX_APP_API void NotifyCompositionFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                                   const kcore::KtID& composition, const QList<int>& fields);

// --- property values ---------------------------------------------------------------------------
// The control's QVariant as a property value; text receives the value's display text (left alone
// for layer references).
LORVEX_APP_API project::PropertyValue VariantToPropertyValue(TreeItem::Control control, const QVariant& value,
                                                             QString& text);
// The reverse; the value must hold the control's alternative (boost::bad_get otherwise).
LORVEX_APP_API QVariant PropertyValueToVariant(TreeItem::Control control,
                                               const project::PropertyValue& value);
// The value's own alternative, and the control that suits it, when no control is known.
LORVEX_APP_API QVariant PropertyValueAsVariant(const project::PropertyValue& value);
LORVEX_APP_API TreeItem::Control ControlTypeOfValue(const project::PropertyValue& value);

LORVEX_APP_API QVariant GetPropertyStaticValue(project::PropertyManager& manager, TreeItem::Control control,
                                               const std::string& key);
LORVEX_APP_API QVariant GetPropertyDefaultValue(project::PropertyManager& manager, TreeItem::Control control,
                                                const std::string& key);
// Stores the static value and answers its display text.
LORVEX_APP_API QString SetPropertyStaticValue(project::PropertyManager& manager, TreeItem::Control control,
                                              const std::string& key, const QVariant& value);

// Never throw: an unknown control compares unequal and converts to an invalid QVariant.
LORVEX_APP_API bool ValuesEqual(TreeItem::Control control, const QVariant& a, const QVariant& b);
LORVEX_APP_API QVariant ConvertControlValue(TreeItem::Control from, const QVariant& value,
                                            TreeItem::Control to);

} // namespace oxel::ui::common::DataUtilities

namespace oxel::ui::common {

// The notices under the names the first share of the application core gives them.
inline void SendMediaModelFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                        const QList<int>& fields) {
    DataUtilities::NotifyMediaFieldsChanged(window, type, id, fields);
}
inline void SendSequenceModelFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                           const QList<int>& fields) {
    DataUtilities::NotifySequenceFieldsChanged(window, type, id, fields);
}
inline void SendCompositionModelFieldsChanged(WindowHandle window, DataType type, const kcore::KtID& id,
                                              const kcore::KtID& composition, const QList<int>& fields) {
    DataUtilities::NotifyCompositionFieldsChanged(window, type, id, composition, fields);
}

} // namespace oxel::ui::common
