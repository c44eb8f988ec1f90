// The exploding debris preset: two emitter systems, the duration split and the keyed switches.

#include "PresetTestSupport.h"
#include "PyrelTestSupport.h"

#include <pyrel/EmitterSystem.h>
#include <pyrel/ExplodingDebris3DEffect.h>
#include <pyrel/Smoke3DEffect.h>
#include <pyrel/TextureList.h>

#include <project/KeyFrameList.h>
#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace oxel::pyrel {
namespace {

using pyreltest::Static;

using project::PropertyManager;
using project::PropertyValue;

// The debris is the first particle system of the inner effect's first emitter system. It comes
// back by reference into the effect, so the effect has to outlive whatever the caller binds to it.
ParticleSystem& Debris(const project::Effect3DPtr& e) {
    return *PresetTestAccess::Inner(e).EmitterSystems()[0]->ParticleSystems()[0];
}
// The dust does not sit beside the debris: it hangs off a free emitter of the same emitter system,
// and that free emitter carries an emitter system of its own. The path is therefore two levels
// deep.
ParticleSystem& Dust(const project::Effect3DPtr& e) {
    return *PresetTestAccess::Inner(e)
                .EmitterSystems()[0]
                ->FreeEmitters()[0]
                ->FreeEmitterSystem()
                ->ParticleSystems()[0];
}

TEST(ExplodingDebrisPreset, DefaultsGiveTheWorkedFigures) {
    project::ProjectTextureImageCache cache;
    const auto e = ExplodingDebris3DEffect::Create(cache);
    EXPECT_EQ(std::static_pointer_cast<ExplodingDebris3DEffect>(e)->EmissionTime(), 1000);
    const PropertyManager& d = Debris(e).Animation();
    EXPECT_NEAR(Static(d, "life"), 2.0f, 1e-6);
    EXPECT_NEAR(Static(Dust(e).Animation(), "life"), 1.45f, 1e-6);
    EXPECT_EQ(Static(d, "scale"), 5.0f);
    EXPECT_EQ(Static(d, "scaleVariation"), 3.0f);
    EXPECT_EQ(pyreltest::OnlyFile(Debris(e)), L"debrisRock.png");
    EXPECT_EQ(pyreltest::OnlyFile(Dust(e)), L"smokeThickness1.png");
    // A static speed stays a static speed over life.
    EXPECT_EQ(d.KeyFrames("speedOverlife").Count(), 0u);
    // The comparison covers the held type as well as the number, so an int 125 would not pass.
    EXPECT_TRUE(d.StaticValue("speedOverlife") == PropertyValue(125.0f));

    // Mapping again with unchanged properties must replace the keys it wrote before. If each pass
    // added to them, the exact key lists checked below would grow.
    for (int i = 0; i < 10; ++i)
        e->DataChanged();
    EXPECT_EQ(d.KeyFrames("active").Locations(), (std::vector<int>{0, 250}));
    EXPECT_TRUE(d.KeyFrames("active").At(250).Value() == PropertyValue(true));
    const auto& fall = d.KeyFrames("accelerationOverlifeY");
    // An assert, because the At calls below need keys at exactly 0 and 1000.
    ASSERT_EQ(fall.Locations(), (std::vector<int>{0, 1000}));
    EXPECT_EQ(fall.At(0).Type(), 6);
    EXPECT_EQ(fall.At(0).OutgoingPoint(), kcore::matl::KtPoint2_32f(500, 0));
    // boost::get throws boost::bad_get if the key holds anything but a float, so this checks the
    // kind of the value too.
    EXPECT_NEAR(boost::get<float>(fall.At(1000).Value()), -4.4f, 1e-6);
}

// All the odd values go in before a single DataChanged, so the mapping has to cope with them
// together. The reference d is taken first and read afterwards, which relies on the mapping
// writing into the existing particle system and not building a new one.
TEST(ExplodingDebrisPreset, EdgeCasesOfTheMapping) {
    project::ProjectTextureImageCache cache;
    const auto e = ExplodingDebris3DEffect::Create(cache);
    PropertyManager& user = e->Animation();
    const PropertyManager& d = Debris(e).Animation();
    user.SetStaticValue("debrisMinSize", 8.0f);
    user.SetStaticValue("debrisMaxSize", 2.0f);
    user.SetStaticValue("debrisActive", false);
    // No texture belongs to type 7. The mapping accepts it and leaves the debris with an empty
    // texture list, without throwing.
    user.SetStaticValue("debrisType", 7);
    user.SetStaticValue("duration", 4.0f);
    EXPECT_NO_THROW(e->DataChanged());
    // A minimum above the maximum collapses to the minimum: sizes 8 and 2 give scale 8 with
    // variation 0, never a negative variation.
    EXPECT_EQ(Static(d, "scale"), 8.0f);
    EXPECT_EQ(Static(d, "scaleVariation"), 0.0f);
    // Switching the debris off keeps both keys and makes both false. The key at 250 is true while
    // the switch is on, so checking only the key at 0 would not be enough.
    EXPECT_TRUE(d.KeyFrames("active").At(0).Value() == PropertyValue(false));
    EXPECT_TRUE(d.KeyFrames("active").At(250).Value() == PropertyValue(false));
    EXPECT_EQ(Debris(e).TextureList()->Textures().Count(), 0u);
    // Both lives move with the duration by fixed offsets: 4 - 1 = 3 for the debris and 4 - 1.55 =
    // 2.45 for the dust.
    EXPECT_NEAR(Static(d, "life"), 3.0f, 1e-6);
    EXPECT_NEAR(Static(Dust(e).Animation(), "life"), 2.45f, 1e-6);
}

// "duration" is declared static, but an element may carry it animated (a hand edit, or a file that
// declared it so): its keys then carry over onto both lives.
TEST(ExplodingDebrisPreset, AnAnimatedDurationFromAFileGivesKeyedLives) {
    project::ProjectTextureImageCache cache;
    QDomDocument doc;
    project::xml::ParseDocument(
        doc, QString::fromStdWString(ExplodingDebris3DEffect::Create(cache)->Serialize(cache)));
    // firstChildElement gives a null element when the name is missing, and a null element has
    // empty attributes, so the assert below also catches a change in the saved structure.
    QDomElement duration =
        doc.documentElement().firstChildElement("PropertyManager").firstChildElement("duration");
    // Type 1 marks a static property and type 0 an animated one. The assert makes sure the edit
    // really turns a static duration into an animated one.
    ASSERT_EQ(duration.attribute("Type"), "1");
    duration.setAttribute("Type", "0");
    QDomDocument keys;
    project::xml::ParseDocument(keys,
                                "<Animation>"
                                "<Key Type=\"1\" Time=\"0\"><IncomingPt X=\"0\" Y=\"0\"/><OutgoingPt X=\"0\" "
                                "Y=\"0\"/><Value><float>3</float></Value></Key>"
                                "<Key Type=\"1\" Time=\"1000\"><IncomingPt X=\"0\" Y=\"0\"/><OutgoingPt "
                                "X=\"0\" Y=\"0\"/><Value><float>4</float></Value></Key>"
                                "</Animation>");
    // A node belongs to the document that made it, so the parsed keys are imported into doc first.
    // The true asks for a deep copy; without it the Animation element would arrive without its
    // keys.
    duration.appendChild(doc.importNode(keys.documentElement(), true));
    const QString text = doc.toString(1);
    const auto e = ExplodingDebris3DEffect::CreateFromXml(text.toStdWString(), cache);
    struct Case {
        // A reference into e, which stays alive for the whole loop.
        const PropertyManager& system;
        float at0, at1000;
    };
    // The keys 3 and 4 become 2 and 3 for the debris and 1.45 and 2.45 for the dust. The offsets
    // apply to each key's value, while the times 0 and 1000 stay as they were.
    for (const Case& c : {Case{Debris(e).Animation(), 2.0f, 3.0f}, Case{Dust(e).Animation(), 1.45f, 2.45f}}) {
        const project::KeyFrameList& life = c.system.KeyFrames("life");
        ASSERT_EQ(life.Count(), 2u);
        EXPECT_NEAR(boost::get<float>(life.At(0).Value()), c.at0, 1e-6);
        EXPECT_NEAR(boost::get<float>(life.At(1000).Value()), c.at1000, 1e-6);
    }
}

// Its dust and the smoke preset open the same four files, each with textures of its own.
TEST(ExplodingDebrisPreset, TheDustSharesTheSmokeImagesNotItsTextures) {
    // Both effects must be created with the same cache, since that is what lets them end up with
    // the same image.
    project::ProjectTextureImageCache cache;
    const auto debris = ExplodingDebris3DEffect::Create(cache);
    const auto smoke = Smoke3DEffect::Create(cache);
    ParticleSystem& smoked = *PresetTestAccess::Inner(smoke).EmitterSystems()[0]->ParticleSystems()[0];
    for (int n = 1; n <= 4; ++n) {
        debris->Animation().SetStaticValue("dustThickness", n);
        debris->DataChanged();
        smoke->Animation().SetStaticValue("thickness", n);
        smoke->DataChanged();
        // Looked up anew in each round, after both effects have been mapped, because another
        // thickness puts another file in the list.
        const PyrelTexture& dust = *Dust(debris).TextureList()->Textures()[0];
        const PyrelTexture& own = *smoked.TextureList()->Textures()[0];
        EXPECT_EQ(pyreltest::OnlyFile(Dust(debris)), L"smokeThickness" + std::to_wstring(n) + L".png");
        // The image is shared, but the texture objects around it differ both in address and in ID.
        EXPECT_EQ(dust.Image(), own.Image());
        EXPECT_NE(&dust, &own);
        EXPECT_NE(dust.ID(), own.ID());
    }
}

// The emission time is a member of the concrete class, not one of the user properties read through
// Animation(), so it is checked separately on both ways of getting a second effect.
TEST(ExplodingDebrisPreset, ReadAndClonedKeepTheEmissionTimeAndOwnTheirTextures) {
    project::ProjectTextureImageCache cache;
    const auto e = ExplodingDebris3DEffect::Create(cache);
    const auto read = ExplodingDebris3DEffect::CreateFromXml(e->Serialize(cache), cache);
    const auto clone = e->Clone();
    for (const auto& other : {read, clone})
        EXPECT_EQ(std::static_pointer_cast<ExplodingDebris3DEffect>(other)->EmissionTime(), 1000);
    EXPECT_NE(clone->ID(), e->ID());
    const auto& a = *Debris(e).TextureList()->Textures()[0];
    const auto& b = *Debris(clone).TextureList()->Textures()[0];
    EXPECT_NE(a.ID(), b.ID());
    EXPECT_EQ(a.Image(), b.Image());
    // Only the clone is changed and mapped. If the two shared their inner systems, the original
    // would now show the clone's amount and not its own 30.
    clone->Animation().SetStaticValue("debrisAmount", 1.0f);
    clone->DataChanged();
    EXPECT_EQ(Static(Debris(e).Animation(), "particlesPerSecond"), 30.0f);
}

} // namespace
} // namespace oxel::pyrel
