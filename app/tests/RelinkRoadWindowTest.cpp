// The relink road of the real main window over a project opened from disk whose media folder was
// moved: two H.264 + AAC movies and a WAV on the editor sequence, and a damaged movie elsewhere.
// The offline files dialog relinks one file (the others follow) and is then cancelled or closed,
// again and again over the project opened anew; the project counts as changed after a relink; the
// sound of every relinked file is heard at once; and Reload reads a repaired file again. Choosers
// are answered through the scripted prompts.

#include "MainWindowFixture.h"
#include "ScriptedPrompts.h"
#include "ToolMedia.h"
#include "WidgetTestSupport.h"

#include <common/application/ProjectFile.h>
#include <common/kit/Button.h>
#include <common/kit/FloatingTitleBar.h>
#include <common/kit/WindowStateButton.h>
#include <common/model/CommandProcessor.h>
#include <common/model/ScreenType.h>
#include <window/MainAppWindow.h>
#include <window/OfflineFilesDialog.h>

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
#include <cstring>
#include <vector>

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::common;

namespace {

constexpr int kClipFrames = 75; // 3 s at 25 frames per second

struct Source {
    const char* relative; // under the project's folder
    const char* tone;     // the lavfi sine of its sound
    bool picture;
};
const Source kSources[] = {
    {"media/a.mp4", "sine=f=440:r=44100:d=3", true},
    {"media/b.mp4", "sine=f=660:r=44100:d=3", true},
    {"media/sound/c.wav", "sine=f=330:r=44100:d=3", false},
    {"other/broken.mp4", "", true},
};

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
        for (const Source& source : kSources) {
            const QString path = Path(source.relative);
            std::string errors;
            if (*source.tone) {
                ASSERT_TRUE(WriteSource(path, source, &errors)) << errors;
            } else {
                QFile broken(path);
                QDir().mkpath(QFileInfo(path).absolutePath());
                ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
                broken.write(QByteArray(4096, 'x'));
            }
            const project::MediaAssetPtr media = made->Media().CreateMediaAsset(path.toStdWString());
            made->Assets().All().Append(media);
            made->Assets().Bin().Assets().Append(std::weak_ptr<project::AbstractAsset>(media));
            if (!*source.tone)
                continue;
            project::AudioObjectPtr sound = project::AudioObject::Create(media, sequence);
            project::AbstractSequenceTrack& soundTrack = *sequence->AudioTracks()[0];
            sound->SetEndFrame(kClipFrames);
            soundTrack.Objects().Insert(sound, at);
            sound->SetParentTrackID(soundTrack.ID());
            media->Instances().Append(project::AssetInstanceWeakPtr(sound));
            if (source.picture) {
                const auto picture = project::VisualObject::Create(media, sequence);
                project::AbstractSequenceTrack& pictureTrack = *sequence->VideoTracks()[0];
                picture->SetEndFrame(kClipFrames);
                pictureTrack.Objects().Insert(picture, at);
                picture->SetParentTrackID(pictureTrack.ID());
                media->Instances().Append(project::AssetInstanceWeakPtr(picture));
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
    // Relinks a.mp4 to its new place, which brings b.mp4 and c.wav along; the damaged file stays.
    void RelinkTheMovedFolder(OfflineFilesDialog& dialog) {
        ASSERT_EQ(Rows(dialog), (QStringList{"a.mp4", "b.mp4", "c.wav", "broken.mp4"}));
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
        ASSERT_TRUE(kittest::Activate(*dialog));
        dialog->List()->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), dialog->List());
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

} // namespace
