#include <vimra/AudioMixer.h>
#include <vimra/CompositionAudioMixer.h>
#include <vimra/SequenceAudioMixer.h>

#include "RecordingPlugins.h"
#include "VimraTestSupport.h"

#include <project/AssetLayer.h>
#include <project/AudioObject.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/PropertyManager.h>
#include <project/SequenceObjectList.h>
#include <project/SequenceTracks.h>
#include <project/Transition.h>

#include "TestMedia.h"

#include <boost/variant/get.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace oxel::vimra {
namespace {

using namespace project;

// Constant-sample stereo 16-bit WAV assets at 48 kHz (read directly), 10 s long, and time lines.
class TimelineMixerTest : public testing::Test {
protected:
    MediaAssetPtr Constant(int value) {
        auto found = assets.find(value);
        if (found != assets.end())
            return found->second;
        const auto path = dir / ("c" + std::to_string(value) + ".wav");
        vimratest::WriteWav(path, 48000, 2, 16, 480000, vimratest::Constant(value, -value));
        return assets[value] = vimratest::AddMedia(project, path);
    }
    CompositionAssetPtr Composition(int frames, double fps = 30.0,
                                    AudioSamplingRate rate = SampleRate_48000) {
        auto composition = CompositionAsset::Create(L"comp", AudioVideoSettings::Preset_None, frames);
        composition->Settings().SetFrameRate(fps);
        composition->Settings().SetAudioSampleRate(rate);
        project->Assets().AddAsset(composition);
        return composition;
    }
    AssetLayerPtr Layer(const CompositionAssetPtr& composition, const AssetPtr& asset, int start, int end) {
        auto layer = AssetLayer::Create(asset);
        layer->SetStartFrame(start);
        layer->SetEndFrame(end);
        composition->AddLayer(layer);
        return layer;
    }
    AudioObjectPtr Clip(const AudioTrackPtr& track, const AssetPtr& asset, int start, int end) {
        auto clip = AudioObject::Create(asset, sequence);
        clip->SetEndFrame(end);
        track->Objects().Insert(clip, start);
        return clip;
    }
    AudioTrackPtr Track() {
        auto track = AudioTrack::Create(sequence, L"Audio");
        sequence->AddAudioTrack(track);
        return track;
    }
    // The first left sample of a block, and whether every left sample equals it.
    std::vector<int> Lefts(const std::vector<unsigned char>& block, std::initializer_list<int> frames) {
        std::vector<int> out;
        for (int f : frames) {
            std::int16_t v;
            std::memcpy(&v, block.data() + 4 * f, 2);
            out.push_back(v);
        }
        return out;
    }

