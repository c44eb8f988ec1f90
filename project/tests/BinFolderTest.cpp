/*
 * Exercises bin folders as a tree: writing it to XML, reading it back, searching and copying it.
 * Trees are built in memory with Create, AddFolder and AddAsset, or read from text put together by
 * FolderText. A folder refers to its assets weakly, so a test must hold its FakeAsset pointers for
 * as long as it expects the references to resolve. Reading takes a list of known assets as well,
 * because a fragment names its assets by identifier alone.
 */
#include <project/BinFolder.h>
#include <project/Exceptions.h>

#include <project/testing/AssetTestSupport.h>
#include <project/testing/ThrownMessage.h>

#include <gtest/gtest.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

using namespace oxel::project;
using namespace assettest;
using kcore::KtID;

namespace {

// Locks each weak reference and skips those whose asset is gone, so the result can be shorter than
// Assets().Count(). Order and duplicates are kept.
std::vector<KtID> ReferencedIDs(const BinFolder& folder) {
    std::vector<KtID> ids;
    for (const auto& reference : folder.Assets()) {
        if (const AssetPtr asset = reference.lock())
            ids.push_back(asset->ID());
    }
    return ids;
}

const std::string kFolderID = "0000000a-0000-4000-8000-000000000001";
const std::string kSubID = "0000000a-0000-4000-8000-000000000002";

// A "BinFolder" element with the given extra children and attributes.
std::wstring FolderText(const std::string& children, const std::string& attributes = R"( Version="0")") {
    // The attributes follow the tag name directly, so they must bring their own leading space; an
    // empty string gives an element without Version. IsExpanded is 1 because a new folder has 0,
    // so a value that was never read would show up.
    return Wide("<BinFolder" + attributes + "><ID>" + kFolderID +
                "</ID><IsExpanded>1</IsExpanded><Name>F</Name>" + "<ParentFolderID>" + kNullID +
                "</ParentFolderID>" + children + "</BinFolder>");
}

} // namespace

TEST(BinFolder, NewFolderWritesEveryChildInOrderWithEmptyLists) {
    const BinFolderPtr folder = BinFolder::Create(L"Clips");
    QDomDocument doc;
    const QDomElement root = Root(doc, folder->Serialize());
    EXPECT_EQ(root.tagName(), "BinFolder");
    EXPECT_EQ(root.attribute("Version"), "0");
    EXPECT_EQ(ChildTags(root), (std::vector<std::string>{"ID", "IsExpanded", "Name", "ParentFolderID",
                                                         "Assets", "SubFolders"}));
    EXPECT_EQ(ChildText(root, "ID"), folder->ID().ToStdString());
    EXPECT_EQ(ChildText(root, "IsExpanded"), "0");
    EXPECT_EQ(ChildText(root, "Name"), "Clips");
    EXPECT_EQ(ChildText(root, "ParentFolderID"), kNullID);
    EXPECT_FALSE(root.firstChildElement("Assets").hasChildNodes());
    EXPECT_FALSE(root.firstChildElement("SubFolders").hasChildNodes());
    // Standalone form: no declaration, one space per level.
    EXPECT_EQ(folder->Serialize().rfind(L"<BinFolder", 0), 0u);
    EXPECT_NE(folder->Serialize().find(L"\n <ID>"), std::wstring::npos);
}

