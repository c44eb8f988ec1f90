// What the new controls draw, read back from a real pane at chosen pixels: the colours of a mask
// segment (plain and hovered), the motion path, a tracking area's outline and a deflector's box,
// and the cross-hair of an effect point. A failed look saves the pane's picture.

#include <GL/glew.h>

#include <viewer/Effect2DControls.h>
#include <viewer/Effect3DControls.h>
#include <viewer/LayerControls.h>
#include <viewer/MaskControls.h>
#include <viewer/MotionPathControl.h>
#include <viewer/TrackingControls.h>

#include "ControlsFixture.h"
#include "PaneHarness.h"

#include <project/KeyFrameList.h>
#include <project/PropertyKeys.h>
#include <pyrel/Deflector.h>

#include <QImage>

#include <algorithm>
#include <functional>

namespace {

using namespace viewertest;
using apptest::PaneHarness;

// The scene is complete before a test body runs. PaneFixture is built first as a base, then the
// members in their declared order, and the constructor body joins them and opens the pane last. A
// test then builds or looks up a control, asks it for a point on its own geometry, and passes that
// point to Shows with the picture from Drawn.
class ControlLooksTest : public ::testing::Test, public PaneFixture {
protected:
    ControlLooksTest() {
        // The box is tied to the effect twice, by parent ID and in the particles' list of
        // deflectors, and takes its size before Open.
        box->SetParentID(particles.effect->ID());
        particles.particles->AddDeflector(box);
        box->Shape()->Animation().SetStaticValue("width", 200.0f);
        box->Shape()->Animation().SetStaticValue("height", 100.0f);
        box->Shape()->Animation().SetStaticValue("depth", 50.0f);
        Open();
    }
    // The pane's picture after draw, top row first.
    QImage Drawn(const std::function<void()>& draw) {
        // Four bytes a pixel leave no padding at the row ends, so the buffer matches what
        // glReadPixels writes for GL_RGBA with unsigned bytes.
        QImage picture(shot->Width(), shot->Height(), QImage::Format_RGBA8888);
        pane.Draw([&](unsigned) {
            glViewport(0, 0, shot->Width(), shot->Height());
            // Zero alpha in the background matters: Shows skips faint pixels by alpha, and the
            // cross-hair test counts each pixel whose alpha is not 0.
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            draw();
            // The pixels are read inside the callback, straight after draw, while the pane is
            // still the target being drawn to.
            glReadPixels(0, 0, shot->Width(), shot->Height(), GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
        });
        // GL hands back the bottom row first, and mirrored() flips top and bottom by default.
        return picture.mirrored();
    }
    // Some pixel within two of a GL point has the wanted colour: smoothed lines cover their pixels
    // partly and blend into the cleared (0, 0, 0, 0) pane, so the channels are compared as
    // fractions of the strongest one.
    static bool Shows(const QImage& picture, const KtPoint2_32f& gl, const QColor& want) {
        // GL counts y upwards and the image counts rows downwards. In a picture 576 rows high, y 0
        // is row 575 and y 575 is row 0.
        const int x = int(gl.x);
        const int y = picture.height() - 1 - int(gl.y);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                // Near a border part of the five by five window falls outside the picture, and
                // pixelColor needs a valid position.
                if (!picture.valid(x + dx, y + dy))
                    continue;
                const QColor c = picture.pixelColor(x + dx, y + dy);
                // For (64, 128, 255) the fractions are about 0.25, 0.5 and 1, and a half-covered
                // pixel of (32, 64, 128) gives the same. A black want divides 0 by 0 and so never
                // matches.
                const double top = std::max({c.red(), c.green(), c.blue()});
                const double wantTop = std::max({want.red(), want.green(), want.blue()});
                // Very faint pixels are passed over: their few levels make the fractions coarse,
                // and a top of 0 could not be divided by.
                if (c.alpha() < 60 || top < 60)
                    continue;
                const auto near = [&](int got, int wanted) {
                    return std::abs(got / top - wanted / wantTop) < 0.15;
                };
                if (near(c.red(), want.red()) && near(c.green(), want.green()) && near(c.blue(), want.blue()))
                    return true;
            }
        return false;
    }
    // Call it after the expectations, since HasFailure reports just the failures met so far in the
    // running test.
    void SaveOnFailure(const QImage& picture, const char* name) {
        if (HasFailure())
            PaneHarness::Save(picture, name);
    }

