// Real-time playback as a person meets it: the real viewer panel (its pane, tool bar and transport
// strip) in a window on the X server, Play pressed on the strip, the real playback engine's clock on
// SDL's dummy device, the real render engine drawing the editor sequence or a composite shot over
// real files, until the engine reports the end. Cases:
//   h264-1080p25        one 1920 x 1080, 25 fps H.264 + AAC clip, key frame every 250 frames, 20 s;
//   dissolves-1080p25   three such clips, a 1 s cross dissolve between each, Brightness & Contrast
//                       and Hue, Saturation & Lightness on each clip, 20 s;
//   shot-1080p25        a composite shot of the first clip with a text layer and a plane over it;
//   edit-blur-title-1080p25  the first clip on the editor sequence with a Blur of radius 30, under
//                       a title (a shot of a text layer on Video 2);
//   h264-2160p24        one 3840 x 2160, 24 fps H.264 clip, 10 s;
//   h264-720p50         one 1280 x 720, 50 fps H.264 + AAC clip with 3 B-frames, 8 s (by ffmpeg
//                       only): a frame's sound is shorter than the sound device's pull;
//   cut-720p50          that clip cut in two at 4 s, the second half showing it from 2 s (a cut
//                       within one file whose source jumps back);
// each over files written by our own writers ("ours") and, where Debian's ffmpeg is installed, by it
// ("ffmpeg"), and one case per --media FILE (the file on Video 1 of a sequence of its size and rate).
// For each case, one line:
//   playback <case> LP<n> K=<k>: shown <a> of <b> frames (<p> %), target 98 %: met|MISSED,
//       dropped <c> (<reason> <n>, ...), never asked for <d> (<reason> <n>, ...): <a+c+d> of <b>
//       accounted for|NOT ACCOUNTED FOR, late <l> ms max, decode floor <f> fps
// with the viewer's own account of where each frame of the case went since Play (of the repetition
// of the median count shown; each repetition's must hold every frame once), its worst lateness, and
// as the floor the rate at which FFmpeg's libraries, used directly in the same run, decode the same
// pictures one after another (decoder threads on, converted by our readers' converter); "not run" in
// its place when the filter left the floor out, "not measured" when it failed. Beside each case of
// one file played whole, the plain player (/usr/bin/mpv, scripts/setup --bench) plays that file on
// the same CPUs and X server, its software output in a 960 x 540 window, and its line gives the
// frames it showed (the file's less those its own statistics say it dropped) and ours over them. The
// bench's own count of what reached the screen while playing (each paint of a new frame, timed when
// the window swapped it, against the clock's frames seen in the event loop) follows on a line of its
// own, and the lane's trail of the first frames lost and of the last two.
// K is the render lanes the pane plays on; the line before the cases gives the play-ahead queue
// of K = 1 (pictures finished or under way) and the viewer's default K, which is one lane a pane
// today, so that K = 1 is the default and each case runs once. Figures are medians of repetitions
// that the benchmark library interleaves at random. A last line names every case that missed its
// target or was not measured and every case whose frames were not all accounted for, or says that
// every case met it.
//
// Run under an X server, pinned to the CPUs it may use (the machine line gives them), the
// rasteriser on as many threads:
//   DISPLAY=:N LP_NUM_THREADS=4 taskset -c 0-3 build/bin/bench_playback [--clips DIR] [--media FILE]...
//       [--benchmark_repetitions=3] [--benchmark_filter=...]
// --clips keeps the written clips in DIR (and reuses those already there), so that runs against
// other builds or thread counts play the same files. --census counts the render engine's GL work
// while each case plays (through its GL table: draws and the viewport pixels they cover, clears,
// framebuffer changes, rasteriser scenes, resolves, uploads, copies, flushes and finishes) and prints
// it per frame shown on a line of its own:
//   census <case>: per frame: draws <n> (<m> Mpx), clears <n>, ...
// --passes logs and times each pass of the thread that draws first after Play (the render lane's)
// and prints the log's table per frame shown: where the lane's time goes, pass by pass. Timing
// waits for each pass to finish, so the case shows fewer frames than it would.

#include "AppStart.h"
#include "DirectDecode.h"
#include "InterleavedRuns.h"
#include "Machine.h"
#include "PeerRun.h"
#include "PlaybackCensus.h"
#include "RenderEngine.h"
#include "TestMedia.h"
#include "ToolMedia.h"

#include <viewer/AbstractViewModel.h>
#include <viewer/GraphicsScene.h>
#include <viewer/GraphicsView.h>
#include <viewer/PaneRenderLane.h>
#include <viewer/PlaybackWidget.h>
#include <viewer/ViewerController.h>
#include <viewer/ViewerPanelWidget.h>

#include <composition/CompositionModel.h>
#include <sequence/SequenceModel.h>

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <kit/ShortcutsController.h>
#include <kit/ToolButton.h>

#include <media/KtEncoderAAC.h>
#include <media/KtEncoderH264.h>
#include <media/KtMediaFileWriterMP4.h>

#include <project/AssetLayer.h>
#include <project/AudioObject.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/MediaVideoStream.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SequenceTracks.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>
#include <project/Transition.h>
#include <project/VisualObject.h>

#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QOpenGLWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <ctime>
#include <unistd.h>

using namespace oxel;
using namespace oxel::ui;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The share of a case's frames that the viewer must show for the case to meet its target.
constexpr double kShownTarget = 0.98;

constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 820;
constexpr int kSampleRate = 48000;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// ---- the clips ----

struct ClipSpec {
    int width;
    int height;
    int rate;
    int frames;
    bool sound;
    // Makes each clip of a case a picture of its own.
    int phase;
    // B-frames between reference pictures (ffmpeg's writer; -1 leaves x264's default).
    int bFrames = -1;
};

// A moving picture with detail for the encoder to spend its bits on: ramps that drift and a
// texture of 2 x 2 cells that scrolls a few pixels a frame, in B,G,R order.
void DrawPicture(std::vector<std::uint8_t>& bgr, const ClipSpec& spec, int frame) {
    const int shift = 3 * frame + 37 * spec.phase;
    for (int y = 0; y < spec.height; ++y) {
        std::uint8_t* row = bgr.data() + std::size_t(y) * std::size_t(spec.width) * 3;
        for (int x = 0; x < spec.width; ++x) {
            std::uint32_t cell =
                std::uint32_t((x + shift) >> 1) * 0x9E3779B1u ^ std::uint32_t(y >> 1) * 0x85EBCA77u;
            cell ^= cell >> 15;
            const int texture = int(cell & 0x3F) - 32;
            const int ramp = (x * 255) / spec.width;
            row[3 * x] = std::uint8_t(std::clamp(ramp + texture + frame, 0, 255));
            row[3 * x + 1] = std::uint8_t(std::clamp((y * 255) / spec.height + texture, 0, 255));
            row[3 * x + 2] = std::uint8_t(std::clamp(((x + y + shift) & 255) / 2 + 64 + texture, 0, 255));
        }
    }
}

