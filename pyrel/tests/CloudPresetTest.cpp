// The cloud presets and the frame every preset shares: declarations, the inner model and its
// mapping, the preset element, reading and cloning.

#include "PresetCaseSupport.h"
#include "PresetTestSupport.h"
#include "PyrelTestSupport.h"

#include <pyrel/Cloud3DEffects.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/PyrelFactory.h>
#include <pyrel/TextureList.h>

#include <project/Exceptions.h>
#include <project/ProjectTextureImageCache.h>

#include <QRegularExpression>

namespace oxel::pyrel {

namespace {

using kcore::KtColorRGBA_32f;
using project::ProjectTextureImageCache;
using project::PropertyManager;

// Follows the preset's inner effect to its first emitter and that emitter's first particle system.
// Both zero indexes go unchecked, so the preset must have built at least one of each. The result
// is a reference, so keep the preset alive while using it.
PropertyManager& System0(const project::Effect3DPtr& preset) {
    return PresetTestAccess::Inner(preset).EmitterSystems()[0]->ParticleSystems()[0]->Animation();
}

// Reads a property's key frames as time and value pairs, so one comparison covers count, order,
// times and values.
const auto FloatKeys = pyreltest::Keys<float>;

// Expected values for one cloud kind. The table fills this aggregate by position, so a reordered
// or inserted field needs the same change in each row.
struct CloudCase {
    const char* tag;
    project::Effect3DPtr (*create)(ProjectTextureImageCache&);
    const kcore::KtID* kind;
    float density;
    KtColorRGBA_32f color;
    project::Scale3D scale;
    // alpha500 is the "alphaOverlife" value expected at key time 500.
    float radius, alpha500;
    // Matched as a substring of the image's file path, so the folder in front of it does not
    // matter.
    const wchar_t* texture;
    std::uint32_t elements;
};

// The table is built on the first call and then shared, so callers get a const reference to the
// same rows.
const std::vector<CloudCase>& Clouds() {
    static const std::vector<CloudCase> cases = {
        {"StormCloud3DEffect",
         &StormCloud3DEffect::Create,
         &EffectGUID::StormCloud3DEffect,
         40.0f,
         {0.39f, 0.39f, 0.43f, 1.0f},
         {125, 25, 75},
         500.0f,
         0.23f,
         L"stormCloud.png",
         3},
        {"FluffyCloud3DEffect",
         &FluffyCloud3DEffect::Create,
         &EffectGUID::FluffyCloud3DEffect,
         30.0f,
         {1, 1, 1, 1},
         {100, 50, 75},
         400.0f,
         0.2f,
         L"fluffyCloud.png",
         6},
    };
    return cases;
}

TEST(CloudPresets, DeclareTheirPropertiesAndBuildTheInnerBurst) {
    ProjectTextureImageCache cache;
    for (const CloudCase& c : Clouds()) {
        SCOPED_TRACE(c.tag);
        const auto preset = c.create(cache);
        EXPECT_EQ(preset->EffectID(), *c.kind);
        const PropertyManager& user = preset->Animation();
        // An ASSERT leaves the whole test body, so a wrong count here also skips the clouds that
        // follow in the table.
        ASSERT_EQ(user.PropertyCount(), 3u);
        const char* keys[] = {"preview", "density", "color"};
        // The declaration order is checked as well as the names: "preview" must have index 0,
        // "density" 1 and "color" 2.
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(user.GetPropertyID(keys[i]).Index, i) << keys[i];
        EXPECT_TRUE(user.StaticValue("preview") == project::PropertyValue(false));
        // Density holds a single static value and refuses animation, while color accepts keys; the
        // mapping to the inner system has to handle both.
        EXPECT_TRUE(user.IsStatic("density"));
        EXPECT_FALSE(user.CanAnimate("density"));
        EXPECT_TRUE(user.CanAnimate("color"));

        Particle3DEffect& inner = PresetTestAccess::Inner(preset);
        EXPECT_TRUE(inner.Animation().StaticValue("timeShift") == project::PropertyValue(-5.0f));
        const auto& emitter = *inner.EmitterSystems()[0];
        EXPECT_EQ(emitter.Shape()->Type(), EmitterShape::Sphere);
        EXPECT_TRUE(emitter.Shape()->Animation().StaticValue("scale") == project::PropertyValue(c.scale));
        EXPECT_TRUE(emitter.Shape()->Animation().StaticValue("radius") == project::PropertyValue(c.radius));
        const auto& system = *emitter.ParticleSystems()[0];
        // Must hold before the next lines index texture 0.
        ASSERT_EQ(system.TextureList()->Textures().Count(), 1u);
        EXPECT_EQ(system.TextureList()->Textures()[0]->ElementCount(), c.elements);
        EXPECT_NE(system.TextureList()->Textures()[0]->Image()->FilePath().find(c.texture),
                  std::wstring::npos);
        EXPECT_EQ(system.Color().AlphaType, 1);
        const PropertyManager& p = system.Animation();
        // The user's "density" turns up inside as "particlesPerSecond": 40 for the storm cloud, 30
        // for the fluffy one.
        EXPECT_TRUE(p.StaticValue("particlesPerSecond") == project::PropertyValue(c.density));
        EXPECT_TRUE(p.StaticValue("color") == project::PropertyValue(c.color));
        EXPECT_TRUE(p.StaticValue("applyColor") == project::PropertyValue(2));
        EXPECT_TRUE(p.StaticValue("life") == project::PropertyValue(25.0f));
        // The whole key list is compared, so an extra key at 0 would fail. For the storm cloud it
        // is 0.23 at 500, then 0 at 1000.
        EXPECT_EQ(FloatKeys(p, "alphaOverlife"),
                  (std::vector<std::pair<int, float>>{{500, c.alpha500}, {1000, 0.0f}}));
        EXPECT_EQ(FloatKeys(p, "speedOverlife"),
                  (std::vector<std::pair<int, float>>{{0, 1.0f}, {1000, 0.0f}}));
        EXPECT_EQ(p.KeyFrames("active").Count(), 2u);
        // At takes a key time, not an index, since there are only two keys. The false value at 40
        // is what ends the burst.
        EXPECT_TRUE(p.KeyFrames("active").At(40).Value() == project::PropertyValue(false));
    }
}

TEST(CloudPresets, DataChangedCarriesColorKeysAndBackToStatic) {
    ProjectTextureImageCache cache;
    const auto preset = StormCloud3DEffect::Create(cache);
    preset->Animation().SetKeyFrame("color", 0, KtColorRGBA_32f{1, 0, 0, 1});
    preset->Animation().SetKeyFrame("color", 1000, KtColorRGBA_32f{0, 0, 1, 1});
    preset->Animation().SetStaticValue("density", 12.0f);
    // The edits above touch only the preset's own properties; the inner system is checked after
    // this call has carried them over.
    preset->DataChanged();
    EXPECT_EQ(System0(preset).KeyFrames("color").Count(), 2u);
    EXPECT_TRUE(System0(preset).KeyFrames("color").At(1000).Value() ==
                project::PropertyValue(KtColorRGBA_32f{0, 0, 1, 1}));
    EXPECT_TRUE(System0(preset).StaticValue("particlesPerSecond") == project::PropertyValue(12.0f));

    preset->Animation().ClearKeyFrames("color");
    preset->Animation().SetStaticValue("color", KtColorRGBA_32f{0, 1, 0, 1});
    // The inner system still holds two color keys from the first pass. This call has to remove
    // them as well as set the static color, or the IsEmpty check below fails.
    preset->DataChanged();
    EXPECT_TRUE(System0(preset).KeyFrames("color").IsEmpty());
    EXPECT_TRUE(System0(preset).StaticValue("color") == project::PropertyValue(KtColorRGBA_32f{0, 1, 0, 1}));
}

TEST(CloudPresets, CloneOwnsItsInnerEffectAndProperties) {
    ProjectTextureImageCache cache;
    const auto source = FluffyCloud3DEffect::Create(cache);
    source->SetParentLayerID(kcore::KtID::Generate());
    const auto clone = source->Clone();
    pyreltest::ExpectCloneIdentity(source, clone);

    // Only the clone is changed. If the two shared an inner effect or a property manager, the
    // source would show 99 instead of its 30.
    clone->Animation().SetStaticValue("density", 99.0f);
    clone->DataChanged();
    EXPECT_TRUE(System0(clone).StaticValue("particlesPerSecond") == project::PropertyValue(99.0f));
    EXPECT_TRUE(System0(source).StaticValue("particlesPerSecond") == project::PropertyValue(30.0f));
    EXPECT_TRUE(source->Animation().StaticValue("density") == project::PropertyValue(30.0f));
    // The list belongs to the clone's own inner system, yet the preset does not report it as
    // referenced.
    EXPECT_FALSE(clone->IsTextureListReferenced(
        PresetTestAccess::Inner(clone).EmitterSystems()[0]->ParticleSystems()[0]->TextureList()->ID()));
}

TEST(CloudPresets, TheElementHoldsIdentityAndUserPropertiesOnlyAndReadsBack) {
    ProjectTextureImageCache cache;
    const auto preset = StormCloud3DEffect::Create(cache);
    preset->SetParentLayerID(kcore::KtID::Generate());
    // 7.5 differs from the storm cloud's default of 40, so a reader that fell back to defaults
    // would be caught below.
    preset->Animation().SetStaticValue("density", 7.5f);
    preset->Animation().SetKeyFrame("color", 200, KtColorRGBA_32f{0.5f, 0.5f, 0.5f, 1});
    const std::wstring text = preset->Serialize(cache);

    QDomDocument doc;
    ASSERT_TRUE(bool(doc.setContent(QString::fromStdWString(text))));
    const QDomElement e = doc.documentElement();
    EXPECT_EQ(e.tagName(), "StormCloud3DEffect");
    EXPECT_EQ(e.attribute("Version"), "0");
    QStringList children;
    // Walks direct children only, in document order. The inner effect must not appear among them,
    // so reading has to rebuild it from the user properties.
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        children << c.tagName();
    EXPECT_EQ(children, (QStringList{"ID", "ParentLayerID", "PropertyManager"}));

    const auto read = StormCloud3DEffect::CreateFromXml(text, cache);
    EXPECT_EQ(read->ID(), preset->ID());
    EXPECT_EQ(read->ParentLayerID(), preset->ParentLayerID());
    EXPECT_EQ(read->EffectID(), EffectGUID::StormCloud3DEffect);
    // Writing the read preset again must give the identical text, which also covers values not
    // compared one by one.
    EXPECT_EQ(read->Serialize(cache), text);
    // The read preset is tuned from what it read.
    EXPECT_TRUE(System0(read).StaticValue("particlesPerSecond") == project::PropertyValue(7.5f));
    EXPECT_EQ(System0(read).KeyFrames("color").Count(), 1u);
}

TEST(CloudPresets, ReaderRefusesWhatItCannotUse) {
    ProjectTextureImageCache cache;
    // Valid text that each case below alters. QString::replace edits in place, so each case works
    // on its own copy.
    const QString text = QString::fromStdWString(StormCloud3DEffect::Create(cache)->Serialize(cache));
    const auto read = [&](const QString& t) {
        return StormCloud3DEffect::CreateFromXml(t.toStdWString(), cache);
    };

    EXPECT_THROW(read(QString(text).replace("Version=\"0\"", "Version=\"1\"")),
                 project::InvalidProjectVersionException);
    // A version that is not a number is accepted, unlike the number 1 above.
    EXPECT_TRUE(read(QString(text).replace("Version=\"0\"", "Version=\"abc\"")));
    // The replacement changes opening and closing tags alike, so the XML stays well formed and the
    // refusal comes from the element name.
    EXPECT_THROW(read(QString(text).replace("StormCloud3DEffect", "FluffyCloud3DEffect")),
                 project::XmlParseException);

    const auto code9 = [&](const QString& t, const std::string& key) {
        presetcase::ExpectRefused([&] { read(t); }, key);
    };
    // The dot option lets the pattern span line breaks, so the whole element goes. The refusal
    // then names "preview", the first declared key.
    code9(QString(text).replace(QRegularExpression("<PropertyManager.*</PropertyManager>",
                                                   QRegularExpression::DotMatchesEverythingOption),
                                ""),
          "preview");
    // A required key holding another value kind is refused by its key.
    PropertyManager wrongKind;
    wrongKind.CreateProperty("preview", false, PropertyManager::StaticSwitch);
    // The literal 5 is an int where the preset holds a float. The other two keys have the right
    // kind, which leaves "density" as the one to be refused.
    wrongKind.CreateProperty("density", 5, PropertyManager::StaticSwitch);
    wrongKind.CreateProperty("color", KtColorRGBA_32f{1, 1, 1, 1}, PropertyManager::Animatable);
    QString managerText = QString::fromStdWString(wrongKind.Serialize());
    // An XML declaration may stand only at the very start of a document. Left in the middle, it
    // would break the parse before the value kind was looked at.
    managerText.remove(QRegularExpression("^<\\?xml[^>]*>\\s*"));
    code9(QString(text).replace(QRegularExpression("<PropertyManager.*</PropertyManager>",
                                                   QRegularExpression::DotMatchesEverythingOption),
                                managerText),
          "density");
}

TEST(CloudPresets, FactoryMakesAndReadsBothClouds) {
    ProjectTextureImageCache cache;
    for (const CloudCase& c : Clouds()) {
        const auto layer = PyrelFactory::Create(*c.kind, cache);
        ASSERT_TRUE(layer) << c.tag;
        EXPECT_EQ(layer->Effect()->EffectID(), *c.kind);
        // Only the text and the cache are passed, so the cloud kind has to be found from the text
        // itself.
        const auto read = presetcase::ReadThroughFactory(layer->Effect()->Serialize(cache), cache);
        ASSERT_TRUE(read) << c.tag;
        EXPECT_EQ(read->ID(), layer->Effect()->ID());
        EXPECT_EQ(read->EffectID(), *c.kind);
    }
    EXPECT_EQ(PyrelFactory::Create(EffectGUID::StormCloud3DEffect, cache)->Name(), L"New Storm Cloud Effect");
}

} // namespace
} // namespace oxel::pyrel
