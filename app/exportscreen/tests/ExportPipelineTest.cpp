// The export worker's overlapped stages over the real render engine, encoders and writers: a job
// writes the same file as the same job done one frame at a time (decoded with FFmpeg's libraries),
// and a cancel, a refused frame or a failed render stops every stage, shows the message it always
// showed and leaves the target that was there untouched and nothing beside it.

#include "ExportTestSupport.h"
#include "MediaProbe.h"
#include "PlacedClip.h"
#include "RenderEngine.h"
#include "ScriptedPrompts.h"
#include "SmallFileSystem.h"
#include "TestMedia.h"
#include "ToolMedia.h"

#include <exportscreen/EncoderCreation.h>
#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/ExportScreenModel.h>
#include <exportscreen/Exporter.h>

#include <codec/PictureReader.h>
#include <common/document/PluginHostServices.h>
#include <common/lanes/HandOver.h>
#include <glaro/Glaro.h>
#include <glaro/gl/KtGLexception.h>
#include <media/KtEncoderAAC.h>
#include <media/KtEncoderAVI_PCM.h>
#include <media/KtEncoderAVI_Uncompressed.h>
#include <media/KtEncoderH264.h>
#include <media/KtMediaFileWriterAVI.h>
#include <media/KtMediaFileWriterMP4.h>
#include <media/MediaModel.h>
#include <project/AbstractPlugin.h>
#include <project/AbstractPluginManager.h>
#include <project/AssetLayer.h>
#include <project/AudioObject.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/EffectInstance.h>
#include <project/MediaAsset.h>
#include <project/MediaAudioStream.h>
#include <project/MediaManager.h>
#include <project/MediaVideoStream.h>
#include <project/PropertyValue.h>
#include <project/Transition.h>
#include <project/VisualObject.h>
#include <tovik/PluginManager.h>
#include <vimra/Vimra.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace exporttest;
using oxel::ui::exportscreen::AudioFrameData;
using oxel::ui::exportscreen::Exporter;
using oxel::ui::exportscreen::ExportProgressDialog;
using oxel::ui::exportscreen::VideoFrameData;

constexpr int kWidth = 64;
constexpr int kHeight = 36;
constexpr int kFrames = 12;

// From the export's worker: the cancel as the dialog's button gives it, on the program's thread,
// with the worker waiting until it is taken.
void CancelOnItsThread(Exporter& exporter) {
    std::promise<void> taken;
    oxel::ui::common::HandOver(&exporter, [&] {
        exporter.SlotCancelExport();
        taken.set_value();
    });
    taken.get_future().wait();
}

// A sequence of one clip whose picture moves from frame to frame and whose sound is a pattern.
class ExportPipeline : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        previous = Document()->GetProject();
        Document()->GetRenderContext()->MakeCurrent();
        oxel::ui::exportscreen::SetExportDialogAnimationLengths(0, 0);
        const QString clip = folder.filePath(QStringLiteral("clip.avi"));
        mediatest::MovieFixture movie;
        movie.container = "avi";
        mediatest::VideoFixture video;
        video.width = kWidth;
        video.height = kHeight;
        video.frames = kFrames;
        movie.video = video;
        mediatest::AudioFixture audio;
        audio.samples = 48000 * kFrames / 25;
        movie.audio = audio;
        mediatest::WriteMovie(clip.toStdString(), movie);

        project = MakeProject(25.0, kFrames);
        const auto sequence = project->Sequence();
        Document()->SetProject(project);
        apptest::UseEngine(Document(), project);
        const auto asset = project->Media().CreateMediaAsset(clip.toStdWString());
        project->Assets().AddAsset(asset);
        apptest::PlaceClip<oxel::project::VisualObject>(sequence, *sequence->VideoTracks().Front(), asset, 0,
                                                        kFrames);
        apptest::PlaceClip<oxel::project::AudioObject>(sequence, *sequence->AudioTracks().Front(), asset, 0,
                                                       kFrames);
    }
    void TearDown() override {
        Exporter::SetWorkerFactory(nullptr);
        oxel::ui::exportscreen::SetExportDialogAnimationLengths(-1, -1);
        Document()->SetProject(previous);
        Document()->SetExporting(false);
        Document()->GetRenderContext()->MakeCurrent();
    }

    static VideoFrameData Video() {
        VideoFrameData video;
        video.width = kWidth;
        video.height = kHeight;
        return video;
    }

    QTemporaryDir folder;
    oxel::project::ProjectPtr project;
    oxel::project::ProjectPtr previous;
};

// A writer and its encoders, set up as the export screen sets them up.
struct Output {
    std::shared_ptr<kstw::media::KtMediaFileWriterMP4> mp4;
    std::shared_ptr<kstw::media::KtMediaFileWriterAVI> avi;
    std::shared_ptr<kstw::media::KtAbstractVideoEncoder> video;
    std::shared_ptr<kstw::media::KtAbstractAudioEncoder> audio;

    static Output Mp4(const QString& path) {
        Output o;
        o.mp4 = std::make_shared<kstw::media::KtMediaFileWriterMP4>();
        auto video = std::make_shared<kstw::media::KtEncoderH264>();
        auto audio = std::make_shared<kstw::media::KtEncoderAAC>();
        EXPECT_EQ(o.mp4->Initialize(path.toStdWString(),
                                    kstw::media::KtMediaFileWriterMP4::CompatibilityDefault, 0),
                  0);
        EXPECT_EQ(video->Initialize(kstw::media::KtEncoderH264::High, kstw::media::KtEncoderH264::Level4,
                                    kstw::media::KtEncoderH264::VariableBitrate, 2000000, 2400000, kWidth,
                                    kHeight, 25.0, kstw::media::FieldsProgressive,
                                    kstw::media::PixelAspectSquare),
                  0);
        EXPECT_EQ(audio->Initialize(kstw::media::KtEncoderAAC::ProfileLC, kstw::media::KtEncoderAAC::Stereo,
                                    kstw::media::KtEncoderAAC::Rate48000,
                                    kstw::media::KtEncoderAAC::Bitrate192k),
                  0);
        EXPECT_EQ(o.mp4->SetVideoEncoder(video.get()), 0);
        EXPECT_EQ(o.mp4->SetAudioEncoder(audio.get()), 0);
        o.video = video;
        o.audio = audio;
        return o;
    }
    static Output Avi(const QString& path) {
        Output o;
        o.avi = std::make_shared<kstw::media::KtMediaFileWriterAVI>();
        auto video = std::make_shared<kstw::media::KtEncoderAVI_Uncompressed>();
        auto audio = std::make_shared<kstw::media::KtEncoderAVI_PCM>();
        EXPECT_EQ(o.avi->Initialize(path.toStdWString(), 0), 0);
        EXPECT_EQ(video->Initialize(o.avi.get(), kWidth, kHeight, 25.0,
                                    kstw::media::KtEncoderAVI_Uncompressed::Depth24),
                  0);
        EXPECT_EQ(audio->Initialize(o.avi.get(), kstw::media::KtEncoderAVI_PCM::Stereo,
                                    kstw::media::KtEncoderAVI_PCM::Rate48000),
                  0);
        EXPECT_EQ(o.avi->SetVideoEncoder(video.get()), 0);
        EXPECT_EQ(o.avi->SetAudioEncoder(audio.get()), 0);
        o.video = video;
        o.audio = audio;
        return o;
    }
    void Finish() {
        EXPECT_EQ(video->Stop(), 0);
        EXPECT_EQ(audio->Stop(), 0);
        EXPECT_EQ(mp4 ? mp4->Stop() : avi->Stop(), 0);
    }
};

std::vector<Report> ProgressThenFinished(int frames) {
    std::vector<Report> expected;
    double percent = 0.0;
    for (int f = 0; f < frames; ++f) {
        percent += 100.0 / frames;
        expected.push_back({0, percent, f, 1});
    }
    expected.push_back({1, 100.0, -1, 1});
    return expected;
}

// The worker's export of the fixture's sequence into the output, whose file is then finished:
// progress once a frame, in order, up to 100 %.
void ExportInto(const oxel::project::ProjectPtr& project, Output& output, int depth) {
    Reports reports;
    {
        ExportActiveObject worker(Document(), output.video, output.audio, reports.Callback(), nullptr, depth);
        worker.ExportVideo(project->Sequence(), oxel::ui::exportscreen::EntireTimeline,
                           ExportPipeline::Video(), AudioFrameData{48000});
        ASSERT_TRUE(reports.WaitForEnd());
    }
    EXPECT_EQ(reports.All(), ProgressThenFinished(kFrames));
    output.Finish();
}

