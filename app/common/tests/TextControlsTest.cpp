// The value-control protocol and the plain controls built on Qt widgets: the line edit, the combo
// box and the check box, the frame and time entry, and the control factory records, driven on real
// windows with keys, clicks, wheel turns and focus changes.

#include "WidgetTestSupport.h"

#include <kit/AbstractControl.h>
#include <kit/CheckBox.h>
#include <kit/ComboBox.h>
#include <kit/FrameTimeEdit.h>
#include <kit/LineEdit.h>
#include <model/ControlFactoryData.h>
#include <model/KtIDMetaType.h>

#include <project/TimeCode.h>

#include <QAction>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace oxel::ui::common;
using oxel::project::FrameNumber;
using oxel::project::TimeFormat_Frames;
using oxel::project::TimeFormat_TimeCode;

namespace {

// A window with the control under test and a plain line edit to take the focus away to.
template <class W> struct FocusHost {
    // The window is held by value and, through the layout, becomes the parent of both fields. It
    // deletes them with the host, so the control passed in must come from new, and the two raw
    // pointers are good only while the host lives.
    QWidget window;
    W* control;
    QLineEdit* other;
    explicit FocusHost(W* made) : control(made) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(control);
        other = new QLineEdit();
        layout->addWidget(other);
        window.move(400, 300);
        window.resize(300, 120);
    }
};

// Focus on the control, then a step, in an active window.
template <class W, class Step>::testing::AssertionResult Focused(FocusHost<W>& host, Step step) {
    // A widget reports focus only in an active window, so both the focusing and the step run
    // inside WhileActive. The step returns an AssertionResult rather than asserting itself, which
    // lets the caller stop the test with ASSERT_TRUE.
    return kittest::WhileActive(host.window, [&]() -> ::testing::AssertionResult {
        host.control->setFocus(Qt::OtherFocusReason);
        // The step is not run without the focus: a test of leaving the field would otherwise pass
        // on a field that was never entered.
        if (!kittest::WaitFor([&] { return host.control->hasFocus(); }))
            return ::testing::AssertionFailure() << "the control never took the focus";
        return step();
    });
}

} // namespace

TEST(LineEdit, AnEntryTheValidatorRefusesComesBackUnreportedWhenTheFieldIsLeft) {
    // The text given to the constructor counts as committed, so "12" is what a refused entry has
    // to fall back to.
    FocusHost<LineEdit> host(new LineEdit(QStringLiteral("12")));
    // Two digits at most: "123" cannot be typed, "" and "1" are not whole entries yet.
    host.control->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{2}")), host.control));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy finished(host.control, &LineEdit::SignalEditingFinished);
    const struct {
        const char* name;
        Qt::Key leaveBy;
    } cases[] = {{"Tab", Qt::Key_Tab}, {"Return", Qt::Key_Return}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Focused(host, [&]() -> ::testing::AssertionResult {
            // Cleared after the focus has been taken, so each case counts only the reports its own
            // keys cause.
            finished.clear();
            host.control->selectAll();
            // An empty field and "7" are both beginnings of a two-digit entry, so the validator
            // lets the keys through while the entry as a whole stays unacceptable.
            QTest::keyClick(host.control, Qt::Key_Backspace);
            QTest::keyClicks(host.control, QStringLiteral("7"));
            QTest::keyClick(host.control, c.leaveBy);
            // Tab moves the focus by itself; after Return the test moves it, as a click into the
            // neighbour would.
            if (c.leaveBy == Qt::Key_Return)
                host.other->setFocus(Qt::MouseFocusReason);
            if (host.control->hasFocus())
                return ::testing::AssertionFailure() << c.name << ": the field kept the focus";
            return ::testing::AssertionSuccess();
        })) << c.name;
        // The refused "7" is gone and "12" is back without a report, so the second case starts
        // from the same text as the first.
        EXPECT_EQ(host.control->text(), "12") << c.name;
        EXPECT_EQ(finished.count(), 0) << c.name;
    }

    // An acceptable entry is reported once, after which it is the committed text.
    ASSERT_TRUE(Focused(host, [&]() -> ::testing::AssertionResult {
        finished.clear();
        host.control->selectAll();
        QTest::keyClicks(host.control, QStringLiteral("34"));
        QTest::keyClick(host.control, Qt::Key_Return);
        return ::testing::AssertionSuccess();
    }));
    // Return ends the edit and also gives up the focus, and a plain QLineEdit reports on either
    // event. A count of 1 shows that leaving the field does not report the same entry again.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(host.control->Value().toString(), "34");
    EXPECT_EQ(host.control->CommittedValue().toString(), "34");
    EXPECT_FALSE(host.control->hasFocus());
}

