// The Blur module's cost per frame against bare passes and against the ffmpeg command's boxblur, in
// one run, so the figures to read are the ratios:
//   ThroughTheHost/R / Bare/R: radius R (5, 20, 60 and 200; a whole radius at full size with both
//     directions runs as running sums, from block sums at 32 and past), 2 iterations, both
//     directions, on a 1920 x 1080 frame through Plugin2DEffect::Render of the real host (parameter
//     reads, the working textures lent by the renderer, the records, the copy into the target). CPU
//     is the whole process's (the rasteriser's threads included).
//   The bare path builds the same programs once and runs the same framework pass routine on
//     half-float textures of its own (the two of the sequence and the running sums' parts; the last
//     pass's parts in the target's 8 bits, as the module's; where one pass leads up to the last, its
//     parts and the texture they are copied into side by side in 8 bits too, as the module's), then
//     the same copy into the target.
//   PassesBefore/R: the same frame through the passes the module ran before the running sums (direct
//     boxes reading two taps a fetch up to the switch radius, summed areas past it), for the
//     figures before and after in one run.
//   Peers: for each radius, the pass census of one frame of the bare path and of the passes before
//     (the module's own GL calls go through the module's own table, which the census cannot reach;
//     it counts each draw as covering its whole target, so the running sums' draws, one part of the
//     target each, read as more pixels than they shade), the picture through the host against the
//     passes before in code values of the 8-bit target, then one line "blur r=R": ours through the
//     host per frame (wall, CPU) beside `ffmpeg -vf boxblur` of the same radius and iterations on
//     every plane of the same picture (planar 8-bit RGB and alpha, so that no format conversion
//     runs), per frame: the run over 26 frames less the run over one, over 25; ratio = our CPU per
//     frame / ffmpeg's.
// Run under a display: DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_blur

#include "GlBenchmarkMain.h"
#include "GlCallCensus.h"
#include "PeerRun.h"

#include <framework/BoxBlur.h>
#include <framework/EffectData.h>
#include <framework/GlslSources.h>
#include <framework/RenderTargets.h>
#include <plugintest/GlFixtures.h>
#include <plugintest/RealHost.h>

#include <glaro/PluginRenderServices.h>
#include <project/EffectInstance.h>
#include <project/PropertyManager.h>

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace fw = oxel::framework;
using namespace oxel::plugintest;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The pane's picture of a 1080-line frame while playing, drawn at the size it is shown.
constexpr int kShownWidth = 1218;
constexpr int kShownHeight = 685;
constexpr int kRadii[] = {5, 20, 30, 60, 200};
constexpr int kShownRadii[] = {5, 20, 30, 60};
constexpr int kPeerFrames = 25;

// A picture with edges at every scale (bars, a ramp, a fine checker), so that a blur has work
// to do everywhere; 8 bits a channel, as a decoded frame.
Pixels Pattern(int width, int height) {
    Pixels p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float bars = float((x / 97) % 2), ramp = float(y) / float(height - 1);
            const float checker = float(((x / 3) + (y / 3)) % 2);
            const auto q = [](float v) { return std::round(v * 255.0f) / 255.0f; };
            p.Set(x, y, {q(0.7f * bars + 0.3f * checker), q(ramp), q(0.5f * checker + 0.25f), 1.0f});
        }
    return p;
}

