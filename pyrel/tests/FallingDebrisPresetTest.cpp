// The falling debris preset: its declarations, the inner force and floor deflector, the mapping and
// its one layer reference, the floor.

#include "PresetCaseSupport.h"
#include "PresetTestSupport.h"
#include "PyrelTestSupport.h"

#include <pyrel/Deflector.h>
#include <pyrel/DirectionStrategy.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/FallingDebris3DEffect.h>
#include <pyrel/Force.h>
#include <pyrel/PyrelFactory.h>
#include <pyrel/TextureList.h>

#include <project/Exceptions.h>
#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>

namespace oxel::pyrel {
namespace {

using pyreltest::Files;
using pyreltest::Keys;
using pyreltest::Static;

using kcore::KtColorRGBA_32f;
using kcore::KtID;
using project::PropertyManager;
using project::PropertyValue;
using project::Scale3D;

// Here both systems belong to the one emitter system and differ only by index, debris first and
// dust second. The tests rely on that order.
ParticleSystem& Debris(const project::Effect3DPtr& e) {
    return *PresetTestAccess::Inner(e).EmitterSystems()[0]->ParticleSystems()[0];
}
ParticleSystem& Dust(const project::Effect3DPtr& e) {
    return *PresetTestAccess::Inner(e).EmitterSystems()[0]->ParticleSystems()[1];
}
// The floor is the shape of the inner effect's first deflector. Its property manager holds the
// layerID and infinite values that the mapping fills from floorPlaneID and infiniteFloorPlane.
PropertyManager& Floor(const project::Effect3DPtr& e) {
    return PresetTestAccess::Inner(e).Deflectors()[0]->Shape()->Animation();
}
using BK = std::vector<std::pair<int, bool>>;
using FK = std::vector<std::pair<int, float>>;

// Lets a scale be written inside an expression, so that it can be wrapped in a PropertyValue and
// compared.
Scale3D Scale(double x, double y, double z) {
    Scale3D s;
    s.X = x;
    s.Y = y;
    s.Z = z;
    return s;
}

// The first half covers the declared user properties, the second the inner effect that Create
// builds and maps. DataChanged is not called, so the mapped values below must already be there
// after Create.
TEST(FallingDebrisPreset, DeclaresItsTableAndBuildsForceFloorAndTwoSystems) {
    project::ProjectTextureImageCache cache;
    const auto e = FallingDebris3DEffect::Create(cache);
    EXPECT_EQ(e->EffectID(), EffectGUID::FallingDebris3DEffect);
    const PropertyManager& user = e->Animation();
    // The order counts as well as the names: each property's index must equal its place in this
    // list, so a property inserted in the middle shifts all the later ones and fails here.
    const char* keys[] = {"preview",       "fallDuration",       "emitterScale",    "emitterScaleLinked",
                          "floorPlaneID",  "infiniteFloorPlane", "gravityStrength", "color",
                          "debrisActive",  "debrisLife",         "debrisType",      "debrisAmount",
                          "debrisMinSize", "debrisMaxSize",      "dustActive",      "dustLife",
                          "dustDensity"};
    ASSERT_EQ(user.PropertyCount(), std::size(keys));
    for (std::uint32_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(user.GetPropertyID(keys[i]).Index, i) << keys[i];
    EXPECT_TRUE(user.StaticValue("emitterScale") == PropertyValue(Scale(100, 25, 50)));
    // A default KtID stands for no floor chosen.
    EXPECT_TRUE(user.StaticValue("floorPlaneID") == PropertyValue(KtID()));
    EXPECT_TRUE(user.StaticValue("color") == PropertyValue(KtColorRGBA_32f{0.9f, 0.9f, 0.8f, 1.0f}));
    // The floor's infinite switch may be keyed, while the debris switch may not. The mapping test
    // below depends on the first.
    EXPECT_TRUE(user.CanAnimate("infiniteFloorPlane"));
    EXPECT_FALSE(user.CanAnimate("debrisActive"));

    Particle3DEffect& inner = PresetTestAccess::Inner(e);
    const EmitterSystem& emitter = *inner.EmitterSystems()[0];
    EXPECT_EQ(emitter.Shape()->Type(), EmitterShape::Sphere);
    EXPECT_EQ(Static(emitter.Shape()->Animation(), "radius"), 150.0f);
    EXPECT_EQ(emitter.DirectionStrategy()->Type(), DirectionStrategy::Outwards);
    // The lookups through Debris and Dust index 0 and 1 without a check, so the count is asserted
    // before they are used.
    ASSERT_EQ(emitter.ParticleSystems().Count(), 2u);
    ASSERT_EQ(inner.Forces().Count(), 1u);
    EXPECT_EQ(inner.Forces()[0]->Shape()->Type(), Collider::Global);
    EXPECT_EQ(inner.Forces()[0]->Strategy()->Type(), ForceStrategy::Directional);
    ASSERT_EQ(inner.Deflectors().Count(), 1u);
    EXPECT_EQ(inner.Deflectors()[0]->Shape()->Type(), Collider::Layer);

    const PropertyManager& d = Debris(e).Animation();
    const PropertyManager& u = Dust(e).Animation();
    // Keys over life run from 0 to 1000 whatever the life is. With the default life of 1 the
    // debris fades in over the first twentieth, stays opaque, and fades out over the last
    // twentieth.
    EXPECT_EQ(Keys<float>(d, "alphaOverlife"), (FK{{0, 0.0f}, {50, 1.0f}, {950, 1.0f}, {1000, 0.0f}}));
    EXPECT_EQ(Keys<float>(u, "alphaOverlife"), (FK{{0, 0.0f}, {300, 0.09f}, {1000, 0.0f}}));
    EXPECT_EQ(Keys<float>(u, "scaleOverlife"), (FK{{0, 1.0f}, {1000, 2.0f}}));
    EXPECT_EQ(Static(d, "alphaBoost"), 10.0f);
    EXPECT_EQ(Static(d, "friction"), 100.0f);
    EXPECT_EQ(Static(u, "mass"), 2.0f);
    EXPECT_EQ(Static(u, "bounceVariation"), 15.0f);

    // Worked defaults: a 2000 ms fall, concrete debris of size 20 ± 10.
    EXPECT_EQ(Keys<bool>(d, "active"), (BK{{0, true}, {2000, false}}));
    // Both systems stop emitting when the fall ends, but particles already born live on for their
    // own life, 1 for the debris and 1.5 for the dust.
    EXPECT_EQ(Keys<bool>(u, "active"), (BK{{0, true}, {2000, false}}));
    EXPECT_EQ(Static(d, "scale"), 20.0f);
    EXPECT_EQ(Static(d, "scaleVariation"), 10.0f);
    EXPECT_EQ(Static(d, "life"), 1.0f);
    EXPECT_EQ(Static(u, "life"), 1.5f);
    EXPECT_EQ(Static(u, "particlesPerSecond"), 20.0f);
    EXPECT_EQ(Files(Debris(e)), std::vector<std::wstring>{L"debrisConcrete.png"});
    EXPECT_EQ(Debris(e).TextureList()->Textures()[0]->ElementCount(), 5u);
    EXPECT_EQ(Files(Dust(e)), std::vector<std::wstring>{L"debrisDust.png"});
    EXPECT_EQ(Dust(e).TextureList()->Textures()[0]->ElementCount(), 3u);
    // Static by default, with no keys, because the user property behind it is static too.
    EXPECT_TRUE(Floor(e).StaticValue("infinite") == PropertyValue(true));
}

// Covers both ways a value can travel, static and keyed, and then the change from keyed back to
// static on the same effect.
TEST(FallingDebrisPreset, MappingFollowsTheUserProperties) {
    project::ProjectTextureImageCache cache;
    const auto e = FallingDebris3DEffect::Create(cache);
    PropertyManager& user = e->Animation();
    // A fresh ID that belongs to no layer. DataChanged gets no composition to look it up in, so
    // the ID is passed on as it is.
    const KtID floor = KtID::Generate();
    user.SetStaticValue("floorPlaneID", floor);
    user.SetKeyFrame("infiniteFloorPlane", 0, true);
    user.SetKeyFrame("infiniteFloorPlane", 1000, false);
    user.SetKeyFrame("gravityStrength", 0, 5.0f);
    user.SetKeyFrame("gravityStrength", 500, 20.0f);
    user.SetStaticValue("emitterScale", Scale(50, 50, 50));
    user.SetStaticValue("fallDuration", 0.75f);
    // Mapped three times to show that repeated passes leave the same keys and do not pile them up.
    for (int i = 0; i < 3; ++i)
        e->DataChanged();

    EXPECT_TRUE(Floor(e).StaticValue("layerID") == PropertyValue(floor));
    // Keys are carried over with their own times and values. They are not cut to the fall, which
    // ends at 750 here while this key stays at 1000.
    EXPECT_EQ(Keys<bool>(Floor(e), "infinite"), (BK{{0, true}, {1000, false}}));
    const PropertyManager& strategy = PresetTestAccess::Inner(e).Forces()[0]->Strategy()->Animation();
    EXPECT_EQ(Keys<float>(strategy, "strength"), (FK{{0, 5.0f}, {500, 20.0f}}));
    const PropertyManager& shape = PresetTestAccess::Inner(e).EmitterSystems()[0]->Shape()->Animation();
    EXPECT_TRUE(shape.StaticValue("scale") == PropertyValue(Scale(50, 50, 50)));
    // The duration is in seconds and the keys are in milliseconds: 0.75 * 1000 = 750.
    EXPECT_EQ(Keys<bool>(Debris(e).Animation(), "active"), (BK{{0, true}, {750, false}}));

    // Back to static: the keys go and the static values arrive.
    user.ClearKeyFrames("infiniteFloorPlane");
    user.SetStaticValue("infiniteFloorPlane", false);
    e->DataChanged();
    // The mapping has to remove the inner keys itself when the user property has none left.
    // Otherwise the floor would stay animated with the old values beside the new static one.
    EXPECT_EQ(Floor(e).KeyFrames("infinite").Count(), 0u);
    EXPECT_TRUE(Floor(e).StaticValue("infinite") == PropertyValue(false));
}

TEST(FallingDebrisPreset, EdgeCasesOfTheMapping) {
    project::ProjectTextureImageCache cache;
    const auto e = FallingDebris3DEffect::Create(cache);
    PropertyManager& user = e->Animation();
    user.SetStaticValue("debrisMinSize", 30.0f);
    user.SetStaticValue("debrisMaxSize", 10.0f);
    user.SetStaticValue("dustActive", false);
    user.SetStaticValue("debrisType", 7);
    EXPECT_NO_THROW(e->DataChanged());
    const PropertyManager& d = Debris(e).Animation();
    // As the minimum 30 lies above the maximum 10, the minimum wins and the variation is 0.
    EXPECT_EQ(Static(d, "scale"), 30.0f);
    EXPECT_EQ(Static(d, "scaleVariation"), 0.0f);
    // An inactive system still gets both keys, at 0 and at the end of the fall. Only the value of
    // the first changes, since the second is false in either case.
    EXPECT_EQ(Keys<bool>(Dust(e).Animation(), "active"), (BK{{0, false}, {2000, false}}));
    EXPECT_TRUE(Debris(e).TextureList()->Textures().IsEmpty());

    // The list was left empty by type 7, so this also shows that a known type fills it again, with
    // exactly one file each time.
    for (int type : {1, 2}) {
        user.SetStaticValue("debrisType", type);
        e->DataChanged();
        EXPECT_EQ(Files(Debris(e)),
                  std::vector<std::wstring>{type == 1 ? L"debrisBrick.png" : L"debrisRock.png"});
    }

    // A value of the wrong kind stops the mapping at its row; the rows before keep their values.
    user.SetStaticValue("dustDensity", 20.0f);
    // The amount is mapped before the minimum size, so this 9 is the trace that shows how far the
    // mapping got.
    user.SetStaticValue("debrisAmount", 9.0f);
    // An int where the mapping reads a float. SetStaticValue accepts it, and the mismatch only
    // surfaces as boost::bad_get in DataChanged.
    user.SetStaticValue("debrisMinSize", 4);
    EXPECT_THROW(e->DataChanged(), boost::bad_get);
    // Nothing is rolled back after the throw: the new amount stays although the sizes were not
    // mapped.
    EXPECT_EQ(Static(d, "particlesPerSecond"), 9.0f);
}

// Follows the floor reference through its whole use: reported by name, tested against a
// composition, moved to another ID and finally cleared.
TEST(FallingDebrisPreset, TheFloorIsItsLayerReference) {
    project::ProjectTextureImageCache cache;
    const auto e = FallingDebris3DEffect::Create(cache);
    const auto names = e->LayerReferencePropertyNames();
    ASSERT_EQ(names.size(), 1u);
    // The entry names the effect itself as the owner, not the inner deflector, because
    // floorPlaneID is the value to change and layerID is only mapped from it.
    EXPECT_EQ(names[0].ObjectID, e->ID());
    EXPECT_EQ(names[0].PropertyNames, std::vector<std::string>{"floorPlaneID"});

    pyreltest::CompositionFixture fixture;
    // No floor is set yet, so no layer counts as referenced.
    EXPECT_FALSE(e->IsLayerReferenced(fixture.composition, fixture.layer1->ID()));
    // The floor layer2 is parented to layer1.
    fixture.layer2->SetParentLayer(fixture.layer1->ID());
    e->Animation().SetStaticValue("floorPlaneID", fixture.layer2->ID());
    EXPECT_TRUE(e->IsLayerReferenced(fixture.composition, fixture.layer2->ID()));
    // The floor's parent counts as referenced too, although the effect never names it. The
    // unrelated grade layer below does not.
    EXPECT_TRUE(e->IsLayerReferenced(fixture.composition, fixture.layer1->ID()));
    EXPECT_FALSE(e->IsLayerReferenced(fixture.composition, fixture.grade->ID()));

    const KtID current = fixture.layer2->ID();
    const KtID moved = KtID::Generate();
    // The map goes from old ID to new ID, both as strings. An effect whose floor is among the old
    // IDs takes the matching new one.
    e->ChangeLayerReferences({{current.ToStdString(), moved.ToStdString()}});
    EXPECT_TRUE(e->Animation().StaticValue("floorPlaneID") == PropertyValue(moved));
    // Being listed is what keeps a reference. The flag beside the ID is false here and the floor
    // still stays.
    e->ClearInvalidLayerReferences({{moved.ToStdString(), false}});
    EXPECT_TRUE(e->Animation().StaticValue("floorPlaneID") == PropertyValue(moved));
    // Now the map lists only the former ID. The current floor is missing from it, so the reference
    // falls back to the null ID.
    e->ClearInvalidLayerReferences({{current.ToStdString(), true}});
    EXPECT_TRUE(e->Animation().StaticValue("floorPlaneID") == PropertyValue(KtID()));
}

// One effect with a floor set is cloned, then saved and read back. The clone is altered in
// between, so the saved text also depends on the original having stayed untouched.
TEST(FallingDebrisPreset, CloneSaveAndRead) {
    project::ProjectTextureImageCache cache;
    const auto e = FallingDebris3DEffect::Create(cache);
    const KtID floor = KtID::Generate();
    e->Animation().SetStaticValue("floorPlaneID", floor);
    e->DataChanged();

    const auto clone = e->Clone();
    EXPECT_NE(clone->ID(), e->ID());
    EXPECT_NE(&PresetTestAccess::Inner(clone), &PresetTestAccess::Inner(e));
    // The deflectors are compared as well as the inner effects, because a clone that shared them
    // would send its floor to the original.
    EXPECT_NE(PresetTestAccess::Inner(clone).Deflectors()[0], PresetTestAccess::Inner(e).Deflectors()[0]);
    clone->Animation().SetStaticValue("floorPlaneID", KtID());
    clone->Animation().SetStaticValue("debrisType", 2);
    clone->DataChanged();
    // The original was not mapped again, so its floor and texture can only have changed through
    // something shared with the clone.
    EXPECT_TRUE(Floor(e).StaticValue("layerID") == PropertyValue(floor));
    EXPECT_EQ(Files(Debris(e)), std::vector<std::wstring>{L"debrisConcrete.png"});
    const PyrelTexture& dust = *Dust(e).TextureList()->Textures()[0];
    const PyrelTexture& clonedDust = *Dust(clone).TextureList()->Textures()[0];
    EXPECT_NE(dust.ID(), clonedDust.ID());
    // The image is the one thing the two have in common; each has its own texture with its own ID
    // around it.
    EXPECT_EQ(dust.Image(), clonedDust.Image());

    const std::wstring text = e->Serialize(cache);
    const presetcase::ElementShape shape = presetcase::ShapeOf(text);
    EXPECT_EQ(shape.tag, "FallingDebris3DEffect");
    EXPECT_EQ(shape.version, "0");
    // The inner effect is not saved. Only the user properties are, and reading has to build the
    // force, floor and systems again from them.
    EXPECT_EQ(shape.children, (QStringList{"ID", "ParentLayerID", "PropertyManager"}));
    const auto read = FallingDebris3DEffect::CreateFromXml(text, cache);
    EXPECT_EQ(read->ID(), e->ID());
    // No DataChanged is called on the effect that was read, so CreateFromXml must have mapped the
    // properties already.
    EXPECT_TRUE(Floor(read).StaticValue("layerID") == PropertyValue(floor));
    // Saving what was read gives the identical text, so neither IDs nor property order may change
    // on the way.
    EXPECT_EQ(read->Serialize(cache), text);

    // One property for each kind that is not a float: an ID, a bool, an int and a scale. A float
    // in any of them must be refused while reading, before a mapping could trip over it.
    for (const char* key : {"floorPlaneID", "debrisActive", "debrisType", "emitterScale"})
        presetcase::ExpectRefused(
            [&] { FallingDebris3DEffect::CreateFromXml(pyreltest::WithStaticFloat(text, key), cache); }, key);
}

// The factory returns a layer that carries the effect, not the bare effect, and gives that layer
// its default name.
TEST(FallingDebrisPreset, TheFactoryMakesIt) {
    project::ProjectTextureImageCache cache;
    const auto layer = PyrelFactory::Create(EffectGUID::FallingDebris3DEffect, cache);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->Name(), L"New Falling Debris Effect");
    EXPECT_EQ(layer->Effect()->EffectID(), EffectGUID::FallingDebris3DEffect);
}

} // namespace
} // namespace oxel::pyrel
