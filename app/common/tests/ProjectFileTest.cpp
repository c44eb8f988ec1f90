// The project file over real files in a temporary folder: a save and an open give back the project
// with its asset paths, its asset-to-user links and the screens' texts; relative paths follow a
// moved folder; every way a file can be refused leaves the open project alone; old files in the
// Windows code page open; and a save that is killed, runs out of space or cannot write leaves the
// old file whole and says why.

#include "ChildTestRun.h"
#include "SettingsSandbox.h"
#include "SmallFileSystem.h"
#include "TestMediaFiles.h"
#include "ToolMedia.h"

#include <common/application/OxelApplication.h>
#include <common/application/ProjectFile.h>
#include <common/document/OxelDocument.h>
#include <common/lanes/ProjectCopies.h>
#include <kit/ProgressDialog.h>
#include <model/DataType.h>
#include <model/MetadataKeys.h>
#include <settings/ApplicationSettings.h>

#include <media/KtMediaResult.h>
#include <project/AbstractAssetInstance.h>
#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/BinFolder.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/MediaVideoStream.h>
#include <project/Project.h>
#include <project/ProjectMetadata.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/VisualObject.h>
#include <project/XmlHelpers.h>

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace oxel;
using namespace oxel::ui::common;

namespace {

// These screen texts are markers: the tests later look for Preset="7" and ScreenLayout in what the
// reader hands back, so a change here has to be made in those expectations too.
const QString kExportScreen =
    QStringLiteral("<Screen Type=\"Export\" Preset=\"7\"><Pane Name=\"Video\"/></Screen>");
const QString kEffectsScreen =
    QStringLiteral("<Screen Type=\"Effects\" Version=\"0\"><ScreenLayout/></Screen>");
const QString kOpenShots = QStringLiteral("<OpenCompositeShots Version=\"0\" TimelineType=\"1200\"/>");

// A file that cannot be opened reads as empty bytes, the same as an empty file. The failed-save
// test relies on it: where no old file exists, the bytes before and after are both empty and
// compare equal.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly truncates, so repeated calls on one path, as for bad.lvjp, leave nothing
// of the longer text before. The file is closed and flushed when the function returns, so the
// reader can open it at once.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A project of a clip in the sequence's video and audio, a still on a composition's layer, and
// the composition; the clips name their tracks and the users are registered with the assets as the
// commands do.
struct SmallProject {
    // These initialisers run in the order of declaration, before the constructor's body, which
    // therefore finds the project, the sequence and the composition made. The members without an
    // initialiser stay null until the body fills them.
    project::ProjectPtr project = project::Project::Create(nullptr);
    project::EditorSequencePtr sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, 100);
    project::MediaAssetPtr clip;
    project::ImageAssetPtr still;
    project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
    project::VisualObjectPtr video;
    project::AudioObjectPtr audio;
    project::AssetLayerPtr layer;

    SmallProject(const QString& clipPath, const QString& stillPath) {
        // Frames of a size, as the program makes them: a frame of no pixels reads as the default one.
        for (project::AudioVideoSettings* settings : {&sequence->Settings(), &shot->Settings()}) {
            settings->SetWidth(640);
            settings->SetHeight(360);
        }
        project->SetName(L"Small");
        project->SetSequence(sequence);
        // The movie is made through the project's media manager, while the still has a factory of
        // its own. Both take the absolute path that the tests later compare with the loaded file
        // names.
        clip = project->Media().CreateMediaAsset(clipPath.toStdWString());
        still = project::ImageAsset::Create(stillPath.toStdWString());
        for (const project::AssetPtr& asset :
             {project::AssetPtr(clip), project::AssetPtr(still), project::AssetPtr(shot)})
            project->Assets().AddAsset(asset);
        const auto videoTrack = project::VideoTrack::Create(sequence, L"V1");
        const auto audioTrack = project::AudioTrack::Create(sequence, L"A1");
        sequence->AddVideoTrack(videoTrack);
        sequence->AddAudioTrack(audioTrack);
        video = project::VisualObject::Create(clip, sequence);
        video->SetEndFrame(3);
        videoTrack->Objects().Insert(video, 0);
        // Inserting a clip in the track's list and naming the track on the clip are two separate
        // steps; a clip given only one of them would not be what the commands leave behind.
        video->SetParentTrackID(videoTrack->ID());
        audio = project::AudioObject::Create(clip, sequence);
        audio->SetEndFrame(3);
        audioTrack->Objects().Insert(audio, 0);
        audio->SetParentTrackID(audioTrack->ID());
        // Video first, then audio: InstanceIds keeps this order, and the tests compare whole
        // vectors, so swapping the two lines breaks them.
        clip->AddInstance(video);
        clip->AddInstance(audio);
        layer = project::AssetLayer::Create(still);
        // The layer has to know its composition, because a link to a layer is stored with the
        // composition's identifier as well (CompID) and is looked up through it when a file is
        // opened.
        layer->SetParentComposition(shot);
        shot->AddLayer(layer);
        still->AddInstance(layer);
    }
};

// The asset holds its users weakly, so a user that no longer exists is skipped and not reported.
// The order of registration is kept, which lets the callers check order and duplicates along with
// membership.
std::vector<kcore::KtID> InstanceIds(const project::AssetPtr& asset) {
    std::vector<kcore::KtID> ids;
    for (const auto& weak : asset->Instances())
        if (const auto instance = weak.lock())
            ids.push_back(instance->ID());
    return ids;
}

class ProjectFileTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the body of the test from running. The two media files have to
    // exist before a SmallProject is built on them, since the tests expect the status Ok for both
    // after loading.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        mediafiles::WriteClip(Path("media/clip.avi"));
        ASSERT_TRUE(mediafiles::WriteImage(Path("media/still.png"), Qt::green, 4, 4));
    }
    QString Path(const QString& relative) const { return mediafiles::Place(folder.path(), relative); }

    // The outcome of one read, returned by value so that two reads can be compared side by side.
    // The code starts at -1, so a code that was never set cannot pass for 0, the success.
    struct Read {
        int code = -1;
        project::ProjectPtr project;
        QString currentScreen, openShots, effects, exportScreen, error;
    };
    // Each call starts from a fresh Read with a null project, so a refusal that is expected to
    // give no project cannot be confused with one left over from an earlier read.
    Read ReadFile(const QString& path) {
        Read read;
        read.code = ReadProjectFile(nullptr, path, read.project, read.currentScreen, read.openShots,
                                    read.effects, read.exportScreen, nullptr, read.error);
        return read;
    }

    // The tests change settings such as relative paths and the kept layout; the sandbox stands in
    // each fixture so that it is there before a test's body sets one. The temporary folder is
    // deleted with its contents when the fixture goes.
    apptest::SettingsSandbox sandbox;
    QTemporaryDir folder;
};