// A full-size picture (anything with At(x, y)[c]) sampled at the centres of the shown size's pixels
// with linear filtering, as the pane draws a larger canvas, rounded to code values.
template <typename Picture> Pixels ScaledToShown(const Picture& full) {
    Pixels scaled(kShownWidth, kShownHeight);
    for (int y = 0; y < kShownHeight; ++y)
        for (int x = 0; x < kShownWidth; ++x) {
            const float fx = (float(x) + 0.5f) * float(kWidth) / float(kShownWidth) - 0.5f;
            const float fy = (float(y) + 0.5f) * float(kHeight) / float(kShownHeight) - 0.5f;
            const int x0 = std::clamp(int(std::floor(fx)), 0, kWidth - 2);
            const int y0 = std::clamp(int(std::floor(fy)), 0, kHeight - 2);
            const float ax = std::clamp(fx - float(x0), 0.0f, 1.0f),
                        ay = std::clamp(fy - float(y0), 0.0f, 1.0f);
            Rgba v{};
            for (int c = 0; c < 4; ++c) {
                const float top = full.At(x0, y0)[c] * (1 - ax) + full.At(x0 + 1, y0)[c] * ax;
                const float bottom = full.At(x0, y0 + 1)[c] * (1 - ax) + full.At(x0 + 1, y0 + 1)[c] * ax;
                v[c] = std::round((top * (1 - ay) + bottom * ay) * 255.0f) / 255.0f;
            }
            scaled.Set(x, y, v);
        }
    return scaled;
}

// The same picture as planar G, B, R, A bytes (ffmpeg's gbrap).
std::vector<unsigned char> PlanarFrame(const Pixels& p) {
    std::vector<unsigned char> planes(std::size_t(kWidth) * kHeight * 4);
    const std::size_t plane = std::size_t(kWidth) * kHeight;
    const int order[4] = {1, 2, 0, 3};
    for (std::size_t i = 0; i < plane; ++i)
        for (int c = 0; c < 4; ++c)
            planes[std::size_t(c) * plane + i] =
                static_cast<unsigned char>(std::lround(p.rgba[i * 4 + std::size_t(order[c])] * 255.0f));
    return planes;
}

tagOxelTexture WorkingTexture(int width = kWidth, int height = kHeight, GLenum format = GL_RGBA16F) {
    tagOxelTexture t{};
    glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    t.width = t.allocatedWidth = width;
    t.height = t.allocatedHeight = height;
    t.internalFormat = format;
    t.type = GL_FLOAT;
    fw::SetTextureRange(t);
    return t;
}

// The textures of one size of the blur's source and output (the frame is 1920 x 1080 whatever the
// size): those of the render through the host, and the bare path's own.
struct Size {
    int width, height;
    Pixels picture;
    Texture source;
    Target target;
    tagOxelTexture a, b;
    fw::RunningSumTargets parts;
    tagOxelTexture rows8[fw::kRunningSumLines] = {};
    tagOxelTexture gatheredHalf = {};

    // The picture at the shown size is the full-size one scaled down, as a clip decoded to that size.
    Size(int w, int h)
        : width(w), height(h), picture(w == kWidth ? Pattern(w, h) : ScaledToShown(Pattern(kWidth, kHeight))),
          source(picture, GL_RGBA8, 0), target(w, h, GL_RGBA8), a(WorkingTexture(w, h)),
          b(WorkingTexture(w, h)) {
        int rowsW = 0, rowsH = 0, columnsW = 0, columnsH = 0;
        fw::RunningSumTargetSizes(w, h, rowsW, rowsH, columnsW, columnsH);
        for (int k = 0; k < fw::kRunningSumLines; ++k) {
            parts.alongRows[k] = WorkingTexture(rowsW, rowsH);
            parts.alongColumns[k] = WorkingTexture(columnsW, columnsH);
            // In the target's format, as the module asks for them.
            rows8[k] = WorkingTexture(rowsW, rowsH, GL_RGBA8);
            parts.lastColumns[k] = WorkingTexture(columnsW, columnsH, GL_RGBA8);
        }
        parts.gathered = WorkingTexture(fw::kRunningSumLines * rowsW, rowsH, GL_RGBA8);
        gatheredHalf = WorkingTexture(fw::kRunningSumLines * rowsW, rowsH);
        parts.rowBlocks = WorkingTexture(rowsW, rowsH);
        parts.columnBlocks = WorkingTexture(columnsW, columnsH);
    }
    ~Size() {
        glDeleteTextures(1, &a.name);
        glDeleteTextures(1, &b.name);
        for (int k = 0; k < fw::kRunningSumLines; ++k) {
            glDeleteTextures(1, &parts.alongRows[k].name);
            glDeleteTextures(1, &parts.alongColumns[k].name);
            glDeleteTextures(1, &rows8[k].name);
            glDeleteTextures(1, &parts.lastColumns[k].name);
        }
        glDeleteTextures(1, &parts.gathered.name);
        glDeleteTextures(1, &gatheredHalf.name);
        glDeleteTextures(1, &parts.rowBlocks.name);
        glDeleteTextures(1, &parts.columnBlocks.name);
    }
};