TEST(LineEdit, EscapeRestoresTheCommittedTextAndReportsItOnce) {
    FocusHost<LineEdit> host(new LineEdit(QStringLiteral("start")));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy finished(host.control, &LineEdit::SignalEditingFinished);
    ASSERT_TRUE(Focused(host, [&]() -> ::testing::AssertionResult {
        finished.clear();
        // The step sets its own starting text and count, so its outcome does not depend on what
        // happened before it.
        host.control->setText(QStringLiteral("start"));
        host.control->selectAll();
        QTest::keyClicks(host.control, QStringLiteral("typed"));
        QTest::keyClick(host.control, Qt::Key_Escape);
        return ::testing::AssertionSuccess();
    }));
    EXPECT_EQ(host.control->text(), "start");
    // Escape is reported although the text ends where it began, so whoever followed the typing
    // hears that it was taken back.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(host.control->hasFocus());

    // SetValue shows a model value without touching the committed text or reporting anything.
    finished.clear();
    host.control->SetValue(QStringLiteral("model"));
    // The two values part here: Value() is what the field shows, CommittedValue() is what Escape
    // would return to. A model update moves only the first.
    EXPECT_EQ(host.control->Value().toString(), "model");
    EXPECT_EQ(host.control->CommittedValue().toString(), "start");
    EXPECT_EQ(finished.count(), 0);
}

TEST(LineEdit, TheFrameFollowsFocusDisplayModeAndFlags) {
    // The window behind the field has a known colour, so a missing frame can be told from a
    // painted one.
    kittest::BackgroundWindow host(QSize(200, 60));
    auto* edit = host.Add(new LineEdit(QStringLiteral("x")));
    edit->resize(120, 26);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    const QColor grey(64, 64, 64);
    auto picture = [&] { return host.Picture(edit); };
    EXPECT_TRUE(kittest::PixelIs(picture(), {0, 10}, grey, 0, "LineEdit-outline"));
    // The field is 26 high, so y = 25 is its last row. White at alpha 43 over grey 64 gives 64 +
    // 191 * 43 / 255, about 96; the tolerance of 2 absorbs rounding in the blend.
    EXPECT_TRUE(kittest::PixelIs(picture(), {60, 25}, kittest::Over(grey, QColor(255, 255, 255, 43)), 2,
                                 "LineEdit-bottom-line"));
    edit->SetDisplayMode(LineEdit::AlertDisplay);
    EXPECT_TRUE(kittest::PixelIs(picture(), {0, 10}, Qt::red, 0, "LineEdit-alert"));
    edit->SetDisplayMode(LineEdit::NormalDisplay);
    edit->SetBorderSides(0);
    EXPECT_TRUE(
        kittest::PixelIs(picture(), {0, 10}, kittest::BackgroundWindow::kColor, 0, "LineEdit-no-frame"));
    // Dropping the border leaves the line edit's height alone, unlike the combo box, whose height
    // follows its sides.
    EXPECT_EQ(edit->height(), 26);

    // With the focus the frame is the highlight, unless the focus-frame flag is off.
    edit->SetBorderSides(LineEdit::FillBackground | LineEdit::FocusFrame);
    QImage focused;
    ASSERT_TRUE(kittest::WhileActive(host.window, [&]() -> ::testing::AssertionResult {
        edit->setFocus(Qt::OtherFocusReason);
        if (!kittest::WaitFor([&] { return edit->hasFocus(); }))
            return ::testing::AssertionFailure() << "the field never took the focus";
        // The picture is taken inside the step, while the window is certain to be active; once
        // WhileActive has returned, the focus may already be gone.
        focused = picture();
        return ::testing::AssertionSuccess();
    }));
    EXPECT_TRUE(kittest::PixelIs(focused, {0, 10}, QColor(64, 128, 255), 0, "LineEdit-focus"));
    edit->SetBorderSides(LineEdit::FillBackground);
    // Without the focus this check would say nothing about the flag, so it is left out when the
    // field has lost it since the step.
    if (edit->hasFocus()) {
        EXPECT_TRUE(kittest::PixelIs(picture(), {0, 10}, QColor(64, 64, 64), 0, "LineEdit-focus-off"));
    }
}

