// The colour-gradient editor on a real window: selecting, inserting, moving and deleting stops with
// the mouse and the signals each gesture ends with, the bar and handles as painted, colour picks,
// the colour dialog and the grey slider, the location field, the value control; and the coloured
// check box of the curve lists.

#include "ScriptedPrompts.h"
#include "WidgetTestSupport.h"

#include <kit/CheckBox.h>
#include <kit/ColorBlockWidget.h>
#include <kit/ColorGradient.h>
#include <kit/ColorGradientWidget.h>
#include <kit/ColoredCheckBox.h>
#include <kit/Label.h>
#include <kit/LabelScrubber.h>
#include <kit/PipetteButton.h>
#include <kit/Slider.h>
#include <kit/Theme.h>

#include <QLineEdit>
#include <QSignalSpy>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace oxel::ui::common;
using kittest::Grey;
using kittest::PixelIs;

namespace {

// At a width of 212 the gradient has W = 200 columns from column 5, its handles start at row 14
// (H), and the bar's inside ends before column R = 205. The stop at location k sits at column
// 5 + trunc(k * 1.99); a pointer at column x means location (x - 5) * 100 / 199.
constexpr int kWidth = 212;
// Row 20 lies in the handle strip, which starts at row 14. Row 40 is past the widget's height of
// 30, so a drag to it counts as off the widget.
constexpr int kHandleRow = 20;
constexpr int kBelow = 40;
const QColor kRed{255, 0, 0};
const QColor kBlue{0, 0, 255};

std::string Text(const QColor& color) {
    return color.isValid() ? kittest::Describe(color) : "invalid";
}

// Every signal of a gradient widget and of its gradient, in the order emitted.
struct Log {
    // The connections hold the address of this object, so it must not be copied or moved once
    // built. Both senders write to one list, which makes the order between gradient and widget
    // signals testable.
    explicit Log(ColorGradientWidget* widget) {
        ColorGradient* gradient = widget->Gradient();
        QObject::connect(gradient, &ColorGradient::SignalSelectedStopChanged,
                         [this](bool on) { lines.push_back(on ? "selected" : "cleared"); });
        QObject::connect(gradient, &ColorGradient::SignalSelectedColorChanged,
                         [this](const QColor& c) { lines.push_back("colour " + Text(c)); });
        QObject::connect(gradient, &ColorGradient::SignalSelectedLocationChanged,
                         [this](int32_t at) { lines.push_back("at " + std::to_string(at)); });
        QObject::connect(gradient, &ColorGradient::SignalEditingFinished,
                         [this] { lines.push_back("edited"); });
        QObject::connect(widget, &ColorGradientWidget::SignalColorChanged,
                         [this](const QColor& c, int32_t at) {
                             lines.push_back("changed " + Text(c) + " " + std::to_string(at));
                         });
        QObject::connect(widget, &ColorGradientWidget::SignalInsertStop, [this](int32_t at, const QColor& c) {
            lines.push_back("insert " + std::to_string(at) + " " + Text(c));
        });
        QObject::connect(widget, &ColorGradientWidget::SignalDeleteStop,
                         [this](int32_t at) { lines.push_back("delete " + std::to_string(at)); });
        QObject::connect(widget, &ColorGradientWidget::SignalMoveStop, [this](int32_t from, int32_t to) {
            lines.push_back("move " + std::to_string(from) + " " + std::to_string(to));
        });
    }
    // Hands over the lines and leaves the list empty, so each expectation sees just the signals
    // since the previous call.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
};

// The stops as "location colour" lines, newest first at each location, in location order.
std::vector<std::string> Stops(const ColorGradientValue& value) {
    // The unique keys are sorted here so that the result does not depend on the container's own
    // order. Within one location the values come newest first, which is how the tests tell which
    // of two stops sharing a location was entered last.
    QList<int> keys = value.uniqueKeys();
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> stops;
    for (int key : keys)
        for (const QColor& color : value.values(key))
            stops.push_back(std::to_string(key) + " " + Text(color));
    return stops;
}

// The fixed width of 212 is what makes the column arithmetic above hold; another width would move
// the handles away from the columns used in the tests. The mouse helpers take positions in the
// gradient's own coordinates.
struct GradientHost : kittest::BackgroundWindow {
    explicit GradientHost(int mode = ColorGradient::ColorMode) : BackgroundWindow(QSize(240, 120)) {
        widget = Add(new ColorGradientWidget(1001, mode, kRed, kBlue), QPoint(10, 10));
        widget->setFixedWidth(kWidth);
        gradient = widget->Gradient();
    }
    void Press(const QPoint& at) {
        kittest::SendMouse(gradient, QEvent::MouseButtonPress, at, Qt::LeftButton);
    }
    // The event goes straight to the gradient, whatever the position, so a drag can be taken past
    // its edges. The left button is reported as held, which marks the move as part of a drag.
    void Move(const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(gradient->mapToGlobal(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(gradient, &move);
    }
    void Release(const QPoint& at) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(gradient->mapToGlobal(at)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(gradient, &release);
    }
    void Click(const QPoint& at) {
        Press(at);
        Release(at);
    }
    ColorGradientValue Value() const { return widget->Value().value<ColorGradientValue>(); }
    // Grabs the gradient alone, so pixel positions in the picture and mouse positions in the
    // helpers share one origin.
    QImage Picture() { return kittest::Grab(*gradient); }
    ColorGradientWidget* widget;
    ColorGradient* gradient;
};

TEST(ColorGradient, ANewGradientHasTwoStopsAndItsEditorsWaitForASelection) {
    for (int mode : {int(ColorGradient::ColorMode), int(ColorGradient::GreyMode)}) {
        SCOPED_TRACE(mode);
        GradientHost host(mode);
        ASSERT_TRUE(kittest::ShowExposed(host.window));
        EXPECT_EQ(host.gradient->width(), kWidth);
        EXPECT_EQ(host.gradient->height(), 30);
        EXPECT_EQ(host.widget->Value().metaType(),
                  QMetaType::fromName("oxel::ui::common::ColorGradientValue"));
        EXPECT_EQ(Stops(host.Value()), (std::vector<std::string>{"0 " + Text(kRed), "100 " + Text(kBlue)}));
        // With nothing selected the location is -1, while the field shows 0. The field's disabled
        // state, and not its number, tells this apart from a selected stop at 0.
        EXPECT_EQ(host.gradient->SelectedLocation(), -1);
        EXPECT_EQ(host.widget->LocationField()->Value().toInt(), 0);
        EXPECT_FALSE(host.widget->LocationField()->isEnabled());
        EXPECT_FALSE(host.widget->ColorLabel()->isEnabled());
        EXPECT_FALSE(host.widget->LocationLabel()->isEnabled());
        EXPECT_EQ(host.widget->ColorLabel()->text(), "Color:");
        EXPECT_EQ(host.widget->LocationLabel()->text(), "Location:");
        // The mode decides which colour editor is built: the slider in grey mode, the swatch and
        // the picker in colour mode. The getter of the other one returns null, so callers have to
        // test for it.
        if (mode == ColorGradient::GreyMode) {
            ASSERT_NE(host.widget->GreySlider(), nullptr);
            EXPECT_EQ(host.widget->Swatch(), nullptr);
            EXPECT_FALSE(host.widget->GreySlider()->isEnabled());
            EXPECT_EQ(host.widget->GreySlider()->Options(), 3);
            EXPECT_EQ(host.widget->GreySlider()->focusPolicy(), Qt::NoFocus);
        } else {
            ASSERT_NE(host.widget->Swatch(), nullptr);
            EXPECT_EQ(host.widget->GreySlider(), nullptr);
            EXPECT_FALSE(host.widget->Swatch()->isEnabled());
            EXPECT_FALSE(host.widget->Picker()->isEnabled());
            EXPECT_EQ(host.widget->Picker()->size(), QSize(20, 20));
        }
        // The argument is a location and not an index: 100 selects the second of two stops.
        host.widget->SelectStop(100);
        EXPECT_TRUE(host.widget->LocationField()->isEnabled());
        EXPECT_TRUE(host.widget->LocationLabel()->isEnabled());
        EXPECT_EQ(host.widget->LocationField()->Value().toInt(), 100);
        host.widget->ClearSelection();
        EXPECT_FALSE(host.widget->LocationField()->isEnabled());
        EXPECT_EQ(host.widget->LocationField()->Value().toInt(), 0);
    }
}

TEST(ColorGradient, PressingAHandleSelectsDraggingMovesItAndTheReleaseReportsTheMove) {
    GradientHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    Log log(host.widget);

    host.Press(QPoint(5, kHandleRow));
    // A selection is announced in a fixed order: first that there is one, then its colour, then
    // its location.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"selected", "colour " + Text(kRed), "at 0"}));
    EXPECT_EQ(host.widget->Swatch()->CurrentColor(), kRed);
    EXPECT_TRUE(host.widget->Swatch()->isEnabled());
    // Column 105 gives (105 - 5) * 100 / 199 = 50 in whole numbers. The colour has not changed, so
    // the step reports the location alone.
    host.Move(QPoint(105, kHandleRow));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"at 50"}));
    EXPECT_EQ(host.widget->LocationField()->Value().toInt(), 50);
    // Column 2 lies left of the bar and column 230 would give 113; both are clamped, to 0 and to
    // 100.
    host.Move(QPoint(2, kHandleRow));
    host.Move(QPoint(230, kHandleRow));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"at 0", "at 100"})) << "clamped at both ends";
    // The dragged red stop now shares location 100 with blue, and neither replaces the other. Red
    // is listed first because the move entered it last.
    EXPECT_EQ(Stops(host.Value()), (std::vector<std::string>{"100 " + Text(kRed), "100 " + Text(kBlue)}));
    host.Move(QPoint(55, kHandleRow));
    host.Release(QPoint(55, kHandleRow));
    // The move names where the gesture began and where it ended, 0 and 25, and leaves out the
    // stops in between. The release itself adds no further location line, as the pointer did not
    // move.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"at 25", "move 0 25"}));
    EXPECT_EQ(Stops(host.Value()), (std::vector<std::string>{"25 " + Text(kRed), "100 " + Text(kBlue)}));
    EXPECT_EQ(Stops(host.widget->CommittedValue().value<ColorGradientValue>()),
              (std::vector<std::string>{"100 " + Text(kRed), "100 " + Text(kBlue)}))
        << "the committed value is the gradient before the last step";
    EXPECT_EQ(host.gradient->SelectedLocation(), 25) << "the selection survives the gesture";

    // Dropped onto another stop's location, both stay and the one entered last paints both.
    host.Press(QPoint(54, kHandleRow));
    host.Move(QPoint(204, kHandleRow));
    host.Release(QPoint(204, kHandleRow));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"selected", "colour " + Text(kRed), "at 25", "at 100",
                                                    "move 25 100"}));
    EXPECT_EQ(Stops(host.Value()), (std::vector<std::string>{"100 " + Text(kRed), "100 " + Text(kBlue)}));
    EXPECT_TRUE(PixelIs(host.Picture(), QPoint(204, 23), kRed, 0, "gradient-shared-location-swatch"));
    EXPECT_TRUE(PixelIs(host.Picture(), QPoint(204, 7), kRed, 2, "gradient-shared-location-bar"));
}

