// Number entry on real windows: the hand-drawn slider, the label scrubber (scrubbing with global
// pointer offsets, the inline editor and its keys), the slider control and the scale, vector and
// point controls built from scrubbers.

#include "WidgetTestSupport.h"

#include <kit/ApplicationConstants.h>
#include <kit/Component3DControls.h>
#include <kit/LabelScrubber.h>
#include <kit/Slider.h>
#include <kit/SliderControl.h>
#include <kit/ToolButton.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/Scale3DLinked.h>
#include <model/ValueMetaTypes.h>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QValidator>

#include <cmath>

using namespace oxel::ui::common;

namespace {

// A window holding the widget beside a plain line edit, so that focus has somewhere to go.
struct Host {
    QWidget window;
    QLineEdit* other = nullptr;
    // The layout reparents the widget to the window, so it must come from new: the window deletes
    // it when the Host goes out of scope, and pointers to it or its children are good for no
    // longer than that. The stretch of 1 gives it the width that the 40 pixel line edit leaves.
    explicit Host(QWidget* widget, int width = 360) {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(widget, 1);
        other = new QLineEdit();
        other->setFixedWidth(40);
        layout->addWidget(other);
        window.move(400, 300);
        window.resize(width, 60);
    }
};

// A press on the widget's point, moves by the given global offsets from it (the first arms the
// scrub), then the release at the last one.
void Scrub(QWidget* target, const QPoint& at, const QList<QPoint>& offsets, bool release = true) {
    // The global origin is taken once, before the press, so every offset is measured from the
    // press point and not from the move before it. Offsets {9, 0} and {30, 0} therefore end 30
    // pixels out, not 39.
    const QPoint global = target->mapToGlobal(at);
    kittest::SendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
    QPoint last;
    for (const QPoint& offset : offsets) {
        // Built by hand because the scrubber follows global positions, which have to agree with
        // the local ones. For a move Qt expects NoButton as the cause and the held button in the
        // button state; without the latter it would not look like a drag. sendEvent delivers at
        // once, so no event loop has to run between the steps.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + offset), QPointF(global + offset), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        last = offset;
    }
    if (!release)
        return;
    // The released button is named as the cause and is already gone from the button state, as in a
    // real release. With an empty offset list, last is still (0, 0) and the release falls on the
    // press point.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at + last), QPointF(global + last), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

// A click that opens the scrubber's inline editor.
void OpenEditor(LabelScrubber* scrubber) {
    // The one move has no offset, so the pointer stays inside the click tolerance and the release
    // counts as a click instead of the end of a scrub. The editor is open when this returns, but
    // its focus may come later, so tests that type wait for that first.
    Scrub(scrubber, QPoint(scrubber->width() - 10, 8), {QPoint(0, 0)});
}

} // namespace

TEST(LabelScrubber, ScrubbingMovesByTheRangeAndStopsAtItsEnds) {
    // The step per pixel depends on the range: over 0 to 1, 50 pixels give 0.5, and over 0 to 10,
    // 37 pixels give 3.7, so 100 pixels cross the range. The ranges of 1010 and 2000 move by 1 per
    // pixel instead. Right and up add, left and down subtract: {10, -7} from 5 gives 5 + 10 + 7 =
    // 22, and {-12, 3} gives 5 - 12 - 3 = -10.
    const struct {
        const char* name;
        int type;
        double minimum, maximum;
        int options;
        // Doubles as the expected committed value, since a scrub leaves the committed value at
        // what it was before the press.
        double start;
        QList<QPoint> offsets;
        double expected;
    } cases[] = {
        {"half a unit range in 50 px", LabelScrubber::DoubleType, 0, 1, 0, 0.0, {{2, 0}, {50, 0}}, 0.5},
        {"then it stops at the top",
         LabelScrubber::DoubleType,
         0,
         1,
         0,
         0.0,
         {{2, 0}, {50, 0}, {150, 0}},
         1.0},
        {"right and down", LabelScrubber::DoubleType, -1000, 1000, 0, 0.0, {{2, 0}, {10, 4}}, 6.0},
        {"up increases", LabelScrubber::IntType, -1000, 1000, 0, 5.0, {{2, 0}, {10, -7}}, 22.0},
        {"left stops at the bottom", LabelScrubber::IntType, -10, 1000, 0, 0.0, {{-2, 0}, {-40, 0}}, -10.0},
        {"even only: 3.7 gives 4",
         LabelScrubber::IntType,
         0,
         10,
         LabelScrubber::EvenOnly,
         0.0,
         {{2, 0}, {37, 0}},
         4.0},
        // A quick drag: the first move already lies past the click tolerance of 5 pixels.
        {"a first move of 10 px slides by it",
         LabelScrubber::DoubleType,
         -1000,
         1000,
         0,
         0.0,
         {{10, 0}},
         10.0},
        {"and the moves after it go on",
         LabelScrubber::DoubleType,
         -1000,
         1000,
         0,
         0.0,
         {{9, 0}, {30, 0}},
         30.0},
        {"a quick drag to the left", LabelScrubber::IntType, -1000, 1000, 0, 5.0, {{-12, 3}}, -10.0},
    };
    for (const auto& c : cases) {
        auto* scrubber = new LabelScrubber(c.type, c.minimum, c.maximum, c.options);
        scrubber->SetDecimals(1);
        Host host(scrubber);
        ASSERT_TRUE(kittest::ShowExposed(host.window));
        scrubber->SetValue(QVariant(c.start));
        // The spies are attached after SetValue, so they count the signals of the scrub alone.
        QSignalSpy changed(scrubber, &LabelScrubber::SignalValueChanged);
        QSignalSpy released(scrubber, &LabelScrubber::SignalMouseRelease);
        QSignalSpy finished(scrubber, &LabelScrubber::SignalEditingFinished);
        Scrub(scrubber, QPoint(20, 8), c.offsets);
        EXPECT_DOUBLE_EQ(scrubber->DoubleValue(), c.expected) << c.name;
        // Even after the release the committed value is the old one. Whoever handles the end of
        // the edit can thus read both the state before and the state after from the scrubber.
        EXPECT_DOUBLE_EQ(scrubber->DoubleCommittedValue(), c.start) << c.name;
        // Reports made during a scrub carry 0. The end is told by the release and editing-finished
        // signals, each sent once, however many moves there were.
        for (const auto& signal : changed)
            EXPECT_EQ(signal.at(0).toInt(), 0) << c.name;
        EXPECT_EQ(released.count(), 1) << c.name;
        EXPECT_EQ(finished.count(), 1) << c.name;
        // The decimals are read back from the scrubber and not taken as the 1 set above, so the
        // same line serves the integer and the double cases.
        EXPECT_EQ(scrubber->ShownText(), QString::number(c.expected, 'f', scrubber->Decimals())) << c.name;
    }
}

TEST(LabelScrubber, AClickOpensTheEditorWithTheDigitsTheValueNeeds) {
    auto* scrubber = new LabelScrubber(LabelScrubber::DoubleType, -100, 100, 0);
    Host host(scrubber);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    // The decimals are a minimum for the editor, not a limit: 2.5 with 0 decimals opens as "2.5"
    // and -0.125 with 1 opens with all three digits, while 3.0 with 2 is padded to "3.00". Cutting
    // the text to the label's decimals would change the value as soon as the entry was confirmed.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{2.5, 0, "2.5"}, {3.0, 0, "3"}, {3.0, 2, "3.00"}, {-0.125, 1, "-0.125"}};
    for (const auto& c : cases) {
        scrubber->SetDecimals(c.decimals);
        scrubber->SetValue(QVariant(c.value));
        QSignalSpy released(scrubber, &LabelScrubber::SignalMouseRelease);
        OpenEditor(scrubber);
        EXPECT_TRUE(scrubber->IsEditing()) << c.text;
        EXPECT_TRUE(scrubber->InlineEditor()->isVisible()) << c.text;
        EXPECT_EQ(scrubber->InlineEditor()->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(released.count(), 0) << "a click that opens the editor is no drag";
        // Setting the indeterminate state, even to false, closes an open editor. It serves here to
        // get back to the label before the next case sets its value.
        scrubber->SetIndeterminate(false);
        EXPECT_FALSE(scrubber->IsEditing());
    }
    // The last case left -0.125 in the scrubber, so the lone dash shows that the indeterminate
    // state hides a number that is there.
    scrubber->SetIndeterminate(true);
    EXPECT_EQ(scrubber->ShownText(), "-");
}

TEST(LabelScrubber, TypedEntriesAloneAndTheirKeys) {
    auto* scrubber = new LabelScrubber(LabelScrubber::DoubleType, 0, 100, 0);
    scrubber->SetDecimals(1);
    Host host(scrubber);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy finished(scrubber, &LabelScrubber::SignalEditingFinished);
    // All cases run on one scrubber and start again from 42, so an expected 42 after "150" or "7"
    // means the entry was dropped. Used alone, the scrubber does not pull 150 back to its top of
    // 100; the slider control further down does.
    const struct {
        const char* typed;
        Qt::Key key;
        double expected;
        int reports;
        int lastKeyBeforeClose;
    } cases[] = {
        {"42", Qt::Key_Return, 42.0, 1, LabelScrubber::ReturnKey},
        // Not an acceptable entry: the editor does not report it, and Return just closes it.
        {"150", Qt::Key_Return, 42.0, 0, LabelScrubber::ReturnKey},
        {"7", Qt::Key_Escape, 42.0, 0, LabelScrubber::EscapeKey},
        // Left unchanged by Tab, the editor still closes and reports the end of the edit.
        {"42", Qt::Key_Tab, 42.0, 1, LabelScrubber::TabKey},
    };
    for (const auto& c : cases) {
        int lastKey = 0;
        // The body is a lambda that returns an AssertionResult because the ASSERT macros return
        // void and cannot be used in it. A failure is handed back and checked by the ASSERT_TRUE
        // around the call.
        ASSERT_TRUE(kittest::WhileActive(host.window, [&]() -> ::testing::AssertionResult {
            scrubber->SetValue(QVariant(42.0));
            // Cleared after SetValue, so the count below covers this one edit and nothing from the
            // case before.
            finished.clear();
            OpenEditor(scrubber);
            if (!kittest::WaitFor([&] { return scrubber->InlineEditor()->hasFocus(); }))
                return ::testing::AssertionFailure() << "the editor never took the focus";
            QLineEdit* editor = scrubber->InlineEditor();
            // The typed text has to replace the number the editor opened with; without the
            // selection it would be added to it.
            editor->selectAll();
            QTest::keyClicks(editor, QString::fromLatin1(c.typed));
            // Which key the scrubber noted when the editor lost the focus.
            struct KeyProbe : QObject {
                LabelScrubber* scrubber;
                int* seen;
                // Returning false lets the event go on to the editor, so the probe watches the
                // closing without changing it.
                bool eventFilter(QObject*, QEvent* event) override {
                    if (event->type() == QEvent::FocusOut)
                        *seen = scrubber->LastKey();
                    return false;
                }
            } keyProbe;
            keyProbe.scrubber = scrubber;
            keyProbe.seen = &lastKey;
            // Qt calls the filter installed last first, so the probe reads the key before the
            // editor or an earlier filter handles the loss of focus. That is the moment that
            // matters, because once the editor has closed the scrubber is back at OtherKey, as
            // checked below.
            editor->installEventFilter(&keyProbe);
            QTest::keyClick(editor, c.key);
            // The probe lives on the lambda's stack while the editor lives on into the next case,
            // so it is taken off before it goes out of scope.
            editor->removeEventFilter(&keyProbe);
            return ::testing::AssertionSuccess();
        })) << c.typed;
        EXPECT_FALSE(scrubber->IsEditing()) << c.typed;
        EXPECT_FALSE(scrubber->InlineEditor()->isVisible()) << c.typed;
        EXPECT_DOUBLE_EQ(scrubber->DoubleValue(), c.expected) << c.typed;
        EXPECT_EQ(finished.count(), c.reports) << c.typed;
        EXPECT_EQ(lastKey, c.lastKeyBeforeClose) << c.typed;
        // The noted key belongs to one edit. If it outlasted the close, a later edit ended by a
        // click elsewhere could be taken for one ended by Return or Escape.
        EXPECT_EQ(scrubber->LastKey(), LabelScrubber::OtherKey) << c.typed;
    }
}

TEST(LabelScrubber, ValidatorsAreLocaleFreeAndEvenOnlyTakesAnyEvenNumber) {
    // A validator takes the default locale when it is constructed, so the German one, with its
    // decimal comma, has to be in force while the scrubbers are built. That "2.5" is still
    // acceptable shows they do not depend on it.
    QLocale::setDefault(QLocale(QLocale::German));
    LabelScrubber doubles(LabelScrubber::DoubleType, 0, 100, 0);
    LabelScrubber whole(LabelScrubber::IntType, 0, 100, 0);
    LabelScrubber even(LabelScrubber::IntType, 0, 100, LabelScrubber::EvenOnly);
    // The default locale belongs to the whole process; left at German it would reach every test
    // that runs after this one.
    QLocale::setDefault(QLocale::c());
    const auto rate = [](LabelScrubber& s, const char* text) {
        // validate takes both the text and the cursor position by non-const reference, so each
        // needs a variable of its own.
        QString input = QString::fromLatin1(text);
        int position = 0;
        return s.InlineEditor()->validator()->validate(input, position);
    };
    // Intermediate means the text may stay while typing goes on but is no finished entry. Against
    // a top of 100, "150" is intermediate and "1000", with one digit more, is refused outright.
    // "3" is intermediate for the even scrubber because a further digit can make it even, as in
    // "30", and the empty text is too, so that the field can be cleared.
    const struct {
        LabelScrubber* scrubber;
        const char* text;
        QValidator::State state;
    } cases[] = {
        {&doubles, "2.5", QValidator::Acceptable},   {&doubles, "2,5", QValidator::Intermediate},
        {&doubles, "150", QValidator::Intermediate}, {&doubles, "1000", QValidator::Invalid},
        {&doubles, "-5", QValidator::Invalid},       {&whole, "1.5", QValidator::Invalid},
        {&even, "4", QValidator::Acceptable},        {&even, "10", QValidator::Acceptable},
        {&even, "30", QValidator::Acceptable},       {&even, "3", QValidator::Intermediate},
        {&even, "", QValidator::Intermediate},       {&even, "x", QValidator::Invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rate(*c.scrubber, c.text), c.state) << c.text;
}

TEST(LabelScrubber, ValuesKeepToTheirTypes) {
    // Integers drop the fraction towards zero, so -2.9 gives -2 and not -3. Unsigned values stop
    // at the ends of their type instead of wrapping: 6e9 gives 4294967295 and -3 gives 0. The
    // float case expects 0.1f, which is not the same number as the double 0.1.
    const struct {
        int type;
        double shown;
        QVariant expected;
    } cases[] = {
        {LabelScrubber::IntType, 2.9, QVariant(2)},
        {LabelScrubber::IntType, -2.9, QVariant(-2)},
        {LabelScrubber::UnsignedType, 6e9, QVariant(4294967295u)},
        {LabelScrubber::UnsignedType, -3.0, QVariant(0u)},
        {LabelScrubber::FloatType, 0.1, QVariant(0.1f)},
        {LabelScrubber::DoubleType, 0.1, QVariant(0.1)},
    };
    for (const auto& c : cases) {
        // The range of 1e10 either way is wider than any value in the table, so what changes a
        // value here is its type and not the bounds.
        LabelScrubber scrubber(c.type, -1e10, 1e10, 0);
        QSignalSpy changed(&scrubber, &LabelScrubber::SignalValueChanged);
        scrubber.SlotSetValue(c.shown);
        EXPECT_EQ(scrubber.Value(), c.expected) << c.type << " " << c.shown;
        // QVariant compares numbers of different types by converting them, so equality alone would
        // let a double 2.0 pass for an int 2. The type has to be checked by itself.
        EXPECT_EQ(scrubber.Value().metaType(), c.expected.metaType()) << c.type;
        EXPECT_EQ(changed.count(), 0);
    }
}

TEST(Slider, DragsReportZeroAndTheReleaseOneWhileKeysAndModelValuesReportNothing) {
    auto* slider = new Slider(0, 100, 0, {0.0, 0.5, 1.0}, QColor(), QColor());
    // The positions below are worked out from a width of 200: pixel 100 is about half of the range
    // and pixel 150 about three quarters. The leeway of 2 allows for a handle that does not travel
    // the full width.
    slider->setFixedSize(200, 20);
    Host host(slider);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy changed(slider, &Slider::SignalValueChanged);

    // The press jumps the handle to the pointer; the drag follows.
    kittest::SendMouse(slider, QEvent::MouseButtonPress, QPoint(100, 10), Qt::LeftButton);
    EXPECT_NEAR(slider->Position(), 50, 2);
    kittest::SendMouse(slider, QEvent::MouseMove, QPoint(150, 10), Qt::LeftButton);
    EXPECT_NEAR(slider->Position(), 75, 2);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(150, 10),
                   QPointF(slider->mapToGlobal(QPoint(150, 10))), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(slider, &up);
    // At least one report while dragging and the one at the release are needed for the loop and
    // the last check to mean something.
    ASSERT_GE(changed.count(), 2);
    for (int i = 0; i + 1 < changed.count(); ++i)
        EXPECT_EQ(changed.at(i).at(0).toInt(), 0);
    // The argument tells a finished change from a passing one: 0 while the handle moves, 1 once at
    // the release.
    EXPECT_EQ(changed.last().at(0).toInt(), 1);
    // The drag ended near 75, yet the committed value is still the 0 the slider was built with, so
    // the change can be measured against it.
    EXPECT_EQ(slider->Committed(), 0);
    EXPECT_EQ(slider->CommittedValue(), QVariant(0));

    changed.clear();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    slider->SetValue(QVariant(20));
    // Comes after the key press and SetValue on purpose: the exact 31 below holds whatever those
    // two did to the position, and the spy covers all three.
    slider->SlotSetValue(30.5);
    EXPECT_EQ(slider->Position(), 31) << "halves round up";
    EXPECT_EQ(changed.count(), 0);

    // With the wheel passed on, a wheel turn leaves the value.
    QWheelEvent wheel(QPointF(50, 10), QPointF(slider->mapToGlobal(QPoint(50, 10))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    // A new event starts out as accepted, so finding it not accepted shows that it was turned down
    // and stays free for a surrounding scroll area.
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_EQ(slider->Position(), 31);
}

TEST(Slider, TheGrooveIsAGradientOnlyWithTheOptionAndTicksMarkTheFractions) {
    kittest::BackgroundWindow host(QSize(260, 60));
    auto* slider = host.Add(new Slider(0, 100, 100, {0.0, 0.5, 1.0}, Qt::red, Qt::blue));
    // With a width of 211 the tick formula has a whole factor, 211 - 11 = 200, so the fractions 0,
    // 0.5 and 1 fall exactly on the pixels 5, 105 and 205.
    slider->resize(211, 20);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    // Gives 11, so the groove is sampled at row 13. The ticks start at 11 / 2 - 1 = 4 in whole
    // numbers and cover rows 4 to 8; adding 2 samples their middle row, 6.
    const int top = 20 / 2 + 1;
    const QImage flat = host.Picture(slider);
    EXPECT_TRUE(kittest::PixelIs(flat, {20, top + 2}, QColor(70, 70, 70), 0, "Slider-flat-groove"));
    // Ticks at 5 + (W - 11) f, from (top / 2) - 1, 5 pixels long (20 is at least 19 high).
    for (int x : {5, 5 + 100, 5 + 200})
        EXPECT_TRUE(kittest::PixelIs(flat, {x, top / 2 - 1 + 2}, QColor(64, 64, 64), 0, "Slider-tick"));
    // Red and blue were passed in from the start and the groove was still plain grey, so the
    // colours do nothing until this option is set.
    slider->SetOptions(Slider::Gradient | Slider::WheelToParent);
    const QImage gradient = host.Picture(slider);
    // The colour at a pixel depends on where it lies along the gradient, so the two samples are
    // compared by which channel is stronger and not with fixed colours.
    const QColor left = gradient.pixelColor(6, top + 2);
    const QColor right = gradient.pixelColor(180, top + 2);
    EXPECT_GT(left.red(), left.blue());
    EXPECT_GT(right.blue(), right.red());
}

TEST(SliderControl, TheSliderAndTheScrubberFollowEachOtherOverTheRange) {
    auto* control = new SliderControl(LabelScrubber::DoubleType, SliderControl::SliderAndScrubber, -50, 50,
                                      QString(), QStringLiteral("%"), {0.0, 0.5, 1.0}, QColor(), QColor());
    Host host(control, 400);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy changed(control, &SliderControl::SignalValueChanged);
    QSignalSpy finished(control, &SliderControl::SignalEditingFinished);
    control->SetValue(QVariant(0.0));
    // The slider counts from 0 to 100 whatever the range is: 0 in -50 to 50 is position 50,
    // position 75 is -50 + 0.75 * 100 = 25, and the value -25 is position 25.
    EXPECT_EQ(control->SliderWidget()->Position(), 50);
    EXPECT_EQ(changed.count() + finished.count(), 0) << "a model value is no edit";
    EXPECT_EQ(control->SliderWidget()->Options(), Slider::WheelToParent)
        << "no gradient without both colours";

    // Qt reports a moved slider only while it is held down, and its release when it is let go.
    // Setting the position between the two calls thus passes for a drag by the user, which a plain
    // change of position would not.
    control->SliderWidget()->setSliderDown(true);
    control->SliderWidget()->setSliderPosition(75);
    control->SliderWidget()->setSliderDown(false);
    EXPECT_DOUBLE_EQ(control->Value().toDouble(), 25.0);
    EXPECT_DOUBLE_EQ(control->Scrubber()->DoubleValue(), 25.0);
    EXPECT_EQ(finished.count(), 1);

    // Scrubbing moves the slider along.
    Scrub(control->Scrubber(), QPoint(10, 8), {{2, 0}, {-50, 0}});
    // The range of 100 gives 1 per pixel, so 50 pixels to the left take 25 to -25. The committed
    // value moves up to 25, the result of the slider drag before.
    EXPECT_DOUBLE_EQ(control->Value().toDouble(), -25.0);
    EXPECT_EQ(control->SliderWidget()->Position(), 25);
    EXPECT_DOUBLE_EQ(control->CommittedValue().toDouble(), 25.0);
}

TEST(SliderControl, WidthsAndMarginsComeFromTheScrubberFont) {
    const QString leading = QStringLiteral("Amount");
    const QString trailing = QStringLiteral("px");
    SliderControl control(LabelScrubber::DoubleType, SliderControl::SliderAndScrubber, 0, 10, leading,
                          trailing, {}, QColor(), QColor());
    const QFontMetrics metrics(LabelScrubberFont());
    // The width is made of both labels and a fixed widest number, not of the range, so a control
    // over 0 to 10 gets the same room as one with large values.
    EXPECT_EQ(control.Scrubber()->width(), metrics.horizontalAdvance(trailing) +
                                               metrics.horizontalAdvance(QStringLiteral("-1000000.0")) +
                                               metrics.horizontalAdvance(leading));
    EXPECT_EQ(control.layout()->contentsMargins(),
              QMargins(0, 0,
                       metrics.horizontalAdvance(QStringLiteral("W")) -
                           metrics.horizontalAdvance(QStringLiteral("x")),
                       0));
    // The slider takes no focus, so Tab goes past it and keyboard entry is left to the scrubber.
    EXPECT_EQ(control.SliderWidget()->focusPolicy(), Qt::NoFocus);
}

TEST(SliderControl, AnEmptyRangeKeepsTheSliderAtItsStart) {
    // Start and end are equal, so turning a value into a position would divide by zero; the
    // control answers with position 0. The way back is harmless: any position gives 5 + 0 = 5,
    // which the drag to 60 confirms.
    auto* control = new SliderControl(LabelScrubber::DoubleType, SliderControl::SliderAndScrubber, 5, 5,
                                      QString(), QString(), {}, Qt::black, Qt::white);
    Host host(control, 400);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_EQ(control->SliderWidget()->Options(), Slider::Gradient | Slider::WheelToParent);
    control->SetValue(QVariant(5.0));
    EXPECT_EQ(control->SliderWidget()->Position(), 0);
    control->SliderWidget()->setSliderDown(true);
    control->SliderWidget()->setSliderPosition(60);
    control->SliderWidget()->setSliderDown(false);
    EXPECT_DOUBLE_EQ(control->Value().toDouble(), 5.0);
}

TEST(SliderControl, TypedEntriesCommitByTheKeyThatEndedThem) {
    auto* control = new SliderControl(LabelScrubber::DoubleType, SliderControl::ScrubberOnly, 0, 100,
                                      QString(), QString(), {}, QColor(), QColor());
    Host host(control, 300);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    // In this mode no slider exists and the accessor returns null, so code that handles both modes
    // has to check before using it.
    EXPECT_EQ(control->SliderWidget(), nullptr);
    QSignalSpy finished(control, &SliderControl::SignalEditingFinished);
    // Return commits even an unchanged value, while Tab commits when the value has changed. An
    // emptied field counts as no change and goes back to 10. A number past the top is brought to
    // 100, unlike in the lone scrubber, which drops it.
    const struct {
        const char* name;
        const char* typed; // nullptr: left as it opened
        Qt::Key key;
        double expected;
        int reports;
    } cases[] = {
        {"Return past the top gives the top", "150", Qt::Key_Return, 100.0, 1},
        {"Return without a change still commits", nullptr, Qt::Key_Return, 10.0, 1},
        {"Tab without a change does not", nullptr, Qt::Key_Tab, 10.0, 0},
        {"Tab with a change does", "20", Qt::Key_Tab, 20.0, 1},
        {"an emptied entry left by Tab", "", Qt::Key_Tab, 10.0, 0},
        {"Escape", "33", Qt::Key_Escape, 10.0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(kittest::WhileActive(host.window, [&]() -> ::testing::AssertionResult {
            control->SetValue(QVariant(10.0));
            finished.clear();
            OpenEditor(control->Scrubber());
            QLineEdit* editor = control->Scrubber()->InlineEditor();
            if (!kittest::WaitFor([&] { return editor->hasFocus(); }))
                return ::testing::AssertionFailure() << "the editor never took the focus";
            if (c.typed != nullptr) {
                editor->selectAll();
                // Typing an empty text sends no keys, so without the Backspace the case with the
                // emptied entry would leave the old number selected and unchanged.
                QTest::keyClick(editor, Qt::Key_Backspace);
                QTest::keyClicks(editor, QString::fromLatin1(c.typed));
            }
            QTest::keyClick(editor, c.key);
            // The control may close its editor after the key press has returned, so the result is
            // read once the editor is known to be closed.
            if (!kittest::WaitFor([&] { return !control->Scrubber()->IsEditing(); }))
                return ::testing::AssertionFailure() << "the editor stayed open";
            return ::testing::AssertionSuccess();
        })) << c.name;
        EXPECT_DOUBLE_EQ(control->Value().toDouble(), c.expected) << c.name;
        EXPECT_EQ(finished.count(), c.reports) << c.name;
        EXPECT_DOUBLE_EQ(control->CommittedValue().toDouble(), 10.0) << c.name;
    }
}

TEST(SliderControl, AnEvenOnlyEntryPastTheTopIsBoundedToIt) {
    auto* scrubber = new LabelScrubber(LabelScrubber::IntType, 0, 100, LabelScrubber::EvenOnly);
    Host host(scrubber);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    ASSERT_TRUE(kittest::WhileActive(host.window, [&]() -> ::testing::AssertionResult {
        scrubber->SetValue(QVariant(2));
        OpenEditor(scrubber);
        if (!kittest::WaitFor([&] { return scrubber->InlineEditor()->hasFocus(); }))
            return ::testing::AssertionFailure() << "the editor never took the focus";
        scrubber->InlineEditor()->selectAll();
        // 8888 is even but far above the top of 100. The entry is taken and brought to 100, where
        // the double scrubber above drops its 150 and keeps the old value.
        QTest::keyClicks(scrubber->InlineEditor(), QStringLiteral("8888"));
        QTest::keyClick(scrubber->InlineEditor(), Qt::Key_Return);
        return ::testing::AssertionSuccess();
    }));
    EXPECT_EQ(scrubber->Value(), QVariant(100));
}

TEST(Scale3DControl, LinkedComponentsKeepTheirDistancesAndTheChainCommitsItsState) {
    auto* scale =
        new Scale3DControlWidget(Scale3DControlWidget::ButtonBesideNumbers, -2147483648.0, 2147483647.0);
    Host host(scale, 420);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy changed(scale, &Scale3DControlWidget::SignalValueChanged);
    QSignalSpy finished(scale, &Scale3DControlWidget::SignalEditingFinished);
    for (const bool linked : {true, false}) {
        scale->SetValue(QVariant::fromValue(Scale3DLinked{{100.0, 100.0, 200.0}, linked}));
        EXPECT_EQ(scale->LinkButton()->isChecked(), linked);
        EXPECT_EQ(changed.count() + finished.count(), 0) << "a model value is no edit";
        Scrub(scale->ScrubberX(), QPoint(10, 8), {{2, 0}, {50, 0}});
        const auto value = scale->Value().value<Scale3DLinked>();
        // Linked components move by the same amount, not in proportion: 50 more on X makes Z 250,
        // where keeping the ratio would make it 300. Unlinked, Y and Z stay where they were.
        const auto expected = linked ? oxel::project::Scale3D{150.0, 150.0, 250.0}
                                     : oxel::project::Scale3D{150.0, 100.0, 200.0};
        EXPECT_DOUBLE_EQ(value.scale.X, expected.X) << linked;
        EXPECT_DOUBLE_EQ(value.scale.Y, expected.Y) << linked;
        EXPECT_DOUBLE_EQ(value.scale.Z, expected.Z) << linked;
        // The linked scrubbers must show the new numbers too; a right value with an old number on
        // screen would be written back by the next edit.
        EXPECT_DOUBLE_EQ(scale->ScrubberZ()->DoubleValue(), expected.Z) << linked;
        EXPECT_DOUBLE_EQ(scale->CommittedValue().value<Scale3DLinked>().scale.X, 100.0);
        EXPECT_EQ(finished.count(), 1);
        // Cleared for the next round, whose first check expects that setting the value has sent
        // nothing.
        changed.clear();
        finished.clear();
    }

    // The chain button: a click toggles the link and commits it against the state before.
    scale->SetValue(QVariant::fromValue(Scale3DLinked{{100.0, 100.0, 100.0}, true}));
    QTest::mouseClick(scale->LinkButton(), Qt::LeftButton);
    EXPECT_FALSE(scale->Value().value<Scale3DLinked>().linked);
    // The link is part of the value, so the committed value still holds it as it was before the
    // click. Undoing the change needs that old state.
    EXPECT_TRUE(scale->CommittedValue().value<Scale3DLinked>().linked);
    EXPECT_EQ(finished.count(), 1);

    scale->SetDimensions(1000);
    EXPECT_TRUE(scale->ScrubberZ()->isHidden());
    scale->SetDimensions(1001);
    EXPECT_FALSE(scale->ScrubberZ()->isHidden());
}

TEST(Point3DControl, TwoDimensionalPointsHideAndZeroTheDepth) {
    auto* point = new Point3DControlWidget(0, Point3DControlFactoryData());
    Host host(point, 420);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    // A depth of 3 is put in first, so that the 0 found after the switch comes from the
    // two-component value and not from a fresh control.
    point->SetValue(QVariant::fromValue(kcore::matl::KtPoint3_32f(1.0f, 2.0f, 3.0f)));
    EXPECT_DOUBLE_EQ(point->ScrubberZ()->DoubleValue(), 3.0);
    point->SetValueMode(Point3DControlWidget::TwoComponents);
    point->SetDimensions(Point3DControlWidget::TwoComponents);
    QSignalSpy finished(point, &Point3DControlWidget::SignalEditingFinished);
    point->SetValue(QVariant::fromValue(kcore::matl::KtPoint2_32f(4.0f, 5.0f)));
    EXPECT_TRUE(point->ScrubberZ()->isHidden());
    EXPECT_DOUBLE_EQ(point->ScrubberZ()->DoubleValue(), 0.0);
    const QVariant value = point->Value();
    // Checked before the value is taken out, because asking a QVariant for a type it does not hold
    // gives a default value instead of an error.
    ASSERT_EQ(value.metaType(), QMetaType::fromType<kcore::matl::KtPoint2_32f>());
    EXPECT_TRUE(value.value<kcore::matl::KtPoint2_32f>().Identical(kcore::matl::KtPoint2_32f(4.0f, 5.0f)));
    // Eight pixels to the left take Y from 5 to -3, while X and the committed point stay as they
    // were.
    Scrub(point->ScrubberY(), QPoint(10, 8), {{2, 0}, {-8, 0}});
    EXPECT_TRUE(
        point->Value().value<kcore::matl::KtPoint2_32f>().Identical(kcore::matl::KtPoint2_32f(4.0f, -3.0f)));
    EXPECT_TRUE(point->CommittedValue().value<kcore::matl::KtPoint2_32f>().Identical(
        kcore::matl::KtPoint2_32f(4.0f, 5.0f)));
    EXPECT_EQ(finished.count(), 1);
}

// A camera's depth at 1920 x 1080 (1866.668) is shown with one decimal but opens with three: the
// editor must be wide enough for every digit, not only for the label's "1866.7".
TEST(Point3DControl, AnOpenedEditorShowsEveryDigitOfTheNumber) {
    auto* point = new Point3DControlWidget(0, Point3DControlFactoryData());
    Host host(point, 300);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    point->SetValue(QVariant::fromValue(kcore::matl::KtPoint3_32f(0.0f, 0.0f, 1866.668f)));
    // X holds 0 and Z holds 1866.668, so both a short and a long text are measured in the same
    // narrow window of 300 pixels.
    for (LabelScrubber* scrubber : {point->ScrubberX(), point->ScrubberZ()}) {
        OpenEditor(scrubber);
        QLineEdit* editor = scrubber->InlineEditor();
        ASSERT_TRUE(editor->isVisible());
        const QString text = editor->text();
        const QMargins margins = editor->textMargins();
        // Inside its margins the line edit keeps two pixels either side of the text and one for the
        // cursor; the rest is what shows of the text.
        const int visible = editor->contentsRect().width() - margins.left() - margins.right() - 2 * 2 - 1;
        // Rounded up because a text that needs a fraction of a pixel more than there is would
        // already be cut or scrolled.
        EXPECT_LE(std::ceil(QFontMetricsF(editor->font()).horizontalAdvance(text)), visible)
            << text.toStdString() << " in " << editor->width() << " pixels";
        // Closes this editor before the loop opens the next one, and brings back the label that
        // the last check reads.
        scrubber->FinishInlineEdit();
    }
    EXPECT_EQ(point->ScrubberZ()->ShownText(), "1866.7");
}

TEST(Vector3DControl, ACommitNeedsReturnOrAChange) {
    auto* vector = new Vector3DControlWidget(0, Vector3DControlFactoryData());
    Host host(vector, 420);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy committed(vector, &Vector3DControlWidget::SignalValueCommitted);
    // 1.5 and 7.25 are exact in a float, so no rounding can pass for a change. Tab on the
    // untouched number commits nothing, Return on it commits once, and Tab after typing 7.25
    // commits once.
    const struct {
        const char* typed;
        Qt::Key key;
        float x;
        int commits;
    } cases[] = {
        {nullptr, Qt::Key_Tab, 1.5f, 0}, {nullptr, Qt::Key_Return, 1.5f, 1}, {"7.25", Qt::Key_Tab, 7.25f, 1}};
    for (const auto& c : cases) {
        ASSERT_TRUE(kittest::WhileActive(host.window, [&]() -> ::testing::AssertionResult {
            vector->SetValue(QVariant::fromValue(kcore::matl::KtVector3_32f(1.5f, 2.0f, 3.0f)));
            committed.clear();
            OpenEditor(vector->ScrubberX());
            QLineEdit* editor = vector->ScrubberX()->InlineEditor();
            if (!kittest::WaitFor([&] { return editor->hasFocus(); }))
                return ::testing::AssertionFailure() << "the editor never took the focus";
            if (c.typed != nullptr) {
                editor->selectAll();
                QTest::keyClicks(editor, QString::fromLatin1(c.typed));
            }
            QTest::keyClick(editor, c.key);
            vector->ScrubberY()->SetIndeterminate(false); // Tab may have opened the next editor
            return ::testing::AssertionSuccess();
        }));
        const auto value = vector->Value().value<kcore::matl::KtVector3_32f>();
        EXPECT_FLOAT_EQ(value.x, c.x);
        // Y must stay at 2 even though Tab may have moved the edit on to its scrubber.
        EXPECT_FLOAT_EQ(value.y, 2.0f);
        EXPECT_EQ(committed.count(), c.commits);
    }
}

TEST(SliderControl, ADraggedSliderCommitsTheValueItsScrubberShows) {
    struct Case {
        int type;
        double minimum, maximum;
        int decimals;
    };
    // The slider has coarse whole positions, and the numbers they stand for need not fit the
    // decimals shown. Over 0 to 1024 one position of 100 is 10.24, which a scrubber without
    // decimals cannot show, so the control has to hand out the rounded number and not the raw one.
    for (const Case& c :
         {Case{LabelScrubber::IntType, 0, 1024, 0}, Case{LabelScrubber::FloatType, 0, 512, 1},
          Case{LabelScrubber::DoubleType, -50, 50, 2}, Case{LabelScrubber::DoubleType, 0, 7, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.type << " over " << c.minimum << ".." << c.maximum);
        auto* control =
            new SliderControl(c.type, SliderControl::SliderAndScrubber, c.minimum, c.maximum, QString(),
                              QStringLiteral("px"), {0.0, 0.5, 1.0}, QColor(), QColor());
        control->Scrubber()->SetDecimals(c.decimals);
        Host host(control, 300);
        ASSERT_TRUE(kittest::ShowExposed(host.window));
        // Starting at the minimum puts the handle at the left end, under the press point 8 pixels
        // in.
        control->SetValue(QVariant(c.minimum));
        QSignalSpy finished(control, &SliderControl::SignalEditingFinished);
        Slider* slider = control->SliderWidget();
        // The handle's 64 pixels to the right in 15 steps, as a person drags it.
        const QPoint start(8, slider->height() / 2);
        QTest::mousePress(slider, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 15; ++step) {
            // Multiplying before dividing keeps the steps even in whole numbers: 64 * 1 / 15 is 4,
            // 64 * 2 / 15 is 8, and step 15 lands exactly on 64, where the release follows.
            QTest::mouseMove(slider, start + QPoint(64 * step / 15, 0));
            // Value and text must agree at every step, not just at the end; otherwise the number
            // would jump when the slider is let go.
            EXPECT_DOUBLE_EQ(control->Value().toDouble(), control->Scrubber()->ShownText().toDouble())
                << "while dragged, at step " << step;
        }
        QTest::mouseRelease(slider, Qt::LeftButton, {}, start + QPoint(64, 0));
        ASSERT_EQ(finished.count(), 1);
        const double shown = control->Scrubber()->ShownText().toDouble();
        // Makes sure the drag moved the handle, since a control still at its minimum would agree
        // with its text as well.
        EXPECT_GT(shown, c.minimum);
        EXPECT_DOUBLE_EQ(control->Value().toDouble(), shown) << "released";
        // Compared as floats because the float scrubber holds the nearest float to a number such
        // as 0.1, which differs from the double read from the text.
        EXPECT_FLOAT_EQ(float(control->Scrubber()->DoubleValue()), float(shown))
            << "the scrubber keeps its type";
    }
}
