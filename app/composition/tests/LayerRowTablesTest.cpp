// The rows of layers, masks, trackers, tracking points and effect instances, compared as whole
// tables with the tables written out here; the dispatch by layer kind and its failure.

#include "CompositionTestKit.h"
#include "RowTableTestKit.h"

#include <composition/CompositionFactory.h>
#include <composition/LayerGroupFactories.h>

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/Effect3DLayer.h>
#include <project/GradeLayer.h>
#include <project/LightLayer.h>
#include <project/Mask.h>
#include <project/PointLayer.h>
#include <project/PropertyManager.h>
#include <project/TextLayer.h>
#include <project/Tracker.h>
#include <project/testing/AssetTestSupport.h>
#include <project/testing/FakePlugin.h>
#include <project/testing/LayerTestSupport.h>

#include <gtest/gtest.h>

namespace comptest {
namespace {

using namespace oxel;
using namespace oxel::ui::composition;
namespace project = oxel::project;

// An asset of a given kind with or without its streams.
class StreamAsset : public assettest::FakeAsset {
public:
    // Kind and streams are given separately, so a test can pair them freely, such as a media asset
    // with sound only.
    StreamAsset(project::AssetType type, bool video, bool audio)
        : FakeAsset(type), m_video(video), m_audio(audio) {}
    bool HasVideo() const override { return m_video; }
    bool HasAudio() const override { return m_audio; }

private:
    bool m_video;
    bool m_audio;
};

// The layer is named "A" because the first line of each asset layer table expects that name.
project::AssetLayerPtr AssetLayerOn(project::AssetType type, bool video, bool audio) {
    const auto layer = project::AssetLayer::Create(std::make_shared<StreamAsset>(type, video, audio));
    layer->SetName(L"A");
    return layer;
}

// --- the groups several layer kinds share, one level down ---------------------------------------

#define BLEND_MODES                                                                                          \
    "{Normal=0, Add=2, Color=18, Color Burn=12, Color Dodge=5, Darken=11, Difference=14, Dissolve=1, "       \
    "Divide=10, Exclusion=15, Hard Light=8, Hue=16, Lighten=3, Luminosity=19, Multiply=9, Overlay=6, "       \
    "Saturation=17, Screen=4, Soft Light=7, Subtract=13}"

// Shared rows are kept as text in the form Table prints: a group stands two spaces in, one level
// below the layer's row, and its own rows four. BLEND_MODES is a macro because only literals can
// be joined to the raw strings at compile time. Its list starts with Normal and goes on by name,
// not by value: Add=2 is followed by Color=18.
const char* const kAssetLayerProperties = R"~(
  2101 "Layer Properties" f2
    #3001 "Visible" c1012 f2
    #3002 "Mute" c1012 f2
    #3007 "Dimension" c1015 f2 {2D=0, 3D=1}
    #3101 "Alignment" c1015 f2 {None=0, Along Motion Path=1, Towards Active Camera=2}
    #3009 "Blend" c1015 f2 )~" BLEND_MODES R"~(
    #3008 "Motion Blur" c1012 f2
    #3004 "Parent" c1021 f2)~";

// Both groups are without rows in these tables. Their place varies: asset layers with video have
// them before Transform, grade and text layers at the end.
const char* const kContainers = R"~(
  2103 "Masks" f3
  2104 "Effects" f3)~";

// The tilde in the raw string's delimiter is needed here: a name such as "Rotation (X)" has a
// closing bracket followed by a quote, which would end a plain raw string early.
const char* const kTransform = R"~(
  2102 "Transform" f3
    opacity "Opacity" c1009 f11 [0..100 d0 %]
    anchorPoint "Anchor Point" c1002 f11
    position "Position" c1002 f11
    scale "Scale" c1006 f11
    orientation "Orientation" c1019 f11
    rotationX "Rotation (X)" c1011 f11
    rotationY "Rotation (Y)" c1011 f11
    rotationZ "Rotation (Z)" c1011 f11)~";

// Cameras and lights have a target but no opacity, anchor point or scale. The group's number,
// 2102, is also that of Material, Audio, Lens and Light, so only the name and the rows tell these
// groups apart.
const char* const kTransformOfViewers = R"~(
  2102 "Transform" f3
    position "Position" c1002 f11
    target "Target" c1002 f11
    orientation "Orientation" c1019 f11
    rotationX "Rotation (X)" c1011 f11
    rotationY "Rotation (Y)" c1011 f11
    rotationZ "Rotation (Z)" c1011 f11)~";

