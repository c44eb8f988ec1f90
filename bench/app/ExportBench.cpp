// The program's longest job: one export of a 1920 x 1080, 25 fps editor sequence of ten 4-second
// clips, each joined to the next by a 1 s cross dissolve and carrying brightness and contrast and
// hue/saturation/lightness, with a stereo 48 kHz sound track, to MP4 (H.264 High 4.0 at 10 Mb/s,
// AAC 192 kb/s) through the pane's creation functions, the exporter, the worker and the real
// encoders. When /usr/bin/melt is installed (it is never a dependency of the project) the same
// timeline is exported by `melt` (luma mixes, the brightness and hue filters) and, when it is there,
// by the `ffmpeg` command (xfade and acrossfade, eq and hue), with our writer's libx264 settings, in
// alternated rounds (--rounds=N, 1 by default); the peers' clips are longer by the overlap their mixes
// take, so that every job makes the same 1000 frames. Ends with one line of the medians: wall time,
// CPU seconds and peak memory of each job, ours over melt's, and the PSNR of our output against the
// ffmpeg command's. With --census, one more export of ours runs with each pass of the render engine
// logged and timed (PlaybackCensus.h) and prints the census of its passes per frame; the effect
// modules' own passes are not in it (each module calls GL through a table of its own). Needs an X
// server. With --blur the job is one 4-second clip with a Blur of radius 20, ours alone.

#include "AppStart.h"
#include "PeerRun.h"
#include "PlaybackCensus.h"
#include "RenderEngine.h"
#include "TestMedia.h"

#include <exportscreen/AudioProperties.h>
#include <exportscreen/EncoderCreation.h>
#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/ExportScreenModel.h>
#include <exportscreen/Exporter.h>
#include <exportscreen/MP4VideoProperty.h>

#include <common/application/OxelApplication.h>
#include <common/document/EarlyInit.h>
#include <common/document/OxelDocument.h>
#include <common/document/PluginHostServices.h>
#include <common/kit/ComboBox.h>
#include <common/model/ApplicationMessage.h>
#include <common/model/DataMetaTypes.h>

#include <codec/PictureReader.h>
#include <media/KtEncoderAAC.h>
#include <media/KtEncoderH264.h>
#include <project/AudioObject.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/Transition.h>
#include <project/VisualObject.h>
#include <tovik/PluginManager.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace oxel;

