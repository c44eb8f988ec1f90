// The file export pane in a real window over a real project: the timeline list and the adoption of
// the timeline an export link asked for, the length of each range, the Export button's rules, the
// image-sequence layout, the export flow through the file chooser down to a movie decoded back, the
// pane's XML, and leaving the screen.

#include "ExportTestSupport.h"
#include "MediaProbe.h"
#include "PaneTestFixture.h"
#include "RenderEngine.h"
#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"

#include <exportscreen/AVIVideoProperty.h>
#include <exportscreen/AbstractAudioProperty.h>
#include <exportscreen/AbstractVideoProperty.h>
#include <exportscreen/ComputerPane.h>
#include <exportscreen/ExportJobs.h>
#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/ExportScreenOperations.h>
#include <exportscreen/Exporter.h>
#include <exportscreen/ImageSequenceVideoProperty.h>
#include <exportscreen/MP4VideoProperty.h>
#include <model/MetadataKeys.h>

#include <common/formats/ScreenXmlException.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/PropertyContainerWidget.h>
#include <model/UserPrompts.h>
#include <settings/ApplicationSettings.h>

#include <media/KtAbstractAudioStream.h>
#include <media/KtAbstractMediaFile.h>
#include <media/KtAbstractVideoStream.h>
#include <media/KtMedia.h>
#include <project/ProjectMetadata.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

namespace {

using namespace exporttest;
using oxel::ui::exportscreen::ComputerPane;

// Metadata key of the flag that marks the request of an export link as still open. Tests that set
// it to false open the pane without a request; those that leave it alone have their request
// honoured.
constexpr std::uint32_t kRequested = 5204;

// Fixture for the tests of the pane. The project and the shot come from the base class. A test
// that wants the shot chosen writes its request into the project's metadata first and calls Open
// afterwards, then reads the outcome from the pane.
class ComputerPaneTest : public PaneTest<ComputerPane> {
public:
    ComputerPaneTest() : PaneTest(QStringLiteral("ComputerPane")) {}

