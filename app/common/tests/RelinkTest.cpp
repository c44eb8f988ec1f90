// Relinking missing files over a temporary folder of real files: the batch relinker's prefixes and
// the files it finds (Windows paths of old projects included), the dialog flow of one asset with
// its questions answered through the dialogs' seam, the notices every model receives, and the
// program's own file dialog offering upper-case file names.

#include "RecordingMainWindow.h"
#include "ScriptedPrompts.h"
#include "TestMediaFiles.h"

#include <common/application/OxelApplication.h>
#include <common/document/BatchRelinker.h>
#include <common/document/OxelDocument.h>
#include <common/document/RelinkAsset.h>
#include <model/AssetQueries.h>
#include <model/DataType.h>
#include <model/MetadataKeys.h>
#include <model/UserPrompts.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>
#include <project/ProjectTextureImageCache.h>
#include <project/SolidAsset.h>
#include <project/VisualObject.h>

#include <QAbstractItemView>
#include <QFileDialog>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui::common;
using Lines = std::vector<std::string>;

namespace {

// Answers the flow's questions with a prepared path and notes each question.
class ScriptedDialogs : public apptest::ScriptedPrompts {
public:
    // Copies answer into files on each call, so a test can change answer between two flows and the
    // next question picks up the new path. Where a test leaves answer unset, the default QString
    // is handed over, and the cancelled question below relies on that.
    QString ChooseFile(QWidget* parent, const FileChooserRequest& request) override {
        files = {answer};
        return ScriptedPrompts::ChooseFile(parent, request);
    }
    QString answer;
};

class RelinkTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but gtest still runs TearDown. The window is
    // attached before the project, and the compositions and the sequence get their names before
    // the project takes them in, so notices can be written with readable names.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        document->SetMainWindow(&window);
        document->SetProject(project);
        window.Name(shot->ID(), "Shot");
        window.Name(otherShot->ID(), "Other");
        window.Name(sequence->ID(), "Sequence");
        project->SetSequence(sequence);
        project->Assets().AddAsset(shot);
        project->Assets().AddAsset(otherShot);
    }
    // The document belongs to the application and outlives the fixture, while window is a member
    // of it. Without this reset the document would keep a pointer to a destroyed window, and the
    // next test would start with this test's project.
    void TearDown() override {
        document->SetMainWindow(nullptr);
        document->SetProject(nullptr);
    }

    // Joins the path to the temporary folder without creating anything, so it serves for files
    // that must stay absent as well as for real ones.
    QString Path(const QString& relative) const { return QDir(folder.path()).filePath(relative); }
    std::wstring WPath(const QString& relative) const { return Path(relative).toStdWString(); }

    // A media asset of a file that is not there, named for the messages.
    project::MediaAssetPtr MissingClip(const QString& relative, const std::string& name) {
        // The status is checked right after creation, so a test that needs the file to exist later
        // has to write it after this call. Adding the clip to the project's assets is what lets
        // the batch relinker come across it.
        const auto clip = project->Media().CreateMediaAsset(WPath(relative));
        EXPECT_EQ(clip->MediaFileStatus(), project::MediaAsset::Missing);
        project->Assets().AddAsset(clip);
        window.Name(clip->ID(), name);
        return clip;
    }
    // Takes a complete path, unlike MissingClip, because one test passes a Windows path that does
    // not lie under the temporary folder.
    project::ImageAssetPtr MissingStill(const std::wstring& path, const std::string& name) {
        const auto still = project::ImageAsset::Create(path);
        EXPECT_EQ(still->Status(), project::ImageAsset::Missing);
        project->Assets().AddAsset(still);
        window.Name(still->ID(), name);
        return still;
    }
    // Places the asset as a layer of the composition, registered with the asset as the timeline
    // commands do.
    void PlaceOn(const project::CompositionAssetPtr& into, const project::AssetPtr& asset) {
        // The link is made in both directions: the composition gets the layer and the asset gets
        // it as an instance. Each call makes a new layer, so calling twice puts the same asset on
        // the composition twice.
        const project::AssetLayerPtr layer = project::AssetLayer::Create(asset);
        layer->SetParentComposition(into);
        into->AddLayer(layer);
        asset->AddInstance(layer);
        keep.push_back(layer);
    }
    // One cut gives the asset two instances, a video and an audio object, which is why the
    // recorded notices hold two sequence lines for one call. The objects are registered with the
    // asset; they are not put on a track here.
    void CutIntoSequence(const project::AssetPtr& asset) {
        const auto video = project::VisualObject::Create(asset, sequence);
        const auto audio = project::AudioObject::Create(asset, sequence);
        asset->AddInstance(video);
        asset->AddInstance(audio);
        keep.push_back(video);
        keep.push_back(audio);
    }

    // Declared first and therefore destroyed last: the folder and its files are removed after the
    // project and the assets that point into it have been released.
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    recording::RecordingMainWindow window;
    std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 250);
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
    project::CompositionAssetPtr otherShot =
        project::CompositionAsset::Create(L"Other", project::AudioVideoSettings::Preset_None, 100);
    // Shares ownership of the placed layers and cut objects, so they live at least as long as the
    // test.
    std::vector<project::AssetInstancePtr> keep;
};

} // namespace

