/*
 * Turns the project's folders and assets into rows for the media tree, makes the widget that goes
 * with a folder or asset, and decides whether a row fits a search text. The row builders put a
 * data type, name and file name on each item, and MatchesSearch later reads those back from the
 * item alone, without going to the project again.
 */
#include <media/MediaModel.h>

#include <media/AssetTreeWidgets.h>
#include <media/BinFolderTreeWidget.h>
#include <media/FileAssetTreeWidgets.h>
#include <media/TreeWidgetItem.h>

#include <model/ObjectTypeCodes.h>

#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/SolidAsset.h>

#include <QFileInfo>

namespace oxel::ui::media {

using namespace oxel::ui::common;

TreeWidgetItem* MediaModel::MakeFolderItem(const project::BinFolderPtr& folder) {
    auto* item = new TreeWidgetItem(QString::fromStdWString(folder->Name()), DataTypeBinFolder);
    item->SetID(folder->ID());
    item->SetParentID(folder->ParentFolderID());
    item->SetFileName(QString());
    item->SetTypeText(QStringLiteral("folder"));
    return item;
}

// The item gets the ID of its parent folder but no parent item, so the caller has to put it into
// the tree. The casts below are unchecked and rely on Type() agreeing with the object's real
// class.
TreeWidgetItem* MediaModel::MakeAssetItem(const project::AssetPtr& asset) {
    auto* item =
        new TreeWidgetItem(QString::fromStdWString(asset->Name()),
                           DataUtilities::AssetObjectType(static_cast<std::uint32_t>(asset->Type())));
    item->SetID(asset->ID());
    item->SetParentID(asset->ParentFolderID());
    QString path;
    switch (asset->Type()) {
    case project::AssetType::MediaAsset:
        path = QString::fromStdWString(std::static_pointer_cast<project::MediaAsset>(asset)->Filename());
        break;
    case project::AssetType::ImageAsset:
        path = QString::fromStdWString(std::static_pointer_cast<project::ImageAsset>(asset)->Filename());
        break;
    // Planes and compositions return before the path step: they have no file, so a fixed word
    // stands in the type column.
    case project::AssetType::SolidAsset:
        item->SetTypeText(QStringLiteral("plane"));
        return item;
    case project::AssetType::CompositionAsset:
        item->SetTypeText(QStringLiteral("composition"));
        return item;
    }
    // The path is split as text: "clips/shot.final.mov" gives the file name "shot.final.mov" and
    // the type "mov", the part after the last dot. A name without a dot gives an empty type.
    const QFileInfo file(path);
    item->SetFileName(file.fileName());
    item->SetTypeText(file.suffix());
    return item;
}

BinFolderTreeWidget* MediaModel::MakeFolderItemWidget(const MediaModelPtr& model,
                                                      const project::BinFolderPtr& folder,
                                                      QObject* receiver) {
    return new BinFolderTreeWidget(model, folder, receiver);
}

AbstractMediaWidget* MediaModel::MakeAssetItemWidget(const MediaModelPtr& model,
                                                     const project::AssetPtr& asset, QObject* receiver) {
    // A null asset or an unlisted type yields nullptr, so callers must check the result.
    if (!asset)
        return nullptr;
    switch (asset->Type()) {
    case project::AssetType::MediaAsset:
        return new MediaAssetTreeWidget(model, std::static_pointer_cast<project::MediaAsset>(asset),
                                        receiver);
    case project::AssetType::ImageAsset:
        return new ImageAssetTreeWidget(model, std::static_pointer_cast<project::ImageAsset>(asset),
                                        receiver);
    case project::AssetType::SolidAsset:
        return new SolidAssetTreeWidget(model, std::static_pointer_cast<project::SolidAsset>(asset),
                                        receiver);
    case project::AssetType::CompositionAsset:
        return new CompositionAssetTreeWidget(
            model, std::static_pointer_cast<project::CompositionAsset>(asset), receiver);
    }
    return nullptr;
}

bool MediaModel::MatchesSearch(const QString& text, const TreeWidgetItem* item) {
    if (item == nullptr)
        return false;
    switch (item->Type()) {
    case DataTypeBinFolder:
        // Folders match whatever the text is, so a folder is not rejected for its own name when a
        // row inside it fits.
        return true;
    case DataTypeMediaAsset:
    case DataTypeImageAsset:
        // Searching "MOV" finds an asset named "Intro" if its file is "intro_v2.mov".
        return item->Name().contains(text, Qt::CaseInsensitive) ||
               item->FileName().contains(text, Qt::CaseInsensitive);
    case DataTypeSolidAsset:
    case DataTypeCompositionAsset:
        return item->Name().contains(text, Qt::CaseInsensitive);
    default:
        return false;
    }
}

} // namespace oxel::ui::media
