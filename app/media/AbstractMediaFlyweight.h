#pragma once
// The binding of a media-bin row to the project object it shows and to the media model: the row
// re-reads what it shows from the object as a whole (Refresh) or for one changed field
// (RefreshField), which the tree calls for the model's data-change notifications.

#include <media/MediaModel.h>

#include <model/DataType.h>

#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/SolidAsset.h>

#include <QtPlugin>

namespace oxel::ui::common {

template <typename ObjectPtr, typename ModelPtr, typename TypeCode, typename FieldCode>
class AbstractMediaFlyweight {
public:
    AbstractMediaFlyweight(const ObjectPtr& object, const ModelPtr& model)
        : m_object(object), m_model(model) {}
    virtual ~AbstractMediaFlyweight() = default;
    AbstractMediaFlyweight(const AbstractMediaFlyweight&) = delete;
    AbstractMediaFlyweight& operator=(const AbstractMediaFlyweight&) = delete;

    const ObjectPtr& Data() const { return m_object; }
    const ModelPtr& Model() const { return m_model; }

    virtual TypeCode Type() const = 0;
    virtual void Refresh() = 0;
    virtual void RefreshField(FieldCode field) = 0;

private:
    ObjectPtr m_object;
    ModelPtr m_model;
};

using BinFolderFlyweight =
    AbstractMediaFlyweight<project::BinFolderPtr, media::MediaModelPtr, DataType, DataField>;
using MediaAssetFlyweight =
    AbstractMediaFlyweight<project::MediaAssetPtr, media::MediaModelPtr, DataType, DataField>;
using ImageAssetFlyweight =
    AbstractMediaFlyweight<project::ImageAssetPtr, media::MediaModelPtr, DataType, DataField>;
using SolidAssetFlyweight =
    AbstractMediaFlyweight<project::SolidAssetPtr, media::MediaModelPtr, DataType, DataField>;
using CompositionAssetFlyweight =
    AbstractMediaFlyweight<project::CompositionAssetPtr, media::MediaModelPtr, DataType, DataField>;

} // namespace oxel::ui::common

Q_DECLARE_INTERFACE(oxel::ui::common::BinFolderFlyweight, "BinFolderFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::common::MediaAssetFlyweight, "MediaAssetFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::common::ImageAssetFlyweight, "ImageAssetFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::common::SolidAssetFlyweight, "SolidAssetFlyweight")
Q_DECLARE_INTERFACE(oxel::ui::common::CompositionAssetFlyweight, "CompositionAssetFlyweight")
