// The viewer with its pane on a render lane, over what changes outside the document's text. An
// expression that never ends: the program's thread, which builds its own scene for picking at every
// playhead move, waits out the time limit at most once and never again, nor does the lane, whose
// copy of the project is made afresh; the person is told once; the pane shows the layer at its keyed
// value at every frame it moves to. A still replaced on disk: the lane shows the new picture. A
// nested shot's playhead moved: the lane shows the nested layer's expression at it.

#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include "PanelShot.h"

#include <common/application/OxelApplication.h>
#include <common/document/AssetFileMonitor.h>
#include <common/expressions/ExpressionEngine.h>
#include <kit/ShortcutsController.h>
#include <model/AssetMetaTypes.h>

#include <project/AssetLayer.h>
#include <project/ImageAsset.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <ScriptedPrompts.h>
#include <WidgetTestSupport.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;

// The shot in a viewer whose pane renders on a lane, the window registered as the main window.
class LaneViewer : public ::testing::Test, public viewertest::PanelShot {
protected:
    void Show() {
        qputenv("LORVEX_VIEWER_LANE", "1");
        window = std::make_unique<QWidget>();
        window->resize(700, 560);
        auto* layout = new QGridLayout(window.get());
        viewer = new ViewerPanelWidget(document->GetShortcutsController().get(), kcore::KtID::Generate());
        layout->addWidget(viewer);
        common::OxelApplication::Instance()->SetMainWindow(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        viewer->SetComposition(model);
        ASSERT_TRUE(viewer->Controller() && !viewer->Controller()->Panes().empty());
        pane = viewer->Controller()->Panes().front();
    }
    void TearDown() override {
        common::OxelApplication::Instance()->SetMainWindow(nullptr);
        window.reset();
        QTest::qWait(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Whether the pane comes to show a picture of the frame from the lane, of that colour.
    bool Shows(int frame, QColor colour) {
        return kittest::WaitFor(
            [&] {
                const std::vector<LanePicture> pictures = pane->Scene()->LanePictures();
                const QImage shown =
                    static_cast<QOpenGLWidget*>(pane->Widget()->viewport())->grabFramebuffer();
                const QColor c = shown.pixelColor(shown.width() * 3 / 10, shown.height() * 7 / 10);
                return !pictures.empty() && pictures.back().frame == frame && pictures.back().drawn &&
                       std::abs(c.red() - colour.red()) <= 4 && std::abs(c.green() - colour.green()) <= 4 &&
                       std::abs(c.blue() - colour.blue()) <= 4;
            },
            10000);
    }

    std::unique_ptr<QWidget> window;
    ViewerPanelWidget* viewer = nullptr;
    ViewPtr pane;
};

class EndlessExpressionShot : public LaneViewer {
protected:
    void SetUp() override {
        engine = std::make_shared<common::ExpressionEngine>(project);
        project->SetExpressionEngine(engine);
        redLayer->Animation().SetExpression(project::keys::kOpacity, endless);
        Show();
    }

    const std::string endless = "thisValue = 50;\nwhile (true) {}";
    apptest::ScriptedPrompts prompts;
    std::shared_ptr<common::ExpressionEngine> engine;
};

TEST_F(EndlessExpressionShot, TheProgramsThreadWaitsOutTheTimeLimitOnceAndNotAtEveryPlayheadMove) {
    ASSERT_TRUE(Shows(shot->CurrentTimeIndicator(), Qt::red));
    ASSERT_NE(pane->Scene()->RenderLane(), nullptr) << "the pane renders on a lane";
    EXPECT_TRUE(engine->IsStopped(endless));
    // The lane's copy may have met the text first: then the program's engine never ran it.
    const std::size_t stops = engine->StopCount();
    EXPECT_LE(stops, 1u);
    for (const int frame : {12, 30, 7, 44}) {
        SCOPED_TRACE(frame);
        // As the time bar moves the playhead.
        shot->SetCurrentTimeIndicator(frame);
        model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(),
                                 common::DataFieldCompositionCti, 1, QVariant());
        EXPECT_TRUE(Shows(frame, Qt::red));
    }
    EXPECT_EQ(engine->StopCount(), stops) << "the stopped text was not run again on the program's thread";
    // The person was told once, though the program's engine and the lane's copies met the text.
    QTest::qWait(50);
    const std::vector<std::string> lines = prompts.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("warning|", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("Line 1\nError: Interrupted"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(endless), std::string::npos) << lines[0];
}

// A shot nested in the one shown whose layer's opacity is an expression of the time, which is the
// nested shot's playhead: half from its second second on. The person looks at the nested shot
// further on (its time bar moves its playhead, which writes nothing) and back at the shot shown:
// at the frames the pane moves to on its lane it shows the layer at the playhead moved, as the pane
// drawing on the program's thread does.
class NestedTimeShot : public LaneViewer {
protected:
    void SetUp() override {
        project->SetExpressionEngine(std::make_shared<common::ExpressionEngine>(project));
        inner->Settings().SetPixelAspectRatio(project::PAR_Square);
        project->Assets().AddAsset(inner);
        const project::AssetLayerPtr dots = project::AssetLayer::Create(blue);
        dots->SetParentComposition(inner);
        dots->SetEndFrame(inner->Settings().FrameCount());
        inner->AddLayer(dots);
        blue->AddInstance(dots);
        dots->Animation().SetExpression(project::keys::kOpacity,
                                        "thisComp.layer(0); thisValue = currentLayerTime >= 1000 ? 50 : 100");
        const project::AssetLayerPtr nest = project::AssetLayer::Create(inner);
        nest->SetParentComposition(shot);
        nest->SetEndFrame(shot->Settings().FrameCount());
        shot->InsertLayer(0, nest);
        inner->AddInstance(nest);
        Show();
    }
    // As the shot's time bar moves the playhead.
    void MoveTo(int frame) {
        shot->SetCurrentTimeIndicator(frame);
        model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(),
                                 common::DataFieldCompositionCti, 1, QVariant());
    }

    project::CompositionAssetPtr inner =
        project::CompositionAsset::Create(L"Inner", project::AudioVideoSettings::Preset_PAL, 50);
    // The blue layer at half over the red one.
    const QColor half{127, 0, 128};
};

TEST_F(NestedTimeShot, ThePaneOnTheLaneShowsTheNestedLayerAtTheNestedShotsPlayheadMovedSince) {
    MoveTo(30);
    ASSERT_TRUE(Shows(30, Qt::blue)) << "the nested shot's playhead stands at its start";
    ASSERT_NE(pane->Scene()->RenderLane(), nullptr) << "the pane renders on a lane";
    inner->SetCurrentTimeIndicator(30);
    for (const int frame : {12, 30}) {
        SCOPED_TRACE(frame);
        MoveTo(frame);
        EXPECT_TRUE(Shows(frame, half));
    }
}

// A still replaced on disk: once the program has noticed, the pane on the lane shows the new
// picture, though the lane's engine had cached the old one and never heard of the change.
class ReplacedStillShot : public LaneViewer {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(Write(Qt::green));
        still = project::ImageAsset::Create(path.toStdWString());
        project->Assets().AddAsset(still);
        stillLayer = project::AssetLayer::Create(still);
        stillLayer->SetParentComposition(shot);
        stillLayer->SetEndFrame(shot->Settings().FrameCount());
        shot->AddLayer(stillLayer);
        still->AddInstance(stillLayer);
        redLayer->SetVisible(false);
        Show();
    }
    bool Write(QColor colour) {
        QImage image(720, 576, QImage::Format_RGB32);
        image.fill(colour);
        return image.save(path);
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("still.png"));
    project::ImageAssetPtr still;
    project::AssetLayerPtr stillLayer;
    common::AssetFileMonitor monitor;
};

TEST_F(ReplacedStillShot, ThePaneOnTheLaneShowsTheNewPictureOnceTheChangeIsNoticed) {
    ASSERT_TRUE(Shows(shot->CurrentTimeIndicator(), Qt::green));
    ASSERT_NE(pane->Scene()->RenderLane(), nullptr) << "the pane renders on a lane";
    monitor.Snapshot(*project);
    ASSERT_TRUE(Write(Qt::blue));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QFileInfo(path).lastModified().addSecs(5), QFileDevice::FileModificationTime));
    }
    // As the main window does when the program is active again: the monitor refreshes, and the
    // window passes the change of the still's layer on to the shot's model.
    monitor.Refresh(project, *document);
    model->NotifyDataChanged(common::DataTypeAssetLayer, stillLayer->ID(), common::DataFieldAsset, 1,
                             QVariant());
    EXPECT_TRUE(Shows(shot->CurrentTimeIndicator(), Qt::blue));
    // And at another frame, and back.
    for (const int frame : {20, 0}) {
        shot->SetCurrentTimeIndicator(frame);
        model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(),
                                 common::DataFieldCompositionCti, 1, QVariant());
        EXPECT_TRUE(Shows(frame, Qt::blue)) << frame;
    }
}

} // namespace