struct Fixture {
    RealHost host;
    std::shared_ptr<oxel::project::AbstractPlugin2D> blur = host.Effect(L"Blur");
    std::shared_ptr<oxel::project::EffectInstance> instances[std::size(kRadii)];
    Size full{kWidth, kHeight};
    Size shown{kShownWidth, kShownHeight};
    // The frame's coordinates whatever the size drawn, as the engine hands them to an effect.
    std::array<float, 16> clip = OrthoClip(float(kWidth), float(kHeight)), eye = IdentityMatrix();
    fw::EffectData programs;

    Fixture() {
        for (std::size_t i = 0; i < std::size(kRadii); ++i) {
            instances[i] = host.NewEffectInstance(blur);
            instances[i]->Properties().SetStaticValue("radius", kRadii[i]);
        }
        fw::EnsurePingPongCopyProgram(programs, false);
        fw::BuildBlurPrograms(programs, false, "box-blur:Slow", "box-blur:Fast");
        fw::BuildRunningSumPrograms(programs, false, "box-blur:RunningBoxes", "box-blur:RunningGather");
    }

    void ThroughTheHost(int which, Size& at) {
        auto layer = IdentityMatrix(), cameraClip = IdentityMatrix(), cameraEye = IdentityMatrix();
        at.target.Bind();
        oxel::glaro::PluginRenderServices engine(host.Renderer());
        blur->Render(instances[which].get(), &engine, at.target.FrameBuffer(), at.source.Record(),
                     at.target.Record(), kWidth, kHeight, 1.0f, 1.0f, false, layer.data(), clip.data(),
                     eye.data(), cameraClip.data(), cameraEye.data(), 0, 0, 0, 0, 1);
        glFinish();
    }

    // runningSums false: the passes the module ran before it had the running sums (direct boxes
    // with paired taps, summed areas past the switch), for the figures before and the picture; at
    // the shown size, those it ran before the running sums took a radius that is not whole.
    void Bare(int radius, Size& at, bool runningSums = true) {
        at.target.Bind();
        tagOxelTexture input = at.source.Record();
        tagOxelTexture output = at.target.Record();
        fw::Quad quad;
        fw::MakeFullFrameQuad(quad, input, float(kWidth), float(kHeight));
        fw::PingPongState state;
        fw::BeginPingPong(state, &input, &at.a, &at.b);
        fw::BoxBlur settings;
        settings.radius = float(radius);
        settings.frameWidth = float(kWidth);
        settings.frameHeight = float(kHeight);
        settings.workWidth = float(at.width);
        settings.workHeight = float(at.height);
        settings.slowProgram = "box-blur:Slow";
        settings.fastProgram = "box-blur:Fast";
        // Gathered straight into the target where the copy would read texel for texel, as the module does.
        fw::RunningSumOutput direct{&output, clip.data(), eye.data()};
        fw::RunningSumTargets used = at.parts;
        if (fw::RunningSumPasses(settings) == 2)
            std::copy(std::begin(at.rows8), std::end(at.rows8), std::begin(used.alongRows));
        else
            used.gathered = at.gatheredHalf;
        if (runningSums && fw::RunsRunningSums(state, quad, settings))
            fw::BlurRunningSums(state, programs, quad, settings, used, "box-blur:RunningBoxes",
                                "box-blur:RunningGather", &direct);
        else
            fw::BlurByBoxes(state, programs, quad, settings);
        if (!direct.written)
            fw::FinishPingPongInto(output, programs, state, clip.data(), eye.data(), quad);
        fw::DisableTextureUnit0();
        programs.UnbindProgram();
        glFinish();
    }
};

