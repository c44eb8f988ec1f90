/*
 * Exercises compositions and their render settings: defaults, setters, XML form, cloning, and
 * storage inside a project. The fixture supplies the collaborators that reading and writing need,
 * and its Edited helper turns the text of a new composition into a variant with one element
 * changed. Tests pass such text to Read, which makes a new composition, or to Deserialize, which
 * fills an existing one; the two differ in what remains when an element is left out. Settings and
 * render settings are read and replaced along with the composition, while its instances are
 * written but not read back.
 */
#include <project/CompositionAsset.h>
#include <project/Exceptions.h>
#include <project/Project.h>
#include <project/ProjectTextureImageCache.h>

#include <project/testing/AssetTestSupport.h>
#include <project/testing/ThrownMessage.h>

#include <gtest/gtest.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <limits>

using namespace oxel::project;
using namespace assettest;
using kcore::KtID;

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so effects and cache start fresh and no
// test sees what another one left in them. Read, Deserialize and Write pass these same two objects
// on, which keeps the tests down to the text and the composition.
class CompositionAssetTest : public ::testing::Test {
protected:
    CompositionAssetPtr Read(const std::wstring& text) {
        return CompositionAsset::CreateFromXml(text, nullptr, effects, cache);
    }
    void Deserialize(CompositionAsset& composition, const std::wstring& text) {
        composition.Deserialize(text, nullptr, effects, cache);
    }
    std::wstring Write(const CompositionAsset& composition) const { return composition.Serialize(cache); }

    // The text of a new 300-frame composition with one child element replaced (or removed when
    // replacement is empty), or with extra appended.
    std::wstring Edited(const char* child, const std::string& replacement,
                        const std::string& extra = "") const {
        // Each call starts from a newly created composition, so two results carry different IDs
        // and can't be compared as whole texts. With a null child nothing is replaced, and
        // Edited(nullptr, "") gives the unchanged text.
        QDomDocument doc;
        QDomElement root =
            Root(doc, Write(*CompositionAsset::Create(L"c", AudioVideoSettings::Preset_PAL, 300)));
        if (child) {
            QDomElement old = root.firstChildElement(QString::fromLatin1(child));
            if (!replacement.empty()) {
                QDomDocument part;
                xml::ParseDocument(part, QString::fromStdString(replacement));
                // The new element goes in before the old one is removed, so it takes over the old
                // position. It was parsed in a document of its own, and importNode makes a copy
                // that belongs to doc.
                root.insertBefore(doc.importNode(part.documentElement(), true), old);
            }
            root.removeChild(old);
        }
        if (!extra.empty()) {
            QDomDocument part;
            xml::ParseDocument(part, QString::fromStdString(extra));
            root.appendChild(doc.importNode(part.documentElement(), true));
        }
        return xml::ToWString(xml::DocumentText(doc));
    }

    std::wstring WithRenderSettings(const std::string& children, const std::string& version = "0") const {
        return Edited("RenderSettings",
                      "<RenderSettings Version=\"" + version + "\">" + children + "</RenderSettings>");
    }

    NoEffects effects;
    ProjectTextureImageCache cache;
};

// Serves two purposes: it is the valid input that the reader tests vary, and the expected output
// for newly created render settings. A changed default has to be changed here too.
const std::string kDefaultRenderChildren =
    "<FogEnabled>0</FogEnabled><FogNearDistance>900</FogNearDistance><FogFarDistance>2000</FogFarDistance>"
    "<FogDensity>1</FogDensity><FogColor R=\"0\" G=\"0\" B=\"0\" A=\"1\"/><FogFalloff>0</FogFalloff>"
    "<MotionBlurEnabled>1</MotionBlurEnabled><ShutterAngle>180</ShutterAngle><ShutterPhase>-90</"
    "ShutterPhase>";

