// A still whose file goes wrong on disk while its project is open in the real main window, over a
// video clip that fills the frame beside and under it: cut short, half written, replaced by one of
// another size, removed, overwritten with what is no picture, a folder in its place, and removed then
// back again. Each fault meets every consumer of the still: the viewer's frame paused and playing,
// the media panel's row and an export from the export screen. The clip goes offline or keeps its
// last picture, the video clip renders all along, playback goes on without dropping the frames it
// rendered ahead, the row says what became of the file, and an export stops naming it. The files
// are Debian's ffmpeg's; the program's asset file watcher notices every change by itself.

#include "MainWindowFixture.h"
#include "ScriptedPrompts.h"
#include "ToolMedia.h"
#include "WidgetTestSupport.h"

#include <common/application/ProjectFile.h>
#include <docking/WindowSystemModel.h>
#include <exportscreen/ComputerPane.h>
#include <exportscreen/ExportJobs.h>
#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/Exporter.h>
#include <kit/AnimatedThumbnail.h>
#include <kit/Button.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/ToolButton.h>
#include <media/FileAssetTreeWidgets.h>
#include <media/MediaPanelWidget.h>
#include <media/MediaTreeWidget.h>
#include <model/ScreenType.h>
#include <screens/ExportScreen.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>
#include <window/MainAppWindow.h>

#include <project/AssetList.h>
#include <project/BinFolder.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/VisualObject.h>

#include <vimra/Vimra.h>

#include <QDir>
#include <QFile>
#include <QOpenGLWidget>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace oxel;
using namespace oxel::ui;
using namespace oxel::ui::common;

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 270;
constexpr int kFrames = 500; // 20 s at 25 frames a second

// Points of the sequence's frame: the video clip alone, the still's middle (its old and its larger
// picture, and the offline card), and a point that only the larger picture covers. The offline
// card is red there in both of its forms: 300 x 300 for a still that is gone or cannot be read, or
// in the still's own place for a file that stopped giving its picture.
const QPoint kVideo(30, 135);
const QPoint kStill(240, 100);
const QPoint kLarger(120, 70);

const QColor kGreen(0, 128, 0);
const QColor kBlue(0, 0, 255);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);

