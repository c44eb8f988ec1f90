// The export worker on four render lanes over the real render engine, effect modules, encoders and
// writers: the files decode (FFmpeg's libraries) to the same pictures, samples, frame count and
// timestamps as with one lane; a cancel at the first, a middle or the last frame, a lane that fails
// at a frame, and a lane whose context cannot be made lose nothing and leave no thread behind.

#include "ExportTestSupport.h"
#include "LaneThreads.h"
#include "MediaProbe.h"
#include "PlacedClip.h"
#include "RenderEngine.h"
#include "TestMedia.h"

#include <exportscreen/ExportLanes.h>

#include <codec/PictureReader.h>
#include <common/document/PluginHostServices.h>
#include <common/expressions/ExpressionEngine.h>
#include <glaro/Glaro.h>
#include <kcore/thread/UsableCpus.h>
#include <media/KtEncoderAAC.h>
#include <media/KtEncoderAVI_DV.h>
#include <media/KtEncoderAVI_PCM.h>
#include <media/KtEncoderAVI_Uncompressed.h>
#include <media/KtEncoderH264.h>
#include <media/KtMediaFileWriterAVI.h>
#include <media/KtMediaFileWriterMP4.h>
#include <project/AbstractPlugin.h>
#include <project/AbstractPluginManager.h>
#include <project/AudioObject.h>
#include <project/EffectInstance.h>
#include <project/MediaManager.h>
#include <project/PropertyKeys.h>
#include <project/SequenceTracks.h>
#include <project/Transition.h>
#include <project/VisualObject.h>
#include <settings/ApplicationSettings.h>
#include <tovik/PluginManager.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <sched.h>

namespace {

using namespace exporttest;
using oxel::ui::exportscreen::AudioFrameData;
using oxel::ui::exportscreen::ExportEngines;
using oxel::ui::exportscreen::VideoFrameData;

constexpr int kWidth = 64;
constexpr int kHeight = 36;
constexpr int kFrames = 24;
constexpr int kLanes = 4;
constexpr int kShotStart = 2;
constexpr int kShotEnd = 6;
// Pictures a shared decode reads ahead of the latest frame asked for.
constexpr int kReadAhead = 5;

std::shared_ptr<oxel::project::AbstractPlugin> FindPlugin(const oxel::project::AbstractPluginManager& plugins,
                                                          const std::wstring& name) {
    for (const auto& plugin : plugins.Plugins())
        if (plugin->Name() == name)
            return plugin;
    return nullptr;
}

// Two clips of one H.264 file with a colour effect each, joined by a dissolve (both sides read the
// same file), under a composite shot whose plane's opacity is an expression of the time, and the
// file's sound.
class ExportOnLanes : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        previous = Document()->GetProject();
        previousPlugins = Document()->GetPluginManager();
        Document()->GetRenderContext()->MakeCurrent();
        const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
        mediatest::MovieFixture movie;
        movie.container = "mp4";
        mediatest::VideoFixture video;
        video.codec = "libx264";
        video.width = kWidth;
        video.height = kHeight;
        video.frames = 40;
        video.options = "keyint=10:min-keyint=10:scenecut=0:bf=2";
        movie.video = video;
        mediatest::AudioFixture audio;
        audio.codec = "aac";
        audio.samples = 48000 * 40 / 25;
        movie.audio = audio;
        mediatest::WriteMovie(clip.toStdString(), movie);

        plugins = oxel::tovik::PluginManager::Create(Document()->GetRenderContext(), LORVEX_PLUGIN_FOLDER,
                                                     L"Lorvex",
                                                     oxel::ui::common::PluginHostServices::CallbackTable(),
                                                     oxel::tovik::PluginManager::LogErrors, false);
        const auto dissolve = FindPlugin(*plugins, L"Cross Dissolve");
        const auto brightness = FindPlugin(*plugins, L"Brightness & Contrast");
        const auto hsl = FindPlugin(*plugins, L"Hue, Saturation & Lightness");
        // Drawn by passes of its own, unlike the two above, which the engine draws as a stage of
        // its own pass: the lanes render the module itself, side by side.
        const auto blur = FindPlugin(*plugins, L"Blur");
        ASSERT_TRUE(dissolve && brightness && hsl && blur);
        Document()->SetPluginManager(plugins);

