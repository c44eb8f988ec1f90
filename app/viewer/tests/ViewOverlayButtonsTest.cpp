// The items drawn over a pane's picture: the zoom read-out and its menu, the view-kind button and
// its menu, the coordinates; and which of them a pane of each view kind shows.

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <viewer/CompositionViewModel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/View.h>
#include <viewer/ViewOverlayButtons.h>
#include <viewer/ViewerData.h>

#include "PanelShot.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>

namespace {

using namespace oxel::ui::viewer;
using Panel = oxel::project::PanelRenderState;

// Separators come out as "-", so one list comparison checks a menu's texts, their order and where
// its dividing lines stand.
QStringList Texts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST(ViewOverlay, TheZoomReadOutAndItsMenu) {
    ViewScaleButton button(1.0);
    const struct {
        double scale;
        int mode;
        const char* text;
    } cases[] = {{1.0, ViewScaleButton::NotFitting, "100.0%"},
                 {0.667, ViewScaleButton::NotFitting, "66.7%"},
                 {0.5, ViewScaleButton::Fitting, "(50.0%)"}};
    // One button goes through the cases in turn and keeps the last one's state: 50 percent and
    // fitting, which the checks below start from. The same scale reads differently by mode, as 0.5
    // gives "(50.0%)" in brackets when fitting.
    for (const auto& c : cases) {
        button.SetScale(c.scale, c.mode);
        EXPECT_EQ(button.Text(), QString::fromLatin1(c.text));
    }
    EXPECT_TRUE(button.IsFitting());
    EXPECT_EQ(Texts(button.Menu()), (QStringList{"800.0%", "400.0%", "200.0%", "100.0%", "66.7%", "50.0%",
                                                 "25.0%", "12.5%", "-", "Scale to Fit"}));
    // The spy is made after the SetScale calls, so the count below is of the menu choice alone.
    QSignalSpy scaled(&button, &ViewScaleButton::SignalScaleChanged);
    // Index 2 is "200.0%" in the list just checked, hence the factor 2.0 in the signal; a change
    // to the menu's order has to be followed here.
    button.Menu()->actions()[2]->trigger();
    // This must stop the test on failure, since the next line reads the first recorded signal.
    ASSERT_EQ(scaled.size(), 1);
    EXPECT_DOUBLE_EQ(scaled[0][0].toDouble(), 2.0);
    EXPECT_FALSE(button.IsFitting()) << "a chosen zoom ends the fitting";
    EXPECT_EQ(button.Text(), QStringLiteral("200.0%"));
}

TEST(ViewOverlay, TheViewKindButtonAndItsMenu) {
    ViewCameraButton flat(Panel::View2D);
    EXPECT_EQ(flat.Text(), QStringLiteral("2D"));
    ViewCameraButton camera(Panel::ViewActiveCamera);
    EXPECT_EQ(Texts(camera.Menu()), (QStringList{"Active Camera", "Perspective", "-", "Front", "Back", "Left",
                                                 "Right", "Top", "Bottom"}));
    EXPECT_EQ(flat.boundingRect().height(), 21);
    // A button that began as another kind is compared with one built flat, so a rectangle left
    // over from the earlier kind would show up here.
    camera.SetViewType(Panel::View2D);
    EXPECT_EQ(camera.boundingRect(), flat.boundingRect()) << "the flat view's button has no arrow";
    // Back to another kind before the choice, and before the spy exists, so that ending at the top
    // view is a change and the switch itself is not counted.
    camera.SetViewType(Panel::ViewActiveCamera);
    QSignalSpy chosen(&camera, &ViewCameraButton::MenuActionTriggered);
    // The entry is found by its text, so this part does not depend on the menu's order.
    for (QAction* action : camera.Menu()->actions())
        if (action->text() == QLatin1String("Top"))
            action->trigger();
    ASSERT_EQ(chosen.size(), 1);
    // The signal carries the view kind as an integer, not the entry's index, and the button takes
    // on that kind itself.
    EXPECT_EQ(chosen[0][0].toInt(), int(Panel::ViewTop));
    EXPECT_EQ(camera.ViewType(), int(Panel::ViewTop));
}

TEST(ViewOverlay, TheCoordinatesShowTwoDecimals) {
    ViewCoordinateLabel label(QPointF(0, 0));
    // Both values have fewer than two decimals, so the figures must be padded with zeros: -12.5
    // becomes "-12.50".
    label.SetPoint(QPointF(-12.5, 3.0));
    EXPECT_EQ(label.XText(), QStringLiteral("-12.50"));
    EXPECT_EQ(label.YText(), QStringLiteral("3.00"));
}

// The label painted alone over a plain picture: how many pixels stand out from it.
int PixelsApartFrom(const ViewCoordinateLabel& shown, const QColor& ground) {
    // Painting a graphics item is a non-const call. The cast is sound as long as callers pass
    // labels that were not declared const, as the test below does.
    ViewCoordinateLabel& label = const_cast<ViewCoordinateLabel&>(shown);
    const QRectF rect = label.boundingRect();
    QImage picture(rect.size().toSize(), QImage::Format_ARGB32);
    picture.fill(ground);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&picture);
        // Moves the rectangle's top left corner to pixel (0, 0); a label whose rectangle starts
        // elsewhere would otherwise be painted partly outside the picture.
        painter.translate(-rect.topLeft());
        label.paint(&painter, nullptr, nullptr);
    }
    int apart = 0;
    // A pixel counts when its grey differs from the ground's by more than 128 of 255. White
    // figures over black differ by 255 and count; over white they differ by 0, so there the count
    // comes from the dark parts.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            apart += std::abs(qGray(picture.pixel(x, y)) - qGray(ground.rgb())) > 128 ? 1 : 0;
    return apart;
}

