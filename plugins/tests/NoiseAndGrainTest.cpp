// Noise and Grain through the real host, checked by invariants only (the hash's values differ
// between GPUs): amount 0 leaves the image, a frame renders alike every time and repeats after
// 500 ms, the seed changes the pattern, monochrome offsets all channels alike, transparent pixels
// stay transparent, the offsets are centred within their range, and larger grain is smoother.
// Then through the render engine as an export reads a sequence clip: whichever way a frame is made
// and whenever it is asked for, its pattern is that of its time and seed alone.

#include <plugintest/RealHost.h>

#include "EngineTestSupport.h"
#include "ToolMedia.h"

#include <core/Renderer.h>

#include <glaro/Glaro.h>
#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/EditorSequence.h>
#include <project/EffectInstance.h>
#include <project/ImageAsset.h>
#include <project/MediaManager.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/VisualObject.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace oxel::plugintest;

namespace {

constexpr int kSize = 64;

class NoiseAndGrain : public ::glaro::testing::GlTest {
protected:
    RealHost host;
    Target target{kSize, kSize};

    // Mid-grey, with a transparent column at x = 0.
    static Pixels Grey() {
        Pixels p(kSize, kSize, {0.5f, 0.5f, 0.5f, 1});
        for (int y = 0; y < kSize; ++y)
            p.Set(0, y, {0, 0, 0, 0});
        return p;
    }
    Texture source{Grey()};

    ImageRGBAF Render(const std::wstring& module,
                      std::vector<std::pair<const char*, oxel::project::PropertyValue>> values,
                      int time = 0) {
        const auto plugin = host.Effect(module);
        EXPECT_TRUE(plugin);
        if (!plugin)
            return ImageRGBAF(kSize, kSize);
        const auto instance = host.NewEffectInstance(plugin);
        for (const auto& [key, value] : values)
            instance->Properties().SetStaticValue(key, value);
        return host.RenderEffect(*plugin, instance.get(), source.Record(), target,
                                 {.width = kSize, .height = kSize, .time = time});
    }
};

bool Same(const ImageRGBAF& a, const ImageRGBAF& b) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int c = 0; c < 4; ++c)
                if (a.At(x, y)[c] != b.At(x, y)[c])
                    return false;
    return true;
}

// Mean and extremes of one channel over the opaque columns.
struct Stats {
    double mean = 0;
    float low = 1, high = 0;
};
Stats ChannelStats(const ImageRGBAF& image, int c) {
    Stats s;
    int n = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 1; x < kSize; ++x) {
            const float v = image.At(x, y)[c];
            s.mean += v;
            s.low = std::min(s.low, v);
            s.high = std::max(s.high, v);
            ++n;
        }
    s.mean /= n;
    return s;
}

// Correlation of horizontally neighbouring pixels (lag 1) of the red channel.
double NeighbourCorrelation(const ImageRGBAF& image) {
    const Stats s = ChannelStats(image, 0);
    double num = 0, den = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 1; x < kSize - 1; ++x) {
            const double a = image.At(x, y)[0] - s.mean, b = image.At(x + 1, y)[0] - s.mean;
            num += a * b;
            den += a * a;
        }
    return num / den;
}

void ExpectTransparentColumn(const ImageRGBAF& image) {
    for (int y = 0; y < kSize; ++y)
        EXPECT_PIXEL_NEAR(image, 0, y, (Rgba{0, 0, 0, 0}), 0.0f);
}

TEST_F(NoiseAndGrain, AmountZeroLeavesTheImage) {
    for (const wchar_t* module : {L"Noise", L"Grain"}) {
        SCOPED_TRACE(std::string(module, module + std::wcslen(module)));
        std::vector<std::pair<const char*, oxel::project::PropertyValue>> values = {{"amount", 0.0f}};
        if (std::wstring(module) == L"Grain")
            values.push_back({"size", 2.0f});
        EXPECT_TRUE(ImageNear(Render(module, values), ReadUsedArea(source.Record()), kFloatTolerance,
                              "noise-amount-0"));
    }
}

