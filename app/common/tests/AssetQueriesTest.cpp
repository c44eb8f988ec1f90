// The asset and timeline queries over small real projects: nesting of compositions (with a ring
// a damaged file may hold), pixel aspect ratios of every asset kind with real files, the frames a
// sequence or a composition fills, and the media file filter.

#include "TestMediaFiles.h"

#include <model/AssetQueries.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SolidAsset.h>
#include <project/VisualObject.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace oxel;
using namespace oxel::ui::common;

namespace {

// Builds a small project for each test and compares what the asset and timeline queries answer
// with values worked out by hand. AddComposition registers a composition in the project's asset
// list, Place nests an asset in it as a layer, and the tests then ask about containment, pixel
// aspect ratio or the frames in use. The ratio and range queries give a bool and write their
// results through references. Those outputs are seeded with -1 first, so a query that leaves them
// unwritten fails the comparison.
class AssetQueriesTest : public ::testing::Test {
protected:
    // Names need not be unique: the composition range test adds one called "Shot" per case to the
    // same project. Tests tell compositions apart by pointer or ID.
    project::CompositionAssetPtr AddComposition(const wchar_t* name, int frames = 100) {
        auto composition =
            project::CompositionAsset::Create(name, project::AudioVideoSettings::Preset_None, frames);
        project->Assets().AddAsset(composition);
        return composition;
    }
    // Places the asset as a layer of the composition, over frames [start, end).
    static project::AssetLayerPtr Place(const project::CompositionAssetPtr& into,
                                        const project::AssetPtr& asset, int start = 0, int end = 10) {
        // The parent and both frames are set before AddLayer, so the composition receives a
        // finished layer. The frames are passed on unchecked, which lets the range cases hand in
        // negative and reversed spans.
        const project::AssetLayerPtr layer = project::AssetLayer::Create(asset);
        layer->SetParentComposition(into);
        layer->SetStartFrame(start);
        layer->SetEndFrame(end);
        into->AddLayer(layer);
        return layer;
    }

    // Declared before the project and so destroyed after it: the fixture lets go of its project
    // while the files are still on disk.
    QTemporaryDir folder;
    project::ProjectPtr project = project::Project::Create(nullptr);
};

} // namespace

TEST_F(AssetQueriesTest, ACompositionContainsWhatItsLayersUseAllTheWayDown) {
    const auto a = AddComposition(L"A");
    const auto b = AddComposition(L"B");
    const auto c = AddComposition(L"C");
    const auto d = AddComposition(L"D");
    const auto plane = project::SolidAsset::Create(L"Plane", {1, 1, 1, 1}, 8, 8, project::PAR_Square);
    project->Assets().AddAsset(plane);
    Place(a, plane);
    Place(a, b);
    Place(b, c);
    Place(d, c);
    Place(d, b); // B reached twice below D
    // An ID that belongs to no asset of the project.
    const kcore::KtID nowhere = kcore::KtID::Generate();
    struct Case {
        kcore::KtID target, composition;
        bool contains;
    };
    // The target comes first, the composition searched comes second. C in A is true through A, B,
    // C, while A in C is false because the search goes downward. A composition contains itself,
    // and this holds even for an ID the project does not know. The plane gives false although A
    // has a layer of it, since it is not a composition.
    const Case cases[] = {
        {c->ID(), a->ID(), true},  {a->ID(), c->ID(), false},     {b->ID(), a->ID(), true},
        {a->ID(), a->ID(), true},  {nowhere, nowhere, true},      {nowhere, a->ID(), false},
        {a->ID(), nowhere, false}, {plane->ID(), a->ID(), false}, {a->ID(), plane->ID(), false},
        {a->ID(), d->ID(), false}, {c->ID(), d->ID(), true},
    };
    for (const Case& x : cases) {
        // The rows have no names, so the pointer difference gives the row's index in a failure
        // message.
        SCOPED_TRACE(::testing::Message() << &x - cases);
        EXPECT_EQ(ContainsComposition(*project, x.target, x.composition), x.contains);
    }
}

