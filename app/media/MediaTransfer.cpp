/*
 * Carries bin folders and assets through drag and clipboard as XML and applies such payloads to
 * the project. A drag payload holds identifiers, which a drop looks up in the project; a clipboard
 * payload holds whole serialisations, which a paste rebuilds as new objects. Drops and pastes of
 * bin items read their payload completely and check the folder depth before they open a
 * transaction, so a refusal at that stage changes nothing. The edits themselves go through the
 * insert, move and duplicate functions, and the identifiers of new items are handed back to the
 * caller.
 */
#include <media/MediaTransfer.h>

#include <media/BinCommands.h>
#include <media/InsertCommands.h>
#include <media/MediaImport.h>
#include <model/AssetFunctors.h>

#include <model/CommandProcessor.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaManager.h>
#include <project/SolidAsset.h>
#include <project/XmlHelpers.h>
#include <pyrel/PyrelFactory.h>

#include <QDomDocument>
#include <QFileInfo>
#include <QMimeData>
#include <QObject>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace oxel::ui::media::MediaTransfer {

using common::ScopedTransaction;

namespace {

// Both payloads have the root "MediaData" but different sections: "Folders" and "Assets" for a
// drag, "MediaAssets" and "MediaFolders" for the clipboard. Each reader skips sections it does not
// know, so one kind of payload read as the other yields no items.
const QString kMediaData = QStringLiteral("MediaData");
const QString kFolders = QStringLiteral("Folders");
const QString kAssets = QStringLiteral("Assets");
const QString kBinFolder = QStringLiteral("BinFolder");
const QString kAsset = QStringLiteral("Asset");
const QString kMediaAssets = QStringLiteral("MediaAssets");
const QString kMediaFolders = QStringLiteral("MediaFolders");
const QString kId = QStringLiteral("ID");
const QString kType = QStringLiteral("Type");

QDomDocument NewDocument() {
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    return document;
}

QString IdText(const kcore::KtID& id) {
    return QString::fromStdString(id.ToStdString());
}

// Throws std::runtime_error "Cannot construct KtID from string" for a malformed text.
kcore::KtID ReadId(const QDomElement& element) {
    return kcore::KtID(element.attribute(kId).toStdString());
}

// A failed parse gives a fresh empty document, not whatever the parser left behind. Its document
// element is null, so the callers' loops simply run zero times and need no error branch.
QDomDocument Parse(const QByteArray& data) {
    QDomDocument document;
    if (!project::xml::ParseDocument(document, data))
        return QDomDocument();
    return document;
}

// Writes the folder with its whole subtree, each level nesting its subfolders in its own "Folders"
// element. CollectFolderIDs walks exactly this shape, so the two must change together.
void WriteFolder(QDomDocument& document, QDomElement& parent, const project::BinFolderPtr& folder) {
    QDomElement element = document.createElement(kBinFolder);
    element.setAttribute(kId, IdText(folder->ID()));
    QDomElement folders = document.createElement(kFolders);
    folder->Folders().ForEach([&](const project::BinFolderPtr& sub) { WriteFolder(document, folders, sub); });
    element.appendChild(folders);
    QDomElement assets = document.createElement(kAssets);
    folder->Assets().ForEach([&](const std::weak_ptr<project::AbstractAsset>& weak) {
        // Folders refer to their assets weakly; an entry whose asset is gone is left out of the
        // payload.
        if (const project::AssetPtr asset = weak.lock()) {
            QDomElement item = document.createElement(kAsset);
            item.setAttribute(kType, static_cast<int>(asset->Type()));
            item.setAttribute(kId, IdText(asset->ID()));
            assets.appendChild(item);
        }
    });
    element.appendChild(assets);
    parent.appendChild(element);
}

// The document element of a serialisation, imported into document; null when it does not parse.
QDomElement ImportText(QDomDocument& document, const std::wstring& text) {
    QDomDocument own;
    if (!own.setContent(QString::fromStdWString(text)))
        return QDomElement();
    // The parsed element belongs to its own temporary document. The deep import copies it with all
    // its children into the target document, where it can then be appended.
    return document.importNode(own.documentElement(), true).toElement();
}

std::wstring ElementText(const QDomElement& element) {
    QString text;
    QTextStream stream(&text);
    element.save(stream, 1);
    return text.toStdWString();
}

// The folder that files the item by its parent identifier: empty for the root. False when the
// model knows no such folder.
bool CurrentFolder(const MediaModelPtr& model, const kcore::KtID& parent, project::BinFolderPtr& folder) {
    // A null parent and the bin's own identifier both mean the root, and both come out as an empty
    // pointer. The drop functions compare this pointer directly with their target, where empty
    // stands for the root too.
    if (parent.IsNull() || parent == model->Project()->Assets().Bin().ID()) {
        folder.reset();
        return true;
    }
    folder = model->FindBinFolder(parent);
    return folder != nullptr;
}

// One item of a drop payload that the project holds, with the folder that files it now.
struct DropItem {
    project::BinFolderPtr folder; // set for a folder item
    project::AssetPtr asset;      // set for an asset item
    // Empty when the item lies in the root; read before the drop changes anything.
    project::BinFolderPtr current;
};
// The flag tells which pointer the items carry: folder when true, asset when false.
struct DropSection {
    bool folders = false;
    std::vector<DropItem> items;
};

// Reads the whole reference payload; nullopt when an identifier is malformed.
std::optional<std::vector<DropSection>> ReadDropPayload(const MediaModelPtr& model,
                                                        const QDomDocument& document) {
    // Items are resolved here, ahead of any edit. An identifier the project does not know drops
    // just that item, whereas a malformed one throws and refuses the whole payload, so a drop is
    // not applied up to the bad entry.
    std::vector<DropSection> sections;
    const project::AssetList& assets = model->Project()->Assets();
    try {
        for (QDomElement child = document.documentElement().firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            DropSection section;
            if (child.tagName() == kFolders) {
                section.folders = true;
                // Only the top level of the payload is visited. Nested folders travel with their
                // parent; listing them as well would move them out of it.
                for (QDomElement item = child.firstChildElement(kBinFolder); !item.isNull();
                     item = item.nextSiblingElement(kBinFolder)) {
                    DropItem drop;
                    drop.folder = assets.Bin().FindFolderByID(ReadId(item));
                    if (drop.folder && CurrentFolder(model, drop.folder->ParentFolderID(), drop.current))
                        section.items.push_back(drop);
                }
            } else if (child.tagName() == kAssets) {
                for (QDomElement item = child.firstChildElement(kAsset); !item.isNull();
                     item = item.nextSiblingElement(kAsset)) {
                    bool numeric = false;
                    const int type = item.attribute(kType).toInt(&numeric);
                    // Read before the type check, so a malformed identifier refuses the payload
                    // even on an entry whose type would have been skipped.
                    const kcore::KtID id = ReadId(item);
                    if (!numeric || type < 0 || type > 3)
                        continue;
                    DropItem drop;
                    drop.asset = assets.GetByID(id);
                    if (drop.asset && CurrentFolder(model, drop.asset->ParentFolderID(), drop.current))
                        section.items.push_back(drop);
                }
            } else {
                continue;
            }
            sections.push_back(std::move(section));
        }
    } catch (const std::exception& e) {
        std::printf("Media drop refused: %s\n", e.what());
        std::fflush(stdout);
        return std::nullopt;
    }
    return sections;
}

// Lets a plain move that changes nothing end without a transaction. Two assets of folder A dropped
// on A give false; if one of them lies in the root, the answer is true and only that one moves
// later.
bool DropMovesSomething(const std::vector<DropSection>& sections, const project::BinFolderPtr& target) {
    for (const DropSection& section : sections)
        for (const DropItem& item : section.items)
            if (item.current != target)
                return true;
    return false;
}

project::BinFolderPtr MakeDropFolder(const MediaModelPtr& model, const project::BinFolderPtr& target) {
    return NewFolder(model, target, QObject::tr("New Folder"));
}

// A copy is made even into the folder the original lies in, while a move to the same place is
// skipped. Only copies add to created, with the identifiers found in the duplicated folder; moved
// folders keep theirs and are not reported.
void DropFolders(const MediaModelPtr& model, const DropSection& section, const project::BinFolderPtr& target,
                 bool copy, kcore::KtList<kcore::KtID>& created) {
    for (const DropItem& item : section.items) {
        if (copy) {
            created.Append(DuplicateFolder(model, target, item.folder)->FindIDsIntoFolder());
            continue;
        }
        if (item.current == target)
            continue;
        // A folder never goes into itself or below itself.
        if (target && (target == item.folder || item.folder->FindFolderByID(target->ID())))
            continue;
        MoveFolder(model, item.current, target, item.folder);
    }
}

// Follows the same rule as DropFolders: duplicates are always made and reported, moves happen only
// when the folder really changes.
void DropAssets(const MediaModelPtr& model, const DropSection& section, const project::BinFolderPtr& target,
                bool copy, kcore::KtList<kcore::KtID>& created) {
    for (const DropItem& item : section.items) {
        if (copy)
            created.Append(DuplicateAsset(model, target, item.asset, 0)->ID());
        else if (item.current != target)
            MoveAsset(model, item.current, target, item.asset);
    }
}

// Every folder identifier of the tree, the folder's own first.
void TreeIds(const project::BinFolderPtr& folder, QList<kcore::KtID>& ids) {
    ids.append(folder->ID());
    folder->Folders().ForEach([&ids](const project::BinFolderPtr& sub) { TreeIds(sub, ids); });
}

// Inserts a folder read from the clipboard, then its subfolders, then its assets, so that a parent
// is in the project before anything is filed in it. The assets it takes are removed from pasted;
// what is left there after all folders belongs to none of them.
void PasteFolder(const MediaModelPtr& model, const project::BinFolderPtr& folder,
                 const project::BinFolderPtr& parent, std::vector<project::AssetPtr>& pasted, int placement,
                 kcore::KtList<kcore::KtID>& result) {
    InsertFolder(model, parent, folder, placement);
    result.Append(folder->ID());
    // Held in a list of its own, because the recursive inserts work on these same folders while
    // the loop runs. They are already listed in their parent, hence kInsertFolderListed in place
    // of the placement used for the top folder.
    const kcore::KtList<project::BinFolderPtr> subFolders = folder->Folders();
    for (const project::BinFolderPtr& sub : subFolders)
        PasteFolder(model, sub, folder, pasted, kInsertFolderListed, result);
    std::vector<kcore::KtID> ids;
    folder->Assets().ForEach([&ids](const std::weak_ptr<project::AbstractAsset>& weak) {
        if (const project::AssetPtr asset = weak.lock())
            ids.push_back(asset->ID());
    });
    // The list that came with the clipboard is emptied after its identifiers are noted, and the
    // assets are filed again one by one below. Otherwise the folder would keep its entry for an
    // original whose duplicate is pasted under another identifier.
    folder->SetAssets({});
    const project::AssetList& assets = model->Project()->Assets();
    for (const kcore::KtID& id : ids) {
        const auto found = std::find_if(pasted.begin(), pasted.end(), FindAssetByID(id));
        if (found == pasted.end())
            continue;
        const project::AssetPtr asset = *found;
        // Taking the asset out means it is pasted once: if two folders list it, the first one
        // reached gets it.
        pasted.erase(found);
        // Pasting into a project that still holds the asset makes a duplicate, and the result gets
        // the duplicate's identifier. If the project lacks it, for instance because it was deleted
        // after copying, the object read from the clipboard goes in under its own identifier.
        if (assets.GetByID(id))
            result.Append(DuplicateAsset(model, folder, asset, kInsertKeepLayersUnconnected)->ID());
        else {
            InsertAsset(model, folder, asset, kInsertKeepLayersUnconnected);
            result.Append(id);
        }
    }
}

// The clipboard read into fresh objects: the assets under "MediaAssets" and the folder trees under
// "MediaFolders" in document order. Throws the readers' errors.
struct ClipboardContent {
    // Keeps the assets alive: folders point to them weakly, so they must be held here until the
    // paste has filed them.
    std::vector<project::AssetPtr> assets;
    std::vector<project::BinFolderPtr> folders;
};

// Builds everything without touching the bin. Sections are taken in document order, and the
// folders are given the assets read so far, so "MediaAssets" has to precede "MediaFolders", as
// CreateClipboardData writes them. An element with an unknown tag leaves asset null and is passed
// over.
ClipboardContent ReadClipboard(const MediaModelPtr& model, const QDomDocument& document) {
    ClipboardContent content;
    const project::ProjectPtr project = model->Project();
    pyrel::PyrelFactory factory;
    QSet<kcore::KtID> seen;
    for (QDomElement child = document.documentElement().firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() == kMediaAssets) {
            for (QDomElement element = child.firstChildElement(); !element.isNull();
                 element = element.nextSiblingElement()) {
                const QString tag = element.tagName();
                const std::wstring text = ElementText(element);
                project::AssetPtr asset;
                if (tag == QLatin1String("CompositionAsset"))
                    asset = project::CompositionAsset::CreateFromXml(text, project->PluginManager(), factory,
                                                                     project->TextureImageCache());
                else if (tag == QLatin1String("SolidAsset"))
                    asset = project::SolidAsset::CreateFromXml(text);
                else if (tag == QLatin1String("ImageAsset"))
                    asset = project::ImageAsset::CreateFromXml(text);
                else if (tag == QLatin1String("MediaAsset"))
                    asset = project->Media().CreateMediaAssetFromXml(text);
                // One identifier once: a payload naming an asset twice pastes it once.
                if (asset && !seen.contains(asset->ID())) {
                    seen.insert(asset->ID());
                    content.assets.push_back(asset);
                }
            }
        } else if (child.tagName() == kMediaFolders) {
            project::AssetPtrList pasted;
            for (const project::AssetPtr& asset : content.assets)
                pasted.Append(asset);
            for (QDomElement element = child.firstChildElement(kBinFolder); !element.isNull();
                 element = element.nextSiblingElement(kBinFolder))
                content.folders.push_back(project::BinFolder::CreateFromXml(ElementText(element), pasted));
        }
    }
    return content;
}

} // namespace