TEST_F(ProjectFileTest, ASavedProjectOpensWithItsPathsLinksAndScreens) {
    SmallProject small(Path("media/clip.avi"), Path("media/still.png"));
    // The user looks at the composition; the file records the sequence while the layout is not kept.
    small.project->Metadata().SetIntegerValue(small.project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                                              oxel::ui::common::DataTypeCompositionAsset);
    // The kind of timeline and the identifier under 4702 together say that the composition is
    // being looked at. Both are checked twice: in the live project after the save, and in the
    // loaded one.
    small.project->Metadata().SetKtIDValue(small.project->ID(), 4702, small.shot->ID());
    const QString path = Path("project.lvjp");
    ASSERT_EQ(WriteProjectFile(path, small.project, kOpenShots, kEffectsScreen, kExportScreen, "2"), 0);
    // The file records the sequence, yet the open project must still say composition. A save that
    // changed the metadata for writing and did not put it back would move the user's view, and
    // these two checks would fail.
    EXPECT_EQ(small.project->Metadata().IntegerValue(small.project->ID(),
                                                     oxel::ui::common::MetadataKeyTimelineKind),
              oxel::ui::common::DataTypeCompositionAsset);
    EXPECT_EQ(small.project->Metadata().KtIDValue(small.project->ID(), 4702), small.shot->ID());

    QDomDocument file;
    ASSERT_TRUE(file.setContent(ReadBytes(path)));
    const QDomElement root = file.documentElement();
    EXPECT_EQ(root.tagName(), "OxelProject");
    EXPECT_EQ(root.attribute("AppVersion"), GetApplicationVersion(true));
    EXPECT_EQ(root.attribute("CurrentScreen"), "2");
    // The direct children are listed by name, so the check covers their order and also any
    // additional element the writer might put beside the three.
    QStringList children;
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        children << child.tagName();
    EXPECT_EQ(children, (QStringList{"Project", "OpenCompositeShots", "Screens"}));
    const QDomElement screens = root.firstChildElement("Screens");
    // Both screens are in the file although the layout is not kept. That setting takes effect when
    // the file is read, which is why the effects text comes back empty below.
    EXPECT_EQ(screens.elementsByTagName("Screen").size(), 2) << "the caller decides what the screens hand in";

    const Read read = ReadFile(path);
    ASSERT_EQ(read.code, 0) << read.error.toStdString();
    ASSERT_NE(read.project, nullptr);
    EXPECT_EQ(read.currentScreen, "2");
    EXPECT_TRUE(read.openShots.contains("OpenCompositeShots"));
    EXPECT_TRUE(read.effects.isEmpty()) << "the effects layout is handed back only when it is kept";
    EXPECT_TRUE(read.exportScreen.contains("Preset=\"7\""));
    // The composition was on view when the file was written, but with the layout not kept the
    // loaded project starts on the sequence and its 4702 entry is null.
    EXPECT_EQ(
        read.project->Metadata().IntegerValue(read.project->ID(), oxel::ui::common::MetadataKeyTimelineKind),
        oxel::ui::common::DataTypeSequence);
    EXPECT_TRUE(read.project->Metadata().KtIDValue(read.project->ID(), 4702).IsNull());
    EXPECT_NE(read.project->ExpressionEngine(), nullptr);

    // Identifiers survive the save, so the objects of the original project serve as keys for
    // finding their counterparts in the loaded one. The cast gives null for an asset of the wrong
    // type, which the assertion below catches.
    const auto clip =
        std::dynamic_pointer_cast<project::MediaAsset>(read.project->Assets().GetByID(small.clip->ID()));
    const auto still =
        std::dynamic_pointer_cast<project::ImageAsset>(read.project->Assets().GetByID(small.still->ID()));
    ASSERT_TRUE(clip && still);
    EXPECT_EQ(clip->Filename(), Path("media/clip.avi").toStdWString());
    EXPECT_EQ(clip->MediaFileStatus(), project::MediaAsset::Ok);
    EXPECT_EQ(still->Status(), project::ImageAsset::Ok);
    // The users are compared as identifiers in order: the clip's video and then its audio, and for
    // the still the layer inside the composition. This shows that links into the sequence and into
    // a composition are both restored.
    EXPECT_EQ(InstanceIds(clip), (std::vector<kcore::KtID>{small.video->ID(), small.audio->ID()}));
    EXPECT_EQ(InstanceIds(still), (std::vector<kcore::KtID>{small.layer->ID()}));

    // Kept layout: the effects screen gets its element back.
    SetSerializeScreenLayout(true);
    // The same project is saved again over the first file, with only the setting changed. This
    // time the effects text comes back and the loaded project still says that the composition is
    // on view.
    ASSERT_EQ(WriteProjectFile(path, small.project, kOpenShots, kEffectsScreen, kExportScreen, "2"), 0);
    const Read kept = ReadFile(path);
    ASSERT_EQ(kept.code, 0);
    EXPECT_TRUE(kept.effects.contains("ScreenLayout"));
    EXPECT_EQ(
        kept.project->Metadata().IntegerValue(kept.project->ID(), oxel::ui::common::MetadataKeyTimelineKind),
        oxel::ui::common::DataTypeCompositionAsset);

    // A rescue save: no texts at all still opens.
    ASSERT_EQ(WriteProjectFile(path, small.project, {}, {}, {}, {}), 0);
    const Read rescue = ReadFile(path);
    EXPECT_EQ(rescue.code, 0);
    EXPECT_TRUE(rescue.currentScreen.isEmpty());
    EXPECT_TRUE(rescue.exportScreen.isEmpty());
}

TEST_F(ProjectFileTest, TheDeepestFoldersAndGroupsTheProgramMakesOpenAgainAndOneLevelMoreIsRefused) {
    // Without the kept layout the reader would hand back no effects text, and neither the count of
    // the groups nor the comparison of the second save could hold.
    SetSerializeScreenLayout(true);
    SmallProject small(Path("media/clip.avi"), Path("media/still.png"));
    // The bin's deepest folder files the still, whose reference lies deepest of all.
    std::vector<project::BinFolderPtr> chain;
    // A raw pointer is enough to walk down: the bin belongs to the project and the folders are
    // held by the chain, both of which outlive the loop. After it, parent is the deepest folder,
    // and the end of the test uses it again.
    project::BinFolder* parent = &small.project->Assets().Bin();
    // Levels count from 1 to the limit inclusive, so the chain holds exactly kMaxBinFolderLevel
    // folders below the bin itself, outermost first.
    for (int level = 1; level <= kMaxBinFolderLevel; ++level) {
        chain.push_back(project::BinFolder::Create(L"F" + std::to_wstring(level)));
        chain.back()->SetParentFolderID(parent->ID());
        parent->AddFolder(chain.back());
        parent = chain.back().get();
    }
    // The folder keeps a weak reference to the asset and the asset names the folder by identifier,
    // so both sides are set. The project's asset list is what keeps the still alive.
    parent->AddAsset(std::weak_ptr<project::AbstractAsset>(small.still));
    small.still->SetParentFolderID(parent->ID());
    // An effects layout whose innermost container lies in the deepest group.
    const auto layout = [](int groups) {
        const QString group =
            "<ContainerGroup Stretch=\"1\"><ContainerLayout Orientation=\"%1\" Spacing=\"0\" "
            "MarginsLeft=\"0\" MarginsTop=\"0\" MarginsRight=\"0\" MarginsBottom=\"0\">"
            "<Container IsUndocked=\"0\" HasFocus=\"0\" Stretch=\"1\"><Panel Type=\"2\" "
            "IsCurrentPanel=\"1\" IsActive=\"0\"/></Container>";
        QString text =
            "<Screen Type=\"Effects\" Version=\"1\"><ScreenLayout Orientation=\"1\" Spacing=\"0\">";
        // The orientation alternates with the level: level 1 gives 1 % 2 + 1 = 2, level 2 gives 0
        // + 1 = 1, and so on. Neighbouring groups therefore never share an orientation.
        for (int level = 1; level <= groups; ++level)
            text += group.arg(level % 2 + 1);
        text += QString("</ContainerLayout></ContainerGroup>").repeated(groups);
        return text + "</ScreenLayout></Screen>";
    };
    const QString deepestLayout = layout(kMaxContainerGroupLevel);

    const QString path = Path("deep.lvjp");
    ASSERT_EQ(WriteProjectFile(path, small.project, kOpenShots, deepestLayout, kExportScreen, "2"), 0);
    const Read read = ReadFile(path);
    ASSERT_EQ(read.code, 0) << read.error.toStdString();
    ASSERT_NE(read.project, nullptr);
    const project::BinFolder* folder = &read.project->Assets().Bin();
    // The loaded tree is walked in step with the chain. Exactly one subfolder is required at each
    // level before it is indexed, and the identifiers prove that the levels are in their order.
    for (const project::BinFolderPtr& made : chain) {
        ASSERT_EQ(folder->Folders().Count(), 1u);
        folder = folder->Folders()[0].get();
        ASSERT_EQ(folder->ID(), made->ID());
    }
    ASSERT_EQ(folder->Assets().Count(), 1u);
    EXPECT_EQ(folder->Assets()[0].lock()->ID(), small.still->ID());
    // Only start tags are counted: an end tag begins with a slash, so it does not contain the
    // searched text. The count therefore equals the number of groups.
    EXPECT_EQ(read.effects.count("<ContainerGroup"), kMaxContainerGroupLevel);
    // Saved again, the opened project gives the same file.
    const QString again = Path("again.lvjp");
    // The second save is fed with what the reader handed back, not with the original texts. Equal
    // bytes mean that nothing was lost, reordered or given a new identifier between the file and
    // memory.
    ASSERT_EQ(WriteProjectFile(again, read.project, read.openShots, read.effects, read.exportScreen, "2"), 0);
    EXPECT_EQ(ReadBytes(again), ReadBytes(path));

    // One level more of either is beyond what the reader takes.
    const QString over = Path("over.lvjp");
    // The writer takes a layout that is too deep and reports success; the limit is applied by the
    // reader. The save is asserted as 0 so that the refusal is known to come from opening the
    // file.
    ASSERT_EQ(WriteProjectFile(over, small.project, kOpenShots, layout(kMaxContainerGroupLevel + 1),
                               kExportScreen, "2"),
              0);
    EXPECT_EQ(ReadFile(over).code, ProjectFileInvalid);
    // parent still points to the deepest folder, so this one lies at kMaxBinFolderLevel + 1. The
    // layout goes back to the deepest allowed text, which leaves the folder as the only reason for
    // the refusal.
    parent->AddFolder(project::BinFolder::Create(L"one more"));
    ASSERT_EQ(WriteProjectFile(over, small.project, kOpenShots, deepestLayout, kExportScreen, "2"), 0);
    EXPECT_EQ(ReadFile(over).code, ProjectFileInvalid);
}

