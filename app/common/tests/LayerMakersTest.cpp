// The program's new layers.

#include <common/LayerMakers.h>

#include <project/PropertyManager.h>

#include <boost/variant/get.hpp>

#include <gtest/gtest.h>

using namespace oxel::ui::common;
using namespace oxel;

namespace {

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
    EXPECT_NEAR(StaticFloat(camera, "zoom"), 1866.6f, 0.1f);
    EXPECT_NEAR(StaticFloat(camera, "focusDistance"), 1866.6f, 0.1f);
    EXPECT_NEAR(StaticFloat(camera, "aperture"), 17.72f, 1e-4f);
    EXPECT_NEAR(StaticFloat(camera, "blurDoF"), 100.0f, 1e-4f);
    EXPECT_EQ(camera->EndFrame(), 120);
    EXPECT_EQ(camera->StartFrame(), 0);
}

TEST(LayerMakers, TextPointLightAndGradeLayers) {
    const project::TextLayerPtr text = CreateTextLayer("Title", project::TextLayer::Center, 320, 240);
    EXPECT_EQ(text->Name(), L"Title");
    ASSERT_TRUE(text->Text().First);
    EXPECT_EQ(text->Text().First->Justification, project::TextLayer::Center);
    EXPECT_EQ(text->Text().Last.lock(), text->Text().First);
    EXPECT_EQ(CreatePointLayer("P")->Name(), L"P");
    EXPECT_EQ(CreateLightLayer("L", project::LightLayer::Spot)->LightSourceType(), project::LightLayer::Spot);
    EXPECT_EQ(CreateGradeLayer("G", 64, 48)->Name(), L"G");
}

} // namespace
