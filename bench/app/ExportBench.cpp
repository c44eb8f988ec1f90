// The program's longest job: one export of a 1920 x 1080, 25 fps editor sequence of ten clips of
// one file, each joined to the next by a 1 s cross dissolve and carrying brightness and contrast and
// hue/saturation/lightness, with a stereo 48 kHz sound track, to MP4 (H.264 High 4.0 at 10 Mb/s,
// AAC 192 kb/s) through the pane's creation functions, the exporter, the worker and the real
// encoders, on 1, 2, 4 and 8 render lanes. When /usr/bin/melt is installed (it is never a
// dependency of the project) the same timeline is exported by `melt` (luma mixes, the brightness
// and hue filters) at its default and with real_time=-<hardware threads>, and, when it is there,
// by the `ffmpeg` command (xfade and acrossfade, eq and hue), with our writer's libx264 settings, and
// libx264 alone (the ffmpeg command) on our one-lane output decoded to raw 4:2:0 frames, in
// alternated rounds (--rounds=N, 1 by default), and the floor of the GL work (BareSequence.h): the
// clips decoded as 4:2:0 planes, one pass a frame on them, read back as the encoder's planes, into
// the same writer and encoders. Every job shows the same source frames at every
// one of the 1000 frames: the peers mix a clip's last second with the next clip's first, and so
// does our sequence. Ends with one line of the medians: ours at its best lane count and at each,
// melt's two modes, the ffmpeg command, libx264 alone, ours over melt's best, and the PSNR of our
// output against the ffmpeg command's; then wall time, CPU seconds and peak memory of each. With --census,
// one more export of ours (one lane) runs with each pass of the render engine logged and timed
// (PlaybackCensus.h) and prints the census of its passes per frame; the effect modules' own passes are not in
// it (each module calls GL through a table of its own). With --blur the job is one 4-second clip with a Blur
// of radius 20, ours alone. With --lanes=N ours alone on N lanes, once, in a process that has run
// nothing before it, so that its peak memory is that job's alone (and a heap profiler sees one job).
// Needs an X server.

#include "AppStart.h"
#include "BareSequence.h"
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
#include <exportscreen/WriterAdapters.h>

