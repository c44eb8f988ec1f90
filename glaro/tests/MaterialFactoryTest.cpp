// The material factory on hand-built projects, the typed property readers with and without an
// expression engine, a layer's material properties and a light's data.

#include "MaterialTestSupport.h"

#include <materials/GradeLayerMaterial.h>
#include <materials/ImageLayerMaterial.h>
#include <materials/ParticleLayerMaterials.h>
#include <materials/SolidLayerMaterial.h>
#include <materials/TextLayerMaterial.h>
#include <materials/VideoLayerMaterial.h>
#include <passes/masks/MaterialHelper.h>
#include <records/LightData.h>
#include <records/MaterialProperties.h>
#include <records/PropertyReaders.h>
#include <scene/CompositionLayerMaterial.h>
#include <scene/MaterialFactory.h>

#include <project/AbstractExpressionEngine.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/GradeLayer.h>
#include <project/ImageAsset.h>
#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>
#include <project/LightLayer.h>
#include <project/Mask.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/PointLayer.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>

#include <TestMedia.h>

#include <boost/variant/get.hpp>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <unistd.h>

using namespace materialtest;
using namespace oxel::project;
namespace fs = std::filesystem;

namespace {

// A project with one 25 fps composition; assets and layers are added by the tests.
class Factory : public ::testing::Test {
protected:
    // Each test gets a scratch folder named after the process id and the test, so tests running
    // side by side in several processes do not write to each other's files.
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("lorvex-factory-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        project = std::make_shared<Project>();
        composition = std::make_shared<CompositionAsset>(L"Comp", AudioVideoSettings::Preset(0), 100);
        // The rate is set explicitly instead of relying on the preset, because the expected times
        // in these tests count 40 ms per frame.
        composition->Settings().SetFrameRate(25.0);
        // The composition has to be among the project's assets: the factory throws for a layer
        // that lies outside the project's compositions.
        AddAsset(composition);
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload taking an error code does not throw on a file system failure, so a folder
        // that cannot be removed does not fail the test.
        fs::remove_all(folder, ignored);
    }
    void AddAsset(const AssetPtr& asset) { project->Assets().AddAsset(asset); }
    // Puts the layer into the fixture's composition with a length of 50 frames from its start, so
    // start 4 gives end 54. It returns the pointer it was given, which lets calls nest as
    // Make(Place(...)) without losing the concrete layer type.
    template <typename Layer>
    std::shared_ptr<Layer> Place(const std::shared_ptr<Layer>& layer, int start = 0) {
        layer->SetParentComposition(composition);
        layer->SetStartFrame(start);
        layer->SetEndFrame(start + 50);
        composition->AddLayer(layer);
        return layer;
    }
    // Runs the factory without an expression engine and at a fixed 25 fps. The rate is passed here
    // separately from the composition's own setting, so a test that changes the composition's rate
    // does not change this argument.
    AbstractMaterialPtr Make(const LayerPtr& layer, int frame = 10,
                             oxel::project::Blend blend = oxel::project::Blend::Normal, int cache = 0) {
        return MaterialFactory::Create(layer, project, 25.0, frame, blend, nullptr, cache);
    }
    // Writes a real PNG, since an image asset whose file is missing gets no material. The file
    // name is fixed, so a second call within one test overwrites the first picture.
    ImageAssetPtr Image(int width, int height, PAR par) {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(QColor(1, 2, 3));
        const fs::path path = folder / "image.png";
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        auto asset = ImageAsset::Create(path.wstring());
        asset->SetPixelAspectRatio(par);
        AddAsset(asset);
        return asset;
    }
    // Writes a small movie with the requested streams and registers it through the project's media
    // manager. The container is AVI whatever the name says, so callers should pass a matching
    // extension.
    MediaAssetPtr Media(const std::string& name, bool video, bool audio) {
        mediatest::MovieFixture movie;
        movie.container = "avi";
        if (video)
            movie.video = mediatest::VideoFixture{};
        if (audio)
            movie.audio = mediatest::AudioFixture{};
        const fs::path path = folder / name;
        mediatest::WriteMovie(path, movie);
        auto asset = project->Media().CreateMediaAsset(path.wstring());
        AddAsset(asset);
        return asset;
    }

