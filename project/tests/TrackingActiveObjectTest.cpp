// Tracking runs started on real asset layers of a project: a numbered PNG sequence that the test
// writes, read through the media manager, a composition and an asset layer.

#include <project/testing/TrackingTestSupport.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SolidAsset.h>
#include <project/Tracker.h>
#include <project/TrackingActiveObject.h>

#include <ToolMedia.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

using namespace oxel::project;
using namespace tracking_test;
using TAO = TrackingActiveObject;

namespace {
constexpr int kWidth = 160, kHeight = 120, kFrames = 8;
constexpr double kRate = 30.0;

// Writes frames 0 to count - 1 with the two spots where PrimaryAt and SecondaryAt put them.
void WriteSequence(const QString& folder, int count) {
    for (int i = 0; i < count; ++i) {
        const auto pixels = SpotsFrame(kWidth, kHeight, {PrimaryAt(i), SecondaryAt(i)}, 4);
        const QImage image(pixels.data(), kWidth, kHeight, kWidth * 4, QImage::Format_RGBA8888);
        ASSERT_TRUE(image.save(
            QDir(folder).filePath(QStringLiteral("frame_%1.png").arg(i, 3, 10, QLatin1Char('0')))));
    }
}

struct Scene {
    ProjectPtr project = Project::Create(nullptr);
    CompositionAssetPtr composition = CompositionAsset::Create(L"comp", AudioVideoSettings::Preset_None, 100);
    AssetLayerPtr layer;
    TrackerPtr tracker;

    // A layer of the asset from composition frame 0 to the asset's end, with a two-point tracker on
    // the spots' positions in media frame 0.
    explicit Scene(const AssetPtr& asset, int length = kFrames) {
        composition->Settings().SetFrameRate(kRate);
        project->Assets().AddAsset(composition);
        project->Assets().AddAsset(asset);
        layer = AssetLayer::Create(asset);
        layer->SetStartFrame(0);
        layer->SetEndFrame(length);
        layer->SetParentComposition(composition);
        composition->AddLayer(layer);
        tracker = Tracker::Create(L"T", PrimaryAt(0), SecondaryAt(0), 24, 48);
        tracker->SetType(Tracker::DoublePoint);
        layer->AddTracker(tracker);
    }
};
// A folder of kFrames PNG frames and a project whose media manager opens it.
class TrackingActiveObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        WriteSequence(folder.path(), kFrames);
    }
    // A new media asset of the sequence each time.
    MediaAssetPtr Sequence() {
        return owner->Media().CreateImageSequence(folder.path().toStdWString(), kRate);
    }

    QTemporaryDir folder;
    ProjectPtr owner = Project::Create(nullptr);
};
} // namespace

TEST_F(TrackingActiveObjectTest, TracksAnImageSequenceLayerToItsEnd) {
    const MediaAssetPtr media = Sequence();
    ASSERT_TRUE(media->VideoStream());
    Scene scene(media);

    Recorder recorder;
    TAO tracking(recorder.Progress(), recorder.Finish());
    recorder.insideStart = true;
    EXPECT_EQ(tracking.Start(TAO::Forward, TAO::ToEnd, scene.project, scene.layer, 0, scene.tracker,
                             TrackingOptions()),
              TAO::Started);
    recorder.insideStart = false;
    ASSERT_TRUE(recorder.WaitForFinishes(1, std::chrono::milliseconds(10000)));

    const auto reports = recorder.Reports();
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(kFrames + 1));
    EXPECT_TRUE(reports[0].duringStart);
    for (int f = 0; f < kFrames; ++f) {
        EXPECT_EQ(reports[f].frame, f);
        EXPECT_NEAR(reports[f].primary.x, PrimaryAt(f).x, 0.1f) << f;
        EXPECT_NEAR(reports[f].primary.y, PrimaryAt(f).y, 0.1f) << f;
        EXPECT_NEAR(reports[f].secondary.x, SecondaryAt(f).x, 0.1f) << f;
        EXPECT_NEAR(reports[f].secondary.y, SecondaryAt(f).y, 0.1f) << f;
    }
    EXPECT_EQ(reports.back().reason, TAO::NoMoreFrames);

    // A layer longer than its media ends with Error on the first frame past the media.
    Scene longer(media, kFrames + 5);
    Recorder second;
    TAO again(second.Progress(), second.Finish());
    EXPECT_EQ(again.Start(TAO::Forward, TAO::ToEnd, longer.project, longer.layer, kFrames - 2, longer.tracker,
                          TrackingOptions()),
              TAO::Started);
    ASSERT_TRUE(second.WaitForFinishes(1));
    const auto tail = second.Reports();
    ASSERT_EQ(tail.size(), 3u);
    EXPECT_EQ(tail[1].frame, kFrames - 1);
    EXPECT_EQ(tail[2].reason, TAO::Error);
}

