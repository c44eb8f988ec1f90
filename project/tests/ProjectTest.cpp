/*
 * Checks how a whole project is created, written as XML and read back, and who is told of it or
 * keeps it alive. Small text builders make up Project elements from valid and faulty children,
 * Read turns them into a project, and Root and ChildTags look into what Serialize gives. Plugin
 * managers are mocked, strictly where an unexpected call must fail the test. Ownership is checked
 * through use counts and weak pointers, so an extra copy of a shared pointer kept in those tests
 * would change the expected numbers.
 */
#include <project/Abstract3DEffectFactory.h>
#include <project/AbstractExpressionEngine.h>
#include <project/AbstractPluginManager.h>
#include <project/Exceptions.h>
#include <project/Project.h>
#include <project/XmlHelpers.h>

#include <project/testing/XmlTestSupport.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QDomNamedNodeMap>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace oxel::project;
using kcore::KtID;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::StrictMock;
using xmltest::Canonical;

namespace {

// Wrapped in StrictMock, a call that nobody expected fails the test, which is how silence is
// proved below; NiceMock lets such calls pass.
class MockPluginManager : public AbstractPluginManager {
public:
    MOCK_METHOD(ProjectPtr, CurrentProject, (), (const, override));
    MOCK_METHOD(void, SetCurrentProject, (const ProjectPtr&), (override));
    MOCK_METHOD((const kcore::KtList<std::shared_ptr<AbstractPlugin>>&), Plugins, (), (const, override));
    MOCK_METHOD(std::shared_ptr<AbstractPlugin>, PluginByID, (const KtID&), (const, override));
    MOCK_METHOD(std::shared_ptr<AbstractPluginTreeNode>, PluginCategoryTree, (), (const, override));
};

// Reading takes an effect factory even when the text holds no effects; this one answers with an
// empty pointer.
class NoEffects : public Abstract3DEffectFactory {
public:
    Effect3DPtr CreateFromXml(void*, ProjectTextureImageCache&) const override { return {}; }
};

// Going through QString keeps characters outside the 16-bit range whole on each platform: a
// four-byte UTF-8 sequence becomes two wchar_t units where that type has 16 bits and one where it
// has 32.
std::wstring Wide(const std::string& utf8) {
    return QString::fromUtf8(utf8.c_str()).toStdWString();
}
std::string Narrow(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

ProjectPtr Read(const std::string& text,
                const std::shared_ptr<AbstractPluginManager>& pluginManager = nullptr,
                const std::wstring& texturesFolder = L"") {
    // The temporary factory lives to the end of this statement, which covers the whole of the
    // reading but nothing after it.
    return Project::CreateFromXml(Wide(text), texturesFolder, pluginManager, NoEffects());
}

// The caller supplies the document because the returned element is only a handle into it; a
// document local to this function would be gone by the time the element is used.
QDomElement Root(QDomDocument& doc, const std::wstring& text) {
    xml::ParseDocument(doc, QString::fromStdWString(text));
    return doc.documentElement();
}
// Lists direct children only, in document order and with repeats kept, so comparing the result
// checks presence, order and count at once.
std::vector<std::string> ChildTags(const QDomElement& element) {
    std::vector<std::string> tags;
    for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        tags.push_back(c.tagName().toStdString());
    return tags;
}

const std::string kProjectID = "0123abcd-0000-4000-8000-00000000cafe";
const std::string kNullID = "00000000-0000-0000-0000-000000000000";

// As the attributes are pasted in right behind the tag, they must bring their own leading space;
// an empty string leaves the element without a version.
std::string Element(const std::string& tag, const std::string& attributes, const std::string& children) {
    return "<" + tag + attributes + ">" + children + "</" + tag + ">";
}
std::string ProjectText(const std::string& children) {
    return Element("Project", R"( Version="0")", children);
}
// The subFolders text goes in as finished BinFolder elements, which lets a test put a faulty
// folder one level below a valid root.
std::string RootFolder(const std::string& subFolders = "") {
    return Element("BinFolder", R"( Version="0")",
                   "<ID>11111111-2222-4333-8444-555555555555</ID><IsExpanded>0</IsExpanded><Name>Root</Name>"
                   "<ParentFolderID>" +
                       kNullID + "</ParentFolderID><Assets/><SubFolders>" + subFolders + "</SubFolders>");
}
// These two children are the least a project can be read from: leaving out either one ends in a
// missing element error, while the others may be absent.
const std::string kIDAndName = "<ID>" + kProjectID + "</ID><Name>n</Name>";
// Depth 1001 is not the default, so a test can tell settings that were read from settings that
// were skipped.
const std::string kSettings16 = R"(<ProjectSettings Version="0"><BPC>1001</BPC></ProjectSettings>)";
// The root BinFolder has to be there next to Assets; an asset list without it is refused with a
// wrong tag error.
const std::string kAssetList = Element("AssetList", R"( Version="0")", "<Assets/>" + RootFolder());
// The least an "EditorSequence" element holds: its values, no tracks.
const std::string kSequence =
    R"(<EditorSequence Version="0"><ID>5e000000-0000-4000-8000-000000000001</ID><Name>Editor</Name>)"
    "<CTI>0</CTI><InPoint>0</InPoint><OutPoint>0</OutPoint><TimelineZoom>0</TimelineZoom>"
    "<TimelineTimeFormat>1000</TimelineTimeFormat><TimelineSnapMode>1000</TimelineSnapMode>"
    "<PreviewSize>1001</PreviewSize><PreviewMode>1002</PreviewMode></EditorSequence>";
const std::string kMetadata = R"(<Metadata Version="0"/>)";

} // namespace

TEST(Project, NewProjectWritesItsElementsInOrderWithoutASequence) {
    const ProjectPtr project = Project::Create(nullptr);
    EXPECT_FALSE(project->ID().IsNull());
    EXPECT_EQ(project->Settings().ColorBitDepth(), BPC_8BitInteger);
    EXPECT_EQ(project->Sequence(), nullptr);
    EXPECT_EQ(project->ExpressionEngine(), nullptr);
    EXPECT_EQ(project->TextureImageCache().TexturesFolderPath(), L"");

    const std::wstring text = project->Serialize();
    // Calling rfind with position 0 can match at the very start only, so this is a prefix test: it
    // gives 0 when the text begins this way and npos otherwise.
    EXPECT_EQ(text.rfind(L"<Project Version=\"0\">\n <ID>", 0), 0u) << Narrow(text);
    QDomDocument doc;
    const QDomElement root = Root(doc, text);
    EXPECT_EQ(ChildTags(root),
              (std::vector<std::string>{"ID", "Name", "ProjectSettings", "AssetList", "Metadata"}));
    EXPECT_EQ(root.firstChildElement("ID").text().toStdString(), project->ID().ToStdString());
    // An empty name is still written as an element, as the tag list above shows, because the
    // reader insists on finding one. QString counts null and empty strings as equal.
    EXPECT_EQ(root.firstChildElement("Name").text(), QString());

    // The empty asset list: an empty "Assets" and the root folder, one space more per level.
    const BinFolder& bin = project->Assets().Bin();
    EXPECT_EQ(bin.Name(), L"Root");
    EXPECT_FALSE(bin.IsExpanded());
    EXPECT_TRUE(bin.ParentFolderID().IsNull());
    // The root folder has an identity of its own, separate from that of the project.
    EXPECT_NE(bin.ID(), project->ID());
    EXPECT_EQ(
        Canonical(root.firstChildElement("AssetList")),
        Canonical(Element("AssetList", R"( Version="0")",
                          "<Assets/>" + Element("BinFolder", R"( Version="0")",
                                                "<ID>" + bin.ID().ToStdString() +
                                                    "</ID><IsExpanded>0</IsExpanded><Name>Root</Name>"
                                                    "<ParentFolderID>" +
                                                    kNullID + "</ParentFolderID><Assets/><SubFolders/>"))));
    // Here the raw text is searched, as the indentation itself is being checked: AssetList is one
    // level down and gets one space, its BinFolder two and the ID inside that three.
    EXPECT_NE(text.find(L"\n <AssetList Version=\"0\">\n  <Assets/>\n  <BinFolder Version=\"0\">\n   <ID>"),
              std::wstring::npos)
        << Narrow(text);
}

TEST(Project, WrittenProjectReadsBackWithEverything) {
    const ProjectPtr original = Project::Create(nullptr);
    // The literal is split before "and" because a hex escape takes in all hex digits that follow:
    // \x91 directly followed by the letter a would be read as one longer escape. The ampersand and
    // the angle brackets are there because XML has to escape them.
    original->SetName(Wide("Tom & Jerry <b> \xC3\x91"
                           "and\xC3\xBA \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAC"));
    original->SetFilename(L"/home/user/film.lvjp");
    original->Settings().SetColorBitDepth(BPC_16BitFloat);
    original->Metadata().SetIntegerValue(original->ID(), 7, -42);
    original->Metadata().SetStringValue(original->ID(), 8, L"note");
    // This is a reference into the original project, so the folders added below land in the
    // project itself and the later comparisons see them.
    BinFolder& bin = original->Assets().Bin();
    bin.SetExpanded(true);
    const BinFolderPtr clips = BinFolder::Create(L"Clips");
    clips->SetParentFolderID(bin.ID());
    const BinFolderPtr nested = BinFolder::Create(L"Takes");
    // With this the expanded switch reads true, false, true on the way from Root over Clips to
    // Takes, so a value taken from the neighbouring level would be noticed.
    nested->SetExpanded(true);
    nested->SetParentFolderID(clips->ID());
    clips->AddFolder(nested);
    bin.AddFolder(clips);
    bin.AddFolder(BinFolder::Create(L"Music"));

    original->SetSequence(EditorSequence::Create(AudioVideoSettings::Preset_None, 250));
    original->Sequence()->Settings().SetWidth(640);
    original->Sequence()->Settings().SetHeight(360);
    const std::string written = Narrow(original->Serialize());

    const ProjectPtr read = Read(written);
    EXPECT_EQ(read->ID(), original->ID());
    EXPECT_EQ(read->Name(), original->Name());
    // The file name set above does not travel in the XML, so a project read from text starts
    // without one.
    EXPECT_EQ(read->Filename(), L"");
    EXPECT_EQ(read->Settings().ColorBitDepth(), BPC_16BitFloat);
    EXPECT_EQ(read->Metadata().IntegerValue(original->ID(), 7), -42);
    EXPECT_EQ(read->Metadata().StringValue(original->ID(), 8), L"note");
    ASSERT_NE(read->Sequence(), nullptr);
    EXPECT_EQ(read->Sequence()->ID(), original->Sequence()->ID());

    const BinFolder& readBin = read->Assets().Bin();
    EXPECT_EQ(readBin.ID(), bin.ID());
    EXPECT_TRUE(readBin.IsExpanded());
    // The counts are asserted rather than expected, since the indexing that follows would go out
    // of range on a shorter list.
    ASSERT_EQ(readBin.Folders().Count(), 2u);
    const BinFolder& readClips = *readBin.Folders()[0];
    EXPECT_EQ(readClips.ID(), clips->ID());
    EXPECT_EQ(readClips.Name(), L"Clips");
    EXPECT_EQ(readClips.ParentFolderID(), bin.ID());
    EXPECT_FALSE(readClips.IsExpanded());
    ASSERT_EQ(readClips.Folders().Count(), 1u);
    EXPECT_EQ(readClips.Folders()[0]->ID(), nested->ID());
    EXPECT_EQ(readClips.Folders()[0]->ParentFolderID(), clips->ID());
    EXPECT_TRUE(readClips.Folders()[0]->IsExpanded());
    EXPECT_EQ(readBin.Folders()[1]->Name(), L"Music");

    // Writing the read project gives the same element again, the sequence in its place.
    const std::wstring rewritten = read->Serialize();
    // Apart from its ID, the content of the sequence is compared only here: a written value that
    // got lost in reading would make the second text differ from the first.
    EXPECT_EQ(Canonical(Narrow(rewritten)), Canonical(written));
    QDomDocument again;
    EXPECT_EQ(ChildTags(Root(again, rewritten)),
              (std::vector<std::string>{"ID", "Name", "ProjectSettings", "AssetList", "EditorSequence",
                                        "Metadata"}));

    // Clearing the sequence drops its element altogether; no empty EditorSequence is left behind,
    // which the reader would refuse for its missing version.
    read->SetSequence(nullptr);
    QDomDocument without;
    EXPECT_TRUE(Root(without, read->Serialize()).firstChildElement("EditorSequence").isNull());
}

// The root tag may be in any case, but children must match exactly, so projectSettings and
// editorsequence are passed over as unknown. Of repeated children the first counts and the later
// ones are not even looked at: the second ProjectSettings has Version 9, which would be refused as
// newer if it were read.
TEST(Project, ReaderFindsChildrenByExactNameInAnyOrder) {
    struct Case {
        const char* label;
        std::string text;
        BPC depth;
        bool hasSequence;
    } cases[] = {
        {"lower-case root, empty version", Element("project", R"( Version="")", kIDAndName), BPC_8BitInteger,
         false},
        {"upper-case root, version not a number",
         Element("PROJECT", R"( Version="abc")", kIDAndName + kSettings16), BPC_16BitFloat, false},
        {"children in reverse order",
         ProjectText(kMetadata + kSequence + kAssetList + kSettings16 + "<Name>n</Name><ID>" + kProjectID +
                     "</ID>"),
         BPC_16BitFloat, true},
        {"unknown, wrongly cased and repeated children",
         ProjectText("<Comment>x</Comment>" + kIDAndName + "<Name>second</Name>" +
                     R"(<projectSettings Version="0"><BPC>1001</BPC></projectSettings>)" +
                     R"(<editorsequence Version="0"/>)"),
         BPC_8BitInteger, false},
        {"first of two settings", ProjectText(kIDAndName + kSettings16 + R"(<ProjectSettings Version="9"/>)"),
         BPC_16BitFloat, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ProjectPtr project = Read(c.text);
        EXPECT_EQ(project->ID(), KtID(kProjectID));
        // In the row with a repeated Name this also shows that "second" did not replace the first
        // value.
        EXPECT_EQ(project->Name(), L"n");
        EXPECT_EQ(project->Settings().ColorBitDepth(), c.depth);
        EXPECT_EQ(project->Sequence() != nullptr, c.hasSequence);
    }
}

TEST(Project, AbsentOptionalChildrenLeaveTheDefaults) {
    const ProjectPtr project = Read(ProjectText(kIDAndName));
    EXPECT_EQ(project->Settings().ColorBitDepth(), BPC_8BitInteger);
    EXPECT_EQ(project->Sequence(), nullptr);
    EXPECT_EQ(project->Assets().Bin().Name(), L"Root");
    // Without an AssetList in the text the project keeps the root folder it was built with,
    // including a usable ID.
    EXPECT_FALSE(project->Assets().Bin().ID().IsNull());
    EXPECT_TRUE(project->Assets().Bin().Folders().IsEmpty());
    EXPECT_FALSE(project->Metadata().HasIntegerValue(project->ID(), 0));

    QDomDocument doc;
    // Two children were read but five are written: the defaults are spelled out on writing, and
    // only the absent sequence stays absent.
    EXPECT_EQ(ChildTags(Root(doc, project->Serialize())),
              (std::vector<std::string>{"ID", "Name", "ProjectSettings", "AssetList", "Metadata"}));
}

TEST(Project, ChildrenAreReadInAFixedOrderWhateverTheirPlaceInTheText) {
    // Each child is faulty in its own way; they stand in the text in reverse of the reading order.
    struct Child {
        std::string bad;
        std::string good;
        const char* error;
    };
    // The table stands in reading order, and each fault has its own message, so the message that
    // comes out tells which child the reader reached first.
    std::vector<Child> children = {
        {"<ID>xyz</ID>", "<ID>" + kProjectID + "</ID>", "Cannot construct KtID from string"},
        {"<name>n</name>", "<Name>n</Name>", "Missing element\nName"},
        {R"(<ProjectSettings Version="0"/>)", kSettings16, "Missing element\nBPC"},
        {R"(<AssetList Version="0"><Assets/></AssetList>)", kAssetList, "Wrong tag name\nBinFolder"},
        {"<EditorSequence/>", kSequence, "EditorSequence is missing attribute Version\n"},
        {"<Metadata/>", kMetadata, "Metadata is missing attribute Version\n"},
    };
    // The counter says how many children from the front of the table are good. With fixed at 2, ID
    // and Name are good and the other four faulty, so the error has to be the missing BPC of the
    // settings. At 6 nothing is faulty and the text must be read.
    for (std::size_t fixed = 0; fixed <= children.size(); ++fixed) {
        std::string body;
        // Counting down puts Metadata first in the text and ID last. The decrement sits in the
        // condition because the index is unsigned and a test for i >= 0 would never end the loop.
        for (std::size_t i = children.size(); i-- > 0;)
            body += i < fixed ? children[i].good : children[i].bad;
        if (fixed == children.size()) {
            EXPECT_NO_THROW(Read(ProjectText(body)));
            continue;
        }
        try {
            Read(ProjectText(body));
            ADD_FAILURE() << "read with a faulty " << children[fixed].bad;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), children[fixed].error);
        }
    }
}

