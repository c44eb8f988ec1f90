// The offline files dialog over real files in a temporary folder: what it lists and says, a
// relink that brings the neighbours along and accepts the dialog, a cancelled chooser, a file the
// media library cannot read, a particle texture that is gone, and the models it tells, with the
// choosers answered through the scripted prompts.

#include "RecordingMainWindow.h"
#include "ScriptedPrompts.h"
#include "TestMediaFiles.h"

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <kit/Button.h>
#include <kit/WarningWidget.h>
#include <model/AssetQueries.h>
#include <model/DataType.h>
#include <model/MetadataKeys.h>
#include <model/UserPrompts.h>
#include <window/OfflineFilesDialog.h>

#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>
#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace oxel;
using namespace oxel::ui::common;
using Lines = std::vector<std::string>;

namespace {

// The window, project, prompts and folder are new for each test, but the document comes from the
// application singleton. SetUp therefore plugs the test's own objects into it and TearDown takes
// them out again. Tests put files on disk, add assets that point at them, open the dialog and
// drive it by double clicks on its rows.
class OfflineFilesDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        document->SetMainWindow(&window);
        document->SetProject(project);
        project->Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                                            oxel::ui::common::DataTypeSequence);
    }
    // The document holds a plain pointer to the window, which is a member here and dies with the
    // fixture, so it has to be cleared first.
    void TearDown() override {
        document->SetMainWindow(nullptr);
        document->SetProject(nullptr);
    }
    // Only joins the names and creates nothing: "old/a.avi" gives a path inside the temporary
    // folder whether or not a file is there.
    QString Path(const QString& relative) const { return QDir(folder.path()).filePath(relative); }
    // Writes no file, so the state of the clip depends on what the test has already put at that
    // path: nothing there makes it missing, a truncated clip makes it damaged. The name is what
    // the recorded window lines show in place of the ID.
    project::MediaAssetPtr MissingClip(const QString& relative, const std::string& name) {
        const auto clip = project->Media().CreateMediaAsset(Path(relative).toStdWString());
        project->Assets().AddAsset(clip);
        window.Name(clip->ID(), name);
        return clip;
    }
    // Cuts the stored paths down to file names, in list order, so that expectations need not
    // contain the temporary folder.
    QStringList Rows(const OfflineFilesDialog& dialog) const {
        QStringList rows;
        for (int row = 0; row < dialog.List()->count(); ++row)
            rows << QFileInfo(dialog.List()->item(row)->text()).fileName();
        return rows;
    }
    // Matches the end of the path and takes the first hit. "new/a.avi" therefore also checks the
    // folder, and "/cut.avi" matches only a whole file name. Gives null when no row fits.
    QListWidgetItem* Row(const OfflineFilesDialog& dialog, const QString& name) const {
        for (int row = 0; row < dialog.List()->count(); ++row)
            if (dialog.List()->item(row)->text().endsWith(name))
                return dialog.List()->item(row);
        return nullptr;
    }
    // As the window system delivers a double click: a click, then a second press that is the
    // double click.
    void DoubleClick(OfflineFilesDialog& dialog, QListWidgetItem* item) {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_NE(item, nullptr);
        // The item rectangle is in viewport coordinates, so the events below go to the viewport
        // and not to the list widget itself.
        const QPoint at = dialog.List()->visualItemRect(item).center();
        QWidget* viewport = dialog.List()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), QPointF(viewport->mapToGlobal(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Delivered synchronously: the chooser is answered and any relink is done before this
        // returns, so tests can check results straight after DoubleClick. The viewport is used
        // once more below, so the dialog must not be deleted while it handles this event.
        QApplication::sendEvent(viewport, &twice);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }

    // Declared first and so destroyed last: the files are removed only after the project and the
    // window are gone.
    QTemporaryDir folder;
    std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    project::ProjectPtr project = project::Project::Create(nullptr);
    recording::RecordingMainWindow window;
    // Answers choosers from its files list and records what was asked. With the list left empty a
    // chooser comes back cancelled.
    apptest::ScriptedPrompts prompts;
};

