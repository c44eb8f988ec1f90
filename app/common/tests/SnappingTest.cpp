// The snap search over a real editor sequence and a real composite shot (distances, the tie rule,
// the edge searches and what they append), and the snapping overlay on a real window (lines,
// indicator pictures, the two halves, clicks passing through).

#include "WidgetTestSupport.h"

#include <common/timeline/Snapping.h>
#include <common/timeline/SnappingOverlayWidget.h>

#include <project/CompositionAsset.h>
#include <project/PointLayer.h>
#include <project/testing/SequenceTestSupport.h>

#include <QPushButton>
#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace oxel::ui::common;
namespace project = oxel::project;
using kittest::PixelIs;

namespace {

// 40 scene units per pixel: ten pixels are 400 units, ten frames.
constexpr double kTenFrames = 40.0;

// The distance is 10 pixels times the scale, divided by 40 units a frame, rounded and kept within
// 1 to 500: a scale of 6 gives 60 units, 1.5 frames, so 2, and 2004 gives 501, so 500. Infinity
// and NaN need the bounds before the conversion, as an out-of-range double has no defined int
// value.
TEST(SnapDistance, TenPixelsAtTheZoomBoundedToOneToFiveHundredFrames) {
    const struct {
        double unitsPerPixel;
        int frames;
    } cases[] = {
        {1.0, 1}, // 10 units are a quarter frame: 0, bounded up
        {2.0, 1}, // half a frame rounds up
        {6.0, 2},
        {10.0, 3},
        {40.0, 10},
        {0.0, 1},
        {-80.0, 1},
        {2000.0, 500},
        {2004.0, 500},
        {1e12, 500},
        {std::numeric_limits<double>::infinity(), 500},
        {std::numeric_limits<double>::quiet_NaN(), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnapDistance(c.unitsPerPixel), c.frames) << c.unitsPerPixel;

    // Strictly nearer than half the window.
    EXPECT_TRUE(IsWithinSnapDistance(40, 50, 60, 41));
    // The window 40 to 60 has its middle at 50 and a half width of 10. Frame 41 is 9 away and
    // counts, while 40 and 60 are exactly 10 away and do not.
    EXPECT_FALSE(IsWithinSnapDistance(40, 50, 60, 40));
    EXPECT_FALSE(IsWithinSnapDistance(40, 50, 60, 60));
    // With a half width of 1, the middle frame itself is the one match left, which is what the
    // smallest snap distance amounts to.
    EXPECT_TRUE(IsWithinSnapDistance(49, 50, 51, 50));
    EXPECT_FALSE(IsWithinSnapDistance(49, 50, 51, 51));
    // This window is 4294967295 frames wide, more than an int holds, so the arithmetic must be
    // done in a wider type. The frame is 2147483647 from the middle, half the width in whole
    // frames, and so not nearer.
    EXPECT_FALSE(IsWithinSnapDistance(std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max(),
                                      std::numeric_limits<int>::max()));
}

// A 100-frame sequence with clip A [20, 30) on the video track and clip B [60, 75) on the audio
// track.
class SequenceSnap : public sequencetest::SequenceFixture {
protected:
    SequenceSnap() {
        a = AddVideo(Video(), 20, 30);
        b = AddAudio(Audio(), 60, 75);
    }
    std::string Names(const QList<project::SequenceObjectPtr>& objects) const {
        std::string names;
        // The letters follow the order of the list, so a comparison with the text checks the order
        // as well as the members.
        for (const project::SequenceObjectPtr& object : objects)
            names += object == a ? "A" : object == b ? "B" : object == c ? "C" : object == d ? "D" : "?";
        return names;
    }
    // The last two stay null until a test adds clips for them.
    project::SequenceObjectPtr a, b, c, d;
};

TEST_F(SequenceSnap, FindsTheNearestPointAndUnitesTheKindsAtItsDistance) {
    const struct {
        const char* name;
        // The position is what is being snapped; the other three place the movable points. Frame 0
        // is exactly 10 away from position 10 and is refused, while from position 9 it is taken.
        int in, out, current, position;
        // Sets the reach: 40 gives 10 frames, 1.0 gives a single frame and so an exact match, and
        // 1e9 is bounded to 500, more than the whole sequence.
        double unitsPerPixel;
        // Kinds at the same smallest distance are joined, while a single frame is reported. With
        // the in point at 53 and the playhead at 47, both 3 from position 50, the flags hold both
        // kinds and the frame is the playhead's 47.
        SnapFlags flags;
        int frame;
        // The list can hold a clip that is not the target. At position 57 the playhead at 58 wins
        // over clip B's start at 60, yet B stays listed, so it is the flags that say whether an
        // object was hit.
        const char* objects;
    } cases[] = {
        {"frame 0", 40, 90, 55, 4, kTenFrames, SnapTimelineStart, 0, ""},
        {"the frame count", 40, 90, 55, 97, kTenFrames, SnapTimelineEnd, 100, ""},
        {"exactly the distance away", 40, 90, 55, 10, kTenFrames, 0, -1, ""},
        {"one frame nearer", 40, 90, 55, 9, kTenFrames, SnapTimelineStart, 0, ""},
        {"a clip's end", 40, 90, 55, 32, kTenFrames, SnapSequenceObject, 30, "A"},
        {"the in point", 40, 90, 80, 44, kTenFrames, SnapInPoint, 40, ""},
        {"the playhead beats the in point", 53, 90, 47, 50, kTenFrames, SnapInPoint | SnapCurrentTime, 47,
         ""},
        {"the out point beats the in point", 45, 55, 80, 50, kTenFrames, SnapInPoint | SnapOutPoint, 55, ""},
        {"the in point beats frame 0", 0, 90, 80, 3, kTenFrames, SnapTimelineStart | SnapInPoint, 0, ""},
        {"an edge ties with the in point", 64, 90, 5, 62, kTenFrames, SnapSequenceObject | SnapInPoint, 64,
         "B"},
        {"a nearer point leaves the edge listed", 40, 90, 58, 57, kTenFrames, SnapCurrentTime, 58, "B"},
        {"zoomed in only an exact match", 40, 90, 55, 30, 1.0, SnapSequenceObject, 30, "A"},
        {"zoomed in one frame off", 40, 90, 55, 31, 1.0, 0, -1, ""},
        {"zoomed out everything is near", 40, 90, 55, 50, 1e9, SnapCurrentTime, 55, "B"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // The in point is set first, while the out point of the row before still stands. The rows
        // are ordered so that this never puts it past that out point: after 45 to 55 comes an in
        // point of 0.
        sequence->SetInPoint(t.in);
        sequence->SetOutPoint(t.out);
        sequence->SetCurrentTimeIndicator(t.current);
        int frame = -1;
        QList<project::SequenceObjectPtr> objects;
        EXPECT_EQ(FindSequenceSnap(sequence, t.unitsPerPixel, t.position, frame, objects), t.flags);
        EXPECT_EQ(frame, t.frame);
        EXPECT_EQ(Names(objects), t.objects);
    }
}

TEST_F(SequenceSnap, EdgeSearchOffersOneEdgePerClipAndListsTheLastExaminedFirst) {
    // A [20, 30) from 25: both edges 5 away, the start is offered.
    int frame = std::numeric_limits<int>::max();
    // The list starts with a clip in it to show that the search adds to the list and does not
    // clear it.
    QList<project::SequenceObjectPtr> objects{b};
    ASSERT_TRUE(FindSequenceObjectSnap(sequence, 15, 25, 35, frame, objects));
    EXPECT_EQ(frame, 20);
    EXPECT_EQ(Names(objects), "BA") << "appended to what the list held";

    // C [10, 20) on a second video track and D [30, 40) on the audio track offer C's end and D's
    // start, 5 away too. Video tracks are examined before audio tracks, so D last: its edge wins
    // and it is listed first.
    auto second = project::VideoTrack::Create(sequence, L"Video 2");
    sequence->AddVideoTrack(second);
    // C's end at 20, D's start at 30 and A's start at 20 are all 5 from the middle, 25. With
    // distances equal, the edge examined last decides the frame, and later finds go in front of
    // earlier ones.
    c = AddVideo(*second, 10, 20);
    d = AddAudio(Audio(), 30, 40);
    objects.clear();
    ASSERT_TRUE(FindSequenceObjectSnap(sequence, 15, 25, 35, frame, objects));
    EXPECT_EQ(frame, 30);
    EXPECT_EQ(Names(objects), "DCA");

    // Nothing near: false, and frame and list as they were.
    frame = -7;
    objects = {b};
    // The window 44 to 56 reaches less than 6 frames from 50; the closest edges, D's end at 40 and
    // B's start at 60, are 10 away. A caller can therefore keep its previous values when the
    // search returns false.
    EXPECT_FALSE(FindSequenceObjectSnap(sequence, 44, 50, 56, frame, objects));
    EXPECT_EQ(frame, -7);
    EXPECT_EQ(Names(objects), "B");
    int untouched = -7;
    QList<project::SequenceObjectPtr> none;
    // At this scale the distance is one frame, so only a point on frame 50 itself could match.
    EXPECT_EQ(FindSequenceSnap(sequence, 1.0, 50, untouched, none), 0);
    EXPECT_EQ(untouched, -7);
    EXPECT_TRUE(none.isEmpty());
}

// The end is set before the start, so the start is not placed while the layer still has its
// initial end. The range is complete before the shot receives the layer.
project::LayerPtr Layer(project::CompositionAsset& shot, int start, int end) {
    project::LayerPtr layer = project::PointLayer::Create(L"P");
    layer->SetEndFrame(end);
    layer->SetStartFrame(start);
    shot.AddLayer(layer);
    return layer;
}

TEST(CompositionSnap, LeavesOutTheDraggedLayersAndSharesTheTieRule) {
    const project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_HD720_25, 100);
    const project::LayerPtr first = Layer(*shot, 10, 40);
    const project::LayerPtr second = Layer(*shot, 45, 80);
    const project::LayerPtr dragged = Layer(*shot, 48, 60);
    // Puts layer edges on frames 0 and 100, where the in point, the out point and the frame count
    // also lie, so that several kinds meet at one distance.
    const project::LayerPtr spanning = Layer(*shot, 0, 100);
    shot->SetInPoint(0);
    shot->SetOutPoint(100);
    shot->SetCurrentTimeIndicator(20);
    const auto name = [&](const project::LayerPtr& layer) {
        // A layer outside the first three reads as S, so the layer added after the loop is
        // compared by pointer instead.
        return layer == first ? "1" : layer == second ? "2" : layer == dragged ? "D" : "S";
    };

    const struct {
        const char* name;
        int position;
        // From position 47 the dragged layer's start at 48 is 1 away and would win, so a layer
        // being moved would snap to itself. With its ID listed, the next nearest edge is 45, 2
        // away.
        QList<kcore::KtID> excluded;
        SnapFlags flags;
        // From position 15 the first layer's start at 10 and the playhead at 20 are both 5 away.
        // Both flags are set and the playhead's frame is the one reported.
        int frame;
        std::string layers;
    } cases[] = {
        {"the dragged layer's start", 47, {}, SnapLayer, 48, "D"},
        {"the dragged layer left out", 47, {dragged->ID()}, SnapLayer, 45, "2"},
        {"the playhead ties with an edge", 15, {}, SnapLayer | SnapCurrentTime, 20, "1"},
        {"frame count, a layer's end and the out point",
         96,
         {},
         SnapTimelineEnd | SnapLayer | SnapOutPoint,
         100,
         "S"},
        {"both layers at 40 and 45 left out", 43, {dragged->ID(), second->ID()}, SnapLayer, 40, "1"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        int frame = -1;
        QList<project::LayerPtr> layers;
        EXPECT_EQ(FindCompositionSnap(shot, kTenFrames, t.position, frame, layers, t.excluded), t.flags);
        EXPECT_EQ(frame, t.frame);
        std::string names;
        for (const project::LayerPtr& layer : layers)
            names += name(layer);
        EXPECT_EQ(names, t.layers);
    }

    // Two layers ending and starting on the same frame, both listed, the later one first.
    const project::LayerPtr after = Layer(*shot, 80, 90);
    int frame = -1;
    QList<project::LayerPtr> layers;
    // The new layer's start and the second layer's end both lie on 80, 3 from the middle at 83.
    // Its own end at 90 is 7 away and loses.
    EXPECT_TRUE(FindLayerSnap(shot, 73, 83, 93, frame, layers, {}));
    EXPECT_EQ(frame, 80);
    ASSERT_EQ(layers.size(), 2);
    EXPECT_EQ(layers.at(0), after);
    EXPECT_EQ(layers.at(1), second);
}

// ---- The overlay --------------------------------------------------------------------------------

const QColor kBehind = kittest::BackgroundWindow::kColor;

// An overlay covering a window of a known colour.
struct OverlayHost : kittest::BackgroundWindow {
    OverlayHost() : BackgroundWindow(QSize(200, 120)) {
        // A child of the window, which destroys it. The geometry is set once and does not follow a
        // later resize.
        overlay = new SnappingOverlayWidget(&window);
        overlay->setGeometry(window.rect());
    }
    // Grabs the whole window, not one widget, so the points in the tests are window coordinates,
    // which here equal the overlay's.
    QImage Picture() { return kittest::Grab(window); }
    SnappingOverlayWidget* overlay;
};

// An opaque pixel of an indicator picture, and its colour.
std::pair<QPoint, QColor> OpaquePixel(const char* path) {
    const QImage picture = QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y).alpha() == 255)
                return {QPoint(x, y), picture.pixelColor(x, y)};
    // Reached when no pixel is fully opaque, and also when the picture cannot be loaded, as an
    // empty image has no rows to search.
    return {QPoint(-1, -1), QColor()};
}

TEST(SnappingOverlay, DrawsEachShownHalfWithItsIndicatorsOverTheParentsHeight) {
    OverlayHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_EQ(host.overlay->IndicatorSize(), QSize(13, 7));
    EXPECT_TRUE(host.overlay->testAttribute(Qt::WA_TransparentForMouseEvents));

    QImage picture = host.Picture();
    for (const QPoint& at : {QPoint(50, 60), QPoint(0, 0), QPoint(199, 119)})
        EXPECT_TRUE(PixelIs(picture, at, kBehind, 0, "overlay-empty"));

    const auto [upperAt, upperColor] = OpaquePixel(":/Icons/Special/upper_snap_indicator.png");
    const auto [lowerAt, lowerColor] = OpaquePixel(":/Icons/Special/lower_snap_indicator.png");
    // Stops the test before the (-1, -1) of a failed search is used as an offset or its invalid
    // colour compared.
    ASSERT_NE(upperAt.x(), -1);
    ASSERT_NE(lowerAt.x(), -1);
    // The number selects the picture, 0 the upper and 1 the lower, and 7 draws neither. The point
    // is where the picture's top left corner goes, so an opaque pixel is found at that point plus
    // its offset.
    host.overlay->SetStartSnapIndicators({{0, QPoint(10, 5)}, {1, QPoint(30, 100)}, {7, QPoint(70, 30)}});
    host.overlay->ShowStartSnap(QPoint(50, 0), Qt::red);
    picture = host.Picture();
    // The line runs from the first row to the last of the 120 pixel window although the given
    // point has y = 0; its x alone places the line. The columns at 49 and 51 show that it is one
    // pixel wide.
    for (int y : {0, 60, 119})
        EXPECT_TRUE(PixelIs(picture, QPoint(50, y), Qt::red, 0, "overlay-start-line"));
    EXPECT_TRUE(PixelIs(picture, QPoint(49, 60), kBehind, 0, "overlay-start-line-left"));
    EXPECT_TRUE(PixelIs(picture, QPoint(51, 60), kBehind, 0, "overlay-start-line-right"));
    EXPECT_TRUE(PixelIs(picture, QPoint(10, 5) + upperAt, upperColor, 0, "overlay-upper"));
    EXPECT_TRUE(PixelIs(picture, QPoint(30, 100) + lowerAt, lowerColor, 0, "overlay-lower"));
    EXPECT_TRUE(PixelIs(picture, QPoint(70, 30) + upperAt, kBehind, 0, "overlay-unknown-type"));
    EXPECT_TRUE(PixelIs(picture, QPoint(70, 30) + lowerAt, kBehind, 0, "overlay-unknown-type"));

    // The end half is drawn on its own.
    host.overlay->ShowEndSnap(QPoint(120, 0), Qt::green);
    host.overlay->HideStartSnap();
    picture = host.Picture();
    EXPECT_TRUE(PixelIs(picture, QPoint(120, 60), Qt::green, 0, "overlay-end-line"));
    EXPECT_TRUE(PixelIs(picture, QPoint(50, 60), kBehind, 0, "overlay-start-hidden"));
    EXPECT_TRUE(PixelIs(picture, QPoint(10, 5) + upperAt, kBehind, 0, "overlay-start-indicators-hidden"));

    // Shown again the start keeps its indicators; setting the end's hides the end at once without
    // asking for a paint, the caller's show or hide following.
    host.overlay->ShowStartSnap(QPoint(60, 0), Qt::blue);
    // The paint asked for by the call above is worked off before counting starts; otherwise it
    // would be counted against the next call.
    QApplication::processEvents();
    kittest::PaintCounter paints(host.overlay);
    host.overlay->SetEndSnapIndicators({});
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 0);
    // Grabbing renders the widgets afresh, so the hidden end half shows here although no paint was
    // requested.
    picture = host.Picture();
    EXPECT_TRUE(PixelIs(picture, QPoint(60, 60), Qt::blue, 0, "overlay-start-again"));
    EXPECT_TRUE(PixelIs(picture, QPoint(10, 5) + upperAt, upperColor, 0, "overlay-indicators-kept"));
    EXPECT_TRUE(PixelIs(picture, QPoint(120, 60), kBehind, 0, "overlay-end-hidden-by-indicators"));

    // The two halves get different flags, so storing them in one shared place would make the first
    // of the checks fail.
    host.overlay->SetStartSnapFlags(SnapLayer | SnapInPoint);
    host.overlay->SetEndSnapFlags(SnapCurrentTime);
    EXPECT_EQ(host.overlay->StartSnapFlags(), SnapLayer | SnapInPoint);
    EXPECT_EQ(host.overlay->EndSnapFlags(), SnapCurrentTime);
}

TEST(SnappingOverlay, ClicksReachTheTimelineBelow) {
    OverlayHost host;
    auto* below = new QPushButton(QStringLiteral("below"), &host.window);
    below->setGeometry(20, 20, 80, 40);
    // The button was created after the overlay and so lies on top of it. Without this the click
    // would hit the button directly and prove nothing about the overlay.
    host.overlay->raise();
    host.overlay->ShowStartSnap(QPoint(50, 0), Qt::red);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy clicked(below, &QPushButton::clicked);
    // The click is sent to the native window, so Qt itself works out which widget is under the
    // point and passes over the one that is transparent for the mouse. Sent to the button, it
    // would skip that step. The point (40, 40) lies inside the button's area, which starts at (20,
    // 20) and is 80 by 40.
    QTest::mouseClick(host.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace
