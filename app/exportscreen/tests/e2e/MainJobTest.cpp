// The user's main job in the running program, driven through its window only: a project with two
// clips whose pictures flash white while their sound clicks is opened from the file menu, exported
// from the export screen's file pane to MP4 and the file decoded with our own readers; then the
// project is saved under a new name, closed and opened again from the recent list. The media are
// written with our own writers. Pictures of each step are kept.

#include "MainJob.h"
#include "PlacedClip.h"
#include "ToolMedia.h"

#include <common/dialogs/MenuListWidgets.h>
#include <kit/ToolButton.h>
#include <media/MediaActions.h>
#include <media/MediaPanelWidget.h>
#include <media/MediaTreeWidget.h>
#include <media/TreeWidgetItem.h>
#include <panels/MediaPanel.h>
#include <panels/ViewerPanel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractMediaFile.h>
#include <media/KtAbstractVideoStream.h>
#include <media/KtEncoderAAC.h>
#include <media/KtEncoderH264.h>
#include <media/KtMedia.h>
#include <media/KtMediaFileWriterMP4.h>
#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaManager.h>
#include <project/MediaVideoStream.h>
#include <project/Project.h>
#include <project/VisualObject.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace e2e;
namespace media = kstw::media;

// The project the user made earlier: a 640 x 360, 25 fps, 48 kHz sequence holding the two clips one
// after the other, each as a linked picture and sound pair.
void WriteProject(const QString& path, const QStringList& clips) {
    const auto document = common::OxelApplication::Instance()->GetDocument();
    const auto project = oxel::project::Project::Create(document->GetPluginManager());
    const auto sequence = oxel::project::EditorSequence::Create(
        oxel::project::AudioVideoSettings::Preset_None, kClipFrames * int(clips.size()));
    sequence->Settings().SetWidth(kWidth);
    sequence->Settings().SetHeight(kHeight);
    sequence->Settings().SetFrameRate(25.0);
    sequence->Settings().SetAudioSampleRate(oxel::project::SampleRate_48000);
    project->SetSequence(sequence);
    for (int k = 0; k < clips.size(); ++k) {
        const auto asset = project->Media().CreateMediaAsset(clips[k].toStdWString());
        ASSERT_NE(asset, nullptr);
        project->Assets().AddAsset(asset);
        project->Assets().Bin().AddAsset(std::weak_ptr<oxel::project::AbstractAsset>(asset));
        const int start = k * kClipFrames;
        const auto picture = apptest::PlaceClip<oxel::project::VisualObject>(
            sequence, *sequence->VideoTracks().Front(), asset, start, start + kClipFrames);
        const auto sound = apptest::PlaceClip<oxel::project::AudioObject>(
            sequence, *sequence->AudioTracks().Front(), asset, start, start + kClipFrames);
        picture->SetLinkedObjectID(sound->ID());
        sound->SetLinkedObjectID(picture->ID());
    }
    ASSERT_EQ(common::WriteProjectFile(path, project, QString(), QString(), QString(), QString()),
              common::ProjectFileOk);
}