        project = oxel::project::Project::Create(plugins);
        auto sequence =
            oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_None, kFrames);
        sequence->Settings().SetWidth(kWidth);
        sequence->Settings().SetHeight(kHeight);
        sequence->Settings().SetFrameRate(25);
        sequence->Settings().SetAudioSampleRate(oxel::project::SampleRate_48000);
        project->SetSequence(sequence);
        Document()->SetProject(project);
        apptest::UseEngine(Document(), project);
        const auto asset = project->Media().CreateMediaAsset(clip.toStdWString());
        project->Assets().AddAsset(asset);

        const auto track = sequence->VideoTracks().Front();
        oxel::project::VisualObjectPtr clips[2];
        const int in[2] = {5, 20};
        const std::pair<std::shared_ptr<oxel::project::AbstractPlugin>, const char*> effects[2] = {
            {brightness, "brightness"}, {hsl, "shift"}};
        for (int i = 0; i < 2; ++i) {
            clips[i] = apptest::PlaceClip<oxel::project::VisualObject>(
                sequence, *track, asset, i * kFrames / 2, (i + 1) * kFrames / 2);
            clips[i]->SetAssetInstanceStart(in[i]);
            auto effect = oxel::project::EffectInstance::Create(effects[i].first);
            effect->SetParent(clips[i]->ID(), clips[i]->ParentSequenceID());
            effect->Animation().SetStaticValue(effects[i].second, 40.0f);
            clips[i]->AddEffect(effect);
        }
        auto blurred = oxel::project::EffectInstance::Create(blur);
        blurred->SetParent(clips[1]->ID(), clips[1]->ParentSequenceID());
        blurred->Animation().SetStaticValue("radius", 3);
        clips[1]->AddEffect(blurred);
        auto transition = oxel::project::Transition::Create(dissolve);
        transition->SetLength(6);
        transition->SetRelativeStartFrame(-3);
        transition->SetFromObject(clips[0]->ID());
        clips[0]->SetOutgoingTransition(transition);
        transition->SetToObject(clips[1]->ID());
        clips[1]->SetIncomingTransition(transition);

        apptest::PlaceClip<oxel::project::AudioObject>(sequence, *sequence->AudioTracks().Front(), asset, 0,
                                                       kFrames);

        // The composite shot over frames 2 to 5, which it covers: a green plane whose opacity the
        // expression sets.
        auto shot = AddComposition(project, kWidth, kHeight, kFrames);
        AddSolid(project, shot, {0, 1, 0, 1});
        shot->Layers().Front()->Animation().SetExpression(
            oxel::project::keys::kOpacity, "thisComp.layer(0); thisValue = 0.4 + currentLayerTime / 100000");
        auto upper = oxel::project::VideoTrack::Create(sequence, L"Video 2");
        sequence->AddVideoTrack(upper);
        apptest::PlaceClip<oxel::project::VisualObject>(sequence, *upper, shot, kShotStart, kShotEnd);
    }
    void TearDown() override {
        Document()->SetProject(previous);
        Document()->SetPluginManager(previousPlugins);
        Document()->GetRenderContext()->MakeCurrent();
    }

    QTemporaryDir folder;
    oxel::project::ProjectPtr project;
    oxel::project::ProjectPtr previous;
    std::shared_ptr<oxel::project::AbstractPluginManager> plugins;
    std::shared_ptr<oxel::project::AbstractPluginManager> previousPlugins;
};

