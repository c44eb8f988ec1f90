// Particle systems: the 69-property set and its handle table, creation, copies, colour settings,
// frame strategy replacement and the writer.

#include "PyrelTestSupport.h"

#include <pyrel/EmitterSystem.h>
#include <pyrel/TextureList.h>

#include <project/Exceptions.h>

#include <boost/variant/get.hpp>

namespace pyreltest {
namespace {

using Access = oxel::pyrel::PyrelTestAccess;

// The table of the set: key, value kind, default (as the kind's value) and whether it is a static switch.
struct Row {
    // The row's position matters as much as its name: it is the property's index in the manager
    // and its number in the enumeration.
    const char* key;
    PropertyValue value;
    // True means that the manager must refuse animation for the property.
    bool isStatic;
};

// Lists the expected set in declaration order. Rate and speed are parameters because they are the
// two defaults that differ between the kinds of system: 50 and 200 for a plain one, 2 and 200 for
// a carrier, 50 and 50 for the one inside a carrier.
std::vector<Row> Table(float particlesPerSecond, float speed) {
    const kcore::KtColorRGBA_32f white{1, 1, 1, 1};
    // The type of each literal is part of the expectation, since it selects the variant's kind: 0
    // is an int, 1u unsigned, 0.0f a float. Among the leading switches alignToFreeEmitter is the
    // exception that can be animated.
    std::vector<Row> rows = {{"splittable", false, true},
                             {"alignToMotion", false, true},
                             {"alignToFreeEmitter", false, false},
                             {"billboard", true, true},
                             {"blend", 0, true},
                             {"applyColor", 1, true},
                             {"applyAlpha", 1, true},
                             {"alphaBoost", 0.0f, true},
                             {"active", true, false},
                             {"seed", 1u, false},
                             {"particlesPerSecond", particlesPerSecond, false},
                             {"attachStrength", 0.0f, false},
                             {"velocityFromMotion", 0.0f, false},
                             {"isDeflected", true, false},
                             {"isForced", true, false},
                             {"life", 1.0f, false},
                             {"scale", 100.0f, false},
                             {"speed", speed, false},
                             {"acceleration", KtVector3_32f(), false},
                             {"centerOfMass", KtPoint3_32f(), false}};
    for (const char* key : {"orientationX", "orientationY", "orientationZ", "orientationSpeedX",
                            "orientationSpeedY", "orientationSpeedZ"})
        rows.push_back({key, 0.0f, false});
    rows.push_back({"bounce", 50.0f, false});
    rows.push_back({"friction", 50.0f, false});
    rows.push_back({"mass", 1.0f, false});
    rows.push_back({"angle", 0.0f, false});
    rows.push_back({"spin", 0.0f, false});
    rows.push_back({"color", white, false});
    rows.push_back({"alpha", 1.0f, false});
    for (const char* key : {"lifeVariation", "scaleVariation", "speedVariation"})
        rows.push_back({key, 0.0f, false});
    // These two variations are vectors like the values they belong to, while orientation and its
    // speed are varied by one float per axis.
    rows.push_back({"accelerationVariation", KtVector3_32f(), false});
    rows.push_back({"centerOfMassVariation", KtPoint3_32f(), false});
    for (const char* key :
         {"orientationVariationX", "orientationVariationY", "orientationVariationZ",
          "orientationSpeedVariationX", "orientationSpeedVariationY", "orientationSpeedVariationZ",
          "bounceVariation", "frictionVariation", "massVariation", "angleVariation", "spinVariation",
          "colorVariation", "alphaVariation"})
        rows.push_back({key, 0.0f, false});
    // Over life even acceleration and centre of mass are split into one float curve per axis,
    // unlike their vector base values. The curves in this group start at 1 and not at 0.
    for (const char* key :
         {"scaleOverlife", "speedOverlife", "accelerationOverlifeX", "accelerationOverlifeY",
          "accelerationOverlifeZ", "centerOfMassOverlifeX", "centerOfMassOverlifeY", "centerOfMassOverlifeZ",
          "orientationOverlifeX", "orientationOverlifeY", "orientationOverlifeZ", "orientationSpeedOverlifeX",
          "orientationSpeedOverlifeY", "orientationSpeedOverlifeZ", "angleOverlife", "spinOverlife"})
        rows.push_back({key, 1.0f, false});
    rows.push_back({"colorOverlife", white, false});
    rows.push_back({"alphaOverlife", 1.0f, false});
    return rows;
}

// Checks a system against the table in both directions: the manager's names, kinds, defaults and
// flags, then the enumeration and the handle table that lead back to them.
void ExpectTheSet(const ParticleSystem& system, float particlesPerSecond, float speed) {
    const std::vector<Row> rows = Table(particlesPerSecond, speed);
    // A wrong count ends this helper, which keeps the indexed loop within both tables. The calling
    // test still goes on.
    ASSERT_EQ(rows.size(), kParticleSystemPropertyCount);
    const PropertyManager& pm = system.Animation();
    std::vector<std::string> keys;
    for (const Row& row : rows)
        keys.push_back(row.key);
    // Comparing the whole list of names checks their order as well as their presence.
    EXPECT_EQ(Keys(pm), keys);
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const PropertyValue& value = pm.StaticValue(row.key);
        // The kind is compared apart from the value, so a failure tells an int 0 from a float 0 as
        // the cause.
        EXPECT_EQ(value.which(), row.value.which()) << row.key;
        EXPECT_TRUE(value == row.value) << row.key;
        EXPECT_EQ(pm.CanAnimate(row.key), !row.isStatic) << row.key;
        EXPECT_FALSE(pm.IsSpatial(row.key)) << row.key;
        EXPECT_TRUE(pm.KeyFrames(row.key).IsEmpty()) << row.key;
        // The loop index doubles as the enumeration value, which ties the enumerators to the order
        // of the rows.
        EXPECT_EQ(ParticleSystemPropertyKey(static_cast<ParticleSystemProperty>(i)), std::string(row.key));
        // The cached handle must point where a lookup by name in the manager leads.
        EXPECT_EQ(system.GetPropertyID(static_cast<ParticleSystemProperty>(i)).Index,
                  pm.GetPropertyID(row.key).Index)
            << row.key;
    }
}

TEST(ParticleSystem, CreateDeclaresTheWholeSetAndItsHandleTable) {
    const ParticleSystemPtr system = ParticleSystem::Create();
    ExpectTheSet(*system, 50.0f, 200.0f);
    EXPECT_EQ(system->GetPropertyID(ParticleSystemProperty::IsDeflected).Index,
              system->Animation().GetPropertyID("isDeflected").Index);
    // Pins the number itself, counting from 0, so a property inserted ahead of this one is noticed
    // even if both tables were changed together.
    EXPECT_EQ(system->GetPropertyID(ParticleSystemProperty::IsForced).Index, 14u);
    // Valid values run from 0 to 68, so 69 is the first one past the end. Both lookups must throw
    // for it and not read beyond their tables.
    EXPECT_THROW(system->GetPropertyID(static_cast<ParticleSystemProperty>(69)), std::out_of_range);
    EXPECT_THROW(ParticleSystemPropertyKey(static_cast<ParticleSystemProperty>(69)), std::out_of_range);

    EXPECT_EQ(system->Name(), L"Particle System");
    // A new system belongs to no emitter yet, while its own parts already name it as their parent.
    EXPECT_TRUE(system->ParentID().IsNull());
    EXPECT_FALSE(system->FreeEmitterSystem());
    EXPECT_EQ(system->RenderID(), 0u);
    EXPECT_EQ(system->FrameStrategy()->Type(), FrameStrategy::Random);
    EXPECT_EQ(system->FrameStrategy()->ParentID(), system->ID());
    EXPECT_TRUE(system->TextureList()->Textures().IsEmpty());
    EXPECT_EQ(system->TextureList()->ParentID(), system->ID());
    const ColorSettings& color = system->Color();
    // The fields are widened to one integer type so that numbers and flags can be compared in a
    // single list. Both loop counts start at 1 and the rest at 0.
    EXPECT_EQ(
        std::vector<std::int64_t>({color.ColorType, color.AlphaType, color.ColorMix, color.AlphaMix,
                                   color.ColorLoops, color.AlphaLoops, color.ColorUseKey, color.AlphaUseKey}),
        std::vector<std::int64_t>({0, 0, 0, 0, 1, 1, 0, 0}));
    EXPECT_NE(ParticleSystem::Create()->ID(), system->ID());
}

// Follows the nesting downwards: the carrier holds a free emitter system, which holds one ordinary
// particle system. Each level names the one above it as its parent.
TEST(ParticleSystem, CreateFreeEmittersCarriesAPointFreeEmitterSystem) {
    const ParticleSystemPtr carrier = ParticleSystem::CreateFreeEmitters();
    ExpectTheSet(*carrier, 2.0f, 200.0f);
    const EmitterSystemPtr& free = carrier->FreeEmitterSystem();
    // Stops the test before the pointer is dereferenced below.
    ASSERT_TRUE(free);
    EXPECT_FALSE(free->IsRootEmitter());
    EXPECT_EQ(free->Shape()->Type(), EmitterShape::Point);
    EXPECT_EQ(free->ParentID(), carrier->ID());
    EXPECT_TRUE(free->FreeEmitters().IsEmpty());
    ASSERT_EQ(free->ParticleSystems().Count(), 1u);
    const ParticleSystemPtr& inner = free->ParticleSystems()[0];
    EXPECT_EQ(inner->ParentID(), free->ID());
    // The nesting ends here, as the inner system carries no emitter of its own.
    EXPECT_FALSE(inner->FreeEmitterSystem());
    ExpectTheSet(*inner, 50.0f, 50.0f);
}

TEST(ParticleSystem, RefusedDeclarationThrowsTheManagersCodeAndAddsNothing) {
    const ParticleSystemPtr system = ParticleSystem::Create();
    try {
        // The values 5 and 6 differ from the current 50 and 200, so a second declaration that
        // overwrote a default before failing would show in the last check.
        Access::InitializeProperties(*system, 5.0f, 6.0f);
        FAIL() << "declaring the set twice must fail";
    } catch (const ProjectException& e) {
        // The exception is caught by hand because its code and detail are checked, not only its
        // type. The code is the manager's own for a name already in use.
        EXPECT_EQ(e.Code(), PropertyManager::kNameExists);
        EXPECT_EQ(e.Detail(), "");
    }
    // Nothing may be left half done: the count, order and defaults must be those from before the
    // refused call.
    ExpectTheSet(*system, 50.0f, 200.0f);
}

// Rereads the manager with its properties in the opposite order, then rebuilds the handle table
// and expects each enumerator to find its own property again.
TEST(ParticleSystem, HandleTableFollowsTheManagerInAnyOrder) {
    const ParticleSystemPtr system = ParticleSystem::Create();
    // The same properties read back in reverse order, as a file may hold them.
    QDomDocument doc;
    QDomElement written = Root(doc, system->Animation().Serialize());
    QDomDocument reversed;
    QDomElement root = reversed.createElement(written.tagName());
    // The root's attributes are carried over, so the reversed document differs in the order of its
    // children and not in its header.
    for (int i = 0; i < written.attributes().count(); ++i)
        root.setAttribute(written.attributes().item(i).nodeName(), written.attributes().item(i).nodeValue());
    reversed.appendChild(root);
    // Walks from the last child back to the first. The nodes belong to another document and have
    // to be imported, with the flag set to bring their contents along.
    for (QDomElement e = written.lastChildElement(); !e.isNull(); e = e.previousSiblingElement())
        root.appendChild(reversed.importNode(e, true));
    system->Animation().Deserialize(xml::DocumentText(reversed).toStdWString());
    // Makes sure the order really changed: splittable was at 0 and is now last, at 68. Without
    // this the loop below could pass on an unchanged manager.
    ASSERT_EQ(system->Animation().GetPropertyID("splittable").Index, 68u);

    // The manager was reread directly and not through the system, so the handles have to be
    // gathered again before they are compared. Property i is now at 68 - i.
    Access::CachePropertyIDs(*system);
    for (std::uint32_t i = 0; i < kParticleSystemPropertyCount; ++i) {
        const auto p = static_cast<ParticleSystemProperty>(i);
        EXPECT_EQ(system->GetPropertyID(p).Index,
                  system->Animation().GetPropertyID(ParticleSystemPropertyKey(p)).Index);
    }
}

TEST(ParticleSystem, CopyIsDeepAndHeldByTheCopy) {
    // A carrier is used so that the nested emitter system is covered too, and the fields set next
    // differ from their defaults so that a skipped one would show.
    const ParticleSystemPtr source = ParticleSystem::CreateFreeEmitters();
    source->SetParentID(KtID::Generate());
    source->SetName(L"Sparks");
    source->SetRenderID(7);
    source->EditColor([&](ColorSettings& colors) { colors.ColorType = 2; });
    source->EditColor([&](ColorSettings& colors) { colors.AlphaLoops = 3; });
    Key(source->Animation(), "speed", 0, 10.0f);
    const ParticleSystemPtr copy = ParticleSystem::Copy(source);
    EXPECT_NE(copy->ID(), source->ID());
    // The copy gets a new identity but keeps the parent of its source, along with name, render ID
    // and colour settings.
    EXPECT_EQ(copy->ParentID(), source->ParentID());
    EXPECT_EQ(copy->Name(), L"Sparks");
    EXPECT_EQ(copy->RenderID(), 7u);
    EXPECT_EQ(copy->Color().ColorType, 2);
    EXPECT_EQ(copy->Color().AlphaLoops, 3u);
    EXPECT_NE(copy->FrameStrategy(), source->FrameStrategy());
    EXPECT_NE(copy->FrameStrategy()->ID(), source->FrameStrategy()->ID());
    // The parts get new IDs as well, and their parent must be the copy. With the source's ID they
    // would point at a system that does not hold them.
    EXPECT_EQ(copy->FrameStrategy()->ParentID(), copy->ID());
    EXPECT_NE(copy->TextureList()->ID(), source->TextureList()->ID());
    EXPECT_EQ(copy->TextureList()->ParentID(), copy->ID());
    ASSERT_TRUE(copy->FreeEmitterSystem());
    EXPECT_NE(copy->FreeEmitterSystem()->ID(), source->FreeEmitterSystem()->ID());
    EXPECT_EQ(copy->FreeEmitterSystem()->ParentID(), copy->ID());
    EXPECT_FALSE(copy->FreeEmitterSystem()->IsRootEmitter());
    // A plain system is copied as well, to check that the property set and the handle table come
    // through complete.
    ExpectTheSet(*ParticleSystem::Copy(ParticleSystem::Create()), 50.0f, 200.0f);

    // From here the copy is edited and the source checked. A key list or settings shared between
    // the two would turn the 10 into 99 or the colour type from 2 into 1.
    Key(copy->Animation(), "speed", 0, 99.0f);
    copy->EditColor([&](ColorSettings& colors) { colors.ColorType = 1; });
    EXPECT_EQ(boost::get<float>(source->Animation().KeyFrames("speed").At(0).Value()), 10.0f);
    EXPECT_EQ(source->Color().ColorType, 2);
    // Copying nothing gives an empty pointer and does not throw.
    EXPECT_FALSE(ParticleSystem::Copy(nullptr));
}

TEST(ParticleSystem, SetFrameStrategyInstallsAFreshPartOrRefusesAndKeepsTheOld) {
    const ParticleSystemPtr system = ParticleSystem::Create();
    // Holds the old part by shared pointer, so its ID can still be read after the system has
    // replaced it.
    const FrameStrategyPtr before = system->FrameStrategy();
    // Asking for the type already in place still installs a new part with a new ID.
    system->SetFrameStrategy(FrameStrategy::Random);
    EXPECT_NE(system->FrameStrategy()->ID(), before->ID());
    system->SetFrameStrategy(FrameStrategy::Specific);
    EXPECT_EQ(system->FrameStrategy()->Type(), FrameStrategy::Specific);
    EXPECT_EQ(system->FrameStrategy()->ParentID(), system->ID());
    const FrameStrategyPtr kept = system->FrameStrategy();
    // The value is cast because 2 is not a type the system accepts. It must be refused before the
    // current part is given up, so the same pointer is expected afterwards.
    EXPECT_THROW(system->SetFrameStrategy(static_cast<FrameStrategy::StrategyType>(2)),
                 std::invalid_argument);
    EXPECT_EQ(system->FrameStrategy(), kept);
}

TEST(ParticleSystem, WritesItsElementWithTheFreeEmitterSystemRightAfterTheName) {
    ProjectTextureImageCache cache;
    // The expected children in the order they are written. The emitter system is missing here
    // because a plain system has none and writes no empty element for it.
    const std::vector<std::string> plain = {
        "ID", "ParentID", "Name", "ColorSettings", "FrameStrategy", "TextureList", "PropertyManager"};
    QDomDocument doc;
    const ParticleSystemPtr system = ParticleSystem::Create();
    QDomElement element = Root(doc, system->Serialize(cache));
    EXPECT_EQ(element.tagName(), "ParticleSystem");
    EXPECT_EQ(element.attribute("Version"), "3");
    EXPECT_EQ(ChildTags(element), plain);
    EXPECT_EQ(ChildText(element, "Name"), "Particle System");
    // The strategy element wraps one child, and the tag of that child tells the type of strategy.
    EXPECT_EQ(ChildTags(element.firstChildElement("FrameStrategy")),
              std::vector<std::string>{"RandomFrameStrategy"});
    const QDomElement textures = element.firstChildElement("TextureList");
    EXPECT_EQ(textures.attribute("Version"), "0");
    // An empty list still writes its identity and parent, but no entries.
    EXPECT_EQ(ChildTags(textures), (std::vector<std::string>{"ID", "ParentID"}));
    EXPECT_EQ(ChildText(textures, "ParentID"), system->ID().ToStdString());
    EXPECT_EQ(ChildTags(element.firstChildElement("PropertyManager")).size(), 69u);

    const QDomElement color = element.firstChildElement("ColorSettings");
    EXPECT_EQ(color.attribute("Version"), "0");
    std::vector<std::string> colorValues;
    // Joining tag and text into one string checks the names, order and values of the settings
    // together. Flags are written as 0 and 1.
    for (QDomElement e = color.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        colorValues.push_back(e.tagName().toStdString() + "=" + e.text().toStdString());
    EXPECT_EQ(colorValues,
              (std::vector<std::string>{"ColorType=0", "AlphaType=0", "ColorMix=0", "AlphaMix=0",
                                        "ColorLoops=1", "AlphaLoops=1", "ColorUseKey=0", "AlphaUseKey=0"}));

    const ParticleSystemPtr carrier = ParticleSystem::CreateFreeEmitters();
    carrier->EditColor([&](ColorSettings& colors) { colors.ColorUseKey = true; });
    // The largest 32-bit unsigned value; written through a signed type it would come out as -1.
    carrier->EditColor([&](ColorSettings& colors) { colors.AlphaLoops = 4294967295u; });
    QDomDocument carrierDoc;
    element = Root(carrierDoc, carrier->Serialize(cache));
    std::vector<std::string> withFree = plain;
    // Three places in is just after ID, ParentID and Name.
    withFree.insert(withFree.begin() + 3, "EmitterSystem");
    EXPECT_EQ(ChildTags(element), withFree);
    EXPECT_EQ(ChildText(element.firstChildElement("EmitterSystem"), "ID"),
              carrier->FreeEmitterSystem()->ID().ToStdString());
    EXPECT_EQ(ChildText(element.firstChildElement("ColorSettings"), "ColorUseKey"), "1");
    EXPECT_EQ(ChildText(element.firstChildElement("ColorSettings"), "AlphaLoops"), "4294967295");
    // Writing twice must give the same text, so serializing may not change the system or make up
    // new IDs on the way.
    EXPECT_EQ(CanonicalText(carrier->Serialize(cache)), CanonicalText(carrier->Serialize(cache)));
}

} // namespace
} // namespace pyreltest
