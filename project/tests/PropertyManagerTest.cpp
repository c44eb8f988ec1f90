/*
 * Exercises PropertyManager through its public calls: creating and naming properties, static
 * values, keyframes, expressions, resetting, copying and the generation number. A test starts
 * either from an empty manager or from the Animated() fixture, edits it by name or by PropertyID,
 * and reads the result back. Identifiers are indexes given out in creation order, so many expected
 * numbers depend on the order of the CreateProperty calls. The last test ties those identifiers to
 * Generation(), which has to change when they may no longer fit the content.
 */
#include <project/testing/PropertyTestSupport.h>

#include <project/PropertyManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace oxel::project;
using PM = PropertyManager;

namespace {
// Builds three properties at indexes 0, 1 and 2: an animated opacity with two keys and an
// expression, a spatial position with one key, and a switch whose static value (true) differs from
// its default (false). Tests below depend on these facts, for example on PropertyID 3 being the
// first index out of range and on opacity having keys at 0 and 1000, so adding a property here
// changes their expected numbers.
PropertyManagerPtr Animated() {
    auto manager = PM::Create();
    manager->CreateProperty("opacity", 100.0f, PM::Animatable);
    manager->CreateSpatialProperty("position", KtPoint3_32f(0, 0, 0), PM::Animatable);
    manager->CreateProperty("castShadows", false, PM::StaticSwitch);
    manager->SetKeyFrame("opacity", 0, 0.0f);
    manager->SetKeyFrame("opacity", 1000, 100.0f);
    manager->SetKeyFrame("position", 500, KtPoint3_32f(1, 2, 3));
    manager->SetExpression("opacity", "thisValue * 2");
    manager->SetStaticValue("castShadows", true);
    return manager;
}

std::vector<KtID> KeyIDs(const KeyFrameList& list) {
    std::vector<KtID> ids;
    list.ForEach([&ids](const KeyFrame& k) { ids.push_back(k.ID()); });
    return ids;
}
} // namespace

TEST(PropertyManager, CreationHandsOutIdentifiersInOrder) {
    PM manager;
    EXPECT_EQ(manager.PropertyCount(), 0u);
    EXPECT_FALSE(manager.HasProperty("opacity"));

    // Starts at 99 so that the 0 expected below can only come from a write by CreateProperty.
    PM::PropertyID id{99};
    EXPECT_EQ(manager.CreateProperty("opacity", 100.0f, PM::Animatable, &id), 0);
    EXPECT_EQ(id.Index, 0u);
    EXPECT_EQ(manager.CreateProperty("scaleLinked", true, PM::StaticSwitch, &id), 0);
    EXPECT_EQ(id.Index, 1u);
    // The identifier argument is optional: with a null pointer the property still takes the next
    // index, 2.
    EXPECT_EQ(manager.CreateProperty("anchorPoint", KtPoint2_32f(), PM::Animatable, nullptr), 0);
    EXPECT_EQ(manager.GetPropertyID("anchorPoint").Index, 2u);

    // A second "opacity" changes nothing and writes no identifier.
    PM::PropertyID untouched{77};
    // 1000 is the result for a name already in use. The call passes another kind and another
    // default than the first one, so a partial overwrite would show in DefaultValue or CanAnimate
    // below.
    EXPECT_EQ(manager.CreateProperty("opacity", 5, PM::StaticSwitch, &untouched), 1000);
    EXPECT_EQ(untouched.Index, 77u);
    EXPECT_EQ(manager.PropertyCount(), 3u);
    EXPECT_EQ(manager.DefaultValue("opacity"), PropertyValue(100.0f));
    EXPECT_TRUE(manager.CanAnimate("opacity"));
    EXPECT_EQ(manager.PropertyNames(), (std::vector<std::string>{"opacity", "scaleLinked", "anchorPoint"}));

    EXPECT_EQ(manager.StaticValue("opacity"), PropertyValue(100.0f))
        << "the static value starts as the default";
    EXPECT_EQ(manager.StaticValue(PM::PropertyID{1}), PropertyValue(true));
}