    // The pane in a window of its own, attached to the screen model as the export screen does it,
    // with the defaults the screen applies.
    ComputerPane& Open(int area = 1002, int format = 1000) {
        auto* window = new QWidget;
        window->resize(700, 700);
        // As a child of the window, the pane is deleted together with it.
        pane = new ComputerPane(window);
        pane->resize(700, 700);
        pane->SetModel(model, {oxel::ui::common::DataTypeSequence});
        pane->ApplyOptions(area, format);
        window->show();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *pane;
    }
    // Finds the row by its stored data, so the tests do not depend on the order of a list. A
    // missing entry fails the test, but the assertion leaves only this helper: the caller goes on
    // with the old selection.
    void Choose(oxel::ui::common::ComboBox* list, const QVariant& data) {
        const int index = list->FindData(data);
        ASSERT_GE(index, 0);
        list->setCurrentIndex(index);
    }
    oxel::project::ProjectMetadata& Metadata() { return project->Metadata(); }
};

TEST_F(ComputerPaneTest, RefreshListsTheTimelinesAndAdoptsTheOneAskedFor) {
    struct Case {
        const char* name;
        std::function<void(ComputerPaneTest&)> arrange;
        int type;
        bool shotChosen;
    };
    // The four cases separate the parts of a request: the kind of timeline, the ID of the shot and
    // the flag that says the request is open. The shot is expected only when all three agree with
    // the project.
    const std::vector<Case> cases = {
        {"nothing stored: the sequence, and the request is stored as done", [](ComputerPaneTest&) {}, 1200,
         false},
        {"a request for the composite shot",
         [](ComputerPaneTest& t) {
             // The request consists of two entries, both stored under the project's ID: the kind
             // says that a composition is wanted, and key 4702 says which one.
             t.Metadata().SetIntegerValue(t.project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                                          oxel::ui::common::DataTypeCompositionAsset);
             t.Metadata().SetKtIDValue(t.project->ID(), 4702, t.shot->ID());
         },
         1404, true},
        {"the composite shot asked for is gone",
         [](ComputerPaneTest& t) {
             t.Metadata().SetIntegerValue(t.project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                                          oxel::ui::common::DataTypeCompositionAsset);
             // A newly generated ID belongs to nothing in the project, so the pane has to fall
             // back to the sequence.
             t.Metadata().SetKtIDValue(t.project->ID(), 4702, kcore::KtID::Generate());
         },
         1200, false},
        {"no request: the shot stays unchosen",
         [](ComputerPaneTest& t) {
             // Kind and ID are the same as in the second case and only the flag differs, which
             // shows that the flag decides whether they are looked at.
             t.Metadata().SetBooleanValue(t.project->ID(), kRequested, false);
             t.Metadata().SetIntegerValue(t.project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                                          oxel::ui::common::DataTypeCompositionAsset);
             t.Metadata().SetKtIDValue(t.project->ID(), 4702, t.shot->ID());
         },
         1200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once for the test, so every case tears that down and
        // starts on a new project. Otherwise the metadata of one case, and the flag the pane has
        // lowered, would carry over into the next.
        TearDown();
        SetUp();
        c.arrange(*this);
        ComputerPane& p = Open();
        ASSERT_EQ(p.TimelineList()->count(), 2);
        EXPECT_EQ(p.TimelineList()->itemText(0), "Editor");
        // The role after Qt::UserRole holds the type of the timeline; the ID is found separately
        // through FindData.
        EXPECT_EQ(p.TimelineList()->itemData(1, Qt::UserRole + 1).toInt(), 1404);
        EXPECT_EQ(p.TimelineList()->itemText(1), "Shot");
        EXPECT_EQ(p.TimelineType(), c.type);
        EXPECT_EQ(p.TimelineList()->currentIndex(), c.shotChosen ? 1 : 0);
        EXPECT_EQ(p.TimelineId(), c.shotChosen ? shot->ID() : project->Sequence()->ID());
        // The request counts as done in every case, even when the shot was gone, so that opening
        // the pane again does not act on it a second time.
        EXPECT_FALSE(Metadata().BooleanValue(project->ID(), kRequested));
    }
}

TEST_F(ComputerPaneTest, TheLengthFollowsTheRangeAndAnEmptyRangeIsNotExported) {
    // Area 1002 is the content area. Nothing has been placed on the timeline yet, so its length is
    // zero although the sequence itself is ten frames long.
    ComputerPane& p = Open(1002);
    EXPECT_EQ(p.LengthLabel()->text(), "00:00:00:00");
    // The button can still be clicked with an empty range: the check happens on the click, which
    // must end in the warning and not in a file chooser.
    QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.Lines(),
              std::vector<std::string>{"warning|" + oxel::ui::common::PromptTitle().toStdString() +
                                       "|The timeline you have chosen is empty."});
    EXPECT_EQ(p.CurrentExporter(), nullptr);

    prompts.Clear();
    // The same sequence measured over its full range: the last field of the time code counts
    // frames, here ten.
    Choose(p.ExportAreaList(), 1000);
    EXPECT_EQ(p.LengthLabel()->text(), "00:00:00:10");
    project->Sequence()->SetInPoint(3);
    project->Sequence()->SetOutPoint(7);
    // The points are set before this area is chosen, so the length is worked out from them: 7 - 3
    // = 4 frames. The frame at the out point is not counted; with it the label would say five.
    Choose(p.ExportAreaList(), 1001);
    EXPECT_EQ(p.LengthLabel()->text(), "00:00:00:04");
    Choose(p.TimelineList(), QVariant::fromValue(shot->ID()));
    // The length follows the timeline as well as the range. The shot has five frames where the
    // sequence had ten, and its full range gives five.
    Choose(p.ExportAreaList(), 1000);
    EXPECT_EQ(p.LengthLabel()->text(), "00:00:00:05");

    // A cancelled chooser stores and makes nothing.
    QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
    ASSERT_EQ(prompts.Lines().size(), 1u);
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix. The rest of the line is left open.
    EXPECT_EQ(prompts.Lines().front().rfind("save|Export|", 0), 0u) << prompts.Lines().front();
    EXPECT_EQ(prompts.asked.front().file.defaultSuffix, "mp4");
    // The folder is remembered only once a name has been picked, so a cancelled chooser must leave
    // the setting empty.
    EXPECT_TRUE(oxel::ui::SettingsString("RecentFolders", "Export").isEmpty());
    EXPECT_EQ(p.CurrentExporter(), nullptr);
}

// The chooser starts on the name of what is exported, in the folder of the last export.
TEST_F(ComputerPaneTest, TheChooserOffersTheNameOfWhatIsExported) {
    struct Case {
        const char* name;
        std::function<void(ComputerPaneTest&)> arrange;
        bool shotChosen;
        int format;
        QString offered;
    };
    // The offered name comes from the timeline that is exported, and the suffix from the format:
    // 1000 gives mp4 and 1001 gives avi. A slash cannot be part of a file name, so "Take 1/2"
    // turns into "Take 1_2".
    const std::vector<Case> cases = {
        {"the composite shot's name", [](ComputerPaneTest&) {}, true, 1000, "Shot.mp4"},
        {"a separator in it goes", [](ComputerPaneTest& t) { t.shot->SetName(L"Take 1/2"); }, true, 1001,
         "Take 1_2.avi"},
        {"the sequence of a saved project: the project file's name",
         [](ComputerPaneTest& t) {
             // Both names are set to show which one wins. The file name loses its folder and its
             // suffix, so "/somewhere/My Film.lvjp" is offered as "My Film.mp4" and not as
             // "Named.mp4".
             t.project->SetName(L"Named");
             t.project->SetFilename(L"/somewhere/My Film.lvjp");
         },
         false, 1000, "My Film.mp4"},
        {"an unsaved project: its name", [](ComputerPaneTest& t) { t.project->SetName(L"Named"); }, false,
         1000, "Named.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.arrange(*this);
        // The request has to be in the metadata before the pane opens, since the pane looks for it
        // then. The cases without it export the sequence.
        if (c.shotChosen) {
            Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                                       oxel::ui::common::DataTypeCompositionAsset);
            Metadata().SetKtIDValue(project->ID(), 4702, shot->ID());
        }
        ComputerPane& p = Open(1000, c.format);
        ASSERT_EQ(p.TimelineType(), c.shotChosen ? 1404 : 1200);
        // Counted from the state before the click, so that prompts recorded by earlier cases do
        // not matter.
        const std::size_t asked = prompts.asked.size();
        QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
        ASSERT_EQ(prompts.asked.size(), asked + 1);
        // The field holds the whole suggested path, name included, which is why it is taken apart
        // into name and folder below.
        const QString offered = prompts.asked.back().file.folder;
        EXPECT_EQ(QFileInfo(offered).fileName(), c.offered) << offered.toStdString();
        // No folder has been remembered, because every case cancels its chooser, so the desktop or
        // home folder is the starting point throughout.
        EXPECT_EQ(QFileInfo(offered).absolutePath(),
                  QDir(oxel::ui::common::DesktopOrHomeFolder()).absolutePath());
        EXPECT_EQ(p.CurrentExporter(), nullptr) << "the chooser was cancelled";
    }
}

TEST_F(ComputerPaneTest, TheExportButtonNeedsSomethingValidToExport) {
    struct Case {
        int format;
        bool video;
        bool audio;
        bool videoInvalid;
        bool audioInvalid;
        bool enabled;
    };
    // At least one stream must be chosen, and no chosen stream may have an invalid form. An
    // invalid form counts only while its box is checked: with format 1000, video on, audio off and
    // an invalid audio form, the button is enabled. Format 1003, the image sequence, has no sound,
    // so audio alone is not enough there and an invalid audio form does no harm.
    const Case cases[] = {
        {1000, true, true, false, false, true},   {1000, true, true, false, true, false},
        {1000, true, false, false, true, true},   {1000, false, true, true, false, true},
        {1000, false, true, false, true, false},  {1001, false, false, false, false, false},
        {1003, true, false, false, true, true},   {1003, true, true, true, false, false},
        {1003, false, true, false, false, false},
    };
    ComputerPane& p = Open(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " video " << c.video << " audio " << c.audio
                                        << " invalid " << c.videoInvalid << c.audioInvalid);
        // The format comes first because it changes which forms are shown. The reports below have
        // to come from the forms of this case and not from those of the one before.
        Choose(p.ExportFormatList(), c.format);
        p.VideoCheckBox()->setChecked(c.video);
        p.AudioCheckBox()->setChecked(c.audio);
        auto* video =
            dynamic_cast<oxel::ui::exportscreen::AbstractVideoProperty*>(p.VideoStack()->currentWidget());
        ASSERT_NE(video, nullptr);
        // Sends the report a form gives about its own input, so the pane can be tested without
        // typing something invalid into each kind of form.
        video->EmitPropertyIsInvalid(c.videoInvalid);
        // An image sequence may show no audio form. The cast of a null or different widget gives
        // null, and the report is then left out.
        if (auto* audio =
                dynamic_cast<oxel::ui::exportscreen::AbstractAudioProperty*>(p.AudioStack()->currentWidget()))
            audio->EmitPropertyIsInvalid(c.audioInvalid);
        EXPECT_EQ(p.ExportButton()->isEnabled(), c.enabled);
        // The forms follow the check box alone; an invalid form stays enabled so that the user can
        // correct it.
        EXPECT_EQ(p.VideoStack()->isEnabled(), c.video);
    }
    // Nothing can be started while another export runs.
    Choose(p.ExportFormatList(), 1000);
    p.VideoCheckBox()->setChecked(true);
    p.AudioCheckBox()->setChecked(false);
    Document()->SetExporting(true);
    // Another report makes the pane decide about the button again. Video chosen alone and valid
    // would enable it, as the third row of the table shows, so only the exporting flag can be what
    // holds it back.
    dynamic_cast<oxel::ui::exportscreen::AbstractVideoProperty*>(p.VideoStack()->currentWidget())
        ->EmitPropertyIsInvalid(false);
    EXPECT_FALSE(p.ExportButton()->isEnabled());
}

