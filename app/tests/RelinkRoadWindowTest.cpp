// The relink road of the real main window over a project opened from disk whose media folder was
// moved: two H.264 + AAC movies and a WAV on the editor sequence, more sounds than the media panel
// shows, and a damaged movie elsewhere. The offline files dialog relinks one file (the others
// follow) and is then cancelled or closed while its list holds the focus, again and again over the
// project opened anew; the project counts as changed after a relink until it is saved; the sound of
// every relinked file is heard at once, as the export mixes it; Reload reads a repaired file
// again; and files that come back while the program is in the background are heard once it is
// back in front. Choosers are answered through the scripted prompts.

#include "MainWindowFixture.h"
#include "ScriptedPrompts.h"
#include "ToolMedia.h"
#include "WidgetTestSupport.h"

#include <common/application/ProjectFile.h>
#include <kit/Button.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/WindowStateButton.h>
#include <media/FileAssetTreeWidgets.h>
#include <media/MediaActions.h>
#include <media/MediaPanelWidget.h>
#include <media/MediaTreeWidget.h>
#include <media/TreeWidgetItem.h>
#include <model/CommandProcessor.h>
#include <settings/ApplicationSettings.h>
#include <window/MainAppWindow.h>
#include <window/OfflineFilesDialog.h>
#include <window/StatusBar.h>

#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/BinFolder.h>
#include <project/EditorSequence.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/VisualObject.h>

#include <vimra/SequenceAudioMixer.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::common;

namespace {

constexpr int kClipFrames = 75; // 3 s at 25 frames per second

struct Source {
    QString relative; // under the project's folder
    std::string tone; // the lavfi sine of its sound; none: a damaged file
    bool picture = false;
    bool onTimeline = false;
};

// Three files on the sequence, one after the other; a damaged movie in a folder that was not
// moved; and more sounds than the media panel shows rows for, so that some relinked files have no
// row on screen.
std::vector<Source> Sources() {
    std::vector<Source> sources = {
        {"media/a.mp4", "sine=f=440:r=44100:d=3", true, true},
        {"media/b.mp4", "sine=f=660:r=44100:d=3", true, true},
        {"media/sound/c.wav", "sine=f=330:r=44100:d=3", false, true},
        {"other/broken.mp4", "", true, false},
    };
    for (int i = 1; i <= 10; ++i)
        sources.push_back({QStringLiteral("media/ambience/amb%1.wav").arg(i, 2, 10, QLatin1Char('0')),
                           "sine=f=220:r=32000:d=1", false, false});
    return sources;
}

bool WriteSource(const QString& path, const Source& source, std::string* errors) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::vector<std::string> args;
    if (source.picture)
        args = {"-f", "lavfi", "-i", "testsrc=s=160x96:r=25:d=3"};
    args.insert(args.end(), {"-f", "lavfi", "-i", source.tone});
    if (source.picture)
        args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2"});
    else
        args.insert(args.end(), {"-c:a", "pcm_s16le", "-ac", "1"});
    args.push_back(path.toStdString());
    return mediatest::RunFfmpegTool(args, errors);
}