// A writer and its encoders, as the export screen sets them up; H.264 on one thread, which libx264
// codes the same way on every run (frame threads do not at real sizes).
struct Output {
    std::shared_ptr<kstw::media::KtMediaFileWriterMP4> mp4;
    std::shared_ptr<kstw::media::KtMediaFileWriterAVI> avi;
    std::shared_ptr<kstw::media::KtAbstractVideoEncoder> video;
    std::shared_ptr<kstw::media::KtAbstractAudioEncoder> audio;
    int width = kWidth;
    int height = kHeight;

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
    // Each frame coded by itself: a file cut short holds the same first frames as a whole one.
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
    static Output Dv(const QString& path) {
        Output o;
        o.width = 720;
        o.height = 576;
        o.avi = std::make_shared<kstw::media::KtMediaFileWriterAVI>();
        auto video = std::make_shared<kstw::media::KtEncoderAVI_DV>();
        auto audio = std::make_shared<kstw::media::KtEncoderAVI_PCM>();
        EXPECT_EQ(o.avi->Initialize(path.toStdWString(), 0), 0);
        EXPECT_EQ(video->Initialize(o.avi.get(), kstw::media::KtEncoderAVI_DV::PAL,
                                    kstw::media::KtEncoderAVI_DV::Wide),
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
    VideoFrameData Frame() const {
        VideoFrameData frame;
        frame.width = width;
        frame.height = height;
        frame.scaleMode = oxel::glaro::ScaleStretch;
        return frame;
    }
    void Finish() {
        EXPECT_EQ(video->Stop(), 0);
        EXPECT_EQ(audio->Stop(), 0);
        EXPECT_EQ(mp4 ? mp4->Stop() : avi->Stop(), 0);
    }
};

struct Decoded {
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<std::int64_t> timestamps;
    std::vector<std::int16_t> samples;
};

Decoded Decode(const std::filesystem::path& path) {
    Decoded d;
    d.pictures = mediatest::DecodePictures(path);
    mediatest::ForEachDecodedPicture(
        path, [&](const AVFrame& frame) { d.timestamps.push_back(frame.best_effort_timestamp); });
    d.samples = mediatest::DecodeSamples(path);
    return d;
}

// The frames at which two lists of pictures differ (a frame only one list has counts too).
std::vector<int> Differing(const std::vector<std::vector<std::uint8_t>>& a,
                           const std::vector<std::vector<std::uint8_t>>& b) {
    std::vector<int> frames;
    for (std::size_t f = 0; f < std::max(a.size(), b.size()); ++f)
        if (f >= a.size() || f >= b.size() || a[f] != b[f])
            frames.push_back(static_cast<int>(f));
    return frames;
}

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

TEST_F(ExportOnLanes, MoviesDecodeToTheSamePicturesSamplesAndTimestampsAsOnOneLane) {
    struct Case {
        const char* name;
        Output (*make)(const QString&);
        const char* suffix;
    };
    const Case cases[] = {{"MP4, H.264 and AAC", &Output::Mp4, "mp4"},
                          {"AVI, DV and PCM", &Output::Dv, "avi"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Decoded> decoded;
        std::vector<codec::PictureReaderStatistics> reads;
        for (const int lanes : {1, kLanes}) {
            const codec::PictureReaderStatistics before = codec::PictureReaderTotals();
            const QString path =
                folder.filePath(QStringLiteral("lanes%1.%2").arg(lanes).arg(QLatin1String(c.suffix)));
            Output output = c.make(path);
            Reports reports;
            {
                ExportActiveObject worker(Document(), output.video, output.audio, reports.Callback(), nullptr,
                                          ExportActiveObject::kPipelineDepth, lanes);
                EXPECT_EQ(worker.LaneCount(), lanes > 1 ? lanes : 0);
                worker.ExportVideo(project->Sequence(), oxel::ui::exportscreen::EntireTimeline,
                                   output.Frame(), AudioFrameData{48000});
                ASSERT_TRUE(reports.WaitForEnd(60000));
            }
            const codec::PictureReaderStatistics after = codec::PictureReaderTotals();
            reads.push_back({after.seeks - before.seeks, after.decoded - before.decoded});
            EXPECT_EQ(reports.All(), ProgressThenFinished(kFrames));
            output.Finish();
            decoded.push_back(Decode(path.toStdString()));
        }
        // The lanes share one forward decode of each placement (the two sides of the dissolve are
        // two): no more pictures than one lane decodes, but those read ahead past each placement's
        // last frame and behind its first (as far apart as the lanes' frames may lie), and no more
        // repositionings.
        constexpr int kPlacements = 2;
        constexpr int kFramesApart = kLanes + ExportActiveObject::kLaneFramesQueued - 1;
        EXPECT_LE(reads[1].decoded, reads[0].decoded + kPlacements * (kReadAhead + kFramesApart))
            << "one lane decoded " << reads[0].decoded;
        EXPECT_LE(reads[1].seeks, reads[0].seeks) << "one lane repositioned " << reads[0].seeks;
        const Decoded& one = decoded[0];
        const Decoded& four = decoded[1];
        ASSERT_EQ(one.pictures.size(), std::size_t(kFrames));
        ASSERT_EQ(four.pictures.size(), std::size_t(kFrames));
        // The clips change from frame to frame: a frame pushed twice or out of order would show.
        for (int f = kShotEnd + 1; f < kFrames; ++f)
            EXPECT_NE(one.pictures[f - 1], one.pictures[f]) << "frame " << f;
        EXPECT_NE(one.pictures[kShotStart], one.pictures[kShotStart - 1]);
        EXPECT_EQ(Differing(four.pictures, one.pictures), std::vector<int>{});
        EXPECT_EQ(four.timestamps, one.timestamps);
        EXPECT_FALSE(one.samples.empty());
        EXPECT_TRUE(four.samples == one.samples);
    }
}

TEST_F(ExportOnLanes, ImageSequencesAreTheSameFilesAsOnOneLane) {
    oxel::ui::exportscreen::ImageSequenceData images;
    images.width = kWidth;
    images.height = kHeight;
    images.prefix = QStringLiteral("frame_");
    images.imageFormat = oxel::ui::exportscreen::ImageFormatPNG;
    images.colorDepth = 1002;
    std::vector<QString> folders;
    for (const int lanes : {1, kLanes}) {
        const QString into = folder.filePath(QStringLiteral("images%1").arg(lanes));
        ASSERT_TRUE(QDir().mkpath(into));
        Reports reports;
        {
            ExportActiveObject worker(Document(), nullptr, nullptr, reports.Callback(), nullptr,
                                      ExportActiveObject::kPipelineDepth, lanes);
            worker.ExportImageSequence(project->Sequence(), into, oxel::ui::exportscreen::EntireTimeline,
                                       images);
            ASSERT_TRUE(reports.WaitForEnd(60000));
        }
        EXPECT_EQ(reports.All(), ProgressThenFinished(kFrames));
        folders.push_back(into);
    }
    const QStringList names = QDir(folders[0]).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), kFrames);
    ASSERT_EQ(QDir(folders[1]).entryList(QDir::Files, QDir::Name), names);
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const QString& name : names)
        EXPECT_TRUE(bytes(QDir(folders[0]).filePath(name)) == bytes(QDir(folders[1]).filePath(name)))
            << name.toStdString();
}