TEST_F(ExportPipeline, WritesTheSameFileAsTheSameJobDoneOneFrameAtATime) {
    struct Case {
        const char* name;
        Output (*make)(const QString&);
        const char* suffix;
    };
    const Case cases[] = {{"MP4, H.264 and AAC", &Output::Mp4, "mp4"},
                          {"AVI, uncompressed and PCM", &Output::Avi, "avi"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::filesystem::path> files;
        for (const int depth : {ExportActiveObject::kPipelineDepth, 1}) {
            const QString path =
                folder.filePath(QStringLiteral("depth%1.%2").arg(depth).arg(QLatin1String(c.suffix)));
            Output output = c.make(path);
            ExportInto(project, output, depth);
            files.push_back(path.toStdString());
        }
        const auto pipelined = mediatest::DecodePictures(files[0]);
        const auto oneByOne = mediatest::DecodePictures(files[1]);
        ASSERT_EQ(pipelined.size(), std::size_t(kFrames));
        ASSERT_EQ(oneByOne.size(), std::size_t(kFrames));
        // The fixture moves: a worker that pushed one frame twice would not pass.
        EXPECT_NE(oneByOne.front(), oneByOne.back());
        for (int f = 0; f < kFrames; ++f)
            EXPECT_TRUE(pipelined[f] == oneByOne[f]) << "frame " << f;
        const auto samples = mediatest::DecodeSamples(files[1]);
        EXPECT_GE(samples.size(), std::size_t(48000 * kFrames / 25 * 2));
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; }));
        EXPECT_TRUE(mediatest::DecodeSamples(files[0]) == samples);
    }
}

TEST_F(ExportPipeline, WritesTheSameImagesAsTheSameJobDoneOneFrameAtATime) {
    for (const int format :
         {oxel::ui::exportscreen::ImageFormatPNG, oxel::ui::exportscreen::ImageFormatEXR}) {
        SCOPED_TRACE(format);
        oxel::ui::exportscreen::ImageSequenceData images;
        images.width = kWidth;
        images.height = kHeight;
        images.prefix = QStringLiteral("frame_");
        images.imageFormat = format;
        images.colorDepth = 1002;
        std::vector<QStringList> written;
        std::vector<QString> folders;
        for (const int depth : {ExportActiveObject::kPipelineDepth, 1}) {
            const QString into = folder.filePath(QStringLiteral("images%1-%2").arg(format).arg(depth));
            ASSERT_TRUE(QDir().mkpath(into));
            Reports reports;
            {
                ExportActiveObject worker(Document(), nullptr, nullptr, reports.Callback(), nullptr, depth);
                worker.ExportImageSequence(project->Sequence(), into, oxel::ui::exportscreen::EntireTimeline,
                                           images);
                ASSERT_TRUE(reports.WaitForEnd());
            }
            EXPECT_EQ(reports.All(), ProgressThenFinished(kFrames));
            written.push_back(QDir(into).entryList(QDir::Files, QDir::Name));
            folders.push_back(into);
        }
        ASSERT_EQ(written[0].size(), kFrames);
        ASSERT_EQ(written[0], written[1]);
        const auto bytes = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        EXPECT_NE(bytes(QDir(folders[1]).filePath(written[1].front())),
                  bytes(QDir(folders[1]).filePath(written[1].back())));
        for (const QString& name : written[0])
            EXPECT_TRUE(bytes(QDir(folders[0]).filePath(name)) == bytes(QDir(folders[1]).filePath(name)))
                << name.toStdString();
    }
}

// The real engines with a scripted failure or cancel at a frame's render.
class InterruptedEngines : public oxel::ui::exportscreen::ExportEngines {
public:
    explicit InterruptedEngines(std::function<void(int)> atRender)
        : ExportEngines(Document()->GetGlaro()), m_atRender(std::move(atRender)) {}
    void StartFrame(const oxel::project::EditorSequencePtr& timeline, int frame, std::int32_t bpc,
                    kstw::media::KtChannelOrder order, oxel::glaro::ScaleMode scaleMode,
                    oxel::glaro::AspectMode aspectMode, int width, int height) override {
        m_atRender(frame);
        ExportEngines::StartFrame(timeline, frame, bpc, order, scaleMode, aspectMode, width, height);
    }

private:
    std::function<void(int)> m_atRender;
};

// The H.264 encoder, refusing one frame; it counts what reaches it, and what as planes, and keeps
// each picture's bytes (the rows, or the three planes one after the other) when asked to.
class RefusingH264 : public kstw::media::KtEncoderH264 {
public:
    int refuse = -1;
    bool keep = false;
    std::atomic<int> pushed{0};
    std::atomic<int> asPlanes{0};
    // Pushed from the writer's one thread, read once the export has ended.
    std::vector<std::vector<std::uint8_t>> kept;
    int PushFrame(unsigned char* pixels, int stride, int width, int height,
                  kstw::media::KtChannelOrder order) override {
        const int n = pushed++;
        if (keep)
            kept.emplace_back(pixels, pixels + std::size_t(stride) * std::size_t(height));
        return n == refuse ? 36 : KtEncoderH264::PushFrame(pixels, stride, width, height, order);
    }
    int PushPlanes(const unsigned char* const planes[3], const int strides[3], int width,
                   int height) override {
        const int n = pushed++;
        ++asPlanes;
        if (keep) {
            std::vector<std::uint8_t>& picture = kept.emplace_back();
            for (int p = 0; p < 3; ++p) {
                const std::size_t rows = std::size_t(p == 0 ? height : (height + 1) / 2);
                picture.insert(picture.end(), planes[p], planes[p] + std::size_t(strides[p]) * rows);
            }
        }
        return n == refuse ? 36 : KtEncoderH264::PushPlanes(planes, strides, width, height);
    }
};

// An MP4 export reads back as the encoder's planes the frames the engine mixes into them (here a
// clip whose last effect is a run of pixel stages: its frame is never drawn) and the others packed,
// for the H.264 encoder to convert; LORVEX_PLANE_FRAMES=export (or =1, which a run of this suite
// sets) reads every frame as planes, =packed none.
TEST_F(ExportPipeline, AnMp4ExportReadsBackAsPlanesTheFramesTheEngineMixesIntoThem) {
    const QByteArray chosen = qgetenv("LORVEX_PLANE_FRAMES");
    const bool always = chosen == "export" || chosen == "1";
    const bool never = chosen == "packed";
    EXPECT_EQ(oxel::glaro::Glaro::PlaneFramesWanted(), !never);
    EXPECT_EQ(oxel::glaro::Glaro::PlaneFramesOnlyWhereMixed(), !always && !never);
    const auto previousPlugins = Document()->GetPluginManager();
    const auto plugins = oxel::tovik::PluginManager::Create(
        Document()->GetRenderContext(), LORVEX_PLUGIN_FOLDER, L"Lorvex",
        oxel::ui::common::PluginHostServices::CallbackTable(), oxel::tovik::PluginManager::LogErrors, false);
    std::shared_ptr<oxel::project::AbstractPlugin> brightness;
    for (const auto& plugin : plugins->Plugins())
        if (plugin->Name() == L"Brightness & Contrast")
            brightness = plugin;
    ASSERT_TRUE(brightness);
    Document()->SetPluginManager(plugins);
    struct Restore {
        std::shared_ptr<oxel::project::AbstractPluginManager> plugins;
        ~Restore() { Document()->SetPluginManager(plugins); }
    } restore{previousPlugins};
    const auto clip = std::dynamic_pointer_cast<oxel::project::VisualObject>(
        project->Sequence()->VideoTracks().Front()->Objects().FirstByTime());
    ASSERT_TRUE(clip);
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "a clip with a run of stages" : "a clip without effects");
        if (run) {
            auto effect = oxel::project::EffectInstance::Create(brightness);
            effect->SetParent(clip->ID(), clip->ParentSequenceID());
            effect->Animation().SetStaticValue("brightness", 30.0f);
            clip->AddEffect(effect);
        }
        const QString path = folder.filePath(run ? QStringLiteral("run.mp4") : QStringLiteral("plain.mp4"));
        Output output = Output::Mp4(path);
        auto video = std::make_shared<RefusingH264>();
        ASSERT_EQ(video->Initialize(kstw::media::KtEncoderH264::High, kstw::media::KtEncoderH264::Level4,
                                    kstw::media::KtEncoderH264::VariableBitrate, 2000000, 2400000, kWidth,
                                    kHeight, 25.0, kstw::media::FieldsProgressive,
                                    kstw::media::PixelAspectSquare),
                  0);
        ASSERT_EQ(output.mp4->SetVideoEncoder(video.get()), 0);
        output.video = video;
        ExportInto(project, output, ExportActiveObject::kPipelineDepth);
        EXPECT_EQ(video->pushed, kFrames);
        EXPECT_EQ(video->asPlanes, always || (run && !never) ? kFrames : 0);
        // Every frame written, and the picture moves: not one frame's planes pushed again and again.
        const auto exported = mediatest::DecodePictures(path.toStdString());
        ASSERT_EQ(exported.size(), std::size_t(kFrames));
        EXPECT_NE(exported.front(), exported.back());
    }
}

