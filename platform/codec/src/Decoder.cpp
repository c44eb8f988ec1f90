/*
 * Wraps one libavcodec context as a decoder that takes packets through Send and gives frames
 * through Receive, turning the library's return codes into the small Sent and Decoded results.
 * Drain, Send and Receive share draining_: once it is set, packets are turned away until Flush
 * clears it.
 */
#include <codec/Decoder.h>

#include <atomic>

namespace codec {

namespace {

std::atomic<int> decoderThreads{0};

} // namespace

int DecoderThreads() {
    return decoderThreads.load();
}

void SetDecoderThreads(int threads) {
    decoderThreads.store(threads > 0 ? threads : 0);
}

Decoder::Decoder(CodecContextPtr context) : context_(std::move(context)) {}

Decoder::~Decoder() = default;

std::unique_ptr<Decoder> Decoder::Open(const AVCodecParameters& parameters, AVRational timeBase) {
    const AVCodec* found = avcodec_find_decoder(parameters.codec_id);
    if (found == nullptr)
        return nullptr;
    CodecContextPtr context(avcodec_alloc_context3(found));
    if (!context || avcodec_parameters_to_context(context.get(), &parameters) < 0)
        return nullptr;
    context->pkt_timebase = timeBase;
    if (parameters.codec_type == AVMEDIA_TYPE_VIDEO) {
        // The setting is read once here, so a later SetDecoderThreads reaches only decoders opened
        // after it; 0 leaves the count to libavcodec.
        context->thread_count = DecoderThreads();
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    } else {
        context->thread_count = 1;
    }
    if (avcodec_open2(context.get(), found, nullptr) < 0)
        return nullptr;
    return std::unique_ptr<Decoder>(new Decoder(std::move(context)));
}

Sent Decoder::Send(const AVPacket& packet) {
    if (draining_)
        return Sent::Draining;
    const int sent = avcodec_send_packet(context_.get(), &packet);
    if (sent >= 0)
        return Sent::Accepted;
    if (sent == AVERROR(EAGAIN))
        return Sent::Full;
    if (sent == AVERROR_EOF)
        return Sent::Draining;
    return Sent::Refused;
}

void Decoder::Drain() {
    if (draining_)
        return;
    draining_ = true;
    // A null packet puts libavcodec into draining, so that Receive can still fetch the frames it
    // holds back.
    avcodec_send_packet(context_.get(), nullptr);
}

Decoded Decoder::Receive(AVFrame& frame) {
    const int received = avcodec_receive_frame(context_.get(), &frame);
    if (received >= 0)
        return Decoded::Frame;
    if (received == AVERROR(EAGAIN))
        return draining_ ? Decoded::End : Decoded::Again;
    if (received == AVERROR_EOF)
        return Decoded::End;
    return Decoded::Damaged;
}

void Decoder::Flush() {
    avcodec_flush_buffers(context_.get());
    draining_ = false;
}

} // namespace codec
