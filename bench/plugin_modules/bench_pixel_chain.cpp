// A chain of per-pixel modules on one layer, as the render engine exports it: a 1920 x 1080 picture
// layer (--size=WxH for another) carrying 0, 1, 2 or 4 modules (Brightness & Contrast, then
// Hue/Saturation/Lightness, Gamma and Tint, each at visible values), every frame rendered by the
// engine's export path and read back as packed B,G,R rows, beside two bare GL programs on the same
// 8-bit picture, each one full-frame pass read back the same way:
//   BarePlainPass: a copy of the picture, the least a frame of that layer costs;
//   BareChainPass/N: the same N modules' arithmetic in that one pass (8-bit rounding between the
//     stages, as the engine's 8-bit targets round), the least GL work of the same picture.
// The engine runs each chain twice in one run: fused (EngineChain/N/1, what its effect loop does by
// default: one pass of its own for the run) and separate (EngineChain/N/0, the effects' own passes,
// as with LORVEX_FUSE_STAGES=0). The census printed at the end says what each drew: the engine's own
// count a frame (module passes, fused passes, target clears, layer draws by the lean program of a
// texel-for-texel draw) beside the GL census (passes, clears, full-frame writes and fetches a pixel,
// the modules' own renders measured beside the engine's).
// CPU is the whole process's (the rasteriser's threads included); each frame ends with its
// read-back, so the rasteriser's work counts in all. The closing lines give CPU-ms a frame and each
// over the plain pass, and the picture check of each bare chain against the engine's (mean
// difference per channel value). A second job puts the chain of two on a layer over another in the
// screen blend, which the compositor computes in its program reading a copy of the layer below:
// EngineScreen/1 with the run drawn by that program (the default), EngineScreen/0 with the run's own
// pass first (runsIntoBlend off), beside BareScreenPass, the two stages and the screen over the
// lower picture in one bare pass. The screened layer lies on whole pixels, so it is drawn without a
// multisample buffer; its frame is checked against the multisampled one, byte for byte. Needs the GL
// context of the test harness: run it under a display.

#include <plugintest/EngineComposition.h>
#include <plugintest/RealHost.h>

#include <core/Renderer.h>

#include "EngineCensus.h"
#include "GlBenchmarkMain.h"
#include "GlCallCensus.h"
#include "Machine.h"
#include "PeerRun.h"

#include <glaro/Glaro.h>
#include <glaro/gl/KtShaderProgram.h>
#include <glaro/gl/KtTexture.h>
#include <project/AbstractLayer.h>
#include <project/ImageAsset.h>
#include <project/ProjectSettings.h>
#include <project/PropertyManager.h>

#include "TestImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace oxel::plugintest;

namespace {

int g_width = 1920, g_height = 1080;
constexpr int kChains[] = {0, 1, 2, 4};
constexpr int kFrames = 25;

// The modules of a chain of n, in order, with the values that make each change the picture.
struct Link {
    const wchar_t* module;
    std::vector<std::pair<const char*, float>> values;
};
const Link kLinks[4] = {
    {L"Brightness & Contrast", {{"brightness", 10.0f}, {"contrast", 20.0f}}},
    {L"Hue, Saturation & Lightness", {{"saturation", 20.0f}, {"shift", 15.0f}}},
    {L"Gamma", {{"redGamma", 1.2f}, {"greenGamma", 1.1f}, {"blueGamma", 0.9f}}},
    {L"Tint", {{"amountToTint", 30.0f}}},
};

// The same arithmetic in one program, a program for each length (STAGES; a branch on a uniform would
// cost the rasteriser every stage's work): each stage as its module computes it on a straight colour
// (an opaque picture's), rounded to 8 bits as the module's 8-bit target holds its output.
const char* const kChainFragment = R"(
uniform sampler2D picture;
uniform float contrast;
uniform float value;
uniform vec3 masterShift;
uniform vec3 hueShifts[7];
uniform vec3 gammaExponents;
uniform float amountToTint;

vec3 Round8(vec3 c) {
    return floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5) * (1.0 / 255.0);
}