// Upper case throughout, because DropFiles converts a suffix to upper case before looking it up. A
// suffix in this list makes an image asset; other accepted files become media assets.
const QStringList& ImageSuffixes() {
    static const QStringList suffixes = {QStringLiteral("JPG"), QStringLiteral("JPEG"), QStringLiteral("PNG"),
                                         QStringLiteral("GIF"), QStringLiteral("BMP"),  QStringLiteral("TIF"),
                                         QStringLiteral("TIFF")};
    return suffixes;
}

// Folders go in with their full subtree although a drop acts on the top level alone:
// ContainsFolder needs the nested identifiers to recognise a folder anywhere below a dragged one.
QByteArray CreateDragData(const QList<project::BinFolderPtr>& folders,
                          const QList<project::AssetPtr>& assets) {
    QDomDocument document = NewDocument();
    QDomElement root = document.createElement(kMediaData);
    document.appendChild(root);
    QDomElement folderList = document.createElement(kFolders);
    for (const project::BinFolderPtr& folder : folders)
        WriteFolder(document, folderList, folder);
    root.appendChild(folderList);
    QDomElement assetList = document.createElement(kAssets);
    for (const project::AssetPtr& asset : assets) {
        QDomElement item = document.createElement(kAsset);
        item.setAttribute(kType, static_cast<int>(asset->Type()));
        item.setAttribute(kId, IdText(asset->ID()));
        assetList.appendChild(item);
    }
    root.appendChild(assetList);
    return document.toByteArray(1);
}