TEST_F(MainJob, OpenExportToMp4SaveAndReopen) {
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    e2e::Screenshot(QStringLiteral("01-started"));
    EXPECT_EQ(document->GetProject(), nullptr) << "the program starts without a project";

    const QStringList clips = {dir.filePath(QStringLiteral("red.mp4")),
                               dir.filePath(QStringLiteral("blue.mp4"))};
    const std::array<Colour, 2> bases = {Colour{40, 40, 200}, Colour{200, 60, 40}};
    for (int k = 0; k < 2; ++k)
        ASSERT_NO_FATAL_FAILURE(WriteClip(clips[k], bases[std::size_t(k)]));
    const QString projectPath = dir.filePath(QStringLiteral("job.lvjp"));
    ASSERT_NO_FATAL_FAILURE(WriteProject(projectPath, clips));

    // Open from the file menu; the chooser is answered with the project.
    prompts.files = {projectPath};
    ASSERT_NO_FATAL_FAILURE(FileMenu(1));
    ASSERT_TRUE(WaitFor([&] { return document->GetProject() != nullptr; }, 20000));
    EXPECT_EQ(QString::fromStdWString(document->GetProject()->Filename()), projectPath);
    const auto sequence = document->GetProject()->Sequence();
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->VideoTracks().Front()->Objects().Count(), 2u);
    e2e::Screenshot(QStringLiteral("02-opened"));

    // Export the whole sequence to MP4 from the file pane.
    ASSERT_NO_FATAL_FAILURE(ExportMovie(exportscreen::EntireTimeline, dir.filePath(QStringLiteral("movie")),
                                        QStringLiteral("00:00:04:00"), QStringLiteral("03-export")));
    EXPECT_EQ(prompts.Lines().size(), 2u) << "the two choosers, and no message";

    // The movie through our own readers: the sequence's length and size, each clip's colour, and
    // every click within a millisecond of its flash.
    const QString movie = dir.filePath(QStringLiteral("movie.mp4"));
    ASSERT_TRUE(QFileInfo::exists(movie));
    const Movie read(movie);
    const auto& video = read.video;
    const auto& audio = read.audio;
    ASSERT_TRUE(video && audio);
    const int frames = 2 * kClipFrames;
    ASSERT_EQ(video->FrameCount(), frames);
    EXPECT_EQ(video->Width(), kWidth);
    EXPECT_EQ(video->Height(), kHeight);
    EXPECT_EQ(audio->SampleCount(), std::uint64_t(frames) * kSamplesPerFrame);
    std::vector<int> bright;
    for (int f = 0; f < frames; ++f) {
        const std::vector<std::uint8_t> picture = read.Frame(f);
        ASSERT_FALSE(picture.empty()) << "frame " << f;
        const auto mean = MeanColour(picture);
        if (mean[0] > 200 && mean[1] > 200 && mean[2] > 200) {
            bright.push_back(f);
            continue;
        }
        const Colour& base = bases[std::size_t(f / kClipFrames)];
        EXPECT_NEAR(mean[0], base.b, 12) << "frame " << f;
        EXPECT_NEAR(mean[1], base.g, 12) << "frame " << f;
        EXPECT_NEAR(mean[2], base.r, 12) << "frame " << f;
    }
    std::vector<int> flashes;
    for (int k = 0; k < 2; ++k)
        for (const int f : kFlashes)
            flashes.push_back(k * kClipFrames + f);
    EXPECT_EQ(bright, flashes);

    const std::vector<double> clicks = read.Clicks();
    ASSERT_EQ(clicks.size(), flashes.size());
    for (std::size_t k = 0; k < flashes.size(); ++k)
        EXPECT_NEAR(clicks[k], flashes[k] / 25.0, 0.001) << "flash at frame " << flashes[k];

    // Save under a new name, start afresh, and reopen the project from the recent list. Should the
    // program ask to save what it thinks changed, the answer is not to.
    prompts.buttons = {QMessageBox::Discard, QMessageBox::Discard};
    const QString savedPath = dir.filePath(QStringLiteral("saved.lvjp"));
    QByteArray saved;
    ASSERT_NO_FATAL_FAILURE(SaveAs(savedPath, &saved));
    EXPECT_TRUE(saved.contains("Type=\"Export\"")) << "the export screen's settings are in the file";
    ASSERT_NO_FATAL_FAILURE(FileMenu(0));
    ASSERT_TRUE(WaitFor(
        [&] {
            return document->GetProject() != nullptr &&
                   QString::fromStdWString(document->GetProject()->Filename()) != savedPath;
        },
        10000));
    EXPECT_TRUE(document->GetProject()->Sequence()->VideoTracks().Front()->Objects().Count() == 0);

    QTest::mouseClick(window->Ribbon()->FileButton(), Qt::LeftButton);
    common::FileMenuWidget* menu = common::OxelApplication::Instance()->GetFileMenuWidget();
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 2000));
    menu->UpdateRecentProjects();
    ASSERT_FALSE(menu->RecentProjects().isEmpty());
    EXPECT_EQ(menu->RecentProjects().front(), savedPath);
    common::FileMenuRecentListWidget* list = menu->RecentList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(WaitFor(
        [&] {
            return document->GetProject() != nullptr &&
                   QString::fromStdWString(document->GetProject()->Filename()) == savedPath;
        },
        20000));
    const auto reopened = document->GetProject()->Sequence();
    ASSERT_EQ(reopened->VideoTracks().Front()->Objects().Count(), 2u);
    ASSERT_EQ(reopened->AudioTracks().Front()->Objects().Count(), 2u);
    e2e::Screenshot(QStringLiteral("05-reopened"));

    // A second save of the reopened project writes the same file.
    QByteArray again;
    ASSERT_NO_FATAL_FAILURE(SaveAs(dir.filePath(QStringLiteral("again.lvjp")), &again));
    EXPECT_EQ(QString::fromUtf8(again).replace(QStringLiteral("again.lvjp"), QStringLiteral("saved.lvjp")),
              QString::fromUtf8(saved));
}

