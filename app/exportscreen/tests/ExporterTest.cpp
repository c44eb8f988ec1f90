// The exporter with recording encoders and writer: why a start is refused and what is then
// aborted, the finalisation order and its failures, the messages of failed frames, cancelling
// through the dialog, image sequences, and the order in which reports and flags arrive. Workers
// run for real over scripted engines.

#include "ExportTestSupport.h"
#include "ScriptedPrompts.h"

#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/ExportScreenModel.h>
#include <exportscreen/Exporter.h>

#include <glaro/gl/KtGLexception.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <future>
#include <thread>

namespace {

using namespace exporttest;
using oxel::ui::exportscreen::AudioFrameData;
using oxel::ui::exportscreen::ExportProgressDialog;
using oxel::ui::exportscreen::Exporter;
using oxel::ui::exportscreen::VideoFrameData;

class ExporterTest : public ::testing::Test {
public:
    void SetUp() override {
        project = MakeProject(25.0, 10);
        composition = AddComposition(project, 64, 36, 4);
        previous = Document()->GetProject();
        Document()->SetProject(project);
        Document()->SetExporting(false);
        Document()->GetRenderContext()->MakeCurrent();
        model = std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(Document());
        oxel::ui::exportscreen::SetExportDialogAnimationLengths(0, 0);
        video->calls = &calls;
        audio->calls = &calls;
        writer->calls = &calls;
        Exporter::SetWorkerFactory([this](const auto& document, const auto& v, const auto& a, auto callback) {
            ++workersMade;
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

    std::unique_ptr<Exporter> Make(int type = 1200, const kcore::KtID& id = {}) {
        return std::make_unique<Exporter>(model, type, id, oxel::ui::exportscreen::EntireTimeline,
                                          QStringLiteral("/tmp/out.mp4"), nullptr);
    }
    // Starts a movie export and waits until it has finished.
    void RunToEnd(Exporter& exporter, bool withVideo, bool withAudio) {
        QSignalSpy finished(&exporter, &Exporter::SignalExportFinished);
        ASSERT_TRUE(exporter.ExportToWriter(writer, withVideo ? video : nullptr, withAudio ? audio : nullptr,
                                            VideoFrame(), AudioFrameData{48000}));
        ASSERT_TRUE(ProcessUntil([&] { return finished.count() == 1; }));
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
    bool exportingWhenMade = true;
};

TEST_F(ExporterTest, ARefusedStartTellsWhyAndAbortsOnlyWhatItMust) {
    struct Case {
        const char* name;
        std::function<void(ExporterTest&)> arrange;
        int timelineType;
        bool unknownShot;
        std::string message;
        std::vector<std::string> journal;
    };
    const std::vector<Case> cases = {
        {"the muxer refuses the video encoder", [](ExporterTest& t) { t.writer->setVideoResult = 30; }, 1200, false,
         "critical|Export|Cannot connect the video encoder to muxer.", {"writer SetVideoEncoder"}},
        {"the muxer refuses the audio encoder", [](ExporterTest& t) { t.writer->setAudioResult = 30; }, 1200, false,
         "critical|Export|Cannot connect the audio encoder to muxer.",
         {"writer SetVideoEncoder", "writer SetAudioEncoder"}},
        {"the composite shot is gone", [](ExporterTest&) {}, 1404, true,
         "critical|Export|The timeline you have chosen no longer exists.",
         {"writer SetVideoEncoder", "writer SetAudioEncoder", "video Abort", "audio Abort", "writer Abort"}},
        {"an unknown timeline type", [](ExporterTest&) {}, 1300, false,
         "critical|Export|The timeline you have chosen no longer exists.",
         {"writer SetVideoEncoder", "writer SetAudioEncoder", "video Abort", "audio Abort", "writer Abort"}},
        {"no context to render with",
         [](ExporterTest&) {
             Exporter::SetWorkerFactory(nullptr);
             Document()->GetRenderContext()->Context()->doneCurrent();
         },
         1200, false,
         "critical|Export|Could not initialise the export renderer.\n\nAn OpenGL rendering context is not set for "
         "this thread",
         {"writer SetVideoEncoder", "writer SetAudioEncoder", "video Abort", "audio Abort", "writer Abort"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        prompts.Clear();
        writer->setVideoResult = writer->setAudioResult = 0;
        c.arrange(*this);
        auto exporter = Make(c.timelineType, c.unknownShot ? kcore::KtID::Generate() : kcore::KtID());
        QSignalSpy finished(exporter.get(), &Exporter::SignalExportFinished);
        EXPECT_FALSE(exporter->ExportToWriter(writer, video, audio, VideoFrame(), AudioFrameData{}));
        EXPECT_EQ(prompts.Lines(), std::vector<std::string>{c.message});
        EXPECT_EQ(calls, c.journal);
        EXPECT_EQ(exporter->ProgressDialog(), nullptr);
        EXPECT_FALSE(exporter->HasWorker());
        EXPECT_FALSE(Document()->IsExporting());
        QTest::qWait(10);
        EXPECT_EQ(finished.count(), 0);
        Document()->GetRenderContext()->MakeCurrent();
        Exporter::SetWorkerFactory([this](const auto& document, const auto& v, const auto& a, auto callback) {
            return std::make_shared<ExportActiveObject>(document, v, a, std::move(callback), engines);
        });
    }
    // A composite shot that is gone never got as far as a worker, and the GUI thread kept its context.
    EXPECT_EQ(workersMade, 0);
}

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
    const std::vector<Case> cases = {
        {"all well", true, true, 0, 0, 0, {"video Stop", "audio Stop", "writer Stop"}, 2, path},
        {"only sound", false, true, 0, 0, 0, {"audio Stop", "writer Stop"}, 2, path},
        {"the video encoder fails", true, true, 36, 0, 0, {"video Stop", "writer Abort"}, 4,
         QStringLiteral("Error when finalizing video encoding.")},
        {"the audio encoder fails", true, true, 0, 37, 0, {"video Stop", "audio Stop", "writer Abort"}, 4,
         QStringLiteral("Error when finalizing audio encoding.")},
        {"the writer fails", true, true, 0, 0, 2, {"video Stop", "audio Stop", "writer Stop"}, 4,
         QStringLiteral("Error when finalizing muxing.")},
        {"no encoder at all", false, false, 0, 0, 26, {"writer Stop"}, 4, QStringLiteral("Error when finalizing muxing.")},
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
        for (const std::string& call : calls)
            if (call.find("Set") == std::string::npos)
                finalising.push_back(call);
        EXPECT_EQ(finalising, c.journal);
        ASSERT_NE(exporter->ProgressDialog(), nullptr);
        EXPECT_EQ(exporter->ProgressDialog()->GetState(), c.state);
        EXPECT_EQ(c.state == 2 ? exporter->ProgressDialog()->Text() : exporter->ProgressDialog()->MessageText(), c.text);
        EXPECT_FALSE(exporter->HasWorker());
        EXPECT_FALSE(Document()->IsExporting());
        EXPECT_EQ(QOpenGLContext::currentContext(), Document()->GetRenderContext()->Context());
        exporter->ProgressDialog()->accept();
    }
    EXPECT_FALSE(exportingWhenMade);
}

TEST_F(ExporterTest, AFailedFrameIsShownWithItsNumberAndAbortsEverything) {
    engines->onRender = [](int f) {
        if (f == 7)
            throw kcore::gl::KtGLexception("out of memory", 0x0505);
    };
    project->Sequence()->Settings().SetFrameCount(60);
    auto exporter = Make();
    RunToEnd(*exporter, true, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"writer SetVideoEncoder", "writer SetAudioEncoder", "video Abort",
                                               "audio Abort", "writer Abort"}));
    ASSERT_NE(exporter->ProgressDialog(), nullptr);
    EXPECT_EQ(exporter->ProgressDialog()->GetState(), ExportProgressDialog::ExportError);
    EXPECT_EQ(exporter->ProgressDialog()->MessageText(),
              QStringLiteral("Failed to render frame 7.\n\nThe GPU does not have enough video memory available."));
    exporter->ProgressDialog()->accept();
}

TEST_F(ExporterTest, EveryFrameStatusOfAnErrorHasItsMessage) {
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
        ASSERT_TRUE(exporter->ExportImageSequence(QStringLiteral("/tmp"), {}));
        // The job's own reports are dropped: this one stands for them.
        ExportProgressDialog* dialog = exporter->ProgressDialog();
        exporter->SlotExportCallback(2, 12.0, 57, status);
        EXPECT_EQ(dialog->MessageText(), QString::fromUtf8(message));
        dialog->accept();
        ProcessUntil([&] { return !exporter->HasWorker(); }, 100);
    }
}

TEST_F(ExporterTest, CancellingFromTheDialogAbortsEverythingAndClosesIt) {
    std::promise<void> cancelled;
    std::shared_future<void> waitForCancel = cancelled.get_future().share();
    engines->onRender = [waitForCancel](int f) {
        if (f == 2)
            waitForCancel.wait();
    };
    auto exporter = Make();
    QSignalSpy finished(exporter.get(), &Exporter::SignalExportFinished);
    ASSERT_TRUE(exporter->ExportToWriter(writer, video, audio, VideoFrame(), AudioFrameData{48000}));
    ASSERT_TRUE(ProcessUntil([&] { return engines->renderedFrames.size() == 3; }));
    ExportProgressDialog* dialog = exporter->ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    QSignalSpy dialogDone(dialog, &ExportProgressDialog::SignalFinished);
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->GetState(), ExportProgressDialog::CancellingExport);
    EXPECT_EQ(dialog->HeaderTitle(), QStringLiteral("CANCELLING EXPORT..."));
    cancelled.set_value();
    ASSERT_TRUE(ProcessUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(dialogDone.count(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"writer SetVideoEncoder", "writer SetAudioEncoder", "video Abort",
                                               "audio Abort", "writer Abort"}));
    EXPECT_EQ(video->stops, 0);
    QTest::qWait(20);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(Document()->IsExporting());
    // No worker left: a late cancel changes the dialog only (it has closed here: nothing at all).
    exporter->SlotCancelExport();
    EXPECT_FALSE(exporter->HasWorker());
}

TEST_F(ExporterTest, AnImageSequenceEndsWithItsFolderAndTouchesNoWriter) {
    auto exporter = std::make_unique<Exporter>(model, 1404, composition->ID(), oxel::ui::exportscreen::EntireTimeline,
                                               QStringLiteral("/tmp/frames"), nullptr);
    QSignalSpy finished(exporter.get(), &Exporter::SignalExportFinished);
    oxel::ui::exportscreen::ImageSequenceData images;
    images.width = 4;
    images.height = 4;
    const QString folder = QDir::tempPath();
    images.prefix = QStringLiteral("exporter_test_%1_").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(exporter->ExportImageSequence(folder, images));
    ASSERT_TRUE(ProcessUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(calls.empty());
    ASSERT_NE(exporter->ProgressDialog(), nullptr);
    EXPECT_EQ(exporter->ProgressDialog()->GetState(), ExportProgressDialog::ExportComplete);
    EXPECT_EQ(exporter->ProgressDialog()->Text(), QStringLiteral("/tmp/frames"));
    for (const QString& file : QDir(folder).entryList({images.prefix + QStringLiteral("*")}))
        QFile::remove(QDir(folder).filePath(file));
    exporter->ProgressDialog()->accept();
}

TEST_F(ExporterTest, TheFlagIsSetOnceTheJobIsQueuedAndClearedBeforeTheEnd) {
    auto exporter = Make();
    std::vector<bool> exportingAtEnd;
    QObject::connect(exporter.get(), &Exporter::SignalExportFinished,
                     [&] { exportingAtEnd.push_back(Document()->IsExporting()); });
    oxel::ui::exportscreen::ImageSequenceData images;
    images.width = 4;
    images.height = 4;
    images.prefix = QStringLiteral("exporter_flag_%1_").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(exporter->ExportImageSequence(QDir::tempPath(), images));
    EXPECT_FALSE(exportingWhenMade);
    EXPECT_TRUE(Document()->IsExporting());
    ASSERT_TRUE(ProcessUntil([&] { return !exportingAtEnd.empty(); }));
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

} // namespace