#include <common/application/OxelApplication.h>
#include <common/document/EarlyInit.h>
#include <common/document/OxelDocument.h>
#include <common/document/OxelRenderContext.h>
#include <common/document/PluginHostServices.h>
#include <common/kit/ComboBox.h>
#include <common/model/ApplicationMessage.h>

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
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// realTime 0: melt's default consumer; below 0: its parallel mode on that many threads.
std::vector<std::string> MeltCommand(const QString& clip, const QString& target, int realTime = 0) {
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
    if (realTime != 0)
        command.push_back("real_time=" + std::to_string(realTime));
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

    // The peers' clip: ours reads the same frames of it as they do.
    const QString clipPath = folder + QStringLiteral("/peer-clip.mp4");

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
    project->Assets().AddAsset(asset);

    // The peers mix the last kDissolve frames of a clip with the first ones of the next: here each
    // clip after the first starts kDissolve frames into the file, the dissolve ends at the cut and
    // reads those frames before it, so that every frame shows the same source frames as theirs.
    project::VisualObjectPtr previous;
    int cut = 0;
    for (int i = 0; i < clips; ++i) {
        const int start = cut;
        cut += blurJob ? kClipFrames : PeerClipLength(i) - (i == 0 ? 0 : kDissolve);
        auto picture = project::VisualObject::Create(asset, sequence);
        picture->SetEndFrame(cut);
        sequence->VideoTracks().Front()->Objects().Insert(picture, start);
        if (i > 0)
            picture->SetAssetInstanceStart(kDissolve);
        picture->SetParentTrackID(sequence->VideoTracks().Front()->ID());
        asset->AddInstance(project::AssetInstanceWeakPtr(picture));
        for (const auto& plugin : blurJob ? std::vector{blur} : std::vector{brightness, hsl}) {
            auto effect = project::EffectInstance::Create(plugin);
            effect->SetParent(picture->ID(), picture->ParentSequenceID());
            if (plugin == blur)
                effect->Properties().SetStaticValue("radius", 20);
            picture->AddEffect(effect);
        }
        auto sound = project::AudioObject::Create(asset, sequence);
        sound->SetEndFrame(cut);
        sequence->AudioTracks().Front()->Objects().Insert(sound, start);
        if (i > 0)
            sound->SetAssetInstanceStart(kDissolve);
        sound->SetParentTrackID(sequence->AudioTracks().Front()->ID());
        asset->AddInstance(project::AssetInstanceWeakPtr(sound));
        if (previous) {
            auto transition = project::Transition::Create(dissolve);
            transition->SetLength(kDissolve);
            transition->SetRelativeStartFrame(-kDissolve);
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

// The floor's export of the same timeline into the same writer and encoders as ours (their settings
// from the same forms, over a project of the same settings), on the program's render context;
// returns the wall seconds, or a negative value.
double BareExportOnce(const QString& folder, benchapp::BareSequence& bare) {
    const auto document = ui::common::OxelApplication::Instance()->GetDocument();
    auto project = project::Project::Create(document->GetPluginManager());
    auto sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, kClips * kClipFrames);
    sequence->Settings().SetWidth(1920);
    sequence->Settings().SetHeight(1080);
    sequence->Settings().SetFrameRate(25);
    sequence->Settings().SetAudioSampleRate(project::SampleRate_48000);
    project->SetSequence(sequence);
    QWidget parent;
    ui::exportscreen::MP4VideoProperty videoForm(1200, {}, project, &parent);
    videoForm.ProfileList()->setCurrentIndex(videoForm.ProfileList()->FindData(2));
    ui::exportscreen::MP4AudioProperty audioForm(project, &parent);
    int result = 0;
    const auto writer =
        ui::exportscreen::CreateMP4WriterAdapter(folder + QStringLiteral("/bare.mp4"), &result);
    const auto video = result == 0 ? ui::exportscreen::CreateH264Encoder(videoForm, &result) : nullptr;
    const auto audio = result == 0 ? ui::exportscreen::CreateAACEncoder(audioForm, &result) : nullptr;
    if (result != 0 || writer->SetVideoEncoder(video.get()) != 0 ||
        writer->SetAudioEncoder(audio.get()) != 0) {
        std::fprintf(stderr, "app_export_bench: the floor's writer or an encoder failed (%d)\n", result);
        return -1.0;
    }
    document->GetRenderContext()->MakeCurrent();
    QElapsedTimer clock;
    clock.start();
    const bool ok =
        bare.Export(*video, *audio) && video->Stop() == 0 && audio->Stop() == 0 && writer->Stop() == 0;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("floor: %d frames in %.2f s, %.2f frames/s, %d pictures decoded%s\n", kClips * kClipFrames,
                seconds, kClips * kClipFrames / seconds, bare.Decoded(), ok ? "" : " (failed)");
    return ok ? seconds : -1.0;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 1, onlyLanes = 0;
    bool census = false, blurJob = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--lanes=", 8) == 0)
            onlyLanes = std::max(1, std::atoi(argv[i] + 8));
        blurJob = blurJob || std::strcmp(argv[i], "--blur") == 0;
        census = census || std::strcmp(argv[i], "--census") == 0;
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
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
    const bool melt = benchsupport::IsExecutable("/usr/bin/melt");
    const bool ffmpeg = melt && benchsupport::IsExecutable("/usr/bin/ffmpeg");
    const QString peerClip = folder.path() + QStringLiteral("/peer-clip.mp4");
    WriteClip(peerClip, kPeerClipFrames);
    benchapp::BareSequenceJob bareJob{peerClip.toStdString(), {}, kDissolve, 1920, 1080, 25, 48000};
    for (int i = 0; i < kClips; ++i)
        bareJob.lengths.push_back(PeerClipLength(i));
    benchapp::BareSequence bare(bareJob);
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
            qputenv("LORVEX_EXPORT_LANES", "1");
            benchsupport::StartPassCensus();
            const double again = ExportOnce(folder.path(), true);
            benchsupport::StopPassCensus("blur r=20 on one clip, the render engine's passes (each timed)",
                                         kClipFrames);
            if (again < 0)
                return 1;
        }
        return 0;
    }
    if (onlyLanes > 0) {
        qputenv("LORVEX_EXPORT_LANES", QByteArray::number(onlyLanes));
        benchsupport::ResetPeakMemory();
        const double cpu = benchsupport::ProcessCpuSeconds();
        std::printf("K=%d ", onlyLanes);
        const double seconds = ExportOnce(folder.path());
        if (seconds < 0)
            return 1;
        std::printf("export sequence 10 clips LP%s K=%d: ours %.2f s, %.1f CPU-s, peak %.0f MB\n",
                    qgetenv("LP_NUM_THREADS").constData(), onlyLanes, seconds,
                    benchsupport::ProcessCpuSeconds() - cpu, benchsupport::PeakSinceResetMB());
        return 0;
    }
    if (!melt)
        std::printf("melt: not installed, the comparison is skipped\n");
    // Ours at each lane count, melt at its default and in its parallel mode on every hardware
    // thread, and the ffmpeg command, in alternated rounds.
    const int lanes[] = {1, 2, 4, 8};
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    struct Runs {
        std::vector<double> wall, cpu;
        double peak = 0;
        benchsupport::JobCost Median() const {
            benchsupport::JobCost c;
            if (!wall.empty())
                c = {benchsupport::Median(wall), benchsupport::Median(cpu), peak};
            return c;
        }
    };
    std::vector<Runs> ours(std::size(lanes));
    Runs meltDefault, meltParallel, ffmpegRuns, x264Runs, bareRuns;
    if (!bare.Prepare())
        return 1;
    // libx264 alone on our pictures: the one-lane output of the first round, decoded once.
    benchsupport::X264Alone x264("/usr/bin/ffmpeg",
                                 (folder.path() + QStringLiteral("/ours.yuv")).toStdString());
    const auto peer = [&](const char* name, const std::vector<std::string>& command, Runs& runs) {
        const auto cost = benchsupport::RunPeer(command);
        std::printf("%s: %.2f s, %.1f CPU-s, peak %.0f MB%s\n", name, cost.wall, cost.cpu, cost.peakMB,
                    cost.wall < 0 ? " (failed)" : "");
        if (cost.wall >= 0) {
            runs.wall.push_back(cost.wall);
            runs.cpu.push_back(cost.cpu);
            runs.peak = std::max(runs.peak, cost.peakMB);
        }
    };
    const QString oursFile = folder.path() + QStringLiteral("/export.mp4");
    const QString bestFile = folder.path() + QStringLiteral("/export-best-lanes.mp4");
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < std::size(lanes); ++k) {
            qputenv("LORVEX_EXPORT_LANES", QByteArray::number(lanes[k]));
            // What the jobs before this one freed would otherwise still be resident in the heaps of
            // their threads and be counted as this job's.
            malloc_trim(0);
            benchsupport::ResetPeakMemory();
            const double cpu = benchsupport::ProcessCpuSeconds();
            std::printf("K=%d ", lanes[k]);
            const double lorvex = ExportOnce(folder.path());
            if (lorvex < 0)
                return 1;
            ours[k].wall.push_back(lorvex);
            ours[k].cpu.push_back(benchsupport::ProcessCpuSeconds() - cpu);
            ours[k].peak = std::max(ours[k].peak, benchsupport::PeakSinceResetMB());
            // Every lane count writes the same file: the one-lane export is the one compared.
            if (lanes[k] == 1)
                QFile::copy(oursFile, bestFile);
        }
        {
            malloc_trim(0);
            benchsupport::ResetPeakMemory();
            const double cpu = benchsupport::ProcessCpuSeconds();
            const double seconds = BareExportOnce(folder.path(), bare);
            if (seconds < 0)
                return 1;
            bareRuns.wall.push_back(seconds);
            bareRuns.cpu.push_back(benchsupport::ProcessCpuSeconds() - cpu);
            bareRuns.peak = std::max(bareRuns.peak, benchsupport::PeakSinceResetMB());
        }
        if (melt) {
            peer("melt", MeltCommand(peerClip, folder.path() + QStringLiteral("/melt.mp4")), meltDefault);
            peer(("melt real_time=-" + std::to_string(hardware)).c_str(),
                 MeltCommand(peerClip, folder.path() + QStringLiteral("/melt-parallel.mp4"), -hardware),
                 meltParallel);
        }
        if (ffmpeg)
            peer("ffmpeg", FfmpegCommand(peerClip, folder.path() + QStringLiteral("/ffmpeg.mp4")),
                 ffmpegRuns);
        if (ffmpeg && (x264.Prepared() || x264.Prepare({"-i", bestFile.toStdString()}, 1920, 1080, 25))) {
            const auto cost = x264.Run((folder.path() + QStringLiteral("/x264.mp4")).toStdString());
            std::printf("libx264 alone: %.2f s, %.1f CPU-s, peak %.0f MB%s\n", cost.wall, cost.cpu,
                        cost.peakMB, cost.wall < 0 ? " (failed)" : "");
            if (cost.wall >= 0) {
                x264Runs.wall.push_back(cost.wall);
                x264Runs.cpu.push_back(cost.cpu);
                x264Runs.peak = std::max(x264Runs.peak, cost.peakMB);
            }
        }
    }
    qunsetenv("LORVEX_EXPORT_LANES");
    benchsupport::ExportFigures figures;
    for (std::size_t k = 0; k < std::size(lanes); ++k)
        figures.ours.emplace_back(lanes[k], ours[k].Median());
    figures.melt = meltDefault.Median();
    figures.meltRealTime = meltParallel.Median();
    figures.realTimeThreads = hardware;
    figures.ffmpeg = ffmpegRuns.Median();
    figures.x264Alone = x264Runs.Median();
    figures.bare = bareRuns.Median();
    figures.psnr = benchsupport::VideoPsnr("/usr/bin/ffmpeg", bestFile.toStdString(),
                                           (folder.path() + QStringLiteral("/ffmpeg.mp4")).toStdString());
    benchsupport::PrintExportFigures("sequence 10 clips", qgetenv("LP_NUM_THREADS").constData(), figures,
                                     " (this process, from the export's start)");
    {
        const double frames = kClips * kClipFrames;
        const benchsupport::JobCost floor = bareRuns.Median(), one = ours[0].Median();
        const std::string bareFile = (folder.path() + QStringLiteral("/bare.mp4")).toStdString();
        // Each file is coded lossily at 10 Mb/s, which sets the PSNR of any two apart; the floor's
        // against the ffmpeg command's is the measure ours is given beside it.
        std::printf(
            "sequence 10 clips, CPU-ms a frame (export, encoders included): ours K=1 %.1f, floor %.1f "
            "(%.2f); PSNR vs ffmpeg: ours %.2f dB, the floor %.2f dB\n",
            one.cpu * 1e3 / frames, floor.cpu * 1e3 / frames, floor.cpu > 0 ? one.cpu / floor.cpu : 0.0,
            figures.psnr,
            benchsupport::VideoPsnr("/usr/bin/ffmpeg", bareFile,
                                    (folder.path() + QStringLiteral("/ffmpeg.mp4")).toStdString()));
    }
    if (census) {
        // The census records the GL calls of the program's own context: one lane.
        qputenv("LORVEX_EXPORT_LANES", "1");
        benchsupport::StartPassCensus();
        const double seconds = ExportOnce(folder.path());
        benchsupport::StopPassCensus("sequence 10 clips, the render engine's passes (each timed)",
                                     kClips * kClipFrames);
        qunsetenv("LORVEX_EXPORT_LANES");
        if (seconds < 0)
            return 1;
    }
    return 0;
}
