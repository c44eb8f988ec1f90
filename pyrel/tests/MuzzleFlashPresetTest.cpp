// The muzzle flash preset: its declarations, the shot decision and the flare generation with its
// worked figures, the motion-blur push, the texture list it saves, its reader's versions and the
// factory's four flare textures.

#include "PresetCaseSupport.h"
#include "PyrelTestSupport.h"

#include "TextureElements.h"

#include <pyrel/EffectGUID.h>
#include <pyrel/MuzzleFlash3DEffect.h>
#include <pyrel/PyrelFactory.h>
#include <pyrel/TextureList.h>
#include <pyrel/lib/PyrelRandom.h>

#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace oxel::pyrel {
namespace {

using kcore::KtColorRGBA_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using project::ParticleLayer;
using project::ParticleLayerPtr;
using project::PropertyManager;
using project::PropertyValue;
using Layers = std::vector<ParticleLayerPtr>;

using pyreltest::Diagnostics;

// Exercises the muzzle flash effect from its declared properties to the sprites it generates and
// the XML it saves. The fixture owns a temporary textures folder, a cache pointed at it, a 25 fps
// composition and a fresh effect; tests change properties through User(), then call Frame or
// MotionBlurFrame and inspect the layers returned. Core sprites come first in that list, followed
// by the side flares one after another, and many tests index into it on that basis. With the
// defaults the core has 35 plain and 95 jittered sprites (indices 0 to 129), and each side flare
// has 21 plain and 56 jittered ones. Random choices are checked by running std::mt19937 with the
// same seeds beside the effect.
struct Flash : ::testing::Test {
    Flash() {
        cache.SetTexturesFolderPath(dir.path().toStdWString() + L"/");
        effect = MuzzleFlash3DEffect::Create();
    }
    PropertyManager& User() { return effect->Animation(); }
    // The cast is unchecked, so a test that replaces effect must put another muzzle flash there.
    MuzzleFlash3DEffect& Muzzle() { return static_cast<MuzzleFlash3DEffect&>(*effect); }
    Layers Frame(int frame) {
        Layers out;
        effect->GetParticleLayers(fixture.project, fixture.composition, nullptr, frame, out);
        return out;
    }
    Layers MotionBlurFrame(int frame) {
        Layers out;
        // The first two frame numbers are deliberately different from the third, so a generation
        // that read its time from either of them would show up in the timing test.
        effect->GetParticleLayers(fixture.project, fixture.composition, nullptr, frame + 7, frame + 9, frame,
                                  out);
        return out;
    }
    // A w × h PNG in the textures folder, added to the flash's list with one element.
    void AddTexture(const QString& name, int w, int h, bool write = true) {
        if (write) {
            QImage image(w, h, QImage::Format_ARGB32);
            image.fill(Qt::white);
            // ASSERT_TRUE returns from this helper alone: if the image can't be saved, the test is
            // marked failed but continues without the texture.
            ASSERT_TRUE(image.save(dir.path() + "/" + name, "PNG"));
        }
        PyrelTexturePtr texture = PyrelTexture::Create(name.toStdWString(), cache, 1, true);
        // The texture is given the list's ID as its parent before it is added, the same link the
        // factory test expects of the textures it gets.
        texture->SetParentID(Muzzle().TextureList()->ID());
        Muzzle().TextureList()->AddTexture(texture);
    }