// The export's writer and encoders: H.264 High (libx264's own group of pictures, a key frame every
// 250 frames) and, with sound, AAC-LC stereo at 48 kHz.
void WriteOurClip(const fs::path& path, const ClipSpec& spec) {
    using namespace kstw::media;
    const bool large = spec.width > 1920;
    KtMediaFileWriterMP4 writer;
    KtEncoderH264 video;
    KtEncoderAAC audio;
    if (writer.Initialize(path.wstring(), KtMediaFileWriterMP4::CompatibilityDefault, 0) != 0 ||
        video.Initialize(KtEncoderH264::High, large ? KtEncoderH264::Level51 : KtEncoderH264::Level4,
                         KtEncoderH264::VariableBitrate, large ? 40000000 : 10000000,
                         large ? 50000000 : 12000000, spec.width, spec.height, spec.rate, FieldsProgressive,
                         PixelAspectSquare) != 0 ||
        writer.SetVideoEncoder(&video) != 0)
        throw std::runtime_error("our writer refused the video of " + path.string());
    if (spec.sound && (audio.Initialize(KtEncoderAAC::ProfileLC, KtEncoderAAC::Stereo,
                                        KtEncoderAAC::Rate48000, KtEncoderAAC::Bitrate192k) != 0 ||
                       writer.SetAudioEncoder(&audio) != 0))
        throw std::runtime_error("our writer refused the sound of " + path.string());
    std::vector<std::uint8_t> picture(std::size_t(spec.width) * std::size_t(spec.height) * 3);
    std::vector<std::int16_t> samples;
    std::int64_t written = 0;
    for (int frame = 0; frame < spec.frames; ++frame) {
        DrawPicture(picture, spec, frame);
        if (video.PushFrame(picture.data(), spec.width * 3, spec.width, spec.height, BGR) != 0)
            throw std::runtime_error("our writer failed on frame " + std::to_string(frame) + " of " +
                                     path.string());
        if (!spec.sound)
            continue;
        const std::int64_t until = std::int64_t(frame + 1) * kSampleRate / spec.rate;
        samples.clear();
        for (; written < until; ++written)
            for (int channel = 0; channel < 2; ++channel)
                samples.push_back(mediatest::PatternSample(written, channel));
        if (audio.PushSamples(reinterpret_cast<unsigned char*>(samples.data()), int(samples.size() * 2)) != 0)
            throw std::runtime_error("our writer failed on the sound of " + path.string());
    }
    if (video.Stop() != 0 || (spec.sound && audio.Stop() != 0) || writer.Stop() != 0)
        throw std::runtime_error("our writer could not finish " + path.string());
}