TEST_F(AssetQueriesTest, ARingOfCompositionsEndsAndCountsAsContaining) {
    const auto a = AddComposition(L"A");
    const auto b = AddComposition(L"B");
    const auto c = AddComposition(L"C");
    Place(a, b);
    Place(b, a); // only a hand-edited file holds this
    // C is in neither A nor B, yet the answer is true: coming back to A by way of B counts as
    // containing, whatever the target. The search must end here rather than go round for good.
    EXPECT_TRUE(ContainsComposition(*project, c->ID(), a->ID()));
    EXPECT_TRUE(ContainsComposition(*project, a->ID(), b->ID()));
}

TEST_F(AssetQueriesTest, PixelAspectRatiosOfEveryKindOfAsset) {
    // This Place yields a path inside the folder for a file name. It is not the fixture's Place,
    // which adds a layer.
    const QString clipPath = mediafiles::Place(folder.path(), "clip.avi");
    const QString soundPath = mediafiles::Place(folder.path(), "sound.wav");
    const QString stillPath = mediafiles::Place(folder.path(), "still.png");
    mediafiles::WriteClip(clipPath);
    mediafiles::WriteSound(soundPath);
    ASSERT_TRUE(mediafiles::WriteImage(stillPath, Qt::red));

    const auto ntscPlane = project::SolidAsset::Create(L"Plane", {1, 1, 1, 1}, 8, 8, project::PAR_NTSC);
    const auto wideShot = AddComposition(L"Wide");
    wideShot->Settings().SetPixelAspectRatio(project::PAR_PALWide);
    auto still = project::ImageAsset::Create(stillPath.toStdWString());
    still->SetPixelAspectRatio(project::PAR_PAL);
    // No file is written for this image. It gets a PAL ratio all the same, to show that an offline
    // image reports 1.0 as unknown and not the ratio set on it.
    auto lostStill = project::ImageAsset::Create(folder.filePath("lost.png").toStdWString());
    lostStill->SetPixelAspectRatio(project::PAR_PAL);
    const auto clip = project->Media().CreateMediaAsset(clipPath.toStdWString());
    const auto sound = project->Media().CreateMediaAsset(soundPath.toStdWString());
    const auto lostClip = project->Media().CreateMediaAsset(folder.filePath("lost.avi").toStdWString());
    // The table relies on these states. If the clip failed to load, its row would test an offline
    // file instead.
    ASSERT_EQ(clip->MediaFileStatus(), project::MediaAsset::Ok);
    ASSERT_EQ(sound->MediaFileStatus(), project::MediaAsset::Ok);
    ASSERT_EQ(lostClip->MediaFileStatus(), project::MediaAsset::Missing);

    struct Case {
        const char* name;
        project::AssetPtr asset;
        bool known;
        double ratio;
    };
    // A false result still comes with a ratio of 1.0, so a caller can use the number without
    // looking at the bool. The sound is a readable file but has no picture, so its ratio counts as
    // unknown, as does that of a null asset.
    const Case cases[] = {
        {"a plane", ntscPlane, true, 10.0 / 11.0},
        {"a composition", wideShot, true, 16.0 / 11.0},
        {"an image", still, true, 12.0 / 11.0},
        {"an offline image", lostStill, false, 1.0},
        {"a clip", clip, true, 1.0},
        {"a sound", sound, false, 1.0},
        {"an offline clip", lostClip, false, 1.0},
        {"nothing", nullptr, false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double ratio = -1;
        EXPECT_EQ(GetAssetPixelAspectRatio(c.asset, ratio), c.known);
        EXPECT_NEAR(ratio, c.ratio, 1e-12);
    }
}

TEST_F(AssetQueriesTest, TheSequenceRangeSpansTheClipsOfEveryTrack) {
    const auto sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 250);
    project->SetSequence(sequence);
    int start = -1, end = -1;
    // With no clips the result is false, but the range is still written as the whole sequence, 0
    // to 250.
    EXPECT_FALSE(GetSequenceContentRange(*sequence, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 250));

    const auto plane = project::SolidAsset::Create(L"Plane", {1, 1, 1, 1}, 8, 8, project::PAR_Square);
    // The end is a frame of the sequence, not a length: a clip inserted at 40 with end 60 fills 40
    // to 60.
    const auto addVideo = [&](int from, int to) {
        const auto clip = project::VisualObject::Create(plane, sequence);
        clip->SetEndFrame(to);
        sequence->VideoTracks()[0]->Objects().Insert(clip, from);
    };
    // The audio clip is made from the same plane, since only its frames matter here.
    const auto addAudio = [&](int from, int to) {
        const auto clip = project::AudioObject::Create(plane, sequence);
        clip->SetEndFrame(to);
        sequence->AudioTracks()[0]->Objects().Insert(clip, from);
    };
    addVideo(40, 60);
    addVideo(100, 120);
    EXPECT_TRUE(GetSequenceContentRange(*sequence, start, end));
    // The gap from 60 to 100 lies inside the range, which runs from the earliest start to the
    // latest end.
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(40, 120));
    addAudio(20, 30);
    EXPECT_TRUE(GetSequenceContentRange(*sequence, start, end));
    // The audio clip starts before the video and ends before it too, so the start drops to 20 and
    // the end stays at 120.
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(20, 120));
    // Clips beyond the end are held to the sequence's length.
    addAudio(240, 400);
    EXPECT_TRUE(GetSequenceContentRange(*sequence, start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(20, 250));
}

