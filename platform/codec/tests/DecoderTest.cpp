// The decode layer's states: "try again", a full decoder, draining and the end stay apart from
// damage, and a decoder can be flushed and used again.
#include <codec/Decoder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// What a decoder needs to replay a stream: the parameters to open it with and the packets in
// encoding order. The packets stay empty if the encoder could not be opened.
struct Encoded {
    codec::CodecParametersPtr parameters{avcodec_parameters_alloc()};
    AVRational timeBase{1, 25};
    std::vector<codec::PacketPtr> packets;
};

// frames pictures of a moving grey ramp, encoded with encoder (B-frames where it has them, so that
// the decoder holds pictures back).
Encoded Encode(const char* encoder, int frames, AVPixelFormat format) {
    Encoded encoded;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    codec::CodecContextPtr context(avcodec_alloc_context3(codec));
    context->width = 64;
    context->height = 48;
    context->pix_fmt = format;
    context->time_base = encoded.timeBase;
    context->max_b_frames = std::strcmp(encoder, "mpeg4") == 0 ? 2 : 0;
    context->gop_size = 12;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return encoded;
    avcodec_parameters_from_context(encoded.parameters.get(), context.get());
    codec::FramePtr picture = codec::MakeFrame();
    picture->format = format;
    picture->width = 64;
    picture->height = 48;
    av_frame_get_buffer(picture.get(), 0);
    // Takes packets until the encoder reports an error code, which covers both "needs more input"
    // and "finished".
    auto drain = [&] {
        for (;;) {
            codec::PacketPtr packet = codec::MakePacket();
            if (avcodec_receive_packet(context.get(), packet.get()) < 0)
                return;
            encoded.packets.push_back(std::move(packet));
        }
    };
    for (int f = 0; f < frames; ++f) {
        // The encoder may still hold a reference to the previous picture, above all while it waits
        // to code B-frames. Without this call, drawing the next one could change pictures already
        // queued.
        av_frame_make_writable(picture.get());
        // The chroma planes are 32 x 24, half the luma size each way, so format has to be 8-bit
        // planar 4:2:0. Luma wraps at 256: x = 63 in picture 19 gives 189 + 133 = 322, stored as
        // 66. Rows are stepped by linesize, which may be wider than the picture.
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < (plane == 0 ? 48 : 24); ++y)
                for (int x = 0; x < (plane == 0 ? 64 : 32); ++x)
                    picture->data[plane][y * picture->linesize[plane] + x] =
                        static_cast<std::uint8_t>(plane == 0 ? x * 3 + f * 7 : 128);
        picture->pts = f;
        avcodec_send_frame(context.get(), picture.get());
        drain();
    }
    // A null frame tells the encoder that the input is over, so it releases the pictures it held
    // back for reordering.
    avcodec_send_frame(context.get(), nullptr);
    drain();
    return encoded;
}

// Feeds every packet and drains; returns the pictures that came out.
int DecodeAll(codec::Decoder& decoder, const Encoded& encoded) {
    codec::FramePtr frame = codec::MakeFrame();
    int pictures = 0;
    // Counts pictures and steps over damaged ones, returning the first state that is neither. The
    // callers can then check whether the decoder stopped for want of input or at the end.
    auto receive = [&] {
        for (;;) {
            const codec::Decoded got = decoder.Receive(*frame);
            if (got == codec::Decoded::Frame)
                ++pictures;
            else if (got != codec::Decoded::Damaged)
                return got;
        }
    };
    for (const codec::PacketPtr& packet : encoded.packets) {
        codec::Sent sent = decoder.Send(*packet);
        // A full decoder has not taken the packet, so its pictures are fetched first and the same
        // packet is sent again.
        if (sent == codec::Sent::Full) {
            EXPECT_EQ(receive(), codec::Decoded::Again);
            sent = decoder.Send(*packet);
        }
        // Only these two answers are ruled out, since a damaged packet may rightly be reported as
        // something other than accepted.
        EXPECT_NE(sent, codec::Sent::Full);
        EXPECT_NE(sent, codec::Sent::Draining);
        EXPECT_EQ(receive(), codec::Decoded::Again);
    }
    decoder.Drain();
    EXPECT_TRUE(decoder.Draining());
    EXPECT_EQ(receive(), codec::Decoded::End);
    return pictures;
}

} // namespace

