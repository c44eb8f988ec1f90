#pragma once
// The XML that carries media-tree items through drags and the clipboard, and the operations that
// turn it back into project changes: dropping bin items or files from outside on a folder, and
// pasting. Payloads come from any program sharing the display's clipboard, so a drop or paste
// reads and checks the whole payload before it changes anything: identifiers the project does not
// hold are skipped, and a malformed identifier or an unreadable asset changes nothing. Each drop
// or paste is one undo step. An empty folder pointer is the bin's root. GUI thread only.

#include <media/MediaModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/AbstractAsset.h>
#include <project/BinFolder.h>

#include <QByteArray>
#include <QList>
#include <QStringList>

class QDomElement;
class QMimeData;

namespace oxel::ui::media::MediaTransfer {

// The reference payload of a media-tree drag: identities only, for the same project.
LORVEX_APP_API QByteArray CreateDragData(const QList<project::BinFolderPtr>& folders,
                                         const QList<project::AssetPtr>& assets);
// The payload of the asset preview's trimmer: one "Asset" element.
LORVEX_APP_API QByteArray CreateAssetDragData(const kcore::KtID& asset);
// The clipboard payload: the assets' and folders' own serialisations. The caller passes every asset
// that lies in a copied folder too.
LORVEX_APP_API QByteArray CreateClipboardData(const MediaModelPtr& model,
                                              const QList<project::BinFolderPtr>& folders,
                                              const QList<project::AssetPtr>& assets);

// Whether clipboard bytes hold at least one folder; false for bytes that are not XML.
LORVEX_APP_API bool HasFolders(const QByteArray& data);
// The identifiers of the "BinFolder" elements under a "Folders" element and those nested in them,
// each folder before its sub-folders; malformed identifiers are passed over.
void CollectFolderIDs(const QDomElement& folders, QList<kcore::KtID>& ids);
// Whether the drag carries the folder or a folder holding it anywhere below.
LORVEX_APP_API bool ContainsFolder(const kcore::KtID& folder, const QMimeData* data);

// Moves (or with copy, duplicates) the dragged items into the target, or into a new folder made in
// it. Answers the new folder's identifier, else null; the identifiers of copies are appended to
// created. A drop that would change nothing leaves no undo step. The drop, the file drop and the
// paste throw FoldersTooDeep, changing nothing, when a folder would end deeper than a project file
// holds.
LORVEX_APP_API kcore::KtID DropMediaItems(const MediaModelPtr& model, const QMimeData* data,
                                          const project::BinFolderPtr& target, bool intoNewFolder, bool copy,
                                          kcore::KtList<kcore::KtID>& created);
// Imports the dropped files with accepted suffixes, in order; the local files of other kinds are
// appended to notRead (when given).
LORVEX_APP_API kcore::KtID DropFiles(const MediaModelPtr& model, const QMimeData* data,
                                     const project::BinFolderPtr& target, bool intoNewFolder,
                                     kcore::KtList<kcore::KtID>& created, QStringList* notRead = nullptr);
// Inserts the clipboard's assets and folders into the target: items whose identifiers the project
// still holds get fresh ones. Answers every identifier inserted.
LORVEX_APP_API kcore::KtList<kcore::KtID> Paste(const MediaModelPtr& model, const QByteArray& data,
                                                const project::BinFolderPtr& target, bool typeGroupView);

const QStringList& ImageSuffixes();

} // namespace oxel::ui::media::MediaTransfer
