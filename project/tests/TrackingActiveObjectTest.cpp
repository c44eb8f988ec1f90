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
