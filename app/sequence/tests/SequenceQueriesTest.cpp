// The timeline's questions about clips: orders, covered clips, edge limits of clips and
// transitions, paste conflicts, neighbours and partner tracks, dropped assets, and the small
// edits that set the in and out points and the selection.

#include "SequenceTestKit.h"

#include <sequence/SequenceTools.h>

#include <model/DataType.h>

#include <project/MediaVideoStream.h>

#include <QFile>

namespace seqtest {
namespace {

namespace tools = SequenceTools;
using tools::Clips;

class SequenceQueriesTest : public SequenceFixture {
protected:
    SequenceQueriesTest() { Start(); }
    std::string Names(const Clips& clips) const {
        std::string s;
        for (const auto& clip : clips)
            s += (s.empty() ? "" : ",") + NameOf(clip->ID());
        return s;
    }
    // Clips on a track of their own, outside the sequence: only their frames matter.
    project::SequenceObjectPtr Span(const std::string& name, int start, int end) {
        auto clip = Loose<project::VisualObject>(plane, name, end);
        scratch->Objects().Insert(clip, start);
        return clip;
    }
    project::VideoTrackPtr scratch = project::VideoTrack::Create(nullptr, L"Scratch");
};

TEST_F(SequenceQueriesTest, OrdersAndCoveredClips) {
    const auto A = Span("A", 0, 100);
    const auto B = Span("B", 10, 50);
    const auto C = Span("C", 100, 150);
    const auto D = Span("D", 120, 200);
    EXPECT_EQ(Names(tools::CoveredObjects({C, A, D, B})), "B");
    EXPECT_EQ(tools::EarliestStartFrame({}), 0);
    EXPECT_EQ(tools::LatestEndFrame({}), 0);
    EXPECT_EQ(tools::EarliestStartFrame({C, B}), 10);
    EXPECT_EQ(tools::LatestEndFrame({C, B, D}), 200);
    // Equal keys come out in the reverse of their input order.
    const auto E = Span("E", 100, 120);
    EXPECT_EQ(Names(tools::SortByStartFrame({C, A, E, B}, 0)), "A,B,E,C");
    EXPECT_EQ(Names(tools::SortByStartFrame({C, A, E, B}, 1)), "E,C,B,A");

    const auto x = Cut<project::VisualObject>(Video(1), plane, "X", 0, 10);
    EXPECT_EQ(Names(tools::SortByTrack(model, {x, v, a}, 0)), "A,V,X");
    EXPECT_EQ(Names(tools::SortByTrack(model, {v, x}, 1)), "X,V");
    model->Refresh();
    EXPECT_EQ(Names(tools::SortByStartThenTrack(model, {w, x, v}, 0, 0)), "V,X,W");
    EXPECT_EQ(Names(tools::SortByStartThenTrack(model, {w, x, v}, 1, 1)), "W,X,V");
}

TEST_F(SequenceQueriesTest, TransitionEdgesStayWithinFiveSecondsAndTheirClips) {
    // A three-second cross between V [0, 50) and W [50, 100) leaves 50 frames to grow.
    t->SetLength(75);
    t->SetRelativeStartFrame(-40);
    EXPECT_EQ(tools::TransitionResizeLimits(model, tools::LeftEdge, 10, t), tools::Limits(10, 39));
    EXPECT_EQ(tools::TransitionResizeLimits(model, tools::RightEdge, 85, t), tools::Limits(34, 15));
    // A fade-out of W and a fade-in of V, where V's fade-in takes 10 frames of its start.
    const auto fadeIn = Join(nullptr, v, "In", 10, 0);
    const auto fadeOut = project::Transition::Create(dissolve);
    fadeOut->SetLength(25);
    fadeOut->SetFromObject(v->ID());
    model->Refresh();
    EXPECT_EQ(tools::TransitionResizeLimits(model, tools::LeftEdge, 30, fadeOut), tools::Limits(20, 19));
    EXPECT_EQ(tools::TransitionResizeLimits(model, tools::RightEdge, 5, fadeIn), tools::Limits(4, 5));
}

TEST_F(SequenceQueriesTest, ClipEdgesStopAtTheirNeighboursAndTheirMedia) {
    // A 100-frame movie whose clip starts 40 frames into it, 100 frames after the clip before it.
    const auto longMovie = AddMovie("Long", 100);
    const auto m = Cut<project::VisualObject>(Video(1), longMovie, "M", 110, 150);
    m->SetAssetInstanceStart(40);
    const auto i = Cut<project::VisualObject>(Video(1), plane, "I", 250, 270);
    Cut<project::VisualObject>(Video(1), plane, "Before", 0, 10);
    model->Refresh();
    EXPECT_EQ(tools::ObjectResizeLimits(model, tools::LeftEdge, {m}), tools::Limits(40, 39));
    EXPECT_EQ(tools::ObjectResizeLimits(model, tools::RightEdge, {m}), tools::Limits(39, 20));
    EXPECT_EQ(tools::ObjectResizeLimits(model, tools::LeftEdge, {i}), tools::Limits(100, 19));
    EXPECT_EQ(tools::ObjectResizeLimits(model, tools::LeftEdge, {m, i}), tools::Limits(40, 19));
    // A clip beyond its media's end stops every edge.
    m->SetAssetInstanceStart(100);
    EXPECT_EQ(tools::ObjectResizeLimits(model, tools::LeftEdge, {i, m}), tools::Limits(0, 0));
    EXPECT_EQ(tools::ObjectResizeLimits(model, tools::LeftEdge, {}), tools::Limits(0, 0));
}

TEST_F(SequenceQueriesTest, TracksRowsAndTheLongestSequence) {
    EXPECT_EQ(tools::MaximumSequenceFrame(model), 270000);
    for (const auto& [size, height] : {std::pair{project::SequencePreviewSize_None, 24},
                                       std::pair{project::SequencePreviewSize_Medium, 48},
                                       std::pair{project::SequencePreviewSize_Large, 80}}) {
        sequence->SetSequenceTrackPreviewSize(size);
        EXPECT_EQ(tools::TrackRowHeight(model), height) << int(size);
    }
    EXPECT_EQ(tools::PartnerTrack(model, sequence->VideoTracks()[1]), sequence->AudioTracks()[1]);
    EXPECT_EQ(tools::PartnerTrack(model, sequence->AudioTracks()[0]), sequence->VideoTracks()[0]);
    sequence->AddVideoTrack(project::VideoTrack::Create(sequence, L"Video 3"));
    EXPECT_EQ(tools::PartnerTrack(model, sequence->VideoTracks()[2]), nullptr);
    const auto loose = Loose<project::VisualObject>(plane, "Loose");
    EXPECT_EQ(Names(tools::PrimaryObjects({a, v, w, loose})), "V,W");
    project::SequenceObjectPtr previous;
    project::SequenceObjectPtr next;
    EXPECT_TRUE(tools::FindTouchingNeighbours(model, w, previous, next));
    EXPECT_EQ(previous, v);
    EXPECT_EQ(next, nullptr);
    EXPECT_FALSE(tools::FindTouchingNeighbours(model, a, previous, next));
    EXPECT_FALSE(tools::FindTouchingNeighbours(model, loose, previous, next));
    EXPECT_TRUE(tools::FrameRatesEqual(25.0, 25.0));
    EXPECT_FALSE(tools::FrameRatesEqual(29.97, 30.0));
}

TEST_F(SequenceQueriesTest, APasteConflictsWhereItsClipsWouldLand) {
    // V and A recorded on tracks 0; pasted at frame 200 they land on empty frames.
    const Clips clips{v, a};
    const QList<int> indices{0, 0};
    EXPECT_FALSE(tools::HasPasteConflict(model, 200, nullptr, clips, indices));
    EXPECT_TRUE(tools::HasPasteConflict(model, 60, nullptr, clips, indices));
    // Aimed at the empty second video track, the visual clip fits, but the audio clip keeps its
    // recorded track unless an audio track is aimed at; beyond the last track nothing collides.
    EXPECT_TRUE(tools::HasPasteConflict(model, 20, nullptr, {v}, {0}));
    EXPECT_FALSE(tools::HasPasteConflict(model, 20, sequence->VideoTracks()[1], {v}, {0}));
    EXPECT_TRUE(tools::HasPasteConflict(model, 20, sequence->VideoTracks()[1], clips, indices));
    EXPECT_FALSE(tools::HasPasteConflict(model, 20, sequence->AudioTracks()[1], {a}, {0}));
    EXPECT_FALSE(tools::HasPasteConflict(model, 60, nullptr, {v}, {5}));
}

TEST_F(SequenceQueriesTest, DroppedMediaNamesItsAssetsOnce) {
    const std::string movieId = movie->ID().ToStdString();
    const std::string planeId = plane->ID().ToStdString();
    const struct {
        const char* what;
        std::string xml;
        int result;
        std::string assets;
    } cases[] = {
        {"a tree payload with a deleted asset and a repeat",
         "<MediaData><Asset ID=\"" + movieId + "\"/><Asset ID=\"" + KtID::Generate().ToStdString() +
             "\"/><Asset ID=\"" + movieId + "\"/></MediaData>",
         tools::DropSomeMissing, "Movie"},
        {"a trimmer payload", "<Asset ID=\"" + planeId + "\" In=\"3\"/>", tools::DropAllFound, "Plane"},
        {"assets inside a dragged folder",
         "<MediaData><BinFolder><Assets><Asset ID=\"" + planeId + "\"/></Assets></BinFolder><Asset ID=\"" +
             movieId + "\"/></MediaData>",
         tools::DropAllFound, "Plane,Movie"},
        {"an identifier that is no identifier", "<MediaData><Asset ID=\"nonsense\"/></MediaData>",
         tools::DropSomeMissing, ""},
        {"text that breaks after the first asset", "<MediaData><Asset ID=\"" + movieId + "\"/><Asset",
         tools::DropSomeMissing, "Movie"},
        {"one identifier in two spellings",
         "<MediaData><Asset ID=\"" + movieId + "\"/><Asset ID=\"" +
             QString::fromStdString(movieId).toUpper().toStdString() + "\"/></MediaData>",
         tools::DropAllFound, "Movie"},
        {"an element of another namespace",
         "<MediaData xmlns:x=\"urn:other\"><x:Asset ID=\"" + planeId + "\"/></MediaData>",
         tools::DropAllFound, ""},
    };
    for (const auto& c : cases) {
        QList<project::AssetPtr> assets;
        EXPECT_EQ(tools::ReadDroppedAssets(model, QByteArray::fromStdString(c.xml), assets), c.result)
            << c.what;
        std::string found;
        for (const auto& asset : assets)
            found += (found.empty() ? "" : ",") + NameOf(asset->ID());
        EXPECT_EQ(found, c.assets) << c.what;
    }
}

TEST_F(SequenceQueriesTest, ADropOffersTheClipsFormatOnlyForOneReadableMovieOnAnEmptySequence) {
    // The kit's movie is 16 x 16 at 25 fps with square pixels.
    const auto ntsc = AddMovie("Ntsc", 3, 30000, 1001);
    const auto empty = project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, 250);
    const auto format = [&](int size, double rate) {
        empty->Settings().SetWidth(size);
        empty->Settings().SetHeight(size);
        empty->Settings().SetFrameRate(rate);
    };
    const struct {
        const char* what;
        int size;
        double rate;
        QList<project::AssetPtr> assets;
        bool offered;
    } cases[] = {
        {"the sequence's own format", 16, 25.0, {movie}, false},
        {"another size", 32, 25.0, {movie}, true},
        {"29.97 against 30", 16, 30.0, {ntsc}, true},
        {"a rate off in the fourteenth digit", 16, 25.000000000000004, {movie}, false},
        {"two assets", 32, 25.0, {movie, movie}, false},
        {"no video", 32, 25.0, {tone}, false},
        {"a solid", 32, 25.0, {plane}, false},
    };
    for (const auto& c : cases) {
        format(c.size, c.rate);
        EXPECT_EQ(tools::ShouldMatchSequenceToClip(empty, c.assets), c.offered) << c.what;
    }
    // The kit's sequence already holds clips.
    sequence->Settings().SetWidth(32);
    EXPECT_FALSE(tools::ShouldMatchSequenceToClip(sequence, {movie}));
    // A file that went missing is not read for its format.
    format(32, 25.0);
    QFile::remove(QString::fromStdWString(ntsc->Filename()));
    ntsc->Sleep();
    ntsc->Wake();
    EXPECT_FALSE(tools::ShouldMatchSequenceToClip(empty, {ntsc}));
}

TEST_F(SequenceQueriesTest, MatchingTheSequenceToAClipPushesOnlyTheFieldsThatDiffer) {
    Start();
    const auto ntsc = AddMovie("Ntsc", 3, 30000, 1001);
    project::AudioVideoSettings& settings = sequence->Settings();
    settings.SetWidth(16);
    settings.SetHeight(32);
    spy.Take();
    // Images, sounds and solids never change the sequence.
    for (const QList<project::AssetPtr>& assets :
         {QList<project::AssetPtr>{}, QList<project::AssetPtr>{tone}, QList<project::AssetPtr>{plane}})
        tools::MatchSequenceToClip(model, assets);
    EXPECT_EQ(Stack().count(), 0);
    {
        common::ScopedTransaction transaction(QStringLiteral("Drop Asset"));
        tools::MatchSequenceToClip(model, {ntsc, movie});
    }
    // The first asset counts: its rate and its height differ, its width does not.
    EXPECT_EQ(spy.TakeChanges(), (std::vector<std::string>{"changed 1200 Sequence field 1204",
                                                           "changed 1200 Sequence field 1207"}));
    EXPECT_DOUBLE_EQ(settings.FrameRate(), ntsc->VideoStream()->FrameRate());
    EXPECT_NE(settings.FrameRate(), 25.0);
    EXPECT_EQ(settings.Height(), 16);
    EXPECT_EQ(History(), QStringList{"Drop Asset *"});
    Processor().Undo();
    EXPECT_DOUBLE_EQ(settings.FrameRate(), 25.0);
    EXPECT_EQ(settings.Height(), 32);
}

TEST_F(SequenceQueriesTest, ADroppedClipLastsItsMediaOrItsTrimmedFrames) {
    const auto fast = AddMovie("Fast", 60, 50);
    fast->SetTrimmerInPoint(10);
    fast->SetTrimmerOutPoint(59);
    const struct {
        const char* what;
        QList<project::AssetPtr> assets;
        bool trimmed;
        bool found;
        int length;
    } cases[] = {
        {"the whole media at half the rate", {fast}, false, true, 30},
        {"frames 10 to 59 at half the rate", {fast}, true, true, 25},
        {"the first media asset of the drop", {plane, movie, fast}, false, true, 3},
        {"a sound file", {tone}, false, false, -1},
        {"no media", {plane}, false, false, -1},
    };
    for (const auto& c : cases) {
        int length = -1;
        EXPECT_EQ(tools::DroppedClipLength(sequence, c.assets, c.trimmed, length), c.found) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
    }
    // Unset marks stand for the media's ends.
    fast->SetTrimmerInPoint(-1);
    fast->SetTrimmerOutPoint(-1);
    int length = 0;
    tools::DroppedClipLength(sequence, {fast}, true, length);
    EXPECT_EQ(length, 30);
}

TEST_F(SequenceQueriesTest, InAndOutPointsChangeOnlyWhenTheyDiffer) {
    sequence->SetInPoint(0);
    sequence->SetOutPoint(100);
    {
        common::ScopedTransaction transaction(QStringLiteral("Set In/Out Points To Contents"));
        tools::SetInOutToContents(model);
    }
    EXPECT_TRUE(History().isEmpty());
    sequence->SetOutPoint(3000);
    sequence->SetInPoint(20);
    spy.Take();
    {
        common::ScopedTransaction transaction(QStringLiteral("Set In/Out Points To Contents"));
        tools::SetInOutToContents(model);
    }
    EXPECT_EQ(spy.Take(), (std::vector<std::string>{"changed 1200 Sequence field 1201",
                                                    "changed 1200 Sequence field 1202"}));
    EXPECT_EQ(sequence->InPoint(), 0);
    EXPECT_EQ(sequence->OutPoint(), 100);
    Processor().Undo();
    EXPECT_EQ(sequence->OutPoint(), 3000);
}

TEST_F(SequenceQueriesTest, SelectionsByClipsAndByIdentifiers) {
    tools::SelectSequenceObjects(model, {w}, common::DataTypeVisualObject, w->ID());
    EXPECT_EQ(Names(tools::SelectedObjects(model)), "W");
    EXPECT_EQ(model->CurrentItem(), model->FindCachedObject(w->ID()));
    tools::SelectByIds(model, {a->ID()}, common::SelectionOptionPress);
    EXPECT_EQ(Names(tools::SelectedVisualObjects(model)), "V");
    EXPECT_EQ(Names(tools::SelectedAudioObjects(model)), "A");
    EXPECT_EQ(model->CurrentItem(), model->FindCachedObject(a->ID()));
    tools::SelectInstances(model, {model->FindCachedObject(b->ID()), model->FindCachedObject(t->ID())});
    EXPECT_EQ(model->Selection().selection.value(common::DataTypeTransition), QList<KtID>{t->ID()});
    EXPECT_EQ(ErrorOf<std::invalid_argument>(
                  [&] { tools::SelectInstances(model, {model->FindCachedObject(v->ID())}); }),
              "Unknown object type");
}

} // namespace
} // namespace seqtest