// Replaces the first match only. The searched text must occur in the defaults: otherwise find
// gives npos and replace throws std::out_of_range. It needn't be a whole element, so
// "<FogFalloff>0" to "<FogFalloff>7" changes just the value and leaves the closing tag.
std::string RenderChildrenWith(const std::string& from, const std::string& to) {
    std::string children = kDefaultRenderChildren;
    children.replace(children.find(from), from.size(), to);
    return children;
}

} // namespace

TEST_F(CompositionAssetTest, CreateStartsFromThePresetAndTheTimelineDefaults) {
    const CompositionAssetPtr c = CompositionAsset::Create(L"Shot", AudioVideoSettings::Preset_PAL, 250);
    EXPECT_FALSE(c->ID().IsNull());
    EXPECT_NE(CompositionAsset::Create(L"Shot", AudioVideoSettings::Preset_PAL, 250)->ID(), c->ID());
    EXPECT_EQ(c->Name(), L"Shot");
    EXPECT_EQ(c->Type(), AssetType::CompositionAsset);
    EXPECT_TRUE(c->HasAudio());
    EXPECT_TRUE(c->HasVideo());
    EXPECT_FALSE(c->IsOffline());
    EXPECT_EQ(c->Settings().FrameCount(), 250);
    EXPECT_EQ(c->Width(), 720);
    EXPECT_EQ(c->Height(), 576);
    EXPECT_EQ(c->InPoint(), 0);
    // The out point starts at the frame count given to Create, here 250, and not at the last frame
    // index 249.
    EXPECT_EQ(c->OutPoint(), 250);
    EXPECT_EQ(c->CurrentTimeIndicator(), 0);
    EXPECT_EQ(c->TimelineZoom(), 0.0);
    EXPECT_EQ(c->SplitterPosition(), 440);
    EXPECT_EQ(c->TimelineTimeFormat(), 1000);
    EXPECT_EQ(c->TimelineSnapMode(), 1000);
    EXPECT_TRUE(c->Layers().IsEmpty());
    EXPECT_TRUE(c->Instances().IsEmpty());
    EXPECT_TRUE(c->ParentFolderID().IsNull());
    EXPECT_FALSE(c->RenderSettings().FogEnabled());

    // Width and height follow the settings on every call.
    c->Settings().SetWidth(1920);
    EXPECT_EQ(c->Width(), 1920);
}

TEST_F(CompositionAssetTest, SettersStoreValuesUncheckedExceptANegativeInPoint) {
    const CompositionAssetPtr c = CompositionAsset::Create(L"c", AudioVideoSettings::Preset_None, 300);
    const KtID id = c->ID();
    // A negative in point becomes 0, but there is no upper bound: 400 is kept although the
    // composition has 300 frames. The out point isn't bounded on either side.
    c->SetInPoint(-5);
    EXPECT_EQ(c->InPoint(), 0);
    c->SetInPoint(400);
    EXPECT_EQ(c->InPoint(), 400);
    c->SetOutPoint(-5);
    EXPECT_EQ(c->OutPoint(), -5);
    c->SetCurrentTimeIndicator(10000);
    EXPECT_EQ(c->CurrentTimeIndicator(), 10000);
    c->SetTimelineTimeFormat(static_cast<TimeFormat>(7));
    EXPECT_EQ(c->TimelineTimeFormat(), 7);
    const auto instance = std::make_shared<FakeInstance>(AbstractAssetInstance::VisualObjectInstance);
    c->AddInstance(instance);
    c->SetName(L"renamed");
    EXPECT_EQ(c->Name(), L"renamed");
    EXPECT_EQ(c->ID(), id);
    EXPECT_EQ(c->Instances().Count(), 1u);
}