class RelinkRoad : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        apptest::MainWindowFixture::SetUp();
        app->SetMainWindow(&window);
        window.ConnectFileMenu();
        ASSERT_TRUE(folder.isValid());
        const auto made = project::Project::Create(document->GetPluginManager());
        made->SetSequence(project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 300));
        const project::EditorSequencePtr sequence = made->Sequence();
        int at = 0;
        for (const Source& source : Sources()) {
            const QString path = Path(source.relative);
            std::string errors;
            if (!source.tone.empty()) {
                ASSERT_TRUE(WriteSource(path, source, &errors)) << errors;
            } else {
                QFile broken(path);
                QDir().mkpath(QFileInfo(path).absolutePath());
                ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
                broken.write(QByteArray(4096, 'x'));
            }
            const project::MediaAssetPtr media = made->Media().CreateMediaAsset(path.toStdWString());
            made->Assets().AddAsset(media);
            made->Assets().Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(media));
            if (!source.onTimeline)
                continue;
            project::AudioObjectPtr sound = project::AudioObject::Create(media, sequence);
            project::AbstractSequenceTrack& soundTrack = *sequence->AudioTracks()[0];
            sound->SetEndFrame(at + kClipFrames);
            soundTrack.Objects().Insert(sound, at);
            sound->SetParentTrackID(soundTrack.ID());
            media->AddInstance(project::AssetInstanceWeakPtr(sound));
            if (source.picture) {
                const auto picture = project::VisualObject::Create(media, sequence);
                project::AbstractSequenceTrack& pictureTrack = *sequence->VideoTracks()[0];
                picture->SetEndFrame(at + kClipFrames);
                pictureTrack.Objects().Insert(picture, at);
                picture->SetParentTrackID(pictureTrack.ID());
                media->AddInstance(project::AssetInstanceWeakPtr(picture));
                picture->SetLinkedObjectID(sound->ID());
                sound->SetLinkedObjectID(picture->ID());
            }
            at += kClipFrames;
        }
        ASSERT_EQ(WriteProjectFile(ProjectPath(), made, QString(), QString(), QString(), "2"), ProjectFileOk);
        // The person moves the media folder, then opens the project.
        ASSERT_TRUE(QDir().rename(Path("media"), Path("moved")));
        window.resize(1400, 900);
        ASSERT_TRUE(kittest::ShowExposed(window));
    }

    QString Path(const QString& relative) const { return QDir(folder.path()).filePath(relative); }
    QString ProjectPath() const { return Path("road.lvjp"); }

    // Opens the project (a changed one is discarded) and waits for its offline files dialog.
    OfflineFilesDialog* Open() {
        prompts.buttons = {QMessageBox::Discard};
        window.SlotLoadProject(ProjectPath());
        OfflineFilesDialog* dialog = nullptr;
        kittest::WaitFor(
            [&] {
                dialog = window.findChild<OfflineFilesDialog*>();
                return dialog != nullptr && dialog->isVisible();
            },
            5000);
        return dialog;
    }
    QStringList Rows(const OfflineFilesDialog& dialog) const {
        QStringList rows;
        for (int row = 0; row < dialog.List()->count(); ++row)
            rows << QFileInfo(dialog.List()->item(row)->text()).fileName();
        return rows;
    }
    // As the window system delivers a double click on the row.
    void DoubleClick(OfflineFilesDialog& dialog, int row) {
        QListWidgetItem* item = dialog.List()->item(row);
        ASSERT_NE(item, nullptr);
        const QPoint at = dialog.List()->visualItemRect(item).center();
        QWidget* viewport = dialog.List()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), QPointF(viewport->mapToGlobal(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &twice);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }
    // Relinks a.mp4 to its new place, which brings every other moved file along; the damaged file
    // stays.
    void RelinkTheMovedFolder(OfflineFilesDialog& dialog) {
        QStringList all;
        for (const Source& source : Sources())
            all << QFileInfo(source.relative).fileName();
        ASSERT_EQ(Rows(dialog), all);
        prompts.files = {Path("moved/a.mp4")};
        DoubleClick(dialog, 0);
        ASSERT_EQ(Rows(dialog), QStringList{"broken.mp4"});
    }
    project::MediaAssetPtr Media(const QString& name) const {
        for (const project::AssetPtr& asset : document->GetProject()->Assets().All())
            if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset))
                if (QFileInfo(QString::fromStdWString(media->Filename())).fileName() == name)
                    return media;
        return nullptr;
    }

    // Ends the dialog with its Cancel button and waits until it is gone.
    static ::testing::AssertionResult Cancel(QPointer<OfflineFilesDialog> dialog) {
        if (dialog.isNull())
            return ::testing::AssertionFailure() << "no dialog";
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
        if (!kittest::WaitFor([&] { return dialog.isNull(); }, 3000))
            return ::testing::AssertionFailure() << "the dialog stayed";
        return ::testing::AssertionSuccess();
    }
    // The sound level of the editor sequence over the middle second of the clip that starts at
    // frame, mixed as the export mixes it, in dB of full scale.
    double LevelAt(int frame) const {
        const project::ProjectPtr project = document->GetProject();
        const project::EditorSequencePtr sequence = project->Sequence();
        constexpr int kRate = 48000;
        const std::int64_t start =
            vimra::SequenceAudioMixer::FirstSampleFrame(sequence, 1, kRate, frame + 25);
        std::vector<std::int16_t> samples(2 * kRate);
        const int mixed = vimra::SequenceAudioMixer::GetSamples(
            project, sequence, start, kRate, reinterpret_cast<unsigned char*>(samples.data()),
            static_cast<int>(samples.size() * sizeof(std::int16_t)), 1, kRate);
        if (mixed <= 0)
            return -200.0;
        double sum = 0.0;
        for (const std::int16_t sample : samples)
            sum += double(sample) * double(sample);
        const double rms = std::sqrt(sum / double(samples.size())) / 32768.0;
        return rms > 0.0 ? 20.0 * std::log10(rms) : -200.0;
    }
    media::MediaPanelWidget* MediaPanel() const { return window.findChild<media::MediaPanelWidget*>(); }

    // Every file with sound is read, its sound reaches the cache, and each clip of the sequence is
    // heard where it lies.
    void ExpectEveryFileHeard() const {
        int at = 0;
        for (const Source& source : Sources()) {
            if (source.tone.empty())
                continue;
            const QString name = QFileInfo(source.relative).fileName();
            SCOPED_TRACE(name.toStdString());
            const project::MediaAssetPtr media = Media(name);
            ASSERT_NE(media, nullptr);
            ASSERT_EQ(media->MediaFileStatus(), project::MediaAsset::Ok);
            const project::MediaAudioStreamPtr sound = media->AudioStream();
            ASSERT_NE(sound, nullptr);
            EXPECT_TRUE(kittest::WaitFor([&] { return sound->ReadyToPreview(); }, 15000))
                << "its sound never reached the cache";
            if (!source.onTimeline)
                continue;
            // A sine at 0.125 of full scale: about -21 dB; silence is below -90.
            EXPECT_GT(LevelAt(at), -30.0);
            at += kClipFrames;
        }
    }

    QTemporaryDir folder;
    MainAppWindow window;
    apptest::ScriptedPrompts prompts;
};