// The real engines of each lane, with a scripted cancel or failure at one frame's render; one lane's
// context may be refused.
class LaneScript {
public:
    std::function<void(int frame)> atRender;
    // On the lane, with the timeline the lane renders, before the frame is begun.
    std::function<void(const oxel::project::EditorSequencePtr& timeline)> atStart;
    int refuseContextOf = -1;
    std::atomic<int> lanesMade{0};
};

class ScriptedLaneEngines : public ExportEngines {
public:
    ScriptedLaneEngines(std::shared_ptr<oxel::glaro::Glaro> glaro, std::shared_ptr<LaneScript> script)
        : ExportEngines(std::move(glaro)), m_script(std::move(script)) {}

    std::shared_ptr<oxel::ui::common::OxelRenderContext> MakeLaneContext(int index) override {
        if (index == m_script->refuseContextOf)
            throw oxel::ui::common::OpenGLUnavailable("Could not create an OpenGL context.");
        return ExportEngines::MakeLaneContext(index);
    }
    std::shared_ptr<ExportEngines> ForLane(std::shared_ptr<oxel::glaro::Glaro> glaro, int) override {
        ++m_script->lanesMade;
        auto engines = std::make_shared<ScriptedLaneEngines>(std::move(glaro), m_script);
        engines->SetReadBackDepth(1);
        return engines;
    }
    void StartFrame(const oxel::project::EditorSequencePtr& timeline, int frame, std::int32_t bpc,
                    kstw::media::KtChannelOrder order, oxel::glaro::ScaleMode scaleMode,
                    oxel::glaro::AspectMode aspectMode, int width, int height) override {
        if (m_script->atStart)
            m_script->atStart(timeline);
        if (m_script->atRender)
            m_script->atRender(frame);
        ExportEngines::StartFrame(timeline, frame, bpc, order, scaleMode, aspectMode, width, height);
    }

private:
    std::shared_ptr<LaneScript> m_script;
};

