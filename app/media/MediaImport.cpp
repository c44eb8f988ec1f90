/*
 * Turns what the user imports, drops, pastes, duplicates or moves in the media tree into undo
 * commands. The functions that change the bin build or pick an asset or folder, wrap it in a
 * command and hand that to the shared command processor through Push; those that create something
 * also return it or its ID. Beside them stand the tests a drop goes through and the measuring of
 * folder depth. The functions that insert or move folders do not check the depth themselves, so a
 * caller asks FoldersFitBelow first and reports a refusal with TellFoldersTooDeep.
 */
#include <media/MediaImport.h>

#include <media/MediaCommands.h>

#include <common/application/ProjectFile.h>
#include <model/AssetQueries.h>
#include <model/CommandProcessor.h>
#include <model/DragMimeType.h>
#include <model/UserPrompts.h>

#include <project/AssetList.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/MediaManager.h>

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace oxel::ui::media {

using common::CommandProcessor;

namespace {

std::wstring NativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// Callers create the command with new and neither use nor delete it after this call.
void Push(QUndoCommand* command) {
    CommandProcessor::Instance().Push(command);
}

} // namespace

QString MediaTreeMimeType() {
    return common::DragMimeType(QStringLiteral("media-tree"));
}

// Upper case and without the dot, so a file's suffix has to be compared without regard to case.
// IsAcceptedMediaFile does not consult this list.
const QStringList& AcceptedMediaSuffixes() {
    static const QStringList suffixes = {
        QStringLiteral("AVI"),  QStringLiteral("JPG"),  QStringLiteral("JPEG"), QStringLiteral("PNG"),
        QStringLiteral("GIF"),  QStringLiteral("BMP"),  QStringLiteral("TIF"),  QStringLiteral("TIFF"),
        QStringLiteral("MPG"),  QStringLiteral("MPEG"), QStringLiteral("MPE"),  QStringLiteral("M2T"),
        QStringLiteral("M2TS"), QStringLiteral("M2V"),  QStringLiteral("M4A"),  QStringLiteral("MTS"),
        QStringLiteral("MP3"),  QStringLiteral("MP4"),  QStringLiteral("MOV"),  QStringLiteral("MXF"),
        QStringLiteral("WAV"),  QStringLiteral("WMA"),  QStringLiteral("WMV"),  QStringLiteral("TS")};
    return suffixes;
}

bool IsAcceptedMediaFile(const QString& path) {
    // The kinds the import dialog offers, so that a drop and an import take the same files.
    return common::IsSupportedMediaFileName(path);
}

bool HasLocalFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls())
        return false;
    // One local file among the URLs is enough. A web link has an empty local path and does not
    // count.
    for (const QUrl& url : data->urls())
        if (!url.toLocalFile().isEmpty())
            return true;
    return false;
}

bool CanDropMedia(QWidget*, QDropEvent* event) {
    const QMimeData* data = event ? event->mimeData() : nullptr;
    if (data == nullptr)
        return false;
    // Any URL passes here, local or not; HasLocalFile is the stricter test. The action is set to
    // copy so that the program the files come from does not treat the drop as a move. Entries
    // dragged from the media tree keep the action they came with.
    if (data->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        return true;
    }
    return data->hasFormat(MediaTreeMimeType());
}

project::AssetPtr AddImageAsset(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                                const QString& path) {
    const project::AssetPtr asset = project::ImageAsset::Create(NativePath(path));
    Push(new InsertAssetCmd(model, folder, asset, 0));
    return asset;
}

project::AssetPtr AddMediaAsset(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                                const QString& path) {
    const project::AssetPtr asset = model->Project()->Media().CreateMediaAsset(NativePath(path));
    Push(new InsertAssetCmd(model, folder, asset, 0));
    return asset;
}