vec3 Hsl(vec3 rgb) {
    float fmax = max(max(rgb.r, rgb.g), rgb.b);
    float fmin = min(min(rgb.r, rgb.g), rgb.b);
    float delta = fmax - fmin;
    float sum = fmax + fmin;
    bool chromatic = delta > 0.001;
    float sixth = 1.0 / (6.0 * delta);
    float hue = rgb.r == fmax ? (rgb.g - rgb.b) * sixth
              : rgb.g == fmax ? 1.0 / 3.0 + (rgb.b - rgb.r) * sixth
                              : 2.0 / 3.0 + (rgb.r - rgb.g) * sixth;
    vec3 hsl = vec3(chromatic ? fract(hue) : 0.0, chromatic ? delta / (sum < 1.0 ? sum : 2.0 - sum) : 0.0,
                    sum * 0.5);
    float h = fract(hsl.x);
    vec3 shift = masterShift;
    int k = int(step(0.16667, h) + step(0.33333, h) + step(0.5, h) + step(0.66667, h) + step(0.83333, h));
    vec3 p = hueShifts[k];
    vec3 q = hueShifts[k + 1];
    float start = k == 0 ? 0.0 : k == 1 ? 0.16667 : k == 2 ? 0.33333 : k == 3 ? 0.5 : k == 4 ? 0.66667 : 0.83333;
    float t = (h - start) * 6.0;
    p.x = fract(p.x);
    q.x = fract(q.x);
    vec3 d = mix(p, q, t);
    float across = p.x > q.x ? mix(p.x, q.x + 1.0, t) : mix(p.x + 1.0, q.x, t);
    d.x = abs(p.x - q.x) >= 0.5 ? across : d.x;
    shift.x += d.x;
    shift.z += d.z;
    shift.y *= d.y;
    h = clamp(fract(h + shift.x), 0.0, 1.0);
    float s = clamp(hsl.y * shift.y, 0.0, 1.0);
    float l = clamp(hsl.z + shift.z, 0.0, 1.0);
    float top = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    float bottom = 2.0 * l - top;
    vec3 hues = fract(vec3(h + 1.0 / 3.0, h, h - 1.0 / 3.0));
    vec3 shape = clamp(2.0 - abs(6.0 * hues - 2.0), 0.0, 1.0);
    return bottom + (top - bottom) * shape;
}

void main() {
    vec3 c = texelFetch(picture, ivec2(gl_FragCoord.xy), 0).rgb;
    c = Round8(c * contrast + value);
#if STAGES > 1
    c = Round8(Hsl(c));
#endif
#if STAGES > 2
    c = Round8(pow(c, gammaExponents));
#endif
#if STAGES > 3
    float b = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
    c = Round8(mix(c, vec3(b), amountToTint));
#endif
#ifdef SCREEN
    // The upper layer's picture screened over the lower one, both the same opaque picture.
    vec3 base = texelFetch(picture, ivec2(gl_FragCoord.xy), 0).rgb;
    c = 1.0 - (1.0 - base) * (1.0 - c);
#endif
    gl_FragColor = vec4(c, 1.0);
}
)";

const char* const kCopyFragment = R"(
uniform sampler2D picture;
void main() {
    gl_FragColor = texelFetch(picture, ivec2(gl_FragCoord.xy), 0);
}
)";

// A picture with colour everywhere: hue across, lightness and saturation down, rows bottom first.
::glaro::testing::ImageRGBA8 Picture(int width, int height) {
    ::glaro::testing::ImageRGBA8 image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float h = 6.2832f * float(x) / float(width), v = float(y) / float(height);
            std::uint8_t* p = image.At(x, y);
            p[0] = std::uint8_t(std::lround(255.0f * (0.2f + 0.6f * v) * (0.5f + 0.5f * std::cos(h))));
            p[1] = std::uint8_t(std::lround(255.0f * (0.1f + 0.8f * v) * (0.5f + 0.5f * std::cos(h - 2.1f))));
            p[2] = std::uint8_t(std::lround(255.0f * (0.3f + 0.5f * v) * (0.5f + 0.5f * std::cos(h + 2.1f))));
            p[3] = 255;
        }
    return image;
}

// The CPU-ms a frame of each job over its repetitions, for the closing lines.
std::map<std::string, std::vector<double>> g_cpuMs;

struct Program {
    std::unique_ptr<kcore::gl::KtShaderProgram> program;
    explicit Program(const char* fragment, int stages = 0, const char* defines = "") {
        program = std::make_unique<kcore::gl::KtShaderProgram>(
            "#version 130\nin vec2 in_Position;\nvoid main() { gl_Position = vec4(in_Position, 0.0, 1.0); "
            "}\n",
            "#version 130\n#define STAGES " + std::to_string(stages) + "\n" + defines + fragment, false);
        program->BindAttribLocation(0, "in_Position");
        program->Link(false);
    }
    std::int32_t At(const char* name) const { return program->GetUniformLocation(name); }
};