TEST_F(ComputerPaneTest, ImageSequencesHideTheSoundAndTheMovieFormatsKeepTheirForms) {
    ComputerPane& p = Open(1000, 1000);
    // The pointers are kept to compare identity later: coming back to MP4 must bring back the same
    // two widgets, with whatever was entered in them, and not new ones with default values.
    QWidget* mp4Video = p.VideoStack()->currentWidget();
    QWidget* mp4Audio = p.AudioStack()->currentWidget();
    ASSERT_NE(mp4Audio, nullptr);
    Choose(p.ExportFormatList(), 1003);
    EXPECT_TRUE(p.AudioGroup()->isHidden());
    EXPECT_FALSE(p.AudioCheckBox()->isEnabled());
    // The box is disabled but keeps its check mark, so the choice about sound is still there when
    // a movie format returns.
    EXPECT_TRUE(p.AudioCheckBox()->isChecked());
    EXPECT_NE(p.VideoStack()->currentWidget(), mp4Video);
    EXPECT_TRUE(mp4Video->isHidden());
    // The stack holds just the form on show. The MP4 form has been taken out and hidden, not
    // deleted, or the comparison further down could not succeed.
    EXPECT_EQ(p.VideoStack()->count(), 1);
    Choose(p.ExportFormatList(), 1000);
    EXPECT_FALSE(p.AudioGroup()->isHidden());
    EXPECT_TRUE(p.AudioCheckBox()->isEnabled());
    EXPECT_EQ(p.VideoStack()->currentWidget(), mp4Video);
    EXPECT_EQ(p.AudioStack()->currentWidget(), mp4Audio);
}