    fs::path folder;
    std::shared_ptr<Project> project;
    CompositionAssetPtr composition;
};

// Rounds the ratio to float. The materials hold pixelAspect as a double that has already been
// through a float, so comparing with the unrounded double could fail for ratios a float cannot
// represent exactly.
float Narrowed(PAR par) {
    return static_cast<float>(AudioVideoSettings::PARValue(par));
}

} // namespace

TEST_F(Factory, EachAssetKindGetsItsMaterialWithItsBaseValues) {
    const ImageAssetPtr image = Image(20, 10, PAR_PAL);
    const SolidAssetPtr solid = SolidAsset::Create(L"Solid", {1, 0, 0, 1}, 30, 15, PAR_NTSC);
    AddAsset(solid);
    const MediaAssetPtr video = Media("clip.avi", true, false);
    // A fatal check, because the table below dereferences the video stream, which needs a file
    // that opened properly.
    ASSERT_EQ(video->MediaFileStatus(), 0);

    struct Case {
        AssetPtr asset;
        std::int32_t kind;
        std::int32_t width, height;
        float pixelAspect;
    };
    // Expected kind number, size and pixel aspect for each asset. The 16 by 16 of the video is the
    // size of the default video fixture.
    const Case cases[] = {
        {image, 5, 20, 10, Narrowed(PAR_PAL)},
        {solid, 7, 30, 15, Narrowed(PAR_NTSC)},
        {video, 9, 16, 16, Narrowed(video->VideoStream()->AspectRatio())},
    };
    for (const Case& c : cases) {
        const auto layer = Place(AssetLayer::Create(c.asset), 4);
        // The instance start shifts the position in the source and not the times checked below:
        // the layer starts at 4, so frame 10 is its frame 6, or 6 * 40 = 240 ms. Adding the shift
        // would give 12 and 480 instead.
        layer->SetAssetInstanceStart(6);
        const AbstractMaterialPtr material = Make(layer, 10, oxel::project::Blend::Screen, 1);
        ASSERT_TRUE(material) << c.kind;
        EXPECT_EQ(material->kind, c.kind);
        EXPECT_EQ(material->width, c.width) << c.kind;
        EXPECT_EQ(material->height, c.height) << c.kind;
        EXPECT_EQ(material->pixelAspect, static_cast<double>(c.pixelAspect)) << c.kind;
        EXPECT_EQ(material->cacheResult, 1) << "passed through";
        EXPECT_EQ(material->geometryWord, static_cast<std::int32_t>(oxel::project::Blend::Screen));
        // Times at 25 fps: the frame 10 is 400 ms, the frame in the layer 6 is 240 ms; the layer lasts 50.
        EXPECT_EQ(material->pluginInts, (std::array<std::int32_t, 5>{400, 240, 10, 6, 50})) << c.kind;
        EXPECT_EQ(material->origin, kcore::matl::KtPoint2_32f(0, 0));
    }
    // Calling the asset entry point directly lets the global frame 10, the layer frame 6 and the
    // source frame 12 all differ, so the checks show which one ends up in which field.
    const auto videoMaterial = std::dynamic_pointer_cast<VideoLayerMaterial>(
        MaterialFactory::CreateAssetMaterial(kcore::KtID(), video, project, 25.0, 10, 6, 12, 50,
                                             oxel::project::Blend::Normal, nullptr, {}, {}, 0));
    ASSERT_TRUE(videoMaterial);
    EXPECT_EQ(videoMaterial->sourceFrame, 12);
    EXPECT_EQ(videoMaterial->renderFrame, 10);
    EXPECT_EQ(videoMaterial->frameRate, 25.0);
    EXPECT_EQ(videoMaterial->streamWidth, 16);

    const auto imageMaterial =
        std::dynamic_pointer_cast<ImageLayerMaterial>(Make(Place(AssetLayer::Create(image))));
    ASSERT_TRUE(imageMaterial);
    EXPECT_EQ(imageMaterial->image, image);
    // The image above already gave a material of width 20, so that size comes from the asset,
    // while imageWidth stays zero until the picture itself is fetched.
    EXPECT_EQ(imageMaterial->imageWidth, 0) << "not fetched yet";

    // Built directly, without a project or an asset: a preview has a fixed size of 4 by 4, square
    // pixels and result caching switched on.
    const PreviewParticleLayerMaterial preview(2);
    EXPECT_EQ((std::array<std::int32_t, 4>{preview.kind, preview.width, preview.height, preview.cacheResult}),
              (std::array<std::int32_t, 4>{2, 4, 4, 1}));
    EXPECT_EQ(preview.pixelAspect, 1.0);
}