struct Fixture {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_pixel_chain";
    RealHost host;
    std::map<int, std::unique_ptr<EngineComposition>> chains;
    // The chain of two on a layer screened over the plain picture.
    std::unique_ptr<EngineComposition> screen;
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(std::size_t(g_width) * g_height * 3);
    kcore::gl::KtTexturePtr source, target;
    GLuint frameBuffer = 0;
    Program copy{kCopyFragment};
    std::map<int, std::unique_ptr<Program>> bareChains;
    Program bareScreen{kChainFragment, 2, "#define SCREEN 1\n"};
    // The uniforms of the bare chain, as the modules compute them from kLinks' values.
    float contrast = 1.2f, value = (0.05f - 0.5f) * 1.2f + 0.5f;
    float gamma[3] = {1.0f / 1.2f, 1.0f / 1.1f, 1.0f / 0.9f};

    Fixture() {
        std::filesystem::create_directories(folder);
        const auto picture = Picture(g_width, g_height);
        const std::filesystem::path file = folder / "picture.png";
        ::glaro::testing::WritePng(picture, file.string());
        for (const int n : kChains) {
            auto composition = std::make_unique<EngineComposition>(host, g_width, g_height, kFrames);
            const auto layer = composition->AddLayer(oxel::project::ImageAsset::Create(file.wstring()));
            for (int i = 0; i < n; ++i) {
                const auto effect = composition->AddEffect(*layer, host.Effect(kLinks[i].module));
                for (const auto& [key, v] : kLinks[i].values)
                    effect->Properties().SetStaticValue(key, v);
            }
            chains[n] = std::move(composition);
        }
        // The composition's layers top first.
        screen = std::make_unique<EngineComposition>(host, g_width, g_height, kFrames);
        const auto upper = screen->AddLayer(oxel::project::ImageAsset::Create(file.wstring()));
        for (int i = 0; i < 2; ++i) {
            const auto effect = screen->AddEffect(*upper, host.Effect(kLinks[i].module));
            for (const auto& [key, v] : kLinks[i].values)
                effect->Properties().SetStaticValue(key, v);
        }
        upper->SetBlendMode(oxel::project::Blend::Screen);
        screen->AddLayer(oxel::project::ImageAsset::Create(file.wstring()));
        source = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA8, g_width, g_height, GL_RGBA,
                                                        GL_UNSIGNED_BYTE, GL_NEAREST, picture.data.data());
        target = std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA8, g_width, g_height, GL_RGBA,
                                                        GL_UNSIGNED_BYTE, GL_NEAREST, nullptr);
        kcore::gl::Gl().GenFramebuffers(1, &frameBuffer);
        for (const int n : kChains)
            if (n > 0)
                bareChains[n] = std::make_unique<Program>(kChainFragment, n);
        benchmark::AddCustomContext("LP_NUM_THREADS", benchsupport::RasteriserThreadsText());
        benchmark::AddCustomContext("frame", std::to_string(g_width) + "x" + std::to_string(g_height));
        for (const int n : kChains)
            if (n > 0)
                benchmark::AddCustomContext("picture check " + std::to_string(n), PictureCheck(n));
        benchmark::AddCustomContext("picture check screen", PictureCheck(2, true));
        benchmark::AddCustomContext("screen against its multisampled frame", AgainstMultisampled());
    }

    ~Fixture() {
        PrintSummary();
        PrintCensus();
        kcore::gl::Gl().DeleteFramebuffers(1, &frameBuffer);
        chains.clear();
        screen.reset();
        std::filesystem::remove_all(folder);
    }

    // The chain's effects fused into one pass of the engine's (the default) or each drawn by its module.
    void Fuse(int n, bool fused) { chains[n]->Renderer().renderSettings->fusePixelStages = fused; }

    // The screened layer's run drawn by the screen's program (the default) or by its own pass first.
    void IntoBlend(bool into) { screen->Renderer().renderSettings->runsIntoBlend = into; }

    EngineComposition& Job(int n, bool screened) { return screened ? *screen : *chains[n]; }

    void EngineFrame(int n, int f, bool screened = false) {
        EngineComposition& job = Job(n, screened);
        oxel::glaro::Glaro& engine = job.Engine();
        engine.RenderFrame(job.Composition(), f, oxel::project::BPC_8BitInteger, kstw::media::BGR,
                           oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, g_width, g_height,
                           static_cast<std::uint32_t>(frame.size()), frame.data());
    }

    // n below 0: the plain copy; else the chain of n in one pass, screened over the picture when asked.
    void BareFrame(int n, bool screened = false) {
        const kcore::gl::GlApi& gl = kcore::gl::Gl();
        const Program& p = n < 0 ? copy : screened ? bareScreen : *bareChains.at(n);
        gl.UseProgram(p.program->Id());
        gl.Uniform1i(p.At("picture"), 0);
        if (n >= 0) {
            gl.Uniform1f(p.At("contrast"), contrast);
            gl.Uniform1f(p.At("value"), value);
            gl.Uniform3f(p.At("masterShift"), 15.0f / 360.0f, 1.2f, 0.0f);
            float groups[21];
            for (int i = 0; i < 7; ++i) {
                groups[3 * i] = 0.0f;
                groups[3 * i + 1] = 1.0f;
                groups[3 * i + 2] = 0.0f;
            }
            gl.Uniform3fv(p.At("hueShifts"), 7, groups);
            gl.Uniform3f(p.At("gammaExponents"), gamma[0], gamma[1], gamma[2]);
            gl.Uniform1f(p.At("amountToTint"), 0.3f);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, frameBuffer);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target->Id(), 0);
        gl.Viewport(0, 0, g_width, g_height);
        gl.Disable(GL_BLEND);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, source->Id());
        static const float kStrip[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kStrip);
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl.DisableVertexAttribArray(0);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.ReadPixels(0, 0, g_width, g_height, GL_BGR, GL_UNSIGNED_BYTE, frame.data());
        gl.UseProgram(0);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        gl.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    }

    // The bare chain must make the engine's picture for the two to be the same work: the mean
    // difference per channel value (the engine's rows top first, the bare's bottom first).
    std::string PictureCheck(int n, bool screened = false) {
        oxel::glaro::Glaro& engine = Job(n, screened).Engine();
        if (!screened)
            Fuse(n, true);
        engine.BeginExport();
        EngineFrame(n, 0, screened);
        engine.EndExport();
        const std::vector<std::uint8_t> ours = frame;
        BareFrame(n, screened);
        const std::size_t row = std::size_t(g_width) * 3;
        double sum = 0;
        int worst = 0;
        for (int y = 0; y < g_height; ++y)
            for (std::size_t i = 0; i < row; ++i) {
                const int d = std::abs(int(ours[std::size_t(y) * row + i]) -
                                       int(frame[std::size_t(g_height - 1 - y) * row + i]));
                sum += d;
                worst = std::max(worst, d);
            }
        char text[96];
        std::snprintf(text, sizeof text, "mean difference %.3f per channel value, at most %d",
                      sum / double(row * std::size_t(g_height)), worst);
        return text;
    }

    // The screened layer lies on whole pixels and is drawn single-sampled; drawn through the
    // multisample buffer instead, the frame must be the same to the byte.
    std::string AgainstMultisampled() {
        oxel::glaro::Glaro& engine = screen->Engine();
        auto& settings = *screen->Renderer().renderSettings;
        const auto render = [&](bool wholePixels) {
            settings.wholePixelBlendPrograms = wholePixels;
            engine.BeginExport();
            EngineFrame(2, 0, true);
            engine.EndExport();
            return frame;
        };
        const std::vector<std::uint8_t> multisampled = render(false);
        const std::vector<std::uint8_t> single = render(true);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < single.size(); ++i)
            differing += single[i] != multisampled[i];
        char text[96];
        std::snprintf(text, sizeof text, "%zu of %zu bytes differ", differing, single.size());
        return text;
    }

    void PrintSummary() const {
        const auto median = [&](const std::string& name) {
            const auto it = g_cpuMs.find(name);
            return it == g_cpuMs.end() ? 0.0 : benchsupport::Median(it->second);
        };
        const double plain = median("plain");
        std::printf("pixel chain %dx%d LP%s, CPU-ms a frame (read-back included): one plain pass %.2f\n",
                    g_width, g_height, std::to_string(benchsupport::RasteriserThreads()).c_str(), plain);
        for (const int n : kChains) {
            const double ours = median("engine/" + std::to_string(n) + "/fused");
            const double separate = median("engine/" + std::to_string(n) + "/separate");
            const double bare = n > 0 ? median("bare/" + std::to_string(n)) : plain;
            std::printf(
                "  %d module(s): engine fused %.2f (%.2f the plain pass), separate %.2f (%.2f the plain "
                "pass), fused over separate %.2f; bare one pass %.2f (%.2f the plain pass); engine fused "
                "over its bare pass %.2f\n",
                n, ours, plain > 0 ? ours / plain : 0.0, separate, plain > 0 ? separate / plain : 0.0,
                separate > 0 ? ours / separate : 0.0, bare, plain > 0 ? bare / plain : 0.0,
                bare > 0 ? ours / bare : 0.0);
        }
        const double into = median("screen/into blend"), own = median("screen/own pass");
        const double bareScreen = median("bare/screen");
        std::printf("  2 modules screened over another layer: engine, run in the blend %.2f (%.2f the plain "
                    "pass), run's own pass %.2f (%.2f the plain pass), in the blend over its own pass %.2f; "
                    "bare one pass %.2f (%.2f the plain pass); engine in the blend over its bare pass %.2f\n",
                    into, plain > 0 ? into / plain : 0.0, own, plain > 0 ? own / plain : 0.0,
                    own > 0 ? into / own : 0.0, bareScreen, plain > 0 ? bareScreen / plain : 0.0,
                    bareScreen > 0 ? into / bareScreen : 0.0);
        std::fflush(stdout);
    }

    // The layer draws of the job that took the lean program of a texel-for-texel draw, a frame.
    static void PrintLeanDraws(const std::string& title, std::uint64_t draws) {
        std::printf("lean layer draws a frame: %s: %.2f\n", title.c_str(), double(draws) / kFrames);
    }

    // Each job's passes over a few frames, each pass finished and timed.
    void PrintCensus() {
        const std::uint64_t pixels = std::uint64_t(g_width) * std::uint64_t(g_height);
        for (const int n : kChains)
            for (const bool fused : {true, false}) {
                oxel::glaro::Glaro& engine = chains[n]->Engine();
                Fuse(n, fused);
                engine.BeginExport();
                benchsupport::InstallGlCensus();
                benchsupport::StartPassLog(true);
                const oxel::glaro::EffectCounts before = oxel::glaro::Glaro::ProcessEffectCounts();
                const std::uint64_t leanBefore = chains[n]->Renderer().layersDrawnLean;
                for (int f = 0; f < kFrames; ++f)
                    EngineFrame(n, f);
                const oxel::glaro::EffectCounts after = oxel::glaro::Glaro::ProcessEffectCounts();
                const std::uint64_t lean = chains[n]->Renderer().layersDrawnLean - leanBefore;
                const auto records = benchsupport::StopPassLog();
                benchsupport::RemoveGlCensus();
                engine.EndExport();
                const std::string title =
                    "engine, " + std::to_string(n) + " module(s), " + (fused ? "fused" : "separate");
                benchsupport::PrintPassCensus(stdout, title.c_str(), records, kFrames, pixels);
                benchsupport::PrintEngineCensus(stdout, title.c_str(), before, after, kFrames);
                PrintLeanDraws(title, lean);
            }
        for (const bool into : {true, false}) {
            oxel::glaro::Glaro& engine = screen->Engine();
            IntoBlend(into);
            engine.BeginExport();
            benchsupport::InstallGlCensus();
            benchsupport::StartPassLog(true);
            const oxel::glaro::EffectCounts before = oxel::glaro::Glaro::ProcessEffectCounts();
            const std::uint64_t leanBefore = screen->Renderer().layersDrawnLean;
            for (int f = 0; f < kFrames; ++f)
                EngineFrame(2, f, true);
            const oxel::glaro::EffectCounts after = oxel::glaro::Glaro::ProcessEffectCounts();
            const std::uint64_t lean = screen->Renderer().layersDrawnLean - leanBefore;
            const auto records = benchsupport::StopPassLog();
            benchsupport::RemoveGlCensus();
            engine.EndExport();
            const std::string title = std::string("engine, 2 modules screened over another, ") +
                                      (into ? "run in the blend" : "run's own pass");
            benchsupport::PrintPassCensus(stdout, title.c_str(), records, kFrames, pixels);
            benchsupport::PrintEngineCensus(stdout, title.c_str(), before, after, kFrames);
            PrintLeanDraws(title, lean);
        }
        for (const int n : {-1, 1, 2, 4, 5}) {
            benchsupport::InstallGlCensus();
            benchsupport::StartPassLog(true);
            for (int f = 0; f < kFrames; ++f)
                BareFrame(n == 5 ? 2 : n, n == 5);
            const auto records = benchsupport::StopPassLog();
            benchsupport::RemoveGlCensus();
            const std::string title = n < 0    ? std::string("bare plain pass")
                                      : n == 5 ? std::string("bare chain of 2 screened in one pass")
                                               : "bare chain of " + std::to_string(n) + " in one pass";
            benchsupport::PrintPassCensus(stdout, title.c_str(), records, kFrames, pixels);
        }
        std::fflush(stdout);
    }
};