project::AssetPtr AddImageSequence(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                                   const QString& path) {
    const project::ProjectPtr project = model->Project();
    // The sequence's images take the frame rate of the project's timeline, or 30 when the project
    // has none.
    const double rate = project->Sequence() ? project->Sequence()->Settings().FrameRate() : 30.0;
    // The media library reads a sequence from its folder; the import dialog names one of its images.
    const QFileInfo info(path);
    // "/shots/a/img_001.png" becomes "/shots/a". A path that is not an existing file, such as a
    // folder, is passed on unchanged.
    const QString images = info.isFile() ? info.absolutePath() : path;
    const project::AssetPtr asset = project->Media().CreateImageSequence(NativePath(images), rate);
    Push(new InsertAssetCmd(model, folder, asset, 0));
    return asset;
}

void InsertAsset(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                 const project::AssetPtr& asset, int flags) {
    Push(new InsertAssetCmd(model, folder, asset, flags));
}

project::AssetPtr DuplicateAsset(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                                 const project::AssetPtr& asset, int flags) {
    // The source asset is left as it is; the clone is what gets inserted and returned.
    const project::AssetPtr clone = asset->Clone();
    Push(new InsertAssetCmd(model, folder, clone, flags));
    return clone;
}

// The whole list goes into one command, and the returned IDs stand in the order of the assets
// given.
kcore::KtList<kcore::KtID> PasteAssets(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                                       const QList<project::AssetPtr>& assets) {
    const project::AssetList& list = model->Project()->Assets();
    std::vector<project::AssetPtr> used;
    kcore::KtList<kcore::KtID> ids;
    for (const project::AssetPtr& asset : assets) {
        // An asset the project still lists, as after a copy, is pasted as a clone. One that is no
        // longer listed, as after a cut, goes back in itself and so keeps its ID.
        const project::AssetPtr chosen = list.GetByID(asset->ID()) ? asset->Clone() : asset;
        used.push_back(chosen);
        ids.Append(chosen->ID());
    }
    Push(new InsertMultipleAssetsCmd(model, folder, used));
    return ids;
}

void InsertLayer(const MediaModelPtr& model, const project::LayerPtr& layer, const kcore::KtID& composition,
                 int index) {
    Push(new InsertLayerCmd(model, layer, composition, index));
}

void ConnectAssetLayers(const MediaModelPtr& model, const kcore::KtList<kcore::KtID>& ids) {
    Push(new ConnectAssetLayersCmd(model, ids));
}

void MoveAsset(const MediaModelPtr& model, const project::BinFolderPtr& from, const project::BinFolderPtr& to,
               const project::AssetPtr& asset) {
    Push(new MoveAssetCmd(model, from, to, asset));
}

namespace {
// The level of the folder id below folder, which lies at level; -1 when it is not there.
int LevelBelow(const project::BinFolder& folder, const kcore::KtID& id, int level) {
    // Searches depth first. For B inside A inside the root, called with level 0: A does not match,
    // the call for A runs with level 1, and B matches there and gives 2.
    for (const project::BinFolderPtr& sub : folder.Folders()) {
        if (sub->ID() == id)
            return level + 1;
        // -1 from one branch means that the search goes on with the next sibling.
        if (const int found = LevelBelow(*sub, id, level + 1); found >= 0)
            return found;
    }
    return -1;
}
} // namespace

// 0 stands for the root and also for a missing folder, model or project; -1 is for a folder that
// is not in the project's tree.
int FolderLevel(const MediaModelPtr& model, const project::BinFolderPtr& folder) {
    if (!folder || !model || !model->Project())
        return 0;
    const project::BinFolder& root = model->Project()->Assets().Bin();
    // The root is tested on its own because LevelBelow looks at the folders below it and would not
    // find it.
    return folder.get() == &root ? 0 : LevelBelow(root, folder->ID(), 0);
}

// Counts the folder itself: 1 for a folder without subfolders, 3 for A holding B holding C.
int FolderHeight(const project::BinFolder& folder) {
    int below = 0;
    for (const project::BinFolderPtr& sub : folder.Folders())
        below = std::max(below, FolderHeight(*sub));
    return below + 1;
}

