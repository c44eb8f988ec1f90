// The exporter with recording encoders and writer: why a start is refused and what is then
// aborted, the finalisation order and its failures, the messages of failed frames, cancelling
// through the dialog, image sequences, and the order in which reports and flags arrive. Workers
// run for real over scripted engines.

#include "ExportTestSupport.h"
#include "ScriptedPrompts.h"
#include "SettingsSandbox.h"

#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/ExportScreenModel.h>
#include <exportscreen/ExportScreenOperations.h>
#include <exportscreen/Exporter.h>
#include <exportscreen/VideoSharingStatus.h>
#include <exportscreen/VideoSharingUploader.h>

#include <LoopbackServer.h>

#include <glaro/gl/KtGLexception.h>

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <future>
#include <thread>

namespace {

using namespace exporttest;
using oxel::ui::exportscreen::AudioFrameData;
using oxel::ui::exportscreen::Exporter;
using oxel::ui::exportscreen::ExportProgressDialog;
using oxel::ui::exportscreen::VideoFrameData;

// Fixture for Exporter with real workers over scripted engines. The worker factory passes in the
// engines, the encoders and writer record their calls, and ScriptedPrompts records the messages
// shown. Exports run asynchronously, so tests start one and then process events until
// SignalExportFinished arrives.
class ExporterTest : public ::testing::Test {
public:
    void SetUp() override {
        project = MakeProject(25.0, 10);
        composition = AddComposition(project, 64, 36, 4);
        previous = Document()->GetProject();
        Document()->SetProject(project);
        // The exporting flag belongs to the document shared by the tests, so it is cleared before
        // and after each of them.
        Document()->SetExporting(false);
        Document()->GetRenderContext()->MakeCurrent();
        model = std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(Document());
        oxel::ui::exportscreen::SetExportDialogAnimationLengths(0, 0);
        // The three recorders write to one list, so the tests can check the order of calls across
        // encoders and writer, not just within each.
        video->calls = &calls;
        audio->calls = &calls;
        writer->calls = &calls;
        // The factory is static state of Exporter and this lambda captures the fixture, so
        // TearDown has to clear it before the fixture is destroyed.
        Exporter::SetWorkerFactory([this](const auto& document, const auto& v, const auto& a, auto callback) {
            ++workersMade;
            // Notes the flag at the moment the worker is made; tests use it to show that the
            // document is marked as exporting only after that.
            exportingWhenMade = Document()->IsExporting();
            return std::make_shared<ExportActiveObject>(document, v, a, std::move(callback), engines);
        });
    }
    void TearDown() override {
        Exporter::SetWorkerFactory(nullptr);
        oxel::ui::exportscreen::SetExportDialogAnimationLengths(-1, -1);
        Document()->SetProject(previous);
        Document()->SetExporting(false);
        Document()->GetRenderContext()->MakeCurrent();
    }

    // Builds an exporter for the whole of a timeline. Type 1200 needs no id and exports the
    // project's own sequence; type 1404 looks up a composite shot by its id. The path here is what
    // the dialog shows at the end, while the output goes to the writer passed when the export
    // starts.
    std::unique_ptr<Exporter> Make(int type = 1200, const kcore::KtID& id = {}) {
        return std::make_unique<Exporter>(model, type, id, oxel::ui::exportscreen::EntireTimeline,
                                          QStringLiteral("/tmp/out.mp4"), nullptr);
    }
    // Starts a movie export and waits until it has finished.
    void RunToEnd(Exporter& exporter, bool withVideo, bool withAudio) {
        // The spy is connected before the start so that an early signal cannot be missed.
        QSignalSpy finished(&exporter, &Exporter::SignalExportFinished);
        ASSERT_TRUE(exporter.ExportToWriter(writer, withVideo ? video : nullptr, withAudio ? audio : nullptr,
                                            VideoFrame(), AudioFrameData{48000}));
        ASSERT_TRUE(ProcessUntil([&] { return finished.count() == 1; }));
        // Gives a second finished signal time to arrive, so the count below also catches a
        // duplicate.
        QTest::qWait(20);
        EXPECT_EQ(finished.count(), 1);
    }
    static VideoFrameData VideoFrame() {
        VideoFrameData frame;
        frame.width = 8;
        frame.height = 4;
        return frame;
    }