std::unique_ptr<Fixture>& FixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

int InstanceOf(int radius) {
    for (std::size_t i = 0; i < std::size(kRadii); ++i)
        if (kRadii[i] == radius)
            return int(i);
    return 0;
}

// Arguments: the radius, and 1 for the shown size.
Size& SizeOf(const benchmark::State& state) {
    return state.range(1) != 0 ? FixtureSlot()->shown : FixtureSlot()->full;
}

void ThroughTheHost(benchmark::State& state) {
    const int which = InstanceOf(int(state.range(0)));
    Size& at = SizeOf(state);
    for (auto _ : state)
        FixtureSlot()->ThroughTheHost(which, at);
}

void Bare(benchmark::State& state) {
    const int radius = int(state.range(0));
    Size& at = SizeOf(state);
    for (auto _ : state)
        FixtureSlot()->Bare(radius, at);
}

void PassesBefore(benchmark::State& state) {
    const int radius = int(state.range(0));
    Size& at = SizeOf(state);
    for (auto _ : state)
        FixtureSlot()->Bare(radius, at, false);
}

void RadiiAndSizes(benchmark::internal::Benchmark* b) {
    for (const int radius : kRadii)
        b->Args({radius, 0});
    for (const int radius : kShownRadii)
        b->Args({radius, 1});
}

BENCHMARK(ThroughTheHost)
    ->Apply(RadiiAndSizes)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(Bare)->Apply(RadiiAndSizes)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PassesBefore)
    ->Apply(RadiiAndSizes)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

// ffmpeg's boxblur of radius r, 2 iterations, on every plane of `frames` copies of the picture.
benchsupport::JobCost FfmpegBoxBlur(const std::string& input, int radius, int frames) {
    const std::string r = std::to_string(radius);
    return benchsupport::RunPeer({"/usr/bin/ffmpeg", "-nostdin", "-hide_banner", "-f", "rawvideo", "-pix_fmt",
                                  "gbrap", "-s", std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i",
                                  input, "-frames:v", std::to_string(frames), "-vf",
                                  "boxblur=luma_radius=" + r + ":luma_power=2:chroma_radius=" + r +
                                      ":chroma_power=2:alpha_radius=" + r + ":alpha_power=2",
                                  "-f", "null", "-"});
}

// The largest difference of two pictures of one size in code values of the 8-bit target, and how
// many channel values differ by more than one.
struct Difference {
    float largest = 0.0f;
    long over = 0;
};

template <typename Picture> Difference Compare(const ImageRGBAF& a, const Picture& b, int width, int height) {
    Difference d;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
                const float v = std::fabs(a.At(x, y)[c] - b.At(x, y)[c]) * 255.0f;
                d.largest = std::max(d.largest, v);
                d.over += v > 1.5f ? 1 : 0;
            }
    return d;
}