TEST_F(Factory, ASolidMaterialDrawsTheAssetsCurrentColour) {
    const SolidAssetPtr solid = SolidAsset::Create(L"Solid", {1, 0, 0, 1}, 8, 8, PAR_Square);
    AddAsset(solid);
    auto material = std::dynamic_pointer_cast<SolidLayerMaterial>(Make(Place(AssetLayer::Create(solid))));
    ASSERT_TRUE(material);
    // The colour changes after the material was made, so the next check passes only if Color()
    // asks the asset at the time of the call instead of returning a copy taken at creation.
    solid->SetColor({0, 0.5f, 1, 1});
    EXPECT_EQ(material->Color(), (kcore::KtColorRGBA_32f{0, 0.5f, 1, 1}));
    std::weak_ptr<SolidAsset> kept = solid;
    project->Assets().SetAssets({});
    EXPECT_FALSE(kept.expired()) << "the material keeps its asset";
}

TEST_F(Factory, LayersAndAssetsWithoutAPictureGetNoMaterial) {
    // This file opens but has no video stream, whereas the next two assets point at files that do
    // not exist. Creating an asset for a missing file succeeds, and the problem shows up in its
    // status or in the material that is not made.
    const auto audioOnly = Media("sound.avi", false, true);
    const auto missingImage = ImageAsset::Create((folder / "gone.png").wstring());
    AddAsset(missingImage);
    const auto missingMedia = project->Media().CreateMediaAsset((folder / "gone.avi").wstring());
    AddAsset(missingMedia);
    ASSERT_NE(missingMedia->MediaFileStatus(), 0);
    // The expected answer is a null material and not an exception, so callers have to test the
    // result before using it.
    for (const AssetPtr& asset : std::vector<AssetPtr>{audioOnly, missingImage, missingMedia})
        EXPECT_FALSE(Make(Place(AssetLayer::Create(asset))));

    const LayerPtr others[] = {Place(CameraLayer::Create(L"Camera", 35, 1, 100, 0)),
                               Place(LightLayer::Create(L"Light", LightLayer::Point)),
                               Place(PointLayer::Create(L"Point"))};
    for (const LayerPtr& layer : others)
        EXPECT_FALSE(Make(layer)) << static_cast<int>(layer->Type());

    // An asset layer whose asset left the project: no material, and its masks are skipped.
    const SolidAssetPtr solid = SolidAsset::Create(L"Solid", {1, 1, 1, 1}, 8, 8, PAR_Square);
    AddAsset(solid);
    const auto orphan = Place(AssetLayer::Create(solid));
    orphan->AddMask(Mask::Create(L"Mask"));
    // The local pointer still keeps the asset object alive, so the result depends on the project's
    // asset list and not on whether the object exists.
    project->Assets().Mutate([&](AssetPtrList& all) { all.Remove(AssetPtr(solid)); });
    EXPECT_FALSE(Make(orphan));
    MaskDataList masks;
    // The helper is called directly because a null material has no mask list to inspect. The layer
    // does carry one mask, so the empty list shows that the missing asset caused the skip.
    MaterialHelper::CreateMaskData(orphan, project->Assets(), 0, masks);
    EXPECT_TRUE(masks.IsEmpty());
}

