// The sparks preset: two particle systems, the duration split and the star rate.

#include "PresetTestSupport.h"
#include "PyrelTestSupport.h"

#include <pyrel/DirectionStrategy.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Sparks3DEffect.h>
#include <pyrel/TextureList.h>

#include <project/ProjectTextureImageCache.h>

namespace oxel::pyrel {
namespace {

using pyreltest::Static;

using project::PropertyManager;
using project::PropertyValue;

// Checks how the sparks preset spreads its user properties over two particle systems, sparks at
// index 0 and stars at index 1, within one emitter system. The helper returns the inner properties
// of either; the tests change the preset's own properties, call DataChanged() and compare both
// systems, because duration and colour go to both while the star ratio sets the rate of the second
// alone. The last test damages the serialised text before reading it back.
PropertyManager& System(const project::Effect3DPtr& sparks, std::size_t i) {
    return PresetTestAccess::Inner(sparks).EmitterSystems()[0]->ParticleSystems()[i]->Animation();
}

TEST(SparksPreset, DefaultsSplitTheDurationAndDeriveTheStarRate) {
    project::ProjectTextureImageCache cache;
    const auto sparks = Sparks3DEffect::Create(cache);
    const auto& emitter = *PresetTestAccess::Inner(sparks).EmitterSystems()[0];
    // Checked with ASSERT because the lines below index the second system.
    ASSERT_EQ(emitter.ParticleSystems().Count(), 2u);
    EXPECT_EQ(emitter.DirectionStrategy()->Type(), DirectionStrategy::Cone);
    EXPECT_EQ(emitter.ParticleSystems()[1]->TextureList()->Textures()[0]->ElementCount(), 4u);
    EXPECT_EQ(Static(System(sparks, 0), "particlesPerSecond"), 500.0f);
    // The star rate is a percentage of the sparks' 500: here it is half of that, and in the cases
    // below a ratio of 100 gives 500 and a ratio of 0 gives 0.
    EXPECT_EQ(Static(System(sparks, 1), "particlesPerSecond"), 250.0f);
    EXPECT_EQ(Static(emitter.DirectionStrategy()->Animation(), "radius"), 22.5f);
    for (std::size_t i : {0u, 1u}) {
        EXPECT_EQ(Static(System(sparks, i), "life"), 0.200000003f);
        EXPECT_EQ(Static(System(sparks, i), "lifeVariation"), 0.100000001f);
    }
    // The stars use the same spacing of 40 between keys, but each key lies 40 earlier than the one
    // of the sparks.
    EXPECT_EQ(System(sparks, 0).KeyFrames("active").Locations(), (std::vector<int>{-120, -80, -40}));
    EXPECT_EQ(System(sparks, 1).KeyFrames("active").Locations(), (std::vector<int>{-160, -120, -80}));

    struct Case {
        float duration, starRatio, life, lifeVariation, starRate;
    };
    // Duration is split into two thirds life and one third variation: 0.9 gives 0.6 and 0.3, and
    // 0.3 gives 0.2 and 0.1. Life is read from the stars and variation from the sparks, so both
    // systems have to be updated.
    for (const Case& c : {Case{0.9f, 0.0f, 0.6f, 0.3f, 0.0f}, Case{0.3f, 100.0f, 0.2f, 0.1f, 500.0f}}) {
        sparks->Animation().SetStaticValue("duration", c.duration);
        sparks->Animation().SetStaticValue("starRatio", c.starRatio);
        sparks->DataChanged();
        // The split is computed in floats and need not hit the decimal values exactly, hence the
        // tolerance.
        EXPECT_NEAR(Static(System(sparks, 1), "life"), c.life, 1e-6);
        EXPECT_NEAR(Static(System(sparks, 0), "lifeVariation"), c.lifeVariation, 1e-6);
        EXPECT_FLOAT_EQ(Static(System(sparks, 1), "particlesPerSecond"), c.starRate);
    }

    // A key on the user's colour has to reach both systems at the same time, 100.
    sparks->Animation().SetKeyFrame("color", 100, kcore::KtColorRGBA_32f{1, 0, 0, 1});
    sparks->DataChanged();
    EXPECT_EQ(System(sparks, 0).KeyFrames("color").Locations(), std::vector<int>{100});
    EXPECT_EQ(System(sparks, 1).KeyFrames("color").Locations(), std::vector<int>{100});
}

TEST(SparksPreset, ATextureListInTheElementIsIgnored) {
    project::ProjectTextureImageCache cache;
    const auto sparks = Sparks3DEffect::Create(cache);
    QString text = QString::fromStdWString(sparks->Serialize(cache));
    // Puts a foreign texture list in front of each property manager in the text. Reading must
    // neither trip over its "bogus" ID nor take it over: the ID of the effect survives and the
    // sparks still have their one texture.
    text.replace("<PropertyManager",
                 "<TextureList Version=\"0\"><ID>bogus</ID></TextureList><PropertyManager");
    const auto read = Sparks3DEffect::CreateFromXml(text.toStdWString(), cache);
    EXPECT_EQ(read->ID(), sparks->ID());
    EXPECT_EQ(PresetTestAccess::Inner(read)
                  .EmitterSystems()[0]
                  ->ParticleSystems()[0]
                  ->TextureList()
                  ->Textures()
                  .Count(),
              1u);
}

} // namespace
} // namespace oxel::pyrel