namespace {

constexpr int kClips = 10;
constexpr int kClipFrames = 100;
constexpr int kDissolve = 25;

project::AbstractPluginPtr FindPlugin(const project::AbstractPluginManager& plugins,
                                      const std::wstring& name) {
    for (const project::AbstractPluginPtr& plugin : plugins.Plugins())
        if (plugin->Name() == name)
            return plugin;
    std::fprintf(stderr, "app_export_bench: no plug-in \"%ls\"\n", name.c_str());
    return nullptr;
}

// The clip every job reads: the pattern picture and sound of the media tests, `frames` long.
void WriteClip(const QString& path, int frames) {
    mediatest::MovieFixture movie;
    movie.container = "mp4";
    mediatest::VideoFixture video;
    video.codec = "libx264";
    video.width = 1920;
    video.height = 1080;
    video.frames = frames;
    movie.video = video;
    mediatest::AudioFixture audio;
    audio.codec = "aac";
    audio.samples = 48000 * frames / 25;
    movie.audio = audio;
    mediatest::WriteMovie(path.toStdString(), movie);
}

// The peers' clip lengths: each mix overlaps two clips by the dissolve, so the clips hold the
// sequence's 1000 frames plus the nine dissolves, spread over them.
constexpr int kPeerExtra = kDissolve * (kClips - 1);
constexpr int kPeerClipFrames = kClipFrames + kPeerExtra / kClips + kPeerExtra % kClips;
int PeerClipLength(int i) {
    return kClipFrames + kPeerExtra / kClips + (i == kClips - 1 ? kPeerExtra % kClips : 0);
}

std::vector<std::string> MeltCommand(const QString& clip, const QString& target) {
    std::vector<std::string> command = {"/usr/bin/melt", "-quiet", "-profile", "atsc_1080p_25"};
    for (int i = 0; i < kClips; ++i) {
        command.insert(command.end(),
                       {clip.toStdString(), "in=0", "out=" + std::to_string(PeerClipLength(i) - 1), "-attach",
                        "brightness", "level=1.0", "-attach", "avfilter.hue", "av.h=0", "av.s=1"});
        if (i > 0)
            command.insert(command.end(),
                           {"-mix", std::to_string(kDissolve), "-mixer", "luma", "-mixer", "mix:-1"});
    }
    command.insert(command.end(), {"-consumer", "avformat:" + target.toStdString(), "vcodec=libx264",
                                   "preset=medium", "profile=high", "level=40", "b=10M", "maxrate=12M",
                                   "bufsize=12M", "acodec=aac", "ab=192k", "ar=48000", "channels=2"});
    return command;
}

std::vector<std::string> FfmpegCommand(const QString& clip, const QString& target) {
    std::vector<std::string> command = {"/usr/bin/ffmpeg", "-nostdin", "-y"};
    std::string graph;
    for (int i = 0; i < kClips; ++i) {
        command.insert(command.end(), {"-i", clip.toStdString()});
        const std::string n = std::to_string(i);
        const std::string frames = std::to_string(PeerClipLength(i));
        const std::string samples = std::to_string(PeerClipLength(i) * 48000 / 25);
        graph += "[" + n + ":v]trim=end_frame=" + frames +
                 ",setpts=PTS-STARTPTS,eq=brightness=0:contrast=1,hue=h=0:s=1[v" + n + "];[" + n +
                 ":a]atrim=end_sample=" + samples + ",asetpts=PTS-STARTPTS[a" + n + "];";
    }
    double offset = 0.0;
    std::string video = "[v0]", audio = "[a0]";
    for (int i = 1; i < kClips; ++i) {
        offset += double(PeerClipLength(i - 1) - kDissolve) / 25.0;
        const std::string n = std::to_string(i);
        char at[32];
        std::snprintf(at, sizeof at, "%.2f", offset);
        graph += video + "[v" + n + "]xfade=transition=fade:duration=1:offset=" + at + "[x" + n + "];";
        graph += audio + "[a" + n + "]acrossfade=d=1[y" + n + "];";
        video = "[x" + n + "]";
        audio = "[y" + n + "]";
    }
    // Converted and tagged as our writer does (BT.709, video range, the bilinear scaler), so that the
    // PSNR of ours against this output measures the pictures, not the matrices.
    graph += video + "scale=out_color_matrix=bt709:out_range=tv:flags=bilinear,format=yuv420p[vout]";
    command.insert(command.end(), {"-filter_complex",
                                   graph,
                                   "-map",
                                   "[vout]",
                                   "-map",
                                   audio,
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "medium",
                                   "-profile:v",
                                   "high",
                                   "-level",
                                   "4.0",
                                   "-b:v",
                                   "10M",
                                   "-maxrate",
                                   "12M",
                                   "-bufsize",
                                   "12M",
                                   "-c:a",
                                   "aac",
                                   "-b:a",
                                   "192k",
                                   "-colorspace",
                                   "bt709",
                                   "-color_primaries",
                                   "bt709",
                                   "-color_trc",
                                   "bt709",
                                   "-color_range",
                                   "tv",
                                   target.toStdString()});
    return command;
}

// Builds the timeline and runs one export; returns the wall time in seconds, or a negative value.
// `blurJob`: one clip alone with a Blur of radius 20 (2 iterations, both directions) instead.
double ExportOnce(const QString& folder, bool blurJob = false) {
    const auto document = ui::common::OxelApplication::Instance()->GetDocument();
    const auto plugins = document->GetPluginManager();
    const auto brightness = blurJob ? nullptr : FindPlugin(*plugins, L"Brightness & Contrast");
    const auto hsl = blurJob ? nullptr : FindPlugin(*plugins, L"Hue, Saturation & Lightness");
    const auto dissolve = blurJob ? nullptr : FindPlugin(*plugins, L"Cross Dissolve");
    const auto blur = blurJob ? FindPlugin(*plugins, L"Blur") : nullptr;
    if (blurJob ? !blur : !brightness || !hsl || !dissolve)
        return -1.0;

    const QString clipPath = folder + QStringLiteral("/clip.mp4");

    const int clips = blurJob ? 1 : kClips;
    const int frames = clips * kClipFrames;
    auto project = project::Project::Create(plugins);
    auto sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, frames);
    sequence->Settings().SetWidth(1920);
    sequence->Settings().SetHeight(1080);
    sequence->Settings().SetFrameRate(25);
    sequence->Settings().SetAudioSampleRate(project::SampleRate_48000);
    project->SetSequence(sequence);
    document->SetProject(project);
    apptest::UseEngine(document, project);
    auto asset = project->Media().CreateMediaAsset(clipPath.toStdWString());
    project->Assets().All().Append(asset);

