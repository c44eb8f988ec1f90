// The rows of particle effects and their objects and of the twelve preset 3D effects, compared
// as whole tables with the tables written out here; the keys and key-frame flags against the
// objects' own property declarations; the translation contexts of every builder.

#include "CompositionTestKit.h"
#include "RowTableTestKit.h"

#include <composition/CompositionFactory.h>
#include <composition/LayerGroupFactories.h>
#include <composition/Particle3DEffectGroupFactory.h>
#include <composition/PresetEffectGroupFactories.h>

#include <project/CameraLayer.h>
#include <project/LightLayer.h>
#include <project/Mask.h>
#include <project/ProjectTextureImageCache.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/Tracker.h>
#include <project/testing/AssetTestSupport.h>
#include <project/testing/LayerTestSupport.h>
#include <pyrel/Bonfire3DEffect.h>
#include <pyrel/Cloud3DEffects.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/ExplodingDebris3DEffect.h>
#include <pyrel/FallingDebris3DEffect.h>
#include <pyrel/FlameExplosion3DEffect.h>
#include <pyrel/MissileSmoke3DEffect.h>
#include <pyrel/MuzzleFlash3DEffect.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/Rain3DEffect.h>
#include <pyrel/SciFiShockwave3DEffect.h>
#include <pyrel/Smoke3DEffect.h>
#include <pyrel/Sparks3DEffect.h>

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <map>