TEST(BinFolder, RoundTripKeepsIdentitiesFieldsAssetOrderAndTree) {
    const auto a = std::make_shared<FakeAsset>();
    const auto b = std::make_shared<FakeAsset>();
    const auto c = std::make_shared<FakeAsset>();
    // The list order a, b, c differs from the filing order c, a. The check for {c, a} below
    // therefore shows that the order comes from the folder's own entries and not from this list.
    AssetPtrList assets{a, b, c};

    const BinFolderPtr folder = BinFolder::Create(L"Shots & <takes> \"1\"");
    folder->SetExpanded(true);
    folder->SetParentFolderID(KtID::Generate());
    folder->AddAsset(c);
    folder->AddAsset(a);
    const BinFolderPtr sub = BinFolder::Create(L"Same");
    sub->AddAsset(b);
    sub->SetParentFolderID(folder->ID());
    folder->AddFolder(sub);
    folder->AddFolder(BinFolder::Create(L"Same"));
    // Added after sub was put into the folder. The parent shares the same sub object, so the
    // Serialize call below still includes this child, whose empty name must come back as an empty
    // string.
    sub->AddFolder(BinFolder::Create(L""));

    const BinFolderPtr read = BinFolder::CreateFromXml(folder->Serialize(), assets);
    EXPECT_EQ(read->ID(), folder->ID());
    EXPECT_EQ(read->Name(), folder->Name());
    EXPECT_TRUE(read->IsExpanded());
    EXPECT_EQ(read->ParentFolderID(), folder->ParentFolderID());
    EXPECT_EQ(ReferencedIDs(*read), (std::vector<KtID>{c->ID(), a->ID()}));
    ASSERT_EQ(read->Folders().Count(), 2u);
    const BinFolder& readSub = *read->Folders()[0];
    EXPECT_EQ(readSub.ID(), sub->ID());
    EXPECT_EQ(readSub.ParentFolderID(), folder->ID());
    EXPECT_EQ(ReferencedIDs(readSub), (std::vector<KtID>{b->ID()}));
    ASSERT_EQ(readSub.Folders().Count(), 1u);
    EXPECT_EQ(readSub.Folders()[0]->Name(), L"");
    EXPECT_EQ(read->Folders()[1]->ID(), folder->Folders()[1]->ID());
    EXPECT_EQ(read->Folders()[1]->Name(), L"Same");
    // References resolve to the list's own objects, not to copies.
    EXPECT_EQ(read->Assets()[0].lock(), c);
}

TEST(BinFolder, CharactersXmlCannotHoldAreDroppedSoTheFragmentStaysReadable) {
    // The literal is split because a hex escape swallows all hex digits that follow: \x01 directly
    // before b would become \x1b, and \x1F before c would become \x1fc.
    const BinFolderPtr folder = BinFolder::Create(std::wstring(L"a\x01"
                                                               L"b\x1F"
                                                               L"c\xFFFE"));
    const BinFolderPtr read = BinFolder::CreateFromXml(folder->Serialize(), {});
    EXPECT_EQ(read->ID(), folder->ID());
    EXPECT_EQ(read->Name(), L"abc");
}

TEST(BinFolder, DeadReferencesAreNotWrittenNotFoundAndNotListed) {
    auto live = std::make_shared<FakeAsset>();
    auto gone = std::make_shared<FakeAsset>();
    // Taken before the reset, as the pointer can't be asked for it afterwards.
    const KtID goneID = gone->ID();
    const BinFolderPtr rootFolder = BinFolder::Create(L"Root");
    BinFolder& root = *rootFolder;
    const BinFolderPtr sub = BinFolder::Create(L"Sub");
    root.AddFolder(sub);
    sub->AddAsset(gone);
    sub->AddAsset(live);
    // Releases the last owning pointer. The reference in Sub expires but keeps its slot, so
    // Count() is still 2 below while the written Assets element holds a single ID.
    gone.reset();

    QDomDocument doc;
    const QDomElement element = Root(doc, sub->Serialize());
    EXPECT_EQ(ChildTags(element.firstChildElement("Assets")), (std::vector<std::string>{"ID"}));
    EXPECT_EQ(ChildText(element.firstChildElement("Assets"), "ID"), live->ID().ToStdString());
    EXPECT_EQ(sub->Assets().Count(), 2u);
    EXPECT_TRUE(root.FindFolderIDContainingAsset(goneID).IsNull());
    EXPECT_EQ(root.FindFolderIDContainingAsset(live->ID()), sub->ID());
    // A query over stale but harmless data answers instead of failing.
    EXPECT_EQ(sub->FindIDsIntoFolder().Items(), (std::vector<KtID>{sub->ID(), live->ID()}));
}

TEST(BinFolder, ReadingResolvesOnlyIDChildrenNamingListedAssets) {
    const auto listed = std::make_shared<FakeAsset>();
    const std::string unknown = KtID::Generate().ToStdString();
    // Of the five nodes inside Assets, the unknown ID, the Other element and the comment add
    // nothing. The two ID elements naming the listed asset add one reference each.
    const BinFolderPtr folder = BinFolder::CreateFromXml(
        FolderText("<Assets><ID>" + unknown + "</ID><Other>" + listed->ID().ToStdString() +
                   "</Other><!-- c -->" + "<ID>" + listed->ID().ToStdString() + "</ID><ID>" +
                   listed->ID().ToStdString() + "</ID></Assets>"),
        {listed});
    // Unknown identifiers vanish silently; duplicates are taken as written.
    EXPECT_EQ(ReferencedIDs(*folder), (std::vector<KtID>{listed->ID(), listed->ID()}));

    // Without Assets and SubFolders in the text both lists are empty and nothing is thrown, unlike
    // a missing IsExpanded or ParentFolderID.
    const BinFolderPtr bare = BinFolder::CreateFromXml(FolderText(""), {listed});
    EXPECT_EQ(bare->ID().ToStdString(), kFolderID);
    EXPECT_TRUE(bare->IsExpanded());
    EXPECT_TRUE(bare->Assets().IsEmpty());
    EXPECT_TRUE(bare->Folders().IsEmpty());
}

