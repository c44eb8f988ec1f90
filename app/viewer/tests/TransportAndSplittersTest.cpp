// What the viewer panel does when things do not go its way: the engine refusing to play, the
// engine finishing after the strip is gone; and the drags a person makes on it: the dividers
// between panes, whose positions the shot keeps for the next time its panes are built, and the
// navigation buttons, which hide the pointer and hold it still while the camera follows the mouse.

#include <viewer/AbstractViewModel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewOverlayButtons.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include <common/document/OxelDocument.h>
#include <kit/ShortcutsController.h>

#include <project/AssetLayer.h>
#include <project/PanelRenderState.h>

#include "PanelShot.h"

#include <NotificationSpy.h>
#include <ScriptedPrompts.h>
#include <SoundClip.h>
#include <WidgetTestSupport.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <PlaybackClock.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

namespace {

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::viewer;
using Panel = project::PanelRenderState;

class ViewerPanelUpsets : public ::testing::Test, public viewertest::PanelShot {
protected:
    void TearDown() override {
        if (HasFailure() && window) {
            const QString file = QDir::temp().filePath(
                QStringLiteral("viewer-%1.png")
                    .arg(QString::fromLatin1(
                        ::testing::UnitTest::GetInstance()->current_test_info()->name())));
            window->grab().save(file);
            std::cerr << "screenshot: " << file.toStdString() << "\n";
        }
        notices.SetModel(nullptr);
        window.reset();
        QTest::qWait(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (vimra) {
            vimra->ShutdownCache();
            document->SetVimra(nullptr);
        }
    }
    ViewerPanelWidget* ShowViewer() {
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        auto* layout = new QGridLayout(window.get());
        auto* viewer =
            new ViewerPanelWidget(document->GetShortcutsController().get(), kcore::KtID::Generate());
        layout->addWidget(viewer);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        viewer->SetComposition(model);
        return viewer;
    }
    // The real engine on SDL's dummy device, over a shot that holds a movie with sound.
    void UseSound(int frames) {
        const QString clip = folder.filePath(QStringLiteral("clip.avi"));
        apptest::WriteSoundClip(clip);
        const project::AssetPtr media = project->Media().CreateMediaAsset(clip.toStdWString());
        ASSERT_TRUE(media);
        project->Assets().AddAsset(media);
        const auto layer = project::AssetLayer::Create(media);
        layer->SetParentComposition(shot);
        shot->Settings().SetFrameCount(frames);
        layer->SetEndFrame(frames);
        shot->AddLayer(layer);
        std::string error;
        vimra = apptest::UsePlaybackEngine(document, project, folder.path(), error);
        ASSERT_NE(vimra, nullptr) << error;
    }
    // Play as the strip's button does once its first half second is over.
    static void PressPlay(ViewerPanelWidget* viewer, std::chrono::nanoseconds& now) {
        now += std::chrono::seconds(1);
        viewer->PlayPause();
    }
    bool Noticed(int field) const {
        for (const auto& n : notices.notifications)
            if (int(n.field) == field)
                return true;
        return false;
    }

    QTemporaryDir folder;
    std::shared_ptr<vimra::Vimra> vimra;
    std::unique_ptr<QWidget> window;
    apptest::NotificationSpy notices;
};

TEST_F(ViewerPanelUpsets, WhenTheEngineRefusesToPlayTheStripStaysStoppedAndTakesTheNoticeBack) {
    UseSound(25);
    ViewerPanelWidget* viewer = ShowViewer();
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    viewer->Playback()->SetClock([&now] { return now; });
    // The playhead may stand one past the last frame; there is nothing left to play from there.
    shot->SetCurrentTimeIndicator(shot->Settings().FrameCount());
    notices.SetModel(model);
    PressPlay(viewer, now);
    EXPECT_FALSE(viewer->IsPlaying());
    EXPECT_EQ(viewer->Playback()->PlayIcon(), QStringLiteral(":/Icons/16/play.png"));
    EXPECT_TRUE(Noticed(common::DataFieldPlaybackStarting)) << "playback was announced";
    EXPECT_TRUE(Noticed(common::DataFieldPlaybackStopped)) << "and taken back";
    EXPECT_FALSE(Noticed(common::DataFieldPlaybackStarted)) << "it never started";

    // From a frame inside the shot the same button plays.
    shot->SetCurrentTimeIndicator(0);
    PressPlay(viewer, now);
    EXPECT_TRUE(viewer->IsPlaying());
    viewer->StopPlayback();
    EXPECT_FALSE(viewer->IsPlaying());
}

TEST_F(ViewerPanelUpsets, PlaybackThatEndsAfterThePanelIsGoneTouchesNothing) {
    UseSound(3);
    ViewerPanelWidget* viewer = ShowViewer();
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    viewer->Playback()->SetClock([&now] { return now; });
    PressPlay(viewer, now);
    ASSERT_TRUE(viewer->IsPlaying());
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    notices.SetModel(model);
    // Three frames of sound end on the audio thread; its finishing call lands on a strip that is
    // no more, which would otherwise announce the stop and move the playhead into view.
    const auto engine = vimra->Playback();
    EXPECT_TRUE(kittest::WaitFor([&] { return !engine->IsPlaying(); }, 3000));
    QTest::qWait(100);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Noticed(common::DataFieldPlaybackStopped));
    EXPECT_FALSE(Noticed(common::DataFieldCompositionCti));
}

TEST_F(ViewerPanelUpsets, ADraggedDividerIsKeptByTheShotAndRestoredWithThePanes) {
    ViewerPanelWidget* viewer = ShowViewer();
    Panel& panel = shot->ViewerPanelState();
    panel.SetLayout(Panel::LayoutTwo);
    viewer->Controller()->BuildPanes();
    auto* splitter = qobject_cast<QSplitter*>(viewer->Controller()->TopWidget());
    ASSERT_NE(splitter, nullptr);
    ASSERT_EQ(splitter->count(), 2);
    QTest::qWait(50);
    const double untouched = panel.LayoutSplitterPosition(Panel::LayoutTwo, Panel::SplitterCentral);
    const double otherLayout = panel.LayoutSplitterPosition(Panel::LayoutFour, Panel::SplitterCentral);

    // Drag the divider 150 pixels to the left, as a person does with the mouse.
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint grip = handle->rect().center();
    const int before = splitter->sizes().front();
    QMouseEvent press(QEvent::MouseButtonPress, grip, handle->mapToGlobal(grip), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    const QPoint to = grip - QPoint(150, 0);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    const int after = splitter->sizes().front();
    ASSERT_NEAR(after, before - 150, 2);

    const double stored = panel.LayoutSplitterPosition(Panel::LayoutTwo, Panel::SplitterCentral);
    EXPECT_NEAR(stored, double(after) / viewer->width(), 1e-9) << "the left pane's share of the panel";
    EXPECT_NE(stored, untouched);
    EXPECT_EQ(panel.LayoutSplitterPosition(Panel::LayoutFour, Panel::SplitterCentral), otherLayout)
        << "the other layouts keep their own";

    // Built again (another layout and back), the panes stand where the person left them.
    panel.SetLayout(Panel::LayoutFixed);
    viewer->Controller()->BuildPanes();
    panel.SetLayout(Panel::LayoutTwo);
    viewer->Controller()->BuildPanes();
    splitter = qobject_cast<QSplitter*>(viewer->Controller()->TopWidget());
    ASSERT_NE(splitter, nullptr);
    QTest::qWait(50);
    // The share is of the whole panel, tool bar column included, and the divider takes it back
    // scaled to its own width: a few pixels either way, not the old half.
    EXPECT_NEAR(splitter->sizes().front(), after, viewer->width() * 0.02);
}

TEST_F(ViewerPanelUpsets, TheMoveButtonHoldsThePointerStillWhileTheViewFollowsTheMouse) {
    ViewerPanelWidget* viewer = ShowViewer();
    shot->ViewerPanelState().SetLayout(Panel::LayoutTwo);
    viewer->Controller()->BuildPanes();
    ASSERT_EQ(viewer->Controller()->Panes().size(), 2u);
    // The second pane looks from the top: it has a move button.
    const ViewPtr pane = viewer->Controller()->Panes()[1];
    GraphicsScene* scene = pane->Scene();
    QWidget* viewport = pane->Widget()->viewport();
    // The pane hides its buttons while it is being resized and shows them once its size has held
    // for a moment.
    ASSERT_TRUE(kittest::WaitFor(
        [&] { return !scene->IsResizing() && scene->sceneRect().size() == QSizeF(viewport->size()); }, 10000))
        << "the pane settles at its size";
    ViewNavigationButton* move = scene->NavigationButton(1);
    ASSERT_TRUE(move->isVisible());
    const QPoint press = pane->Widget()->mapFromScene(move->mapToScene(move->boundingRect().center()));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    const auto before = scene->ViewModel()->ViewState().cameraPosition;

    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_EQ(QCursor::pos(), centre) << "the pointer waits in the middle of the screen";
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(QApplication::overrideCursor()->pixmap().toImage().pixelColor(8, 8).alpha() == 0)
        << "and is hidden";
    EXPECT_TRUE(move->IsActive());
    QTest::mouseMove(viewport, viewport->mapFromGlobal(centre + QPoint(40, 0)));
    EXPECT_EQ(QCursor::pos(), centre) << "each move is taken back";
    const auto moved = scene->ViewModel()->ViewState().cameraPosition;
    EXPECT_NE(moved[0], before[0]) << "the view follows the mouse sideways";
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, viewport->mapFromGlobal(centre));
    EXPECT_EQ(QCursor::pos(), viewport->mapToGlobal(press)) << "the pointer comes back where it was pressed";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(move->IsActive());
}

TEST_F(ViewerPanelUpsets, AFrameTooLargeForTheCardLeavesThePaneGreyUntilItFits) {
    // Wider than any texture the GL implementation allows.
    shot->Settings().SetWidth(40000);
    red->SetWidth(40000);
    apptest::ScriptedPrompts prompts;
    ViewerPanelWidget* viewer = ShowViewer();
    ASSERT_NE(viewer->Controller(), nullptr);
    ASSERT_EQ(viewer->Controller()->Panes().size(), 1u);
    const ViewPtr pane = viewer->Controller()->Panes().front();
    auto* viewport = static_cast<QOpenGLWidget*>(pane->Widget()->viewport());
    QTest::qWait(500);
    QImage picture = viewport->grabFramebuffer();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(qGray(picture.pixelColor(picture.width() / 2, picture.height() / 2).rgb()), 77)
        << "grey, no frame";
    EXPECT_TRUE(prompts.asked.empty()) << "nothing to report: the pane simply has no room";

    // Back to a size the card holds: the next paint makes the view and shows the frame.
    shot->Settings().SetWidth(720);
    red->SetWidth(720);
    viewer->Controller()->RefreshPanes();
    EXPECT_TRUE(kittest::WaitFor(
        [&] {
            picture = viewport->grabFramebuffer();
            const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
            return centre.red() > 250 && centre.green() < 5;
        },
        5000));
}

// The render engine on this machine's software rasteriser gives no way to fail a draw on purpose:
// these tests start where its failure is caught, with the code the engine would have thrown.
TEST_F(ViewerPanelUpsets, ShortVideoMemoryIsReportedOnceAndIsNotFatal) {
    apptest::ScriptedPrompts prompts;
    prompts.buttons = {QMessageBox::Ok};
    std::vector<std::string> fatal;
    GraphicsScene::SetFatalRenderErrorHandler([&](const char* what) { fatal.emplace_back(what); });
    ViewerPanelWidget* viewer = ShowViewer();
    GraphicsScene* scene = viewer->Controller()->Panes().front()->Scene();
    // Several paints fail before the event loop turns: one box.
    scene->NoteRenderFailure(1285);
    scene->NoteRenderFailure(1285);
    QCoreApplication::processEvents();
    GraphicsScene::SetFatalRenderErrorHandler({});
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].box.icon, QMessageBox::Critical);
    EXPECT_EQ(prompts.asked[0].box.buttons, QMessageBox::Ok);
    EXPECT_TRUE(prompts.asked[0].box.text.startsWith(QStringLiteral(
        "There is not enough video memory available for the application to render your project.")));
    EXPECT_TRUE(fatal.empty());
}

