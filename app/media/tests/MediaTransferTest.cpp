// The media transfer format: the three payloads compared as parsed XML, the folder tests, drops of
// bin items and of files, pastes into the same project and into one that lost the originals, and
// payloads from elsewhere that must change nothing.

#include "MediaTestFixture.h"

#include <media/MediaImport.h>
#include <media/MediaTransfer.h>

#include <common/application/ProjectFile.h>
#include <project/testing/XmlTestSupport.h>

#include <QDomDocument>
#include <QMimeData>
#include <QUrl>

using namespace mediatestkit;

namespace {

// The fixture's bin as the tests rely on it: the folder F lies in the root and holds the still and
// the sub-folder G, G holds the plane, and the clip lies in the root.
class MediaTransferTest : public MediaFixture {
protected:
    static std::string Id(const KtID& id) { return id.ToStdString(); }
    // Payloads are compared as element trees, so the layout of the bytes does not matter. A parse
    // failure is recorded with EXPECT_TRUE because the ASSERT macros need a function that returns
    // void.
    static std::string Canonical(const QByteArray& bytes) {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(bytes)) << bytes.toStdString();
        return xmltest::Canonical(document.documentElement());
    }
    // Where a test writes Drag(...).get() inside a call, the temporary lives until that full
    // expression ends, so the pointer holds for the call and must not be kept afterwards.
    std::unique_ptr<QMimeData> Drag(const QByteArray& payload) {
        auto data = std::make_unique<QMimeData>();
        data->setData(MediaTreeMimeType(), payload);
        return data;
    }
    std::unique_ptr<QMimeData> Drag(const QList<project::BinFolderPtr>& folders,
                                    const QList<project::AssetPtr>& assets) {
        return Drag(MediaTransfer::CreateDragData(folders, assets));
    }
    // The payload takes folders and assets as separate lists, so the assets below F are gathered
    // first. G's plane is among them and comes before F's still, an order that later checks depend
    // on.
    QByteArray CopyOfF() {
        QList<project::AssetPtr> assets;
        MediaModel::CollectFolderAssets(f, assets);
        return MediaTransfer::CreateClipboardData(model, {f}, assets);
    }
    kcore::KtList<KtID> created;
};

} // namespace

TEST_F(MediaTransferTest, TheDragPayloadsCarryIdentitiesInTheirOrder) {
    const QByteArray bytes = MediaTransfer::CreateDragData({f}, {clip});
    // The declaration is checked on the raw bytes, since the canonical form starts at the document
    // element and would not show a change in it.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MediaData>"));
    // At each level the sub-folders are written before the folder's own assets, so G with its
    // plane comes ahead of F's still. Type is 0 for the clip, 1 for the still and 2 for the plane,
    // and an empty Folders element is written rather than left out.
    const std::string expected =
        "<MediaData><Folders><BinFolder ID='" + Id(f->ID()) + "'><Folders><BinFolder ID='" + Id(g->ID()) +
        "'><Folders></Folders><Assets><Asset ID='" + Id(plane->ID()) +
        "' Type='2'></Asset></Assets></BinFolder>" + "</Folders><Assets><Asset ID='" + Id(still->ID()) +
        "' Type='1'></Asset></Assets></BinFolder></Folders>" + "<Assets><Asset ID='" + Id(clip->ID()) +
        "' Type='0'></Asset></Assets></MediaData>";
    EXPECT_EQ(Canonical(bytes), expected);
    EXPECT_EQ(Canonical(MediaTransfer::CreateAssetDragData(clip->ID())),
              "<Asset ID='" + Id(clip->ID()) + "'></Asset>");

    const QByteArray clipboard = CopyOfF();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(clipboard));
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.firstChildElement().tagName(), "MediaAssets");
    EXPECT_EQ(root.lastChildElement().tagName(), "MediaFolders");
    EXPECT_EQ(root.firstChildElement().firstChildElement().tagName(), "SolidAsset");
    EXPECT_EQ(root.firstChildElement().lastChildElement().tagName(), "ImageAsset");
    EXPECT_TRUE(MediaTransfer::HasFolders(clipboard));
    EXPECT_FALSE(MediaTransfer::HasFolders(MediaTransfer::CreateClipboardData(model, {}, {still})));
    EXPECT_FALSE(MediaTransfer::HasFolders("not xml at all"));
}

