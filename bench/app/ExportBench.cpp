// The program's longest job: one export of an editor sequence of ten clips of one file (1920 x 1080
// at 25 fps unless --size=WxH and --rate=N say otherwise), each joined to the next by a 1 s cross
// dissolve and carrying brightness and contrast and hue/saturation/lightness, with a stereo 48 kHz
// sound track, to MP4 (H.264 High 4.0, 5.1 above 1088 lines, at 10 Mb/s with a ceiling and a buffer of
// 12 Mb as the peers are given, AAC 192 kb/s) through the pane's creation functions, the exporter, the worker
// and the real encoders, on 1, 2, 4 and 8 render lanes (--lane-counts=1,2 for others; 0 is the lane count
// the program chooses for the job, LORVEX_EXPORT_LANES unset, printed in the header). Two jobs run in
// alternated rounds (--rounds=N, 1 by default;
// --jobs=visible or --jobs=neutral for one): "visible", whose colour work changes the picture the same
// way on every side where the definitions allow (ColourWork below), and "neutral", both effects at
// their defaults, which change no pixel, beside melt's brightness at level 1, which its filter skips.
// When /usr/bin/melt is installed (it is never a dependency of the project) each job is exported by
// `melt` (luma mixes, its brightness and tcolor filters, or for the neutral job brightness and
// libavfilter's hue) at its default and with real_time=-<the CPUs it may use>, and, when it is there, by
// the `ffmpeg` command (xfade and acrossfade, lutyuv and hue, or eq and hue), with our writer's libx264
// settings, and libx264 alone (the ffmpeg command) on our one-lane output decoded to raw 4:2:0 frames,
// on melt's output so decoded, and, where our encoder holds libx264 to its AVX2 routines (a processor
// with AVX-512, a width not a whole number of eights of macroblocks), on ours so held; and the floor
// of the GL work (BareSequence.h): the clips decoded as 4:2:0 planes, one pass a
// frame on them doing the job's colour work and mix, written as the encoder's planes and read back, into the
// same writer and encoders. Every job shows the same source frames at every one of the 1000 frames: the peers
// mix a clip's last second with the next clip's first, and so does our sequence. Each job ends with one line
// of the medians: ours at its best lane count and at each, melt's two modes, the ffmpeg command, libx264
// alone, ours over melt's best, and the PSNR of our output against the ffmpeg command's; then wall time, CPU
// seconds and peak memory of each, CPU-ms a frame of ours, the floor's and melt's, libx264 alone on each
// side's frames, the PSNR of ours and the floor's against melt's and each other, and the libx264 settings on
// which the streams differ; the kernel's share of each job (system CPU, page faults, switches) is in its
// line. With --census, one more export of ours (one lane) a job runs with each pass of the render engine
// logged and timed (PlaybackCensus.h) and prints the census of its passes per frame, the modules'
// calls (which draw through a GL table of their own) measured beside them, and the engine's own count
// a frame (module passes, fused passes, target clears); the floor's census follows; then the same
// export of ours with the pixel stages off (each effect its own pass, LORVEX_FUSE_STAGES=0), run in a
// process of its own (--census-only) since the engine reads that switch once. With --blur the job is one
// 4-second clip with a Blur of radius 20, ours alone. With
// --lanes=N ours alone on N lanes, once, in a process that has run nothing before it, so that its
// peak memory is that job's alone (and a heap profiler sees one job); --keep=FILE then keeps its
// file. With --floor the floor alone, once, so (with --census, after one export of ours, its census).
// The rounds start after one untimed export of ours and of the floor, so that no lane count measured
// first is charged with the process's one-time costs.
// Needs an X server.

#include "AppStart.h"
#include "BareSequence.h"
#include "EngineCensus.h"
#include "Machine.h"
#include "PeerRun.h"
#include "PlaybackCensus.h"
#include "RenderEngine.h"
#include "TestMedia.h"

#include <encode/AvcEncoder.h>
#include <exportscreen/AudioProperties.h>
#include <exportscreen/EncoderCreation.h>
#include <exportscreen/ExportLanes.h>
#include <exportscreen/ExportProgressDialog.h>
#include <exportscreen/ExportScreenModel.h>
#include <exportscreen/Exporter.h>
#include <exportscreen/MP4VideoProperty.h>
#include <exportscreen/WriterAdapters.h>

#include <common/application/OxelApplication.h>
#include <common/document/EarlyInit.h>
#include <common/document/OxelDocument.h>
#include <common/document/PluginHostServices.h>
#include <common/gl/OxelRenderContext.h>
#include <kit/ComboBox.h>
#include <kit/SliderControl.h>
#include <model/ApplicationMessage.h>

#include <codec/PictureReader.h>
#include <kcore/thread/UsableCpus.h>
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
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

extern "C" {
#include <libavutil/cpu.h>
}

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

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

