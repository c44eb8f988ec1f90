// A 10 s, 25 fps, 1920 x 1080 dissolve (or of the --size and --rate given) of two full-frame picture layers
// (the upper one's opacity keyed from 0 to 100 %) exported to MP4, H.264 High 4.0, in one run:
//   DissolveExport: every frame through the engine's pipelined frame render as the export worker
//     asks for it on one lane (Glaro::StartRenderFrame, and FinishRenderFrame of the frame before
//     while the next renders, export quality), read back as the worker asks for it (the switches of
//     Glaro::PlaneFramesWanted and PlaneFramesOnlyWhereMixed: by default as the encoder's planes where
//     the planes pass mixes the two pictures itself, as it does this dissolve's, else packed) and
//     pushed as it came (PushPlanes, or PushFrame for packed BGR) to KtEncoderH264 feeding
//     KtMediaFileWriterMP4 on a writer thread, into a temporary file; planes_frames counts the frames
//     that came as planes.
//   PackedDissolveExport: the same with every frame read back packed, 8-bit BGR, which the encoder
//     converts, as the export worker does with LORVEX_PLANE_FRAMES=packed.
//   PlanesDissolveExport: the same with every frame read back as the encoder's Y, U and V planes made
//     by the engine's last pass and pushed as they are (PushPlanes), as the export worker does with
//     LORVEX_PLANE_FRAMES=export (or =1).
//   DissolveExportOnLanes/K: the same as DissolveExport on K engines at once, as an export on K render
//     lanes runs:
//     each engine with a GL context, a thread and a project of its own, the next free one taking
//     the next frame, at most K + 1 frames given to them, the frames pushed in order.
//   BareDissolveExport: the packed floor: both pictures read once a pixel (texelFetch: they are
//     drawn 1:1) and mixed at the frame's opacity in one full-frame pass, read back in BGR with one
//     glReadPixels, nothing waited for inside the frame, and written by the same encoder and writer
//     on the same writer thread with the same settings, which convert the BGR rows on the CPU.
//   BarePlanesDissolveExport: the floor, the least work of the same picture: the two pictures held
//     as the Y, U and V planes the engine makes of them, mixed by the same one pass and read back as
//     the encoder's input, pushed as planes (nothing converted on the CPU). Ours, which hands the
//     encoder planes where the planes pass mixes the pictures, beats the packed floor; not this one.
//   DissolveRender/J: the render alone (no encoder), a frame at a time: ours packed (0) and with
//     planes (1), the floor packed (2) and with planes (3); the closing lines give CPU-ms a frame
//     (the rasteriser's threads included) and ours over the floor.
//   MeltDissolveExport, MeltDissolveExportRealTime, FfmpegDissolveExport (when /usr/bin/melt and
//     /usr/bin/ffmpeg exist): the same job, from the same two pictures, by `melt` (a luma dissolve)
//     at its default and with real_time=-<the CPUs it may use>, and by the `ffmpeg` command (xfade),
//     with the same libx264 settings (preset medium, High@4.0, ABR 10 Mb/s, maxrate and buffer 12 Mb).
//   X264Alone: the ffmpeg command's libx264 alone, with those settings, on our rendered pictures
//     (our output decoded once to raw 4:2:0 frames beforehand): the encoder's own floor.
// The encoder's work depends on the pictures, and both paths hand it the same pictures (see the
// "picture check" in the header), so the difference between the two is what the engine's render costs
// beyond the least GL work of the frame; render_s and write_s split each export between the picture
// (render and read-back, on the calling thread) and the wait for the writer to finish the file;
// start_s, finish_s and wait_s split the first into the frame's render, its read-back and the wait
// for a free buffer, and push_s is the writer thread's time in the encoder's frame call.
// At the end one line gives the medians of each job's wall time, CPU seconds, peak memory and the
// kernel's share (system CPU, minor faults, switches; every job's, ours and the peers'), ours at each
// lane count, our best over the floor and over melt's best, and the PSNR of our output against the
// ffmpeg command's (the ffmpeg command's psnr filter, Y, U and V averaged over the frames); the packed
// floor and ours over it follow on a line of their own.
// Run under a display, once per rasteriser thread count (printed in the header):
//   DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_dissolve [--frames=N] [--census] [--lane-threads=N]
//     [--size=WxH] [--rate=N]
// --size and --rate give another frame (1920 x 1080 at 25 a second by default; the dissolve lasts ten
// seconds at any rate, H.264 level 5.1 above 1088 lines, 4.0 below).
// --census prints each render job's passes (fetches and linear-filtered textures a pixel, time).
// --lane-threads=N makes each lane's context on a display connection of its own, with a software
// rasteriser of N threads (Mesa keeps one per connection, shared by its contexts), and measures one
// such lane alone too (DissolveExportOnLanes/1).
// The default is the whole ten seconds, 250 frames (at fewer the peers' start-up hides the job).

#include "BareMix.h"
#include "FramePipe.h"
#include "GlBenchmarkMain.h"
#include "GlCallCensus.h"
#include "LaneContexts.h"
#include "Machine.h"
#include "PeerRun.h"
#include "TestMedia.h"

#include <glaro/Glaro.h>
#include <glaro/gl/KtShaderProgramTable.h>
#include <glaro/gl/KtTexture.h>

#include <media/KtEncoderH264.h>
#include <media/KtMediaFileWriterMP4.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/FontCache.h>
#include <project/ImageAsset.h>
#include <project/KeyFrame.h>
#include <project/Project.h>
#include <project/PropertyManager.h>

#include <benchmark/benchmark.h>

