/*
 * Checks how a Transition is created, copied, saved to XML and read back, and what it asks of its
 * plug-in on the way. The plug-in is a fake that logs each call with its instance, bytes and
 * version, so the tests compare that log as well as the transition's own values. Tests clear the
 * log before the step they look at, since earlier creations and saves share it. Dropping the
 * fixture's pointer stands for unloading the plug-in, which works because a transition does not
 * keep its plug-in alive.
 */
#include <project/testing/SequenceTestSupport.h>

#include <project/EffectsHelper.h>

#include <boost/variant/get.hpp>

#include <stdexcept>

using namespace sequencetest;

namespace {

// GoogleTest builds a new fixture for each test, so changes to the plug-in, its log or its name do
// not reach the next one.
class Transitions : public ::testing::Test {
protected:
    std::shared_ptr<FakeVideoTransitionPlugin> dissolve = MakeDissolve();

    // With no instance given, the calls for all instances are listed in order, which the copy test
    // uses to see source and copy side by side.
    std::vector<std::string> Calls(const AbstractPluginInstance* instance = nullptr) const {
        return dissolve->CallNames(instance);
    }
    // The transition's fragment after edit has changed its element.
    std::wstring EditedFragment(const Transition& transition, const std::function<void(QDomElement&)>& edit) {
        // The edit is made on the saved text, so the transition itself stays as it was and can
        // serve the next case.
        return EditXml(transition.Serialize(), edit);
    }
};

// Searches from the newest call backward and over all instances. The result is null if there was
// no such call, and it points into the log, so it must not be used after the log is cleared or has
// grown.
const PluginCall* LastCall(const FakeVideoTransitionPlugin& plugin, PluginCall::Kind kind) {
    for (auto call = plugin.calls.rbegin(); call != plugin.calls.rend(); ++call)
        if (call->kind == kind)
            return &*call;
    return nullptr;
}

} // namespace

TEST_F(Transitions, ANewTransitionIsSetUpOnceAndShutDownOnce) {
    TransitionPtr transition = Transition::Create(dissolve);
    // Kept as a key for looking up calls in the log. After the reset below it points to a
    // destroyed object and must not be dereferenced.
    const Transition* raw = transition.get();
    EXPECT_EQ(transition->Type(), AbstractPluginInstance::InstanceTransition);
    EXPECT_EQ(transition->PluginID(), dissolve->ID());
    EXPECT_EQ(transition->Plugin(), dissolve);
    EXPECT_TRUE(transition->FromObject().IsNull());
    EXPECT_TRUE(transition->ToObject().IsNull());
    EXPECT_EQ(transition->Length(), 0);
    EXPECT_EQ(transition->RelativeStartFrame(), 0);
    EXPECT_EQ(transition->HostInstanceData(), nullptr);
    EXPECT_NE(transition->InstanceData(), nullptr); // the module's, handed over at set-up
    EXPECT_EQ(Values(transition->Properties()), Values(dissolve->Properties()));
    // The values are equal but the object is a different one: each transition has its own
    // parameters, so editing them cannot change the plug-in's defaults.
    EXPECT_NE(&transition->Properties(), &dissolve->Properties());
    EXPECT_EQ(&transition->Animation(), &transition->Properties());
    EXPECT_EQ(Calls(raw), (std::vector<std::string>{"SetupInstance"}));

    // The temporary is set up and shut down within this statement. Its calls are logged under its
    // own address, so they do not appear in Calls(raw).
    EXPECT_NE(Transition::Create(dissolve)->ID(), transition->ID());
    transition.reset();
    EXPECT_EQ(Calls(raw), (std::vector<std::string>{"SetupInstance", "ShutdownInstance"}));
    EXPECT_THROW(Transition::Create(nullptr), std::invalid_argument);
}