TEST(ColorGradient, AClickInTheStripInsertsAStopOfTheSelectedColour) {
    GradientHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    Log log(host.widget);

    // No handle lies at column 105, so the press makes a stop and selects it before the insertion
    // is reported. The insertion comes last because it waits for the release.
    host.Click(QPoint(105, kHandleRow));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"selected", "colour " + Text(Qt::black), "at 50",
                                                    "insert 50 " + Text(Qt::black)}))
        << "black while nothing was selected";
    // A click on an existing handle inserts nothing. It still ends as a move, with the same
    // location twice, so a listener must expect moves that change nothing.
    host.Click(QPoint(204, kHandleRow));
    EXPECT_EQ(log.Take(),
              (std::vector<std::string>{"selected", "colour " + Text(kBlue), "at 100", "move 100 100"}));
    // The new stop is blue because the click before selected the blue one; its colour is not read
    // from the bar at that place.
    host.Click(QPoint(55, kHandleRow));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"selected", "colour " + Text(kBlue), "at 25",
                                                    "insert 25 " + Text(kBlue)}));
    EXPECT_EQ(Stops(host.Value()), (std::vector<std::string>{"0 " + Text(kRed), "25 " + Text(kBlue),
                                                             "50 " + Text(Qt::black), "100 " + Text(kBlue)}));

    // Below the handles and past either end of the bar there is no location.
    for (const QPoint& at : {QPoint(2, 29), QPoint(208, 29)})
        host.Click(at);
    // The empty log also shows that such a click leaves the present selection alone, since
    // clearing it would be reported.
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(host.Value().size(), 4);
}