TEST_F(RelinkRoad, TheDialogIsCancelledClosedAndOpenedAgainAfterEveryRelink) {
    for (const bool cancel : {true, false, true, true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "closed");
        QPointer<OfflineFilesDialog> dialog = Open();
        ASSERT_NE(dialog, nullptr);
        RelinkTheMovedFolder(*dialog);
        ASSERT_FALSE(dialog.isNull());
        // As after a relink in the program: the dialog is the active window again and its list,
        // double-clicked, has the focus.
        ASSERT_TRUE(kittest::WhileActive(*dialog, [&] {
            dialog->List()->setFocus();
            return QApplication::focusWidget() == dialog->List()
                       ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << "the list has no focus";
        }));
        if (cancel) {
            QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog->TitleBar()->CloseButton(), Qt::LeftButton);
            ASSERT_TRUE(kittest::WaitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, 3000));
        }
        // Without a window manager the server's focus comes back to the closed dialog late, after
        // its file chooser: the dialog is the active window again, its list focused, when it is
        // deleted.
        if (!dialog.isNull()) {
            QApplication::setActiveWindow(dialog);
            EXPECT_EQ(QApplication::focusWidget(), dialog->List());
        }
        ASSERT_TRUE(kittest::WaitFor([&] { return dialog.isNull(); }, 3000));
        EXPECT_EQ(Media("a.mp4")->MediaFileStatus(), project::MediaAsset::Ok);
    }
}