bool Near(const QColor& a, const QColor& b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string Name(const QColor& colour) {
    return colour.name().toStdString();
}

// What the still shows once the fault is in place.
enum class Shows { OldPicture, NewPicture, Offline };
// What the media panel's row says.
enum class Row { Old, New, Damaged, CannotBeRead, Missing };

class StillFileFaults;

struct Fault {
    const char* name;
    std::function<void(StillFileFaults&)> apply;
    Shows shows;
    Row row;
    // The export's message after the file's name; empty: the export is written.
    const char* exportSays;
    // Whether the still's size, layout or presence changes: the document hears of it at once, also
    // while playing.
    bool factsChange;
};

std::ostream& operator<<(std::ostream& out, const Fault& fault) {
    return out << fault.name;
}

class StillFileFaults : public apptest::MainWindowFixture, public ::testing::WithParamInterface<Fault> {
public:
    static void SetUpTestSuite() {
        media = new QTemporaryDir;
        std::string errors;
        ASSERT_TRUE(mediatest::RunFfmpegTool({"-f", "lavfi", "-i", "color=c=green:s=480x270:r=25:d=20",
                                              "-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv444p",
                                              media->filePath(QStringLiteral("plate.mp4")).toStdString()},
                                             &errors))
            << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
        for (const auto& [name, source] :
             {std::pair{"old.png", "color=c=blue:s=160x90"}, std::pair{"new.png", "color=c=yellow:s=320x180"},
              std::pair{"same-size.png", "color=c=yellow:s=160x90"}})
            ASSERT_TRUE(
                mediatest::RunFfmpegTool({"-f", "lavfi", "-i", source, "-frames:v", "1", "-update", "1",
                                          media->filePath(QString::fromLatin1(name)).toStdString()},
                                         &errors))
                << errors;
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    // The faults, each written as an outside program writes files.
    void CutShort() {
        std::filesystem::resize_file(Still().toStdString(),
                                     std::filesystem::file_size(Still().toStdString()) / 2);
    }
    // The first half of a picture of the same size, in four steps a fifth of a second apart, and then
    // the writer stalls.
    void HalfWritten() {
        const QByteArray bytes = Bytes(QStringLiteral("same-size.png"));
        QFile file(Still());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const int step = bytes.size() / 8;
        for (int part = 0; part < 4; ++part) {
            file.write(bytes.mid(part * step, step));
            file.flush();
            QTest::qWait(200);
        }
    }
    void ReplaceBy(const QString& name) { Write(Bytes(name)); }
    void Remove() { ASSERT_TRUE(QFile::remove(Still())); }
    void Garbage() { Write(QByteArray(4096, 'x')); }
    void FolderInItsPlace() {
        ASSERT_TRUE(QFile::remove(Still()));
        ASSERT_TRUE(QDir().mkdir(Still()));
    }
    void RemovedAndBack() {
        Remove();
        ASSERT_TRUE(ViewerShows(Shows::Offline)) << "the watcher saw it go";
        ReplaceBy(QStringLiteral("old.png"));
    }

protected:
    void SetUp() override {
        apptest::MainWindowFixture::SetUp();
        app->SetMainWindow(&window);
        window.ConnectFileMenu();
        ASSERT_TRUE(folder.isValid());
        ASSERT_EQ(document->GetVimra()->InitializePlaybackEngine(nullptr), 0);
        ASSERT_TRUE(QFile::copy(media->filePath(QStringLiteral("old.png")), Still()));
        const auto made = project::Project::Create(document->GetPluginManager());
        const auto sequence =
            project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, kFrames);
        sequence->Settings().SetWidth(kWidth);
        sequence->Settings().SetHeight(kHeight);
        sequence->Settings().SetPixelAspectRatio(project::PAR_Square);
        sequence->AddVideoTrack(project::VideoTrack::Create(sequence.get(), L"Video 2"));
        // The export's work area: its first five frames.
        sequence->SetInPoint(0);
        sequence->SetOutPoint(5);
        made->SetSequence(sequence);
        const project::AssetPtr plate =
            made->Media().CreateMediaAsset(media->filePath(QStringLiteral("plate.mp4")).toStdWString());
        ASSERT_TRUE(plate);
        const auto still = project::ImageAsset::Create(Still().toStdWString());
        stillId = still->ID();
        int track = 0;
        for (const project::AssetPtr& asset : {plate, project::AssetPtr(still)}) {
            made->Assets().AddAsset(asset);
            made->Assets().Bin().AddAsset(std::weak_ptr<project::AbstractAsset>(asset));
            const auto clip = project::VisualObject::Create(asset, sequence);
            clip->SetEndFrame(kFrames);
            project::AbstractSequenceTrack& on = *sequence->VideoTracks()[track++];
            on.Objects().Insert(clip, 0);
            clip->SetParentTrackID(on.ID());
            asset->AddInstance(project::AssetInstanceWeakPtr(clip));
        }
        ASSERT_EQ(WriteProjectFile(Path("stills.lvjp"), made, QString(), QString(), QString(), "2"),
                  ProjectFileOk);
        window.resize(1600, 1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.SlotLoadProject(Path("stills.lvjp"));
        ASSERT_NE(document->GetProject(), nullptr) << (messages.empty() ? "" : messages.front());
        ShowEffectsScreen();
        ASSERT_TRUE(kittest::Activate(window));
        ASSERT_TRUE(ViewerShows(Shows::OldPicture));
        ASSERT_TRUE(RowSays(Row::Old));
    }
    void TearDown() override {
        if (HasFailure())
            window.grab().save(QDir::temp().filePath(QStringLiteral("still-file-faults.png")));
        if (viewer)
            viewer->StopPlayback();
        apptest::MainWindowFixture::TearDown();
    }

    static QString MediaFile(const QString& name) { return media->filePath(name); }
    QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    QString Still() const { return Path(QStringLiteral("still.png")); }
    static QByteArray Bytes(const QString& name) {
        QFile file(MediaFile(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // In place, over what is there (a folder is taken away first).
    void Write(const QByteArray& bytes) {
        QDir().rmdir(Still());
        QFile file(Still());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    void PutTheOldPictureBack() {
        ASSERT_NO_FATAL_FAILURE(Write(Bytes(QStringLiteral("old.png"))));
        ASSERT_TRUE(ViewerShows(Shows::OldPicture)) << "the still is back";
        ASSERT_TRUE(RowSays(Row::Old));
    }

    void ShowEffectsScreen() {
        window.Model()->SetCurrentScreen(ScreenTypeEffects);
        window.Model()->NotifyWindow(FieldShowCurrentScreen);
        viewer = nullptr;
        ASSERT_TRUE(kittest::WaitFor(
            [&] {
                viewer = window.findChild<viewer::ViewerPanelWidget*>();
                return viewer != nullptr && viewer->isVisible() && viewer->Controller() != nullptr &&
                       !viewer->Controller()->Panes().empty();
            },
            8000));
        pane = viewer->Controller()->Panes().front();
    }

    // The pane's colour at a point of the sequence's frame.
    QColor At(const QImage& shown, const QPoint& at) const {
        const double scale = pane->Scene()->ViewModel()->ViewState().textureScale;
        return shown.pixelColor(int(shown.width() / 2.0 + (at.x() - kWidth / 2.0) * scale),
                                int(shown.height() / 2.0 + (at.y() - kHeight / 2.0) * scale));
    }
    QImage Shown() const {
        return static_cast<QOpenGLWidget*>(pane->Widget()->viewport())->grabFramebuffer();
    }
    // The still's two points as the state shows them, the video clip beside them green.
    static bool ShowsInFrame(Shows shows, const QColor& video, const QColor& still, const QColor& larger) {
        if (!Near(video, kGreen))
            return false;
        switch (shows) {
        case Shows::OldPicture:
            return Near(still, kBlue) && Near(larger, kGreen);
        case Shows::NewPicture:
            return Near(still, kYellow) && Near(larger, kYellow);
        case Shows::Offline:
            return Near(still, kRed, 60);
        }
        return false;
    }
    ::testing::AssertionResult ViewerShows(Shows shows) {
        QColor video, still, larger;
        const auto project = document->GetProject();
        const bool seen = kittest::WaitFor(
            [&] {
                // A picture of the document as it is.
                const std::vector<viewer::LanePicture> pictures = pane->Scene()->LanePictures();
                // (A picture taken while playing is painted with the next, which the grab below makes.)
                const bool drawn = !pictures.empty() && (pictures.back().drawn || pane->Scene()->IsPlaying());
                if (!drawn || pictures.back().revision < project->Revision())
                    return false;
                const QImage shown = Shown();
                if (shown.isNull())
                    return false;
                video = At(shown, kVideo);
                still = At(shown, kStill);
                larger = At(shown, kLarger);
                return ShowsInFrame(shows, video, still, larger);
            },
            6000);
        if (seen)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the viewer shows the video clip " << Name(video) << ", the still " << Name(still)
               << " and beside it " << Name(larger);
    }

    media::ImageAssetTreeWidget* StillRow() const {
        auto* panel = window.findChild<media::MediaPanelWidget*>();
        return panel ? dynamic_cast<media::ImageAssetTreeWidget*>(panel->Tree()->WidgetByID(stillId))
                     : nullptr;
    }
    ::testing::AssertionResult RowSays(Row row) const {
        QString said;
        QColor thumbnail;
        const bool seen = kittest::WaitFor(
            [&] {
                const media::ImageAssetTreeWidget* still = StillRow();
                if (!still || still->IsAwaitingPreview())
                    return false;
                said = still->Parts().infoLabel->text();
                const QImage picture = still->Thumbnail()->pixmap().toImage();
                thumbnail = picture.isNull() ? QColor() : picture.pixelColor(picture.rect().center());
                const bool offline = !still->Parts().offlineLabel->isHidden();
                switch (row) {
                case Row::Old:
                    return !offline && said == QStringLiteral("160 x 90 pixels") && Near(thumbnail, kBlue);
                case Row::New:
                    return !offline && said == QStringLiteral("320 x 180 pixels") && Near(thumbnail, kYellow);
                case Row::Damaged:
                    return !offline && said == QStringLiteral("Damaged or not a media file");
                case Row::CannotBeRead:
                    return !offline && said == QStringLiteral("Cannot be read");
                case Row::Missing:
                    return offline && said == QStringLiteral("Missing");
                }
                return false;
            },
            6000);
        if (seen)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the row says \"" << said.toStdString() << "\" beside a "
                                             << Name(thumbnail) << " thumbnail";
    }

    // The work area exported as an MP4 from the export screen; the dialog's message, or empty once the
    // movie is written (its first frame then in `first`).
    QString Export(QImage& first) {
        window.Model()->SetCurrentScreen(ScreenTypeExport);
        window.Model()->NotifyWindow(FieldShowCurrentScreen);
        auto* screen = qobject_cast<ExportScreen*>(window.Screens()->currentWidget());
        if (!screen || !screen->ComputerPane())
            return QStringLiteral("(no export screen)");
        exportscreen::ComputerPane* computer = screen->ComputerPane();
        computer->ExportAreaList()->setCurrentIndex(
            computer->ExportAreaList()->FindData(exportscreen::WorkArea));
        computer->ExportFormatList()->setCurrentIndex(computer->ExportFormatList()->FindData(1000));
        const QString target = Path(QStringLiteral("export%1").arg(++exports));
        prompts.files = {target};
        QTest::mouseClick(computer->ExportButton(), Qt::LeftButton);
        exportscreen::Exporter* exporter = computer->CurrentExporter();
        exportscreen::ExportProgressDialog* dialog = exporter ? exporter->ProgressDialog() : nullptr;
        if (!dialog)
            return QStringLiteral("(the export did not start)");
        const bool ended = kittest::WaitFor(
            [&] {
                const int state = dialog->GetState();
                return state == exportscreen::ExportProgressDialog::ExportComplete ||
                       (state == exportscreen::ExportProgressDialog::ExportError &&
                        !dialog->MessageText().isEmpty());
            },
            60000);
        QString message = !ended ? QStringLiteral("(the export did not end)")
                          : dialog->GetState() == exportscreen::ExportProgressDialog::ExportError
                              ? dialog->MessageText()
                              : QString();
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        kittest::WaitFor([&] { return !document->IsExporting(); }, 10000);
        if (message.isEmpty()) {
            std::string errors;
            const QString frame = Path(QStringLiteral("export%1.png").arg(exports));
            if (!mediatest::RunFfmpegTool({"-i", (target + QStringLiteral(".mp4")).toStdString(), "-frames:v",
                                           "1", "-update", "1", frame.toStdString()},
                                          &errors))
                message = QStringLiteral("(the movie does not decode) ") + QString::fromStdString(errors);
            first = QImage(frame);
        }
        ShowEffectsScreen();
        return message;
    }

    static QTemporaryDir* media;
    MainAppWindow window;
    QTemporaryDir folder;
    apptest::ScriptedPrompts prompts;
    kcore::KtID stillId;
    viewer::ViewerPanelWidget* viewer = nullptr;
    viewer::ViewPtr pane;
    int exports = 0;
};

QTemporaryDir* StillFileFaults::media = nullptr;

TEST_P(StillFileFaults, TheStillAloneShowsTheFaultInTheViewerPausedAndPlayingInItsRowAndInAnExport) {
    const Fault& fault = GetParam();
    const auto project = document->GetProject();

    {
        SCOPED_TRACE("paused");
        ASSERT_NO_FATAL_FAILURE(fault.apply(*this));
        // The row follows once the watcher has seen the change; the frame then shows it.
        EXPECT_TRUE(RowSays(fault.row));
        EXPECT_TRUE(ViewerShows(fault.shows));
        QImage first;
        const QString said = Export(first);
        if (*fault.exportSays) {
            EXPECT_EQ(said.toStdString(),
                      QStringLiteral("Failed to render frame 0.\n\n%1\n%2")
                          .arg(QDir::toNativeSeparators(Still()), QLatin1String(fault.exportSays))
                          .toStdString());
        } else {
            ASSERT_EQ(said.toStdString(), "");
            ASSERT_FALSE(first.isNull());
            const auto at = [&](const QPoint& p) {
                return first.pixelColor(p.x() * first.width() / kWidth, p.y() * first.height() / kHeight);
            };
            EXPECT_TRUE(ShowsInFrame(fault.shows, at(kVideo), at(kStill), at(kLarger)))
                << "the exported frame shows the video clip " << Name(at(kVideo)) << ", the still "
                << Name(at(kStill)) << " and beside it " << Name(at(kLarger));
        }
        EXPECT_TRUE(ViewerShows(fault.shows)) << "back from the export";
    }

    ASSERT_NO_FATAL_FAILURE(PutTheOldPictureBack());
    {
        SCOPED_TRACE("playing");
        QTest::qWait(600); // the strip takes a press of Play only after its first half second
        QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
        ASSERT_TRUE(viewer->IsPlaying());
        QTest::qWait(1000);
        const viewer::PlaybackStatistics before = pane->Scene()->PlaybackStatisticsSincePlay();
        const std::size_t picturesBefore = pane->Scene()->LanePictures().size();
        const std::uint64_t revision = project->Revision();
        // The frame looked at all along: the video clip beside the still is never lost.
        std::vector<std::string> lost;
        int looks = 0;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            const QImage shown = Shown();
            ++looks;
            if (!Near(At(shown, kVideo), kGreen))
                lost.push_back(Name(At(shown, kVideo)));
        });
        look.start(100);
        ASSERT_NO_FATAL_FAILURE(fault.apply(*this));
        // The watcher's settle time and a second more.
        QTest::qWait(1300);
        look.stop();
        ASSERT_TRUE(viewer->IsPlaying()) << "the playback goes on";
        EXPECT_GT(looks, 0);
        EXPECT_TRUE(lost.empty()) << lost.size() << " of " << looks
                                  << " looks lost the video clip: " << lost.front();
        EXPECT_TRUE(ViewerShows(fault.shows)) << "while playing";
        ASSERT_TRUE(viewer->IsPlaying()) << "the playback goes on";
        const viewer::PlaybackStatistics after = pane->Scene()->PlaybackStatisticsSincePlay();
        EXPECT_GT(after.framesShown, before.framesShown)
            << "the playback goes on: " << after.framesDropped - before.framesDropped << " dropped";
        if (!fault.factsChange) {
            // Nothing of the document changed for the engines, which read the file anew at every frame:
            // no picture rendered ahead was dropped for it.
            const std::vector<viewer::LanePicture> pictures = pane->Scene()->LanePictures();
            for (std::size_t i = picturesBefore; i < pictures.size(); ++i)
                EXPECT_EQ(pictures[i].revision, revision) << "frame " << pictures[i].frame;
        }
        QTest::mouseClick(static_cast<QWidget*>(viewer->Playback()->PlayButton()), Qt::LeftButton);
        EXPECT_TRUE(kittest::WaitFor([&] { return !pane->Scene()->IsPlaying(); }, 3000));
        // Stopped, the document hears of the change, and the paused frame shows the still as the file
        // is now.
        EXPECT_TRUE(kittest::WaitFor([&] { return project->Revision() > revision; }, 3000));
        EXPECT_TRUE(ViewerShows(fault.shows)) << "stopped";
        EXPECT_TRUE(RowSays(fault.row)) << "stopped";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StillFileFaults,
    ::testing::Values(Fault{"CutShort", &StillFileFaults::CutShort, Shows::OldPicture, Row::Damaged,
                            "Damaged or not a media file", false},
                      Fault{"HalfWritten", &StillFileFaults::HalfWritten, Shows::OldPicture, Row::Damaged,
                            "Damaged or not a media file", false},
                      Fault{"ReplacedByAnotherSize",
                            [](StillFileFaults& f) { f.ReplaceBy(QStringLiteral("new.png")); },
                            Shows::NewPicture, Row::New, "", true},
                      Fault{"Removed", &StillFileFaults::Remove, Shows::Offline, Row::Missing,
                            "The file could not be found at its location.", true},
                      Fault{"NotAPicture", &StillFileFaults::Garbage, Shows::Offline, Row::Damaged,
                            "Damaged or not a media file", true},
                      Fault{"AFolderInItsPlace", &StillFileFaults::FolderInItsPlace, Shows::Offline,
                            Row::CannotBeRead, "Damaged or not a media file", true},
                      Fault{"RemovedAndBackAgain", &StillFileFaults::RemovedAndBack, Shows::OldPicture,
                            Row::Old, "", true}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

} // namespace