TEST(PropertyManager, NamesThatCannotBeWrittenAreRefused) {
    PM manager;
    // Property names become XML element names when the manager is serialized, so anything that
    // would break a tag is refused at creation: an empty name, a leading digit or hyphen, white
    // space, markup characters and the colon.
    for (const char* name : {"", "2d", "has space", "a<b", "x:y", "-lead", "tab\t"}) {
        EXPECT_EQ(manager.CreateProperty(name, 0, PM::Animatable), PM::kInvalidName) << name;
        EXPECT_FALSE(manager.HasProperty(name));
    }
    // A null name gets the same result code as a malformed one.
    EXPECT_EQ(manager.CreateProperty(nullptr, 0, PM::Animatable), PM::kInvalidName);
    // Digits, dots and hyphens are accepted after the first character, and so are letters outside
    // ASCII in UTF-8. The last literal is split because a hex escape takes in every hex digit that
    // follows it: written together, the final "e" would become part of the escape before it.
    for (const char* name : {"opacity", "_x", "rotation.x", "color-2",
                             "gr\xc3\xb6\xc3\x9f"
                             "e"})
        EXPECT_EQ(manager.CreateProperty(name, 0, PM::Animatable), PM::kCreated) << name;
    // Five accepted names give a count of five, so the refused ones used up no slot.
    EXPECT_EQ(manager.PropertyCount(), 5u);
}

TEST(PropertyManager, UnknownNamesThrowAndNeverInsert) {
    const auto manager = Animated();
    const PM& constManager = *manager;
    // Holds one lookup per lambda, so that a throw from one does not hide the next. The cast on
    // nullptr selects the name overload, and PropertyID{3} is one past the fixture's last index.
    const std::vector<std::function<void()>> lookups = {
        [&] { manager->StaticValue("opacty"); },
        [&] { constManager.StaticValue("opacty"); },
        [&] { manager->KeyFrames("opacty"); },
        [&] { manager->GetPropertyID("opacty"); },
        [&] { manager->IsStatic("opacty"); },
        [&] { manager->CanAnimate("opacty"); },
        [&] { manager->IsSpatial("opacty"); },
        [&] { manager->IsDefault("opacty"); },
        [&] { manager->DefaultValue("opacty"); },
        [&] { manager->Expression("opacty"); },
        [&] { manager->HasExpression("opacty"); },
        [&] { manager->RemoveExpression("opacty"); },
        [&] { manager->StaticValue(static_cast<const char*>(nullptr)); },
        [&] { manager->StaticValue(PM::PropertyID{3}); },
        [&] { manager->IsSpatial(PM::PropertyID{3}); },
    };
    for (std::size_t i = 0; i < lookups.size(); ++i)
        EXPECT_THROW(lookups[i](), std::out_of_range) << i;
    EXPECT_EQ(ThrownMessage([&] { manager->StaticValue("opacty"); }), "unknown property opacty");
    // A lookup that created missing entries, as operator[] of a std::map does, would raise the
    // count to 4 here.
    EXPECT_EQ(manager->PropertyCount(), 3u);
    EXPECT_FALSE(manager->HasProperty("opacty"));
    EXPECT_EQ(manager->PropertyNames().size(), 3u);
}

TEST(PropertyManager, SpatialOnlyForPointDefaults) {
    PM manager;
    PM::PropertyID id;
    // Asking for a spatial property is a request, not a guarantee. With a float default the
    // property is still created and gets an identifier, but both the manager and its key list
    // report it as not spatial.
    manager.CreateSpatialProperty("f", 1.0f, PM::Animatable, &id);
    EXPECT_FALSE(manager.IsSpatial("f"));
    EXPECT_FALSE(manager.IsSpatial(id));
    EXPECT_EQ(manager.KeyFrames("f").SpatialType(), KeyFrameList::NotSpatial);
    manager.CreateSpatialProperty("p3", KtPoint3_32f(), PM::Animatable, &id);
    EXPECT_TRUE(manager.IsSpatial(id));
    EXPECT_EQ(manager.KeyFrames("p3").SpatialType(), KeyFrameList::Spatial3D);
    manager.CreateSpatialProperty("p2", KtPoint2_32f(), PM::Animatable);
    EXPECT_TRUE(manager.IsSpatial("p2"));
    EXPECT_EQ(manager.KeyFrames("p2").SpatialType(), KeyFrameList::Spatial2D);
    // The type of the default decides, not its number of components: a 3D vector is refused where
    // a 3D point is accepted.
    manager.CreateSpatialProperty("v3", KtVector3_32f(), PM::Animatable);
    EXPECT_FALSE(manager.IsSpatial("v3"));
    // A point default alone is not enough either; the property has to be made with
    // CreateSpatialProperty.
    manager.CreateProperty("plain", KtPoint2_32f(), PM::Animatable);
    EXPECT_FALSE(manager.IsSpatial("plain"));
}