TEST_F(MediaTransferTest, AFolderIsFoundAnywhereInADragOfItsAncestors) {
    const auto ofF = Drag({f}, {});
    EXPECT_TRUE(MediaTransfer::ContainsFolder(g->ID(), ofF.get()));
    EXPECT_TRUE(MediaTransfer::ContainsFolder(f->ID(), ofF.get()));
    // The search goes down from the dragged folders, not up: a drag of G does not contain its
    // parent F.
    EXPECT_FALSE(MediaTransfer::ContainsFolder(f->ID(), Drag({g}, {}).get()));
    // The outer folder's identifier cannot be read, yet the search goes on into its children and
    // finds G.
    const auto malformed =
        Drag("<MediaData><Folders><BinFolder ID='nonsense'><Folders><BinFolder ID='" +
             QByteArray::fromStdString(Id(g->ID())) + "'/></Folders></BinFolder></Folders></MediaData>");
    EXPECT_TRUE(MediaTransfer::ContainsFolder(g->ID(), malformed.get()));
}

TEST_F(MediaTransferTest, DroppingItemsWhereTheyLieChangesNothingUnlessCopied) {
    const auto drag = Drag({}, {still});
    // The two flags ask for a new folder and for a copy. The still already lies in F, so a plain
    // move has nothing to do and pushes no step; the result is null because no folder was made.
    EXPECT_TRUE(MediaTransfer::DropMediaItems(model, drag.get(), f, false, false, created).IsNull());
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_TRUE(MediaTransfer::DropMediaItems(model, drag.get(), f, false, true, created).IsNull());
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Drop items");
    ASSERT_EQ(created.Count(), 1u);
    // The copy has an identifier of its own and is appended at the end of F.
    EXPECT_NE(created[0], still->ID());
    EXPECT_EQ(f->Assets().Back().lock()->ID(), created[0]);
}

TEST_F(MediaTransferTest, ADropMovesOnlyWhatLiesElsewhereAndNeverAFolderIntoItself) {
    const std::string before = Snapshot();
    // G lies inside F, so this move would make a loop cut off from the root. It is refused without
    // an exception, a step or a change.
    MediaTransfer::DropMediaItems(model, Drag({f}, {}).get(), g, false, false, created);
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_EQ(Snapshot(), before);

    // Three items make one step. G is already in F and stays there once, while the plane is lifted
    // out of G although G is in the same drag. A move makes no new items, so created stays empty.
    MediaTransfer::DropMediaItems(model, Drag({g}, {clip, plane}).get(), f, false, false, created);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(clip->ParentFolderID(), f->ID());
    EXPECT_EQ(plane->ParentFolderID(), f->ID());
    EXPECT_EQ(g->ParentFolderID(), f->ID());
    EXPECT_EQ(f->Folders().Count(), 1u);
    EXPECT_TRUE(created.IsEmpty());
    Processor().Undo();
    EXPECT_EQ(clip->ParentFolderID(), KtID());

    // With the new-folder flag set, the result is the identifier of the folder made, and the clip
    // ends up inside it.
    const KtID made =
        MediaTransfer::DropMediaItems(model, Drag({}, {clip}).get(), nullptr, true, false, created);
    const project::BinFolderPtr folder = model->GetBinFolder(made);
    EXPECT_EQ(folder->Name(), L"New Folder");
    EXPECT_EQ(clip->ParentFolderID(), made);
}