void Peers(benchmark::State& state) {
    Fixture& f = *FixtureSlot();
    QTemporaryDir folder;
    const std::string input = folder.path().toStdString() + "/frames.gbrap";
    const bool ffmpeg = benchsupport::IsExecutable("/usr/bin/ffmpeg");
    if (ffmpeg) {
        const std::vector<unsigned char> frame = PlanarFrame(f.full.picture);
        std::FILE* out = std::fopen(input.c_str(), "wb");
        for (int i = 0; out && i <= kPeerFrames; ++i)
            std::fwrite(frame.data(), 1, frame.size(), out);
        if (out)
            std::fclose(out);
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < std::size(kRadii); ++i) {
            const int radius = kRadii[i];
            char title[96];
            std::snprintf(title, sizeof title, "Blur r=%d, its passes run bare, 1920x1080", radius);
            benchsupport::PrintTimedPasses(title, 1, [&] { f.Bare(radius, f.full); });
            std::snprintf(title, sizeof title, "Blur r=%d, the passes before, 1920x1080", radius);
            benchsupport::PrintTimedPasses(title, 1, [&] { f.Bare(radius, f.full, false); });
            // The picture against the passes before, in code values of the 8-bit target.
            f.ThroughTheHost(int(i), f.full);
            const ImageRGBAF ours = f.full.target.Read();
            f.Bare(radius, f.full, false);
            const Difference before = Compare(ours, f.full.target.Read(), kWidth, kHeight);
            std::printf("blur r=%d picture against the passes before: largest difference %.0f code values, "
                        "%ld channel values over one\n",
                        radius, before.largest, before.over);
            if (std::find(std::begin(kShownRadii), std::end(kShownRadii), radius) != std::end(kShownRadii)) {
                std::snprintf(title, sizeof title,
                              "Blur r=%d, its passes run bare, %dx%d of a 1920x1080 frame", radius,
                              kShownWidth, kShownHeight);
                benchsupport::PrintTimedPasses(title, 1, [&] { f.Bare(radius, f.shown); });
                std::snprintf(title, sizeof title, "Blur r=%d, the passes before, %dx%d of a 1920x1080 frame",
                              radius, kShownWidth, kShownHeight);
                benchsupport::PrintTimedPasses(title, 1, [&] { f.Bare(radius, f.shown, false); });
                // At the shown size, ours and the passes before against the full-size picture scaled.
                const Pixels expected = ScaledToShown(ours);
                f.ThroughTheHost(int(i), f.shown);
                const Difference now = Compare(f.shown.target.Read(), expected, kShownWidth, kShownHeight);
                f.Bare(radius, f.shown, false);
                const Difference then = Compare(f.shown.target.Read(), expected, kShownWidth, kShownHeight);
                std::printf(
                    "blur r=%d at %dx%d against the full-size picture scaled: ours largest difference %.0f "
                    "code values, %ld channel values over one; the passes before %.0f, %ld\n",
                    radius, kShownWidth, kShownHeight, now.largest, now.over, then.largest, then.over);
            }
            constexpr int kOurs = 3;
            const double cpu = benchsupport::ProcessCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            for (int n = 0; n < kOurs; ++n)
                f.ThroughTheHost(int(i), f.full);
            const double oursWall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kOurs;
            const double oursCpu = (benchsupport::ProcessCpuSeconds() - cpu) / kOurs;
            double peerWall = -1, peerCpu = -1;
            if (ffmpeg) {
                const benchsupport::JobCost one = FfmpegBoxBlur(input, radius, 1);
                const benchsupport::JobCost many = FfmpegBoxBlur(input, radius, kPeerFrames + 1);
                if (one.wall >= 0 && many.wall >= 0) {
                    peerWall = std::max(0.0, many.wall - one.wall) / kPeerFrames;
                    peerCpu = std::max(0.0, many.cpu - one.cpu) / kPeerFrames;
                }
            }
            std::printf("blur r=%d per frame: ours %.1f ms wall, %.1f ms CPU; ffmpeg boxblur %.1f ms wall, "
                        "%.1f ms CPU; ratio (CPU) %.2f\n",
                        radius, oursWall * 1e3, oursCpu * 1e3, peerWall * 1e3, peerCpu * 1e3,
                        peerCpu > 0 ? oursCpu / peerCpu : -1.0);
            std::fflush(stdout);
        }
    }
}
BENCHMARK(Peers)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithGlFixture(argc, argv, "bench_blur", FixtureSlot());
}
