// The trimmer on a real window: its frame, the in/out bar and the marker as painted, the press that
// jumps and scrubs with its signals, positions set by the owner, and the wheel left to the view.

#include "WidgetTestSupport.h"

#include <kit/Theme.h>
#include <kit/TrimmerWidget.h>

#include <QLayout>
#include <QSignalSpy>
#include <QStyleOptionSlider>

#include <cmath>
#include <vector>

using namespace oxel::ui::common;
using kittest::Grey;
using kittest::PixelIs;

namespace {

// Checks the trimmer by its painted pixels, its reported position and the signals it sends.
// TrimmerHost puts one trimmer of fixed width on a window and works out where the marker belongs
// in slider coordinates, so a test can set values, grab the picture and compare. SignalLog writes
// both signals into one list, which makes their order testable; QSignalSpy serves where a count is
// enough. The tests set limits and positions through the trimmer, but send pointer and wheel
// events straight to its inner slider.
const QColor kStrip = Grey(51);
// Fills the bar between the in and out points; the strip colour shows on both sides of it.
const QColor kRange{51, 77, 153};

struct TrimmerHost : kittest::BackgroundWindow {
    TrimmerHost() : BackgroundWindow(QSize(260, 60)) {
        trimmer = Add(new TrimmerWidget, QPoint(10, 10));
        // Less the margins of 4 on both sides this leaves the slider 207 wide, the number the
        // pixel positions below start from.
        trimmer->setFixedWidth(215);
        slider = trimmer->Slider();
    }
    // The slider as the window shows it, over the trimmer's own background.
    QImage Slider() { return kittest::Grab(*trimmer).copy(slider->geometry()); }
    // Where the slider's marker is centred, by the style's handle.
    QPoint MarkerCentre() const {
        // Filled in by hand because QSlider's own initStyleOption is protected.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        // The style places the handle by sliderPosition, which can run ahead of the value during a
        // drag.
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        const QRect handle =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        // The marker's left column lies 2 pixels right of the handle's centre. Its height comes
        // from the slider's middle, so the handle's own vertical place has no influence.
        return QPoint(handle.center().x() + 2, slider->rect().center().y());
    }
    TrimmerWidget* trimmer;
    TrimmerSlider* slider;
};

// The finished flags in the order emitted, with "E" for an editing start.
struct SignalLog {
    explicit SignalLog(TrimmerWidget* trimmer) {
        // The lambdas hold this log's address, so it must not be copied or moved while the trimmer
        // can still send.
        QObject::connect(trimmer, &TrimmerWidget::SignalEditingStarted, [this] { log.push_back("E"); });
        // The flag is kept as text: "0" while an edit goes on, "1" when it is finished.
        QObject::connect(trimmer, &TrimmerWidget::SignalValueChanged,
                         [this](int32_t finished) { log.push_back(std::to_string(finished)); });
    }
    std::vector<std::string> log;
};

TEST(Trimmer, FrameAndBarArePaintedToTheirGeometry) {
    TrimmerHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    // The slider's 15 rows plus the margins of 4 above and below.
    EXPECT_EQ(host.trimmer->height(), 23);
    EXPECT_EQ(host.trimmer->layout()->contentsMargins(), QMargins(4, 4, 4, 4));
    EXPECT_EQ(host.trimmer->palette().color(QPalette::Window), BorderGreyColor());
    EXPECT_EQ(host.slider->height(), 15);
    EXPECT_EQ(host.slider->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(host.slider->geometry(), QRect(4, 4, 207, 15));

    const QImage frame = kittest::Grab(*host.trimmer);
    // The points lie in the margins: x 3 is the last column before the slider, and (214, 22) is
    // the last pixel of the 215 by 23 trimmer.
    for (const QPoint& at : {QPoint(0, 0), QPoint(3, 11), QPoint(214, 22), QPoint(100, 20)})
        EXPECT_TRUE(PixelIs(frame, at, BorderGreyColor(), 0, "trimmer-frame"));

    // Without a maximum the in/out points are ignored and the bar covers everything.
    host.trimmer->SetMaximum(0);
    host.trimmer->SetInOutPoints(25, 75);
    // A position outside the range keeps the marker out of the picture, where it would hide part
    // of the bar.
    host.trimmer->SetPosition(-1);
    // With a width of 207 the full bar covers x 2 to 203, and column 206 shows the grey beneath.
    const int w = host.slider->width();
    QImage picture = host.Slider();
    EXPECT_TRUE(PixelIs(picture, QPoint(1, 7), kStrip, 0, "trimmer-left-strip"));
    EXPECT_TRUE(PixelIs(picture, QPoint(2, 7), kRange, 0, "trimmer-full-bar-start"));
    EXPECT_TRUE(PixelIs(picture, QPoint(w - 4, 7), kRange, 0, "trimmer-full-bar-end"));
    EXPECT_TRUE(PixelIs(picture, QPoint(w - 3, 7), kStrip, 0, "trimmer-right-strip"));
    EXPECT_TRUE(PixelIs(picture, QPoint(w - 1, 7), BorderGreyColor(), 0, "trimmer-last-column-unpainted"));
    // Crosswise the bar takes rows 2 to 12 of the 15; each edge is checked by the pixel on either
    // side of it.
    EXPECT_TRUE(PixelIs(picture, QPoint(50, 1), kStrip, 0, "trimmer-bar-top"));
    EXPECT_TRUE(PixelIs(picture, QPoint(50, 2), kRange, 0, "trimmer-bar-top"));
    EXPECT_TRUE(PixelIs(picture, QPoint(50, 12), kRange, 0, "trimmer-bar-bottom"));
    EXPECT_TRUE(PixelIs(picture, QPoint(50, 13), kStrip, 0, "trimmer-bar-bottom"));

    host.trimmer->SetMaximum(100);
    EXPECT_EQ(host.trimmer->Maximum(), 100);
    host.trimmer->SetInOutPoints(25, 75);
    // The scale is 7 pixels shorter than the slider, here 200. In at 25 gives x = 50 and out at 75
    // gives barWidth = 150 - 50 = 100, so the bar covers columns 52 to 153. In 0 and out 100 would
    // give 2 to 203, the full bar seen above.
    const int span = w - 7;
    const int x = static_cast<int>(std::trunc(span * 0.25));
    const int barWidth = static_cast<int>(std::trunc(span * 0.75 - x));
    picture = host.Slider();
    EXPECT_TRUE(PixelIs(picture, QPoint(x + 1, 7), kStrip, 0, "trimmer-before-in"));
    EXPECT_TRUE(PixelIs(picture, QPoint(x + 2, 7), kRange, 0, "trimmer-in"));
    EXPECT_TRUE(PixelIs(picture, QPoint(x + barWidth + 3, 7), kRange, 0, "trimmer-out"));
    EXPECT_TRUE(PixelIs(picture, QPoint(x + barWidth + 4, 7), kStrip, 0, "trimmer-after-out"));

    host.slider->setEnabled(false);
    picture = host.Slider();
    // Disabled, the former bar start and even the last column, left unpainted before, take the
    // strip colour.
    for (const QPoint& at : {QPoint(x + 2, 7), QPoint(w - 1, 7), QPoint(0, 0)})
        EXPECT_TRUE(PixelIs(picture, at, kStrip, 0, "trimmer-disabled"));
}

TEST(Trimmer, TheMarkerShowsOnlyForAPositionInsideTheRange) {
    TrimmerHost host;
    host.trimmer->SetMaximum(100);
    // The bar has to reach across the whole scale, so that its colour surrounds the marker
    // wherever it stands.
    host.trimmer->SetInOutPoints(0, 100);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy changed(host.trimmer, &TrimmerWidget::SignalValueChanged);
    QSignalSpy started(host.trimmer, &TrimmerWidget::SignalEditingStarted);
    // 101 and -1 lie just outside the range and each follows a valid position, so a marker left
    // standing would be noticed; 0 tests the lower bound.
    for (int position : {50, 101, 80, -1, 0}) {
        SCOPED_TRACE(position);
        host.trimmer->SetPosition(position);
        const bool valid = position >= 0 && position <= 100;
        // Position() is compared for valid values alone; what it gives for the others is left open
        // here.
        if (valid) {
            EXPECT_EQ(host.trimmer->Position(), position);
        }
        // Read after SetPosition, because the handle follows the slider. For a position outside
        // the range this is where the slider then stands, and the bar must show through there.
        const QPoint centre = host.MarkerCentre();
        const QImage picture = host.Slider();
        // The marker is 2 x 11, with its left column on the centre.
        const QColor expected = valid ? QColor(Qt::white) : kRange;
        // The points touch both columns and the top and bottom rows: 5 above and 5 below the
        // centre make 11.
        for (const QPoint& at : {centre, centre + QPoint(1, -5), centre + QPoint(0, 5)})
            EXPECT_TRUE(PixelIs(picture, at, expected, 0, "trimmer-marker"));
        // The bar's colour directly beside the marker on both sides proves that it is no wider
        // than 2.
        EXPECT_TRUE(PixelIs(picture, centre + QPoint(2, 0), kRange, 0, "trimmer-marker-right"));
        EXPECT_TRUE(PixelIs(picture, centre + QPoint(-1, 0), kRange, 0, "trimmer-marker-left"));
    }
    EXPECT_EQ(changed.count(), 0) << "positions set by the owner report nothing";
    EXPECT_EQ(started.count(), 0);
}

TEST(Trimmer, ALeftPressJumpsThenScrubsAndTheReleaseFinishes) {
    TrimmerHost host;
    host.trimmer->SetMaximum(200);
    host.trimmer->SetPosition(0);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    SignalLog events(host.trimmer);
    const int w = host.slider->width();
    const int y = host.slider->height() / 2;

    QTest::mousePress(host.slider, Qt::LeftButton, Qt::NoModifier, QPoint(w / 2, y));
    EXPECT_EQ(events.log, (std::vector<std::string>{"E", "0"}));
    // Half of 207 is 103, close to the middle of the scale; the tolerance of 2 allows for the
    // handle's width and rounding.
    EXPECT_NEAR(host.trimmer->Position(), 100, 2) << "the handle jumped under the pointer";
    EXPECT_TRUE(host.slider->isSliderDown());
    // Near either end the pointer is past the handle's last stop, so the exact limits 200 and 0
    // can be expected.
    QTest::mouseMove(host.slider, QPoint(w - 2, y));
    EXPECT_EQ(host.trimmer->Position(), 200);
    QTest::mouseMove(host.slider, QPoint(2, y));
    EXPECT_EQ(host.trimmer->Position(), 0);
    // Playback setting the position during the drag is no edit of the user's.
    host.trimmer->SetPosition(150);
    // Back to where the pointer holds the handle, so the release happens at the position last
    // dragged to.
    host.trimmer->SetPosition(0);
    // One "0" for the press and one for each of the two moves; the two calls of SetPosition add
    // none.
    EXPECT_EQ(events.log, (std::vector<std::string>{"E", "0", "0", "0"}));
    QTest::mouseRelease(host.slider, Qt::LeftButton, Qt::NoModifier, QPoint(2, y));
    EXPECT_EQ(events.log, (std::vector<std::string>{"E", "0", "0", "0", "1"}));
    EXPECT_FALSE(host.slider->isSliderDown());

    // A press at the far end jumps all the way.
    events.log.clear();
    QTest::mouseClick(host.slider, Qt::LeftButton, Qt::NoModifier, QPoint(w - 1, y));
    EXPECT_EQ(host.trimmer->Position(), 200);
    EXPECT_EQ(events.log, (std::vector<std::string>{"E", "0", "1"}));

    events.log.clear();
    // A quarter of the width would mean a position near 50, so a jump could not go unnoticed.
    QTest::mouseClick(host.slider, Qt::RightButton, Qt::NoModifier, QPoint(w / 4, y));
    EXPECT_EQ(host.trimmer->Position(), 200);
    EXPECT_TRUE(events.log.empty()) << "a right click changes nothing";
}

TEST(Trimmer, TheWheelIsLeftToTheEnclosingView) {
    TrimmerHost host;
    host.trimmer->SetMaximum(100);
    host.trimmer->SetPosition(40);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy changed(host.trimmer, &TrimmerWidget::SignalValueChanged);
    const QPoint at = host.slider->rect().center();
    // Both directions are tried from 40, where neither is stopped by a limit; 120 is one notch of
    // a common wheel.
    for (int delta : {-120, 120}) {
        QWheelEvent wheel(QPointF(at), QPointF(host.slider->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The event is handled before sendEvent returns, so the flag read next is the slider's
        // answer.
        QApplication::sendEvent(host.slider, &wheel);
        EXPECT_FALSE(wheel.isAccepted()) << "ignored, so the window system hands it to the parent";
    }
    EXPECT_EQ(host.trimmer->Position(), 40);
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