TEST(ColorGradient, DraggingAStopOffTheWidgetDeletesItUnlessItIsTheLast) {
    GradientHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    Log log(host.widget);

    // Moving back in before the release keeps it.
    host.Press(QPoint(204, kHandleRow));
    // Column 150 gives 14500 / 199 = 72 after the fraction is cut off. The location keeps
    // following the pointer while the stop is away, so leaving and coming back both report 72.
    host.Move(QPoint(150, kBelow));
    EXPECT_TRUE(host.gradient->IsDraggedAway());
    host.Move(QPoint(150, kHandleRow));
    EXPECT_FALSE(host.gradient->IsDraggedAway());
    host.Release(QPoint(150, kHandleRow));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"selected", "colour " + Text(kBlue), "at 100", "at 72",
                                                    "at 72", "move 100 72"}));

    // The stop at 72 (column 148) dragged away is no longer painted, and is deleted at the release.
    host.Press(QPoint(148, kHandleRow));
    host.Move(QPoint(148, -5));
    const QImage lifted = host.Picture();
    // Column 120 has no stop near it, so its pixel in the swatch row shows the bare strip. The
    // lifted stop's place must look the same.
    EXPECT_TRUE(
        PixelIs(lifted, QPoint(148, 23), host.Picture().pixelColor(120, 23), 0, "gradient-lifted-swatch"));
    // One stop is left in the bar and its colour fills the whole length, so column 180 is red
    // although the stop is at 0.
    EXPECT_TRUE(PixelIs(lifted, QPoint(180, 7), kRed, 2, "gradient-lifted-bar"));
    // The gesture ends with a deletion in place of a move, and the selection is cleared after it,
    // so a listener hears of the deletion first.
    host.Release(QPoint(148, -5));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"selected", "colour " + Text(kBlue), "at 72", "at 71",
                                                    "delete 72", "cleared"}))
        << "column 148 means location 71: the deletion names where the move started";
    EXPECT_EQ(Stops(host.Value()), (std::vector<std::string>{"0 " + Text(kRed)}));
    EXPECT_EQ(host.gradient->SelectedLocation(), -1);

    // The last stop stays where the clamp put it.
    host.Press(QPoint(5, kHandleRow));
    host.Move(QPoint(230, kBelow));
    // A gradient keeps at least one stop under the mouse: the last one cannot be lifted, however
    // far the pointer goes. The drag then counts as a plain move, here clamped to 100.
    EXPECT_FALSE(host.gradient->IsDraggedAway());
    host.Release(QPoint(230, kBelow));
    EXPECT_EQ(log.Take(),
              (std::vector<std::string>{"selected", "colour " + Text(kRed), "at 0", "at 100", "move 0 100"}));
    EXPECT_EQ(Stops(host.Value()), (std::vector<std::string>{"100 " + Text(kRed)}));
}