TEST_F(CompositionAssetTest, WritesEveryChildInOrderWithTheTextForms) {
    const CompositionAssetPtr c = CompositionAsset::Create(L"c", AudioVideoSettings::Preset_PAL, 300);
    const auto clip = std::make_shared<FakeInstance>(AbstractAssetInstance::VisualObjectInstance);
    c->AddInstance(clip);
    const std::wstring text = Write(*c);
    // Searching backwards from position 0 can match at the very start only, so this is a test for
    // a prefix.
    EXPECT_EQ(text.rfind(L"<CompositionAsset", 0), 0u) << "no XML declaration";
    EXPECT_NE(text.find(L"\n <ID>"), std::wstring::npos) << "one space per level";

    QDomDocument doc;
    const QDomElement root = Root(doc, text);
    EXPECT_EQ(root.attribute("Version"), "0");
    EXPECT_EQ(ChildTags(root),
              (std::vector<std::string>{"ID", "Name", "ParentFolderID", "CTI", "InPoint", "OutPoint",
                                        "TimelineZoom", "SplitterPosition", "TimelineTimeFormat",
                                        "TimelineSnapMode", "AudioVideoSettings", "RenderSettings", "Layers",
                                        "Instances", "ViewerState"}));
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"ID", c->ID().ToStdString()},
        {"ParentFolderID", kNullID},
        {"CTI", "0"},
        {"InPoint", "0"},
        {"OutPoint", "300"},
        {"TimelineZoom", "0"},
        {"SplitterPosition", "440"},
        {"TimelineTimeFormat", "1000"},
        {"TimelineSnapMode", "1000"},
    };
    for (const auto& [name, value] : texts)
        EXPECT_EQ(ChildText(root, name), value) << name;
    EXPECT_FALSE(root.firstChildElement("Layers").hasChildNodes());
    // The instance is written with its ID although the reader ignores this element, so the text
    // alone can't restore it.
    EXPECT_EQ(root.firstChildElement("Instances").firstChildElement("Instance").attribute("ID").toStdString(),
              clip->ID().ToStdString());
}

TEST_F(CompositionAssetTest, RoundTripKeepsEverySavedField) {
    const CompositionAssetPtr c =
        CompositionAsset::Create(L"Shot <1> & \"2\"", AudioVideoSettings::Preset_NTSC, 90);
    c->SetParentFolderID(KtID::Generate());
    c->SetCurrentTimeIndicator(7);
    c->SetInPoint(12);
    c->SetOutPoint(80);
    // Neither 0.1 nor the 1/3 in the fog colour has an exact binary form. The checks below compare
    // with plain equality, so the text must carry enough digits to give back the identical value.
    c->SetTimelineZoom(0.1);
    c->SetSplitterPosition(512);
    c->SetTimelineTimeFormat(TimeFormat_Frames);
    c->SetTimelineSnapMode(SnapMode_Off);
    // The custom ratio is set together with PAR_Custom, and the check below expects
    // PixelAspectRatioValue to answer with that 1.25.
    c->Settings().SetPixelAspectRatio(PAR_Custom);
    c->Settings().SetCustomPixelAspectRatio(1.25);
    c->RenderSettings().SetFogEnabled(true);
    c->RenderSettings().SetFogColor({1.0f / 3.0f, 0.5f, 0.25f, 0.75f});
    // An angle of 720 and a phase of 400 go beyond a full turn and must come back as they are,
    // neither clamped nor wrapped.
    c->RenderSettings().SetShutterAngle(720.0f);
    c->RenderSettings().SetShutterPhase(400.0f);
    c->RenderSettings().SetFogNearDistance(0.1f);
    c->RenderSettings().SetFogFalloff(CompositionRenderSettings::ExponentialSquared);
    c->ViewerPanelState().SetLayout(PanelRenderState::LayoutFour);
    c->LayerPanelState().SetLayout(PanelRenderState::LayoutTwo);
    c->AddInstance(std::make_shared<FakeInstance>(AbstractAssetInstance::AudioObjectInstance));

    const CompositionAssetPtr r = Read(Write(*c));
    EXPECT_EQ(r->ID(), c->ID());
    EXPECT_EQ(r->Name(), c->Name());
    EXPECT_EQ(r->ParentFolderID(), c->ParentFolderID());
    EXPECT_EQ(r->CurrentTimeIndicator(), 7);
    EXPECT_EQ(r->InPoint(), 12);
    EXPECT_EQ(r->OutPoint(), 80);
    EXPECT_EQ(r->TimelineZoom(), 0.1);
    EXPECT_EQ(r->SplitterPosition(), 512);
    EXPECT_EQ(r->TimelineTimeFormat(), TimeFormat_Frames);
    EXPECT_EQ(r->TimelineSnapMode(), SnapMode_Off);
    EXPECT_TRUE(r->Settings() == c->Settings());
    EXPECT_EQ(r->Settings().PixelAspectRatioValue(), 1.25);
    const CompositionRenderSettings& rs = r->RenderSettings();
    EXPECT_TRUE(rs.FogEnabled());
    EXPECT_EQ(rs.FogColor(), c->RenderSettings().FogColor());
    EXPECT_EQ(rs.ShutterAngle(), 720.0f);
    EXPECT_EQ(rs.ShutterPhase(), 400.0f);
    EXPECT_EQ(rs.FogNearDistance(), 0.1f);
    EXPECT_EQ(rs.FogFalloff(), CompositionRenderSettings::ExponentialSquared);
    EXPECT_EQ(r->ViewerPanelState().Layout(), PanelRenderState::LayoutFour);
    // Never saved, never read.
    EXPECT_TRUE(r->Instances().IsEmpty());
    // Compared with a newly created panel state, as the layout set above isn't part of the text.
    // The viewer panel's layout is.
    EXPECT_EQ(r->LayerPanelState().Layout(), PanelRenderState::Create().Layout());
    EXPECT_TRUE(r->Layers().IsEmpty());
}