TEST(ComboBox, AChoiceCommitsAtOnceAndEscapeGoesBackToThePreviousOne) {
    FocusHost<ComboBox> host(new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable));
    ComboBox* box = host.control;
    // An integer box without items gives 0, not an invalid variant, so callers can read a number
    // from it at any time.
    EXPECT_EQ(box->Value(), QVariant(0));
    // The data is ten times the index (0, 10, 20), so a mix-up of the two cannot pass unnoticed.
    for (int i = 0; i < 3; ++i)
        box->addItem(QStringLiteral("item %1").arg(i), QVariant(10 * i));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy finished(box, &ComboBox::SignalEditingFinished);

    // SetValue() selects by the item's data, not by its index: 10 is found at index 1.
    box->SetValue(QVariant(10));
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(box->Value(), QVariant(10));
    EXPECT_EQ(finished.count(), 0) << "a value from the model is no edit";
    box->SetValue(QVariant(99));
    EXPECT_EQ(box->currentIndex(), 1) << "data no item carries changes nothing";
    EXPECT_EQ(box->Value(), QVariant(10));
    EXPECT_EQ(finished.count(), 0);

    // Unlike SetValue(), a change of the index itself counts as the user's choice and is reported
    // at once, with no need to leave the box.
    box->setCurrentIndex(2);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(box->Value(), QVariant(20));
    // The committed value is the one before the choice, 10 here, so a listener can read both the
    // old and the new value when the signal arrives.
    EXPECT_EQ(box->CommittedValue(), QVariant(10));

    ASSERT_TRUE(Focused(host, [&]() -> ::testing::AssertionResult {
        QTest::keyClick(box, Qt::Key_Escape);
        return ::testing::AssertionSuccess();
    }));
    // Escape selects the committed 10 again by way of a new choice, so the two values change
    // places: 10 is now shown and 20 is the committed one. That is also why the report count rises
    // to 2.
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(box->Value(), QVariant(10));
    EXPECT_EQ(box->CommittedValue(), QVariant(20));
    EXPECT_EQ(finished.count(), 2) << "going back is a new choice";
    EXPECT_FALSE(box->hasFocus());

    // The wheel never changes the choice: it is left to the panel behind.
    QWheelEvent wheel(QPointF(10, 10), QPointF(box->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
    // An ignored wheel event is passed on to the parent widget, which lets the panel scroll. Index
    // 2 was still free below the current item, so a notch handled by the box would have shown in
    // the index.
    EXPECT_FALSE(wheel.isAccepted());
    EXPECT_EQ(box->currentIndex(), 1);
}

TEST(ComboBox, IdentifierDataKindSidesAndItemStates) {
    ComboBox ids(ComboBox::IdData, ComboBox::NotEditable);
    EXPECT_EQ(ids.Value().value<kcore::KtID>(), kcore::KtID());
    // value<KtID>() gives a default id for a variant of an unrelated type too, so the check above
    // alone would not prove that an empty box returns an id.
    EXPECT_TRUE(ids.Value().canConvert<kcore::KtID>());
    const kcore::KtID a = kcore::KtID::Generate();
    const kcore::KtID b = kcore::KtID::Generate();
    ids.addItem(QStringLiteral("a"), QVariant::fromValue(a));
    ids.addItem(QStringLiteral("b"), QVariant::fromValue(b));
    EXPECT_EQ(ids.FindData(QVariant::fromValue(b)), 1);
    // An invalid variant matches no item, not even as a default id.
    EXPECT_EQ(ids.FindData(QVariant()), -1);
    // Items are addressed first by their data and then by their row; both calls reach row 1.
    ids.SetItemEnabled(QVariant::fromValue(b), false);
    EXPECT_FALSE(ids.model()->flags(ids.model()->index(1, 0)) & Qt::ItemIsEnabled);
    ids.SetItemEnabled(1, true);
    EXPECT_TRUE(ids.model()->flags(ids.model()->index(1, 0)) & Qt::ItemIsSelectable);

    const struct {
        int sides;
        int height;
    } heights[] = {
        {0, 23}, {ComboBox::TopSide, 24}, {ComboBox::TopSide | ComboBox::BottomSide, 25}, {15, 25}};
    // The box is 23 high without borders and gains one pixel each for the top and the bottom side:
    // 23, 24, 25. The value 15 has four bits set and still gives 25, so the other sides add no
    // height.
    for (const auto& h : heights) {
        ids.SetBorderSides(h.sides);
        EXPECT_EQ(ids.height(), h.height) << h.sides;
    }

    ids.SetNoSelection(true);
    EXPECT_EQ(ids.currentIndex(), -1);
    // A box showing no selection leaves that state as soon as a value it knows is set.
    ids.SetValue(QVariant::fromValue(a));
    EXPECT_EQ(ids.currentIndex(), 0);

    ComboBox other(1002, ComboBox::NotEditable);
    EXPECT_FALSE(other.Value().isValid());
    other.addItem(QStringLiteral("x"), QVariant(1));
    // A box of kind 1002 has no value, and its lookup gives -1 even for the 1 its item carries:
    // finding by data depends on the kind given to the constructor.
    EXPECT_EQ(other.FindData(QVariant(1)), -1);
}

TEST(ComboBox, WithoutBordersTheOutlineIsPushedOutside) {
    kittest::BackgroundWindow host(QSize(200, 60));
    auto* box = host.Add(new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable));
    box->addItem(QStringLiteral("one"), QVariant(1));
    // Only the width is chosen here. The height is passed back unchanged because the box derives
    // it from its sides.
    box->resize(120, box->height());
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    const QColor grey(64, 64, 64);
    EXPECT_TRUE(kittest::PixelIs(host.Picture(box), {0, 12}, grey, 0, "ComboBox-left-edge"));
    box->SetBorderSides(0);
    // Changing the sides changed the height, so the size is set again from the new one and pending
    // events are handled before the picture is taken.
    box->resize(120, box->height());
    QApplication::processEvents();
    const QImage picture = host.Picture(box);
    EXPECT_NE(picture.pixelColor(0, 11), grey) << "the left edge belongs to the neighbour";
    EXPECT_NE(picture.pixelColor(60, 0), grey) << "so does the top edge";
}