// The root is the "Asset" element itself, with no sections and no type, so DropMediaItems finds
// nothing to drop in this payload.
QByteArray CreateAssetDragData(const kcore::KtID& asset) {
    QDomDocument document = NewDocument();
    QDomElement item = document.createElement(kAsset);
    item.setAttribute(kId, IdText(asset));
    document.appendChild(item);
    return document.toByteArray(1);
}

// Stores full serialisations, so a paste does not depend on the originals still being in the
// project. The assets are written first because ReadClipboard needs them when it rebuilds the
// folders. An item whose text does not parse is left out and the others are still copied.
QByteArray CreateClipboardData(const MediaModelPtr& model, const QList<project::BinFolderPtr>& folders,
                               const QList<project::AssetPtr>& assets) {
    const project::ProjectPtr project = model->Project();
    QDomDocument document = NewDocument();
    QDomElement root = document.createElement(kMediaData);
    document.appendChild(root);
    QDomElement assetList = document.createElement(kMediaAssets);
    for (const project::AssetPtr& asset : assets) {
        const QDomElement element = ImportText(document, asset->Serialize(project->TextureImageCache()));
        if (!element.isNull())
            assetList.appendChild(element);
    }
    root.appendChild(assetList);
    QDomElement folderList = document.createElement(kMediaFolders);
    for (const project::BinFolderPtr& folder : folders) {
        const QDomElement element = ImportText(document, folder->Serialize());
        if (!element.isNull())
            folderList.appendChild(element);
    }
    root.appendChild(folderList);
    return document.toByteArray(1);
}