TEST(ColorGradient, AStopInsertedAndDraggedOffLeavesTheGradientAsItWas) {
    GradientHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    Log log(host.widget);
    // The stop is made by this press and removed by the same gesture. A listener that keeps its
    // own list of stops must hear of neither, or it would be told to delete a stop it never got.
    host.Press(QPoint(105, kHandleRow));
    host.Move(QPoint(105, kBelow));
    host.Release(QPoint(105, kBelow));
    // A search backwards from position 0 can match only at the start, so this tests whether the
    // line begins with the word.
    for (const std::string& line : log.Take())
        EXPECT_TRUE(line.rfind("insert", 0) != 0 && line.rfind("delete", 0) != 0) << line;
    EXPECT_EQ(Stops(host.Value()), (std::vector<std::string>{"0 " + Text(kRed), "100 " + Text(kBlue)}));
    EXPECT_EQ(host.gradient->SelectedLocation(), -1);
}

TEST(ColorGradient, AStopLiftedOffAnotherAtItsLocationShowsTheOther) {
    GradientHost host;
    host.widget->SetValue(QVariant::fromValue(ColorGradientValue{{100, kBlue}}));
    // The second stop is added to a copy read back from the widget, so red is certainly the newer
    // of the two at 100. The newer one is the one a press at that place takes hold of.
    ColorGradientValue shared = host.Value();
    shared.insert(100, kRed);
    host.widget->SetValue(QVariant::fromValue(shared));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    Log log(host.widget);
    const QImage handle = QImage(":/Icons/Special/gradient_stop.png").convertToFormat(QImage::Format_ARGB32);
    const QImage selectedHandle =
        QImage(":/Icons/Special/gradient_stop_selected.png").convertToFormat(QImage::Format_ARGB32);
    // The handle of location 100 has its top-left corner at (199, 14); (5, 2) is inside both
    // pictures, above the swatch.
    ASSERT_NE(handle.pixelColor(5, 2), selectedHandle.pixelColor(5, 2));

    // The handle's corner is at 199,14, so its point 5,2 lands on 204,16 in the grabbed picture.
    // The same pixel is read again after the lift to see which handle picture is drawn there.
    host.Press(QPoint(204, kHandleRow));
    EXPECT_TRUE(
        PixelIs(host.Picture(), QPoint(204, 16), selectedHandle.pixelColor(5, 2), 0, "gradient-selected"));
    // With red lifted, blue appears beneath it with the plain handle, because the selection
    // belongs to the lifted stop. Blue is now the one stop painted, so it also fills the bar.
    host.Move(QPoint(204, kBelow));
    QImage picture = host.Picture();
    EXPECT_TRUE(PixelIs(picture, QPoint(204, 23), kBlue, 0, "gradient-other-swatch"));
    EXPECT_TRUE(PixelIs(picture, QPoint(204, 16), handle.pixelColor(5, 2), 0, "gradient-other-handle"));
    EXPECT_TRUE(PixelIs(picture, QPoint(200, 7), kBlue, 2, "gradient-other-bar"));
    host.Release(QPoint(204, kBelow));
    EXPECT_EQ(Stops(host.Value()), (std::vector<std::string>{"100 " + Text(kBlue)}));
    const std::vector<std::string> lines = log.Take();
    // The check below reads the last line but one, so fewer than two lines must stop the test
    // here.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.at(lines.size() - 2), "delete 100");
}

