/*
 * Exercises plugin version comparison, the XML forms of versions and UI states, the merge of saved
 * parameters into an instance, and the reading and writing of effect lists. Fake plugins and a
 * fake manager take the host's place, and the XML lives in QDomDocument objects in memory. Several
 * tests write an element once and then damage it step by step, so their statements depend on the
 * edits above them. Failures are checked through the exact text that ThrownMessage returns or
 * through the exception type.
 */
#include <project/testing/EffectTestSupport.h>

#include <project/EffectsHelper.h>
#include <project/PropertyManager.h>
#include <project/testing/FakePluginManager.h>

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

using namespace oxel::project;
using testsupport::FakePlugin;
using testsupport::FakePluginManager;
using Version = AbstractPlugin::VersionInfo;

namespace {

// Both traps of part-by-part comparison are covered. 1.2 must come before 1.10, although the text
// "2" sorts after "10". 0x80000000 against 1 must give 1, although the same bits read as a signed
// 32-bit number are negative.
TEST(PluginVersions, ComparePartByPartAsUnsignedNumbers) {
    const struct {
        Version lhs, rhs;
        // Compared with EXPECT_EQ, so the function has to return exactly -1, 0 or 1; another
        // number of the right sign fails.
        int order;
    } cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 4}, 0},           {{0, 0, 0, 0}, {0, 0, 0, 0}, 0},
        {{1, 2, 0, 0}, {1, 10, 0, 0}, -1},         {{1, 10, 0, 0}, {1, 2, 0, 0}, 1},
        {{2, 0, 0, 0}, {1, 99, 99, 99}, 1},        {{1, 0, 1, 9}, {1, 0, 2, 0}, -1},
        {{1, 0, 1, 10}, {1, 0, 1, 9}, 1},          {{0x80000000u, 0, 0, 0}, {1, 0, 0, 0}, 1},
        {{1, 0, 0, 0xFFFFFFFFu}, {1, 0, 0, 0}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EffectsHelper::ComparePluginVersions(c.lhs, c.rhs), c.order)
            << c.lhs.major << "." << c.lhs.minor << "." << c.lhs.revision << "." << c.lhs.build;
}

TEST(PluginVersions, TheVersionElementRoundTripsAndNeedsAllFourParts) {
    QDomDocument document;
    QDomElement parent = document.createElement("Instance");
    // 4000000000 is above 2147483647, the largest signed 32-bit number, so the build part survives
    // only if it is both written and parsed as unsigned.
    xml::AppendVersionInfoElement(document, parent, "PluginVersion", Version{4, 3, 2, 4000000000u});
    // No written part is 9, so a part that the read leaves alone shows up in the comparison below.
    Version read{9, 9, 9, 9};
    xml::ReadVersionInfoElement(parent, "PluginVersion", read);
    EXPECT_EQ(EffectsHelper::ComparePluginVersions(read, Version{4, 3, 2, 4000000000u}), 0);

    parent.firstChildElement().setAttribute("Mi", "x");
    xml::ReadVersionInfoElement(parent, "PluginVersion", read);
    EXPECT_EQ(read.minor, 0u); // a part that does not parse reads as 0

    // A missing attribute throws, while an unparsable one reads as 0. "Mi" still holds "x" here,
    // and that does not get in the way of the message about "Re".
    parent.firstChildElement().removeAttribute("Re");
    EXPECT_EQ(ThrownMessage([&] { xml::ReadVersionInfoElement(parent, "PluginVersion", read); }),
              "PluginVersion is missing attribute Re\n");
    EXPECT_EQ(read.build, 4000000000u); // unchanged by the failed read
    // The parent does have a "PluginVersion" child, but the name must match whole, and the message
    // carries the name that was asked for.
    EXPECT_EQ(ThrownMessage([&] { xml::ReadVersionInfoElement(parent, "Version", read); }),
              "Missing element\nVersion");
}

