// The life of the open project in the real main window over the real project files and engines:
// the save prompt, new, open with its failures and its success steps, save and save as with a
// write that fails, the texts of screens not made in this session, closing, the project switch,
// the command line, the video-memory check and the memory a closed project gives back. Prompts
// are answered through the scripted prompts, messages written down by the fixture.

#include "MainWindowFixture.h"
#include "RecordingScreen.h"
#include "ScriptedPrompts.h"
#include "WidgetTestSupport.h"

#include <common/application/ProjectFile.h>
#include <common/dialogs/FileMenuWidget.h>
#include <docking/ContainerManager.h>
#include <docking/WindowSystemModel.h>
#include <exportscreen/ComputerPane.h>
#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/Exporter.h>
#include <kit/Button.h>
#include <kit/ComboBox.h>
#include <kit/FileMenuButtons.h>
#include <kit/Icon.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/ShortcutsController.h>
#include <media/MediaModel.h>
#include <model/AssetMetaTypes.h>
#include <model/SequenceMetaTypes.h>
#include <panels/EffectsPanelManager.h>
#include <projectscreen/EditorSettingsPane.h>
#include <projectscreen/ProjectScreenCommands.h>
#include <screens/EffectsLayoutMarshall.h>
#include <screens/EffectsScreen.h>
#include <screens/ExportScreen.h>
#include <screens/ProjectScreen.h>
#include <settings/ApplicationSettings.h>
#include <viewer/GraphicsScene.h>
#include <viewer/View.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>
#include <window/MainAppWindow.h>
#include <window/OfflineFilesDialog.h>
#include <window/RibbonBar.h>
#include <window/RibbonWidgets.h>
#include <window/ScreenManager.h>
#include <window/StatusBar.h>

#include <glaro/Glaro.h>
#include <project/AssetList.h>
#include <project/AudioObject.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Effect3DLayer.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/ProjectTextureImageCache.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/TextureImage.h>
#include <project/VisualObject.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/PyrelFactory.h>

#include <TestMedia.h>

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <malloc.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace oxel::ui;
using namespace oxel::ui::common;
namespace project = oxel::project;

namespace {

// Drives a real main window through opening, saving, closing and switching projects, then checks
// what the document, undo stack, settings and written files hold. SetUp registers the fixture's
// window with the application and connects the file menu; the tests then call the window's slots
// or click its controls. Project files are built in a temporary folder by the Write helpers, and
// ReadBack returns the texts a saved one carries. Prompt answers must be queued before the call
// that asks, as the slots take them while they run. The undo stack is one singleton, so a step
// pushed by ChangeProject is what later makes a slot ask about saving.
class ProjectLifeCycleTest : public apptest::MainWindowFixture {
protected:
    void SetUp() override {
        // The inherited set-up runs before the inherited app is used on the next line.
        apptest::MainWindowFixture::SetUp();
        app->SetMainWindow(&window);
        window.ConnectFileMenu();
    }

    // Only joins the name to the temporary folder and creates nothing, so tests also use it for
    // paths that must not exist, such as gone.lvjp. The folder and its contents are removed when
    // the fixture is destroyed.
    QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // The number is stored before the notification goes out, so whoever handles
    // FieldShowCurrentScreen finds the new screen in the model. The model is fetched from the
    // window each time because a project switch gives the window another one.
    void Show(int screen) {
        window.Model()->SetCurrentScreen(screen);
        window.Model()->NotifyWindow(FieldShowCurrentScreen);
    }
    // Gives null when no widget is current or the current one is no AbstractScreen, which is why
    // tests assert on it before reading the screen type.
    AbstractScreen* Current() const {
        return qobject_cast<AbstractScreen*>(window.Screens()->currentWidget());
    }
    // An undo step on the open project, so that it counts as changed.
    void ChangeProject(int width = 640) {
        auto model = std::make_shared<projectscreen::ProjectScreenModel>(document);
        // The settings are copied and the copy is changed, so the sequence gets the new width only
        // through the command pushed below.
        project::AudioVideoSettings wanted = document->GetProject()->Sequence()->Settings();
        wanted.SetWidth(width);
        CommandProcessor::Instance().Push(new projectscreen::EditProjectSequenceCmd(model, wanted));
        // A failed ASSERT in a helper returns from the helper alone and the calling test runs on.
        // A caller that must stop as well has to wrap the call in ASSERT_NO_FATAL_FAILURE, as the
        // ReadBack calls do.
        ASSERT_FALSE(CommandProcessor::Instance().GetUndoStack()->isClean());
    }
    // Project files of one movie with sound (made once beside them), each a sequence of that
    // many one-frame clips, saved as if from the edit and effects screen.
    void WriteReelProjects(const std::vector<std::pair<QString, int>>& files) {
        const std::string movie = Path("reel.avi").toStdString();
        // Both a video and an audio part are set, since every clip below is made as a picture and
        // a sound object from this one movie.
        mediatest::MovieFixture fixture;
        fixture.container = "avi";
        fixture.video = mediatest::VideoFixture{};
        fixture.audio = mediatest::AudioFixture{};
        mediatest::WriteMovie(movie, fixture);
        for (const auto& [path, clips] : files) {
            const project::ProjectPtr made = project::Project::Create(document->GetPluginManager());
            const auto sequence =
                project::EditorSequence::Create(project::AudioVideoSettings::Preset_HD720_25, 50);
            made->SetSequence(sequence);
            const project::MediaAssetPtr reel =
                made->Media().CreateMediaAsset(QString::fromStdString(movie).toStdWString());
            made->Assets().AddAsset(reel);
            // Clip c goes to list position c and ends at frame c + 1: for three clips the
            // positions are 0, 1, 2 and the end frames 1, 2, 3. Picture and sound get the same
            // numbers, so the two tracks run in step.
            for (int c = 0; c < clips; ++c) {
                const auto picture = project::VisualObject::Create(reel, sequence);
                const auto sound = project::AudioObject::Create(reel, sequence);
                picture->SetEndFrame(c + 1);
                sound->SetEndFrame(c + 1);
                // An object is placed in the track's list and also told the track's ID, so that it
                // can be found from the track and the track from it.
                sequence->VideoTracks()[0]->Objects().Insert(picture, c);
                picture->SetParentTrackID(sequence->VideoTracks()[0]->ID());
                sequence->AudioTracks()[0]->Objects().Insert(sound, c);
                sound->SetParentTrackID(sequence->AudioTracks()[0]->ID());
                // The asset gets weak pointers only, so it knows its clips without keeping them
                // alive; the tracks' lists hold them.
                reel->AddInstance(project::AssetInstanceWeakPtr(picture));
                reel->AddInstance(project::AssetInstanceWeakPtr(sound));
                // The link is stored as an ID on both sides, so a picture leads to its sound and
                // the sound back to its picture.
                picture->SetLinkedObjectID(sound->ID());
                sound->SetLinkedObjectID(picture->ID());
            }
            // The screen number is the last argument here, whereas ReadProjectFile hands it back
            // before the other three texts. All four are plain strings, so the compiler does not
            // notice a mix-up.
            ASSERT_EQ(WriteProjectFile(path, made, QString(), QString(), QString(),
                                       QString::number(ScreenTypeEffects)),
                      ProjectFileOk);
        }
    }
    // Whether the viewer's lane has put a picture on screen.
    bool PictureOnTheLane() const {
        // Looks through every visible viewer that has a controller and is content with one drawn
        // pane. False means "not yet" as much as "never", so callers poll it with a time limit.
        for (auto* viewer : window.findChildren<viewer::ViewerPanelWidget*>())
            if (viewer->isVisible() && viewer->Controller())
                for (const viewer::ViewPtr& pane : viewer->Controller()->Panes()) {
                    // The pictures are taken once into a local list, so the empty test and back()
                    // look at the same state. Only the last entry counts: a drawn picture followed
                    // by one not yet drawn does not pass.
                    const std::vector<viewer::LanePicture> pictures = pane->Scene()->LanePictures();
                    if (pane->Scene()->RenderLane() && !pictures.empty() && pictures.back().drawn)
                        return true;
                }
        return false;
    }
    // A project file of a project with these composite shots, saved as if from that screen.
    void WriteProject(const QString& path, const QString& currentScreen, QList<QSize> shots = {}) {
        // Makes a 640 x 480 sequence and one composite shot for each size given, all of them named
        // "Shot". The screen text is written as it comes, which lets a test store a number or word
        // that names no screen.
        const project::ProjectPtr made = project::Project::Create(document->GetPluginManager());
        made->SetSequence(project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, 100));
        made->Sequence()->Settings().SetWidth(640);
        made->Sequence()->Settings().SetHeight(480);
        for (const QSize& size : shots) {
            auto shot =
                project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 10);
            shot->Settings().SetWidth(size.width());
            shot->Settings().SetHeight(size.height());
            // The shot goes into the asset list before the bin. The bin takes a weak pointer, so
            // the list's shared pointer is what keeps the shot alive once this round of the loop
            // ends.
            made->Assets().AddAsset(shot);
            made->Assets().Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(shot));
        }
        ASSERT_EQ(WriteProjectFile(path, made, QString(), QString(), QString(), currentScreen),
                  ProjectFileOk);
    }
    // Turns a QString into a std::string, which googletest can print in traces and failure
    // messages.
    static std::string Text(const QString& text) { return text.toStdString(); }
    // The texts a saved file brings back when it is read.
    struct Saved {
        QString screen, shots, layout, exportScreen;
    };
    // Fills the four texts and lets the project it read go on return, so a caller learns what the
    // file holds without touching the document's open project.
    void ReadBack(const QString& path, Saved& saved) {
        project::ProjectPtr read;
        QString error;
        ASSERT_EQ(ReadProjectFile(nullptr, path, read, saved.screen, saved.shots, saved.layout,
                                  saved.exportScreen, document->GetPluginManager(), error),
                  ProjectFileOk)
            << Text(error);
    }

    // Members are destroyed in reverse order: the prompts first, then the window, then the folder
    // with its files. The base class part, with app and document, goes after all three.
    QTemporaryDir folder;
    MainAppWindow window;
    apptest::ScriptedPrompts prompts;
};