TEST_F(CompositionAssetTest, ReadingTakesValuesAsWrittenAndKeepsWhatTheFragmentLeavesOut) {
    // A new composition read without settings: preset 0 with no frames.
    const CompositionAssetPtr bare = Read(Edited("AudioVideoSettings", ""));
    EXPECT_EQ(bare->Width(), 0);
    EXPECT_EQ(bare->Height(), 0);
    EXPECT_EQ(bare->Settings().FrameRate(), 30.0);
    EXPECT_EQ(bare->Settings().FrameCount(), 0);
    EXPECT_EQ(bare->Settings().AudioSampleRate(), 48000);

    // An existing one keeps its settings and render settings when the fragment has none.
    const CompositionAssetPtr c = CompositionAsset::Create(L"c", AudioVideoSettings::Preset_HD720_25, 10);
    const auto kept = std::make_shared<FakeInstance>(AbstractAssetInstance::AssetLayerInstance);
    c->AddInstance(kept);
    // The fragment describes a 300-frame PAL composition without its settings. The width therefore
    // stays 1280 from the HD preset, while the out point, an element of its own, goes from 10 to
    // 300.
    Deserialize(*c, Edited("AudioVideoSettings", ""));
    EXPECT_EQ(c->Width(), 1280);
    EXPECT_EQ(c->OutPoint(), 300);
    // Set only now, because the fragment before this one contained render settings and would have
    // put the angle back to 180.
    c->RenderSettings().SetShutterAngle(90.0f);
    Deserialize(*c, Edited("RenderSettings", ""));
    EXPECT_EQ(c->RenderSettings().ShutterAngle(), 90.0f);
    // Instances in the input change nothing; the composition's own list stays.
    Deserialize(*c, Edited("Instances", "<Instances><Instance ID=\"x\" Type=\"9\"/></Instances>"));
    ASSERT_EQ(c->Instances().Count(), 1u);
    EXPECT_EQ(c->Instances()[0].lock(), kept);

    // Numbers that can't be parsed read as 0 without an error, here for an integer and below for
    // the zoom. Flags behave differently and throw.
    EXPECT_EQ(Read(Edited("CTI", "<CTI>abc</CTI>"))->CurrentTimeIndicator(), 0);
    // The reader doesn't apply the rule of SetInPoint, which would turn -5 into 0. Code that uses
    // an in point must expect negative values from a file.
    EXPECT_EQ(Read(Edited("InPoint", "<InPoint>-5</InPoint>"))->InPoint(), -5);
    EXPECT_EQ(Read(Edited("TimelineZoom", "<TimelineZoom>zoom</TimelineZoom>"))->TimelineZoom(), 0.0);
    EXPECT_EQ(
        Read(Edited("TimelineSnapMode", "<TimelineSnapMode>1001</TimelineSnapMode>"))->TimelineSnapMode(),
        SnapMode_Off);
    // Children are found by name wherever they stand; the root tag in any letter case.
    std::wstring lower = Edited("CTI", "", "<CTI>7</CTI>");
    // 17 is the length of the opening tag without its attributes, 19 that of the full closing tag.
    // Both have to change, since XML names are case-sensitive and a mismatched pair wouldn't
    // parse. The first find and the last rfind hit the root element.
    lower.replace(lower.find(L"<CompositionAsset"), 17, L"<compositionasset");
    lower.replace(lower.rfind(L"</CompositionAsset>"), 19, L"</compositionasset>");
    EXPECT_EQ(Read(lower)->CurrentTimeIndicator(), 7);
}