// The whole road from the button: the chooser, the remembered folder, the real worker on the real
// context, the real encoders and writer, and the movie read back.
TEST_F(ComputerPaneTest, AnExportWritesTheMovieTheChooserNamedAndFreesTheButtonAtTheEnd) {
    apptest::UseEngine(Document(), project);
    AddSolid(project, shot, {0.0f, 0.0f, 1.0f, 1.0f});
    Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                               oxel::ui::common::DataTypeCompositionAsset);
    Metadata().SetKtIDValue(project->ID(), 4702, shot->ID());
    ComputerPane& p = Open(1000, 1000);
    ASSERT_EQ(p.TimelineType(), 1404);
    QTemporaryDir folder;
    // Picked without a suffix on purpose. The pane has to add the one of the format, and the file
    // is looked for below as "movie.mp4".
    prompts.files << folder.filePath(QStringLiteral("movie"));
    QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
    ASSERT_NE(p.CurrentExporter(), nullptr);
    // The exporter comes into being with the click, so the spy cannot be attached earlier. The
    // test relies on the end being signalled later, while ProcessUntil runs.
    QSignalSpy finished(p.CurrentExporter(), &oxel::ui::exportscreen::Exporter::SignalExportFinished);
    EXPECT_EQ(oxel::ui::SettingsString("RecentFolders", "Export"), QDir(folder.path()).absolutePath());
    EXPECT_FALSE(p.ExportButton()->isEnabled());
    // Either the signal or the state of the dialog ends this wait. The dialog is tested for null
    // each time, as the exporter need not have one at that moment.
    ASSERT_TRUE(ProcessUntil([&] {
        const auto* dialog = p.CurrentExporter()->ProgressDialog();
        return finished.count() == 1 || (dialog && dialog->GetState() == 2);
    }));
    EXPECT_TRUE(ProcessUntil([&] { return p.ExportButton()->isEnabled() || finished.count() == 1; }));
    EXPECT_EQ(finished.count(), 1);
    // The chooser was the only prompt: no failure was shown.
    EXPECT_EQ(prompts.Lines().size(), 1u);
    const QString movie = folder.filePath(QStringLiteral("movie.mp4"));
    ASSERT_TRUE(QFileInfo::exists(movie));

    // Leaving the screen lets go of the exporter once the export is over.
    if (auto* dialog = p.CurrentExporter()->ProgressDialog())
        dialog->close();
    ASSERT_TRUE(ProcessUntil([&] { return !Document()->IsExporting(); }));
    // A QPointer turns null when its object is destroyed, which makes it visible at which call the
    // pane lets go of the exporter.
    QPointer<oxel::ui::exportscreen::Exporter> exporter = p.CurrentExporter();
    // The flag is raised by hand to imitate a running export. CanLeave must then refuse and keep
    // the exporter alive; once the flag is down again, the same call agrees and releases it.
    Document()->SetExporting(true);
    EXPECT_FALSE(p.CanLeave());
    EXPECT_FALSE(exporter.isNull());
    Document()->SetExporting(false);
    EXPECT_TRUE(p.CanLeave());
    EXPECT_TRUE(exporter.isNull());
    EXPECT_TRUE(p.ExportButton()->isEnabled());

    kstw::media::KtAbstractMediaFile* file = nullptr;
    // The library hands out a raw pointer here, which is given back through KtMediaFileRelease at
    // the end and not deleted.
    ASSERT_EQ(kstw::media::KtMediaFileCreate(movie.toStdWString().c_str(), &file), 0);
    file->Open();
    const auto videoStream = std::dynamic_pointer_cast<kstw::media::KtAbstractVideoStream>(
        file->FindStream(kstw::media::StreamVideo));
    const auto audioStream = std::dynamic_pointer_cast<kstw::media::KtAbstractAudioStream>(
        file->FindStream(kstw::media::StreamAudio));
    ASSERT_TRUE(videoStream && audioStream);
    // The five frames are the full range of the shot, the same length the label shows for it.
    EXPECT_EQ(videoStream->FrameCount(), 5);
    EXPECT_EQ(videoStream->Width(), 64);
    EXPECT_EQ(videoStream->Height(), 36);
    // Five frames at 25 fps carry exactly a fifth of a second of sound.
    EXPECT_EQ(audioStream->SampleCount(), 48000u / 5);
    file->Close();
    kstw::media::KtMediaFileRelease(file);
}

TEST_F(ComputerPaneTest, AWriterThatCannotBeMadeIsReportedAndTheButtonStays) {
    ComputerPane& p = Open(1000, 1000);
    // The parent folder does not exist, so the file cannot be created. The scripted chooser
    // returns the path as it is, which lets the failure occur in the writer.
    prompts.files << QStringLiteral("/nonexistent-folder/sub/movie.mp4");
    QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
    const std::vector<std::string> lines = prompts.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "critical|Export|" + oxel::ui::exportscreen::ExportErrorText(1).toStdString());
    EXPECT_TRUE(p.ExportButton()->isEnabled());
    // The exporting flag must not stay raised after a failed start, because the button cannot be
    // used while it is.
    EXPECT_FALSE(Document()->IsExporting());
}

// The colour depth each job is given, seen in the size of the buffers the worker renders into.
TEST_F(ComputerPaneTest, EachJobRendersInTheColourDepthItsSettingsChoose) {
    auto engines = std::make_shared<ScriptedEngines>();
    // The factory is set on the Exporter class, so it also applies to the exporters the pane
    // creates on its own at every click. The worker it makes is the usual one with the scripted
    // engines in place of real ones.
    oxel::ui::exportscreen::Exporter::SetWorkerFactory(
        [&](const auto& document, const auto& video, const auto& audio, auto callback) {
            return std::make_shared<ExportActiveObject>(document, video, audio, std::move(callback), engines);
        });
    struct Case {
        int format;
        int colorDepth; // the settings form's choice
        std::uint32_t bytesPerPixel;
    };
    ComputerPane& p = Open(1000, 1001);
    QTemporaryDir folder;
    // Choice 1000 stands for 3 bytes per pixel and 1001 for 4, in both formats. For a picture of
    // 64 by 36 pixels that gives buffers of 6912 and 9216 bytes.
    for (const Case c :
         {Case{1001, 1000, 3}, Case{1001, 1001, 4}, Case{1003, 1000, 3}, Case{1003, 1001, 4}}) {
        SCOPED_TRACE(testing::Message() << c.format << " depth " << c.colorDepth);
        Choose(p.ExportFormatList(), c.format);
        QWidget* form = p.VideoStack()->currentWidget();
        // The static casts hold only because the format has just been chosen and the form on show
        // belongs to it. Another format in the table would need a branch of its own.
        oxel::ui::common::ComboBox* list =
            c.format == oxel::ui::exportscreen::ExportFormatAVI
                ? static_cast<oxel::ui::exportscreen::AVIVideoProperty*>(form)->ColorDepthList()
                : static_cast<oxel::ui::exportscreen::ImageSequenceVideoProperty*>(form)->ColorDepthList();
        Choose(list, c.colorDepth);
        // A folder of its own: images already there would be asked about first.
        const QString into = folder.filePath(QStringLiteral("%1-%2").arg(c.format).arg(c.colorDepth));
        ASSERT_TRUE(QDir().mkpath(into));
        // A movie is asked for as a file, an image sequence as a folder, so the scripted answer
        // differs.
        prompts.files << (c.format == oxel::ui::exportscreen::ExportFormatAVI
                              ? QDir(into).filePath(QStringLiteral("clip.avi"))
                              : into);
        // Reset before every export, so that a worker which renders nothing cannot pass with the
        // size left by the case before.
        engines->lastSize = 0;
        QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
        ASSERT_NE(p.CurrentExporter(), nullptr);
        // The next case may begin only after the flag is down, since the button stays disabled
        // until then.
        ASSERT_TRUE(ProcessUntil([&] { return !Document()->IsExporting(); }));
        EXPECT_EQ(engines->lastSize, 64u * 36u * c.bytesPerPixel);
        prompts.Clear();
    }
}