TEST(ColorGradient, TheBarAndItsFrameArePaintedInTheirColours) {
    GradientHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QImage picture = host.Picture();
    // The bar runs from the stop at 0 in column 5 to the stop at 100 in column 204.
    EXPECT_TRUE(PixelIs(picture, QPoint(5, 7), kRed, 2, "gradient-bar-start"));
    EXPECT_TRUE(PixelIs(picture, QPoint(204, 7), kBlue, 2, "gradient-bar-end"));
    // Column 104 is 99 steps of 199 along the bar, so red is about 255 * 100 / 199 = 128 and blue
    // 127. Rows 1 and 13 are the first and last inside the frame and must show the same blend.
    EXPECT_TRUE(PixelIs(picture, QPoint(104, 1), QColor(128, 0, 127), 3, "gradient-bar-middle"));
    EXPECT_TRUE(PixelIs(picture, QPoint(104, 13), QColor(128, 0, 127), 3, "gradient-bar-middle-bottom"));
    // One point on each side of the frame: left, top, right and bottom. The columns 4 and 205 lie
    // directly outside the bar's 5 to 204.
    for (const QPoint& at : {QPoint(4, 7), QPoint(100, 0), QPoint(205, 7), QPoint(100, 14)})
        EXPECT_TRUE(PixelIs(picture, at, Grey(51), 0, "gradient-frame"));
    EXPECT_TRUE(PixelIs(picture, QPoint(100, 15), Grey(95), 0, "gradient-second-bottom-line"));
    EXPECT_TRUE(PixelIs(picture, QPoint(5, 23), kRed, 0, "gradient-swatch-0"));
    EXPECT_TRUE(PixelIs(picture, QPoint(204, 23), kBlue, 0, "gradient-swatch-100"));

    host.widget->setEnabled(false);
    // The picture is an image of one moment, so it has to be grabbed again after the widget is
    // disabled.
    picture = host.Picture();
    for (const QPoint& at : {QPoint(4, 7), QPoint(100, 0)})
        EXPECT_TRUE(PixelIs(picture, at, BorderGreyColor(), 0, "gradient-disabled-frame"));
    EXPECT_TRUE(PixelIs(picture, QPoint(100, 15), Grey(86), 0, "gradient-disabled-second-line"));
    const QColor behindBar = host.widget->palette().color(QPalette::Window);
    // The disabled bar is expected at about half strength, an alpha of 128 out of 255, over the
    // window colour. The expected value is mixed from the palette, so it follows the theme.
    const QColor halfRed = kittest::Over(behindBar, QColor(255, 0, 0, 128));
    EXPECT_TRUE(PixelIs(picture, QPoint(5, 7), halfRed, 3, "gradient-disabled-bar"));
}