// The frame every job makes: --size=WxH and --rate=N.
struct FrameFormat {
    int width = 1920, height = 1080, rate = 25;
    // H.264 level 4.0 holds 1080p at 30 frames a second and 720p at 60; 5.1 holds 2160p at 30.
    bool Large() const { return height > 1088; }
    int LevelCode() const { return Large() ? 14 : 10; }
    std::string LevelText() const { return Large() ? "5.1" : "4.0"; }
    std::string MeltLevel() const { return Large() ? "51" : "40"; }
};
FrameFormat g_format;

// The colour work of a job. The visible values change every pixel, and each side gets the nearest its
// own filters allow. melt's brightness scales the video-range code values (luma from 0, chroma about
// 128) by its level: in RGB that is the colour times the level plus (level - 1) * 16 / 219, which
// Brightness & Contrast gives exactly (contrast +20 scales by 1.2, brightness 19.1 adds the offset);
// both clamp, melt in 4:2:2 code values and ours in RGB, so they part only at the brightest colours.
// melt's tcolor scales the chroma about the pixel's luma (what the ffmpeg command's hue=s does), which
// keeps the luma; the HSL master saturation (+20: 1.2 times) scales the HSL saturation, which keeps
// the mean of the brightest and darkest channel. The two agree on greys and differ on colours, more
// the more saturated: the pictures' PSNR against each other says by how much.
struct ColourWork {
    const char* name;
    bool visible;
    float brightness, contrast, saturation; // ours: the sliders
};
constexpr ColourWork kVisible{"visible", true, 19.102f, 20.0f, 20.0f};
constexpr ColourWork kNeutral{"neutral", false, 0.0f, 0.0f, 0.0f};
constexpr double kMeltLevel = 1.2;
constexpr int kMeltSaturation = 120;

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
    video.width = g_format.width;
    video.height = g_format.height;
    video.rateNum = g_format.rate;
    video.frames = frames;
    movie.video = video;
    mediatest::AudioFixture audio;
    audio.codec = "aac";
    audio.samples = 48000 * frames / g_format.rate;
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

std::string g_meltProfile = "atsc_1080p_25";

// realTime 0: melt's default consumer; below 0: its parallel mode on that many threads.
std::vector<std::string> MeltCommand(const QString& clip, const QString& target, const ColourWork& work,
                                     int realTime = 0) {
    std::vector<std::string> command = {"/usr/bin/melt", "-quiet", "-profile", g_meltProfile};
    char level[16];
    std::snprintf(level, sizeof level, "level=%.2f", kMeltLevel);
    const std::string saturation = std::to_string(kMeltSaturation);
    for (int i = 0; i < kClips; ++i) {
        command.insert(command.end(),
                       {clip.toStdString(), "in=0", "out=" + std::to_string(PeerClipLength(i) - 1)});
        if (work.visible)
            command.insert(command.end(), {"-attach", "brightness", level, "-attach", "tcolor",
                                           "oversaturate_cr=" + saturation, "oversaturate_cb=" + saturation});
        else
            command.insert(command.end(), {"-attach", "brightness", "level=1.0", "-attach", "avfilter.hue",
                                           "av.h=0", "av.s=1"});
        if (i > 0)
            command.insert(command.end(),
                           {"-mix", std::to_string(kDissolve), "-mixer", "luma", "-mixer", "mix:-1"});
    }
    command.insert(command.end(),
                   {"-consumer", "avformat:" + target.toStdString(), "vcodec=libx264", "preset=medium",
                    "profile=high", "level=" + g_format.MeltLevel(), "b=10M", "maxrate=12M", "bufsize=12M",
                    "acodec=aac", "ab=192k", "ar=48000", "channels=2"});
    if (realTime != 0)
        command.push_back("real_time=" + std::to_string(realTime));
    return command;
}