TEST_F(ExportOnLanes, ACancelALaneThatFailsOrALaneLeftOutLosesNothingAndLeavesNoThread) {
    // The reference: every frame on one lane.
    const QString referencePath = folder.filePath(QStringLiteral("reference.avi"));
    {
        Output output = Output::Avi(referencePath);
        Reports reports;
        {
            ExportActiveObject worker(Document(), output.video, output.audio, reports.Callback());
            worker.ExportVideo(project->Sequence(), oxel::ui::exportscreen::EntireTimeline, output.Frame(),
                               AudioFrameData{48000});
            ASSERT_TRUE(reports.WaitForEnd(60000));
        }
        output.Finish();
    }
    const auto reference = mediatest::DecodePictures(referencePath.toStdString());
    ASSERT_EQ(reference.size(), std::size_t(kFrames));

    struct Case {
        const char* name;
        int cancelAt;      // -1: none
        int failAt;        // -1: none
        int refuseContext; // the lane whose context is refused; -1: none
    };
    const Case cases[] = {
        {"cancel at the first frame", 0, -1, -1},          {"cancel at a middle frame", kFrames / 2, -1, -1},
        {"cancel at the last frame", kFrames - 1, -1, -1}, {"a lane fails at frame 9", -1, 9, -1},
        {"a lane fails at the first frame", -1, 0, -1},    {"lane 2's context cannot be made", -1, -1, 2},
    };
    ASSERT_EQ(lanetest::LaneThreadsLeft(), std::vector<std::string>{}) << "lanes of an earlier test";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("interrupted.avi"));
        QFile::remove(path);
        Output output = Output::Avi(path);
        Reports reports;
        auto script = std::make_shared<LaneScript>();
        script->refuseContextOf = c.refuseContext;
        ExportActiveObject* running = nullptr;
        script->atRender = [&](int frame) {
            if (frame == c.cancelAt)
                running->Cancel();
            if (frame == c.failAt)
                throw std::runtime_error("a layer could not be drawn");
        };
        {
            ExportActiveObject worker(Document(), output.video, output.audio, reports.Callback(),
                                      std::make_shared<ScriptedLaneEngines>(Document()->GetGlaro(), script),
                                      ExportActiveObject::kPipelineDepth, kLanes);
            running = &worker;
            EXPECT_EQ(worker.LaneCount(), c.refuseContext >= 0 ? kLanes - 1 : kLanes);
            worker.ExportVideo(project->Sequence(), oxel::ui::exportscreen::EntireTimeline, output.Frame(),
                               AudioFrameData{48000});
            ASSERT_TRUE(reports.WaitForEnd(60000));
        }
        EXPECT_EQ(script->lanesMade.load(), c.refuseContext >= 0 ? kLanes - 1 : kLanes);
        output.Finish();
        const std::vector<Report> all = reports.All();
        ASSERT_FALSE(all.empty());
        const Report last = all.back();
        int written = kFrames;
        if (c.cancelAt >= 0) {
            EXPECT_EQ(last.status, ExportActiveObject::Cancelled);
            // Every lane stops within the frame it is on: at most one frame a lane past the cancel.
            EXPECT_GE(last.frame, c.cancelAt);
            EXPECT_LE(last.frame, std::min(c.cancelAt + kLanes, kFrames - 1));
            written = last.frame + 1;
        } else if (c.failAt >= 0) {
            EXPECT_EQ(last.status, ExportActiveObject::Error);
            EXPECT_EQ(last.frame, c.failAt);
            EXPECT_EQ(last.detail, ExportActiveObject::RenderFailed);
            EXPECT_NEAR(last.percent, 100.0 * c.failAt / kFrames, 1e-9);
            written = c.failAt;
        } else {
            EXPECT_EQ(all, ProgressThenFinished(kFrames));
        }
        // Progress once a frame, in order, for each frame written and no other.
        int progress = 0;
        for (const Report& r : all) {
            if (r.status == ExportActiveObject::Progress) {
                EXPECT_EQ(r.frame, progress++);
            }
        }
        EXPECT_EQ(progress, written);
        // Nothing lost or altered: the frames written are the reference's first ones.
        const auto pictures = written > 0 ? mediatest::DecodePictures(path.toStdString())
                                          : std::vector<std::vector<std::uint8_t>>();
        ASSERT_EQ(pictures.size(), std::size_t(written));
        EXPECT_EQ(Differing(pictures, {reference.begin(), reference.begin() + written}), std::vector<int>{});
        // The export's lanes end with it, the refused one's thread too.
        EXPECT_EQ(lanetest::LaneThreadsLeft(), std::vector<std::string>{});
    }
}

// As on the program's context (ExportWorker's test of the same): with the writer held at frame 3
// until the job has begun every frame it may, never more than the lanes and the frames ahead of them
// are under way, the frames are reported in order, a failure of the deepest frame still ends the job
// with its error there, and a cancel with every frame under way writes no more than those.
TEST_F(ExportOnLanes, NoMoreFramesThanTheLanesAndTheFramesAheadAreUnderWayWhileTheWriterIsHeld) {
    constexpr int kHeldAt = 3;
    using Then = UnderWayEnd;
    for (const UnderWayCase& c : UnderWayCases({2, kLanes})) {
        const int lanes = c.count;
        SCOPED_TRACE(std::to_string(lanes) + " lanes, case " + std::to_string(int(c.then)));
        const int bound = lanes + ExportActiveObject::kLaneFramesAhead;
        const int deepest = kHeldAt + bound - 1;
        Reports reports;
        UnderWayProbe probe(reports, kHeldAt, bound);
        auto script = std::make_shared<LaneScript>();
        script->atRender = [&](int frame) {
            probe.Begun(frame);
            if (c.then == Then::FailDeepest && frame == deepest)
                throw std::runtime_error("a layer could not be drawn");
        };
        auto video = std::make_shared<RecordingVideoEncoder>();
        video->pushResult = [&](int n) {
            probe.Pushing(n);
            return 0;
        };
        VideoFrameData frame;
        frame.width = kWidth;
        frame.height = kHeight;
        frame.scaleMode = oxel::glaro::ScaleStretch;
        {
            ExportActiveObject worker(Document(), video, nullptr, reports.Callback(),
                                      std::make_shared<ScriptedLaneEngines>(Document()->GetGlaro(), script),
                                      ExportActiveObject::kPipelineDepth, lanes);
            ASSERT_EQ(worker.LaneCount(), lanes);
            if (c.then == Then::Cancel)
                probe.whenFull = [&] { worker.Cancel(); };
            worker.ExportVideo(project->Sequence(), oxel::ui::exportscreen::EntireTimeline, frame,
                               AudioFrameData{});
            ASSERT_TRUE(reports.WaitForEnd(60000));
        }
        EXPECT_TRUE(probe.Filled());
        EXPECT_EQ(probe.Most(), bound);
        const Report last = reports.Last();
        int written = kFrames;
        if (c.then == Then::FailDeepest) {
            EXPECT_EQ(last.status, ExportActiveObject::Error);
            EXPECT_EQ(last.frame, deepest);
            EXPECT_EQ(last.detail, ExportActiveObject::RenderFailed);
            EXPECT_NEAR(last.percent, 100.0 * deepest / kFrames, 1e-9);
            written = deepest;
        } else if (c.then == Then::Cancel) {
            EXPECT_EQ(last.status, ExportActiveObject::Cancelled);
            EXPECT_GE(last.frame, kHeldAt);
            EXPECT_LE(last.frame, kHeldAt + bound);
            written = last.frame + 1;
        } else {
            EXPECT_EQ(reports.All(), ProgressThenFinished(kFrames));
        }
        int progress = 0;
        for (const Report& r : reports.All()) {
            if (r.status == ExportActiveObject::Progress) {
                EXPECT_EQ(r.frame, progress++);
            }
        }
        EXPECT_EQ(progress, written);
        EXPECT_EQ(video->firstBytes.size(), std::size_t(written));
    }
}