// Both paths are compared name by name from the end, and the equal names are dropped. For
// C:\a\b\shots\x.mov and /home/c/shots/x.mov, x.mov and shots match and b differs from c, which
// leaves C:\a\b and /home/c. If the file names themselves differ, nothing is dropped and each
// prefix is the whole path.
TEST_F(RelinkTest, TheCommonTailIsStrippedAtEitherSeparator) {
    struct Case {
        const wchar_t *oldPath, *newPath, *oldPrefix, *newPrefix;
    };
    const Case cases[] = {
        {L"C:\\a\\b\\shots\\x.mov", L"D:\\c\\shots\\x.mov", L"C:\\a\\b", L"D:\\c"},
        {L"C:\\a\\b\\shots\\x.mov", L"/home/c/shots/x.mov", L"C:\\a\\b", L"/home/c"},
        {L"/a/b/shots/x.mov", L"/c/shots/x.mov", L"/a/b", L"/c"},
        {L"/a/b/shots/x.mov", L"/c/y.mov", L"/a/b/shots/x.mov", L"/c/y.mov"},
        // Names compare exactly.
        {L"/a/b/X.mov", L"/c/x.mov", L"/a/b/X.mov", L"/c/x.mov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.oldPath).toStdString());
        // The project holds just the two compositions here, so there is no missing file to relink
        // and the case is about the prefixes alone.
        const BatchRelinker relinker(c.oldPath, c.newPath, project);
        EXPECT_EQ(relinker.OldPrefix(), c.oldPrefix);
        EXPECT_EQ(relinker.NewPrefix(), c.newPrefix);
    }
}

TEST_F(RelinkTest, TheBatchFindsTheOtherMissingFilesUnderTheNewFolder) {
    // The file newc/z.avi is a trap: replacing the text "old" by "new" in oldc/z.avi would find
    // it. The clip staying missing below shows that a prefix has to end at a folder boundary.
    for (const char* file : {"new/shots/a.avi", "new/shots/b.avi", "new/deep/er/c.avi", "newc/z.avi"})
        mediafiles::WriteClip(mediafiles::Place(folder.path(), file));
    ASSERT_TRUE(mediafiles::WriteImage(mediafiles::Place(folder.path(), "new/stills/s.png"), Qt::red));
    ASSERT_TRUE(mediafiles::WriteImage(mediafiles::Place(folder.path(), "new/textures/t.png"), Qt::red));
    ASSERT_TRUE(mediafiles::WriteImage(mediafiles::Place(folder.path(), "new/stills/w.png"), Qt::red));

    // The order in which the clips and stills are added matters, because the result is compared
    // below as an ordered list.
    const auto b = MissingClip("old/shots/b.avi", "b");
    const auto c = MissingClip("old/deep/er/c.avi", "c");
    // Its new path would be new/shots/gone.avi, which is not written, so a matching prefix alone
    // must not relink it.
    const auto notThere = MissingClip("old/shots/gone.avi", "gone");
    // Only the whole old folder counts: "<old>" is not the start of "<old>c".
    const auto beside = MissingClip("oldc/z.avi", "beside");
    const auto still = MissingStill(WPath("old/stills/s.png"), "still");
    // An old project's Windows path under the same old folder.
    const auto windowsStill = MissingStill(L"C:\\work\\old\\stills\\w.png", "windows");
    // A texture image lives in the project's cache and not in its asset list, so the relinker has
    // to look there separately and report it in a list of its own.
    const std::shared_ptr<project::TextureImage> texture =
        project->TextureImageCache().CacheItem(WPath("old/textures/t.png"), false);
    ASSERT_FALSE(texture->LoadSuccessful());

    // Dropping shots/a.avi from both paths leaves the old and new folders as prefixes. So
    // old/deep/er/c.avi is looked for at new/deep/er/c.avi, although it is not in the shots folder
    // of the chosen file. Building the relinker is all a caller does; the results are read
    // straight afterwards.
    const BatchRelinker relinker(WPath("old/shots/a.avi"), WPath("new/shots/a.avi"), project);
    EXPECT_EQ(relinker.RelinkedAssets(), (std::vector<project::AssetPtr>{b, c, still}));
    EXPECT_EQ(b->Filename(), WPath("new/shots/b.avi"));
    EXPECT_EQ(b->MediaFileStatus(), project::MediaAsset::Ok);
    EXPECT_TRUE(b->IsDirty());
    EXPECT_EQ(c->MediaFileStatus(), project::MediaAsset::Ok);
    EXPECT_EQ(still->Filename(), WPath("new/stills/s.png"));
    EXPECT_EQ(still->Status(), project::ImageAsset::Ok);
    EXPECT_TRUE(still->IsDirty());
    for (const auto& stays : {notThere, beside})
        EXPECT_EQ(stays->MediaFileStatus(), project::MediaAsset::Missing);
    // Its file does exist at new/stills/w.png. It stays missing because its path starts with
    // C:\work\old, which is not this batch's old prefix.
    EXPECT_EQ(windowsStill->Status(), project::ImageAsset::Missing);
    // An ASSERT, because the next line indexes the list. The texture is then expected to be the
    // very object from the cache, loaded in place from its new path.
    ASSERT_EQ(relinker.RelinkedTextureImages().size(), 1u);
    EXPECT_EQ(relinker.RelinkedTextureImages()[0], texture);
    EXPECT_TRUE(texture->LoadSuccessful());
    EXPECT_EQ(texture->FilePath(), WPath("new/textures/t.png"));

    // A file of an old Windows project was found: its folders become folders here.
    const BatchRelinker fromWindows(L"C:\\work\\old\\shots\\a.avi", WPath("new/shots/a.avi"), project);
    // The prefix C:\work\old becomes the new folder, and the rest, stills\w.png, is joined as
    // stills/w.png. The clips still missing from the first batch do not start with the Windows
    // prefix and stay out of the list.
    EXPECT_EQ(fromWindows.RelinkedAssets(), (std::vector<project::AssetPtr>{windowsStill}));
    EXPECT_EQ(windowsStill->Filename(), WPath("new/stills/w.png"));

    // Another file name relinks nothing else.
    const auto gone = MissingClip("old/shots/gone2.avi", "gone2");
    // Written after the clip was created, since MissingClip expects no file. From here on the clip
    // could be found by a prefix that covers it, so its staying missing is down to the prefix.
    mediafiles::WriteClip(mediafiles::Place(folder.path(), "new/shots/gone2.avi"));
    // The names a.avi and renamed.avi differ, so no common tail is dropped and the old prefix is
    // the path of the file a.avi itself. No other asset lies beneath that.
    const BatchRelinker renamed(WPath("old/shots/a.avi"), WPath("new/shots/renamed.avi"), project);
    EXPECT_TRUE(renamed.RelinkedAssets().empty());
    EXPECT_EQ(gone->MediaFileStatus(), project::MediaAsset::Missing);
}

TEST_F(RelinkTest, OnlyAMissingMediaOrImageFileIsAskedFor) {
    const QString clipPath = mediafiles::Place(folder.path(), "here/clip.avi");
    mediafiles::WriteClip(clipPath);
    const auto online = project->Media().CreateMediaAsset(clipPath.toStdWString());
    ASSERT_EQ(online->MediaFileStatus(), project::MediaAsset::Ok);
    const auto plane = project::SolidAsset::Create(L"Plane", {1, 1, 1, 1}, 8, 8, project::PAR_Square);
    const auto unnamed = project::ImageAsset::Create(L"");
    const auto missing = MissingClip("old/clip.avi", "missing");
    struct Case {
        const char* name;
        project::AssetPtr asset;
    };
    // The document has its project during this loop, so each refusal is due to the asset. A null
    // asset is a valid argument and gives false.
    for (const Case& c : {Case{"online media", online}, Case{"a plane", plane}, Case{"a composition", shot},
                          Case{"no asset", nullptr}, Case{"an image without a file name", unnamed}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(RelinkAsset(c.asset, *document, nullptr));
    }
    // Now the asset would qualify and the document has no project, which has to be refused just
    // the same.
    document->SetProject(nullptr);
    EXPECT_FALSE(RelinkAsset(missing, *document, nullptr));
    // Checked once for the loop and the call without a project: a refusal comes before any
    // question and before any notice to the models.
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_TRUE(window.lines.empty());

    // A question the user cancels changes nothing.
    document->SetProject(project);
    EXPECT_FALSE(RelinkAsset(missing, *document, nullptr));
    // Shows that this false has another cause than those above: the flow got as far as asking, and
    // then left status, dirty flag and models untouched.
    EXPECT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(missing->MediaFileStatus(), project::MediaAsset::Missing);
    EXPECT_FALSE(missing->IsDirty());
    EXPECT_TRUE(window.lines.empty());
}

TEST_F(RelinkTest, RelinkingAClipRelinksItsNeighboursAndTellsEveryModelOnce) {
    mediafiles::WriteClip(mediafiles::Place(folder.path(), "new/a.avi"));
    mediafiles::WriteClip(mediafiles::Place(folder.path(), "new/b.avi"));
    // Only the folder is made, not the clips. Since it exists, the question starts there; the
    // image test leaves it out and gets the desktop.
    QDir(folder.path()).mkpath("old");
    const auto a = MissingClip("old/a.avi", "a");
    const auto b = MissingClip("old/b.avi", "b");
    // a twice on one composition, once on another and in the sequence's video and audio; b once.
    PlaceOn(shot, a);
    PlaceOn(shot, a);
    PlaceOn(otherShot, a);
    CutIntoSequence(a);
    PlaceOn(shot, b);
    // The user works on the sequence.
    project->Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                                        DataTypeSequence);

    dialogs.answer = Path("new/a.avi");
    ASSERT_TRUE(RelinkAsset(a, *document, nullptr));
    // The missing file's own suffix comes first, as a filter of its own, followed by the general
    // list of supported files.
    const std::string filter = "Media Files (*.avi);;" + GetSupportedMediaFilesFilter().toStdString();
    EXPECT_EQ(dialogs.Lines(),
              (Lines{"open|Choose a file to relink 'a.avi'|" + Path("old").toStdString() + "|" + filter}));
    EXPECT_EQ(a->MediaFileStatus(), project::MediaAsset::Ok);
    EXPECT_EQ(a->Filename(), WPath("new/a.avi"));
    EXPECT_TRUE(a->IsDirty());
    EXPECT_EQ(b->MediaFileStatus(), project::MediaAsset::Ok);
    // Notices come asset by asset, the chosen clip before its neighbour. Shot holds a twice but
    // gets one line for it, while the sequence gets one each for the video and the audio object.
    // The closing line for the active timeline comes once, after both assets.
    EXPECT_EQ(window.lines, (Lines{
                                "media 1401 a field 2501",
                                "composition Shot: 1401 a field 2502",
                                "composition Other: 1401 a field 2502",
                                "sequence 1401 a field 2502",
                                "sequence 1401 a field 2502",
                                "media 1401 b field 2501",
                                "composition Shot: 1401 b field 2502",
                                "sequence 1200 Sequence field 1203",
                            }));
}

TEST_F(RelinkTest, AnImageAndAnImageSequenceAreAskedForInTheirOwnWay) {
    ASSERT_TRUE(mediafiles::WriteImage(mediafiles::Place(folder.path(), "new/still.png"), Qt::green));
    const auto still = MissingStill(WPath("old/still.png"), "still");
    PlaceOn(shot, still);
    project->Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                                        DataTypeCompositionAsset);
    // The still lies on Shot, but the ID stored here is Other's. The last expected line names
    // Other, so the closing notice follows this stored ID and not the place where the asset is
    // used.
    project->Metadata().SetKtIDValue(project->ID(), 4702, otherShot->ID());

    // The old folder is gone too: the question starts on the desktop.
    const std::string desktop = DesktopOrHomeFolder().toStdString();
    dialogs.answer = Path("new/still.png");
    ASSERT_TRUE(RelinkAsset(still, *document, nullptr));
    EXPECT_EQ(dialogs.Lines(),
              (Lines{"open|Choose a file to relink 'still.png'|" + desktop + "|Image Files (*.png);;" +
                     GetSupportedMediaFilesFilter().toStdString()}));
    EXPECT_EQ(still->Filename(), WPath("new/still.png"));
    EXPECT_EQ(still->Status(), project::ImageAsset::Ok);
    EXPECT_TRUE(still->IsDirty());
    EXPECT_EQ(window.lines, (Lines{"media 1402 still field 2501", "composition Shot: 1402 still field 2502",
                                   "composition Other: 1404 Other field 2609"}));

    mediatest::WriteImageSequence(Path("new/frames").toStdString(), 3, 8, 6);
    const auto frames = project->Media().CreateImageSequence(WPath("old/frames"), 25.0);
    ASSERT_EQ(frames->MediaFileStatus(), project::MediaAsset::Missing);
    project->Assets().AddAsset(frames);
    // Drops the still's question, so that the comparison below sees the folder question alone.
    dialogs.asked.clear();
    dialogs.answer = Path("new/frames");
    ASSERT_TRUE(RelinkAsset(frames, *document, nullptr));
    // An image sequence is a folder of files, so the question asks for a folder and carries no
    // filter. The quoted name is the last part of the old path.
    EXPECT_EQ(dialogs.Lines(), (Lines{"folder|Choose a folder to relink 'frames'|" + desktop}));
    EXPECT_EQ(frames->Filename(), WPath("new/frames"));
    EXPECT_EQ(frames->MediaFileStatus(), project::MediaAsset::Ok);
    EXPECT_TRUE(frames->IsImageSequence());
}

