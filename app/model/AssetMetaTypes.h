#pragma once
// The Qt meta-types of the project and the objects of its bin (folders and assets), which cross
// the user interface as shared pointers in QVariants, queued signals and tree rows.
// The names under which they are registered, and so looked up by receivers, are given in
// DataMetaTypes.cpp; a file that puts one of these in a QVariant includes this header, so that
// every file sees the same meta-type for it.

#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <project/SolidAsset.h>

#include <QMetaType>

Q_DECLARE_METATYPE(oxel::project::ProjectPtr)
Q_DECLARE_METATYPE(oxel::project::BinFolderPtr)
Q_DECLARE_METATYPE(oxel::project::MediaAssetPtr)
Q_DECLARE_METATYPE(oxel::project::ImageAssetPtr)
Q_DECLARE_METATYPE(oxel::project::SolidAssetPtr)
Q_DECLARE_METATYPE(oxel::project::CompositionAssetPtr)