bool HasFolders(const QByteArray& data) {
    const QDomDocument document = Parse(data);
    const QDomElement folders = document.documentElement().firstChildElement(kMediaFolders);
    // The section alone proves nothing, since CreateClipboardData writes it even without folders;
    // at least one "BinFolder" must be inside. Unreadable data gives false.
    return !folders.isNull() && !folders.firstChildElement(kBinFolder).isNull();
}

// Lists each folder before its subfolders, for a drag payload. A folder with a malformed
// identifier is left out, but its subfolders are still visited. A missing "Folders" element is
// null and ends the recursion.
void CollectFolderIDs(const QDomElement& folders, QList<kcore::KtID>& ids) {
    for (QDomElement folder = folders.firstChildElement(kBinFolder); !folder.isNull();
         folder = folder.nextSiblingElement(kBinFolder)) {
        try {
            ids.append(ReadId(folder));
        } catch (const std::exception&) {
            // A malformed identifier names no folder of the project.
        }
        CollectFolderIDs(folder.firstChildElement(kFolders), ids);
    }
}

// True for a dragged folder itself and for any folder nested below it in the payload.
bool ContainsFolder(const kcore::KtID& folder, const QMimeData* data) {
    if (data == nullptr)
        return false;
    const QDomDocument document = Parse(data->data(MediaTreeMimeType()));
    QList<kcore::KtID> ids;
    CollectFolderIDs(document.documentElement().firstChildElement(kFolders), ids);
    return ids.contains(folder);
}

