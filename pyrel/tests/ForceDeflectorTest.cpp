// Colliders, force strategies, forces and deflectors: creation, copies, setters, writers,
// initialisation, the acceleration step and the deflector contact tests.

#include "SimulationTestSupport.h"

#include <pyrel/Deflector.h>
#include <pyrel/Force.h>
#include <pyrel/Particle.h>
#include <pyrel/SimulationHelper.h>

#include "ElementSupport.h"

#include <boost/variant/get.hpp>

namespace pyreltest {
namespace {

using Access = oxel::pyrel::PyrelTestAccess;

TEST(Collider, CreateMakesEachKindWithItsProperties) {
    // The expected keys are compared as a vector, so their order is part of the check and not just
    // their presence.
    struct Case {
        Collider::ShapeType type;
        std::vector<std::string> keys;
    };
    for (const Case& c : {Case{Collider::Global, {}},
                          Case{Collider::Cuboid,
                               {"mask", "position", "orientation", "rotationX", "rotationY", "rotationZ",
                                "scale", "scaleLinked", "width", "height", "depth"}},
                          Case{Collider::Layer, {"mask", "layerID", "infinite"}}}) {
        const ColliderPtr a = Collider::Create(c.type);
        // A second collider of the same kind shows that each creation draws its own ID instead of
        // using one fixed per kind.
        const ColliderPtr b = Collider::Create(c.type);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->Type(), c.type);
        EXPECT_EQ(Keys(a->Animation()), c.keys);
        EXPECT_NE(a->ID(), b->ID());
        EXPECT_TRUE(a->ParentID().IsNull());
    }
    // 3 is one past the last kind. The part factory answers with null here, whereas Force::Create
    // and Deflector::Create throw for the same value.
    EXPECT_FALSE(Collider::Create(static_cast<Collider::ShapeType>(3)));

