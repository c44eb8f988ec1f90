/*
 * Follows an effect instance through its life against a fake plug-in that records the calls it
 * gets: creation, writing to XML and reading back, copying, outliving the plug-in, and pointing at
 * layers. The usual pattern is to make an instance, empty the recorded calls, act, and compare the
 * kinds, bytes or versions recorded since. Tests of bad or older files write a good instance,
 * change its text with EditXml and read the result, so each differs from a valid element in a
 * known place. Since instances of one test share a plug-in, the moment an instance is destroyed
 * decides where its shutdown lands in the record.
 */
#include <project/testing/EffectTestSupport.h>

#include <project/EffectInstance.h>
#include <project/EffectsHelper.h>
#include <project/Exceptions.h>
#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <boost/variant/get.hpp>

using namespace oxel::project;
using testsupport::FakePlugin;
using testsupport::PluginCall;
using Names = std::vector<std::string>;

namespace {

// Gathers the three Glow parameters into one map so that a single comparison shows every state.
// PropertyUIState throws on unknown keys, so this works only for instances that have all three.
std::map<std::string, bool> Visibility(const EffectInstance& instance) {
    std::map<std::string, bool> states;
    for (const char* key : {"radius", "src", "mode"})
        states[key] = instance.PropertyUIState(key).visible;
    return states;
}

// The get throws boost::bad_get when the parameter holds something other than an identifier, so a
// wrong type fails the test instead of reading as null.
KtID Picked(const EffectInstance& instance, const char* key = "src") {
    return boost::get<KtID>(instance.Properties().StaticValue(key));
}

// GoogleTest builds a new fixture object for each test, so recorded calls, hooks and saved bytes
// never carry over from one test to another.
class EffectInstanceTest : public ::testing::Test {
protected:
    // Instances do not keep the plug-in alive. Resetting this pointer therefore unloads it, which
    // the tests of outliving instances rely on.
    std::shared_ptr<FakePlugin> glow = MakeGlow();
};

TEST_F(EffectInstanceTest, ANewInstanceStartsFromItsPlugin) {
    EffectInstancePtr instance = EffectInstance::Create(glow);
    EXPECT_EQ(instance->Type(), AbstractPluginInstance::InstanceEffect);
    EXPECT_TRUE(instance->Enabled());
    EXPECT_EQ(instance->Name(), L"Glow");
    EXPECT_TRUE(instance->ParentID().IsNull());
    EXPECT_TRUE(instance->ParentTimelineID().IsNull());
    EXPECT_FALSE(instance->ID().IsNull());
    EXPECT_EQ(instance->PluginID(), glow->ID());
    EXPECT_EQ(instance->Plugin(), glow);
    EXPECT_EQ(boost::get<float>(instance->Properties().StaticValue("radius")), 5.0f);
    // Both accessors return the same object, so a change made through one is seen through the
    // other.
    EXPECT_EQ(&instance->Animation(), &instance->Properties());
    EXPECT_EQ(Visibility(*instance),
              (std::map<std::string, bool>{{"radius", true}, {"src", false}, {"mode", true}}));
    EXPECT_EQ(instance->LayerPickerProperties(), Names{"src"});
    // Creation only sets the instance up; the restored notification is kept for instances read
    // from XML.
    EXPECT_EQ(glow->CallNames(), Names{"SetupInstance"});
    EXPECT_NE(instance->InstanceData(), nullptr); // what the module left in SetupInstance
    EXPECT_EQ(instance->HostInstanceData(), nullptr);

    // The instance's parameters are its own: the plug-in's template does not change.
    instance->Properties().SetStaticValue("radius", 7.0f);
    EXPECT_EQ(boost::get<float>(glow->Properties().StaticValue("radius")), 5.0f);

    // Kept as a key for filtering the recorded calls. The object is destroyed on the next line, so
    // the pointer must not be dereferenced after that.
    const AbstractPluginInstance* raw = instance.get();
    instance.reset();
    EXPECT_EQ(glow->CallNames(raw), (Names{"SetupInstance", "ShutdownInstance"}));
    EXPECT_THROW(EffectInstance::Create(nullptr), std::invalid_argument);
}

TEST_F(EffectInstanceTest, UIStateIsKeptPerParameterAndUnknownKeysThrow) {
    EffectInstancePtr instance = EffectInstance::Create(glow);
    instance->SetPropertyUIState("src", AbstractPluginInstance::UIState{true});
    EXPECT_TRUE(instance->PropertyUIState("src").visible);
    // A null key has to be caught before it is used as a string; it is reported with the same
    // message as an empty or unknown one.
    for (const char* key : {"missing", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(ThrownMessage([&] { instance->PropertyUIState(key); }),
                  "Property not found in UI state hashmap");
        EXPECT_EQ(ThrownMessage([&] { instance->SetPropertyUIState(key, {}); }),
                  "Property not found in UI state hashmap");
    }
    // The rejected calls left the known states alone: only "src" differs from the plug-in's
    // defaults.
    EXPECT_EQ(Visibility(*instance),
              (std::map<std::string, bool>{{"radius", true}, {"src", true}, {"mode", true}}));

    // The instance passes the change on to its plug-in together with the key and its own pointer,
    // so one plug-in can serve many instances.
    instance->NotifyPropertyChanged("radius");
    ASSERT_EQ(glow->calls.back().kind, PluginCall::NotifyPropertyChanged);
    EXPECT_EQ(glow->calls.back().key, "radius");
    EXPECT_EQ(glow->calls.back().instance, instance.get());
}

TEST_F(EffectInstanceTest, WrittenInstancesReadBackWhole) {
    EffectInstancePtr source = EffectInstance::Create(glow);
    // Three different identifiers, so that a layer, composition or picked value written into the
    // wrong element would show up on reading.
    const KtID layer = KtID::Generate(), composition = KtID::Generate(), picked = KtID::Generate();
    source->SetParent(layer, composition);
    source->SetName(L"Glow \u00e9t\u00e9");
    source->SetEnabled(false);
    source->Properties().SetStaticValue("radius", 9.5f);
    source->Properties().SetStaticValue("src", picked);
    source->Properties().AddKeyFrame("radius", KeyFrame(40, 12.0f));
    // Both states are the opposite of Glow's defaults, so a reader that ignored the stored UI
    // state could not pass by accident.
    source->SetPropertyUIState("src", {true});
    source->SetPropertyUIState("mode", {false});
    const std::wstring xml = source->Serialize();

    // The element as the file holds it.
    QDomDocument document;
    xml::ParseDocument(document, xml::ToQString(xml));
    const QDomElement element = document.documentElement();
    EXPECT_EQ(element.tagName(), "Instance");
    EXPECT_EQ(element.attribute("Version"), "2");
    // Joining the tag names into one string checks the set of children and their order at once: an
    // added, dropped or moved element fails the comparison.
    QStringList children;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        children << child.tagName();
    EXPECT_EQ(children.join(','),
              "ID,Name,PluginID,PluginName,PluginVersion,ParentID,ParentTimelineID,Enabled,"
              "PropertyManager,UIState,InstanceBytes");
    EXPECT_EQ(element.firstChildElement("PluginName").text(), "Glow");
    // The version is stored as four attributes, here 1, 0, 1 and 9, which joined give "1019".
    const QDomElement version = element.firstChildElement("PluginVersion");
    EXPECT_EQ(version.attribute("Ma") + version.attribute("Mi") + version.attribute("Re") +
                  version.attribute("Bu"),
              "1019");
    EXPECT_EQ(element.firstChildElement("Enabled").text(), "0");
    // This is the Base64 text of the bytes 1, 2, 3, which the module gets back when the element is
    // read below.
    EXPECT_EQ(element.firstChildElement("InstanceBytes").attribute("Base64"), "AQID");

    // The indexes into the calls below count from the read, so the calls made while creating and
    // writing the source have to go first.
    glow->calls.clear();
    EffectInstancePtr read = EffectInstance::CreateFromXml(glow, xml, {});
    EXPECT_EQ(read->ID(), source->ID());
    EXPECT_EQ(read->Name(), L"Glow \u00e9t\u00e9");
    EXPECT_EQ(read->ParentID(), layer);
    EXPECT_EQ(read->ParentTimelineID(), composition);
    EXPECT_FALSE(read->Enabled());
    EXPECT_EQ(boost::get<float>(read->Properties().StaticValue("radius")), 9.5f);
    EXPECT_EQ(read->Properties().KeyFrames("radius").Count(), 1u);
    EXPECT_EQ(Picked(*read), picked);
    EXPECT_EQ(Visibility(*read), Visibility(*source));

    // The order matters to a module: it is set up first, then gets its saved bytes, and hears that
    // it was restored only when both are done.
    EXPECT_EQ(glow->CallNames(read.get()),
              (Names{"SetupInstance", "DeserializeInstanceData", "NotifyInstanceRestored"}));
    EXPECT_EQ(glow->calls[1].bytes, (std::vector<unsigned char>{1, 2, 3}));
    // The module is told the version stored in the file. Here it equals the loaded one; the test
    // of older plug-in versions shows the two apart.
    const AbstractPlugin::VersionInfo restored = glow->calls[2].version;
    EXPECT_EQ(EffectsHelper::ComparePluginVersions(restored, glow->Version()), 0);
}

TEST_F(EffectInstanceTest, ModulesThatSaveNothingWriteNoBytesAndGetNoBytesBack) {
    glow->savedBytes.reset();
    // The temporary instance dies at the end of this statement, so its shutdown is recorded before
    // the list is cleared and does not mix with the calls of the read.
    const std::wstring xml = EffectInstance::Create(glow)->Serialize();
    EXPECT_EQ(xml.find(L"InstanceBytes"), std::wstring::npos);
    glow->calls.clear();
    EffectInstancePtr read = EffectInstance::CreateFromXml(glow, xml, {});
    EXPECT_EQ(glow->CallNames(), (Names{"SetupInstance", "NotifyInstanceRestored"}));

    // Present but empty bytes still reach the module, with length 0.
    const std::wstring empty = EditXml(xml, [](QDomElement& e) {
        QDomElement bytes = e.ownerDocument().createElement("InstanceBytes");
        bytes.setAttribute("Base64", "");
        e.appendChild(bytes);
    });
    glow->calls.clear();
    read = EffectInstance::CreateFromXml(glow, empty, {});
    // Assigning to read destroyed the previous instance, which adds a shutdown at the end of the
    // record. Filtering by the new pointer leaves that call out, and index 1 is still the new
    // instance's bytes.
    EXPECT_EQ(glow->CallNames(read.get()),
              (Names{"SetupInstance", "DeserializeInstanceData", "NotifyInstanceRestored"}));
    EXPECT_TRUE(glow->calls[1].bytes.empty());
}

TEST_F(EffectInstanceTest, OlderElementsAndOlderPluginVersionsRead) {
    EffectInstancePtr source = EffectInstance::Create(glow);
    // Hidden is not the default for "radius", so a result of true below means that the stored UI
    // state was not used.
    source->SetPropertyUIState("radius", {false});
    const std::wstring saved = source->Serialize();
    // Reads the text and returns the version the module was told, with the visibility of "radius".
    // The instance is still alive while the last call is examined, so that call is the restored
    // notification and not a shutdown.
    auto restoredVersion = [&](const std::wstring& xml) {
        glow->calls.clear();
        EffectInstancePtr read = EffectInstance::CreateFromXml(glow, xml, {});
        EXPECT_EQ(glow->calls.back().kind, PluginCall::NotifyInstanceRestored);
        const AbstractPlugin::VersionInfo v = glow->calls.back().version;
        return std::make_pair(std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                                  std::to_string(v.revision) + "." + std::to_string(v.build),
                              read->PropertyUIState("radius").visible);
    };

    // Version 0 keeps neither plug-in version nor UI state; version 1 has no UI state.
    const std::wstring version0 = EditXml(saved, [](QDomElement& e) {
        e.setAttribute("Version", "0");
        RemoveChild(e, "PluginVersion");
        RemoveChild(e, "UIState");
    });
    EXPECT_EQ(restoredVersion(version0), std::make_pair(std::string("0.0.0.0"), true));
    // Only the attribute changes and the UIState element stays in place, yet the result is
    // visible: the version number decides what is read, not the presence of the element.
    const std::wstring version1 = EditXml(saved, [](QDomElement& e) { e.setAttribute("Version", "1"); });
    EXPECT_EQ(restoredVersion(version1), std::make_pair(std::string("1.0.1.9"), true));
    EXPECT_EQ(restoredVersion(saved), std::make_pair(std::string("1.0.1.9"), false));

    const std::wstring older =
        EditXml(saved, [](QDomElement& e) { e.firstChildElement("PluginVersion").setAttribute("Bu", "8"); });
    EXPECT_EQ(restoredVersion(older).first, "1.0.1.8");
}

// Every case spoils one thing in a good element. The plug-in is set up even when the text is not
// XML at all, so each failure has to shut the half-read instance down again.
TEST_F(EffectInstanceTest, FailedReadsLeaveNothingAndBalanceTheModule) {
    EffectInstancePtr source = EffectInstance::Create(glow);
    const std::wstring saved = source->Serialize();
    const auto edited = [&](const std::function<void(QDomElement&)>& edit) { return EditXml(saved, edit); };
    // Text that does not parse has no message of its own and is reported as a wrong tag name, like
    // the second case.
    const struct {
        const char* what;
        std::wstring xml;
        std::string message;
    } cases[] = {
        {"not XML", L"<Instance", "Wrong tag name\nInstance"},
        {"wrong tag", edited([](QDomElement& e) { e.setTagName("Effect"); }), "Wrong tag name\nInstance"},
        {"no version", edited([](QDomElement& e) { e.removeAttribute("Version"); }),
         "Instance is missing attribute Version\n"},
        {"newer element", edited([](QDomElement& e) { e.setAttribute("Version", "3"); }),
         "The project file was saved by a newer version of the application than this one."},
        {"no name", edited([](QDomElement& e) { RemoveChild(e, "Name"); }), "Missing element\nName"},
        {"no timeline", edited([](QDomElement& e) { RemoveChild(e, "ParentTimelineID"); }),
         "Missing element\nParentTimelineID"},
        {"bad identifier", edited([](QDomElement& e) { SetChildText(e, "ParentID", "not-an-id"); }),
         "Cannot construct KtID from string"},
        {"other plug-in", edited([](QDomElement& e) {
             // A newly generated identifier cannot match the loaded plug-in, so the read stops
             // even though the rest of the element is valid.
             SetChildText(e, "PluginID", QString::fromStdString(KtID::Generate().ToStdString()));
         }),
         "Supplied plugin does not match deserialized PluginID"},
        {"newer plug-in",
         edited([](QDomElement& e) { e.firstChildElement("PluginVersion").setAttribute("Re", "2"); }),
         "The project file was saved with a newer version of the Glow plugin than what is currently loaded."},
        {"version part missing",
         edited([](QDomElement& e) { e.firstChildElement("PluginVersion").removeAttribute("Bu"); }),
         "PluginVersion is missing attribute Bu\n"},
        {"version 1 without plug-in version", edited([](QDomElement& e) {
             // The plug-in version is required from element version 1 on; the same removal is
             // accepted in version 0.
             e.setAttribute("Version", "1");
             RemoveChild(e, "PluginVersion");
         }),
         "Missing element\nPluginVersion"},
    };
    for (const auto& c : cases) {
        glow->calls.clear();
        EXPECT_EQ(ThrownMessage([&] { EffectInstance::CreateFromXml(glow, c.xml, {}); }), c.message)
            << c.what;
        // One setup and one shutdown per failed read mean that the module is left with no
        // instance, and the next check that it never heard of a restore.
        EXPECT_EQ(glow->CountOf(PluginCall::SetupInstance), 1) << c.what;
        EXPECT_EQ(glow->CountOf(PluginCall::ShutdownInstance), 1) << c.what;
        EXPECT_EQ(glow->CountOf(PluginCall::NotifyInstanceRestored), 0) << c.what;
    }
    // The types callers catch.
    EXPECT_THROW(EffectInstance::CreateFromXml(glow, cases[3].xml, {}), InvalidProjectVersionException);
    EXPECT_THROW(EffectInstance::CreateFromXml(glow, cases[8].xml, {}), InvalidPluginVersionException);
    EXPECT_THROW(EffectInstance::CreateFromXml(glow, cases[1].xml, {}), XmlParseException);
    // Stands outside the table because the text of this exception belongs to Boost. The flag is
    // stored as 0 or 1, and "yes" converts to neither.
    const std::wstring notBool = edited([](QDomElement& e) { SetChildText(e, "Enabled", "yes"); });
    EXPECT_THROW(EffectInstance::CreateFromXml(glow, notBool, {}), boost::bad_lexical_cast);
}

TEST_F(EffectInstanceTest, StoredParametersCarryOverIntoTheLoadedPluginsParameters) {
    // A file written by an older Glow: "radius" static 9 with two keys, an "old" parameter the
    // loaded plug-in no longer declares, and no "mode".
    PropertyManager older;
    older.CreateProperty("radius", 9.0f, PropertyManager::Animatable);
    older.AddKeyFrame("radius", KeyFrame(0, 1.0f));
    older.AddKeyFrame("radius", KeyFrame(500, 3.0f));
    older.CreateProperty("old", 4, PropertyManager::StaticSwitch);
    const std::wstring saved = EffectInstance::Create(glow)->Serialize();
    const std::wstring xml = EditXml(saved, [&](QDomElement& e) {
        QDomDocument document = e.ownerDocument();
        RemoveChild(e, "PropertyManager");
        // Serialize appends the new element at the end, so it is moved in front of UIState to keep
        // the children in the order a written file has.
        const QDomElement anchor = e.firstChildElement("UIState");
        older.Serialize(&document, &e);
        e.insertBefore(e.lastChildElement("PropertyManager"), anchor);
    });
    EffectInstancePtr read = EffectInstance::CreateFromXml(glow, xml, {});
    const PropertyManager& p = read->Properties();
    // Parameters are matched by key: "radius" takes the stored value and both keys, "old" is
    // dropped, and "mode", which the file lacks, keeps the plug-in's 2.
    EXPECT_EQ(boost::get<float>(p.StaticValue("radius")), 9.0f);
    EXPECT_EQ(p.KeyFrames("radius").Count(), 2u);
    EXPECT_FALSE(p.HasProperty("old"));
    EXPECT_EQ(boost::get<int>(p.StaticValue("mode")), 2);

    // A missing PropertyManager is not an error, unlike a missing Name; the parameters just stay
    // at the plug-in's defaults.
    const std::wstring none = EditXml(saved, [](QDomElement& e) { RemoveChild(e, "PropertyManager"); });
    read = EffectInstance::CreateFromXml(glow, none, {});
    EXPECT_TRUE(read->Properties().IsDefault("radius"));
    EXPECT_TRUE(read->Properties().IsDefault("mode"));
}

TEST_F(EffectInstanceTest, CopiesAreIndependentAndTakeTheModulesState) {
    EffectInstancePtr source = EffectInstance::Create(glow);
    source->SetParent(KtID::Generate(), KtID::Generate());
    source->SetName(L"Soft glow");
    source->SetEnabled(false);
    // Any non-null pointer serves here. The copy must start with null, because host data belongs
    // to the one instance it was set on.
    source->SetHostInstanceData(this);
    source->SetPropertyUIState("mode", {false});
    glow->calls.clear();

    EffectInstancePtr copy = EffectInstance::Copy(source);
    ASSERT_TRUE(copy);
    // A copy is a new effect that sits nowhere yet: it gets its own identifier and null parents,
    // and the caller has to place it with SetParent.
    EXPECT_NE(copy->ID(), source->ID());
    EXPECT_TRUE(copy->ParentID().IsNull());
    EXPECT_TRUE(copy->ParentTimelineID().IsNull());
    EXPECT_EQ(copy->Name(), L"Soft glow");
    EXPECT_FALSE(copy->Enabled());
    EXPECT_EQ(copy->HostInstanceData(), nullptr);
    EXPECT_NE(copy->InstanceData(), source->InstanceData());
    EXPECT_FALSE(copy->PropertyUIState("mode").visible);
    // Changed after the copy was made, so a UI state shared between the two would show on the next
    // line.
    source->SetPropertyUIState("radius", {false});
    EXPECT_TRUE(copy->PropertyUIState("radius").visible);

    copy->Properties().AddKeyFrame("radius", KeyFrame(100, 1.0f));
    EXPECT_EQ(source->Properties().KeyFrames("radius").Count(), 0u);

    // The copy is set up with its own identity and parameters, then gets the source's saved bytes.
    EXPECT_EQ(glow->CallNames(copy.get()), (Names{"SetupInstance", "DeserializeInstanceData"}));
    // The source's module is asked for its current bytes at the time of the copy, so the copy
    // reflects the module's state and not the last written file.
    EXPECT_EQ(glow->CallNames(source.get()), Names{"SerializeInstanceData"});
    EXPECT_EQ(glow->calls.back().bytes, (std::vector<unsigned char>{1, 2, 3}));
    // A copy is not a restore from a file, so the module gets the bytes without the notification
    // that carries a stored version.
    EXPECT_EQ(glow->CountOf(PluginCall::NotifyInstanceRestored), 0);
}

// A copy made as data alone keeps the identity, parents, values and the bytes the source holds,
// and is never set up; a copy of it set up for rendering gets those bytes without the module being
// asked anything about the data copy. Neither copy writes its source.
TEST_F(EffectInstanceTest, KeptCopiesAsDataAloneCallNoModuleAndSetUpCopiesTakeTheirBytes) {
    // The bytes are edited to differ from the 1, 2, 3 that a new Glow instance writes, so the
    // checks can tell carried bytes from a new instance's.
    const std::wstring saved = EditXml(EffectInstance::Create(glow)->Serialize(), [](QDomElement& e) {
        e.firstChildElement("InstanceBytes").setAttribute("Base64", "CQgH"); // 9, 8, 7
    });
    EffectInstancePtr source = EffectInstance::CreateFromXml(glow, saved, {});
    source->SetParent(KtID::Generate(), KtID::Generate());
    source->Properties().SetStaticValue("radius", 6.0f);
    // Taken before the calls are cleared, because writing a set-up instance asks its module for
    // bytes and would spoil the empty record expected below.
    const std::wstring before = source->Serialize();
    glow->calls.clear();

    EffectInstancePtr data = EffectInstance::Keep(*source, EffectCopy::DataOnly);
    // Copying the copy shows that data alone holds everything needed: the second one never sees
    // the original source.
    const EffectInstancePtr again = EffectInstance::Keep(*data, EffectCopy::DataOnly);
    for (const EffectInstancePtr& copy : {data, again}) {
        EXPECT_FALSE(copy->IsSetUp());
        EXPECT_EQ(copy->InstanceData(), nullptr);
        EXPECT_EQ(copy->ID(), source->ID());
        EXPECT_EQ(copy->ParentID(), source->ParentID());
        EXPECT_EQ(copy->ParentTimelineID(), source->ParentTimelineID());
        EXPECT_EQ(copy->Serialize(), before) << "the bytes read, written without the module";
    }
    // Two copies and two writes went by without a single call, so such copies can be made and
    // saved without involving the module.
    EXPECT_EQ(glow->CallNames(), Names{});

    // Keep holds on to the identifier, where Copy makes a new one. The record shows no request for
    // bytes, since the data copy already holds them.
    const EffectInstancePtr rendering = EffectInstance::Keep(*again, EffectCopy::SetUp);
    ASSERT_TRUE(rendering);
    EXPECT_TRUE(rendering->IsSetUp());
    EXPECT_EQ(rendering->ID(), source->ID());
    EXPECT_EQ(glow->CallNames(), (Names{"SetupInstance", "DeserializeInstanceData"}));
    EXPECT_EQ(glow->calls.back().bytes, (std::vector<unsigned char>{9, 8, 7}));
    EXPECT_EQ(boost::get<float>(EffectInstance::Copy(again)->Properties().StaticValue("radius")), 6.0f);

    const AbstractPluginInstance* raw = data.get();
    // Counted after the temporary made by Copy above is gone, so its calls are already included
    // and only the data copy's destruction could raise the number.
    const std::size_t heard = glow->calls.size();
    data.reset();
    EXPECT_EQ(glow->calls.size(), heard) << "a data copy is never shut down";
    EXPECT_EQ(glow->CallNames(raw), Names{});
    EXPECT_EQ(source->Serialize(), before);
}

TEST_F(EffectInstanceTest, ACopyIsSetUpWithItsOwnIdentityAndParameters) {
    EffectInstancePtr source = EffectInstance::Create(glow);
    KtID seenAtSetup;
    // The hook runs inside SetupInstance, so it sees the instance as a module would. It is
    // installed after the source was created and therefore fires for the copy alone.
    glow->onSetup = [&](AbstractPluginInstance* instance) {
        seenAtSetup = instance->ID();
        instance->Properties().SetStaticValue("radius", 42.0f);
    };
    EffectInstancePtr copy = EffectInstance::Copy(source);
    EXPECT_EQ(seenAtSetup, copy->ID());
    EXPECT_NE(seenAtSetup, source->ID());
    // What the module writes during setup survives. The source's values must be in place before
    // the setup; laid over it afterwards, they would turn 42 back into 5.
    EXPECT_EQ(boost::get<float>(copy->Properties().StaticValue("radius")), 42.0f);
    EXPECT_EQ(boost::get<float>(source->Properties().StaticValue("radius")), 5.0f);
}

TEST_F(EffectInstanceTest, AnInstanceOutlivingItsPluginCanStillBeWrittenAndReadBack) {
    EffectInstancePtr instance = EffectInstance::Create(glow);
    instance->SetPropertyUIState("src", {true});
    const KtID pluginId = glow->ID();
    // Besides giving the text to compare with, this call makes the instance remember the module's
    // bytes, which it can no longer ask for after the reset.
    const std::wstring whileLoaded = instance->Serialize();
    glow.reset();

    EXPECT_EQ(instance->Plugin(), nullptr);
    EXPECT_EQ(instance->PluginID(), pluginId);
    // Without a plug-in there is nothing to set a copy up with, so Copy returns null and callers
    // have to check for it. The calls below fall back to empty, false or no effect instead of
    // throwing.
    EXPECT_EQ(EffectInstance::Copy(instance), nullptr);
    EXPECT_TRUE(instance->LayerPickerProperties().empty());
    EXPECT_FALSE(instance->IsLayerReferenced(KtID()));
    instance->NotifyPropertyChanged("radius");

    // The plug-in's name, version and the module's last bytes are remembered, so the file reads
    // back once the plug-in is loaded again.
    const std::wstring unloaded = instance->Serialize();
    EXPECT_EQ(unloaded, whileLoaded);
    auto reloaded = MakeGlow();
    // Reading rejects a plug-in whose identifier differs from the stored one, so the reloaded
    // plug-in has to take over the old one.
    reloaded->id = pluginId;
    // With nothing saved by the new module, the bytes 1, 2, 3 it receives can only come from the
    // file.
    reloaded->savedBytes.reset();
    EffectInstancePtr read = EffectInstance::CreateFromXml(reloaded, unloaded, {});
    EXPECT_EQ(read->ID(), instance->ID());
    EXPECT_TRUE(read->PropertyUIState("src").visible);
    EXPECT_EQ(reloaded->calls[1].bytes, (std::vector<unsigned char>{1, 2, 3}));
}

TEST_F(EffectInstanceTest, AnUnloadedPluginsInstanceWritesOnlyTheBytesItsModuleSavedLast) {
    EffectInstancePtr instance = EffectInstance::Create(glow);
    instance->Serialize();    // the module saves 1, 2, 3
    glow->savedBytes.reset(); // and then nothing
    // Each write replaces the remembered bytes, even with nothing. Otherwise the first 1, 2, 3
    // would come back in the file once the plug-in is gone.
    EXPECT_EQ(instance->Serialize().find(L"InstanceBytes"), std::wstring::npos);
    // Made while the module saves nothing, so the copy must not inherit the older bytes from its
    // source either.
    EffectInstancePtr copy = EffectInstance::Copy(instance);
    glow.reset();
    EXPECT_EQ(instance->Serialize().find(L"InstanceBytes"), std::wstring::npos);
    EXPECT_EQ(copy->Serialize().find(L"InstanceBytes"), std::wstring::npos);
}

TEST_F(EffectInstanceTest, BytesFromAModuleAreCheckedAndNeverThrow) {
    EffectInstancePtr instance = EffectInstance::Create(glow);
    QDomDocument document;
    QDomElement parent = document.createElement("Instance");
    // Qt's DOM classes are handles to shared nodes, so a child added through node also appears
    // under parent.
    QDomNode node = parent;
    unsigned char bytes[] = {9};
    // A negative length, null bytes with a positive length, and a missing document and node are
    // each ignored without an exception and without leaving an empty element.
    instance->SerializeInstanceDataBytes(bytes, -1, &document, &node);
    instance->SerializeInstanceDataBytes(nullptr, 4, &document, &node);
    instance->SerializeInstanceDataBytes(bytes, 1, nullptr, nullptr);
    EXPECT_FALSE(parent.hasChildNodes());
    instance->SerializeInstanceDataBytes(bytes, 1, &document, &node);
    EXPECT_EQ(parent.firstChildElement("InstanceBytes").attribute("Base64"), "CQ==");
}

// Layer pickers at several depths: root -> [A -> [a, B -> [b]], c], all static identifiers.
std::shared_ptr<FakePlugin> MakeCompositor() {
    auto plugin = std::make_shared<FakePlugin>();
    // The builder writes into the plug-in's own parameters and UI tree. Each BeginGroup needs its
    // EndGroup: the two in a row close B and then A, which puts "c" at the root.
    testsupport::TestTreeBuilder tree(plugin->Properties(), plugin->ui);
    tree.BeginGroup(L"A");
    tree.DefineLayer(L"a", "a", 0);
    // A parameter that is no layer picker, placed between pickers, to show that searching and
    // clearing pass it by.
    tree.DefineFloat(L"Mix", nullptr, "mix", 1, 0.0f, 1.0f, 0.5f, 2);
    tree.BeginGroup(L"B");
    tree.DefineLayer(L"b", "b", 0);
    tree.EndGroup();
    tree.EndGroup();
    tree.DefineLayer(L"c", "c", 0);
    return plugin;
}

TEST_F(EffectInstanceTest, LayerReferencesAreFoundClearedAndRenamedWhole) {
    auto compositor = MakeCompositor();
    EffectInstancePtr instance = EffectInstance::Create(compositor);
    // The pickers are listed depth first in the order they were defined, whatever their group, and
    // "mix" is left out.
    EXPECT_EQ(instance->LayerPickerProperties(), (Names{"a", "b", "c"}));
    const KtID l1 = KtID::Generate(), l2 = KtID::Generate(), l3 = KtID::Generate();
    instance->Properties().SetStaticValue("a", l1);
    instance->Properties().SetStaticValue("b", l2);
    instance->Properties().SetStaticValue("c", l1);
    EXPECT_TRUE(instance->IsLayerReferenced(l2));
    EXPECT_FALSE(instance->IsLayerReferenced(l3));

    // Every picker holding the old identifier follows the change, here "a" and "c", while "b"
    // keeps l2 because the map does not name it.
    instance->ChangeLayerReferences({{l1.ToStdString(), l3.ToStdString()}});
    EXPECT_EQ(Picked(*instance, "a"), l3);
    EXPECT_EQ(Picked(*instance, "b"), l2);
    EXPECT_EQ(Picked(*instance, "c"), l3);
    EXPECT_TRUE(instance->IsLayerReferenced(l3));
    EXPECT_FALSE(instance->IsLayerReferenced(l1));

    // A bad new identifier changes nothing, not even the pickers before it.
    EXPECT_EQ(ThrownMessage([&] {
                  instance->ChangeLayerReferences(
                      {{l3.ToStdString(), l1.ToStdString()}, {l2.ToStdString(), "bad"}});
              }),
              "Cannot construct KtID from string");
    EXPECT_EQ(Picked(*instance, "a"), l3);
    EXPECT_EQ(Picked(*instance, "b"), l2);

    // The map lists the layers that exist, by key. Only l2 is in it, so "a" and "c", which hold
    // l3, are reset to the null identifier.
    instance->ClearInvalidLayerReferences({{l2.ToStdString(), false}});
    EXPECT_TRUE(Picked(*instance, "a").IsNull());
    EXPECT_EQ(Picked(*instance, "b"), l2); // the map's values are not read
    EXPECT_TRUE(Picked(*instance, "c").IsNull());
    EXPECT_EQ(boost::get<float>(instance->Properties().StaticValue("mix")), 0.5f);

    // A picker that holds no identifier is a bad-get, and leaves the others as they were.
    instance->Properties().SetStaticValue("b", 3);
    EXPECT_THROW(instance->IsLayerReferenced(l2), boost::bad_get);
    instance->Properties().SetStaticValue("a", l1);
    // The throw on the number in "b" leaves "a" on l1, although the empty map does not list that
    // layer and "a" comes first in picker order.
    EXPECT_THROW(instance->ClearInvalidLayerReferences({}), boost::bad_get);
    EXPECT_EQ(Picked(*instance, "a"), l1);
}

TEST_F(EffectInstanceTest, ReadingIntoAPlaceClearsReferencesToLayersThatAreNotThere) {
    EffectInstancePtr source = EffectInstance::Create(glow);
    const KtID l1 = KtID::Generate(), l2 = KtID::Generate();
    source->Properties().SetStaticValue("src", l2);
    const std::wstring xml = source->Serialize();
    // Only l1 exists at the destination, so the stored reference to l2 is cleared while reading.
    EXPECT_TRUE(Picked(*EffectInstance::CreateFromXml(glow, xml, {{l1.ToStdString(), true}})).IsNull());
    // An empty map turns the clearing off rather than meaning that no layer exists: the reference
    // to l2 is kept as stored.
    EXPECT_EQ(Picked(*EffectInstance::CreateFromXml(glow, xml, {})), l2);
    EXPECT_EQ(Picked(*EffectInstance::CreateFromXml(glow, xml, {{l2.ToStdString(), true}})), l2);
}

} // namespace