// Each lane reads a copy of the project: reading it must not make the copy the program's current
// project (the program's thread reads that), and a module rendering on a lane asks the host for the
// project it renders, so the host's current project there is that lane's own copy.
TEST_F(ExportOnLanes, TheProgramKeepsItsProjectAndEachLaneSeesItsOwnCopy) {
    ASSERT_EQ(plugins->CurrentProject(), project);
    // The shot's opacity is an expression: the copies evaluate it, each in an engine of its own.
    project->SetExpressionEngine(std::make_shared<oxel::ui::common::ExpressionEngine>(project));
    struct Seen {
        oxel::project::ProjectPtr current;
        oxel::project::EditorSequencePtr timeline;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    auto script = std::make_shared<LaneScript>();
    script->atStart = [&](const oxel::project::EditorSequencePtr& timeline) {
        const std::lock_guard lock(mutex);
        seen.push_back({plugins->CurrentProject(), timeline, std::this_thread::get_id()});
    };
    const QString path = folder.filePath(QStringLiteral("own-copies.avi"));
    Output output = Output::Avi(path);
    Reports reports;
    {
        ExportActiveObject worker(Document(), output.video, output.audio, reports.Callback(),
                                  std::make_shared<ScriptedLaneEngines>(Document()->GetGlaro(), script),
                                  ExportActiveObject::kPipelineDepth, kLanes);
        ASSERT_EQ(worker.LaneCount(), kLanes);
        worker.ExportVideo(project->Sequence(), oxel::ui::exportscreen::EntireTimeline, output.Frame(),
                           AudioFrameData{48000});
        ASSERT_TRUE(reports.WaitForEnd(60000));
        EXPECT_EQ(plugins->CurrentProject(), project) << "while the lanes held their copies";
    }
    output.Finish();
    EXPECT_EQ(reports.All(), ProgressThenFinished(kFrames));
    EXPECT_EQ(plugins->CurrentProject(), project) << "after the export";

    ASSERT_EQ(seen.size(), std::size_t(kFrames));
    std::set<std::thread::id> threads;
    std::set<oxel::project::Project*> copies;
    for (const Seen& s : seen) {
        threads.insert(s.thread);
        ASSERT_TRUE(s.current);
        EXPECT_NE(s.current, project);
        EXPECT_EQ(s.current->Sequence(), s.timeline) << "the host's project is the copy this lane renders";
        // Expressions run in an engine of the copy's own, never the program's.
        EXPECT_TRUE(s.current->ExpressionEngine());
        EXPECT_NE(s.current->ExpressionEngine(), project->ExpressionEngine());
        copies.insert(s.current.get());
    }
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u) << "the frames are begun on the lanes";
    EXPECT_EQ(copies.size(), threads.size()) << "one copy a lane";
}

// How many lanes an export is asked for: one renders on the program's context.
class ExportOnLanesOrNot : public ExportOnLanes, public ::testing::WithParamInterface<int> {};