// Returns the identifier of the folder made for the drop, or a null one when none was made;
// created receives the copies only. Throws FoldersTooDeep before the transaction opens, so the bin
// is then unchanged.
kcore::KtID DropMediaItems(const MediaModelPtr& model, const QMimeData* data,
                           const project::BinFolderPtr& target, bool intoNewFolder, bool copy,
                           kcore::KtList<kcore::KtID>& created) {
    if (data == nullptr)
        return kcore::KtID();
    const QDomDocument document = Parse(data->data(MediaTreeMimeType()));
    const std::optional<std::vector<DropSection>> sections = ReadDropPayload(model, document);
    if (!sections)
        return kcore::KtID();
    if (!intoNewFolder && !copy && !DropMovesSomething(*sections, target))
        return kcore::KtID();
    // Counts the folder levels the drop adds below the target. A folder of height 2 dropped into a
    // new folder needs 1 + 2 = 3; assets alone need 1 with a new folder and 0 without, and 0 skips
    // the check. The tallest folder decides, as the dropped ones lie side by side.
    int levels = intoNewFolder ? 1 : 0;
    for (const DropSection& section : *sections)
        if (section.folders)
            for (const DropItem& item : section.items)
                levels = std::max(levels, (intoNewFolder ? 1 : 0) + FolderHeight(*item.folder));
    if (levels > 0 && !FoldersFitBelow(model, target, levels))
        throw FoldersTooDeep();
    kcore::KtID result;
    ScopedTransaction transaction(QObject::tr("Drop items"));
    // Each item's current folder was read before the new folder exists, so none of them counts as
    // already being there.
    project::BinFolderPtr destination = target;
    if (intoNewFolder) {
        destination = MakeDropFolder(model, target);
        result = destination->ID();
    }
    for (const DropSection& section : *sections) {
        if (section.folders)
            DropFolders(model, section, destination, copy, created);
        else
            DropAssets(model, section, destination, copy, created);
    }
    return result;
}