TEST_F(NoiseAndGrain, NoiseIsRepeatableCentredAndSeeded) {
    const ImageRGBAF first = Render(L"Noise", {}, 120);
    EXPECT_TRUE(Same(first, Render(L"Noise", {}, 120)));
    EXPECT_TRUE(Same(first, Render(L"Noise", {}, 620))) << "the pattern repeats after 500 ms";
    EXPECT_FALSE(Same(first, Render(L"Noise", {{"seed", 1}}, 120)));
    ExpectTransparentColumn(first);
    for (int c = 0; c < 3; ++c) {
        const Stats s = ChannelStats(first, c);
        EXPECT_NEAR(s.mean, 0.5, 0.02) << c;
        EXPECT_GE(s.low, 0.25f - 1e-4f);
        EXPECT_LE(s.high, 0.75f + 1e-4f);
        EXPECT_LT(s.low, 0.3f);
        EXPECT_GT(s.high, 0.7f);
    }
    // Colour noise offsets the channels independently; monochrome alike.
    int differing = 0;
    for (int x = 1; x < kSize; ++x)
        differing += first.At(x, 5)[0] != first.At(x, 5)[1] ? 1 : 0;
    EXPECT_GT(differing, kSize / 2);
    const ImageRGBAF mono = Render(L"Noise", {{"isMonochrome", true}});
    for (int y = 0; y < kSize; ++y)
        for (int x = 1; x < kSize; ++x) {
            ASSERT_EQ(mono.At(x, y)[0], mono.At(x, y)[1]);
            ASSERT_EQ(mono.At(x, y)[0], mono.At(x, y)[2]);
        }
}

TEST_F(NoiseAndGrain, GrainIsRepeatableSeededAndLargerWithSize) {
    const ImageRGBAF first = Render(L"Grain", {{"amount", 100.0f}, {"size", 2.0f}}, 40);
    EXPECT_TRUE(Same(first, Render(L"Grain", {{"amount", 100.0f}, {"size", 2.0f}}, 40)));
    EXPECT_TRUE(Same(first, Render(L"Grain", {{"amount", 100.0f}, {"size", 2.0f}}, 540)));
    EXPECT_FALSE(Same(first, Render(L"Grain", {{"amount", 100.0f}, {"size", 2.0f}, {"seed", 1}}, 40)));
    ExpectTransparentColumn(first);
    const Stats s = ChannelStats(first, 0);
    EXPECT_NEAR(s.mean, 0.5, 0.03);
    EXPECT_GT(s.high - s.low, 0.1f) << "the grain shows";

    const double fine = NeighbourCorrelation(Render(L"Grain", {{"amount", 100.0f}, {"size", 0.5f}}));
    const double coarse = NeighbourCorrelation(first);
    EXPECT_GT(coarse, fine + 0.2) << "fine " << fine << ", coarse " << coarse;
}

// A clip of a sequence carrying the effects, exported frame by frame: read back as the encoder's
// planes (its last run of stages made by the planes pass from the clip's picture, or the frame drawn
// and converted), read back packed, and with every effect drawn by its module's own pass. Each
// frame's picture is its own whatever the way, the engine, the order the frames are asked in and
// however often: a pattern that followed the frames asked before would show.
class SeededEffectsInTheEngine : public ::glaro::testing::GlTest {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 36;
    static constexpr int kFrames = 26;
    RealHost host;
    QTemporaryDir folder;