    // Declared before the cache, so the folder is removed after the cache has been destroyed.
    QTemporaryDir dir;
    project::ProjectTextureImageCache cache;
    pyreltest::CompositionFixture fixture; // 25 fps: 40 ms per frame
    project::Effect3DPtr effect;
};

// Compares each axis on its own. A NaN in either point makes its comparison false, so such a point
// is not near anything.
bool Near(const KtPoint3_32f& a, const KtPoint3_32f& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

TEST_F(Flash, DeclaresItsTableWithAnEmptyListOfItsOwn) {
    const auto fixed = PropertyManager::StaticSwitch;
    const auto animatable = PropertyManager::Animatable;
    // Each row holds the key, the default and whether the property can be animated. The literal
    // types count too: 100u and 5u declare unsigned values, and a float in such a place is refused
    // when the effect is read.
    presetcase::ExpectDeclarations(User(), {{"preview", false, fixed},
                                            {"blend", 2, fixed},
                                            {"colorize", true, fixed},
                                            {"alphaBoost", 0.0f, fixed},
                                            {"color", KtColorRGBA_32f{0.98f, 0.58f, 0.08f, 1.0f}, animatable},
                                            {"colorVariation", 30.0f, animatable},
                                            {"active", true, animatable},
                                            {"rateOfFire", 100u, animatable},
                                            {"seed", 1u, animatable},
                                            {"blurStrength", 25.0f, animatable},
                                            {"coreActive", true, animatable},
                                            {"coreScale", 100.0f, animatable},
                                            {"coreBarrelGap", 0.0f, animatable},
                                            {"coreLength", 262.0f, animatable},
                                            {"coreLengthTaper", 29.0f, animatable},
                                            {"coreHeight", 252.0f, animatable},
                                            {"coreHeightTaper", 38.0f, animatable},
                                            {"coreJitter", 24.0f, animatable},
                                            {"coreIntensity", 75.0f, animatable},
                                            {"sideActive", true, animatable},
                                            {"sideScale", 80.0f, animatable},
                                            {"sideNumberOfFlares", 5u, animatable},
                                            {"sideBarrelGap", 50.0f, animatable},
                                            {"sideBarrelAngle", 37.0f, animatable},
                                            {"sideBarrelRotation", 0.0f, animatable},
                                            {"sideLength", 100.0f, animatable},
                                            {"sideLengthTaper", 31.0f, animatable},
                                            {"sideHeight", 98.0f, animatable},
                                            {"sideHeightTaper", 35.0f, animatable},
                                            {"sideJitter", 46.0f, animatable},
                                            {"sideIntensity", 73.0f, animatable}});
    EXPECT_EQ(effect->EffectID(), EffectGUID::MuzzleFlash3DEffect);
    EXPECT_EQ(Muzzle().TextureList()->Textures().Count(), 0u);
    EXPECT_EQ(Muzzle().TextureList()->ParentID(), effect->ID());
    EXPECT_TRUE(effect->IsTextureListReferenced(Muzzle().TextureList()->ID()));
    // The effect answers for its list's ID, not for its own.
    EXPECT_FALSE(effect->IsTextureListReferenced(effect->ID()));
}

TEST_F(Flash, DefaultsGiveTheWorkedFigures) {
    const Layers layers = Frame(0);
    // The counts follow from k = 2 × height / size sum, with a sum of 256 when there are no
    // textures. The core has k = 2 × 252 / 256 = 1.96875, which gives 12 × (1 + k) = 35 plain and
    // 32 × (1 + k) = 95 jittered sprites after truncation. A side flare has k = 2 × 98 / 256 =
    // 0.765625, which gives 21 + 56 = 77.
    ASSERT_EQ(layers.size(), 130u + 5u * 77u);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const ParticleLayer& l = *layers[i];
        // Serials start at 1 and run on from the core into the side flares without a restart.
        ASSERT_EQ(l.ID.Serial, i + 1);
        EXPECT_EQ(l.ID.RenderID, 1u);
        EXPECT_EQ(l.RenderedSystemCount, 1u);
        EXPECT_EQ(l.Billboard, 1);
        EXPECT_EQ(l.AlignToMotion, 0);
        EXPECT_EQ(l.Blend, 2);
        EXPECT_EQ(l.ColorMode, 2);
        EXPECT_TRUE(l.TexturePath.empty());
        EXPECT_EQ(l.MotionBlurScale, 0.0f);
        EXPECT_EQ(l.MotionBlurPosition, KtPoint3_32f());
        EXPECT_TRUE(std::isfinite(l.Scale) && std::isfinite(l.Color.A));
        EXPECT_TRUE(l.Color.R >= 0.0f && l.Color.R <= 1.0f);
    }
    const ParticleLayer& first = *layers[0];
    EXPECT_EQ(first.Position, KtPoint3_32f(0, 0, 0));
    // At the start of the flare the height taper of 38 percent applies: 1.96875 × 0.38 = 0.748125.
    // The alpha below is the intensity under the same taper, 0.75 × 0.38 = 0.285.
    EXPECT_NEAR(first.Scale, 0.748125f, 1e-6);
    EXPECT_NEAR(first.Color.A, 0.285f, 1e-6);
    // Side flare 0 starts 50 from the origin, tilted by 37 degrees.
    EXPECT_TRUE(Near(layers[130]->Position, KtPoint3_32f(39.931778f, 0, -30.09075f), 1e-4f));
    // The side flare's own scale of 80 percent enters as well: 0.765625 × 0.35 × 0.8 = 0.214375.
    EXPECT_NEAR(layers[130]->Scale, 0.214375f, 1e-6);
    // The same inputs give the same layers.
    const Layers again = Frame(0);
    for (std::size_t i = 0; i < layers.size(); ++i)
        ASSERT_EQ(again[i]->Position, layers[i]->Position) << i;
}

// The blurred form keeps the unpushed position and scale in the MotionBlur fields and moves
// Position away from the origin by blurStrength, 25 by default. Both generations must use the same
// frame, or the sprites could not be compared by index.
TEST_F(Flash, TheMotionBlurFormPushesEverySpriteOutward) {
    const Layers plain = Frame(0);
    const Layers blurred = MotionBlurFrame(0);
    ASSERT_EQ(blurred.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const ParticleLayer& p = *plain[i];
        const ParticleLayer& b = *blurred[i];
        ASSERT_EQ(b.MotionBlurPosition, p.Position) << i;
        ASSERT_EQ(b.MotionBlurScale, p.Scale) << i;
        const float before = std::sqrt(p.Position.x * p.Position.x + p.Position.y * p.Position.y +
                                       p.Position.z * p.Position.z);
        const float after = std::sqrt(b.Position.x * b.Position.x + b.Position.y * b.Position.y +
                                      b.Position.z * b.Position.z);
        // A sprite at the origin has no direction to be pushed in, so it stays where it is instead
        // of being divided by a zero length.
        ASSERT_NEAR(after, before == 0.0f ? 0.0f : before + 25.0f, 1e-3) << i;
    }
    EXPECT_EQ(blurred[0]->Position, KtPoint3_32f(0, 0, 0)); // at the origin: not pushed
    const ParticleLayer& side = *blurred[130];
    EXPECT_TRUE(Near(side.MotionBlurPosition, KtPoint3_32f(39.931778f, 0, -30.09075f), 1e-4f));
    // The distance from the origin grows from 50 to 75 along the same 37 degree tilt: 75 × cos 37°
    // = 59.8977 and 75 × sin 37° = 45.1361.
    EXPECT_TRUE(Near(side.Position, KtPoint3_32f(59.897667f, 0, -45.136124f), 1e-4f));
    EXPECT_NEAR(side.MotionBlurScale, 0.214375f, 1e-6);
}

TEST_F(Flash, TheFrameTimeIsTheFrameTimesTheMillisecondsPerFrame) {
    // The gap follows the time, so the first core sprite shows the time read.
    User().SetKeyFrame("coreBarrelGap", 0, 0.0f);
    // The gap rises by one unit per millisecond, so the x of the first sprite reads directly as
    // the time: frame 3 at 40 ms gives 120.
    User().SetKeyFrame("coreBarrelGap", 1000, 1000.0f);
    EXPECT_NEAR(Frame(3)[0]->Position.x, 120.0f, 1e-3);
    // At 29.97 fps a frame lasts about 33.37 ms, so frame 3 falls at 100.1 ms and is cut to a
    // whole 100.
    fixture.composition =
        project::CompositionAsset::Create(L"NTSC", project::AudioVideoSettings::Preset_HD720_29_97, 100);
    EXPECT_NEAR(Frame(3)[0]->Position.x, 100.0f, 1e-3); // trunc(100.1)
    // The motion-blur form takes the current frame, the third int.
    EXPECT_NEAR(MotionBlurFrame(3)[0]->MotionBlurPosition.x, 100.0f, 1e-3);
    // Without a composition the frame has no time: nothing is drawn.
    Layers out{std::make_shared<ParticleLayer>()};
    // The list goes in with one layer already in it, so an empty result shows that the call clears
    // it and doesn't merely add nothing.
    effect->GetParticleLayers(fixture.project, nullptr, nullptr, 3, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(Flash, SwitchesAndCountsDecideWhatIsDrawn) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, PropertyValue>> values;
        std::size_t count;
        std::uint64_t firstSerial;
    };
    // Each count is built from 130 core sprites and 77 per side flare. With the core off, the
    // serials still begin at 1. With a zero core height k is 0, which leaves the base counts of 12
    // plain and 32 jittered core sprites beside the 385 side sprites.
    const std::vector<Case> cases = {
        {"effect off", {{"active", false}}, 0, 0},
        {"both flares off", {{"coreActive", false}, {"sideActive", false}}, 0, 0},
        {"no side flares", {{"sideNumberOfFlares", 0u}}, 130, 1},
        {"core off", {{"coreActive", false}}, 385, 1},
        {"four flares", {{"sideNumberOfFlares", 4u}}, 130 + 4 * 77, 1},
        {"no core height", {{"coreHeight", 0.0f}}, 12 + 32 + 385, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const project::Effect3DPtr fresh = MuzzleFlash3DEffect::Create();
        // User() and Frame() work on effect, so replacing it starts each case from the defaults
        // and no switch carries over from the case before.
        effect = fresh;
        for (const auto& [key, value] : c.values)
            User().SetStaticValue(key, value);
        const Layers layers = Frame(0);
        ASSERT_EQ(layers.size(), c.count);
        if (!layers.empty()) {
            EXPECT_EQ(layers[0]->ID.Serial, c.firstSerial);
        }
    }
    // A zero core height draws nothing visible but no NaN either.
    User().SetStaticValue("coreHeight", 0.0f);
    for (const ParticleLayerPtr& l : Frame(0)) {
        // The 44 core sprites come first; from serial 45 on the sprites belong to the side flares,
        // which are still visible.
        if (l->ID.Serial > 44)
            break;
        EXPECT_EQ(l->Scale, 0.0f);
        EXPECT_EQ(l->Color.A, 0.0f);
    }
}

// The limit applies to what is generated, not to what is stored: the frame holds kMaxSideFlares
// flares, while the property keeps the number the user entered.
TEST_F(Flash, AHandEditedFlareCountIsCutToTheBudgetWithOneLine) {
    User().SetStaticValue("sideNumberOfFlares", 4000000000u);
    Diagnostics diagnostics;
    // Lines is shared by all tests that use it, so it is emptied here to make the count cover this
    // one frame.
    Diagnostics::Lines().clear();
    const Layers layers = Frame(0);
    EXPECT_EQ(layers.size(), 130u + 77u * MuzzleFlash3DEffect::kMaxSideFlares);
    EXPECT_EQ(Diagnostics::Lines().size(), 1u);
    EXPECT_TRUE(User().StaticValue("sideNumberOfFlares") == PropertyValue(4000000000u));
}

TEST_F(Flash, HandEditedHeightsAreCutToTheLayerBudgetWithOneLineEach) {
    User().SetStaticValue("coreHeight", 1.0e9f);
    User().SetStaticValue("sideHeight", 1.0e9f);
    User().SetStaticValue("sideNumberOfFlares", 1000u);
    Diagnostics diagnostics;
    Diagnostics::Lines().clear();
    const Layers layers = Frame(0);
    const std::uint64_t budget = MuzzleFlash3DEffect::kMaxLayersPerGeneration;
    // The core may fill the whole budget. The side flares share a budget of the same size in equal
    // whole parts, so the integer division comes first and any remainder is dropped; with 1000
    // flares each gets budget / 1000 sprites.
    EXPECT_EQ(layers.size(), budget + budget / 1000u * 1000u);
    // One line for the core height and one for the side height, not one per flare.
    EXPECT_EQ(Diagnostics::Lines().size(), 2u);
    EXPECT_TRUE(User().StaticValue("coreHeight") == PropertyValue(1.0e9f));
}

// The shot generator is seeded with the seed plus the frame time in milliseconds, so whether a
// frame fires depends on that frame alone and not on the frames generated before it.
TEST_F(Flash, TheShotFiresWhenTheSeededDrawIsWithinTheRate) {
    User().SetStaticValue("rateOfFire", 0u);
    User().SetStaticValue("seed", 7u);
    int fired = 0;
    for (int frame = 0; frame < 400; ++frame) {
        std::mt19937 shot(7u + std::uint32_t(frame * 40));
        // Dividing by 2 to the 32nd turns the 32-bit output into a fraction below 1, so the draw
        // lies in [0, 101). A rate of 0 therefore still fires when the draw is below 1, about once
        // in 101 frames.
        const double d = double(shot()) / 4294967296.0 * 101.0;
        const bool expected = d < 1.0;
        ASSERT_EQ(!Frame(frame).empty(), expected) << frame;
        fired += expected;
    }
    // Around 4 of the 400 frames are expected to fire. These bounds catch a rate of 0 that never
    // fires, or one that fires far too often, which would leave the loop above proving little.
    EXPECT_GT(fired, 0);
    EXPECT_LT(fired, 20);
    // From 100 up every frame fires.
    User().SetStaticValue("rateOfFire", 100u);
    for (int frame = 0; frame < 100; ++frame)
        ASSERT_FALSE(Frame(frame).empty()) << frame;
}

// An angle of 90 degrees stands the flares upright on the barrel, the x axis, and four of them are
// a quarter turn apart. The core is switched off so that flare f starts at index f × 77.
TEST_F(Flash, TheSideRingTurnsAboutTheBarrel) {
    User().SetStaticValue("coreActive", false);
    User().SetStaticValue("sideNumberOfFlares", 4u);
    User().SetStaticValue("sideBarrelAngle", 90.0f);
    const Layers layers = Frame(0);
    ASSERT_EQ(layers.size(), 4u * 77u);
    const KtPoint3_32f directions[] = {{0, 0, -1}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}};
    for (std::size_t f = 0; f < 4; ++f) {
        // The flare's first two plain sprites lie on its axis.
        const KtPoint3_32f& a = layers[f * 77]->Position;
        const KtPoint3_32f& b = layers[f * 77 + 1]->Position;
        const float length =
            std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        // The direction comes from the difference of two sprites, so it doesn't depend on the
        // barrel gap; the gap of 50 is checked separately through the first sprite's position.
        const KtPoint3_32f d((b.x - a.x) / length, (b.y - a.y) / length, (b.z - a.z) / length);
        EXPECT_TRUE(Near(d, directions[f], 1e-5f)) << f;
        EXPECT_TRUE(
            Near(a, KtPoint3_32f(directions[f].x * 50, directions[f].y * 50, directions[f].z * 50), 1e-4f))
            << f;
    }
}

TEST_F(Flash, GeneratorsDrawOnlyWhatTheyUse) {
    // The first jittered sprite sits where the taper is 0: it draws nothing, so the second takes the
    // first two outputs of the jitter generator (seed + 1).
    const Layers layers = Frame(0);
    // Index 35 is the first sprite after the 35 plain ones. Its jitter width is 0, and no output
    // may be drawn for it, or every later sprite would shift to different random values.
    const ParticleLayer& firstJittered = *layers[35];
    EXPECT_EQ(firstJittered.Position, KtPoint3_32f(0, 0, 0));
    std::mt19937 jitter(2u);
    const std::uint32_t j1 = std::uint32_t(jitter()), j2 = std::uint32_t(jitter());
    const float x = 1.0f * (262.0f / 95.0f);
    const float e = x / (262.0f * (29.0f * 0.01f));
    // The width is cut to a whole number before it is used as a modulus: 252 × 2 × 0.24 × 0.0363 =
    // 4.39 becomes 4, so the offset is one of -2, -1, 0 and 1.
    const auto w = std::uint32_t(252.0f * 2.0f * (24.0f * 0.01f) * e);
    // A width of 0 would make the modulus below undefined, so the test stops here if the figures
    // change that far.
    ASSERT_GT(w, 0u);
    EXPECT_EQ(layers[36]->Position.y, float(j1 % w) - float(w) * 0.5f);
    EXPECT_EQ(layers[36]->Position.z, float(j2 % w) - float(w) * 0.5f);
    // The side generation starts its generators afresh: its second jittered sprite takes the same two
    // outputs (the ring's first flare turns about y only, which keeps y).
    const float sideX = 1.0f * (100.0f / 56.0f);
    const auto sideW = std::uint32_t(98.0f * 2.0f * (46.0f * 0.01f) * (sideX / (100.0f * (31.0f * 0.01f))));
    ASSERT_GT(sideW, 0u);
    // Index 152 skips the 130 core sprites, the flare's 21 plain ones and its first jittered one.
    // The width is 5 here (5.19 cut), so the offset runs from -2.5 to 1.5 in whole steps.
    EXPECT_NEAR(layers[130 + 21 + 1]->Position.y, float(j1 % sideW) - float(sideW) * 0.5f, 1e-4);

    User().SetStaticValue("coreJitter", 0.0f);
    User().SetStaticValue("colorVariation", 0.0f);
    const Layers still = Frame(0);
    for (std::size_t i = 35; i < 130; ++i) {
        ASSERT_EQ(still[i]->Position.y, 0.0f) << i;
        ASSERT_EQ(still[i]->Position.z, 0.0f) << i;
    }
    // With no colour variation the sprites of the core and of the side flares alike must carry the
    // exact base colour, hence the comparison without a tolerance.
    for (const ParticleLayerPtr& l : still) {
        ASSERT_EQ(l->Color.R, 0.98f);
        ASSERT_EQ(l->Color.G, 0.58f);
        ASSERT_EQ(l->Color.B, 0.08f);
    }
    // No jitter rather than a wrapped or undefined width.
    for (float jitter :
         {-50.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        // Converting a negative, infinite or NaN float to an unsigned integer is undefined in C++
        // when the truncated value doesn't fit, so these inputs have to be caught before the width
        // is computed.
        User().SetStaticValue("coreJitter", jitter);
        const Layers layers = Frame(0);
        for (std::size_t i = 35; i < 130; ++i)
            ASSERT_EQ(layers[i]->Position.y, 0.0f) << jitter << " " << i;
    }

    // Without colorize the sprites switch from colour mode 2 to 3 and are plain white, so the base
    // colour no longer tints them.
    User().SetStaticValue("colorize", false);
    for (const ParticleLayerPtr& l : Frame(0)) {
        ASSERT_EQ(l->ColorMode, 3);
        ASSERT_EQ(l->Color.R, 1.0f);
        ASSERT_EQ(l->Color.B, 1.0f);
    }
}

// Only the 35 plain sprites are compared, since they follow one another along the axis in index
// order. A strict comparison also fails if two neighbours share a scale, as they would on a flat
// stretch.
TEST_F(Flash, TheTaperFollowsItsPoint) {
    User().SetStaticValue("sideActive", false);
    User().SetStaticValue("coreLengthTaper", 100.0f); // acts as 99.99: rising along the whole flare
    const Layers rising = Frame(0);
    for (std::size_t i = 1; i < 35; ++i)
        ASSERT_GT(rising[i]->Scale, rising[i - 1]->Scale) << i;
    User().SetStaticValue("coreLengthTaper", 0.0f); // peak at the start, falling linearly after it
    const Layers falling = Frame(0);
    // With the peak at the very start the first sprite gets the full scale, k = 2 × 252 / 256 =
    // 1.96875, with no height taper applied.
    EXPECT_NEAR(falling[0]->Scale, 1.96875f, 1e-6);
    for (std::size_t i = 1; i < 35; ++i)
        ASSERT_LT(falling[i]->Scale, falling[i - 1]->Scale) << i;
}

TEST_F(Flash, TexturesSetTheSizeSumAndArePickedByTheTextureGenerator) {
    AddTexture("a.png", 128, 128);
    AddTexture("b.png", 64, 16);
    User().SetStaticValue("sideActive", false);
    // Sum (128 + 64) / 2 + (128 + 16) / 2 = 168: k = 2 × 252 / 168 = 3, so 48 + 128 core sprites.
    const Layers layers = Frame(0);
    ASSERT_EQ(layers.size(), 48u + 128u);
    // The texture generator is seeded with seed + 3, which is 4 by default. Each sprite takes two
    // outputs from it in this order: first the texture, then the element within it.
    std::mt19937 textures(4u);
    const std::uint32_t pick = std::uint32_t(textures()), element = std::uint32_t(textures());
    // The fraction is scaled by the number of textures, so the lower half of the range picks a.png
    // and the upper half b.png.
    const std::size_t index = double(pick) / 4294967296.0 * 2.0 >= 1.0 ? 1 : 0;
    const PyrelTexture& chosen = *Muzzle().TextureList()->Textures()[index];
    const ParticleLayer& first = *layers[0];
    EXPECT_EQ(first.TexturePath, chosen.Image()->FilePath());
    EXPECT_EQ(first.TextureElementWidth, float(chosen.Image()->Width()));
    EXPECT_EQ(first.TextureElementHeight, float(chosen.Image()->Height()));
    KtPoint2_32f minimum, maximum;
    detail::ElementCoordinates(1, element, minimum, maximum);
    EXPECT_EQ(first.TextureCoordinateMin, minimum);
    EXPECT_EQ(first.TextureCoordinateMax, maximum);
    EXPECT_FALSE(first.Preview);

    // In preview the list is left alone and the sum is 256.
    User().SetStaticValue("preview", true);
    const Layers preview = Frame(0);
    // The count returns to that of a flash without textures even though both are still in the
    // list.
    ASSERT_EQ(preview.size(), 130u);
    for (const ParticleLayerPtr& l : preview) {
        ASSERT_TRUE(l->Preview);
        ASSERT_TRUE(l->TexturePath.empty());
        ASSERT_EQ(l->TextureElementWidth, 0.0f);
        ASSERT_EQ(l->TextureCoordinateMax, KtPoint2_32f());
    }
}

// The file is never written, so the image has no size. The count of 130 shows that it enters the
// size sum as 256 in total, while the sprite still carries the path and an element width of 0.
TEST_F(Flash, AnUnloadedImageCountsAsStandInSizeAndCanStillBePicked) {
    AddTexture("missing.png", 0, 0, false);
    User().SetStaticValue("sideActive", false);
    const Layers layers = Frame(0);
    ASSERT_EQ(layers.size(), 130u);
    EXPECT_EQ(layers[0]->TexturePath, Muzzle().TextureList()->Textures()[0]->Image()->FilePath());
    EXPECT_EQ(layers[0]->TextureElementWidth, 0.0f);
}

TEST_F(Flash, ReloadingListsTheImagesInOrder) {
    AddTexture("late.png", 0, 0, false);
    AddTexture("b.png", 64, 16);
    QImage image(32, 8, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Saved after the texture was created, so the width of 32 checked at the end can only come
    // from the reload.
    ASSERT_TRUE(image.save(dir.path() + "/late.png", "PNG"));
    kcore::KtList<std::wstring> paths;
    Muzzle().ReloadTextureDimensions(paths);
    ASSERT_EQ(paths.Count(), 2u);
    EXPECT_EQ(paths[0], dir.path().toStdWString() + L"/late.png");
    EXPECT_EQ(paths[1], dir.path().toStdWString() + L"/b.png");
    EXPECT_EQ(Muzzle().TextureList()->Textures()[0]->Image()->Width(), 32);
}

// The copy gets new IDs for the effect, the list and its textures, and the list is linked to the
// copy. The image itself is shared, so cloning doesn't load it again.
TEST_F(Flash, CloneOwnsItsListAndProperties) {
    AddTexture("a.png", 16, 16);
    effect->SetParentLayerID(kcore::KtID::Generate());
    const project::Effect3DPtr clone = effect->Clone();
    const auto& copy = static_cast<MuzzleFlash3DEffect&>(*clone);
    EXPECT_NE(clone->ID(), effect->ID());
    EXPECT_EQ(clone->EffectID(), effect->EffectID());
    EXPECT_EQ(clone->ParentLayerID(), effect->ParentLayerID());
    EXPECT_NE(copy.TextureList()->ID(), Muzzle().TextureList()->ID());
    EXPECT_EQ(copy.TextureList()->ParentID(), clone->ID());
    ASSERT_EQ(copy.TextureList()->Textures().Count(), 1u);
    EXPECT_NE(copy.TextureList()->Textures()[0]->ID(), Muzzle().TextureList()->Textures()[0]->ID());
    EXPECT_EQ(copy.TextureList()->Textures()[0]->Image(), Muzzle().TextureList()->Textures()[0]->Image());
    EXPECT_TRUE(clone->IsTextureListReferenced(copy.TextureList()->ID()));
    EXPECT_FALSE(clone->IsTextureListReferenced(Muzzle().TextureList()->ID()));
    // Set on the copy to show that the original keeps its own 5.
    clone->Animation().SetStaticValue("sideNumberOfFlares", 0u);
    EXPECT_TRUE(User().StaticValue("sideNumberOfFlares") == PropertyValue(5u));
}

TEST_F(Flash, TheElementCarriesTheTextureListAndReadsBackOlderVersions) {
    AddTexture("a.png", 16, 16);
    User().SetStaticValue("alphaBoost", 0.5f);
    const std::wstring text = effect->Serialize(cache);
    const presetcase::ElementShape shape = presetcase::ShapeOf(text);
    EXPECT_EQ(shape.tag, "MuzzleFlash3DEffect");
    EXPECT_EQ(shape.version, "1");
    EXPECT_EQ(shape.children, (QStringList{"ID", "ParentLayerID", "TextureList", "PropertyManager"}));
    // Stored relative to the textures folder.
    EXPECT_NE(text.find(L"a.png"), std::wstring::npos);
    // The absolute folder must not appear in the text, or a project moved to another place would
    // still point at the old one.
    EXPECT_EQ(text.find(dir.path().toStdWString()), std::wstring::npos);

    const auto read = MuzzleFlash3DEffect::CreateFromXml(text, cache);
    EXPECT_EQ(read->ID(), effect->ID());
    // Reading and writing again has to give the same text, which covers the IDs, the order of
    // elements and the property values together.
    EXPECT_EQ(read->Serialize(cache), text);
    const auto& list = *static_cast<MuzzleFlash3DEffect&>(*read).TextureList();
    EXPECT_EQ(list.ID(), Muzzle().TextureList()->ID());
    ASSERT_EQ(list.Textures().Count(), 1u);
    EXPECT_EQ(list.Textures()[0]->Image()->Width(), 16);

    // Version 0 without "alphaBoost" gains it, static and 0; one that holds it keeps its value.
    const QString root = "<MuzzleFlash3DEffect Version=";
    QString old = QString::fromStdWString(text).replace(root + "\"1\"", root + "\"0\"");
    EXPECT_TRUE(MuzzleFlash3DEffect::CreateFromXml(old.toStdWString(), cache)
                    ->Animation()
                    .StaticValue("alphaBoost") == PropertyValue(0.5f));
    // The element may span several lines, so the dot has to match line breaks too; without that
    // option the pattern could find nothing and the upgrade would go untested.
    old.remove(
        QRegularExpression("<alphaBoost.*</alphaBoost>", QRegularExpression::DotMatchesEverythingOption));
    const auto upgraded = MuzzleFlash3DEffect::CreateFromXml(old.toStdWString(), cache);
    EXPECT_TRUE(upgraded->Animation().StaticValue("alphaBoost") == PropertyValue(0.0f));
    EXPECT_FALSE(upgraded->Animation().CanAnimate("alphaBoost"));
    // The same text without alphaBoost, now marked as version 1: the default is filled in for
    // version 0 alone, so here the missing property is an error. A copy is edited, which leaves
    // old as it was.
    const QString newer = QString(old).replace(root + "\"0\"", root + "\"1\"");
    presetcase::ExpectRefused([&] { MuzzleFlash3DEffect::CreateFromXml(newer.toStdWString(), cache); },
                              "alphaBoost");
    EXPECT_THROW(MuzzleFlash3DEffect::CreateFromXml(
                     QString(newer).replace(root + "\"1\"", root + "\"2\"").toStdWString(), cache),
                 project::InvalidProjectVersionException);

    // Without its list the element is refused with code 10.
    const QString noList = QString::fromStdWString(text).remove(
        QRegularExpression("<TextureList.*</TextureList>", QRegularExpression::DotMatchesEverythingOption));
    presetcase::ExpectRefused([&] { MuzzleFlash3DEffect::CreateFromXml(noList.toStdWString(), cache); }, "",
                              10);

    // A count holding a float is refused at load rather than at every frame.
    User().SetStaticValue("sideNumberOfFlares", 5.0f);
    const std::wstring wrong = effect->Serialize(cache);
    presetcase::ExpectRefused([&] { MuzzleFlash3DEffect::CreateFromXml(wrong, cache); },
                              "sideNumberOfFlares");
}

// The first half checks the paths and parent links of the new layer. The second sends it through a
// saved project, so the texture paths have to survive being written against one folder and read
// against another.
TEST_F(Flash, TheFactoryGivesTheFourFlareTexturesWhichFollowTheTexturesFolder) {
    // Made with the project's own cache, whose folder the project file is written against.
    project::ProjectTextureImageCache& projectCache = fixture.project->TextureImageCache();
    projectCache.SetTexturesFolderPath(dir.path().toStdWString() + L"/");
    const auto layer = PyrelFactory::Create(EffectGUID::MuzzleFlash3DEffect, projectCache);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->Name(), L"New Gunfire Effect");
    const auto& made = static_cast<MuzzleFlash3DEffect&>(*layer->Effect());
    const auto& list = *made.TextureList();
    ASSERT_EQ(list.Textures().Count(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const PyrelTexture& t = *list.Textures()[i];
        EXPECT_EQ(t.Image()->FilePath(),
                  dir.path().toStdWString() + L"/muzzleFlash" + std::to_wstring(i + 1) + L".png");
        EXPECT_EQ(t.ParentID(), list.ID());
        EXPECT_EQ(t.ElementCount(), 1u);
    }

    // Saved in a project and read with the textures folder moved: the paths follow the folder.
    layer->SetParentComposition(fixture.composition);
    fixture.composition->AddLayer(layer);
    const std::wstring written = fixture.project->Serialize();
    QTemporaryDir moved;
    const std::wstring folder = moved.path().toStdWString() + L"/";
    const auto read = project::Project::CreateFromXml(written, folder, nullptr, PyrelFactory());
    ASSERT_TRUE(read);
    // The assertions sit inside nested searches that could pass without finding the effect; this
    // flag makes that a failure.
    bool found = false;
    for (const auto& asset : read->Assets().All())
        if (auto composition = std::dynamic_pointer_cast<project::CompositionAsset>(asset))
            for (const auto& l : composition->Layers())
                if (auto effectLayer = std::dynamic_pointer_cast<project::Effect3DLayer>(l))
                    if (effectLayer->Effect()->EffectID() == EffectGUID::MuzzleFlash3DEffect) {
                        const auto& readList =
                            *static_cast<MuzzleFlash3DEffect&>(*effectLayer->Effect()).TextureList();
                        ASSERT_EQ(readList.Textures().Count(), 4u);
                        EXPECT_EQ(readList.Textures()[3]->Image()->FilePath(), folder + L"muzzleFlash4.png");
                        found = true;
                    }
    EXPECT_TRUE(found);
}

// Both threads generate from the same effect at once, and each writes to its own vector. Random
// generators or serial counters shared between generations would show up as serials that don't
// start at 1 or as positions that differ from the serial run.
TEST_F(Flash, GenerationsOnTwoThreadsDoNotInterleave) {
    const Layers serial = Frame(0);
    auto generate = [&](std::vector<Layers>& results) {
        for (int i = 0; i < 10; ++i)
            results.push_back(Frame(0));
    };
    std::vector<Layers> a, b;
    std::thread other([&] { generate(a); });
    generate(b);
    // The results of the other thread are read after the join, and all assertions run on the
    // test's own thread.
    other.join();
    for (const auto* results : {&a, &b})
        for (const Layers& layers : *results) {
            ASSERT_EQ(layers.size(), serial.size());
            for (std::size_t i = 0; i < layers.size(); ++i) {
                ASSERT_EQ(layers[i]->ID.Serial, i + 1);
                ASSERT_EQ(layers[i]->Position, serial[i]->Position);
            }
        }
}

} // namespace
} // namespace oxel::pyrel
