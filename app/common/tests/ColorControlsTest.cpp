// The colour controls on real windows: one channel as a number, the whole colour with its numbers,
// pipette and swatch, the pipette sampling the X server's screen, and the swatch's painting and
// colour dialog.

#include "WidgetTestSupport.h"

#include <kit/ColorBlockWidget.h>
#include <kit/ColorChannelWidget.h>
#include <kit/ColorControlWidget.h>
#include <kit/LabelScrubber.h>
#include <kit/PipetteButton.h>
#include <model/ValueMetaTypes.h>

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>

#include <cstring>
#include <functional>

using namespace oxel::ui::common;

namespace {

// The layout reparents the tested widget to the window, so the window's destructor deletes it; the
// tests create the widget with new and do not delete it. The line edit beside it is a second
// widget able to hold the focus.
struct Host {
    QWidget window;
    explicit Host(QWidget* widget) {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(widget, 1);
        layout->addWidget(new QLineEdit());
        // At 400,300 with a width of 380 the window ends near column 780, well clear of the square
        // at 1250,650 that the pipette test samples from the screen.
        window.move(400, 300);
        window.resize(380, 50);
    }
};

// The event is delivered before the call returns, so its effect can be checked on the next line.
// The local and global positions are separate arguments because a drag may lie far outside the
// target. The first button argument is the one that changed, the second the set still held
// afterwards.
void Send(QWidget* target, QEvent::Type type, const QPoint& at, const QPoint& global, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A release carries an empty set of held buttons, because Qt reports the state after the event;
// the press carries the left button in both places.
void Click(QWidget* target, const QPoint& at) {
    Send(target, QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton);
    Send(target, QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton);
}

::testing::AssertionResult TypeInto(QWidget& window, LabelScrubber* field, const QString& text, Qt::Key key,
                                    const std::function<void()>& before) {
    return kittest::WhileActive(window, [&]() -> ::testing::AssertionResult {
        // The callback runs once the window is active and just before the editor opens, so the
        // edit starts from a known value whatever an earlier edit left behind. That starting value
        // is what the tests later expect as the committed one.
        before();
        Click(field, QPoint(field->width() - 6, 8));
        QLineEdit* editor = field->InlineEditor();
        // The focus may arrive later than the click, and keys typed before it would test another
        // state, so the helper waits and fails with a message instead of typing blindly.
        if (!kittest::WaitFor([&] { return editor->hasFocus(); }))
            return ::testing::AssertionFailure() << "the editor never took the focus";
        // A null text leaves the editor's content alone and sends just the closing key. With a
        // text, selecting everything first makes the typed characters replace the old number
        // instead of being added to it.
        if (!text.isNull()) {
            editor->selectAll();
            QTest::keyClicks(editor, text);
        }
        QTest::keyClick(editor, key);
        return ::testing::AssertionSuccess();
    });
}

// A picture as the block shows it: scaled into its size less one column and two rows.
QColor Scaled(const char* path, const QSize& block, const QPoint& at) {
    // For a block of 38 by 23 the picture is drawn into 37 by 21 pixels. The painter uses its
    // default hints, without smoothing, so the result can be compared with a tolerance of zero.
    QImage image(block, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(QRect(0, 0, block.width() - 1, block.height() - 2),
                       QPixmap(QString::fromLatin1(path)));
    painter.end();
    return image.pixelColor(at);
}

// Compares the stored bits, with no tolerance. A channel that went through its eight-bit display
// would be caught: 0.123456 shows as 31, and 31/255 is about 0.121569.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Closes the next modal colour dialog from a timer, choosing the colour (or cancelling for an
// invalid one).
void AnswerColorDialog(const QColor& answer) {
    // Must be called before the click that opens the dialog, since the tests read the outcome as
    // soon as the click returns. The timer fires when an event loop next runs, after this function
    // has ended, so the colour is captured by value.
    QTimer::singleShot(0, [answer] {
        auto answerNow = [answer] {
            // The cast gives null both when no modal widget is active and when it is of another
            // type; the caller then tries again.
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return false;
            if (answer.isValid()) {
                // The colour has to be current before the dialog is accepted, because accepting
                // takes the current colour as the chosen one.
                dialog->setCurrentColor(answer);
                dialog->accept();
            } else {
                dialog->reject();
            }
            return true;
        };
        // The first try succeeds if the dialog is already up; otherwise it is polled for. The
        // result is dropped, so a dialog that never appears shows up through the signal counts in
        // the test.
        if (!answerNow())
            (void)kittest::WaitFor(answerNow, 5000);
    });
}

} // namespace

TEST(ColorChannelWidget, EightBitAndFloatDisplaysOfOneChannel) {
    auto* channel = new ColorChannelWidget(1001, 1000);
    Host host(channel);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    channel->SetValue(QVariant(0.5f));
    // 0.5 * 255 is 127.5 and the display cuts off the fraction, so 127 is shown and not 128.
    EXPECT_EQ(channel->Field()->ShownText(), "127");
    QSignalSpy finished(channel, &ColorChannelWidget::SignalEditingFinished);
    ASSERT_TRUE(TypeInto(host.window, channel->Field(), QStringLiteral("128"), Qt::Key_Return,
                         [&] { channel->SetValue(QVariant(0.5f)); }));
    EXPECT_EQ(finished.count(), 1);
    // The typed 128 is stored as 128/255, about 0.50196, while the committed value stays at the
    // 0.5 set just before the edit. That pair lets a listener see both sides of the change.
    EXPECT_FLOAT_EQ(channel->Value().toFloat(), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(channel->CommittedValue().toFloat(), 0.5f);

    // With this depth the same field shows the channel as a fraction instead of a number up to
    // 255.
    channel->SetColorBitDepth(1001);
    channel->SetValue(QVariant(0.5f));
    EXPECT_EQ(channel->Field()->ShownText(), "0.5");
    channel->SetColorBitDepth(1005);
    EXPECT_EQ(channel->Field()->ShownText(), "0.5") << "another depth changes nothing";
}

TEST(ColorChannelWidget, FocusLeavingTheEditorCommitsByItsReason) {
    auto* channel = new ColorChannelWidget(1001, 1000);
    Host host(channel);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    QSignalSpy finished(channel, &ColorChannelWidget::SignalEditingFinished);
    LabelScrubber* field = channel->Field();
    // Each run starts from 0.4, shown as 102, so typing 200 is a real change. The spy is cleared
    // after the value is set and before the click, so it counts just the reports of this one edit.
    // A null text opens the editor and leaves it untouched.
    const auto open = [&](const char* typed) -> ::testing::AssertionResult {
        channel->SetValue(QVariant(0.4f));
        field->SetIndeterminate(false);
        finished.clear();
        Click(field, QPoint(field->width() - 6, 8));
        if (!kittest::WaitFor([&] { return field->InlineEditor()->hasFocus(); }))
            return ::testing::AssertionFailure() << "the editor never took the focus";
        if (typed != nullptr) {
            field->InlineEditor()->selectAll();
            QTest::keyClicks(field->InlineEditor(), QString::fromLatin1(typed));
        }
        return ::testing::AssertionSuccess();
    };
    // A report needs both a changed text and a focus loss by mouse. The third case has the change
    // but loses the focus through window activation, and closes without a report.
    const struct {
        const char* name;
        const char* typed;
        Qt::FocusReason reason;
        int reports;
    } cases[] = {
        {"a click with a change", "200", Qt::MouseFocusReason, 1},
        {"a click without one", nullptr, Qt::MouseFocusReason, 0},
        {"another reason with a change", "200", Qt::ActiveWindowFocusReason, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(kittest::WhileActive(host.window, [&]() -> ::testing::AssertionResult {
            const auto opened = open(c.typed);
            if (!opened)
                return opened;
            // The event is made by hand and sent straight to the editor, so the test picks the
            // focus reason itself and does not depend on what the window system would give.
            QFocusEvent out(QEvent::FocusOut, c.reason);
            QApplication::sendEvent(field->InlineEditor(), &out);
            return ::testing::AssertionSuccess();
        })) << c.name;
        EXPECT_FALSE(field->IsEditing()) << c.name;
        EXPECT_EQ(finished.count(), c.reports) << c.name;
    }

    // The editor's own context menu takes the focus as a popup: the edit stays open.
    ASSERT_TRUE(kittest::WhileActive(host.window, [&]() -> ::testing::AssertionResult {
        const auto opened = open("200");
        if (!opened)
            return opened;
        // The menu lives on the stack with the editor as its parent; it is destroyed when the
        // lambda returns, which also takes it off the editor's list of children. Opening it with
        // popup returns at once, where exec would block.
        QMenu menu(field->InlineEditor());
        menu.addAction(QStringLiteral("Copy"));
        menu.popup(field->InlineEditor()->mapToGlobal(QPoint(0, 20)));
        if (!kittest::WaitFor([&] { return QApplication::activePopupWidget() == &menu; }))
            return ::testing::AssertionFailure() << "the menu never opened";
        // The state is read while the menu is still open, and the menu is closed before either
        // result is returned, so no popup is left over to take later input.
        const bool editing = field->IsEditing();
        menu.close();
        if (!editing)
            return ::testing::AssertionFailure() << "the popup ended the edit";
        return ::testing::AssertionSuccess();
    }));
    EXPECT_EQ(finished.count(), 0);
    field->SetIndeterminate(false);
}

TEST(ColorControlWidget, ChannelsNotEditedKeepTheirExactFloats) {
    auto* control = new ColorControlWidget(1001, 1000);
    Host host(control);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    // The values are picked apart by what eight bits would do to them: 1.7 would be clamped to 1
    // and 0.123456 would be rounded to a multiple of 1/255. Either loss shows in the bit
    // comparisons below.
    const kcore::KtColorRGBA_32f start{0.25f, 1.7f, 0.123456f, 0.75f};
    const auto reset = [&] { control->SetValue(QVariant::fromValue(start)); };
    reset();
    // The fractions are cut off: 0.25 * 255 = 63.75 gives 63, 0.123456 * 255 = 31.48 gives 31, and
    // the alpha 0.75 * 255 = 191.25 gives 191 in the block.
    EXPECT_EQ(control->Field(0)->ShownText(), "63");
    EXPECT_EQ(control->Field(1)->ShownText(), "255") << "a bright channel shows clamped";
    EXPECT_EQ(control->Field(2)->ShownText(), "31");
    EXPECT_EQ(control->Block()->CurrentColor(), QColor(63, 255, 31, 191));

    QSignalSpy finished(control, &ColorControlWidget::SignalEditingFinished);
    ASSERT_TRUE(TypeInto(host.window, control->Field(0), QStringLiteral("128"), Qt::Key_Return, reset));
    auto value = control->Value().value<kcore::KtColorRGBA_32f>();
    // Just the edited channel takes its value from the typed number. The other three must come
    // from the stored colour and not from the shown texts, or green would fall to 1.0.
    EXPECT_TRUE(SameBits(value.R, 128.0f / 255.0f));
    EXPECT_TRUE(SameBits(value.G, 1.7f));
    EXPECT_TRUE(SameBits(value.B, 0.123456f));
    EXPECT_TRUE(SameBits(value.A, 0.75f));
    EXPECT_TRUE(SameBits(control->CommittedValue().value<kcore::KtColorRGBA_32f>().R, 0.25f));
    EXPECT_EQ(finished.count(), 1);

    control->SetColorBitDepth(1001);
    ASSERT_TRUE(TypeInto(host.window, control->Field(2), QStringLiteral("0.5"), Qt::Key_Return, reset));
    value = control->Value().value<kcore::KtColorRGBA_32f>();
    // Red is 0.25 again because the reset ran inside the typing helper, so this edit does not
    // build on the 128 entered before.
    EXPECT_TRUE(SameBits(value.R, 0.25f));
    EXPECT_TRUE(SameBits(value.G, 1.7f));
    EXPECT_TRUE(SameBits(value.B, 0.5f));
    EXPECT_EQ(control->Field(1)->ShownText(), "1.7");

    // Built with this first argument the control has no number fields and returns null for them,
    // yet the block still follows the value. The control is never shown and lives on the stack
    // without a parent.
    ColorControlWidget compact(1000, 1000);
    EXPECT_EQ(compact.Field(0), nullptr);
    compact.SetColorBitDepth(1001);
    compact.SetValue(QVariant::fromValue(kcore::KtColorRGBA_32f{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(compact.Block()->CurrentColor(), QColor(255, 0, 0));
}

TEST(ColorControlWidget, ThePipettePreviewsInsideAndCommitsOnceAtTheRelease) {
    // A window of a known colour where no other test puts windows, sampled through the server.
    const QColor painted(30, 200, 90);
    // Without a frame the geometry set below is exactly the painted area, so the sampled point
    // 1310,710 is the middle of the square from 1250,650 with sides of 120.
    QWidget swatch(nullptr, Qt::FramelessWindowHint);
    swatch.setAutoFillBackground(true);
    QPalette palette = swatch.palette();
    palette.setColor(QPalette::Window, painted);
    swatch.setPalette(palette);
    swatch.setGeometry(1250, 650, 120, 120);
    ASSERT_TRUE(kittest::ShowExposed(swatch));
    const QPoint over(1310, 710);
    // The pixel is right only once the server has mapped and painted the square and nothing covers
    // it, so each try raises it again before sampling.
    ASSERT_TRUE(kittest::WaitFor([&] {
        swatch.raise();
        return PipetteButton::SampleScreen(over) == painted;
    })) << kittest::Describe(PipetteButton::SampleScreen(over));

    auto* control = new ColorControlWidget(1001, 1000);
    Host host(control);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    // Pure blue differs from the sampled colour in all three colour channels, and its blue of 1.0
    // later proves that the committed value is the one from before the drag.
    control->SetValue(QVariant::fromValue(kcore::KtColorRGBA_32f{0.0f, 0.0f, 1.0f, 1.0f}));
    QSignalSpy changed(control, &ColorControlWidget::SignalValueChanged);
    QSignalSpy finished(control, &ColorControlWidget::SignalEditingFinished);
    PipetteButton* pipette = control->Pipette();
    const QPoint inButton(10, 10);

    // A plain click picks nothing and commits nothing.
    Click(pipette, inButton);
    EXPECT_EQ(finished.count(), 0);
    // An override cursor is application-wide, so the release has to take back what the press set;
    // otherwise the pipette cursor would stay over other windows too.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    Send(pipette, QEvent::MouseButtonPress, inButton, pipette->mapToGlobal(inButton), Qt::LeftButton,
         Qt::LeftButton);
    EXPECT_TRUE(pipette->IsPicking());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(7, 24));
    // The host window was shown after the square was first sampled, so the square is raised again
    // before the move reads the screen.
    swatch.raise();
    // The global point is mapped back to the button, giving a local position far outside it. A
    // move names no changed button but still reports the left one as held.
    Send(pipette, QEvent::MouseMove, pipette->mapFromGlobal(over), over, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(control->Field(1)->ShownText(), "200");
    EXPECT_EQ(control->Block()->CurrentColor(), painted);
    EXPECT_EQ(changed.count(), 0) << "the row sees nothing while the pipette moves";
    EXPECT_EQ(finished.count(), 0);
    Send(pipette, QEvent::MouseButtonRelease, pipette->mapFromGlobal(over), over, Qt::LeftButton,
         Qt::NoButton);
    // The preview has already put the colour into the fields and the block; the release turns it
    // into one commit, with green exactly 200/255.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(pipette->IsPicking());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(control->Value().value<kcore::KtColorRGBA_32f>().G, 200.0f / 255.0f);
    EXPECT_EQ(control->CommittedValue().value<kcore::KtColorRGBA_32f>().B, 1.0f);

    // The next plain click does not commit the colour of the earlier drag again.
    Click(pipette, inButton);
    EXPECT_EQ(finished.count(), 1);
}

TEST(ColorBlockWidget, PaintsTheBoxASolidFillOrOnlyItsOutline) {
    kittest::BackgroundWindow host(QSize(120, 60));
    auto* block = host.Add(new ColorBlockWidget(QSize(38, 23), Qt::transparent));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    const QColor background = kittest::BackgroundWindow::kColor;
    const QImage box = QPixmap(QStringLiteral(":/Icons/Special/color_picker_box.png")).toImage();
    // The picture has the block's full size, so drawing it into the smaller target really scales
    // it. Comparing with the unscaled picture at the same point could give another colour.
    ASSERT_EQ(box.size(), QSize(38, 23));
    // The box picture scaled into the block less its last column and its last two rows.
    EXPECT_TRUE(kittest::PixelIs(host.Picture(block), {10, 10},
                                 Scaled(":/Icons/Special/color_picker_box.png", block->size(), {10, 10}), 0,
                                 "ColorBlock-box"));

    // Red with an alpha of 0 shows the background, not the box, although it is as transparent as
    // the starting colour. Alpha alone therefore does not decide whether the box picture is drawn.
    block->SlotSetCurrentColor(QColor(255, 0, 0, 0));
    EXPECT_TRUE(kittest::PixelIs(host.Picture(block), {10, 10}, background, 0, "ColorBlock-clear-red"));

    block->SlotSetCurrentColor(QColor(0, 255, 0));
    QImage picture = host.Picture(block);
    EXPECT_TRUE(kittest::PixelIs(picture, {10, 10}, QColor(0, 255, 0), 0, "ColorBlock-fill"));
    EXPECT_TRUE(kittest::PixelIs(picture, {0, 10}, QColor(51, 51, 51), 0, "ColorBlock-outline"));
    // Row 22 is the last of the 23 rows and has its own lighter grey, separate from the darker
    // outline checked in column 0.
    EXPECT_TRUE(kittest::PixelIs(picture, {10, 22}, QColor(97, 97, 97), 0, "ColorBlock-bottom-line"));
    EXPECT_EQ(block->CommittedValue().value<QColor>(), QColor(255, 0, 0, 0));

    // Disabling drops the green fill but keeps both outline colours, so the inside shows the
    // window's background.
    block->setEnabled(false);
    picture = host.Picture(block);
    EXPECT_TRUE(kittest::PixelIs(picture, {10, 10}, background, 0, "ColorBlock-disabled-inside"));
    EXPECT_TRUE(kittest::PixelIs(picture, {0, 10}, QColor(51, 51, 51), 0, "ColorBlock-disabled-outline"));
    EXPECT_TRUE(kittest::PixelIs(picture, {10, 22}, QColor(97, 97, 97), 0, "ColorBlock-disabled-bottom"));

    block->setEnabled(true);
    block->SetUndefined(true);
    for (const QPoint at : {QPoint(10, 10), QPoint(11, 10), QPoint(12, 10)})
        EXPECT_TRUE(
            kittest::PixelIs(host.Picture(block), at,
                             Scaled(":/Icons/Special/color_picker_box_undefined.png", block->size(), at), 0,
                             "ColorBlock-undefined"));
}

TEST(ColorBlockWidget, TheColourDialogChoosesOrChangesNothing) {
    // Qt's own dialog is needed here: the answering timer looks for a modal widget and sets its
    // colour, which a native dialog would not allow in the same way. The attribute holds for the
    // whole application and stays set after this test.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    auto* control = new ColorControlWidget(1001, 1000);
    Host host(control);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    control->SetValue(QVariant::fromValue(kcore::KtColorRGBA_32f{0.0f, 0.0f, 0.0f, 1.0f}));
    QSignalSpy chosen(control->Block(), &ColorBlockWidget::SignalColorChosen);
    QSignalSpy finished(control, &ColorControlWidget::SignalEditingFinished);

    // An invalid colour makes the helper cancel. The dialog must then leave both signals silent,
    // not report the old colour again.
    AnswerColorDialog(QColor());
    Click(control->Block(), QPoint(5, 5));
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(finished.count(), 0);

    AnswerColorDialog(QColor(10, 20, 30));
    Click(control->Block(), QPoint(5, 5));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(control->Block()->CurrentColor(), QColor(10, 20, 30));
    // The choice in the block reaches the enclosing control as one finished edit, and the third
    // field and the stored blue of 30/255 follow from it.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(control->Field(2)->ShownText(), "30");
    EXPECT_EQ(control->Value().value<kcore::KtColorRGBA_32f>().B, 30.0f / 255.0f);
}