// Adds local files to the project as assets, under one transaction. Paths of files that are not
// accepted go to notRead if the caller passed a list, and the remaining files are still added.
kcore::KtID DropFiles(const MediaModelPtr& model, const QMimeData* data, const project::BinFolderPtr& target,
                      bool intoNewFolder, kcore::KtList<kcore::KtID>& created, QStringList* notRead) {
    if (intoNewFolder && !FoldersFitBelow(model, target, 1))
        throw FoldersTooDeep();
    kcore::KtID result;
    ScopedTransaction transaction(QObject::tr("Drop items"));
    project::BinFolderPtr destination = target;
    if (intoNewFolder) {
        destination = MakeDropFolder(model, target);
        result = destination->ID();
    }
    // Checked only after the new folder is made, so its identifier is returned even when there is
    // no data.
    if (data == nullptr)
        return result;
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        const QString suffix = QFileInfo(path).suffix().toUpper();
        // toLocalFile gives an empty path for a URL that is not a local file; such an entry is
        // skipped without being reported in notRead.
        if (path.isEmpty())
            continue;
        if (!IsAcceptedMediaFile(path)) {
            if (notRead != nullptr)
                notRead->append(path);
            continue;
        }
        const project::AssetPtr asset = ImageSuffixes().contains(suffix)
                                            ? AddImageAsset(model, destination, path)
                                            : AddMediaAsset(model, destination, path);
        created.Append(asset->ID());
    }
    return result;
}

// Returns the identifiers of the pasted folders and assets, duplicates under their new ones.
// Content that cannot be rebuilt gives an empty list, and trees too deep for the target throw
// FoldersTooDeep; both happen before the transaction.
kcore::KtList<kcore::KtID> Paste(const MediaModelPtr& model, const QByteArray& data,
                                 const project::BinFolderPtr& target, bool) {
    kcore::KtList<kcore::KtID> result;
    const QDomDocument document = Parse(data);
    ClipboardContent content;
    try {
        content = ReadClipboard(model, document);
    } catch (const std::exception& e) {
        std::printf("Media paste refused: %s\n", e.what());
        std::fflush(stdout);
        return result;
    }
    // A pasted tree whose folders the project (or the paste itself) already holds is pasted as a
    // copy with fresh identifiers at every level, so that no folder comes twice.
    const project::BinFolder& root = model->Project()->Assets().Bin();
    // Holds the identifiers of the trees already handled, so a tree that comes twice in one
    // payload collides the second time even if the project has never held it.
    QSet<kcore::KtID> seen;
    for (project::BinFolderPtr& folder : content.folders) {
        QList<kcore::KtID> ids;
        TreeIds(folder, ids);
        bool collides = false;
        for (const kcore::KtID& id : ids)
            collides = collides || seen.contains(id) || root.FindFolderByID(id) || model->FindBinFolder(id);
        if (collides) {
            folder = project::BinFolder::Copy(folder);
            ids.clear();
            // Collected again because the copy has new identifiers, and those are the ones that
            // later trees must not repeat.
            TreeIds(folder, ids);
        }
        for (const kcore::KtID& id : ids)
            seen.insert(id);
    }

    // The trees are placed side by side, so the tallest counts and not the sum: heights 1 and 3
    // need 3 levels. Without folders the value stays 0 and no check is made.
    int levels = 0;
    for (const project::BinFolderPtr& folder : content.folders)
        levels = std::max(levels, FolderHeight(*folder));
    if (levels > 0 && !FoldersFitBelow(model, target, levels))
        throw FoldersTooDeep();

    ScopedTransaction transaction(QStringLiteral("Paste item(s)"));
    // A working copy that PasteFolder shrinks, while content.assets goes on owning the assets the
    // folders point to weakly.
    std::vector<project::AssetPtr> pasted = content.assets;
    for (const project::BinFolderPtr& folder : content.folders)
        PasteFolder(model, folder, target, pasted, kInsertFolderAppend, result);
    // With assets X, Y and Z on the clipboard and Y listed in a pasted folder, Y is gone from the
    // vector by now, and X and Z are pasted directly into the target.
    if (!pasted.empty())
        result.Append(PasteAssets(model, target, QList<project::AssetPtr>(pasted.begin(), pasted.end())));
    // Has to come last: folder assets were inserted with their layers unconnected, as a layer may
    // need an asset that is pasted later. Now all of them are in the project.
    ConnectAssetLayers(model, result);
    return result;
}

} // namespace oxel::ui::media::MediaTransfer