// Debian's ffmpeg with x264's defaults (a key frame every 250 frames) and its AAC encoder.
void WriteToolClip(const fs::path& path, const ClipSpec& spec) {
    const std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
    const std::string seconds = std::to_string(double(spec.frames) / spec.rate);
    std::vector<std::string> args = {
        "-f", "lavfi", "-i", "testsrc2=s=" + size + ":r=" + std::to_string(spec.rate) + ":d=" + seconds};
    if (spec.sound)
        args.insert(args.end(),
                    {"-f", "lavfi", "-i",
                     "sine=f=" + std::to_string(330 + 110 * spec.phase) + ":r=48000:d=" + seconds});
    if (spec.phase != 0)
        args.insert(args.end(), {"-vf", "hue=h=" + std::to_string(90 * spec.phase)});
    args.insert(args.end(),
                {"-frames:v", std::to_string(spec.frames), "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    if (spec.bFrames >= 0)
        args.insert(args.end(), {"-bf", std::to_string(spec.bFrames)});
    if (spec.sound)
        args.insert(args.end(), {"-c:a", "aac", "-ac", "2", "-ar", "48000"});
    args.insert(args.end(), {"-f", "mp4", path.string()});
    std::string errors;
    if (!mediatest::RunFfmpegTool(args, &errors))
        throw std::runtime_error("ffmpeg could not write " + path.string() + ": " + errors);
}

// The clip at path, written unless a complete one is there from an earlier run.
void EnsureClip(const fs::path& path, const ClipSpec& spec, bool ours) {
    const fs::path done = fs::path(path).concat(".done");
    if (fs::exists(path) && fs::exists(done))
        return;
    const auto start = Clock::now();
    ours ? WriteOurClip(path, spec) : WriteToolClip(path, spec);
    std::ofstream(done) << "complete\n";
    std::printf("wrote %s in %.1f s\n", path.filename().c_str(), Milliseconds(Clock::now() - start) / 1000.0);
    std::fflush(stdout);
}

// ---- the cases ----

enum class Kind { Sequence, Dissolves, Shot, Cut, Edit };

struct Case {
    Case(std::string caseName, Kind caseKind, std::vector<fs::path> caseFiles)
        : name(std::move(caseName)), kind(caseKind), files(std::move(caseFiles)) {}

    std::string name;
    Kind kind;
    std::vector<fs::path> files;
    // The sequence's or shot's size, rate and length; taken from the file for --media.
    int width = 1920;
    int height = 1080;
    double rate = 25.0;
    int frames = 500;
    // The source frames each file gives the case, for the decode floor.
    std::vector<int> framesOfFile;
};

// Whether --census was given.
bool& CensusWanted() {
    static bool wanted = false;
    return wanted;
}

// Whether --stages was given.
bool& StagesWanted() {
    static bool wanted = false;
    return wanted;
}

// Whether --passes was given.
bool& PassesWanted() {
    static bool wanted = false;
    return wanted;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The CPU seconds every thread of this process used so far, summed by thread name (the decoder's
// threads are named after the thread that made them); threads that ended are not counted.
std::map<std::string, double> CpuByThreadName() {
    std::map<std::string, double> seconds;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The fields after the name, which may hold spaces, in brackets: utime and stime are the
        // 12th and 13th of them.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int i = 1; i <= 13 && rest >> field; ++i) {
            if (i == 12)
                utime = std::atof(field.c_str());
            if (i == 13)
                stime = std::atof(field.c_str());
        }
        if (task.path().filename() == std::to_string(getpid()))
            name = "main thread";
        seconds[name] += (utime + stime) / tick;
    }
    return seconds;
}

constexpr int kDissolveClips = 3;
constexpr int kCutJump = 100;
constexpr int kDissolveLength = 25;
constexpr int kEditBlurRadius = 30;

std::vector<Case>& Cases() {
    static std::vector<Case> cases;
    return cases;
}

void AddBuiltInCases(const fs::path& folder) {
    const bool tool = mediatest::FfmpegToolAvailable();
    if (!tool)
        std::printf("Debian's ffmpeg is not installed: the cases play our writer's files only\n");
    for (const bool ours : {true, false}) {
        if (!ours && !tool)
            continue;
        const std::string writer = ours ? "ours" : "ffmpeg";
        const auto clip = [&](const std::string& name, const ClipSpec& spec) {
            const fs::path path = folder / (name + "-" + writer + ".mp4");
            EnsureClip(path, spec, ours);
            return path;
        };
        const fs::path single = clip("h264-1080p25", {1920, 1080, 25, 500, true, 0});
        Case one{"h264-1080p25/" + writer, Kind::Sequence, {single}};
        one.framesOfFile = {500};
        Cases().push_back(one);

        // Each clip has a second of picture beyond both of its ends for the dissolves.
        Case dissolves{"dissolves-1080p25/" + writer, Kind::Dissolves, {}};
        for (int i = 0; i < kDissolveClips; ++i) {
            dissolves.files.push_back(
                clip("clip" + std::to_string(i + 1) + "-1080p25", {1920, 1080, 25, 220, true, i + 1}));
            dissolves.framesOfFile.push_back(500 / kDissolveClips + (i == 0 ? 500 % kDissolveClips : 0));
        }
        Cases().push_back(dissolves);

        Case shot{"shot-1080p25/" + writer, Kind::Shot, {single}};
        shot.framesOfFile = {500};
        Cases().push_back(shot);

        Case edit{"edit-blur-title-1080p25/" + writer, Kind::Edit, {single}};
        edit.framesOfFile = {500};
        Cases().push_back(edit);

        Case large{"h264-2160p24/" + writer,
                   Kind::Sequence,
                   {clip("h264-2160p24", {3840, 2160, 24, 240, false, 0})}};
        large.width = 3840;
        large.height = 2160;
        large.rate = 24.0;
        large.frames = 240;
        large.framesOfFile = {240};
        Cases().push_back(large);

        if (ours)
            continue;
        Case fifty{
            "h264-720p50/" + writer, Kind::Sequence, {clip("h264-720p50", {1280, 720, 50, 400, true, 0, 3})}};
        fifty.width = 1280;
        fifty.height = 720;
        fifty.rate = 50.0;
        fifty.frames = 400;
        fifty.framesOfFile = {400};
        Cases().push_back(fifty);

        Case cut = fifty;
        cut.name = "cut-720p50/" + writer;
        cut.kind = Kind::Cut;
        Cases().push_back(cut);
    }
}

// A sequence of the file's size, rate and length; false with a message when the program does not
// import it as a picture.
bool AddMediaCase(const std::string& file) {
    const auto project = project::Project::Create(nullptr);
    const auto asset = std::dynamic_pointer_cast<project::MediaAsset>(
        project->Media().CreateMediaAsset(fs::absolute(file).wstring()));
    if (!asset || asset->IsOffline() || !asset->HasVideo() || !asset->VideoStream()) {
        std::fprintf(stderr, "bench_playback: %s is not imported as a picture\n", file.c_str());
        return false;
    }
    Case media{fs::path(file).filename().string(), Kind::Sequence, {fs::absolute(file)}};
    media.width = asset->Width();
    media.height = asset->Height();
    media.rate = asset->VideoStream()->FrameRate();
    media.frames = asset->VideoStream()->FrameCount();
    media.framesOfFile = {media.frames};
    if (media.frames < 1) {
        std::fprintf(stderr, "bench_playback: %s has no frames\n", file.c_str());
        return false;
    }
    Cases().push_back(media);
    return true;
}

project::AbstractPluginPtr FindPlugin(const std::wstring& name) {
    const auto plugins = common::OxelApplication::Instance()->GetDocument()->GetPluginManager();
    if (plugins)
        for (const project::AbstractPluginPtr& plugin : plugins->Plugins())
            if (plugin->Name() == name)
                return plugin;
    throw std::runtime_error("no plug-in \"" + QString::fromStdWString(name).toStdString() + "\"");
}

// What one playback shows: the project and the model the viewer panel is given.
struct Scene {
    project::ProjectPtr project;
    sequence::SequenceModelPtr sequenceModel;
    composition::CompositionModelPtr shotModel;
};

project::MediaAssetPtr Import(const project::ProjectPtr& project, const fs::path& file) {
    const auto asset =
        std::dynamic_pointer_cast<project::MediaAsset>(project->Media().CreateMediaAsset(file.wstring()));
    if (!asset || asset->IsOffline())
        throw std::runtime_error("the program does not import " + file.string());
    project->Assets().AddAsset(asset);
    return asset;
}

// The clip on Video 1 (and its sound on Audio 1) from start to end, showing the asset from from.
project::VisualObjectPtr PlaceClip(const project::EditorSequencePtr& sequence,
                                   const project::MediaAssetPtr& asset, int start, int end, int from) {
    auto picture = project::VisualObject::Create(asset, sequence);
    const auto& video = sequence->VideoTracks().Front();
    video->Objects().Insert(picture, start);
    picture->SetEndFrame(end);
    picture->SetAssetInstanceStart(from);
    picture->SetParentTrackID(video->ID());
    asset->AddInstance(project::AssetInstanceWeakPtr(picture));
    if (asset->HasAudio()) {
        auto sound = project::AudioObject::Create(asset, sequence);
        const auto& audio = sequence->AudioTracks().Front();
        audio->Objects().Insert(sound, start);
        sound->SetEndFrame(end);
        sound->SetAssetInstanceStart(from);
        sound->SetParentTrackID(audio->ID());
        asset->AddInstance(project::AssetInstanceWeakPtr(sound));
        sound->SetLinkedObjectID(picture->ID());
        picture->SetLinkedObjectID(sound->ID());
    }
    return picture;
}

project::TextLayerPtr MakeTitle(int width, int height) {
    auto text = project::TextLayer::Create(L"Title", width, height);
    auto format = std::make_shared<project::TextLayer::Format>();
    format->Family = L"DejaVu Sans";
    format->Style = L"DejaVu Sans";
    format->Size = 96;
    format->FillColor = kcore::KtColorRGBA_32f{1, 1, 1, 1};
    const project::TextLayer::FormatPtr& shared = text->GetOrAddFormat(format);
    text->AppendToken(
        project::TextLayer::CreateParagraphToken(project::TextLayer::Center, kcore::KtID::Generate()));
    for (const char c : std::string("Played in real time"))
        text->AppendToken(project::TextLayer::CreateCharToken(static_cast<unsigned short>(c), shared,
                                                              kcore::KtID::Generate()));
    return text;
}

Scene BuildScene(const Case& c) {
    const auto document = common::OxelApplication::Instance()->GetDocument();
    Scene scene;
    scene.project = project::Project::Create(document->GetPluginManager());
    const auto& project = scene.project;
    auto sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_None, c.frames);
    sequence->Settings().SetWidth(c.width);
    sequence->Settings().SetHeight(c.height);
    sequence->Settings().SetFrameRate(c.rate);
    sequence->Settings().SetPixelAspectRatio(project::PAR_Square);
    sequence->Settings().SetAudioSampleRate(project::SampleRate_48000);
    project->SetSequence(sequence);

    std::vector<project::MediaAssetPtr> assets;
    for (const fs::path& file : c.files)
        assets.push_back(Import(project, file));

    switch (c.kind) {
    case Kind::Sequence:
        PlaceClip(sequence, assets.front(), 0, c.frames, 0);
        break;
    case Kind::Cut:
        // The second half shows the file from a hundred frames before where the first half left it.
        PlaceClip(sequence, assets.front(), 0, c.frames / 2, 0);
        PlaceClip(sequence, assets.front(), c.frames / 2, c.frames, c.frames / 2 - kCutJump);
        break;
    case Kind::Dissolves: {
        const auto brightness = FindPlugin(L"Brightness & Contrast");
        const auto hsl = FindPlugin(L"Hue, Saturation & Lightness");
        const auto dissolve = FindPlugin(L"Cross Dissolve");
        project::VisualObjectPtr previous;
        int start = 0;
        for (int i = 0; i < kDissolveClips; ++i) {
            const int end = start + c.framesOfFile[std::size_t(i)];
            auto picture = PlaceClip(sequence, assets[std::size_t(i)], start, end, kDissolveLength);
            for (const auto& plugin : {brightness, hsl}) {
                auto effect = project::EffectInstance::Create(plugin);
                effect->SetParent(picture->ID(), picture->ParentSequenceID());
                picture->AddEffect(effect);
            }
            if (previous) {
                auto transition = project::Transition::Create(dissolve);
                transition->SetLength(kDissolveLength);
                transition->SetRelativeStartFrame(-kDissolveLength / 2);
                transition->SetFromObject(previous->ID());
                previous->SetOutgoingTransition(transition);
                transition->SetToObject(picture->ID());
                picture->SetIncomingTransition(transition);
            }
            previous = picture;
            start = end;
        }
        break;
    }
    case Kind::Edit: {
        // The clip blurred on Video 1, and a shot holding the title over it on Video 2.
        const auto picture = PlaceClip(sequence, assets.front(), 0, c.frames, 0);
        auto blur = project::EffectInstance::Create(FindPlugin(L"Blur"));
        blur->SetParent(picture->ID(), picture->ParentSequenceID());
        blur->Properties().SetStaticValue("radius", kEditBlurRadius);
        picture->AddEffect(blur);
        auto title =
            project::CompositionAsset::Create(L"Title", project::AudioVideoSettings::Preset_None, c.frames);
        title->Settings().SetWidth(c.width);
        title->Settings().SetHeight(c.height);
        title->Settings().SetFrameRate(c.rate);
        title->Settings().SetPixelAspectRatio(project::PAR_Square);
        const project::LayerPtr text = MakeTitle(c.width, c.height / 4);
        text->SetParentComposition(title);
        text->SetEndFrame(c.frames);
        title->AddLayer(text);
        project->Assets().AddAsset(title);
        const auto upper = project::VideoTrack::Create(sequence, L"Video 2");
        sequence->AddVideoTrack(upper);
        auto titleClip = project::VisualObject::Create(title, sequence);
        upper->Objects().Insert(titleClip, 0);
        titleClip->SetEndFrame(c.frames);
        titleClip->SetParentTrackID(upper->ID());
        title->AddInstance(project::AssetInstanceWeakPtr(titleClip));
        break;
    }
    case Kind::Shot: {
        auto shot =
            project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, c.frames);
        shot->Settings().SetWidth(c.width);
        shot->Settings().SetHeight(c.height);
        shot->Settings().SetFrameRate(c.rate);
        shot->Settings().SetPixelAspectRatio(project::PAR_Square);
        // The first layer is drawn on top: the title, a half-transparent plane, the clip.
        const auto plane = project::SolidAsset::Create(L"Plane", {0.1f, 0.3f, 0.8f, 1.0f}, c.width / 2,
                                                       c.height / 2, project::PAR_Square);
        project->Assets().AddAsset(plane);
        const auto planeLayer = project::AssetLayer::Create(plane);
        planeLayer->Animation().SetStaticValue("opacity", 50.0f);
        const project::LayerPtr layers[] = {MakeTitle(c.width, c.height / 4), planeLayer,
                                            project::AssetLayer::Create(assets.front())};
        for (const project::LayerPtr& layer : layers) {
            layer->SetParentComposition(shot);
            layer->SetEndFrame(c.frames);
            shot->AddLayer(layer);
        }
        project->Assets().AddAsset(shot);
        scene.shotModel = std::make_shared<composition::CompositionModel>(document, shot);
        break;
    }
    }
    document->SetProject(project);
    apptest::UseEngine(document, project);
    // The clips' sound conformed to the project's rate, as a project that is opened has it.
    document->GetVimra()->SetProject(project, {}, true);
    if (scene.shotModel) {
        scene.shotModel->Initialize();
    } else {
        scene.sequenceModel = std::make_shared<sequence::SequenceModel>(document);
        scene.sequenceModel->Refresh();
    }
    return scene;
}