TEST(CheckBox, TheCommittedStateIsTheOneBeforeTheClick) {
    kittest::BackgroundWindow host(QSize(200, 60));
    auto* box = host.Add(new CheckBox(QStringLiteral("Flag")));
    box->resize(100, 13);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    // The clicked signal is watched because Qt sends it for clicks only; toggled would also fire
    // when SetValue() changes the state.
    QSignalSpy clicked(box, &QCheckBox::clicked);
    // The indicator is 13 by 13 pixels, so (6, 6) is its centre.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(box->Value(), QVariant(true));
    // The check box swaps its state during the click itself, so the committed value is the
    // opposite of the shown one after each click.
    EXPECT_EQ(box->CommittedValue(), QVariant(false));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(box->Value(), QVariant(false));
    EXPECT_EQ(box->CommittedValue(), QVariant(true));
    box->SetValue(QVariant(true));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(clicked.count(), 2) << "a model value is no click";

    EXPECT_EQ(box->height(), 13);
    // Without a label the box asks for the indicator's size alone, with no room kept for text.
    EXPECT_EQ(CheckBox().sizeHint(), QSize(13, 13));
    // The indicator is the checked picture; the text starts at x = 19.
    const QImage picture = host.Picture(box);
    const QImage expected = QPixmap(QStringLiteral(":/Icons/Special/checked.png")).toImage();
    // An image that could not be loaded has size 0 by 0, so this stops the test before a pixel is
    // read from it.
    ASSERT_EQ(expected.size(), QSize(13, 13));
    EXPECT_TRUE(kittest::PixelIs(picture, {6, 6}, expected.pixelColor(6, 6), 2, "CheckBox-indicator"));
    // Searches column by column from x = 13, the first column after the indicator, so the first
    // bright pixel found is the leftmost one of the text. The break leaves only the inner loop;
    // the condition on firstText ends the outer one. Without text it stays -1 and fails the first
    // check below.
    int firstText = -1;
    for (int x = 13; x < picture.width() && firstText < 0; ++x)
        for (int y = 0; y < 13; ++y)
            if (qGray(picture.pixel(x, y)) > 120) {
                firstText = x;
                break;
            }
    EXPECT_GE(firstText, 19);
    // The glyph may begin a little to the right of the text's origin at 19, hence the two pixels
    // of room.
    EXPECT_LE(firstText, 21);
}