TEST_F(Factory, MaskDataFollowsTheMaskListHiddenMasksIncluded) {
    const SolidAssetPtr solid = SolidAsset::Create(L"Solid", {1, 1, 1, 1}, 40, 20, PAR_Square);
    AddAsset(solid);
    const auto layer = Place(AssetLayer::Create(solid));
    // Each mask differs in one way: the first has no feather, the second is hidden and the third
    // is inverted. A hidden mask keeps its place, so indices in the material match indices in the
    // layer.
    for (int i = 0; i < 3; ++i) {
        MaskPtr mask = Mask::Create(L"Mask");
        mask->SetVisible(i != 1);
        mask->SetInverted(i == 2);
        mask->Animation().SetStaticValue(keys::kOpacity, 37.5f);
        mask->Animation().SetStaticValue(keys::kFeather, i == 0 ? 0.0f : 3.0f);
        layer->AddMask(mask);
    }
    const AbstractMaterialPtr material = Make(layer);
    ASSERT_TRUE(material);
    ASSERT_EQ(material->masks.Count(), 3u);
    EXPECT_EQ((std::array<bool, 3>{material->masks[0]->visible, material->masks[1]->visible,
                                   material->masks[2]->visible}),
              (std::array<bool, 3>{true, false, true}));
    EXPECT_TRUE(material->masks[2]->inverted);
    // Opacity is stored as a percentage and handed on as a factor: 37.5 / 100 = 0.375.
    EXPECT_FLOAT_EQ(material->masks[0]->opacity, 0.375f);
    EXPECT_EQ(material->masks[0]->feather, 0.5f) << "raised to at least 0.5";
    // The lower limit applies to small feathers; 3 is above 0.5 and passes through unchanged.
    EXPECT_EQ(material->masks[1]->feather, 3.0f);
    EXPECT_EQ(material->masks[0]->maxExpand, 210.0f);

    // The helper appends to what the list holds.
    MaskDataList list;
    list.Append(material->masks[0]);
    // One entry is already present and the layer adds three, giving four. A caller that wants just
    // this layer's masks must therefore start with an empty list.
    MaterialHelper::CreateMaskData(layer, project->Assets(), 0, list);
    EXPECT_EQ(list.Count(), 4u);

    // A mask value of the wrong type fails the whole material.
    layer->Masks()[1]->Animation().SetStaticValue(keys::kExpansion, 3);
    EXPECT_THROW(Make(layer), boost::bad_get);
}

TEST_F(Factory, TextAndGradeLayersTakeTheirOwnSizeAndMasks) {
    const TextLayerPtr text = Place(TextLayer::Create(L"Text", 100, 40));
    // The bounds deliberately disagree with the 100 by 40 given at creation. The material's size
    // comes from them: 79.65 + 20.25 = 99.9 becomes 99, and 45.4 - 5.5 = 39.9 becomes 39. The
    // minimum corner becomes the origin, with its fraction kept.
    text->SetMinX(-20.25f);
    text->SetMaxX(79.65f);
    text->SetMinY(5.5f);
    text->SetMaxY(45.4f);
    text->AddMask(Mask::Create(L"Mask"));
    const auto textMaterial = std::dynamic_pointer_cast<TextLayerMaterial>(Make(text, 12));
    ASSERT_TRUE(textMaterial);
    EXPECT_EQ(textMaterial->kind, 8);
    EXPECT_EQ(textMaterial->width, 99) << "99.9 truncated";
    EXPECT_EQ(textMaterial->height, 39);
    EXPECT_EQ(textMaterial->origin, kcore::matl::KtPoint2_32f(-20.25f, 5.5f));
    EXPECT_EQ(textMaterial->pixelAspect, 1.0);
    EXPECT_EQ(textMaterial->masks.Count(), 1u);
    EXPECT_EQ(textMaterial->layer, text);

    // A grade layer has no asset, so its material takes the width and height the layer was created
    // with.
    const GradeLayerPtr grade = Place(GradeLayer::Create(L"Grade", 64, 48));
    const auto gradeMaterial =
        std::dynamic_pointer_cast<GradeLayerMaterial>(Make(grade, 12, oxel::project::Blend::Multiply, 1));
    ASSERT_TRUE(gradeMaterial);
    EXPECT_EQ((std::array<std::int32_t, 4>{gradeMaterial->kind, gradeMaterial->width, gradeMaterial->height,
                                           gradeMaterial->cacheResult}),
              (std::array<std::int32_t, 4>{4, 64, 48, 1}));
    EXPECT_EQ(gradeMaterial->geometryWord, static_cast<std::int32_t>(oxel::project::Blend::Multiply));
    EXPECT_EQ(gradeMaterial->pixelAspect, 1.0);
}

