/*
 * Checks the solid asset from creation through XML and cloning to the errors of reading. The tests
 * pass text from Serialize, or hand-written fragments from SolidText, to CreateFromXml and
 * Deserialize and compare the fields that come out. Identity and instances are treated apart from
 * the plain values: a created or copied solid gets an ID of its own, and instances are never taken
 * over from the text or from the source of a copy.
 */
#include <project/Exceptions.h>
#include <project/ProjectTextureImageCache.h>
#include <project/SolidAsset.h>

#include <project/testing/AssetTestSupport.h>
#include <project/testing/ThrownMessage.h>

#include <gtest/gtest.h>

using namespace oxel::project;
using namespace assettest;
using kcore::KtID;

namespace {

// The children go in after a valid ID, name and null parent folder, so a case spells out only the
// part it is about. The attributes are pasted straight behind the tag name and therefore need
// their leading space; an empty string gives an element without a Version.
std::string SolidText(const std::string& children, const std::string& attributes = " Version=\"0\"") {
    return "<SolidAsset" + attributes + "><ID>0000000c-0000-4000-8000-000000000001</ID><Name>s</Name>" +
           "<ParentFolderID>" + kNullID + "</ParentFolderID>" + children + "</SolidAsset>";
}

// Complete with all four channels, so a case that uses it fails for some other reason than its
// colour.
const std::string kColor = "<Color R=\"1\" G=\"0\" B=\"0\" A=\"1\"/>";

} // namespace

TEST(SolidAsset, CreateStoresTheValuesAsGiven) {
    const SolidAssetPtr solid = SolidAsset::Create(L"s", {1, 0, 0, 1}, 1920, 1080, PAR_Square);
    EXPECT_EQ(solid->Type(), AssetType::SolidAsset);
    EXPECT_FALSE(solid->IsOffline());
    EXPECT_TRUE(solid->HasVideo());
    EXPECT_FALSE(solid->HasAudio());
    EXPECT_EQ(solid->Width(), 1920);
    EXPECT_EQ(solid->Height(), 1080);
    EXPECT_EQ(solid->Color(), (kcore::KtColorRGBA_32f{1, 0, 0, 1}));
    EXPECT_FALSE(solid->ID().IsNull());
    // Equal arguments still give a second identity.
    EXPECT_NE(SolidAsset::Create(L"s", {1, 0, 0, 1}, 1920, 1080, PAR_Square)->ID(), solid->ID());

    // The setters store what they get, even zero, negative sizes and channels outside 0 to 1.
    // Reading from XML is stricter: there a height of -3 becomes 0.
    solid->SetWidth(0);
    solid->SetHeight(-4);
    solid->SetColor({2, -1, 0.5f, 0});
    solid->SetPixelAspectRatio(PAR_Custom);
    EXPECT_EQ(solid->Width(), 0);
    EXPECT_EQ(solid->Height(), -4);
    EXPECT_EQ(solid->Color(), (kcore::KtColorRGBA_32f{2, -1, 0.5f, 0}));
    EXPECT_EQ(solid->PixelAspectRatio(), PAR_Custom);
}

TEST(SolidAsset, XmlRoundTrip) {
    ProjectTextureImageCache cache;
    // The name needs escaping in XML, and a third has no exact decimal form, so the later
    // comparison of the colours also checks that enough digits are written.
    const SolidAssetPtr solid =
        SolidAsset::Create(L"Red <plane>", {1.0f / 3.0f, 0, 0.25f, 1}, 1920, 1080, PAR_NTSC);
    solid->SetParentFolderID(KtID::Generate());
    const auto layer = std::make_shared<FakeInstance>(AbstractAssetInstance::VisualObjectInstance);
    solid->AddInstance(layer);

    QDomDocument doc;
    const QDomElement root = Root(doc, solid->Serialize(cache));
    EXPECT_EQ(root.attribute("Version"), "0");
    // The order of the children is compared too, not just their presence.
    EXPECT_EQ(ChildTags(root), (std::vector<std::string>{"ID", "Name", "ParentFolderID", "Color", "Width",
                                                         "Height", "PAR", "Instances"}));
    const QDomElement color = root.firstChildElement("Color");
    EXPECT_EQ(color.attribute("B"), "0.25");
    EXPECT_EQ(color.attribute("A"), "1");
    EXPECT_EQ(ChildText(root, "Width"), "1920");
    EXPECT_EQ(ChildText(root, "PAR"), "1");
    EXPECT_EQ(ChildTags(root.firstChildElement("Instances")), (std::vector<std::string>{"Instance"}));

    // The text contains one Instance element, yet the solid read from it has no instances.
    const SolidAssetPtr read = SolidAsset::CreateFromXml(solid->Serialize(cache));
    EXPECT_EQ(read->ID(), solid->ID());
    EXPECT_EQ(read->Name(), solid->Name());
    EXPECT_EQ(read->ParentFolderID(), solid->ParentFolderID());
    EXPECT_EQ(read->Color(), solid->Color());
    EXPECT_EQ(read->Width(), 1920);
    EXPECT_EQ(read->Height(), 1080);
    EXPECT_EQ(read->PixelAspectRatio(), PAR_NTSC);
    EXPECT_TRUE(read->Instances().IsEmpty());

    // Deserialize replaces every field but the instances.
    const SolidAssetPtr target = SolidAsset::Create(L"t", {}, 1, 1, PAR_Square);
    // This instance is the target's own, so the count of 1 after Deserialize means that it was
    // kept, not that it was read.
    target->AddInstance(layer);
    NoEffects effects;
    target->Deserialize(solid->Serialize(cache), nullptr, effects, cache);
    EXPECT_EQ(target->ID(), solid->ID());
    EXPECT_EQ(target->Width(), 1920);
    EXPECT_EQ(target->Instances().Count(), 1u);
    // A refused fragment changes nothing.
    EXPECT_THROW(target->Deserialize(Wide(SolidText(kColor)), nullptr, effects, cache), XmlParseException);
    // The refused fragment has a readable ID and the name "s" but no sizes. Finding the old ID and
    // name shows that nothing is stored before the whole fragment has been read.
    EXPECT_EQ(target->ID(), solid->ID());
    EXPECT_EQ(target->Name(), solid->Name());
}

