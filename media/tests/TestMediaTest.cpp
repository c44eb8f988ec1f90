// The fixtures the reader tests build on must be what they claim to be: checked here by reading
// them back with FFmpeg's own demultiplexers and decoders.
#include "TestMedia.h"

#include <codec/FFmpegHandles.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Plain copies of the FFmpeg fields, valid after the input is closed. Inspect fills them by
// position, so the order of the first members must match its initializer.
struct StreamFacts {
    AVMediaType type;
    AVCodecID codec;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    std::uint32_t tag = 0;
};

struct FileFacts {
    std::string format;
    std::vector<StreamFacts> streams;
    std::vector<int> packets; // per stream
};

// Opens a file, copies what its headers and probing say about each stream, then reads through to
// the end to count packets. A file that cannot be opened throws, which fails the calling test at
// once instead of returning empty facts.
FileFacts Inspect(const std::filesystem::path& path) {
    const codec::FormatContextPtr input = codec::OpenLocalInput(path.string());
    if (!input)
        throw std::runtime_error("open");
    // Probing reads some packets ahead to fill in parameters that a container's header may lack,
    // as with a transport stream, so it has to come before codecpar is copied.
    avformat_find_stream_info(input.get(), nullptr);
    FileFacts facts;
    facts.format = input->iformat->name;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* p = input->streams[i]->codecpar;
        facts.streams.push_back({p->codec_type, p->codec_id, p->width, p->height, p->sample_rate,
                                 p->ch_layout.nb_channels, p->codec_tag});
    }
    facts.packets.assign(input->nb_streams, 0);
    const codec::PacketPtr packet = codec::MakePacket();
    // Any negative result ends the loop, a read error as well as the end of the file; a damaged
    // file therefore shows up as a packet count that is too low.
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        ++facts.packets[static_cast<std::size_t>(packet->stream_index)];
        // The one packet is reused, so its data has to be released before the next read.
        av_packet_unref(packet.get());
    }
    return facts;
}

} // namespace

TEST(TestMedia, FixturesHoldTheStreamsTheyPromise) {
    mediatest::ScratchDir dir;
    mediatest::WriteWav(dir / "tone.wav");
    mediatest::WriteSmallAvi(dir / "raw.avi");
    mediatest::WriteSmallAvi(dir / "mjpeg.avi", "mjpeg", false);
    mediatest::WriteDvAvi(dir / "dv.avi");
    mediatest::WriteRawDv(dir / "tape.dv");
    mediatest::WriteH264AacMp4(dir / "movie.mp4");

    FileFacts wav = Inspect(dir / "tone.wav");
    ASSERT_EQ(wav.streams.size(), 1u);
    EXPECT_EQ(wav.streams[0].codec, AV_CODEC_ID_PCM_S16LE);
    EXPECT_EQ(wav.streams[0].sampleRate, 48000);
    EXPECT_EQ(wav.streams[0].channels, 2);
    // 4800 sample frames of two 16-bit channels are 19200 bytes, and the file is 19244 long. A
    // header with extra chunks would break the sum.
    EXPECT_EQ(std::filesystem::file_size(dir / "tone.wav") - 44, 4800u * 4); // plain 44-byte header

    FileFacts raw = Inspect(dir / "raw.avi");
    ASSERT_EQ(raw.streams.size(), 2u);
    EXPECT_EQ(raw.streams[0].codec, AV_CODEC_ID_RAWVIDEO);
    EXPECT_EQ(raw.streams[0].width, 16);
    EXPECT_EQ(raw.packets[0], 3);
    EXPECT_EQ(raw.streams[1].codec, AV_CODEC_ID_PCM_S16LE);

    FileFacts mjpeg = Inspect(dir / "mjpeg.avi");
    ASSERT_EQ(mjpeg.streams.size(), 1u);
    EXPECT_EQ(mjpeg.streams[0].codec, AV_CODEC_ID_MJPEG);
    // FFmpeg stores the first character in the lowest byte: 0x4D is M, 0x4A is J, 0x50 is P and
    // 0x47 is G.
    EXPECT_EQ(mjpeg.streams[0].tag, 0x47504A4Du); // 'MJPG'
    EXPECT_EQ(mjpeg.packets[0], 3);

    FileFacts dv = Inspect(dir / "dv.avi");
    ASSERT_EQ(dv.streams.size(), 2u);
    EXPECT_EQ(dv.streams[0].codec, AV_CODEC_ID_DVVIDEO);
    EXPECT_EQ(dv.streams[0].tag, 0x64737664u); // 'dvsd'
    EXPECT_EQ(dv.streams[0].height, 576);
    EXPECT_EQ(dv.packets[0], 3);

    FileFacts tape = Inspect(dir / "tape.dv");
    EXPECT_EQ(tape.format, "dv");
    // A 576-line DV frame at 25 Mbit/s takes 144000 bytes with its sound inside, so three frames
    // make 432000 and nothing else is in the file.
    EXPECT_EQ(std::filesystem::file_size(dir / "tape.dv"), 3u * 144000);
    // Raw DV has no separate audio track; the demultiplexer takes the sound out of the frames and
    // offers it as a second stream.
    ASSERT_EQ(tape.streams.size(), 2u);
    EXPECT_EQ(tape.streams[1].codec, AV_CODEC_ID_PCM_S16LE);

    FileFacts mp4 = Inspect(dir / "movie.mp4");
    ASSERT_EQ(mp4.streams.size(), 2u);
    EXPECT_EQ(mp4.streams[0].codec, AV_CODEC_ID_H264);
    EXPECT_EQ(mp4.packets[0], 10); // the last frame is kept
    EXPECT_EQ(mp4.streams[1].codec, AV_CODEC_ID_AAC);
}