TEST_F(CompositionAssetTest, ReadingErrors) {
    const std::string version = InvalidProjectVersionException().what();
    struct Case {
        const char* name;
        std::wstring text;
        std::string message;
    };
    std::wstring noVersion = Edited(nullptr, "");
    // The 12 characters are the attribute with its leading space. The first match belongs to the
    // root, because nested elements with a Version of their own, such as RenderSettings, come
    // later in the text.
    noVersion.replace(noVersion.find(L" Version=\"0\""), 12, L"");
    std::wstring newer = Edited(nullptr, "");
    newer.replace(newer.find(L" Version=\"0\""), 12, L" Version=\"1\"");
    // CTI is 1 here, not the default 0, so the check at the end shows that the fragment was really
    // read and not just tolerated.
    std::wstring letters = Edited("CTI", "<CTI>1</CTI>");
    letters.replace(letters.find(L" Version=\"0\""), 12, L" Version=\"v\"");
    // An unclosed element is reported with the same message as a wrong root tag, so callers can't
    // tell the two apart. An empty ParentFolderID is refused as an identifier; having no parent is
    // written as the null ID. The last two rows show that nested settings check their own version
    // and pass the same exception out.
    const std::vector<Case> cases = {
        {"no snap mode", Edited("TimelineSnapMode", ""), "Missing element\nTimelineSnapMode"},
        {"no name", Edited("Name", ""), "Missing element\nName"},
        {"newer", newer, version},
        {"no version", noVersion, "CompositionAsset is missing attribute Version\n"},
        {"wrong tag", L"<Composition Version=\"0\"/>", "Wrong tag name\nCompositionAsset"},
        {"not XML", L"<CompositionAsset Version=\"0\"><ID>", "Wrong tag name\nCompositionAsset"},
        {"bad ID", Edited("ID", "<ID>1234</ID>"), "Cannot construct KtID from string"},
        {"bad folder", Edited("ParentFolderID", "<ParentFolderID/>"), "Cannot construct KtID from string"},
        {"newer settings", Edited("AudioVideoSettings", "<AudioVideoSettings Version=\"9\"/>"), version},
        {"newer render settings", WithRenderSettings(kDefaultRenderChildren, "1"), version},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownMessage([&] { Read(c.text); }), c.message) << c.name;
    EXPECT_EQ(Read(letters)->CurrentTimeIndicator(), 1) << "a version made of letters reads as 0";
}