TEST_F(Transitions, ParametersKeepTheirUIStateAndReportChanges) {
    const TransitionPtr transition = Transition::Create(dissolve);
    EXPECT_TRUE(transition->PropertyUIState("softness").visible);
    EXPECT_FALSE(transition->PropertyUIState("edge").visible);
    transition->SetPropertyUIState("edge", {true});
    EXPECT_TRUE(transition->PropertyUIState("edge").visible);
    // The cast gives both list elements the same type; with a bare nullptr the type of the list
    // could not be deduced. A null key must be refused with the same message as an unknown one.
    for (const char* key : {"nope", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(ThrownMessage([&] { transition->PropertyUIState(key); }),
                  "Property not found in UI state hashmap");
        EXPECT_EQ(ThrownMessage([&] { transition->SetPropertyUIState(key, {false}); }),
                  "Property not found in UI state hashmap");
    }

    transition->NotifyPropertyChanged("softness");
    EXPECT_EQ(LastCall(*dissolve, PluginCall::NotifyPropertyChanged)->key, "softness");
    EXPECT_EQ(LastCall(*dissolve, PluginCall::NotifyPropertyChanged)->instance, transition.get());

    int host = 0;
    // Any address will do, as the test compares the pointer and does not read through it.
    transition->SetHostInstanceData(&host);
    EXPECT_EQ(transition->HostInstanceData(), &host);
    transition->SetFromObject(KtID::Generate());
    transition->ClearFromObject();
    EXPECT_TRUE(transition->FromObject().IsNull());
    const KtID to = KtID::Generate();
    transition->SetToObject(to);
    EXPECT_EQ(transition->ToObject(), to);
    transition->ClearToObject();
    EXPECT_TRUE(transition->ToObject().IsNull());
}

TEST_F(Transitions, ACopyHasItsOwnIdentityParametersAndModuleState) {
    const TransitionPtr source = Transition::Create(dissolve);
    source->SetFromObject(KtID::Generate());
    source->SetToObject(KtID::Generate());
    source->SetLength(10);
    source->SetRelativeStartFrame(-5);
    source->Properties().SetStaticValue("softness", 0.75f);
    source->SetPropertyUIState("softness", {false});
    int host = 0;
    source->SetHostInstanceData(&host);

    KtID idAtSetup;
    // Notes the ID at the moment of set-up. The check further down shows that the copy still
    // carries the source's ID then and gets its own only afterwards, so a module must not keep the
    // ID it sees during set-up.
    dissolve->onSetup = [&](AbstractPluginInstance* instance) { idAtSetup = instance->ID(); };
    dissolve->calls.clear();
    const TransitionPtr copy = Transition::Copy(source);
    ASSERT_NE(copy, nullptr);
    // The module sets the copy up first, then hands the source's state over to it.
    ASSERT_EQ(dissolve->calls.size(), 3u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetupInstance", "SerializeInstanceData",
                                                 "DeserializeInstanceData"}));
    EXPECT_EQ(dissolve->calls[0].instance, copy.get());
    EXPECT_EQ(dissolve->calls[1].instance, source.get());
    EXPECT_EQ(dissolve->calls[2].instance, copy.get());
    // The bytes that the module saved for the source are handed to the copy unchanged.
    EXPECT_EQ(dissolve->calls[2].bytes, (std::vector<unsigned char>{7, 8, 9}));
    EXPECT_EQ(idAtSetup, source->ID());

    EXPECT_NE(copy->ID(), source->ID());
    // The copy belongs to no objects and has no host data yet, while length, relative start,
    // parameters and UI state are carried over.
    EXPECT_TRUE(copy->FromObject().IsNull());
    EXPECT_TRUE(copy->ToObject().IsNull());
    EXPECT_EQ(copy->Length(), 10);
    EXPECT_EQ(copy->RelativeStartFrame(), -5);
    EXPECT_EQ(copy->HostInstanceData(), nullptr);
    EXPECT_NE(copy->InstanceData(), source->InstanceData());
    EXPECT_FALSE(copy->PropertyUIState("softness").visible);

    // Equal but separate parameters: editing the copy leaves the source as it was.
    EXPECT_EQ(Values(copy->Properties()), Values(source->Properties()));
    copy->Properties().SetStaticValue("softness", 0.1f);
    EXPECT_EQ(boost::get<float>(source->Properties().StaticValue("softness")), 0.75f);
    copy->SetPropertyUIState("edge", {true});
    EXPECT_FALSE(source->PropertyUIState("edge").visible);
}

TEST_F(Transitions, NothingIsCalledOnceThePluginIsGone) {
    TransitionPtr transition = Transition::Create(dissolve);
    std::weak_ptr<FakeVideoTransitionPlugin> unloaded = dissolve;
    dissolve.reset();
    // Expires even though the transition still exists, which proves that the transition holds no
    // owning reference. Without this the checks below would run against a plug-in that is still
    // loaded.
    ASSERT_TRUE(unloaded.expired());
    EXPECT_EQ(transition->Plugin(), nullptr);
    // A copy needs the module to set it up, so without one the result is null and no exception is
    // thrown. A null source gives the same answer.
    EXPECT_EQ(Transition::Copy(transition), nullptr);
    EXPECT_EQ(Transition::Copy(nullptr), nullptr);
    EXPECT_NO_THROW(transition->NotifyPropertyChanged("softness"));
    EXPECT_NO_THROW(transition.reset());
}