TEST(BinFolder, ReadingErrors) {
    const std::string version = InvalidProjectVersionException().what();
    const std::string badID = "Cannot construct KtID from string";
    struct Case {
        const char* name;
        std::wstring text;
        std::string message;
    };
    // Some rows lack more than one thing, so they also fix which problem is reported first: the
    // row without IsExpanded has no ParentFolderID either, and the row with the ID nope has no
    // other child. Text that breaks off inside the tag gives the same message as a wrong tag.
    const std::vector<Case> cases = {
        {"version 1", FolderText("", R"( Version="1")"), version},
        {"no version", FolderText("", ""), "BinFolder is missing attribute Version\n"},
        {"wrong tag", L"<Folder Version=\"0\"/>", "Wrong tag name\nBinFolder"},
        {"not XML", L"<BinFolder Version=\"0\"", "Wrong tag name\nBinFolder"},
        {"no IsExpanded",
         Wide("<BinFolder Version=\"0\"><ID>" + kFolderID + "</ID><Name>F</Name></BinFolder>"),
         "Missing element\nIsExpanded"},
        {"no ParentFolderID",
         Wide("<BinFolder Version=\"0\"><ID>" + kFolderID +
              "</ID><IsExpanded>0</IsExpanded><Name/></BinFolder>"),
         "Missing element\nParentFolderID"},
        {"bad folder ID", L"<BinFolder Version=\"0\"><ID>nope</ID></BinFolder>", badID},
        {"bad asset ID", FolderText("<Assets><ID>nope</ID></Assets>"), badID},
        {"bad sub-folder", FolderText("<SubFolders><BinFolder Version=\"2\"/></SubFolders>"), version},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownMessage([&] { BinFolder::CreateFromXml(c.text, {}); }), c.message) << c.name;
    // Checked by type, not by message, because this error comes from Boost's conversion: a flag
    // written as yes is refused and not taken as true.
    EXPECT_THROW(BinFolder::CreateFromXml(Wide("<BinFolder Version=\"0\"><ID>" + kFolderID +
                                               "</ID><IsExpanded>yes</IsExpanded><Name/><ParentFolderID>" +
                                               kNullID + "</ParentFolderID></BinFolder>"),
                                          {}),
                 boost::bad_lexical_cast);
    // A version that is no number reads as 0.
    EXPECT_EQ(BinFolder::CreateFromXml(FolderText("", R"( Version="abc")"), {})->ID().ToStdString(),
              kFolderID);
}

TEST(BinFolder, DeserializeReplacesEverythingOrNothing) {
    // Both assets are in the list given to Deserialize, so kept drops out because the fragment
    // doesn't name it, not because it couldn't be resolved.
    const auto kept = std::make_shared<FakeAsset>();
    const auto other = std::make_shared<FakeAsset>();
    BinFolderPtr folder = BinFolder::Create(L"Old");
    folder->AddAsset(kept);
    folder->AddFolder(BinFolder::Create(L"OldSub"));

    folder->Deserialize(FolderText("<Assets><ID>" + other->ID().ToStdString() +
                                   "</ID></Assets><SubFolders><BinFolder Version=\"0\"><ID>" + kSubID +
                                   "</ID><IsExpanded>0</IsExpanded><Name>New</Name><ParentFolderID>" +
                                   kFolderID + "</ParentFolderID></BinFolder></SubFolders>"),
                        {kept, other});
    EXPECT_EQ(folder->ID().ToStdString(), kFolderID);
    EXPECT_EQ(folder->Name(), L"F");
    EXPECT_EQ(ReferencedIDs(*folder), (std::vector<KtID>{other->ID()}));
    ASSERT_EQ(folder->Folders().Count(), 1u);
    EXPECT_EQ(folder->Folders()[0]->Name(), L"New");

    // A failing fragment (here in a sub-folder, after every field of its own was read) changes nothing.
    const std::wstring before = folder->Serialize();
    // The nested folder has a readable version but no ID, so the failure comes below the top
    // level. The outer part would have emptied the asset list, which the comparison of the full
    // text would reveal.
    EXPECT_THROW(
        folder->Deserialize(FolderText("<Assets/><SubFolders><BinFolder Version=\"0\"/></SubFolders>"),
                            {kept, other}),
        XmlParseException);
    EXPECT_EQ(folder->Serialize(), before);
}