TEST_F(ExportPipeline, ACancelOrAFailureStopsEveryStageAndKeepsTheTargetItReplaces) {
    struct Case {
        const char* name;
        int cancelAt;     // -1: none
        int refuseAt;     // the n-th frame the encoder refuses; -1: none
        int failRenderAt; // -1: none
        bool outOfMemory;
        const char* message; // empty: a cancel, which closes the dialog
    };
    const Case cases[] = {
        {"cancel at the first frame", 0, -1, -1, false, ""},
        {"cancel at a middle frame", kFrames / 2, -1, -1, false, ""},
        {"cancel at the last frame", kFrames - 1, -1, -1, false, ""},
        {"the writer refuses frame 5", -1, 5, -1, false, "Failed to push frame 5."},
        {"a render fails at frame 3", -1, -1, 3, false, "Failed to render frame 3."},
        {"the GPU runs out of memory at frame 0", -1, -1, 0, true,
         "Failed to render frame 0.\n\nThe GPU does not have enough video memory available."},
    };
    const QByteArray old("the movie that was here before");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("export.mp4"));
        {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        apptest::ScriptedPrompts prompts;
        const auto model = std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(Document());
        Exporter exporter(model, 1200, {}, oxel::ui::exportscreen::EntireTimeline, target, nullptr);
        const auto engines = std::make_shared<InterruptedEngines>([&](int f) {
            if (f == c.cancelAt)
                CancelOnItsThread(exporter);
            if (f == c.failRenderAt) {
                if (c.outOfMemory)
                    throw kcore::gl::KtGLexception("out of memory", 0x0505);
                throw std::runtime_error("a layer could not be drawn");
            }
        });
        Exporter::SetWorkerFactory([&](const auto& document, const auto& v, const auto& a, auto callback) {
            return std::make_shared<ExportActiveObject>(document, v, a, std::move(callback), engines);
        });
        int result = 0;
        const auto writer = oxel::ui::exportscreen::CreateMP4WriterAdapter(target, &result);
        ASSERT_EQ(result, 0);
        const auto video = std::make_shared<RefusingH264>();
        video->refuse = c.refuseAt;
        ASSERT_EQ(video->Initialize(kstw::media::KtEncoderH264::High, kstw::media::KtEncoderH264::Level4,
                                    kstw::media::KtEncoderH264::VariableBitrate, 2000000, 2400000, kWidth,
                                    kHeight, 25.0, kstw::media::FieldsProgressive,
                                    kstw::media::PixelAspectSquare),
                  0);
        const auto audio = std::make_shared<kstw::media::KtEncoderAAC>();
        ASSERT_EQ(audio->Initialize(kstw::media::KtEncoderAAC::ProfileLC, kstw::media::KtEncoderAAC::Stereo,
                                    kstw::media::KtEncoderAAC::Rate48000,
                                    kstw::media::KtEncoderAAC::Bitrate192k),
                  0);
        QSignalSpy finished(&exporter, &Exporter::SignalExportFinished);
        ASSERT_TRUE(exporter.ExportToWriter(writer, video, audio, Video(), AudioFrameData{48000}));
        ASSERT_TRUE(ProcessUntil([&] { return finished.count() == 1; }));
        const int pushedAtEnd = video->pushed;
        QTest::qWait(50);
        // Nothing reaches the encoder once the job has reported its end.
        EXPECT_EQ(video->pushed, pushedAtEnd);
        if (c.cancelAt >= 0) {
            // The frame that was rendering when the cancel came is the last one written.
            EXPECT_EQ(pushedAtEnd, c.cancelAt + 1);
            EXPECT_FALSE(exporter.HasWorker());
        } else {
            ASSERT_NE(exporter.ProgressDialog(), nullptr);
            EXPECT_EQ(exporter.ProgressDialog()->GetState(), ExportProgressDialog::ExportError);
            EXPECT_EQ(exporter.ProgressDialog()->MessageText(), QString::fromUtf8(c.message));
            exporter.ProgressDialog()->accept();
            ASSERT_TRUE(ProcessUntil([&] { return !exporter.HasWorker(); }));
        }
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), old);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("export.mp4")});
    }
}

// An H.264 clip of frames pictures with a key frame every ten and two B-frames, so that a clip of it
// mostly starts between key frames.
void WriteClipOfShortGroups(const QString& path, int frames) {
    mediatest::MovieFixture movie;
    movie.container = "mp4";
    mediatest::VideoFixture video;
    video.codec = "libx264";
    video.width = kWidth;
    video.height = kHeight;
    video.frames = frames;
    video.options = "keyint=10:min-keyint=10:scenecut=0:bf=2";
    movie.video = video;
    mediatest::WriteMovie(path.toStdString(), movie);
}

// The real modules, loaded for one test: the document works with them until the end of the scope,
// which gives it back its own project, modules and current context.
class RealModules {
public:
    RealModules()
        : project_(Document()->GetProject()), previous_(Document()->GetPluginManager()),
          plugins_(oxel::tovik::PluginManager::Create(Document()->GetRenderContext(), LORVEX_PLUGIN_FOLDER,
                                                      L"Lorvex",
                                                      oxel::ui::common::PluginHostServices::CallbackTable(),
                                                      oxel::tovik::PluginManager::LogErrors, false)) {
        Document()->SetPluginManager(plugins_);
    }
    ~RealModules() {
        Document()->SetProject(project_);
        Document()->SetPluginManager(previous_);
        Document()->GetRenderContext()->MakeCurrent();
    }
    RealModules(const RealModules&) = delete;
    RealModules& operator=(const RealModules&) = delete;

    // A project of these modules whose sequence of length frames at the tests' size and 25 frames a
    // second is the document's, rendered by the document's engine.
    std::pair<oxel::project::ProjectPtr, oxel::project::EditorSequencePtr> NewDocument(int length) const {
        auto project = oxel::project::Project::Create(plugins_);
        auto sequence =
            oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_None, length);
        sequence->Settings().SetWidth(kWidth);
        sequence->Settings().SetHeight(kHeight);
        sequence->Settings().SetFrameRate(25);
        project->SetSequence(sequence);
        Document()->SetProject(project);
        apptest::UseEngine(Document(), project);
        return {project, sequence};
    }
    std::shared_ptr<oxel::project::AbstractPlugin> Named(const std::wstring& name) const {
        for (const auto& plugin : plugins_->Plugins())
            if (plugin->Name() == name)
                return plugin;
        return nullptr;
    }

private:
    oxel::project::ProjectPtr project_;
    std::shared_ptr<oxel::project::AbstractPluginManager> previous_;
    std::shared_ptr<oxel::project::AbstractPluginManager> plugins_;
};