TEST_F(ProjectFileTest, TwoSavesOfOneProjectGiveTheSameBytes) {
    SmallProject small(Path("media/clip.avi"), Path("media/still.png"));
    // The project is not touched between the saves, and only the file names differ. Anything in
    // the text that depended on the time, the file's own name or an unstable order would make the
    // bytes differ.
    ASSERT_EQ(WriteProjectFile(Path("a.lvjp"), small.project, kOpenShots, {}, kExportScreen, "1"), 0);
    ASSERT_EQ(WriteProjectFile(Path("b.lvjp"), small.project, kOpenShots, {}, kExportScreen, "1"), 0);
    EXPECT_EQ(ReadBytes(Path("a.lvjp")), ReadBytes(Path("b.lvjp")));
}

TEST_F(ProjectFileTest, RelativePathsFollowTheMovedFolder) {
    SetSavePathsAsRelative(true);
    // The media lie inside job/ beside the project file, one of them a folder deeper, so that the
    // whole job can be moved as one and both paths can be written without leaving it.
    mediafiles::WriteClip(Path("job/media/clip.avi"));
    ASSERT_TRUE(mediafiles::WriteImage(Path("job/media/deep/still.png"), Qt::red, 4, 4));
    SmallProject small(Path("job/media/clip.avi"), Path("job/media/deep/still.png"));
    ASSERT_EQ(WriteProjectFile(Path("job/project.lvjp"), small.project, {}, {}, {}, "2"), 0);
    QDomDocument file;
    ASSERT_TRUE(file.setContent(ReadBytes(Path("job/project.lvjp"))));
    // The file is read as plain XML here, not through the reader, because the reader resolves the
    // names and would hide what was stored. The expected names are relative to the project file's
    // folder and use forward slashes.
    QStringList stored;
    const QDomNodeList names = file.elementsByTagName("Filename");
    for (int i = 0; i < names.size(); ++i)
        stored << names.at(i).toElement().text();
    EXPECT_EQ(stored, (QStringList{"media/clip.avi", "media/deep/still.png"}));

    // After the rename the old absolute paths no longer exist. The status Ok further down is
    // therefore possible only if the names were resolved against the place the project file was
    // opened from.
    ASSERT_TRUE(QDir(folder.path()).rename("job", "moved"));
    const Read read = ReadFile(Path("moved/project.lvjp"));
    ASSERT_EQ(read.code, 0) << read.error.toStdString();
    const auto clip =
        std::dynamic_pointer_cast<project::MediaAsset>(read.project->Assets().GetByID(small.clip->ID()));
    const auto still =
        std::dynamic_pointer_cast<project::ImageAsset>(read.project->Assets().GetByID(small.still->ID()));
    EXPECT_EQ(clip->Filename(), Path("moved/media/clip.avi").toStdWString());
    EXPECT_EQ(clip->MediaFileStatus(), project::MediaAsset::Ok);
    EXPECT_EQ(still->Filename(), Path("moved/media/deep/still.png").toStdWString());
    EXPECT_EQ(still->Status(), project::ImageAsset::Ok);
}

TEST_F(ProjectFileTest, OnlyRelativeFileNamesOfMediaAndImagesAreResolved) {
    // One asset for each rule, told apart by position in the result. Backslashes become slashes, a
    // path with a drive letter or a leading slash stays, another type of asset is left alone, and
    // so is a Filename that is not a direct child of its asset.
    const QString xml =
        QStringLiteral("<Project><AssetList><Assets>"
                       "<MediaAsset><ID>1</ID><Filename>media\\clip.avi</Filename></MediaAsset>"
                       "<MediaAsset><ID>2</ID><Filename>C:\\Footage\\Day1\\a.avi</Filename></MediaAsset>"
                       "<ImageAsset><ID>3</ID><Filename>../up/./still.png</Filename></ImageAsset>"
                       "<ImageAsset><ID>4</ID><Filename>/abs/still.png</Filename></ImageAsset>"
                       "<SolidAsset><ID>5</ID><Filename>solid.png</Filename></SolidAsset>"
                       "<MediaAsset><ID>6</ID><Deep><Filename>deep.avi</Filename></Deep></MediaAsset>"
                       "</Assets></AssetList></Project>");
    QDomDocument rewritten;
    // With false the names are resolved against the folder of the given project path. For
    // /work/job/project.lvjp the name ../up/./still.png becomes /work/job/../up/./still.png and,
    // tidied, /work/up/still.png.
    ASSERT_TRUE(rewritten.setContent(RewriteAssetPaths(xml, "/work/job/project.lvjp", false)));
    QStringList names;
    const QDomNodeList filenames = rewritten.elementsByTagName("Filename");
    for (int i = 0; i < filenames.size(); ++i)
        names << filenames.at(i).toElement().text();
    EXPECT_EQ(names, (QStringList{"/work/job/media/clip.avi", "C:\\Footage\\Day1\\a.avi",
                                  "/work/up/still.png", "/abs/still.png", "solid.png", "deep.avi"}));
    // Text that does not parse is returned as it came, so that the step that reads the project
    // afterwards can report the error.
    EXPECT_EQ(RewriteAssetPaths("not xml", "/work/p.lvjp", false), "not xml");
}