// Saving writes what a relink changed: the project counts as changed until it is saved, and a
// project opened after a discarded relink is as saved.
TEST_F(RelinkRoad, ARelinkChangesTheProjectAndCtrlSSavesTheNewPlaces) {
    QUndoStack& stack = *CommandProcessor::Instance().GetUndoStack();
    common::Label* unsaved = window.GetStatusBar()->UnsavedLabel();
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "discarded");
        QPointer<OfflineFilesDialog> dialog = Open();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(stack.isClean()) << "a project just opened is as saved";
        EXPECT_FALSE(unsaved->isVisibleTo(&window));
        const int steps = stack.count();
        RelinkTheMovedFolder(*dialog);
        EXPECT_FALSE(stack.isClean());
        EXPECT_EQ(stack.count(), steps) << "a relink is no undo step";
        EXPECT_TRUE(unsaved->isVisibleTo(&window));
        ASSERT_TRUE(Cancel(dialog));
    }

    ASSERT_TRUE(kittest::WhileActive(window, [&] {
        QTest::keyClick(window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        return kittest::WaitFor([&] { return stack.isClean(); }, 3000)
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "Ctrl+S saved nothing";
    }));
    EXPECT_FALSE(unsaved->isVisibleTo(&window));
    project::ProjectPtr saved;
    QString screen, shots, layout, exportScreen, error;
    ASSERT_EQ(ReadProjectFile(nullptr, ProjectPath(), saved, screen, shots, layout, exportScreen,
                              document->GetPluginManager(), error),
              ProjectFileOk)
        << error.toStdString();
    QStringList paths;
    for (const project::AssetPtr& asset : saved->Assets().All())
        if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset))
            paths << QString::fromStdWString(media->Filename());
    QStringList expected;
    for (const Source& source : Sources())
        expected << Path(
            QString(source.relative).replace(QStringLiteral("media/"), QStringLiteral("moved/")));
    EXPECT_EQ(paths, expected);
}

// The file chosen and every file that followed it, on screen in the media panel or not, are heard
// at once, without opening the project again; the three on the sequence under their clips.
TEST_F(RelinkRoad, EveryRelinkedFileIsHeardRightAfterTheRelink) {
    QPointer<OfflineFilesDialog> dialog = Open();
    ASSERT_NE(dialog, nullptr);
    RelinkTheMovedFolder(*dialog);
    ASSERT_TRUE(Cancel(dialog));
    ExpectEveryFileHeard();
}

// A file that could not be read when the project was opened, repaired on disk, is read again by
// Reload: its row and its sound come back.
TEST_F(RelinkRoad, ReloadReadsARepairedFileAgain) {
    ASSERT_TRUE(Cancel(Open()));
    const project::MediaAssetPtr broken = Media("broken.mp4");
    ASSERT_NE(broken, nullptr);
    ASSERT_NE(broken->MediaFileStatus(), project::MediaAsset::Ok);
    media::MediaPanelWidget* panel = MediaPanel();
    ASSERT_NE(panel, nullptr);
    media::MediaTreeWidget* tree = panel->Tree();
    auto* row = dynamic_cast<media::MediaAssetTreeWidget*>(tree->WidgetByID(broken->ID()));
    ASSERT_NE(row, nullptr);
    ASSERT_FALSE(row->Parts().offlineLabel->isHidden());

    std::string errors;
    ASSERT_TRUE(WriteSource(Path("other/broken.mp4"),
                            {"other/broken.mp4", "sine=f=550:r=44100:d=3", true, false}, &errors))
        << errors;
    tree->clearSelection();
    tree->ItemByID(broken->ID())->setSelected(true);
    panel->GetMediaActions()->Action(media::MediaActions::Reload)->trigger();
    EXPECT_EQ(broken->MediaFileStatus(), project::MediaAsset::Ok);
    EXPECT_TRUE(kittest::WaitFor([&] { return row->Parts().offlineLabel->isHidden(); }, 5000))
        << "the row still says " << row->Parts().infoLabel->text().toStdString();
    const project::MediaAudioStreamPtr sound = broken->AudioStream();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(kittest::WaitFor([&] { return sound->ReadyToPreview(); }, 15000));
}

// The folder is put back while the program is in the background, with the option that reopens
// missing files when it comes back in front: every file is read again and heard, not only those
// whose rows the media panel shows.
TEST_F(RelinkRoad, FilesThatComeBackWhileTheProgramIsAwayAreHeardOnItsReturn) {
    ASSERT_TRUE(Cancel(Open()));
    ASSERT_EQ(Media("a.mp4")->MediaFileStatus(), project::MediaAsset::Missing);
    SetAutoSleepWakeAssets(true);
    window.SlotApplicationActivated(false);
    ASSERT_TRUE(QDir().rename(Path("moved"), Path("media")));
    window.SlotApplicationActivated(true);
    ExpectEveryFileHeard();
}

} // namespace