// Only a.avi is chosen by hand. The other two files lie in Day2 and not beside it, so they must be
// found by their place relative to the chosen file: old/Day1 became new/Day1, hence old/Day2 is
// looked for as new/Day2.
TEST_F(OfflineFilesDialogTest, RelinkingOneFileBringsItsNeighboursAndAcceptsTheDialog) {
    EXPECT_FALSE(OfflineFilesDialog::HasOfflineFiles(document));
    mediafiles::WriteClip(mediafiles::Place(folder.path(), "new/Day1/a.avi"));
    mediafiles::WriteClip(mediafiles::Place(folder.path(), "new/Day2/b.avi"));
    ASSERT_TRUE(mediafiles::WriteImage(mediafiles::Place(folder.path(), "new/Day2/still.png"), Qt::blue));
    const auto a = MissingClip("old/Day1/a.avi", "a");
    const auto b = MissingClip("old/Day2/b.avi", "b");
    const auto still = project::ImageAsset::Create(Path("old/Day2/still.png").toStdWString());
    project->Assets().AddAsset(still);
    window.Name(still->ID(), "still");
    ASSERT_TRUE(OfflineFilesDialog::HasOfflineFiles(document));

    // The dialog has no parent and deletes itself once closed. The QPointer turns null at that
    // moment, which the end of the test waits for.
    QPointer<OfflineFilesDialog> dialog = new OfflineFilesDialog(document, nullptr);
    QSignalSpy finished(dialog.data(), &OfflineFilesDialog::SignalFinished);
    EXPECT_EQ(Rows(*dialog), (QStringList{"a.avi", "b.avi", "still.png"}));
    // A row shows the path as its text and keeps the ID of its asset under UserRole.
    EXPECT_EQ(dialog->List()->item(0)->data(Qt::UserRole).toString().toStdString(), a->ID().ToStdString());
    dialog->show();
    // The click position comes from the laid out rows, so the window has to be on screen before a
    // double click is sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->Message(),
              "There are 3 files that could not be found at their previously saved locations.");
    // One label for one kind of trouble; with missing and damaged files together there are two.
    ASSERT_EQ(dialog->Warning()->MessageLabels().size(), 1);

    // Must be set before the double click, because the chooser opens and is answered inside it.
    prompts.files = {Path("new/Day1/a.avi")};
    DoubleClick(*dialog, Row(*dialog, "a.avi"));
    // The parts are the kind of chooser, title, start folder and filter. old/Day1 does not exist,
    // so the chooser starts at the desktop or home folder, and the extension of the lost file
    // leads the filter.
    EXPECT_EQ(prompts.Lines(),
              (Lines{"open|Choose a file to relink 'a.avi'|" + DesktopOrHomeFolder().toStdString() +
                     "|Media Files (*.avi);;" + GetSupportedMediaFilesFilter().toStdString()}));
    EXPECT_EQ(a->MediaFileStatus(), project::MediaAsset::Ok);
    EXPECT_EQ(b->MediaFileStatus(), project::MediaAsset::Ok);
    EXPECT_EQ(still->Status(), project::ImageAsset::Ok);
    // Three files were relinked, yet the signal comes once, when no row is left.
    EXPECT_EQ(finished.count(), 1);
    QTRY_VERIFY(dialog.isNull());
    // The min keeps the range inside the vector when fewer than three lines were recorded; the
    // comparison then fails cleanly. Lines after the third are not checked.
    const Lines told(window.lines.begin(),
                     window.lines.begin() + std::min<std::size_t>(3, window.lines.size()));
    // The chosen clip is told first, then the neighbours. Clips and the still image are reported
    // under different numbers, 1401 and 1402.
    EXPECT_EQ(told,
              (Lines{"media 1401 a field 2501", "media 1401 b field 2501", "media 1402 still field 2501"}));
}

TEST_F(OfflineFilesDialogTest, ACancelledOrUnreadableChoiceKeepsTheRow) {
    // The folder exists although the clips do not, so the chooser is expected to start here and
    // not at the desktop.
    QDir().mkpath(Path("old"));
    const auto a = MissingClip("old/a.avi", "a");
    MissingClip("old/b.avi", "b");
    ASSERT_TRUE(mediafiles::WriteImage(mediafiles::Place(folder.path(), "new/a.avi"), Qt::red)) << "no movie";
    // A good clip right beside the bad choice. Were neighbours searched after the failed relink, b
    // would come online and its row would go.
    mediafiles::WriteClip(mediafiles::Place(folder.path(), "new/b.avi"));
    QPointer<OfflineFilesDialog> owner = new OfflineFilesDialog(document, nullptr);
    OfflineFilesDialog& dialog = *owner;
    QSignalSpy finished(&dialog, &OfflineFilesDialog::SignalFinished);
    // QDialog::finished comes with any closing and carries the result, while SignalFinished is
    // expected only after a completed relink. Watching both tells a cancel from a success.
    QSignalSpy closed(&dialog, &QDialog::finished);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // Cancelled: the row, the count and the dialog stay; the timeline on view, a composite shot
    // here, is refreshed all the same.
    const auto shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
    project->Assets().AddAsset(shot);
    window.Name(shot->ID(), "Shot");
    project->Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                                        oxel::ui::common::DataTypeCompositionAsset);
    project->Metadata().SetKtIDValue(project->ID(), 4702, shot->ID());
    DoubleClick(dialog, Row(dialog, "a.avi"));
    // The whole list is compared, so this also proves that no media line was sent for the
    // unchanged clip.
    EXPECT_EQ(window.lines, Lines{"composition Shot: 1404 Shot field 2609"});
    EXPECT_EQ(prompts.Lines().size(), 1u);
    // rfind with position 0 is a "starts with" test; the filter at the end is left open.
    EXPECT_EQ(
        prompts.Lines()[0].rfind("open|Choose a file to relink 'a.avi'|" + Path("old").toStdString(), 0), 0u);
    EXPECT_EQ(dialog.List()->count(), 2);
    EXPECT_TRUE(dialog.isVisible());

    // A file the media library cannot open: the asset stays offline and keeps its row, and its
    // neighbour is not looked for. The row now names a file that is there but no movie.
    window.lines.clear();
    prompts.files = {Path("new/a.avi")};
    DoubleClick(dialog, Row(dialog, "a.avi"));
    EXPECT_NE(a->MediaFileStatus(), project::MediaAsset::Ok);
    EXPECT_EQ(dialog.List()->count(), 2);
    // Still two rows, but a.avi has moved from the first sentence to the second: one file missing,
    // one present and unusable.
    EXPECT_EQ(dialog.Message(),
              "There is 1 file that could not be found at its previously saved location.\n"
              "There is 1 file at its previously saved location that is damaged, is not a media file or "
              "cannot be read.");
    EXPECT_TRUE(Row(dialog, "new/a.avi") != nullptr) << "the row shows the path the asset now stores";
    EXPECT_FALSE(OfflineFilesDialog::RowIsMissing(Row(dialog, "new/a.avi")));
    EXPECT_EQ(finished.count(), 0);

    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).toInt(), QDialog::Rejected);
    EXPECT_EQ(finished.count(), 0);
    QTRY_VERIFY(owner.isNull());
}