TEST(FrameTimeEdit, AFieldTooNarrowForTheNoRateTextShowsItsBeginning) {
    FocusHost<FrameTimeEdit> host(new FrameTimeEdit());
    FrameTimeEdit* edit = host.control;
    edit->setFixedWidth(60);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    edit->SetFrameRate(25.0);
    // A rate of 0 means that none is set. Going through 25 first makes the field replace a text it
    // already shows, not just keep its initial one.
    edit->SetFrameRate(0.0);
    ASSERT_EQ(edit->text(), "<No FrameRate Set>");
    // Makes sure the text really is wider than the field; otherwise the cursor position would not
    // matter to what is seen.
    ASSERT_GT(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width());
    // Setting the text of a line edit leaves the cursor at its end, which would scroll a long text
    // to its tail. Position 0 keeps the beginning in view.
    EXPECT_EQ(edit->cursorPosition(), 0);
}

TEST(FrameTimeEdit, TypedTimeCodesAreClampedToTheMaximumAndReported) {
    FocusHost<FrameTimeEdit> host(new FrameTimeEdit());
    FrameTimeEdit* edit = host.control;
    EXPECT_EQ(edit->text(), "<No FrameRate Set>");
    edit->SetDisplayFormat(TimeFormat_TimeCode);
    edit->SetFrameRate(25.0);
    // Frame 30 at 25 frames a second is one second and 5 frames, shown as 00:00:01:05.
    edit->SetFrame(30);
    EXPECT_EQ(edit->text(), "00:00:01:05");
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy changed(edit, &FrameTimeEdit::SignalTimeWasChanged);

    // The cases build on each other. From frame 30, two seconds give 2 * 25 = 50 and one report,
    // and the same entry again gives none. 99 hours would be 8910000 frames and is cut to 270000,
    // which is three hours: 10800 * 25.
    const struct {
        const char* typed;
        int frame;
        int reports;
    } cases[] = {
        {"00:00:02:00", 50, 1},
        {"00:00:02:00", 50, 0}, // no change
        {"99:00:00:00", 270000, 1},
        {"99:00:00:00", 270000, 1}, // the clamp reports even when the frame stays
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Focused(host, [&]() -> ::testing::AssertionResult {
            changed.clear();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(c.typed));
            QTest::keyClick(edit, Qt::Key_Return);
            return ::testing::AssertionSuccess();
        })) << c.typed;
        EXPECT_EQ(edit->Frame(), c.frame) << c.typed;
        EXPECT_EQ(changed.count(), c.reports) << c.typed;
        // last() needs at least one recorded signal, so the reported frame is read only where a
        // report is expected.
        if (c.reports > 0) {
            EXPECT_EQ(changed.last().at(0).value<FrameNumber>(), c.frame) << c.typed;
        }
        EXPECT_EQ(edit->DisplayMode(), LineEdit::NormalDisplay) << c.typed;
    }

    // Typing past the maximum shows the red frame until the entry is finished.
    ASSERT_TRUE(Focused(host, [&]() -> ::testing::AssertionResult {
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("99:00:00:01"));
        return ::testing::AssertionSuccess();
    }));
    EXPECT_EQ(edit->DisplayMode(), LineEdit::AlertDisplay);
    // Replaces the unfinished entry, so the press below finds frame 10 and takes that as the
    // committed one, not the typed code.
    edit->SetFrame(10);

    // The committed frame is the one shown when the field was pressed.
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(edit->CommittedValue(), QVariant(10));
}

