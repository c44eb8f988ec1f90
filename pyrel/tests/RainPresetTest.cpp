// The rain preset: its mapping onto the cone and its element versions.

#include "PresetCaseSupport.h"
#include "PresetTestSupport.h"
#include "PyrelTestSupport.h"

#include <pyrel/DirectionStrategy.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Rain3DEffect.h>

#include <project/Exceptions.h>
#include <project/ProjectTextureImageCache.h>

#include <QString>

#include <cstring>

namespace oxel::pyrel {
namespace {

using project::PropertyManager;
using project::PropertyValue;

// The mapping tests read the results here: the reference leads to the first emitter's direction
// strategy in the inner effect, not to the properties the user edits.
PropertyManager& Cone(const project::Effect3DPtr& rain) {
    return PresetTestAccess::Inner(rain).EmitterSystems()[0]->DirectionStrategy()->Animation();
}
PropertyManager& System0(const project::Effect3DPtr& rain) {
    return PresetTestAccess::Inner(rain).EmitterSystems()[0]->ParticleSystems()[0]->Animation();
}

TEST(RainPreset, TiltsTheConeWithoutAccumulatingTheOffset) {
    project::ProjectTextureImageCache cache;
    const auto rain = Rain3DEffect::Create(cache);
    const auto& emitter = *PresetTestAccess::Inner(rain).EmitterSystems()[0];
    EXPECT_EQ(emitter.Shape()->Type(), EmitterShape::Quad);
    EXPECT_EQ(emitter.DirectionStrategy()->Type(), DirectionStrategy::Cone);
    // The keyed values further down show the mapping: rotationY is -90 minus the direction, so 0
    // gives -90 and 20 gives -110. The -85 here fits a direction of -5. The radius is half the
    // spread, as 8 gives 4.
    EXPECT_TRUE(Cone(rain).StaticValue("rotationY") == PropertyValue(-85.0f));
    EXPECT_TRUE(Cone(rain).StaticValue("radius") == PropertyValue(1.5f));
    EXPECT_TRUE(System0(rain).StaticValue("particlesPerSecond") == PropertyValue(1000.0f));
    // Each update must start from the user's direction. Were the offset applied to the previous
    // rotation, the angle would drift with each call.
    rain->DataChanged();
    rain->DataChanged();
    EXPECT_TRUE(Cone(rain).StaticValue("rotationY") == PropertyValue(-85.0f));

    rain->Animation().SetKeyFrame("direction", 0, 0.0f);
    rain->Animation().SetKeyFrame("direction", 1000, 20.0f);
    rain->Animation().SetKeyFrame("spread", 500, 8.0f);
    rain->Animation().SetStaticValue("billboard", true);
    rain->DataChanged();
    rain->DataChanged();
    // Key times pass through unchanged, and two updates in a row leave two keys, not four.
    const auto& rotation = Cone(rain).KeyFrames("rotationY");
    ASSERT_EQ(rotation.Locations(), (std::vector<int>{0, 1000}));
    EXPECT_TRUE(rotation.At(0).Value() == PropertyValue(-90.0f));
    EXPECT_TRUE(rotation.At(1000).Value() == PropertyValue(-110.0f));
    // The static value is mapped separately from the keys and stays what it was before the
    // direction was animated.
    EXPECT_TRUE(Cone(rain).StaticValue("rotationY") == PropertyValue(-85.0f));
    EXPECT_TRUE(Cone(rain).KeyFrames("radius").At(500).Value() == PropertyValue(4.0f));
    EXPECT_TRUE(System0(rain).StaticValue("billboard") == PropertyValue(true));
}

TEST(RainPreset, VersionZeroGainsAFacingBillboardAndVersionOneMustHoldIt) {
    project::ProjectTextureImageCache cache;
    const auto rain = Rain3DEffect::Create(cache);
    EXPECT_TRUE(rain->Animation().StaticValue("billboard") == PropertyValue(false));
    const QString text = QString::fromStdWString(rain->Serialize(cache));
    ASSERT_TRUE(text.contains("Version=\"1\""));

    // The same properties without "billboard", as an older release wrote them.
    PropertyManager older;
    // Copies the other five properties with their current values, so the missing key is the only
    // difference that matters.
    for (const char* key : {"preview", "direction", "spread", "amount", "color"})
        older.CreateProperty(key, rain->Animation().StaticValue(key), PropertyManager::Animatable);
    QString managerText = QString::fromStdWString(older.Serialize());
    const int start = text.indexOf("<PropertyManager");
    const int end = text.indexOf("</PropertyManager>") + int(std::strlen("</PropertyManager>"));
    QString withoutBillboard = text;
    // Swaps the whole manager element, closing tag included. Taking the new text from its opening
    // tag onward drops whatever Serialize wrote before it.
    withoutBillboard.replace(start, end - start, managerText.mid(managerText.indexOf("<PropertyManager")));

    // QString::replace edits in place, so a copy is changed. The original keeps version 1 for the
    // refusal at the end.
    const auto read = Rain3DEffect::CreateFromXml(
        QString(withoutBillboard).replace("Version=\"1\"", "Version=\"0\"").toStdWString(), cache);
    EXPECT_TRUE(read->Animation().StaticValue("billboard") == PropertyValue(true));
    EXPECT_TRUE(read->Animation().IsStatic("billboard"));
    // The test makes no DataChanged call, so reading alone has to bring the added value into the
    // inner effect.
    EXPECT_TRUE(System0(read).StaticValue("billboard") == PropertyValue(true));
    // A version-0 element that holds the key keeps its value.
    const auto kept = Rain3DEffect::CreateFromXml(
        QString(text).replace("Version=\"1\"", "Version=\"0\"").toStdWString(), cache);
    EXPECT_TRUE(kept->Animation().StaticValue("billboard") == PropertyValue(false));

    // Only version 0 has the missing key filled in. The same properties under version 1 are an
    // error.
    presetcase::ExpectRefused([&] { Rain3DEffect::CreateFromXml(withoutBillboard.toStdWString(), cache); },
                              "billboard");
}

} // namespace
} // namespace oxel::pyrel