TEST(PluginUIState, ControlsGetStatesAndTheFirstNodeOfAKeyDecides) {
    auto plugin = std::make_shared<FakePlugin>();
    testsupport::TestTreeBuilder tree(plugin->Properties(), plugin->ui);
    const char* const wheelKeys[9] = {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9"};
    const char* histogramKeys[25];
    // The loop variable is a reference to the array's own pointer, so the assignment fills the
    // array; a plain copy would leave the pointers uninitialised.
    for (const char*& key : histogramKeys)
        key = "h";
    tree.BeginGroup(L"Group");
    tree.DefineAngle(L"Hidden and animated", "angle", 3, false, 0.0f);
    tree.DefineColorWheels(L"Wheels", 0, wheelKeys);
    tree.EndGroup();
    tree.DefineHistogram(L"Levels", "levels", 0, histogramKeys);
    tree.DefinePoint(L"Point", "point", 1, 0.0f, 0.0f);
    // A tree that did not come through the host may name a key twice; the first node decides.
    plugin->ui->ChildNodes().Append(std::make_shared<PluginUIPoint>(plugin->ui, L"Again", "point", 2));
    // Both repeated nodes carry a different number from the first node of their key (2 after 1 for
    // "point", 0 after 3 for "angle"), and they come last in the tree.
    plugin->ui->ChildNodes().Append(std::make_shared<PluginUICheckBox>(plugin->ui, L"Again", "angle", 0));

    const PluginUIStateMap states = EffectsHelper::CreateUIState(plugin);
    // Only "angle" and "point" get entries. The group, the color wheels and the histogram add
    // none, and a repeated key adds no second one.
    EXPECT_EQ(states.size(), 2u);
    EXPECT_FALSE(states.at("angle").visible);
    EXPECT_TRUE(states.at("point").visible);

    EXPECT_TRUE(EffectsHelper::CreateUIState(std::make_shared<FakePlugin>()).empty());
}

// The "Instance" element holding only the UI state written from states.
QDomElement WrittenUIState(QDomDocument& document, const PluginUIStateMap& states) {
    QDomElement element = document.createElement("Instance");
    document.appendChild(element);
    EffectsHelper::SerializeUIState(&document, &element, states);
    // QDomElement is a handle, so the caller's copy refers to the node inside the document and
    // edits made through it are seen by later reads.
    return element;
}

TEST(PluginUIState, StoredStatesUpdateOnlyTheDeclaredParameters) {
    QDomDocument document;
    QDomElement element = WrittenUIState(document, {{"shown", {true}}, {"hidden", {false}}});
    const QDomElement list = element.firstChildElement("UIState");
    ASSERT_EQ(list.childNodes().count(), 2);
    // Entries are matched by name and not by position, so the test does not depend on the order in
    // which the states are written.
    for (QDomElement p = list.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        EXPECT_EQ(p.tagName(), "Property");
        EXPECT_EQ(p.attribute("vis"), p.attribute("name") == "shown" ? "1" : "0");
    }

    // A null argument leaves its attribute out altogether, which is a different case from an
    // attribute with unusable text.
    auto add = [&](const char* name, const char* vis) {
        QDomElement p = document.createElement("Property");
        if (name)
            p.setAttribute("name", name);
        if (vis)
            p.setAttribute("vis", vis);
        element.firstChildElement("UIState").appendChild(p);
    };
    add("noVis", nullptr); // shown
    add("notNumber", "x"); // hidden
    add("twice", "1");
    add("twice", "0");      // the later one counts
    add("undeclared", "0"); // ignored
    // An entry without a name must be passed over without an exception and without adding a key to
    // the map.
    add(nullptr, "0");

    // Each state that the document mentions starts as the opposite of its expected result, so a
    // skipped update is noticed. "twice" starts true, meets "1" and then "0", and ends false.
    // "kept" and "keptToo" are not in the document and hold one value of each kind, so a reset to
    // either value would show.
    PluginUIStateMap states{{"shown", {false}}, {"hidden", {true}}, {"noVis", {false}}, {"notNumber", {true}},
                            {"twice", {true}},  {"kept", {false}},  {"keptToo", {true}}};
    EffectsHelper::SynchronizeUIState(&element, states);
    const std::map<std::string, bool> expected{{"shown", true},      {"hidden", false}, {"noVis", true},
                                               {"notNumber", false}, {"twice", false},  {"kept", false},
                                               {"keptToo", true}};
    // Comparing whole maps also catches a key that should not be there, such as "undeclared".
    std::map<std::string, bool> actual;
    for (const auto& [key, state] : states)
        actual[key] = state.visible;
    EXPECT_EQ(actual, expected);

    // No "UIState" at all changes nothing.
    const QDomElement bare = document.createElement("Instance");
    EffectsHelper::SynchronizeUIState(&bare, states);
    EXPECT_EQ(states.size(), expected.size());
    EXPECT_FALSE(states.at("twice").visible);
}

TEST(StoredParameters, CarryOverValuesAndKeysOfParametersThatAreStillDeclared) {
    // "instance" plays the current declaration of the parameters and "file" the saved values. The
    // names differ on purpose: "mode" is only declared, "old" is only saved, and "radius" and
    // "angle" are in both.
    PropertyManager instance;
    instance.CreateProperty("radius", 5.0f, PropertyManager::Animatable);
    instance.CreateProperty("mode", 2, PropertyManager::StaticSwitch);
    instance.CreateProperty("angle", 0.0f, PropertyManager::Animatable);
    instance.AddKeyFrame("angle", KeyFrame(10, 1.0f));
    instance.SetExpression("radius", "wiggle()");

    PropertyManager file;
    // Saved with another kind than the instance declares, and with two keys, to show that value
    // and keys move over while the kind does not.
    file.CreateProperty("radius", 9.0f, PropertyManager::StaticSwitch);
    file.AddKeyFrame("radius", KeyFrame(0, 1.0f));
    file.AddKeyFrame("radius", KeyFrame(200, 2.0f));
    file.CreateProperty("old", 1, PropertyManager::Animatable);
    file.CreateProperty("angle", 3, PropertyManager::Animatable); // saved as another kind

    // The first manager is the one changed; the second is only read.
    EffectsHelper::SynchronizeSourceWithDest(instance, file);
    EXPECT_EQ(boost::get<float>(instance.StaticValue("radius")), 9.0f);
    EXPECT_EQ(instance.KeyFrames("radius").Count(), 2u);
    EXPECT_TRUE(instance.CanAnimate("radius")); // the kind of property stays the instance's
    EXPECT_EQ(instance.Expression("radius"), "wiggle()");
    // The merge sets the current value to 9 but leaves the declared default at 5, so the two
    // differ afterwards.
    EXPECT_EQ(boost::get<float>(instance.DefaultValue("radius")), 5.0f);
    EXPECT_EQ(boost::get<int>(instance.StaticValue("mode")), 2);
    EXPECT_FALSE(instance.HasProperty("old"));
    // The declared float 0.0 gives way to the saved int 3, so the type held by the variant changes
    // too. boost::get<float> on this value would now throw.
    EXPECT_EQ(instance.StaticValue("angle").which(), KindInt32); // the value follows the saved one
    // Saved keys replace the instance's keys and are not added to them: the file has none for
    // "angle", so the key at 10 goes.
    EXPECT_EQ(instance.KeyFrames("angle").Count(), 0u);
    // The file's manager is not changed.
    EXPECT_FALSE(file.HasProperty("mode"));
}

class EffectListTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePlugin> glow = MakeGlow();
    std::shared_ptr<FakePluginManager> manager = std::make_shared<FakePluginManager>();
    QDomDocument document;
    // Has to be declared after document, because members are initialised in declaration order and
    // this initialiser uses it.
    QDomElement layer = document.createElement("AssetLayer");

    EffectListTest() {
        manager->Add(glow);
        document.appendChild(layer);
    }
    // Works on its own copy of the list and returns it only on success. When the reader throws,
    // whatever it had read so far is lost, so a test that needs the partial list must call
    // DeserializeEffects itself.
    EffectInstanceList Read(EffectInstanceList list = {}) {
        EffectsHelper::DeserializeEffects(&layer, list, manager);
        return list;
    }
};