// The rows and columns of the first decoded picture that are brighter than mid grey, counted
// through the picture's middle.
QSize LitExtent(const std::filesystem::path& movie, int width, int height) {
    const auto pictures = mediatest::DecodePictures(movie);
    // With nothing decoded the result is an invalid QSize, whose width and height are -1, so both
    // kinds of check in the caller fail on it.
    if (pictures.empty())
        return {};
    const std::vector<std::uint8_t>& bgr = pictures.front();
    // The picture is stored row after row without padding, three bytes to a pixel, and + 1 picks
    // the green one. In a picture 720 wide, the pixel at x 360, y 10 is found at (10 * 720 + 360)
    // * 3 + 1 = 22681.
    const auto lit = [&](int x, int y) {
        return bgr[(static_cast<std::size_t>(y) * width + x) * 3 + 1] > 128;
    };
    // One column and one row through the middle are enough, because the lit part is a centred
    // rectangle. Bars above and below reduce the rows, bars at the sides reduce the columns.
    int rows = 0;
    int columns = 0;
    for (int y = 0; y < height; ++y)
        rows += lit(width / 2, y) ? 1 : 0;
    for (int x = 0; x < width; ++x)
        columns += lit(x, height / 2) ? 1 : 0;
    return {columns, rows};
}

// A white picture keeps its proportions on screen in every pixel shape a movie can be written in:
// the lit part of the decoded frame, widened by the pixel shape the file declares, has the
// timeline's own display aspect; a timeline of the output's own pixel shape fills the frame.
TEST_F(ComputerPaneTest, EachPixelShapeOfTheMovieKeepsThePictureInItsProportions) {
    apptest::UseEngine(Document(), project);
    struct Case {
        const char* name;
        int format;
        int codec;      // AVI: 1000 DV PAL, 1001 DV NTSC; MP4: unused
        int aspect;     // the aspect list's code
        QSize size;     // MP4: the size typed in
        bool sameShape; // the timeline has the output's pixel shape and size
    };
    const Case cases[] = {
        {"DV PAL", 1001, 1000, 3, {}, false},
        {"DV PAL wide", 1001, 1000, 4, {}, false},
        {"DV NTSC", 1001, 1001, 1, {}, false},
        {"DV NTSC wide", 1001, 1001, 2, {}, false},
        {"MP4 PAL pixels", 1000, 0, 3, {720, 576}, false},
        {"MP4 NTSC wide pixels", 1000, 0, 2, {720, 480}, false},
        {"a DV PAL timeline to DV PAL", 1001, 1000, 3, {}, true},
    };
    QTemporaryDir folder;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        prompts.Clear();
        // Repeated for every case, because the reset above has replaced the project the engine was
        // set up with.
        apptest::UseEngine(Document(), project);
        // A 16:9 shot of square pixels, or a PAL frame of DV pixels.
        shot->Settings().SetWidth(c.sameShape ? 720 : 64);
        shot->Settings().SetHeight(c.sameShape ? 576 : 36);
        shot->Settings().SetPixelAspectRatio(c.sameShape ? oxel::project::PAR_PAL
                                                         : oxel::project::PAR_Square);
        AddSolid(project, shot, {1.0f, 1.0f, 1.0f, 1.0f});
        Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                                   oxel::ui::common::DataTypeCompositionAsset);
        Metadata().SetKtIDValue(project->ID(), 4702, shot->ID());
        ComputerPane& p = Open(1000, c.format);
        // Without sound the file carries only the picture, so the first stream found by the probe
        // is the one to measure.
        p.AudioCheckBox()->setChecked(false);
        QWidget* form = p.VideoStack()->currentWidget();
        if (c.format == oxel::ui::exportscreen::ExportFormatAVI) {
            auto* avi = static_cast<oxel::ui::exportscreen::AVIVideoProperty*>(form);
            // The codec is chosen before the aspect: the PAL rows of the table use the aspect
            // codes 3 and 4, the NTSC rows 1 and 2, and Choose fails on a code the list does not
            // offer.
            Choose(avi->CodecList(), c.codec);
            Choose(avi->AspectRatioList(), c.aspect);
        } else {
            auto* mp4 = static_cast<oxel::ui::exportscreen::MP4VideoProperty*>(form);
            for (auto [edit, value] : {std::pair{mp4->WidthEdit(), c.size.width()},
                                       std::pair{mp4->HeightEdit(), c.size.height()}}) {
                edit->setText(QString::number(value));
                // Setting the text from code does not emit editingFinished, the signal that
                // follows when a user leaves the field, so it is sent by hand.
                emit edit->editingFinished();
            }
            Choose(mp4->AspectRatioList(), c.aspect);
        }
        // A number of its own for every movie keeps a case from meeting, or measuring, the file of
        // an earlier one.
        const QString movie =
            folder.filePath(QStringLiteral("shape%1.%2")
                                .arg(++n)
                                .arg(c.format == oxel::ui::exportscreen::ExportFormatAVI ? "avi" : "mp4"));
        prompts.files << movie;
        QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
        ASSERT_NE(p.CurrentExporter(), nullptr) << prompts.Lines().back();
        ASSERT_TRUE(ProcessUntil([&] { return !Document()->IsExporting(); }));
        // The chooser accounts for one line. A second one would be a failure message, and it is
        // printed with the assertion.
        ASSERT_EQ(prompts.Lines().size(), 1u) << prompts.Lines().back();

        const mediatest::ProbedFile probed = mediatest::Probe(movie.toStdString());
        ASSERT_FALSE(probed.streams.empty());
        const mediatest::ProbedStream& stream = probed.streams.front();
        ASSERT_TRUE(stream.video);
        // The calculation below needs a pixel shape declared in the file; a zero here would make
        // the picture come out with no width.
        ASSERT_GT(stream.sarNum, 0);
        const QSize lit = LitExtent(movie.toStdString(), stream.width, stream.height);
        if (c.sameShape) {
            // Timeline and output agree in size and pixel shape, so there is no reason for bars
            // and the whole frame must be lit.
            EXPECT_EQ(lit, QSize(stream.width, stream.height));
            continue;
        }
        ASSERT_GT(lit.height(), 0);
        // Turns the lit pixels into the proportions seen on screen. A lit area of 720 by 432 with
        // pixels of 16:15, for example, is shown as 720 * 16 / 15 = 768 by 432, which is 16:9. The
        // tolerance of one per cent allows for bars rounded to whole rows: 434 lit rows would give
        // 1.770 and still pass.
        const double shown = lit.width() * double(stream.sarNum) / stream.sarDen / lit.height();
        EXPECT_NEAR(shown, 16.0 / 9.0, 16.0 / 9.0 * 0.01)
            << lit.width() << " x " << lit.height() << " pixels of " << stream.sarNum << ":" << stream.sarDen;
    }
}

