/*
 * Carries an FFmpeg encoder's output to a byte sink: the stream's description first, then one unit
 * for each packet. EncoderOutput orders these steps, with Open before any unit and Finish at most
 * once. The single packet is reused throughout.
 */
#include "EncodedUnits.h"

namespace encode {

int DescribeStream(const AVCodecContext& context, AVCodecParameters& parameters, ByteSink& output) {
    const int copied = avcodec_parameters_from_context(&parameters, &context);
    if (copied < 0)
        return copied;
    StreamFormat format{&parameters, context.time_base};
    return output.AuxiliaryInfo(kInfoStreamFormat, &format, sizeof format);
}

int WriteUnits(AVCodecContext& context, AVPacket& packet, ByteSink& output, bool flush) {
    if (flush)
        if (const int sent = avcodec_send_frame(&context, nullptr); sent < 0)
            return sent;
    const bool audio = context.codec_type == AVMEDIA_TYPE_AUDIO;
    for (;;) {
        const int got = avcodec_receive_packet(&context, &packet);
        // EAGAIN means the encoder wants more input, EOF that a flush has emptied it; both end the
        // loop normally.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return 0;
        if (got < 0)
            return got;
        // libx264 leaves the duration at 0; a multiplexer would then end the last picture early.
        const UnitInfo unit{packet.size, packet.pts, packet.dts, packet.duration > 0 ? packet.duration : 1,
                            audio || (packet.flags & AV_PKT_FLAG_KEY) != 0};
        const int written = WriteUnit(output, packet.data, static_cast<std::size_t>(packet.size), unit);
        // Released before the result is checked, so a failed write leaves no data in the shared
        // packet.
        av_packet_unref(&packet);
        if (written < 0)
            return written;
    }
}

int EncoderOutput::Open(ByteSink& sink, const std::function<int()>& prepareInput) {
    if (output != nullptr)
        return AVERROR(EINVAL);
    int result = avcodec_open2(context.get(), codec, nullptr);
    if (result < 0 || (result = prepareInput()) < 0 ||
        (result = DescribeStream(*context, *parameters, sink)) < 0)
        return result;
    // Set last, so that Accepting stays false when any step before it failed.
    output = &sink;
    return 0;
}

int EncoderOutput::Finish(bool abort, const std::function<int()>& drainHeld) {
    if (output == nullptr || finished)
        return 0;
    // Set before draining, so a second Finish does nothing even if this one fails.
    finished = true;
    if (abort)
        return 0;
    if (drainHeld)
        if (const int result = drainHeld(); result < 0)
            return result;
    return WriteUnits(*context, *packet, *output, true);
}

} // namespace encode
