/*
 * Tests a project's asset list through its public calls: lookup by identifier and by type, the XML
 * it writes and reads, and the instance records that assets write for themselves. Texts are put
 * together by small helpers and read through Project::CreateFromXml, so the list is read as part
 * of a whole project. Most lookup tests use FakeAsset objects that the test also holds, so an
 * asset that is no longer found is known to be still alive. The round trip uses real solid, image
 * and composition assets instead, because it compares what a reader rebuilt with the originals.
 */
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/Exceptions.h>
#include <project/ImageAsset.h>
#include <project/Project.h>
#include <project/ProjectTextureImageCache.h>
#include <project/SerializeAssetInstances.h>
#include <project/SolidAsset.h>

#include <project/testing/AssetTestSupport.h>
#include <project/testing/ThrownMessage.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace oxel::project;
using namespace assettest;
using kcore::KtID;

namespace {

// A fixed identifier, so that a test can tell a root folder taken from the text from one the
// project made for itself.
const std::string kRootID = "11111111-2222-4333-8444-555555555555";

// The text around the asset list stays the same in each case, so a difference in the outcome comes
// from the assetList argument alone.
std::wstring ProjectWithAssetList(const std::string& assetList) {
    return Wide("<Project Version=\"0\"><ID>0123abcd-0000-4000-8000-00000000cafe</ID><Name>n</Name>" +
                assetList + "</Project>");
}

// Carries the null identifier as its parent and has neither an asset nor a subfolder element; the
// reading tests expect such a bare folder to be accepted.
std::string RootFolder(const std::string& name = "Root") {
    return "<BinFolder Version=\"0\"><ID>" + kRootID + "</ID><IsExpanded>1</IsExpanded><Name>" + name +
           "</Name><ParentFolderID>" + kNullID + "</ParentFolderID></BinFolder>";
}

// Errors thrown while reading pass straight through, which the tests with ThrownMessage rely on.
ProjectPtr Read(const std::wstring& text) {
    return Project::CreateFromXml(text, L"", nullptr, NoEffects());
}

} // namespace

TEST(AssetList, NewListIsEmptyWithABareRootFolder) {
    Project project;
    const AssetList& list = project.Assets();
    EXPECT_TRUE(list.All().IsEmpty());
    EXPECT_EQ(list.GetByID(KtID::Generate()), nullptr);
    // A default-constructed identifier is treated like an unknown one: the result is a null
    // pointer, not an exception.
    EXPECT_EQ(list.GetByID(KtID()), nullptr);
    for (AssetType type :
         {AssetType::MediaAsset, AssetType::ImageAsset, AssetType::SolidAsset, AssetType::CompositionAsset})
        EXPECT_TRUE(list.GetByType(type).IsEmpty());
    EXPECT_EQ(list.Bin().Name(), L"Root");
    EXPECT_TRUE(list.Bin().Assets().IsEmpty());
    EXPECT_TRUE(list.Bin().Folders().IsEmpty());
}