TEST_F(ViewerPanelUpsets, AnyOtherGlFailureOffersToSaveThenEndsTheProgram) {
    const struct {
        const char* name;
        QString file;
        bool saved;
    } cases[] = {
        {"saved", folder.filePath(QStringLiteral("rescued.lvjp")), true},
        {"the folder is gone", folder.filePath(QStringLiteral("gone/rescued.lvjp")), false},
    };
    ViewerPanelWidget* viewer = ShowViewer();
    GraphicsScene* scene = viewer->Controller()->Panes().front()->Scene();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::ScriptedPrompts prompts;
        prompts.buttons = {QMessageBox::Yes, QMessageBox::Ok};
        prompts.files = {c.file};
        std::vector<std::string> fatal;
        GraphicsScene::SetFatalRenderErrorHandler([&](const char* what) { fatal.emplace_back(what); });
        scene->NoteRenderFailure(1282);
        QCoreApplication::processEvents();
        GraphicsScene::SetFatalRenderErrorHandler({});
        ASSERT_GE(prompts.asked.size(), 2u);
        EXPECT_EQ(prompts.asked[0].box.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_TRUE(
            prompts.asked[0].box.text.endsWith(QStringLiteral("Do you want to save your project first?")));
        EXPECT_EQ(prompts.asked[1].kind, apptest::ScriptedPrompts::Asked::File);
        EXPECT_EQ(QFileInfo::exists(c.file), c.saved);
        if (c.saved) {
            EXPECT_EQ(prompts.asked.size(), 2u);
        } else {
            ASSERT_EQ(prompts.asked.size(), 3u) << "a save that failed is said to have failed";
            EXPECT_TRUE(prompts.asked[2].box.text.contains(QStringLiteral("cannot write 'rescued.lvjp'")))
                << prompts.asked[2].box.text.toStdString();
        }
        ASSERT_EQ(fatal.size(), 1u) << "then the program ends";
        EXPECT_STREQ(fatal[0].c_str(), "An OpenGL error occurred when rendering a viewer pane.");
    }
}

} // namespace