// Frames of the job, each read back; the process's CPU a frame recorded under `name`.
template <typename Work> void Frames(benchmark::State& state, const std::string& name, Work&& work) {
    int f = 0;
    const double cpu = benchsupport::ProcessCpuSeconds();
    std::int64_t frames = 0;
    for (auto _ : state) {
        work(f);
        f = (f + 1) % kFrames;
        ++frames;
    }
    g_cpuMs[name].push_back((benchsupport::ProcessCpuSeconds() - cpu) * 1e3 /
                            double(std::max<std::int64_t>(1, frames)));
}

void EngineChain(benchmark::State& state) {
    Fixture& fixture = *benchsupport::FixtureOf<Fixture>();
    const int n = int(state.range(0));
    const bool fused = state.range(1) != 0;
    oxel::glaro::Glaro& engine = fixture.chains[n]->Engine();
    fixture.Fuse(n, fused);
    engine.BeginExport();
    Frames(state, "engine/" + std::to_string(n) + (fused ? "/fused" : "/separate"),
           [&](int f) { fixture.EngineFrame(n, f); });
    engine.EndExport();
}

void EngineScreen(benchmark::State& state) {
    Fixture& fixture = *benchsupport::FixtureOf<Fixture>();
    const bool into = state.range(0) != 0;
    oxel::glaro::Glaro& engine = fixture.screen->Engine();
    fixture.IntoBlend(into);
    engine.BeginExport();
    Frames(state, into ? "screen/into blend" : "screen/own pass",
           [&](int f) { fixture.EngineFrame(2, f, true); });
    engine.EndExport();
}

