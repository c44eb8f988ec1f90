// The flame explosion preset: its declarations, the two emitter systems with the carried one, and
// the mapping of duration, seed, ferocity, growth, dirtyness and colour.

#include "PresetCaseSupport.h"
#include "PresetTestSupport.h"
#include "PyrelTestSupport.h"

#include <pyrel/DirectionStrategy.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/FlameExplosion3DEffect.h>
#include <pyrel/PyrelFactory.h>
#include <pyrel/TextureList.h>

#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>

namespace oxel::pyrel {
namespace {

using pyreltest::Static;

using kcore::KtColorRGBA_32f;
using project::PropertyManager;
using project::PropertyValue;
using Keys = std::vector<std::pair<int, float>>;

// Names the nested parts of one effect: the burst, the carrier particles held as its first free
// emitter, and the emitter system those carriers hold. The members are references into the effect,
// so a Flame must not outlive it, while a reference taken through a temporary Flame stays good as
// long as the effect lives.
struct Flame {
    explicit Flame(const project::Effect3DPtr& e)
        : burst(*PresetTestAccess::Inner(e).EmitterSystems()[0]), carriers(*burst.FreeEmitters()[0]),
          secondary(*carriers.FreeEmitterSystem()) {}
    // Numbers the particle systems of both emitter systems in one row: 0 and 1 are the burst's, 2
    // and 3 the secondary's, so PS(3) is the secondary's index 1. The carriers are not in this
    // row.
    ParticleSystem& PS(int i) const {
        return i < 2 ? *burst.ParticleSystems()[i] : *secondary.ParticleSystems()[i - 2];
    }
    EmitterSystem& burst;
    ParticleSystem& carriers;
    EmitterSystem& secondary;
};

// Gives a property's float keys as pairs of location and value, so that a whole curve can be
// compared at once.
const auto FloatKeys = pyreltest::Keys<float>;

TEST(FlameExplosionPreset, DeclaresItsTableAndBuildsTheCarriedBurst) {
    project::ProjectTextureImageCache cache;
    const auto e = FlameExplosion3DEffect::Create(cache);
    EXPECT_EQ(e->EffectID(), EffectGUID::FlameExplosion3DEffect);
    const auto fixed = PropertyManager::StaticSwitch;
    const auto animatable = PropertyManager::Animatable;
    // Each row gives a name, a default and whether the property can be animated. The kind of the
    // default counts too: "seed" is unsigned, and a float in its place is refused on reading, as
    // the clone test shows.
    presetcase::ExpectDeclarations(e->Animation(),
                                   {{"preview", false, fixed},
                                    {"duration", 5.0f, fixed},
                                    {"seed", 1u, animatable},
                                    {"ferocity", 30.0f, animatable},
                                    {"growth", 50.0f, animatable},
                                    {"dirtyness", 40.0f, animatable},
                                    {"color", KtColorRGBA_32f{0.67f, 0.45f, 0.16f, 1.0f}, animatable}});

    const Flame f(e);
    ASSERT_EQ(PresetTestAccess::Inner(e).EmitterSystems().size(), 1u);
    EXPECT_EQ(f.burst.Shape()->Type(), EmitterShape::Point);
    EXPECT_EQ(f.burst.ParticleSystems().Count(), 2u);
    EXPECT_EQ(f.burst.FreeEmitters().Count(), 1u);
    EXPECT_EQ(f.secondary.Shape()->Type(), EmitterShape::Sphere);
    EXPECT_EQ(f.secondary.DirectionStrategy()->Type(), DirectionStrategy::Outwards);
    EXPECT_EQ(f.secondary.ParticleSystems().Count(), 2u);
    EXPECT_EQ(Static(f.carriers.Animation(), "speed"), 150.0f);

    // The files follow the numbering of PS(): flame then smoke for the burst, and the same pair
    // again for the carried system.
    const wchar_t* files[] = {L"flameExplosion.png", L"smokeThickness2.png", L"flameExplosion.png",
                              L"smokeThickness2.png"};
    const float speeds[] = {400.0f, 400.0f, 200.0f, 200.0f};
    for (int i = 0; i < 4; ++i) {
        // The trace counts from 1, so a failure reported under 3 concerns PS(2).
        SCOPED_TRACE(i + 1);
        const PropertyManager& p = f.PS(i).Animation();
        EXPECT_EQ(pyreltest::OnlyFile(f.PS(i)), files[i]);
        EXPECT_EQ(f.PS(i).TextureList()->Textures()[0]->ElementCount(), 4u);
        EXPECT_EQ(Static(p, "speed"), speeds[i]);
        EXPECT_EQ(Static(p, "angleVariation"), 360.0f);
        // The scale reaches its full value late, at 900, and is back at zero by 1000. The speed
        // factor changes sign between its two keys, so the particles end up moving backwards.
        EXPECT_EQ(FloatKeys(p, "scaleOverlife"), (Keys{{0, 0.0f}, {900, 1.0f}, {1000, 0.0f}}));
        EXPECT_EQ(FloatKeys(p, "speedOverlife"), (Keys{{0, 1.0f}, {1000, -1.0f}}));
        // Odd numbers are the smoke systems, PS(1) and PS(3); even ones are the flames.
        const bool smoke = i % 2 == 1;
        // Comparing whole PropertyValue objects checks the stored kind as well as the number, so
        // an unsigned 2 would not match here.
        EXPECT_TRUE(p.StaticValue("blend") == PropertyValue(smoke ? 0 : 2));
        if (smoke) {
            EXPECT_TRUE(p.StaticValue("seed") == PropertyValue(2u));
            EXPECT_TRUE(p.StaticValue("color") == PropertyValue(KtColorRGBA_32f{0.15f, 0.15f, 0.15f, 1.0f}));
        } else {
            EXPECT_TRUE(p.StaticValue("applyColor") == PropertyValue(2));
            EXPECT_EQ(Static(p, "particlesPerSecond"), 100.0f);
        }
    }
    EXPECT_EQ(Static(f.PS(0).Animation(), "alpha"), 0.5f);
    // The flame and smoke of the burst and of the carried bursts share their images.
    EXPECT_EQ(f.PS(0).TextureList()->Textures()[0], f.PS(2).TextureList()->Textures()[0]);
}

TEST(FlameExplosionPreset, DefaultsGiveTheWorkedFigures) {
    project::ProjectTextureImageCache cache;
    const auto e = FlameExplosion3DEffect::Create(cache);
    const Flame f(e);
    // This reference is read again after the later updates, so it also relies on them rewriting
    // the keys of the same object.
    const auto& active = f.burst.Animation().KeyFrames("active");
    // The duration is in seconds and the keys in milliseconds: 5.0 gives an end key at 5000.
    ASSERT_EQ(active.Locations(), (std::vector<int>{0, 5000}));
    EXPECT_TRUE(active.At(0).Value() == PropertyValue(true));
    EXPECT_TRUE(active.At(5000).Value() == PropertyValue(false));
    // A tenth of the ferocity: 30 gives 3 carriers per second.
    EXPECT_EQ(Static(f.carriers.Animation(), "particlesPerSecond"), 3.0f);
    EXPECT_TRUE(f.carriers.Animation().StaticValue("seed") == PropertyValue(1u));
    // The life is growth divided by 50, so the default of 50 gives 1. The carriers and both
    // carried systems get the same figure.
    EXPECT_EQ(Static(f.carriers.Animation(), "life"), 1.0f);
    EXPECT_EQ(Static(f.PS(2).Animation(), "life"), 1.0f);
    EXPECT_EQ(Static(f.PS(3).Animation(), "life"), 1.0f);
    // The smoke rate is 30 plus 2.5 times the dirtyness: 30 + 2.5 * 40 = 130.
    EXPECT_EQ(Static(f.PS(1).Animation(), "particlesPerSecond"), 130.0f);
    EXPECT_EQ(Static(f.PS(3).Animation(), "particlesPerSecond"), 130.0f);
    EXPECT_TRUE(f.PS(0).Animation().StaticValue("color") ==
                PropertyValue(KtColorRGBA_32f{0.67f, 0.45f, 0.16f, 1.0f}));
    EXPECT_TRUE(f.PS(2).Animation().StaticValue("color") == f.PS(0).Animation().StaticValue("color"));

    // Repeated updates rewrite, never accumulate.
    e->Animation().SetStaticValue("duration", 0.0015f);
    e->Animation().SetStaticValue("dirtyness", 0.0f);
    for (int i = 0; i < 3; ++i)
        e->DataChanged();
    // 0.0015 s is 1.5 ms, and the fraction is dropped, which leaves the end key at 1. The old key
    // at 5000 must be gone, or the burst would have a second switch-off.
    EXPECT_EQ(active.Locations(), (std::vector<int>{0, 1}));
    // Without dirtyness the base rate of 30 remains, so there is still some smoke.
    EXPECT_EQ(Static(f.PS(1).Animation(), "particlesPerSecond"), 30.0f);
    EXPECT_EQ(Static(f.PS(3).Animation(), "particlesPerSecond"), 30.0f);
}

TEST(FlameExplosionPreset, KeyFramedSourcesGiveKeyFramedTargets) {
    project::ProjectTextureImageCache cache;
    const auto e = FlameExplosion3DEffect::Create(cache);
    PropertyManager& user = e->Animation();
    user.SetKeyFrame("ferocity", 0, 10.0f);
    user.SetKeyFrame("ferocity", 1000, 50.0f);
    user.SetKeyFrame("dirtyness", 0, 0.0f);
    user.SetKeyFrame("dirtyness", 500, 40.0f);
    user.SetKeyFrame("seed", 200, 7u);
    // DataChanged carries the user's properties over to the inner systems, so it comes after the
    // edits and before the inner values are read.
    e->DataChanged();
    const Flame f(e);
    const Keys fe = FloatKeys(f.carriers.Animation(), "particlesPerSecond");
    ASSERT_EQ(fe.size(), 2u);
    EXPECT_EQ(fe[0].first, 0);
    // The tolerance leaves room for float rounding when the ferocity is scaled: 10 gives about 1
    // and 50 about 5.
    EXPECT_NEAR(fe[0].second, 1.0f, 1e-6);
    EXPECT_EQ(fe[1].first, 1000);
    EXPECT_NEAR(fe[1].second, 5.0f, 1e-6);
    // Both smoke systems take the key locations of "dirtyness", with the static formula applied to
    // each value: 0 gives 30 and 40 gives 130.
    for (int i : {1, 3})
        EXPECT_EQ(FloatKeys(f.PS(i).Animation(), "particlesPerSecond"), (Keys{{0, 30.0f}, {500, 130.0f}}));
    EXPECT_EQ(f.carriers.Animation().KeyFrames("seed").Locations(), std::vector<int>{200});

    // Back to static: the keys go and the static values follow.
    user.ClearKeyFrames("dirtyness");
    user.SetStaticValue("dirtyness", 4.0f);
    e->DataChanged();
    // Target keys left behind would keep the old curve beside the new static value, so the update
    // has to remove them.
    EXPECT_TRUE(f.PS(1).Animation().KeyFrames("particlesPerSecond").IsEmpty());
    // 30 + 2.5 * 4 = 40.
    EXPECT_EQ(Static(f.PS(1).Animation(), "particlesPerSecond"), 40.0f);
}

TEST(FlameExplosionPreset, CloneOwnsItsInnerEffectAndTheElementHoldsTheUserPropertiesOnly) {
    project::ProjectTextureImageCache cache;
    const auto source = FlameExplosion3DEffect::Create(cache);
    source->SetParentLayerID(kcore::KtID::Generate());
    const auto clone = source->Clone();
    pyreltest::ExpectCloneIdentity(source, clone);
    const auto& a = *Flame(source).PS(0).TextureList()->Textures()[0];
    const auto& b = *Flame(clone).PS(0).TextureList()->Textures()[0];
    // The clone has textures of its own under new IDs, but the image behind them is shared.
    EXPECT_NE(a.ID(), b.ID());
    EXPECT_EQ(a.Image(), b.Image());
    clone->Animation().SetStaticValue("growth", 100.0f);
    clone->DataChanged();
    // 100 / 50 = 2 for the clone, while the source keeps 1, which shows that the inner systems are
    // not shared.
    EXPECT_EQ(Static(Flame(clone).carriers.Animation(), "life"), 2.0f);
    EXPECT_EQ(Static(Flame(source).carriers.Animation(), "life"), 1.0f);
    EXPECT_FALSE(source->IsTextureListReferenced(Flame(source).PS(0).TextureList()->ID()));

    const std::wstring text = source->Serialize(cache);
    const presetcase::ElementShape shape = presetcase::ShapeOf(text);
    EXPECT_EQ(shape.tag, "FlameExplosion3DEffect");
    EXPECT_EQ(shape.version, "0");
    // No emitter system is among the children: the inner effect is not stored and has to be built
    // again on reading.
    EXPECT_EQ(shape.children, (QStringList{"ID", "ParentLayerID", "PropertyManager"}));
    const auto read = FlameExplosion3DEffect::CreateFromXml(text, cache);
    EXPECT_EQ(read->ID(), source->ID());
    EXPECT_EQ(read->Serialize(cache), text);
    // These two keys are not in the written element as such; they come from the stored duration
    // when the inner effect is rebuilt.
    EXPECT_EQ(Flame(read).burst.Animation().KeyFrames("active").Count(), 2u);

    // "seed" holding a float (a hand-edited file) is refused at load.
    source->Animation().SetStaticValue("seed", 1.0f);
    // Writing accepts the value of the wrong kind; only reading checks it against the declared
    // kind.
    const std::wstring wrong = source->Serialize(cache);
    presetcase::ExpectRefused([&] { FlameExplosion3DEffect::CreateFromXml(wrong, cache); }, "seed");
}

TEST(FlameExplosionPreset, TheFactoryMakesAndReadsIt) {
    project::ProjectTextureImageCache cache;
    const auto layer = PyrelFactory::Create(EffectGUID::FlameExplosion3DEffect, cache);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->Name(), L"New Fire Explosion Effect");
    // The effect's own text goes back in through the factory, and the ID must survive the trip
    // along with the kind.
    const auto read = presetcase::ReadThroughFactory(layer->Effect()->Serialize(cache), cache);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->EffectID(), EffectGUID::FlameExplosion3DEffect);
    EXPECT_EQ(read->ID(), layer->Effect()->ID());
}

} // namespace
} // namespace oxel::pyrel