// ---- what the bench sees ----

struct Figures {
    double shown = 0;
    double dropped = 0;
    double lateMs = 0;
};

// The frames of one playback that reached the screen, seen from outside the pane: a paint that
// starts with the pane's frame marked dirty renders the frame of the pane's current-time indicator,
// which is on screen once the window has swapped it. The clock's frames are seen whenever the event
// loop comes round; since the clock runs at its frame rate, the earliest sighting of all fixes when
// each frame was due, however late the loop came round for the others.
class PaneWatch : public QObject {
public:
    PaneWatch(const viewer::ViewPtr& pane, vimra::PlaybackEngine& engine, double rate)
        : m_pane(pane), m_engine(engine), m_frameTime(1000.0 / rate) {
        auto* viewport = static_cast<QOpenGLWidget*>(pane->Widget()->viewport());
        viewport->installEventFilter(this);
        connect(viewport, &QOpenGLWidget::aboutToCompose, this, [this] {
            m_composeFrom = ThreadCpuSeconds();
            if (m_paintFrom >= 0.0)
                paintSeconds += m_composeFrom - m_paintFrom;
            m_paintFrom = -1.0;
        });
        connect(viewport, &QOpenGLWidget::frameSwapped, this, [this] {
            if (m_composeFrom >= 0.0)
                composeSeconds += ThreadCpuSeconds() - m_composeFrom;
            m_composeFrom = -1.0;
            if (m_pending < 0)
                return;
            m_shown.try_emplace(m_pending, Milliseconds(Clock::now() - m_start));
            m_pending = -1;
        });
    }

    void Start(int firstFrame) {
        m_first = firstFrame;
        m_start = Clock::now();
        m_offset = 1e300;
        m_shown.clear();
        m_pending = -1;
    }

    void SeeClock() {
        // Play holds the clock on the first frame until the pane's queue is full: that frame is
        // due when the clock starts, not when Play was pressed.
        if (!m_engine.IsPlaying() || m_engine.IsClockHeld())
            return;
        const int frame = m_engine.CurrentPlaybackVideoFrame();
        if (frame < m_first)
            return;
        m_offset = std::min(m_offset, Milliseconds(Clock::now() - m_start) - (frame - m_first) * m_frameTime);
    }

