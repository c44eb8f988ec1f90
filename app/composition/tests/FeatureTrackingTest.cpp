// Feature tracking over the shot's asset layer: passes of the real worker over the layer's footage
// (refused, one frame with its undo step, stopped by a click), and applying tracked key frames to
// the layer itself or to another layer with the exact values they give.

#include "CompositionTestKit.h"

#include <composition/FeatureTrackingManager.h>
#include <composition/TrackingDataApplication.h>

#include <common/document/OxelDocument.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/ValueMetaTypes.h>

#include <project/PropertyKeys.h>
#include <project/TrackingPoint.h>

#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <boost/variant/get.hpp>

#include <cmath>

namespace comptest {
namespace {

using namespace composition;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using project::TrackingActiveObject;

// The tests drive the manager without any panel. Passes run asynchronously: BeginTracking only
// starts one, and its reports and its end arrive through the event loop, so a test has to wait for
// the end signal before it reads results. Applying, by contrast, is done when Apply returns, and
// its tests write the tracked key frames by hand to get exact numbers.
class FeatureTrackingTest : public testing::Test {
protected:
    FeatureTrackingTest() {
        // The footage's three frames.
        f.asset->SetEndFrame(3);
        f.Start();
    }

    project::TrackingPointPtr Primary() const { return f.tracker->PrimaryTrackingPoint(); }
    project::TrackingPointPtr Secondary() const { return f.tracker->SecondaryTrackingPoint(); }
    const project::KeyFrameList& Feature(const project::TrackingPointPtr& point) {
        return point->Animation().KeyFrames(project::keys::kFeaturePosition);
    }
    // Replaces a point's tracked key frames by (time, x, y) triples.
    void Track(const project::TrackingPointPtr& point,
               std::initializer_list<std::tuple<int, float, float>> frames) {
        // Clearing first lets a test call this again for the same point. The key frames go
        // straight into the animation, past the undo stack, so a later count of 1 belongs to the
        // apply alone.
        point->Animation().ClearKeyFrames(project::keys::kFeaturePosition);
        for (const auto& [time, x, y] : frames)
            point->Animation().AddKeyFrame(project::keys::kFeaturePosition,
                                           project::KeyFrame(time, KtPoint2_32f(x, y)));
    }
    // "time:x,y,z" of every key frame of a 3D point property of a layer.
    QStringList Points(const project::LayerPtr& layer, const char* key) {
        QStringList lines;
        const project::KeyFrameList& list = layer->Animation().KeyFrames(key);
        for (int t : list.Locations()) {
            const KtPoint3_32f p = boost::get<KtPoint3_32f>(list.At(t).Value());
            // The default number format drops trailing zeros, so a point (11, 19, 9) at time 0
            // reads "0:11,19,9".
            lines << QStringLiteral("%1:%2,%3,%4").arg(t).arg(p.x).arg(p.y).arg(p.z);
        }
        return lines;
    }
    QStringList Values(const project::LayerPtr& layer, const char* key) {
        QStringList lines;
        const project::KeyFrameList& list = layer->Animation().KeyFrames(key);
        for (int t : list.Locations()) {
            // The value is copied into a local because the pointer form of boost::get points into
            // it. That form gives null for another type, which sends plain floats to the other
            // branch; those are printed with three decimals, as in "80:90.000".
            const project::PropertyValue v = list.At(t).Value();
            if (const auto* scale = boost::get<project::Scale3D>(&v))
                lines << QStringLiteral("%1:%2,%3,%4").arg(t).arg(scale->X).arg(scale->Y).arg(scale->Z);
            else
                lines << QStringLiteral("%1:%2").arg(t).arg(double(boost::get<float>(v)), 0, 'f', 3);
        }
        return lines;
    }
    void Apply() { manager.ApplyTrackingData(f.model, f.tracker); }