TEST(PropertyManager, StaticDefaultAndDirtyQueries) {
    PM manager;
    manager.CreateProperty("anchor", KtPoint2_32f(0, 0), PM::Animatable);
    manager.CreateProperty("illuminated", true, PM::StaticSwitch);
    // IsStatic and CanAnimate answer different questions. An Animatable property without keys is
    // static for now and can still be animated, while a switch is static by its kind.
    EXPECT_TRUE(manager.IsStatic("anchor"));
    EXPECT_TRUE(manager.CanAnimate("anchor"));
    EXPECT_TRUE(manager.IsStatic("illuminated"));
    EXPECT_FALSE(manager.CanAnimate("illuminated"));
    EXPECT_FALSE(manager.IsDirty());

    // IsDefault compares with a tolerance: an offset of 0.000001 still counts as the default,
    // while 0.1 below does not. IsDirty follows the same comparison, so the tiny edit leaves the
    // manager clean.
    manager.SetStaticValue("anchor", KtPoint2_32f(0.000001f, 0));
    EXPECT_TRUE(manager.IsDefault("anchor")) << "within the point tolerance";
    EXPECT_FALSE(manager.IsDirty());
    manager.SetStaticValue("anchor", KtPoint2_32f(0.1f, 0));
    EXPECT_FALSE(manager.IsDefault("anchor"));
    EXPECT_TRUE(manager.IsDirty());
    manager.SetStaticValue("anchor", 0.0f);
    EXPECT_FALSE(manager.IsDefault("anchor")) << "another kind is unequal";

    // Puts the static value back to the default first, so that the key is the sole cause of the
    // results below. The key's value equals the default as well, which shows that having a key is
    // what counts.
    manager.SetStaticValue("anchor", KtPoint2_32f(0, 0));
    manager.SetKeyFrame("anchor", 0, KtPoint2_32f(0, 0));
    EXPECT_FALSE(manager.IsStatic("anchor"));
    EXPECT_FALSE(manager.IsDefault("anchor")) << "keyframes are never the default";
    EXPECT_TRUE(manager.IsDirty());

    manager.SetKeyFrame("illuminated", 0, false);
    EXPECT_TRUE(manager.IsStatic("illuminated")) << "a switch is static whatever it holds";
}

TEST(PropertyManager, ExpressionsAreKeptPerProperty) {
    PM manager;
    PM::PropertyID id;
    manager.CreateProperty("opacity", 1.0f, PM::Animatable, &id);
    EXPECT_FALSE(manager.HasExpression("opacity"));
    manager.SetExpression("opacity", "wiggle(2, 10)");
    // Set by name and read by identifier, then by name through a const manager: the three routes
    // reach the same stored text.
    EXPECT_TRUE(manager.HasExpression(id));
    EXPECT_EQ(manager.Expression(id), "wiggle(2, 10)");
    EXPECT_EQ(static_cast<const PM&>(manager).Expression("opacity"), "wiggle(2, 10)");
    manager.RemoveExpression("opacity");
    EXPECT_FALSE(manager.HasExpression("opacity"));
}