// A camera file (an MPEG-2 transport stream with its sound, as ffmpeg writes one) cut short on disk
// while the project that uses it is open, after its sound was prepared: the export stops with the
// export screen's error box naming the file, never "EXPORT COMPLETE" over a movie with black and
// the old sound where the clip's end was.
TEST_F(MainJob, AnExportOverASourceCutShortWhileTheProjectIsOpenNamesTheFile) {
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString clip = dir.filePath(QStringLiteral("camera.m2t"));
    std::string errors;
    ASSERT_TRUE(mediatest::RunFfmpegTool({"-f",
                                          "lavfi",
                                          "-i",
                                          "testsrc2=s=640x360:r=25",
                                          "-f",
                                          "lavfi",
                                          "-i",
                                          "sine=f=440:r=44100",
                                          "-t",
                                          "3",
                                          "-c:v",
                                          "mpeg2video",
                                          "-g",
                                          "12",
                                          "-c:a",
                                          "mp2",
                                          "-ac",
                                          "2",
                                          "-f",
                                          "mpegts",
                                          clip.toStdString()},
                                         &errors))
        << errors;
    const QString projectPath = dir.filePath(QStringLiteral("camera.lvjp"));
    ASSERT_NO_FATAL_FAILURE(WriteProject(projectPath, {clip}));
    prompts.files = {projectPath};
    ASSERT_NO_FATAL_FAILURE(FileMenu(1));
    ASSERT_TRUE(WaitFor([&] { return document->GetProject() != nullptr; }, 20000));
    const auto asset =
        std::dynamic_pointer_cast<oxel::project::MediaAsset>(document->GetProject()->Assets().All().Front());
    ASSERT_NE(asset, nullptr);
    // The sound's conformed copy is made in the background once the project is open.
    ASSERT_TRUE(
        WaitFor([&] { return asset->AudioStream() && asset->AudioStream()->ReadyToPreview(); }, 20000));
    e2e::Screenshot(QStringLiteral("cut-01-opened"));

    // A third of its bytes: about its first second, where the sequence shows two.
    std::filesystem::resize_file(clip.toStdString(), std::filesystem::file_size(clip.toStdString()) / 3);

    // The viewer shows the frames the file lost as it shows a file it cannot read: the offline
    // card, on its render lane as on the program's thread, not black.
    ASSERT_NO_FATAL_FAILURE(ShowScreen(common::ScreenTypeEffects));
    auto* panel = static_cast<ViewerPanel*>(Panel(common::PanelTypeViewer));
    ASSERT_NE(panel, nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowPanel(panel));
    viewer::ViewerPanelWidget* viewer = panel->Widget();
    ASSERT_TRUE(viewer->Controller() && !viewer->Controller()->Panes().empty());
    const auto sequence = document->GetProject()->Sequence();
    QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->StartButton()), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return sequence->CurrentTimeIndicator() == 0; }, 3000));
    while (sequence->CurrentTimeIndicator() < 40) {
        const int at = sequence->CurrentTimeIndicator();
        QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->ForwardButton()), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return sequence->CurrentTimeIndicator() != at; }, 3000));
    }
    const viewer::ViewPtr pane = viewer->Controller()->Panes().front();
    if (viewer::GraphicsScene::LanesWanted()) {
        EXPECT_TRUE(WaitFor(
            [&] {
                const std::vector<viewer::LanePicture> pictures = pane->Scene()->LanePictures();
                return !pictures.empty() && pictures.back().drawn && pictures.back().frame == 40;
            },
            20000));
    }
    QTest::qWait(300);
    const QImage shown = static_cast<QOpenGLWidget*>(pane->Widget()->viewport())->grabFramebuffer();
    e2e::Screenshot(QStringLiteral("cut-02-viewer"));
    const QImage middle =
        shown.copy(shown.width() / 3, shown.height() / 3, shown.width() / 3, shown.height() / 3);
    int lit = 0;
    for (int y = 0; y < middle.height(); ++y)
        for (int x = 0; x < middle.width(); ++x)
            lit += qGray(middle.pixel(x, y)) > 40 ? 1 : 0;
    EXPECT_GT(lit, middle.width() * middle.height() / 20) << "the middle of the viewer is black";
    QString message;
    ASSERT_NO_FATAL_FAILURE(
        ExportMovieFails(exportscreen::EntireTimeline, dir.filePath(QStringLiteral("movie")),
                         QStringLiteral("00:00:02:00"), QStringLiteral("cut-03-export"), &message));
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(clip))) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("movie.mp4"))));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Failed to "))) << message.toStdString();
}

