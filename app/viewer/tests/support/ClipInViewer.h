#pragma once
// A small sequence holding one movie clip, in a viewer panel of its own window, over the real
// render and playback engines: what the viewer's pane, lane and playback tests stand on.

#include <viewer/GraphicsScene.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include <sequence/ObjectCommands.h>
#include <sequence/SequenceModel.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <kit/ShortcutsController.h>
#include <model/CommandProcessor.h>

#include <project/AudioObject.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SequenceTracks.h>
#include <project/VisualObject.h>
#include <vimra/Vimra.h>

#include <PlaybackClock.h>
#include <RenderEngine.h>
#include <WidgetTestSupport.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QWidget>

#include <functional>
#include <iostream>
#include <memory>
#include <string>

namespace viewertest {

using namespace oxel;
using namespace oxel::ui;

struct ClipInViewer {
    // The clip's picture (and, with sound, its linked sound) put on the sequence's first tracks for
    // frames frames, as the program's own insert does. Dress sees the picture before the engines
    // are pointed at the project. A failure fails the calling test.
    // The sequence is width x height.
    void PutClip(const QString& file, int frames, bool withSound,
                 const std::function<void(const project::VisualObjectPtr&)>& dress = {}, int width = 320,
                 int height = 180) {
        document = common::OxelApplication::Instance()->GetDocument();
        sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_HD720_25, frames);
        sequence->Settings().SetWidth(width);
        sequence->Settings().SetHeight(height);
        project->SetSequence(sequence);
        document->SetProject(project);
        media = project->Media().CreateMediaAsset(file.toStdWString());
        ASSERT_EQ(media->MediaFileStatus(), 0);
        project->Assets().AddAsset(media);
        picture = project::VisualObject::Create(media, sequence);
        if (withSound) {
            sound = project::AudioObject::Create(media, sequence);
            picture->SetLinkedObjectID(sound->ID());
            sound->SetLinkedObjectID(picture->ID());
        }
        if (dress)
            dress(picture);
        apptest::UseEngine(document, project);
        std::string error;
        vimra = apptest::UsePlaybackEngine(document, project, folder.path(), error);
        ASSERT_NE(vimra, nullptr) << error;
        model = std::make_shared<sequence::SequenceModel>(document);
        model->Refresh();
        common::CommandProcessor::Instance().Push(
            new sequence::InsertObjectCmd(model, sequence->VideoTracks()[0], picture, 0, frames));
        if (sound)
            common::CommandProcessor::Instance().Push(
                new sequence::InsertObjectCmd(model, sequence->AudioTracks()[0], sound, 0, frames));
    }

    // The viewer in a window of that size (400 x 300 unless told), showing the sequence, its first
    // pane at hand.
    void ShowViewer(int width = 400, int height = 300) {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        auto* layout = new QGridLayout(window.get());
        viewer =
            new viewer::ViewerPanelWidget(document->GetShortcutsController().get(), kcore::KtID::Generate());
        layout->addWidget(viewer);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        viewer->SetSequence(model);
        ASSERT_TRUE(viewer->Controller() && !viewer->Controller()->Panes().empty());
        pane = viewer->Controller()->Panes().front();
    }

    // ShowViewer, then waits until the pane has taken the viewport's size and the strip takes a press
    // of Play (only after its first half second).
    void ShowViewerSettled(int width = 400, int height = 300) {
        ASSERT_NO_FATAL_FAILURE(ShowViewer(width, height));
        ASSERT_TRUE(kittest::WaitFor(
            [&] {
                const int* size = pane->Scene()->ViewModel()->ViewportSize();
                const QWidget* viewport = pane->Widget()->viewport();
                return !pane->Scene()->IsResizing() && size[0] == viewport->width() &&
                       size[1] == viewport->height();
            },
            8000));
        QTest::qWait(600);
    }

    // Waits while the clip plays as the program's own event loop runs, straight from one event to
    // the next, until done or the time is up. QTest's waits sleep 10 ms between passes of the loop:
    // the poll that finds a new frame asks for its paint, which then waits out one sleep before it
    // begins, and the next poll another after it ends; some 20 ms of every 40 ms frame that the
    // program never loses, and with the rasteriser slowed by a loaded machine about one frame in ten
    // dropped.
    static bool WaitWhilePlaying(const std::function<bool()>& done, int milliseconds) {
        // Wakes the loop to look at done when no event does.
        QTimer look;
        look.start(20);
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done() && elapsed.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    }

    // The window's picture beside the test's output when it failed, then everything put away, the
    // playback engine's cache first: its threads read the project.
    void PutAway(const QString& screenshotName) {
        if (::testing::Test::HasFailure() && window) {
            const QString file = QDir::temp().filePath(screenshotName + QStringLiteral(".png"));
            window->grab().save(file);
            std::cerr << "screenshot: " << file.toStdString() << "\n";
        }
        if (viewer)
            viewer->StopPlayback();
        // The window owns the panel: put away twice (a test that shows several clips) touches
        // neither again.
        viewer = nullptr;
        pane.reset();
        window.reset();
        QTest::qWait(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        common::CommandProcessor::Instance().GetUndoStack()->clear();
        model.reset();
        if (vimra) {
            vimra->ShutdownCache();
            document->SetVimra(nullptr);
            vimra.reset();
        }
        if (document)
            document->SetProject(nullptr);
    }

    static QString TestName() {
        return QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    std::shared_ptr<common::OxelDocument> document;
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::EditorSequencePtr sequence;
    project::MediaAssetPtr media;
    project::VisualObjectPtr picture;
    project::AudioObjectPtr sound;
    sequence::SequenceModelPtr model;
    QTemporaryDir folder;
    std::shared_ptr<vimra::Vimra> vimra;
    std::unique_ptr<QWidget> window;
    viewer::ViewerPanelWidget* viewer = nullptr;
    viewer::ViewPtr pane;
};

} // namespace viewertest