TEST(ColorGradient, AClickOnTheBarGivesTheSelectedStopThePaintedColour) {
    GradientHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    Log log(host.widget);
    // Without a selected stop there is nothing to recolour, so the click on the bar does nothing
    // and does not select the nearest stop either.
    host.Click(QPoint(105, 7));
    EXPECT_TRUE(log.Take().empty()) << "no stop selected";

    host.Click(QPoint(5, kHandleRow));
    log.Take();
    // The pixel is read before the click, because recolouring the stop at 0 changes the blend at
    // this very column.
    const QColor painted = host.Picture().pixelColor(105, 7);
    host.Click(QPoint(105, 7));
    const std::vector<std::string> lines = log.Take();
    // A click on the bar reports the new colour once and nothing else; the selection stays on the
    // stop at 0. The signal must carry exactly the stored colour, while the painted pixel may
    // differ from it by one step.
    ASSERT_EQ(lines.size(), 1u);
    const QColor picked = host.Value().value(0);
    EXPECT_TRUE(kittest::CloseTo(picked, painted, 1)) << Text(picked) << " " << Text(painted);
    EXPECT_EQ(lines.at(0), "changed " + Text(picked) + " 0");
    EXPECT_EQ(host.widget->Swatch()->CurrentColor(), picked);
}

TEST(ColorGradient, TheColourDialogRecoloursTheSelectedStopInColourModeOnly) {
    GradientHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    apptest::ScriptedPrompts prompts;
    Log log(host.widget);
    QTest::mouseDClick(host.gradient, Qt::LeftButton, Qt::NoModifier, QPoint(105, 7));
    EXPECT_TRUE(prompts.asked.empty()) << "no stop selected";

    host.Click(QPoint(5, kHandleRow));
    log.Take();
    // One answer is queued. It serves the first double click, and the second one finds none left
    // and counts as cancelled.
    prompts.colors = {QColor(10, 20, 30)};
    QTest::mouseDClick(host.gradient, Qt::LeftButton, Qt::NoModifier, QPoint(5, kHandleRow));
    ASSERT_EQ(prompts.asked.size(), 1u);
    // The dialog opens with the colour of the selected stop and has the gradient as its parent.
    EXPECT_EQ(prompts.asked.at(0).initialColor, kRed);
    EXPECT_EQ(prompts.asked.at(0).parent, host.gradient);
    const std::vector<std::string> lines = log.Take();
    // A double click also sends ordinary presses and releases, which report selections and moves
    // of their own. Just the last two lines belong to the dialog: the new colour, then the end of
    // the edit.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.at(lines.size() - 2), "changed " + Text(QColor(10, 20, 30)) + " 0");
    EXPECT_EQ(lines.back(), "edited");
    EXPECT_EQ(host.Value().value(0), QColor(10, 20, 30));

    // Cancelled, nothing changes.
    QTest::mouseDClick(host.gradient, Qt::LeftButton, Qt::NoModifier, QPoint(5, kHandleRow));
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(host.Value().value(0), QColor(10, 20, 30));
    // The presses still log their lines after a cancel, so the log is not empty; what must be
    // absent is the end of an edit.
    for (const std::string& line : log.Take())
        EXPECT_NE(line, "edited");

    // The same prompt recorder serves this second window, so its count stays at the 2 from colour
    // mode if grey mode asks for nothing.
    GradientHost grey(ColorGradient::GreyMode);
    ASSERT_TRUE(kittest::ShowExposed(grey.window));
    grey.Click(QPoint(5, kHandleRow));
    QTest::mouseDClick(grey.gradient, Qt::LeftButton, Qt::NoModifier, QPoint(5, kHandleRow));
    EXPECT_EQ(prompts.asked.size(), 2u) << "grey mode has no colour dialog";
}