    mediatest::ScratchDir dir;
    ProjectPtr project = vimratest::MakeProject(SampleRate_48000, 30.0, 300);
    EditorSequencePtr sequence = project->Sequence();
    std::map<int, MediaAssetPtr> assets;
    std::vector<unsigned char> out = std::vector<unsigned char>(6408, 0xAB);
};

TEST_F(TimelineMixerTest, BufferSizesAndTotalsAreExact) {
    struct Case {
        double fps;
        int rate;
        unsigned bytes;
    } const cases[] = {{30, 48000, 6400}, {24, 44100, 7352},     {29.97, 48000, 6408},
                       {25, 44100, 7056}, {23.976, 44100, 7360}, {59.94, 48000, 3204}};
    for (const Case& c : cases) {
        EXPECT_EQ(CompositionAudioMixer::FrameAudioBufferSize(Composition(10, c.fps), c.rate), c.bytes)
            << c.fps;
        sequence->Settings().SetFrameRate(c.fps);
        EXPECT_EQ(SequenceAudioMixer::FrameAudioBufferSize(sequence, c.rate), c.bytes) << c.fps;
    }
    // 10 minutes at 29.97 are 17982 frames: the sound ends with the picture, not 0.6 s later.
    const auto ntsc = Composition(17982, 29.97);
    EXPECT_EQ(CompositionAudioMixer::TotalSampleFrames(ntsc, 0, 0), 28799971);
    EXPECT_EQ(CompositionAudioMixer::FirstSampleFrame(ntsc, 0, 0, 17981), 28798369);
    EXPECT_EQ(CompositionAudioMixer::FirstSampleFrame(ntsc, 1, 44100, 1), 1471);
}

// The request must lie inside the time line; a refused one leaves the output untouched.
TEST_F(TimelineMixerTest, RequestBounds) {
    const auto ten = Composition(10);
    struct Case {
        std::int64_t start;
        int frames;
        int expected;
    } const cases[] = {{14400, 1600, 1600}, {14401, 1600, -1}, {16000, 1, -1}, {0, 0, -1}, {-1, 100, -1}};
    for (const Case& c : cases) {
        std::fill(out.begin(), out.end(), 0xAB);
        EXPECT_EQ(CompositionAudioMixer::GetSamples(project, ten, c.start, c.frames, out.data(), 6400, 0, 0),
                  c.expected)
            << c.start;
        if (c.expected < 0)
            EXPECT_EQ(out[0], 0xAB);
        else
            EXPECT_EQ(out[0], 0) << "zeroed";
    }

    sequence->Settings().SetFrameCount(30);
    EXPECT_EQ(SequenceAudioMixer::TotalSampleFrames(sequence, 1, 44100), 44100);
    EXPECT_EQ(SequenceAudioMixer::TotalSampleFrames(sequence, 0, 44100), 48000);
    EXPECT_EQ(SequenceAudioMixer::GetSamples(project, sequence, 42500, 1600, out.data(), 6400, 1, 44100),
              1600);
    EXPECT_EQ(SequenceAudioMixer::GetSamples(project, sequence, 42501, 1600, out.data(), 6400, 1, 44100), -1);
    EXPECT_EQ(SequenceAudioMixer::GetSamples(project, sequence, 46400, 1600, out.data(), 6400, 0, 0), 1600);
}

// Which layers sound in a block: asset layers that are visible, not muted and under the block's
// first video frame; two layers mix by the saturating formula.
TEST_F(TimelineMixerTest, LayerRules) {
    const auto composition = Composition(60);
    const auto plain = Layer(composition, Constant(1000), 0, 60);
    const auto second = Layer(composition, Constant(2000), 0, 60);
    const auto late = Layer(composition, Constant(50), 10, 20);
    auto camera = CameraLayer::Create(L"camera", 1, 1, 1, 0);
    composition->AddLayer(camera);

    auto mix = [&](std::int64_t start) {
        EXPECT_EQ(
            CompositionAudioMixer::GetSamples(project, composition, start, 1600, out.data(), 6400, 0, 0),
            1600);
        return Lefts(out, {0, 1599});
    };
    // 1000 then 2000: 3000 - (2000000 >> 16).
    EXPECT_EQ(mix(0), (std::vector<int>{2970, 2970}));
    second->SetVisible(false);
    EXPECT_EQ(mix(0), (std::vector<int>{1000, 1000}));
    plain->SetMuted(true);
    EXPECT_EQ(mix(0), (std::vector<int>{0, 0}));
    // The late layer starts at frame 10: silent for a block that begins in frame 9.
    EXPECT_EQ(mix(9 * 1600 + 800), (std::vector<int>{0, 0}));
    EXPECT_EQ(mix(10 * 1600), (std::vector<int>{50, 50}));
    // It ends at 20 (exclusive) yet sounds through a block that begins in frame 19.
    EXPECT_EQ(mix(19 * 1600 + 800), (std::vector<int>{50, 50}));
    EXPECT_EQ(mix(20 * 1600), (std::vector<int>{0, 0}));
}

// At 29.97 a layer from frame 1 is heard from sample S(1) = 1601 exactly, from its asset's start.
TEST_F(TimelineMixerTest, NtscFramesStartOnTheirExactSample) {
    const auto composition = Composition(100, 29.97);
    vimratest::WriteWav(dir / "ramp.wav", 48000, 2, 16, 48000,
                        [](std::int64_t frame, int) { return static_cast<int>(frame % 30000); });
    Layer(composition, vimratest::AddMedia(project, dir / "ramp.wav"), 1, 100);
    EXPECT_EQ(CompositionAudioMixer::GetSamples(project, composition, 0, 1601, out.data(), 6408, 0, 0), 1601);
    EXPECT_EQ(Lefts(out, {0, 1600}), (std::vector<int>{0, 0}));
    EXPECT_EQ(CompositionAudioMixer::GetSamples(project, composition, 1601, 1602, out.data(), 6408, 0, 0),
              1602);
    EXPECT_EQ(Lefts(out, {0, 1, 1601}), (std::vector<int>{0, 1, 1601}));
    // Frame 30 starts at 1001 ms: 48048 samples in, 46447 into the asset (which counts modulo 30000).
    EXPECT_EQ(CompositionAudioMixer::FirstSampleFrame(composition, 0, 0, 30), 48048);
    EXPECT_EQ(CompositionAudioMixer::GetSamples(project, composition, 48048, 1602, out.data(), 6408, 0, 0),
              1602);
    EXPECT_EQ(Lefts(out, {0}), (std::vector<int>{16447}));
}

TEST_F(TimelineMixerTest, NestedCompositionIsMixedAtItsOwnRate) {
    const auto inner = Composition(30);
    Layer(inner, Constant(1000), 0, 30);
    std::vector<unsigned char> buffer(6400, 0xAB);
    EXPECT_EQ(AudioMixer::GetAssetSamples(project, inner, 47000 / 48000.0, 1600, 48000, buffer.data(), 6400),
              1000);
    EXPECT_EQ(Lefts(buffer, {0, 999, 1000, 1599}), (std::vector<int>{1000, 1000, 0, 0}));
    EXPECT_EQ(AudioMixer::GetAssetSamples(project, inner, 1.0, 1600, 48000, buffer.data(), 6400), 0);
    // Asked for at another rate, the position is the same instant.
    EXPECT_EQ(AudioMixer::GetAssetSamples(project, inner, 0.5, 100, 44100, buffer.data(), 6400), 100);

    // As a layer of another composition.
    const auto outer = Composition(30);
    Layer(outer, inner, 0, 30);
    EXPECT_EQ(CompositionAudioMixer::GetSamples(project, outer, 1600, 1600, out.data(), 6400, 0, 0), 1600);
    EXPECT_EQ(Lefts(out, {0, 1599}), (std::vector<int>{1000, 1000}));
}

// A level that is not a float throws out of the call; the output stays zeroed and the scratch
// block is released (checked by the sanitizer build).
TEST_F(TimelineMixerTest, ALevelOfTheWrongKindThrows) {
    const auto composition = Composition(30);
    const auto layer = Layer(composition, Constant(1000), 0, 30);
    layer->Animation().SetStaticValue("audioLevel", 7);
    EXPECT_THROW(CompositionAudioMixer::GetSamples(project, composition, 0, 1600, out.data(), 6400, 0, 0),
                 boost::bad_get);
    EXPECT_EQ(Lefts(out, {0, 1599}), (std::vector<int>{0, 0}));
}

TEST_F(TimelineMixerTest, LayerEffectsAndLevels) {
    const auto composition = Composition(90);
    const auto layer = Layer(composition, Constant(1000), 30, 90);
    auto effect = std::make_shared<vimratest::RecordingAudioEffect>();
    layer->AddEffect(EffectInstance::Create(effect));
    layer->Animation().SetKeyFrame("audioLevel", 0, -6.0f);
    layer->Animation().SetKeyFrame("audioLevel", 1000, 0.0f);

    ASSERT_EQ(CompositionAudioMixer::GetSamples(project, composition, 96000, 1600, out.data(), 6400, 0, 0),
              1600);
    ASSERT_EQ(effect->renders.size(), 1u);
    const auto& call = effect->renders[0];
    // The block is 2 s into the shot and 1 s into the layer; the position keeps start - 30 / 48000.
    EXPECT_EQ((std::vector<int>{call.timelineMs, call.startMs, call.endMs, call.frames}),
              (std::vector<int>{2000, 1000, 1033, 1600}));
    EXPECT_EQ(call.position, 96000);
    // The level ramps from the value at 1000 ms (0 dB) onwards: 0 dB throughout.
    EXPECT_EQ(Lefts(out, {0, 1599}), (std::vector<int>{1000, 1000}));
    ASSERT_EQ(
        CompositionAudioMixer::GetSamples(project, composition, 48000 + 24000, 1600, out.data(), 6400, 0, 0),
        1600);
    // 0.5 s into the layer: from -3 dB (708) falling toward -2.9 dB.
    EXPECT_EQ(Lefts(out, {0}), (std::vector<int>{707}));
}

TEST_F(TimelineMixerTest, TrackRules) {
    sequence->Settings().SetFrameCount(300);
    const auto first = sequence->AudioTracks()[0];
    const auto a = Clip(first, Constant(1000), 0, 10);
    Clip(first, Constant(2000), 10, 20);
    const auto other = Track();
    const auto c = Clip(other, Constant(3000), 0, 20);

    auto mix = [&](std::int64_t start) {
        EXPECT_EQ(SequenceAudioMixer::GetSamples(project, sequence, start, 1600, out.data(), 6400, 0, 0),
                  1600);
        return Lefts(out, {0, 1599});
    };
    c->SetMuted(true);
    // Two clips meeting inside a block: the clip under its first frame is heard to its end.
    EXPECT_EQ(mix(9 * 1600 + 800), (std::vector<int>{1000, 1000}));
    EXPECT_EQ(mix(10 * 1600), (std::vector<int>{2000, 2000}));
    c->SetMuted(false);
    EXPECT_EQ(mix(0), (std::vector<int>{1000 + 3000 - 45, 1000 + 3000 - 45}));
    first->SetMuted(true);
    EXPECT_EQ(mix(0), (std::vector<int>{3000, 3000}));
    first->SetMuted(false);
    a->SetLevels(-6.0f);
    other->SetMuted(true);
    EXPECT_EQ(mix(0), (std::vector<int>{501, 501}));
    EXPECT_EQ(mix(30 * 1600), (std::vector<int>{0, 0})) << "no clip";
}

TEST_F(TimelineMixerTest, TransitionsOnePerBlock) {
    auto plugin = std::make_shared<vimratest::RecordingAudioTransition>();
    const auto track = sequence->AudioTracks()[0];
    const auto clip = Clip(track, Constant(1000), 0, 100);
    auto outgoing = Transition::Create(plugin);
    outgoing->SetLength(15);
    clip->SetOutgoingTransition(outgoing);

    for (int frame = 84; frame <= 87; ++frame)
        SequenceAudioMixer::GetSamples(project, sequence, frame * 1600, 1600, out.data(), 6400, 0, 0);
    ASSERT_EQ(plugin->renders.size(), 3u) << "from the block whose first frame is 85";
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& call = plugin->renders[i];
        EXPECT_EQ(
            (std::vector<int>{call.side, call.channels, call.rate, call.bits, call.positionMs, call.lengthMs,
                              call.lengthFrames, call.fromFrames, call.toFrames, call.targetFrames}),
            (std::vector<int>{2, 2, 48000, 16, std::vector<int>{0, 33, 66}[i], 500, 24000, 1600, 0, 1600}));
        EXPECT_TRUE(call.from && !call.to && call.target);
    }