TEST_F(Transitions, AFragmentReadsBackWithEverything) {
    const TransitionPtr source = Transition::Create(dissolve);
    source->SetFromObject(KtID::Generate());
    source->SetToObject(KtID::Generate());
    source->SetLength(12);
    source->SetRelativeStartFrame(-6);
    source->Properties().SetStaticValue("softness", 0.5f);
    source->Properties().AddKeyFrame("softness", KeyFrame(400, 0.9f));
    source->SetPropertyUIState("softness", {false});
    source->SetPropertyUIState("edge", {true});

    const std::wstring text = source->Serialize();
    // rfind with position 0 can match only at the very start, which makes it a test for the
    // prefix.
    EXPECT_EQ(text.rfind(L"<Transition Version=\"2\">", 0), 0u) << xml::ToQString(text).toStdString();
    QDomDocument doc;
    const QDomElement root = Root(doc, text);
    EXPECT_EQ(ChildTags(root),
              (std::vector<std::string>{"ID", "PluginID", "PluginName", "PluginVersion", "FromObjectID",
                                        "ToObjectID", "Length", "RelativeStart", "PropertyManager", "UIState",
                                        "InstanceBytes"}));
    EXPECT_EQ(root.firstChildElement("PluginName").text(), "Dissolve");
    const QDomElement version = root.firstChildElement("PluginVersion");
    EXPECT_EQ(version.attribute("Ma") + version.attribute("Mi") + version.attribute("Re") +
                  version.attribute("Bu"),
              "2105");
    EXPECT_FALSE(version.hasChildNodes());
    EXPECT_EQ(root.firstChildElement("InstanceBytes").attribute("Base64"), "BwgJ");
    EXPECT_EQ(root.firstChildElement("RelativeStart").text(), "-6");

    // Removes the calls made while creating and saving the source, so that indexes 1 and 2 below
    // belong to the reading.
    dissolve->calls.clear();
    const TransitionPtr read = Transition::CreateFromXml(dissolve, text);
    // Reading restores the saved ID, unlike Copy, which gives a new one.
    EXPECT_EQ(read->ID(), source->ID());
    EXPECT_EQ(read->FromObject(), source->FromObject());
    EXPECT_EQ(read->ToObject(), source->ToObject());
    EXPECT_EQ(read->Length(), 12);
    EXPECT_EQ(read->RelativeStartFrame(), -6);
    EXPECT_EQ(Values(read->Properties()), Values(source->Properties()));
    EXPECT_EQ(read->Properties().KeyFrames("softness").Count(), 1u);
    EXPECT_FALSE(read->PropertyUIState("softness").visible);
    EXPECT_TRUE(read->PropertyUIState("edge").visible);
    // The module gets its bytes only once the instance is set up, and hears of the restore last,
    // together with the version that was saved.
    EXPECT_EQ(Calls(read.get()), (std::vector<std::string>{"SetupInstance", "DeserializeInstanceData",
                                                           "NotifyInstanceRestored"}));
    EXPECT_EQ(dissolve->calls[1].bytes, (std::vector<unsigned char>{7, 8, 9}));
    const AbstractPlugin::VersionInfo restored = dissolve->calls[2].version;
    EXPECT_EQ(std::vector<unsigned>({restored.major, restored.minor, restored.revision, restored.build}),
              (std::vector<unsigned>{2, 1, 0, 5}));
}