TEST(ColorGradient, TheGreySliderRecoloursTheSelectedStopWhenReleased) {
    GradientHost host(ColorGradient::GreyMode);
    // This stop is deliberately not grey: with 200, 10 and 10 the slider position shows which
    // channel it reads.
    host.widget->SetValue(QVariant::fromValue(ColorGradientValue{{0, QColor(200, 10, 10)}, {100, kBlue}}));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    Slider* slider = host.widget->GreySlider();
    host.Click(QPoint(5, kHandleRow));
    EXPECT_EQ(slider->Value().toInt(), 200) << "the slider shows the selected stop's red";

    Log log(host.widget);
    const QPoint middle = slider->rect().center();
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseMove(slider, middle + QPoint(6, 0));
    // During the drag the slider's own value may move, but the stop keeps its colour until the
    // release.
    EXPECT_EQ(host.Value().value(0), QColor(200, 10, 10)) << "values while dragging are ignored";
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, middle + QPoint(6, 0));
    // The level depends on the slider's width and style, so it is read back and not written as a
    // number. It then has to appear in all three channels, replacing the unequal 200, 10 and 10.
    const int level = slider->Value().toInt();
    EXPECT_NE(level, 200);
    EXPECT_EQ(host.Value().value(0), QColor(level, level, level));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"changed " + Text(QColor(level, level, level)) + " 0"}));
}

TEST(ColorGradient, TheLocationFieldMovesTheSelectedStopAndReportsTheMove) {
    GradientHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    host.Click(QPoint(5, kHandleRow));
    Log log(host.widget);
    LabelScrubber* field = host.widget->LocationField();
    // The typed entry ends when the focus leaves the editor: the window must be the active one.
    ASSERT_TRUE(kittest::WhileActive(host.window, [&] {
        // Drops anything logged while the window was being made active, so the lines below come
        // from the typed entry.
        log.Take();
        QTest::mouseClick(field, Qt::LeftButton);
        if (!field->IsEditing())
            return ::testing::AssertionFailure() << "no editor";
        // The focus is set by hand so that the keys reach the editor, and the old text is selected
        // so that 40 replaces it.
        field->InlineEditor()->setFocus(Qt::OtherFocusReason);
        field->InlineEditor()->selectAll();
        QTest::keyClicks(field->InlineEditor(), "40");
        QTest::keyClick(field->InlineEditor(), Qt::Key_Return);
        return field->IsEditing() ? ::testing::AssertionFailure() << "still editing"
                                  : ::testing::AssertionSuccess();
    }));
    const std::vector<std::string> lines = log.Take();
    // The last line is read next, which needs a log that is not empty.
    ASSERT_FALSE(lines.empty());
    // A typed location ends with the same report as a drag, naming the old and the new place.
    // Lines before it are left open, and the selection follows the stop to 40.
    EXPECT_EQ(lines.back(), "move 0 40");
    EXPECT_EQ(Stops(host.Value()), (std::vector<std::string>{"40 " + Text(kRed), "100 " + Text(kBlue)}));
    EXPECT_EQ(host.gradient->SelectedLocation(), 40);
}