TEST(PropertyManager, ResetAndClear) {
    const auto manager = Animated();
    manager->SetStaticValue("opacity", 3.0f);
    manager->SetKeyFrame("castShadows", 10, true); // a switch given keys keeps them
    // Reset treats the two kinds differently. Animatable properties lose their keys, switches keep
    // theirs, and static values return to the defaults: opacity goes from 3 to 100 and castShadows
    // from true to false. Expressions and the spatial flag stay.
    manager->Reset();
    EXPECT_TRUE(manager->KeyFrames("opacity").IsEmpty());
    EXPECT_TRUE(manager->KeyFrames("position").IsEmpty());
    EXPECT_EQ(manager->KeyFrames("castShadows").Count(), 1u);
    EXPECT_EQ(manager->StaticValue("opacity"), PropertyValue(100.0f));
    EXPECT_EQ(manager->StaticValue("castShadows"), PropertyValue(false));
    EXPECT_EQ(manager->Expression("opacity"), "thisValue * 2");
    EXPECT_TRUE(manager->IsSpatial("position"));

    manager->Clear();
    EXPECT_EQ(manager->PropertyCount(), 0u);
    EXPECT_TRUE(manager->PropertyNames().empty());
    // After Clear the numbering restarts at 0. The fixture had position at index 1, so an
    // identifier kept from before Clear would now name nothing or another property.
    PM::PropertyID id{5};
    EXPECT_EQ(manager->CreateProperty("position", 1, PM::Animatable, &id), 0);
    EXPECT_EQ(id.Index, 0u);
}

TEST(PropertyManager, CopiesShareNothingAndRenameEveryKey) {
    const auto source = Animated();
    // Runs the same checks on both overloads, by reference and by shared pointer. Both copies are
    // made before the loop body first runs, so edits to the first copy cannot leak into the second
    // through its creation.
    for (const auto& copy : {PM::Copy(*source), PM::Copy(source)}) {
        EXPECT_EQ(copy->PropertyNames(), source->PropertyNames());
        for (const std::string& name : source->PropertyNames()) {
            const char* n = name.c_str();
            EXPECT_EQ(copy->GetPropertyID(n).Index, source->GetPropertyID(n).Index);
            EXPECT_EQ(copy->DefaultValue(n), source->DefaultValue(n));
            EXPECT_EQ(copy->StaticValue(n), source->StaticValue(n));
            EXPECT_EQ(copy->CanAnimate(n), source->CanAnimate(n));
            EXPECT_EQ(copy->IsSpatial(n), source->IsSpatial(n));
            EXPECT_EQ(copy->Expression(n), source->Expression(n));
            EXPECT_EQ(copy->KeyFrames(n).Locations(), source->KeyFrames(n).Locations());
            EXPECT_EQ(copy->KeyFrames(n).SpatialType(), source->KeyFrames(n).SpatialType());
            // Times and values are copied, but every key gets a fresh identifier, so an identifier
            // found in the source must not occur in the copy.
            const std::vector<KtID> copied = KeyIDs(copy->KeyFrames(n)),
                                    original = KeyIDs(source->KeyFrames(n));
            for (const KtID& id : copied) {
                EXPECT_EQ(std::count(original.begin(), original.end(), id), 0);
                EXPECT_TRUE(copy->KeyFrames(n).Exists(id)) << "the index follows the new identifiers";
            }
        }
        EXPECT_EQ(copy->KeyFrames("opacity").At(1000).Value(), PropertyValue(100.0f));

        // Edits keys, static value and expression of the copy, then checks that the source still
        // has its own of all three.
        copy->SetKeyFrame("opacity", 2000, 50.0f);
        copy->SetStaticValue("castShadows", false);
        copy->RemoveExpression("opacity");
        EXPECT_EQ(source->KeyFrames("opacity").Count(), 2u);
        EXPECT_EQ(source->StaticValue("castShadows"), PropertyValue(true));
        EXPECT_TRUE(source->HasExpression("opacity"));
    }
    EXPECT_THROW(PM::Copy(PropertyManagerPtr()), std::invalid_argument);
}

