/*
 * Checks the static functions of AudioMixer: the arithmetic of mixing, the reading of media
 * samples, the audio level at a time and the run through a list of effects. Blocks are interleaved
 * 16-bit samples, built by Block and turned back into numbers by Samples. The reading tests write
 * WAV files into a scratch folder and attach hand-made conformed files with other sample values,
 * so that the value read tells where it came from.
 */
#include <vimra/AudioMixer.h>

#include "RecordingPlugins.h"
#include "VimraTestSupport.h"

#include <project/AssetLayer.h>
#include <project/KeyFrameList.h>
#include <project/MediaAudioStream.h>
#include <project/PropertyManager.h>

#include "TestMedia.h"

#include <boost/variant/get.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace oxel::vimra {
namespace {

namespace fs = std::filesystem;
using project::MediaAssetPtr;

// Two bytes per sample in the byte order of the machine; four numbers make two stereo frames.
std::vector<unsigned char> Block(std::initializer_list<int> samples) {
    std::vector<unsigned char> bytes(samples.size() * 2);
    std::size_t i = 0;
    for (int s : samples) {
        const auto v = static_cast<std::int16_t>(s);
        std::memcpy(bytes.data() + 2 * i++, &v, 2);
    }
    return bytes;
}

// Stops at count or at the end of the block. Comparing i + 1 with the size ignores an odd last
// byte and also works for an empty block, where size - 1 would wrap.
std::vector<int> Samples(const std::vector<unsigned char>& bytes, std::size_t count = SIZE_MAX) {
    std::vector<int> out;
    for (std::size_t i = 0; i + 1 < bytes.size() && out.size() < count; i += 2) {
        std::int16_t v;
        std::memcpy(&v, bytes.data() + i, 2);
        out.push_back(v);
    }
    return out;
}

TEST(AudioMixerMix, LevelsSaturationAndTheMixingFormula) {
    struct Case {
        const char* name;
        std::initializer_list<int> dst, src;
        // Levels in dB at the start and the end of the block. Frame i of n is scaled by from + (to
        // - from) * i / n, so the end level itself is not reached: from 0 to -12 over 2 frames,
        // frame 1 has -6 dB, and 20000 * 0.5012 is cut to 10023.
        float from, to;
        std::vector<int> expected;
    } const cases[] = {
        {"0 dB into silence copies",
         {0, 0, 0, 0},
         {1234, -32768, 32767, -1},
         0,
         0,
         {1234, -32768, 32767, -1}},
        {"ramp 0 to -12 dB over 2 frames",
         {0, 0, 0, 0},
         {20000, -20000, 20000, -20000},
         0,
         -12,
         {20000, -20000, 10023, -10023}},
        {"ramp -60 to 0 dB over 4 frames",
         {0, 0, 0, 0, 0, 0, 0, 0},
         {30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000},
         -60,
         0,
         {30, 30, 168, 168, 948, 948, 5334, 5334}},
        {"the scaled source saturates first", {0, 0}, {30000, -30000}, 6, 6, {32767, -32768}},
        {"sums saturate", {20000, -20000}, {20000, -20000}, 0, 0, {32767, -32768}},
        {"16384 with 16384", {16384, -16384}, {16384, -16384}, 0, 0, {28672, -32768}},
        {"opposites do not cancel", {-10000, 1}, {10000, -1}, 0, 0, {1526, 1}},
    };
    // The expected sums fit a + b - floor(a * b / 65536), limited to 16 bits. 16384 twice gives
    // 32768 - 4096 = 28672, and -16384 twice gives -36864, limited to -32768. -10000 with 10000
    // leaves 1526, since the product term does not vanish.
    for (const Case& c : cases) {
        std::vector<unsigned char> dst = Block(c.dst);
        const std::vector<unsigned char> src = Block(c.src);
        // Four bytes make one stereo frame, hence the division.
        AudioMixer::Mix(dst.data(), 0, src.data(), 0, static_cast<unsigned>(src.size() / 4), c.from, c.to);
        EXPECT_EQ(Samples(dst), c.expected) << c.name;
    }
    std::vector<unsigned char> dst = Block({5, 6});
    const std::vector<unsigned char> src = Block({100, 100});
    AudioMixer::Mix(dst.data(), 4, src.data(), 4, 0, 0, 0);
    EXPECT_EQ(Samples(dst), (std::vector<int>{5, 6})) << "0 frames";
}

// Gives each test a scratch folder and a project at 48000 Hz.
class MediaReadTest : public testing::Test {
protected:
    MediaAssetPtr Wav(const std::string& name, int rate, int channels, std::int64_t frames, int left,
                      int right) {
        vimratest::WriteWav(dir / name, rate, channels, 16, frames, vimratest::Constant(left, right));
        return vimratest::AddMedia(project, dir / name);
    }
    // Attaches a conformed file of frames frames holding (value, -value).
    void Conformed(const MediaAssetPtr& asset, std::int64_t frames, int value) {
        // The running number gives each conformed file its own name, so a second one does not
        // overwrite a file that is still open for another asset.
        const fs::path path = dir / ("conformed" + std::to_string(files++));
        std::vector<unsigned char> bytes;
        for (std::int64_t i = 0; i < frames; ++i) {
            const auto b = Block({value, -value});
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        mediatest::WriteBytes(path, bytes);
        // Opened after all bytes are written. The length goes along in bytes, 4 for each frame.
        asset->AudioStream()->SetConformedFile(std::fopen(path.c_str(), "rb"),
                                               static_cast<std::int64_t>(bytes.size()));
    }

    // Declared before the project, so it is destroyed after it, when the project has let go of its
    // assets.
    mediatest::ScratchDir dir;
    project::ProjectPtr project = vimratest::MakeProject(project::SampleRate_48000);
    int files = 0;
};

// Stereo 16-bit at the wanted rate is read from the stream, anything else from the conformed file.
TEST_F(MediaReadTest, ChoosesBetweenStreamAndConformedFile) {
    const MediaAssetPtr stereo44 = Wav("s44.wav", 44100, 2, 4410, 111, -111);
    const MediaAssetPtr mono = Wav("mono.wav", 44100, 1, 4410, 222, 0);
    // 4800 frames at 48000 Hz last as long as the 4410 source frames at 44100 Hz, a tenth of a
    // second.
    Conformed(stereo44, 4800, 5000);
    Conformed(mono, 4410, 6000);
    std::vector<unsigned char> buffer(400);

    // The stereo asset changes its source with the wanted rate. The mono asset reads the conformed
    // value at both rates, because its channel count already rules out the stream.
    struct Case {
        MediaAssetPtr asset;
        int rate;
        int expected;
    } const cases[] = {
        {stereo44, 48000, 5000}, {stereo44, 44100, 111}, {mono, 44100, 6000}, {mono, 48000, 6000}};
    for (const Case& c : cases) {
        // 100 frames of 4 bytes fill the 400-byte buffer exactly.
        EXPECT_EQ(AudioMixer::GetMediaAssetSamples(c.asset, 0.01, 100, c.rate, buffer.data(), 400), 100);
        EXPECT_EQ(Samples(buffer, 2), (std::vector<int>{c.expected, -c.expected})) << c.rate;
    }
}

// Counts at the ends of the sound and of the buffer; nothing without a stream or a conformed file.
TEST_F(MediaReadTest, CountsAndMissingData) {
    const MediaAssetPtr mono = Wav("mono.wav", 48000, 1, 4800, 7, 0);
    // The fill pattern would show a write, even one of zeros.
    std::vector<unsigned char> buffer(6400, 0xAB);
    EXPECT_EQ(AudioMixer::GetMediaAssetSamples(mono, 0.0, 1600, 48000, buffer.data(), 6400), 0);
    EXPECT_EQ(buffer, std::vector<unsigned char>(6400, 0xAB)) << "left as it was";

    Conformed(mono, 4800, 7);
    const double rate = 48000;
    // 1000 of the 4800 frames are left from frame 3800 on. A start at the end gives 0, and so does
    // a start one frame before the sound, although later frames of that range exist. A 2000-byte
    // buffer holds 500 frames, which then limits the count.
    EXPECT_EQ(AudioMixer::GetMediaAssetSamples(mono, 3800 / rate, 1600, 48000, buffer.data(), 6400), 1000);
    EXPECT_EQ(AudioMixer::GetMediaAssetSamples(mono, 4800 / rate, 1600, 48000, buffer.data(), 6400), 0);
    EXPECT_EQ(AudioMixer::GetMediaAssetSamples(mono, -1 / rate, 1600, 48000, buffer.data(), 6400), 0);
    EXPECT_EQ(AudioMixer::GetMediaAssetSamples(mono, 0.0, 1600, 48000, buffer.data(), 2000), 500);

    // The same limits must hold when the frames come straight from the stream.
    const MediaAssetPtr direct = Wav("direct.wav", 48000, 2, 4800, 9, -9);
    EXPECT_EQ(AudioMixer::GetMediaAssetSamples(direct, 3800 / rate, 1600, 48000, buffer.data(), 6400), 1000);
    EXPECT_EQ(AudioMixer::GetMediaAssetSamples(direct, 0.0, 1600, 48000, buffer.data(), 2000), 500);

    mediatest::WriteSmallAvi(dir / "silent.avi", "rawvideo", false);
    const MediaAssetPtr silent = vimratest::AddMedia(project, dir / "silent.avi");
    EXPECT_EQ(AudioMixer::GetMediaAssetSamples(silent, 0.0, 10, 48000, buffer.data(), 6400), 0);
    EXPECT_EQ(AudioMixer::GetAssetSamples(project, silent, 0.0, 10, 48000, buffer.data(), 6400), 0);
}

TEST_F(MediaReadTest, LevelIsReadAtWholeMilliseconds) {
    auto layer = project::AssetLayer::Create(Wav("level.wav", 48000, 2, 48, 0, 0));
    project::PropertyManager& values = layer->Animation();
    // Halfway between the keys at 0 and 1000 ms, the level is halfway between -6 and 0 dB.
    values.SetKeyFrame("audioLevel", 0, -6.0f);
    values.SetKeyFrame("audioLevel", 1000, 0.0f);
    EXPECT_FLOAT_EQ(AudioMixer::AudioLevelAtTime(layer, 0.5), -3.0f);
    values.ClearKeyFrames("audioLevel");
    values.SetKeyFrame("audioLevel", 0, 0.0f);
    // Keys one millisecond apart tell the ways of rounding from each other: at 1.5 ms,
    // interpolating would give 15 and rounding up 20, while dropping the fraction gives 10.
    values.SetKeyFrame("audioLevel", 1, 10.0f);
    values.SetKeyFrame("audioLevel", 2, 20.0f);
    EXPECT_FLOAT_EQ(AudioMixer::AudioLevelAtTime(layer, 0.0015), 10.0f) << "1.5 ms reads 1 ms";
    values.ClearKeyFrames("audioLevel");
    // An int where the level is read as a float: the stored type must match, and the exception
    // reaches the caller.
    layer->Animation().SetStaticValue("audioLevel", 3);
    // A try block instead of EXPECT_THROW, because the text of the exception is compared too.
    try {
        AudioMixer::AudioLevelAtTime(layer, 0.0);
        ADD_FAILURE();
    } catch (const boost::bad_get& e) {
        EXPECT_STREQ(e.what(), "boost::bad_get: failed value get using boost::get");
    }
}

TEST(AudioMixerEffects, RunsEnabledAudioEffectsInOrderWithTheirArguments) {
    auto first = std::make_shared<vimratest::RecordingAudioEffect>();
    first->add = 100;
    auto second = std::make_shared<vimratest::RecordingAudioEffect>();
    auto disabled = std::make_shared<vimratest::RecordingAudioEffect>();
    auto video = std::make_shared<vimratest::RecordingAudioEffect>();
    // Still a recording effect that merely reports another type, so a call to it would be seen.
    video->reportedType = project::AbstractPlugin::TypeVideoEffect;

    project::EffectInstanceList effects;
    // The disabled effect lands at index 1, between the two that must run.
    for (const auto& plugin : {first, disabled, video, second})
        effects.Append(project::EffectInstance::Create(plugin));
    effects[1]->SetEnabled(false);

    std::vector<unsigned char> block = Block({1, 2, 3, 4});
    // Seconds become whole milliseconds by cutting towards zero: 1.2349 gives 1234, and -0.0159
    // gives -15, not -16. The position does not fit in 32 bits, which shows that it is passed on
    // in full.
    const AudioEffectContext context{44100, 1.2349, 0.0159, -0.0159, 5000000000LL};
    AudioMixer::ApplyAudioEffects(effects, block.data(), 2, context, true);
    ASSERT_EQ(first->renders.size(), 1u);
    const vimratest::EffectCall& call = first->renders[0];
    EXPECT_EQ(call.instance, effects[0].get());
    EXPECT_EQ((std::vector<int>{call.channels, call.rate, call.bits, call.bufferFrames, call.frames,
                                call.timelineMs, call.startMs, call.endMs}),
              (std::vector<int>{2, 44100, 16, 2, 2, 1234, 15, -15}));
    EXPECT_EQ(call.position, 5000000000LL);
    EXPECT_TRUE(disabled->renders.empty());
    EXPECT_TRUE(video->renders.empty()) << "a video effect on a layer";
    ASSERT_EQ(second->renders.size(), 1u);
    EXPECT_EQ(second->renders[0].firstSample, 101) << "sees the first effect's output";
    // Just 100 was added to each sample, because the second effect has an add of 0.
    EXPECT_EQ(Samples(block), (std::vector<int>{101, 102, 103, 104}));

    // A clip's list is not type-tested.
    AudioMixer::ApplyAudioEffects(effects, block.data(), 2, context, false);
    EXPECT_EQ(video->renders.size(), 1u);
}

} // namespace
} // namespace oxel::vimra