TEST(SolidAsset, CloneChangesOnlyTheIdentityAndTheInstances) {
    const SolidAssetPtr solid = SolidAsset::Create(L"s", {0, 1, 0, 0.5f}, 640, 480, PAR_PALWide);
    solid->SetParentFolderID(KtID::Generate());
    // Gives the source an instance, so that the empty list of the copy means something.
    const auto layer = std::make_shared<FakeInstance>(AbstractAssetInstance::AssetLayerInstance);
    solid->AddInstance(layer);
    const SolidAssetPtr copy = SolidAsset::Copy(solid);
    EXPECT_NE(copy->ID(), solid->ID());
    EXPECT_TRUE(copy->Instances().IsEmpty());
    EXPECT_EQ(copy->Name(), L"s");
    EXPECT_EQ(copy->Color(), solid->Color());
    EXPECT_EQ(copy->Width(), 640);
    EXPECT_EQ(copy->Height(), 480);
    EXPECT_EQ(copy->PixelAspectRatio(), PAR_PALWide);
    EXPECT_EQ(copy->ParentFolderID(), solid->ParentFolderID());
}

TEST(SolidAsset, ReadingErrors) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // The messages are compared in full. Some fragments lack more than the one thing reported,
    // which pins the order of the checks: "no version" has no sizes either but must complain about
    // the version, and "bad ID" stops at the ID although everything after it is absent.
    const std::vector<Case> cases = {
        {"no Height", SolidText(kColor + "<Width>1</Width><PAR>0</PAR>"), "Missing element\nHeight"},
        {"no Color", SolidText("<Width>1</Width><Height>1</Height><PAR>0</PAR>"), "Missing element\nColor"},
        {"colour without A",
         SolidText("<Color R=\"1\" G=\"0\" B=\"0\"/><Width>1</Width><Height>1</Height><PAR>0</PAR>"),
         "Color is missing attribute A\n"},
        {"newer", SolidText(kColor + "<Width>1</Width><Height>1</Height><PAR>0</PAR>", " Version=\"1\""),
         InvalidProjectVersionException().what()},
        {"no version", SolidText(kColor, ""), "SolidAsset is missing attribute Version\n"},
        {"bad ID", "<SolidAsset Version=\"0\"><ID>x</ID></SolidAsset>", "Cannot construct KtID from string"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownMessage([&] { SolidAsset::CreateFromXml(Wide(c.text)); }), c.message) << c.name;
    // Numbers that are no numbers read as 0; a size or ratio code no solid can have reads as the
    // default.
    const SolidAssetPtr lenient = SolidAsset::CreateFromXml(
        Wide(SolidText(kColor + "<Width>wide</Width><Height>3</Height><PAR>8</PAR>")));
    // "wide" gives 0, while 8 is a known ratio code and is kept as PAR_Custom.
    EXPECT_EQ(lenient->Width(), 0);
    EXPECT_EQ(lenient->Height(), 3);
    EXPECT_EQ(lenient->PixelAspectRatio(), PAR_Custom);
    const SolidAssetPtr nonsense = SolidAsset::CreateFromXml(
        Wide(SolidText(kColor + "<Width>100000</Width><Height>-3</Height><PAR>42</PAR>")));
    // Both 100000 and -3 fall back to 0 and the code 42 to PAR_Square, all without an exception.
    EXPECT_EQ(nonsense->Width(), 0);
    EXPECT_EQ(nonsense->Height(), 0);
    EXPECT_EQ(nonsense->PixelAspectRatio(), PAR_Square);
}