// The same camera file replaced by a one-second cut and read again through the media panel's
// Reload: the clip's second second is past the file's end now, and the export stops with the error
// box naming the file, never "EXPORT COMPLETE" over a second of black.
TEST_F(MainJob, AnExportOverASourceReloadedShorterThanItsClipNamesTheFile) {
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString clip = dir.filePath(QStringLiteral("camera.m2t"));
    const auto write = [](const QString& path, int seconds) {
        std::string errors;
        const bool written = mediatest::RunFfmpegTool({"-f",
                                                       "lavfi",
                                                       "-i",
                                                       "testsrc2=s=640x360:r=25",
                                                       "-f",
                                                       "lavfi",
                                                       "-i",
                                                       "sine=f=440:r=44100",
                                                       "-t",
                                                       std::to_string(seconds),
                                                       "-c:v",
                                                       "mpeg2video",
                                                       "-g",
                                                       "12",
                                                       "-c:a",
                                                       "mp2",
                                                       "-ac",
                                                       "2",
                                                       "-f",
                                                       "mpegts",
                                                       path.toStdString()},
                                                      &errors);
        return written ? std::string() : errors;
    };
    ASSERT_EQ(write(clip, 3), std::string());
    const QString projectPath = dir.filePath(QStringLiteral("camera.lvjp"));
    ASSERT_NO_FATAL_FAILURE(WriteProject(projectPath, {clip}));
    prompts.files = {projectPath};
    ASSERT_NO_FATAL_FAILURE(FileMenu(1));
    ASSERT_TRUE(WaitFor([&] { return document->GetProject() != nullptr; }, 20000));
    const auto asset =
        std::dynamic_pointer_cast<oxel::project::MediaAsset>(document->GetProject()->Assets().All().Front());
    ASSERT_NE(asset, nullptr);
    ASSERT_TRUE(
        WaitFor([&] { return asset->AudioStream() && asset->AudioStream()->ReadyToPreview(); }, 20000));

    const QString shorter = dir.filePath(QStringLiteral("shorter.m2t"));
    ASSERT_EQ(write(shorter, 1), std::string());
    std::filesystem::rename(shorter.toStdString(), clip.toStdString());
    auto* mediaPanel = static_cast<MediaPanel*>(Panel(common::PanelTypeMedia));
    ASSERT_NE(mediaPanel, nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowPanel(mediaPanel));
    oxel::ui::media::MediaTreeWidget* tree = mediaPanel->Widget()->Tree();
    auto* row = tree->ItemByID(asset->ID());
    ASSERT_NE(row, nullptr);
    tree->clearSelection();
    row->setSelected(true);
    tree->setCurrentItem(row);
    mediaPanel->Widget()->GetMediaActions()->Action(oxel::ui::media::MediaActions::Reload)->trigger();
    ASSERT_TRUE(WaitFor(
        [&] {
            return asset->VideoStream() && asset->VideoStream()->FrameCount(25.0) <= 26 &&
                   asset->AudioStream() && asset->AudioStream()->ReadyToPreview();
        },
        20000));
    e2e::Screenshot(QStringLiteral("reload-01-reloaded"));

    QString message;
    ASSERT_NO_FATAL_FAILURE(
        ExportMovieFails(exportscreen::EntireTimeline, dir.filePath(QStringLiteral("movie")),
                         QStringLiteral("00:00:02:00"), QStringLiteral("reload-02-export"), &message));
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(clip))) << message.toStdString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Failed to render frame 25.")) &&
                message.endsWith(QStringLiteral("The file is shorter than a clip or layer that shows it.")))
        << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("movie.mp4"))));
}

} // namespace
