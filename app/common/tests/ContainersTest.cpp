// The small containers and buttons of the dialogs and panes on a real window: the property
// container's frame and reset button, the check-box banner, the picture button, the framed text
// editor and its states, the keyframe buttons, the command link button's measures and looks, the
// preset folder row, and the plain text editor.

#include "WidgetTestSupport.h"

#include <common/dialogs/PresetFolderWidget.h>
#include <kit/CheckBoxBanner.h>
#include <kit/CommandLinkButton.h>
#include <kit/ImageButton.h>
#include <kit/KeyframeControlWidget.h>
#include <kit/Label.h>
#include <kit/Placard.h>
#include <kit/PropertyContainerWidget.h>
#include <kit/TextEdit.h>
#include <kit/TextEditWrapper.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>

#include <kit/UiTheme.h>

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTreeWidget>

using namespace oxel::ui::common;
using kittest::Grey;
using kittest::PixelIs;
using oxel::ui::HeadingFont;

namespace {

// The host window's own colour. A test that finds it at a pixel inside a widget's rectangle proves
// that the widget painted nothing there.
const QColor kBehind = kittest::BackgroundWindow::kColor;

// A widget as its window shows it, whatever its parent.
QImage Shown(QWidget* widget) {
    // The grab is made from the top-level window and cropped to the widget's rectangle mapped into
    // it, so what the parents paint shows through wherever the widget is translucent or leaves
    // pixels bare.
    QWidget* window = widget->window();
    return window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// A text edit whose drop and paste entry point the test can call.
struct PastingTextEdit : TextEdit {
    using QTextEdit::insertFromMimeData;
    using TextEdit::TextEdit;
};

// A new QPixmap holds undefined pixels, so the fill is what makes the picture usable for exact
// colour checks.
QPixmap Solid(const QColor& color, const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

// Builds a fresh host and container for each mask of frame sides and reads one pixel on each edge
// of the content. A side that is left out must show the content colour right up to the edge, not a
// gap or a faint line.
TEST(PropertyContainerWidget, FramesItsContentOnTheChosenSidesUnderTheHeader) {
    const QColor content = Grey(81);
    // The mask has 1 for left, 2 for right, 4 for top and 8 for bottom. So 0 draws no side, 15
    // draws all four, and 1 | 8 = 9 draws left and bottom, which catches bits that are swapped or
    // tied together.
    for (int sides : {0, 15, 1 | 8}) {
        SCOPED_TRACE(sides);
        kittest::BackgroundWindow host(QSize(260, 160));
        // The second argument frames the content and the third frames the header. The third stays
        // 8 in every round, so the header's sides must not follow the content's mask.
        auto* container = host.Add(new PropertyContainerWidget(QStringLiteral("Frame size"), sides, 8));
        container->resize(200, 120);
        auto* field = new QWidget;
        field->setFixedHeight(40);
        (new QVBoxLayout(container->ContentWidget()))->addWidget(field);
        ASSERT_TRUE(kittest::ShowExposed(host.window));
        EXPECT_EQ(container->Header()->BorderSides(), 8);
        const Label* title = container->Header()->findChild<Label*>();
        ASSERT_NE(title, nullptr);
        // The label holds the upper-case text itself, so capitals set only through the font would
        // not satisfy this.
        EXPECT_EQ(title->text(), "FRAME SIZE");
        EXPECT_EQ(title->Color(), WhiteColor());
        EXPECT_EQ(container->Header()->layout()->contentsMargins(), QMargins(15, 8, 8, 8));

        // The header's height depends on its font and margins, so it is read after the window is
        // shown and laid out. The content then covers rows h to 119 of the 120 rows, which makes h
        // its top edge and 119 its bottom edge.
        const int h = container->Header()->height();
        const QImage picture = kittest::Grab(*container);
        // Gives the colour expected on one side. For sides = 9, line(1) and line(8) are the border
        // grey, while line(2) and line(4) are the content grey 81.
        const auto line = [&](int bit) { return (sides & bit) ? BorderGreyColor() : content; };
        EXPECT_TRUE(PixelIs(picture, QPoint(100, h + 20), content, 0, "container-content"));
        EXPECT_TRUE(PixelIs(picture, QPoint(0, h + 20), line(1), 0, "container-left"));
        EXPECT_TRUE(PixelIs(picture, QPoint(199, h + 20), line(2), 0, "container-right"));
        EXPECT_TRUE(PixelIs(picture, QPoint(100, h), line(4), 0, "container-top"));
        EXPECT_TRUE(PixelIs(picture, QPoint(100, 119), line(8), 0, "container-bottom"));
    }
}

// The button starts both hidden and disabled, and these are separate states: a caller has to show
// it and enable it before a click gets through.
TEST(PropertyContainerWidget, TheResetButtonWaitsForItsCaller) {
    kittest::BackgroundWindow host(QSize(260, 120));
    auto* container = host.Add(new PropertyContainerWidget(QStringLiteral("Audio"), 15, 15));
    container->resize(200, 80);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    ToolButton* reset = container->ResetButton();
    EXPECT_FALSE(reset->isVisible());
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_EQ(reset->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(reset->toolTip(), "Reset To Defaults");
    EXPECT_EQ(reset->OptionFlags(), ToolButton::NoBackground | ToolButton::SizedByIcon);
    EXPECT_EQ(reset->size(), QSize(16, 16));
    reset->show();
    reset->setEnabled(true);
    // The spy counts only signals sent after it is made, so it has to exist before the click.
    QSignalSpy clicked(reset, &QPushButton::clicked);
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // QRect::right() is the last column inside the rectangle, x + width - 1. With a header 200
    // wide and a right margin of 8, the last column is 200 - 9 = 191, and columns 192 to 199 stay
    // free.
    EXPECT_EQ(reset->geometry().right(), container->Header()->width() - 9) << "at the header's right margin";
}

TEST(CheckBoxBanner, PaintsItsBoxTickAndIconByState) {
    QPixmap iconPicture = Solid(QColor(0, 200, 0), QSize(16, 16));
    // The rows cover the tick, the icon and the enabled state in chosen combinations. The only
    // unchecked row is an enabled one, so the check of the empty box further down can use the
    // unfaded face colour.
    const struct {
        const char* name;
        bool withIcon;
        bool enabled;
        bool checked;
    } cases[] = {
        {"plain", false, true, false},
        {"checked with icon", true, true, true},
        {"disabled and on", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::BackgroundWindow host(QSize(320, 100));
        auto* banner = host.Add(new CheckBoxBanner(QStringLiteral("Upload"), QStringLiteral("Share the film"),
                                                   c.withIcon ? QIcon(iconPicture) : QIcon()));
        banner->resize(280, 60);
        banner->setChecked(c.checked);
        banner->setEnabled(c.enabled);
        ASSERT_TRUE(kittest::ShowExposed(host.window));
        EXPECT_TRUE(banner->isCheckable());
        // With an icon the right margin grows from 20 to 56. The 16 wide icon sits 20 from the
        // right edge, so 56 - 16 - 20 = 20 columns separate it from the texts.
        EXPECT_EQ(banner->layout()->contentsMargins(), QMargins(66, 10, c.withIcon ? 56 : 20, 10));
        EXPECT_EQ(banner->sizeHint(), banner->layout()->sizeHint());
        EXPECT_EQ(banner->TitleLabel()->font().pixelSize(), 14);
        EXPECT_EQ(banner->TextLabel()->font().pixelSize(), 11);

        const QImage picture = host.Picture(banner);
        const QColor fill = c.enabled ? Grey(38) : Grey(70);
        // On a disabled banner the box colours are laid over the fill at alpha 64, about a
        // quarter. The face grey 40 over the fill 70 gives 70 - 30 * 64 / 255, about 62. The
        // colour passed in must be opaque, since its own alpha is replaced.
        const auto faded = [&](const QColor& color) {
            return c.enabled ? color
                             : kittest::Over(fill, QColor(color.red(), color.green(), color.blue(), 64));
        };
        // The box is 26 x 26 at (20, 17): outline, inner line, face.
        EXPECT_TRUE(PixelIs(picture, QPoint(5, 5), fill, 0, "banner-fill"));
        // The outline lies over the box's face.
        const QColor outline = c.enabled ? Grey(51) : kittest::Over(faded(Grey(40)), QColor(51, 51, 51, 64));
        EXPECT_TRUE(PixelIs(picture, QPoint(20, 30), outline, 2, "banner-box-outline"));
        EXPECT_TRUE(PixelIs(picture, QPoint(21, 30),
                            faded(kittest::Over(Grey(40), QColor(255, 255, 255, 38))), 3,
                            "banner-box-inner"));
        // The 16 x 16 tick is centred in the 26 x 26 box: (26 - 16) / 2 = 5, so it starts at (20 +
        // 5, 17 + 5) = (25, 22).
        const QImage shown = picture.copy(25, 22, 16, 16);
        if (c.checked) {
            const QImage expectedTick =
                QImage(c.enabled ? ":/Icons/16/tick.png" : ":/Icons/16/tick_disabled.png")
                    .convertToFormat(QImage::Format_ARGB32);
            // The tick's core at full opacity, also on a disabled banner.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (expectedTick.pixelColor(x, y).alpha() == 255) {
                        // Pixels with partial alpha are skipped because they mix with the box's
                        // face and so have no single expected colour. ASSERT stops at the first
                        // wrong pixel, where EXPECT could report up to 256 of them.
                        ASSERT_TRUE(
                            PixelIs(shown, QPoint(x, y), expectedTick.pixelColor(x, y), 2, "banner-tick"));
                    }
        } else {
            // Pixel (8, 8) of the cut-out is (33, 30) in the banner, the middle of the box, where
            // a tick would be drawn over the face.
            EXPECT_TRUE(PixelIs(shown, QPoint(8, 8), Grey(40), 0, "banner-no-tick"));
        }
        // The centre of the icon's place: the icon starts at x = 280 - 36 = 244 and y = (60 - 16)
        // / 2 = 22, so the sampled pixel is (252, 30).
        const QPoint iconAt(280 - 36 + 8, (60 - 16) / 2 + 8);
        if (c.withIcon && c.enabled) {
            EXPECT_TRUE(PixelIs(picture, iconAt, QColor(0, 200, 0), 0, "banner-icon"));
        } else if (!c.withIcon) {
            EXPECT_TRUE(PixelIs(picture, iconAt, fill, 0, "banner-no-icon"));
        }
    }
}

// Takes one button through normal, pressed and disabled, grabbing a new picture after each change.
// The height comes from the layout and so from the font, which is why the face colours are
// computed from h and not written as constants.
TEST(ImageButton, PaintsItsFaceByStateAndThePictureAtTheTop) {
    kittest::BackgroundWindow host(QSize(260, 160));
    auto* button = host.Add(new ImageButton(Solid(QColor(200, 0, 0), QSize(48, 30)), QStringLiteral("720p")));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_EQ(button->height(), button->layout()->sizeHint().height());
    EXPECT_EQ(button->sizeHint(), button->layout()->sizeHint());
    // The caption must start below the top margin of 10, the picture's 30 rows and a gap of 8, so
    // at row 48 or lower.
    EXPECT_GE(button->CaptionLabel()->y(), 10 + 30 + 8);
    const int h = button->height();

    QImage picture = Shown(button);
    EXPECT_TRUE(PixelIs(picture, QPoint(30, 20), QColor(200, 0, 0), 0, "image-button-picture"));
    EXPECT_TRUE(PixelIs(picture, QPoint(0, h / 2), BorderGreyColor(), 0, "image-button-outline"));
    // The face runs from grey 89 at the top to 76 at the bottom, so the middle row is about 82.
    // The tolerance of 2 takes up rounding in the gradient.
    EXPECT_TRUE(PixelIs(picture, QPoint(10, h / 2), Grey(kittest::GreyGradientAt(89, 76, h / 2, h)), 2,
                        "image-button-face"));

    // setDown() gives the pressed look without a mouse event, so no hover state or click gets
    // mixed in. It has to be undone before the disabled look is checked.
    button->setDown(true);
    picture = Shown(button);
    EXPECT_TRUE(PixelIs(picture, QPoint(10, 1), Grey(43), 0, "image-button-pressed-shadow"));
    EXPECT_TRUE(PixelIs(picture, QPoint(10, 2), Grey(53), 0, "image-button-pressed-shadow"));
    EXPECT_TRUE(PixelIs(picture, QPoint(10, h / 2), Grey(kittest::GreyGradientAt(57, 68, h / 2, h)), 2,
                        "image-button-pressed-face"));
    button->setDown(false);

    button->setEnabled(false);
    picture = Shown(button);
    const QColor face = Grey(kittest::GreyGradientAt(89, 76, 20, h));
    // The disabled picture is drawn at alpha 26, about a tenth, over the face at the same row.
    // Where the face is 86, the red channel becomes 86 + 114 * 26 / 255, about 98, and green and
    // blue about 77.
    EXPECT_TRUE(PixelIs(picture, QPoint(30, 20), kittest::Over(face, QColor(200, 0, 0, 26)), 3,
                        "image-button-disabled-picture"));
    // Column 1 lies just inside the outline. On a disabled button it must show the bare gradient,
    // without a lighter line.
    EXPECT_TRUE(PixelIs(picture, QPoint(1, h / 2), Grey(kittest::GreyGradientAt(89, 76, h / 2, h)), 2,
                        "image-button-disabled-no-inner-line"));
}

// Changes the input state and the focus one at a time and reads the left frame pixel after each
// step, which fixes the order of precedence: invalid red first, then focus blue, then plain grey.
TEST(TextEditWrapper, DrawsTheFocusAndInvalidFramesAndForwardsChanges) {
    kittest::BackgroundWindow host(QSize(260, 140));
    auto* wrapper = host.Add(new TextEditWrapper(QStringLiteral("tags")));
    wrapper->resize(200, 80);
    // A second focusable widget, so the editor can later lose focus to something inside the same
    // window.
    auto* other = host.Add(new QLineEdit, QPoint(10, 100));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_EQ(wrapper->FrameFlags(), 15);
    EXPECT_EQ(wrapper->InputState(), TextEditWrapper::NormalInput);
    // The margin of 1 keeps the editor off the outermost ring of pixels, where the wrapper draws
    // its frame. Without it the editor would cover the frame.
    EXPECT_EQ(wrapper->layout()->contentsMargins(), QMargins(1, 1, 1, 1));
    EXPECT_EQ(wrapper->EditWidget()->toPlainText(), "tags");

    const QColor bottomLine = kittest::Over(BorderGreyColor(), QColor(255, 255, 255, 43));
    // Takes a new picture at every call, so each check sees the state set just before it.
    const auto frame = [&] { return host.Picture(wrapper); };
    EXPECT_TRUE(PixelIs(frame(), QPoint(0, 40), BorderGreyColor(), 0, "wrapper-unfocused"));
    EXPECT_TRUE(PixelIs(frame(), QPoint(100, 79), bottomLine, 2, "wrapper-bottom-line"));

    wrapper->SetInputState(TextEditWrapper::InvalidInput);
    EXPECT_TRUE(PixelIs(frame(), QPoint(0, 40), Qt::red, 0, "wrapper-invalid"));
    // hasFocus() holds only while the window is the active one, so the focus is set and tested
    // inside the helper, which gets the outcome back as an assertion result.
    ASSERT_TRUE(kittest::WhileActive(host.window, [&] {
        wrapper->EditWidget()->setFocus(Qt::OtherFocusReason);
        return wrapper->EditWidget()->hasFocus() ? ::testing::AssertionSuccess()
                                                 : ::testing::AssertionFailure() << "no focus";
    }));
    EXPECT_TRUE(PixelIs(frame(), QPoint(0, 40), Qt::red, 0, "wrapper-invalid-focused"));
    // The editor still has the focus here, so clearing the invalid state alone must turn the frame
    // from red to blue.
    wrapper->SetInputState(TextEditWrapper::NormalInput);
    EXPECT_TRUE(PixelIs(frame(), QPoint(0, 40), HighlightBlueColor(), 0, "wrapper-focused"));

    // Leaving the editor repaints the wrapper without being told.
    kittest::PaintCounter paints(wrapper);
    // Only the focus changes; nothing calls the wrapper. The repaint arrives through the event
    // loop, so the test waits for the counter, which was set up before the focus moved.
    other->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(kittest::WaitFor([&] { return paints.count > 0; }));
    EXPECT_TRUE(PixelIs(frame(), QPoint(0, 40), BorderGreyColor(), 0, "wrapper-unfocused-again"));

    // Filled without an outline: the fill ends a column and a row short of the outline's place.
    EXPECT_TRUE(PixelIs(frame(), QPoint(199, 40), BorderGreyColor(), 0, "wrapper-right-outline"));
    // The new flags replace the old set instead of adding to it, so the outline goes and only the
    // fill stays. The last column, 199, and the last row, 79, then show the window behind, while
    // column 0 is still filled.
    wrapper->SetFrameFlags(TextEditWrapper::FillBackground);
    EXPECT_TRUE(PixelIs(frame(), QPoint(199, 40), kBehind, 0, "wrapper-no-outline"));
    EXPECT_TRUE(PixelIs(frame(), QPoint(100, 79), kBehind, 0, "wrapper-no-bottom-line"));
    EXPECT_TRUE(PixelIs(frame(), QPoint(0, 40), BorderGreyColor(), 0, "wrapper-fill"));

    // Replacing the whole text must reach the wrapper's own signal exactly once. The spy is made
    // this late so that earlier steps cannot add to the count.
    QSignalSpy changed(wrapper, &TextEditWrapper::SignalTextChanged);
    wrapper->EditWidget()->setPlainText("more");
    EXPECT_EQ(changed.count(), 1);
}

TEST(TextEdit, TakesPlainTextAndShowsItsSelectionOnlyWithFocus) {
    kittest::BackgroundWindow host(QSize(260, 140));
    // The derived type only opens up a protected function. insertFromMimeData() is virtual, so the
    // call below still runs an override in TextEdit if there is one.
    auto* edit = host.Add(new PastingTextEdit(QStringLiteral("WWWWWWWW")));
    edit->resize(200, 60);
    auto* other = host.Add(new QLineEdit, QPoint(10, 100));
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_FALSE(edit->acceptRichText());
    EXPECT_EQ(edit->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(edit->font().pixelSize(), 12);
    EXPECT_EQ(edit->viewport()->geometry().topLeft(), QPoint(4, 4));

    // The data offers the same words as HTML and as plain text, so the editor has a real choice
    // and must take the plain form.
    QMimeData rich;
    rich.setHtml(QStringLiteral("<b>bold</b> text"));
    rich.setText(QStringLiteral("bold text"));
    edit->clear();
    edit->insertFromMimeData(&rich);
    // The text alone would read the same after a rich paste, so the HTML export is searched for
    // the bold weight as well.
    EXPECT_FALSE(edit->toHtml().contains("font-weight:700")) << "pasted as plain text";
    EXPECT_EQ(edit->toPlainText(), "bold text");
    edit->setPlainText(QStringLiteral("WWWWWWWW"));
    edit->selectAll();

    // Looks for any pixel within 2 of the highlight blue and stops at the first. Where the
    // selection falls depends on the font, so no fixed pixel is used.
    const auto hasBlue = [&] {
        const QImage picture = host.Picture(edit);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (kittest::CloseTo(picture.pixelColor(x, y), HighlightBlueColor(), 2))
                    return true;
        return false;
    };
    // The text stays selected throughout. Only the focus differs between the two checks, so the
    // blue must come from the focus and not from the selection as such.
    other->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(hasBlue()) << "no selection colour without the editing focus";
    ASSERT_TRUE(kittest::WhileActive(host.window, [&] {
        edit->setFocus(Qt::OtherFocusReason);
        return edit->hasFocus() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no focus";
    }));
    EXPECT_TRUE(hasBlue());
}

TEST(KeyframeControlWidget, ThreeButtonsAndTheToggleFace) {
    kittest::BackgroundWindow host(QSize(120, 60));
    auto* keys = host.Add(new KeyframeControlWidget);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_EQ(keys->width(), 40);
    EXPECT_EQ(keys->focusPolicy(), Qt::NoFocus);
    const struct {
        // The three buttons stand edge to edge: 0 + 12 = 12, 12 + 16 = 28 and 28 + 12 = 40, the
        // width of the whole control.
        ToolButton* button;
        QRect geometry;
        const char* tip;
    } buttons[] = {
        {keys->PreviousButton(), {0, 0, 12, 16}, "Navigate To Previous KeyFrame"},
        {keys->ToggleButton(), {12, 0, 16, 16}, "Toggle KeyFrame On/Off"},
        {keys->NextButton(), {28, 0, 12, 16}, "Navigate To Next KeyFrame"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.tip);
        EXPECT_EQ(b.button->toolTip(), b.tip);
        EXPECT_EQ(b.button->size(), b.geometry.size());
        EXPECT_EQ(b.button->x(), b.geometry.x());
        EXPECT_EQ(b.button->BorderSides(), 0);
        EXPECT_TRUE(b.button->OptionFlags() & ToolButton::NoBackground);
    }

    // The toggle's face: how bright its picture is (normal, hovered and disabled pictures differ)
    // and how many pixels it lights (the add picture is an outline, the remove picture filled).
    const auto brightest = [&](QWidget* button) { return kittest::Brightest(Shown(button)); };
    // Counts the pixels with a grey value above 120. The counts are only compared with each other,
    // so the test does not depend on the exact drawing.
    const auto lit = [&](QWidget* button) {
        const QImage picture = Shown(button);
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                count += qGray(picture.pixel(x, y)) > 120 ? 1 : 0;
        return count;
    };
    ToolButton* toggle = keys->ToggleButton();
    // Taken before any state is set, so it records the face the control starts with. The later
    // return to AddKeyFrame must give the same count.
    const int added = lit(toggle);
    keys->SetToggleState(KeyframeControlWidget::RemoveKeyFrame);
    const int removed = lit(toggle);
    EXPECT_NEAR(brightest(toggle), 191, 3);
    EXPECT_GT(removed, added + 20);
    // A value that names no state must leave the current face alone. The remove face is showing,
    // so a fallback to the add face would change the count.
    keys->SetToggleState(5);
    EXPECT_EQ(lit(toggle), removed) << "5 changes nothing";
    keys->SetToggleState(KeyframeControlWidget::AddKeyFrame);
    EXPECT_EQ(lit(toggle), added);
    // Back to the picture whose normal brightness was measured as 191, so the 255 under the
    // pointer is compared with the same face.
    keys->SetToggleState(KeyframeControlWidget::RemoveKeyFrame);

    ASSERT_TRUE(kittest::HoverOver(*toggle, QPoint(8, 8)));
    toggle->repaint();
    EXPECT_NEAR(brightest(toggle), 255, 3) << "hovered";
    ASSERT_TRUE(kittest::MoveOff(*toggle));
    // Disabled: readable on the panels' bar grey (89) the control sits on, yet well below normal.
    keys->NextButton()->setEnabled(false);
    // The two bounds leave a band from 119 to 151, between the bar grey 89 and the normal
    // brightness 191.
    const int disabled = brightest(keys->NextButton());
    EXPECT_GE(disabled, 89 + 30) << "disabled";
    EXPECT_LE(disabled, 191 - 40) << "disabled";
    EXPECT_NEAR(brightest(keys->PreviousButton()), 191, 3);
}

// Works out the expected heights from the same font metrics the texts need, so the test holds with
// whatever font is installed. The buttons are never shown: their size must be final once the
// constructor returns.
TEST(CommandLinkButton, IsSizedByItsMeasuredTextsAndIcon) {
    const QFontMetrics title(HeadingFont(14));
    const QFontMetrics description(NormalFont(11));
    const QString longText =
        QStringLiteral("Paste the clips after the playhead and move everything after them to make room.");
    // Texts need their height plus 20, and a description adds its wrapped height plus 2. An icon
    // of 90 is taller than that and sets the height alone, with no margin added. The description
    // wraps at 300 - 32 - 50 = 218, the button's width less the icon and the side spacing.
    const struct {
        const char* name;
        QString description;
        QSize icon;
        int height;
    } cases[] = {
        {"no description", QString(), {32, 32}, title.boundingRect("Insert").height() + 20},
        {"an icon taller than the texts", QString(), {32, 90}, 90},
        {"a wrapped description",
         longText,
         {32, 32},
         title.boundingRect("Insert").height() + 20 +
             description
                 .boundingRect(QRect(0, 0, 300 - 32 - 50, 0), Qt::AlignLeft | Qt::TextWordWrap, longText)
                 .height() +
             2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLinkButton button(QStringLiteral("Insert"), c.description, Solid(Qt::red, c.icon), 300);
        EXPECT_EQ(button.size(), QSize(300, c.height));
    }
    // Guards the third case above: if the text fitted on one line at width 218, that case would
    // pass without testing the wrapping.
    EXPECT_GT(
        description.boundingRect(QRect(0, 0, 218, 0), Qt::AlignLeft | Qt::TextWordWrap, longText).height(),
        description.height())
        << "the long description wraps";
}

TEST(CommandLinkButton, PaintsItsFaceTextsAndKeyboardFocusFrame) {
    kittest::BackgroundWindow host(QSize(360, 200));
    auto* dialog = new QWidget;
    // This button comes before the tested one in the tab order, so a Tab pressed on it moves the
    // focus there by keyboard.
    auto* first = new QPushButton(QStringLiteral("x"), dialog);
    auto* button = new CommandLinkButton(QStringLiteral("Replace"), QStringLiteral("Overwrite what is there"),
                                         Solid(QColor(0, 0, 200), QSize(24, 24)), 300, dialog);
    button->move(0, 30);
    host.Add(dialog, QPoint(10, 10));
    dialog->resize(320, 150);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    const int h = button->height();
    QImage picture = Shown(button);
    EXPECT_TRUE(PixelIs(picture, QPoint(30, 10), QColor(0, 0, 200), 0, "command-link-icon"));
    EXPECT_TRUE(PixelIs(picture, QPoint(0, h / 2), BorderGreyColor(), 0, "command-link-outline"));
    EXPECT_TRUE(PixelIs(picture, QPoint(8, h - 4), Grey(kittest::GreyGradientAt(89, 76, h - 4, h)), 2,
                        "command-link-face"));
    // The inner line is white at alpha 38 over the gradient. Where the face is about 82, that
    // gives 82 + 173 * 38 / 255, about 108.
    EXPECT_TRUE(
        PixelIs(picture, QPoint(1, h / 2),
                kittest::Over(Grey(kittest::GreyGradientAt(89, 76, h / 2, h)), QColor(255, 255, 255, 38)), 2,
                "command-link-inner-line"));
    // White title and grey description right of the icon.
    EXPECT_GE(
        kittest::Brightest(picture.copy(54, 10, button->TitleRect().width(), button->TitleRect().height())),
        240);
    // The description starts below the top margin of 10, the title and a gap of 2. The texts start
    // at x = 54, which is the icon's width of 24 plus 30.
    const int descriptionTop = button->TitleRect().height() + 12;
    // Thin antialiased strokes may not reach the full text colour at any pixel, which is why the
    // brightest one is taken and allowed to differ from 191 by 12.
    const int grey = kittest::Brightest(picture.copy(54, descriptionTop, button->DescriptionRect().width(),
                                                     button->DescriptionRect().height()));
    EXPECT_NEAR(grey, 191, 12);

    button->setDefault(true);
    picture = Shown(button);
    EXPECT_TRUE(PixelIs(picture, QPoint(1, h / 2), HighlightBlueColor(), 0, "command-link-default"));
    // The default look and the keyboard focus look share the same blue pixel, so the first has to
    // be off before the second is tested.
    button->setDefault(false);

    ASSERT_TRUE(kittest::WhileActive(host.window, [&] {
        first->setFocus(Qt::OtherFocusReason);
        // A real Tab press, not just setFocus(), because the frame depends on how the focus
        // arrived. Qt then marks the window as navigated by keyboard.
        QTest::keyClick(first, Qt::Key_Tab);
        return button->hasFocus() ? ::testing::AssertionSuccess()
                                  : ::testing::AssertionFailure() << "no focus";
    }));
    EXPECT_TRUE(PixelIs(Shown(button), QPoint(1, h / 2), HighlightBlueColor(), 0, "command-link-focus"));
    // Focus is dropped and given again with the mouse as its reason, and the window's keyboard
    // mark left by the Tab press is cleared by hand. The button has the focus as before, so only
    // the way it got there can remove the frame.
    button->clearFocus();
    button->setFocus(Qt::MouseFocusReason);
    host.window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    button->repaint();
    EXPECT_FALSE(kittest::CloseTo(Shown(button).pixelColor(1, h / 2), HighlightBlueColor(), 10))
        << "no frame after a click";
}

// A tree with one folder that has a child and one that has none, each item with its own row
// widget. The tree owns the items and the rows, so the raw pointers below are valid only as long
// as this object lives.
struct FolderTree {
    FolderTree() {
        tree.resize(260, 120);
        tree.move(420, 320);
        tree.setHeaderHidden(true);
        // The rows toggle on a double click themselves.
        tree.setExpandsOnDoubleClick(false);
        parent = new QTreeWidgetItem(&tree);
        child = new QTreeWidgetItem(parent);
        leaf = new QTreeWidgetItem(&tree);
        // The last argument decides whether the row gets an expand arrow. It is true only for the
        // item that has a child.
        parentRow = new PresetFolderWidget(QStringLiteral("Fire"), parent, true);
        leafRow = new PresetFolderWidget(QStringLiteral("Smoke"), leaf, false);
        tree.setItemWidget(parent, 0, parentRow);
        tree.setItemWidget(child, 0, new PresetFolderWidget(QStringLiteral("Sparks"), child, false));
        tree.setItemWidget(leaf, 0, leafRow);
        // The dialog keeps each row's look in step with the tree.
        QObject::connect(&tree, &QTreeWidget::itemExpanded, [](QTreeWidgetItem* item) {
            // The lookup and the cast rely on every item having a PresetFolderWidget in column 0.
            // An item added here without one would make this call go through a null pointer when
            // it is expanded.
            static_cast<PresetFolderWidget*>(item->treeWidget()->itemWidget(item, 0))->SetExpanded(true);
        });
        QObject::connect(&tree, &QTreeWidget::itemCollapsed, [](QTreeWidgetItem* item) {
            static_cast<PresetFolderWidget*>(item->treeWidget()->itemWidget(item, 0))->SetExpanded(false);
        });
    }
    QTreeWidget tree;
    QTreeWidgetItem* parent;
    QTreeWidgetItem* child;
    QTreeWidgetItem* leaf;
    PresetFolderWidget* parentRow;
    PresetFolderWidget* leafRow;
};

TEST(PresetFolderWidget, RowsShowTheirArrowFolderAndSelection) {
    FolderTree f;
    ASSERT_TRUE(kittest::ShowExposed(f.tree));
    EXPECT_EQ(f.parentRow->height(), 22);
    EXPECT_EQ(f.parentRow->FolderItem(), f.parent);
    ASSERT_NE(f.parentRow->ExpandButton(), nullptr);
    EXPECT_EQ(f.parentRow->ExpandButton()->size(), QSize(16, 16));
    EXPECT_EQ(f.parentRow->ExpandButton()->x(), 6);
    EXPECT_EQ(f.leafRow->ExpandButton(), nullptr);
    EXPECT_EQ(f.leafRow->IconLabel()->x(), 6 + 17) << "the arrow's place kept empty";
    EXPECT_EQ(f.parentRow->IconLabel()->x(), 6 + 16 + 1);
    // right() is the icon's last column, so the 1 steps past it and the 10 is the gap. An icon
    // label 16 wide at x = 23 ends at 38 and puts the name at 49.
    EXPECT_EQ(f.leafRow->NameLabel()->x(), f.leafRow->IconLabel()->geometry().right() + 1 + 10);
    EXPECT_EQ(f.leafRow->NameLabel()->Color(), WhiteColor());

    // The selection is set on the tree item and not on the row, so the row has to take its look
    // from the item it was given.
    f.leaf->setSelected(true);
    f.leafRow->repaint();
    const QImage picture = kittest::Grab(*f.leafRow);
    const int w = f.leafRow->width();
    // The samples close in on the highlight's edges: column 24 is blue while column 21 is not, and
    // row 20 is blue while row 21, the last of 22, keeps the background.
    EXPECT_TRUE(PixelIs(picture, QPoint(w - 10, 3), HighlightBlueColor(), 0, "folder-selected"));
    EXPECT_TRUE(PixelIs(picture, QPoint(24, 20), HighlightBlueColor(), 0, "folder-selected-start"));
    EXPECT_TRUE(PixelIs(picture, QPoint(w - 10, 21), Grey(77), 0, "folder-selected-bottom-row"));
    EXPECT_TRUE(PixelIs(picture, QPoint(3, 3), Grey(77), 0, "folder-arrow-area"));
    EXPECT_TRUE(PixelIs(picture, QPoint(21, 20), Grey(77), 0, "folder-arrow-area-edge"));
}

// Starts an expansion from the arrow, the tree and a double click. The arrow and the folder
// picture follow through the tree's expanded and collapsed signals, which FolderTree passes to
// SetExpanded().
TEST(PresetFolderWidget, ExpandingFollowsTheArrowTheTreeAndADoubleClick) {
    FolderTree f;
    ASSERT_TRUE(kittest::ShowExposed(f.tree));
    const QImage folder = QImage(":/Icons/16/folder.png").convertToFormat(QImage::Format_ARGB32);
    const QImage folderOpen = QImage(":/Icons/16/folder_open.png").convertToFormat(QImage::Format_ARGB32);
    ToolButton* arrow = f.parentRow->ExpandButton();
    // Both sides are brought to the same format, because images are compared as a whole with ==
    // and a different format could make equal pictures unequal.
    const auto shown = [&] {
        return f.parentRow->IconLabel()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_FALSE(arrow->isChecked());
    EXPECT_EQ(shown(), folder);

    QTest::mouseClick(arrow, Qt::LeftButton);
    EXPECT_TRUE(f.parent->isExpanded());
    EXPECT_TRUE(arrow->isChecked());
    EXPECT_EQ(shown(), folderOpen);

    f.parent->setExpanded(false);
    EXPECT_FALSE(arrow->isChecked()) << "collapsed through the tree";
    EXPECT_EQ(shown(), folder);

    // The point (100, 10) lies on the row, clear of the arrow. Two double clicks in turn must open
    // and close the folder, so each one has to toggle exactly once.
    QTest::mouseDClick(f.parentRow, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_TRUE(f.parent->isExpanded());
    QTest::mouseDClick(f.parentRow, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_FALSE(f.parent->isExpanded());
    QTest::mouseDClick(f.leafRow, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_FALSE(f.leaf->isExpanded());
    // A row without an arrow must accept the call too and must not create an arrow for it.
    f.leafRow->SetExpanded(true);
    EXPECT_EQ(f.leafRow->ExpandButton(), nullptr);
}

TEST(PresetFolderWidget, HighlightsOnlyRightOfTheArrowArea) {
    FolderTree f;
    ASSERT_TRUE(kittest::ShowExposed(f.tree));
    // Sends the hover move straight to the row, so the result does not depend on where the real
    // pointer is.
    const auto hover = [&](const QPoint& at) {
        QHoverEvent move(QEvent::HoverMove, QPointF(at), QPointF(f.leafRow->mapToGlobal(at)), QPointF(at));
        QApplication::sendEvent(f.leafRow, &move);
    };
    // The row follows moves only between an enter and a leave, so this event has to come before
    // the first move. It enters at (5, 5), inside the arrow area, where nothing may light up yet.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(f.leafRow->mapToGlobal(QPoint(5, 5))),
                      QPointF(-1, -1));
    QApplication::sendEvent(f.leafRow, &enter);
    hover(QPoint(10, 10));
    EXPECT_FALSE(f.leafRow->IsHovered());
    hover(QPoint(60, 10));
    EXPECT_TRUE(f.leafRow->IsHovered());
    const QImage picture = kittest::Grab(*f.leafRow);
    // White at alpha 64 over the background 77 gives 77 + 178 * 64 / 255, about 122.
    EXPECT_TRUE(PixelIs(picture, QPoint(f.leafRow->width() - 10, 3),
                        kittest::Over(Grey(77), QColor(255, 255, 255, 64)), 1, "folder-hovered"));
    EXPECT_TRUE(PixelIs(picture, QPoint(3, 3), Grey(77), 0, "folder-hovered-arrow-area"));
    // Moving back into the arrow area must clear the highlight without a leave event, so the row
    // has to check the position on every move.
    hover(QPoint(10, 10));
    EXPECT_FALSE(f.leafRow->IsHovered());
    hover(QPoint(60, 10));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.leafRow, &leave);
    EXPECT_FALSE(f.leafRow->IsHovered());
    hover(QPoint(60, 10));
    EXPECT_FALSE(f.leafRow->IsHovered()) << "no tracking after leaving until the next enter";
}

} // namespace