TEST_F(ProjectFileTest, OnlyUsersThatStillExistAreLinkedBack) {
    SmallProject small(Path("media/clip.avi"), Path("media/still.png"));
    const std::string clip = small.clip->ID().ToStdString();
    const std::string gone = kcore::KtID::Generate().ToStdString();
    // The smallest text that the restoring step needs: one asset with its list of users. The
    // identifier is passed as a whole element so that the last case can leave it out.
    const auto xml = [&](const std::string& instances, const std::string& id) {
        return QString::fromStdString("<Project><AssetList><Assets><MediaAsset>" + id + "<Instances>" +
                                      instances + "</Instances></MediaAsset></Assets></AssetList></Project>");
    };
    const std::string idElement = "<ID>" + clip + "</ID>";
    // The result and the number of users are separate expectations: a user that cannot be found is
    // dropped while the call still succeeds, and only an asset without an identifier makes it
    // fail.
    struct Case {
        const char* name;
        std::string instances;
        std::string id;
        bool result;
        std::size_t users;
    };
    // The case of type 3 names a clip that does exist, so what drops it is the type. The layer
    // exists too, but its CompID names a composition that does not, and the link is dropped for
    // that reason.
    const std::vector<Case> cases = {
        {"a clip of the sequence", "<Instance ID=\"" + small.video->ID().ToStdString() + "\" Type=\"0\"/>",
         idElement, true, 1},
        {"its sound, by type 1", "<Instance ID=\"" + small.audio->ID().ToStdString() + "\" Type=\"1\"/>",
         idElement, true, 1},
        {"a user of type 3", "<Instance ID=\"" + small.video->ID().ToStdString() + "\" Type=\"3\"/>",
         idElement, true, 0},
        {"a user that is gone", "<Instance ID=\"" + gone + "\" Type=\"0\"/>", idElement, true, 0},
        {"a layer of a composition that is gone",
         "<Instance ID=\"" + small.layer->ID().ToStdString() + "\" Type=\"2\" CompID=\"" + gone + "\"/>",
         idElement, true, 0},
        {"an asset without ID", "", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clip carries two users from SmallProject and one or none from the case before.
        // Without clearing them the counts would include those, and a call that restored nothing
        // could seem right.
        small.clip->SetInstances({});
        EXPECT_EQ(RestoreAssetInstances(small.project, xml(c.instances, c.id)), c.result);
        EXPECT_EQ(small.clip->Instances().size(), c.users);
    }
}

// A transport stream's length is read from its data: cut short after the project opened it, a copy
// read from the project's text counts fewer frames than the project's reader. Given the frames the
// project counts, the copy fails the frames the file lost as the project's reader does (an export
// stops there, a viewer shows the offline card) instead of taking them for frames past its end.
TEST_F(ProjectFileTest, ALanesCopyOfAFileCutShortReadsTheLostFramesAsTheProjectDoes) {
    const QString path = Path("media/camera.m2t");
    std::string errors;
    // Three seconds at 25 frames make 75 frames, with a key frame at least once in 12. The small
    // picture keeps the run short, and the tool's messages are shown if it fails.
    ASSERT_TRUE(mediatest::RunFfmpegTool({"-f", "lavfi", "-i", "testsrc2=s=64x36:r=25", "-t", "3", "-c:v",
                                          "mpeg2video", "-g", "12", "-f", "mpegts", path.toStdString()},
                                         &errors))
        << errors;
    const auto project = project::Project::Create(nullptr);
    const auto asset = project->Media().CreateMediaAsset(path.toStdWString());
    ASSERT_EQ(asset->MediaFileStatus(), project::MediaAsset::Ok);
    project->Assets().AddAsset(asset);
    const int counted = asset->VideoStream()->FrameCount();
    // One frame fewer than 75 is accepted, since the length is derived from the stream's data. The
    // checks below use the counted number and not 75.
    ASSERT_GE(counted, 74);
    // The frames are counted while the file is still whole. Taken after the cut, the count could
    // no longer tell the lost frames from those past the end.
    const CountedMediaFrames frames = CountMediaFrames(*project);
    EXPECT_EQ(frames, (CountedMediaFrames{{asset->ID(), counted}}));
    // The file is cut to a third of its bytes while the project has it open, so the project keeps
    // its earlier count and the copies made below meet the short file.
    std::filesystem::resize_file(path.toStdString(), std::filesystem::file_size(path.toStdString()) / 3);

    // Reads one frame from a copy and returns the media code. The buffer is sized by the stream
    // itself for three channels, so it fits whatever frame size the file has.
    const auto readAt = [](const project::ProjectPtr& copy, const kcore::KtID& id, int frame) {
        const auto media = std::dynamic_pointer_cast<project::MediaAsset>(copy->Assets().GetByID(id));
        const project::MediaVideoStreamPtr stream = media ? media->VideoStream() : nullptr;
        if (!stream)
            return -1;
        std::vector<std::uint8_t> pixels(std::size_t(stream->FrameBufferSize(kstw::media::ThreeChannels)));
        return stream->GetFrame(25.0, frame, kstw::media::ThreeChannels, pixels.data(), int(pixels.size()),
                                nullptr, 1);
    };
    const std::wstring text = project->Serialize();
    project::ProjectPtr plain;
    project::ProjectPtr kept;
    // The copies are loaded on another thread, as a lane does it. The join comes before either
    // pointer is looked at, so the captured references stay valid and the results are visible
    // here.
    std::thread([&] {
        plain = LoadProjectCopy(text, nullptr);
        kept = LoadProjectCopy(text, nullptr, frames);
    }).join();
    ASSERT_TRUE(plain && kept);
    // Ten frames before the end: with 75 counted this is frame 65, while a third of the file holds
    // somewhere near 25 frames. It lies well inside the lost part, even though the cut does not
    // fall on an exact frame.
    const int lost = counted - 10;
    EXPECT_EQ(readAt(plain, asset->ID(), 0), kstw::media::kMediaOk);
    EXPECT_EQ(readAt(plain, asset->ID(), lost), kstw::media::kMediaOutOfRange) << "the fault this guards";
    EXPECT_EQ(readAt(kept, asset->ID(), 0), kstw::media::kMediaOk);
    // The same frame on the same short file gives another code once the counts are passed in: the
    // copy knows that the frame belongs to the clip and reports it as unreadable. Its first frame
    // is read as before.
    EXPECT_EQ(readAt(kept, asset->ID(), lost), kstw::media::kMediaFrameUnreadable);
    // Frames count from 0, so the counted number itself is the first one past the end. It must
    // still be out of range, or the passed count would hide the real end of the clip.
    EXPECT_EQ(readAt(kept, asset->ID(), counted), kstw::media::kMediaOutOfRange);
}

TEST_F(ProjectFileTest, ALanesCopyIsTheProjectItsTextCameFromOrTheTextIsRefused) {
    // A lane reads its copy on a thread of its own, the clips left as text until the reader takes each.
    SmallProject small(Path("media/clip.avi"), Path("media/still.png"));
    const std::wstring text = small.project->Serialize();
    // An exception that leaves a thread's function ends the whole program, so it is caught inside
    // and carried out as text. The join comes before the pair is built, which makes both values
    // complete when they are returned.
    const auto copyOf = [](const std::wstring& xml) {
        project::ProjectPtr copy;
        std::string error;
        std::thread([&] {
            try {
                copy = LoadProjectCopy(xml, nullptr);
            } catch (const std::exception& e) {
                error = e.what();
            }
        }).join();
        return std::make_pair(copy, error);
    };
    const auto [copy, error] = copyOf(text);
    ASSERT_TRUE(copy) << error;
    // Comparing the serialized text covers the whole project, including the clips that were left
    // as text at first: they have to be written out just as they would be after being read.
    EXPECT_EQ(copy->Serialize(), text);
    EXPECT_EQ(InstanceIds(copy->Assets().GetByID(small.clip->ID())),
              (std::vector<kcore::KtID>{small.video->ID(), small.audio->ID()}));
    EXPECT_EQ(InstanceIds(copy->Assets().GetByID(small.still->ID())),
              std::vector<kcore::KtID>{small.layer->ID()});

    // Damages the first occurrence only. The expectation reports a search text that is not there,
    // so a renamed element shows up as such and not as a copy that was unexpectedly accepted.
    const auto replaced = [&](const std::wstring& what, const std::wstring& with) {
        std::wstring damaged = text;
        const std::size_t at = damaged.find(what);
        EXPECT_NE(at, std::wstring::npos);
        return damaged.replace(at, what.size(), with);
    };
    // A wrong end tag in a video clip, an audio clip that never closes, text that is no XML, and a
    // project cut in the middle. The first two lie within clips, whose own parsing may come later,
    // and must be refused all the same.
    for (const std::wstring& damaged :
         {replaced(L"</VisualObject>", L"</Visual>"), replaced(L"</AudioObject>", L"<AudioObject>"),
          std::wstring(L"not xml"), text.substr(0, text.size() / 2)}) {
        const auto [refused, why] = copyOf(damaged);
        EXPECT_FALSE(refused);
        EXPECT_FALSE(why.empty());
    }
}

TEST_F(ProjectFileTest, ARefusedFileLeavesTheOpenProjectAlone) {
    SmallProject small(Path("media/clip.avi"), Path("media/still.png"));
    const QString good = Path("good.lvjp");
    ASSERT_EQ(WriteProjectFile(good, small.project, kOpenShots, {}, kExportScreen, "2"), 0);
    const QByteArray valid = ReadBytes(good);
    // For damage that leaves well-formed XML: the valid file is parsed afresh for each case,
    // changed as a tree and written out again. Damage to the text itself is done on the bytes
    // instead.
    const auto edited = [&](const std::function<void(QDomDocument&)>& edit) {
        QDomDocument document;
        document.setContent(valid);
        edit(document);
        return document.toByteArray(1);
    };
    const auto projectElement = [](QDomDocument& d) {
        return d.documentElement().firstChildElement("Project");
    };
    // Elements nested depth deep just inside the end of the first element named there.
    const auto nested = [&](const char* there, int depth) {
        QByteArray bytes = valid;
        const QByteArray end = QByteArray("</") + there + ">";
        return bytes.replace(bytes.indexOf(end), end.size(),
                             QByteArray("<Deep>").repeated(depth) + QByteArray("</Deep>").repeated(depth) +
                                 end);
    };
    // The line of the text at that offset, counted from 1.
    const auto lineAt = [&](qsizetype at) { return valid.left(at).count('\n') + 1; };
    const auto lineOf = [&](const char* text) { return lineAt(valid.indexOf(text)); };
    const qsizetype half = valid.size() / 2;
    // The first of what after the text after, replaced.
    const auto firstReplaced = [&](const QByteArray& what, const QByteArray& with, const char* after = "") {
        return QByteArray(valid).replace(valid.indexOf(what, valid.indexOf(after)), what.size(), with);
    };
    // Each entity repeats the one before ten times: a is 10 characters, b 100, c 1,000 and d
    // 10,000. The declaration adds one line break ahead of the project, which is why the case
    // expects the line of the name plus one.
    const QByteArray laughs = QByteArray(valid).replace(
        "<OxelProject",
        "<!DOCTYPE OxelProject [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>\n"
        "<OxelProject");
    const QString deeper =
        "Its elements nest deeper than 512 levels (line %1), deeper than any project goes.";
    const QString newer =
        "This project file was saved by a newer version of Lorvex than what you are using.\n\n";
    // One damaged file with the code and the words it is to be refused with. Some reasons end
    // early on purpose, as the one up to "column ", where the rest depends on the parser.
    struct Case {
        const char* name;
        QByteArray bytes;
        int code;
        QString reason; // how the reason begins
    };
    // The cases run from text that is not XML, through a document lacking its parts, to wrong
    // values deep inside a clip. Project is already the second level, so kMaxElementDepth further
    // elements inside it are certainly over the limit.
    const std::vector<Case> cases = {
        {"an empty file", "", 3, "The file is empty."},
        {"nothing but blanks", "\n \r\n\t", 3, "The file is empty."},
        {"not XML", "not a project", 3, "It is not a project file: its text is not XML (line 1)."},
        {"cut short at once", "<OxelProject><Project>", 3,
         "The file is cut short: it ends at line 1, inside an element."},
        {"cut short half way", valid.left(half), 3,
         QString("The file is cut short: it ends at line %1, inside an element.").arg(lineAt(half))},
        {"an end tag after the project", valid + "</OxelProject>\n", 3,
         QString("It is damaged at line %1: there is more after the end of the project.")
             .arg(lineAt(valid.size()))},
        {"billion laughs", QByteArray(laughs).replace("<Name>Small</Name>", "<Name>&d;</Name>"), 3,
         QString("An entity of its type declaration expands beyond what a project file may hold (line %1).")
             .arg(lineOf("<Name>Small</Name>") + 1)},
        {"another root", "<Other><Project/><Screens/></Other>", 3,
         "It is not a project file: its document element is <Other>, not <OxelProject>."},
        {"no Project", edited([&](QDomDocument& d) { d.documentElement().removeChild(projectElement(d)); }),
         3, "It holds no project: its element <Project> is missing."},
        {"no Screens", edited([](QDomDocument& d) {
             d.documentElement().removeChild(d.documentElement().firstChildElement("Screens"));
         }),
         3, "It is damaged: its element <Screens> is missing."},
        {"a Screen without Type", edited([](QDomDocument& d) {
             d.documentElement().firstChildElement("Screens").appendChild(d.createElement("Screen"));
         }),
         3, "It is damaged: an element <Screen> of its screens has no Type."},
        {"a Screen of another Type", edited([](QDomDocument& d) {
             QDomElement other = d.createElement("Screen");
             other.setAttribute("Type", "Other");
             d.documentElement().firstChildElement("Screens").appendChild(other);
         }),
         3, "It is damaged: it holds a screen of the unknown type 'Other'."},
        {"a newer version",
         edited([&](QDomDocument& d) { projectElement(d).setAttribute("Version", "999"); }), 3, newer},
        {"a damaged Instance identifier", edited([](QDomDocument& d) {
             // A QDomElement is a handle to the node in the document, so setting the attribute on
             // this temporary changes the document that edited writes out.
             d.elementsByTagName("Instance").at(0).toElement().setAttribute("ID", "not-an-id");
         }),
         3,
         "It is damaged: the attribute ID of an element <Instance> in <Instances> holds 'not-an-id', which "
         "is "
         "not an identifier."},
        {"a damaged identifier of a clip",
         firstReplaced("<LinkedObjectID>00000000-0000-0000-0000-000000000000", "<LinkedObjectID>0000-1111"),
         3,
         "It is damaged: an element <LinkedObjectID> in <VisualObject> holds '0000-1111', which is not an "
         "identifier."},
        {"a boolean of a clip that is neither 0 nor 1",
         firstReplaced("<Muted>0</Muted>", "<Muted>no</Muted>", "<AudioObject"), 3,
         "It is damaged: an element <Muted> in <AudioObject> holds 'no', where 0 or 1 belongs."},
        // Refused before a DOM is built: the project written back to text overflowed the stack
        // at a few thousand levels, and a hundred thousand kept the parse busy for minutes.
        {"nested beyond the limit in the project", nested("Project", project::xml::kMaxElementDepth), 3,
         deeper.arg(lineOf("</Project>"))},
        {"nested 5,000 deep in the project", nested("Project", 5000), 3, deeper.arg(lineOf("</Project>"))},
        {"nested 100,000 deep in the screens", nested("Screens", 100000), 3,
         deeper.arg(lineOf("</Screens>"))},
        // A clip is parsed on its own when the reader takes it: the file is refused as before.
        {"nested beyond the limit in a clip", nested("VisualObject", project::xml::kMaxElementDepth), 3,
         deeper.arg(lineOf("</VisualObject>"))},
        {"a clip that is not XML", QByteArray(valid).replace("</AudioObject>", "</Audio-Object>"), 3,
         QString("It is damaged at line %1, column ").arg(lineOf("</AudioObject>"))},
        {"a clip of a newer version",
         QByteArray(valid).replace("<VisualObject Version=\"0\"", "<VisualObject Version=\"999\""), 3, newer},
    };
    // A project is opened in the application's document before the cases run, and the same pointer
    // has to be there after each refusal. Comparing with an empty document would not show that a
    // project was replaced.
    const project::ProjectPtr open = project::Project::Create(nullptr);
    const std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    document->SetProject(open);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An edit whose search text is not in the file would leave the bytes unchanged, and the
        // case would then open a good project. This stops such a case before it is misread.
        ASSERT_NE(c.bytes, valid);
        ASSERT_TRUE(WriteBytes(Path("bad.lvjp"), c.bytes));
        const Read read = ReadFile(Path("bad.lvjp"));
        EXPECT_EQ(read.code, c.code);
        EXPECT_EQ(read.project, nullptr);
        EXPECT_TRUE(read.error.startsWith(c.reason)) << read.error.toStdString();
        EXPECT_EQ(document->GetProject(), open);
        // The flag has to be cleared on the refusing paths as well as after a successful load;
        // otherwise the document would go on reporting a load that has ended.
        EXPECT_FALSE(document->IsLoadingProject());
    }
    EXPECT_EQ(ReadFile(Path("nothing-here.lvjp")).code, 1);
    // Root may read a file whatever its permission bits say, so the case has a meaning only for an
    // ordinary user. A file that exists but cannot be read gives 2, a missing one gives 1.
    if (::geteuid() != 0) {
        ASSERT_TRUE(WriteBytes(Path("locked.lvjp"), valid));
        QFile::setPermissions(Path("locked.lvjp"), QFileDevice::WriteOwner);
        EXPECT_EQ(ReadFile(Path("locked.lvjp")).code, 2);
    }
    // The document belongs to the application and outlives this test, so the project is taken out
    // again for the tests that follow.
    document->SetProject(nullptr);
}