// The program goes on editing while an export runs, on the program's context or on lanes: a value
// changed and the sound's clip deleted at the second frame leave the file as the export of the
// untouched project, its sound too (every thread of the job reads a copy, never the document).
TEST_P(ExportOnLanesOrNot, EditsMadeWhileTheExportRunsLeaveItsFileAsItWas) {
    const int lanes = GetParam();
    // whileRunning runs on the program's thread once the job is queued.
    const auto exportTo = [&](const QString& path, const std::function<void(int)>& atRender,
                              const std::function<void()>& whileRunning) {
        auto script = std::make_shared<LaneScript>();
        script->atRender = atRender;
        Output output = Output::Avi(path);
        Reports reports;
        {
            ExportActiveObject worker(Document(), output.video, output.audio, reports.Callback(),
                                      std::make_shared<ScriptedLaneEngines>(Document()->GetGlaro(), script),
                                      ExportActiveObject::kPipelineDepth, lanes);
            EXPECT_EQ(worker.LaneCount(), lanes > 1 ? lanes : 0);
            worker.ExportVideo(project->Sequence(), oxel::ui::exportscreen::EntireTimeline, output.Frame(),
                               AudioFrameData{48000});
            if (whileRunning)
                whileRunning();
            EXPECT_TRUE(reports.WaitForEnd(60000));
        }
        output.Finish();
        return reports.All();
    };
    const QString untouchedPath = folder.filePath(QStringLiteral("untouched.avi"));
    EXPECT_EQ(exportTo(untouchedPath, nullptr, nullptr), ProgressThenFinished(kFrames));

    // The thread rendering frame 1 waits there while the program's thread edits.
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool edited = false;
    const auto waitAtFrameOne = [&](int frame) {
        if (frame != 1)
            return;
        std::unique_lock lock(mutex);
        reached = true;
        changed.notify_all();
        changed.wait(lock, [&] { return edited; });
    };
    const auto edit = [&] {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return reached; }));
        const auto sequence = project->Sequence();
        sequence->VideoTracks().Front()->Objects()[0]->Effects()[0]->Animation().SetStaticValue("brightness",
                                                                                                -60.0f);
        auto& sounds = sequence->AudioTracks().Front()->Objects();
        const oxel::project::SequenceObjectPtr deleted = sounds[0];
        sounds.Remove(deleted);
        edited = true;
        changed.notify_all();
    };
    const QString editedPath = folder.filePath(QStringLiteral("edited.avi"));
    EXPECT_EQ(exportTo(editedPath, waitAtFrameOne, edit), ProgressThenFinished(kFrames));
    ASSERT_TRUE(edited);
    ASSERT_EQ(project->Sequence()->AudioTracks().Front()->Objects().Count(), 0u);

    const Decoded before = Decode(untouchedPath.toStdString());
    const Decoded after = Decode(editedPath.toStdString());
    ASSERT_EQ(before.pictures.size(), std::size_t(kFrames));
    EXPECT_EQ(Differing(after.pictures, before.pictures), std::vector<int>{});
    ASSERT_FALSE(before.samples.empty());
    EXPECT_EQ(after.samples.size(), before.samples.size());
    EXPECT_TRUE(after.samples == before.samples);
}

INSTANTIATE_TEST_SUITE_P(OneAndFour, ExportOnLanesOrNot, ::testing::Values(1, kLanes));