TEST(AssetList, GetByIDFollowsTheListAndNeverKeepsAnAssetAlive) {
    Project project;
    AssetList& list = project.Assets();
    const KtID shared = KtID::Generate();
    // Both assets get the same identifier on purpose, but different types and addresses, so the
    // comparisons below show which of the two was found.
    const auto first = std::make_shared<FakeAsset>(AssetType::ImageAsset, shared);
    const auto second = std::make_shared<FakeAsset>(AssetType::SolidAsset, shared);
    const auto other = std::make_shared<FakeAsset>(AssetType::SolidAsset);
    // The order gives first index 0, other index 1 and second index 2. The unrelated asset between
    // the duplicates means that they are not neighbours, and RemoveAssetAt(2) below takes out
    // second.
    list.AddAsset(first);
    list.AddAsset(other);
    list.AddAsset(second);

    // Two assets with one identifier: the later one in list order.
    EXPECT_EQ(list.GetByID(shared), second);
    EXPECT_EQ(list.GetByID(other->ID()), other);

    // Taken out through All(): not found, although this test still holds it.
    list.RemoveAssetAt(2);
    // With the later duplicate gone the identifier must lead to the earlier one again, so removing
    // an asset may not simply forget its identifier.
    EXPECT_EQ(list.GetByID(shared), first);
    list.RemoveAsset(other);
    EXPECT_EQ(list.GetByID(other->ID()), nullptr);

    // Appended through All() or Mutate(): found by the very next lookup.
    const auto appended = std::make_shared<FakeAsset>();
    list.AddAsset(appended);
    EXPECT_EQ(list.GetByID(appended->ID()), appended);
    const auto mutated = std::make_shared<FakeAsset>();
    // Inserting at the front moves every other asset up by one, so positions remembered from
    // before this call would no longer be right.
    list.Mutate([&](AssetPtrList& assets) { assets.Insert(0, mutated); });
    EXPECT_EQ(list.GetByID(mutated->ID()), mutated);

    // An asset re-read in place under another identifier is found under the new one only.
    const KtID before = appended->ID();
    // The identifier is changed on the asset itself and no method of the list is called here, yet
    // the next lookup has to give the new answer.
    appended->SetID(KtID::Generate());
    EXPECT_EQ(list.GetByID(before), nullptr);
    EXPECT_EQ(list.GetByID(appended->ID()), appended);
}

TEST(AssetList, GetByTypeListsOneKindInListOrder) {
    Project project;
    AssetList& list = project.Assets();
    const auto image1 = std::make_shared<FakeAsset>(AssetType::ImageAsset);
    const auto solid = std::make_shared<FakeAsset>(AssetType::SolidAsset);
    const auto image2 = std::make_shared<FakeAsset>(AssetType::ImageAsset);
    list.SetAssets({image1, solid, image2});
    // The vectors hold shared pointers, which compare by address: this checks the very same
    // objects and their order, with the solid between the two images left out.
    EXPECT_EQ(list.GetByType(AssetType::ImageAsset).Items(), (std::vector<AssetPtr>{image1, image2}));
    EXPECT_EQ(list.GetByType(AssetType::SolidAsset).Items(), (std::vector<AssetPtr>{solid}));
    EXPECT_TRUE(list.GetByType(AssetType::MediaAsset).IsEmpty());
}

TEST(AssetList, WritesAssetsInListOrderBeforeTheRootFolder) {
    ProjectPtr project = Project::Create(nullptr);
    const auto a = std::make_shared<FakeAsset>();
    const auto b = std::make_shared<FakeAsset>();
    project->Assets().SetAssets({a, b});
    // Only b goes into the root folder while the list holds both, so the folder's entries can't be
    // mistaken for a copy of the list.
    project->Assets().Bin().AddAsset(b);

    QDomDocument doc;
    const QDomElement list = Root(doc, project->Serialize()).firstChildElement("AssetList");
    EXPECT_EQ(list.attribute("Version"), "0");
    EXPECT_EQ(ChildTags(list), (std::vector<std::string>{"Assets", "BinFolder"}));
    const QDomElement assets = list.firstChildElement("Assets");
    EXPECT_EQ(ChildTags(assets), (std::vector<std::string>{"Fake", "Fake"}));
    EXPECT_EQ(assets.firstChildElement().attribute("ID").toStdString(), a->ID().ToStdString());
    EXPECT_EQ(assets.lastChildElement().attribute("ID").toStdString(), b->ID().ToStdString());
    // The folder names its asset by identifier; the asset's own element stands under the list's
    // "Assets".
    EXPECT_EQ(ChildText(list.firstChildElement("BinFolder").firstChildElement("Assets"), "ID"),
              b->ID().ToStdString());
}