    project::VisualObjectPtr previous;
    for (int i = 0; i < clips; ++i) {
        auto picture = project::VisualObject::Create(asset, sequence);
        picture->SetEndFrame((i + 1) * kClipFrames);
        sequence->VideoTracks().Front()->Objects().Insert(picture, i * kClipFrames);
        picture->SetParentTrackID(sequence->VideoTracks().Front()->ID());
        asset->Instances().Append(project::AssetInstanceWeakPtr(picture));
        for (const auto& plugin : blurJob ? std::vector{blur} : std::vector{brightness, hsl}) {
            auto effect = project::EffectInstance::Create(plugin);
            effect->SetParent(picture->ID(), picture->ParentSequenceID());
            if (plugin == blur)
                effect->Properties().StaticValue("radius") = 20;
            picture->Effects().Append(effect);
        }
        auto sound = project::AudioObject::Create(asset, sequence);
        sound->SetEndFrame((i + 1) * kClipFrames);
        sequence->AudioTracks().Front()->Objects().Insert(sound, i * kClipFrames);
        sound->SetParentTrackID(sequence->AudioTracks().Front()->ID());
        asset->Instances().Append(project::AssetInstanceWeakPtr(sound));
        if (previous) {
            auto transition = project::Transition::Create(dissolve);
            transition->SetLength(kDissolve);
            transition->SetRelativeStartFrame(-kDissolve / 2);
            transition->SetFromObject(previous->ID());
            previous->SetOutgoingTransition(transition);
            transition->SetToObject(picture->ID());
            picture->SetIncomingTransition(transition);
        }
        previous = picture;
    }

    QWidget parent;
    ui::exportscreen::MP4VideoProperty videoForm(1200, {}, project, &parent);
    videoForm.ProfileList()->setCurrentIndex(videoForm.ProfileList()->FindData(2));
    ui::exportscreen::MP4AudioProperty audioForm(project, &parent);
    const QString target = folder + QStringLiteral("/export.mp4");
    int result = 0;
    const auto writer = ui::exportscreen::CreateMP4WriterAdapter(target, &result);
    const auto videoEncoder = result == 0 ? ui::exportscreen::CreateH264Encoder(videoForm, &result) : nullptr;
    const auto audioEncoder = result == 0 ? ui::exportscreen::CreateAACEncoder(audioForm, &result) : nullptr;
    if (result != 0) {
        std::fprintf(stderr, "app_export_bench: the writer or an encoder failed (%d)\n", result);
        return -1.0;
    }
    std::printf("settings: profile %d level %d bitrate %d, AAC %d b/s\n", videoForm.Profile(),
                videoForm.Level(), videoForm.Bitrate(),
                ui::exportscreen::AacBitrateFromCode(audioForm.BitrateCode()));

    const auto model = std::make_shared<ui::exportscreen::ExportScreenModel>(document);
    ui::exportscreen::Exporter exporter(model, 1200, {}, ui::exportscreen::EntireTimeline, target, nullptr);
    QSignalSpy finished(&exporter, &ui::exportscreen::Exporter::SignalExportFinished);
    ui::exportscreen::VideoFrameData frame;
    frame.width = videoForm.Width();
    frame.height = videoForm.Height();
    const codec::PictureReaderStatistics readsBefore = codec::PictureReaderTotals();
    QElapsedTimer clock;
    clock.start();
    if (!exporter.ExportToWriter(writer, videoEncoder, audioEncoder, frame,
                                 ui::exportscreen::AudioFrameData{48000}))
        return -1.0;
    // Waits in the event loop: processEvents with a time limit returns at once when nothing is
    // queued, and its loop took a core (an eighth of this process's samples) from the export.
    while (finished.count() == 0)
        finished.wait(1000);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const bool complete = exporter.ProgressDialog() && exporter.ProgressDialog()->GetState() == 2;
    std::printf("Lorvex: %d frames in %.2f s, %.2f frames/s%s\n", frames, seconds, frames / seconds,
                complete ? "" : " (the export did not complete)");
    // Each clip's pictures are read forward: one repositioning per clip, and the pictures shown.
    const codec::PictureReaderStatistics reads = codec::PictureReaderTotals();
    std::printf("source reads: %d seeks, %d pictures decoded (%d clips)\n", reads.seeks - readsBefore.seeks,
                reads.decoded - readsBefore.decoded, clips);
    return complete ? seconds : -1.0;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 1;
    bool census = false, blurJob = false;
    for (int i = 1; i < argc; ++i) {
        blurJob = blurJob || std::strcmp(argv[i], "--blur") == 0;
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        census = census || std::strcmp(argv[i], "--census") == 0;
    }
    benchsupport::PrepareApplicationEnvironment();
    const auto app = benchsupport::StartApplication(argc, argv, "app_export_bench");
    if (!app)
        return 1;
    ui::exportscreen::SetExportDialogAnimationLengths(0, 0);
    benchsupport::LoadPlugins(LORVEX_PLUGIN_FOLDER);