TEST(FrameTimeEdit, FrameFormatRefusesLettersAndNeverWrapsAnOverflow) {
    // Records the two virtual hooks a subclass can override, so the test can tell which changes
    // reach them.
    struct Recording : FrameTimeEdit {
        QList<int> formats;
        QList<int> frames;
        void DisplayFormatChanged(oxel::project::TimeFormat format) override { formats.append(format); }
        void FrameChanged(int frame) override { frames.append(frame); }
    };
    FocusHost<Recording> host(new Recording());
    Recording* edit = host.control;
    edit->SetDisplayFormat(TimeFormat_TimeCode);
    edit->SetFrameRate(30.0);
    edit->SetFrame(45);
    // Frame 45 at 30 frames a second is one second and 15 frames.
    EXPECT_EQ(edit->text(), "00:00:01:15");
    edit->FramesAction()->trigger();
    EXPECT_EQ(edit->DisplayFormat(), TimeFormat_Frames);
    EXPECT_EQ(edit->text(), "45");
    // The list holds the format picked through the action but not the time code set by
    // SetDisplayFormat() above, so the hook answers to the user's choice and not to the setter.
    EXPECT_EQ(edit->formats, QList<int>{TimeFormat_Frames});
    EXPECT_TRUE(edit->FramesAction()->isChecked());
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy changed(edit, &FrameTimeEdit::SignalTimeWasChanged);

    const struct {
        const char* typed;
        int frame;
        bool reported;
    } cases[] = {
        {"1a2b", 12, true},                     // the letters cannot be typed
        {"", 12, false},                        // an empty entry brings the previous text back
        {"99999999999999999999", 324000, true}, // far past an int: the maximum, not frame 0
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Focused(host, [&]() -> ::testing::AssertionResult {
            changed.clear();
            edit->selectAll();
            // The empty case types nothing, so the selected text has to be deleted first; without
            // this key the old entry would simply stay.
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, QString::fromLatin1(c.typed));
            QTest::keyClick(edit, Qt::Key_Tab);
            return ::testing::AssertionSuccess();
        })) << c.typed;
        EXPECT_EQ(edit->Frame(), c.frame) << c.typed;
        // The text is written again from the resulting frame, so the twenty typed digits end up as
        // 324000, which is 10800 seconds * 30.
        EXPECT_EQ(edit->text(), QString::number(c.frame)) << c.typed;
        EXPECT_EQ(changed.count(), c.reported ? 1 : 0) << c.typed;
    }
    // Neither the 45 set by SetFrame() nor the empty entry appears: FrameChanged() is called for
    // entries that change the frame.
    EXPECT_EQ(edit->frames, (QList<int>{12, 324000}));

    // A smaller rate moves the maximum below the frame: the frame is clamped and reported.
    changed.clear();
    // The field stands at 324000. Ten seconds at 24 frames a second allow 240 frames, and the two
    // calls together give a single report.
    edit->SetMaximumSeconds(10);
    edit->SetFrameRate(24.0);
    EXPECT_EQ(edit->Frame(), 240);
    EXPECT_EQ(changed.count(), 1);
}