std::vector<std::string> FfmpegCommand(const QString& clip, const QString& target, const ColourWork& work) {
    std::vector<std::string> command = {"/usr/bin/ffmpeg", "-nostdin", "-y"};
    // The visible job as melt works it: its brightness's scale of the code values, its tcolor's
    // scale of the chroma about the luma.
    char colour[160];
    std::snprintf(colour, sizeof colour,
                  "lutyuv=y=val*%.3f:u=(val-128)*%.3f+128:v=(val-128)*%.3f+128,hue=s=%.3f", kMeltLevel,
                  kMeltLevel, kMeltLevel, kMeltSaturation / 100.0);
    const std::string effects = work.visible ? colour : "eq=brightness=0:contrast=1,hue=h=0:s=1";
    std::string graph;
    for (int i = 0; i < kClips; ++i) {
        command.insert(command.end(), {"-i", clip.toStdString()});
        const std::string n = std::to_string(i);
        const std::string frames = std::to_string(PeerClipLength(i));
        const std::string samples = std::to_string(std::int64_t(PeerClipLength(i)) * 48000 / g_format.rate);
        graph += "[" + n + ":v]trim=end_frame=" + frames + ",setpts=PTS-STARTPTS," + effects + "[v" + n +
                 "];[" + n + ":a]atrim=end_sample=" + samples + ",asetpts=PTS-STARTPTS[a" + n + "];";
    }
    double offset = 0.0;
    std::string video = "[v0]", audio = "[a0]";
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.4f", double(kDissolve) / g_format.rate);
    for (int i = 1; i < kClips; ++i) {
        offset += double(PeerClipLength(i - 1) - kDissolve) / g_format.rate;
        const std::string n = std::to_string(i);
        char at[32];
        std::snprintf(at, sizeof at, "%.4f", offset);
        graph += video + "[v" + n + "]xfade=transition=fade:duration=" + duration + ":offset=" + at + "[x" +
                 n + "];";
        graph += audio + "[a" + n + "]acrossfade=d=" + duration + "[y" + n + "];";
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
                                   g_format.LevelText(),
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

// The export form's video settings as the peers' command lines give them to libx264: High, the level
// of the frame, 10 Mb/s with a ceiling and a decoder buffer of 12 Mb (the form's default ceiling is
// 15 Mb/s, which libx264 would otherwise be given as its buffer too).
void SetLikeThePeers(ui::exportscreen::MP4VideoProperty& form) {
    form.ProfileList()->setCurrentIndex(form.ProfileList()->FindData(2));
    form.LevelList()->setCurrentIndex(form.LevelList()->FindData(g_format.LevelCode()));
    form.BitrateControl(2)->SetValue(12.0);
}

// With LORVEX_BENCH_PERF_CONTROL=CTL,ACK (the fifos of perf record --control, started with -D -1),
// the profiler samples the exports alone, not the clip written and decoded before them.
void ProfileExport(bool on) {
    const QByteArray fifos = qgetenv("LORVEX_BENCH_PERF_CONTROL");
    const int comma = fifos.indexOf(',');
    if (comma < 0)
        return;
    if (FILE* control = std::fopen(fifos.left(comma).constData(), "w")) {
        std::fputs(on ? "enable\n" : "disable\n", control);
        std::fclose(control);
    }
    if (FILE* ack = std::fopen(fifos.mid(comma + 1).constData(), "r")) {
        char line[16];
        std::fgets(line, sizeof line, ack);
        std::fclose(ack);
    }
}

// Builds the timeline and runs one export; returns the wall time in seconds, or a negative value.
// `blurJob`: one clip alone with a Blur of radius 20 (2 iterations, both directions) instead.
double ExportOnce(const QString& folder, const ColourWork& work, bool blurJob = false) {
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
    sequence->Settings().SetWidth(g_format.width);
    sequence->Settings().SetHeight(g_format.height);
    sequence->Settings().SetFrameRate(g_format.rate);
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
            if (plugin == brightness && work.visible) {
                effect->Properties().SetStaticValue("brightness", work.brightness);
                effect->Properties().SetStaticValue("contrast", work.contrast);
            }
            if (plugin == hsl && work.visible)
                effect->Properties().SetStaticValue("saturation", work.saturation);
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
    SetLikeThePeers(videoForm);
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
    std::printf("settings: profile %d level %d bitrate %d, ceiling %d, AAC %d b/s\n", videoForm.Profile(),
                videoForm.Level(), videoForm.Bitrate(), videoForm.MaxBitrate(),
                ui::exportscreen::AacBitrateFromCode(audioForm.BitrateCode()));

    const auto model = std::make_shared<ui::exportscreen::ExportScreenModel>(document);
    ui::exportscreen::Exporter exporter(model, 1200, {}, ui::exportscreen::EntireTimeline, target, nullptr);
    QSignalSpy finished(&exporter, &ui::exportscreen::Exporter::SignalExportFinished);
    ui::exportscreen::VideoFrameData frame;
    frame.width = videoForm.Width();
    frame.height = videoForm.Height();
    const codec::PictureReaderStatistics readsBefore = codec::PictureReaderTotals();
    ProfileExport(true);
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
    ProfileExport(false);
    const bool complete = exporter.ProgressDialog() && exporter.ProgressDialog()->GetState() == 2;
    std::printf("Lorvex: %d frames in %.2f s, %.2f frames/s%s\n", frames, seconds, frames / seconds,
                complete ? "" : " (the export did not complete)");
    // Each clip's pictures are read forward: one repositioning per clip, and the pictures shown.
    const codec::PictureReaderStatistics reads = codec::PictureReaderTotals();
    std::printf("source reads: %d seeks, %d pictures decoded (%d clips)\n", reads.seeks - readsBefore.seeks,
                reads.decoded - readsBefore.decoded, clips);
    return complete ? seconds : -1.0;
}

// The floor's arithmetic of the job's effects, as the modules turn their sliders into uniforms.
benchapp::BareColour BareColourOf(const ColourWork& work) {
    benchapp::BareColour colour;
    colour.on = work.visible;
    const float b = std::clamp(work.brightness * 0.005f, -0.5f, 0.5f);
    colour.contrast = std::clamp(work.contrast * 0.01f + 1.0f, 0.0f, 2.0f);
    colour.value = (b - 0.5f) * colour.contrast + 0.5f;
    colour.saturation = std::clamp(work.saturation * 0.01f + 1.0f, 0.0f, 2.0f);
    return colour;
}

// The floor's export of the same timeline into the same writer and encoders as ours (their settings
// from the same forms, over a project of the same settings), on the program's render context;
// returns the wall seconds, or a negative value.
double BareExportOnce(const QString& folder, benchapp::BareSequence& bare, const ColourWork& work) {
    const auto document = ui::common::OxelApplication::Instance()->GetDocument();
    auto project = project::Project::Create(document->GetPluginManager());
    auto sequence =
        project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, kClips * kClipFrames);
    sequence->Settings().SetWidth(g_format.width);
    sequence->Settings().SetHeight(g_format.height);
    sequence->Settings().SetFrameRate(g_format.rate);
    sequence->Settings().SetAudioSampleRate(project::SampleRate_48000);
    project->SetSequence(sequence);
    QWidget parent;
    ui::exportscreen::MP4VideoProperty videoForm(1200, {}, project, &parent);
    SetLikeThePeers(videoForm);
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
    ProfileExport(true);
    QElapsedTimer clock;
    clock.start();
    const bool ok = bare.Export(*video, *audio, BareColourOf(work)) && video->Stop() == 0 &&
                    audio->Stop() == 0 && writer->Stop() == 0;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    ProfileExport(false);
    std::printf("floor: %d frames in %.2f s, %.2f frames/s, %d pictures decoded%s\n", kClips * kClipFrames,
                seconds, kClips * kClipFrames / seconds, bare.Decoded(), ok ? "" : " (failed)");
    return ok ? seconds : -1.0;
}

// What one job's runs cost, per kind of run, over the rounds.
// One job of the run: its colour work, its files and its runs.
struct JobRuns {
    const ColourWork* work;
    QString folder; // a folder of the job's own, so that each job's files stay to be compared
    std::vector<benchsupport::JobCosts> ours;
    benchsupport::JobCosts meltDefault, meltParallel, ffmpeg, x264, x264Avx2, x264OnMelt, bare;
    // libx264 alone on our pictures, and on melt's (whether the pictures cost the encoder alike).
    std::unique_ptr<benchsupport::X264Alone> x264Alone, x264OnMeltFrames;
    QString File(const char* name) const { return folder + QLatin1Char('/') + QLatin1String(name); }
};

// Parses "WxH"; false for anything else or a size the planes' rows cannot hold.
// Runs this program again (its census alone) with the effects' pixel stages off, its output going to
// ours; true when it ended well.
bool SeparateStagesRun(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    qputenv("LORVEX_FUSE_STAGES", "0");
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    qunsetenv("LORVEX_FUSE_STAGES");
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "app_export_bench: the census with the stages off failed\n");
        return false;
    }
    return true;
}