    // The fixture is declared before the manager and so outlives it. A manager destroyed during a
    // pass still commits to the undo stack and resets the document's tracking state, so both must
    // exist at that moment.
    ShotFixture f;
    FeatureTrackingManager manager;
};

// Compares the manager's own meta-methods by index, so their order counts as well as their text:
// moc lists signals before slots, and methodOffset skips the inherited ones. Adding, reordering or
// renaming one, or spelling a parameter type differently in the header, fails here.
TEST_F(FeatureTrackingTest, ItsSignalsAndSlotsAreTheOnesThePanelConnects) {
    const QMetaObject* meta = manager.metaObject();
    const int offset = meta->methodOffset();
    const char* const signatures[] = {
        "SignalTrackingProgressCallback(int,QPointF,QPointF)",
        "SignalTrackingFinishedCallback(int)",
        "SignalTrackingStarted(project::TrackingActiveObject::Direction,project::TrackingActiveObject::"
        "Duration)",
        "SignalTrackingEnded(project::TrackingActiveObject::FinishReason)",
        "SlotTrackingProgressCallback(int,QPointF,QPointF)",
        "SlotTrackingFinishedCallback(int)",
    };
    ASSERT_EQ(meta->methodCount() - offset, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(meta->method(offset + i).methodSignature(), QByteArray(signatures[i])) << i;
    EXPECT_EQ(meta->method(offset).parameterNames(),
              (QList<QByteArray>{"frame", "primaryPoint", "secondaryPoint"}));
    // qt_metacast compares the full class name as a string and returns the object itself on a
    // match, null otherwise.
    EXPECT_EQ(manager.qt_metacast("oxel::ui::composition::FeatureTrackingManager"), &manager);
}

TEST_F(FeatureTrackingTest, ARefusedStartLeavesNothingRunning) {
    QSignalSpy started(&manager, &FeatureTrackingManager::SignalTrackingStarted);
    // The end frame is 3, so the playhead stands at 13, past the end of the clip, and the pass has
    // no frame to start on.
    f.shot->SetCurrentTimeIndicator(f.asset->EndFrame() + 10);
    const auto result = manager.BeginTracking(f.model, f.tracker, {}, TrackingActiveObject::Forward,
                                              TrackingActiveObject::OneFrame);
    EXPECT_EQ(result, TrackingActiveObject::InvalidStartFrame);
    EXPECT_FALSE(manager.IsTracking());
    EXPECT_FALSE(f.document->IsTracking());
    EXPECT_EQ(started.count(), 0);
    // No filter of the manager is left on the application: a click reaches its button.
    QPushButton button;
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(FeatureTrackingTest, APassWritesLiveAndEndsAsOneUndoStepThatRestoresWhatItReplaced) {
    f.shot->SetCurrentTimeIndicator(0);
    // A key frame where the pass starts: the pass replaces it.
    const project::KeyFrame old(0, KtPoint2_32f(1.0f, 2.0f));
    // Added without an undo step, so the stack holds only the pass's own step later on.
    f.AddKeyFrame(common::DataTypeTrackingPoint, Hold(Primary()), project::keys::kFeaturePosition, old);
    QSignalSpy started(&manager, &FeatureTrackingManager::SignalTrackingStarted);
    QSignalSpy ended(&manager, &FeatureTrackingManager::SignalTrackingEnded);
    const auto result = manager.BeginTracking(f.model, f.tracker, {}, TrackingActiveObject::Forward,
                                              TrackingActiveObject::OneFrame);
    ASSERT_EQ(result, TrackingActiveObject::Started);
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(manager.IsTracking());
    EXPECT_TRUE(f.document->IsTracking());
    // The wait runs the event loop, which is what delivers the worker's reports and its end; until
    // then the manager goes on counting as tracking.
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_FALSE(manager.IsTracking());
    EXPECT_FALSE(f.document->IsTracking());
    // The playhead followed the reports: the start frame, then the next one.
    EXPECT_EQ(f.shot->CurrentTimeIndicator(), 1);
    // A copy of the times, so it can still be compared after undo and redo have changed the list.
    const std::vector<int> tracked = Feature(Primary()).Locations();
    EXPECT_EQ(tracked.size(), 2u);
    // Old and new key frame share time 0, so only the ID tells whether the pass replaced the old
    // one. Undo must bring back that very key frame, not an equal one.
    EXPECT_NE(Feature(Primary()).At(0).ID(), old.ID());
    // The secondary point is hidden: it gets nothing.
    EXPECT_EQ(Feature(Secondary()).Count(), 0u);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Insert Tracking Point KeyFrames");
    Stack().undo();
    ASSERT_EQ(Feature(Primary()).Count(), 1u);
    EXPECT_EQ(Feature(Primary()).At(0).ID(), old.ID());
    Stack().redo();
    EXPECT_EQ(Feature(Primary()).Locations(), tracked);
}

// A clip long enough that a pass over it is still running when the test clicks.
QString LongFootage() {
    // Both statics live until the program ends: the clip is written once, by the first caller, and
    // its folder is removed only after the last test. The lambda can use the folder without
    // capturing it because it is static.
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("long.avi"));
        mediatest::MovieFixture movie;
        movie.container = "avi";
        mediatest::VideoFixture video;
        video.width = 320;
        video.height = 180;
        video.frames = 250;
        movie.video = video;
        mediatest::WriteMovie(file.toStdString(), movie);
        return file;
    }();
    return path;
}

// A layer over the long clip with a tracker of its own, added to the shot.
project::TrackerPtr LongTrackedLayer(ShotFixture& f) {
    // The asset has to be in the project's collection, since a layer looks its footage up there
    // and gets null when it is missing. The playhead is put on frame 0 at the end, so a forward
    // pass has the whole clip of 250 frames ahead of it.
    const project::AssetPtr footage = f.project->Media().CreateMediaAsset(LongFootage().toStdWString());
    f.project->Assets().AddAsset(footage);
    const project::AssetLayerPtr layer = project::AssetLayer::Create(footage);
    layer->SetEndFrame(250);
    const project::TrackerPtr tracker =
        project::Tracker::Create(L"Long", {10.0f, 10.0f}, {20.0f, 20.0f}, 8.0f, 16.0f);
    layer->AddTracker(tracker);
    f.AddLayer(layer);
    f.shot->SetCurrentTimeIndicator(0);
    return tracker;
}

// Shows how the manager tells mouse events apart during a pass: a move leaves it running, while a
// press and release are kept from the button and end it. The long clip makes sure that the click,
// and not the end of the footage, is the reason.
TEST_F(FeatureTrackingTest, AClickDuringAPassStopsItAndDoesNothingElse) {
    const project::TrackerPtr tracker = LongTrackedLayer(f);
    QPushButton button;
    button.show();
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QSignalSpy ended(&manager, &FeatureTrackingManager::SignalTrackingEnded);
    ASSERT_EQ(manager.BeginTracking(f.model, tracker, {}, TrackingActiveObject::Forward,
                                    TrackingActiveObject::ToEnd),
              TrackingActiveObject::Started);
    // Moves go through while the pass runs; the click stops it and goes no further.
    QTest::mouseMove(&button, QPoint(3, 3));
    EXPECT_TRUE(manager.IsTracking());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
    // The end may already have arrived while the click was processed, and wait only answers to a
    // new signal, so the count is looked at first.
    ASSERT_TRUE(ended.count() == 1 || ended.wait(5000));
    // The first argument of the first recorded signal is the finish reason.
    EXPECT_EQ(ended.front().front().value<TrackingActiveObject::FinishReason>(),
              TrackingActiveObject::Aborted);
    EXPECT_FALSE(f.document->IsTracking());
    // Once it has ended, clicks do what they do.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

// The clip has only three frames, so the worker may be done before the click comes. The manager
// has not yet been told, as nothing runs the event loop in between, and it therefore still
// swallows the click.
TEST_F(FeatureTrackingTest, AClickDuringAShortPassIsSwallowedWhateverEndedIt) {
    f.shot->SetCurrentTimeIndicator(0);
    QPushButton button;
    button.show();
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QSignalSpy ended(&manager, &FeatureTrackingManager::SignalTrackingEnded);
    ASSERT_EQ(manager.BeginTracking(f.model, f.tracker, {}, TrackingActiveObject::Forward,
                                    TrackingActiveObject::ToEnd),
              TrackingActiveObject::Started);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
    ASSERT_TRUE(ended.count() == 1 || ended.wait(5000));
    const auto reason = ended.front().front().value<TrackingActiveObject::FinishReason>();
    // A worker that reached the clip's end first ends with that; otherwise the click stopped it.
    EXPECT_TRUE(reason == TrackingActiveObject::Aborted || reason == TrackingActiveObject::NoMoreFrames);
    EXPECT_FALSE(f.document->IsTracking());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

// The parent ID is swapped after the start was accepted, so the failure is met while reports are
// handled. The end signal must still come and the tracking state must be cleared, but with no
// layer to write to there is neither a key frame nor an undo step.
TEST_F(FeatureTrackingTest, APassWhoseLayerWentAwayEndsQuietly) {
    f.shot->SetCurrentTimeIndicator(0);
    QSignalSpy ended(&manager, &FeatureTrackingManager::SignalTrackingEnded);
    ASSERT_EQ(manager.BeginTracking(f.model, f.tracker, {}, TrackingActiveObject::Forward,
                                    TrackingActiveObject::OneFrame),
              TrackingActiveObject::Started);
    // Before the first report is delivered, the tracker no longer names a layer of the shot.
    f.tracker->SetParentLayerID(KtID::Generate());
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_FALSE(manager.IsTracking());
    EXPECT_FALSE(f.document->IsTracking());
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_EQ(Feature(Primary()).Count(), 0u);
}

TEST_F(FeatureTrackingTest, DestroyingTheManagerDuringAPassCommitsWhatWasDelivered) {
    const project::TrackerPtr tracker = LongTrackedLayer(f);
    // A manager of its own on the heap, so the test can destroy it in the middle of a pass; the
    // fixture's manager stays idle.
    auto* early = new FeatureTrackingManager;
    ASSERT_EQ(early->BeginTracking(f.model, tracker, {}, TrackingActiveObject::Forward,
                                   TrackingActiveObject::ToEnd),
              TrackingActiveObject::Started);
    // The start frame's report, made inside the start, is delivered; the pass runs on.
    QCoreApplication::processEvents();
    ASSERT_TRUE(early->IsTracking());
    // A reference to the live list, so the later counts show what destruction, undo and redo did
    // to it.
    const project::KeyFrameList& tracked =
        tracker->PrimaryTrackingPoint()->Animation().KeyFrames(project::keys::kFeaturePosition);
    // How many reports have been delivered by now depends on the worker's speed, so the test keeps
    // the number instead of expecting a fixed one. Equal counts after the deletion mean that
    // nothing more was written on the way out.
    const std::uint32_t written = tracked.Count();
    ASSERT_GT(written, 0u);
    delete early;
    EXPECT_FALSE(f.document->IsTracking());
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Insert Tracking Point KeyFrames");
    EXPECT_EQ(tracked.Count(), written);
    Stack().undo();
    EXPECT_EQ(tracked.Count(), 0u);
    Stack().redo();
    EXPECT_EQ(tracked.Count(), written);
    // No filter of the dead manager is left on the application.
    QPushButton button;
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

// The anchor point takes the tracked position plus the feature offset: 10 + 1 = 11 and 20 - 1 = 19
// at time 0, 12 + 1 = 13 and 25 - 1 = 24 at time 40. Tracking gives no depth, so z stays what the
// layer had, 9, also at time 0, before its only key frame. The key frame at 40 is replaced, and
// undo brings it back.
TEST_F(FeatureTrackingTest, StabilizingHoldsTheFeatureWithTheAnchorPoint) {
    f.tracker->SetPurpose(project::Tracker::Stabilize);
    f.tracker->SetTransformationOptions(project::Tracker::TransformPositionX |
                                        project::Tracker::TransformPositionY);
    Primary()->Animation().SetStaticValue(project::keys::kFeatureOffset, KtPoint2_32f(1.0f, -1.0f));
    Track(Primary(), {{0, 10.0f, 20.0f}, {40, 12.0f, 25.0f}});
    f.AddKeyFrame(f.asset, project::keys::kAnchorPoint,
                  project::KeyFrame(40, KtPoint3_32f(7.0f, 8.0f, 9.0f)));
    Apply();
    EXPECT_EQ(Points(f.asset, project::keys::kAnchorPoint), (QStringList{"0:11,19,9", "40:13,24,9"}));
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), "Apply Tracking Data");
    Stack().undo();
    EXPECT_EQ(Points(f.asset, project::keys::kAnchorPoint), (QStringList{"40:7,8,9"}));
}

TEST_F(FeatureTrackingTest, TwoPointsGiveRotationAndScaleFromTheirFirstCommonFrame) {
    // The secondary point is hidden by default, and rotation and scale need both points.
    Secondary()->SetVisible(true);
    f.tracker->SetTransformationOptions(project::Tracker::TransformRotationZ |
                                        project::Tracker::TransformScaleXY);
    // The secondary point starts later: nothing is written before it.
    Track(Primary(), {{0, 0.0f, 0.0f}, {40, 0.0f, 0.0f}, {80, 0.0f, 0.0f}, {120, 0.0f, 0.0f}});
    // With the primary point at the origin, these are the vectors between the points. Time 40 is
    // the reference: angle 0, length 10. At 80 the angle is 90 and the length 20, so stabilizing
    // scales by 10 / 20, to 50. At 120 the small negative y puts the angle just past the half
    // turn: it is written as -179.994 and not carried on from 90 to 180.006. Z scale is left at
    // 100.
    Track(Secondary(), {{40, 10.0f, 0.0f}, {80, 0.0f, 20.0f}, {120, -10.0f, -0.001f}});
    f.tracker->SetPurpose(project::Tracker::Stabilize);
    Apply();
    EXPECT_EQ(Values(f.asset, project::keys::kRotationZ),
              (QStringList{"40:0.000", "80:90.000", "120:-179.994"}));
    EXPECT_EQ(Values(f.asset, project::keys::kScale),
              (QStringList{"40:100,100,100", "80:50,50,100", "120:100,100,100"}));
    // Takes the first result off the tracked layer again, so the last check can show that
    // transforming writes no rotation there.
    Stack().undo();

    // Transforming turns the other way and scales with the distance, on the destination layer.
    f.tracker->SetPurpose(project::Tracker::Transform);
    f.tracker->SetDestinationLayerID(f.grade->ID());
    Apply();
    EXPECT_EQ(Values(f.grade, project::keys::kRotationZ),
              (QStringList{"40:0.000", "80:-90.000", "120:179.994"}));
    EXPECT_EQ(Values(f.grade, project::keys::kScale),
              (QStringList{"40:100,100,100", "80:200,200,100", "120:100,100,100"}));
    EXPECT_TRUE(f.asset->Animation().KeyFrames(project::keys::kRotationZ).Locations().empty());
}

TEST_F(FeatureTrackingTest, TransformingMovesTheDestinationThroughTheTrackedLayersWorld) {
    f.tracker->SetPurpose(project::Tracker::Transform);
    f.tracker->SetDestinationLayerID(f.grade->ID());
    f.tracker->SetTransformationOptions(project::Tracker::TransformPositionX);
    Track(Primary(), {{0, 10.0f, 20.0f}});
    // Read before applying, while the destination has only its static position. X alone is
    // switched on, so the tracked y of 20 is ignored and the destination's own y goes into the
    // conversion instead.
    const KtPoint3_32f current =
        boost::get<KtPoint3_32f>(f.grade->Animation().StaticValue(project::keys::kPosition));
    const KtPoint3_32f expected =
        LayerPointToWorld(f.model, f.asset, 0, KtPoint3_32f(10.0f, current.y, 0.0f));
    Apply();
    const QStringList written = Points(f.grade, project::keys::kPosition);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.front(), QStringLiteral("0:%1,%2,%3").arg(expected.x).arg(expected.y).arg(expected.z));
    // The footage's centre is the point (0, 0) of the tracked layer's picture.
    const KtPoint3_32f centre = LayerPointToWorld(f.model, f.asset, 0, KtPoint3_32f(0, 0, 0));
    const KtPoint3_32f corner = LayerPointToWorld(f.model, f.asset, 0, KtPoint3_32f(-160, -90, 0));
    // The picture is 320 by 180, so its corner lies half of that, 160 and 90, from the centre. The
    // same distances in the world show that the layer is converted without scaling; the tolerance
    // covers float rounding.
    EXPECT_NEAR(centre.x - corner.x, 160.0f, 1e-3);
    EXPECT_NEAR(centre.y - corner.y, 90.0f, 1e-3);
}

// Three separate reasons for doing nothing. Before the next one is tried the former is lifted, so
// that just one is in force: stabilizing needs no destination, and the key frames are put back
// before the footage goes.
TEST_F(FeatureTrackingTest, NothingToApplyLeavesNoStep) {
    Track(Primary(), {{0, 10.0f, 20.0f}});
    f.tracker->SetTransformationOptions(project::Tracker::TransformPositionX);
    // Transform without a destination.
    f.tracker->SetPurpose(project::Tracker::Transform);
    f.tracker->ClearDestinationLayerID();
    Apply();
    // No tracked frames.
    f.tracker->SetPurpose(project::Tracker::Stabilize);
    Primary()->Animation().ClearKeyFrames(project::keys::kFeaturePosition);
    Apply();
    // The tracked layer's footage has left the project.
    Track(Primary(), {{0, 10.0f, 20.0f}});
    f.project->Assets().RemoveAsset(f.footage);
    // The fixture holds a reference of its own, which is given up too. The check that follows
    // makes sure the lookup really fails; otherwise the last apply would find footage and write a
    // step.
    f.footage.reset();
    ASSERT_EQ(f.asset->Asset(f.project->Assets()), nullptr);
    Apply();
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_TRUE(f.asset->Animation().KeyFrames(project::keys::kAnchorPoint).Locations().empty());
}

TEST_F(FeatureTrackingTest, WithoutACameraTheScreenPointIsTheWorldPoint) {
    // Without a camera there is no projection to compute, so the point must come back unchanged
    // and is compared exactly, without a tolerance.
    f.shot->RemoveLayer(f.camera);
    const KtPoint3_32f p(12.5f, -3.0f, 7.0f);
    const KtPoint3_32f s = WorldPointToCompositionScreen(f.model, 0.4f, p);
    EXPECT_EQ(s.x, p.x);
    EXPECT_EQ(s.y, p.y);
    EXPECT_EQ(s.z, p.z);
    // 99 is no possible result for these lists, so reading 2 afterwards proves that the call wrote
    // the index.
    unsigned index = 99;
    Track(Primary(), {{0, 0, 0}, {40, 0, 0}, {80, 0, 0}});
    Track(Secondary(), {{80, 0, 0}});
    ASSERT_TRUE(FirstCommonKeyFrameIndex(Feature(Primary()), Feature(Secondary()), index));
    // The first shared time is 80. The index counts in the first list, where 80 is the third
    // entry; in the second list it would be 0. With an empty second list there is no shared time,
    // and the function returns false.
    EXPECT_EQ(index, 2u);
    Secondary()->Animation().ClearKeyFrames(project::keys::kFeaturePosition);
    EXPECT_FALSE(FirstCommonKeyFrameIndex(Feature(Primary()), Feature(Secondary()), index));
}

} // namespace
} // namespace comptest