TEST(FrameTimeEdit, DropFrameRatesUseSemicolonsAndAnUnparsedCodeKeepsTheFrame) {
    FrameTimeEdit edit;
    edit.SetDisplayFormat(TimeFormat_TimeCode);
    edit.SetFrameRate(29.97);
    edit.SetFrame(1800);
    EXPECT_TRUE(edit.text().contains(QLatin1Char(';'))) << edit.text().toStdString();
    QSignalSpy changed(&edit, &FrameTimeEdit::SignalTimeWasChanged);
    // setText() goes past the validator, and the slot is called directly, so this entry is handled
    // without a window or focus.
    edit.setText(QStringLiteral("1:2:3:4:5:6"));
    edit.SlotEditingFinished();
    EXPECT_EQ(edit.Frame(), 1800);
    EXPECT_EQ(changed.count(), 0);
    // The rejected text is replaced by the code of the kept frame. The expected text comes from
    // TimeCode itself, so the field and the library cannot drift apart unnoticed.
    EXPECT_EQ(edit.text(),
              QString::fromStdWString(oxel::project::TimeCode::FromFrame(1800, 29.97).ToWideString()));
}

TEST(ControlFactoryData, DefaultsRangesAndForeignVariants) {
    // Casting a variant that holds no such record gives a default-constructed one, so a control
    // without factory data works with these defaults.
    const auto rotation = qvariant_cast<RotationControlFactoryData>(QVariant());
    EXPECT_EQ(rotation.minimum, -10000000.0f);
    EXPECT_EQ(rotation.maximum, 10000000.0f);
    EXPECT_EQ(rotation.options, 1u);
    // The option 1 is asked for but survives only where the range spans a full revolution: 0 to
    // 359 turns it into 0, 0 to 360 keeps it.
    EXPECT_EQ(RotationControlFactoryData(0.0f, 359.0f, 1).options, 0u) << "one revolution has no turns";
    EXPECT_EQ(RotationControlFactoryData(0.0f, 359.9f, 0).options, 0u);
    EXPECT_EQ(RotationControlFactoryData(0.0f, 360.0f, 1).options, 1u);

    const auto vector =
        qvariant_cast<Vector3DControlFactoryData>(QVariant::fromValue(Point3DControlFactoryData(1.0, 2.0)));
    // The limits are plus and minus 2 to the power of 31, which a float holds exactly; the largest
    // 32-bit int would not fit.
    EXPECT_EQ(vector.minimum, -2147483648.0f) << "another record gives the defaults";
    EXPECT_EQ(vector.maximum, 2147483648.0f);
    const auto point =
        qvariant_cast<Point3DControlFactoryData>(QVariant::fromValue(Point3DControlFactoryData(1.0, 2.0)));
    EXPECT_EQ(point.minimum, 1.0);
    EXPECT_EQ(point.maximum, 2.0);

    const LabelScrubberFactoryData scrubber;
    EXPECT_EQ(scrubber.decimals, 1);
    EXPECT_EQ(scrubber.ticks, (QList<double>{0.0, 0.5, 1.0}));
    EXPECT_FALSE(scrubber.gradientStart.isValid());
    EXPECT_TRUE(qvariant_cast<ListBoxFactoryData>(QVariant(5)).entries.isEmpty());

    const char* names[] = {
        "oxel::ui::common::Point3DControlFactoryData",  "oxel::ui::common::Vector3DControlFactoryData",
        "oxel::ui::common::RotationControlFactoryData", "oxel::ui::common::ColorCorrectionControlFactoryData",
        "oxel::ui::common::ListBoxFactoryData",         "oxel::ui::common::HistogramFactoryData",
        "oxel::ui::common::LabelScrubberFactoryData"};
    // A lookup by name succeeds only for registered types, and the name must match in full with
    // its namespaces. Renaming a record or dropping its registration is caught here.
    for (const char* name : names)
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;

    // Copies are deep: a copy's keys are its own.
    HistogramFactoryData histogram;
    histogram.keys[3] = "gamma";
    // The record makes the whole trip into a variant and back. If the copies shared their keys,
    // "changed" would show up in the original.
    HistogramFactoryData copy = qvariant_cast<HistogramFactoryData>(QVariant::fromValue(histogram));
    copy.keys[3] = "changed";
    EXPECT_EQ(histogram.keys[3], "gamma");
}