TEST_F(ProjectLifeCycleTest, TheSavePromptAsksOnlyAboutAChangedProject) {
    // The first call finds no project open and the second finds one without changes. Neither may
    // ask, which is checked before the cases below make changes.
    window.SlotNewProject();
    const project::ProjectPtr first = document->GetProject();
    ASSERT_NE(first, nullptr);
    window.SlotNewProject();
    EXPECT_TRUE(prompts.asked.empty()) << "an unchanged project goes without a question";
    ASSERT_NE(document->GetProject(), first);

    // Each case gives the answer to the message box, the file for the chooser that may follow, and
    // whether a new project must be there afterwards. An empty file list stands for a cancelled
    // chooser, and a save given up that way keeps the open project just as Cancel does.
    struct Case {
        const char* name;
        QList<QMessageBox::StandardButton> answers;
        QStringList files;
        bool replaced;
    } cases[] = {
        {"cancel", {QMessageBox::Cancel}, {}, false},
        {"box closed", {QMessageBox::NoButton}, {}, false},
        {"discard", {QMessageBox::Discard}, {}, true},
        {"save, then no file chosen", {QMessageBox::Save}, {}, false},
        {"save under a name", {QMessageBox::Save}, {Path("saved")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeProject();
        // Holding this pointer keeps the old project alive, so a new one cannot land at the same
        // address and pass for the old one in the comparison below.
        const project::ProjectPtr open = document->GetProject();
        // Clearing also empties the record of questions, so asked.front() further down is this
        // case's first question and not one left from the case before.
        prompts.Clear();
        prompts.buttons = c.answers;
        prompts.files = c.files;
        window.SlotNewProject();
        // Only the first question is examined, because after the Save answer the file chooser is
        // recorded as a second one.
        ASSERT_FALSE(prompts.asked.empty());
        const MessageBoxRequest& asked = prompts.asked.front().box;
        EXPECT_EQ(asked.icon, QMessageBox::Question);
        EXPECT_EQ(asked.title, "Lorvex");
        EXPECT_EQ(asked.text, "The project has been modified.");
        EXPECT_EQ(asked.informativeText, "Do you want to save your changes?");
        EXPECT_EQ(asked.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        EXPECT_EQ(asked.defaultButton, QMessageBox::Save);
        EXPECT_EQ(document->GetProject() != open, c.replaced);
        // A kept project still carries this case's undo step. Emptying the stack makes it
        // unchanged again, so each case starts with exactly one step of its own.
        if (!c.replaced)
            CommandProcessor::Instance().GetUndoStack()->clear();
    }
    // The chooser answered "saved" without an ending; the file on disk has the default one added.
    EXPECT_TRUE(QFileInfo::exists(Path("saved.lvjp")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProjectLifeCycleTest, ANewProjectTakesTheDefaultsAndOpensOnTheProjectScreen) {
    const QString textures = sandbox.InstallFolder("Textures");
    // The defaults go into the settings before the new project is made, since it reads them at
    // that moment. All differ from the 640 x 480 that the fixture's own files use.
    SettingsSetDouble("Editor", "FrameRate", 23.976);
    SettingsSetInt("Editor", "Width", 1920);
    SettingsSetInt("Editor", "Height", 1080);
    SetRenderBitDepth(project::BPC_16BitFloat);
    ASSERT_TRUE(kittest::ShowExposed(window));
    window.SlotNewProject();
    const project::ProjectPtr made = document->GetProject();
    ASSERT_NE(made, nullptr);
    const project::EditorSequencePtr sequence = made->Sequence();
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->Settings().Width(), 1920);
    EXPECT_EQ(sequence->Settings().Height(), 1080);
    EXPECT_EQ(sequence->Settings().FrameRate(), 23.976);
    // Five minutes at 23.976 frames per second.
    EXPECT_EQ(sequence->Settings().FrameCount(), 7192);
    EXPECT_EQ(sequence->InPoint(), 0);
    // The out point equals the frame count: 300 seconds times 23.976 is 7192.8, cut down to 7192
    // rather than rounded up to 7193.
    EXPECT_EQ(sequence->OutPoint(), 7192);
    EXPECT_EQ(made->Settings().ColorBitDepth(), project::BPC_16BitFloat);
    // The chosen bit depth must arrive in two places, the project's own settings and the number
    // kept in the fixture's block.
    EXPECT_EQ(block.renderBitDepth, 16);
    // As an opened project's: a texture's name joins it as a file inside it.
    EXPECT_EQ(QString::fromStdWString(made->TextureImageCache().TexturesFolderPath()), textures + "/");
    EXPECT_NE(made->ExpressionEngine(), nullptr);

    EXPECT_EQ(window.windowTitle(), "Untitled Project - Lorvex");
    EXPECT_TRUE(window.GetStatusBar()->ProjectNameLabel()->isVisible());
    EXPECT_TRUE(window.GetStatusBar()->FileIcon()->isVisible());
    EXPECT_EQ(window.GetStatusBar()->ProjectNameLabel()->text(), "Untitled Project");
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetScreenType(), ScreenTypeProject);
    for (const ScreenType screen : {ScreenTypeProject, ScreenTypeEffects, ScreenTypeExport})
        EXPECT_TRUE(window.Ribbon()->IsScreenEnabled(screen)) << screen;
    EXPECT_TRUE(window.Ribbon()->SaveButton()->isEnabled());
    // Null means that the stack of override cursors is empty, so a busy cursor set during the work
    // was taken off again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProjectLifeCycleTest, AFailedOpenSaysWhyAndKeepsTheOpenProject) {
    window.SlotNewProject();
    const project::ProjectPtr open = document->GetProject();
    // The QFile is closed as the lambda returns, so the bytes are on disk before any open is
    // tried. A failed ASSERT in here leaves only the lambda.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("broken.lvjp", "not a project");
    WriteProject(Path("good.lvjp"), "1");
    QFile good(Path("good.lvjp"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray project = good.readAll();
    write("stray.lvjp", project + "</OxelProject>\n");
    QDir().mkpath(Path("folder.lvjp"));
    // Opening a pipe that nobody writes to blocks. If the kind of the file were not checked before
    // it is opened, this case would hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.lvjp")).constData(), 0600), 0);
    // The link ends in .lvjp but leads to a device that never runs out of bytes, so reading it
    // whole would not end. The expected message names the device and not only the link.
    ASSERT_TRUE(QFile::link("/dev/zero", Path("zero.lvjp")));
    const QString cannot = "Lorvex cannot open '%1'.\n\n";
    const std::pair<QString, QString> cases[] = {
        {Path("gone.lvjp"), "Lorvex cannot find the file:\n\n" + QDir::toNativeSeparators(Path("gone.lvjp"))},
        {Path("folder.lvjp"), cannot.arg("folder.lvjp") + "It is a folder, not a file."},
        {Path("pipe.lvjp"), cannot.arg("pipe.lvjp") +
                                "It is a pipe, not a file: a project is read whole from a file on a disk."},
        {Path("zero.lvjp"), cannot.arg("zero.lvjp") + "It is a device ('/dev/zero'), not a file."},
        {Path("broken.lvjp"),
         cannot.arg("broken.lvjp") + "It is not a project file: its text is not XML (line 1)."},
        {Path("stray.lvjp"),
         cannot.arg("stray.lvjp") +
             QString("It is damaged at line %1: there is more after the end of the project.")
                 .arg(project.count('\n') + 1)},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(Text(path));
        // Emptied for each case, so that exactly one message afterwards means this open spoke
        // once.
        messages.clear();
        window.SlotLoadProject(path);
        ASSERT_EQ(messages.size(), 1u);
        // Only the beginning is compared, so the message may go on with further detail.
        EXPECT_TRUE(QString::fromStdString(messages[0]).startsWith(message)) << messages[0];
        EXPECT_EQ(document->GetProject(), open);
        EXPECT_EQ(window.windowTitle(), "Untitled Project - Lorvex");
        EXPECT_TRUE(app->IsInputEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // Neither the untitled project nor any of the failed opens may enter the recent list.
    EXPECT_TRUE(SettingsStringList("MRU", "Project").isEmpty());
}

TEST_F(ProjectLifeCycleTest, AProjectOfDoubledIdentifiersOpensRepairedOnItsPanelsAndSaysWhatWasRepaired) {
    // Two composite shots of one identifier, as a merge of two projects by hand makes them.
    const QString path = Path("merged.lvjp");
    // Both shots get the same name but different sizes and identifiers; the file is then edited so
    // that the identifiers agree too.
    WriteProject(path, "2", {QSize(320, 240), QSize(640, 480)});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // The same QFile is opened again for writing below, and Qt refuses to open a file that is
    // still open.
    file.close();
    QDomDocument written;
    ASSERT_TRUE(written.setContent(bytes));
    const QDomNodeList shots = written.elementsByTagName("CompositionAsset");
    ASSERT_EQ(shots.size(), 2);
    const QByteArray first = shots.at(0).firstChildElement("ID").text().toLatin1();
    // The swap is made in the raw text, so everything else in the file stays byte for byte. It
    // replaces every occurrence, so references to the second shot turn into references to the
    // first as well.
    bytes.replace(shots.at(1).firstChildElement("ID").text().toLatin1(), first);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    ASSERT_TRUE(kittest::ShowExposed(window));
    prompts.files = {path};
    window.SlotLoadProject();
    ASSERT_NE(document->GetProject(), nullptr);
    EXPECT_EQ(QString::fromStdWString(document->GetProject()->Filename()), path);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetScreenType(), ScreenTypeEffects);
    // The whole list is compared, so one message must tell of the repair and nothing else may be
    // said during the open.
    EXPECT_EQ(messages,
              std::vector<std::string>{
                  "The project file was damaged, and was repaired as it opened:\n"
                  "- The composite shot 'Shot' had the identifier of another item; it has one of its "
                  "own now.\n"
                  "Save the project to keep the repairs in its file."});
    // The media bin knows both shots, each with a timeline that opens.
    const project::AssetPtrList& assets = document->GetProject()->Assets().All();
    ASSERT_EQ(assets.size(), 2u);
    // The first shot in the file keeps the shared identifier and the later one gets a new one, so
    // references written with the old identifier lead to the first.
    EXPECT_EQ(assets[0]->ID().ToStdString(), first.toStdString());
    EXPECT_NE(assets[1]->ID(), assets[0]->ID());
    auto* effects = static_cast<EffectsScreen*>(window.GetScreenManager().Screen(ScreenTypeEffects));
    const auto bin =
        effects->GetPanelManager()->Model(EffectsPanelManager::ModelMedia).value<media::MediaModelPtr>();
    ASSERT_NO_THROW(bin->Populate());
    for (const project::AssetPtr& shot : assets) {
        EXPECT_EQ(bin->FindAsset(shot->ID()), shot);
        EXPECT_NE(bin->FindCompositionModel(shot->ID()), nullptr);
        effects->SlotOpenCompositionPanel(shot->ID());
    }
    // One panel of type 64 for each of the two shots: had they still shared an identifier, the
    // second open could not have been told from the first.
    EXPECT_EQ(effects->SaveXml().count("Type=\"64\""), 2);

    // Saved, the project opens again as it is, with nothing to say.
    messages.clear();
    // The project already has a file name, so this save goes straight to merged.lvjp without a
    // chooser.
    ASSERT_TRUE(window.SlotSaveProject());
    window.SlotLoadProject(path);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(document->GetProject()->Assets().All().size(), 2u);
}

TEST_F(ProjectLifeCycleTest, AnOpenedProjectComesBackOnItsScreenAndHeadsTheRecentList) {
    std::vector<std::string> log;
    std::map<int, apptest::RecordingScreen*> recording;
    // Only the effects screen is replaced by one that writes what it hears into the log; the
    // others stay real.
    apptest::UseRecordingScreens(window, log, recording, {ScreenTypeEffects});
    window.SlotNewProject();
    // Asking for the screen makes it if it does not exist yet. It has to exist before the first
    // load, or there would be nobody to hear of the replacement.
    ASSERT_NE(window.GetScreenManager().Screen(ScreenTypeEffects), nullptr);
    // Whatever making the screen logged is dropped, so the entry looked for later must come from
    // the loads.
    log.clear();

    // A number that names no screen, such as 7, and a text that is no number, such as x, both lead
    // to the effects screen instead of failing the open.
    const std::pair<QString, int> screens[] = {{"3", ScreenTypeExport},
                                               {"7", ScreenTypeEffects},
                                               {"x", ScreenTypeEffects},
                                               {"1", ScreenTypeProject}};
    for (const auto& [stored, shown] : screens) {
        SCOPED_TRACE(Text(stored));
        const QString path = Path("screen" + stored + ".lvjp");
        WriteProject(path, stored);
        window.SlotLoadProject(path);
        ASSERT_EQ(QString::fromStdWString(document->GetProject()->Filename()), path);
        EXPECT_EQ(window.Model()->CurrentScreen(), shown);
        ASSERT_NE(Current(), nullptr);
        EXPECT_EQ(Current()->GetScreenType(), shown);
        EXPECT_EQ(window.windowTitle(), "screen" + stored + ".lvjp - Lorvex");
        EXPECT_EQ(window.GetStatusBar()->ProjectNameLabel()->text(), "screen" + stored + ".lvjp");
    }
    // The effects screen of the project before heard that it is about to be replaced.
    EXPECT_NE(std::find(log.begin(), log.end(), "effects 8008 1003"), log.end());

    // The chooser starts in the folder of the last file chosen there.
    prompts.files = {Path("screen3.lvjp")};
    window.SlotLoadProject();
    ASSERT_EQ(prompts.asked.size(), 1u);
    const FileChooserRequest& asked = prompts.asked[0].file;
    EXPECT_EQ(asked.caption, "Open Project");
    EXPECT_EQ(asked.filter, "Lorvex Projects (*.lvjp)");
    EXPECT_EQ(asked.defaultSuffix, "lvjp");
    // The four opens above were given their paths directly and left no chooser folder behind, so
    // the first chooser still starts at the default. The file chosen in it then sets the folder
    // for the next.
    EXPECT_EQ(asked.folder, DesktopOrHomeFolder());
    EXPECT_EQ(SettingsString("RecentFolders", "Project"), folder.path());
    prompts.Clear();
    window.SlotLoadProject();
    EXPECT_EQ(prompts.asked.at(0).file.folder, folder.path());

    // Each file once, newest first, eight at most.
    QStringList expected;
    // Nine files are one more than the list keeps, which also pushes out the files opened earlier
    // in this test. After recent5 is opened again the order is 5, 8, 7, 6, 4, 3, 2, 1, and recent0
    // falls off the end.
    for (int i = 0; i < 9; ++i) {
        const QString path = Path(QStringLiteral("recent%1.lvjp").arg(i));
        WriteProject(path, "1");
        window.SlotLoadProject(path);
        expected.prepend(path);
    }
    window.SlotLoadProject(Path("recent5.lvjp"));
    expected.removeAll(Path("recent5.lvjp"));
    expected.prepend(Path("recent5.lvjp"));
    EXPECT_EQ(SettingsStringList("MRU", "Project"), expected.mid(0, 8));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProjectLifeCycleTest, MissingFilesOpenTheOfflineDialogWithoutWaitingForIt) {
    const project::ProjectPtr made = project::Project::Create(document->GetPluginManager());
    made->SetSequence(project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, 100));
    made->Sequence()->Settings().SetWidth(640);
    made->Sequence()->Settings().SetHeight(480);
    // The asset names a picture that was never written, which is enough to make it offline when
    // the project is read.
    made->Assets().AddAsset(project::ImageAsset::Create(Path("missing.png").toStdWString()));
    ASSERT_EQ(WriteProjectFile(Path("offline.lvjp"), made, QString(), QString(), QString(), "1"),
              ProjectFileOk);
    ASSERT_TRUE(kittest::ShowExposed(window));
    // The call has to return with the dialog still open. A dialog that ran its own loop would hold
    // the test here, as nothing answers it.
    window.SlotLoadProject(Path("offline.lvjp"));
    // A guarded pointer, since the dialog may delete itself once it is closed; the wait below
    // accepts either hidden or gone.
    QPointer<OfflineFilesDialog> dialog = window.findChild<OfflineFilesDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    dialog->reject();
    QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());
}

// With no textures folder recorded, the particle presets' pictures come from the one the build and an
// installation put beside the program: a Sparks effect made in a new project finds both, and the
// project saved and opened again shows no file offline and draws its sparks.
TEST_F(ProjectLifeCycleTest, ASparksEffectFindsItsTexturesBesideTheProgramInANewAndAnOpenedProject) {
    ASSERT_TRUE(kittest::ShowExposed(window));
    window.SlotNewProject();
    const project::ProjectPtr made = document->GetProject();
    ASSERT_NE(made, nullptr);
    // Counts the loaded textures still in use and fails at once, with its path, for any that did
    // not load. The cache holds weak pointers, so entries whose texture has gone are passed over.
    const auto texturesLoaded = [](const project::Project& project) {
        int loaded = 0;
        for (const std::weak_ptr<project::TextureImage>& weak : project.TextureImageCache().TextureImages())
            if (const auto image = weak.lock()) {
                EXPECT_TRUE(image->LoadSuccessful())
                    << QString::fromStdWString(image->FilePath()).toStdString();
                loaded += image->LoadSuccessful() ? 1 : 0;
            }
        return loaded;
    };
    const auto shot =
        project::CompositionAsset::Create(L"Sparks", project::AudioVideoSettings::Preset_None, 25);
    shot->Settings().SetWidth(320);
    shot->Settings().SetHeight(240);
    shot->Settings().SetFrameRate(25);
    for (const project::LayerPtr& layer :
         {project::LayerPtr(project::CameraLayer::Create(L"Camera", 0, 1000, 1000, 0)),
          project::LayerPtr(oxel::pyrel::PyrelFactory::Create(oxel::pyrel::EffectGUID::Sparks3DEffect,
                                                              made->TextureImageCache()))}) {
        ASSERT_NE(layer, nullptr);
        // The layer learns its composition and its length before it is added, so the shot never
        // holds a layer without a parent.
        layer->SetParentComposition(shot);
        layer->SetEndFrame(25);
        shot->AddLayer(layer);
    }
    made->Assets().AddAsset(shot);
    made->Assets().Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(shot));
    EXPECT_EQ(texturesLoaded(*made), 2) << "the streak and the star";
    // Written straight to the file and not through the window, so the open project keeps having no
    // file name and the load below is what brings the file in.
    ASSERT_EQ(WriteProjectFile(Path("sparks.lvjp"), made, QString(), QString(), QString(), "2"),
              ProjectFileOk);

    window.SlotLoadProject(Path("sparks.lvjp"));
    const project::ProjectPtr opened = document->GetProject();
    ASSERT_NE(opened, made);
    EXPECT_EQ(window.findChild<OfflineFilesDialog*>(), nullptr);
    EXPECT_EQ(texturesLoaded(*opened), 2);
    // The shot is found again by its identifier, which therefore has to survive writing and
    // reading. A missing item and one of another type both come out as null.
    const auto read =
        std::dynamic_pointer_cast<project::CompositionAsset>(opened->Assets().GetByID(shot->ID()));
    ASSERT_NE(read, nullptr);
    // The burst flies in the shot's first frame.
    QImage frame(320, 240, QImage::Format_ARGB32);
    // Format_ARGB32 lies in memory as B, G, R, A on a little-endian machine, which is the BGRA
    // asked for here. Four bytes a pixel leave no padding between rows, so the buffer is 320 x 240
    // x 4 = 307200 bytes.
    document->GetGlaro()->RenderFrame(read, 0, project::BPC_8BitInteger, kstw::media::BGRA,
                                      oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, 320, 240,
                                      std::uint32_t(frame.sizeInBytes()), frame.bits());
    // Counts the pixels whose grey value is above 100. The limit of 1000 is about 1.3 percent of
    // the 76800 pixels, so a few stray bright ones do not pass for sparks.
    int lit = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            lit += qGray(frame.pixel(x, y)) > 100 ? 1 : 0;
    EXPECT_GT(lit, 1000) << "the sparks are not drawn";
    // The frame is kept for a person to look at. The results are not checked, so a folder that
    // cannot be written does not fail the test.
    QDir().mkpath(QStringLiteral(LORVEX_ARTEFACT_DIR));
    frame.save(QStringLiteral(LORVEX_ARTEFACT_DIR "/sparks-opened.png"));
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(ProjectLifeCycleTest, SavingAsksWithItsCaptionAndAFailedWriteChangesNothing) {
    window.SlotNewProject();
    // No file is queued, so the chooser comes back empty and the save reports false. That is a
    // choice of the user, not an error.
    EXPECT_FALSE(window.SlotSaveProject()) << "the chooser was cancelled";
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].file.kind, FileChooserRequest::SaveFile);
    EXPECT_EQ(prompts.asked[0].file.caption, "Save Project");
    EXPECT_EQ(prompts.asked[0].file.filter, "Lorvex Projects (*.lvjp)");
    EXPECT_EQ(prompts.asked[0].file.defaultSuffix, "lvjp");
    prompts.Clear();
    EXPECT_FALSE(window.SlotSaveAsProject());
    EXPECT_EQ(prompts.asked.at(0).file.caption, "Save Project As");

    ChangeProject();
    prompts.files = {Path("first")};
    EXPECT_TRUE(window.SlotSaveProject());
    const QString first = Path("first.lvjp");
    EXPECT_EQ(QString::fromStdWString(document->GetProject()->Filename()), first);
    // A save marks the present state as clean. The state is asked for, not the number of steps, as
    // the steps may stay for undo.
    EXPECT_TRUE(CommandProcessor::Instance().GetUndoStack()->isClean());
    EXPECT_EQ(window.windowTitle(), "first.lvjp - Lorvex");
    EXPECT_EQ(SettingsStringList("MRU", "Project"), QStringList{first});
    EXPECT_EQ(SettingsString("RecentFolders", "Project"), folder.path());

    // A file that cannot be written: said so and why, and the project is as unsaved as it was.
    ChangeProject(800);
    prompts.Clear();
    // The chooser hands over a path whose folder does not exist, so the failure comes from the
    // write itself, after the choice was made.
    prompts.files = {Path("no-such-folder/second.lvjp")};
    EXPECT_FALSE(window.SlotSaveAsProject());
    EXPECT_EQ(messages,
              std::vector<std::string>{"Lorvex cannot write 'second.lvjp'.\n\nThe folder '" +
                                       Path("no-such-folder").toStdString() +
                                       "' does not exist (it may have been moved or removed). Save the "
                                       "project in another folder."});
    // A failed Save As must leave four things as they were: the file name, the window title, the
    // recent list and the changed state. Taking over the new name before the write succeeded would
    // break the first two.
    EXPECT_EQ(QString::fromStdWString(document->GetProject()->Filename()), first);
    EXPECT_EQ(window.windowTitle(), "first.lvjp - Lorvex");
    EXPECT_EQ(SettingsStringList("MRU", "Project"), QStringList{first});
    EXPECT_FALSE(CommandProcessor::Instance().GetUndoStack()->isClean());

    // And a save prompt whose save fails stops the new project.
    const project::ProjectPtr open = document->GetProject();
    // The project is given a name in a missing folder, so the save that follows the prompt asks
    // for no file and fails on writing. Dropping the project then would lose the changes the user
    // chose to save.
    document->GetProject()->SetFilename(Path("no-such-folder/first.lvjp").toStdWString());
    prompts.buttons = {QMessageBox::Save};
    window.SlotNewProject();
    EXPECT_EQ(document->GetProject(), open);
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(ProjectLifeCycleTest, SavingHandsOnWhatScreensNotMadeInThisSessionBrought) {
    // A first session writes the export and effects screens' texts, the layout among them.
    SetSerializeScreenLayout(true);
    window.SlotNewProject();
    Show(ScreenTypeExport);
    Show(ScreenTypeEffects);
    // The texts are taken from the living screens before the save, to be compared later with what
    // a session without these screens writes.
    const QString exportText = window.GetScreenManager().Screen(ScreenTypeExport)->SaveXml();
    auto* effects = static_cast<EffectsScreen*>(window.GetScreenManager().Screen(ScreenTypeEffects));
    const QString shotsText = effects->WriteOpenCompositeShots();
    const QString layoutText = effects->SaveXml();
    ASSERT_FALSE(exportText.isEmpty());
    ASSERT_FALSE(shotsText.isEmpty());
    ASSERT_FALSE(layoutText.isEmpty());
    // Going back to the project screen stores that screen in the file, so the next open does not
    // build the other two.
    Show(ScreenTypeProject);
    prompts.files = {Path("texts.lvjp")};
    ASSERT_TRUE(window.SlotSaveAsProject());

    // Opened on the project screen and saved again at once: nothing of it is lost.
    window.SlotLoadProject(Path("texts.lvjp"));
    ASSERT_EQ(Current()->GetScreenType(), ScreenTypeProject);
    // These two checks carry the test: with neither screen made, the texts in the second save can
    // only be the ones read from the file.
    ASSERT_FALSE(window.GetScreenManager().HasScreen(ScreenTypeExport));
    ASSERT_FALSE(window.GetScreenManager().HasScreen(ScreenTypeEffects));
    ASSERT_TRUE(window.SlotSaveProject());
    Saved saved;
    ASSERT_NO_FATAL_FAILURE(ReadBack(Path("texts.lvjp"), saved));
    EXPECT_EQ(saved.screen, "1");
    // Both sides are parsed and printed with the same indent, so differences in layout that mean
    // nothing to XML do not count.
    const auto parsed = [](const QString& text) {
        QDomDocument document;
        document.setContent(text);
        return document.toString(1);
    };
    EXPECT_EQ(parsed(saved.exportScreen), parsed(exportText));
    EXPECT_EQ(parsed(saved.shots), parsed(shotsText));
    EXPECT_EQ(parsed(saved.layout), parsed(layoutText));
}

TEST_F(ProjectLifeCycleTest, ClosingStoresTheWindowAndTheLayoutUnlessAnExportRunsOrTheUserStops) {
    ASSERT_TRUE(kittest::ShowExposed(window));
    WriteProject(Path("shot.lvjp"), "2", {QSize(320, 240)});
    window.SlotLoadProject(Path("shot.lvjp"));
    ASSERT_EQ(Current()->GetScreenType(), ScreenTypeEffects);
    const project::ProjectPtr open = document->GetProject();
    const project::AssetPtrList shots = open->Assets().GetByType(project::AssetType::CompositionAsset);
    ASSERT_EQ(shots.size(), 1u);
    const project::AssetPtr shot = shots[0];
    auto* effects = static_cast<EffectsScreen*>(window.GetScreenManager().Screen(ScreenTypeEffects));
    // The media bin, which knows the composite shots, fills itself only once its panel does.
    effects->GetPanelManager()
        ->Model(EffectsPanelManager::ModelMedia)
        .value<media::MediaModelPtr>()
        ->Populate();
    effects->SlotOpenCompositionPanel(shot->ID());
    ASSERT_TRUE(effects->SaveXml().contains("Type=\"64\""));

    // Only the flag is set and no export runs, as the close looks at the flag.
    document->SetExporting(true);
    // The project is changed first, so a close that got past the export check would have had a
    // question to ask. Without the change an empty list of questions would prove nothing.
    ChangeProject();
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(prompts.asked.empty()) << "an export refuses without asking";
    document->SetExporting(false);
    prompts.buttons = {QMessageBox::Cancel};
    EXPECT_FALSE(window.close());
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_TRUE(window.isVisible());
    // Nothing may be stored by a close that did not happen, so the geometry appears only after the
    // Discard below.
    EXPECT_FALSE(SettingsContains("MainWindow", "Geometry"));

    prompts.buttons = {QMessageBox::Discard};
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(CommandProcessor::Instance().GetUndoStack()->count() == 0);
    // A spare widget tests the stored bytes: restoreGeometry gives true only for data it
    // recognises.
    QWidget restored;
    EXPECT_TRUE(restored.restoreGeometry(SettingsByteArray("MainWindow", "Geometry")));
    QDomDocument stored;
    ASSERT_TRUE(stored.setContent(SettingsString("MainWindow", "EditEffectsLayout")));
    const QDomNodeList panels = stored.elementsByTagName("Panel");
    ASSERT_GT(panels.size(), 0);
    // The open composite shot's panel is left out of the stored layout, so the panel of type 16
    // has to be both active and current, and no other panel active. Otherwise the next start would
    // come up without its active panel.
    bool sequenceActive = false;
    for (int i = 0; i < panels.size(); ++i) {
        const QDomElement panel = panels.at(i).toElement();
        EXPECT_NE(panel.attribute("Type"), "64") << "no composite-shot timeline is stored";
        if (panel.attribute("Type") == "16")
            sequenceActive = panel.attribute("IsActive") == "1" && panel.attribute("IsCurrentPanel") == "1";
        else
            EXPECT_NE(panel.attribute("IsActive"), "1");
    }
    EXPECT_TRUE(sequenceActive);
}

TEST_F(ProjectLifeCycleTest, AProjectSwitchMakesTheProjectsScreensModelHistoryAndShortcutsAfresh) {
    window.SlotNewProject();
    Show(ScreenTypeEffects);
    Show(ScreenTypeExport);
    // Identifiers are kept rather than pointers, because a new screen could be allocated at the
    // address of a deleted one and look like the same.
    std::map<int, kcore::KtID> ids;
    for (const int type : {ScreenTypeProject, ScreenTypeEffects, ScreenTypeExport})
        ids[type] = window.GetScreenManager().Screen(type)->ScreenId();
    const WindowSystemModelPtr model = window.Model();
    const std::shared_ptr<oxel::glaro::Glaro> engine = document->GetGlaro();
    ASSERT_NE(engine, nullptr);
    QAction global, panel;
    // One action is registered under the null identifier and one under an owner of its own. The
    // switch may drop only the second, as actions without an owner belong to the program and not
    // to a project's panel.
    const kcore::KtID owner = kcore::KtID::Generate();
    document->GetShortcutsController()->RegisterAction(1, &global, kcore::KtID());
    document->GetShortcutsController()->RegisterAction(2, &panel, owner);
    ChangeProject();

    prompts.buttons = {QMessageBox::Discard};
    window.SlotNewProject();
    EXPECT_NE(window.Model(), model);
    EXPECT_EQ(CommandProcessor::Instance().GetUndoStack()->count(), 0);
    EXPECT_TRUE(document->GetShortcutsController()->IsRegistered(kcore::KtID(), 1, &global));
    EXPECT_FALSE(document->GetShortcutsController()->IsRegistered(owner, 2, &panel));
    EXPECT_EQ(document->GetGlaro(), engine) << "the engine is made once and given each new project";
    // The project screen is missing from this list because the new project opens on it, so it
    // exists again already. The other two are made only when asked for, which the next loop does.
    for (const int type : {ScreenTypeEffects, ScreenTypeExport})
        EXPECT_FALSE(window.GetScreenManager().HasScreen(type)) << type;
    for (const int type : {ScreenTypeProject, ScreenTypeEffects, ScreenTypeExport}) {
        AbstractScreen* screen = window.GetScreenManager().Screen(type);
        ASSERT_NE(screen, nullptr);
        EXPECT_NE(screen->ScreenId(), ids[type]) << type;
    }
    // The actions are locals of this test while the controller belongs to the document, so the
    // remaining one is taken out before it is destroyed.
    document->GetShortcutsController()->UnregisterActions(kcore::KtID());
}

TEST_F(ProjectLifeCycleTest, TheCommandLineOpensOnlyAnExistingLvjpFile) {
    WriteProject(Path("named.lvjp"), "1");
    // The copy exists and has the same contents, so only the capitals in its ending can be the
    // reason it is not opened.
    QFile::copy(Path("named.lvjp"), Path("upper.LVJP"));
    const std::pair<QStringList, bool> cases[] = {
        {{"LorvexApp"}, false},
        {{"LorvexApp", Path("upper.LVJP")}, false},
        {{"LorvexApp", Path("gone.lvjp")}, false},
        {{"LorvexApp", Path("named.lvjp")}, true},
    };
    for (const auto& [arguments, opened] : cases) {
        SCOPED_TRACE(Text(arguments.join(' ')));
        // Without this reset a project opened by one case would still be there in the next and
        // count as opened by it.
        document->SetProject(nullptr);
        window.OpenCommandLineProject(arguments);
        ASSERT_EQ(document->GetProject() != nullptr, opened);
        if (opened) {
            EXPECT_EQ(QString::fromStdWString(document->GetProject()->Filename()), Path("named.lvjp"));
        }
    }
    // Arguments that open nothing are passed over in silence, a missing file included.
    EXPECT_TRUE(messages.empty());
}

// Qt's warnings written while it lives, from any thread.
class QtWarnings {
public:
    // Qt takes a plain function as handler, so the lines and the previous handler are static. Only
    // one object may live at a time: a second would store Record as its own predecessor, and
    // Record would then call itself without end.
    QtWarnings() {
        s_lines.clear();
        s_previous = qInstallMessageHandler(&QtWarnings::Record);
    }
    ~QtWarnings() { qInstallMessageHandler(s_previous); }
    std::vector<std::string> Lines() const {
        // Returns a copy made under the lock, so the caller can go through it while other threads
        // go on logging.
        const std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines;
    }

private:
    static void Record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // Only warnings and critical messages are kept; debug and info texts just pass through.
        if (type == QtWarningMsg || type == QtCriticalMsg) {
            const std::lock_guard<std::mutex> lock(s_mutex);
            s_lines.push_back(text.toStdString());
        }
        // The lock was released with the block above, so the previous handler can take its time,
        // or log something itself, without blocking on the mutex.
        if (s_previous != nullptr)
            s_previous(type, context, text);
    }
    static inline std::mutex s_mutex;
    static inline std::vector<std::string> s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// The program opens the project named on its command line before its window first shows: every
// screen the file can open on is built and laid out then, a composite shot's panel among them, and
// none paints before it has a size.
TEST_F(ProjectLifeCycleTest, AProjectFromTheCommandLineOpensBeforeTheWindowShowsWithoutAQtWarning) {
    QStringList files;
    // One file for each screen, each with a composite shot; a fourth, saved with the shot's panel
    // open, joins them below.
    for (const char* screen : {"1", "2", "3"}) {
        files << Path(QStringLiteral("start%1.lvjp").arg(QLatin1String(screen)));
        WriteProject(files.back(), QLatin1String(screen), {QSize(320, 240)});
    }
    // Switched on before the save, so the fourth file carries the layout with the shot's panel in
    // it.
    SetSerializeScreenLayout(true);
    window.SlotLoadProject(files[1]);
    auto* effects = static_cast<EffectsScreen*>(window.GetScreenManager().Screen(ScreenTypeEffects));
    ASSERT_NE(effects, nullptr);
    const project::AssetPtrList shots =
        document->GetProject()->Assets().GetByType(project::AssetType::CompositionAsset);
    ASSERT_EQ(shots.size(), 1u);
    effects->SlotOpenCompositionPanel(shots[0]->ID());
    ASSERT_TRUE(effects->SaveXml().contains("Type=\"64\""));
    files << Path("shot-panel.lvjp");
    prompts.files = {files.back()};
    ASSERT_TRUE(window.SlotSaveAsProject());
    // Each start below has to begin with no project in the document, as a fresh program does.
    document->SetProject(nullptr);

    for (const QString& file : files) {
        SCOPED_TRACE(Text(QFileInfo(file).fileName()));
        // A new window for each file, since only the first project a window opens before it is
        // shown takes the path tested here. It is registered and then connected in the same order
        // as in SetUp.
        MainAppWindow started;
        app->SetMainWindow(&started);
        started.ConnectFileMenu();
        // Made after the window and before the open, so the lines cover opening, showing and the
        // first paints, but not the building of the window.
        const QtWarnings warnings;
        started.OpenCommandLineProject({QStringLiteral("LorvexApp"), file});
        ASSERT_NE(document->GetProject(), nullptr);
        ASSERT_TRUE(kittest::ShowExposed(started));
        // Delayed layouts and paints need the event loop, so their warnings come only now; without
        // the wait the list could be empty too early.
        QTest::qWait(300);
        EXPECT_EQ(warnings.Lines(), std::vector<std::string>());
        // The document and the application are turned away from this window while it still exists,
        // as it is destroyed at the end of this round.
        document->SetProject(nullptr);
        app->SetMainWindow(&window);
    }
    EXPECT_TRUE(messages.empty());
}

// OK on the finished export's dialog gives the keys to the main window, which started it: a screen
// key works at once, with no click on the window first.
TEST_F(ProjectLifeCycleTest, AfterOkOnTheFinishedExportTheScreenKeysWorkWithoutAClick) {
    WriteProject(Path("short.lvjp"), "2");
    ASSERT_TRUE(kittest::ShowExposed(window));
    window.SlotLoadProject(Path("short.lvjp"));
    Show(ScreenTypeExport);
    // As the file chooser leaves it once it is gone: no window has the keys when the export starts.
    {
        QWidget chooser;
        chooser.show();
        chooser.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    }
    // Waits until the chooser's going has reached the application. Had the main window become
    // active by itself, the test would not show that the dialog gives the keys back.
    ASSERT_TRUE(kittest::WaitFor([] { return QApplication::activeWindow() == nullptr; }, 2000));
    auto* screen = qobject_cast<ExportScreen*>(Current());
    ASSERT_NE(screen, nullptr);
    exportscreen::ComputerPane* pane = screen->ComputerPane();
    // Both entries are found by their stored value and not by position, so a change in the order
    // of the lists does not matter here.
    pane->ExportAreaList()->setCurrentIndex(pane->ExportAreaList()->FindData(1000));
    pane->ExportFormatList()->setCurrentIndex(pane->ExportFormatList()->FindData(1000));
    prompts.files = {Path("short")};
    QTest::mouseClick(pane->ExportButton(), Qt::LeftButton);
    exportscreen::Exporter* exporter = pane->CurrentExporter();
    ASSERT_NE(exporter, nullptr);
    // The dialog goes away after OK, and the guarded pointer turns null then; the wait below
    // relies on that.
    const QPointer<exportscreen::ExportProgressDialog> dialog = exporter->ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    // Runs until the export is complete, for two minutes at most. On failure the dialog's own text
    // is printed, as it may tell why.
    ASSERT_TRUE(kittest::WaitFor(
        [&] { return dialog->GetState() == exportscreen::ExportProgressDialog::ExportComplete; }, 120000))
        << dialog->MessageText().toStdString();
    // Unless the dialog really had the keys, finding the main window active later would not show
    // that they were given back.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.data())) << "the dialog took the keys while it showed";

    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    // Both have to be over, the dialog and the exporting state, before a screen key is a fair
    // test.
    ASSERT_TRUE(kittest::WaitFor([&] { return dialog.isNull() && !document->IsExporting(); }, 10000));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
    // The test stands on the export screen, so Ctrl+3 comes first and has to cause a real change
    // to the effects screen. Ctrl+4 then leads back.
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetScreenType(), ScreenTypeEffects);
    QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(Current()->GetScreenType(), ScreenTypeExport);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(ProjectLifeCycleTest, AfterOpeningAProjectTheScreenKeysWorkWithoutAClick) {
    WriteProject(Path("short.lvjp"), "2");
    ASSERT_TRUE(kittest::ShowExposed(window));
    window.activateWindow();
    // The window has the keys before the open, so losing them could only be the open's doing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The open shows its progress window, which takes the keys while it reads.
    window.SlotLoadProject(Path("short.lvjp"));
    ASSERT_NE(document->GetProject(), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
    // The file opens on the effects screen, so the keys are tried the other way round here: Ctrl+4
    // first, since Ctrl+3 would change nothing.
    QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetScreenType(), ScreenTypeExport);
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(Current()->GetScreenType(), ScreenTypeEffects);
}

TEST_F(ProjectLifeCycleTest, AFileWithoutAnEditorSequenceOpensWithAnEmptyOneThatEveryScreenShows) {
    // No sequence is set on this project, so the file is written without one and the reader has to
    // supply it and say so.
    const project::ProjectPtr made = project::Project::Create(document->GetPluginManager());
    ASSERT_EQ(WriteProjectFile(Path("bare.lvjp"), made, QString(), QString(), QString(), "1"), ProjectFileOk);
    ASSERT_TRUE(kittest::ShowExposed(window));
    window.SlotLoadProject(Path("bare.lvjp"));
    const project::ProjectPtr opened = document->GetProject();
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened->Sequence(), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("no editor sequence"), std::string::npos) << messages[0];
    // Every screen is built on the supplied sequence, which shows that none of them needs a clip.
    // The project screen comes last, which the check after the loop expects.
    for (const int screen : {ScreenTypeEffects, ScreenTypeExport, ScreenTypeProject})
        Show(screen);
    EXPECT_EQ(Current()->GetScreenType(), ScreenTypeProject);
}

TEST_F(ProjectLifeCycleTest, OneVideoMemoryWarningAtMostForTheShotsThatDoNotFit) {
    // The first shot fits and the other two do not. The single message names 20000 x 100, the
    // first that fails, and the shot of 30000 x 100 gets no message of its own.
    WriteProject(Path("shots.lvjp"), "1", {QSize(640, 480), QSize(20000, 100), QSize(30000, 100)});
    window.SlotLoadProject(Path("shots.lvjp"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("resolution of 20000 x 100 with 8-bit color"), std::string::npos)
        << messages[0];
}

} // namespace

namespace {

// The whole road through the program's own controls: the file menu's New, the project screen's
// fields and button, Save As, closing, and the file menu's Open in a new window.
TEST_F(ProjectLifeCycleTest, ANewProjectIsSetUpSavedClosedAndOpenedAgain) {
    FileMenuWidget* menu = app->GetFileMenuWidget();
    ASSERT_NE(menu, nullptr);
    // Refreshes the recent projects and shows the menu before clicking, as the program does when
    // the menu opens. Items go by position: 0 is New, 1 is Open and 3 is Save As, so a new menu
    // entry shifts these numbers.
    const auto choose = [](FileMenuWidget* from, int item) {
        from->UpdateRecentProjects();
        from->show();
        QTest::mouseClick(from->Items().at(item), Qt::LeftButton);
    };
    ASSERT_TRUE(kittest::ShowExposed(window));
    EXPECT_FALSE(window.Ribbon()->IsScreenEnabled(ScreenTypeProject)) << "no project yet";
    choose(menu, 0);
    auto* screen = qobject_cast<ProjectScreen*>(Current());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(window.Ribbon()->IsScreenEnabled(ScreenTypeProject));
    // Gives the screen time to paint before its picture is taken. The pictures are for looking at;
    // they go to the working folder and nothing checks them.
    QTest::qWait(50);
    window.grab().save("life-cycle-project-screen.png");

    // Types as a user would: the old text is selected and deleted, the new one entered, and Return
    // ends the edit so that the field hands its value on.
    const auto type = [](QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    type(screen->EditorPane()->WidthEdit(), "1920");
    type(screen->EditorPane()->HeightEdit(), "1080");
    type(screen->EditorPane()->FrameRateBox()->lineEdit(), "29.97");
    QTest::mouseClick(screen->ApplyButton(), Qt::LeftButton);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetScreenType(), ScreenTypeEffects);
    EXPECT_EQ(window.Ribbon()->Tab(ScreenTypeEffects)->isChecked(), true);
    QTest::qWait(50);
    window.grab().save("life-cycle-effects-screen.png");

    prompts.files = {Path("film")};
    choose(menu, 3);
    ASSERT_TRUE(QFileInfo::exists(Path("film.lvjp")));
    EXPECT_EQ(window.windowTitle(), "film.lvjp - Lorvex");
    EXPECT_TRUE(window.close());
    // The one question is the Save As chooser, so neither applying the settings nor closing asked
    // anything more.
    EXPECT_TRUE(prompts.asked.size() == 1u) << "a saved project closes without a question";

    // The program's next run: a window of its own, which alone hears the file menu.
    QObject::disconnect(menu, nullptr, &window, nullptr);
    // Registered and connected before it is shown, as in SetUp. The first window was cut off from
    // the menu above, or a single click would reach both.
    MainAppWindow again;
    app->SetMainWindow(&again);
    again.ConnectFileMenu();
    ASSERT_TRUE(kittest::ShowExposed(again));
    prompts.files = {Path("film.lvjp")};
    choose(menu, 1);
    const project::ProjectPtr opened = document->GetProject();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Sequence()->Settings().Width(), 1920);
    EXPECT_EQ(opened->Sequence()->Settings().Height(), 1080);
    // Compared exactly, so the rate has to come through the text of the file without losing
    // digits.
    EXPECT_EQ(opened->Sequence()->Settings().FrameRate(), 29.97);
    // Five minutes at the rate typed in: 300 x 29.97 = 8991, so the length followed the change of
    // frame rate.
    EXPECT_EQ(opened->Sequence()->Settings().FrameCount(), 8991);
    auto* shown = qobject_cast<AbstractScreen*>(again.Screens()->currentWidget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetScreenType(), ScreenTypeEffects);
    QTest::qWait(50);
    again.grab().save("life-cycle-reopened.png");
    // Back on the project screen the project has been started: its button applies.
    again.Model()->SetCurrentScreen(ScreenTypeProject);
    again.Model()->NotifyWindow(FieldShowCurrentScreen);
    auto* reopened = qobject_cast<ProjectScreen*>(again.Screens()->currentWidget());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->ApplyButton()->text(), "Apply");
    EXPECT_EQ(reopened->EditorPane()->WidthEdit()->text(), "1920");
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Small projects opened into the viewer and closed with New, one after another, as in a long
// session: what each one's screens, engines and render lanes freed is given back after its New,
// so the session does not grow by what the projects held. Kept by the allocator, the memory the
// lanes' threads freed stayed resident in their heap arenas, tens of megabytes a project.
TEST_F(ProjectLifeCycleTest, ProjectsShownInTheViewerAndClosedOneAfterAnotherKeepNothingOfWhatTheyFreed) {
    const QString paths[2] = {Path("one.lvjp"), Path("three.lvjp")};
    WriteReelProjects({{paths[0], 1}, {paths[1], 3}});
    // The second number in statm is the count of resident pages. With pages of 4096 bytes, 51200
    // of them come to 200 MB.
    const auto residentMegabytes = [] {
        std::ifstream statm("/proc/self/statm");
        long pages = 0;
        long resident = 0;
        statm >> pages >> resident;
        return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    };
    ASSERT_TRUE(kittest::ShowExposed(window));
    // Even rounds open the project of one clip and odd rounds the one of three, so memory of
    // different sizes is freed from one close to the next.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        window.SlotLoadProject(paths[i % 2]);
        // Waiting for a drawn picture makes sure that the lane and its engine have done work;
        // closing sooner would free little and measure nothing.
        ASSERT_TRUE(kittest::WaitFor([&] { return PictureOnTheLane(); }, 8000))
            << "the viewer's lane shows the project";
        window.SlotNewProject();
        // The closed project's screens go with the deferred deletions.
        QTest::qWait(100);
        // Read before the trim, so it still includes what the allocator holds on to. The trim also
        // gives every round a fresh start, and memory kept in one round is not counted again in
        // the next.
        const double resident = residentMegabytes();
        // What the allocator still holds free and resident, given back here, is what the program
        // kept of the closed project.
        malloc_trim(0);
        // What the trim could give back is what the program had left lying: 300 MB before and 290
        // MB after make 10 MB, which is under the limit.
        const double kept = resident - residentMegabytes();
        EXPECT_LT(kept, 16.0) << "MB of the closed project kept resident, of " << resident << " MB";
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// The same project opened into the viewer and closed with New again and again: what the allocator
// counts in use after each close stays where it was after the first ones. The viewer's panes left
// their programs in the GL share group, a table's worth with each close.
TEST_F(ProjectLifeCycleTest, TheSameProjectOpenedAndClosedAgainAndAgainLeavesNothingInUse) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap is not the one the C library counts";
#endif
    const QString path = Path("again.lvjp");
    WriteReelProjects({{path, 3}});
    ASSERT_TRUE(kittest::ShowExposed(window));
    const auto inUseKilobytes = [] {
        // Blocks in the heap arenas and blocks mapped one by one are counted separately by the C
        // library, so both are added; large buffers would be missing otherwise.
        const struct mallinfo2 counts = mallinfo2();
        return double(counts.uordblks + counts.hblkhd) / 1024.0;
    };
    std::vector<double> inUse;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        window.SlotLoadProject(path);
        ASSERT_TRUE(kittest::WaitFor([&] { return PictureOnTheLane(); }, 8000))
            << "the viewer shows the project";
        window.SlotNewProject();
        QTest::qWait(100);
        // Taken after the wait, so the closed project's deferred deletions are done and do not
        // count as still in use.
        inUse.push_back(inUseKilobytes());
    }
    // The first closes fill what the program keeps for good (the decoders' tables, the driver's
    // compilations of the engine's programs). From the fourth on, about 100 KB a close is still
    // kept; the panes' programs left behind came to some 430 KB a close. The middle step is read,
    // not the sum: on a busy machine one close now and then fills some 2.5 MB once for good (a
    // thread started late gets a heap of its own), which a leak does at every close.
    std::string counts;
    for (const double kilobytes : inUse)
        counts += std::to_string(int(kilobytes)) + " ";
    std::vector<double> steps;
    // Twelve closes give eight steps here, the first being the rise from the fourth close to the
    // fifth.
    for (std::size_t i = 4; i < inUse.size(); ++i)
        steps.push_back(inUse[i] - inUse[i - 1]);
    // Puts the fifth smallest of the eight steps in the middle place, without sorting the rest.
    // Seven steps of 100 KB and one of 2500 give 100 this way and pass, while their average of 400
    // would not.
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    EXPECT_LT(steps[steps.size() / 2], 256.0) << "KB in use after each close: " << counts;
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(ProjectLifeCycleTest, AShotsTabOpenWhenSavedOpensAgainAndIsSavedAgain) {
    ASSERT_TRUE(kittest::ShowExposed(window));
    // With the project's own layout the tab comes back from the layout, without it from the list
    // of open shots.
    for (const bool ownLayout : {false, true}) {
        SCOPED_TRACE(ownLayout ? "the project's own layout" : "the stored layout");
        SetSerializeScreenLayout(ownLayout);
        WriteProject(Path("shot.lvjp"), "2", {QSize(320, 240)});
        window.SlotLoadProject(Path("shot.lvjp"));
        const project::AssetPtrList shots =
            document->GetProject()->Assets().GetByType(project::AssetType::CompositionAsset);
        ASSERT_EQ(shots.size(), 1u);
        const kcore::KtID shot = shots[0]->ID();
        auto* effects = static_cast<EffectsScreen*>(window.GetScreenManager().Screen(ScreenTypeEffects));
        effects->SlotOpenCompositionPanel(shot);
        ASSERT_FALSE(effects->GetPanelManager()->CompositionPanelId(shot).IsNull());
        prompts.files = {Path("saved")};
        ASSERT_TRUE(window.SlotSaveAsProject());
        // And a shot the project does not hold, as a damaged file names it, in the list and in the
        // layout.
        QFile file(Path("saved.lvjp"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QDomDocument xml;
        ASSERT_TRUE(xml.setContent(file.readAll()));
        file.close();
        // A freshly made identifier, so no item in the project can have it.
        const QString gone = QString::fromStdString(kcore::KtID::Generate().ToStdString());
        QDomElement entry = xml.createElement("CompositeShot");
        entry.setAttribute("Name", "Gone");
        entry.setAttribute("CompositionId", gone);
        xml.documentElement().firstChildElement("OpenCompositeShots").appendChild(entry);
        // The node list follows the document, so the clone appended below would turn up in it as
        // another panel of type 64. The break after the first hit keeps the loop from cloning its
        // own clones.
        const QDomNodeList panels = xml.elementsByTagName("Panel");
        for (int i = 0; i < panels.size(); ++i)
            if (panels.at(i).toElement().attribute("Type") == "64") {
                // The clone differs from the real panel in two ways: it names the unknown shot,
                // and it is not current, so its container does not end up with two current panels.
                QDomElement damaged = panels.at(i).cloneNode().toElement();
                damaged.setAttribute("CompositionId", gone);
                damaged.setAttribute("IsCurrentPanel", "0");
                panels.at(i).parentNode().appendChild(damaged);
                break;
            }
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml.toByteArray(1));
        file.close();

        window.SlotLoadProject(Path("saved.lvjp"));
        ASSERT_EQ(Current()->GetScreenType(), ScreenTypeEffects);
        // Fetched again, because the load replaced the screens and the earlier pointer belongs to
        // a screen that is gone.
        effects = static_cast<EffectsScreen*>(Current());
        const kcore::KtID tab = effects->GetPanelManager()->CompositionPanelId(shot);
        ASSERT_FALSE(tab.IsNull()) << "the shot's tab is open again";
        EXPECT_EQ(effects->GetPanelManager()->CompositionPanelIds(), QList<kcore::KtID>{shot})
            << "the shot the project does not hold has no tab";
        EXPECT_NE(effects->GetContainerManager()->FindContainerOfPanel(tab), nullptr) << "and on the screen";

        prompts.files = {Path("again")};
        ASSERT_TRUE(window.SlotSaveAsProject());
        Saved saved;
        ASSERT_NO_FATAL_FAILURE(ReadBack(Path("again.lvjp"), saved));
        const QList<kcore::KtID> listed =
            EffectsLayoutMarshall::ReadOpenCompositeShots(saved.shots).compositions;
        EXPECT_EQ(listed, QList<kcore::KtID>{shot}) << "the second save lists the open shot";
        // The tab's identifier is in the saved layout exactly when the project keeps its own
        // layout; in the other round only the list of open shots can bring the tab back.
        EXPECT_EQ(saved.layout.contains(QString::fromStdString(shot.ToStdString())), ownLayout)
            << "the project's own layout holds the tab";
    }
    EXPECT_TRUE(messages.empty());
}

// A project switch while an export runs would take the export screen and the viewers down under
// it, and a viewer going makes the render context current, which the export holds on its thread:
// the program aborted. New and Open wait for the export's end, as closing does, and Export does
// nothing while a project file is being read, whose end switches the project.
TEST_F(ProjectLifeCycleTest, NoProjectSwitchDuringAnExportNorAnExportDuringAnOpen) {
    const QString first = Path("first.lvjp"), second = Path("second.lvjp");
    // Saved on the effects screen, so that its viewers are there when the export screen is shown.
    WriteProject(first, "2");
    WriteProject(second, "2");
    window.SlotLoadProject(first);
    const project::ProjectPtr shown = document->GetProject();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(QString::fromStdWString(shown->Filename()), first);
    ASSERT_EQ(Current()->GetScreenType(), ScreenTypeEffects);
    Show(ScreenTypeExport);
    auto* screen = qobject_cast<ExportScreen*>(Current());
    ASSERT_NE(screen, nullptr);
    exportscreen::ComputerPane* pane = screen->ComputerPane();
    ASSERT_NE(pane, nullptr);
    // The whole timeline as an MP4: the sequence holds no clip, so its content is empty.
    pane->ExportAreaList()->setCurrentIndex(pane->ExportAreaList()->FindData(1000));
    pane->ExportFormatList()->setCurrentIndex(pane->ExportFormatList()->FindData(1000));
    ASSERT_TRUE(pane->ExportButton()->isEnabled());

    // Export pressed, with the keyboard as the read holds the mouse back, while the second file is read.
    prompts.files = {Path("during-open")};
    bool pressed = false;
    // The timer fires from the event loop, which turns while the load reads the file, so the key
    // press lands in the middle of it. Tied to the button, the timer is dropped should the button
    // be deleted first.
    QTimer::singleShot(0, pane->ExportButton(), [&] {
        pressed = document->IsLoadingProject();
        pane->ExportButton()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(pane->ExportButton(), Qt::Key_Space);
    });
    window.SlotLoadProject(second);
    // Proves the timing: had the timer fired after the load or not at all, pressed would be false
    // and the checks below would mean nothing.
    ASSERT_TRUE(pressed) << "Export was pressed while the file was read";
    EXPECT_FALSE(document->IsExporting());
    EXPECT_EQ(QString::fromStdWString(document->GetProject()->Filename()), second) << "the file opened";
    EXPECT_FALSE(QFileInfo::exists(Path("during-open.mp4")));

    // Open and New pressed while an export runs.
    Show(ScreenTypeExport);
    // The load made a new export screen, so the screen and its pane are fetched again and the
    // lists set once more.
    screen = qobject_cast<ExportScreen*>(Current());
    ASSERT_NE(screen, nullptr);
    pane = screen->ComputerPane();
    pane->ExportAreaList()->setCurrentIndex(pane->ExportAreaList()->FindData(1000));
    pane->ExportFormatList()->setCurrentIndex(pane->ExportFormatList()->FindData(1000));
    prompts.files = {Path("exported")};
    QTest::mouseClick(pane->ExportButton(), Qt::LeftButton);
    exportscreen::Exporter* exporter = pane->CurrentExporter();
    ASSERT_NE(exporter, nullptr);
    ASSERT_TRUE(document->IsExporting());
    const project::ProjectPtr exported = document->GetProject();
    window.SlotLoadProject(first);
    window.SlotNewProject();
    // Both slots have to return without touching the project or the screen; the same project and
    // the same screen object show that nothing was rebuilt under the export.
    EXPECT_EQ(document->GetProject(), exported) << "the project stays while the export runs";
    EXPECT_EQ(Current(), screen);
    exportscreen::ExportProgressDialog* dialog = exporter->ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    // An export that fails ends the wait as well, so the test reports its message at once instead
    // of after two minutes.
    ASSERT_TRUE(kittest::WaitFor(
        [&] {
            const int state = dialog->GetState();
            return state == exportscreen::ExportProgressDialog::ExportComplete ||
                   state == exportscreen::ExportProgressDialog::ExportError;
        },
        120000));
    EXPECT_EQ(dialog->GetState(), exportscreen::ExportProgressDialog::ExportComplete)
        << dialog->MessageText().toStdString();
    EXPECT_GT(QFileInfo(Path("exported.mp4")).size(), 0);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    // The exporting state ends some time after the click on OK, and an open before that would be
    // refused again.
    ASSERT_TRUE(kittest::WaitFor([&] { return !document->IsExporting(); }, 10000));

    // Once it is over the same open goes ahead.
    window.SlotLoadProject(first);
    EXPECT_EQ(QString::fromStdWString(document->GetProject()->Filename()), first);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

} // namespace