TEST_F(Factory, NestedCompositionsAreShownAtTheirOwnFrameRate) {
    const auto nested = std::make_shared<CompositionAsset>(L"Nested", AudioVideoSettings::Preset(0), 100);
    nested->Settings().SetFrameRate(25.0);
    AddAsset(nested);
    struct Case {
        double parentRate;
        std::int32_t expected;
    };
    // The nested composition runs at 25 fps. Under a 50 fps parent, frame 7 lies at 0.14 s, which
    // is nested frame 3.5 and is cut to 3. With equal rates the frame stays 7.
    for (const Case& c : {Case{50.0, 3}, Case{25.0, 7}}) {
        const auto material = std::dynamic_pointer_cast<CompositionLayerMaterial>(
            MaterialFactory::CreateAssetMaterial(kcore::KtID(), nested, project, c.parentRate, 7, 7, 7, 100,
                                                 oxel::project::Blend::Normal, nullptr, {}, {}, 0));
        ASSERT_TRUE(material);
        EXPECT_EQ(material->sourceFrame, c.expected) << c.parentRate;
        EXPECT_EQ(material->kind, 0);
        EXPECT_EQ(material->width, nested->Width());
        EXPECT_EQ(material->pixelAspect,
                  static_cast<double>(static_cast<float>(nested->Settings().PixelAspectRatioValue())));
    }
}

TEST_F(Factory, FramesBecomeTruncatedMilliseconds) {
    // 1000 / 29.97 is about 33.37, and the fraction is dropped.
    EXPECT_EQ(MaterialFactory::FramesToMilliseconds(1, 29.97), 33);
    // The exact result is 100, so this catches an order of operations whose rounding error lands
    // just below it and truncates to 99.
    EXPECT_EQ(MaterialFactory::FramesToMilliseconds(3, 30.0), 100);
    // Frames before zero give negative times, here -1 * 40 ms.
    EXPECT_EQ(MaterialFactory::FramesToMilliseconds(-1, 25.0), -40);
    // GlobalFrameToTime takes no rate argument and finds it through the layer's composition. The
    // change makes that visible: 33 ms instead of the 40 ms that 25 fps would give.
    composition->Settings().SetFrameRate(29.97);
    const auto layer = Place(PointLayer::Create(L"Point"));
    EXPECT_EQ(MaterialFactory::GlobalFrameToTime(1, layer, project), 33);
    // A layer outside the project's compositions is the project's error, and makes no material.
    const auto loose = PointLayer::Create(L"Outside");
    EXPECT_THROW(MaterialFactory::GlobalFrameToTime(1, loose, project), std::exception);
    // A point layer inside a composition just gets a null material, but here the call throws. The
    // composition is thus looked up even for a kind of layer that has no picture.
    EXPECT_THROW(Make(loose), std::exception);
}

