#pragma once
// The one way our readers decode: packets in, frames out, with "try again" and the end of the
// stream kept apart from failures, and one threading policy for every decoder.
//
// Video decoders run on frame and slice threads. A frame-threaded decoder gives its first picture
// only after it holds a packet per thread, so callers keep sending packets until a frame comes out
// (and drain at the end of their input); callers that read frame after frame then keep every
// thread busy.

#include <codec/CodecApi.h>
#include <codec/FFmpegHandles.h>

#include <memory>

namespace codec {

// Threads of the decoders opened from now on: 0 (the default) lets each decoder choose for the
// machine, 1 decodes on the calling thread, any other count is used as given. Sound decoders always
// decode on the calling thread. Process-wide; set by the benchmarks.
CODEC_API int DecoderThreads();
CODEC_API void SetDecoderThreads(int threads);

// What a Send did with the packet.
enum class Sent {
    Accepted,
    // The decoder holds frames that must be received first; the packet was not taken.
    Full,
    // The decoder rejected the packet as damaged data; it is dropped and decoding goes on.
    Refused,
    // The decoder is draining and takes no packets until Flush.
    Draining,
};

// What a Receive found.
enum class Decoded {
    Frame,
    // The decoder needs another packet before it can give a frame.
    Again,
    // Drained: every frame has come out. Flush before sending again.
    End,
    // This frame could not be decoded; the next Receive goes on with the rest.
    Damaged,
};

class CODEC_API Decoder {
public:
    // A decoder for the stream that parameters describe, whose packets carry time stamps in
    // timeBase. Null when there is no decoder for the codec or it refuses the parameters.
    static std::unique_ptr<Decoder> Open(const AVCodecParameters& parameters, AVRational timeBase);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    Sent Send(const AVPacket& packet);
    // Ends the input: the frames the decoder still holds come out, then End.
    void Drain();
    bool Draining() const { return draining_; }
    // frame receives the next frame (what it held before is released) when the result is Frame.
    Decoded Receive(AVFrame& frame);
    // Drops every packet and frame the decoder holds (after a seek, or to reuse it after a drain).
    void Flush();

    const AVCodecContext& Context() const { return *context_; }

private:
    explicit Decoder(CodecContextPtr context);

    CodecContextPtr context_;
    bool draining_ = false;
};

} // namespace codec
