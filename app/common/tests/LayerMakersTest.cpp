// The program's new layers.

#include "TestMediaFiles.h"

#include <model/LayerMakers.h>

#include <project/ImageAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <QTemporaryDir>

#include <boost/variant/get.hpp>

#include <gtest/gtest.h>

using namespace oxel::ui::common;
using namespace oxel;

namespace {

// Checks the functions that build new layers: camera, text, point, light, grade and asset layers.
// The tests call a maker, then read the result back through the layer's accessors or, for animated
// camera properties, through StaticFloat. Lengths are counted with the end frame one past the
// last, so a shot of 120 frames gives a camera that runs from 0 to 120. StaticFloat expects a key
// whose static value is held as a float; boost::get throws for another held type, which fails the
// test.
float StaticFloat(const project::LayerPtr& layer, const char* key) {
    return boost::get<float>(layer->Animation().StaticValue(key));
}

TEST(LayerMakers, ANewCameraTakesTheLensZoomOfTheCompositeShot) {
    const project::CompositionAssetPtr shot = project::CompositionAsset::Create(
        L"Shot", project::AudioVideoSettings::Preset_HD1080Anamorphic_25, 120);
    // 1440 pixels of 4:3 show 1920 square ones.
    ASSERT_NEAR(shot->Settings().Width() * shot->Settings().PixelAspectRatioValue(), 1920.0, 1e-6);
    const project::CameraLayerPtr camera = CreateNewCameraLayer(shot, 17.72f, 100.0f);
    EXPECT_EQ(camera->Name(), L"New Camera");
    // Zoom and focus distance are expected to be the same number, so a new camera starts out
    // focused at its zoom distance.
    EXPECT_NEAR(StaticFloat(camera, project::keys::kZoom), 1866.6f, 0.1f);
    EXPECT_NEAR(StaticFloat(camera, project::keys::kFocusDistance), 1866.6f, 0.1f);
    EXPECT_NEAR(StaticFloat(camera, project::keys::kAperture), 17.72f, 1e-4f);
    EXPECT_NEAR(StaticFloat(camera, project::keys::kBlurDoF), 100.0f, 1e-4f);
    EXPECT_EQ(camera->EndFrame(), 120);
    EXPECT_EQ(camera->StartFrame(), 0);
}

TEST(LayerMakers, TextPointLightAndGradeLayers) {
    const project::TextLayerPtr text = CreateTextLayer("Title", project::TextLayer::Center, 320, 240);
    EXPECT_EQ(text->Name(), L"Title");
    // Guards the dereference in the next check. First and Last agreeing shows that the text starts
    // with one and the same entry at both ends.
    ASSERT_TRUE(text->Text().First());
    EXPECT_EQ(text->Text().First()->Justification(), project::TextLayer::Center);
    EXPECT_EQ(text->Text().Last(), text->Text().First());
    EXPECT_EQ(CreatePointLayer("P")->Name(), L"P");
    EXPECT_EQ(CreateLightLayer("L", project::LightLayer::Spot)->LightSourceType(), project::LightLayer::Spot);
    EXPECT_EQ(CreateGradeLayer("G", 64, 48)->Name(), L"G");
}

TEST(LayerMakers, AnAssetLayerLastsAsLongAsItsAssetInTheCompositeShot) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const project::ProjectPtr project = project::Project::Create(nullptr);
    mediatest::MovieFixture movie;
    movie.container = "avi";
    movie.video = mediatest::VideoFixture{};
    movie.video->frames = 250; // at 25 a second
    const QString path = QDir(folder.path()).filePath("clip.avi");
    mediatest::WriteMovie(path.toStdString(), movie);
    const project::MediaAssetPtr clip = project->Media().CreateMediaAsset(path.toStdWString());
    const project::MediaAssetPtr gone =
        project->Media().CreateMediaAsset(QDir(folder.path()).filePath("gone.avi").toStdWString());
    const project::CompositionAssetPtr target =
        project::CompositionAsset::Create(L"Target", project::AudioVideoSettings::Preset_HD720_25, 300);
    // Twice the clip's 25 frames a second, so a length that was not converted between the rates
    // would come out as half the expected number.
    target->Settings().SetFrameRate(50.0);
    const project::AssetPtr inner =
        project::CompositionAsset::Create(L"Inner", project::AudioVideoSettings::Preset_PAL, 100);
    const project::AssetPtr solid =
        project::SolidAsset::Create(L"Plane", {1, 1, 1, 1}, 64, 64, project::PAR_Square);
    const project::AssetPtr still = project::ImageAsset::Create(L"/nowhere/still.png");

    struct Case {
        const char* what;
        project::AssetPtr asset;
        bool useTrimmer;
        int in, out;
        int start, end;
    };
    // A clip frame lasts two target frames: 250 become 500. The out mark is inclusive, so marks 50
    // and 149 hold 100 frames, which gives a start of 50 x 2 = 100 and a length of 200. The first
    // row carries the same marks with the trimmer off and must ignore them.
    const Case cases[] = {
        {"the whole clip, at the shot's rate", clip, false, 50, 149, 0, 500},
        {"between the trimmer marks", clip, true, 50, 149, 100, 200},
        // Marks the trimmer never set stand for the clip's ends.
        {"unset marks", clip, true, -1, -1, 0, 500},
        {"a clip with no file to read", gone, true, 5, 9, 0, 0},
        {"a composite shot, at the target's rate", inner, false, 0, 0, 0, 200},
        {"a solid lasts as long as the target", solid, false, 0, 0, 0, 300},
        {"so does an image", still, false, 0, 0, 0, 300},
    };
    for (const Case& c : cases) {
        // The clip is shared by several rows, so its marks are rewritten before the layer is made;
        // otherwise a row would inherit those of the row before.
        if (c.asset == clip) {
            clip->SetTrimmerInPoint(c.in);
            clip->SetTrimmerOutPoint(c.out);
        }
        const project::AssetLayerPtr layer = CreateAssetLayer(c.asset, target, c.useTrimmer);
        EXPECT_EQ(layer->AssetID(), c.asset->ID()) << c.what;
        EXPECT_EQ(layer->AssetInstanceStart(), c.start) << c.what;
        EXPECT_EQ(layer->EndFrame(), c.end) << c.what;
        EXPECT_EQ(layer->StartFrame(), 0) << c.what;
    }
}

} // namespace
