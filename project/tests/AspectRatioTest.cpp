/*
 * Checks one lookup, the pixel aspect ratio of an asset, against a table of solids, images, media
 * and compositions, with 1.0 expected where no ratio can be found. The assets that need
 * preparation are set up first, since several rows depend on a file on disk, a faked media library
 * or an override.
 */
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaManager.h>
#include <project/SolidAsset.h>

#include "TestMedia.h"

#include <project/testing/AssetTestSupport.h>
#include <project/testing/FakeMedia.h>

#include <gtest/gtest.h>

#include <QImage>

using namespace oxel::project;
using namespace assettest;

TEST(AspectRatio, EveryKindAnswersWithTheRatioOfItsPixels) {
    mediatest::ScratchDir dir;
    const std::filesystem::path still = dir / "still.png";
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(still.string())));
    // The path need not exist: the row with gone.png uses this to get an image whose setting is
    // 4:3 but whose file is missing.
    const auto image = [&](PAR par, const std::filesystem::path& path) {
        const ImageAssetPtr asset = ImageAsset::Create(path.wstring());
        asset->SetPixelAspectRatio(par);
        return asset;
    };

    fakemedia::Library library;
    fakemedia::FileSpec anamorphic;
    anamorphic.videoSpec.pixelAspect = 16.0 / 11.0;
    library.SetFile(L"/media/wide.avi", anamorphic);
    fakemedia::FileSpec sound;
    sound.video = false;
    library.SetFile(L"/media/sound.wav", sound);
    MediaManager manager(library.Functions());
    const MediaAssetPtr overridden = manager.CreateMediaAsset(L"/media/wide.avi");
    {
        // The row without an override opens the same path and still expects 16/11, so the change
        // must stay with this one asset.
        MediaAsset::OverrideOptions options = overridden->Override();
        options.OverridePAR = true;
        options.PAR = PAR_NTSC;
        overridden->SetOverride(options);
    }

    const CompositionAssetPtr custom = CompositionAsset::Create(L"c", AudioVideoSettings::Preset_None, 1);
    custom->Settings().SetPixelAspectRatio(PAR_Custom);
    // The custom number lives in the composition's settings; solids and images set to PAR_Custom
    // are expected to answer 1.0 in the table.
    custom->Settings().SetCustomPixelAspectRatio(1.25);

    struct Case {
        const char* name;
        AssetPtr asset;
        double ratio;
    };
    // The values 42 and -1 lie outside the known ratios and must fall back to 1.0 rather than
    // index past a table.
    const std::vector<Case> cases = {
        {"solid 1", SolidAsset::Create(L"s", {}, 1, 1, PAR_NTSC), 10.0 / 11.0},
        {"solid 7", SolidAsset::Create(L"s", {}, 1, 1, PAR_Anamorphic2to1), 2.0},
        {"solid custom", SolidAsset::Create(L"s", {}, 1, 1, PAR_Custom), 1.0},
        {"solid out of table", SolidAsset::Create(L"s", {}, 1, 1, static_cast<PAR>(42)), 1.0},
        {"solid negative", SolidAsset::Create(L"s", {}, 1, 1, static_cast<PAR>(-1)), 1.0},
        {"image 5", image(PAR_Anamorphic4to3, still), 4.0 / 3.0},
        {"image custom", image(PAR_Custom, still), 1.0},
        {"image without its file", image(PAR_Anamorphic4to3, dir / "gone.png"), 1.0},
        {"media from the file", manager.CreateMediaAsset(L"/media/wide.avi"), 16.0 / 11.0},
        {"media overridden", overridden, 10.0 / 11.0},
        {"media offline", manager.CreateMediaAsset(L"/media/missing.avi"), 1.0},
        {"media sound only", manager.CreateMediaAsset(L"/media/sound.wav"), 1.0},
        {"composition custom", custom, 1.25},
        {"composition PAL", CompositionAsset::Create(L"c", AudioVideoSettings::Preset_PAL, 1), 12.0 / 11.0},
        {"nothing", nullptr, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AbstractAsset::AspectRatio(c.asset), c.ratio) << c.name;
}