// Grain and Noise take their pattern from the frame's time and their seed alone: the same clip
// exported to MP4 again, and again on two lanes, hands the encoder the same pictures, and the files
// decode to the same frames. The clip is longer than 500 ms, after which the pattern's time starts
// again. At this size libx264 codes below its rate ceiling and alike on every run; at real sizes,
// where its threads' rate control codes the same pictures into another stream on every run, the
// pictures handed to it are what a seeded effect answers for.
TEST_F(ExportPipeline, TheSameClipWithGrainOrNoiseGivesTheEncoderTheSamePicturesOnEveryExport) {
    const QString source = folder.filePath(QStringLiteral("clip.mp4"));
    WriteClipOfShortGroups(source, 40);
    const RealModules modules;
    constexpr int kLength = 30;
    using Values = std::vector<std::pair<const char*, oxel::project::PropertyValue>>;
    const std::pair<const wchar_t*, Values> grain{L"Grain", {{"amount", 80.0f}, {"size", 2.0f}, {"seed", 7}}};
    const std::pair<const wchar_t*, Values> noise{L"Noise", {{"amount", 40.0f}, {"seed", 3}}};
    const struct {
        const char* name;
        std::vector<std::pair<const wchar_t*, Values>> effects;
        // The frames leave the engine as planes made from the clip's picture through the last run.
        bool planes;
    } cases[] = {
        {"Grain", {grain}, false},
        {"Noise", {noise}, true},
        {"Grain then Noise", {grain, noise}, true},
    };
    const bool packedOnly = qgetenv("LORVEX_PLANE_FRAMES") == "packed";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [project, sequence] = modules.NewDocument(kLength);
        const auto asset = project->Media().CreateMediaAsset(source.toStdWString());
        project->Assets().AddAsset(asset);
        const auto clip = apptest::PlaceClip<oxel::project::VisualObject>(
            sequence, *sequence->VideoTracks().Front(), asset, 0, kLength);
        for (const auto& [name, values] : c.effects) {
            const auto plugin = modules.Named(name);
            ASSERT_TRUE(plugin);
            auto effect = oxel::project::EffectInstance::Create(plugin);
            effect->SetParent(clip->ID(), clip->ParentSequenceID());
            for (const auto& [key, value] : values)
                effect->Animation().SetStaticValue(key, value);
            clip->AddEffect(effect);
        }
        const int lanes[] = {1, 1, 2};
        std::vector<std::vector<std::vector<std::uint8_t>>> pushed, decoded;
        for (std::size_t run = 0; run < std::size(lanes); ++run) {
            const QString path = folder.filePath(QStringLiteral("export%1.mp4").arg(run));
            Output output = Output::Mp4(path);
            auto video = std::make_shared<RefusingH264>();
            video->keep = true;
            ASSERT_EQ(video->Initialize(kstw::media::KtEncoderH264::High, kstw::media::KtEncoderH264::Level4,
                                        kstw::media::KtEncoderH264::VariableBitrate, 2000000, 2400000, kWidth,
                                        kHeight, 25.0, kstw::media::FieldsProgressive,
                                        kstw::media::PixelAspectSquare),
                      0);
            ASSERT_EQ(output.mp4->SetVideoEncoder(video.get()), 0);
            output.video = video;
            Reports reports;
            {
                ExportActiveObject worker(Document(), output.video, output.audio, reports.Callback(), nullptr,
                                          ExportActiveObject::kPipelineDepth, lanes[run]);
                worker.ExportVideo(sequence, oxel::ui::exportscreen::EntireTimeline, ExportPipeline::Video(),
                                   AudioFrameData{48000});
                ASSERT_TRUE(reports.WaitForEnd(60000));
            }
            EXPECT_EQ(reports.All(), ProgressThenFinished(kLength));
            output.Finish();
            if (c.planes && !packedOnly) {
                EXPECT_EQ(video->asPlanes, kLength);
            }
            pushed.push_back(video->kept);
            decoded.push_back(mediatest::DecodePictures(path.toStdString()));
        }
        ASSERT_EQ(pushed[0].size(), std::size_t(kLength));
        ASSERT_EQ(decoded[0].size(), std::size_t(kLength));
        for (int f = 1; f < kLength; ++f)
            EXPECT_NE(pushed[0][f], pushed[0][f - 1]) << "the pattern moves, frame " << f;
        for (std::size_t run = 1; run < std::size(lanes); ++run) {
            SCOPED_TRACE(run == 1 ? "the same export again" : "on two lanes");
            ASSERT_EQ(pushed[run].size(), pushed[0].size());
            ASSERT_EQ(decoded[run].size(), decoded[0].size());
            for (int f = 0; f < kLength; ++f) {
                EXPECT_TRUE(pushed[run][f] == pushed[0][f]) << "pushed frame " << f;
                EXPECT_TRUE(decoded[run][f] == decoded[0][f]) << "decoded frame " << f;
            }
        }
    }
}

// Two clips of one H.264 file joined by a dissolve, each starting between key frames. Outside an
// export both sides read through the asset's one decoder, which every dissolve frame moves back and
// forth; in an export each clip decodes forward through a reader of its own, opened at its first
// frame and closed once it is no longer rendered, and the pictures stay those of the one decoder.
TEST(ExportReads, EachClipOfOneFileDecodesForwardThroughAReaderOfItsOwn) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Document()->GetRenderContext()->MakeCurrent();
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    WriteClipOfShortGroups(clip, 40);
    const RealModules modules;
    const auto dissolve = modules.Named(L"Cross Dissolve");
    ASSERT_TRUE(dissolve);
    constexpr int kLength = 24;
    const auto [project, sequence] = modules.NewDocument(kLength);
    const auto asset = project->Media().CreateMediaAsset(clip.toStdWString());
    project->Assets().AddAsset(asset);
    // A shows source frames 28 to 39 (starting mid-GOP) and holds the file's last picture through
    // the dissolve's second half (frames 12 to 14); B reads source frames 2 to 16 (starting mid-GOP
    // in the dissolve's first half). The held picture must keep A's reader.
    oxel::project::VisualObjectPtr clips[2];
    const int in[2] = {28, 5};
    for (int i = 0; i < 2; ++i) {
        clips[i] = apptest::PlaceClip<oxel::project::VisualObject>(
            sequence, *sequence->VideoTracks().Front(), asset, i * kLength / 2, (i + 1) * kLength / 2);
        clips[i]->SetAssetInstanceStart(in[i]);
    }
    auto transition = oxel::project::Transition::Create(dissolve);
    transition->SetLength(6);
    transition->SetRelativeStartFrame(-3);
    transition->SetFromObject(clips[0]->ID());
    clips[0]->SetOutgoingTransition(transition);
    transition->SetToObject(clips[1]->ID());
    clips[1]->SetIncomingTransition(transition);

    const auto glaro = Document()->GetGlaro();
    ASSERT_TRUE(glaro);
    const std::uint32_t size = kWidth * kHeight * 4;
    using Pictures = std::vector<std::vector<std::uint8_t>>;
    const auto render = [&](Pictures& pictures, int& lanesAfterTheCut) {
        for (int f = 0; f < kLength; ++f) {
            std::vector<std::uint8_t> picture(size);
            glaro->RenderFrame(sequence, f, oxel::project::BPC_8BitInteger, kstw::media::BGRA,
                               oxel::glaro::ScaleStretch, oxel::glaro::AspectSquare, kWidth, kHeight, size,
                               picture.data());
            pictures.push_back(std::move(picture));
            if (f == 18)
                lanesAfterTheCut = glaro->PlaybackReadAheadClips();
        }
    };

    Pictures shared;
    int sharedLanes = -1;
    const codec::PictureReaderStatistics start = codec::PictureReaderTotals();
    render(shared, sharedLanes);
    const codec::PictureReaderStatistics middle = codec::PictureReaderTotals();
    Pictures own;
    int ownLanes = -1;
    glaro->BeginExport();
    render(own, ownLanes);
    const int lanesAtTheEnd = glaro->PlaybackReadAheadClips();
    glaro->EndExport();
    const codec::PictureReaderStatistics end = codec::PictureReaderTotals();
    const int sharedSeeks = middle.seeks - start.seeks;
    const int ownSeeks = end.seeks - middle.seeks;

    // At most one repositioning per clip start; the shared decoder needs many more for the same frames.
    EXPECT_LE(ownSeeks, 2);
    EXPECT_GT(sharedSeeks, 2 * ownSeeks + 4) << "the fixture no longer makes the sides fight over a decoder";
    EXPECT_LT(end.decoded - middle.decoded, middle.decoded - start.decoded);
    // Once A is no longer rendered its reader is closed, and the export closes B's.
    EXPECT_EQ(sharedLanes, 0);
    EXPECT_EQ(ownLanes, 1);
    EXPECT_EQ(lanesAtTheEnd, 1);
    EXPECT_EQ(glaro->PlaybackReadAheadClips(), 0);
    ASSERT_EQ(own.size(), shared.size());
    EXPECT_NE(shared[0], shared[kLength - 1]);
    EXPECT_NE(shared[11], shared[10]);
    for (int f = 0; f < kLength; ++f)
        EXPECT_TRUE(own[f] == shared[f]) << "frame " << f;
}

