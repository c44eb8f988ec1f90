// The pane's pointer record against a scripted event sequence, and the stopwatch on a fake clock.

#include <viewer/MouseState.h>
#include <viewer/Stopwatch.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace {

using namespace oxel::ui::viewer;

// One record is fed the whole sequence, so each block relies on the position and buttons left by
// the block before it.
TEST(MouseStateTest, ScriptedDragLeftwardsAndUp) {
    MouseState m;
    EXPECT_FALSE(m.IsButtonDown(1));
    // The first event: no jump from the origin.
    m.Move(40, 50, Qt::NoModifier);
    EXPECT_EQ(m.DeltaX(), 0);
    EXPECT_EQ(m.DeltaY(), 0);
    EXPECT_FALSE(m.IsRubberBandActive()) << "no button is down";

    m.Press(40, 50, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(m.IsButtonDown(1));
    EXPECT_FALSE(m.IsButtonDown(2));
    // Buttons go by Qt's flag values, 1 left, 2 right and 4 middle. 3 combines two flags and must
    // give false although the left button is down.
    EXPECT_FALSE(m.IsButtonDown(3)) << "not a Qt button";
    EXPECT_EQ(m.PressedButton(), 1);
    EXPECT_EQ(m.Modifiers(), Qt::ShiftModifier);
    EXPECT_EQ(m.RubberBandRect(), QRect(40, 50, 0, 0));

    m.Move(30, 45, Qt::NoModifier);
    EXPECT_TRUE(m.IsRubberBandActive());
    // The rectangle keeps its sign and is not normalised: 30 - 40 = -10 and 45 - 50 = -5, with the
    // left edge still at the press.
    EXPECT_EQ(m.RubberBandRect().width(), -10);
    EXPECT_EQ(m.RubberBandRect().height(), -5);
    EXPECT_EQ(m.RubberBandRect().left(), 40);
    EXPECT_EQ(m.DeltaX(), -10);
    EXPECT_EQ(m.DeltaY(), -5);

    m.Move(60, 70, Qt::NoModifier);
    // QRect::right() is left + width - 1, so the edge is 59 while the pointer is at 60.
    EXPECT_EQ(m.RubberBandRect().right(), 40 + 20 - 1) << "Qt's right edge";
    EXPECT_EQ(m.PreviousX(), 30);

    m.Release(61, 71, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_FALSE(m.IsButtonDown(1));
    EXPECT_FALSE(m.IsRubberBandActive());
    // The release ends the band but leaves a record of it, and the press position stays readable.
    EXPECT_TRUE(m.WasRubberBand());
    EXPECT_EQ(m.ReleasedButton(), 1);
    EXPECT_EQ(m.PressX(), 40);
    EXPECT_EQ(m.X(), 61);
    EXPECT_EQ(m.DeltaX(), 1);
    EXPECT_EQ(m.Modifiers(), Qt::ControlModifier);

    // A click without a move is no rubber band, and the middle button leaves the band alone.
    m.Press(5, 5, Qt::LeftButton, Qt::NoModifier);
    m.Release(5, 5, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(m.WasRubberBand());
    m.Press(9, 9, Qt::MiddleButton, Qt::NoModifier);
    EXPECT_TRUE(m.IsButtonDown(4));
    m.Move(12, 9, Qt::NoModifier);
    EXPECT_FALSE(m.IsRubberBandActive());
    m.Release(12, 9, Qt::MiddleButton, Qt::NoModifier);
    EXPECT_FALSE(m.IsButtonDown(4));

    m.Reset();
    EXPECT_EQ(m.X(), 0);
    EXPECT_EQ(m.PressedButton(), 0);
    EXPECT_TRUE(m.RubberBandRect().isNull());
    m.Press(100, 100, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(m.DeltaX(), 0) << "after a reset the first event starts afresh";
    EXPECT_TRUE(m.IsButtonDown(2));
}

TEST(StopwatchTest, FakeClock) {
    // The clock reads this variable by reference, so the test moves time on without sleeping.
    std::chrono::nanoseconds now{5'000'000'000};
    Stopwatch watch([&now] { return now; });
    // The try block checks the message as well as the type, which EXPECT_THROW alone would not.
    try {
        watch.ElapsedMilliseconds();
        ADD_FAILURE() << "read before start";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Timer has not been started");
    }
    EXPECT_THROW(watch.ElapsedSeconds(), std::runtime_error);

    watch.Start();
    // This is 1234.9 ms: whole milliseconds are cut to 1234, not rounded, while the seconds keep
    // the fraction.
    now += std::chrono::microseconds(1'234'900);
    EXPECT_EQ(watch.ElapsedMilliseconds(), 1234);
    EXPECT_NEAR(watch.ElapsedSeconds(), 1.2349, 1e-6);
    // Starting a running watch measures afresh from the current time.
    watch.Start();
    EXPECT_EQ(watch.ElapsedMilliseconds(), 0);

    Stopwatch real;
    real.Start();
    EXPECT_GE(real.ElapsedSeconds(), 0.0);
}

} // namespace