// A movie that Debian's ffmpeg writes: a sharp-edged square with two inner squares, moving 20 pixels
// right and 8 down each frame over a dark ground, tracked with a feature area of 100 pixels in a
// search area of 200, a size a person gives a feature in a large picture.
TEST_F(TrackingActiveObjectTest, TracksASquareInAMovieToItsEnd) {
    constexpr int width = 960, height = 540, frames = 20, stepX = 20, stepY = 8;
    const QString movie = QDir(folder.path()).filePath(QStringLiteral("square.mp4"));
    std::string errors;
    ASSERT_TRUE(mediatest::RunFfmpegTool(
        {"-f", "lavfi", "-i", "color=c=0x303040:size=960x540:rate=25", "-f", "lavfi", "-i",
         "color=c=white:size=120x120:rate=25", "-filter_complex",
         "[1]drawbox=x=30:y=30:w=40:h=40:color=red:t=fill,drawbox=x=70:y=70:w=30:h=30:color=black:t=fill[s];"
         "[0][s]overlay=x='100+20*round(t*25)':y='100+8*round(t*25)'",
         "-frames:v", std::to_string(frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", movie.toStdString()},
        &errors))
        << errors;
    // The square's middle in frame n, from the picture's centre with y up.
    const auto square = [&](int n) {
        return KtPoint2_32f(float(160 + stepX * n - width / 2), float(height / 2 - (160 + stepY * n)));
    };
    const MediaAssetPtr media = owner->Media().CreateMediaAsset(movie.toStdWString());
    ASSERT_TRUE(media && media->VideoStream());
    Scene scene(media, frames);
    scene.composition->Settings().SetFrameRate(25.0);
    scene.tracker = Tracker::Create(L"Square", square(0), square(0), 100, 200);
    scene.layer->AddTracker(scene.tracker);

    Recorder recorder;
    TAO tracking(recorder.Progress(), recorder.Finish());
    ASSERT_EQ(tracking.Start(TAO::Forward, TAO::ToEnd, scene.project, scene.layer, 0, scene.tracker,
                             TrackingOptions()),
              TAO::Started);
    ASSERT_TRUE(recorder.WaitForFinishes(1, std::chrono::milliseconds(20000)));
    const auto reports = recorder.Reports();
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(frames + 1));
    for (int f = 0; f < frames; ++f) {
        EXPECT_EQ(reports[f].frame, f);
        EXPECT_NEAR(reports[f].primary.x, square(f).x, 1.0f) << "frame " << f;
        EXPECT_NEAR(reports[f].primary.y, square(f).y, 1.0f) << "frame " << f;
    }
    EXPECT_EQ(reports.back().reason, TAO::NoMoreFrames);
}

TEST_F(TrackingActiveObjectTest, RefusesLayersWithNothingToTrack) {
    const MediaAssetPtr missing = owner->Media().CreateImageSequence(L"/nonexistent/frames", kRate);
    const SolidAssetPtr solid =
        SolidAsset::Create(L"solid", kcore::KtColorRGBA_32f{1, 0, 0, 1}, 64, 48, PAR_Square);

    const auto fresh = [&] {
        return owner->Media().CreateImageSequence(folder.path().toStdWString(), kRate);
    };

    struct Case {
        const char* what;
        std::function<AssetPtr()> asset;
        std::function<void(Scene&)> edit;
        TAO::StartResult expected;
    };
    const auto none = [](Scene&) {};
    // The layer finds its asset and composition through the project while nothing else keeps them.
    const Case cases[] = {
        {"a media layer", fresh, none, TAO::Started},
        {"a solid", [&] { return solid; }, none, TAO::NoVideo},
        {"media whose files are missing", [&] { return missing; }, none, TAO::NoVideo},
        {"no composition", fresh, [](Scene& s) { s.layer->ClearParentComposition(); }, TAO::NoVideo},
        {"composition gone from the project", fresh,
         [](Scene& s) {
             s.project->Assets().RemoveAsset(s.composition);
             s.composition.reset();
         },
         TAO::NoVideo},
        {"asset gone from the project", fresh, [](Scene& s) { s.project->Assets().RemoveAssetAt(1); },
         TAO::NoVideo},
        {"tracker read without its primary point", fresh,
         [](Scene& s) { s.tracker->SetPrimaryTrackingPoint(nullptr); }, TAO::NoVideo},
        {"no layer", fresh, [](Scene& s) { s.layer.reset(); }, TAO::NoVideo},
        {"no project", fresh, [](Scene& s) { s.project.reset(); }, TAO::NoVideo},
    };
    for (const Case& c : cases) {
        Scene scene(c.asset());
        c.edit(scene);
        Recorder recorder;
        TAO tracking(recorder.Progress(), recorder.Finish());
        EXPECT_EQ(tracking.Start(TAO::Forward, TAO::ToEnd, scene.project, scene.layer, 2, scene.tracker,
                                 TrackingOptions()),
                  c.expected)
            << c.what;
        tracking.Stop();
        EXPECT_EQ(recorder.Reports().empty(), c.expected != TAO::Started) << c.what;
    }
}