TEST(Decoder, TryAgainDrainingAndTheEndAreStatesOfTheirOwn) {
    const Encoded encoded = Encode("mpeg4", 20, AV_PIX_FMT_YUV420P);
    ASSERT_EQ(encoded.packets.size(), 20u);
    // The thread setting is made before Open because it is the opening that applies it.
    for (int threads : {1, 0}) {
        SCOPED_TRACE(threads);
        codec::SetDecoderThreads(threads);
        auto decoder = codec::Decoder::Open(*encoded.parameters, encoded.timeBase);
        ASSERT_TRUE(decoder);
        codec::FramePtr frame = codec::MakeFrame();
        // Nothing sent yet: try again, not the end and not damage.
        EXPECT_EQ(decoder->Receive(*frame), codec::Decoded::Again);
        EXPECT_EQ(DecodeAll(*decoder, encoded), 20);
        // A drained decoder takes nothing until it is flushed, then decodes the stream again.
        EXPECT_EQ(decoder->Send(*encoded.packets.front()), codec::Sent::Draining);
        EXPECT_EQ(decoder->Receive(*frame), codec::Decoded::End);
        decoder->Flush();
        EXPECT_FALSE(decoder->Draining());
        // The same count a second time shows that the flush left neither stale pictures nor the
        // draining state behind.
        EXPECT_EQ(DecodeAll(*decoder, encoded), 20);
    }
    codec::SetDecoderThreads(0);
}

TEST(Decoder, DamagedPacketsCostOnlyTheirOwnPictures) {
    // Intra-only, so that one damaged picture harms no other.
    const Encoded encoded = Encode("mjpeg", 6, AV_PIX_FMT_YUVJ420P);
    ASSERT_EQ(encoded.packets.size(), 6u);
    Encoded damaged;
    avcodec_parameters_copy(damaged.parameters.get(), encoded.parameters.get());
    for (std::size_t i = 0; i < encoded.packets.size(); ++i) {
        codec::PacketPtr copy = codec::MakePacket();
        av_packet_ref(copy.get(), encoded.packets[i].get());
        if (i == 2) {
            // av_packet_ref shares the payload with the original packet. Making the copy writable
            // gives it a buffer of its own, so the zeroes do not reach encoded.
            av_packet_make_writable(copy.get());
            std::memset(copy->data, 0x00, static_cast<std::size_t>(copy->size));
        }
        damaged.packets.push_back(std::move(copy));
    }
    auto decoder = codec::Decoder::Open(*damaged.parameters, damaged.timeBase);
    ASSERT_TRUE(decoder);
    // Six packets went in and one was zeroed, so the five others must each still give a picture.
    EXPECT_EQ(DecodeAll(*decoder, damaged), 5);
}

TEST(Decoder, OneThreadingPolicyForPictureDecoders) {
    // One picture is enough, as only the stream parameters are used here.
    const Encoded encoded = Encode("mpeg4", 1, AV_PIX_FMT_YUV420P);
    codec::CodecParametersPtr sound(avcodec_parameters_alloc());
    sound->codec_type = AVMEDIA_TYPE_AUDIO;
    sound->codec_id = AV_CODEC_ID_PCM_S16LE;
    sound->sample_rate = 48000;
    av_channel_layout_default(&sound->ch_layout, 2);
    // With 1 alone the two decoders could not be told apart; 3 shows that the setting reaches
    // video while audio stays on one thread.
    for (int threads : {1, 3}) {
        codec::SetDecoderThreads(threads);
        auto video = codec::Decoder::Open(*encoded.parameters, encoded.timeBase);
        auto audio = codec::Decoder::Open(*sound, AVRational{1, 48000});
        ASSERT_TRUE(video && audio);
        EXPECT_EQ(video->Context().thread_count, threads);
        EXPECT_EQ(audio->Context().thread_count, 1);
    }
    // A negative count is stored as 0.
    codec::SetDecoderThreads(-4);
    EXPECT_EQ(codec::DecoderThreads(), 0);
    // No decoder for the codec: nothing is opened.
    codec::CodecParametersPtr unknown(avcodec_parameters_alloc());
    unknown->codec_type = AVMEDIA_TYPE_VIDEO;
    unknown->codec_id = AV_CODEC_ID_NONE;
    EXPECT_FALSE(codec::Decoder::Open(*unknown, AVRational{1, 25}));
}