TEST_F(CompositionAssetTest, ARefusedFragmentLeavesTheCompositionAsItWas) {
    const CompositionAssetPtr c = CompositionAsset::Create(L"keep", AudioVideoSettings::Preset_PAL, 50);
    // The position 9, the density 3 and the name differ from the 0, 1 and c in the fragments, so a
    // partly applied read would change the text compared below.
    c->SetCurrentTimeIndicator(9);
    c->RenderSettings().SetFogDensity(3.0f);
    const std::wstring before = Write(*c);
    // Everything up to the render settings reads; the render settings then fail.
    EXPECT_THROW(Deserialize(*c, WithRenderSettings(RenderChildrenWith("<FogEnabled>0</FogEnabled>",
                                                                       "<FogEnabled>true</FogEnabled>"))),
                 boost::bad_lexical_cast);
    // A second failure at another point, a missing element instead of an unreadable flag, is
    // checked against the same earlier text.
    EXPECT_THROW(Deserialize(*c, Edited("TimelineSnapMode", "")), XmlParseException);
    EXPECT_EQ(Write(*c), before);
    EXPECT_EQ(c->Name(), L"keep");
}

TEST_F(CompositionAssetTest, CloneAndCopyGiveAFreshIdentityAndNoInstances) {
    const CompositionAssetPtr c = CompositionAsset::Create(L"Shot", AudioVideoSettings::Preset_PAL, 50);
    c->SetParentFolderID(KtID::Generate());
    c->SetInPoint(3);
    c->SetTimelineZoom(2.5);
    c->RenderSettings().SetFogEnabled(true);
    c->ViewerPanelState().SetLayout(PanelRenderState::LayoutThree);
    const auto instance = std::make_shared<FakeInstance>(AbstractAssetInstance::AssetLayerInstance);
    c->AddInstance(instance);

    const AssetPtr cloned = c->Clone();
    // Clone answers with the general asset pointer, so the cast also proves that the copy has the
    // composition's type. The assertion stops the test on null, as the lines after it dereference
    // the result.
    const CompositionAssetPtr copy = std::dynamic_pointer_cast<CompositionAsset>(cloned);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->ID(), c->ID());
    EXPECT_TRUE(copy->Instances().IsEmpty());
    EXPECT_EQ(copy->Name(), L"Shot");
    EXPECT_EQ(copy->ParentFolderID(), c->ParentFolderID());
    EXPECT_EQ(copy->InPoint(), 3);
    EXPECT_EQ(copy->TimelineZoom(), 2.5);
    EXPECT_TRUE(copy->Settings() == c->Settings());
    EXPECT_TRUE(copy->RenderSettings().FogEnabled());
    EXPECT_EQ(copy->ViewerPanelState().Layout(), PanelRenderState::LayoutThree);
    // The copy's settings are its own.
    copy->RenderSettings().SetFogEnabled(false);
    copy->Settings().SetWidth(1);
    EXPECT_TRUE(c->RenderSettings().FogEnabled());
    EXPECT_EQ(c->Width(), 720);
    EXPECT_EQ(c->Instances().Count(), 1u);

    const CompositionAssetPtr viaCopy = CompositionAsset::Copy(c);
    EXPECT_NE(viaCopy->ID(), c->ID());
    // Clone and Copy each hand out an ID of their own, so two copies of one source are distinct
    // from each other as well.
    EXPECT_NE(viaCopy->ID(), copy->ID());
    EXPECT_EQ(viaCopy->Name(), L"Shot");
}