bool FoldersFitBelow(const MediaModelPtr& model, const project::BinFolderPtr& folder, int levels) {
    const int level = FolderLevel(model, folder);
    // With the target at level 2 and a folder of height 3 to go into it, the deepest one lands at
    // level 5, which must not exceed the limit. A target outside the tree has no level to measure
    // from and passes.
    return level < 0 || level + levels <= common::kMaxBinFolderLevel;
}

FoldersTooDeep::FoldersTooDeep() : std::runtime_error("folders nested deeper than a project file holds") {}

void TellKindsNotRead(QWidget* parent, const QStringList& paths) {
    // With no paths there is nothing to tell, so callers can pass their list without checking it.
    if (paths.isEmpty())
        return;
    common::MessageBoxRequest request;
    request.icon = QMessageBox::Warning;
    request.title = common::PromptTitle();
    request.text = common::KindsNotReadMessage(paths);
    request.buttons = QMessageBox::Ok;
    common::UserPrompts::Current().MessageBox(parent, request);
}

void TellFoldersTooDeep(QWidget* parent) {
    common::MessageBoxRequest request;
    request.icon = QMessageBox::Warning;
    request.title = common::PromptTitle();
    request.text = QCoreApplication::translate("MediaPanel", "The folder cannot go there.");
    // The limit is filled in after translation, so a translated text has to keep the %1.
    request.informativeText =
        QCoreApplication::translate(
            "MediaPanel", "Folders nest at most %1 levels deep in a project, and this would put one "
                          "deeper. Choose a folder nearer the top.")
            .arg(common::kMaxBinFolderLevel);
    request.buttons = QMessageBox::Ok;
    common::UserPrompts::Current().MessageBox(parent, request);
}

project::BinFolderPtr NewFolder(const MediaModelPtr& model, const project::BinFolderPtr& parent,
                                const QString& name) {
    const project::BinFolderPtr folder = project::BinFolder::Create(name.toStdWString());
    Push(new InsertFolderCmd(model, parent, folder, kInsertFolderAppend));
    return folder;
}

void InsertFolder(const MediaModelPtr& model, const project::BinFolderPtr& parent,
                  const project::BinFolderPtr& folder, int placement) {
    Push(new InsertFolderCmd(model, parent, folder, placement));
}

void MoveFolder(const MediaModelPtr& model, const project::BinFolderPtr& from,
                const project::BinFolderPtr& to, const project::BinFolderPtr& folder) {
    Push(new MoveFolderCmd(model, from, to, folder));
}

// Each folder and asset gets a command of its own: a folder with two assets and one empty
// subfolder pushes four.
project::BinFolderPtr DuplicateFolder(const MediaModelPtr& model, const project::BinFolderPtr& parent,
                                      const project::BinFolderPtr& source) {
    const project::BinFolderPtr copy = project::BinFolder::Create(source->Name());
    // The copy goes in before its contents, so that the later commands have a parent that was
    // inserted first; undoing them in reverse order takes the contents out before the folder.
    Push(new InsertFolderCmd(model, parent, copy, kInsertFolderAppend));
    // Held by value, so the loop walks its own list while the pushed commands change the bins.
    const project::AssetWeakPtrList assets = source->Assets();
    for (const std::weak_ptr<project::AbstractAsset>& weak : assets) {
        const project::AssetPtr asset = weak.lock();
        // The folder holds its assets weakly, so an entry may belong to an asset that no longer
        // exists.
        if (!asset)
            continue;
        const int type = static_cast<int>(asset->Type());
        // Assets of types outside 0 to 3 are left out of the copy without a message.
        if (type >= 0 && type <= 3)
            DuplicateAsset(model, copy, asset, 0);
    }
    const kcore::KtList<project::BinFolderPtr> folders = source->Folders();
    // Each subfolder is copied into the new folder in the same way, down to the deepest level.
    for (const project::BinFolderPtr& sub : folders)
        DuplicateFolder(model, copy, sub);
    return copy;
}

} // namespace oxel::ui::media