// An export starts each clip a second before it is first shown, in the lane its render then takes:
// the clip's reader is open and its first picture decoded before the render gets there, on one
// engine reading in step and on engines sharing the reads, after a cut and into a dissolve (shown
// before the clip starts), from the file of the clip before it or from another. A clip further
// away than that is not read yet; and the pictures are those the export shows without it.
TEST(ExportReads, EachUpcomingClipIsDecodedInItsRendersLaneBeforeItsFirstFrame) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Document()->GetRenderContext()->MakeCurrent();
    QString files[2];
    for (int i = 0; i < 2; ++i) {
        files[i] = folder.filePath(QStringLiteral("clip%1.mp4").arg(i));
        WriteClipOfShortGroups(files[i], 70);
    }
    const RealModules modules;
    const auto dissolve = modules.Named(L"Cross Dissolve");
    ASSERT_TRUE(dissolve);

    struct Case {
        const char* name;
        bool shared;
        bool dissolve;
        bool otherFile;
    };
    const Case cases[] = {
        {"in step, a cut within one file", false, false, false},
        {"in step, a dissolve into another file", false, true, true},
        {"shared reads, a cut to another file", true, false, true},
        {"shared reads, a dissolve within one file", true, true, false},
    };
    constexpr int kLength = 100;
    constexpr int kCut = 60;
    constexpr int kWindow = 25;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [project, sequence] = modules.NewDocument(kLength);
        oxel::project::MediaAssetPtr assets[2];
        for (int i = 0; i < 2; ++i) {
            assets[i] = project->Media().CreateMediaAsset(files[i].toStdWString());
            project->Assets().AddAsset(assets[i]);
        }
        oxel::project::VisualObjectPtr clips[2];
        const int in[2] = {3, 7};
        for (int i = 0; i < 2; ++i) {
            clips[i] = apptest::PlaceClip<oxel::project::VisualObject>(
                sequence, *sequence->VideoTracks().Front(), assets[i == 1 && c.otherFile ? 1 : 0],
                i == 0 ? 0 : kCut, i == 0 ? kCut : kLength);
            clips[i]->SetAssetInstanceStart(in[i]);
        }
        // The second clip is first shown at shown, its source frame first there.
        int shown = kCut;
        if (c.dissolve) {
            auto transition = oxel::project::Transition::Create(dissolve);
            transition->SetLength(10);
            transition->SetRelativeStartFrame(-5);
            transition->SetFromObject(clips[0]->ID());
            clips[0]->SetOutgoingTransition(transition);
            transition->SetToObject(clips[1]->ID());
            clips[1]->SetIncomingTransition(transition);
            shown -= 5;
        }
        const int first = in[1] + shown - kCut;

        const auto glaro = Document()->GetGlaro();
        ASSERT_TRUE(glaro);
        const std::uint32_t size = kWidth * kHeight * 4;
        using Pictures = std::vector<std::vector<std::uint8_t>>;
        const auto render = [&](Pictures& pictures, const std::function<void(int)>& after) {
            for (int f = 0; f < kLength; ++f) {
                std::vector<std::uint8_t> picture(size);
                glaro->RenderFrame(sequence, f, oxel::project::BPC_8BitInteger, kstw::media::BGRA,
                                   oxel::glaro::ScaleStretch, oxel::glaro::AspectSquare, kWidth, kHeight,
                                   size, picture.data());
                pictures.push_back(std::move(picture));
                after(f);
            }
        };
        Pictures viewed;
        render(viewed, [](int) {});

        Pictures exported;
        std::vector<int> beyondTheWindow{-1};
        std::vector<int> beforeItsFrame;
        glaro->BeginExport();
        std::shared_ptr<oxel::glaro::SharedSourceReads> reads;
        if (c.shared) {
            reads = std::make_shared<oxel::glaro::SharedSourceReads>(1, 2);
            glaro->ShareSourceReads(reads);
        }
        render(exported, [&](int f) {
            if (f == shown - kWindow - 1)
                beyondTheWindow = glaro->ExportHeldFrames(clips[1]->ID());
            if (f == shown - 1) {
                // Decoded on a thread of the lane's: the render does not wait for it, the test does.
                for (int i = 0; i < 500; ++i) {
                    beforeItsFrame = glaro->ExportHeldFrames(clips[1]->ID());
                    if (!beforeItsFrame.empty())
                        break;
                    QThread::msleep(10);
                }
            }
        });
        glaro->ShareSourceReads(nullptr);
        glaro->EndExport();
        reads.reset();

        EXPECT_EQ(beyondTheWindow, std::vector<int>{}) << "a clip more than a second away is not read yet";
        ASSERT_FALSE(beforeItsFrame.empty()) << "the clip's lane holds nothing before its first frame";
        EXPECT_EQ(beforeItsFrame.front(), first) << "its first picture";
        EXPECT_TRUE(glaro->ExportHeldFrames(clips[1]->ID()).empty()) << "the export's end drops its lanes";
        ASSERT_EQ(exported.size(), viewed.size());
        EXPECT_NE(viewed[shown - 1], viewed[shown + 1]);
        for (int f = 0; f < kLength; ++f)
            EXPECT_TRUE(exported[f] == viewed[f]) << "frame " << f;
    }
}

} // namespace

namespace {

// The MP4 writer and its encoders as the export screen makes them for a new file at target.
struct Mp4Job {
    std::shared_ptr<oxel::ui::exportscreen::AbstractWriterAdapter> writer;
    std::shared_ptr<kstw::media::KtEncoderH264> video = std::make_shared<kstw::media::KtEncoderH264>();
    std::shared_ptr<kstw::media::KtEncoderAAC> audio = std::make_shared<kstw::media::KtEncoderAAC>();