void BareScreenPass(benchmark::State& state) {
    Fixture& fixture = *benchsupport::FixtureOf<Fixture>();
    Frames(state, "bare/screen", [&](int) { fixture.BareFrame(2, true); });
}

void BarePlainPass(benchmark::State& state) {
    Fixture& fixture = *benchsupport::FixtureOf<Fixture>();
    Frames(state, "plain", [&](int) { fixture.BareFrame(-1); });
}

void BareChainPass(benchmark::State& state) {
    Fixture& fixture = *benchsupport::FixtureOf<Fixture>();
    const int n = int(state.range(0));
    Frames(state, "bare/" + std::to_string(n), [&](int) { fixture.BareFrame(n); });
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], "--size=", 7) == 0) {
            if (std::sscanf(argv[i] + 7, "%dx%d", &g_width, &g_height) != 2 || g_width < 16 ||
                g_height < 16) {
                std::fprintf(stderr, "bench_pixel_chain: --size takes WxH\n");
                return 1;
            }
            continue;
        }
        args.push_back(argv[i]);
    }
    auto* engine = benchmark::RegisterBenchmark("EngineChain", EngineChain);
    // Fused and separate side by side, so that the machine's load falls alike on both.
    for (const int n : kChains)
        for (const int fused : {1, 0})
            engine->Args({n, fused});
    auto* bare = benchmark::RegisterBenchmark("BareChainPass", BareChainPass);
    for (const int n : kChains)
        if (n > 0)
            bare->Arg(n);
    auto* screened = benchmark::RegisterBenchmark("EngineScreen", EngineScreen);
    screened->Arg(1)->Arg(0);
    auto* bareScreened = benchmark::RegisterBenchmark("BareScreenPass", BareScreenPass);
    auto* plain = benchmark::RegisterBenchmark("BarePlainPass", BarePlainPass);
    for (auto* run : {engine, bare, screened, bareScreened, plain})
        run->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    return benchsupport::RunWithGlFixture(count, args.data(), "bench_pixel_chain",
                                          benchsupport::FixtureOf<Fixture>());
}
