// The smoke preset: its declarations, inner model and mapping.

#include "PresetTestSupport.h"
#include "PyrelTestSupport.h"

#include <pyrel/DirectionStrategy.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Preset3DEffect.h>
#include <pyrel/PyrelFactory.h>
#include <pyrel/Smoke3DEffect.h>
#include <pyrel/TextureList.h>

#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>

namespace oxel::pyrel {

namespace {

using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using project::PropertyManager;
using project::PropertyValue;

// Checks how a preset's user properties drive the particle effect inside it. The tests set values
// on the preset's own Animation(), call DataChanged() to run the mapping, and then read the inner
// emitter system, its shape or its first particle system. This helper reaches that particle system
// and relies on the preset having one emitter system with at least one particle system. It returns
// a reference into the preset's model, so the preset has to outlive it. Further tests cover a
// mapping that throws halfway and a round trip through XML.
ParticleSystem& System0(const project::Effect3DPtr& preset) {
    return *PresetTestAccess::Inner(preset).EmitterSystems()[0]->ParticleSystems()[0];
}

std::vector<std::wstring> TextureFiles(const ParticleSystem& system) {
    return pyreltest::Files(system);
}

TEST(SmokePreset, DefaultsGiveTheFirstThicknessAndTheTable) {
    project::ProjectTextureImageCache cache;
    const auto smoke = Smoke3DEffect::Create(cache);
    EXPECT_EQ(smoke->EffectID(), EffectGUID::Smoke3DEffect);
    // The order matters as well as the names: the loop below expects each key at its own position
    // as property index, so inserting or moving a declaration fails here.
    const char* keys[] = {"preview", "active",          "position",       "thickness",
                          "density", "gravityStrength", "linger",         "lingerVariation",
                          "size",    "speed",           "speedVariation", "turbulence",
                          "color"};
    // The count must match too, so that a property added to the preset without being listed above
    // does not go unnoticed.
    ASSERT_EQ(smoke->Animation().PropertyCount(), std::size(keys));
    for (std::uint32_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(smoke->Animation().GetPropertyID(keys[i]).Index, i) << keys[i];
    EXPECT_TRUE(smoke->Animation().IsSpatial("position"));

    const auto& emitter = *PresetTestAccess::Inner(smoke).EmitterSystems()[0];
    EXPECT_EQ(emitter.Shape()->Type(), EmitterShape::Sphere);
    EXPECT_EQ(emitter.DirectionStrategy()->Type(), DirectionStrategy::Outwards);
    const ParticleSystem& system = System0(smoke);
    // No DataChanged() call precedes this, so Create has already run the mapping once: thickness 1
    // has put its file into the list.
    EXPECT_EQ(TextureFiles(system), std::vector<std::wstring>{L"smokeThickness1.png"});
    const PropertyManager& p = system.Animation();
    EXPECT_TRUE(p.StaticValue("particlesPerSecond") == PropertyValue(50.0f));
    EXPECT_TRUE(p.StaticValue("life") == PropertyValue(1.0f));
    EXPECT_TRUE(p.StaticValue("lifeVariation") == PropertyValue(0.25f));
    EXPECT_TRUE(p.StaticValue("acceleration") == PropertyValue(KtVector3_32f(0, 0, 0)));
    EXPECT_TRUE(p.StaticValue("accelerationVariation") == PropertyValue(KtVector3_32f(0, 0, 0)));
    EXPECT_TRUE(p.StaticValue("scale") == PropertyValue(100.0f));
    EXPECT_TRUE(p.StaticValue("speed") == PropertyValue(150.0f));
    EXPECT_TRUE(p.StaticValue("angleVariation") == PropertyValue(360.0f));
    EXPECT_EQ(system.Color().ColorType, 2);
    EXPECT_EQ(system.Color().ColorMix, 1);
    EXPECT_EQ(system.Color().AlphaType, 1);
    EXPECT_EQ(p.KeyFrames("alphaOverlife").Count(), 3u);
    EXPECT_EQ(p.KeyFrames("colorOverlife").Count(), 2u);
}

TEST(SmokePreset, MappingsFollowTheUserProperties) {
    project::ProjectTextureImageCache cache;
    const auto smoke = Smoke3DEffect::Create(cache);
    PropertyManager& user = smoke->Animation();
    // Held across the DataChanged() calls below, so the mapping has to update this property
    // manager in place; replacing the inner particle system would leave the reference dangling.
    const PropertyManager& p = System0(smoke).Animation();

    user.SetStaticValue("thickness", 4);
    smoke->DataChanged();
    EXPECT_EQ(TextureFiles(System0(smoke)), std::vector<std::wstring>{L"smokeThickness4.png"});
    // A second change shows that the list is replaced and not added to: one file remains, the one
    // for 2.
    user.SetStaticValue("thickness", 2);
    smoke->DataChanged();
    EXPECT_EQ(TextureFiles(System0(smoke)), std::vector<std::wstring>{L"smokeThickness2.png"});
    // A hand-edited choice outside the four leaves the list empty.
    user.SetStaticValue("thickness", 9);
    // Thickness stays at 9 for the rest of this test, so the later mappings also show that an
    // empty texture list does not hold up the other properties.
    EXPECT_NO_THROW(smoke->DataChanged());
    EXPECT_TRUE(TextureFiles(System0(smoke)).empty());

    // Gravity is scaled by -25 and goes to the y axis: 10 gives -250, and the key with 2 further
    // down gives -50. Turbulence 5 feeds two targets, 10 on each axis of the acceleration
    // variation and 18 for the spin variation.
    user.SetStaticValue("gravityStrength", 10.0f);
    user.SetStaticValue("turbulence", 5.0f);
    smoke->DataChanged();
    EXPECT_TRUE(p.StaticValue("acceleration") == PropertyValue(KtVector3_32f(0, -250, 0)));
    EXPECT_TRUE(p.StaticValue("accelerationVariation") == PropertyValue(KtVector3_32f(10, 10, 10)));
    EXPECT_TRUE(p.StaticValue("spinVariation") == PropertyValue(18.0f));

    // Once the user property has key frames, the inner one gets keys at the same times with scaled
    // values, in place of the static value.
    user.SetKeyFrame("gravityStrength", 0, 1.0f);
    user.SetKeyFrame("gravityStrength", 800, 2.0f);
    user.SetKeyFrame("position", 0, KtPoint3_32f(0, 0, 0));
    user.SetKeyFrame("position", 1000, KtPoint3_32f(10, 0, 0));
    smoke->DataChanged();
    const auto& acceleration = p.KeyFrames("acceleration");
    // Must hold before the key at 800 is read on the next line, hence ASSERT.
    ASSERT_EQ(acceleration.Locations(), (std::vector<int>{0, 800}));
    EXPECT_TRUE(acceleration.At(800).Value() == PropertyValue(KtVector3_32f(0, -50, 0)));
    // Position is mapped to the emitter's shape and not to the particle system, and its keys keep
    // their times as well.
    const auto& shape = PresetTestAccess::Inner(smoke).EmitterSystems()[0]->Shape()->Animation();
    EXPECT_EQ(shape.KeyFrames("position").Locations(), (std::vector<int>{0, 1000}));
}

TEST(SmokePreset, AFailingStepKeepsEarlierRowsAndStillRestartsTheInnerEffect) {
    project::ProjectTextureImageCache cache;
    const auto smoke = Smoke3DEffect::Create(cache);
    PropertyManager& user = smoke->Animation();
    // Density is mapped to the particle rate before linger is reached, so this value tells whether
    // the earlier steps survive the failure.
    user.SetStaticValue("density", 77.0f);
    // "linger" holding an int (a hand-edited file) fails the scaled copy.
    user.SetStaticValue("linger", 3);
    // Cleared first, so that finding it set at the end can only come from the failing
    // DataChanged() call.
    PyrelTestAccess::Solver(PresetTestAccess::InnerEffect(smoke)).ResetPending = false;
    // The exception reaches the caller, yet the rate already written stays and the solver is still
    // marked for a reset, so nothing is rolled back.
    EXPECT_THROW(smoke->DataChanged(), boost::bad_get);
    EXPECT_TRUE(System0(smoke).Animation().StaticValue("particlesPerSecond") == PropertyValue(77.0f));
    EXPECT_TRUE(PyrelTestAccess::Solver(PresetTestAccess::InnerEffect(smoke)).ResetPending);
}

TEST(SmokePreset, TheFactoryMakesAndReadsIt) {
    project::ProjectTextureImageCache cache;
    const auto layer = PyrelFactory::Create(EffectGUID::Smoke3DEffect, cache);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->Name(), L"New Smoke Effect");
    // The test makes no DataChanged() call after this, so the file found on the effect read back
    // also shows that the mapping runs without the caller asking for it.
    layer->Effect()->Animation().SetStaticValue("thickness", 3);
    const auto read = Smoke3DEffect::CreateFromXml(layer->Effect()->Serialize(cache), cache);
    EXPECT_EQ(read->ID(), layer->Effect()->ID());
    EXPECT_EQ(TextureFiles(System0(read)), std::vector<std::wstring>{L"smokeThickness3.png"});
}

} // namespace
} // namespace oxel::pyrel