    explicit Mp4Job(const QString& target) {
        int result = 0;
        writer = oxel::ui::exportscreen::CreateMP4WriterAdapter(target, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(video->Initialize(kstw::media::KtEncoderH264::High, kstw::media::KtEncoderH264::Level4,
                                    kstw::media::KtEncoderH264::VariableBitrate, 2000000, 2400000, kWidth,
                                    kHeight, 25.0, kstw::media::FieldsProgressive,
                                    kstw::media::PixelAspectSquare),
                  0);
        EXPECT_EQ(audio->Initialize(kstw::media::KtEncoderAAC::ProfileLC, kstw::media::KtEncoderAAC::Stereo,
                                    kstw::media::KtEncoderAAC::Rate48000,
                                    kstw::media::KtEncoderAAC::Bitrate192k),
                  0);
    }
};

// Runs an export through the exporter and its dialog to its end; the dialog's message, or empty
// when it closed (a cancel).
QString RunToTheEnd(Exporter& exporter, const std::function<bool()>& start) {
    QSignalSpy finished(&exporter, &Exporter::SignalExportFinished);
    if (!start())
        return QStringLiteral("(the export did not start)");
    if (!ProcessUntil([&] { return finished.count() == 1; }))
        return QStringLiteral("(the export did not end)");
    ExportProgressDialog* dialog = exporter.ProgressDialog();
    if (dialog == nullptr || !dialog->isVisible())
        return QString();
    const QString message = dialog->GetState() == ExportProgressDialog::ExportError
                                ? dialog->MessageText()
                                : QStringLiteral("(state %1)").arg(int(dialog->GetState()));
    dialog->accept();
    ProcessUntil([&] { return !exporter.HasWorker(); });
    return message;
}

} // namespace

// A clip whose file went away after the project was opened (renamed or moved while the program
// was in the background, where it lets go of its files) stops the export at the clip's first
// frame with a message that names the file; no movie and no image is left, never one in black.
TEST_F(ExportPipeline, AClipWhoseFileWentAwayStopsTheExportAndNamesTheFile) {
    const QString clip = folder.filePath(QStringLiteral("clip.avi"));
    const auto asset = std::dynamic_pointer_cast<oxel::project::MediaAsset>(project->Assets().All().Front());
    ASSERT_TRUE(asset);
    asset->Sleep();
    ASSERT_TRUE(QFile::rename(clip, folder.filePath(QStringLiteral("renamed.avi"))));
    asset->Wake();
    const QString expected =
        QStringLiteral("Failed to render frame 0.\n\n%1\nThe file could not be found at its location.")
            .arg(QDir::toNativeSeparators(clip));
    apptest::ScriptedPrompts prompts;
    const auto model = std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(Document());
    {
        SCOPED_TRACE("a movie");
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("export.mp4"));
        Exporter exporter(model, 1200, {}, oxel::ui::exportscreen::EntireTimeline, target, nullptr);
        Mp4Job job(target);
        EXPECT_EQ(RunToTheEnd(exporter,
                              [&] {
                                  return exporter.ExportToWriter(job.writer, job.video, job.audio, Video(),
                                                                 AudioFrameData{48000});
                              })
                      .toStdString(),
                  expected.toStdString());
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    {
        SCOPED_TRACE("an image sequence");
        QTemporaryDir out;
        Exporter exporter(model, 1200, {}, oxel::ui::exportscreen::EntireTimeline, out.path(), nullptr);
        oxel::ui::exportscreen::ImageSequenceData images;
        images.width = kWidth;
        images.height = kHeight;
        images.prefix = QStringLiteral("frame_");
        images.imageFormat = oxel::ui::exportscreen::ImageFormatPNG;
        images.colorDepth = 1002;
        EXPECT_EQ(RunToTheEnd(exporter, [&] { return exporter.ExportImageSequence(out.path(), images); })
                      .toStdString(),
                  expected.toStdString());
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

namespace {

// A writer and its encoders as the export screen makes them for a new file at target, through the
// adapters the exporter drives.
struct MovieJob {
    std::shared_ptr<oxel::ui::exportscreen::AbstractWriterAdapter> writer;
    std::shared_ptr<kstw::media::KtAbstractVideoEncoder> video;
    std::shared_ptr<kstw::media::KtAbstractAudioEncoder> audio;

    static MovieJob Of(const char* suffix, const QString& target) {
        if (QLatin1String(suffix) == QLatin1String("mp4")) {
            Mp4Job mp4(target);
            return {mp4.writer, mp4.video, mp4.audio};
        }
        MovieJob job;
        int result = 0;
        job.writer = oxel::ui::exportscreen::CreateAVIWriterAdapter(target, &result);
        EXPECT_EQ(result, 0);
        const auto avi =
            std::static_pointer_cast<oxel::ui::exportscreen::AVIWriterAdapter>(job.writer)->Writer();
        auto video = std::make_shared<kstw::media::KtEncoderAVI_Uncompressed>();
        auto audio = std::make_shared<kstw::media::KtEncoderAVI_PCM>();
        EXPECT_EQ(video->Initialize(avi.get(), kWidth, kHeight, 25.0,
                                    kstw::media::KtEncoderAVI_Uncompressed::Depth24),
                  0);
        EXPECT_EQ(audio->Initialize(avi.get(), kstw::media::KtEncoderAVI_PCM::Stereo,
                                    kstw::media::KtEncoderAVI_PCM::Rate48000),
                  0);
        job.video = video;
        job.audio = audio;
        return job;
    }
};

oxel::ui::exportscreen::ImageSequenceData Pngs() {
    oxel::ui::exportscreen::ImageSequenceData images;
    images.width = kWidth;
    images.height = kHeight;
    images.prefix = QStringLiteral("frame_");
    images.imageFormat = oxel::ui::exportscreen::ImageFormatPNG;
    images.colorDepth = 1002;
    return images;
}

} // namespace

// A movie export to a new name cancelled half-way leaves nothing in the folder, as the message the
// program then shows says.
TEST_F(ExportPipeline, ACancelledMovieToANewNameLeavesNoFile) {
    for (const char* suffix : {"mp4", "avi"}) {
        SCOPED_TRACE(suffix);
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("new.%1").arg(QLatin1String(suffix)));
        apptest::ScriptedPrompts prompts;
        const auto model = std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(Document());
        Exporter exporter(model, 1200, {}, oxel::ui::exportscreen::EntireTimeline, target, nullptr);
        const auto engines = std::make_shared<InterruptedEngines>([&](int f) {
            if (f == kFrames / 2)
                CancelOnItsThread(exporter);
        });
        Exporter::SetWorkerFactory([&](const auto& document, const auto& v, const auto& a, auto callback) {
            return std::make_shared<ExportActiveObject>(document, v, a, std::move(callback), engines);
        });
        const MovieJob job = MovieJob::Of(suffix, target);
        EXPECT_EQ(RunToTheEnd(exporter,
                              [&] {
                                  return exporter.ExportToWriter(job.writer, job.video, job.audio, Video(),
                                                                 AudioFrameData{48000});
                              })
                      .toStdString(),
                  "");
        EXPECT_EQ(
            prompts.Lines(),
            (std::vector<std::string>{"information|Export|The export was cancelled. No movie was written."}));
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        Exporter::SetWorkerFactory(nullptr);
    }
}

// A disk that fills during an export: the message says so (not that a frame failed to render or
// to be pushed), and what is left is whole: the images written before, never a truncated one, and
// no part of a movie.
TEST_F(ExportPipeline, AFullDiskIsSaidAndLeavesNothingHalfWritten) {
    struct Case {
        const char* what;
        const char* size; // of the disk: room for a few frames
        bool images;
    };
    const Case cases[] = {{"uncompressed AVI", "size=128k", false}, {"PNG images", "size=24k", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir scratch;
        const QString disk = scratch.filePath(QStringLiteral("disk"));
        const apptest::SmallFileSystem small(disk, (std::string(c.size) + ",mode=0700").c_str(), 0);
        if (!small.Mounted()) {
            std::printf("skipped (%s): no tmpfs could be mounted: %s\n", c.what, small.Error().c_str());
            continue;
        }
        apptest::ScriptedPrompts prompts;
        const auto model = std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(Document());
        const QString target = c.images ? disk : QDir(disk).filePath(QStringLiteral("movie.avi"));
        Exporter exporter(model, 1200, {}, oxel::ui::exportscreen::EntireTimeline, target, nullptr);
        QString message;
        if (c.images) {
            message = RunToTheEnd(exporter, [&] { return exporter.ExportImageSequence(disk, Pngs()); });
        } else {
            const MovieJob job = MovieJob::Of("avi", target);
            message = RunToTheEnd(exporter, [&] {
                return exporter.ExportToWriter(job.writer, job.video, job.audio, Video(),
                                               AudioFrameData{48000});
            });
        }
        const QRegularExpression said(QStringLiteral("^Failed to write frame (\\d+) to disk\\.\\n\\nThe disk "
                                                     "is full\\. Free some space on it, or export to "
                                                     "another disk\\.$"));
        const QRegularExpressionMatch match = said.match(message);
        ASSERT_TRUE(match.hasMatch()) << message.toStdString();
        const int failed = match.captured(1).toInt();
        EXPECT_GT(failed, 0) << "the disk held no frame at all: make it larger";
        const QStringList left = QDir(disk).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        if (!c.images) {
            EXPECT_EQ(left, QStringList());
            continue;
        }
        ASSERT_EQ(left.size(), failed) << "the images before the failed one, and nothing else";
        for (int n = 0; n < failed; ++n) {
            EXPECT_EQ(left[n], oxel::ui::exportscreen::ImageFileName(QStringLiteral("frame_"),
                                                                     QStringLiteral("png"), n, kFrames));
            const QImage image(QDir(disk).filePath(left[n]));
            EXPECT_EQ(image.size(), QSize(kWidth, kHeight)) << left[n].toStdString();
        }
    }
}

// An MP4 whose index is whole but whose data breaks off opens as the whole clip; an export of the
// part past its data stops at the first frame there, saying the file is damaged, and leaves no
// movie.
TEST_F(ExportPipeline, AClipPastTheDataOfItsFileStopsTheExportAndNamesTheFile) {
    const QString broken = folder.filePath(QStringLiteral("broken off.mp4"));
    mediatest::MovieFixture movie;
    movie.container = "mp4";
    movie.options = "movflags=faststart";
    mediatest::VideoFixture video;
    video.codec = "libx264";
    video.width = kWidth;
    video.height = kHeight;
    video.frames = 15 * 25;
    video.options = "keyint=25";
    movie.video = video;
    mediatest::WriteMovie(broken.toStdString(), movie);
    // The index lies at the front: the cut leaves it whole and the data of the first seconds only.
    std::filesystem::resize_file(broken.toStdString(),
                                 std::filesystem::file_size(broken.toStdString()) * 4 / 15);

    project = MakeProject(25.0, kFrames);
    const auto sequence = project->Sequence();
    Document()->SetProject(project);
    apptest::UseEngine(Document(), project);
    const auto asset = project->Media().CreateMediaAsset(broken.toStdWString());
    ASSERT_EQ(asset->MediaFileStatus(), 0);
    project->Assets().AddAsset(asset);
    auto clip = apptest::PlaceClip<oxel::project::VisualObject>(sequence, *sequence->VideoTracks().Front(),
                                                                asset, 0, kFrames);
    // The sequence shows the clip from its tenth second on: past its data from the first frame.
    clip->SetAssetInstanceStart(10 * 25);

    apptest::ScriptedPrompts prompts;
    const auto model = std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(Document());
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("export.mp4"));
    Exporter exporter(model, 1200, {}, oxel::ui::exportscreen::EntireTimeline, target, nullptr);
    Mp4Job job(target);
    EXPECT_EQ(RunToTheEnd(exporter,
                          [&] {
                              return exporter.ExportToWriter(job.writer, job.video, nullptr, Video(),
                                                             AudioFrameData{48000});
                          })
                  .toStdString(),
              QStringLiteral("Failed to render frame 0.\n\n%1\nDamaged or not a media file")
                  .arg(QDir::toNativeSeparators(broken))
                  .toStdString());
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

namespace {

// A transport stream as ffmpeg writes it (MPEG-2 picture, MP2 sound at 44.1 kHz, which the export
// conforms to its own rate), seconds long at 25 frames a second.
QString WriteTransportStream(const QString& path, int seconds) {
    std::string errors;
    const bool written = mediatest::RunFfmpegTool({"-f",
                                                   "lavfi",
                                                   "-i",
                                                   "testsrc2=s=64x36:r=25",
                                                   "-f",
                                                   "lavfi",
                                                   "-i",
                                                   "sine=f=440:r=44100",
                                                   "-t",
                                                   std::to_string(seconds),
                                                   "-c:v",
                                                   "mpeg2video",
                                                   "-g",
                                                   "12",
                                                   "-q:v",
                                                   "4",
                                                   "-c:a",
                                                   "mp2",
                                                   "-ac",
                                                   "2",
                                                   "-f",
                                                   "mpegts",
                                                   path.toStdString()},
                                                  &errors);
    return written ? QString() : QString::fromStdString(errors);
}

// Sets LORVEX_EXPORT_LANES for a scope.
struct LanesForScope {
    explicit LanesForScope(int lanes) { setenv("LORVEX_EXPORT_LANES", std::to_string(lanes).c_str(), 1); }
    ~LanesForScope() { unsetenv("LORVEX_EXPORT_LANES"); }
};

} // namespace

// A source cut short on disk after the project read it (its reader still counts the frames it had)
// stops the export at the first frame its data no longer holds, naming the file, on one lane and
// on two: never a movie that shows black where the clip was.
TEST_F(ExportPipeline, AClipWhoseFileWasCutShortAfterItWasReadStopsTheExportAndNamesTheFile) {
    constexpr int kClipFrames = 50;
    const QString source = folder.filePath(QStringLiteral("camera.m2t"));
    ASSERT_EQ(WriteTransportStream(source, 3), QString());

    project = MakeProject(25.0, kClipFrames);
    const auto sequence = project->Sequence();
    Document()->SetProject(project);
    apptest::UseEngine(Document(), project);
    const auto asset = project->Media().CreateMediaAsset(source.toStdWString());
    ASSERT_EQ(asset->MediaFileStatus(), 0);
    project->Assets().AddAsset(asset);
    apptest::PlaceClip<oxel::project::VisualObject>(sequence, *sequence->VideoTracks().Front(), asset, 0,
                                                    kClipFrames);
    // The project has read the file: its first picture, as the media panel's thumbnail does.
    {
        const auto stream = asset->VideoStream();
        ASSERT_TRUE(stream);
        ASSERT_GE(stream->FrameCount(25.0), 75);
        std::vector<std::uint8_t> pixels(std::size_t(stream->Width()) * stream->Height() * 3);
        int written = 0;
        ASSERT_EQ(
            stream->GetFrame(0, kstw::media::ThreeChannels, pixels.data(), int(pixels.size()), &written, 1),
            0);
    }
    // A third of the bytes: about the first second.
    std::filesystem::resize_file(source.toStdString(), std::filesystem::file_size(source.toStdString()) / 3);

    apptest::ScriptedPrompts prompts;
    const auto model = std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(Document());
    const QRegularExpression expected(
        QStringLiteral("^Failed to render frame (\\d+)\\.\n\n%1\nDamaged or not a media file$")
            .arg(QRegularExpression::escape(QDir::toNativeSeparators(source))));
    for (const int lanes : {1, 2}) {
        SCOPED_TRACE(lanes);
        const LanesForScope forced(lanes);
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("export.mp4"));
        Exporter exporter(model, 1200, {}, oxel::ui::exportscreen::EntireTimeline, target, nullptr);
        Mp4Job job(target);
        const QString message = RunToTheEnd(exporter, [&] {
            return exporter.ExportToWriter(job.writer, job.video, nullptr, Video(), AudioFrameData{48000});
        });
        const QRegularExpressionMatch match = expected.match(message);
        ASSERT_TRUE(match.hasMatch()) << message.toStdString();
        EXPECT_GT(match.captured(1).toInt(), 10);
        EXPECT_LT(match.captured(1).toInt(), 40);
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// A file replaced by a shorter one and read again through the media panel's Reload leaves the end
// of a clip over it past the file's last frame: the export stops at the first such frame and names
// the file, on one lane and on two, with no movie left; never black under "EXPORT COMPLETE". So does
// a composite shot's layer over the file. A clip or layer the shorter file still covers, at the rate
// its media is played at, exports whole.
TEST_F(ExportPipeline, AClipLongerThanItsFileReadAgainStopsTheExportAndNamesTheFile) {
    struct Case {
        const char* name;
        int clipFrames;
        double overrideRate; // 0: the file's own rate
        bool stops;
        bool inShot = false; // the file is a layer of a composite shot that is the clip
    };
    const Case cases[] = {
        {"the clip's end past the shorter file", 50, 0.0, true},
        {"the clip inside the shorter file", 25, 0.0, false},
        // One second of 25 frames played at 12.5 lasts two: the clip's 40 frames are there.
        {"a rate the shorter file is played at that covers the clip", 40, 12.5, false},
        {"a composite shot's layer past the shorter file", 50, 0.0, true, true},
        {"a composite shot's layer inside the shorter file", 25, 0.0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir media;
        const QString source = QDir(media.path()).filePath(QStringLiteral("camera.m2t"));
        ASSERT_EQ(WriteTransportStream(source, 3), QString());

        project = MakeProject(25.0, c.clipFrames);
        const auto sequence = project->Sequence();
        Document()->SetProject(project);
        apptest::UseEngine(Document(), project);
        const auto asset = project->Media().CreateMediaAsset(source.toStdWString());
        ASSERT_EQ(asset->MediaFileStatus(), 0);
        if (c.overrideRate > 0.0) {
            {
                oxel::project::MediaAsset::OverrideOptions options = asset->Override();
                options.FrameRate = c.overrideRate;
                options.OverrideFrameRate = true;
                asset->SetOverride(options);
            }
        }
        project->Assets().AddAsset(asset);
        oxel::project::AssetPtr shown = asset;
        if (c.inShot) {
            const auto shot = oxel::project::CompositionAsset::Create(
                L"Shot", oxel::project::AudioVideoSettings::Preset_PAL, c.clipFrames);
            shot->Settings().SetWidth(kWidth);
            shot->Settings().SetHeight(kHeight);
            shot->Settings().SetFrameRate(25.0);
            project->Assets().AddAsset(shot);
            const auto layer = oxel::project::AssetLayer::Create(asset);
            layer->SetParentComposition(shot);
            layer->SetStartFrame(0);
            layer->SetEndFrame(c.clipFrames);
            shot->AddLayer(layer);
            asset->AddInstance(oxel::project::AssetInstanceWeakPtr(layer));
            shown = shot;
        }
        auto clip = oxel::project::VisualObject::Create(shown, sequence);
        clip->SetEndFrame(c.clipFrames);
        sequence->VideoTracks().Front()->Objects().Insert(clip, 0);
        clip->SetParentTrackID(sequence->VideoTracks().Front()->ID());
        shown->AddInstance(oxel::project::AssetInstanceWeakPtr(clip));

        // A one-second cut under the same name, then Reload in the media panel.
        const QString shorter = QDir(media.path()).filePath(QStringLiteral("shorter.m2t"));
        ASSERT_EQ(WriteTransportStream(shorter, 1), QString());
        std::filesystem::rename(shorter.toStdString(), source.toStdString());
        const auto bin = std::make_shared<oxel::ui::media::MediaModel>(Document());
        oxel::ui::media::MediaModel::ReloadAsset(bin, asset);
        ASSERT_EQ(asset->MediaFileStatus(), 0);
        ASSERT_EQ(asset->VideoStream()->FrameCount(25.0), c.overrideRate > 0.0 ? 50 : 25);

        // The viewer still shows nothing past the file's end, as the timeline hatches it.
        if (c.stops) {
            const std::uint32_t size = kWidth * kHeight * 4;
            std::vector<std::uint8_t> picture(size, 0xff);
            EXPECT_NO_THROW(Document()->GetGlaro()->RenderFrame(
                sequence, 40, oxel::project::BPC_8BitInteger, kstw::media::BGRA, oxel::glaro::ScaleStretch,
                oxel::glaro::AspectSquare, kWidth, kHeight, size, picture.data()));
            EXPECT_EQ(std::count(picture.begin(), picture.end(), std::uint8_t(0)), std::ptrdiff_t(size));
        }

        apptest::ScriptedPrompts prompts;
        const auto model = std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(Document());
        const QRegularExpression expected(
            QStringLiteral("^Failed to render frame 25\\.\n\n%1\nThe file is shorter than a clip or layer "
                           "that shows it\\.$")
                .arg(QRegularExpression::escape(QDir::toNativeSeparators(source))));
        for (const int lanes : {1, 2}) {
            SCOPED_TRACE(lanes);
            const LanesForScope forced(lanes);
            QTemporaryDir out;
            const QString target = out.filePath(QStringLiteral("export.mp4"));
            Exporter exporter(model, 1200, {}, oxel::ui::exportscreen::EntireTimeline, target, nullptr);
            Mp4Job job(target);
            const QString message = RunToTheEnd(exporter, [&] {
                return exporter.ExportToWriter(job.writer, job.video, nullptr, Video(),
                                               AudioFrameData{48000});
            });
            if (c.stops) {
                EXPECT_TRUE(expected.match(message).hasMatch()) << message.toStdString();
                EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
            } else {
                EXPECT_EQ(message.toStdString(), "(state 2)");
                EXPECT_TRUE(QFileInfo::exists(target));
            }
        }
        Document()->SetProject(previous);
    }
}

// The export's sound is the sound of the files as they are now: a clip whose conformed copy is not
// there, whose file changed after the copy was made, or whose file lost the end of its sound after
// it was read stops the export at the first frame it cannot mix, and the message names the file;
// never silence, nor the sound of the file as it was.
TEST_F(ExportPipeline, ASoundThatCannotBeMixedStopsTheExportAndNamesTheFile) {
    constexpr int kClipFrames = 50;
    enum class Change { None, Recut, CutShort };
    struct Case {
        const char* name;
        const char* file;
        bool conform;
        Change change;
        int firstFrame; // the frame the export stops at: from, to
        int lastFrame;
        const char* reason; // null: the export completes
    };
    const Case cases[] = {
        {"no conformed copy", "camera.m2t", false, Change::None, 0, 0,
         "Its sound has not been prepared for mixing yet. Export again once \"Creating audio previews...\" "
         "has gone from the status bar."},
        {"re-cut after its copy was made", "camera.m2t", true, Change::Recut, 0, 0,
         "The file changed after its sound was prepared for mixing. Reload it in the media panel, then "
         "export again."},
        {"a WAV cut short after it was read", "voice.wav", true, Change::CutShort, 5, 30,
         "Damaged or not a media file"},
        // And the same files as they were export whole.
        {"the stream as it was", "camera.m2t", true, Change::None, 0, 0, nullptr},
        {"the WAV as it was", "voice.wav", true, Change::None, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir media;
        const QString source = QDir(media.path()).filePath(QString::fromLatin1(c.file));
        if (source.endsWith(QLatin1String(".wav")))
            mediatest::WriteWav(source.toStdString(), 48000, 2, 48000 * 3);
        else
            ASSERT_EQ(WriteTransportStream(source, 3), QString());

        project = MakeProject(25.0, kClipFrames);
        const auto sequence = project->Sequence();
        Document()->SetProject(project);
        apptest::UseEngine(Document(), project);
        const auto asset = project->Media().CreateMediaAsset(source.toStdWString());
        ASSERT_EQ(asset->MediaFileStatus(), 0);
        project->Assets().AddAsset(asset);
        apptest::PlaceClip<oxel::project::AudioObject>(sequence, *sequence->AudioTracks().Front(), asset, 0,
                                                       kClipFrames);

        std::shared_ptr<oxel::vimra::Vimra> vimra;
        if (c.conform) {
            std::string error;
            vimra = oxel::vimra::Vimra::Create(QDir(media.path()).filePath("cache.db").toStdWString(),
                                               QDir(media.path()).filePath("cache").toStdWString(), &error);
            ASSERT_TRUE(vimra) << error;
            vimra->SetProject(project, {}, true);
            ASSERT_TRUE(asset->AudioStream()->ReadyToPreview());
        }
        if (c.change == Change::Recut) {
            // A shorter cut under the same name, a second later.
            QThread::sleep(1);
            ASSERT_EQ(WriteTransportStream(source, 2), QString());
        } else if (c.change == Change::CutShort) {
            std::filesystem::resize_file(source.toStdString(),
                                         std::filesystem::file_size(source.toStdString()) / 3);
        }

        apptest::ScriptedPrompts prompts;
        const auto model = std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(Document());
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("export.mp4"));
        Exporter exporter(model, 1200, {}, oxel::ui::exportscreen::EntireTimeline, target, nullptr);
        Mp4Job job(target);
        const QString message = RunToTheEnd(exporter, [&] {
            return exporter.ExportToWriter(job.writer, job.video, job.audio, Video(), AudioFrameData{48000});
        });
        if (!c.reason) {
            EXPECT_EQ(message.toStdString(), "(state 2)");
            EXPECT_TRUE(QFileInfo::exists(target));
            Document()->SetProject(previous);
            continue;
        }
        const QRegularExpression expected(
            QStringLiteral("^Failed to mix samples on frame (\\d+)\\.\n\n%1\n%2$")
                .arg(QRegularExpression::escape(QDir::toNativeSeparators(source)),
                     QRegularExpression::escape(QString::fromLatin1(c.reason))));
        const QRegularExpressionMatch match = expected.match(message);
        EXPECT_TRUE(match.hasMatch()) << message.toStdString();
        if (match.hasMatch()) {
            EXPECT_GE(match.captured(1).toInt(), c.firstFrame);
            EXPECT_LE(match.captured(1).toInt(), c.lastFrame);
        }
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        Document()->SetProject(previous);
    }
}

namespace {

// How a test damages a source on disk.
enum class Damage { BitFlips, ZeroedHead, CutShort };

void DamageFile(const QString& path, Damage damage) {
    const std::string name = path.toStdString();
    if (damage == Damage::CutShort) {
        std::filesystem::resize_file(name, std::filesystem::file_size(name) / 3);
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    if (damage == Damage::BitFlips) {
        for (qsizetype i = bytes.size() / 20; i < bytes.size(); i += 97)
            bytes[i] = char(bytes[i] ^ 0x5a);
    } else {
        bytes.replace(0, std::min<qsizetype>(64 * 1024, bytes.size()), QByteArray(64 * 1024, '\0'));
    }
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes.left(QFileInfo(path).size())), QFileInfo(path).size());
}

} // namespace

// A damaged source under a clip with picture and sound, damaged before the project read it or after
// its sound was prepared, stops the export with a message that names the file and gives the reason
// of the failure it names: a picture that could not be read is never explained by its sound, nor a
// sound by its picture, when both fail at one frame.
TEST_F(ExportPipeline, ADamagedSourceStopsTheExportWithTheReasonOfTheFailureItNames) {
    constexpr int kClipFrames = 100;
    const struct {
        const char* name;
        bool transportStream;
        Damage damage;
        bool beforeRead;
    } cases[] = {
        {"a movie with bit flips after its sound was prepared", false, Damage::BitFlips, false},
        {"a movie cut short after its sound was prepared", false, Damage::CutShort, false},
        {"a movie whose head is zeros after its sound was prepared", false, Damage::ZeroedHead, false},
        {"a camera file whose head is zeros before it was read", true, Damage::ZeroedHead, true},
        {"a camera file whose head is zeros after its sound was prepared", true, Damage::ZeroedHead, false},
    };
    const QStringList pictureReasons = {
        QStringLiteral("Damaged or not a media file"),
        QStringLiteral("The file could not be found at its location."),
        QStringLiteral("The file is shorter than a clip or layer that shows it.")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir media;
        const QString source = QDir(media.path()).filePath(c.transportStream ? "camera.m2t" : "take.mp4");
        std::string errors;
        std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25",
                                         "-f", "lavfi", "-i", "sine=f=440:r=48000",
                                         "-t", "4"};
        const std::vector<std::string> codecs =
            c.transportStream
                ? std::vector<std::string>{"-c:v", "mpeg2video", "-b:v", "8M", "-c:a", "mp2", "-f", "mpegts"}
                : std::vector<std::string>{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"};
        args.insert(args.end(), codecs.begin(), codecs.end());
        args.push_back(source.toStdString());
        ASSERT_TRUE(mediatest::RunFfmpegTool(args, &errors)) << errors;
        if (c.beforeRead) {
            ASSERT_NO_FATAL_FAILURE(DamageFile(source, c.damage));
        }

        project = MakeProject(25.0, kClipFrames);
        const auto sequence = project->Sequence();
        Document()->SetProject(project);
        apptest::UseEngine(Document(), project);
        const auto asset = project->Media().CreateMediaAsset(source.toStdWString());
        project->Assets().AddAsset(asset);
        apptest::PlaceClip<oxel::project::VisualObject>(sequence, *sequence->VideoTracks().Front(), asset, 0,
                                                        kClipFrames);
        apptest::PlaceClip<oxel::project::AudioObject>(sequence, *sequence->AudioTracks().Front(), asset, 0,
                                                       kClipFrames);
        std::string error;
        const auto vimra =
            oxel::vimra::Vimra::Create(QDir(media.path()).filePath("cache.db").toStdWString(),
                                       QDir(media.path()).filePath("cache").toStdWString(), &error);
        ASSERT_TRUE(vimra) << error;
        vimra->SetProject(project, {}, true);
        if (!c.beforeRead) {
            ASSERT_TRUE(asset->AudioStream() && asset->AudioStream()->ReadyToPreview());
            ASSERT_NO_FATAL_FAILURE(DamageFile(source, c.damage));
        }

        apptest::ScriptedPrompts prompts;
        const auto model = std::make_shared<oxel::ui::exportscreen::ExportScreenModel>(Document());
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("export.mp4"));
        Exporter exporter(model, 1200, {}, oxel::ui::exportscreen::EntireTimeline, target, nullptr);
        Mp4Job job(target);
        const QString message = RunToTheEnd(exporter, [&] {
            return exporter.ExportToWriter(job.writer, job.video, job.audio, Video(), AudioFrameData{48000});
        });
        const QRegularExpression shape(
            QStringLiteral("^Failed to (render|mix samples on) frame \\d+\\.\n\n%1\n(.+)$")
                .arg(QRegularExpression::escape(QDir::toNativeSeparators(source))));
        const QRegularExpressionMatch match = shape.match(message);
        ASSERT_TRUE(match.hasMatch()) << message.toStdString();
        EXPECT_EQ(pictureReasons.contains(match.captured(2)), match.captured(1) == QLatin1String("render"))
            << message.toStdString();
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        Document()->SetProject(previous);
    }
}