TEST(TestMedia, RawAviFramesAndPcmAreExactlyThePattern) {
    mediatest::ScratchDir dir;
    mediatest::WriteSmallAvi(dir / "raw.avi");
    const codec::FormatContextPtr input = codec::OpenLocalInput((dir / "raw.avi").string());
    ASSERT_TRUE(input);
    const codec::PacketPtr packet = codec::MakePacket();
    int videoFrame = 0;
    std::int64_t sample = 0;
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == 0) {
            // 768 bytes, without row padding: 16 pixels of 3 bytes make 48, already a multiple of
            // 4.
            ASSERT_EQ(packet->size, 16 * 16 * 3);
            // Stored B, G, R, top row first.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const mediatest::Rgb c = mediatest::PatternPixel(x, y, videoFrame);
                    // Rows follow each other without a gap: x = 2, y = 1 lies at (16 + 2) * 3 =
                    // 54.
                    const std::uint8_t* p = packet->data + (y * 16 + x) * 3;
                    ASSERT_EQ(p[0], c.b);
                    ASSERT_EQ(p[1], c.g);
                    ASSERT_EQ(p[2], c.r);
                }
            ++videoFrame;
        } else {
            // Each step is one stereo sample frame of 4 bytes. The sample number runs on from
            // packet to packet, so the comparison does not depend on how the sound was cut into
            // chunks.
            for (int i = 0; i + 4 <= packet->size; i += 4, ++sample) {
                std::int16_t left, right;
                // Copied with memcpy because packet data is a byte array, which must not be read
                // through an int16_t pointer.
                std::memcpy(&left, packet->data + i, 2);
                std::memcpy(&right, packet->data + i + 2, 2);
                ASSERT_EQ(left, mediatest::PatternSample(sample, 0));
                ASSERT_EQ(right, mediatest::PatternSample(sample, 1));
            }
        }
        av_packet_unref(packet.get());
    }
    // Without these totals a file with no packets would pass, since the comparisons above run
    // inside the loop. The sound amounts to 1920 sample frames per picture, 5760 in all.
    EXPECT_EQ(videoFrame, 3);
    EXPECT_EQ(sample, 3 * 1920);
}

TEST(TestMedia, ImageSequencesAreNumberedPngs) {
    mediatest::ScratchDir dir;
    mediatest::WriteImageSequence(dir / "rgb", 3, 5, 4);
    mediatest::WriteImageSequence(dir / "rgba", 2, 4, 4, true);
    for (const char* name : {"img000.png", "img001.png", "img002.png"}) {
        const auto bytes = mediatest::ReadBytes(dir / "rgb" / name);
        // Guards the indexing below and asks for more than the 8-byte PNG signature, whose bytes 1
        // to 3 spell PNG.
        ASSERT_GT(bytes.size(), 8u);
        EXPECT_EQ(bytes[1], 'P');
        EXPECT_EQ(bytes[2], 'N');
    }
    FileFacts rgba = Inspect(dir / "rgba" / "img001.png");
    ASSERT_EQ(rgba.streams.size(), 1u);
    EXPECT_EQ(rgba.streams[0].codec, AV_CODEC_ID_PNG);
    EXPECT_EQ(rgba.streams[0].width, 4);
}

namespace {
// Sets the codec, the size and the tag; the other fields keep the defaults of VideoFixture.
mediatest::VideoFixture Video(const char* codec, const char* tag = "") {
    mediatest::VideoFixture spec;
    spec.codec = codec;
    spec.width = 32;
    spec.height = 32;
    spec.codecTag = tag;
    return spec;
}
} // namespace

TEST(TestMedia, GenericWriterCoversTheOtherContainers) {
    mediatest::ScratchDir dir;
    using mediatest::AudioFixture;
    struct Case {
        const char* name;
        mediatest::MovieFixture spec;
        // The expected codecs in stream order, video before audio where a file has both.
        std::vector<AVCodecID> codecs;
    } cases[] = {
        {"clip.wmv",
         {"asf", Video("wmv2"), AudioFixture{"wmav2", 44100, 2, 5000}},
         {AV_CODEC_ID_WMV2, AV_CODEC_ID_WMAV2}},
        {"song.mp3", {"mp3", std::nullopt, AudioFixture{"libmp3lame", 44100, 2, 5000}}, {AV_CODEC_ID_MP3}},
        {"prog.mpg",
         {"mpeg", Video("mpeg2video"), AudioFixture{"mp2", 48000, 2, 5000}},
         {AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2}},
        {"cam.mts",
         {"mpegts", Video("libx264"), AudioFixture{"ac3", 48000, 2, 5000}},
         {AV_CODEC_ID_H264, AV_CODEC_ID_AC3}},
        {"movie.mov", {"mov", Video("libx264"), std::nullopt}, {AV_CODEC_ID_H264}},
        {"divx.avi", {"avi", Video("mpeg4", "DIVX"), std::nullopt}, {AV_CODEC_ID_MPEG4}},
        {"tone.aac", {"adts", std::nullopt, AudioFixture{"aac", 48000, 1, 3000}}, {AV_CODEC_ID_AAC}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mediatest::WriteMovie(dir / c.name, c.spec);
        const FileFacts facts = Inspect(dir / c.name);
        // Stops here on a wrong count, because the loop below uses the expected list's index on
        // the file's streams.
        ASSERT_EQ(facts.streams.size(), c.codecs.size());
        for (std::size_t i = 0; i < c.codecs.size(); ++i) {
            EXPECT_EQ(facts.streams[i].codec, c.codecs[i]);
            // A stream can be declared in the header and still hold no data, so its codec alone is
            // not enough.
            EXPECT_GT(facts.packets[i], 0);
        }
    }
}