// On opening a project, every file it cannot use is listed: a missing one as "could not be
// found", and files that are there but damaged, not media or unreadable (whatever the readers
// answered for them) as such. A damaged file is relinked as a missing one is.
TEST_F(OfflineFilesDialogTest, MissingAndDamagedFilesAreAllListedAndToldApart) {
    mediafiles::WriteClip(mediafiles::Place(folder.path(), "cut.avi"));
    // Cuts a valid clip to its first 300 bytes, so the file exists and begins like a movie but
    // cannot be used.
    QFile::resize(Path("cut.avi"), 300);
    {
        // The inner block closes the file, so the text is on disk before it is copied below.
        QFile text(Path("notes.wav"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a sound at all\n");
    }
    // The same text under three extensions: as .wav and .png it is reported as not media, as .mkv
    // as a kind that is not read.
    QFile::copy(Path("notes.wav"), Path("notes.mkv"));
    QFile::copy(Path("notes.wav"), Path("notes.png"));
    // A folder with a movie's name: the path exists, so it counts as unreadable and not as
    // missing.
    QDir().mkpath(Path("folder.avi"));
    mediafiles::WriteClip(mediafiles::Place(folder.path(), "good/cut.avi"));

    // Only damaged files: the dialog is still due.
    const auto cut = MissingClip("cut.avi", "cut");
    ASSERT_NE(cut->MediaFileStatus(), project::MediaAsset::Ok);
    // Has to stay ahead of gone.avi, or a missing file could be what makes this true.
    ASSERT_TRUE(OfflineFilesDialog::HasOfflineFiles(document));
    MissingClip("notes.wav", "notes");
    MissingClip("notes.mkv", "mkv");
    MissingClip("folder.avi", "folder");
    MissingClip("gone.avi", "gone");
    const auto picture = project::ImageAsset::Create(Path("notes.png").toStdWString());
    project->Assets().AddAsset(picture);
    window.Name(picture->ID(), "picture");
    ASSERT_EQ(picture->Status(), project::ImageAsset::Unreadable);

    QPointer<OfflineFilesDialog> owner = new OfflineFilesDialog(document, nullptr);
    OfflineFilesDialog& dialog = *owner;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(Rows(dialog),
              (QStringList{"cut.avi", "notes.wav", "notes.mkv", "folder.avi", "gone.avi", "notes.png"}));
    const struct {
        const char* name;
        bool missing;
        QString tooltip;
    } rows[] = {
        {"cut.avi", false, OfflineReasonSentence(OfflineReason::NotMedia)},
        {"notes.wav", false, OfflineReasonSentence(OfflineReason::NotMedia)},
        {"notes.mkv", false, OfflineReasonSentence(OfflineReason::KindNotRead)},
        {"folder.avi", false, OfflineReasonSentence(OfflineReason::Unreadable)},
        {"gone.avi", true, OfflineReasonSentence(OfflineReason::Missing)},
        {"notes.png", false, OfflineReasonSentence(OfflineReason::NotMedia)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QListWidgetItem* item = Row(dialog, row.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(OfflineFilesDialog::RowIsMissing(item), row.missing);
        EXPECT_EQ(item->toolTip(), row.tooltip);
    }
    // The six rows split into one missing and five damaged, and the wording follows each count:
    // "is 1 file" but "are 5 files".
    EXPECT_EQ(dialog.Message(),
              "There is 1 file that could not be found at its previously saved location.\n"
              "There are 5 files at their previously saved locations that are damaged, are not media files "
              "or cannot be read.");
    ASSERT_EQ(dialog.Warning()->MessageLabels().size(), 2);

    prompts.files = {Path("good/cut.avi")};
    DoubleClick(dialog, Row(dialog, "cut.avi"));
    EXPECT_EQ(prompts.Lines().size(), 1u) << "a damaged file is offered for relinking";
    EXPECT_EQ(cut->MediaFileStatus(), project::MediaAsset::Ok);
    // The slash matters: the new path good/cut.avi would match as well, so null shows that the row
    // is gone and not just renamed.
    EXPECT_EQ(Row(dialog, "/cut.avi"), nullptr);
    // Five rows remain, so the dialog stays open after a successful relink and the test has to
    // close it itself.
    EXPECT_EQ(dialog.List()->count(), 5);
    EXPECT_EQ(dialog.Message(),
              "There is 1 file that could not be found at its previously saved location.\n"
              "There are 4 files at their previously saved locations that are damaged, are not media files "
              "or cannot be read.");
    dialog.reject();
    QTRY_VERIFY(owner.isNull());
}

TEST_F(OfflineFilesDialogTest, AGoneTextureRowIsDroppedAndAMissingOneRelinked) {
    ASSERT_TRUE(mediafiles::WriteImage(mediafiles::Place(folder.path(), "new/spark.png"), Qt::white));
    std::shared_ptr<project::TextureImage> spark =
        project->TextureImageCache().CacheItem(Path("old/spark.png").toStdWString(), false);
    std::shared_ptr<project::TextureImage> smoke =
        project->TextureImageCache().CacheItem(Path("old/smoke.png").toStdWString(), false);
    ASSERT_FALSE(spark->LoadSuccessful());
    ASSERT_TRUE(OfflineFilesDialog::HasOfflineFiles(document));
    QPointer<OfflineFilesDialog> dialog = new OfflineFilesDialog(document, nullptr);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(Rows(*dialog), (QStringList{"spark.png", "smoke.png"}));

    // Lets go of the test's hold on the texture while its row is still listed. The expectations
    // below hold only if neither the cache nor the dialog keeps it alive.
    smoke.reset();
    DoubleClick(*dialog, Row(*dialog, "smoke.png"));
    // No chooser was opened: with its texture gone there is nothing to relink, so the double click
    // just removes the row.
    EXPECT_TRUE(prompts.Lines().empty());
    EXPECT_EQ(Rows(*dialog), QStringList{"spark.png"});
    EXPECT_EQ(dialog->Message(), "There is 1 file that could not be found at its previously saved location.");

    prompts.files = {Path("new/spark.png")};
    QSignalSpy finished(dialog.data(), &OfflineFilesDialog::SignalFinished);
    DoubleClick(*dialog, Row(*dialog, "spark.png"));
    EXPECT_EQ(prompts.Lines()[0].rfind("open|Choose a file to relink 'spark.png'|", 0), 0u);
    EXPECT_NE(prompts.Lines()[0].find("|Image Files (*.png);;"), std::string::npos);
    // The object the test already holds is reloaded in place, so whoever shares this texture sees
    // the new path and picture.
    EXPECT_TRUE(spark->LoadSuccessful());
    EXPECT_EQ(spark->FilePath(), Path("new/spark.png").toStdWString());
    EXPECT_EQ(finished.count(), 1);
    QTRY_VERIFY(dialog.isNull());
}

TEST_F(OfflineFilesDialogTest, AnImageSequenceIsAskedForAsAFolder) {
    // A sequence is stored as a folder, so its row is named after the folder, "seq", and the
    // recorded question below has no filter part.
    const auto frames = project->Media().CreateImageSequence(Path("old/seq").toStdWString(), 25.0);
    project->Assets().AddAsset(frames);
    QPointer<OfflineFilesDialog> owner = new OfflineFilesDialog(document, nullptr);
    OfflineFilesDialog& dialog = *owner;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    DoubleClick(dialog, dialog.List()->item(0));
    // Stops the test before the indexing below if no chooser, or more than one, was opened.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.Lines()[0],
              "folder|Choose a folder to relink 'seq'|" + DesktopOrHomeFolder().toStdString());
    EXPECT_TRUE(prompts.asked[0].file.options.testFlag(QFileDialog::ShowDirsOnly));
    dialog.reject();
    QTRY_VERIFY(owner.isNull());
}

} // namespace
