// A 10 s, 25 fps, 1920 x 1080 dissolve of two full-frame picture layers (the upper one's opacity keyed
// from 0 to 100 %) exported to MP4, H.264 High 4.0, in one run:
//   DissolveExport: every frame through Glaro::RenderFrame (export quality, packed BGR, as the export
//     worker asks) and pushed to KtEncoderH264 feeding KtMediaFileWriterMP4, into a temporary file.
//   BareDissolveExport: the same frames drawn with bare GL (the lower picture as one full-frame quad,
//     the upper one blended over it at the frame's opacity), read back in BGR with one glReadPixels,
//     and written by the same encoder and writer with the same settings.
// The encoder's work depends on the pictures, and both paths hand it the same pictures (see the
// "picture check" in the header), so the difference between the two is what the engine's render costs
// beyond the least GL work of the frame; render_s and write_s split each export between the picture
// (render and read-back) and the writer (push, then the encoder and file finished).
// Run under a display, once per rasteriser thread count (printed in the header):
//   DISPLAY=:N LP_NUM_THREADS=4 build/bin/bench_dissolve [--frames=250]
// The default is the first 50 frames of the dissolve; --frames=250 exports all ten seconds.

#include "BareQuad.h"
#include "GlBenchmarkMain.h"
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

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRate = 25;
constexpr int kFullLength = 10 * kRate;
constexpr int kVideoBitRate = 10000000;
constexpr int kVideoMaxBitRate = 12000000;
constexpr std::size_t kFrameBytes = std::size_t(kWidth) * kHeight * 3;
// Both paths blend in 8 bits, rounding at different steps.
constexpr double kRounding = 1.0;

int g_frames = 50;

// The dissolve's keys run over the whole ten seconds, whatever part of it is exported.
float MixAt(int frame) {
    return float(frame) / float(kFullLength - 1);
}

struct NoContext : oxel::glaro::AbstractGlaroContext {
    void MakeCurrent() override {}
};

// The moving ramp of the media tests, at a quarter of its frequency so that the encoder sees
// gradients and detail rather than noise; the two layers take different phases of it.
QImage Picture(int phase) {
    QImage image(kWidth, kHeight, QImage::Format_RGBA8888);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = image.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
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
    return std::make_shared<kcore::gl::KtTexture>(GL_TEXTURE_2D, GL_RGBA, kWidth, kHeight, GL_RGBA,
                                                  GL_UNSIGNED_BYTE, GL_LINEAR, image.constBits());
}

// One MP4 file of the export's video settings, finished by Finish.
class Mp4Output {
public:
    explicit Mp4Output(const std::filesystem::path& path) {
        ok_ = writer_.Initialize(path.wstring(), kstw::media::KtMediaFileWriterMP4::CompatibilityDefault,
                                 0) == 0 &&
              video_.Initialize(kstw::media::KtEncoderH264::High, kstw::media::KtEncoderH264::Level4,
                                kstw::media::KtEncoderH264::VariableBitrate, kVideoBitRate, kVideoMaxBitRate,
                                kWidth, kHeight, kRate, kstw::media::FieldsProgressive,
                                kstw::media::PixelAspectSquare) == 0 &&
              writer_.SetVideoEncoder(&video_) == 0;
    }
    bool Ok() const { return ok_; }
    bool Push(std::uint8_t* pixels) {
        return video_.PushFrame(pixels, kWidth * 3, kWidth, kHeight, kstw::media::BGR) == 0;
    }
    bool Finish() { return video_.Stop() == 0 && writer_.Stop() == 0; }

private:
    kstw::media::KtMediaFileWriterMP4 writer_;
    kstw::media::KtEncoderH264 video_;
    bool ok_ = false;
};

struct Fixture {
    mediatest::ScratchDir folder;
    std::shared_ptr<oxel::project::Project> project = std::make_shared<oxel::project::Project>();
    oxel::project::CompositionAssetPtr composition;
    oxel::glaro::GlaroPtr engine;
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(kFrameBytes);
    kcore::gl::KtTexturePtr lower, upper;
    benchsupport::BareTarget target{kWidth, kHeight};
    bool picturesAgree = false;