namespace {

// An engine that doubles every float it evaluates and counts its calls.
class DoublingEngine : public AbstractExpressionEngine {
public:
    void PrepareContext(const std::shared_ptr<CompositionAsset>&, const PropertyValue&) override {
        ++prepared;
    }
    bool CheckSyntax(const std::string&, std::wstring*) override { return true; }
    // Ignores the expression text and overwrites the value in place, keeping it a float. A value
    // of another type makes boost::get throw, so this engine suits float properties only.
    bool Evaluate(const std::string&, PropertyValue& value, std::wstring*) override {
        ++evaluated;
        value = boost::get<float>(value) * 2.0f;
        return true;
    }
    int prepared = 0;
    int evaluated = 0;
};

} // namespace

TEST(PropertyReaders, TheEngineAppliesExpressionsOnlyWhenGiven) {
    const auto manager = PropertyManager::Create();
    manager->CreateProperty("value", 10.0f, PropertyManager::Animatable);
    manager->CreateProperty("flag", true, PropertyManager::StaticSwitch);
    manager->CreateProperty("colour", KtColorRGBA_32f{0.1f, 0.2f, 0.3f, 0.4f}, PropertyManager::Animatable);
    manager->SetExpression("value", "value * 2");
    const auto engine = std::make_shared<DoublingEngine>();
    // The engine receives the stored 10 and returns 20. One read prepares the context once and
    // evaluates once.
    EXPECT_EQ(FloatValueAtTime(*manager, "value", 0, engine, nullptr), 20.0f);
    EXPECT_EQ(engine->prepared, 1);
    // Reading 10 again shows that the doubled result was not written back to the property. The
    // evaluation count stays at 1 because a null engine leaves the expression unused.
    EXPECT_EQ(FloatValueAtTime(*manager, "value", 0, nullptr, nullptr), 10.0f);
    EXPECT_EQ(engine->evaluated, 1);
    EXPECT_TRUE(BoolValueAtTime(*manager, "flag", 0, nullptr, nullptr));
    EXPECT_TRUE(StaticBoolValue(*manager, "flag"));
    EXPECT_EQ(ColorValueAtTime(*manager, "colour", 0, nullptr, nullptr),
              (KtColorRGBA_32f{0.1f, 0.2f, 0.3f, 0.4f}));

    // Another type than asked for, or no such property: the bad-get failure.
    EXPECT_THROW(FloatValueAtTime(*manager, "flag", 0, nullptr, nullptr), boost::bad_get);
    EXPECT_THROW(StaticBoolValue(*manager, "value"), boost::bad_get);
    EXPECT_THROW(ColorValueAtTime(*manager, "absent", 0, nullptr, nullptr), boost::bad_get);
    EXPECT_THROW(StaticBoolValue(*manager, "absent"), boost::bad_get);
}