#include <QImage>
#include <QString>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The frame: 1920 x 1080 at 25 a second unless --size=WxH and --rate=N say otherwise; the dissolve
// lasts ten seconds at any rate.
int g_width = 1920;
int g_height = 1080;
int g_rate = 25;
int FullLength() {
    return 10 * g_rate;
}
constexpr int kVideoBitRate = 10000000;
constexpr int kVideoMaxBitRate = 12000000;
std::size_t FrameBytes() {
    return std::size_t(g_width) * std::size_t(g_height) * 3;
}
std::size_t LumaBytes() {
    return std::size_t(g_width) * std::size_t(g_height);
}
std::size_t ChromaBytes() {
    return LumaBytes() / 4;
}
// H.264 level 4.0 holds 1080p at 30 frames a second and 720p at 60; 5.1 holds 2160p at 30.
bool LargeFrame() {
    return g_height > 1088;
}
// Both paths blend in 8 bits, rounding at different steps.
constexpr double kRounding = 1.0;

int g_frames = 0; // 0 until the command line is read: the whole dissolve
// --census: each render job's passes over its frames, once more after its first timed run.
bool g_census = false;
// --lane-threads=N: each lane's context on a display connection of its own, whose software
// rasteriser has N threads (0: the lanes share the test context's connection and its rasteriser).
int g_laneThreads = 0;
constexpr int kLaneCounts[] = {2, 4, 8};

const char* const kMelt = "/usr/bin/melt";
const char* const kFfmpeg = "/usr/bin/ffmpeg";

// Each job writes a file of its own, so that the last of ours is there to compare at the end.
const char* const kOursFile = "dissolve.mp4";
const char* const kPackedFile = "packed.mp4";
const char* const kPlanesFile = "planes.mp4";
const char* const kBareFile = "bare.mp4";
const char* const kBarePlanesFile = "bareplanes.mp4";
const char* const kFfmpegFile = "ffmpeg.mp4";
const char* const kLanesFile = "lanes.mp4";
const char* const kX264File = "x264.mp4";

// Each repetition's cost, per job, for the closing line.
using Costs = benchsupport::JobCosts;
Costs g_ours, g_packed, g_planes, g_bare, g_barePlanes, g_melt, g_meltRealTime, g_ffmpeg, g_x264;
// The render alone, a frame at a time, without the encoder: CPU and wall milliseconds a frame.
struct FrameCost {
    std::vector<double> cpuMs, wallMs;
};
enum RenderJob { OursPacked, OursPlanes, FloorPacked, FloorPlanes, kRenderJobs };
FrameCost g_render[kRenderJobs];
const char* const kRenderJobNames[kRenderJobs] = {"ours, packed BGR", "ours, planes", "floor, packed BGR",
                                                  "floor, planes"};
std::map<int, Costs> g_onLanes;

// One line per render job (medians of the repetitions), and ours over the floor.
void PrintRenderFloor() {
    double cpu[kRenderJobs] = {}, wall[kRenderJobs] = {};
    for (int j = 0; j < kRenderJobs; ++j) {
        if (g_render[j].cpuMs.empty())
            continue;
        cpu[j] = benchsupport::Median(g_render[j].cpuMs);
        wall[j] = benchsupport::Median(g_render[j].wallMs);
        std::printf("dissolve render a frame, %s: %.2f CPU-ms, %.2f wall-ms\n", kRenderJobNames[j], cpu[j],
                    wall[j]);
    }
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf(
        "dissolve render a frame, ours over the floor (CPU): packed %.2f, planes %.2f; best of ours "
        "over best floor %.2f\n",
        ratio(cpu[OursPacked], cpu[FloorPacked]), ratio(cpu[OursPlanes], cpu[FloorPlanes]),
        ratio(std::min(cpu[OursPacked], cpu[OursPlanes] > 0 ? cpu[OursPlanes] : cpu[OursPacked]),
              std::min(cpu[FloorPacked], cpu[FloorPlanes] > 0 ? cpu[FloorPlanes] : cpu[FloorPacked])));
}

// The dissolve's keys run over the whole ten seconds, whatever part of it is exported.
float MixAt(int frame) {
    return float(frame) / float(FullLength() - 1);
}

struct NoContext : oxel::glaro::AbstractGlaroContext {
    void MakeCurrent() override {}
};