TEST(ColorGradient, SettingTheValueLeavesSelectionAndCommittedValueAlone) {
    GradientHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    host.Click(QPoint(204, kHandleRow));
    // Taken after the click, since a gesture on a handle may itself change the committed value.
    const ColorGradientValue committed = host.widget->CommittedValue().value<ColorGradientValue>();
    Log log(host.widget);
    host.widget->SetValue(QVariant::fromValue(ColorGradientValue{{30, Qt::green}, {100, kBlue}}));
    EXPECT_EQ(Stops(host.Value()), (std::vector<std::string>{"30 " + Text(Qt::green), "100 " + Text(kBlue)}));
    EXPECT_EQ(host.widget->CommittedValue().value<ColorGradientValue>(), committed);
    // The selection is kept as a location, not as a link to a stop, so it survives the exchange of
    // the whole gradient. No signal is sent for a value set from code, which keeps a listener that
    // writes back from looping.
    EXPECT_EQ(host.gradient->SelectedLocation(), 100);
    EXPECT_TRUE(log.Take().empty());
    host.widget->SetValue(QVariant(42));
    EXPECT_EQ(host.Value().size(), 2) << "a value of another type is ignored";

    // A selection without a stop under it: moving it clears the selection and changes nothing.
    host.widget->SelectStop(37);
    EXPECT_FALSE(host.gradient->SelectedColor().isValid());
    log.Take();
    host.gradient->SlotSetSelectedLocation(60);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"cleared"}));
    EXPECT_EQ(host.Value().size(), 2);
    host.gradient->ApplySelectedColor(Qt::white, 1);
    EXPECT_TRUE(log.Take().empty()) << "no selection, no colour change";
}

// ---- The coloured check box ----------------------------------------------------------------------

TEST(ColoredCheckBox, PaintsItsSwatchAndOnlyTheChosenEdges) {
    kittest::BackgroundWindow host(QSize(120, 80));
    auto* box = host.Add(new ColoredCheckBox, QPoint(10, 10));
    box->resize(40, 30);
    box->SetColor(QColor(200, 100, 0));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_EQ(box->Edges(), 15);
    EXPECT_EQ(box->InnerCheckBox()->focusPolicy(), Qt::NoFocus);
    // The 13 pixel box cannot be centred exactly in 40 by 30: 27 spare columns are split into 14
    // and 13, and 17 spare rows into 8 and 9.
    EXPECT_EQ(box->InnerCheckBox()->geometry(), QRect(QPoint(14, 8), QSize(13, 13)));
    {
        // Once placed, its indicator asks for no further paint.
        kittest::PaintCounter paints(box);
        box->update();
        QTest::qWait(100);
        EXPECT_LE(paints.count, 2);
    }

    const QColor grey = Grey(77);
    const QColor swatch(200, 100, 0);
    // The edges are bits: 1 left, 2 right, 4 top and 8 bottom, so 15 draws all four and 1 | 4 the
    // left and top. The inside takes the swatch colour when the box is filled or ticked, and is
    // grey otherwise.
    const struct {
        int edges;
        bool filled;
        bool ticked;
        QColor interior;
    } cases[] = {
        {8, false, false, grey},  {15, false, false, grey}, {1 | 4, true, false, swatch},
        {2, false, true, swatch}, {0, false, false, grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edges);
        box->SetEdges(c.edges);
        box->SetFilled(c.filled);
        box->InnerCheckBox()->setChecked(c.ticked);
        const QImage picture = kittest::Grab(*box);
        // The inner check box covers columns 14 to 26 and rows 8 to 20. These four points lie
        // outside it and inside the border, one towards each side.
        for (const QPoint& at : {QPoint(5, 15), QPoint(35, 15), QPoint(20, 3), QPoint(20, 26)})
            EXPECT_TRUE(PixelIs(picture, at, c.interior, 0, "coloured-box-interior"));
        // An edge that is not chosen must show the interior colour, so the fill has to reach the
        // widget's outermost pixels and leave no gap there.
        const auto edge = [&](int bit) { return (c.edges & bit) ? BorderGreyColor() : c.interior; };
        EXPECT_TRUE(PixelIs(picture, QPoint(0, 15), edge(1), 0, "coloured-box-left"));
        EXPECT_TRUE(PixelIs(picture, QPoint(39, 15), edge(2), 0, "coloured-box-right"));
        EXPECT_TRUE(PixelIs(picture, QPoint(20, 0), edge(4), 0, "coloured-box-top"));
        EXPECT_TRUE(PixelIs(picture, QPoint(20, 29), edge(8), 0, "coloured-box-bottom"));
    }
}

} // namespace
