// The levels control (histogram, input and output stops, 25 keys) and the colour-correction control
// (three wheels and six sliders, 9 keys) on real windows: geometry, painting of the histogram
// columns, the stops' rules and the keyed signals.

#include "WidgetTestSupport.h"

#include <kit/ColorCorrectionControlWidget.h>
#include <kit/LabelScrubber.h>
#include <kit/Slider.h>
#include <kit/SliderControl.h>
#include <propertytree/HistogramLevelsWidget.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace oxel::ui::common;

namespace {

// Drives the levels control and the colour-correction control with synthetic mouse events and
// checks values, signals and painted pixels. Values come in by key through SetValue, which moves
// the parts without a signal; mouse gestures go the other way, reporting changes while they run
// and a commit at the release. The signals carry the kind of control, the key and a number. Keys
// are numbered by position, so a test can tell from "key7" or "cc4" which slot was touched.
// Windows are shown before events are sent or pixels compared.
HistogramFactoryData NumberedKeys() {
    std::array<std::string, 25> keys;
    for (int k = 0; k < 25; ++k)
        keys[k] = "key" + std::to_string(k);
    return HistogramFactoryData(keys);
}

// Delivers the event directly and returns once it is handled, so results can be checked on the
// next line. The button is the one that changed and the buttons are those held afterwards: a
// drag's move has no button but the left one held, and a release names the left one with none
// held. There is no hit test, so a point outside the widget arrives as well.
void Send(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The pixel column of a value in a part 268 wide: the inner bar is 256, x(v) = int(255 v), and a
// stop's middle column lies on bar column M + 1 + x.
int Column(double v) {
    // The cast cuts the fraction off: 0.5 gives 127.5, so x is 127 and the column 132. A value
    // read back after a drag can therefore be off by up to one step of 1/255, which is why dragged
    // stops are compared with a tolerance of 0.005.
    return 4 + 1 + static_cast<int>(255 * v);
}

// Puts a levels control on a window with a known background colour, so that the tests can tell
// painted pixels from untouched ones.
struct LevelsHost {
    kittest::BackgroundWindow host{QSize(300, 170)};
    HistogramLevelsWidget* levels = nullptr;
    LevelsHost() {
        levels = host.Add(new HistogramLevelsWidget(1001, NumberedKeys()), QPoint(5, 5));
        host.window.move(400, 300);
    }
    // What the window shows where a part of the control lies.
    QImage Picture(QWidget* part) {
        // The grab is taken from the window and not from the part, so the background shows through
        // where the part paints nothing. The fixed format keeps pixel comparisons independent of
        // what the grab returns.
        return host.window.grab(QRect(part->mapTo(&host.window, QPoint(0, 0)), part->size()))
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    }
};

} // namespace

TEST(HistogramLevels, GeometryAndKeyedValues) {
    LevelsHost h;
    ASSERT_TRUE(kittest::ShowExposed(h.host.window));
    HistogramLevelsWidget* levels = h.levels;
    EXPECT_EQ(levels->size(), QSize(278, 155));
    EXPECT_EQ(levels->InputPart()->width(), 268);
    EXPECT_EQ(levels->InputPart()->height(), 117);
    QSignalSpy changed(levels, &HistogramLevelsWidget::SignalValueChanged);
    QSignalSpy committed(levels, &HistogramLevelsWidget::SignalValueCommitted);

    // By key, a slot that was not set reads as 0.0; the call without a key gives an invalid value.
    EXPECT_EQ(levels->Value("key0"), QVariant(0.0)) << "nothing stored yet";
    EXPECT_FALSE(levels->Value().isValid());
    levels->SetValue("key0", QVariant(0.5));
    // This is the left edge of the stop's picture. The picture is 11 wide, so its middle lies at
    // 127 + 5 = 132, the same column that Column(0.5) gives.
    EXPECT_EQ(levels->InputPart()->StopPictureX(InputLevels::BlackStop), 127);
    levels->SetValue("key2", QVariant(1.0));
    // The position is a fraction of the way from black to white, not of the bar: black stands at
    // 0.5 here, yet a gamma of 1 still reads 0.505. It solves (1 - p)^2.3 x 4.99 + 0.01 = 1.
    EXPECT_NEAR(levels->InputPart()->GammaPosition(), 0.505, 0.002);
    // The fourth and fifth keys of a group are output black and output white. Unlike the input
    // stops, these two may cross.
    levels->SetValue("key3", QVariant(0.8));
    levels->SetValue("key4", QVariant(0.1));
    EXPECT_DOUBLE_EQ(levels->OutputPart()->StopValue(OutputLevels::BlackStop), 0.8) << "black may pass white";
    // A key of another channel group is stored but not shown; nor are values that are no number.
    levels->SetValue("key5", QVariant(0.9));
    // The white stop must stay at 1.0. A stored NaN would spoil the gamma position, which is
    // measured between black and white.
    levels->SetValue("key1", QVariant(std::numeric_limits<double>::quiet_NaN()));
    levels->SetValue("unknown", QVariant(0.3));
    EXPECT_DOUBLE_EQ(levels->InputPart()->StopValue(InputLevels::BlackStop), 0.5);
    EXPECT_DOUBLE_EQ(levels->InputPart()->StopValue(InputLevels::WhiteStop), 1.0);
    EXPECT_EQ(levels->Value("key5"), QVariant(0.9));
    EXPECT_EQ(changed.count() + committed.count(), 0) << "model values are no edit";

    // The red channel shows its own group; a group never set keeps the stops as they were.
    levels->SetChannel(3);
    levels->SetValue("key5", QVariant(0.9));
    EXPECT_DOUBLE_EQ(levels->InputPart()->StopValue(InputLevels::BlackStop), 0.9);
    // No key of this channel's group has been set, so the stop stays at the 0.9 left by the
    // channel shown before.
    levels->SetChannel(6);
    EXPECT_DOUBLE_EQ(levels->InputPart()->StopValue(InputLevels::BlackStop), 0.9);
}

TEST(HistogramLevels, InputStopsKeepTheirOrderAndGammaRunsBetweenThem) {
    LevelsHost h;
    ASSERT_TRUE(kittest::ShowExposed(h.host.window));
    InputLevels* input = h.levels->InputPart();
    QSignalSpy changed(h.levels, &HistogramLevelsWidget::SignalValueChanged);
    QSignalSpy committed(h.levels, &HistogramLevelsWidget::SignalValueCommitted);
    h.levels->SetValue("key0", QVariant(0.2));
    h.levels->SetValue("key1", QVariant(0.6));
    // The histogram takes rows 0 to 108 of the part and the stops' pictures, 8 high, the rows 109
    // to 116. A press at 112 on a stop's column therefore lands on its picture.
    const int stopY = 112;

    // Black dragged towards and past white stops at the last value below it.
    Send(input, QEvent::MouseButtonPress, QPoint(Column(0.2), stopY), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(changed.count(), 0) << "picking a stop reports nothing yet";
    // White stands at 0.6, so the first two moves are taken and the last two refused. Black stays
    // at 0.55 and is not pushed up against white.
    for (double v : {0.4, 0.55, 0.7, 0.95})
        Send(input, QEvent::MouseMove, QPoint(Column(v), stopY), Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(input->StopValue(InputLevels::BlackStop), 0.55, 0.005);
    ASSERT_EQ(changed.count(), 4) << "every move reports, also when the stop stays";
    for (const auto& signal : changed) {
        EXPECT_EQ(signal.at(0).value<TreeItem::Control>(), TreeItem::ControlFloat);
        EXPECT_EQ(signal.at(1).value<std::string>(), "key0");
        // The third argument is 0 for the changes reported during a drag of a stop.
        EXPECT_EQ(signal.at(2).toInt(), 0);
    }
    Send(input, QEvent::MouseButtonRelease, QPoint(Column(0.95), stopY), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(committed.count(), 1);
    EXPECT_EQ(committed.at(0).at(1).value<std::string>(), "key0");
    EXPECT_NEAR(h.levels->Value("key0").toDouble(), 0.55, 0.005);
    // After the commit the control holds both sides of the edit: Value gives the new number and
    // CommittedValue the one from before the gesture, here 0.2.
    EXPECT_DOUBLE_EQ(h.levels->CommittedValue("key0").toDouble(), 0.2);

    // White cannot pass black either.
    Send(input, QEvent::MouseButtonPress, QPoint(Column(0.6), stopY), Qt::LeftButton, Qt::LeftButton);
    // One jump straight past black, with no accepted move before it, so white keeps exactly the
    // 0.6 it was set to.
    Send(input, QEvent::MouseMove, QPoint(Column(0.1), stopY), Qt::NoButton, Qt::LeftButton);
    Send(input, QEvent::MouseButtonRelease, QPoint(Column(0.1), stopY), Qt::LeftButton, Qt::NoButton);
    EXPECT_DOUBLE_EQ(input->StopValue(InputLevels::WhiteStop), 0.6);

    // Gamma onto black reads 5, onto white 0.01; halfway (1 - 0.5)^2.3 x 4.99 + 0.01.
    h.levels->SetValue("key0", QVariant(0.0));
    h.levels->SetValue("key1", QVariant(1.0));
    h.levels->SetValue("key2", QVariant(InputLevels::GammaFromPosition(0.5)));
    EXPECT_NEAR(input->StopValue(InputLevels::GammaStop), std::pow(0.5, 2.3) * 4.99 + 0.01, 1e-9);
    EXPECT_NEAR(input->StopValue(InputLevels::GammaStop), 1.023, 0.001);
    Send(input, QEvent::MouseButtonPress, QPoint(Column(0.5), stopY), Qt::LeftButton, Qt::LeftButton);
    // One column left of black's own. The position is held at the black end, so gamma reads its
    // upper limit and does not run beyond 5.
    Send(input, QEvent::MouseMove, QPoint(Column(0.0) - 1, stopY), Qt::NoButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(input->StopValue(InputLevels::GammaStop), 5.0);
    Send(input, QEvent::MouseMove, QPoint(Column(1.0), stopY), Qt::NoButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(input->StopValue(InputLevels::GammaStop), 0.01);
    Send(input, QEvent::MouseButtonRelease, QPoint(Column(1.0), stopY), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(committed.last().at(1).value<std::string>(), "key2");
}

TEST(HistogramLevels, APressInTheStripMovesTheNearestStop) {
    LevelsHost h;
    ASSERT_TRUE(kittest::ShowExposed(h.host.window));
    InputLevels* input = h.levels->InputPart();
    OutputLevels* output = h.levels->OutputPart();
    QSignalSpy changed(h.levels, &HistogramLevelsWidget::SignalValueChanged);
    const int inputY = 114;
    const int outputY = 18;
    // Brings the shown stops back to a known state, since a press in one case moves a stop for the
    // next. SetValue sends no signal; the clear drops what earlier presses reported.
    const auto reset = [&] {
        for (const char* key : {"key0", "key3"})
            h.levels->SetValue(key, QVariant(0.0));
        for (const char* key : {"key1", "key4"})
            h.levels->SetValue(key, QVariant(1.0));
        h.levels->SetValue("key2", QVariant(1.0));
        changed.clear();
    };
    // There is no move between press and release, so a reported change must come from the press
    // itself. That is the difference from a press on a stop's picture, which picks the stop up and
    // reports nothing until it moves.
    const auto press = [&](QWidget* part, int x, int y) {
        Send(part, QEvent::MouseButtonPress, QPoint(x, y), Qt::LeftButton, Qt::LeftButton);
        Send(part, QEvent::MouseButtonRelease, QPoint(x, y), Qt::LeftButton, Qt::NoButton);
    };
    // With gamma at 1 its stop sits near 0.505, so a press at 0.45 is 0.055 from gamma and 0.45
    // from black. The notify column is the third signal argument: 1 for a strip press on the input
    // part, 0 on the output part.
    const struct {
        const char* name;
        bool inputPart;
        int x;
        const char* key;
        int notify;
    } cases[] = {
        {"input: between the stops, nearest gamma", true, Column(0.45), "key2", 1},
        {"input: near black", true, Column(0.1), "key0", 1},
        {"input: near white", true, Column(0.9), "key1", 1},
        {"output: exactly halfway moves white", false, 4 + 1 + 128, "key4", 0},
        {"output: nearer black", false, Column(0.3), "key3", 0},
    };
    for (const auto& c : cases) {
        reset();
        // The cast gives both branches a common type; the two part classes are unrelated pointers
        // to the conditional operator.
        press(c.inputPart ? static_cast<QWidget*>(input) : output, c.x, c.inputPart ? inputY : outputY);
        ASSERT_EQ(changed.count(), 1) << c.name;
        EXPECT_EQ(changed.at(0).at(1).value<std::string>(), c.key) << c.name;
        EXPECT_EQ(changed.at(0).at(2).toInt(), c.notify) << c.name;
    }

    // A press outside stops and strip does nothing; another button is left to the panel.
    reset();
    // Row 40 lies in the histogram, above the strip.
    press(input, Column(0.5), 40);
    Send(input, QEvent::MouseButtonPress, QPoint(Column(0.1), inputY), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(changed.count(), 0);

    // With white left of black there is no room for gamma: the press picks black or white, and
    // nothing reported is ever not a number.
    reset();
    // Black and white coincide, so the span that a gamma position is measured in is zero.
    h.levels->SetValue("key0", QVariant(0.6));
    h.levels->SetValue("key1", QVariant(0.6));
    press(input, Column(0.7), inputY);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_NE(changed.at(0).at(1).value<std::string>(), "key2");
    for (const char* key : {"key0", "key1", "key2"})
        EXPECT_TRUE(std::isfinite(h.levels->Value(key).toDouble())) << key;
}

TEST(HistogramLevels, HistogramColumnsPerChannelWithinEachArraysLength) {
    LevelsHost h;
    ASSERT_TRUE(kittest::ShowExposed(h.host.window));
    InputLevels* input = h.levels->InputPart();
    const QColor background = kittest::BackgroundWindow::kColor;
    const auto picture = [&] { return h.Picture(input); };
    // Low enough that a column of half height still covers it, so the checks on this row depend on
    // which bins are drawn and not on how tall they are.
    const int row = 100; // near the bottom of the 109-row histogram
    // No bins: only the frame and the stops.
    EXPECT_TRUE(kittest::PixelIs(picture(), {60, row}, background, 0, "Levels-empty"));

    // 128 bins over 256 columns: every bin a one-pixel column under a scale of 2.
    const QVector<float> full(128, 1.0f);
    h.levels->SetHistogram(full, full, full, full, full, 128);
    h.levels->SetChannel(3);
    QImage image = picture();
    // Bin n stands at bar column 2n, so column 20 shows bin 10 and column 21 is left as the bar's
    // dark ground. The 5 added to x is the margin of 4 plus the frame.
    EXPECT_TRUE(kittest::PixelIs(image, {5 + 20, row}, Qt::red, 0, "Levels-red-column"));
    EXPECT_TRUE(kittest::PixelIs(image, {5 + 21, row}, QColor(51, 51, 51), 0, "Levels-gap"));

    // The composite channels: red, green and blue added up, or the fifth histogram in grey.
    h.levels->SetChannel(1);
    // The three histograms are equally full, so red, green and blue add up to white.
    EXPECT_TRUE(kittest::PixelIs(picture(), {5 + 20, row}, Qt::white, 0, "Levels-rgb-added"));
    h.levels->SetChannel(2);
    EXPECT_TRUE(kittest::PixelIs(picture(), {5 + 20, row}, QColor(Qt::gray), 0, "Levels-composite"));

    // Histograms of other lengths than the red one are read within their own length.
    const QVector<float> red(512, 0.5f);
    const QVector<float> shortGreen(10, 1.0f);
    h.levels->SetHistogram(red, shortGreen, {}, {}, {}, 512);
    h.levels->SetChannel(1);
    image = picture();
    // With 512 bins a bar column stands for two of them. Column 2 falls on bins around 4, within
    // the ten green ones, and red plus green is yellow. Column 200 falls near bin 400, where green
    // has nothing and red remains alone.
    EXPECT_TRUE(kittest::PixelIs(image, {5 + 2, row}, QColor(255, 255, 0), 0, "Levels-short-green"));
    EXPECT_TRUE(kittest::PixelIs(image, {5 + 200, row}, Qt::red, 0, "Levels-green-missing"));
    // Red bins of 0.5 reach up about 54 of the 109 rows, so row 20 still shows the ground.
    EXPECT_TRUE(kittest::PixelIs(image, {5 + 200, 20}, QColor(51, 51, 51), 0, "Levels-half-height"));
    h.levels->SetChannel(6);
    // The alpha histogram was passed empty, so its channel has no columns although the bin count
    // says 512.
    EXPECT_TRUE(kittest::PixelIs(picture(), {5 + 100, row}, QColor(51, 51, 51), 0, "Levels-no-alpha"));

    // The stops are the theme's pictures.
    const QImage black = QPixmap(QStringLiteral(":/Icons/Special/stop_black.png")).toImage();
    // Stops the test if the picture cannot be loaded, since the pixel read below needs a real
    // image of this size.
    ASSERT_EQ(black.size(), QSize(11, 8));
    h.levels->SetChannel(1);
    h.levels->SetValue("key0", QVariant(0.5));
    // The picture starts at column 127 and row 109 of the part; its pixel (5, 6) lies on the
    // stop's middle column.
    EXPECT_TRUE(
        kittest::PixelIs(picture(), {127 + 5, 109 + 6}, black.pixelColor(5, 6), 0, "Levels-black-stop"));
}

TEST(HistogramLevels, APartTooNarrowForABarReportsOnlyNumbers) {
    kittest::BackgroundWindow host(QSize(60, 140));
    auto* input = host.Add(new InputLevels());
    // The margins and frame take 12 of the 268 columns in the normal part, so a width of 13 leaves
    // a bar of one column. The scale, bar width less one, is then 0, and turning a column into a
    // value must not divide by it.
    input->resize(13, 117);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy changed(input, &InputLevels::SignalInputLevelChanged);
    // Presses on each column of the part and drags to the mirrored one, so the stops are tried
    // from both sides.
    for (int x = 0; x < 13; ++x) {
        Send(input, QEvent::MouseButtonPress, QPoint(x, 112), Qt::LeftButton, Qt::LeftButton);
        Send(input, QEvent::MouseMove, QPoint(12 - x, 112), Qt::NoButton, Qt::LeftButton);
        Send(input, QEvent::MouseButtonRelease, QPoint(12 - x, 112), Qt::LeftButton, Qt::NoButton);
    }
    EXPECT_GT(changed.count(), 0);
    for (int stop : {InputLevels::BlackStop, InputLevels::WhiteStop, InputLevels::GammaStop})
        EXPECT_TRUE(std::isfinite(input->StopValue(stop))) << stop;
    // One bar column has to take 64 bins; the grab forces a paint with them.
    input->SetHistograms({QVector<float>(64, 1.0f), {}, {}, {}, {}});
    (void)kittest::Grab(*input);
}

TEST(WheelOverlay, PressesSetHueAndSaturationFromTheCentre) {
    kittest::BackgroundWindow host(QSize(160, 160));
    auto* wheel = host.Add(new WheelOverlay(WheelOverlay::Midtones));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy hue(wheel, &WheelOverlay::SignalHueAngleChanged);
    QSignalSpy hueCommitted(wheel, &WheelOverlay::SignalHueAngleCommitted);
    // The centre of the wheel is (61, 61). Angles start at the top and run clockwise, and the
    // saturation is the distance from the centre over 49, so 30 pixels give about 0.61.
    const struct {
        const char* name;
        QPoint at;
        int angle;
        double saturation;
        int mode;
    } cases[] = {
        {"centre", {61, 61}, 0, 0.0, WheelOverlay::InnerDrag},
        {"3 o'clock, 30 px", {91, 61}, 90, 30.0 / 49.0, WheelOverlay::InnerDrag},
        {"6 o'clock beyond the disc is clamped", {61, 61 + 52}, 180, 1.0, WheelOverlay::RingDrag},
    };
    for (const auto& c : cases) {
        hue.clear();
        Send(wheel, QEvent::MouseButtonPress, c.at, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(wheel->Mode(), c.mode) << c.name;
        EXPECT_EQ(wheel->value(), c.angle) << c.name;
        // A press on the ring sets the hue alone, so there is no saturation to compare for it.
        if (c.mode == WheelOverlay::InnerDrag) {
            EXPECT_NEAR(wheel->Saturation(), c.saturation, 1e-9) << c.name;
        }
        EXPECT_EQ(hue.count(), 1) << c.name;
        Send(wheel, QEvent::MouseButtonRelease, c.at, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(wheel->Mode(), WheelOverlay::Idle);
    }
    EXPECT_EQ(hueCommitted.count(), 3);

    // A ring press turns the hue and keeps the saturation.
    Send(wheel, QEvent::MouseButtonPress, QPoint(91, 61), Qt::LeftButton, Qt::LeftButton);
    Send(wheel, QEvent::MouseButtonRelease, QPoint(91, 61), Qt::LeftButton, Qt::NoButton);
    const double saturation = wheel->Saturation();
    // 55 pixels left of the centre is on the ring at 270 degrees. The handle goes round to that
    // side but keeps its 30 pixels from the centre, which puts it at x = 31.
    Send(wheel, QEvent::MouseButtonPress, QPoint(61 - 55, 61), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(wheel->value(), 270);
    EXPECT_NEAR(wheel->Saturation(), saturation, 1e-9);
    EXPECT_NEAR(wheel->Handle().x(), 61 - 30, 1e-9);
    Send(wheel, QEvent::MouseButtonRelease, QPoint(61 - 55, 61), Qt::LeftButton, Qt::NoButton);

    // Far out, or with a second button held, a press does nothing.
    hue.clear();
    // 62 pixels above the centre is y = -1, just outside the widget; the event still arrives
    // because it is sent directly.
    Send(wheel, QEvent::MouseButtonPress, QPoint(61, 61 - 62), Qt::LeftButton, Qt::LeftButton);
    Send(wheel, QEvent::MouseButtonPress, QPoint(61, 70), Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(hue.count(), 0);
    EXPECT_EQ(wheel->Mode(), WheelOverlay::Idle);

    // Hue 359 and hue 0 give one colour: the divisor is 359.
    wheel->SetHueAngle(359.0f);
    const QColor at359 = wheel->HueColor();
    wheel->SetHueAngle(0.0f);
    // 359 / 359 is a full turn and comes out as the same red as 0. A divisor of 360 would leave a
    // trace of blue in it.
    EXPECT_EQ(at359, wheel->HueColor());
    EXPECT_EQ(wheel->HueColor(), QColor(255, 0, 0));
    // The colour under the handle comes from the colour square at the handle less 11, 11.
    const QImage square(QStringLiteral(":/Icons/Special/color_wheel_square.png"));
    ASSERT_EQ(square.size(), QSize(100, 100));
    wheel->SetSaturation(0.5);
    const QPointF handle = wheel->Handle();
    // The 100 pixel square has its middle at 50 = 61 - 11. With hue 0 and saturation 0.5 the
    // handle is at (61, 36.5), which reads the pixel (50, 25).
    EXPECT_EQ(wheel->ColorUnderHandle(),
              square.pixelColor(static_cast<int>(handle.x() - 11), static_cast<int>(handle.y() - 11)));
}

TEST(ColorCorrectionControl, KeyedValuesSignalCodesAndTheSaturationGradient) {
    // Three keys per wheel, in the order hue, saturation, lightness: cc0 to cc2 for the
    // highlights, cc3 to cc5 for the midtones and cc6 to cc8 for the shadows.
    std::array<std::string, 9> keys;
    for (int i = 0; i < 9; ++i)
        keys[i] = "cc" + std::to_string(i);
    kittest::BackgroundWindow host(QSize(420, 300));
    auto* control = host.Add(new ColorCorrectionControlWidget(1001, ColorCorrectionControlFactoryData(keys)),
                             QPoint(0, 0));
    control->resize(400, 284);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_EQ(control->height(), 284);
    // Wheels are 122 pixels across. The second one touches the right edge, and the third starts at
    // 162 and ends at 284, the height of the control.
    EXPECT_EQ(control->Wheel(1)->pos(), QPoint(400 - 122, 81));
    EXPECT_EQ(control->Wheel(2)->pos(), QPoint(0, 162));
    EXPECT_EQ(control->SaturationSlider(0)->Scrubber()->Decimals(), 2);
    QSignalSpy changed(control, &ColorCorrectionControlWidget::SignalValueChanged);
    QSignalSpy committed(control, &ColorCorrectionControlWidget::SignalValueCommitted);

    EXPECT_FALSE(control->Value("cc0").isValid()) << "nothing stored yet";
    control->SetValue("cc5", QVariant(0.5));
    // The saturation slider's gradient begins at the grey of the wheel's lightness: 255 x 0.5 is
    // cut down to 127.
    EXPECT_EQ(control->SaturationSlider(1)->SliderWidget()->StartColor(), QColor(127, 127, 127));
    EXPECT_DOUBLE_EQ(control->LightnessSlider(1)->Value().toDouble(), 0.5);
    // A keyed hue turns the ring and leaves the handle; the next keyed saturation follows the hue.
    control->SetValue("cc4", QVariant(0.5));
    const QPointF before = control->Wheel(1)->Handle();
    EXPECT_NEAR(before.y(), 61 - 24.5, 1e-9);
    control->SetValue("cc3", QVariant(90.0f));
    EXPECT_EQ(control->Wheel(1)->sliderPosition(), 90);
    EXPECT_EQ(control->Wheel(1)->Handle(), before);
    EXPECT_EQ(control->SaturationSlider(1)->SliderWidget()->EndColor(), control->Wheel(1)->HueColor());
    // The number is the same as before, yet it must not be skipped as unchanged: storing it is
    // what places the handle at the new hue, 0.5 x 49 = 24.5 pixels right of the centre.
    control->SetValue("cc4", QVariant(0.5));
    EXPECT_NEAR(control->Wheel(1)->Handle().x(), 61 + 24.5, 1e-9);
    EXPECT_NEAR(control->Wheel(1)->Handle().y(), 61, 1e-9);
    EXPECT_EQ(changed.count() + committed.count(), 0) << "model values are no edit";
    EXPECT_EQ(control->Value("cc3"), QVariant(90.0f));

    // A drag on the shadows wheel: hue as an angle, saturation as a real number, each under its
    // key, previews first lagging one move behind, the commits at the release.
    WheelOverlay* wheel = control->Wheel(2);
    Send(wheel, QEvent::MouseButtonPress, QPoint(61, 61 - 20), Qt::LeftButton, Qt::LeftButton);
    Send(wheel, QEvent::MouseMove, QPoint(61 + 20, 61), Qt::NoButton, Qt::LeftButton);
    // Press and move each report a hue and then a saturation, which makes four signals, with the
    // hue at the even places.
    ASSERT_EQ(changed.count(), 4);
    EXPECT_EQ(changed.at(0).at(0).value<TreeItem::Control>(), TreeItem::ControlAngle);
    EXPECT_EQ(changed.at(0).at(1).value<std::string>(), "cc6");
    EXPECT_EQ(changed.at(1).at(0).value<TreeItem::Control>(), TreeItem::ControlFloat);
    EXPECT_EQ(changed.at(1).at(1).value<std::string>(), "cc7");
    EXPECT_EQ(changed.at(2).at(2).toInt(), 0);
    EXPECT_EQ(control->Value("cc6"), QVariant(0.0f)) << "the move's preview reads the angle before it";
    Send(wheel, QEvent::MouseButtonRelease, QPoint(61 + 20, 61), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(committed.count(), 2);
    EXPECT_EQ(committed.at(0).at(1).value<std::string>(), "cc6");
    EXPECT_EQ(committed.at(1).at(1).value<std::string>(), "cc7");
    EXPECT_EQ(control->Value("cc6"), QVariant(90.0f));
    // The release point is 20 pixels from the centre, so the saturation is 20 / 49. The slider
    // beside the wheel has to follow to the same number.
    EXPECT_NEAR(control->Value("cc7").toDouble(), 20.0 / 49.0, 1e-9);
    EXPECT_NEAR(control->SaturationSlider(2)->Value().toDouble(), 20.0 / 49.0, 1e-9);
    EXPECT_FALSE(control->CommittedValue("cc6").isValid()) << "the gesture began before any value";

    // The highlights' lightness slider reports under its key as a real number.
    changed.clear();
    committed.clear();
    Slider* lightness = control->LightnessSlider(0)->SliderWidget();
    // Goes through the slider's own press, move and release, as a drag would. Position 25 is
    // reported as 0.25, and the saturation gradient now begins at 255 x 0.25, cut down to 63.
    lightness->setSliderDown(true);
    lightness->setSliderPosition(25);
    lightness->setSliderDown(false);
    ASSERT_GE(committed.count(), 1);
    EXPECT_EQ(committed.last().at(0).value<TreeItem::Control>(), TreeItem::ControlFloat);
    EXPECT_EQ(committed.last().at(1).value<std::string>(), "cc2");
    EXPECT_DOUBLE_EQ(control->Value("cc2").toDouble(), 0.25);
    EXPECT_EQ(control->SaturationSlider(0)->SliderWidget()->StartColor(), QColor(63, 63, 63));
}