TEST_F(AssetQueriesTest, TheCompositionRangeSpansItsLayersAndIsNeverEmptyOrNegative) {
    const auto plane = project::SolidAsset::Create(L"Plane", {1, 1, 1, 1}, 8, 8, project::PAR_Square);
    struct Case {
        const char* name;
        int frames;
        std::vector<std::pair<int, int>> layers;
        bool filled;
        int start, end;
    };
    // A layer whose start equals its end is widened by one frame: 50 to 50 gives 50 to 51, but 99
    // to 99 in 100 frames has to grow backward, to 98 to 99. A reversed layer is put in order, 70
    // to 30 giving 30 to 70. A composition of one frame or none leaves no room to widen and gives
    // 0 to 0, still reported as filled.
    const Case cases[] = {
        {"no layers", 100, {}, false, 0, 100},
        {"spread layers", 100, {{10, 40}, {5, 20}}, true, 5, 40},
        {"beyond both ends", 100, {{-30, 20}, {50, 130}}, true, 0, 100},
        {"one frame in the middle", 100, {{50, 50}}, true, 50, 51},
        {"one frame at the end", 100, {{99, 99}}, true, 98, 99},
        {"a layer reversed", 100, {{70, 30}}, true, 30, 70},
        {"one frame long", 1, {{0, 0}}, true, 0, 0},
        {"no frames", 0, {{5, 5}}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh composition per case keeps the layers of earlier rows out of the range.
        const auto shot = AddComposition(L"Shot", c.frames);
        for (const auto& [from, to] : c.layers)
            Place(shot, plane, from, to);
        int start = -1, end = -1;
        EXPECT_EQ(GetCompositionContentRange(*shot, start, end), c.filled);
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.start, c.end));
    }
}

TEST(SupportedMediaFilesFilter, NamesEveryKindTheProgramReads) {
    // The whole text is compared, so adding, dropping or reordering an extension has to be
    // repeated here.
    EXPECT_EQ(
        GetSupportedMediaFilesFilter().toStdString(),
        "All Supported Media Files (*.avi *.jpg *.jpeg *.png *.gif *.bmp *.tif *.tiff *.mpg *.mpeg *.mpe "
        "*.m2t *.m2ts *.m2v *.m4a *.mts *.ts *.mp3 *.mp4 *.mov *.mxf *.wav *.wma *.wmv)");
}