TEST(Project, FailedReadsKeepNothingAndTellNoOne) {
    // Holds all six children and serves as source for the cut texts. Without its last three
    // characters it ends in "</Proje", so everything up to the closing tag is intact, and still
    // the text must be refused as a whole.
    const std::string valid = ProjectText(kIDAndName + kSettings16 + kAssetList + kSequence + kMetadata);
    // Tells which exception type a row must raise: XmlParseException,
    // InvalidProjectVersionException or anything else derived from std::exception.
    enum Kind { Xml, Version, Other };
    struct Case {
        const char* label;
        std::string text;
        Kind kind;
        // Null where the wording is not checked; such rows are judged by the exception type alone.
        const char* message;
    } cases[] = {
        {"empty text", "", Xml, "Wrong tag name\nProject"},
        {"not XML", "this is not XML", Xml, "Wrong tag name\nProject"},
        {"truncated text", valid.substr(0, valid.size() / 2), Xml, "Wrong tag name\nProject"},
        {"text cut before the last closing tag", valid.substr(0, valid.size() - 3), Xml,
         "Wrong tag name\nProject"},
        {"other root", Element("Projects", R"( Version="0")", kIDAndName), Xml, "Wrong tag name\nProject"},
        {"no version", Element("PROJECT", "", kIDAndName), Xml, "PROJECT is missing attribute Version\n"},
        {"newer version", Element("Project", R"( Version="1")", kIDAndName), Version, nullptr},
        {"no ID", ProjectText("<Name>n</Name>"), Xml, "Missing element\nID"},
        {"bad ID", ProjectText("<ID>xyz</ID><Name>n</Name>"), Other, "Cannot construct KtID from string"},
        {"no Name", ProjectText("<ID>" + kProjectID + "</ID>"), Xml, "Missing element\nName"},
        {"newer asset list", ProjectText(kIDAndName + R"(<AssetList Version="1"/>)"), Version, nullptr},
        {"asset list without its root folder",
         ProjectText(kIDAndName + R"(<AssetList Version="0"><Assets/></AssetList>)"), Xml,
         "Wrong tag name\nBinFolder"},
        {"sub-folder without a name",
         ProjectText(kIDAndName +
                     Element("AssetList", R"( Version="0")",
                             "<Assets/>" + RootFolder(Element("BinFolder", R"( Version="0")",
                                                              "<ID>" + kProjectID +
                                                                  "</ID><IsExpanded>0</IsExpanded>"
                                                                  "<ParentFolderID>" +
                                                                  kNullID + "</ParentFolderID>")))),
         Xml, "Missing element\nName"},
        {"root folder switch neither 0 nor 1",
         ProjectText(kIDAndName + Element("AssetList", R"( Version="0")",
                                          "<Assets/>" + Element("BinFolder", R"( Version="0")",
                                                                "<ID>" + kProjectID +
                                                                    "</ID><IsExpanded>true</IsExpanded>"))),
         Other, nullptr},
        {"newer sequence",
         ProjectText(kIDAndName + kSettings16 + kAssetList + R"(<EditorSequence Version="2"/>)"), Version,
         nullptr},
        {"newer metadata, read last",
         ProjectText(kIDAndName + kSettings16 + kAssetList + kSequence + R"(<Metadata Version="1"/>)"),
         Version, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row gets a fresh manager, so its use count starts at 1. No call is expected on it,
        // so announcing a project before its reading has succeeded would fail the row, even when
        // the error comes only from the metadata at the end.
        const auto manager = std::make_shared<StrictMock<MockPluginManager>>();
        try {
            Read(c.text, manager, L"/textures/");
            // The specific handlers must stand before the one for std::exception, or that one
            // would take their exceptions and the kind check would fail.
            ADD_FAILURE() << "read without an error";
        } catch (const XmlParseException& e) {
            EXPECT_EQ(c.kind, Xml);
            EXPECT_STREQ(e.what(), c.message);
        } catch (const InvalidProjectVersionException&) {
            EXPECT_EQ(c.kind, Version);
        } catch (const std::exception& e) {
            EXPECT_EQ(c.kind, Other) << e.what();
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
        // The half-read project held the manager; nothing of it may remain.
        EXPECT_EQ(manager.use_count(), 1);
    }
}

TEST(Project, PluginManagerIsToldOnceOfEachNewOrReadProject) {
    const auto manager = std::make_shared<StrictMock<MockPluginManager>>();
    ProjectPtr told;
    // The action keeps the pointer it was given, so the next check can show that the manager was
    // told of the very object the caller receives, not of a copy.
    EXPECT_CALL(*manager, SetCurrentProject(_)).Times(1).WillOnce([&told](const ProjectPtr& p) { told = p; });
    const ProjectPtr created = Project::Create(manager);
    EXPECT_EQ(told, created);
    EXPECT_EQ(created->PluginManager(), manager);
    ::testing::Mock::VerifyAndClearExpectations(manager.get());

    // The first expectation was verified and cleared just before, so this one counts the reading
    // alone and cannot be met by the earlier creation.
    EXPECT_CALL(*manager, SetCurrentProject(_)).Times(1).WillOnce([&told](const ProjectPtr& p) { told = p; });
    const ProjectPtr read = Read(ProjectText(kIDAndName), manager);
    EXPECT_EQ(told, read);
    EXPECT_EQ(read->PluginManager(), manager);
    ::testing::Mock::VerifyAndClearExpectations(manager.get());

    // Replacing the manager, or making a project without one, tells no one.
    const auto other = std::make_shared<StrictMock<MockPluginManager>>();
    // Neither manager has an expectation left at this point, so a call to either one, the replaced
    // or the new, would fail the test.
    created->SetPluginManager(other);
    EXPECT_EQ(created->PluginManager(), other);
    EXPECT_EQ(Project::Create(nullptr)->PluginManager(), nullptr);
    EXPECT_EQ(Read(ProjectText(kIDAndName))->PluginManager(), nullptr);
    // A project can also be built directly, without Create; it then has no manager but does have
    // an ID.
    const Project standalone;
    EXPECT_EQ(standalone.PluginManager(), nullptr);
    EXPECT_FALSE(standalone.ID().IsNull());
}

TEST(Project, ManagerKeepsTheProjectOnlyWeakly) {
    const auto manager = std::make_shared<NiceMock<MockPluginManager>>();
    // The project holds its manager strongly, so a strong pointer back would form a ring that
    // keeps both alive for good. With a weak one, dropping the last outside pointer destroys the
    // project.
    std::weak_ptr<Project> current;
    ON_CALL(*manager, SetCurrentProject(_)).WillByDefault([&current](const ProjectPtr& p) { current = p; });
    ON_CALL(*manager, CurrentProject()).WillByDefault([&current] { return current.lock(); });

    ProjectPtr project = Project::Create(manager);
    EXPECT_EQ(manager->CurrentProject(), project);
    project.reset();
    EXPECT_EQ(manager->CurrentProject(), nullptr);
    // The destroyed project has let go of its share in the manager as well.
    EXPECT_EQ(manager.use_count(), 1);

    // The same check on a project that was read and has a sequence: nothing inside it may hold the
    // project itself, or the reset below would not free it.
    project = Read(ProjectText(kIDAndName + kSequence), manager);
    EXPECT_EQ(manager->CurrentProject(), project);
    project.reset();
    EXPECT_EQ(manager->CurrentProject(), nullptr);
}

TEST(Project, TexturesFolderGoesToTheCache) {
    const ProjectPtr project = Read(ProjectText(kIDAndName), nullptr, L"/opt/lorvex/textures/");
    EXPECT_EQ(project->TextureImageCache().TexturesFolderPath(), L"/opt/lorvex/textures/");
    const auto image = project->TextureImageCache().CacheItem(L"spark.png", true);
    // The folder already ends in a slash, and the path is folder and file name joined with just
    // that one between them.
    EXPECT_EQ(image->FilePath(), L"/opt/lorvex/textures/spark.png");
}

TEST(Project, SharedMembersAreHeldStronglyAndReplaceable) {
    const ProjectPtr project = Project::Create(nullptr);
    // A const view of the same object, used to show that constness stops at the project and does
    // not extend to the engine pointer it holds.
    const Project& constProject = *project;

    // The project only holds the engine; any call into it would be a fault.
    struct UnusedEngine : AbstractExpressionEngine {
        void PrepareContext(const std::shared_ptr<CompositionAsset>&, const PropertyValue&) override {
            ADD_FAILURE();
        }
        // The comma expression records the failure first and then yields the false that the
        // signature asks for.
        bool CheckSyntax(const std::string&, std::wstring*) override { return ADD_FAILURE(), false; }
        bool Evaluate(const std::string&, PropertyValue&, std::wstring*) override {
            return ADD_FAILURE(), false;
        }
    };
    const std::shared_ptr<AbstractExpressionEngine> engine = std::make_shared<UnusedEngine>();
    project->SetExpressionEngine(engine);
    EXPECT_EQ(constProject.ExpressionEngine(), engine);
    // Two owners: the local variable and the project.
    EXPECT_EQ(engine.use_count(), 2);
    // The accessor gives a reference to the stored pointer even on a const project, so this reset
    // empties the member itself. Had it returned a copy, the project would still have its engine
    // in the next check.
    constProject.ExpressionEngine().reset();
    EXPECT_EQ(project->ExpressionEngine(), nullptr);
    EXPECT_EQ(engine.use_count(), 1);

    const ProjectPtr withSequence = Read(ProjectText(kIDAndName + kSequence));
    const EditorSequencePtr sequence = withSequence->Sequence();
    ASSERT_NE(sequence, nullptr);
    project->SetSequence(sequence);
    EXPECT_EQ(project->Sequence(), sequence);
    // Three owners now: the project it was read with, the local variable and the second project.
    // Setting null below takes away only the last of these, which leaves two.
    EXPECT_EQ(sequence.use_count(), 3);
    project->SetSequence(nullptr);
    EXPECT_EQ(sequence.use_count(), 2);
}