// The program's own dialog, shown for real: a file whose suffix is in upper case is offered by
// the lower-case filter.
TEST_F(RelinkTest, TheFileDialogOffersUpperCaseNames) {
    mediafiles::WriteClip(mediafiles::Place(folder.path(), "shots/CLIP.MOV"));
    // A second file that no filter should offer. Without it, a list holding just CLIP.MOV would
    // not show that filtering took place.
    ASSERT_TRUE(mediafiles::WriteImage(mediafiles::Place(folder.path(), "shots/notes.txt"), Qt::red));
    // As the static chooser makes it, with the relink flow's options.
    const auto dialog =
        std::make_unique<QFileDialog>(nullptr, "Choose a file to relink 'clip.mov'", Path("shots"),
                                      "Media Files (*.mov);;" + GetSupportedMediaFilesFilter());
    // The test looks up a child widget of Qt's own dialog, which a native dialog would not have.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QSignalSpy loaded(dialog.get(), &QFileDialog::directoryEntered);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* view = dialog->findChild<QAbstractItemView*>("listView");
    ASSERT_NE(view, nullptr);
    // Reads the names below the view's current root, so it reflects what the list shows for the
    // open folder at the moment of the call.
    const auto offered = [&] {
        QStringList names;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
        return names;
    };
    for (const QString& filter : dialog->nameFilters()) {
        SCOPED_TRACE(filter.toStdString());
        dialog->selectNameFilter(filter);
        // The file model fills in and filters its rows asynchronously, so the list is polled for
        // up to 5 seconds instead of being read once. On failure the names last offered are
        // printed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return offered() == QStringList{"CLIP.MOV"}; }, 5000))
            << offered().join(", ").toStdString();
    }
    dialog->hide();
}