// Each case damages one part of a valid fragment and expects the exact message. The element
// version goes up to 2, so 3 is too new, and build 6 is newer than the loaded 2.1.0.5. Removing
// the root leaves a document without any element, which is reported as a wrong tag.
TEST_F(Transitions, ReadingRefusesWhatItCannotTakeAndKeepsNothing) {
    const TransitionPtr source = Transition::Create(dissolve);
    // A second plug-in with the same name but another ID, which shows that the match goes by ID.
    const auto other = MakeDissolve();
    struct Case {
        const char* label;
        std::function<void(QDomElement&)> edit;
        std::string message;
    } cases[] = {
        {"newer element", [](QDomElement& e) { e.setAttribute("Version", "3"); },
         "The project file was saved by a newer version of the application than this one."},
        {"no version", [](QDomElement& e) { e.removeAttribute("Version"); },
         "Transition is missing attribute Version\n"},
        {"wrong tag", [](QDomElement& e) { e.setTagName("Transitions"); }, "Wrong tag name\nTransition"},
        {"another plug-in's",
         [&](QDomElement& e) {
             SetChildText(e, "PluginID", QString::fromStdString(other->ID().ToStdString()));
         },
         "Supplied plugin does not match deserialized PluginID"},
        {"bad identifier", [](QDomElement& e) { SetChildText(e, "FromObjectID", "not an id"); },
         "Cannot construct KtID from string"},
        {"no length", [](QDomElement& e) { RemoveChild(e, "Length"); }, "Missing element\nLength"},
        {"no relative start", [](QDomElement& e) { RemoveChild(e, "RelativeStart"); },
         "Missing element\nRelativeStart"},
        {"no plug-in version", [](QDomElement& e) { RemoveChild(e, "PluginVersion"); },
         "Missing element\nPluginVersion"},
        {"plug-in version without build",
         [](QDomElement& e) { e.firstChildElement("PluginVersion").removeAttribute("Bu"); },
         "PluginVersion is missing attribute Bu\n"},
        {"newer build of the plug-in",
         [](QDomElement& e) { e.firstChildElement("PluginVersion").setAttribute("Bu", "6"); },
         "The project file was saved with a newer version of the Dissolve plugin than what is currently "
         "loaded."},
        {"not XML", [](QDomElement& e) { e.ownerDocument().removeChild(e); }, "Wrong tag name\nTransition"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        // The source's own set-up must not count, as exactly one is expected for each attempt.
        dissolve->calls.clear();
        const std::wstring text = EditedFragment(*source, test.edit);
        EXPECT_EQ(ThrownMessage([&] { Transition::CreateFromXml(dissolve, text); }), test.message);
        // The transition under construction was set up and is shut down again.
        EXPECT_EQ(dissolve->CountOf(PluginCall::SetupInstance), 1);
        EXPECT_EQ(dissolve->CountOf(PluginCall::ShutdownInstance), 1);
        EXPECT_EQ(dissolve->CountOf(PluginCall::NotifyInstanceRestored), 0);
    }
}

TEST_F(Transitions, ReadingAcceptsOlderAndLooserElements) {
    const TransitionPtr source = Transition::Create(dissolve);
    // These values differ from the defaults: edge starts hidden and softness is 0.25. A part that
    // is ignored on reading can therefore be told from one that was read.
    source->SetLength(8);
    source->SetPropertyUIState("edge", {true});
    source->Properties().SetStaticValue("softness", 0.5f);
    struct Case {
        const char* label;
        std::function<void(QDomElement&)> edit;
        std::function<void(const Transition&)> check;
    } cases[] = {
        {"version 0 without plug-in version and UI state",
         [](QDomElement& e) {
             // Both elements may be missing in version 0, whereas the current version refuses a
             // fragment without a plug-in version.
             e.setAttribute("Version", "0");
             RemoveChild(e, "PluginVersion");
             RemoveChild(e, "UIState");
         },
         [&](const Transition& t) {
             EXPECT_FALSE(t.PropertyUIState("edge").visible); // the plug-in's default
             // Without a saved version the module is told 0.0.0.0.
             const AbstractPlugin::VersionInfo saved =
                 LastCall(*dissolve, PluginCall::NotifyInstanceRestored)->version;
             EXPECT_EQ(saved.major + saved.minor + saved.revision + saved.build, 0u);
         }},
        {"version 1 ignores the UI state", [](QDomElement& e) { e.setAttribute("Version", "1"); },
         [](const Transition& t) { EXPECT_FALSE(t.PropertyUIState("edge").visible); }},
        {"tag in small letters", [](QDomElement& e) { e.setTagName("transition"); },
         [](const Transition& t) { EXPECT_EQ(t.Length(), 8); }},
        {"version that is no number", [](QDomElement& e) { e.setAttribute("Version", "two"); },
         [](const Transition& t) { EXPECT_EQ(t.Length(), 8); }},
        {"length that is no number", [](QDomElement& e) { SetChildText(e, "Length", "abc"); },
         [](const Transition& t) { EXPECT_EQ(t.Length(), 0); }},
        {"older plug-in version",
         [](QDomElement& e) { e.firstChildElement("PluginVersion").setAttribute("Mi", "0"); },
         [&](const Transition&) {
             EXPECT_EQ(LastCall(*dissolve, PluginCall::NotifyInstanceRestored)->version.minor, 0u);
         }},
        {"no parameters", [](QDomElement& e) { RemoveChild(e, "PropertyManager"); },
         [](const Transition& t) {
             EXPECT_EQ(boost::get<float>(t.Properties().StaticValue("softness")), 0.25f);
         }},
        {"empty bytes",
         [](QDomElement& e) { e.firstChildElement("InstanceBytes").setAttribute("Base64", ""); },
         [&](const Transition&) {
             // The element is there but holds nothing, so the module is still called, with an
             // empty list. When the element itself is missing, as in the last case, it is not
             // called at all.
             EXPECT_TRUE(LastCall(*dissolve, PluginCall::DeserializeInstanceData)->bytes.empty());
         }},
        {"bytes without their attribute",
         [](QDomElement& e) { e.firstChildElement("InstanceBytes").removeAttribute("Base64"); },
         [&](const Transition&) {
             EXPECT_TRUE(LastCall(*dissolve, PluginCall::DeserializeInstanceData)->bytes.empty());
         }},
        {"no bytes", [](QDomElement& e) { RemoveChild(e, "InstanceBytes"); },
         [&](const Transition&) {
             EXPECT_EQ(LastCall(*dissolve, PluginCall::DeserializeInstanceData), nullptr);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        dissolve->calls.clear();
        const TransitionPtr read = Transition::CreateFromXml(dissolve, EditedFragment(*source, test.edit));
        EXPECT_EQ(read->ID(), source->ID());
        // Runs after the ID check that all cases share, while the log still holds just this case's
        // calls.
        test.check(*read);
    }
}

TEST_F(Transitions, AModuleWithNothingToSaveLeavesNoBytes) {
    // Makes the module return no data at all, which differs from returning an empty list of bytes.
    dissolve->savedBytes.reset();
    const TransitionPtr transition = Transition::Create(dissolve);
    QDomDocument doc;
    EXPECT_TRUE(Root(doc, transition->Serialize()).firstChildElement("InstanceBytes").isNull());
    const TransitionPtr copy = Transition::Copy(transition);
    EXPECT_EQ(copy->Plugin(), dissolve);
    // The copy is still made and set up, but the hand-over is skipped as there is nothing to pass
    // on.
    EXPECT_EQ(dissolve->CountOf(PluginCall::DeserializeInstanceData), 0);
}

TEST_F(Transitions, ATransitionWhosePluginIsGoneIsSavedWithoutItsModuleData) {
    const TransitionPtr transition = Transition::Create(dissolve);
    transition->SetLength(4);
    // Taken before the reset, as the plug-in cannot be asked for it afterwards.
    const KtID pluginId = dissolve->ID();
    dissolve.reset();

    const std::wstring text = transition->Serialize();
    QDomDocument doc;
    const QDomElement root = Root(doc, text);
    // Name, version and ID are still written although the plug-in is gone, so the transition must
    // have kept them itself. The instance bytes could come only from the module and are left out.
    EXPECT_EQ(root.firstChildElement("PluginName").text(), "Dissolve");
    EXPECT_EQ(root.firstChildElement("PluginVersion").attribute("Ma"), "2");
    EXPECT_EQ(root.firstChildElement("PluginVersion").attribute("Bu"), "5");
    EXPECT_TRUE(root.firstChildElement("InstanceBytes").isNull());
    EXPECT_EQ(root.firstChildElement("PluginID").text().toStdString(), pluginId.ToStdString());

    // Once the plug-in is loaded again, the saved transition reads back.
    const auto reloaded = MakeDissolve();
    // MakeDissolve gives each plug-in a different ID, and reading refuses one that does not match
    // the saved ID.
    reloaded->id = pluginId;
    const TransitionPtr read = Transition::CreateFromXml(reloaded, text);
    EXPECT_EQ(read->Length(), 4);
    EXPECT_EQ(read->ID(), transition->ID());
}

TEST_F(Transitions, ThePluginVersionMessageNamesThePluginWhole) {
    for (const std::wstring& name :
         {std::wstring(L"Dissolve"), std::wstring(L"Fondu \u00e9toil\u00e9 \u65e5")}) {
        // The second name has accented letters and a character beyond Latin-1, so a message that
        // drops or cuts such characters would fail the search below.
        dissolve->name = name;
        const TransitionPtr source = Transition::Create(dissolve);
        const std::wstring text = EditedFragment(
            *source, [](QDomElement& e) { e.firstChildElement("PluginVersion").setAttribute("Ma", "3"); });
        const std::string message = ThrownMessage([&] { Transition::CreateFromXml(dissolve, text); });
        EXPECT_EQ(message.rfind("The project file was saved with a newer version of the ", 0), 0u) << message;
        // The start of the message is checked above and the name with the rest of the sentence
        // here, so a name that was shortened at either end would be noticed.
        EXPECT_NE(message.find(ToNarrowString(name) + " plugin than what is currently loaded."),
                  std::string::npos)
            << message;
    }
}