TEST_F(CompositionAssetTest, RenderSettingsDefaultsAndTheirTextForms) {
    const CompositionRenderSettings defaults;
    EXPECT_FALSE(defaults.FogEnabled());
    EXPECT_EQ(defaults.FogNearDistance(), 900.0f);
    EXPECT_EQ(defaults.FogFarDistance(), 2000.0f);
    EXPECT_EQ(defaults.FogDensity(), 1.0f);
    EXPECT_EQ(defaults.FogColor(), (kcore::KtColorRGBA_32f{0, 0, 0, 1}));
    EXPECT_EQ(defaults.FogFalloff(), CompositionRenderSettings::Linear);
    EXPECT_TRUE(defaults.MotionBlurEnabled());
    EXPECT_EQ(defaults.ShutterAngle(), 180.0f);
    EXPECT_EQ(defaults.ShutterPhase(), -90.0f);

    QDomDocument doc;
    const QDomElement written =
        Root(doc, Write(*CompositionAsset::Create(L"c", AudioVideoSettings::Preset_None, 1)))
            .firstChildElement("RenderSettings");
    EXPECT_EQ(written.attribute("Version"), "0");
    QDomDocument expected;
    // The wrapper element R is there because an XML document needs a single root, while the
    // constant is a row of siblings.
    xml::ParseDocument(expected, QString::fromStdString("<R>" + kDefaultRenderChildren + "</R>"));
    EXPECT_EQ(ChildTags(written), ChildTags(expected.documentElement()));
    for (QDomElement e = expected.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        const QDomElement w = written.firstChildElement(e.tagName());
        EXPECT_EQ(w.text(), e.text()) << e.tagName().toStdString();
        // Elements without these attributes give an empty string on both sides and compare equal.
        // The loop thus has an effect for FogColor and also catches an attribute that turns up
        // where none is expected.
        for (const char* a : {"R", "G", "B", "A"})
            EXPECT_EQ(w.attribute(a), e.attribute(a)) << e.tagName().toStdString() << a;
    }
}

TEST_F(CompositionAssetTest, RenderSettingsReader) {
    // The deduced return type is a value, so the lambda hands back a copy of the render settings.
    // That matters because the composition made by Read is a temporary and is gone once the lambda
    // returns.
    const auto read = [&](const std::string& children, const std::string& tag = "RenderSettings") {
        return Read(Edited("RenderSettings", "<" + tag + " Version=\"0\">" + children + "</" + tag + ">"))
            ->RenderSettings();
    };
    EXPECT_EQ(read(kDefaultRenderChildren).ShutterPhase(), -90.0f);
    EXPECT_EQ(read(RenderChildrenWith("<FogFalloff>0", "<FogFalloff>2")).FogFalloff(), 2);
    // An unknown falloff falls back to 0, which is Linear, instead of being stored as 7. Text that
    // is no number ends at the same value.
    EXPECT_EQ(read(RenderChildrenWith("<FogFalloff>0", "<FogFalloff>7")).FogFalloff(), 0);
    EXPECT_EQ(read(RenderChildrenWith("<FogFalloff>0", "<FogFalloff>abc")).FogFalloff(), 0);
    EXPECT_EQ(read(RenderChildrenWith("<FogDensity>1", "<FogDensity>dense")).FogDensity(), 0.0f);
    EXPECT_TRUE(read(RenderChildrenWith("<FogEnabled>0", "<FogEnabled>1")).FogEnabled());
    // The own tag in any case; other children and the second of two same-named ones are ignored.
    EXPECT_EQ(read(kDefaultRenderChildren + "<ShutterAngle>1</ShutterAngle><Extra/>", "renderSETTINGS")
                  .ShutterAngle(),
              180.0f);

    const auto message = [&](const std::string& children) { return ThrownMessage([&] { read(children); }); };
    EXPECT_EQ(message(RenderChildrenWith("<ShutterPhase>-90</ShutterPhase>", "")),
              "Missing element\nShutterPhase");
    // Child names must match in letter case, unlike the element's own tag. The searched text
    // starts after the opening bracket and ends before the closing one, so both tags of the pair
    // are changed and the XML stays well-formed.
    EXPECT_EQ(message(RenderChildrenWith("ShutterPhase>-90</ShutterPhase", "shutterphase>-90</shutterphase")),
              "Missing element\nShutterPhase");
    EXPECT_EQ(message(RenderChildrenWith(" A=\"1\"", "")), "FogColor is missing attribute A\n");
    EXPECT_THROW(read(RenderChildrenWith("<FogEnabled>0", "<FogEnabled>true")), boost::bad_lexical_cast);
    // A single leading space is enough to be refused, so flags must be written as bare digits.
    EXPECT_THROW(read(RenderChildrenWith("<MotionBlurEnabled>1", "<MotionBlurEnabled> 1")),
                 boost::bad_lexical_cast);
}