TEST_F(EffectListTest, ListsRoundTripInOrderAndEmptyListsStillWriteTheirElement) {
    EffectsHelper::SerializeEffects(&document, &layer, {});
    EXPECT_EQ(layer.firstChildElement("Effects").childNodes().count(), 0);
    EXPECT_TRUE(Read({EffectInstance::Create(glow)}).IsEmpty());

    // Takes away the empty "Effects" element from the first half, so that firstChildElement finds
    // the one written next.
    layer.removeChild(layer.firstChildElement("Effects"));
    EffectInstanceList effects{EffectInstance::Create(glow), EffectInstance::Create(glow)};
    effects[0]->SetName(L"First");
    effects[1]->SetName(L"Second");
    EffectsHelper::SerializeEffects(&document, &layer, effects);
    // Other children of "Effects" are skipped.
    layer.firstChildElement("Effects").insertBefore(document.createElement("Note"), QDomNode());

    const EffectInstanceList read = Read();
    ASSERT_EQ(read.Count(), 2u);
    EXPECT_EQ(read[0]->ID(), effects[0]->ID());
    EXPECT_EQ(read[0]->Name(), L"First");
    EXPECT_EQ(read[1]->Name(), L"Second");
    // Compares shared pointers, so the effect must refer to the very plugin object that the
    // manager holds, not to an equal one.
    EXPECT_EQ(read[1]->Plugin(), glow);
}