// Version "abc" is accepted here while "1" is refused below: a version that is no number does not
// count as a newer one, but the attribute has to be present.
TEST(AssetList, ReadingChecksTheElementAndReadsTheRootFolderIntoTheBin) {
    // Unknown elements (here every one, and a known name in the wrong case) are skipped.
    ProjectPtr project = Read(ProjectWithAssetList(
        "<AssetList Version=\"abc\"><Assets><Unknown/><!-- note -->text<solidasset/></Assets>" +
        RootFolder("Bin") + "</AssetList>"));
    EXPECT_TRUE(project->Assets().All().IsEmpty());
    EXPECT_EQ(project->Assets().Bin().ID().ToStdString(), kRootID);
    EXPECT_EQ(project->Assets().Bin().Name(), L"Bin");
    EXPECT_TRUE(project->Assets().Bin().IsExpanded());

    // No "Assets" at all: an empty list, and the root folder is still read.
    project = Read(ProjectWithAssetList("<AssetList Version=\"0\">" + RootFolder() + "</AssetList>"));
    EXPECT_EQ(project->Assets().Bin().ID().ToStdString(), kRootID);

    // Each case breaks one thing in an otherwise readable list. A missing root folder is an error,
    // unlike the missing "Assets" above.
    struct Case {
        const char* name;
        std::string assetList;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"newer", "<AssetList Version=\"1\"><Assets/>" + RootFolder() + "</AssetList>",
         InvalidProjectVersionException().what()},
        {"no version", "<AssetList><Assets/>" + RootFolder() + "</AssetList>",
         "AssetList is missing attribute Version\n"},
        {"no root folder", "<AssetList Version=\"0\"><Assets/></AssetList>", "Wrong tag name\nBinFolder"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownMessage([&] { Read(ProjectWithAssetList(c.assetList)); }), c.message) << c.name;
}

// Builds Root > Stills > Nested with one asset in each folder: the composition in Root, the image
// in Stills and the solid in Nested. A lost level or a swapped asset therefore shows up in one of
// the folder checks.
TEST(AssetList, ProjectRoundTripKeepsEveryKindItsOrderAndTheFolderTree) {
    ProjectPtr project = Project::Create(nullptr);
    AssetList& list = project->Assets();
    const SolidAssetPtr solid = SolidAsset::Create(L"plane", {0, 0, 1, 1}, 64, 32, PAR_PAL);
    const ImageAssetPtr image = ImageAsset::Create(L"/nowhere/still.png");
    const CompositionAssetPtr comp = CompositionAsset::Create(L"comp", AudioVideoSettings::Preset_PAL, 25);
    const BinFolderPtr stills = BinFolder::Create(L"Stills");
    const BinFolderPtr nested = BinFolder::Create(L"Nested");
    stills->AddFolder(nested);
    list.Bin().AddFolder(stills);
    // The list order differs from the order in which the assets were created and from the folder
    // order, so the reader can only get it from the order in the text.
    list.SetAssets({image, comp, solid});
    list.Bin().AddAsset(comp);
    stills->AddAsset(image);
    nested->AddAsset(solid);

    const ProjectPtr read = Read(project->Serialize());
    const AssetList& r = read->Assets();
    // Stops the test on a wrong count, because the lines below index the list up to 2.
    ASSERT_EQ(r.All().Count(), 3u);
    EXPECT_EQ(r.All()[0]->Type(), AssetType::ImageAsset);
    EXPECT_EQ(r.All()[1]->Type(), AssetType::CompositionAsset);
    EXPECT_EQ(r.All()[2]->Type(), AssetType::SolidAsset);
    for (const AssetPtr& original : list.All()) {
        const AssetPtr copy = r.GetByID(original->ID());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Name(), original->Name());
        EXPECT_EQ(copy->Type(), original->Type());
    }
    EXPECT_EQ(r.Bin().ID(), list.Bin().ID());
    // Folders refer to assets through weak links. Comparing the locked pointer with the list entry
    // shows that the folder refers to the object in the new list and not to a second copy.
    EXPECT_EQ(r.Bin().Assets()[0].lock(), r.All()[1]);
    const BinFolderPtr readStills = r.Bin().FindFolderByID(stills->ID());
    ASSERT_NE(readStills, nullptr);
    EXPECT_EQ(readStills->Assets()[0].lock(), r.All()[0]);
    EXPECT_EQ(r.Bin().FindFolderIDContainingAsset(solid->ID()), nested->ID());
    EXPECT_EQ(std::static_pointer_cast<SolidAsset>(r.All()[2])->PixelAspectRatio(), PAR_PAL);

    // A broken asset fails the whole read with that asset's error.
    std::wstring text = project->Serialize();
    // Takes the solid's height out of the text; 19 is the length of "<Height>32</Height>" (8 + 2 +
    // 9). If the writer ever formats it differently, find returns npos and replace throws
    // std::out_of_range, so the test fails instead of reading an unchanged text.
    text.replace(text.find(L"<Height>32</Height>"), 19, L"");
    EXPECT_EQ(ThrownMessage([&] { Read(text); }), "Missing element\nHeight");
}