// The image names follow the length of the export, and the preview shows them so; a cancel says
// which images it left in the folder, and those are the ones there.
TEST_F(ComputerPaneTest, ACancelledImageSequenceSaysWhichImagesItLeft) {
    apptest::UseEngine(Document(), project);
    // Five hundred frames serve two purposes: the export lasts long enough to be cancelled midway,
    // and the image numbers need three digits.
    const auto longShot = AddComposition(project, 320, 180, 500, L"Long");
    AddSolid(project, longShot, {0.0f, 1.0f, 0.0f, 1.0f});
    Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                               oxel::ui::common::DataTypeCompositionAsset);
    Metadata().SetKtIDValue(project->ID(), 4702, longShot->ID());
    ComputerPane& p = Open(1000, 1003);
    const auto* form =
        static_cast<oxel::ui::exportscreen::ImageSequenceVideoProperty*>(p.VideoStack()->currentWidget());
    // The images are numbered from 0 to 499, so the highest number has three digits and the
    // preview shows three places.
    EXPECT_EQ(form->PreviewText(), "imageXXX.png");
    Choose(p.ExportAreaList(), 1001);
    longShot->SetInPoint(0);
    longShot->SetOutPoint(8);
    // The points were changed while area 1001 was already chosen, and choosing the current row
    // again would not signal a change. Going to another area and back makes the pane measure anew:
    // 8 frames, numbered 0 to 7, need a single digit.
    Choose(p.ExportAreaList(), 1000);
    Choose(p.ExportAreaList(), 1001);
    EXPECT_EQ(form->PreviewText(), "imageX.png");
    // Back to the full range, so that the export below covers 500 images and not 8.
    Choose(p.ExportAreaList(), 1000);

    QTemporaryDir folder;
    prompts.files << folder.path();
    QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
    ASSERT_NE(p.CurrentExporter(), nullptr);
    QDir images(folder.path());
    // Waits for a few images before cancelling, so that there is something left behind for the
    // message to name.
    ASSERT_TRUE(ProcessUntil([&] { return images.entryList(QDir::Files).size() >= 3; }));
    auto* dialog = p.CurrentExporter()->ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(ProcessUntil([&] { return !Document()->IsExporting(); }));

    // The numbers are padded to equal length, so the order by name is also the order in which they
    // count, and the last entry carries the highest number.
    const QStringList left = images.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(left.size(), 3);
    ASSERT_LT(left.size(), 500) << "the export ended before the cancel";
    // The names must run from 000 without a gap, or the range in the message would promise images
    // that are not there.
    for (int i = 0; i < left.size(); ++i)
        EXPECT_EQ(left[i], QStringLiteral("image%1.png").arg(i, 3, 10, QLatin1Char('0')));
    ASSERT_EQ(prompts.Lines().size(), 2u);
    // The message is built from what is really in the folder. With 12 images left it would speak
    // of 12 of 500, from image000.png to image011.png.
    EXPECT_EQ(
        prompts.Lines().back(),
        QStringLiteral("information|Export|The export was cancelled. %1 of 500 images were written to %2: "
                       "image000.png to %3.")
            .arg(left.size())
            .arg(QDir::toNativeSeparators(folder.path()), left.back())
            .toStdString());
}