    Fixture() {
        const QImage first = Picture(0);
        const QImage second = Picture(7);
        composition = oxel::project::CompositionAsset::Create(
            L"Dissolve", oxel::project::AudioVideoSettings::Preset_None, kFullLength);
        composition->Settings().SetWidth(kWidth);
        composition->Settings().SetHeight(kHeight);
        composition->Settings().SetFrameRate(kRate);
        project->Assets().All().Append(composition);
        // The composition's first layer is drawn on top: the second picture, which fades in.
        oxel::project::AssetLayerPtr top;
        for (const QImage* image : {&first, &second}) {
            const auto path = folder / (image == &first ? "first.png" : "second.png");
            image->save(QString::fromStdString(path.string()), "PNG");
            const auto asset = oxel::project::ImageAsset::Create(path.wstring());
            project->Assets().All().Append(asset);
            const auto layer = oxel::project::AssetLayer::Create(asset);
            layer->SetParentComposition(composition);
            layer->SetStartFrame(0);
            layer->SetEndFrame(kFullLength);
            composition->Layers().Insert(0, layer);
            top = layer;
        }
        auto& opacity = top->Animation().KeyFrames("opacity");
        opacity.Add(oxel::project::KeyFrame(0, 0.0f));
        opacity.Add(oxel::project::KeyFrame((kFullLength - 1) * 1000 / kRate, 100.0f));

        engine = oxel::glaro::Glaro::Create(std::make_shared<NoContext>(), project,
                                            std::make_shared<oxel::project::FontCache>(), L"Software\\Lorvex",
                                            50, false, 100, 70, 128, 500);
        lower = Upload(first);
        upper = Upload(second);
        CheckPictures();
        const char* threads = std::getenv("LP_NUM_THREADS");
        benchmark::AddCustomContext("LP_NUM_THREADS", threads ? threads : "unset (the rasteriser's default)");
        benchmark::AddCustomContext("renderer", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        benchmark::AddCustomContext("frames",
                                    std::to_string(g_frames) + " of " + std::to_string(kFullLength));
    }

    void RenderFrame(int f) {
        engine->RenderFrame(composition, f, oxel::project::BPC_8BitInteger, kstw::media::BGR,
                            oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, kWidth, kHeight,
                            static_cast<std::uint32_t>(frame.size()), frame.data());
    }

    // The bare projection has y down, so the rows come back top first, as the engine gives them.
    void BareFrame(int f) {
        const kcore::gl::KtShaderProgramTable& table = *engine->Shaders();
        benchsupport::DrawBareQuad(table, target.frameBuffer, target.texture->Id(), lower->Id(), kWidth,
                                   kHeight);
        glEnable(GL_BLEND);
        glBlendColor(0, 0, 0, MixAt(f));
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
        benchsupport::DrawBareQuad(table, target.frameBuffer, target.texture->Id(), upper->Id(), kWidth,
                                   kHeight);
        glDisable(GL_BLEND);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.frameBuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                  target.texture->Id(), 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_BGR, GL_UNSIGNED_BYTE, frame.data());
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }

    // Both paths must make the same picture for their difference to be the render's cost: a quarter
    // of the way into the dissolve (where the two layers' order shows) the mean difference per
    // channel value.
    void CheckPictures() {
        const int f = kFullLength / 4;
        engine->BeginExport();
        RenderFrame(f);
        engine->EndExport();
        const std::vector<std::uint8_t> rendered = frame;
        BareFrame(f);
        double sum = 0;
        for (std::size_t i = 0; i < kFrameBytes; ++i)
            sum += std::abs(int(rendered[i]) - int(frame[i]));
        const double mean = sum / double(kFrameBytes);
        picturesAgree = mean <= kRounding;
        char text[112];
        std::snprintf(text, sizeof text, "frame %d: mean difference %.3f per channel value of 255%s", f, mean,
                      picturesAgree ? "" : " (the pictures differ: the benchmarks do not run)");
        benchmark::AddCustomContext("picture check", text);
    }
};

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One export per iteration; `picture` leaves frame f in the fixture's buffer.
template <typename Picture> void Export(benchmark::State& state, Picture picture) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    const auto path = f.folder / "dissolve.mp4";
    double render = 0, write = 0;
    if (!f.picturesAgree) {
        state.SkipWithError("the engine's dissolve is not the bare one's picture");
        return;
    }
    for (auto _ : state) {
        Mp4Output output(path);
        if (!output.Ok()) {
            state.SkipWithError("the MP4 writer cannot be set up");
            return;
        }
        for (int frame = 0; frame < g_frames; ++frame) {
            const auto start = Clock::now();
            try {
                picture(f, frame);
            } catch (const std::exception& e) {
                state.SkipWithError(e.what());
                return;
            }
            const auto drawn = Clock::now();
            if (!output.Push(f.frame.data())) {
                state.SkipWithError("the encoder refused a frame");
                return;
            }
            render += Seconds(drawn - start);
            write += Seconds(Clock::now() - drawn);
        }
        const auto start = Clock::now();
        if (!output.Finish()) {
            state.SkipWithError("the MP4 file was not finished");
            return;
        }
        write += Seconds(Clock::now() - start);
    }
    const double iterations = double(state.iterations());
    state.counters["render_s"] = render / iterations;
    state.counters["write_s"] = write / iterations;
    state.counters["frames_per_s"] = double(g_frames) * iterations / (render + write);
    state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

void DissolveExport(benchmark::State& state) {
    Fixture& f = *benchsupport::FixtureOf<Fixture>();
    f.engine->BeginExport();
    Export(state, [](Fixture& fixture, int frame) { fixture.RenderFrame(frame); });
    f.engine->EndExport();
}

void BareDissolveExport(benchmark::State& state) {
    Export(state, [](Fixture& fixture, int frame) { fixture.BareFrame(frame); });
}

} // namespace

int main(int argc, char** argv) {
    // --frames=N is ours; everything else goes to the benchmark library.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], "--frames=", 9) == 0) {
            g_frames = std::atoi(argv[i] + 9);
            if (g_frames < 1 || g_frames > kFullLength) {
                std::fprintf(stderr, "bench_dissolve: --frames takes 1 to %d\n", kFullLength);
                return 1;
            }
            continue;
        }
        args.push_back(argv[i]);
    }
    for (auto* run : {benchmark::RegisterBenchmark("DissolveExport", DissolveExport),
                      benchmark::RegisterBenchmark("BareDissolveExport", BareDissolveExport)})
        run->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(3);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    return benchsupport::RunWithGlFixture(count, args.data(), "bench_dissolve",
                                          benchsupport::FixtureOf<Fixture>());
}