TEST_F(EffectListTest, ReadingEmptiesTheListFirstAndNeedsAManager) {
    EffectsHelper::SerializeEffects(&document, &layer, {EffectInstance::Create(glow)});
    EffectInstanceList list{EffectInstance::Create(glow), EffectInstance::Create(glow)};
    // Without a manager nothing is read, yet the old entries are still dropped and no exception is
    // thrown.
    EffectsHelper::DeserializeEffects(&layer, list, nullptr);
    EXPECT_TRUE(list.IsEmpty());

    // Puts something back in the list; otherwise the check on an element without "Effects" would
    // pass with no work done.
    list.Append(EffectInstance::Create(glow));
    const QDomElement elsewhere = document.createElement("TextLayer");
    EffectsHelper::DeserializeEffects(&elsewhere, list, manager);
    EXPECT_TRUE(list.IsEmpty());
    // Shows that the layer does hold a readable effect, so the empty results above came from the
    // null manager and the other element.
    EXPECT_EQ(Read().Count(), 1u);
}

TEST_F(EffectListTest, AMissingPluginIsNamedAndTheEffectsBeforeItStay) {
    // Never added to the manager, so its effect can be written but not resolved when it is read.
    auto blur = std::make_shared<FakePlugin>(L"Blur", Version{1, 0, 0, 0});
    EffectsHelper::SerializeEffects(
        &document, &layer,
        {EffectInstance::Create(glow), EffectInstance::Create(blur), EffectInstance::Create(glow)});
    EffectInstanceList list;
    try {
        EffectsHelper::DeserializeEffects(&layer, list, manager);
        FAIL() << "no exception";
    } catch (const MissingPluginException& e) {
        EXPECT_STREQ(e.what(), "This project uses the Blur plugin but it cannot be found.");
    }
    // The first Glow was appended before Blur failed, and the third effect was not reached.
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0]->Plugin(), glow);

    QDomElement second =
        layer.firstChildElement("Effects").firstChildElement("Instance").nextSiblingElement();
    RemoveChild(second, "PluginName");
    EXPECT_EQ(ThrownMessage([&] { Read(); }), "Missing element\nPluginName");
    RemoveChild(second, "PluginID");
    // The name is still missing as well, so this message shows that the ID is looked for before
    // the name.
    EXPECT_EQ(ThrownMessage([&] { Read(); }), "Missing element\nPluginID");
    QDomElement first = layer.firstChildElement("Effects").firstChildElement("Instance");
    SetChildText(first, "PluginID", "{00000000-0000-0000-0000-000000000000}");
    // The second instance is still damaged, but the reader goes in order and stops at the first
    // one.
    EXPECT_EQ(ThrownMessage([&] { Read(); }), "Cannot construct KtID from string");
}

TEST_F(EffectListTest, ErrorsOfTheInstanceReaderPassThrough) {
    EffectsHelper::SerializeEffects(&document, &layer, {EffectInstance::Create(glow)});
    layer.firstChildElement("Effects").firstChildElement("Instance").setAttribute("Version", "7");
    EXPECT_THROW(Read(), InvalidProjectVersionException);
    // Drops the calls recorded so far, so the counts below cover only the read that fails on the
    // plugin version.
    glow->calls.clear();
    // Changed after the effect was written: the element keeps the version Glow had then, and the
    // reader finds it newer than 1.0.1.8.
    glow->version = Version{1, 0, 1, 8};
    layer.firstChildElement("Effects").firstChildElement("Instance").setAttribute("Version", "2");
    EXPECT_THROW(Read(), InvalidPluginVersionException);
    // An instance that was set up must also be shut down when the read ends in an exception.
    EXPECT_EQ(glow->CountOf(testsupport::PluginCall::SetupInstance),
              glow->CountOf(testsupport::PluginCall::ShutdownInstance));
}

} // namespace
