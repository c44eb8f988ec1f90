// The shared sound conversion: interleaved signed PCM of the target's rate, channels and depth,
// whatever the decoded blocks look like, with the resampler kept as long as the input stays alike.
#include <codec/SoundConverter.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A planar float block: channel c at sample n is (c + 1) * 0.1 * sin(n / 10).
codec::FramePtr FloatBlock(int channels, int samples, int rate, std::int64_t first = 0) {
    codec::FramePtr frame = codec::MakeFrame();
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = rate;
    frame->nb_samples = samples;
    av_channel_layout_default(&frame->ch_layout, channels);
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    for (int c = 0; c < channels; ++c) {
        auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
        for (int n = 0; n < samples; ++n)
            plane[n] = static_cast<float>((c + 1) * 0.1 * std::sin(static_cast<double>(first + n) / 10.0));
    }
    return frame;
}

std::int16_t Sample16(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    std::int16_t value;
    std::memcpy(&value, bytes.data() + 2 * index, 2);
    return value;
}

} // namespace

TEST(SoundConverter, PlanarBlocksBecomeInterleavedSixteenBitSamples) {
    codec::SoundConverter converter({2, 48000, 16, 0});
    std::vector<std::uint8_t> out;
    for (int block = 0; block < 3; ++block) {
        const codec::FramePtr frame = FloatBlock(2, 1024, 48000, block * 1024);
        ASSERT_EQ(converter.Convert(*frame, out), 1024);
    }
    ASSERT_EQ(out.size(), 3u * 1024 * 4);
    EXPECT_EQ(converter.FrameBytes(), 4);
    for (std::size_t n = 0; n < 3 * 1024; n += 97)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(Sample16(out, n * 2 + c),
                        32768 * (c + 1) * 0.1 * std::sin(static_cast<double>(n) / 10.0), 1)
                << n;
    EXPECT_EQ(converter.Drain(out), 0);
}

TEST(SoundConverter, ChannelsArePassedThroughOrFoldedToTheTargetCount) {
    // Two channels in an unusual layout keep their order when the target has two channels.
    codec::FramePtr pair = FloatBlock(2, 256, 48000);
    av_channel_layout_uninit(&pair->ch_layout);
    av_channel_layout_from_mask(&pair->ch_layout, AV_CH_FRONT_LEFT | AV_CH_LOW_FREQUENCY);
    codec::SoundConverter kept({2, 48000, 16, 0});
    std::vector<std::uint8_t> out;
    ASSERT_EQ(kept.Convert(*pair, out), 256);
    EXPECT_NEAR(Sample16(out, 2 * 50 + 1), 32768 * 0.2 * std::sin(5.0), 1);

    // Six channels to stereo: a down-mix of the target's count.
    const codec::FramePtr surround = FloatBlock(6, 256, 48000);
    codec::SoundConverter folded({2, 48000, 16, 0});
    out.clear();
    ASSERT_EQ(folded.Convert(*surround, out), 256);
    EXPECT_EQ(out.size(), 256u * 4);

    // An explicit output layout is honoured, and a layout that names no channels is the usual one.
    codec::FramePtr unnamed = FloatBlock(2, 64, 48000);
    av_channel_layout_uninit(&unnamed->ch_layout);
    unnamed->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    unnamed->ch_layout.nb_channels = 2;
    codec::SoundConverter stereo({2, 48000, 16, AV_CH_LAYOUT_STEREO});
    out.clear();
    EXPECT_EQ(stereo.Convert(*unnamed, out), 64);
}

TEST(SoundConverter, RatesChangeAndTheTailComesOutOnDrain) {
    codec::SoundConverter converter({1, 44100, 16, 0});
    std::vector<std::uint8_t> out;
    int produced = 0;
    for (int block = 0; block < 10; ++block) {
        const codec::FramePtr frame = FloatBlock(1, 4800, 48000, block * 4800);
        const int got = converter.Convert(*frame, out);
        ASSERT_GE(got, 0);
        produced += got;
    }
    produced += converter.Drain(out);
    EXPECT_NEAR(produced, 44100, 2);
    EXPECT_EQ(out.size(), static_cast<std::size_t>(produced) * 2);
    // After a reset nothing of the old position comes out.
    const codec::FramePtr frame = FloatBlock(1, 4800, 48000);
    out.clear();
    converter.Convert(*frame, out);
    converter.Reset();
    out.clear();
    EXPECT_EQ(converter.Drain(out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(SoundConverter, TwentyFourBitSamplesKeepTheirThreeBytes) {
    // Interleaved 24-bit stereo in, 24-bit stereo out at the same rate: the bytes come back.
    std::vector<std::uint8_t> in;
    for (int n = 0; n < 100; ++n)
        for (int c = 0; c < 2; ++c) {
            const std::int32_t value = (n * 40503 + c * 7919) % 8388607 - 4194303;
            for (int b = 0; b < 3; ++b)
                in.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * b)));
        }
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, 2);
    codec::SoundConverter converter({2, 48000, 24, 0});
    EXPECT_EQ(converter.FrameBytes(), 6);
    std::vector<std::uint8_t> out;
    ASSERT_EQ(converter.ConvertInterleaved(in.data(), 100, 24, 48000, layout, out), 100);
    EXPECT_EQ(out, in);
    // Unsupported depths and layouts are refused.
    EXPECT_EQ(converter.ConvertInterleaved(in.data(), 10, 12, 48000, layout, out), -1);
    codec::SoundConverter odd({2, 48000, 20, 0});
    EXPECT_FALSE(odd.Configure(AV_SAMPLE_FMT_S16, 48000, layout));
    av_channel_layout_uninit(&layout);
}

TEST(SoundConverter, KeepsItsOwnCopyOfTheInputLayout) {
    // A layout with its own channel map, freed after the first block: the converter compares the
    // next block's layout against its copy, not against the freed one.
    AVChannelLayout custom{};
    custom.order = AV_CHANNEL_ORDER_CUSTOM;
    custom.nb_channels = 2;
    custom.u.map = static_cast<AVChannelCustom*>(av_calloc(2, sizeof(AVChannelCustom)));
    ASSERT_NE(custom.u.map, nullptr);
    custom.u.map[0].id = AV_CHAN_FRONT_RIGHT;
    custom.u.map[1].id = AV_CHAN_FRONT_LEFT;
    codec::FramePtr first = FloatBlock(2, 128, 48000);
    av_channel_layout_uninit(&first->ch_layout);
    ASSERT_EQ(av_channel_layout_copy(&first->ch_layout, &custom), 0);
    codec::SoundConverter converter({2, 48000, 16, 0});
    std::vector<std::uint8_t> out;
    ASSERT_EQ(converter.Convert(*first, out), 128);
    first.reset();
    codec::FramePtr second = FloatBlock(2, 128, 48000, 128);
    av_channel_layout_uninit(&second->ch_layout);
    ASSERT_EQ(av_channel_layout_copy(&second->ch_layout, &custom), 0);
    av_channel_layout_uninit(&custom);
    ASSERT_EQ(converter.Convert(*second, out), 128);
    EXPECT_EQ(out.size(), 256u * 4);
}