    // Where each frame of the case that the screen never showed went on its way through the lane,
    // as one line of counts and a line for each of the first few and the last two (the end's): the
    // times (ms) from the clock reaching it to its asking, render's start and end, arrival on the
    // program's thread and its taking.
    void PrintDrops(const std::string& name, const std::vector<viewer::PaneRenderLane::FrameTrail>& trails,
                    int frames) const {
        using Fate = viewer::PaneRenderLane::FrameTrail::Fate;
        if (m_shown.empty())
            return;
        std::map<int, const viewer::PaneRenderLane::FrameTrail*> byFrame;
        for (const auto& trail : trails)
            byFrame[trail.frame] = &trail;
        const double start = std::chrono::duration<double>(m_start.time_since_epoch()).count();
        const auto since = [&](double at, int frame) {
            return at < 0.0 ? std::string("-")
                            : std::to_string(int(std::lround((at - start) * 1000.0 - Due(frame))));
        };
        std::map<std::string, int> causes;
        std::vector<std::string> details;
        // Of the frames shown: render, hand-over to the program's thread, wait there until taken,
        // and from taken to on screen (the paint and the swap).
        std::vector<double> steps[4];
        for (const auto& [frame, swapped] : m_shown) {
            const auto found = byFrame.find(frame);
            if (found == byFrame.end() || found->second->takenAt < 0.0 || found->second->begunAt < 0.0)
                continue;
            const auto& t = *found->second;
            steps[0].push_back((t.renderedAt - t.begunAt) * 1000.0);
            steps[1].push_back((t.arrivedAt - t.renderedAt) * 1000.0);
            steps[2].push_back((t.takenAt - t.arrivedAt) * 1000.0);
            steps[3].push_back(swapped - (t.takenAt - start) * 1000.0);
        }
        for (int frame = m_first; frame < frames; ++frame) {
            if (m_shown.count(frame))
                continue;
            const auto found = byFrame.find(frame);
            const viewer::PaneRenderLane::FrameTrail* trail =
                found == byFrame.end() ? nullptr : found->second;
            std::string cause = "never asked for";
            if (trail && trail->fate == Fate::SkippedLate)
                cause = "skipped before its render";
            else if (trail && trail->fate == Fate::PassedOver)
                cause = "passed over by a newer picture";
            else if (trail && trail->fate == Fate::Taken)
                cause = "taken, not on screen";
            else if (trail)
                cause = "not finished";
            ++causes[cause];
            details.push_back("    frame " + std::to_string(frame) + " " + cause);
            if (trail)
                details.back() += ": asked " + since(trail->askedAt, frame) + ", begun " +
                                  since(trail->begunAt, frame) + ", rendered " +
                                  since(trail->renderedAt, frame) + ", arrived " +
                                  since(trail->arrivedAt, frame) + ", taken " + since(trail->takenAt, frame) +
                                  " ms after due";
        }
        if (details.size() > 8)
            details.erase(details.begin() + 6, details.end() - 2);
        std::string line = "  drops " + name + ":";
        if (causes.empty())
            line += " none";
        for (const auto& [cause, count] : causes)
            line += " " + std::to_string(count) + " " + cause + ";";
        const char* stepNames[] = {"render", "hand-over", "wait to be taken", "paint and swap"};
        line += " shown frames' steps (median/max ms):";
        for (int i = 0; i < 4; ++i) {
            std::sort(steps[i].begin(), steps[i].end());
            char text[96];
            std::snprintf(text, sizeof text, " %s %.1f/%.1f", stepNames[i],
                          steps[i].empty() ? 0.0 : steps[i][steps[i].size() / 2],
                          steps[i].empty() ? 0.0 : steps[i].back());
            line += text;
        }
        std::printf("%s\n", line.c_str());
        for (const std::string& detail : details)
            std::printf("%s\n", detail.c_str());
        std::fflush(stdout);
    }

    Figures Result() const {
        Figures f;
        f.shown = double(m_shown.size());
        if (m_shown.empty())
            return f;
        f.dropped = double(m_shown.rbegin()->first - m_first + 1) - f.shown;
        for (const auto& [frame, at] : m_shown)
            f.lateMs = std::max(f.lateMs, at - Due(frame));
        return f;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            m_paintFrom = ThreadCpuSeconds();
            SeeClock();
            viewer::AbstractViewModel& model = *m_pane->Scene()->ViewModel();
            if (m_pane->Scene()->IsPlaying() && model.RenderFlags().frameDirty)
                m_pending = model.CurrentTimeIndicator();
        }
        return false;
    }

private:
    // When the clock reached the frame, in ms since Start.
    double Due(int frame) const { return m_offset + (frame - m_first) * m_frameTime; }

    viewer::ViewPtr m_pane;
    vimra::PlaybackEngine& m_engine;
    double m_frameTime;
    int m_first = 0;
    Clock::time_point m_start;
    double m_offset = 1e300;
    int m_pending = -1;
    std::map<int, double> m_shown;
    double m_paintFrom = -1.0;
    double m_composeFrom = -1.0;

public:
    // The main thread's CPU seconds in the pane's paints (from its paint event to the window's
    // composition) and in the window's compositions and swaps.
    double paintSeconds = 0.0;
    double composeSeconds = 0.0;
};

// The counters of the viewer's account of a playback, one a fate, in the order of its fates.
using Fate = viewer::PlaybackFrames::Fate;
constexpr const char* kFateCounters[viewer::PlaybackFrames::kFates] = {"shown",
                                                                       "dropped_late",
                                                                       "dropped_superseded",
                                                                       "dropped_render_failed",
                                                                       "dropped_discarded",
                                                                       "dropped_unfinished",
                                                                       "never_asked_passed",
                                                                       "never_asked_ended"};

// ---- one playback ----

struct Panel {
    std::unique_ptr<QWidget> window;
    viewer::ViewerPanelWidget* viewer = nullptr;
};

Panel ShowViewer(const Scene& scene) {
    const auto document = common::OxelApplication::Instance()->GetDocument();
    Panel panel;
    panel.window = std::make_unique<QWidget>();
    panel.window->resize(kWindowWidth, kWindowHeight);
    auto* layout = new QGridLayout(panel.window.get());
    panel.viewer =
        new viewer::ViewerPanelWidget(document->GetShortcutsController().get(), kcore::KtID::Generate());
    panel.viewer->RegisterShortcuts(panel.viewer->PanelID(), document->GetShortcutsController().get());
    layout->addWidget(panel.viewer);
    if (scene.shotModel)
        panel.viewer->SetComposition(scene.shotModel);
    else
        panel.viewer->SetSequence(scene.sequenceModel);
    panel.window->show();
    if (!QTest::qWaitForWindowExposed(panel.window.get()))
        throw std::runtime_error("the viewer's window was not shown");
    return panel;
}