TEST(PropertyManager, TakeCopyOf) {
    const auto source = Animated();
    PM target;
    // Present so that the test can tell replacing from merging: it must be gone after TakeCopyOf.
    target.CreateProperty("other", 1, PM::Animatable);
    target.TakeCopyOf(*source);
    EXPECT_EQ(target.PropertyNames(), source->PropertyNames());
    EXPECT_FALSE(target.HasProperty("other"));
    EXPECT_EQ(target.KeyFrames("opacity").Locations(), (std::vector<int>{0, 1000}));
    EXPECT_NE(target.KeyFrames("opacity").At(0).ID(), source->KeyFrames("opacity").At(0).ID());
    target.ClearKeyFrames("opacity");
    target.SetExpression("opacity", "x");
    EXPECT_EQ(source->KeyFrames("opacity").Count(), 2u);
    EXPECT_EQ(source->Expression("opacity"), "thisValue * 2");

    // Of itself: the content stays (keys get new identifiers, values and times do not change).
    source->TakeCopyOf(*source);
    // Copying onto itself is allowed. Clearing the target before reading the source would leave 0
    // properties here.
    EXPECT_EQ(source->PropertyCount(), 3u);
    EXPECT_EQ(source->KeyFrames("opacity").Locations(), (std::vector<int>{0, 1000}));
    EXPECT_EQ(source->StaticValue("castShadows"), PropertyValue(true));
    EXPECT_EQ(source->Expression("opacity"), "thisValue * 2");
}

TEST(PropertyManager, ReferencesSurviveTheManagersGrowth) {
    PM manager;
    manager.CreateProperty("first", 1.0f, PM::Animatable);
    const PM& readOnly = manager;
    // Callers may hold these references while more properties are created. Storage that moved its
    // elements as it grew would leave them dangling after the 100 insertions below, and the later
    // edits have to be visible through them.
    const KeyFrameList& keys = readOnly.KeyFrames("first");
    const PropertyValue& value = readOnly.StaticValue("first");
    for (int i = 0; i < 100; ++i)
        manager.CreateProperty(("p" + std::to_string(i)).c_str(), i, PM::Animatable);
    manager.SetKeyFrame("first", 0, 2.0f);
    manager.SetStaticValue("first", 3.0f);
    EXPECT_EQ(keys.Count(), 1u);
    EXPECT_EQ(value, PropertyValue(3.0f));
}

TEST(PropertyManager, TheGenerationChangesExactlyWhenIdentifiersStopBeingValid) {
    const auto manager = Animated();
    const auto other = Animated();
    EXPECT_NE(manager->Generation(), other->Generation()) << "two managers never share a generation";
    EXPECT_TRUE(manager->IsStatic(manager->GetPropertyID("castShadows")));
    EXPECT_FALSE(manager->IsStatic(manager->GetPropertyID("opacity")));
    EXPECT_THROW(manager->IsStatic(PM::PropertyID{99}), std::out_of_range);

    // Growth, edits and a name made again in place keep every identifier handed out.
    const std::uint64_t kept = manager->Generation();
    manager->CreateProperty("extra", 1.0f, PM::Animatable);
    manager->SetStaticValue("opacity", 5.0f);
    manager->ClearKeyFrames("opacity");
    manager->Reset();
    EXPECT_ANY_THROW(manager->Deserialize(std::wstring(L"<NotAManager/>")))
        << "a refused text changes nothing";
    // Creating, editing, resetting and a failed read all leave the number alone, so identifiers
    // held by a caller can go on being used.
    EXPECT_EQ(manager->Generation(), kept);

    // Collects every generation met so far. A new one must differ from all of them, not just from
    // the last: if an old number came back, a caller comparing generations would take outdated
    // identifiers for current ones.
    std::vector<std::uint64_t> seen{kept, other->Generation()};
    const auto expectNew = [&](const char* what) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), manager->Generation()), 0) << what;
        seen.push_back(manager->Generation());
    };
    const std::wstring text = other->Serialize();
    manager->Clear();
    expectNew("Clear");
    manager->Deserialize(text);
    expectNew("reading XML");
    manager->TakeCopyOf(*other);
    expectNew("TakeCopyOf");
    // Even a copy of itself, which leaves names and order as they were, counts as a replacement
    // and gets a new number.
    manager->TakeCopyOf(*manager);
    expectNew("TakeCopyOf of itself");
    EXPECT_NE(PM::Copy(*manager)->Generation(), manager->Generation());
}