// The moving ramp of the media tests, at a quarter of its frequency so that the encoder sees
// gradients and detail rather than noise; the two layers take different phases of it.
QImage Picture(int phase) {
    QImage image(g_width, g_height, QImage::Format_RGBA8888);
    for (int y = 0; y < g_height; ++y) {
        auto* row = image.scanLine(y);
        for (int x = 0; x < g_width; ++x) {
            const mediatest::Rgb c = mediatest::PatternPixel(x / 4 + phase, y / 4, phase);
            row[4 * x] = c.r;
            row[4 * x + 1] = c.g;
            row[4 * x + 2] = c.b;
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

kcore::gl::KtTexturePtr Upload(const QImage& image) {
    return benchsupport::BareMix::Texture(g_width, g_height, image.constBits());
}

// The encoder's planes of a frame, four bytes to a texel of a frame-wide row of texels.
int PlaneTexels() {
    return g_width / 4;
}
int PlaneRows() {
    return benchsupport::BareMix::PlaneRows(LumaBytes() + 2 * ChromaBytes(), 4 * PlaneTexels());
}

// One MP4 file of the export's video settings, finished by Finish.
class Mp4Output {
public:
    explicit Mp4Output(const std::filesystem::path& path) {
        ok_ = writer_.Initialize(path.wstring(), kstw::media::KtMediaFileWriterMP4::CompatibilityDefault,
                                 0) == 0 &&
              video_.Initialize(
                  kstw::media::KtEncoderH264::High,
                  LargeFrame() ? kstw::media::KtEncoderH264::Level51 : kstw::media::KtEncoderH264::Level4,
                  kstw::media::KtEncoderH264::VariableBitrate, kVideoBitRate, kVideoMaxBitRate, g_width,
                  g_height, g_rate, kstw::media::FieldsProgressive, kstw::media::PixelAspectSquare) == 0 &&
              writer_.SetVideoEncoder(&video_) == 0;
    }
    bool Ok() const { return ok_; }
    bool Push(std::uint8_t* pixels, bool planes) {
        if (!planes)
            return video_.PushFrame(pixels, g_width * 3, g_width, g_height, kstw::media::BGR) == 0;
        const unsigned char* const plane[3] = {pixels, pixels + LumaBytes(),
                                               pixels + LumaBytes() + ChromaBytes()};
        const int strides[3] = {g_width, g_width / 2, g_width / 2};
        return video_.PushPlanes(plane, strides, g_width, g_height) == 0;
    }
    oxel::glaro::YuvPlanes Planes() const {
        kstw::media::KtPlanarInput input;
        video_.PlanarInput(input);
        return {input.bt709 ? oxel::glaro::YuvPlanes::BT709 : oxel::glaro::YuvPlanes::BT601, input.fullRange};
    }
    bool Finish() { return video_.Stop() == 0 && writer_.Stop() == 0; }

private:
    kstw::media::KtMediaFileWriterMP4 writer_;
    kstw::media::KtEncoderH264 video_;
    bool ok_ = false;
};

// The dissolve's composition in the project, over the two picture files: the composition's first
// layer is drawn on top, the second picture, which fades in.
oxel::project::CompositionAssetPtr MakeDissolve(oxel::project::Project& project,
                                                const std::filesystem::path& first,
                                                const std::filesystem::path& second) {
    auto composition = oxel::project::CompositionAsset::Create(
        L"Dissolve", oxel::project::AudioVideoSettings::Preset_None, FullLength());
    composition->Settings().SetWidth(g_width);
    composition->Settings().SetHeight(g_height);
    composition->Settings().SetFrameRate(g_rate);
    project.Assets().AddAsset(composition);
    oxel::project::AssetLayerPtr top;
    for (const auto* path : {&first, &second}) {
        const auto asset = oxel::project::ImageAsset::Create(path->wstring());
        project.Assets().AddAsset(asset);
        const auto layer = oxel::project::AssetLayer::Create(asset);
        layer->SetParentComposition(composition);
        layer->SetStartFrame(0);
        layer->SetEndFrame(FullLength());
        composition->InsertLayer(0, layer);
        top = layer;
    }
    top->Animation().AddKeyFrame("opacity", oxel::project::KeyFrame(0, 0.0f));
    top->Animation().AddKeyFrame("opacity",
                                 oxel::project::KeyFrame((FullLength() - 1) * 1000 / g_rate, 100.0f));
    return composition;
}

oxel::glaro::GlaroPtr MakeEngine(const std::shared_ptr<oxel::project::Project>& project) {
    return oxel::glaro::Glaro::Create(std::make_shared<NoContext>(), project,
                                      std::make_shared<oxel::project::FontCache>(), L"Software\\Lorvex", 50,
                                      false, 100, 70, 128, 500);
}

struct Fixture {
    mediatest::ScratchDir folder;
    std::shared_ptr<oxel::project::Project> project = std::make_shared<oxel::project::Project>();
    oxel::project::CompositionAssetPtr composition;
    oxel::glaro::GlaroPtr engine;
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(FrameBytes());
    kcore::gl::KtTexturePtr lower, upper;
    benchsupport::BareMix bareMix;
    kcore::gl::KtTexturePtr target = benchsupport::BareMix::Texture(g_width, g_height);
    // The two pictures as the encoder's planes, made by the engine's own conversion, and the target
    // of their mix.
    kcore::gl::KtTexturePtr lowerPlanes, upperPlanes;
    kcore::gl::KtTexturePtr planesTarget = benchsupport::BareMix::Texture(PlaneTexels(), PlaneRows());
    oxel::glaro::YuvPlanes planeFormat;
    // What the export worker asks the engine for: the encoder's planes (each frame, or only the frames
    // mixed into them), or nothing for packed frames.
    std::optional<oxel::glaro::YuvPlanes> asked;
    bool picturesAgree = false;
    bool planesAgree = false;

    Fixture() {
        const QImage first = Picture(0);
        const QImage second = Picture(7);
        firstPicture = folder / "first.png";
        secondPicture = folder / "second.png";
        first.save(QString::fromStdString(firstPicture.string()), "PNG");
        second.save(QString::fromStdString(secondPicture.string()), "PNG");
        composition = MakeDissolve(*project, firstPicture, secondPicture);
        engine = MakeEngine(project);
        lower = Upload(first);
        upper = Upload(second);
        CheckPictures();
        CheckPlanes();
        benchmark::AddCustomContext("LP_NUM_THREADS", benchsupport::RasteriserThreadsText());
        benchmark::AddCustomContext("renderer", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        benchmark::AddCustomContext("frame", std::to_string(g_width) + "x" + std::to_string(g_height) +
                                                 " at " + std::to_string(g_rate) + " a second");
        benchmark::AddCustomContext("frames",
                                    std::to_string(g_frames) + " of " + std::to_string(FullLength()));
    }

    std::filesystem::path firstPicture, secondPicture;
    oxel::glaro::FrameReadBack ring{2};

    ~Fixture() {
        // The peers ran beside ours in the same interleaved repetitions: the line comes last, with
        // the PSNR of our last file against the ffmpeg command's (same frames, same settings).
        benchsupport::ExportFigures figures;
        figures.ours.emplace_back(1, g_ours.Median());
        for (const int lanes : kLaneCounts)
            figures.ours.emplace_back(lanes, g_onLanes[lanes].Median());
        figures.melt = g_melt.Median();
        figures.meltRealTime = g_meltRealTime.Median();
        figures.realTimeThreads = benchsupport::UsableCpus();
        figures.ffmpeg = g_ffmpeg.Median();
        figures.x264Alone = g_x264.Median();
        // The least work of the same picture is the planes floor's: the encoder's planes mixed in one
        // pass and pushed as they are. The packed floor converts on the CPU, which ours need not.
        figures.floor = g_barePlanes.Median();
        figures.psnr =
            benchsupport::VideoPsnr(kFfmpeg, (folder / kOursFile).string(), (folder / kFfmpegFile).string());
        benchsupport::PrintExportFigures(("dissolve " + std::to_string(g_frames) + " frames").c_str(),
                                         std::to_string(benchsupport::RasteriserThreads()).c_str(), figures,
                                         " (this process while the job ran)");
        // The line above has no place for it: one lane on a connection of its own.
        if (const auto alone = g_onLanes.find(1); g_laneThreads > 0 && alone != g_onLanes.end()) {
            const benchsupport::JobCost one = alone->second.Median();
            std::printf("dissolve %d frames, one lane on a connection of its own with %d rasteriser threads: "
                        "%.2f s, %.1f CPU-s, peak %.0f MB\n",
                        g_frames, g_laneThreads, one.wall, one.cpu, one.peakMB);
        }
        const double planesPsnr = benchsupport::VideoPsnr(kFfmpeg, (folder / kPlanesFile).string(),
                                                          (folder / kFfmpegFile).string());
        const double packedPsnr = benchsupport::VideoPsnr(kFfmpeg, (folder / kPackedFile).string(),
                                                          (folder / kFfmpegFile).string());
        const benchsupport::JobCost planes = g_planes.Median(), packed = g_packed.Median();
        std::printf(
            "dissolve %d frames, planes against packed BGR: CPU %.2f s against %.2f s (%.3f), wall %.2f s "
            "against %.2f s; PSNR vs ffmpeg %.2f dB against %.2f dB\n",
            g_frames, planes.cpu, packed.cpu, packed.cpu > 0 ? planes.cpu / packed.cpu : 0.0, planes.wall,
            packed.wall, planesPsnr, packedPsnr);
        const benchsupport::JobCost packedFloor = g_bare.Median(), best = figures.OursBest().second;
        if (packedFloor.wall < 0)
            std::printf("dissolve %d frames, the packed floor: not run\n", g_frames);
        else
            std::printf(
                "dissolve %d frames, the packed floor (one mix pass read back as BGR, which the encoder "
                "converts): wall %.2f s, CPU %.2f s; ours over it %.2f wall, %.2f CPU\n",
                g_frames, packedFloor.wall, packedFloor.cpu,
                best.wall > 0 ? best.wall / packedFloor.wall : 0.0,
                best.cpu > 0 && packedFloor.cpu > 0 ? best.cpu / packedFloor.cpu : 0.0);
        PrintRenderFloor();
    }

    void RenderFrame(int f) {
        engine->RenderFrame(composition, f, oxel::project::BPC_8BitInteger, kstw::media::BGR,
                            oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, g_width, g_height,
                            static_cast<std::uint32_t>(frame.size()), frame.data());
    }
    void StartFrame(int f) {
        engine->StartRenderFrame(composition, f, oxel::project::BPC_8BitInteger, kstw::media::BGR,
                                 oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, g_width, g_height, ring);
    }
    // Frame f read back as the export worker asks for it.
    void StartAskedFrame(int f) {
        if (asked)
            StartPlanesFrame(f, *asked);
        else
            StartFrame(f);
    }
    void StartPlanesFrame(int f, const oxel::glaro::YuvPlanes& planes) {
        engine->StartRenderFrame(composition, f, oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, g_width,
                                 g_height, planes, ring);
    }
    // True when the frame came as planes.
    bool FinishFrame(std::uint8_t* pixels) {
        return engine->FinishRenderFrame(ring, static_cast<std::uint32_t>(FrameBytes()), pixels);
    }

    // The texture's first row is the picture's top one and is read back first, as the engine gives
    // the rows.
    void BareFrame(int f) { BareFrame(f, frame.data()); }
    void BareFrame(int f, std::uint8_t* pixels) {
        bareMix.MixAndRead(*lower, *upper, *target, MixAt(f), GL_BGR, pixels);
    }
    void BarePlanesFrame(int f, std::uint8_t* planes) {
        bareMix.MixAndRead(*lowerPlanes, *upperPlanes, *planesTarget, MixAt(f), GL_RGBA, planes);
    }

    // Both paths must make the same picture for their difference to be the render's cost: a quarter
    // of the way into the dissolve (where the two layers' order shows) the mean difference per
    // channel value.
    void CheckPictures() {
        const int f = FullLength() / 4;
        engine->BeginExport();
        RenderFrame(f);
        engine->EndExport();
        const std::vector<std::uint8_t> rendered = frame;
        BareFrame(f);
        double sum = 0;
        for (std::size_t i = 0; i < FrameBytes(); ++i)
            sum += std::abs(int(rendered[i]) - int(frame[i]));
        const double mean = sum / double(FrameBytes());
        picturesAgree = mean <= kRounding;
        char text[192];
        std::snprintf(text, sizeof text, "frame %d: mean difference %.3f per channel value of 255%s", f, mean,
                      picturesAgree ? "" : " (the pictures differ: the benchmarks do not run)");
        benchmark::AddCustomContext("picture check", text);
    }

    std::vector<std::uint8_t> EnginePlanes(int f) {
        std::vector<std::uint8_t> planes(std::size_t(PlaneTexels()) * 4 * std::size_t(PlaneRows()));
        engine->BeginExport();
        StartPlanesFrame(f, planeFormat);
        engine->FinishRenderFrame(ring, static_cast<std::uint32_t>(planes.size()), planes.data());
        engine->ReleaseReadBack(ring);
        engine->EndExport();
        return planes;
    }

    // The planes floor mixes the two pictures' planes as the engine makes them (its first and last
    // frames show one picture each), and must give the engine's planes of the mix.
    void CheckPlanes() {
        {
            Mp4Output probe(folder / "probe.mp4");
            planeFormat = probe.Planes();
            probe.Finish();
        }
        if (oxel::glaro::Glaro::PlaneFramesWanted()) {
            asked = planeFormat;
            asked->onlyWhereMixed = oxel::glaro::Glaro::PlaneFramesOnlyWhereMixed();
        }
        lowerPlanes = benchsupport::BareMix::Texture(PlaneTexels(), PlaneRows(), EnginePlanes(0).data());
        upperPlanes =
            benchsupport::BareMix::Texture(PlaneTexels(), PlaneRows(), EnginePlanes(FullLength() - 1).data());
        const int f = FullLength() / 4;
        const std::vector<std::uint8_t> rendered = EnginePlanes(f);
        std::vector<std::uint8_t> bare(rendered.size());
        BarePlanesFrame(f, bare.data());
        double sum = 0;
        const std::size_t bytes = LumaBytes() + 2 * ChromaBytes();
        for (std::size_t i = 0; i < bytes; ++i)
            sum += std::abs(int(rendered[i]) - int(bare[i]));
        const double mean = sum / double(bytes);
        planesAgree = mean <= kRounding;
        char text[160];
        std::snprintf(text, sizeof text, "frame %d: mean difference %.3f per plane value of 255%s", f, mean,
                      planesAgree ? "" : " (the planes differ: their floor does not run)");
        benchmark::AddCustomContext("planes check", text);
    }
};

// The engine on several lanes at once, as an export on render lanes runs it: each lane a GL context
// sharing the test context's objects, a thread, a project of its own over the same two pictures and
// an engine of its own in its export mode. The next free lane takes the next frame queued.
class EngineLanes {
public:
    EngineLanes(int count, const std::filesystem::path& first, const std::filesystem::path& second,
                const std::optional<oxel::glaro::YuvPlanes>& asked)
        : contexts_(count, g_laneThreads), asked_(asked) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this, i, first, second] { Serve(contexts_.Handle(i), first, second); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ready_ == count; });
        if (failure_) {
            lock.unlock();
            Stop();
            std::rethrow_exception(failure_);
        }
    }
    ~EngineLanes() { Stop(); }
    EngineLanes(const EngineLanes&) = delete;
    EngineLanes& operator=(const EngineLanes&) = delete;

    void Start(int frame, std::uint8_t* pixels) {
        const std::lock_guard lock(mutex_);
        queued_.emplace_back(frame, pixels);
        changed_.notify_all();
    }
    // Waits until the frame is in its buffer and says whether it came as planes; rethrows the
    // failure of its render.
    bool Wait(int frame) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_.count(frame) != 0 || failure_; });
        if (failure_)
            std::rethrow_exception(failure_);
        const bool planes = done_[frame];
        done_.erase(frame);
        return planes;
    }