    const ColliderPtr cuboid = Collider::Create(Collider::Cuboid);
    const PropertyManager& box = cuboid->Animation();
    for (const char* key : {"width", "height", "depth"})
        EXPECT_EQ(boost::get<float>(box.StaticValue(key)), 200.0f);
    EXPECT_EQ(boost::get<Scale3D>(box.StaticValue("scale")).X, 100.0);
    // Whether a property can be animated is set one by one: "mask" can, "scaleLinked" cannot.
    EXPECT_FALSE(box.CanAnimate("scaleLinked"));
    EXPECT_TRUE(box.IsSpatial("position"));
    EXPECT_TRUE(box.CanAnimate("mask"));
    const ColliderPtr layer = Collider::Create(Collider::Layer);
    // A new layer collider refers to no layer yet, which is expressed by a null ID.
    EXPECT_TRUE(boost::get<KtID>(layer->Animation().StaticValue("layerID")).IsNull());
    EXPECT_FALSE(layer->Animation().CanAnimate("layerID"));
    EXPECT_FALSE(boost::get<bool>(layer->Animation().StaticValue("infinite")));
    EXPECT_TRUE(layer->Animation().CanAnimate("infinite"));
}

TEST(Collider, TheGlobalColliderIsAllOfSpace) {
    const ColliderPtr global = Collider::Create(Collider::Global);
    const KtPoint3_32f p(3, -4, 5);
    // The 7s and 8s are markers. The global collider reports a hit but leaves both outputs as they
    // were, so a caller must not take a contact point or normal from it.
    KtPoint3_32f point(7, 7, 7);
    KtVector3_32f normal(8, 8, 8);
    EXPECT_TRUE(global->IsInside(p));
    EXPECT_TRUE(global->IsMasking(p, KtPoint3_32f()));
    EXPECT_TRUE(global->SweptCollision(p, point, normal));
    EXPECT_TRUE(global->Collision(p, KtPoint3_32f(), point, normal));
    EXPECT_TRUE(point.Identical(KtPoint3_32f(7, 7, 7)) && normal.Identical(KtVector3_32f(8, 8, 8)));
    // The fall-off is 1 at the tested point, so the collider does not weaken a force there.
    EXPECT_EQ(global->FallOff(p), 1.0f);
    EXPECT_TRUE(global->Center().IsZero());
    // No project or composition is needed, so null pointers are accepted here and in Initialize.
    EXPECT_EQ(global->TransformationAtTime(nullptr, nullptr, 40), KtMatrix44_32f());
    EXPECT_NO_THROW(global->Initialize(nullptr, nullptr, nullptr, 0));
}

TEST(ForceStrategy, CreateMakesEachKindWithItsProperties) {
    const std::vector<std::string> directional = {"orientation", "rotationX", "rotationY", "rotationZ",
                                                  "strength"};
    struct Case {
        ForceStrategy::StrategyType type;
        std::vector<std::string> keys;
    };
    for (const Case& c :
         {Case{ForceStrategy::Directional, directional}, Case{ForceStrategy::Attraction, {"strength"}},
          Case{ForceStrategy::Detraction, {"strength"}},
          Case{ForceStrategy::Turbulence, {"seed", "smooth", "strength"}}}) {
        const ForceStrategyPtr strategy = ForceStrategy::Create(c.type);
        ASSERT_TRUE(strategy);
        EXPECT_EQ(strategy->Type(), c.type);
        EXPECT_EQ(Keys(strategy->Animation()), c.keys);
        // The default strength is the same for all four kinds, so it is checked inside the loop.
        EXPECT_EQ(boost::get<float>(strategy->Animation().StaticValue("strength")), 25.0f);
        EXPECT_TRUE(strategy->Animation().CanAnimate("strength"));
        // The scalar is kept apart from the property table: it is read through the test access and
        // is missing from the key lists above.
        EXPECT_EQ(Access::StrengthScalar(*strategy), 100.0f);
    }
    const ForceStrategyPtr turbulence = ForceStrategy::Create(ForceStrategy::Turbulence);
    EXPECT_EQ(boost::get<unsigned>(turbulence->Animation().StaticValue("seed")), 1u);
    EXPECT_EQ(boost::get<float>(turbulence->Animation().StaticValue("smooth")), 20.0f);
    // Unlike the strength, the seed and the smoothing of the turbulence stay fixed over time.
    EXPECT_FALSE(turbulence->Animation().CanAnimate("seed"));
    EXPECT_FALSE(turbulence->Animation().CanAnimate("smooth"));
    EXPECT_FALSE(ForceStrategy::Create(static_cast<ForceStrategy::StrategyType>(4)));
}

TEST(ForceStrategy, ForceAsksTheLawWithTheNumberPlusEight) {
    const auto log = std::make_shared<CallLog>();
    // This strategy returns the given vector and records what it was asked, so the test sees
    // exactly what Force hands on.
    FixedForceStrategy law("law", log, KtVector3_32f(1, 2, 3));
    const ColliderPtr collider = Collider::Create(Collider::Global);
    EXPECT_TRUE(
        law.Force(KtPoint3_32f(4, 5, 6), collider, 4294967290u, 12.75).Identical(KtVector3_32f(1, 2, 3)));
    ASSERT_EQ(law.questions.size(), 1u);
    // The sum wraps in 32-bit unsigned arithmetic: 4294967290 + 8 - 4294967296 = 2. Large particle
    // numbers are therefore valid input.
    EXPECT_EQ(law.questions[0].number, 2u);
    // The time arrives as a double with its fraction intact.
    EXPECT_EQ(law.questions[0].time, 12.75);
    EXPECT_EQ(law.questions[0].collider, collider.get());
    EXPECT_TRUE(law.questions[0].position.Identical(KtPoint3_32f(4, 5, 6)));
}

TEST(Force, CreateMakesAnActiveForceHoldingBothParts) {
    const ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
    EXPECT_EQ(force->Name(), L"Force");
    EXPECT_FALSE(force->ID().IsNull());
    EXPECT_TRUE(force->ParentID().IsNull());
    EXPECT_EQ(force->Shape()->Type(), Collider::Global);
    EXPECT_EQ(force->Strategy()->Type(), ForceStrategy::Directional);
    // Create parents both parts to the new force. The setters that take a pointer do not, so there
    // the caller has to do it.
    EXPECT_EQ(force->Shape()->ParentID(), force->ID());
    EXPECT_EQ(force->Strategy()->ParentID(), force->ID());
    EXPECT_EQ(Keys(force->Animation()), std::vector<std::string>{"active"});
    EXPECT_TRUE(force->Animation().CanAnimate("active"));
    // Without key frames the static value holds at any time, also before zero.
    for (int time : {-1000, 0, 1000000})
        EXPECT_TRUE(oxel::pyrel::detail::ValueAt<bool>(force->Animation(), "active", time));
    EXPECT_NE(Force::Create(Collider::Cuboid, ForceStrategy::Turbulence)->ID(), force->ID());
    // A part factory's null becomes an exception here, so a force is never created with one part
    // missing.
    EXPECT_THROW(Force::Create(Collider::Global, static_cast<ForceStrategy::StrategyType>(7)),
                 std::invalid_argument);
    EXPECT_THROW(Force::Create(static_cast<Collider::ShapeType>(3), ForceStrategy::Directional),
                 std::invalid_argument);
}

TEST(Deflector, CreateMakesAnActiveDeflectorHoldingItsCollider) {
    const DeflectorPtr deflector = Deflector::Create(Collider::Cuboid);
    EXPECT_EQ(deflector->Name(), L"Deflector");
    EXPECT_TRUE(deflector->ParentID().IsNull());
    EXPECT_EQ(deflector->Shape()->Type(), Collider::Cuboid);
    EXPECT_EQ(deflector->Shape()->ParentID(), deflector->ID());
    EXPECT_EQ(Keys(deflector->Animation()), std::vector<std::string>{"active"});
    // boost::get throws if another kind is stored, so this line also proves that the switch is a
    // bool.
    EXPECT_TRUE(boost::get<bool>(deflector->Animation().StaticValue("active")));
    EXPECT_NE(Deflector::Create(Collider::Cuboid)->ID(), deflector->ID());
    // A value below the range is refused just like one above it.
    EXPECT_THROW(Deflector::Create(static_cast<Collider::ShapeType>(-1)), std::invalid_argument);
}

TEST(Force, CopyClonesThePartsAndHoldsThem) {
    const ForcePtr source = Force::Create(Collider::Cuboid, ForceStrategy::Turbulence);
    source->SetParentID(KtID::Generate());
    source->SetName(L"Wind");
    // A width other than the default of 200 shows whether the collider's properties are copied or
    // merely created anew.
    source->Shape()->Animation().SetStaticValue("width", 50.0f);
    const ForcePtr copy = Force::Copy(source);
    EXPECT_NE(copy->ID(), source->ID());
    // The copy stays under the same parent as its source. Only the parts get a new parent, namely
    // the copy itself.
    EXPECT_EQ(copy->ParentID(), source->ParentID());
    EXPECT_EQ(copy->Name(), L"Wind");
    EXPECT_NE(copy->Shape()->ID(), source->Shape()->ID());
    EXPECT_NE(copy->Strategy()->ID(), source->Strategy()->ID());
    EXPECT_EQ(copy->Shape()->ParentID(), copy->ID());
    EXPECT_EQ(copy->Strategy()->ParentID(), copy->ID());
    EXPECT_EQ(copy->Shape()->Type(), Collider::Cuboid);
    EXPECT_EQ(copy->Strategy()->Type(), ForceStrategy::Turbulence);
    EXPECT_EQ(boost::get<float>(copy->Shape()->Animation().StaticValue("width")), 50.0f);
    EXPECT_EQ(Access::StrengthScalar(*copy->Strategy()), 100.0f);
    // Changing the copy and then reading the source proves that the two share neither a strategy
    // nor a property table.
    copy->Strategy()->Animation().SetStaticValue("strength", 3.0f);
    copy->Animation().SetStaticValue("active", false);
    EXPECT_EQ(boost::get<float>(source->Strategy()->Animation().StaticValue("strength")), 25.0f);
    EXPECT_TRUE(boost::get<bool>(source->Animation().StaticValue("active")));
    // A null source gives a null copy and no exception.
    EXPECT_FALSE(Force::Copy(nullptr));

    const DeflectorPtr deflector = Deflector::Create(Collider::Layer);
    deflector->SetParentID(KtID::Generate());
    // "infinite" is false by default, so finding it true in the copy means the value was carried
    // over.
    deflector->Shape()->Animation().SetStaticValue("infinite", true);
    const DeflectorPtr copied = Deflector::Copy(deflector);
    EXPECT_NE(copied->ID(), deflector->ID());
    EXPECT_EQ(copied->ParentID(), deflector->ParentID());
    EXPECT_EQ(copied->Name(), L"Deflector");
    EXPECT_NE(copied->Shape()->ID(), deflector->Shape()->ID());
    EXPECT_EQ(copied->Shape()->ParentID(), copied->ID());
    EXPECT_TRUE(boost::get<bool>(copied->Shape()->Animation().StaticValue("infinite")));
    EXPECT_FALSE(Deflector::Copy(nullptr));
}

TEST(Force, SettersByKindResetThePartSettersByPointerShareIt) {
    const ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
    // 80 differs from the default of 25, so the check after the change shows that a setter by kind
    // starts from a new part and discards the old settings.
    force->Strategy()->Animation().SetStaticValue("strength", 80.0f);
    // The ID is taken beforehand because the next call replaces the strategy it belongs to.
    const KtID oldStrategy = force->Strategy()->ID();
    force->SetStrategy(ForceStrategy::Attraction);
    EXPECT_EQ(force->Strategy()->Type(), ForceStrategy::Attraction);
    EXPECT_EQ(boost::get<float>(force->Strategy()->Animation().StaticValue("strength")), 25.0f);
    EXPECT_NE(force->Strategy()->ID(), oldStrategy);
    EXPECT_EQ(force->Strategy()->ParentID(), force->ID());
    force->SetShape(Collider::Cuboid);
    EXPECT_EQ(force->Shape()->Type(), Collider::Cuboid);
    EXPECT_EQ(force->Shape()->ParentID(), force->ID());

    const ColliderPtr collider = Collider::Create(Collider::Global);
    const KtID elsewhere = KtID::Generate();
    // A parent that is neither null nor the force makes any re-parenting by the setter visible.
    collider->SetParentID(elsewhere);
    force->SetShape(collider);
    EXPECT_EQ(force->Shape(), collider);
    EXPECT_EQ(collider->ParentID(), elsewhere) << "the caller re-parents a part given by pointer";
    const ForceStrategyPtr strategy = ForceStrategy::Create(ForceStrategy::Detraction);
    force->SetStrategy(strategy);
    EXPECT_EQ(force->Strategy(), strategy);
    // A strategy created on its own has a null parent, and the setter by pointer leaves it so.
    EXPECT_TRUE(strategy->ParentID().IsNull());

    // A refused call must leave the force as it was. The two checks after these throws compare
    // pointers, so even an equal replacement would fail them.
    EXPECT_THROW(force->SetShape(static_cast<Collider::ShapeType>(3)), std::invalid_argument);
    EXPECT_THROW(force->SetStrategy(static_cast<ForceStrategy::StrategyType>(4)), std::invalid_argument);
    // A null pointer is refused too, so a force cannot lose a part through its setters.
    EXPECT_THROW(force->SetShape(ColliderPtr()), std::invalid_argument);
    EXPECT_THROW(force->SetStrategy(ForceStrategyPtr()), std::invalid_argument);
    EXPECT_EQ(force->Shape(), collider);
    EXPECT_EQ(force->Strategy(), strategy);

    const DeflectorPtr deflector = Deflector::Create(Collider::Cuboid);
    const KtID oldCollider = deflector->Shape()->ID();
    deflector->SetShape(Collider::Layer);
    EXPECT_EQ(deflector->Shape()->Type(), Collider::Layer);
    EXPECT_NE(deflector->Shape()->ID(), oldCollider);
    EXPECT_EQ(deflector->Shape()->ParentID(), deflector->ID());
    // The new layer collider has its own defaults; nothing from the replaced cuboid is carried
    // over.
    EXPECT_TRUE(boost::get<KtID>(deflector->Shape()->Animation().StaticValue("layerID")).IsNull());
    EXPECT_FALSE(boost::get<bool>(deflector->Shape()->Animation().StaticValue("mask")));
    // The force above still holds this same collider, so a part given by pointer can have two
    // holders. Taking over its parent ID would then be wrong for one of them.
    deflector->SetShape(collider);
    EXPECT_EQ(collider->ParentID(), elsewhere);
    EXPECT_THROW(deflector->SetShape(static_cast<Collider::ShapeType>(7)), std::invalid_argument);
    // After the failed call the deflector still holds the collider given by pointer.
    EXPECT_EQ(deflector->Shape(), collider);
}

TEST(Force, WritersListTheChildrenInOrder) {
    const ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
    force->SetParentID(KtID::Generate());
    QDomDocument doc;
    const QDomElement element = Root(doc, force->Serialize());
    EXPECT_EQ(element.tagName(), "Force");
    EXPECT_EQ(element.attribute("Version"), "0");
    // The tags are compared as a list, so moving a child within the element fails this test.
    EXPECT_EQ(ChildTags(element), (std::vector<std::string>{"ID", "ParentID", "Name", "Collider",
                                                            "ForceStrategy", "PropertyManager"}));
    EXPECT_EQ(ChildText(element, "ParentID"), force->ParentID().ToStdString());
    EXPECT_EQ(ChildText(element, "Name"), "Force");
    EXPECT_EQ(ChildTags(element.firstChildElement("Collider")), std::vector<std::string>{"GlobalCollider"});
    // The kind of a strategy is told by the tag inside "ForceStrategy", and the shared fields sit
    // one level deeper in "BaseForceStrategy".
    const QDomElement law = element.firstChildElement("ForceStrategy").firstChildElement();
    EXPECT_EQ(law.tagName(), "DirectionalForceStrategy");
    EXPECT_EQ(ChildTags(law), std::vector<std::string>{"BaseForceStrategy"});
    // The strategy's parent is the force's own ID, not the parent of the force.
    EXPECT_EQ(ChildText(law.firstChildElement(), "ParentID"), force->ID().ToStdString());
    EXPECT_EQ(ChildTags(law.firstChildElement()),
              (std::vector<std::string>{"ID", "ParentID", "PropertyManager"}))
        << "the strength scalar is not written";
    // Writing twice gives the same text, so the writer must not draw new IDs or change the force.
    EXPECT_EQ(CanonicalText(force->Serialize()), CanonicalText(force->Serialize()));

    const DeflectorPtr deflector = Deflector::Create(Collider::Cuboid);
    QDomDocument deflectorDoc;
    const QDomElement written = Root(deflectorDoc, deflector->Serialize());
    EXPECT_EQ(written.tagName(), "Deflector");
    EXPECT_EQ(written.attribute("Version"), "0");
    EXPECT_EQ(ChildTags(written),
              (std::vector<std::string>{"ID", "ParentID", "Name", "Collider", "PropertyManager"}));
    EXPECT_EQ(ChildTags(written.firstChildElement("Collider")), std::vector<std::string>{"CuboidCollider"});
}

TEST(Force, InitializePreparesTheColliderThenTheStrategy) {
    CompositionFixture fixture;
    // Both test doubles write to this one log, which is what makes their order relative to each
    // other visible.
    const auto log = std::make_shared<CallLog>();
    const ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
    // The concrete pointer is kept so that the recorded arguments can be read after the force has
    // taken the collider.
    auto collider = std::make_shared<RecordingCollider>("collider", log);
    force->SetShape(collider);
    force->SetStrategy(std::make_shared<FixedForceStrategy>("law", log, KtVector3_32f()));
    force->Initialize(fixture.project, fixture.composition, fixture.effectLayer, 250.5);
    // The collider comes first and gets the time with its fraction; the strategy's entry follows.
    EXPECT_EQ(*log, (CallLog{"collider.Initialize 250.5", "law.Initialize"}));
    EXPECT_EQ(collider->initializedProject, fixture.project);
    EXPECT_EQ(collider->initializedComposition, fixture.composition);
    EXPECT_EQ(collider->initializedLayer, fixture.effectLayer);

    const DeflectorPtr deflector = Deflector::Create(Collider::Cuboid);
    deflector->SetShape(std::make_shared<RecordingCollider>("deflector", log));
    deflector->Initialize(fixture.project, fixture.composition, fixture.effectLayer, -3);
    // The log still holds the two entries of the force, so only the last one is compared. A
    // negative time is passed on unchanged.
    EXPECT_EQ(log->back(), "deflector.Initialize -3");
}

// --- the acceleration step -------------------------------------------------------------------------------

struct ForcedParticle {
    // The figures are picked to show up in results: a mass of 2 halves each force, seed 77 makes
    // the number 85, and 1999.9 truncates to 1999 where rounding would give 2000. The particle
    // needs a system because the switches "isForced" and "isDeflected" are read from it.
    ForcedParticle() : particle(std::make_shared<Particle>()), log(std::make_shared<CallLog>()) {
        particle->System = ParticleSystem::Create();
        particle->Mass = 2.0f;
        particle->Seed = 77;
        particle->Position = KtPoint3_32f(1, 2, 3);
        particle->PropertyTime = 1999.9;
    }
    // Creates a force over all of space and replaces its directional strategy with one that
    // returns the given vector. The strategy is also kept in laws at the same index as the force
    // in forces, so laws[1] belongs to the second force added.
    ForcePtr AddForce(const KtVector3_32f& vector) {
        ForcePtr force = Force::Create(Collider::Global, ForceStrategy::Directional);
        auto law = std::make_shared<FixedForceStrategy>("law", log, vector);
        laws.push_back(law);
        force->SetStrategy(law);
        forces.Append(force);
        return force;
    }
    ParticlePtr particle;
    std::shared_ptr<CallLog> log;
    ForcePtrList forces;
    std::vector<std::shared_ptr<FixedForceStrategy>> laws;
};

TEST(Acceleration, SumsTheActiveForcesDividedByTheMass) {
    ForcedParticle p;
    p.AddForce(KtVector3_32f(2, 0, 0));
    const ForcePtr second = p.AddForce(KtVector3_32f(0, 4, 0));
    // (2, 0, 0) + (0, 4, 0) = (2, 4, 0), and dividing by the mass of 2 gives (1, 2, 0).
    EXPECT_TRUE(SimulationHelper::CalculateAccelerationDueToForces(p.forces, p.particle)
                    .Identical(KtVector3_32f(1, 2, 0)));
    const auto& question = p.laws[1]->questions.at(0);
    EXPECT_EQ(question.number, 77u + 8u);
    EXPECT_EQ(question.time, 1999.9) << "the law gets the untruncated property time";
    // Each law is asked with the collider of its own force, here the second one.
    EXPECT_EQ(question.collider, second->Shape().get());
    EXPECT_TRUE(question.position.Identical(KtPoint3_32f(1, 2, 3)));

    // Switches are read at the truncated property time: "active" goes off at 2000 ms.
    Key(second->Animation(), "active", 0, true);
    // At 1999.9 the switch is looked up at 1999, one before this key, so the second force still
    // counts.
    Key(second->Animation(), "active", 2000, false);
    EXPECT_TRUE(SimulationHelper::CalculateAccelerationDueToForces(p.forces, p.particle)
                    .Identical(KtVector3_32f(1, 2, 0)));
    // Now the lookup falls on the key itself. The second force drops out and (2, 0, 0) / 2 = (1,
    // 0, 0) is left.
    p.particle->PropertyTime = 2000.0;
    EXPECT_TRUE(SimulationHelper::CalculateAccelerationDueToForces(p.forces, p.particle)
                    .Identical(KtVector3_32f(1, 0, 0)));

    // The switch on the particle system overrules the forces: the first one is still active and
    // yet adds nothing.
    p.particle->System->Animation().SetStaticValue("isForced", false);
    EXPECT_TRUE(SimulationHelper::CalculateAccelerationDueToForces(p.forces, p.particle).IsZero());
    EXPECT_TRUE(SimulationHelper::CalculateAccelerationDueToForces(ForcePtrList(), p.particle).IsZero());
}

TEST(Acceleration, AMasslessParticleGetsNoForceAndANegativeMassKeepsTheFormula) {
    ForcedParticle p;
    p.AddForce(KtVector3_32f(2, 0, 0));
    // 5e-7 is not zero but is treated as such, so the limit lies above it. Without this cut-off
    // the division would give huge or infinite accelerations.
    for (float mass : {0.0f, -0.0f, 5e-7f}) {
        p.particle->Mass = mass;
        EXPECT_TRUE(SimulationHelper::CalculateAccelerationDueToForces(p.forces, p.particle).IsZero())
            << mass;
    }
    // Only masses close to zero are cut off, so the sign is kept: 2 / -4 = -0.5, a push against
    // the force.
    p.particle->Mass = -4.0f;
    EXPECT_TRUE(SimulationHelper::CalculateAccelerationDueToForces(p.forces, p.particle)
                    .Identical(KtVector3_32f(-0.5f, 0, 0)));
}

TEST(Acceleration, ASwitchOfAnotherKindThrows) {
    ForcedParticle p;
    const ForcePtr force = p.AddForce(KtVector3_32f(2, 0, 0));
    // The value is an int where a bool is expected. It is not converted, so the step throws
    // instead of taking 1 as true.
    force->Animation().SetStaticValue("active", 1);
    EXPECT_THROW(SimulationHelper::CalculateAccelerationDueToForces(p.forces, p.particle), boost::bad_get);
}

// --- the contact tests -----------------------------------------------------------------------------------

struct DeflectedParticle : ForcedParticle {
    // Adds a deflector whose collider gives a fixed answer. The same x goes into the point and the
    // normal, so a pair such as {3, 3} shows that both came from one collider. The collider is
    // returned so that a test can look at what it was asked.
    std::shared_ptr<RecordingCollider> AddDeflector(const char* name, bool hit, float x) {
        DeflectorPtr deflector = Deflector::Create(Collider::Cuboid);
        auto collider = std::make_shared<RecordingCollider>(name, log);
        collider->hit = hit;
        collider->hitPoint = KtPoint3_32f(x, 0, 0);
        collider->hitNormal = KtVector3_32f(0, x, 0);
        deflector->SetShape(collider);
        deflectors.Append(deflector);
        return collider;
    }
    // The order of this list matters, since the contacts are expected in the same order.
    DeflectorPtrList deflectors;
};

// Runs one of the two collectors on an empty list and reduces each contact to the x of its point
// and the y of its normal. The segment form gets (9, 9, 9) as the segment's other end, a value the
// tests look for later.
std::vector<std::pair<float, float>> Collect(const DeflectedParticle& p, bool swept) {
    std::vector<oxel::pyrel::lib::Contact> contacts;
    if (swept)
        SimulationHelper::CollectSweptContacts(p.deflectors, p.particle, contacts);
    else
        SimulationHelper::CollectSegmentContacts(p.deflectors, KtPoint3_32f(9, 9, 9), p.particle, contacts);
    std::vector<std::pair<float, float>> found;
    for (const auto& c : contacts)
        found.emplace_back(c.Point.x, c.Normal.y);
    return found;
}

TEST(Contacts, EveryActiveDeflectorThatIsHitGivesOneRecordInListOrder) {
    DeflectedParticle p;
    const auto first = p.AddDeflector("first", true, 1);
    const auto missed = p.AddDeflector("missed", false, 2);
    const auto third = p.AddDeflector("third", true, 3);
    // The swept run comes first, so in the records below index 0 is the swept question and index 1
    // the segment one.
    for (bool swept : {true, false}) {
        EXPECT_EQ(Collect(p, swept), (std::vector<std::pair<float, float>>{{1, 1}, {3, 3}}));
    }
    for (const auto& collider : {first, missed, third}) {
        // Two entries for the missed collider as well: a miss is asked in both runs and just
        // leaves no contact.
        ASSERT_EQ(collider->outputsOnEntry.size(), 2u);
        // The third collider is asked after the first has written 1s. Finding zeros on entry
        // proves that the outputs are reset and no earlier contact leaks into the next.
        for (const auto& [point, normal] : collider->outputsOnEntry)
            EXPECT_TRUE(point.IsZero() && normal.IsZero()) << "outputs start at zero for every collider";
        // The swept question carries the particle's position, and the segment question ends at the
        // point passed in by Collect.
        EXPECT_TRUE(collider->segments[0].first.Identical(KtPoint3_32f(1, 2, 3)));
        EXPECT_TRUE(collider->segments[1].second.Identical(KtPoint3_32f(9, 9, 9)));
    }
}

TEST(Contacts, MoreDeflectorsThanAShortListHoldsKeepTheirOrderAndTheirChoice) {
    // Twelve deflectors hit, at x = 1 to 12: the lists of one update outgrow their places in the
    // update and go on in order; the update still takes the farthest swept contact and the nearest
    // segment contacts, as with those two deflectors alone.
    DeflectedParticle many, two;
    // Twelve pairs from {1, 1} to {12, 12}; a lost, repeated or reordered contact would break the
    // comparison.
    std::vector<std::pair<float, float>> expected;
    for (int x = 1; x <= 12; ++x) {
        many.AddDeflector("d", true, float(x));
        expected.emplace_back(float(x), float(x));
    }
    // These two are the nearest and the farthest of the twelve. From (1, 2, 3) the point at x = 1
    // is about 3.6 away and the one at x = 12 about 11.6.
    two.AddDeflector("first", true, 1);
    two.AddDeflector("last", true, 12);
    for (bool swept : {true, false})
        EXPECT_EQ(Collect(many, swept), expected);
    for (DeflectedParticle* p : {&many, &two}) {
        // Both particles start from the same state and velocity, so any difference afterwards can
        // only come from the extra deflectors.
        p->particle->Velocity = KtVector3_32f(3, -4, 5);
        SimulationHelper::UpdateParticle(p->deflectors, p->forces, p->particle, 40.0, 40.0);
    }
    EXPECT_EQ(Fingerprint(*many.particle), Fingerprint(*two.particle));
    // The fingerprints alone would also agree if both updates made the same wrong choice, so the
    // place of the farthest contact is checked directly.
    EXPECT_TRUE(many.particle->Position.Identical(KtPoint3_32f(12, 0, 0))) << many.particle->Position.x;
}

TEST(Contacts, InactiveDeflectorsUndeflectedSystemsAndGlobalCollidersAddNothing) {
    DeflectedParticle p;
    const auto hit = p.AddDeflector("hit", true, 1);
    const DeflectorPtr inactive = p.deflectors[0];
    Key(inactive->Animation(), "active", 0, true);
    Key(inactive->Animation(), "active", 2000, false);
    // 2000.5 truncates to 2000, exactly on the key that switches the deflector off.
    p.particle->PropertyTime = 2000.5;
    EXPECT_TRUE(Collect(p, true).empty());
    EXPECT_TRUE(Collect(p, false).empty());
    EXPECT_TRUE(hit->outputsOnEntry.empty()) << "an inactive deflector's collider is not asked";

    // A little earlier, at 1999, the deflector is active again and gives its one contact, so the
    // empty results above came from the switch.
    p.particle->PropertyTime = 1999.9;
    EXPECT_EQ(Collect(p, false).size(), 1u);
    // The switch on the system wins over a deflector that is itself active.
    p.particle->System->Animation().SetStaticValue("isDeflected", false);
    EXPECT_TRUE(Collect(p, true).empty());
    EXPECT_TRUE(Collect(p, false).empty());

    // A global collider answers yes everywhere without writing a contact: it is never asked.
    DeflectedParticle q;
    q.deflectors.Append(Deflector::Create(Collider::Global));
    // Despite its name this collider is a recording one, set between two global ones. If those
    // were asked, their yes would add contacts before and after the pair {4, 4}.
    q.AddDeflector("global-kind", true, 4)->hit = true;
    q.deflectors.Append(Deflector::Create(Collider::Global));
    EXPECT_EQ(Collect(q, true), (std::vector<std::pair<float, float>>{{4, 4}}));
    EXPECT_EQ(Collect(q, false), (std::vector<std::pair<float, float>>{{4, 4}}));
}

} // namespace
} // namespace pyreltest