const char* const kMaterial = R"~(
  2102 "Material" f3
    illuminated "Illuminated" c1012 f3
    receiveShadows "Receives Shadows" c1012 f3
    castShadows "Casts Shadows" c1012 f3
    castShadowsIfLayerDisabled "Casts Shadows If Layer Disabled" c1012 f3
    billboardedLights "Billboarded Lights" c1012 f3
    billboardedShadows "Billboarded Shadows" c1012 f3
    matAmbient "Ambient" c1009 f11 [0..100 d1 %]
    matDiffuse "Diffuse" c1009 f11 [0..100 d1 %]
    matSpecular "Specular" c1009 f11 [0..100 d1 %]
    matShininess "Shininess" c1009 f11 [0..100 d1 %]
    matEmissiveColor "Emissive" c1013 f11)~";

// Depends on the audio stream alone: a layer without video gets it too, with no Transform or
// Material beside it.
const char* const kAudio = R"~(
  2102 "Audio" f3
    audioLevel "Level" c1009 f11 [-60..12 d1 dB])~";

// Each shared part begins with a line break and ends without one, so plain joining puts every row
// on its own line; a part that lost its first break would run into the row before it. A case's
// first part may come with or without the break, and both forms go through Golden before they are
// compared.
std::string Join(std::initializer_list<const char*> parts) {
    std::string text;
    for (const char* part : parts)
        text += part;
    return Golden(text.c_str());
}

// The name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation. The table owns its text, because Join returns a temporary.
struct AssetLayerCase {
    const char* name;
    project::AssetType type;
    bool video;
    bool audio;
    std::string table;
};

class AssetLayerRows : public testing::TestWithParam<AssetLayerCase> {};

TEST_P(AssetLayerRows, HaveTheGroupsOfWhatTheirAssetHad) {
    const AssetLayerCase& c = GetParam();
    const project::AssetLayerPtr layer = AssetLayerOn(c.type, c.video, c.audio);
    const TreeItemPtr row = BuildPropertyGroups(layer);
    EXPECT_EQ(Table(row), c.table);
    // A layer's row carries the layer's own id and is its own owner, whereas the rows of masks,
    // trackers and effects name their layer as owner.
    EXPECT_EQ(row->ObjectID(), layer->ID());
    EXPECT_EQ(row->OwnerID(), layer->ID());
    EXPECT_EQ(RowFormatFaults(row), QStringList());
}

// Video brings Masks, Effects, Transform and Material; audio brings Effects and Audio; with
// neither, only Layer Properties remains. Tracks needs a media asset that also has video, since
// AudioOnlyMedia and ImageWithVideoOnly both lack it. CompositeShot spells out its first group
// because it has a third Dimension value, 3D Unrolled=2, and a Promote Lights row.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AssetLayerRows,
    testing::Values(AssetLayerCase{"MediaWithBothStreams", project::AssetType::MediaAsset, true, true,
                                   Join({R"~(1500 "A" f3)~", kAssetLayerProperties, R"~(
  2402 "Tracks" f3)~",
                                         kContainers, kTransform, kMaterial, kAudio})},
                    // Only media assets are tracked.
                    AssetLayerCase{"ImageWithVideoOnly", project::AssetType::ImageAsset, true, false,
                                   Join({R"~(1500 "A" f3)~", kAssetLayerProperties, kContainers, kTransform,
                                         kMaterial})},
                    AssetLayerCase{"AudioOnlyMedia", project::AssetType::MediaAsset, false, true,
                                   Join({R"~(1500 "A" f3)~", kAssetLayerProperties, R"~(
  2104 "Effects" f3)~",
                                         kAudio})},
                    AssetLayerCase{"NeitherStream", project::AssetType::SolidAsset, false, false,
                                   Join({R"~(1500 "A" f3)~", kAssetLayerProperties})},
                    AssetLayerCase{"CompositeShot", project::AssetType::CompositionAsset, true, false,
                                   Join({R"~(
1500 "A" f3
  2101 "Layer Properties" f2
    #3001 "Visible" c1012 f2
    #3002 "Mute" c1012 f2
    #3007 "Dimension" c1015 f2 {2D=0, 3D=1, 3D Unrolled=2}
    #3101 "Alignment" c1015 f2 {None=0, Along Motion Path=1, Towards Active Camera=2}
    #3009 "Blend" c1015 f2 )~" BLEND_MODES R"~(
    #3008 "Motion Blur" c1012 f2
    #3004 "Parent" c1021 f2
    #3100 "Promote Lights" c1012 f2)~",
                                         kContainers, kTransform, kMaterial})}),
    [](const testing::TestParamInfo<AssetLayerCase>& info) { return std::string(info.param.name); });