TEST(AssetInstances, OneRecordPerLiveInstanceInListOrder) {
    const auto clip = std::make_shared<FakeInstance>(AbstractAssetInstance::VisualObjectInstance);
    const auto sound = std::make_shared<FakeInstance>(AbstractAssetInstance::AudioObjectInstance);
    // Claims the asset-layer type without being a layer: no composition can be named for it.
    const auto impostor = std::make_shared<FakeInstance>(AbstractAssetInstance::AssetLayerInstance);
    // Not const like the others, because it is reset below to leave a dead link in the middle of
    // the list.
    auto gone = std::make_shared<FakeInstance>(AbstractAssetInstance::VisualObjectInstance);
    AssetInstanceList instances;
    instances.Append(sound);
    instances.Append(gone);
    instances.Append(clip);
    instances.Append(impostor);
    // Drops the test's owning pointer after the append. The list keeps no instance alive, so its
    // second entry is now expired and must be passed over without leaving a gap or an empty
    // record.
    gone.reset();

    QDomDocument doc;
    QDomElement parent = doc.createElement("Instances");
    doc.appendChild(parent);
    SerializeAssetInstances(doc, parent, instances);
    ASSERT_EQ(ChildTags(parent), (std::vector<std::string>{"Instance", "Instance", "Instance"}));
    struct Expected {
        KtID id;
        const char* type;
    };
    // The append order without the dead entry: sound, clip, impostor. The type is written as a
    // number: 0 for a visual object, 1 for an audio object and 2 for an asset layer.
    const std::vector<Expected> expected = {{sound->ID(), "1"}, {clip->ID(), "0"}, {impostor->ID(), "2"}};
    QDomElement record = parent.firstChildElement();
    for (const Expected& e : expected) {
        EXPECT_EQ(record.attribute("ID").toStdString(), e.id.ToStdString());
        EXPECT_EQ(record.attribute("Type").toStdString(), e.type);
        EXPECT_FALSE(record.hasAttribute("CompID"));
        // Exactly ID and Type, so an extra attribute under another name would be noticed too.
        EXPECT_EQ(record.attributes().count(), 2);
        EXPECT_FALSE(record.hasChildNodes());
        record = record.nextSiblingElement();
    }

    // Only dead links: an element without children.
    QDomElement empty = doc.createElement("Instances");
    AssetInstanceList dead;
    // A weak pointer that never had an object locks to null just like an expired one.
    dead.Append(std::weak_ptr<AbstractAssetInstance>());
    SerializeAssetInstances(doc, empty, dead);
    EXPECT_FALSE(empty.hasChildNodes());
}