namespace comptest {
namespace {

namespace project = oxel::project;
namespace pyrel = oxel::pyrel;
using oxel::ui::composition::CompositionFactory;
using oxel::ui::composition::Particle3DEffectGroupFactory;

// A 3D effect of any kind identifier.
class KindEffect : public layertest::FakeEffect {
public:
    // Lets a test choose the kind that an effect reports without building a real preset, which
    // shows that the factory picks its groups from EffectID().
    explicit KindEffect(const kcore::KtID& kind) : m_kind(kind) {}
    const kcore::KtID& EffectID() const override { return m_kind; }

private:
    kcore::KtID m_kind;
};

// What in row's subtree disagrees with the property managers of the objects owning the rows:
// a key the owner lacks, or a key-frame flag that differs from what the owner can animate.
QStringList DeclarationFaults(const TreeItemPtr& row,
                              const std::map<kcore::KtID, project::PropertyManager*>& managers) {
    // Stays empty when the rows agree with the declarations. A faulty row adds one line, because
    // the checks below form a chain that stops at the first failure.
    QStringList faults;
    // Held in a std::function so that the lambda can call itself through the captured reference
    // while it walks down the children.
    std::function<void(const TreeItemPtr&)> visit = [&](const TreeItemPtr& r) {
        // Rows of other kinds are not checked themselves, but their children are still visited, so
        // properties inside nested groups are reached.
        if (r->ItemKind() == TreeItem::KindProperty) {
            // A property row names the object whose property it shows, while an object's own row
            // names the object above it. For a shape's properties the map must therefore hold the
            // shape's ID, although the shape's row has the emitter system as its owner.
            const auto found = managers.find(r->OwnerID());
            const char* key = r->Key().c_str();
            // The order of the checks matters: the manager can be used once the owner is found,
            // and the key-frame question is put for a declared key. The flag has to match in both
            // directions, so a property that can be animated but is not offered is a fault too. A
            // linked scale control needs a second property named after its key: a row keyed scale
            // also needs scaleLinked.
            if (found == managers.end())
                faults << QStringLiteral("unknown owner of %1").arg(key);
            else if (!found->second->HasProperty(key))
                faults << QStringLiteral("no property %1").arg(key);
            else if (found->second->CanAnimate(key) != bool(r->RowOptions() & TreeItem::CanKeyFrame))
                faults << QStringLiteral("key-frame flag of %1").arg(key);
            else if (r->ControlType() == TreeItem::ControlScaleLinked &&
                     !found->second->HasProperty((r->Key() + "Linked").c_str()))
                faults << QStringLiteral("no link state of %1").arg(key);
        }
        for (const TreeItemPtr& child : r->Children())
            visit(child);
    };
    visit(row);
    return faults;
}

// --- the particle effect and its objects --------------------------------------------------------

TEST(ParticleRowTables, TheEffectAndItsEmitterSystems) {
    const project::Effect3DPtr effect = pyrel::Particle3DEffect::Create(pyrel::EmitterShape::Point);
    const TreeItemPtr row = CompositionFactory::CreateEffect3DItem(effect);
    // The groups for emitters, deflectors and forces are expected empty. Rows for such objects
    // come from factory calls of their own, which this test and the ones below make one by one.
    EXPECT_EQ(Table(row), Golden(R"~(
1603 "Effect3D" f3
  2102 "General" f3
    preview "Preview" c1012 f3
    timeShift "Time Shift" c1009 f3 [-60..60 d1 s]
    timeScale "Time Scale" c1009 f11 [0..1000 d1 %]
  2105 "Emitters" f3
  2106 "Deflectors" f3
  2107 "Forces" f3
)~"));
    EXPECT_EQ(row->ObjectID(), effect->ID());
    EXPECT_EQ(RowFormatFaults(row), QStringList());

    // This system is never added to the effect, so the owner ID checked below has to come from the
    // row handed to the factory.
    const pyrel::EmitterSystemPtr root = pyrel::EmitterSystem::Create(pyrel::EmitterShape::Point);
    const TreeItemPtr rootRow = Particle3DEffectGroupFactory::CreateEmitterSystemItem(row, root);
    EXPECT_EQ(Table(rootRow), Golden(R"~(
1700 "Root Emitter" f3
  2102 "General" f3
    active "Active" c1012 f11
  2108 "Particle Systems" f3
  2109 "Mobile Emitters" f3
)~"));
    EXPECT_EQ(rootRow->ObjectID(), root->ID());
    EXPECT_EQ(rootRow->OwnerID(), effect->ID());
    EXPECT_EQ(RowFormatFaults(rootRow), QStringList());

    const pyrel::ParticleSystemPtr mobile = pyrel::ParticleSystem::CreateFreeEmitters();
    // The row of the mobile particle system is made by hand, as the factory needs just a parent
    // row with the right type and object ID. The system inside it is labelled Free Emitter and
    // expects neither a General group nor a list of mobile emitters.
    const TreeItemPtr mobileRow = TreeItem::CreateObjectItem(oxel::ui::common::DataTypeFreeParticleSystem,
                                                             QString(), 3, mobile->ID(), root->ID());
    const pyrel::EmitterSystemPtr& free = mobile->FreeEmitterSystem();
    const TreeItemPtr freeRow = Particle3DEffectGroupFactory::CreateEmitterSystemItem(mobileRow, free);
    EXPECT_EQ(Table(freeRow), Golden(R"~(
1700 "Free Emitter" f3
  2108 "Particle Systems" f3
)~"));
    // As with the root emitter, the owner is the object of the row above, which is the mobile
    // particle system here and not the root.
    EXPECT_EQ(freeRow->OwnerID(), mobile->ID());
}

// Starts with a line break and ends without one, so that it can be appended to a header and
// followed by more rows. The two leading spaces are part of the comparison: they put the rows
// directly under the shape.
const char* const kShapeOrientation = R"~(
  position "Position" c1002 f11
  orientation "Orientation" c1019 f11
  rotationX "Rotation (X)" c1011 f11
  rotationY "Rotation (Y)" c1011 f11
  rotationZ "Rotation (Z)" c1011 f11)~";

// Joins a shape's table from the header, the attach row if wanted, the placement rows shared by
// the shapes and the rest that belongs to the type. The order counts, because tables are compared
// whole and the attach row has to stand before the position.
std::string ShapeTable(const char* rest, bool attached = true) {
    std::string text = R"~(1701 "Shape" f3)~";
    if (attached)
        text += "\n  layerID \"Attach to Layer\" c1021 f3";
    text += kShapeOrientation;
    text += rest;
    return Golden(text.c_str());
}

TEST(ParticleRowTables, ShapesByTypeAndWhoseEmitterTheyAre) {
    // A point has nothing beyond its placement rows. The scale rows of circle and quad end in
    // m1000, those of sphere and cuboid do not. The last case repeats the circle with free set,
    // and its table differs from the first circle's in the missing attach row alone.
    const struct {
        pyrel::EmitterShape::ShapeType type;
        bool free;
        std::string table;
    } cases[] = {
        {pyrel::EmitterShape::Point, false, ShapeTable("")},
        {pyrel::EmitterShape::Circle, false, ShapeTable(R"~(
  scale "Scale" c1006 f11 m1000
  radius "Radius" c1009 f11 [0..2147483647 d1 px]
  boundary "Boundary" c1012 f3)~")},
        {pyrel::EmitterShape::Quad, false, ShapeTable(R"~(
  scale "Scale" c1006 f11 m1000
  width "Width" c1009 f11 [0..2147483647 d1 px]
  height "Height" c1009 f11 [0..2147483647 d1 px]
  boundary "Boundary" c1012 f3)~")},
        {pyrel::EmitterShape::Sphere, false, ShapeTable(R"~(
  scale "Scale" c1006 f11
  radius "Radius" c1009 f11 [0..2147483647 d1 px]
  boundary "Boundary" c1012 f3)~")},
        {pyrel::EmitterShape::Cuboid, false, ShapeTable(R"~(
  scale "Scale" c1006 f11
  width "Width" c1009 f11 [0..2147483647 d1 px]
  height "Height" c1009 f11 [0..2147483647 d1 px]
  depth "Depth" c1009 f11 [0..2147483647 d1 px]
  boundary "Boundary" c1012 f3)~")},
        // A free emitter moves with its particles and attaches to no layer.
        {pyrel::EmitterShape::Circle, true,
         ShapeTable(R"~(
  scale "Scale" c1006 f11 m1000
  radius "Radius" c1009 f11 [0..2147483647 d1 px]
  boundary "Boundary" c1012 f3)~",
                    false)},
    };
    for (const auto& c : cases) {
        // Both circle cases create their system in the same way; that one of them counts as free
        // is told to the factory by the separate argument.
        const pyrel::EmitterSystemPtr system = pyrel::EmitterSystem::Create(c.type);
        const TreeItemPtr row =
            Particle3DEffectGroupFactory::CreateEmitterShapeItem(system, system->Shape(), c.free);
        EXPECT_EQ(Table(row), c.table) << int(c.type);
        EXPECT_EQ(row->ObjectID(), system->Shape()->ID());
        EXPECT_EQ(row->OwnerID(), system->ID());
        EXPECT_EQ(RowFormatFaults(row), QStringList());
        // The map holds the shape alone, so a property row that named the system or anything else
        // as its owner would be reported as an unknown owner.
        EXPECT_EQ(DeclarationFaults(row, {{system->Shape()->ID(), &system->Shape()->Animation()}}),
                  QStringList());
    }
}

TEST(ParticleRowTables, TrajectoriesByStrategy) {
    // Cone and disc share these rows: they are different types with the same expected table.
    const std::string rotations = R"~(
  orientation "Orientation" c1019 f11
  rotationX "Rotation (X)" c1011 f11
  rotationY "Rotation (Y)" c1011 f11
  rotationZ "Rotation (Z)" c1011 f11
  radius "Radius" c1011 f11 [r 0..180])~";
    // Outwards and inwards have nothing to set. Their rows text is empty, which makes the expected
    // table the header line alone.
    const struct {
        pyrel::DirectionStrategy::StrategyType type;
        std::string rows;
    } cases[] = {
        {pyrel::DirectionStrategy::Cone, rotations},
        {pyrel::DirectionStrategy::Outwards, ""},
        {pyrel::DirectionStrategy::Inwards, ""},
        {pyrel::DirectionStrategy::Disc, rotations},
        {pyrel::DirectionStrategy::Random, "\n  seed \"Seed\" c1008 f11 [1..1000000 d1]"},
        // Labelled after what the user places, not after its key.
        {pyrel::DirectionStrategy::Target, "\n  target \"Position\" c1002 f11"},
    };
    // One system serves all the cases, since the strategies are created on their own and the
    // system supplies the owner ID of the row.
    const pyrel::EmitterSystemPtr system = pyrel::EmitterSystem::Create(pyrel::EmitterShape::Point);
    for (const auto& c : cases) {
        const pyrel::DirectionStrategyPtr strategy = pyrel::DirectionStrategy::Create(c.type);
        const TreeItemPtr row = Particle3DEffectGroupFactory::CreateDirectionStrategyItem(system, strategy);
        EXPECT_EQ(Table(row), Golden(("1702 \"Trajectory\" f3" + c.rows).c_str())) << int(c.type);
        EXPECT_EQ(row->OwnerID(), system->ID());
        EXPECT_EQ(DeclarationFaults(row, {{strategy->ID(), &strategy->Animation()}}), QStringList());
    }
}

TEST(ParticleRowTables, DeflectorsForcesAndTheirParts) {
    const project::Effect3DPtr effect = pyrel::Particle3DEffect::Create(pyrel::EmitterShape::Point);
    const pyrel::DeflectorPtr deflector = pyrel::Deflector::Create(pyrel::Collider::Layer);
    deflector->SetName(L"Wall");
    // The deflector's table has no row for its collider, and the force's table below has none for
    // its collider or strategy. Those rows are built by separate calls further down and checked
    // there.
    const TreeItemPtr deflectorRow = Particle3DEffectGroupFactory::CreateDeflectorItem(effect, deflector);
    EXPECT_EQ(Table(deflectorRow), Golden(R"~(
1705 "Wall" f3
  2102 "General" f3
    active "Active" c1012 f11
)~"));
    EXPECT_EQ(deflectorRow->OwnerID(), effect->ID());

    const pyrel::ForcePtr force =
        pyrel::Force::Create(pyrel::Collider::Cuboid, pyrel::ForceStrategy::Turbulence);
    force->SetName(L"Wind");
    const TreeItemPtr forceRow = Particle3DEffectGroupFactory::CreateForceItem(effect, force);
    EXPECT_EQ(Table(forceRow), Golden(R"~(
1706 "Wind" f3
  2102 "General" f3
    active "Active" c1012 f11
)~"));

    // The data type and the collider decide different things. The type gives the row its number,
    // 1800 for a deflector's collider and 1801 for a force's, and the collider's kind gives the
    // rows below it. The owner is passed as an ID, so the same call works for both.
    const TreeItemPtr layerCollider = Particle3DEffectGroupFactory::CreateColliderItem(
        oxel::ui::common::DataTypeDeflectorCollider, deflector->ID(), deflector->Shape());
    EXPECT_EQ(Table(layerCollider), Golden(R"~(
1800 "Shape" f3
  mask "Mask" c1012 f11
  layerID "Source Layer" c1021 f3
  infinite "Infinite Plane" c1012 f11
)~"));
    EXPECT_EQ(layerCollider->OwnerID(), deflector->ID());
    const TreeItemPtr cuboidCollider = Particle3DEffectGroupFactory::CreateColliderItem(
        oxel::ui::common::DataTypeForceCollider, force->ID(), force->Shape());
    EXPECT_EQ(Table(cuboidCollider), Golden(R"~(
1801 "Shape" f3
  mask "Mask" c1012 f11
  position "Position" c1002 f11
  orientation "Orientation" c1019 f11
  rotationX "Rotation (X)" c1011 f11
  rotationY "Rotation (Y)" c1011 f11
  rotationZ "Rotation (Z)" c1011 f11
  scale "Scale" c1006 f11
  width "Width" c1009 f11 [0..2147483647 d1 px]
  height "Height" c1009 f11 [0..2147483647 d1 px]
  depth "Depth" c1009 f11 [0..2147483647 d1 px]
)~"));
    // A global collider expects no rows at all, not even the mask row that the layer and cuboid
    // kinds share. It was never given to the deflector whose ID is passed, so the call has to work
    // from its arguments.
    const pyrel::ColliderPtr global = pyrel::Collider::Create(pyrel::Collider::Global);
    EXPECT_EQ(Table(Particle3DEffectGroupFactory::CreateColliderItem(
                  oxel::ui::common::DataTypeDeflectorCollider, deflector->ID(), global)),
              Golden(R"~(1800 "Shape" f3)~"));

    // Attraction and detraction accept a strength down to -100, where directional and turbulence
    // start at 0. Smooth and seed appear for turbulence alone, ahead of the strength.
    const struct {
        pyrel::ForceStrategy::StrategyType type;
        const char* rows;
    } strategies[] = {
        {pyrel::ForceStrategy::Directional, R"~(
  orientation "Orientation" c1019 f11
  rotationX "Rotation (X)" c1011 f11
  rotationY "Rotation (Y)" c1011 f11
  rotationZ "Rotation (Z)" c1011 f11
  strength "Strength" c1009 f11 [0..100 d1 %])~"},
        {pyrel::ForceStrategy::Attraction, R"~(
  strength "Strength" c1009 f11 [-100..100 d1 %])~"},
        {pyrel::ForceStrategy::Detraction, R"~(
  strength "Strength" c1009 f11 [-100..100 d1 %])~"},
        {pyrel::ForceStrategy::Turbulence, R"~(
  smooth "Smooth" c1009 f3 [1..100 d1 %]
  seed "Seed" c1008 f3 [1..1000000 d1]
  strength "Strength" c1009 f11 [0..100 d1 %])~"},
    };
    for (const auto& s : strategies) {
        const pyrel::ForceStrategyPtr strategy = pyrel::ForceStrategy::Create(s.type);
        // The strategy comes first here and the object owning it second, the reverse of the call
        // for direction strategies.
        const TreeItemPtr row = Particle3DEffectGroupFactory::CreateForceStrategyItem(strategy, force);
        EXPECT_EQ(Table(row), Golden((std::string("1802 \"Type\" f3") + s.rows).c_str())) << int(s.type);
        EXPECT_EQ(row->OwnerID(), force->ID());
        EXPECT_EQ(DeclarationFaults(row, {{strategy->ID(), &strategy->Animation()}}), QStringList());
    }

    // A collider has a property manager separate from that of the deflector or force holding it.
    // Listing both sorts lets one map serve all four rows checked in the loop; the global collider
    // is not among them, having no property rows.
    const std::map<kcore::KtID, project::PropertyManager*> managers = {
        {deflector->ID(), &deflector->Animation()},
        {deflector->Shape()->ID(), &deflector->Shape()->Animation()},
        {force->ID(), &force->Animation()},
        {force->Shape()->ID(), &force->Shape()->Animation()}};
    for (const TreeItemPtr& row : {deflectorRow, forceRow, layerCollider, cuboidCollider}) {
        EXPECT_EQ(DeclarationFaults(row, managers), QStringList()) << row->Name().toStdString();
        EXPECT_EQ(RowFormatFaults(row), QStringList()) << row->Name().toStdString();
    }
}

// Shared by ordinary and mobile particle systems. The variation rows repeat the labels of the
// first group, so life and lifeVariation are both shown as Life, and the key and the group tell
// them apart. Their ranges are not copies, though: scale starts at -1000 and mass at 1, while
// scaleVariation and massVariation start at 0.
const char* const kParticleMovement = R"~(
  2102 "Movement" f3
    life "Life" c1009 f11 [0..30 d1 s]
    scale "Scale" c1009 f11 [-1000..1000 d1 %]
    speed "Speed" c1009 f11
    acceleration "Acceleration" c1004 f11
    centerOfMass "Center of Mass" c1002 f11
    orientationX "Rotation (X)" c1011 f11
    orientationY "Rotation (Y)" c1011 f11
    orientationZ "Rotation (Z)" c1011 f11
    orientationSpeedX "Rotation Per Second (X)" c1011 f11
    orientationSpeedY "Rotation Per Second (Y)" c1011 f11
    orientationSpeedZ "Rotation Per Second (Z)" c1011 f11
    mass "Mass" c1009 f11 [1..1000 d1]
    bounce "Bounce" c1009 f11 [0..100 d1 %]
    friction "Friction" c1009 f11 [0..100 d1 %]
  2102 "Movement Variation" f3
    lifeVariation "Life" c1009 f11 [0..30 d1 s]
    scaleVariation "Scale" c1009 f11 [0..1000 d1 %]
    speedVariation "Speed" c1009 f11 [0..2147483647 d1]
    accelerationVariation "Acceleration" c1004 f11 [v 0..2147483648]
    centerOfMassVariation "Center of Mass" c1002 f11 [p 0..2147483647]
    orientationVariationX "Rotation (X)" c1011 f11 [r 0..10000000 turns]
    orientationVariationY "Rotation (Y)" c1011 f11 [r 0..10000000 turns]
    orientationVariationZ "Rotation (Z)" c1011 f11 [r 0..10000000 turns]
    orientationSpeedVariationX "Rotation Per Second (X)" c1011 f11 [r 0..10000000 turns]
    orientationSpeedVariationY "Rotation Per Second (Y)" c1011 f11 [r 0..10000000 turns]
    orientationSpeedVariationZ "Rotation Per Second (Z)" c1011 f11 [r 0..10000000 turns]
    massVariation "Mass" c1009 f11 [0..1000 d1]
    bounceVariation "Bounce" c1009 f11 [0..100 d1 %]
    frictionVariation "Friction" c1009 f11 [0..100 d1 %])~";

// Ends inside the General group, without a closing line break, so that a caller can add rows to
// that group before the next one begins.
const char* const kParticleGeneral = R"~(
  2102 "General" f3
    active "Active" c1012 f11
    isDeflected "Affected by Deflectors" c1012 f11
    isForced "Affected by Forces" c1012 f11
    seed "Seed" c1008 f11 [1..1000000 d1]
    particlesPerSecond "Particles Per Second" c1009 f11 [0..100000 d1]
    attachStrength "Emitter Attachment" c1009 f11 [0..100 d1 %]
    velocityFromMotion "Velocity From Emitter" c1009 f11 [0..100 d1 %])~";

TEST(ParticleRowTables, ParticleSystemsOrdinaryAndMobile) {
    const pyrel::EmitterSystemPtr system = pyrel::EmitterSystem::Create(pyrel::EmitterShape::Point);
    const pyrel::ParticleSystemPtr ordinary = pyrel::ParticleSystem::Create();
    ordinary->SetName(L"Sparks");
    const TreeItemPtr row = Particle3DEffectGroupFactory::CreateParticleSystemItem(system, ordinary);
    std::string ordinaryTable = R"~(1703 "Sparks" f3)~";
    ordinaryTable += kParticleGeneral;
    // The two appearance groups belong to the ordinary system. The mobile system's table below
    // goes from General straight to Movement.
    ordinaryTable += R"~(
  2102 "Appearance" f3
    #4401 "Textures" c1024 f2
    splittable "Intersect Layers" c1012 f3
    billboard "Billboard" c1012 f3
    alignToMotion "Align to Motion" c1012 f3
    angle "Texture Angle" c1011 f11
    spin "Texture Angle Per Second" c1011 f11
    blend "Blend" c1015 f3 {Normal=0, Add=2, Multiply=9}
    applyColor "Color Source" c1015 f3 {Texture Color=0, Birth Color=1, Current Color=2}
    applyAlpha "Alpha Source" c1015 f3 {Texture Alpha=0, Birth Alpha=1, Current Alpha=2}
    alphaBoost "Alpha Boost" c1009 f3 [0..100 d1]
    color "Color" c1013 f11
    alpha "Alpha" c1023 f11
  2102 "Appearance Variation" f3
    angleVariation "Texture Angle" c1011 f11 [r 0..10000000 turns]
    spinVariation "Texture Angle Per Second" c1011 f11 [r 0..10000000 turns]
    colorVariation "Color" c1009 f11 [0..100 d1 %]
    alphaVariation "Alpha" c1009 f11 [0..100 d1 %])~";
    ordinaryTable += kParticleMovement;
    EXPECT_EQ(Table(row), Golden(ordinaryTable.c_str()));
    EXPECT_EQ(row->ObjectID(), ordinary->ID());
    EXPECT_EQ(row->OwnerID(), system->ID());
    EXPECT_EQ(RowFormatFaults(row), QStringList());
    // One particle system owns the property rows of all five groups, so a single manager covers
    // the General, Appearance and Movement rows together with both variation groups.
    EXPECT_EQ(DeclarationFaults(row, {{ordinary->ID(), &ordinary->Animation()}}), QStringList());

    const pyrel::ParticleSystemPtr mobile = pyrel::ParticleSystem::CreateFreeEmitters();
    mobile->SetName(L"");
    const TreeItemPtr mobileRow = Particle3DEffectGroupFactory::CreateParticleSystemItem(system, mobile);
    std::string mobileTable = R"~(1707 "" f3)~";
    mobileTable += kParticleGeneral;
    // The four spaces keep this row inside the General group. It has to be added before the
    // movement text, which opens a new group at two spaces; after it, the row would be expected
    // under Movement Variation.
    mobileTable += "\n    alignToFreeEmitter \"Align Mobile Emitter to Motion\" c1012 f11";
    mobileTable += kParticleMovement;
    EXPECT_EQ(Table(mobileRow), Golden(mobileTable.c_str()));
    EXPECT_EQ(DeclarationFaults(mobileRow, {{mobile->ID(), &mobile->Animation()}}), QStringList());
}

// --- the presets -------------------------------------------------------------------------------

struct PresetCase {
    // Becomes the last part of the test name, so it must be unique among the cases and made of
    // letters, digits or underscores, as Google Test requires.
    const char* name;
    // Points at the identifier in the effect library, which the tests read when they run. It is
    // used twice: to give the fake effect its kind and to check the kind of the real one.
    const kcore::KtID* kind;
    // Builds the real preset for the declaration check. The kinds share this signature, and
    // MuzzleFlash, whose Create takes no image cache, ignores the argument.
    std::function<project::Effect3DPtr(project::ProjectTextureImageCache&)> make;
    // The rows below the header, starting with a line break. The header is the same for all the
    // kinds and is added by the test.
    std::string groups;
};

class PresetRows : public testing::TestWithParam<PresetCase> {};

TEST_P(PresetRows, HaveTheirGroupsInOrder) {
    const PresetCase& c = GetParam();
    // The fake with the right kind is enough to test the choice of groups, their order and their
    // labels. Whether the keys exist in the real preset is left to the next test, so a failure
    // here points at the factory or at the table.
    const auto effect = std::make_shared<KindEffect>(*c.kind);
    const TreeItemPtr row = CompositionFactory::CreateEffect3DItem(effect);
    EXPECT_EQ(Table(row), Golden((std::string("1603 \"Effect3D\" f3") + c.groups).c_str()));
    EXPECT_EQ(RowFormatFaults(row), QStringList());
}

TEST_P(PresetRows, KeysAndFlagsAgreeWithThePresetsDeclarations) {
    // Declared before the effect and therefore destroyed after it, so the cache is still there for
    // as long as the preset lives.
    project::ProjectTextureImageCache cache;
    const project::Effect3DPtr effect = GetParam().make(cache);
    // Both assertions have to end the test. A null effect would be dereferenced on the next line,
    // and an effect of another kind would let the check pass for a preset other than the one in
    // the test's name.
    ASSERT_TRUE(effect);
    ASSERT_EQ(effect->EffectID(), *GetParam().kind);
    // The property rows of a preset belong to the effect itself, so one manager is enough here,
    // unlike the particle effect with its separate shapes, colliders and strategies.
    EXPECT_EQ(DeclarationFaults(CompositionFactory::CreateEffect3DItem(effect),
                                {{effect->ID(), &effect->Animation()}}),
              QStringList());
}

// Gives the presets whose Create takes an image cache the signature that PresetCase::make expects,
// with the result converted to the common effect pointer. A preset with other arguments needs a
// lambda, as MuzzleFlash has.
template <class Preset> project::Effect3DPtr MakePreset(project::ProjectTextureImageCache& cache) {
    return Preset::Create(cache);
}

// Twelve kinds with two tests apiece, under names such as
// Kinds/PresetRows.HaveTheirGroupsInOrder/Smoke. Equal keys do not mean equal rows: density
// reaches 5000 for Smoke, 1000 for MissileSmoke and 100 for the clouds, and speed may be negative
// for Smoke but not for MissileSmoke. A range changed for one kind therefore must not spread to
// the others. FluffyCloud and StormCloud expect the same table, and the translation test at the
// end tells their factories apart.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PresetRows,
    testing::Values(
        PresetCase{"MuzzleFlash", &pyrel::EffectGUID::MuzzleFlash3DEffect,
                   [](project::ProjectTextureImageCache&) { return pyrel::MuzzleFlash3DEffect::Create(); },
                   R"~(
  2102 "Appearance" f3
    preview "Preview" c1012 f3
    #4401 "Textures" c1024 f2
    blend "Blend" c1015 f3 {Normal=0, Add=2, Multiply=9}
    colorize "Colorize" c1012 f3
    alphaBoost "Alpha Boost" c1009 f3 [0..100 d1]
    color "Color" c1013 f11
    colorVariation "Color Variation" c1009 f11 [0..100 d1 %]
    active "Active" c1012 f11
    rateOfFire "Rate of Fire" c1008 f11 [0..100 d0 %]
    seed "Seed" c1008 f11 [1..1000000 d1]
    blurStrength "Blur Strength" c1009 f11 [0..100 d1 %]
  2102 "Core Flare" f3
    coreActive "Active" c1012 f11
    coreScale "Scale" c1009 f11 [-1000..1000 d1 %]
    coreBarrelGap "Barrel Gap" c1009 f11 [0..5000 d1 px]
    coreLength "Length" c1009 f11 [1..5000 d1]
    coreLengthTaper "Length Taper" c1009 f11 [0..100 d1 %]
    coreHeight "Radius" c1009 f11 [1..5000 d1]
    coreHeightTaper "Radius Taper" c1009 f11 [0..100 d1 %]
    coreJitter "Jitter" c1009 f11 [0..100 d1 %]
    coreIntensity "Intensity" c1009 f11 [0..100 d1 %]
  2102 "Side Flares" f3
    sideActive "Active" c1012 f11
    sideScale "Scale" c1009 f11 [-1000..1000 d1 %]
    sideNumberOfFlares "Number of Flares" c1008 f11 [0..20 d1]
    sideBarrelGap "Barrel Gap" c1009 f11 [0..5000 d1 px]
    sideBarrelAngle "Barrel Angle" c1011 f11 [r 0..180]
    sideBarrelRotation "Barrel Rotation" c1011 f11
    sideLength "Length" c1009 f11 [1..5000 d1]
    sideLengthTaper "Length Taper" c1009 f11 [0..100 d1 %]
    sideHeight "Radius" c1009 f11 [1..5000 d1]
    sideHeightTaper "Radius Taper" c1009 f11 [0..100 d1 %]
    sideJitter "Jitter" c1009 f11 [0..100 d1 %]
    sideIntensity "Intensity" c1009 f11 [0..100 d1 %])~"},
        PresetCase{"Smoke", &pyrel::EffectGUID::Smoke3DEffect, MakePreset<pyrel::Smoke3DEffect>, R"~(
  2102 "General" f3
    preview "Preview" c1012 f3
    active "Active" c1012 f11
    position "Position" c1002 f11
  2102 "Smoke" f3
    thickness "Thickness" c1007 f3 [1..4 d1]
    density "Density" c1009 f11 [0..5000 d1]
    gravityStrength "Gravity Strength" c1009 f11 [-100..100 d1]
    linger "Linger" c1009 f11 [0..100 d1]
    lingerVariation "Linger Variation" c1009 f11 [0..100 d1]
    size "Size" c1009 f11 [0..500 d1]
    speed "Speed" c1009 f11 [-10000..10000 d1]
    speedVariation "Speed Variation" c1009 f11 [0..10000 d1]
    turbulence "Turbulence" c1009 f11 [0..100 d1]
    color "Color" c1013 f11)~"},
        PresetCase{"Bonfire", &pyrel::EffectGUID::Bonfire3DEffect, MakePreset<pyrel::Bonfire3DEffect>, R"~(
  2102 "General" f3
    preview "Preview" c1012 f3
    target "Target" c1002 f11
    height "Height" c1009 f11 [0..100 d1]
  2102 "Fire" f3
    fireActive "Active" c1012 f11
    fireSpread "Spread" c1009 f11 [0..1000 d1]
    fireFerocity "Ferocity" c1007 f3 [1..4 d1]
    fireIntensity "Intensity" c1009 f11 [0..1000 d1]
    fireSize "Size" c1009 f11 [0..500 d1]
    fireColor "Color" c1013 f11
  2102 "Smoke" f3
    smokeActive "Active" c1012 f11
    smokeSpread "Spread" c1009 f11 [0..1000 d1]
    smokeThickness "Thickness" c1007 f3 [1..4 d1]
    smokeDensity "Density" c1009 f11 [0..1000 d1]
    smokeSize "Size" c1009 f11 [0..500 d1]
    smokeColorFromFire "Color from Fire" c1009 f11 [0..100 d1 %]
    smokeColor "Color" c1013 f11
  2102 "Embers" f3
    emberActive "Active" c1012 f11
    emberSpread "Spread" c1009 f11 [0..1000 d1]
    emberVariation "Variation" c1007 f3 [0..4 d1]
    emberAmount "Amount" c1009 f11 [0..1000 d1]
    emberTurbulence "Turbulence" c1009 f11 [0..100 d1]
    emberSize "Size" c1009 f11 [0..500 d1]
    emberColor "Color" c1013 f11)~"},
        PresetCase{"FlameExplosion", &pyrel::EffectGUID::FlameExplosion3DEffect,
                   MakePreset<pyrel::FlameExplosion3DEffect>, R"~(
  2102 "General" f3
    preview "Preview" c1012 f3
    duration "Duration" c1009 f3 [0..60 d1 s]
  2102 "Flame Explosion" f3
    seed "Seed" c1008 f11 [1..1000000 d1]
    ferocity "Ferocity" c1009 f11 [0..100 d1]
    growth "Growth" c1009 f11 [0..100 d1]
    dirtyness "Dirtyness" c1009 f11 [0..100 d1]
    color "Color" c1013 f11)~"},
        PresetCase{"SciFiShockwave", &pyrel::EffectGUID::SciFiShockwave3DEffect,
                   MakePreset<pyrel::SciFiShockwave3DEffect>, R"~(
  2102 "General" f3
    preview "Preview" c1012 f3
    duration "Duration" c1009 f3 [4..60 d1 s]
    type "Type" c1015 f3 {Flame=0, Plasma=1, Ripple=2}
    width "Width" c1009 f3 [0..100 d1 %]
    height "Height" c1009 f3 [0..100 d1 %]
    speed "Speed" c1009 f11 [-10000..10000 d1]
    size "Size" c1009 f11 [0..500 d1]
  2102 "Band" f3
    bandColor "Color" c1013 f11
    bandColorVariation "Color Variation" c1009 f11 [0..100 d1 %]
  2102 "Trail" f3
    trailAmount "Amount" c1009 f3 [0..1000 d1]
    trailColor "Color" c1013 f11
    trailColorVariation "Color Variation" c1009 f11 [0..100 d1 %])~"},
        PresetCase{"FallingDebris", &pyrel::EffectGUID::FallingDebris3DEffect,
                   MakePreset<pyrel::FallingDebris3DEffect>, R"~(
  2102 "General" f3
    preview "Preview" c1012 f3
    fallDuration "Fall Duration" c1009 f3 [0..60 d1 s]
    emitterScale "Scale Fall Area" c1006 f3
    floorPlaneID "Floor Plane Layer" c1021 f3
    infiniteFloorPlane "Infinite Floor Plane" c1012 f11
    gravityStrength "Gravity Strength" c1009 f11 [0..100 d1]
    color "Color" c1013 f11
  2102 "Debris" f3
    debrisActive "Active" c1012 f3
    debrisLife "Life Duration" c1009 f3 [0..10 d1 s]
    debrisType "Type" c1015 f3 {Concrete=0, Brick=1, Rock=2}
    debrisAmount "Amount" c1009 f3 [0..1000 d1]
    debrisMinSize "Minimum Size" c1009 f3 [0..500 d1]
    debrisMaxSize "Maximum Size" c1009 f3 [0..500 d1]
  2102 "Dust" f3
    dustActive "Active" c1012 f3
    dustLife "Life Duration" c1009 f3 [0..10 d1 s]
    dustDensity "Density" c1009 f3 [0..1000 d1])~"},
        PresetCase{"ExplodingDebris", &pyrel::EffectGUID::ExplodingDebris3DEffect,
                   MakePreset<pyrel::ExplodingDebris3DEffect>, R"~(
  2102 "General" f3
    preview "Preview" c1012 f3
    duration "Duration" c1009 f3 [2..60 d1 s]
    spread "Spread" c1011 f3 [r 0..90]
    color "Color" c1013 f11
  2102 "Debris" f3
    debrisActive "Active" c1012 f3
    debrisType "Type" c1015 f3 {Sand=0, Mud=1, Rock=2, Masonry=3}
    debrisAmount "Amount" c1009 f3 [0..1000 d1]
    debrisMinSize "Minimum Size" c1009 f3 [0..500 d1]
    debrisMaxSize "Maximum Size" c1009 f3 [0..500 d1]
    debrisGravityStrength "Gravity Strength" c1009 f3 [0..100 d1]
    debrisSpeed "Speed" c1009 f11 [-10000..10000 d1]
    debrisSpin "Spin" c1011 f11
  2102 "Dust" f3
    dustActive "Active" c1012 f3
    dustThickness "Thickness" c1007 f3 [1..4 d0]
    dustDensity "Density" c1009 f3 [0..100 d1])~"},
        PresetCase{"Sparks", &pyrel::EffectGUID::Sparks3DEffect, MakePreset<pyrel::Sparks3DEffect>, R"~(
  2102 "General" f3
    preview "Preview" c1012 f3
    duration "Duration" c1009 f3 [0..10 d1 s]
  2102 "Sparks" f3
    spread "Spread" c1009 f3 [0..360 d1 °]
    amount "Amount" c1009 f3 [0..1000 d1]
    starRatio "Star Ratio" c1009 f3 [0..100 d1 %]
    color "Color" c1013 f11)~"},
        PresetCase{"FluffyCloud", &pyrel::EffectGUID::FluffyCloud3DEffect,
                   MakePreset<pyrel::FluffyCloud3DEffect>,
                   R"~(
  2102 "Cloud" f3
    preview "Preview" c1012 f3
    density "Density" c1009 f3 [0..100 d1]
    color "Color" c1013 f11)~"},
        PresetCase{"StormCloud", &pyrel::EffectGUID::StormCloud3DEffect,
                   MakePreset<pyrel::StormCloud3DEffect>, R"~(
  2102 "Cloud" f3
    preview "Preview" c1012 f3
    density "Density" c1009 f3 [0..100 d1]
    color "Color" c1013 f11)~"},
        PresetCase{"Rain", &pyrel::EffectGUID::Rain3DEffect, MakePreset<pyrel::Rain3DEffect>, R"~(
  2102 "Rain" f3
    preview "Preview" c1012 f3
    billboard "Billboard" c1012 f3
    direction "Direction" c1011 f11 [r -30..30]
    spread "Spread" c1011 f11 [r 0..20]
    amount "Amount" c1009 f11 [0..5000 d1]
    color "Color" c1013 f11)~"},
        PresetCase{"MissileSmoke", &pyrel::EffectGUID::MissileSmoke3DEffect,
                   MakePreset<pyrel::MissileSmoke3DEffect>,
                   R"~(
  2102 "General" f3
    preview "Preview" c1012 f3
    active "Active" c1012 f11
    layerID "Attach to Layer" c1021 f3
    position "Position" c1002 f11
  2102 "Smoke" f3
    density "Density" c1009 f11 [0..1000 d1]
    linger "Linger" c1009 f11 [0..100 d1]
    lingerVariation "Linger Variation" c1009 f11 [0..100 d1]
    size "Size" c1009 f11 [0..500 d1]
    sizeVariation "Size Variation" c1009 f11 [0..500 d1]
    speed "Speed" c1009 f11 [0..100 d1]
    speedVariation "Speed Variation" c1009 f11 [0..100 d1]
    color "Color" c1013 f11)~"}),
    [](const testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

TEST(ParticleRowTables, AnEffectOfNoKnownKindHasItsRowAlone) {
    // A newly generated kind matches none of the presets. The factory must still return a row,
    // without groups, so an effect it does not know keeps its place in the tree.
    const auto effect = std::make_shared<KindEffect>(kcore::KtID::Generate());
    // Gives the effect a layer, so that the owner check below compares a real ID and would not
    // pass on two null ones.
    effect->SetParentLayerID(kcore::KtID::Generate());
    const TreeItemPtr row = CompositionFactory::CreateEffect3DItem(effect);
    EXPECT_EQ(Table(row), Golden(R"~(1603 "Effect3D" f3)~"));
    EXPECT_EQ(row->ObjectID(), effect->ID());
    EXPECT_EQ(row->OwnerID(), effect->ParentLayerID());
}

// --- translation -------------------------------------------------------------------------------

// Answers every lookup with "<context>|<source>" and remembers the lookups.
class RecordingTranslator : public QTranslator {
public:
    // One question put to the translator. A null disambiguation and an empty one both count as
    // none, so the flag is set for a text with characters in it.
    struct Lookup {
        QString context;
        QString source;
        bool disambiguated;
    };
    // An answer carries its context, so Lens asked for by the camera's factory becomes
    // CameraLayerGroupFactory|Lens and a row shows where its label came from. For a context that
    // does not end in Factory the null string tells Qt that this translator has no answer, and the
    // lookup is not recorded.
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int) const override {
        // Qt asks for its own texts too (the layout direction).
        if (!QByteArray(context).endsWith("Factory"))
            return QString();
        lookups.append({QString::fromLatin1(context), QString::fromUtf8(source),
                        disambiguation != nullptr && *disambiguation != '\0'});
        return QStringLiteral("%1|%2").arg(QString::fromLatin1(context), QString::fromUtf8(source));
    }
    // A QTranslator that has loaded no file would report itself as empty, although this one has an
    // answer for each factory text.
    bool isEmpty() const override { return false; }
    // Returns the context of the first lookup. Where several factories ask for the same text, the
    // order in which the test builds its rows decides which context is found. A text that was
    // never asked for gives a marker that equals no factory name, so the failure says what went
    // wrong.
    QString ContextOf(const QString& source) const {
        for (const Lookup& lookup : lookups)
            if (lookup.source == source)
                return lookup.context;
        return QStringLiteral("<not asked>");
    }
    // Mutable because Qt declares translate() as const, and the lookups have to be recorded from
    // inside it.
    mutable QList<Lookup> lookups;
};

TEST(RowTranslation, EveryLabelIsAskedInItsFactorysContextWithoutDisambiguation) {
    RecordingTranslator translator;
    // Installed before the first row is built, because the labels are translated while the rows
    // are made. A row built earlier would carry the plain text and leave no lookup behind.
    QCoreApplication::installTranslator(&translator);
    const auto camera = project::CameraLayer::Create(L"Cam", 0.0f, 1000.0f, 1000.0f, 10.0f);
    const TreeItemPtr cameraRow = oxel::ui::composition::BuildPropertyGroups(camera);
    const TreeItemPtr lightRow = oxel::ui::composition::BuildPropertyGroups(
        project::LightLayer::Create(L"Lamp", project::LightLayer::Spot));
    const auto composite = project::AssetLayer::Create(
        std::make_shared<assettest::FakeAsset>(project::AssetType::CompositionAsset));
    // The rows returned here are dropped, as they are for the tracking point, the mask and the
    // presets below: these calls are made for the lookups they cause.
    oxel::ui::composition::BuildPropertyGroups(composite);
    const project::Effect3DPtr particles = pyrel::Particle3DEffect::Create(pyrel::EmitterShape::Point);
    const TreeItemPtr effectRow = CompositionFactory::CreateEffect3DItem(particles);
    const project::TrackerPtr tracker =
        project::Tracker::Create(L"T", {10.0f, 10.0f}, {20.0f, 20.0f}, 8.0f, 16.0f);
    oxel::ui::composition::TrackingPointFactory::CreateTrackingPointItem(tracker->PrimaryTrackingPoint(),
                                                                         tracker->ID());
    const pyrel::DeflectorPtr deflector = pyrel::Deflector::Create(pyrel::Collider::Global);
    deflector->SetName(L"Wall");
    const TreeItemPtr deflectorRow = Particle3DEffectGroupFactory::CreateDeflectorItem(particles, deflector);
    const project::MaskPtr mask = project::Mask::Create(L"Oval");
    CompositionFactory::CreateMaskItem(mask);
    // Both cloud kinds are built, in this order, for the comparison of their contexts at the end.
    CompositionFactory::CreateEffect3DItem(
        std::make_shared<KindEffect>(pyrel::EffectGUID::FluffyCloud3DEffect));
    CompositionFactory::CreateEffect3DItem(
        std::make_shared<KindEffect>(pyrel::EffectGUID::StormCloud3DEffect));
    CompositionFactory::CreateEffect3DItem(std::make_shared<KindEffect>(pyrel::EffectGUID::Sparks3DEffect));
    // Rows keep the texts they were built with, so the checks can read them after the translator
    // is gone, and nothing asked from here on is added to the list of lookups.
    QCoreApplication::removeTranslator(&translator);

    // A sample of labels from the different factories. Transform and Visible are expected from
    // AssetLayerGroupFactory even though a camera and a light are built before the asset layer, so
    // neither of those may ask for them in a context of its own.
    const struct {
        const char* source;
        const char* context;
    } expected[] = {
        {"Transform", "AssetLayerGroupFactory"},
        {"Layer Properties", "AssetLayerGroupFactory"},
        {"Visible", "AssetLayerGroupFactory"},
        {"Towards Target Position", "AssetLayerGroupFactory"},
        {"Lens", "CameraLayerGroupFactory"},
        {"Focus Distance", "CameraLayerGroupFactory"},
        {"Cone Angle", "LightLayerGroupFactory"},
        {"Curve", "LightLayerGroupFactory"},
        {"Promote Lights", "CompositionFactory"},
        {"Depth of Field", "CompositionFactory"},
        {"Directional", "CompositionFactory"},
        {"Emitters", "CompositionFactory"},
        {"Feather Strength", "CompositionFactory"},
        {"Intersect", "CompositionFactory"},
        {"Tracking Point", "TrackingPointFactory"},
        {"Search Dimensions", "TrackingPointFactory"},
        {"Time Scale", "Particle3DEffectGroupFactory"},
        {"Sparks", "Sparks3DEffectGroupFactory"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(translator.ContextOf(QString::fromLatin1(e.source)), QString::fromLatin1(e.context))
            << e.source;
    // Collected separately because ContextOf() reports just the first context. Both cloud
    // factories use the text Cloud, and the list must show one lookup from each, in building
    // order.
    QStringList cloudContexts;
    for (const auto& lookup : translator.lookups) {
        EXPECT_FALSE(lookup.disambiguated) << lookup.source.toStdString();
        if (lookup.source == QLatin1String("Cloud"))
            cloudContexts << lookup.context;
        // Names of objects and the fixed "Effect3D" label are shown as they are.
        for (const char* shownAsIs : {"Wall", "Cam", "Lamp", "Oval", "Effect3D"})
            EXPECT_NE(lookup.source, QLatin1String(shownAsIs));
    }
    EXPECT_EQ(cloudContexts, (QStringList{QStringLiteral("FluffyCloud3DEffectGroupFactory"),
                                          QStringLiteral("StormCloud3DEffectGroupFactory")}));
    // The rows carry the translated texts, choices included.
    EXPECT_EQ(cameraRow->Children().at(1)->Name(), QStringLiteral("CameraLayerGroupFactory|Lens"));
    EXPECT_EQ(deflectorRow->Name(), QStringLiteral("Wall"));
    EXPECT_EQ(effectRow->Name(), QStringLiteral("Effect3D"));
    // Found by position, as the fourth row of the light's second group. The assertion on its key
    // ends the test if the order changes, before the choices of some other control are read.
    const TreeItemPtr falloff = lightRow->Children().at(1)->Children().at(3);
    ASSERT_EQ(falloff->Key(), project::keys::kFalloff);
    // The choices are kept in the row's data and not as child rows. Each entry starts with the
    // text shown, so the second entry must hold the translated form of Linear.
    EXPECT_EQ(falloff->Data().value<oxel::ui::common::ListBoxFactoryData>().entries.at(1).first,
              QStringLiteral("LightLayerGroupFactory|Linear"));
}

} // namespace
} // namespace comptest