    // Every pixel another colour, kept as it is by the effects' 8-bit targets.
    QString WriteStill() {
        QImage image(kWidth, kHeight, QImage::Format_RGBA8888);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                image.setPixel(x, y,
                               qRgba(40 + (x * 37 + y * 11) % 176, 40 + (x * 5 + y * 29) % 176,
                                     40 + (x * 3) % 176, 255));
        const QString path = folder.filePath("still.png");
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // A moving picture in 4:2:0, written losslessly by Debian's ffmpeg.
    QString WriteMovie() {
        const std::string path = folder.filePath("clip.mp4").toStdString();
        std::string errors;
        EXPECT_TRUE(mediatest::RunFfmpegTool(
            {"-f", "lavfi", "-i",
             "testsrc2=s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":r=25:d=2", "-c:v",
             "libx264", "-qp", "0", "-pix_fmt", "yuv420p", path},
            &errors))
            << "Debian's ffmpeg (scripts/packages.txt) must write the clip: " << errors;
        return QString::fromStdString(path);
    }

    struct Effect {
        const wchar_t* module;
        std::vector<std::pair<const char*, oxel::project::PropertyValue>> values;
    };

    oxel::project::EditorSequencePtr Sequence(const QString& path, bool movie,
                                              const std::vector<Effect>& effects) {
        auto sequence =
            oxel::project::EditorSequence::Create(oxel::project::AudioVideoSettings::Preset_None, kFrames);
        sequence->Settings().SetWidth(kWidth);
        sequence->Settings().SetHeight(kHeight);
        sequence->Settings().SetFrameRate(25.0);
        const oxel::project::ProjectPtr& project = host.CurrentProject();
        project->SetSequence(sequence);
        oxel::project::AssetPtr asset;
        if (movie)
            asset = project->Media().CreateMediaAsset(path.toStdWString());
        else
            asset = oxel::project::ImageAsset::Create(path.toStdWString());
        project->Assets().AddAsset(asset);
        const oxel::project::VideoTrackPtr& track = sequence->VideoTracks()[0];
        const auto clip = oxel::project::VisualObject::Create(asset, sequence);
        track->Objects().Insert(clip, 0);
        clip->SetEndFrame(kFrames);
        clip->SetParentTrackID(track->ID());
        if (movie)
            asset->AddInstance(oxel::project::AssetInstanceWeakPtr(clip));
        for (const Effect& e : effects) {
            auto instance = oxel::project::EffectInstance::Create(host.Plugin(e.module));
            instance->SetParent(clip->ID(), sequence->ID());
            for (const auto& [key, value] : e.values)
                instance->Properties().SetStaticValue(key, value);
            clip->AddEffect(instance);
        }
        return sequence;
    }
};

TEST_F(SeededEffectsInTheEngine, AFramesPatternIsThatOfItsTimeWhateverWayAndOrderItIsAskedIn) {
    ASSERT_TRUE(folder.isValid());
    const Effect grain{L"Grain", {{"amount", 80.0f}, {"size", 2.0f}, {"seed", 7}}};
    const Effect noise{L"Noise", {{"amount", 40.0f}, {"seed", 3}}};
    const Effect monoNoise{L"Noise", {{"amount", 40.0f}, {"isMonochrome", true}}};
    const Effect brightness{L"Brightness & Contrast", {{"brightness", 20.0f}}};
    const QString still = WriteStill();
    const QString movie = WriteMovie();
    // The catalogue's other modules whose picture follows a seed or the time.
    const Effect flicker{L"Flicker", {{"seed", 5}, {"frequency", 9.0f}}};
    const Effect clouds{L"Clouds", {{"seed", 12.5f}, {"iterations", 2}}};
    const Effect ripple{L"Pond Ripple", {{"seed", 9}, {"dripCount", 8.0f}, {"longevity", 1.0f}}};
    const Effect jitter{L"Jitter", {{"seed", 4}, {"jitterAmount", 6}}};
    const Effect echo{L"Echo", {{"echoTime", -0.08f}, {"numberOfEchoes", 2}}};
    const struct {
        const char* name;
        std::vector<Effect> effects;
        bool movie;
        // Frames the planes pass makes from the clip's picture through its last run.
        bool runLeftForPlanes;
        // The picture changes from each frame to the next, and over a still comes back after 500 ms.
        bool moving = true;
        bool repeatsAfter500 = false;
    } cases[] = {
        {"Grain", {grain}, false, false, true, true},
        {"Noise, in the planes pass", {noise}, false, true, true, true},
        {"Grain then a run with Noise", {grain, brightness, monoNoise}, false, true, true, true},
        {"Noise then Grain", {noise, grain}, false, false, true, true},
        {"Noise over a movie decoded as planes", {noise}, true, true},
        {"Grain over a movie decoded as planes", {grain}, true, false},
        {"Flicker, in the planes pass", {flicker}, false, true, false},
        {"Clouds", {clouds}, false, false},
        {"Pond Ripple", {ripple}, false, false, false},
        {"Jitter over a movie", {jitter}, true, false, false},
        {"Echo over a movie", {echo}, true, false, false},
    };
    const oxel::glaro::YuvPlanes format{oxel::glaro::YuvPlanes::BT709, false};
    const std::uint32_t planesSize = oxel::glaro::Glaro::PlanesBufferSize(kWidth, kHeight);
    // In order; and one from the middle first, then backwards, each frame twice, then the last ones
    // again after the first.
    std::vector<int> inOrder, shuffled = {kFrames / 2};
    for (int f = 0; f < kFrames; ++f) {
        inOrder.push_back(f);
        shuffled.push_back(kFrames - 1 - f);
        shuffled.push_back(kFrames - 1 - f);
    }
    for (int f = kFrames - 4; f < kFrames; ++f)
        shuffled.push_back(f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sequence = Sequence(c.movie ? movie : still, c.movie, c.effects);
        enum Way { Planes, PlanesOfTheDrawnFrame, ModulesOwnPasses, Packed };
        const auto render = [&](Way way, const std::vector<int>& frames) {
            const oxel::glaro::GlaroPtr engine = enginetest::NewEngine(host.CurrentProject());
            oxel::glaro::lib::Renderer& renderer = oxel::glaro::GlaroTestAccess::TheRenderer(*engine);
            renderer.renderSettings->exportPlaneVideoFrames = c.movie;
            renderer.renderSettings->runsMixedIntoPlanes = way == Planes;
            renderer.renderSettings->fusePixelStages = way != ModulesOwnPasses;
            engine->BeginExport();
            oxel::glaro::FrameReadBack ring(1);
            std::map<int, std::vector<std::uint8_t>> pictures;
            const std::uint64_t before = renderer.effectCensus.runsLeftForPlanes;
            for (const int f : frames) {
                std::vector<std::uint8_t> out;
                if (way == Packed) {
                    out.assign(std::size_t(kWidth) * kHeight * 3, 0xEE);
                    engine->RenderFrame(sequence, f, oxel::project::BPC_8BitInteger, kstw::media::BGR,
                                        oxel::glaro::ScaleFit, oxel::glaro::AspectSquare, kWidth, kHeight,
                                        std::uint32_t(out.size()), out.data());
                } else {
                    out.assign(planesSize, 0xEE);
                    engine->StartRenderFrame(sequence, f, oxel::glaro::ScaleFit, oxel::glaro::AspectSquare,
                                             kWidth, kHeight, format, ring);
                    engine->FinishRenderFrame(ring, planesSize, out.data());
                }
                const auto [at, first] = pictures.emplace(f, out);
                EXPECT_TRUE(first || at->second == out) << "frame " << f << " asked again";
            }
            EXPECT_EQ(renderer.effectCensus.runsLeftForPlanes - before,
                      way == Planes && c.runLeftForPlanes ? frames.size() : 0u);
            engine->ReleaseReadBack(ring);
            engine->EndExport();
            return pictures;
        };
        const auto expectSame = [&](const std::map<int, std::vector<std::uint8_t>>& a,
                                    const std::map<int, std::vector<std::uint8_t>>& b, const char* what) {
            ASSERT_EQ(a.size(), b.size()) << what;
            for (const auto& [frame, picture] : a)
                EXPECT_TRUE(b.at(frame) == picture) << what << ", frame " << frame;
        };
        const auto reference = render(Planes, inOrder);
        expectSame(reference, render(Planes, shuffled), "planes, asked out of order and twice");
        expectSame(reference, render(PlanesOfTheDrawnFrame, shuffled), "planes of the frame drawn");
        expectSame(reference, render(ModulesOwnPasses, shuffled), "the modules' own passes");
        expectSame(render(Packed, inOrder), render(Packed, shuffled), "packed, asked out of order and twice");
        // The pattern moves with the time and, over a still, repeats after 500 ms (frames 0 and 25).
        int changes = 0;
        for (int f = 1; f < kFrames; ++f)
            changes += reference.at(f) == reference.at(f - 1) ? 0 : 1;
        if (c.moving)
            EXPECT_EQ(changes, kFrames - 1);
        else
            EXPECT_GT(changes, 0);
        if (c.repeatsAfter500) {
            EXPECT_TRUE(reference.at(25) == reference.at(0));
        }
    }
}

} // namespace