TEST(LayerMaterialProperties, ANewLayerReadsItsDefaultsWithoutExpressions) {
    const auto solid = SolidAsset::Create(L"Solid", {1, 1, 1, 1}, 8, 8, PAR_Square);
    const auto layer = AssetLayer::Create(solid);
    // Expressions never reach the material values, even with the project's engine present.
    layer->Animation().SetExpression(keys::kMatDiffuse, "value * 2");
    const MaterialProperties fresh(layer, 0);
    EXPECT_EQ((std::array<bool, 5>{fresh.illuminated, fresh.receiveShadows, fresh.castShadows,
                                   fresh.billboardedShadows, fresh.billboardedLights}),
              (std::array<bool, 5>{true, true, false, false, false}));
    EXPECT_EQ((std::array<float, 4>{fresh.ambient, fresh.diffuse, fresh.specular, fresh.shininess}),
              (std::array<float, 4>{1.0f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(fresh.emissiveColor, (KtColorRGBA_32f{0, 0, 0, 1}));

    layer->Animation().AddKeyFrame(keys::kMatShininess, KeyFrame(0, 0.0f));
    layer->Animation().AddKeyFrame(keys::kMatShininess, KeyFrame(1000, 200.0f));
    EXPECT_EQ(MaterialProperties(layer, 0).shininess, 0.0f);
    // The stored percentage is divided by 100, so 200 becomes 2.0. The two key frames also show
    // that the record holds the values of the time it was built for.
    EXPECT_EQ(MaterialProperties(layer, 1000).shininess, 2.0f) << "not clamped";

    // The default constructor gives zeros and not a layer's defaults: lighting is off, and even
    // the alpha of the emissive colour is 0, where a new layer has 1.
    const MaterialProperties cleared;
    EXPECT_FALSE(cleared.illuminated);
    EXPECT_EQ(cleared.ambient, 0.0f);
    EXPECT_EQ(cleared.emissiveColor, (KtColorRGBA_32f{0, 0, 0, 0}));
    // A grade layer has none of these properties.
    EXPECT_THROW(MaterialProperties(GradeLayer::Create(L"Grade", 8, 8), 0), boost::bad_get);
}

TEST(LightDataRecord, ValuesAreConvertedForTheLightingPrograms) {
    const auto light = LightLayer::Create(L"Light", LightLayer::Spot);
    const KtMatrix44_32f world = KtMatrix44_32f::Translation(1, 2, 3);
    const std::int32_t time = 0;
    const LightData fresh(light, world, time);
    EXPECT_EQ(fresh.layerId, light->ID());
    EXPECT_TRUE(fresh.visible);
    EXPECT_EQ(fresh.type, LightLayer::Spot);
    EXPECT_EQ(fresh.world, world);
    EXPECT_EQ(fresh.color, (KtColorRGBA_32f{1, 1, 1, 1}));
    EXPECT_EQ(fresh.intensity, 1.0f);
    EXPECT_FALSE(fresh.castShadows);
    EXPECT_EQ(fresh.falloff, 1);
    EXPECT_EQ(fresh.reach, 1000.0f);
    // The layer stores the full cone angle in degrees, while the record holds half of it in
    // radians: 0.1309 is 7.5 degrees, from a full angle of 15.
    EXPECT_FLOAT_EQ(fresh.spotHalfAngle, 0.1308997f);
    EXPECT_EQ(fresh.spotFeather, 0.5f);
    EXPECT_EQ(fresh.shadowOpacity, 0.5f);
    EXPECT_EQ(fresh.shadowSoftness, 0.0f);

    light->Animation().AddKeyFrame(keys::kSpotlightAngle, KeyFrame(0, 0.0f));
    light->Animation().AddKeyFrame(keys::kSpotlightAngle, KeyFrame(1000, 90.0f));
    // Percentages become factors here as well. Intensity may exceed one, so 250 gives 2.5, while a
    // shadow opacity of 100 gives exactly 1.
    light->Animation().SetStaticValue(keys::kIntensity, 250.0f);
    light->Animation().SetStaticValue(keys::kShadowOpacity, 100.0f);
    const std::int32_t later = 1000;
    const LightData changed(light, world, later);
    // At 1000 the key frame gives 90 degrees; half of that is 45 degrees, or 0.7853982 radians.
    EXPECT_FLOAT_EQ(changed.spotHalfAngle, 0.7853982f);
    EXPECT_EQ(changed.intensity, 2.5f);
    EXPECT_EQ(changed.shadowOpacity, 1.0f);
    EXPECT_EQ(changed.layerId, fresh.layerId);
    // The same light read at time 0 gives the first key frame's angle, so a record has to be built
    // anew for each time.
    EXPECT_EQ(LightData(light, world, time).spotHalfAngle, 0.0f);

    // Falloff is held as an integer, so even 1.0f, numerically equal to the default 1, is the
    // wrong type and makes the record's constructor throw.
    light->Animation().SetStaticValue(keys::kFalloff, 1.0f);
    EXPECT_THROW(LightData(light, world, time), boost::bad_get);
}