// Neither the environment nor the setting: the job's lanes are chosen from the CPUs the process may
// use (its affinity, not the machine's), the rasteriser's threads, the encoder's and the memory.
TEST(ExportLaneCount, ComesFromTheEnvironmentOrTheSettingElseFromTheJobAndTheCpusItMayUse) {
    struct Restore {
        ~Restore() {
            unsetenv("LORVEX_EXPORT_LANES");
            setenv("LP_NUM_THREADS", lp.c_str(), 1);
            oxel::ui::common::SetExportRenderLanes(0);
            sched_setaffinity(0, sizeof(mask), &mask);
        }
        std::string lp = std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "4";
        cpu_set_t mask = [] {
            cpu_set_t own;
            CPU_ZERO(&own);
            sched_getaffinity(0, sizeof(own), &own);
            return own;
        }();
    } restore;
    using oxel::ui::exportscreen::ExportLoad;
    const ExportLoad oneCpu{1920, 1080, 1}; // an encoder on one CPU
    // The first `count` CPUs this thread may use, or false when it may use fewer.
    const auto pin = [&](int count) {
        cpu_set_t set;
        CPU_ZERO(&set);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &restore.mask)) {
                CPU_SET(cpu, &set);
                ++taken;
            }
        return taken == count && sched_setaffinity(0, sizeof(set), &set) == 0;
    };
    struct Case {
        const char* environment; // null: unset
        int setting;
        const char* rasteriserThreads; // null: unset
        int pinnedCpus;                // 0: as the test runs
        int expected;
        const char* why;
    };
    const Case cases[] = {
        {"2", 3, "1", 0, 2, "the environment first"},
        {"50", 0, "1", 0, 8, "at most eight"},
        {"0", 5, "1", 0, 5, "not a count: the setting decides"},
        {nullptr, 3, "1", 0, 3, "the setting"},
        {"two", 0, "1", 2, 1, "not a count either: chosen, two CPUs taken by the rasteriser and the encoder"},
        {nullptr, 0, "1", 3, 2, "a third CPU free for a second lane's own work"},
        {nullptr, 0, "2", 3, 1, "none free"},
        {nullptr, 0, nullptr, 3, 1, "the rasteriser's threads unset: one a CPU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.environment ? c.environment : "-") + " / " + std::to_string(c.setting) +
                     " / " + (c.rasteriserThreads ? c.rasteriserThreads : "-") + " / " +
                     std::to_string(c.pinnedCpus) + " CPUs: " + c.why);
        if (c.pinnedCpus > 0 && !pin(c.pinnedCpus)) {
            ADD_FAILURE() << "this test needs " << c.pinnedCpus << " CPUs";
            continue;
        }
        if (c.pinnedCpus > 0) {
            EXPECT_EQ(kcore::thread::UsableCpus(), c.pinnedCpus);
        }
        if (c.environment)
            setenv("LORVEX_EXPORT_LANES", c.environment, 1);
        else
            unsetenv("LORVEX_EXPORT_LANES");
        if (c.rasteriserThreads)
            setenv("LP_NUM_THREADS", c.rasteriserThreads, 1);
        else
            unsetenv("LP_NUM_THREADS");
        oxel::ui::common::SetExportRenderLanes(c.setting);
        EXPECT_EQ(oxel::ui::exportscreen::ExportLaneCount(oneCpu), c.expected);
        sched_setaffinity(0, sizeof(restore.mask), &restore.mask);
    }
}

// The choice itself: a second lane only beside a CPU that neither the rasteriser nor the encoder keeps
// busy, or for a movie's pictures at 2160 lines, and only where another lane's frames fit in half the
// memory available.
TEST(ExportLaneCount, ASecondLaneOnlyWhereACpuAndItsMemoryAreFree) {
    using oxel::ui::exportscreen::ChosenLaneCount;
    using oxel::ui::exportscreen::ExportLoad;
    constexpr std::uint64_t kGB = std::uint64_t(1) << 30;
    struct Case {
        ExportLoad load;
        int cpus, rasteriserThreads;
        std::uint64_t available;
        int expected;
        const char* why;
    };
    const Case cases[] = {
        {{1920, 1080, 16}, 16, 16, 30 * kGB, 1, "H.264 keeps every CPU busy"},
        {{3840, 2160, 8}, 8, 8, 30 * kGB, 1, "so at 8 CPUs"},
        {{1280, 720, 16}, 16, 4, 30 * kGB, 1, "and beside a rasteriser of 4 threads"},
        {{3840, 2160, 16, true}, 16, 16, 30 * kGB, 2, "a movie's 3840 x 2160 pictures' uploads pay a lane"},
        {{3840, 2160, 8, true}, 8, 8, 30 * kGB, 2, "so at 8 CPUs"},
        {{2560, 1440, 16, true}, 16, 16, 30 * kGB, 1, "not at 2560 x 1440"},
        {{1920, 1080, 16, true}, 16, 16, 30 * kGB, 1, "nor 1920 x 1080"},
        {{3840, 2160, 16, true}, 16, 16, 1 * kGB, 1, "nor where the lane does not fit in half of 1 GB"},
        {{1920, 1080, 1}, 16, 16, 30 * kGB, 1, "DV beside a rasteriser on every CPU"},
        {{1920, 1080, 1}, 16, 4, 30 * kGB, 2, "DV beside a rasteriser of 4 threads"},
        {{1920, 1080, 1}, 4, 0, 30 * kGB, 2, "a rasteriser without threads draws on the lanes' own"},
        {{1920, 1080, 1}, 2, 1, 30 * kGB, 1, "one CPU each"},
        {{3840, 2160, 1}, 16, 4, 1 * kGB, 1, "a 3840 x 2160 lane does not fit in half of 1 GB"},
        {{1920, 1080, 1}, 16, 4, 1 * kGB, 2, "a 1920 x 1080 lane does"},
        {{1920, 1080, 1}, 16, 4, 0, 1, "no memory known to be free"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ChosenLaneCount(c.load, c.cpus, c.rasteriserThreads, c.available), c.expected);
    }
}

} // namespace