    // Declared ahead of the others because the constructor body needs its effect and particles. It
    // is handed the fixture, whose PaneFixture base is already built by then.
    ParticleShot particles{*this};
    pyrel::DeflectorPtr box = pyrel::Deflector::Create(pyrel::Collider::Cuboid);
    PaneHarness pane{720, 576};
};

TEST_F(ControlLooksTest, SegmentsAreHighlightBlueAndWhiteWhileHovered) {
    // The two points carry the ID of mask0's path but are not added to it here; the segment gets
    // them directly.
    const auto start = project::PathPoint::Create(-100, 0, mask0->Path().ID());
    const auto end = project::PathPoint::Create(100, 0, mask0->Path().ID());
    MaskBezierControl segment(TimelineObject::Create(project::LayerPtr(asset)), manager.get(), start, end,
                              mask0, true);
    // Halfway between the first two vertices lies on the line itself, away from both ends. The
    // vertices are already in GL coordinates, as Shows wants them.
    const KtPoint2_32f middle =
        segment.SegmentLines().Vertex(0) * 0.5f + segment.SegmentLines().Vertex(1) * 0.5f;
    const QImage plain = Drawn([&] { segment.RenderSelected(); });
    EXPECT_TRUE(Shows(plain, middle, QColor(64, 128, 255)));
    // The same segment is drawn again and looked at in the same place, so the flag is the one
    // thing changed. The blue's red fraction of 0.25 is far from white's 1, so neither colour can
    // pass for the other.
    segment.SetHovered(true);
    const QImage hovered = Drawn([&] { segment.RenderSelected(); });
    EXPECT_TRUE(Shows(hovered, middle, Qt::white));
    SaveOnFailure(plain, "looks-segment");
    SaveOnFailure(hovered, "looks-segment-hovered");
}

TEST_F(ControlLooksTest, PathsOutlinesAndWireframesTakeTheirOwnColours) {
    // The keys are written before the path control is looked up. They differ in x alone, which
    // keeps the path clear of the area placed at y 200.
    grade->Animation().AddKeyFrame(project::keys::kPosition, project::KeyFrame(0, KtPoint3_32f(-200, 0, 0)));
    grade->Animation().AddKeyFrame(project::keys::kPosition,
                                   project::KeyFrame(4000, KtPoint3_32f(200, 0, 0)));
    const ControlPtr path = Top(ControlMotionPath, grade);
    const LineBatch pathLines = std::static_pointer_cast<MotionPathControl>(path)->PathLines();
    // Some vertex well along the path; the batch must hold at least 101 of them.
    const KtPoint2_32f onPath = pathLines.Vertex(100);

    // Clear of the box and the path.
    tracker->PrimaryTrackingPoint()->Animation().SetStaticValue(project::keys::kFeaturePosition,
                                                                KtPoint2_32f(0, 200));
    tracker->PrimaryTrackingPoint()->Animation().SetStaticValue(project::keys::kFeatureDimensions,
                                                                KtPoint2_32f(80, 80));
    TrackingFeatureAreaControl area(TimelineObject::Create(project::LayerPtr(asset)), manager.get(),
                                    tracker->PrimaryTrackingPoint());
    const KtPoint2_32f feature =
        Point2(tracker->PrimaryTrackingPoint()->Animation(), project::keys::kFeaturePosition);
    // Half of the 80 high area is 40, so from (0, 200) this is (0, 160), the middle of one
    // horizontal side.
    const QPoint side = Pane(asset, KtPoint2_32f(feature.x, feature.y - 40));
    // Pane answers in widget pixels with y downwards, and FlipY turns that into the GL point that
    // Shows takes.
    const KtPoint2_32f onSide = area.FlipY(KtPoint2_32f(float(side.x()), float(side.y())));

    const ControlPtr deflector = CreateControlOfType(
        ControlParticleShape, TimelineObject::Create(box->Shape(), TimelineObject::OwnerDeflector),
        manager.get());
    LineStyle style;
    const LineBatch wireframe = std::static_pointer_cast<ParticleShapeControl>(deflector)->Wireframe(style);
    const KtPoint2_32f onEdge = wireframe.Vertex(0) * 0.5f + wireframe.Vertex(1) * 0.5f;

    // One picture serves the three looks. The wanted colours differ by more than the 0.15
    // tolerance in at least one fraction, for example blue at 0.8, 0.5 and 0, so one control's
    // line cannot stand in for another's.
    const QImage picture = Drawn([&] {
        path->RenderSelected();
        area.RenderSelected();
        deflector->RenderSelected();
    });
    EXPECT_TRUE(Shows(picture, onPath, QColor(255, 0, 204))) << "the motion path";
    EXPECT_TRUE(Shows(picture, onSide, QColor(255, 128, 128))) << "the feature area";
    EXPECT_TRUE(Shows(picture, onEdge, QColor(255, 0, 0))) << "the deflector's box";
    SaveOnFailure(picture, "looks-paths");
}

TEST_F(ControlLooksTest, TheFeatureOffsetIsTheCrossHairIconAroundItsPoint) {
    TrackingFeatureOffsetControl offset(TimelineObject::Create(project::LayerPtr(asset)), manager.get(),
                                        tracker->PrimaryTrackingPoint());
    const KtPoint2_32f centre = offset.FlipY(offset.WidgetPosition());
    const QImage picture = Drawn([&] { offset.RenderSelected(); });
    int inside = 0, outside = 0;
    // The window reaches 14 pixels each way, four more than half of the 20-pixel icon, which
    // leaves a ring that must stay empty.
    for (int dy = -14; dy <= 14; ++dy)
        for (int dx = -14; dx <= 14; ++dx) {
            const int x = int(centre.x) + dx;
            const int y = picture.height() - 1 - (int(centre.y) + dy);
            // Any alpha above 0 counts, so even a faint smoothed pixel in the ring fails the
            // second expectation.
            if (!picture.valid(x, y) || picture.pixelColor(x, y).alpha() == 0)
                continue;
            (std::abs(dx) <= 10 && std::abs(dy) <= 10 ? inside : outside)++;
        }
    // The inner square holds 21 by 21, or 441 pixels. More than ten is enough, as a cross-hair
    // leaves most of it bare.
    EXPECT_GT(inside, 10) << "the 20-pixel icon is drawn on the point";
    EXPECT_EQ(outside, 0) << "and nothing beyond it";
    SaveOnFailure(picture, "looks-cross-hair");
}

} // namespace
