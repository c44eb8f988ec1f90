#pragma once
// The small operations shared by the media model's operations, the media actions, the media tree
// and the folder rows: the drop tests for bin items and for files from outside the program, the
// suffixes accepted from outside, and the functions that make assets and folders and push the
// matching command. Each pushes one command on the command processor; the caller decides whether a
// transaction surrounds it. An empty folder pointer is the bin's root. GUI thread only.

#include <media/MediaModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/AbstractAsset.h>
#include <project/AbstractLayer.h>
#include <project/BinFolder.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QDropEvent;
class QMimeData;
class QWidget;

namespace oxel::ui::media {

// The type under which media-tree items travel in drags and on the clipboard.
LORVEX_APP_API QString MediaTreeMimeType();
// The upper-case suffixes of the files accepted from outside the program: the kinds the import
// dialog offers.
LORVEX_APP_API const QStringList& AcceptedMediaSuffixes();
// Whether the file's suffix, in any case, is among them.
LORVEX_APP_API bool IsAcceptedMediaFile(const QString& path);
// Whether the drag holds at least one local file. Such a drag is taken whatever the kinds of its
// files, so that the drop can import those that are read and say why it leaves the others.
bool HasLocalFile(const QMimeData* data);
// True for media-tree items or any URLs; URLs are taken as a copy.
LORVEX_APP_API bool CanDropMedia(QWidget* widget, QDropEvent* event);

LORVEX_APP_API project::AssetPtr AddImageAsset(const MediaModelPtr& model,
                                               const project::BinFolderPtr& folder, const QString& path);
project::AssetPtr AddMediaAsset(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                                const QString& path);
// path names one image of the sequence (or its folder); it plays at the rate of the project's
// editor sequence.
LORVEX_APP_API project::AssetPtr AddImageSequence(const MediaModelPtr& model,
                                                  const project::BinFolderPtr& folder, const QString& path);
LORVEX_APP_API void InsertAsset(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                                const project::AssetPtr& asset, int flags);
// Inserts a clone with a fresh identifier and answers it.
project::AssetPtr DuplicateAsset(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                                 const project::AssetPtr& asset, int flags);
// One step inserting the assets, each replaced by a clone when the project still holds its
// identifier; the identifiers inserted, in order.
LORVEX_APP_API kcore::KtList<kcore::KtID> PasteAssets(const MediaModelPtr& model,
                                                      const project::BinFolderPtr& folder,
                                                      const QList<project::AssetPtr>& assets);
void InsertLayer(const MediaModelPtr& model, const project::LayerPtr& layer, const kcore::KtID& composition,
                 int index);
void ConnectAssetLayers(const MediaModelPtr& model, const kcore::KtList<kcore::KtID>& ids);
LORVEX_APP_API void MoveAsset(const MediaModelPtr& model, const project::BinFolderPtr& from,
                              const project::BinFolderPtr& to, const project::AssetPtr& asset);
// The level of a folder in the project's bin: 0 for the root (an empty pointer too), 1 for a
// folder directly in it; -1 when the bin does not hold the folder.
LORVEX_APP_API int FolderLevel(const MediaModelPtr& model, const project::BinFolderPtr& folder);
// The levels of folders that a folder brings with it: 1 for a folder without sub-folders.
int FolderHeight(const project::BinFolder& folder);
// Whether levels more levels of folders may go below the folder: a project file holds folders no
// deeper than common::kMaxBinFolderLevel. A folder the bin no longer holds is not judged.
bool FoldersFitBelow(const MediaModelPtr& model, const project::BinFolderPtr& folder, int levels);
// Thrown by a drop, paste or duplicate that would put a folder deeper than that, before anything
// has changed.
class FoldersTooDeep : public std::runtime_error {
public:
    FoldersTooDeep();
};
// What the media panel tells the user then.
void TellFoldersTooDeep(QWidget* parent);
// Tells that the files named were not imported, being of kinds that are not read; nothing for none.
void TellKindsNotRead(QWidget* parent, const QStringList& paths);

LORVEX_APP_API project::BinFolderPtr NewFolder(const MediaModelPtr& model,
                                               const project::BinFolderPtr& parent, const QString& name);
void InsertFolder(const MediaModelPtr& model, const project::BinFolderPtr& parent,
                  const project::BinFolderPtr& folder, int placement);
LORVEX_APP_API void MoveFolder(const MediaModelPtr& model, const project::BinFolderPtr& from,
                               const project::BinFolderPtr& to, const project::BinFolderPtr& folder);
// A copy of the folder under the parent: its assets cloned first, then its sub-folders, depth first.
LORVEX_APP_API project::BinFolderPtr DuplicateFolder(const MediaModelPtr& model,
                                                     const project::BinFolderPtr& parent,
                                                     const project::BinFolderPtr& source);

} // namespace oxel::ui::media