TEST(AssetList, LookupsFromManyThreadsAtOnceWriteNothing) {
    // One list read by several lanes at once and written by none, right after the writes that a
    // lookup used to find unindexed: every asset, the later of two sharing an identifier, one read
    // in place under another identifier, and one that is not there.
    Project project;
    AssetList& list = project.Assets();
    const KtID shared = KtID::Generate();
    const auto first = std::make_shared<FakeAsset>(AssetType::ImageAsset, shared);
    const auto second = std::make_shared<FakeAsset>(AssetType::SolidAsset, shared);
    std::vector<std::shared_ptr<FakeAsset>> assets;
    for (int i = 0; i < 64; ++i)
        assets.push_back(std::make_shared<FakeAsset>());
    list.AddAsset(first);
    for (const auto& asset : assets)
        list.AddAsset(asset);
    list.AddAsset(second);
    // Kept before the change, since the readers check that the old identifier is no longer found.
    const KtID before = assets[7]->ID();
    assets[7]->SetID(KtID::Generate());
    const KtID missing = KtID::Generate();

    // The readers only count mismatches, in an atomic because they share it; the one assertion
    // runs on the main thread after the joins.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    // The thread number is captured by value, as the loop variable changes while the threads run.
    // It shifts the starting point by 16 for each thread (0, 16, 32, 48), so the threads tend to
    // look up different assets at the same moment.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (std::size_t i = 0; i < assets.size(); ++i) {
                    // The remainder wraps the shifted index, so each thread still visits all 64
                    // assets per round: for t = 3 and i = 60 it is 108 % 64 = 44.
                    const auto& asset = assets[(i + std::size_t(t) * 16) % assets.size()];
                    if (list.GetByID(asset->ID()) != asset)
                        ++wrong;
                    if (list.GetByID(shared) != second || list.GetByID(before) || list.GetByID(missing))
                        ++wrong;
                }
        });
    // All threads must end before the counter is read and before the locals they hold by reference
    // go out of scope.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(AssetInstances, AssetLayersNameTheCompositionThatHoldsThem) {
    const SolidAssetPtr solid = SolidAsset::Create(L"plane", {1, 1, 1, 1}, 8, 8, PAR_Square);
    // No composition with this identifier exists in the test, so CompID has to come from the
    // layer's own parent identifier and not from a lookup.
    const KtID composition = KtID::Generate();
    const AssetLayerPtr top = AssetLayer::Create(solid);
    const AssetLayerPtr bottom = AssetLayer::Create(solid);
    top->SetParentComposition(composition);
    bottom->SetParentComposition(composition);
    const auto clip = std::make_shared<FakeInstance>(AbstractAssetInstance::VisualObjectInstance);
    solid->AddInstance(top);
    solid->AddInstance(bottom);
    solid->AddInstance(clip);

    ProjectTextureImageCache cache;
    QDomDocument doc;
    const QDomElement records = Root(doc, solid->Serialize(cache)).firstChildElement("Instances");
    // Three records for three AddInstance calls: creating a layer from the solid leaves no
    // additional record.
    ASSERT_EQ(ChildTags(records), (std::vector<std::string>{"Instance", "Instance", "Instance"}));
    const std::vector<std::pair<KtID, const char*>> expected = {
        {top->ID(), "2"}, {bottom->ID(), "2"}, {clip->ID(), "0"}};
    QDomElement record = records.firstChildElement();
    for (const auto& [id, type] : expected) {
        EXPECT_EQ(record.attribute("ID").toStdString(), id.ToStdString());
        EXPECT_EQ(record.attribute("Type").toStdString(), type);
        // The conversion to std::string makes this a comparison of text; two const char pointers
        // would be compared by address.
        if (std::string(type) == "2")
            EXPECT_EQ(record.attribute("CompID").toStdString(), composition.ToStdString());
        else
            EXPECT_FALSE(record.hasAttribute("CompID"));
        record = record.nextSiblingElement();
    }
}