void PlayCase(benchmark::State& state, const Case& c) {
    const auto document = common::OxelApplication::Instance()->GetDocument();
    for (auto _ : state) {
        try {
            state.PauseTiming();
            Scene scene = BuildScene(c);
            Panel panel = ShowViewer(scene);
            if (!panel.viewer->Controller() || panel.viewer->Controller()->Panes().empty())
                throw std::runtime_error("the viewer shows no pane");
            viewer::ViewPtr pane = panel.viewer->Controller()->Panes().front();
            QWidget* viewport = pane->Widget()->viewport();
            // The pane settles after its last resize and shows its first picture, as a person sees
            // it before pressing Play (a lane's first still comes after its engine is made); the
            // strip takes Play half a second after it was made.
            const bool settled = QTest::qWaitFor(
                [&] {
                    const int* size = pane->Scene()->ViewModel()->ViewportSize();
                    const std::vector<viewer::LanePicture> pictures = pane->Scene()->LanePictures();
                    const bool shown =
                        !pane->Scene()->RenderLane() || (!pictures.empty() && pictures.back().drawn);
                    return !pane->Scene()->IsResizing() && size[0] == viewport->width() &&
                           size[1] == viewport->height() &&
                           !pane->Scene()->ViewModel()->RenderFlags().frameDirty && shown;
                },
                20000);
            if (!settled)
                throw std::runtime_error("the pane did not settle");
            QTest::qWait(600);

            vimra::PlaybackEngine& engine = *document->GetVimra()->Playback();
            auto watch = std::make_unique<PaneWatch>(pane, engine, c.rate);
            watch->Start(0);
            state.ResumeTiming();
            if (CensusWanted())
                benchsupport::StartPlaybackCensus();
            else if (PassesWanted())
                benchsupport::StartPassCensus();
            const std::map<std::string, double> cpuBefore =
                StagesWanted() ? CpuByThreadName() : std::map<std::string, double>{};
            const std::uint64_t rendersBefore =
                pane->Scene()->RenderLane() ? pane->Scene()->RenderLane()->RendersFinished() : 0;
            QTest::mouseClick(static_cast<QWidget*>(panel.viewer->Playback()->PlayButton()), Qt::LeftButton);
            if (!panel.viewer->IsPlaying())
                throw std::runtime_error("Play did not start the playback");
            // The event loop waits as the program's does; a timer of the bench's own looks at the
            // clock between the pane's polls.
            QTimer sightings;
            QObject::connect(&sightings, &QTimer::timeout, watch.get(), [&watch] { watch->SeeClock(); });
            sightings.start(4);
            const auto deadline =
                Clock::now() + std::chrono::milliseconds(int(1000.0 * c.frames / c.rate) + 15000);
            while ((panel.viewer->IsPlaying() || pane->Scene()->IsPlaying()) && Clock::now() < deadline)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            sightings.stop();
            const bool ended = !panel.viewer->IsPlaying();
            if (!ended)
                panel.viewer->StopPlayback();
            state.PauseTiming();
            // The logs are the lane's thread's while it draws: they are taken once its render under
            // way, and the still the stop asks for, are over, so that no pass opens in a log taken.
            if ((CensusWanted() || PassesWanted()) && pane->Scene()->RenderLane()) {
                const viewer::PaneRenderLane& lane = *pane->Scene()->RenderLane();
                const auto idleBy = Clock::now() + std::chrono::seconds(10);
                int quiet = 0;
                while (quiet < 3 && Clock::now() < idleBy) {
                    QTest::qWait(50);
                    quiet = lane.RendersStarted() == lane.RendersFinished() ? quiet + 1 : 0;
                }
            }
            benchsupport::PlaybackCensus census;
            if (CensusWanted())
                census = benchsupport::StopPlaybackCensus();
            else if (PassesWanted())
                benchsupport::StopPassCensus(c.name.c_str(), std::max(1, int(watch->Result().shown)));
            if (StagesWanted()) {
                const std::map<std::string, double> cpuAfter = CpuByThreadName();
                const Figures seen = watch->Result();
                const double n = std::max(1.0, seen.shown);
                const std::uint64_t renders =
                    (pane->Scene()->RenderLane() ? pane->Scene()->RenderLane()->RendersFinished() : 0) -
                    rendersBefore;
                std::string line = "  stages " + c.name + ": " + std::to_string(int(seen.shown)) +
                                   " shown, " + std::to_string(renders) +
                                   " rendered; CPU ms per frame shown:";
                char text[160];
                std::snprintf(text, sizeof text, " pane paint %.2f, window composition and swap %.2f;",
                              1000.0 * watch->paintSeconds / n, 1000.0 * watch->composeSeconds / n);
                line += text;
                for (const auto& [name, after] : cpuAfter) {
                    const auto before = cpuBefore.find(name);
                    const double used = after - (before == cpuBefore.end() ? 0.0 : before->second);
                    if (used * 1000.0 / n < 0.05)
                        continue;
                    std::snprintf(text, sizeof text, " %s %.2f,", name.c_str(), 1000.0 * used / n);
                    line += text;
                }
                std::printf("%s\n", line.c_str());
                std::fflush(stdout);
            }
            // The pane puts the frame the playhead stops on on screen, as a still when the end came
            // before its picture of playback: the viewer counts that paint as the last frame shown.
            const bool stopFrameShown = QTest::qWaitFor(
                [&] {
                    const std::vector<viewer::LanePicture> pictures = pane->Scene()->LanePictures();
                    return !pane->Scene()->RenderLane() ||
                           (!pictures.empty() && pictures.back().drawn &&
                            pictures.back().frame == pane->Scene()->ViewModel()->CurrentTimeIndicator());
                },
                3000);
            if (!stopFrameShown)
                std::printf("  %s: the frame the playhead stopped on was not on screen within 3 s\n",
                            c.name.c_str());
            const Figures own = watch->Result();
            if (const viewer::PaneRenderLane* lane = pane->Scene()->RenderLane())
                watch->PrintDrops(c.name, lane->PlaybackTrail(), c.frames);
            // The viewer's own account: where each frame of the case went.
            const viewer::PlaybackStatistics statistics = pane->Scene()->PlaybackStatisticsSincePlay();
            const viewer::PlaybackFrames& frames = statistics.frames;
            if (CensusWanted() && frames.count[Fate::Shown] > 0) {
                const double n = double(frames.count[Fate::Shown]);
                const auto per = [&](const char* name, std::uint64_t value, double unit = 1.0) {
                    state.counters[std::string("census_") + name] = double(value) / unit / n;
                };
                per("draws", census.draws);
                per("draw_Mpx", census.drawPixels, 1e6);
                per("clears", census.clears);
                per("fb_changes", census.frameBufferChanges);
                per("scenes", census.scenes);
                per("resolves", census.resolves);
                per("resolve_Mpx", census.resolvePixels, 1e6);
                per("uploads", census.uploads);
                per("upload_Mpx", census.uploadPixels, 1e6);
                per("copies", census.copies);
                per("copy_Mpx", census.copyPixels, 1e6);
                per("flushes", census.flushes);
                per("finishes", census.finishes);
                per("readback_Mpx", census.readBackPixels, 1e6);
                per("texclears", census.texClears);
                per("texclear_Mpx", census.texClearPixels, 1e6);
            }
            for (int fate = 0; fate < viewer::PlaybackFrames::kFates; ++fate)
                state.counters[kFateCounters[fate]] = double(frames.count[fate]);
            state.counters["dropped"] = double(frames.Dropped());
            state.counters["never_asked"] = double(frames.NeverAsked());
            state.counters["first_frame"] = frames.first;
            state.counters["played"] = double(frames.Total());
            state.counters["late_ms"] = statistics.worstLatenessMs;
            state.counters["seen_shown"] = own.shown;
            state.counters["seen_dropped"] = own.dropped;
            state.counters["seen_late_ms"] = own.lateMs;
            state.counters["ended"] = ended ? 1 : 0;
            // The panel goes as the program lets it go: the pane with its controller.
            watch.reset();
            pane.reset();
            panel.window.reset();
            QTest::qWait(10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            document->SetProject(nullptr);
            state.ResumeTiming();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
}

// The case's pictures decoded one file after another, straight through FFmpeg's libraries.
void DecodeFloor(benchmark::State& state, const Case& c) {
    int frames = 0;
    for (auto _ : state) {
        frames = 0;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            state.PauseTiming();
            benchsupport::DirectDecoder direct;
            const bool opened = direct.Open(c.files[i], 0);
            state.ResumeTiming();
            if (!opened) {
                state.SkipWithError("FFmpeg's libraries cannot open the file directly");
                return;
            }
            const int wanted = c.framesOfFile[i];
            if (direct.DecodeFirst(wanted) != wanted) {
                state.SkipWithError("FFmpeg's libraries decoded fewer frames than the case plays");
                return;
            }
            frames += wanted;
        }
    }
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- the plain player ----

const char* const kPlainPlayer = "/usr/bin/mpv";

// The script the plain player runs: at the end of the file (kept open on its last frame) it writes
// its own count of the frames its decoder and its video output dropped and of the frames its output
// showed late, and quits; at the case's length and half a minute more it gives up the same way.
std::string& PlainPlayerScript() {
    static std::string path;
    return path;
}

void WritePlainPlayerScript(const fs::path& folder) {
    PlainPlayerScript() = (folder / "plain-player-count.lua").string();
    std::ofstream(PlainPlayerScript()) << R"(local function report(how)
  local function n(p) return mp.get_property_number(p, -1) end
  io.stderr:write(string.format("plain-player %s decoder=%d output=%d delayed=%d\n", how,
    n("decoder-frame-drop-count"), n("frame-drop-count"), n("vo-delayed-frame-count")))
  io.stderr:flush()
  mp.command("quit")
end
mp.observe_property("eof-reached", "bool", function(_, eof) if eof then report("ended") end end)
mp.add_timeout(tonumber(mp.get_opt("give-up-after") or "600"), function() report("gave-up") end)
)";
}

// The case's file played by the plain player on the same CPUs (its affinity is this process's) and
// X server, its software output in a 960 x 540 window, its sound on its null output (which keeps
// time as SDL's dummy device does ours), counted by its own statistics: the frames it showed are
// the file's less those it says it dropped.
void PlainPlayer(benchmark::State& state, const Case& c) {
    for (auto _ : state) {
        std::string errors;
        const benchsupport::JobCost run = benchsupport::RunPeer(
            {kPlainPlayer, "--no-config", "--vo=x11", "--hwdec=no", "--ao=null", "--geometry=960x540",
             "--keep-open=yes", "--osc=no", "--input-default-bindings=no", "--really-quiet",
             "--script=" + PlainPlayerScript(),
             "--script-opts=give-up-after=" + std::to_string(int(c.frames / c.rate) + 30),
             c.files.front().string()},
            &errors);
        int decoder = -1, output = -1, delayed = -1;
        char how[16] = "";
        const std::size_t at = errors.rfind("plain-player ");
        if (run.wall < 0 || at == std::string::npos ||
            std::sscanf(errors.c_str() + at, "plain-player %15s decoder=%d output=%d delayed=%d", how,
                        &decoder, &output, &delayed) != 4 ||
            std::string(how) != "ended" || decoder < 0 || output < 0) {
            state.SkipWithError("the plain player did not play the file to its end");
            return;
        }
        state.SetIterationTime(run.wall);
        state.counters["shown"] = c.frames - decoder - output;
        state.counters["dropped"] = decoder + output;
        state.counters["dropped_decoder"] = decoder;
        state.counters["dropped_output"] = output;
        state.counters["delayed"] = delayed;
        state.counters["cpu_s"] = run.cpu;
    }
}

// ---- the lines ----

double Median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

class LineReporter : public benchsupport::FormReporter {
public:
    void Observe(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            if (run.error_occurred) {
                m_errors[name] = run.error_message;
                continue;
            }
            for (const auto& [counter, value] : run.counters)
                m_values[name][counter].push_back(value.value);
        }
    }

    void PrintLines() const {
        const int lp = benchsupport::RasteriserThreads();
        const int lanes = ui::viewer::PaneRenderLane::kLanes;
        std::printf("\n");
        std::printf("viewer lanes: K=1, play-ahead queue %d; default K=%d%s\n",
                    ui::viewer::PaneRenderLane::PlaybackDepth(1), lanes,
                    lanes == 1 ? ", the same: each case runs once" : "");
        std::vector<std::string> missed, notAccounted;
        std::size_t reported = 0;
        for (const Case& c : Cases()) {
            const std::string play = "playback/" + c.name;
            const std::string floor = "floor/" + c.name;
            if (const auto error = m_errors.find(play); error != m_errors.end()) {
                std::printf("playback %s LP%d K=%d: not measured, target %.0f %%: MISSED: %s\n",
                            c.name.c_str(), lp, lanes, 100.0 * kShownTarget, error->second.c_str());
                missed.push_back(c.name + " (not measured)");
                ++reported;
                continue;
            }
            if (m_values.find(play) == m_values.end())
                continue;
            ++reported;
            const double shown = Value(play, "shown");
            const double share = 100.0 * shown / c.frames;
            const bool met = shown >= kShownTarget * c.frames;
            if (!met) {
                char text[32];
                std::snprintf(text, sizeof text, " (%.1f %%)", share);
                missed.push_back(c.name + text);
            }
            // Where the frames went in the repetition of the median count shown, and whether every
            // repetition's account holds each of the case's frames once, from its first.
            const std::size_t median = MedianRun(play, "shown");
            std::string unaccounted;
            for (std::size_t run = 0; run < Count(play); ++run)
                if (At(play, "played", run) != c.frames || At(play, "first_frame", run) != 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "%s%.0f of %d from frame %.0f",
                                  unaccounted.empty() ? "" : ", ", At(play, "played", run), c.frames,
                                  At(play, "first_frame", run));
                    unaccounted += text;
                }
            if (!unaccounted.empty())
                notAccounted.push_back(c.name + " (" + unaccounted + ")");
            const auto reasons = [&](int from, int to) {
                std::string text;
                for (int fate = from; fate <= to; ++fate)
                    if (const double n = At(play, kFateCounters[fate], median); n > 0)
                        text += std::string(text.empty() ? " (" : ", ") +
                                viewer::PlaybackFrames::Name(viewer::PlaybackFrames::Fate(fate)) + " " +
                                std::to_string(std::lround(n));
                return text.empty() ? text : text + ")";
            };
            const std::string fates = "dropped " + std::to_string(std::lround(At(play, "dropped", median))) +
                                      reasons(Fate::Late, Fate::Unfinished) + ", never asked for " +
                                      std::to_string(std::lround(At(play, "never_asked", median))) +
                                      reasons(Fate::PassedFirst, Fate::EndedFirst) + ": " +
                                      std::to_string(std::lround(At(play, "played", median))) + " of " +
                                      std::to_string(c.frames) +
                                      (unaccounted.empty() ? " accounted for" : " NOT ACCOUNTED FOR");
            // A floor that failed, or that the filter left out, has no rate to show.
            char floorText[32] = "not run";
            if (m_errors.count(floor))
                std::snprintf(floorText, sizeof floorText, "not measured");
            else if (m_values.count(floor))
                std::snprintf(floorText, sizeof floorText, "%.1f fps", Value(floor, "fps"));
            std::printf("playback %s LP%d K=%d: shown %.0f of %d frames (%.1f %%), target %.0f %%: %s, %s, "
                        "late %.0f ms max, decode floor %s\n",
                        c.name.c_str(), lp, lanes, shown, c.frames, share, 100.0 * kShownTarget,
                        met ? "met" : "MISSED", fates.c_str(), Value(play, "late_ms"), floorText);
            const std::string plain = "plain/" + c.name;
            if (const auto error = m_errors.find(plain); error != m_errors.end()) {
                std::printf("  plain player %s: not measured: %s\n", c.name.c_str(), error->second.c_str());
            } else if (m_values.count(plain)) {
                const std::size_t run = MedianRun(plain, "shown");
                const double plainShown = At(plain, "shown", run);
                std::printf(
                    "  plain player %s (mpv --vo=x11 in 960 x 540, the same CPUs and X server, its own "
                    "counts): shown %.0f of %d frames (%.1f %%), dropped %.0f (decoder %.0f, output %.0f), "
                    "%.0f shown late; ours shown over its %.2f\n",
                    c.name.c_str(), plainShown, c.frames, 100.0 * plainShown / c.frames,
                    At(plain, "dropped", run), At(plain, "dropped_decoder", run),
                    At(plain, "dropped_output", run), At(plain, "delayed", run),
                    plainShown > 0 ? shown / plainShown : 0.0);
            }
            std::printf("  seen by the bench while playing (not the still the playhead stops on): shown "
                        "%.0f, dropped "
                        "%.0f, late %.0f ms max; %zu repetitions, %.0f "
                        "ended by the engine%s\n",
                        Value(play, "seen_shown"), Value(play, "seen_dropped"), Value(play, "seen_late_ms"),
                        Count(play), Sum(play, "ended"),
                        m_errors.count(floor) ? ("; floor: " + m_errors.at(floor)).c_str() : "");
            if (CensusWanted())
                std::printf("  census %s: per frame shown: draws %.1f (%.1f Mpx of viewport), clears %.1f, "
                            "fb changes %.1f, scenes %.1f, resolves %.1f (%.2f Mpx), uploads %.1f (%.2f "
                            "Mpx), copies %.1f (%.2f Mpx), texel clears %.1f (%.2f Mpx), flushes %.1f, "
                            "finishes %.2f, read back %.2f Mpx\n",
                            c.name.c_str(), Value(play, "census_draws"), Value(play, "census_draw_Mpx"),
                            Value(play, "census_clears"), Value(play, "census_fb_changes"),
                            Value(play, "census_scenes"), Value(play, "census_resolves"),
                            Value(play, "census_resolve_Mpx"), Value(play, "census_uploads"),
                            Value(play, "census_upload_Mpx"), Value(play, "census_copies"),
                            Value(play, "census_copy_Mpx"), Value(play, "census_texclears"),
                            Value(play, "census_texclear_Mpx"), Value(play, "census_flushes"),
                            Value(play, "census_finishes"), Value(play, "census_readback_Mpx"));
        }
        std::printf("load at the end: %s\n", benchsupport::LoadAverages().c_str());
        if (reported == 0)
            return;
        const auto names = [](const std::vector<std::string>& list) {
            std::string text;
            for (const std::string& name : list)
                text += (text.empty() ? "" : ", ") + name;
            return text;
        };
        const std::string accounting = notAccounted.empty() ? "; every case's frames accounted for"
                                                            : "; frames NOT ACCOUNTED FOR in " +
                                                                  std::to_string(notAccounted.size()) + ": " +
                                                                  names(notAccounted);
        if (missed.empty())
            std::printf("targets: met by every case (%zu): each showed at least %.0f %% of its frames%s\n",
                        reported, 100.0 * kShownTarget, accounting.c_str());
        else
            std::printf("targets: MISSED by %zu of %zu cases: %s%s\n", missed.size(), reported,
                        names(missed).c_str(), accounting.c_str());
    }

private:
    double Value(const std::string& name, const std::string& counter) const {
        const auto run = m_values.find(name);
        if (run == m_values.end())
            return 0.0;
        const auto values = run->second.find(counter);
        return values == run->second.end() ? 0.0 : Median(values->second);
    }
    // The counter of one repetition (0 where it has none).
    double At(const std::string& name, const std::string& counter, std::size_t run) const {
        const auto found = m_values.find(name);
        if (found == m_values.end())
            return 0.0;
        const auto values = found->second.find(counter);
        return values == found->second.end() || run >= values->second.size() ? 0.0 : values->second[run];
    }
    // The repetition whose counter is the median one (the lower middle of an even count).
    std::size_t MedianRun(const std::string& name, const std::string& counter) const {
        std::vector<std::pair<double, std::size_t>> runs;
        for (std::size_t run = 0; run < Count(name); ++run)
            runs.emplace_back(At(name, counter, run), run);
        if (runs.empty())
            return 0;
        std::sort(runs.begin(), runs.end());
        return runs[(runs.size() - 1) / 2].second;
    }
    std::size_t Count(const std::string& name) const {
        const auto run = m_values.find(name);
        return run == m_values.end() || run->second.empty() ? 0 : run->second.begin()->second.size();
    }
    double Sum(const std::string& name, const std::string& counter) const {
        const auto run = m_values.find(name);
        if (run == m_values.end() || !run->second.count(counter))
            return 0.0;
        double sum = 0;
        for (double v : run->second.at(counter))
            sum += v;
        return sum;
    }

    std::map<std::string, std::map<std::string, std::vector<double>>> m_values;
    std::map<std::string, std::string> m_errors;
};

} // namespace