private:
    void Serve(const glcontext::ContextHandle& context, const std::filesystem::path& first,
               const std::filesystem::path& second) {
        std::shared_ptr<oxel::project::Project> project;
        oxel::glaro::GlaroPtr engine;
        oxel::project::CompositionAssetPtr composition;
        std::unique_ptr<oxel::glaro::FrameReadBack> ring;
        bool ok = glcontext::MakeCurrent(context);
        try {
            if (!ok)
                throw std::runtime_error("a lane's GL context cannot be made current on its thread");
            // Making an engine writes GL's one function table: one lane at a time, before any renders.
            const std::lock_guard making(making_);
            project = std::make_shared<oxel::project::Project>();
            composition = MakeDissolve(*project, first, second);
            engine = MakeEngine(project);
            engine->BeginExport();
            ring = std::make_unique<oxel::glaro::FrameReadBack>(1);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
            ok = false;
        }
        {
            const std::lock_guard lock(mutex_);
            ++ready_;
        }
        changed_.notify_all();
        while (ok) {
            std::pair<int, std::uint8_t*> job;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
                if (stopping_)
                    break;
                job = queued_.front();
                queued_.pop_front();
            }
            bool planes = false;
            try {
                if (asked_)
                    engine->StartRenderFrame(composition, job.first, oxel::glaro::ScaleFit,
                                             oxel::glaro::AspectSquare, g_width, g_height, *asked_, *ring);
                else
                    engine->StartRenderFrame(composition, job.first, oxel::project::BPC_8BitInteger,
                                             kstw::media::BGR, oxel::glaro::ScaleFit,
                                             oxel::glaro::AspectSquare, g_width, g_height, *ring);
                planes =
                    engine->FinishRenderFrame(*ring, static_cast<std::uint32_t>(FrameBytes()), job.second);
            } catch (...) {
                const std::lock_guard lock(mutex_);
                failure_ = std::current_exception();
            }
            const std::lock_guard lock(mutex_);
            done_[job.first] = planes;
            changed_.notify_all();
        }
        if (engine) {
            if (ring)
                engine->ReleaseReadBack(*ring);
            engine->EndExport();
        }
        ring.reset();
        engine.reset();
        project.reset();
        glcontext::MakeCurrent({}, context.display);
    }

    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        for (std::thread& thread : threads_)
            if (thread.joinable())
                thread.join();
        threads_.clear();
    }

    benchdissolve::LaneContexts contexts_;
    std::vector<std::thread> threads_;
    std::mutex making_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<int, std::uint8_t*>> queued_;
    const std::optional<oxel::glaro::YuvPlanes> asked_;
    std::map<int, bool> done_;
    std::exception_ptr failure_;
    int ready_ = 0;
    bool stopping_ = false;
};

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The writer thread of an export, pushing to one output each buffer as it was filled: the encoder's
// planes or packed rows (Mark, before the buffer is pushed; the pipe's lock orders the two threads).
class Writer : public benchsupport::FramePipe {
public:
    explicit Writer(Mp4Output& output, std::size_t buffers = 3)
        : FramePipe([this, &output](std::uint8_t* pixels) { return output.Push(pixels, PlanesIn(pixels)); },
                    FrameBytes(), buffers),
          planes_(buffers, 0) {}
    void Mark(std::size_t i, bool planes) { planes_[i] = planes ? 1 : 0; }

private:
    bool PlanesIn(std::uint8_t* pixels) {
        for (std::size_t i = 0; i < planes_.size(); ++i)
            if (Pixels(i) == pixels)
                return planes_[i] != 0;
        return false;
    }
    std::vector<char> planes_;
};