    std::printf("machine: %u hardware threads; LP_NUM_THREADS=%s; renderer: %s\n",
                std::thread::hardware_concurrency(), qgetenv("LP_NUM_THREADS").constData(),
                qgetenv("GALLIUM_DRIVER").isEmpty() ? "the X server's OpenGL (llvmpipe under Xvfb)"
                                                    : qgetenv("GALLIUM_DRIVER").constData());
    QTemporaryDir folder;
    WriteClip(folder.path() + QStringLiteral("/clip.mp4"), kClipFrames);
    if (blurJob) {
        // Ours alone: no peer runs the module's picture.
        const double cpu = benchsupport::ProcessCpuSeconds();
        const double seconds = ExportOnce(folder.path(), true);
        if (seconds < 0)
            return 1;
        std::printf("export blur r=20 LP%s: ours %.2f s, %.1f CPU-s, %.2f frames/s, %.1f CPU-ms a frame\n",
                    qgetenv("LP_NUM_THREADS").constData(), seconds, benchsupport::ProcessCpuSeconds() - cpu,
                    kClipFrames / seconds, (benchsupport::ProcessCpuSeconds() - cpu) * 1e3 / kClipFrames);
        if (census) {
            benchsupport::StartPassCensus();
            const double again = ExportOnce(folder.path(), true);
            benchsupport::StopPassCensus("blur r=20 on one clip, the render engine's passes (each timed)",
                                         kClipFrames);
            if (again < 0)
                return 1;
        }
        return 0;
    }
    const bool melt = benchsupport::IsExecutable("/usr/bin/melt");
    const bool ffmpeg = melt && benchsupport::IsExecutable("/usr/bin/ffmpeg");
    const QString peerClip = folder.path() + QStringLiteral("/peer-clip.mp4");
    if (melt)
        WriteClip(peerClip, kPeerClipFrames);
    else
        std::printf("melt: not installed, the comparison is skipped\n");
    std::vector<double> oursWall, oursCpu, meltWall, meltCpu, ffmpegWall, ffmpegCpu;
    double meltPeak = 0, ffmpegPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        const double cpu = benchsupport::ProcessCpuSeconds();
        const double lorvex = ExportOnce(folder.path());
        if (lorvex < 0)
            return 1;
        oursWall.push_back(lorvex);
        oursCpu.push_back(benchsupport::ProcessCpuSeconds() - cpu);
        if (melt) {
            const auto cost =
                benchsupport::RunPeer(MeltCommand(peerClip, folder.path() + QStringLiteral("/melt.mp4")));
            std::printf("melt: %.2f s, %.1f CPU-s%s\n", cost.wall, cost.cpu,
                        cost.wall < 0 ? " (failed)" : "");
            if (cost.wall >= 0) {
                meltWall.push_back(cost.wall);
                meltCpu.push_back(cost.cpu);
                meltPeak = std::max(meltPeak, cost.peakMB);
            }
        }
        if (ffmpeg) {
            const auto cost =
                benchsupport::RunPeer(FfmpegCommand(peerClip, folder.path() + QStringLiteral("/ffmpeg.mp4")));
            std::printf("ffmpeg: %.2f s, %.1f CPU-s%s\n", cost.wall, cost.cpu,
                        cost.wall < 0 ? " (failed)" : "");
            if (cost.wall >= 0) {
                ffmpegWall.push_back(cost.wall);
                ffmpegCpu.push_back(cost.cpu);
                ffmpegPeak = std::max(ffmpegPeak, cost.peakMB);
            }
        }
    }
    const auto median = [](const std::vector<double>& wall, const std::vector<double>& cpu, double peak) {
        benchsupport::JobCost c;
        if (!wall.empty())
            c = {benchsupport::Median(wall), benchsupport::Median(cpu), peak};
        return c;
    };
    benchsupport::PrintExportLine(
        "sequence 10 clips", qgetenv("LP_NUM_THREADS").constData(),
        median(oursWall, oursCpu, benchsupport::ProcessPeakMB()), median(meltWall, meltCpu, meltPeak),
        median(ffmpegWall, ffmpegCpu, ffmpegPeak), benchsupport::JobCost{}, " (this process's peak)",
        benchsupport::VideoPsnr("/usr/bin/ffmpeg",
                                (folder.path() + QStringLiteral("/export.mp4")).toStdString(),
                                (folder.path() + QStringLiteral("/ffmpeg.mp4")).toStdString()));
    if (census) {
        benchsupport::StartPassCensus();
        const double seconds = ExportOnce(folder.path());
        benchsupport::StopPassCensus("sequence 10 clips, the render engine's passes (each timed)",
                                     kClips * kClipFrames);
        if (seconds < 0)
            return 1;
    }
    return 0;
}