bool ParseSize(const char* text, FrameFormat& format) {
    int w = 0, h = 0;
    if (std::sscanf(text, "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w % 8 != 0 || h % 2 != 0)
        return false;
    format.width = w;
    format.height = h;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 1, onlyLanes = 0;
    bool census = false, censusOnly = false, blurJob = false, floorOnly = false;
    QString keep; // with --lanes=N, where ours is copied to
    std::vector<int> lanes = {1, 2, 4, 8};
    std::vector<const ColourWork*> works = {&kVisible, &kNeutral};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--keep=", 7) == 0)
            keep = QString::fromLocal8Bit(argv[i] + 7);
        if (std::strncmp(argv[i], "--lanes=", 8) == 0)
            onlyLanes = std::max(1, std::atoi(argv[i] + 8));
        blurJob = blurJob || std::strcmp(argv[i], "--blur") == 0;
        floorOnly = floorOnly || std::strcmp(argv[i], "--floor") == 0;
        census = census || std::strcmp(argv[i], "--census") == 0;
        censusOnly = censusOnly || std::strcmp(argv[i], "--census-only") == 0;
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        if (std::strncmp(argv[i], "--size=", 7) == 0 && !ParseSize(argv[i] + 7, g_format)) {
            std::fprintf(stderr,
                         "app_export_bench: --size takes WxH, the width a multiple of 8, the height even\n");
            return 1;
        }
        if (std::strncmp(argv[i], "--rate=", 7) == 0) {
            g_format.rate = std::atoi(argv[i] + 7);
            if (g_format.rate < 1 || g_format.rate > 120) {
                std::fprintf(stderr, "app_export_bench: --rate takes 1 to 120 frames a second\n");
                return 1;
            }
        }
        if (std::strncmp(argv[i], "--lane-counts=", 14) == 0) {
            lanes.clear();
            for (const char* at = argv[i] + 14; *at;) {
                lanes.push_back(std::clamp(std::atoi(at), 0, 8));
                at = std::strchr(at, ',') ? std::strchr(at, ',') + 1 : at + std::strlen(at);
            }
            if (lanes.empty())
                lanes = {1};
        }
        if (std::strcmp(argv[i], "--jobs=visible") == 0)
            works = {&kVisible};
        if (std::strcmp(argv[i], "--jobs=neutral") == 0)
            works = {&kNeutral};
    }
    benchsupport::PrepareApplicationEnvironment();
    const auto app = benchsupport::StartApplication(argc, argv, "app_export_bench");
    if (!app)
        return 1;
    ui::exportscreen::SetExportDialogAnimationLengths(0, 0);
    benchsupport::LoadPlugins(LORVEX_PLUGIN_FOLDER);

    const double frames = kClips * kClipFrames;
    std::printf("machine: %s; renderer: %s; frames %dx%d at %d/s\n", benchsupport::MachineLine().c_str(),
                qgetenv("GALLIUM_DRIVER").isEmpty() ? "the X server's OpenGL (llvmpipe under Xvfb)"
                                                    : qgetenv("GALLIUM_DRIVER").constData(),
                g_format.width, g_format.height, g_format.rate);
    {
        ui::exportscreen::ExportLoad load;
        load.width = g_format.width;
        load.height = g_format.height;
        load.encoderCpus = kstw::media::KtEncoderH264().BusyCpus(kcore::thread::UsableCpus());
        load.movingPictures = true; // clips of a movie, as the exporter finds
        qunsetenv("LORVEX_EXPORT_LANES");
        std::printf("the program's lane count for this job (K=0): %d, on %d usable CPUs\n",
                    ui::exportscreen::ExportLaneCount(load), kcore::thread::UsableCpus());
    }
    QTemporaryDir folder;
    const bool melt = benchsupport::IsExecutable("/usr/bin/melt");
    const bool ffmpeg = melt && benchsupport::IsExecutable("/usr/bin/ffmpeg");
    const QString peerClip = folder.path() + QStringLiteral("/peer-clip.mp4");
    WriteClip(peerClip, kPeerClipFrames);
    g_meltProfile = benchsupport::WriteMeltProfile(folder.path().toStdString(), g_format.width,
                                                   g_format.height, g_format.rate);
    benchapp::BareSequenceJob bareJob{
        peerClip.toStdString(), {}, kDissolve, g_format.width, g_format.height, g_format.rate, 48000};
    for (int i = 0; i < kClips; ++i)
        bareJob.lengths.push_back(PeerClipLength(i));
    benchapp::BareSequence bare(bareJob);
    const std::string threads = std::to_string(benchsupport::RasteriserThreads());
    if (blurJob) {
        // Ours alone: no peer runs the module's picture.
        const double cpu = benchsupport::ProcessCpuSeconds();
        const double seconds = ExportOnce(folder.path(), kNeutral, true);
        if (seconds < 0)
            return 1;
        std::printf("export blur r=20 LP%s: ours %.2f s, %.1f CPU-s, %.2f frames/s, %.1f CPU-ms a frame\n",
                    threads.c_str(), seconds, benchsupport::ProcessCpuSeconds() - cpu, kClipFrames / seconds,
                    (benchsupport::ProcessCpuSeconds() - cpu) * 1e3 / kClipFrames);
        if (census) {
            qputenv("LORVEX_EXPORT_LANES", "1");
            benchsupport::StartPassCensus();
            const double again = ExportOnce(folder.path(), kNeutral, true);
            benchsupport::StopPassCensus("blur r=20 on one clip, the render engine's passes (each timed)",
                                         kClipFrames, g_format.width, g_format.height);
            if (again < 0)
                return 1;
        }
        return 0;
    }
    if (onlyLanes > 0) {
        qputenv("LORVEX_EXPORT_LANES", QByteArray::number(onlyLanes));
        benchsupport::ResetPeakMemory();
        const rusage before = benchsupport::ProcessUsage();
        std::printf("K=%d ", onlyLanes);
        const double seconds = ExportOnce(folder.path(), *works.front());
        if (seconds < 0)
            return 1;
        const benchsupport::JobCost cost = benchsupport::OwnCost(seconds, before);
        if (!keep.isEmpty()) {
            QFile::remove(keep);
            QFile::copy(folder.path() + QStringLiteral("/export.mp4"), keep);
        }
        std::printf(
            "export sequence 10 clips, %s colour values, LP%s K=%d: ours %.2f s, %.1f CPU-s, peak %.0f MB; "
            "kernel %.1f CPU-s, %.0f minor faults, %.0f voluntary and %.0f involuntary switches\n",
            works.front()->name, threads.c_str(), onlyLanes, seconds, cost.cpu, cost.peakMB, cost.systemCpu,
            cost.minorFaults, cost.voluntarySwitches, cost.involuntarySwitches);
        return 0;
    }
    if (!melt)
        std::printf("melt: not installed, the comparison is skipped\n");
    if (!bare.Prepare())
        return 1;
    if (floorOnly) {
        const QString floorFolder = folder.path() + QLatin1Char('/') + QLatin1String(works.front()->name);
        QDir().mkpath(floorFolder);
        // The census replaces entries of GL's table, which the process's first engine fills afresh:
        // one export of ours first, uncounted.
        if (census && ExportOnce(folder.path(), *works.front()) < 0)
            return 1;
        benchsupport::ResetPeakMemory();
        const rusage before = benchsupport::ProcessUsage();
        if (census)
            benchsupport::StartPassCensus();
        const double seconds = BareExportOnce(floorFolder, bare, *works.front());
        if (census)
            benchsupport::StopPassCensus((std::string("sequence 10 clips, ") + works.front()->name +
                                          " colour values, the floor's passes")
                                             .c_str(),
                                         kClips * kClipFrames, g_format.width, g_format.height);
        if (seconds < 0)
            return 1;
        const benchsupport::JobCost cost = benchsupport::OwnCost(seconds, before);
        std::printf(
            "export sequence 10 clips, %s colour values, LP%s: the floor %.2f s, %.1f CPU-s, peak %.0f MB; "
            "kernel %.1f CPU-s, %.0f minor faults, %.0f voluntary and %.0f involuntary switches\n",
            works.front()->name, threads.c_str(), seconds, cost.cpu, cost.peakMB, cost.systemCpu,
            cost.minorFaults, cost.voluntarySwitches, cost.involuntarySwitches);
        return 0;
    }
    // melt's parallel mode on as many threads as the CPUs this process and its children may use.
    const int usable = benchsupport::UsableCpus();
    std::vector<JobRuns> jobs;
    for (const ColourWork* work : works) {
        JobRuns job;
        job.work = work;
        job.folder = folder.path() + QLatin1Char('/') + QLatin1String(work->name);
        QDir().mkpath(job.folder);
        job.ours.resize(lanes.size());
        // libx264 alone on our pictures: the one-lane output of the first round, decoded once.
        job.x264OnMeltFrames =
            std::make_unique<benchsupport::X264Alone>("/usr/bin/ffmpeg", job.File("melt.yuv").toStdString());
        job.x264Alone =
            std::make_unique<benchsupport::X264Alone>("/usr/bin/ffmpeg", job.File("ours.yuv").toStdString());
        jobs.push_back(std::move(job));
    }
    const auto peer = [&](const std::string& name, const std::vector<std::string>& command,
                          benchsupport::JobCosts& runs) {
        const auto cost = benchsupport::RunPeer(command);
        std::printf("%s: %.2f s, %.1f CPU-s, peak %.0f MB%s\n", name.c_str(), cost.wall, cost.cpu,
                    cost.peakMB, cost.wall < 0 ? " (failed)" : "");
        runs.Add(cost);
    };
    // The census of ours (fused, as the engine draws by default) and the floor's; then, unless this
    // process is that run, the same export of ours with each effect's own pass, in a process of its own
    // with LORVEX_FUSE_STAGES=0 (the engine reads it once), its lines printed after these.
    const auto runCensus = [&]() -> int {
        // The census replaces entries of GL's table, which the process's first engine fills afresh: in a
        // process that has exported nothing yet, one export first, uncounted.
        if (censusOnly && ExportOnce(folder.path(), *jobs.front().work) < 0)
            return 1;
        for (const JobRuns& job : jobs) {
            // The census records the GL calls of the program's own context: one lane.
            qputenv("LORVEX_EXPORT_LANES", "1");
            benchsupport::StartPassCensus();
            const oxel::glaro::EffectCounts before = oxel::glaro::Glaro::ProcessEffectCounts();
            const double seconds = ExportOnce(folder.path(), *job.work);
            const oxel::glaro::EffectCounts after = oxel::glaro::Glaro::ProcessEffectCounts();
            const std::string ours =
                std::string("sequence 10 clips, ") + job.work->name + " colour values, ours" +
                (oxel::glaro::Glaro::PixelStagesFused() ? ", fused" : ", separate (LORVEX_FUSE_STAGES=0)");
            const std::string title = ours + ": the render engine's passes (each timed)";
            benchsupport::StopPassCensus(title.c_str(), kClips * kClipFrames, g_format.width,
                                         g_format.height);
            benchsupport::PrintEngineCensus(stdout, ours.c_str(), before, after, kClips * kClipFrames);
            std::fflush(stdout);
            qunsetenv("LORVEX_EXPORT_LANES");
            if (seconds < 0)
                return 1;
            // The floor of the neutral job draws through GL's own entries (BareMix.h): one copy or mix
            // pass a frame, nothing else, which no census of the table sees.
            if (!job.work->visible || censusOnly)
                continue;
            const std::string floorTitle =
                std::string("sequence 10 clips, ") + job.work->name + " colour values, the floor's passes";
            benchsupport::StartPassCensus();
            const double floorSeconds = BareExportOnce(job.folder, bare, *job.work);
            benchsupport::StopPassCensus(floorTitle.c_str(), kClips * kClipFrames, g_format.width,
                                         g_format.height);
            if (floorSeconds < 0)
                return 1;
        }
        if (censusOnly)
            return 0;
        std::vector<std::string> command = {"/proc/self/exe", "--census-only",
                                            "--size=" + std::to_string(g_format.width) + "x" +
                                                std::to_string(g_format.height),
                                            "--rate=" + std::to_string(g_format.rate)};
        if (works.size() == 1)
            command.push_back(std::string("--jobs=") + works.front()->name);
        return SeparateStagesRun(command) ? 0 : 1;
    };
    if (censusOnly)
        return runCensus();
    // The job's export writes here whatever the job; each run's file is kept in the job's folder.
    const QString oursFile = folder.path() + QStringLiteral("/export.mp4");
    // The process's first export pays what every later one finds made (the engine's programs linked, the
    // caches and heaps grown, the plug-ins' first calls): some 10 % of a 1080p job, which would be charged
    // to whichever lane count is measured first. One export of ours and one of the floor, untimed, first.
    {
        qputenv("LORVEX_EXPORT_LANES", "1");
        std::printf("warm-up, untimed: ");
        if (ExportOnce(folder.path(), *jobs.front().work) < 0 ||
            BareExportOnce(jobs.front().folder, bare, *jobs.front().work) < 0)
            return 1;
        qunsetenv("LORVEX_EXPORT_LANES");
    }
    for (int round = 0; round < rounds; ++round) {
        for (JobRuns& job : jobs) {
            const ColourWork& work = *job.work;
            const std::string name = std::string(" (") + work.name + ")";
            for (std::size_t k = 0; k < lanes.size(); ++k) {
                if (lanes[k] == 0)
                    qunsetenv("LORVEX_EXPORT_LANES");
                else
                    qputenv("LORVEX_EXPORT_LANES", QByteArray::number(lanes[k]));
                // What the jobs before this one freed would otherwise still be resident in the heaps of
                // their threads and be counted as this job's.
                malloc_trim(0);
                benchsupport::ResetPeakMemory();
                const rusage before = benchsupport::ProcessUsage();
                std::printf("%s K=%d ", work.name, lanes[k]);
                const double lorvex = ExportOnce(folder.path(), work);
                if (lorvex < 0)
                    return 1;
                job.ours[k].Add(benchsupport::OwnCost(lorvex, before));
                // Every lane count writes the same file: the first lane count's is the one compared.
                if (k == 0) {
                    QFile::remove(job.File("ours.mp4"));
                    QFile::copy(oursFile, job.File("ours.mp4"));
                }
            }
            {
                malloc_trim(0);
                benchsupport::ResetPeakMemory();
                const rusage before = benchsupport::ProcessUsage();
                std::printf("%s ", work.name);
                const double seconds = BareExportOnce(job.folder, bare, work);
                if (seconds < 0)
                    return 1;
                job.bare.Add(benchsupport::OwnCost(seconds, before));
            }
            if (melt) {
                peer("melt" + name, MeltCommand(peerClip, job.File("melt.mp4"), work), job.meltDefault);
                peer("melt real_time=-" + std::to_string(usable) + name,
                     MeltCommand(peerClip, job.File("melt-parallel.mp4"), work, -usable), job.meltParallel);
            }
            if (ffmpeg)
                peer("ffmpeg" + name, FfmpegCommand(peerClip, job.File("ffmpeg.mp4"), work), job.ffmpeg);
            if (ffmpeg && (job.x264Alone->Prepared() ||
                           job.x264Alone->Prepare({"-i", job.File("ours.mp4").toStdString()}, g_format.width,
                                                  g_format.height, g_format.rate))) {
                const auto cost = job.x264Alone->Run(job.File("x264.mp4").toStdString());
                std::printf("libx264 alone%s: %.2f s, %.1f CPU-s, peak %.0f MB%s\n", name.c_str(), cost.wall,
                            cost.cpu, cost.peakMB, cost.wall < 0 ? " (failed)" : "");
                job.x264.Add(cost);
                // Our encoder keeps libx264 off its AVX-512 routines where the processor has them (they
                // read bytes nothing wrote, and an export would depend on the heap): the same frames
                // so coded say what that costs.
                if (melt && (job.x264OnMeltFrames->Prepared() ||
                             job.x264OnMeltFrames->Prepare({"-i", job.File("melt.mp4").toStdString()},
                                                           g_format.width, g_format.height, g_format.rate))) {
                    const auto onMelt = job.x264OnMeltFrames->Run(job.File("x264-melt.mp4").toStdString());
                    std::printf("libx264 alone on melt's frames%s: %.2f s, %.1f CPU-s%s\n", name.c_str(),
                                onMelt.wall, onMelt.cpu, onMelt.wall < 0 ? " (failed)" : "");
                    job.x264OnMelt.Add(onMelt);
                }
                if (encode::HoldsToAvx2(g_format.width)) {
                    const auto avx2 =
                        job.x264Alone->Run(job.File("x264-avx2.mp4").toStdString(), "asm=AVX2,SSE2Fast");
                    std::printf("libx264 alone, AVX2 as ours%s: %.2f s, %.1f CPU-s%s\n", name.c_str(),
                                avx2.wall, avx2.cpu, avx2.wall < 0 ? " (failed)" : "");
                    job.x264Avx2.Add(avx2);
                }
            }
        }
    }
    qunsetenv("LORVEX_EXPORT_LANES");
    for (const JobRuns& job : jobs) {
        benchsupport::ExportFigures figures;
        for (std::size_t k = 0; k < lanes.size(); ++k)
            figures.ours.emplace_back(lanes[k], job.ours[k].Median());
        figures.melt = job.meltDefault.Median();
        figures.meltRealTime = job.meltParallel.Median();
        figures.realTimeThreads = usable;
        figures.ffmpeg = job.ffmpeg.Median();
        figures.x264Alone = job.x264.Median();
        figures.floor = job.bare.Median();
        const auto psnr = [&](const char* a, const char* b) {
            return benchsupport::VideoPsnr("/usr/bin/ffmpeg", job.File(a).toStdString(),
                                           job.File(b).toStdString());
        };
        figures.psnr = psnr("ours.mp4", "ffmpeg.mp4");
        const auto plane = [&](const char* field) {
            return benchsupport::VideoPsnr("/usr/bin/ffmpeg", job.File("ours.mp4").toStdString(),
                                           job.File("bare.mp4").toStdString(), field);
        };
        const std::string title = std::string("sequence 10 clips, ") + job.work->name + " colour values, " +
                                  std::to_string(g_format.width) + "x" + std::to_string(g_format.height) +
                                  "p" + std::to_string(g_format.rate);
        benchsupport::PrintExportFigures(title.c_str(), threads.c_str(), figures,
                                         " (this process, from the export's start)");
        const benchsupport::JobCost floor = job.bare.Median(), first = job.ours[0].Median();
        const benchsupport::JobCost best = figures.OursBest().second;
        const benchsupport::JobCost meltBest = figures.MeltBest();
        const auto ms = [&](const benchsupport::JobCost& c) {
            return c.wall >= 0 ? c.cpu * 1e3 / frames : 0.0;
        };
        const auto over = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("%s, CPU-ms a frame (export, encoders included): ours K=%d %.1f, ours best K=%d %.1f, "
                    "floor %.1f, melt's best %.1f; ours K=%d over the floor %.2f, over melt's best %.2f\n",
                    title.c_str(), lanes[0], ms(first), figures.OursBest().first, ms(best), ms(floor),
                    ms(meltBest), lanes[0], over(first.cpu, floor.cpu), over(first.cpu, meltBest.cpu));
        if (!job.x264OnMelt.costs.empty())
            std::printf("%s, libx264 alone, CPU-ms a frame: on our frames %.1f, on melt's %.1f\n",
                        title.c_str(), ms(job.x264.Median()), ms(job.x264OnMelt.Median()));
        if (!job.x264Avx2.costs.empty()) {
            const benchsupport::JobCost avx512 = job.x264.Median(), avx2 = job.x264Avx2.Median();
            std::printf("%s, libx264 alone on our frames, CPU-ms a frame: with its AVX-512 routines %.1f, "
                        "held to AVX2 "
                        "as our encoder holds it %.1f (%+.1f)\n",
                        title.c_str(), ms(avx512), ms(avx2), ms(avx2) - ms(avx512));
        }
        // Each file is coded lossily at 10 Mb/s, which sets the PSNR of any two apart: the floor's
        // against the peers' is the measure ours is given beside it.
        std::printf("%s, PSNR: ours vs melt %.2f dB, vs ffmpeg %.2f dB, vs the floor %.2f dB (Y %.2f, U "
                    "%.2f, V %.2f); "
                    "the floor vs melt %.2f dB, vs ffmpeg %.2f dB; melt vs ffmpeg %.2f dB\n",
                    title.c_str(), psnr("ours.mp4", "melt.mp4"), figures.psnr, psnr("ours.mp4", "bare.mp4"),
                    plane("y:"), plane("u:"), plane("v:"), psnr("bare.mp4", "melt.mp4"),
                    psnr("bare.mp4", "ffmpeg.mp4"), psnr("melt.mp4", "ffmpeg.mp4"));
        benchsupport::PrintX264Differences(title.c_str(),
                                           {{"ours", job.File("ours.mp4").toStdString()},
                                            {"floor", job.File("bare.mp4").toStdString()},
                                            {"melt", job.File("melt.mp4").toStdString()},
                                            {"ffmpeg", job.File("ffmpeg.mp4").toStdString()},
                                            {"libx264 alone", job.File("x264.mp4").toStdString()}});
        std::fflush(stdout);
    }
    if (census)
        return runCensus();
    return 0;
}