int main(int argc, char** argv) {
    benchsupport::PrepareApplicationEnvironment();
    // Our own options out of the way of the benchmark library's; three repetitions unless told.
    std::vector<char*> rest = {argv[0]};
    std::vector<std::string> media;
    std::optional<fs::path> clips;
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--media" || arg == "--clips") && i + 1 < argc) {
            if (arg == "--media")
                media.emplace_back(argv[++i]);
            else
                clips.emplace(argv[++i]);
            continue;
        }
        if (arg == "--census") {
            CensusWanted() = true;
            continue;
        }
        if (arg == "--stages") {
            StagesWanted() = true;
            continue;
        }
        if (arg == "--passes") {
            PassesWanted() = true;
            continue;
        }
        repetitionsGiven = repetitionsGiven || arg.rfind("--benchmark_repetitions", 0) == 0;
        rest.push_back(argv[i]);
    }
    std::string repetitions = "--benchmark_repetitions=3";
    if (!repetitionsGiven)
        rest.push_back(repetitions.data());
    int count = int(rest.size());
    rest.push_back(nullptr);
    if (!benchsupport::InitializeInterleaved(count, rest.data()))
        return 1;
    const auto app = benchsupport::StartApplication(count, rest.data(), "bench_playback");
    if (!app)
        return 1;
    benchsupport::LoadPlugins(LORVEX_PLUGIN_FOLDER);
    std::printf("machine: %s\n", benchsupport::MachineLine().c_str());
    std::optional<mediatest::ScratchDir> scratch;
    fs::path folder;
    if (clips) {
        folder = *clips;
        fs::create_directories(folder);
    } else {
        scratch.emplace();
        folder = scratch->Path();
    }
    // The audio cache and the playback engine as the program starts them, the cache beside the clips.
    const auto document = common::OxelApplication::Instance()->GetDocument();
    std::string error;
    const auto vimra =
        vimra::Vimra::Create((folder / "cache.db").wstring(), (folder / "cache").wstring(), &error);
    if (!vimra || vimra->InitializePlaybackEngine(nullptr) != 0) {
        std::fprintf(stderr, "bench_playback: the playback engine did not start: %s\n", error.c_str());
        return 1;
    }
    document->SetVimra(vimra);
    try {
        WritePlainPlayerScript(folder);
        AddBuiltInCases(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_playback: %s\n", e.what());
        return 1;
    }
    for (const std::string& file : media)
        if (!AddMediaCase(file))
            return 1;

    for (const Case& c : Cases()) {
        benchmark::RegisterBenchmark(("playback/" + c.name).c_str(),
                                     [&c](benchmark::State& state) { PlayCase(state, c); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark(("floor/" + c.name).c_str(),
                                     [&c](benchmark::State& state) { DecodeFloor(state, c); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        // The plain player plays files, not edits: beside the cases of one file played whole.
        if (c.kind == Kind::Sequence && benchsupport::IsExecutable(kPlainPlayer))
            benchmark::RegisterBenchmark(("plain/" + c.name).c_str(),
                                         [&c](benchmark::State& state) { PlainPlayer(state, c); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
    }
    if (!benchsupport::IsExecutable(kPlainPlayer))
        std::printf("the plain player (%s) is not installed: no line beside ours (scripts/setup --bench)\n",
                    kPlainPlayer);
    LineReporter reporter;
    benchsupport::RunBenchmarks(&reporter);
    reporter.PrintLines();
    benchmark::Shutdown();
    document->SetProject(nullptr);
    vimra->ShutdownCache();
    document->SetVimra(nullptr);
    return 0;
}