TEST_F(MediaTransferTest, NoDropOrPastePutsAFolderDeeperThanAProjectFileHolds) {
    // A chain of folders from the root down to the deepest level; F (holding G) is two levels high.
    std::vector<project::BinFolderPtr> chain{nullptr};
    // The null entry at index 0 stands for the root, so chain[n] is the folder at level n and the
    // cases can index by level.
    for (int level = 1; level <= kMaxBinFolderLevel; ++level)
        chain.push_back(NewFolder(model, chain.back(), QString("L%1").arg(level)));
    ASSERT_EQ(FolderLevel(model, chain.back()), kMaxBinFolderLevel);
    Stack().clear();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dir.filePath("a.MOV"))});
    const QByteArray copyOfF = CopyOfF();
    struct Case {
        const char* name;
        int levelsFree; // below the target
        std::function<void(const project::BinFolderPtr&)> drop;
    };
    // The number is how many levels the operation adds below its target: 1 for a new folder, 2 for
    // F with G in it, 3 when F goes into a new folder.
    const std::vector<Case> cases{
        {"a new folder for dropped items", 1,
         [&](const auto& to) {
             MediaTransfer::DropMediaItems(model, Drag({}, {clip}).get(), to, true, false, created);
         }},
        {"a new folder for dropped files", 1,
         [&](const auto& to) { MediaTransfer::DropFiles(model, &files, to, true, created); }},
        {"a moved folder", 2,
         [&](const auto& to) {
             MediaTransfer::DropMediaItems(model, Drag({f}, {}).get(), to, false, false, created);
         }},
        {"a copied folder", 2,
         [&](const auto& to) {
             MediaTransfer::DropMediaItems(model, Drag({f}, {}).get(), to, false, true, created);
         }},
        {"a moved folder into a new folder", 3,
         [&](const auto& to) {
             MediaTransfer::DropMediaItems(model, Drag({f}, {}).get(), to, true, false, created);
         }},
        {"a pasted folder", 2, [&](const auto& to) { MediaTransfer::Paste(model, copyOfF, to, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With levelsFree 2 this is level kMaxBinFolderLevel - 1: F would land on the deepest
        // level and G one beyond it. One index lower, both just fit.
        const project::BinFolderPtr tooDeep = chain[kMaxBinFolderLevel - c.levelsFree + 1];
        const std::string before = Snapshot();
        // The depth has to be known before the first edit, as the exception must leave neither a
        // step nor a changed bin.
        EXPECT_THROW(c.drop(tooDeep), FoldersTooDeep);
        EXPECT_EQ(Stack().count(), 0);
        EXPECT_EQ(Snapshot(), before);
        // One level higher it fits, down to the deepest level.
        c.drop(chain[kMaxBinFolderLevel - c.levelsFree]);
        ASSERT_EQ(Stack().count(), 1);
        // Undo puts the bin back and clearing drops the undone step, so the next case starts from
        // the same bin and a count of zero.
        Processor().Undo();
        Stack().clear();
    }
}

TEST_F(MediaTransferTest, DroppedFilesAreImportedByTheirSuffix) {
    QMimeData data;
    // The upper-case MOV counts as media and jpeg as an image. The text file and the web address
    // leave nothing behind, so created holds two identifiers, in the order of the URLs.
    data.setUrls({QUrl::fromLocalFile(dir.filePath("a.MOV")), QUrl::fromLocalFile(dir.filePath("b.jpeg")),
                  QUrl::fromLocalFile(dir.filePath("c.txt")), QUrl("http://example.invalid/d.avi")});
    EXPECT_TRUE(MediaTransfer::DropFiles(model, &data, g, false, created).IsNull());
    ASSERT_EQ(created.Count(), 2u);
    EXPECT_EQ(model->GetAsset(created[0])->Type(), project::AssetType::MediaAsset);
    EXPECT_EQ(model->GetAsset(created[1])->Type(), project::AssetType::ImageAsset);
    EXPECT_EQ(model->GetAsset(created[1])->ParentFolderID(), g->ID());
    EXPECT_EQ(Stack().count(), 1);
}

TEST_F(MediaTransferTest, APasteGetsFreshIdentifiersOnlyWhereTheProjectStillHoldsThem) {
    // Taken once and pasted twice: first beside the originals, then after they have been removed.
    const QByteArray clipboard = CopyOfF();
    const kcore::KtList<KtID> first = MediaTransfer::Paste(model, clipboard, nullptr, false);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Paste item(s)");
    const project::BinFolderPtr copy = Root().Folders().Back();
    // The project still holds F, so the copy needs another identifier. Names may repeat and stay
    // as they were.
    EXPECT_NE(copy->ID(), f->ID());
    EXPECT_EQ(copy->Name(), L"F");
    ASSERT_EQ(copy->Folders().Count(), 1u);
    const project::AssetPtr pastedStill = copy->Assets().Front().lock();
    ASSERT_TRUE(pastedStill);
    EXPECT_NE(pastedStill->ID(), still->ID());
    EXPECT_EQ(pastedStill->Name(), still->Name());
    EXPECT_EQ(first.Count(), 4u);
    Processor().Undo();

    // With the originals gone the identifiers are kept.
    {
        ScopedTransaction transaction("Remove");
        model->RemoveFolder(f->ID());
    }
    const kcore::KtList<KtID> second = MediaTransfer::Paste(model, clipboard, g, false);
    // This also fixes the order of the result: a folder, then its sub-folder with the plane, then
    // its own still.
    EXPECT_EQ(second, (kcore::KtList<KtID>{f->ID(), g->ID(), plane->ID(), still->ID()}));
}

TEST_F(MediaTransferTest, APastedTreeWhoseNestedFolderStillExistsIsPastedUnderFreshIdentifiers) {
    const QByteArray clipboard = CopyOfF();
    // G moves to the root and so outlives the removal of F. In the clipboard G is still inside F,
    // so at the paste F's identifier is free but G's is taken.
    Processor().Push(new MoveFolderCmd(model, f, nullptr, g));
    {
        ScopedTransaction transaction("Remove");
        model->RemoveFolder(f->ID());
    }
    const std::size_t folders = Root().Folders().Count();
    const kcore::KtList<KtID> pasted = MediaTransfer::Paste(model, clipboard, nullptr, false);
    ASSERT_EQ(Root().Folders().Count(), folders + 1);
    const project::BinFolderPtr copy = Root().Folders().Back();
    ASSERT_EQ(copy->Folders().Count(), 1u);
    // If the nested copy took G's identifier, two folders would answer to it. The next check shows
    // that it still leads to the original.
    EXPECT_NE(copy->Folders().Front()->ID(), g->ID());
    EXPECT_EQ(model->GetBinFolder(g->ID()), g);
    EXPECT_EQ(Stack().text(Stack().count() - 1), "Paste item(s)");
    Processor().Undo();
    Processor().Redo();
    // Redo brings back the same folder object, not an equal one, so a pointer taken before the
    // undo still matches.
    EXPECT_EQ(Root().Folders().Back(), copy);
}

TEST_F(MediaTransferTest, PayloadsFromElsewhereChangeNothingTheyCannotVouchFor) {
    const std::string before = Snapshot();
    const QByteArray unknown = "<MediaData><Folders><BinFolder ID='" +
                               QByteArray::fromStdString(Id(KtID::Generate())) +
                               "'/></Folders><Assets><Asset Type='1' ID='" +
                               QByteArray::fromStdString(Id(KtID::Generate())) + "'/></Assets></MediaData>";
    // The clip is real and lies outside F, so a move of it would show. The one unreadable
    // identifier beside it makes the whole payload count for nothing.
    const QByteArray malformed = "<MediaData><Assets><Asset Type='0' ID='" +
                                 QByteArray::fromStdString(Id(clip->ID())) +
                                 "'/><Asset Type='1' ID='not-an-id'/></Assets></MediaData>";
    const QByteArray badType = "<MediaData><Assets><Asset Type='7' ID='" +
                               QByteArray::fromStdString(Id(clip->ID())) + "'/></Assets></MediaData>";
    for (const QByteArray& payload : {unknown, malformed, badType, QByteArray("<<<")}) {
        EXPECT_TRUE(
            MediaTransfer::DropMediaItems(model, Drag(payload).get(), f, false, false, created).IsNull());
        EXPECT_EQ(Stack().count(), 0) << payload.toStdString();
        EXPECT_EQ(Snapshot(), before);
    }

    // A paste with an unreadable asset or folder inserts nothing and leaves no step.
    const QByteArray unreadable = "<MediaData><MediaAssets><SolidAsset><Nonsense/></SolidAsset></MediaAssets>"
                                  "<MediaFolders/></MediaData>";
    EXPECT_TRUE(MediaTransfer::Paste(model, unreadable, nullptr, false).IsEmpty());
    const QByteArray badFolder =
        "<MediaData><MediaAssets/><MediaFolders><BinFolder ID='x' Name='X'/></MediaFolders></MediaData>";
    EXPECT_TRUE(MediaTransfer::Paste(model, badFolder, nullptr, false).IsEmpty());
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_EQ(Snapshot(), before);

    // A folder that names an asset the clipboard does not carry is pasted without it.
    QDomDocument document;
    ASSERT_TRUE(document.setContent(CopyOfF()));
    QDomElement assets = document.documentElement().firstChildElement("MediaAssets");
    assets.removeChild(assets.lastChildElement()); // the still
    // toByteArray(1) indents the document, so this paste also meets white space between the
    // elements.
    const kcore::KtList<KtID> pasted = MediaTransfer::Paste(model, document.toByteArray(1), nullptr, false);
    const project::BinFolderPtr copy = Root().Folders().Back();
    // The project still holds the original still, yet the copy of F is left empty rather than
    // linked to it.
    EXPECT_EQ(copy->Assets().Count(), 0u);
    EXPECT_EQ(pasted.Count(), 3u) << "the folder, its sub-folder and the plane";
}

TEST_F(MediaTransferTest, APastedShotLosesTheLayersWhoseAssetCameNeitherWithItNorIsInTheProject) {
    // Neither this shot nor the ghost plane is added to the project, so the shot's identifier is
    // free at the paste and the ghost cannot be found.
    const auto pasty =
        project::CompositionAsset::Create(L"Pasty", project::AudioVideoSettings::Preset_PAL, 10);
    const auto ghost = project::SolidAsset::Create(L"Ghost", {0, 0, 0, 1}, 4, 4, project::PAR_Square);
    const auto shown = project::AssetLayer::Create(clip);
    const auto lost = project::AssetLayer::Create(ghost);
    const auto child = project::AssetLayer::Create(clip);
    for (const auto& layer : {shown, lost, child}) {
        layer->SetParentComposition(pasty);
        pasty->AddLayer(layer);
    }
    // The child shows the clip and survives, but its parent is the layer that will be lost, so its
    // parent link has to go too or it would name a layer that is not there.
    child->SetParentLayer(lost->ID());
    const QByteArray clipboard = MediaTransfer::CreateClipboardData(model, {}, {pasty});
    // Two of the pasted layers show the clip, so its uses must rise by 2 with the paste and fall
    // back with the undo.
    const std::size_t uses = clip->Instances().Count();
    const kcore::KtList<KtID> pasted = MediaTransfer::Paste(model, clipboard, f, false);
    ASSERT_EQ(pasted, kcore::KtList<KtID>{pasty->ID()});
    const auto inserted = std::dynamic_pointer_cast<project::CompositionAsset>(model->GetAsset(pasty->ID()));
    ASSERT_TRUE(inserted);
    ASSERT_EQ(inserted->Layers().Count(), 2u);
    EXPECT_EQ(inserted->Layers().Front()->ID(), shown->ID());
    EXPECT_FALSE(inserted->Layers().Back()->HasParentLayer());
    EXPECT_EQ(clip->Instances().Count(), uses + 2);
    Processor().Undo();
    EXPECT_EQ(clip->Instances().Count(), uses);
    EXPECT_TRUE(model->FindAsset(pasty->ID()) == nullptr);
}