TEST_F(ProjectFileTest, WhatIsNotARegularFileOfAProjectsSizeIsRefusedAtOnceInItsOwnWords) {
    const project::ProjectPtr open = project::Project::Create(nullptr);
    const std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    document->SetProject(open);
    ASSERT_TRUE(QDir().mkpath(Path("folder.lvjp")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.lvjp")).constData(), 0600), 0);
    // The devices are reached through links with a project's name. The expected reason names the
    // device and not the link, so the reader has to follow the link before it describes what it
    // found.
    ASSERT_TRUE(QFile::link("/dev/null", Path("null.lvjp")));
    ASSERT_TRUE(QFile::link("/dev/zero", Path("zero.lvjp")));
    {
        // Sparse: it takes no room on the disk.
        QFile huge(Path("huge.lvjp"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // One byte over the largest size allowed, so the limit itself is not refused by this case.
        // The size is known from the file's entry, and the reason must come without the contents
        // being read.
        ASSERT_TRUE(huge.resize(kMaxProjectFileBytes + 1));
    }
    // Built with the same locale formatting as the expected message, so the test does not depend
    // on the language or the number format of the machine.
    const QString longer = QString("It is %1 long, longer than a project file can be (%2 at most).")
                               .arg(QLocale().formattedDataSize(kMaxProjectFileBytes + 1),
                                    QLocale().formattedDataSize(kMaxProjectFileBytes));
    // Each fatal: a reader that opened the pipe waits for a writer, and one that reads the endless
    // device fills the memory, so the cases after a failed one are not tried.
    const std::pair<const char*, QString> cases[] = {
        {"folder.lvjp", "It is a folder, not a file."},
        {"null.lvjp", "It is a device ('/dev/null'), not a file."},
        {"pipe.lvjp", "It is a pipe, not a file: a project is read whole from a file on a disk."},
        {"huge.lvjp", longer},
        {"zero.lvjp", "It is a device ('/dev/zero'), not a file."},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        // A reader waiting in the pipe's open is let go after a while, so that its failure shows.
        std::promise<void> done;
        // Opening a pipe for reading waits until someone opens it for writing. If the read is not
        // over after five seconds, this thread opens and closes the pipe, which ends the wait and
        // gives the reader an end of file.
        std::thread writer([&, pipe = Path("pipe.lvjp")] {
            if (done.get_future().wait_for(std::chrono::seconds(5)) == std::future_status::timeout)
                ::close(::open(QFile::encodeName(pipe).constData(), O_WRONLY));
        });
        const Read read = ReadFile(Path(name));
        // Fulfilling the promise wakes the thread at once, so a case that goes well does not cost
        // the five seconds. It has to come before the join, which would otherwise wait for the
        // timeout.
        done.set_value();
        writer.join();
        ASSERT_EQ(read.code, ProjectFileNotAFile) << read.error.toStdString();
        EXPECT_EQ(read.error, reason);
        EXPECT_EQ(read.project, nullptr);
        EXPECT_EQ(document->GetProject(), open);
        EXPECT_FALSE(document->IsLoadingProject());
    }
    document->SetProject(nullptr);
}

TEST_F(ProjectFileTest, TheLoadInProgressFlagIsSetWhileEventsRun) {
    SmallProject small(Path("media/clip.avi"), Path("media/still.png"));
    ASSERT_EQ(WriteProjectFile(Path("p.lvjp"), small.project, {}, {}, {}, "2"), 0);
    const std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    std::vector<bool> seen;
    // A timer of 0 ms fires whenever the event loop gets a turn. Nothing in this test runs a loop
    // itself, so each sample is taken from inside the read.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { seen.push_back(document->IsLoadingProject()); });
    probe.start(0);
    EXPECT_EQ(ReadFile(Path("p.lvjp")).code, 0);
    probe.stop();
    // The emptiness is checked first because all_of is true for an empty range: without a single
    // sample the check after it would prove nothing.
    ASSERT_FALSE(seen.empty()) << "events run while the file loads";
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
    EXPECT_FALSE(document->IsLoadingProject());
}

TEST_F(ProjectFileTest, FilesOfTheWindowsCodePageOpen) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // The bytes 0x80, 0x93, 0x94 and 0x9f are printable characters in Windows-1252 but control
    // characters in Latin-1, so the second case tells the two apart. Its 0xe4 followed by a plain
    // letter is not valid UTF-8, which is what sends it to the code page.
    for (const Case& c :
         {Case{"UTF-8", "K\xc3\xa4se \xe2\x82\xac", QString::fromUtf8("Käse €")},
          Case{"Windows-1252", "K\xe4se \x80 \x93q\x94 \x9f", QString::fromUtf8("Käse € “q” Ÿ")},
          Case{"ASCII", "plain", "plain"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeProjectFileText(c.bytes), c.text);
    }

    SmallProject small(Path("media/clip.avi"), Path("media/still.png"));
    small.project->SetName(L"\u20ac K\u00e4se");
    ASSERT_EQ(WriteProjectFile(Path("utf8.lvjp"), small.project, {}, {}, {}, "2"), 0);
    QByteArray bytes = ReadBytes(Path("utf8.lvjp"));
    EXPECT_TRUE(bytes.contains("\xe2\x82\xac K\xc3\xa4se")) << "written as UTF-8, as declared";
    // Only the bytes of the name change; the declaration at the head of the file still says UTF-8.
    // The reader therefore has to judge by the bytes and not by what the file says of itself.
    bytes.replace("\xe2\x82\xac K\xc3\xa4se", "\x80 K\xe4se");
    ASSERT_TRUE(WriteBytes(Path("old.lvjp"), bytes));
    const Read read = ReadFile(Path("old.lvjp"));
    ASSERT_EQ(read.code, 0);
    EXPECT_EQ(read.project->Name(), L"\u20ac K\u00e4se");
}

TEST_F(ProjectFileTest, WakingAddsAQuarterToTheBarAndWakesSleepingMedia) {
    SmallProject small(Path("media/clip.avi"), Path("media/still.png"));
    small.clip->Sleep();
    // The status is checked before the load so that its absence afterwards shows a change. A clip
    // that had never gone to sleep would pass the later check without being woken.
    ASSERT_EQ(small.clip->MediaFile()->Status(), 19);
    // The file of this asset does not exist. It still counts as one of the project's four assets
    // and must move the bar like the others, without ending the load.
    const auto offline = small.project->Media().CreateMediaAsset(Path("gone/none.avi").toStdWString());
    small.project->Assets().AddAsset(offline);
    ProgressDialog dialog("LOAD PROJECT", ProgressDialog::NoCancelButton, nullptr);
    dialog.ProgressBar()->setRange(0, 100);
    dialog.ProgressBar()->setValue(50);
    QSignalSpy values(dialog.ProgressBar(), &QProgressBar::valueChanged);
    LoadAssets(small.project, &dialog);
    QList<int> seen;
    for (const QList<QVariant>& value : values)
        seen << value.at(0).toInt();
    // The bar starts at 50 and gains 25 over four assets, the clip, the still, the composition and
    // the missing movie: 56.25, 62.5, 68.75 and 75, with the fractions dropped.
    EXPECT_EQ(seen, (QList<int>{56, 62, 68, 75}));
    EXPECT_NE(small.clip->MediaFile()->Status(), 19);
    EXPECT_EQ(small.clip->MediaFileStatus(), project::MediaAsset::Ok);

    const project::ProjectPtr empty = project::Project::Create(nullptr);
    // Going back from 75 to 50 emits a change of its own, so the spy is cleared after this line
    // and not before it. A project without assets must then leave the bar where it is.
    dialog.ProgressBar()->setValue(50);
    values.clear();
    LoadAssets(empty, &dialog);
    EXPECT_TRUE(values.isEmpty());
}

// The closing figures of the project file: run by hand with --gtest_also_run_disabled_tests.
TEST_F(ProjectFileTest, DISABLED_SaveAndLoadTimesOfAThousandAssets) {
    // Half of them movies, half stills, each of its own file.
    const project::ProjectPtr big = project::Project::Create(nullptr);
    // Even numbers make movies and odd ones stills, 500 of each. The files are written and the
    // assets created before the clock starts, so the first figure covers the save alone.
    for (int i = 0; i < 1000; ++i) {
        const QString path = Path(QStringLiteral("files/%1.%2").arg(i).arg(i % 2 ? "png" : "avi"));
        if (i % 2) {
            ASSERT_TRUE(mediafiles::WriteImage(path, Qt::blue, 4, 4));
            big->Assets().AddAsset(project::ImageAsset::Create(path.toStdWString()));
        } else {
            mediafiles::WriteClip(path);
            big->Assets().AddAsset(big->Media().CreateMediaAsset(path.toStdWString()));
        }
    }
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(WriteProjectFile(Path("big.lvjp"), big, {}, {}, {}, "2"), 0);
    const qint64 save = clock.elapsed();
    clock.restart();
    const Read read = ReadFile(Path("big.lvjp"));
    const qint64 load = clock.elapsed();
    ASSERT_EQ(read.code, 0);
    EXPECT_EQ(read.project->Assets().All().size(), 1000u);
    std::printf("500 movies and 500 stills, %lld bytes: save %lld ms, load %lld ms\n",
                static_cast<long long>(QFileInfo(Path("big.lvjp")).size()), static_cast<long long>(save),
                static_cast<long long>(load));
}

// The saving child: a 2 MB project of one of two names, saved again and again, alternately.
TEST(ProjectFileChild, DISABLED_SaveAgainAndAgain) {
    const QString path = qEnvironmentVariable("LORVEX_SAVE_PATH");
    const project::ProjectPtr project = project::Project::Create(nullptr);
    // Killed by the test long before; the limits only end a child whose test went away.
    const pid_t parent = ::getppid();
    QElapsedTimer running;
    running.start();
    for (int i = 0; running.elapsed() < 60000 && ::getppid() == parent; ++i) {
        // Even rounds write a name of a's and odd ones a name of b's, both 2 MB long. A file that
        // mixed two saves would hold both letters or a wrong length, and the test would recognise
        // it.
        project->SetName(std::wstring(2 * 1024 * 1024, i % 2 ? L'b' : L'a'));
        ASSERT_EQ(WriteProjectFile(path, project, {}, {}, {}, "2"), 0);
        // The word is printed only after the first save is complete, so kills that wait for it
        // land in later saves. The flush is needed because output that does not go to a terminal
        // stays in the buffer.
        if (i == 0) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
}

// The child that cannot write a file longer than LORVEX_SIZE_LIMIT bytes.
TEST(ProjectFileChild, DISABLED_SaveBeyondTheFileSizeLimit) {
    // By default this signal ends a process that writes beyond its limit. Ignored, it lets the
    // write fail with an error instead, and the save can then report it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // The present limits are read first so that only the soft one is lowered. The limit holds for
    // the whole process, which is why this runs in a child and not in the test itself.
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = qEnvironmentVariable("LORVEX_SIZE_LIMIT").toULongLong();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const project::ProjectPtr project = project::Project::Create(nullptr);
    // The name alone takes 1 MB, twice the 512 KB that the test passes in, so the limit is met in
    // the middle of the save however small the rest of the file is.
    project->SetName(std::wstring(1024 * 1024, L'b'));
    std::printf("result %d\n",
                WriteProjectFile(qEnvironmentVariable("LORVEX_SAVE_PATH"), project, {}, {}, {}, "2"));
    std::fflush(stdout);
}

// The name of the project a file holds, when the file is a whole project file.
std::optional<QString> WholeProjectName(const QString& path) {
    QDomDocument document;
    if (!document.setContent(ReadBytes(path)))
        return std::nullopt;
    const QDomElement name =
        document.documentElement().firstChildElement("Project").firstChildElement("Name");
    if (name.isNull())
        return std::nullopt;
    return name.text();
}

TEST_F(ProjectFileTest, ASaveKilledAtAnyMomentLeavesOneWholeVersion) {
    const QString path = Path("killed/project.lvjp");
    const project::ProjectPtr timing = project::Project::Create(nullptr);
    timing->SetName(std::wstring(2 * 1024 * 1024, L'a'));
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(WriteProjectFile(path, timing, {}, {}, {}, "2"), 0);
    // The parent times one save of the same size as the child's, and the kills are spread by that
    // figure. The lower bound of one millisecond keeps the instants from falling together on a
    // very fast disk.
    const qint64 saveMicroseconds = std::max<qint64>(clock.nsecsElapsed() / 1000, 1000);
    ASSERT_GE(QFileInfo(path).size(), 2 * 1024 * 1024);
    const QString all_a(2 * 1024 * 1024, 'a');
    const QString all_b(2 * 1024 * 1024, 'b');
    constexpr int kKills = 50;
    for (int i = 0; i < kKills; ++i) {
        SCOPED_TRACE(i);
        // A new output folder for each round: the word from an earlier child would otherwise be
        // found at once, and the kill could come before the new child has saved anything.
        QTemporaryDir output;
        const auto child =
            apptest::StartChildTest("ProjectFileChild.DISABLED_SaveAgainAndAgain",
                                    {{"LORVEX_SAVE_PATH", path.toStdString()}}, output.path().toStdString());
        ASSERT_GT(child->Pid(), 0);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return child->Output().find("ready") != std::string::npos; }, 30000))
            << child->Errors();
        // The instants spread over three saves.
        std::this_thread::sleep_for(std::chrono::microseconds(saveMicroseconds * 3 * i / kKills));
        ::kill(child->Pid(), SIGKILL);
        // The file is looked at only after the child has ended, so nobody is still writing to it.
        // It is then left in place, and the next child starts from whichever version survived.
        ASSERT_TRUE(child->Wait(10000).has_value());
        const std::optional<QString> name = WholeProjectName(path);
        ASSERT_TRUE(name.has_value()) << "a torn file after the kill";
        // Either letter is right, since the kill may come before or after the new file took the
        // place of the old one. What counts is that the name has one letter throughout and its
        // full length.
        EXPECT_TRUE(*name == all_a || *name == all_b);
    }
}

TEST_F(ProjectFileTest, ASaveThatRunsOutOfSpaceLeavesTheOldFile) {
    const QString path = Path("full/project.lvjp");
    const project::ProjectPtr old = project::Project::Create(nullptr);
    old->SetName(L"the old one");
    ASSERT_EQ(WriteProjectFile(path, old, {}, {}, {}, "2"), 0);
    const QByteArray before = ReadBytes(path);
    QTemporaryDir output;
    const auto child = apptest::StartChildTest(
        "ProjectFileChild.DISABLED_SaveBeyondTheFileSizeLimit",
        {{"LORVEX_SAVE_PATH", path.toStdString()}, {"LORVEX_SIZE_LIMIT", std::to_string(512 * 1024)}},
        output.path().toStdString());
    ASSERT_TRUE(child->Wait(30000).has_value());
    // The code travels through the child's printed output, because the save took place in another
    // process. The output is shown on failure, so a child that never reached the save can be told
    // apart.
    EXPECT_NE(child->Output().find("result 2"), std::string::npos) << child->Output() << child->Errors();
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(QDir(Path("full")).entryList(QDir::Files), QStringList{"project.lvjp"})
        << "no temporary file left";
}

using apptest::SmallFileSystem;

// A save that cannot be written says why (the disk is full, the place may not be written, the
// folder is gone, anything else in the system's words), leaves the file that was there as it was
// and no temporary file beside it.
TEST_F(ProjectFileTest, AFailedSaveSaysWhyAndLeavesTheOldFile) {
    const project::ProjectPtr project = project::Project::Create(nullptr);
    // Permission bits do not hold root back, so under root the read-only folder becomes a disk
    // mounted read-only, and the read-only file, which has no such substitute here, is passed
    // over.
    const bool root = ::geteuid() == 0;
    enum class Place { RemovedFolder, FullDisk, ReadOnlyFolder, ReadOnlyFile, NotAFolder };
    const struct Case {
        const char* what;
        Place place;
        int code;
        const char* reason;
    } cases[] = {
        {"removed folder", Place::RemovedFolder, ProjectFileFolderMissing, "does not exist"},
        {"full disk", Place::FullDisk, ProjectFileNoSpace, "The disk is full."},
        {"read-only folder", Place::ReadOnlyFolder, ProjectFileNoPermission, "Check the file permissions"},
        {"read-only file", Place::ReadOnlyFile, ProjectFileNoPermission, "Check the file permissions"},
        {"a file where the folder should be", Place::NotAFolder, ProjectFileFolderMissing, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works in a folder named after it, for instance read-only-folder/project.lvjp,
        // so that lost permissions or a mounted disk in one case do not reach the next.
        const QString path = Path(QString::fromLatin1(c.what).replace(' ', '-') + "/project.lvjp");
        const QString where = QFileInfo(path).absolutePath();
        // Stays empty in the cases where no old file is left to compare. That same emptiness
        // decides further down whether the folder is expected to hold the project file or nothing.
        QByteArray before;
        std::unique_ptr<SmallFileSystem> disk;
        project->SetName(L"the old one");
        switch (c.place) {
        case Place::RemovedFolder:
            // The first save shows that the place was good before the folder went, so the later
            // code can only come from its removal.
            ASSERT_EQ(WriteProjectFile(path, project, {}, {}, {}, "2"), 0);
            ASSERT_TRUE(QDir(where).removeRecursively());
            break;
        case Place::FullDisk:
            // 256 KB hold the first, small project but not the 512 KB name it is given later, so
            // the disk fills up during the second save. The disk object lives until the end of the
            // round, past the last comparison.
            disk = std::make_unique<SmallFileSystem>(where, "size=256k,mode=0700", 0);
            if (!disk->Mounted()) {
                std::printf("skipped (%s): no tmpfs could be mounted: %s\n", c.what, disk->Error().c_str());
                // Inside the switch this continues the loop over the cases, so the checks after
                // the switch are skipped with the case and a machine without the right to mount
                // does not fail.
                continue;
            }
            ASSERT_EQ(WriteProjectFile(path, project, {}, {}, {}, "2"), 0);
            before = ReadBytes(path);
            break;
        case Place::ReadOnlyFolder:
            if (root) {
                disk = std::make_unique<SmallFileSystem>(where, "size=64k", MS_RDONLY);
                if (!disk->Mounted()) {
                    std::printf("skipped (%s): no tmpfs could be mounted: %s\n", c.what,
                                disk->Error().c_str());
                    continue;
                }
            } else {
                ASSERT_EQ(WriteProjectFile(path, project, {}, {}, {}, "2"), 0);
                before = ReadBytes(path);
                // Without the write bit no new file can be made in the folder and no name in it
                // replaced. The execute bit stays, because without it the old file could not be
                // reached for the comparison.
                QFile::setPermissions(where, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            }
            break;
        case Place::ReadOnlyFile:
            if (root) {
                std::printf("skipped (%s): root writes any file\n", c.what);
                continue;
            }
            ASSERT_EQ(WriteProjectFile(path, project, {}, {}, {}, "2"), 0);
            before = ReadBytes(path);
            // The folder stays writable, and on a POSIX system that would be enough to rename a
            // new file over this one. The save is nevertheless expected to respect the file's own
            // permission and refuse.
            QFile::setPermissions(path, QFileDevice::ReadOwner);
            break;
        case Place::NotAFolder:
            // With an ordinary file in place of the folder, the path leads through something that
            // is no folder. It is expected to be reported like a missing one, with the same code
            // and the same words.
            ASSERT_TRUE(QDir(where).removeRecursively() && WriteBytes(where, "a file"));
            break;
        }
        // On the small disk, a name larger than the disk.
        project->SetName(c.place == Place::FullDisk ? std::wstring(512 * 1024, L'x') : L"changed");
        int systemError = 0;
        const int code = WriteProjectFile(path, project, {}, {}, {}, "2", &systemError);
        EXPECT_EQ(code, c.code) << std::strerror(systemError);
        // The cause has to be handed out with the code: the text for the user is made from both,
        // and the system's error may have been overwritten by the time a caller asks for it.
        EXPECT_NE(systemError, 0);
        const QString text = ProjectFileWriteFailureText(code, systemError, path);
        EXPECT_TRUE(text.startsWith("Lorvex cannot write 'project.lvjp'.\n\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        EXPECT_EQ(ReadBytes(path), before);
        // In two of the cases there is no folder left to list. Where there is one, hidden files
        // are listed as well, so a temporary file with a leading dot cannot go unnoticed.
        if (QFileInfo(where).isDir()) {
            EXPECT_EQ(QDir(where).entryList(QDir::Files | QDir::Hidden),
                      before.isEmpty() ? QStringList() : QStringList{"project.lvjp"})
                << "no temporary file left";
        }
        // The owner gets full rights back, since otherwise the temporary folder could not be
        // emptied and removed at the end of the test.
        QFile::setPermissions(where,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// Any other failure gives the system's own words.
TEST(ProjectFileWriteFailureText, NamesTheReasonInTheSystemsWordsWhenThereIsNoBetterOne) {
    EXPECT_EQ(ProjectFileWriteFailureText(ProjectFileCannotOpen, EIO, "/some/where/p.lvjp"),
              QString("Lorvex cannot write 'p.lvjp'.\n\nThe system says: %1.").arg(std::strerror(EIO)));
    // A missing folder has a sentence of its own that names the folder and what to do, so the
    // system's words are left out although an error number is passed. The folder is taken from the
    // path, which need not exist.
    EXPECT_EQ(
        ProjectFileWriteFailureText(ProjectFileFolderMissing, ENOENT, "/some/where/p.lvjp"),
        "Lorvex cannot write 'p.lvjp'.\n\nThe folder '/some/where' does not exist (it may have been moved "
        "or removed). Save the project in another folder.");
}

} // namespace

TEST(ProjectFileNames, NamesLongerThanAnyoneTypesOpenCutAndTheUserIsTold) {
    apptest::SettingsSandbox sandbox;
    QTemporaryDir folder;
    const QString path = folder.filePath("names.lvjp");
    const std::size_t limit = project::xml::kMaxNameLength;
    // cut is the number of names expected to be shortened, which also selects the wording of the
    // notice: none, one name, or the plural with its number.
    struct Case {
        const char* what;
        std::size_t shotName, folderName;
        int cut;
    } cases[] = {
        {"names of any typed length", limit, 40, 0},
        {"a shot name of a megabyte", std::size_t(1) << 20, 40, 1},
        {"a shot and a folder one over", limit + 1, limit + 1, 2},
    };
    for (const Case& c : cases) {
        const project::ProjectPtr made = project::Project::Create(nullptr);
        const auto shot = project::CompositionAsset::Create(std::wstring(c.shotName, L's'),
                                                            project::AudioVideoSettings::Preset_PAL, 25);
        made->Assets().AddAsset(shot);
        const auto bin = project::BinFolder::Create(std::wstring(c.folderName, L'f'));
        made->Assets().Bin().AddFolder(bin);
        // The writer stores a name of any of these lengths in full and reports success. Cutting is
        // therefore the reader's work, and the file keeps the long name until it is saved again.
        ASSERT_EQ(WriteProjectFile(path, made, {}, {}, {}, "2"), 0) << c.what;

        project::ProjectPtr read;
        // The notice starts with a text of its own so that the first case proves something: with
        // nothing cut, the reader has to clear it and not merely leave it alone.
        QString screen, shots, effects, exportScreen, error, notice = "stale";
        ASSERT_EQ(ReadProjectFile(nullptr, path, read, screen, shots, effects, exportScreen, nullptr, error,
                                  &notice),
                  0)
            << c.what << error.toStdString();
        // The cut keeps the beginning up to the limit: 1,048,576 characters become 4,096, 4,097
        // lose just the last one, and a name of exactly 4,096 stays whole. The shot is still found
        // under its identifier.
        EXPECT_EQ(read->Assets().GetByID(shot->ID())->Name(), std::wstring(std::min(c.shotName, limit), L's'))
            << c.what;
        ASSERT_EQ(read->Assets().Bin().Folders().Count(), 1u);
        EXPECT_EQ(read->Assets().Bin().Folders()[0]->Name(),
                  std::wstring(std::min(c.folderName, limit), L'f'))
            << c.what;
        if (c.cut == 0)
            EXPECT_TRUE(notice.isEmpty()) << c.what;
        else
            EXPECT_TRUE(notice.startsWith(c.cut == 1 ? "A name longer than 4096 characters was cut"
                                                     : "2 names longer than 4096 characters were cut"))
                << c.what << ": " << notice.toStdString();
    }
}