TEST(BinFolder, TreeSearchesLookOnlyBelowTheFolderTheyAreCalledOn) {
    // Root holds A (holding B, which files X) and files Y directly.
    const auto x = std::make_shared<FakeAsset>();
    const auto y = std::make_shared<FakeAsset>();
    const BinFolderPtr root = BinFolder::Create(L"Root");
    const BinFolderPtr a = BinFolder::Create(L"A");
    const BinFolderPtr b = BinFolder::Create(L"B");
    root->AddFolder(a);
    a->AddFolder(b);
    b->AddAsset(x);
    root->AddAsset(y);

    EXPECT_EQ(root->FindFolderByID(b->ID()), b);
    EXPECT_EQ(root->FindFolderByID(a->ID()), a);
    // The starting folder is no match for its own ID, so a caller that may be looking for that one
    // has to compare it separately.
    EXPECT_EQ(root->FindFolderByID(root->ID()), nullptr);
    EXPECT_EQ(root->FindFolderByID(KtID::Generate()), nullptr);
    EXPECT_EQ(root->FindParentFolderID(b->ID()), a->ID());
    EXPECT_EQ(root->FindParentFolderID(a->ID()), root->ID());
    EXPECT_TRUE(root->FindParentFolderID(root->ID()).IsNull());
    EXPECT_EQ(root->FindFolderIDContainingAsset(x->ID()), b->ID());
    // A null ID has two meanings here: the asset is nowhere in the tree, or it lies directly in
    // the folder the search began at, as y does.
    EXPECT_TRUE(root->FindFolderIDContainingAsset(y->ID()).IsNull());
    // The starting folder's ID comes first, yet its own asset comes last: x, filed deeper in B,
    // stands before y.
    EXPECT_EQ(root->FindIDsIntoFolder().Items(),
              (std::vector<KtID>{root->ID(), a->ID(), b->ID(), x->ID(), y->ID()}));

    // With a duplicated identifier the last folder met in pre-order wins.
    const BinFolderPtr twin(BinFolder::CreateFromXml(b->Serialize(), {x}));
    // The twin has B's ID and hangs directly under Root, after A. The pre-order is A, B, twin, so
    // the search now gives twin, and the parent found changes from A to Root.
    root->AddFolder(twin);
    EXPECT_EQ(root->FindFolderByID(b->ID()), twin);
    EXPECT_EQ(root->FindParentFolderID(b->ID()), root->ID());
}

TEST(BinFolder, CopyGivesFreshIdentitiesSharesAssetsAndKeepsParentLinks) {
    const auto x = std::make_shared<FakeAsset>();
    const BinFolderPtr a = BinFolder::Create(L"A");
    a->SetParentFolderID(KtID::Generate());
    a->SetExpanded(true);
    const BinFolderPtr b = BinFolder::Create(L"B");
    b->SetParentFolderID(a->ID());
    b->AddAsset(x);
    a->AddFolder(b);

    const BinFolderPtr copy = BinFolder::Copy(a);
    EXPECT_NE(copy->ID(), a->ID());
    EXPECT_EQ(copy->Name(), L"A");
    EXPECT_TRUE(copy->IsExpanded());
    EXPECT_EQ(copy->ParentFolderID(), a->ParentFolderID());
    ASSERT_EQ(copy->Folders().Count(), 1u);
    const BinFolderPtr copiedB = copy->Folders()[0];
    // Folders are copied deeply: the child is another object with another ID. Its asset reference
    // still locks to the same x, so both trees file one shared asset.
    EXPECT_NE(copiedB, b);
    EXPECT_NE(copiedB->ID(), b->ID());
    // The copied child still names the original parent, not the parent's copy.
    EXPECT_EQ(copiedB->ParentFolderID(), a->ID());
    EXPECT_EQ(copiedB->Assets()[0].lock(), x);
    // The source is untouched.
    EXPECT_EQ(a->Folders()[0], b);
}
