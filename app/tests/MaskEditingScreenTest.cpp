// Mask editing as a person does it on the effects screen: a composite shot opened in its panel and
// shown in the viewer, the rectangle tool of the viewer's tool bar drawing a mask on the selected
// layer with the mouse, the freehand tool's point controls dragging one of its corners, and two
// undos taking both steps back. A picture of the viewer is saved on failure.

#include "EffectsProjectFixture.h"
#include "LayerPoint.h"
#include "WidgetTestSupport.h"

#include <composition/CompositionModel.h>
#include <model/CommandProcessor.h>
#include <panels/EffectsPanelManager.h>
#include <panels/ViewerPanel.h>
#include <screens/EffectsScreen.h>
#include <viewer/Control.h>
#include <viewer/ControlManager.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/ToolMode.h>
#include <viewer/View.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>
#include <viewer/ViewerToolBar.h>

#include <RenderEngine.h>

#include <project/AssetLayer.h>
#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <QAction>
#include <QDir>
#include <QOpenGLWidget>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>

using namespace effectstest;
using kcore::matl::KtPoint2_32f;

namespace {

// Some pixel within two of p whose colour passes the test.
template <typename Test> bool AnyNear(const QImage& picture, const QPoint& p, Test test) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (picture.valid(p.x() + dx, p.y() + dy) && test(picture.pixelColor(p.x() + dx, p.y() + dy)))
                return true;
    return false;
}

void Save(const QImage& picture, const char* name) {
    QDir().mkpath(LORVEX_ARTEFACT_DIR);
    picture.save(QDir(LORVEX_ARTEFACT_DIR).filePath(QString::fromLatin1(name)));
}

class MaskEditingScreen : public EffectsProject {
protected:
    void TearDown() override {
        if (HasFailure() && screen)
            Save(kittest::Grab(*screen), "mask-editing-screen.png");
        EffectsProject::TearDown();
    }
};

TEST_F(MaskEditingScreen, ARectangleMaskIsDrawnItsCornerDraggedAndBothStepsUndone) {
    const project::SolidAssetPtr red =
        project::SolidAsset::Create(L"Red", {1.0f, 0.0f, 0.0f, 1.0f}, 720, 576, project::PAR_Square);
    project->Assets().AddAsset(red);
    const project::AssetLayerPtr layer = project::AssetLayer::Create(red);
    layer->SetParentComposition(alpha);
    layer->SetEndFrame(25);
    alpha->AddLayer(layer);
    apptest::UseEngine(document, project);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    ASSERT_NE(Open(alpha), nullptr);
    const composition::CompositionModelPtr shotModel = ShotModel(alpha);
    auto* viewerPanel = Panel<ViewerPanel>(common::PanelTypeViewer);
    ASSERT_NE(viewerPanel, nullptr);
    viewerPanel->SetCompositionModel(shotModel);
    viewer::ViewerPanelWidget* viewer = viewerPanel->Widget();
    ASSERT_TRUE(viewer->isVisible());
    ASSERT_EQ(viewer->Controller()->Panes().size(), 1u);
    const viewer::ViewPtr pane = viewer->Controller()->Panes().front();
    QWidget* viewport = pane->Widget()->viewport();
    // The pane takes its size from the screen's layout and settles after its last resize.
    ASSERT_TRUE(kittest::WaitFor(
        [&] {
            const int* size = pane->Scene()->ViewModel()->ViewportSize();
            return viewport->width() > 200 && size[0] == viewport->width() && size[1] == viewport->height() &&
                   !pane->Scene()->IsResizing();
        },
        8000));
    common::CommonModel::SelectionByType selection;
    selection.insert(common::DataTypeAssetLayer, {layer->ID()});
    shotModel->Select(selection, common::DataTypeAssetLayer, layer->ID());
    QUndoStack& stack = *common::CommandProcessor::Instance().GetUndoStack();
    stack.clear();

    // Mask coordinates (from the layer's centre) in the pane, as the controls see them.
    const auto toPane = [&](const KtPoint2_32f& p) {
        return apptest::LayerPointInPane(pane->Scene()->ViewModel(), project::LayerPtr(layer), p);
    };
    const auto drag = [&](const QPoint& from, const QPoint& to) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, (from + to) / 2);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    };

    viewer->ToolBar()->ToolActions()[3]->trigger();
    ASSERT_EQ(pane->Scene()->ToolMode()->Type(), viewer::ToolRectangleMask);
    drag(toPane({-200, -150}), toPane({200, 150}));
    ASSERT_EQ(layer->Masks().Count(), 1u) << "the rectangle tool drew a mask";
    const project::MaskPtr mask = layer->Masks()[0];
    ASSERT_EQ(mask->PathPoints().Count(), 4u);
    EXPECT_EQ(stack.count(), 1);

    viewer->ToolBar()->ToolActions()[5]->trigger();
    ASSERT_EQ(pane->Scene()->ToolMode()->Type(), viewer::ToolFreehandMask);
    // The edited mask is drawn over the frame: its segments in the highlight blue, its points as
    // white squares.
    const auto at = [&](int i) {
        return boost::get<KtPoint2_32f>(
            mask->PathPoints()[std::size_t(i)]->Animation().StaticValue(project::keys::kPosition));
    };
    const QPoint middle = toPane(KtPoint2_32f((at(0).x + at(1).x) / 2, (at(0).y + at(1).y) / 2));
    const QPoint first = toPane(at(0)) + QPoint(2, 2);
    auto* gl = static_cast<QOpenGLWidget*>(viewport);
    QImage picture;
    const bool drawn = kittest::WaitFor(
        [&] {
            viewport->update();
            picture = gl->grabFramebuffer();
            return AnyNear(picture, middle,
                           [](const QColor& c) { return c.blue() > 120 && c.blue() > c.red() + 40; }) &&
                   AnyNear(picture, first, [](const QColor& c) { return qGray(c.rgb()) > 200; });
        },
        5000);
    EXPECT_TRUE(drawn) << "no outline at the segment's middle or no square at the point";
    Save(picture, "mask-editing-pane.png");

    const project::PathPointPtr corner = mask->PathPoints()[2];
    const auto position = [&] {
        return boost::get<KtPoint2_32f>(corner->Animation().StaticValue(project::keys::kPosition));
    };
    const KtPoint2_32f before = position();
    const KtPoint2_32f target(before.x + 80, before.y + 60);
    drag(toPane(before), toPane(target));
    // A pane pixel is more than one layer pixel in a fitted view.
    const float pixel = float(1.0 / pane->Scene()->ViewModel()->ViewState().textureScale);
    EXPECT_NEAR(position().x, target.x, 2.0f * pixel);
    EXPECT_NEAR(position().y, target.y, 2.0f * pixel);
    ASSERT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.text(1), QStringLiteral("Edit a mask handle control point."));

    stack.undo();
    EXPECT_EQ(position(), before);
    stack.undo();
    EXPECT_EQ(layer->Masks().Count(), 0u);
}

} // namespace