TEST(ViewOverlay, TheCoordinatesCanBeReadOverWhiteAndOverBlack) {
    ViewCoordinateLabel label(QPointF(-1234.5, 678.25));
    const int overBlack = PixelsApartFrom(label, Qt::black);
    const int overWhite = PixelsApartFrom(label, Qt::white);
    EXPECT_GT(overBlack, 30) << "white figures";
    // The bound follows the first count: with 200 pixels over black, at least 101 must stand out
    // over white.
    EXPECT_GT(overWhite, overBlack / 2) << "a dark rim round them";
}

class PaneOverlay : public ::testing::Test, public viewertest::PanelShot {};

TEST_F(PaneOverlay, EachViewKindShowsItsButtonsAndTheResizePlacesThem) {
    auto data = std::make_shared<ViewerData>();
    data->shownId = shot->ID();
    // Buttons 0 dolly, 1 move, 2 drag zoom, 3 rotate, then the zoom read-out.
    const struct {
        Panel::ViewType type;
        bool dolly, move, zoom, rotate, scale;
    } cases[] = {{Panel::View2D, false, false, false, false, true},
                 {Panel::ViewActiveCamera, true, true, false, true, true},
                 {Panel::ViewPerspective, true, true, false, true, false},
                 {Panel::ViewFront, false, true, true, false, false},
                 {Panel::ViewBottom, false, true, true, false, false}};
    for (const auto& c : cases) {
        Panel& panel = shot->ViewerPanelState();
        panel.SetLayout(Panel::LayoutOne);
        // The new view state goes to position 0, the same pane index, kind and layout that the
        // view model below is created with.
        panel.SetViewStateForPosition(panel.AddViewState(c.type, Panel::LayoutOne), Panel::LayoutOne, 0);
        GraphicsScene scene(CreateCompositionViewModel(model, data, 0, c.type, Panel::LayoutOne));
        // The order follows the button numbers given above, with the zoom read-out fifth. The
        // front view gives {false, true, true, false, false}: move and drag zoom.
        const bool shown[5] = {c.dolly, c.move, c.zoom, c.rotate, c.scale};
        for (int kind = 0; kind < 4; ++kind)
            EXPECT_EQ(scene.NavigationButton(kind)->isVisible(), shown[kind]) << int(c.type) << " " << kind;
        EXPECT_EQ(scene.ScaleButton()->isVisible(), shown[4]) << int(c.type);
    }

    GraphicsScene scene(CreateCompositionViewModel(model, data, 0, Panel::View2D, Panel::LayoutFixed));
    // Resize only opens the resizing; SlotResizeFinished, called by hand here, closes it, and the
    // places and sizes are checked after that.
    scene.Resize(QSize(640, 400));
    EXPECT_TRUE(scene.IsResizing());
    scene.SlotResizeFinished();
    EXPECT_FALSE(scene.IsResizing());
    const QRectF scale = scene.ScaleButton()->boundingRect();
    EXPECT_EQ(scene.CameraButton()->pos(), QPointF(1, 1));
    // The read-out keeps one pixel from the right and bottom edges. Its size is asked of the
    // button itself, so the check holds for whatever text it shows.
    EXPECT_EQ(scene.ScaleButton()->pos(), QPointF(640 - scale.width() - 1, 400 - scale.height() - 1));
    EXPECT_EQ(scene.ButtonColumn()->pos(), QPointF(640 - 31, 1));
    EXPECT_EQ(scene.ViewModel()->ViewportSize()[0], 640);
    EXPECT_EQ(scene.ViewModel()->ViewportSize()[1], 400);

    // While an export holds the render context on its thread, the view's buffers wait for it.
    const auto document = oxel::ui::common::OxelApplication::Instance()->GetDocument();
    // This is the application's own document, not one made for the test, so the flag has to be
    // lowered again below or it would stay up for later tests.
    document->SetExporting(true);
    scene.Resize(QSize(320, 200));
    scene.SlotResizeFinished();
    // Finishing during the export leaves the resize open and the viewport at its old 640, so the
    // request for 320 by 200 is kept, not dropped.
    EXPECT_TRUE(scene.IsResizing());
    EXPECT_EQ(scene.ViewModel()->ViewportSize()[0], 640);
    document->SetExporting(false);
    // The same call, repeated once the export is over, now applies the waiting size.
    scene.SlotResizeFinished();
    EXPECT_FALSE(scene.IsResizing());
    EXPECT_EQ(scene.ViewModel()->ViewportSize()[0], 320);
    EXPECT_EQ(scene.ViewModel()->ViewportSize()[1], 200);
}

} // namespace