    plugin->renders.clear();
    const auto next = Clip(track, Constant(2000), 100, 200);
    auto incoming = Transition::Create(plugin);
    incoming->SetLength(15);
    next->SetIncomingTransition(incoming);
    SequenceAudioMixer::GetSamples(project, sequence, 101 * 1600, 1600, out.data(), 6400, 0, 0);
    ASSERT_EQ(plugin->renders.size(), 1u);
    const auto& in = plugin->renders[0];
    EXPECT_EQ(
        (std::vector<int>{in.side, in.positionMs, in.lengthMs, in.lengthFrames, in.fromFrames, in.toFrames}),
        (std::vector<int>{1, 33, 500, 24000, 0, 1600}));
    EXPECT_TRUE(!in.from && in.to && in.target);

    // Both transitions over one block: only the incoming one runs.
    plugin->renders.clear();
    auto shortOut = Transition::Create(plugin);
    shortOut->SetLength(95);
    next->SetOutgoingTransition(shortOut);
    SequenceAudioMixer::GetSamples(project, sequence, 110 * 1600, 1600, out.data(), 6400, 0, 0);
    ASSERT_EQ(plugin->renders.size(), 1u);
    EXPECT_EQ(plugin->renders[0].side, 1);
}

// Clip effects: no type test, the clip's local times, and the historical plug-in position.
TEST_F(TimelineMixerTest, ClipEffects) {
    const auto clip = Clip(sequence->AudioTracks()[0], Constant(1000), 30, 100);
    auto effect = std::make_shared<vimratest::RecordingAudioEffect>();
    effect->reportedType = AbstractPlugin::TypeVideoEffect;
    effect->add = 5;
    clip->AddEffect(EffectInstance::Create(effect));
    ASSERT_EQ(SequenceAudioMixer::GetSamples(project, sequence, 96000, 1600, out.data(), 6400, 0, 0), 1600);
    ASSERT_EQ(effect->renders.size(), 1u);
    EXPECT_EQ(effect->renders[0].position, 96000);
    EXPECT_EQ(effect->renders[0].startMs, 1000);
    EXPECT_EQ(Lefts(out, {0}), (std::vector<int>{1005}));
}

} // namespace
} // namespace oxel::vimra
