// Labels and icons as painted on a real window: eliding, mnemonics, colours, frame sides and the
// centred picture. Expected pictures are drawn with the same fonts, since the family the theme asks
// for is substituted here.

#include "WidgetTestSupport.h"

#include <kit/Icon.h>
#include <kit/Label.h>
#include <kit/Theme.h>
#include <kit/UiTheme.h>

#include <QPainter>

using namespace oxel::ui::common;
using kittest::Brightest;
using kittest::PixelIs;

namespace {

const QColor kBackground = kittest::BackgroundWindow::kColor;

// A label on a plain dark window so that its text can be compared with a drawing of the same text.
struct LabelWindow : kittest::BackgroundWindow {
    Label* label;
    explicit LabelWindow(const QString& text, int width = 300) : BackgroundWindow(QSize(320, 20)) {
        label = Add(new Label(text, oxel::ui::HeadingFont(12)), QPoint(0, 0));
        label->resize(width, 20);
    }
    QImage LabelPicture() { return Picture(label); }
    // What the label should show: text in colour with the given flags, in the label's rectangle.
    QImage Expected(const QString& text, const QColor& color, int flags) {
        // Opaque, as the window is, so that text is antialiased alike.
        QImage image(label->size(), QImage::Format_RGB32);
        image.fill(kBackground);
        {
            QPainter painter(&image);
            painter.setFont(label->font());
            painter.setPen(color);
            painter.drawText(label->contentsRect(), flags, text);
        }
        return image.convertToFormat(QImage::Format_ARGB32);
    }
};

} // namespace

TEST(Label, ATooNarrowLabelShowsTheStartAndEndOfItsTextInTheLabelGrey) {
    const QString text = "A rather long composite shot name.mov";
    LabelWindow w(text, 120);
    ASSERT_TRUE(kittest::ShowExposed(w.window));
    EXPECT_EQ(w.label->Flags(), Label::ElideMiddle);
    const int align = static_cast<int>(w.label->alignment());
    const QString elided =
        w.label->fontMetrics().elidedText(text, Qt::ElideMiddle, w.label->contentsRect().width());
    ASSERT_TRUE(elided.startsWith("A ") && elided.endsWith(".mov") && elided.contains(QChar(0x2026)));
    EXPECT_EQ(w.LabelPicture(), w.Expected(elided, QColor(191, 191, 191), align));
    EXPECT_EQ(Brightest(w.LabelPicture()), 191);

    // Without eliding the whole text is drawn and clipped.
    w.label->SetFlags(0, true);
    QTest::qWait(20);
    EXPECT_EQ(w.LabelPicture(), w.Expected(text, QColor(191, 191, 191), align));
}

TEST(Label, MnemonicsShowOnlyWhenAsked) {
    LabelWindow w("&Render");
    ASSERT_TRUE(kittest::ShowExposed(w.window));
    const int align = static_cast<int>(w.label->alignment());
    w.label->SetFlags(Label::ShowMnemonic, true);
    EXPECT_EQ(w.LabelPicture(), w.Expected("&Render", QColor(191, 191, 191), align | Qt::TextShowMnemonic));
    w.label->SetFlags(0, true);
    EXPECT_EQ(w.LabelPicture(), w.Expected("&Render", QColor(191, 191, 191), align));
}

TEST(Label, ItsColourWhenEnabledAndTheMidGreyWhenDisabled) {
    LabelWindow w("Opacity");
    ASSERT_TRUE(kittest::ShowExposed(w.window));
    w.label->SetColor(QColor(255, 255, 255), false);
    EXPECT_EQ(w.label->Color(), QColor(255, 255, 255));
    EXPECT_EQ(Brightest(w.LabelPicture()), 255) << "the new colour shows at the next paint";
    w.label->setEnabled(false);
    EXPECT_EQ(Brightest(w.LabelPicture()), 122);

    // Both names of the width cap are the same operation.
    w.label->SetFlags(0, false);
    w.label->SetElideWidth(80);
    EXPECT_EQ(w.label->Flags(), Label::ElideMiddle);
    EXPECT_EQ(w.label->maximumWidth(), 80);
    w.label->SetFlags(Label::ShowMnemonic, false);
    w.label->SetElidedMaximumWidth(90);
    EXPECT_EQ(w.label->Flags(), Label::ElideMiddle | Label::ShowMnemonic);
    EXPECT_EQ(w.label->maximumWidth(), 90);

    // A picture without text paints nothing.
    QPixmap white(10, 10);
    white.fill(Qt::white);
    w.label->setEnabled(true);
    w.label->setPixmap(white);
    EXPECT_EQ(Brightest(w.LabelPicture()), qGray(kBackground.rgb()));
}

TEST(Icon, FramesOnlyTheChosenSidesAndCentresItsPicture) {
    QPixmap red(16, 16);
    red.fill(QColor(255, 0, 0));
    const QColor grey = BorderGreyColor();
    const struct {
        int sides;
        QPoint offset;
        QPoint framed;    // on a chosen side
        QPoint unframed;  // where a left-out side would be
        QPoint pictureAt; // the picture's top-left pixel
    } cases[] = {
        {1 | 4, {0, 0}, {0, 10}, {19, 10}, {2, 2}},
        {2 | 8, {0, 0}, {19, 10}, {0, 10}, {2, 2}},
        {4, {1, -1}, {10, 0}, {10, 19}, {3, 1}},
    };
    for (const auto& c : cases) {
        kittest::BackgroundWindow host(QSize(20, 20));
        QWidget& window = host.window;
        Icon icon(red, QSize(20, 20), c.sides, &window);
        EXPECT_EQ(icon.size(), QSize(20, 20));
        EXPECT_EQ(icon.focusPolicy(), Qt::NoFocus);
        icon.SetPictureOffset(c.offset);
        ASSERT_TRUE(kittest::ShowExposed(window));
        const QImage image = kittest::Grab(window);
        const std::string name = "icon sides " + std::to_string(c.sides);
        EXPECT_TRUE(PixelIs(image, c.framed, grey, 0, name + " framed"));
        EXPECT_TRUE(PixelIs(image, c.unframed, kBackground, 0, name + " unframed"));
        EXPECT_TRUE(PixelIs(image, c.pictureAt, QColor(255, 0, 0), 0, name + " picture"));
        EXPECT_TRUE(
            PixelIs(image, c.pictureAt + QPoint(15, 15), QColor(255, 0, 0), 0, name + " picture end"));
        EXPECT_FALSE(kittest::CloseTo(image.pixelColor(c.pictureAt + QPoint(16, 16)), QColor(255, 0, 0), 0))
            << name;
    }
}