// An image sequence into a folder that already holds images of the names it writes asks first, as
// a movie export asks for its file; the images are replaced only when the user agrees. Files of
// other names (another prefix, a number past the export's length) are no reason to ask.
TEST_F(ComputerPaneTest, ImagesAlreadyInTheFolderAreReplacedOnlyWhenTheUserAgrees) {
    apptest::UseEngine(Document(), project);
    // Four frames give image0.png to image3.png, with a single digit. The names in the table are
    // chosen around that range.
    const auto shortShot = AddComposition(project, 64, 36, 4, L"Short");
    AddSolid(project, shortShot, {0.0f, 1.0f, 0.0f, 1.0f});
    Metadata().SetIntegerValue(project->ID(), oxel::ui::common::MetadataKeyTimelineKind,
                               oxel::ui::common::DataTypeCompositionAsset);
    Metadata().SetKtIDValue(project->ID(), 4702, shortShot->ID());
    struct Case {
        const char* what;
        QStringList there;
        // The answers given to the question box in turn; with none left, the box counts as closed,
        // which must work like a refusal.
        QList<QMessageBox::StandardButton> answers;
        std::string question; // empty: none is asked
        bool exported;
    };
    // The first case comes close to the export's names without hitting one: another prefix, the
    // number 4 where the last is 3, and another suffix. The others take one name or two, because
    // the question is worded differently for a single image.
    const std::vector<Case> cases = {
        {"no name of the export taken", {"other.png", "image4.png", "image1.jpg"}, {}, "", true},
        {"one taken, the user says no",
         {"image2.png"},
         {QMessageBox::No},
         "%1 already holds an image this export writes: image2.png.\n\nDo you want to replace it?",
         false},
        {"two taken, the box is closed",
         {"image1.png", "image3.png"},
         {},
         "%1 already holds 2 of the images this export writes, the first image1.png.\n\nDo you want to "
         "replace "
         "them?",
         false},
        {"two taken, the user says yes",
         {"image1.png", "image3.png"},
         {QMessageBox::Yes},
         "%1 already holds 2 of the images this export writes, the first image1.png.\n\nDo you want to "
         "replace "
         "them?",
         true},
    };
    ComputerPane& p = Open(1000, 1003);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        // Deliberately not image data. If a file still holds these bytes it was left alone, and if
        // it loads as a picture it was replaced.
        const QByteArray old("not a picture: what the user had here");
        for (const QString& name : c.there) {
            QFile file(QDir(folder.path()).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        prompts.Clear();
        prompts.files << folder.path();
        prompts.buttons = c.answers;
        QTest::mouseClick(p.ExportButton(), Qt::LeftButton);
        // After a refusal no export is running, so this wait ends at once; otherwise it lasts
        // until the images are written.
        ASSERT_TRUE(ProcessUntil([&] { return !Document()->IsExporting(); }));
        const std::vector<std::string> lines = prompts.Lines();
        ASSERT_GE(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("folder|Export|", 0), 0u) << lines[0];
        if (c.question.empty()) {
            EXPECT_EQ(lines.size(), 1u) << lines.back();
        } else {
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[1], "question|" + oxel::ui::common::PromptTitle().toStdString() + "|" +
                                    QString::fromStdString(c.question)
                                        .arg(QDir::toNativeSeparators(folder.path()))
                                        .toStdString());
        }
        const QDir images(folder.path());
        // Goes through the four names the export writes. After a refusal only the files that were
        // there before may exist, with their old bytes. After an export every one must load as a
        // picture of 64 by 36, which the old bytes could not do.
        for (int n = 0; n < 4; ++n) {
            const QString name = QStringLiteral("image%1.png").arg(n);
            QFile file(images.filePath(name));
            const bool wasThere = c.there.contains(name);
            if (!c.exported) {
                EXPECT_EQ(file.exists(), wasThere) << name.toStdString();
                if (wasThere && file.open(QIODevice::ReadOnly)) {
                    EXPECT_EQ(file.readAll(), old) << name.toStdString() << " was replaced without asking";
                }
                continue;
            }
            EXPECT_EQ(QImage(file.fileName()).size(), QSize(64, 36)) << name.toStdString();
        }
        // Looks at the files whose names the export does not use; those it does use were dealt
        // with in the loop above.
        for (const QString& name : c.there) {
            if (!name.startsWith(QLatin1String("image")) || name == QLatin1String("image4.png") ||
                name.endsWith(QLatin1String(".jpg"))) {
                QFile other(images.filePath(name));
                ASSERT_TRUE(other.open(QIODevice::ReadOnly));
                EXPECT_EQ(other.readAll(), old) << "a file of another name is left alone";
            }
        }
        EXPECT_TRUE(p.ExportButton()->isEnabled());
        if (c.exported) {
            ASSERT_NE(p.CurrentExporter(), nullptr);
            ASSERT_NE(p.CurrentExporter()->ProgressDialog(), nullptr);
            // Accepts the dialog of the finished export before the next case starts one of its
            // own.
            p.CurrentExporter()->ProgressDialog()->accept();
        }
    }
}

// The pane writes only the content of its element, so the surrounding Computer element is added
// here. LoadFailure expects text of the same form.
QString Saved(const ComputerPane& p) {
    QString text;
    QXmlStreamWriter writer(&text);
    writer.writeStartElement(QStringLiteral("Computer"));
    p.SaveXml(writer);
    writer.writeEndElement();
    return text;
}

// Returns the message of the exception, or an empty string when the pane loads without one. The
// reader is moved onto the root element first, as LoadXml starts from there. An exception of
// another type is not caught and fails the test.
std::string LoadFailure(ComputerPane& p, const QString& text) {
    QXmlStreamReader reader(text);
    reader.readNextStartElement();
    try {
        p.LoadXml(reader);
    } catch (const oxel::ui::common::ScreenXmlException& e) {
        return e.what();
    }
    return {};
}