struct LayerCase {
    const char* name;
    // A function and not a finished layer, so that the layer is made inside the running test and
    // not while the parameter list is being built.
    std::function<project::LayerPtr()> make;
    std::string table;
};

class OtherLayerRows : public testing::TestWithParam<LayerCase> {};

TEST_P(OtherLayerRows, HaveTheGroupsOfTheirKind) {
    const project::LayerPtr layer = GetParam().make();
    const TreeItemPtr row = BuildPropertyGroups(layer);
    EXPECT_EQ(Table(row), GetParam().table);
    EXPECT_EQ(row->ObjectID(), layer->ID());
    EXPECT_EQ(RowFormatFaults(row), QStringList());
}

// Order counts as well as content: Lens and Light stand between Layer Properties and Transform.
// The light is a Point light, yet its table has the cone angle and feather, so these rows do not
// wait for a Spot light. Alignment goes from 1 to 4 for cameras and lights, so a value is not a
// position in the list. The Point layer writes out its Transform because it has no opacity row.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OtherLayerRows,
    testing::Values(
        LayerCase{
            "Effect3D",
            [] { return project::Effect3DLayer::Create(std::make_shared<layertest::FakeEffect>(), L"E"); },
            Join({R"~(
1501 "E" f3
  2101 "Layer Properties" f2
    #3001 "Visible" c1012 f2
    #3008 "Motion Blur" c1012 f2
    #3004 "Parent" c1021 f2)~",
                  kTransform, kMaterial})},
        LayerCase{"Camera", [] { return project::CameraLayer::Create(L"C", 0.0f, 1000.0f, 1000.0f, 10.0f); },
                  Join({R"~(
1502 "C" f3
  2101 "Layer Properties" f2
    #3001 "Visible" c1012 f2
    #3200 "Alignment" c1015 f2 {None=0, Along Motion Path=1, Towards Target Position=4}
    #3004 "Parent" c1021 f2
    #3201 "Depth of Field" c1012 f2
  2102 "Lens" f3
    aperture "Aperture" c1009 f11 [0..1000 d1]
    zoom "Zoom" c1009 f11 [1..4294967295 d1]
    focusDistance "Focus Distance" c1009 f11 [0..4294967295 d1]
    blurDoF "Blur" c1009 f11 [0..4294967295 d1 %])~",
                        kTransformOfViewers})},
        LayerCase{"Light", [] { return project::LightLayer::Create(L"L", project::LightLayer::Point); },
                  Join({R"~(
1503 "L" f3
  2101 "Layer Properties" f2
    #3001 "Visible" c1012 f2
    #3300 "Alignment" c1015 f2 {None=0, Along Motion Path=1, Towards Target Position=4}
    #3004 "Parent" c1021 f2
    #3301 "Type" c1015 f2 {Ambient=1, Point=2, Spot=3, Directional=4}
  2102 "Light" f3
    color "Color" c1013 f11
    intensity "Intensity" c1009 f11 [0..100 d1]
    castShadows "Cast Shadows" c1012 f3
    falloff "Falloff" c1015 f3 {None=1, Linear=2, Curve=3}
    reach "Reach" c1009 f11 [0..100000 d1 px]
    spotlightAngle "Cone Angle" c1011 f11 [r 0..180]
    spotlightFeather "Feather" c1009 f11 [0..100 d1 %]
    shadowOpacity "Shadow Opacity" c1009 f11 [0..100 d1 %]
    shadowDiffusion "Shadow Diffusion" c1009 f11 [0..100 d1 %])~",
                        kTransformOfViewers})},
        LayerCase{"Grade", [] { return project::GradeLayer::Create(L"G", 320, 180); },
                  Join({R"~(
1504 "G" f3
  2101 "Layer Properties" f2
    #3001 "Visible" c1012 f2
    #3007 "Dimension" c1015 f2 {2D=0, 3D=1}
    #3009 "Blend" c1015 f2 )~" BLEND_MODES R"~(
    #3008 "Motion Blur" c1012 f2
    #3004 "Parent" c1021 f2)~",
                        kTransform, kContainers})},
        LayerCase{"Point", [] { return project::PointLayer::Create(L"P"); }, Golden(R"~(
1505 "P" f3
  2101 "Layer Properties" f2
    #3001 "Visible" c1012 f2
    #3007 "Dimension" c1015 f2 {2D=0, 3D=1}
    #3004 "Parent" c1021 f2
  2102 "Transform" f3
    anchorPoint "Anchor Point" c1002 f11
    position "Position" c1002 f11
    scale "Scale" c1006 f11
    orientation "Orientation" c1019 f11
    rotationX "Rotation (X)" c1011 f11
    rotationY "Rotation (Y)" c1011 f11
    rotationZ "Rotation (Z)" c1011 f11)~")},
        LayerCase{"Text", [] { return project::TextLayer::Create(L"T", 320, 180); },
                  Join({R"~(
1506 "T" f3
  2101 "Layer Properties" f2
    #3001 "Visible" c1012 f2
    #3007 "Dimension" c1015 f2 {2D=0, 3D=1}
    #3009 "Blend" c1015 f2 )~" BLEND_MODES R"~(
    #3008 "Motion Blur" c1012 f2
    #3004 "Parent" c1021 f2)~",
                        kTransform, kMaterial, kContainers})}),
    [](const testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

// The layer rows' keys are the layer's own, with the key-frame flag exactly on what it can animate.
TEST(LayerRowTables, KeysAndFlagsAgreeWithTheLayersDeclarations) {
    // One layer of each kind the tables above cover. The asset has both streams, so that its
    // Transform, Material and Audio rows are all visited; the light is a Spot, where the table
    // test uses a Point.
    const std::vector<project::LayerPtr> layers = {
        AssetLayerOn(project::AssetType::MediaAsset, true, true),
        project::Effect3DLayer::Create(std::make_shared<layertest::FakeEffect>(), L"E"),
        project::CameraLayer::Create(L"C", 0.0f, 1000.0f, 1000.0f, 10.0f),
        project::LightLayer::Create(L"L", project::LightLayer::Spot),
        project::GradeLayer::Create(L"G", 320, 180),
        project::PointLayer::Create(L"P"),
        project::TextLayer::Create(L"T", 320, 180)};
    for (const project::LayerPtr& layer : layers) {
        QStringList faults;
        // The std::function gives the lambda a name it can capture and call, which it needs to go
        // down through the children.
        std::function<void(const TreeItemPtr&)> visit = [&](const TreeItemPtr& row) {
            if (row->ItemKind() == TreeItem::KindProperty) {
                const char* key = row->Key().c_str();
                // A missing key is reported first, so CanAnimate is asked only about properties
                // the layer has. The flag must agree both ways: set on a row that cannot be
                // animated is as much a fault as absent on one that can. A property of the layer
                // that has no row goes unnoticed here.
                if (!layer->Animation().HasProperty(key))
                    faults << QStringLiteral("no property %1").arg(key);
                else if (layer->Animation().CanAnimate(key) !=
                         bool(row->RowOptions() & TreeItem::CanKeyFrame))
                    faults << QStringLiteral("key-frame flag of %1").arg(key);
            }
            for (const TreeItemPtr& child : row->Children())
                visit(child);
        };
        visit(BuildPropertyGroups(layer));
        EXPECT_EQ(faults, QStringList()) << int(layer->Type());
    }
}

TEST(LayerRowTables, RowsAreNewOnEveryBuildAndTheDispatchRefusesUnknownKinds) {
    const project::LayerPtr layer = project::PointLayer::Create(L"P");
    const TreeItemPtr first = AssetLayerGroupFactory::CreateTransformGroup(layer);
    const TreeItemPtr second = AssetLayerGroupFactory::CreateTransformGroup(layer);
    EXPECT_EQ(Table(first), Table(second));
    // The text is the same but the ids differ: a group's row and its property rows get new ids on
    // each build, so such an id does not survive a rebuild. The layer's own row is different, as
    // it takes the layer's id.
    EXPECT_NE(first->ObjectID(), second->ObjectID());
    for (int i = 0; i < first->Children().size(); ++i)
        EXPECT_NE(first->Children().at(i)->ObjectID(), second->Children().at(i)->ObjectID());

    // The dispatch goes by what Type() answers, so a probe that claims a value it does not handle
    // reaches the refusal. If a new kind ever takes 7, this test needs another number.
    class UnknownKind : public layertest::ProbeLayer {
    public:
        project::LayerType Type() const override { return project::LayerType(7); }
    };
    EXPECT_EQ(ErrorOf<std::domain_error>([] { BuildPropertyGroups(std::make_shared<UnknownKind>()); }),
              "Unknown layer type");
}

TEST(LayerRowTables, MasksAndTrackingPoints) {
    const project::MaskPtr mask = project::Mask::Create(L"M");
    const kcore::KtID layer = kcore::KtID::Generate();
    // The row's owner comes from this id, so it has to be set before the row is built.
    mask->SetParentLayerID(layer);
    const TreeItemPtr maskRow = CompositionFactory::CreateMaskItem(mask);
    // The choices in braces keep the order of the row's list, not of their values: Feather reads
    // Both=2, Out=1, In=0, and Blend has Darken=6 before Intersect=4.
    EXPECT_EQ(Table(maskRow), Golden(R"~(
1600 "M" f3
  inverted "Inverted" c1012 f2
  blendMode "Blend" c1015 f2 {None=0, Add=2, Darken=6, Intersect=4, Lighten=5, Replace=1, Subtract=3}
  motionPath "Path" c1025 f11
  opacity "Opacity" c1009 f11 [0..100 d0 %]
  expansion "Expansion" c1009 f11 [-200..200 d1 px]
  featherMode "Feather" c1015 f3 {Both=2, Out=1, In=0}
  feather "Feather Strength" c1009 f11 [0..200 d1 px]
  roundness "Roundness" c1009 f11 [0..200 d1 px]
)~"));
    EXPECT_EQ(maskRow->ObjectID(), mask->ID());
    EXPECT_EQ(maskRow->OwnerID(), layer);
    EXPECT_EQ(RowFormatFaults(maskRow), QStringList());

    const project::TrackerPtr tracker =
        project::Tracker::Create(L"T", {10.0f, 10.0f}, {20.0f, 20.0f}, 8.0f, 16.0f);
    tracker->SetParentLayerID(layer);
    const TreeItemPtr trackerRow = CompositionFactory::CreateTrackerItem(tracker);
    // The tracker's row has no children, although the tracker already has a primary tracking
    // point; that point gets its row from a separate call.
    EXPECT_EQ(Table(trackerRow), Golden(R"~(2400 "T" f3)~"));
    EXPECT_EQ(trackerRow->OwnerID(), layer);

    // The tracker's id is passed in beside the point and becomes the row's owner, so ownership
    // runs from point to tracker to layer.
    const TreeItemPtr point =
        TrackingPointFactory::CreateTrackingPointItem(tracker->PrimaryTrackingPoint(), tracker->ID());
    EXPECT_EQ(Table(point), Golden(R"~(
2401 "Tracking Point" f3
  featureOffset "Feature Offset" c1001 f11
  featurePosition "Feature Position" c1001 f11
  featureDimensions "Feature Dimensions" c1001 f3 [p 1..2147483647]
  searchPosition "Search Position" c1001 f3
  searchDimensions "Search Dimensions" c1001 f3 [p 1..2147483647]
)~"));
    EXPECT_EQ(point->ObjectID(), tracker->PrimaryTrackingPoint()->ID());
    EXPECT_EQ(point->OwnerID(), tracker->ID());
    EXPECT_EQ(RowFormatFaults(point), QStringList());
}

TEST(LayerRowTables, EffectInstancesTakeTheirTypeFromThePluginKind) {
    namespace ts = project::testsupport;
    const kcore::KtID layer = kcore::KtID::Generate();
    // Video and audio transitions share type 1205, while the two other plugins have a type each.
    // The pointers are typed by the base class, so the choice has to come from the plugin object
    // itself.
    const struct {
        std::shared_ptr<project::AbstractPlugin> plugin;
        int type;
    } cases[] = {{std::make_shared<ts::FakePlugin>(), 1900},
                 {std::make_shared<ts::FakeAudioPlugin>(), 1901},
                 {std::make_shared<ts::FakeVideoTransitionPlugin>(), 1205},
                 {std::make_shared<ts::FakeAudioTransitionPlugin>(), 1205}};
    for (const auto& c : cases) {
        const project::EffectInstancePtr effect = project::EffectInstance::Create(c.plugin);
        // The second id is random and kept nowhere, so the owner check below passes only if the
        // row takes the first one, the layer.
        effect->SetParent(layer, kcore::KtID::Generate());
        const TreeItemPtr row = CompositionFactory::CreateEffectInstanceItem(effect);
        EXPECT_EQ(row->ObjectType(), c.type);
        EXPECT_EQ(row->ObjectID(), effect->ID());
        EXPECT_EQ(row->OwnerID(), layer);
        EXPECT_EQ(row->RowOptions(), 3u);
    }
}

} // namespace
} // namespace comptest