TEST_F(CompositionAssetTest, RenderSettingsAssignmentCopiesEveryFieldAndStaysIndependent) {
    CompositionRenderSettings source;
    // All values set here differ from the defaults, and the numbers 1 to 5 differ from each other,
    // so a field that was left out or swapped in the assignment can't go unnoticed.
    source.SetFogEnabled(true);
    source.SetFogNearDistance(1);
    source.SetFogFarDistance(2);
    source.SetFogDensity(3);
    source.SetFogColor({0.1f, 0.2f, 0.3f, 0.4f});
    source.SetFogFalloff(CompositionRenderSettings::Exponential);
    source.SetMotionBlurEnabled(false);
    source.SetShutterAngle(4);
    source.SetShutterPhase(5);
    CompositionRenderSettings target;
    target = source;
    // The source changes after the assignment and before the checks, so a target that shared data
    // with it would show 99 instead of 3.
    source.SetFogDensity(99);
    source.SetFogColor({});
    EXPECT_TRUE(target.FogEnabled());
    EXPECT_EQ(target.FogNearDistance(), 1.0f);
    EXPECT_EQ(target.FogFarDistance(), 2.0f);
    EXPECT_EQ(target.FogDensity(), 3.0f);
    EXPECT_EQ(target.FogColor(), (kcore::KtColorRGBA_32f{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(target.FogFalloff(), CompositionRenderSettings::Exponential);
    EXPECT_FALSE(target.MotionBlurEnabled());
    EXPECT_EQ(target.ShutterAngle(), 4.0f);
    EXPECT_EQ(target.ShutterPhase(), 5.0f);
    // The copy constructor gets the same treatment: the original changes afterwards and the copy
    // must keep 5.
    const CompositionRenderSettings copied(target);
    target.SetShutterPhase(0);
    EXPECT_EQ(copied.ShutterPhase(), 5.0f);
}

TEST_F(CompositionAssetTest, ProjectKeepsCompositionsAndTheirFoldersInOrder) {
    ProjectPtr project = Project::Create(nullptr);
    const CompositionAssetPtr a = CompositionAsset::Create(L"A", AudioVideoSettings::Preset_PAL, 10);
    const CompositionAssetPtr b = CompositionAsset::Create(L"B", AudioVideoSettings::Preset_NTSC, 20);
    const BinFolderPtr folder = BinFolder::Create(L"Comps");
    b->SetParentFolderID(folder->ID());
    folder->AddAsset(b);
    // The assets are set as b, a, the reverse of their creation, so the order found after reading
    // must come from the saved list.
    project->Assets().SetAssets({b, a});
    project->Assets().Bin().AddFolder(folder);
    project->Assets().Bin().AddAsset(a);

    // The bin can be resolved only against assets that exist already. The checks below compare
    // pointers, so the bin and its folder must refer to the very objects in the asset list and not
    // to equal ones.
    const ProjectPtr read = Project::CreateFromXml(project->Serialize(), L"", nullptr, effects);
    const AssetPtrList& assets = read->Assets().All();
    ASSERT_EQ(assets.Count(), 2u);
    EXPECT_EQ(assets[0]->ID(), b->ID());
    EXPECT_EQ(assets[1]->ID(), a->ID());
    EXPECT_EQ(assets[0]->ParentFolderID(), folder->ID());
    EXPECT_EQ(read->Assets().GetByID(a->ID()), assets[1]);
    EXPECT_EQ(read->Assets().GetByType(AssetType::CompositionAsset).Count(), 2u);
    const BinFolder& bin = read->Assets().Bin();
    ASSERT_EQ(bin.Assets().Count(), 1u);
    EXPECT_EQ(bin.Assets()[0].lock(), assets[1]);
    ASSERT_EQ(bin.Folders().Count(), 1u);
    EXPECT_EQ(bin.Folders()[0]->Assets()[0].lock(), assets[0]);
    // Comparing the complete text also covers fields that aren't checked one by one, and shows
    // that writing what was read gives the same result again.
    EXPECT_EQ(read->Serialize(), project->Serialize());
}