    oxel::project::ProjectPtr project;
    oxel::project::ProjectPtr previous;
    oxel::project::CompositionAssetPtr composition;
    std::shared_ptr<oxel::ui::exportscreen::ExportScreenModel> model;
    std::vector<std::string> calls;
    std::shared_ptr<RecordingVideoEncoder> video = std::make_shared<RecordingVideoEncoder>();
    std::shared_ptr<RecordingAudioEncoder> audio = std::make_shared<RecordingAudioEncoder>();
    std::shared_ptr<RecordingWriter> writer = std::make_shared<RecordingWriter>();
    std::shared_ptr<ScriptedEngines> engines = std::make_shared<ScriptedEngines>();
    apptest::ScriptedPrompts prompts;
    int workersMade = 0;
    // Starts as true so that a later false can only come from the factory having run while the
    // flag was clear.
    bool exportingWhenMade = true;
};

// Follows a start through its steps: connect the video encoder, connect the audio encoder, find
// the timeline, build the worker. A refusal by the muxer aborts nothing, while a failure after
// both encoders are connected aborts video, audio and writer in that order.
TEST_F(ExporterTest, ARefusedStartTellsWhyAndAbortsOnlyWhatItMust) {
    struct Case {
        const char* name;
        std::function<void(ExporterTest&)> arrange;
        int timelineType;
        bool unknownShot;
        std::string message;
        std::vector<std::string> journal;
    };
    // The journal lists every recorded call of the start, so a row also fails when a step runs too
    // late or an abort is missing or superfluous.
    const std::vector<Case> cases = {
        {"the muxer refuses the video encoder",
         [](ExporterTest& t) { t.writer->setVideoResult = 30; },
         1200,
         false,
         "critical|Export|Cannot connect the video encoder to muxer.",
         {"writer SetVideoEncoder"}},
        {"the muxer refuses the audio encoder",
         [](ExporterTest& t) { t.writer->setAudioResult = 30; },
         1200,
         false,
         "critical|Export|Cannot connect the audio encoder to muxer.",
         {"writer SetVideoEncoder", "writer SetAudioEncoder"}},
        {"the composite shot is gone",
         [](ExporterTest&) {},
         1404,
         true,
         "critical|Export|The timeline you have chosen no longer exists.",
         {"writer SetVideoEncoder", "writer SetAudioEncoder", "video Abort", "audio Abort", "writer Abort"}},
        {"an unknown timeline type",
         [](ExporterTest&) {},
         1300,
         false,
         "critical|Export|The timeline you have chosen no longer exists.",
         {"writer SetVideoEncoder", "writer SetAudioEncoder", "video Abort", "audio Abort", "writer Abort"}},
        {"no context to render with",
         [](ExporterTest&) {
             // Without the factory the exporter builds its own worker, whose constructor throws
             // when no context is current. The text of that exception is appended to the message.
             Exporter::SetWorkerFactory(nullptr);
             Document()->GetRenderContext()->Context()->doneCurrent();
         },
         1200,
         false,
         "critical|Export|Could not initialise the export renderer.\n\nAn OpenGL rendering context is not "
         "set for "
         "this thread",
         {"writer SetVideoEncoder", "writer SetAudioEncoder", "video Abort", "audio Abort", "writer Abort"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        prompts.Clear();
        // Clears the refusal of the row before; otherwise the later rows would stop at the muxer
        // and not reach their own failure.
        writer->setVideoResult = writer->setAudioResult = 0;
        c.arrange(*this);
        // A newly generated id matches no composite shot in the project, which stands for a shot
        // deleted after it was chosen.
        auto exporter = Make(c.timelineType, c.unknownShot ? kcore::KtID::Generate() : kcore::KtID());
        QSignalSpy finished(exporter.get(), &Exporter::SignalExportFinished);
        EXPECT_FALSE(exporter->ExportToWriter(writer, video, audio, VideoFrame(), AudioFrameData{}));
        EXPECT_EQ(prompts.Lines(), std::vector<std::string>{c.message});
        EXPECT_EQ(calls, c.journal);
        // A refused start leaves nothing behind: no dialog, no worker and no exporting flag.
        EXPECT_EQ(exporter->ProgressDialog(), nullptr);
        EXPECT_FALSE(exporter->HasWorker());
        EXPECT_FALSE(Document()->IsExporting());
        QTest::qWait(10);
        // The finished signal belongs to exports that started; a refused one is told by the false
        // return value and the prompt.
        EXPECT_EQ(finished.count(), 0);
        // The last row releases the context and removes the factory, so both are put back after
        // each row.
        Document()->GetRenderContext()->MakeCurrent();
        Exporter::SetWorkerFactory([this](const auto& document, const auto& v, const auto& a, auto callback) {
            return std::make_shared<ExportActiveObject>(document, v, a, std::move(callback), engines);
        });
    }
    // A composite shot that is gone never got as far as a worker, and the GUI thread kept its context.
    EXPECT_EQ(workersMade, 0);
}

// Stops the video encoder, then the audio encoder, then the writer. If an encoder fails to stop,
// the rest are not stopped and the writer is aborted; if the writer itself fails, no abort
// follows.
TEST_F(ExporterTest, TheFinishedExportIsFinalisedInOrderAndStopsAtTheFirstFailure) {
    struct Case {
        const char* name;
        bool withVideo, withAudio;
        int videoStop, audioStop, writerStop;
        std::vector<std::string> journal;
        int state;
        QString text;
    };
    const QString path = QStringLiteral("/tmp/out.mp4");
    // State 2 is a completed export, which shows the path, and state 4 an error, which shows a
    // message. An encoder that was not given is skipped, so with none at all the writer is still
    // stopped and its failure reported.
    const std::vector<Case> cases = {
        {"all well", true, true, 0, 0, 0, {"video Stop", "audio Stop", "writer Stop"}, 2, path},
        {"only sound", false, true, 0, 0, 0, {"audio Stop", "writer Stop"}, 2, path},
        {"the video encoder fails",
         true,
         true,
         36,
         0,
         0,
         {"video Stop", "writer Abort"},
         4,
         QStringLiteral("Error when finalizing video encoding.")},
        {"the audio encoder fails",
         true,
         true,
         0,
         37,
         0,
         {"video Stop", "audio Stop", "writer Abort"},
         4,
         QStringLiteral("Error when finalizing audio encoding.")},
        {"the writer fails",
         true,
         true,
         0,
         0,
         2,
         {"video Stop", "audio Stop", "writer Stop"},
         4,
         QStringLiteral("Error when finalizing muxing.")},
        {"no encoder at all",
         false,
         false,
         0,
         0,
         26,
         {"writer Stop"},
         4,
         QStringLiteral("Error when finalizing muxing.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        video->stopResult = c.videoStop;
        audio->stopResult = c.audioStop;
        writer->stopResult = c.writerStop;
        auto exporter = Make();
        RunToEnd(*exporter, c.withVideo, c.withAudio);
        std::vector<std::string> finalising;
        // Leaves out the SetVideoEncoder and SetAudioEncoder calls of the start, so the journal
        // holds the finalisation only.
        for (const std::string& call : calls)
            if (call.find("Set") == std::string::npos)
                finalising.push_back(call);
        EXPECT_EQ(finalising, c.journal);
        ASSERT_NE(exporter->ProgressDialog(), nullptr);
        EXPECT_EQ(exporter->ProgressDialog()->GetState(), c.state);
        // A completed export and an error use different labels of the dialog, so the state decides
        // which one is read.
        EXPECT_EQ(c.state == 2 ? exporter->ProgressDialog()->Text()
                               : exporter->ProgressDialog()->MessageText(),
                  c.text);
        EXPECT_FALSE(exporter->HasWorker());
        EXPECT_FALSE(Document()->IsExporting());
        // The worker has to be gone and the context back on this thread, or the export of the next
        // row could not build its worker.
        EXPECT_EQ(QOpenGLContext::currentContext(), Document()->GetRenderContext()->Context());
        exporter->ProgressDialog()->accept();
    }
    // The flag was still clear when the last worker was made, since building one can fail and the
    // start would then be refused.
    EXPECT_FALSE(exportingWhenMade);
}

TEST_F(ExporterTest, AFailedFrameIsShownWithItsNumberAndAbortsEverything) {
    // Throws on the worker thread. The exception has to become an error report there, and the
    // exporter turns that report into the dialog's message on this thread.
    engines->onRender = [](int f) {
        if (f == 7)
            throw kcore::gl::KtGLexception("out of memory", 0x0505);
    };
    // Extends the timeline well beyond the failing frame, so the job ends because of the error and
    // not because it ran out of frames.
    project->Sequence()->Settings().SetFrameCount(60);
    auto exporter = Make();
    RunToEnd(*exporter, true, true);
    // After a failed frame nothing is finalised: both encoders and the writer are aborted without
    // a Stop call.
    EXPECT_EQ(calls, (std::vector<std::string>{"writer SetVideoEncoder", "writer SetAudioEncoder",
                                               "video Abort", "audio Abort", "writer Abort"}));
    ASSERT_NE(exporter->ProgressDialog(), nullptr);
    EXPECT_EQ(exporter->ProgressDialog()->GetState(), ExportProgressDialog::ExportError);
    // The GL out of memory error travels as frame status 7, which adds the second paragraph. The
    // number is the frame's position on the timeline, counted from 0.
    EXPECT_EQ(
        exporter->ProgressDialog()->MessageText(),
        QStringLiteral("Failed to render frame 7.\n\nThe GPU does not have enough video memory available."));
    exporter->ProgressDialog()->accept();
}

TEST_F(ExporterTest, EveryFrameStatusOfAnErrorHasItsMessage) {
    // Frame statuses 2 to 8 have their own text with the frame number. Values outside that range,
    // here 1 and 9, get the general message without a number.
    const std::pair<int, const char*> cases[] = {
        {2, "Failed to render frame 57."},
        {3, "Failed to push frame 57."},
        {4, "Failed to mix samples on frame 57."},
        {5, "Failed to push samples on frame 57."},
        {6, "Failed to write frame 57 to disk."},
        {7, "Failed to render frame 57.\n\nThe GPU does not have enough video memory available."},
        {8, "Failed to render frame 57.\n\nThere is not enough memory available.  Please close some other "
            "applications and try again."},
        {1, "Failed to render."},
        {9, "Failed to render."},
    };
    for (const auto& [status, message] : cases) {
        SCOPED_TRACE(status);
        auto exporter = Make();
        // A real export is started because the dialog that shows the message exists only once an
        // export has begun.
        ASSERT_TRUE(exporter->ExportImageSequence(QStringLiteral("/tmp"), {}));
        // The job's own reports are dropped: this one stands for them.
        ExportProgressDialog* dialog = exporter->ProgressDialog();
        // Calls the slot directly with an error at 12 percent on frame 57, so that each status can
        // be tried without provoking its failure.
        exporter->SlotExportCallback(2, 12.0, 57, status);
        EXPECT_EQ(dialog->MessageText(), QString::fromUtf8(message));
        dialog->accept();
        // Gives the started job up to 100 ms to end before the exporter is destroyed. The result
        // is not checked, as the job is not what this test is about.
        ProcessUntil([&] { return !exporter->HasWorker(); }, 100);
    }
}

TEST_F(ExporterTest, CancellingFromTheDialogAbortsEverythingAndClosesIt) {
    std::promise<void> cancelled;
    std::shared_future<void> waitForCancel = cancelled.get_future().share();
    // Holds the worker in the render of frame 2, so the click surely meets a running job. The
    // shared future is captured by copy because the hook has to be copyable.
    engines->onRender = [waitForCancel](int f) {
        if (f == 2)
            waitForCancel.wait();
    };
    auto exporter = Make();
    QSignalSpy finished(exporter.get(), &Exporter::SignalExportFinished);
    ASSERT_TRUE(exporter->ExportToWriter(writer, video, audio, VideoFrame(), AudioFrameData{48000}));
    // The worker records its frames under the engines' lock while this thread polls.
    ASSERT_TRUE(ProcessUntil([&] {
        const std::lock_guard lock(engines->mutex);
        // Frames 0, 1 and 2 are recorded, and the last of them is now waiting in the hook.
        return engines->renderedFrames.size() == 3;
    }));
    ExportProgressDialog* dialog = exporter->ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    QSignalSpy dialogDone(dialog, &ExportProgressDialog::SignalFinished);
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    // The click only asks for the cancel. The dialog stays open in this state until the worker,
    // still held in its frame, reports that it has stopped.
    EXPECT_EQ(dialog->GetState(), ExportProgressDialog::CancellingExport);
    EXPECT_EQ(dialog->HeaderTitle(), QStringLiteral("CANCELLING EXPORT..."));
    cancelled.set_value();
    ASSERT_TRUE(ProcessUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(dialogDone.count(), 1);
    // A cancel ends like a failure: encoders and writer are aborted, and none of them is stopped
    // as if the movie were complete.
    EXPECT_EQ(calls, (std::vector<std::string>{"writer SetVideoEncoder", "writer SetAudioEncoder",
                                               "video Abort", "audio Abort", "writer Abort"}));
    EXPECT_EQ(video->stops, 0);
    QTest::qWait(20);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(Document()->IsExporting());
    // No worker left: a late cancel changes the dialog only (it has closed here: nothing at all).
    exporter->SlotCancelExport();
    EXPECT_FALSE(exporter->HasWorker());
}

TEST_F(ExporterTest, AnImageSequenceEndsWithItsFolderAndTouchesNoWriter) {
    // Exports the composite shot of four frames made in SetUp, found through its id, so this also
    // covers a timeline other than the project's own sequence.
    auto exporter =
        std::make_unique<Exporter>(model, 1404, composition->ID(), oxel::ui::exportscreen::EntireTimeline,
                                   QStringLiteral("/tmp/frames"), nullptr);
    QSignalSpy finished(exporter.get(), &Exporter::SignalExportFinished);
    oxel::ui::exportscreen::ImageSequenceData images;
    images.width = 4;
    images.height = 4;
    const QString folder = QDir::tempPath();
    // The process id in the prefix keeps the files of test runs in the same temporary folder apart
    // and limits the clean-up below to files of this run.
    images.prefix = QStringLiteral("exporter_test_%1_").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(exporter->ExportImageSequence(folder, images));
    ASSERT_TRUE(ProcessUntil([&] { return finished.count() == 1; }));
    // The journal is shared by both encoders and the writer, so an empty list shows that none of
    // them took part.
    EXPECT_TRUE(calls.empty());
    ASSERT_NE(exporter->ProgressDialog(), nullptr);
    EXPECT_EQ(exporter->ProgressDialog()->GetState(), ExportProgressDialog::ExportComplete);
    // The dialog shows the path given to the constructor, not the folder the images were written
    // to.
    EXPECT_EQ(exporter->ProgressDialog()->Text(), QStringLiteral("/tmp/frames"));
    for (const QString& file : QDir(folder).entryList({images.prefix + QStringLiteral("*")}))
        QFile::remove(QDir(folder).filePath(file));
    exporter->ProgressDialog()->accept();
}

TEST_F(ExporterTest, TheFlagIsSetOnceTheJobIsQueuedAndClearedBeforeTheEnd) {
    auto exporter = Make();
    std::vector<bool> exportingAtEnd;
    // Reads the flag inside the signal itself. Read after the wait, it could not tell whether it
    // was cleared before or after the signal was sent.
    QObject::connect(exporter.get(), &Exporter::SignalExportFinished,
                     [&] { exportingAtEnd.push_back(Document()->IsExporting()); });
    oxel::ui::exportscreen::ImageSequenceData images;
    images.width = 4;
    images.height = 4;
    images.prefix = QStringLiteral("exporter_flag_%1_").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(exporter->ExportImageSequence(QDir::tempPath(), images));
    // Together these two lines fix the moment the flag is set: after the worker is made and before
    // the start returns.
    EXPECT_FALSE(exportingWhenMade);
    EXPECT_TRUE(Document()->IsExporting());
    ASSERT_TRUE(ProcessUntil([&] { return !exportingAtEnd.empty(); }));
    // One entry means that the signal came once, and its value that the flag was already clear by
    // then.
    EXPECT_EQ(exportingAtEnd, std::vector<bool>{false});
    ExportProgressDialog* dialog = exporter->ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    // Every progress report came before the end.
    EXPECT_EQ(dialog->Percent(), 100.0);
    EXPECT_EQ(dialog->GetState(), ExportProgressDialog::ExportComplete);
    for (const QString& file : QDir(QDir::tempPath()).entryList({images.prefix + QStringLiteral("*")}))
        QFile::remove(QDir(QDir::tempPath()).filePath(file));
    dialog->accept();
}

// The upload phase over a logged-in uploader and the loopback servers of the service and the
// sharing site; the worker finishes at once over scripted engines.
class ExporterUploadTest : public ExporterTest {
public:
    void SetUp() override {
        ExporterTest::SetUp();
        // Both servers have to run before the settings are written, because their port numbers go
        // into the addresses.
        ASSERT_TRUE(service.Start());
        ASSERT_TRUE(site.Start());
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(service.Port());
        sandbox.WriteUser(QStringLiteral("VideoSharing/LoginAddress"), base + QStringLiteral("/login"));
        sandbox.WriteUser(QStringLiteral("VideoSharing/UploadAddress"), base + QStringLiteral("/uploads"));
        sandbox.WriteUser(QStringLiteral("VideoSharing/WatchAddress"),
                          QStringLiteral("https://watch.crash.test"));
        sandbox.WriteUser(QStringLiteral("SharingNotice/Scheme"), QStringLiteral("http"));
        sandbox.WriteUser(QStringLiteral("SharingNotice/HostPrefix"), QStringLiteral("share"));
        sandbox.WriteUser(QStringLiteral("SharingNotice/HostRemainder"),
                          QStringLiteral(".crash.test/lorvex/"));
        sandbox.WriteUser(QStringLiteral("SharingNotice/Port"), site.Port());
        // The notice is addressed to a made-up host name, put together from the prefix and
        // remainder above. This setting directs the connection to the local server instead, so no
        // name has to be resolved.
        sandbox.WriteUser(QStringLiteral("SharingNotice/ConnectAddress"), QStringLiteral("127.0.0.1"));
        uploader->SetTitle(L"T");
        uploader->SetDescription(L"D");
        uploader->SetCategory(L"Film");
        uploader->SetTags(L"Lorvex");
        // The recording writer produces no file, so the movie to be uploaded has to be made by
        // hand.
        SetUpMovieAgain();
    }
    void TearDown() override {
        // Closes dialogs that a test left open, for instance when an ASSERT ended it early, before
        // the document they belong to is reset.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<ExportProgressDialog*>(window))
                window->close();
        oxel::ui::exportscreen::RemoveTemporaryExport(movie);
        ExporterTest::TearDown();
    }
    // Creates a new temporary path and a small file there. It is called again within a test,
    // because an upload removes its movie when it ends, whether it succeeded or not.
    void SetUpMovieAgain() {
        movie = oxel::ui::exportscreen::TemporaryExportPath(QStringLiteral(".mp4"));
        ASSERT_FALSE(movie.isEmpty());
        QFile file(movie);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("movie bytes");
    }
    // Uses up one request of the service and replaces its reply, so tests set the reply for the
    // upload after this call and count the login among the requests.
    void LogIn() {
        service.SetReply(loopback::HttpReply{200, {}, "Auth=t\n"});
        ASSERT_EQ(uploader->Login(L"ann", L"pw"), 0);
    }
    bool Start(Exporter& exporter, bool sendNotice = true) {
        return exporter.ExportForUpload(writer, video, audio, VideoFrame(), AudioFrameData{48000}, uploader,
                                        movie, QStringLiteral("ann"), sendNotice);
    }
    // The temporary movie has a folder of its own, so the removal is complete only when the folder
    // is gone too.
    bool MovieIsGone() const {
        return !QFileInfo::exists(movie) && !QFileInfo::exists(QFileInfo(movie).absolutePath());
    }

    apptest::SettingsSandbox sandbox;
    loopback::LoopbackServer service;
    loopback::LoopbackServer site;
    std::shared_ptr<oxel::ui::exportscreen::VideoSharingUploader> uploader =
        std::make_shared<oxel::ui::exportscreen::VideoSharingUploader>(L"Lorvex");
    QString movie;
};

TEST_F(ExporterUploadTest, AFinishedUploadShowsTheWatchAddressAndAFailedNoticeOnlyWarns) {
    LogIn();
    // The exporter needs the video id from this reply: v9 is put into the watch address, which
    // then goes percent-encoded into the notice to the sharing site.
    service.SetReply(loopback::HttpReply{
        201, {}, "<entry><media:group><vs:videoid>v9</vs:videoid></media:group></entry>"});
    // The notice is refused by a header although the HTTP status is 200, so the status alone must
    // not count as success.
    site.SetReply(loopback::HttpReply{200, {{"X-Oxel-Status", "failed"}}, ""});
    auto exporter = Make();
    QSignalSpy finished(exporter.get(), &Exporter::SignalExportFinished);
    ASSERT_TRUE(Start(*exporter));
    ASSERT_TRUE(ProcessUntil([&] { return finished.count() == 1; }));
    ExportProgressDialog* dialog = exporter->ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    // The movie is already uploaded when the notice fails, so the dialog still shows a complete
    // upload and the failure appears only as a warning prompt.
    EXPECT_EQ(dialog->GetState(), ExportProgressDialog::UploadComplete);
    EXPECT_EQ(prompts.Lines(), std::vector<std::string>{"warning|Export|Upload failed."});
    // One request for the login and one for the upload.
    ASSERT_EQ(service.Requests().size(), 2);
    EXPECT_TRUE(service.Requests().back().body.contains("movie bytes"));
    ASSERT_EQ(site.Requests().size(), 1);
    EXPECT_TRUE(
        site.Requests().front().body.contains("VideoURL=https%3A%2F%2Fwatch.crash.test%2Fwatch%3Fv%3Dv9"));
    EXPECT_TRUE(MovieIsGone());
    EXPECT_FALSE(exporter->HasWorker());
    EXPECT_FALSE(Document()->IsExporting());
    // The movie is finalised in the usual order; the upload phase adds no further calls to
    // encoders or writer.
    EXPECT_EQ(calls, (std::vector<std::string>{"writer SetVideoEncoder", "writer SetAudioEncoder",
                                               "video Stop", "audio Stop", "writer Stop"}));
    QTest::qWait(20);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ExporterUploadTest, UploadFailuresAreShownAndTheMovieIsRemoved) {
    struct Case {
        const char* name;
        bool logIn;
        loopback::HttpReply reply;
        std::string text;
    };
    // The row without a login has to come first: the uploader is shared by all rows and stays
    // logged in once a later one has called LogIn. An error described in the reply is shown in its
    // own words; an empty reply falls back to the text for a code.
    const std::vector<Case> cases = {
        {"no login", false, {}, oxel::ui::exportscreen::videosharing::UploadErrorText(36).toStdString()},
        {"the service's own refusal",
         true,
         {400, {}, "<errors><error><domain>d</domain><code>c</code><location>l</location></error></errors>"},
         "Video Sharing Upload Error:\n\nType: d\nReason: c\nDescription: l"},
        {"a refusal without a text",
         true,
         {403, {}, ""},
         oxel::ui::exportscreen::videosharing::UploadErrorText(16).toStdString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.logIn)
            LogIn();
        // Set after LogIn, which installs its own reply and would otherwise overwrite this one.
        service.SetReply(c.reply);
        auto exporter = Make();
        QSignalSpy finished(exporter.get(), &Exporter::SignalExportFinished);
        ASSERT_TRUE(Start(*exporter));
        ASSERT_TRUE(ProcessUntil([&] { return finished.count() == 1; }));
        ExportProgressDialog* dialog = exporter->ProgressDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetState(), ExportProgressDialog::UploadError);
        EXPECT_EQ(dialog->Text().toStdString(), c.text);
        EXPECT_TRUE(MovieIsGone());
        // The sharing site hears nothing of an upload that failed.
        EXPECT_TRUE(site.Requests().isEmpty());
        QTest::qWait(20);
        EXPECT_EQ(finished.count(), 1);
        dialog->close();
        // Makes a new movie for the next row, since this one has been removed. After the last row
        // none is needed.
        if (&c != &cases.back())
            SetUpMovieAgain();
    }
}

TEST_F(ExporterUploadTest, CancellingTheUploadClosesTheDialogAndRemovesTheMovie) {
    LogIn();
    service.SetReply(loopback::HttpReply{201, {}, "<entry/>", 10000});
    auto exporter = Make();
    QSignalSpy finished(exporter.get(), &Exporter::SignalExportFinished);
    ASSERT_TRUE(Start(*exporter));
    // The first request was the login, so the second is the upload itself. Once it has arrived the
    // rendering is over and the click cancels the upload, not the export job.
    ASSERT_TRUE(service.WaitForRequests(2));
    ExportProgressDialog* dialog = exporter->ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetState(), ExportProgressDialog::Uploading);
    QSignalSpy dialogDone(dialog, &ExportProgressDialog::SignalFinished);
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    // The dialog closes only when the upload has reported its cancel, so the exporter's finished
    // signal is awaited before the movie is checked.
    ASSERT_TRUE(ProcessUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(dialogDone.count(), 1) << "rejected once the upload reported its cancel";
    EXPECT_TRUE(MovieIsGone());
    EXPECT_FALSE(Document()->IsExporting());
    // A cancelled upload sends no notice either.
    EXPECT_TRUE(site.Requests().isEmpty());
}

TEST_F(ExporterUploadTest, AStartThatFailsRemovesTheMovie) {
    // The movie is the user's own until it is uploaded: nobody else may read it or its folder.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/lorvex-export-[^/]+/lorvex[A-Za-z0-9]{8}\\.mp4$"))
                    .match(movie)
                    .hasMatch())
        << movie.toStdString();
    // In Qt's permission flags this mask covers read, write and execute for the group and for
    // others, so the result is 0 only when the owner alone has access.
    EXPECT_EQ(QFileInfo(movie).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(QFileInfo(movie).absolutePath()).permissions() & 0x0077, 0);
    writer->setVideoResult = 30;
    auto exporter = Make();
    EXPECT_FALSE(Start(*exporter));
    // The export never began, yet the temporary movie was handed over with the call, so a refused
    // start has to remove it as well.
    EXPECT_TRUE(MovieIsGone());
    // Unlike the same refusal in a plain export to a writer, which aborts nothing, a start for an
    // upload also aborts the writer.
    EXPECT_EQ(calls, (std::vector<std::string>{"writer SetVideoEncoder", "writer Abort"}));
}

} // namespace
