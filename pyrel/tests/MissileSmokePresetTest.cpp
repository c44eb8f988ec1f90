// The missile smoke preset: its mapping and its one layer reference.

#include "PresetTestSupport.h"
#include "PyrelTestSupport.h"

#include <pyrel/EmitterSystem.h>
#include <pyrel/MissileSmoke3DEffect.h>

#include <project/ProjectTextureImageCache.h>

namespace oxel::pyrel {
namespace {

using kcore::KtID;
using project::PropertyManager;
using project::PropertyValue;

// Checks how the missile smoke preset drives the particle effect it wraps. The tests set
// properties on the preset's own animation, call DataChanged, and then read the results inside the
// inner effect through this helper, which reaches the animation of the first particle system in
// the first emitter system. The second test stays on the preset itself: it asks which layers the
// preset depends on and rewrites its layer reference in place, so each step there starts from the
// reference the previous step left.
PropertyManager& System0(const project::Effect3DPtr& smoke) {
    return PresetTestAccess::Inner(smoke).EmitterSystems()[0]->ParticleSystems()[0]->Animation();
}

// A linger of 50 must arrive as a life of 5 and one of 100 as 10. The first expectations read the
// mapping straight after Create, before any DataChanged.
TEST(MissileSmokePreset, LingerBecomesLifeInTenths) {
    project::ProjectTextureImageCache cache;
    const auto smoke = MissileSmoke3DEffect::Create(cache);
    EXPECT_TRUE(System0(smoke).StaticValue("life") == PropertyValue(8.0f));
    EXPECT_TRUE(System0(smoke).StaticValue("lifeVariation") == PropertyValue(4.0f));
    EXPECT_EQ(System0(smoke).KeyFrames("alphaOverlife").Locations(), (std::vector<int>{0, 20, 1000}));

    smoke->Animation().SetKeyFrame("linger", 0, 50.0f);
    smoke->Animation().SetKeyFrame("linger", 2000, 100.0f);
    const KtID layer = KtID::Generate();
    smoke->Animation().SetStaticValue("layerID", layer);
    smoke->Animation().SetStaticValue("position", kcore::matl::KtPoint3_32f(1, 2, 3));
    // The inner effect is read after this call, which carries the key frames, the layer and the
    // position across together.
    smoke->DataChanged();
    const auto& life = System0(smoke).KeyFrames("life");
    ASSERT_EQ(life.Locations(), (std::vector<int>{0, 2000}));
    EXPECT_TRUE(life.At(0).Value() == PropertyValue(5.0f));
    EXPECT_TRUE(life.At(2000).Value() == PropertyValue(10.0f));
    // Key frames leave the static value alone: life keeps 8 although its keys now hold 5 and 10.
    EXPECT_TRUE(System0(smoke).StaticValue("life") == PropertyValue(8.0f));
    const auto& shape = PresetTestAccess::Inner(smoke).EmitterSystems()[0]->Shape()->Animation();
    EXPECT_TRUE(shape.StaticValue("layerID") == PropertyValue(layer));
    EXPECT_TRUE(shape.StaticValue("position") == PropertyValue(kcore::matl::KtPoint3_32f(1, 2, 3)));
}

TEST(MissileSmokePreset, AnswersForItsLayerAndItsAncestors) {
    project::ProjectTextureImageCache cache;
    const auto smoke = MissileSmoke3DEffect::Create(cache);
    const auto names = smoke->LayerReferencePropertyNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].ObjectID, smoke->ID());
    EXPECT_EQ(names[0].PropertyNames, std::vector<std::string>{"layerID"});

    pyreltest::CompositionFixture fixture;
    // A new preset holds the empty ID, so it matches the empty ID and no real layer.
    EXPECT_TRUE(smoke->IsLayerReferenced(fixture.composition, KtID()));
    EXPECT_FALSE(smoke->IsLayerReferenced(fixture.composition, fixture.layer1->ID()));

    // layer2 -> grade -> layer1: the followed layer's grandparent counts.
    fixture.layer2->SetParentLayer(fixture.grade->ID());
    fixture.grade->SetParentLayer(fixture.layer1->ID());
    smoke->Animation().SetStaticValue("layerID", fixture.layer2->ID());
    EXPECT_TRUE(smoke->IsLayerReferenced(fixture.composition, fixture.layer1->ID()));
    EXPECT_FALSE(smoke->IsLayerReferenced(fixture.composition, fixture.text->ID()));
    smoke->Animation().SetStaticValue("layerID", KtID::Generate()); // not in the composition
    EXPECT_FALSE(smoke->IsLayerReferenced(fixture.composition, fixture.layer1->ID()));

    const KtID current = fixture.layer2->ID();
    const KtID moved = KtID::Generate();
    smoke->Animation().SetStaticValue("layerID", current);
    // The map goes from old ID to new ID. A map that lacks the current ID must leave the reference
    // as it is; the next call has it as a key and moves the reference.
    smoke->ChangeLayerReferences({{KtID::Generate().ToStdString(), moved.ToStdString()}});
    EXPECT_TRUE(smoke->Animation().StaticValue("layerID") == PropertyValue(current));
    smoke->ChangeLayerReferences({{current.ToStdString(), moved.ToStdString()}});
    EXPECT_TRUE(smoke->Animation().StaticValue("layerID") == PropertyValue(moved));
    // With no IDs passed in, the moved reference counts as invalid and falls back to the empty ID.
    smoke->ClearInvalidLayerReferences({});
    EXPECT_TRUE(smoke->Animation().StaticValue("layerID") == PropertyValue(KtID()));
}

} // namespace
} // namespace oxel::pyrel