// One export per iteration: `start` begins frame f, `finish` writes the frame begun `lag` calls
// before into the buffer and says whether it came as planes (for the bare path the whole frame is
// done by `finish` into it, lag 0).
template <typename Start, typename Finish>
void Export(benchmark::State& state, Costs& costs, const char* file, int lag, Start start, Finish finish) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const auto path = f.folder / file;
    double render = 0, write = 0;
    // The calling thread's stages (frame render begun, frame read back, waiting for a free buffer)
    // and the writer thread's encoder calls, so that the profile of each export shows which one holds
    // the others up.
    Clock::duration started{}, finished{}, waited{}, pushed{};
    double planesFrames = 0;
    if (!f.picturesAgree) {
        state.SkipWithError("the engine's dissolve is not the bare one's picture");
        return;
    }
    for (auto _ : state) {
        benchsupport::ResetPeakMemory();
        const rusage before = benchsupport::ProcessUsage();
        const auto begin = Clock::now();
        Mp4Output output(path);
        if (!output.Ok()) {
            state.SkipWithError("the MP4 writer cannot be set up");
            return;
        }
        Writer writer(output);
        try {
            for (int frame = 0; frame < g_frames + lag; ++frame) {
                const auto t0 = Clock::now();
                if (frame < g_frames)
                    start(f, frame, writer);
                const auto t1 = Clock::now();
                started += t1 - t0;
                if (frame >= lag) {
                    const std::size_t i = writer.Free();
                    const auto t2 = Clock::now();
                    waited += t2 - t1;
                    const bool planes = finish(f, frame - lag, writer.Pixels(i));
                    planesFrames += planes ? 1 : 0;
                    writer.Mark(i, planes);
                    finished += Clock::now() - t2;
                    writer.Push(i);
                }
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        const auto drawn = Clock::now();
        if (!writer.Close() || !output.Finish()) {
            state.SkipWithError("the encoder refused a frame or the MP4 file was not finished");
            return;
        }
        const auto end = Clock::now();
        pushed += writer.pushTime;
        render += Seconds(drawn - begin);
        write += Seconds(end - drawn);
        costs.Add(benchsupport::OwnCost(Seconds(end - begin), before));
    }
    const double iterations = double(state.iterations());
    state.counters["render_s"] = render / iterations;
    state.counters["write_s"] = write / iterations;
    state.counters["start_s"] = Seconds(started) / iterations;
    state.counters["finish_s"] = Seconds(finished) / iterations;
    state.counters["wait_s"] = Seconds(waited) / iterations;
    state.counters["push_s"] = Seconds(pushed) / iterations;
    state.counters["planes_frames"] = planesFrames / iterations;
    state.counters["frames_per_s"] = double(g_frames) * iterations / (render + write);
    state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

// One of the engine's exports on one lane: `start` begins frame f as the job asks for it; the frame
// begun the call before is taken as it came.
template <typename Start>
void EngineExport(benchmark::State& state, Costs& costs, const char* file, Start start) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    f.engine->BeginExport();
    Export(
        state, costs, file, 1, [start](Fixture& fixture, int frame, Writer&) { start(fixture, frame); },
        [](Fixture& fixture, int, std::uint8_t* pixels) { return fixture.FinishFrame(pixels); });
    f.engine->ReleaseReadBack(f.ring);
    f.engine->EndExport();
}

void PlanesDissolveExport(benchmark::State& state) {
    // The encoder's colours for the frame's size, as the export worker asks for them.
    EngineExport(state, g_planes, kPlanesFile,
                 [](Fixture& fixture, int frame) { fixture.StartPlanesFrame(frame, fixture.planeFormat); });
}

void DissolveExport(benchmark::State& state) {
    EngineExport(state, g_ours, kOursFile,
                 [](Fixture& fixture, int frame) { fixture.StartAskedFrame(frame); });
}

void PackedDissolveExport(benchmark::State& state) {
    EngineExport(state, g_packed, kPackedFile,
                 [](Fixture& fixture, int frame) { fixture.StartFrame(frame); });
}

void DissolveExportOnLanes(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const int count = static_cast<int>(state.range(0));
    if (!f.picturesAgree) {
        state.SkipWithError("the engine's dissolve is not the bare one's picture");
        return;
    }
    const auto path = f.folder / kLanesFile;
    // As the export worker on lanes: one frame more than the lanes given to them, two buffers more
    // at the writer.
    const std::size_t given = static_cast<std::size_t>(count) + 1;
    for (auto _ : state) {
        benchsupport::ResetPeakMemory();
        const rusage before = benchsupport::ProcessUsage();
        const auto begin = Clock::now();
        try {
            EngineLanes lanes(count, f.firstPicture, f.secondPicture, f.asked);
            Mp4Output output(path);
            if (!output.Ok()) {
                state.SkipWithError("the MP4 writer cannot be set up");
                return;
            }
            Writer writer(output, given + 2);
            std::deque<std::pair<int, std::size_t>> underWay;
            const auto pushOldest = [&] {
                writer.Mark(underWay.front().second, lanes.Wait(underWay.front().first));
                writer.Push(underWay.front().second);
                underWay.pop_front();
            };
            for (int frame = 0; frame < g_frames; ++frame) {
                if (underWay.size() == given)
                    pushOldest();
                const std::size_t i = writer.Free();
                lanes.Start(frame, writer.Pixels(i));
                underWay.emplace_back(frame, i);
            }
            while (!underWay.empty())
                pushOldest();
            if (!writer.Close() || !output.Finish()) {
                state.SkipWithError("the encoder refused a frame or the MP4 file was not finished");
                return;
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        const double wall = Seconds(Clock::now() - begin);
        g_onLanes[count].Add(benchsupport::OwnCost(wall, before));
        state.SetIterationTime(wall);
    }
    state.counters["frames_per_s"] = double(g_frames) / g_onLanes[count].Median().wall;
    state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

void BareDissolveExport(benchmark::State& state) {
    Export(
        state, g_bare, kBareFile, 0, [](Fixture&, int, Writer&) {},
        [](Fixture& fixture, int frame, std::uint8_t* pixels) {
            fixture.BareFrame(frame, pixels);
            return false;
        });
}

void BarePlanesDissolveExport(benchmark::State& state) {
    if (!benchsupport::FixtureOf<Fixture>()->planesAgree) {
        state.SkipWithError("the engine's planes are not the floor's");
        return;
    }
    Export(
        state, g_barePlanes, kBarePlanesFile, 0, [](Fixture&, int, Writer&) {},
        [](Fixture& fixture, int frame, std::uint8_t* pixels) {
            fixture.BarePlanesFrame(frame, pixels);
            return true;
        });
}

// Every frame rendered and read back, nothing encoded: what the picture costs a frame, the rasteriser's
// threads included (the process's CPU time).
void DissolveRender(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const auto job = static_cast<RenderJob>(state.range(0));
    if (!f.picturesAgree || ((job == FloorPlanes) && !f.planesAgree)) {
        state.SkipWithError("the engine's picture is not the floor's");
        return;
    }
    std::vector<std::uint8_t> pixels(FrameBytes());
    const bool engine = job == OursPacked || job == OursPlanes;
    if (engine)
        f.engine->BeginExport();
    const auto renderFrames = [&] {
        for (int frame = 0; frame < g_frames; ++frame) {
            switch (job) {
            case OursPacked:
                f.StartFrame(frame);
                f.FinishFrame(pixels.data());
                break;
            case OursPlanes:
                f.StartPlanesFrame(frame, f.planeFormat);
                f.FinishFrame(pixels.data());
                break;
            case FloorPacked:
                f.BareFrame(frame, pixels.data());
                break;
            default:
                f.BarePlanesFrame(frame, pixels.data());
                break;
            }
        }
    };
    for (auto _ : state) {
        const double cpu = benchsupport::ProcessCpuSeconds();
        const auto begin = Clock::now();
        renderFrames();
        const double wall = Seconds(Clock::now() - begin);
        g_render[job].cpuMs.push_back((benchsupport::ProcessCpuSeconds() - cpu) * 1000.0 / g_frames);
        g_render[job].wallMs.push_back(wall * 1000.0 / g_frames);
        state.SetIterationTime(wall);
    }
    // Once a job, after its first timed repetition.
    static bool counted[kRenderJobs] = {};
    if (g_census && !counted[job]) {
        counted[job] = true;
        benchsupport::InstallGlCensus();
        benchsupport::StartPassLog(true);
        renderFrames();
        const std::vector<benchsupport::PassRecord> records = benchsupport::StopPassLog();
        benchsupport::RemoveGlCensus();
        benchsupport::PrintPassCensus(stdout, kRenderJobNames[job], records, g_frames, LumaBytes());
        // The calls that wait, rebind or move texels beside the passes (the floor's go to GL
        // directly, past the census).
        const benchsupport::GlCensus& c = benchsupport::Census();
        const double n = g_frames;
        std::printf("  calls a frame: %.2f flushes, %.2f finishes, %.2f framebuffer binds (%.2f changes), "
                    "%.2f texture attachments, %.2f uploads, %.2f texel clears\n",
                    double(c.flushes) / n, double(c.finishes) / n, double(c.frameBufferBinds) / n,
                    double(c.frameBufferChanges) / n, double(c.textureAttachments) / n, double(c.uploads) / n,
                    double(c.texSubClears) / n);
    }
    if (engine) {
        f.engine->ReleaseReadBack(f.ring);
        f.engine->EndExport();
    }
    state.SetLabel(kRenderJobNames[job]);
    state.counters["cpu_ms_a_frame"] = benchsupport::Median(g_render[job].cpuMs);
    state.counters["wall_ms_a_frame"] = benchsupport::Median(g_render[job].wallMs);
}

// One peer's export per iteration, with the writer's libx264 settings.
template <typename Run> void PeerExport(benchmark::State& state, Costs& costs, Run run) {
    for (auto _ : state) {
        const benchsupport::JobCost cost = run();
        if (cost.wall < 0) {
            state.SkipWithError("the peer failed");
            return;
        }
        costs.Add(cost);
        state.SetIterationTime(cost.wall);
        state.counters["cpu_s"] = cost.cpu;
        state.counters["peak_MB"] = cost.peakMB;
    }
}
void PeerExport(benchmark::State& state, Costs& costs, const std::vector<std::string>& command) {
    PeerExport(state, costs, [&] { return benchsupport::RunPeer(command); });
}

// realTime 0: melt's default consumer; below 0: its parallel mode on that many threads.
std::vector<std::string> MeltCommand(const Fixture& f, int realTime) {
    const std::string last = std::to_string(g_frames - 1);
    std::vector<std::string> command = {
        kMelt,
        "-quiet",
        "-profile",
        benchsupport::WriteMeltProfile(f.folder.Path().string(), g_width, g_height, g_rate),
        f.firstPicture.string(),
        "in=0",
        "out=" + last,
        "-track",
        f.secondPicture.string(),
        "in=0",
        "out=" + last,
        "-transition",
        "luma",
        "in=0",
        "out=" + std::to_string(FullLength() - 1),
        "a_track=0",
        "b_track=1",
        "-consumer",
        "avformat:" + (f.folder / "melt.mp4").string(),
        "vcodec=libx264",
        "preset=medium",
        "profile=high",
        LargeFrame() ? "level=51" : "level=40",
        "b=10M",
        "maxrate=12M",
        "bufsize=12M",
        "an=1"};
    if (realTime != 0)
        command.push_back("real_time=" + std::to_string(realTime));
    return command;
}

void MeltDissolveExport(benchmark::State& state) {
    PeerExport(state, g_melt, MeltCommand(*benchsupport::FixtureOf<Fixture>(), 0));
}

void MeltDissolveExportRealTime(benchmark::State& state) {
    PeerExport(state, g_meltRealTime,
               MeltCommand(*benchsupport::FixtureOf<Fixture>(), -benchsupport::UsableCpus()));
}

// libx264 alone on our pictures: the frames of the one-lane render, converted to raw 4:2:0 rows
// before the first repetition.
void X264Alone(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    static benchsupport::X264Alone encoder(kFfmpeg, (f.folder / "ours.yuv").string());
    if (!encoder.Prepared()) {
        const auto rendered = f.folder / "ours.bgr";
        {
            std::FILE* out = std::fopen(rendered.c_str(), "wb");
            if (out == nullptr) {
                state.SkipWithError("no room for our rendered frames");
                return;
            }
            f.engine->BeginExport();
            for (int frame = 0; frame < g_frames; ++frame) {
                f.RenderFrame(frame);
                std::fwrite(f.frame.data(), 1, f.frame.size(), out);
            }
            f.engine->EndExport();
            std::fclose(out);
        }
        const bool ok = encoder.Prepare({"-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
                                         std::to_string(g_width) + "x" + std::to_string(g_height), "-r",
                                         std::to_string(g_rate), "-i", rendered.string()},
                                        g_width, g_height, g_rate);
        std::filesystem::remove(rendered);
        if (!ok) {
            state.SkipWithError("our rendered frames could not be converted to raw 4:2:0 rows");
            return;
        }
    }
    const std::string target = (f.folder / kX264File).string();
    PeerExport(state, g_x264, [&] { return encoder.Run(target); });
}

void FfmpegDissolveExport(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    PeerExport(state, g_ffmpeg,
               {kFfmpeg, "-nostdin", "-y", "-loop", "1", "-framerate", std::to_string(g_rate), "-t", "10",
                "-i", f.firstPicture.string(), "-loop", "1", "-framerate", std::to_string(g_rate), "-t", "10",
                "-i", f.secondPicture.string(), "-filter_complex",
                // Our writer converts to BT.709 video range with the bilinear scaler and tags the
                // stream so; with the command's defaults (BT.601, bicubic) the PSNR of ours against
                // its output is ~30 dB however alike the pictures are.
                "[0:v][1:v]xfade=transition=fade:duration=10:offset=0,"
                "scale=out_color_matrix=bt709:out_range=tv:flags=bilinear,format=yuv420p",
                "-frames:v", std::to_string(g_frames), "-an", "-c:v", "libx264", "-preset", "medium",
                "-profile:v", "high", "-level", LargeFrame() ? "5.1" : "4.0", "-b:v", "10M", "-maxrate",
                "12M", "-bufsize", "12M", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                "bt709", "-color_range", "tv", (f.folder / kFfmpegFile).string()});
}

} // namespace

int main(int argc, char** argv) {
    // --frames=N, --size=WxH, --rate=N, --census and --lane-threads=N are ours; everything else goes
    // to the benchmark library.
    std::vector<char*> args;
    int frames = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], "--frames=", 9) == 0) {
            frames = std::max(1, std::atoi(argv[i] + 9));
            continue;
        }
        if (i > 0 && std::strncmp(argv[i], "--size=", 7) == 0) {
            if (std::sscanf(argv[i] + 7, "%dx%d", &g_width, &g_height) != 2 || g_width < 16 ||
                g_height < 16 || g_width % 8 != 0 || g_height % 2 != 0) {
                std::fprintf(
                    stderr, "bench_dissolve: --size takes WxH, the width a multiple of 8, the height even\n");
                return 1;
            }
            continue;
        }
        if (i > 0 && std::strncmp(argv[i], "--rate=", 7) == 0) {
            g_rate = std::atoi(argv[i] + 7);
            if (g_rate < 1 || g_rate > 120) {
                std::fprintf(stderr, "bench_dissolve: --rate takes 1 to 120 frames a second\n");
                return 1;
            }
            continue;
        }
        if (i > 0 && std::strcmp(argv[i], "--census") == 0) {
            g_census = true;
            continue;
        }
        if (i > 0 && std::strncmp(argv[i], "--lane-threads=", 15) == 0) {
            g_laneThreads = std::atoi(argv[i] + 15);
            continue;
        }
        args.push_back(argv[i]);
    }
    g_frames = frames > 0 ? frames : FullLength();
    if (g_frames > FullLength()) {
        std::fprintf(stderr, "bench_dissolve: --frames takes 1 to %d\n", FullLength());
        return 1;
    }
    for (auto* run : {benchmark::RegisterBenchmark("DissolveExport", DissolveExport),
                      benchmark::RegisterBenchmark("PackedDissolveExport", PackedDissolveExport),
                      benchmark::RegisterBenchmark("PlanesDissolveExport", PlanesDissolveExport),
                      benchmark::RegisterBenchmark("BareDissolveExport", BareDissolveExport),
                      benchmark::RegisterBenchmark("BarePlanesDissolveExport", BarePlanesDissolveExport)})
        run->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(3);
    auto* render = benchmark::RegisterBenchmark("DissolveRender", DissolveRender);
    for (int job = 0; job < kRenderJobs; ++job)
        render->Arg(job);
    render->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);
    auto* onLanes = benchmark::RegisterBenchmark("DissolveExportOnLanes", DissolveExportOnLanes);
    // A lane of its own connection is measured alone too.
    if (g_laneThreads > 0)
        onLanes->Arg(1);
    for (const int lanes : kLaneCounts)
        onLanes->Arg(lanes);
    onLanes->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1)->Repetitions(3);
    // The peers are measured against, never needed: without melt the comparison is left out.
    if (benchsupport::IsExecutable(kMelt)) {
        for (auto* run :
             {benchmark::RegisterBenchmark("MeltDissolveExport", MeltDissolveExport),
              benchmark::RegisterBenchmark("MeltDissolveExportRealTime", MeltDissolveExportRealTime)})
            run->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1)->Repetitions(3);
        if (benchsupport::IsExecutable(kFfmpeg))
            for (auto* run : {benchmark::RegisterBenchmark("FfmpegDissolveExport", FfmpegDissolveExport),
                              benchmark::RegisterBenchmark("X264Alone", X264Alone)})
                run->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1)->Repetitions(3);
    } else {
        std::printf("melt: not installed, the comparison is skipped\n");
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    return benchsupport::RunWithGlFixture(count, args.data(), "bench_dissolve",
                                          benchsupport::FixtureOf<Fixture>());
}