TEST_F(ComputerPaneTest, ItsOptionsAndFormsAreWrittenAndReadBack) {
    // With the flag down nothing is adopted on opening, so what gets saved depends on the choices
    // made below.
    Metadata().SetBooleanValue(project->ID(), kRequested, false);
    ComputerPane& p = Open(1001, 1001);
    Choose(p.TimelineList(), QVariant::fromValue(shot->ID()));
    // The pane was opened with format 1001, so after this step two formats have been on show, and
    // two entries are expected among the encoders.
    Choose(p.ExportFormatList(), 1003);
    p.VideoCheckBox()->setChecked(false);
    const QString saved = Saved(p);

    QDomDocument document;
    ASSERT_TRUE(document.setContent(saved));
    const QDomElement options = document.documentElement().firstChildElement("ExportOptions");
    QStringList names;
    for (int i = 0; i < options.attributes().count(); ++i)
        names << options.attributes().item(i).nodeName();
    // Six of the attributes are checked by name below. The count covers the seventh as well and
    // notices one that is added or lost.
    EXPECT_EQ(names.size(), 7);
    EXPECT_EQ(options.attribute("TimelineType"), "1404");
    EXPECT_EQ(options.attribute("TimelineId"), QString::fromStdString(shot->ID().ToStdString()));
    EXPECT_EQ(options.attribute("ExportArea"), "1001");
    EXPECT_EQ(options.attribute("ExportFormat"), "1003");
    EXPECT_EQ(options.attribute("ExportVideoEnabled"), "0");
    // Sound is still saved as enabled although an image sequence has none, in keeping with the
    // check mark that outlives the change of format.
    EXPECT_EQ(options.attribute("ExportAudioEnabled"), "1");
    QStringList encoders;
    // Builds one short text per encoder from its format and the tag of its first form, and adds
    // "+Audio" when a second form follows. An image sequence has only the first.
    for (QDomElement e = options.nextSiblingElement("Encoders").firstChildElement("Encoder"); !e.isNull();
         e = e.nextSiblingElement("Encoder"))
        encoders << e.attribute("ExportFormat") + ":" + e.firstChildElement().tagName() +
                        (e.firstChildElement().nextSiblingElement().isNull() ? "" : "+Audio");
    // Only the formats shown so far, each with its forms.
    EXPECT_EQ(encoders, QStringList({"1001:Video+Audio", "1003:Video"}));

    // The saved text is loaded into a new project and a new pane, so nothing found afterwards can
    // be left over from the pane that wrote it.
    TearDown();
    SetUp();
    Metadata().SetBooleanValue(project->ID(), kRequested, false);
    ComputerPane& again = Open();
    QXmlStreamReader reader(saved);
    reader.readNextStartElement();
    // A fresh project has other IDs: the shot is not found and the sequence is chosen.
    again.LoadXml(reader);
    EXPECT_EQ(again.CurrentExportArea(), 1001);
    EXPECT_EQ(again.CurrentExportFormat(), 1003);
    EXPECT_FALSE(again.VideoCheckBox()->isChecked());
    EXPECT_EQ(again.TimelineType(), 1200);
    EXPECT_TRUE(again.AudioGroup()->isHidden());

    // A saved prefix is held to what could be typed, never a way out of the chosen folder; a
    // refused one never reaches the form that names the images.
    const struct {
        const char* prefix;
        bool refused;
    } prefixes[] = {{"../escaped", true},
                    {"/tmp/escaped", true},
                    {"..", true},
                    {"shot.v2", true},
                    {"abcdefghijklmnopqrstu", true},
                    {"", false},
                    {"Aufnahme_\u00e4\u540d", false}};
    // The refused prefixes contain a separator or a dot, or are too long with 21 letters. An empty
    // prefix and letters beyond ASCII are accepted.
    for (const auto& c : prefixes) {
        SCOPED_TRACE(c.prefix);
        const QString prefix = QString::fromUtf8(c.prefix);
        // Changes only the prefix in a text that is otherwise valid, so a failure can have no
        // other cause.
        const QString text = QString(saved).replace("Prefix=\"image\"", "Prefix=\"" + prefix + "\"");
        const std::string what = LoadFailure(again, text);
        EXPECT_EQ(what.find("Invalid attribute value - Prefix") != std::string::npos, c.refused) << what;
        const auto* images = dynamic_cast<oxel::ui::exportscreen::ImageSequenceVideoProperty*>(
            again.VideoStack()->currentWidget());
        ASSERT_NE(images, nullptr);
        // After a refusal the form must show the default name, not the refused one and not a
        // prefix accepted earlier.
        EXPECT_EQ(images->Prefix(), c.refused ? QStringLiteral("image") : prefix);
    }

    // Two codes the pane does not accept, then the text cut off before the encoders and cut off
    // inside them, each with its own message. The bare element stands last because the checks
    // after the loop look at the state it leaves.
    const struct {
        QString text;
        std::string failure;
    } failures[] = {
        {QString(saved).replace("ExportFormat=\"1003\"", "ExportFormat=\"1002\""), "Invalid attribute value"},
        {QString(saved).replace("TimelineType=\"1404\"", "TimelineType=\"1300\""), "Invalid attribute value"},
        {saved.left(saved.indexOf("<Encoders")), "Failed to load computer pane"},
        {saved.left(saved.indexOf("</Encoders")), "Failed to load encoders"},
        {QStringLiteral("<Computer/>"), ""},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.text.toStdString());
        const std::string what = LoadFailure(again, f.text);
        // An empty expected text is found in any message, so for the last entry this line proves
        // nothing; the next one demands that there was no message at all.
        EXPECT_NE(what.find(f.failure), std::string::npos) << what;
        EXPECT_EQ(f.failure.empty(), what.empty()) << what;
    }

    // A pane element without options gives the content area and MP4.
    EXPECT_EQ(again.CurrentExportArea(), 1002);
    EXPECT_EQ(again.CurrentExportFormat(), 1000);
}

} // namespace
